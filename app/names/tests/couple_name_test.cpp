// Couple and married names: the couple line in each format with and without the shared
// surname, either person first, people left out and placeholders; a wife shown under her
// husband's surname by name style; and married names made from the family file, with the rules
// that keep a woman's own name and the shortening that keeps a married name within 48
// characters.
#include "app/names/couple_name.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/names/name_format.h"
#include "app/records/fact_map.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/records/name_index.h"
#include "app/records/tests/support/data_layer.h"
#include "app/store/block.h"
#include "app/store/tests/support/family_file_fixture.h"
#include "wrapper/locale.h"
#include "wrapper/string_res.h"

namespace {

StoredName Parsed(const char* text) {
  StoredName name = {};
  Name_Parse(&name, text);
  return name;
}

std::string Text(unsigned id) {
  char text[kStringBufferSize];
  String_LoadBuffer(id, text, kStringBufferSize);
  return text;
}

class CoupleNameTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    String_Initialize();
    Locale_Initialize();
  }
  // John Jones and Mary Smith (A the husband, B the wife) in format.
  static std::string Couple(std::int32_t format, int share, int second_first, int placeholder = 0,
                            const char* a = "John Jones", const char* b = "Mary Smith",
                            std::uint16_t max_len = 300) {
    const StoredName name_a = Parsed(a), name_b = Parsed(b);
    char out[300];
    std::memset(out, '#', sizeof(out));
    Name_FormatCoupleLocale(&name_a, nullptr, &name_b, nullptr, out, max_len, format, share,
                            placeholder, second_first);
    EXPECT_LT(std::strlen(out), max_len);
    return out;
  }
  static std::string Alt(std::int32_t format, std::uint32_t style, int use_alt = 1,
                         const char* a = "John Jones", const char* b = "Mary Ann Smith") {
    const StoredName name_a = Parsed(a), name_b = Parsed(b);
    char out[300];
    Name_FormatWithAltNameLocale(&name_a, &name_b, nullptr, out, sizeof(out), format, use_alt, 1,
                                 style);
    return out;
  }
};

TEST_F(CoupleNameTest, SharedSurnameByFormat) {
  const struct {
    std::int32_t format;
    int second_first;
    const char* text;
  } cases[] = {
      {3, 0, "John and Mary Jones"},
      {3, 1, "Mary and John Jones"},
      {1, 0, "John and Mary Smith Jones"},
      {1, 1, "Mary Smith and John Jones"},
      {2, 0, "John and Mary S. Jones"},
      {4, 0, "J. and M. S. Jones"},
      {5, 0, "J. and M. Jones"},
      {8, 0, "John and Mary Smith JONES"},
      {10, 0, "John and Mary JONES"},
      {15, 0, "Jones, John and Mary Smith"},
      {15, 1, "Jones, Mary Smith and John"},
      {22, 0, "JONES, John and Mary Smith"},
      {17, 0, "Jones, John and Mary"},
      {17, 1, "Jones, Mary and John"},
      {31, 0, "John and Mary Jones"},
      {31, 1, "Mary and John Jones"},
      {32, 0, "John and Mary"},
      {7, 0, "Jones"},
      {14, 1, "JONES"},
      {6, 0, ""},
      {16, 0, ""},
      {0, 0, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Couple(c.format, 1, c.second_first), c.text) << c.format << "/" << c.second_first;
  }
  // The conjunction is the outside string's.
  EXPECT_EQ(" and ", Text(kStringCoupleConjunction));
}

TEST_F(CoupleNameTest, WhoIsLeftOutAndPlaceholders) {
  // Without the shared surname each is written whole.
  EXPECT_EQ(Couple(1, 0, 0), "John Jones and Mary Smith");
  EXPECT_EQ(Couple(15, 0, 1), "Smith, Mary and Jones, John");
  // A nameless person is left out, whoever comes first.
  EXPECT_EQ(Couple(1, 1, 0, 0, "John Jones", ""), "John Jones");
  EXPECT_EQ(Couple(1, 1, 1, 0, "", "Mary Smith"), "Mary Smith");
  EXPECT_EQ(Couple(1, 0, 0, 1, "", "Mary Smith"), Text(kStringMissingName) + " and Mary Smith");
  // A husband with only a surname gives it to her and has no half of his own.
  EXPECT_EQ(Couple(1, 1, 1, 0, "Jones", "Mary Smith"), "Mary Smith Jones");
  // Empty halves become placeholders.
  const std::string missing = Text(kStringMissingName);
  EXPECT_EQ(Couple(6, 1, 0, 1), missing + " and " + missing);
  EXPECT_EQ(Couple(7, 1, 0, 1), missing + " and Jones");
  // The whole line is cut to the caller's buffer.
  EXPECT_EQ(Couple(1, 0, 0, 0, "John Jones", "Mary Smith", 12), "John Jones ");
}

