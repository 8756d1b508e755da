/*
 * Packs, unpacks and tests dates as pure bit work on two 32-bit halves, with no shared state and
 * no required order of calls. The setters build a value without judging it, while DateAssert and
 * DateIsValid judge it afterwards. The accessors first look at the kind in the low three bits,
 * because that decides whether the other bits are day, month and year or two range years. A date
 * stored as its low half alone passes through DateToDateCompact, which reduces a two-part date to
 * years.
 */
#include "wrapper/date_packed.h"

namespace {

unsigned kind_of(std::uint32_t low) { return low & 7; }
unsigned day_of(std::uint32_t low) { return (low >> 3) & 0x3F; }
unsigned month_of(std::uint32_t low) { return (low >> 9) & 0x7F; }
unsigned year_of(std::uint32_t low) { return low >> 16; }
// These two fit the range layout only, just as day_of, month_of and year_of fit the plain one, so
// callers test is_year_range first.
unsigned first_year_of_range(std::uint32_t low) { return low >> 20; }
unsigned last_year_of_range(std::uint32_t low) { return (low >> 4) & 0xFFF; }

bool is_year_range(std::uint32_t low) {
  unsigned kind = kind_of(low);
  return kind == kDateYearRange || kind == kDateEstimatedRange;
}

// Kind 6 with second kind 1; a kind-6 date with any other second kind reads as a plain date.
bool is_two_part(std::uint32_t low, std::uint32_t high) {
  return kind_of(low) == kDateTwoPart && (high & 7) == 1;
}

// 29 and 31 to 62 are neither months nor status codes.
bool is_status_code(unsigned month) {
  return (month >= 13 && month <= 28) || month == kDateStatusUnknown || month == kDateStatusPrivate;
}

// Year 0 passes because it stands for a date without a year.
bool year_ok(unsigned year) { return year == 0 || (year >= kDateMinYear && year <= kDateMaxYear); }

}  // namespace

PackedDate DateEmpty() { return make_date(Date1stHalfEmpty(), Date2ndHalfEmpty()); }
std::uint32_t Date1stHalfEmpty() { return kDateEmptyLow; }
std::uint32_t Date2ndHalfEmpty() { return 0; }

PackedDate DateSet(std::uint16_t year, std::uint16_t month, std::uint16_t day, std::uint16_t kind) {
  // The high half stays 0 here, so kind 6 would promise a second part that does not exist.
  if (kind == kDateTwoPart) kind = kDateExact;
  // The month is cut to 16 bits after the shift so that an oversized one cannot spill into the
  // year: month 200 is stored as 72.
  std::uint32_t low = (kind & 7u) | (day & 0x3Fu) << 3 |
                      ((static_cast<std::uint32_t>(month) << 9) & 0xFFFFu) |
                      static_cast<std::uint32_t>(year) << 16;
  return make_date(low, Date2ndHalfEmpty());
}

PackedDate DateRangeSet(std::uint16_t first, std::uint16_t last, std::uint16_t kind) {
  if (kind == kDateExact) {
    kind = kDateYearRange;  // the caller's years stand as typed, even under 100
  } else {
    // The signed reading turns kDateYearNotGiven into -2, so a first year not given becomes an
    // open start and such a last year becomes 100.
    if (static_cast<std::int16_t>(first) < 100) first = 0;
    if (static_cast<std::int16_t>(last) < 100) last = 100;
  }
  // A range within one year becomes the plain year, but an estimated one stays a range so that its
  // kind is not lost.
  if (first == last && (kind == kDateYearRange || kind == kDateTwoPart)) {
    return DateSet(first, 0, 0, kDateExact);
  }
  if (kind == kDateTwoPart) kind = kDateYearRange;
  std::uint32_t low = (kind & 7u) | (last & 0xFFFu) << 4 | (first & 0xFFFu) << 20;
  return make_date(low, Date2ndHalfEmpty());
}

PackedDate DateNew(std::uint32_t compact) { return make_date(compact, 0); }
PackedDate DateCompactToDate(std::uint32_t compact) { return make_date(compact, 0); }

std::uint32_t DateOld(std::uint32_t low, std::uint32_t) {
  if (kind_of(low) == kDateTwoPart) return (low & ~7u) | kDateExact;
  return low;
}

// A two-part date from 3 May to 7 June 1900 gives 1900 twice, so DateRangeSet returns the plain
// year 1900 and the days and months are dropped.
std::uint32_t DateToDateCompact(std::uint32_t low, std::uint32_t high) {
  if (DateIsRange(low, high)) {
    std::uint16_t kind = kind_of(low) == kDateEstimatedRange ? kDateEstimatedRange : kDateYearRange;
    // The last year, not the second year field: within one year that field is 0 ("the same
    // year"), which would make a range ending before it starts.
    PackedDate range = DateRangeSet(DateGetYear(low, high), DateGetLastYear(low, high), kind);
    return DateOld(date_low(range), date_high(range));
  }
  return DateOld(low, high);
}

std::uint16_t DateGetQualifier(std::uint32_t low, std::uint32_t) { return kind_of(low); }

std::uint16_t DateGetDay(std::uint32_t low, std::uint32_t) {
  return is_year_range(low) ? 0 : day_of(low);
}

std::uint16_t DateGetMonth(std::uint32_t low, std::uint32_t) {
  return is_year_range(low) ? 0 : month_of(low);
}

