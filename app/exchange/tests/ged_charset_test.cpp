// GEDCOM character sets: every byte of the translation tables held against independent
// converters (glibc's iconv for the code pages, yaz-iconv's MARC-8 for ANSEL), with the places
// where the tables deliberately differ listed as exceptions; then the sample files' accented
// texts, UTF-8 folding and the header's CHAR values.
#include "app/exchange/gedcom/ged_charset.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/exchange/gedcom/ged_context.h"
#include "app/exchange/gedcom/ged_file.h"
#include "app/exchange/tests/support/ged_oracles.h"
#include "wrapper/string_res.h"

namespace {

struct Result {
  std::string text;
  int lossy = 0;
};

Result Translate(int charset, bool exporting, const std::string& in, unsigned oem = 0) {
  GedContext context;
  context.charset = charset;
  context.exporting = exporting ? 1 : 0;
  context.oemCodePage = oem;
  char out[4 * 1024 + 1];
  Result r;
  char* end = Ged_Translate(&context, out, sizeof out, in.c_str(), &r.lossy);
  r.text.assign(out, end);
  return r;
}

// The Windows character of a Unicode character, -1 when Windows-1252 has none.
int WindowsOf(long code_point) {
  return code_point < 0 ? -1 : IconvFromUnicode("CP1252", char32_t(code_point));
}
std::string One(int byte) { return std::string(1, static_cast<char>(byte)); }

TEST(GedCharsetTest, ThePartsOwnCases) {
  const struct {
    int charset;
    bool exporting;
    std::string in, out;
    int lossy;
  } cases[] = {
      {kGedAnsel, false,
       "\xE2"
       "e",
       "\xE9", 0},                            // acute e
      {kGedAnsel, false, "\xE2x", "x", 1},    // no acute x: the accent goes
      {kGedAnsel, false, "ab\xE2", "ab", 1},  // a lone accent at the end
      {kGedAnsel, false,
       "\xE1\xE2"
       "e",
       "\xE9", 1},  // two accents: the first goes
      {kGedAnsel, true, "\xE9",
       "\xE2"
       "e",
       0},
      {kGedMacintosh, true, "\xE9", "\x8E", 0},
      {kGedAnsel, true, "\xDF", "\xCF", 0},  // sharp s
      {kGedMacintosh, true, "\xDF", "\xA7", 0},
      {kGedAnsel, true, "\x80", "", 1},  // the euro sign has no ANSEL form
      // A tab goes in every translation; a CR becomes a blank, except in ANSEL and Macintosh.
      {kGedAnsi, false, "a\tb\rc", "ab c", 0},
      {kGedIbmPc, false, "a\tb\rc", "ab c", 0},
      {kGedUtf8, false, "a\tb\rc", "ab c", 0},
      {kGedAnsel, false, "a\tb\rc", "abc", 1},
      {kGedMacintosh, false, "a\tb\rc", "abc", 1},
      {kGedAnsi, true, "a\tb\rc", "ab c", 0},
      {kGedAnsel, true, "a\tb\rc", "abc", 1},
      {kGedUtf8, true, "a\tb\rc\xE9", "ab c\xC3\xA9", 0},
      {kGedUtf8, true, "\x81", "", 1},              // a byte the Windows set leaves undefined
      {kGedAscii, false, "caf\xE9", "caf\xE9", 0},  // read as the Windows set
      {42, true, "caf\xE9", "caf\xE9", 0},          // an unknown code likewise
  };
  for (const auto& c : cases) {
    const Result r = Translate(c.charset, c.exporting, c.in);
    EXPECT_EQ(r.text, c.out) << c.charset << (c.exporting ? " out " : " in ") << c.in;
    EXPECT_EQ(r.lossy, c.lossy) << c.charset << (c.exporting ? " out " : " in ") << c.in;
  }
}

TEST(GedCharsetTest, UnicodeReadsAsWindowsTextWithAccentsFolded) {
  const struct {
    std::string in, out;
    int lossy;
  } cases[] = {
      {"Bront\xC3\xAB", "Bront\xEB", 0},                                // in the Windows set
      {"Bronte\xCC\x88", "Bront\xEB", 0},                               // written decomposed
      {"\xE2\x80\x9Cq\xE2\x80\x9D \xE2\x82\xAC", "\x93q\x94 \x80", 0},  // quotes and euro
      {"\xC5\x81\xC3\xB3"
       "d\xC5\xBA",
       "L\xF3"
       "dz",
       1},                                       // Łódź: two letters folded
      {"Dvo\xC5\x99\xC3\xA1k", "Dvor\xE1k", 1},  // ř
      {"\xE4\xB8\xAD"
       "x",
       "x", 1},  // a letter with no Latin form
      {"\xC3"
       "x",
       "x", 1},  // a cut sequence
      {"\xED\xA0\x80"
       "y",
       "y", 1},                          // an encoded surrogate
      {"a\xCC\x81\xCC\x81", "\xE1", 1},  // a second accent has no letter
  };
  for (const auto& c : cases) {
    for (const int charset : {kGedUtf8, kGedUtf16}) {
      const Result r = Translate(charset, false, c.in);
      EXPECT_EQ(r.text, c.out) << c.in;
      EXPECT_EQ(r.lossy, c.lossy) << c.in;
    }
  }
}

// Every byte of the Windows set both ways through UTF-8, against iconv's CP1252.
TEST(GedCharsetTest, WindowsSetAgainstIconv) {
  for (int b = 0x20; b < 0x100; ++b) {
    if (b == 0x7F) continue;
    const long u = IconvToUnicode("CP1252", static_cast<unsigned char>(b));
    const Result out = Translate(kGedUtf8, true, One(b));
    if (u < 0) {
      EXPECT_EQ(out.text, "") << b;  // undefined in the code page
      EXPECT_EQ(out.lossy, 1) << b;
      continue;
    }
    EXPECT_EQ(out.text, Utf8Of(char32_t(u))) << b;
    EXPECT_EQ(Translate(kGedUtf8, false, Utf8Of(char32_t(u))).text, One(b)) << b;
  }
}

// Mac OS Roman, both ways, against iconv's MACINTOSH. The exceptions are the tables' own
// choices: the currency sign form at 0xDB, letters in place of signs the Windows set lacks, and
// on export the nearest letter or digit where Mac OS Roman lacks a character.
TEST(GedCharsetTest, MacintoshAgainstIconv) {
  const std::map<int, int> import_exceptions = {
      {0xB6, 'd'}, {0xB7, 'S'}, {0xB8, 'P'},  {0xB9, 'p'}, {0xBA, 'I'},  // ∂ ∑ ∏ π ∫
      {0xBB, 'a'}, {0xBC, 'o'}, {0xBD, 'O'},                             // ª º Ω
      {0xD9, 'Y'}, {0xDA, '/'}, {0xDB, 0xA4},                            // Ÿ ⁄, ¤ at 0xDB
      {0xF0, '@'}, {0xF5, '|'}, {0xFB, 0xB0},                            // Apple ı ˚
  };
  for (int b = 0x80; b < 0x100; ++b) {
    const int expected = WindowsOf(IconvToUnicode("MACINTOSH", static_cast<unsigned char>(b)));
    const auto exception = import_exceptions.find(b);
    const int want = exception != import_exceptions.end() ? exception->second : expected;
    const Result r = Translate(kGedMacintosh, false, One(b));
    EXPECT_EQ(r.text, want < 0 ? "" : One(want)) << std::hex << b;
  }
  const std::map<int, int> export_exceptions = {
      {0x80, -1},  {0x9F, -1},  {0xA4, 0xDB},               // euro and Ÿ dropped; ¤ at 0xDB
      {0x9A, 's'}, {0xA6, '|'}, {0xAA, 'a'},  {0xAD, '-'},  // š ¦ ª soft hyphen
      {0xB2, '2'}, {0xB3, '3'}, {0xB9, '1'},  {0xBA, '0'},  // ² ³ ¹ º
      {0xD0, 'D'}, {0xD7, 'x'}, {0xDD, 'Y'},  {0xDE, 'P'},  // Ð × Ý Þ
      {0xF0, 'd'}, {0xFD, 'y'}, {0xFE, 'p'},                // ð ý þ
  };
  for (int b = 0x80; b < 0x100; ++b) {
    const long u = IconvToUnicode("CP1252", static_cast<unsigned char>(b));
    const int expected = u < 0 ? -1 : IconvFromUnicode("MACINTOSH", char32_t(u));
    const auto exception = export_exceptions.find(b);
    const int want = exception != export_exceptions.end() ? exception->second : expected;
    const Result r = Translate(kGedMacintosh, true, One(b));
    EXPECT_EQ(r.text, want < 0 ? "" : One(want)) << std::hex << b;
    EXPECT_EQ(r.lossy, want < 0 ? 1 : 0) << std::hex << b;
  }
}

// The OEM code pages both ways against iconv. A character the other side lacks becomes its
// letter without accent where one exists, and is reported.
TEST(GedCharsetTest, OemCodePagesAgainstIconv) {
  for (const auto& [page, name] : {std::pair{437u, "CP437"}, std::pair{850u, "CP850"}}) {
    for (int b = 0x80; b < 0x100; ++b) {
      const long u = IconvToUnicode(name, static_cast<unsigned char>(b));
      const int expected = WindowsOf(u);
      const Result r = Translate(kGedIbmPc, false, One(b), page);
      if (expected >= 0) {
        EXPECT_EQ(r.text, One(expected)) << name << " " << std::hex << b;
        EXPECT_EQ(r.lossy, 0) << name << " " << std::hex << b;
      } else {
        bool folded = false;
        const int letter = Ged_WindowsOf(std::uint32_t(u), &folded);
        EXPECT_EQ(r.text, letter < 0 ? "" : One(letter)) << name << " " << std::hex << b;
        EXPECT_EQ(r.lossy, 1) << name << " " << std::hex << b;
      }
      const long w = IconvToUnicode("CP1252", static_cast<unsigned char>(b));
      const int oem = w < 0 ? -1 : IconvFromUnicode(name, char32_t(w));
      const Result out = Translate(kGedIbmPc, true, One(b), page);
      if (oem >= 0) {
        EXPECT_EQ(out.text, One(oem)) << name << " out " << std::hex << b;
        EXPECT_EQ(out.lossy, 0) << name << " out " << std::hex << b;
      } else {
        EXPECT_EQ(out.lossy, 1) << name << " out " << std::hex << b;
        EXPECT_LE(out.text.size(), 1u) << name << " out " << std::hex << b;
        if (!out.text.empty()) {
          EXPECT_LT(static_cast<unsigned char>(out.text[0]), 0x80) << b;
        }
      }
    }
  }
  // Codes 5 and 6 read as code 2; Š goes out to CP437 as its letter.
  EXPECT_EQ(Translate(kGedIbmDos, false, "\x82", 437).text, "\xE9");
  EXPECT_EQ(Translate(6, false, "\x82", 437).text, "\xE9");
  const Result s = Translate(kGedIbmPc, true, "\x8A", 437);
  EXPECT_EQ(s.text, "S");
  EXPECT_EQ(s.lossy, 1);
}

// ANSEL against yaz-iconv's MARC-8. Exceptions: letters of other alphabets become the nearest
// Latin letter; the euro and sharp s at 0xC7 and 0xC8 are not read, sharp s is read at 0xCF;
// the middle dot becomes the bullet; thorn becomes p. Pairs: only the accents the tables list
// combine; caron on z, which the export never writes, keeps its letter and loses the accent.
TEST(GedCharsetTest, AnselAgainstYaz) {
  std::vector<std::string> singles;
  for (int b = 0x80; b < 0xE0; ++b) singles.push_back(One(b));
  std::vector<std::string> decoded;
  if (!YazConvert("marc8", "utf8", singles, &decoded)) GTEST_SKIP() << "yaz-iconv is missing";
  const std::map<int, int> single_exceptions = {
      {0xA1, 'L'}, {0xA3, 0xD0}, {0xA4, 'P'},  {0xA7, '\''}, {0xA8, 0x95}, {0xA9, 'b'},
      {0xAC, 'O'}, {0xAD, 'U'},  {0xAE, 0x92}, {0xB0, 0x91}, {0xB1, 'l'},  {0xB3, 'd'},
      {0xB4, 'p'}, {0xB7, '"'},  {0xB8, 'i'},  {0xBC, 'o'},  {0xBD, 'u'},  {0xC1, 'l'},
      {0xC4, '#'}, {0xC7, -1},   {0xC8, -1},   {0xCF, 0xDF},
  };
  for (int b = 0x80; b < 0xE0; ++b) {
    const std::u32string u = ComposedCodePoints(decoded[std::size_t(b - 0x80)]);
    const int expected = u.size() == 1 ? WindowsOf(long(u[0])) : -1;
    const auto exception = single_exceptions.find(b);
    const int want = exception != single_exceptions.end() ? exception->second : expected;
    const Result r = Translate(kGedAnsel, false, One(b));
    EXPECT_EQ(r.text, want < 0 ? "" : One(want)) << std::hex << b;
    EXPECT_EQ(r.lossy, want < 0 ? 1 : 0) << std::hex << b;
  }

  std::vector<std::string> pairs;
  std::string letters;
  for (char c = 'A'; c <= 'Z'; ++c) letters += {c, char(c + 32)};
  for (int d = 0xE0; d < 0x100; ++d) {
    for (const char c : letters) pairs.push_back(One(d) + c);
  }
  ASSERT_TRUE(YazConvert("marc8", "utf8", pairs, &decoded));
  const std::map<std::string, char> left_out = {
      {"\xE9"
       "z",
       'z'},
      {"\xE9"
       "Z",
       'Z'},
  };
  int combined = 0;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const std::u32string u = ComposedCodePoints(decoded[i]);
    // An accent yaz-iconv does not know leaves the letter alone.
    const bool accented = !(u.size() == 1 && u[0] == char32_t(pairs[i][1]));
    const int composed = u.size() == 1 && accented ? WindowsOf(long(u[0])) : -1;
    const auto exception = left_out.find(pairs[i]);
    const Result r = Translate(kGedAnsel, false, pairs[i]);
    if (composed >= 0 && exception == left_out.end()) {
      ++combined;
      EXPECT_EQ(r.text, One(composed))
          << std::hex << int(static_cast<unsigned char>(pairs[i][0])) << " " << pairs[i][1];
      EXPECT_EQ(r.lossy, 0);
    } else {
      EXPECT_EQ(r.text, pairs[i].substr(1))
          << std::hex << int(static_cast<unsigned char>(pairs[i][0])) << " " << pairs[i][1];
      EXPECT_EQ(r.lossy, 1);
    }
  }
  EXPECT_EQ(combined, 10 + 12 + 10 + 6 + 12 + 2 + 2 + 2);

