/*
 * Puts one scrapbook item on screen with two window classes: a cell that paints the border,
 * number, caption and selection frame, and a child control inside it that draws the thumbnail. The
 * cell passes its own creation data on to the control, and ScrapCell_SetItem later updates both,
 * because each paints from its own copy of the item. Each window keeps a heap record in its extra
 * bytes from WM_CREATE to WM_DESTROY. Mouse input on the control goes up to the cell, which
 * reports it to the parent scrapbook and leaves its own selection unchanged. Both classes must be
 * registered before a cell is created.
 */
#include "app/scrapbook/view/scrap_cell.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "app/records/fact_display.h"
#include "app/scrapbook/attach_draw.h"
#include "app/scrapbook/attach_ops.h"
#include "app/scrapbook/menus_object.h"
#include "app/scrapbook/view/scrap_view.h"
#include "app/shell/controls/bm_button.h"
#include "app/store/attachment.h"
#include "app/store/field_table.h"
#include "app/views/draw/draw_ctx.h"
#include "platform/usage/usage.h"
#include "platform/win/bitmap.h"
#include "platform/win/cursor.h"
#include "platform/win/dc.h"
#include "platform/win/focus.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/input.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/pen_brush.h"
#include "platform/win/rect.h"
#include "platform/win/shapes.h"
#include "platform/win/text.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/bitmaps.h"
#include "wrapper/error.h"
#include "wrapper/g32.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/window_wrappers.h"

namespace {

// These labels name the window classes, so registering, creating and unregistering must use the
// same numbers.
constexpr int kLabelAttachClass = 22;
constexpr int kLabelCellClass = 23;
constexpr const char* kCapFull = "GVXBmpScrapCapFull";
constexpr const char* kCapEmpty = "GVXBmpScrapCapEmpty";
// Caption button: visible child that passes its focus on, drawn from one picture.
constexpr DWORD kCaptionButtonStyle = 0x50000004 | kBmsFromPicture;

// Errors inside a cell's handlers end that message only.
template <typename Work>
void guarded(Work&& work) {
  ErrorFrame frame;
  if (frame.Run(work) != 0) ErrorClear();
}

HWND scrapbook_of(HWND cell) { return GetParent(cell); }

// Posted, not sent: the scrapbook handles the move only when messages are next pumped, after the
// calling code has gone on.
void post_goto(const ScrapCell* c) {
  PostMessage(scrapbook_of(c->window), kMsgScrapGoTo, c->position, 0);
}

// Returning -1 makes CreateWindowEx destroy the window and return null, so a cell without its
// attachment control never comes into being.
LRESULT cell_create(HWND window, const CREATESTRUCT* cs) {
  const auto* init = static_cast<const ScrapCellCreate*>(cs->lpCreateParams);
  if (init == nullptr) return -1;
  auto* c = new ScrapCell{};
  c->size = sizeof *c;
  c->tag = kScrapCellTag;
  c->window = window;
  // Stored before the children are made, so that messages arriving meanwhile find the record and a
  // failed creation still has it freed by WM_DESTROY.
  SetWindowLongPtr(window, 0, reinterpret_cast<LONG_PTR>(c));
  c->control_id = init->control_id;
  c->file = init->file;
  c->position = init->position;
  c->attachment = init->attachment;
  c->caption_font = init->caption_font;
  c->border = init->border;
  // PS_INSIDEFRAME keeps the whole 3-pixel line within the rectangle; a centred pen would lose
  // part of it at the client edge.
  c->selection_pen = CreatePen(PS_INSIDEFRAME, 3, RGB(0, 0, 0));
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    // The control reads the same creation data as the cell and copies what it needs during this
    // call. It starts with no size and gets one from the cell's WM_SIZE.
    c->attach_control =
        CreateWindowEx(0, Label(kLabelAttachClass), "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, window,
                       nullptr, Instance(), const_cast<ScrapCellCreate*>(init));
    // The button's window text is the name of its picture. A null button does not by itself fail
    // the creation, so later uses test the handle.
    c->caption_button = CreateWindowEx(
        0, "BMButton", ScrapCell_CaptionPicture(c->file, c->attachment), kCaptionButtonStyle, 0, 0,
        17, 19, window, reinterpret_cast<HMENU>(static_cast<std::intptr_t>(kScrapCaptionButton)),
        Instance(), nullptr);
  });
  if (code != 0 || c->attach_control == nullptr) {
    ErrorClear();
    return -1;
  }
  return 0;
}

