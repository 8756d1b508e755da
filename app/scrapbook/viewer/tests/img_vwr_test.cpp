// The image viewer control: zoom levels for a table of picture and window sizes, the rubber band
// drawn by mouse messages and read back by pixel probes of its NOT-XOR outline, auto-scroll past
// an edge, and keyboard and scroll-bar positions.
#include "app/scrapbook/viewer/img_vwr.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/imaging/tests/support/imaging_helpers.h"
#include "platform/win/dc.h"
#include "platform/win/input.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/module.h"
#include "platform/win/paint.h"
#include "platform/win/scroll_bar.h"
#include "platform/win/shapes.h"
#include "platform/win/system_metrics.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/instance.h"

namespace {

using gvx::imaging::Image;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

std::vector<RECT> g_reported;
std::vector<WPARAM> g_keys;

LRESULT parent_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kImgVwrSelChanged) {
    g_reported.push_back(*reinterpret_cast<const RECT*>(lparam));
    return 0;
  }
  if (message == WM_KEYDOWN) g_keys.push_back(wparam);
  return DefWindowProc(window, message, wparam, lparam);
}

Image Solid(std::uint32_t width, std::uint32_t height, std::uint32_t argb, std::uint8_t bits = 24) {
  Image image;
  gvx::imaging::Image_Allocate(image, width, height);
  for (auto& p : image.pixels) p = argb;
  image.bits = bits;
  return image;
}

class ImgVwrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetInstance(GetModuleHandle(nullptr));
    ImgVwr_RegisterClass();
    WNDCLASS wc{};
    wc.lpfnWndProc = parent_proc;
    wc.lpszClassName = "ImgVwrTestParent";
    RegisterClass(&wc);
    parent_ = CreateWindowEx(0, "ImgVwrTestParent", "parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
                             0, 600, 500, nullptr, nullptr, nullptr, nullptr);
    g_reported.clear();
  }
  void TearDown() override {
    if (control_ != nullptr) DestroyWindow(control_);
    DestroyWindow(parent_);
    OTImg_Unload(&picture_);
  }
  HWND Make(int width, int height, DWORD style = kImgVwrSelect) {
    if (control_ != nullptr) DestroyWindow(control_);
    control_ = CreateWindowEx(0, "GVXClassImgVwr", "",
                              WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL | style, 0, 0, width,
                              height, parent_, nullptr, nullptr, nullptr);
    return control_;
  }
  void Show(Image image, WPARAM zoom = 0) {
    OTImg_Unload(&picture_);
    OTImg_FromImage(std::move(image), &picture_);
    SendMessage(control_, kImgVwrSetPicture, zoom, reinterpret_cast<LPARAM>(&picture_));
    UpdateWindow(control_);
  }
  LRESULT Send(UINT message, WPARAM w = 0, LPARAM l = 0) {
    return SendMessage(control_, message, w, l);
  }
  void Mouse(UINT message, int x, int y) { Send(message, 0, MAKELPARAM(x, y)); }
  void Drag(int x1, int y1, int x2, int y2) {
    Mouse(WM_LBUTTONDOWN, x1, y1);
    Mouse(WM_MOUSEMOVE, x2, y2);
    Mouse(WM_LBUTTONUP, x2, y2);
  }
  RECT Selection() {
    RECT r{};
    Send(kImgVwrGetSelection, 0, reinterpret_cast<LPARAM>(&r));
    return r;
  }
  COLORREF Pixel(int x, int y) {
    HDC dc = GetDC(control_);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(control_, dc);
    return c;
  }
  // Black pixels along a run: a dotted pen leaves gaps, so a run of eight holds some.
  int BlackRun(int x, int y, bool along_x) {
    int n = 0;
    for (int i = 0; i < 8; ++i) n += Pixel(along_x ? x + i : x, along_x ? y : y + i) == kBlack;
    return n;
  }
  std::vector<int> Levels() {
    while (Send(kImgVwrZoomStep, 0) != 0) {
    }
    std::vector<int> levels{static_cast<int>(Send(kImgVwrGetZoom))};
    while (Send(kImgVwrZoomStep, 1) != 0) levels.push_back(static_cast<int>(Send(kImgVwrGetZoom)));
    return levels;
  }

  HWND parent_ = nullptr;
  HWND control_ = nullptr;
  PicImage picture_;
};

