/*
 * Joins a box window and a caption window into one control, and adapts the system button in two
 * ways. Creating a flexible button stores a record in its window slot 0 and builds both parts;
 * later messages find the parts through that record, and presses, focus and check messages go on
 * to the box. The box answers through WM_COMMAND and kFlexHitTest, so the two window procedures
 * rely on each other. The superclass indexes are set at registration, which must therefore come
 * before the first such button is created.
 */
#include "app/shell/controls/flex_buttons.h"

#include <cstdint>
#include <initializer_list>

#include "app/shell/controls/gvx_window.h"
#include "platform/win/button.h"
#include "platform/win/cursor.h"
#include "platform/win/dc.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/rect.h"
#include "platform/win/shapes.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/flex_text.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/memory.h"
#include "wrapper/superclass.h"
#include "wrapper/window_wrappers.h"

namespace {

constexpr int kLabelNFButton = 33;
constexpr int kLabelFlexText = 37;
constexpr int kLabelSmartBtn = 38;
constexpr int kLabelFlexBtn = 39;
constexpr int kLabelButton = 44;
constexpr int kLabelCaptionFace = 249;
constexpr int kCaptionPoints = 8;
constexpr int kFlexBtnWindowBytes = 2 * static_cast<int>(sizeof(void*));

int smart_index = 0;
int nf_index = 0;

// Answers null for a null window, an empty slot or a foreign tag. Messages also arrive before
// WM_CREATE has filled the slot and after on_destroy has emptied it, so callers test the result.
FlexBtnRecord* record_of(HWND window) {
  if (window == nullptr) return nullptr;
  auto* rec = reinterpret_cast<FlexBtnRecord*>(GetWindowLongPtr(window, 0));
  return rec != nullptr && rec->tag == kFlexBtnTag ? rec : nullptr;
}

// The casts to short keep the sign: with the mouse captured, a point 5 pixels left of the window
// has the low word 65531 and must read as -5.
POINT point_of(LPARAM lparam) {
  return {static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
}

LRESULT on_create(HWND window, const CREATESTRUCT* create) {
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    auto* rec = static_cast<FlexBtnRecord*>(Far_Alloc(sizeof(FlexBtnRecord), kErrFlexBtnMemory));
    *rec = {static_cast<std::uint16_t>(sizeof(FlexBtnRecord)), kFlexBtnTag, window, nullptr,
            nullptr};
    // The record goes into the slot before the parts exist. If making a part fails, the -1
    // answered below makes the system destroy the window, and on_destroy then finds the record and
    // releases what was made.
    SetWindowLongPtr(window, 0, reinterpret_cast<LONG_PTR>(rec));
    RECT client{};
    GetClientRect(window, &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    // The caption a template gives the button is the text part's first text.
    rec->text = CreateWindowEx(0, Label(kLabelFlexText), create->lpszName, WS_CHILD | WS_VISIBLE,
                               client.left + kFlexTextLeft, client.top, width - kFlexTextLeft,
                               height, window, nullptr, Instance(), nullptr);
    if (rec->text == nullptr) ErrorLongJmp(ErrorGet() != 0 ? ErrorGet() : kErrCreateWindow);
    // The box part shows whenever the flexible button does: a button made hidden and shown
    // later (as the comparison rows are) would otherwise keep its text and lose its box.
    rec->button =
        CreateWindowEx(0, Label(kLabelSmartBtn), "", create->style | WS_VISIBLE, client.left,
                       client.top, kFlexBoxWidth, height, window, nullptr, Instance(), nullptr);
    if (rec->button == nullptr) ErrorLongJmp(ErrorGet() != 0 ? ErrorGet() : kErrCreateWindow);
    FlexText_SetFont(rec->text, Label(kLabelCaptionFace), kCaptionPoints, FALSE, FALSE, FALSE);
  });
  return code != 0 ? -1 : 0;
}

void on_destroy(HWND window) {
  FlexBtnRecord* rec = record_of(window);
  if (rec == nullptr) return;
  for (HWND* part : {&rec->text, &rec->button}) {
    if (*part != nullptr && IsWindow(*part)) DestroyWindow(*part);
    *part = nullptr;
  }
  // The slot is emptied before the block is freed, so a message that still arrives finds no record
  // instead of freed memory.
  SetWindowLongPtr(window, 0, 0);
  void* block = rec;
  Far_Free(&block);
}

// XOR: drawn once it shows, drawn again it goes.
void toggle_focus_ring(const FlexBtnRecord& rec) {
  RECT text{};
  RECT own{};
  RECT ring{};
  GetClientRect(rec.text, &text);
  GetClientRect(rec.window, &own);
  // Both client rectangles start at (0, 0), so this cuts the text's size to the button's. A 100 by
  // 30 text in a 116 by 30 button gives (0, 0, 100, 30), which the shift by 16 and the growth by 2
  // turn into (14, -2, 118, 32).
  IntersectRect(&ring, &text, &own);
  OffsetRect(&ring, kFlexTextLeft, 0);
  InflateRect(&ring, 2, 2);
  HDC dc = GetDC(rec.window);
  if (dc == nullptr) return;
  DrawFocusRect(dc, &ring);
  ReleaseDC(rec.window, dc);
}

void on_command(HWND window, WPARAM wparam, LPARAM lparam) {
  FlexBtnRecord* rec = record_of(window);
  if (rec == nullptr) return;
  HWND from = reinterpret_cast<HWND>(lparam);
  const WORD code = HIWORD(wparam);
  if (from == rec->button) {
    if (code == BN_CLICKED) {
      SendMessage(GetParent(window), WM_COMMAND, MAKEWPARAM(LOWORD(wparam), code),
                  reinterpret_cast<LPARAM>(window));
    } else if (code == kFlexFocusGained || code == kFlexFocusLost) {
      // Gained and lost run the same code, so the ring is right only while the two notifications
      // alternate.
      toggle_focus_ring(*rec);
    }
  } else if (from == rec->text && code == kFlexTextClicked) {
    // The system button captures the mouse on this press, so the release reaches the box as well,
    // even when it happens over the caption.
    SendMessage(rec->button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, 0));
  }
}

}  // namespace

