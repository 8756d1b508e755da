/*
 * Checks the locale functions: the user's locale read from the environment, string comparison,
 * case mapping, sort keys, character classes, and the names and separators of a locale. Narrow
 * strings here are Windows-1252 bytes, so an accented letter is one \x escape. Two tests hold one
 * function against another: narrow comparison against wide, and the order of sort keys against the
 * comparison. The locale test changes environment variables through EnvLocale, whose destructor
 * restores them.
 */
#include "platform/win/nls.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "platform/win/code_page.h"
#include "platform/win/process.h"

namespace {

// Runs with the locale environment given, then puts it back.
class EnvLocale {
 public:
  // All three variables are cleared before LANG is set, so a setting of the machine that runs the
  // test cannot outrank the one under test. A null `lang` leaves all three unset.
  explicit EnvLocale(const char* lang) {
    for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
      const char* v = ::getenv(name);
      // The value is copied before the variable is removed, because a later setenv or unsetenv may
      // invalidate the pointer from getenv. The flag tells a variable that was set but empty from
      // one that was not set at all.
      saved_[n_++] = {name, v ? std::string(v) : std::string(), v != nullptr};
      ::unsetenv(name);
    }
    if (lang != nullptr) ::setenv("LANG", lang, 1);
  }
  ~EnvLocale() {
    for (int i = 0; i < n_; ++i) {
      if (saved_[i].set) {
        ::setenv(saved_[i].name, saved_[i].value.c_str(), 1);
      } else {
        ::unsetenv(saved_[i].name);
      }
    }
  }

 private:
  // The array has exactly one slot for each name the constructor loops over; another name there
  // needs a larger array.
  struct Saved {
    const char* name;
    std::string value;
    bool set;
  } saved_[3];
  int n_ = 0;
};

// A failed call returns an empty string too, but it also records a test failure. An expected ""
// therefore means that the call succeeded and wrote only the terminator.
std::string info(LCID lcid, LCTYPE type) {
  char buffer[128];
  const int n = GetLocaleInfo(lcid, type, buffer, sizeof buffer);
  EXPECT_GT(n, 0) << type;
  return n > 0 ? std::string(buffer) : std::string();
}

TEST(NlsTest, TheUserLocaleComesFromTheEnvironment) {
  // The encoding or modifier after the language and country does not matter, and de_LU settles for
  // the German of Germany. C, POSIX, no setting and an unknown name all end at 1033.
  const struct {
    const char* lang;
    LCID lcid;
  } cases[] = {{"en_US.UTF-8", 1033}, {"en_GB.UTF-8", 2057}, {"en_AU", 3081},
               {"de_DE@euro", 1031},  {"de_LU.UTF-8", 1031}, {"C", 1033},
               {"POSIX", 1033},       {nullptr, 1033},       {"xx_YY", 1033}};
  for (const auto& c : cases) {
    // Built anew in each pass, so the environment is restored before the next case changes it.
    EnvLocale env(c.lang);
    EXPECT_EQ(GetUserDefaultLCID(), c.lcid) << (c.lang ? c.lang : "(unset)");
  }
  // LC_TIME must win over LANG, so the French setting is passed over for 2057. The direct setenv
  // below is undone as well, since EnvLocale has saved LC_TIME.
  EnvLocale env("fr_CA.UTF-8");
  ::setenv("LC_TIME", "en_GB.UTF-8", 1);
  EXPECT_EQ(GetUserDefaultLCID(), 2057u);
}

TEST(NlsTest, ComparisonFlagsChooseWhatCounts) {
  const LCID uk = 2057;
  // Case and accents count unless a flag drops them. "resume" equals the accented, capitalised
  // form only with both flags; with accents alone ignored, the case of the R still decides and
  // lower case sorts first.
  const struct {
    const char* a;
    const char* b;
    DWORD flags;
    int result;
  } cases[] = {
      {"apple", "Apple", 0, CSTR_LESS_THAN},
      {"apple", "Apple", NORM_IGNORECASE, CSTR_EQUAL},
      {"resume", "r\xe9sum\xe9", NORM_IGNORECASE, CSTR_LESS_THAN},
      {"resume", "R\xe9sum\xe9", NORM_IGNORECASE | NORM_IGNORENONSPACE, CSTR_EQUAL},
      {"resume", "R\xe9sum\xe9", NORM_IGNORENONSPACE, CSTR_LESS_THAN},
      {"co-op", "coop", NORM_IGNORESYMBOLS, CSTR_EQUAL},
      {"Zo\xeb", "Zoe", NORM_IGNORECASE, CSTR_GREATER_THAN},
      {"b", "a", 0, CSTR_GREATER_THAN},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompareString(uk, c.flags, c.a, -1, c.b, -1), c.result) << c.a << " " << c.b;
  }
  // With a count of 3 on each side only "abc" and "abc" are compared, so the differing tails play
  // no part.
  EXPECT_EQ(CompareString(uk, 0, "abcdef", 3, "abcxyz", 3), CSTR_EQUAL);
  // Zero is kept for failure and is none of the three orderings. An unknown flag bit and a null
  // string both give it.
  EXPECT_EQ(CompareString(uk, 0x40000000, "a", -1, "b", -1), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
  EXPECT_EQ(CompareString(uk, 0, nullptr, -1, "b", -1), 0);
}

