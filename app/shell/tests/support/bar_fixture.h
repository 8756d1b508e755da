// Tests of the picture buttons, the status bar and the tool bars: the program as after its
// start-up (wrapper/tests/support/program_fixture.h) with the bitmap pack loaded (the real one,
// or pictures of the test's own) and the button, bitmap-control and status-bar classes
// registered; a visible parent window under the main window to put the controls on; and a
// control's pixels rendered into a small canvas.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/gdi_types.h"
#include "platform/win/tests/support/canvas.h"
#include "wrapper/tests/support/program_fixture.h"

// A packed 24-bit DIB of w x h pixels, each the colour the function gives for (x, y), top row
// first.
std::vector<unsigned char> rgb_dib(int w, int h, const std::function<COLORREF(int, int)>& pixel);

// The smallest rectangle holding every pixel of a colour, and how many there are.
struct ColorBox {
  int left = 0;
  int top = 0;
  int right = 0;  // one past
  int bottom = 0;
  int count = 0;
};
ColorBox box_of(const Canvas& canvas, COLORREF color);

class BarTest : public ProgramTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Pictures that stand in for the bitmap pack; empty: the real pack GVXBMP32.
  virtual std::map<std::string, std::vector<unsigned char>> Pictures() { return {}; }
  // The window drawn by its own WM_PAINT into a canvas of its client size.
  std::unique_ptr<Canvas> Render(HWND window, COLORREF background = RGB(0, 255, 255));
  // The WM_COMMAND messages the parent heard, as (wParam, lParam).
  std::vector<std::pair<WPARAM, LPARAM>> Commands() const;

  HWND parent_ = nullptr;
};
