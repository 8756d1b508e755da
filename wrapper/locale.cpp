/*
 * Wraps the system's locale services so that the program compares, classifies and maps 8-bit text
 * under one fixed locale. Locale_Initialize sets that locale; the short forms pass it to the
 * variants that take a locale, and these loop over the system call, raising a retryable error
 * until it succeeds. Before initialisation the short forms work with locale 0. The string loaders
 * at the end hand out heap copies that the caller owns.
 */
#include "wrapper/locale.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win/process.h"
#include "wrapper/date_vocabulary.h"
#include "wrapper/instance.h"
#include "wrapper/string_res.h"

namespace {

constexpr LCID kUsEnglish = 1033;
constexpr LCID kUkEnglish = 2057;
constexpr DWORD kErrorInsufficientBuffer = 122;

LCID program_locale = 0;

// The system answers 1, 2 or 3 for less, equal and greater, and 0 for failure; subtracting
// CSTR_EQUAL (2) gives −1, 0 or 1. Callers must rule out the 0 first.
int sign_of(int compare_result) { return compare_result - CSTR_EQUAL; }

bool is_digit(char c) { return (Char_Type(c) & C1_DIGIT) != 0; }

// Reads a run of digits as a number, saturating at what 32 bits hold.
std::uint32_t read_run(const char*& p) {
  std::uint64_t n = 0;
  while (*p != 0 && is_digit(*p)) {
    // The sum is formed in 64 bits, so it cannot wrap before it is capped. Two runs that both
    // exceed 4294967295 therefore count as equal.
    n = std::min<std::uint64_t>(n * 10 + static_cast<unsigned>(*p - '0'), 0xFFFFFFFFu);
    ++p;
  }
  return static_cast<std::uint32_t>(n);
}

}  // namespace

void locale_reset() { program_locale = 0; }

int Locale_Initialize() {
  LCID user = 0;
  while ((user = GetUserDefaultLCID()) == 0) Error(kErrLocale, 1);
  if (user == kUsEnglish) user = kUkEnglish;
  // Keeps the language identifier and drops the sort order held in the higher bits, so the
  // comparison below sees the language alone.
  user &= 0xFFFF;
  if (user == program_locale) return 0;
  if (program_locale != 0) return 1;
  // Set before the two calls below, so that anything they reach that asks for Locale_Id already
  // gets the new locale.
  program_locale = user;
  Date_Initialize();
  if (Wrapper_Callbacks().fld_value_initialize != nullptr)
    Wrapper_Callbacks().fld_value_initialize();
  return 1;
}

int Locale_Uninitialize() {
  Date_Uninitialize();
  if (Wrapper_Callbacks().fld_value_uninitialize != nullptr) {
    Wrapper_Callbacks().fld_value_uninitialize();
  }
  // The date and keyword tables are gone: a later start must build them again, not find the
  // locale fixed and do nothing.
  program_locale = 0;
  return 1;
}

LCID Locale_Id() { return program_locale; }

int Locale_StringCompare(LCID locale, DWORD flags, const char* a, int a_length, const char* b,
                         int b_length) {
  for (;;) {
    const int result = CompareString(locale, flags, a, a_length, b, b_length);
    if (result != 0) return sign_of(result);
    Error(kErrLocale, 1);
  }
}

int Locale_StringCompareN(LCID locale, DWORD flags, const char* a, const char* b, int n) {
  // Stops at the NUL when the text is shorter than n, so nothing is read beyond it. A zero or
  // negative n gives two empty ranges.
  const int a_length = static_cast<int>(strnlen(a, n > 0 ? n : 0));
  const int b_length = static_cast<int>(strnlen(b, n > 0 ? n : 0));
  return Locale_StringCompare(locale, flags, a, a_length, b, b_length);
}

// Walks both texts together and compares numbers only where both stand at a digit. For File9 and
// File10 the four letters match, then 9 against 10 gives −1. When one text ends first, the longer
// one is greater.
int Locale_StringCompareIDigits(const char* a, const char* b) {
  while (*a != 0 && *b != 0) {
    if (!is_digit(*a) || !is_digit(*b)) {
      const int r = Locale_StringCompare(program_locale, NORM_IGNORECASE, a, 1, b, 1);
      if (r != 0) return r;
      ++a;
      ++b;
      continue;
    }
    // Each call moves its pointer past the whole run, so the two texts may advance by different
    // amounts, as with 007 and 7.
    const std::uint32_t na = read_run(a);
    const std::uint32_t nb = read_run(b);
    if (na != nb) return na < nb ? -1 : 1;
  }
  if (*a == 0 && *b == 0) return 0;
  return *a != 0 ? 1 : -1;
}

