#include "app/exchange/gedcom/ged_charset.h"

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "app/exchange/gedcom/ged_context.h"
#include "platform/win/code_page.h"
#include "wrapper/string_res.h"

namespace {

// ---- ANSEL.

// Import: ANSEL bytes 0x80-0xDF that stand alone (0: dropped). Letters of other alphabets
// become the nearest Latin letter; the middle dot becomes the bullet.
constexpr unsigned char kAnselSingle[0x60] = {
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0,    0x4C, 0xD8, 0xD0, 0x50, 0xC6, 0x8C, 0x27, 0x95, 0x62, 0xAE, 0xB1, 0x4F, 0x55, 0x92, 0,
    0x91, 0x6C, 0xF8, 0x64, 0x70, 0xE6, 0x9C, 0x22, 0x69, 0xA3, 0xF0, 0,    0x6F, 0x75, 0,    0,
    0xB0, 0x6C, 0,    0xA9, 0x23, 0xBF, 0xA1, 0,    0,    0,    0,    0,    0,    0,    0,    0xDF,
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
};

constexpr unsigned char kAnselDotlessI = 0xB8;

// Import: a combining diacritic byte followed by a letter gives one Windows character. Every
// pair the export writes is here, so that what it writes comes back.
struct AnselPair {
  unsigned char diacritic;
  const char* letters;
  const char* windows;
};
constexpr AnselPair kAnselPairs[] = {
    {0xE1, "aeiouAEIOU", "\xE0\xE8\xEC\xF2\xF9\xC0\xC8\xCC\xD2\xD9"},            // grave
    {0xE2, "aeiouyAEIOUY", "\xE1\xE9\xED\xF3\xFA\xFD\xC1\xC9\xCD\xD3\xDA\xDD"},  // acute
    {0xE3, "aeiouAEIOU", "\xE2\xEA\xEE\xF4\xFB\xC2\xCA\xCE\xD4\xDB"},            // circumflex
    {0xE4, "naoNAO", "\xF1\xE3\xF5\xD1\xC3\xD5"},                                // tilde
    {0xE8, "aeiouyAEIOUY", "\xE4\xEB\xEF\xF6\xFC\xFF\xC4\xCB\xCF\xD6\xDC\x9F"},  // diaeresis
    {0xE9, "sS", "\x9A\x8A"},                                                    // caron
    {0xEA, "aA", "\xE5\xC5"},                                                    // ring
    {0xF0, "cC", "\xE7\xC7"},                                                    // cedilla
};

// The pair table as one lookup: [diacritic - 0xE0][letter] gives the Windows character or 0.
struct PairTable {
  unsigned char to[0x20][0x80] = {};
  constexpr PairTable() {
    for (const AnselPair& p : kAnselPairs) {
      for (int i = 0; p.letters[i] != 0; ++i) {
        to[p.diacritic - 0xE0][static_cast<unsigned char>(p.letters[i])] =
            static_cast<unsigned char>(p.windows[i]);
      }
    }
  }
};
constexpr PairTable kPairs;

// Export: Windows characters 0x80-0xFF as one or two ANSEL bytes (0: dropped). A combining
// diacritic precedes its letter. The eth goes out as ANSEL's eth (BA), which the import reads
// back as an eth, not as the crossed d (B3), which it reads as a plain d.
constexpr unsigned char kAnselOut[0x80][2] = {
    {0, 0},       {0, 0},       {0x2C, 0},    {0x66, 0},    {0x22, 0},    {0, 0},        // 80-85
    {0, 0},       {0, 0},       {0x5E, 0},    {0x25, 0},    {0xE9, 0x53}, {0x3C, 0},     // 86-8B
    {0xA6, 0},    {0, 0},       {0, 0},       {0, 0},       {0, 0},       {0xB0, 0},     // 8C-91
    {0xAE, 0},    {0x22, 0},    {0x22, 0},    {0xA8, 0},    {0x2D, 0},    {0x2D, 0},     // 92-97
    {0x7E, 0},    {0, 0},       {0xE9, 0x73}, {0x3E, 0},    {0xB6, 0},    {0, 0},        // 98-9D
    {0, 0},       {0xE8, 0x59}, {0x20, 0},    {0xC6, 0},    {0, 0},       {0xB9, 0},     // 9E-A3
    {0, 0},       {0, 0},       {0x7C, 0},    {0, 0},       {0xE8, 0},    {0xC3, 0},     // A4-A9
    {0, 0},       {0, 0},       {0xEC, 0},    {0x2D, 0},    {0xAA, 0},    {0xE5, 0},     // AA-AF
    {0xC0, 0},    {0xAB, 0},    {0x32, 0},    {0x33, 0},    {0xA7, 0},    {0, 0},        // B0-B5
    {0, 0},       {0xA8, 0},    {0xF0, 0},    {0x31, 0},    {0, 0},       {0, 0},        // B6-BB
    {0, 0},       {0, 0},       {0, 0},       {0xC5, 0},    {0xE1, 0x41}, {0xE2, 0x41},  // BC-C1
    {0xE3, 0x41}, {0xE4, 0x41}, {0xE8, 0x41}, {0xEA, 0x41}, {0xA5, 0},    {0xF0, 0x43},  // C2-C7
    {0xE1, 0x45}, {0xE2, 0x45}, {0xE3, 0x45}, {0xE8, 0x45}, {0xE1, 0x49}, {0xE2, 0x49},  // C8-CD
    {0xE3, 0x49}, {0xE8, 0x49}, {0xA3, 0},    {0xE4, 0x4E}, {0xE1, 0x4F}, {0xE2, 0x4F},  // CE-D3
    {0xE3, 0x4F}, {0xE4, 0x4F}, {0xE8, 0x4F}, {0x78, 0},    {0xA2, 0},    {0xE1, 0x55},  // D4-D9
    {0xE2, 0x55}, {0xE3, 0x55}, {0xE8, 0x55}, {0xE2, 0x59}, {0, 0},       {0xCF, 0},     // DA-DF
    {0xE1, 0x61}, {0xE2, 0x61}, {0xE3, 0x61}, {0xE4, 0x61}, {0xE8, 0x61}, {0xEA, 0x61},  // E0-E5
    {0xB5, 0},    {0xF0, 0x63}, {0xE1, 0x65}, {0xE2, 0x65}, {0xE3, 0x65}, {0xE8, 0x65},  // E6-EB
    {0xE1, 0xB8}, {0xE2, 0xB8}, {0xE3, 0xB8}, {0xE8, 0xB8}, {0xBA, 0},    {0xE4, 0x6E},  // EC-F1
    {0xE1, 0x6F}, {0xE2, 0x6F}, {0xE3, 0x6F}, {0xE4, 0x6F}, {0xE8, 0x6F}, {0, 0},        // F2-F7
    {0xB2, 0},    {0xE1, 0x75}, {0xE2, 0x75}, {0xE3, 0x75}, {0xE8, 0x75}, {0xE2, 0x79},  // F8-FD
    {0, 0},       {0xE8, 0x79},                                                          // FE-FF
};

// ---- Mac OS Roman (its form with the currency sign at 0xDB).
// Import: Mac characters 0x80-0xFF as Windows characters (0: dropped). Mathematical signs
// become the nearest letter, the Apple sign the at sign.
constexpr unsigned char kMacIn[0x80] = {
    0xC4, 0xC5, 0xC7, 0xC9, 0xD1, 0xD6, 0xDC, 0xE1, 0xE0, 0xE2, 0xE4, 0xE3, 0xE5, 0xE7, 0xE9, 0xE8,
    0xEA, 0xEB, 0xED, 0xEC, 0xEE, 0xEF, 0xF1, 0xF3, 0xF2, 0xF4, 0xF6, 0xF5, 0xFA, 0xF9, 0xFB, 0xFC,
    0x86, 0xB0, 0xA2, 0xA3, 0xA7, 0x95, 0xB6, 0xDF, 0xAE, 0xA9, 0x99, 0xB4, 0xA8, 0x00, 0xC6, 0xD8,
    0x00, 0xB1, 0x00, 0x00, 0xA5, 0xB5, 0x64, 0x53, 0x50, 0x70, 0x49, 0x61, 0x6F, 0x4F, 0xE6, 0xF8,
    0xBF, 0xA1, 0xAC, 0x00, 0x83, 0x00, 0x00, 0xAB, 0xBB, 0x85, 0xA0, 0xC0, 0xC3, 0xD5, 0x8C, 0x9C,
    0x96, 0x97, 0x93, 0x94, 0x91, 0x92, 0xF7, 0x00, 0xFF, 0x59, 0x2F, 0xA4, 0x8B, 0x9B, 0x00, 0x00,
    0x87, 0xB7, 0x82, 0x84, 0x89, 0xC2, 0xCA, 0xC1, 0xCB, 0xC8, 0xCD, 0xCE, 0xCF, 0xCC, 0xD3, 0xD4,
    0x40, 0xD2, 0xDA, 0xDB, 0xD9, 0x7C, 0x88, 0x98, 0xAF, 0x00, 0x00, 0xB0, 0xB8, 0x00, 0x00, 0x00,
};
// Export: Windows characters 0x80-0xFF as Mac characters (0: dropped).
constexpr unsigned char kMacOut[0x80] = {
    0x00, 0x00, 0xE2, 0xC4, 0xE3, 0xC9, 0xA0, 0xE0, 0xF6, 0xE4, 0x00, 0xDC, 0xCE, 0x00, 0x00, 0x00,
    0x00, 0xD4, 0xD5, 0xD2, 0xD3, 0xA5, 0xD0, 0xD1, 0xF7, 0xAA, 0x73, 0xDD, 0xCF, 0x00, 0x00, 0x00,
    0xCA, 0xC1, 0xA2, 0xA3, 0xDB, 0xB4, 0x7C, 0xA4, 0xAC, 0xA9, 0x61, 0xC7, 0xC2, 0x2D, 0xA8, 0xF8,
    0xA1, 0xB1, 0x32, 0x33, 0xAB, 0xB5, 0xA6, 0xE1, 0xFC, 0x31, 0x30, 0xC8, 0x00, 0x00, 0x00, 0xC0,
    0xCB, 0xE7, 0xE5, 0xCC, 0x80, 0x81, 0xAE, 0x82, 0xE9, 0x83, 0xE6, 0xE8, 0xED, 0xEA, 0xEB, 0xEC,
    0x44, 0x84, 0xF1, 0xEE, 0xEF, 0xCD, 0x85, 0x78, 0xAF, 0xF4, 0xF2, 0xF3, 0x86, 0x59, 0x50, 0xA7,
    0x88, 0x87, 0x89, 0x8B, 0x8A, 0x8C, 0xBE, 0x8D, 0x8F, 0x8E, 0x90, 0x91, 0x93, 0x92, 0x94, 0x95,
    0x64, 0x96, 0x98, 0x97, 0x99, 0x9B, 0x9A, 0xD6, 0xBF, 0x9D, 0x9C, 0x9E, 0x9F, 0x79, 0x70, 0xD8,
};

// ---- Unicode and the Windows set.

// Windows characters as Unicode, from the platform's code page; the five bytes the code page
// leaves undefined answer 0.
struct WindowsSet {
  char16_t to_unicode[256] = {};
  WindowsSet() {
    for (int b = 0; b < 256; ++b) {
      const char byte = static_cast<char>(b);
      WCHAR wide = 0;
      MultiByteToWideChar(CP_1252, 0, &byte, 1, &wide, 1);
      to_unicode[b] = (wide >= 0x80 && wide < 0xA0) ? 0 : wide;
    }
  }
};
const WindowsSet& Windows() {
  static const WindowsSet set;
  return set;
}

// The Windows character of a Unicode character the set holds as it is, else -1.
int DirectWindows(std::uint32_t cp) {
  if (cp < 0x80) return int(cp);
  if (cp >= 0x80 && cp < 0xA0) return -1;  // C1 controls: nothing to show
  if (cp <= 0xFF) return int(cp);
  if (cp > 0xFFFF) return -1;
  const WCHAR wide = static_cast<WCHAR>(cp);
  char byte = 0;
  BOOL used_default = FALSE;
  if (WideCharToMultiByte(CP_1252, WC_NO_BEST_FIT_CHARS, &wide, 1, &byte, 1, nullptr,
                          &used_default) != 1 ||
      used_default) {
    return -1;
  }
  return static_cast<unsigned char>(byte);
}

// The letter a character is written with, without its accents: its canonical decomposition's
// first character when the rest are combining marks, else the one-letter Latin spelling ICU
// gives (a letter with a stroke, a dotless letter). 0 when there is none.
std::uint32_t BaseLetter(std::uint32_t cp) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  if (U_SUCCESS(status)) {
    icu::UnicodeString decomposed;
    if (nfd->getDecomposition(UChar32(cp), decomposed) && decomposed.length() > 0) {
      const UChar32 base = decomposed.char32At(0);
      bool marks_only = true;
      for (int i = U16_LENGTH(base); i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        if (u_getCombiningClass(c) == 0 && u_charType(c) != U_NON_SPACING_MARK) marks_only = false;
        i += U16_LENGTH(c);
      }
      if (marks_only && std::uint32_t(base) != cp) return std::uint32_t(base);
    }
  }
  static std::unique_ptr<icu::Transliterator> latin = [] {
    UErrorCode s = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> t(
        icu::Transliterator::createInstance("Latin-ASCII", UTRANS_FORWARD, s));
    return U_SUCCESS(s) ? std::move(t) : nullptr;
  }();
  if (latin == nullptr) return 0;
  icu::UnicodeString text{UChar32(cp)};
  latin->transliterate(text);
  if (text.countChar32() != 1) return 0;
  const UChar32 letter = text.char32At(0);
  return std::uint32_t(letter) != cp ? std::uint32_t(letter) : 0;
}

