// Fonts, metrics, measuring and text output. Expected widths come from the faces' own advance
// widths in font units (2048 to the em), read independently with fontTools:
//   /usr/bin/python3 -c "from fontTools.ttLib import TTFont;
//   f=TTFont('.../LiberationSans-Regular.ttf'); m=f.getBestCmap();
//   print(sum(f['hmtx'][m[ord(c)]][0] for c in 'Genealogy'))"
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/win/dc.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/shapes.h"
#include "platform/win/text.h"
#include "support/canvas.h"

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;

HFONT make_font(const char* face, int height, int weight = FW_NORMAL, int escapement = 0) {
  return CreateFont(height, 0, escapement, escapement, weight, 0, 0, 0, ANSI_CHARSET,
                    OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                    DEFAULT_PITCH | FF_DONTCARE, face);
}

// A canvas with a font selected, deselected and deleted at the end.
class FontCanvas : public Canvas {
 public:
  FontCanvas(int w, int h, HFONT font) : Canvas(w, h), font_(font) {
    old_ = SelectObject(dc(), font_);
  }
  ~FontCanvas() {
    SelectObject(dc(), old_);
    DeleteObject(font_);
  }

 private:
  HFONT font_;
  HGDIOBJ old_;
};

// The box holding every pixel that is not white: left, top, right, bottom (exclusive).
RECT ink(const Canvas& c) {
  RECT r{c.width(), c.height(), 0, 0};
  for (int y = 0; y < c.height(); ++y) {
    for (int x = 0; x < c.width(); ++x) {
      if (c.At(x, y) == kWhite) continue;
      r.left = std::min<LONG>(r.left, x);
      r.top = std::min<LONG>(r.top, y);
      r.right = std::max<LONG>(r.right, x + 1);
      r.bottom = std::max<LONG>(r.bottom, y + 1);
    }
  }
  return r;
}

TEST(TextExtent, KnownStringsMeasureTheFacesAdvanceWidths) {
  const struct {
    const char* face;
    int weight;
    const char* text;
    int units;  // sum of advance widths in font units
  } cases[] = {
      {"Arial", FW_NORMAL, "Hello, World", 11153},
      {"Arial", FW_NORMAL, "Genealogy", 9906},
      {"Arial", FW_NORMAL, "The quick brown fox jumps over the lazy dog", 40525},
      {"Arial", FW_NORMAL, "WWWWW", 9665},
      {"Arial", FW_NORMAL, "iiiii", 2275},
      {"Arial", FW_NORMAL, "Jean-Fran\xe7ois M\xfcller", 19121},
      {"Arial", FW_BOLD, "Genealogy", 10471},
      {"MS Sans Serif", FW_NORMAL, "1234567890", 11390},
      {"Times New Roman", FW_NORMAL, "The quick brown fox jumps over the lazy dog", 37424},
      {"Courier New", FW_NORMAL, "Genealogy", 11061},
  };
  for (const auto& c : cases) {
    for (int ppem : {11, 13, 16, 37, 100}) {
      FontCanvas canvas(4, 4, make_font(c.face, -ppem, c.weight));
      SIZE size{};
      ASSERT_TRUE(
          GetTextExtentPoint32(canvas.dc(), c.text, static_cast<int>(std::strlen(c.text)), &size));
      const double expected = c.units * ppem / 2048.0;
      EXPECT_LE(std::fabs(size.cx - expected), 1.0)
          << c.face << " " << c.weight << " " << ppem << "px \"" << c.text << "\": " << size.cx
          << " for " << expected;
    }
  }
}

