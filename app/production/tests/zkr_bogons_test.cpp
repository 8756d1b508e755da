// The bogus-data checker over small generated trees, walked as the munge stage walks them (the
// stage's limits: 1 bad word, 1 fictional name, 1 animal word and half the individuals for young
// parents, every match collected): clean trees and trees with one planted finding each, the
// report read back line by line, the verdict's table of limits, the question about an old
// report, and calls for another submission.
#include "app/production/zkr_bogons.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/names/prefs.h"
#include "app/production/tests/support/bogon_tree.h"
#include "app/production/zkr_strings.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_links.h"
#include "app/records/marriage.h"
#include "app/store/family_file.h"
#include "platform/win/message_box.h"

namespace {

// Notice spells this number out as "00001234", so the two must change together.
constexpr std::uint32_t kSubmission = 1234;

// A test plants a tree, lets Check walk it and reads the report back. open_ tells TearDown whether
// the checker still needs closing, so a test that closes it must clear the flag. marriages_ holds
// the marriages Check will visit.
class BogonsTest : public BogonTreeTest {
 protected:
  void SetUp() override {
    BogonTreeTest::SetUp();
    // Run number 0, which Open passes, gives this name.
    report_ = folder_slash_ + "BOGN0000.TXT";
  }
  void TearDown() override {
    // Closed before the base fixture removes the folder that holds the report.
    if (open_) ZkrBogon_Close(&checker_);
    BogonTreeTest::TearDown();
  }
  void Open(HWND parent = nullptr) {
    // A failed ASSERT leaves only this helper, not the test; open_ then stays false and TearDown
    // closes nothing.
    ASSERT_EQ(ZkrBogon_Open(&checker_, folder_slash_.c_str(), 0, parent), kZkrNone);
    open_ = true;
  }
  // One submission as the munge stage checks it; the verdict.
  ZkrError Check(bool check_submitter = false) {
    // A test that needs other arguments opens the checker itself and sets open_ beforehand.
    if (!open_) Open();
    EXPECT_EQ(ZkrBogon_Begin(&checker_, kSubmission, file_, check_submitter), kZkrNone);
    const std::vector<std::uint32_t> people = People();
    // Whole-number division: 4 people give 2, 5 also give 2, and a single person gives 0, a limit
    // that is always reached.
    const std::uint32_t parent_limit = static_cast<std::uint32_t>(people.size()) * 50 / 100;
    // Must follow Begin, which on its own makes the checker stop at a record's first finding.
    EXPECT_EQ(ZkrBogon_SetLimits(&checker_, kSubmission, file_, 1, 1, 1, parent_limit, false),
              kZkrNone);
    for (const std::uint32_t id : people) {
      EXPECT_EQ(ZkrBogon_CheckIndividual(&checker_, kSubmission, file_, id), kZkrNone);
    }
    // Only marriages made through Couple are visited; one made with Family directly would be
    // passed over.
    for (const std::uint32_t m : marriages_) {
      EXPECT_EQ(ZkrBogon_CheckMarriage(&checker_, kSubmission, file_, m), kZkrNone);
    }
    EXPECT_EQ(ZkrBogon_CheckSources(&checker_, kSubmission, file_), kZkrNone);
    return ZkrBogon_Finish(&checker_, kSubmission);
  }
  std::uint32_t Couple(std::uint32_t husband, std::uint32_t wife,
                       const std::vector<std::uint32_t>& children = {}) {
    marriages_.push_back(Family(husband, wife, children));
    return marriages_.back();
  }
  // A plain tree of four: two parents and two children of sound ages.
  void Plain() {
    // In a new file the four get the numbers 1 to 4: John, Ann, Ruth, Tom. The braces around the
    // children fix the order in which they are made. The tests plant notes and facts by these
    // numbers. The parents are 25 to 32 at the births, so no age is reported.
    const std::uint32_t father = Person("John Quill", kSexMale, 1850);
    const std::uint32_t mother = Person("Ann Abbot", kSexFemale, 1855);
    Couple(father, mother,
           {Person("Ruth Quill", kSexFemale, 1880), Person("Tom Quill", kSexMale, 1882)});
  }
  static std::string Warning(const std::string& text) { return "Warning: " + text; }
  // The text is string 9104 + message, so 75 reads string 9179, with its "%s" replaced by the
  // submission number. A string without "%s" would make replace throw. 75 sums up trigger text, 76
  // fictional names, 77 animal words or young parents.
  static std::string Notice(unsigned message) {
    return "Notice: " +
           std::string(Zkr_String(9104 + message))
               .replace(std::string(Zkr_String(9104 + message)).find("%s"), 2, "00001234");
  }

