// Privatizing the shared test family: John (1920-1990) is dead, Mary (born 1922) and Ann (born
// 1950) may be living; Old (born 1800) and Placed (a death place, no death date) count as dead.
#include "app/records/privacy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "app/names/citation.h"
#include "app/records/data_hooks.h"
#include "app/records/fact_display.h"
#include "app/records/family_queries.h"
#include "app/records/tests/family_text_fixture.h"
#include "app/records/tests/support/scoped_hook.h"
#include "app/store/block.h"
#include "app/store/family_file.h"
#include "app/store/transaction.h"
#include "platform/le_bytes.h"
#include "wrapper/error.h"

namespace {

class PrivacyTest : public FieldTextTest {
 protected:
  void SetUp() override {
    FieldTextTest::SetUp();
    FactText_InitBuffer();
    old_ = Person("Old Timer", kSexMale, DateSet(1800, 1, 1, kDateExact), nullptr);
    placed_ = Person("Placed Person", kSexMale, DateSet(1990, 1, 1, kDateExact), nullptr);
    Ind_SetFactLine(file_, placed_, IND_LINE_1, u"Hull");
    Ind_SetRefNum(file_, ann_, IND_REF_NUM, u"R9");
    Ind_SetFactLine(file_, ann_, IND_STREET_1, u"2 Low St");
    Ind_SetFactLine(file_, ann_, IND_MEDICAL, u"Asthma");
    Ind_SetHeightWeight(file_, ann_, IND_HEIGHT, 160.0f);
    for (FIELDCODE code : {IND_SOURCE_0, IND_MEDICAL_SOURCE}) {
      ASSERT_TRUE(Citation_SetInd(file_, ann_, code, 0, u"Parish register", nullptr, nullptr,
                                  nullptr, 0, 0, kCitationListGeneral));
    }
    ASSERT_TRUE(Citation_SetMrg(file_, mrg_, MRG_SOURCE_0, 0, u"Banns book", nullptr, nullptr,
                                nullptr, 0, 0, kCitationListGeneral));
    DB_Commit(file_);
  }
  void TearDown() override {
    FactText_FreeBuffer();
    FieldTextTest::TearDown();
  }
  std::string Text(FamilyFile* f, std::uint32_t id, unsigned code) {
    return Ind_GetFactText(f, id, code, 0);
  }
  // The original file keeps every detail.
  void ExpectOriginal() {
    EXPECT_EQ(Ind_GetFactDateEx(file_, ann_, IND_DATE_0, 0), DateSet(1950, 6, 1, kDateExact));
    EXPECT_EQ(Text(file_, ann_, IND_LINE_0), "York");
    EXPECT_EQ(Text(file_, ann_, IND_REF_NUM), "R9");
    EXPECT_EQ(Mrg_GetKind(file_, mrg_, MRG_KIND), 2);
    EXPECT_EQ(std::string(Mrg_GetFactText(file_, mrg_, MRG_LINE_0, 0)), "York");
    EXPECT_EQ(Citation_CountInd(file_, ann_, IND_SOURCE_0, 0, kCitationListGeneral), 1u);
    EXPECT_EQ(Citation_CountMrg(file_, mrg_, MRG_SOURCE_0, 0, kCitationListGeneral), 1u);
  }

