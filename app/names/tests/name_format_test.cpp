// Name formats: every format over one full name, the joins of empty parts and of suffixes that
// bring their own comma, the fall-back of names too long for their limit, stepping through the
// groups, comparisons, and a round trip of the names of a real GEDCOM file through the parser
// and the exchange form.
#include "app/names/name_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/names/name_format_internal.h"
#include "app/names/stored_name.h"
#include "wrapper/locale.h"
#include "wrapper/string_res.h"

namespace {

class NameFormatTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    String_Initialize();
    Locale_Initialize();
  }
};

StoredName Parsed(const char* text) {
  StoredName name = {};
  Name_Parse(&name, text);
  return name;
}

std::string Formatted(const StoredName& name, std::int32_t format, std::uint16_t max_len = 200,
                      const char* title = nullptr, const char* nickname = nullptr,
                      int placeholder = 0) {
  char out[300];
  std::memset(out, '#', sizeof(out));
  Name_FormatEx(&name, title, nickname, out, max_len, format, placeholder, Locale_Id());
  EXPECT_LT(std::strlen(out), max_len);
  return out;
}

std::string Missing() {
  char text[kStringBufferSize];
  String_LoadBuffer(kStringMissingName, text, kStringBufferSize);
  return text;
}

TEST_F(NameFormatTest, EveryFormatOfAFullName) {
  const StoredName name = Parsed("John Paul \\Smith\\ Jr.");
  const struct {
    std::int32_t format;
    const char* text;
  } cases[] = {
      {1, "Dr. John Paul \"Jack\" Smith Jr."},
      {2, "Dr. John P. \"Jack\" Smith Jr."},
      {3, "Dr. John \"Jack\" Smith Jr."},
      {4, "Dr. J. P. \"Jack\" Smith Jr."},
      {5, "Dr. J. \"Jack\" Smith Jr."},
      {6, "Dr. \"Jack\" Smith Jr."},
      {7, "Dr. \"Jack\" Smith"},
      {8, "Dr. John Paul \"Jack\" SMITH Jr."},
      {9, "Dr. John P. \"Jack\" SMITH Jr."},
      {10, "Dr. John \"Jack\" SMITH Jr."},
      {11, "Dr. J. P. \"Jack\" SMITH Jr."},
      {12, "Dr. J. \"Jack\" SMITH Jr."},
      {13, "Dr. \"Jack\" SMITH Jr."},
      {14, "Dr. \"Jack\" SMITH"},
      {15, "Smith, Dr. John Paul \"Jack\" Jr."},
      {16, "Smith, Dr. John P. \"Jack\" Jr."},
      {17, "Smith, Dr. John \"Jack\" Jr."},
      {18, "Smith, Dr. J. P. \"Jack\" Jr."},
      {19, "Smith, Dr. J. \"Jack\" Jr."},
      {20, "\"Jack\" Smith, Dr. Jr."},
      {21, "Dr. \"Jack\" Smith"},
      {22, "SMITH, Dr. John Paul \"Jack\" Jr."},
      {23, "SMITH, Dr. John P. \"Jack\" Jr."},
      {24, "SMITH, Dr. John \"Jack\" Jr."},
      {25, "SMITH, Dr. J. P. \"Jack\" Jr."},
      {26, "SMITH, Dr. J. \"Jack\" Jr."},
      {27, "\"Jack\" SMITH, Dr. Jr."},
      {28, "Dr. \"Jack\" SMITH"},
      {29, "Dr. John Paul \"Jack\" Smith"},
      {30, "Dr. John P. \"Jack\" Smith"},
      {31, "Dr. John \"Jack\" Smith"},
      {32, "Dr. John \"Jack\""},
      {33, "Dr. John \"Jack\"'s"},
      {62, "Dr. John Paul \"Jack\""},
      {63, "Dr. John P. \"Jack\""},
      {64, "Dr. J. P. \"Jack\""},
      {65, "Dr. J. \"Jack\""},
      {66, "Dr. John Paul \"Jack\" Jr."},
      {kNameFormatExchange, "Dr. John Paul \"Jack\" /Smith/ Jr."},
      {0, "John Paul \\Smith\\ Jr."},
      {34, ""},
      {61, ""},
      {67, ""},
      {-1, ""},
      {0x7fffffff, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Formatted(name, c.format, 200, "Dr.", "\"Jack\""), c.text) << c.format;
  }
}

