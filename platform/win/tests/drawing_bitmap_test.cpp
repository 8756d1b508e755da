// Bitmaps, blits and their raster operations, DIBs, palettes and icons.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/le_bytes.h"
#include "platform/win/bitmap.h"
#include "platform/win/dc.h"
#include "platform/win/dib.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/icon.h"
#include "platform/win/palette.h"
#include "platform/win/pen_brush.h"
#include "platform/win/region.h"
#include "platform/win/shapes.h"
#include "support/canvas.h"

namespace {

constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 160, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

void fill(HDC dc, int l, int t, int r, int b, COLORREF c) {
  HBRUSH brush = CreateSolidBrush(c);
  RECT rect{l, t, r, b};
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

// A DIB held in memory: header, colour table and bits.
struct Dib {
  std::vector<unsigned char> bytes;
  BITMAPINFO* info() { return reinterpret_cast<BITMAPINFO*>(bytes.data()); }
  unsigned char* bits() { return bytes.data() + 40 + 4 * colours; }
  int colours = 0;
  int row = 0;
};

Dib make_dib(int w, int h, int bpp, std::vector<COLORREF> table = {}) {
  Dib d;
  d.colours = static_cast<int>(table.size());
  d.row = (w * bpp + 31) / 32 * 4;
  d.bytes.assign(40 + 4 * table.size() + static_cast<std::size_t>(d.row) * std::abs(h), 0);
  BITMAPINFOHEADER hdr{
      40, w, h, 1, static_cast<WORD>(bpp), BI_RGB, 0, 0, 0, static_cast<DWORD>(table.size()), 0};
  std::memcpy(d.bytes.data(), &hdr, 40);
  for (std::size_t i = 0; i < table.size(); ++i) {
    const unsigned char q[4] = {GetBValue(table[i]), GetGValue(table[i]), GetRValue(table[i]), 0};
    std::memcpy(d.bytes.data() + 40 + 4 * i, q, 4);
  }
  return d;
}

TEST(BitmapBlit, MaskedBlitLeavesTheMasksHoles) {
  // A strip of one image: cell 0 the image (red square on black), cell 1 its mask (white where
  // the image is, black where the destination shows through).
  Canvas strip(20, 10, kBlack);
  fill(strip.dc(), 3, 3, 7, 7, kRed);
  fill(strip.dc(), 13, 3, 17, 7, kWhite);
  Canvas dest(10, 10, kGreen);
  fill(dest.dc(), 0, 0, 10, 2, kBlue);
  BitBlt(dest.dc(), 0, 0, 10, 10, strip.dc(), 10, 0, 0x220326);  // destination AND NOT mask
  EXPECT_EQ(dest.At(4, 4), kBlack);
  BitBlt(dest.dc(), 0, 0, 10, 10, strip.dc(), 0, 0, SRCPAINT);
  EXPECT_EQ(dest.Count(kRed), 16);
  EXPECT_EQ(dest.Count(kRed, 3, 3, 7, 7), 16);
  EXPECT_EQ(dest.Count(kGreen), 100 - 20 - 16);
  EXPECT_EQ(dest.Count(kBlue), 20);
}

TEST(BitmapBlit, MonochromeConversionsUseTheContextColours) {
  Canvas colour(8, 8, kWhite);
  HDC mono = CreateCompatibleDC(colour.dc());
  HBITMAP bits = CreateBitmap(8, 8, 1, 1, nullptr);
  HGDIOBJ old = SelectObject(mono, bits);
  // Colour to monochrome: the source's background colour becomes white, the rest black.
  fill(colour.dc(), 0, 0, 4, 8, kRed);
  SetBkColor(colour.dc(), kWhite);
  BitBlt(mono, 0, 0, 8, 8, colour.dc(), 0, 0, SRCCOPY);
  // A bitmap compatible with a context holding a monochrome bitmap is monochrome too.
  HBITMAP also_mono = CreateCompatibleBitmap(mono, 4, 4);
  BITMAP info{};
  GetObject(also_mono, sizeof info, &info);
  EXPECT_EQ(info.bmBitsPixel, 1);
  DeleteObject(also_mono);
  // Monochrome to colour: black takes the text colour, white the background colour.
  Canvas out(8, 8);
  SetTextColor(out.dc(), kBlue);
  SetBkColor(out.dc(), kGreen);
  BitBlt(out.dc(), 0, 0, 8, 8, mono, 0, 0, SRCCOPY);
  EXPECT_EQ(out.Count(kBlue), 32);
  EXPECT_EQ(out.Count(kGreen), 32);
  EXPECT_EQ(out.At(0, 0), kBlue);
  // Bits read back: 1 is white.
  unsigned char raw[16] = {};
  EXPECT_EQ(GetBitmapBits(bits, sizeof raw, raw), 16);
  EXPECT_EQ(raw[0], 0x0F);
  EXPECT_EQ(raw[2], 0x0F);
  SelectObject(mono, old);
  DeleteDC(mono);
  DeleteObject(bits);
}

TEST(BitmapBlit, StretchingNearestCombinedAndMirrored) {
  Canvas src(4, 4, kWhite);
  SetPixel(src.dc(), 0, 0, kRed);
  Canvas big(8, 8);
  StretchBlt(big.dc(), 0, 0, 8, 8, src.dc(), 0, 0, 4, 4, SRCCOPY);
  EXPECT_EQ(big.Count(kRed), 4);
  EXPECT_EQ(big.Count(kRed, 0, 0, 2, 2), 4);

  // Mirrored: the red corner moves to the right.
  Canvas mirror(4, 4);
  StretchBlt(mirror.dc(), 4, 0, -4, 4, src.dc(), 0, 0, 4, 4, SRCCOPY);
  EXPECT_EQ(mirror.At(3, 0), kRed);

  // Shrinking a one-pixel black line on white by 4: BLACKONWHITE keeps it, COLORONCOLOR may not.
  Canvas lines(16, 16, kWhite);
  fill(lines.dc(), 5, 0, 6, 16, kBlack);
  Canvas small(4, 4);
  SetStretchBltMode(small.dc(), BLACKONWHITE);
  StretchBlt(small.dc(), 0, 0, 4, 4, lines.dc(), 0, 0, 16, 16, SRCCOPY);
  EXPECT_EQ(small.Count(kBlack), 4);
  Canvas white_kept(4, 4);
  Canvas inverse(16, 16, kBlack);
  fill(inverse.dc(), 5, 0, 6, 16, kWhite);
  SetStretchBltMode(white_kept.dc(), WHITEONBLACK);
  StretchBlt(white_kept.dc(), 0, 0, 4, 4, inverse.dc(), 0, 0, 16, 16, SRCCOPY);
  EXPECT_EQ(white_kept.Count(kWhite), 4);
}

TEST(BitmapBlit, PatternOperationsAndScrollingWithinOneBitmap) {
  Canvas c(10, 10, RGB(10, 20, 30));
  SelectObject(c.dc(), GetStockObject(BLACK_BRUSH));
  PatBlt(c.dc(), 0, 0, 5, 10, PATCOPY);
  EXPECT_EQ(c.Count(kBlack), 50);
  PatBlt(c.dc(), 0, 0, 10, 10, DSTINVERT);
  EXPECT_EQ(c.Count(kWhite), 50);
  PatBlt(c.dc(), 0, 0, 10, 10, DSTINVERT);
  HBRUSH brush = CreateSolidBrush(RGB(0x0F, 0xF0, 0x55));
  SelectObject(c.dc(), brush);
  PatBlt(c.dc(), 5, 0, 5, 10, PATINVERT);
  EXPECT_EQ(c.At(7, 7), RGB(10 ^ 0x0F, 20 ^ 0xF0, 30 ^ 0x55));
  PatBlt(c.dc(), 5, 0, 5, 10, PATINVERT);
  EXPECT_EQ(c.Count(RGB(10, 20, 30)), 50);
  PatBlt(c.dc(), 0, 0, 1, 1, WHITENESS);
  EXPECT_EQ(c.At(0, 0), kWhite);
  SelectObject(c.dc(), GetStockObject(WHITE_BRUSH));
  DeleteObject(brush);

  // Copying a bitmap onto itself, shifted, reads the pixels from before the copy.
  Canvas s(10, 1, kWhite);
  fill(s.dc(), 0, 0, 3, 1, kRed);
  BitBlt(s.dc(), 1, 0, 9, 1, s.dc(), 0, 0, SRCCOPY);
  EXPECT_EQ(s.Count(kRed), 4);
}

// Unscaled copies and fills take whole rows: the clip, the source's edges and a moved origin
// bound them as they bound the pixel-by-pixel operations.
TEST(BitmapBlit, RowCopiesAndFillsKeepToTheClipAndTheSource) {
  Canvas source(4, 4, kRed);
  Canvas c(10, 10, kWhite);
  IntersectClipRect(c.dc(), 1, 1, 9, 9);
  // Half of the source rectangle lies left of the source bitmap: those pixels stay as they were.
  BitBlt(c.dc(), 0, 0, 6, 4, source.dc(), -2, 0, SRCCOPY);
  EXPECT_EQ(c.Picture(kRed),
            "..........\n"
            "..####....\n"
            "..####....\n"
            "..####....\n"
            "..........\n"
            "..........\n"
            "..........\n"
            "..........\n"
            "..........\n"
            "..........\n");
  SelectObject(c.dc(), GetStockObject(BLACK_BRUSH));
  SetViewportOrgEx(c.dc(), 2, 5, nullptr);
  PatBlt(c.dc(), -5, 0, 20, 20, PATCOPY);
  EXPECT_EQ(c.Count(kBlack), 8 * 4);
  EXPECT_EQ(c.Count(kBlack, 1, 5, 9, 9), 8 * 4);
  SetViewportOrgEx(c.dc(), 0, 0, nullptr);
  PatBlt(c.dc(), 0, 0, 10, 2, WHITENESS);
  EXPECT_EQ(c.Count(kRed), 2 * 4);
  SelectObject(c.dc(), GetStockObject(WHITE_BRUSH));

  // A fill into a monochrome bitmap writes its black or white.
  HDC mono = CreateCompatibleDC(nullptr);
  HBITMAP bits = CreateBitmap(8, 2, 1, 1, nullptr);
  HGDIOBJ old = SelectObject(mono, bits);
  PatBlt(mono, 0, 0, 8, 2, WHITENESS);
  PatBlt(mono, 0, 0, 3, 1, BLACKNESS);
  EXPECT_EQ(GetPixel(mono, 2, 0), kBlack);
  EXPECT_EQ(GetPixel(mono, 3, 0), kWhite);
  EXPECT_EQ(GetPixel(mono, 0, 1), kWhite);
  SelectObject(mono, old);
  DeleteObject(bits);
  DeleteDC(mono);
}

TEST(BitmapBits, BitsRoundTripAndTheObjectDescribesTheBitmap) {
  const unsigned char in[] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0};
  HBITMAP b = CreateBitmap(2, 2, 1, 32, in);
  unsigned char out[16] = {};
  EXPECT_EQ(GetBitmapBits(b, sizeof out, out), 16);
  EXPECT_EQ(std::memcmp(in, out, 16), 0);
  BITMAP info{};
  EXPECT_EQ(GetObject(b, sizeof info, &info), static_cast<int>(sizeof info));
  EXPECT_EQ(info.bmWidth, 2);
  EXPECT_EQ(info.bmWidthBytes, 8);
  EXPECT_EQ(info.bmBitsPixel, 32);
  EXPECT_EQ(SetBitmapBits(b, 4, "\x10\x20\x30"), 4);
  GetBitmapBits(b, 4, out);
  EXPECT_EQ(out[1], 0x20);
  DeleteObject(b);
  EXPECT_EQ(GetObjectType(CreateCompatibleBitmap(nullptr, 0, 5)), OBJ_BITMAP);  // the stock 1x1
}

TEST(Dibs, PaletteDibsRoundTripInBothRowOrders) {
  for (int height : {3, -3}) {
    Dib dib = make_dib(5, height, 8, {kBlack, kRed, kGreen, kBlue});
    // Stored row 0 is the bottom row of a bottom-up DIB and the top row of a top-down one.
    for (int x = 0; x < 5; ++x) dib.bits()[x] = 1;
    for (int x = 0; x < 5; ++x) dib.bits()[2 * dib.row + x] = static_cast<unsigned char>(x % 4);
    Canvas c(5, 3);
    HBITMAP bm = CreateDIBitmap(c.dc(), &dib.info()->bmiHeader, CBM_INIT, dib.bits(), dib.info(),
                                DIB_RGB_COLORS);
    HDC mem = CreateCompatibleDC(c.dc());
    HGDIOBJ old = SelectObject(mem, bm);
    BitBlt(c.dc(), 0, 0, 5, 3, mem, 0, 0, SRCCOPY);
    const int red_row = height > 0 ? 2 : 0;
    EXPECT_EQ(c.Count(kRed, 0, red_row, 5, red_row + 1), 5) << height;
    EXPECT_EQ(c.At(3, 2 - red_row), kBlue) << height;

    // Read back as 24 bits, bottom-up.
    Dib back = make_dib(5, 3, 24);
    EXPECT_EQ(GetDIBits(c.dc(), bm, 0, 3, back.bits(), back.info(), DIB_RGB_COLORS), 3);
    const unsigned char* bottom = back.bits();
    const COLORREF first = RGB(bottom[2], bottom[1], bottom[0]);
    EXPECT_EQ(first, height > 0 ? kRed : kBlack) << height;
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bm);
  }
}

