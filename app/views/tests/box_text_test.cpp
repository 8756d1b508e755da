// The box-text engine's layout rules on a canvas context (logical units are pixels): breaking,
// padding, cutting, widening, growing, refusals, and random layouts whose texts end exactly at
// their runs' lengths, so that AddressSanitizer sees any reading past them.
#include "app/views/boxes/box_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/views/draw/draw_text.h"
#include "app/views/draw/font_table.h"
#include "platform/win/text.h"
#include "support/views_fixture.h"
#include "wrapper/dc_wrappers.h"
#include "wrapper/g32.h"

namespace {

constexpr int kHeight = 20;  // the test font's character height

struct Laid {
  int result = 0;
  std::vector<std::string> lines;
  BoxFormat format{};
  BoxLineSet* set = nullptr;
};

std::string show(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += "[" + l + "]";
  return s;
}

class BoxTextTest : public ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    canvas_ = std::make_unique<CanvasCtx>(400, 300);
    font_ = RegisterArial(kHeight);
    ctx()->ref_dc = canvas_->device();
  }
  void TearDown() override {
    canvas_.reset();
    ViewsTest::TearDown();
  }
  DrawCtx* ctx() { return canvas_->ctx(); }
  std::int32_t W(const std::string& s) { return TextWidth(ctx(), font_, s); }
  std::int32_t LineHeight() {
    std::int32_t h = 0, w = 0;
    TextRun run{"Q", 1, 0, 0, static_cast<std::uint16_t>(font_), 0};
    BoxText_LineExtent(ctx(), &run, &h, &w);
    return h;
  }
  // Lays text out into a fresh set, the text in a buffer of exactly its length.
  Laid Lay(const std::string& text, std::int32_t width, std::int32_t height, int n, unsigned flags,
           int equal_split = 0, int font = -1) {
    Laid laid;
    buffer_ = std::make_unique<char[]>(text.size());
    std::copy(text.begin(), text.end(), buffer_.get());
    laid.format = PlainFormat(width, height);
    laid.set = BoxText_GetWork();
    BoxText_Reset(ctx(), laid.set);
    TextRun run{buffer_.get(),
                static_cast<std::uint16_t>(text.size()),
                0,
                kAlignLeft,
                static_cast<std::uint16_t>(font < 0 ? font_ : font),
                7};
    laid.result = BoxText_Layout(ctx(), &laid.format, laid.set, &run, &kBoxTextBreaks, equal_split,
                                 n, flags, 0);
    for (int i = 0; i < laid.set->count; ++i) laid.lines.push_back(LineText(laid.set->lines[i]));
    return laid;
  }

  // Lays text out once as it stands and once with every line's rest measured for itself (the
  // oracle: a justification of nothing set, which gives the same widths and refuses the sums):
  // the same result, cut mark and lines, and every line's width is its text measured alone.
  // The starts of the lines found first come back.
  // A font index of 0 lays the text out in the font selected on the context.
  std::vector<std::ptrdiff_t> ExpectLinesOfEachLineAlone(const std::string& text,
                                                         std::int32_t width, std::int32_t height,
                                                         unsigned flags, int font = -1) {
    const Laid once = Lay(text, width, height, kBoxLinesMax, flags, 0, font);
    std::vector<BoxLine> found(once.set->lines, once.set->lines + once.set->count);
    std::vector<std::ptrdiff_t> starts;
    for (const BoxLine& l : found) {
      starts.push_back(l.text - buffer_.get());
      SIZE alone{};
      if (font == 0) {
        G32_GetTextExtentPoint(ctx()->ref_dc, l.text, l.length, &alone);
      } else {
        alone.cx = W(std::string(l.text, l.length));
      }
      EXPECT_EQ(l.width, alone.cx) << LineText(l);
    }
    const int found_cut = once.set->cut;
    HDC dc = ctx()->ref_dc->dc;
    SetTextJustification(dc, 0, 1);
    const Laid alone = Lay(text, width, height, kBoxLinesMax, flags, 0, font);
    SetTextJustification(dc, 0, 0);
    EXPECT_EQ(once.result, alone.result);
    EXPECT_EQ(found_cut, alone.set->cut);
    EXPECT_EQ(found.size(), alone.set->count) << show(once.lines) << " " << show(alone.lines);
    for (std::size_t i = 0; i < found.size() && i < alone.set->count; ++i) {
      const BoxLine& a = found[i];
      const BoxLine& b = alone.set->lines[i];
      EXPECT_EQ(starts[i], b.text - buffer_.get()) << i;
      EXPECT_EQ(a.length, b.length) << i;
      EXPECT_EQ(a.width, b.width) << i;
      EXPECT_EQ(a.height, b.height) << i;
    }
    return starts;
  }

  std::unique_ptr<CanvasCtx> canvas_;
  std::unique_ptr<char[]> buffer_;
  int font_ = 0;
};

