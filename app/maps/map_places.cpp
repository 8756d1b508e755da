#include "app/maps/map_places.h"

#include <algorithm>
#include <unordered_map>

#include "app/maps/place_fold.h"
#include "app/maps/place_lookup.h"
#include "app/maps/place_text.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/store/field_table.h"
#include "app/store/text_chain.h"
#include "app/store/wide_string.h"

namespace {

struct Source {
  unsigned first, last;
  std::uint32_t event;
};
// The individual's place lines: birth, death, then the other fact slots.
constexpr Source kIndPlaces[] = {
    {IND_LINE_0, IND_LINE_0, kMapEventBirth},
    {IND_LINE_1, IND_LINE_1, kMapEventDeath},
    {IND_LINE_2, IND_LINE_14, kMapEventOther},
};

std::string narrow_line(FamilyFile* file, std::uint32_t chain, unsigned code) {
  if (chain == 0) return {};
  const int length = Line_GetLength(file, chain, static_cast<std::uint16_t>(code));
  if (length <= 0) return {};
  std::u16string wide(static_cast<std::size_t>(length) + 1, u'\0');
  Line_Get(file, chain, static_cast<std::uint16_t>(code), wide.data(), wide.size());
  // A text of any length is cut to what a place may have, never overrun.
  const int n = static_cast<int>(std::min<std::size_t>(kMapPlaceMost, wide.size() - 1));
  std::string text(static_cast<std::size_t>(n) + 1, '\0');
  WStr_ToNarrowN(wide.c_str(), text.data(), n);
  text.resize(std::char_traits<char>::length(text.c_str()));
  return text;
}

class Collector {
 public:
  Collector(FamilyFile* file, const Gazetteer* gazetteer, MapPlaceTable* table)
      : file_(file), table_(table) {
    MapList_Init(&lookup_, gazetteer, &list_);
  }
  ~Collector() {
    MapList_Destroy(&list_);
    MapIndex_Destroy(&lookup_);
  }
  Collector(const Collector&) = delete;
  Collector& operator=(const Collector&) = delete;

  void Add(const std::string& raw, std::uint32_t individual, unsigned field) {
    // A file names few places many times: a text met before goes straight to its place, without
    // being rewritten and folded again.
    std::size_t index = 0;
    if (auto seen = by_text_.find(raw); seen != by_text_.end()) {
      index = seen->second;
    } else {
      index = Place(raw);
      by_text_.emplace(raw, index);
    }
    if (index == kNone) return;
    ++table_->facts;
    if (MapPlace_IsResolved(table_->places[index])) ++table_->found;
    Count(index, individual, field);
  }

  FamilyFile* file_;

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // The place of a text not met before (kNone for a text with no place in it).
  std::size_t Place(const std::string& raw) {
    char buffer[kMapPlaceMost + 1];
    PlaceText_Copy(raw, buffer, sizeof buffer);
    if (MapPlaces_BuildTable(buffer, sizeof buffer) == 0) return kNone;
    std::string text = buffer;
    const std::uint32_t key = MapPlaces_Key(text);
    auto [it, added] = by_key_.try_emplace(key, table_->places.size());
    if (added) {
      MapPlace place;
      place.text = text;
      place.key = key;
      MapList_Reset(&list_);
      MapIndex_AddText(&lookup_, place.text.c_str(), &list_, nullptr, nullptr);
      for (std::uint32_t n = 0; n < MapList_Count(&list_); ++n) {
        place.ids.push_back(MapList_At(&list_, n));
      }
      table_->places.push_back(std::move(place));
      last_.push_back(0);
    }
    return it->second;
  }

  // A person's places are all met while that person is read, so a place whose last person is
  // this one has them already: each person counts once a place.
  void Count(std::size_t index, std::uint32_t individual, unsigned field) {
    if (last_[index] == individual) return;
    last_[index] = individual;
    MapPlace& place = table_->places[index];
    ++place.uses;
    if (place.people.size() < kMapPlaceMostPeople) {
      place.people.push_back(MapPerson{individual, static_cast<std::uint16_t>(field)});
    }
  }

  MapPlaceTable* table_;
  MapIndex lookup_;
  MapList list_;
  std::unordered_map<std::uint32_t, std::size_t> by_key_;
  std::unordered_map<std::string, std::size_t> by_text_;
  std::vector<std::uint32_t> last_;  // the last person counted at each place
};

}  // namespace

std::uint32_t MapPlaces_Key(const std::string& text) {
  const std::u16string folded = PlaceFoldAnsi(text, nullptr);
  std::uint32_t h = 2166136261u;
  for (char16_t c : folded) {
    h = (h ^ (c & 0xFF)) * 16777619u;
    h = (h ^ (c >> 8)) * 16777619u;
  }
  return h != 0 ? h : 1;
}

bool MapPlace_IsResolved(const MapPlace& place) { return place.ids.size() == 1; }

void MapPlaces_Collect(FamilyFile* file, const Gazetteer* gazetteer, std::uint32_t events,
                       MapPlaceTable* table) {
  table->places.clear();
  table->facts = table->found = 0;
  if (file == nullptr) return;
  Collector c(file, gazetteer, table);
  const std::uint32_t limit = Ind_Limit(file);
  for (std::uint32_t ind = 1; ind < limit; ++ind) {
    if (Ind_GetFlag(file, ind, IND_DELETED) != 0) continue;
    for (const Source& s : kIndPlaces) {
      if ((events & s.event) == 0) continue;
      for (unsigned code = s.first; code <= s.last; ++code) {
        const std::string text = narrow_line(file, Ind_GetFactLine(file, ind, code), code);
        if (!text.empty()) c.Add(text, ind, code);
      }
    }
    if ((events & kMapEventMarriage) == 0) continue;
    const std::uint32_t count = std::min<std::uint32_t>(Ind_GetMarriageCount(file, ind), 255);
    for (std::uint32_t k = 1; k <= count; ++k) {
      const std::uint32_t mrg = Ind_GetMarriage(file, ind, k);
      if (mrg == 0) continue;
      for (unsigned code = MRG_LINE_0; code <= MRG_LINE_2; ++code) {
        const std::string text = narrow_line(file, Mrg_GetFactLine(file, mrg, code), code);
        if (!text.empty()) c.Add(text, ind, code);
      }
    }
  }
}