  // Export: yaz's own MARC-8 for each Windows character, with the tables' choices apart.
  std::vector<std::string> windows;
  for (int b = 0x80; b < 0x100; ++b) {
    const long u = IconvToUnicode("CP1252", static_cast<unsigned char>(b));
    windows.push_back(u < 0 ? std::string() : Utf8Of(char32_t(u)));
  }
  std::vector<std::string> encoded;
  ASSERT_TRUE(YazConvert("utf8", "marc8", windows, &encoded));
  const std::map<int, std::string> export_exceptions = {
      {0x80, ""},         {0x8A, "\xE9S"},    {0x9A, "\xE9s"},    {0xAB, ""},
      {0xBB, ""},         {0xDF, "\xCF"},     {0x82, ","},        {0x83, "f"},
      {0x84, "\""},       {0x88, "^"},        {0x89, "%"},        {0x8B, "<"},
      {0x91, "\xB0"},     {0x92, "\xAE"},     {0x93, "\""},       {0x94, "\""},
      {0x95, "\xA8"},     {0x96, "-"},        {0x97, "-"},        {0x98, "~"},
      {0x9B, ">"},        {0x9F, "\xE8Y"},    {0xA0, " "},        {0xA6, "|"},
      {0xA8, "\xE8"},     {0xAC, "\xEC"},     {0xAD, "-"},        {0xAF, "\xE5"},
      {0xB2, "2"},        {0xB3, "3"},        {0xB4, "\xA7"},     {0xB8, "\xF0"},
      {0xB9, "1"},        {0xD0, "\xA3"},     {0xD7, "x"},        {0xDE, ""},
      {0xEC, "\xE1\xB8"}, {0xED, "\xE2\xB8"}, {0xEE, "\xE3\xB8"}, {0xEF, "\xE8\xB8"},
      {0xFE, ""},
  };
  for (int b = 0x80; b < 0x100; ++b) {
    const auto exception = export_exceptions.find(b);
    const std::string want =
        exception != export_exceptions.end() ? exception->second : encoded[std::size_t(b - 0x80)];
    EXPECT_EQ(Translate(kGedAnsel, true, One(b)).text, want) << std::hex << b;
  }
}

