// The source index: a virtual list of every master source in title order. Only the rows in view
// are drawn, each title fetched by its position in the sorted list, so a file of any size opens
// at once; a type-ahead title box jumps to the first title not below the typed text.
//
// Invariants while the dialog is open and the file has sources:
//   (1) 1 <= visible <= count;  (2) top <= count - visible;  (3) selRow < visible.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/names/master_source.h"
#include "app/sources/citations/source_dialogs.h"
#include "app/store/wide_string.h"
#include "app/views/window/key_navigate.h"
#include "platform/win/button.h"
#include "platform/win/cursor.h"
#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/rect.h"
#include "platform/win/scroll_bar.h"
#include "platform/win/shapes.h"
#include "platform/win/text.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/color_table.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/instance.h"
#include "wrapper/string_res.h"
#include "wrapper/window_wrappers.h"

namespace {

constexpr const char* kSrcNdxTemplate = "GVXDlgSrcNdx";
constexpr const char* kSrcNdxClass = "GVXClassSrcNdx";
constexpr const char* kSrcNdxHeaderText = "Source Title";
// Program colours: window, window text, highlight, highlight text, button text.
constexpr int kColorWindow = 5;
constexpr int kColorWindowText = 8;
constexpr int kColorHighlight = 13;
constexpr int kColorHighlightText = 14;
constexpr int kColorHeaderText = 18;

// Set while the dialog writes the title box itself, so that its change is no typing.
bool srcndx_writing_box = false;

// Null until srcndx_init stores the request; messages that arrive before that must be able to do
// without it.
SrcNdxRequest* srcndx_of(HWND window) {
  return reinterpret_cast<SrcNdxRequest*>(GetWindowLongPtr(window, DWLP_USER));
}
// Reads the extra window bytes that SrcNdx_Register reserves. They are zero until srcndx_init
// fills them for the list and the header.
SrcNdxRequest* srcndx_of_control(HWND control) {
  return reinterpret_cast<SrcNdxRequest*>(GetWindowLongPtr(control, 0));
}

// Takes a row of the view, not a position of the whole list: with rows 16 pixels high, row 3
// covers 48 to 64 whatever the top is.
RECT srcndx_row_rect(const SrcNdxRequest* req, std::uint32_t row) {
  RECT client{};
  GetClientRect(req->hwndList, &client);
  const LONG top = static_cast<LONG>(row) * req->rowHeight;
  return RECT{0, top, client.right, top + req->rowHeight};
}

// No erasing is asked for, since the painting fills the whole row itself. Once the dialog is being
// destroyed hwndList is null, and late focus messages do nothing here.
void srcndx_invalidate_row(const SrcNdxRequest* req, std::uint32_t row) {
  if (req->hwndList == nullptr || req->rowHeight <= 0) return;
  const RECT r = srcndx_row_rect(req, row);
  InvalidateRect(req->hwndList, &r, FALSE);
}

// The control's class does not keep a font of its own, so the dialog is asked for the one it uses.
HFONT dialog_font(HWND window) {
  return reinterpret_cast<HFONT>(SendMessage(GetParent(window), WM_GETFONT, 0, 0));
}

// Has to cover the whole client area, because the class has no background brush and its erase
// message is answered without drawing. BeginPaint and EndPaint run even without a request;
// otherwise the area would stay invalid and WM_PAINT would keep coming.
void srcndx_paint_list(HWND list, SrcNdxRequest* req) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(list, &ps);
  if (req != nullptr && req->rowHeight > 0) {
    HGDIOBJ old_font = SelectObject(dc, reinterpret_cast<HGDIOBJ>(dialog_font(list)));
    RECT client{};
    GetClientRect(list, &client);
    // Below the last row the list's own background.
    RECT rest{0, static_cast<LONG>(req->visible) * req->rowHeight, client.right, client.bottom};
    if (rest.top < rest.bottom) FillRect(dc, &rest, Brush(kColorWindow));
    const bool focused = GetFocus() == list;
    char title[kSrcNdxTitleChars + 1];
    for (std::uint32_t r = 0; r < req->visible; ++r) {
      const bool selected = r == req->selRow;
      const RECT row = srcndx_row_rect(req, r);
      RECT clip{};
      // Rows outside the area to be painted are left before their title is fetched, so that moving
      // the selection by one row reads two titles and not a whole view.
      if (IntersectRect(&clip, &row, &ps.rcPaint) == 0) continue;
      FillRect(dc, &row, Brush(selected ? kColorHighlight : kColorWindow));
      SetBkColor(dc, Color(selected ? kColorHighlight : kColorWindow));
      SetTextColor(dc, Color(selected ? kColorHighlightText : kColorWindowText));
      SetBkMode(dc, TRANSPARENT);
      const std::uint32_t source = MasterSource_At(req->file, req->top + r);
      MasterSource_GetTitle(req->file, source, title, sizeof title);
      RECT text = row;
      DrawText(dc, title, -1, &text, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_TOP);
      if (selected && focused) DrawFocusRect(dc, &row);
    }
    SelectObject(dc, old_font);
  }
  EndPaint(list, &ps);
}

