/*
 * Translates old record numbers to new ones through three ordered maps and a flag, all in one
 * static object reached through cache(). Individuals have their own put and get, while map_of_kind
 * picks between the other two maps and gives null for an unknown kind. The flag is only reported:
 * puts and gets work whether it is on or off.
 */
#include "app/store/map_cache.h"

#include <map>

namespace {

using NumberMap = std::map<std::uint32_t, std::uint32_t>;

struct MapCache {
  NumberMap individuals;
  NumberMap attachments;
  NumberMap marriages;
  bool enabled = false;
};

MapCache& cache() {
  static MapCache instance;
  return instance;
}

NumberMap* map_of_kind(int kind) {
  if (kind == kMapCacheAttachments) return &cache().attachments;
  if (kind == kMapCacheMarriages) return &cache().marriages;
  return nullptr;
}

std::uint32_t lookup(const NumberMap& map, std::uint32_t old_number) {
  const auto it = map.find(old_number);
  return it == map.end() ? 0 : it->second;
}

void clear_all() {
  cache().individuals.clear();
  cache().attachments.clear();
  cache().marriages.clear();
}

}  // namespace

void MapCache_Begin() {
  clear_all();
  cache().enabled = true;
}

void MapCache_End() {
  clear_all();
  cache().enabled = false;
}

int MapCache_IsEnabled() { return cache().enabled ? 1 : 0; }

void MapCache_PutInd(std::uint32_t old_number, std::uint32_t new_number) {
  // emplace leaves an existing key alone, so a later number for the same old one is dropped.
  cache().individuals.emplace(old_number, new_number);
}

void MapCache_Put(std::uint32_t old_number, std::uint32_t new_number, int kind) {
  if (NumberMap* map = map_of_kind(kind)) map->emplace(old_number, new_number);
}

std::uint32_t MapCache_Get(std::uint32_t old_number) {
  return lookup(cache().individuals, old_number);
}

std::uint32_t MapCache_GetKind(std::uint32_t old_number, int kind) {
  const NumberMap* map = map_of_kind(kind);
  return map ? lookup(*map, old_number) : 0;
}
