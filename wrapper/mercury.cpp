/*
 * Draws a bar filled to a percentage and runs its window. One record per window holds the
 * percentage, colours and brushes; WM_CREATE allocates it, the window's extra bytes point to it,
 * and WM_DESTROY frees it. The setters change the record, and painting only reads it.
 * Mercury_Initialize has to run before such a window can be created, and the setters do nothing on
 * a window whose record is null.
 */
#include "wrapper/mercury.h"

#include <cstdio>

#include "platform/win/cursor.h"
#include "platform/win/dc.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/paint.h"
#include "platform/win/pen_brush.h"
#include "platform/win/region.h"
#include "platform/win/shapes.h"
#include "platform/win/text.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/error.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/memory.h"
#include "wrapper/window_internal.h"

namespace {

constexpr int kLabelMercury = 823;
constexpr ErrorCode kErrRecordMemory = 614;

// The bar's state; the window keeps its address in its extra bytes.
struct MercuryRecord {
  HBRUSH bar_brush;
  HBRUSH rest_brush;
  std::uint16_t percent;
  COLORREF bar_color;
  COLORREF rest_color;
};

ATOM class_atom = 0;

// Null before WM_CREATE has stored the record and again once WM_DESTROY has cleared it, so callers
// test the result.
MercuryRecord* record_of(HWND window) {
  return reinterpret_cast<MercuryRecord*>(GetWindowLongPtr(window, 0));
}

void set_color(COLORREF* stored, HBRUSH* brush, COLORREF color) {
  // A bar that never had a brush gets one even for the colour it starts with (black).
  if (*stored == color && *brush != nullptr) return;
  *stored = color;
  // The record owns its brushes, so the old one is deleted before its handle is overwritten. If
  // creating the new one fails, the null handle makes painting skip that fill and the next call
  // try again, even for the same colour.
  if (*brush != nullptr) DeleteObject(*brush);
  *brush = CreateSolidBrush(color);
}

void on_destroy(HWND window) {
  MercuryRecord* r = record_of(window);
  if (r == nullptr) return;
  // Cleared before anything is freed, so that a later message finds null and not a dangling
  // address.
  SetWindowLongPtr(window, 0, 0);
  if (r->bar_brush != nullptr) DeleteObject(r->bar_brush);
  if (r->rest_brush != nullptr) DeleteObject(r->rest_brush);
  void* p = r;
  Far_Free(&p);
}

// No field is set here, so the rest of the code relies on the block arriving zeroed. An allocation
// error ends up in the frame's code, and the -1 then makes window creation fail.
LRESULT on_create(HWND window) {
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    void* r = Far_Alloc(sizeof(MercuryRecord), kErrRecordMemory);
    SetWindowLongPtr(window, 0, reinterpret_cast<LONG_PTR>(r));
  });
  return code == 0 ? 0 : -1;
}

// The text goes over the whole bar twice, each time clipped to one part: in the rest's colour
// over the filled part, and in the bar's colour over the rest.
void draw_text_part(HDC dc, const RECT& client, const RECT& excluded, const char* text,
                    COLORREF text_color, COLORREF background) {
  // The restore undoes the clipping; without it the second call would exclude both parts and draw
  // no text.
  const int saved = SaveDC(dc);
  ExcludeClipRect(dc, excluded.left, excluded.top, excluded.right, excluded.bottom);
  SetTextColor(dc, text_color);
  SetBkColor(dc, background);
  RECT r = client;
  DrawText(dc, text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  RestoreDC(dc, saved);
}

void on_paint(HWND window) {
  PaintScope scope(window);
  HDC dc = scope.dc();
  const MercuryRecord* r = record_of(window);
  if (r == nullptr || dc == nullptr) return;
  RECT client{};
  GetClientRect(window, &client);
  RECT bar = client;
  // Multiplied before dividing, to keep the integer precision: 200 pixels at 37 percent give 7400
  // / 100 = 74.
  bar.right = client.left + (client.right - client.left) * r->percent / 100;
  RECT rest = client;
  rest.left = bar.right;
  if (r->bar_brush != nullptr) FillRect(dc, &bar, r->bar_brush);
  if (r->rest_brush != nullptr) FillRect(dc, &rest, r->rest_brush);
  char text[16];
  std::snprintf(text, sizeof text, "%u%%", static_cast<unsigned>(r->percent));
  // Excluding the rest leaves the filled part to draw on, and the other way round below.
  draw_text_part(dc, client, rest, text, r->rest_color, r->bar_color);
  draw_text_part(dc, client, bar, text, r->bar_color, r->rest_color);
}

}  // namespace

ATOM Mercury_Initialize() {
  WNDCLASS wc{};
  wc.style = CS_GLOBALCLASS;
  wc.lpfnWndProc = Mercury_WndProc;
  wc.cbWndExtra = sizeof(MercuryRecord*);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = Label(kLabelMercury);
  return register_class_once(&class_atom, wc);
}

void Mercury_SetColors(HWND bar, COLORREF bar_color, COLORREF rest_color) {
  MercuryRecord* r = record_of(bar);
  if (r == nullptr) return;
  set_color(&r->bar_color, &r->bar_brush, bar_color);
  set_color(&r->rest_color, &r->rest_brush, rest_color);
}

void Mercury_SetPercent(HWND bar, unsigned a, unsigned b) {
  MercuryRecord* r = record_of(bar);
  if (r == nullptr) return;
  if (a == 0 && b == 0) {
    r->percent = 0;
    return;
  }
  if (b == 0) return;
  const auto old = r->percent;
  // Integer division drops the fraction: 350 and 4 give 87.
  r->percent = static_cast<std::uint16_t>(a / b);
  if (r->percent > old || (r->percent == 0 && old != 0)) {
    // No erasing is needed, as painting fills both parts itself. UpdateWindow paints at once, so
    // the bar moves even while the caller handles no messages.
    InvalidateRect(bar, nullptr, FALSE);
    UpdateWindow(bar);
  }
}

int Mercury_Percent(HWND bar) {
  const MercuryRecord* r = record_of(bar);
  return r != nullptr ? r->percent : 0;
}

LRESULT Mercury_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      return on_create(window);
    case WM_DESTROY:
      on_destroy(window);
      return 0;
    case WM_PAINT:
      on_paint(window);
      return 0;
    default:
      return DefWindowProc(window, message, wparam, lparam);
  }
}
