// The INDEX stage run as the operator runs it (the CD number dialog, then the progress dialog):
// a volume whose records share numbers, hold two trees of one name and name submissions of the
// exclusion list; a run with packing skipped; a run without problems; Cancel asked and honoured;
// the held exclusion list; the elapsed time's rounding.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/online/oms_submit_packed.h"
#include "app/production/stage/tests/index_stage_fixture.h"
#include "app/production/zkr_files.h"

namespace {

using IndexStage = IndexStageTest;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST_F(IndexStage, TreesAreNumberedByNameAfterSharedNumbersDuplicatesAndExclusions) {
  // Records 0 and 1 share submission 30 (one tree, its first record's title); 10 and 20 share a
  // name; 1234 and 5678 are excluded by the list; the token x names no submission.
  WriteVolume(7,
              {Tree(30, "Baker"), Tree(30, "Baker second record"), Tree(20, "Abbott"),
               Tree(1234, "Aaron"), Tree(10, "Abbott", 2), Tree(5678, "Able")},
              {Person(10, "Abbott", "Anna", 1), Person(30, "Baker", "Carl", 2),
               Person(20, "Abbott", "Emil", 3), Person(1234, "Aaron", "Dora", 4),
               Person(999, "Nobody", "Known", 5)});
  WriteFile(done_ + "EXCLUDE.TXT", "1234, 5678.GVX;\r\nx\n");
  for (const int n : {10, 20, 30, 1234}) WriteFile(done_ + Stem(n) + ".GVX", "tree " + Stem(n));
  WriteFile(cd40_ + Stem(20) + ".GVX", "level 40 of 20");

  ASSERT_EQ(RunStage(0, 7, {DialogScript::PressOk, DialogScript::Nothing}), 1);

  // Tree numbers: Abbott (10), Abbott (20), Baker (30); the excluded trees are left out.
  const std::vector<std::string> contents = DoneLines("CONT0007.TXT");
  ASSERT_EQ(contents.size(), 3u);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Abbott", "10"}, {"Abbott", "20"}, {"Baker", "30"}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(Column(contents[i], 0), std::to_string(i + 1)) << contents[i];
    EXPECT_EQ(Column(contents[i], 1), expected[i].first) << contents[i];
    EXPECT_EQ(Column(contents[i], 2), expected[i].second) << contents[i];
  }
  EXPECT_EQ(DoneLines("TREE0007.TXT"),
            (std::vector<std::string>{"V0007T0001.OMS", "V0007T0002.OMS", "V0007T0003.OMS"}));
  // The book list holds the tree with further books, under its tree number.
  const std::vector<std::string> books = Lines(books_ + "BOOK0007.TXT");
  ASSERT_EQ(books.size(), 1u);
  EXPECT_EQ(Column(books[0], 1), "1") << books[0];

  // Each packed file carries its tree's position and unpacks to its family file; the excluded
  // submission's family file is not packed.
  const std::vector<std::pair<std::string, std::string>> packed = {
      {done_ + "V0007T0001.OMS", "tree " + Stem(10)},
      {done_ + "V0007T0002.OMS", "tree " + Stem(20)},
      {cd40_ + "V0007T0002.OMS", "level 40 of 20"},
      {done_ + "V0007T0003.OMS", "tree " + Stem(30)}};
  for (const auto& [path, bytes] : packed) {
    const std::string out = folder_ + "/unpacked";
    std::uint32_t kind = 99;
    ASSERT_EQ(OmsSubmit_UnpackFile(out.c_str(), path.c_str(), &kind), kZkrNone) << path;
    EXPECT_EQ(Bytes(out), bytes) << path;
    EXPECT_EQ(kind, static_cast<std::uint32_t>(path[path.size() - 5] - '1')) << path;
  }
  EXPECT_TRUE(Exists(done_ + Stem(1234) + ".GVX"));
  EXPECT_FALSE(Exists(done_ + Stem(1234) + ".OMS"));
  EXPECT_TRUE(Exists(done_ + Stem(10) + ".GVX")) << "without -D the family files stay";

  // The individuals of the numbered trees, under volume and tree; the excluded and the unknown
  // submission's people are left out.
  const std::vector<std::string> index = DoneLines("INDX0007.TXT");
  ASSERT_EQ(index.size(), 3u);
  const std::vector<std::vector<std::string>> people = {
      {"Abbott", "Anna", "7", "0001", "1"}, {"Baker", "Carl", "7", "0003", "2"},
      {"Abbott", "Emil", "7", "0002", "3"}};
  for (std::size_t i = 0; i < people.size(); ++i) {
    for (int c = 0; c < 5; ++c) EXPECT_EQ(Column(index[i], c), people[i][c]) << index[i];
  }

