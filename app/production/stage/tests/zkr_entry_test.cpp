// The IN stage as the operator runs it: a folder of disk folders as the LOAD stage leaves them
// (labelled "loaded", each submission with its data file, converted family file and received
// copy), every submission confirmed or edited in the data entry dialog; the database file read
// back with Python's csv module, the data files gone, the disks relabelled and the converted
// files carrying the entered record. Disks the stage refuses, Exit Program, the master switch, a
// disk fed by hand in one drive with the bad-disk questions, the disk information mode, and
// zkrstage IN started as a program with its intake guard.
#include "app/production/stage/zkr_entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/production/stage/tests/index_stage_fixture.h"
#include "app/production/zkr_customer_map.h"
#include "app/production/zkr_database_file.h"
#include "app/production/zkr_entry_dialogs.h"
#include "app/production/zkr_guards.h"
#include "app/production/zkr_submitter.h"
#include "app/store/family_file.h"
#include "platform/win/drives.h"
#include "wrapper/label_table.h"

namespace {

class EntryStage : public IndexStageTest {
 protected:
  void SetUp() override {
    IndexStageTest::SetUp();
    root_ = folder_ + "/root/";
    for (const char* sub : {"Data", "Trees/00000000", "Received/00000000", "Problems", "TooNew"}) {
      std::filesystem::create_directories(root_ + sub);
    }
    Ini_PutString("Directories", "Root", root_.c_str());
    zkr_folders_reset();
    stack_ = folder_ + "/stack/";
    std::filesystem::create_directories(stack_);
    zkr_customer_map_set_folder(folder_.c_str());
    CustomerKey key;
    std::memcpy(key.text, "SMI84604", kCustomerKeyLength);
    ASSERT_EQ(CustomerMap_Write((folder_ + "/CUSTMAP.DAT").c_str(), 412, 1234560, {key}), kZkrNone);
    ZkrStageLog_Open(&log_, "ZKRIN");
  }
  void TearDown() override {
    zkr_customer_map_set_folder(nullptr);
    Ini_PutString("Directories", "Root", nullptr);
    Ini_PutString("Options", "ZKRin_Master", nullptr);
    zkr_folders_reset();
    IndexStageTest::TearDown();
  }

