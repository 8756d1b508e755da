// List boxes driven by messages, keys and the mouse: items and their order, finding, single,
// multiple and extended selection with their notifications, owner-drawn items and the records
// the owner gets, the owner's say over keys, scrolling, tab stops and a few drawing facts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/dc.h"
#include "platform/win/focus.h"
#include "platform/win/font.h"
#include "platform/win/input.h"
#include "platform/win/list_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/owner_draw.h"
#include "platform/win/paint.h"
#include "platform/win/scroll_bar.h"
#include "platform/win/sys_color.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "support/control_fixture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The tests work as a program would: they send messages to a real list box window, feed it keys
// and mouse input, and judge it by its replies, by the notifications logged at the parent and by
// the pixels drawn. The static helpers need a list handle and nothing from the fixture.
class ListBoxTest : public ControlTest {
 protected:
  // The one-pixel border counts in h, so the client area is two pixels lower: 50 gives 48. Unless
  // the style has LBS_NOINTEGRALHEIGHT, the list may also shrink to a whole number of items. A
  // test with more than one list gives the later ones ids of their own.
  HWND List(DWORD style, int h = 100, int id = 7) {
    return Control("listbox", "", style | WS_BORDER, 10, 10, 120, h, id);
  }
  // Passes text pointers, so it suits lists that keep strings. An owner-drawn list without
  // LBS_HASSTRINGS would store the pointer itself as the item's value; those tests send their
  // values directly.
  static void Add(HWND l, std::initializer_list<const char*> texts) {
    for (const char* t : texts) SendMessage(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  }
  // Reads the texts back through messages in index order, so a comparison checks the contents and
  // the order together. It is meant for lists that hold strings.
  static std::vector<std::string> Items(HWND l) {
    std::vector<std::string> out;
    const int n = static_cast<int>(SendMessage(l, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      // LB_GETTEXTLEN leaves out the closing null but LB_GETTEXT writes it, so the buffer needs
      // one character more. For "pear" that is 5 characters, and pop_back below drops the null
      // again.
      std::string text(static_cast<std::size_t>(SendMessage(l, LB_GETTEXTLEN, i, 0)) + 1, '\0');
      SendMessage(l, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()));
      text.pop_back();
      out.push_back(text);
    }
    return out;
  }
  // Gives LB_ERR, which is -1, when nothing is selected.
  static int Sel(HWND l) { return static_cast<int>(SendMessage(l, LB_GETCURSEL, 0, 0)); }
  // The centre of an item, in the list's client coordinates.
  static POINT ItemCentre(HWND l, int index) {
    // The rectangle starts unset and is filled by the message, so index must name an existing
    // item. It also depends on the current top item: ask for the centre again after scrolling.
    RECT r;
    SendMessage(l, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // For lists with multiple or extended selection, and for at most 64 selected items, the size of
  // the buffer.
  std::vector<int> SelectedItems(HWND l) {
    int buffer[64];
    const int n =
        static_cast<int>(SendMessage(l, LB_GETSELITEMS, 64, reinterpret_cast<LPARAM>(buffer)));
    // A single-selection list answers LB_ERR. Raising that to 0 gives an empty vector instead of
    // an end before the beginning, so a refusal looks the same here as an empty selection.
    return std::vector<int>(buffer, buffer + std::max(n, 0));
  }
};

TEST_F(ListBoxTest, ItemsAreAddedInsertedSortedAndRemoved) {
  HWND sorted = List(LBS_SORT);
  Add(sorted, {"pear", "Apple", "banana", "apple"});
  EXPECT_THAT(Items(sorted), ElementsAre("Apple", "apple", "banana", "pear"));
  // Inserting puts an item where it is told, sorted or not; -1 is the end.
  SendMessage(sorted, LB_INSERTSTRING, 1, reinterpret_cast<LPARAM>("zebra"));
  SendMessage(sorted, LB_INSERTSTRING, static_cast<WPARAM>(-1),
              reinterpret_cast<LPARAM>("aardvark"));
  EXPECT_THAT(Items(sorted), ElementsAre("Apple", "zebra", "apple", "banana", "pear", "aardvark"));
  EXPECT_EQ(SendMessage(sorted, LB_INSERTSTRING, 99, reinterpret_cast<LPARAM>("x")), LB_ERR);
  // Deleting returns the number of items left, 5 of 6. The valid indexes are then 0 to 4, which
  // makes 5 in the next call the first one out of range.
  EXPECT_EQ(SendMessage(sorted, LB_DELETESTRING, 1, 0), 5);
  EXPECT_EQ(SendMessage(sorted, LB_DELETESTRING, 5, 0), LB_ERR);
  EXPECT_EQ(SendMessage(sorted, LB_GETTEXTLEN, 9, 0), LB_ERR);

  HWND plain = List(0, 100, 8);
  Add(plain, {"one", "two"});
  // Adding returns the index of the new item, not the count: the third item gets 2.
  EXPECT_EQ(SendMessage(plain, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("three")), 2);
  EXPECT_THAT(Items(plain), ElementsAre("one", "two", "three"));
  // The item's value is kept beside its text. With three items, index 3 below is just past the end
  // and has no value to give.
  EXPECT_EQ(SendMessage(plain, LB_SETITEMDATA, 1, 0x1234), LB_OKAY);
  EXPECT_EQ(SendMessage(plain, LB_GETITEMDATA, 1, 0), 0x1234);
  EXPECT_EQ(SendMessage(plain, LB_GETITEMDATA, 3, 0), LB_ERR);
  // The selection keeps to its item when items come and go before it.
  SendMessage(plain, LB_SETCURSEL, 1, 0);
  SendMessage(plain, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("zero"));
  EXPECT_EQ(Sel(plain), 2);
  // Item 2 is now "two", the selected one. Deleting it leaves no selection; the neighbour does not
  // inherit it.
  SendMessage(plain, LB_DELETESTRING, 2, 0);
  EXPECT_EQ(Sel(plain), LB_ERR);
  SendMessage(plain, LB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessage(plain, LB_GETCOUNT, 0, 0), 0);
}

TEST_F(ListBoxTest, FindingIgnoresCaseAndSearchesOnFromTheStart) {
  HWND l = List(0);
  Add(l, {"Smith", "Jones", "smithson", "Smyth"});
  // The wParam names the item before the first one examined. So -1 begins at item 0, while any
  // other start is itself examined last, after the search has gone round.
  EXPECT_EQ(SendMessage(l, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("smi")),
            0);
  EXPECT_EQ(SendMessage(l, LB_FINDSTRING, 0, reinterpret_cast<LPARAM>("smi")), 2);  // after item 0
  EXPECT_EQ(SendMessage(l, LB_FINDSTRING, 2, reinterpret_cast<LPARAM>("smi")), 0);  // round again
  EXPECT_EQ(SendMessage(l, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                        reinterpret_cast<LPARAM>("SMITH")),
            0);
  // From item 0 the search looks at 1, 2 and 3 first. "smithson" merely begins with the text, so
  // an exact search passes it, goes round and ends on item 0, where it set out.
  EXPECT_EQ(SendMessage(l, LB_FINDSTRINGEXACT, 0, reinterpret_cast<LPARAM>("smith")), 0);
  EXPECT_EQ(SendMessage(l, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("x")),
            LB_ERR);
  // Selecting by text matches a beginning, as LB_FINDSTRING does, and returns the index it
  // selected.
  EXPECT_EQ(
      SendMessage(l, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("jo")), 1);
  EXPECT_EQ(Sel(l), 1);
  EXPECT_THAT(Commands(), IsEmpty());  // messages never notify
}

TEST_F(ListBoxTest, KeysMoveTheSelectionAndTellTheOwnerOfEachChange) {
  HWND l = List(LBS_NOTIFY);
  // Twelve items have the indexes 0 to 11, so End must land on 11, and they are enough for two
  // page steps to scroll the list.
  Add(l, {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"});
  SetFocus(l);
  Pump();
  EXPECT_THAT(Codes(l), ElementsAre(LBN_SETFOCUS));
  // Drops the focus notification, so the codes compared below come from the keys alone.
  message_log().Clear();
  Key(VK_DOWN);  // from no selection to the first item
  EXPECT_EQ(Sel(l), 0);
  Key(VK_DOWN);
  Key(VK_END);
  EXPECT_EQ(Sel(l), 11);
  Key(VK_DOWN);  // nothing further
  Key(VK_HOME);
  EXPECT_EQ(Sel(l), 0);
  // Five keys but four notifications: Down, Down, End and Home each changed the selection, while
  // Down on the last item did not.
  EXPECT_THAT(Codes(l), ElementsAre(LBN_SELCHANGE, LBN_SELCHANGE, LBN_SELCHANGE, LBN_SELCHANGE));
  Key(VK_NEXT);
  Key(VK_NEXT);
  // How far a page goes depends on the height of the font, so the test asks for a lower bound and
  // not an exact item.
  EXPECT_GT(Sel(l), 6);
  EXPECT_GT(SendMessage(l, LB_GETTOPINDEX, 0, 0), 0);  // scrolled to show it
  // A typed letter goes to the next item starting with it.
  Type("c");
  EXPECT_EQ(Sel(l), 2);
  // Without LBS_NOTIFY the owner hears nothing.
  HWND quiet = List(0, 100, 8);
  Add(quiet, {"a", "b"});
  SetFocus(quiet);
  // Cleared after the focus has moved, so that the key press is what gets judged.
  message_log().Clear();
  Key(VK_DOWN);
  EXPECT_EQ(Sel(quiet), 0);
  EXPECT_THAT(Commands(quiet), IsEmpty());
  // Setting the selection by message tells nobody.
  message_log().Clear();
  SendMessage(l, LB_SETCURSEL, 5, 0);
  // Clearing the selection with -1 returns LB_ERR although it succeeds. The reply proves nothing,
  // so the selection is read back on the next line.
  EXPECT_EQ(SendMessage(l, LB_SETCURSEL, static_cast<WPARAM>(-1), 0), LB_ERR);
  EXPECT_EQ(Sel(l), LB_ERR);
  EXPECT_THAT(Commands(l), IsEmpty());
}

TEST_F(ListBoxTest, MouseSelectsOnReleaseAndDoubleClickTells) {
  HWND l = List(LBS_NOTIFY);
  Add(l, {"first", "second", "third"});
  const POINT p1 = ItemCentre(l, 1);
  // The press already takes the focus and moves the selection, but the owner is not told until the
  // button comes up.
  MouseDown(l, p1.x, p1.y);
  EXPECT_EQ(GetFocus(), l);
  EXPECT_EQ(Sel(l), 1);
  // The focus notification may be in the log by now, so LBN_SELCHANGE is counted by itself and not
  // the whole log compared.
  const std::vector<int> so_far = Codes(l);
  EXPECT_EQ(std::count(so_far.begin(), so_far.end(), LBN_SELCHANGE), 0);
  const POINT p2 = ItemCentre(l, 2);
  MouseMove(l, p2.x, p2.y);  // dragging follows the mouse
  EXPECT_EQ(Sel(l), 2);
  MouseUp(l, p2.x, p2.y);
  // The selection moved twice during the press, to item 1 and then to 2, yet the owner hears one
  // LBN_SELCHANGE, at the release.
  EXPECT_THAT(Codes(l), ElementsAre(LBN_SETFOCUS, LBN_SELCHANGE));
  message_log().Clear();
  const POINT p0 = ItemCentre(l, 0);
  // The first click moves the selection from item 2 to 0 and tells of it. The second finds item 0
  // already selected, so it adds LBN_DBLCLK without another LBN_SELCHANGE.
  DoubleClick(l, p0.x, p0.y);
  EXPECT_EQ(Sel(l), 0);
  EXPECT_THAT(Codes(l), ElementsAre(LBN_SELCHANGE, LBN_DBLCLK));
  // Clicking the selected item again changes nothing and tells nothing.
  message_log().Clear();
  Click(l, p0.x, p0.y);
  EXPECT_THAT(Commands(l), IsEmpty());
  // The list must let go of the mouse after a click, even one that changed nothing, or other
  // windows would get no mouse input.
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ListBoxTest, MultipleSelectionTogglesByClickAndSpace) {
  HWND l = List(LBS_MULTIPLESEL | LBS_NOTIFY);
  Add(l, {"a", "b", "c", "d"});
  Click(l, ItemCentre(l, 1).x, ItemCentre(l, 1).y);
  Click(l, ItemCentre(l, 3).x, ItemCentre(l, 3).y);
  EXPECT_THAT(SelectedItems(l), ElementsAre(1, 3));
  EXPECT_EQ(SendMessage(l, LB_GETSELCOUNT, 0, 0), 2);
  // A second click on item 1 takes it out again and leaves item 3 alone.
  Click(l, ItemCentre(l, 1).x, ItemCentre(l, 1).y);
  EXPECT_THAT(SelectedItems(l), ElementsAre(3));
  message_log().Clear();
  Key(VK_UP);  // moves the focus only, and tells
  EXPECT_THAT(SelectedItems(l), ElementsAre(3));
  // The caret was on item 1 from the last click, so one step up puts it on 0. Caret and selection
  // are separate things in these lists.
  EXPECT_EQ(SendMessage(l, LB_GETCARETINDEX, 0, 0), 0);
  EXPECT_THAT(Codes(l), ElementsAre(LBN_SELCHANGE));
  // Space toggles the item at the caret, here 0, and keeps the others as they are.
  Key(VK_SPACE);
  EXPECT_THAT(SelectedItems(l), ElementsAre(0, 3));
  // LB_SETSEL takes the state in wParam and the index in lParam. Index -1 stands for all items,
  // hence a count of 4.
  EXPECT_EQ(SendMessage(l, LB_SETSEL, TRUE, -1), LB_OKAY);
  EXPECT_EQ(SendMessage(l, LB_GETSELCOUNT, 0, 0), 4);
  EXPECT_EQ(SendMessage(l, LB_SETSEL, FALSE, 2), LB_OKAY);
  EXPECT_EQ(SendMessage(l, LB_GETSEL, 2, 0), 0);
  EXPECT_EQ(SendMessage(l, LB_SETCURSEL, 1, 0), LB_ERR);  // not for these lists
  // Single-selection lists refuse the multiple-selection messages.
  HWND single = List(0, 100, 8);
  Add(single, {"x"});
  EXPECT_EQ(SendMessage(single, LB_GETSELCOUNT, 0, 0), LB_ERR);
  EXPECT_EQ(SendMessage(single, LB_SETSEL, TRUE, 0), LB_ERR);
}

TEST_F(ListBoxTest, ExtendedSelectionTakesRangesAndToggles) {
  HWND l = List(LBS_EXTENDEDSEL | LBS_NOTIFY);
  Add(l, {"a", "b", "c", "d", "e"});
  // A plain click also sets the anchor, item 1, from which the shifted click below takes its
  // range: 1 to 3.
  Click(l, ItemCentre(l, 1).x, ItemCentre(l, 1).y);
  // The key is held down around the click and has to be released afterwards, or the later clicks
  // would extend the range too.
  input_key(VK_SHIFT, true);
  Click(l, ItemCentre(l, 3).x, ItemCentre(l, 3).y);
  input_key(VK_SHIFT, false);
  EXPECT_THAT(SelectedItems(l), ElementsAre(1, 2, 3));
  input_key(VK_CONTROL, true);
  // With Control held, the click toggles item 2 and spares the rest of the range.
  Click(l, ItemCentre(l, 2).x, ItemCentre(l, 2).y);
  input_key(VK_CONTROL, false);
  EXPECT_THAT(SelectedItems(l), ElementsAre(1, 3));
  Click(l, ItemCentre(l, 0).x, ItemCentre(l, 0).y);  // a plain click starts afresh
  EXPECT_THAT(SelectedItems(l), ElementsAre(0));
  // These presses extend the range from the anchor at item 0, first to 1 and then to 2.
  Key(VK_DOWN, true);
  Key(VK_DOWN, true);
  EXPECT_THAT(SelectedItems(l), ElementsAre(0, 1, 2));
  // An unshifted arrow drops the range and selects the item after the caret: from 2 to 3.
  Key(VK_DOWN);
  EXPECT_THAT(SelectedItems(l), ElementsAre(3));
  // First and last item are both included, so 0 to 4 makes five.
  EXPECT_EQ(SendMessage(l, LB_SELITEMRANGEEX, 0, 4), LB_OKAY);
  EXPECT_EQ(SendMessage(l, LB_GETSELCOUNT, 0, 0), 5);
}

// Copies of the structures that lParam points to, because the pointers hold good only while the
// message is being handled. Handles inside a copy, such as the device context of a drawn item,
// must not be used later.
struct OwnerRecords {
  std::vector<MEASUREITEMSTRUCT> measured;
  std::vector<DRAWITEMSTRUCT> drawn;
  std::vector<DELETEITEMSTRUCT> deleted;
  std::vector<COMPAREITEMSTRUCT> compared;
};

TEST_F(ListBoxTest, OwnerDrawnFixedListMeasuresOnceAndDrawsEachShownItem) {
  OwnerRecords r;
  // Set before the list exists, because a list with fixed item height asks for that height while
  // it is being created.
  set_message_handler([&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
    if (m == WM_MEASUREITEM) {
      auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
      // Copied before the height is filled in, so the record shows what the list sent and not the
      // owner's answer.
      r.measured.push_back(*mis);
      mis->itemHeight = 20;
      return TRUE;
    }
    if (m == WM_DRAWITEM) {
      r.drawn.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(l));
      return TRUE;
    }
    if (m == WM_DELETEITEM) {
      r.deleted.push_back(*reinterpret_cast<DELETEITEMSTRUCT*>(l));
      return TRUE;
    }
    return std::nullopt;
  });
  // Without LBS_NOINTEGRALHEIGHT the list could shrink to two whole items of 20, and there would
  // be no partly shown third one to draw.
  HWND l = List(LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT, 50, 9);
  ASSERT_EQ(r.measured.size(), 1u);
  EXPECT_EQ(r.measured[0].CtlType, ODT_LISTBOX);
  EXPECT_EQ(r.measured[0].CtlID, 9u);
  EXPECT_EQ(SendMessage(l, LB_GETITEMHEIGHT, 0, 0), 20);
  // Without LBS_HASSTRINGS the item is its value.
  for (LPARAM v : {0x10, 0x20, 0x30, 0x40}) SendMessage(l, LB_ADDSTRING, 0, v);
  EXPECT_EQ(SendMessage(l, LB_GETITEMDATA, 2, 0), 0x30);
  SendMessage(l, LB_SETCURSEL, 1, 0);
  SetFocus(l);
  // Selecting and focusing may have drawn items already; what counts is the one painting pass that
  // follows.
  r.drawn.clear();
  UpdateWindow(parent_);
  // A client area 48 pixels high shows items 0 to 2 (the third in part).
  ASSERT_EQ(r.drawn.size(), 3u);
  EXPECT_EQ(r.drawn[1].itemID, 1u);
  EXPECT_EQ(r.drawn[1].itemData, 0x20u);
  EXPECT_EQ(r.drawn[1].itemAction, ODA_DRAWENTIRE);
  // Compared as a whole, so a stray state bit fails the test as well as a missing one.
  EXPECT_EQ(r.drawn[1].itemState, ODS_SELECTED | ODS_FOCUS);
  EXPECT_EQ(r.drawn[1].rcItem.top, 20);
  EXPECT_EQ(r.drawn[1].rcItem.bottom, 40);
  EXPECT_EQ(r.drawn[0].itemState, 0u);
  EXPECT_EQ(r.drawn[0].hwndItem, l);
  // The owner hears of every item that goes.
  SendMessage(l, LB_DELETESTRING, 0, 0);
  ASSERT_EQ(r.deleted.size(), 1u);
  EXPECT_EQ(r.deleted[0].itemData, 0x10u);
  EXPECT_EQ(r.deleted[0].CtlType, ODT_LISTBOX);
  // Three of the four items were left. Destroying the list reports them too, and 1 + 3 makes 4.
  DestroyWindow(l);
  EXPECT_EQ(r.deleted.size(), 4u);
}

TEST_F(ListBoxTest, OwnerDrawnVariableListMeasuresEachItem) {
  OwnerRecords r;
  set_message_handler([&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
    if (m == WM_MEASUREITEM) {
      auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
      r.measured.push_back(*mis);
      // The value of an item doubles as its height, which lets the test choose the heights by what
      // it adds.
      mis->itemHeight = static_cast<UINT>(mis->itemData);
      return TRUE;
    }
    return std::nullopt;
  });
  HWND l = List(LBS_OWNERDRAWVARIABLE, 100, 10);
  // Heights of 10, 30 and 15 put the tops at 0, 10 and 40, so item 2 reaches from 40 to 55.
  for (LPARAM h : {10, 30, 15}) SendMessage(l, LB_ADDSTRING, 0, h);
  // One question for each item added, and none at creation, unlike the fixed list.
  ASSERT_EQ(r.measured.size(), 3u);
  EXPECT_EQ(r.measured[1].itemData, 30u);
  EXPECT_EQ(SendMessage(l, LB_GETITEMHEIGHT, 1, 0), 30);
  RECT rect;
  SendMessage(l, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&rect));
  EXPECT_EQ(rect.top, 40);
  EXPECT_EQ(rect.bottom, 55);
  // Height 41 is one pixel inside item 2. The low word of the reply is the index; the high word
  // tells whether the point lies outside the client area.
  EXPECT_EQ(LOWORD(SendMessage(l, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, 41))), 2);
}

TEST_F(ListBoxTest, SortedListWithoutTextsAsksTheOwnerToCompare) {
  int compares = 0;
  set_message_handler([&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
    if (m == WM_COMPAREITEM) {
      const auto* cis = reinterpret_cast<COMPAREITEMSTRUCT*>(l);
      ++compares;
      EXPECT_EQ(cis->CtlType, ODT_LISTBOX);
      // Descending by value.
      if (cis->itemData1 == cis->itemData2) return 0;
      // A negative answer puts the first item ahead of the second: 9 against 3 gives -1, so 9
      // comes first.
      return cis->itemData1 > cis->itemData2 ? -1 : 1;
    }
    return std::nullopt;
  });
  HWND l = List(LBS_OWNERDRAWFIXED | LBS_SORT, 100, 11);
  for (LPARAM v : {3, 9, 1, 5}) SendMessage(l, LB_ADDSTRING, 0, v);
  // The number of comparisons depends on how the list searches for the place, so the test asks
  // just that there were some.
  EXPECT_GT(compares, 0);
  std::vector<LRESULT> order;
  for (int i = 0; i < 4; ++i) order.push_back(SendMessage(l, LB_GETITEMDATA, i, 0));
  EXPECT_THAT(order, ElementsAre(9, 5, 3, 1));
}

TEST_F(ListBoxTest, OwnerMayHandleKeysFirst) {
  // The handler refers to this variable, so changing it between key presses changes the owner's
  // next reply.
  LRESULT answer = -1;
  std::vector<std::pair<int, int>> asked;  // key, caret
  set_message_handler([&](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_VKEYTOITEM) {
      asked.emplace_back(LOWORD(w), HIWORD(w));
      return answer;
    }
    return std::nullopt;
  });
  HWND l = List(LBS_WANTKEYBOARDINPUT | LBS_NOTIFY);
  Add(l, {"a", "b", "c", "d"});
  SendMessage(l, LB_SETCURSEL, 1, 0);
  SetFocus(l);
  Key(VK_DOWN);  // -1: the list does its own work
  EXPECT_EQ(Sel(l), 2);
  answer = -2;  // handled: nothing moves
  Key(VK_DOWN);
  EXPECT_EQ(Sel(l), 2);
  // Makes sure that both records exist before they are indexed.
  ASSERT_GE(asked.size(), 2u);
  // The owner is asked before the list acts: the first question carries caret 1, and the second
  // carries 2, where the first key had moved it.
  EXPECT_EQ(asked[0], std::make_pair(static_cast<int>(VK_DOWN), 1));
  EXPECT_EQ(asked[1].second, 2);
  answer = 0;  // acts from item 0
  Key(VK_DOWN);
  EXPECT_EQ(Sel(l), 1);

  // Lists without texts offer typed characters too.
  std::vector<int> chars;
  set_message_handler([&](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_CHARTOITEM) {
      chars.push_back(LOWORD(w));
      // An answer of zero or more names an item by index. Here 3 selects the last of the four,
      // whose value is 4.
      return 3;
    }
    return std::nullopt;
  });
  HWND drawn = List(LBS_OWNERDRAWFIXED | LBS_WANTKEYBOARDINPUT, 100, 12);
  for (LPARAM v : {1, 2, 3, 4}) SendMessage(drawn, LB_ADDSTRING, 0, v);
  SetFocus(drawn);
  Type("q");
  EXPECT_THAT(chars, ElementsAre('q'));
  EXPECT_EQ(Sel(drawn), 3);
}