void srcndx_paint_header(HWND header) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(header, &ps);
  HGDIOBJ old_font = SelectObject(dc, reinterpret_cast<HGDIOBJ>(dialog_font(header)));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, Color(kColorHeaderText));
  RECT client{};
  GetClientRect(header, &client);
  // A little in from the left, where the titles of the rows begin under the frame.
  client.left += 2;
  DrawText(dc, kSrcNdxHeaderText, -1, &client, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  SelectObject(dc, old_font);
  EndPaint(header, &ps);
}

// Setting the text sends EN_CHANGE before the call returns, so the flag is up exactly while
// srcndx_type_ahead could mistake it for typing.
void srcndx_set_box(SrcNdxRequest* req, const char* text) {
  srcndx_writing_box = true;
  SetDlgItemText(req->hwndDialog, kSrcNdxTitleBox, text);
  srcndx_writing_box = false;
}

void srcndx_update_scroll(SrcNdxRequest* req) {
  if (req->hwndScroll == nullptr) return;
  // Everything fits: the bar is reset and disabled. This also keeps the division below away from a
  // count of 0.
  if (req->count <= req->visible) {
    GVX_SetScrollInfo(req->hwndScroll, SB_CTL, 0, 0, kSrcNdxScrollUnits, 0,
                      kScrollSetPosition | kScrollSetRange | kScrollSetPage, TRUE);
    EnableWindow(req->hwndScroll, FALSE);
    return;
  }
  // The thumb's share of the range: 20 rows in view out of 1000 give 20 * 10000 / 1000 = 200
  // units.
  const int page = static_cast<int>(std::uint64_t{req->visible} * kSrcNdxScrollUnits / req->count);
  const int position = GVX_ConvertScrollPosToProportional(
      SrcNdx_ScrollPosition(req->top, req->count, req->visible), kSrcNdxScrollUnits, page);
  GVX_SetScrollInfo(req->hwndScroll, SB_CTL, position, 0, kSrcNdxScrollUnits,
                    static_cast<UINT>(page), kScrollSetPosition | kScrollSetRange | kScrollSetPage,
                    TRUE);
  EnableWindow(req->hwndScroll, TRUE);
}

// One move, with its repainting; moves of keys and of the scroll bar empty the title box.
void srcndx_move(SrcNdxRequest* req, SrcNdxStep step, std::uint32_t position, bool clear_box) {
  // The arithmetic is done on a copy of the view, without any window calls; the request then takes
  // the result. A changed top repaints the whole list and moves the bar, a changed selection alone
  // repaints just the old and the new row.
  SrcNdxView view{req->top, req->selRow, req->visible, req->count};
  const std::uint32_t old_sel = req->selRow;
  const bool scrolled = SrcNdx_Move(view, step, position);
  req->top = view.top;
  req->selRow = view.sel;
  if (scrolled) {
    if (req->hwndList != nullptr) InvalidateRect(req->hwndList, nullptr, FALSE);
    srcndx_update_scroll(req);
  } else if (old_sel != req->selRow) {
    srcndx_invalidate_row(req, old_sel);
    srcndx_invalidate_row(req, req->selRow);
  }
  if (clear_box && req->hwndDialog != nullptr) srcndx_set_box(req, "");
}

