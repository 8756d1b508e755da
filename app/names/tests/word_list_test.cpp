/*
 * Tests the word list, a table of phrases with numbers that is filled from text, from a file or
 * with the built-in place words. Find and FindPrefix look up one phrase by letter classes that
 * ignore case and accents. A phrase scan runs from BeginScan through repeated NextMatch calls and
 * yields slots, which Entry turns into texts and numbers. Each test gets its own list from the
 * fixture.
 */
#include "app/names/word_list.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class WordListTest : public ::testing::Test {
 protected:
  void SetUp() override { list_ = WordList_Create(); }
  void TearDown() override { WordList_Destroy(list_); }

  void Load(const std::string& text) {
    ASSERT_EQ(list_->LoadFromText(text.data(), text.size()), 1);
  }

  // The texts of every match of a phrase scan, in order.
  std::vector<std::string> Scan(const char* text) {
    std::vector<std::string> found;
    list_->BeginScan(text);
    // A negative slot ends the scan; the limit of 100 keeps a scan that never ends from hanging
    // the test.
    for (int i = 0; i < 100; ++i) {
      std::int32_t slot = list_->NextMatch();
      if (slot < 0) break;
      found.push_back(list_->Entry(slot)->text);
    }
    list_->EndScan();
    return found;
  }

  WordList* list_ = nullptr;
};

TEST_F(WordListTest, LetterClassesAreAccentBlind) {
  const unsigned char* k = list_->letter_class();
  EXPECT_EQ(k[0], 0);
  // The bytes are accented forms of E in Latin-1, and all of them share the class of plain e.
  for (int c : {int{'E'}, int{'e'}, 0xC9, 0xE9, 0xE8, 0xCA}) EXPECT_EQ(k[c], 'e') << c;
  EXPECT_EQ(k[0xD1], 'n');
  EXPECT_EQ(k[0xE7], 'c');
  EXPECT_EQ(k[int{'Z'}], 'z');
  EXPECT_EQ(k[int{'7'}], '7');  // digits collate before a: they keep their codes
  EXPECT_EQ(k[int{'-'}], '-');
}

TEST_F(WordListTest, LoadInsertAndFind) {
  // The text covers quotes, blanks around both fields, decimal and hexadecimal numbers, blank
  // lines and a line without a number, which gets 0.
  Load("\r\n\"NOUVELLE ORLEANS\",7\r\n  ST. LOUIS , 0x0126\r\nYORK,0x37\r\n\r\nBARE\r\n");
  EXPECT_EQ(list_->slot_count(), 13u);  // 6 line feeds: the smallest prime not below 13
  // The literal is split because the a after \xE9 would otherwise be read as another hex digit.
  std::int32_t slot = list_->Find(
      "Nouvelle-Orl\xE9"
      "ans");
  ASSERT_GE(slot, 0);
  EXPECT_STREQ(list_->Entry(slot)->text, "NOUVELLE ORLEANS");
  EXPECT_EQ(list_->Entry(slot)->number, 7u);
  EXPECT_EQ(list_->Entry(list_->Find("st louis"))->number, 0x126u);
  EXPECT_EQ(list_->Entry(list_->Find("bare"))->number, 0u);
  EXPECT_EQ(list_->Find("Yorkshire"), -1);
  EXPECT_EQ(list_->Find("Nouvelle"), -1);
  EXPECT_EQ(list_->Entry(-1), nullptr);
  EXPECT_EQ(list_->Entry(13), nullptr);

  WordEntry entry{};
  std::snprintf(entry.text, sizeof(entry.text), "YORK");
  EXPECT_EQ(list_->Insert(entry), 0);  // the same text is there
  // Insert compares the exact text, while Find goes by classes, so the list now holds two entries
  // that look alike to a lookup.
  std::snprintf(entry.text, sizeof(entry.text), "York");
  EXPECT_EQ(list_->Insert(entry), 1);  // another case is another text

  // Prefixes match whole words only, with runs of blanks and trailing blanks.
  EXPECT_GE(list_->FindPrefix("york  ", 6), 0);
  // The length 18 is 8 letters, 3 blanks and 7 letters, ending just before the comma.
  EXPECT_GE(list_->FindPrefix("Nouvelle   Orleans, LA", 18), 0);
  // The four letters match an entry, but the word runs on past the given length.
  EXPECT_EQ(list_->FindPrefix("Yorkshire", 4), -1);
  EXPECT_EQ(list_->FindPrefix("Nouvelle Orleans", 8), -1);
  // Find accepts a hyphen for the blank, as above; FindPrefix does not.
  EXPECT_EQ(list_->FindPrefix("Nouvelle-Orleans", 16), -1);  // classes must agree one by one

  EXPECT_EQ(list_->FreeEntries(), 1);
  EXPECT_EQ(list_->FreeEntries(), 0);
  EXPECT_EQ(list_->Find("YORK"), -1);
}

