// Text drawn from the fonts' glyph masks against the same text drawn through cairo: the pixels,
// clipping, text running off the bitmap, and the masks' bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/win/dc.h"
#include "platform/win/font.h"
#include "platform/win/gdi_internal.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/glyph_cache_internal.h"
#include "platform/win/region.h"
#include "platform/win/text.h"
#include "support/canvas.h"

namespace {

HFONT make_font(const char* face, int height, int weight = FW_NORMAL, bool italic = false,
                bool underline = false) {
  return CreateFont(height, 0, 0, 0, weight, italic, underline, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
}

// Draws the same thing twice, through cairo and from the glyph masks, and returns the largest
// difference of one colour channel between the two pictures (0 when they are the same), with
// the count of pixels differing at all.
struct Comparison {
  int worst = 0;
  int differing = 0;
  int inked = 0;        // pixels the masks' picture changed from the background
  bool cached = false;  // the masks' picture was drawn from masks (not through cairo after all)
};

Comparison compare(int w, int h, COLORREF background, HFONT font,
                   const std::function<void(HDC)>& draw) {
  Canvas through_cairo(w, h, background);
  Canvas from_masks(w, h, background);
  glyph_cache_enable(false);
  HGDIOBJ old = SelectObject(through_cairo.dc(), font);
  draw(through_cairo.dc());
  SelectObject(through_cairo.dc(), old);
  glyph_cache_enable(true);
  old = SelectObject(from_masks.dc(), font);
  draw(from_masks.dc());
  SelectObject(from_masks.dc(), old);
  Comparison c;
  c.cached = glyph_cache_bytes(gdi_font(font)) > 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const COLORREF a = through_cairo.At(x, y), b = from_masks.At(x, y);
      if (b != background) ++c.inked;
      if (a == b) continue;
      ++c.differing;
      for (int shift = 0; shift < 24; shift += 8) {
        c.worst = std::max(c.worst, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                             static_cast<int>((b >> shift) & 0xFF)));
      }
    }
  }
  return c;
}

TEST(GlyphCache, TextFromTheMasksMatchesCairo) {
  const struct {
    const char* what;
    const char* face;
    int height;
    int weight;
    bool italic;
    bool underline;
    COLORREF text;
    COLORREF background;
    UINT align;
    int char_extra;
    const char* text_drawn;
  } cases[] = {
      {"plain", "Arial", -13, FW_NORMAL, false, false, RGB(0, 0, 0), RGB(255, 255, 255), TA_LEFT, 0,
       "Jean-Baptiste Dubois"},
      {"centred on half pixels", "Arial", -13, FW_NORMAL, false, false, RGB(0, 0, 128),
       RGB(255, 255, 230), TA_CENTER, 0, "b. 12 Mar 1743, Lyon"},
      {"bold, coloured", "Arial", -16, FW_BOLD, false, false, RGB(200, 30, 60), RGB(20, 90, 40),
       TA_LEFT, 0, "WAVE Tyrol AVA"},
      {"italic glyphs overlapping", "Times New Roman", -22, FW_NORMAL, true, false, RGB(10, 10, 10),
       RGB(240, 240, 255), TA_RIGHT, 0, "ffijjy Wolff-Kowalski"},
      {"spaced out", "Courier New", -11, FW_NORMAL, false, false, RGB(255, 255, 255), RGB(0, 0, 0),
       TA_LEFT, 1, "d. 1801 - 1877"},
      {"underlined", "Arial", -15, FW_NORMAL, false, true, RGB(0, 90, 0), RGB(255, 255, 255),
       TA_LEFT, 0, "M\xfcller Fran\xe7ois"},
  };
  for (const auto& c : cases) {
    HFONT font = make_font(c.face, c.height, c.weight, c.italic, c.underline);
    const Comparison got = compare(220, 40, c.background, font, [&](HDC dc) {
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, c.text);
      SetTextAlign(dc, c.align);
      SetTextCharacterExtra(dc, c.char_extra);
      const int x = c.align == TA_CENTER ? 110 : c.align == TA_RIGHT ? 215 : 3;
      TextOut(dc, x, 6, c.text_drawn, static_cast<int>(std::string(c.text_drawn).size()));
    });
    EXPECT_GT(got.inked, 50) << c.what;
    EXPECT_TRUE(got.cached) << c.what;
    EXPECT_EQ(got.worst, 0) << c.what << ": " << got.differing << " pixels differ";
    DeleteObject(font);
  }
}

TEST(GlyphCache, DrawTextAndScaledMappingsMatchCairo) {
  HFONT font = make_font("Arial", -80);
  // A mapping of 10 logical units to the pixel and a moved origin: the font is realised at 8
  // pixels and every line starts on a fraction of a pixel.
  Comparison got = compare(300, 120, RGB(255, 255, 225), font, [](HDC dc) {
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 10, 10, nullptr);
    SetViewportExtEx(dc, 1, 1, nullptr);
    SetViewportOrgEx(dc, 7, 3, nullptr);
    SetBkMode(dc, TRANSPARENT);
    RECT box{0, 0, 2870, 1100};
    DrawText(dc, "Anna Lindqvist\nb. 3 May 1821 Uppsala\nd. 1899", -1, &box, DT_CENTER);
  });
  EXPECT_GT(got.inked, 100);
  EXPECT_TRUE(got.cached);
  EXPECT_EQ(got.worst, 0) << got.differing << " pixels differ";
  DeleteObject(font);

  font = make_font("Arial", -14);
  got = compare(160, 80, RGB(255, 255, 255), font, [](HDC dc) {
    RECT box{2, 2, 150, 78};
    DrawText(dc, "Ma&rgaret O'Brien of Kilkenny and Cork", -1, &box,
             DT_WORDBREAK | DT_CENTER | DT_END_ELLIPSIS);
  });
  EXPECT_GT(got.inked, 100);
  EXPECT_EQ(got.worst, 0) << got.differing << " pixels differ";
  DeleteObject(font);
}

