#include "app/records/tests/support/fact_fixture.h"

#include "app/records/fact_map.h"
#include "app/records/ind_record.h"
#include "app/records/tests/support/data_layer.h"
#include "app/store/block.h"
#include "app/store/chain.h"
#include "app/store/le_bytes.h"
#include "app/store/text_chain.h"
#include "wrapper/string_res.h"

namespace {

FakeMarriages* g_fake = nullptr;

FactValue& FixedOf(FamilyFile* file, std::uint32_t mrg, FIELDCODE code) {
  return g_fake->fixed[{mrg, Fact_GetNumber(file, code)}];
}

}  // namespace

void InstallFakeMarriages(FakeMarriages* marriages) {
  g_fake = marriages;
  FactValueHooks& h = FactValue_Hooks();
  h.Mrg_GetGroupO = [](FamilyFile*, std::uint32_t m) { return g_fake->group_o[m]; };
  h.Mrg_SetGroupO = [](FamilyFile*, std::uint32_t m, std::uint32_t b) { g_fake->group_o[m] = b; };
  h.Mrg_TrimGroupO = [](FamilyFile* file, std::uint32_t m) {
    std::uint32_t& block = g_fake->group_o[m];
    const unsigned char* data = Block_Get(file, block, 0);
    for (int i = 0; i < 59; ++i) {
      if (data[i] != 0) return;
    }
    Block_Free(file, block);
    block = 0;
  };
  h.Mrg_GetFactDate = [](FamilyFile* f, std::uint32_t m, FIELDCODE c) -> std::uint64_t {
    const FactValue& v = FixedOf(f, m, c);
    return std::uint64_t(v.date_high) << 32 | v.date_low;
  };
  h.Mrg_SetFactDate = [](FamilyFile* f, std::uint32_t m, FIELDCODE c, std::uint32_t low,
                         std::uint32_t high) {
    FixedOf(f, m, c).date_low = low;
    FixedOf(f, m, c).date_high = high;
  };
  h.Mrg_GetFactLineRef = [](FamilyFile* f, std::uint32_t m, FIELDCODE c) {
    return FixedOf(f, m, c).line;
  };
  h.Mrg_SetFactLineRef = [](FamilyFile* f, std::uint32_t m, FIELDCODE c, std::uint32_t line) {
    FixedOf(f, m, c).line = line;
  };
  h.Mrg_GetCitationRef = [](FamilyFile* f, std::uint32_t m, FIELDCODE c) {
    return FixedOf(f, m, c).citations;
  };
  h.Mrg_SetCitationRef = [](FamilyFile* f, std::uint32_t m, FIELDCODE c, std::uint32_t chain) {
    FixedOf(f, m, c).citations = chain;
  };
  h.Mrg_GetKindStatus = [](FamilyFile*, std::uint32_t m, FIELDCODE which) {
    return which == MRG_KIND ? g_fake->kind[m] : g_fake->status[m];
  };
  h.Mrg_SetKindStatus = [](FamilyFile*, std::uint32_t m, FIELDCODE which, unsigned value) {
    (which == MRG_KIND ? g_fake->kind : g_fake->status)[m] = value;
  };
}

void FactValueTest::SetUp() {
  IndRecordTest::SetUp();
  String_Initialize();
  FactValue_ResetHooks();
  StartDataLayer();
  id_ = Ind_Create(file_);
  blocks_before_ = Block_GetUsed(file_);
}

void FactValueTest::TearDown() {
  FactValue_ResetHooks();
  IndRecordTest::TearDown();
}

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
  InstallFakeMarriages(&fake_);
}

FIELDCODE MrgFactValueTest::Variant(FACTNUM v) const { return Fact_FieldForNumber(file_, v, 0); }

std::string MrgFactValueTest::MrgYears(FIELDCODE code, std::uint32_t mrg, FamilyFile* file) const {
  if (file == nullptr) file = file_;
  std::string out;
  for (std::uint32_t n = 0; n < FactValue_CountMrg(file, mrg, code); ++n) {
    const FactValue v = FactValue_ReadMrg(file, mrg, code, n);
    if (!out.empty()) out += " ";
    out += std::to_string(v.date_low >> 16) + "/" + std::to_string(v.subcode);
  }
  return out;
}

FactValue MrgFactValueTest::Sub(unsigned year, std::uint8_t subcode) {
  FactValue v = Value(year, nullptr, kMrg);
  v.subcode = subcode;
  return v;
}