TEST_F(BoxTextTest, BreakRules) {
  const std::int32_t tall = 10 * kHeight * 3;
  struct Case {
    const char* name;
    std::string text;
    std::int32_t width;  // of the box
    int n;
    unsigned flags;
    int result;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"hyphen stays on the line", "Alpha-Beta", W("Alpha-") + 2, 2, 0, 0, {"Alpha-", "Beta"}},
      {"blank is dropped", "Alpha Beta", W("Alpha") + 2, 2, 0, 0, {"Alpha", "Beta"}},
      {"last break that fits wins", "Al Be Ga", W("Al Be") + 2, 2, 0, 0, {"Al Be", "Ga"}},
      {"CR LF ends a line", "One\r\nTwo", 300, 2, 0, 0, {"One", "Two"}},
      {"padding to n lines", "One\r\nTwo", 300, 4, 0, 0, {"One", "Two", "", ""}},
      {"one line only adds no padding", "One", 300, 4, kBoxOneLine, 0, {"One"}},
      {"an empty text with flag 4 adds nothing", "", 300, 3, kBoxOneLine, 0, {}},
      {"more lines needed", "Alpha Beta Gamma", W("Alpha") + 2, 2, 0, 1, {}},
      {"CR LF with n = 1 and flag 8 cuts there", "One\r\nTwo", 300, 1, kBoxCut, 0, {"One"}},
      {"a word longer than the box is cut at the box",
       "Abcdefghij",
       W("Abcde") + 1,
       2,
       0,
       0,
       {"Abcde", "fghij"}},
      {"unbreakable: narrower than a character", "Wide", 3, 2, 0, 3, {}},
  };
  for (const Case& c : cases) {
    const Laid laid = Lay(c.text, c.width, tall, c.n, c.flags);
    EXPECT_EQ(laid.result, c.result) << c.name;
    EXPECT_EQ(show(laid.lines), show(c.lines)) << c.name;
  }
}