// Ged_WindowsOf with a cache: results as value | kFolded, kDropped, or kUnknown.
constexpr std::int16_t kUnknown = -2;
constexpr std::int16_t kDropped = -1;
constexpr std::int16_t kFolded = 0x100;
struct FoldCache {
  std::mutex lock;
  std::array<std::int16_t, 0x800> low;  // code points below 0x800: most letters
  std::unordered_map<std::uint32_t, std::int16_t> high;
  FoldCache() { low.fill(kUnknown); }
};
FoldCache& Folds() {
  static FoldCache cache;
  return cache;
}

std::int16_t Fold(std::uint32_t cp) {
  const int direct = DirectWindows(cp);
  if (direct >= 0) return std::int16_t(direct);
  const std::uint32_t base = BaseLetter(cp);
  const int folded = base >= 0x20 ? DirectWindows(base) : -1;
  return folded >= 0 ? std::int16_t(folded | kFolded) : kDropped;
}

std::int16_t CachedFold(std::uint32_t cp) {
  FoldCache& cache = Folds();
  if (cp < cache.low.size()) {
    std::int16_t v = cache.low[cp];
    if (v == kUnknown) {
      v = Fold(cp);
      cache.low[cp] = v;
    }
    return v;
  }
  std::lock_guard<std::mutex> guard(cache.lock);
  auto found = cache.high.find(cp);
  if (found != cache.high.end()) return found->second;
  const std::int16_t v = Fold(cp);
  cache.high.emplace(cp, v);
  return v;
}

