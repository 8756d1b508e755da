/*
 * Fills a file with people through the ordinary field setters and reads the name and birth indexes
 * back as lists, check codes or raw nodes. Add and Change store a Person; NameList and BirthList
 * then show the resulting order in a given view. Node, Header and SetHeader reach beneath the
 * index calls, so a test can inspect the stored tree or alter it before asking NameCodes or
 * BirthCodes for what the check reports.
 */
#include "app/records/tests/support/index_fixture.h"

#include <cstring>

#include "app/records/birth_index.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/records/index_key.h"
#include "app/records/index_tree.h"
#include "app/records/name_index.h"
#include "app/records/tests/support/data_layer.h"
#include "platform/le_bytes.h"
#include "app/store/page_pool.h"
#include "app/store/transaction.h"
#include "platform/le_bytes.h"
#include "wrapper/date_packed.h"

namespace {

// The first and last cell of a part in the stored text, as a part word; an empty part points
// at the terminator.
std::uint16_t PartWord(std::size_t first, std::size_t length, std::size_t text_length) {
  if (length == 0) return static_cast<std::uint16_t>(text_length | (text_length << 6));
  // The first cell sits in the low six bits and the last cell, inclusive, above them. In "John
  // Smith" the surname starts at 5 with length 5, giving 5 | 9 << 6 = 581; an empty part there
  // gives 10 | 10 << 6 = 650.
  return static_cast<std::uint16_t>(first | ((first + length - 1) << 6));
}

}  // namespace

// The parts are joined first and their words written afterwards, because an empty part needs the
// length of the finished text. Empty parts as a whole give a name of zeros.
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
  // A suffix that begins with a comma is joined without a blank: "Smith" and ", Jr." become
  // "Smith, Jr.".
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
  IndRecordTest::SetUp();
  StartDataLayer();
  // The file was made before the module started: its indexes are made now, as a create would.
  NameIndex_Init(file_);
  BirthIndex_Init(file_);
  DB_Commit(file_);
}

std::uint32_t IndexTest::Add(const Person& person) {
  const std::uint32_t id = Ind_Create(file_);
  Change(id, person);
  return id;
}

// Writes all three fields each time, so a name, alias or birth left empty in person replaces the
// earlier value instead of keeping it.
void IndexTest::Change(std::uint32_t id, const Person& person) {
  Ind_SetName(file_, id, IND_NAME, MakeStoredName(person.name).data());
  Ind_SetName(file_, id, IND_AKA, MakeStoredName(person.alias).data());
  Ind_SetFactDate(file_, id, IND_DATE_0, person.birth, 0);
}

namespace {
template <typename GetAt>
std::vector<std::pair<std::uint32_t, int>> ListOf(std::uint32_t count, GetAt get_at) {
  std::vector<std::pair<std::uint32_t, int>> list;
  for (std::uint32_t p = 0; p < count; ++p) {
    // Starts at -1, so an entry for which get_at sets no kind stands out in the list.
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
  // The division picks the page and the remainder the slot in it, so the division must come before
  // the multiplication. If a page held 10 nodes, node 23 would be slot 3 of page 2, counting from
  // 0.
  return Cache_GetPageData(file_, (node / kNodesPerPage) * kPageSize, kind, dirty) +
         (node % kNodesPerPage) * kIndexNodeSize;
}
std::uint32_t IndexTest::Header(std::uint32_t header, std::uint32_t field) {
  return Le_Get32(DB_Image(file_), header + field);
}
void IndexTest::SetHeader(std::uint32_t header, std::uint32_t field, std::uint32_t value) {
  Le_Put32(DB_Image(file_), header + field, value);
}

void IndexTest::Mark(std::uint32_t id) { Ind_SetFlag(file_, id, IND_TEMP_1, 1); }
