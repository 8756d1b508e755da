// The whole score of a pair: the exact pair, the 17/18-point threshold and the death rule, and
// the relatives on a small hand-built family with the reasons the merge report gives.
#include <gtest/gtest.h>

#include <string>

#include "app/exchange/merge/tests/merge_fixture.h"
#include "app/records/name_index.h"

namespace {

class MatchScoreTest : public MergeFamilyTest {
 protected:
  MatchScore Score(std::uint32_t a, std::uint32_t b, int* relatives_veto = nullptr,
                   std::uint32_t* flags = nullptr) {
    std::uint32_t own = 0;
    int prefix = -1;
    const MatchScore s = Match_Score(file_, a, b, Context(), flags != nullptr ? flags : &own,
                                     &prefix, relatives_veto);
    return s;
  }
  // Reasons as a list of ids.
  std::vector<std::uint32_t> Reasons(std::uint32_t a, std::uint32_t b) {
    FactPair reasons[8];
    const int n = Match_ReasonList(file_, a, b, Context(), reasons);
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < n; ++i) ids.push_back(reasons[i].code);
    EXPECT_EQ(reasons[n].code, 0u);
    return ids;
  }
  struct Detail {
    std::uint32_t person1, person2, family1, family2;
  };
  Detail Details(std::uint32_t a, std::uint32_t b, std::uint32_t reason) {
    Detail d{9, 9, 9, 9};
    Match_ReasonDetail(file_, a, b, Context(), reason, &d.person1, &d.person2, &d.family1,
                       &d.family2);
    return d;
  }
};

TEST_F(MatchScoreTest, IdenticalPeopleWithoutRelativesAreExact) {
  const std::uint32_t a = Person("John Smith", kSexMale, Ymd(1850, 3, 12), Ymd(1900, 5, 6));
  const std::uint32_t b = Person("John Smith", kSexMale, Ymd(1850, 3, 12), Ymd(1900, 5, 6));
  // 12 names + 12 birth + 0 relatives + 12 death, then name, birth, death and sex agree again.
  EXPECT_EQ(Score(a, b), kMatchExactBits | (36 + 4));
  EXPECT_TRUE(Match_IsCandidate(Score(a, b)));
}

// names 6 (similar) + birth 6 (compatible) + relatives 0 + death (1 when both are empty, -1
// when they differ) + facts (sex, and each shared fact value): the threshold sits at 18.
TEST_F(MatchScoreTest, ThresholdAndDeathRule) {
  struct Case {
    int shared_facts;
    bool deaths_differ;
    std::uint32_t points;
    bool candidate;
  } cases[] = {
      {3, false, 6 + 6 + 1 + 1 + 3, false},  // 17
      {4, false, 6 + 6 + 1 + 1 + 4, true},   // 18
      {5, true, 6 + 6 - 1 + 1 + 5, false},   // 18 from the others, 17 in all
      {6, true, 6 + 6 - 1 + 1 + 6, true},    // 19 from the others
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.shared_facts) + (c.deaths_differ ? " deaths differ" : ""));
    const std::uint32_t a = Person("John Smith", kSexMale, Ymd(1850));
    const std::uint32_t b = Person("J. Smith", kSexMale, Ymd(1850, 0, 0, kDateAbout));
    if (c.deaths_differ) {
      SetDate(a, IND_DATE_1, Ymd(1900));
      SetDate(b, IND_DATE_1, Ymd(1901));
    }
    for (int k = 0; k < c.shared_facts; ++k) {
      SetDate(a, IND_DATE_2 + k, Ymd(1860 + k));
      SetDate(b, IND_DATE_2 + k, Ymd(1860 + k));
    }
    const MatchScore s = Score(a, b);
    EXPECT_EQ(s, c.points);
    EXPECT_EQ(Match_IsCandidate(s), c.candidate);
  }
  EXPECT_TRUE(Match_IsCandidate(kMatchExactBits | 1));
  EXPECT_FALSE(Match_IsCandidate(kMatchVeto));
}

TEST_F(MatchScoreTest, VetoesStopAtTheFirstComparison) {
  const std::uint32_t a = Person("John Smith", kSexMale, Ymd(1850, 3, 12));
  const std::uint32_t b = Person("John Smith", kSexMale, Ymd(1850, 3, 13));
  const std::uint32_t c = Person("John Jones", kSexMale, Ymd(1850, 3, 12));
  int prefix = -1, veto = -1;
  std::uint32_t flags = 0;
  EXPECT_EQ(Match_Score(file_, a, b, Context(), &flags, &prefix, &veto), kMatchVeto);
  EXPECT_EQ(prefix, 1);
  EXPECT_EQ(veto, 0);
  EXPECT_EQ(Match_Score(file_, a, c, Context(), &flags, &prefix, &veto), kMatchVeto);
  EXPECT_EQ(prefix, 0) << "the candidate walk stops here";
}

