// Combo boxes of the three kinds driven by messages, the mouse and keys: the list's messages,
// the drop-down list as a pop-up, the notifications and their order, the edit inside, focus,
// owner drawing through the combo box, and how it looks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/combo_box.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/list_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/owner_draw.h"
#include "platform/win/paint.h"
#include "platform/win/sys_color.h"
#include "platform/win/window.h"
#include "support/control_fixture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each test builds its own combo box, drives it and then checks what the parent heard through
// Codes or Commands. Those read the message log, which keeps growing during a test, so a test
// clears the log just before the step whose notifications it lists in order.
class ComboBoxTest : public ControlTest {
 protected:
  // The five names are added in alphabetical order, so Adams is 0 and Evans is 4 with or without
  // CBS_SORT; the indexes in the tests rest on that. For the drop-down kinds h covers the field
  // and the dropped list together, for CBS_SIMPLE it is the height of the window itself.
  HWND Combo(DWORD style, int id = 30, int h = 120) {
    HWND c = Control("combobox", "", style | WS_VSCROLL, 10, 10, 140, h, id);
    for (const char* t : {"Adams", "Baker", "Clark", "Davis", "Evans"}) {
      SendMessage(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    }
    return c;
  }
  // The search goes by class alone and finds hidden pop-ups too. With two drop-down combo boxes
  // alive it could return the list of the other one, so a test that needs the right list keeps one
  // such combo box at a time or asks before making the second.
  static HWND DroppedList() { return FindWindow("ComboLBox", nullptr); }
  static std::string Text(HWND w) {
    // Zeroed first, so a window without text reads as an empty string. Text beyond 127 characters
    // would be cut.
    char buffer[128] = {};
    GetWindowText(w, buffer, sizeof buffer);
    return buffer;
  }
  // The centre of an item of the dropped list, in the list's client coordinates.
  static POINT ItemCentre(HWND list, int index) {
    // With rows 16 high and the list not scrolled, index 2 spans 32 to 48 and the centre lies at y
    // = 40. This serves the child list of a simple combo box as well as the pop-up, since both
    // answer list box messages.
    RECT r;
    SendMessage(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
};

TEST_F(ComboBoxTest, ItsHeightIsTheFieldAndTheGivenHeightIsForTheDroppedList) {
  HWND c = Combo(CBS_DROPDOWNLIST, 30, 150);
  RECT r;
  GetWindowRect(c, &r);
  EXPECT_LT(r.bottom - r.top, 40);
  RECT dropped;
  // The rectangle is asked for while the list is still closed, so the height given at creation
  // must be remembered apart from the window's own height, which has shrunk to the field.
  SendMessage(c, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
  EXPECT_EQ(dropped.bottom - dropped.top, 150);
  EXPECT_EQ(GetDlgItem(c, 1001), nullptr);  // no edit
  HWND with_edit = Combo(CBS_DROPDOWN, 31);
  EXPECT_NE(GetDlgItem(with_edit, 1001), nullptr);
  HWND simple = Combo(CBS_SIMPLE, 32);
  EXPECT_NE(GetDlgItem(simple, 1000), nullptr);  // the list, a child
  EXPECT_NE(GetDlgItem(simple, 1001), nullptr);
  // GW_CHILD gives the topmost child, so this checks the stacking order and not just that the edit
  // exists.
  EXPECT_EQ(GetWindow(simple, GW_CHILD), GetDlgItem(simple, 1001));  // the edit on top
  EXPECT_EQ(GetWindow(with_edit, GW_CHILD), GetDlgItem(with_edit, 1001));
  // A simple combo box has nothing to drop, so its window keeps all of the 120 that Combo passes
  // by default.
  GetWindowRect(simple, &r);
  EXPECT_EQ(r.bottom - r.top, 120);
}

TEST_F(ComboBoxTest, ListMessagesMirrorTheListBox) {
  HWND c = Combo(CBS_DROPDOWNLIST | CBS_SORT);
  // CB_INSERTSTRING ignores the sort order: Zed goes to 0 and moves the five names to 1 through 5.
  // CB_ADDSTRING does sort, and Fox comes after Evans, which gives 6 and a count of 7.
  SendMessage(c, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("Zed"));  // where it is told
  EXPECT_EQ(SendMessage(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Fox")), 6);
  EXPECT_EQ(SendMessage(c, CB_GETCOUNT, 0, 0), 7);
  char buffer[32];
  // The value returned is the length without the terminator, while the buffer must have room for
  // it.
  EXPECT_EQ(SendMessage(c, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(buffer)), 3);
  EXPECT_STREQ(buffer, "Zed");
  EXPECT_EQ(SendMessage(c, CB_GETLBTEXTLEN, 6, 0), 3);
  EXPECT_EQ(SendMessage(c, CB_GETLBTEXTLEN, 9, 0), CB_ERR);
  // A start of -1 searches from the first item. CB_FINDSTRING accepts a beginning, so "ev" finds
  // Evans at 5; CB_FINDSTRINGEXACT wants the whole string. Neither minds upper or lower case.
  EXPECT_EQ(SendMessage(c, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("ev")),
            5);
  EXPECT_EQ(SendMessage(c, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                        reinterpret_cast<LPARAM>("baker")),
            2);
  SendMessage(c, CB_SETITEMDATA, 2, 77);
  EXPECT_EQ(SendMessage(c, CB_GETITEMDATA, 2, 0), 77);
  // Adding, finding and setting item data must leave the selection alone, so there is still none
  // at this point.
  EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_EQ(SendMessage(c, CB_SETCURSEL, 3, 0), 3);
  EXPECT_EQ(Text(c), "Clark");
  EXPECT_EQ(
      SendMessage(c, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("dav")), 4);
  EXPECT_EQ(Text(c), "Davis");
  // Deleting returns how many items remain: seven less Zed.
  EXPECT_EQ(SendMessage(c, CB_DELETESTRING, 0, 0), 6);
  EXPECT_THAT(Commands(c), IsEmpty());  // messages never notify
  // Emptying the list also clears the field, which was showing Davis.
  SendMessage(c, CB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessage(c, CB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(GetWindowTextLength(c), 0);
}

TEST_F(ComboBoxTest, ClickingAnItemOfTheDroppedListChoosesItInOrder) {
  HWND c = Combo(CBS_DROPDOWNLIST);
  // The click first gives the combo box the focus and then opens the list, hence CBN_SETFOCUS
  // ahead of CBN_DROPDOWN below.
  Click(c, 20, 8);
  EXPECT_EQ(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0), TRUE);
  HWND list = DroppedList();
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(IsWindowVisible(list));
  EXPECT_EQ(GetFocus(), c);  // the pop-up takes no focus
  RECT lr, cr;
  GetWindowRect(list, &lr);
  GetWindowRect(c, &cr);
  // Both rectangles are in screen coordinates, so they compare directly: the list hangs from the
  // field's lower edge without a gap.
  EXPECT_EQ(lr.top, cr.bottom);
  EXPECT_THAT(Codes(c), ElementsAre(CBN_SETFOCUS, CBN_DROPDOWN));
  message_log().Clear();
  const POINT p = ItemCentre(list, 2);
  MouseMove(list, p.x, p.y);
  Click(list, p.x, p.y);
  EXPECT_EQ(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0), FALSE);
  EXPECT_FALSE(IsWindowVisible(list));
  EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(Text(c), "Clark");
  // With the mouse, CBN_SELCHANGE comes last, after the list has closed. With the arrow keys in an
  // open list it comes before CBN_SELENDOK, as KeysSelectDropAndClose shows.
  EXPECT_THAT(Codes(c), ElementsAre(CBN_SELENDOK, CBN_CLOSEUP, CBN_SELCHANGE));
  // A capture left on the hidden list would go on drawing mouse input away from the other windows.
  EXPECT_EQ(GetCapture(), nullptr);
}

// The dropped list shows whole items: a height between two items' ends shrinks to the last
// whole one, with the scroll bar for the rest; a list whose items all fit is as high as they
// are and has no bar. Only a combo box without integral height keeps the height it was given.
TEST_F(ComboBoxTest, TheDroppedListShowsOnlyWholeItems) {
  struct Case {
    const char* what;
    DWORD style;
    double items_room;  // the dropped height given, in items
    int shown;          // whole items the list shows (0: the height given, as it is)
    bool bar;
  };
  // With items 16 high, 3.5 items give a room of 56 + 2 = 58, and the list must shrink to 3 * 16 +
  // 2 = 50. Room for 0.6 of an item still shows one whole item, and room for 7.5 shrinks to the
  // five there are.
  const Case cases[] = {
      {"three and a half items' room", CBS_DROPDOWNLIST, 3.5, 3, true},
      {"just under four", CBS_DROPDOWN, 3.9, 3, true},
      {"less than one", CBS_DROPDOWNLIST, 0.6, 1, true},
      {"room for more than there are", CBS_DROPDOWNLIST, 7.5, 5, false},
      {"without integral height", CBS_DROPDOWNLIST | CBS_NOINTEGRALHEIGHT, 3.5, 0, true},
  };
  int id = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The height passed at creation includes the field, whose height depends on the style and
    // font. A throwaway combo box of the same style yields both the field's and the item's height;
    // it is destroyed so that DroppedList can only find the list of the next one.
    HWND probe = Combo(c.style, id++);
    const int item = static_cast<int>(SendMessage(probe, CB_GETITEMHEIGHT, 0, 0));
    RECT field;
    GetWindowRect(probe, &field);
    DestroyWindow(probe);
    // The 2 is the list's border, one pixel at the top and one at the bottom; the expected outer
    // height below adds the same 2.
    const int room = static_cast<int>(c.items_room * item) + 2;
    HWND combo = Combo(c.style, id++, field.bottom - field.top + room);
    SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
    HWND list = DroppedList();
    ASSERT_NE(list, nullptr);
    RECT outer, client;
    GetWindowRect(list, &outer);
    GetClientRect(list, &client);
    EXPECT_EQ(outer.bottom - outer.top, c.shown != 0 ? c.shown * item + 2 : room);
    if (c.shown != 0) EXPECT_EQ(client.bottom % item, 0);
    // Without a bar the client area is as wide as the window less its two border pixels; anything
    // narrower means the scroll bar has taken room.
    EXPECT_EQ(client.right < outer.right - outer.left - 2, c.bar) << "the scroll bar";
    SendMessage(combo, CB_SHOWDROPDOWN, FALSE, 0);
    DestroyWindow(combo);
  }
}

TEST_F(ComboBoxTest, ClickingElsewhereCancelsAndKeepsTheSelection) {
  HWND c = Combo(CBS_DROPDOWNLIST);
  SendMessage(c, CB_SETCURSEL, 1, 0);
  Click(c, 20, 8);
  HWND list = DroppedList();
  message_log().Clear();
  const POINT p = ItemCentre(list, 4);
  MouseMove(list, p.x, p.y);  // hovering highlights...
  // The highlight moves in the list itself; after the cancel the combo box must answer 1 again.
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 4);
  Click(parent_, 300, 250);  // ...but a click elsewhere takes nothing
  EXPECT_EQ(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0), FALSE);
  EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 1);
  EXPECT_THAT(Codes(c), ElementsAre(CBN_SELENDCANCEL, CBN_CLOSEUP));
  // A second click on the field while dropped puts the list away too.
  message_log().Clear();
  // The first click opens the list and the second closes it. Closing by the field counts as a
  // cancel, so CBN_SELENDCANCEL is sent and no CBN_SELCHANGE.
  Click(c, 20, 8);
  Click(c, 20, 8);
  EXPECT_EQ(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0), FALSE);
  EXPECT_THAT(Codes(c), ElementsAre(CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP));
}

TEST_F(ComboBoxTest, KeysSelectDropAndClose) {
  HWND c = Combo(CBS_DROPDOWNLIST);
  SetFocus(c);
  Pump();
  message_log().Clear();
  // With nothing selected yet, Down goes to the first item rather than skipping to the second.
  Key(VK_DOWN);
  EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 0);
  Key(VK_DOWN);
  EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 1);
  Type("e");
  EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 4);
  Key(VK_DOWN);  // already at the end: nothing
  // One change each for the two Downs and the letter, which jumps from 1 to 4. The last Down moves
  // nothing and so must not notify.
  EXPECT_THAT(Codes(c), ElementsAre(CBN_SELCHANGE, CBN_SELCHANGE, CBN_SELCHANGE));
  message_log().Clear();
  Key(VK_F4);
  EXPECT_EQ(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0), TRUE);
  // While the list is open the control claims all keys, or a dialog box would use Enter and Escape
  // for its own default and cancel buttons.
  EXPECT_EQ(SendMessage(c, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS, DLGC_WANTALLKEYS);
  // In an open list the arrow changes the selection at once, from 4 to 3, so CBN_SELCHANGE is sent
  // before Enter confirms with CBN_SELENDOK.
  Key(VK_UP);
  EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 3);
  Key(VK_RETURN);
  EXPECT_EQ(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0), FALSE);
  EXPECT_THAT(Codes(c), ElementsAre(CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP));
  message_log().Clear();
  // Alt must be down while Down is pressed: the pair opens the list, whereas Down alone would move
  // the selection from 3 to 4.
  input_key(VK_MENU, true);
  Key(VK_DOWN);
  input_key(VK_MENU, false);
  Pump();
  EXPECT_EQ(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0), TRUE);
  Key(VK_ESCAPE);
  EXPECT_EQ(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0), FALSE);
  EXPECT_THAT(Codes(c), ElementsAre(CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP));
  EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 3);
}

