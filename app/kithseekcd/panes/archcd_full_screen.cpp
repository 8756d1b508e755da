// The full-screen page view: a popup image viewer over the desktop's work area and the bottom
// bar below it, whose buttons and keys reach the viewer window as its pane's own.
#include <algorithm>
#include <string>

#include "app/kithseekcd/panes/archcd_image_page.h"
#include "app/kithseekcd/panes/archcd_page_parts.h"
#include "app/kithseekcd/viewer/ks_layout.h"
#include "app/kithseekcd/viewer/ks_text.h"
#include "app/scrapbook/viewer/img_vwr.h"
#include "platform/win/button.h"
#include "platform/win/dc.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/input.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/pen_brush.h"
#include "platform/win/shapes.h"
#include "platform/win/system_metrics.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/error.h"
#include "wrapper/instance.h"
#include "wrapper/string_res.h"

namespace {

// Shows the current page picture in a popup viewer that fills the work area, with a bar of six
// buttons and a line of text along the bottom. ArchPage_FullScreen opens and closes the pair and
// keeps their handles in the record, which the bar window also carries in its extra bytes. The
// button size is measured first, because the viewer's height and the bar's place both follow from
// it. Keys, closing and commands that arrive at the bar are sent to the pane's window, so the page
// reacts to them in one place.
constexpr char kBottomClass[] = "GVXClassKSBottom";
constexpr char kButtonClass[] = "GVXClassNFButton";
constexpr int kBarButtons = 6;
// The position in this table also picks the caption: button k shows string kKsStringBarFirst + k,
// so the ids and the strings must keep the same order.
constexpr int kBarIds[kBarButtons] = {kKsZoomInButton,   kKsZoomOutButton,  kKsPrevPageButton,
                                      kKsNextPageButton, kKsBarPrintButton, kKsBarCloseButton};
// The bar is this much higher than its buttons; its text keeps clear of that band.
constexpr int kBarExtra = 15;

// Gives null before WM_CREATE has stored the record and again after WM_DESTROY has cleared it, so
// the caller must test the result.
KsViewRecord* bottom_bar_record(HWND bar) {
  return reinterpret_cast<KsViewRecord*>(GetWindowLongPtr(bar, 0));
}

// Needs the sizes from ArchPage_BarButtonSize. The buttons stand side by side without a gap: at a
// width of 80 the last one covers 400 to 480.
void create_bar_buttons(HWND bar, KsViewRecord* record) {
  for (int k = 0; k < kBarButtons; ++k) {
    HWND button = CreateWindow(kButtonClass, String_Load(kKsStringBarFirst + k),
                               WS_CHILD | WS_VISIBLE, k * record->barButtonWidth, 0,
                               record->barButtonWidth, record->barButtonHeight, bar,
                               reinterpret_cast<HMENU>(static_cast<std::intptr_t>(kBarIds[k])),
                               Instance(), nullptr);
    if (button != nullptr && record->barFont != nullptr) {
      SendMessage(button, WM_SETFONT, reinterpret_cast<WPARAM>(record->barFont), FALSE);
    }
  }
}

void paint_bottom_bar(HWND bar, KsViewRecord* record) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(bar, &ps);
  RECT client{};
  GetClientRect(bar, &client);
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
  KsText_WithFont(dc, record->barFont, [&] {
    // The text starts right of the six buttons and keeps half a button height free at both ends.
    // With buttons of 80 by 24 and a client area of 1000 by 39, it gets 492 to 988 across and 0 to
    // 24 down.
    const RECT text{6 * record->barButtonWidth + record->barButtonHeight / 2, client.top,
                    client.right - record->barButtonHeight / 2, client.bottom - kBarExtra};
    const std::string shown =
        KsBottom_Text(dc, record->volumeName, record->listCaption, text.right - text.left);
    if (!shown.empty()) {
      KsText_Draw(dc, shown.c_str(), text.left, text.top, text.right, text.bottom,
                  DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    }
  });
  EndPaint(bar, &ps);
}

// The bar's keys, closing and commands go to the viewer window as if its pane had them.
LRESULT bar_to_viewer(KsViewRecord* record, UINT message, WPARAM wparam, LPARAM lparam) {
  // An error of level 1 or 2 is cleared here and the message answered with 0; a higher one jumps
  // on to the frame in KsBottom_WndProc.
  LRESULT result = 0;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    result = SendMessage(record->hwnd, message, wparam, lparam);
  });
  if (code != 0) {
    if (ErrorLevel(code) > 2) ErrorLongJmp(code);
    ErrorClear();
    return 0;
  }
  return result;
}

