// The standards checker over small families made through the records layer: the name passes as
// a table of names in and out, the moves of titles and nicknames with their report lines, the
// date rules as a table, the short-years decision and the preferences reset of the whole-file
// step, and the problem log.
#include "app/production/zkr_standards.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/names/name_format.h"
#include "app/names/prefs.h"
#include "app/names/prefs_locale.h"
#include "app/names/stored_name.h"
#include "app/production/tests/support/munge_step_test.h"
#include "app/records/fact_display.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/marriage.h"
#include "app/reports/field_search.h"
#include "app/store/family_file.h"
#include "app/store/transaction.h"
#include "platform/le_bytes.h"
#include "wrapper/date_compare.h"

namespace {

PackedDate Year(int year) { return YearDate(year); }

class StandardsTest : public MungeStepTest {
 protected:
  void SetUp() override {
    MungeStepTest::SetUp();
    work_ = folder_ + "/work/";
    changes_ = folder_ + "/changes/";
    std::filesystem::create_directories(work_);
    std::filesystem::create_directories(changes_);
  }
  void TearDown() override {
    ZkrStnds_Close(&context_);
    MungeStepTest::TearDown();
  }
  void Open(bool change_report, bool every = false) {
    ASSERT_EQ(ZkrStnds_Open(&context_, work_.c_str(), 7, change_report ? changes_.c_str() : nullptr,
                            every, true),
              kZkrNone);
  }
  std::uint32_t Person(const char* name, PackedDate birth = DateEmpty(),
                       PackedDate death = DateEmpty()) {
    return MungeStepTest::Person(name, kSexMale, birth, death);
  }
  std::string Name(std::uint32_t id, unsigned code = IND_NAME) {
    StoredName stored{};
    Ind_GetName(file_, id, code, stored.bytes);
    char out[kNameWorkLength + 1] = {};
    Name_Format(&stored, nullptr, out, sizeof out, 1, 0);
    return out;
  }
  std::string Title(std::uint32_t id) { return Ind_GetFactText(file_, id, IND_TITLE, 0); }
  void SetTitle(std::uint32_t id, const char16_t* title) {
    Ind_SetTitle(file_, id, IND_TITLE, title);
  }
  // The file's lines without their CR LF.
  static std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> out;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      out.push_back(line);
    }
    return out;
  }
  static std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    for (std::size_t at = 0;;) {
      const std::size_t tab = line.find('\t', at);
      fields.push_back(line.substr(at, tab - at));
      if (tab == std::string::npos) return fields;
      at = tab + 1;
    }
  }
  std::string ProblemLog() const { return work_ + "BOGN0007.TXT"; }
  std::string ChangeReport() const { return changes_ + "CHANGES.TXT"; }

  ZkrStandards context_;
  std::string work_, changes_;
};

TEST_F(StandardsTest, NamesComeOutStandard) {
  Open(false);
  struct Case {
    const char* in;
    const char* out;
    const char* aka;
  } cases[] = {
      {"JOHN SMITH", "John Smith", ""},
      {"mary jones", "Mary Jones", ""},
      {"Mary_Ann Jones", "Mary Ann Jones", ""},
      {"J.R. Ewing", "J. R. Ewing", ""},
      {"Bob (Bobby) Brown", "Bob Brown", "Bobby"},
      {"William \"Bill\" Gates", "William Gates", "Bill"},
      // Twenty initials would grow past a name's length with their full stops: the short list
      // leaves them as they are.
      {"A B C D E F G H I J K L M N O P Q R S T Smith",
       "A B C D E F G H I J K L M N O P Q R S T Smith", ""},
      // With stars the first pass is too long; the second, without them, fits.
      {"A B C D E F G H I J K L M ****** Smith", "A. B. C. D. E. F. G. H. I. J. K. L. M. Smith",
       ""},
  };
  for (const Case& c : cases) {
    const std::uint32_t p = Person(c.in);
    int count = -1;
    EXPECT_EQ(ZkrStnds_Individual(&context_, 12, file_, p, &count), kZkrNone) << c.in;
    EXPECT_EQ(count, 0) << c.in;
    EXPECT_EQ(Name(p), c.out) << c.in;
    EXPECT_EQ(Name(p, IND_AKA), c.aka) << c.in;
  }
  // An empty name stays empty.
  const std::uint32_t nobody = Fam_NewIndividual(file_, kSexMale);
  EXPECT_EQ(ZkrStnds_Individual(&context_, 12, file_, nobody, nullptr), kZkrNone);
  EXPECT_EQ(Name(nobody), "");
  // Nothing was worth a problem line.
  EXPECT_FALSE(std::filesystem::exists(ProblemLog()));
}

