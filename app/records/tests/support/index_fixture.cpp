#include "app/records/tests/support/index_fixture.h"

#include <cstring>

#include "app/records/birth_index.h"
#include "app/records/fact_map.h"
#include "app/records/field_codes.h"
#include "app/records/ind_record.h"
#include "app/records/index_key.h"
#include "app/records/index_tree.h"
#include "app/records/name_index.h"
#include "app/store/block.h"
#include "app/store/chain.h"
#include "app/store/family_file_internal.h"
#include "app/store/le_bytes.h"
#include "app/store/page_pool.h"
#include "wrapper/date_packed.h"

namespace {

// The first and last cell of a part in the stored text, as a part word; an empty part points
// at the terminator.
std::uint16_t PartWord(std::size_t first, std::size_t length, std::size_t text_length) {
  if (length == 0) return static_cast<std::uint16_t>(text_length | (text_length << 6));
  return static_cast<std::uint16_t>(first | ((first + length - 1) << 6));
}

std::uint32_t StoredSize(const StoredNameBytes& name) {
  std::uint32_t cells = 0;
  while (cells < 49 && Le_Get16(name.data(), 8 + 2 * cells) != 0) ++cells;
  return cells == 0 ? 0 : 8 + 2 * (cells + 1);
}

// Writes bytes 46 on of a stored name into its overflow chain (freed when the name is short).
void PutOverflow(FamilyFile* file, std::uint32_t id, const StoredNameBytes& name,
                 std::uint32_t* overflow) {
  const std::uint32_t size = StoredSize(name);
  if (size > 46) {
    Chain_Write(file, overflow, name.data() + 46, 0, size - 46, size - 46, IND_NAME, id);
  } else {
    Chain_FreeIfAny(file, overflow);
  }
}

}  // namespace

StoredNameBytes MakeStoredName(const NameParts& parts) {
  StoredNameBytes bytes{};
  if (parts.empty()) return bytes;
  std::string text;
  std::size_t at[4] = {}, len[4] = {};  // given, middle, surname, suffix
  auto add = [&](int i, const std::string& part, bool blank) {
    if (part.empty()) return;
    if (!text.empty() && blank) text += ' ';
    at[i] = text.size();
    len[i] = part.size();
    text += part;
  };
  add(0, parts.given, true);
  add(1, parts.middle, true);
  add(2, parts.surname, true);
  add(3, parts.suffix, parts.suffix[0] != ',');
  for (int i = 0; i < 4; ++i) {
    Le_Put16(bytes.data(), 2 * i, PartWord(at[i], len[i], text.size()));
  }
  for (std::size_t i = 0; i < text.size() && i < 48; ++i) {
    Le_Put16(bytes.data(), 8 + 2 * i, static_cast<unsigned char>(text[i]));
  }
  return bytes;
}

std::uint32_t BirthOf(int year, int month, int day) {
  return date_low(DateSet(static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(month),
                          static_cast<std::uint16_t>(day), 0));
}

void IndexTest::SetUp() {
  FamilyFileTest::SetUp();
  Block_InitModule();
  Fact_InitModule();
  Ind_InitModule();
  Ind_ResetHooks();
  NameIndex_InitModule();
  path_ = Path("people.gvx");
  file_ = DB_CreateDefault(path_.c_str());
  ASSERT_NE(file_, nullptr);
}

void IndexTest::TearDown() {
  if (file_ != nullptr) DB_Close(file_);
  file_ = nullptr;
  Ind_ResetHooks();
  FamilyFileTest::TearDown();
}

void IndexTest::Reopen() {
  DB_Close(file_);
  file_ = DB_OpenPath(path_.c_str(), nullptr);
  ASSERT_NE(file_, nullptr);
}

std::uint32_t IndexTest::Add(const Person& person) {
  const std::uint32_t id = Ind_Create(file_);
  Change(id, person);
  return id;
}