  static std::string MakeLabel(long first, long last, const char* stage, bool open = false) {
    char label[kStackLabelSize];
    EXPECT_TRUE(ZkrLabel_Make(label, first, last, open, stage));
    return label;
  }
  // The folder a label names: "NAME.EXT" for "NAME    EXT".
  static std::string FolderOf(const std::string& label) {
    return label.substr(0, 8) + "." + label.substr(8);
  }
  static SubmissionRecord Person(long number, const char* last, const char* first) {
    SubmissionRecord r;
    ZkrData_Init(&r, number);
    r.mailing = 412;
    std::strcpy(r.last_name, last);
    std::strcpy(r.first_name, first);
    std::strcpy(r.address1, "12 Oak Street");
    std::strcpy(r.city, "Provo");
    std::strcpy(r.state, "UT");
    std::strcpy(r.zip, "84604");
    std::strcpy(r.country, "USA");
    std::strcpy(r.phone, "(801) 555-1234");
    std::strcpy(r.orig_file, "TREE.GED");
    return r;
  }
  // A submission as the LOAD stage leaves it: its data file, the converted family file and the
  // received copy.
  void Loaded(const SubmissionRecord& record) {
    char path[kZkrPathSize] = "";
    ASSERT_EQ(ZkrData_Write(path, &record, true), kZkrNone);
    const std::string stem = Stem(record.sequence);
    std::filesystem::create_directories(Group("Trees", record.sequence));
    std::filesystem::create_directories(Group("Received", record.sequence));
    FamilyFile* file = DB_CreateDefault(TreeFile(record.sequence).c_str());
    ASSERT_NE(file, nullptr);
    DB_Close(file);
    WriteFile(Group("Received", record.sequence) + stem + ".GED", "0 HEAD\n0 TRLR\n");
  }
  // A disk folder of the stack with the given label.
  void Disk(const std::string& label) {
    std::filesystem::create_directories(stack_ + FolderOf(label));
  }
  std::string DataFile(long number) const { return root_ + "Data/" + Stem(number) + ".SUB"; }
  // A folder's group of 500 submissions.
  std::string Group(const char* folder, long number) const {
    return root_ + folder + "/" + Stem(static_cast<std::int32_t>(number / 500 * 500)) + "/";
  }
  std::string TreeFile(long number) const {
    return Group("Trees", number) + Stem(static_cast<std::int32_t>(number)) + ".GVX";
  }
  std::string DayFile() const {
    const std::time_t now = std::time(nullptr);
    std::tm day{};
    localtime_r(&now, &day);
    char name[64];
    std::snprintf(name, sizeof name, "DB%02d%02d%03d.TXT", day.tm_mon + 1, day.tm_mday,
                  day.tm_year);
    return root_ + "Trees/" + name;
  }
  // The database file's lines as Python's csv module reads them: number, mailing, last name,
  // first name, street, primary, status texts and the field count.
  std::vector<std::string> Rows() const {
    const std::string script = folder_ + "/rows.py";
    WriteFile(
        script,
        "import csv, sys\n"
        "with open(sys.argv[1], newline='', encoding='latin-1') as f:\n"
        "    for r in csv.reader(f):\n"
        "        print('|'.join([r[0], r[2], r[6], r[7], r[9], r[18], r[26], str(len(r))]))\n");
    const std::string day = DayFile();
    if (!Exists(day)) return {};
    std::vector<std::string> rows;
    const std::string out = CommandOutput("/usr/bin/python3 '" + script + "' '" + day + "'");
    std::size_t at = 0;
    while (at < out.size()) {
      const std::size_t end = out.find('\n', at);
      rows.push_back(out.substr(at, end - at));
      at = end == std::string::npos ? out.size() : end + 1;
    }
    return rows;
  }
  std::vector<std::string> Folders() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(stack_)) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  bool Shown(const std::string& text) const {
    return std::find(boxes_.begin(), boxes_.end(), text) != boxes_.end();
  }
  static std::string Text(unsigned id) { return Zkr_String(id); }
  // The fixed part of a class's message, before its reference.
  static std::string ClassText(ZkrError error_class) {
    const std::string text = Zkr_String(kZkrTextNoReference + static_cast<unsigned>(error_class));
    return text.substr(0, text.find("%s"));
  }
  bool ShownClass(ZkrError error_class) const {
    const std::string part = ClassText(error_class);
    for (const std::string& b : boxes_) {
      if (b.find(part) != std::string::npos) return true;
    }
    return false;
  }

  // The operator's run over the folder stack: one step for each dialog.
  ZkrError Run(std::deque<std::function<void()>> steps) {
    steps.push_back(DialogScript::Nothing);
    DialogScript user(std::move(steps));
    return ZkrEntry_Run(nullptr, stack_.c_str(), true, &log_, &killed_);
  }
  static void Done() { DialogScript::PressOk(); }
  static void Type(int id, const char* text) { SetDlgItemText(GetActiveWindow(), id, text); }
  static std::string Item(int id) {
    char text[512] = "";
    GetDlgItemText(GetActiveWindow(), id, text, sizeof text);
    return text;
  }

  std::string root_, stack_;
  ZkrStageLog log_{};
  bool killed_ = false;
};

