// Place scores of hits against individuals of a real family file, their places resolved through
// the program's gazetteer and place lookup.
#include "app/kithseek/model/ks_place.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>

#include "app/kithseek/tests/support/one_person_file.h"
#include "app/maps/gazetteer.h"
#include "app/records/fact_labels.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/marriage.h"
#include "app/records/privacy.h"
#include "app/store/field_table.h"
#include "wrapper/string_res.h"

namespace {

class KsPlaceTest : public KsOnePersonTest {
 protected:
  void SetUp() override {
    KsOnePersonTest::SetUp();
    gazetteer_ = Gazetteer_Get(nullptr);
    ASSERT_EQ(Gazetteer_LoadError(), 0);
  }

  // The gazetteer id a place text names alone, through an individual of its own.
  std::uint32_t IdOf(const char16_t* text) {
    const std::uint32_t other = Fam_NewIndividual(file_, 2);
    Ind_SetFactLine(file_, other, IND_LINE_0, text);
    KsPlaceSet places;
    KsPlace_ResolveInd(file_, other, &places, nullptr);
    EXPECT_NE(places.birth, 0u) << "no single entry";
    return places.birth;
  }
  // The index a hit carries for the place.
  std::uint32_t HitOf(const char16_t* text) { return Gazetteer_IndexOf(gazetteer_, IdOf(text)); }