// ---- OEM code pages: both directions as 128-entry tables, made once per code page.
struct OemTables {
  unsigned char in[0x80];   // OEM character to Windows (0: dropped)
  bool in_lossy[0x80];      // folded on the way
  unsigned char out[0x80];  // Windows character to OEM (0: dropped)
  bool out_lossy[0x80];
};

int OemOfUnicode(UINT code_page, std::uint32_t cp) {
  if (cp == 0 || cp > 0xFFFF) return -1;
  const WCHAR wide = static_cast<WCHAR>(cp);
  char byte = 0;
  BOOL used_default = FALSE;
  if (WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, &wide, 1, &byte, 1, nullptr,
                          &used_default) != 1 ||
      used_default) {
    return -1;
  }
  return static_cast<unsigned char>(byte);
}

OemTables MakeOemTables(UINT code_page) {
  OemTables t{};
  for (int i = 0; i < 0x80; ++i) {
    const char byte = static_cast<char>(0x80 + i);
    WCHAR wide = 0;
    MultiByteToWideChar(code_page, 0, &byte, 1, &wide, 1);
    const std::int16_t w = CachedFold(wide);
    t.in[i] = w < 0 ? 0 : static_cast<unsigned char>(w & 0xFF);
    t.in_lossy[i] = w < 0 || (w & kFolded) != 0;
    const char16_t u = Windows().to_unicode[0x80 + i];
    int o = u != 0 ? OemOfUnicode(code_page, u) : -1;
    bool lossy = false;
    if (o < 0 && u != 0) {
      lossy = true;
      const std::uint32_t base = BaseLetter(u);
      o = base >= 0x20 ? OemOfUnicode(code_page, base) : -1;
    }
    t.out[i] = o < 0 ? 0 : static_cast<unsigned char>(o);
    t.out_lossy[i] = lossy || o < 0;
  }
  return t;
}

