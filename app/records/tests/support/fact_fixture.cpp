/*
 * Gives tests one individual, and in the derived fixture one marriage, to hang fact values on, and
 * renders what is stored as short strings and lists that are easy to compare. Value and Sub make
 * the values; a test writes them through the fact layer and reads them back with Years, MrgYears
 * or Facts. blocks_before_ is the baseline for checking how many blocks an operation took or gave
 * back.
 */
#include "app/records/tests/support/fact_fixture.h"

#include "app/records/fact_map.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/records/tests/support/data_layer.h"
#include "app/store/block.h"
#include "app/store/chain.h"
#include "app/store/text_chain.h"
#include "platform/le_bytes.h"
#include "wrapper/string_res.h"

void FactValueTest::SetUp() {
  IndRecordTest::SetUp();
  String_Initialize();
  StartDataLayer();
  id_ = Ind_Create(file_);
  // Counted after Ind_Create, so the individual's own blocks are not charged to the test.
  blocks_before_ = Block_GetUsed(file_);
}

void FactValueTest::TearDown() { IndRecordTest::TearDown(); }

// An owner of 0 means id_. The owner matters only when there is a text, since without one no line
// is written.
FactValue FactValueTest::Value(unsigned year, const char16_t* text, std::uint32_t owner) {
  FactValue v;
  v.date_low = Year(year);
  if (text != nullptr) Line_Set(file_, owner ? owner : id_, &v.line, FACTREF_OTHER, text);
  return v;
}

std::u16string FactValueTest::Text(std::uint32_t line) const {
  char16_t buffer[300];
  if (line == 0) return u"";
  return Line_Get(file_, line, FACTREF_OTHER, buffer, 300);
}

std::string FactValueTest::Years(FIELDCODE code, std::uint32_t id) const {
  if (id == 0) id = id_;
  std::string out;
  const std::uint32_t count = FactValue_CountInd(file_, id, code);
  for (std::uint32_t n = 0; n < count; ++n) {
    const FactValue v = FactValue_ReadInd(file_, id, code, n);
    if (!out.empty()) out += " ";
    // Year puts the year in the upper 16 bits, so the shift gets it back: Year(1900) prints as
    // 1900.
    out += FactValue_IsEmpty(v) ? "-" : std::to_string(v.date_low >> 16);
  }
  return out;
}

std::uint32_t FactValueTest::Record() const { return FieldRef_RecordOfInd(file_, id_); }

std::vector<unsigned char> FactValueTest::RecordBytes() const {
  const std::uint32_t record = Record();
  std::vector<unsigned char> bytes(Chain_GetLength(file_, record));
  Chain_Read(file_, record, bytes.data(), 0, std::uint32_t(bytes.size()));
  return bytes;
}

std::vector<FACTNUM> FactValueTest::Facts() const {
  std::vector<FACTNUM> facts;
  const std::vector<unsigned char> bytes = RecordBytes();
  // The record is a run of 50-byte groups: 2 bytes, then eight 6-byte entries of a 16-bit fact
  // number and a 32-bit value, where 0 marks an unused entry. Entry 2 of group 1 has its number at
  // byte 64 and its value at 66.
  for (std::uint32_t g = 0; g < bytes.size() / 50; ++g) {
    for (std::uint32_t i = 0; i < 8; ++i) {
      if (Le_Get32(bytes.data(), g * 50 + 4 + 6 * i) != 0) {
        facts.push_back(Le_Get16(bytes.data(), g * 50 + 2 + 6 * i));
      }
    }
  }
  return facts;
}

void MrgFactValueTest::SetUp() {
  FactValueTest::SetUp();
  mrg_ = Mrg_Create(file_, id_);
  ASSERT_NE(mrg_, 0u);
  // Taken again, because creating the marriage may have used blocks since the base class counted.
  blocks_before_ = Block_GetUsed(file_);
}

FIELDCODE MrgFactValueTest::Variant(FACTNUM v) const { return Fact_FieldForNumber(file_, v, 0); }

std::string MrgFactValueTest::MrgYears(FIELDCODE code, std::uint32_t mrg, FamilyFile* file) const {
  if (file == nullptr) file = file_;
  if (mrg == 0) mrg = mrg_;
  std::string out;
  for (std::uint32_t n = 0; n < FactValue_CountMrg(file, mrg, code); ++n) {
    const FactValue v = FactValue_ReadMrg(file, mrg, code, n);
    if (!out.empty()) out += " ";
    out += std::to_string(v.date_low >> 16) + "/" + std::to_string(v.subcode);
  }
  return out;
}

FactValue MrgFactValueTest::Sub(unsigned year, std::uint8_t subcode) {
  FactValue v = Value(year, nullptr, mrg_);
  v.subcode = subcode;
  return v;
}