  // The problem log: the duplicate name (72, naming the first tree) and the two excluded trees
  // (73), all notices; it was shown in the viewer, and the summary counted them.
  const std::vector<std::string> log = DoneLines("PROB0007.TXT");
  ASSERT_EQ(log.size(), 3u) << Text("PROB0007.TXT");
  EXPECT_TRUE(log[0].rfind(Stem(20), 0) == 0 && Contains(log[0], "Notice") &&
              Contains(log[0], Stem(10)))
      << log[0];
  EXPECT_TRUE(Contains(log[1], Stem(1234)) && Contains(log[1], "Notice")) << log[1];
  EXPECT_TRUE(Contains(log[2], Stem(5678)) && Contains(log[2], "Notice")) << log[2];
  EXPECT_EQ(viewer_opened, 1);
  ASSERT_FALSE(boxes_.empty());
  EXPECT_TRUE(Contains(boxes_.back(), "Problems logged: 3,")) << boxes_.back();
}

TEST_F(IndexStage, SkippingPackingStillNamesAnEarlierRunsPackedFilesAndACleanRunLeavesNoLog) {
  WriteVolume(2, {Tree(41, "Young"), Tree(40, "Ellis")},
              {Person(40, "Ellis", "Frida", 1), Person(41, "Young", "Ivar", 2)});
  WriteFile(done_ + Stem(40) + ".GVX", "family file 40");
  WriteFile(done_ + Stem(41) + ".GVX", "family file 41");
  // A packed file that an earlier run left for submission 41.
  WriteFile(done_ + Stem(41) + ".OMS", "packed earlier");

  ASSERT_EQ(RunStage(kZkrIndexSkipPacking, 2, {DialogScript::PressOk, DialogScript::Nothing}), 1);
  // Nothing was packed; the earlier packed file got its tree's name (Young is tree 2), and 40's
  // missing packed file is one notice, shown in the viewer.
  EXPECT_TRUE(Exists(done_ + Stem(40) + ".GVX"));
  EXPECT_FALSE(Exists(done_ + Stem(40) + ".OMS"));
  EXPECT_EQ(Bytes(done_ + "V0002T0002.OMS"), "packed earlier");
  EXPECT_FALSE(Exists(done_ + "V0002T0001.OMS"));
  EXPECT_EQ(DoneLines("PROB0002.TXT").size(), 1u) << Text("PROB0002.TXT");
  EXPECT_EQ(viewer_opened, 1);

  // The same volume packed: no problem at all, so no log on disk and no viewer.
  std::filesystem::remove(done_ + "V0002T0002.OMS");
  std::filesystem::remove(done_ + "PROB0002.TXT");
  viewer_opened = 0;
  ASSERT_EQ(RunStage(kZkrIndexDeleteFamilyFiles, 2), 1);
  EXPECT_FALSE(Exists(done_ + "PROB0002.TXT"));
  EXPECT_EQ(viewer_opened, 0);
  EXPECT_TRUE(Exists(done_ + "V0002T0001.OMS"));
  EXPECT_TRUE(Exists(done_ + "V0002T0002.OMS"));
  EXPECT_FALSE(Exists(done_ + Stem(40) + ".GVX")) << "-D deletes the packed family files";
  // The earlier run's files were offered for deletion, each with its own question.
  int questions = 0;
  for (const std::string& b : boxes_) questions += Contains(b, "exists already") ? 1 : 0;
  EXPECT_EQ(questions, 5);
}

