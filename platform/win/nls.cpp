/*
 * Answers the Win32 calls for comparing and mapping strings, classifying characters and reading
 * locale settings from ICU's data. A locale number is resolved to a row of the table, and that
 * row's ICU name opens the collator, symbols or date format needed. The 8-bit calls convert to
 * UTF-16 and back around the same helpers, except that ASCII comparisons go straight to the
 * collator. Failures set the last error and return 0. The state shared between calls is the
 * collator cache, filled under a lock and never emptied.
 */
#include "platform/win/nls.h"

#include <unicode/calendar.h>
#include <unicode/coll.h>
#include <unicode/datefmt.h>
#include <unicode/dcfmtsym.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "platform/win/code_page.h"
#include "platform/win/process.h"

namespace {

constexpr DWORD kErrorInvalidParameter = 87;
constexpr DWORD kErrorInsufficientBuffer = 122;
// The same number as 0x0409, the answer when the environment names no locale of the table.
constexpr LCID kUsEnglish = 1033;

// The locales the program knows by number: the id, the ICU name and the country's calling code.
// The first row of a language is that language's default.
struct LocaleRow {
  // The low ten bits are the language and the bits above them the variant: 0x0809 is language
  // 0x09, variant 2.
  LCID lcid;
  // Also compared with the environment's locale name, so the spelling must stay language,
  // underscore, country.
  const char* icu;
  int calling_code;
};
// Searches stop at the first match, so the order of the rows decides what an unlisted variant
// gets: 0x2009 has no row and takes en_US, the first with language 0x09.
constexpr LocaleRow kLocales[] = {
    {0x0409, "en_US", 1},   {0x0809, "en_GB", 44},  {0x0C09, "en_AU", 61},
    {0x1009, "en_CA", 1},   {0x1409, "en_NZ", 64},  {0x1809, "en_IE", 353},
    {0x1C09, "en_ZA", 27},  {0x0407, "de_DE", 49},  {0x0807, "de_CH", 41},
    {0x0C07, "de_AT", 43},  {0x040C, "fr_FR", 33},  {0x080C, "fr_BE", 32},
    {0x0C0C, "fr_CA", 1},   {0x100C, "fr_CH", 41},  {0x0413, "nl_NL", 31},
    {0x0813, "nl_BE", 32},  {0x0C0A, "es_ES", 34},  {0x040A, "es_ES@collation=traditional", 34},
    {0x080A, "es_MX", 52},  {0x0410, "it_IT", 39},  {0x0810, "it_CH", 41},
    {0x0416, "pt_BR", 55},  {0x0816, "pt_PT", 351}, {0x041D, "sv_SE", 46},
    {0x081D, "sv_FI", 358}, {0x0406, "da_DK", 45},  {0x0414, "nb_NO", 47},
    {0x0814, "nn_NO", 47},  {0x040B, "fi_FI", 358}, {0x040F, "is_IS", 354},
    {0x0415, "pl_PL", 48},  {0x0405, "cs_CZ", 420}, {0x040E, "hu_HU", 36},
    {0x0408, "el_GR", 30},  {0x0419, "ru_RU", 7},   {0x041F, "tr_TR", 90},
    {0x0411, "ja_JP", 81},  {0x0804, "zh_CN", 86},  {0x0404, "zh_TW", 886},
    {0x0412, "ko_KR", 82},  {0x040D, "he_IL", 972}, {0x0401, "ar_SA", 966},
};

// Turns the ids that stand for "the current locale" into a real one; other ids pass unchanged,
// even those the table lacks.
LCID resolve(LCID lcid) {
  if (lcid == LOCALE_USER_DEFAULT || lcid == LOCALE_SYSTEM_DEFAULT || lcid == LOCALE_NEUTRAL) {
    return GetUserDefaultLCID();
  }
  return lcid;
}

// The mask drops the sort order kept above the low 16 bits. An exact row wins over one that shares
// only the language, and an unknown language gives null, for which callers need a default of their
// own.
const LocaleRow* row_of(LCID lcid) {
  lcid = resolve(lcid) & 0xFFFF;
  for (const LocaleRow& row : kLocales) {
    if (row.lcid == lcid) return &row;
  }
  for (const LocaleRow& row : kLocales) {
    if (PRIMARYLANGID(LANGID(row.lcid)) == PRIMARYLANGID(LANGID(lcid))) return &row;
  }
  return nullptr;
}

// The invariant locale is tested first because it has no row and would otherwise end up as en_US.
icu::Locale icu_locale(LCID lcid) {
  if ((lcid & 0xFFFF) == LOCALE_INVARIANT) return icu::Locale::getRoot();
  const LocaleRow* row = row_of(lcid);
  return icu::Locale(row != nullptr ? row->icu : "en_US");
}

// The 0 serves both kinds of caller: no length or result for those returning int, FALSE for those
// returning BOOL.
int fail(DWORD error) {
  SetLastError(error);
  return 0;
}

// One collator for each locale and strength; building one is costly.
icu::Collator* collator(LCID lcid, DWORD flags) {
  static std::mutex lock;
  static std::map<std::pair<LCID, DWORD>, std::unique_ptr<icu::Collator>> cache;
  // Only the flags that change how a collator is set up go into the key, so that calls differing
  // in others share one.
  const DWORD kept = flags & (NORM_IGNORECASE | NORM_IGNORENONSPACE | NORM_IGNORESYMBOLS);
  // The id is resolved before it becomes a key: LOCALE_USER_DEFAULT and the number it stands for
  // share an entry, and a changed environment leads to a different one.
  const std::pair<LCID, DWORD> key{resolve(lcid) & 0xFFFF, kept};
  // Sorting asks for the same collator a million times over: each thread keeps the last one it
  // got (the cache never drops one, so the pointer stays good).
  thread_local std::pair<LCID, DWORD> last_key{};
  // Null until this thread has found a collator in the cache, which is why last_key alone is not
  // enough for the test below.
  thread_local icu::Collator* last = nullptr;
  if (last != nullptr && last_key == key) return last;
  // Held until the new collator is in the map, so two threads asking for the same key cannot both
  // build it.
  std::lock_guard<std::mutex> guard(lock);
  auto found = cache.find(key);
  if (found != cache.end()) {
    last_key = key;
    last = found->second.get();
    return last;
  }
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(icu_locale(key.first), status));
  // A failure is not cached, so the next call tries again.
  if (U_FAILURE(status) || made == nullptr) return nullptr;
  // Case is the third level and accents the second; ignoring accents while keeping case needs
  // the case level.
  if ((kept & NORM_IGNORENONSPACE) && (kept & NORM_IGNORECASE)) {
    made->setStrength(icu::Collator::PRIMARY);
  } else if (kept & NORM_IGNORENONSPACE) {
    made->setStrength(icu::Collator::PRIMARY);
    made->setAttribute(UCOL_CASE_LEVEL, UCOL_ON, status);
  } else if (kept & NORM_IGNORECASE) {
    // The second level still tells accents apart: "A" equals "a", but "e" differs from "é".
    made->setStrength(icu::Collator::SECONDARY);
  } else {
    made->setStrength(icu::Collator::TERTIARY);
  }
  // Shifted characters, which are spaces and punctuation, carry no weight at the strengths set
  // above, so "co-op" equals "coop".
  if (kept & NORM_IGNORESYMBOLS) made->setAttribute(UCOL_ALTERNATE_HANDLING, UCOL_SHIFTED, status);
  // Taken before the move below empties made; the collator itself stays where it is, owned by the
  // cache.
  icu::Collator* result = made.get();
  cache.emplace(key, std::move(made));
  return result;
}

