// Map pictures as a pyramid: the layers, fits, zooms and rectangles of a 1000 x 600 picture
// against values worked out by hand (at 150 pixels an inch a full-size pixel is 16/2400 inch),
// a FlashPix map's own levels used as its layers and painted from the smallest that serves, and
// the pictures a map refuses.
#include "app/maps/map_image.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/imaging/encode.h"
#include "platform/imaging/tests/support/flashpix_writer.h"
#include "platform/win/bitmap.h"
#include "platform/win/dc.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/shapes.h"
#include "wrapper/g32.h"

namespace {

namespace img = gvx::imaging;

std::vector<unsigned char> PngOf(std::uint32_t w, std::uint32_t h, std::uint32_t colour) {
  img::Image im;
  img::Image_Allocate(im, w, h);
  for (std::uint32_t& p : im.pixels) p = colour;
  return img::EncodePng(im);
}

// The headers of a 24-bit BMP of the sides, with a row of pixels.
std::vector<unsigned char> BmpHeader(std::uint32_t w, std::uint32_t h) {
  std::vector<unsigned char> b(54 + 4 * w, 0);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, static_cast<std::uint32_t>(b.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, w);
  put32(22, h);
  b[26] = 1;
  b[28] = 24;
  return b;
}

class MapImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MapImage_Init(&map_);
    ASSERT_EQ(MapImage_OpenBytes(&map_, PngOf(1000, 600, img::Argb(255, 1, 2, 3))), 0);
  }
  MapImage map_;
};

TEST_F(MapImageTest, LayersHalveTheFullPictureDownTo64Pixels) {
  ASSERT_EQ(map_.layerCount, 5);
  const MapImageLayer want[] = {{63, 38}, {125, 75}, {250, 150}, {500, 300}, {1000, 600}};
  for (int n = 0; n < 5; ++n) {
    EXPECT_EQ(MapImage_Layer(&map_, n).width, want[n].width) << n;
    EXPECT_EQ(MapImage_Layer(&map_, n).height, want[n].height) << n;
  }
  EXPECT_EQ(MapImage_Layer(&map_, 5).width, 0u);
  EXPECT_EQ(MapImage_Layer(&map_, -1).width, 0u);
  EXPECT_EQ(map_.largest.cx, 1000);
  EXPECT_FALSE(map_.flashPix);
}

TEST_F(MapImageTest, FitsAndRectanglesAsWorkedOutByHand) {
  struct Fit {
    SIZE target, selection, picture;
    int layer;
    double factor;
  } fits[] = {
      // One inch square: layer 4 prints 16000 x 9600, layer 3 8000 x 4800 (0.3), layer 2
      // 4000 x 2400 at 0.6.
      {{2400, 2400}, {0, 0}, {0, 0}, 2, 0.6},
      // Room for the whole map at full size.
      {{16000, 9600}, {0, 0}, {0, 0}, 4, 1.0},
      {{32000, 32000}, {0, 0}, {0, 0}, 4, 1.0},
      // Half the map's width selected: 8000 x 9600 at layer 4 fits 4000 wide at 0.5.
      {{4000, 100000}, {100, 0}, {200, 0}, 4, 0.5},
      // Nothing fits even the smallest layer at half: it is offered at half.
      {{10, 10}, {0, 0}, {0, 0}, 0, 0.5},
  };
  for (const Fit& f : fits) {
    int layer = -1;
    double factor = 0;
    ASSERT_TRUE(MapImage_NextLayerFit(&map_, f.target, f.selection, f.picture, &layer, &factor));
    EXPECT_EQ(layer, f.layer) << f.target.cx;
    EXPECT_NEAR(factor, f.factor, 1e-9) << f.target.cx;
  }
  int layer = 0;
  double factor = 0;
  EXPECT_FALSE(MapImage_NextLayerFit(&map_, SIZE{0, 100}, {}, {}, &layer, &factor));
  EXPECT_NEAR(MapImage_FitZoom(&map_, SIZE{2400, 2400}), 2.2, 1e-9);
  // The same page in hundredths of an inch.
  EXPECT_NEAR(MapImage_FitZoom(&map_, SIZE{100, 100}, 100), 2.2, 1e-9);

  EXPECT_EQ(MapImage_LayerFor(&map_, 0, 0), 4);
  EXPECT_EQ(MapImage_LayerFor(&map_, 100, 200), 4);

  RECT whole, part;
  MapImage_LayerRect(&map_, 2, 0.6, RECT{0, 0, 100, 50}, SIZE{200, 100}, &whole, &part);
  EXPECT_EQ(whole.right, 2400);
  EXPECT_EQ(whole.bottom, 1440);
  EXPECT_EQ(part.right, 1200);
  EXPECT_EQ(part.bottom, 720);
  MapImage_LayerRect(&map_, 2, 0.6, RECT{}, SIZE{200, 100}, &whole, &part);
  EXPECT_EQ(part.right, 0);
  MapImage_LayerRect(&map_, 9, 0.6, RECT{}, SIZE{200, 100}, &whole, &part);
  EXPECT_EQ(whole.right, 0);

  double inches[2];
  MapImage_ScaleFrom2400(&map_, 4800, 1200, inches);
  EXPECT_DOUBLE_EQ(inches[0], 2.0);
  EXPECT_DOUBLE_EQ(inches[1], 0.5);

  RECT out;
  MapImage_ScaleRectFrom(&map_, RECT{10, 20, 110, 70}, SIZE{200, 100}, &out);
  EXPECT_EQ(out.left, 50);
  EXPECT_EQ(out.top, 120);
  EXPECT_EQ(out.right, 550);
  EXPECT_EQ(out.bottom, 420);
  RECT back;
  MapImage_ScaleRectTo(&map_, out, SIZE{200, 100}, &back);
  EXPECT_EQ(back.left, 10);
  EXPECT_EQ(back.bottom, 70);
  MapImage_ScaleRectFrom(&map_, RECT{}, SIZE{200, 100}, &out);
  EXPECT_EQ(out.right, 1000);
  EXPECT_EQ(out.bottom, 600);
}