TEST(Dibs, HeaderQueriesDepthsAndRefusals) {
  Canvas c(4, 4, kRed);
  BITMAPINFO query{};
  query.bmiHeader.biSize = 40;
  EXPECT_EQ(GetDIBits(c.dc(), c.bitmap(), 0, 0, nullptr, &query, DIB_RGB_COLORS), 4);
  EXPECT_EQ(query.bmiHeader.biWidth, 4);
  EXPECT_EQ(query.bmiHeader.biBitCount, 32);
  EXPECT_EQ(query.bmiHeader.biSizeImage, 64u);

  // 1, 4 and 16 bits a pixel onto the canvas.
  Dib one = make_dib(4, 1, 1, {kBlack, kWhite});
  one.bits()[0] = 0xA0;  // white, black, white, black
  SetDIBitsToDevice(c.dc(), 0, 0, 4, 1, 0, 0, 0, 1, one.bits(), one.info(), DIB_RGB_COLORS);
  EXPECT_EQ(c.At(0, 0), kWhite);
  EXPECT_EQ(c.At(1, 0), kBlack);
  Dib four = make_dib(2, 1, 4, {kBlack, kRed, kGreen, kBlue});
  four.bits()[0] = 0x23;
  SetDIBitsToDevice(c.dc(), 0, 1, 2, 1, 0, 0, 0, 1, four.bits(), four.info(), DIB_RGB_COLORS);
  EXPECT_EQ(c.At(0, 1), kGreen);
  EXPECT_EQ(c.At(1, 1), kBlue);
  Dib sixteen = make_dib(1, 1, 16);
  sixteen.bits()[0] = 0x00;
  sixteen.bits()[1] = 0x7C;  // 5-5-5 pure red
  SetDIBitsToDevice(c.dc(), 3, 3, 1, 1, 0, 0, 0, 1, sixteen.bits(), sixteen.info(), DIB_RGB_COLORS);
  EXPECT_EQ(c.At(3, 3), kRed);

  // Run-length compression and absurd sizes are refused.
  Dib rle = make_dib(2, 2, 8, {kBlack});
  rle.info()->bmiHeader.biCompression = BI_RLE8;
  EXPECT_EQ(StretchDIBits(c.dc(), 0, 0, 2, 2, 0, 0, 2, 2, rle.bits(), rle.info(), DIB_RGB_COLORS,
                          SRCCOPY),
            -1);
  rle.info()->bmiHeader.biCompression = BI_RGB;
  rle.info()->bmiHeader.biWidth = 1 << 20;
  EXPECT_EQ(
      SetDIBitsToDevice(c.dc(), 0, 0, 2, 2, 0, 0, 0, 2, rle.bits(), rle.info(), DIB_RGB_COLORS), 0);
}

