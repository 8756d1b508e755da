// The wrappers' conventions (acquire with retry, release through a variable), the ellipsis text
// and the metafile picture header.
#include "wrapper/dc_wrappers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win/dc.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/metafile.h"
#include "platform/win/process.h"
#include "support/drawing_support.h"

namespace {

class DcWrappers : public DrawingWrapperTest {};

TEST_F(DcWrappers, ReleaseThroughTheVariable) {
  HDC none = nullptr;
  EXPECT_EQ(DC_Release(&none, nullptr), 0);
  HDC screen = DC_Get(nullptr);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(DC_Release(&screen, nullptr), 1);
  EXPECT_EQ(screen, nullptr);

  G32Device* device = DC32_Get(nullptr);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(DC32_Release(&device, nullptr), &device);
  EXPECT_EQ(device, nullptr);
  EXPECT_EQ(DC32_Release(&device, nullptr), &device);

  HPEN pen = Pen_Create(PS_SOLID, 2, 0);
  EXPECT_EQ(Pen_Delete(&pen), &pen);
  EXPECT_EQ(pen, nullptr);
  G32Pen* pen32 = Pen32_Create(PS_DOT, 10, 0);
  Pen32_Delete(&pen32);
  EXPECT_EQ(pen32, nullptr);
  HDC memory = DC_CreateCompatible(nullptr);
  DC_Delete(&memory);
  EXPECT_EQ(memory, nullptr);
  EXPECT_EQ(boxes_, 0);
}

TEST_F(DcWrappers, FailedAcquisitionsRaiseTheirErrorAndRetryWhenAsked) {
  // A stock pen that does not exist: 422, once retried, then cancelled.
  retries_ = 1;
  EXPECT_EQ(Raised([] { Pen32_Stock(BLACK_BRUSH); }), kErrPenStock);
  EXPECT_EQ(boxes_, 2);
  const struct {
    ErrorCode code;
    void (*call)();
  } cases[] = {
      {kErrFontStock, [] { Font_Stock(BLACK_PEN); }},
      {kErrHeapExhausted, [] { Font32_Stock(ANSI_FIXED_FONT + 100); }},
      {kErrPenCreate, [] { Pen_Create(42, 1, 0); }},
      {kErrPaletteCreate, [] { Palette_Create(nullptr); }},
      {kErrMetaFileClose, [] { MetaFile_Close(nullptr); }},
  };
  for (const auto& c : cases) EXPECT_EQ(Raised(c.call), c.code);

  // An unknown restore id fails quietly: the system reports no memory shortage.
  HDC screen = DC_Get(nullptr);
  SetLastError(0);
  EXPECT_EQ(DC_Restore(screen, 7), FALSE);
  const int before = boxes_;
  EXPECT_GT(DC_Save(screen), 0);
  EXPECT_TRUE(DC_Restore(screen, -1));
  EXPECT_EQ(boxes_, before);
  DC_Release(&screen, nullptr);

  // More palette entries than asked for: 443.
  std::vector<unsigned char> buffer(sizeof(LOGPALETTE) + 7 * sizeof(PALETTEENTRY));
  auto* lp = reinterpret_cast<LOGPALETTE*>(buffer.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = 8;
  HPALETTE palette = Palette_Create(lp);
  EXPECT_EQ(Palette_GetEntries(palette, 0, 8, nullptr), 8u);
  EXPECT_EQ(Raised([&] { Palette_GetEntries(palette, 0, 4, nullptr); }), kErrPaletteEntries);
  Palette_Delete(&palette);
}

TEST_F(DcWrappers, MetafileDeleteClearsFirstAndReportsFailure) {
  HDC meta = MetaFile_Create(nullptr);
  HMETAFILE mf = MetaFile_Close(meta);
  HMETAFILE copy = mf;
  EXPECT_EQ(MetaFile_Delete(&mf), &mf);
  EXPECT_EQ(mf, nullptr);
  EXPECT_EQ(boxes_, 0);
  mf = copy;  // already deleted
  EXPECT_EQ(Raised([&] { MetaFile_Delete(&mf); }), kErrMetaFileDelete);
  EXPECT_EQ(mf, nullptr);
}

TEST(MetaFileSetPict, ExtentsInHundredthsOfAMillimetre) {
  METAFILEPICT pict{};
  HMETAFILE any = reinterpret_cast<HMETAFILE>(0x1234);
  EXPECT_EQ(MetaFile_SetPict(&pict, 96, 96, 96, 96, any), &pict);
  EXPECT_EQ(pict.mm, MM_ANISOTROPIC);
  EXPECT_EQ(pict.xExt, 2540);
  EXPECT_EQ(pict.yExt, 2540);
  EXPECT_EQ(pict.hMF, any);
  MetaFile_SetPict(&pict, 300, 150, 300, 100, any);
  EXPECT_EQ(pict.xExt, 2540);
  EXPECT_EQ(pict.yExt, 3810);
  // Past 845,466 the product leaves 31 bits: computed in floating point.
  MetaFile_SetPict(&pict, 1000000, 845466, 600, 600, any);
  EXPECT_EQ(pict.xExt, 4233333);
  EXPECT_EQ(pict.yExt, 845466 * 2540 / 600);
}

TEST(G32Clone, CopiesTheMappingAndNotThePosition) {
  G32Device* source = DC32_Get(nullptr);
  G32_SetWindowExtEx(source, 10, 20, nullptr);
  G32_SetViewportOrgEx(source, 5, 6, nullptr);
  G32_MoveToEx(source, 100, 100, nullptr);
  source->text_chunk = 77;
  G32Device* clone = DC32_CreateCompatibleClone(source);
  EXPECT_EQ(clone->window_ext_y, 20);
  EXPECT_EQ(clone->dtol_limit_y, source->dtol_limit_y);
  EXPECT_EQ(clone->viewport_org_x, 5);
  EXPECT_EQ(clone->text_chunk, 77);
  EXPECT_EQ(clone->current_x, 0);
  EXPECT_NE(clone->dc, source->dc);
  DC32_Delete(&clone);
  DC32_Release(&source, nullptr);
}

// What DC_ExtTextOutClipWithEllipsis hands the device, read from a metafile.
std::string drawn(const char* text, int width, UINT options = ETO_CLIPPED, int length = 0) {
  HDC meta = CreateMetaFile(nullptr);
  HFONT font = CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  HGDIOBJ old = SelectObject(meta, font);
  const RECT rect{10, 0, 10 + width, 20};
  DC_ExtTextOutClipWithEllipsis(meta, 10, 0, options, &rect, text, length, nullptr);
  SelectObject(meta, old);
  DeleteObject(font);
  HMETAFILE mf = CloseMetaFile(meta);
  auto outs = recorded_calls(mf, kRecExtTextOut);
  DeleteMetaFile(mf);
  if (outs.size() == 1) return recorded_text(outs[0]);
  std::string count = "<calls: ";
  count += std::to_string(outs.size());
  return count;
}

SIZE extent(const std::string& s) {
  HDC screen = GetDC(nullptr);
  HFONT font = CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  HGDIOBJ old = SelectObject(screen, font);
  SIZE size{};
  GetTextExtentPoint32(screen, s.c_str(), static_cast<int>(s.size()), &size);
  SelectObject(screen, old);
  DeleteObject(font);
  ReleaseDC(nullptr, screen);
  return size;
}

TEST(EllipsisText, ShortensToTheWidthWithDotsAndCutsBackToAWord) {
  // Fits: as it is.
  EXPECT_EQ(drawn("Smith", 100), "Smith");
  // Only with exactly ETO_CLIPPED.
  const char* names = "Johann Sebastian Bartholomew Smithfield of Upper Wimbledon and Kent";
  EXPECT_EQ(drawn(names, 100, ETO_CLIPPED | ETO_OPAQUE), names);
  EXPECT_EQ(drawn(names, 100, 0), names);
  // The longest head that fits with "...", cut back when one or two letters of a word remain.
  for (int width : {60, 80, 100, 137, 200, 313}) {
    const std::string shown = drawn(names, width);
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown.substr(shown.size() - 3), "...") << width;
    EXPECT_LE(extent(shown).cx, width) << shown;
    const std::string head = shown.substr(0, shown.size() - 3);
    EXPECT_EQ(std::string(names).compare(0, head.size(), head), 0) << shown;
    // Never one or two letters of a word before the dots.
    const std::size_t blank = head.find_last_of(' ');
    if (blank != std::string::npos) {
      EXPECT_TRUE(head.size() - blank - 1 == 0 || head.size() - blank - 1 > 2) << shown;
    }
    // And no longer head would have fitted (up to the word rule).
    std::string longer(names, head.size() + 1);
    longer.append("...");
    if (blank == std::string::npos || head.back() != ' ') {
      EXPECT_GT(extent(longer).cx, width) << shown;
    }
  }
  // Even "..." does not fit: the dots alone, and the copy is never read before its start.
  EXPECT_EQ(drawn(names, 3), "...");
  EXPECT_EQ(drawn("Wide", 1), "...");
  EXPECT_EQ(drawn("W", 2), "...");
  // Texts longer than 256 characters are taken whole.
  const std::string long_text(1000, 'i');
  EXPECT_EQ(drawn(long_text.c_str(), 60000), long_text);
  const std::string cut = drawn(long_text.c_str(), 100);
  EXPECT_EQ(cut.substr(cut.size() - 3), "...");
  EXPECT_LE(extent(cut).cx, 100);
  // A length cuts the text.
  EXPECT_EQ(drawn("Smithfield", 100, ETO_CLIPPED, 5), "Smith");
}

}  // namespace