TEST_F(ImgVwrTest, ZoomLevelsAroundTheFitForPictureAndWindowSizes) {
  const int bar = GetSystemMetrics(SM_CXVSCROLL);
  struct Case {
    std::uint32_t pw, ph;
    int cw, ch;
    DWORD fit;
    int f;
  };
  const Case cases[] = {
      {200, 200, 200, 200, 0, 100},  // exactly the client: 33, 50, 100, 150, 200
      {1000, 500, 200, 200, 0, 20},  // wide: the width fills, 6, 10, 20, 30, 40
      {100, 400, 200, 200, 0, 50},   // tall: the height fills
      {50, 50, 200, 100, 0, 200},    // small pictures are enlarged to fit
      {400, 100, 200, 200, kImgVwrFitWidth, 50},
      {100, 400, 200, 200, kImgVwrFitWidth, (200 - bar) * 100 / 100},  // too tall: room for a bar
      {400, 100, 200, 200, kImgVwrFitHeight, 200},
      {400, 100, 200, 200, kImgVwrFitWidth | kImgVwrFitHeight, 50},  // both: as neither
  };
  for (const Case& c : cases) {
    Make(c.cw, c.ch, kImgVwrSelect | c.fit);
    Show(Solid(c.pw, c.ph, 0xFF808080));
    EXPECT_EQ(Send(kImgVwrGetZoom), c.f) << c.pw << "x" << c.ph << " fit " << c.fit;
    const std::vector<int> expected{c.f * 33 / 100, c.f * 50 / 100, c.f, c.f * 150 / 100, c.f * 2};
    EXPECT_EQ(Levels(), expected) << c.pw << "x" << c.ph;
  }
  // Without a picture the levels are those of 33.
  Make(200, 200);
  Send(kImgVwrSetPicture, 0, 0);
  EXPECT_EQ(Send(kImgVwrGetZoom), 33);
}

TEST_F(ImgVwrTest, ZoomStepsStopAtTheEndsWithABeepAndScrollBarsComeWithTheZoom) {
  Make(200, 200);
  Show(Solid(200, 200, 0xFF808080));
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  GetScrollInfo(control_, SB_HORZ, &info);
  EXPECT_EQ(info.nMax, 0) << "the fitting size needs no bar";
  EXPECT_EQ(Send(kImgVwrZoomStep, 0), 1);
  EXPECT_EQ(Send(kImgVwrZoomStep, 0), 1);
  const unsigned beeps = message_beep_count();
  EXPECT_EQ(Send(kImgVwrZoomStep, 0), 0);
  EXPECT_EQ(message_beep_count(), beeps + 1);
  EXPECT_EQ(Send(kImgVwrGetZoom), 33);
  // At twice the fit the picture is 400 pixels a side and scrolls.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Send(kImgVwrZoomStep, 1), 1);
  EXPECT_EQ(Send(kImgVwrZoomStep, 1), 0);
  GetScrollInfo(control_, SB_HORZ, &info);
  EXPECT_EQ(info.nMax, 400);
  RECT client{};
  GetClientRect(control_, &client);
  EXPECT_EQ(static_cast<int>(info.nPage), client.right);
  // A zoom value that is one of the levels picks it; the picture asked for at a value starts there.
  Send(kImgVwrSetZoom, 50);
  EXPECT_EQ(Send(kImgVwrGetZoom), 50);
  Show(Solid(200, 200, 0xFF808080), 150);
  EXPECT_EQ(Send(kImgVwrGetZoom), 150);
}

