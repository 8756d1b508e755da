// The trigger-text checker over small generated trees: one tree with a trigger word planted in
// each kind of text, its worksheet read back by an independent reader (Python's csv module,
// tab-separated) line by line; the note excerpt's rule over a table; the marriage without
// spouses; the line's room; no report folder; calls for another submission.
#include "app/production/zkr_triggers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/names/prefs.h"
#include "app/production/tests/support/bogon_tree.h"
#include "app/production/zkr_files.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/marriage.h"

namespace {

constexpr std::uint32_t kSubmission = 77;

class TriggersTest : public BogonTreeTest {
 protected:
  void SetUp() override {
    BogonTreeTest::SetUp();
    report_ = folder_slash_ + "BOGNTRIG.TXT";
    ASSERT_EQ(ZkrTrig_Open(&checker_, folder_slash_.c_str()), kZkrNone);
  }
  void TearDown() override {
    ZkrTrig_Close(&checker_);
    BogonTreeTest::TearDown();
  }
  // One submission as the munge stage checks it.
  void Check(const std::vector<std::uint32_t>& marriages) {
    int active = 0;
    ASSERT_EQ(ZkrTrig_Begin(&checker_, kSubmission, file_, &active), kZkrNone);
    ASSERT_EQ(active, 1);
    for (const std::uint32_t id : People()) {
      ASSERT_EQ(ZkrTrig_CheckIndividual(&checker_, kSubmission, file_, id), kZkrNone);
    }
    for (const std::uint32_t m : marriages) {
      ASSERT_EQ(ZkrTrig_CheckMarriage(&checker_, kSubmission, file_, m), kZkrNone);
    }
    ASSERT_EQ(ZkrTrig_CheckSources(&checker_, kSubmission, file_), kZkrNone);
    ASSERT_EQ(ZkrTrig_Finish(&checker_, kSubmission), kZkrNone);
  }

