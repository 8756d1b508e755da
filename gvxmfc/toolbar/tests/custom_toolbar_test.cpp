// The Customize Toolbar dialog driven through its export on a record of five buttons: adding,
// removing and moving, the enabling of its buttons, the empty toolbar refused, "Use Defaults",
// a name that matches no definition, and Cancel.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gvxmfc/frame/gvxmfc_app.h"
#include "gvxmfc/toolbar/custom_toolbar_dlg.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/list_view.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/tests/support/left_open.h"
#include "platform/win/tests/support/window_fixture.h"
#include "platform/win/window.h"

namespace {

// Tests the record edits directly and then the whole dialog by script. five_buttons builds a
// record with commands 100 to 104 and closes both of its lists with -1. For the dialog tests, Run
// queues the steps, installs an idle handler that plays one step at each idle moment, and then
// opens the modal dialog, so the steps execute inside the dialog's own message loop. The steps
// work the controls by messages and check lists, selection and enabling, while message boxes are
// answered automatically and their texts gathered in boxes_. A script has to end by pressing a
// button that closes the dialog.
ToolbarCustomizeRec five_buttons(std::vector<std::int32_t> on_bar) {
  ToolbarCustomizeRec rec{};
  const char* names[] = {"Open", "Save", "Print", "Find", "Undo"};
  for (int i = 0; i < 5; ++i) {
    rec.buttons[i].command = 100 + i;
    std::snprintf(rec.buttons[i].name, sizeof rec.buttons[i].name, "%s", names[i]);
  }
  rec.buttons[5].command = -1;
  // Takes at most 24 ids, since the -1 after them needs the 25th slot.
  for (std::size_t i = 0; i < on_bar.size(); ++i) rec.toolbar[i] = on_bar[i];
  rec.toolbar[on_bar.size()] = -1;
  return rec;
}

std::vector<std::int32_t> bar_of(const ToolbarCustomizeRec& rec) {
  // Copies the ids before the -1, so comparisons ignore whatever lies behind it.
  return std::vector<std::int32_t>(rec.toolbar, rec.toolbar + toolbar_edit::Count(rec));
}

TEST(ToolbarEdit, AppendsRemovesAndMovesWithinTheToolbar) {
  ToolbarCustomizeRec rec = five_buttons({100, 101, 102});
  // Swaps places 0 and 1, turning 100, 101, 102 into 101, 100, 102.
  EXPECT_TRUE(toolbar_edit::Move(rec, 0, 1));
  EXPECT_EQ(bar_of(rec), (std::vector<std::int32_t>{101, 100, 102}));
  EXPECT_FALSE(toolbar_edit::Move(rec, 0, -1)) << "no neighbour above the first";
  EXPECT_FALSE(toolbar_edit::Move(rec, 2, 1)) << "none below the last";
  // Index 1 is now command 100, because of the swap above.
  EXPECT_TRUE(toolbar_edit::Remove(rec, 1));
  EXPECT_EQ(bar_of(rec), (std::vector<std::int32_t>{101, 102}));
  EXPECT_EQ(rec.toolbar[2], -1);
  EXPECT_FALSE(toolbar_edit::Remove(rec, 5));
  EXPECT_FALSE(toolbar_edit::Append(rec, -1)) << "-1 would end the toolbar";
  EXPECT_EQ(toolbar_edit::Find(rec, "Find")->command, 103);
  EXPECT_EQ(toolbar_edit::Find(rec, "find"), nullptr) << "names compare byte for byte";

  // Twenty-four definitions all fit, and the twenty-fifth place keeps the -1.
  ToolbarCustomizeRec full{};
  // The names stay empty because Append works on ids and never consults the definitions.
  for (int i = 0; i < 24; ++i) full.buttons[i].command = i;
  full.buttons[24].command = -1;
  full.toolbar[0] = -1;
  // The last pass puts 23 in slot 23 and the -1 in slot 24.
  for (int i = 0; i < 24; ++i) EXPECT_TRUE(toolbar_edit::Append(full, i)) << i;
  EXPECT_EQ(toolbar_edit::Count(full), 24);
  EXPECT_EQ(full.toolbar[24], -1);
  // Refused because the toolbar is full, not because 7 is already there: Append does not look for
  // duplicates.
  EXPECT_FALSE(toolbar_edit::Append(full, 7));
}

// Fixture with a main window to own the dialog, a recorder for message boxes and helpers that
// drive the dialog's controls.
class CustomToolbarTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    main_ = Make("main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 600, 400);
    SetActiveWindow(main_);
    // Answers each message box with OK so that no test waits for a user. The lambda captures this,
    // so TearDown has to take it out before the fixture goes.
    set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR, UINT) {
      boxes_.push_back(text);
      return IDOK;
    });
  }
  void TearDown() override {
    set_message_box_answerer(nullptr);
    WindowTest::TearDown();
  }
  // Opens the dialog on the record, plays the steps and returns the export's answer, which the
  // tests expect to be 1 after OK or Use Defaults.
  int Run(ToolbarCustomizeRec* rec, std::vector<std::function<void(HWND)>> steps) {
    // Shared ownership keeps the queue alive for as long as the handler is installed, which may be
    // longer than this call, since Run does not remove the handler.
    auto queue =
        std::make_shared<std::deque<std::function<void(HWND)>>>(steps.begin(), steps.end());
    auto left_open = std::make_shared<LeftOpenCloser>();
    headless_set_idle_handler([queue, left_open] {
      HWND dialog = GetActiveWindow();
      // Going idle with no step left means the script ran out while a message loop was still
      // running.
      if (queue->empty()) {
        (*left_open)("the script");
        return;
      }
      auto next = std::move(queue->front());
      // The step is removed before it runs, so if it starts a loop that goes idle in turn, the
      // handler moves on instead of playing the same step again.
      queue->pop_front();
      next(dialog);
    });
    return CustomTlbrDialog(main_, rec);
  }
  // Selects an item of a list and clicks it, as the mouse would.
  static void ClickItem(HWND dialog, int list, int index) {
    LVITEM item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    // A negative index clears the state instead; LVM_SETITEMSTATE takes -1 to mean every item.
    item.state = index >= 0 ? item.stateMask : 0;
    SendDlgItemMessage(dialog, list, LVM_SETITEMSTATE, static_cast<WPARAM>(index),
                       reinterpret_cast<LPARAM>(&item));
    // Changing the item state does not produce NM_CLICK, and the dialog updates its buttons in the
    // handlers of that notification, so it is sent by hand.
    NMHDR header{GetDlgItem(dialog, list), static_cast<std::uintptr_t>(list), NM_CLICK};
    SendMessage(dialog, WM_NOTIFY, static_cast<WPARAM>(list), reinterpret_cast<LPARAM>(&header));
  }
  static std::vector<std::string> Items(HWND dialog, int list) {
    std::vector<std::string> out;
    const int n = static_cast<int>(SendDlgItemMessage(dialog, list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      char text[64] = {};
      LVITEM item{};
      item.pszText = text;
      item.cchTextMax = sizeof text;
      SendDlgItemMessage(dialog, list, LVM_GETITEMTEXT, static_cast<WPARAM>(i),
                         reinterpret_cast<LPARAM>(&item));
      out.push_back(text);
    }
    return out;
  }
  // Returns the first selected row, or -1 for none, as the dialog's own Selected does.
  static int Selected(HWND dialog, int list) {
    return static_cast<int>(
        SendDlgItemMessage(dialog, list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  }
  static bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)); }
  static void Press(HWND dialog, int id) { SendDlgItemMessage(dialog, id, BM_CLICK, 0, 0); }
  HWND main_ = nullptr;
  std::vector<std::string> boxes_;
};

