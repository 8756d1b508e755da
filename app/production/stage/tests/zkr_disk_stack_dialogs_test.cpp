// The disk stack's dialogs driven as an operator drives them: the stack-load dialog's
// instructions, version and mailing number, and the rejects dialog's lines for stacks rejected
// through the stack itself, from a folder of disk folders and from the simulated loader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/production/stage/zkr_stage.h"
#include "app/production/tests/support/disk_loader_sim.h"
#include "app/production/zkr_disk_stack.h"
#include "app/production/zkr_strings.h"
#include "app/views/tests/support/dialog_script.h"
#include "platform/win/button.h"
#include "platform/win/edit.h"
#include "wrapper/ini.h"

namespace {

// Fixture for the stack's two dialogs. A test opens stack_ on the folder disks_ or on the
// simulated loader and then calls a dialog function while a DialogScript acts as the operator. The
// script's steps run while the dialog is up, and Item, Checked, Type and Click reach it through
// GetActiveWindow, so they belong inside a step. What a step reads is copied into the test's
// locals and compared once the dialog has closed.
class StackDialogs : public DiskLoaderTest {
 protected:
  void SetUp() override {
    DiskLoaderTest::SetUp();
    ASSERT_TRUE(Zkr_StartStage());
    stack_ = std::make_unique<DiskStack>();
    // Folder names are appended to disks_ as they are, so it has to end in a slash.
    disks_ = Path("disks") + "/";
    std::filesystem::create_directories(disks_);
  }
  void TearDown() override {
    // A test can end with its stack open, for instance when an ASSERT fails halfway, so an open
    // loader is closed here, before the stage ends and the base fixture is torn down.
    if (stack_->uses_loader && stack_->loader.open) DiskLoader_Close(&stack_->loader);
    // RejectFolders stores "0" under this key; the null value withdraws it so that the setting
    // does not carry over to another test.
    Ini_PutString("Options", "ZKRload_Rejects", nullptr);
    Zkr_EndStage();
    DiskLoaderTest::TearDown();
  }
  static std::string Item(int id) {
    char text[1024];
    GetDlgItemText(GetActiveWindow(), id, text, sizeof text);
    return text;
  }
  static bool Checked(int id) { return IsDlgButtonChecked(GetActiveWindow(), id) == BST_CHECKED; }
  // Replaces the whole text of the mailing number's edit at once. The dialog still notices the
  // change: typing "31" this way clears the Unsolicited radio in a test below.
  static void Type(const char* text) { SetDlgItemText(GetActiveWindow(), 205, text); }
  // SendMessage returns after the button has handled the click, so a step can read the outcome on
  // its next line.
  static void Click(int id) { SendMessage(GetDlgItem(GetActiveWindow(), id), BM_CLICK, 0, 0); }
  // The rejects dialog's seventeen lines as it shows them.
  std::vector<std::string> ShownRejects() {
    std::vector<std::string> lines;
    std::string caption;
    DialogScript user({[&] {
                         char text[128];
                         GetWindowText(GetActiveWindow(), text, sizeof text);
                         caption = text;
                         // The line at index i is control 201 + i, so lines[16] is control 217.
                         // The texts have to be read before PressOk, while the dialog is still the
                         // active window.
                         for (int id = 201; id <= 217; ++id) lines.push_back(Item(id));
                         DialogScript::PressOk();
                       },
                       DialogScript::Nothing});
    DiskStack_ShowRejects(nullptr, stack_.get());
    EXPECT_EQ(caption, "Zorvane Submission Rejects");
    return lines;
  }
  // Rejects folders R00.S, R01.S, ... of a folder stack, one for each class. Without a reject
  // limit a rejected folder is not offered again, so each is rejected once.
  void RejectFolders(const std::vector<std::int32_t>& classes) {
    Ini_PutString("Options", "ZKRload_Rejects", "0");
    for (std::size_t i = 0; i < classes.size(); ++i) {
      // The numbers are padded to two digits, so the folders' name order is also the order of the
      // classes. The rejects test relies on this when it expects Folder(k) beside reasons[k].
      std::filesystem::create_directories(disks_ + Folder(static_cast<int>(i)));
    }
    ASSERT_EQ(DiskStack_Open(stack_.get(), disks_.c_str(), true, nullptr), kZkrNone);
    for (const std::int32_t c : classes) {
      // DiskStack_Reject is given no disk, it acts on the one taken last; each reject therefore
      // needs a DiskStack_Next before it.
      ASSERT_EQ(DiskStack_Next(stack_.get(), 'S'), kZkrNone);
      ASSERT_EQ(DiskStack_Reject(stack_.get(), c), kZkrNone);
    }
  }
  static std::string Folder(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "R%02d.S", i);
    return name;
  }