// A date without a second part answers with its only day, so it reads as a span that ends where it
// starts.
std::uint16_t DateGetDay2(std::uint32_t low, std::uint32_t high) {
  if (is_year_range(low)) return 0;
  return is_two_part(low, high) ? day_of(high) : day_of(low);
}

std::uint16_t DateGetMonth2(std::uint32_t low, std::uint32_t high) {
  if (is_year_range(low)) return 0;
  return is_two_part(low, high) ? (high >> 9) & 0xF : month_of(low);
}

std::uint16_t DateGetYear(std::uint32_t low, std::uint32_t) {
  return is_year_range(low) ? first_year_of_range(low) : year_of(low);
}

// Returns the stored field as it is, 0 included; DateGetLastYear is the one that replaces 0 with
// the first part's year.
std::uint16_t DateGetYear2(std::uint32_t low, std::uint32_t high) {
  return is_year_range(low) ? last_year_of_range(low) : high >> 16;
}

std::uint16_t DateGetFirstYear(std::uint32_t low, std::uint32_t high) {
  return DateGetYear(low, high);
}

std::uint16_t DateGetLastYear(std::uint32_t low, std::uint32_t high) {
  if (is_year_range(low)) return last_year_of_range(low);
  if (is_two_part(low, high) && (high >> 16) != 0) return high >> 16;
  return year_of(low);
}

std::uint16_t DateGetMidYear(std::uint32_t low, std::uint32_t high) {
  // The division rounds down: 1850 to 1901 gives 1875.
  if (is_year_range(low)) return (first_year_of_range(low) + last_year_of_range(low)) / 2;
  if (is_two_part(low, high)) {
    unsigned second = (high >> 16) != 0 ? high >> 16 : year_of(low);
    return (year_of(low) + second) / 2;
  }
  return year_of(low);
}

// Year 0 counts as a leap year, which lets DateCheck accept 29 February without a year. The month
// is not checked, so 0 gives 30.
std::uint16_t DateLastDayOfMonth(std::uint16_t month, std::uint16_t year) {
  if (month == 2) {
    bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return leap ? 29 : 28;
  }
  if (month <= 7) return month % 2 == 1 ? 31 : 30;
  return month % 2 == 0 ? 31 : 30;
}

int DateIsRange(std::uint32_t low, std::uint32_t high) {
  return is_year_range(low) || is_two_part(low, high);
}

int DateIsOMS(std::uint32_t low, std::uint32_t) { return kind_of(low) == kDateEstimatedRange; }

// The range test must come first: in the range layout the month bits belong to the last year, and
// a range ending in 2016 would read as month 63, the private status.
int DateIsLDS(std::uint32_t low, std::uint32_t high) {
  return !DateIsRange(low, high) && is_status_code(month_of(low));
}

int DateIsUnknown(std::uint32_t low, std::uint32_t high) {
  return !DateIsRange(low, high) && month_of(low) == kDateStatusUnknown;
}

int DateIsPrivate(std::uint32_t low, std::uint32_t high) {
  return !DateIsRange(low, high) && month_of(low) == kDateStatusPrivate;
}

int DateIsDead(std::uint32_t low, std::uint32_t high) {
  unsigned month = month_of(low);
  return !DateIsRange(low, high) && (month == kDateStatusDeadA || month == kDateStatusDeadB);
}

int DateIsMarried(std::uint32_t low, std::uint32_t high) {
  return !DateIsRange(low, high) && month_of(low) == kDateStatusMarried;
}

// The kind does not matter beyond ranges, so an about-date with day, month and year is complete.
int DateIsComplete(std::uint32_t low, std::uint32_t high) {
  unsigned month = month_of(low);
  return !DateIsRange(low, high) && month >= 1 && month <= 12 && day_of(low) != 0 &&
         year_of(low) != 0;
}

int DateAssert(std::uint32_t low, std::uint32_t high) {
  switch (kind_of(low)) {
    case kDateYearRange:
    case kDateEstimatedRange: {
      unsigned last = last_year_of_range(low);
      // The first year may be 0 for an open start, and twelve bits cannot exceed kDateMaxYear.
      return last >= kDateMinYear && last >= first_year_of_range(low);
    }
    case kDateTwoPart:
      return year_ok(year_of(low)) && day_of(low) <= 31 && month_of(low) <= 12 &&
             year_ok(high >> 16) && day_of(high) <= 31 && ((high >> 9) & 0xF) <= 12;
    case 7:
      return 0;
    default: {
      unsigned month = month_of(low);
      // Day 31 passes in every month here; DateCheck compares the day with the month's length.
      return day_of(low) <= 31 && (month <= 28 || month == 30 || month == 63) &&
             year_ok(year_of(low));
    }
  }
}

// Stricter than DateAssert for year ranges: 0 to 1900 passes there but fails here, since both
// years must be real ones.
int DateIsValid(std::uint32_t low, std::uint32_t high) {
  if (!DateAssert(low, high)) return 0;
  if (is_year_range(low)) {
    unsigned first = first_year_of_range(low), last = last_year_of_range(low);
    return first >= kDateMinYear && first <= kDateMaxYear && last >= kDateMinYear &&
           last <= kDateMaxYear;
  }
  return year_of(low) < 4096;
}