void FlexBtn_RegisterClass() {
  WNDCLASS wc{};
  wc.style = CS_PARENTDC;
  wc.lpfnWndProc = FlexBtn_WndProc;
  wc.cbWndExtra = kFlexBtnWindowBytes;
  wc.hInstance = Instance();
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = Label(kLabelFlexBtn);
  Class_Register(&wc);
}

int SmartBtn_RegisterClass() {
  // SmartBtn_WndProc hands this index back to SuperClass_WndProc to reach the system button's own
  // procedure.
  smart_index =
      SuperClass_Register(Label(kLabelSmartBtn), Label(kLabelButton), 0, 0, 0, SmartBtn_WndProc);
  return smart_index;
}

int NFButton_RegisterClass() {
  nf_index =
      SuperClass_Register(Label(kLabelNFButton), Label(kLabelButton), 0, 0, 0, NFButton_WndProc);
  return nf_index;
}

void FlexBtn_Shutdown() { UnregisterClass(Label(kLabelFlexBtn), Instance()); }

void FlexCtl_SetText(HWND flex_button, const char* text) {
  FlexBtnRecord* rec = record_of(flex_button);
  if (rec == nullptr) return;
  FlexText_SetText(rec->text, text != nullptr ? text : "");
  RECT need{};
  FlexText_FitRect(rec->text, &need);
  // A text with no extent borrows the box's height for both sides: a box 14 wide and 20 high gives
  // a 20 by 20 text, so the button does not collapse to nothing.
  if (need.right <= need.left || need.bottom <= need.top) {
    RECT box{};
    GetClientRect(rec->button, &box);
    need = {0, 0, box.bottom, box.bottom};
  }
  RECT placed{};
  Window_Position(flex_button, nullptr, &placed);
  // Widths were 16-bit unsigned: a button narrower than the box part leaves no room at all.
  const auto available = static_cast<std::uint16_t>(placed.right - placed.left - kFlexTextLeft);
  const auto needed = static_cast<std::uint16_t>(need.right - need.left);
  // In a button 216 wide the text has 200 available. A need of 150 gives a text of 150 and a
  // button of 166; a need of 300 is cut to 200 and the button stays at 216.
  const int text_width = needed < available ? needed : available;
  const int height = need.bottom - need.top;
  MoveWindow(rec->text, kFlexTextLeft, 0, text_width, height, FALSE);
  MoveWindow(flex_button, placed.left, placed.top, text_width + kFlexTextLeft, height, FALSE);
}

