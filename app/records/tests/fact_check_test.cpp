// The checks of fact records inside the checker's runs: the structure of a FIELDREF_RECORD, the
// labels of its facts, the order and contents of their values, and the repairs of repair mode.
#include "app/records/fact_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/records/fact_labels.h"
#include "app/records/fact_values.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/marriage.h"
#include "app/records/tests/support/check_fixture.h"
#include "app/store/chain.h"
#include "app/store/transaction.h"
#include "platform/le_bytes.h"
#include "wrapper/date_packed.h"

namespace {

constexpr unsigned kBase = 11000;

class FactCheckTest : public CheckerTest {
 protected:
  void SetUp() override {
    CheckerTest::SetUp();
    id_ = Fam_NewIndividual(file_, kSexMale);
  }
  FactValue Dated(unsigned year) {
    FactValue value;
    value.date_low = date_low(DateSet(std::uint16_t(year), 0, 0, kDateExact));
    return value;
  }
  void Values(FIELDCODE code, std::vector<unsigned> years, std::uint32_t first = 0) {
    for (std::size_t i = 0; i < years.size(); ++i) {
      FactValue_WriteInd(file_, id_, code, first + std::uint32_t(i), Dated(years[i]));
    }
  }
  // Rewrites the individual's FIELDREF_RECORD bytes after change.
  template <typename Change>
  void EditRecord(Change change) {
    std::uint32_t record = FieldRef_RecordOfInd(file_, id_);
    std::vector<unsigned char> bytes = FieldRef_ReadRecordBytes(file_, record);
    change(bytes);
    Chain_Write(file_, &record, bytes.data(), 0, std::uint32_t(bytes.size()),
                std::uint32_t(bytes.size()), AUX_ALTCHAIN, id_);
  }
  // The codes of a run, relative to the individual's base.
  std::vector<int> Offsets(bool repair = false) {
    DB_Commit(file_);
    std::vector<int> offsets;
    for (unsigned code : Run(repair).Codes()) offsets.push_back(int(code) - int(kBase));
    return offsets;
  }

  std::uint32_t id_ = 0;
};

TEST_F(FactCheckTest, ValuesOfAUserFactAndABuiltInFactOutOfDateOrder) {
  Values(FIELDCODE(2048), {1900, 1950, 1920});  // FACTREF 0 of a user fact is not compared
  EXPECT_EQ(Offsets(), std::vector<int>{8002});
  TearDown();
  SetUp();
  Values(IND_DATE_5, {1900, 1950, 1920}, 1);
  EXPECT_EQ(Offsets(), std::vector<int>{8002});
  TearDown();
  SetUp();
  Values(IND_DATE_5, {1950, 1900}, 1);
  EXPECT_EQ(Offsets(), std::vector<int>{8001});
  // Repair mode sorts them.
  EXPECT_EQ(Offsets(true), std::vector<int>{8001});
  EXPECT_TRUE(Offsets().empty());
  EXPECT_EQ(date_low(Ind_GetFactDateEx(file_, id_, IND_DATE_5, 1)),
            date_low(DateSet(1900, 0, 0, kDateExact)));
}

TEST_F(FactCheckTest, StructureFindings) {
  Values(FIELDCODE(2048), {1900});
  Values(FIELDCODE(2054), {1901});
  Values(FIELDCODE(2060), {1902});
  // Second FIELDREF blank, third in use: the third follows blanks.
  EditRecord([](std::vector<unsigned char>& bytes) {
    Le_Put16(bytes.data(), kFieldRefFirstAt + kFieldRefSize, 0);
    Le_Put32(bytes.data(), kFieldRefFirstAt + kFieldRefSize + 2, 0);
  });
  EXPECT_EQ(Offsets(), std::vector<int>{23});
  // The same fact twice.
  EditRecord([](std::vector<unsigned char>& bytes) {
    Le_Put16(bytes.data(), kFieldRefFirstAt + kFieldRefSize, 2050);
    Le_Put32(bytes.data(), kFieldRefFirstAt + kFieldRefSize + 2,
             Le_Get32(bytes.data(), kFieldRefFirstAt + 2 * kFieldRefSize + 2));
    Le_Put16(bytes.data(), kFieldRefFirstAt + 2 * kFieldRefSize, 2048);
  });
  std::vector<int> offsets = Offsets();
  EXPECT_NE(std::find(offsets.begin(), offsets.end(), 24), offsets.end());
  // A group of another version is reported and its record left alone.
  EditRecord([](std::vector<unsigned char>& bytes) { bytes[kFieldRefVersionAt] = 2; });
  EXPECT_EQ(Offsets(), std::vector<int>{20});
  EXPECT_EQ(Offsets(true), std::vector<int>{20});
}

TEST_F(FactCheckTest, FactsWithoutAProperLabel) {
  Values(FIELDCODE(2048), {1900});
  // An illegal number, and a marriage-range number on an individual that no list names.
  EditRecord(
      [](std::vector<unsigned char>& bytes) { Le_Put16(bytes.data(), kFieldRefFirstAt, 4000); });
  std::vector<int> offsets = Offsets();
  EXPECT_EQ(std::vector<int>(offsets.begin(), offsets.begin() + 2), (std::vector<int>{30, 31}));
  EditRecord(
      [](std::vector<unsigned char>& bytes) { Le_Put16(bytes.data(), kFieldRefFirstAt, 3100); });
  EXPECT_EQ(Offsets(), std::vector<int>{31});
  EXPECT_EQ(Offsets(true), std::vector<int>{31});
  // The repair defined a label in the individual list.
  bool found = false;
  for (unsigned p = 0; p < FactLabel_Count(file_, 0); ++p) {
    found |= FactLabel_EntryFactNum(file_, p, 0) == 3100;
  }
  EXPECT_TRUE(found);
}

TEST_F(FactCheckTest, TheFirstMarriageFactIsNeverReportedForItsLabel) {
  const std::uint32_t m = Fam_NewMarriage(file_);
  Fam_AttachSpouse(file_, id_, m, 1, 0);
  FactValue value = Dated(1901);
  FactValue_WriteMrg(file_, m, MRG_DATE_0, 1, value);
  // Without its label in list 1.
  FactLabel_Remove(file_, 16);
  DB_Commit(file_);
  const CheckOutcome outcome = Run(false);
  for (unsigned code : outcome.Codes()) EXPECT_NE(code, 21032u) << outcome.Text();
}

TEST_F(FactCheckTest, AnEmptyValueIsReported) {
  Values(FIELDCODE(2048), {1900, 1910});
  const FieldRef ref = FieldRef_Find(file_, FieldRef_RecordOfInd(file_, id_), 2048);
  unsigned char empty[kFactRefSize] = {};
  Le_Put32(empty, kFactRefDateLowAt, 2);
  std::uint32_t list = ref.list;
  Chain_Write(file_, &list, empty, kFactRefSize, kFactRefSize, Chain_GetLength(file_, list),
              AUX_ALTCHAIN, id_);
  EXPECT_EQ(Offsets(), std::vector<int>{6001});
}

}  // namespace