LRESULT bottom_bar_dispatch(HWND bar, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CREATE) {
    auto* record = static_cast<KsViewRecord*>(reinterpret_cast<CREATESTRUCT*>(lparam)->lpCreateParams);
    SetWindowLongPtr(bar, 0, reinterpret_cast<LONG_PTR>(record));
    if (record != nullptr) create_bar_buttons(bar, record);
    return 0;
  }
  KsViewRecord* record = bottom_bar_record(bar);
  // Messages sent before WM_CREATE, such as WM_NCCREATE, come through here; the default answer to
  // them is what lets the window be created at all.
  if (record == nullptr) return DefWindowProc(bar, message, wparam, lparam);
  switch (message) {
    case WM_DESTROY:
      for (const int id : kBarIds) {
        if (HWND button = GetDlgItem(bar, id)) DestroyWindow(button);
      }
      // Messages still to come after this one find no record and get the default handling.
      SetWindowLongPtr(bar, 0, 0);
      return 0;
    case WM_PAINT:
      paint_bottom_bar(bar, record);
      return 0;
    case WM_CLOSE:
    case WM_KEYDOWN:
    case WM_COMMAND:
      return bar_to_viewer(record, message, wparam, lparam);
    case WM_SETTINGCHANGE:
      if (wparam == SPI_SETWORKAREA && record->fullScreen) {
        // The view does not follow a new work area by itself, so it is closed and opened again.
        // The first call destroys this very bar, so nothing after it may use the window handle.
        ArchPage_FullScreen(record, 0);
        ArchPage_FullScreen(record, 1);
      }
      return 0;
    case kKsMsgBarText: {
      RECT client{};
      GetClientRect(bar, &client);
      // Leaves the buttons out of the repaint. The background is not erased, as painting fills the
      // whole client area anyway.
      client.left = 6 * record->barButtonWidth;
      InvalidateRect(bar, &client, FALSE);
      return 0;
    }
    default:
      return DefWindowProc(bar, message, wparam, lparam);
  }
}

}  // namespace

// Shortens the volume name from its end until the line is narrower than the given width. "Census"
// with "Page 7" is tried as "Census - Page 7", then "Censu... - Page 7", down to "Ce... - Page 7",
// and at last the page alone, which is taken whatever its width. An empty volume name gives an
// empty line even when there is a caption.
std::string KsBottom_Text(HDC dc, const char* volume, const char* caption, int width) {
  const std::string name = volume != nullptr ? volume : "";
  const std::string page = caption != nullptr ? caption : "";
  if (name.empty()) return {};
  std::string text;
  for (std::size_t n = name.size(); n >= 1; --n) {
    if (n > 1) {
      text = name.substr(0, n) + (n < name.size() ? "..." : "") + " - " + page;
    } else {
      text = page;
    }
    if (n == 1 || KsText_Measure(dc, text.c_str()).cx < width) break;
  }
  return text;
}

void ArchPage_BarButtonSize(KsViewRecord* record) {
  HDC dc = GetDC(record->hwnd);
  int widest = 0, tallest = 0;
  KsText_WithFont(dc, record->barFont, [&] {
    for (int k = 0; k < kBarButtons; ++k) {
      const SIZE size = KsText_Measure(dc, String_Load(kKsStringBarFirst + k));
      widest = std::max<int>(widest, size.cx);
      tallest = std::max<int>(tallest, size.cy);
    }
  });
  ReleaseDC(record->hwnd, dc);
  // All buttons take the size of the largest caption in the bar's font. A widest text of 60 and a
  // tallest of 16 give 60 + 8 + 5 = 73 wide and 24 high.
  record->barButtonWidth = widest + tallest / 2 + 5;
  record->barButtonHeight = tallest * 3 / 2;
}