// Any other bit makes a comparison fail with ERROR_INVALID_FLAGS before a collator is looked for.
constexpr DWORD kCompareFlags = NORM_IGNORECASE | NORM_IGNORENONSPACE | NORM_IGNORESYMBOLS |
                                SORT_STRINGSORT | NORM_IGNOREKANATYPE | NORM_IGNOREWIDTH;

// A negative length means that the text ends at its null character, which is not counted.
int wide_length(const WCHAR* text, int length) { return length >= 0 ? length : u_strlen(text); }

// Case mapping of one character, keeping its length.
UChar32 map_case(UChar32 c, DWORD flags) {
  // These are ICU's one-to-one mappings, which take no locale: 'ß' stays 'ß' where a full mapping
  // would give "SS". Without the upper-case flag the result is lower case, so callers check the
  // flags first.
  return (flags & LCMAP_UPPERCASE) ? u_toupper(c) : u_tolower(c);
}

// Goes by the length because ICU's buffer need not end in a null character.
std::u16string to_u16(const icu::UnicodeString& s) {
  return std::u16string(s.getBuffer(), static_cast<std::size_t>(s.length()));
}

// A date pattern of ICU in the notation of the locale settings: "y" is a four-digit year, "EEEE"
// a weekday name.
std::u16string windows_pattern(const icu::UnicodeString& pattern) {
  // Reads the pattern one run of equal letters at a time: "EEEE, MMMM d, y" becomes "dddd, MMMM d,
  // yyyy".
  std::u16string out;
  const std::u16string p = to_u16(pattern);
  for (std::size_t i = 0; i < p.size();) {
    const char16_t c = p[i];
    // Quoted text is copied with its quotes, so that letters inside it are not taken for fields; a
    // quote left open runs to the end.
    if (c == u'\'') {
      const std::size_t end = p.find(u'\'', i + 1);
      const std::size_t stop = end == std::u16string::npos ? p.size() : end + 1;
      out.append(p, i, stop - i);
      i = stop;
      continue;
    }
    std::size_t run = 1;
    while (i + run < p.size() && p[i + run] == c) ++run;
    if (c == u'y') {
      // Only a run of exactly two means a short year; ICU's single "y" is the full year.
      out += run == 2 ? u"yy" : u"yyyy";
    } else if (c == u'E' || c == u'c') {
      out += run >= 4 ? u"dddd" : u"ddd";
    } else if (c == u'L') {
      // ICU's "L" is the month name standing alone, a difference the target notation does not
      // have.
      out.append(run, u'M');
    } else {
      out.append(run, c);
    }
    i += run;
  }
  return out;
}