TEST_F(BoxTextTest, EmptyLinesAndTextLinesHaveTheFontsHeight) {
  const Laid laid = Lay("One\r\nTwo", 300, 1000, 4, 0);
  ASSERT_EQ(laid.set->count, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(laid.set->lines[i].height, LineHeight()) << i;
  EXPECT_EQ(laid.set->total_height, 4 * LineHeight());
  EXPECT_EQ(laid.set->lines[1].continuation, 1);
}

TEST_F(BoxTextTest, AnUnbreakableWordWidensTheColumnWithFlag2) {
  const Laid laid = Lay("Wide", 3, 1000, 2, kBoxWiden);
  EXPECT_EQ(laid.result, kBoxTextOk);
  EXPECT_EQ(show(laid.lines), "[Wide]");
  EXPECT_EQ(laid.format.column[0], W("Wide"));
  EXPECT_EQ(laid.format.inner_width, W("Wide"));
  EXPECT_EQ(laid.format.width, W("Wide"));
}

TEST_F(BoxTextTest, CuttingWithFlag8KeepsWhatFitsAndMarksTheSet) {
  const std::string text = "Alpha Beta Gamma Delta";
  const std::int32_t width = W("Alpha") + 2;
  const Laid laid = Lay(text, width, 1000, 2, kBoxCut);
  EXPECT_EQ(laid.result, kBoxTextOk);
  ASSERT_EQ(laid.lines.size(), 2u);
  EXPECT_EQ(laid.lines[0], "Alpha");
  EXPECT_EQ(laid.set->cut, 1);
  EXPECT_LE(laid.set->lines[1].width, width);
  EXPECT_EQ(laid.lines[1], text.substr(6, laid.lines[1].size()));
  EXPECT_GT(W(text.substr(6, laid.lines[1].size() + 1)), width);
}

TEST_F(BoxTextTest, HeightRunsOutRefusedGrownOrCut) {
  const std::string text = "Alpha Beta Gamma";
  const std::int32_t width = std::max(W("Alpha"), W("Gamma")) + 2;
  const std::int32_t two_lines = 2 * LineHeight();
  Laid laid = Lay(text, width, two_lines, 3, 0);
  EXPECT_EQ(laid.result, kBoxTextNoRoom);
  EXPECT_EQ(laid.set->count, 0);

  laid = Lay(text, width, two_lines, 3, kBoxGrow);
  EXPECT_EQ(laid.result, kBoxTextOk);
  EXPECT_EQ(laid.lines.size(), 3u);
  EXPECT_EQ(laid.format.inner_height, 3 * LineHeight());
  EXPECT_EQ(laid.format.height, 3 * LineHeight());

  laid = Lay(text, width, two_lines, 3, kBoxCut);
  EXPECT_EQ(laid.result, kBoxTextOk);
  EXPECT_EQ(show(laid.lines), "[Alpha][Beta]");
  EXPECT_EQ(laid.set->cut, 1);
}

TEST_F(BoxTextTest, The201stLineIsRefusedAndTheSetKept) {
  BoxFormat f = PlainFormat(300, 10);
  BoxLineSet* set = BoxText_GetWork();
  BoxText_Reset(ctx(), set);
  const char text[] = {'x'};
  TextRun run{text, 1, 0, kAlignLeft, static_cast<std::uint16_t>(font_), 0};
  for (int i = 0; i < kBoxLinesMax; ++i) {
    ASSERT_EQ(BoxText_Layout(ctx(), &f, set, &run, &kBoxTextBreaks, 0, 1, kBoxGrow, 0), 0) << i;
  }
  const std::int32_t total = set->total_height;
  EXPECT_EQ(BoxText_Layout(ctx(), &f, set, &run, &kBoxTextBreaks, 0, 1, kBoxGrow, 0),
            kBoxTextNoRoom);
  EXPECT_EQ(BoxText_AddRule(ctx(), &f, set, kBoxGrow, 1, 1, 1, 0, 0), kBoxTextNoRoom);
  EXPECT_EQ(set->count, kBoxLinesMax);
  EXPECT_EQ(set->total_height, total);
}

TEST_F(BoxTextTest, EqualSplitSharesTheTextOverTheLines) {
  const std::string text = "Alpha Beta Gamma Delta";
  const Laid laid = Lay(text, 400, 1000, 2, 0, 1);
  EXPECT_EQ(laid.result, kBoxTextOk);
  ASSERT_EQ(laid.lines.size(), 2u);
  EXPECT_EQ(laid.lines[0], "Alpha Beta");
  EXPECT_EQ(laid.lines[1], "Gamma Delta");
}

TEST_F(BoxTextTest, RulesAddTheirAmountsAndASpanningRuleEvensTheColumns) {
  BoxFormat f = PlainFormat(300, 100);
  BoxLineSet* set = BoxText_GetWork();
  BoxText_Reset(ctx(), set);
  EXPECT_EQ(BoxText_AddRule(ctx(), &f, set, 0, 2, 3, 4, 0, 0), 0);
  EXPECT_EQ(set->column_height[0], 9);
  EXPECT_EQ(BoxText_AddRule(ctx(), &f, set, 0, 10, 5, 10, 0, kBoxRuleSpanning), 0);
  EXPECT_EQ(set->lines[1].top, 9);
  EXPECT_EQ(set->spanning, 1);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(set->column_height[c], 34);
  EXPECT_EQ(BoxText_AddRule(ctx(), &f, set, 0, 50, 10, 50, 0, 0), kBoxTextNoRoom);
  EXPECT_EQ(BoxText_AddRule(ctx(), &f, set, kBoxGrow, 50, 10, 50, 0, 0), 0);
  EXPECT_EQ(f.inner_height, 144);
}

TEST_F(BoxTextTest, MeasureGivesTheBoxWidthOfTheWidestNewLine) {
  BoxFormat f{};
  f.border_kind = kBorderPlain;
  f.fill = kNoBrushColor;
  f.ring[0] = {2, 3, 0};
  f.width = 400;
  f.height = 200;
  BoxFmt_Init(&f);
  BoxLineSet* set = BoxText_GetWork();
  BoxText_Reset(ctx(), set);
  const char text[] = {'O', 'n', 'e', '\r', '\n', 'T', 'h', 'r', 'e', 'e'};
  TextRun run{text, sizeof text, 0, kAlignLeft, static_cast<std::uint16_t>(font_), 0};
  BoxTextMeasure m{};
  ASSERT_EQ(BoxText_LayoutMeasure(ctx(), &f, set, &run, &kBoxTextBreaks, 0, 3, 0, 0, &m), 0);
  EXPECT_EQ(m.width, W("Three") + 10);
  EXPECT_EQ(m.lines, 2);
  EXPECT_EQ(m.consumed, sizeof text);
}

TEST_F(BoxTextTest, FitCharsIsTheLongestPrefixThatFits) {
  const std::string text = "Abcdefghij";
  std::int32_t width = 0;
  EXPECT_EQ(BoxText_FitChars(ctx(), text.data(), 10, W("Abcd"), &width), 4);
  EXPECT_EQ(width, W("Abcd"));
  EXPECT_EQ(BoxText_FitChars(ctx(), text.data(), 10, W("Abcd") - 1, &width), 3);
  EXPECT_EQ(BoxText_FitChars(ctx(), text.data(), 10, 0, &width), 0);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(BoxText_FitChars(ctx(), text.data(), 10, 100000, &width), 10);
}

TEST_F(BoxTextTest, FittedTextGivesAnEmptyLineBetweenTwoCarriageReturns) {
  const std::u16string text = u"One\r\rTwo";
  char work[64];
  TextRun run{nullptr, 0, 0, kAlignLeft, static_cast<std::uint16_t>(font_), 0};
  const RECT rect{0, 0, 300, 200};
  RECT out{};
  const std::size_t rest =
      Draw_FittedText(ctx(), text.data(), text.size(), work, sizeof work, &rect, &out, &run, 1);
  EXPECT_EQ(rest, text.size());
  const BoxLineSet* set = BoxText_GetWork();
  ASSERT_EQ(set->count, 3);
  EXPECT_EQ(LineText(set->lines[0]), "One");
  EXPECT_EQ(set->lines[1].length, 0);
  EXPECT_EQ(LineText(set->lines[2]), "Two");
  EXPECT_EQ(out.bottom, 3 * LineHeight());
}

TEST_F(BoxTextTest, FittedTextSaysWhereTheTextThatDidNotFitBegins) {
  const std::u16string text = u"Alpha Beta Gamma Delta";
  char work[64];
  TextRun run{nullptr, 0, 0, kAlignLeft, static_cast<std::uint16_t>(font_), 0};
  const RECT rect{0, 0, W("Alpha Beta") + 2, 2 * LineHeight()};
  RECT out{};
  const std::size_t rest =
      Draw_FittedText(ctx(), text.data(), text.size(), work, sizeof work, &rect, &out, &run, 0);
  EXPECT_EQ(rest, 17u);  // "Delta"
  EXPECT_EQ(out.bottom, 2 * LineHeight());
}

TEST_F(BoxTextTest, FitCharCountCountsRepetitions) {
  const std::int32_t n = Draw_FitCharCount(ctx(), font_, W("xxxxxxx"), 'x');
  EXPECT_EQ(n, 7);
}

TEST_F(BoxTextTest, RandomLayoutsGiveResultsZeroToThreeAndFailuresKeepTheSet) {
  std::mt19937 random(4242);
  const char alphabet[] = "ab cd-e\r\nQ\tWW ";
  for (int round = 0; round < 1500; ++round) {
    const std::size_t length = random() % 120;
    std::vector<char> text(length);
    for (char& c : text) c = alphabet[random() % (sizeof alphabet - 1)];
    auto buffer = std::make_unique<char[]>(length);  // exactly the run: no terminator
    std::copy(text.begin(), text.end(), buffer.get());
    BoxFormat f = PlainFormat(static_cast<std::int32_t>(random() % 300),
                              static_cast<std::int32_t>(random() % 200));
    BoxLineSet* set = BoxText_GetWork();
    BoxText_Reset(ctx(), set);
    // Something laid before, so that a failure has something to keep.
    const char first[] = {'x', 'y'};
    TextRun before{first, 2, 0, 0, static_cast<std::uint16_t>(font_), 0};
    BoxText_Layout(ctx(), &f, set, &before, &kBoxTextBreaks, 0, 1, kBoxGrow | kBoxWiden, 0);
    const BoxLineSet kept = *set;
    TextRun run{buffer.get(),
                static_cast<std::uint16_t>(length),
                0,
                0,
                static_cast<std::uint16_t>(font_),
                0};
    const int n = static_cast<int>(random() % 8);
    const unsigned flags = random() % 16;
    const int result = BoxText_Layout(ctx(), &f, set, &run, &kBoxTextBreaks,
                                      static_cast<int>(random() % 2), n, flags, 0);
    ASSERT_GE(result, 0);
    ASSERT_LE(result, 3);
    ASSERT_LE(set->count, kBoxLinesMax);
    if (result != 0) {
      const std::string what = "round " + std::to_string(round);
      ASSERT_EQ(set->count, kept.count) << what;
      ASSERT_EQ(set->total_height, kept.total_height) << what;
      ASSERT_EQ(set->column_height[0], kept.column_height[0]) << what;
      ASSERT_EQ(set->cut, kept.cut) << what;
      ASSERT_EQ(set->indent, kept.indent) << what;
    }
    std::int32_t heights = 0;
    for (int i = 0; i < set->count; ++i) {
      const BoxLine& l = set->lines[i];
      heights += l.height;
      if (i >= kept.count) {
        ASSERT_GE(l.text, buffer.get());
        ASSERT_LE(l.text + l.length, buffer.get() + length);
      }
    }
    ASSERT_EQ(heights, set->column_height[0]);
  }
}

// Texts of narrow and wide letters, blanks, hyphens, line ends and long words, and one longer
// than one text call (measured line by line on every context).
std::vector<std::string> MixedTexts() {
  std::vector<std::string> texts = {
      "Wilhelmina Kittering - 1",
      "Abraham and Sarah Whitcombe-Illingworth - 57",
      "i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i",
      "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW",
      "Mrs. Ann Lee-Smith-Jones (born) ~ 12",
      "one\r\ntwo words\r\n\r\nthree four five six seven",
      "--- -- - ---- -",
  };
  std::mt19937 random(114);
  const char letters[] = "aeiklmnorstuwWAIMj.,";
  for (int i = 0; i < 40; ++i) {
    std::string t;
    const int words = 1 + static_cast<int>(random() % 12);
    for (int w = 0; w < words; ++w) {
      const int length = random() % 9 == 0 ? 18 : 1 + static_cast<int>(random() % 8);
      for (int k = 0; k < length; ++k) t += letters[random() % (sizeof letters - 1)];
      const unsigned gap = random() % 10;
      t += gap < 6 ? " " : gap < 8 ? "-" : gap < 9 ? " - " : "\r\n";
    }
    texts.push_back(t);
  }
  // Longer than one text call: measured line by line on every context.
  std::string long_text;
  while (long_text.size() < 700) long_text += "Kittering Whitcombe-Illingworth ";
  texts.push_back(long_text);
  return texts;
}

// A wrapped text is measured once and each line's prefix widths are found from its unrounded
// sums. The oracle is the breaker measuring every line's rest for itself, which the same
// context does while a justification of nothing is set (the widths are the same, the sums are
// refused). Texts of narrow and wide letters, blanks, hyphens, line ends and long words, over
// widths and mappings (scaled, and mirrored, where widths are compared logical); every line's
// width is also that of its text measured alone.
TEST_F(BoxTextTest, LinesFoundFromOneMeasureAreThoseOfMeasuringEachLineAlone) {
  const std::vector<std::string> texts = MixedTexts();
  struct Mapping {
    int window, viewport;
  };
  for (const Mapping m : {Mapping{1, 1}, Mapping{3, 2}, Mapping{2, 3}, Mapping{5, -4}}) {
    G32_SetMapMode(ctx()->ref_dc, MM_ANISOTROPIC);
    G32_SetWindowExtEx(ctx()->ref_dc, m.window, m.window, nullptr);
    G32_SetViewportExtEx(ctx()->ref_dc, m.viewport, std::abs(m.viewport), nullptr);
    for (const std::string& text : texts) {
      for (const std::int32_t width : {18, 37, 64, 81, 133, 240}) {
        for (const unsigned flags : {unsigned{kBoxOneLine}, 0u, unsigned{kBoxCut}}) {
          SCOPED_TRACE(testing::Message() << m.viewport << "/" << m.window << " width " << width
                                          << " flags " << flags << " \"" << text << "\"");
          const std::int32_t height = flags == kBoxCut ? 3 * kHeight * m.window : 100000;
          ExpectLinesOfEachLineAlone(text, width, height, flags);
        }
      }
    }
  }
}

// Where a line's break test falls exactly on a rounding edge (a prefix of an unrounded width of
// a whole pixel and a half, the box as wide as the pixels below it), the prefix is judged as a
// measure of it alone judges it, on the first line (its sums are its own) and on a later one
// (the difference of two sums). The font is selected as made, without the font table's width,
// so that its advances are binary fractions and such prefixes exist; words of those widths are
// sought among random ones, then laid out at that width and one pixel wider, at the start of
// the text and after a short first line, before a soft and after a hard break.
TEST_F(BoxTextTest, BreakTestsOnARoundingEdgeGiveTheLinesOfMeasuringEachLineAlone) {
  LOGFONT lf{};
  lf.lfHeight = -32;  // a size whose advances add up to halves
  std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "Arial");
  G32Font* plain = Font32_CreateIndirect(&lf);
  ASSERT_NE(plain, nullptr);
  G32Font* before = DC32_SelectFont(ctx()->ref_dc, plain);
  std::mt19937 random(214);
  const char letters[] = "aeiklmnorstuwWAIMj.,";
  auto half_width = [&](const std::string& word, double* width) {
    std::vector<double> sums(word.size());
    SIZE size{};
    if (!G32_GetTextDeviceSums(ctx()->ref_dc, word.data(), static_cast<int>(word.size()),
                               sums.data(), &size)) {
      return false;
    }
    *width = sums.back();
    return *width - std::floor(*width) == 0.5;
  };
  int found[2] = {0, 0};  // words before a soft break, words ending in a hard one
  for (int tries = 0; tries < 20000 && (found[0] < 6 || found[1] < 6); ++tries) {
    const int hard = tries & 1;
    std::string word;
    const int length = 2 + static_cast<int>(random() % 9);
    for (int k = 0; k < length; ++k) word += letters[random() % (sizeof letters - 1)];
    if (hard) word += "-";
    double width = 0;
    if (found[hard] >= 6 || !half_width(word, &width)) continue;
    ++found[hard];
    const std::string rest = hard ? "Kittering Ann" : " Kittering Ann";
    const auto edge = static_cast<std::int32_t>(width);
    for (const std::int32_t box : {edge, edge + 1}) {
      for (const unsigned flags : {unsigned{kBoxOneLine}, unsigned{kBoxCut}}) {
        SCOPED_TRACE(testing::Message()
                     << "width " << box << " flags " << flags << " \"" << word << "\"");
        const std::int32_t height = flags == kBoxCut ? 80 : 100000;
        ExpectLinesOfEachLineAlone(word + rest, box, height, flags, 0);
        // "i" alone on the first line: the word's test is made on the second.
        const std::vector<std::ptrdiff_t> starts =
            ExpectLinesOfEachLineAlone("i " + word + rest, box, height, flags, 0);
        ASSERT_GE(starts.size(), 2u);
        EXPECT_EQ(starts[1], 2);
      }
    }
  }
  DC32_SelectFont(ctx()->ref_dc, before);
  Font32_Delete(&plain);
  EXPECT_EQ(found[0], 6);
  EXPECT_EQ(found[1], 6);
}

