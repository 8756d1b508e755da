// Citation footnotes: the punctuation rules as one table over the media kinds (the names of the
// string pack, matched without regard to case) and the flags (the modes, the report texts, the
// citation text, the images note, appending to a stored footnote), and the cuts at 3200
// characters. Every expected text is written out from the rules, not from the builder.
#include "app/sources/footnote.h"

#include <gtest/gtest.h>

#include <string>

#include "app/sources/tests/support/sources_fixture.h"
#include "wrapper/ini.h"

namespace {

std::string Shown(const std::u16string& text) {
  std::string out;
  for (const char16_t c : text) out += c < 0x80 ? char(c) : '?';
  return out;
}

class FootnoteTest : public SourcesTest {
 protected:
  void SetUp() override {
    SourcesTest::SetUp();
    Citation_SetReportTexts("<i>", "</i>");
  }
  void TearDown() override {
    Citation_SetReportTexts("", "");
    SourcesTest::TearDown();
  }
  // The builder over a stored footnote (empty for none); the result code in *result.
  static std::u16string Build(const char16_t* stored, const char16_t* author, const char16_t* title,
                              const char16_t* facts, const char16_t* page, const char16_t* text,
                              const char16_t* medium, unsigned flags, int images, int* result) {
    std::u16string out(kFootnoteUnits, u'\0');
    out.replace(0, std::char_traits<char16_t>::length(stored), stored);
    out[kFootnoteMaxChars] = u'x';  // the builder always ends the buffer
    *result = Citation_FormatFootnote(out.data(), author, title, facts, page, text, medium, flags,
                                      images);
    EXPECT_EQ(out[kFootnoteMaxChars], u'\0');
    return out.c_str();
  }
};

constexpr unsigned kTitleOnly = kFootnoteModeTitle;
constexpr unsigned kTitlePage = kFootnoteModeTitlePage;
constexpr unsigned kReport = kFootnoteReportTexts;
constexpr unsigned kText = kFootnoteWithText;
constexpr unsigned kImages = kFootnoteImagesNote;
constexpr unsigned kAppend = kFootnoteAppend;

TEST_F(FootnoteTest, PunctuationByMediaKindAndFlags) {
  const char16_t* A = u"Smith";
  const char16_t* T = u"Parish Book";
  const char16_t* P = u"London 1900";
  const char16_t* G = u"12";
  const char16_t* C = u"born here";
  const char16_t* _ = u"";
  struct Case {
    const char* what;
    const char16_t* medium;
    unsigned flags;
    int images;
    const char16_t *author, *title, *facts, *page, *text, *stored;
    std::u16string expected;
    int result;
  } cases[] = {
      // Plain kinds: every piece followed by a comma and a blank, the last by a period.
      {"other, everything", u"Other", kText, 0, A, T, P, G, C, _,
       u"Smith, Parish Book, London 1900, 12, born here.", 0},
      {"no medium is kind 19", u"", kText, 0, A, T, P, G, C, _,
       u"Smith, Parish Book, London 1900, 12, born here.", 0},
      {"an unknown medium is kind 19", u"Papyrus", kText, 0, A, T, P, G, C, _,
       u"Smith, Parish Book, London 1900, 12, born here.", 0},
      {"other, the title alone", u"Other", 0, 0, _, T, _, _, _, _, u"Parish Book.", 0},
      {"without the text flag the text is left out", u"Other", 0, 0, A, T, P, G, C, _,
       u"Smith, Parish Book, London 1900, 12.", 0},
      {"electronic is plain too", u"Electronic", 0, 0, _, T, P, _, _, _,
       u"Parish Book, London 1900.", 0},
      {"author and page", u"Tombstone", 0, 0, A, _, _, G, _, _, u"Smith, 12.", 0},
      // Marked titles and parenthesised facts: two blanks before the parenthesis.
      {"book with report texts", u"Book", kReport | kText, 0, A, T, P, G, C, _,
       u"Smith, <i>Parish Book</i>,  (London 1900), 12, born here.", 0},
      {"book without report texts", u"Book", kText, 0, A, T, P, G, C, _,
       u"Smith, Parish Book,  (London 1900), 12, born here.", 0},
      {"the medium matched without regard to case", u"bOOK", kText, 0, A, T, P, G, C, _,
       u"Smith, Parish Book,  (London 1900), 12, born here.", 0},
      {"census, facts last", u"Census", 0, 0, _, T, P, _, _, _, u"Parish Book,  (London 1900).", 0},
      // Quoted titles.
      {"magazine with report texts", u"Magazine", kReport | kText, 0, A, T, P, G, C, _,
       u"Smith, \"Parish Book,\" <i>London 1900</i>: 12, born here.", 0},
      {"magazine, facts last", u"Magazine", 0, 0, A, T, P, _, _, _,
       u"Smith, \"Parish Book,\" London 1900.", 0},
      {"manuscript, the title alone", u"Manuscript", 0, 0, _, T, _, _, _, _, u"\"Parish Book.\"",
       0},
      {"newspaper", u"Newspaper", 0, 0, _, T, P, G, _, _, u"\"Parish Book,\" London 1900, 12.", 0},
      // Labelled pages: the label is always written.
      {"microfiche with a page", u"Microfiche", 0, 0, _, T, _, G, _, _,
       u"Parish Book, \"Fiche,\" 12.", 0},
      {"microfilm without a page", u"Microfilm", 0, 0, _, T, _, _, _, _, u"Parish Book, \"Film.\"",
       0},
      {"map without a page, text after", u"Map", kText, 0, _, T, _, _, C, _,
       u"Parish Book, \"Sheet,\" born here.", 0},
      {"photograph closes its label without a period", u"Photograph", 0, 0, _, T, _, _, _, _,
       u"Parish Book, \"Photo\"", 0},
      {"photograph with a page and text", u"Photograph", kText, 0, _, T, _, G, C, _,
       u"Parish Book, \"Photo,\" 12, born here.", 0},
      // Mode 1: the title alone; without a title the full footnote.
      {"mode 1, quoted title without its period", u"Magazine", kTitleOnly, 0, A, T, P, G, C, _,
       u"\"Parish Book\"", 0},
      {"mode 1, marked title", u"Book", kTitleOnly | kReport, 0, A, T, P, G, C, _,
       u"<i>Parish Book</i>", 0},
      {"mode 1 without a title", u"Other", kTitleOnly, 0, A, _, _, G, _, _, u"Smith, 12.", 0},
      // Mode 2: title and page, over any stored footnote.
      {"mode 2", u"Magazine", kTitlePage, 0, A, T, P, G, C, u"Stored.", u"\"Parish Book,\" 12.", 0},
      // The citation text's closing period.
      {"a question keeps its mark", u"Other", kText, 0, _, _, _, _, u"born here?", _, u"born here?",
       0},
      {"an exclamation keeps its mark", u"Other", kText, 0, _, _, _, _, u"born here!", _,
       u"born here!", 0},
      {"a period is not doubled", u"Other", kText, 0, _, _, _, _, u"born here.", _, u"born here.",
       0},
      {"the period goes inside a closing quote", u"Other", kText, 0, _, _, _, _, u"he said \"yes\"",
       _, u"he said \"yes.\"", 0},
      {"a source that gives nothing else shows its text", u"Other", 0, 0, _, _, _, _, C, _,
       u"born here.", 0},
      // Images.
      {"images note after the text", u"Other", kText | kImages, 1, _, T, _, _, C, _,
       u"Parish Book, born here. Images of this source are in the scrapbook.", 0},
      {"images note after the title", u"Other", kImages, 1, _, T, _, _, _, _,
       u"Parish Book, Images of this source are in the scrapbook.", 0},
      {"no images note without the flag", u"Other", kText, 1, _, T, _, _, C, _,
       u"Parish Book, born here.", 0},
      {"no images note without images", u"Other", kText | kImages, 0, _, T, _, _, C, _,
       u"Parish Book, born here.", 0},
      // A stored footnote stands, or the new text follows it after a blank.
      {"a stored footnote stands", u"Other", kText, 0, A, T, P, G, C, u"My own note.",
       u"My own note.", 0},
      {"appended after a blank", u"Other", kText | kAppend, 0, A, T, P, G, C, u"My own note.",
       u"My own note. Smith, Parish Book, London 1900, 12, born here.", 0},
      {"no blank when only an author follows", u"Other", kAppend, 0, A, _, _, _, _, u"Mine",
       u"MineSmith.", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int result = -1;
    const std::u16string out = Build(c.stored, c.author, c.title, c.facts, c.page, c.text, c.medium,
                                     c.flags, c.images, &result);
    EXPECT_EQ(Shown(out), Shown(c.expected));
    EXPECT_TRUE(out == c.expected);
    EXPECT_EQ(result, c.result);
  }
}

TEST_F(FootnoteTest, EveryMediaNameFindsItsKind) {
  const char16_t* names[kSourceMediaKinds] = {u"Book",       u"Church record", u"Civil register",
                                              u"Census",     u"Microfiche",    u"Microfilm",
                                              u"Electronic", u"Court record",  u"Family archive",
                                              u"Journal",    u"Magazine",      u"Manuscript",
                                              u"Map",        u"Newspaper",     u"Letter",
                                              u"Photograph", u"Tombstone",     u"Video tape",
                                              u"Interview",  u"Other",         u"Audio tape",
                                              u"Card file",  u"Web site"};
  for (int kind = 0; kind < kSourceMediaKinds; ++kind) {
    EXPECT_EQ(SourceMedia_Kind(names[kind]), kind) << Shown(names[kind]);
  }
  EXPECT_EQ(SourceMedia_Kind(u"WEB SITE"), 22);
  EXPECT_EQ(SourceMedia_Kind(nullptr), kSourceMediaDefaultKind);
  EXPECT_EQ(SourceMedia_Kind(u"Book "), kSourceMediaDefaultKind);
}

TEST_F(FootnoteTest, ASourceThatGivesNothingElseShowsNothingWhenTheSettingIsOff) {
  Ini_PutBool("Options", "SourceNoHiddenSources", 0);
  int result = -1;
  EXPECT_TRUE(Build(u"", u"", u"", u"", u"", u"born here", u"", 0, 0, &result).empty());
  Ini_PutBool("Options", "SourceNoHiddenSources", 1);
  EXPECT_EQ(Shown(Build(u"", u"", u"", u"", u"", u"born here", u"", 0, 0, &result)), "born here.");
}

// The room: a citation text too long for what is left is cut so that the whole footnote is
// 3200 characters, the cut text still gets its period, and the result says so; a stored
// footnote that leaves no room takes nothing.
TEST_F(FootnoteTest, TooLongTextsAreCutToTheRoomAndSaySo) {
  const std::u16string long_text(4000, u'a');
  int result = 0;
  std::u16string out =
      Build(u"", u"", u"Parish Book", u"", u"", long_text.c_str(), u"", kText, 0, &result);
  EXPECT_EQ(result, 1);
  ASSERT_EQ(out.size(), kFootnoteMaxChars);
  EXPECT_EQ(out.substr(0, 13), u"Parish Book, ");
  EXPECT_EQ(out.back(), u'.');
  EXPECT_EQ(out.find_first_not_of(u'a', 13), kFootnoteMaxChars - 1);

  // A stored footnote of 3199 characters cannot take the blank and the appended text.
  const std::u16string stored(kFootnoteMaxChars - 1, u's');
  out = Build(stored.c_str(), u"", u"Parish Book", u"", u"", u"", u"", kAppend, 0, &result);
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(out == stored);

  // The dialogs' 8-bit form gives the same text.
  std::string footnote(kFootnoteUnits, '\0');
  EXPECT_EQ(Citation_FormatFootnoteText(footnote.data(), "Smith", "Parish Book", "London 1900",
                                        "12", "born here", "Book", kText),
            0);
  EXPECT_STREQ(footnote.c_str(), "Smith, Parish Book,  (London 1900), 12, born here.");
}

}  // namespace