  std::unique_ptr<DiskStack> stack_;
  std::string disks_;
};

// Five numbers are entered in one run of the dialog. A refused number leaves the dialog open, so
// the next step meets the same window: "12.5", "0", "abc" and "-3" are refused and " 4711 " ends
// it.
TEST_F(StackDialogs, TheMailingNumberMustBeAWholeNumberAboveZero) {
  ASSERT_EQ(DiskStack_Open(stack_.get(), disks_.c_str(), true, nullptr), kZkrNone);
  std::string caption, instructions, version, shown, selected;
  bool mailing_checked = false;
  // Makes a script step that enters the text and presses OK. The inner lambda keeps just the
  // pointer, which holds because the callers pass string literals.
  const auto start_with = [](const char* text) {
    return [text] {
      Type(text);
      DialogScript::PressOk();
    };
  };
  DialogScript user({[&] {
                       char text[128];
                       GetWindowText(GetActiveWindow(), text, sizeof text);
                       caption = text;
                       instructions = Item(201);
                       version = Item(206);
                       shown = Item(205);
                       mailing_checked = Checked(203);
                       // The opening state is read above before this first entry changes the edit.
                       // The trailing () runs the step at once instead of queueing it.
                       start_with("12.5")();
                     },
                     start_with("0"), start_with("abc"), start_with("-3"),
                     [&] {
                       // The refused text is selected for typing over.
                       DWORD from = 0, to = 0;
                       SendDlgItemMessage(GetActiveWindow(), 205, EM_GETSEL,
                                          reinterpret_cast<WPARAM>(&from),
                                          reinterpret_cast<LPARAM>(&to));
                       // EM_GETSEL gives the start and the position after the end: 0 and 2 for
                       // "-3". Without a selection the two are equal and the string stays empty.
                       selected = Item(205).substr(from, to - from);
                       start_with(" 4711 ")();
                     },
                     DialogScript::Nothing});
  // The starting number decides how the dialog opens. With -1 the mailing radio is ticked and the
  // edit is empty; with 0, in the next test, Unsolicited is ticked; 42 is shown in the edit.
  std::int32_t mailing = -1;
  ASSERT_EQ(DiskStack_AskLoad(nullptr, stack_.get(), &mailing), 1);
  EXPECT_EQ(caption, "Zorvane Stack Load");
  EXPECT_EQ(instructions, Zkr_String(kZkrTextStackFolders));
  EXPECT_EQ(version, "Version:  1.00.0");
  EXPECT_EQ(shown, "");
  EXPECT_TRUE(mailing_checked);
  EXPECT_EQ(selected, "-3");
  EXPECT_EQ(mailing, 4711);
  // One box for each of the four refusals; " 4711 " adds none because the blanks around a number
  // are ignored.
  EXPECT_EQ(boxes_, std::vector<std::string>(4, Zkr_String(kZkrTextStackMailingBad)));
}

