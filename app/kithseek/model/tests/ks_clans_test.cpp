// The clan pass over report streams of a real family file: a family of three generations, its
// matches added as a search adds them, the pass run, the report written and read back.
#include "app/kithseek/model/ks_clans.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/kithseek/ks_file.h"
#include "app/kithseek/ks_file_hooks.h"
#include "app/kithseek/ks_link_table.h"
#include "app/kithseek/ks_match.h"
#include "app/kithseek/ks_score.h"
#include "app/kithseek/ks_volume.h"
#include "app/kithseek/tests/support/volume_fixture.h"
#include "app/kithseekcd/engine/keyed_cache.h"
#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/records/copy_records.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_group.h"
#include "app/records/ind_record.h"
#include "app/records/tests/support/data_layer.h"
#include "app/store/style_keys.h"
#include "app/store/tests/support/family_file_fixture.h"
#include "app/store/undo_steps.h"

namespace {

// Volume codes of the fixture's table (item 141 as a CD gives it, the low hex digit first).
constexpr std::uint32_t kAnyRelatives = 1;  // 0x61: listed, record ids, flag 6
constexpr std::uint32_t kSpousesOnly = 2;   // 0xA1: listed, record ids, flag 7
constexpr std::uint32_t kWithCodes = 3;     // 0x61 with hit-field codes
constexpr std::uint32_t kUnlinked = 4;      // 0x21: listed, record ids, neither flag
// Volumes with record ids come first in a report, so the one without is last.
constexpr std::uint32_t kNoRecords = 5;  // 0x41: listed, flag 6, no record ids

struct Hit {
  std::uint32_t individual, volume, record, nibble;
};
struct Word {
  std::uint32_t score, clan;
  bool linked;
  bool operator==(const Word&) const = default;
};

class KsClansTest : public FamilyFileTest {
 protected:
  void SetUp() override {
    FamilyFileTest::SetUp();
    StartDataLayer();
    KsReport_Start();
    file_ = DB_CreateDefault(Path("clans.gvx").c_str());
    ASSERT_NE(file_, nullptr);
    Undo_Begin(file_, 0);
    // Grandparents g1 and g2 with their son p1; p1 and p2 with their children c1 and c2.
    g1_ = Fam_NewIndividual(file_, 1);
    g2_ = Fam_NewIndividual(file_, 2);
    p1_ = Fam_NewIndividual(file_, 1);
    p2_ = Fam_NewIndividual(file_, 2);
    c1_ = Fam_NewIndividual(file_, 1);
    c2_ = Fam_NewIndividual(file_, 2);
    Couple(g1_, g2_, {p1_});
    Couple(p1_, p2_, {c1_, c2_});
    std::vector<TestVolume> volumes = TestVolumes(5);
    volumes[0].flags = "16";
    volumes[1].flags = "1A";
    volumes[2].flags = "16";
    volumes[2].codes = "1:2:3:8";
    volumes[3].flags = "12";
    volumes[4].flags = "14";
    TestVolumeTable(&volumes_.t, volumes);
    KsFile_Construct(&ks_);
    KsLinkTable_Construct(&links_);
    KsClanSet_Init(&set_);
  }
  void TearDown() override {
    for (KeyedCache* cache : {&earliest_, &linked_, &hits_}) KeyedCache_Free(cache);
    KsClanSet_Free(&set_);
    KsLinkTable_Free(&links_);
    KsFile_Close(&ks_);
    if (file_ != nullptr) DB_Close(file_);
    KsReport_Stop();
    FamilyFileTest::TearDown();
  }

  std::uint32_t Couple(std::uint32_t husband, std::uint32_t wife,
                       const std::vector<std::uint32_t>& children) {
    const std::uint32_t mrg = Fam_NewMarriage(file_);
    Fam_AttachSpouse(file_, husband, mrg, 1, 0);
    Fam_AttachSpouse(file_, wife, mrg, 0, 0);
    for (const std::uint32_t child : children) {
      Mrg_InsertChild(file_, mrg, kParentLinkNatural, child, 0, 0);
    }
    return mrg;
  }
  void Born(std::uint32_t ind, int year) {
    const PackedDate d = DateSet(static_cast<std::uint16_t>(year), 0, 0, kDateExact);
    Ind_SetFactDate(file_, ind, IND_DATE_0, date_low(d), date_high(d));
  }