TEST_F(EntryStage, EveryDiskIsEnteredIntoTheDaysFileAndRelabelledAsEntered) {
  // Disk 100-104: 101 edited by the operator; 102 came without contact data and takes 101's.
  Disk(MakeLabel(100, 104, "ZKRLOAD"));
  for (long n = 100; n <= 104; ++n) {
    SubmissionRecord r = Person(n, "Smith", "Ann");
    if (n == 102) {
      for (char* text :
           {r.last_name, r.first_name, r.address1, r.city, r.state, r.zip, r.country, r.phone}) {
        text[0] = '\0';
      }
      r.mailing = -1;
    }
    Loaded(r);
  }
  Disk(MakeLabel(105, 105, "ZKRLOAD"));
  Loaded(Person(105, "Jones", "Bob"));
  std::vector<std::string> first_names;
  auto confirm = [&] {
    first_names.push_back(Item(kEntryFirstName));
    Done();
  };
  ASSERT_EQ(Run({confirm,
                 [&] {
                   first_names.push_back(Item(kEntryFirstName));
                   Type(kEntryFirstName, "Anne");
                   Done();
                 },
                 confirm, confirm, confirm, confirm}),
            kZkrNone);
  EXPECT_FALSE(killed_);
  EXPECT_EQ(first_names, (std::vector<std::string>{"Ann", "Ann", "Anne", "Ann", "Ann", "Bob"}));
  EXPECT_EQ(Rows(),
            (std::vector<std::string>{"00000100|0000000412|Smith|Ann|12 Oak Street||None|51",
                                      "00000101|0000000412|Smith|Anne|12 Oak Street||None|51",
                                      "00000102|0000000412|Smith|Anne|12 Oak Street||None|51",
                                      "00000103|0000000412|Smith|Ann|12 Oak Street||None|51",
                                      "00000104|0000000412|Smith|Ann|12 Oak Street||None|51",
                                      "00000105|0000000412|Jones|Bob|12 Oak Street||None|51"}));
  for (long n = 100; n <= 105; ++n) EXPECT_FALSE(Exists(DataFile(n))) << n;
  EXPECT_EQ(MakeLabel(100, 104, "ZKRIN"), "00002S05IZ$");
  EXPECT_EQ(Folders(), (std::vector<std::string>{FolderOf("00002S05IZ$"),
                                                 FolderOf(MakeLabel(105, 105, "ZKRIN"))}));
  // The converted family file carries the record as entered.
  SubmissionRecord stored;
  ASSERT_EQ(SubmitterStream_ReadFile(TreeFile(101).c_str(), &stored), kZkrNone);
  EXPECT_STREQ(stored.first_name, "Anne");
  EXPECT_EQ(stored.entered, 1);
  // The count after the disk's first submission, a summary for each disk, and the end.
  EXPECT_TRUE(Shown("This disk holds 5 submissions."));
  EXPECT_TRUE(Shown("Submissions 00000100 to 00000104, disk 00002S05IZ$.\n\nStatus: None"));
  EXPECT_EQ(boxes_.back(), Text(kZkrTextEntryNothingWaiting));
}

TEST_F(EntryStage, StatusFlagsAreListedAndAnUnusableSubmissionMarksTheOthers) {
  // 200 could not be read as a family file, 201 was no submission at all (unusable): neither
  // needs its converted file; 202 is clean and so marked for its unusable neighbour.
  Disk(MakeLabel(200, 202, "ZKRLOAD"));
  SubmissionRecord bad = Person(200, "Brown", "Cy");
  bad.status = kSubStatusFileBad;
  char path[kZkrPathSize] = "";
  ASSERT_EQ(ZkrData_Write(path, &bad, true), kZkrNone);
  SubmissionRecord none = Person(201, "Brown", "Di");
  none.status = kSubStatusNonSubmission;
  path[0] = '\0';
  ASSERT_EQ(ZkrData_Write(path, &none, true), kZkrNone);
  Loaded(Person(202, "Brown", "Ed"));
  ASSERT_EQ(Run({Done, Done, Done}), kZkrNone);
  const std::vector<std::string> rows = Rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_NE(rows[0].find("|Another submission of the disk is unusable, Family file unreadable|"),
            std::string::npos)
      << rows[0];
  EXPECT_NE(rows[1].find("|Not a submission|"), std::string::npos) << rows[1];
  EXPECT_NE(rows[2].find("|Another submission of the disk is unusable|"), std::string::npos)
      << rows[2];
  // The summary leaves out the neighbour's mark.
  EXPECT_TRUE(Shown("Submissions 00000200 to 00000202, disk " + MakeLabel(200, 202, "ZKRIN") +
                    ".\n\nStatus: Not a submission, Family file unreadable"));
}

