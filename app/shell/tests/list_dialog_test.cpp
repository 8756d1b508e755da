// The two-list item picker driven through its buttons by a scripted user, with a small derived
// picker of numbered items: the lists in each sort mode, ">" with its advancing selection (also
// over an item already chosen), ">>", "<" on three selected items, "<<", and OK handing over the
// choice while Cancel keeps the dialog's changes in the buffer.
#include "app/shell/vlist/list_dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/list_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/tests/support/program_fixture.h"

namespace {

// Items are numbers; their texts spell them, so that text order differs from value order.
class NumberPicker : public ListDialog {
 public:
  // The given order differs from both the order by value and the order by text, so each sort mode
  // can be told from the others. Since 20 is chosen from the start, adding it again can be tried.
  std::vector<std::uint32_t> items{30, 10, 20, 5, 40};
  std::vector<std::uint32_t> before{20};
  std::vector<std::uint32_t> taken;
  // Tells a choice that was handed over empty from one that was not handed over at all; taken
  // alone looks the same in both cases.
  bool took = false;

  // Replaces three of the dialog's texts and answers null for any other id.
  const char* Text(int id) override {
    switch (id) {
      case kPickerCaption:
        return "Pick Numbers";
      case kPickerAvailableLabel:
        return "Numbers:";
      case kPickerChosenLabel:
        return "Picked:";
      default:
        return nullptr;
    }
  }
  std::int32_t AvailableCount() override { return static_cast<std::int32_t>(items.size()); }
  // There is no bounds check: n must be below AvailableCount(). ChosenAt relies on ChosenCount()
  // in the same way.
  std::uint32_t AvailableAt(std::int32_t n) override { return items[static_cast<std::size_t>(n)]; }
  // The returned pointer is good until the next call, which overwrites text_, so a caller
  // comparing two items must copy the first text. Any value not listed reads "forty".
  const char* ItemText(std::uint32_t value) override {
    // One shared buffer, as pickers often have.
    switch (value) {
      case 5:
        text_ = "five";
        break;
      case 10:
        text_ = "ten";
        break;
      case 20:
        text_ = "twenty";
        break;
      case 30:
        text_ = "thirty";
        break;
      default:
        text_ = "forty";
        break;
    }
    return text_.c_str();
  }
  std::int32_t ChosenCount() override { return static_cast<std::int32_t>(before.size()); }
  std::uint32_t ChosenAt(std::int32_t n) override { return before[static_cast<std::size_t>(n)]; }
  // Copies the values out, so the test can compare them after the dialog has ended without going
  // back to the buffer.
  void TakeChosen(HugeBuf* chosen) override {
    took = true;
    taken.clear();
    for (std::uint32_t i = 0; i < HugeBuf_LongCount(chosen); ++i) {
      taken.push_back(*ListDialog_At(chosen, i));
    }
  }

 private:
  std::string text_;
};

// LB_GETTEXT takes no buffer size; 64 bytes are ample for the short words used here.
std::vector<std::string> texts(HWND list) {
  std::vector<std::string> out;
  const auto n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char text[64] = {};
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    out.emplace_back(text);
  }
  return out;
}

std::vector<std::uint32_t> values(const HugeBuf* buffer) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t i = 0; i < HugeBuf_LongCount(buffer); ++i) {
    out.push_back(*ListDialog_At(buffer, i));
  }
  return out;
}

class ListDialogTest : public ProgramTest {
 protected:
  // Runs the picker modally; the user's script runs once the dialog waits for input.
  int Run(NumberPicker& picker, const std::function<void(HWND)>& user) {
    bool ran = false;
    // The first idle call means the dialog is up and waiting, so the script runs then. A second
    // means the script did not close it; the quit message then breaks the modal loop, so the test
    // fails instead of hanging.
    headless_set_idle_handler([&] {
      if (ran) {
        ADD_FAILURE() << "the picker did not end";
        PostQuitMessage(99);
        return;
      }
      // Set before the script starts, so an idle call made while it runs can't start it again.
      ran = true;
      HWND dialog = GetActiveWindow();
      user(dialog);
    });
    const int answer = picker.RunModal(main_);
    // The handler refers to locals of this function and must be removed before they go out of
    // scope.
    headless_set_idle_handler(nullptr);
    EXPECT_TRUE(ran);
    return answer;
  }
  // SendDlgItemMessage returns after the click has been handled, so a script can read the lists on
  // its next line.
  static void Click(HWND dialog, int id) { SendDlgItemMessage(dialog, id, BM_CLICK, 0, 0); }
  static HWND Left(HWND dialog) { return GetDlgItem(dialog, kPickerAvailable); }
  static HWND Right(HWND dialog) { return GetDlgItem(dialog, kPickerChosen); }
};

