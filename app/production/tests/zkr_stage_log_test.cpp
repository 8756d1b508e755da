#include "app/production/zkr_stage_log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/production/tests/support/production_test.h"

namespace {

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream in(line);
  std::string field;
  while (std::getline(in, field, '\t')) out.push_back(field);
  return out;
}

std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%m/%d/%Y", &local);
  return text;
}

class ZkrStageLogTest : public ProductionTest {
 protected:
  void SetUp() override {
    ProductionTest::SetUp();
    log_ = ZkrStageLog_Global();
    ZkrStageLog_Open(log_, "MUNGE");
    path_ = Path("stage.log");
  }
  ZkrStageLog* log_ = nullptr;
  std::string path_;
};

TEST_F(ZkrStageLogTest, LinesCarryTheHeadAndTheirBodyInTheFileAndTheRunLog) {
  ASSERT_TRUE(ZkrStageLog_SetPath(log_, path_.c_str()));
  struct Case {
    int kind;
    long code;
    const char* kind_text;
    const char* shown_code;
    std::string body;
  };
  const Case cases[] = {
      {kZkrLogStart, 7, "START", "7", "Log MUNGE started on " + Today()},
      {kZkrLogEnd, -1, "END", "0", "Log MUNGE ended on " + Today()},  // -1 and -2 show as 0
      {kZkrLogNote, -2, "NOTE", "0", "Note"},
      {kZkrLogCounts, 12, "COUNTS", "12", "Counts: 12 0 0 0"},
      {4, 1, "STEP 1", "1", "Step 1 done"},
      {9, 1, "STEP 6", "1", "Step 6 done"},
      {kZkrLogDate, 0, "DATE", "0", "Date: " + Today()},
      {kZkrLogMark, 3, "MARK", "3", "Mark"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ZkrStageLog_Write(log_, c.kind, c.code), kZkrNone) << c.kind;
  }
  EXPECT_EQ(ZkrStageLog_WriteCounts(log_, kZkrLogCounts, 5, 6, 7, 8), kZkrNone);

  const std::vector<std::string> lines = Lines(path_);
  ASSERT_EQ(lines.size(), std::size(cases) + 1);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::vector<std::string> f = Fields(lines[i]);
    ASSERT_EQ(f.size(), 6u) << lines[i];
    EXPECT_EQ(f[0], cases[i].kind_text);
    EXPECT_EQ(f[1], "MUNGE");    // the name the log was opened with
    EXPECT_EQ(f[2], Today());    // the date it was opened, never 1970
    EXPECT_EQ(f[3].size(), 8u);  // hh:mm:ss
    EXPECT_EQ(f[4], cases[i].shown_code);
    EXPECT_EQ(f[5], cases[i].body);
  }
  EXPECT_EQ(Fields(lines.back())[5], "Counts: 5 6 7 8");
  // Every line reached the run log too, after its "STARTING LOG".
  std::vector<std::string> expected{"STARTING LOG"};
  expected.insert(expected.end(), lines.begin(), lines.end());
  EXPECT_EQ(RunLogMessages(), expected);
}

TEST_F(ZkrStageLogTest, ErrorAndSourceLinesNeedAFileAndLogWriteIsNeverLogged) {
  // Without a file: ordinary lines reach the run log alone; error lines go nowhere.
  EXPECT_EQ(ZkrStageLog_Write(log_, kZkrLogNote, 0), kZkrNone);
  EXPECT_EQ(ZkrStageLog_Error(log_, kZkrFileRead, 4), kZkrLogWrite);
  EXPECT_EQ(ZkrStageLog_SourceError(log_, "munge.cpp", 12, "ZKRerrors"), kZkrLogWrite);
  EXPECT_EQ(RunLogMessages().size(), 2u);  // STARTING LOG and the note

  ASSERT_TRUE(ZkrStageLog_SetPath(log_, path_.c_str()));
  Zkr_SetErrorText(kZkrFileRead, "/in/a.ged");
  EXPECT_EQ(ZkrStageLog_Error(log_, kZkrFileRead, 4), kZkrNone);
  EXPECT_EQ(ZkrStageLog_SourceError(log_, "munge.cpp", 12, "ZKRerrors"), kZkrNone);
  EXPECT_EQ(ZkrStageLog_Error(log_, kZkrLogWrite, 4), kZkrNone);  // nothing written
  // Source lines have their own routine; unknown kinds have no head.
  EXPECT_EQ(ZkrStageLog_Write(log_, kZkrLogSource, 0), kZkrLogWrite);
  EXPECT_EQ(ZkrStageLog_Write(log_, 15, 0), kZkrLogWrite);
  EXPECT_EQ(ZkrStageLog_Write(log_, -1, 0), kZkrLogWrite);

  const std::vector<std::string> lines = Lines(path_);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(Fields(lines[0])[0], "ERROR");
  EXPECT_EQ(Fields(lines[0])[4], "4");
  EXPECT_EQ(Fields(lines[0])[5], "The file cannot be read: /IN/A.GED");
  EXPECT_EQ(Fields(lines[1])[0], "SOURCE");
  EXPECT_EQ(Fields(lines[1])[5], "Error in the program at munge.cpp line 12 (ZKRerrors)");

  // Raising UNKNOWN leaves its place in the process-wide log.
  EXPECT_EQ(Raised([] { Zkr_Error(kZkrUnknown, "stage.cpp", 99); }), kZkrUnknown);
  EXPECT_EQ(Fields(Lines(path_).back())[5],
            "Error in the program at stage.cpp line 99 (ZKRerrors)");
  ZkrStageLog_SetPath(log_, "");
  EXPECT_EQ(Raised([] { Zkr_Error(kZkrUnknown, "stage.cpp", 100); }), kZkrUnknown);
  EXPECT_EQ(Lines(path_).size(), 3u);
}

