// The checker's dialogs run as the frame runs them, on the headless display with the program's
// own templates: Start fills the list, a full list counts what it could not show, and the fixer
// dialog repairs, runs again and copies the individuals into a new family file; the auto fixer
// copies and lists individuals whose check raised an error.
#include "app/records/record_check_dialog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/records/copy_records.h"
#include "app/records/ind_record.h"
#include "app/records/name_index.h"
#include "app/records/tests/support/check_fixture.h"
#include "app/records/tests/support/data_layer.h"
#include "app/store/block.h"
#include "app/store/check_context.h"
#include "app/store/family_file.h"
#include "app/store/transaction.h"
#include "platform/le_bytes.h"
#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/list_box.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/module.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "wrapper/color_table.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/flex_text.h"
#include "wrapper/instance.h"
#include "wrapper/mercury.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"

namespace {

// Exercises the checker and fixer dialogs by playing the user from the headless idle handler. Each
// test damages or prepares the fixture's family file, opens a dialog through RunScripted, and lets
// a callback press buttons whenever the program waits for input. List rows, totals, recorded
// message boxes and the files left on disk are then compared with what the run should give. The
// idle handler, the message box answerer, the tick source and the list capacity outlive a single
// dialog, so whoever changes one must put it back.
std::string Caption(HWND window) {
  char text[128] = {};
  GetWindowText(window, text, sizeof text);
  return text;
}

// Reads the rows by index after asking for their count. LB_GETTEXT carries no buffer size, so a
// row has to fit in 256 bytes with its terminator.
std::vector<std::string> ListLines(HWND dialog) {
  std::vector<std::string> lines;
  const LRESULT count = SendDlgItemMessage(dialog, kCheckListItem, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    char text[256] = {};
    SendDlgItemMessage(dialog, kCheckListItem, LB_GETTEXT, WPARAM(i), LPARAM(text));
    lines.push_back(text);
  }
  return lines;
}

// Presses Start and reads the list and the total.
void StartAndRead(HWND dialog, std::vector<std::string>* shown, std::string* total) {
  // Sent, not posted: the call returns after the dialog has handled Start, so the rows and the
  // total read next belong to this run.
  SendMessage(dialog, WM_COMMAND, kCheckStartItem, 0);
  *shown = ListLines(dialog);
  char text[64] = {};
  GetDlgItemText(dialog, kCheckTotalItem, text, sizeof text);
  *total = text;
}

class CheckDialogTest : public CheckerTest {
 protected:
  void StartModules() override { StartDataLayer(); }
  void SetUp() override {
    CheckerTest::SetUp();
    window_system_reset();
    // The tick source is global. TearDown switches back to the system clock so that later tests do
    // not inherit a standing one.
    tick_count_use_manual(100000);
    SetInstance(GetModuleHandle(nullptr));
    String_Initialize();
    Brush_Initialize();
    FlexText_Initialize();
    Mercury_Initialize();
    GvxDlg_Initialize();
    MsgBox_Initialize();
    // Message boxes are answered here and never wait for a script step. A type of exactly MB_YESNO
    // gets IDYES and any other value IDOK, so a yes/no box with icon flags added would be answered
    // with OK.
    set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR, UINT type) {
      boxes_.push_back(text);
      return type == MB_YESNO ? IDYES : IDOK;
    });
    MakeFamily();
  }
  void TearDown() override {
    // RunScripted clears its handler on a normal return; this covers a run left by an exception,
    // whose handler would still refer to locals that are gone.
    headless_set_idle_handler(nullptr);
    window_system_reset();
    tick_count_use_system();
    CheckerTest::TearDown();
  }

  // Runs the dialog, scripting the user: `act` is called whenever the program waits for input,
  // with the active window; it must end every dialog within `steps` waits.
  template <typename Dialog>
  int RunScripted(Dialog run, std::function<void(HWND, int)> act, int steps = 12) {
    // Counts from 1, so a script can tell the first wait, with the dialog just opened, from the
    // later ones.
    int waits = 0;
    headless_set_idle_handler([&] {
      // A script that fails to close its dialog would hang the test. With the default of 12, the
      // thirteenth wait records a failure and posts a quit message to break the loop.
      if (++waits > steps) {
        ADD_FAILURE() << "the dialog did not end";
        PostQuitMessage(99);
        return;
      }
      act(GetActiveWindow(), waits);
    });
    const int result = run();
    // The handler holds references to `waits`, `act` and `steps`, so it has to go before this
    // function returns.
    headless_set_idle_handler(nullptr);
    return result;
  }

  // Texts of the message boxes in the order they appeared; the fixer test looks at the first and
  // the last.
  std::vector<std::string> boxes_;
};