icu::UnicodeString date_pattern(const icu::Locale& locale, icu::DateFormat::EStyle style) {
  std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateInstance(style, locale));
  icu::UnicodeString pattern;
  // The cast also yields null when ICU gave no format at all; the pattern is then empty.
  if (auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format.get())) simple->toPattern(pattern);
  return pattern;
}

// The text of one kind of locale information; false for a kind this layer does not know.
bool locale_text(LCID lcid, LCTYPE type, std::u16string* out) {
  const icu::Locale locale = icu_locale(lcid);
  const icu::Locale english = icu::Locale::getEnglish();
  // May be null for an unknown language, while icu_locale has already fallen back to en_US; the
  // uses below supply matching defaults.
  const LocaleRow* row = row_of(lcid);
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString s;
  // Widens byte by byte, which is right only for ASCII text.
  auto ascii = [out](const std::string& text) { out->assign(text.begin(), text.end()); };
  // The numbered names are consecutive ids, so they are handled as ranges ahead of the switch.
  if (type >= LOCALE_SMONTHNAME1 && type < LOCALE_SMONTHNAME1 + 12) {
    icu::DateFormatSymbols symbols(locale, status);
    int32_t count = 0;
    // Stand-alone forms are the names as written without a day; several languages inflect the
    // month inside a date.
    const icu::UnicodeString* names =
        symbols.getMonths(count, icu::DateFormatSymbols::STANDALONE, icu::DateFormatSymbols::WIDE);
    const int32_t index = static_cast<int32_t>(type - LOCALE_SMONTHNAME1);
    // When ICU has no such name the text stays empty, yet the kind counts as known, so the caller
    // reports an empty string and no error.
    if (U_SUCCESS(status) && index < count) *out = to_u16(names[index]);
    return true;
  }
  if (type >= LOCALE_SABBREVMONTHNAME1 && type < LOCALE_SABBREVMONTHNAME1 + 12) {
    icu::DateFormatSymbols symbols(locale, status);
    int32_t count = 0;
    const icu::UnicodeString* names = symbols.getMonths(count, icu::DateFormatSymbols::STANDALONE,
                                                        icu::DateFormatSymbols::ABBREVIATED);
    const int32_t index = static_cast<int32_t>(type - LOCALE_SABBREVMONTHNAME1);
    if (U_SUCCESS(status) && index < count) *out = to_u16(names[index]);
    return true;
  }
  if ((type >= LOCALE_SDAYNAME1 && type < LOCALE_SDAYNAME1 + 7) ||
      (type >= LOCALE_SABBREVDAYNAME1 && type < LOCALE_SABBREVDAYNAME1 + 7)) {
    // Relies on the ids of the full day names lying below those of the short ones.
    const bool wide = type < LOCALE_SABBREVDAYNAME1;
    // Counts from Monday = 0 to Sunday = 6; the conversion below turns 0 into 2 and 6 into 1.
    const int n = static_cast<int>(type - (wide ? LOCALE_SDAYNAME1 : LOCALE_SABBREVDAYNAME1));
    icu::DateFormatSymbols symbols(locale, status);
    int32_t count = 0;
    const icu::UnicodeString* names = symbols.getWeekdays(
        count, icu::DateFormatSymbols::STANDALONE,
        wide ? icu::DateFormatSymbols::WIDE : icu::DateFormatSymbols::ABBREVIATED);
    // Day 1 of the settings is Monday; ICU counts from Sunday = 1.
    const int32_t index = (n + 1) % 7 + 1;
    // ICU's array has an unused entry 0, so index 7 for Saturday is still within its count of 8.
    if (U_SUCCESS(status) && index < count) *out = to_u16(names[index]);
    return true;
  }
  switch (type) {
    // Exists for calendars with thirteen months; here it is a known kind with an empty text.
    case LOCALE_SMONTHNAME13:
    case LOCALE_SABBREVMONTHNAME13:
      out->clear();
      return true;
    case LOCALE_ILANGUAGE: {
      char hex[8];
      // The mask keeps the number to four digits, which fit the buffer with the null character:
      // en_US gives "0409".
      std::snprintf(hex, sizeof hex, "%04x", unsigned(row ? row->lcid : kUsEnglish) & 0xFFFF);
      ascii(hex);
      return true;
    }
    // The full name has the country in it, as in "English (United States)"; the next kind gives
    // the language alone.
    case LOCALE_SLANGUAGE:
      *out = to_u16(locale.getDisplayName(english, s));
      return true;
    case LOCALE_SENGLANGUAGE:
      *out = to_u16(locale.getDisplayLanguage(english, s));
      return true;
    case LOCALE_SNATIVELANGNAME:
      *out = to_u16(locale.getDisplayLanguage(locale, s));
      return true;
    case LOCALE_SABBREVLANGNAME: {
      std::string code = locale.getISO3Language();
      // The cast matters: toupper is undefined for negative char values.
      for (char& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      ascii(code);
      return true;
    }
    case LOCALE_ICOUNTRY:
      ascii(std::to_string(row ? row->calling_code : 1));
      return true;
    case LOCALE_SCOUNTRY:
    case LOCALE_SENGCOUNTRY:
      *out = to_u16(locale.getDisplayCountry(english, s));
      return true;
    case LOCALE_SNATIVECTRYNAME:
      *out = to_u16(locale.getDisplayCountry(locale, s));
      return true;
    case LOCALE_SABBREVCTRYNAME:
      ascii(locale.getISO3Country());
      return true;
    case LOCALE_IDEFAULTCODEPAGE:
      ascii("850");
      return true;
    case LOCALE_IDEFAULTANSICODEPAGE:
      ascii("1252");
      return true;
    case LOCALE_IMEASURE: {
      const std::string country = locale.getCountry();
      // "1" stands for the US system of measurement and "0" for the metric one.
      ascii(country == "US" || country == "LR" || country == "MM" ? "1" : "0");
      return true;
    }
    case LOCALE_SDECIMAL:
    case LOCALE_STHOUSAND:
    // The list separator is derived from the decimal one so that numbers in a list stay readable:
    // de_DE, with a decimal comma, gets ";" and en_US gets ",".
    case LOCALE_SLIST: {
      icu::DecimalFormatSymbols symbols(locale, status);
      if (U_FAILURE(status)) return false;
      const icu::UnicodeString decimal =
          symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol);
      if (type == LOCALE_SDECIMAL) {
        *out = to_u16(decimal);
      } else if (type == LOCALE_STHOUSAND) {
        *out = to_u16(symbols.getSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol));
      } else {
        *out = decimal == icu::UnicodeString(u",") ? u";" : u",";
      }
      return true;
    }
    case LOCALE_SSHORTDATE:
      *out = windows_pattern(date_pattern(locale, icu::DateFormat::kShort));
      return true;
    case LOCALE_SLONGDATE:
      *out = windows_pattern(date_pattern(locale, icu::DateFormat::kFull));
      return true;
    case LOCALE_IDATE:
    case LOCALE_SDATE: {
      const std::u16string p = to_u16(date_pattern(locale, icu::DateFormat::kShort));
      // A field missing from the pattern gives npos, the largest value, and so counts as coming
      // last.
      const std::size_t y = p.find(u'y'), m = p.find(u'M'), d = p.find(u'd');
      // The order is "0" for month first, "1" for day first and "2" for year first. With
      // "dd.MM.yy" the day is at 0, the month at 3 and the year at 6, which gives "1".
      if (type == LOCALE_IDATE) {
        *out = (y < m && y < d) ? u"2" : (d < m ? u"1" : u"0");
      } else {
        // Starts at the earliest field and takes the first character that is neither a field
        // letter nor a space: "." in "dd.MM.yy".
        const std::size_t sep = p.find_first_not_of(u"yMdLG ", std::min({y, m, d}));
        *out = sep == std::u16string::npos ? u"/" : p.substr(sep, 1);
      }
      return true;
    }
    case LOCALE_STIME:
      *out = u":";
      return true;
    case LOCALE_S1159:
    case LOCALE_S2359: {
      icu::DateFormatSymbols symbols(locale, status);
      int32_t count = 0;
      const icu::UnicodeString* names = symbols.getAmPmStrings(count);
      // ICU lists the morning text first.
      const int32_t index = type == LOCALE_S1159 ? 0 : 1;
      if (U_SUCCESS(status) && index < count) *out = to_u16(names[index]);
      return true;
    }
    case LOCALE_IFIRSTDAYOFWEEK: {
      std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(locale, status));
      if (U_FAILURE(status)) return false;
      const int first = calendar->getFirstDayOfWeek(status);  // Sunday = 1
      // Sunday gives (1 + 5) % 7 = 6 and Monday (2 + 5) % 7 = 0.
      ascii(std::to_string((first + 5) % 7));                 // Monday = 0
      return true;
    }
    default:
      return false;
  }
}