TEST_F(ComboBoxTest, TheEditOfADropDownComboTypesAndFollowsTheList) {
  HWND c = Combo(CBS_DROPDOWN | CBS_AUTOHSCROLL);
  HWND edit = GetDlgItem(c, 1001);
  // Focus given to the combo box is passed on to its edit, yet the parent hears a single
  // CBN_SETFOCUS.
  SetFocus(c);
  Pump();
  EXPECT_EQ(GetFocus(), edit);
  EXPECT_THAT(Codes(c), ElementsAre(CBN_SETFOCUS));
  message_log().Clear();
  Type("Ba");
  EXPECT_EQ(Text(c), "Ba");
  // Each typed letter sends CBN_EDITUPDATE and then CBN_EDITCHANGE, so two letters make four.
  EXPECT_THAT(Codes(c),
              ElementsAre(CBN_EDITUPDATE, CBN_EDITCHANGE, CBN_EDITUPDATE, CBN_EDITCHANGE));
  message_log().Clear();
  SendMessage(c, CB_SETCURSEL, 2, 0);  // the edit shows the item, and nobody is told
  EXPECT_EQ(Text(c), "Clark");
  EXPECT_THAT(Commands(c), IsEmpty());
  Key(VK_DOWN);  // the arrows in the edit move through the list
  EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 3);
  EXPECT_EQ(Text(c), "Davis");
  EXPECT_THAT(Codes(c), ElementsAre(CBN_SELCHANGE));
  DWORD start = 0, end = 0;
  // Text taken from the list is selected as a whole: Davis runs from 0 to 5, the end being one
  // past the last character.
  SendMessage(c, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 5u);
  EXPECT_EQ(SendMessage(c, CB_SETEDITSEL, 0, MAKELPARAM(1, 3)), TRUE);
  SendMessage(c, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 1u);
  EXPECT_EQ(end, 3u);
  // The limit holds for typing: of "Evans" only the first three letters get in.
  EXPECT_EQ(SendMessage(c, CB_LIMITTEXT, 3, 0), TRUE);
  SetWindowText(c, "");
  Type("Evans");
  EXPECT_EQ(Text(c), "Eva");
  // Dropping opens the list at the item the text names.
  SetWindowText(c, "baker");
  SendMessage(c, CB_SHOWDROPDOWN, TRUE, 0);
  EXPECT_EQ(SendMessage(DroppedList(), LB_GETCURSEL, 0, 0), 1);
  SendMessage(c, CB_SHOWDROPDOWN, FALSE, 0);
  // A drop-down list has no edit to set.
  HWND list_only = Combo(CBS_DROPDOWNLIST, 31);
  EXPECT_EQ(SendMessage(list_only, CB_SETEDITSEL, 0, 0), CB_ERR);
  EXPECT_EQ(SendMessage(list_only, CB_LIMITTEXT, 3, 0), CB_ERR);
}

