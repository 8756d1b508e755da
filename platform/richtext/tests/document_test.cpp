// The document model against a plain model: text with one record per character, changed by
// random inserts, deletes and pastes; after each step the runs must give every character the
// record the plain model says, and the invariants must hold.
#include "platform/richtext/document.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The random test makes each edit twice, once through the pg functions and once on Plain, whose
// three sequences keep equal lengths, and expect_same compares the two after each step. The other
// tests build small documents by hand and check pasting, the sharing of equal records, the joining
// of runs and the restyling of single characters. Each test disposes of the documents it creates.
struct Plain {
  std::u16string text;
  std::vector<int> style;  // point size of each character's style
  std::vector<int> par;    // left indent of each character's paragraph
};

PgStyle sized(int size) {
  PgStyle s;
  s.point_size = size;
  return s;
}

PgParagraph indented(int left) {
  PgParagraph p;
  p.left_indent = left;
  return p;
}

// An empty string from pgCheckDocument means the invariants hold. The texts are compared before
// the loop so that its positions exist in both. A failed ASSERT leaves only this function, so the
// caller still goes on to its next step.
void expect_same(pg_ref doc, const Plain& plain, const std::string& step) {
  ASSERT_EQ(pgCheckDocument(doc), "") << step;
  ASSERT_EQ(doc->text, plain.text) << step;
  for (std::size_t i = 0; i < plain.text.size(); ++i) {
    ASSERT_EQ(pgGetStyleInfo(doc, int32_t(i)).point_size, plain.style[i]) << step << " at " << i;
    ASSERT_EQ(pgGetParInfoRec(doc, int32_t(i)).left_indent, plain.par[i]) << step << " at " << i;
  }
}

TEST(Document, RunsFollowAPlainModelThroughInsertsAndDeletes) {
  // Fixed seeds make mt19937 repeat the same edits in each run, so the seed and step in a failure
  // message are enough to reach it again.
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    std::mt19937 rng(seed);
    pg_ref doc = pgNew({0, 0, 500, 700});
    Plain plain;
    for (int step = 0; step < 300; ++step) {
      const int size = int(plain.text.size());
      const int op = int(rng() % 4);
      const std::string name = "seed " + std::to_string(seed) + " step " + std::to_string(step);
      // Values 0 to 2 insert and 3 deletes, but an empty document has nothing to delete and gets
      // an insert instead. Value 2 also passes a paragraph format.
      if (op < 3 || size == 0) {
        const int at = int(rng() % (size + 1));
        const int length = 1 + int(rng() % 5);
        std::u16string text;
        for (int i = 0; i < length; ++i)
          text += rng() % 4 == 0 ? u'\r' : char16_t(u'a' + rng() % 26);
        const bool with_style = rng() % 2 || size == 0;
        const int point = 8 + int(rng() % 4);
        // Without a style the characters continue the run before them (the first run at 0).
        const int inherited = size == 0 ? 12 : plain.style[at > 0 ? at - 1 : 0];
        const PgStyle style = sized(point);
        const int left = 10 * int(1 + rng() % 3);
        const PgParagraph par = indented(left);
        pgInsertText(doc, at, text.data(), length, with_style ? &style : nullptr, nullptr,
                     op == 2 ? &par : nullptr);
        plain.text.insert(std::size_t(at), text);
        plain.style.insert(plain.style.begin() + at, std::size_t(length),
                           with_style ? point : inherited);
        // Taken before par grows, because at position 0 the indent comes from the old first
        // character, which the insert moves.
        const int par_inherited = size == 0 ? 0 : plain.par[at > 0 ? at - 1 : 0];
        plain.par.insert(plain.par.begin() + at, std::size_t(length), par_inherited);
        if (op == 2) {
          // A paragraph format covers every paragraph the inserted text touches.
          int b = at;
          while (b > 0 && plain.text[b - 1] != u'\r') --b;
          // The range stops just after the \r that ends the last touched paragraph. Inserting x at
          // 1 in ab\rcd gives axb\rcd, where b is 0 and e runs from 2 to 4, so cd keeps its
          // indent. If the inserted text itself ends in \r, e does not move.
          int e = at + length;
          while (e < int(plain.text.size()) && (e == 0 || plain.text[e - 1] != u'\r')) ++e;
          for (int i = b; i < e; ++i) plain.par[i] = left;
        }
      } else {
        const int begin = int(rng() % size);
        // Deletes one to six characters without passing the end: with size 10 and begin 8, end is
        // 9 or 10.
        const int end = begin + 1 + int(rng() % std::min(6, size - begin));
        pgDelete(doc, begin, end);
        plain.text.erase(std::size_t(begin), std::size_t(end - begin));
        plain.style.erase(plain.style.begin() + begin, plain.style.begin() + end);
        // Deleting a \r joins two paragraphs, yet the characters left on either side are expected
        // to keep their own indents.
        plain.par.erase(plain.par.begin() + begin, plain.par.begin() + end);
      }
      expect_same(doc, plain, name);
    }
    pgDispose(doc);
  }
}