  TriggerChecker checker_;
  std::string report_;
};

TEST_F(TriggersTest, EveryKindOfTextWritesItsWorksheetLine) {
  const std::uint32_t john = Person("John Shit Quill", kSexMale, 1850);
  const std::uint32_t ann = Person("Ann Abbot", kSexFemale, 1855);
  const std::uint32_t ruth = Person("Ruth Quill", kSexFemale, 1880);
  const std::uint32_t m = Family(john, ann, {ruth});
  const std::uint32_t empty = Family(0, 0);
  Ind_SetFactLine(file_, ann, IND_MEDICAL, u"a whore of a cough");
  CustomFact(ann, "Nickname", "the cunt");
  Note(ruth, "Ruth went to school in Leeds. Fuck knows why; she married early.");
  Caption(ruth, "Ruth at the asshole fair");
  Mrg_SetFactLine(file_, empty, MRG_LINE_0, u"bullshit town");
  Source("Letters", SRC_COMMENTS, "Pure motherfucker");
  Prefs_SetLabelText(file_, 15, kPrefKindLabel, "Wife", "whore");
  Check({m, empty});
  ZkrTrig_Close(&checker_);

  const std::string note = "Ruth went to school in Leeds. Fuck knows why; she married early.";
  const std::vector<std::string> expected = {
      "5|shit|John Shit Quill|IND_NAME|John Shit Quill|TRIGGERTEXTEND",
      "5|whore|Ann Abbot|IND_MEDICAL|a whore of a cough|TRIGGERTEXTEND",
      "5|cunt|Ann Abbot|Nickname|the cunt|TRIGGERTEXTEND",
      "5|fuck|Ruth Quill|IND_ATTCHS|" + note + "|TRIGGERTEXTEND",
      "5|asshole|Ruth Quill|ATTCH_CAPTION|Ruth at the asshole fair|TRIGGERTEXTEND",
      "5|bullshit|Mrg Number " + std::to_string(empty) + "|MRG_LINE_0|bullshit town|TRIGGERTEXTEND",
      // The same line again as the marriage fact's, named by the fact's label.
      "5|bullshit|Mrg Number " + std::to_string(empty) + "|Marriage|bullshit town|TRIGGERTEXTEND",
      "6|00000077|motherfucker|MASTER_SRC|SRC_COMMENTS|"
      "Trigger text in Letters, SRC_COMMENTS: motherfucker|TRIGGERTEXTEND",
      "2|PREFERENCE|Trigger text in , LABELPREFS_WIFE: whore",
      "2|PREFERENCE TEXT|whore",
  };
  EXPECT_EQ(Independent("tabbed", report_), expected);
  // Every line ends with CR LF.
  EXPECT_EQ(ReportLines(report_).size(), expected.size());
}

TEST(TrigNoteExcerpt, TheExcerptAroundTheMatch) {
  std::string thousand;
  for (int i = 0; thousand.size() < 1000; ++i) thousand += static_cast<char>('a' + i % 26);
  std::string at200 = thousand;
  at200.replace(200, 4, "SHIT");
  std::string at10 = thousand;
  at10.replace(10, 4, "shit");
  std::string near_end = thousand;
  near_end.replace(990, 4, "shit");
  const struct {
    std::string note;
    std::string matches;
    std::string excerpt;
  } cases[] = {
      {at200, "shit", at200.substr(136, 128)},
      {at10, "shit", at10.substr(0, 128)},
      {"short note: shit", "shit", "short note: shit"},
      {near_end, "shit", near_end.substr(926, 74)},  // the rest of the note from p - 64
      {at200, "fuck, shit", "CANNOT RETRIEVE SUBSTRING, SEE NOTES."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ZkrTrig_NoteExcerpt(c.note, c.matches), c.excerpt) << c.matches;
  }
}

TEST_F(TriggersTest, TwoWordsOfANoteCannotBeFoundTogether) {
  Note(Person("John Quill"), "shit here and fuck there");
  Check({});
  EXPECT_EQ(ReportLines(report_),
            (std::vector<std::string>{"fuck, shit\tJohn Quill\tIND_ATTCHS\t"
                                      "CANNOT RETRIEVE SUBSTRING, SEE NOTES.\tTRIGGERTEXTEND"}));
}

TEST_F(TriggersTest, ALongTextIsCutToTheLinesRoom) {
  const std::uint32_t john = Person("John Quill");
  std::u16string text = u"shit ";
  text.append(700, u'x');
  Ind_SetFactLine(file_, john, IND_DEATH_CAUSE, text.c_str());
  Check({});
  const std::vector<std::string> lines = ReportLines(report_);
  ASSERT_EQ(lines.size(), 1u);
  const std::string tail = "\tTRIGGERTEXTEND";
  ASSERT_GT(lines[0].size(), tail.size());
  EXPECT_EQ(lines[0].size() - tail.size(), kTrigLineRoom);
  EXPECT_EQ(lines[0].substr(0, 38), "shit\tJohn Quill\tIND_DEATH_CAUSE\tshit x");
  EXPECT_EQ(lines[0].substr(lines[0].size() - tail.size()), tail);
}

TEST_F(TriggersTest, OtherWritersAreDeniedTheWorksheetAlsoAfterAFinish) {
  Note(Person("John Quill"), "shit");
  const auto others_may_write = [&] {
    const int fd = Zkr_OpenRetry(report_.c_str(), kZkrOpenWrite | kZkrOpenExclusive, 0);
    if (fd >= 0) Zkr_CloseRetry(fd, 0);
    return fd >= 0;
  };
  EXPECT_FALSE(others_may_write());
  Check({});
  EXPECT_FALSE(others_may_write());
  ZkrTrig_Close(&checker_);
  EXPECT_TRUE(others_may_write());
}

TEST_F(TriggersTest, NoFolderMakesTheCheckerInactive) {
  ZkrTrig_Close(&checker_);
  ASSERT_EQ(ZkrTrig_Open(&checker_, nullptr), kZkrNone);
  int active = 1;
  ASSERT_EQ(ZkrTrig_Begin(&checker_, kSubmission, file_, &active), kZkrNone);
  EXPECT_EQ(active, 0);
  EXPECT_FALSE(std::filesystem::exists(report_));
}

TEST_F(TriggersTest, AnEmptyWorksheetIsDeletedAndCallsForAnotherSubmissionWriteNothing) {
  Note(Person("John Quill"), "shit");
  int active = 0;
  ASSERT_EQ(ZkrTrig_Begin(&checker_, kSubmission, file_, &active), kZkrNone);
  FamilyFile* other = reinterpret_cast<FamilyFile*>(&checker_);
  EXPECT_EQ(ZkrTrig_CheckIndividual(&checker_, kSubmission + 1, file_, 1), kZkrBogonSync);
  EXPECT_EQ(ZkrTrig_CheckIndividual(&checker_, kSubmission, other, 1), kZkrBogonSync);
  EXPECT_EQ(ZkrTrig_CheckMarriage(&checker_, 1, file_, 1), kZkrBogonSync);
  EXPECT_EQ(ZkrTrig_CheckSources(&checker_, kSubmission, other), kZkrBogonSync);
  EXPECT_EQ(ZkrTrig_Finish(&checker_, 1), kZkrBogonSync);
  EXPECT_TRUE(std::filesystem::exists(report_));
  EXPECT_EQ(ZkrTrig_Close(&checker_), kZkrNone);
  EXPECT_FALSE(std::filesystem::exists(report_));
  EXPECT_EQ(ZkrTrig_Close(&checker_), kZkrBogonCant);  // closed already: no list
}

}  // namespace
