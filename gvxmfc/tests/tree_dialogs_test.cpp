// The tree dialogs run through their exports as the main program calls them, each driven by a
// scripted user (mouse clicks and keys on the real controls): what each shows of its record, what
// OK gives back and Cancel leaves byte for byte, the lock and mode rules, help contexts, the
// usage events in the usage recorder's log, and a picture of each for looking at.
#include "gvxmfc/trees/tree_dialogs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gvxmfc/frame/gvxmfc_app.h"
#include "gvxmfc/gvxmfc.h"
#include "platform/usage/usage.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/list_box.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/property_sheet.h"
#include "platform/win/tests/support/left_open.h"
#include "platform/win/tests/support/test_home.h"
#include "platform/win/tests/support/window_fixture.h"
#include "platform/win/window.h"

namespace {

// Takes a record's raw bytes, so that a comparison covers reserved fields and callback pointers as
// well as the fields a test names. The record has to be a plain one without owned memory, since a
// pointer is compared by its address and not by what it points to.
template <typename Record>
std::vector<unsigned char> bytes_of(const Record& r) {
  const auto* p = reinterpret_cast<const unsigned char*>(&r);
  return std::vector<unsigned char>(p, p + sizeof r);
}

// ---- The caller's callbacks of the styles sheet ----

struct Callbacks {
  // Individual number to name. name_of looks up with operator[], so a number not listed here gets
  // an empty name and is added to the map.
  std::map<std::uint32_t, std::string> names;
  std::uint32_t next_pick = 0;  // 0: the user cancels the pick
  // What pair_in_tree and pair_check return: 1 accepts the pair, 0 refuses it. The refusal cases
  // of the highlight test switch them one at a time.
  int pair_in_tree_answer = 1;
  int pair_check_answer = 1;
  // One line per call of a pick or a pair check, in call order. name_of adds nothing, so a test
  // can compare the whole list without caring how often names are fetched.
  std::vector<std::string> heard;
};
// The callbacks in the record are plain function pointers and cannot carry the fixture, so their
// answers and their log live in this global. SetUp replaces it before a test, so that no answers
// or lines pass from one test to the next.
Callbacks callbacks;

// The common body of the two pick callbacks. The call is written down before the answer is chosen,
// so a cancelled pick is heard too; on a cancel *picked is left alone and 0 goes back. A call
// without an owner window gets " no owner" on its line, which then no longer equals an expected
// text such as "pick first 11".
int pick(const char* which, HWND owner, std::uint32_t current, std::uint32_t* picked) {
  callbacks.heard.push_back(std::string(which) + " " + std::to_string(current) +
                            (owner != nullptr ? "" : " no owner"));
  if (callbacks.next_pick == 0) return 0;
  *picked = callbacks.next_pick;
  return 1;
}
int pick_first(HWND owner, std::uint32_t current, std::uint32_t* picked) {
  return pick("pick first", owner, current, picked);
}
int pick_second(HWND owner, std::uint32_t current, std::uint32_t* picked) {
  return pick("pick second", owner, current, picked);
}
// snprintf cuts the name to the caller's buffer and ends it with a zero, so the name of 1500
// characters in the Lines page test cannot run past a smaller buffer.
void name_of(std::uint32_t individual, char* buffer, int size) {
  std::snprintf(buffer, static_cast<std::size_t>(size), "%s", callbacks.names[individual].c_str());
}
// Writes down context, first, second and tell in that order: with the context 77 of sample_styles,
// the pair 7 and 12 and tell 1 the line is "pair check 77 7 12 1". The owner window is not noted.
int pair_check(HWND, void* context, std::uint32_t first, std::uint32_t second, int tell) {
  callbacks.heard.push_back(
      "pair check " + std::to_string(reinterpret_cast<std::intptr_t>(context)) + " " +
      std::to_string(first) + " " + std::to_string(second) + " " + std::to_string(tell));
  return callbacks.pair_check_answer;
}
// Like pair_check but without a context, so the line for the pair 7 and 12 is "in tree 7 12 1".
int pair_in_tree(HWND, std::uint32_t first, std::uint32_t second, int tell) {
  callbacks.heard.push_back("in tree " + std::to_string(first) + " " + std::to_string(second) +
                            " " + std::to_string(tell));
  return callbacks.pair_in_tree_answer;
}

// A COLORREF holds red in its low byte, then green, then blue, so red is 0x0000FF and blue
// 0xFF0000, the reverse of the order used in HTML.
constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kBlue = 0xFF0000;
constexpr COLORREF kGreen = 0x008000;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kGray = 0x808080;

// A record with a known value behind the controls the tests look at. Tests change single fields of
// their own copy, so a new default here can shift what several of them expect.
TreeStyleRec sample_styles() {
  TreeStyleRec r{};
  // Item i gets box style i, so no two items agree on the style at first; black outline, white
  // fill and gray are shared. The fills of items 0 and 1 are then set apart below, which gives the
  // several-items test a field to disagree on.
  for (int i = 0; i < 5; ++i) {
    r.boxes[i] = BoxItemStyle{static_cast<std::int32_t>(kBlack), static_cast<std::int32_t>(kWhite),
                              static_cast<std::int32_t>(kGray), static_cast<std::uint16_t>(i)};
  }
  r.boxes[0].fill_color = static_cast<std::int32_t>(kRed);   // females
  r.boxes[1].fill_color = static_cast<std::int32_t>(kBlue);  // males
  r.color_by_generation = 0;
  // An arbitrary mark in a field the sheet has no control for; the Boxes page test checks that it
  // comes back unchanged after OK.
  r.reserved = 0xBEEF;
  r.border_style = 2;
  r.border_color = static_cast<std::int32_t>(kBlack);
  // kColorNone is a choice of its own in the colour list, shown as None. It is not the same as
  // kColorComboUnset, which stands for a combo with nothing selected.
  r.background_color = static_cast<std::int32_t>(kColorNone);
  r.line_style = 1;
  r.line_color = static_cast<std::int32_t>(kBlack);
  // The highlight is off although a pair is already stored, so the Lines page starts with both
  // names shown, the box unchecked and its colour disabled. Picking an individual is then seen to
  // turn it on.
  r.highlight = 0;
  r.highlight_first = 11;
  r.highlight_second = 12;
  r.highlight_color = static_cast<std::int32_t>(kRed);
  r.dashed_non_natural = 0;
  r.dashed_unavailable = 0;
  // A number in place of a pointer. pair_check casts it back and prints it, which shows that the
  // sheet hands the caller's context through unchanged.
  r.view_context = reinterpret_cast<void*>(std::intptr_t{77});
  r.pick_first = pick_first;
  r.pick_second = pick_second;
  r.name_of = name_of;
  r.pair_check = pair_check;
  r.pair_in_tree = pair_in_tree;
  return r;
}

// ---- The scripted user ----

class TreeDialogsTest : public WindowTest {
 protected:
  // The base fixture comes first because Make needs it. The main window made here owns the dialogs
  // the tests open and is the window whose help messages HelpAsked counts.
  void SetUp() override {
    WindowTest::SetUp();
    use_test_home();
    main_ = Make("main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 700, 500);
    SetActiveWindow(main_);
    callbacks = Callbacks{};
    // 11 and 12 are the pair stored by sample_styles; 7 is the individual that tests let the user
    // pick instead.
    callbacks.names = {{11, "Ann Smith"}, {12, "John Smith"}, {7, "Mary Jones"}};
  }
  // Takes out the process-wide hooks before the windows go. The message box answerer captures
  // locals of the test body by reference, and those are gone by now, so it must not stay installed
  // for a later test.
  void TearDown() override {
    headless_set_idle_handler(nullptr);
    set_message_box_answerer(nullptr);
    usage_record_to(nullptr);
    WindowTest::TearDown();
  }

  // Each step runs when the dialog's loop runs dry and ends by acting (input, a button, or
  // Next()); a dialog still open when the steps have run out fails the test and is cancelled.
  void Script(std::vector<std::function<void()>> steps) { LeftOpen_Script(std::move(steps)); }

  static HWND Active() { return GetActiveWindow(); }
  // The page a sheet shows, or the dialog itself.
  static HWND Page() {
    // A property sheet answers with its current page; a plain dialog answers 0 and is then its own
    // page. The page is asked for anew on each call, so the same id means another control after a
    // change of tab: 1003 is the fill on the Boxes page and the background on the Borders page.
    HWND page = reinterpret_cast<HWND>(SendMessage(Active(), PSM_GETCURRENTPAGEHWND, 0, 0));
    return page != nullptr ? page : Active();
  }
  static HWND Item(int id) { return ::GetDlgItem(Page(), id); }
  static bool Checked(int id) { return IsDlgButtonChecked(Page(), id) == BST_CHECKED; }
  static bool Enabled(int id) { return IsWindowEnabled(Item(id)) != FALSE; }
  // IsWindowVisible also needs the parents to be visible, so a control counts as shown only while
  // its page is the current one. Change the tab before asking.
  static bool Visible(int id) { return IsWindowVisible(Item(id)) != FALSE; }
  static std::string Text(int id) {
    char buffer[256] = {0};
    GetDlgItemText(Page(), id, buffer, sizeof buffer);
    return buffer;
  }
  // WM_NULL does nothing itself, but it gives the dialog's loop a message to take, after which the
  // loop runs dry again and the next step gets its turn. A step that only sent messages, such as
  // Tab, has queued nothing and needs this.
  static void Next() { PostMessage(Active(), WM_NULL, 0, 0); }

  // GetWindowRect gives screen coordinates, which is what the mouse input takes, so no conversion
  // is needed here, unlike in ClickListItem.
  static POINT Centre(HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // Ctrl goes down before the mouse and comes up after it, so it covers both button events and
  // does not stay held for later input. Tests look at the effect of a click in the following step,
  // once the dialog has handled the input.
  static void Click(HWND control, bool ctrl = false) {
    const POINT p = Centre(control);
    if (ctrl) input_key(VK_CONTROL, true);
    input_mouse_move(p);
    input_mouse_button(VK_LBUTTON, true, p);
    input_mouse_button(VK_LBUTTON, false, p);
    if (ctrl) input_key(VK_CONTROL, false);
  }
  static void ClickItem(int id, bool ctrl = false) { Click(Item(id), ctrl); }
  // A list item clicked (with Ctrl held to add it to the selection).
  static void ClickListItem(int list_id, int index, bool ctrl = false) {
    HWND list = Item(list_id);
    RECT item{};
    SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    POINT p{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
    // LB_GETITEMRECT answers in the list's client coordinates while the mouse input wants the
    // screen's, so the point is converted first. The item must be scrolled into view, or the point
    // falls outside the list.
    ClientToScreen(list, &p);
    if (ctrl) input_key(VK_CONTROL, true);
    input_mouse_move(p);
    input_mouse_button(VK_LBUTTON, true, p);
    input_mouse_button(VK_LBUTTON, false, p);
    if (ctrl) input_key(VK_CONTROL, false);
  }
  // Modifiers are pressed before the key and released in reverse order after it, so Key(VK_TAB,
  // true, true) is a complete Ctrl+Shift+Tab that leaves nothing held down.
  static void Key(UINT key, bool ctrl = false, bool shift = false) {
    if (ctrl) input_key(VK_CONTROL, true);
    if (shift) input_key(VK_SHIFT, true);
    input_key(key, true);
    input_key(key, false);
    if (shift) input_key(VK_SHIFT, false);
    if (ctrl) input_key(VK_CONTROL, false);
  }
  // The sheet's or dialog's own button (OK, Cancel, Help) clicked.
  static void Button(int id) { Click(::GetDlgItem(Active(), id)); }
  // The index counts pages from 0. The sheet handles the sent message before this returns, which
  // leaves nothing in the queue, so tests follow it with Next() and look at the new page in the
  // step after.
  static void Tab(int index) {
    SendMessage(Active(), PSM_SETCURSEL, static_cast<WPARAM>(index), 0);
  }

  // The colour a colour combo shows; -1 when it shows none.
  static COLORREF Shown(int combo_id) {
    const auto at = SendMessage(Item(combo_id), CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL is negative when nothing is selected. kColorComboUnset then goes back, which a
    // test can tell from kColorNone, because that one is the data of a real item.
    if (at < 0) return kColorComboUnset;
    return static_cast<COLORREF>(SendMessage(Item(combo_id), CB_GETITEMDATA, at, 0));
  }
  // The user picks a colour of the combo's list.
  static void Choose(int combo_id, COLORREF color) {
    // Finds the item by its colour data and not by its position, so the order of the list does not
    // matter. The selection is set by message: in Win32 CB_SETCURSEL sends the parent no
    // CBN_SELCHANGE, so a page has to read the combo itself to see the choice.
    HWND combo = Item(combo_id);
    const auto count = SendMessage(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      if (static_cast<COLORREF>(SendMessage(combo, CB_GETITEMDATA, i, 0)) == color) {
        SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
        return;
      }
    }
    // Marks the test as failed without stopping it, so the remaining steps still run and can close
    // the dialog.
    ADD_FAILURE() << "colour " << color << " is not in the list";
  }

  // Help contexts the main window was asked for, in order.
  std::vector<LPARAM> HelpAsked() const {
    // Registering the same name again gives the same message number, so the test gets the number
    // the dialogs use without sharing a constant with them.
    const UINT help = RegisterWindowMessage("HelpHookMessage");
    std::vector<LPARAM> out;
    for (const LoggedMessage& m : message_log().entries()) {
      // Only messages to the main window with a wparam of 0 count; their lparam is the help
      // context. The log goes on growing during a test, so loops that check one dialog per round
      // clear it first.
      if (m.window == main_ && m.message == help && m.wparam == 0) out.push_back(m.lparam);
    }
    return out;
  }

  // Usage recording into a log of the test's own; Usage() reads it back as "group|item=value|..."
  // lines.
  void RecordUsage() {
    usage_path_ = (std::filesystem::path(::testing::TempDir()) / "treedlg_usage.log").string();
    // The tests that record usage share this path. Without the removal, lines left by an earlier
    // one could be read as this test's own.
    std::filesystem::remove(usage_path_);
    usage_record_to(usage_path_.c_str());
  }
  // Rebuilds one string per group from the tab-separated log: a line that does not start with a
  // tab opens a group, and the item lines after it are added to it. A log file that was not
  // created reads as no groups, so the Cancel tests can expect an empty list either way.
  std::vector<std::string> Usage() const {
    std::vector<std::string> groups;
    std::ifstream in(usage_path_);
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty()) continue;
      if (line[0] == '\t') {
        // An item line is a tab, the item, a tab and the value. For "Anc" and "Squished" the
        // second tab is at 4, so substr(1, 3) gives "Anc", substr(5) gives "Squished", and
        // "|Anc=Squished" is added to the group.
        const auto tab = line.find('\t', 1);
        // An item before the first group has nothing to belong to and is dropped; back() on an
        // empty vector would be undefined.
        if (!groups.empty()) {
          groups.back() += "|" + line.substr(1, tab - 1) + "=" + line.substr(tab + 1);
        }
      } else {
        // Drops what stands before the first tab of a group line and keeps the group's name.
        // Without a tab find gives npos, npos + 1 wraps to 0, and the whole line is kept.
        groups.push_back(line.substr(line.find('\t') + 1));
      }
    }
    return groups;
  }

  HWND main_ = nullptr;
  std::string usage_path_;
};

// ---- Tree styles ----

TEST_F(TreeDialogsTest, TheStylesSheetAdaptsItsPagesToTheTreeType) {
  struct Case {
    int type;
    int items;             // in the Boxes list
    bool color_by_gen;     // "Color by generation" enabled
    bool rounded_styles;   // box styles 2 and 4 enabled
    bool highlight_shown;  // the Lines page's highlight controls
  };
  // Read by column: types 0 and 1 have five items and the others three; colour by generation is
  // off for 3 and 7; the rounded styles are off for 4, 5 and 6; the highlight is missing for 7
  // alone.
  const Case cases[] = {
      {0, 5, true, true, true},  {1, 5, true, true, true},   {2, 3, true, true, true},
      {3, 3, false, true, true}, {4, 3, true, false, true},  {5, 3, true, false, true},
      {6, 3, true, false, true}, {7, 3, false, true, false}, {8, 3, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("tree type " + std::to_string(c.type));
    TreeStyleRec record = sample_styles();
    const auto before = bytes_of(record);
    // The script is set before the export is called, because that call does not return until the
    // dialog has closed. The steps capture locals by reference, so those must live until the call
    // is over, as they do here.
    Script({
        [&] {
          EXPECT_EQ(SendMessage(Item(1000), LB_GETCOUNT, 0, 0), c.items);
          EXPECT_EQ(Enabled(1008), c.color_by_gen);
          // The box style buttons run on from 1011 for style 0, so 1013 and 1015 are styles 2 and
          // 4, and 1014, which has to stay enabled for every type, is style 3.
          EXPECT_EQ(Enabled(1013), c.rounded_styles);
          EXPECT_EQ(Enabled(1015), c.rounded_styles);
          EXPECT_TRUE(Enabled(1014));
          // Control 7501 holds the help context as text, the same number that the Help button
          // sends to the main window.
          EXPECT_EQ(Text(7501), "12030049");
          Tab(2);
          Next();
        },
        [&] {
          // These line controls belong to every tree type. Checking them beside the highlight
          // controls shows that type 7 loses the highlight part and not the whole page.
          for (int id : {1023, 1024, 1025}) EXPECT_TRUE(Visible(id));
          for (int id : {1026, 1027, 1112, 1091, 1092, 1093, 1094, 1095, 1096, 1097, 1098}) {
            EXPECT_EQ(Visible(id), c.highlight_shown) << "control " << id;
          }
          Button(IDCANCEL);
        },
    });
    EXPECT_EQ(TreeStylesDialog(main_, c.type, &record), 0);
    EXPECT_EQ(bytes_of(record), before);
  }
}

TEST_F(TreeDialogsTest, TheBoxesPageFormatsSeveralItemsAndKeepsWhatTheyDisagreeOn) {
  // Females and Males differ only in their fill: selected together, the fill shows empty and
  // OK keeps each item's own fill, while the shared fields and a new box style go to both.
  TreeStyleRec record = sample_styles();
  // sample_styles gives the Males style 1. Set to 0 it equals the Females' style, which leaves the
  // fill as the one field the two items disagree on.
  record.boxes[1].box_style = 0;
  Script({
      [&] {
        EXPECT_EQ(Shown(1003), kRed) << "Females, selected at the start";
        EXPECT_TRUE(Checked(1011)) << "box style 0";
        // The Ctrl click adds the Males to the Females that are selected at the start; a plain
        // click would replace the selection.
        ClickListItem(1000, 1, true);
      },
      [&] {
        EXPECT_EQ(SendMessage(Item(1000), LB_GETSELCOUNT, 0, 0), 2);
        EXPECT_EQ(Shown(1003), kColorComboUnset) << "the fills differ";
        EXPECT_EQ(Shown(1002), kBlack);
        EXPECT_EQ(Shown(1004), kGray);
        EXPECT_TRUE(Checked(1011));
        Choose(1002, kGreen);
        // 1014 is box style 3 (1011 + 3), which neither item had, so the 3 expected in both shows
        // that the click reached both.
        ClickItem(1014);
      },
      [&] { Button(IDOK); },
  });
  ASSERT_EQ(TreeStylesDialog(main_, 0, &record), 1);
  EXPECT_EQ(static_cast<COLORREF>(record.boxes[0].fill_color), kRed);
  EXPECT_EQ(static_cast<COLORREF>(record.boxes[1].fill_color), kBlue);
  for (int i : {0, 1}) {
    EXPECT_EQ(static_cast<COLORREF>(record.boxes[i].outline_color), kGreen) << i;
    EXPECT_EQ(record.boxes[i].box_style, 3) << i;
  }
  EXPECT_EQ(static_cast<COLORREF>(record.boxes[2].outline_color), kBlack) << "not selected";
  EXPECT_EQ(record.reserved, 0xBEEF) << "carried through";

  // Choosing a fill for both gives both that fill.
  Script({
      [&] { ClickListItem(1000, 1, true); },
      [&] {
        // Here the user does choose in the combo that showed empty. That choice goes to both
        // items, whereas above the untouched empty combo left each fill as it was.
        Choose(1003, kGreen);
        Button(IDOK);
      },
  });
  ASSERT_EQ(TreeStylesDialog(main_, 0, &record), 1);
  EXPECT_EQ(static_cast<COLORREF>(record.boxes[0].fill_color), kGreen);
  EXPECT_EQ(static_cast<COLORREF>(record.boxes[1].fill_color), kGreen);
}

TEST_F(TreeDialogsTest, ColorByGenerationFollowsTheSelectionAndDisablesTheColours) {
  TreeStyleRec record = sample_styles();
  Script({
      [&] {
        EXPECT_TRUE(Enabled(1008));
        // Without Ctrl the click replaces the selection, so the page now follows item 3 alone.
        ClickListItem(1000, 3);  // Pictures
      },
      [&] {
        EXPECT_FALSE(Enabled(1008)) << "Pictures are never coloured by generation";
        ClickListItem(1000, 0);  // Females again
      },
      [&] {
        EXPECT_TRUE(Enabled(1008));
        ClickItem(1008);
      },
      [&] {
        EXPECT_TRUE(Checked(1008));
        // With colour by generation on, the three colours of the item cannot be chosen by hand, so
        // their combos are disabled.
        for (int id : {1002, 1003, 1004}) EXPECT_FALSE(Enabled(id)) << id;
        // To the Borders tab and back: the selection and its values stay.
        ClickListItem(1000, 1);
      },
      [&] {
        // Ctrl+Tab goes through the keyboard and not through PSM_SETCURSEL, so this also checks
        // that the sheet itself takes the key; Ctrl+Shift+Tab leads back below.
        Key(VK_TAB, true);
        Next();
      },
      [&] {
        EXPECT_NE(Item(1021), nullptr) << "the Borders page shows";
        Key(VK_TAB, true, true);
      },
      [&] {
        int selected[5] = {0};
        // The 5 is the room in the array and the answer is the number of items written. A failed
        // ASSERT leaves only this step, so OK is then not clicked and the dialog is still open
        // when the steps run out, which is reported as well.
        ASSERT_EQ(SendMessage(Item(1000), LB_GETSELITEMS, 5, reinterpret_cast<LPARAM>(selected)),
                  1);
        EXPECT_EQ(selected[0], 1);
        EXPECT_EQ(Shown(1003), kBlue) << "the Males' fill";
        Button(IDOK);
      },
  });
  ASSERT_EQ(TreeStylesDialog(main_, 0, &record), 1);
  EXPECT_EQ(record.color_by_generation, 1);
}

TEST_F(TreeDialogsTest, TheBordersPageReturnsThePictureAndColoursChosen) {
  TreeStyleRec record = sample_styles();
  Script({
      [&] {
        Tab(1);
        Next();
      },
      [&] {
        // On this page the pictures run on from 1013 for style 0, so style 2 is 1015 and the click
        // on 1018 below gives the 5 expected after OK.
        EXPECT_TRUE(Checked(1015)) << "border style 2";
        EXPECT_EQ(Shown(1003), kColorNone) << "the background shows None";
        EXPECT_EQ(Shown(1021), kBlack);
        ClickItem(1018);
        Choose(1021, kBlue);
      },
      [&] { Button(IDOK); },
  });
  ASSERT_EQ(TreeStylesDialog(main_, 1, &record), 1);
  EXPECT_EQ(record.border_style, 5);
  EXPECT_EQ(static_cast<COLORREF>(record.border_color), kBlue);
  EXPECT_EQ(static_cast<COLORREF>(record.background_color), kColorNone);

  // A style outside the pictures checks none; left so, it comes back as 0xFFFF. A colour of
  // the user's own that no list holds is shown as it is and kept, not replaced by a listed one.
  record.border_style = 9;
  record.border_color = 0x123456;
  Script({
      [&] {
        Tab(1);
        Next();
      },
      [&] {
        // Style 9 is past the last picture, 1018 for style 5. The page shows that as nothing
        // checked instead of choosing the nearest picture.
        for (int id = 1013; id <= 1018; ++id) EXPECT_FALSE(Checked(id)) << id;
        EXPECT_EQ(Shown(1021), COLORREF{0x123456});
        Button(IDOK);
      },
  });
  ASSERT_EQ(TreeStylesDialog(main_, 1, &record), 1);
  EXPECT_EQ(record.border_style, 0xFFFF);
  EXPECT_EQ(record.border_color, 0x123456);
}

TEST_F(TreeDialogsTest, TheLinesPageCutsLongNames) {
  struct Case {
    std::string name;
    std::string shown;
  };
  // The limit lies between 23 and 24 characters. A cut name is 21 characters and three dots, 24 in
  // all, so it ends up longer than the longest name shown whole.
  const Case cases[] = {
      {"Ann Smith", "Ann Smith"},
      {"Elizabeth Ann Whitfiel", "Elizabeth Ann Whitfiel"},      // 22
      {"Elizabeth Ann Whitfield", "Elizabeth Ann Whitfield"},    // 23: whole
      {"Elizabeth Anne Whitfield", "Elizabeth Anne Whitfi..."},  // 24: 21 and "..."
      {std::string(1500, 'x'), std::string(21, 'x') + "..."},    // longer than the buffer
  };
  for (const Case& c : cases) {
    // The name is changed before the sheet opens, and the page gets it through name_of for
    // individual 11, the first of the stored pair.
    callbacks.names[11] = c.name;
    TreeStyleRec record = sample_styles();
    std::string shown;
    Script({
        [&] {
          Tab(2);
          Next();
        },
        [&] {
          shown = Text(1092);
          Button(IDCANCEL);
        },
    });
    TreeStylesDialog(main_, 0, &record);
    EXPECT_EQ(shown, c.shown) << c.name.size() << " characters";
  }
}

TEST_F(TreeDialogsTest, TheHighlightedPairIsPickedAndCheckedThroughTheCallbacks) {
  // Picking the first individual names them, checks the highlight and enables its colour; in
  // the all-in-one tree the pair check tells the user at once.
  TreeStyleRec record = sample_styles();
  // The pick callback will now answer 7, so clicking the button of the first individual replaces
  // 11 by Mary Jones.
  callbacks.next_pick = 7;
  Script({
      [&] {
        Tab(2);
        Next();
      },
      [&] {
        EXPECT_FALSE(Checked(1091));
        EXPECT_FALSE(Enabled(1097));
        EXPECT_EQ(Text(1093), "John Smith");
        // 1094 starts the pick for the first individual. The page is expected to fill in the name,
        // check the highlight and enable its colour from this one click, without the user touching
        // the box.
        ClickItem(1094);
      },
      [&] {
        EXPECT_EQ(Text(1092), "Mary Jones");
        EXPECT_TRUE(Checked(1091));
        EXPECT_TRUE(Enabled(1097));
        ClickItem(1098);
        Choose(1097, kBlue);
      },
      [&] { Button(IDOK); },
  });
  ASSERT_EQ(TreeStylesDialog(main_, 3, &record), 1);
  EXPECT_EQ(record.highlight_first, 7);
  EXPECT_EQ(record.highlight, 1);
  EXPECT_EQ(record.dashed_non_natural, 1);
  EXPECT_EQ(static_cast<COLORREF>(record.highlight_color), kBlue);
  // The first pair check comes right after the pick, since type 3 is the all-in-one tree. OK then
  // asks pair_in_tree and after it pair_check again. The pick is given the old number 11, the
  // checks the new pair 7 and 12, with tell as 1 throughout.
  EXPECT_EQ(callbacks.heard, (std::vector<std::string>{"pick first 11", "pair check 77 7 12 1",
                                                       "in tree 7 12 1", "pair check 77 7 12 1"}));

  // Refused as it is left: by the pair-in-tree check in any tree, by the all-in-one check in
  // the all-in-one tree; the page only unchecks the highlight (the callbacks told the user).
  struct Refusal {
    int type;
    int in_tree;
    int pair;
    int highlight;
  };
  // Row one is refused by the tree check and row two by the pair check. In row three the pair
  // check would refuse, but type 0 does not ask it, so the highlight stays. Row four passes both.
  const Refusal refusals[] = {{0, 0, 1, 0}, {3, 1, 0, 0}, {0, 1, 0, 1}, {3, 1, 1, 1}};
  for (const Refusal& r : refusals) {
    callbacks.pair_in_tree_answer = r.in_tree;
    callbacks.pair_check_answer = r.pair;
    TreeStyleRec rec = sample_styles();
    // The highlight has to be on at the start, or a 0 afterwards would say nothing about a
    // refusal.
    rec.highlight = 1;
    Script({
        [&] {
          Tab(2);
          Next();
        },
        [&] { Button(IDOK); },
    });
    // Still 1 for a refused pair: the refusal does not hold the sheet open or turn OK into Cancel,
    // it only clears the highlight in the record.
    ASSERT_EQ(TreeStylesDialog(main_, r.type, &rec), 1);
    EXPECT_EQ(rec.highlight, r.highlight)
        << "type " << r.type << " in tree " << r.in_tree << " pair " << r.pair;
  }
}

TEST_F(TreeDialogsTest, AnUnavailableDashedOptionIsNeitherShownNorChanged) {
  TreeStyleRec record = sample_styles();
  record.dashed_unavailable = 1;
  // The record says on while the box has to show off. If the page simply wrote the state of its
  // box back, the 1 expected after OK would become 0.
  record.dashed_non_natural = 1;
  Script({
      [&] {
        Tab(2);
        Next();
      },
      [&] {
        EXPECT_FALSE(Enabled(1098));
        EXPECT_FALSE(Checked(1098));
        Button(IDOK);
      },
  });
  ASSERT_EQ(TreeStylesDialog(main_, 0, &record), 1);
  EXPECT_EQ(record.dashed_non_natural, 1);
}

TEST_F(TreeDialogsTest, CancelAfterChangingEveryStylesPageLeavesTheRecordByteForByte) {
  TreeStyleRec record = sample_styles();
  const auto before = bytes_of(record);
  // With an answer ready, the click on 1095 further down really changes the pair on the page, so
  // Cancel has a pick to throw away as well.
  callbacks.next_pick = 7;
  Script({
      [&] {
        ClickListItem(1000, 2);
        ClickItem(1016);
        ClickItem(1008);
      },
      [&] {
        Tab(1);
        Next();
      },
      [&] {
        ClickItem(1013);
        Choose(1003, kGreen);
      },
      [&] {
        Tab(2);
        Next();
      },
      [&] {
        ClickItem(1025);
        ClickItem(1095);
      },
      [&] { Button(IDCANCEL); },
  });
  EXPECT_EQ(TreeStylesDialog(main_, 0, &record), 0);
  EXPECT_EQ(bytes_of(record), before);
}

TEST_F(TreeDialogsTest, TheStylesSheetAsksForItsHelpContext) {
  TreeStyleRec record = sample_styles();
  // Help does not end the dialog, so a second step has to cancel it.
  Script({[&] { Button(IDHELP); }, [&] { Button(IDCANCEL); }});
  TreeStylesDialog(main_, 0, &record);
  EXPECT_EQ(HelpAsked(), std::vector<LPARAM>{12030049});
}

// ---- Hourglass tree format ----

TFormat sample_format() {
  TFormat f{};
  f.layout_type = 0;
  f.center_on_page = 0;
  f.same_size_boxes = 1;
  f.overlap_page_breaks = 0;
  f.layout_locked = 0;
  // The general, layout and sheet style sets are three fields that the help test changes together;
  // 46 leads to help context 19600000 and 42 to 19870000.
  f.general_style_set = 46;
  f.ancestor_layout = 0;
  f.descendant_layout = 1;
  f.ancestor_only = 0;
  f.layout_style_set = 46;
  f.sheet_style_set = 46;
  return f;
}

TEST_F(TreeDialogsTest, TheHourglassGeneralPageFollowsTheLockRules) {
  struct Case {
    const char* what;
    std::int32_t locked, type, overlap;
    bool book, book_on, custom, custom_on, overlap_on, same_on, center_on;
  };
  // A locked layout shows Book even though the record says custom, with both choices disabled.
  // Centring is disabled in one case alone, custom without overlap; the box sizes and the overlap
  // can be changed only under an unlocked custom layout.
  const Case cases[] = {
      {"locked custom", 1, 0, 1, true, false, false, false, false, false, true},
      {"book", 0, 1, 0, true, true, false, true, false, false, true},
      {"custom, no overlap", 0, 0, 0, false, true, true, true, true, true, false},
      {"custom, overlap", 0, 0, 1, false, true, true, true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TFormat format = sample_format();
    format.layout_locked = c.locked;
    format.layout_type = c.type;
    format.overlap_page_breaks = c.overlap;
    Script({
        [&] {
          EXPECT_EQ(Checked(1046), c.book);
          EXPECT_EQ(Enabled(1046), c.book_on);
          EXPECT_EQ(Checked(1047), c.custom);
          EXPECT_EQ(Enabled(1047), c.custom_on);
          EXPECT_EQ(Enabled(1051), c.overlap_on);
          EXPECT_EQ(Enabled(1049), c.same_on);
          EXPECT_EQ(Enabled(1048), c.center_on);
          Button(IDOK);
        },
    });
    ASSERT_EQ(HrgTreeFormatDialog(main_, &format), 1);
    // In the locked case the page shows Book while the record holds 0. The 0 has to come back, so
    // the page must not return what its buttons show there.
    EXPECT_EQ(format.layout_type, c.type) << "the layout type keeps its value";
    EXPECT_EQ(format.layout_locked, c.locked);
  }

  // Custom without overlap: checking the overlap enables centring; the book layout clicked
  // disables the custom choices.
  TFormat format = sample_format();
  Script({
      [&] {
        EXPECT_FALSE(Enabled(1048));
        ClickItem(1051);
      },
      [&] {
        EXPECT_TRUE(Enabled(1048));
        ClickItem(1048);
      },
      [&] { ClickItem(1046); },
      [&] {
        // Book disables the overlap and the box sizes but leaves them as they are: both still come
        // back as 1 below, although the user can no longer reach them. Centring stays enabled, as
        // it is for a book layout without overlap.
        EXPECT_FALSE(Enabled(1051));
        EXPECT_FALSE(Enabled(1049));
        EXPECT_TRUE(Enabled(1048));
        Button(IDOK);
      },
  });
  ASSERT_EQ(HrgTreeFormatDialog(main_, &format), 1);
  EXPECT_EQ(format.layout_type, 1);
  EXPECT_EQ(format.overlap_page_breaks, 1);
  EXPECT_EQ(format.center_on_page, 1);
  EXPECT_EQ(format.same_size_boxes, 1);
}

TEST_F(TreeDialogsTest, TheHourglassLayoutIsPickedByPictureAndRecordedOnOkOnly) {
  // Recording has to start before the dialog runs; otherwise an empty log after Cancel would prove
  // nothing.
  RecordUsage();
  TFormat format = sample_format();
  const auto before = bytes_of(format);
  Script({
      [&] {
        Tab(1);
        Next();
      },
      [&] {
        EXPECT_TRUE(Checked(1052));
        EXPECT_TRUE(Checked(1058));
        // 1054 is the third ancestor picture and 1059 the third descendant picture, both counted
        // from 0, hence the two 2s expected after OK and "Squished" and "1-Col" in the log.
        ClickItem(1054);
        ClickItem(1059);
      },
      [&] { Button(IDCANCEL); },
  });
  EXPECT_EQ(HrgTreeFormatDialog(main_, &format), 0);
  EXPECT_EQ(bytes_of(format), before);
  EXPECT_TRUE(Usage().empty()) << "Cancel records nothing";

  Script({
      [&] {
        Tab(1);
        Next();
      },
      [&] {
        ClickItem(1054);
        ClickItem(1059);
      },
      [&] { Button(IDOK); },
  });
  ASSERT_EQ(HrgTreeFormatDialog(main_, &format), 1);
  EXPECT_EQ(format.ancestor_layout, 2);
  EXPECT_EQ(format.descendant_layout, 2);
  EXPECT_EQ(Usage(), std::vector<std::string>{"Hrglass Tree(TFormat)|Anc=Squished|Dsc=1-Col"});

  // OK without a change still records; a layout outside 0-2 checks no picture and comes back
  // as -1, recorded "Unknown".
  format.ancestor_layout = 7;
  Script({[&] { Button(IDOK); }});
  ASSERT_EQ(HrgTreeFormatDialog(main_, &format), 1);
  EXPECT_EQ(format.ancestor_layout, -1);
  // The log now holds two groups, one for each OK, so the new one is looked up at the end.
  EXPECT_EQ(Usage().back(), "Hrglass Tree(TFormat)|Anc=Unknown|Dsc=1-Col");
}

TEST_F(TreeDialogsTest, AnAncestorOnlyLayoutShowsTheAncestorPicturesAndStillRecordsBoth) {
  RecordUsage();
  TFormat format = sample_format();
  format.ancestor_only = 1;
  Script({
      [&] {
        Tab(1);
        Next();
      },
      [&] {
        // Pictures 1060 to 1062 appear together with the three ancestor choices, while the
        // descendant choices 1057 to 1059 and the rest are hidden.
        for (int id : {1052, 1053, 1054, 1060, 1061, 1062}) EXPECT_TRUE(Visible(id)) << id;
        for (int id : {1055, 1056, 1057, 1058, 1059, 1063, 1064, 1065}) {
          EXPECT_FALSE(Visible(id)) << id;
        }
        Button(IDOK);
      },
  });
  ASSERT_EQ(HrgTreeFormatDialog(main_, &format), 1);
  // The descendant layout is still 1 in the record, so "Horizontal" is recorded although its
  // pictures were not shown.
  EXPECT_EQ(Usage(), std::vector<std::string>{"Hrglass Tree(TFormat)|Anc=Perfect|Dsc=Horizontal"});
}

TEST_F(TreeDialogsTest, TheVerticalAncestorFormatHasItsOwnHelpContext) {
  struct Case {
    std::int32_t set;
    LPARAM help;
    const char* text;
  };
  for (const Case& c : {Case{42, 19870000, "19870000"}, Case{46, 19600000, "19600000"}}) {
    // The message log lasts through the loop. Without the clearing, the second round would find
    // the first round's help context in front of its own.
    message_log().Clear();
    TFormat format = sample_format();
    format.general_style_set = format.layout_style_set = format.sheet_style_set = c.set;
    std::string general;
    std::string layout;
    Script({
        [&] {
          // The texts are copied out while the page exists and compared after the dialog has
          // closed. Both pages are read, because each has its own 7501.
          general = Text(7501);
          Tab(1);
          Next();
        },
        [&] {
          layout = Text(7501);
          Button(IDHELP);
        },
        [&] { Button(IDCANCEL); },
    });
    HrgTreeFormatDialog(main_, &format);
    EXPECT_EQ(general, c.text);
    EXPECT_EQ(layout, c.text);
    EXPECT_EQ(HelpAsked(), std::vector<LPARAM>{c.help});
  }
}

// ---- Fan tree format ----

FanTFormat sample_fan() {
  // A custom type (1; 0 is fit to page) that is not locked. The shape counts from 0 at picture
  // 1074, but the densities count from 1, so ancestor density 3 is the third picture, 1081, and
  // descendant density 1 is the first, 1085.
  FanTFormat f{};
  f.type = 1;
  f.shape = 1;
  f.same_width_boxes = 0;
  f.flip_text = 1;
  f.type_locked = 0;
  f.ancestor_density = 3;
  f.descendant_density = 1;
  return f;
}

TEST_F(TreeDialogsTest, TheFanFormatShowsItsRecordAndRecordsBothPagesOnOk) {
  RecordUsage();
  FanTFormat format = sample_fan();
  Script({
      [&] {
        EXPECT_TRUE(Checked(1047)) << "custom";
        EXPECT_TRUE(Checked(1075)) << "shape 1";
        EXPECT_TRUE(Checked(1078));
        EXPECT_FALSE(Checked(1049));
        Tab(1);
        Next();
      },
      [&] {
        EXPECT_TRUE(Checked(1081)) << "third ancestor picture";
        EXPECT_TRUE(Checked(1085)) << "first descendant picture";
        Button(IDOK);
      },
  });
  ASSERT_EQ(FanHrgTreeFormatDialog(main_, &format), 1);
  // OK with nothing changed has to give the record back byte for byte, so reading the controls
  // must be the exact reverse of filling them.
  EXPECT_EQ(bytes_of(format), bytes_of(sample_fan()));
  // One OK writes two groups, General before Density, even though the user changed neither page.
  EXPECT_EQ(Usage(), (std::vector<std::string>{
                         "Hrglass Fan Tree (TFormat->General)|Shape=180-180|Flip Text=On|"
                         "Mk boxes same size=Off|Type=Custom",
                         "Hrglass Fan Tree (TFormat->Density)|Anc Section=Squished|"
                         "Dsc Section=Generous"}));

  // Clicks on the pictures and boxes.
  Script({
      [&] {
        // 1076 is shape 2 counted from 1074, 1049 turns the equal box width on, and 1071 chooses
        // fit to page, which is type 0.
        ClickItem(1076);
        ClickItem(1049);
        ClickItem(1071);
      },
      [&] {
        Tab(1);
        Next();
      },
      [&] {
        // The densities count from 1: 1080 is the second ancestor picture and 1087 the third
        // descendant picture, so 2 and 3 come back.
        ClickItem(1080);
        ClickItem(1087);
      },
      [&] { Button(IDOK); },
  });
  ASSERT_EQ(FanHrgTreeFormatDialog(main_, &format), 1);
  EXPECT_EQ(format.shape, 2);
  EXPECT_EQ(format.same_width_boxes, 1);
  EXPECT_EQ(format.type, 0);
  EXPECT_EQ(format.ancestor_density, 2);
  EXPECT_EQ(format.descendant_density, 3);
}

TEST_F(TreeDialogsTest, ALockedFanTypeIsFittedToThePage) {
  RecordUsage();
  FanTFormat format = sample_fan();
  format.type_locked = 1;
  format.ancestor_density = 9;  // outside 1-3: no picture, comes back 0, no item
  Script({
      [&] {
        EXPECT_TRUE(Checked(1071));
        EXPECT_FALSE(Enabled(1071));
        EXPECT_FALSE(Checked(1047));
        EXPECT_FALSE(Enabled(1047));
        Button(IDOK);
      },
  });
  ASSERT_EQ(FanHrgTreeFormatDialog(main_, &format), 1);
  // Unlike the hourglass format, which keeps its layout type under the lock, the fan format writes
  // the forced choice back: the custom type 1 given above returns as 0.
  EXPECT_EQ(format.type, 0);
  EXPECT_EQ(format.type_locked, 1);
  EXPECT_EQ(format.ancestor_density, 0);
  const auto usage = Usage();
  // Stops here when a group is missing, since the lines below index both.
  ASSERT_EQ(usage.size(), 2u);
  EXPECT_NE(usage[0].find("Type=Fit to Page"), std::string::npos) << usage[0];
  EXPECT_EQ(usage[1], "Hrglass Fan Tree (TFormat->Density)|Dsc Section=Generous");
}

TEST_F(TreeDialogsTest, CancelInTheFanFormatRecordsNothingAndChangesNothing) {
  RecordUsage();
  FanTFormat format = sample_fan();
  const auto before = bytes_of(format);
  Script({
      [&] {
        ClickItem(1074);
        ClickItem(1078);
        // Help is asked for in the middle of the changes to show that it neither keeps them nor
        // records them; it leaves just its context behind.
        Button(IDHELP);
      },
      [&] {
        Tab(1);
        Next();
      },
      [&] { ClickItem(1079); },
      [&] { Button(IDCANCEL); },
  });
  EXPECT_EQ(FanHrgTreeFormatDialog(main_, &format), 0);
  EXPECT_EQ(bytes_of(format), before);
  EXPECT_TRUE(Usage().empty());
  EXPECT_EQ(HelpAsked(), std::vector<LPARAM>{19600000});
}

// ---- Tree options ----

TEST_F(TreeDialogsTest, TheOptionsDialogAdaptsToItsMode) {
  struct Case {
    std::int32_t mode;
    const char* caption;
    bool all_shown;
    const char* duplicates;
    const char* help_text;
    LPARAM help;
  };
  // Mode 6 has the caption of mode 2 but shows the duplicates box alone, and mode 8 speaks of
  // ancestors. The & in the expected text marks the access key, which GetDlgItemText gives back
  // with the rest.
  const Case cases[] = {
      {2, "Options for Hourglass Tree", true,
       "Include &duplicate individuals each time they appear", "19610000", 19610000},
      {6, "Options for Hourglass Tree", false,
       "Include &duplicate individuals each time they appear", "19920000", 19920000},
      {8, "Options for Ancestor Tree", true, "Include &duplicate ancestors each time they appear",
       "19880000", 19880000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    message_log().Clear();
    // The values belong in order to box 1067, box 1068, box 1069, whether 1069 is allowed, box
    // 1296 and box 1297. So {1, 0, 1, 1, 0, 1} starts with 1067, 1069 and 1297 checked.
    HrgOptionsRec options{1, 0, 1, 1, 0, 1};
    Script({
        [&] {
          char caption[100] = {0};
          GetWindowText(Active(), caption, sizeof caption);
          EXPECT_STREQ(caption, c.caption);
          EXPECT_EQ(Text(1068), c.duplicates);
          EXPECT_EQ(Text(7501), c.help_text);
          for (int id : {1067, 1069, 1359, 1296, 1297}) EXPECT_EQ(Visible(id), c.all_shown) << id;
          for (int id : {1068, IDOK, IDCANCEL, IDHELP}) EXPECT_TRUE(Visible(id)) << id;
          if (c.all_shown) {
            EXPECT_TRUE(Checked(1067));
            EXPECT_TRUE(Checked(1069));
            EXPECT_FALSE(Checked(1296));
            EXPECT_TRUE(Checked(1297));
          }
          EXPECT_FALSE(Checked(1068));
          Button(IDHELP);
        },
        [&] {
          ClickItem(1068);
          Button(IDOK);
        },
    });
    ASSERT_EQ(HrgTreeOptionDialog(main_, c.mode, &options), 1);
    // In mode 6 this also covers the hidden boxes: the values the user could not see have to come
    // back as they were given.
    EXPECT_EQ(bytes_of(options), bytes_of(HrgOptionsRec{1, 1, 1, 1, 0, 1}))
        << "only the duplicates box changed";
    EXPECT_EQ(HelpAsked(), std::vector<LPARAM>{c.help});
  }
}

TEST_F(TreeDialogsTest, EmptyBranchesThatAreNotAllowedAreGivenBackAsTheyCame) {
  // The third value is 1, but the fourth, 0, forbids it. Box 1069 therefore shows unchecked and
  // disabled, and the 1 still has to come back after OK, with only the two clicked boxes changed.
  HrgOptionsRec options{0, 0, 1, 0, 0, 0};
  Script({
      [&] {
        EXPECT_FALSE(Checked(1069));
        EXPECT_FALSE(Enabled(1069));
        ClickItem(1067);
        ClickItem(1296);
      },
      [&] { Button(IDOK); },
  });
  ASSERT_EQ(HrgTreeOptionDialog(main_, 2, &options), 1);
  EXPECT_EQ(bytes_of(options), bytes_of(HrgOptionsRec{1, 0, 1, 0, 1, 0}));
}

TEST_F(TreeDialogsTest, TheOptionsDialogReadsItsBoxesAsItGoesButOnlyOkCopiesThem) {
  // The dialog on its own: its copy follows the boxes whichever button ended it.
  AFX_MANAGE_STATE(Gvxmfc_ModuleState());
  CHrgTreeOptionDlg dialog(8, CWnd::FromHandle(main_));
  // The record is put into the dialog before DoModal, because the boxes are filled from it when
  // the dialog opens.
  dialog.m_rec = HrgOptionsRec{0, 0, 0, 1, 0, 0};
  Script({
      [&] {
        ClickItem(1067);
        ClickItem(1069);
      },
      [&] { Button(IDCANCEL); },
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  // The two clicks are in the dialog's own record in spite of Cancel. What protects the caller is
  // that the export does not copy this record back, which the second half checks.
  EXPECT_EQ(bytes_of(dialog.m_rec), bytes_of(HrgOptionsRec{1, 0, 1, 1, 0, 0}));

  // Through the export Cancel leaves the caller's record as it was.
  HrgOptionsRec options{0, 0, 0, 1, 0, 0};
  const auto before = bytes_of(options);
  Script({
      [&] {
        ClickItem(1067);
        ClickItem(1297);
      },
      [&] { Button(IDCANCEL); },
  });
  EXPECT_EQ(HrgTreeOptionDialog(main_, 8, &options), 0);
  EXPECT_EQ(bytes_of(options), before);
}

// ---- Generations ----

TEST_F(TreeDialogsTest, CountsOutsideOneTo99AreRefusedWithMessage135) {
  struct Case {
    const char* typed;  // replaces the ancestors' count
    bool refused;
    std::int16_t result;
  };
  // The empty text is refused like 0. "123" gives 12 because the field takes two characters and
  // the third is lost, so a number above 99 cannot be typed at all.
  const Case cases[] = {
      {"0", true, 0}, {"", true, 0}, {"99", false, 99}, {"123", false, 12}, {"7", false, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
    std::int16_t counts[2] = {5, 6};
    std::vector<std::string> boxes;
    // Answers the message box in place of the user and keeps what it said. The icon and a wrong
    // owner become part of the text, so one comparison checks caption, message, icon and owner.
    set_message_box_answerer([&](HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
      boxes.push_back(std::string(caption) + ": " + text +
                      ((type & MB_ICONERROR) == MB_ICONERROR ? " (error icon)" : "") +
                      (owner == Active() ? "" : " (another owner)"));
      return IDOK;
    });
    bool still_open = false;
    std::vector<std::function<void()>> steps = {
        [&] {
          EXPECT_EQ(Text(1087), "5");
          EXPECT_EQ(Text(1089), "6");
          SetFocus(Item(1087));
          // From 0 to -1 selects the whole text. Delete then empties the field before typing,
          // which the case with nothing to type depends on.
          SendMessage(Item(1087), EM_SETSEL, 0, -1);
          Key(VK_DELETE);
          input_type_text(c.typed);
        },
        [&] { Button(IDOK); },
    };
    // A refusal leaves the dialog open, so these cases need one more step to look at it and
    // cancel. An accepted count closes it with OK, and a further step would have no dialog to act
    // on.
    if (c.refused) {
      steps.push_back([&] {
        still_open = Item(1087) != nullptr;
        EXPECT_EQ(GetFocus(), Item(1087)) << "back to the refused count";
        Button(IDCANCEL);
      });
    }
    Script(steps);
    const std::int32_t result = HrgTreeGenerationsDialog(main_, counts);
    if (c.refused) {
      EXPECT_EQ(result, 0);
      EXPECT_TRUE(still_open);
      EXPECT_EQ(boxes, std::vector<std::string>{
                           "Genvora: The number you enter must be between 1 and 99. (error icon)"});
      EXPECT_EQ(counts[0], 5);
    } else {
      EXPECT_TRUE(boxes.empty());
      EXPECT_EQ(result, 1);
      EXPECT_EQ(counts[0], c.result);
      EXPECT_EQ(counts[1], 6);
    }
  }
}

TEST_F(TreeDialogsTest, TheUpDownStepsTheCountAndCancelKeepsIt) {
  // One below the limit, so that the first Up reaches 99 and the second has nowhere to go; a count
  // that wrapped round or went on to 100 would show at once.
  std::int16_t ancestors = 98;
  Script({
      [&] {
        SetFocus(Item(1087));
        Key(VK_UP);
      },
      [&] {
        EXPECT_EQ(Text(1087), "99");
        Key(VK_UP);
      },
      [&] {
        EXPECT_EQ(Text(1087), "99") << "the range ends at 99";
        Button(IDOK);
      },
  });
  ASSERT_EQ(AncVertTreeGenerationsDialog(main_, &ancestors), 1);
  EXPECT_EQ(ancestors, 99);

  Script({
      [&] {
        // Down changes the count in the dialog, but after Cancel the caller's 99 has to stay.
        SetFocus(Item(1087));
        Key(VK_DOWN);
      },
      [&] { Button(IDHELP); },
      [&] { Button(IDCANCEL); },
  });
  EXPECT_EQ(AncVertTreeGenerationsDialog(main_, &ancestors), 0);
  EXPECT_EQ(ancestors, 99);
  EXPECT_EQ(HelpAsked(), std::vector<LPARAM>{19620000});
}

TEST_F(TreeDialogsTest, ShowAllGenerationsDisablesTheCountsAndGivesThemBackUnchecked) {
  struct Case {
    const char* what;
    GenerationsRec given;
    bool click;
    GenerationsRec expected;
    bool counts_enabled_at_start;
  };
  // The second value starts at 5, which no click produces: a click sets it to 1 or 0 along with
  // show_all, and without a click the 5 comes back. The counts keep their values in each case,
  // even when the box disables them.
  const Case cases[] = {
      {"checked by the user", {0, 5, 4, 3}, true, {1, 1, 4, 3}, true},
      {"unchecked by the user", {1, 5, 4, 3}, true, {0, 0, 4, 3}, false},
      {"never touched", {0, 5, 4, 3}, false, {0, 5, 4, 3}, true},
      // A count stored out of range by another path: disabled, it does not block OK.
      {"out of range under show all", {1, 7, 0, 250}, false, {1, 7, 0, 250}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GenerationsRec record = c.given;
    Script({
        [&] {
          EXPECT_EQ(GetFocus(), Item(1107));
          EXPECT_EQ(Checked(1107), c.given.show_all != 0);
          for (int id : {1087, 1088, 1089, 1090}) {
            EXPECT_EQ(Enabled(id), c.counts_enabled_at_start) << id;
          }
          // A step has to end by acting, so the cases without a click use Next() to reach the step
          // that presses OK.
          if (c.click) {
            ClickItem(1107);
          } else {
            Next();
          }
        },
        [&] {
          // The counts are enabled exactly while the box is unchecked. In the last case this keeps
          // 0 and 250 from being checked against the range, so OK goes through.
          EXPECT_EQ(Enabled(1087), c.expected.show_all == 0);
          Button(IDOK);
        },
    });
    ASSERT_EQ(AllTreeGenerationsDialog(main_, &record), 1);
    EXPECT_EQ(bytes_of(record), bytes_of(c.expected));
  }

  GenerationsRec record{0, 0, 10, 20};
  const auto before = bytes_of(record);
  Script({
      [&] { ClickItem(1107); },
      [&] { Button(IDHELP); },
      [&] { Button(IDCANCEL); },
  });
  EXPECT_EQ(AllTreeGenerationsDialog(main_, &record), 0);
  EXPECT_EQ(bytes_of(record), before);
  EXPECT_EQ(HelpAsked(), std::vector<LPARAM>{19860000});
}

// ---- Pictures ----

TEST_F(TreeDialogsTest, EachDialogRendersForLookingAt) {
  // GENVORA_HOME has to be set by now, since the result of getenv goes straight into a path.
  const auto folder = std::filesystem::path(std::getenv("GENVORA_HOME")) / "tree_dialogs_png";
  std::filesystem::create_directories(folder);
  std::vector<std::string> saved;
  auto save = [&](const std::string& name) {
    const std::string path = (folder / (name + ".png")).string();
    // Paints what is still waiting to be drawn, so the picture does not show a page half finished
    // after a change of tab.
    UpdateWindow(Active());
    EXPECT_TRUE(window_save_png(Active(), path.c_str())) << name;
    saved.push_back(path);
  };
  // Builds one step per name and sets the script, so it has to be called just before the dialog it
  // is meant for. The names must follow the order of the sheet's pages.
  auto shoot = [&](std::vector<std::string> names) {
    std::vector<std::function<void()>> steps;
    for (std::size_t i = 0; i < names.size(); ++i) {
      // The step runs after shoot has returned, so i and names are copied into it; references to
      // them would point at variables that no longer exist. save belongs to the test body and can
      // stay a reference.
      steps.push_back([&, i, names] {
        save(names[i]);
        // Step i saves page i and then turns to page i + 1; the last step cancels. A dialog with a
        // single name is saved and cancelled in one step.
        if (i + 1 < names.size()) {
          Tab(static_cast<int>(i) + 1);
          Next();
        } else {
          Button(IDCANCEL);
        }
      });
    }
    Script(steps);
  };
  TreeStyleRec styles = sample_styles();
  styles.highlight = 1;
  shoot({"styles_boxes", "styles_borders", "styles_lines"});
  TreeStylesDialog(main_, 0, &styles);
  TFormat format = sample_format();
  shoot({"hourglass_general", "hourglass_layout"});
  HrgTreeFormatDialog(main_, &format);
  FanTFormat fan = sample_fan();
  shoot({"fan_general", "fan_density"});
  FanHrgTreeFormatDialog(main_, &fan);
  HrgOptionsRec options{1, 0, 1, 1, 0, 1};
  shoot({"options"});
  HrgTreeOptionDialog(main_, 2, &options);
  GenerationsRec all{0, 0, 4, 3};
  shoot({"generations_all"});
  AllTreeGenerationsDialog(main_, &all);
  std::int16_t counts[2] = {4, 3};
  shoot({"generations_hourglass"});
  HrgTreeGenerationsDialog(main_, counts);
  std::int16_t ancestors = 5;
  shoot({"generations_ancestors"});
  AncVertTreeGenerationsDialog(main_, &ancestors);
  // Three pictures of the styles sheet, two each of the hourglass and fan formats, one of the
  // options and three of the generations dialogs make 11. A page that was skipped shows up here.
  ASSERT_EQ(saved.size(), 11u);
  for (const std::string& path : saved) {
    // A rough lower limit that catches an empty or broken file. What the pictures look like is
    // left to the person who opens them.
    EXPECT_GT(std::filesystem::file_size(path), 1000u) << path;
  }
}

}  // namespace
