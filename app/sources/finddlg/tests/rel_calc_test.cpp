// The relationship calculator: the second individual picked in its order, the texts of a pair
// (the same person, no common relative, first cousins with their degrees and grandparent, a
// parent and child), none for a deleted individual, the meeting search giving the marking's
// answers over generated families, and People > Relationship Calculator sent to the real frame
// with the dialog read back and its two Change buttons driven through the Index of Individuals.
#include "app/sources/finddlg/rel_calc.h"

#include <gtest/gtest.h>

#include <string>

#include "app/familypage/ind_ndx.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_links.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/sources/finddlg/tests/support/finddlg_fixture.h"
#include "app/views/tests/support/dialog_script.h"
#include "bench/family_gen.h"

namespace {

constexpr int kCmdRelationshipCalculator = 265;

class RelCalcTest : public FindDlgFixture {
 protected:
  void SetUp() override {
    FindDlgFixture::SetUp();
    // Grandparents 1 and 2; their children 3 (born 1802) and 4 (born 1800); 3 married to 5 with
    // son 7, 4 married to 6 with daughter 8; 9 stands alone.
    Person("Adam Stone", 1, 1770);    // 1
    Person("Eve Stone", 2, 1772);     // 2
    Person("Cain Stone", 1, 1802);    // 3
    Person("Abel Stone", 1, 1800);    // 4
    Person("Ada Hill", 2, 1804);      // 5
    Person("Zillah Brook", 2, 1801);  // 6
    Person("Enoch Stone", 1, 1830);   // 7
    Person("Naamah Stone", 2, 1832);  // 8
    Person("Zed Other", 1);           // 9
    families_[0] = Couple(1, 2, {3, 4});
    families_[1] = Couple(3, 5, {7});
    families_[2] = Couple(4, 6, {8});
  }
  std::uint32_t families_[3] = {};
};

TEST_F(RelCalcTest, TheSecondIndividualIsPickedInOrder) {
  struct Case {
    const char* why;
    std::uint32_t first;
    int marriage;  // index into families_, -1 for none
    int kind;      // the current marriage's kind
    std::uint32_t second;
  };
  const Case cases[] = {
      {"the spouse in a current marriage of kind 2", 3, 1, 2, 5},
      {"the natural father before the mother", 7, 1, 3, 3},
      {"a partner without parents: the eldest child of the current marriage", 5, 1, 3, 7},
      {"no parents, no current marriage: the individual itself", 5, -1, 2, 5},
      {"not a partner: the eldest child of the first marriage with children", 1, 1, 3, 4},
      {"nobody at all", 9, -1, 2, 9},
      {"none for an unknown individual", 500, -1, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::uint32_t marriage = c.marriage >= 0 ? families_[c.marriage] : 0;
    if (marriage != 0) Mrg_SetKind(File(), marriage, MRG_KIND, c.kind);
    EXPECT_EQ(RelCalc_PickSecond(File(), c.first, marriage), c.second);
    if (marriage != 0) Mrg_SetKind(File(), marriage, MRG_KIND, 2);
  }
}

TEST_F(RelCalcTest, TheTextsOfAPair) {
  struct Case {
    const char* why;
    std::uint32_t first, second;
    unsigned id;  // the relationship line's string
    std::string degrees;
    std::string common;
  };
  const Case cases[] = {
      {"the same person", 7, 7, kStrRelCalcSame, "", ""},
      {"no common relative", 7, 9, kStrRelCalcNone, "", ""},
      {"first cousins", 7, 8, kStrRelCalcIs, "Civil degree: IV    Canon degree: 2", "Adam Stone"},
      {"a son and his father", 7, 3, kStrRelCalcIs, "Civil degree: I    Canon degree: 1", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const RelCalcResult r = RelCalc_Calculate(File(), c.first, c.second);
    EXPECT_TRUE(Says(r.relationship, c.id)) << r.relationship;
    EXPECT_EQ(r.degrees, c.degrees);
    if (c.common.empty()) {
      EXPECT_TRUE(r.commonName.empty()) << r.commonName;
    } else {
      // Either grandparent is a nearest common relative; the walk names one of them.
      EXPECT_TRUE(r.commonName == "Adam Stone" || r.commonName == "Eve Stone") << r.commonName;
      EXPECT_EQ(r.commonLabel, "Nearest common relative:");
      EXPECT_NE(r.commonBirth.find("17"), std::string::npos) << r.commonBirth;
    }
  }
  const RelCalcResult cousins = RelCalc_Calculate(File(), 7, 8);
  EXPECT_NE(cousins.relationship.find("cousin"), std::string::npos) << cousins.relationship;
  // A deleted individual counts as none.
  Ind_Delete(File(), 8);
  EXPECT_TRUE(RelCalc_Calculate(File(), 7, 8).relationship.empty());
}

void ExpectSame(const RelCalcResult& met, const RelCalcResult& marked) {
  EXPECT_EQ(met.relationship, marked.relationship);
  EXPECT_EQ(met.degrees, marked.degrees);
  EXPECT_EQ(met.commonLabel, marked.commonLabel);
  EXPECT_EQ(met.commonName, marked.commonName);
  EXPECT_EQ(met.commonBirth, marked.commonBirth);
}

TEST_F(RelCalcTest, TheMeetingSearchDecidesThePairsOfTheFixtureAsTheMarkingDoes) {
  // Siblings 10 and 11 of unknown parents (their family has neither husband nor wife), with
  // children 12 and 13; 14 a half-brother of 7 through Ada's second marriage.
  Person("Seth Roe", 1, 1800);    // 10
  Person("Sarah Roe", 2, 1802);   // 11
  Person("Enos Roe", 1, 1830);    // 12
  Person("Mary Roe", 2, 1833);    // 13
  Person("Jubal Hill", 1, 1835);  // 14
  Couple(0, 0, {10, 11});
  Couple(10, 0, {12});
  Couple(0, 11, {13});
  Couple(9, 5, {14});
  // Ruth 16 married to Boaz 15, whose sister Orpah 17 married Ruth's father Elon 18; Elon's son
  // Jair 20 by Dinah 19 is of Ruth's side for Boaz, through a father the marking also makes an
  // in-law of Boaz's.
  Person("Boaz Ram", 1, 1850);    // 15
  Person("Ruth Elon", 2, 1852);   // 16
  Person("Orpah Ram", 2, 1848);   // 17
  Person("Elon Moab", 1, 1820);   // 18
  Person("Dinah Moab", 2, 1830);  // 19
  Person("Jair Moab", 1, 1855);   // 20
  Couple(0, 0, {15, 17});
  Couple(15, 16);
  Couple(18, 0, {16});
  Couple(18, 17);
  Couple(18, 19, {20});
  for (std::uint32_t a = 1; a <= 20; ++a) {
    for (std::uint32_t b = 1; b <= 20; ++b) {
      SCOPED_TRACE(std::to_string(a) + " and " + std::to_string(b));
      const RelCalcResult marked = RelCalc_CalculateByMarking(File(), a, b);
      RelCalcResult met;
      const bool decided = RelCalc_Meet(File(), a, b, &met);
      // The search decides blood relatives and strangers (cousins whose nearest common relative
      // is a family of unknown parents are the marking's).
      const bool unknown_parents =
          (a >= 10 && a <= 13 && b >= 10 && b <= 13) || (a >= 15 && a <= 17 && b >= 15 && b <= 17);
      if ((!marked.degrees.empty() && !unknown_parents) ||
          Says(marked.relationship, kStrRelCalcNone) || a == b) {
        EXPECT_TRUE(decided) << marked.relationship;
      }
      if (decided) ExpectSame(met, marked);
      ExpectSame(RelCalc_Calculate(File(), a, b), marked);
    }
  }
}

// Boaz's mother Naomi married again, to Elon, whose daughter Ruth is Boaz's wife and whose son
// Jair by another wife is Ruth's half-brother. Elon is then both the father on Ruth's side and
// Naomi's husband, an in-law, whose record the marking does not spread further: whether it
// reaches Jair through Elon depends on the order it takes them in (Elon's and Naomi's ids fall in
// one bucket of its hash, Naomi first). The calculator's answer is the marking's.
TEST_F(RelCalcTest, ThePartnersSideThroughAnInLawIsAnsweredAsTheMarkingDoes) {
  const std::uint32_t father = Person("Salmon Ram", 1, 1800);
  const std::uint32_t mother = Person("Naomi Ram", 2, 1802);
  const std::uint32_t boaz = Person("Boaz Ram", 1, 1830);
  for (std::uint32_t id = boaz; (id + 1) % 2048 != mother % 2048;) id = Person("Filler");
  const std::uint32_t elon = Person("Elon Moab", 1, 1801);
  const std::uint32_t ruth = Person("Ruth Moab", 2, 1832);
  const std::uint32_t dinah = Person("Dinah Moab", 2, 1805);
  const std::uint32_t adah = Person("Adah Moab", 2, 1806);
  const std::uint32_t jair = Person("Jair Moab", 1, 1834);
  ASSERT_EQ(elon % 2048, mother % 2048);
  Couple(father, mother, {boaz});
  Couple(elon, mother);
  Couple(elon, dinah, {ruth});
  Couple(elon, adah, {jair});
  Couple(boaz, ruth);
  for (const auto& [a, b] : {std::pair{jair, boaz}, std::pair{boaz, jair}, std::pair{ruth, boaz},
                             std::pair{elon, boaz}, std::pair{adah, boaz}}) {
    SCOPED_TRACE(std::to_string(a) + " and " + std::to_string(b));
    const RelCalcResult marked = RelCalc_CalculateByMarking(File(), a, b);
    RelCalcResult met;
    if (RelCalc_Meet(File(), a, b, &met)) ExpectSame(met, marked);
    ExpectSame(RelCalc_Calculate(File(), a, b), marked);
  }
  // Jair is the half-brother of Boaz's wife; the walk from Boaz meets Jair only through Jair's
  // walk, whose words describe Boaz, so they are turned round.
  EXPECT_EQ(RelCalc_Calculate(File(), jair, boaz).relationship,
            "Jair Moab is the Half brother-in-law of Boaz Ram.");
  EXPECT_EQ(RelCalc_Calculate(File(), boaz, jair).relationship,
            "Boaz Ram is the Half brother-in-law of Jair Moab.");
}

// Generated families (three drawn into the fixture's file after its own people), with adopted
// children, links trees leave out, half-siblings and cousins who marry: for random pairs and
// pairs of near relatives the meeting search gives the marking's five texts wherever it decides,
// and it decides most blood relatives, in-laws, partners' sides and strangers itself.
TEST_F(RelCalcTest, TheMeetingSearchGivesTheMarkingsAnswersOverGeneratedFamilies) {
  struct Generated {
    std::uint32_t people;
    std::uint64_t seed;
    std::uint16_t first_year, last_year;
  };
  const Generated drawn[] = {{700, 3, 1700, 2000}, {500, 11, 1850, 1950}, {150, 7, 1850, 1990}};
  FamilyFile* file = File();
  for (const Generated& g : drawn) {
    FamilyGenOptions options;
    options.individuals = g.people;
    options.seed = g.seed;
    options.first_year = g.first_year;
    options.last_year = g.last_year;
    options.commit_every = 0;
    FillFamilyFile(file, options);
  }
  const std::uint32_t limit = Ind_Limit(file);
  // Links left out of trees and reports: every thirtieth individual's first father.
  for (std::uint32_t id = 30; id < limit; id += 30) {
    if (Ind_CountParents(file, id) > 0)
      Ind_SetParentUseFlag(file, id, IND_IN_TREES_REPORTS_1, 1, 1);
  }
  FamilyRng rng(20261220);
  struct Counts {
    int pairs = 0;
    int decided = 0;
  } blood, married, strangers;
  for (int i = 0; i < 1500; ++i) {
    const std::uint32_t a = 1 + rng.Below(limit - 1);
    // Half the pairs at random, half a few generations up from a and down again.
    std::uint32_t b = 1 + rng.Below(limit - 1);
    if (i % 2 == 1) b = FamilyGen_NearRelative(file, a, rng);
    SCOPED_TRACE(std::to_string(a) + " and " + std::to_string(b));
    const RelCalcResult marked = RelCalc_CalculateByMarking(file, a, b);
    RelCalcResult met;
    const bool decided = RelCalc_Meet(file, a, b, &met);
    // Blood relatives have degrees; in-laws and a partner's side are the other relatives.
    Counts& counts = !marked.degrees.empty()                      ? blood
                     : Says(marked.relationship, kStrRelCalcNone) ? strangers
                                                                  : married;
    ++counts.pairs;
    if (decided) ++counts.decided;
    if (decided) ExpectSame(met, marked);
  }
  for (const Counts* counts : {&blood, &married, &strangers}) {
    EXPECT_GT(counts->pairs, 100);
    EXPECT_GT(counts->decided * 4, counts->pairs * 3) << counts->decided << " of " << counts->pairs;
  }
}

TEST_F(RelCalcTest, PeopleRelationshipCalculatorShowsTheCurrentIndividualAndItsFather) {
  Frame_SetSelection(frame_, 7, 0);
  std::string first, second, relationship, degrees, common;
  {
    DialogScript script({[&] {
      HWND dialog = GetActiveWindow();
      first = Text(dialog, kRelCalcName1) + " / " + Text(dialog, kRelCalcBirth1);
      second = Text(dialog, kRelCalcName2) + " / " + Text(dialog, kRelCalcBirth2);
      relationship = Text(dialog, kRelCalcRelationship);
      degrees = Text(dialog, kRelCalcDegrees);
      common = Text(dialog, kRelCalcCommonLabel);
      DialogScript::PressOk();
    }});
    ASSERT_TRUE(Choose(kCmdRelationshipCalculator));
  }
  EXPECT_EQ(first.substr(0, 11), "Enoch Stone");
  EXPECT_NE(first.find("Born "), std::string::npos) << first;
  EXPECT_NE(first.find("1830"), std::string::npos) << first;
  EXPECT_EQ(second.substr(0, 10), "Cain Stone");
  EXPECT_TRUE(Says(relationship, kStrRelCalcIs)) << relationship;
  EXPECT_EQ(degrees, "Civil degree: I    Canon degree: 1");
  EXPECT_EQ(common, "") << "a parent is no common relative of its own";
}

// Each Change button opens the Index of Individuals on the individual it changes: OK at once keeps
// that individual; a name typed into the index replaces it. The main window's current individual
// stays.
TEST_F(RelCalcTest, EachChangeButtonOpensTheIndexOnItsOwnIndividual) {
  Frame_SetSelection(frame_, 7, 0);
  auto press = [](int id) { PostMessage(GetActiveWindow(), WM_COMMAND, id, 0); };
  std::string second_kept, second_typed, relationship, first_kept;
  bool index_offers_family_page = true;
  {
    DialogScript script({
        [&] { press(kRelCalcChange2); },
        [&] {
          // The index, on its start row: it offers no way to the Family Page from here.
          index_offers_family_page =
              IsWindowEnabled(GetDlgItem(GetActiveWindow(), kIndNdxFamilyPage)) != FALSE;
          DialogScript::PressOk();
        },
        [&] {
          second_kept = Text(GetActiveWindow(), kRelCalcName2);
          press(kRelCalcChange2);
        },
        [&] {
          SetDlgItemText(GetActiveWindow(), kIndNdxNameBox, "Stone, Naamah");
          DialogScript::PressOk();
        },
        [&] {
          second_typed = Text(GetActiveWindow(), kRelCalcName2);
          relationship = Text(GetActiveWindow(), kRelCalcRelationship);
          press(kRelCalcChange1);
        },
        [&] { DialogScript::PressOk(); },
        [&] {
          first_kept = Text(GetActiveWindow(), kRelCalcName1);
          DialogScript::PressOk();
        },
    });
    ASSERT_TRUE(Choose(kCmdRelationshipCalculator));
  }
  EXPECT_EQ(second_kept.substr(0, 10), "Cain Stone");
  EXPECT_EQ(second_typed.substr(0, 12), "Naamah Stone");
  EXPECT_NE(relationship.find("cousin"), std::string::npos) << relationship;
  EXPECT_EQ(first_kept.substr(0, 11), "Enoch Stone");
  EXPECT_FALSE(index_offers_family_page);
  EXPECT_EQ(State().current.current_ind, 7u);
}

}  // namespace