TEST_F(CoupleNameTest, CoupleWithNicknamesAndTitles) {
  const StoredName a = Parsed("John Jones"), b = Parsed("Mary Smith");
  const StoredName aka_a = Parsed("Jack \\\\");
  char out[300];
  Name_FormatCoupleNickname(&a, &aka_a, "Dr.", &b, nullptr, "Mrs.", out, sizeof(out), 1, 1, 0, 0);
  EXPECT_STREQ(out, "Dr. John \"Jack\" and Mrs. Mary Smith Jones");
  Name_FormatCouple(&a, "Dr.", nullptr, &b, "Mrs.", nullptr, out, sizeof(out), 7, 1, 0, 0,
                    Locale_Id());
  EXPECT_STREQ(out, "Dr. Jones");  // the title of the person first
}

TEST_F(CoupleNameTest, WifeUnderHerHusbandsSurname) {
  const struct {
    std::int32_t format;
    std::uint32_t style;
    const char* text;
  } cases[] = {
      {1, kNameStyleKeepMaiden, "Mary Smith Jones"},
      {1, kNameStyleKeepMiddle, "Mary Ann Jones"},
      {1, kNameStyleNoMarried, "Mary Ann Smith"},
      {2, kNameStyleKeepMaiden, "Mary S. Jones"},
      {4, kNameStyleKeepMaiden, "M. S. Jones"},
      {3, kNameStyleKeepMaiden, "Mary Jones"},
      {8, kNameStyleKeepMaiden, "Mary Smith JONES"},
      {15, kNameStyleKeepMaiden, "Jones, Mary Smith"},
      {24, kNameStyleKeepMiddle, "JONES, Mary"},
      {62, kNameStyleKeepMiddle, "Mary Ann"},
      {64, kNameStyleKeepMaiden, "M. S."},
      {16, kNameStyleKeepMaiden, ""},  // no married form
  };
  for (const auto& c : cases) EXPECT_EQ(Alt(c.format, c.style), c.text) << c.format;
  // Not asked, or no surname to take: her own name in the format, with the placeholder.
  EXPECT_EQ(Alt(15, kNameStyleKeepMaiden, 0), "Smith, Mary Ann");
  EXPECT_EQ(Alt(1, kNameStyleKeepMaiden, 1, "John \\\\"), "Mary Ann Smith");
  EXPECT_EQ(Alt(1, kNameStyleKeepMaiden, 1, "John \\\\", ""), Text(kStringMissingName));

  const StoredName a = Parsed("John Jones"), b = Parsed("Mary Smith");
  const StoredName aka = Parsed("Polly \\\\");
  char out[100];
  Name_FormatWithAltNickname(&a, &b, &aka, "Mrs.", out, sizeof(out), 1, 1, 0, kNameStyleKeepMiddle);
  EXPECT_STREQ(out, "Mrs. Mary \"Polly\" Jones");
}

class MarriedNameTest : public FamilyFileTest {
 protected:
  void SetUp() override {
    FamilyFileTest::SetUp();
    String_Initialize();
    Locale_Initialize();
    StartDataLayer();
    file_ = DB_CreateDefault(Path("married.gvx").c_str());
    ASSERT_NE(file_, nullptr);
  }
  void TearDown() override {
    if (file_ != nullptr) DB_Close(file_);
    FamilyFileTest::TearDown();
  }

  std::uint32_t Person(int sex, const char* name, std::uint32_t style = 0) {
    const std::uint32_t id = Fam_NewIndividual(file_, sex);
    const StoredName stored = Parsed(name);
    Ind_SetName(file_, id, IND_NAME, stored.bytes);
    Ind_SetNumber(file_, id, IND_NAME_FMT, style);
    return id;
  }
  std::uint32_t Marry(std::uint32_t husband, std::uint32_t wife) {
    const std::uint32_t mrg = Fam_NewMarriage(file_);
    if (husband != 0) Fam_AttachSpouse(file_, husband, mrg, 1, 1);
    if (wife != 0) Fam_AttachSpouse(file_, wife, mrg, 0, 1);
    return mrg;
  }
  std::string Married(std::uint32_t id, char parts[4][kNamePartSize] = nullptr) {
    StoredName name;
    Name_MarriedName(file_, id, &name);
    if (parts != nullptr) Name_GetParts(&name, parts[0], parts[1], parts[2], parts[3]);
    char text[kNamePartSize];
    return Name_GetText(&name, text);
  }

  FamilyFile* file_ = nullptr;
};

