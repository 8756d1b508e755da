// The check engine: lists of numbered checks run on one individual (its name value and its own
// dates), on a child and one parent, or on an individual and a marriage, each problem reported to
// a callback. Name checks run the names layer's surname, given-name and whole-name rules
// (app/names/name_check.h) on a working copy of the name; the callback decides whether a
// correction is taken, and only in correction mode is the corrected name written back. Date
// checks compare two dates for unlikely ages and impossible orders of events. Only certain
// problems are reported: each date is read as leniently as it can be (an about-date widened, a
// before-date open at its start) and the interval is counted in whole months. One engine serves
// Find Error, the data errors report and the check after data entry.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/names/name_check.h"
#include "app/names/stored_name.h"
#include "wrapper/date_packed.h"

struct FamilyFile;
struct NameKeyContext;

// Check codes of the date group.
constexpr std::uint16_t kCheckParentTooYoung = 1281;     // the mother under 13
constexpr std::uint16_t kCheckFatherTooYoung = 1282;     // the father under 13
constexpr std::uint16_t kCheckMotherTooOld = 1283;       // the mother over 50
constexpr std::uint16_t kCheckFatherTooOld = 1284;       // the father over 80
constexpr std::uint16_t kCheckAfterMotherDied = 1285;    // born after the mother's death
constexpr std::uint16_t kCheckAfterFatherDied = 1286;    // born 10 months after the father's
constexpr std::uint16_t kCheckBeforeMarriage = 1287;     // born before the parents married
constexpr std::uint16_t kCheckLongAfterMarriage = 1288;  // born 20 years after it
constexpr std::uint16_t kCheckTooOld = 1289;             // over 120 years between birth and death
constexpr std::uint16_t kCheckDiedBeforeBorn = 1290;
constexpr std::uint16_t kCheckBuriedBeforeBorn = 1291;
constexpr std::uint16_t kCheckBuriedBeforeDied = 1292;
constexpr std::uint16_t kCheckMarriedTooYoung = 1293;  // under 10 at the marriage
constexpr std::uint16_t kCheckBeforeElderSibling = 1296;
constexpr std::uint16_t kCheckMarriedAfterDeath = 1297;

// The earliest and latest day a date can mean; a missing start month or day counts as 1, a
// missing end month as 12 and a missing end day as the last of its month. All zeros for a date
// no check can use (empty, a status, unknown, without a year).
struct DateBounds {
  std::uint16_t startMonth = 0, startDay = 0, startYear = 0;
  std::uint16_t endMonth = 0, endDay = 0, endYear = 0;
};
DateBounds Date_Bounds(PackedDate date);

// Check codes of the name groups (the rules are the names layer's).
constexpr std::uint16_t kCheckSurnameFirst = 513;
constexpr std::uint16_t kCheckSurnameLast = 526;
constexpr std::uint16_t kCheckGivenFirst = 769;
constexpr std::uint16_t kCheckGivenLast = 780;
constexpr std::uint16_t kCheckFullNameFirst = 1025;
constexpr std::uint16_t kCheckFullNameLast = 1029;
// Codes only the data errors report finds, beside the date checks.
constexpr std::uint16_t kCheckNoBirthDate = 1294;
constexpr std::uint16_t kCheckNoMarriageDate = 1295;
constexpr std::uint16_t kCheckDuplicate = 1298;
constexpr std::uint16_t kCheckNoRelatives = 1299;
constexpr std::uint16_t kCheckSameSurnameOld = 1300;
constexpr std::uint16_t kCheckAllCapitals = 1301;
constexpr std::uint16_t kCheckSameSurname = 1302;  // a wife's surname is her husband's

// Engine modes: bit 0 is correction mode (corrections the callback accepts are written back);
// the whole mode is the names layer's check mode (kCheckReport ... kCheckFix).
constexpr int kMatchCorrect = 1;

// What one check found.
struct CheckResult {
  // 0 none; for a name check the names layer's result (kCheckCapitals ...), for a date check the
  // code itself.
  std::uint16_t problem = 0;
  std::uint16_t code = 0;
  PackedDate firstDate = 0;
  PackedDate secondDate = 0;
  bool changed = false;  // the check's corrected text differs from what it was given
  // The texts after the check: corrected in a fixing mode, otherwise as they were given.
  char givenNames[kCheckTextSize] = {};
  char surname[kCheckTextSize] = {};
  char extra[kCheckTextSize] = {};  // a title or a nickname the check took out of the name
};

// A working copy of a stored name: the given names (name format 66) and the surname (format 7),
// and whether the stored surname is fenced in backslashes.
struct NamePieces {
  char givenNames[kCheckTextSize] = {};
  char surname[kCheckTextSize] = {};
  bool fenced = false;
};
// False for an empty name.
bool NamePieces_FromName(const StoredName& name, NamePieces* pieces);
// The stored name the pieces make: false when the two texts do not fit a name together (106
// characters with their separators) or the rebuilt text reaches 49 characters.
bool NamePieces_ToName(const NamePieces& pieces, StoredName* name);

// One date check of the table above on two dates; the problem (0 none).
std::uint16_t FieldSearch_CheckDates(PackedDate first, PackedDate second, std::uint16_t code,
                                     CheckResult* result);

// Each runs its codes on the individual (and the family or marriage) and calls back for every
// problem found. The callback answers whether a name correction is accepted (its answer is not
// used for dates); without a callback every problem counts as accepted.
using CheckCallback = int (*)(FamilyFile* file, std::uint32_t individual, std::uint32_t related,
                              const CheckResult& result, void* data);
// The name codes (513-526, 769-780, 1025-1029) on the individual's name value (0 the primary
// name, n the n-th further value) and the own-date codes 1289-1292 (today stands in for a missing
// death or burial where the table says so); other codes are ignored. 0 without a file,
// individual or codes, or when a corrected name no longer fits (nothing is written); else 1.
int FieldSearch_Match(FamilyFile* file, std::uint32_t individual, const NameKeyContext* context,
                      const std::uint16_t* codes, int count, int mode, CheckCallback callback,
                      void* data, std::uint32_t name_value);
// The own-date codes alone.
int FieldSearch_MatchDates(FamilyFile* file, std::uint32_t individual, const std::uint16_t* codes,
                           int count, CheckCallback callback, void* data);
// A child against one parent of family `family`: 1281-1288, 1296 (related: the parent).
int FieldSearch_MatchParent(FamilyFile* file, std::uint32_t family, std::uint32_t parent,
                            std::uint32_t child, const std::uint16_t* codes, int count,
                            CheckCallback callback, void* data);
// The individual against a marriage: 1293, 1297 (related: the marriage).
int FieldSearch_MatchMarriage(FamilyFile* file, std::uint32_t marriage, std::uint32_t individual,
                              const std::uint16_t* codes, int count, CheckCallback callback,
                              void* data);

// The problem text of a code for the reports: name codes by their problem (the names layer's
// result), date and report codes by the code, formatted with the person concerned (the parent,
// the spouse, the husband; the parents' couple for 1287 and 1288). Empty for any other code.
void FieldSearch_ValueText(std::uint16_t code, std::uint16_t problem, FamilyFile* file,
                           std::uint32_t individual, std::uint32_t related, std::uint32_t marriage,
                           char* out, std::size_t size);

// The date of the burial fact (the user fact whose label is the burial's), empty when none.
PackedDate FieldSearch_BurialDate(FamilyFile* file, std::uint32_t individual);
