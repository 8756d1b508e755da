// A data CD's About box and the pictures it shows: the CD's own pack read as data from a fresh
// private copy, the program's own box for a CD with KSCD.BMP, none for a CD with neither; a pack
// that does not read; the BMP checks over a table of damaged files; the bitmap control centring
// its picture and staying empty for a bad one.
#include "app/kithseekcd/viewer/ks_about.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/kithseekcd/viewer/ks_bitmap.h"
#include "app/kithseekcd/viewer/tests/viewer_window_fixture.h"
#include "platform/le_bytes.h"
#include "platform/win/dc.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/paint.h"
#include "platform/win/pen_brush.h"
#include "platform/win/shapes.h"
#include "wrapper/files.h"
#include "wrapper/instance.h"

namespace {

// Files of the private temporary folder that are copies of a pack.
int PackCopies() {
  char folder[kMaxPath] = {};
  File_TempDirPath(folder, 0);
  int n = 0;
  if (DIR* dir = ::opendir(folder)) {
    while (const dirent* e = ::readdir(dir)) n += std::strncmp(e->d_name, "ksbmp", 5) == 0;
    ::closedir(dir);
  }
  return n;
}

class AboutTest : public ViewerWindowTest {
 protected:
  // The About box of a name-index CD with these files, as the viewer opens it.
  void ShowFor(const TestCdFiles& files) {
    shown_.clear();
    NameCdInDrive(files);
    KsCd_ShowAbout(main_, "D:\\");
  }
};

TEST_F(AboutTest, TheCdsPackShowsItsOwnDialogWithItsPicture) {
  TestCdFiles files;
  files.bitmap_pack = TestPack();
  ASSERT_FALSE(files.bitmap_pack.empty());
  COLORREF centre = 0;
  std::string copy;
  on_shown_ = [&](HWND box) {
    copy = KsBmp_CopyPath();
    HWND picture = GetDlgItem(box, kKsAboutBitmap);
    UpdateWindow(picture);
    RECT r{};
    GetClientRect(picture, &r);
    HDC dc = GetDC(picture);
    centre = GetPixel(dc, r.right / 2, r.bottom / 2);
    ReleaseDC(picture, dc);
  };
  ShowFor(files);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].caption, "About the Test Data CD");
  EXPECT_EQ(shown_[0].picture, "GVXBmpVu256");
  EXPECT_EQ(centre, RGB(255, 0, 0)) << "the pack's picture for 256 colours";
  // The pack was read from a copy of a fresh name in the private folder, gone once the box is.
  EXPECT_NE(copy.find("/ksbmp"), std::string::npos) << copy;
  EXPECT_EQ(copy.find("KSBMP32"), std::string::npos) << copy;
  EXPECT_EQ(KsBmp_Library(), nullptr);
  EXPECT_EQ(PackCopies(), 0);
  EXPECT_TRUE(boxes_.empty()) << boxes_.front().text;
}

TEST_F(AboutTest, WithoutAReadablePackTheCdsPictureOrNothingIsShown) {
  struct Case {
    const char* what;
    std::string pack;
    bool pictures;
    std::vector<std::string> captions;
  } cases[] = {
      {"KSCD.BMP", "", true, {"About this Telvarin Data CD"}},
      {"neither", "", false, {}},
      {"a pack that is no pack",
       "MZ\x90\0not a resource pack at all",
       true,
       {"About this Telvarin Data CD"}},
      {"a truncated pack", TestPack().substr(0, 40), false, {}},
  };
  for (const Case& c : cases) {
    TestCdFiles files;
    files.bitmap_pack = c.pack;
    files.about_bitmaps = c.pictures;
    ShowFor(files);
    EXPECT_EQ(Captions(), c.captions) << c.what;
    EXPECT_TRUE(boxes_.empty()) << c.what << ": " << boxes_.front().text;
    EXPECT_EQ(PackCopies(), 0) << c.what;
  }
}