// A break set of a composer's own: a character in both of its sets is a hard break (it stays on
// its line), and another set's characters are not those of the layout before.
TEST_F(BoxTextTest, AComposersOwnBreakSetBreaksAsItSays) {
  const std::string text = "ab-cd ef";
  auto lay = [&](const BreakSet& breaks) {
    BoxFormat f = PlainFormat(W("ab-c"), 10 * kHeight);
    BoxLineSet* set = BoxText_GetWork();
    BoxText_Reset(ctx(), set);
    TextRun run{text.data(), static_cast<std::uint16_t>(text.size()), 0,
                kAlignLeft,  static_cast<std::uint16_t>(font_),       0};
    EXPECT_EQ(BoxText_Layout(ctx(), &f, set, &run, &breaks, 0, kBoxLinesMax, kBoxOneLine, 0), 0);
    std::vector<std::string> lines;
    for (int i = 0; i < set->count; ++i) lines.push_back(LineText(set->lines[i]));
    return show(lines);
  };
  EXPECT_EQ(lay(BreakSet{"-", "- ", 0}), "[ab-][cd][ef]");
  EXPECT_EQ(lay(BreakSet{"", "- ", 0}), "[ab][cd][ef]");
  EXPECT_EQ(lay(kBoxTextBreaks), "[ab-][cd][ef]");
  EXPECT_EQ(lay(BreakSet{"", "", 0}), "[ab-c][d ef]");
}