// A tall DIB drawn in bands of scan lines (what the wrapper does to keep each call small) gives
// the same pixels as one call.
TEST(Dibs, BandsOfScanLinesMatchOneStretch) {
  const int w = 30, h = 40;
  std::vector<COLORREF> table;
  for (int i = 0; i < 256; ++i) table.push_back(RGB(i, 255 - i, (i * 7) & 0xFF));
  Dib dib = make_dib(w, h, 8, table);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) dib.bits()[y * dib.row + x] = static_cast<unsigned char>(x * 8 + y);
  }
  Canvas whole(60, 80), banded(60, 80);
  EXPECT_EQ(StretchDIBits(whole.dc(), 0, 0, 60, 80, 0, 0, w, h, dib.bits(), dib.info(),
                          DIB_RGB_COLORS, SRCCOPY),
            h);
  const int bands = 4;
  for (int k = 0; k < bands; ++k) {
    // Band k from the top: its rows are stored from row first (counted from the bottom).
    const int first = h * (bands - k - 1) / bands;
    const int rows = h * (bands - k) / bands - first;
    dib.info()->bmiHeader.biHeight = rows;
    StretchDIBits(banded.dc(), 0, 80 * k / bands, 60, 80 * (k + 1) / bands - 80 * k / bands, 0, 0,
                  w, rows, dib.bits() + dib.row * first, dib.info(), DIB_RGB_COLORS, SRCCOPY);
  }
  for (int y = 0; y < 80; ++y) {
    for (int x = 0; x < 60; ++x) ASSERT_EQ(whole.At(x, y), banded.At(x, y)) << x << "," << y;
  }
  // SetDIBitsToDevice takes bands through its start scan line.
  Canvas pieces(30, 40);
  dib.info()->bmiHeader.biHeight = h;
  for (int first = 0; first < h; first += 10) {
    EXPECT_EQ(SetDIBitsToDevice(pieces.dc(), 0, 0, w, h, 0, 0, first, 10,
                                dib.bits() + dib.row * first, dib.info(), DIB_RGB_COLORS),
              10);
  }
  Canvas once(30, 40);
  StretchDIBits(once.dc(), 0, 0, 30, 40, 0, 0, 30, 40, dib.bits(), dib.info(), DIB_RGB_COLORS,
                SRCCOPY);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 30; ++x) ASSERT_EQ(pieces.At(x, y), once.At(x, y)) << x << "," << y;
  }
}