int Locale_StringMap(LCID locale, DWORD flags, const char* source, int source_length, char* dest,
                     int dest_size) {
  // Mapping in place reads from a copy of the whole source, whatever its length.
  std::string copy;
  if (source == dest) {
    // A negative length means NUL-terminated; the terminator is counted because the system call
    // will read it from the copy too.
    const std::size_t n =
        source_length < 0 ? std::strlen(source) + 1 : static_cast<std::size_t>(source_length);
    copy.assign(source, n);
    source = copy.data();
  }
  for (;;) {
    const int count = LCMapString(locale, flags, source, source_length, dest, dest_size);
    if (count != 0) return count;
    // Retry cannot make a buffer bigger.
    Error(kErrLocale, GetLastError() == kErrorInsufficientBuffer ? 0 : 1);
  }
}

WORD Char_TypeLC(char c, LCID locale) {
  for (;;) {
    WORD type = 0;
    if (GetStringTypeEx(locale, CT_CTYPE1, &c, 1, &type)) return type;
    Error(kErrLocale, 1);
  }
}

WORD Char_Type(char c) { return Char_TypeLC(c, program_locale); }

char Char_ToLC(char c, LCID locale, DWORD flags) {
  char out = c;
  Locale_StringMap(locale, flags, &c, 1, &out, 1);
  return out;
}

char Char_To(char c, DWORD flags) { return Char_ToLC(c, program_locale, flags); }

// Binary search by collation order: an accented letter sorts just after its base letter and before
// the next one. For é the probes are m, f, c, d and e; é sorts after e with no range left, so e is
// returned. Characters sorting before a or after z come back as they are.
char Char_StripAccent(char c) {
  char low = 'a';
  char high = 'z';
  // The search halves a 26-letter range: it ends long before this bound.
  for (int step = 0; step < 32; ++step) {
    const char mid = static_cast<char>((low + high) / 2);
    const int r = Locale_StringCompare(program_locale, 0, &c, 1, &mid, 1);
    if (r == 0) return mid;
    if (r < 0) {
      // The character sorts below the lowest candidate left, so the letter before it is the base.
      if (mid == low) return low == 'a' ? c : static_cast<char>(low - 1);
      high = static_cast<char>(mid - 1);
    } else {
      if (mid == high) return high == 'z' ? c : high;
      low = static_cast<char>(mid + 1);
    }
  }
  return c;
}

void String_ConvertLC(char* text, LCID locale, DWORD flags) {
  // The size counts the NUL, so the mapped text must fit the length the old one had; a longer
  // result raises the error of Locale_StringMap.
  const int size = static_cast<int>(std::strlen(text)) + 1;
  Locale_StringMap(locale, flags, text, -1, text, size);
}

void String_Convert(char* text, DWORD flags) { String_ConvertLC(text, program_locale, flags); }

void String_RightTrim(char* text) {
  std::size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == ' ') --n;
  text[n] = 0;
}

void String_Trim(char* text) {
  String_RightTrim(text);
  std::size_t start = 0;
  while (text[start] == ' ') ++start;
  if (start > 0) std::memmove(text, text + start, std::strlen(text + start) + 1);
}

char* LocalString_Load(unsigned id, int max_length) {
  const char* text = String_Load(id);
  // One place is kept for the NUL: a max_length of 10 copies up to 9 characters, and 1 or less
  // gives an empty text, still a block to free.
  const std::size_t n = max_length > 1 ? strnlen(text, max_length - 1) : 0;
  char* copy = static_cast<char*>(std::malloc(n + 1));
  if (copy == nullptr) Error(kErrTextCopy, 0);
  std::memcpy(copy, text, n);
  copy[n] = 0;
  return copy;
}

void LocalPtr_Free(char** text) {
  if (text == nullptr) return;
  std::free(*text);
  *text = nullptr;
}

void LocalString_LoadArray(unsigned first, unsigned last, char** texts, int max_length) {
  // Both ends are included: ids 10 to 12 fill texts[0] to texts[2], to be freed with n = 3.
  for (unsigned id = first; id <= last; ++id) texts[id - first] = LocalString_Load(id, max_length);
}

void LocalPtr_FreeArray(char** texts, int n) {
  for (int i = 0; i < n; ++i) LocalPtr_Free(&texts[i]);
}
