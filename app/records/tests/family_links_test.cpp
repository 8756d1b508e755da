/*
 * Checks the links between people and families one operation at a time, on small families whose
 * expected lists are written out by hand. The fixture opens a file and builds people and couples
 * through the same calls that are under test, then reads the lists back by position, counting from
 * 1. Marriages are listed in date order, so a couple gets its date before its spouses are
 * attached, and a later change of date needs a resort. A preferred marriage is stored as a
 * position, and several tests follow how that number moves as the list changes.
 */
#include "app/records/family_links.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/records/ind_fields.h"
#include "app/records/ind_links.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/records/tests/support/data_layer.h"
#include "app/records/tests/support/ind_fixture.h"
#include "platform/le_bytes.h"
#include "wrapper/date_packed.h"

namespace {

using Ids = std::vector<std::uint32_t>;

class FamilyLinksTest : public IndRecordTest {
 protected:
  void SetUp() override {
    IndRecordTest::SetUp();
    StartDataLayer();
  }

  // A birth_year of 0 leaves the person undated. The sorting test relies on this to get children
  // without a birth date.
  std::uint32_t Person(int sex, int birth_year = 0) {
    const std::uint32_t ind = Fam_NewIndividual(file_, sex);
    if (birth_year != 0) {
      Ind_SetFactDate(file_, ind, IND_DATE_0, date_low(DateSet(birth_year, 0, 0, kDateExact)), 0);
    }
    return ind;
  }
  std::uint32_t Family(int year = 0) {
    const std::uint32_t mrg = Fam_NewMarriage(file_);
    if (year != 0) SetYear(mrg, year);
    return mrg;
  }
  // Stores the date and nothing more. Tests that change the date of a marriage already in a
  // spouse's list follow it with Mrg_ResortInSpouse or Ind_SortMarriagesByDate.
  void SetYear(std::uint32_t mrg, int year) {
    Mrg_SetFactDate(file_, mrg, MRG_DATE_0, date_low(DateSet(year, 0, 0, kDateExact)), 0);
  }
  // A family of the two spouses (either may be 0).
  std::uint32_t Couple(std::uint32_t husband, std::uint32_t wife, int year = 0) {
    // The date is in place before anyone is attached, because attaching enters the marriage into
    // the spouse's list by date. The last argument, keep, has no effect here, as the new family
    // has no children.
    const std::uint32_t mrg = Family(year);
    if (husband != 0) Fam_AttachSpouse(file_, husband, mrg, 1, 1);
    if (wife != 0) Fam_AttachSpouse(file_, wife, mrg, 0, 1);
    return mrg;
  }
  // Entries 1 ... count of a list read by position.
  template <typename Get>
  static Ids Collect(std::uint32_t count, Get get) {
    // The count is taken before the first read, and positions start at 1. A count of 0 gives an
    // empty list.
    Ids ids;
    for (std::uint32_t i = 1; i <= count; ++i) ids.push_back(get(i));
    return ids;
  }
  Ids Marriages(std::uint32_t ind) {
    return Collect(Ind_GetMarriageCount(file_, ind),
                   [&](std::uint32_t i) { return Ind_GetMarriage(file_, ind, i); });
  }
  Ids Children(std::uint32_t mrg) {
    return Collect(Mrg_GetChildCount(file_, mrg),
                   [&](std::uint32_t i) { return Mrg_GetChild(file_, mrg, i); });
  }
  Ids Parents(std::uint32_t ind) {
    return Collect(Ind_GetParentsCount(file_, ind),
                   [&](std::uint32_t i) { return Ind_GetParents(file_, ind, i); });
  }
  // The relation byte for parent family i: a code and a flag for the father side and the same for
  // the mother side, in the argument order of ParentLink_Make.
  std::uint8_t Relation(std::uint32_t ind, std::uint32_t i) {
    return Ind_GetParentLink(file_, ind, i).relation;
  }
  // The stored position itself. Ind_GetPreferredMarriage returns an id and may correct a bad
  // number on the way, so tests that look for the correction read the number through here.
  std::uint32_t Pref(std::uint32_t ind) { return Ind_GetNumber(file_, ind, IND_PREF_MRG); }
};

TEST_F(FamilyLinksTest, NewPeopleAndFamiliesCarryTheirSexAndKind) {
  const std::uint32_t p = Fam_NewIndividual(file_, kSexFemale);
  EXPECT_EQ(Ind_GetSex(file_, p, IND_SEX), 2u);
  const std::uint32_t mrg = Fam_NewMarriage(file_);
  // Kind 2 and status 3 are what a marriage starts with, before any test sets them.
  EXPECT_EQ(Mrg_GetKind(file_, mrg, MRG_KIND), 2);
  EXPECT_EQ(Mrg_GetStatus(file_, mrg, MRG_STATUS), 3);
}

TEST_F(FamilyLinksTest, MarriagesAreEnteredInDateOrderThenById) {
  const std::uint32_t h = Person(kSexMale);
  const std::uint32_t m1950 = Couple(h, 0, 1950);
  const std::uint32_t m1970 = Couple(h, 0, 1970);
  // Entered last but dated between the other two, so it has to go into the middle of the list and
  // push 1970 to position 3.
  const std::uint32_t m1960 = Couple(h, 0, 1960);
  EXPECT_EQ(Marriages(h), (Ids{m1950, m1960, m1970}));
  EXPECT_EQ(Ind_FindMarriage(file_, m1960, h), 2u);
  // The same date as the 1950 marriage: after it, its id being larger.
  const std::uint32_t also1950 = Couple(h, 0, 1950);
  EXPECT_EQ(Marriages(h), (Ids{m1950, also1950, m1960, m1970}));
  // An earlier id with the same date goes before: re-entering the first one shows it.
  Ind_RemoveMarriage(file_, h, m1950);
  // Its id is smaller than that of the other 1950 marriage, so it returns to position 1 although
  // it was attached later.
  Fam_AttachSpouse(file_, h, m1950, 1, 1);
  EXPECT_EQ(Marriages(h), (Ids{m1950, also1950, m1960, m1970}));
  // Every one names its husband.
  for (std::uint32_t mrg : Marriages(h)) EXPECT_EQ(Mrg_GetHusband(file_, mrg), h);
}

TEST_F(FamilyLinksTest, AnUndatedMarriageGoesFirstAndThePreferredOneFollowsItsMarriage) {
  const std::uint32_t w = Person(kSexFemale);
  const std::uint32_t a = Couple(0, w, 1950);
  // The first marriage of a person becomes the preferred one by itself.
  EXPECT_EQ(Pref(w), 1u);
  const std::uint32_t b = Couple(0, w);  // no date
  EXPECT_EQ(Marriages(w), (Ids{b, a}));
  // The undated marriage took position 1, so the number had to go from 1 to 2 to keep naming the
  // same marriage.
  EXPECT_EQ(Pref(w), 2u);
  EXPECT_EQ(Ind_GetPreferredMarriage(file_, w), a);
  // The spouse is taken from the preferred marriage, which has no husband until one is attached
  // below.
  EXPECT_EQ(Ind_GetSpouse(file_, w, IND_SPOUSE), 0u);
  const std::uint32_t h = Person(kSexMale);
  Fam_AttachSpouse(file_, h, a, 1, 1);
  EXPECT_EQ(Ind_GetSpouse(file_, w, IND_SPOUSE), h);
  EXPECT_EQ(Mrg_GetSpouseOf(file_, w, a), h);
  EXPECT_EQ(Mrg_GetSpouseOf(file_, h, a), w);

  // A preferred number past the count reads marriage 1 and is put right.
  Ind_SetNumber(file_, w, IND_PREF_MRG, 5);
  // This read has to come before the check of the number, because it is the read that corrects the
  // 5 to 1.
  EXPECT_EQ(Ind_GetPreferredMarriage(file_, w), b);
  EXPECT_EQ(Pref(w), 1u);
  EXPECT_EQ(Ind_GetPreferredMarriage(file_, h), a);
}

TEST_F(FamilyLinksTest, RemovingAMarriageClosesTheGapAndClearsTheRole) {
  const std::uint32_t h = Person(kSexMale);
  // Six marriages, so that removals also have to close gaps past the four places that a list keeps
  // inline.
  const Ids m = {Couple(h, 0, 1901), Couple(h, 0, 1902), Couple(h, 0, 1903),
                 Couple(h, 0, 1904), Couple(h, 0, 1905), Couple(h, 0, 1906)};
  Ind_SetNumber(file_, h, IND_PREF_MRG, 2);
  Ind_RemoveMarriage(file_, h, m[1]);  // the preferred one
  EXPECT_EQ(Marriages(h), (Ids{m[0], m[2], m[3], m[4], m[5]}));
  // The preferred marriage itself was removed, so the number falls back to position 1, which is
  // now m[0].
  EXPECT_EQ(Pref(h), 1u);
  EXPECT_EQ(Mrg_GetHusband(file_, m[1]), 0u);
  // The list is now m[0], m[2], m[3], m[4], m[5], so 4 names m[4]. Taking m[0] away moves it to
  // position 3, and the number has to follow.
  Ind_SetNumber(file_, h, IND_PREF_MRG, 4);
  Ind_RemoveMarriage(file_, h, m[0]);  // before the preferred one
  EXPECT_EQ(Pref(h), 3u);
  EXPECT_EQ(Ind_GetPreferredMarriage(file_, h), m[4]);
  // A marriage it does not list leaves the list as it is.
  Ind_RemoveMarriage(file_, h, m[1]);
  EXPECT_EQ(Marriages(h), (Ids{m[2], m[3], m[4], m[5]}));
  // The preferred m[4] starts at position 3 and moves to 2 and then 1 as the two before it go.
  // When it is removed itself, position 1 is m[5], the only one left.
  for (std::uint32_t mrg : {m[2], m[3], m[4]}) Ind_RemoveMarriage(file_, h, mrg);
  EXPECT_EQ(Pref(h), 1u);
  const std::uint32_t w = Person(kSexFemale);
  // The wife is attached so that removing the husband can be seen to clear his side alone.
  Fam_AttachSpouse(file_, w, m[5], 0, 1);
  Ind_RemoveMarriage(file_, h, m[5]);  // the only one
  // With no marriages left the number must be 0, since 1 would name an entry that does not exist.
  EXPECT_EQ(Pref(h), 0u);
  EXPECT_EQ(Marriages(h), Ids{});
  EXPECT_EQ(Mrg_GetHusband(file_, m[5]), 0u);
  EXPECT_EQ(Mrg_GetWife(file_, m[5]), w);
}

TEST_F(FamilyLinksTest, InsertingAChildShiftsBothListsAndRemovingOneClosesThem) {
  const std::uint32_t mrg = Couple(Person(kSexMale), Person(kSexFemale));
  Ids kids;
  for (int i = 0; i < 5; ++i) {
    kids.push_back(Person(kSexUnknown));
    // Position 0 appends, both in the family's list and in the child's parent list.
    Mrg_InsertChild(file_, mrg, kParentLinkNatural, kids.back(), 0, 0);
  }
  const std::uint32_t first = Person(kSexMale);
  // Position 1 puts the child in front of the five others, so each moves up by one and kids[4]
  // goes from place 5 to place 6.
  Mrg_InsertChild(file_, mrg, kParentLinkNatural, first, 1, 0);
  EXPECT_EQ(Children(mrg), (Ids{first, kids[0], kids[1], kids[2], kids[3], kids[4]}));
  EXPECT_EQ(Mrg_GetLink(file_, mrg, MRG_CHILDREN, 6), kids[4]);  // in the overflow chain
  EXPECT_EQ(Mrg_FindChild(file_, mrg, kids[2]), 4u);
  for (std::uint32_t kid : Children(mrg)) EXPECT_EQ(Parents(kid), Ids{mrg});

  // A child with other parent families: the new one goes where asked, with its byte.
  const std::uint32_t other = Couple(Person(kSexMale), 0);
  const std::uint32_t third = Couple(0, Person(kSexFemale));
  // The two positions are given in the order parent list, then child list. other is appended after
  // mrg, and third then goes to position 1 and pushes both back. The three families share no
  // parent, so no relation is copied between them.
  Ind_AddToParents(file_, kids[0], other, ParentLink_Make(3, 0, 1, 0), 0, 0);
  Ind_AddToParents(file_, kids[0], third, ParentLink_Make(0, 4, 0, 1), 1, 0);
  EXPECT_EQ(Parents(kids[0]), (Ids{third, mrg, other}));
  EXPECT_EQ(Relation(kids[0], 1), ParentLink_Make(0, 4, 0, 1));
  EXPECT_EQ(Relation(kids[0], 2), kParentLinkNatural);
  EXPECT_EQ(Relation(kids[0], 3), ParentLink_Make(3, 0, 1, 0));

  // mrg stands between the other two, so the last link must move from position 3 to 2 and bring
  // its byte along.
  Mrg_RemoveChild(file_, mrg, kids[0]);
  EXPECT_EQ(Children(mrg), (Ids{first, kids[1], kids[2], kids[3], kids[4]}));
  EXPECT_EQ(Parents(kids[0]), (Ids{third, other}));
  EXPECT_EQ(Relation(kids[0], 2), ParentLink_Make(3, 0, 1, 0));
  Mrg_RemoveChild(file_, third, kids[0]);
  EXPECT_EQ(Parents(kids[0]), Ids{other});
  EXPECT_EQ(Relation(kids[0], 1), ParentLink_Make(3, 0, 1, 0));
  // A link that is not there changes nothing.
  Mrg_RemoveChild(file_, mrg, kids[0]);
  // The second removal of the same child must not take out another one in its place.
  EXPECT_EQ(Children(mrg).size(), 5u);
  EXPECT_EQ(Parents(kids[0]), Ids{other});
}

TEST_F(FamilyLinksTest, SiblingsStopAtEitherEnd) {
  const std::uint32_t mrg = Couple(Person(kSexMale), Person(kSexFemale));
  Ids kids;
  for (int i = 0; i < 6; ++i) {
    kids.push_back(Person(kSexFemale));
    Mrg_InsertChild(file_, mrg, kParentLinkNatural, kids.back(), 0, 0);
  }
  // The third argument is the position of the parent family in the child's own list, and the last
  // one chooses the sibling before (0) or after (1). An end of the list gives 0.
  EXPECT_EQ(Ind_GetSibling(file_, kids[0], 1, 0), 0u);
  EXPECT_EQ(Ind_GetSibling(file_, kids[0], 1, 1), kids[1]);
  // These two stand at places 5 and 6, beyond the inline ones, so the step runs within the
  // overflow chain.
  EXPECT_EQ(Ind_GetSibling(file_, kids[4], 1, 1), kids[5]);
  EXPECT_EQ(Ind_GetSibling(file_, kids[5], 1, 0), kids[4]);
  EXPECT_EQ(Ind_GetSibling(file_, kids[5], 1, 1), 0u);
  EXPECT_EQ(Ind_GetSibling(file_, kids[2], 2, 1), 0u);  // no second family
}

TEST_F(FamilyLinksTest, ARelationIsCopiedToEveryFamilyOfTheSameParent) {
  const std::uint32_t father = Person(kSexMale);
  const std::uint32_t child = Person(kSexUnknown);
  const std::uint32_t f1 = Couple(father, Person(kSexFemale));
  const std::uint32_t f2 = Couple(father, Person(kSexFemale));
  const std::uint32_t f3 = Couple(Person(kSexMale), Person(kSexFemale));
  Mrg_InsertChild(file_, f1, kParentLinkNatural, child, 0, 0);
  Mrg_InsertChild(file_, f2, kParentLinkNatural, child, 0, 0);
  Mrg_InsertChild(file_, f3, kParentLinkNatural, child, 0, 0);
  // Link 1 gets code 2 with its flag on the father side. The copy takes over that half alone: link
  // 2 receives 2 and 1 there and keeps its own mother half, and link 3 belongs to another father.
  Ind_SetParentLink(file_, child, 1, f1, ParentLink_Make(2, 1, 1, 0));  // adopted by the father
  Ind_CopyParentRelation(file_, child, 1, 1);
  EXPECT_EQ(Relation(child, 2), ParentLink_Make(2, 1, 1, 0));
  EXPECT_EQ(Relation(child, 3), kParentLinkNatural);
  EXPECT_EQ(Ind_RelationToParent(file_, child, father), 2);

  // The father as the wife of another family: the code lands on its mother side.
  const std::uint32_t f4 = Couple(0, father);
  // An inserted link passes its relation on to the child's other families with the same parent, so
  // links 1 and 2 have their father side set back to natural here.
  Mrg_InsertChild(file_, f4, kParentLinkNatural, child, 0, 0);  // copies its own relations
  EXPECT_EQ(Relation(child, 4), kParentLinkNatural);
  Ind_SetParentLink(file_, child, 1, f1, ParentLink_Make(5, 1, 0, 0));
  Ind_CopyParentRelation(file_, child, 1, 1);
  // Code 5 was read from a father side and written to a mother side, because the same person is
  // the wife in f4. The father side of link 4 keeps its 1.
  EXPECT_EQ(Relation(child, 4), ParentLink_Make(1, 5, 0, 0));
  EXPECT_EQ(Ind_RelationToParent(file_, child, father), 5);

  // Adopting takes it back from the first other family with the parent.
  Ind_SetParentLink(file_, child, 2, f2, kParentLinkNatural);
  Ind_AdoptParentRelation(file_, child, 2, 1);
  EXPECT_EQ(Relation(child, 2), ParentLink_Make(5, 1, 0, 0));
  // Links 2 and 4 now hold different codes for the same person, 6 and 3, so the result shows which
  // of them the search reached first.
  Ind_SetParentLink(file_, child, 2, f2, ParentLink_Make(6, 1, 1, 0));
  Ind_SetParentLink(file_, child, 4, f4, ParentLink_Make(1, 3, 0, 1));
  Ind_AdoptParentRelation(file_, child, 1, 1);  // f2 comes before f4
  EXPECT_EQ(Relation(child, 1), ParentLink_Make(6, 1, 1, 0));
  // The last argument 0 means the mother side of link 4. The first other family with this person
  // is now link 1, which holds 6 with its flag set on the father side.
  Ind_AdoptParentRelation(file_, child, 4, 0);  // the father as a wife: from its father side
  EXPECT_EQ(Relation(child, 4), ParentLink_Make(1, 6, 0, 1));
}

TEST_F(FamilyLinksTest, ANewSpouseTakesOrSpreadsTheChildrensRelations) {
  const std::uint32_t mother = Person(kSexFemale);
  const std::uint32_t stepfather = Person(kSexMale);
  const std::uint32_t child = Person(kSexMale);
  const std::uint32_t old = Couple(stepfather, Person(kSexFemale));
  const std::uint32_t mrg = Couple(0, mother);
  // The child has code 4 towards the stepfather in the old family. In the second family there is
  // no husband yet, so nothing is shared between the two links.
  Mrg_InsertChild(file_, old, ParentLink_Make(4, 1, 1, 0), child, 0, 0);
  Mrg_InsertChild(file_, mrg, kParentLinkNatural, child, 0, 0);
  // Adopting: the stepfather's relation of the old family comes over.
  Fam_AttachSpouse(file_, stepfather, mrg, 1, 0);
  EXPECT_EQ(Relation(child, 2), ParentLink_Make(4, 1, 1, 0));
  // Keeping: this family's relation goes to the old one.
  Ind_RemoveMarriage(file_, stepfather, mrg);
  Ind_SetParentLink(file_, child, 2, mrg, ParentLink_Make(6, 1, 0, 0));
  Fam_AttachSpouse(file_, stepfather, mrg, 1, 1);
  // The direction is reversed: link 1 loses its 4 and its flag to the 6 of link 2, while its
  // mother half stays 1.
  EXPECT_EQ(Relation(child, 1), ParentLink_Make(6, 1, 0, 0));
}

TEST_F(FamilyLinksTest, TheNaturalFatherAndMotherAreChosenBySex) {
  // Two parent families, each with one natural parent; the candidates' sexes decide.
  const struct {
    int first_sex;   // of the smaller id
    int second_sex;  // of the larger id
    int father;      // 0 none, 1 the smaller id, 2 the larger
    int mother;
  } cases[] = {
      {kSexUnknown, kSexUnknown, 1, 2},
      {kSexMale, kSexFemale, 1, 2},
      // Two of one sex still give two people: the father the smaller id, the mother the larger.
      {kSexFemale, kSexMale, 2, 1},
      {kSexMale, kSexMale, 1, 2},
      {kSexFemale, kSexFemale, 1, 2},
      {kSexMale, kSexUnknown, 1, 2},
      {kSexUnknown, kSexFemale, 1, 2},
      {kSexFemale, kSexUnknown, 2, 1},
      {kSexUnknown, kSexMale, 2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first_sex << " " << c.second_sex);
    const std::uint32_t low = Person(c.first_sex);
    const std::uint32_t high = Person(c.second_sex);
    const std::uint32_t child = Person(kSexUnknown);
    // The larger id goes in first and as husband, the smaller second and as wife. Neither the
    // order of the families nor the side can then explain the result when the father is the
    // smaller id, as in the first row.
    Mrg_InsertChild(file_, Couple(high, 0), ParentLink_Make(1, 0, 0, 0), child, 0, 0);
    Mrg_InsertChild(file_, Couple(0, low), ParentLink_Make(0, 1, 0, 0), child, 0, 0);
    const std::uint32_t both[] = {0, low, high};
    EXPECT_EQ(Ind_FindNaturalFathers(file_, child), both[c.father]);
    EXPECT_EQ(Ind_FindNaturalMothers(file_, child), both[c.mother]);
    EXPECT_EQ(Ind_GetFather(file_, child, 1), both[c.father]);
    EXPECT_EQ(Ind_GetMother(file_, child, 1), both[c.mother]);
    // Parent family 1 without the relation test.
    EXPECT_EQ(Ind_GetFather(file_, child, 0), high);
    EXPECT_EQ(Ind_GetMother(file_, child, 0), 0u);
    // Each of the two families has one natural parent only, and a natural family needs both.
    EXPECT_EQ(Ind_GetNaturalParents(file_, child), 0u);
  }
  // One candidate counts only with its sex.
  const std::uint32_t lone = Person(kSexUnknown);
  const std::uint32_t child = Person(kSexUnknown);
  // His wife has code 2, so the husband is the only natural candidate. With an unknown sex he
  // fills neither role, and once he is male he is the father while the mother stays empty.
  Mrg_InsertChild(file_, Couple(lone, Person(kSexFemale)), ParentLink_Make(1, 2, 0, 0), child, 0,
                  0);
  EXPECT_EQ(Ind_FindNaturalFathers(file_, child), 0u);
  Ind_SetSex(file_, lone, IND_SEX, kSexMale);
  EXPECT_EQ(Ind_FindNaturalFathers(file_, child), lone);
  EXPECT_EQ(Ind_FindNaturalMothers(file_, child), 0u);
}

TEST_F(FamilyLinksTest, NaturalParentsAndParentsInAFamilyFollowTheRelations) {
  const std::uint32_t child = Person(kSexFemale);
  const std::uint32_t birth = Couple(Person(kSexMale), Person(kSexFemale));
  const std::uint32_t adoptive = Couple(Person(kSexMale), Person(kSexFemale));
  Mrg_InsertChild(file_, birth, kParentLinkNatural, child, 0, 0);
  // Both sides have code 3, but only the father side has its flag set. The checks below use that
  // difference.
  Mrg_InsertChild(file_, adoptive, ParentLink_Make(3, 3, 1, 0), child, 0, 0);
  EXPECT_EQ(Ind_GetNaturalParents(file_, child), birth);
  EXPECT_TRUE(Ind_IsChildOf(file_, child, Mrg_GetWife(file_, adoptive)));
  EXPECT_FALSE(Ind_IsChildOf(file_, child, child));
  // Natural only: a non-natural relation hides the parent only while the side's flag is set.
  EXPECT_EQ(Ind_GetFatherIn(file_, child, 1, 2), 0u);
  EXPECT_EQ(Ind_GetMotherIn(file_, child, 1, 2), Mrg_GetWife(file_, adoptive));
  EXPECT_EQ(Ind_GetFatherIn(file_, child, 0, 2), Mrg_GetHusband(file_, adoptive));
  EXPECT_EQ(Ind_GetFatherIn(file_, child, 1, 0), 0u);  // 0 is the last
  // Families 1 and 2 change places together with their relation bytes, so birth is found at
  // position 2 afterwards.
  Ind_MakePreferredParents(file_, child, 2);
  EXPECT_EQ(Parents(child), (Ids{adoptive, birth}));
  EXPECT_EQ(Relation(child, 1), ParentLink_Make(3, 3, 1, 0));
  EXPECT_EQ(Ind_GetPreferredParents(file_, child), adoptive);
  EXPECT_EQ(Ind_FindParents(file_, birth, child), 2u);
  Ind_MakePreferredParents(file_, child, 3);  // past the count: nothing
  EXPECT_EQ(Parents(child), (Ids{adoptive, birth}));
}

TEST_F(FamilyLinksTest, SwappedSpousesAreExchangedWithTheChildrensRelations) {
  const std::uint32_t she = Person(kSexFemale);
  const std::uint32_t he = Person(kSexMale);
  const std::uint32_t mrg = Family();
  // The spouses are attached on the wrong sides on purpose, the woman as husband and the man as
  // wife.
  Fam_AttachSpouse(file_, she, mrg, 1, 1);
  Fam_AttachSpouse(file_, he, mrg, 0, 1);
  const std::uint32_t a = Person(kSexUnknown);
  const std::uint32_t b = Person(kSexUnknown);
  Mrg_InsertChild(file_, mrg, ParentLink_Make(1, 4, 1, 0), a, 0, 0);
  Mrg_InsertChild(file_, mrg, ParentLink_Make(3, 1, 0, 1), b, 0, 0);
  // The halves of each child's relation change places with the spouses, flags included: a had 1
  // with a flag towards her as father and has the same towards her as mother, so what the child is
  // to each person does not change.
  Mrg_FixSpouseOrder(file_, mrg);
  EXPECT_EQ(Mrg_GetHusband(file_, mrg), he);
  EXPECT_EQ(Mrg_GetWife(file_, mrg), she);
  EXPECT_EQ(Relation(a, 1), ParentLink_Make(4, 1, 0, 1));
  EXPECT_EQ(Relation(b, 1), ParentLink_Make(1, 3, 1, 0));
  Mrg_FixSpouseOrder(file_, mrg);  // right now: nothing
  EXPECT_EQ(Mrg_GetHusband(file_, mrg), he);

  const struct {
    // The value -1 leaves the side empty. By these rows a lone wife moves over unless she is
    // female, and a lone husband moves only if female. With two spouses, a male wife or a female
    // husband causes the exchange when the other one's sex is unknown, and two males stay as they
    // are.
    int husband_sex;  // -1 none
    int wife_sex;
    bool swapped;
  } cases[] = {
      {-1, kSexMale, true},
      {-1, kSexUnknown, true},
      {-1, kSexFemale, false},
      {kSexFemale, -1, true},
      {kSexUnknown, -1, false},
      {kSexUnknown, kSexMale, true},
      {kSexUnknown, kSexFemale, false},
      {kSexFemale, kSexUnknown, true},
      {kSexMale, kSexMale, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.husband_sex << " " << c.wife_sex);
    const std::uint32_t h = c.husband_sex < 0 ? 0 : Person(c.husband_sex);
    const std::uint32_t w = c.wife_sex < 0 ? 0 : Person(c.wife_sex);
    const std::uint32_t m = Couple(h, w);
    // Goes in through the person who exists, because either side may be empty in the table.
    Ind_FixSpouseOrderAll(file_, h != 0 ? h : w);
    EXPECT_EQ(Mrg_GetHusband(file_, m), c.swapped ? w : h);
    EXPECT_EQ(Mrg_GetWife(file_, m), c.swapped ? h : w);
  }
}

TEST_F(FamilyLinksTest, AfterTheExchangeANaturalRelationStaysOnlyWithTheNaturalParent) {
  // The natural parent is looked for with the exchanged relations: a child natural to the wife
  // only stays natural to her as the new husband, unless it has a natural father elsewhere.
  const std::uint32_t elsewhere = Person(kSexMale);  // the smallest id
  const std::uint32_t x = Person(kSexUnknown);       // stands as husband, is not female
  const std::uint32_t y = Person(kSexMale);          // stands as wife
  const std::uint32_t mrg = Family();
  Fam_AttachSpouse(file_, x, mrg, 1, 1);
  Fam_AttachSpouse(file_, y, mrg, 0, 1);
  const std::uint32_t own = Person(kSexUnknown);
  const std::uint32_t other = Person(kSexUnknown);
  // The child other gets a natural father in its first family before it enters mrg, so mrg is its
  // second parent family.
  Mrg_InsertChild(file_, Couple(elsewhere, 0), ParentLink_Make(1, 0, 0, 0), other, 0, 0);
  Mrg_InsertChild(file_, mrg, ParentLink_Make(0, 1, 0, 0), own, 0, 0);
  Mrg_InsertChild(file_, mrg, ParentLink_Make(0, 1, 0, 0), other, 0, 0);
  // x has no known sex and y is male, so the two are exchanged and y becomes the husband.
  Mrg_FixSpouseOrder(file_, mrg);
  EXPECT_EQ(Mrg_GetHusband(file_, mrg), y);
  EXPECT_EQ(Relation(own, 1), ParentLink_Make(1, 0, 0, 0));
  EXPECT_EQ(Ind_FindNaturalFathers(file_, own), y);
  // The exchange alone would give 1 on the father side, as for own. This child's natural father is
  // the one elsewhere, so the code towards y is dropped to 0.
  EXPECT_EQ(Relation(other, 2), ParentLink_Make(0, 0, 0, 0));
  EXPECT_EQ(Ind_FindNaturalFathers(file_, other), elsewhere);
}

TEST_F(FamilyLinksTest, ChildrenSortByBirthKeepingEqualsInOrder) {
  const std::uint32_t mrg = Couple(Person(kSexMale), Person(kSexFemale));
  // Two undated children and two of 1901. Sorted, the undated ones come first as 2 and 5, then 1
  // and 4, then 6, 3 and 0, with both pairs in the order they were inserted.
  const int years[] = {1905, 1901, 0, 1903, 1901, 0, 1902};
  Ids kids;
  for (int year : years) {
    kids.push_back(Person(kSexUnknown, year));
    Mrg_InsertChild(file_, mrg, kParentLinkNatural, kids.back(), 0, 0);
  }
  Mrg_SortChildrenByBirth(file_, mrg);
  EXPECT_EQ(Children(mrg), (Ids{kids[2], kids[5], kids[1], kids[4], kids[6], kids[3], kids[0]}));
  // Sorting changes the family's list alone; each child must still have this family as its one
  // parent family.
  for (std::uint32_t kid : kids) EXPECT_EQ(Parents(kid), Ids{mrg});
}

TEST_F(FamilyLinksTest, MarriagesSortAndResortWithThePreferredOne) {
  const std::uint32_t w = Person(kSexFemale);
  const Ids m = {Couple(0, w, 1910), Couple(0, w, 1920), Couple(0, w, 1930), Couple(0, w, 1940)};
  // The number 2 names m[1], whose date is then changed twice. The number must follow that
  // marriage through each move.
  Ind_SetNumber(file_, w, IND_PREF_MRG, 2);  // m[1]
  // The 1920 marriage turns out to be of 1935.
  SetYear(m[1], 1935);
  // At 1935 the marriage belongs between 1930 and 1940, so it moves from position 2 to 3 and m[2]
  // closes up.
  Mrg_ResortInSpouse(file_, m[1], MRG_WIFE);
  EXPECT_EQ(Marriages(w), (Ids{m[0], m[2], m[1], m[3]}));
  EXPECT_EQ(Ind_GetPreferredMarriage(file_, w), m[1]);
  // And then of 1900.
  SetYear(m[1], 1900);
  Mrg_ResortInSpouse(file_, m[1], MRG_WIFE);
  EXPECT_EQ(Marriages(w), (Ids{m[1], m[0], m[2], m[3]}));
  // The marriage of 1900 is now in front of the one of 1910, so the number went from 3 to 1.
  EXPECT_EQ(Pref(w), 1u);
  Mrg_ResortInSpouse(file_, m[1], MRG_HUSBAND);  // no husband: nothing

  // Several dates change at once; the sort puts all in place.
  SetYear(m[3], 1890);
  SetYear(m[0], 1950);
  Ind_SetNumber(file_, w, IND_PREF_MRG, 3);  // m[2]
  Ind_SortMarriagesByDate(file_, w);
  EXPECT_EQ(Marriages(w), (Ids{m[3], m[1], m[2], m[0]}));
  EXPECT_EQ(Ind_GetPreferredMarriage(file_, w), m[2]);
  // A person without marriages must come out of the sort with the number still 0, not 1.
  const std::uint32_t nobody = Person(kSexMale);
  Ind_SortMarriagesByDate(file_, nobody);
  EXPECT_EQ(Pref(nobody), 0u);
}

TEST_F(FamilyLinksTest, MovingChildrenTakesThemWithTheirRelations) {
  const std::uint32_t from = Couple(Person(kSexMale), Person(kSexFemale));
  const std::uint32_t to = Couple(Person(kSexMale), Person(kSexFemale));
  const std::uint32_t a = Person(kSexUnknown);
  const std::uint32_t b = Person(kSexUnknown);
  const std::uint32_t c = Person(kSexUnknown);
  Mrg_InsertChild(file_, to, kParentLinkNatural, c, 0, 0);
  Mrg_InsertChild(file_, from, ParentLink_Make(2, 1, 0, 0), a, 0, 0);
  Mrg_InsertChild(file_, from, kParentLinkNatural, b, 0, 0);
  // The moved children are added after c, in the order they had. They leave the old family
  // entirely, and the relation byte of a goes with it.
  Mrg_MoveChildrenTo(file_, from, to);
  EXPECT_EQ(Children(from), Ids{});
  EXPECT_EQ(Children(to), (Ids{c, a, b}));
  EXPECT_EQ(Parents(a), Ids{to});
  EXPECT_EQ(Relation(a, 1), ParentLink_Make(2, 1, 0, 0));
}

// A stored name "given surname": the part words (first and last cell), then the text's cells.
void SetName(FamilyFile* file, std::uint32_t ind, unsigned code, const std::string& given,
             const std::string& surname) {
  // For Mary Smith the text has 10 cells and the surname starts at 5. The first word holds 0 and
  // 3, the third holds 5 and 9, and the other two hold 10 twice, just past the text. Positions
  // have to stay below 64 to fit beside each other, and the given name must not be empty, as s - 2
  // would wrap.
  unsigned char name[kStoredNameSize] = {};
  const std::string text = given + " " + surname;
  const unsigned n = unsigned(text.size());
  const unsigned s = unsigned(given.size()) + 1;
  Le_Put16(name, 0, std::uint16_t(0 | (s - 2) << 6));
  Le_Put16(name, 2, std::uint16_t(n | n << 6));
  Le_Put16(name, 4, std::uint16_t(s | (n - 1) << 6));
  Le_Put16(name, 6, std::uint16_t(n | n << 6));
  // The text follows the four words at byte 8, two bytes to a cell. The cast keeps a character
  // above 127 from being widened as a negative number.
  for (unsigned i = 0; i < n; ++i) Le_Put16(name, 8 + 2 * i, std::uint8_t(text[i]));
  Ind_SetName(file, ind, code, name);
}

TEST_F(FamilyLinksTest, AWifeKeepsANameOfHerOwnUnlessAHusbandsNameIsHers) {
  const std::uint32_t wife = Person(kSexFemale);
  const std::uint32_t first = Person(kSexMale);
  const std::uint32_t second = Person(kSexUnknown);
  Couple(first, wife, 1900);
  Couple(second, wife, 1910);
  SetName(file_, wife, IND_NAME, "Mary", "Smith");
  SetName(file_, first, IND_NAME, "John", "Jones");
  SetName(file_, second, IND_NAME, "Tom", "SMITH");  // of no known sex: not looked at
  // The second husband has her surname in capitals and would match, so the result rests on his sex
  // being unknown.
  EXPECT_TRUE(Ind_NameDiffersFromHusbands(file_, wife, 1, 1));
  SetName(file_, first, IND_AKA, "Jack", "smith");  // his alias, without regard to case
  // The last argument 0 leaves the husband's alias out, so Smith is compared with Jones alone.
  EXPECT_TRUE(Ind_NameDiffersFromHusbands(file_, wife, 1, 0));
  // With his alias brought in, smith matches her Smith whatever the case, and the answer turns to
  // false.
  EXPECT_FALSE(Ind_NameDiffersFromHusbands(file_, wife, 0, 1));
  SetName(file_, wife, IND_NAME, "Mary", "Brown");
  SetName(file_, wife, IND_AKA, "Mary", "Jones");  // her alias with his name
  EXPECT_TRUE(Ind_NameDiffersFromHusbands(file_, wife, 0, 0));
  // Her own name Brown matches nothing, but the third argument brings in her alias Jones, which is
  // the first husband's name.
  EXPECT_FALSE(Ind_NameDiffersFromHusbands(file_, wife, 1, 0));
}

TEST_F(FamilyLinksTest, NoneIdsAnswerNothing) {
  // Id 0 stands for nobody and is what the getters return for an empty link, so callers may pass a
  // result straight on. The reads must answer 0.
  EXPECT_EQ(Ind_GetParentsCount(file_, 0), 0u);
  EXPECT_EQ(Ind_GetFather(file_, 0, 1), 0u);
  EXPECT_EQ(Ind_GetPreferredMarriage(file_, 0), 0u);
  EXPECT_EQ(Mrg_GetChildCount(file_, 0), 0u);
  EXPECT_EQ(Mrg_GetSpouseOf(file_, 3, 0), 0u);
  EXPECT_EQ(Ind_GetSibling(file_, 0, 1, 1), 0u);
  // These return nothing to check; the test passes if they come back without touching a record for
  // id 0.
  Mrg_FixSpouseOrder(file_, 0);
  Mrg_RemoveChild(file_, 0, 1);
  Ind_RemoveMarriage(file_, 0, 1);
}

}  // namespace
