// The LOAD stage over a folder of disk folders, as an operator runs it: the stack-load dialog
// answered, the disks loaded one after the other, and afterwards the production folders, the
// submissions' data files, the family files with their submitter streams, the disk labels and the
// stage log read back. Also the kill button, and zkrstage LOAD run as a program.
#include "app/production/stage/zkr_autoload.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <filesystem>
#include <string>
#include <vector>

#include "app/production/stage/zkr_stage.h"
#include "app/production/tests/support/production_test.h"
#include "app/production/zkr_folders.h"
#include "app/production/zkr_strings.h"
#include "app/views/tests/support/dialog_script.h"
#include "platform/win/message_box.h"
#include "wrapper/ini.h"
#include "app/production/tests/support/backup_sets.h"
#include "app/production/tests/support/disk_loader_sim.h"
#include "app/production/zkr_multivolume.h"
#include "app/production/zkr_submitter.h"
#include "app/store/tests/support/family_file_fixture.h"
#include "platform/le_bytes.h"
#include "platform/win/list_box.h"
#include "platform/win/window.h"

namespace fs = std::filesystem;

namespace {

// The stage's scene over either base: the production root with its folders and sequence file,
// a folder of disk folders, and the operator's answers.
template <class Base>
class AutoLoadFixture : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    BackupSets_Start();
    ASSERT_TRUE(Zkr_StartStage());
    AnswerBoxes();
    folder_name_ = this->folder_.string();
    mfbc_set_settle_pause(0);
    autoload_set_signal_pause(0);
    root_ = folder_name_ + "/root/";
    disks_ = folder_name_ + "/disks/";
    for (const char* sub : {"Data", "Trees", "Received", "Problems", "TooNew"}) {
      fs::create_directories(root_ + sub);
    }
    fs::create_directories(disks_);
    Ini_PutString("Directories", "Root", root_.c_str());
    Ini_PutString("Options", "ZKRload_Rejects", "0");
    zkr_folders_reset();
    WriteFile(root_ + "SEQUENCE.DAT", "00000100\r\n");
  }
  void TearDown() override {
    for (const char* key : {"ZKRload_Rejects", "ZKRload_IgnoreExtra", "ZKRload_Reload"}) {
      Ini_PutString("Options", key, nullptr);
    }
    Ini_PutString("Directories", "Root", nullptr);
    mfbc_set_settle_pause(1.0);
    autoload_set_signal_pause(0.25);
    zkr_folders_reset();
    set_message_box_answerer(nullptr);
    Zkr_EndStage();
    Base::TearDown();
  }
  // The operator answers every message (Yes to a question) and the test records it. The backup
  // writer of the multi-floppy sets answers its own, so a test that makes one answers again.
  void AnswerBoxes() {
    set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR, UINT type) {
      boxes_.push_back(text);
      const UINT kind = type & MB_TYPEMASK;
      return kind == MB_YESNO || kind == MB_YESNOCANCEL ? IDYES : IDOK;
    });
  }
  static void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static bool Exists(const std::string& path) { return fs::exists(path); }
  static std::string Stem(long n) {
    char text[16];
    std::snprintf(text, sizeof text, "%08ld", n);
    return text;
  }

  std::string Disk(const std::string& name) {
    const std::string path = disks_ + name + "/";
    fs::create_directories(path);
    return path;
  }
  static void CopySample(const char* sample, const std::string& target) {
    fs::copy_file(std::string("/work/shared/testdata/gedcom/") + sample, target);
  }
  // The disk folders' names after the run, in name order.
  std::vector<std::string> DiskNames() const {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(disks_)) names.push_back(item.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::string Label(long first, long last, bool open, const char* stage) {
    char label[16];
    EXPECT_TRUE(ZkrLabel_Make(label, first, last, open, stage));
    std::string name(label, 8);
    return name + "." + std::string(label + 8);
  }
  SubmissionRecord Data(const std::string& folder, long number) const {
    SubmissionRecord record;
    ZkrData_Init(&record, 0);
    const std::string path = root_ + folder + Stem(number) + ".SUB";
    EXPECT_EQ(ZkrData_Read(path.c_str(), &record), kZkrNone) << path << "\n" << Bytes(path);
    return record;
  }
  std::string Tree(long number) const { return root_ + "Trees/00000000/" + Stem(number) + ".GVX"; }
  std::string Received(long number, const char* ext) const {
    return root_ + "Received/00000000/" + Stem(number) + ext;
  }
  // The operator's stack: the mailing typed and Start pressed; `during` runs in the same step
  // (with the load's dialog behind the stack-load dialog); then the rejects dialog is read when
  // it comes, and the next stack-load dialog is left with Exit.
  int RunStage(const char* mailing, std::function<void()> during = nullptr,
               bool rejects_expected = true, bool folders = true) {
    std::deque<std::function<void()>> steps;
    steps.push_back([this, mailing, during] {
      HWND dialog = GetActiveWindow();
      char caption[128];
      GetWindowText(GetParent(dialog), caption, sizeof caption);
      load_caption_ = caption;
      SetDlgItemText(dialog, 205, mailing);
      if (during) during();
      DialogScript::PressOk();
    });
    if (rejects_expected) {
      steps.push_back([this] {
        HWND dialog = GetActiveWindow();
        for (int id = 201; id <= 203; ++id) {
          char text[256];
          GetDlgItemText(dialog, id, text, sizeof text);
          rejects_.push_back(text);
        }
        // The load's list behind it shows a line for every disk taken.
        HWND list = GetDlgItem(GetParent(dialog), kAutoLoadList);
        const int count = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
          char text[512];
          SendMessage(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
          list_.push_back(text);
        }
        DialogScript::PressOk();
      });
    }
    steps.push_back([] { DialogScript::PressCancel(); });
    steps.push_back(DialogScript::Nothing);
    DialogScript user(std::move(steps));
    const std::string line = folders ? "-P" + disks_ + " -S" : std::string("-PA:");
    const int result = Zkr_RunStage(kZkrStageLoad, line, {line});
    // The stage released what it started: the test reads on with the layers started again.
    EXPECT_TRUE(Zkr_StartStage());
    return result;
  }
  std::vector<std::string> LogLines() const { return Base::Lines(root_ + "Trees/ZKRLOAD.LOG"); }

  std::string folder_name_;
  std::vector<std::string> boxes_;
  std::string root_, disks_;
  std::string load_caption_;
  std::vector<std::string> rejects_, list_;
};

