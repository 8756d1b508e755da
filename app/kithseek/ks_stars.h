// How promising an individual's matches are, at a glance: the star cache of an open family file
// (the best score class of each kind of match per individual, built from the report on the first
// question and kept until the report changes), the star count the Family Page shows, and whether
// the file's report is usable.
//
// Cache value of an individual (u16):
//   bits 0-2  best class among its checked matches
//   bits 3-5  best class among its matches neither checked nor new
//   bits 6-8  best class among its new matches not checked
//   bits 9-15 kept for other users
// The cache is not updated when the report changes: whoever rebuilds or deletes the report frees
// it (KsFile_FreeCache). A file whose report cannot be used (none, an old layout, damage) gets an
// empty cache, so that a page full of people does not read the report's header for each.
#pragma once

#include <cstdint>

struct FamilyFile;
struct KsFile;

// The family file's cache (DB_GetKsCache): count + 1 values by individual number.
struct KsCache {
  std::uint32_t count = 0;
  std::uint16_t* table = nullptr;
  // INI Preferences KithseekNumStars as the cache was built: a star question is asked for every
  // person a page shows, and reading the INI file each time would cost more than the answer.
  int threshold = 4;
};

constexpr std::uint16_t kKsStarFieldMask = 0x1FF;

// Builds the cache of the file when it has none. An error is passed on after the clean-up.
void KsFile_BuildStarCache(FamilyFile* file);
// Adds the matches of an opened report to the cache.
void KsFile_FillStarCache(KsFile* self, KsCache* cache);
void KsFile_FreeCache(FamilyFile* file);
// 0 to 3 against INI Preferences KithseekNumStars (default 4, read when the cache is built): 3
// when the best new match reaches that class, else 2 for the best of the other unchecked ones,
// else 1 for a checked one.
int KsFile_MatchStars(FamilyFile* file, std::uint32_t individual);
// Forgets the individual's classes (it was deleted).
void KsFile_ClearMatchFlags(FamilyFile* file, std::uint32_t individual);
// 1 when the file holds a report with a search recorded or pending, in the current layout.
int KsFile_IsUsable(FamilyFile* file);