// An unset variable comes back from getenv as null, from which a std::string must not be built.
std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

// Reads the environment afresh on each call, in the order LC_ALL, LC_TIME, LANG, and takes the
// first that has a value.
LCID GetUserDefaultLCID() {
  std::string name = env("LC_ALL");
  if (name.empty()) name = env("LC_TIME");
  if (name.empty()) name = env("LANG");
  // Cuts the encoding and modifier: "de_AT.UTF-8" becomes "de_AT".
  name = name.substr(0, name.find_first_of(".@"));
  if (name.empty() || name == "C" || name == "POSIX") return kUsEnglish;
  const std::string language = name.substr(0, name.find('_'));
  for (const LocaleRow& row : kLocales) {
    if (name == row.icu) return row.lcid;
  }
  // No row has the exact name, so the language decides: "de_LU" gets the first German row, 0x0407.
  for (const LocaleRow& row : kLocales) {
    if (std::string(row.icu).substr(0, std::strcspn(row.icu, "_")) == language) return row.lcid;
  }
  return kUsEnglish;
}

LCID GetSystemDefaultLCID() { return GetUserDefaultLCID(); }
LANGID GetUserDefaultLangID() { return LANGIDFROMLCID(GetUserDefaultLCID()); }

// Accepts only ids with a row of their own, so 0x2009 is not valid here although row_of finds
// en_US for it.
BOOL IsValidLocale(LCID locale, DWORD) {
  for (const LocaleRow& row : kLocales) {
    if (row.lcid == (locale & 0xFFFF)) return TRUE;
  }
  return FALSE;
}

