/*
 * Turns a packed date into text under a format word made of flags and small fields.
 * DateToStringFormat hands status dates and estimated ranges to second_writer; for the rest it
 * prepares the text of each part, notes which parts exist, and uses that set, the order and the
 * shortening level to pick a template, whose letters it then expands. The text is gathered in a
 * local buffer and copied out only if it fits, so a caller gets the whole text or an empty one.
 * DateNewFormat makes a format word shorter step by step.
 */
#include "wrapper/date_format.h"

#include <bit>
#include <cstring>

#include "wrapper/date_vocabulary.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"

namespace {

// Which parts a date has: the key of its template.
constexpr int kHasMonth = 1;
constexpr int kHasDay = 2;
constexpr int kHasYear = 4;
constexpr int kHasMonth2 = 8;
constexpr int kHasDay2 = 16;
constexpr int kHasYear2 = 32;
// A value of its own, not a sum of the bits above, so the compiled table needs indexes 0 to 64.
constexpr int kYearRangeSet = 64;

// A smaller buffer receives the empty text even when the date would have fitted.
constexpr int kMinBuffer = 26;

// Decimal digits of value, at least min_digits of them, terminated; returns their count.
int decimal(char* out, unsigned value, int min_digits) {
  // Ten digits hold the largest 32-bit value. The loop runs at least once, so 0 gives "0"; 5 with
  // two digits asked for gives "05".
  char reversed[10];
  int n = 0;
  do {
    reversed[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n < min_digits) reversed[n++] = '0';
  for (int i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
  out[n] = '\0';
  return n;
}

// The text is assembled here and copied once; a text that outgrows it does not fit any caller.
class Text {
 public:
  Text() { buf_[0] = '\0'; }
  void Add(const char* s, std::size_t n) {
    // len_ never passes 191, so the subtraction cannot wrap. What is cut here is never delivered,
    // because the flag makes CopyTo return the empty text.
    if (n > sizeof buf_ - 1 - len_) {
      overflow_ = true;
      n = sizeof buf_ - 1 - len_;
    }
    std::memcpy(buf_ + len_, s, n);
    len_ += n;
    buf_[len_] = '\0';
  }
  void Add(const char* s) { Add(s, std::strlen(s)); }
  void AddNumber(unsigned value) {
    char digits[12];
    Add(digits, static_cast<std::size_t>(decimal(digits, value, 1)));
  }
  void Upper() {
    for (std::size_t i = 0; i < len_; ++i) buf_[i] = date_char_upper(buf_[i]);
  }
  void Lower() {
    for (std::size_t i = 0; i < len_; ++i) buf_[i] = date_char_lower(buf_[i]);
  }
  // Into the caller's buffer when it fits, else the empty text there.
  void CopyTo(char* buffer, std::uint16_t size) const {
    // The strict comparison leaves room for the terminator, which is copied along.
    if (!overflow_ && len_ < size) {
      std::memcpy(buffer, buf_, len_ + 1);
    } else {
      buffer[0] = '\0';
    }
  }

 private:
  char buf_[192];
  std::size_t len_ = 0;
  bool overflow_ = false;
};

// Templates by part set; in each the codes for levels 0-3, month first and day first:
// m month, d day, y year, M D Y the second part's, k connector, s separator, q separator or comma.
struct TemplateRow {
  int set;
  const char* month_first[4];
  const char* day_first[4];
};

constexpr int M = kHasMonth, D = kHasDay, Y = kHasYear, M2 = kHasMonth2, D2 = kHasDay2,
              Y2 = kHasYear2;
// A set without a row, such as a day alone, is written as the empty text. Month, day and year (set
// 7), month first, shrink from "M S D Q Y" at level 0 to "M S Y" at level 1 and "Y" at levels 2
// and 3.
const TemplateRow kTemplateRows[] = {
    {M | M2, {"M K M2", "M", "M", "M"}, {"M K M2", "M", "M", "M"}},
    {M | M2 | D2, {"M K M2 S D2", "M S M2", "M", "M"}, {"M K D2 S M2", "M S M2", "M", "M"}},
    {M | Y | M2, {"M K M2 S Y", "M S Y", "Y", "Y"}, {"M K M2 S Y", "M S Y", "Y", "Y"}},
    {M | D | D2, {"M S D K D2", "M S D", "M", "M"}, {"D K D2 S M", "D S M", "M", "M"}},
    {M | D | M2, {"M S D K M2", "M S M2", "M", "M"}, {"D S M K M2", "M S M2", "M", "M"}},
    {M | Y | M2 | D2,
     {"M K M2 S D2 Q Y", "M K M2 S Y", "M S Y", "Y"},
     {"M K D2 S M2 S Y", "M K M2 S Y", "M S Y", "Y"}},
    {M | D | M2 | D2,
     {"M S D K M2 S D2", "M S D K M2", "M S M2", "M"},
     {"D S M K D2 S M2", "D S M K M2", "M S M2", "M"}},
    {M | D | Y | M2,
     {"M S D K M2 Q Y", "M K M2 S Y", "M S Y", "Y"},
     {"D S M K M2 S Y", "M K M2 S Y", "M S Y", "Y"}},
    {M | D | Y | D2,
     {"M S D K D2 Q Y", "M S D Q Y", "M S Y", "Y"},
     {"D K D2 S M S Y", "D S M Q Y", "M S Y", "Y"}},
    {M | Y | M2 | Y2,
     {"M S Y K M2 S Y2", "Y K Y2", "Y", "Y"},
     {"M S Y K M2 S Y2", "Y K Y2", "Y", "Y"}},
    {M | D | Y | M2 | D2,
     {"M S D K M2 S D2 Q Y", "M K M2 S Y", "Y S Y2", "Y"},
     {"D S M K D2 S M2 S Y", "M K M2 S Y", "Y S Y2", "Y"}},
    {M | Y | M2 | D2 | Y2,
     {"M S Y K M2 S D2 Q Y2", "M S Y K M2 S Y2", "Y K Y2", "Y"},
     {"M S Y K D2 S M2 S Y2", "M S Y K M2 S Y2", "Y K Y2", "Y"}},
    {M | D | Y | M2 | Y2,
     {"M S D Q Y K M2 S Y2", "M S D K M2 S Y2", "Y K Y2", "Y"},
     {"D S M Q Y K M2 S Y2", "M S Y K M2 S Y2", "Y K Y2", "Y"}},
    {M | D | Y | M2 | D2 | Y2,
     {"M S D Q Y K M2 S D2 Q Y2", "M S Y K M2 S Y2", "Y K Y2", "Y"},
     {"D S M S Y K D2 S M2 S Y2", "M S Y K M2 S Y2", "Y K Y2", "Y"}},
    {M | D | Y | Y2,
     {"M S D Q Y K Y2", "M S Y K Y2", "Y K Y2", "Y"},
     {"D S M S Y K Y2", "M S Y K Y2", "Y K Y2", "Y"}},
    {M | Y | Y2, {"M S Y K Y2", "Y K Y2", "Y", "Y"}, {"M S Y K Y2", "Y K Y2", "Y", "Y"}},
    {Y | M2 | Y2, {"Y K M2 S Y2", "Y K Y2", "Y", "Y"}, {"Y K M2 S Y2", "Y K Y2", "Y", "Y"}},
    {Y | M2 | D2 | Y2,
     {"Y K M2 S D2 S Y2", "Y K M2 S Y2", "Y K Y2", "Y"},
     {"Y K D2 S M2 S Y2", "Y K M2 S Y2", "Y K Y2", "Y"}},
    {M | D | Y, {"M S D Q Y", "M S Y", "Y", "Y"}, {"D S M Q Y", "M S Y", "Y", "Y"}},
    {M | Y, {"M S Y", "Y", "Y", "Y"}, {"M S Y", "Y", "Y", "Y"}},
    {Y, {"Y", "Y", "Y", "Y"}, {"Y", "Y", "Y", "Y"}},
    {kYearRangeSet, {"Y K Y2", "Y", "Y", "Y"}, {"Y K Y2", "Y", "Y", "Y"}},
    {M | D, {"M S D", "M", "M", "M"}, {"D S M", "M", "M", "M"}},
    {M, {"M", "M", "M", "M"}, {"M", "M", "M", "M"}},
};

// The rows above compiled into single-letter codes, indexed by part set.
struct Templates {
  // Twelve is just enough: the longest template, two full dates, compiles to the eleven letters
  // msdqykMsDqY plus the terminator. A longer row needs a larger array.
  char codes[kYearRangeSet + 1][2][4][12];  // [set][day first][level]
  bool present[kYearRangeSet + 1];
};

void compile(const char* spelled, char* out) {
  int n = 0;
  for (const char* p = spelled; *p != '\0';) {
    while (*p == ' ') ++p;
    if (*p == '\0') break;
    // "M S D K D2" becomes msdkD: blanks are dropped, and a 2 after a letter makes it a capital. A
    // letter not listed here turns into a year, so a misspelled row goes unnoticed.
    char code = *p == 'K'   ? 'k'
                : *p == 'S' ? 's'
                : *p == 'Q' ? 'q'
                : *p == 'M' ? 'm'
                : *p == 'D' ? 'd'
                            : 'y';
    if (p[1] == '2') {
      code = static_cast<char>(code - 'a' + 'A');  // the second part
      ++p;
    }
    ++p;
    out[n++] = code;
  }
  out[n] = '\0';
}

const Templates& templates() {
  // Built on the first call and kept. Zero initialization leaves present false for sets without a
  // row.
  static const Templates compiled = [] {
    Templates t{};
    for (const TemplateRow& row : kTemplateRows) {
      t.present[row.set] = true;
      for (int level = 0; level < 4; ++level) {
        compile(row.month_first[level], t.codes[row.set][0][level]);
        compile(row.day_first[level], t.codes[row.set][1][level]);
      }
    }
    return t;
  }();
  return compiled;
}

// One part's text: a name of the vocabulary or the identifier table, or digits of its own.
struct PartText {
  // After Number, text points into this same object, so a copied PartText would still point at the
  // original's digits. Fill and read the parts in place.
  char digits[12] = {};
  const char* text = "";
  void Number(unsigned value, int min_digits) {
    decimal(digits, value, min_digits);
    text = digits;
  }
};

struct Parts {
  PartText month, month2, day, day2, year, year2;
};

void month_text(PartText& out, unsigned month, DateFormatWord format) {
  if (month == 0) return;
  // For numeric months the short-month flag means two digits: March is "03" with it and "3"
  // without.
  if (format & kDateFmtNumericMonth) {
    out.Number(month, (format & kDateFmtShortMonth) ? 2 : 1);
    return;
  }
  if (month > 12) return;
  const bool full = (format & kDateFmtShortMonth) == 0;
  // Months start at 1, so labels 545 to 556 serve as the full names and 617 to 628 as the short
  // ones.
  out.text = (format & kDateFmtEnglishMonths) ? Label((full ? 544 : 616) + static_cast<int>(month))
                                              : date_month_name(static_cast<int>(month), full);
}

// A year is double-dated (written as the earlier year, a separator and the later year's last
// two digits) only where the parser reads it back: up to the file's cut-off year, in the season
// of 1 January to 24 March, and only when the earlier year is itself a valid year (the parser
// refuses a double year under 100, so the year 100 is written plainly).
bool double_dated(unsigned year, unsigned month, unsigned day, FamilyFile* file) {
  if (year <= kDateMinYear || file == nullptr || Wrapper_Callbacks().cutoff_year == nullptr) {
    return false;
  }
  if (year > Wrapper_Callbacks().cutoff_year(file)) return false;
  // March without a day has day 0, passes this test and is double-dated too.
  return month == 1 || month == 2 || (month == 3 && day <= 24);
}

void year_text(PartText& out, unsigned year, bool double_year, DateFormatWord format) {
  if (year == 0) return;
  if (!double_year) {
    out.Number(year, 1);
    return;
  }
  // 1700 is written 1699/00: the earlier year, then 1700 % 100 in two digits. Where the slash
  // already separates the parts of the date, a hyphen is used so that the two stay distinct.
  const int n = decimal(out.digits, year - 1, 1);
  out.digits[n] = ((format & kDateFmtSeparatorMask) >> kDateFmtSeparatorShift) == 1 ? '-' : '/';
  decimal(out.digits + n + 1, year % 100, 2);
  out.text = out.digits;
}

const char* separator_text(DateFormatWord format) {
  static const char* const kSeparators[4] = {" ", "/", "-", "."};
  return kSeparators[(format & kDateFmtSeparatorMask) >> kDateFmtSeparatorShift];
}

void connector_text(Text& text, DateFormatWord format) {
  const unsigned which = (format & kDateFmtConnectorMask) >> kDateFmtConnectorShift;
  text.Add(" ");
  switch (which) {
    case 0:
      text.Add("-");
      break;
    case 1:
      text.Add(date_word(kDateWordFirstConnector));
      break;
    case 2:
      text.Add(date_word(kDateWordFirstConnector + 1));
      break;
    default:
      text.Add("&");
      break;
  }
  // The second connector word gets no blank here, so the next part follows it directly.
  if (which != 2) text.Add(" ");
}

void first_three(Text& text, int word) {
  const char* w = date_word(word);
  // strnlen stops at three bytes, so a shorter word goes in whole.
  text.Add(w, strnlen(w, 3));
  text.Add(". ");
}

void qualifier_text(Text& text, FamilyFile* file, unsigned kind, DateFormatWord format) {
  if (kind == kDateTwoPart) kind = kDateExact;  // a kind-6 date without a second part
  if (kind > kDateAfter) return;
  const bool short_words = (format & kDateFmtShortQualifier) != 0;
  // An about-date can take its word from the file, provided there is a file and a callback and the
  // English-months flag is off; a null answer falls through to the vocabulary. The blank is added
  // for this word only, as vocabulary words go in as they stand.
  if (kind == kDateAbout && file != nullptr && !(format & kDateFmtEnglishMonths) &&
      Wrapper_Callbacks().global_string != nullptr) {
    const char* preferred = Wrapper_Callbacks().global_string(file, short_words ? 165 : 164);
    if (preferred != nullptr) {
      text.Add(preferred);
      text.Add(" ");
      return;
    }
  }
  // The full words sit in the vocabulary at the kind's own number, so the plain 2 gives the third
  // kind the same word in both forms. The test for kinds above kDateAfter keeps the index within
  // these four.
  static const int kShortWords[4] = {kDateWordBeforeShort, kDateWordAboutShort, 2,
                                     kDateWordAfterShort};
  text.Add(date_word(short_words ? kShortWords[kind] : static_cast<int>(kind)));
}

void finish_case(Text& text, DateFormatWord format) {
  if (format & kDateFmtUpperCase) {
    text.Upper();
  } else if (format & kDateFmtLowerCase) {
    text.Lower();
  }
}

// Status dates and estimated ranges.
char* second_writer(std::uint32_t low, std::uint32_t high, char* buffer, std::uint16_t size,
                    DateFormatWord format) {
  buffer[0] = '\0';
  if (low == kDateEmptyLow || size < kMinBuffer) return buffer;
  Text text;
  if ((low & 7) == kDateEstimatedRange) {
    // The two years are 12 bits each. A first year under 100 is written as the before word and the
    // last year, a last year of 4095 as the after word and the first: 1850 to 4095 shows only
    // 1850.
    const unsigned first = low >> 20, last = (low >> 4) & 0xFFF;
    text.Add(date_word(kDateWordEstimated));
    if (first < kDateMinYear) {
      text.Add(date_word(kDateWordBeforeShort));
      text.AddNumber(last);
    } else if (last < kDateMaxYear) {
      text.AddNumber(first);
      if (first != last) {
        text.Add("-");
        text.AddNumber(last);
      }
    } else {
      text.Add(date_word(kDateWordAfterShort));
      text.AddNumber(first);
    }
  } else {
    const unsigned code = DateGetMonth(low, high);
    // Sixteen codes in a row map to sixteen words in a row, 13 to the first and 28 to the last. A
    // code that fits no branch leaves the text empty.
    if (code >= 13 && code <= 28) {
      text.Add(date_word(kDateWordFirstStatus + static_cast<int>(code) - 13));
    } else if (code == kDateStatusUnknown) {
      text.Add(date_word(kDateWordUnknown));
      // Of the status words, this one alone follows the case flags.
      finish_case(text, format);
    } else if (code == kDateStatusPrivate) {
      text.Add(date_word(kDateWordPrivate));
    }
  }
  text.CopyTo(buffer, size);
  return buffer;
}

}  // namespace

char* DateToStringFormat(FamilyFile* file, std::uint32_t low, std::uint32_t high, char* buffer,
                         std::uint16_t buffer_size, DateFormatWord format) {
  if (buffer == nullptr || buffer_size == 0) return buffer;
  const unsigned kind = low & 7;
  if (DateIsLDS(low, high) || kind == kDateEstimatedRange) {
    return second_writer(low, high, buffer, buffer_size, format);
  }
  // Emptied first, so that each early return below leaves a valid string.
  buffer[0] = '\0';
  if (low == kDateEmptyLow || buffer_size < kMinBuffer) return buffer;

  Text text;
  Parts parts;
  int set = 0;
  if (kind == kDateYearRange) {
    const unsigned first = low >> 20, last = (low >> 4) & 0xFFF;
    // A range with an open end, or with both years the same, has only one year to show and
    // bypasses the templates: 1850 to 1850 becomes the range word and 1850.
    if (first < kDateMinYear || last >= kDateMaxYear || first == last) {
      text.Add(date_word(kDateWordYearRange));
      if (first < kDateMinYear) {
        text.Add(date_word(kDateWordBeforeShort));
        text.AddNumber(last);
      } else if (last >= kDateMaxYear) {
        text.Add(date_word(kDateWordAfterShort));
        text.AddNumber(first);
      } else {
        text.AddNumber(first);
      }
      text.CopyTo(buffer, buffer_size);
      return buffer;
    }
    parts.year.Number(first, 1);
    parts.year2.Number(last, 1);
    set = kYearRangeSet;
  } else {
    const bool two_part = kind == kDateTwoPart && (high & 7) == 1;
    // Without the marker 1 the second half counts as zero, so none of its parts enter the set.
    const std::uint32_t second = two_part ? high : 0;
    const unsigned month = (low >> 9) & 0x7F, day = (low >> 3) & 0x3F, year = low >> 16;
    const unsigned month2 = (second >> 9) & 0xF, day2 = (second >> 3) & 0x3F, year2 = second >> 16;
    month_text(parts.month, month, format);
    month_text(parts.month2, month2, format);
    const bool two_digit_day = (format & kDateFmtTwoDigitDay) != 0;
    if (day != 0) parts.day.Number(day, two_digit_day ? 2 : 1);
    if (day2 != 0) parts.day2.Number(day2, two_digit_day ? 2 : 1);
    // A part with a day and no month is in the other part's month, as the parser reads it.
    bool double1 = double_dated(year, month != 0 || day == 0 ? month : month2, day, file);
    const bool double2 = double_dated(year2, month2 != 0 || day2 == 0 ? month2 : month, day2, file);
    // A year that both parts share is written once, after the second part, and is read with
    // that part: it is double-dated only when that part lies in the season too.
    if (year2 == 0 && month2 != 0) double1 = double1 && double_dated(year, month2, day2, file);
    year_text(parts.year, year, double1, format);
    year_text(parts.year2, year2, double2, format);
    if (month != 0) set |= kHasMonth;
    if (day != 0) set |= kHasDay;
    if (year != 0) set |= kHasYear;
    if (month2 != 0) set |= kHasMonth2;
    if (day2 != 0) set |= kHasDay2;
    // A repeated year is dropped unless the two would look different: 1 February 1700 to 5 May
    // 1700, with double dating in force, keeps both, as 1699/00 and 1700.
    if (year2 != 0 && (year2 != year || double1 != double2)) set |= kHasYear2;
  }
  const Templates& table = templates();
  if (!table.present[set]) return buffer;

  const unsigned order = format & kDateFmtOrderMask;
  // Only the number of shortening bits counts, not which they are: any single one gives level 1.
  int level = std::popcount(format & (kDateFmtShorten1 | kDateFmtShorten2 | kDateFmtShorten3));
  if (order & kDateFmtYearOnlyStage) level = 3;

  if (DateIsRange(low, high)) {
    // A range gets its opening word only when nothing has been shortened, and word-field values
    // from 2 up have none. Other dates keep their qualifier through level 1.
    const bool no_prefix = (format & (kDateFmtShorten1 | kDateFmtShorten2 | kDateFmtShorten3 |
                                      kDateFmtNoRangePrefix)) != 0 ||
                           (order & kDateFmtYearOnlyStage) != 0;
    const unsigned word = (format & kDateFmtRangeWordMask) >> kDateFmtRangeWordShift;
    if (!no_prefix && word < 2)
      first_three(text, word == 0 ? kDateWordRangeOpen : kDateWordRangeOpenAlt);
  } else if (level < 2) {
    qualifier_text(text, file, kind, format);
  }

  const char* separator = separator_text(format);
  const bool plain_blank =
      (format & kDateFmtSeparatorMask) == 0 && !(format & kDateFmtNumericMonth);
  // Any nonzero order, the year-only stage included, selects the day-first column.
  for (const char* c = table.codes[set][order != 0 ? 1 : 0][level]; *c != '\0'; ++c) {
    switch (*c) {
      case 'm':
        text.Add(parts.month.text);
        break;
      case 'd':
        text.Add(parts.day.text);
        break;
      case 'y':
        text.Add(parts.year.text);
        break;
      case 'M':
        text.Add(parts.month2.text);
        break;
      case 'D':
        text.Add(parts.day2.text);
        break;
      case 'Y':
        text.Add(parts.year2.text);
        break;
      case 'k':
        connector_text(text, format);
        break;
      case 's':
        text.Add(separator);
        break;
      case 'q':
        // This code stands before a year. With month names and blank separators it gives a comma
        // month first, as in March 4, 1850, and a blank day first. Otherwise it is the ordinary
        // separator, as in 3/4/1850.
        if (!plain_blank) {
          text.Add(separator);
        } else {
          text.Add(order == 0 ? ", " : " ");
        }
        break;
    }
  }
  finish_case(text, format);
  text.CopyTo(buffer, buffer_size);
  return buffer;
}

// Answers for one part by itself; DateToStringFormat can still write a shared year plainly when
// the second part lies outside the season.
bool DateIsDoubleDated(FamilyFile* file, unsigned year, unsigned month, unsigned day) {
  return double_dated(year, month, day, file);
}

char* DateToString(FamilyFile* file, std::uint32_t low, std::uint32_t high, char* buffer,
                   std::uint16_t buffer_size) {
  const DateFormatFn fetch = Wrapper_Callbacks().date_format;
  // Without the callback the format is 0: month first, full month names, blanks between parts and
  // a hyphen as connector.
  return DateToStringFormat(file, low, high, buffer, buffer_size,
                            fetch != nullptr ? fetch(file) : 0);
}

DateFormatWord DateNewFormat(DateFormatWord format, std::uint16_t steps, int query_kind,
                             int* flag) {
  // Each step sets the first of these bits still clear. From 0, three steps shorten the qualifier
  // and the month and drop the range prefix; the fourth brings level 1, the sixth level 3, and a
  // seventh switches to the year-only stage.
  static const DateFormatWord kSteps[] = {kDateFmtShortQualifier, kDateFmtShortMonth,
                                          kDateFmtNoRangePrefix,  kDateFmtShorten3,
                                          kDateFmtShorten2,       kDateFmtShorten1};
  for (unsigned step = 0; step < steps; ++step) {
    bool changed = false;
    for (DateFormatWord bit : kSteps) {
      if (!(format & bit)) {
        format |= bit;
        changed = true;
        break;
      }
    }
    if (!changed && (format & kDateFmtOrderMask) != kDateFmtYearOnlyStage) {
      // Overwriting the order bits loses nothing, since the level 3 templates are the same month
      // first and day first.
      format = (format & ~kDateFmtOrderMask) | kDateFmtYearOnlyStage;
      changed = true;
    }
    if (!changed) break;
  }
  if (flag != nullptr) {
    const bool year_only = (format & kDateFmtOrderMask) == kDateFmtYearOnlyStage;
    // For kind 0 the flag tells that the last stage is reached; for other kinds, that the format
    // is short of that stage and neither qualifier nor month is shortened.
    if (query_kind == 0) {
      *flag = year_only;
    } else {
      *flag = !year_only && !(format & kDateFmtShortQualifier) && !(format & kDateFmtShortMonth);
    }
  }
  return format;
}

// Only 1 asks for the full name; any other value, such as 2, gives the short one.
const char* DateMonthString(int month, int full) { return date_month_name(month, full == 1); }

const char* DateDayString(int weekday, int full) { return date_day_name(weekday, full == 1); }
