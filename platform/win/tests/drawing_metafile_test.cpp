// Metafiles: recorded drawing played back gives the pixels of drawing directly; the byte form
// round-trips and bad bytes are refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/bitmap.h"
#include "platform/win/dc.h"
#include "platform/win/dib.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/metafile.h"
#include "platform/win/pen_brush.h"
#include "platform/win/region.h"
#include "platform/win/shapes.h"
#include "platform/win/text.h"
#include "support/canvas.h"

namespace {

// A picture using most kinds of record: state, objects made and deleted midway, figures, text,
// clipping, saved states, regions, a blit from a bitmap and a DIB.
void scene(HDC dc, HDC bitmap_source) {
  SaveDC(dc);
  HPEN pen = CreatePen(PS_DASH, 0, RGB(0, 0, 200));
  HBRUSH red = CreateSolidBrush(RGB(220, 30, 30));
  HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 120, 0));
  HFONT font = CreateFont(-15, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
  HGDIOBJ old_pen = SelectObject(dc, pen);
  HGDIOBJ old_brush = SelectObject(dc, red);
  HGDIOBJ old_font = SelectObject(dc, font);
  Rectangle(dc, 5, 5, 60, 40);
  Ellipse(dc, 70, 5, 130, 40);
  SelectObject(dc, hatch);
  RoundRect(dc, 140, 5, 190, 40, 12, 12);
  const POINT tri[] = {{10, 90}, {50, 50}, {90, 90}};
  Polygon(dc, tri, 3);
  MoveToEx(dc, 0, 95, nullptr);
  LineTo(dc, 199, 60);
  SetTextColor(dc, RGB(60, 0, 90));
  SetBkMode(dc, TRANSPARENT);
  TextOut(dc, 100, 50, "Kith & Kin", 10);
  RECT box{100, 70, 195, 118};
  DrawText(dc, "Born 1801 in Lyon, died 1875", -1, &box, DT_WORDBREAK | DT_CENTER);
  SelectObject(dc, old_brush);
  DeleteObject(red);  // deleted while the metafile still uses its slot for others
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  RECT bar{0, 100, 60, 105};
  FillRect(dc, &bar, blue);
  SetROP2(dc, R2_XORPEN);
  Rectangle(dc, 20, 20, 180, 30);
  SetROP2(dc, R2_COPYPEN);
  IntersectClipRect(dc, 0, 106, 100, 114);
  HRGN region = CreateEllipticRgn(10, 104, 90, 120);
  FillRgn(dc, region, blue);
  DeleteObject(region);
  SelectClipRgn(dc, nullptr);
  BitBlt(dc, 150, 95, 10, 10, bitmap_source, 0, 0, SRCCOPY);
  BitBlt(dc, 165, 95, 10, 10, bitmap_source, 0, 0, SRCINVERT);
  // A 2x2 DIB stretched to 20x20.
  unsigned char dib[40 + 16] = {};
  const BITMAPINFOHEADER h{40, 2, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  std::memcpy(dib, &h, 40);
  const std::uint32_t px[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFF00};
  std::memcpy(dib + 40, px, 16);
  StretchDIBits(dc, 120, 40, 20, 20, 0, 0, 2, 2, dib + 40, reinterpret_cast<BITMAPINFO*>(dib),
                DIB_RGB_COLORS, SRCCOPY);
  SetPixel(dc, 1, 1, RGB(1, 2, 3));
  SelectObject(dc, old_pen);
  SelectObject(dc, old_font);
  RestoreDC(dc, -1);
  DeleteObject(pen);
  DeleteObject(hatch);
  DeleteObject(font);
  DeleteObject(blue);
}

// The bitmap the scene blits from.
struct Source {
  Canvas canvas{10, 10, RGB(250, 200, 0)};
  Source() { SetPixel(canvas.dc(), 3, 3, RGB(0, 0, 0)); }
};

int differing(const Canvas& a, const Canvas& b) {
  int n = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) n += a.At(x, y) != b.At(x, y);
  }
  return n;
}

HMETAFILE record(const Source& source) {
  HDC meta = CreateMetaFile(nullptr);
  EXPECT_NE(meta, nullptr);
  EXPECT_EQ(GetDeviceCaps(meta, TECHNOLOGY), DT_METAFILE);
  scene(meta, source.canvas.dc());
  return CloseMetaFile(meta);
}