TEST_F(CheckDialogTest, StartShowsTheFindingsAndTheTotal) {
  std::vector<std::string> shown;
  std::string total;
  const int result = RunScripted([&] { return Check_RunDialog(nullptr, file_); },
                                 [&](HWND dialog, int wait) {
                                   if (wait == 1) {
                                     EXPECT_EQ(Caption(dialog), "Family File Checker");
                                     StartAndRead(dialog, &shown, &total);
                                   } else {
                                     // Posted, so the dialog ends from its own message loop and
                                     // not from inside the idle handler.
                                     PostMessage(dialog, WM_COMMAND, IDOK, 0);
                                   }
                                 });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(shown, std::vector<std::string>{"No errors"});
  EXPECT_EQ(total, "Total Errors: 0");

  // One stray byte in the header image gives one finding. Its code follows the offset: 57030 +
  // 4990 = 62020 here, and 57030 + 5000 = 62030 in the next test.
  DB_Image(file_)[4990] = 1;
  DB_Commit(file_);
  const int cancelled = RunScripted([&] { return Check_RunDialog(nullptr, file_); },
                                    [&](HWND dialog, int wait) {
                                      if (wait == 1) {
                                        SendMessage(dialog, WM_COMMAND, kCheckStartItem, 0);
                                        shown = ListLines(dialog);
                                      } else {
                                        PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
                                      }
                                    });
  EXPECT_EQ(cancelled, 0);
  EXPECT_EQ(shown, (std::vector<std::string>{"1\t62020\tNon zero byte in DBGEN", "Done"}));
  EXPECT_EQ(DB_Image(file_)[4990], 1);  // the checker dialog does not repair
}

TEST_F(CheckDialogTest, AFullListCountsWhatItDoesNotShow) {
  // Six bytes, 5000 to 5005, give six separate findings.
  for (int at = 5000; at < 5006; ++at) DB_Image(file_)[at] = 1;
  DB_Commit(file_);
  // Three rows must hold the count line, the findings and "Done", which leaves room for one
  // finding: 6 - 1 = 5 not shown, while the total still says 6.
  Check_SetDialogListCapacity(3);
  std::vector<std::string> shown;
  std::string total;
  RunScripted([&] { return Check_RunDialog(nullptr, file_); },
              [&](HWND dialog, int wait) {
                if (wait == 1) {
                  StartAndRead(dialog, &shown, &total);
                } else {
                  PostMessage(dialog, WM_COMMAND, IDOK, 0);
                }
              });
  // The capacity is kept outside the dialog, so it is restored for the tests that follow.
  Check_SetDialogListCapacity(kCheckListCapacity);
  EXPECT_EQ(shown, (std::vector<std::string>{"5 Errors not shown",
                                             "1\t62030\tNon zero byte in DBGEN", "Done"}));
  EXPECT_EQ(total, "Total Errors: 6");
}

