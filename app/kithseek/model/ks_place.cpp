#include "app/kithseek/model/ks_place.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/kithseek/ks_score.h"
#include "app/maps/gazetteer.h"
#include "app/maps/region_codes.h"
#include "app/names/region_table.h"
#include "app/maps/place_lookup.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/marriage.h"
#include "app/records/privacy.h"
#include "app/store/field_table.h"
#include "app/store/text_chain.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kKsPlaceFirstLevel = 2;
constexpr int kKsPlaceLastLevel = 6;
// A place text is cut to this many characters before the lookup.
constexpr int kKsPlaceTextMost = 255;
// Entries nest a few levels deep; a parent chain longer than this is a damaged table, and the
// climb stops rather than loop.
constexpr int kKsPlaceMostSteps = 8;

// A place and the entries above it, up to its country: kinds fall by one at each step.
struct KsPlaceChain {
  std::uint32_t id[kKsPlaceMostSteps];
  int kind[kKsPlaceMostSteps];
  int n = 0;
};

// Each index-table entry's parent as an index, made once per gazetteer: a search climbs from a
// million hits' places, and finding a parent by its id is a search of the table.
struct KsParentIndex {
  const Gazetteer* gazetteer = nullptr;
  std::uint32_t count = 0;
  std::vector<std::uint32_t> parent;  // by index; 0 above a country
};
thread_local KsParentIndex tl_parents;

const std::vector<std::uint32_t>& ks_parents(const Gazetteer* gazetteer) {
  const std::uint32_t count = Gazetteer_Count(gazetteer);
  if (tl_parents.gazetteer != gazetteer || tl_parents.count != count) {
    tl_parents.parent.assign(count + 1, 0);
    for (std::uint32_t index = 1; index <= count; ++index) {
      const GazetteerRecord* r = Gazetteer_EntryRecord(gazetteer, index);
      tl_parents.parent[index] = r->parent != 0 ? Gazetteer_IndexOf(gazetteer, r->parent) : 0;
    }
    tl_parents.gazetteer = gazetteer;
    tl_parents.count = count;
  }
  return tl_parents.parent;
}

// The chain from index-table entry `index` up.
KsPlaceChain ks_chain_at(const Gazetteer* gazetteer, std::uint32_t index) {
  KsPlaceChain chain;
  const std::vector<std::uint32_t>& parents = ks_parents(gazetteer);
  while (chain.n < kKsPlaceMostSteps && index != 0 && index < parents.size()) {
    const GazetteerRecord* r = Gazetteer_EntryRecord(gazetteer, index);
    chain.id[chain.n] = r->id;
    chain.kind[chain.n] = r->kind;
    ++chain.n;
    index = parents[index];
  }
  return chain;
}

KsPlaceChain ks_chain(const Gazetteer* gazetteer, std::uint32_t id) {
  return ks_chain_at(gazetteer, id != 0 ? Gazetteer_IndexOf(gazetteer, id) : 0);
}

// Whether the place, climbing while above the level, reaches an entry of that level.
bool ks_has_level(const KsPlaceChain& chain, int level) {
  for (int k = 0; k < chain.n; ++k) {
    if (chain.kind[k] <= level) return chain.kind[k] == level;
  }
  return false;
}

int ks_level_code(const KsPlaceChain& own, const KsPlaceChain& hit, int common, int level) {
  const bool hit_has = ks_has_level(hit, level);
  if (!ks_has_level(own, level)) return hit_has ? kKsCodeHitOnly : kKsCodeNeither;
  if (!hit_has) return kKsCodeIndOnly;
  return common < level ? kKsCodeDiffer : kKsCodeEqual;
}

// The kind of the nearest entry holding both (Gazetteer_SameRegion's), 0 when there is none.
int ks_common_kind(const KsPlaceChain& own, const KsPlaceChain& hit) {
  for (int a = 0; a < own.n; ++a) {
    for (int b = 0; b < hit.n; ++b) {
      if (own.id[a] == hit.id[b]) return own.kind[a];
    }
  }
  return 0;
}