TEST_F(ListBoxTest, ScrollingKeepsTheTopAndTheBar) {
  HWND l = List(WS_VSCROLL | LBS_NOTIFY, 80);
  for (int i = 0; i < 30; ++i) {
    // The temporary string lives until SendMessage returns, so the list has to keep its own copy
    // of the text.
    SendMessage(l, LB_ADDSTRING, 0,
                reinterpret_cast<LPARAM>(("item " + std::to_string(i)).c_str()));
  }
  const int h = static_cast<int>(SendMessage(l, LB_GETITEMHEIGHT, 0, 0));
  RECT client;
  GetClientRect(l, &client);
  EXPECT_EQ(client.bottom % h, 0);  // whole items only
  const int page = client.bottom / h;
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  GetScrollInfo(l, SB_VERT, &si);
  // The range runs over item indexes, so its top is 29 for 30 items.
  EXPECT_EQ(si.nMax, 29);
  EXPECT_EQ(static_cast<int>(si.nPage), page);
  EXPECT_EQ(SendMessage(l, LB_SETTOPINDEX, 10, 0), LB_OKAY);
  EXPECT_EQ(SendMessage(l, LB_GETTOPINDEX, 0, 0), 10);
  RECT r;
  SendMessage(l, LB_GETITEMRECT, 12, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r.top, 2 * h);
  SendMessage(l, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(SendMessage(l, LB_GETTOPINDEX, 0, 0), 11);
  SendMessage(l, WM_VSCROLL, SB_BOTTOM, 0);
  // The last page stays full: with a page of 5 the top item would be 25, not 29.
  EXPECT_EQ(SendMessage(l, LB_GETTOPINDEX, 0, 0), 30 - page);
  SendMessage(l, LB_SETCURSEL, 2, 0);  // brings the item into view
  EXPECT_EQ(SendMessage(l, LB_GETTOPINDEX, 0, 0), 2);
  // Dragging past the bottom edge scrolls on a timer, one item a tick.
  const POINT p = ItemCentre(l, 3);
  MouseDown(l, p.x, p.y);
  MouseMove(l, p.x, client.bottom + 10);
  // Read after the move and before the clock goes on, so that the difference shows what the timer
  // did.
  const int top_before = static_cast<int>(SendMessage(l, LB_GETTOPINDEX, 0, 0));
  // The test moves the clock itself and lets the due timer message run in Pump, with no real
  // waiting.
  tick_count_advance(150);
  Pump();
  EXPECT_EQ(SendMessage(l, LB_GETTOPINDEX, 0, 0), top_before + 1);
  // After one tick the top is top_before + 1 and the selection is on the last whole item shown,
  // page - 1 further down. With a top of 2 and a page of 5 that is item 7.
  EXPECT_EQ(Sel(l), top_before + page);
  MouseUp(l, p.x, client.bottom + 10);
  // Without integral height the list keeps the height it was given.
  HWND loose = List(LBS_NOINTEGRALHEIGHT, 83, 9);
  GetClientRect(loose, &client);
  // 83 less the two border lines.
  EXPECT_EQ(client.bottom, 81);
}

TEST_F(ListBoxTest, HorizontalExtentGivesTheBarItsRange) {
  HWND l = List(WS_HSCROLL);
  Add(l, {"a long line of text that does not fit"});
  SendMessage(l, LB_SETHORIZONTALEXTENT, 400, 0);
  EXPECT_EQ(SendMessage(l, LB_GETHORIZONTALEXTENT, 0, 0), 400);
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(l, SB_HORZ, &si));
  // The range starts at 0, so an extent of 400 pixels ends at 399.
  EXPECT_EQ(si.nMax, 399);
  SendMessage(l, WM_HSCROLL, SB_PAGERIGHT, 0);
  EXPECT_GT(GetScrollPos(l, SB_HORZ), 0);
}