// The results are the Win32 ones, where 0 means failure and CSTR_EQUAL is 2; subtracting 2 gives
// the sign strcmp would.
int CompareStringW(LCID locale, DWORD flags, const WCHAR* a, int a_length, const WCHAR* b,
                   int b_length) {
  if (a == nullptr || b == nullptr || a_length < -1 || b_length < -1) {
    return fail(kErrorInvalidParameter);
  }
  if (flags & ~kCompareFlags) return fail(ERROR_INVALID_FLAGS);
  icu::Collator* c = collator(locale, flags);
  if (c == nullptr) return fail(kErrorInvalidParameter);
  UErrorCode status = U_ZERO_ERROR;
  const UCollationResult r =
      c->compare(a, wide_length(a, a_length), b, wide_length(b, b_length), status);
  if (U_FAILURE(status)) return fail(kErrorInvalidParameter);
  return r == UCOL_LESS ? CSTR_LESS_THAN : (r == UCOL_EQUAL ? CSTR_EQUAL : CSTR_GREATER_THAN);
}

namespace {

// An 8-bit text widened for one comparison: on the stack when short, as titles and names are,
// since sorted lists compare them by the million.
class Widened {
 public:
  // A negative length means text up to its null character. A failed conversion leaves an empty
  // text.
  Widened(LPCSTR text, int length) {
    const std::size_t n = length < 0 ? std::strlen(text) : static_cast<std::size_t>(length);
    WCHAR* out = local_;
    if (n > std::size(local_)) {
      heap_.resize(n);
      out = heap_.data();
    }
    // An empty text skips the call because MultiByteToWideChar treats a length of 0 as an error.
    const int got = n == 0 ? 0
                           : MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(n), out,
                                                 static_cast<int>(n));
    data_ = out;
    size_ = got > 0 ? got : 0;
  }
  // data_ may point into this object's own local_, so a copy would refer to the memory of the
  // object it came from.
  Widened(const Widened&) = delete;
  Widened& operator=(const Widened&) = delete;
  const WCHAR* data() const { return data_; }
  int size() const { return size_; }

