// The relationship calculator: the second individual picked in its order, the texts of a pair
// (the same person, no common relative, first cousins with their degrees and grandparent, a
// parent and child), none for a deleted individual, and People > Relationship Calculator sent
// to the real frame with the dialog read back.
#include "app/sources/finddlg/rel_calc.h"

#include <gtest/gtest.h>

#include <string>

#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/sources/finddlg/tests/support/finddlg_fixture.h"
#include "app/views/tests/support/dialog_script.h"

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

}  // namespace