// A small family: John Smith (b. 1820) married Mary Jones; their son John (b. 1850) married
// Ann Brown and has a daughter Sarah. A second record of the son came in with his own copies of
// his parents, his wife and his daughter.
class MatchFamilyTest : public MatchScoreTest {
 protected:
  void SetUp() override {
    MatchScoreTest::SetUp();
    father_ = Person("John Smith", kSexMale, Ymd(1820));
    mother_ = Person("Mary Jones", kSexFemale, Ymd(1822));
    son_ = Person("John Smith", kSexMale, Ymd(1850, 4, 1));
    wife_ = Person("Ann Brown", kSexFemale, Ymd(1852));
    daughter_ = Person("Sarah Smith", kSexFemale, Ymd(1875));
    parents_ = Marry(father_, mother_, Ymd(1845));
    Child(parents_, son_);
    marriage_ = Marry(son_, wife_, Ymd(1872));
    Child(marriage_, daughter_);

    father2_ = Person("John Smith", kSexMale, Ymd(1820));
    mother2_ = Person("Mary Jones", kSexFemale, Ymd(1822));
    son2_ = Person("John Smith", kSexMale, Ymd(1850, 4, 1));
    wife2_ = Person("Ann Brown", kSexFemale, Ymd(1852));
    daughter2_ = Person("Sarah Smith", kSexFemale, Ymd(1875));
    parents2_ = Marry(father2_, mother2_, Ymd(1845));
    Child(parents2_, son2_);
    marriage2_ = Marry(son2_, wife2_, Ymd(1872));
    Child(marriage2_, daughter2_);
  }

  std::uint32_t father_, mother_, son_, wife_, daughter_, parents_, marriage_;
  std::uint32_t father2_, mother2_, son2_, wife2_, daughter2_, parents2_, marriage2_;
};

TEST_F(MatchFamilyTest, TheSameFamilyTwiceIsExact) {
  // Relatives: one parent family, one marriage, one child, each exact: 18 points.
  EXPECT_EQ(Match_CompareRelatives(file_, Context(), son_, son2_), kMatchExactBits | 18);
  const MatchScore s = Score(son_, son2_);
  EXPECT_TRUE(MatchScore_IsExact(s));
  EXPECT_EQ(Reasons(son_, son2_), std::vector<std::uint32_t>{});
}

TEST_F(MatchFamilyTest, SpousesMarriedToEachOtherAreRuledOut) {
  SetName(wife_, "John Smith");  // so that the names pass
  Ind_SetSex(file_, wife_, IND_SEX, kSexMale);
  SetDate(wife_, IND_DATE_0, Ymd(1850, 4, 1));
  int veto = -1;
  EXPECT_EQ(Score(son_, wife_, &veto), kMatchVeto);
  EXPECT_EQ(veto, 1) << "the relatives did it";
  // She has fewer relatives, so she comes first: no parents against his, the marriage they
  // share, and the daughter they share (an exact pair, so no reason).
  EXPECT_EQ(Reasons(son_, wife_),
            (std::vector<std::uint32_t>{kReasonParentsCount, kReasonSpousesRuledOut}));
  // The details name each of them as the other's spouse.
  const Detail d = Details(son_, wife_, kReasonSpousesRuledOut);
  EXPECT_EQ(d.person1, wife_);
  EXPECT_EQ(d.person2, son_);
  EXPECT_EQ(d.family1, 0u);
  EXPECT_EQ(d.family2, 0u);
}

TEST_F(MatchFamilyTest, AParentWithAnotherRelationIsANearMiss) {
  // The second record says the son was adopted by his father.
  const std::uint32_t position = Ind_FindParents(file_, parents2_, son2_);
  ASSERT_NE(position, 0u);
  Ind_SetParentLink(file_, son2_, position, parents2_, ParentLink_Make(3, 1, 0, 0));
  const MatchScore relatives = Match_CompareRelatives(file_, Context(), son_, son2_);
  EXPECT_FALSE(MatchScore_IsExact(relatives));
  EXPECT_EQ(MatchScore_Points(relatives), 12u) << "the parent family is not taken";
  EXPECT_EQ(Reasons(son_, son2_), std::vector<std::uint32_t>{kReasonParentRelation});
  // Which family on which side, whichever is asked first.
  Detail d = Details(son_, son2_, kReasonParentRelation);
  EXPECT_EQ(d.family1, parents_);
  EXPECT_EQ(d.family2, parents2_);
  EXPECT_EQ(d.person1, 0u);
  d = Details(son2_, son_, kReasonParentRelation);
  EXPECT_EQ(d.family1, parents2_);
  EXPECT_EQ(d.family2, parents_);
}