TEST_F(ListDialogTest, EachSortModeOrdersTheLists) {
  struct Case {
    std::int32_t mode;
    std::vector<std::string> left;
  } cases[] = {
      {kListSortByValue, {"five", "ten", "twenty", "thirty", "forty"}},
      {kListSortAsGiven1, {"thirty", "ten", "twenty", "five", "forty"}},
      {kListSortByText, {"five", "forty", "ten", "thirty", "twenty"}},
      {kListSortAsGiven3, {"thirty", "ten", "twenty", "five", "forty"}},
  };
  for (const Case& c : cases) {
    NumberPicker picker;
    picker.availableSort = c.mode;
    picker.before = {40, 5, 30};
    picker.chosenSort = c.mode;
    std::vector<std::string> left, right;
    char caption[32] = {};
    EXPECT_EQ(Run(picker,
                  [&](HWND dialog) {
                    // The lists and the caption are read inside the script because their windows
                    // are gone once the dialog ends.
                    left = texts(Left(dialog));
                    right = texts(Right(dialog));
                    GetWindowText(dialog, caption, sizeof caption);
                    Click(dialog, IDCANCEL);
                  }),
              0);
    EXPECT_EQ(left, c.left) << "mode " << c.mode;
    std::vector<std::string> want_right;
    // Filtering the sorted left list keeps its order: by text this gives five, forty, thirty, by
    // value five, thirty, forty. The as-given modes don't fit this, as the chosen list then
    // follows the order in before, which starts with 40.
    for (const std::string& t : c.left) {
      if (t == "forty" || t == "five" || t == "thirty") want_right.push_back(t);
    }
    if (c.mode == kListSortAsGiven1 || c.mode == kListSortAsGiven3) {
      want_right = {"forty", "five", "thirty"};
    }
    EXPECT_EQ(right, want_right) << "mode " << c.mode;
    EXPECT_STREQ(caption, "Pick Numbers");
    EXPECT_FALSE(picker.took);
  }
}

TEST_F(ListDialogTest, TheButtonsMoveItemsAndOkHandsOverTheChoice) {
  NumberPicker picker;
  picker.availableSort = kListSortByValue;  // five ten twenty thirty forty
  picker.chosenSort = kListSortByValue;     // twenty
  std::vector<std::string> after_add, after_all, after_remove, after_clear, label;
  int left_selection = -1, right_selection = -1;
  EXPECT_EQ(Run(picker,
                [&](HWND dialog) {
                  char text[32] = {};
                  GetDlgItemText(dialog, kPickerAvailableLabel, text, sizeof text);
                  label.emplace_back(text);
                  // ">" on "ten", then on "twenty", already chosen: nothing but the selection.
                  SendMessage(Left(dialog), LB_SETCURSEL, 1, 0);
                  // The first click adds "ten" from row 1 and moves the selection to row 2. The
                  // second finds "twenty" there, adds nothing and moves on to row 3.
                  Click(dialog, kPickerAdd);
                  Click(dialog, kPickerAdd);
                  left_selection = static_cast<int>(SendMessage(Left(dialog), LB_GETCURSEL, 0, 0));
                  after_add = texts(Right(dialog));
                  // Five, thirty and forty are appended in the left list's order, while ten and
                  // twenty are skipped as already chosen. Added items go to the end even though
                  // chosenSort is by value.
                  Click(dialog, kPickerAddAll);
                  after_all = texts(Right(dialog));
                  // "<" on three neighbours: the one after them is selected.
                  for (int row : {1, 2, 3}) SendMessage(Right(dialog), LB_SETSEL, TRUE, row);
                  Click(dialog, kPickerRemove);
                  after_remove = texts(Right(dialog));
                  const auto n = static_cast<int>(SendMessage(Right(dialog), LB_GETCOUNT, 0, 0));
                  for (int row = 0; row < n; ++row) {
                    // LB_GETSEL gives a positive number for a selected row, 0 for an unselected
                    // one and -1 on error, so the comparison leaves out errors too.
                    if (SendMessage(Right(dialog), LB_GETSEL, static_cast<WPARAM>(row), 0) > 0) {
                      right_selection = row;
                    }
                  }
                  Click(dialog, IDOK);
                }),
            1);
  EXPECT_EQ(label, std::vector<std::string>{"Numbers:"});
  EXPECT_EQ(after_add, (std::vector<std::string>{"twenty", "ten"}));
  EXPECT_EQ(left_selection, 3) << "the selection moved on twice";
  EXPECT_EQ(after_all, (std::vector<std::string>{"twenty", "ten", "five", "thirty", "forty"}));
  EXPECT_EQ(after_remove, (std::vector<std::string>{"twenty", "forty"}));
  EXPECT_EQ(right_selection, 1);
  EXPECT_TRUE(picker.took);
  EXPECT_EQ(picker.taken, (std::vector<std::uint32_t>{20, 40}));

  // "<<" then Cancel: nothing is handed over, and the buffer holds the dialog's changes.
  NumberPicker second;
  EXPECT_EQ(Run(second,
                [&](HWND dialog) {
                  Click(dialog, kPickerRemoveAll);
                  after_clear = texts(Right(dialog));
                  Click(dialog, IDCANCEL);
                }),
            0);
  EXPECT_TRUE(after_clear.empty());
  EXPECT_FALSE(second.took);
  // The picker began with 20 chosen, so an empty buffer shows that "<<" stays in effect there
  // after Cancel, although TakeChosen was not called.
  EXPECT_TRUE(values(&second.chosen).empty());
  // Nothing happens without a selection.
  NumberPicker third;
  std::vector<std::string> untouched;
  Run(third, [&](HWND dialog) {
    // An index of -1 clears the selection in the left list, so ">" has no item to take, and "<"
    // finds no selected row on the right.
    SendMessage(Left(dialog), LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    Click(dialog, kPickerAdd);
    Click(dialog, kPickerRemove);
    untouched = texts(Right(dialog));
    Click(dialog, IDCANCEL);
  });
  EXPECT_EQ(untouched, std::vector<std::string>{"twenty"});
}

}  // namespace