const OemTables& Oem(UINT code_page) {
  static std::mutex lock;
  static std::unordered_map<UINT, std::unique_ptr<OemTables>> tables;
  std::lock_guard<std::mutex> guard(lock);
  std::unique_ptr<OemTables>& t = tables[code_page];
  if (t == nullptr) t = std::make_unique<OemTables>(MakeOemTables(code_page));
  return *t;
}

UINT OemPageOf(const GedContext* context) {
  return context->oemCodePage != 0 ? context->oemCodePage : GetOEMCP();
}

// ---- Writing into a bounded output.
struct Out {
  char* p;
  char* end;  // the last byte, kept for the NUL
  bool Room(std::size_t n) const { return std::size_t(end - p) >= n; }
  void Put(unsigned char c) { *p++ = static_cast<char>(c); }
};

Out MakeOut(char* out, std::size_t size) { return {out, out + (size - 1)}; }

void SetLossy(int* lossy) {
  if (lossy != nullptr) *lossy = 1;
}

// Bytes the translation takes as they are, and what it does with control characters.
bool Printable(unsigned char c) { return c >= 0x20 && c < 0x80; }

// Copies the run of plain characters at *in, eight at a time while a whole word is plain; the
// input's end is given, so that no word is read past it.
void CopyPlainRun(Out& o, const unsigned char*& in, const unsigned char* end) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  while (end - in >= 8 && o.end - o.p >= 8) {
    std::uint64_t w;
    std::memcpy(&w, in, 8);
    if ((((w - kOnes * 32) & ~w) | w) & (kOnes * 0x80)) break;  // a control or high byte
    std::memcpy(o.p, &w, 8);
    o.p += 8;
    in += 8;
  }
  while (Printable(*in) && o.p < o.end) *o.p++ = static_cast<char>(*in++);
}

