/*
 * Registers a window class whose windows paint a named bitmap centred at its own size. Creation
 * hangs a heap-allocated state on the window's extra bytes, and the first paint loads the bitmap
 * and its palette into it. The palette messages reuse that palette, and destruction detaches the
 * state before freeing it. The class has to be registered before a window or dialog that names it
 * is created.
 */
#include "app/scrapbook/insert/dib_ctrl.h"

#include <cstring>
#include <new>

#include "platform/win/cursor.h"
#include "platform/win/dc.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/palette.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/bitmaps.h"
#include "wrapper/error.h"
#include "wrapper/instance.h"

namespace {

constexpr char kDibCtrlClass[] = "GVXDIBCtrl";
constexpr int kDibNameChars = 512;

struct DibCtrlState {
  std::uint16_t size = 20;
  std::uint16_t tag = kDibCtrlTag;
  HWND window = nullptr;
  DibRecord dib{nullptr, nullptr};
  HPALETTE palette = nullptr;
  bool loaded = false;
};

DibCtrlState* dib_state(HWND window) {
  // A null word (before WM_CREATE or after WM_DESTROY) or a wrong tag both give null, so the
  // message handlers need one test.
  auto* s = reinterpret_cast<DibCtrlState*>(GetWindowLongPtr(window, 0));
  return s != nullptr && s->tag == kDibCtrlTag ? s : nullptr;
}

// The DIB named by the window text, loaded on the first paint; a name the pack lacks shows
// nothing.
void dib_load(DibCtrlState* s) {
  if (s->loaded) return;
  // Set before the attempt, so a missing or failing name is tried once and not at each paint. A
  // window text changed after the first paint is therefore not picked up.
  s->loaded = true;
  char name[kDibNameChars + 1] = {};
  GetWindowText(s->window, name, sizeof name);
  if (name[0] == 0) return;
  ErrorFrame frame;
  if (frame.Run([&] { DIB_Load(nullptr, name, &s->dib); }) != 0) {
    ErrorClear();
    s->dib = DibRecord{nullptr, nullptr};
    return;
  }
  if (s->dib.dib != nullptr) s->palette = DIB_CreatePalette(&s->dib);
}

void dib_paint(HWND window, DibCtrlState* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  dib_load(s);
  if (s->dib.dib != nullptr) {
    HPALETTE old = nullptr;
    if (s->palette != nullptr) {
      old = SelectPalette(dc, s->palette, FALSE);
      RealizePalette(dc);
    }
    const BITMAPINFOHEADER& h = s->dib.dib->bmiHeader;
    const int width = h.biWidth;
    // A negative height marks a top-down DIB; the size on screen is its absolute value.
    const int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    RECT client;
    GetClientRect(window, &client);
    // A DIB larger than the control gets a negative origin and is cut evenly on both sides: 160
    // wide in a client of 100 starts at -30.
    const int x = (client.right - client.left - width) / 2;
    const int y = (client.bottom - client.top - height) / 2;
    DIB_SetBitsToDevice(dc, x, y, static_cast<DWORD>(width), static_cast<DWORD>(height), 0, 0, 0,
                        static_cast<UINT>(height), DIB_BitBuffer(&s->dib), s->dib.dib,
                        DIB_RGB_COLORS);
    if (old != nullptr) SelectPalette(dc, old, TRUE);
  }
  EndPaint(window, &ps);
}

// The palette realised in the window's context (foreground or background); true when colours
// changed and the control was repainted.
bool dib_realize(HWND window, DibCtrlState* s, bool background) {
  // There is no palette until the first paint has loaded the DIB, nor for a DIB that yields none.
  if (s->palette == nullptr) return false;
  HDC dc = GetDC(window);
  HPALETTE old = SelectPalette(dc, s->palette, background ? TRUE : FALSE);
  const UINT changed = RealizePalette(dc);
  SelectPalette(dc, old, TRUE);
  ReleaseDC(window, dc);
  // RealizePalette answers the number of entries remapped, or GDI_ERROR; only a real change is
  // worth a repaint.
  if (changed != 0 && changed != GDI_ERROR) InvalidateRect(window, nullptr, TRUE);
  return changed != 0 && changed != GDI_ERROR;
}

LRESULT dib_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE: {
      auto* s = new (std::nothrow) DibCtrlState;
      // Answering -1 to WM_CREATE makes the window's creation fail.
      if (s == nullptr) return -1;
      s->window = window;
      SetWindowLongPtr(window, 0, reinterpret_cast<LONG_PTR>(s));
      return 0;
    }
    case WM_PAINT:
      if (DibCtrlState* s = dib_state(window)) {
        dib_paint(window, s);
        return 0;
      }
      break;
    case WM_QUERYNEWPALETTE:
      if (DibCtrlState* s = dib_state(window)) return dib_realize(window, s, false) ? 1 : 0;
      return 0;
    case WM_PALETTECHANGED:
      // The window's own realising also raises this message; answering it again could go round
      // without end.
      if (reinterpret_cast<HWND>(wparam) != window) {
        if (DibCtrlState* s = dib_state(window)) dib_realize(window, s, true);
      }
      return 0;
    case WM_DESTROY:
      if (DibCtrlState* s = dib_state(window)) {
        // Cleared first, so that a later message finds no state instead of a freed one.
        SetWindowLongPtr(window, 0, 0);
        if (s->palette != nullptr) DeleteObject(s->palette);
        DIB_Delete(&s->dib);
        delete s;
      }
      return 0;
    default:
      break;
  }
  return DefWindowProc(window, message, wparam, lparam);
}

}  // namespace

void DibCtrl_RegisterClass() {
  WNDCLASS wc{};
  if (GetClassInfo(Instance(), kDibCtrlClass, &wc)) return;
  wc.style = CS_GLOBALCLASS;
  wc.lpfnWndProc = dib_proc;
  // Room for the state pointer that dib_state reads at offset 0.
  wc.cbWndExtra = static_cast<int>(sizeof(LONG_PTR));
  wc.hInstance = Instance();
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = kDibCtrlClass;
  RegisterClass(&wc);
}