// A fitter gives each text the result, line count and height of laying it alone into an empty
// set, over the mixed texts, widths, line limits and flags (failures give no lines), on mappings
// where the surface sums the text (one to one) and where it does not (scaled, mirrored), with a
// character extra that widens and one that narrows, and with another font's layout between two
// fits (which selects that font on the context).
TEST_F(BoxTextTest, AFitterCountsTheLinesAndHeightOfLayingEachTextAlone) {
  const std::vector<std::string> texts = MixedTexts();
  const int other = RegisterArial(2 * kHeight);
  struct Context {
    int window, viewport, extra;
  };
  for (const Context c : {Context{1, 1, 0}, Context{1, 1, 2}, Context{1, 1, -1},
                          Context{3, 2, 0}, Context{5, -4, 0}}) {
    G32_SetMapMode(ctx()->ref_dc, MM_ANISOTROPIC);
    G32_SetWindowExtEx(ctx()->ref_dc, c.window, c.window, nullptr);
    G32_SetViewportExtEx(ctx()->ref_dc, c.viewport, std::abs(c.viewport), nullptr);
    SetTextCharacterExtra(ctx()->ref_dc->dc, c.extra);
    for (const std::int32_t width : {18, 64, 240}) {
      for (const unsigned flags : {unsigned{kBoxOneLine}, 0u, unsigned{kBoxCut}, unsigned{kBoxGrow},
                                   unsigned{kBoxWiden | kBoxOneLine}}) {
        for (const int n : {kBoxLinesMax, 3}) {
          const std::int32_t height = flags == kBoxCut || flags == kBoxGrow ? 3 * kHeight : 100000;
          const BoxFormat format = PlainFormat(width, height);
          BoxTextFitter fitter(ctx(), format, static_cast<std::uint16_t>(font_), &kBoxTextBreaks,
                               n, flags);
          for (const std::string& text : texts) {
            SCOPED_TRACE(testing::Message() << c.viewport << "/" << c.window << " extra " << c.extra
                                            << " width " << width << " flags " << flags << " n "
                                            << n << " \"" << text << "\"");
            // Exactly the text, no terminator; laid out by the fitter first, after the other
            // font's layout.
            auto exact = std::make_unique<char[]>(text.size());
            std::copy(text.begin(), text.end(), exact.get());
            std::uint16_t lines = 99;
            std::int32_t lines_height = -1;
            const int result = fitter.Fit(exact.get(), static_cast<std::uint16_t>(text.size()),
                                          &lines, &lines_height);
            const Laid laid = Lay(text, width, height, n, flags);
            EXPECT_EQ(result, laid.result);
            EXPECT_EQ(lines, laid.set->count);
            EXPECT_EQ(lines_height, laid.set->column_height[0]);
            Lay("Kittering", width, height, n, flags, 0, other);
          }
        }
      }
    }
  }
  SetTextCharacterExtra(ctx()->ref_dc->dc, 0);
}