// The line breakers' measure (every prefix's width, at one unit to the pixel) against the
// faces' advances summed in whole font units and rounded half away from zero: Arial's "k" is
// 1024 units, half an em, so odd sizes put prefixes exactly on a half. A negative character
// extra takes some prefixes below zero, whose widths are their sizes.
TEST(TextExtent, EveryPrefixWidthIsTheSumOfItsAdvancesRounded) {
  constexpr const char* kText = "kikWk kkiW";
  const auto units = [](char c) {
    switch (c) {
      case 'k':
        return 1024;
      case 'i':
        return 455;
      case 'W':
        return 1933;
      default:
        return 569;  // the blank
    }
  };
  const int n = static_cast<int>(std::strlen(kText));
  for (const int ppem : {11, 13, 16, 37, 101, 1001}) {
    for (const int extra : {0, 2, -7}) {
      SCOPED_TRACE(testing::Message() << ppem << " px, extra " << extra);
      FontCanvas canvas(4, 4, make_font("Arial", -ppem));
      SetTextCharacterExtra(canvas.dc(), extra);
      std::vector<int> dx(static_cast<std::size_t>(n));
      SIZE size{};
      ASSERT_TRUE(GetTextExtentExPoint(canvas.dc(), kText, n, 0, nullptr, dx.data(), &size));
      long long sum = 0;  // in 2048ths of a pixel
      for (int i = 0; i < n; ++i) {
        sum += static_cast<long long>(units(kText[i])) * ppem + 2048LL * extra;
        const long long whole = (2 * std::llabs(sum) + 2048) / 4096;
        EXPECT_EQ(dx[static_cast<std::size_t>(i)], whole) << i;
      }
      EXPECT_EQ(size.cx, dx.back());
    }
  }
}

// A font that has measured thousands of characters for the line breakers looks every advance of
// the code page up without testing it, found all at once: the same sums (and widths, which
// every other measure finds from the same advances) as a font that finds them as texts ask.
TEST(TextExtent, AFontLongInUseMeasuresEveryCharacterAsAtFirst) {
  std::string all;
  for (int c = 0x20; c < 0x100; ++c) all += static_cast<char>(c);
  const std::string filler(5000, 'e');
  const int n = static_cast<int>(all.size());
  auto sums_of = [&](bool long_in_use) {
    FontCanvas canvas(4, 4, make_font("Arial", -13));
    std::vector<double> sums(all.size());
    std::vector<double> more(filler.size());
    SIZE size{};
    if (long_in_use) {
      EXPECT_TRUE(GetTextExtentSums(canvas.dc(), filler.data(), static_cast<int>(filler.size()),
                                    more.data(), &size));
    }
    EXPECT_TRUE(GetTextExtentSums(canvas.dc(), all.data(), n, sums.data(), &size));
    std::vector<int> dx(all.size());
    EXPECT_TRUE(GetTextExtentExPoint(canvas.dc(), all.data(), n, 0, nullptr, dx.data(), &size));
    for (int i = 0; i < n; i += 37) {
      SIZE alone{};
      EXPECT_TRUE(GetTextExtentPoint32(canvas.dc(), all.data(), i + 1, &alone));
      EXPECT_EQ(dx[static_cast<std::size_t>(i)], alone.cx) << i;
    }
    return sums;
  };
  const std::vector<double> first = sums_of(false);
  const std::vector<double> later = sums_of(true);
  for (int i = 0; i < n; ++i)
    EXPECT_EQ(first[static_cast<std::size_t>(i)], later[static_cast<std::size_t>(i)]) << i;
}

