/*
 * Both directions of the code-to-year conversion scan one table of spans, so a change to a row
 * alters them together.
 */
#include "app/maps/period_codes.h"

#include <iterator>

namespace {

struct Span {
  int first_code;
  int last_code;
  int first_year;
  int years;  // per code
};

// Rows must rise without gaps: Period_FromYear takes the first row that ends after the year and
// never checks where that row starts.
constexpr Span kSpans[] = {
    {1, 1, 1, 999},       {2, 71, 1000, 10},      {72, 131, 1700, 5},
    {132, 181, 2000, 10}, {182, 182, 2500, 1596},  // to 4095
};

}  // namespace

bool Period_GetRange(int code, int* first, int* last) {
  for (const Span& s : kSpans) {
    if (code >= s.first_code && code <= s.last_code) {
      const int start = s.first_year + (code - s.first_code) * s.years;
      if (first != nullptr) *first = start;
      if (last != nullptr) *last = start + s.years - 1;
      return true;
    }
  }
  if (first != nullptr) *first = 0;
  if (last != nullptr) *last = 0;
  return false;
}

int Period_FromYear(int year) {
  if (year < 1) return 0;
  for (const Span& s : kSpans) {
    // For the third row this is 1700 + 60 * 5 = 2000, so 1987 gives 72 + 287 / 5 = 129.
    const int past = s.first_year + (s.last_code - s.first_code + 1) * s.years;
    if (year < past) return s.first_code + (year - s.first_year) / s.years;
  }
  return kSpans[std::size(kSpans) - 1].last_code;
}
