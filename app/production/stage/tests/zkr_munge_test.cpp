// The MUNGE stage as an operator runs it: the volume number, the list of submissions and the
// run's options asked in their dialogs, the status dialog's counters, the volume's run log, and
// the trees it leaves at their three levels for the INDEX stage, which then packs them. The
// list reader's separators and comments, and the checks before a file is worked on, as tables.
#include "app/production/stage/zkr_munge.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/names/stored_name.h"
#include "app/production/stage/tests/index_stage_fixture.h"
#include "app/production/zkr_submission.h"
#include "app/production/zkr_submitter.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/store/family_file.h"
#include "platform/win/window.h"

namespace {

class MungeStageTest : public IndexStageTest {
 protected:
  void SetUp() override {
    IndexStageTest::SetUp();
    books40_ = folder_ + "/40Books/";
    temp_ = folder_ + "/Temp/";
    source_ = folder_ + "/in/";
    for (const std::string& f : {books40_, temp_, source_}) std::filesystem::create_directories(f);
    Ini_PutString("Directories", "40Books", books40_.c_str());
    Ini_PutString("Directories", "Temp", temp_.c_str());
    Ini_PutString("Options", "ZKRsanity_MinInds", "3");
    zkr_folders_reset();
  }
  void TearDown() override {
    for (const char* key : {"40Books", "Temp"}) Ini_PutString("Directories", key, nullptr);
    Ini_PutString("Options", "ZKRsanity_MinInds", nullptr);
    IndexStageTest::TearDown();
  }


  // The operator's run of the stage over the list: the volume, the list file, the production
  // options; the run log closed; then the counters of the status dialog as
  // "processed/skipped/errors/warnings".
  int Run(unsigned volume, const std::string& list, std::string* counters) {
    DialogScript user({[volume] {
                         SetDlgItemText(GetActiveWindow(), kCdNumEdit,
                                        std::to_string(volume).c_str());
                         DialogScript::PressOk();
                       },
                       [list] { DialogScript::EnterName(list); },
                       [] {
                         SendMessage(GetActiveWindow(), WM_COMMAND, kCdOptionsProduction, 0);
                         DialogScript::PressOk();
                       },
                       // The run log, shown when the run had problems, is read and closed.
                       [] { PostMessage(GetActiveWindow(), WM_CLOSE, 0, 0); },
                       [counters] {
                         HWND status = GetActiveWindow();
                         char text[64];
                         std::string out;
                         for (int id : {kMungeProcessed, kMungeSkipped, kMungeErrors,
                                        kMungeWarnings}) {
                           GetDlgItemText(status, id, text, sizeof text);
                           out += (out.empty() ? "" : "/") + std::string(text);
                         }
                         *counters = out;
                         DialogScript::PressOk();
                       }});
    std::int32_t cancelled = 0;
    return ZkrMunge_Stage(nullptr, 0, &cancelled, ZkrStageLog_Global());
  }