void ArchPage_FullScreen(KsViewRecord* record, int on) {
  // Asking for the state already in force does nothing, so the windows are neither created nor
  // destroyed twice.
  if ((record->fullScreen != 0) == (on != 0)) return;
  HWND in_pane = GetDlgItem(record->hwnd, kKsImageViewer);
  if (on == 0) {
    if (record->fullScreenViewer != nullptr) DestroyWindow(record->fullScreenViewer);
    if (record->bottomBar != nullptr) DestroyWindow(record->bottomBar);
    record->fullScreenViewer = nullptr;
    record->bottomBar = nullptr;
    if (in_pane != nullptr) {
      SendMessage(in_pane, kImgVwrPalette, 0, 0);
      // Zoom steps and page changes went to the full-screen viewer meanwhile, so the pane's viewer
      // gets the present picture and zoom again. A negative zoom is raised to 0, since it would
      // turn into a huge WPARAM.
      SendMessage(in_pane, kImgVwrSetPicture, static_cast<WPARAM>(std::max<int>(record->zoom, 0)),
                  reinterpret_cast<LPARAM>(record->picture));
      if (record->picturePalette != nullptr) {
        SendMessage(in_pane, kImgVwrSetPalette, reinterpret_cast<WPARAM>(record->picturePalette),
                    0);
      }
      SendMessage(in_pane, WM_KEYDOWN, VK_HOME, 0);
    }
    record->fullScreenStale = 0;
    record->fullScreen = 0;
    SetFocus(record->hwnd);
    return;
  }
  // The class belongs to the program's instance, which the panes' start-up runs before.
  KsBottom_RegisterClass();
  ArchPage_BarButtonSize(record);
  if (in_pane != nullptr) SendMessage(in_pane, kImgVwrPalette, 1, 0);
  HWND viewer = KsLayout_CreateImageViewer(record, 0, 0, 0, 0, kKsImageViewer, 1);
  if (viewer == nullptr) Error(kErrModelessDialog, 0);
  record->fullScreenViewer = viewer;
  RECT area{};
  // When the work area cannot be read, its size is worked out from that of a maximised window,
  // less the frame.
  if (!SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0)) {
    GetWindowRect(viewer, &area);
    area.right = area.left + GetSystemMetrics(SM_CXMAXIMIZED) + GetSystemMetrics(SM_CXBORDER) -
                 2 * GetSystemMetrics(SM_CXFRAME);
    area.bottom = area.top + GetSystemMetrics(SM_CYMAXIMIZED) + GetSystemMetrics(SM_CYBORDER) -
                  2 * GetSystemMetrics(SM_CYFRAME);
  }
  // With a work area ending at 1040 and buttons 24 high, the viewer ends at 1016. The bar starts
  // there and runs 39 down, so its lowest 15 rows lie past the work area.
  MoveWindow(viewer, area.left, area.top, area.right - area.left,
             area.bottom - area.top - record->barButtonHeight, TRUE);
  SendMessage(viewer, kImgVwrSetPicture, static_cast<WPARAM>(std::max<int>(record->zoom, 0)),
              reinterpret_cast<LPARAM>(record->picture));
  if (record->picturePalette != nullptr) {
    SendMessage(viewer, kImgVwrSetPalette, reinterpret_cast<WPARAM>(record->picturePalette), 0);
  }
  SendMessage(viewer, kImgVwrSetKeyTarget, reinterpret_cast<WPARAM>(record->hwnd), 0);
  // Owned by the pane's top-level window, as a window owned by a child is: a popup of its own
  // above the full-screen viewer.
  record->bottomBar = CreateWindow(kBottomClass, "", WS_POPUP | WS_VISIBLE, area.left,
                                   area.bottom - record->barButtonHeight, area.right - area.left,
                                   record->barButtonHeight + kBarExtra,
                                   GetAncestor(record->hwnd, GA_ROOT), nullptr, Instance(), record);
  // Set last: until both windows exist, ArchPage_CurrentViewer keeps to the pane's viewer and the
  // bar ignores work area changes.
  record->fullScreen = 1;
}

LRESULT KsBottom_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  LRESULT result = 0;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] { result = bottom_bar_dispatch(window, message, wparam, lparam); });
  if (code != 0) {
    if (ErrorLevel(code) > 2) ErrorLongJmp(code);
    ErrorClear();
    return 0;
  }
  return result;
}

void KsBottom_RegisterClass() {
  WNDCLASS wc{};
  // Registering a class name twice fails, and ArchPage_FullScreen calls this each time the view
  // opens.
  if (GetClassInfo(Instance(), kBottomClass, &wc)) return;
  wc.style = 0;
  wc.lpfnWndProc = KsBottom_WndProc;
  // Room for the record pointer in slot 0; without it, storing the record in WM_CREATE would fail.
  wc.cbWndExtra = sizeof(LONG_PTR);
  wc.hInstance = Instance();
  wc.lpszClassName = kBottomClass;
  RegisterClass(&wc);
}

// Windows refuses this while a window of the class exists, so the bar must be destroyed first.
void KsBottom_UnregisterClass() { UnregisterClass(kBottomClass, Instance()); }