std::string ks_line_text(FamilyFile* file, std::uint32_t chain, unsigned code) {
  const int length = chain != 0 ? Line_GetLength(file, chain, static_cast<std::uint16_t>(code)) : 0;
  if (length <= 0) return {};
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  Text_GetBounded(file, chain, static_cast<std::uint16_t>(code), text.data(), text.size());
  text.resize(
      std::min<std::size_t>(kKsPlaceTextMost, std::char_traits<char>::length(text.c_str())));
  return text;
}

}  // namespace

struct KsPlaceCache {
  FamilyFile* file = nullptr;
  FIELDCODE burial = kNoSuchFact;
  MapIndex lookup;
  MapList list;
  // Text -> entry, apart for the lookups with and without the name-key context.
  std::unordered_map<std::string, std::uint32_t> named[2];
};

namespace {

FIELDCODE ks_burial_code(FamilyFile* file) {
  return Fact_FindCustomInd(file, String_Load(kStringBurialLabel), kValueTextLine);
}

// The one entry the text names, else 0. The list is emptied first: each text is resolved on its
// own, not against the candidates an earlier text left.
std::uint32_t ks_resolve(KsPlaceCache* cache, const std::string& text,
                         const NameKeyContext* context) {
  if (text.empty()) return 0;
  auto& named = cache->named[context != nullptr ? 1 : 0];
  const auto known = named.find(text);
  if (known != named.end()) return known->second;
  MapList_Reset(&cache->list);
  MapIndex_AddText(&cache->lookup, text.c_str(), &cache->list, nullptr, context);
  const std::uint32_t id = MapList_Count(&cache->list) == 1 ? MapList_At(&cache->list, 0) : 0;
  named.emplace(text, id);
  return id;
}

}  // namespace

int KsScore_LevelCode(const Gazetteer* gazetteer, std::uint32_t individual_place,
                      std::uint32_t hit_place, int common, int level) {
  return ks_level_code(ks_chain(gazetteer, individual_place), ks_chain(gazetteer, hit_place),
                       common, level);
}

namespace {

float ks_places(const KsPlaceChain& own, const KsPlaceChain& hit) {
  const int common = ks_common_kind(own, hit);
  if (common == 0) return -1.0f;
  int codes[kKsPlaceLastLevel + 1] = {};
  for (int level = kKsPlaceFirstLevel; level <= kKsPlaceLastLevel; ++level) {
    codes[level] = ks_level_code(own, hit, common, level);
  }
  return KsScore_PlaceTable(codes[2], codes[3], codes[4], KsScore_CombineCodes(codes[5], codes[6]));
}

std::uint32_t ks_own_place(const KsPlaceSet* places, unsigned field) {
  if (field == IND_LINE_0) return places->birth;
  if (field == IND_LINE_1) return places->death;
  if (field == MRG_LINE_0) return places->marriage;
  return 0;
}

// The chains of the individual's places last asked for: a search scores all the hits of one
// individual in a row, against the same three places. Kept by gazetteer and id, both of which
// name the same entries for as long as they exist.
struct KsOwnChain {
  const Gazetteer* gazetteer = nullptr;
  std::uint32_t id = 0;
  KsPlaceChain chain;
};
thread_local KsOwnChain tl_own_chains[3];

const KsPlaceChain& ks_own_chain(const Gazetteer* gazetteer, std::uint32_t id, int slot) {
  KsOwnChain& memo = tl_own_chains[slot];
  if (memo.gazetteer != gazetteer || memo.id != id) {
    memo.chain = ks_chain(gazetteer, id);
    memo.gazetteer = gazetteer;
    memo.id = id;
  }
  return memo.chain;
}

// The field's score against a hit's chain (an empty chain: no place in the gazetteer).
float ks_field_score(const Gazetteer* gazetteer, const KsPlaceSet* places, unsigned field,
                     const KsPlaceChain& hit) {
  const std::uint32_t own = ks_own_place(places, field);
  if (own == 0 || hit.n == 0) return 0.0f;
  const int slot = field == IND_LINE_0 ? 0 : field == IND_LINE_1 ? 1 : 2;
  return ks_places(ks_own_chain(gazetteer, own, slot), hit);
}

}  // namespace