TEST_F(BoxTextTest, CellRowAlignedCentreStartsHalfTheSpareWidthIn) {
  BoxTextCell cells[2]{};
  const char a[] = {'A', 'b'};
  const char b[] = {'C', 'd', 'e'};
  cells[0].format = PlainFormat(300, 100);
  cells[1].format = PlainFormat(300, 100);
  cells[0].run = {a, 2, 0, kAlignRight, static_cast<std::uint16_t>(font_), 0};
  cells[1].run = {b, 3, 0, kAlignRight, static_cast<std::uint16_t>(font_), 0};
  ASSERT_EQ(BoxText_LayoutItems(ctx(), cells, 2, &kBoxTextBreaks, 0, 1, 0), 0);
  EXPECT_EQ(cells[0].run.align, kAlignLeft);
  BoxText_DrawCellRow(ctx(), cells, 2, kAlignCentre, POINT{10, 10}, 0, 0);
  const std::int32_t sum = W("Ab") + W("Cde");
  EXPECT_EQ(cells[0].start_x, 10 + (300 - sum) / 2);
  EXPECT_EQ(cells[0].end_x, cells[0].start_x + W("Ab"));
  EXPECT_EQ(cells[1].start_x, cells[0].end_x);
  EXPECT_EQ(cells[1].end_x, cells[1].start_x + W("Cde"));
}

