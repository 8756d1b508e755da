// The "Sample" control of the text format dialog: string 2509 drawn centred on one line in the
// chosen font and colour over the window's background. Its two window slots hold a copy of the
// font record (none: nothing is drawn) and the colour.
#include <cstdint>
#include <cstring>

#include "app/views/textfmt/text_format.h"
#include "platform/win/dc.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/paint.h"
#include "platform/win/sys_color.h"
#include "platform/win/text.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/instance.h"
#include "wrapper/string_res.h"

namespace {

constexpr char kSampleClass[] = "Sample";
constexpr unsigned kStrSampleText = 2509;
constexpr int kSlotFont = 0;
constexpr int kSlotColor = static_cast<int>(sizeof(LONG_PTR));

LOGFONT* font_of(HWND window) {
  return reinterpret_cast<LOGFONT*>(GetWindowLongPtr(window, kSlotFont));
}

void set_font(HWND window, const LOGFONT* font) {
  delete font_of(window);
  SetWindowLongPtr(window, kSlotFont,
                   font != nullptr ? reinterpret_cast<LONG_PTR>(new LOGFONT(*font)) : 0);
  InvalidateRect(window, nullptr, TRUE);
}

void paint(HWND window) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(window, &ps);
  if (const LOGFONT* stored = font_of(window)) {
    LOGFONT lf = *stored;
    // The record keeps the size in points; the screen draws it at its own resolution.
    lf.lfHeight =
        -static_cast<LONG>(std::int64_t{stored->lfHeight} * GetDeviceCaps(dc, LOGPIXELSY) / 72);
    HFONT font = CreateFontIndirect(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, COLORREF(GetWindowLongPtr(window, kSlotColor)));
    RECT client{};
    GetClientRect(window, &client);
    DrawText(dc, String_Load(kStrSampleText), -1, &client,
             DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    DeleteObject(font);
  }
  EndPaint(window, &ps);
}

LRESULT sample_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case kMsgSampleFont:
      set_font(window, reinterpret_cast<const LOGFONT*>(lparam));
      return 0;
    case kMsgSampleColor:
      SetWindowLongPtr(window, kSlotColor, lparam);
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_PAINT:
      paint(window);
      return 0;
    case WM_NCDESTROY:
      delete font_of(window);
      SetWindowLongPtr(window, kSlotFont, 0);
      break;
    default:
      break;
  }
  return DefWindowProc(window, message, wparam, lparam);
}

}  // namespace

void TextFormat_RegisterSample() {
  WNDCLASS wc{};
  if (GetClassInfo(Instance(), kSampleClass, &wc)) return;
  wc.style = CS_GLOBALCLASS;
  wc.lpfnWndProc = sample_proc;
  wc.cbWndExtra = 2 * static_cast<int>(sizeof(LONG_PTR));
  wc.hInstance = Instance();
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_WINDOW + 1));
  wc.lpszClassName = kSampleClass;
  RegisterClass(&wc);
}
