/*
 * Exercises the checks that stop a load or an intake run from starting over unfinished work, and
 * some helpers for summary lines, submission names and file extensions. A guard test puts small
 * marker and data files below the fixture's root, calls the guard, and then looks at the return
 * value (0 to go on, 1 to stop), the recorded message boxes and the files left on disk. The user's
 * choice in OK/Cancel boxes comes from answer_, set before the call.
 */
#include "app/production/zkr_guards.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/production/tests/support/production_test.h"
#include "app/production/zkr_files.h"
#include "app/production/zkr_folders.h"
#include "platform/win/message_box.h"
#include "wrapper/ini.h"

namespace fs = std::filesystem;

namespace {

struct Box {
  std::string text;
  UINT type;
};

// A production root with its folders, and the message boxes of the guards recorded and answered.
class ZkrGuardsTest : public ProductionTest {
 protected:
  void SetUp() override {
    ProductionTest::SetUp();
    root_ = Path("root") + "/";
    Ini_PutString("Directories", "Root", root_.c_str());
    zkr_folders_reset();
    for (const char* sub : {"Data", "Trees/00000000", "Received/00000000", "Problems", "TooNew"}) {
      fs::create_directories(root_ + sub);
    }
    set_message_box_answerer([this](HWND owner, LPCSTR text, LPCSTR, UINT type) {
      EXPECT_EQ(owner, nullptr);
      EXPECT_NE(type & MB_TASKMODAL, 0u);
      boxes_.push_back({text, type});
      // Just the OK/Cancel boxes take the test's answer. A box with other buttons gets IDOK, so
      // setting answer_ to IDCANCEL changes nothing for plain notices.
      return (type & MB_TYPEMASK) == MB_OKCANCEL ? answer_ : IDOK;
    });
  }
  void TearDown() override {
    // The answerer holds this, so it is removed before the fixture goes away.
    set_message_box_answerer(nullptr);
    zkr_folders_reset();
    ProductionTest::TearDown();
  }
  void Write(const std::string& relative, const std::string& text) {
    std::ofstream(root_ + relative, std::ios::binary) << text;
  }
  bool Exists(const std::string& relative) const { return fs::exists(root_ + relative); }

  std::string root_;
  std::vector<Box> boxes_;
  int answer_ = IDOK;
};

TEST_F(ZkrGuardsTest, SequenceWithoutMarkerOrWithMarkerAheadGoesOnSilently) {
  Write("SEQUENCE.DAT", "00000012\r\n");
  EXPECT_EQ(ZkrLoad_CheckSequence(), 0);
  Write("SEQUENCE.LOD", "00000012\r\n");  // the same number: the last load ended before taking one
  EXPECT_EQ(ZkrLoad_CheckSequence(), 0);
  Write("SEQUENCE.LOD", "0000");  // too short to be read: no verdict
  EXPECT_EQ(ZkrLoad_CheckSequence(), 0);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(ZkrGuardsTest, MissingSequenceFileAndTooBigAGapStopTheLoad) {
  EXPECT_EQ(ZkrLoad_CheckSequence(), 1);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].text.find("There is no SEQUENCE.DAT file"), std::string::npos);
  EXPECT_EQ(boxes_[0].type & MB_ICONMASK, MB_ICONSTOP);

  boxes_.clear();
  // The gap is 10 - 7 = 3. The next test lets 9 - 7 = 2 through to the question, so a gap of three
  // is already too many, and nothing may be moved or deleted.
  Write("SEQUENCE.DAT", "00000010");
  Write("SEQUENCE.LOD", "00000007");
  Write("Data/00000007.SUB", "x");
  EXPECT_EQ(ZkrLoad_CheckSequence(), 1);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].text.find("The gap between 00000007 - 00000010 is too big."),
            std::string::npos);
  EXPECT_TRUE(Exists("Data/00000007.SUB"));
  EXPECT_TRUE(Exists("SEQUENCE.LOD"));
}