// The slot is cleared first, so that messages still to come, such as WM_NCDESTROY, go to
// DefWindowProc and not to a freed record. The pen belongs to the cell; the caption font and the
// border bitmap are borrowed and are left alone.
void cell_destroy(HWND window, ScrapCell* c) {
  SetWindowLongPtr(window, 0, 0);
  if (c->selection_pen != nullptr) DeleteObject(c->selection_pen);
  delete c;
}

// A 200 x 180 cell gives the control 180 x 122 at (10, 12), ending at 134, just above the caption
// line at 138. The button then stands at (171, 148). These offsets must stay in step with those in
// cell_paint.
void cell_size(ScrapCell* c, int w, int h) {
  if (c->attach_control != nullptr) MoveWindow(c->attach_control, 10, 12, w - 20, h - 58, TRUE);
  if (c->caption_button != nullptr) MoveWindow(c->caption_button, w - 29, h - 32, 17, 19, TRUE);
}

std::string caption_of(FamilyFile* file, std::uint32_t attachment) {
  // Attachment 0 stands for an empty cell; it and a missing text both give an empty caption.
  if (file == nullptr || attachment == 0) return {};
  const char* text = Rec_GetFieldText(file, attachment, ATTCH_CAPTION);
  return text != nullptr ? text : "";
}

void cell_paint(HWND window, ScrapCell* c) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  // Checked after BeginPaint, because BeginPaint validates the update region; leaving without it
  // would bring WM_PAINT back endlessly.
  if (!Paint_Allowed()) {
    EndPaint(window, &ps);
    return;
  }
  RECT client;
  GetClientRect(window, &client);
  // The cell stands on the white page; the parent leaves its area to it.
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  RECT inner = {client.left + 5, client.top + 5, client.right - 5, client.bottom - 5};
  if (c->border != nullptr) {
    // Centred in the inner rectangle, as the masked bitmap centres itself.
    BITMAP info{};
    GetObject(c->border, sizeof info, &info);
    HDC border_dc = CreateCompatibleDC(dc);
    HGDIOBJ old_bitmap = SelectObject(border_dc, c->border);
    // With a client width of 200 the inner width is 190, so a bitmap 180 wide starts at 5 + (190 -
    // 180) / 2 = 10. The copy is opaque, which suits a border already laid on white, as
    // ScrapCell_ComposeBorder returns it.
    BitBlt(dc, inner.left + (inner.right - inner.left - info.bmWidth) / 2,
           inner.top + (inner.bottom - inner.top - info.bmHeight) / 2, info.bmWidth, info.bmHeight,
           border_dc, 0, 0, SRCCOPY);
    // A bitmap can be selected into only one DC at a time, so it is released here for the next
    // paint.
    SelectObject(border_dc, old_bitmap);
    DeleteDC(border_dc);
  }
  HGDIOBJ old_font = c->caption_font != nullptr ? SelectObject(dc, c->caption_font) : nullptr;
  const int old_mode = SetBkMode(dc, TRANSPARENT);
  char number[16];
  // Positions run 9 ahead of the printed numbers: position 12 prints as "3.". The number also
  // appears in an empty cell.
  std::snprintf(number, sizeof number, "%d.", static_cast<int>(c->position) - 9);
  const int height = client.bottom - client.top;
  TextOut(dc, 11, height - 42, number, static_cast<int>(std::char_traits<char>::length(number)));
  if (c->attachment != 0) {
    SIZE extent{};
    GetTextExtentPoint32(dc, number, static_cast<int>(std::char_traits<char>::length(number)),
                         &extent);
    // The number is drawn from x = 11, so the caption begins 3 pixels after it and stops just
    // short of the button at width - 29. DrawText clips lines that do not fit, and DT_NOPREFIX
    // prints an ampersand as it is.
    RECT text = {extent.cx + 14, height - 42, client.right - 30, height - 8};
    const std::string caption = caption_of(c->file, c->attachment);
    DrawText(dc, caption.c_str(), static_cast<int>(caption.size()), &text,
             DT_WORDBREAK | DT_NOPREFIX);
  }
  SetBkMode(dc, old_mode);
  if (old_font != nullptr) SelectObject(dc, old_font);
  // Drawn last so that it lies over the rest; the hollow brush keeps Rectangle from filling over
  // the cell's content.
  if (c->selected != 0) {
    HGDIOBJ old_pen = SelectObject(dc, c->selection_pen);
    HGDIOBJ old_brush = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
    Rectangle(dc, client.left, client.top, client.right, client.bottom);
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
  }
  EndPaint(window, &ps);
}