TEST_F(ImgVwrTest, ARectangleDraggedIsReportedAndDrawnInNotXorWhichErasesItself) {
  Make(100, 100);
  Show(Solid(100, 100, 0xFFFFFFFF));  // f = 100: window and picture pixels agree
  Drag(10, 10, 40, 30);
  const RECT sel = Selection();
  EXPECT_EQ(sel.left, 10);
  EXPECT_EQ(sel.top, 10);
  EXPECT_EQ(sel.right, 40);
  EXPECT_EQ(sel.bottom, 30);
  ASSERT_FALSE(g_reported.empty());
  EXPECT_EQ(g_reported.back().right, 40);
  EXPECT_EQ(g_reported.back().bottom, 30);
  // The dotted outline inverts white to black on its edges; inside and outside stay white.
  EXPECT_GT(BlackRun(14, 10, true), 0);
  EXPECT_GT(BlackRun(10, 14, false), 0);
  EXPECT_GT(BlackRun(20, 29, true), 0);
  EXPECT_EQ(Pixel(25, 20), kWhite);
  EXPECT_EQ(Pixel(60, 60), kWhite);
  // Dragged up and left, the selection comes back normalised; the old outline is gone.
  Drag(60, 60, 50, 45);
  const RECT back = Selection();
  EXPECT_EQ(back.left, 50);
  EXPECT_EQ(back.top, 45);
  EXPECT_EQ(back.right, 60);
  EXPECT_EQ(back.bottom, 60);
  EXPECT_EQ(BlackRun(14, 10, true), 0);
  EXPECT_EQ(BlackRun(10, 14, false), 0);
  // On black the same outline shows white.
  Show(Solid(100, 100, 0xFF000000));
  Drag(10, 10, 40, 30);
  int white = 0;
  for (int x = 14; x < 22; ++x) white += Pixel(x, 10) == kWhite;
  EXPECT_GT(white, 0);
}

TEST_F(ImgVwrTest, AnEllipseTouchesItsSidesButNotTheCornersOfItsRectangle) {
  Make(100, 100);
  Show(Solid(100, 100, 0xFFFFFFFF));
  Send(kImgVwrSetShape, 0);
  EXPECT_EQ(Send(kImgVwrGetShape), 0);
  Drag(10, 10, 70, 50);
  EXPECT_GT(BlackRun(36, 10, true), 0);  // the top of the ellipse
  EXPECT_EQ(Pixel(10, 10), kWhite);
  EXPECT_EQ(Pixel(11, 11), kWhite);
  EXPECT_EQ(Pixel(69, 49), kWhite);
}

TEST_F(ImgVwrTest, NothingIsSelectedOutsideThePictureOrByAClick) {
  Make(200, 200);
  Show(Solid(1000, 500, 0xFFFFFFFF));  // 200 x 100 at f = 20, centred: rows 50-149
  Drag(100, 20, 150, 80);
  RECT sel = Selection();
  EXPECT_TRUE(sel.left == sel.right && sel.top == sel.bottom);
  EXPECT_TRUE(g_reported.empty()) << "a drag that never started reports nothing";
  // A click without movement: equal corners, nothing drawn, an empty selection reported.
  Mouse(WM_LBUTTONDOWN, 100, 100);
  Mouse(WM_LBUTTONUP, 100, 100);
  ASSERT_FALSE(g_reported.empty());
  const RECT r = g_reported.back();
  EXPECT_TRUE(r.left == r.right && r.top == r.bottom);
  EXPECT_EQ(r.left, 500);  // the click in picture pixels
  for (int x = 96; x < 104; ++x) EXPECT_EQ(Pixel(x, 100), kWhite);
  // A control without the selection style ignores the mouse.
  Make(200, 200, 0);
  Show(Solid(200, 200, 0xFFFFFFFF));
  g_reported.clear();
  Drag(10, 10, 50, 50);
  sel = Selection();
  EXPECT_EQ(sel.right, 0);
  EXPECT_TRUE(g_reported.empty());
}