TEST_F(MatchFamilyTest, DifferentRelativesGiveTheirReasonsAndRecords) {
  // The second record has one more child, the daughter by her initial only, and a wife with
  // another first name.
  const std::uint32_t extra = Person("Peter Smith", kSexMale, Ymd(1877));
  Child(marriage2_, extra);
  SetName(wife2_, "Jane Brown");
  SetName(daughter2_, "S. Smith");
  // The first record (fewer relatives) is the son; its child is similar to the other's first
  // child only.
  EXPECT_EQ(Reasons(son_, son2_),
            (std::vector<std::uint32_t>{kReasonSpousesNotExact, kReasonChildrenCount}));
  Detail d = Details(son_, son2_, kReasonChildrenCount);
  EXPECT_EQ(d.person1, 0u) << "every child of the first was paired";
  EXPECT_EQ(d.person2, extra);
  d = Details(son2_, son_, kReasonChildrenCount);
  EXPECT_EQ(d.person1, extra);
  EXPECT_EQ(d.person2, 0u);
  d = Details(son_, son2_, kReasonSpousesNotExact);
  EXPECT_EQ(d.person1, 0u) << "Ann and Jane are not similar: no pair is remembered";
  // A similar spouse is remembered.
  SetName(wife2_, "A. Brown");
  d = Details(son_, son2_, kReasonSpousesNotExact);
  EXPECT_EQ(d.person1, wife_);
  EXPECT_EQ(d.person2, wife2_);
  // Ids outside the reasons leave everything 0.
  d = Details(son_, son2_, 999);
  EXPECT_EQ(d.person1 | d.person2 | d.family1 | d.family2, 0u);
}

TEST_F(MatchFamilyTest, RelatedPeopleAreNotOfferedAsDuplicates) {
  MergeContext merge;
  MergeContext_Init(&merge, nullptr, nullptr, file_);
  EXPECT_EQ(Match_NotRelated(&merge, father_, son_), 0) << "father and son";
  EXPECT_EQ(Match_NotRelated(&merge, daughter_, father_), 0) << "granddaughter and grandfather";
  EXPECT_EQ(Match_NotRelated(&merge, son_, wife_), 0) << "husband and wife";
  EXPECT_EQ(Match_NotRelated(&merge, wife_, son_), 0) << "wife and husband";
  EXPECT_EQ(Match_NotRelated(&merge, son_, son2_), 1);
  EXPECT_EQ(Match_NotRelated(&merge, mother_, wife_), 1) << "in-laws are not in a direct line";

  // Father and son of the same name, entered with the same rough birth year, pass the scoring;
  // the duplicate search leaves the pair out.
  SetDate(father_, IND_DATE_0, Ymd(1835, 0, 0, kDateAbout));
  SetDate(son_, IND_DATE_0, Ymd(1835, 0, 0, kDateAbout));
  MatchContext* context = Context();
  std::uint32_t flags = 0;
  ASSERT_TRUE(
      Match_IsCandidate(Match_Score(file_, father_, son_, context, &flags, nullptr, nullptr)));
  MergeContext_InitLists(&merge);
  const std::uint32_t entries = NameIndex_GetCount(file_, 0);
  std::uint32_t ids[kMatchCandidateCapacity], cf[kMatchCandidateCapacity];
  MatchScore scores[kMatchCandidateCapacity];
  for (std::uint32_t j = 0; j < entries; ++j) {
    int kind = 0;
    const std::uint32_t a = NameIndex_GetAt(file_, j, 0, &kind);
    if (kind != 0) continue;
    const std::uint32_t n =
        Match_FindCandidates(&merge, a, j, ids, scores, cf, kMatchCandidateCapacity, context);
    for (std::uint32_t k = 0; k < n; ++k) {
      EXPECT_EQ(Match_NotRelated(&merge, a, ids[k]), 1) << a << " " << ids[k];
    }
  }
  for (MergeListIndex list : {kMergeWeak, kMergeRelativesConflict}) {
    for (std::uint32_t i = 0; i < MatchList_Count(merge.lists[list]); ++i) {
      MatchEntry e;
      MatchList_Get(merge.lists[list], i, &e);
      EXPECT_FALSE(e.first == father_ && e.second == son_) << "not even as a weak pair";
    }
  }
  MergeContext_Free(&merge);
}

TEST_F(MatchFamilyTest, MoreMarriagesOnTheSideWithFewerRelativesRuleThePairOut) {
  // The son's first record gets a second (childless) wife; the second record loses its parents
  // and child, so it has fewer relatives but still one marriage.
  const std::uint32_t second_wife = Person("Jane Doe", kSexFemale);
  Marry(son_, second_wife);
  Mrg_RemoveChild(file_, parents2_, son2_);
  Mrg_RemoveChild(file_, marriage2_, daughter2_);
  Mrg_RemoveChild(file_, marriage_, daughter_);
  int veto = 0;
  // First (fewer relatives): son2 with one marriage; second: son with two marriages and parents.
  EXPECT_NE(Score(son_, son2_, &veto), kMatchVeto);
  // Make son2 the one with more marriages but fewer relatives overall.
  const std::uint32_t w3 = Person("Kate Roe", kSexFemale);
  const std::uint32_t w4 = Person("Lucy Poe", kSexFemale);
  Marry(son2_, w3);
  Marry(son2_, w4);
  EXPECT_EQ(Score(son_, son2_, &veto), kMatchVeto);
  EXPECT_EQ(veto, 1);
}

}  // namespace