 private:
  WCHAR local_[256];
  std::u16string heap_;
  const WCHAR* data_ = local_;
  int size_ = 0;
};

// Collects the bits of all bytes and looks once at the end: a single byte of 0x80 or more sets the
// top bit.
bool is_ascii(LPCSTR text, std::size_t n) {
  unsigned char seen = 0;
  for (std::size_t i = 0; i < n; ++i) seen |= static_cast<unsigned char>(text[i]);
  return seen < 0x80;
}

}  // namespace

int CompareString(LCID locale, DWORD flags, LPCSTR a, int a_length, LPCSTR b, int b_length) {
  if (a == nullptr || b == nullptr || a_length < -1 || b_length < -1) {
    return fail(kErrorInvalidParameter);
  }
  // Plain ASCII reads the same in the program's code page and in UTF-8, so the collator takes
  // it as it stands. Sorted lists compare titles and names by the million, and widening both
  // sides cost as much as the comparison itself.
  const std::size_t na = a_length < 0 ? std::strlen(a) : static_cast<std::size_t>(a_length);
  const std::size_t nb = b_length < 0 ? std::strlen(b) : static_cast<std::size_t>(b_length);
  if (is_ascii(a, na) && is_ascii(b, nb)) {
    // This path does not go through CompareStringW, so it has to refuse unknown flags itself.
    if (flags & ~kCompareFlags) return fail(ERROR_INVALID_FLAGS);
    icu::Collator* c = collator(locale, flags);
    if (c == nullptr) return fail(kErrorInvalidParameter);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r =
        c->compareUTF8(icu::StringPiece(a, static_cast<std::int32_t>(na)),
                       icu::StringPiece(b, static_cast<std::int32_t>(nb)), status);
    if (U_FAILURE(status)) return fail(kErrorInvalidParameter);
    return r == UCOL_LESS ? CSTR_LESS_THAN : (r == UCOL_EQUAL ? CSTR_EQUAL : CSTR_GREATER_THAN);
  }
  // Both lengths are known by now, so the wide call gets real sizes and not -1.
  const Widened wa(a, static_cast<int>(na));
  const Widened wb(b, static_cast<int>(nb));
  return CompareStringW(locale, flags, wa.data(), wa.size(), wb.data(), wb.size());
}