// Every letter the ANSEL export writes reads back as that letter: an accent over the dotless i,
// the eth, tilde on a and o, caron on s and diaeresis on capital Y came back without their marks.
TEST(GedCharsetTest, AnselExportOfEveryWindowsLetterReadsBackAsThatLetter) {
  int letters = 0;
  for (int b = 0x80; b < 0x100; ++b) {
    const Result out = Translate(kGedAnsel, true, One(b));
    // The letters the export writes as a letter of ANSEL's own or as an accent and a letter.
    const bool letter = (b >= 0xC0 && b != 0xD7 && b != 0xF7) || out.text.size() == 2;
    if (!letter || out.text.empty() ||
        (out.text.size() == 1 && static_cast<unsigned char>(out.text[0]) < 0x80))
      continue;
    ++letters;
    const Result back = Translate(kGedAnsel, false, out.text);
    EXPECT_EQ(back.text, One(b)) << std::hex << b;
    EXPECT_EQ(back.lossy, 0) << std::hex << b;
  }
  EXPECT_EQ(letters, 63);
  // A diacritic the dotless i takes no accented form with is dropped, the i kept.
  const Result tilde = Translate(kGedAnsel, false, "\xE4\xB8");
  EXPECT_EQ(tilde.text, "i");
  EXPECT_EQ(tilde.lossy, 1);
}