TEST(Palettes, EntriesSelectionAndPaletteColours) {
  std::vector<unsigned char> buffer(sizeof(LOGPALETTE) + 3 * sizeof(PALETTEENTRY));
  auto* lp = reinterpret_cast<LOGPALETTE*>(buffer.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = 3;
  PALETTEENTRY entries[3] = {{255, 0, 0, 0}, {0, 255, 0, 0}, {1, 2, 3, 0}};
  std::memcpy(reinterpret_cast<unsigned char*>(lp) + offsetof(LOGPALETTE, palPalEntry), entries,
              sizeof entries);
  HPALETTE pal = CreatePalette(lp);
  ASSERT_NE(pal, nullptr);
  EXPECT_EQ(GetPaletteEntries(pal, 0, 0, nullptr), 3u);
  PALETTEENTRY out[3] = {};
  EXPECT_EQ(GetPaletteEntries(pal, 1, 5, out), 2u);
  EXPECT_EQ(out[1].peBlue, 3);
  EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(0, 250, 10)), 1u);
  lp->palVersion = 0x200;
  EXPECT_EQ(CreatePalette(lp), nullptr);

  Canvas c(4, 4);
  HPALETTE old = SelectPalette(c.dc(), pal, FALSE);
  EXPECT_EQ(old, GetStockObject(DEFAULT_PALETTE));
  EXPECT_EQ(RealizePalette(c.dc()), 3u);
  SetPixel(c.dc(), 0, 0, PALETTEINDEX(1));
  EXPECT_EQ(c.At(0, 0), RGB(0, 255, 0));
  // A DIB whose colour table indexes the selected palette.
  Dib dib = make_dib(1, 1, 8);
  dib.info()->bmiHeader.biClrUsed = 1;
  dib.bytes.insert(dib.bytes.begin() + 40, {0, 0, 0, 0});
  dib.colours = 1;
  Le_Put16(dib.bytes.data(), 40, 2);
  SetDIBitsToDevice(c.dc(), 1, 1, 1, 1, 0, 0, 0, 1, dib.bits(), dib.info(), DIB_PAL_COLORS);
  EXPECT_EQ(c.At(1, 1), RGB(1, 2, 3));
  EXPECT_EQ(UnrealizeObject(pal), TRUE);
  SelectPalette(c.dc(), old, FALSE);
  EXPECT_EQ(DeleteObject(pal), TRUE);
}