TEST_F(ImgVwrTest, DraggingPastAnEdgeScrollsAndTakesTheCornerToThePicturesEdge) {
  Make(100, 100);
  Show(Solid(400, 400, 0xFFFFFFFF));  // f = 25
  Send(kImgVwrZoomStep, 1);
  Send(kImgVwrZoomStep, 1);  // 50 %: 200 x 200 in 100 x 100
  ASSERT_EQ(Send(kImgVwrGetZoom), 50);
  Mouse(WM_LBUTTONDOWN, 20, 20);  // picture pixel (40, 40)
  Mouse(WM_MOUSEMOVE, 150, 30);   // right of the window: auto-scroll to the right
  EXPECT_EQ(GetScrollPos(control_, SB_HORZ), 0);
  Send(WM_TIMER, 1);
  EXPECT_EQ(GetScrollPos(control_, SB_HORZ), kImgVwrLine);
  RECT sel = Selection();
  EXPECT_EQ(sel.left, 40);
  EXPECT_EQ(sel.right, 400) << "the corner goes to the picture's right edge";
  EXPECT_EQ(g_reported.back().right, 400);
  // Ticks go on to the end of the range and then stop.
  for (int i = 0; i < 10; ++i) Send(WM_TIMER, 1);
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  GetScrollInfo(control_, SB_HORZ, &info);
  EXPECT_EQ(info.nPos, info.nMax - static_cast<int>(info.nPage));
  // Back inside the window the selection follows the pointer again, in picture pixels.
  Mouse(WM_MOUSEMOVE, 50, 50);
  Mouse(WM_LBUTTONUP, 50, 50);
  sel = Selection();
  EXPECT_EQ(sel.right, (50 + info.nPos) * 2);
  EXPECT_EQ(sel.bottom, 100);
}

TEST_F(ImgVwrTest, KeysAndScrollBarsMoveWithinTheRange) {
  Make(300, 300);
  Show(Solid(600, 600, 0xFFFFFFFF));                     // f = 50
  for (int i = 0; i < 2; ++i) Send(kImgVwrZoomStep, 1);  // 100 %: 600 x 600
  Send(WM_KEYDOWN, VK_END);
  SCROLLINFO h{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0}, v = h;
  GetScrollInfo(control_, SB_HORZ, &h);
  GetScrollInfo(control_, SB_VERT, &v);
  EXPECT_EQ(h.nPos, 600 - static_cast<int>(h.nPage));
  EXPECT_EQ(v.nPos, 600 - static_cast<int>(v.nPage));
  Send(WM_KEYDOWN, VK_LEFT);
  EXPECT_EQ(GetScrollPos(control_, SB_HORZ), h.nPos - kImgVwrLine);
  Send(WM_KEYDOWN, VK_HOME);
  EXPECT_EQ(GetScrollPos(control_, SB_HORZ), 0);
  EXPECT_EQ(GetScrollPos(control_, SB_VERT), 0);
  Send(WM_VSCROLL, SB_PAGEDOWN);
  EXPECT_EQ(GetScrollPos(control_, SB_VERT), kImgVwrPage);
  Send(WM_VSCROLL, SB_PAGEDOWN);
  Send(WM_VSCROLL, SB_PAGEDOWN);
  EXPECT_EQ(GetScrollPos(control_, SB_VERT), v.nPos) << "clamped to the range";
  // Other keys go to the key target.
  Send(kImgVwrSetKeyTarget, reinterpret_cast<WPARAM>(parent_));
  g_keys.clear();
  Send(WM_KEYDOWN, 'A');
  Send(WM_KEYDOWN, VK_DOWN);
  EXPECT_EQ(g_keys, std::vector<WPARAM>{'A'});
  // A 1-bit picture scrolls across by whole bytes: 101 rounds up to 104, 99 down to 96.
  Show(Solid(600, 600, 0xFFFFFFFF, 1));
  for (int i = 0; i < 2; ++i) Send(kImgVwrZoomStep, 1);
  Send(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 101));
  EXPECT_EQ(GetScrollPos(control_, SB_HORZ), 104);
  Send(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 99));
  EXPECT_EQ(GetScrollPos(control_, SB_HORZ), 96);
}

}  // namespace
