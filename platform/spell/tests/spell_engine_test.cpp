// The engine over Debian's English dictionary: the words it questions in a fixture text equal
// what Debian's hunspell program lists for the same text, under each ignore option; the block
// calls' positions; the user's word list kept across a restart, with the lines of a damaged list
// skipped; a missing dictionary refused; registry values other than 0 or 1 read as on.
#include "platform/spell/spell_engine.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/win/code_page.h"
#include "platform/win/registry.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kTree = "Software\\SpellTest";

// Written in the program's code page: accented words, both apostrophes, capitals, digits,
// hyphens, a word too long for the word buffers, and several misspellings.
std::string fixture_text() {
  std::string text =
      "Thee qick brown fox didn't jump; the Smiths' farm lay near Boston in 1870.\r\n"
      "NASA and the UNESCO archive, ABCDEF and XQZT, xyzzy1, 3rd, abc123 and A4B.\r\n"
      "O'Neill's caf\xe9 in Stra\xdf"
      "e, na\xefve teh-quick can\x92t rock'n'roll 'tis.\r\n"
      "Geneology records of the parrish: bapt. 12 Mar, buryed 1 May.\r\n";
  text += std::string(600, 'q') + " end.";
  return text;
}

std::string shell_output(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

std::set<std::string> lines(const std::string& text) {
  std::set<std::string> out;
  std::string line;
  for (const char c : text) {
    if (c == '\n') {
      if (!line.empty()) out.insert(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) out.insert(line);
  return out;
}

bool all_caps(const std::string& utf8_word) {
  const std::u16string w = ansi_to_wide(utf8_to_ansi(utf8_word));
  bool upper = false;
  for (const char16_t c : w) {
    if (c >= u'a' && c <= u'z') return false;
    if (c >= 0xDF && c <= 0xFF && c != 0xF7) return false;
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) upper = true;
  }
  return upper;
}

class SpellEngineTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    home_ = fs::temp_directory_path() / ("gvx_spell_" + std::to_string(::getpid()));
    fs::remove_all(home_);
    fs::create_directories(home_ / "lex");
    setenv("GENVORA_HOME", home_.c_str(), 1);
  }
  static void TearDownTestSuite() { fs::remove_all(home_); }

  void SetUp() override {
    fs::remove(home_ / "lex" / "user.dic");
    Set("MainLexFiles", "en_US");
    Set("MainLexPath", (home_ / "lex").string());
    Set("UserLexFiles", "user.dic");
    Set("UserLexPath", (home_ / "lex").string());
    SetFlag("IgnoreAllCapsWords", 0);
    SetFlag("IgnoreMixedDigits", 0);
    Restart();
  }

  static HKEY Key() {
    HKEY key = nullptr;
    RegCreateKeyEx(HKEY_CURRENT_USER, kTree, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                   nullptr, &key, nullptr);
    return key;
  }
  static void Set(const char* name, const std::string& value) {
    HKEY key = Key();
    RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                  DWORD(value.size() + 1));
    RegCloseKey(key);
  }
  static void SetFlag(const char* name, DWORD value) {
    HKEY key = Key();
    RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
  }
  // As the program starts again: nothing kept in memory.
  static void Restart() {
    SSCE_Reset();
    SSCE_SetRegTreeName(kTree);
  }

  // Every questioned word of the text in the block check's order, with its position.
  struct Questioned {
    std::string word;
    long at;
  };
  static std::vector<Questioned> CheckAll(std::string text, int* failure = nullptr) {
    std::vector<Questioned> out;
    const int sid = SSCE_GetSid();
    const int block = SSCE_OpenBlock(sid, text.data(), long(text.size()), long(text.size() + 1), 1);
    EXPECT_GE(block, 0);
    char word[kSsceMaxWord], other[kSsceMaxWord];
    for (;;) {
      const int result = SSCE_CheckBlock(sid, block, word, sizeof word, other, sizeof other);
      if (result != kSsceMisspelled) {
        if (failure != nullptr) *failure = result == kSsceOk ? 0 : result;
        break;
      }
      long cursor = 0, length = 0;
      SSCE_GetBlockInfo(sid, block, nullptr, nullptr, &cursor, &length);
      EXPECT_EQ(text.substr(std::size_t(cursor), std::size_t(length)), word);
      out.push_back({word, cursor});
      SSCE_NextBlockWord(sid, block);
    }
    SSCE_CloseBlock(sid, block);
    return out;
  }

  static fs::path home_;
};

fs::path SpellEngineTest::home_;