// The position in the whole list is the top plus the row in view: top 40 and row 3 mean source
// position 43. An empty list gives 0.
void srcndx_take_selection(SrcNdxRequest* req) {
  req->selected = req->count != 0 ? MasterSource_At(req->file, req->top + req->selRow) : 0;
}

// Posted and not sent, so that the key or mouse handler that asked for it has returned before the
// dialog starts to close.
void srcndx_press(HWND dialog, int id) {
  PostMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
              reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Answers whether the key is used up. For the keys handled here the release is used up as well,
// though only the press acts. Home and End move the list only together with Ctrl; alone they go on
// to Key_Navigate, as does any combination with Shift or Alt.
bool srcndx_key(SrcNdxRequest* req, UINT key, bool down) {
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  const bool alt = GetKeyState(VK_MENU) < 0;
  int step = -1;
  if (!ctrl && !alt && !shift) {
    switch (key) {
      case VK_RETURN:
        if (down) srcndx_press(req->hwndDialog, IDOK);
        return true;
      case VK_ESCAPE:
        if (!down) return true;
        // Escape works in two stages: with text in the title box it empties the box, and only with
        // an empty box does it cancel the dialog.
        if (GetWindowTextLength(GetDlgItem(req->hwndDialog, kSrcNdxTitleBox)) > 0) {
          srcndx_set_box(req, "");
          req->lastText[0] = '\0';
        } else {
          srcndx_press(req->hwndDialog, IDCANCEL);
        }
        return true;
      case VK_PRIOR:
        step = kSrcNdxPageUp;
        break;
      case VK_NEXT:
        step = kSrcNdxPageDown;
        break;
      case VK_UP:
        step = kSrcNdxUp;
        break;
      case VK_DOWN:
        step = kSrcNdxDown;
        break;
      default:
        break;
    }
  } else if (ctrl && !alt && !shift) {
    switch (key) {
      case VK_HOME:
        step = kSrcNdxHome;
        break;
      case VK_END:
        step = kSrcNdxEnd;
        break;
      case VK_UP:
        step = kSrcNdxUp;
        break;
      case VK_DOWN:
        step = kSrcNdxDown;
        break;
      default:
        break;
    }
  }
  if (step >= 0) {
    if (down) srcndx_move(req, static_cast<SrcNdxStep>(step), 0, true);
    return true;
  }
  if (!down) return false;
  return Key_Navigate(req->hwndDialog, GetFocus(), key, 1, 0) != 0;
}

void srcndx_type_ahead(SrcNdxRequest* req) {
  // Text the dialog writes itself must not move the selection, or emptying the box after a move
  // would start a search.
  if (srcndx_writing_box) return;
  char text[kSrcNdxTitleChars] = {};
  GetDlgItemText(req->hwndDialog, kSrcNdxTitleBox, text, sizeof text);
  if (text[0] != '\0' && req->count != 0) {
    char16_t wide[kSrcNdxTitleChars];
    WStr_FromNarrowN(text, wide, kSrcNdxTitleChars - 1);
    const std::int32_t position = MasterSource_InsertPos(req->file, wide);
    // A text that sorts after every title can give a position equal to the count, where there is
    // no row; the selection then stays where it is.
    if (position >= 0 && static_cast<std::uint32_t>(position) < req->count) {
      // The box is not cleared here, since that would wipe out what the user is typing.
      srcndx_move(req, kSrcNdxGoTo, static_cast<std::uint32_t>(position), false);
    }
  }
  std::snprintf(req->lastText, sizeof req->lastText, "%s", text);
}

void srcndx_scroll(SrcNdxRequest* req, WPARAM wparam) {
  switch (LOWORD(wparam)) {
    case SB_LINEUP:
      srcndx_move(req, kSrcNdxUp, 0, true);
      break;
    case SB_LINEDOWN:
      srcndx_move(req, kSrcNdxDown, 0, true);
      break;
    case SB_PAGEUP:
      srcndx_move(req, kSrcNdxPageUp, 0, true);
      break;
    case SB_PAGEDOWN:
      srcndx_move(req, kSrcNdxPageDown, 0, true);
      break;
    case SB_TOP:
      srcndx_move(req, kSrcNdxHome, 0, true);
      break;
    case SB_BOTTOM:
      srcndx_move(req, kSrcNdxEnd, 0, true);
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      if (req->count <= req->visible) break;
      const int page =
          static_cast<int>(std::uint64_t{req->visible} * kSrcNdxScrollUnits / req->count);
      // HIWORD carries 16 bits only, which is enough because the bar's range is fixed at 10000
      // units however long the list is. The page must be computed as in srcndx_update_scroll, so
      // that the conversion back matches the one made there.
      const int position = GVX_ConvertScrollPosFromProportional(static_cast<int>(HIWORD(wparam)),
                                                                kSrcNdxScrollUnits, page);
      srcndx_move(req, kSrcNdxThumb, SrcNdx_ThumbTop(position, req->count, req->visible), true);
      break;
    }
    default:
      break;
  }
}