// Typed into an open list, letters that begin an item highlight it and Enter takes it; letters
// that begin none highlight nothing, and Enter keeps them as they are.
TEST_F(ComboBoxTest, EnterInAnOpenListTakesTheItemTheTextBeginsOrKeepsAFreeText) {
  HWND c = Combo(CBS_DROPDOWN);
  SetFocus(c);
  Pump();
  struct Case {
    const char* typed;
    int highlighted;
    const char* kept;
  };
  // After "Ba" the list still stands at Baker; the "x" fits no item and must take the highlight
  // away, or Enter would replace "Bax" with Baker. The other two texts are completed from the
  // list.
  for (const Case& t : {Case{"ba", 1, "Baker"}, Case{"Bax", -1, "Bax"}, Case{"Da", 3, "Davis"}}) {
    SCOPED_TRACE(t.typed);
    // Each pass starts from an empty edit, since the letters would otherwise join the text the
    // last pass left.
    SetWindowText(c, "");
    Key(VK_F4);
    Type(t.typed);
    EXPECT_EQ(SendMessage(DroppedList(), LB_GETCURSEL, 0, 0), t.highlighted);
    Key(VK_RETURN);
    EXPECT_EQ(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0), FALSE);
    EXPECT_EQ(Text(c), t.kept);
  }
}

