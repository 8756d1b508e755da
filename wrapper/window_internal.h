// For the wrapper's own window classes (the custom controls and the progress box): a painting
// scope and class registration that can be asked for more than once.
#pragma once

#include "platform/win/dc.h"
#include "platform/win/gdi_types.h"
#include "platform/win/window_class.h"
#include "wrapper/instance.h"

// BeginPaint for the life of the scope: the paint ends however the drawing ends (an error that
// unwinds through it goes on to the caller's frame).
class PaintScope {
 public:
  explicit PaintScope(HWND window) : window_(window), dc_(BeginPaint(window, &paint_)) {}
  ~PaintScope() { EndPaint(window_, &paint_); }
  PaintScope(const PaintScope&) = delete;
  PaintScope& operator=(const PaintScope&) = delete;
  HDC dc() const { return dc_; }

 private:
  HWND window_;
  PAINTSTRUCT paint_{};
  HDC dc_;
};

// Registers wc in Instance()'s module unless the class this atom names is still registered
// there; answers the atom.
inline ATOM register_class_once(ATOM* atom, WNDCLASS wc) {
  WNDCLASS existing{};
  if (*atom != 0 && GetClassInfo(Instance(), wc.lpszClassName, &existing)) return *atom;
  wc.hInstance = Instance();
  *atom = RegisterClass(&wc);
  return *atom;
}
