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

#include "app/names/couple_name.h"
#include "app/names/name_format.h"
#include "app/names/stored_name.h"
#include "app/records/birth_index.h"
#include "app/records/fact_display.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/field_text.h"
#include "app/records/ind_fields.h"
#include "app/records/marriage.h"
#include "app/records/name_index.h"
#include "app/store/progress.h"
#include "platform/win/code_page.h"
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

// Equal keys are mostly the same bytes: the locale is asked only about the others.
bool same_key_fast(const char* a, const char* b) {
  return std::strcmp(a, b) == 0 || same_key(a, b);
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
  std::uint32_t hash = 0;  // key_hash of the key: keys of other hashes are other keys
  std::uint32_t passed = 0;
  std::vector<std::uint32_t> women;
};

class GroupTable {
 public:
  explicit GroupTable(std::uint32_t count) : buckets_(NameList_GroupTableSize(count)) {}

  void Add(const char* key, std::uint32_t woman) {
    const std::uint32_t size = static_cast<std::uint32_t>(buckets_.size());
    const std::uint32_t hash = key_hash(key);
    const std::uint32_t h = hash % size;
    for (std::uint32_t i = 0; i < size; ++i) {
      if (Take(static_cast<std::uint32_t>((h + std::uint64_t{i} * i) % size), key, hash, woman)) {
        return;
      }
    }
    for (std::uint32_t i = 0; i < size; ++i) {
      if (Take((h + i) % size, key, hash, woman)) return;
    }
    Error(kErrHeapExhausted, 0);  // unreachable: the table holds twice the entries
  }

  // The group of a key, or null.
  Group* Find(const char* key) {
    const std::uint32_t size = static_cast<std::uint32_t>(buckets_.size());
    const std::uint32_t hash = key_hash(key);
    const std::uint32_t h = hash % size;
    for (std::uint32_t i = 0; i < size; ++i) {
      Group& g = buckets_[static_cast<std::uint32_t>((h + std::uint64_t{i} * i) % size)];
      if (g.key[0] == '\0' && g.women.empty()) return nullptr;
      if (!g.women.empty() && g.hash == hash && same_key_fast(g.key, key)) return &g;
      if (g.passed == 0 && g.women.empty()) return nullptr;
    }
    return nullptr;
  }

  std::vector<Group>& buckets() { return buckets_; }