  // A new report holding the hits with their score nibbles, written to the family file as the
  // search leaves it.
  void Report(const std::vector<Hit>& hits) {
    KsFile_Close(&ks_);
    ASSERT_EQ(KsFile_Open(&ks_, file_, &volumes_.t, 1, kKsOpenAll), 0);
    for (const Hit& h : hits) {
      KsFile_AddMatch(&ks_, h.individual, h.volume, 0, 0,
                      KsVol_FlagRecordIds(&volumes_.t, h.volume) ? h.record : 0, "Anna", "Name");
    }
    for (const Hit& h : hits) {
      std::uint32_t* word = KsFile_MatchWord(&ks_, Match(h));
      *word = (*word & ~(0xFu << kKsWordScoreShift)) | h.nibble << kKsWordScoreShift;
    }
    KsFile_Rewrite(&ks_);
  }
  std::uint32_t Match(const Hit& h) {
    const std::uint32_t n = KsFile_FindMatch(
        &ks_, h.individual, h.volume, KsVol_FlagRecordIds(&volumes_.t, h.volume) ? h.record : 0);
    EXPECT_NE(n, kKsNoMatch) << h.individual << " " << h.volume << " " << h.record;
    return n;
  }

  // The pass with fresh caches, then the report written and read back from the file.
  void Pass(std::uint32_t group = 1) {
    KeyedCache_Free(&earliest_);
    KeyedCache_Free(&linked_);
    KeyedCache_Free(&hits_);
    KeyedCache_Construct(&earliest_);
    KeyedCache_Construct(&linked_);
    KeyedCache_Construct(&hits_);
    pairs_.pairs.clear();
    KsClans_MatchPass(&set_, file_, group, &ks_, &volumes_.t, &links_, &earliest_, &linked_, &hits_,
                      &pairs_);
    KsFile_SaveFlags(&ks_);
    KsFile_Close(&ks_);
    KsVol_Clear(&volumes_.t);
    ASSERT_EQ(KsFile_Open(&ks_, file_, &volumes_.t, 0, kKsOpenAll), 0);
  }
  Word At(const Hit& h) {
    const std::uint32_t n = Match(h);
    return {KsFile_MatchScore(&ks_, n), KsFile_MatchClan(&ks_, n), KsFile_MatchLinked(&ks_, n)};
  }
  std::uint32_t Cached(KeyedCache* cache, std::uint32_t volume, std::uint32_t record) {
    return KeyedCache_Lookup(cache, static_cast<std::uint16_t>(volume), record, kKsClanCacheKey,
                             kKeyedCacheEmpty, 0);
  }
  void Link(std::uint32_t ind, std::uint32_t volume, std::uint32_t record, bool head,
            std::uint16_t group) {
    KsLinkTable_Add(&links_, ind, record, static_cast<std::uint16_t>(volume),
                    KsLink_Set(head, group));
  }