char* ExportTable(Out o, const unsigned char* in, const unsigned char (*pairs)[2],
                  const unsigned char* singles, int* lossy) {
  for (; *in != 0; ++in) {
    const unsigned char c = *in;
    if (Printable(c)) {
      if (!o.Room(1)) break;
      o.Put(c);
      continue;
    }
    if (c < 0x80) {
      SetLossy(lossy);
      continue;
    }
    const unsigned char first = pairs != nullptr ? pairs[c - 0x80][0] : singles[c - 0x80];
    const unsigned char second = pairs != nullptr ? pairs[c - 0x80][1] : 0;
    if (first == 0) {
      SetLossy(lossy);
      continue;
    }
    if (!o.Room(second != 0 ? 2 : 1)) break;
    o.Put(first);
    if (second != 0) o.Put(second);
  }
  *o.p = '\0';
  return o.p;
}

char* MacImport(Out o, const unsigned char* in, int* lossy) {
  for (; *in != 0; ++in) {
    const unsigned char c = *in;
    if (Printable(c)) {
      if (!o.Room(1)) break;
      o.Put(c);
      continue;
    }
    const unsigned char w = c >= 0x80 ? kMacIn[c - 0x80] : 0;
    if (w == 0) {
      SetLossy(lossy);
      continue;
    }
    if (!o.Room(1)) break;
    o.Put(w);
  }
  *o.p = '\0';
  return o.p;
}

// OEM both ways: control characters as Ged_CopyPrintable handles them.
char* OemTranslate(Out o, const unsigned char* in, const unsigned char* table,
                   const bool* table_lossy, int* lossy) {
  for (; *in != 0; ++in) {
    unsigned char c = *in;
    if (c < 0x20) {
      if (c != '\r') continue;
      c = ' ';
    } else if (c >= 0x80) {
      if (table_lossy[c - 0x80]) SetLossy(lossy);
      c = table[c - 0x80];
      if (c == 0) continue;
    }
    if (!o.Room(1)) break;
    o.Put(c);
  }
  *o.p = '\0';
  return o.p;
}