// Makes a sort key or changes case, and with size 0 only tells the room needed. The locale matters
// for sort keys alone.
int LCMapStringW(LCID locale, DWORD flags, const WCHAR* source, int length, WCHAR* dest, int size) {
  if (source == nullptr || length < -1 || length == 0 || size < 0 || (size > 0 && !dest)) {
    return fail(kErrorInvalidParameter);
  }
  // With length -1 the null character is mapped as well, so the result ends in one; with an
  // explicit length it does not.
  const int n = length < 0 ? u_strlen(source) + 1 : length;
  if (flags & LCMAP_SORTKEY) {
    if (flags & (LCMAP_LOWERCASE | LCMAP_UPPERCASE)) return fail(ERROR_INVALID_FLAGS);
    icu::Collator* c = collator(locale, flags & ~LCMAP_SORTKEY);
    if (c == nullptr) return fail(kErrorInvalidParameter);
    // The terminator is no part of the text to sort by, so it is taken off again for the key.
    const int text_length = length < 0 ? n - 1 : n;
    // For sort keys both size and the result count bytes, not wide characters.
    if (size == 0) return c->getSortKey(source, text_length, nullptr, 0);
    // The key is bytes; the wide destination only carries them. Made once: the collator answers
    // the length it needed, and a key longer than the room given is a failure.
    const int32_t needed =
        c->getSortKey(source, text_length, reinterpret_cast<uint8_t*>(dest), size);
    if (needed > size) return fail(kErrorInsufficientBuffer);
    return needed;
  }
  const DWORD kind = flags & (LCMAP_LOWERCASE | LCMAP_UPPERCASE);
  // Exactly one of the two must be set; both together fail just as neither does.
  if (kind != LCMAP_LOWERCASE && kind != LCMAP_UPPERCASE) return fail(ERROR_INVALID_FLAGS);
  if (size == 0) return n;
  if (size < n) return fail(kErrorInsufficientBuffer);
  for (int i = 0; i < n;) {
    UChar32 c;
    const int start = i;
    U16_NEXT(source, i, n, c);
    const UChar32 mapped = map_case(c, kind);
    // A mapping is used only if it takes as many units as the original, so the result is n units
    // long, as promised to a caller that asked with size 0.
    if (U16_LENGTH(mapped) == i - start) {
      int at = start;
      // The macro advances at, so a pair of surrogates is written as a whole.
      U16_APPEND_UNSAFE(dest, at, mapped);
    } else {
      for (int k = start; k < i; ++k) dest[k] = source[k];
    }
  }
  return n;
}

int LCMapString(LCID locale, DWORD flags, LPCSTR source, int length, LPSTR dest, int size) {
  if (source == nullptr || length < -1 || length == 0 || size < 0 || (size > 0 && !dest)) {
    return fail(kErrorInvalidParameter);
  }
  const int n = length < 0 ? static_cast<int>(std::strlen(source)) + 1 : length;
  if (flags & LCMAP_SORTKEY) {
    const std::u16string wide = ansi_to_wide(std::string_view(source, length < 0 ? n - 1 : n));
    // A roomy guess, counted in 16-bit units: 10 characters get (10 + 8) * 8 = 144 units, passed
    // below as 288 bytes.
    std::u16string key((wide.size() + 8) * 8, u'\0');
    const int needed = LCMapStringW(locale, flags, wide.data(), static_cast<int>(wide.size()),
                                    key.data(), static_cast<int>(key.size() * 2));
    // The key is made even when only its size is asked for; a 0 means the wide call failed and has
    // set the last error.
    if (needed == 0 || size == 0) return needed;
    if (size < needed) return fail(kErrorInsufficientBuffer);
    std::memcpy(dest, key.data(), needed);
    return needed;
  }
  const DWORD kind = flags & (LCMAP_LOWERCASE | LCMAP_UPPERCASE);
  if (kind != LCMAP_LOWERCASE && kind != LCMAP_UPPERCASE) return fail(ERROR_INVALID_FLAGS);
  if (size == 0) return n;
  if (size < n) return fail(kErrorInsufficientBuffer);
  for (int i = 0; i < n; ++i) {
    // Byte by byte, so that the text keeps its length; a character whose mapping has no place in
    // the code page stays as it is.
    const std::u16string wide = ansi_to_wide(std::string_view(source + i, 1));
    const char16_t mapped = static_cast<char16_t>(map_case(wide[0], kind));
    BOOL lost = FALSE;
    char back = 0;
    WideCharToMultiByte(CP_ACP, 0, &mapped, 1, &back, 1, nullptr, &lost);
    // The capital of 'µ' is a Greek letter that Windows-1252 lacks, so 'µ' is kept.
    dest[i] = lost ? source[i] : back;
  }
  return n;
}