// The unrounded prefix sums round (half up) to the prefixes' widths, and the difference of two
// rounds to the width of the characters between them measured alone unless it lies at a half;
// refused where the measure is not the plain one (justification set, a scaled mapping).
TEST(TextExtent, PrefixSumsGiveTheWidthOfEveryRunOfTheText) {
  constexpr const char* kText = "Wilhelmina Kittering-Whitcombe, i.W";
  const int n = static_cast<int>(std::strlen(kText));
  for (const int ppem : {11, 13, 20, 37}) {
    for (const int extra : {0, 3}) {
      SCOPED_TRACE(testing::Message() << ppem << " px, extra " << extra);
      FontCanvas canvas(4, 4, make_font("Arial", -ppem));
      SetTextCharacterExtra(canvas.dc(), extra);
      std::vector<double> sums(static_cast<std::size_t>(n));
      std::vector<int> dx(static_cast<std::size_t>(n));
      SIZE size{}, expected{};
      ASSERT_TRUE(GetTextExtentSums(canvas.dc(), kText, n, sums.data(), &size));
      ASSERT_TRUE(GetTextExtentExPoint(canvas.dc(), kText, n, 0, nullptr, dx.data(), &expected));
      EXPECT_EQ(size.cx, expected.cx);
      EXPECT_EQ(size.cy, expected.cy);
      for (int i = 0; i < n; ++i) {
        EXPECT_EQ(static_cast<int>(std::floor(sums[static_cast<std::size_t>(i)] + 0.5)),
                  dx[static_cast<std::size_t>(i)])
            << i;
      }
      for (int from = 1; from < n; ++from) {
        for (int to = from; to < n; ++to) {
          const double w = sums[static_cast<std::size_t>(to)] - sums[static_cast<std::size_t>(from - 1)];
          if (std::fabs(w - std::floor(w) - 0.5) < 1e-6) continue;
          SIZE alone{};
          ASSERT_TRUE(GetTextExtentPoint32(canvas.dc(), kText + from, to - from + 1, &alone));
          EXPECT_EQ(static_cast<int>(std::floor(w + 0.5)), alone.cx) << from << ".." << to;
        }
      }
    }
  }
  FontCanvas canvas(4, 4, make_font("Arial", -13));
  double sums[4] = {};
  SIZE size{};
  SetTextJustification(canvas.dc(), 6, 2);
  EXPECT_FALSE(GetTextExtentSums(canvas.dc(), "a b ", 4, sums, &size));
  SetTextJustification(canvas.dc(), 0, 0);
  EXPECT_TRUE(GetTextExtentSums(canvas.dc(), "a b ", 4, sums, &size));
  SetMapMode(canvas.dc(), MM_ANISOTROPIC);
  SetWindowExtEx(canvas.dc(), 2, 2, nullptr);
  SetViewportExtEx(canvas.dc(), 1, 1, nullptr);
  EXPECT_FALSE(GetTextExtentSums(canvas.dc(), "a b ", 4, sums, &size));
}

// One context taken through mappings (back to earlier ones, others of the same scale, mirrored
// ones) measures as a fresh context does in each.
TEST(TextExtent, WidthsFollowEveryMappingChangeOfOneContext) {
  struct Mapping {
    int window_x, window_y, viewport_x, viewport_y;
  };
  // Each extent changes alone somewhere, the height's too (the font's size follows it).
  constexpr Mapping kMappings[] = {{1, 1, 1, 1},   {2, 2, 1, 1},   {4, 4, 2, 2},   {2, 2, -1, 1},
                                   {2, 2, 1, -1},  {2, 2, 1, 3},   {2, 6, 1, 3},   {10, 10, 3, 3},
                                   {20, 20, 6, 6}, {20, 20, 9, 6}, {30, 20, 9, 6}, {2, 2, 1, 1},
                                   {1, 1, 1, 1},   {7, 7, 9, 9}};
  auto apply = [](HDC dc, const Mapping& m) {
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, m.window_x, m.window_y, nullptr);
    SetViewportExtEx(dc, m.viewport_x, m.viewport_y, nullptr);
  };
  constexpr const char* kText = "Wilhelmina Kittering";
  const int n = static_cast<int>(std::strlen(kText));
  // A font of its own width too: its widening follows the horizontal scale.
  const auto font = [](int width) {
    return CreateFont(-130, width, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Arial");
  };
  for (const int width : {0, 40}) {
    FontCanvas kept(4, 4, font(width));
    for (const Mapping& m : kMappings) {
      SCOPED_TRACE(testing::Message() << "width " << width << ", " << m.viewport_x << ","
                                      << m.viewport_y << "/" << m.window_x << "," << m.window_y);
      apply(kept.dc(), m);
      FontCanvas fresh(4, 4, font(width));
      apply(fresh.dc(), m);
      std::vector<int> again(static_cast<std::size_t>(n)), expected(static_cast<std::size_t>(n));
      SIZE again_size{}, expected_size{};
      ASSERT_TRUE(GetTextExtentExPoint(kept.dc(), kText, n, 0, nullptr, again.data(), &again_size));
      ASSERT_TRUE(
          GetTextExtentExPoint(fresh.dc(), kText, n, 0, nullptr, expected.data(), &expected_size));
      EXPECT_EQ(again, expected);
      EXPECT_EQ(again_size.cx, expected_size.cx);
      EXPECT_EQ(again_size.cy, expected_size.cy);
    }
  }
}