void IndexTest::Change(std::uint32_t id, const Person& person) {
  const bool had_alias = !Index_AliasIsEmpty(file_, id);
  NameIndex_Remove(file_, id, 0);
  BirthIndex_Remove(file_, id, 0);
  if (had_alias) {
    NameIndex_Remove(file_, id, 1);
    BirthIndex_Remove(file_, id, 1);
  }
  WriteFields(id, person);
  NameIndex_Insert(file_, id, 0);
  BirthIndex_Insert(file_, id, 0);
  if (!person.alias.empty()) {
    NameIndex_Insert(file_, id, 1);
    BirthIndex_Insert(file_, id, 1);
  }
}

void IndexTest::WriteFields(std::uint32_t id, const Person& person) {
  const StoredNameBytes name = MakeStoredName(person.name);
  std::uint32_t overflow = Le_Get32(Ind_RecordAddress(file_, id, 0), kIndNameOverflow.offset);
  PutOverflow(file_, id, name, &overflow);
  unsigned char* record = Ind_RecordAddress(file_, id, 1);
  std::memcpy(record + kIndName.offset, name.data(), kIndName.size);
  Le_Put32(record, kIndNameOverflow.offset, overflow);
  Le_Put32(record, kIndBirthDate.offset, person.birth);

  const StoredNameBytes alias = MakeStoredName(person.alias);
  std::uint32_t group = Ind_GetGroupRef(file_, id, IND_GROUP_E);
  if (group == 0 && person.alias.empty()) return;
  Block_GetOrCreate(file_, id, &group, IND_GROUP_E);
  Ind_SetGroupRef(file_, id, IND_GROUP_E, group);
  overflow = Le_Get32(Block_Get(file_, group, 0), kGroupEAliasOverflow);
  PutOverflow(file_, id, alias, &overflow);
  unsigned char* block = Block_Get(file_, group, 1);
  std::memcpy(block + kGroupEAlias, alias.data(), 46);
  Le_Put32(block, kGroupEAliasOverflow, overflow);
}

namespace {
template <typename GetAt>
std::vector<std::pair<std::uint32_t, int>> ListOf(std::uint32_t count, GetAt get_at) {
  std::vector<std::pair<std::uint32_t, int>> list;
  for (std::uint32_t p = 0; p < count; ++p) {
    int kind = -1;
    const std::uint32_t id = get_at(p, &kind);
    list.emplace_back(id, kind);
  }
  return list;
}
}  // namespace

std::vector<std::pair<std::uint32_t, int>> IndexTest::NameList(int view) {
  return ListOf(NameIndex_GetCount(file_, view),
                [&](std::uint32_t p, int* kind) { return NameIndex_GetAt(file_, p, view, kind); });
}
std::vector<std::pair<std::uint32_t, int>> IndexTest::BirthList(int view) {
  return ListOf(BirthIndex_GetCount(file_, view),
                [&](std::uint32_t p, int* kind) { return BirthIndex_GetAt(file_, p, view, kind); });
}

std::vector<unsigned> IndexTest::NameCodes() {
  std::vector<unsigned> codes;
  NameIndex_Check(file_, 0, &codes);
  return codes;
}
std::vector<unsigned> IndexTest::BirthCodes() {
  std::vector<unsigned> codes;
  BirthIndex_Check(file_, 0, &codes);
  return codes;
}

std::string IndexTest::SortText(std::uint32_t id, int kind) {
  IndexKey key;
  IndexKey_Build(file_, id, kind, &key);
  return IndexKey_Text(&key);
}

unsigned char* IndexTest::Node(std::uint32_t kind, std::uint32_t node, int dirty) {
  return Cache_GetPageData(file_, (node / kNodesPerPage) * kPageSize, kind, dirty) +
         (node % kNodesPerPage) * kIndexNodeSize;
}
std::uint32_t IndexTest::Header(std::uint32_t header, std::uint32_t field) {
  return Le_Get32(DB_Image(file_), header + field);
}
void IndexTest::SetHeader(std::uint32_t header, std::uint32_t field, std::uint32_t value) {
  Le_Put32(DB_Image(file_), header + field, value);
}

void IndexTest::Mark(std::uint32_t id) {
  unsigned char* page = Cache_PageData(Mark_GetPage(file_, id / 8, 1), 1);
  unsigned char& byte = page[(id / 8) % kPageSize];
  if (!((byte >> (id % 8)) & 1)) ++Runtime(file_)->mark_count;
  byte |= static_cast<unsigned char>(1u << (id % 8));
}
