// Control tests: a visible parent window that logs every message (WindowTest), controls made on
// it, the user's mouse and keys fed through the window system's input, the notifications the
// parent heard, and a control's pixels rendered into a small canvas.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "canvas.h"
#include "platform/win/types.h"
#include "window_fixture.h"

// One WM_COMMAND the parent received.
struct Notification {
  int id;
  int code;
  HWND control;
  bool operator==(const Notification& o) const {
    return id == o.id && code == o.code && control == o.control;
  }
};

class ControlTest : public WindowTest {
 protected:
  void SetUp() override;

  // A child of parent_ (or of `parent`) with the id as its name in the message log.
  HWND Control(const char* class_name, const char* text, DWORD style, int x, int y, int width,
               int height, int id, HWND parent = nullptr, DWORD ex_style = 0);

  // The mouse at a point of a window's client area: a press, a release, a move, a whole click.
  void MouseDown(HWND window, int x, int y);
  void MouseUp(HWND window, int x, int y);
  void MouseMove(HWND window, int x, int y);
  void Click(HWND window, int x, int y);
  void DoubleClick(HWND window, int x, int y);
  // A key pressed and let go (with Shift or Ctrl held when asked), then the queue pumped.
  void Key(UINT virtual_key, bool shift = false, bool control = false);
  void Type(const char* text);

  // The WM_COMMAND notifications the parent got since the last Clear of the log; `code` only.
  std::vector<Notification> Commands(HWND from = nullptr) const;
  std::vector<int> Codes(HWND from) const;

  // The control drawn by its own WM_PAINT into a canvas of its client size.
  std::unique_ptr<Canvas> Render(HWND control, COLORREF background = 0x00FF00FF);
  // The whole parent painted by the window system and saved as a PNG in the control_png
  // folder of the test's home (for looking at); returns the path.
  std::string SavePng(HWND window, const std::string& name);

  HWND parent_ = nullptr;
};