TEST(GlyphCache, ClippingKeepsTheTextInsideAsCairoDoes) {
  HFONT font = make_font("Arial", -20, FW_BOLD);
  // A clip region of narrow upright stripes beside a band, and a clipping rectangle across them:
  // glyphs fall between stripes, across them and half in them. Overlapping capitals and spaced
  // narrow letters take both ways of adding up a run.
  auto in_region = [](int x, int y) {
    return (x <= 100 && x % 12 < 5) || (x >= 130 && y >= 10 && y < 30);
  };
  for (const char* text : {"WWWWWWWWWWWWWW", "l i . l : i , l ! i ; l"}) {
    auto draw = [text](HDC dc) {
      HRGN region = CreateRectRgn(130, 10, 200, 30);
      for (int x = 0; x < 100; x += 12) {
        HRGN stripe = CreateRectRgn(x, 0, x + 5, 40);
        CombineRgn(region, region, stripe, RGN_OR);
        DeleteObject(stripe);
      }
      SelectClipRgn(dc, region);
      DeleteObject(region);
      SetBkMode(dc, TRANSPARENT);
      RECT clip{20, 0, 170, 40};
      ExtTextOut(dc, 0, 8, ETO_CLIPPED, &clip, text, static_cast<UINT>(std::string(text).size()),
                 nullptr);
    };
    const Comparison got = compare(200, 40, RGB(255, 255, 255), font, draw);
    EXPECT_TRUE(got.cached) << text;
    EXPECT_EQ(got.worst, 0) << text << ": " << got.differing << " pixels differ";

    Canvas canvas(200, 40);
    HGDIOBJ old = SelectObject(canvas.dc(), font);
    draw(canvas.dc());
    SelectObject(canvas.dc(), old);
    int inside = 0;
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 200; ++x) {
        if (canvas.At(x, y) == RGB(255, 255, 255)) continue;
        EXPECT_TRUE(in_region(x, y) && x >= 20 && x < 170) << text << ": ink at " << x << ", " << y;
        ++inside;
      }
    }
    EXPECT_GT(inside, 30) << text;
  }
  DeleteObject(font);
}

// Text hanging over every edge of a small bitmap: only the pixels on it change (AddressSanitizer
// checks that nothing is written beyond it).
TEST(GlyphCache, TextOverTheBitmapsEdges) {
  HFONT font = make_font("Times New Roman", -30, FW_NORMAL, true);
  const POINT at[] = {{-12, -10}, {20, 18}, {-25, 20},    {15, -22},
                      {-400, 5},  {5, 400}, {1 << 29, 5}, {5, -(1 << 29)}};
  for (const POINT& p : at) {
    const Comparison got = compare(31, 29, RGB(255, 255, 255), font, [p](HDC dc) {
      SetBkMode(dc, TRANSPARENT);
      TextOut(dc, p.x, p.y, "Wjgy", 4);
    });
    EXPECT_EQ(got.worst, 0) << "at " << p.x << ", " << p.y;
  }
  DeleteObject(font);
}

TEST(GlyphCache, MasksStayWithinTheBudgetAndGoWithTheFont) {
  HFONT font = make_font("Arial", -120);
  Canvas canvas(400, 200);
  HDC dc = canvas.dc();
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  const GdiFont* object = gdi_font(font);
  EXPECT_EQ(glyph_cache_bytes(object), 0u);
  TextOut(dc, 0, 0, "A", 1);
  const std::size_t one = glyph_cache_bytes(object);
  EXPECT_GT(one, 0u);
  TextOut(dc, 50, 0, "AAA", 3);  // drawn again from the mask
  EXPECT_EQ(glyph_cache_bytes(object), one);

  // Every letter of the code page at several sizes comes to far more than the budget.
  std::string letters;
  for (int c = 0x21; c <= 0xFF; ++c) letters += static_cast<char>(c);
  std::size_t most = 0;
  for (int scale = 1; scale <= 4; ++scale) {
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 4, 4, nullptr);
    SetViewportExtEx(dc, 4 + scale, 4 + scale, nullptr);
    for (std::size_t i = 0; i < letters.size(); i += 8) {
      TextOut(dc, 0, 0, letters.c_str() + i,
              static_cast<int>(std::min<std::size_t>(8, letters.size() - i)));
      most = std::max(most, glyph_cache_bytes(object));
    }
  }
  EXPECT_LE(most, kGlyphCacheBudget);
  EXPECT_GT(most, kGlyphCacheBudget / 2);  // the budget was reached, not just unused
  // The text drawn after the cache let glyphs go is still right.
  SetMapMode(dc, MM_TEXT);
  const Comparison got = compare(400, 200, RGB(255, 255, 255), font, [](HDC d) {
    SetBkMode(d, TRANSPARENT);
    TextOut(d, 0, 10,
            "Qu\xe9"
            "bec",
            6);
  });
  EXPECT_EQ(got.worst, 0);
  SelectObject(dc, old);
  // Deleting the font frees its masks (the leak checker of the sanitised build sees any left).
  EXPECT_TRUE(DeleteObject(font));
}

}  // namespace