TEST_F(StandardsTest, ATitleFoundInTheNameMovesToTheTitleField) {
  Open(true);
  const std::uint32_t p = Person("John Smith");
  CheckResult found;
  found.problem = kCheckTitlePlace;
  found.code = kCheckGivenFirst;
  found.changed = true;
  std::strcpy(found.givenNames, "John");
  std::strcpy(found.surname, "Smith");
  std::strcpy(found.extra, "Dr.");
  EXPECT_EQ(ZkrStnds_NameProblem(file_, p, 0, found, &context_), 1);
  EXPECT_EQ(Title(p), "Dr.");
  // A second title is appended after a comma.
  std::strcpy(found.extra, "Rev.");
  ZkrStnds_NameProblem(file_, p, 0, found, &context_);
  EXPECT_EQ(Title(p), "Dr., Rev.");
  // One that would pass the field's length is not moved.
  std::strcpy(found.extra, "Lord Lieutenant");
  ZkrStnds_NameProblem(file_, p, 0, found, &context_);
  EXPECT_EQ(Title(p), "Dr., Rev.");
  // Two moves, two lines: name label, name, title label, old title, and the results.
  const std::vector<std::string> lines = Lines(ChangeReport());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("CHANGED: ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("\"Smith, John\""), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("\"Dr.\" ->"), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find("\"Dr., Rev.\""), std::string::npos) << lines[1];
}

TEST_F(StandardsTest, TheChangeReportComparesBeforeAndAfter) {
  Open(true);
  const std::uint32_t changed = Person("Bob (Bobby) BROWN");
  const std::uint32_t standard = Person("Ann Lee");
  ASSERT_EQ(ZkrStnds_Individual(&context_, 42, file_, changed, nullptr), kZkrNone);
  ASSERT_EQ(ZkrStnds_Individual(&context_, 42, file_, standard, nullptr), kZkrNone);
  const std::vector<std::string> lines = Lines(ChangeReport());
  // The nickname's move line, then the one comparison line: the unchanged individual has none.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("CHANGED: ", 0), 0u);
  EXPECT_NE(lines[0].find("\"Bobby\""), std::string::npos) << lines[0];
  const std::vector<std::string> fields = Fields(lines[1]);
  ASSERT_EQ(fields.size(), 15u) << lines[1];
  EXPECT_EQ(fields[0], "42");
  EXPECT_EQ(fields[4], "BROWN");  // surname before
  EXPECT_EQ(fields[6], "");       // no alternate name before
  EXPECT_EQ(fields[8], "Bob Brown");
  EXPECT_EQ(fields[11], "Brown");
  EXPECT_EQ(fields[13], "Bobby");  // the alternate name after

  // With the every-individual flag each one has a line, the changed ones marked.
  ZkrStnds_Close(&context_);
  std::filesystem::remove(ChangeReport());
  Open(true, true);
  const std::uint32_t again = Person("Mary_Ann Day");
  ASSERT_EQ(ZkrStnds_Individual(&context_, 43, file_, standard, nullptr), kZkrNone);
  ASSERT_EQ(ZkrStnds_Individual(&context_, 43, file_, again, nullptr), kZkrNone);
  const std::vector<std::string> every = Lines(ChangeReport());
  ASSERT_EQ(every.size(), 2u);
  EXPECT_EQ(Fields(every[0]).size(), 15u) << every[0];
  ASSERT_EQ(Fields(every[1]).size(), 16u) << every[1];
  EXPECT_EQ(Fields(every[1])[15], "CHANGED");
}

TEST_F(StandardsTest, WithoutAChangeFolderMovesHappenUnreported) {
  Open(false);
  const std::uint32_t p = Person("Bob (Bobby) Brown");
  ASSERT_EQ(ZkrStnds_Individual(&context_, 1, file_, p, nullptr), kZkrNone);
  EXPECT_EQ(Name(p, IND_AKA), "Bobby");
  EXPECT_TRUE(std::filesystem::is_empty(changes_));
}

