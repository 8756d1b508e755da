// The data layer's start-up, tested once here: the order of the modules' wiring (later modules
// take over entries earlier ones filled), that every seam is filled or waiting for a named
// subsystem, that a second call puts the program's wiring back, and that a file made on the
// started layer gets what each module makes at create.
#include "app/records/data_start.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/records/data_hooks.h"
#include "app/records/ind_group.h"
#include "app/records/ind_record.h"
#include "app/records/name_index.h"
#include "app/store/check_context.h"
#include "app/store/family_file.h"
#include "app/store/general_db.h"
#include "platform/le_bytes.h"
#include "app/store/module_hooks.h"
#include "app/store/tests/support/family_file_fixture.h"

namespace {

class DataStartTest : public FamilyFileTest {
 protected:
  void SetUp() override {
    FamilyFileTest::SetUp();
    Data_Start();
  }
};

TEST_F(DataStartTest, TheGroupsTakeOverTheCommitWriterFromTheIndividualRecords) {
  EXPECT_EQ(Store_Hooks().Group_SaveAll, &Group_SaveAll);
  EXPECT_EQ(Store_Hooks().Group_CreateCommon, &Group_CreateCommon);
  EXPECT_EQ(Store_Hooks().NameIndex_RebuildAll, &Index_RebuildAll);
}

#ifndef NDEBUG
TEST_F(DataStartTest, EverySeamIsFilledOrWaitingForANamedSubsystem) {
  EXPECT_EQ(Store_ReportSeams(), 0);
  EXPECT_EQ(Check_ReportSeams(), 0);
  EXPECT_EQ(Data_ReportSeams(), 0);
}
#endif

TEST_F(DataStartTest, ASecondCallPutsTheProgramsWiringBackAndChangesNothingElse) {
  const StoreModuleHooks store = Store_Hooks();
  const CheckHooks check = Check_Hooks();
  Store_Hooks().Group_SaveAll = nullptr;
  Store_Hooks().FactMap_Create = nullptr;
  Check_Hooks().Ind_CheckAll = nullptr;
  Data_Start();
  EXPECT_EQ(std::memcmp(&Store_Hooks(), &store, sizeof store), 0);
  EXPECT_EQ(std::memcmp(&Check_Hooks(), &check, sizeof check), 0);
}

TEST_F(DataStartTest, AFileMadeOnTheStartedLayerHasWhatEachModuleMakesAtCreate) {
  FamilyFile* file = DB_CreateDefault(Path("wired.gvx").c_str());
  ASSERT_NE(file, nullptr);
  // The preferences made their header block, the indexes their first pages.
  EXPECT_NE(Le_Get32(DB_Image(file), kGdPrefHeaderBlock.offset), 0u);
  const std::uint32_t id = Ind_Create(file);
  EXPECT_EQ(NameIndex_GetCount(file, 0), 1u);
  EXPECT_LT(NameIndex_FindPosition(file, id, 0, 0), 1u);
  DB_Close(file);
}

}  // namespace
