// Lines into columns: a heading kept with the next paragraph (RTF's \keepn) never ends a column
// alone, wherever the text before it leaves it.
#include "platform/richtext/page_layout.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/richtext/tests/richtext_test_support.h"

namespace {

using richtext_test::import_rtf;

// Two columns side by side, 100 points high, on every page.
void two_columns(const PgRect&, int32_t, void*, std::vector<PgRect>* columns) {
  columns->push_back({0, 0, 200, 100});
  columns->push_back({232, 0, 432, 100});
}

struct Place {
  int page = -1;
  int32_t left = 0;  // the column's left, twips
  int32_t top = 0;
};

// Where the line holding the first character of `word` stands.
Place place_of(pg_ref doc, const PgLayout& layout, const std::u16string& word) {
  const std::size_t at = doc->text.find(word);
  EXPECT_NE(at, std::u16string::npos);
  for (std::size_t p = 0; p < layout.pages().size(); ++p) {
    for (const PgLine& line : layout.pages()[p].lines) {
      if (int32_t(at) >= line.begin && int32_t(at) < line.end)
        return {int(p), line.paragraph_left, line.top};
    }
  }
  ADD_FAILURE() << "no line holds the word";
  return {};
}

TEST(PageLayout, AKeptHeadingStaysInTheColumnOfTheLineAfterIt) {
  const struct {
    const char* name;
    const char* headings;  // kept paragraphs before the entry
    std::u16string first;  // the first of them
  } cases[] = {
      {"a surname line", "\\keepn Surname -\\par\\pard ", u"Surname"},
      {"a letter, then a surname line", "\\keepn L\\par \\keepn Surname -\\par\\pard ", u"L\r"},
  };
  for (const auto& c : cases) {
    // However many lines come first, one of them puts the headings at a column's foot.
    for (int fillers = 0; fillers < 16; ++fillers) {
      SCOPED_TRACE(std::string(c.name) + ", fillers " + std::to_string(fillers));
      std::string rtf = "{\\rtf1 \\fs24 ";
      for (int i = 0; i < fillers; ++i) rtf += "Filler\\par ";
      rtf += std::string(c.headings) + "Entry one\\par Entry two\\par}";
      auto imported = import_rtf(rtf);
      PgLayout layout;
      layout.Build(imported->doc, {0, 0, 432, 648}, two_columns, nullptr);
      const Place heading = place_of(imported->doc, layout, c.first);
      const Place surname = place_of(imported->doc, layout, u"Surname");
      const Place entry = place_of(imported->doc, layout, u"Entry one");
      EXPECT_EQ(heading.page, entry.page);
      EXPECT_EQ(heading.left, entry.left);
      EXPECT_EQ(surname.left, entry.left);
      EXPECT_LT(heading.top, entry.top);
    }
  }
}

// Headings taller than a column cannot be held with what follows: they flow on as text does.
TEST(PageLayout, HeadingsTallerThanAColumnFlowOn) {
  std::string rtf = "{\\rtf1 \\fs24 Filler\\par ";
  for (int i = 0; i < 12; ++i) rtf += "\\keepn Heading\\par ";
  rtf += "\\pard Entry\\par}";
  auto imported = import_rtf(rtf);
  PgLayout layout;
  layout.Build(imported->doc, {0, 0, 432, 648}, two_columns, nullptr);
  // The first heading follows the filler at once.
  const Place filler = place_of(imported->doc, layout, u"Filler");
  const Place first = place_of(imported->doc, layout, u"Heading");
  EXPECT_EQ(first.page, 0);
  EXPECT_EQ(first.left, filler.left);
}

}  // namespace