TEST_F(ComboBoxTest, SimpleComboListTakesClicks) {
  HWND c = Combo(CBS_SIMPLE);
  HWND list = GetDlgItem(c, 1000);
  const POINT p = ItemCentre(list, 1);
  Click(list, p.x, p.y);
  EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(Text(c), "Baker");
  // A click in the list puts the focus in the edit, not in the list. There is no CBN_SELENDOK or
  // CBN_CLOSEUP, as nothing was dropped.
  EXPECT_EQ(GetFocus(), GetDlgItem(c, 1001));
  EXPECT_THAT(Codes(c), ElementsAre(CBN_SETFOCUS, CBN_SELCHANGE));
  message_log().Clear();
  // The item is already selected, so the double click adds no CBN_SELCHANGE.
  DoubleClick(list, p.x, p.y);
  EXPECT_THAT(Codes(c), ElementsAre(CBN_DBLCLK));
}

TEST_F(ComboBoxTest, FocusEntersAndLeavesOnceAndLeavingPutsTheListAway) {
  HWND c = Combo(CBS_DROPDOWN);
  HWND other = Control("button", "x", 0, 200, 10, 50, 20, 99);
  SetFocus(c);
  SetFocus(GetDlgItem(c, 1001));  // moving inside tells nothing more
  SendMessage(c, CB_SHOWDROPDOWN, TRUE, 0);
  message_log().Clear();
  SetFocus(other);
  EXPECT_EQ(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0), FALSE);
  // The open list is cancelled and closed before the parent hears that the focus has gone, so
  // CBN_KILLFOCUS comes last and once.
  EXPECT_THAT(Codes(c), ElementsAre(CBN_SELENDCANCEL, CBN_CLOSEUP, CBN_KILLFOCUS));
}

