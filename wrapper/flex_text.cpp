/*
 * Implements a child control that draws word-wrapped text in its own or its parent's font and
 * measures the height that text needs. WM_CREATE allocates a record and stores its address in the
 * window's extra bytes; painting, setters and getters fetch it from there, and WM_DESTROY frees
 * it. FlexText_Initialize must register the class before such a window is created. The setters
 * change the record without invalidating the window, so the caller has to request the repaint.
 * Creation and painting run inside error frames, which keeps an error unwind from crossing the
 * window procedure.
 */
#include "wrapper/flex_text.h"

#include <cstring>

#include "platform/win/cursor.h"
#include "platform/win/dc.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/text.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/color_table.h"
#include "wrapper/dc_wrappers.h"
#include "wrapper/error.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/memory.h"
#include "wrapper/window_internal.h"

namespace {

constexpr int kLabelFlexText = 37;
constexpr ErrorCode kErrRecordMemory = 614;
constexpr int kWindowBytes = 28;
constexpr std::uint16_t kTag = 0x5446;
// DT_NOPREFIX draws '&' as itself instead of underlining the next character.
constexpr UINT kFormat = DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX;
constexpr int kColorButtonText = 18;
constexpr int kColorWindowText = 8;
// Character clipping precision of a font request.
constexpr DWORD kClipCharacterPrecis = 1;

// The control's state; the window keeps its address in its first extra bytes.
struct FlexTextRecord {
  std::uint16_t size;
  std::uint16_t tag;
  HWND window;
  DWORD style;  // at creation; bit 0 centres the text
  HFONT font;   // own font, null for the parent's
  int color_set;
  COLORREF color;
  char* text;  // own copy, null when empty
};

ATOM class_atom = 0;

// Gives null before WM_CREATE has stored the record, after on_destroy has cleared it, and when the
// tag does not match; callers treat all three as having nothing to do.
FlexTextRecord* record_of(HWND window) {
  auto* r = reinterpret_cast<FlexTextRecord*>(GetWindowLongPtr(window, 0));
  return r != nullptr && r->tag == kTag ? r : nullptr;
}

UINT format_of(const FlexTextRecord& r) { return kFormat | ((r.style & 1) ? DT_CENTER : 0); }

// The parent is asked anew on each use, so a change of its font is picked up. The reply may be
// null, in which case callers leave the font already in the device context. A parent's font is
// borrowed and must not be deleted here.
HFONT font_of(const FlexTextRecord& r) {
  if (r.font != nullptr) return r.font;
  return reinterpret_cast<HFONT>(SendMessage(GetParent(r.window), WM_GETFONT, 0, 0));
}

// Null for an empty text.
char* copy_text(const char* text) {
  if (text == nullptr || text[0] == 0) return nullptr;
  const std::size_t n = std::strlen(text);
  auto* copy = static_cast<char*>(Far_Alloc(n + 1, kErrHeapExhausted));
  std::memcpy(copy, text, n + 1);
  return copy;
}

// The record lets go of the text before it is freed, so it does not hold a dangling pointer. The
// local void* exists because Far_Free takes the address of one.
void free_text(FlexTextRecord& r) {
  void* p = r.text;
  r.text = nullptr;
  Far_Free(&p);
}

void on_destroy(HWND window) {
  FlexTextRecord* r = record_of(window);
  if (r == nullptr) return;
  // Cleared first, so a later message, or a second call after a failed creation, finds no record
  // and cannot free it twice.
  SetWindowLongPtr(window, 0, 0);
  if (r->font != nullptr) DeleteObject(r->font);
  free_text(*r);
  void* p = r;
  Far_Free(&p);
}

LRESULT on_create(HWND window, const CREATESTRUCT* cs) {
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    auto* r = static_cast<FlexTextRecord*>(Far_Alloc(sizeof(FlexTextRecord), kErrRecordMemory));
    *r = FlexTextRecord{sizeof(FlexTextRecord),        kTag,    window,
                        static_cast<DWORD>(cs->style), nullptr, 0,
                        Color(kColorButtonText),       nullptr};
    // Stored before the text is copied: if that allocation raises, on_destroy can still find the
    // record and free it.
    SetWindowLongPtr(window, 0, reinterpret_cast<LONG_PTR>(r));
    r->text = copy_text(cs->lpszName);
  });
  if (code == 0) return 0;
  // The creation fails: nothing of the control may stay behind.
  on_destroy(window);
  // Answering WM_CREATE with -1 makes the window's creation fail, so its creator gets a null
  // handle.
  return -1;
}

