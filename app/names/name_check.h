// Name and date data checks: the numbered rules that the data-error scanner and the name clean-up
// tools run on each individual's name and dates. One call applies one rule to one text (or one
// pair of date ranges) and answers a result code; the fixing modes leave their corrections in
// the text. Which rules run, on which texts, and the messages shown belong to the caller.
//
// The caller passes the given-name text in name format 66 (given names, middle names, nickname,
// suffix) and the surname in format 7.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wrapper/date_packed.h"

struct NameKeyContext;

// Name texts and out texts are buffers of kCheckTextSize bytes: at most 105 characters and the
// terminator. A rule that would lengthen a text beyond that ("???" for one character, added full
// stops and blanks) cuts it there.
constexpr std::size_t kCheckTextMax = 105;
constexpr std::size_t kCheckTextSize = kCheckTextMax + 1;

// Check modes.
constexpr int kCheckReport = 0;
constexpr int kCheckFixStrict = 1;    // fix; some findings become kCheckRejected
constexpr int kCheckReportWords = 2;  // report, with the word-capital rule
constexpr int kCheckFix = 3;

// Result codes.
constexpr int kCheckNone = 0;
constexpr int kCheckNotMine = 1;  // the check code is not one of this function's
constexpr int kCheckCapitals = 3;
constexpr int kCheckHyphen = 5;
constexpr int kCheckBlanks = 6;  // tab or extra blanks
constexpr int kCheckUnderscore = 7;
constexpr int kCheckAsterisk = 8;
constexpr int kCheckQuestionMarks = 9;
constexpr int kCheckFullStops = 10;
constexpr int kCheckInvalid = 11;  // trailing blank or comma, or an invalid character
constexpr int kCheckEmpty = 12;
constexpr int kCheckSuffixPlace = 13;  // a degree or suffix in the wrong place
constexpr int kCheckTitlePlace = 14;   // a title at the start of the given names
constexpr int kCheckRejected = 15;
constexpr int kCheckEnclosed = 16;  // text in quotes or brackets
constexpr int kCheckNotInDictionary = 17;
constexpr int kCheckTitleKind7 = 18;
constexpr int kCheckSurnameSuffix = 21;
constexpr int kCheckTitleInName = 22;
constexpr int kCheckTitleKind4 = 23;

// Surname rules 513-526 on surname (in and out); out receives moved words.
int DataCheck_Surname(const NameKeyContext* context, int code, int mode, char* surname, char* out);
// Given-name rules 769-780.
int DataCheck_GivenNames(const NameKeyContext* context, int code, int mode, char* given_names,
                         char* out);
// Full-name rules 1025-1029 over both texts and the titles table.
int DataCheck_FullName(const NameKeyContext* context, int code, int mode, char* given_names,
                       char* surname, char* out);

// A date range as the scanner builds it from a date: word 0 = first month (high 16 bits) and
// first day (low); word 1 = last day (high) and first year (low); word 2 = last year (high) and
// last month (low). Absent months and days read 1 at the start and the month's end at the end.
struct DateRange {
  std::uint32_t words[3];
};

// The range of the points (first_year, first_month, first_day) to (last_year, last_month,
// last_day); an exact date has both the same.
DateRange DateRange_Make(int first_year, int first_month, int first_day, int last_year,
                         int last_month, int last_day);

// The range a date covers: a missing month reads January at the start and December at the end, a
// missing day the 1st and the month's last day; ranges and two-part dates run from their first
// part to their second.
DateRange DateRange_FromDate(PackedDate date);

// Date rules 1281-1297: the code itself when the rule fires, else 0; 1 for 1294, 1295 and codes
// that are not date rules.
int DataCheck_Dates(const NameKeyContext* context, int code, const DateRange& first,
                    const DateRange& second);
