// Fact pairing: the differences of two individuals or marriages value by value, the agreement
// count, the exact flag, reference numbers under automatic numbering, the kind of union beside a
// marriage date, the shared-spouse marriages and the growth of the caller's list.
#include "app/exchange/merge/fact_pairing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/exchange/merge/tests/merge_fixture.h"
#include "app/names/prefs.h"
#include "app/records/fact_types.h"
#include "wrapper/memory.h"

namespace {

using Pairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// Base for the pairing tests. Differences owns the list for the length of one call and returns
// plain pairs, so a test can compare codes, value indexes and their order in a single expectation.
class FactPairingTest : public MergeFamilyTest {
 protected:
  // The differences as (code, value index), with the result.
  Pairs Differences(std::uint32_t a, std::uint32_t b, MatchScore* result,
                    std::uint32_t* flags = nullptr, bool marriages = false) {
    // The starting size comes from the library and depends on whether marriages or individuals are
    // compared. The list and its capacity are both passed by address, because the comparison may
    // replace the block with a larger one.
    std::uint32_t capacity = Match_FactPairCapacity(file_, marriages);
    auto* list = static_cast<FactPair*>(Huge_Alloc(capacity * sizeof(FactPair), 406));
    std::uint32_t own_flags = 0;
    *result = marriages ? Match_CompareMrgFacts(file_, a, b, &list, nullptr, &capacity)
                        : Match_CompareFacts(file_, a, b, &list, nullptr, &capacity,
                                             flags != nullptr ? flags : &own_flags);
    Pairs pairs;
    // The list carries no length: an entry with code 0 ends it. An empty result therefore still
    // needs that one entry, or this loop would run past the block.
    for (const FactPair* p = list; p->code != 0; ++p) {
      EXPECT_EQ(p->offset, 0u);
      pairs.emplace_back(p->code, p->index);
    }
    // Huge_Free takes the address of a void pointer, so the list pointer is copied first. The copy
    // is made after the comparison, since the block may no longer be the one allocated above.
    void* block = list;
    Huge_Free(&block);
    return pairs;
  }
};

// Two blank individuals of unknown sex have no value that could agree or differ, so a missing
// value on both sides adds no point.
TEST_F(FactPairingTest, NothingComparedIsExactWithNoPoints) {
  const std::uint32_t a = Fam_NewIndividual(file_, kSexUnknown);
  const std::uint32_t b = Fam_NewIndividual(file_, kSexUnknown);
  MatchScore result = 0;
  EXPECT_EQ(Differences(a, b, &result), Pairs{});
  // The score holds an agreement count together with the exact bits. Here the count is 0, so the
  // exact bits stand alone.
  EXPECT_EQ(result, kMatchExactBits);
  // Counting alone, without a list, gives the same.
  std::uint32_t flags = 0;
  EXPECT_EQ(Match_CompareFacts(file_, a, b, nullptr, nullptr, nullptr, &flags), kMatchExactBits);
}

// A date and a place with the same number belong to one fact and yield at most one pair, listed
// under the date code. IND_DATE_1 differs by its year, 1900 against 1901, although both places are
// Salem; IND_DATE_2 differs by its place although both years are 1851.
TEST_F(FactPairingTest, ValuesAgreeOrDifferOneByOne) {
  const std::uint32_t a = Person("John Smith", kSexMale, Ymd(1850, 3, 12), Ymd(1900));
  const std::uint32_t b = Person("John Smith", kSexMale, Ymd(1850, 3, 12), Ymd(1901));
  Ind_SetFactLine(file_, a, IND_LINE_0, u"Boston");
  Ind_SetFactLine(file_, b, IND_LINE_0, u"Boston");
  Ind_SetFactLine(file_, a, IND_LINE_1, u"Salem");
  Ind_SetFactLine(file_, b, IND_LINE_1, u"Salem");
  // A place that differs only in case differs: places are not normalised.
  SetDate(a, IND_DATE_2, Ymd(1851));
  SetDate(b, IND_DATE_2, Ymd(1851));
  Ind_SetFactLine(file_, a, IND_LINE_2, u"Boston");
  Ind_SetFactLine(file_, b, IND_LINE_2, u"boston");
  MatchScore result = 0;
  std::uint32_t flags = 0x1000;
  EXPECT_EQ(Differences(a, b, &result, &flags), (Pairs{{IND_DATE_1, 0}, {IND_DATE_2, 0}}));
  // Name, birth and sex agree.
  EXPECT_EQ(result, 3u);
  EXPECT_EQ(flags, 0x1000u) << "no fixed field differs; other bits stay";
}

// Equal bytes are not enough for a birth to agree: an empty date, a date with year 0 and a date
// that holds only a status say nothing about when the person was born. Each is listed as a
// difference, and that also takes away the exact result.
TEST_F(FactPairingTest, VagueBirthsAlwaysDiffer) {
  for (PackedDate vague : {DateEmpty(), Ymd(0, kDateStatusUnknown), Ymd(0, 3, 12),
                           Ymd(0, kDateStatusFirstOrdinance)}) {
    const std::uint32_t a = Person("John Smith", kSexMale);
    const std::uint32_t b = Person("John Smith", kSexMale);
    // The same bytes on both sides, with a place so that the birth is listed.
    SetDate(a, IND_DATE_0, vague);
    SetDate(b, IND_DATE_0, vague);
    Ind_SetFactLine(file_, a, IND_LINE_0, u"Boston");
    Ind_SetFactLine(file_, b, IND_LINE_0, u"Boston");
    MatchScore result = 0;
    EXPECT_EQ(Differences(a, b, &result), (Pairs{{IND_DATE_0, 0}})) << date_low(vague);
    EXPECT_FALSE(MatchScore_IsExact(result));
  }
}

// Values are matched by index. Index 0 holds 1870 on both sides and agrees; 1871 at index 1 and
// 1872 at index 2 have no partner and are listed under their own index.
TEST_F(FactPairingTest, PairsByValueIndex) {
  const FIELDCODE hobby = Fact_FindOrDefineInd(file_, "Hobby", 1, 1);
  ASSERT_GT(hobby, 2047);
  const std::uint32_t a = Person("John Smith");
  const std::uint32_t b = Person("John Smith");
  for (std::uint32_t n = 0; n < 3; ++n) SetDate(a, hobby, Ymd(1870 + int(n)), n);
  SetDate(b, hobby, Ymd(1870), 0);
  MatchScore result = 0;
  EXPECT_EQ(Differences(a, b, &result), (Pairs{{hobby, 1}, {hobby, 2}}));
  EXPECT_EQ(result, 3u) << "name, sex and the first value of the hobby";
  // The other way round: B's facts come after A's, with the larger count.
  EXPECT_EQ(Differences(b, a, &result), (Pairs{{hobby, 1}, {hobby, 2}}));
}

// A number on one side only counts as a difference just when numbering is automatic and the higher
// id holds it. Two unequal numbers differ under either setting, and two equal ones give a point.
TEST_F(FactPairingTest, ReferenceNumbersUnderAutomaticNumbering) {
  struct Case {
    const char16_t* lower;
    const char16_t* higher;
    bool automatic;
    bool differs;
    bool agrees;
  } cases[] = {
      {nullptr, u"17", true, true, false},  // the higher id has one: the lower would have had one
      {u"17", nullptr, true, false, false},   {nullptr, u"17", false, false, false},
      {u"17", u"17", true, false, true},      {u"17", u"18", false, true, false},
      {nullptr, nullptr, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(&c - cases));
    Prefs_SetIndRefNumAuto(file_, c.automatic ? 1 : 0);
    // The order of creation matters: the table's first column belongs to the individual created
    // first, which has to get the lower id.
    const std::uint32_t lower = Fam_NewIndividual(file_, kSexUnknown);
    const std::uint32_t higher = Fam_NewIndividual(file_, kSexUnknown);
    if (c.lower != nullptr) Ind_SetRefNum(file_, lower, IND_REF_NUM, c.lower);
    if (c.higher != nullptr) Ind_SetRefNum(file_, higher, IND_REF_NUM, c.higher);
    // Both argument orders must give the same answer, which shows that the rule looks at the ids
    // and not at which individual is passed first.
    for (bool swapped : {false, true}) {
      MatchScore result = 0;
      std::uint32_t flags = 0;
      const Pairs pairs = swapped ? Differences(higher, lower, &result, &flags)
                                  : Differences(lower, higher, &result, &flags);
      const Pairs expected = c.differs ? Pairs{{IND_REF_NUM, 0}} : Pairs{};
      EXPECT_EQ(pairs, expected) << swapped;
      EXPECT_EQ(flags, c.differs ? kMatchFixedFieldDiffers : 0u) << swapped;
      // Equal numbers give 1 with the exact bits, a difference gives 0 without them. A one-sided
      // number that is not counted gives the exact bits alone, as if neither side had one.
      EXPECT_EQ(result, (c.agrees ? 1u : 0u) | (c.differs ? 0 : kMatchExactBits)) << swapped;
    }
  }
}

// Unlike reference numbers, these fields differ even when just one side has a value: the title is
// only in a, the weight and the other name only in b. The expected list also pins the order in
// which the differences are reported.
TEST_F(FactPairingTest, FixedFieldsSetTheFlag) {
  const std::uint32_t a = Person("John Smith", kSexMale);
  const std::uint32_t b = Person("John Smith", kSexFemale);
  Ind_SetFactLine(file_, a, IND_CITY, u"Boston");
  Ind_SetFactLine(file_, b, IND_CITY, u"Boston");
  Ind_SetTitle(file_, a, IND_TITLE, u"Dr.");
  Ind_SetFactLine(file_, a, IND_DEATH_CAUSE, u"Fever");
  Ind_SetFactLine(file_, b, IND_DEATH_CAUSE, u"Fall");
  Ind_SetHeightWeight(file_, a, IND_HEIGHT, 180.0f);
  Ind_SetHeightWeight(file_, b, IND_HEIGHT, 180.0f);
  Ind_SetHeightWeight(file_, b, IND_WEIGHT, 70000.0f);
  StoredName alias{};
  Name_Parse(&alias, "Jack Smith");
  Ind_SetName(file_, b, IND_AKA, alias.bytes);
  MatchScore result = 0;
  std::uint32_t flags = 0;
  EXPECT_EQ(Differences(a, b, &result, &flags),
            (Pairs{{IND_AKA, 0}, {IND_SEX, 0}, {IND_DEATH_CAUSE, 0}, {IND_WEIGHT, 0},
                   {IND_TITLE, 0}}));
  EXPECT_EQ(flags, kMatchFixedFieldDiffers);
  EXPECT_EQ(result, 3u) << "the name, the height and the city";
}

TEST_F(FactPairingTest, KindOfUnionBesideAMarriageDate) {
  const std::uint32_t m1 = Marry(0, 0);
  const std::uint32_t m2 = Marry(0, 0);
  Mrg_SetKind(file_, m1, MRG_KIND, 1);
  Mrg_SetKind(file_, m2, MRG_KIND, 3);
  MatchScore result = 0;
  EXPECT_EQ(Differences(m1, m2, &result, nullptr, true), (Pairs{{MRG_KIND, 0}}));
  EXPECT_EQ(result, 1u) << "the status agrees";
  // With a marriage date on either side, the kind is the date's to show and is not compared.
  Mrg_SetFactDate(file_, m1, MRG_DATE_0, date_low(Ymd(1870)), 0);
  // Only m1 has a date, and that is enough to drop the kind, though 1 and 3 still differ. One pair
  // remains, under another code.
  const Pairs with_date = Differences(m1, m2, &result, nullptr, true);
  EXPECT_EQ(with_date.size(), 1u);
  for (const auto& p : with_date) EXPECT_NE(p.first, std::uint32_t(MRG_KIND));
  // Reference numbers of marriages: one side only counts under automatic numbering.
  Prefs_SetMrgRefNumAuto(file_, 0);
  const std::uint32_t m3 = Marry(0, 0), m4 = Marry(0, 0);
  Mrg_SetRefNum(file_, m3, MRG_REF_NUM, u"5");
  EXPECT_EQ(Differences(m4, m3, &result, nullptr, true), Pairs{});
  Prefs_SetMrgRefNumAuto(file_, 1);
  // For marriages the ids play no part: m3 was created first and holds the number, yet it counts
  // in both argument orders. Individuals with the number on the lower id would not differ.
  EXPECT_EQ(Differences(m4, m3, &result, nullptr, true), (Pairs{{MRG_REF_NUM, 0}}));
  EXPECT_EQ(Differences(m3, m4, &result, nullptr, true), (Pairs{{MRG_REF_NUM, 0}}));
  EXPECT_TRUE(MatchScore_IsExact(Match_MrgFactsScore(file_, m3, m3)));
}

// Entries at the same index of the two arrays are the marriages to one shared spouse. The marriage
// to Ann Brown is left out because b has none with her.
TEST_F(FactPairingTest, SharedSpouseMarriages) {
  const std::uint32_t a = Person("John Smith");
  const std::uint32_t b = Person("John Smith");
  const std::uint32_t wife = Person("Mary Jones", kSexFemale);
  const std::uint32_t other = Person("Ann Brown", kSexFemale);
  const std::uint32_t ma_other = Marry(a, other);
  const std::uint32_t ma = Marry(a, wife, Ymd(1870));
  const std::uint32_t mb = Marry(b, wife, Ymd(1871));  // another date: still the same spouse
  // The arrays start without values, so the zeros expected at index 1 are the end mark written by
  // the call. A caller needs room for one entry more than the marriages found.
  std::uint32_t pa[3], pb[3];
  EXPECT_EQ(Match_SharedSpouseMarriages(file_, a, b, pa, pb), 1);
  EXPECT_EQ(pa[0], ma);
  EXPECT_EQ(pb[0], mb);
  EXPECT_EQ(pa[1], 0u);
  EXPECT_EQ(pb[1], 0u);
  EXPECT_EQ(Match_SharedSpouseMarriages(file_, a, b, nullptr, nullptr), 1);
  // These two are married to each other but have no spouse in common, so the count is 0.
  EXPECT_EQ(Match_SharedSpouseMarriages(file_, a, other, nullptr, nullptr), 0);
  (void)ma_other;
}

TEST_F(FactPairingTest, ListGrowsFromTheCallersSizeAndKeepsItsTerminator) {
  const std::uint32_t a = Person("John Smith", kSexMale, Ymd(1850), Ymd(1900));
  const std::uint32_t b = Person("Jack Smith", kSexFemale, Ymd(1851), Ymd(1901));
  // Five entries are needed, so each of these sizes forces the list to grow. A size of 1 has room
  // for the terminator alone.
  for (std::uint32_t start : {1u, 2u, 3u, 4u}) {
    std::uint32_t capacity = start;
    auto* list = static_cast<FactPair*>(Huge_Alloc(capacity * sizeof(FactPair), 406));
    std::uint32_t flags = 0;
    Match_CompareFacts(file_, a, b, &list, nullptr, &capacity, &flags);
    // Four differences: name, birth, death, sex; then the terminator, inside the block.
    ASSERT_GE(capacity, 5u) << start;
    EXPECT_EQ(list[4].code, 0u) << start;
    EXPECT_EQ(list[3].code, std::uint32_t(IND_SEX)) << start;
    // Read the pointer again only here: after growth the first block is no longer the caller's to
    // free.
    void* block = list;
    Huge_Free(&block);
  }
}

// Boston and Bostwick share four letters and part at the fifth, where 'o' minus 'w' is -8. The
// buffer holds just those four and a null, so the difference must come from the full texts and not
// from the cut copy.
TEST_F(FactPairingTest, MarriageTextComparison) {
  const std::uint32_t m1 = Marry(0, 0, Ymd(1870));
  const std::uint32_t m2 = Marry(0, 0, Ymd(1870));
  Mrg_SetFactLine(file_, m1, MRG_LINE_0, u"Boston");
  Mrg_SetFactLine(file_, m2, MRG_LINE_0, u"Bostwick");
  char buffer[5];
  // Starting at -1 shows that the call itself writes both_empty, as neither 0 nor 1 could be left
  // over.
  int both_empty = -1, difference = 0;
  std::uint32_t common = 0;
  EXPECT_NE(Match_CompareMrgText(file_, m1, m2, MRG_LINE_0, 0, buffer, sizeof buffer, &both_empty,
                                 &difference, &common),
            0);
  EXPECT_EQ(both_empty, 0);
  EXPECT_EQ(common, 4u);
  EXPECT_EQ(difference, 'o' - 'w');
  EXPECT_STREQ(buffer, "Bost") << "cut to the caller's buffer";
  // A line missing in both marriages compares as equal, and both_empty is what tells this apart
  // from two equal texts.
  EXPECT_EQ(Match_CompareMrgText(file_, m1, m2, MRG_LINE_1, 0, buffer, sizeof buffer, &both_empty,
                                 &difference, &common),
            0);
  EXPECT_EQ(both_empty, 1);
  EXPECT_EQ(difference, 0);
}

}  // namespace
