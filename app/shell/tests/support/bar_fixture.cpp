/*
 * Builds test pictures, measures coloured areas and runs the window setup shared by the bar tests.
 * SetUp installs the pictures before the bitmap code starts, then registers the classes and makes
 * the parent; TearDown undoes this from the windows inward. A test puts controls on the parent,
 * then reads their pixels through Render or their notifications from the shared message log.
 */
#include "bar_fixture.h"

#include <algorithm>
#include <cstring>

#include "app/shell/bars/status_bar.h"
#include "app/shell/controls/bm_button.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/bitmaps.h"
#include "wrapper/drawing_settings.h"
#include "wrapper/error.h"

std::vector<unsigned char> rgb_dib(int w, int h, const std::function<COLORREF(int, int)>& pixel) {
  // DIB rows are padded to a multiple of 4 bytes: 5 pixels are 15 bytes and take 16.
  const int row = (3 * w + 3) / 4 * 4;
  std::vector<unsigned char> bytes(40 + static_cast<std::size_t>(row) * h);
  const BITMAPINFOHEADER header{40, w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  std::memcpy(bytes.data(), &header, 40);
  for (int y = 0; y < h; ++y) {
    // A positive height means the bottom row is stored first, so y = 0 goes to the last line.
    unsigned char* line = bytes.data() + 40 + static_cast<std::size_t>(h - 1 - y) * row;
    for (int x = 0; x < w; ++x) {
      const COLORREF c = pixel(x, y);
      line[3 * x] = GetBValue(c);
      line[3 * x + 1] = GetGValue(c);
      line[3 * x + 2] = GetRValue(c);
    }
  }
  return bytes;
}

ColorBox box_of(const Canvas& canvas, COLORREF color) {
  ColorBox b{canvas.width(), canvas.height(), 0, 0, 0};
  for (int y = 0; y < canvas.height(); ++y) {
    for (int x = 0; x < canvas.width(); ++x) {
      if (canvas.At(x, y) != color) continue;
      b.left = std::min(b.left, x);
      b.top = std::min(b.top, y);
      b.right = std::max(b.right, x + 1);
      b.bottom = std::max(b.bottom, y + 1);
      ++b.count;
    }
  }
  // With no match the box still has its inverted starting edges, so it is cleared to zeros.
  if (b.count == 0) b = {};
  return b;
}

void BarTest::SetUp() {
  ProgramTest::SetUp();
  bitmap_library_set_for_tests(Pictures());
  Bitmap_Initialize();
  BmButton_RegisterClass();
  BmCtrl_RegisterClass();
  StatusBar_RegisterClass();
  parent_ = Make("parent", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 600, 400, main_);
  Pump();
  // Creating the parent logs messages too; clearing them lets Commands start from nothing.
  message_log().Clear();
}

void BarTest::TearDown() {
  if (IsWindow(parent_)) DestroyWindow(parent_);
  StatusBar_FreeFont();
  BmCtrl_Shutdown();
  BmButton_Shutdown();
  Bitmap_Uninitialize();
  bitmap_library_set_for_tests({});
  ProgramTest::TearDown();
}

std::unique_ptr<Canvas> BarTest::Render(HWND window, COLORREF background) {
  RECT client{};
  GetClientRect(window, &client);
  auto canvas = std::make_unique<Canvas>(client.right, client.bottom, background);
  // The canvas DC travels in wParam, so the control's paint handler must draw there.
  SendMessage(window, WM_PAINT, reinterpret_cast<WPARAM>(canvas->dc()), 0);
  return canvas;
}

std::vector<std::pair<WPARAM, LPARAM>> BarTest::Commands() const {
  std::vector<std::pair<WPARAM, LPARAM>> out;
  for (const LoggedMessage& m : message_log().entries()) {
    if (m.window == parent_ && m.message == WM_COMMAND) out.emplace_back(m.wparam, m.lparam);
  }
  return out;
}
