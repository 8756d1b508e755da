// Place lookup: the gazetteer entries a place text names. A place text is read from its end,
// where the widest place stands: its last '/'- or comma-separated part first (then the whole text,
// for names that hold a comma themselves, such as "Korea, Republic of"; then the parts before,
// until one names an entry). Each part further left that names an entry inside the ones found so
// far narrows them to it: "Springfield, Illinois, USA" is the state of Illinois, since the United
// States holds a state of that name and no place called Springfield. Parts are compared folded
// (blanks squeezed, case and accents folded), with the table's names and abbreviations ("USA",
// "IL").
#pragma once

#include <cstdint>
#include <vector>

struct Gazetteer;
struct NameKeyContext;

// Candidates: 4-byte gazetteer ids in rising order, without repeats.
struct MapList {
  std::vector<std::uint32_t> ids;
};

struct MapIndex {
  const Gazetteer* gazetteer = nullptr;
};

// Flags of MapIndex_AddText.
constexpr int kMapTextFound = 1;      // the text named at least one entry
constexpr int kMapTextAmbiguous = 2;  // ... and more than one

// Sets up a lookup over the gazetteer and empties the candidate list.
void MapList_Init(MapIndex* lookup, const Gazetteer* gazetteer, MapList* list);
// Empties the candidate list.
void MapList_Reset(MapList* list);
// Releases the candidate list's memory.
void MapList_Destroy(MapList* list);
// The number of candidates, and candidate n (0 outside the list).
std::uint32_t MapList_Count(const MapList* list);
std::uint32_t MapList_At(const MapList* list, std::uint32_t n);

// Adds the entries the place text names to the list (kept in id order without repeats) and
// answers how many the text named. *flags (may be null) gets the kMapText flags of this text.
// With a name-key context, its accent fold applies to the text before the lookup's own.
int MapIndex_AddText(MapIndex* lookup, const char* text, MapList* list, int* flags,
                     const NameKeyContext* context);
// Releases the lookup.
void MapIndex_Destroy(MapIndex* lookup);