TEST(Metafile, PlayedBackGivesTheSamePixelsAsDrawingDirectly) {
  Source source;
  Canvas direct(200, 120);
  scene(direct.dc(), source.canvas.dc());
  HMETAFILE mf = record(source);
  ASSERT_NE(mf, nullptr);
  Canvas played(200, 120);
  SetTextColor(played.dc(), RGB(9, 9, 9));
  EXPECT_TRUE(PlayMetaFile(played.dc(), mf));
  EXPECT_GT(200 * 120 - direct.Count(0xFFFFFF), 4000);  // the scene drew something
  EXPECT_EQ(differing(direct, played), 0)
      << direct.SavePng("direct") << " " << played.SavePng("played");
  // The player's state is as before, and the metafile's objects are gone with the playback.
  EXPECT_EQ(GetTextColor(played.dc()), RGB(9, 9, 9));
  EXPECT_EQ(GetCurrentObject(played.dc(), OBJ_PEN), GetStockObject(BLACK_PEN));

  // Played twice on a mapping: at half size.
  Canvas half(100, 60);
  SetMapMode(half.dc(), MM_ANISOTROPIC);
  SetWindowExtEx(half.dc(), 200, 120, nullptr);
  SetViewportExtEx(half.dc(), 100, 60, nullptr);
  EXPECT_TRUE(PlayMetaFile(half.dc(), mf));
  EXPECT_EQ(half.At(10, 50), RGB(0, 0, 255));  // the blue bar at (20..120, 200..210) / 2
  EXPECT_TRUE(DeleteMetaFile(mf));
  EXPECT_FALSE(DeleteMetaFile(mf));
}

int count_records(HDC, HANDLETABLE*, METARECORD* record, int, LPARAM data) {
  auto* functions = reinterpret_cast<std::vector<WORD>*>(data);
  functions->push_back(record->rdFunction);
  return 1;
}

int play_each(HDC dc, HANDLETABLE* table, METARECORD* record, int objects, LPARAM) {
  return PlayMetaFileRecord(dc, table, record, static_cast<UINT>(objects)) ? 1 : 0;
}

int stop_at_third(HDC, HANDLETABLE*, METARECORD*, int, LPARAM data) {
  return ++*reinterpret_cast<int*>(data) < 3;
}

TEST(Metafile, EnumerationAndRecordByRecordPlayback) {
  Source source;
  HMETAFILE mf = record(source);
  std::vector<WORD> functions;
  EXPECT_TRUE(EnumMetaFile(nullptr, mf, count_records, reinterpret_cast<LPARAM>(&functions)));
  ASSERT_GT(functions.size(), 30u);
  EXPECT_EQ(functions.front(), 1);  // the scene starts with SaveDC
  EXPECT_EQ(functions.back(), 0);   // and the metafile with its end

  Canvas direct(200, 120), stepped(200, 120);
  scene(direct.dc(), source.canvas.dc());
  EXPECT_TRUE(EnumMetaFile(stepped.dc(), mf, play_each, 0));
  EXPECT_EQ(differing(direct, stepped), 0);
  int calls = 0;
  EXPECT_FALSE(EnumMetaFile(nullptr, mf, stop_at_third, reinterpret_cast<LPARAM>(&calls)));
  EXPECT_EQ(calls, 3);
  DeleteMetaFile(mf);
}

TEST(Metafile, ByteFormRoundTripsThroughMemoryAndFiles) {
  Source source;
  HMETAFILE mf = record(source);
  const UINT size = GetMetaFileBitsEx(mf, 0, nullptr);
  ASSERT_GT(size, 16u);
  std::vector<BYTE> bytes(size);
  EXPECT_EQ(GetMetaFileBitsEx(mf, 10, bytes.data()), 0u);  // too small
  EXPECT_EQ(GetMetaFileBitsEx(mf, size, bytes.data()), size);
  EXPECT_EQ(std::memcmp(bytes.data(), "GVXM", 4), 0);
  HMETAFILE copy = SetMetaFileBitsEx(size, bytes.data());
  ASSERT_NE(copy, nullptr);
  Canvas a(200, 120), b(200, 120);
  PlayMetaFile(a.dc(), mf);
  PlayMetaFile(b.dc(), copy);
  EXPECT_EQ(differing(a, b), 0);

  // A metafile written to a file and read back.
  const std::string path = std::string(std::getenv("GENVORA_HOME")) + "/scene.gvm";
  std::system(("mkdir -p '" + std::string(std::getenv("GENVORA_HOME")) + "'").c_str());
  HDC meta = CreateMetaFile(path.c_str());
  scene(meta, source.canvas.dc());
  HMETAFILE on_disk = CloseMetaFile(meta);
  ASSERT_NE(on_disk, nullptr);
  HMETAFILE read = GetMetaFile(path.c_str());
  ASSERT_NE(read, nullptr);
  Canvas c(200, 120);
  PlayMetaFile(c.dc(), read);
  EXPECT_EQ(differing(a, c), 0);
  for (HMETAFILE m : {mf, copy, on_disk, read}) DeleteMetaFile(m);
}