TEST_F(IndexStage, CancelIsAskedAndOnlyAYesStopsTheRun) {
  WriteVolume(3, {Tree(50, "Keller")}, {Person(50, "Keller", "Hilda", 1)});
  WriteFile(done_ + Stem(50) + ".GVX", "family file 50");
  // The contents text of an earlier run: its replace question is where the operator presses
  // Cancel on the progress dialog.
  for (const int answer : {IDNO, IDYES}) {
    WriteFile(done_ + "CONT0003.TXT", "old\r\n");
    std::filesystem::remove(done_ + "PROB0003.TXT");
    int asked = 0;
    on_box_ = [&](HWND owner, const std::string& text) {
      if (Contains(text, "CONT0003.TXT")) PostMessage(owner, WM_COMMAND, IDCANCEL, 0);
      if (text == Zkr_String(kZkrTextAskCancel)) {
        ++asked;
        return answer;
      }
      return 0;
    };
    viewer_opened = 0;
    const std::size_t before = boxes_.size();
    const int result =
        RunStage(0, 3,
                 answer == IDYES
                     ? std::deque<std::function<void()>>{DialogScript::PressOk, DialogScript::Nothing}
                     : std::deque<std::function<void()>>{DialogScript::Nothing});
    EXPECT_EQ(asked, 1);
    if (answer == IDNO) {
      EXPECT_EQ(result, 1);
      EXPECT_EQ(DoneLines("CONT0003.TXT").size(), 1u);
      EXPECT_TRUE(Exists(done_ + "V0003T0001.OMS"));
      EXPECT_FALSE(Exists(done_ + "PROB0003.TXT"));
      std::filesystem::remove(done_ + "V0003T0001.OMS");
    } else {
      EXPECT_EQ(result, 0);
      EXPECT_FALSE(Exists(done_ + "V0003T0001.OMS")) << "the run stopped before packing";
      const std::vector<std::string> log = DoneLines("PROB0003.TXT");
      ASSERT_EQ(log.size(), 1u);
      EXPECT_TRUE(Contains(log[0], "Fatal") && Contains(log[0], "stopped")) << log[0];
      EXPECT_EQ(viewer_opened, 1);
      bool told = false;
      for (std::size_t i = before; i < boxes_.size(); ++i) told |= Contains(boxes_[i], "stopped");
      EXPECT_TRUE(told);
    }
  }
}

TEST_F(IndexStage, WithoutADoneSettingTheOperatorPicksAFamilyFileInTheFolder) {
  Ini_PutString("Directories", "Done", nullptr);
  WriteVolume(4, {Tree(60, "Ingram")}, {Person(60, "Ingram", "Ivar", 1)});
  WriteFile(done_ + Stem(60) + ".GVX", "family file 60");
  // A cancelled pick ends the stage before any file is touched.
  ASSERT_EQ(RunStage(0, 4, {DialogScript::PressCancel, DialogScript::Nothing}), 0);
  EXPECT_FALSE(Exists(done_ + "CONT0004.TXT"));
  ASSERT_EQ(RunStage(0, 4,
                     {[&] { DialogScript::EnterName(done_ + Stem(60) + ".GVX"); },
                      DialogScript::Nothing}),
            1);
  EXPECT_TRUE(Exists(done_ + "V0004T0001.OMS"));
  EXPECT_EQ(DoneLines("INDX0004.TXT").size(), 1u);
}

TEST_F(IndexStage, AHeldExclusionListIsTriedABoundedNumberOfTimes) {
  WriteFile(done_ + "EXCLUDE.TXT", "1\n");
  const int held = Zkr_OpenRetry((done_ + "EXCLUDE.TXT").c_str(), kZkrOpenRead | kZkrOpenExclusive,
                                 kZkrRetryPause);
  ASSERT_GE(held, 0);
  zkr_index_set_exclusion_pause(0);
  IndexRun run;
  std::snprintf(run.done, sizeof run.done, "%s", done_.c_str());
  TreeTable_Init(&run.table, 1);
  EXPECT_EQ(ZkrIndex_ApplyExclusions(&run), kZkrTreeIndexing);
  ::close(held);
  // Released, the list is read.
  TreeEntry entry;
  entry.submission = 1;
  ASSERT_EQ(TreeTable_Append(&run.table, entry), kZkrNone);
  ASSERT_EQ(ZkrIndex_ApplyExclusions(&run), kZkrNone);
  TreeTable_Get(&run.table, 0, &entry);
  EXPECT_EQ(entry.excluded, 1);
}

TEST(IndexStageTime, TheElapsedTimeIsRoundedToTenthsOfAnHour) {
  struct Case {
    std::uint32_t ms;
    int hours, tenths;
  };
  const Case cases[] = {
      {0, 0, 0},
      {29 * 1000, 0, 0},                          // half a minute rounds to none
      {(1 * 3600 + 57 * 60 + 40) * 1000, 1, 9},   // 1 h 58 min: 10 tenths, kept at 9
      {(2 * 3600 + 3 * 60) * 1000, 2, 1},         // 3 minutes: half a tenth rounds up
      {(2 * 3600 + 2 * 60) * 1000, 2, 0},
      {(59 * 60 + 30) * 1000 - 1, 1, 0},          // a part of a second counts as a second
  };
  for (const Case& c : cases) {
    int hours = -1, tenths = -1;
    ZkrStage_Elapsed(c.ms, &hours, &tenths);
    EXPECT_EQ(hours, c.hours) << c.ms;
    EXPECT_EQ(tenths, c.tenths) << c.ms;
  }
}

}  // namespace