TEST_F(StackDialogs, UnsolicitedGivesMailingZeroAndTypingChoosesAMailing) {
  sim_->AddDisk("F00001S0001", {{"TREE.GED", "x"}});
  // The false argument marks a drive, where the folder tests pass true. "A:\\" opens the automatic
  // loader and "D:" further down its manual mode.
  ASSERT_EQ(DiskStack_Open(stack_.get(), "A:\\", false, nullptr), kZkrNone);
  struct Seen {
    std::string instructions, edit;
    bool unsolicited = false;
  };
  Seen opened, typed, clicked;
  // Takes a snapshot of the open dialog. Comparing three of them shows what typing and clicking
  // each changed while the dialog stayed open.
  const auto see = [](Seen* seen) {
    seen->instructions = Item(201);
    seen->edit = Item(205);
    seen->unsolicited = Checked(204);
  };
  DialogScript user({[&] {
                       see(&opened);
                       Type("31");
                       see(&typed);
                       Click(204);
                       see(&clicked);
                       DialogScript::PressOk();
                     },
                     DialogScript::Nothing});
  std::int32_t mailing = 0;
  ASSERT_EQ(DiskStack_AskLoad(nullptr, stack_.get(), &mailing), 1);
  // The automatic loader keeps the template's instructions.
  EXPECT_EQ(opened.instructions.substr(0, 34), "Add a stack of disks to the disk l");
  EXPECT_TRUE(opened.unsolicited);
  EXPECT_EQ(opened.edit, "");
  EXPECT_FALSE(typed.unsolicited);
  // Choosing Unsolicited also discards the typed "31", so the radio and the edit cannot contradict
  // each other when OK is pressed.
  EXPECT_EQ(clicked.edit, "");
  EXPECT_TRUE(clicked.unsolicited);
  EXPECT_EQ(mailing, 0);

  // A mailing number starts the edit; Exit leaves the caller's number alone.
  mailing = 42;
  std::string edit;
  DialogScript exit_user({[&] {
                            edit = Item(205);
                            Type("43");
                            DialogScript::PressCancel();
                          },
                          DialogScript::Nothing});
  EXPECT_EQ(DiskStack_AskLoad(nullptr, stack_.get(), &mailing), 0);
  EXPECT_EQ(edit, "42");
  EXPECT_EQ(mailing, 42);
  // The same DiskStack is opened again below for another drive, so the first opening has to be
  // closed before that.
  EXPECT_EQ(DiskStack_Close(stack_.get()), kZkrNone);

  // The loader's manual mode has instructions of its own.
  ASSERT_EQ(DiskStack_Open(stack_.get(), "D:", false, nullptr), kZkrNone);
  std::string manual;
  DialogScript manual_user({[&] {
                              manual = Item(201);
                              DialogScript::PressCancel();
                            },
                            DialogScript::Nothing});
  EXPECT_EQ(DiskStack_AskLoad(nullptr, stack_.get(), &mailing), 0);
  EXPECT_EQ(manual, Zkr_String(kZkrTextStackManual));
}

