// Date estimates and privatizing over small families made through the records layer: the cut at
// a person's death over a table of deaths, the estimates' shapes (kind 5, empty, capped), the
// ordinance rule, who may be living, and a living person privatized field by field.
#include "app/production/zkr_estimates.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/familypage/estimate/count_vector.h"
#include "app/familypage/estimate/date_estimate.h"
#include "app/names/citation.h"
#include "app/names/stored_name.h"
#include "app/production/tests/support/munge_step_test.h"
#include "app/production/zkr_strings.h"
#include "app/records/fact_display.h"
#include "app/records/fact_types.h"
#include "app/records/fact_values.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_links.h"
#include "app/records/marriage.h"
#include "app/records/privacy.h"
#include "app/store/attachment.h"
#include "wrapper/date_compare.h"

namespace {

PackedDate Year(int year) { return YearDate(year); }
// A status is packed as a date with year 0 and the code in the second field.
PackedDate Status(int code) { return DateSet(0, static_cast<std::uint16_t>(code), 0, kDateExact); }
// Code 30 sits in the same field as a status, so this equals Status(30).
PackedDate Unknown() { return DateSet(0, 30, 0, kDateExact); }

// Gives each test a records file from the base fixture and a started rules table, plus helpers
// that build small families through the records layer. The rules are started after the base set-up
// and stopped before the base tear-down, so they live entirely within the base fixture's lifetime.
class EstimateTest : public MungeStepTest {
 protected:
  void SetUp() override {
    MungeStepTest::SetUp();
    // A fatal failure in SetUp keeps the test body from running, so the tests can use rules_
    // without checking it.
    ASSERT_EQ(ZkrEstimate_Start(&rules_), kZkrNone);
    ASSERT_NE(rules_, nullptr);
  }
  void TearDown() override {
    // The address is passed because stopping also sets the pointer back to null, which the next
    // line checks.
    ZkrEstimate_Stop(&rules_);
    EXPECT_EQ(rules_, nullptr);
    MungeStepTest::TearDown();
  }
  // Makes a marriage record, attaches both spouses and then stores kind and date. The fourth
  // argument of the attach call tells the husband (1) from the wife (0). An empty date is allowed
  // and gives a marriage that still wants an estimate.
  std::uint32_t Marry(std::uint32_t husband, std::uint32_t wife, PackedDate date) {
    const std::uint32_t m = Fam_NewMarriage(file_);
    Fam_AttachSpouse(file_, husband, m, 1, 1);
    Fam_AttachSpouse(file_, wife, m, 0, 1);
    Mrg_SetKind(file_, m, MRG_KIND, 2);
    // The setter takes the packed date as two halves, so both have to come from the same value.
    Mrg_SetFactDateEx(file_, m, MRG_DATE_0, date_low(date), date_high(date), 0);
    return m;
  }
  // Adds a natural child without a death date to the marriage. The sex is male whatever the name
  // says, so "Ada Stone" is stored as male too; tests that need a death set it afterwards.
  std::uint32_t Child(std::uint32_t marriage, const char* name, PackedDate birth) {
    const std::uint32_t c = Person(name, kSexMale, birth, DateEmpty());
    Mrg_InsertChild(file_, marriage, kParentLinkNatural, c, 0, 0);
    return c;
  }
  // Links a note in both directions: the attachment gets its owner, and slot 1 of the owner's list
  // gets the attachment. The flag says whether id is a marriage or an individual, since the two
  // have separate owner fields and lists.
  std::uint32_t Note(std::uint32_t id, bool marriage) {
    const std::uint32_t a = Attch_New(file_, id);
    if (marriage) {
      Attch_SetMrgOwner(file_, a, ATTCH_MRG_OWNER, id);
      Mrg_SetAttach(file_, id, MRG_ATTCHS, 1, a);
    } else {
      Attch_SetIndOwner(file_, a, ATTCH_IND_OWNER, id);
      Ind_SetAttach(file_, id, IND_ATTCHS, 1, a);
    }
    Attch_SetType(file_, a, ATTCH_TYPE, 2);
    return a;
  }
  // The caller picks the slot, which lets a test place pictures on both sides of the limit that
  // privatizing applies. Slot 1 is the one Note uses.
  std::uint32_t Picture(std::uint32_t id, std::uint32_t slot) {
    const std::uint32_t a = Attch_New(file_, id);
    Attch_SetIndOwner(file_, a, ATTCH_IND_OWNER, id);
    Attch_SetType(file_, a, ATTCH_TYPE, 3);
    Ind_SetAttach(file_, id, IND_ATTCHS, slot, a);
    return a;
  }
  // ASSERT_TRUE needs a void function and leaves only this helper, so the calling test goes on
  // after a failed citation.
  void Cite(std::uint32_t id, FIELDCODE code, int times) {
    for (int i = 0; i < times; ++i) {
      ASSERT_TRUE(Citation_SetInd(file_, id, code, 0, u"Register", nullptr, nullptr, nullptr, 0, 0,
                                  kCitationListGeneral));
    }
  }
  std::string Text(std::uint32_t id, unsigned code) { return Ind_GetFactText(file_, id, code, 0); }