void cell_double_click(ScrapCell* c, WPARAM keys) {
  // An empty cell has nothing to open, so only the move is posted. A filled one needs no post
  // here, as the first click of the pair already arrived as WM_LBUTTONDOWN and made it.
  if (c->attachment == 0) {
    post_goto(c);
    return;
  }
  const ScrapbookView* view = Scrapbook_ViewOf(scrapbook_of(c->window));
  RECT client;
  GetClientRect(c->window, &client);
  // A picture's verb 0 (and -1 with Ctrl) opens the picture viewer; embedded objects run their
  // own verbs.
  Attch_DoVerb(c->file, c->attachment, view != nullptr ? Scrapbook_Frame(view) : nullptr, c->window,
               &client, (keys & MK_CONTROL) != 0 ? kAttchVerbShow : 0, 0, 0);
}

void cell_right_click(ScrapCell* c, LPARAM lparam) {
  Aq_record_feature("Rt Mouse Click");
  // Posted before the read-only check, so a right click moves to the item even where no menu
  // follows.
  post_goto(c);
  HWND scrapbook = scrapbook_of(c->window);
  const ScrapbookView* view = Scrapbook_ViewOf(scrapbook);
  if (view == nullptr || view->read_only != 0) return;
  // The casts to short keep the sign: a low word of 0xFFFE becomes -2, not 65534. The point is
  // then mapped to the scrapbook, the window handed to the menu.
  POINT point = {static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
  Point_WindowToParent(c->window, &point);
  Ole_TrackObjectMenu(&view->head, c->file, c->attachment, scrapbook, point.x, point.y);
}

}  // namespace

// Null before WM_CREATE has stored the record and after WM_DESTROY has cleared it. The tag turns
// away windows whose record is of another kind, such as the attachment control.
ScrapCell* ScrapCell_Of(HWND cell) {
  if (cell == nullptr) return nullptr;
  auto* c = reinterpret_cast<ScrapCell*>(GetWindowLongPtr(cell, 0));
  return c != nullptr && c->tag == kScrapCellTag ? c : nullptr;
}

// Returns a constant name, which the caller must not free.
const char* ScrapCell_CaptionPicture(FamilyFile* file, std::uint32_t attachment) {
  return file != nullptr && attachment != 0 && Attch_HasDetails(file, attachment) ? kCapFull
                                                                                  : kCapEmpty;
}

int ScrapCell_SetItem(HWND cell, FamilyFile* file, std::uint32_t attachment, std::uint16_t position,
                      bool repaint) {
  ScrapCell* c = ScrapCell_Of(cell);
  if (c == nullptr) return 1;
  // Only an empty cell that stays empty at the same place is skipped. Setting the same nonzero
  // attachment again goes through, so a changed caption or details picture is picked up.
  if (c->file == file && attachment == 0 && c->attachment == 0 && c->position == position) return 1;
  c->file = file;
  c->attachment = attachment;
  c->position = position;
  if (c->caption_button != nullptr)
    BmButton_SetText(c->caption_button, ScrapCell_CaptionPicture(file, attachment));
  // Without repaint the cell and the control hold the new item but show the old one until
  // something invalidates them.
  if (repaint) InvalidateRect(cell, nullptr, TRUE);
  AttachCtl_SetItem(c->attach_control, file, attachment, position, repaint);
  return 1;
}

void ScrapCell_Select(HWND cell, bool repaint) {
  ScrapCell* c = ScrapCell_Of(cell);
  if (c == nullptr) return;
  // Focus is taken only while the program is active. It brings key presses to the cell, which
  // hands them on to the scrapbook.
  if (Task_IsActive()) SetFocus(cell);
  c->selected = 1;
  // The frame is drawn by the cell's paint, so that it survives every repaint of the page.
  InvalidateRect(cell, nullptr, FALSE);
  if (repaint) UpdateWindow(cell);
}

