// Date estimation on small families made in a real family file, with the program's own rules.
#include "app/familypage/estimate/date_estimate.h"

#include <gtest/gtest.h>

#include <string>

#include "app/records/data_hooks.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/marriage.h"
#include "app/records/privacy.h"
#include "app/records/tests/support/data_layer.h"
#include "app/records/tests/support/ind_fixture.h"
#include "app/store/transaction.h"
#include "wrapper/date_compare.h"

namespace {

std::uint16_t Low(std::uint32_t range) { return std::uint16_t(range & 0xFFFF); }
std::uint16_t High(std::uint32_t range) { return std::uint16_t(range >> 16); }
std::uint16_t ThisYear() { return DateGetYear(DateSystem()); }

class DateEstimateTest : public IndRecordTest {
 protected:
  void SetUp() override {
    IndRecordTest::SetUp();
    StartDataLayer();
    rules_ = DateEst_LoadRules(kDateEstRulesResource);
  }
  void TearDown() override {
    DateEst_Stop();  // a test that filled the lifespan seam leaves it empty again
    DateEst_FreeRules(&rules_);
    IndRecordTest::TearDown();
  }

  std::uint32_t Person(int sex, int born = 0, int died = 0) {
    const std::uint32_t ind = Fam_NewIndividual(file_, sex);
    if (born != 0) SetDate(ind, IND_DATE_0, DateSet(std::uint16_t(born), 0, 0, kDateExact));
    if (died != 0) SetDate(ind, IND_DATE_1, DateSet(std::uint16_t(died), 0, 0, kDateExact));
    return ind;
  }
  void SetDate(std::uint32_t ind, unsigned code, PackedDate date) {
    Ind_SetFactDate(file_, ind, code, date_low(date), date_high(date));
  }
  std::uint32_t Marry(std::uint32_t husband, std::uint32_t wife, int year = 0) {
    const std::uint32_t mrg = Fam_NewMarriage(file_);
    if (husband != 0) Fam_AttachSpouse(file_, husband, mrg, 1, 1);
    if (wife != 0) Fam_AttachSpouse(file_, wife, mrg, 0, 1);
    if (year != 0) {
      Mrg_SetFactDate(file_, mrg, MRG_DATE_0, date_low(DateSet(std::uint16_t(year), 0, 0, 2)), 0);
    }
    return mrg;
  }
  void Child(std::uint32_t mrg, std::uint32_t child) {
    Mrg_InsertChild(file_, mrg, kParentLinkNatural, child, 0, 0);
  }
  // The central 95 % of a rule shifted by a year: what one relative alone gives.
  std::uint32_t RuleRange(int slot, int year) {
    CountVector* v = CountVec_Copy(rules_->v[slot]);
    v->first += year;
    const std::uint32_t range = CountVec_CentralRange(v, 95);
    CountVec_Free(&v);
    return range;
  }