TEST(TextExtent, MetricsFollowTheFaceTablesAndTheMapping) {
  {
    FontCanvas canvas(4, 4, make_font("Arial", -13));
    TEXTMETRIC tm{};
    ASSERT_TRUE(GetTextMetrics(canvas.dc(), &tm));
    EXPECT_EQ(tm.tmAscent, 12);  // 1854 x 13 / 2048
    EXPECT_EQ(tm.tmDescent, 3);  // 434 x 13 / 2048
    EXPECT_EQ(tm.tmHeight, 15);
    EXPECT_EQ(tm.tmInternalLeading, 2);
    EXPECT_EQ(tm.tmAveCharWidth, 6);   // 904 x 13 / 2048
    EXPECT_EQ(tm.tmMaxCharWidth, 14);  // 2240 x 13 / 2048
    EXPECT_EQ(tm.tmWeight, FW_NORMAL);
    EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_TRUETYPE);
    EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_FIXED_PITCH);  // set means proportional
    char face[LF_FACESIZE];
    EXPECT_EQ(GetTextFace(canvas.dc(), LF_FACESIZE, face), 5);
    EXPECT_STREQ(face, "Arial");
    int widths[3];
    ASSERT_TRUE(GetCharWidth(canvas.dc(), 'i', 'k', widths));
    EXPECT_EQ(widths[0], 3);  // 455 x 13 / 2048 = 2.9
    EXPECT_EQ(widths[2], 7);  // 1024 x 13 / 2048 = 6.5
  }
  {
    // A positive height asks for the cell: ascent and descent add up to it.
    FontCanvas canvas(4, 4, make_font("Arial", 16));
    TEXTMETRIC tm{};
    GetTextMetrics(canvas.dc(), &tm);
    EXPECT_EQ(tm.tmHeight, 16);
    FontCanvas mono(4, 4, make_font("Courier New", -20));
    GetTextMetrics(mono.dc(), &tm);
    EXPECT_FALSE(tm.tmPitchAndFamily & TMPF_FIXED_PITCH);
    EXPECT_EQ(tm.tmAveCharWidth, tm.tmMaxCharWidth);
  }
  {
    // At 1 device pixel to 10 logical units the font of height -130 is 13 pixels high and its
    // extents come back in logical units.
    FontCanvas canvas(4, 4, make_font("Arial", -130));
    SetMapMode(canvas.dc(), MM_ANISOTROPIC);
    SetWindowExtEx(canvas.dc(), 10, 10, nullptr);
    SetViewportExtEx(canvas.dc(), 1, 1, nullptr);
    TEXTMETRIC tm{};
    GetTextMetrics(canvas.dc(), &tm);
    EXPECT_EQ(tm.tmHeight, 150);
    SIZE size{};
    GetTextExtentPoint32(canvas.dc(), "Genealogy", 9, &size);
    EXPECT_NEAR(size.cx, 9906 * 13 / 2048.0 * 10, 10);
    EXPECT_EQ(size.cy, 150);
  }
}

TEST(TextExtent, MetricsAskedAgainFollowEachFontAndMappingChange) {
  // One context taken through fonts and mappings (back to earlier ones too) answers as a fresh
  // context does in each state.
  struct State {
    int height;
    int window;
    int viewport_x;
    int viewport_y;
  };
  constexpr State kStates[] = {
      {-13, 1, 1, 1},    {-26, 1, 1, 1},    {-13, 1, 1, 1},  {-130, 10, 1, 1},
      {-130, 10, 1, -1}, {-130, 10, -1, 1}, {-130, 7, 3, 3}, {-13, 1, 1, 1},
      {-130, 10, 1, 1},  {20, 4, 3, -3},    {-26, 1, 1, 1},
  };
  auto apply = [](HDC dc, const State& s) {
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, s.window, s.window, nullptr);
    SetViewportExtEx(dc, s.viewport_x, s.viewport_y, nullptr);
  };
  Canvas kept(4, 4);
  for (const State& s : kStates) {
    SCOPED_TRACE(testing::Message()
                 << s.height << " at " << s.viewport_x << "," << s.viewport_y << "/" << s.window);
    HFONT font = make_font("Arial", s.height);
    HGDIOBJ before = SelectObject(kept.dc(), font);
    apply(kept.dc(), s);
    TEXTMETRIC again{};
    ASSERT_TRUE(GetTextMetrics(kept.dc(), &again));
    ASSERT_TRUE(GetTextMetrics(kept.dc(), &again));
    FontCanvas fresh(4, 4, make_font("Arial", s.height));
    apply(fresh.dc(), s);
    TEXTMETRIC expected{};
    ASSERT_TRUE(GetTextMetrics(fresh.dc(), &expected));
    EXPECT_EQ(again.tmHeight, expected.tmHeight);
    EXPECT_EQ(again.tmAscent, expected.tmAscent);
    EXPECT_EQ(again.tmDescent, expected.tmDescent);
    EXPECT_EQ(again.tmInternalLeading, expected.tmInternalLeading);
    EXPECT_EQ(again.tmExternalLeading, expected.tmExternalLeading);
    EXPECT_EQ(again.tmAveCharWidth, expected.tmAveCharWidth);
    EXPECT_EQ(again.tmMaxCharWidth, expected.tmMaxCharWidth);
    SelectObject(kept.dc(), before);
    DeleteObject(font);
  }
}