void srcndx_init(HWND dialog, SrcNdxRequest* req) {
  // 1. The frame around the list, the request both ways, the title box's limit.
  if (HWND frame = GetDlgItem(dialog, kSrcNdxFrame)) {
    RECT r{};
    GetWindowRect(frame, &r);
    // GetWindowRect answers in screen coordinates, while SetWindowPos expects a child's position
    // relative to the dialog. The frame then grows by 2 pixels on each side and goes to the bottom
    // of the order, behind the list.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    SetWindowPos(frame, HWND_BOTTOM, r.left - 2, r.top - 2, r.right - r.left + 4,
                 r.bottom - r.top + 4, SWP_NOACTIVATE);
  }
  req->hwndDialog = dialog;
  SetWindowLongPtr(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(req));
  req->hwndList = GetDlgItem(dialog, kSrcNdxList);
  req->hwndScroll = GetDlgItem(dialog, kSrcNdxScroll);
  // The list and the header keep the request in their own window bytes, as their procedure cannot
  // use the dialog's DWLP_USER slot.
  for (int id : {kSrcNdxList, kSrcNdxHeader}) {
    if (HWND control = GetDlgItem(dialog, id)) {
      SetWindowLongPtr(control, 0, reinterpret_cast<LONG_PTR>(req));
    }
  }
  SendDlgItemMessage(dialog, kSrcNdxTitleBox, EM_LIMITTEXT, kSrcNdxTitleChars, 0);
  // 2. The caption.
  if (req->captionId != 0) {
    SetWindowText(dialog, String_Load(req->captionId));
  } else if (req->captionText != nullptr) {
    SetWindowText(dialog, req->captionText);
  }
  // 3. The rows.
  HDC dc = GetDC(dialog);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(dialog, WM_GETFONT, 0, 0)));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(dialog, dc);
  // At least 1, since the height divides the client height below and the mouse position later.
  req->rowHeight = std::max<int>(tm.tmHeight + tm.tmExternalLeading, 1);
  req->top = 0;
  req->selRow = 0;
  req->count = MasterSource_Count(req->file);
  RECT client{};
  if (req->hwndList != nullptr) GetClientRect(req->hwndList, &client);
  const std::uint32_t fit =
      std::max<std::uint32_t>(static_cast<std::uint32_t>(std::max<LONG>(client.bottom, 0)) /
                                  static_cast<std::uint32_t>(req->rowHeight),
                              1);
  // With a client height of 330 and rows of 16, 20 rows fit; a file of 7 sources still has only 7
  // visible, which keeps visible <= count. The part of a row left at the bottom is not counted.
  req->visible = std::min(req->count, fit);
  // 4. The scroll bar, the focus.
  srcndx_update_scroll(req);
  SetFocus(GetDlgItem(dialog, kSrcNdxTitleBox));
  // 5. The start source.
  if (req->selected != 0) {
    const std::int32_t position = MasterSource_IndexOf(req->file, req->selected);
    // Comes after count, visible and rowHeight are set, which the move relies on. A source that is
    // not in the list gives a negative position, and the first row stays selected.
    if (position >= 0) srcndx_move(req, kSrcNdxGoTo, static_cast<std::uint32_t>(position), false);
  }
  // 6. The help context.
  char help[16];
  std::snprintf(
      help, sizeof help, "%lu",
      static_cast<unsigned long>(req->helpContext != 0 ? req->helpContext : kSrcNdxHelpContext));
  SetDlgItemText(dialog, kSrcNdxHelpText, help);
}

