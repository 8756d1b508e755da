// What the tests of view input and view commands share: the main frame with the box-grid test
// kind registered under its own number and for the ancestor-tree kind, a family file open, and
// message boxes answered and recorded.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/names/style_access.h"
#include "app/shell/controls/scroll_pane.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/store/style_keys.h"
#include "app/views/boxes/box_grid_view.h"
#include "app/views/boxes/box_positions.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/tests/support/view_frame_fixture.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_frame.h"
#include "app/views/window/view_input.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_window.h"
#include "platform/win/dc.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/shapes.h"
#include "platform/win/window.h"
#include "wrapper/error.h"

// COLORREF keeps red in the low byte, so this is red 0x20, green 0x60, blue 0xC0.
inline constexpr COLORREF kBox = 0x00C06020;
inline constexpr COLORREF kWhite = 0x00FFFFFF;
// The tree kind the grid stands in for: its boxes move when the layout setting allows it.
inline constexpr int kTree = 3;

// The device pixel of a logical coordinate: the document starts an inch (1200 units of margin)
// in, 96 pixels to the inch at 100 %.
inline int at(std::int32_t logical, int zoom) { return (logical + 1200) * 96 * zoom / 100 / 2400; }

class BoxGridFrameTest : public ViewFrameFixture {
 protected:
  // ViewFrameFixture::SetUp calls this after Draw_Init and before the frame is set up. The
  // defaults are filled before either kind is registered. By the scale in at(), the paper is 816
  // by 1056 pixels at 100 %.
  void RegisterKinds() override {
    BoxGridOptions o;
    o.rows = 30;
    o.columns = 9;
    o.paperWidth = 20400;
    o.paperHeight = 26400;
    o.margins = {1200, 1200, 1200, 1200};
    o.color = kBox;
    o.currentBox = -1;
    BoxGrid_Defaults() = o;
    BoxGrid_Register(kViewKindBoxGrid);
    BoxGrid_Register(kTree);
  }

  void SetUp() override {
    ViewFrameFixture::SetUp();
    MakeFile(Path("Input.gvx"), 4, 1);
    OpenFile(Path("Input.gvx"));
    // Installed once the file is open, so boxes_ holds only texts shown from here on; each box is
    // answered with IDOK.
    set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR, UINT) {
      boxes_.push_back(text);
      return IDOK;
    });
  }
  // The answerer captures this, so it is dropped first. The frame closes while its kinds are still
  // registered, and Draw_Term pairs with the Draw_Init in ViewFrameFixture::SetUp. The grid
  // defaults outlive the fixture object, so they are reset for the next test.
  void TearDown() override {
    set_message_box_answerer(nullptr);
    if (shift_) HoldShift(false);
    FrameFixture::TearDown();
    BoxGrid_Unregister(kViewKindBoxGrid);
    BoxGrid_Unregister(kTree);
    BoxGrid_Defaults() = BoxGridOptions{};
    Draw_Term();
    ErrorClear();
  }

  // Shows the view at a zoom in percent. The layout setting goes into the view's own style set
  // before the zoom and the repaint, so both run with it in place.
  HWND Show(int kind, int zoom, bool movable) {
    ShowView(kind);
    HWND view = State().view_window;
    ViewState* v = View_GetState(view);
    Style_SetValue(State().current.file, v->styleSet, 0, 0, kStyleKeyTreeType, movable ? 1 : 0, 0);
    View_ApplyZoom(v, static_cast<std::uint16_t>(zoom));
    Repaint(view);
    return view;
  }
  // Changes only the Shift entry of the key table, where the high bit means down; no key message
  // is sent. shift_ lets TearDown release a key the test left held.
  void HoldShift(bool down) {
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_SHIFT] = down ? 0x80 : 0;
    SetKeyboardState(keys);
    shift_ = down;
  }
  static void Repaint(HWND window) {
    InvalidateRect(window, nullptr, TRUE);
    // Sends WM_PAINT at once instead of waiting for the message loop, so Pixel can read the result
    // straight away.
    UpdateWindow(window);
  }
  static COLORREF Pixel(HWND window, int x, int y) {
    HDC dc = GetDC(window);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return c;
  }
  static void Press(HWND view, int x, int y) {
    SendMessage(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  }
  static void Move(HWND view, int x, int y) {
    // MK_LBUTTON marks the button as still held, which makes each move part of a drag.
    SendMessage(view, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y));
  }
  static void Up(HWND view, int x, int y) { SendMessage(view, WM_LBUTTONUP, 0, MAKELPARAM(x, y)); }
  static void Key(HWND view, UINT key) {
    SendMessage(view, WM_KEYDOWN, key, 0);
    SendMessage(view, WM_KEYUP, key, 0);
  }
  // Reads the box positions from the file's stored settings, not from the view's memory. The
  // entries point into the loaded copy, so they are copied out before it is freed; a failed load
  // gives an empty list.
  std::vector<BoxPosEntry> Stored(HWND view) {
    ViewState* v = View_GetState(view);
    ViewBoxList copy{};
    std::vector<BoxPosEntry> entries;
    if (BoxPos_Load(State().current.file, &copy, v->styleSet, 2, true, nullptr)) {
      const BoxPosEntry* e = BoxPos_Entries(copy);
      entries.assign(e, e + BoxPos_ReadHeader(copy).count);
    }
    BoxPos_FreeCopy(&copy);
    return entries;
  }

  std::vector<std::string> boxes_;
  bool shift_ = false;
};
