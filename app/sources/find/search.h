// The search engine: which individuals satisfy one condition. A search holds exactly one
// criterion: one field (or a pseudo field that stands for many: all dates, all text, no children
// or parents, parent relationship, the preferred pictures), one operator and one value or range.
// The find dialogs build it (find_values.h) and call Search_FindNext until it answers 0; each
// call walks the individuals of the file in id order and answers the next one that matches and
// that no earlier call returned. The answer is the set of individuals marked IND_TEMP_1 in the
// file's mark bitmap: Search_Begin clears every mark and each individual returned is marked
// first, so callers count and step through the matches by the mark (Cache_SeekRecord, the
// indexes' marked lists).
//
// Life of a search: Search_Begin, exactly one setter, then Search_FindNext any number of times.
// The criterion stays until the next Search_Begin. One search at a time in the process (module
// state), on the user-interface thread.
//
// Texts: the typed value is 8-bit text in the program's code page; stored texts are 16-bit.
// Both sides are folded to lower case through one map built from the user's locale
// (Search_InitCharMap), carriage return folds to blank, and the comparison runs in 16 bits: the
// typed pattern is widened through the code page, so a letter the code page keeps above 255
// ("€", "Œ", "Š") typed in a search finds the stored letter. Characters above 255 that the code
// page does not hold compare unfolded and never start a word of a name search. There is no
// accent folding.
//
// Damaged records: every length, link and reference a test reads is bounded; a chain that loops
// or claims more text than its blocks hold, an attachment slot that names a block of another
// kind, a cut citation list or a name without its end mark ends that individual's test as no
// match, and the scan goes on.
//
// Numbered errors: 115 for a name criterion without any word, 116 for one with more than eight
// words (both raised by Search_SetText), 608 when the locale cannot classify a character
// (retryable).
#pragma once

#include <cstdint>

#include "wrapper/date_packed.h"
#include "wrapper/error.h"

struct FamilyFile;

// Operators (op, op2).
constexpr unsigned kSearchOpEqual = 0;
constexpr unsigned kSearchOpNot = 1;       // a negated entry of a value list
constexpr unsigned kSearchOpAtLeast = 2;   // ">=", the first half of a range
constexpr unsigned kSearchOpAfter = 3;     // ">"
constexpr unsigned kSearchOpAtMost = 4;    // "<=", the second half of a range
constexpr unsigned kSearchOpBefore = 5;    // "<"
constexpr unsigned kSearchOpEmpty = 6;     // a value beginning with "="
constexpr unsigned kSearchOpNotEmpty = 7;  // a value beginning with "!="
constexpr unsigned kSearchOpContains = 8;  // any other text
constexpr unsigned kSearchOpOpen = 10;     // no operator typed (the dialogs' parse only)

constexpr ErrorCode kErrSearchNoWord = 115;
constexpr ErrorCode kErrSearchTooManyWords = 116;

constexpr int kSearchMaxWords = 8;
constexpr int kSearchTextChars = 80;  // the search text without its terminator
// The upper bound of a number range when none was given: the largest float.
constexpr float kSearchNoUpperBound = 3.4028235e38f;

struct SearchCriterion {
  std::uint32_t fieldCode = 0;
  // The code user-defined fact values are walked with: fieldCode, or 0 (every fact) for the
  // all-dates and all-text searches.
  std::uint32_t factCode = 0;
  std::uint32_t op = 0;
  // By value kind: a choice or flag value; a date; a lower bound (stored units); the lower-cased
  // search text.
  std::uint32_t choice = 0;
  PackedDate date = 0;
  float lower = 0;
  char value[kSearchTextChars + 1] = {};
  std::uint32_t negated = 0;  // 1 for op 1 (and op 7 of a date); read by choice and flag tests
  // The search text folded and widened through the code page, as the 16-bit tests compare it.
  char16_t pattern[kSearchTextChars + 1] = {};
  std::uint16_t textLength = 0;
  std::uint16_t wordCount = 0;
  std::uint16_t wordLength[kSearchMaxWords] = {};
  // The words, folded and widened, each ended by 0.
  char16_t words[kSearchMaxWords][kSearchTextChars + 1] = {};
  std::uint16_t refNumStarts = 0;
  std::uint32_t op2 = 0;
  PackedDate date2 = 0;  // the empty date when there is no range
  float upper = kSearchNoUpperBound;
  std::uint16_t upperExclusive = 0;  // 0xFFFF when the upper bound was typed with "<"
};

// Builds the folding map from the user's locale; the store runs it whenever a file is opened
// or created.
void Search_InitCharMap(FamilyFile* file);

// Starts a search on the file: no criterion yet, the next scan from id 1, every IND_TEMP_1
// mark of the file cleared.
void Search_Begin(FamilyFile* file);

// The setters; exactly one follows each Search_Begin. Field codes as the field table names
// them; user-defined fact parts above 2047.
void Search_SetFlag(FamilyFile* file, unsigned field, unsigned op, unsigned value);
// The second date is the empty date without a range.
void Search_SetDate(FamilyFile* file, unsigned field, unsigned op, PackedDate date, unsigned op2,
                    PackedDate date2);
// Bounds in stored units (centimetres, grams); kSearchNoUpperBound for none.
void Search_SetNumber(FamilyFile* file, unsigned field, unsigned op, float lower, unsigned op2,
                      float upper);
// The choice lists; op is 0 (is) or 1 (is not).
void Search_SetParentage(unsigned field, unsigned op, unsigned value);
void Search_SetImportStatus(unsigned field, unsigned op, unsigned value);
void Search_SetMarriageKind(unsigned field, unsigned op, unsigned value);
void Search_SetMarriageStatus(unsigned field, unsigned op, unsigned value);
void Search_SetObjectType(unsigned field, unsigned op, unsigned value);
void Search_SetSex(unsigned field, unsigned op, unsigned value);
// op 6, 7 or 8; for 8 the text (at most 80 characters are taken) becomes the pattern and, for
// names and the all-text search, the word list. 115 and 116 as above.
void Search_SetText(FamilyFile* file, unsigned field, unsigned op, const char* text);
// SRCH_NO_CHILDREN_OR_PARENTS.
void Search_SetNoValue(unsigned field);
// Ends every setter: the field, its fact code, negated and op.
void Search_StoreCriterion(unsigned field, unsigned negated, unsigned op);

// The next matching individual after the last one returned, marked IND_TEMP_1; 0 at the end of
// the file, after which the next call starts again at id 1 and returns only individuals not yet
// marked. 0 as well when no criterion is set.
std::uint32_t Search_FindNext();

// The name field (IND_NAME or IND_AKA) of the individual against the current criterion, for
// the name and birth-date indexes as they step to a marked individual: false when the criterion
// is not a name criterion.
bool Search_MatchRecord(std::uint32_t id, unsigned name_field);

// The first marriage of the individual (in the order of its marriage list) that satisfies the
// criterion, or 0.
std::uint32_t Search_FirstMatchingMarriage(std::uint32_t id);

// The attachment at the position of the individual's scrapbook (of the marriage's when the
// individual is 0) against the criterion: the position when it matches, else 0.
std::uint32_t Search_MatchScrapbookObject(FamilyFile* file, std::uint32_t individual,
                                          std::uint32_t marriage, std::uint32_t position);

// The criterion in force, and the file searched (null before the first Search_Begin).
const SearchCriterion& Search_Criterion();
FamilyFile* Search_File();
