/*
 * Checks locale choice, collation, character mapping, trimming and loading of local strings,
 * mostly against fixed tables and for collation against ICU itself. The fixture starts each test
 * from the same state: the chosen locale is dropped and picked again from LANG, and message boxes
 * answer themselves so that a raised error cannot wait for a user. Locale, environment and hooks
 * belong to the whole process, so a test that changes them depends on this reset or puts them back
 * itself.
 */
#include "wrapper/locale.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unicode/coll.h>
#include <unicode/unistr.h>

#include <memory>
#include <string>

#include "platform/win/code_page.h"
#include "platform/win/message_box.h"
#include "wrapper/instance.h"
#include "wrapper/string_res.h"

namespace {

int fld_value_calls = 0;
void count_fld_value() { ++fld_value_calls; }

class LocaleTest : public ::testing::Test {
 protected:
  // LC_ALL and LC_TIME are removed because they would take precedence over LANG, which the tests
  // use to pick the locale.
  void SetUp() override {
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_TIME");
    ::setenv("LANG", "en_US.UTF-8", 1);
    // The reset must come first: with a locale already chosen, Locale_Initialize keeps the old one
    // whatever LANG says.
    locale_reset();
    ASSERT_EQ(Locale_Initialize(), 1);
    set_message_box_answerer(
        [](HWND, LPCSTR, LPCSTR, UINT type) { return message_box_cancel_answer(type); });
  }
  void TearDown() override {
    set_message_box_answerer(nullptr);
    ErrorClear();
  }
};

TEST_F(LocaleTest, TheProgramLocaleIsFixedOnce) {
  EXPECT_EQ(Locale_Id(), 2057u);  // US English becomes UK English
  EXPECT_EQ(Locale_Initialize(), 0);
  ::setenv("LANG", "de_DE.UTF-8", 1);
  EXPECT_EQ(Locale_Initialize(), 1);  // another locale: nothing changes
  EXPECT_EQ(Locale_Id(), 2057u);

  locale_reset();
  ::setenv("LANG", "en_AU.UTF-8", 1);
  // Both hooks bump one counter, so it reads 1 after initializing and 2 after uninitializing.
  FunctionSet_FldValue_Initialize(count_fld_value);
  FunctionSet_FldValue_Uninitialize(count_fld_value);
  fld_value_calls = 0;
  EXPECT_EQ(Locale_Initialize(), 1);
  EXPECT_EQ(Locale_Id(), 3081u);
  EXPECT_EQ(fld_value_calls, 1);
  EXPECT_EQ(Locale_Uninitialize(), 1);
  EXPECT_EQ(fld_value_calls, 2);
  // The hooks are cleared because the next SetUp initializes the locale again and would still call
  // them.
  FunctionSet_FldValue_Initialize(nullptr);
  FunctionSet_FldValue_Uninitialize(nullptr);
}

TEST_F(LocaleTest, ComparisonAgreesWithIcu) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> icu_collator(
      icu::Collator::createInstance(icu::Locale("en_GB"), status));
  ASSERT_TRUE(U_SUCCESS(status));
  const char* words[] = {"apple",
                         "Apple",
                         ("\xe9"
                          "clair"),
                         "eclair",
                         "Zo\xeb",
                         "zoe",
                         "M\xfcller",
                         "Mueller",
                         "Muller",
                         "O'Brien",
                         "Obrien",
                         "abc",
                         "ab",
                         "",
                         "10",
                         "9"};
  for (DWORD flags : {DWORD(0), NORM_IGNORECASE}) {
    // Tertiary strength tells case apart, secondary ignores case but still sees accents: "apple"
    // equals "Apple" in the second pass, while the accented and plain "eclair" differ in both.
    icu_collator->setStrength(flags ? icu::Collator::SECONDARY : icu::Collator::TERTIARY);
    for (const char* a : words) {
      for (const char* b : words) {
        // The words are code page bytes, such as E9 for an accented e, and ICU needs them as
        // Unicode.
        const icu::UnicodeString ua(ansi_to_wide(a).c_str());
        const icu::UnicodeString ub(ansi_to_wide(b).c_str());
        const int expected = icu_collator->compare(ua, ub, status);
        EXPECT_EQ(Locale_StringCompare(Locale_Id(), flags, a, -1, b, -1), expected)
            << a << " / " << b << " flags " << flags;
      }
    }
  }
  // The limit applies to both texts: 5 compares "Smith" with "Smith", 6 compares "Smiths" with the
  // shorter "Smith".
  EXPECT_EQ(Locale_StringCompareN(Locale_Id(), 0, "Smithson", "Smith", 5), 0);
  EXPECT_EQ(Locale_StringCompareN(Locale_Id(), 0, "Smithson", "Smith", 6), 1);
}

