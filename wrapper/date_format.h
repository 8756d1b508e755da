// Writing packed dates as text: every date on screen, in a report or in an export comes from
// DateToStringFormat. Formatting never fails: the empty date, a buffer under 26 characters or a
// text that does not fit gives the empty text.
#pragma once

#include <cstdint>

#include "wrapper/date_packed.h"

struct FamilyFile;

// file (or null) decides double dating and the word for about. The buffer always receives a
// terminated text.
char* DateToStringFormat(FamilyFile* file, std::uint32_t low, std::uint32_t high, char* buffer,
                         std::uint16_t buffer_size, DateFormatWord format);
// In the format the date-format callback gives for file (asked even when file is null).
char* DateToString(FamilyFile* file, std::uint32_t low, std::uint32_t high, char* buffer,
                   std::uint16_t buffer_size);

// Whether a date of that year, month and day is written with a double year ("1699/00" for 1700)
// in file: up to the file's cut-off year, from 1 January to 24 March. Never without a file.
bool DateIsDoubleDated(FamilyFile* file, unsigned year, unsigned month, unsigned day);

// The format shortened by `steps` steps, for charts and reports that lack room. With flag given:
// query_kind 0 sets it when the result is at the year-only stage; any other query_kind when
// nothing has been shortened yet.
DateFormatWord DateNewFormat(DateFormatWord format, std::uint16_t steps, int query_kind, int* flag);

// The locale's full (full = 1) or short name of month 1-12 and of weekday 1-7 (Monday first);
// the empty text for any other number.
const char* DateMonthString(int month, int full);
const char* DateDayString(int weekday, int full);

inline char* DateToString(FamilyFile* file, PackedDate date, char* buffer,
                          std::uint16_t buffer_size) {
  return DateToString(file, date_low(date), date_high(date), buffer, buffer_size);
}
