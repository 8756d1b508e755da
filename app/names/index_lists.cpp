// Index of Individuals item lists.
//
// The married-name groups are an open-addressing table with quadratic probing. Its size is a
// prime of at least twice the number of index entries, so the table is never more than half
// full and quadratic probing always reaches a free bucket; probing is still bounded by the table
// size, past which a linear scan takes over.
#include "app/names/index_lists.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/names/stored_name.h"
#include "app/records/birth_index.h"
#include "app/records/fact_display.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/marriage.h"
#include "app/records/name_index.h"
#include "app/store/progress.h"
#include "platform/win/nls.h"
#include "wrapper/error.h"
#include "wrapper/locale.h"
#include "wrapper/memory.h"
#include "wrapper/wait_box.h"

namespace {

constexpr std::uint32_t kProgressEvery = 128;
constexpr std::size_t kCompareChars = 107;
constexpr std::int32_t kCoupleFormatGiven = 1;
constexpr std::int32_t kCoupleFormatSurnameFirst = 15;

bool same_key(const char* a, const char* b) {
  return Locale_StringCompare(Locale_Id(), NORM_IGNORECASE | NORM_IGNORESYMBOLS, a, -1, b, -1) == 0;
}

// Blind to case and to what the key comparison skips, so equal keys hash alike.
std::uint32_t key_hash(const char* key) {
  std::uint32_t h = 2166136261u;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(key); *p != 0; ++p) {
    if (!std::isalnum(*p) && *p < 0x80) continue;
    h = (h ^ static_cast<std::uint32_t>(std::toupper(*p))) * 16777619u;
  }
  return h;
}

bool is_prime(std::uint32_t n) {
  if (n < 2) return false;
  for (std::uint32_t d = 2; d <= n / d; ++d)
    if (n % d == 0) return false;
  return true;
}

struct Group {
  char key[kSurnameKeySize] = {};
  std::uint32_t passed = 0;
  std::vector<std::uint32_t> women;
};

class GroupTable {
 public:
  explicit GroupTable(std::uint32_t count) : buckets_(NameList_GroupTableSize(count)) {}

  void Add(const char* key, std::uint32_t woman) {
    const std::uint32_t size = static_cast<std::uint32_t>(buckets_.size());
    const std::uint32_t h = key_hash(key) % size;
    for (std::uint32_t i = 0; i < size; ++i) {
      if (Take(static_cast<std::uint32_t>((h + std::uint64_t{i} * i) % size), key, woman)) return;
    }
    for (std::uint32_t i = 0; i < size; ++i) {
      if (Take((h + i) % size, key, woman)) return;
    }
    Error(kErrHeapExhausted, 0);  // unreachable: the table holds twice the entries
  }

  // The group of a key, or null.
  Group* Find(const char* key) {
    const std::uint32_t size = static_cast<std::uint32_t>(buckets_.size());
    const std::uint32_t h = key_hash(key) % size;
    for (std::uint32_t i = 0; i < size; ++i) {
      Group& g = buckets_[static_cast<std::uint32_t>((h + std::uint64_t{i} * i) % size)];
      if (g.key[0] == '\0' && g.women.empty()) return nullptr;
      if (!g.women.empty() && same_key(g.key, key)) return &g;
      if (g.passed == 0 && g.women.empty()) return nullptr;
    }
    return nullptr;
  }

  std::vector<Group>& buckets() { return buckets_; }

 private:
  bool Take(std::uint32_t slot, const char* key, std::uint32_t woman) {
    Group& g = buckets_[slot];
    if (g.key[0] == '\0') {
      std::snprintf(g.key, sizeof g.key, "%s", key);
      g.women.push_back(woman);
      return true;
    }
    if (same_key(g.key, key)) {
      g.women.push_back(woman);
      return true;
    }
    g.passed = 1;
    return false;
  }

  std::vector<Group> buckets_;
};

struct ListDeleter {
  void operator()(NameItemList* list) const {
    void* p = list;
    Huge_Free(&p);
  }
};
using ListPtr = std::unique_ptr<NameItemList, ListDeleter>;

ListPtr new_list(std::uint32_t count) {
  auto* list = static_cast<NameItemList*>(
      Huge_Alloc(sizeof(NameItemList) + sizeof(NameListItem) * std::size_t{count}, 406));
  list->count = 0;
  list->capacity = count;
  return ListPtr(list);
}

std::string couple_text(FamilyFile* file, std::uint32_t id, std::uint32_t kind,
                        std::int32_t format) {
  const std::uint32_t marriage = Ind_GetPreferredMarriage(file, id);
  return Mrg_FormatCoupleName(file, marriage, id, kind == kNameItemSecondName, 0, format,
                              kind == kNameItemMarriedName, 0);
}