TEST_F(EntryStage, DisksTheStageCannotEnterAreRefusedAndKeepTheirFiles) {
  struct Case {
    const char* what;
    std::function<void()> make;
    ZkrError shown;
  };
  const Case cases[] = {
      // A folder of the stack whose name is no disk label.
      {"no label", [this] { Disk("NOLABEL.LXX"); }, kZkrProcessedNot},
      // A submission's data file is missing.
      {"data file missing",
       [this] {
         Disk(MakeLabel(300, 301, "ZKRLOAD"));
         Loaded(Person(300, "Gray", "Al"));
       },
       kZkrDatMissing},
      // The converted family file is missing.
      {"converted file missing",
       [this] {
         Disk(MakeLabel(300, 300, "ZKRLOAD"));
         Loaded(Person(300, "Gray", "Al"));
         std::filesystem::remove(TreeFile(300));
       },
       kZkrOutMissing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(stack_);
    std::filesystem::create_directories(stack_);
    for (const char* sub : {"Data", "Trees", "Received"}) {
      std::filesystem::remove_all(root_ + sub);
      std::filesystem::create_directories(root_ + sub);
    }
    if (c.shown == kZkrProcessedNot) Loaded(Person(300, "Gray", "Al"));
    c.make();
    const std::vector<std::string> before = Folders();
    boxes_.clear();
    // After the refused disk no further disk is there; its message is answered with Cancel.
    const std::string no_disk = ClassText(kZkrStackNoDisk);
    on_box_ = [no_disk](HWND, const std::string& text) {
      return text.find(no_disk) != std::string::npos ? IDCANCEL : 0;
    };
    EXPECT_EQ(Run({}), kZkrNone);
    EXPECT_TRUE(ShownClass(c.shown));
    // From severity 4 the message says that the data entry must stop.
    const bool stopped = std::any_of(boxes_.begin(), boxes_.end(), [](const std::string& b) {
      return b.rfind("The data entry must stop", 0) == 0;
    });
    EXPECT_EQ(stopped, Zkr_ErrorSeverity(c.shown) >= 4);
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(Exists(DataFile(300)));
    EXPECT_EQ(Folders(), before);
  }
}

TEST_F(EntryStage, ExitProgramOnAFolderStackEndsTheRunKilledWithNothingWritten) {
  Disk(MakeLabel(400, 401, "ZKRLOAD"));
  Loaded(Person(400, "Hale", "Jo"));
  Loaded(Person(401, "Hale", "Kim"));
  // Done for 400, then Exit Program for 401 (its question answered Yes).
  EXPECT_EQ(Run({Done, DialogScript::PressCancel}), kZkrNone);
  EXPECT_TRUE(killed_);
  EXPECT_TRUE(Rows().empty());
  EXPECT_TRUE(Exists(DataFile(400)));
  EXPECT_TRUE(Exists(DataFile(401)));
  EXPECT_EQ(Folders(), std::vector<std::string>{FolderOf(MakeLabel(400, 401, "ZKRLOAD"))});
  EXPECT_FALSE(SubmitterStream_FileHasStream(TreeFile(401).c_str()) == kZkrNone);
}

TEST_F(EntryStage, TheMasterSwitchMarksEveryRecordPrimaryAndCopiesNoContact) {
  Ini_PutString("Options", "ZKRin_Master", "1");
  Disk(MakeLabel(500, 501, "ZKRLOAD"));
  Loaded(Person(500, "Ives", "Lu"));
  SubmissionRecord bare = Person(501, "", "");
  for (char* text : {bare.address1, bare.city, bare.state, bare.zip, bare.phone}) text[0] = '\0';
  bare.mailing = 7;  // without the switch the previous record's mailing would replace it
  Loaded(bare);
  // The bare record's missing fields are not corrected.
  on_box_ = [](HWND, const std::string& text) {
    return text.find("Do you want to correct it?") != std::string::npos ? IDNO : 0;
  };
  std::string second_last = "?";
  ASSERT_EQ(Run({Done,
                 [&] {
                   second_last = Item(kEntryLastName);
                   Done();
                 }}),
            kZkrNone);
  EXPECT_EQ(second_last, "");
  const std::vector<std::string> rows = Rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].substr(0, rows[0].find("|None")),
            "00000500|0000000412|Ives|Lu|12 Oak Street|Yes");
  EXPECT_EQ(rows[1].substr(0, 27), "00000501|0000000007||||Yes|");
}

TEST_F(EntryStage, TheRunEndsAtOnceWhenNothingWaitsOrTheCustomerMapIsMissing) {
  // No disk was taken from the folder stack: the operator's Exit, as it were.
  Disk(MakeLabel(600, 600, "ZKRLOAD"));
  EXPECT_EQ(Run({}), kZkrStackEmpty);
  EXPECT_EQ(boxes_, std::vector<std::string>{Text(kZkrTextEntryNothingWaiting)});
  Loaded(Person(600, "Jay", "Mo"));
  std::filesystem::remove(folder_ + "/CUSTMAP.DAT");
  boxes_.clear();
  EXPECT_EQ(Run({}), kZkrNone);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("CUSTMAP.DAT"), std::string::npos) << boxes_[0];
  EXPECT_TRUE(Exists(DataFile(600)));
}

