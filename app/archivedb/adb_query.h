// Searches of a CD index: the query (names, year codes, region, advanced-search rows, words of
// the full-text fields), its hits per field and the stepping through them, the search options,
// and the advanced-search rows with their memory in the program's INI file. The README says what
// each criterion matches.
#pragma once

#include <cstdint>

#include "app/archivedb/archive_db.h"

constexpr int kAdbQueryRejected = 2;  // nothing to search for, or a text past its bounds
constexpr int kAdbQueryNoStart = 3;   // RunFieldQuery: no hit to start from; FinishQuery: none
constexpr int kAdbNoTemplate = 93;    // the entry has no display template
constexpr int kAdbNoSuchLine = 95;    // a template line past the last
constexpr int kAdbNoSuchEntry = 96;   // the entry does not exist

// Query states (AdbQuery_State): 0 none, 1 begun, 2 run (criteria set), 3 complete.
constexpr int kAdbQueryNone = 0;
constexpr int kAdbQueryBegun = 1;
constexpr int kAdbQueryRun = 2;
constexpr int kAdbQueryComplete = 3;
// Query modes: 1 full text (names and words over all fields), 2 field search (rows).
constexpr int kAdbModeFullText = 1;
constexpr int kAdbModeField = 2;

constexpr int kAdbMaxWords = 4;
constexpr int kAdbMaxRows = 5;
constexpr int kAdbJoinLimit = 126;  // the words joined with " & "
constexpr int kAdbRowTextMax = 63;  // a row's text
constexpr int kAdbDefaultSpan = 5;  // proximity when the INI has none or a value out of 1-99
constexpr int kAdbYearWindow = 2;   // years either side of an individual's year

// The eight search options, in order; AdbSearch_InitOptions gives 0, 0, 1, 1, 1, 1, 1, 0.
struct AdbSearchOptions {
  std::int32_t exactGiven;    // given names must equal, not only begin with, the query's
  std::int32_t soundex;       // surnames match by Soundex code (Prefs_GetSoundexCdSearch)
  std::int32_t useBirth;      // the birth year code counts
  std::int32_t useDeath;      // the death year code counts
  std::int32_t useRegion;     // the region code counts
  std::int32_t useGiven;      // given names count
  std::int32_t unknownYears;  // an entry without a year code matches any year
  std::int32_t wholeWords;    // word queries: a word without wildcard matches only itself
};
void AdbSearch_InitOptions(AdbSearchOptions* options);
int AdbIndex_SetSearchOptions(AdbIndex* index, const AdbSearchOptions* options);

// A searchable field of the CD ("FieldN=name,type" in idxfld.dat) and an advanced-search row,
// which begins with a copy of a field descriptor. The type's high half chooses the matching
// (0x0001 name, 0x0005 region, 0x0006/0x0007/0x000A-0x000C a year, others the text), its low
// half the entry item matched (0: the key).
struct AdbFieldDesc {
  char name[48];
  std::uint32_t type;
};
struct AdvSearchRow {
  AdbFieldDesc field;
  char text[kAdbRowTextMax + 1];
};
// The index's n-th searchable field (below fieldUsed), null past them.
const AdbFieldDesc* AdbIndex_SearchField(AdbIndex* index, int n);
void AdbField_Copy(const AdbFieldDesc* from, AdvSearchRow* row);

// Queries.
int AdbIndex_BeginQuery(AdbIndex* index);
// For an individual of the family file (individual > 0; family null: the index's): name, birth
// and death year from the program's routines (slots 10 and 7, 6 and 17); a slot left empty gives
// no value. With individual 0 the text is read as a name. 0, 2 (nothing to search), or a code.
int AdbIndex_RunQuery(AdbIndex* index, const char* text, std::uint32_t individual,
                      FamilyFile* family, int zero, int one);