TEST_F(NameFormatTest, PartsJoinWithoutStrayBlanksOrCommas) {
  const struct {
    const char* typed;
    std::int32_t format;
    const char* text;
  } cases[] = {
      {"Smith", 15, "Smith"},
      {"John Paul \\\\", 1, "John Paul"},
      {"John Paul \\\\", 15, "John Paul"},
      {"John Smith, Jr.", 1, "John Smith, Jr."},
      {"John Smith, Jr.", 15, "Smith, John, Jr."},
      {"John Smith, Jr.", 20, "Smith, Jr."},
      {"John 3rd Smith", 2, "John Smith"},  // an initial that is not a letter vanishes
      {"John 3rd Smith", 4, "J. Smith"},
      {"John Paul \\\\", 19, "John"},  // no surname: the given name whole
      {"John Smith/Jones", kNameFormatExchange, "John /Smith\\Jones/"},
      {"John Paul \\\\", kNameFormatExchange, "John Paul //"},
      {"Charles Ross", 33, "Charles'"},
      {"John Ross", 33, "John's"},
      {"Ren\xE9 Dupr\xE9", 8, "Ren\xE9 DUPR\xC9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Formatted(Parsed(c.typed), c.format), c.text) << c.typed << " " << c.format;
  }
}

TEST_F(NameFormatTest, TooLongNamesFallBackThroughTheirGroup) {
  const StoredName name = Parsed("John Paul \\Smith\\ Jr.");
  // 30 characters in format 1: a limit of 29 takes format 2 (28 characters).
  EXPECT_EQ(Formatted(name, 1, 31, "Dr.", "\"Jack\""), "Dr. John Paul \"Jack\" Smith Jr.");
  EXPECT_EQ(Formatted(name, 1, 29, "Dr.", "\"Jack\""), "Dr. John P. \"Jack\" Smith Jr.");
  EXPECT_EQ(Formatted(name, 15, 20), "Smith, John P. Jr.");
  EXPECT_EQ(Formatted(name, 29, 11), "John Smith");
  EXPECT_EQ(Formatted(name, 29, 6), "John ");  // format 31 cuts
  EXPECT_EQ(Formatted(name, 8, 9), "SMITH");

  // Format 7 ends the fall-back with a cut at the limit less one, never an empty text.
  EXPECT_EQ(Formatted(Parsed("Anne Smithson"), 7, 5), "Smit");
  EXPECT_EQ(Formatted(Parsed("Anne Smithson"), 1, 5), "Smit");
  EXPECT_EQ(Formatted(Parsed("Anne Smithson"), 7, 1), "");

  // 32 runs past its group: 33, then nothing.
  const StoredName bart = Parsed("Bartholomew Smith");
  EXPECT_EQ(Formatted(bart, 32, 12), "Bartholomew");
  EXPECT_EQ(Formatted(bart, 32, 11), "");
  EXPECT_EQ(Formatted(bart, 32, 11, nullptr, nullptr, 1), Missing());
  EXPECT_EQ(Formatted(bart, 66, 5), "");

  // The stored text as typed is cut to the limit.
  EXPECT_EQ(Formatted(bart, 0, 6), "Barth");

  // A title and nickname past the 107-character working text make the name too long.
  const std::string title(100, 'T');
  EXPECT_EQ(Formatted(Parsed("John Smith"), 1, 200, title.c_str()), title + " Smith");
  const std::string nickname = "\"" + std::string(110, 'n') + "\"";
  EXPECT_EQ(Formatted(Parsed("John Smith"), 1, 200, nullptr, nickname.c_str()),
            nickname.substr(0, 107));

  // Nothing is written into a buffer of no bytes.
  char untouched[2] = {'#', 0};
  Name_Format(&name, nullptr, untouched, 0, 1, 1);
  EXPECT_EQ(untouched[0], '#');
}

TEST_F(NameFormatTest, ATitleAloneIsNoName) {
  const StoredName empty = Parsed("");
  EXPECT_EQ(Formatted(empty, 1, 100, "Dr."), "");
  EXPECT_EQ(Formatted(empty, 1, 100, "Dr.", nullptr, 1), Missing());
  EXPECT_EQ(Formatted(empty, 0, 100, nullptr, nullptr, 1), Missing());
  EXPECT_EQ(Formatted(Parsed("Smith"), 1, 100, "Dr."), "Dr. Smith");
}

TEST_F(NameFormatTest, NicknameFromTheAlsoKnownAsName) {
  const StoredName name = Parsed("John Smith");
  const StoredName aka = Parsed("Jack \\\\");
  char out[100];
  Name_FormatWithNickname(&name, &aka, nullptr, out, sizeof(out), 1, 0);
  EXPECT_STREQ(out, "John \"Jack\" Smith");
  const StoredName none = Parsed("");
  Name_FormatWithNickname(&name, &none, "Rev.", out, sizeof(out), 15, 0);
  EXPECT_STREQ(out, "Smith, Rev. John");
}

TEST_F(NameFormatTest, JoinAndAppendParts) {
  const LCID locale = Locale_Id();
  char out[60];
  Name_JoinParts(locale, out, sizeof(out), "Smith", "Dr.", "John", nullptr, "", ", Jr.", 0, 1, 0);
  EXPECT_STREQ(out, "Smith, Dr. John, Jr.");
  Name_JoinParts(locale, out, sizeof(out), "John", "Paul", "Smith", nullptr, nullptr, nullptr, 1, 0,
                 2);
  EXPECT_STREQ(out, "J. P. Smith");
  Name_JoinParts(locale, out, 8, "Smith", "John", nullptr, nullptr, nullptr, nullptr, 0, 1, 0);
  EXPECT_STREQ(out, "Smith, ");  // cut to the buffer
  Name_AppendPart(locale, out, sizeof(out), "John", nullptr, nullptr, nullptr, nullptr, "Jones", 0,
                  0, 1);
  EXPECT_STREQ(out, "Smith, J. ");
}

TEST_F(NameFormatTest, StepThroughTheGroups) {
  const struct {
    std::int32_t format;
    std::uint16_t count;
    int backward;
    std::int32_t result;
    int at_end;
  } cases[] = {
      {3, 10, 0, 7, 1},  {32, 1, 1, 63, 0}, {29, 1, 0, 29, 1},
      {1, 0, 0, 1, 0},   {7, 1, 0, 7, 1},   {15, 2, 0, 17, 0},
      {65, 1, 0, 65, 1}, {62, 1, 1, 62, 1}, {28, 6, 1, 22, 1},
      {63, 2, 0, 64, 0}, {0, 1, 0, 0, 1},   {kNameFormatExchange, 1, 0, kNameFormatExchange, 1},
  };
  for (const auto& c : cases) {
    int at_end = -1;
    EXPECT_EQ(NameFormat_Step(c.format, c.count, c.backward, &at_end), c.result) << c.format;
    EXPECT_EQ(at_end, c.at_end) << c.format;
  }
  EXPECT_EQ(NameFormat_Step(3, 1, 1, nullptr), 2);

  const std::int32_t upper[][2] = {{1, 8},   {7, 14},  {8, 8},   {15, 22},
                                   {21, 28}, {22, 22}, {29, 29}, {0, 0}};
  for (const auto& u : upper) EXPECT_EQ(NameFormat_UpperSurname(u[0]), u[1]) << u[0];
}

TEST_F(NameFormatTest, Comparisons) {
  const StoredName smith = Parsed("John Smith");
  const StoredName jones = Parsed("Anne Jones");
  const StoredName lower = Parsed("john smith");
  EXPECT_EQ(Name_Compare(&smith, &jones), 1);
  EXPECT_EQ(Name_Compare(&jones, &smith), -1);
  EXPECT_EQ(Name_Compare(&smith, &lower), 0);
  // Format 1 puts the given names first: Anne before John.
  EXPECT_EQ(Name_CompareInFormat(&jones, &smith, 1), -1);
  const StoredName adams = Parsed("Zoe Adams");
  EXPECT_EQ(Name_CompareInFormat(&smith, &adams, 1), -1);
  EXPECT_EQ(Name_CompareInFormat(&smith, &adams, 15), 1);

  // The key comparison folds accents away.
  const StoredName accented = Parsed("Ren\xE9 Dupr\xE9");
  const StoredName plain = Parsed("Rene Dupre");
  EXPECT_EQ(Name_CompareByKey(&accented, &plain), 0);
  EXPECT_EQ(Name_CompareForSort(&accented, &plain, 0), 0);
  EXPECT_EQ(Name_CompareByKey(&smith, &jones), 1);
  EXPECT_EQ(Name_CompareForSort(&jones, &smith, 1), -1);
}

TEST_F(NameFormatTest, PluralAndPossessive) {
  const struct {
    const char* text;
    const char* plural;
    const char* possessive;
  } cases[] = {{"Jones", "Joneses", "Jones'"}, {"Smith", "Smiths", "Smith's"},
               {"Fox", "Foxes", "Fox's"},      {"Ruiz", "Ruizes", "Ruiz's"},
               {"JONES", "JONESs", "JONES's"}, {"", "s", "'s"}};
  for (const auto& c : cases) {
    char plural[20], possessive[20];
    std::strcpy(plural, c.text);
    std::strcpy(possessive, c.text);
    Name_Plural(plural, sizeof(plural));
    Name_Possessive(possessive, sizeof(possessive));
    EXPECT_STREQ(plural, c.plural);
    EXPECT_STREQ(possessive, c.possessive);
  }
  char full[7] = "Smith";
  Name_Possessive(full, sizeof(full));
  EXPECT_STREQ(full, "Smith");  // no room for "'s"
}

// GEDCOM writes a name as "Given /Surname/ Suffix".
struct GedcomName {
  std::string given, surname, suffix;
};

std::string Squeezed(std::string text) {
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back(0);
  Name_SqueezeBlanks(buffer.data());
  return buffer.data();
}

GedcomName SplitGedcom(const std::string& value) {
  const std::size_t open = value.find('/');
  if (open == std::string::npos) return {};
  const std::size_t close = value.find('/', open + 1);
  return {Squeezed(value.substr(0, open)), Squeezed(value.substr(open + 1, close - open - 1)),
          Squeezed(value.substr(close + 1))};
}

// The value of a "<level> NAME <value>" line, without the carriage return of a CR LF file.
bool NameLineValue(const std::string& line, std::string* value) {
  std::size_t at = 0;
  while (at < line.size() && line[at] >= '0' && line[at] <= '9') ++at;
  if (at == 0 || line.compare(at, 6, " NAME ") != 0) return false;
  *value = line.substr(at + 6);
  if (!value->empty() && value->back() == '\r') value->pop_back();
  return value->find('\r') == std::string::npos;
}

TEST_F(NameFormatTest, GedcomNamesRoundTripThroughTheExchangeForm) {
  std::ifstream file(std::string(GVX_TESTDATA_DIR) + "/gedcom/royal92.ged", std::ios::binary);
  ASSERT_TRUE(file) << "royal92.ged";
  std::string line;
  int names = 0, checked = 0;
  while (std::getline(file, line)) {
    std::string value;
    if (!NameLineValue(line, &value)) continue;
    ++names;
    // Typed, a surname is fenced by backslashes.
    std::string typed = value;
    for (char& c : typed) c = c == '/' ? '\\' : c;
    const StoredName name = Parsed(typed.c_str());
    EXPECT_EQ(Formatted(name, 0), typed.substr(0, kNameMaxLength)) << value;
    const std::string exchange = Formatted(name, kNameFormatExchange);

    // Names the stored form cuts are cut again on the way back: the rest is checked whole.
    if (value.size() > static_cast<std::size_t>(kNameMaxLength)) continue;

    // Back from the exchange form, the name parses to the same parts.
    std::string again = exchange;
    for (char& c : again) c = c == '/' ? '\\' : c;
    char a[4][kNamePartSize], b[4][kNamePartSize];
    Name_GetParts(&name, a[0], a[1], a[2], a[3]);
    const StoredName reparsed = Parsed(again.c_str());
    Name_GetParts(&reparsed, b[0], b[1], b[2], b[3]);
    for (int part = 0; part < 4; ++part) EXPECT_STREQ(a[part], b[part]) << value;

    // Names the stored form holds whole read as the file wrote them.
    const GedcomName ged = SplitGedcom(value);
    if (ged.surname.empty() && ged.given.empty()) continue;
    ++checked;
    std::string expected = ged.given;
    for (const std::string& piece : {"/" + ged.surname + "/", ged.suffix}) {
      if (piece.empty()) continue;
      expected += (expected.empty() ? "" : " ") + piece;
    }
    EXPECT_EQ(exchange, expected) << value;
  }
  EXPECT_EQ(names, 3011);
  EXPECT_GT(checked, 3000);
}

// Names without title or nickname are joined on a road of their own: every format, limit and
// placeholder gives what the general builder gives, over names that reach each of its rules (a
// suffix with its comma, a comma inside a part, initials of parts that are no letters, a
// surname only or none, accented and lower-case surnames for the upper-case forms, names of 48
// characters) and a sample of a real file's names.
TEST_F(NameFormatTest, ThePlainRoadWritesWhatTheGeneralBuilderWrites) {
  std::vector<std::string> texts = {
      "John Paul \\Smith\\ Jr.",
      "John Smith, Jr.",
      "Mary Ann \\de la Cruz\\",
      "Anne \\Smith,Jones\\",
      "4th Henry \\Tudor\\",
      "John 3rd \\Smith\\ III",
      "\\Smith\\",
      "Mary",
      "",
      "\xC9"
      "mile \xE9"
      "douard \\d'\xC9"
      "tienne\\",
      "\xDF\xE6 \\\xFF"
      "vonne m\xFC"
      "ller\\ II",
      "Bartholomew Maximilian Alexander \\Fitzgerald\\",
      "Aaaaaaaaaa Bbbbbbbbbb Cccccccccc Dddddddddd Eeeeeee",
      "Jean-Paul Marie \\van der Berg\\, Sr.",
      "J. R. R. \\Tolkien\\",
  };
  std::ifstream file(std::string(GVX_TESTDATA_DIR) + "/gedcom/royal92.ged", std::ios::binary);
  ASSERT_TRUE(file) << "royal92.ged";
  std::string line;
  for (int n = 0; std::getline(file, line);) {
    std::string value;
    if (!NameLineValue(line, &value) || n++ % 20 != 0) continue;
    for (char& c : value) c = c == '/' ? '\\' : c;
    texts.push_back(value);
  }
  std::vector<std::int32_t> formats = {-1, kNameFormatExchange};
  for (std::int32_t f = 0; f <= 70; ++f) formats.push_back(f);
  int compared = 0;
  for (const std::string& text : texts) {
    StoredNameParsed parsed;
    const StoredName name = Parsed(text.c_str());
    Name_ReadParsed(&name, &parsed);
    for (const std::int32_t format : formats) {
      for (const std::uint16_t max_len : {1, 2, 8, 12, 20, 40, 106, 200}) {
        for (const int placeholder : {0, 1}) {
          char fast[256], general[256];
          std::memset(fast, '#', sizeof fast);
          std::memset(general, '#', sizeof general);
          Name_FormatParsed(&parsed, nullptr, nullptr, fast, max_len, format, placeholder,
                            Locale_Id());
          names::FormatPartsGeneral(&parsed.name, parsed.parts, nullptr, nullptr, general, max_len,
                                    format, placeholder, Locale_Id());
          ASSERT_STREQ(fast, general) << "\"" << text << "\" format " << format << " limit "
                                      << max_len << " placeholder " << placeholder;
          ++compared;
        }
      }
    }
  }
  EXPECT_GT(compared, 100000);
}

}  // namespace
