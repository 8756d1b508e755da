#include "wrapper/date_vocabulary.h"

#include <cstring>
#include <string>

#include "platform/win/nls.h"
#include "wrapper/error.h"
#include "wrapper/label_table.h"
#include "wrapper/locale.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kLabelFullMonths = 545;
constexpr int kLabelShortMonths = 617;

using Name = char[kDateNameMax + 1];

// Copies at most `max` characters: a text longer than its slot is cut, never overrun.
void keep(char* slot, const char* text, int max) {
  std::size_t n = text != nullptr ? std::strlen(text) : 0;
  if (n > static_cast<std::size_t>(max)) n = max;
  if (n != 0) std::memcpy(slot, text, n);
  slot[n] = '\0';
}

// A name from the user's locale: its length is asked until the locale answers, then the name is
// fetched until that succeeds, raising 608 (retryable) each time it does not. The whole name is
// fetched and then cut to its slot, so a long name cannot make the fetch fail forever.
void locale_name(LCTYPE type, char* slot) {
  for (;;) {
    int needed;
    while ((needed = GetLocaleInfo(LOCALE_USER_DEFAULT, type, nullptr, 0)) <= 0) {
      Error(kErrLocale, 1);
    }
    std::string name(static_cast<std::size_t>(needed), '\0');
    if (GetLocaleInfo(LOCALE_USER_DEFAULT, type, name.data(), needed) > 0) {
      keep(slot, name.c_str(), kDateNameMax);
      return;
    }
    Error(kErrLocale, 1);
  }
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

// Case mapping in the program locale. Until the vocabulary is built from the locale it holds the
// code page's own case pairs (set before any code runs), so that case mapping never depends on
// set-up order.
constexpr CaseTables kDefaultCase = build_case_tables();
CaseTables letter_case = kDefaultCase;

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

void reset(Vocabulary& v) {
  std::memset(&v, 0, sizeof v);
  letter_case = kDefaultCase;
}

void prepare(WordTable& table, const char* text) {
  PreparedWord& w = table.words[table.count++];
  std::size_t length = std::strlen(text);
  if (std::strspn(text, " ") == length) {
    w.length = 0;
    return;
  }
  if (text[length - 1] == ' ') --length;
  for (std::size_t i = 0; i < length; ++i)
    w.upper[i] = letter_case.upper[static_cast<unsigned char>(text[i])];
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
    if (w.upper[i] != static_cast<char>(letter_case.upper[static_cast<unsigned char>(*p)])) break;
    ++n, ++i, ++p;
    last = p;
  }
  if (n == 0 || (n < w.need && !(i == w.length && *p == '\0'))) return 0;
  *end = last;
  return static_cast<int>(n);
}

}  // namespace

void Date_Initialize() {
  while (GetUserDefaultLCID() == 0) Error(kErrLocale, 1);
  Date_Uninitialize();
  Vocabulary& v = vocabulary;
  for (int c = 1; c < 256; ++c) {
    letter_case.upper[c] =
        static_cast<unsigned char>(Char_To(static_cast<char>(c), LCMAP_UPPERCASE));
    letter_case.lower[c] =
        static_cast<unsigned char>(Char_To(static_cast<char>(c), LCMAP_LOWERCASE));
  }
  for (int id = 0; id <= kDateWordLastConnector; ++id) {
    if (id <= kDateWordLastQualifier || id >= kDateWordFirstStatus) {
      keep(v.words[id], String_Load(id), word_limit(id));
    }
  }
  for (int full = 1; full >= 0; --full) {
    const int first_label = full ? kLabelFullMonths : kLabelShortMonths;
    for (int m = 0; m < 12; ++m) {
      locale_name((full ? LOCALE_SMONTHNAME1 : LOCALE_SABBREVMONTHNAME1) + m, v.month[full][m]);
      for (int set = 0; set < kDateLabelMonthSets; ++set) {
        keep(v.label_month[full][set][m], Label(first_label + 12 * set + m), kDateNameMax);
      }
    }
  }
  for (int full = 1; full >= 0; --full) {
    for (int d = 0; d < 7; ++d) {
      locale_name((full ? LOCALE_SDAYNAME1 : LOCALE_SABBREVDAYNAME1) + d, v.day[full][d]);
    }
  }
  prepare_tables(v);
}

void Date_Uninitialize() { reset(vocabulary); }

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
  const unsigned char first = letter_case.upper[static_cast<unsigned char>(in[0])];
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

unsigned char date_char_upper(unsigned char c) { return letter_case.upper[c]; }
unsigned char date_char_lower(unsigned char c) { return letter_case.lower[c]; }