TEST_F(CheckDialogTest, TheFixerRepairsRunsAgainAndCopiesEveryoneIntoANewFile) {
  // A marriage listed by its husband behind a gap: found, closed up in repair mode.
  Le_Put32(Ind_RecordAddress(file_, father_, 1), kIndMarriages.offset + 4,
           Le_Get32(Ind_RecordAddress(file_, father_, 0), kIndMarriages.offset));
  // Cleared after the copy to the second slot; in the other order the copy would read 0 and the
  // marriage would be lost instead of moved.
  Le_Put32(Ind_RecordAddress(file_, father_, 1), kIndMarriages.offset, 0);
  DB_Commit(file_);
  const std::uint32_t live = LiveCount();
  const std::string list = Path("problems.txt");
  // Given without an extension: the file is opened below as "fixed.GVX", so the dialog has to add
  // it.
  const std::string copy = Path("fixed");
  std::vector<std::string> captions;
  RunScripted([&] { return Check_RunFixerDialog(nullptr, file_); },
              [&](HWND dialog, int wait) {
                // Several dialogs follow one another, and the caption tells which one is asking.
                // Any that is not a file name prompt is closed with OK.
                const std::string caption = Caption(dialog);
                captions.push_back(caption);
                if (wait == 1) {
                  SendMessage(dialog, WM_COMMAND, kCheckStartItem, 0);
                } else if (caption == "Please Enter Log Filename") {
                  SetDlgItemText(dialog, kCheckFileNameEdit, list.c_str());
                  PostMessage(dialog, WM_COMMAND, IDOK, 0);
                } else if (caption == "Please Enter New GVX Filename") {
                  SetDlgItemText(dialog, kCheckFileNameEdit, copy.c_str());
                  PostMessage(dialog, WM_COMMAND, IDOK, 0);
                } else {
                  PostMessage(dialog, WM_COMMAND, IDOK, 0);
                }
              });
  // Fatal on failure, because boxes_[0] and back() need entries to read.
  ASSERT_GE(boxes_.size(), 4u);
  EXPECT_EQ(boxes_[0], "We have detected some errors.  Try to fix them?");
  EXPECT_EQ(boxes_.back(), String_Load(kStringFixerNoProblems));
  EXPECT_NE(::access(list.c_str(), F_OK), 0);  // nothing to list: deleted
  FamilyFile* fixed = DB_OpenPath((copy + ".GVX").c_str(), nullptr);
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(LiveCount(fixed), live);
  DB_Close(fixed);
  // Checks file_, the source, and not the copy: the repair must have mended the file the fixer was
  // opened on.
  EXPECT_TRUE(Run(false).findings.empty());
}

TEST_F(CheckDialogTest, AnIndividualWhoseCheckRaisedIsCopiedAndListed) {
  // The journal of a repair run: 1 passed, 2's check raised an error after a finding, 3 has a
  // finding, the deleted one is skipped.
  CheckContext context;
  Check_InitState(&context, nullptr, file_);
  ASSERT_TRUE(Check_JournalCreate(&context));
  // A line with nothing after its first bar passed. The mother has 99991 beside her finding and is
  // both copied and listed; child1_ has a finding alone and is listed but not copied.
  Check_JournalWrite(&context,
                     ("D|\nI" + std::to_string(father_) + "|\nI" + std::to_string(mother_) +
                      "|10030||99991||\nI" + std::to_string(child1_) + "|10100||\nI" +
                      std::to_string(deleted_) + "|99990||\nI" + std::to_string(child2_) + "|\n")
                         .c_str());
  // Closed before the fixer runs, which finds the journal through the path in the same context.
  Check_JournalClose(&context);
  const std::string list = Path("problems.txt");
  const std::string copy = Path("fixed");
  RunScripted(
      [&] {
        Check_AutoFix(&context);
        return 0;
      },
      [&](HWND dialog, int) {
        // Two prompts are expected, so a caption other than the log's is given the name of the new
        // family file.
        const std::string caption = Caption(dialog);
        SetDlgItemText(dialog, kCheckFileNameEdit,
                       caption == "Please Enter Log Filename" ? list.c_str() : copy.c_str());
        PostMessage(dialog, WM_COMMAND, IDOK, 0);
      });
  std::ifstream in(list);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{std::to_string(mother_) + "|Mary Jones",
                                             std::to_string(child1_) + "|Ann Smith"}));
  FamilyFile* fixed = DB_OpenPath((copy + ".GVX").c_str(), nullptr);
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(LiveCount(fixed), 3u);  // father, mother (listed too) and the second child
  DB_Close(fixed);
  EXPECT_TRUE(context.journal_path.empty());  // the journal went with the fixer
  // Pairs with Check_InitState and comes last, since the journal path in the context is still read
  // just above.
  Check_ReleaseState(&context);
}

}  // namespace