void ScrapCell_Deselect(HWND cell, bool repaint) {
  ScrapCell* c = ScrapCell_Of(cell);
  if (c == nullptr) return;
  if (c->selected != 0) {
    c->selected = 0;
    // The next paint fills the cell with white and so removes the frame. A cell that was not
    // selected is not invalidated, and UpdateWindow then has nothing to do unless another change
    // is pending.
    InvalidateRect(cell, nullptr, TRUE);
  }
  if (repaint) UpdateWindow(cell);
}

LRESULT ScrapCell_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // WM_CREATE comes before the lookup because no record exists yet; other messages without a
  // record get the default handling.
  if (message == WM_CREATE) return cell_create(window, reinterpret_cast<CREATESTRUCT*>(lparam));
  ScrapCell* c = ScrapCell_Of(window);
  if (c == nullptr) return DefWindowProc(window, message, wparam, lparam);
  switch (message) {
    case WM_DESTROY:
      cell_destroy(window, c);
      return 0;
    case WM_SIZE:
      cell_size(c, LOWORD(lparam), HIWORD(lparam));
      return 0;
    case WM_ERASEBKGND:
      // Claims the erase as done, since cell_paint fills the whole client area itself; erasing
      // here too would flicker.
      return 1;
    case WM_PAINT:
      guarded([&] { cell_paint(window, c); });
      return 0;
    case WM_LBUTTONDOWN:
      guarded([&] { post_goto(c); });
      return 0;
    case WM_LBUTTONDBLCLK:
      guarded([&] { cell_double_click(c, wparam); });
      return 0;
    case WM_RBUTTONDOWN:
      guarded([&] { cell_right_click(c, lparam); });
      return 0;
    case WM_COMMAND:
      // A high word of 0 is the click notification. Both messages are posted, so they keep their
      // order: the scrapbook moves to this item before it gets the item-info command, which
      // carries the cell's window.
      if (LOWORD(wparam) == kScrapCaptionButton && HIWORD(wparam) == 0) {
        guarded([&] {
          post_goto(c);
          PostMessage(scrapbook_of(window), WM_COMMAND, kCmdScrapItemInfo,
                      reinterpret_cast<LPARAM>(window));
        });
      }
      return 0;
    case WM_KEYDOWN:
      // Sent, so the scrapbook has dealt with the key before the cell returns.
      guarded([&] { SendMessage(scrapbook_of(window), WM_KEYDOWN, wparam, lparam); });
      return 0;
    default:
      return DefWindowProc(window, message, wparam, lparam);
  }
}

// ---- The attachment control ----

namespace {

AttachCtl* attach_of(HWND control) {
  if (control == nullptr) return nullptr;
  auto* a = reinterpret_cast<AttachCtl*>(GetWindowLongPtr(control, 0));
  return a != nullptr && a->tag == kAttachCtlTag ? a : nullptr;
}

void attach_paint(HWND window, AttachCtl* a) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  // With no item or a type of 0 nothing is drawn, and the class's white brush, applied when the
  // background is erased, leaves the area blank.
  if (Paint_Allowed() && a->file != nullptr && a->attachment != 0 &&
      Attch_GetType(a->file, a->attachment, ATTCH_TYPE) != 0) {
    RECT client;
    GetClientRect(window, &client);
    // The device wraps the paint DC, so the order matters: end the drawing context, free the
    // device, and only then let EndPaint release the DC.
    G32Device* device = G32_AllocateDC(dc);
    DrawCtx ctx{};
    DrawCtx_Begin(&ctx, device, device, 1, nullptr, 0);
    Attch_Draw(a->file, a->attachment, &ctx, &client, kDrawThumbnail | kFitNoEnlarge);
    DrawCtx_End(&ctx);
    G32_FreeDC(device);
  }
  EndPaint(window, &ps);
}

}  // namespace

int AttachCtl_SetItem(HWND control, FamilyFile* file, std::uint32_t attachment,
                      std::uint16_t position, bool repaint) {
  AttachCtl* a = attach_of(control);
  if (a == nullptr) return 1;
  a->file = file;
  a->attachment = attachment;
  a->position = position;
  // Erasing is asked for because a smaller new picture would otherwise leave parts of the old one
  // around it.
  if (repaint) InvalidateRect(control, nullptr, TRUE);
  return 1;
}