TEST_F(MapImageTest, ZoomStaysInsideThePyramid) {
  MapImage_SetZoom(&map_, 9, 3.0);
  int step = 0;
  double factor = 0;
  MapImage_GetZoom(&map_, &step, &factor);
  EXPECT_EQ(step, 4);
  EXPECT_EQ(factor, 1.0);
  MapImage_SetZoom(&map_, -2, 0.1);
  MapImage_GetZoom(&map_, &step, &factor);
  EXPECT_EQ(step, 0);
  EXPECT_EQ(factor, 0.5);
  // Opening against a page sets the zoom that fits it.
  ASSERT_EQ(MapImage_OpenBytes(&map_, PngOf(1000, 600, 0xFF000000u), SIZE{2400, 2400}), 0);
  MapImage_GetZoom(&map_, &step, &factor);
  EXPECT_EQ(step, 2);
  EXPECT_NEAR(factor, 0.6, 1e-9);
}

std::uint32_t Quadrants(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
  // The left half red, the right half blue; each level knows its own colour's green.
  const std::uint32_t g = w >= 300 ? 200 : w >= 150 ? 100 : 0;
  return x < w / 2 ? img::Argb(255, 255, g, 0) : img::Argb(255, 0, g, 255);
  (void)y;
  (void)h;
}

TEST(MapImageDrawTest, AShrunkenMapKeepsItsColoursWithoutDarkDots) {
  // Columns of green 128 and 127: put together by AND they would make black.
  img::Image im;
  img::Image_Allocate(im, 64, 8);
  for (std::uint32_t y = 0; y < 8; ++y)
    for (std::uint32_t x = 0; x < 64; ++x) im.at(x, y) = img::Argb(255, 0, x % 2 ? 127 : 128, 0);
  MapImage map;
  MapImage_Init(&map);
  ASSERT_EQ(MapImage_OpenBytes(&map, img::EncodePng(im)), 0);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 8);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  G32Device* device = G32_AllocateDC(dc);
  ASSERT_TRUE(MapImage_Draw(&map, device, RECT{0, 0, 16, 8}, 64));
  for (int x = 0; x < 16; ++x) EXPECT_GE(GetGValue(GetPixel(dc, x, 4)), 127) << x;
  G32_FreeDC(device);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

TEST(MapImageFlashPixTest, LevelsAreTheLayersAndTheSmallestThatServesIsPainted) {
  const std::vector<img::Image> levels = img::testing::FpxPyramid(300, 150, Quadrants);
  const std::vector<unsigned char> file = img::testing::WriteFlashPix(levels);
  ASSERT_FALSE(file.empty());
  MapImage map;
  MapImage_Init(&map);
  char path[] = "/tmp/gvx_fpx_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, file.data(), file.size()), static_cast<ssize_t>(file.size()));
  close(fd);
  MapImage_SetFileName(&map, path);
  ASSERT_EQ(MapImage_Open(&map), 0);
  std::remove(path);
  EXPECT_TRUE(map.flashPix);
  ASSERT_EQ(map.layerCount, levels.size());
  EXPECT_EQ(MapImage_Layer(&map, 0).width, levels[0].width);
  EXPECT_EQ(map.largest.cx, 300);

  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 200, 20);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  G32Device* device = G32_AllocateDC(dc);
  struct Probe {
    int width;  // device pixels the map covers
    int green;  // of the level that must be painted
  } probes[] = {{150, 100}, {200, 200}, {30, 0}};
  for (const Probe& p : probes) {
    ASSERT_TRUE(MapImage_Draw(&map, device, RECT{0, 0, p.width, 20}, p.width)) << p.width;
    const COLORREF left = GetPixel(dc, p.width / 4, 10);
    const COLORREF right = GetPixel(dc, p.width * 3 / 4, 10);
    EXPECT_EQ(left, RGB(255, p.green, 0)) << p.width;
    EXPECT_EQ(right, RGB(0, p.green, 255)) << p.width;
  }
  G32_FreeDC(device);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

TEST(MapImageRefusalTest, UnreadableAndOverLargePicturesAreRefusedWithTheirErrors) {
  MapImage map;
  MapImage_Init(&map);
  MapImage_SetFileName(&map, "/nonexistent/map.png");
  EXPECT_EQ(MapImage_Open(&map), kErrMapPictureUnreadable);
  EXPECT_FALSE(MapImage_IsOpen(&map));
  EXPECT_EQ(map.fileName, "/nonexistent/map.png");
  EXPECT_EQ(MapImage_OpenBytes(&map, std::vector<unsigned char>(100, 7)), kErrMapPictureUnreadable);
  // 9000 x 8000 is within the imaging bounds but over a map's pixel count; only the header is
  // read to find it out.
  EXPECT_EQ(MapImage_OpenBytes(&map, BmpHeader(9000, 8000)), kErrMapPictureTooLarge);
  EXPECT_FALSE(MapImage_IsOpen(&map));
  EXPECT_FALSE(MapImage_Draw(&map, nullptr, RECT{0, 0, 10, 10}, 10));
}

}  // namespace