TEST(Icons, SystemIconsAndIconsFromPixels) {
  Canvas c(40, 40);
  HICON hand = LoadIcon(nullptr, IDI_HAND);
  ASSERT_NE(hand, nullptr);
  EXPECT_EQ(LoadIcon(nullptr, IDI_HAND), hand);
  EXPECT_EQ(LoadIcon(nullptr, MAKEINTRESOURCE(100)), nullptr);
  EXPECT_TRUE(DrawIcon(c.dc(), 4, 4, hand));
  int red = 0;
  for (int y = 4; y < 36; ++y) {
    for (int x = 4; x < 36; ++x) red += GetRValue(c.At(x, y)) > 200 && GetGValue(c.At(x, y)) < 40;
  }
  EXPECT_GT(red, 300);                 // the red disc
  EXPECT_EQ(c.At(4, 4), kWhite);       // transparent corner
  EXPECT_EQ(DestroyIcon(hand), TRUE);  // shared: stays usable
  EXPECT_TRUE(DrawIcon(c.dc(), 4, 4, hand));

  const std::uint32_t pixels[4] = {0xFF0000FF, 0x00000000, 0xFF00FF00, 0x80FF0000};
  HICON mine = icon_from_pixels(2, 2, pixels);
  Canvas d(2, 2);
  DrawIcon(d.dc(), 0, 0, mine);
  EXPECT_EQ(d.At(0, 0), kBlue);
  EXPECT_EQ(d.At(1, 0), kWhite);
  EXPECT_EQ(d.At(0, 1), RGB(0, 255, 0));
  EXPECT_EQ(GetRValue(d.At(1, 1)), 255);
  EXPECT_NEAR(GetGValue(d.At(1, 1)), 127, 2);  // half-transparent red over white
  EXPECT_EQ(DestroyIcon(mine), TRUE);
  EXPECT_EQ(DestroyIcon(mine), FALSE);
}

}  // namespace