using AutoLoadTest = AutoLoadFixture<ProductionTest>;
using AutoLoadLoaderTest = AutoLoadFixture<DiskLoaderTest>;

bool Contains(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

TEST_F(AutoLoadTest, AStackIsLoadedDiskByDiskIntoTheProductionFolders) {
  // DISK1: a GEDCOM file with the disk's submitter information.
  const std::string d1 = Disk("DISK1.S");
  CopySample("555SAMPLE.GED", d1 + "TREE.GED");
  WriteFile(d1 + "SUBMITR.TXT", "x|y|01/02/2026|z|Quill|Ada|M|1 Long Road||Lund||22100|SWEDEN|ada@example.org|555\r\n");
  // DISK2: a family file and an identical copy of it in a subfolder.
  const std::string d2 = Disk("DISK2.S");
  BackupSets_MakeFamilyFile(d2 + "FAMILY.GVX", 40, 3);
  fs::create_directories(d2 + "OLD");
  fs::copy_file(d2 + "FAMILY.GVX", d2 + "OLD/COPY.GVX");
  // DISK3: a zipped file; DISK4: a file that is no submission beside a GEDCOM file.
  WriteFile(Disk("DISK3.S") + "TREE.ZIP", "PK not really");
  const std::string d4 = Disk("DISK4.S");
  CopySample("REMARR.GED", d4 + "TREE.GED");
  WriteFile(d4 + "LETTER.DOC", "Dear sirs");
  // DISK5 and DISK6: a backup over two floppies, volume 2 first and volume 1 last.
  const std::string family = folder_name_ + "/set.gvx";
  BackupSets_MakeFamilyFile(family, 300, 7);
  const std::vector<std::string> volumes = BackupSets_Set(family, folder_name_ + "/SET.FBC", 20000);
  ASSERT_GE(volumes.size(), 2u);
  const std::size_t n = volumes.size();
  std::int64_t set_bytes = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const std::string& volume = volumes[n - 1 - k];
    fs::copy_file(volume, Disk("SET" + std::to_string(k) + ".S") + fs::path(volume).filename().string());
    set_bytes += static_cast<std::int64_t>(fs::file_size(volume));
  }
  AnswerBoxes();

  EXPECT_EQ(RunStage("77"), 0);
  EXPECT_EQ(load_caption_, "Zorvane Automatic Data Entry");

  // 100: the GEDCOM file, converted; its working copy gone, the received copy and the disk's
  // information kept; the record completed from the stack, the disk and the information file.
  EXPECT_TRUE(Exists(Tree(100)));
  EXPECT_FALSE(Exists(root_ + "Trees/00000000/00000100.GED"));
  EXPECT_TRUE(Exists(Received(100, ".GED")));
  EXPECT_TRUE(Exists(Received(100, ".TXT")));
  SubmissionRecord r = Data("Data/", 100);
  EXPECT_EQ(r.mailing, 77);
  EXPECT_EQ(r.primary, 'Y');
  EXPECT_EQ(r.entered, 0);
  EXPECT_STREQ(r.orig_file, "TREE.GED");
  EXPECT_STREQ(r.orig_id, "DISK1.S");
  EXPECT_EQ(r.orig_size, 1983);  // the sample's size
  // The family file's size before its submitter stream was written.
  EXPECT_GT(r.gvx_file_size, 0);
  EXPECT_LE(r.gvx_file_size, static_cast<std::int32_t>(fs::file_size(Tree(100))));
  EXPECT_STREQ(r.city, "Lund");
  EXPECT_STREQ(r.email, "ada@example.org");
  SubmissionRecord stream;
  ASSERT_EQ(SubmitterStream_ReadFile(Tree(100).c_str(), &stream), kZkrNone);
  EXPECT_EQ(stream.mailing, 77);
  EXPECT_STREQ(stream.orig_file, "TREE.GED");

  // 101: the family file, counted once; the copy is a warning of its record; the working copy
  // of a family file is the converted file itself.
  EXPECT_TRUE(Exists(Tree(101)));
  EXPECT_TRUE(Exists(Received(101, ".GVX")));
  r = Data("Data/", 101);
  EXPECT_EQ(r.primary, 'Y');
  EXPECT_NE(std::string(r.warnings).find("Identical file OLD/COPY.GVX"), std::string::npos)
      << r.warnings;
  EXPECT_EQ(r.gvx_individuals, 40);

  // 102: the multi-floppy set, both volumes received and expanded into one family file.
  EXPECT_TRUE(Exists(Received(102, ".FBC")));
  EXPECT_TRUE(Exists(Received(102, ".F02")));
  EXPECT_EQ(Exists(Received(102, ".F03")), n >= 3);
  EXPECT_TRUE(Exists(Tree(102)));
  r = Data("Data/", 102);
  EXPECT_EQ(r.gvx_individuals, 300);
  EXPECT_EQ(r.orig_size, static_cast<std::int32_t>(set_bytes));
  EXPECT_FALSE(Exists(Received(103, ".GED")));
  EXPECT_EQ(Bytes(root_ + "SEQUENCE.DAT").substr(0, 8), "00000103");
  EXPECT_FALSE(Exists(root_ + "SEQUENCE.LOD"));

  // The loaded disks are relabelled with their numbers, the set's later volume with its stage;
  // the rejected ones keep their names and are listed in the rejects dialog, the last first.
  std::vector<std::string> names = {Label(100, 100, false, "ZKRLOAD"),
                                     Label(101, 101, false, "ZKRLOAD"),
                                     Label(102, 102, false, "ZKRLOAD"), "DISK3.S", "DISK4.S"};
  for (long volume = 2; volume <= static_cast<long>(n); ++volume) {
    names.push_back(Label(102, 102 + volume - 1, false, "MFBC"));
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(DiskNames(), names);
  ASSERT_EQ(rejects_.size(), 3u);
  EXPECT_EQ(rejects_[0].rfind("DISK4.S\tExtra files on disk", 0), 0u) << rejects_[0];
  EXPECT_EQ(rejects_[1].rfind("DISK3.S\tZipped files on disk", 0), 0u) << rejects_[1];
  EXPECT_EQ(rejects_[2], "");
  ASSERT_EQ(list_.size(), 4 + n);
  EXPECT_EQ(list_[0].substr(0, 20), "1\t00000100\t00000100\t");
  EXPECT_EQ(list_[2].substr(list_[2].rfind('\t') + 1), "Zipped file");
  EXPECT_EQ(list_[3].substr(list_[3].rfind('\t') + 1), "Not a submission");
  EXPECT_TRUE(Contains(boxes_, "The submissions 00000100 to 00000102 were loaded."));

  // The stage log: its start, a line for each disk and each submission, the counts, the end;
  // the summary line beside it.
  const std::vector<std::string> log = LogLines();
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.front().find("Log ZKRLOAD started"), std::string::npos) << log.front();
  EXPECT_NE(log.back().find("Log ZKRLOAD ended"), std::string::npos) << log.back();
  EXPECT_TRUE(Contains(log, "Counts: " + std::to_string(4 + n) + " 3 100 102"));
  EXPECT_TRUE(Contains(log, "ERROR\tZKRLOAD"));
  const std::vector<std::string> summary = Lines(root_ + "Trees/ZKRLOAD.SUM");
  ASSERT_EQ(summary.size(), 1u);
}