  std::uint32_t old_ = 0, placed_ = 0;
};

TEST_F(PrivacyTest, WhoMayBeLiving) {
  const PackedDate today = DateSet(2026, 1, 1, kDateExact);
  EXPECT_FALSE(Person_MayBeLiving(file_, john_, today));    // died 1990
  EXPECT_FALSE(Person_MayBeLiving(file_, placed_, today));  // a death place
  EXPECT_FALSE(Person_MayBeLiving(file_, old_, today));     // past any lifespan
  EXPECT_TRUE(Person_MayBeLiving(file_, mary_, today));
  EXPECT_TRUE(Person_MayBeLiving(file_, ann_, today));
  // A burial place alone shows that someone died (the burial is the fact labelled by string
  // 18506).
  const std::uint32_t buried = Ind_Create(file_);
  EXPECT_TRUE(Person_MayBeLiving(file_, buried, today));
  Ind_SetFactLine(file_, buried, IND_LINE_3, u"Frogmore");
  EXPECT_FALSE(Person_MayBeLiving(file_, buried, today));
  // A death date in the future of today proves nothing; a dead status on the birth date does.
  Ind_SetFactDate(file_, ann_, IND_DATE_1, date_low(DateSet(2030, 1, 1, kDateExact)), 0);
  EXPECT_TRUE(Person_MayBeLiving(file_, ann_, today));
  Ind_SetFactDate(file_, mary_, IND_DATE_0, date_low(DateSet(0, 26, 0, kDateExact)), 0);
  EXPECT_FALSE(Person_MayBeLiving(file_, mary_, today));
  // The lifespan rules decide when they are there.
  const ScopedHook rules(Data_Hooks().DateEst_MayBeLiving,
                         [](FamilyFile*, std::uint32_t, PackedDate) { return 0; });
  EXPECT_FALSE(Person_MayBeLiving(file_, ann_, today));
}

TEST_F(PrivacyTest, APrivatizedCopyStripsTheLivingAndLeavesTheOriginal) {
  const std::string target = Path("private.gvx");
  ASSERT_EQ(Privacy_MakePrivatizedCopy(&file_, path_.c_str(), target.c_str()), 1);
  FamilyFile* copy = DB_OpenPath(target.c_str(), nullptr);
  ASSERT_NE(copy, nullptr);
  for (std::uint32_t living : {mary_, ann_}) {
    EXPECT_TRUE(DateIsPrivate(Ind_GetFactDateEx(copy, living, IND_DATE_0, 0))) << living;
    EXPECT_EQ(Text(copy, living, IND_LINE_0), "");
    EXPECT_EQ(Text(copy, living, IND_NAME), Text(file_, living, IND_NAME));
  }
  EXPECT_EQ(Text(copy, ann_, IND_REF_NUM), "");
  EXPECT_FALSE(Ind_HasAddress(copy, ann_, 1)) << "her own address went";
  EXPECT_EQ(Text(copy, ann_, IND_MEDICAL), "");
  EXPECT_EQ(Ind_GetHeightWeight(copy, ann_, IND_HEIGHT), 0.0f);
  for (FIELDCODE code : {IND_SOURCE_0, IND_MEDICAL_SOURCE}) {
    EXPECT_EQ(Citation_CountInd(copy, ann_, code, 0, kCitationListGeneral), 0u) << code;
  }
  EXPECT_EQ(Citation_CountMrg(copy, mrg_, MRG_SOURCE_0, 0, kCitationListGeneral), 0u);
  EXPECT_EQ(Ind_GetParentage(copy, ann_, IND_PARENTAGES_1, 1), kPrivateRelation);
  EXPECT_EQ(Ind_GetParentage(copy, ann_, IND_PARENTAGES_2, 1), kPrivateRelation);
  // Mary's marriage becomes a private placeholder.
  EXPECT_EQ(Mrg_GetKind(copy, mrg_, MRG_KIND), kPrivateMrgKind);
  EXPECT_EQ(Mrg_GetStatus(copy, mrg_, MRG_STATUS), kPrivateMrgStatus);
  for (unsigned k = 0; k < 3; ++k) {
    EXPECT_TRUE(DateIsPrivate(Mrg_GetFactDateEx(copy, mrg_, MRG_DATE_0 + k, 0)));
    EXPECT_STREQ(Mrg_GetFactText(copy, mrg_, MRG_LINE_0 + k, 0), "");
  }
  // The dead keep their data; those without a death date get the unknown-date marker.
  EXPECT_EQ(Text(copy, john_, IND_LINE_0), "London");
  EXPECT_EQ(Ind_GetFactDateEx(copy, john_, IND_DATE_1, 0), DateSet(1990, 3, 4, kDateExact));
  EXPECT_EQ(Ind_GetFactDateEx(copy, old_, IND_DATE_1, 0), Privacy_UnknownMarker());
  EXPECT_EQ(Ind_GetFactDateEx(copy, placed_, IND_DATE_1, 0), Privacy_UnknownMarker());
  EXPECT_EQ(Text(copy, placed_, IND_LINE_1), "Hull");
  DB_Close(copy);
  ExpectOriginal();
}

TEST_F(PrivacyTest, AFailureHalfwayLeavesNoCopy) {
  // The first living person passes; the second's citations of its death are damaged.
  const std::uint32_t second = std::max(mary_, ann_);
  Le_Put32(Citation_SlotOfIndFact(file_, second, IND_SOURCE_1), 0, Block_GetCount(file_) + 5);
  DB_Commit(file_);
  const std::string target = Path("private.gvx");
  EXPECT_EQ(Privacy_MakePrivatizedCopy(&file_, path_.c_str(), target.c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(target));
  ExpectOriginal();
  // The pass itself reports the failure.
  EXPECT_EQ(Privacy_PrivatizeAll(file_), 0);
}

}  // namespace