  DateEstRules* rules_ = nullptr;
};

// The cut lowers the interval's last year to the death's last year and gives nothing when the
// interval starts later than that. For a death in 1940 to 1960, the interval 1930 to 1990 ends at
// min(1990, 1960) = 1960. A start in the death year itself still leaves that one year.
TEST_F(EstimateTest, TheCutAtDeathFollowsTheDeathDate) {
  // The current year is read from the system date, so the rows without a known death hold in
  // whatever year the test runs.
  const int now = DateGetYear(DateSystem());
  struct Case {
    const char* what;
    PackedDate death;
    int first, last;          // the interval given
    int cut_first, cut_last;  // what the cut leaves (0, 0: nothing)
  } cases[] = {
      {"no death: this year", DateEmpty(), now - 10, now + 40, now - 10, now},
      {"unknown death: this year", Unknown(), now - 10, now + 40, now - 10, now},
      {"exact death caps both", Year(1950), 1930, 1990, 1930, 1950},
      {"death after the interval", Year(1950), 1900, 1940, 1900, 1940},
      {"starts after the death", Year(1950), 1951, 1990, 0, 0},
      {"starts in the death year", Year(1950), 1950, 1990, 1950, 1950},
      {"a range: its last year", DateRangeSet(1940, 1960, 4), 1930, 1990, 1930, 1960},
  };
  for (const Case& c : cases) {
    const std::uint32_t p = Person("Cut Case", kSexMale, DateEmpty(), c.death);
    const std::uint32_t cut = ZkrEstimate_Cut(file_, p, CountVec_MakeRange(c.first, c.last));
    EXPECT_EQ(CountVec_RangeLow(cut), c.cut_first) << c.what;
    EXPECT_EQ(CountVec_RangeHigh(cut), c.cut_last) << c.what;
  }
  // No individual, or an interval with a 0 year, passes unchanged.
  const std::uint32_t half = CountVec_MakeRange(0, 1990);
  EXPECT_EQ(ZkrEstimate_Cut(file_, 0, CountVec_MakeRange(1951, 1990)),
            CountVec_MakeRange(1951, 1990));
  EXPECT_EQ(ZkrEstimate_Cut(file_, Person("Half", kSexMale, DateEmpty(), Year(1950)), half), half);
}

// An empty date, the unknown code 30 and the statuses 26 and 27 leave a gap to fill, while 19 and
// 20 count as answers in themselves. A range already marked as estimated wants no new estimate.
TEST_F(EstimateTest, WhichDatesWantAnEstimate) {
  struct Case {
    PackedDate date;
    int needed;
  } cases[] = {
      {DateEmpty(), 1},
      {Unknown(), 1},
      {Status(26), 1},
      {Status(27), 1},
      {Status(19), 0},
      {Year(1900), 0},
      {DateSet(1900, 5, 2, kDateExact), 0},
      {Status(20), 0},
      {DateRangeSet(1900, 1920, kDateEstimatedRange), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ZkrEstimate_Needed(c.date), c.needed) << c.date;
}

TEST_F(EstimateTest, EstimatesAreMarkedRangesCutAtDeath) {
  // Parents born 1900 and 1902 married in 1925 with a son born 1930: the daughter without a date
  // is estimated from them; the son's death from his birth.
  const std::uint32_t father = Person("Adam Stone", kSexMale, Year(1900), Year(1970));
  const std::uint32_t mother = Person("Eve Stone", kSexFemale, Year(1902), Year(1975));
  const std::uint32_t m = Marry(father, mother, Year(1925));
  const std::uint32_t son = Child(m, "Cain Stone", Year(1930));
  const std::uint32_t daughter = Child(m, "Ada Stone", DateEmpty());
  PackedDate birth = 0;
  ASSERT_EQ(ZkrEstimate_Birth(rules_, file_, daughter, &birth), kZkrNone);
  ASSERT_TRUE(DateIsOMS(birth));
  // The bare estimator gives the same interval here because the daughter has no death yet, so the
  // cut could only act at the current year, far beyond her range.
  const std::uint32_t expected = DateEst_Individual(rules_, file_, daughter);
  EXPECT_EQ(DateGetFirstYear(birth), CountVec_RangeLow(expected));
  EXPECT_EQ(DateGetLastYear(birth), CountVec_RangeHigh(expected));
  // These bounds are loose on purpose of range, not of exact years: they hold the estimate between
  // her mother's birth and death without fixing the numbers in the rules table.
  EXPECT_GT(DateGetFirstYear(birth), 1902);
  EXPECT_LT(DateGetLastYear(birth), 1975);

  // Her death, known as a range of years that the estimators leave aside, cuts the estimate at
  // its last year; a death before the whole interval leaves no estimate.
  const int cut = DateGetFirstYear(birth) + 2;
  SetDate(daughter, IND_DATE_1,
          DateRangeSet(static_cast<std::uint16_t>(cut - 1), static_cast<std::uint16_t>(cut), 4));
  ASSERT_EQ(ZkrEstimate_Birth(rules_, file_, daughter, &birth), kZkrNone);
  EXPECT_EQ(DateGetLastYear(birth), cut);
  SetDate(daughter, IND_DATE_1, Year(1903));
  // Having no estimate is not a failure: the call still returns kZkrNone and reports the gap by
  // writing an empty date.
  ASSERT_EQ(ZkrEstimate_Birth(rules_, file_, daughter, &birth), kZkrNone);
  EXPECT_EQ(birth, DateEmpty());

  PackedDate death = 0;
  ASSERT_EQ(ZkrEstimate_Death(rules_, file_, son, &death), kZkrNone);
  ASSERT_TRUE(DateIsOMS(death));
  EXPECT_GE(DateGetFirstYear(death), 1930);
  // The result has to be a true range; a single year would mean that the estimate had collapsed.
  EXPECT_GT(DateGetLastYear(death), DateGetFirstYear(death));

  // A person with no relatives and no dates: nothing to go on.
  const std::uint32_t alone = Person("Lone Wolf", kSexMale, DateEmpty(), DateEmpty());
  ASSERT_EQ(ZkrEstimate_Birth(rules_, file_, alone, &birth), kZkrNone);
  EXPECT_EQ(birth, DateEmpty());
  // Without a table or an out date the routines fail with their class and leave out alone.
  death = Year(1999);
  EXPECT_EQ(ZkrEstimate_Death(nullptr, file_, son, &death), kZkrEstimateCant);
  EXPECT_EQ(death, Year(1999));
  EXPECT_EQ(ZkrEstimate_Birth(rules_, file_, son, nullptr), kZkrEstimateCant);
}

// The range may not run past the earlier of the two deaths. The wife's 1980 is already there in
// the first estimate, and the husband's 1925 then becomes the tighter limit.
TEST_F(EstimateTest, TheMarriageEstimateStopsAtTheFirstSpouseDeath) {
  // Spouses born 1900 and 1905. The husband's death is known only as a range of years, which
  // the estimators leave aside: the cut still ends the marriage's range at its last year.
  const std::uint32_t husband = Person("Tom Reed", kSexMale, Year(1900), DateEmpty());
  const std::uint32_t wife = Person("Ann Reed", kSexFemale, Year(1905), Year(1980));
  const std::uint32_t m = Marry(husband, wife, DateEmpty());
  PackedDate date = 0;
  ASSERT_EQ(ZkrEstimate_Marriage(rules_, file_, m, &date), kZkrNone);
  ASSERT_TRUE(DateIsOMS(date));
  const int open_last = DateGetLastYear(date);
  // The uncut range has to reach beyond 1925, or the later check for 1925 would not show that the
  // cut did anything.
  ASSERT_GT(open_last, 1925);
  SetDate(husband, IND_DATE_1, DateRangeSet(1922, 1925, 4));
  ASSERT_EQ(ZkrEstimate_Marriage(rules_, file_, m, &date), kZkrNone);
  ASSERT_TRUE(DateIsOMS(date));
  EXPECT_EQ(DateGetLastYear(date), 1925);
  // Dying before every possible year of the marriage leaves no estimate.
  SetDate(husband, IND_DATE_1, DateRangeSet(1903, 1904, 4));
  ASSERT_EQ(ZkrEstimate_Marriage(rules_, file_, m, &date), kZkrNone);
  EXPECT_EQ(date, DateEmpty());
}

TEST_F(EstimateTest, TheFinishNarrowsEstimatedDeathsByLaterEstimates) {
  // Builds a range marked as estimated. The mark matters, because the finishing step is expected
  // to narrow estimated deaths and leave stated ones alone; the casts fit the 16-bit year
  // parameters.
  const auto range = [](int first, int last) {
    return DateRangeSet(static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(last),
                        kDateEstimatedRange);
  };
  // The estimate starts in 1890, before both the marriage range and the son's birth range, so its
  // lower end has room to rise.
  const std::uint32_t husband = Person("Sam Ford", kSexMale, Year(1880), range(1890, 1960));
  const std::uint32_t wife = Person("Sue Ford", kSexFemale, Year(1882), Year(1950));
  const std::uint32_t m = Marry(husband, wife, range(1905, 1915));
  Child(m, "Tim Ford", range(1910, 1925));
  // The finishing step gets no person: it works on the file as a whole and writes the narrowed
  // dates back into the records.
  ASSERT_EQ(ZkrEstimate_Finish(rules_, file_), kZkrNone);
  // His death cannot come before his son's earliest estimated birth.
  EXPECT_EQ(DateGetFirstYear(DateOf(husband, IND_DATE_1)), 1910);
  // Only the lower end moves, from 1890 to 1910; nothing here limits the upper end, so 1960 stays.
  EXPECT_EQ(DateGetLastYear(DateOf(husband, IND_DATE_1)), 1960);
  // The wife's death is an exact year and not an estimate, so it must come through unchanged.
  EXPECT_EQ(DateOf(wife, IND_DATE_1), Year(1950));
  EXPECT_EQ(ZkrEstimate_Finish(nullptr, file_), kZkrEstimateCant);
}

// The rule applies when one of the two dates carries a child status and the other is missing. It
// then writes the estimate into the missing date, keeps the status where it was and returns 1;
// otherwise it returns 0 and writes nothing.
TEST_F(EstimateTest, TheOrdinanceRuleSettlesChildStatuses) {
  const std::uint32_t father = Person("Abe Hill", kSexMale, Year(1850), Year(1920));
  const std::uint32_t mother = Person("Beth Hill", kSexFemale, Year(1852), Year(1925));
  const std::uint32_t m = Marry(father, mother, Year(1872));
  Child(m, "Carl Hill", Year(1875));
  // Status 19 on the birth: it stays the birth, and the death becomes the estimate.
  const std::uint32_t young = Child(m, "Dan Hill", Status(19));
  EXPECT_EQ(ZkrEstimate_Ordinances(rules_, file_, young), 1);
  EXPECT_EQ(DateOf(young, IND_DATE_0), Status(19));
  EXPECT_TRUE(DateIsOMS(DateOf(young, IND_DATE_1)));
  // Status 20 or 24 on the death: the birth becomes the estimate, the status the death.
  for (int code : {20, 24}) {
    // Each code needs a new child, because the rule stores an estimated birth and the same person
    // would no longer have a gap.
    const std::uint32_t child = Child(m, "Eli Hill", DateEmpty());
    SetDate(child, IND_DATE_1, Status(code));
    EXPECT_EQ(ZkrEstimate_Ordinances(rules_, file_, child), 1) << code;
    EXPECT_TRUE(DateIsOMS(DateOf(child, IND_DATE_0))) << code;
    EXPECT_EQ(DateOf(child, IND_DATE_1), Status(code)) << code;
  }
  // Nothing missing, another status, or no status at all: the rule does not apply.
  struct Case {
    PackedDate birth, death;
  } untouched[] = {
      {Year(1880), Status(20)},
      {DateEmpty(), Status(26)},
      {DateEmpty(), DateEmpty()},
      {Unknown(), Year(1900)},
  };
  for (const Case& c : untouched) {
    const std::uint32_t child = Child(m, "Fay Hill", c.birth);
    SetDate(child, IND_DATE_1, c.death);
    EXPECT_EQ(ZkrEstimate_Ordinances(rules_, file_, child), 0);
    // Even an empty date must stay empty here, since a result of 0 promises that the record was
    // not written.
    EXPECT_EQ(DateOf(child, IND_DATE_0), c.birth);
    EXPECT_EQ(DateOf(child, IND_DATE_1), c.death);
  }
}

// Stated facts are looked at first: a recorded or unknown death date, a death place or a status on
// the birth each settle the question as not living. Only when they leave it open does the estimate
// decide, as for the birth 200 years ago.
TEST_F(EstimateTest, WhoMayBeLiving) {
  const int now = DateGetYear(DateSystem());
  // The range runs from five years ago to thirty years ahead, so it includes the present and is
  // marked as estimated. It must not be taken for a recorded death.
  const PackedDate estimated_death =
      DateRangeSet(static_cast<std::uint16_t>(now - 5), static_cast<std::uint16_t>(now + 30),
                   kDateEstimatedRange);
  struct Case {
    const char* what;
    PackedDate birth, death;
    const char16_t* death_place;
    int living;
  } cases[] = {
      {"born recently, no death", Year(now - 30), DateEmpty(), nullptr, 1},
      {"a recorded death", Year(now - 30), Year(now - 1), nullptr, 0},
      {"an unknown death date", Year(now - 30), Unknown(), nullptr, 0},
      {"an estimated death decides nothing", Year(now - 30), estimated_death, nullptr, 1},
      {"a death place without a date", Year(now - 30), DateEmpty(), u"Leeds", 0},
      {"born two centuries ago", Year(now - 200), DateEmpty(), nullptr, 0},
      {"a dead status on the birth", Status(26), DateEmpty(), nullptr, 0},
      {"a child status on the birth", Status(19), DateEmpty(), nullptr, 0},
  };
  for (const Case& c : cases) {
    const std::uint32_t p = Person("Liv Case", kSexFemale, c.birth, c.death);
    // IND_LINE_1 is the place that goes with the death date IND_DATE_1, so this row has a death
    // place and no date.
    if (c.death_place != nullptr) Ind_SetFactLine(file_, p, IND_LINE_1, c.death_place);
    EXPECT_EQ(ZkrEstimate_MayBeLiving(rules_, file_, p), c.living) << c.what;
  }
  // Without the rules the answer is what the stated facts gave before the estimate was asked.
  const std::uint32_t open = Person("Open Case", kSexFemale, Year(now - 200), DateEmpty());
  EXPECT_EQ(ZkrEstimate_MayBeLiving(nullptr, file_, open), 1);
  const std::uint32_t dead = Person("Dead Case", kSexFemale, Year(now - 30), Year(now - 1));
  EXPECT_EQ(ZkrEstimate_MayBeLiving(nullptr, file_, dead), 0);
}

// Fills one living person with a sample of each kind of field, privatizes her, and checks what is
// kept, cleared or replaced by a private mark. Her marriage and her link to her parents are
// covered too, because they would otherwise still tell about her.
TEST_F(EstimateTest, PrivatizingALivingPersonLeavesOneNameAndAPrivateBirth) {
  const std::uint32_t father = Person("Old Gray", kSexMale, Year(1940), Year(2001));
  const std::uint32_t mother = Person("Meg Gray", kSexFemale, Year(1942), DateEmpty());
  const std::uint32_t parents = Marry(father, mother, Year(1965));
  const std::uint32_t ann = Child(parents, "Ann Gray", DateSet(1970, 6, 1, kDateExact));
  Ind_SetFactLine(file_, ann, IND_LINE_0, u"York");
  SetDate(ann, IND_DATE_2, Year(1971));  // christening
  SetDate(ann, IND_DATE_5, Year(1990));
  Ind_SetFactLine(file_, ann, IND_LINE_5, u"Leeds");
  Ind_SetFactLine(file_, ann, IND_STREET_1, u"2 Low St");
  Ind_SetFactLine(file_, ann, IND_EMAIL, u"ann@example.org");
  Ind_SetFactLine(file_, ann, IND_MEDICAL, u"Asthma");
  Ind_SetRefNum(file_, ann, IND_REF_NUM, u"R9");
  Ind_SetHeightWeight(file_, ann, IND_HEIGHT, 160.0f);
  // Several citations on one field show that the whole list is removed and not just its first
  // entry.
  Cite(ann, IND_SOURCE_0, 3);
  Cite(ann, IND_SOURCE_14, 2);
  Cite(ann, IND_NAME_SOURCE, 2);
  Cite(ann, IND_MEDICAL_SOURCE, 1);
  // A second birth value and a second name value.
  FactValue other;
  const PackedDate second_birth = Year(1969);
  other.date_low = date_low(second_birth);
  // Value index 1 is the second value of the fact; index 0 is the main one that Person stored.
  FactValue_WriteInd(file_, ann, IND_DATE_0, 1, other);
  FactValue alias;
  // The name is parsed straight into the fact value's own name buffer, which is used as a
  // StoredName.
  Name_Parse(reinterpret_cast<StoredName*>(alias.name), "Annie Gray");
  FactValue_WriteInd(file_, ann, IND_NAME, 1, alias);
  const std::uint32_t note = Note(ann, false);
  // With the note in slot 1, the pictures in 2, 10 and 11 lie on both sides of the limit of nine
  // slots.
  Picture(ann, 2);
  Picture(ann, 10);
  Picture(ann, 11);
  // Makes sure the second birth value really exists; without it, the later count of 1 would prove
  // nothing.
  ASSERT_EQ(Fact_ValueCount(file_, ann, 0, IND_DATE_0), 2);

  const std::uint32_t bob = Person("Bob Lane", kSexMale, Year(1968), DateEmpty());
  const std::uint32_t mrg = Marry(bob, ann, DateSet(1995, 5, 5, kDateExact));
  Mrg_SetFactLineEx(file_, mrg, MRG_LINE_0, u"York", 0);
  Mrg_SetFactDateEx(file_, mrg, MRG_DATE_1, date_low(Year(2005)), 0, 0);
  ASSERT_TRUE(Citation_SetMrg(file_, mrg, MRG_SOURCE_0, 0, u"Banns", nullptr, nullptr, nullptr, 0,
                              0, kCitationListGeneral));
  Note(mrg, true);

  // This has to be asked before privatizing, which replaces the birth date that the answer rests
  // on.
  ASSERT_EQ(ZkrEstimate_MayBeLiving(rules_, file_, ann), 1);
  ASSERT_EQ(ZkrEstimate_Privatize(rules_, file_, ann), kZkrNone);

  EXPECT_TRUE(DateIsPrivate(DateOf(ann, IND_DATE_0)));
  EXPECT_EQ(Fact_ValueCount(file_, ann, 0, IND_DATE_0), 1);
  EXPECT_EQ(Fact_ValueCount(file_, ann, 0, IND_NAME), 1);
  // The surviving name is the main one; the alias "Annie Gray" went with the extra value.
  EXPECT_EQ(Text(ann, IND_NAME), "Ann Gray");
  // The death stays empty and gets no private mark, unlike the birth.
  EXPECT_EQ(DateOf(ann, IND_DATE_1), DateEmpty());
  // Date and place codes run in step, so k reaches both: 2 is the christening, and 5 the event in
  // Leeds. A date may end up empty or private, but the place must be gone in either case.
  for (unsigned k = 2; k < 15; ++k) {
    const PackedDate d = DateOf(ann, IND_DATE_0 + k);
    EXPECT_TRUE(d == DateEmpty() || DateIsPrivate(d)) << "date " << k;
    EXPECT_EQ(Text(ann, IND_LINE_0 + k), "") << "line " << k;
  }
  // The places of birth and death are listed here because the loop above starts at 2.
  for (unsigned code : {IND_LINE_0, IND_LINE_1, IND_STREET_1, IND_EMAIL, IND_MEDICAL,
                        IND_DEATH_CAUSE, IND_REF_NUM}) {
    EXPECT_EQ(Text(ann, code), "") << code;
  }
  EXPECT_EQ(Ind_GetHeightWeight(file_, ann, IND_HEIGHT), 0.0f);
  for (FIELDCODE code : {IND_SOURCE_0, IND_SOURCE_14, IND_NAME_SOURCE, IND_MEDICAL_SOURCE}) {
    EXPECT_EQ(Citation_CountInd(file_, ann, code, 0, kCitationListGeneral), 0u) << code;
  }
  // Privatizing does not take her out of the calendar or the books; she stays in them with what is
  // left of her data.
  EXPECT_NE(Ind_GetFlag(file_, ann, IND_IN_CALENDAR), 0);
  EXPECT_NE(Ind_GetFlag(file_, ann, IND_IN_BOOKS), 0);
  // The note went; the first nine scrapbook slots stay, the later ones are off the list.
  EXPECT_EQ(Ind_GetAttach(file_, ann, IND_ATTCHS, 1), 0u);
  EXPECT_NE(Ind_GetAttach(file_, ann, IND_ATTCHS, 2), 0u);
  EXPECT_NE(note, 0u);
  // The pictures in slots 10 and 11 no longer count, while the one in slot 2 was found just above.
  EXPECT_LT(Ind_GetAttachCount(file_, ann), 10u);
  // The parent link is private.
  EXPECT_EQ(Ind_GetParentage(file_, ann, IND_PARENTAGES_1, 1), kPrivateRelation);
  EXPECT_EQ(Ind_GetParentage(file_, ann, IND_PARENTAGES_2, 1), kPrivateRelation);
  EXPECT_EQ(Ind_GetParentUseFlag(file_, ann, IND_IN_TREES_REPORTS_1, 1), 0);
  // Her marriage is a private placeholder: a private date and nothing else.
  EXPECT_EQ(Mrg_GetKind(file_, mrg, MRG_KIND), kPrivateMrgKind);
  EXPECT_EQ(Mrg_GetStatus(file_, mrg, MRG_STATUS), kPrivateMrgStatus);
  EXPECT_TRUE(DateIsPrivate(Mrg_GetFactDateEx(file_, mrg, MRG_DATE_0, 0)));
  // The second marriage date, set to 2005 above, gets no private mark; only the first date carries
  // one.
  EXPECT_FALSE(DateIsPrivate(Mrg_GetFactDateEx(file_, mrg, MRG_DATE_1, 0)));
  EXPECT_STREQ(Mrg_GetFactText(file_, mrg, MRG_LINE_0, 0), "");
  EXPECT_EQ(Citation_CountMrg(file_, mrg, MRG_SOURCE_0, 0, kCitationListGeneral), 0u);
  EXPECT_EQ(Mrg_GetAttach(file_, mrg, MRG_ATTCHS, 1), 0u);
  // Her dead father keeps his data.
  EXPECT_EQ(ZkrEstimate_MayBeLiving(rules_, file_, father), 0);
  EXPECT_EQ(DateOf(father, IND_DATE_1), Year(2001));
  EXPECT_EQ(Text(father, IND_NAME), "Old Gray");
}

// The kind alone tells that a marriage is already private. The call then succeeds without touching
// the status, date or place, so a private marriage can be passed in again without losing what it
// holds.
TEST_F(EstimateTest, AMarriageAlreadyPrivateIsLeftAsItIs) {
  const std::uint32_t a = Person("Al Kay", kSexMale, Year(1960), DateEmpty());
  const std::uint32_t b = Person("Bea Kay", kSexFemale, Year(1962), DateEmpty());
  const std::uint32_t m = Marry(a, b, Year(1985));
  // The kind is set by hand and the other fields keep ordinary values, so any rewriting by the
  // call would show.
  Mrg_SetKind(file_, m, MRG_KIND, kPrivateMrgKind);
  Mrg_SetStatus(file_, m, MRG_STATUS, 3);
  Mrg_SetFactLineEx(file_, m, MRG_LINE_0, u"Bath", 0);
  ASSERT_EQ(ZkrEstimate_PrivatizeMarriage(file_, m), kZkrNone);
  EXPECT_EQ(Mrg_GetStatus(file_, m, MRG_STATUS), 3);
  EXPECT_EQ(Mrg_GetFactDateEx(file_, m, MRG_DATE_0, 0), Year(1985));
  EXPECT_STREQ(Mrg_GetFactText(file_, m, MRG_LINE_0, 0), "Bath");
}

TEST_F(EstimateTest, AMissingRulesFileStopsTheStart) {
  // The run refuses to start without its rules; the class names the file.
  DateEstRules* table = nullptr;
  const std::string saved = Zkr_String(kZkrTextEstimateRules);
  // The name must be there while the strings are loaded; otherwise the failure below could not be
  // put down to freeing them.
  ASSERT_FALSE(saved.empty());
  ZkrStringLib_Free();  // no pack: no file name, so no rules
  EXPECT_EQ(ZkrEstimate_Start(&table), kZkrEstimateInit);
  EXPECT_EQ(table, nullptr);
  // The strings are shared beyond this test, so they have to be loaded again before anything else
  // asks for a text.
  ZkrStringLib_Load();
}

}  // namespace
