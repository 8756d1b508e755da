// The family file's match list: kept in its own stream, absent while empty; the items of
// individuals deleted since are dropped at the open and written back; reset and freed with the
// file.
#include "app/kithseek/ks_list.h"

#include <gtest/gtest.h>

#include "app/kithseek/ks_file.h"
#include "app/kithseek/ks_file_hooks.h"
#include "app/kithseek/ks_stars_hooks.h"
#include "app/kithseek/ks_volume.h"
#include "app/kithseek/tests/support/volume_fixture.h"
#include "app/records/ind_record.h"
#include "app/records/tests/support/data_layer.h"
#include "app/store/stg_ref.h"
#include "app/store/tests/support/family_file_fixture.h"
#include "app/store/undo_steps.h"

namespace ks_list_test {

// Each test gets a new family file with five individuals, closed again in TearDown. Tests reach
// its list through KsList_OfFile and fetch it again after Reopen, which replaces file_.
class KsListTest : public FamilyFileTest {
 protected:
  void SetUp() override {
    FamilyFileTest::SetUp();
    StartDataLayer();
    KsReport_Start();
    KsStars_Start();
    path_ = Path("list.gvx");
    file_ = DB_CreateDefault(path_.c_str());
    ASSERT_NE(file_, nullptr);
    for (int k = 0; k < 5; ++k) people_.push_back(Ind_Create(file_));
    Undo_Begin(file_, 0);
  }
  void TearDown() override {
    // TearDown runs even when an assertion in SetUp fails, so file_ may still be null here. The
    // file is closed before the stars and report hooks stop.
    if (file_ != nullptr) DB_Close(file_);
    KsStars_Stop();
    KsReport_Stop();
    FamilyFileTest::TearDown();
  }
  bool Stored() {
    return static_cast<bool>(StgRef<IStream>(Stream_Open(file_, kKsListStreamName)));
  }
  // Closing and opening the same path makes later checks read what was stored, not what was in
  // memory.
  void Reopen() {
    DB_Close(file_);
    file_ = DB_OpenPath(path_.c_str(), nullptr);
    ASSERT_NE(file_, nullptr);
  }

  std::string path_;
  FamilyFile* file_ = nullptr;
  std::vector<std::uint32_t> people_;
};

TEST_F(KsListTest, ItemsAndPairsAreKeptAndFound) {
  KsList* list = KsList_OfFile(file_);
  EXPECT_FALSE(Stored());
  // The second value is the key that KsList_FindByKey looks up, the first is its answer and the
  // third goes to who: key 41 gives 12 and people_[1].
  KsList_AddItem(list, {11, 40, people_[0], 7});
  KsList_AddItem(list, {12, 41, people_[1], 8});
  EXPECT_EQ(KsList_AddPair(list, 3, 1000), 1u);
  EXPECT_EQ(KsList_AddPair(list, 4, 1000), 2u);
  EXPECT_EQ(KsList_AddPair(list, 3, 1000), 0u) << "a pair present answers its place";
  KsList_Save(list, file_);
  Reopen();
  list = KsList_OfFile(file_);
  std::uint32_t who = 99;
  EXPECT_EQ(KsList_FindByKey(list, 41, &who), 12u);
  EXPECT_EQ(who, people_[1]);
  // Set back to 99 to show that a failed lookup leaves who untouched.
  who = 99;
  EXPECT_EQ(KsList_FindByKey(list, 42, &who), 0u);
  EXPECT_EQ(who, 99u);
  ASSERT_EQ(list->pairs.size(), 2u);
  EXPECT_EQ(list->pairs[1].volume, 4u);
  // Reset empties the list and leaves no stream.
  KsList_ResetFile(file_);
  EXPECT_FALSE(Stored());
  EXPECT_TRUE(KsList_OfFile(file_)->items.empty());
}

TEST_F(KsListTest, ItemsOfDeletedIndividualsGoAtTheOpenAndAtAFullReportOpen) {
  KsList* list = KsList_OfFile(file_);
  KsList_AddItem(list, {1, 10, people_[0], 0});
  KsList_AddItem(list, {2, 11, people_[2], 0});
  KsList_AddItem(list, {3, 12, people_[3], 0});
  // Saved while all three individuals exist, so the stored list still names people_[2] when it is
  // deleted.
  KsList_Save(list, file_);
  Ind_Delete(file_, people_[2]);
  Reopen();
  list = KsList_OfFile(file_);
  ASSERT_EQ(list->items.size(), 2u);
  // The remaining items keep their order: people_[3] moves from place 2 to 1.
  EXPECT_EQ(list->items[1].value, people_[3]);
  // Written back: a list loaded anew agrees.
  KsList fresh;
  KsList_Init(&fresh);
  EXPECT_EQ(KsList_Load(&fresh, file_), 0);
  EXPECT_EQ(fresh.items.size(), 2u);
  // The report's full open drops them too and answers 1 for it.
  Ind_Delete(file_, people_[3]);
  TestTable volumes;
  TestVolumeTable(&volumes.t, TestVolumes(1));
  KsFile report;
  KsFile_Construct(&report);
  // This open, with 1, answers 0 although people_[3] is already gone; the later one, with 0,
  // answers 1.
  ASSERT_EQ(KsFile_Open(&report, file_, &volumes.t, 1, kKsOpenAll), 0);
  KsFile_Rewrite(&report);
  KsFile_Close(&report);
  KsFile_Construct(&report);
  EXPECT_EQ(KsFile_Open(&report, file_, &volumes.t, 0, kKsOpenAll), 1);
  KsFile_Close(&report);
  // Loading into the same list replaces its two items, leaving just the one for people_[0].
  EXPECT_EQ(KsList_Load(&fresh, file_), 0);
  EXPECT_EQ(fresh.items.size(), 1u);
}

}  // namespace ks_list_test