  BogonChecker checker_;
  bool open_ = false;
  std::string report_;
  std::vector<std::uint32_t> marriages_;
};

TEST_F(BogonsTest, ACleanTreePassesAndItsEmptyReportIsDeleted) {
  Plain();
  Source("Parish register of Leeds", SRC_COMMENTS, "Baptisms 1850-1890");
  Note(1, "Born in Leeds, a weaver like his father.");
  EXPECT_EQ(Check(), kZkrNone);
  EXPECT_EQ(checker_.findings, 0u);
  EXPECT_TRUE(std::filesystem::exists(report_));  // run 0 writes BOGN0000.TXT
  EXPECT_EQ(ZkrBogon_Close(&checker_), kZkrNone);
  // Already closed here, so TearDown must not close it a second time.
  open_ = false;
  EXPECT_FALSE(std::filesystem::exists(report_));
}

// One planted finding each; the class it gives with the stage's limits and the report's lines.
TEST_F(BogonsTest, EachKindOfFindingClassesTheTree) {
  struct Case {
    const char* what;
    // Run after Plain, so a case can count on people 1 to 4 and on marriages_[0], which does not
    // exist yet when the table is built.
    std::function<void()> plant;
    ZkrError verdict;
    // The whole report in order: the warnings as the records are walked, then the summaries.
    std::vector<std::string> lines;
  };
  // In the first case the note has "whore" before "shit" but the line names them the other way
  // round, so matches are not listed in the order of the text. "drunk" is not reported.
  const std::vector<Case> cases = {
      {"bad words in a note, the one before a hyphen too",
       [this] { Note(1, "He was a drunk and a whore-monger, a real shit."); },
       kZkrTreeBogonTrigger,
       {Warning("Trigger text in John Quill, IND_ATTCHS: shit, whore"), Notice(75)}},
      {"a famous name without a birth",
       [this] { Person("Julius Caesar"); },
       kZkrTreeBogonFictional,
       {Warning("Famous person \"Julius Caesar\" born before 1400 for Julius Caesar in (no file)"),
        Notice(76)}},
      {"a fictional name",
       [this] { Person("Sherlock Holmes", kSexMale, 1854); },
       kZkrTreeBogonFictional,
       {Warning("Fictional name \"Sherlock Holmes\" for Sherlock Holmes in (no file)"),
        Notice(76)}},
      {"an animal word in a name",
       [this] { Person("Rex the Dog"); },
       kZkrTreeBogonAnimal,
       {Warning("Animal word in the name \"Rex the Dog\" for Rex the Dog in (no file)"),
        Notice(77)}},
      {"a bad word in a master source",
       [this] { Source("Family papers", SRC_AUTHOR, "Old Asshole Quill"); },
       kZkrTreeBogonTrigger,
       {Warning("Trigger text in Family papers, SRC_AUTHOR: asshole"), Notice(75)}},
      {"a bad word in a user-defined fact",
       [this] { CustomFact(2, "Hobby", "talking shit"); },
       kZkrTreeBogonTrigger,
       {Warning("Trigger text in Ann Abbot, (no file): shit"), Notice(75)}},
      {"a bad word in a scrapbook caption",
       [this] { Caption(3, "Ruth, the little cunt"); },
       kZkrTreeBogonTrigger,
       {Warning("Trigger text in Ruth Quill, ATTCH_CAPTION: cunt"), Notice(75)}},
      {"a bad word in a death cause",
       [this] { Ind_SetFactLine(file_, 4, IND_DEATH_CAUSE, u"fuck knows"); },
       kZkrTreeBogonTrigger,
       {Warning("Trigger text in Tom Quill, IND_DEATH_CAUSE: fuck"), Notice(75)}},
      {"a bad word in a marriage note, credited to the husband",
       [this] { MarriageNote(marriages_[0], "married in a bullshit hurry"); },
       kZkrTreeBogonTrigger,
       {Warning("Trigger text in John Quill, MRG_ATTCHS: bullshit"), Notice(75)}},
      {"a bad word in a label preference",
       [this] { Prefs_SetLabelText(file_, 14, kPrefKindLabel, "Husband", "whore"); },
       kZkrTreeBogonTrigger,
       {Warning("Trigger text in , LABELPREFS_HUSBAND: whore"), Notice(75)}},
      {"bad words and an animal word: 77, with both summaries",
       [this] {
         // Star becomes person 5, so her line follows Ann's although she is planted first. The
         // verdict is the animal class even though trigger text was found too.
         Person("Star the Mare");
         Note(2, "shit");
       },
       kZkrTreeBogonAnimal,
       {Warning("Trigger text in Ann Abbot, IND_ATTCHS: shit"),
        Warning("Animal word in the name \"Star the Mare\" for Star the Mare in (no file)"),
        Notice(75), Notice(77)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Plain();
    c.plant();
    EXPECT_EQ(Check(), c.verdict);
    ASSERT_EQ(ZkrBogon_Close(&checker_), kZkrNone);
    // Makes the next Check open the checker again, on a new report.
    open_ = false;
    EXPECT_EQ(ReportLines(report_), c.lines);
    // The next case starts on a new file and a new report.
    std::filesystem::remove(report_);
    // Numbers from the old file mean nothing in the next one, and Check would still visit them.
    marriages_.clear();
    DB_Close(file_);
    file_ = nullptr;
    std::filesystem::remove(path_);
    // A file made anew starts its numbering again, which the numbers used in the cases rely on.
    file_ = DB_CreateDefault(path_.c_str());
    ASSERT_NE(file_, nullptr);
  }
}

TEST_F(BogonsTest, YoungParentsClassTheTreeOnlyWhenTheyReachHalfOfIt) {
  // Four individuals: the limit is 2. One mother of 12 is reported but passes.
  const std::uint32_t father = Person("John Quill", kSexMale, 1850);
  const std::uint32_t mother = Person("Ann Abbot", kSexFemale, 1868);
  const std::uint32_t child = Person("Ruth Quill", kSexFemale, 1880);
  Couple(father, mother, {child});
  // Tom belongs to no family here; he only brings the count to four, which makes the limit 4 * 50
  // / 100 = 2.
  Person("Tom Quill", kSexMale, 1882);
  EXPECT_EQ(Check(), kZkrNone);
  EXPECT_EQ(checker_.counts[kBogonCountParentAge], 1u);
  EXPECT_EQ(ReportLines(report_),
            (std::vector<std::string>{Warning(
                "Parent Ann Abbot (Ann Abbot) too young at a child's birth, in (no file)")}));
  // A father of 10 makes two of four.
  Born(father, 1870);
  // The same open checker runs a second time. Begin starts the counts afresh: with the mother's
  // finding carried over there would be 3, not 2.
  EXPECT_EQ(Check(), kZkrTreeBogonAnimal);
  EXPECT_EQ(checker_.counts[kBogonCountParentAge], 2u);
}

TEST_F(BogonsTest, TheVerdictComparesEachCountWithItsLimit) {
  Plain();
  Open();
  // A count classes the tree once it is equal to its limit: 3 fictional names pass a limit of 4,
  // and 4 do not. Each kind that reaches its limit adds its summary, and the verdict is the last
  // class reached, so trigger text, a fictional name and two young parents together give the
  // animal class. In the last case 5 bad words stay under 9 and leave no summary.
  const struct {
    std::uint32_t counts[4];  // bad words, fictional, animal words, parent ages
    std::uint32_t limits[4];
    ZkrError verdict;
    std::vector<unsigned> summaries;
  } cases[] = {
      {{0, 0, 0, 0}, {1, 1, 1, 2}, kZkrNone, {}},
      {{1, 0, 0, 0}, {1, 1, 1, 2}, kZkrTreeBogonTrigger, {75}},
      {{0, 3, 0, 0}, {1, 4, 1, 2}, kZkrNone, {}},
      {{0, 4, 0, 0}, {1, 4, 1, 2}, kZkrTreeBogonFictional, {76}},
      {{0, 0, 0, 1}, {1, 1, 1, 2}, kZkrNone, {}},
      {{0, 0, 0, 0}, {1, 1, 1, 0}, kZkrTreeBogonAnimal, {77}},  // a limit of 0 is always reached
      {{2, 1, 0, 2}, {1, 1, 1, 2}, kZkrTreeBogonAnimal, {75, 76, 77}},
      {{5, 0, 1, 0}, {9, 1, 1, 2}, kZkrTreeBogonAnimal, {77}},
  };
  for (const auto& c : cases) {
    // The checker stays open through all cases, so the report is emptied by its path and each case
    // reads only its own lines.
    std::filesystem::resize_file(report_, 0);
    ASSERT_EQ(ZkrBogon_Begin(&checker_, kSubmission, file_, false), kZkrNone);
    ASSERT_EQ(ZkrBogon_SetLimits(&checker_, kSubmission, file_, c.limits[0], c.limits[1],
                                 c.limits[2], c.limits[3], false),
              kZkrNone);
    // Set after Begin, which clears the counts. No record is checked, so the verdict rests on
    // these numbers alone.
    for (int kind = 0; kind < kBogonCountKinds; ++kind) checker_.counts[kind] = c.counts[kind];
    EXPECT_EQ(ZkrBogon_Finish(&checker_, kSubmission), c.verdict);
    std::vector<std::string> expected;
    for (const unsigned summary : c.summaries) expected.push_back(Notice(summary));
    EXPECT_EQ(ReportLines(report_), expected);
  }
}

TEST_F(BogonsTest, BeginAloneStopsEachRecordAtItsFirstFinding) {
  Plain();
  Note(1, "shit and more shit, fuck");
  // Planted after the note yet reported in its place: the checker's order of fields decides, not
  // the order of planting.
  Ind_SetFactLine(file_, 1, IND_MEDICAL, u"whore");
  Open();
  // SetLimits is left out on purpose. The limits Begin leaves behind are reached by a single bad
  // word.
  ASSERT_EQ(ZkrBogon_Begin(&checker_, kSubmission, file_, false), kZkrNone);
  ASSERT_EQ(ZkrBogon_CheckIndividual(&checker_, kSubmission, file_, 1), kZkrNone);
  ASSERT_EQ(ZkrBogon_CheckIndividual(&checker_, kSubmission, file_, 2), kZkrNone);
  EXPECT_EQ(ZkrBogon_Finish(&checker_, kSubmission), kZkrTreeBogonTrigger);
  // The text fields come before the note; the first match alone is named.
  EXPECT_EQ(ReportLines(report_),
            (std::vector<std::string>{Warning("Trigger text in John Quill, IND_MEDICAL: whore"),
                                      Notice(75)}));
}

TEST_F(BogonsTest, TheSubmittersLastNameIsCheckedWhenAsked) {
  Plain();
  Submitter("Shit");
  // The argument turns the submitter check on; Plain has nothing else to report.
  EXPECT_EQ(Check(true), kZkrTreeBogonTrigger);
  EXPECT_EQ(ReportLines(report_),
            (std::vector<std::string>{
                Warning("Trigger text in submitter, submission information: shit"), Notice(75)}));
  // A file without a submitter fails the check with the stream's class.
  ZkrBogon_Close(&checker_);
  open_ = false;
  DB_Close(file_);
  std::filesystem::remove(path_);
  // The new file has no submitter, and Begin itself must report that, before any record is
  // checked.
  file_ = DB_CreateDefault(path_.c_str());
  Open();
  EXPECT_NE(ZkrBogon_Begin(&checker_, kSubmission, file_, true), kZkrNone);
}

TEST_F(BogonsTest, CallsForAnotherSubmissionOrFileRecordNothing) {
  Plain();
  // A finding lies ready, so a refused call that still looked at the record would show in
  // findings.
  Note(1, "shit");
  Open();
  ASSERT_EQ(ZkrBogon_Begin(&checker_, kSubmission, file_, false), kZkrNone);
  // Serves only as an address that differs from file_. There is no family file behind it, so the
  // checker has to compare the pointer and refuse before it reads anything through it.
  FamilyFile* other = reinterpret_cast<FamilyFile*>(&checker_);
  // Each call is wrong in one thing only, the submission or the file, so both comparisons are
  // tested separately.
  EXPECT_EQ(ZkrBogon_CheckIndividual(&checker_, kSubmission + 1, file_, 1), kZkrBogonSync);
  EXPECT_EQ(ZkrBogon_CheckIndividual(&checker_, kSubmission, other, 1), kZkrBogonSync);
  EXPECT_EQ(ZkrBogon_CheckMarriage(&checker_, 7, file_, 1), kZkrBogonSync);
  EXPECT_EQ(ZkrBogon_CheckSources(&checker_, kSubmission, other), kZkrBogonSync);
  EXPECT_EQ(ZkrBogon_SetLimits(&checker_, 7, file_, 1, 1, 1, 1, false), kZkrBogonSync);
  EXPECT_EQ(ZkrBogon_Finish(&checker_, 7), kZkrBogonSync);
  EXPECT_EQ(checker_.findings, 0u);
  // The refused Finish writes no summary either.
  EXPECT_EQ(ReportLines(report_), std::vector<std::string>{});
}

TEST_F(BogonsTest, AnOldReportIsDeletedKeptOrTheOpenRefused) {
  const struct {
    int answer;
    ZkrError opened;
    std::vector<std::string> lines;
  } cases[] = {
      {IDYES, kZkrNone, {}},
      {IDNO, kZkrNone, {"an earlier run"}},
      {IDCANCEL, kZkrBogonInit, {"an earlier run"}},
  };
  // Not a real window: it only has to be non-null for the question to be asked, and the answerer
  // takes the place of the box.
  HWND owner = reinterpret_cast<HWND>(1);
  for (const auto& c : cases) {
    {
      // Written anew for each answer, since the case before may have deleted it.
      std::FILE* old = std::fopen(report_.c_str(), "wb");
      std::fputs("an earlier run\r\n", old);
      std::fclose(old);
    }
    std::string asked;
    set_message_box_answerer([&](HWND, LPCSTR text, LPCSTR, UINT type) {
      asked = text;
      // The second button, No, is the default, so a hasty Enter keeps the old report.
      EXPECT_EQ(type, static_cast<UINT>(MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2));
      return c.answer;
    });
    BogonChecker checker;
    EXPECT_EQ(ZkrBogon_Open(&checker, folder_slash_.c_str(), 0, owner), c.opened);
    EXPECT_NE(asked.find(report_), std::string::npos) << asked;
    EXPECT_EQ(ReportLines(report_), c.lines);
    // The word list is there only after a successful open; a refused one leaves it null.
    EXPECT_EQ(checker.bad_words != nullptr, c.opened == kZkrNone);
    // Called after the refused open too, so Close has to cope with a checker that was never
    // opened.
    ZkrBogon_Close(&checker);
  }
  // The last answerer refers to the loop's variables, which are gone by now.
  set_message_box_answerer(nullptr);
  // Without an owner nobody is asked: the old report is added to.
  BogonChecker checker;
  EXPECT_EQ(ZkrBogon_Open(&checker, folder_slash_.c_str(), 12, nullptr), kZkrNone);
  // Looked at before Close, which deletes a report without lines.
  EXPECT_TRUE(std::filesystem::exists(folder_slash_ + "BOGN0012.TXT"));
  ZkrBogon_Close(&checker);
}

TEST_F(BogonsTest, NoFolderWritesNoReportButStillGivesTheVerdict) {
  Plain();
  Person("Robin Hood");
  ASSERT_EQ(ZkrBogon_Open(&checker_, nullptr, 0, nullptr), kZkrNone);
  // Set by hand because Open always passes a folder; otherwise Check would open the checker again
  // and write a report.
  open_ = true;
  EXPECT_EQ(Check(), kZkrTreeBogonFictional);
  EXPECT_FALSE(std::filesystem::exists(report_));
}

TEST(BogonFileName, TheIndexFileOfANumber) {
  // This test has no fixture, so it loads and frees the string pack itself.
  ZkrStringLib_Load();
  char path[kZkrPathSize];
  EXPECT_TRUE(ZkrBogon_FileName(path, "/cd/", 7));
  EXPECT_STREQ(path, "/cd/BOOK0007.TXT");
  // 65545 is 0x10009, and its low half is 9.
  EXPECT_TRUE(ZkrBogon_FileName(path, "/cd/", 65536 + 9));  // the low 16 bits
  EXPECT_STREQ(path, "/cd/BOOK0009.TXT");
  // A folder too long for the path buffer gives false instead of a shortened path.
  EXPECT_FALSE(ZkrBogon_FileName(path, std::string(300, 'a').c_str(), 1));
  ZkrStringLib_Free();
}

}  // namespace

namespace {

TEST_F(BogonsTest, ANoteEntryThatIsNoAttachmentStopsTheCheck) {
  const std::uint32_t john = Person("John Quill");
  Person("Ann Abbot");
  Ind_SetAttach(file_, john, IND_ATTCHS, 1, 2);  // block 2 holds no attachment
  Open();
  ASSERT_EQ(ZkrBogon_Begin(&checker_, kSubmission, file_, false), kZkrNone);
  // The bad entry is not skipped: the call returns an error, so the stage can tell it from a
  // record without findings.
  EXPECT_EQ(ZkrBogon_CheckIndividual(&checker_, kSubmission, file_, john), kZkrCdProcessing);
}

}  // namespace

namespace {

TEST_F(BogonsTest, AFindingLineThatCannotBeWrittenLeavesTheCheckGoingOn) {
  Plain();
  Note(1, "shit");
  Note(2, "fuck");
  Open();
  ASSERT_EQ(ZkrBogon_Begin(&checker_, kSubmission, file_, false), kZkrNone);
  ASSERT_EQ(ZkrBogon_SetLimits(&checker_, kSubmission, file_, 1, 1, 1, 2, false), kZkrNone);
  // The report's descriptor is swapped for one that takes no writes.
  close(checker_.report.fd);
  // Writing to a descriptor opened read-only fails, whatever the file behind it.
  checker_.report.fd = open("/dev/null", O_RDONLY);
  EXPECT_EQ(ZkrBogon_CheckIndividual(&checker_, kSubmission, file_, 1), kZkrNone);
  // After the failed write the checker has given up the descriptor, but the call above still
  // returned kZkrNone.
  EXPECT_EQ(checker_.report.fd, -1);
  // This finding opens the report again by its path, so its line arrives.
  EXPECT_EQ(ZkrBogon_CheckIndividual(&checker_, kSubmission, file_, 2), kZkrNone);
  // Both findings count although only Ann's line is in the report; the verdict does not depend on
  // what could be written.
  EXPECT_EQ(checker_.counts[kBogonCountBadWords], 2u);
  EXPECT_EQ(ZkrBogon_Finish(&checker_, kSubmission), kZkrTreeBogonTrigger);
  EXPECT_EQ(ReportLines(report_),
            (std::vector<std::string>{Warning("Trigger text in Ann Abbot, IND_ATTCHS: fuck"),
                                      Notice(75)}));
}

}  // namespace