// The same criteria for a person given by value, as a search server receives him: the name text
// as above and his birth and death years (0: none). 0, 2 (nothing to search), or a code.
int AdbIndex_RunPersonQuery(AdbIndex* index, const char* text, int birth_year, int death_year);
// A one-row query: the text in row 0 (of the index's first searchable field, a name row when it
// has none).
int AdvSearch_RunRow(AdbIndex* index, int zero, const char* text);
// Runs the query on one field; *entry the first hit, -1 and 3 when there is none.
int AdbIndex_RunFieldQuery(AdbIndex* index, int field, std::int32_t* entry);
// Up to four words ('*', '?') searched in the full-text fields, every word within span positions
// of the others (0: anywhere in the entry; -1: INI Preferences ProximitySpan). 2 for more than
// four words, none, or a word past 32 characters.
int AdbIndex_SetWordQuery(AdbIndex* index, const char* text, int span);
// 2 when the words joined with " & " pass 126 characters, else 0 (the query is not run).
int AdbQuery_JoinNames(AdbIndex* index, int zero);
// Completes the query on the field of the last field query (all fields without one): 3 when
// nothing was found. FinishQueryAll completes it on every field: 2 when nothing was found.
int AdbIndex_FinishQuery(AdbIndex* index);
int AdbIndex_FinishQueryAll(AdbIndex* index);
// Every page of the field (the first entry of each) becomes a hit.
int AdbIndex_SelectPages(AdbIndex* index, int field);
int AdbQuery_State(AdbIndex* index);
void AdbQuery_SetState(AdbIndex* index, int state);
int AdbQuery_Mode(AdbIndex* index);
void AdbQuery_SetMode(AdbIndex* index, int mode);
// Whether the program's stop poll stopped the last query; cleared by BeginQuery and here.
bool AdbQuery_Stopped(AdbIndex* index);
void AdbQuery_ClearStop(AdbIndex* index);

// Hits of the completed query. A stopped query answers 1 with *stop set.
int AdbIndex_IsHit(AdbIndex* index, int field, std::int32_t entry, int* answer);
int AdbIndex_NextHit(AdbIndex* index, int field, std::int32_t entry, int direction,
                     std::int32_t* hit, int* stop);
// *answer 1 when no hit lies beyond entry in the direction, 0 when one does.
int AdbIndex_HitFind(AdbIndex* index, int field, std::int32_t entry, int direction, int* answer,
                     int* stop);
std::int32_t AdbIndex_HitCount(AdbIndex* index, int field);

// Words and texts.
int AdbFmt_CountWords(const char* text);  // blank-separated words
// Words as the full-text index splits them, in the first length bytes (-1: all).
int AdbFmt_CountWordsEx(const char* text, int length);
bool AdbText_HasWildcard(const char* word);  // '*' or '?' in its first three characters
// Information item 148 (the dated-entry item): *present 1 and *value its number.
int AdbIndex_HasDateItem(AdbIndex* index, int* present, std::uint32_t* value);

// Advanced-search rows (at most five; as many as the index has searchable fields).
int AdvSearch_RowCount(AdbIndex* index);
AdvSearchRow* AdvSearch_Row(AdbIndex* index, int row);
std::uint32_t AdvSearch_RowType(AdbIndex* index, int row);
// The text is cut to 63 characters. 0, or kAdbBadArgument for a row that does not exist.
int AdvSearch_SetRowText(AdbIndex* index, int row, const char* text);
void AdvSearch_ClearTexts(AdbIndex* index);
bool AdvSearch_HasText(AdbIndex* index);
int AdvSearch_CheckEmpty(AdbIndex* index);  // 2 when every row is empty, else 0
// INI section ADVSRCH, rows 0-4: BDBSRCHFIELDTYPEn (-1 none) and BDBSRCHFIELDn.
bool AdvSearch_LoadField(std::uint32_t type, char* text, int size);
void AdvSearch_ResetFields();
void AdvSearch_SaveFields(AdbIndex* index);