TEST_F(WordListTest, PhraseScanFromTheEnd) {
  Load("WEST YORK,0x0100\r\nYORK,0x0137\r\nSPRINGFIELD,1\r\nWEST,2\r\n");
  // The pair is tried before its second word, and every match is reported in that order.
  EXPECT_EQ(Scan("Springfield West York"),
            (std::vector<std::string>{"WEST YORK", "YORK", "WEST", "SPRINGFIELD"}));
  EXPECT_EQ(Scan("  York\t"), (std::vector<std::string>{"YORK"}));
  EXPECT_EQ(Scan(""), (std::vector<std::string>{}));
  EXPECT_EQ(Scan("Paris"), (std::vector<std::string>{}));

  list_->BeginScan("in West   York");
  std::int32_t slot = list_->NextMatch();
  char out[16];
  EXPECT_EQ(list_->MatchedText(slot, out, sizeof(out)), 1);
  EXPECT_STREQ(out, "West   York");
  // The text is cut to the buffer: 5 bytes hold four letters and the terminator.
  EXPECT_EQ(list_->MatchedText(slot, out, 5), 1);
  EXPECT_STREQ(out, "West");
  // A slot other than the current match gives 0 and an empty text, so old content does not remain
  // in the buffer.
  EXPECT_EQ(list_->MatchedText(slot + 1, out, sizeof(out)), 0);
  EXPECT_STREQ(out, "");
}

TEST_F(WordListTest, BuiltInPlaceWords) {
  ASSERT_EQ(WordList_LoadPlaceWords(list_), 1);
  EXPECT_EQ(list_->Entry(list_->Find("AK"))->number, 0x0201u);
  EXPECT_EQ(list_->Entry(list_->Find("West York"))->number, 0x0100u);
  EXPECT_EQ(list_->Entry(list_->Find("Wyoming"))->number, 0x0136u);
  // The scan starts at the end of the phrase, so its first match is the place named last, with the
  // longer name ahead of its final word.
  EXPECT_EQ(Scan("Springfield West York")[0], "WEST YORK");
  EXPECT_EQ(Scan("Richmond, Henrico Co., Virginia")[0], "VIRGINIA");
  EXPECT_EQ(Scan("Albany New York")[0], "NEW YORK");
}

TEST_F(WordListTest, LoadFromFile) {
  std::string dir = std::getenv("GENVORA_HOME") ? std::getenv("GENVORA_HOME") : "/tmp";
  std::filesystem::create_directories(dir);
  std::string path = dir + "/words.txt";
  // Binary mode keeps the line ends exactly as written, whatever the platform.
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fputs("ALPHA,1\r\nBETA,0x10\r\n", f);
  std::fclose(f);
  EXPECT_EQ(list_->LoadFromFile(path.c_str()), 1);
  EXPECT_EQ(list_->Entry(list_->Find("beta"))->number, 16u);
  EXPECT_EQ(list_->LoadFromFile((dir + "/missing.txt").c_str()), 0);
}

}  // namespace