TEST_F(AutoLoadTest, FailedSubmissionsGoToTheProblemAndTooNewFolders) {
  // A disk of two files where one is no readable submission: the disk fails as a whole and keeps
  // one number whose data file says so; a file of a newer program goes to the too-new folder.
  const std::string d1 = Disk("DISK1.S");
  CopySample("REMARR.GED", d1 + "A.GED");
  WriteFile(d1 + "B.GED", "this is no GEDCOM file at all\r\n");
  const std::string d2 = Disk("DISK2.S");
  BackupSets_MakeFamilyFile(d2 + "NEW.GVX", 10, 2);
  // The family file says it was written by a newer version of the program.
  ChangeGeneralStream(d2 + "NEW.GVX", [](IStream* s) {
    unsigned char version[2];
    Le_Put16(version, 0, 37);
    ULONG put = 0;
    ASSERT_EQ(s->Seek(8, STREAM_SEEK_SET, nullptr), S_OK);
    ASSERT_EQ(s->Write(version, 2, &put), S_OK);
  });
  EXPECT_EQ(RunStage("12", nullptr, true), 0);
  const std::vector<std::string> problems = [&] {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(root_ + "Problems")) names.push_back(item.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }();
  EXPECT_TRUE(std::find(problems.begin(), problems.end(), "00000101.GED") != problems.end())
      << ::testing::PrintToString(problems);
  EXPECT_FALSE(Exists(Tree(100)));
  EXPECT_FALSE(Exists(Tree(101)));
  const SubmissionRecord first = Data("Data/", 100);
  EXPECT_NE(std::string(first.warnings).find("One of 2 files has this error"), std::string::npos)
      << first.warnings;
  EXPECT_EQ(first.mailing, 12);
  EXPECT_TRUE(Exists(root_ + "TooNew/00000102.GVX"));
  EXPECT_TRUE(Exists(root_ + "TooNew/00000102.SUB"));
  EXPECT_NE(Data("TooNew/", 102).status & kSubStatusTooNew, 0u);
  EXPECT_FALSE(Exists(Received(102, ".GVX")));
}

