/*
 * Resolves a place text to gazetteer ids and merges them into the caller's list. MapIndex_AddText
 * needs the gazetteer that MapList_Init attaches and MapIndex_Destroy detaches; without one it
 * adds nothing. The text is split into parts and read from the last to the first, each earlier
 * part narrowing what the later ones found. The list stays sorted and free of duplicates over
 * repeated calls.
 */
#include "app/maps/place_lookup.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "app/maps/gazetteer.h"
#include "app/maps/place_fold.h"

namespace {

bool IsSeparator(char c) { return c == ',' || c == '/'; }

// The ids of the entries named by one folded part, restricted to those inside one of `within`
// when that is not empty.
std::vector<std::uint32_t> Named(const Gazetteer* g, std::u16string_view key,
                                 const std::vector<std::uint32_t>& within) {
  std::vector<std::uint32_t> ids;
  const std::vector<std::uint16_t>* indexes = Gazetteer_FindFolded(g, key);
  if (indexes == nullptr) return ids;
  for (const std::uint16_t index : *indexes) {
    const std::uint32_t id = Gazetteer_EntryOffset(g, index);
    // An entry does not count as inside itself, so when a town shares its state's name, the
    // repeated name must find the town and not the state again.
    if (!within.empty() && std::none_of(within.begin(), within.end(), [&](std::uint32_t c) {
          return c != id && Gazetteer_Within(g, id, c);
        })) {
      continue;
    }
    ids.push_back(id);
  }
  return ids;  // the key's indexes rise, and so do the ids
}

std::vector<std::uint32_t> Resolve(const Gazetteer* g, std::string_view text,
                                   const NameKeyContext* context) {
  std::vector<std::u16string> parts;
  std::size_t start = 0;
  // The extra step at i == size closes the last part; parts that fold to nothing are dropped, so
  // "Paris,,France" has two.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || IsSeparator(text[i])) {
      std::u16string part = PlaceFoldAnsi(text.substr(start, i - start), context);
      if (!part.empty()) parts.push_back(std::move(part));
      start = i + 1;
    }
  }
  if (parts.empty()) return {};
  const std::vector<std::uint32_t> anywhere;
  std::vector<std::uint32_t> found = Named(g, parts.back(), anywhere);
  std::size_t next = parts.size() - 1;  // parts before `next` may narrow what was found
  if (found.empty() && parts.size() > 1) {
    // A name may itself hold a separator, so the whole text is tried as one name. If that fails
    // too, the parts before the last are tried without restriction until one is found.
    found = Named(g, PlaceFoldAnsi(text, context), anywhere);
    if (!found.empty()) return found;
    while (found.empty() && next > 0) found = Named(g, parts[--next], anywhere);
  }
  // "Springfield, Illinois, USA" starts with the matches for USA, keeps the Illinois inside them,
  // then the Springfield inside that.
  while (!found.empty() && next > 0) {
    std::vector<std::uint32_t> inner = Named(g, parts[--next], found);
    // A part with no match inside the wider place is passed over, so an unknown town still
    // resolves to its state.
    if (!inner.empty()) found = std::move(inner);
  }
  return found;
}

}  // namespace

void MapList_Init(MapIndex* lookup, const Gazetteer* gazetteer, MapList* list) {
  if (lookup != nullptr) lookup->gazetteer = gazetteer;
  MapList_Reset(list);
}

void MapList_Reset(MapList* list) {
  if (list != nullptr) list->ids.clear();
}

void MapList_Destroy(MapList* list) {
  // Swapping with a temporary frees the memory, which clear() in MapList_Reset keeps for reuse.
  if (list != nullptr) std::vector<std::uint32_t>().swap(list->ids);
}

std::uint32_t MapList_Count(const MapList* list) {
  return list != nullptr ? static_cast<std::uint32_t>(list->ids.size()) : 0;
}

std::uint32_t MapList_At(const MapList* list, std::uint32_t n) {
  return n < MapList_Count(list) ? list->ids[n] : 0;
}

int MapIndex_AddText(MapIndex* lookup, const char* text, MapList* list, int* flags,
                     const NameKeyContext* context) {
  if (flags != nullptr) *flags = 0;
  if (lookup == nullptr || list == nullptr || text == nullptr || lookup->gazetteer == nullptr) {
    return 0;
  }
  const std::vector<std::uint32_t> found = Resolve(lookup->gazetteer, text, context);
  // The flags describe this text alone, whatever the list already held.
  if (flags != nullptr) {
    *flags = (found.empty() ? 0 : kMapTextFound) | (found.size() > 1 ? kMapTextAmbiguous : 0);
  }
  // set_union needs both inputs sorted, so anything else that fills the list must keep its ids
  // rising. An id already listed is not added twice, yet still counts in the return value.
  std::vector<std::uint32_t> merged;
  merged.reserve(list->ids.size() + found.size());
  std::set_union(list->ids.begin(), list->ids.end(), found.begin(), found.end(),
                 std::back_inserter(merged));
  list->ids = std::move(merged);
  return static_cast<int>(found.size());
}

void MapIndex_Destroy(MapIndex* lookup) {
  if (lookup != nullptr) lookup->gazetteer = nullptr;
}
