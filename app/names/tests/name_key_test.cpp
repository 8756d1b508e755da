/*
 * Drives the name key code with the titles text linked into the running program. Most tests get a
 * context from Shipped(), which owns it for the length of the test, then pass it to a call that
 * writes into a caller's buffer and compare the bytes left there. The first two tests cover how a
 * context comes into being or is refused, and the rest cover keys, search parts and the text
 * helpers. One test writes titles.txt under the GENVORA_HOME directory or /tmp, rewriting it for
 * each case.
 */
#include "app/names/name_key.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/names/title_table.h"
#include "platform/win/module.h"
#include "platform/win/resources.h"
#include "wrapper/string_res.h"

namespace {

// The titles text the program carries.
std::string ShippedTitles() {
  HGLOBAL handle = nullptr;
  DWORD size = 0;
  const char* text = static_cast<const char*>(
      Resource_Load(GetModuleHandle(nullptr), MAKEINTRESOURCE(kTitlesResourceId), &size, &handle));
  // Built from pointer and length, so the resource needs no NUL at its end.
  return std::string(text, size);
}

// Lets the smart pointer release through NameKey_Free, so a context is freed even when an ASSERT
// leaves the test early.
struct ContextDeleter {
  void operator()(NameKeyContext* c) const { NameKey_Free(c); }
};
using ContextPtr = std::unique_ptr<NameKeyContext, ContextDeleter>;

// A refused context comes back as an empty pointer, which is why the tests assert before they look
// inside it.
ContextPtr Shipped(std::uint32_t version = kNameKeyVersion) {
  return ContextPtr(NameKey_NewBuiltIn(version, 0));
}

// The separators in a key are the bytes 1 and 31, not NUL, so the conversion to std::string keeps
// the whole key.
std::string Key(const NameKeyContext* c, const char* surname, const char* given) {
  char out[256];
  NameKey_Build(c, surname, given, out, sizeof(out));
  return out;
}

TEST(NameKeyContext, ShippedTitlesPassTheirCheckAndFillTheTable) {
  std::string text = ShippedTitles();
  ASSERT_EQ(text.size(), 3580u);
  ContextPtr c = Shipped();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->version, kNameKeyVersion);
  // 231 rows and 232 line feeds: the smallest prime not below 465.
  EXPECT_EQ(c->titles.slot_count, 467u);
  // Slots with empty text are vacant and skipped. The two kinds must add up to the row count, 56 +
  // 175 = 231.
  int degrees = 0, titles = 0;
  for (std::uint32_t i = 0; i < c->titles.slot_count; ++i) {
    const TitleEntry& e = c->titles.entries[i];
    if (e.text[0] == 0) continue;
    degrees += e.kind == kTitleKindDegree;
    titles += e.kind == kTitleKindTitle;
  }
  EXPECT_EQ(degrees, 56);
  EXPECT_EQ(titles, 175);
  // Case and full stops do not matter to the lookup, but the blank does unless the third argument
  // is true.
  const TitleEntry* e = names::TitleTable_Find(c->titles, "lt col");
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->text, "Lt. Col.");
  EXPECT_EQ(names::TitleTable_Find(c->titles, "LtCol"), nullptr);  // blanks count
  EXPECT_NE(names::TitleTable_Find(c->titles, "LtCol", true), nullptr);
}