// With extra files ignored, a disk of an extra file and the submitter information has no
// submission: it is accepted with one number whose data file says the disk was empty. A
// multi-floppy set fed with volume 1 first stops the run with a message, and the disks after it
// are not taken.
TEST_F(AutoLoadTest, AnEmptyDiskKeepsANumberAndASetInTheWrongOrderStopsTheRun) {
  Ini_PutString("Options", "ZKRload_IgnoreExtra", "1");
  const std::string d1 = Disk("DISK1.S");
  WriteFile(d1 + "LETTER.DOC", "Dear sirs");
  WriteFile(d1 + "SUBMITR.TXT", "x|y|01/02/2026|z|Quill|Ada\r\n");
  const std::string family = folder_name_ + "/set.gvx";
  BackupSets_MakeFamilyFile(family, 300, 7);
  const std::vector<std::string> volumes = BackupSets_Set(family, folder_name_ + "/SET.FBC", 20000);
  ASSERT_GE(volumes.size(), 2u);
  AnswerBoxes();
  fs::copy_file(volumes[0], Disk("DISK2.S") + "SET.FBC");
  fs::copy_file(volumes[1], Disk("DISK3.S") + "SET.F02");
  CopySample("REMARR.GED", Disk("DISK4.S") + "A.GED");
  const unsigned beeps = message_beep_count();

  EXPECT_EQ(RunStage("3"), 0);
  const SubmissionRecord empty = Data("Data/", 100);
  EXPECT_EQ(empty.status, kSubStatusDiskEmpty);
  EXPECT_STREQ(empty.orig_id, "DISK1.S");
  EXPECT_EQ(empty.mailing, 3);
  EXPECT_TRUE(Exists(Received(100, ".TXT")));
  EXPECT_FALSE(Exists(Tree(100)));
  // The set took number 101 and gave it back to nobody: its files are gone, the disk rejected.
  EXPECT_FALSE(Exists(Received(101, ".FBC")));
  EXPECT_FALSE(Exists(Tree(101)));
  EXPECT_GE(message_beep_count() - beeps, 5u);
  const std::string stopped = std::string(Zkr_String(kZkrTextSetStopped)).substr(0, 30);
  EXPECT_EQ(std::count_if(boxes_.begin(), boxes_.end(),
                          [&](const std::string& b) { return b.rfind(stopped, 0) == 0; }),
            1)
      << ::testing::PrintToString(boxes_);
  EXPECT_TRUE(Contains(boxes_, "The submissions 00000100 to 00000100 were loaded."));
  EXPECT_EQ(DiskNames(), (std::vector<std::string>{Label(100, 100, true, "ZKRLOAD"), "DISK2.S",
                                                    "DISK3.S", "DISK4.S"}));
  EXPECT_EQ(rejects_[0].rfind("DISK2.S\tMulti-floppy error", 0), 0u) << rejects_[0];
}

