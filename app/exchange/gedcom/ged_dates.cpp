#include "app/exchange/gedcom/ged_dates.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "wrapper/date_format.h"
#include "wrapper/date_parse.h"

namespace {

constexpr const char* kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                   "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
// The program's own words, English months, for the phrases: the import reads them back.
constexpr DateFormatWord kPhraseFormat = kDateFmtEnglishMonths;
constexpr std::uint16_t kDateTextChars = 64;

std::vector<std::string> Words(const std::string& text) { return GedText_Words(text); }
std::string Join(const std::vector<std::string>& words) { return GedText_Join(words); }

bool AllDigits(const std::string& word) {
  return !word.empty() &&
         std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The value as the comparison sees it: upper case, single blanks, numbers without leading zeros.
std::string Canonical(const std::string& value) {
  // Most values are written so already ("12 MAR 1850"): they are taken as they are.
  bool already = !value.empty() && value.front() != ' ' && value.back() != ' ';
  for (std::size_t i = 0; i < value.size() && already; ++i) {
    const char c = value[i];
    const bool word_start = i == 0 || value[i - 1] == ' ';
    already = (c >= 'A' && c <= 'Z') || (c >= '1' && c <= '9') || (c == '0' && !word_start) ||
              (c == ' ' && value[i - 1] != ' ');
  }
  if (already) return value;
  std::string upper = value;
  for (char& c : upper) {
    if (c == '\t') c = ' ';
    c = char(std::toupper(static_cast<unsigned char>(c)));
  }
  std::vector<std::string> words = Words(upper);
  for (std::string& word : words) {
    if (AllDigits(word)) {
      const std::size_t nonzero = word.find_first_not_of('0');
      word = nonzero == std::string::npos ? "0" : word.substr(nonzero);
    }
  }
  return Join(words);
}

// The value without the punctuation the reading passes over.
std::string Loose(const std::string& canonical) {
  std::string text = canonical;
  for (char& c : text) {
    if (c == ',' || c == '_') c = ' ';
  }
  return Join(Words(text));
}

// The value in GEDCOM's own spelling where a file wrote the same date another common way: a
// month named in full or with a dot ("29 December 1812", "Sept. 1812") is its three letters, and
// a double year whose later year is written whole ("12 MAR 1637/1638") keeps that year's last
// two digits. Such a value says nothing the stored date does not hold; any other word stays.
std::string GedcomSpelling(const std::string& canonical) {
  static constexpr const char* kFullMonths[] = {"JANUARY",   "FEBRUARY", "MARCH",    "APRIL",
                                                "MAY",       "JUNE",     "JULY",     "AUGUST",
                                                "SEPTEMBER", "OCTOBER",  "NOVEMBER", "DECEMBER"};
  std::vector<std::string> words = Words(canonical);
  for (std::string& word : words) {
    // A comma after the month stays for the reading to pass over; a dot goes.
    const bool comma = word.size() > 3 && word.back() == ',';
    std::string bare = comma ? word.substr(0, word.size() - 1) : word;
    const bool dot = bare.size() > 3 && bare.back() == '.';
    if (dot) bare.pop_back();
    for (int m = 0; m < 12; ++m) {
      if (bare == kFullMonths[m] || (dot && bare == kMonths[m]) || (m == 8 && bare == "SEPT")) {
        word = std::string(kMonths[m]) + (comma ? "," : "");
      }
    }
    const std::size_t slash = word.find('/');
    if (slash == 4 && word.size() == 9 && AllDigits(word.substr(0, 4)) &&
        AllDigits(word.substr(5))) {
      if (std::stoi(word.substr(5)) == std::stoi(word.substr(0, 4)) + 1) word.erase(5, 2);
    }
  }
  return Join(words);
}

// The text the reading parses: in GEDCOM a slash between two numbers with no month named is a
// double year ("1700/01", "ABT 1103/1104"), never a year and a month, so such a value is read
// in its first year; the comparison with the value then keeps the value as written.
std::string YearOnlyAsFirstYear(const std::string& canonical) {
  std::vector<std::string> words = Words(canonical);
  for (const std::string& word : words) {
    const std::string bare =
        !word.empty() && word.back() == ',' ? word.substr(0, word.size() - 1) : word;
    if (std::find(std::begin(kMonths), std::end(kMonths), bare) != std::end(kMonths)) {
      return canonical;
    }
  }
  for (std::string& word : words) {
    const std::size_t slash = word.find('/');
    if (slash != std::string::npos && slash >= 3 && AllDigits(word.substr(0, slash)) &&
        AllDigits(word.substr(slash + 1))) {
      word.resize(slash);
    }
  }
  return Join(words);
}

// The numbers a text names, each as the runs of digits it is written with: a double year
// ("1637/38") is one number of two runs, either of which a date may hold.
std::vector<std::vector<std::string>> Numbers(const std::string& text) {
  std::vector<std::vector<std::string>> numbers;
  std::vector<std::string> number;
  std::string run;
  const std::string padded = text + ' ';
  for (std::size_t i = 0; i < padded.size(); ++i) {
    const char c = padded[i];
    if (c >= '0' && c <= '9') {
      if (!(run.empty() && c == '0')) run += c;
      continue;
    }
    if (!run.empty()) number.push_back(run);
    run.clear();
    const bool joins = c == '/' && !number.empty() && i + 1 < padded.size() &&
                       padded[i + 1] >= '0' && padded[i + 1] <= '9';
    if (!joins && !number.empty()) {
      numbers.push_back(number);
      number.clear();
    }
  }
  return numbers;
}

// Whether the date's text holds each number the value names (a double year by either year; its
// second year may be written with its last digits only).
bool HoldsEveryNumber(const std::string& value, const std::string& date) {
  std::vector<std::string> held;
  for (const auto& number : Numbers(date)) held.insert(held.end(), number.begin(), number.end());
  const auto has = [&](const std::string& run) {
    return std::find(held.begin(), held.end(), run) != held.end();
  };
  for (const auto& number : Numbers(value)) {
    bool found = has(number[0]);
    for (std::size_t i = 1; i < number.size() && !found; ++i) {
      const std::string& first = number[0];
      const std::string& later = number[i];
      found = has(later) || (later.size() < first.size() &&
                             has(first.substr(0, first.size() - later.size()) + later));
    }
    if (!found) return false;
  }
  return true;
}

// A day, month and year; with a file, a year the file double-dates is written in GEDCOM's dual
// form ("5 JAN 1699/00" for 5 January 1700 under a cut-off of 1752 or later).
std::string Part(FamilyFile* file, unsigned year, unsigned month, unsigned day) {
  std::string text;
  if (day != 0) text = std::to_string(day) + ' ';
  if (month >= 1 && month <= 12) text += std::string(kMonths[month - 1]) + ' ';
  if (!DateIsDoubleDated(file, year, month, day)) return text + std::to_string(year);
  const unsigned later = year % 100;
  return text + std::to_string(year - 1) + '/' + (later < 10 ? "0" : "") + std::to_string(later);
}

std::string Phrase(FamilyFile* file, PackedDate date) {
  char text[kDateTextChars + 1] = {};
  DateToStringFormat(file, date_low(date), date_high(date), text, sizeof text, kPhraseFormat);
  std::string phrase;
  if (text[0] == '\0') return phrase;
  phrase.reserve(std::strlen(text) + 2);
  phrase += '(';
  phrase += text;
  phrase += ')';
  return phrase;
}

// The DATE value of a date, unchecked: the grammar's form where it has one, else a phrase.
// simple: the form is one the reading gives back without fail. Without a file no year is
// double-dated.
std::string Candidate(FamilyFile* file, PackedDate date, bool* simple) {
  *simple = false;
  const std::uint32_t low = date_low(date), high = date_high(date);
  if (low == kDateEmptyLow || low == 0) return {};
  const unsigned kind = low & 7;
  if (kind == kDateYearRange || kind == kDateEstimatedRange) {
    const unsigned first = low >> 20, last = (low >> 4) & 0xFFF;
    if (first == 0 || first < kDateMinYear) return Phrase(file, date);
    if (kind == kDateEstimatedRange) {
      return first == last ? "EST " + std::to_string(first) : Phrase(file, date);
    }
    return first == last ? std::to_string(first)
                         : "BET " + std::to_string(first) + " AND " + std::to_string(last);
  }
  const unsigned year = low >> 16, month = (low >> 9) & 0x7F, day = (low >> 3) & 0x3F;
  if (month > 12 || year < kDateMinYear) return Phrase(file, date);
  if (kind == kDateTwoPart) {
    if ((high & 7) != 1) return Phrase(file, date);
    const unsigned year2 = high >> 16, month2 = (high >> 9) & 0xF, day2 = (high >> 3) & 0x3F;
    return "BET " + Part(file, year, month, day) + " AND " +
           Part(file, year2 != 0 ? year2 : year, month2 != 0 ? month2 : month, day2);
  }
  if (high != 0) return Phrase(file, date);
  *simple = true;
  static constexpr const char* kPrefix[] = {"BEF ", "ABT ", "", "AFT "};
  return kPrefix[kind] + Part(file, year, month, day);
}

// A date the program's parser reads from the text (lenient: commas and underscores are tried
// away, a double year cut at its slash); the empty date when it reads none, or a year under 100.
// The value is read in GEDCOM's terms, not the file's: no day-first order of the user's display
// format, and a dual year stands whatever the file's cut-off year.
PackedDate Lenient(std::string value) {
  int code = 0;
  PackedDate date = DateFromString(nullptr, value.c_str(), 0, 1, &code);
  if (code == kDateNotUnderstood) {
    value.erase(
        std::remove_if(value.begin(), value.end(), [](char c) { return c == ',' || c == '_'; }),
        value.end());
    value.erase(0, std::min(value.size(), value.find_first_not_of(' ')));
    code = 0;
    date = DateFromString(nullptr, value.c_str(), 0, 1, &code);
  }
  const auto empty = [](PackedDate d) { return date_low(d) == kDateEmptyLow; };
  if (code == 0 && !empty(date))
    date = DateValidate(nullptr, date_low(date), date_high(date), &code);
  if (code == kDateBadMonth || code == kDateBadDoubleYear || code == kDateDoubleYearOutOfSeason) {
    const std::size_t cut = value.find_first_of("/-");
    if (cut != std::string::npos) {
      value.resize(cut);
      code = 0;
      date = DateFromString(nullptr, value.c_str(), 0, 1, &code);
      if (code == 0 && !empty(date)) {
        date = DateValidate(nullptr, date_low(date), date_high(date), &code);
      }
    }
  }
  return code == kDateOk ? date : DateEmpty();
}

// GEDCOM's words in the program's: the parser reads its own vocabulary.
PackedDate Grammar(const std::string& canonical) {
  static constexpr struct {
    const char* gedcom;
    const char* own;
  } kWords[] = {{"ABT", "about"},  {"CAL", "calculated"}, {"EST", "est."},
                {"BEF", "before"}, {"AFT", "after"},      {"BET", "between"},
                {"AND", "and"},    {"FROM", "from"},      {"TO", "to"}};
  std::vector<std::string> words = Words(canonical);
  for (std::string& word : words) {
    for (const auto& w : kWords) {
      if (word == w.gedcom) word = w.own;
    }
  }
  return Lenient(Join(words));
}

bool IsEmpty(PackedDate date) { return date_low(date) == kDateEmptyLow || date_low(date) == 0; }

// Words that stand for a status but are none of the parser's.
PackedDate StatusWord(const std::string& canonical) {
  if (canonical == "DECEASED" || canonical == "(DECEASED)" || canonical == "DEAD") {
    return DateSet(0, kDateStatusDeadA, 0, kDateExact);
  }
  return DateEmpty();
}

}  // namespace

std::vector<std::string> GedText_Words(const std::string& text) {
  std::vector<std::string> words;
  std::size_t p = 0;
  while (p < text.size()) {
    while (p < text.size() && text[p] == ' ') ++p;
    const std::size_t start = p;
    while (p < text.size() && text[p] != ' ') ++p;
    if (p > start) words.push_back(text.substr(start, p - start));
  }
  return words;
}

std::string GedText_Join(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) {
    if (!text.empty()) text += ' ';
    text += word;
  }
  return text;
}