TEST(TextExtent, SpacingAndJustificationWidenTheText) {
  FontCanvas canvas(4, 4, make_font("Arial", -16));
  SIZE plain{}, wide{};
  GetTextExtentPoint32(canvas.dc(), "a b c", 5, &plain);
  SetTextCharacterExtra(canvas.dc(), 2);
  GetTextExtentPoint32(canvas.dc(), "a b c", 5, &wide);
  EXPECT_EQ(wide.cx, plain.cx + 10);
  SetTextCharacterExtra(canvas.dc(), 0);
  SetTextJustification(canvas.dc(), 7, 2);
  GetTextExtentPoint32(canvas.dc(), "a b c", 5, &wide);
  EXPECT_EQ(wide.cx, plain.cx + 7);
  SetTextJustification(canvas.dc(), 0, 0);
  GetTextExtentPoint32(canvas.dc(), "a b c", 5, &wide);
  EXPECT_EQ(wide.cx, plain.cx);
}

TEST(TextOutput, AlignmentPlacesTheInkAroundTheReferencePoint) {
  const struct {
    UINT align;
    int min_left, max_left, min_right, max_right, min_top, max_top;
  } cases[] = {
      // "Genealogy" at 20 pixels is 96.7 pixels wide; its capital G reaches 14.5 above the
      // baseline, which lies 18 below the top of the cell and 4 above its bottom.
      {TA_LEFT | TA_TOP, 100, 102, 194, 198, 52, 54},
      {TA_RIGHT | TA_TOP, 3, 5, 98, 100, 52, 54},
      {TA_CENTER | TA_TOP, 51, 53, 146, 149, 52, 54},
      {TA_LEFT | TA_BASELINE, 100, 102, 194, 198, 34, 36},
      {TA_LEFT | TA_BOTTOM, 100, 102, 194, 198, 30, 32},
  };
  for (const auto& c : cases) {
    FontCanvas canvas(200, 100, make_font("Arial", -20));
    SetBkMode(canvas.dc(), TRANSPARENT);
    SetTextAlign(canvas.dc(), c.align);
    TextOut(canvas.dc(), 100, 50, "Genealogy", 9);
    const RECT r = ink(canvas);
    EXPECT_GE(r.left, c.min_left) << "align " << c.align;
    EXPECT_LE(r.left, c.max_left) << "align " << c.align;
    EXPECT_GE(r.right, c.min_right) << "align " << c.align;
    EXPECT_LE(r.right, c.max_right) << "align " << c.align;
    EXPECT_GE(r.top, c.min_top) << "align " << c.align;
    EXPECT_LE(r.top, c.max_top) << "align " << c.align;
  }
}

// Advances given in logical units of a scaled mapping (1/2400 inch on a 96-dot screen, as the
// views draw) place the characters where their sum says, however long the run: 40 bars 1.48
// pixels apart end near 59 pixels, not at the 40 that each advance rounded to a pixel gives.
TEST(TextOutput, GivenAdvancesOfAScaledMappingDoNotDriftAlongARun) {
  FontCanvas canvas(200, 60, make_font("Arial", -500));
  SetBkMode(canvas.dc(), TRANSPARENT);
  SetMapMode(canvas.dc(), MM_ANISOTROPIC);
  SetWindowExtEx(canvas.dc(), 2400, 2400, nullptr);
  SetViewportExtEx(canvas.dc(), 96, 96, nullptr);
  const std::string bars(40, '|');
  const std::vector<int> dx(bars.size(), 37);
  ExtTextOut(canvas.dc(), 250, 250, 0, nullptr, bars.c_str(), static_cast<UINT>(bars.size()),
             dx.data());
  const RECT r = ink(canvas);
  // The first bar stands near pixel 10; the last one 39 advances (57.7 pixels) after it.
  EXPECT_GE(r.right - r.left, 56) << r.left << ".." << r.right;
  EXPECT_LE(r.right - r.left, 61) << r.left << ".." << r.right;
}