TEST_F(AboutTest, APackWhoseDialogRunsPastItsResourceIsNotShown) {
  // The pack's dialog resource cut short: its template claims controls the bytes do not hold.
  const std::string good = TestPack();
  HINSTANCE pack = nullptr;
  {
    const std::string path = scratch_ / "good.pak";
    WriteTextFile(path, good);
    pack = KsBmp_Load(path.c_str());
  }
  ASSERT_NE(pack, nullptr);
  std::vector<unsigned char> dialog;
  ASSERT_TRUE(KsAbout_PackTemplate(pack, &dialog));
  EXPECT_GT(dialog.size(), 40u);
  KsBmp_Unload();
  // The same pack with the dialog's item count raised: the template reads past its resource.
  std::string bad = good;
  const std::string caption = "About the Test Data CD";
  const std::size_t at = bad.find(std::string("A\0b\0o\0u\0t\0 \0t\0h\0e", 17));
  ASSERT_NE(at, std::string::npos);
  // DIALOGEX: the item count is the word at offset 16 of the template, which starts 26 bytes
  // before its menu, class and caption texts (menu 0 and class name precede the caption).
  const std::size_t class_at = bad.rfind(std::string("G\0V\0X\0C\0l\0a\0s\0s", 15), at);
  ASSERT_NE(class_at, std::string::npos);
  const std::size_t template_at = class_at - 2 - 26;
  Le_Put16(reinterpret_cast<unsigned char*>(bad.data()), template_at + 16, 200);
  const std::string path = scratch_ / "bad.pak";
  WriteTextFile(path, bad);
  pack = KsBmp_Load(path.c_str());
  ASSERT_NE(pack, nullptr);
  EXPECT_FALSE(KsAbout_PackTemplate(pack, &dialog));
  KsBmp_Unload();
}

// A BMP file of the given header fields over a 24-bit picture of 4 x 2.
struct BmpFields {
  std::uint32_t offset = 54;
  std::int32_t width = 4;
  std::int32_t height = 2;
  std::uint16_t planes = 1;
  std::uint16_t bits = 24;
  std::uint32_t compression = 0;
  std::uint32_t used = 0;
  std::size_t table = 0;   // colour-table bytes written after the header
  std::size_t pixels = 0;  // pixel bytes written; 0: as the picture needs
  std::string magic = "BM";
};

std::string Bmp(const BmpFields& f) {
  const std::size_t stride =
      ((static_cast<std::size_t>(f.width > 0 ? f.width : 1) * f.bits + 31) / 32) * 4;
  const std::size_t rows = static_cast<std::size_t>(f.height < 0 ? -f.height : f.height);
  const std::size_t pixels = f.pixels != 0 ? f.pixels : stride * rows;
  std::string b(54 + f.table + pixels, '\x40');
  auto* p = reinterpret_cast<unsigned char*>(b.data());
  p[0] = static_cast<unsigned char>(f.magic[0]);
  p[1] = static_cast<unsigned char>(f.magic[1]);
  Le_Put32(p, 2, static_cast<std::uint32_t>(b.size()));
  Le_Put32(p, 10, f.offset);
  Le_Put32(p, 14, 40);
  Le_Put32(p, 18, static_cast<std::uint32_t>(f.width));
  Le_Put32(p, 22, static_cast<std::uint32_t>(f.height));
  Le_Put16(p, 26, f.planes);
  Le_Put16(p, 28, f.bits);
  Le_Put32(p, 30, f.compression);
  Le_Put32(p, 46, f.used);
  return b;
}