 private:
  bool Take(std::uint32_t slot, const char* key, std::uint32_t hash, std::uint32_t woman) {
    Group& g = buckets_[slot];
    if (g.key[0] == '\0') {
      std::snprintf(g.key, sizeof g.key, "%s", key);
      g.hash = hash;
      g.women.push_back(woman);
      return true;
    }
    if (g.hash == hash && same_key_fast(g.key, key)) {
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

// What the grouping needs of one entry of the list, read once.
struct EntryFacts {
  StoredName name{};               // the name the entry shows (its AKA for a second-name entry)
  char key[kSurnameKeySize] = {};  // the surname key
  bool given = false;              // the name has a given name
  bool surname = false;            // the name has a surname
  // The entry's couple text is its own name: it is not the wife of its preferred marriage.
  bool own_couple = false;
  // An own entry of a married woman who may be listed under her husband's surname (when he has
  // one, as NameList_MarriedNameHusband asks): her husband, and her name style.
  std::uint32_t husband = 0;
  std::uint32_t style = 0;
};

void read_facts(FamilyFile* file, const NameListItem& item, EntryFacts* out) {
  const bool second = item.kind == kNameItemSecondName;
  Ind_GetNameEx(file, item.id, second ? IND_AKA : IND_NAME, out->name.bytes, 0);
  char given[kNamePartSize] = {};
  char surname[kNamePartSize] = {};
  Name_GetParts(&out->name, given, nullptr, surname, nullptr);
  out->given = given[0] != '\0';
  out->surname = surname[0] != '\0';
  // As NameList_SurnameKey: the surname, else the given name, cut at a comma after its start.
  char* part = surname[0] != '\0' ? surname : given;
  if (part[0] != '\0') {
    if (char* comma = std::strchr(part + 1, ',')) *comma = '\0';
  }
  const std::size_t key_length = strnlen(part, sizeof out->key - 1);
  std::memcpy(out->key, part, key_length);
  out->key[key_length] = '\0';
  // A second name that is empty shows the name, as the couple texts do.
  if (second && Name_IsEmpty(&out->name)) {
    Ind_GetNameEx(file, item.id, IND_NAME, out->name.bytes, 0);
  }
  const std::uint32_t marriage = Ind_GetPreferredMarriage(file, item.id);
  if (marriage == 0) {
    out->own_couple = true;
    return;
  }
  const std::uint32_t husband = Mrg_GetHusband(file, marriage);
  const std::uint32_t wife = Mrg_GetWife(file, marriage);
  out->own_couple = husband == item.id && wife != item.id;
  if (second || wife != item.id || husband == 0) return;
  const int kind = Mrg_GetKind(file, marriage, MRG_KIND);
  if (kind == 3 || kind == 4 || kind == 5) return;
  out->style = Ind_GetNumber(file, item.id, IND_NAME_FMT);
  if (out->style != 2) out->husband = husband;
}

// A couple text widened once, so that the many comparisons of the placing convert nothing.
std::u16string widened(const std::string& text) {
  std::u16string wide(text.size() + 1, u'\0');
  const int n =
      MultiByteToWideChar(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()),
                          reinterpret_cast<WCHAR*>(wide.data()), static_cast<int>(wide.size()));
  wide.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return wide;
}

// Couple texts in the locale's order, case ignored, on widened texts.
int compare_wide(const std::u16string& a, const std::u16string& b) {
  for (;;) {
    const int r =
        CompareStringW(Locale_Id(), NORM_IGNORECASE, reinterpret_cast<const WCHAR*>(a.c_str()),
                       static_cast<int>(a.size()), reinterpret_cast<const WCHAR*>(b.c_str()),
                       static_cast<int>(b.size()));
    if (r != 0) return r - CSTR_EQUAL;
    Error(kErrLocale, 1);
  }
}

// The couple text of an entry from what was read of it; the store is asked again only for a wife
// who is not listed under her married name.
std::string entry_couple_text(FamilyFile* file, const NameListItem& item, const EntryFacts& facts,
                              std::int32_t format) {
  if (!facts.own_couple) return couple_text(file, item.id, item.kind, format);
  char out[kValueTextSize];
  Name_Format(&facts.name, nullptr, out, static_cast<std::uint16_t>(kValueTextSize), format, 0);
  return out;
}

// A grouped woman's married name: her husband's surname after her own names, in her name style.
std::string married_couple_text(const StoredName& his, const EntryFacts& hers,
                                std::int32_t format) {
  char out[kValueTextSize];
  Name_FormatWithAltNameLocale(&his, &hers.name, nullptr, out,
                               static_cast<std::uint16_t>(kValueTextSize), format, 1, 0,
                               hers.style);
  return out;
}

// Places the women of a group among items[first, last): each before the first entry with a
// given name whose couple text sorts at or after hers, else after the range. Returns the
// insertions as (position, woman) with positions into the range, in order. Each text is widened
// once for all its comparisons.
template <typename HerText>
void place_group(FamilyFile* file, const std::vector<NameListItem>& items,
                 const std::vector<EntryFacts>& facts, const std::vector<std::uint32_t>& facts_of,
                 std::size_t first, std::size_t last, std::vector<std::uint32_t> women,
                 std::int32_t format, HerText her_text,
                 std::vector<std::pair<std::size_t, std::uint32_t>>* out) {
  std::vector<std::pair<std::u16string, std::uint32_t>> sorted;
  sorted.reserve(women.size());
  for (std::uint32_t w : women) sorted.emplace_back(widened(her_text(w, format)), w);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return compare_wide(a.first, b.first) < 0; });
  std::size_t at = first;
  std::u16string text;
  bool text_ready = false;
  for (const auto& [hers, woman] : sorted) {
    for (; at < last; ++at, text_ready = false) {
      const EntryFacts& entry = facts[facts_of[at]];
      if (!entry.given) continue;
      if (!text_ready) {
        text = widened(entry_couple_text(file, items[at], entry, format));
        text_ready = true;
      }
      if (compare_wide(text, hers) >= 0) break;
    }
    out->emplace_back(at, woman);
  }
}

