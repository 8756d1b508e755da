// Date, measurement and locale preferences: the answers the wrapper's date formatter asks of the
// open file (its date format word and double-dating cut-off year, through WrapperCallbacks), the
// defaults a new file takes from the user's international settings, the locale and collation
// version the name indexes were sorted with, and the upgrade of an older file's record at open.
//
// DateFormatWord bits set here (the wrapper's formatter reads them, date_packed.h): bit 0 day (or
// year) before month; bits 3 and 6 the month form (0x08 one-letter picture, 0x48 two, 0x40
// three, neither four); bits 4-5 the separator (1 "/", 2 "-", 3 ".", 0 blank); bit 7 a day with
// a leading zero; bits 8-10 the qualifier style, which is the program's, not the file's: every
// read replaces them with [Options] DateQAbbrev (default true), DateQUpper and DateQLower
// (default false), read once a run.
//
// Collation version: the version of the collation rules names are sorted by, ICU's collation
// version, kept as two 32-bit halves (bytes 0-1 of ICU's version in the high word of the first
// half, bytes 2-3 in the second). An unchanged system reads the same version at every open, so
// the indexes are rebuilt only when the rules or the locale changed.
//
// The shell registers the callbacks at start-up:
//   FunctionSet_DBPrefsGetCutoffYear(Prefs_GetDoubleDateYear);   (prefs.h)
//   FunctionSet_DBPrefsGetDateFormat(Prefs_GetDateFormat);
//   FunctionSet_DBPrefsGetLocaleId(reinterpret_cast<void*>(Prefs_GetSortLocale));
#pragma once

#include <cstdint>

#include "app/records/field_codes.h"

struct FamilyFile;

// The family-file version whose record needs no upgrade.
constexpr int kPrefsCurrentVersion = 36;
// Shown when the collation version cannot be read.
constexpr unsigned kMsgCollationUnknown = 190;
// A non-zero number when addresses put the postal code before the city.
constexpr unsigned kStringZipBeforeCity = 15735;

// The stored word (or Prefs_DefaultDateOrder without a file) with the program's qualifier style.
std::uint32_t Prefs_GetDateFormat(FamilyFile* file);
void Prefs_SetDateFormat(FamilyFile* file, std::uint32_t word);
// 1 when the user's short-date order puts the day or the year first, else 0.
std::uint32_t Prefs_DefaultDateOrder();
// The locale names are sorted in (the program locale without a file).
std::uint32_t Prefs_GetSortLocale(FamilyFile* file);
void Prefs_SetSortLocale(FamilyFile* file, std::uint32_t locale);
// 1 when names are sorted in the saved locale's collation, else 0 (also without a file).
int Prefs_GetLocaleSort(FamilyFile* file);
// Each is its own undo step: sets (clears) locale sorting, saves the program locale (enable
// only) and rebuilds both name indexes.
void Prefs_EnableLocaleSort(FamilyFile* file);
void Prefs_DisableLocaleSort(FamilyFile* file);
// The record of a new file, from the user's international settings.
void Prefs_InitFromIntl(FamilyFile* file);
// Upgrades the record of a file of `version` at open and records the collation version and the
// program locale; 1 when the name indexes must be rebuilt.
int Prefs_Upgrade(FamilyFile* file, int version);
// The address field charts show by default: IND_ZIPCITY or IND_CITYSTZIP.
FIELDCODE Prefs_LocaleFieldId();

// The date format word of a long-date picture that begins with the day of the week ("dddd,
// MMMM dd, yyyy" gives 0x80); false for any other picture (the word then comes from the
// short-date order).
bool Prefs_DateWordFromPicture(const char* picture, std::uint32_t* word);

// The collation version as it is stored; false when it cannot be read.
using CollationVersionFn = bool (*)(std::uint32_t* high, std::uint32_t* low);
bool Prefs_CollationVersion(std::uint32_t* high, std::uint32_t* low);

// Test seams: another source of the collation version (null: ICU's), and forgetting the
// qualifier style read from the INI file.
void prefs_set_collation_source(CollationVersionFn source);
void prefs_locale_reset();