// Digit runs compare as numbers, so 9 sorts before 10 and 007 equals 7. A run too large for 32
// bits stops at 4294967295; wrapping would turn 99999999999 into 1215752191 and give -1.
TEST_F(LocaleTest, NaturalOrderReadsNumbersByValue) {
  const struct {
    const char* a;
    const char* b;
    int result;
  } cases[] = {
      {"File9", "File10", -1}, {"x007", "x7", 0},
      {"a01", "A1", 0},        {"abc", "ab", 1},
      {"ab", "abc", -1},       {"", "", 0},
      {"b1", "a2", 1},         {"99999999999", "4294967295", 0},  // both hold as much as 32 bits
      {"p2q", "p2r", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Locale_StringCompareIDigits(c.a, c.b), c.result) << c.a << " / " << c.b;
  }
}

TEST_F(LocaleTest, CharacterHelpers) {
  const struct {
    char in;
    char out;
  } accents[] = {{'\xe9', 'e'}, {'\xfc', 'u'}, {'\xf1', 'n'}, {'\xe0', 'a'}, {'\xff', 'y'},
                 {'a', 'a'},    {'z', 'z'},    {'1', '1'},    {',', ','}};
  for (const auto& c : accents) {
    EXPECT_EQ(Char_StripAccent(c.in), c.out) << int(static_cast<unsigned char>(c.in));
  }
  // The mask leaves out other type bits the character may carry.
  EXPECT_EQ(Char_Type('5') & C1_DIGIT, C1_DIGIT);
  EXPECT_EQ(Char_Type('x') & (C1_LOWER | C1_ALPHA), C1_LOWER | C1_ALPHA);
  EXPECT_EQ(Char_To('\xe9', LCMAP_UPPERCASE), '\xc9');
  EXPECT_EQ(Char_ToLC('Q', 2057, LCMAP_LOWERCASE), 'q');
}

TEST_F(LocaleTest, MappingInPlaceKeepsLongTexts) {
  // Texts longer than 257 characters are mapped whole.
  std::string text(1000, 'a');
  // The different last character shows that the mapping reaches the end.
  text[999] = 'z';
  String_Convert(text.data(), LCMAP_UPPERCASE);
  EXPECT_EQ(text, std::string(999, 'A') + "Z");

  char word[] = "M\xfcller";
  String_ConvertLC(word, 1031, LCMAP_UPPERCASE);
  EXPECT_STREQ(word, "M\xdcLLER");

  // A destination too small is refused, not cut.
  char small[4];
  // Run returns the code of an error raised inside it. "abcdef" needs 7 bytes with its NUL and the
  // destination has 4.
  ErrorFrame frame;
  EXPECT_EQ(frame.Run([&] { Locale_StringMap(2057, LCMAP_UPPERCASE, "abcdef", -1, small, 4); }),
            kErrLocale);
}

TEST_F(LocaleTest, TrimmingRemovesSpacesOnly) {
  const struct {
    const char* in;
    const char* right;
    const char* both;
  } cases[] = {{"  ab ", "  ab", "ab"},
               {"\tab\t ", "\tab\t", "\tab\t"},
               {"   ", "", ""},
               {"", "", ""},
               {"a b", "a b", "a b"}};
  for (const auto& c : cases) {
    std::string right = c.in;
    String_RightTrim(right.data());
    // Trimming shortens the text inside the buffer while the std::string keeps its old size, so
    // the C strings are compared.
    EXPECT_STREQ(right.c_str(), c.right);
    std::string both = c.in;
    String_Trim(both.data());
    EXPECT_STREQ(both.c_str(), c.both);
  }
}

TEST_F(LocaleTest, LocalStringsAreCutCopies) {
  String_Initialize();
  // The limit of 4 includes the NUL, which leaves three characters.
  char* text = LocalString_Load(5022, 4);  // "gvxtemp"
  EXPECT_STREQ(text, "gvx");
  LocalPtr_Free(&text);
  EXPECT_EQ(text, nullptr);
  LocalPtr_Free(&text);

  char* texts[2];
  // Both ends of the id range are included, so the array needs last - first + 1 entries, here 2.
  LocalString_LoadArray(5022, 5023, texts, 100);
  EXPECT_STREQ(texts[0], "gvxtemp");
  EXPECT_STREQ(texts[1], "GVX*.TMP");
  LocalPtr_FreeArray(texts, 2);
  EXPECT_EQ(texts[1], nullptr);
  // 59999 is no string of the pack: its copy is empty.
  char* missing[1];
  LocalString_LoadArray(59999, 59999, missing, 100);
  EXPECT_STREQ(missing[0], "");
  LocalPtr_FreeArray(missing, 1);
  String_Uninitialize();
}

}  // namespace