TEST_F(ZkrStageLogTest, SystemErrorLinesNameThePlaceAndTheError) {
  ASSERT_TRUE(ZkrStageLog_SetPath(log_, path_.c_str()));
  errno = ENOENT;
  ZkrLog_DosError("load.cpp", 40);
  errno = EACCES;
  ZkrLog_WinError("load.cpp", 41);
  ZkrLog_Exception("load.cpp", 42, 0xC0000005ul);
  const std::vector<std::string> lines = Lines(path_);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(Fields(lines[0])[0], "SYSTEM");
  EXPECT_EQ(Fields(lines[0])[5], "load.cpp line 40: System error 2 (-1 -1 -1)");
  EXPECT_EQ(Fields(lines[1])[5], "load.cpp line 41: System error: Permission denied (13)");
  EXPECT_EQ(Fields(lines[2])[5], "load.cpp line 42: Exception C0000005");
}

// Each step of an append that can fail: the stage gets a class with the log's path as the
// reference, and goes on; lines already in the file stay.
TEST_F(ZkrStageLogTest, AFailingAppendReturnsAClassWithThePathAndTheStageGoesOn) {
  ASSERT_EQ(ZkrStageLog_Append(path_.c_str(), "first"), kZkrNone);  // created: the first line
  EXPECT_EQ(Lines(path_), std::vector<std::string>{"first"});

  std::filesystem::create_directory(Path("a folder"));
  struct Case {
    const char* what;
    std::string path;
    ZkrError expected;
  };
  const Case cases[] = {
      {"the log is a folder", Path("a folder"), kZkrLogWrite},
      {"the log's folder is missing", Path("missing/stage.log"), kZkrFileNotFound},
      {"the log's folder is a file", path_ + "/stage.log", kZkrFileNotFound},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ZkrStageLog_Append(c.path.c_str(), "line"), c.expected) << c.what;
    std::string upper = c.path;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    ASSERT_NE(Zkr_ErrorReference(c.expected), nullptr) << c.what;
    EXPECT_EQ(Zkr_ErrorReference(c.expected), upper) << c.what;
  }

  // Another writer holds the file: this one fails rather than mix its line in.
  const int other = open(path_.c_str(), O_WRONLY);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX), 0);
  EXPECT_EQ(ZkrStageLog_Append(path_.c_str(), "second"), kZkrLogWrite);
  close(other);

  // Through a stage log the failure comes back as its class; the stage goes on.
  ASSERT_TRUE(ZkrStageLog_SetPath(log_, Path("a folder").c_str()));
  EXPECT_EQ(ZkrStageLog_Write(log_, kZkrLogNote, 0), kZkrLogWrite);
  EXPECT_EQ(ErrorGet(), 0);
  EXPECT_EQ(Lines(path_), std::vector<std::string>{"first"});
  EXPECT_EQ(boxes_, 0);

  // A path the record cannot hold is refused, not cut to another file's name.
  EXPECT_FALSE(ZkrStageLog_SetPath(log_, std::string(300, 'x').c_str()));
  EXPECT_STREQ(log_->path, "");
}

}  // namespace