TEST_F(CustomToolbarTest, AddingTheThirdAvailableButtonAppendsItAndSelectsTheNext) {
  ToolbarCustomizeRec rec = five_buttons({});
  // Puts Undo (104) on the toolbar in place of the -1 that five_buttons wrote at 0, and closes the
  // list after it.
  rec.toolbar[0] = 104;
  rec.toolbar[1] = -1;
  EXPECT_EQ(
      Run(&rec, {[&](HWND d) {
        EXPECT_EQ(Items(d, 1099), (std::vector<std::string>{"Open", "Save", "Print", "Find"}));
        EXPECT_EQ(Items(d, 1100), (std::vector<std::string>{"Undo"}));
        for (int id = 1101; id <= 1104; ++id) EXPECT_FALSE(Enabled(d, id)) << id;
        // Row 2 is Print, command 102. Once it is added, row 2 is Find.
        ClickItem(d, 1099, 2);
        EXPECT_TRUE(Enabled(d, 1101));
        Press(d, 1101);
        EXPECT_EQ(Items(d, 1100), (std::vector<std::string>{"Undo", "Print"}));
        EXPECT_EQ(Items(d, 1099), (std::vector<std::string>{"Open", "Save", "Find"}));
        EXPECT_EQ(Selected(d, 1099), 2) << "the button that followed it";
        EXPECT_EQ(Selected(d, 1100), -1) << "the new one is not selected";
        Press(d, IDOK);
      }}),
      1);
  EXPECT_EQ(bar_of(rec), (std::vector<std::int32_t>{104, 102}));
}