void on_paint(HWND window) {
  ErrorFrame frame;
  // The code from Run is dropped: an error while painting ends this paint and goes no further.
  frame.Run([&] {
    PaintScope scope(window);
    HDC dc = scope.dc();
    FlexTextRecord* r = record_of(window);
    // This leaves only the lambda; PaintScope is already constructed, so its destructor still
    // runs.
    if (r == nullptr || dc == nullptr) return;
    // Until FlexText_SetColor is called, the colour table is read at each paint and the colour
    // stored at creation is not used.
    SetTextColor(dc, r->color_set ? r->color : Color(kColorWindowText));
    HGDIOBJ old = nullptr;
    if (HFONT font = font_of(*r)) old = SelectObject(dc, font);
    if (r->text != nullptr) {
      RECT client{};
      GetClientRect(window, &client);
      SetBkMode(dc, TRANSPARENT);
      DrawText(dc, r->text, -1, &client, format_of(*r));
    }
    // The earlier font goes back in, so the control's font is not left selected when it is later
    // deleted.
    if (old != nullptr) SelectObject(dc, old);
  });
}

}  // namespace

ATOM FlexText_Initialize() {
  WNDCLASS wc{};
  // The class sets no background brush, so default processing does not erase behind the text.
  wc.style = CS_PARENTDC;
  wc.lpfnWndProc = FlexText_WndProc;
  wc.cbWndExtra = kWindowBytes;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = Label(kLabelFlexText);
  return register_class_once(&class_atom, wc);
}

// Nothing is unregistered; class_atom keeps its value.
void FlexText_Uninitialize() {}

void FlexText_SetText(HWND window, const char* text) {
  FlexTextRecord* r = record_of(window);
  if (r == nullptr) return;
  // Copied before the old text is freed, so text may be the pointer FlexText_GetText returned, and
  // a failed allocation that unwinds leaves the old text in place.
  char* copy = copy_text(text);
  free_text(*r);
  r->text = copy;
}

// The result is never null. It points into the record and is valid only until the next
// FlexText_SetText or the window's destruction.
const char* FlexText_GetText(HWND window) {
  const FlexTextRecord* r = record_of(window);
  return r != nullptr && r->text != nullptr ? r->text : "";
}

void FlexText_SetColor(HWND window, COLORREF color) {
  FlexTextRecord* r = record_of(window);
  if (r == nullptr) return;
  r->color = color;
  r->color_set = 1;
}

void FlexText_SetFont(HWND window, const char* face, int points, BOOL bold, BOOL italic,
                      BOOL underline) {
  FlexTextRecord* r = record_of(window);
  if (r == nullptr) return;
  if (r->font != nullptr) {
    DeleteObject(r->font);
    // Cleared so that an unwind out of Font_Create does not leave the deleted handle in the
    // record.
    r->font = nullptr;
  }
  // Converts points to pixels at 96 per inch, rounded to nearest and negated: 10 points give 996 /
  // -72 = -13, 11 give 1092 / -72 = -15. A negative height asks for character height rather than
  // cell height.
  r->font = Font_Create((points * 96 + 36) / -72, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL,
                        italic ? 1 : 0, underline ? 1 : 0, 0, ANSI_CHARSET, OUT_TT_PRECIS,
                        kClipCharacterPrecis, PROOF_QUALITY, DEFAULT_PITCH, face);
  SendMessage(window, WM_SETFONT, reinterpret_cast<WPARAM>(r->font), FALSE);
}

void FlexText_FitRect(HWND window, RECT* rect) {
  *rect = RECT{};
  FlexTextRecord* r = record_of(window);
  if (r == nullptr) return;
  GetClientRect(window, rect);
  // DT_CALCRECT with word breaks keeps the client width and moves the bottom down to fit the text.
  // Without a device context the rectangle stays at zero height.
  rect->bottom = rect->top;
  HDC dc = GetDC(window);
  if (dc == nullptr) return;
  HGDIOBJ old = nullptr;
  if (HFONT font = font_of(*r)) old = SelectObject(dc, font);
  // Uses the same font and format as on_paint, so lines break where they will when drawn.
  DrawText(dc, r->text != nullptr ? r->text : "", -1, rect, format_of(*r) | DT_CALCRECT);
  if (old != nullptr) SelectObject(dc, old);
  ReleaseDC(window, dc);
}

int FlexText_FitHeight(HWND window) {
  RECT r{};
  FlexText_FitRect(window, &r);
  return r.bottom - r.top;
}

// Null means the parent's font is in use. The record keeps ownership, so the caller must not
// delete the handle.
HFONT FlexText_GetFont(HWND window) {
  const FlexTextRecord* r = record_of(window);
  return r != nullptr ? r->font : nullptr;
}

LRESULT FlexText_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      return on_create(window, reinterpret_cast<const CREATESTRUCT*>(lparam));
    case WM_DESTROY:
      on_destroy(window);
      return 0;
    case WM_PAINT:
      on_paint(window);
      return 0;
    // The font in wparam is ignored: only FlexText_SetFont changes the control's own font, and
    // this message at most triggers a repaint.
    case WM_SETFONT:
      if (lparam) InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_LBUTTONDOWN:
      // The parent receives the control's id in the low word and kFlexTextClicked in the high
      // word. SendMessage waits, so the parent has handled the click before default processing
      // runs.
      SendMessage(GetParent(window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), kFlexTextClicked),
                  reinterpret_cast<LPARAM>(window));
      return DefWindowProc(window, message, wparam, lparam);
    default:
      return DefWindowProc(window, message, wparam, lparam);
  }
}