LRESULT AttachCtl_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CREATE) {
    const auto* init = static_cast<const ScrapCellCreate*>(
        reinterpret_cast<CREATESTRUCT*>(lparam)->lpCreateParams);
    if (init == nullptr) return -1;
    auto* a = new AttachCtl{};
    a->size = sizeof *a;
    a->tag = kAttachCtlTag;
    a->window = window;
    a->file = init->file;
    a->position = init->position;
    a->attachment = init->attachment;
    a->caption_font = init->caption_font;
    a->owner_is_individual = init->owner_is_individual;
    SetWindowLongPtr(window, 0, reinterpret_cast<LONG_PTR>(a));
    return 0;
  }
  AttachCtl* a = attach_of(window);
  if (a == nullptr) return DefWindowProc(window, message, wparam, lparam);
  switch (message) {
    case WM_DESTROY:
      SetWindowLongPtr(window, 0, 0);
      delete a;
      return 0;
    case WM_PAINT:
      guarded([&] { attach_paint(window, a); });
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // The coordinates stay relative to the control, which does no harm because the cell's
      // handlers for these two messages do not read them.
      SendMessage(GetParent(window), message, wparam, lparam);
      return 0;
    case WM_RBUTTONDOWN: {
      Aq_record_feature("Rt Mouse Click");
      POINT point = {static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
      // The cell places its menu by this point, so it must be in the cell's coordinates: with the
      // control at (10, 12), a click at (5, 7) is sent as (15, 19).
      Point_WindowToParent(window, &point);
      SendMessage(GetParent(window), WM_RBUTTONDOWN, wparam, MAKELPARAM(point.x, point.y));
      return 0;
    }
    default:
      return DefWindowProc(window, message, wparam, lparam);
  }
}

namespace {

// Global classes: the program registers them as it starts, before its instance is known, and
// the view finds them by name whatever instance it creates them with.
void register_class(int label, WNDPROC procedure, HBRUSH background) {
  WNDCLASS wc{};
  // Without CS_DBLCLKS Windows would send a second WM_LBUTTONDOWN in place of WM_LBUTTONDBLCLK,
  // and items could not be opened by double click.
  wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
  wc.lpfnWndProc = procedure;
  // Room for the record pointer that both window procedures keep at offset 0.
  wc.cbWndExtra = sizeof(void*);
  wc.hInstance = Instance();
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = background;
  wc.lpszClassName = Label(label);
  Class_Register(&wc);
}

}  // namespace

// Lays a border on white and returns a new bitmap, which the caller must delete; null for a null
// handle or one that is no bitmap.
HBITMAP ScrapCell_ComposeBorder(HBITMAP border) {
  BITMAP info{};
  if (border == nullptr || GetObject(border, sizeof info, &info) == 0) return nullptr;
  // The result is half as wide as the source: 300 x 150 gives 150 x 150.
  const RECT whole = {0, 0, info.bmWidth / 2, info.bmHeight};
  HDC screen = GetDC(nullptr);
  // Made compatible with the screen, because a fresh memory DC holds a monochrome bitmap and would
  // yield another.
  HBITMAP composed = CreateCompatibleBitmap(screen, whole.right, whole.bottom);
  HDC dc = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, composed);
  FillRect(dc, &whole, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  Bitmap_PaintWithMask(dc, border, 1, 0, &whole);
  // Deselected before it is returned, so that the caller can select it into a DC of its own.
  SelectObject(dc, old);
  DeleteDC(dc);
  return composed;
}

// No background brush: the cell paints its whole area, while the attachment control relies on a
// white one.
void Scrapbook_RegisterClass() { register_class(kLabelCellClass, ScrapCell_WndProc, nullptr); }

void AttachCtl_RegisterClass() {
  register_class(kLabelAttachClass, AttachCtl_WndProc,
                 static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}

// UnregisterClass fails while a window of the class still exists, so the cells and their controls
// must be destroyed first.
void Scrapbook_UnregisterClasses() {
  UnregisterClass(Label(kLabelCellClass), Instance());
  UnregisterClass(Label(kLabelAttachClass), Instance());
}