  std::string books40_, temp_, source_;
};

TEST_F(MungeStageTest, AVolumesSubmissionsAreProcessedLoggedAndLeftForTheIndexStage) {
  // Twenty people, so that the standardization's share of changes that marks a tree as bogus
  // data is more than nothing.
  const char* given[] = {"Anna", "Brigit", "Carl", "Dora", "Emil", "Frida", "Gustav", "Hilda",
                         "Ivar", "Johanna", "Karl", "Lena", "Magnus", "Nora", "Olof", "Petra",
                         "Rolf", "Sara", "Tore"};
  int year = 1800;
  for (const char* name : given) NewPerson(std::string(name) + " Quill", year += 3);
  NewPerson("Ulla Quill", 1990);  // may be living: privatized
  Reopen();
  WriteFile(source_ + "00001201.GVX", Bytes(path_));
  // A family file without individuals fails its sanity check.
  {
    FamilyFile* empty = DB_CreateDefault((source_ + "00001202.GVX").c_str());
    ASSERT_NE(empty, nullptr);
    DB_Close(empty);
  }
  // The intake gave both their submitter record, as the production options verify.
  for (const std::int32_t number : {1201, 1202}) {
    SubmissionRecord record{};
    ZkrData_Init(&record, number);
    record.entered = 1;
    std::snprintf(record.last_name, sizeof record.last_name, "Quill");
    ASSERT_EQ(SubmitterStream_WriteFile((source_ + Stem(number) + ".GVX").c_str(), &record, false),
              kZkrNone);
  }
  // Processed before: the finished tree already stands in Done.
  WriteFile(source_ + "00001203.GVX", Bytes(path_));
  WriteFile(done_ + "00001203.GVX", "finished earlier");
  const std::string list = source_ + "RUN.LST";
  WriteFile(list, "# volume 1\r\n" + source_ + "00001201.GVX\r\n, ;" + source_ +
                      "00001202.GVX\r\n" + source_ + "NOTES.TXT\n" + source_ + "00001203.GVX\r\n" +
                      source_ + "00001204.GVX\r\n");

  std::string counters;
  ASSERT_EQ(Run(1, list, &counters), 1);
  // One processed; one skipped (and warned of); the empty tree, the text file and the missing
  // file are errors.
  EXPECT_EQ(counters, "1/1/3/1");
  ASSERT_FALSE(boxes_.empty());
  EXPECT_NE(boxes_.back().find("Problems logged: 4,"), std::string::npos) << boxes_.back();
  EXPECT_EQ(viewer_opened, 1) << "the run log is shown";

  // The run log: one line per problem, the skipped tree as a notice.
  const std::vector<std::string> log = DoneLines("MUNG0001.TXT");
  ASSERT_EQ(log.size(), 4u) << testing::PrintToString(log);
  EXPECT_EQ(log[0].rfind("00001202", 0), 0u) << log[0];
  EXPECT_NE(log[0].find("Error"), std::string::npos);
  EXPECT_NE(log[2].find("Notice"), std::string::npos) << log[2];

  // The tree at its three levels, where the INDEX stage looks for them: the oldest in Done.
  int level = 28;
  for (const std::string& folder : {done_, cd40_, files50_}) {
    int version = 0;
    FamilyFile* tree = DB_OpenPath((folder + "00001201.GVX").c_str(), &version);
    ASSERT_NE(tree, nullptr) << folder;
    EXPECT_EQ(version, level++) << folder;
    DB_Close(tree);
  }
  EXPECT_EQ(Bytes(done_ + "00001203.GVX"), "finished earlier");
  EXPECT_FALSE(Exists(temp_ + "00001201.TMP")) << "no working copy stays";
  // The volume's index records (one per individual) and its contents record, read back.
  const std::vector<std::string> index = Independent("index", done_ + "INDX0001.ZKR");
  ASSERT_EQ(index.size(), 20u) << (index.empty() ? "" : index[0]);
  EXPECT_EQ(Field(index[0], "first"), "1201");
  const std::vector<std::string> contents = Independent("contents", done_ + "CONT0001.ZKR");
  ASSERT_EQ(contents.size(), 1u);
  EXPECT_EQ(Field(contents[0], "submission"), "1201");
  EXPECT_EQ(Field(contents[0], "individuals"), "20");

  // The INDEX stage takes the volume from here.
  boxes_.clear();
  ASSERT_EQ(RunStage(0, 1), 1);
  for (const std::string& folder : {done_, cd40_, files50_}) {
    EXPECT_TRUE(Exists(folder + "V0001T0001.OMS")) << folder;
  }
}

TEST_F(MungeStageTest, TheListSkipsSeparatorsAndCommentsAndKeepsAWholeLine) {
  const std::string list = source_ + "RUN.LST";
  WriteFile(list, "  ,;\r\n#comment\r\n/a/one.gvx\r\n\r\n;/b/two, three.gvx\n#x\n/c/last.gvx");
  MungeJob job;
  std::snprintf(job.list, sizeof job.list, "%s", list.c_str());
  std::vector<std::string> entries;
  char entry[kMungeListEntryMax + 1];
  while (ZkrMunge_ListNext(&job, entry)) entries.emplace_back(entry);
  EXPECT_EQ(entries, (std::vector<std::string>{"/a/one.gvx", "/b/two, three.gvx", "/c/last.gvx"}));
  WriteFile(list, "\r\n ;, \r\n");
  job.list_at = 0;
  EXPECT_FALSE(ZkrMunge_ListNext(&job, entry));
  // A list that is gone ends the run with CD_INPUT.
  std::filesystem::remove(list);
  ErrorFrame frame;
  EXPECT_NE(frame.Run([&] { ZkrMunge_ListNext(&job, entry); }), 0);
  ErrorClear();
}

TEST_F(MungeStageTest, FilesAreCheckedBeforeTheWork) {
  WriteFile(source_ + "00000001.GVX", std::string(64, 'x'));
  WriteFile(source_ + "00000002.GVX", std::string(64, 'x'));
  WriteFile(done_ + "00000002.TMP", "in work");
  WriteFile(source_ + "00000003.GVX", std::string(4096, 'x'));
  WriteFile(source_ + "00000004.TXT", "text");
  MungeJob job;
  std::snprintf(job.work, sizeof job.work, "%s", done_.c_str());
  job.max_size = 1024;
  job.options.flags[kCdBogonRejection] = 1;
  struct Case {
    const char* name;
    ZkrError expected;
  };
  for (const Case& c : {Case{"00000001.GVX", kZkrNone}, Case{"00000002.GVX", kZkrTreeProcessed},
                        Case{"00000003.GVX", kZkrTreeSanityLarge},
                        Case{"00000004.TXT", kZkrFileNonSubmission},
                        Case{"00000005.GVX", kZkrFileNotFound}}) {
    char path[kMungePathSize];
    std::snprintf(path, sizeof path, "%s%s", source_.c_str(), c.name);
    EXPECT_EQ(ZkrMunge_CheckFile(&job, path), c.expected) << c.name;
  }
}

}  // namespace