TEST(KsBmpRead, HeadersAreCheckedBeforeAnyPixelIsTaken) {
  struct Case {
    const char* what;
    BmpFields f;
    bool reads;
  };
  auto with = [](auto change) {
    BmpFields f;
    change(f);
    return f;
  };
  const Case cases[] = {
      {"a 24-bit picture", {}, true},
      {"top-down rows", with([](BmpFields& f) { f.height = -2; }), true},
      {"8 bits with its 256 colours", with([](BmpFields& f) {
         f.bits = 8;
         f.table = 1024;
         f.offset = 54 + 1024;
       }),
       true},
      {"4 bits with the 3 colours it uses", with([](BmpFields& f) {
         f.bits = 4;
         f.used = 3;
         f.table = 12;
         f.offset = 66;
       }),
       true},
      // The old reader sized a 24-bit table by 2 to the bit count: 64 MiB from a small file.
      {"24 bits claiming 2^24 colours", with([](BmpFields& f) { f.used = 1u << 24; }), false},
      {"8 bits without room for its table", with([](BmpFields& f) { f.bits = 8; }), false},
      {"1 bit using 3 colours", with([](BmpFields& f) {
         f.bits = 1;
         f.used = 3;
         f.table = 12;
         f.offset = 66;
       }),
       false},
      {"a bit count of 3", with([](BmpFields& f) { f.bits = 3; }), false},
      {"two planes", with([](BmpFields& f) { f.planes = 2; }), false},
      {"run-length compressed", with([](BmpFields& f) { f.compression = 1; }), false},
      {"no width", with([](BmpFields& f) { f.width = 0; }), false},
      {"negative width", with([](BmpFields& f) { f.width = -4; }), false},
      {"no rows", with([](BmpFields& f) { f.height = 0; }), false},
      {"pixels past the end", with([](BmpFields& f) { f.pixels = 10; }), false},
      {"offset past the end", with([](BmpFields& f) { f.offset = 100000; }), false},
      {"offset inside the header", with([](BmpFields& f) { f.offset = 20; }), false},
      {"a huge picture", with([](BmpFields& f) {
         f.width = 1 << 20;
         f.pixels = 16;
       }),
       false},
      {"not a BMP", with([](BmpFields& f) { f.magic = "PK"; }), false},
  };
  for (const Case& c : cases) {
    const std::string file = Bmp(c.f);
    KsBmpImage image;
    const bool reads =
        KsBmp_ParseFile(reinterpret_cast<const unsigned char*>(file.data()), file.size(), &image);
    EXPECT_EQ(reads, c.reads) << c.what;
    if (reads) {
      EXPECT_EQ(image.width, c.f.width) << c.what;
      EXPECT_EQ(image.height, 2) << c.what;
      EXPECT_GE(image.info.size(), 40u) << c.what;
    } else {
      EXPECT_TRUE(image.bits.empty()) << c.what;
    }
  }
  // Too short for its headers, at every length.
  const std::string good = Bmp({});
  for (std::size_t n = 0; n < good.size(); ++n) {
    KsBmpImage image;
    EXPECT_FALSE(KsBmp_ParseFile(reinterpret_cast<const unsigned char*>(good.data()), n, &image))
        << n;
  }
}

class BitmapControlTest : public ViewerWindowTest {
 protected:
  COLORREF Probe(HWND control, int x, int y) {
    InvalidateRect(control, nullptr, TRUE);
    UpdateWindow(control);
    HDC dc = GetDC(control);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(control, dc);
    return c;
  }
};

TEST_F(BitmapControlTest, APictureIsCentredAndABadFileLeavesTheControlEmpty) {
  const std::string good = scratch_ / "small.bmp";
  WriteTextFile(good, TestCd_Bitmap(20, 10, 2));
  BmpFields damaged;
  damaged.pixels = 5;
  const std::string bad = scratch_ / "bad.bmp";
  WriteTextFile(bad, Bmp(damaged));
  HWND control = CreateWindow(kKsBmpClassName, good.c_str(), WS_CHILD | WS_VISIBLE, 0, 0, 100, 60,
                              main_, nullptr, Instance(), nullptr);
  ASSERT_NE(control, nullptr);
  const COLORREF background = Probe(control, 1, 1);
  // The picture stands from (40, 25) to (60, 35).
  EXPECT_NE(Probe(control, 50, 30), background);
  EXPECT_NE(Probe(control, 40, 25), background);
  EXPECT_EQ(Probe(control, 39, 30), background);
  EXPECT_EQ(Probe(control, 60, 30), background);
  EXPECT_EQ(Probe(control, 50, 24), background);
  EXPECT_EQ(Probe(control, 50, 35), background);
  // Painting again and again holds no more than the last picture.
  for (int k = 0; k < 20; ++k) Probe(control, 50, 30);
  for (const std::string& name : {bad, std::string("/no/such/file.bmp")}) {
    SetWindowText(control, name.c_str());
    HDC dc = GetDC(control);
    const RECT all{0, 0, 100, 60};
    const HBRUSH fill = CreateSolidBrush(RGB(1, 2, 3));
    FillRect(dc, &all, fill);
    DeleteObject(fill);
    ReleaseDC(control, dc);
    ValidateRect(control, nullptr);
    InvalidateRect(control, nullptr, FALSE);
    UpdateWindow(control);
    dc = GetDC(control);
    EXPECT_EQ(GetPixel(dc, 50, 30), RGB(1, 2, 3)) << name;
    ReleaseDC(control, dc);
  }
  EXPECT_EQ(ErrorGet(), 0);
  DestroyWindow(control);
}

}  // namespace