// One drive fed by hand: the operator gives each disk through the request dialog, OK or "Bad
// Disk", and the disk check and the answer settle whether the disk is bad.
class HandFedDisk : public EntryStage {
 protected:
  void SetUp() override {
    EntryStage::SetUp();
    drive_ = folder_ + "/drive";
    std::filesystem::create_directories(drive_);
    drives_use_mount_table("/dev/root / ext4 rw 0 0\n");
    drives_use_media_folder(drive_, -1);
  }
  void TearDown() override {
    drives_clear_media_folders();
    drives_use_mount_table("");
    EntryStage::TearDown();
  }
  // The disk in the drive; a bad one has every name of the write test taken.
  void Insert(const std::string& label, bool bad) {
    std::filesystem::remove_all(drive_);
    std::filesystem::create_directories(drive_);
    WriteFile(drive_ + "/TREE.GED", "0 HEAD\n");
    if (bad) {
      for (int i = 1; i <= 9; ++i) WriteFile(drive_ + "/ZKRLOAD" + std::to_string(i), "");
    }
    ASSERT_TRUE(SetVolumeLabel("D:\\", label.c_str()));
  }
  std::string DriveLabel() const {
    char label[64] = "";
    GetVolumeInformation("D:\\", label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0);
    return label;
  }
  static std::function<void()> Give(int button) {
    return [button] { PostMessage(GetActiveWindow(), WM_COMMAND, button, 0); };
  }
  std::string drive_;
};

TEST_F(HandFedDisk, TheBadDiskQuestionsDecideWhetherTheDiskIsEntered) {
  struct Case {
    bool bad;           // what the disk check finds
    int button;         // OK or Bad Disk
    int answer;         // to the question (0: none asked)
    unsigned question;  // 0: none
    unsigned message;   // shown after the answer (0: none)
    bool entered;       // the submission entered and the disk relabelled
  };
  const Case cases[] = {
      {false, kEntryDiskOk, 0, 0, 0, true},
      {true, kEntryDiskBad, 0, 0, 0, false},
      {true, kEntryDiskOk, IDYES, kZkrTextEntryIsItBad, 0, false},
      {true, kEntryDiskOk, IDNO, kZkrTextEntryIsItBad, kZkrTextEntryCheckBad, false},
      {false, kEntryDiskBad, IDNO, kZkrTextEntryIsItGood, 0, true},
      {false, kEntryDiskBad, IDYES, kZkrTextEntryIsItGood, kZkrTextEntryCheckGood, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "bad " << c.bad << " button " << c.button << " answer " << c.answer);
    for (const char* sub : {"Data", "Trees", "Received"}) {
      std::filesystem::remove_all(root_ + sub);
      std::filesystem::create_directories(root_ + sub);
    }
    const std::string label = MakeLabel(700, 700, "ZKRLOAD");
    Loaded(Person(700, "King", "Ned"));
    Insert(label, c.bad);
    boxes_.clear();
    on_box_ = [&](HWND, const std::string& text) {
      if (c.question != 0 && text == Text(c.question)) return c.answer;
      return 0;
    };
    std::deque<std::function<void()>> steps = {Give(c.button)};
    if (c.entered) {
      steps.push_back(Done);
    } else {
      steps.push_back(Give(kEntryDiskExit));  // the disk's files still wait: the next disk
    }
    steps.push_back(DialogScript::Nothing);
    DialogScript user(std::move(steps));
    EXPECT_EQ(ZkrEntry_Run(nullptr, "D:", false, &log_, &killed_), kZkrNone);
    EXPECT_EQ(Shown(c.question != 0 ? Text(c.question) : "-"), c.question != 0);
    if (c.message == kZkrTextEntryCheckGood) {
      EXPECT_TRUE(Shown("The disk " + label +
                        " reads as a good disk.  Look at the disk and give "
                        "it again."));
    } else if (c.message != 0) {
      EXPECT_TRUE(Shown(Text(c.message)));
    }
    // A disk that was settled bad is refused with DISK_BAD; one left unsettled without a word.
    EXPECT_EQ(ShownClass(kZkrDiskBad), !c.entered && c.message == 0);
    EXPECT_EQ(Rows().size(), c.entered ? 1u : 0u);
    EXPECT_EQ(Exists(DataFile(700)), !c.entered);
    EXPECT_EQ(DriveLabel(), c.entered ? MakeLabel(700, 700, "ZKRIN") : label);
  }
}