TEST_F(MarriedNameTest, StylesAndTheRulesThatKeepHerOwnName) {
  const std::uint32_t john = Person(kSexMale, "John Jones");
  const std::uint32_t mary = Person(kSexFemale, "Mary Ann Smith", kNameStyleKeepMaiden);
  const std::uint32_t mrg = Marry(john, mary);
  char parts[4][kNamePartSize];
  EXPECT_EQ(Married(mary, parts), "Mary Smith Jones");
  EXPECT_STREQ(parts[kNameMiddle], "Smith");
  EXPECT_STREQ(parts[kNameSurname], "Jones");
  Ind_SetNumber(file_, mary, IND_NAME_FMT, kNameStyleKeepMiddle);
  EXPECT_EQ(Married(mary), "Mary Ann Jones");
  Ind_SetNumber(file_, mary, IND_NAME_FMT, kNameStyleNoMarried);
  EXPECT_EQ(Married(mary), "Mary Ann Smith");
  Ind_SetNumber(file_, mary, IND_NAME_FMT, kNameStyleKeepMaiden);

  for (int kind : {3, 4, 5}) {
    Mrg_SetKind(file_, mrg, MRG_KIND, kind);
    EXPECT_EQ(Married(mary), "Mary Ann Smith") << kind;
  }
  Mrg_SetKind(file_, mrg, MRG_KIND, 2);
  EXPECT_EQ(Married(mary), "Mary Smith Jones");

  // Men, women without a husband, and husbands without a surname leave the name alone.
  EXPECT_EQ(Married(john), "John Jones");
  const std::uint32_t single = Person(kSexFemale, "Anne Brown");
  EXPECT_EQ(Married(single), "Anne Brown");
  const std::uint32_t widow = Person(kSexFemale, "Ruth Green");
  Marry(0, widow);
  EXPECT_EQ(Married(widow), "Ruth Green");
  const std::uint32_t nameless = Person(kSexMale, "Tom \\\\");
  const std::uint32_t kate = Person(kSexFemale, "Kate Ann White", kNameStyleKeepMiddle);
  Marry(nameless, kate);
  EXPECT_EQ(Married(kate), "Kate Ann White");
  const std::uint32_t unknown_sex = Person(kSexUnknown, "Sam Black");
  Marry(Person(kSexMale, "Lee Gray"), unknown_sex);
  EXPECT_EQ(Married(unknown_sex), "Sam Black");
}

TEST_F(MarriedNameTest, HisSurnameAndHerSuffixParseBack) {
  char parts[4][kNamePartSize];
  // A fenced surname stays fenced; one with a known prefix parses back without the fence.
  const std::uint32_t piet = Person(kSexMale, "Piet \\van der Berg\\");
  const std::uint32_t anna = Person(kSexFemale, "Anna Bakker");
  Marry(piet, anna);
  EXPECT_EQ(Married(anna, parts), "Anna Bakker \\van der Berg\\");
  EXPECT_STREQ(parts[kNameSurname], "van der Berg");

  const std::uint32_t jan = Person(kSexMale, "Jan van Dyke");
  const std::uint32_t els = Person(kSexFemale, "Els Visser", kNameStyleKeepMiddle);
  Marry(jan, els);
  EXPECT_EQ(Married(els, parts), "Els van Dyke");
  EXPECT_STREQ(parts[kNameSurname], "van Dyke");

  // Suffixes: one stored with its comma attaches directly, a Roman one follows a blank, and a
  // word would be read as the surname unless his surname is fenced.
  const struct {
    const char* her;
    const char* married;
    const char* suffix;
  } cases[] = {
      {"Mary Smith, Jr.", "Mary Smith Jones, Jr.", ", Jr."},
      {"Mary Smith III", "Mary Smith Jones III", "III"},
      {"Mary \\Smith\\ PhD", "Mary Smith \\Jones\\ PhD", "PhD"},
  };
  for (const auto& c : cases) {
    const std::uint32_t husband = Person(kSexMale, "John Jones");
    const std::uint32_t wife = Person(kSexFemale, c.her);
    Marry(husband, wife);
    EXPECT_EQ(Married(wife, parts), c.married) << c.her;
    EXPECT_STREQ(parts[kNameSurname], "Jones") << c.her;
    EXPECT_STREQ(parts[kNameSuffix], c.suffix) << c.her;
  }
}

TEST_F(MarriedNameTest, LongNamesShrinkToFit) {
  char parts[4][kNamePartSize];
  const std::uint32_t wife = Person(kSexFemale, "Alexandrina Wilhelmina Fotheringham, PhD");
  Marry(Person(kSexMale, "John Montgomery-Cholmondeley"), wife);
  // 11 + 12 + 23 + 3 + 5 > 48: the suffix goes; 49 is still too long: her surname an initial.
  EXPECT_EQ(Married(wife, parts), "Alexandrina F. Montgomery-Cholmondeley");
  EXPECT_STREQ(parts[kNameMiddle], "F.");

  const std::uint32_t other = Person(kSexFemale, "Alexandrina Wilhelmina Fotheringham");
  Marry(Person(kSexMale, "John Montgomery-Cholmondeley-Featherstone"), other);
  EXPECT_EQ(Married(other, parts), "A. F. Montgomery-Cholmondeley-Featherstone");
  EXPECT_STREQ(parts[kNameFirst], "A.");
  EXPECT_STREQ(parts[kNameSurname], "Montgomery-Cholmondeley-Featherstone");

  // However long his surname, the married name is a stored name of at most 48 characters.
  const std::uint32_t last = Person(kSexFemale, "Ann Lee");
  Marry(Person(kSexMale, "\\Abcdefghij Abcdefghij Abcdefghij Abcdefghij Abcd\\"), last);
  const std::string married = Married(last, parts);
  EXPECT_EQ(married.size(), 48u);
  EXPECT_STREQ(parts[kNameFirst], "A.");
}

}  // namespace