TEST(Document, PasteBringsStylesFontsItemsAndLinks) {
  pg_ref doc = pgNew({0, 0, 500, 700});
  const std::u16string old = u"one two";
  pgInsertText(doc, 0, old.data(), 7, nullptr, nullptr, nullptr);
  pg_ref from = pgNew({0, 0, 500, 700});
  PgStyle bold;
  bold.flags = kPgBold;
  const std::u16string add = u"XY";
  const PgFont arial{"Arial", "", 0, 0};
  pgInsertText(from, 0, add.data(), 2, &bold, &arial, nullptr);
  PgEmbed picture;
  picture.kind = kPgEmbedMetafile;
  picture.data = {1, 2, 3};
  pgInsertEmbedRef(from, pgNewEmbedRef(from, picture), 2);
  PgLink link;
  link.begin = 0;
  link.end = 2;
  link.address = "a";
  pgInsertURL(from, link, true);
  // An empty selection between the blank and two, so the paste replaces nothing and source
  // position 0 lands at 4.
  pgSetSelection(doc, 4, 4);
  pgPaste(doc, from);
  EXPECT_EQ(pgCheckDocument(doc), "");
  // The three escaped bytes are U+FFFC in UTF-8, the one character that stands for the picture. It
  // sits at 6, after X at 4 and Y at 5.
  EXPECT_EQ(pgTextUtf8(doc), "one XY\xEF\xBF\xBCtwo");
  EXPECT_TRUE(pgGetStyleInfo(doc, 4).flags & kPgBold);
  EXPECT_EQ(pgGetFontInfo(doc, 5).name, "Arial");
  EXPECT_FALSE(pgGetStyleInfo(doc, 7).flags & kPgBold);
  const PgStyle& item = pgGetStyleInfo(doc, 6);
  // ASSERT stops the test here, since a negative value must not index embeds on the next line.
  ASSERT_GE(item.embed, 0);
  EXPECT_EQ(doc->embeds[item.embed].data, (std::vector<uint8_t>{1, 2, 3}));
  ASSERT_EQ(doc->target_links.size(), 1u);
  // The link covered 0 to 2 in the source and moves by 4 with the text.
  EXPECT_EQ(doc->target_links[0].begin, 4);
  EXPECT_EQ(doc->target_links[0].end, 6);
  pgDispose(from);
  pgDispose(doc);
}

TEST(Document, EqualRecordsAreStoredOnce) {
  pg_ref doc = pgNew({0, 0, 500, 700});
  PgStyle bold;
  bold.flags = kPgBold;
  const std::u16string a = u"a";
  for (int i = 0; i < 50; ++i) {
    // Styles alternate, so no two neighbours are equal: 50 characters make 50 runs but only two
    // stored records.
    const PgStyle s = i % 2 ? bold : pgDefaultStyle();
    pgInsertText(doc, -1, a.data(), 1, &s, nullptr, nullptr);
  }
  EXPECT_EQ(doc->styles.size(), 2u);
  EXPECT_EQ(doc->style_runs.size(), 50u);
  pgDelete(doc, 1, 49);  // the runs either side of the cut join
  EXPECT_EQ(pgCheckDocument(doc), "");
  // The first and last characters remain, one default and one bold, so their runs stay separate.
  EXPECT_EQ(doc->style_runs.size(), 2u);
  pgDispose(doc);
}

TEST(Document, CharactersGetTheirOwnStylesInOnePass) {
  pg_ref doc = pgNew({0, 0, 500, 700});
  const std::u16string text = u"abcdefgh";
  const PgStyle plain = pgDefaultStyle();
  PgStyle italic;
  italic.flags = kPgItalic;
  pgInsertText(doc, 0, text.data(), 4, &plain, nullptr, nullptr);
  pgInsertText(doc, 4, text.data() + 4, 4, &italic, nullptr, nullptr);
  PgStyle mark;
  mark.embed = -1;
  mark.point_size = 30;
  // The first character, one inside a run, the last of a run, one repeated, and the last.
  pgSetCharStyles(doc, {{0, mark}, {2, mark}, {3, mark}, {3, italic}, {7, mark}});
  EXPECT_EQ(pgCheckDocument(doc), "");
  std::string sizes;
  for (int32_t i = 0; i < 8; ++i) sizes += pgGetStyleInfo(doc, i).point_size == 30 ? 'M' : '.';
  // Position 3 was listed with mark and then with italic, and the M there shows that the first
  // entry for a position holds.
  EXPECT_EQ(sizes, "M.MM...M");
  // Characters 1 and 4 lie next to marked ones and must keep the styles they were inserted with.
  EXPECT_FALSE(pgGetStyleInfo(doc, 1).flags & kPgItalic);
  EXPECT_TRUE(pgGetStyleInfo(doc, 4).flags & kPgItalic);
  pgDispose(doc);
}

}  // namespace