TEST(TextOutput, ClippingOpaqueBackgroundsAndTheCurrentPosition) {
  FontCanvas canvas(200, 40, make_font("Arial", -20));
  HDC dc = canvas.dc();
  SetBkMode(dc, TRANSPARENT);
  RECT clip{10, 5, 40, 35};
  ExtTextOut(dc, 10, 8, ETO_CLIPPED, &clip, "WWWWWWWWWW", 10, nullptr);
  RECT r = ink(canvas);
  EXPECT_GE(r.left, 10);
  EXPECT_EQ(r.right, 40);

  // ETO_OPAQUE fills the rectangle; an OPAQUE background fills the text's cell.
  SetBkColor(dc, RGB(0, 0, 255));
  RECT band{0, 0, 200, 4};
  ExtTextOut(dc, 0, 0, ETO_OPAQUE, &band, "", 0, nullptr);
  EXPECT_EQ(canvas.Count(RGB(0, 0, 255), 0, 0, 200, 4), 800);
  SetBkMode(dc, OPAQUE);
  SetTextColor(dc, RGB(255, 0, 0));
  TextOut(dc, 100, 10, "ii", 2);
  SIZE size{};
  GetTextExtentPoint32(dc, "ii", 2, &size);
  EXPECT_GT(canvas.Count(RGB(0, 0, 255), 100, 10, 100 + size.cx, 10 + size.cy), 0);
  EXPECT_EQ(canvas.At(100 + size.cx + 1, 12), kWhite);

  SetTextAlign(dc, TA_UPDATECP);
  MoveToEx(dc, 20, 0, nullptr);
  TextOut(dc, 0, 0, "Genealogy", 9);
  POINT pos{};
  GetCurrentPositionEx(dc, &pos);
  GetTextExtentPoint32(dc, "Genealogy", 9, &size);
  EXPECT_EQ(pos.x, 20 + size.cx);
}

TEST(TextOutput, EscapementTurnsTheTextAboutItsReferencePoint) {
  FontCanvas canvas(100, 200, make_font("Arial", -20, FW_NORMAL, 900));
  SetBkMode(canvas.dc(), TRANSPARENT);
  TextOut(canvas.dc(), 30, 180, "Genealogy", 9);
  const RECT r = ink(canvas);
  EXPECT_GT(r.bottom - r.top, 70);  // runs upwards
  EXPECT_LT(r.right - r.left, 25);
  EXPECT_LE(r.bottom, 181);
}