TEST_F(CustomToolbarTest, MovesFollowTheSelectionAndTheEndsDisableTheirDirection) {
  ToolbarCustomizeRec rec = five_buttons({100, 101, 102});
  Run(&rec, {[&](HWND d) {
    ClickItem(d, 1100, 0);
    EXPECT_FALSE(Enabled(d, 1103)) << "Move Up on the first";
    EXPECT_TRUE(Enabled(d, 1104));
    EXPECT_TRUE(Enabled(d, 1102));
    EXPECT_FALSE(Enabled(d, 1101));
    // Two presses without a click in between work because the selection follows the button: 100
    // goes from place 0 to 1 and then to 2, leaving 101, 102, 100.
    Press(d, 1104);
    Press(d, 1104);
    EXPECT_EQ(Selected(d, 1100), 2);
    EXPECT_FALSE(Enabled(d, 1104)) << "Move Down on the last";
    EXPECT_TRUE(Enabled(d, 1103));
    Press(d, IDCANCEL);
  }});
  EXPECT_EQ(bar_of(rec), (std::vector<std::int32_t>{101, 102, 100}))
      << "edited in place even when cancelled; the caller applies it only on 1";
}

TEST_F(CustomToolbarTest, AnEmptyToolbarIsRefusedUntilUseDefaults) {
  ToolbarCustomizeRec rec = five_buttons({100, 101});
  EXPECT_EQ(Run(&rec, {[&](HWND d) {
              // Row 1 is command 101, the last on the toolbar, so its removal has no following
              // button to select.
              ClickItem(d, 1100, 1);
              Press(d, 1102);
              EXPECT_EQ(Selected(d, 1100), 0) << "the one before the removed last";
              // Removes 100 through the selection the dialog made itself, which empties the
              // toolbar.
              Press(d, 1102);
              EXPECT_FALSE(Enabled(d, 1102));
              // use_defaults is still 0 at this point, so OK shows the message and the dialog
              // stays open.
              Press(d, IDOK);
              EXPECT_EQ(boxes_, std::vector<std::string>{
                                    "You must select at least one button for the toolbar."});
              EXPECT_TRUE(IsWindow(d));
              // Id 3 is Use Defaults, which closes the dialog with the toolbar still empty.
              Press(d, 3);
            }}),
            1);
  EXPECT_EQ(rec.use_defaults, 1);
  EXPECT_EQ(toolbar_edit::Count(rec), 0);
}

TEST_F(CustomToolbarTest, ANameThatMatchesNoDefinitionAddsNothing) {
  ToolbarCustomizeRec rec = five_buttons({100});
  Run(&rec, {[&](HWND d) {
    // The item's text no longer names any definition.
    char renamed[] = "Nothing";
    LVITEM item{};
    item.pszText = renamed;
    // Row 0 is Save, as Open is on the toolbar. Only the list's text changes; the record keeps its
    // name, so the lookup by text fails.
    SendDlgItemMessage(d, 1099, LVM_SETITEMTEXT, 0, reinterpret_cast<LPARAM>(&item));
    ClickItem(d, 1099, 0);
    Press(d, 1101);
    EXPECT_EQ(boxes_, std::vector<std::string>{"Button ID is not found!"});
    // OK is accepted because Open is still on the toolbar.
    Press(d, IDOK);
  }});
  EXPECT_EQ(bar_of(rec), (std::vector<std::int32_t>{100}));
  EXPECT_EQ(rec.toolbar[1], -1);
}

}  // namespace