// Writes one set of bits per 16-bit unit, so types needs room for the null character too when
// length is -1. The bits add up: 'A' is upper case, alphabetic, a hexadecimal digit and defined.
BOOL GetStringTypeW(DWORD info_type, const WCHAR* source, int length, WORD* types) {
  if (source == nullptr || types == nullptr || length < -1) return fail(kErrorInvalidParameter);
  if (info_type != CT_CTYPE1) return fail(ERROR_INVALID_FLAGS);
  const int n = length < 0 ? u_strlen(source) + 1 : length;
  for (int i = 0; i < n; ++i) {
    const UChar32 c = source[i];
    WORD t = 0;
    if (u_isupper(c)) t |= C1_UPPER;
    if (u_islower(c)) t |= C1_LOWER;
    if (u_isdigit(c)) t |= C1_DIGIT;
    if (u_isspace(c)) t |= C1_SPACE;
    switch (u_charType(c)) {
      case U_DASH_PUNCTUATION:
      case U_START_PUNCTUATION:
      case U_END_PUNCTUATION:
      case U_CONNECTOR_PUNCTUATION:
      case U_OTHER_PUNCTUATION:
      case U_INITIAL_PUNCTUATION:
      case U_FINAL_PUNCTUATION:
      // Symbols count as punctuation here, so '+' and '$' get the bit as well as '.' does.
      case U_MATH_SYMBOL:
      case U_CURRENCY_SYMBOL:
      case U_MODIFIER_SYMBOL:
      case U_OTHER_SYMBOL:
        t |= C1_PUNCT;
        break;
      default:
        break;
    }
    if (u_iscntrl(c)) t |= C1_CNTRL;
    if (u_isblank(c)) t |= C1_BLANK;
    // The range test comes first because isxdigit accepts only values that fit an unsigned char.
    if (c < 0x80 && std::isxdigit(static_cast<int>(c))) t |= C1_XDIGIT;
    if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) t |= C1_ALPHA;
    if (u_isdefined(c)) t |= C1_DEFINED;
    types[i] = t;
  }
  return TRUE;
}

BOOL GetStringTypeEx(LCID, DWORD info_type, LPCSTR source, int length, WORD* types) {
  if (source == nullptr || types == nullptr || length < -1) return fail(kErrorInvalidParameter);
  const int n = length < 0 ? static_cast<int>(std::strlen(source)) + 1 : length;
  const std::u16string wide = ansi_to_wide(std::string_view(source, n));
  // The size passed already includes the null character when length was -1, so it is not counted
  // twice.
  return GetStringTypeW(info_type, wide.data(), static_cast<int>(wide.size()), types);
}

int GetLocaleInfoW(LCID locale, LCTYPE type, WCHAR* data, int size) {
  if (size < 0 || (size > 0 && data == nullptr)) return fail(kErrorInvalidParameter);
  std::u16string text;
  // locale_text compares whole ids, so the modifier bit has to be removed first.
  if (!locale_text(locale, type & ~LOCALE_NOUSEROVERRIDE, &text)) {
    return fail(ERROR_INVALID_FLAGS);
  }
  // The count includes the null character, both when asking with size 0 and on success.
  const int needed = static_cast<int>(text.size()) + 1;
  if (size == 0) return needed;
  if (size < needed) return fail(kErrorInsufficientBuffer);
  std::copy(text.begin(), text.end(), data);
  data[text.size()] = 0;
  return needed;
}

int GetLocaleInfo(LCID locale, LCTYPE type, LPSTR data, int size) {
  if (size < 0 || (size > 0 && data == nullptr)) return fail(kErrorInvalidParameter);
  std::u16string text;
  if (!locale_text(locale, type & ~LOCALE_NOUSEROVERRIDE, &text)) {
    return fail(ERROR_INVALID_FLAGS);
  }
  // Converted before measuring, since the size the caller needs is that of the 8-bit text.
  const std::string ansi = wide_to_ansi(text);
  const int needed = static_cast<int>(ansi.size()) + 1;
  if (size == 0) return needed;
  if (size < needed) return fail(kErrorInsufficientBuffer);
  std::memcpy(data, ansi.c_str(), needed);
  return needed;
}
