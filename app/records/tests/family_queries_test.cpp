// Family queries over the shared test family: John Paul Smith (with an address) and Mary Jones,
// married, and their daughter Ann.
#include "app/records/family_queries.h"

#include <gtest/gtest.h>

#include <string>

#include "app/records/fact_display.h"
#include "app/records/ind_flags.h"
#include "app/records/name_index.h"
#include "app/records/tests/family_text_fixture.h"
#include "app/store/text_chain.h"
#include "wrapper/date_compare.h"

namespace {

class FamilyQueriesTest : public FieldTextTest {
 protected:
  void SetUp() override {
    FieldTextTest::SetUp();
    FactText_InitBuffer();
    for (int n = 0; n < kPrefSalutationSlots; ++n) {
      Prefs_SetLabelText(file_, n, kPrefKindSalutation, "", ("S" + std::to_string(n)).c_str());
    }
    Prefs_SetChildAgeLimit(file_, kDefaultChildAgeLimit);
    Mrg_SetStatus(file_, mrg_, MRG_STATUS, 2);
  }
  void TearDown() override {
    FactText_FreeBuffer();
    FieldTextTest::TearDown();
  }
  std::uint32_t Child(const char* name, int sex, PackedDate birth) {
    const std::uint32_t id = Person(name, sex, birth, nullptr);
    Mrg_InsertChild(file_, mrg_, kParentLinkNatural, id, 0, 0);
    return id;
  }
  std::uint32_t Owner(std::uint32_t id, int* none) {
    return Ind_FindAddressOwner(file_, id, none, 0);
  }
};

TEST_F(FamilyQueriesTest, AddressOwners) {
  int none = -1;
  EXPECT_EQ(Owner(john_, &none), john_);
  EXPECT_EQ(none, 0);
  EXPECT_EQ(Owner(ann_, &none), john_);  // the mother has none, the father has one
  // Mary's last marriage has status 2: she has no one to fall back on.
  EXPECT_EQ(Owner(mary_, &none), mary_);
  EXPECT_EQ(none, 1);
  Mrg_SetStatus(file_, mrg_, MRG_STATUS, 3);
  EXPECT_EQ(Owner(mary_, &none), john_);
  EXPECT_EQ(none, 0);
  // While the file's flag is set, a private birth without a death keeps its own (no) address.
  Ind_SetFactDate(file_, ann_, IND_DATE_0, date_low(DateSet(0, 63, 0, kDateExact)), 0);
  EXPECT_EQ(Owner(ann_, &none), john_);
  Prefs_SetFlag4000(file_, 1);
  EXPECT_EQ(Owner(ann_, &none), ann_);
  EXPECT_EQ(none, 1);
  EXPECT_EQ(Owner(0, &none), 0u);
}

TEST_F(FamilyQueriesTest, SharedAddresses) {
  const std::uint32_t bob = Child("Bob Smith", kSexMale, DateSet(1952, 1, 1, kDateExact));
  EXPECT_TRUE(Ind_SameAddress(file_, ann_, bob));  // both through their father
  EXPECT_TRUE(Ind_SameAddress(file_, ann_, john_));
  EXPECT_FALSE(Ind_SameAddress(file_, ann_, mary_));
  // Equal address fields make the same address, whoever holds them; each field counts.
  const unsigned fields[] = {IND_STREET_1, IND_STREET_2, IND_CITY, IND_STATE, IND_ZIP};
  const auto copy_johns = [&] {
    for (unsigned code : fields) {
      char16_t text[64] = {};
      int index = FieldTable_Row(code)->part;
      const char16_t* part = Line_Locate(file_, Ind_GetFactLineEx(file_, john_, code, 0), &index);
      for (int i = 0; index == 0 && part != nullptr && part[i] != 0 && i < 63; ++i) {
        text[i] = part[i];
      }
      Ind_SetFactLine(file_, mary_, code, text);
    }
  };
  for (unsigned code : fields) {
    SCOPED_TRACE(code);
    copy_johns();
    EXPECT_TRUE(Ind_SameAddress(file_, john_, mary_));
    EXPECT_TRUE(Ind_SameAddress(file_, ann_, mary_));  // Ann's address is her mother's now
    EXPECT_TRUE(Ind_HasAddress(file_, mary_, 0));
    Ind_SetFactLine(file_, mary_, code, u"Elsewhere 9");
    EXPECT_FALSE(Ind_SameAddress(file_, john_, mary_));
  }
}

TEST_F(FamilyQueriesTest, TitlesAndSalutations) {
  EXPECT_STREQ(Ind_TitleText(file_, john_, 0, 0), "Dr.");
  EXPECT_STREQ(Ind_TitleText(file_, ann_, 0, 0), "S4");
  const PackedDate today = DateSystem();
  const std::uint32_t girl =
      Child("Eve Smith", kSexFemale, DateSet(DateGetYear(today) - 10, 1, 1, kDateExact));
  EXPECT_STREQ(Ind_TitleText(file_, girl, 0, 0), "S5");
  const std::uint32_t boy =
      Child("Tim Smith", kSexMale, DateSet(DateGetYear(today) - 10, 1, 1, kDateExact));
  EXPECT_STREQ(Ind_TitleText(file_, boy, 0, 0), "S2");
  Ind_SetTitle(file_, john_, IND_TITLE, u"");
  Mrg_SetKind(file_, mrg_, MRG_KIND, 2);
  EXPECT_STREQ(Ind_TitleText(file_, john_, mrg_, 0), "S0");
  EXPECT_STREQ(Ind_TitleText(file_, mary_, mrg_, 0), "S4");
  EXPECT_STREQ(Ind_TitleText(file_, mary_, mrg_, 1), "S3");
  Ind_SetSex(file_, ann_, IND_SEX, 0);
  EXPECT_STREQ(Ind_TitleText(file_, ann_, 0, 0), "");
}

TEST_F(FamilyQueriesTest, AncestorsAndSiblings) {
  EXPECT_EQ(Ind_WalkAncestorPath(file_, ann_, 1, 0), ann_);
  EXPECT_EQ(Ind_WalkAncestorPath(file_, ann_, 2, 0), john_);
  EXPECT_EQ(Ind_WalkAncestorPath(file_, ann_, 3, 0), mary_);
  EXPECT_EQ(Ind_WalkAncestorPath(file_, ann_, 6, 0), 0u);
  EXPECT_EQ(Ind_WalkAncestorPath(file_, john_, 2, 0), 0u);
  EXPECT_FALSE(Ind_HasSiblings(file_, ann_));
  Child("Bob Smith", kSexMale, DateSet(1952, 1, 1, kDateExact));
  EXPECT_TRUE(Ind_HasSiblings(file_, ann_));
}

TEST_F(FamilyQueriesTest, Duplicates) {
  const PackedDate birth = DateSet(1950, 6, 1, kDateExact);
  const std::uint32_t twin = Person("Ann Smith", kSexFemale, birth, nullptr);
  EXPECT_TRUE(Ind_CanBeDuplicates(file_, nullptr, ann_, twin));
  EXPECT_FALSE(Ind_CanBeDuplicates(file_, nullptr, ann_, ann_));
  EXPECT_FALSE(Ind_CanBeDuplicates(file_, nullptr, ann_, john_));  // her father
  Ind_SetFlag(file_, ann_, IND_DONT_MAKE_SAME, 1);
  Ind_SetFlag(file_, twin, IND_DONT_MAKE_SAME, 1);
  EXPECT_FALSE(Ind_CanBeDuplicates(file_, nullptr, ann_, twin));
  // Two of the same name and birth who married each other are no duplicates.
  const std::uint32_t a = Person("Sam Lee", kSexMale, DateSet(1900, 1, 1, kDateExact), nullptr);
  const std::uint32_t b = Person("Sam Lee", kSexFemale, DateSet(1900, 1, 1, kDateExact), nullptr);
  EXPECT_TRUE(Ind_CanBeDuplicates(file_, nullptr, a, b));
  const std::uint32_t m = Fam_NewMarriage(file_);
  Fam_AttachSpouse(file_, a, m, 1, 1);
  Fam_AttachSpouse(file_, b, m, 0, 1);
  EXPECT_FALSE(Ind_CanBeDuplicates(file_, nullptr, a, b));
}

TEST_F(FamilyQueriesTest, DeletingMarkedIndividualsRepairsTheirFamilies) {
  // The only child goes: the couple's marriage stays.
  Ind_SetFlag(file_, ann_, IND_TEMP_1, 1);
  Ind_DeleteFlagged(file_, nullptr, IND_TEMP_1);
  EXPECT_TRUE(Ind_GetFlag(file_, ann_, IND_DELETED));
  EXPECT_EQ(Mrg_GetChildCount(file_, mrg_), 0u);
  EXPECT_EQ(Ind_GetMarriage(file_, john_, 1), mrg_);
  // One spouse of the childless marriage goes: the marriage goes and the other is detached.
  Prefs_SetCurrentMrg(file_, mrg_);
  Ind_SetFlag(file_, john_, IND_TEMP_1, 1);
  Ind_DeleteFlagged(file_, nullptr, IND_TEMP_1);
  EXPECT_TRUE(Ind_GetFlag(file_, john_, IND_DELETED));
  EXPECT_EQ(Ind_GetMarriageCount(file_, mary_), 0u);
  EXPECT_EQ(Prefs_GetCurrentMrg(file_), 0u);
}

}  // namespace