TEST_F(StandardsTest, ProblemsTheChecksLeaveAreLogged) {
  Open(false);
  const std::uint32_t p = Person("Tom Hardy");
  CheckResult result;
  result.code = 524;
  std::strcpy(result.surname, "Hardy");
  struct Case {
    std::uint16_t problem;
    bool changed;
    int logged;
  } cases[] = {
      {kCheckCapitals, false, 1},   {kCheckCapitals, true, 0},  {kCheckInvalid, false, 0},
      {kCheckUnderscore, false, 0}, {kCheckAsterisk, false, 0}, {kCheckQuestionMarks, false, 0},
      {kCheckFullStops, false, 1},
  };
  int expected = 0;
  for (const Case& c : cases) {
    result.problem = c.problem;
    result.changed = c.changed;
    const int before = context_.problems;
    EXPECT_EQ(ZkrStnds_NameProblem(file_, p, 0, result, &context_), 1);
    EXPECT_EQ(context_.problems - before, c.logged) << c.problem;
    expected += c.logged;
  }
  // The whole-file step of the next submission puts the lines on disk.
  ASSERT_EQ(ZkrStnds_File(&context_, 2, file_, nullptr), kZkrNone);
  const std::vector<std::string> lines = Lines(ProblemLog());
  ASSERT_EQ(static_cast<int>(lines.size()), expected);
  EXPECT_EQ(lines[0].rfind("NAME: Tom Hardy: ", 0), 0u) << lines[0];
  EXPECT_GT(lines[0].size(), std::strlen("NAME\tTom Hardy: ")) << "the problem's text";
}

TEST_F(StandardsTest, TheDateRules) {
  Open(false);
  context_.runDate = DateSet(2020, 6, 15, kDateExact);
  struct Case {
    const char* what;
    PackedDate date;
    bool short_years;
    bool cleared;
  } cases[] = {
      {"empty", DateEmpty(), true, false},
      {"an ordinary date", DateSet(1890, 3, 1, kDateExact), true, false},
      {"the run date", DateSet(2020, 6, 15, kDateExact), false, false},
      {"a day after the run date", DateSet(2020, 6, 16, kDateExact), false, true},
      {"a later year", Year(2021), false, true},
      {"unknown, though it sorts later", DateSet(0, 30, 0, kDateExact), false, false},
      {"an ordinance status", DateSet(0, 26, 0, kDateExact), false, false},
      {"a two-digit year in a short-years tree", Year(45), true, true},
      {"year 999 in a short-years tree", Year(999), true, true},
      {"year 1000 in a short-years tree", Year(1000), true, false},
      {"a three-digit year otherwise", Year(450), false, false},
      {"a two-digit year is never plausible", Year(45), false, true},
      {"not plausible", PackedDate(DateSet(1890, 3, 1, kDateExact) | 0x70000000u), false, true},
  };
  for (const Case& c : cases) {
    context_.shortYears = c.short_years;
    EXPECT_EQ(ZkrStnds_ClearsDate(&context_, c.date), c.cleared) << c.what;
  }
  // Through the records: the birth and death of an individual and a marriage's date.
  context_.shortYears = false;
  const std::uint32_t p = Person("Ann Lee", DateSet(2020, 6, 16, kDateExact), Year(1990));
  ASSERT_EQ(ZkrStnds_Individual(&context_, 3, file_, p, nullptr), kZkrNone);
  EXPECT_EQ(DateOf(p, IND_DATE_0), DateEmpty());
  EXPECT_EQ(DateOf(p, IND_DATE_1), Year(1990));
  const std::uint32_t m = Fam_NewMarriage(file_);
  Mrg_SetFactDate(file_, m, MRG_DATE_0, date_low(Year(2030)), 0);
  int count = -1;
  ASSERT_EQ(ZkrStnds_Marriage(&context_, 3, file_, m, &count), kZkrNone);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(Mrg_GetFactDate(file_, m, MRG_DATE_0), DateEmpty());
}

TEST_F(StandardsTest, TwoDigitYearsAreClearedOnlyInTreesThatWriteThem) {
  Open(false);
  // The smallest year 45 and the earliest four-digit year 1890: a tree of two-digit years.
  const std::uint32_t a = Person("Ann Lee", Year(45), Year(1890));
  const std::uint32_t m = Fam_NewMarriage(file_);
  Mrg_SetFactDate(file_, m, MRG_DATE_0, date_low(Year(67)), 0);
  ASSERT_EQ(ZkrStnds_File(&context_, 5, file_, nullptr), kZkrNone);
  EXPECT_TRUE(context_.shortYears);
  ASSERT_EQ(ZkrStnds_Individual(&context_, 5, file_, a, nullptr), kZkrNone);
  ASSERT_EQ(ZkrStnds_Marriage(&context_, 5, file_, m, nullptr), kZkrNone);
  EXPECT_EQ(DateOf(a, IND_DATE_0), DateEmpty());
  EXPECT_EQ(DateOf(a, IND_DATE_1), Year(1890));
  EXPECT_EQ(Mrg_GetFactDate(file_, m, MRG_DATE_0), DateEmpty());

  // The smallest year 800 and nothing after 1500: an early tree, its years kept.
  struct Tree {
    std::vector<int> years;
    bool short_years;
  } trees[] = {
      {{800, 1200, 1450}, false},
      {{800}, false},
      {{45, 1400, 1890}, false},  // 1400 is the earliest four-digit year
      {{12, 1501}, true},
  };
  // Three more people carry each tree's birth years; the first tree's dates are gone.
  SetDate(a, IND_DATE_1, DateEmpty());
  std::uint32_t people[3] = {Person("Year Case"), Person("Year Case"), Person("Year Case")};
  for (const Tree& t : trees) {
    for (std::size_t k = 0; k < 3; ++k)
      SetDate(people[k], IND_DATE_0, k < t.years.size() ? Year(t.years[k]) : DateEmpty());
    ASSERT_EQ(ZkrStnds_File(&context_, 6, file_, nullptr), kZkrNone);
    EXPECT_EQ(context_.shortYears, t.short_years) << t.years.front();
  }
}