int compare_couples(const std::string& a, const std::string& b) {
  return Locale_StringCompare(Locale_Id(), NORM_IGNORECASE, a.c_str(), -1, b.c_str(), -1);
}

bool has_given_name(FamilyFile* file, std::uint32_t id, std::uint32_t kind) {
  StoredName name{};
  Ind_GetNameEx(file, id, kind == kNameItemSecondName ? IND_AKA : IND_NAME, name.bytes, 0);
  char given[kNamePartSize] = {};
  Name_GetPart(&name, kNameFirst, given);
  return given[0] != '\0';
}

// Places the women of a group among items[first, last): each before the first entry with a
// given name whose couple text sorts at or after hers, else after the range. Returns the
// insertions as (position, woman) with positions into the range, in order.
void place_group(FamilyFile* file, const std::vector<NameListItem>& items, std::size_t first,
                 std::size_t last, std::vector<std::uint32_t> women, std::int32_t format,
                 std::vector<std::pair<std::size_t, std::uint32_t>>* out) {
  std::vector<std::pair<std::string, std::uint32_t>> sorted;
  for (std::uint32_t w : women)
    sorted.emplace_back(couple_text(file, w, kNameItemMarriedName, format), w);
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
    return compare_couples(a.first, b.first) < 0;
  });
  std::size_t at = first;
  std::string text;
  bool text_ready = false;
  for (const auto& [her, woman] : sorted) {
    for (; at < last; ++at, text_ready = false) {
      if (!has_given_name(file, items[at].id, items[at].kind)) continue;
      if (!text_ready) {
        text = couple_text(file, items[at].id, items[at].kind, format);
        text_ready = true;
      }
      if (compare_couples(text, her) >= 0) break;
    }
    out->emplace_back(at, woman);
  }
}

ListPtr build(FamilyFile* file, int view, int include_second_names, bool group_married) {
  const std::uint32_t count = NameIndex_GetCount(file, view);
  ListPtr list = new_list(count);
  ProgressLevel progress(0, 100, kStringBuildingNameList);
  std::unique_ptr<GroupTable> groups;
  if (group_married) groups = std::make_unique<GroupTable>(count);

  std::vector<NameListItem> appended;
  appended.reserve(count);
  std::uint32_t grouped = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    int flag = 0;
    const std::uint32_t id = NameIndex_GetAt(file, i, view, &flag);
    if (flag != 0 && !include_second_names) continue;
    std::uint32_t husband = 0;
    if (flag == 0 && groups && (husband = NameList_MarriedNameHusband(file, id)) != 0) {
      char key[kSurnameKeySize];
      NameList_SurnameKey(file, husband, kNameItemName, key);
      groups->Add(key, id);
      ++grouped;
    } else {
      appended.push_back({id, flag != 0 ? kNameItemSecondName : kNameItemName});
    }
    if ((i + 1) % kProgressEvery == 0) {
      WaitBox(i, 2 * count, 1);
      WaitBox_CheckAbort();
    }
  }

  if (!groups || grouped == 0) {
    std::copy(appended.begin(), appended.end(), list->items());
    list->count = static_cast<std::uint32_t>(appended.size());
    return list;
  }

  // Blocks of equal surname keys that have a group take its women.
  std::vector<std::pair<std::size_t, std::uint32_t>> inserts;
  char key[kSurnameKeySize];
  char next[kSurnameKeySize];
  for (std::size_t first = 0; first < appended.size();) {
    NameList_SurnameKey(file, appended[first].id, appended[first].kind, key);
    std::size_t last = first + 1;
    for (; last < appended.size(); ++last) {
      NameList_SurnameKey(file, appended[last].id, appended[last].kind, next);
      if (!same_key(key, next)) break;
    }
    if (Group* g = groups->Find(key)) {
      place_group(file, appended, first, last, std::move(g->women), kCoupleFormatGiven, &inserts);
      g->women.clear();
    }
    WaitBox(count + static_cast<std::uint32_t>(last * count / appended.size()), 2 * count, 1);
    WaitBox_CheckAbort();
    first = last;
  }
  std::stable_sort(inserts.begin(), inserts.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });

  // Groups whose surname no entry has are placed over the whole list, surname first.
  std::vector<std::pair<std::size_t, std::uint32_t>> strays;
  for (Group& g : groups->buckets()) {
    if (g.women.empty()) continue;
    place_group(file, appended, 0, appended.size(), std::move(g.women), kCoupleFormatSurnameFirst,
                &strays);
    g.women.clear();
  }
  inserts.insert(inserts.end(), strays.begin(), strays.end());
  std::stable_sort(inserts.begin(), inserts.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });

  NameListItem* out = list->items();
  std::size_t n = 0, k = 0;
  for (std::size_t i = 0; i <= appended.size(); ++i) {
    for (; k < inserts.size() && inserts[k].first == i; ++k)
      out[n++] = {inserts[k].second, kNameItemMarriedName};
    if (i < appended.size()) out[n++] = appended[i];
  }
  list->count = static_cast<std::uint32_t>(n);
  return list;
}

}  // namespace

