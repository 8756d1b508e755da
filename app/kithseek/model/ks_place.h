// The place part of how well a search hit fits the individual it was found for: an individual's
// place texts resolved to gazetteer entries once per individual and search, and a hit's place (an
// index into the gazetteer's index table) compared with them level by level, from the country
// (level 2) down to the town (levels 5 and 6), into a score between -1 and 1 through the place
// table of ks_score.h.
#pragma once

#include <cstdint>

struct FamilyFile;
struct Gazetteer;
struct NameKeyContext;

// An individual's resolved places: gazetteer ids, 0 where a place is missing or names no single
// entry. `lead` is the caller's; the resolution leaves it alone.
struct KsPlaceSet {
  std::uint32_t lead = 0;
  std::uint32_t birth = 0;
  std::uint32_t marriage = 0;
  std::uint32_t death = 0;
  std::uint32_t fact = 0;  // the user-defined fact labelled by string 18506
};

// The place code (ks_score.h's part codes) of the two places at gazetteer level 2-6: each climbs
// to its ancestor of that level; `common` is the level of their nearest common entry.
int KsScore_LevelCode(const Gazetteer* gazetteer, std::uint32_t individual_place,
                      std::uint32_t hit_place, int common, int level);
// The place score of two gazetteer ids: -1 when they share no entry (two countries), else the
// place table at the codes of levels 2, 3, 4 and of 5 and 6 combined.
float KsScore_Places(const Gazetteer* gazetteer, std::uint32_t individual_place,
                     std::uint32_t hit_place);
// The place score of a hit's place index against the individual's birth place (IND_LINE_0),
// death place (IND_LINE_1) or marriage place (MRG_LINE_0) as resolved; 0 when either is missing
// or the index is outside the global gazetteer.
float KsScore_PlaceField(FamilyFile* file, std::uint32_t individual, std::uint32_t hit_place,
                         const KsPlaceSet* places, unsigned field);
// The best of the birth, death and marriage place scores.
float KsScore_BestPlace(FamilyFile* file, std::uint32_t individual, std::uint32_t hit_place,
                        const KsPlaceSet* places);
// What the resolutions of one search share: the place lookup, the burial fact's code in the file,
// and the entry each place text named before, so that a text met again (a file names few places
// many times) costs one hash lookup. One family file and one name-key context per cache.
struct KsPlaceCache;
KsPlaceCache* KsPlaceCache_New(FamilyFile* file);
void KsPlaceCache_Free(KsPlaceCache* cache);

// The gazetteer index (what a hit carries, as KsScore_BestPlace takes it) of a region of the data
// discs' indexes (app/maps/region_codes.h): the one entry the region's name names, a state of
// the United States within that country; 0 for no region or a name that names no single entry.
std::uint32_t KsPlace_RegionIndex(KsPlaceCache* cache, int region);

// Resolves the individual's birth, death and burial-fact places (through the name-key context's
// accent fold, which may be null) and his preferred marriage's place, each to the one gazetteer
// entry its text names. A text that names none or several resolves to 0. The cache may be null.
void KsPlace_ResolveInd(FamilyFile* file, std::uint32_t individual, KsPlaceSet* places,
                        const NameKeyContext* context, KsPlaceCache* cache = nullptr);