TEST_F(StandardsTest, TheWholeFileStepResetsThePreferencesButWhatMustStay) {
  Open(false);
  Prefs_SetLabelText(file_, 3, kPrefKindLabel, "", "Baptism");
  Prefs_SetLabelText(file_, 0, kPrefKindSalutation, "", "Dear cousin");
  Prefs_SetDoubleDateYear(file_, 1700);
  unsigned char* prefs = DB_GetPrefs(file_);
  Le_Put16(prefs, kPrefChildAge, 7);
  Le_Put16(prefs, kPrefFlagWordB, 0);
  Le_Put32(prefs, kPrefCollationHigh, 0x1234);
  Le_Put8(prefs, kPrefFlagsA,
          static_cast<std::uint8_t>((Le_Get8(prefs, kPrefFlagsA) & ~0x07) | 0x08 | 0x05));
  const std::uint32_t salutation = Le_Get32(prefs, kPrefSalutations);
  ASSERT_NE(salutation, 0u);

  int count = -1;
  ASSERT_EQ(ZkrStnds_File(&context_, 9, file_, &count), kZkrNone);
  EXPECT_EQ(count, 0);
  prefs = DB_GetPrefs(file_);
  char label[kPrefLabelBytes] = {};
  ASSERT_EQ(Prefs_GetLabelText(file_, 3, kPrefKindLabel, label, sizeof label), 1);
  EXPECT_STREQ(label, "Baptism");
  EXPECT_EQ(Prefs_GetDoubleDateYear(file_), 1700);
  EXPECT_EQ(Le_Get32(prefs, kPrefCollationHigh), 0x1234u);
  EXPECT_EQ(Le_Get8(prefs, kPrefFlagsA) & 0x07, 0x05);
  EXPECT_EQ(Prefs_GetLocaleSort(file_), 0);
  // The rest is back to a new file's values, the salutation's chain freed with its slot.
  EXPECT_EQ(Le_Get16(prefs, kPrefChildAge), 13);
  EXPECT_EQ(Le_Get16(prefs, kPrefFlagWordB), kPrefNewWordB);
  EXPECT_EQ(Le_Get32(prefs, kPrefSalutations), 0u);
  // The file stays sound for the next steps.
  DB_Commit(file_);
  Reopen();
  EXPECT_EQ(Prefs_GetDoubleDateYear(file_), 1700);
}

TEST_F(StandardsTest, OpeningFailsWithoutItsFolders) {
  ZkrStandards context;
  // A change folder that does not exist: the report cannot be opened.
  const std::string missing = folder_ + "/none/";
  EXPECT_NE(ZkrStnds_Open(&context, work_.c_str(), 1, missing.c_str(), false, true), kZkrNone);
  EXPECT_EQ(context.changeReport, -1);
  ZkrStnds_Close(&context);
  // A problem log in a missing folder fails at the first problem, not before.
  ASSERT_EQ(ZkrStnds_Open(&context, missing.c_str(), 1, nullptr, false, true), kZkrNone);
  CheckResult result;
  result.code = 524;
  result.problem = kCheckCapitals;
  const std::uint32_t p = Person("Tom Hardy");
  ZkrError error = kZkrNone;
  {
    // The callback raises inside the individual's frame: its class comes back.
    ErrorFrame frame;
    const ErrorCode code = frame.Run([&] { ZkrStnds_NameProblem(file_, p, 0, result, &context); });
    error = Zkr_ErrorCode(code, kZkrUnknown);
    ErrorClear();
  }
  EXPECT_EQ(error, kZkrFileNotFound);
  ZkrStnds_Close(&context);
}

}  // namespace
