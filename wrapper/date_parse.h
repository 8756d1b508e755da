// Reading dates typed in free form, and the rules that decide whether a set of parts is a possible
// date. Parsing never raises errors: it answers a message code (below) and, for every code but 0
// and 3, the empty date. The words it reads come from the date vocabulary (date_vocabulary.h).
#pragma once

#include <cstdint>

#include "wrapper/date_packed.h"

struct FamilyFile;

// Message codes.
constexpr int kDateOk = 0;
constexpr int kDateBadMonth = 1;
constexpr int kDateBadDay = 2;
constexpr int kDateTwoDigitYear = 3;  // a success: the date keeps the year as typed
constexpr int kDateDayPastMonthEnd = 4;
constexpr int kDateNoLeapDay = 5;
constexpr int kDateQualifierAlone = 8;
constexpr int kDateNotUnderstood = 9;
constexpr int kDateBadDoubleYear = 10;
constexpr int kDateDoubleYearOutOfSeason = 11;
constexpr int kDateBadNumber = 12;
constexpr int kDateNotAfterFirst = 13;
constexpr int kDateCannotJoin = 14;

// A year that was not given (the parts' missing mark); a double-year part of -1 means none.
constexpr int kDateMissing = -2;

// file may be null: the file's cut-off year and day-first order then play no part. all_languages
// 1 reads the month names of the identifier table's six sets instead of the locale's. code may be
// null.
PackedDate DateFromString(FamilyFile* file, const char* text, int reserved, int all_languages,
                          int* code);

PackedDate DateCheck(FamilyFile* file, int double_year_part, int year, int month, int day, int kind,
                     int zero_year_is_missing, int* code);
PackedDate DateCheck2(FamilyFile* file, int double_year_part1, int year1, int month1, int day1,
                      int kind, int double_year_part2, int year2, int month2, int day2,
                      int second_kind, int zero_year_is_missing, int* code);

// Runs the rules again over a stored or edited date and returns it normalised (a second year that
// the parser left as not given becomes 0).
PackedDate DateValidate(FamilyFile* file, std::uint32_t low, std::uint32_t high, int* code);