TEST_F(ComboBoxTest, OwnerDrawnComboBoxSpeaksForItsList) {
  std::vector<MEASUREITEMSTRUCT> measured;
  std::vector<DRAWITEMSTRUCT> drawn;
  std::vector<DELETEITEMSTRUCT> deleted;
  // Installed before the combo box is made, because WM_MEASUREITEM is sent during its creation.
  // Each structure is copied into a vector, as the pointer is only good while the message is
  // handled.
  set_message_handler([&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
    if (m == WM_MEASUREITEM) {
      auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
      measured.push_back(*mis);
      // An itemID of -1 stands for the field, any other for the list's items. The two heights
      // differ so that a mix-up would show in CB_GETITEMHEIGHT.
      mis->itemHeight = mis->itemID == static_cast<UINT>(-1) ? 18 : 14;
      return TRUE;
    }
    if (m == WM_DRAWITEM) {
      drawn.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(l));
      return TRUE;
    }
    if (m == WM_DELETEITEM) {
      deleted.push_back(*reinterpret_cast<DELETEITEMSTRUCT*>(l));
      return TRUE;
    }
    return std::nullopt;
  });
  HWND c = Control("combobox", "", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED, 10, 10, 140, 120, 40);
  ASSERT_EQ(measured.size(), 2u);  // the field, then the list's items
  EXPECT_EQ(measured[0].itemID, static_cast<UINT>(-1));
  EXPECT_EQ(measured[0].CtlType, ODT_COMBOBOX);
  EXPECT_EQ(measured[0].CtlID, 40u);
  EXPECT_EQ(measured[1].CtlType, ODT_COMBOBOX);
  EXPECT_EQ(SendMessage(c, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), 18);
  EXPECT_EQ(SendMessage(c, CB_GETITEMHEIGHT, 0, 0), 14);
  // Without CBS_HASSTRINGS the lParam is not read as a string but kept as the item's data, which
  // comes back in itemData.
  for (LPARAM v : {0x111, 0x222}) SendMessage(c, CB_ADDSTRING, 0, v);
  SendMessage(c, CB_SETCURSEL, 1, 0);
  SetFocus(c);
  drawn.clear();
  UpdateWindow(parent_);
  ASSERT_FALSE(drawn.empty());
  // The field may be painted more than once, so the last drawing counts, made with both the
  // selection and the focus in place.
  const DRAWITEMSTRUCT field = drawn.back();
  EXPECT_EQ(field.CtlType, ODT_COMBOBOX);
  EXPECT_EQ(field.hwndItem, c);
  EXPECT_EQ(field.itemID, 1u);
  EXPECT_EQ(field.itemData, 0x222u);
  EXPECT_EQ(field.itemState, ODS_COMBOBOXEDIT | ODS_SELECTED | ODS_FOCUS);
  drawn.clear();
  SendMessage(c, CB_SHOWDROPDOWN, TRUE, 0);
  UpdateWindow(DroppedList());
  // One drawing for each of the two items. Their hwndItem names the combo box and not the pop-up,
  // so the parent needs to know only one window.
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].CtlType, ODT_COMBOBOX);
  EXPECT_EQ(drawn[0].hwndItem, c);
  EXPECT_EQ(drawn[0].itemData, 0x111u);
  EXPECT_EQ(drawn[1].itemState & ODS_SELECTED, ODS_SELECTED);
  SendMessage(c, CB_SHOWDROPDOWN, FALSE, 0);
  DestroyWindow(c);
  ASSERT_EQ(deleted.size(), 2u);
  EXPECT_EQ(deleted[0].CtlType, ODT_COMBOBOX);
  EXPECT_EQ(deleted[0].hwndItem, c);
  EXPECT_EQ(DroppedList(), nullptr);  // the pop-up went with it
}

