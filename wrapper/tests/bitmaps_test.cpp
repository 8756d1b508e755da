// The bitmap pack, DIB records, masked images, banded DIB stretching, tiling and the colour
// table.
#include "wrapper/bitmaps.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/win/bitmap.h"
#include "platform/win/dc.h"
#include "platform/win/dib.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/metafile.h"
#include "platform/win/palette.h"
#include "platform/win/pen_brush.h"
#include "platform/win/shapes.h"
#include "platform/win/sys_color.h"
#include "platform/win/tests/support/removed_after.h"
#include "support/drawing_support.h"
#include "wrapper/color_table.h"
#include "wrapper/drawing_settings.h"
#include "wrapper/ini.h"

namespace {

constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kRed = RGB(255, 0, 0);
// The usual background of the destinations. The tables of packed_dib have red 7 in their entries,
// so this colour cannot be mistaken for a DIB pixel.
constexpr COLORREF kGreen = RGB(0, 160, 0);

// A packed 8-bit DIB: header, `colours` table entries (0 in biClrUsed means 256), rows.
std::vector<unsigned char> packed_dib(int w, int h, int colours, DWORD clr_used,
                                      unsigned char fill) {
  // DIB rows are padded to a multiple of 4 bytes: a width of 37 takes 40 bytes, a width of 2 takes
  // 4.
  const int row = (w + 3) / 4 * 4;
  std::vector<unsigned char> bytes(40 + 4 * static_cast<std::size_t>(colours) +
                                   static_cast<std::size_t>(row) * h);
  const BITMAPINFOHEADER hdr{40, w, h, 1, 8, BI_RGB, 0, 0, 0, clr_used, 0};
  std::memcpy(bytes.data(), &hdr, 40);
  // Each entry has its own colour, so a pixel's colour tells its index: entry 3 is RGB(7, 252, 3).
  // The fourth byte stays 0.
  for (int i = 0; i < colours; ++i) {
    bytes[40 + 4 * i] = static_cast<unsigned char>(i);            // blue
    bytes[40 + 4 * i + 1] = static_cast<unsigned char>(255 - i);  // green
    bytes[40 + 4 * i + 2] = 7;                                    // red
  }
  std::memset(bytes.data() + 40 + 4 * colours, fill, static_cast<std::size_t>(row) * h);
  return bytes;
}

class Bitmaps : public DrawingWrapperTest {
 protected:
  // Runs even when an ASSERT ends the test early, so a loaded pack and the test library do not
  // reach the next test. The pack goes first, then the library it was loaded from.
  void TearDown() override {
    Bitmap_Uninitialize();
    bitmap_library_set_for_tests({});
    DrawingWrapperTest::TearDown();
  }
};

TEST_F(Bitmaps, ThePackLoadsOrStopsWith621) {
  // A data folder without the pack.
  const RemovedAfter folder(::testing::TempDir() + "no_packs");
  const std::string& empty = folder.path();
  std::filesystem::create_directories(empty);
  // The variable points the search for the pack at the empty folder. It is cleared before the
  // second Bitmap_Initialize, which has to find the real one.
  setenv("GENVORA_DATA", empty.c_str(), 1);
  EXPECT_EQ(Raised([] { Bitmap_Initialize(); }), kErrBitmapLibrary);
  unsetenv("GENVORA_DATA");
  EXPECT_EQ(Raised([] { Bitmap_Initialize(); }), 0) << "the pack of the data folder";
  Bitmap_Uninitialize();
  // The second resource is 60 zero bytes, enough for a 40-byte header but with no usable picture
  // in it.
  bitmap_library_set_for_tests({{"GVXBmpTiny", packed_dib(4, 2, 256, 0, 255)},
                                {"GVXBmpShort", std::vector<unsigned char>(60, 0)}});
  EXPECT_EQ(Raised([] { Bitmap_Initialize(); }), 0);
  // Written in lower case on purpose: the lookup has to ignore case.
  HBITMAP b = Bitmap_Load(nullptr, "gvxbmptiny");
  BITMAP info{};
  Bitmap_Object(b, &info);
  EXPECT_EQ(info.bmWidth, 4);
  EXPECT_EQ(info.bmHeight, 2);
  Bitmap_Delete(&b);
  EXPECT_EQ(b, nullptr);
  DibRecord record{};
  DIB_Load(nullptr, "GVXBmpTiny", &record);
  ASSERT_NE(record.dib, nullptr);
  // Missing, and too short for what its header says: 425, retried once then cancelled.
  boxes_ = 0;
  retries_ = 1;
  EXPECT_EQ(Raised([] { Bitmap_Load(nullptr, "GVXBmpNone"); }), kErrBitmapLoad);
  EXPECT_EQ(boxes_, 2);
  DibRecord bad{};
  EXPECT_EQ(Raised([&] { DIB_Load(nullptr, "GVXBmpShort", &bad); }), kErrBitmapLoad);
  // A failed load must leave the record empty, so that a caller does not draw from it.
  EXPECT_EQ(bad.dib, nullptr);
  DIB_Delete(&record);
  EXPECT_EQ(record.dib, nullptr);
  EXPECT_EQ(record.resource, nullptr);
  DIB_Delete(&record);  // an empty record is left alone
}

TEST_F(Bitmaps, BitBufferAndPaletteOfADib) {
  std::vector<unsigned char> full = packed_dib(2, 2, 256, 0, 0);
  DibRecord record{full.data(), reinterpret_cast<const BITMAPINFO*>(full.data())};
  // The bits follow the header and the colour table: 40 + 256 * 4, as a count of 0 in the header
  // stands for the full 256 entries at 8 bits.
  EXPECT_EQ(DIB_BitBuffer(&record), full.data() + 40 + 1024);
  std::vector<unsigned char> small = packed_dib(2, 2, 16, 16, 0);
  DibRecord sixteen{small.data(), reinterpret_cast<const BITMAPINFO*>(small.data())};
  // A count given in the header is taken as it is: 16 entries of 4 bytes make 64.
  EXPECT_EQ(DIB_BitBuffer(&sixteen), small.data() + 40 + 64);

  HPALETTE palette = DIB_CreatePalette(&record);
  ASSERT_NE(palette, nullptr);
  PALETTEENTRY e[256];
  EXPECT_EQ(GetPaletteEntries(palette, 0, 256, e), 256u);
  // Entry 3 was written as blue 3, green 252, red 7. The palette wants red first, so this catches
  // swapped channels.
  EXPECT_EQ(e[3].peRed, 7);
  EXPECT_EQ(e[3].peGreen, 252);
  EXPECT_EQ(e[3].peBlue, 3);
  EXPECT_EQ(e[3].peFlags, 0);
  DeleteObject(palette);
  palette = DIB_CreatePalette(&sixteen);
  // Asking for no entries with a null buffer answers how many the palette has.
  EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 16u);
  DeleteObject(palette);
  BITMAPINFOHEADER four{40, 2, 2, 1, 4, BI_RGB, 0, 0, 0, 0, 0};
  // The record is a bare header on the stack with no table after it, so creating a palette must
  // stop at the bit depth and read no further.
  DibRecord low{&four, reinterpret_cast<const BITMAPINFO*>(&four)};
  EXPECT_EQ(DIB_CreatePalette(&low), nullptr);
  // A true-colour picture without a colour table: nothing past its header is read as one.
  BITMAPINFOHEADER true_colour{40, 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  DibRecord deep{&true_colour, reinterpret_cast<const BITMAPINFO*>(&true_colour)};
  EXPECT_EQ(DIB_CreatePalette(&deep), nullptr);

  // Asking for bits that do not come back: 444.
  Surface s(4, 4);
  // Exactly four rows of four 32-bit pixels: 4 * 4 * 4 = 64 bytes.
  std::vector<unsigned char> out(64);
  BITMAPINFO query{};
  query.bmiHeader = {40, 4, 4, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  HBITMAP b = CreateCompatibleBitmap(s.dc(), 4, 4);
  EXPECT_EQ(DIB_GetBits(s.dc(), b, 0, 4, out.data(), &query, DIB_RGB_COLORS), 4);
  // Row 10 lies outside a bitmap of 4 rows, so no rows are answered and the wrapper raises its
  // error.
  EXPECT_EQ(Raised([&] { DIB_GetBits(s.dc(), b, 10, 4, out.data(), &query, DIB_RGB_COLORS); }),
            kErrDIBGetBits);
  DeleteObject(b);
}

TEST_F(Bitmaps, MaskedImagesFromAStrip) {
  // Three images in a strip 60 pixels wide: cells of 10. Image 1 is cell 2, its mask cell 3.
  Surface strip_surface(60, 10, kBlack);
  HBITMAP strip = CreateCompatibleBitmap(strip_surface.dc(), 60, 10);
  {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, strip);
    // Image 1 covers x 20 to 30 and its mask x 30 to 40; both get a 6 by 6 square, 2 pixels in.
    // Image 0 has a red square as well, but its mask stays black, so choosing the wrong image
    // would show no red.
    const RECT all{0, 0, 60, 10}, image{22, 2, 28, 8}, mask{32, 2, 38, 8}, other{2, 2, 8, 8};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    HBRUSH red = CreateSolidBrush(kRed);
    FillRect(dc, &image, red);
    FillRect(dc, &other, red);
    FillRect(dc, &mask, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DeleteObject(red);
    // The strip is taken out of this context before the context goes, as a bitmap can be selected
    // into only one context at a time and the paint calls need it next.
    SelectObject(dc, old);
    DeleteDC(dc);
  }
  Surface dest(30, 30, kGreen);
  const RECT place{0, 0, 30, 30};
  Bitmap_PaintWithMask(dest.dc(), strip, 3, 1, &place);
  // The square in the mask is 6 by 6, so 36 pixels come through.
  EXPECT_EQ(dest.Count(kRed), 36);
  EXPECT_EQ(dest.Count(kRed, 12, 12, 18, 18), 36);  // centred: the cell's (2..8) at 10 + 2
  EXPECT_EQ(dest.Count(kGreen), 900 - 36);          // the mask's holes keep the destination

  Surface stretched(40, 40, kGreen);
  const RECT big{0, 0, 40, 40};
  Bitmap_PaintWithMaskExt(stretched.dc(), strip, 3, 1, &big, 1);
  // A cell of 10 drawn at 40 grows four times, so the square of 6 becomes 24 on each side.
  EXPECT_EQ(stretched.Count(kRed), 24 * 24);
  Bitmap_PaintWithMask(dest.dc(), nullptr, 3, 1, &place);  // no strip: nothing
  DeleteObject(strip);

  // A DIB through a mask bitmap (white: the DIB's pixels); the DIB is black where the mask is.
  std::vector<unsigned char> dib = packed_dib(4, 4, 256, 0, 3);
  // packed_dib makes entry 0 green 255 and red 7, so it has to be set to black by hand.
  std::memset(dib.data() + 40, 0, 4);  // colour 0: black
  // Columns 2 and 3 of each row get colour 0; columns 0 and 1 keep colour 3 and are the ones the
  // mask lets through.
  for (int y = 0; y < 4; ++y) dib[40 + 1024 + y * 4 + 2] = dib[40 + 1024 + y * 4 + 3] = 0;
  DibRecord record{dib.data(), reinterpret_cast<const BITMAPINFO*>(dib.data())};
  HBITMAP mask = CreateBitmap(4, 4, 1, 1, nullptr);
  {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, mask);
    const RECT all{0, 0, 4, 4}, left{0, 0, 2, 4};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    FillRect(dc, &left, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SelectObject(dc, old);
    DeleteDC(dc);
  }
  Surface target(10, 10, kGreen);
  DIB_PaintWithMask(target.dc(), nullptr, &record, mask, {3, 3});
  // Two columns of four rows make 8 pixels. Entry 3 of the table is red 7, green 252, blue 3.
  EXPECT_EQ(target.Count(RGB(7, 252, 3)), 8);  // colour 3 of the table, left half only
  EXPECT_EQ(target.Count(kGreen), 100 - 8);
  DeleteObject(mask);
}

// DIB records a metafile made of banded stretching: how many bands went to the device.
int bands_of(int w, int h) {
  std::vector<unsigned char> dib = packed_dib(w, h, 256, 0, 9);
  auto* info = reinterpret_cast<BITMAPINFO*>(dib.data());
  G32Device* d = G32_CreateMetaFile(nullptr);
  // The answer is the sum of the source rows over all bands, so it has to equal h however many
  // bands were used.
  const int sum = DIB32_StretchBits(d, 0, 0, w, h, 0, 0, w, h, dib.data() + 40 + 1024, info,
                                    DIB_RGB_COLORS, SRCCOPY);
  EXPECT_EQ(sum, h);
  EXPECT_EQ(info->bmiHeader.biHeight, h);  // restored
  HMETAFILE mf = G32_CloseMetaFile(d);
  // Each band is recorded as one stretch call in the metafile, so counting those records counts
  // the bands.
  const int bands = static_cast<int>(recorded_calls(mf, kRecStretchDib).size());
  DeleteMetaFile(mf);
  return bands;
}

TEST_F(Bitmaps, DibsAreStretchedInSmallEnoughBands) {
  EXPECT_EQ(bands_of(300, 300), 2);  // 90,000 pixels and bytes
  // 1,000,000 bytes in 16 bands are 62,500 bytes a band on average.
  EXPECT_EQ(bands_of(1000, 1000), 16);
  // 60,000 bytes still go in a single call.
  EXPECT_EQ(bands_of(200, 300), 1);

  // The bands give the pixels of one stretch.
  const int w = 37, h = 300;
  std::vector<unsigned char> dib = packed_dib(w, h, 256, 0, 0);
  for (int y = 0; y < h; ++y) {
    // Rows of 37 pixels lie 40 bytes apart. The sum wraps at 256, so 36 + 299 = 335 is stored as
    // 79; neighbouring pixels still differ.
    for (int x = 0; x < w; ++x) dib[40 + 1024 + y * 40 + x] = static_cast<unsigned char>(x + y);
  }
  auto* info = reinterpret_cast<BITMAPINFO*>(dib.data());
  Surface one(w, 150), banded(w, 150);
  StretchDIBits(one.dc(), 0, 0, w, 150, 0, 0, w, h, dib.data() + 1064, info, DIB_RGB_COLORS,
                SRCCOPY);
  G32Device* d = G32_AllocateDC(banded.dc());
  // The answer counts source rows, 300 here, and not the 150 rows drawn.
  EXPECT_EQ(DIB32_StretchBits(d, 0, 0, w, 150, 0, 0, w, h, dib.data() + 1064, info, DIB_RGB_COLORS,
                              SRCCOPY),
            h);
  G32_FreeDC(d);
  // Differences are added up first, so that one check covers all 37 * 150 pixels and a fault does
  // not print thousands of lines.
  int differ = 0;
  for (int y = 0; y < 150; ++y) {
    for (int x = 0; x < w; ++x) differ += one.At(x, y) != banded.At(x, y);
  }
  EXPECT_EQ(differ, 0);
}

TEST_F(Bitmaps, FillAreaTilesWithBitmapsAndDibs) {
  HBITMAP tile = CreateBitmap(3, 2, 1, 32, nullptr);
  {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, tile);
    // One red pixel in the corner marks where each tile begins.
    SetPixel(dc, 0, 0, kRed);
    SelectObject(dc, old);
    DeleteDC(dc);
  }
  Surface s(10, 5, kGreen);
  const RECT area{1, 1, 9, 5};
  DC_FillArea(s.dc(), nullptr, tile, nullptr, nullptr, &area);
  // The area is 8 pixels wide and the tile 3, so the tile at x 7 is cut after two columns; its
  // marked corner still shows.
  EXPECT_EQ(s.Count(kRed), 3 * 2);  // tiles at x 1, 4, 7 and y 1, 3
  EXPECT_EQ(s.At(7, 3), kRed);
  EXPECT_EQ(s.At(0, 0), kGreen);
  // The area of 8 by 4 covers 32 of the 50 pixels; the other 18 must keep the background.
  EXPECT_EQ(s.Count(kGreen), 50 - 32);
  DeleteObject(tile);

  std::vector<unsigned char> dib = packed_dib(2, 2, 256, 0, 5);
  DibRecord record{dib.data(), reinterpret_cast<const BITMAPINFO*>(dib.data())};
  Surface t(7, 3, kGreen);
  const RECT all{0, 0, 7, 3};
  DC_FillArea(t.dc(), &record, nullptr, nullptr, nullptr, &all);
  // The pixels have index 5: red 7, green 255 - 5 = 250, blue 5. All 7 * 3 pixels are covered, cut
  // tiles at the right and bottom included.
  EXPECT_EQ(t.Count(RGB(7, 250, 5)), 21);
  HBRUSH brush = CreateSolidBrush(kRed);
  // With a DIB and a brush both given, the brush wins.
  DC_FillArea(t.dc(), &record, nullptr, brush, nullptr, &all);
  EXPECT_EQ(t.Count(kRed), 21);
  DeleteObject(brush);
}

TEST_F(Bitmaps, BrushWrappers) {
  HBRUSH solid = Brush_CreateSolid(kRed);
  LOGBRUSH lb{};
  EXPECT_EQ(Brush_Object(solid, &lb), static_cast<int>(sizeof lb));
  EXPECT_EQ(lb.lbColor, kRed);
  Brush_Delete(&solid);
  EXPECT_EQ(solid, nullptr);
  // BLACK_PEN is a valid stock object but not a brush, so the wrapper has to refuse it.
  EXPECT_EQ(Raised([] { Brush_Stock(BLACK_PEN); }), kErrBrushStock);
  EXPECT_EQ(Raised([] { Brush_CreatePattern(nullptr); }), kErrBrushPattern);
  EXPECT_EQ(Brush_Unrealize(), 0);
  EXPECT_EQ(Brush_Stock(GRAY_BRUSH), GetStockObject(GRAY_BRUSH));
}

class ColorTable : public DrawingWrapperTest {
 protected:
  void SetUp() override {
    DrawingWrapperTest::SetUp();
    Ini_Initialize(nullptr);  // GVX.INI in this test's own config folder
  }
  void TearDown() override {
    Brush_Uninitialize();
    // The option and the button face are put back to fixed values, because the test changes both
    // and system colours reach beyond one test.
    Ini_PutBool("Options", "SysColors", 1);
    const int face = COLOR_BTNFACE;
    const COLORREF grey = 0xC0C0C0;
    SetSysColors(1, &face, &grey);
    DrawingWrapperTest::TearDown();
  }
};

COLORREF brush_colour(HBRUSH b) {
  LOGBRUSH lb{};
  GetObject(b, sizeof lb, &lb);
  return lb.lbColor;
}

TEST_F(ColorTable, ColoursAndBrushesByIndex) {
  Brush_Initialize();
  EXPECT_EQ(Color(29999), 0xFFFFFFu);
  EXPECT_EQ(Brush(29999), GetStockObject(WHITE_BRUSH));
  // An index the table does not know gives black, both as a colour and as a brush.
  EXPECT_EQ(Color(12345), 0u);
  EXPECT_EQ(Brush(12345), GetStockObject(BLACK_BRUSH));
  // A COLORREF holds red in its low byte, so this is a dark red. The brush of the same index is
  // black: colour and brush need not agree.
  EXPECT_EQ(Color(29992), 0x000099u);
  EXPECT_EQ(Brush(29992), GetStockObject(BLACK_BRUSH));
  EXPECT_EQ(Color(29995), 0xFF0000u);
  EXPECT_EQ(brush_colour(Brush(29995)), 0xFF0000u);
  // Small indexes are the system's own colour numbers: 5 is COLOR_WINDOW and 16 is
  // COLOR_BTNSHADOW.
  EXPECT_EQ(Color(5), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(brush_colour(Brush(16)), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(Color(32528), GetSysColor(COLOR_BTNFACE));  // 3D: the system's face
  EXPECT_EQ(brush_colour(Brush(32526)), GetSysColor(COLOR_BTNSHADOW));

  // A grey button face is not 3D: the classic colours, though SysColors is on.
  const int face = COLOR_BTNFACE;
  const COLORREF grey = 0x808080;
  SetSysColors(1, &face, &grey);
  // Called after each change of the system colours or the option, before the table is read again.
  Brush_SysColorChange();
  EXPECT_EQ(Color(32528), 0xC0C0C0u);
  EXPECT_EQ(Color(32535), 0x808080u);  // SysColors alone: the system's face
  // Index 15 is COLOR_BTNFACE, which follows the system even where the 3D colours have gone back
  // to the classic ones.
  EXPECT_EQ(brush_colour(Brush(15)), 0x808080u);

  // SysColors off: fixed classic colours.
  Ini_PutBool("Options", "SysColors", 0);
  Brush_SysColorChange();
  EXPECT_EQ(Color(32528), 0xC0C0C0u);
  // The system's face is still 0x808080 here, so this value shows that index 32535 has stopped
  // following it.
  EXPECT_EQ(Color(32535), 0xC0C0C0u);
  EXPECT_EQ(Color(32521), 0xFFFFFFu);
  EXPECT_EQ(Brush(32521), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(brush_colour(Brush(32534)), 0x808080u);
  // None of the lookups, the unknown index included, may have brought up a message box.
  EXPECT_EQ(boxes_, 0);
}

}  // namespace
