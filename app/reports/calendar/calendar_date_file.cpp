// The calendar date file: holidays and other dates the user keeps in a text file named by
// [Calendar] FILENAME, one entry a line:
//   DATE:<day and month>:<text>         that date in the calendar year
//   DAY...:<n>-<weekday>-<month>:<text>   the n-th (1-5) weekday of the month
//   DAY...:last-<weekday>-<month>:<text>  the last weekday of the month
// Lines that do not start with "d" or "D" are comments. The file is outside input: a line is
// read up to 1023 characters (the rest of a longer line is passed over), only its line end (CR
// and LF) is taken off, and a line the grammar does not fit is skipped whole.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "app/reports/calendar/calendar.h"
#include "platform/win/nls.h"
#include "wrapper/date_compare.h"
#include "wrapper/date_format.h"
#include "wrapper/date_parse.h"
#include "wrapper/ini.h"
#include "wrapper/locale.h"

namespace {

constexpr int kWeekdayLetters = 3;

bool same_letters(std::string_view a, const char* b, int n) {
  if (a.size() < static_cast<std::size_t>(n) || std::strlen(b) < static_cast<std::size_t>(n)) {
    return false;
  }
  const std::string head(a.substr(0, static_cast<std::size_t>(n)));
  return Locale_StringCompareN(Locale_Id(), NORM_IGNORECASE, head.c_str(), b, n) == 0;
}

// 1-7 (Monday first) of the weekday the text names on its first three letters; 0 for none.
int weekday_named(std::string_view text) {
  for (int w = 1; w <= 7; ++w) {
    if (same_letters(text, DateDayString(w, 1), kWeekdayLetters)) return w;
  }
  return 0;
}

// The date a text gives, or the empty date when the parser answers other than "read".
PackedDate parse(FamilyFile* file, const std::string& text) {
  int code = kDateOk;
  const PackedDate d = DateFromString(file, text.c_str(), 0, 0, &code);
  return code == kDateOk ? d : DateEmpty();
}

// "DAY" lines: n-weekday-month or last-weekday-month.
int day_line(FamilyFile* file, std::string_view when, std::uint32_t year, PackedDate* date) {
  // The first "-" is looked for from the second character on.
  const std::size_t d1 = when.size() > 1 ? when.find('-', 1) : std::string_view::npos;
  if (d1 == std::string_view::npos) return 0;
  const std::size_t d2 = when.find('-', d1 + 1);
  if (d2 == std::string_view::npos) return 0;
  const std::string_view n = when.substr(0, d1);
  const int weekday = weekday_named(when.substr(d1 + 1, d2 - d1 - 1));
  if (weekday == 0) return 0;
  const PackedDate first =
      parse(file, "1-" + std::string(when.substr(d2 + 1)) + "-" + std::to_string(year));
  const unsigned month = DateGetMonth(first);
  if (month == 0 || month > 12 || DateGetYear(first) != year) return 0;
  const PackedDate first_exact =
      DateSet(static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(month), 1, kDateExact);
  const int first_weekday = DateDayOfWeek(first_exact);
  const int last =
      DateLastDayOfMonth(static_cast<std::uint16_t>(month), static_cast<std::uint16_t>(year));
  if (first_weekday == 0 || last < 28) return 0;
  int day = 0;
  if (!n.empty() && n[0] >= '0' && n[0] <= '9') {
    // Only the first character counts ("2nd" reads as 2); only 1-5 can name a weekday of a
    // month, and a fifth one the month does not have is dropped.
    const int nth = n[0] - '0';
    if (nth < 1 || nth > 5) return 0;
    day = 1 + (weekday - first_weekday + 7) % 7 + (nth - 1) * 7;
    if (day > last) return 0;
  } else if (same_letters(n, "last", 4)) {
    const int last_weekday = (first_weekday - 1 + last - 1) % 7 + 1;
    day = last - (last_weekday - weekday + 7) % 7;
  } else {
    return 0;
  }
  *date = DateSet(static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(month),
                  static_cast<std::uint16_t>(day), kDateExact);
  return 1;
}

// Splits keyword, date field and text at the first two ":"; false without both.
bool split(std::string_view line, std::string_view* keyword, std::string_view* when,
           std::string_view* text) {
  const std::size_t c1 = line.find(':');
  if (c1 == std::string_view::npos) return false;
  const std::size_t c2 = line.find(':', c1 + 1);
  if (c2 == std::string_view::npos) return false;
  *keyword = line.substr(0, c1);
  *when = line.substr(c1 + 1, c2 - c1 - 1);
  *text = line.substr(c2 + 1);
  return true;
}

// One line of at most kCalLineMost characters without its line end; false at the end of the
// file.
bool read_line(std::FILE* f, std::string* line) {
  line->clear();
  int c = 0;
  bool any = false;
  while ((c = std::fgetc(f)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (line->size() < static_cast<std::size_t>(kCalLineMost))
      line->push_back(static_cast<char>(c));
  }
  while (!line->empty() && (line->back() == '\r' || line->back() == '\n')) line->pop_back();
  return any;
}

std::string date_file_name() {
  const char* name = Ini_GetString("Calendar", "FILENAME", "");
  return name != nullptr ? name : "";
}

}  // namespace

int Calendar_ParseDateLine(FamilyFile* file, const char* line, std::uint32_t year,
                           PackedDate* date) {
  if (line == nullptr || (line[0] != 'd' && line[0] != 'D')) return 0;
  const std::string_view whole(line, strnlen(line, kCalLineMost));
  std::string_view keyword, when, text;
  if (!split(whole, &keyword, &when, &text)) return 0;
  if (keyword.size() == 4 && same_letters(keyword, "DATE", 4)) {
    const PackedDate d = parse(file, std::string(when) + "-" + std::to_string(year));
    const unsigned month = DateGetMonth(d), day = DateGetDay(d);
    if (date_low(d) == kDateEmptyLow || month == 0 || month > 12) return 0;
    const unsigned in_year = DateGetYear(d) != 0 ? DateGetYear(d) : year;
    if (day > DateLastDayOfMonth(static_cast<std::uint16_t>(month),
                                 static_cast<std::uint16_t>(in_year))) {
      return 0;
    }
    *date = d;
    return 1;
  }
  if (!same_letters(keyword, "DAY", 3)) return 0;
  return day_line(file, when, year, date);
}

void Calendar_ReadDateFile(CalendarRecord* cal) {
  const std::string name = date_file_name();
  if (name.empty()) return;
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (f == nullptr) return;
  std::string line;
  for (std::uint32_t number = 1; read_line(f, &line); ++number) {
    PackedDate date = DateEmpty();
    if (Calendar_ParseDateLine(cal->file, line.c_str(), cal->year, &date) == 0) continue;
    if (Calendar_AddEvent(cal, number, kCalDateFile, date) == 0) continue;
    std::string_view keyword, when, text;
    split(line, &keyword, &when, &text);
    cal->dateTexts[number] = std::string(text);
  }
  std::fclose(f);
}

std::string Calendar_DateFileText(CalendarRecord* cal, std::uint32_t line) {
  const auto at = cal->dateTexts.find(line);
  return at != cal->dateTexts.end() ? at->second : std::string();
}
