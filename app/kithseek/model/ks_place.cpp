#include "app/kithseek/model/ks_place.h"

#include <algorithm>
#include <string>

#include "app/kithseek/ks_score.h"
#include "app/maps/gazetteer.h"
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
constexpr int kKsPlaceMostSteps = 32;

std::uint32_t ks_ancestor_at(const Gazetteer* gazetteer, std::uint32_t id, int level) {
  for (int step = 0; step < kKsPlaceMostSteps && Gazetteer_KindOf(gazetteer, id) > level; ++step) {
    id = Gazetteer_Parent(gazetteer, id);
  }
  return id;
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

// The one entry the text names, else 0. The list is emptied first: each text is resolved on its
// own, not against the candidates an earlier text left.
std::uint32_t ks_resolve(MapIndex* lookup, MapList* list, const std::string& text,
                         const NameKeyContext* context) {
  if (text.empty()) return 0;
  MapList_Reset(list);
  MapIndex_AddText(lookup, text.c_str(), list, nullptr, context);
  return MapList_Count(list) == 1 ? MapList_At(list, 0) : 0;
}

}  // namespace

int KsScore_LevelCode(const Gazetteer* gazetteer, std::uint32_t individual_place,
                      std::uint32_t hit_place, int common, int level) {
  const std::uint32_t a = ks_ancestor_at(gazetteer, individual_place, level);
  const std::uint32_t b = ks_ancestor_at(gazetteer, hit_place, level);
  const bool hit_has = Gazetteer_KindOf(gazetteer, b) == level;
  if (Gazetteer_KindOf(gazetteer, a) != level) return hit_has ? kKsCodeHitOnly : kKsCodeNeither;
  if (!hit_has) return kKsCodeIndOnly;
  return common < level ? kKsCodeDiffer : kKsCodeEqual;
}

float KsScore_Places(const Gazetteer* gazetteer, std::uint32_t individual_place,
                     std::uint32_t hit_place) {
  const std::uint32_t shared = Gazetteer_SameRegion(gazetteer, individual_place, hit_place);
  if (shared == 0) return -1.0f;
  const int common = Gazetteer_KindOf(gazetteer, shared);
  int codes[kKsPlaceLastLevel + 1] = {};
  for (int level = kKsPlaceFirstLevel; level <= kKsPlaceLastLevel; ++level) {
    codes[level] = KsScore_LevelCode(gazetteer, individual_place, hit_place, common, level);
  }
  return KsScore_PlaceTable(codes[2], codes[3], codes[4], KsScore_CombineCodes(codes[5], codes[6]));
}

float KsScore_PlaceField(FamilyFile* /*file*/, std::uint32_t /*individual*/,
                         std::uint32_t hit_place, const KsPlaceSet* places, unsigned field) {
  if (hit_place == 0 || places == nullptr) return 0.0f;
  std::uint32_t own = 0;
  if (field == IND_LINE_0) {
    own = places->birth;
  } else if (field == IND_LINE_1) {
    own = places->death;
  } else if (field == MRG_LINE_0) {
    own = places->marriage;
  }
  if (own == 0) return 0.0f;
  const Gazetteer* gazetteer = Gazetteer_Get(nullptr);
  const std::uint32_t hit = Gazetteer_EntryOffset(gazetteer, hit_place);
  if (hit == 0) return 0.0f;
  return KsScore_Places(gazetteer, own, hit);
}

float KsScore_BestPlace(FamilyFile* file, std::uint32_t individual, std::uint32_t hit_place,
                        const KsPlaceSet* places) {
  float best = KsScore_PlaceField(file, individual, hit_place, places, IND_LINE_0);
  for (const unsigned field : {IND_LINE_1, MRG_LINE_0}) {
    best = std::max(best, KsScore_PlaceField(file, individual, hit_place, places, field));
  }
  return best;
}

void KsPlace_ResolveInd(FamilyFile* file, std::uint32_t individual, KsPlaceSet* places,
                        const NameKeyContext* context) {
  places->birth = places->marriage = places->death = places->fact = 0;
  const std::string birth =
      ks_line_text(file, Ind_GetFactLine(file, individual, IND_LINE_0), IND_LINE_0);
  const std::string death =
      ks_line_text(file, Ind_GetFactLine(file, individual, IND_LINE_1), IND_LINE_1);
  const std::uint32_t mrg = Ind_GetPreferredMarriage(file, individual);
  const std::string marriage =
      mrg != 0 ? ks_line_text(file, Mrg_GetFactLine(file, mrg, MRG_LINE_0), MRG_LINE_0) : "";
  std::string fact;
  const FIELDCODE code = Fact_FindCustomInd(file, String_Load(kStringBurialLabel), kValueTextLine);
  if (code != kNoSuchFact && code != 0) {
    fact = ks_line_text(file, Ind_GetFactLine(file, individual, code), code);
  }
  if (birth.empty() && death.empty() && marriage.empty() && fact.empty()) return;

  MapIndex lookup;
  MapList list;
  MapList_Init(&lookup, Gazetteer_Get(nullptr), &list);
  places->birth = ks_resolve(&lookup, &list, birth, context);
  places->death = ks_resolve(&lookup, &list, death, context);
  places->fact = ks_resolve(&lookup, &list, fact, context);
  if (mrg != 0) places->marriage = ks_resolve(&lookup, &list, marriage, nullptr);
  MapList_Destroy(&list);
  MapIndex_Destroy(&lookup);
}