  DateEstRules* rules_ = nullptr;
};

TEST_F(DateEstimateTest, BirthFromAFatherAloneAndHisDeath) {
  const std::uint32_t father = Person(kSexMale, 1800);
  const std::uint32_t child = Person(kSexFemale);
  const std::uint32_t mrg = Marry(father, 0);
  Child(mrg, child);
  EXPECT_EQ(DateEst_Individual(rules_, file_, father), 0u) << "a usable birth needs no estimate";

  const std::uint32_t range = DateEst_Individual(rules_, file_, child);
  EXPECT_EQ(range, RuleRange(kRuleFatherToChild, 1800));
  EXPECT_GE(Low(range), 1813);
  EXPECT_LE(High(range), 1886);
  EXPECT_LT(Low(range), High(range));

  // His death bounds the child's birth: at most two years after it.
  SetDate(father, IND_DATE_1, DateSet(1830, 0, 0, kDateExact));
  const std::uint32_t bounded = DateEst_Individual(rules_, file_, child);
  EXPECT_LE(High(bounded), 1832);
  EXPECT_GE(Low(bounded), 1813);
}

TEST_F(DateEstimateTest, RelativesAtDepthOneHideThoseFurtherAway) {
  // The child's mother is dated; the father is not, but his father is (two links away).
  const std::uint32_t grandfather = Person(kSexMale, 1700);
  const std::uint32_t father = Person(kSexMale);
  const std::uint32_t mother = Person(kSexFemale, 1802);
  const std::uint32_t child = Person(kSexMale);
  Child(Marry(grandfather, 0), father);
  Child(Marry(father, mother), child);

  const std::uint32_t with_mother = DateEst_Individual(rules_, file_, child);
  EXPECT_EQ(with_mother, RuleRange(kRuleMotherToChild, 1802))
      << "the grandfather's 1700 takes no part while a depth-one relative gives an estimate";

  // Without the mother's date the grandfather is reached: two convolutions from 1700.
  SetDate(mother, IND_DATE_0, DateEmpty());
  const std::uint32_t through_father = DateEst_Individual(rules_, file_, child);
  ASSERT_NE(through_father, 0u);
  EXPECT_GE(Low(through_father), 1700 + 13 + 13);
  EXPECT_LE(High(through_father), 1700 + 86 + 86);
  EXPECT_LT(Low(through_father), 1760);
  // The search marks whom it visited, in memory only: none of it reaches the file.
  EXPECT_EQ(Ind_GetFlag(file_, child, IND_TEMP_1), 1);
  EXPECT_EQ(Ind_GetFlag(file_, father, IND_TEMP_1), 1);
  DB_Commit(file_);
  Reopen();
  for (std::uint32_t ind : {grandfather, father, mother, child}) {
    EXPECT_EQ(Ind_GetFlag(file_, ind, IND_TEMP_1), 0) << ind;
  }
}

TEST_F(DateEstimateTest, MarriageYearFromBothPartners) {
  const std::uint32_t husband = Person(kSexMale, 1800);
  const std::uint32_t wife = Person(kSexFemale, 1810);
  const std::uint32_t mrg = Marry(husband, wife);
  const std::uint32_t both = DateEst_MarriageYearRange(rules_, file_, mrg);
  ASSERT_NE(both, 0u);
  EXPECT_GT(Low(both), 1820) << "above the wife's birth + 10";
  EXPECT_LE(High(both), 1800 + 89);
  // Each partner alone gives a range of his or her own; together they are averaged.
  const std::uint32_t his = RuleRange(kRuleHusbandToMarriage, 1800);
  const std::uint32_t hers = RuleRange(kRuleWifeToMarriage, 1810);
  EXPECT_NE(both, his);
  EXPECT_NE(both, hers);
  EXPECT_GE(High(both), std::min(High(his), High(hers)));
  EXPECT_LE(Low(both), std::max(Low(his), Low(hers)));
  // A marriage date after which the second fact falls bounds it from above.
  Mrg_SetFactDate(file_, mrg, MRG_DATE_1, date_low(DateSet(1830, 0, 0, kDateExact)), 0);
  EXPECT_LE(High(DateEst_MarriageYearRange(rules_, file_, mrg)), 1830);
  // Only unions of kind 2 are estimated.
  Mrg_SetKind(file_, mrg, MRG_KIND, 1);
  EXPECT_EQ(DateEst_MarriageYearRange(rules_, file_, mrg), 0u);

  // An undated partner is estimated first: here from his dated mother.
  const std::uint32_t mother = Person(kSexFemale, 1770);
  const std::uint32_t son = Person(kSexMale);
  Child(Marry(0, mother), son);
  const std::uint32_t alone = DateEst_MarriageYearRange(rules_, file_, Marry(son, 0));
  ASSERT_NE(alone, 0u);
  EXPECT_GT(Low(alone), 1770 + 10 + 10);
}

TEST_F(DateEstimateTest, DeathRangesAndOrdinanceStatuses) {
  const std::uint32_t man = Person(kSexMale, 1850);
  const std::uint32_t range = DateEst_DeathYearRange(rules_, file_, man);
  EXPECT_EQ(range, RuleRange(kRuleManLifespan, 1850));
  EXPECT_LT(Low(range), 1860) << "deaths in infancy are the most frequent";
  struct Case {
    unsigned status;
    int low, high;  // bounds the range keeps inside; 0: no range
  };
  const Case cases[] = {
      {19, 0, 0},             // died at birth: one year, so no range
      {20, 1850, 1851},       // died as an infant
      {24, 1852, 1850 + 17},  // died as a child
  };
  for (const Case& c : cases) {
    SetDate(man, IND_DATE_1, DateSet(0, std::uint16_t(c.status), 0, kDateExact));
    const std::uint32_t r = DateEst_DeathYearRange(rules_, file_, man);
    if (c.low == 0) {
      EXPECT_TRUE(Low(r) == 0 || High(r) == 0) << "status " << c.status;
      continue;
    }
    if (r == 0) continue;  // a two-year window may leave no central range
    EXPECT_GE(Low(r), c.low) << "status " << c.status;
    EXPECT_LE(High(r), c.high) << "status " << c.status;
  }
  // Without a birth the death rests on the estimated birth; a child's birth bounds it below.
  const std::uint32_t father = Person(kSexMale, 1700);
  const std::uint32_t son = Person(kSexMale);
  Child(Marry(father, 0), son);
  const std::uint32_t grandson = Person(kSexMale, 1760);
  Child(Marry(son, 0), grandson);
  const std::uint32_t estimated = DateEst_DeathYearRange(rules_, file_, son);
  ASSERT_NE(estimated, 0u);
  EXPECT_GT(Low(estimated), 1760 - 2);
  EXPECT_EQ(DateEst_DeathYearRange(rules_, file_, Person(kSexFemale)), 0u)
      << "nobody dated near her: no range";
}

TEST_F(DateEstimateTest, MayBeLivingAndRangesEndingAtThisYear) {
  const PackedDate today = DateSystem();
  const std::uint16_t now = ThisYear();
  EXPECT_EQ(DateEst_MayBeLiving(rules_, file_, Person(kSexMale, 1990), today), 1);
  EXPECT_EQ(DateEst_MayBeLiving(rules_, file_, Person(kSexMale, 1700), today), 0);
  EXPECT_EQ(DateEst_MayBeLiving(rules_, file_, Person(kSexFemale, 1990, 2000), today), 0);
  const std::uint32_t dead = Person(kSexFemale, 1990);
  SetDate(dead, IND_DATE_1, DateSet(0, kDateStatusDeadA, 0, kDateExact));
  EXPECT_EQ(DateEst_MayBeLiving(rules_, file_, dead, today), 0) << "a dead status";
  EXPECT_EQ(DateEst_MayBeLiving(rules_, file_, Person(kSexFemale), today), 1)
      << "no birth that can be estimated";
  EXPECT_EQ(DateEst_MayBeLiving(rules_, file_, Person(kSexMale, 1800), DateSet(1810, 0, 0, 2)), 1)
      << "at an earlier reference date";

  // A child of a father born 15 years ago: the estimate may not reach into the future.
  const std::uint32_t young = Person(kSexMale, now - 15);
  const std::uint32_t child = Person(kSexMale);
  Child(Marry(young, 0), child);
  const std::uint32_t range = DateEst_Individual(rules_, file_, child);
  EXPECT_EQ(High(range), now);
  EXPECT_EQ(Low(range), now);
}

TEST_F(DateEstimateTest, EstimatedDeathRangesNarrowedByTheFamily) {
  const std::uint32_t man = Person(kSexMale);
  SetDate(man, IND_DATE_1, DateRangeSet(1800, 1900, kDateEstimatedRange));
  const std::uint32_t mrg = Marry(man, 0);
  Mrg_SetFactDate(file_, mrg, MRG_DATE_0, date_low(DateRangeSet(1820, 1830, kDateEstimatedRange)),
                  0);
  const std::uint32_t child = Person(kSexFemale);
  SetDate(child, IND_DATE_0, DateRangeSet(1845, 1850, kDateEstimatedRange));
  Child(mrg, child);
  const std::uint32_t other = Person(kSexFemale);
  SetDate(other, IND_DATE_1, DateRangeSet(1800, 1840, kDateYearRange));  // not estimated
  DateEst_NarrowEstimatedDeaths(file_);
  EXPECT_EQ(Ind_GetFactDate(file_, man, IND_DATE_1), DateRangeSet(1845, 1900, kDateEstimatedRange));
  EXPECT_EQ(Ind_GetFactDate(file_, other, IND_DATE_1), DateRangeSet(1800, 1840, kDateYearRange));
}

TEST_F(DateEstimateTest, ThePrivacyPassAsksTheLifespanRules) {
  DateEst_Start();
  EXPECT_NE(Data_Hooks().DateEst_MayBeLiving, nullptr);
  const PackedDate today = DateSystem();
  // Without the rules the data layer takes an undated person for living; the rules estimate
  // her birth from her father's and know better.
  const std::uint32_t father = Person(kSexMale, 1700);
  const std::uint32_t daughter = Person(kSexFemale);
  Child(Marry(father, 0), daughter);
  EXPECT_FALSE(Person_MayBeLiving(file_, daughter, today));
  EXPECT_TRUE(Person_MayBeLiving(file_, Person(kSexFemale, ThisYear() - 30), today));
  DateEst_Stop();
  EXPECT_EQ(Data_Hooks().DateEst_MayBeLiving, nullptr);
}

}  // namespace