void FlexCtl_SetButtonHeight(HWND flex_button, int height) {
  FlexBtnRecord* rec = record_of(flex_button);
  if (rec == nullptr) return;
  RECT box{};
  GetClientRect(rec->button, &box);
  MoveWindow(rec->button, 0, 0, box.right - box.left, height, FALSE);
}

LRESULT FlexBtn_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      return on_create(window, reinterpret_cast<const CREATESTRUCT*>(lparam));
    case WM_DESTROY:
      on_destroy(window);
      return 0;
    case WM_SETFOCUS:
      // The box takes the focus in place of the whole control; its own WM_SETFOCUS then reports
      // back through on_command, which draws the ring.
      if (FlexBtnRecord* rec = record_of(window)) SetFocus(rec->button);
      return 0;
    case BM_SETCHECK:
    case BM_GETCHECK: {
      // The check state lives in the box part; a dialog reads it through the flexible button.
      FlexBtnRecord* rec = record_of(window);
      return rec != nullptr ? SendMessage(rec->button, message, wparam, lparam) : 0;
    }
    case WM_COMMAND:
      on_command(window, wparam, lparam);
      return 0;
    case WM_CTLCOLORBTN:
      return SendMessage(GetParent(window), message, wparam, reinterpret_cast<LPARAM>(window));
    case WM_LBUTTONDOWN:
      if (FlexBtnRecord* rec = record_of(window)) {
        SendMessage(rec->button, message, wparam, lparam);
      }
      return 0;
    // The point comes in the box's client coordinates but is tested against this window. That
    // works because on_create puts the box at the client origin, so both windows count from the
    // same corner; moving the box would need a conversion here.
    case kFlexHitTest: {
      RECT client{};
      GetClientRect(window, &client);
      const POINT p = point_of(lparam);
      return PtInRect(&client, p) ? 1 : 0;
    }
    default:
      return DefWindowProc(window, message, wparam, lparam);
  }
}

LRESULT SmartBtn_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      const WORD code = message == WM_SETFOCUS ? kFlexFocusGained : kFlexFocusLost;
      SendMessage(GetParent(window), WM_COMMAND,
                  MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(window)), code),
                  reinterpret_cast<LPARAM>(window));
      return 0;
    }
    // A release at (120, 10) over the caption becomes (0, 0), which the system button takes as a
    // release on itself and so as a click. A point outside the flexible button stays as it is, so
    // dragging off still cancels.
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: {
      // A point the parent claims counts as over the button.
      if (SendMessage(GetParent(window), kFlexHitTest, 0, lparam) != 0) lparam = MAKELPARAM(0, 0);
      SuperClass_WndProc(smart_index, window, message, wparam, lparam);
      return 0;
    }
    default:
      return SuperClass_WndProc(smart_index, window, message, wparam, lparam);
  }
}

LRESULT NFButton_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != WM_LBUTTONUP) return SuperClass_WndProc(nf_index, window, message, wparam, lparam);
  SuperClass_WndProc(nf_index, window, message, wparam, lparam);
  // The system procedure has sent BN_CLICKED by now, and its handler may have destroyed this
  // button or moved the focus elsewhere. The focus goes to the parent only if the button still
  // exists and still holds it.
  if (IsWindow(window) && GetFocus() == window) SetFocus(GetParent(window));
  return 0;
}