TEST(Metafile, DamagedBytesAreRefused) {
  Source source;
  HMETAFILE mf = record(source);
  std::vector<BYTE> good(GetMetaFileBitsEx(mf, 0, nullptr));
  GetMetaFileBitsEx(mf, static_cast<UINT>(good.size()), good.data());
  DeleteMetaFile(mf);
  const std::vector<std::function<void(std::vector<BYTE>&)>> damage = {
      [](std::vector<BYTE>& b) { b[0] ^= 0xFF; },            // magic
      [](std::vector<BYTE>& b) { b[4] = 9; },                // version
      [](std::vector<BYTE>& b) { b.resize(b.size() - 2); },  // truncated
      [](std::vector<BYTE>& b) {
        b[16] = 0xFF;
        b[17] = 0xFF;
      },  // first record runs past the end
      [](std::vector<BYTE>& b) {
        b[16] = 1;
        b[17] = 0;
      },  // a record shorter than its head
      [](std::vector<BYTE>& b) {
        b[20] = 0xFF;
        b[21] = 0x7F;
      },  // unknown function
      [](std::vector<BYTE>& b) {
        b.insert(b.end(), {3, 0, 0, 0, 0, 0});
      },  // after the end
  };
  for (std::size_t i = 0; i < damage.size(); ++i) {
    std::vector<BYTE> bad = good;
    damage[i](bad);
    EXPECT_EQ(SetMetaFileBitsEx(static_cast<UINT>(bad.size()), bad.data()), nullptr) << i;
  }
  // A record whose counts run past its own end is skipped when played, not read beyond.
  std::vector<BYTE> bytes = {'G', 'V', 'X', 'M', 1, 0, 8, 0,  16, 0,    0,    0, 0,
                             0,   0,   0,   5,   0, 0, 0, 22, 0,  0x10, 0x27, 0, 0,  // 10000 points
                             3,   0,   0,   0,   0, 0};
  HMETAFILE short_one = SetMetaFileBitsEx(static_cast<UINT>(bytes.size()), bytes.data());
  ASSERT_NE(short_one, nullptr);
  Canvas c(4, 4);
  EXPECT_TRUE(PlayMetaFile(c.dc(), short_one));
  EXPECT_EQ(c.Count(0xFFFFFF), 16);
  DeleteMetaFile(short_one);
}

}  // namespace

TEST(Metafile, ARestoreToAnAbsoluteLevelRestoresTheRecordingsOwnSave) {
  // The recording saves at its level 1 and restores to it by number; the context it is played on
  // has saves of its own, and its scaling must survive the restore.
  HDC recording = CreateMetaFile(nullptr);
  SetWindowExtEx(recording, 200, 100, nullptr);
  const int level = SaveDC(recording);
  ASSERT_EQ(level, 1);
  SetBkColor(recording, RGB(1, 2, 3));
  ASSERT_TRUE(RestoreDC(recording, level));
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  const RECT lower_right{100, 50, 200, 100};
  FillRect(recording, &lower_right, blue);
  DeleteObject(blue);
  HMETAFILE metafile = CloseMetaFile(recording);
  ASSERT_NE(metafile, nullptr);

  Canvas canvas(100, 50, RGB(255, 255, 255));
  HDC dc = canvas.dc();
  SaveDC(dc);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 100, 50, nullptr);
  SetViewportExtEx(dc, 100, 50, nullptr);
  ASSERT_TRUE(PlayMetaFile(dc, metafile));
  EXPECT_EQ(canvas.At(75, 37), RGB(0, 0, 255)) << "drawn at half scale, in the lower right";
  EXPECT_EQ(canvas.At(25, 12), RGB(255, 255, 255));
  RestoreDC(dc, -1);
  DeleteMetaFile(metafile);
}