char* Utf8Export(Out o, const unsigned char* in, int* lossy) {
  const WindowsSet& win = Windows();
  for (; *in != 0; ++in) {
    const unsigned char c = *in;
    if (c < 0x80) {
      if (c < 0x20 && c != '\r') continue;
      if (!o.Room(1)) break;
      o.Put(c == '\r' ? ' ' : c);
      continue;
    }
    const char16_t u = win.to_unicode[c];
    if (u == 0) {
      SetLossy(lossy);
      continue;
    }
    if (u < 0x800) {
      if (!o.Room(2)) break;
      o.Put(static_cast<unsigned char>(0xC0 | (u >> 6)));
      o.Put(static_cast<unsigned char>(0x80 | (u & 0x3F)));
    } else {
      if (!o.Room(3)) break;
      o.Put(static_cast<unsigned char>(0xE0 | (u >> 12)));
      o.Put(static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F)));
      o.Put(static_cast<unsigned char>(0x80 | (u & 0x3F)));
    }
  }
  *o.p = '\0';
  return o.p;
}

// Decodes one UTF-8 sequence at in (NUL-ended); the code point, or -1 for a malformed one
// (then one byte is used).
long DecodeUtf8(const unsigned char* in, int* used) {
  const unsigned char b0 = in[0];
  *used = 1;
  int count;
  long cp;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    count = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    count = 2;
    cp = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    count = 3;
    cp = b0 & 0x07;
  } else {
    return -1;
  }
  for (int k = 1; k <= count; ++k) {
    if ((in[k] & 0xC0) != 0x80) return -1;  // the NUL ends a cut sequence here too
    cp = (cp << 6) | (in[k] & 0x3F);
  }
  static constexpr long kMinimum[4] = {0, 0x80, 0x800, 0x10000};
  if (cp < kMinimum[count] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
  *used = count + 1;
  return cp;
}

char* Utf8Import(Out o, const unsigned char* in, char* start, int* lossy) {
  const icu::Normalizer2* nfc = nullptr;
  const unsigned char* end = in + std::strlen(reinterpret_cast<const char*>(in));
  while (*in != 0) {
    // The common case: a run of plain characters.
    CopyPlainRun(o, in, end);
    const unsigned char c = *in;
    if (c == 0 || o.p >= o.end) break;
    if (c < 0x80) {
      if (c == '\r') o.Put(' ');
      ++in;
      continue;
    }
    int used = 1;
    const long cp = DecodeUtf8(in, &used);
    in += used;
    if (cp < 0) {
      SetLossy(lossy);
      continue;
    }
    if (u_getCombiningClass(UChar32(cp)) != 0) {
      // A combining accent after its letter (text written in decomposed form): the two make
      // one Windows letter when the set has it.
      if (nfc == nullptr) {
        UErrorCode status = U_ZERO_ERROR;
        nfc = icu::Normalizer2::getNFCInstance(status);
        if (U_FAILURE(status)) nfc = nullptr;
      }
      if (o.p > start && nfc != nullptr) {
        const char16_t previous = Windows().to_unicode[static_cast<unsigned char>(o.p[-1])];
        const UChar32 composed = nfc->composePair(previous, UChar32(cp));
        const int w = composed >= 0 ? DirectWindows(std::uint32_t(composed)) : -1;
        if (w >= 0x20) {
          o.p[-1] = static_cast<char>(w);
          continue;
        }
      }
      SetLossy(lossy);
      continue;
    }
    const std::int16_t w = CachedFold(std::uint32_t(cp));
    if (w < 0) {
      SetLossy(lossy);
      continue;
    }
    if ((w & kFolded) != 0) SetLossy(lossy);
    o.Put(static_cast<unsigned char>(w & 0xFF));
  }
  *o.p = '\0';
  return o.p;
}

bool SameIgnoringCase(const char* a, const char* b) {
  for (; *a != 0 && *b != 0; ++a, ++b) {
    const unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    if ((x >= 'a' && x <= 'z' ? x - 32 : x) != (y >= 'a' && y <= 'z' ? y - 32 : y)) return false;
  }
  return *a == *b;
}

}  // namespace

char* Ged_CopyPrintable(char* out, std::size_t size, const char* in) {
  Out o = MakeOut(out, size);
  const auto* p = reinterpret_cast<const unsigned char*>(in);
  for (;;) {
    // The bytes kept as they are go over a run at a time: every line of a file passes here.
    const unsigned char* run = p;
    while (*p >= 0x20) ++p;
    const std::size_t length = std::size_t(p - run);
    const std::size_t room = std::size_t(o.end - o.p);
    std::memcpy(o.p, run, std::min(length, room));
    o.p += std::min(length, room);
    if (length > room || *p == 0) break;
    if (*p == '\r') {
      if (!o.Room(1)) break;
      o.Put(' ');
    }
    ++p;
  }
  *o.p = '\0';
  return o.p;
}