TEST_F(ListBoxTest, TabStopsLineUpColumns) {
  HWND l = List(LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT, 40);
  Add(l, {"a\tb"});
  const int stop = 60;  // dialog units
  EXPECT_TRUE(SendMessage(l, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop)));
  auto c = Render(l);
  const COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
  int second = -1;
  // Starts at column 20 to get past the "a" at the left edge; the first inked column after that
  // belongs to the "b".
  for (int x = 20; x < c->width() && second < 0; ++x) {
    if (c->Count(ink, x, 0, x + 1, 16) > 0) second = x;
  }
  TEXTMETRIC tm{};
  HDC dc = GetDC(l);
  GetTextMetrics(dc, &tm);
  ReleaseDC(l, dc);
  // A horizontal dialog unit is a quarter of the average character width. With an average width of
  // 6 the stop falls at 2 + 60 * 6 / 4 = 92.
  const int expected = 2 + stop * tm.tmAveCharWidth / 4;
  EXPECT_NEAR(second, expected, 2);
  // Lists without the style refuse tab stops.
  HWND plain = List(0, 40, 8);
  EXPECT_FALSE(SendMessage(plain, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop)));
}

TEST_F(ListBoxTest, SelectedItemsShowInHighlightAndTheFocusItemIsFramed) {
  HWND l = List(LBS_NOINTEGRALHEIGHT, 60);
  Add(l, {"one", "two"});
  SendMessage(l, LB_SETCURSEL, 1, 0);
  const int h = static_cast<int>(SendMessage(l, LB_GETITEMHEIGHT, 0, 0));
  // Drawn before the list has the focus, as the picture to compare the focus frame with.
  auto c = Render(l);
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  // Item 0 fills the rows from 0 to h and is not selected; item 1 fills those from h to 2h.
  EXPECT_EQ(c->Count(highlight, 0, 0, 100, h), 0);
  EXPECT_GT(c->Count(highlight, 0, h, 100, 2 * h), 100);
  EXPECT_GT(c->Count(GetSysColor(COLOR_HIGHLIGHTTEXT), 0, h, 100, 2 * h), 5);
  SetFocus(l);
  auto focused = Render(l);
  EXPECT_NE(focused->At(0, h), c->At(0, h));  // the dotted frame
  EnableWindow(l, FALSE);
  auto grey = Render(l);
  // Looks at the unselected item, whose text would otherwise be in the ordinary window text
  // colour.
  EXPECT_EQ(grey->Count(GetSysColor(COLOR_WINDOWTEXT), 0, 0, 100, h), 0);
  EXPECT_GT(grey->Count(GetSysColor(COLOR_GRAYTEXT), 0, 0, 100, h), 5);
}