TEST_F(SpellEngineTest, QuestionedWordsEqualHunspellsListUnderEachOption) {
  const std::string text = fixture_text();
  const fs::path input = home_ / "fixture.txt";
  std::ofstream(input, std::ios::binary) << ansi_to_utf8(text);
  const std::set<std::string> listed =
      lines(shell_output("LC_ALL=C.UTF-8 /usr/bin/hunspell -l -d en_US '" + input.string() + "'"));
  ASSERT_FALSE(listed.empty()) << "Debian's hunspell program is needed";
  const struct {
    bool caps, digits;
  } kOptions[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  for (const auto& o : kOptions) {
    SCOPED_TRACE(testing::Message() << "caps " << o.caps << ", digits " << o.digits);
    SetFlag("IgnoreAllCapsWords", o.caps);
    SetFlag("IgnoreMixedDigits", o.digits);
    Restart();
    std::set<std::string> expected;
    for (const std::string& w : listed) {
      // Words too long for the word buffers are passed over; the options act before hunspell.
      if (w.size() >= kSsceMaxWord) continue;
      if (o.digits && w.find_first_of("0123456789") != std::string::npos) continue;
      if (o.caps && all_caps(w)) continue;
      expected.insert(w);
    }
    std::set<std::string> questioned;
    for (const Questioned& q : CheckAll(text)) questioned.insert(ansi_to_utf8(q.word));
    EXPECT_EQ(questioned, expected);
  }
}

TEST_F(SpellEngineTest, BlockCheckGivesEachWordsPlaceAndLeavesTheTextAlone) {
  std::string text = "A qick fox, a slow qick dog.";
  const std::string before = text;
  const std::vector<Questioned> found = CheckAll(text);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].at, 2);
  EXPECT_EQ(found[1].at, 19);
  EXPECT_EQ(text, before);
  int failure = -99;
  EXPECT_TRUE(CheckAll("Nothing wrong here.", &failure).empty());
  EXPECT_EQ(failure, 0);
  // The first suggestion comes with the word.
  const int sid = SSCE_GetSid();
  const int block = SSCE_OpenBlock(sid, text.data(), long(text.size()), long(text.size() + 1), 0);
  char word[kSsceMaxWord], other[kSsceMaxWord];
  ASSERT_EQ(SSCE_CheckBlock(sid, block, word, sizeof word, other, sizeof other), kSsceMisspelled);
  EXPECT_NE(other[0], 0);
  const std::vector<std::string> guesses = SSCE_Suggest("qick", 12);
  EXPECT_NE(std::find(guesses.begin(), guesses.end(), "quick"), guesses.end());
  EXPECT_EQ(SSCE_CloseBlock(sid, block), 0);
  EXPECT_EQ(SSCE_CloseBlock(sid, block), kSsceBadBlock);
}

TEST_F(SpellEngineTest, AddedWordsAreKnownAfterARestartAndBadLinesAreSkipped) {
  EXPECT_EQ(SSCE_CheckWord("Quelvertine"), 0);
  ASSERT_EQ(SSCE_AddToUserLex("Quelvertine"), 0);
  EXPECT_EQ(SSCE_CheckWord("Quelvertine"), 1);
  Restart();
  EXPECT_EQ(SSCE_CheckWord("Quelvertine"), 1);
  // A damaged list: bytes that are not UTF-8, a blank inside, an over-long line, no last line
  // end. The good lines still count, the bad ones add nothing.
  {
    std::ofstream list(home_ / "lex" / "user.dic", std::ios::binary | std::ios::trunc);
    list << "Brindlewick\n\xff\xfeGarbleton\nTwo words\n"
         << std::string(700, 'z') << "\n"
         << "Zorvath";
  }
  Restart();
  EXPECT_EQ(SSCE_CheckWord("Brindlewick"), 1);
  EXPECT_EQ(SSCE_CheckWord("Zorvath"), 1);
  EXPECT_EQ(SSCE_CheckWord("Garbleton"), 0);
  EXPECT_EQ(SSCE_CheckWord("Two"), 1);
  EXPECT_EQ(SSCE_CheckWord("words"), 1);
  // Adding after a last line without its end keeps both words whole.
  ASSERT_EQ(SSCE_AddToUserLex("Fennimoor"), 0);
  Restart();
  EXPECT_EQ(SSCE_CheckWord("Zorvath"), 1);
  EXPECT_EQ(SSCE_CheckWord("Fennimoor"), 1);
}

TEST_F(SpellEngineTest, AWordListOfTheMainLexiconsCounts) {
  std::ofstream(home_ / "lex" / "extra.tlx", std::ios::binary) << "Gravenor\nHollinshead\n";
  EXPECT_EQ(SSCE_CheckWord("Gravenor"), 0);
  ASSERT_EQ(SSCE_SetMainLexFiles("en_US,extra.tlx"), 0);
  char list[512];
  EXPECT_EQ(SSCE_GetMainLexFiles(list, sizeof list), 15);
  EXPECT_STREQ(list, "en_US,extra.tlx");
  EXPECT_EQ(SSCE_CheckWord("Gravenor"), 1);
  EXPECT_EQ(SSCE_CheckWord("Hollinshead"), 1);
  // A name that leaves the lexicon folder is not read.
  ASSERT_EQ(SSCE_SetMainLexFiles("en_US,../lex/extra.tlx"), 0);
  EXPECT_EQ(SSCE_CheckWord("Gravenor"), 0);
}

TEST_F(SpellEngineTest, AMissingDictionaryIsRefused) {
  Set("MainLexFiles", "xx_NOWHERE");
  Restart();
  int failure = 0;
  EXPECT_TRUE(CheckAll("Thee qick fox", &failure).empty());
  EXPECT_EQ(failure, kSsceNoLexicon);
  EXPECT_EQ(SSCE_CheckWord("qick"), kSsceNoLexicon);
}

TEST_F(SpellEngineTest, OptionValuesOtherThanZeroReadAsOn) {
  SetFlag("IgnoreAllCapsWords", 2);
  SetFlag("IgnoreMixedDigits", 0xFFFFFFFF);
  Restart();
  EXPECT_EQ(SSCE_CheckWord("XQZT"), 1);
  EXPECT_EQ(SSCE_CheckWord("abc123"), 1);
  EXPECT_EQ(SSCE_CheckWord("Xqzt"), 0);
  SetFlag("IgnoreAllCapsWords", 0);
  SetFlag("IgnoreMixedDigits", 0);
  Restart();
  EXPECT_EQ(SSCE_CheckWord("XQZT"), 0);
  EXPECT_EQ(SSCE_CheckWord("abc123"), 0);
}

}  // namespace
