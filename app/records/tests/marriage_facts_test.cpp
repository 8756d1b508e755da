// A marriage's facts kept by both layers at once: the fixed slots in the marriage record, further
// values and user-defined facts in the fact values, each reaching the other.
#include <gtest/gtest.h>

#include "app/records/fact_labels.h"
#include "app/records/fact_map.h"
#include "app/records/fact_values.h"
#include "app/records/marriage.h"
#include "app/records/tests/support/data_layer.h"
#include "app/records/tests/support/ind_fixture.h"
#include "app/store/block.h"
#include "wrapper/date_packed.h"
#include "wrapper/string_res.h"

namespace {

std::uint32_t Year(unsigned year) { return year << 16 | kDateAbout; }

class MarriageFactsTest : public IndRecordTest {
 protected:
  void SetUp() override {
    IndRecordTest::SetUp();
    String_Initialize();
    StartDataLayer();
    // The label belongs to the file, not to the marriage.
    user_ = FactLabel_FindOrDefine(file_, 1, "Engagement", 1);
    blocks_before_ = Block_GetUsed(file_);
    mrg_ = Mrg_Create(file_, 0);
  }
  void TearDown() override { IndRecordTest::TearDown(); }
  FactValue Dated(unsigned year) {
    FactValue v;
    v.date_low = Year(year);
    return v;
  }

  FACTNUM user_ = 0;
  std::uint32_t mrg_ = 0;
  std::uint32_t blocks_before_ = 0;
};

TEST_F(MarriageFactsTest, FurtherValuesAndUserFactsLiveBesideTheFixedSlots) {
  Mrg_SetFactDate(file_, mrg_, MRG_DATE_0, Year(1950), 0);
  FactValue_WriteMrg(file_, mrg_, MRG_DATE_0, 1, Dated(1960));
  EXPECT_EQ(FactValue_CountMrg(file_, mrg_, MRG_DATE_0), 2u);
  EXPECT_EQ(FactValue_ReadMrg(file_, mrg_, MRG_DATE_0, 0).date_low, Year(1950));
  EXPECT_EQ(std::uint32_t(Mrg_GetFactDateEx(file_, mrg_, MRG_DATE_0, 1)), Year(1960));
  // Written through the record, read through the values.
  Mrg_SetFactDateEx(file_, mrg_, MRG_DATE_0, Year(1970), 0, 2);
  EXPECT_EQ(FactValue_ReadMrg(file_, mrg_, MRG_DATE_0, 2).date_low, Year(1970));

  // Deleting value 0 brings the first further value into the record's own slot.
  FactValue_DeleteMrg(file_, mrg_, MRG_DATE_0, 0, 1);
  EXPECT_EQ(std::uint32_t(Mrg_GetFactDate(file_, mrg_, MRG_DATE_0)), Year(1960));
  EXPECT_EQ(FactValue_CountMrg(file_, mrg_, MRG_DATE_0), 2u);

  ASSERT_GE(user_, kFirstMrgCustomFact);
  const FIELDCODE code = Fact_FieldForNumber(file_, user_, 0);
  Mrg_SetFactDate(file_, mrg_, code, Year(1949), 0);
  EXPECT_EQ(FactValue_ReadMrg(file_, mrg_, code, 0).date_low, Year(1949));
  EXPECT_TRUE(FieldRef_MrgHasRecord(file_, mrg_));

  // The kind is the marriage record's and numbers the variant's values.
  FactValue kind = Dated(1980);
  kind.subcode = 3;
  Mrg_SetKind(file_, mrg_, MRG_KIND, 0);
  FactValue_WriteFixedMrg(file_, mrg_, MRG_DATE_0, kind);
  EXPECT_EQ(Mrg_GetKind(file_, mrg_, MRG_KIND), 3);

  Reopen();
  EXPECT_EQ(std::uint32_t(Mrg_GetFactDateEx(file_, mrg_, MRG_DATE_0, 1)), Year(1970));
  EXPECT_EQ(FactValue_ReadMrg(file_, mrg_, code, 0).date_low, Year(1949));

  // The marriage takes its values with it.
  Mrg_Delete(file_, mrg_);
  EXPECT_EQ(Block_GetUsed(file_), blocks_before_);
}

}  // namespace