float KsScore_Places(const Gazetteer* gazetteer, std::uint32_t individual_place,
                     std::uint32_t hit_place) {
  // Each place's entries are read once for all five levels.
  return ks_places(ks_chain(gazetteer, individual_place), ks_chain(gazetteer, hit_place));
}

float KsScore_PlaceField(FamilyFile* /*file*/, std::uint32_t /*individual*/,
                         std::uint32_t hit_place, const KsPlaceSet* places, unsigned field) {
  if (hit_place == 0 || places == nullptr) return 0.0f;
  const Gazetteer* gazetteer = Gazetteer_Get(nullptr);
  return ks_field_score(gazetteer, places, field, ks_chain_at(gazetteer, hit_place));
}

float KsScore_BestPlace(FamilyFile* /*file*/, std::uint32_t /*individual*/, std::uint32_t hit_place,
                        const KsPlaceSet* places) {
  if (hit_place == 0 || places == nullptr) return 0.0f;
  const Gazetteer* gazetteer = Gazetteer_Get(nullptr);
  // The hit's entries are read once for the three fields.
  const KsPlaceChain hit = ks_chain_at(gazetteer, hit_place);
  float best = ks_field_score(gazetteer, places, IND_LINE_0, hit);
  for (const unsigned field : {IND_LINE_1, MRG_LINE_0}) {
    best = std::max(best, ks_field_score(gazetteer, places, field, hit));
  }
  return best;
}

KsPlaceCache* KsPlaceCache_New(FamilyFile* file) {
  auto* cache = new KsPlaceCache;
  cache->file = file;
  cache->burial = ks_burial_code(file);
  MapList_Init(&cache->lookup, Gazetteer_Get(nullptr), &cache->list);
  return cache;
}

void KsPlaceCache_Free(KsPlaceCache* cache) {
  if (cache == nullptr) return;
  MapList_Destroy(&cache->list);
  MapIndex_Destroy(&cache->lookup);
  delete cache;
}

std::uint32_t KsPlace_RegionIndex(KsPlaceCache* cache, int region) {
  if (cache == nullptr) return 0;
  char name[kKsPlaceTextMost + 1];
  Region_GetName(region, name, sizeof name);
  if (name[0] == 0) return 0;
  std::string text = name;
  // A state's name alone may also name a country (Georgia) or a county: its country says which.
  if (region >= kRegionStateFirst && region <= kRegionStateLast) text += ", United States";
  const std::uint32_t id = ks_resolve(cache, text, nullptr);
  return id != 0 ? Gazetteer_IndexOf(Gazetteer_Get(nullptr), id) : 0;
}

void KsPlace_ResolveInd(FamilyFile* file, std::uint32_t individual, KsPlaceSet* places,
                        const NameKeyContext* context, KsPlaceCache* cache) {
  places->birth = places->marriage = places->death = places->fact = 0;
  // Without the search's cache (or with another file's), a lookup of its own for this one.
  KsPlaceCache* own = cache != nullptr && cache->file == file ? nullptr : KsPlaceCache_New(file);
  KsPlaceCache* use = own != nullptr ? own : cache;
  const std::string birth =
      ks_line_text(file, Ind_GetFactLine(file, individual, IND_LINE_0), IND_LINE_0);
  const std::string death =
      ks_line_text(file, Ind_GetFactLine(file, individual, IND_LINE_1), IND_LINE_1);
  const std::uint32_t mrg = Ind_GetPreferredMarriage(file, individual);
  const std::string marriage =
      mrg != 0 ? ks_line_text(file, Mrg_GetFactLine(file, mrg, MRG_LINE_0), MRG_LINE_0) : "";
  const FIELDCODE code = use->burial;
  const std::string fact = code != kNoSuchFact && code != 0
                               ? ks_line_text(file, Ind_GetFactLine(file, individual, code), code)
                               : "";
  places->birth = ks_resolve(use, birth, context);
  places->death = ks_resolve(use, death, context);
  places->fact = ks_resolve(use, fact, context);
  if (mrg != 0) places->marriage = ks_resolve(use, marriage, nullptr);
  KsPlaceCache_Free(own);
}