INT_PTR srcndx_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  SrcNdxRequest* req = srcndx_of(dialog);
  switch (message) {
    case WM_INITDIALOG:
      srcndx_init(dialog, reinterpret_cast<SrcNdxRequest*>(lparam));
      // FALSE keeps the focus that srcndx_init has set; TRUE would let the dialog manager choose
      // the control.
      return FALSE;
    case WM_COMMAND:
      if (req == nullptr) return FALSE;
      switch (LOWORD(wparam)) {
        case IDOK:
          // Taken before the dialog ends, because the caller reads req->selected as soon as
          // SrcNdx_Box returns.
          srcndx_take_selection(req);
          EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        case kSrcNdxTitleBox:
          if (HIWORD(wparam) == EN_CHANGE) srcndx_type_ahead(req);
          return TRUE;
        default:
          return FALSE;
      }
    case WM_KEYDOWN:
    case WM_KEYUP: {
      if (req == nullptr) return FALSE;
      const bool taken = srcndx_key(req, static_cast<UINT>(wparam), message == WM_KEYDOWN);
      // A dialog procedure's return value only says that the message was handled; the answer the
      // sender gets has to be placed in DWLP_MSGRESULT.
      SetWindowLongPtr(dialog, DWLP_MSGRESULT, taken ? 1 : 0);
      return taken ? TRUE : FALSE;
    }
    case WM_VSCROLL:
      if (req != nullptr) srcndx_scroll(req, wparam);
      return TRUE;
    case WM_SETFOCUS:
      if (req != nullptr) SetFocus(GetDlgItem(dialog, kSrcNdxTitleBox));
      return TRUE;
    case kMsgSrcNdxRepaint:
      if (req != nullptr && req->hwndList != nullptr) {
        InvalidateRect(req->hwndList, nullptr, FALSE);
        // InvalidateRect alone would wait for the next WM_PAINT from the queue; this paints before
        // the message returns.
        UpdateWindow(req->hwndList);
      }
      return TRUE;
    case kMsgSrcNdxTakeSelection:
      if (req != nullptr) srcndx_take_selection(req);
      return TRUE;
    case WM_CLOSE:
      EndDialog(dialog, 0);
      return TRUE;
    case WM_DESTROY:
      if (req != nullptr) {
        // The request belongs to the caller and outlives the windows, so it must not keep their
        // handles.
        req->hwndDialog = nullptr;
        req->hwndList = nullptr;
        req->hwndScroll = nullptr;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

// Serves both the list and the header, told apart by control id. The header only paints; keys,
// clicks and focus changes concern the list alone.
LRESULT srcndx_control_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  SrcNdxRequest* req = srcndx_of_control(window);
  const bool header = GetDlgCtrlID(window) == kSrcNdxHeader;
  switch (message) {
    case WM_PAINT:
      if (header) {
        srcndx_paint_header(window);
      } else {
        srcndx_paint_list(window, req);
      }
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_GETDLGCODE:
      // Without DLGC_WANTALLKEYS the dialog manager would take the arrows, Enter and Escape for
      // itself. The list receives them instead and forwards them to the dialog, where srcndx_key
      // decides.
      return header ? DLGC_STATIC : DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
    case WM_KEYUP:
      if (!header && req != nullptr && req->hwndDialog != nullptr) {
        SendMessage(req->hwndDialog, message, wparam, lparam);
      }
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (header || req == nullptr || req->hwndDialog == nullptr || req->rowHeight <= 0) return 0;
      // Read as a signed number: a negative y would otherwise become a large row.
      const int y = static_cast<short>(HIWORD(lparam));
      if (y < 0) return 0;
      const std::uint32_t row = static_cast<std::uint32_t>(y / req->rowHeight);
      // The blank area below the last row selects nothing. With rows of 16, a click at y 50 is row
      // 3, which is ignored when only 3 rows are in view.
      if (row >= req->visible) return 0;
      if (message == WM_LBUTTONDBLCLK) {
        // The first click of the pair has already arrived as WM_LBUTTONDOWN and selected the row,
        // so OK takes the right one.
        srcndx_press(req->hwndDialog, IDOK);
        return 0;
      }
      // A click cannot scroll, so the row is set directly without srcndx_move and two rows are
      // repainted at most.
      if (row != req->selRow) {
        srcndx_invalidate_row(req, req->selRow);
        req->selRow = row;
        srcndx_invalidate_row(req, row);
      }
      srcndx_set_box(req, "");
      SetFocus(window);
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // The focus frame is drawn only while the list has the focus, so the selected row is painted
      // again on each change.
      if (!header && req != nullptr) srcndx_invalidate_row(req, req->selRow);
      return 0;
    default:
      return DefWindowProc(window, message, wparam, lparam);
  }
}

}  // namespace