std::uint32_t NameList_GroupTableSize(std::uint32_t count) {
  std::uint64_t n = std::max<std::uint64_t>(1019, 2 * std::uint64_t{count} + 1);
  while (!is_prime(static_cast<std::uint32_t>(n))) ++n;
  return static_cast<std::uint32_t>(n);
}

void NameList_SurnameKey(FamilyFile* file, std::uint32_t individual, std::uint32_t kind,
                         char* key) {
  StoredName name{};
  Ind_GetNameEx(file, individual, kind == kNameItemSecondName ? IND_AKA : IND_NAME, name.bytes, 0);
  char part[kNamePartSize] = {};
  Name_GetPart(&name, kNameSurname, part);
  if (part[0] == '\0') Name_GetPart(&name, kNameFirst, part);
  if (part[0] != '\0') {
    if (char* comma = std::strchr(part + 1, ',')) *comma = '\0';
  }
  std::snprintf(key, kSurnameKeySize, "%s", part);
}

std::uint32_t NameList_MarriedNameHusband(FamilyFile* file, std::uint32_t individual) {
  const std::uint32_t marriage = Ind_GetPreferredMarriage(file, individual);
  if (marriage == 0 || Mrg_GetWife(file, marriage) != individual) return 0;
  const std::uint32_t husband = Mrg_GetHusband(file, marriage);
  if (husband == 0) return 0;
  const int kind = Mrg_GetKind(file, marriage, MRG_KIND);
  if (kind == 3 || kind == 4 || kind == 5) return 0;
  if (Ind_GetNumber(file, individual, IND_NAME_FMT) == 2) return 0;
  StoredName name{};
  Ind_GetNameEx(file, husband, IND_NAME, name.bytes, 0);
  char surname[kNamePartSize] = {};
  Name_GetPart(&name, kNameSurname, surname);
  return surname[0] != '\0' ? husband : 0;
}

NameItemList* NameList_Build(FamilyFile* file, int view, int include_second_names,
                             int* group_married) {
  if (group_married != nullptr && *group_married) {
    ListPtr list;
    ErrorFrame frame;
    const ErrorCode code = frame.Run([&] { list = build(file, view, include_second_names, true); });
    if (code == 0) return list.release();
    if (code != kErrCancelled) ErrorLongJmp(code);
    ErrorClear();
    *group_married = 0;
  }
  return build(file, view, include_second_names, false).release();
}

NameItemList* NameList_BuildPlain(FamilyFile* file, int view, int include_second_names) {
  const std::uint32_t count = BirthIndex_GetCount(file, view);
  ListPtr list = new_list(count);
  ProgressLevel progress(0, 100, kStringBuildingBirthList);
  NameListItem* out = list->items();
  for (std::uint32_t i = 0; i < count; ++i) {
    int flag = 0;
    const std::uint32_t id = BirthIndex_GetAt(file, i, view, &flag);
    if (flag != 0 && !include_second_names) continue;
    out[list->count++] = {id, flag != 0 ? kNameItemSecondName : kNameItemName};
    if ((i + 1) % kProgressEvery == 0) WaitBox(i, count, 1);
  }
  return list.release();
}

void NameList_Free(NameItemList** list) {
  void* p = *list;
  Huge_Free(&p);
  *list = nullptr;
}

namespace {
std::string without_joiners(const char* text) {
  std::string out;
  for (std::size_t i = 0; text[i] != '\0' && i < kCompareChars; ++i)
    if (text[i] != '-' && text[i] != '\'') out += text[i];
  return out;
}
}  // namespace

int NameList_CompareNames(const char* a, const char* b) {
  const int result = Locale_StringCompare(Locale_Id(), NORM_IGNORECASE, a, -1, b, -1);
  if (result == 0) return 0;
  const std::string x = without_joiners(a), y = without_joiners(b);
  return Locale_StringCompare(Locale_Id(), NORM_IGNORECASE, x.c_str(), -1, y.c_str(), -1);
}