// Exit Program gives the disk back unentered: its files and label stay and none of its records
// reaches the day's file, so that when the disk is given again every submission goes in once.
TEST_F(HandFedDisk, ExitProgramGivesTheDiskBackAndItsRecordsGoInOnceWhenItIsEntered) {
  const std::string label = MakeLabel(900, 901, "ZKRLOAD");
  Loaded(Person(900, "Moss", "Pat"));
  Loaded(Person(901, "Moss", "Ray"));
  Insert(label, false);
  {
    // The disk given, 900 confirmed, Exit Program at 901; then Exit at the next request.
    DialogScript user({Give(kEntryDiskOk), Done, DialogScript::PressCancel, Give(kEntryDiskExit),
                       DialogScript::Nothing});
    EXPECT_EQ(ZkrEntry_Run(nullptr, "D:", false, &log_, &killed_), kZkrNone);
  }
  EXPECT_FALSE(killed_);
  EXPECT_TRUE(Rows().empty());
  // The disk was not finished: its data files and its label stay.
  EXPECT_TRUE(Exists(DataFile(900)));
  EXPECT_TRUE(Exists(DataFile(901)));
  EXPECT_EQ(DriveLabel(), label);

  // The same disk given again and entered whole.
  {
    DialogScript user({Give(kEntryDiskOk), Done, Done, DialogScript::Nothing});
    EXPECT_EQ(ZkrEntry_Run(nullptr, "D:", false, &log_, &killed_), kZkrNone);
  }
  const std::vector<std::string> rows = Rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].substr(0, 8), "00000900");
  EXPECT_EQ(rows[1].substr(0, 8), "00000901");
  EXPECT_FALSE(Exists(DataFile(900)));
  EXPECT_EQ(DriveLabel(), MakeLabel(900, 901, "ZKRIN"));
}

// A disk swapped before it is relabelled: the operator is asked for the submission's disk by its
// number and the submitter's name, its parts one blank apart.
TEST_F(HandFedDisk, AWrongDiskAtTheEndIsAskedForByTheSubmissionAndItsSubmitter) {
  const struct {
    const char* middle;
    const char* whose;
  } cases[] = {{"", " (Pat Moss)"}, {"Lee", " (Pat Lee Moss)"}};
  long number = 900;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.whose);
    ++number;
    const std::string label = MakeLabel(number, number, "ZKRLOAD");
    SubmissionRecord person = Person(number, "Moss", "Pat");
    std::strcpy(person.middle_name, c.middle);
    Loaded(person);
    Insert(label, false);
    boxes_.clear();
    on_box_ = [&](HWND, const std::string& text) {
      if (text.rfind("This is not the disk", 0) == 0) Insert(label, false);
      return 0;
    };
    const auto swap_then_confirm = [&] {
      Insert(MakeLabel(number + 50, number + 50, "ZKRLOAD"), false);
      Done();
    };
    std::deque<std::function<void()>> steps = {Give(kEntryDiskOk), swap_then_confirm,
                                               DialogScript::Nothing};
    // The day's file that the first case made is appended to.
    if (Exists(DayFile())) steps.push_front(Give(kZkrDbAppend));
    DialogScript user(std::move(steps));
    EXPECT_EQ(ZkrEntry_Run(nullptr, "D:", false, &log_, &killed_), kZkrNone);
    EXPECT_TRUE(Shown("This is not the disk of submission " + Stem(number) + c.whose +
                      ".\n\nPut that disk into the drive and press OK."));
    EXPECT_EQ(DriveLabel(), MakeLabel(number, number, "ZKRIN"));
  }
}