// The grouping reads every entry's name and, for the women, their marriages: those reads are made
// in the order of the records rather than of the names, so that neighbouring records share the
// pages the store reads, and each entry is read once whatever the later passes ask of it.
ListPtr build(FamilyFile* file, int view, int include_second_names, bool group_married) {
  const std::uint32_t count = NameIndex_GetCount(file, view);
  ListPtr list = new_list(count);
  ProgressLevel progress(0, 100, kStringBuildingNameList);

  std::vector<NameListItem> entries;
  entries.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    int flag = 0;
    const std::uint32_t id = NameIndex_GetAt(file, i, view, &flag);
    if (flag != 0 && !include_second_names) continue;
    entries.push_back({id, flag != 0 ? kNameItemSecondName : kNameItemName});
  }
  if (!group_married) {
    std::copy(entries.begin(), entries.end(), list->items());
    list->count = static_cast<std::uint32_t>(entries.size());
    return list;
  }

  std::vector<EntryFacts> facts(entries.size());
  std::vector<std::uint32_t> by_record(entries.size());
  for (std::uint32_t i = 0; i < by_record.size(); ++i) by_record[i] = i;
  std::sort(by_record.begin(), by_record.end(), [&](std::uint32_t a, std::uint32_t b) {
    return entries[a].id != entries[b].id ? entries[a].id < entries[b].id
                                          : entries[a].kind < entries[b].kind;
  });
  const std::uint32_t total = static_cast<std::uint32_t>(entries.size());
  for (std::uint32_t n = 0; n < total; ++n) {
    read_facts(file, entries[by_record[n]], &facts[by_record[n]]);
    if ((n + 1) % kProgressEvery == 0) {
      WaitBox(n, 2 * total, 1);
      WaitBox_CheckAbort();
    }
  }
  // The own entry of each individual, for the husbands' keys.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> own;  // (id, entry)
  own.reserve(entries.size());
  for (std::uint32_t i = 0; i < total; ++i)
    if (entries[i].kind == kNameItemName) own.emplace_back(entries[i].id, i);
  std::sort(own.begin(), own.end());
  // A husband's facts: his own entry's, or read for him when he is not listed.
  std::vector<std::unique_ptr<EntryFacts>> unlisted;
  const auto husband_facts = [&](std::uint32_t husband) -> const EntryFacts& {
    const auto it = std::lower_bound(own.begin(), own.end(), std::make_pair(husband, 0u));
    if (it != own.end() && it->first == husband) return facts[it->second];
    unlisted.push_back(std::make_unique<EntryFacts>());
    read_facts(file, {husband, kNameItemName}, unlisted.back().get());
    return *unlisted.back();
  };
  // The grouped women (in the order of their ids) with their husbands' names.
  struct Wife {
    std::uint32_t id;
    std::uint32_t entry;
    StoredName his;
  };
  std::vector<Wife> wives;

  GroupTable groups(count);
  std::vector<NameListItem> appended;
  std::vector<std::uint32_t> appended_facts;  // each appended entry's facts
  appended.reserve(entries.size());
  appended_facts.reserve(entries.size());
  for (std::uint32_t i = 0; i < total; ++i) {
    if (facts[i].husband != 0) {
      const EntryFacts& his = husband_facts(facts[i].husband);
      if (his.surname) {
        groups.Add(his.key, entries[i].id);
        wives.push_back({entries[i].id, i, his.name});
        continue;
      }
    }
    appended.push_back(entries[i]);
    appended_facts.push_back(i);
  }
  if (wives.empty()) {
    std::copy(appended.begin(), appended.end(), list->items());
    list->count = static_cast<std::uint32_t>(appended.size());
    return list;
  }
  std::sort(wives.begin(), wives.end(), [](const Wife& a, const Wife& b) { return a.id < b.id; });
  const auto her_text = [&](std::uint32_t woman, std::int32_t format) {
    const auto it = std::lower_bound(wives.begin(), wives.end(), woman,
                                     [](const Wife& w, std::uint32_t id) { return w.id < id; });
    return married_couple_text(it->his, facts[it->entry], format);
  };

  // Blocks of equal surname keys that have a group take its women.
  std::vector<std::pair<std::size_t, std::uint32_t>> inserts;
  for (std::size_t first = 0; first < appended.size();) {
    const char* key = facts[appended_facts[first]].key;
    std::size_t last = first + 1;
    while (last < appended.size() && same_key_fast(key, facts[appended_facts[last]].key)) ++last;
    if (Group* g = groups.Find(key)) {
      place_group(file, appended, facts, appended_facts, first, last, std::move(g->women),
                  kCoupleFormatGiven, her_text, &inserts);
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
  for (Group& g : groups.buckets()) {
    if (g.women.empty()) continue;
    place_group(file, appended, facts, appended_facts, 0, appended.size(), std::move(g.women),
                kCoupleFormatSurnameFirst, her_text, &strays);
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