// Each step becomes a distance d for the top and a wanted row e. The top is kept within 0 and n -
// v, the row within 0 and v - 1. Signed 64-bit values let a distance go below 0 or past the end
// before it is cut. An empty view is left alone.
bool SrcNdx_Move(SrcNdxView& view, SrcNdxStep step, std::uint32_t position) {
  if (view.count == 0 || view.visible == 0) return false;
  const std::int64_t t = view.top;
  const std::int64_t s = view.sel;
  const std::int64_t v = view.visible;
  const std::int64_t n = view.count;
  const std::int64_t q = position;
  // A window of one row still pages by one row.
  const std::int64_t page = std::max<std::int64_t>(v - 1, 1);
  std::int64_t d = 0;
  std::int64_t e = s;
  switch (step) {
    case kSrcNdxPageUp:
      d = -page;
      break;
    case kSrcNdxPageDown:
      d = page;
      break;
    case kSrcNdxEnd:
      d = n;
      e = v - 1;
      break;
    case kSrcNdxHome:
      d = -t;
      e = 0;
      break;
    case kSrcNdxUp:
      d = -1;
      break;
    case kSrcNdxDown:
      d = 1;
      break;
    case kSrcNdxGoTo:
      d = q - t - s;
      break;
    case kSrcNdxThumb:
      d = q - t;
      break;
  }
  // A position already in view moves only the selection: with top 40 and 20 rows, position 45
  // selects row 5 and nothing scrolls.
  if (step == kSrcNdxGoTo && q - t >= 0 && q - t < v) {
    view.sel = static_cast<std::uint32_t>(q - t);
    return false;
  }
  std::int64_t g = t;
  if (d > 0) {
    // Down walks through the view first and scrolls by one only from the last row; Up does the
    // same in the other direction.
    if (step == kSrcNdxDown && e < v - 1) {
      ++e;
    } else if (t + v >= n) {
      // The list already stands at its end, so Page Down moves the selection to the last row. Down
      // leaves it there, being on that row already.
      if (step != kSrcNdxDown) e = v - 1;
    } else {
      // Top 85 with 10 of 100 rows in view and a page of 9 would give 94; it is cut to 90, so that
      // the last view is full. The selection keeps its row.
      g = std::min(t + d, n - v);
    }
  } else {
    if (step == kSrcNdxUp && e > 0) {
      --e;
    } else {
      g = std::max<std::int64_t>(t + d, 0);
      // A Page Up that still scrolls keeps the selected row; one at the very top moves the
      // selection to the first row.
      if (t == 0 && e > 0 && (step == kSrcNdxPageUp || step == kSrcNdxHome)) e = 0;
    }
  }
  // The row follows from the top actually reached. From top 0, row 2, with 10 of 100 in view,
  // position 50 gives top 48 and row 2; position 97 would need top 95, is cut to 90, and lands on
  // row 7.
  if (step == kSrcNdxGoTo && d != 0) e = q - g;
  e = std::clamp<std::int64_t>(e, 0, v - 1);
  view.top = static_cast<std::uint32_t>(g);
  view.sel = static_cast<std::uint32_t>(e);
  return g != t;
}