TEST_F(ListBoxTest, OwnerMayDestroyTheListWhileHearingOfASelection) {
  HWND l = List(LBS_NOTIFY);
  Add(l, {"a", "b"});
  // The list goes away inside its own notification. When the call to the owner returns, the
  // control must not touch its window or its state again.
  set_message_handler([&](HWND, UINT m, WPARAM w, LPARAM lp) -> std::optional<LRESULT> {
    if (m == WM_COMMAND && HIWORD(w) == LBN_SELCHANGE) DestroyWindow(reinterpret_cast<HWND>(lp));
    return std::nullopt;
  });
  SetFocus(l);
  Key(VK_DOWN);
  EXPECT_FALSE(IsWindow(l));
  // The same again by mouse, where the notification comes from the release of the button and the
  // list still has to give up the capture.
  HWND m = List(LBS_NOTIFY, 100, 8);
  Add(m, {"a", "b"});
  Click(m, ItemCentre(m, 1).x, ItemCentre(m, 1).y);
  EXPECT_FALSE(IsWindow(m));
  EXPECT_EQ(GetCapture(), nullptr);
}

// Makes a picture to look at; the one thing checked is that a file name came back.
TEST_F(ListBoxTest, GalleryRendersToPng) {
  HWND a = List(WS_VSCROLL | LBS_NOTIFY, 100, 1);
  for (int i = 0; i < 12; ++i) {
    SendMessage(a, LB_ADDSTRING, 0,
                reinterpret_cast<LPARAM>(("Person " + std::to_string(i)).c_str()));
  }
  SendMessage(a, LB_SETCURSEL, 2, 0);
  HWND b =
      Control("listbox", "", LBS_MULTIPLESEL | LBS_USETABSTOPS | WS_BORDER, 140, 10, 200, 100, 2);
  Add(b, {"Smith\t1850", "Jones\t1862", "Brown\t1877"});
  SendMessage(b, LB_SETSEL, TRUE, 0);
  SendMessage(b, LB_SETSEL, TRUE, 2);
  SetFocus(a);
  Pump();
  EXPECT_FALSE(SavePng(parent_, "list_boxes").empty());
}

}  // namespace