TEST_F(AutoLoadTest, TheKillButtonEndsTheRunAndLeavesTheOtherDisks) {
  CopySample("REMARR.GED", Disk("DISK1.S") + "A.GED");
  CopySample("bronte.ged", Disk("DISK2.S") + "B.GED");
  // Kill is pressed while the stack is being started: the operator confirms, the disk under way
  // is rejected, and the stage ends without asking for another stack.
  const int result = RunStage(
      "5", [] { PostMessage(GetParent(GetActiveWindow()), WM_COMMAND, IDCANCEL, 0); }, true);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(Contains(boxes_, Zkr_String(kZkrTextAskKill)));
  EXPECT_EQ(DiskNames(), (std::vector<std::string>{"DISK1.S", "DISK2.S"}));
  EXPECT_FALSE(Exists(Tree(100)));
  EXPECT_EQ(rejects_[0].rfind("DISK1.S", 0), 0u) << rejects_[0];
  EXPECT_TRUE(Contains(LogLines(), "DATE\tZKRLOAD"));
}

// A disk rejected after its submission was loaded (the kill came between its steps) takes its
// number back out of the run's loaded range, with the submission's files.
TEST_F(AutoLoadTest, ARejectedDiskTakesItsNumbersOutOfTheLoadedRange) {
  struct Case {
    std::int32_t run_first, run_last;  // before the disk of 104-105 is finished
    ZkrError error_class;
    std::int32_t last_after;
  };
  const Case cases[] = {
      {100, 105, kZkrKilled, 103},       // earlier disks stay loaded
      {104, 105, kZkrKilled, -1},        // nothing of the run is left
      {100, 105, kZkrDiskTooMany, 103},  // any rejection
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Zkr_ErrorName(c.error_class));
    AutoLoadState state;
    state.first_number = c.run_first;
    state.last_number = c.run_last;
    fs::create_directories(root_ + "Received/00000000");
    WriteFile(Received(104, ".GED"), "0 HEAD\r\n");
    EXPECT_EQ(AutoLoad_FinishDisk(&state, 104, 105, c.error_class, true), c.error_class);
    EXPECT_EQ(state.last_number, c.last_after);
    EXPECT_FALSE(Exists(Received(104, ".GED")));
  }
}