  FamilyFile* file_ = nullptr;
  std::uint32_t g1_ = 0, g2_ = 0, p1_ = 0, p2_ = 0, c1_ = 0, c2_ = 0;
  TestTable volumes_;
  KsFile ks_;
  KsLinkTable links_;
  KsClanSet set_;
  KeyedCache earliest_, linked_, hits_;
  KsClanPairs pairs_;
};

TEST_F(KsClansTest, RelativesComeParentsAndSiblingsFirstThenSpousesAndChildren) {
  KsRelIter it;
  KsRelIter_Init(&it, file_, p1_);
  EXPECT_EQ(KsRelIter_Relation(&it), 0);
  std::vector<std::pair<std::uint32_t, int>> seen;
  while (const std::uint32_t r = KsRelIter_Next(&it)) seen.emplace_back(r, KsRelIter_Relation(&it));
  const std::vector<std::pair<std::uint32_t, int>> expected = {
      {g2_, kKsRelParent}, {g1_, kKsRelParent}, {p1_, kKsRelSibling}, {p2_, kKsRelSpouse},
      {p1_, kKsRelSpouse}, {c1_, kKsRelChild},  {c2_, kKsRelChild}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(KsRelIter_Next(&it), 0u);  // and stays at the end

  // A deleted relative is passed over.
  Ind_Delete(file_, c1_);
  KsRelIter_Init(&it, file_, p2_);
  std::vector<std::uint32_t> after;
  while (const std::uint32_t r = KsRelIter_Next(&it)) after.push_back(r);
  EXPECT_EQ(std::count(after.begin(), after.end(), c1_), 0);
  EXPECT_EQ(std::count(after.begin(), after.end(), c2_), 1);
}

TEST_F(KsClansTest, TheClanSetJoinsLowerRootsIntoHigherWithWeightsAndCounts) {
  KsClanSet_Size(&set_, 10);
  EXPECT_EQ(KsClanSet_State(&set_, 3), kKsClanUntouched);
  EXPECT_EQ(KsClanSet_Find(&set_, 3), 0u);
  KsClanSet_MakeRoot(&set_, 3, 14);  // score 1
  KsClanSet_MakeRoot(&set_, 5, 2);   // below 0: weighs as 0
  KsClanSet_MakeRoot(&set_, 8, 11);
  EXPECT_EQ(KsClanSet_State(&set_, 3), kKsClanRoot);
  EXPECT_NEAR(KsClanSet_Weight(&set_, 3), 1.0, 1.0 / 16);
  EXPECT_NEAR(KsClanSet_Weight(&set_, 5), 0.0, 1e-9);
  EXPECT_EQ(KsClanSet_WeightOf(0.0), kKsClanWeightZero);
  KsClanSet_Union(&set_, 3, 5);
  KsClanSet_Union(&set_, 5, 8);
  EXPECT_EQ(KsClanSet_State(&set_, 3), kKsClanMember);
  EXPECT_EQ(KsClanSet_Parent(&set_, 3), 5u);
  EXPECT_EQ(KsClanSet_Count(&set_, 8), 3u);
  EXPECT_NEAR(KsClanSet_Weight(&set_, 8), 1.0 + 4.0 / 7, 2.0 / 16);
  // Find reaches the root and points the first link at it.
  EXPECT_EQ(KsClanSet_Find(&set_, 3), 8u);
  EXPECT_EQ(KsClanSet_Parent(&set_, 3), 8u);
  // Weights stay within 15 bits however many clans add up.
  KsClanSet_Size(&set_, 4000);
  for (std::uint32_t i = 1; i < 4000; ++i) KsClanSet_MakeRoot(&set_, i, 14);
  for (std::uint32_t i = 1; i + 1 < 4000; ++i) KsClanSet_Union(&set_, i, i + 1);
  EXPECT_EQ(KsClanSet_Count(&set_, 3999), 3999u);
  EXPECT_NEAR(KsClanSet_Weight(&set_, 3999), (32767.0 - 16383) / (16383.0 / 1024), 1e-9);
}

TEST_F(KsClansTest, RelativesInOneRecordJoinAsTheVolumeAllows) {
  const Hit p1_spouses{p1_, kSpousesOnly, 100, 10};
  const Hit p2_spouses{p2_, kSpousesOnly, 100, 10};
  const Hit c1_spouses{c1_, kSpousesOnly, 100, 10};
  const Hit p1_any{p1_, kAnyRelatives, 200, 9};
  const Hit c1_any{c1_, kAnyRelatives, 200, 12};
  const Hit g1_plain{g1_, kNoRecords, 0, 9};
  const Hit p1_plain{p1_, kNoRecords, 0, 12};
  const Hit c2_unlinked{c2_, kUnlinked, 300, 10};
  const Hit p2_unlinked{p2_, kUnlinked, 300, 10};
  const Hit c2_other{c2_, kAnyRelatives, 201, 5};  // a record no relative matched
  Report({p1_spouses, p2_spouses, c1_spouses, p1_any, c1_any, g1_plain, p1_plain, c2_unlinked,
          p2_unlinked, c2_other});
  Pass();
  // Spouses join in the spouses-only volume; their son in the same record does not.
  EXPECT_NE(At(p1_spouses).clan, 0u);
  EXPECT_EQ(At(p1_spouses).clan, At(p2_spouses).clan);
  EXPECT_EQ(At(c1_spouses).clan, 0u);
  // Parent and child join where any relatives may; both end with the better score.
  EXPECT_NE(At(p1_any).clan, 0u);
  EXPECT_EQ(At(p1_any).clan, At(c1_any).clan);
  EXPECT_EQ(At(p1_any).score, 12u);
  EXPECT_EQ(At(c1_any).score, 12u);
  // Without record ids, a common volume is a common match.
  EXPECT_NE(At(g1_plain).clan, 0u);
  EXPECT_EQ(At(g1_plain).clan, At(p1_plain).clan);
  EXPECT_EQ(At(g1_plain).score, 12u);
  // Neither flag: nothing joins; a lone match keeps its word.
  EXPECT_EQ(At(c2_unlinked), (Word{10, 0, false}));
  EXPECT_EQ(At(p2_unlinked), (Word{10, 0, false}));
  EXPECT_EQ(At(c2_other), (Word{5, 0, false}));
  // Below the top class nothing is linked or cached.
  EXPECT_FALSE(At(p1_any).linked);
  EXPECT_EQ(Cached(&linked_, kAnyRelatives, 200), kKeyedCacheEmpty);
  // The clans of one volume are numbered from 1.
  EXPECT_EQ(At(p1_spouses).clan, 1u);

  // Run again on what it left: the same words.
  std::vector<Word> before;
  for (const Hit& h : {p1_spouses, p2_spouses, c1_spouses, p1_any, c1_any, g1_plain, p1_plain})
    before.push_back(At(h));
  Pass();
  std::vector<Word> again;
  for (const Hit& h : {p1_spouses, p2_spouses, c1_spouses, p1_any, c1_any, g1_plain, p1_plain})
    again.push_back(At(h));
  EXPECT_EQ(again, before);
}

TEST_F(KsClansTest, RolesInTheRecordContradictOrConfirmTheRelation) {
  // Siblings, one shown as head of the family group: a contradiction, no clan.
  const Hit c1_sib{c1_, kWithCodes, 300, 11};
  const Hit c2_sib{c2_, kWithCodes, 300, 7};
  Link(c1_, kWithCodes, 300, true, 1);
  Link(c2_, kWithCodes, 300, false, 1);
  // Parents and son as heads and member of one group: they join, and a first join gains 0.5.
  const Hit p1_fam{p1_, kWithCodes, 301, 8};
  const Hit p2_fam{p2_, kWithCodes, 301, 6};
  const Hit c1_fam{c1_, kWithCodes, 301, 2};
  Link(p1_, kWithCodes, 301, true, 2);
  Link(p2_, kWithCodes, 301, true, 2);
  Link(c1_, kWithCodes, 301, false, 2);
  Report({c1_sib, c2_sib, p1_fam, p2_fam, c1_fam});
  Pass();
  // 4/7 and -0.4 combine to 2/7 (nibble 9); 0 and -0.4 to -0.4 (nibble 4).
  EXPECT_EQ(At(c1_sib), (Word{9, 0, false}));
  EXPECT_EQ(At(c2_sib), (Word{4, 0, false}));
  // p2 with p1 first (both new: 1/7 + 0.5 is nibble 11, -1/7 + 0.5 nibble 10; the better for
  // both), then c1 with p2 (c1 new: -5/7 + 0.5 is nibble 4; p2, already in the clan, gains
  // nothing more), then c1 with p1: every one ends at 11, in one clan.
  for (const Hit& h : {p1_fam, p2_fam, c1_fam}) {
    EXPECT_EQ(At(h).score, 11u) << h.individual;
    EXPECT_EQ(At(h).clan, At(p1_fam).clan);
  }
  EXPECT_NE(At(p1_fam).clan, 0u);
}

TEST_F(KsClansTest, TopClassRecordsFillTheCachesAndTheUsersPairOnce) {
  Born(p1_, 1820);
  Born(p2_, 1818);
  Born(c1_, 1845);
  const StyleSet set = Style_GetSet(file_, kStyleSetCurrent);
  ASSERT_NE(set, 0u);
  Style_SetValue(file_, set, 0, 0, kStyleKeyViewIndividual, c1_, 0);
  const Hit p1_top{p1_, kAnyRelatives, 500, 14};
  const Hit p2_top{p2_, kAnyRelatives, 500, 14};
  const Hit c1_top{c1_, kAnyRelatives, 500, 14};
  const Hit c1_second{c1_, kAnyRelatives, 501, 14};
  Report({p1_top, p2_top, c1_top, c1_second});
  Pass();
  for (const Hit& h : {p1_top, p2_top, c1_top}) {
    EXPECT_TRUE(At(h).linked) << h.individual;
    EXPECT_EQ(At(h).clan, At(p1_top).clan);
  }
  EXPECT_FALSE(At(c1_second).linked);
  EXPECT_EQ(Cached(&earliest_, kAnyRelatives, 500), p2_);  // born first
  EXPECT_EQ(Cached(&linked_, kAnyRelatives, 500), 3u);
  ASSERT_EQ(pairs_.pairs.size(), 1u);  // c1 met it with both parents
  EXPECT_EQ(pairs_.pairs[0], (KsClanPair{kAnyRelatives, 500}));
  // The running hit number of each record over the individuals' matches in entry order.
  EXPECT_EQ(Cached(&hits_, kAnyRelatives, 500), 3u);
  EXPECT_EQ(Cached(&hits_, kAnyRelatives, 501), 4u);
}

TEST_F(KsClansTest, OutsideTheGroupOrDeletedNothingJoins) {
  const Hit p1_any{p1_, kAnyRelatives, 200, 9};
  const Hit p2_any{p2_, kAnyRelatives, 200, 12};
  const Hit c1_any{c1_, kAnyRelatives, 200, 10};
  Report({p1_any, p2_any, c1_any});
  // The common group holds the father and the son: only they join.
  Ind_SetFlag(file_, p1_, IND_INDGROUP_COMMON, 1);
  Ind_SetFlag(file_, c1_, IND_INDGROUP_COMMON, 1);
  Pass(kGroupCommon);
  EXPECT_EQ(At(p1_any), (Word{10, 1, false}));
  EXPECT_EQ(At(c1_any), (Word{10, 1, false}));
  EXPECT_EQ(At(p2_any), (Word{12, 0, false}));

  // A deleted individual's entry, and he as a relative, take no part.
  Report({p1_any, p2_any});
  Ind_Delete(file_, p2_);
  Pass();
  EXPECT_EQ(At(p1_any), (Word{9, 0, false}));
  EXPECT_EQ(At(p2_any), (Word{12, 0, false}));
}

TEST_F(KsClansTest, ThreeHundredClansOfOneVolumeNeverGetClanByteZero) {
  std::vector<Hit> hits;
  for (std::uint32_t k = 0; k < 300; ++k) {
    const std::uint32_t husband = Fam_NewIndividual(file_, 1);
    const std::uint32_t wife = Fam_NewIndividual(file_, 2);
    Couple(husband, wife, {});
    hits.push_back({husband, kSpousesOnly, 1000 + k, 9});
    hits.push_back({wife, kSpousesOnly, 1000 + k, 9});
  }
  Report(hits);
  Pass();
  for (std::uint32_t k = 0; k < 300; ++k) {
    const std::uint32_t clan = At(hits[2 * k]).clan;
    EXPECT_EQ(clan, k % 255 + 1) << "clan " << k + 1;
    EXPECT_EQ(At(hits[2 * k + 1]).clan, clan);
  }
  EXPECT_EQ(KsClans_NextClanByte(255), 1);
  EXPECT_EQ(KsClans_NextClanByte(0), 1);
}

}  // namespace