TEST_F(ZkrGuardsTest, KilledLoadMovesTheFilesOfItsNumbersToProblemsOnOk) {
  // The suspect numbers run from the marker up to, but not including, the sequence number: 7 and
  // 8, since 9 is what the next load will take.
  Write("SEQUENCE.DAT", "00000009");
  Write("SEQUENCE.LOD", "00000007");
  Write("Data/00000007.SUB", "data 7");
  Write("Trees/00000000/00000008.GVX", "tree 8");
  Write("Received/00000000/00000007.FBC", "received 7");
  Write("Received/00000000/00000007", "no extension");
  Write("Data/00000009.SUB", "the next load's number");
  // Begins with the eight digits of 00000007 but has a ninth, so matching by prefix alone would
  // move it by mistake.
  Write("Data/000000070.SUB", "another number");

  // Cancel brings three boxes, the warning, the question and a closing notice, and must leave
  // files and marker in place. That is what lets the same state be used again with OK below.
  answer_ = IDCANCEL;
  EXPECT_EQ(ZkrLoad_CheckSequence(), 1);
  ASSERT_EQ(boxes_.size(), 3u);
  EXPECT_NE(boxes_[0].text.find("The files with the sequence 00000007 - 00000008 may be bad."),
            std::string::npos);
  EXPECT_EQ(boxes_[1].type & MB_TYPEMASK, MB_OKCANCEL);
  EXPECT_EQ(boxes_[2].type & MB_ICONMASK, MB_ICONEXCLAMATION);
  EXPECT_TRUE(Exists("Data/00000007.SUB"));
  EXPECT_TRUE(Exists("SEQUENCE.LOD"));

  answer_ = IDOK;
  EXPECT_EQ(ZkrLoad_CheckSequence(), 0);
  for (const char* moved : {"00000007.SUB", "00000008.GVX", "00000007.FBC", "00000007"}) {
    EXPECT_TRUE(Exists(std::string("Problems/") + moved)) << moved;
  }
  std::ifstream in(root_ + "Problems/00000008.GVX");
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "tree 8");
  EXPECT_FALSE(Exists("Data/00000007.SUB"));
  EXPECT_FALSE(Exists("Trees/00000000/00000008.GVX"));
  EXPECT_TRUE(Exists("Data/00000009.SUB"));
  EXPECT_TRUE(Exists("Data/000000070.SUB"));
  EXPECT_FALSE(Exists("SEQUENCE.LOD"));
}

TEST_F(ZkrGuardsTest, AFileThatCannotBeMovedIsKeptWithTheMarker) {
  Write("SEQUENCE.DAT", "00000008");
  Write("SEQUENCE.LOD", "00000007");
  Write("Data/00000007.SUB", "the only copy");
  Write("Problems/00000007.SUB", "an earlier problem");  // the move refuses to replace it
  Write("Trees/00000000/00000007.GVX", "tree 7");
  // The failed move does not end the work: the tree file still reaches Problems. The return is 1
  // and the marker stays, so the next check finds the same range again and the file left behind is
  // not forgotten.
  EXPECT_EQ(ZkrLoad_CheckSequence(), 1);
  EXPECT_TRUE(Exists("Data/00000007.SUB"));
  EXPECT_TRUE(Exists("Problems/00000007.GVX"));
  EXPECT_TRUE(Exists("SEQUENCE.LOD"));
  EXPECT_NE(boxes_.back().text.find("Can't move"), std::string::npos);
  EXPECT_EQ(boxes_.back().type & MB_ICONMASK, MB_ICONSTOP);
}

TEST_F(ZkrGuardsTest, IntakeGuardCreatesItsMarkerAndRefusesBesideTheDailyRun) {
  char marker[kZkrPathSize];
  EXPECT_EQ(ZkrIn_CheckRunning(marker), 0);
  EXPECT_EQ(std::string(marker), root_ + "ZKRIN.RUN");
  EXPECT_TRUE(Exists("ZKRIN.RUN"));
  EXPECT_TRUE(boxes_.empty());

  answer_ = IDCANCEL;
  EXPECT_EQ(ZkrIn_CheckRunning(marker), 1);
  answer_ = IDOK;
  EXPECT_EQ(ZkrIn_CheckRunning(marker), 0);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_NE(boxes_[0].text.find("ZKRIn is processing"), std::string::npos);
  EXPECT_TRUE(Exists("ZKRIN.RUN"));

  boxes_.clear();
  // An empty file is enough, as its presence is what counts. ZKRIN.RUN exists too, yet the single
  // box speaks of the daily run, and the return is 1 although answer_ is IDOK.
  Write("ZKRDAILY.RUN", "");
  EXPECT_EQ(ZkrIn_CheckRunning(marker), 1);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].text.find("ZKRDaily is processing"), std::string::npos);
  EXPECT_EQ(boxes_[0].type & MB_ICONMASK, MB_ICONSTOP);
}