// Plain ASCII goes to the collator without widening; every pair, ASCII or not, must order as
// its widened texts do, under every flag the lists use.
TEST(NlsTest, NarrowComparisonsOrderAsTheirWidenedTexts) {
  // The literal with \x8a is split in two because a hex escape takes in every hex digit after it,
  // and the a and b that follow are hex digits. The 25 texts under five flag sets make 3125
  // comparisons.
  const char* texts[] = {"",         "a",      "A",        "ab",          "a-b",
                         "ab c",     "Smith",  "smith",    "Smithe",      "Sm\xeeth",
                         "\xc9mile", "Emile",  "emile",    "Register 9",  "Register 10",
                         "O'Brien",  "OBrien", "van Dyke", "Van Dyke",    ("\x8a" "abo"),
                         "Zo\xeb",   "Zoe",    "zoe ",     "1841 census", "Census 1841"};
  const DWORD flag_sets[] = {0, NORM_IGNORECASE, NORM_IGNORECASE | NORM_IGNORESYMBOLS,
                             NORM_IGNORENONSPACE, NORM_IGNORECASE | NORM_IGNORENONSPACE};
  for (DWORD flags : flag_sets) {
    for (const char* a : texts) {
      for (const char* b : texts) {
        WCHAR wa[64] = {}, wb[64] = {};
        // With -1 the conversion counts the terminator, so one is taken off to get the text's
        // length. An empty text skips the conversion and passes length 0 with a zeroed buffer.
        const int la = *a ? MultiByteToWideChar(CP_ACP, 0, a, -1, wa, 64) - 1 : 0;
        const int lb = *b ? MultiByteToWideChar(CP_ACP, 0, b, -1, wb, 64) - 1 : 0;
        EXPECT_EQ(CompareString(2057, flags, a, -1, b, -1),
                  CompareStringW(2057, flags, wa, la, wb, lb))
            << a << " / " << b << " flags " << flags;
      }
    }
  }
}

TEST(NlsTest, CaseMappingKeepsTheLengthAndTheCodePage) {
  char out[16];
  // Eight characters and the terminator make 9, since -1 counts the NUL.
  EXPECT_EQ(LCMapString(2057, LCMAP_UPPERCASE, "caf\xe9 \xff\xb5\xdf", -1, out, sizeof out), 9);
  // ÿ becomes Ÿ (0x9F); µ and ß have no upper case of one character in the code page.
  EXPECT_STREQ(out, "CAF\xc9 \x9f\xb5\xdf");
  // An explicit length of 3 leaves the terminator out, so a buffer size of 3 is enough. The result
  // is not terminated, which is why it is compared by length.
  EXPECT_EQ(LCMapString(2057, LCMAP_LOWERCASE, "\x8a\xc0Z", 3, out, 3), 3);
  EXPECT_EQ(std::string(out, 3), "\x9a\xe0z");
  // A null buffer of size 0 asks for the size needed: three letters and the NUL. A buffer of 2 is
  // too small for that, and asking for both cases at once is refused; both give 0.
  EXPECT_EQ(LCMapString(2057, LCMAP_LOWERCASE, "abc", -1, nullptr, 0), 4);
  EXPECT_EQ(LCMapString(2057, LCMAP_LOWERCASE, "abc", -1, out, 2), 0);
  EXPECT_EQ(LCMapString(2057, LCMAP_LOWERCASE | LCMAP_UPPERCASE, "abc", -1, out, 4), 0);
  // Sort keys order as the comparison does.
  const char* words[] = {"File9",
                         "file9",
                         "File10",
                         ("\xe9"
                          "clair"),
                         "eclair",
                         "Zoe"};
  for (const char* a : words) {
    for (const char* b : words) {
      char ka[64];
      char kb[64];
      ASSERT_GT(LCMapString(2057, LCMAP_SORTKEY, a, -1, ka, sizeof ka), 0);
      ASSERT_GT(LCMapString(2057, LCMAP_SORTKEY, b, -1, kb, sizeof kb), 0);
      // The values 1, 2 and 3 match CSTR_LESS_THAN, CSTR_EQUAL and CSTR_GREATER_THAN, so the two
      // results compare directly. std::string orders its characters as unsigned bytes, which key
      // bytes above 0x7F need.
      const int by_key = std::string(ka) < std::string(kb) ? 1 : (std::string(ka) == kb ? 2 : 3);
      EXPECT_EQ(by_key, CompareString(2057, 0, a, -1, b, -1)) << a << " / " << b;
    }
  }
}

