#include "wrapper/date_vocabulary.h"

#include <cstring>

#include "wrapper/label_table.h"

namespace {

// The texts of the date words, by string id. Words the formatter writes before a date carry their
// own trailing blank; parser-only words need none.
const char* const kWordTexts[kDateWordLastConnector + 1] = {
    // Qualifiers (0-20).
    "before ",      // 0  before
    "about ",       // 1  about
    "",             // 2  exact: nothing is written
    "after ",       // 3  after
    "",             // 4  year range: the range prefix says it
    "est. ",        // 5  estimated range
    "circa ",       // 6  about
    "ca ",          // 7  about
    "abt. ",        // 8  about, short
    "aft. ",        // 9  after, short
    "bef. ",        // 10 before, short
    "approx. ",     // 11 about
    "around ",      // 12 about
    "c. ",          // 13 about
    "calculated ",  // 14 about
    "cir. ",        // 15 about
    "near ",        // 16 about
    "probably ",    // 17 about
    "between ",     // 18 two-part
    "btw ",         // 19 two-part
    "from ",        // 20 two-part
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr,  // 21-31
    // Statuses (32-50): codes 13-25 ordinance statuses, 26-27 dead, 28 married, 30 unknown
    // (twice), 63 private. A longer word that begins like a shorter one comes first, since an
    // equal match goes to the later word.
    "BIC",         // 32 code 13
    "canceled",    // 33 code 14
    "child",       // 34 code 15
    "cleared",     // 35 code 16
    "completed",   // 36 code 17
    "DNS/CAN",     // 37 code 18
    "DNS",         // 38 code 19
    "infant",      // 39 code 20
    "pre-1970",    // 40 code 21
    "qualified",   // 41 code 22
    "stillborn",   // 42 code 23
    "submitted",   // 43 code 24
    "uncleared",   // 44 code 25
    "dead",        // 45 code 26
    "died young",  // 46 code 27
    "married",     // 47 code 28
    "unknown",     // 48 code 30
    "?",           // 49 code 30, read only
    "private",     // 50 code 63
    // Connectors (51-58).
    "and",  // 51 code 9, joins two parts
    "to ",  // 52 code 7, joins two parts
    "&",    // 53 code 8, joins two parts
    "/",    // 54 code 1
    ".",    // 55 code 2
    ",",    // 56 code 3
    "-",    // 57 code 4, day ranges
    "of",   // 58 code 6
};

const char* const kMonthFull[12] = {"January",   "February", "March",    "April",
                                    "May",       "June",     "July",     "August",
                                    "September", "October",  "November", "December"};
const char* const kMonthShort[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kDayFull[7] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                 "Friday", "Saturday", "Sunday"};
const char* const kDayShort[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

constexpr int kLabelFullMonths = 545;
constexpr int kLabelShortMonths = 617;

using Name = char[kDateNameMax + 1];

// A word as the parser compares it: upper-cased once, its length without one trailing blank, and
// the characters a match needs.
struct PreparedWord {
  char upper[kDateStatusMax + 1];
  std::uint8_t length;  // 0: a word of blanks or nothing, never matched
  std::uint8_t need;
};

constexpr int kMaxTableWords = 2 * 12 * kDateLabelMonthSets;
constexpr int kTableCount = 5;

struct WordTable {
  PreparedWord words[kMaxTableWords];
  int count;
  bool first[256];  // upper-cased first characters that can begin a match
};

struct Vocabulary {
  char words[kDateWordLastConnector + 1][kDateStatusMax + 1];
  Name month[2][12];  // [full][month - 1]
  Name label_month[2][kDateLabelMonthSets][12];
  Name day[2][7];
  WordTable tables[kTableCount];
};

Vocabulary vocabulary;

// Copies at most `max` characters: a text longer than its slot is cut, never overrun.
void keep(char* slot, const char* text, int max) {
  std::size_t n = text != nullptr ? std::strlen(text) : 0;
  if (n > static_cast<std::size_t>(max)) n = max;
  if (n != 0) std::memcpy(slot, text, n);
  slot[n] = '\0';
}

int word_limit(int id) {
  if (id <= kDateWordLastQualifier) return kDateQualifierMax;
  if (id < kDateWordFirstConnector) return kDateStatusMax;
  return kDateConnectorMax;
}

// Windows-1252 case pairs: ASCII, the Latin-1 letters and the four letters of 0x8A-0x9F.
struct CaseTables {
  unsigned char upper[256];
  unsigned char lower[256];
};

constexpr CaseTables build_case_tables() {
  CaseTables t{};
  for (int c = 0; c < 256; ++c) {
    t.upper[c] = t.lower[c] = static_cast<unsigned char>(c);
  }
  auto pair = [&t](int up, int low) {
    t.upper[low] = static_cast<unsigned char>(up);
    t.lower[up] = static_cast<unsigned char>(low);
  };
  for (int c = 'A'; c <= 'Z'; ++c) pair(c, c + 32);
  for (int c = 0xC0; c <= 0xDE; ++c) {
    if (c != 0xD7) pair(c, c + 32);
  }
  pair(0x8A, 0x9A);
  pair(0x8C, 0x9C);
  pair(0x8E, 0x9E);
  pair(0x9F, 0xFF);
  return t;
}

// Valid before the vocabulary exists, so that case mapping never depends on set-up order.
constexpr CaseTables kCase = build_case_tables();

void prepare(WordTable& table, const char* text) {
  PreparedWord& w = table.words[table.count++];
  std::size_t length = std::strlen(text);
  if (std::strspn(text, " ") == length) {
    w.length = 0;
    return;
  }
  if (text[length - 1] == ' ') --length;
  for (std::size_t i = 0; i < length; ++i)
    w.upper[i] = kCase.upper[static_cast<unsigned char>(text[i])];
  w.upper[length] = '\0';
  w.length = static_cast<std::uint8_t>(length);
  w.need = static_cast<std::uint8_t>(length < 3 ? length : 3);
  if (w.upper[0] == ' ') {
    for (bool& f : table.first) f = true;
  } else {
    table.first[static_cast<unsigned char>(w.upper[0])] = true;
  }
}

void prepare_tables(Vocabulary& v) {
  WordTable* t = v.tables;
  for (int id = kDateWordFirstConnector; id <= kDateWordLastConnector; ++id) {
    prepare(t[static_cast<int>(DateWordTable::kConnectors)], v.words[id]);
  }
  for (int id = kDateWordFirstStatus; id < kDateWordFirstConnector; ++id) {
    prepare(t[static_cast<int>(DateWordTable::kStatuses)], v.words[id]);
  }
  for (int id = 0; id <= kDateWordLastQualifier; ++id) {
    prepare(t[static_cast<int>(DateWordTable::kQualifiers)], v.words[id]);
  }
  for (int full = 1; full >= 0; --full) {
    for (int m = 0; m < 12; ++m)
      prepare(t[static_cast<int>(DateWordTable::kMonths)], v.month[full][m]);
    for (int set = 0; set < kDateLabelMonthSets; ++set) {
      for (int m = 0; m < 12; ++m) {
        prepare(t[static_cast<int>(DateWordTable::kAllMonths)], v.label_month[full][set][m]);
      }
    }
  }
}

// How many characters of the input match the word (0: no match); *end is then just past them.
int match(const PreparedWord& w, const char* in, const char** end) {
  std::size_t i = 0, n = 0;
  const char* p = in;
  const char* last = in;
  while (i < w.length && *p != '\0') {
    if (w.upper[i] == ' ') {
      while (i < w.length && w.upper[i] == ' ') ++i;
      while (*p == ' ') ++p;
      continue;
    }
    if (w.upper[i] != static_cast<char>(kCase.upper[static_cast<unsigned char>(*p)])) break;
    ++n, ++i, ++p;
    last = p;
  }
  if (n == 0 || (n < w.need && !(i == w.length && *p == '\0'))) return 0;
  *end = last;
  return static_cast<int>(n);
}

}  // namespace

void Date_Initialize() {
  Date_Uninitialize();
  Vocabulary& v = vocabulary;
  for (int id = 0; id <= kDateWordLastConnector; ++id)
    keep(v.words[id], kWordTexts[id], word_limit(id));
  for (int m = 0; m < 12; ++m) {
    keep(v.month[1][m], kMonthFull[m], kDateNameMax);
    keep(v.month[0][m], kMonthShort[m], kDateNameMax);
    for (int set = 0; set < kDateLabelMonthSets; ++set) {
      keep(v.label_month[1][set][m], Label(kLabelFullMonths + 12 * set + m), kDateNameMax);
      keep(v.label_month[0][set][m], Label(kLabelShortMonths + 12 * set + m), kDateNameMax);
    }
  }
  for (int d = 0; d < 7; ++d) {
    keep(v.day[1][d], kDayFull[d], kDateNameMax);
    keep(v.day[0][d], kDayShort[d], kDateNameMax);
  }
  prepare_tables(v);
}

void Date_Uninitialize() { std::memset(&vocabulary, 0, sizeof vocabulary); }

const char* date_word(int id) {
  if (id < 0 || id > kDateWordLastConnector) return "";
  return vocabulary.words[id];
}

const char* date_month_name(int month, bool full) {
  if (month < 1 || month > 12) return "";
  return vocabulary.month[full ? 1 : 0][month - 1];
}

const char* date_day_name(int weekday, bool full) {
  if (weekday < 1 || weekday > 7) return "";
  return vocabulary.day[full ? 1 : 0][weekday - 1];
}

const char* date_label_month_name(int set, int month, bool full) {
  if (set < 0 || set >= kDateLabelMonthSets || month < 1 || month > 12) return "";
  return vocabulary.label_month[full ? 1 : 0][set][month - 1];
}

int date_match_word(DateWordTable which, const char* in, const char** end) {
  const WordTable& table = vocabulary.tables[static_cast<int>(which)];
  const unsigned char first = kCase.upper[static_cast<unsigned char>(in[0])];
  if (!table.first[first]) return -1;
  int best = -1, best_n = 0;
  for (int i = 0; i < table.count; ++i) {
    const PreparedWord& w = table.words[i];
    if (w.length == 0 || (w.upper[0] != ' ' && static_cast<unsigned char>(w.upper[0]) != first)) {
      continue;
    }
    const char* stop;
    const int n = match(w, in, &stop);
    if (n > 0 && n >= best_n) best = i, best_n = n, *end = stop;
  }
  return best;
}

unsigned char date_char_upper(unsigned char c) { return kCase.upper[c]; }
unsigned char date_char_lower(unsigned char c) { return kCase.lower[c]; }