TEST_F(BoxTextTest, PlaceholderLinesTakeTheirBoxAndMayWidenTheColumn) {
  BoxFormat f = PlainFormat(30, 400);
  BoxLineSet* set = BoxText_GetWork();
  BoxText_Reset(ctx(), set);
  std::int32_t w = 0, h = 0;
  // Kind 1's natural size is 1 x 1: it fills its box.
  EXPECT_EQ(BoxText_AddPictureLine(ctx(), &f, set, nullptr, 0, 80, 40, 0, 0, &w, &h, 1, 0),
            kBoxTextMoreLines);
  EXPECT_EQ(w, 40);
  EXPECT_EQ(BoxText_AddPictureLine(ctx(), &f, set, nullptr, 0, 80, 40, 0, kBoxWiden, &w, &h, 1, 0),
            kBoxTextOk);
  EXPECT_EQ(f.column[0], 40);
  EXPECT_EQ(set->column_height[0], 40);
  // With flag 4, kind 1 and no side column, nothing is added.
  EXPECT_EQ(BoxText_AddPictureLine(ctx(), &f, set, nullptr, 0, 80, 40, 0, kPictureFitHeight, &w, &h,
                                   1, 0),
            kBoxTextOk);
  EXPECT_EQ(set->count, 1);
}

}  // namespace