// Measured against the highest possible top, not the count, so the last view reaches 10000
// exactly: 1000 sources with 20 in view have a range of 980, and top 490 gives 5000.
int SrcNdx_ScrollPosition(std::uint32_t top, std::uint32_t count, std::uint32_t visible) {
  if (count <= visible) return 0;
  const std::uint64_t range = count - visible;
  return static_cast<int>(std::min<std::uint64_t>(top, range) * kSrcNdxScrollUnits / range);
}

// The inverse of SrcNdx_ScrollPosition: 5000 units over a range of 980 give top 490. Positions
// outside 0 to 10000 are cut to the ends, so the result never passes count - visible.
std::uint32_t SrcNdx_ThumbTop(int position, std::uint32_t count, std::uint32_t visible) {
  if (count <= visible || position <= 0) return 0;
  const std::uint64_t range = count - visible;
  const std::uint64_t p = std::min(position, kSrcNdxScrollUnits);
  return static_cast<std::uint32_t>(p * range / kSrcNdxScrollUnits);
}

void SrcNdx_Register() {
  WNDCLASS wc{};
  // Without this style Windows would send no WM_LBUTTONDBLCLK, and a double click on a row could
  // not act as OK.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = srcndx_control_proc;
  // Room for the request pointer at offset 0, where srcndx_init writes it and srcndx_of_control
  // reads it.
  wc.cbWndExtra = static_cast<int>(sizeof(LONG_PTR));
  wc.hInstance = Instance();
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = nullptr;
  wc.lpszClassName = kSrcNdxClass;
  Class_Register(&wc);
}

// Clears everything first, so the caption, the help context and the handles start empty; a caller
// sets its own caption or help context after this call.
void SrcNdx_InitRequest(SrcNdxRequest* req, HWND parent, FamilyFile* file, std::uint32_t start) {
  *req = SrcNdxRequest{};
  req->size = kSrcNdxRequestSize;
  req->tag = kSrcNdxRequestTag;
  req->file = file;
  req->parent = parent;
  req->selected = start;
}

int SrcNdx_Box(SrcNdxRequest* req) {
  // Size and tag are fixed stamps, not computed from the struct. A request that did not go through
  // SrcNdx_InitRequest is turned away unless it carries both.
  if (req == nullptr || req->size != kSrcNdxRequestSize || req->tag != kSrcNdxRequestTag ||
      req->file == nullptr) {
    return 0;
  }
  if (MasterSource_Count(req->file) == 0) return 0;
  // The class has to exist before the dialog is created from its template, or its list and header
  // controls could not be made.
  SrcNdx_Register();
  return static_cast<int>(GvxDlg_Box(kSrcNdxTemplate, req->parent, nullptr, srcndx_proc,
                                     reinterpret_cast<LPARAM>(req)));
}