std::string GedDate_Text(FamilyFile* file, PackedDate date) {
  bool simple = false;
  std::string text = Candidate(file, date, &simple);
  if (simple || text.empty()) return text;
  // A form the reading might take otherwise is checked; a phrase stands where it would.
  if (GedDate_Read(file, text.c_str()).date == date) return text;
  return Phrase(file, date);
}

PackedDate GedDate_Happened(bool death, bool marriage) {
  const unsigned status =
      death ? kDateStatusDeadA : (marriage ? kDateStatusMarried : kDateStatusUnknown);
  return DateSet(0, std::uint16_t(status), 0, kDateExact);
}

GedDateReading GedDate_Read(FamilyFile* file, const char* value) {
  GedDateReading reading;
  reading.date = DateEmpty();
  std::string written = value != nullptr ? value : "";
  while (!written.empty() && (written.back() == ' ' || written.back() == '\t')) written.pop_back();
  written.erase(0, std::min(written.size(), written.find_first_not_of(" \t")));
  std::string canonical = Canonical(written);
  if (canonical.empty()) return reading;
  const PackedDate status = StatusWord(canonical);
  if (!IsEmpty(status)) {
    reading.date = status;
    return reading;
  }
  bool keep = false;
  // A calendar escape: the Gregorian one says nothing a stored date does not; a Julian date is
  // stored as its numbers with the calendar kept in the text; the other calendars' months are
  // none a stored date knows.
  if (canonical.rfind("@#D", 0) == 0) {
    const std::size_t end = canonical.find('@', 3);
    const std::string calendar = end == std::string::npos ? "" : canonical.substr(3, end - 3);
    if (calendar != "GREGORIAN" && calendar != "JULIAN") {
      reading.kept = written;
      return reading;
    }
    keep = calendar == "JULIAN";
    canonical = end + 1 < canonical.size() ? Canonical(canonical.substr(end + 1)) : "";
  }
  canonical = GedcomSpelling(canonical);
  if (canonical.empty()) return reading;
  for (const std::string& word : Words(canonical)) {
    if (word == "B.C." || word == "BC" || word == "BCE" || word == "B.C") {
      reading.kept = written;
      return reading;
    }
  }
  PackedDate date = DateEmpty();
  if (canonical.front() == '(' && canonical.back() == ')') {
    date = Lenient(canonical.substr(1, canonical.size() - 2));
  } else if (canonical.rfind("INT ", 0) == 0) {
    // The interpreted date is stored; its phrase stays in the text.
    date = Grammar(YearOnlyAsFirstYear(canonical.substr(4, canonical.find('(') - 4)));
    keep = true;
  } else {
    date = Grammar(YearOnlyAsFirstYear(canonical));
  }
  if (IsEmpty(date)) {
    reading.kept = written;
    return reading;
  }
  // The value is the export's own form, with or without the dual year the file would write.
  bool simple = false;
  const std::string again = Canonical(Candidate(file, date, &simple));
  const std::string plain = Canonical(Candidate(nullptr, date, &simple));
  const auto same = [&](const std::string& form) {
    return form == canonical || Loose(form) == Loose(canonical);
  };
  if (!keep && (same(again) || same(plain))) {
    reading.date = date;
    return reading;
  }
  // The date is stored only where it holds every number the value names: a year under 100 read
  // as a month, or a day as a year, would be a date the value never said.
  if (!HoldsEveryNumber(canonical, again + ' ' + plain)) {
    reading.kept = written;
    return reading;
  }
  reading.date = date;
  reading.kept = written;
  return reading;
}