TEST_F(ComboBoxTest, ParentMayDestroyTheComboWhileHearingOfAChoice) {
  HWND c = Combo(CBS_DROPDOWNLIST);
  set_message_handler([&](HWND, UINT m, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
    // The lParam of WM_COMMAND is the control's handle. The combo box vanishes in the middle of
    // its own choice, with the closing and CBN_SELCHANGE normally still to come, so it must check
    // that it still exists before going on.
    if (m == WM_COMMAND && HIWORD(w) == CBN_SELENDOK) DestroyWindow(reinterpret_cast<HWND>(l));
    return std::nullopt;
  });
  Click(c, 20, 8);
  HWND list = DroppedList();
  const POINT p = ItemCentre(list, 1);
  Click(list, p.x, p.y);
  EXPECT_FALSE(IsWindow(c));
  EXPECT_FALSE(IsWindow(list));
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ComboBoxTest, SelectedItemShowsInTheFieldHighlightedWhileFocused) {
  HWND c = Combo(CBS_DROPDOWNLIST);
  SendMessage(c, CB_SETCURSEL, 0, 0);
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  auto idle = Render(c);
  EXPECT_EQ(idle->Count(highlight), 0);
  // The counts are loose lower bounds, since the exact number of text pixels depends on the font.
  EXPECT_GT(idle->Count(GetSysColor(COLOR_WINDOWTEXT)), 20);
  SetFocus(c);
  EXPECT_GT(Render(c)->Count(highlight), 100);
}

TEST_F(ComboBoxTest, GalleryRendersToPng) {
  HWND a = Combo(CBS_DROPDOWNLIST, 1);
  SendMessage(a, CB_SETCURSEL, 2, 0);
  HWND b = Control("combobox", "Typed", CBS_DROPDOWN, 160, 10, 140, 100, 2);
  (void)b;
  HWND simple = Control("combobox", "", CBS_SIMPLE | WS_VSCROLL, 160, 60, 140, 100, 3);
  for (const char* t : {"one", "two", "three"}) {
    SendMessage(simple, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  }
  SetFocus(a);
  SendMessage(a, CB_SHOWDROPDOWN, TRUE, 0);
  UpdateWindow(DroppedList());
  SavePng(parent_, "combo_boxes");
  // The pop-up is a window of its own and not a child of the parent, so it needs a picture of its
  // own.
  EXPECT_FALSE(SavePng(DroppedList(), "combo_dropped_list").empty());
}

}  // namespace