  const Gazetteer* gazetteer_ = nullptr;
};

TEST_F(KsPlaceTest, AnIndividualsFourPlacesResolveOnTheirOwn) {
  Ind_SetFactLine(file_, ind_, IND_LINE_0, u"Kent, England, United Kingdom");
  Ind_SetFactLine(file_, ind_, IND_LINE_1, u"Paris, France");
  const std::uint32_t mrg = Fam_NewMarriage(file_);
  Fam_AttachSpouse(file_, ind_, mrg, 1, 0);
  Mrg_SetFactLine(file_, mrg, MRG_LINE_0, u"Bayern, Germany");
  const char* burial = String_Load(kStringBurialLabel);
  FactLabel_FindOrDefine(file_, 0, burial, 1);
  const FIELDCODE fact = Fact_FindCustomInd(file_, burial, kValueTextLine);
  ASSERT_NE(fact, kNoSuchFact);
  Ind_SetFactLine(file_, ind_, fact, u"Berlin");

  KsPlaceSet places;
  places.lead = 77;
  KsPlace_ResolveInd(file_, ind_, &places, nullptr);
  EXPECT_EQ(places.lead, 77u);  // the caller's
  // Each text is resolved on its own: the death place is not lost to the birth place's entry.
  EXPECT_EQ(places.birth, IdOf(u"Kent"));
  EXPECT_EQ(places.death, IdOf(u"Paris"));
  EXPECT_EQ(places.marriage, IdOf(u"Bayern"));
  EXPECT_EQ(places.fact, IdOf(u"Berlin"));
  for (const std::uint32_t id : {places.birth, places.death, places.marriage, places.fact}) {
    EXPECT_NE(id, 0u);
  }
  // A search's cache gives the same places, for him and for another who names them again.
  KsPlaceCache* cache = KsPlaceCache_New(file_);
  for (int round = 0; round < 2; ++round) {
    KsPlaceSet cached;
    cached.lead = 77;
    KsPlace_ResolveInd(file_, ind_, &cached, nullptr, cache);
    EXPECT_EQ(
        std::make_tuple(cached.lead, cached.birth, cached.marriage, cached.death, cached.fact),
        std::make_tuple(places.lead, places.birth, places.marriage, places.death, places.fact));
  }
  KsPlaceCache_Free(cache);
}

TEST_F(KsPlaceTest, MissingAndAmbiguousPlacesResolveToNone) {
  KsPlaceSet places;
  places.birth = places.death = 5;  // left from before
  KsPlace_ResolveInd(file_, ind_, &places, nullptr);
  EXPECT_EQ(places.birth, 0u);
  EXPECT_EQ(places.death, 0u);
  EXPECT_EQ(places.marriage, 0u);
  EXPECT_EQ(places.fact, 0u);
  EXPECT_FLOAT_EQ(KsScore_BestPlace(file_, ind_, HitOf(u"Kent"), &places), 0.0f);

  Ind_SetFactLine(file_, ind_, IND_LINE_0, u"Georgia");  // the country and the state
  Ind_SetFactLine(file_, ind_, IND_LINE_1, u"Nowhere-on-Sea");
  KsPlace_ResolveInd(file_, ind_, &places, nullptr);
  EXPECT_EQ(places.birth, 0u);
  EXPECT_EQ(places.death, 0u);
}

TEST_F(KsPlaceTest, PlaceScoresFollowTheLevelsBothPlacesShare) {
  struct Case {
    const char16_t* own;
    const char16_t* hit;
    float expected;
    const char* what;
  };
  const Case cases[] = {
      {u"Kent, England, United Kingdom", u"Kent", 1.0f, "the same county: B[4][4][4][0]"},
      {u"Kent, England, United Kingdom", u"England", 0.9f, "the hit stops a level up"},
      {u"England, United Kingdom", u"Kent", 0.9f, "the individual stops a level up"},
      {u"Berlin, Germany", u"Bayern", -0.4f, "two states of one country"},
      {u"Berlin, Germany", u"Germany", 0.3f, "the hit names only the country"},
      {u"Kent, England, United Kingdom", u"Paris, France", -1.0f, "no common entry"},
  };
  for (const Case& c : cases) {
    Ind_SetFactLine(file_, ind_, IND_LINE_0, c.own);
    KsPlaceSet places;
    KsPlace_ResolveInd(file_, ind_, &places, nullptr);
    const std::uint32_t hit = HitOf(c.hit);
    EXPECT_FLOAT_EQ(KsScore_PlaceField(file_, ind_, hit, &places, IND_LINE_0), c.expected)
        << c.what;
    EXPECT_FLOAT_EQ(KsScore_Places(gazetteer_, places.birth, IdOf(c.hit)), c.expected) << c.what;
    EXPECT_EQ(c.expected == -1.0f, Gazetteer_SameRegion(gazetteer_, places.birth, IdOf(c.hit)) == 0)
        << c.what;
    // No death place: that field says nothing, and the best of the three is the birth's or 0.
    EXPECT_FLOAT_EQ(KsScore_PlaceField(file_, ind_, hit, &places, IND_LINE_1), 0.0f);
    EXPECT_FLOAT_EQ(KsScore_BestPlace(file_, ind_, hit, &places), std::max(c.expected, 0.0f))
        << c.what;
  }
}

TEST_F(KsPlaceTest, TheBestPlaceIsTheLargestFieldAndBadIndexesSayNothing) {
  Ind_SetFactLine(file_, ind_, IND_LINE_0, u"Paris, France");
  Ind_SetFactLine(file_, ind_, IND_LINE_1, u"Kent, England, United Kingdom");
  KsPlaceSet places;
  KsPlace_ResolveInd(file_, ind_, &places, nullptr);
  const std::uint32_t kent = HitOf(u"Kent");
  EXPECT_FLOAT_EQ(KsScore_PlaceField(file_, ind_, kent, &places, IND_LINE_0), -1.0f);
  EXPECT_FLOAT_EQ(KsScore_BestPlace(file_, ind_, kent, &places), 1.0f);
  // Index 0 and an index past the table are no place; no level code leaves 0-4.
  EXPECT_FLOAT_EQ(KsScore_BestPlace(file_, ind_, 0, &places), 0.0f);
  EXPECT_FLOAT_EQ(KsScore_BestPlace(file_, ind_, 0xFFFF, &places), 0.0f);
  for (int level = 2; level <= 6; ++level) {
    const int code = KsScore_LevelCode(gazetteer_, places.birth, 0xFFFFFF, 1, level);
    EXPECT_GE(code, 0);
    EXPECT_LE(code, 4);
  }
}

}  // namespace