char* Ged_AnselToAnsi(const GedContext* /*context*/, char* out, std::size_t size, const char* in,
                      int* lossy) {
  Out o = MakeOut(out, size);
  const auto* p = reinterpret_cast<const unsigned char*>(in);
  const auto* end = p + std::strlen(in);
  while (*p != 0) {
    // The common case: a run of plain characters.
    CopyPlainRun(o, p, end);
    const unsigned char c = *p;
    if (c == 0 || (Printable(c) && o.p >= o.end)) break;
    if (c < 0x80) {  // a control character
      SetLossy(lossy);
      ++p;
      continue;
    }
    if (c < 0xE0) {
      const unsigned char w = kAnselSingle[c - 0x80];
      ++p;
      if (w == 0) {
        SetLossy(lossy);
        continue;
      }
      if (!o.Room(1)) break;
      o.Put(w);
      continue;
    }
    // A combining diacritic: with its letter one Windows character, else dropped, and the next
    // byte is taken on its own.
    // The export puts the accents of i over the dotless i (B8), as ANSEL writers do, so that
    // pair is the accented i as well.
    const unsigned char next = p[1] == kAnselDotlessI ? 'i' : p[1];
    const unsigned char w = next < 0x80 ? kPairs.to[c - 0xE0][next] : 0;
    if (w == 0) {
      SetLossy(lossy);
      ++p;
      continue;
    }
    if (!o.Room(1)) break;
    o.Put(w);
    p += 2;
  }
  *o.p = '\0';
  return o.p;
}

char* Ged_Translate(const GedContext* context, char* out, std::size_t size, const char* in,
                    int* lossy) {
  const auto* p = reinterpret_cast<const unsigned char*>(in);
  const int charset = context->charset;
  const bool oem = charset == kGedIbmPc || charset == kGedIbmDos || charset == 6;
  if (context->exporting) {
    switch (charset) {
      case kGedAnsel:
        return ExportTable(MakeOut(out, size), p, kAnselOut, nullptr, lossy);
      case kGedMacintosh:
        return ExportTable(MakeOut(out, size), p, nullptr, kMacOut, lossy);
      case kGedUtf8:
      case kGedUtf16:
        return Utf8Export(MakeOut(out, size), p, lossy);
      default:
        break;
    }
    if (oem) {
      const OemTables& t = Oem(OemPageOf(context));
      return OemTranslate(MakeOut(out, size), p, t.out, t.out_lossy, lossy);
    }
    return Ged_CopyPrintable(out, size, in);
  }
  switch (charset) {
    case kGedAnsel:
      return Ged_AnselToAnsi(context, out, size, in, lossy);
    case kGedMacintosh:
      return MacImport(MakeOut(out, size), p, lossy);
    case kGedUtf8:
    case kGedUtf16:
      return Utf8Import(MakeOut(out, size), p, out, lossy);
    default:
      break;
  }
  if (oem) {
    const OemTables& t = Oem(OemPageOf(context));
    return OemTranslate(MakeOut(out, size), p, t.in, t.in_lossy, lossy);
  }
  return Ged_CopyPrintable(out, size, in);
}

int Ged_WindowsOf(std::uint32_t code_point, bool* folded) {
  const std::int16_t w = CachedFold(code_point);
  if (folded != nullptr) *folded = w < 0 || (w & kFolded) != 0;
  return w < 0 ? -1 : (w & 0xFF);
}

int Ged_CharSetOfText(const char* value) {
  if (value == nullptr || *value == '\0') return -1;
  for (int code = 0; code <= kGedUtf16; ++code) {
    char text[64];
    if (String_LoadBuffer(kGedCharSetTextBase + unsigned(code), text, int(sizeof text)) == 0) {
      continue;
    }
    if (SameIgnoringCase(value, text)) return code == kGedIbmDos ? kGedIbmPc : code;
  }
  return -1;
}

bool GedImp_CharSet(GedContext* context, const char* value) {
  if (context->reader.bom != kGedBomNone) return true;  // the mark said it first
  const int code = Ged_CharSetOfText(value);
  context->charset = code < 0 ? kGedAnsel : code;
  return code >= 0;
}