TEST_F(HandFedDisk, TheDiskInformationSaysWhatTheDiskIs) {
  struct Case {
    std::string label;
    bool bad;
    std::string shown;
  };
  const std::string loaded = MakeLabel(100, 104, "ZKRLOAD");
  const std::string open = MakeLabel(100, 100, "ZKRIN", true);
  const std::string volume = MakeLabel(100, 102, "MFBC");
  const Case cases[] = {
      {loaded, false, "Disk " + loaded + "\n\nStage: ZKRLOAD\nSubmissions 00000100 to 00000104"},
      {open, false,
       "Disk " + open + "\n\nStage: ZKRIN\nSubmissions from 00000100 on (open; 00000100 so far)"},
      {volume, false,
       "Disk " + volume +
           "\n\nA later volume of the multi-floppy backup of submission 00000100 (3 submissions)."},
      {"F9912310005", false,
       "Disk F9912310005\n\nVolume 5 of a multi-floppy backup made on 12/31/1999."},
      {"F0501020001", false, "Disk F0501020001\n\nThis is no loaded submission disk."},
      {"F0501029", false,
       "Disk F0501029\n\nVolume Unknown of a multi-floppy backup made on 01/02/2005."},
      {"HOLIDAY", false, "Disk HOLIDAY\n\nThis is no loaded submission disk."},
      {loaded, true, Text(kZkrTextInfoBad)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Insert(c.label, c.bad);
    boxes_.clear();
    // The disk given, then Exit at the next request.
    DialogScript user({Give(kEntryDiskOk), Give(kEntryDiskExit), DialogScript::Nothing});
    EXPECT_EQ(ZkrEntry_DiskInfo(nullptr, "D:", false), 1);
    EXPECT_EQ(ZkrEntry_DiskInfo(nullptr, "D:", false), 0);
    // A bad disk given with OK is first asked about (Yes by default).
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(boxes_.back(), c.shown);
  }
  // Without a drive letter the mode cannot start.
  boxes_.clear();
  EXPECT_EQ(ZkrEntry_DiskInfo(nullptr, stack_.c_str(), true), 0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("-P"), std::string::npos);
}

TEST_F(EntryStage, ZkrstageInRunsTheStageBehindItsIntakeGuard) {
  const std::string home = folder_ + "/home";
  std::filesystem::create_directories(home);
  WriteFile(home + "/" + Label(372), "[Directories]\nRoot=" + root_ + "\n");
  const std::string run = "GENVORA_HOME='" + home + "' '" + std::string(ZKRSTAGE_PROGRAM) +
                          "' IN -PC:" + stack_ + " -S 2>&1; echo exit=$?";
  const std::string marker = root_ + "ZKRIN.RUN";
  // The program folder has no customer map: the run ends at once, and its marker goes with it.
  Disk(MakeLabel(800, 800, "ZKRLOAD"));
  std::string out = CommandOutput(run);
  EXPECT_NE(out.find("exit=0"), std::string::npos) << out;
  EXPECT_FALSE(Exists(marker));
  // The stage's log and its summary line are kept in files of their own.
  EXPECT_NE(Bytes(ZkrFolder_Group2(kZkrNoGroup) + "ZKRIN.LOG").find("ZKRIN"), std::string::npos);
  EXPECT_FALSE(Bytes(ZkrFolder_Group2(kZkrNoGroup) + "ZKRIN.SUM").empty());
  // A marker left behind: the question is answered Cancel and the stage does not run.
  WriteFile(marker, "");
  Loaded(Person(800, "Lane", "Oz"));
  out = CommandOutput(run);
  EXPECT_NE(out.find("exit=1"), std::string::npos) << out;
  EXPECT_TRUE(Exists(marker));
  EXPECT_TRUE(Exists(DataFile(800)));
  EXPECT_EQ(Folders(), std::vector<std::string>{FolderOf(MakeLabel(800, 800, "ZKRLOAD"))});
  // The daily run's marker refuses the stage as well.
  std::filesystem::remove(marker);
  WriteFile(root_ + "ZKRDAILY.RUN", "");
  out = CommandOutput(run);
  EXPECT_NE(out.find("exit=1"), std::string::npos) << out;
  EXPECT_FALSE(Exists(marker));
  // Without the production folders no stage runs.
  std::filesystem::remove_all(root_ + "TooNew");
  out = CommandOutput(run);
  EXPECT_NE(out.find("exit=" + std::to_string(602 % 256)), std::string::npos) << out;
}

}  // namespace