TEST_F(AutoLoadTest, ZkrstageLoadRunsAsAProgram) {
  CopySample("REMARR.GED", Disk("DISK1.S") + "A.GED");
  const std::string program = ZKRSTAGE_PROGRAM;
  const std::string env = "GENVORA_DISPLAY=headless ";
  // Without the sequence file the stage says so (the headless display answers the message) and
  // stops before any disk is taken; its log has the start and no end.
  fs::remove(root_ + "SEQUENCE.DAT");
  std::string out = CommandOutput(env + "'" + program + "' LOAD -P" + disks_ + " -S 2>&1; echo exit=$?");
  EXPECT_NE(out.find("exit=0"), std::string::npos) << out;
  const std::vector<std::string> log = LogLines();
  EXPECT_TRUE(Contains(log, "Log ZKRLOAD started")) << out;
  EXPECT_FALSE(Contains(log, "Log ZKRLOAD ended")) << out;
  EXPECT_EQ(Lines(root_ + "Trees/ZKRLOAD.SUM").size(), 1u);
  EXPECT_EQ(DiskNames(), (std::vector<std::string>{"DISK1.S"}));
  // A production folder missing: the stage cannot run.
  fs::remove_all(root_ + "TooNew");
  out = CommandOutput(env + "'" + program + "' LOAD -P" + disks_ + " -S 2>&1; echo exit=$?");
  EXPECT_NE(out.find("exit=" + std::to_string(602 % 256)), std::string::npos) << out;
}

}  // namespace

namespace {

// The disk loader's stack: a disk arrives in the drive, is tested, read, loaded, labelled with
// its number on the drive and goes to the accept bin; the operator hears the end of the stack.
TEST_F(AutoLoadLoaderTest, TheDiskLoadersDisksAreLabelledAndAccepted) {
  // The bells come without the stage's pauses between them: each command purges the port's
  // queues first, and that never drops the bell written before it.
  sim_->AddDisk("SMITH      ", {{"TREE.GED", Bytes("/work/shared/testdata/gedcom/REMARR.GED")}});
  sim_->AddDisk("JONES      ", {{"NOTES.ZIP", "PK"}});
  EXPECT_EQ(RunStage("8", nullptr, true, false), 0);
  char loaded[16];
  ASSERT_TRUE(ZkrLabel_Make(loaded, 100, 100, false, "ZKRLOAD"));
  EXPECT_EQ(sim_->Accepted(), std::vector<std::string>{loaded});
  EXPECT_EQ(sim_->Rejected(), std::vector<std::string>{"JONES      "});
  // The end of the stack rings three times; a bell has no answer, so the device may still be
  // reading the last one when the stage has ended.
  EXPECT_EQ(sim_->Bells(3), 3);
  const std::string commands = sim_->Received();
  EXPECT_EQ(std::count(commands.begin(), commands.end(), 'B'), 3) << commands;
  EXPECT_TRUE(Exists(Tree(100)));
  const SubmissionRecord r = Data("Data/", 100);
  EXPECT_STREQ(r.orig_id, "SMITH");
  EXPECT_EQ(r.mailing, 8);
  EXPECT_TRUE(Contains(boxes_, "The submissions 00000100 to 00000100 were loaded."));
}

}  // namespace
