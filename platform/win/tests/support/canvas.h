// A small colour bitmap in a memory context for drawing tests, with pixel probes and a PNG dump
// for looking at a failure.
#pragma once

#include <string>

#include "platform/win/gdi_types.h"

class Canvas {
 public:
  Canvas(int width, int height, COLORREF background = 0xFFFFFF);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  HDC dc() const { return dc_; }
  HBITMAP bitmap() const { return bitmap_; }
  int width() const { return width_; }
  int height() const { return height_; }
  COLORREF At(int x, int y) const;
  // Pixels of a colour inside [x0, x1) x [y0, y1).
  int Count(COLORREF color, int x0, int y0, int x1, int y1) const;
  int Count(COLORREF color) const { return Count(color, 0, 0, width_, height_); }
  // The canvas as text, one character a pixel: '#' for `ink`, '.' for anything else.
  std::string Picture(COLORREF ink) const;
  // Writes the bitmap as a PNG under the test's output folder; returns the path.
  std::string SavePng(const std::string& name) const;

 private:
  int width_;
  int height_;
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_bitmap_;
};
