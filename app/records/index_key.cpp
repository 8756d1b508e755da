#include "app/records/index_key.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "app/names/name_format.h"
#include "app/names/name_key.h"
#include "app/names/prefs_locale.h"
#include "app/names/stored_name.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/store/block.h"
#include "app/store/family_file.h"
#include "platform/le_bytes.h"
#include "wrapper/date_compare.h"

namespace {

// Surname first, given names, middle names, suffix: the form names are ordered by.
constexpr std::int32_t kIndexNameFormat = 15;

int Sign(int v) { return (v > 0) - (v < 0); }

// The folded comparison of name keys compares characters one by one by their folded, upper-case
// value. The indexes compare names millions of times (a rebuild of a large file sorts a million
// of them), so the order of those values is taken once from the comparison itself, as a rank of
// every character, and texts are then compared through the ranks alone.
struct FoldRanks {
  unsigned char rank[256] = {};

  FoldRanks() {
    char texts[256][2] = {};
    std::vector<int> chars;
    for (int c = 1; c < 256; ++c) {
      texts[c][0] = static_cast<char>(c);
      chars.push_back(c);
    }
    std::stable_sort(chars.begin(), chars.end(),
                     [&](int a, int b) { return NameKey_CompareText(texts[a], texts[b]) < 0; });
    unsigned char next = 0;
    for (std::size_t i = 0; i < chars.size(); ++i) {
      if (i == 0 || NameKey_CompareText(texts[chars[i - 1]], texts[chars[i]]) != 0) ++next;
      rank[chars[i]] = next;
    }
  }
};

const FoldRanks& Ranks() {
  static const FoldRanks ranks;
  return ranks;
}

int CompareFolded(const char* a, const char* b) {
  const FoldRanks& ranks = Ranks();
  const auto* pa = reinterpret_cast<const unsigned char*>(a);
  const auto* pb = reinterpret_cast<const unsigned char*>(b);
  for (; *pa != 0 && *pb != 0; ++pa, ++pb) {
    const unsigned char ra = ranks.rank[*pa], rb = ranks.rank[*pb];
    if (ra != rb) return ra < rb ? -1 : 1;
  }
  if (*pa == 0 && *pb == 0) return 0;
  return *pa == 0 ? -1 : 1;
}

}  // namespace

std::uint32_t IndexKey_Id(const IndexKey& key) { return Le_Get32(key.entry, kEntryId); }
int IndexKey_Kind(const IndexKey& key) { return key.entry[kEntryKind]; }
std::uint32_t IndexKey_Birth(const IndexKey& key) { return Le_Get32(key.entry, kEntryBirth); }

const char* IndexKey_Text(IndexKey* key) {
  if (!key->rendered) {
    Index_RenderName(key->entry + kEntryName, key->text, sizeof key->text);
    key->rendered = true;
  }
  return key->text;
}

void IndexEntry_Build(FamilyFile* file, std::uint32_t id, int kind, unsigned char* entry) {
  Le_Put32(entry, kEntryBirth, Index_BirthOf(file, id));
  Le_Put32(entry, kEntryId, id);
  Ind_GetName(file, id, kind == kEntryPrimary ? IND_NAME : IND_AKA, entry + kEntryName);
  entry[kEntryKind] = static_cast<unsigned char>(kind);
}

void IndexKey_Build(FamilyFile* file, std::uint32_t id, int kind, IndexKey* key) {
  IndexEntry_Build(file, id, kind, key->entry);
  key->rendered = false;
}

void IndexKey_FromEntry(const unsigned char* entry, IndexKey* key) {
  std::memcpy(key->entry, entry, kIndexEntrySize);
  key->rendered = false;
}

std::uint32_t Index_BirthOf(FamilyFile* file, std::uint32_t id) {
  return Le_Get32(Ind_RecordAddress(file, id, 0), kIndBirthDate.offset);
}

bool Index_AliasIsEmpty(FamilyFile* file, std::uint32_t id) {
  unsigned char alias[kStoredNameSize];
  return Ind_NameStoredSize(Ind_GetName(file, id, IND_AKA, alias)) == 0;
}

void Index_RenderName(const unsigned char* name, char* out, std::size_t size) {
  if (size == 0) return;
  StoredName stored;
  std::memcpy(stored.bytes, name, sizeof stored.bytes);
  // Surname first, without title: the name format the index is ordered by.
  Name_FormatWithTitle(&stored, nullptr, out, std::uint16_t(std::min<std::size_t>(size, 0xFFFF)),
                       kIndexNameFormat, 0);
}

bool Index_LocaleSort(FamilyFile* file) { return Prefs_GetLocaleSort(file) != 0; }

int Index_CompareText(FamilyFile* file, const char* a, const char* b) {
  if (Index_LocaleSort(file)) return Sign(DB_CompareText(a, b, file));
  return CompareFolded(a, b);
}

int Index_CompareBirth(std::uint32_t a, std::uint32_t b) { return Sign(DateCompare(a, 0, b, 0)); }

IndexSortKey IndexKey_SortKey(IndexKey* key) {
  return {IndexKey_Text(key), IndexKey_Birth(*key), IndexKey_Id(*key), IndexKey_Kind(*key)};
}

int Index_CompareIdKind(const IndexSortKey& a, const IndexSortKey& b) {
  if (a.id != b.id) return a.id < b.id ? -1 : 1;
  return Sign(a.kind - b.kind);
}

int Index_CompareByName(FamilyFile* file, const IndexSortKey& a, const IndexSortKey& b) {
  return Index_OrderByName(a, b, [&] { return Index_CompareText(file, a.text, b.text); });
}

int Index_CompareByBirth(FamilyFile* file, const IndexSortKey& a, const IndexSortKey& b) {
  return Index_OrderByBirth(a, b, [&] { return Index_CompareText(file, a.text, b.text); });
}

bool Index_TextSortKey(FamilyFile* file, const char* text, std::string* key) {
  if (Index_LocaleSort(file)) return DB_TextSortKey(text, file, key);
  // The folded order compares the characters' ranks one by one, a shorter text first.
  const FoldRanks& ranks = Ranks();
  key->clear();
  for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    key->push_back(static_cast<char>(ranks.rank[*p]));
  }
  return true;
}