TEST_F(ZkrGuardsTest, SummaryLinesGoToTheirFilesWithTheCountersInOrder) {
  ZkrStageLog log{};
  ZkrStageLog_Open(&log, "ZKRLOAD");
  // With no path set the log cannot be written, but the counts are added all the same: 1 + 10, 2 +
  // 20, 3 + 30 and 4 + 40 give the 11, 22, 33 and 44 found in the summaries below.
  EXPECT_EQ(ZkrStageLog_AddCounts(&log, 1, 2, 3, 4), kZkrLogWrite);
  EXPECT_EQ(ZkrStageLog_LoadSummary(&log, 0), kZkrLogWrite);
  EXPECT_FALSE(Exists("Trees/ZKRLOAD.SUM"));

  fs::create_directories(Path("munge"));
  ASSERT_TRUE(ZkrStageLog_SetPath(&log, Path("munge/stage.log").c_str()));
  EXPECT_EQ(ZkrStageLog_AddCounts(&log, 10, 20, 30, 40), kZkrNone);
  EXPECT_EQ(ZkrStageLog_LoadSummary(&log, 5), kZkrNone);
  EXPECT_EQ(ZkrStageLog_InSummary(&log, false), kZkrNone);
  EXPECT_EQ(ZkrStageLog_InSummary(&log, true), kZkrNone);
  EXPECT_EQ(ZkrStageLog_MungeSummary(&log), kZkrNone);

  // Empty columns are kept, and the text after the last tab is added once the loop ends: a, two
  // tabs and b give three fields, the middle one empty.
  auto fields = [](const std::string& line) {
    std::vector<std::string> out;
    std::size_t at = 0;
    for (std::size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1) {
      out.push_back(line.substr(at, tab - at));
    }
    out.push_back(line.substr(at));
    return out;
  };
  const auto load = Lines(root_ + "Trees/ZKRLOAD.SUM");
  ASSERT_EQ(load.size(), 1u);
  const auto f = fields(load[0]);
  ASSERT_EQ(f.size(), 9u);
  EXPECT_EQ(f[0], "LOAD");
  EXPECT_EQ(f[1].size(), 10u);  // mm/dd/yyyy
  EXPECT_EQ(f[2].size(), 8u);   // hh:mm:ss
  EXPECT_EQ(std::vector<std::string>(f.begin() + 5, f.end()),
            (std::vector<std::string>{"44", "33", "22", "11"}));

  const auto in = Lines(root_ + "Trees/ZKRIN.SUM");
  ASSERT_EQ(in.size(), 2u);
  const auto entry = fields(in[0]);
  EXPECT_EQ(std::vector<std::string>(entry.begin() + 5, entry.end()),
            (std::vector<std::string>{"22", "11", "ENTRY"}));
  EXPECT_EQ(fields(in[1]).back(), "DISK INFORMATION");

  // This summary goes beside the stage log, while the load and intake summaries go to Trees below
  // the root.
  const auto munge = Lines(Path("munge/ZKRMUNGE.SUM"));
  ASSERT_EQ(munge.size(), 1u);
  EXPECT_EQ(fields(munge[0])[0], "MUNGE");
  EXPECT_EQ(fields(munge[0]).back(), "11");
  EXPECT_TRUE(Lines(log.path).empty());  // summaries are no stage-log lines
}

TEST_F(ZkrGuardsTest, SubmissionNamesGiveTheirNumberAndDate) {
  struct Case {
    const char* name;
    bool ok;
    int number;
    int year, month, day;
  };
  // A name is F, two digits each for year, month and day, and a four-digit number, or one single
  // digit in the short form. The day is held to 1 to 31 without regard to the month: 29 February
  // 2069 is accepted though 2069 is no leap year.
  const Case cases[] = {
      {"F9912310005", true, 5, 1999, 12, 31},
      {"F9912317", true, 0, 1999, 12, 31},  // the short form
      {"F0012310005", true, 5, 2000, 12, 31},  // two-digit years below 70 are this century's
      {"F6902299999", true, 9999, 2069, 2, 29},
      {"F7001010001", true, 1, 1970, 1, 1},
      {"F991231X", false, 0, 0, 0, 0},      // the short form ends in a digit
      {"F9912310000", false, 0, 0, 0, 0},   // number 0 only in the short form
      {"F9913010001", false, 0, 0, 0, 0},   // month 13
      {"F9900010001", false, 0, 0, 0, 0},   // day 0
      {"F9912320001", false, 0, 0, 0, 0},   // day 32
      {"G9912310005", false, 0, 0, 0, 0},
      {"F991231000", false, 0, 0, 0, 0},    // 10 characters
      {"F99123100051", false, 0, 0, 0, 0},  // 12 characters
      {"F99-2310005", false, 0, 0, 0, 0},
      {"", false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // 9999 is the highest number a name can hold, so finding 0xFFFF still there proves that a
    // refused name wrote nothing to number.
    std::uint16_t number = 0xFFFF;
    PackedDate date = 0;
    EXPECT_EQ(Zkr_ParseSubmissionName(c.name, &number, &date), c.ok) << c.name;
    if (!c.ok) {
      EXPECT_EQ(number, 0xFFFF) << c.name;
      continue;
    }
    EXPECT_EQ(number, c.number) << c.name;
    EXPECT_EQ(DateGetYear(date_low(date), date_high(date)), c.year) << c.name;
    EXPECT_EQ(DateGetMonth(date_low(date), date_high(date)), c.month) << c.name;
    EXPECT_EQ(DateGetDay(date_low(date), date_high(date)), c.day) << c.name;
  }
  EXPECT_TRUE(Zkr_ParseSubmissionName("F9912310005", nullptr, nullptr));
}

TEST_F(ZkrGuardsTest, NumberedExtensionsNameTheLaterParts) {
  // Part 1 keeps the extension; from part 2 on, its first letter is followed by the part in two
  // digits. Leading dots, none or several, come out as one. The buffer can be reused because each
  // result is compared before the next call.
  char out[8];
  EXPECT_STREQ(Zkr_NumberedExt(".GVX", 1, out), ".GVX");
  EXPECT_STREQ(Zkr_NumberedExt(".GVX", 2, out), ".G02");
  EXPECT_STREQ(Zkr_NumberedExt("FBC", 3, out), ".F03");
  EXPECT_STREQ(Zkr_NumberedExt("..FBC", 12, out), ".F12");
}

}  // namespace
