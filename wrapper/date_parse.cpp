#include "wrapper/date_parse.h"

#include <cstring>
#include <utility>

#include "wrapper/date_vocabulary.h"
#include "wrapper/instance.h"

namespace {

// ---------------------------------------------------------------------------------------------
// File-dependent rules: they apply only with a file and a registered callback.

bool file_cutoff(FamilyFile* file, unsigned* cutoff) {
  if (file == nullptr || Wrapper_Callbacks().cutoff_year == nullptr) return false;
  *cutoff = Wrapper_Callbacks().cutoff_year(file);
  return true;
}

bool file_reads_day_first(FamilyFile* file) {
  if (file == nullptr || Wrapper_Callbacks().date_format == nullptr) return false;
  return (Wrapper_Callbacks().date_format(file) & kDateFmtOrderMask) == 1;
}

int answer(int* code, int value) {
  if (code != nullptr) *code = value;
  return value;
}

PackedDate fail(int* code, int value) {
  answer(code, value);
  return DateEmpty();
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int digit_count(int value) {
  int n = 1;
  while (value >= 10) value /= 10, ++n;
  return n;
}

// ---------------------------------------------------------------------------------------------
// Building a date from checked parts.

std::uint16_t year_bits(int year, bool zero_year_is_missing) {
  if (year == kDateMissing) return zero_year_is_missing ? 0 : kDateYearNotGiven;
  return static_cast<std::uint16_t>(year);
}

// A single date. Kinds 4 and 5 live in the range layout, which holds years only: a lone year of
// those kinds becomes the one-year range (an estimated year stays estimated), and a date with a
// month or day keeps them as an exact date (kind 4) or an about-date (kind 5) rather than be
// written into bits that would read back as other years. So "est. 1900" is kept as the
// estimated range 1900-1900: written as a plain date of kind 5, its year would land in the
// range layout's year fields and read back as the range 118 to 0.
PackedDate build_single(int year, int month, int day, int kind) {
  if (kind == kDateYearRange || kind == kDateEstimatedRange) {
    if (month == 0 && day == 0) return DateRangeSet(year, year, kind);
    kind = kind == kDateEstimatedRange ? kDateAbout : kDateExact;
  }
  return DateSet(year, month, day, kind);
}

PackedDate build_pair(int year1, int month1, int day1, int kind, int year2, int month2, int day2,
                      int second_kind, bool zero_year_is_missing) {
  if (month1 == 0 && day1 == 0 && month2 == 0 && day2 == 0) {
    if (year2 == kDateMissing) {
      std::uint16_t year = year_bits(year1, zero_year_is_missing);
      return kind == kDateEstimatedRange ? DateRangeSet(year, year, kDateEstimatedRange)
                                         : DateSet(year, 0, 0, kDateExact);
    }
    int k = zero_year_is_missing ? kind : (kind == kDateEstimatedRange ? kind : kDateExact);
    return DateRangeSet(year1 < 0 ? 0 : year1, year2, k);
  }
  if (year2 == 0 && month2 == 0 && day2 == 0) {
    return DateSet(year_bits(year1, zero_year_is_missing), month1, day1, kDateExact);
  }
  std::uint32_t low = (kind & 7u) | (day1 & 0x3Fu) << 3 | (month1 & 0x7Fu) << 9 |
                      static_cast<std::uint32_t>(year_bits(year1, zero_year_is_missing)) << 16;
  std::uint32_t high = (second_kind & 7u) | (day2 & 0x3Fu) << 3 | (month2 & 0xFu) << 9 |
                       static_cast<std::uint32_t>(year_bits(year2, zero_year_is_missing)) << 16;
  return make_date(low, high);
}

// ---------------------------------------------------------------------------------------------
// Words and tokens.

enum class TokenKind : std::uint8_t { kMonth, kNumber, kStatus, kQualifier, kConnector };

struct Token {
  TokenKind kind;
  std::uint8_t connector_class;  // connectors only
  std::uint16_t value;
};

// The table holds 30 tokens; longer texts are refused as not understood.
constexpr int kMaxTokens = 30;

struct Tokens {
  Token t[kMaxTokens];
  int n = 0;
};

constexpr std::uint8_t kQualifierKind[kDateWordLastQualifier + 1] = {
    0, 1, 2, 3, 4, 5, 1, 1, 1, 3, 0, 1, 1, 1, 1, 1, 1, 1, 6, 6, 6};
struct ConnectorMeaning {
  std::uint8_t code;
  std::uint8_t cls;
};
constexpr ConnectorMeaning kConnectors[kDateWordLastConnector - kDateWordFirstConnector + 1] = {
    {9, 3}, {7, 3}, {8, 3}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {6, 1}};

std::uint16_t status_code(int id) {
  if (id < kDateWordUnknown) return static_cast<std::uint16_t>(13 + id - kDateWordFirstStatus);
  return id == kDateWordPrivate ? kDateStatusPrivate : kDateStatusUnknown;
}

const char* past_word(const char* p) {
  while (*p == '.' && !is_digit(p[1])) ++p;
  return p;
}

// Month 1-12, or 0 when no month name matches.
int match_month(const char* in, bool all_languages, const char** end) {
  const int i =
      date_match_word(all_languages ? DateWordTable::kAllMonths : DateWordTable::kMonths, in, end);
  return i < 0 ? 0 : i % 12 + 1;
}

// Cuts the text into tokens. False with *code set when the text cannot be read.
bool tokenize(const char* text, bool all_languages, Tokens& out, int* code) {
  const char* p = text;
  out.n = 0;
  for (;;) {
    while (*p == ' ') ++p;
    if (*p == '\0') return true;
    if (out.n == kMaxTokens) {
      *code = kDateNotUnderstood;
      return false;
    }
    Token& t = out.t[out.n];
    const char* end;
    int i = date_match_word(DateWordTable::kConnectors, p, &end);
    if (i >= 0) {
      t = {TokenKind::kConnector, kConnectors[i].cls, kConnectors[i].code};
      p = past_word(end);
      ++out.n;
      continue;
    }
    if (out.n == 0 && (i = date_match_word(DateWordTable::kStatuses, p, &end)) >= 0) {
      const char* rest = past_word(end);
      while (*rest == ' ') ++rest;
      if (*rest == '\0') {
        t = {TokenKind::kStatus, 0, status_code(kDateWordFirstStatus + i)};
        out.n = 1;
        return true;
      }
    }
    if ((i = date_match_word(DateWordTable::kQualifiers, p, &end)) >= 0) {
      t = {TokenKind::kQualifier, 0, kQualifierKind[i]};
      p = past_word(end);
    } else if (int month = match_month(p, all_languages, &end); month != 0) {
      t = {TokenKind::kMonth, 0, static_cast<std::uint16_t>(month)};
      p = past_word(end);
    } else if (!is_digit(*p)) {
      *code = kDateNotUnderstood;
      return false;
    } else {
      while (*p == '0') ++p;  // "000" reads as 0, like "0"
      int digits = 0, value = 0;
      for (; is_digit(*p); ++p) {
        if (++digits > 4) {
          *code = kDateBadNumber;
          return false;
        }
        value = value * 10 + (*p - '0');
      }
      if (*p == '?') {
        *code = kDateBadNumber;
        return false;
      }
      t = {TokenKind::kNumber, 0, static_cast<std::uint16_t>(value)};
    }
    ++out.n;
  }
}

// ---------------------------------------------------------------------------------------------
// Readings: patterns of parts matched against the tokens.
//   M month (a name, or a number under 100)   D day (a number under 100)   Y year (any number)
//   P year with double year                     c optional connector
//   R day range (D, a joining connector, D)

struct Part {
  int year = kDateMissing;
  int month = 0;
  int day = 0;
  int double_year = -1;
};

struct Reading {
  Part first, second;
  bool two_part = false;
  int kind = kDateExact;
};

constexpr const char* kSingleReadings[14] = {"McDcY", "McDcP", "DcMcY", "DcMcP", "YcMcD",
                                             "PcMcD", "McD",   "DcM",   "McY",   "McP",
                                             "YcM",   "PcM",   "M",     "Y"};
constexpr const char* kRangeReadings[8] = {"McRcY", "McRcP", "RcMcY", "RcMcP",
                                           "YcMcR", "PcMcR", "McR",   "RcM"};

bool is_short_reading(int r) { return r == 6 || r == 7 || r == 12; }

class Parser {
 public:
  Parser(FamilyFile* file, const Tokens& tokens, int start)
      : file_(file),
        tok_(tokens.t),
        n_(tokens.n),
        start_(start),
        day_first_order_(file_reads_day_first(file)) {}

  // The search over all readings, strict connectors first, then lenient ones.
  bool Search(int qualifier, Reading& out) {
    strict_ = true;
    for (int r : {6, 7}) {
      if (RangeReading(r, out)) {
        TidyStrict(out, /*two_part_only=*/true);
        out.two_part = true;
        return true;
      }
    }
    if (qualifier != kDateEstimatedRange && SingleSearch(out)) return true;
    for (int r = 0; r <= 10; ++r) {
      if (TwoPartReading(r, out)) {
        TidyStrict(out, /*two_part_only=*/false);
        SetRangeKind(out);
        return true;
      }
    }
    strict_ = false;
    if (SingleSearch(out)) return true;
    for (int r = 0; r <= 10; ++r) {
      if (TwoPartReading(r, out)) {
        TidyLenient(out);
        SetRangeKind(out);
        return true;
      }
    }
    return false;
  }

  // The first check code of a reading that used every token; 0 when there was none.
  int first_code() const { return first_code_; }

 private:
  bool SingleSearch(Reading& out) {
    for (int r = 0; r <= 13; ++r) {
      day_first_ = day_first_order_;
      int pos = start_;
      if (Single(r, pos, true, out.first)) return true;
    }
    return false;
  }

  bool TwoPartReading(int r, Reading& out) {
    return r <= 7 ? RangeReading(r, out) : JoinedReading(r, out);
  }

  bool IsConnector(int pos) const { return pos < n_ && tok_[pos].kind == TokenKind::kConnector; }

  bool Number(int& pos, int& value) const {
    if (pos >= n_ || tok_[pos].kind != TokenKind::kNumber) return false;
    value = tok_[pos++].value;
    return true;
  }
  bool SmallNumber(int& pos, int& value) const {
    if (pos >= n_ || tok_[pos].kind != TokenKind::kNumber || tok_[pos].value >= 100) return false;
    value = tok_[pos++].value;
    return true;
  }
  bool Month(int& pos, int& value, bool& numeric) const {
    if (pos < n_ && tok_[pos].kind == TokenKind::kMonth) {
      value = tok_[pos++].value;
      numeric = false;
      return true;
    }
    numeric = true;
    return SmallNumber(pos, value);
  }
  // A year, and the second part of a double year unless a joining connector follows.
  bool DoubleYear(int& pos, Part& part) const {
    if (!Number(pos, part.year)) return false;
    if (IsConnector(pos) && tok_[pos].connector_class == 3) return true;
    if (!IsConnector(pos)) return false;
    ++pos;
    return Number(pos, part.double_year);
  }
  // An optional connector between parts of one date.
  bool OptionalConnector(int& pos) const {
    if (!IsConnector(pos)) return true;
    const Token& t = tok_[pos];
    if (t.connector_class == 3 || (t.connector_class == 2 && strict_)) return false;
    ++pos;
    return true;
  }

  void Record(int code, bool used_every_token) {
    if (used_every_token && first_code_ == 0) first_code_ = code;
  }

  // Single reading r from pos; with need_end it must use every token. Ends with the date check,
  // reading a numeric month and day the other way round when the day-first mark asks.
  bool Single(int r, int& pos_io, bool need_end, Part& out) {
    int pos = pos_io;
    Part part;
    bool numeric_month = false;
    int connectors = 0;
    const Token* first_connector = nullptr;
    for (const char* c = kSingleReadings[r]; *c != '\0'; ++c) {
      bool ok = true;
      switch (*c) {
        case 'M':
          ok = Month(pos, part.month, numeric_month);
          break;
        case 'D':
          ok = SmallNumber(pos, part.day);
          break;
        case 'Y':
          ok = Number(pos, part.year);
          break;
        case 'P':
          ok = DoubleYear(pos, part);
          break;
        case 'c':
          if ((r == 0 || r == 1) && connectors == 1) {
            // The second separator of a full date may differ from the first, unless the first
            // was a day-range connector.
            if (IsConnector(pos)) {
              if (first_connector != nullptr && first_connector->connector_class == 2 &&
                  tok_[pos].value != first_connector->value) {
                ok = false;
              } else {
                ++pos;
              }
            }
          } else {
            if (connectors == 0 && IsConnector(pos)) first_connector = &tok_[pos];
            ok = OptionalConnector(pos);
          }
          ++connectors;
          break;
      }
      if (!ok) return false;
    }
    if (r == 12 && part.month == 0) return false;
    const bool at_end = pos == n_;
    if (need_end && !at_end) return false;

    int code;
    if ((r == 0 || r == 1 || r == 6) && numeric_month && day_first_) {
      DateCheck(file_, part.double_year, part.year, part.day, part.month, kDateExact, 0, &code);
      if (code != kDateOk && code != kDateTwoDigitYear) {
        day_first_ = false;
        Record(code, at_end);
        return false;
      }
      std::swap(part.month, part.day);
    } else {
      DateCheck(file_, part.double_year, part.year, part.month, part.day, kDateExact, 0, &code);
      day_first_ = r == 2 || r == 3 || r == 7;
      if (code != kDateOk && code != kDateTwoDigitYear) {
        Record(code, at_end);
        return false;
      }
    }
    out = part;
    pos_io = pos;
    return true;
  }

  bool CheckPair(const Reading& r) {
    int code;
    DateCheck2(file_, r.first.double_year, r.first.year, r.first.month, r.first.day, kDateTwoPart,
               r.second.double_year, r.second.year, r.second.month, r.second.day, 1, 0, &code);
    if (code == kDateOk || code == kDateTwoDigitYear) return true;
    Record(code, true);
    return false;
  }

  // Two-part readings 0-7: one month and year around a range of days.
  bool RangeReading(int r, Reading& out) {
    int pos = start_;
    Reading reading;
    bool numeric;
    for (const char* c = kRangeReadings[r]; *c != '\0'; ++c) {
      bool ok = true;
      switch (*c) {
        case 'M':
          ok = Month(pos, reading.first.month, numeric);
          break;
        case 'Y':
          ok = Number(pos, reading.first.year);
          break;
        case 'P':
          ok = DoubleYear(pos, reading.first);
          break;
        case 'c':
          ok = OptionalConnector(pos);
          break;
        case 'R':
          ok = SmallNumber(pos, reading.first.day) && IsConnector(pos) &&
               tok_[pos++].connector_class >= 2 && SmallNumber(pos, reading.second.day);
          break;
      }
      if (!ok) return false;
    }
    if (pos != n_) return false;
    if (reading.first.day == 0 || reading.first.day >= reading.second.day) {
      Record(kDateNotAfterFirst, true);
      return false;
    }
    if (!CheckPair(reading)) return false;
    out = reading;
    return true;
  }

  // Two-part readings 8-10: two single readings joined by a connector.
  bool JoinedReading(int r, Reading& out) {
    for (int s1 = 0; s1 <= 13; ++s1) {
      if ((r == 10) == is_short_reading(s1)) continue;
      day_first_ = day_first_order_;
      int pos = start_;
      Reading reading;
      if (!Single(s1, pos, false, reading.first)) continue;
      if (!IsConnector(pos) || tok_[pos].connector_class < 2) continue;
      ++pos;
      const bool carried = day_first_;  // both parts are read the same way round
      for (int s2 = 0; s2 <= 13; ++s2) {
        if ((r == 8) != is_short_reading(s2)) continue;
        day_first_ = carried;
        int pos2 = pos;
        if (!Single(s2, pos2, true, reading.second)) continue;
        if (r == 10 && reading.second.year == 0 && reading.first.year > 99) {
          int century = (reading.first.year + 99) / 100 * 100;
          reading.second.year = century > kDateMaxYear ? reading.first.year : century;
        }
        if (CheckPair(reading)) {
          out = reading;
          return true;
        }
      }
    }
    return false;
  }

  // Parts are compared in the years they are kept as: a double year is its later year.
  static int KeptYear(const Part& p) {
    return p.year >= 0 && p.double_year >= 0 ? p.year + 1 : p.year;
  }
  static bool SameYear(const Reading& r) { return KeptYear(r.first) == KeptYear(r.second); }
  static bool SameYearMonthDay(const Reading& r) {
    return SameYear(r) && r.first.month == r.second.month && r.first.day == r.second.day;
  }
  static bool SameYearMonth(const Reading& r) {
    return SameYear(r) && r.first.month == r.second.month;
  }
  // A part without a year is in the other part's year; the double-year part goes with it, so
  // that both parts are counted in the same year.
  static void FillFirstYear(Reading& r) {
    if (r.first.year == kDateMissing) {
      r.first.year = r.second.year;
      r.first.double_year = r.second.double_year;
    }
  }

  // Tidying a strict two-part reading.
  void TidyStrict(Reading& r, bool two_part_only) {
    if (two_part_only) {
      if (SameYearMonthDay(r)) r.second.day = 0;
      if (SameYearMonth(r)) r.second.month = 0;
      FillFirstYear(r);
      if (SameYear(r)) r.second.year = kDateMissing;
      return;
    }
    FillFirstYear(r);
    if (SameYearMonthDay(r)) r.second.day = 0;
    if (SameYearMonth(r)) r.second.month = 0;
    if (SameYear(r)) {
      // The second year is dropped where it reads as the same year anyway: in the double-dated
      // season (before 26 March) up to the file's cut-off year, and always after it.
      const bool early = r.second.month < 3 || (r.second.month == 3 && r.second.day <= 25);
      unsigned cutoff;
      bool drop = early;
      if (file_cutoff(file_, &cutoff) && static_cast<std::uint16_t>(KeptYear(r.first)) > cutoff) {
        drop = true;
      }
      if (drop) r.second.year = kDateMissing;
    }
  }

  void TidyLenient(Reading& r) {
    if (SameYearMonthDay(r)) r.second.day = 0;
    if (SameYearMonth(r)) r.second.month = 0;
    FillFirstYear(r);
    if (SameYear(r)) r.second.year = kDateMissing;
  }

  // Two years alone make a year range; anything with a month or day a two-part date.
  static void SetRangeKind(Reading& r) {
    if (r.first.month == 0 && r.first.day == 0 && r.second.month == 0 && r.second.day == 0) {
      r.kind = kDateYearRange;
      r.two_part = false;
    } else {
      r.kind = kDateTwoPart;
      r.two_part = true;
    }
  }

  FamilyFile* file_;
  const Token* tok_;
  int n_;
  int start_;
  bool day_first_order_;
  bool day_first_ = false;
  bool strict_ = true;
  int first_code_ = 0;
};

}  // namespace

PackedDate DateFromString(FamilyFile* file, const char* text, int, int all_languages, int* code) {
  answer(code, kDateOk);
  if (text == nullptr) return DateEmpty();
  Tokens tokens;
  int failure = kDateOk;
  if (!tokenize(text, all_languages != 0, tokens, &failure)) return fail(code, failure);
  if (tokens.n == 0) return DateEmpty();
  if (tokens.n == 1 && tokens.t[0].kind == TokenKind::kStatus) {
    return DateSet(0, tokens.t[0].value, 0, kDateExact);
  }

  int kind = kDateExact, qualifier = -1, start = 0;
  if (tokens.t[0].kind == TokenKind::kQualifier) {
    kind = qualifier = tokens.t[0].value;
    start = 1;
    if (tokens.n == 1) return fail(code, kDateQualifierAlone);
  }

  Parser parser(file, tokens, start);
  Reading reading;
  if (!parser.Search(qualifier, reading)) {
    return fail(code, parser.first_code() != 0 ? parser.first_code() : kDateNotUnderstood);
  }
  int final_kind = reading.kind;
  if (final_kind == kDateExact || qualifier == kDateEstimatedRange) final_kind = kind;
  const Part& a = reading.first;
  const Part& b = reading.second;
  const bool has_second =
      reading.two_part || (b.year != kDateMissing && b.year != 0) || b.month != 0 || b.day != 0;
  if (!has_second && a.year >= 100) {
    return DateCheck(file, a.double_year, a.year, a.month, a.day, final_kind, 0, code);
  }
  if (reading.two_part) final_kind = kDateTwoPart;
  return DateCheck2(file, a.double_year, a.year, a.month, a.day, final_kind, b.double_year, b.year,
                    b.month, b.day, reading.two_part ? 1 : 0, 0, code);
}

PackedDate DateCheck(FamilyFile* file, int double_year_part, int year, int month, int day, int kind,
                     int zero_year_is_missing, int* code) {
  if (year == kDateMissing && month == kDateMissing && day == kDateMissing) {
    answer(code, kDateOk);
    return DateEmpty();
  }
  if (month == kDateMissing) return fail(code, kDateBadMonth);
  if (day == kDateMissing) return fail(code, kDateBadDay);
  if (day < 0 || month < 0 || (year < 0 && year != kDateMissing)) return fail(code, kDateBadNumber);
  if (day > 31) return fail(code, kDateBadDay);
  if (month > 12 || (month == 0 && day > 0)) return fail(code, kDateBadMonth);
  if (double_year_part >= 0) {
    if (year < 100) return fail(code, kDateNotUnderstood);
    int modulus = 1;
    for (int i = digit_count(double_year_part); i > 0; --i) modulus *= 10;
    if (double_year_part != (year + 1) % modulus) return fail(code, kDateBadDoubleYear);
    unsigned cutoff;
    if (file_cutoff(file, &cutoff) && static_cast<std::uint16_t>(year + 1) > cutoff) {
      return fail(code, kDateBadDoubleYear);
    }
    if (month == 0 || month > 3) return fail(code, kDateDoubleYearOutOfSeason);
    if (month == 3 && day > 24) return fail(code, kDateDoubleYearOutOfSeason);
    year += 1;  // a double year is kept as its later year
  }
  if (month != 0) {
    const int leap_year = year == kDateMissing ? 0 : year;
    if (day > DateLastDayOfMonth(month, static_cast<std::uint16_t>(leap_year))) {
      return fail(code, month == 2 && day == 29 ? kDateNoLeapDay : kDateDayPastMonthEnd);
    }
  }
  const bool no_year = year == kDateMissing || (zero_year_is_missing && year == 0);
  if (no_year && day == 0 && month == 0 && kind != kDateExact) {
    return fail(code, kDateQualifierAlone);
  }
  if (no_year) {
    answer(code, kDateOk);
    return build_single(0, month, day, kind);
  }
  if (year > kDateMaxYear) return fail(code, kDateBadNumber);
  answer(code, year <= 99 ? kDateTwoDigitYear : kDateOk);
  return build_single(year, month, day, kind);
}

PackedDate DateCheck2(FamilyFile* file, int double_year_part1, int year1, int month1, int day1,
                      int kind, int double_year_part2, int year2, int month2, int day2,
                      int second_kind, int zero_year_is_missing, int* code) {
  // A stored date says "no year" with 0: a two-part date within one year keeps 0 as its second
  // year, a range with an open start 0 as its first. Read as the year 0 they would not pass the
  // rules (a second year before the first: 13; a year under 100: 3), and every such date that
  // is stored would fail its validation.
  if (zero_year_is_missing) {
    if (year1 == 0) year1 = kDateMissing;
    if (year2 == 0) year2 = kDateMissing;
  }
  const bool range = kind == kDateYearRange || kind == kDateEstimatedRange ||
                     (kind == kDateTwoPart && second_kind == 1);
  if (range && month1 == 0 && day1 == 0 && month2 == 0 && day2 == 0) {
    int result = kDateOk;
    if (kind != kDateEstimatedRange) {
      auto short_year = [](int year, int double_year) {
        return (year >= 0 && year <= 98) || (year == 99 && double_year < 0);
      };
      if (short_year(year1, double_year_part1) || short_year(year2, double_year_part2)) {
        result = kDateTwoDigitYear;
      }
    }
    if (year2 >= 0 && result != kDateTwoDigitYear && year2 < year1) {
      return fail(code, kDateNotAfterFirst);
    }
    answer(code, result);
    return build_pair(year1, 0, 0, kind, year2, 0, 0, second_kind, zero_year_is_missing);
  }
  if (year2 == kDateMissing && month2 == 0 && day2 == 0) {
    return DateCheck(file, double_year_part1, year1, month1, day1,
                     kind == kDateTwoPart ? kDateExact : kind, zero_year_is_missing, code);
  }
  if (year1 == year2 && month1 == 0 && month2 != 0) return fail(code, kDateCannotJoin);
  if (year1 < 1 && year2 >= 0 && month2 == 0 && day2 == 0) return fail(code, kDateCannotJoin);

  // Each part is checked with the other part filling its gaps.
  int code1, code2;
  DateCheck(file, double_year_part1, year1 < 0 && year2 >= 0 ? year2 : year1,
            month1 == 0 && day1 > 0 ? month2 : month1, day1, kDateExact, zero_year_is_missing,
            &code1);
  if (code1 != kDateOk && code1 != kDateTwoDigitYear) return fail(code, code1);
  DateCheck(file, double_year_part2, year2 < 0 && year1 >= 0 ? year1 : year2,
            month2 == 0 && day2 > 0 ? month1 : month2, day2, kDateExact, zero_year_is_missing,
            &code2);
  if (code2 != kDateOk && code2 != kDateTwoDigitYear) return fail(code, code2);

  if ((year1 < 1 || year2 < 1) && month1 == month2 && (day1 < 1 || day2 < 1)) {
    return fail(code, kDateBadDay);
  }
  const int result =
      code1 == kDateTwoDigitYear || code2 == kDateTwoDigitYear ? kDateTwoDigitYear : kDateOk;
  if (year1 == kDateMissing) {
    year1 = year2;
    double_year_part1 = double_year_part2;
  }
  // The parts are compared in the years they are kept as: a double year is its later year, so
  // that 25 March 1701 to 3 February 1701/02 is in order and 5 January 1700/01 to 3 January
  // 1701 is not.
  if (double_year_part1 >= 0 && year1 >= 0) year1 += 1;
  if (double_year_part2 >= 0 && year2 >= 0) year2 += 1;
  if (year2 >= 0 && code2 != kDateTwoDigitYear && year2 < year1) {
    return fail(code, kDateNotAfterFirst);
  }
  if (year2 == kDateMissing || year2 == year1) {
    if ((month2 > 0 && month2 < month1) || (month1 == month2 && day2 > 0 && day2 < day1)) {
      return fail(code, kDateNotAfterFirst);
    }
  }
  if (year1 == year2 && month1 == month2 && day1 == day2) return fail(code, kDateNotAfterFirst);
  answer(code, result);
  return build_pair(year1, month1, day1, kind, year2, month2, day2, second_kind,
                    zero_year_is_missing);
}

PackedDate DateValidate(FamilyFile* file, std::uint32_t low, std::uint32_t high, int* code) {
  const int kind = low & 7;
  if (kind == kDateYearRange || kind == kDateEstimatedRange) {
    return DateCheck2(file, -1, static_cast<int>(low >> 20), 0, 0, kind, -1,
                      static_cast<int>((low >> 4) & 0xFFF), 0, 0, 0, 1, code);
  }
  const int year = static_cast<int>(low >> 16);
  const int month = static_cast<int>((low >> 9) & 0x7F);
  const int day = static_cast<int>((low >> 3) & 0x3F);
  if (high != 0) {
    return DateCheck2(file, -1, year, month, day, kind, -1, static_cast<std::int16_t>(high >> 16),
                      static_cast<int>((high >> 9) & 0xF), static_cast<int>((high >> 3) & 0x3F),
                      static_cast<int>(high & 7), 1, code);
  }
  if (!DateIsLDS(low, high)) return DateCheck(file, -1, year, month, day, kind, 1, code);
  answer(code, kDateOk);
  return make_date(low, high);
}