TEST(NameKeyContext, RefusesChangedTextsWrongFormatsAndBadFiles) {
  std::string text = ShippedTitles();
  std::string changed = text;
  // Flipping one bit of one byte moves a plain sum of the text by 32.
  changed[10] ^= 0x20;
  EXPECT_EQ(NameKey_NewFromText(kNameKeyVersion, 0, changed.data(), changed.size()), nullptr);
  // Two bytes swapped keep the sum but not the rotating word.
  std::swap(changed[10], changed[11]);
  // The swap carried the flipped byte from 10 to 11. Flipping it back leaves the original text
  // with just these two bytes exchanged.
  changed[11] ^= 0x20;
  EXPECT_EQ(NameKey_NewFromText(kNameKeyVersion, 0, changed.data(), changed.size()), nullptr);
  EXPECT_EQ(names::NewContextFromTitles(kNameKeyVersion, 0, "4\r\n\"Dr.\",2\r\n"), nullptr);
  EXPECT_EQ(NameKey_NewFromText(kNameKeyVersion, 0, nullptr, 0), nullptr);
  // A terminating NUL is not part of the text.
  std::string with_nul = text + '\0';
  NameKey_Free(NameKey_NewFromText(kNameKeyVersion, 0, with_nul.data(), with_nul.size()));

  std::string dir = std::getenv("GENVORA_HOME") ? std::getenv("GENVORA_HOME") : "/tmp";
  std::filesystem::create_directories(dir);
  std::string path = dir + "/titles.txt";
  auto write = [&](const std::string& content) {
    // Mode "wb" empties the file first, so each case sees its own bytes alone, and keeps line ends
    // as they are.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
  };
  write(text);
  ContextPtr from_file(NameKey_NewFromFile(0x40001, 7, path.c_str()));
  ASSERT_NE(from_file, nullptr);
  EXPECT_EQ(from_file->value, 7u);
  write("");
  EXPECT_EQ(NameKey_NewFromFile(kNameKeyVersion, 0, path.c_str()), nullptr);
  // The good 3580 bytes followed by 65536 blanks: a valid beginning does not save a file that is
  // too long.
  write(text + std::string(64 * 1024, ' '));
  EXPECT_EQ(NameKey_NewFromFile(kNameKeyVersion, 0, path.c_str()), nullptr);
  EXPECT_EQ(NameKey_NewFromFile(kNameKeyVersion, 0, (dir + "/missing.txt").c_str()), nullptr);
  NameKey_Free(nullptr);
}

TEST(NameKeyBuild, KeysOfVersionFive) {
  ContextPtr c = Shipped();
  ASSERT_NE(c, nullptr);
  // A surname loses its blanks and apostrophes, while given names keep single blanks. Byte 1 comes
  // before the given names and byte 31 before a suffix, and each is left out when nothing follows
  // it. Some literals are split because a hex escape would swallow a following letter from A to F,
  // as in "\x01" before "ANN".
  struct Case {
    const char* surname;
    const char* given;
    std::string key;
  } cases[] = {
      {"de la Cruz", "", "DELACRUZ"},
      {"Vanderbilt", "", "VANDERBILT"},
      {"van der Berg", "", "VANDERBERG"},
      {"Mac Donald", "", "MACDONALD"},
      {"O'Brien", "", "OBRIEN"},
      {"Smith", "John Henry, Jr.", "SMITH\x01JOHN HENRY\x1FJR"},
      {"Smith", "John Henry III", "SMITH\x01JOHN HENRY\x1FIII"},
      {"Smith", "John  Henry   iv", "SMITH\x01JOHN HENRY\x1FIV"},
      {"Smith", "Lt. Col. John", "SMITH\x01JOHN"},
      {"Smith", "Dr.", "SMITH"},  // nothing left of the given names once the title is gone
      {"\xC6"
       "bel\xF8",
       "", "AEBELO"},
      {"Mu\xF1oz",
       "Jos\xE9 Mar\xED"
       "a",
       "MUNOZ\x01JOSE MARIA"},
      {"  st. john ", "  ann\t",
       "STJOHN\x01"
       "ANN"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(Key(c.get(), k.surname, k.given), k.key) << k.surname << " / " << k.given;
  }
}

TEST(NameKeyBuild, OlderVersionsAndWrongVersions) {
  // The high 16 bits choose the format: 0x40000 is version 4 and 0x30001 is version 3.
  ContextPtr v4 = Shipped(0x40000);
  ContextPtr v3 = Shipped(0x30001);
  ASSERT_NE(v4, nullptr);
  ASSERT_NE(v3, nullptr);
  // Version 4 folds with the older table: n tilde gives o there.
  EXPECT_EQ(Key(v4.get(), "Mu\xF1oz", "Jos\xE9"), "MUOOZ\x01JOSE");
  // Versions 2 and 3 only upper-case a-z.
  EXPECT_EQ(Key(v3.get(), "van der Berg", "Jos\xE9 y"), "VAN DER BERG\x01JOS\xE9 Y");
  EXPECT_EQ(Key(v3.get(), "smith", ""), "SMITH");
  // A context can be made for these versions. It is the key that turns into the wrong-version
  // text, so a non-null context does not prove the version usable.
  for (std::uint32_t version : {0x10000u, 0x1ffffu, 0x60000u}) {
    ContextPtr c = Shipped(version);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Key(c.get(), "Smith", "John"), kNameKeyWrongVersion) << std::hex << version;
  }
  // The key is cut to the caller's buffer.
  ContextPtr c = Shipped();
  // Room for five characters and the NUL.
  char small[6];
  NameKey_Build(c.get(), "Smithson", "John", small, sizeof(small));
  EXPECT_STREQ(small, "SMITH");
}