TEST(DrawTextLayout, MeasuresWrapsAlignsAndHonoursPrefixes) {
  FontCanvas canvas(300, 200, make_font("Arial", -16));
  HDC dc = canvas.dc();
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  SIZE one{};
  GetTextExtentPoint32(dc, "Family Page", 11, &one);

  RECT calc{10, 10, 10, 10};
  EXPECT_EQ(DrawText(dc, "Family Page", -1, &calc, DT_CALCRECT | DT_SINGLELINE), tm.tmHeight);
  EXPECT_NEAR(calc.right - calc.left, one.cx, 1);
  EXPECT_EQ(calc.bottom, 10 + tm.tmHeight);

  // Word wrapping: each line no wider than the box, words kept whole.
  const char* text = "The quick brown fox jumps over the lazy dog";
  RECT wrapped{0, 0, 100, 0};
  const int height = DrawText(dc, text, -1, &wrapped, DT_CALCRECT | DT_WORDBREAK);
  EXPECT_EQ(height % tm.tmHeight, 0);
  EXPECT_GE(height / tm.tmHeight, 3);
  EXPECT_LE(wrapped.right, 100);
  RECT lines{0, 0, 300, 0};
  EXPECT_EQ(DrawText(dc, "one\ntwo\r\nthree", -1, &lines, DT_CALCRECT), 3 * tm.tmHeight);

  // Prefixes: "&&" is one ampersand; "&F" underlines F and measures as "File".
  RECT amp{0, 0, 0, 0}, plain{0, 0, 0, 0}, raw{0, 0, 0, 0};
  DrawText(dc, "&File", -1, &amp, DT_CALCRECT | DT_SINGLELINE);
  DrawText(dc, "File", -1, &plain, DT_CALCRECT | DT_SINGLELINE);
  DrawText(dc, "&File", -1, &raw, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_EQ(amp.right, plain.right);
  EXPECT_GT(raw.right, plain.right);

  // Centred in both directions on a single line.
  SetBkMode(dc, TRANSPARENT);
  RECT box{0, 0, 300, 200};
  DrawText(dc, "Family Page", -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  const RECT r = ink(canvas);
  EXPECT_NEAR((r.left + r.right) / 2.0, 150, 3);
  EXPECT_NEAR((r.top + r.bottom) / 2.0, 100, 6);

  // A long line with an ellipsis stays in its box.
  FontCanvas small(120, 20, make_font("Arial", -16));
  SetBkMode(small.dc(), TRANSPARENT);
  RECT narrow{0, 0, 80, 20};
  DrawText(small.dc(), text, -1, &narrow, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP);
  EXPECT_LE(ink(small).right, 80);
}

int CollectFamily(const LOGFONT* lf, const TEXTMETRIC*, DWORD type, LPARAM data) {
  auto* seen = reinterpret_cast<std::vector<std::string>*>(data);
  const auto* elf = reinterpret_cast<const ENUMLOGFONT*>(lf);
  seen->push_back(std::string(lf->lfFaceName) + "|" + elf->elfStyle + "|" + std::to_string(type));
  return 1;
}

int StopAtOnce(const LOGFONT*, const TEXTMETRIC*, DWORD, LPARAM data) {
  ++*reinterpret_cast<int*>(data);
  return 0;
}

TEST(FontEnumeration, FamiliesAndTheirStyles) {
  Canvas canvas(4, 4);
  std::vector<std::string> families;
  EXPECT_EQ(
      EnumFontFamilies(canvas.dc(), nullptr, CollectFamily, reinterpret_cast<LPARAM>(&families)),
      1);
  std::set<std::string> names;
  for (const auto& f : families) names.insert(f.substr(0, f.find('|')));
  for (const char* wanted : {"Arial", "Times New Roman", "Courier New", "Liberation Sans"}) {
    EXPECT_TRUE(names.count(wanted)) << wanted;
  }
  std::vector<std::string> styles;
  EnumFontFamilies(canvas.dc(), "Times New Roman", CollectFamily,
                   reinterpret_cast<LPARAM>(&styles));
  ASSERT_EQ(styles.size(), 4u);
  EXPECT_EQ(styles[0], "Times New Roman|Regular|4");
  EXPECT_EQ(styles[3], "Times New Roman|Bold Italic|4");
  int calls = 0;
  EXPECT_EQ(EnumFontFamilies(canvas.dc(), nullptr, StopAtOnce, reinterpret_cast<LPARAM>(&calls)),
            0);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(EnumFontFamilies(canvas.dc(), "No Such Face", StopAtOnce, 0), 1);
}

TEST(FontObjects, LogfontRoundTripsAndStockFontsMeasure) {
  LOGFONT lf{};
  lf.lfHeight = -11;
  lf.lfWeight = FW_BOLD;
  lf.lfItalic = 1;
  std::strcpy(lf.lfFaceName, "Times New Roman");
  HFONT font = CreateFontIndirect(&lf);
  LOGFONT back{};
  EXPECT_EQ(GetObject(font, sizeof back, &back), static_cast<int>(sizeof back));
  EXPECT_EQ(std::memcmp(&lf, &back, sizeof lf), 0);
  DeleteObject(font);

  Canvas canvas(4, 4);
  for (int stock : {SYSTEM_FONT, ANSI_VAR_FONT, ANSI_FIXED_FONT, DEFAULT_GUI_FONT}) {
    SelectObject(canvas.dc(), GetStockObject(stock));
    TEXTMETRIC tm{};
    EXPECT_TRUE(GetTextMetrics(canvas.dc(), &tm));
    EXPECT_GE(tm.tmHeight, 12) << stock;
    EXPECT_LE(tm.tmHeight, 18) << stock;
  }
}

}  // namespace
