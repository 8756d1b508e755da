// libFuzzer target over one line of the calendar date file. The first two bytes choose the
// calendar year (100-4095), the rest is the line. Whatever the line, a date it files must lie in
// that year, in a month 1-12, on a day the month has: never outside the day table's row.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/reports/calendar/calendar.h"
#include "wrapper/date_vocabulary.h"
#include "wrapper/locale.h"
#include "wrapper/string_res.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool started = [] {
    String_Initialize();
    Locale_Initialize();
    Date_Initialize();
    // The weekday and month names must be there, or no DAY line would be read at all.
    PackedDate d = DateEmpty();
    return Calendar_ParseDateLine(nullptr, "DAY:2-Mon-May:x", 2026, &d) == 1 && DateGetDay(d) == 11;
  }();
  if (!started) __builtin_trap();
  if (size < 2) return 0;
  const std::uint32_t year = 100 + (data[0] | data[1] << 8) % 3996;
  const std::string line(reinterpret_cast<const char*>(data) + 2, size - 2);
  PackedDate date = DateEmpty();
  if (Calendar_ParseDateLine(nullptr, line.c_str(), year, &date) == 0) return 0;
  const unsigned month = DateGetMonth(date), day = DateGetDay(date);
  if (month < 1 || month > 12) __builtin_trap();
  const bool day_line = line.size() > 2 && (line[2] == 'y' || line[2] == 'Y');
  const std::uint32_t date_year = DateGetYear(date) != 0 ? DateGetYear(date) : year;
  if (day_line && date_year != year) __builtin_trap();
  const auto last =
      DateLastDayOfMonth(static_cast<std::uint16_t>(month), static_cast<std::uint16_t>(date_year));
  if (day > last) __builtin_trap();
  return 0;
}