TEST(NlsTest, CharacterClasses) {
  const struct {
    char c;
    WORD bits;
  } cases[] = {
      {'A', C1_UPPER | C1_ALPHA | C1_XDIGIT},
      {'g', C1_LOWER | C1_ALPHA},
      {'7', C1_DIGIT | C1_XDIGIT},
      {' ', C1_SPACE | C1_BLANK},
      {'\t', C1_SPACE | C1_BLANK | C1_CNTRL},
      {'\n', C1_SPACE | C1_CNTRL},
      {'$', C1_PUNCT},
      {',', C1_PUNCT},
      {'\xe9', C1_LOWER | C1_ALPHA},
      {'\xc9', C1_UPPER | C1_ALPHA},
      {'\x80', C1_PUNCT},  // the euro sign
      {'\xb2', 0},         // superscript two is no digit
  };
  for (const auto& c : cases) {
    WORD type = 0;
    // The length must be given as 1, because the single character in the table has no terminator
    // after it.
    ASSERT_TRUE(GetStringTypeEx(2057, CT_CTYPE1, &c.c, 1, &type));
    // C1_DEFINED is masked off here and checked on its own below, so the table lists only the
    // class bits.
    EXPECT_EQ(type & ~C1_DEFINED, c.bits) << int(static_cast<unsigned char>(c.c));
    EXPECT_TRUE(type & C1_DEFINED);
  }
  WORD types[4];
  ASSERT_TRUE(GetStringTypeEx(2057, CT_CTYPE1, "a1", -1, types));
  EXPECT_EQ(types[2] & C1_CNTRL, C1_CNTRL);  // the NUL is counted with -1
}

TEST(NlsTest, MonthAndWeekdayNames) {
  EXPECT_EQ(info(2057, LOCALE_SMONTHNAME1), "January");
  // The name types run in sequence, so adding 11 to the first month reaches December. Weekdays
  // begin with Monday, which puts Sunday at 6.
  EXPECT_EQ(info(2057, LOCALE_SMONTHNAME1 + 11), "December");
  EXPECT_EQ(info(2057, LOCALE_SABBREVMONTHNAME1 + 1), "Feb");
  EXPECT_EQ(info(2057, LOCALE_SDAYNAME1), "Monday");
  EXPECT_EQ(info(2057, LOCALE_SDAYNAME1 + 6), "Sunday");
  EXPECT_EQ(info(2057, LOCALE_SABBREVDAYNAME1 + 6), "Sun");
  EXPECT_EQ(info(1031, LOCALE_SMONTHNAME1 + 2), "M\xe4rz");
  EXPECT_EQ(info(1036, LOCALE_SMONTHNAME1 + 7), "ao\xfbt");
  EXPECT_EQ(info(1036, LOCALE_SDAYNAME1), "lundi");
  // These locales have no thirteenth month, yet the call must succeed with an empty name.
  EXPECT_EQ(info(2057, LOCALE_SMONTHNAME13), "");
}

TEST(NlsTest, SeparatorsAndNames) {
  EXPECT_EQ(info(2057, LOCALE_SDECIMAL), ".");
  EXPECT_EQ(info(1031, LOCALE_SDECIMAL), ",");
  EXPECT_EQ(info(1031, LOCALE_SLIST), ";");
  EXPECT_EQ(info(2057, LOCALE_ILANGUAGE), "0809");
  EXPECT_EQ(info(2057, LOCALE_SENGLANGUAGE), "English");
  EXPECT_EQ(info(2057, LOCALE_SCOUNTRY), "United Kingdom");
  EXPECT_EQ(info(2057, LOCALE_ICOUNTRY), "44");
  EXPECT_EQ(info(2057, LOCALE_IDATE), "1");
  EXPECT_EQ(info(1033, LOCALE_IDATE), "0");
  EXPECT_EQ(info(2057, LOCALE_SDATE), "/");
  EXPECT_EQ(info(1031, LOCALE_SDATE), ".");
  EXPECT_EQ(info(2057, LOCALE_SSHORTDATE), "dd/MM/yyyy");
  // Days count from Monday as 0, so the 6 for 1033 below is Sunday.
  EXPECT_EQ(info(2057, LOCALE_IFIRSTDAYOFWEEK), "0");
  EXPECT_EQ(info(1033, LOCALE_IFIRSTDAYOFWEEK), "6");
  EXPECT_EQ(info(2057, LOCALE_IDEFAULTANSICODEPAGE), "1252");

  char small[3];
  // "January" needs 8 bytes with its terminator, so 3 bytes fail outright instead of getting a cut
  // name. The null buffer below reports that 8.
  EXPECT_EQ(GetLocaleInfo(2057, LOCALE_SMONTHNAME1, small, sizeof small), 0);
  EXPECT_EQ(GetLocaleInfo(2057, LOCALE_SMONTHNAME1, nullptr, 0), 8);
  EXPECT_EQ(GetLocaleInfo(2057, 0x7777, small, sizeof small), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
}

}  // namespace