// Each reason shows its own line; the last rejected disk comes first, and the lines no reject
// fills are empty.
TEST_F(StackDialogs, TheRejectsDialogListsTheLastRejectedFirst) {
  struct Reason {
    // The sign does not choose the line: kZkrProcessedAlready is rejected negated here and
    // positive in the loader's test, and both show "Already processed".
    std::int32_t error_class;
    const char* line;  // after the name and its tab
  };
  const Reason reasons[] = {
      {kZkrDiskBad, "Bad floppy disk\t\tCheck B and route to tech support"},
      {kZkrMayAdlFault, "ADL read error\t\tCheck L and try A drive later"},
      {kZkrDiskWriteProtected, "Write Protected\t\tRemove write-protect and try in next stack"},
      {kZkrDiskCantVolume, "Can't write Volume ID\tCheck V and route to tech support"},
      {kZkrVolumeCantCreat, "Can't write Volume ID\tCheck V and route to tech support"},
      {kZkrDiskTooMany, "Too many files\t\tCheck T and route to tech support"},
      {kZkrFileNonSubmission, "Extra files on disk\tCheck E and route to tech support"},
      {kZkrFileBad, "Bad file\t\tCheck F and route to tech support"},
      {kZkrOmnicheckFailed, "OmniCheck Failed\tCheck O and route to tech support"},
      {kZkrMfbcFileCrc, "Multi-floppy error\tResolve problem or call administrator"},
      {kZkrFailGedcom, "Gedcom Problems\tCheck G and route to tech support"},
      {kZkrFileZipped, "Zipped files on disk\tCheck P and route to tech support"},
      {-kZkrProcessedAlready, "Already processed\tPlace in the stack of loaded disks"},
      {kZkrProcessedNot, "Not ZKRLoaded\t\tPlace in the stack for ZKRLoad process"},
      {kZkrDatMissing, "DAT file missing\t\tCheck D and route to tech support"},
  };
  std::vector<std::int32_t> classes;
  for (const Reason& r : reasons) classes.push_back(r.error_class);
  RejectFolders(classes);
  const std::vector<std::string> lines = ShownRejects();
  ASSERT_EQ(lines.size(), 17u);
  for (int i = 0; i < 15; ++i) {
    const int k = 14 - i;
    EXPECT_EQ(lines[i], Folder(k) + "\t" + reasons[k].line) << i;
  }
  EXPECT_EQ(lines[15], "");
  EXPECT_EQ(lines[16], "");
  DiskStack_Close(stack_.get());

  // The reasons without a line of their own, and the one whose line is empty.
  std::filesystem::remove_all(disks_);
  // The folder starts empty again; the fifteen folders of the first round would otherwise be
  // offered along with the four new ones.
  std::filesystem::create_directories(disks_);
  // Read from the end: kZkrSeqBad is R03.S, 0 is R02.S and kZkrUnknown is R01.S, all three "Disk
  // cleared". kZkrOmnifixIndremoved is R00.S, whose line is wholly empty, without even the
  // folder's name.
  RejectFolders({kZkrOmnifixIndremoved, kZkrUnknown, 0, kZkrSeqBad});
  const std::vector<std::string> others = ShownRejects();
  EXPECT_EQ(others[0], "R03.S\tDisk cleared\t\tTry in next stack");
  EXPECT_EQ(others[1], "R02.S\tDisk cleared\t\tTry in next stack");
  EXPECT_EQ(others[2], "R01.S\tDisk cleared\t\tTry in next stack");
  EXPECT_EQ(others[3], "");
  DiskStack_Close(stack_.get());
}

TEST_F(StackDialogs, TheLoadersRejectsAreNumberedFromTheTopOfTheBin) {
  for (const char* label : {"F00001S0001", "F00002S0002", "F00003S0003"}) {
    sim_->AddDisk(label, {{"TREE.GED", "x"}});
  }
  ASSERT_EQ(DiskStack_Open(stack_.get(), "A:\\", false, nullptr), kZkrNone);
  // No rejects: no dialog (the script has no step for one).
  {
    // The inner block ends this script before ShownRejects makes one of its own.
    DialogScript user({DialogScript::Nothing});
    DiskStack_ShowRejects(nullptr, stack_.get());
  }
  const std::int32_t classes[] = {kZkrDiskBad, kZkrDiskWriteProtected, kZkrProcessedAlready};
  for (const std::int32_t c : classes) {
    ASSERT_EQ(DiskStack_Next(stack_.get(), 'S'), kZkrNone);
    ASSERT_EQ(DiskStack_Reject(stack_.get(), c), kZkrNone);
  }
  const std::vector<std::string> lines = ShownRejects();
  // The loader's lines carry a position instead of a name, padded to two characters. The third
  // disk was rejected last and lies on top, so it is number 1 and the first one rejected is number
  // 3.
  EXPECT_EQ(lines[0], " 1.\tAlready processed\tPlace in the stack of loaded disks");
  EXPECT_EQ(lines[1], " 2.\tWrite Protected\t\tRemove write-protect and try in next stack");
  EXPECT_EQ(lines[2], " 3.\tBad floppy disk\t\tCheck B and route to tech support");
  EXPECT_EQ(lines[3], "");
  // The simulator lists its bin in the order of rejection, the reverse of the dialog's lines.
  EXPECT_EQ(sim_->Rejected(),
            (std::vector<std::string>{"F00001S0001", "F00002S0002", "F00003S0003"}));
  EXPECT_EQ(DiskStack_Close(stack_.get()), kZkrNone);
}

}  // namespace
