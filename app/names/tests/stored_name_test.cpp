// Stored names: the parser's part ranges over a table of typed names, the stored layout (part
// words, cells, sizes), texts longer than the stored form holds, damaged stored bytes, the
// re-enterable surname and the word tests.
#include "app/names/stored_name.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "app/names/name_format.h"
#include "app/records/fact_ops.h"
#include "app/records/fact_values.h"
#include "app/records/field_text.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/records/record_sort.h"
#include "app/records/tests/support/data_layer.h"
#include "app/store/tests/support/block_fixture.h"
#include "app/store/text_chain.h"
#include "app/store/wide_string.h"
#include "platform/le_bytes.h"
#include "wrapper/locale.h"
#include "wrapper/string_res.h"

namespace {

class StoredNameTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    String_Initialize();
    Locale_Initialize();
  }
};

struct Parts {
  std::string first, middle, surname, suffix;
  bool operator==(const Parts&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Parts& p) {
  return os << "[" << p.first << "|" << p.middle << "|" << p.surname << "|" << p.suffix << "]";
}

Parts PartsOf(const StoredName& name) {
  char f[kNamePartSize], m[kNamePartSize], s[kNamePartSize], x[kNamePartSize];
  Name_GetParts(&name, f, m, s, x);
  return {f, m, s, x};
}

StoredName Parsed(const char* text) {
  StoredName name = {};
  Name_Parse(&name, text);
  return name;
}

std::uint16_t Word(const StoredName& name, int part) { return Le_Get16(name.bytes, 2 * part); }

TEST_F(StoredNameTest, ParsesTypedNamesIntoParts) {
  const struct {
    const char* text;
    Parts parts;
  } cases[] = {
      {"John Paul Smith", {"John", "Paul", "Smith", ""}},
      {"John Paul Smith III", {"John", "Paul", "Smith", "III"}},
      {"John Paul Smith, Jr.", {"John", "Paul", "Smith", ", Jr."}},
      {"Smith, John Paul", {"John", "Paul", "Smith", ""}},
      {"Smith, John Paul, Jr.", {"John", "Paul", "Smith", ", Jr."}},
      {"Smith, John, III", {"John", "", "Smith", "III"}},
      {"Smith, John, Jr.", {"John", "", "Smith", ", Jr."}},
      {"John \\Smith Jones\\ Jr.", {"John", "", "Smith Jones", "Jr."}},
      {"John Paul \\\\", {"John", "Paul", "", ""}},
      {", John Paul", {"John", "Paul", "", ""}},
      {"John", {"", "", "John", ""}},
      {"John \\\\", {"John", "", "", ""}},
      {"John Smith III, Esq.", {"John", "", "Smith", "III, Esq."}},
      {"Smith VI", {"", "", "Smith", "VI"}},
      {"Ivy Smith", {"Ivy", "", "Smith", ""}},
      {"John Smith, Esq. III", {"John", "", "Smith", ", Esq. III"}},
      // A backslash after a comma is an ordinary character.
      {"Smith, \\John\\", {"\\John\\", "", "Smith", ""}},
      {"  John   Paul  Smith  ", {"John", "Paul", "Smith", ""}},
      {"Victoria  \\Hanover\\", {"Victoria", "", "Hanover", ""}},
      // Surname prefixes of the outside word lists.
      {"Ludwig van Beethoven", {"Ludwig", "", "van Beethoven", ""}},
      {"van Beethoven, Ludwig", {"Ludwig", "", "van Beethoven", ""}},
      {"Jan Pieter van der Berg", {"Jan", "Pieter", "van der Berg", ""}},
      {"Maria de la Cruz", {"Maria", "", "de la Cruz", ""}},
      {"Joop den Uyl", {"Joop", "", "den Uyl", ""}},
      {"John \\van Dyke\\", {"John", "", "van Dyke", ""}},
      {"Vanessa Smith", {"Vanessa", "", "Smith", ""}},  // "VAN " needs its blank
      // Tabs are ordinary characters.
      {"John\tSmith", {"", "", "John\tSmith", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(PartsOf(Parsed(c.text)), c.parts) << c.text;
}

// The prefix lists answer from what they remember of earlier words; a name must part the same
// whether its words were compared afresh, answered from a cold table or from a warm one, whatever
// order the names came in. Words here share their first letters with list entries, differ from
// them only after the entry's length, in case or in accents (Windows-1252 bytes).
TEST_F(StoredNameTest, RememberedPrefixAnswersPartNamesAsFreshComparisonsDo) {
  const char* const names[] = {
      "Ludwig van Beethoven",
      "Vanessa van Dyke",
      "Jan VAN DER Berg",
      "Piet Vander Smit",
      "Piet Vandermeer",
      "Anna Vanden Bosch",
      "Joop den Uyl",
      "Dean Martin",
      "Desmond de Souza",
      "Maria de la Cruz",
      "Maria De La Cruz, Jr.",
      ("Jos\xE9 de la Pe\xF1"
       "a"),
      "\xC9lise d\xE9 la Tour",
      "Marie DE\xC0 Laval",
      "Ana dos Santos",
      "Dasha das Neves",
      "Luca della Robbia",
      "Luca Dellarobbia",
      "Gianni degli Uberti",
      "Juan de los Reyes",
      "Juana Delos Reyes",
      "Stella St. John",
      "Mary St John",
      "Mary Stjohn",
      "Jean Sainte-Marie",
      "Jean Saint Paul",
      "Jean Sainte Claire",
      "Hans ter Horst",
      "Ten Tenbroek",
      "Klaas ten Boom",
      "Jan Pieter van der Berg",
      "John van",
      "van",
      "Willem van den Heuvel II",
      "Henry de la Pole III",
      "Mark du Bois, Esq.",
      "\xC5sa von Kr\xE4mer",
      "\xD8ystein von",
      "Lena \\von Trapp\\",
      "Lea Le Blanc",
      "Lea Lebrun",
      "\xC6thelred Le \xC6lf",
  };
  const auto parse_all = [&](bool backwards) {
    std::vector<std::string> bytes;
    for (std::size_t i = 0; i < std::size(names); ++i) {
      const StoredName name = Parsed(names[backwards ? std::size(names) - 1 - i : i]);
      bytes.emplace_back(reinterpret_cast<const char*>(name.bytes), sizeof name.bytes);
    }
    if (backwards) std::reverse(bytes.begin(), bytes.end());
    return bytes;
  };
  Name_EnableWordListMemo(false);
  const std::vector<std::string> compared = parse_all(false);
  Name_EnableWordListMemo(true);
  // Cold, then warm; then cold again for the names in the other order.
  for (const bool backwards : {false, false, true}) {
    if (backwards) Name_EnableWordListMemo(true);
    const std::vector<std::string> remembered = parse_all(backwards);
    for (std::size_t i = 0; i < std::size(names); ++i) {
      EXPECT_EQ(remembered[i], compared[i]) << names[i] << (backwards ? " (backwards)" : "");
    }
  }
  // What the lists must still tell apart, from a warm table.
  const struct {
    const char* text;
    Parts parts;
  } cases[] = {
      {"Jan VAN DER Berg", {"Jan", "", "VAN DER Berg", ""}},
      {"Piet Vandermeer", {"Piet", "", "Vandermeer", ""}},
      {"Piet Vander Smit", {"Piet", "", "Vander Smit", ""}},
      {"Mary St John", {"Mary", "", "St John", ""}},
      {"Mary Stjohn", {"Mary", "", "Stjohn", ""}},
      {"Willem van den Heuvel II", {"Willem", "", "van den Heuvel", "II"}},
      {"Lea Lebrun", {"Lea", "", "Lebrun", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(PartsOf(Parsed(c.text)), c.parts) << c.text;
}

TEST_F(StoredNameTest, ReparseSkipsTheRomanSuffixRule) {
  StoredName name = {};
  Name_Reparse(&name, "John Smith III");
  EXPECT_EQ(PartsOf(name), (Parts{"John", "Smith", "III", ""}));
  Name_Parse(&name, "John Smith III");
  EXPECT_EQ(PartsOf(name), (Parts{"John", "", "Smith", "III"}));
  Name_ParseText(&name, "John Smith III");
  EXPECT_EQ(PartsOf(name), (Parts{"John", "", "Smith", "III"}));
}

TEST_F(StoredNameTest, StoredLayout) {
  StoredName name;
  std::memset(name.bytes, 0xA5, sizeof(name.bytes));
  Name_Parse(&name, "John Smith");
  // Given John: cells 0-3; surname Smith: 5-9; middle and suffix empty at (10, 10). Bits 12-15
  // stay as they were.
  EXPECT_EQ(Word(name, kNameFirst), 0xA000 | 0 | (3 << 6));
  EXPECT_EQ(Word(name, kNameSurname), 0xA000 | 5 | (9 << 6));
  EXPECT_EQ(Word(name, kNameMiddle), 0xA000 | 10 | (10 << 6));
  EXPECT_EQ(Word(name, kNameSuffix), 0xA000 | 10 | (10 << 6));
  EXPECT_EQ(Le_Get16(name.bytes, 8), u'J');
  EXPECT_EQ(Le_Get16(name.bytes, 8 + 2 * 9), u'h');
  for (std::size_t at = 8 + 2 * 10; at < kStoredNameBytes; ++at) {
    EXPECT_EQ(name.bytes[at], 0) << at;  // the terminator and the cleared cells after it
  }
  EXPECT_EQ(Name_TextLength(&name), 10);
  EXPECT_EQ(Name_StoredSize(&name), 8u + 2 * 11);
  EXPECT_EQ(Name_IsEmpty(&name), 0);

  // Characters above 127 keep one cell each through the code page.
  Name_Parse(&name, "Ren\xE9 \x8Avejk");
  EXPECT_EQ(Le_Get16(name.bytes, 8 + 2 * 3), 0x00E9);
  EXPECT_EQ(Le_Get16(name.bytes, 8 + 2 * 5), 0x0160);
  EXPECT_EQ(PartsOf(name), (Parts{"Ren\xE9", "", "\x8Avejk", ""}));

  // A character outside the 16-bit range, as an import can store it, fills two cells: each
  // reads as one "?", so that the parts keep their cell positions.
  Name_Parse(&name, "Abxyc Smith");
  Le_Put16(name.bytes, 8 + 2 * 2, 0xD83D);
  Le_Put16(name.bytes, 8 + 2 * 3, 0xDE00);
  EXPECT_EQ(PartsOf(name), (Parts{"Ab??c", "", "Smith", ""}));
}

TEST_F(StoredNameTest, EmptyAndBlankNamesAreNotStored) {
  for (const char* text : {"", "   ", ",", "\\\\"}) {
    const StoredName name = Parsed(text);
    EXPECT_EQ(Name_IsEmpty(&name), 1) << text;
    EXPECT_EQ(PartsOf(name), Parts{}) << text;
  }
  const StoredName empty = Parsed("");
  const StoredName blank = Parsed("   ");
  const StoredName comma = Parsed(",");
  EXPECT_EQ(Name_StoredSize(&empty), 0u);
  EXPECT_EQ(Name_StoredSize(&blank), 0u);
  // A lone comma is text: the name is kept even though it has no part.
  EXPECT_EQ(Name_StoredSize(&comma), 8u + 2 * 2);
  EXPECT_EQ(Word(blank, kNameSurname), 3 | (3 << 6));
}

TEST_F(StoredNameTest, LongTextsAreCutToTheStoredFormBeforeParsing) {
  // 60 characters of words: only 48 fit, and every part lies inside them.
  const std::string text = "Aaaa Bbbb Cccc Dddd Eeee Ffff Gggg Hhhh Iiii Jjjj Kkkk Llll";
  StoredName name;
  std::memset(name.bytes, 0, sizeof(name.bytes));
  Name_Parse(&name, text.c_str());
  char whole[kNamePartSize];
  EXPECT_EQ(std::string(Name_GetText(&name, whole)), text.substr(0, 48));
  EXPECT_EQ(Name_StoredSize(&name), kStoredNameBytes);
  EXPECT_EQ(PartsOf(name), (Parts{"Aaaa", "Bbbb Cccc Dddd Eeee Ffff Gggg Hhhh Iiii", "Jjj", ""}));

  // One-letter words separated by commas: the most words a text yields.
  std::string commas;
  for (int i = 0; i < 40; ++i) commas += "a,";
  Name_Parse(&name, commas.c_str());
  EXPECT_EQ(Name_TextLength(&name), 48);
  EXPECT_EQ(PartsOf(name).surname, "a");
  EXPECT_EQ(PartsOf(name).first, "a");

  std::string blanks(200, ' ');
  blanks += "Smith";
  Name_Parse(&name, blanks.c_str());
  EXPECT_EQ(Name_StoredSize(&name), 0u);  // the name fell off the end of the cut
}

TEST_F(StoredNameTest, TheTextNarrowsAlikeAtEveryLengthWithAWideCharacterInAnyCell) {
  // The text is read several cells at a time: a terminator in any of them, or a character
  // outside plain ASCII in any of them (the euro sign's low byte is not its code-page byte; the
  // L with stroke has a plain letter there), must read as the whole text converted at once.
  for (const char16_t wide : {u'\u20AC', u'\u0141'}) {
    for (int length = 0; length <= kNameMaxLength; ++length) {
      for (int at = -1; at < length; ++at) {
        StoredName name = {};
        char16_t cells[kNameMaxLength + 1] = {};
        for (int i = 0; i < length; ++i) {
          cells[i] = i == at ? wide : static_cast<char16_t>('a' + i % 26);
          Le_Put16(name.bytes, kNameTextOffset + 2 * std::size_t(i), cells[i]);
        }
        char expected[kNamePartSize] = {}, text[kNamePartSize];
        WStr_ToNarrowN(cells, expected, length);
        ASSERT_EQ(std::string(Name_GetText(&name, text)), expected)
            << "length " << length << ", wide at " << at;
      }
    }
  }
}

TEST_F(StoredNameTest, DamagedStoredBytesAreReadWithinTheName) {
  // Random part words and cells, no terminator anywhere: every reader stays inside the 106
  // bytes (the sanitizers watch) and reads at most 48 characters.
  std::mt19937 random(1234);
  for (int round = 0; round < 500; ++round) {
    StoredName* name = new StoredName;  // exactly 106 bytes on the heap
    for (unsigned char& b : name->bytes) b = static_cast<unsigned char>(random() % 255 + 1);
    if (round % 3 == 0) {
      for (int i = 0; i < 48; ++i) Le_Put16(name->bytes, 8 + 2 * i, 'a' + i % 26);
    }
    char text[kNamePartSize], surname[kNameSurnameTextSize], out[200];
    EXPECT_LE(std::strlen(Name_GetText(name, text)), 48u);
    EXPECT_LE(std::strlen(Name_GetSurnameText(name, surname)), 50u);
    EXPECT_LE(Name_StoredSize(name), kStoredNameBytes);
    EXPECT_LE(Name_StoredSizeOfBytes(name->bytes), kStoredNameBytes);
    PartsOf(*name);
    Name_Equal(name, name);
    for (std::int32_t format : {0, 1, 2, 4, 15, 19, 20, 33, 66, kNameFormatExchange}) {
      Name_Format(name, "Dr.", out, 200, format, 1);
      EXPECT_LT(std::strlen(out), 200u);
    }
    delete name;
  }
}

TEST_F(StoredNameTest, SurnameTextParsesBackToTheSameSurname) {
  const struct {
    const char* text;
    const char* surname;
  } cases[] = {
      {"John Smith", "Smith"},
      {"John \\van der Berg\\", "\\van der Berg\\"},
      {"John \\Smith Jones\\ Jr.", "\\Smith Jones\\"},
      {"John Paul \\\\", "\\\\"},
      {"John", "John"},
  };
  for (const auto& c : cases) {
    const StoredName name = Parsed(c.text);
    char surname[kNameSurnameTextSize];
    EXPECT_STREQ(Name_GetSurnameText(&name, surname), c.surname) << c.text;
    if (c.surname[0] != '\\') continue;
    // Fenced surnames survive being put behind another person's given name.
    const StoredName again = Parsed((std::string("Mary ") + surname).c_str());
    EXPECT_EQ(PartsOf(again).surname, PartsOf(name).surname) << c.text;
    EXPECT_EQ(PartsOf(again).first, "Mary") << c.text;
  }
}

TEST_F(StoredNameTest, Equal) {
  const StoredName a = Parsed("John Smith");
  EXPECT_EQ(Name_Equal(&a, &a), 0);
  const StoredName b = Parsed("John Smyth");
  EXPECT_EQ(Name_Equal(&a, &b), 'i' - 'y');  // same indexes: the first differing cells
  // Different ranges: the names as they read surname first.
  const StoredName c = Parsed("Smith, John");
  EXPECT_EQ(Name_Equal(&a, &c), 0);
  const StoredName d = Parsed("Anne Jones-Brown");
  EXPECT_EQ(Name_Equal(&a, &d), 1);
  EXPECT_EQ(Name_Equal(&d, &a), -1);
}

TEST_F(StoredNameTest, WordTests) {
  const LCID locale = Locale_Id();
  const struct {
    const char* word;
    int roman;
  } romans[] = {{"III", 1}, {"iv", 1}, {"VI, Esq.", 1}, {"Ivy", 0},
                {"", 0},    {"X", 0},  {"II Smith", 1}};
  for (const auto& c : romans) EXPECT_EQ(Name_IsRomanSuffix(locale, c.word), c.roman) << c.word;

  EXPECT_EQ(Name_IsSurnamePrefix(locale, "van Dyke", 2), 1);
  EXPECT_EQ(Name_IsSurnamePrefix(locale, "van Dyke", 1), 0);
  EXPECT_EQ(Name_IsSurnamePrefix(locale, "Vanessa", 2), 0);
  EXPECT_EQ(Name_IsSurnamePrefix2(locale, "van der Berg", "der Berg"), 1);
  EXPECT_EQ(Name_IsSurnamePrefix2(locale, "Joop den Uyl", "den Uyl"), 0);
  EXPECT_EQ(
      Name_WordInLists(locale, "St. John", kStringSurnamePrefixFirst, kStringSurnamePrefixLast), 1);

  const struct {
    const char* text;
    int not_listed;
  } listed[] = {{"Mr", 0}, {"mrs.", 0},      {"Unknown", 0}, {"Mary", 1},
                {"", 1},   {"Mrs Smith", 0}, {"Sonny", 1}};
  for (const auto& c : listed) EXPECT_EQ(Name_IsNotListedWord(c.text), c.not_listed) << c.text;

  char text[] = "  John   Paul  Smith  ";
  Name_SqueezeBlanks(text);
  EXPECT_STREQ(text, "John Paul Smith");
  char blanks[] = "   ";
  Name_SqueezeBlanks(blanks);
  EXPECT_STREQ(blanks, "");

  EXPECT_EQ(Name_CountChar("Anna Smith", "a"), 2);
  EXPECT_EQ(Name_CountChar("van der Berg\\", "\\"), 1);
  EXPECT_EQ(Name_CountChar("", "a"), 0);
}

TEST_F(StoredNameTest, TheRecordLayerKeepsNamesAsTheirBytesAndSizesThemAsTheNamesDo) {
  const StoredName name = Parsed("John Smith");
  EXPECT_EQ(Ind_NameStoredSize(name.bytes), 30u);
  EXPECT_EQ(Ind_NameStoredSize(Parsed("  ").bytes), 0u);
  const StoredName copy = Name_OfBytes(name.bytes);
  EXPECT_EQ(std::memcmp(copy.bytes, name.bytes, sizeof name.bytes), 0);
  EXPECT_EQ(Name_Equal(&copy, &name), 0);
  const StoredName jon = Parsed("Jon Smith");
  EXPECT_NE(Name_Equal(&name, &jon), 0);
  const StoredName adams = Parsed("Zoe Adams");
  EXPECT_GT(Name_CompareInFormat(&name, &adams, 15), 0);
}

class LineNameTest : public BlockTest {
 protected:
  void SetUp() override {
    BlockTest::SetUp();
    String_Initialize();
    Locale_Initialize();
  }
};

TEST_F(LineNameTest, ParsesTheNameOfATextChain) {
  std::uint32_t ref = 0;
  Text_SetNarrow(file_, 4, &ref, IND_NAME, "John \\van Dyke\\ Jr.");
  StoredName name;
  std::memset(name.bytes, 0xFF, sizeof(name.bytes));
  Line_GetName(file_, IND_NAME, ref, &name);
  EXPECT_EQ(PartsOf(name), (Parts{"John", "", "van Dyke", "Jr."}));

  // A line longer than a name: its first 48 characters.
  const std::string longer(100, 'x');
  Text_SetNarrow(file_, 4, &ref, IND_NAME, longer.c_str());
  Line_GetName(file_, IND_NAME, ref, &name);
  EXPECT_EQ(Name_TextLength(&name), 48);

  Line_GetName(file_, IND_NAME, 0, &name);  // no chain: the empty name
  EXPECT_EQ(Name_StoredSize(&name), 0u);
  EXPECT_EQ(Name_IsEmpty(&name), 1);
}

}  // namespace