TEST(NameKeySplit, PartsOfADiscSearch) {
  ContextPtr c = Shipped();
  char buffer[128];
  // The parts point into the buffer, so they last only as long as it does and the next call
  // overwrites them.
  char* parts[4];
  NameKey_SplitName(c.get(), "van der Berg", "Dr. Jan-Piet Karel, Jr.", parts, buffer,
                    sizeof(buffer), nullptr);
  EXPECT_STREQ(parts[0], "VANDERBERG");
  EXPECT_STREQ(parts[1], "DR,JAN,PIET");
  EXPECT_STREQ(parts[2], "KAREL,JR");
  // "KAREL,JR" has 8 characters, so the fourth pointer stands on the NUL that ends the third part.
  EXPECT_EQ(parts[3], parts[2] + 8);

  // Characters listed in the last argument survive. The apostrophe is still dropped and the hyphen
  // still separates words.
  NameKey_SplitName(c.get(), "O'Br?en-Sm*th", "J*", parts, buffer, sizeof(buffer), "?*");
  EXPECT_STREQ(parts[0], "OBR?EN,SM*TH");
  EXPECT_STREQ(parts[1], "J*");
  EXPECT_STREQ(parts[2], "");

  // A buffer too small cuts the parts and keeps them inside it.
  char tiny[8];
  NameKey_SplitName(c.get(), "Washington", "George", parts, tiny, sizeof(tiny), nullptr);
  EXPECT_STREQ(parts[0], "WASHING");
  EXPECT_STREQ(parts[1], "");
  // Seven characters fill the buffer, and the later parts share the NUL at index 7.
  EXPECT_EQ(parts[3], tiny + 7);
}

TEST(NameKeyText, FoldCompareBlanksAndHyphens) {
  ContextPtr c = Shipped();
  // Folding works in place and can lengthen the text, since one ligature byte becomes two letters.
  // The array therefore needs spare room.
  char text[32] = "  \xC5sa-Britt  o'Neil\t \xE6";
  NameKey_FoldAccents(c.get(), text, sizeof(text));
  EXPECT_STREQ(text, "ASABRITT ONEIL AE");
  char aebelo[16] =
      "\xC6"
      "bel\xF8";
  NameKey_FoldAccents(c.get(), aebelo, sizeof(aebelo));
  EXPECT_STREQ(aebelo, "AEBELO");
  // Two ligatures would need four letters and a NUL, so the second is cut in half.
  char small[4] = "\xC6\xC6";
  NameKey_FoldAccents(c.get(), small, sizeof(small));
  EXPECT_STREQ(small, "AEA");

  EXPECT_EQ(NameKey_CompareText("\xC9mile", "EMILE"), 0);
  EXPECT_LT(NameKey_CompareText("abc", "ABD"), 0);
  EXPECT_LT(NameKey_CompareText("ab", "abc"), 0);
  EXPECT_GT(NameKey_CompareText("abc", "ab"), 0);
  EXPECT_LT(NameKey_CompareText("\xC6", "A"), 0);  // the ligatures compare as codes 0 and 1
  EXPECT_NE(NameKey_CompareText("\xC6", "\xE6"), 0);

  char blanks[] = "\t a  b \t c  ";
  NameKey_NormalizeBlanks(blanks);
  EXPECT_STREQ(blanks, "a b c");

  // A hyphen with letters on both sides, or blanks on both sides, stays. One with a letter on a
  // single side becomes '?'. In a doubled hyphen the result also depends on what follows: both
  // change in "A--B", but only the second in "A-- B".
  struct Case {
    const char* in;
    const char* out;
  } hyphens[] = {
      {"-Smith", "?Smith"},
      {"Smith-", "Smith?"},
      {"Smith -Jones", "Smith ?Jones"},
      {"Smith- Jones", "Smith? Jones"},
      {"Smith - Jones", "Smith - Jones"},
      {"Smith-Jones", "Smith-Jones"},
      {"A--B", "A??B"},
      {"A-- B", "A-? B"},
      {"A?-B", "A??B"},
      {"", ""},
  };
  for (const Case& h : hyphens) {
    // The cleaning edits in place, so the literal is copied to a writable buffer first.
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%s", h.in);
    Name_CleanHyphens(buffer);
    EXPECT_STREQ(buffer, h.out) << h.in;
  }
}

}  // namespace