TEST(GedCharsetTest, HeaderValuesNameTheCharacterSets) {
  String_Initialize();
  const struct {
    const char* value;
    int code;
  } cases[] = {{"ANSEL", 0},   {"ansi", 1},  {"IBMPC", 2},   {"Macintosh", 3}, {"ASCII", 4},
               {"IBM DOS", 2}, {"UTF-8", 7}, {"UNICODE", 8}, {"EBCDIC", -1},   {"", -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(Ged_CharSetOfText(c.value), c.code) << c.value;
    GedContext context;
    context.charset = kGedMacintosh;
    EXPECT_EQ(GedImp_CharSet(&context, c.value), c.code >= 0) << c.value;
    EXPECT_EQ(context.charset, c.code >= 0 ? c.code : kGedAnsel) << c.value;
  }
  // After a byte-order mark the header cannot change the set.
  GedContext marked;
  marked.charset = kGedUtf8;
  marked.reader.bom = kGedBomUtf8;
  EXPECT_TRUE(GedImp_CharSet(&marked, "ANSEL"));
  EXPECT_EQ(marked.charset, kGedUtf8);
  // The export's CHAR values.
  for (const GedCharSet code : kGedExportCharSets) {
    EXPECT_STRNE(String_Load(kGedCharSetTextBase + unsigned(code)), "") << code;
  }
  String_Uninitialize();
}

// Reads a sample file through the reader, the header's CHAR line choosing the set, and returns
// its translated lines.
std::vector<std::string> ReadSample(const std::string& bytes, int* lossy_lines) {
  GedContext context;
  std::string copy = bytes;
  GedReader_Init(&context.reader, HFILE_ERROR, reinterpret_cast<unsigned char*>(copy.data()),
                 std::int32_t(copy.size()), 1);
  std::vector<std::string> lines;
  char raw[kGedLineLimit + 1];
  char line[3 * kGedLineLimit + 1];
  *lossy_lines = 0;
  while (!GedReader_AtEnd(&context.reader)) {
    int lossy = 0;
    Ged_ReadTranslatedLine(&context, raw, line, sizeof line, &lossy);
    *lossy_lines += lossy;
    lines.emplace_back(line);
    if (lines.back().rfind("1 CHAR ", 0) == 0) GedImp_CharSet(&context, line + 7);
  }
  return lines;
}

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(GedCharsetTest, SampleFilesReadAsWindowsText) {
  String_Initialize();
  int lossy = 0;
  const std::vector<std::string> torture =
      ReadSample(ReadBytes(TestdataPath("gedcom/TGC55C.ged")), &lossy);
  ASSERT_GT(torture.size(), 2000u);
  // The accented letters of the ANSEL notes: those the Windows set has, the others without
  // their accent.
  EXPECT_TRUE(Contains(torture,
                       "1 CONT      \xC0"
                       "BCD\xC8"
                       "FGH\xCC"
                       "JKLM"));
  EXPECT_TRUE(Contains(torture, "1 CONT      n\xF2pqrst\xF9vwxyz"));
  EXPECT_TRUE(Contains(torture,
                       "1 CONT      \xD1"
                       "bcdefghijklm"));                        // tilde: only on n
  EXPECT_TRUE(Contains(torture, "1 CONT      NOPQRSTUVWXYZ"));  // caron: none
  EXPECT_TRUE(Contains(torture,
                       "1 CONT      ab\xE7"
                       "defghijklm"));  // cedilla: on c
  // The special characters, one a line.
  const struct {
    const char* line;
  } specials[] = {
      {"1 CONT A1 slash l - uppercase (L)"},
      {"1 CONT A2 slash o - uppercase (\xD8)"},
      {"1 CONT A5 ligature ae - uppercase (\xC6)"},
      {"1 CONT A6 ligature oe - uppercase (\x8C)"},
      {"1 CONT AA registered sign (\xAE)"},
      {"1 CONT B9 british pound (\xA3)"},
      {"1 CONT BA eth (\xF0)"},
      {"1 CONT BE empty box - LDS extension ()"},
      {"1 CONT CO degree sign (\xB0)"},
      {"1 CONT C3 copyright symbol (\xA9)"},
      {"1 CONT CF es zet (\xDF)"},
  };
  for (const auto& s : specials) EXPECT_TRUE(Contains(torture, s.line)) << s.line;
  EXPECT_GT(lossy, 0);

  const std::vector<std::string> bronte =
      ReadSample(ReadBytes(TestdataPath("gedcom/bronte.ged")), &lossy);
  EXPECT_TRUE(Contains(bronte, "1 NAME Patrick /Bront\xEB/"));
  EXPECT_TRUE(Contains(bronte, "2 SURN Bront\xEB"));
  EXPECT_EQ(lossy, 0);
  String_Uninitialize();
}

}  // namespace
