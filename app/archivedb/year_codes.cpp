#include "app/archivedb/year_codes.h"

#include "wrapper/date_packed.h"

namespace {

// A single year's code; the boundaries are those of the code table the discs carry.
int YearCode(int year) {
  if (year < 1) return kYearCodeNone;
  if (year < 1000) return 1;
  if (year < 1700) return 2 + (year - 1000) / 10;
  if (year < 2000) return 72 + (year - 1700) / 5;
  if (year < 2500) return 132 + (year - 2000) / 10;
  return 182;
}

}  // namespace

int Period_FromYears(int first, int last) {
  if (first < 1) first = last;
  if (last < 1) last = first;
  if (first < 1) return kYearCodeNone;
  if (last < first) {
    const int t = first;
    first = last;
    last = t;
  }
  const int a = YearCode(first);
  if (a == YearCode(last)) return a;
  return YearCode(first + (last - first) / 2);
}

int Date_KsYearRange(std::uint32_t low, std::uint32_t high) {
  if (low == kDateEmptyLow) return kYearCodeNone;
  if (DateIsPrivate(low, high)) return kYearCodePrivate;
  const int first = DateGetFirstYear(low, high);
  const int last = DateGetLastYear(low, high);
  // Year fields above the last year a date holds are not years (the parser's "not given").
  auto year = [](int y) { return y >= 1 && y <= kDateMaxYear ? y : 0; };
  return Period_FromYears(year(first), year(last));
}
