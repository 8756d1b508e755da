/*
 * Changes how system buttons and edits treat the keyboard, and draws a separator line. Buttons and
 * edits send dialog keys to their parent first and pass to the base procedure, through a
 * superclass index, what the parent leaves. Typed characters take a separate path: Edit_FilterChar
 * drops some, and Edit_TypeOverChar either replaces text itself or hands the character to the base
 * procedure. The line window stands apart, with its own class and no base control.
 */
#include "app/shell/controls/superclassed_controls.h"

#include "app/shell/controls/keyboard.h"
#include "platform/win/cursor.h"
#include "platform/win/dc.h"
#include "platform/win/edit.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/pen_brush.h"
#include "platform/win/shapes.h"
#include "platform/win/sys_color.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/superclass.h"
#include "wrapper/window_wrappers.h"

namespace {

// Set by Button_RegisterSuper and read by Button_SuperProc to find the base button procedure, so
// registration must come before the first button.
int button_index = 0;

// Keys a dialog uses for moving and ending: a button or an edit offers them to its parent first.
bool is_navigation_key(UINT key, bool with_sideways) {
  switch (key) {
    case VK_TAB:
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_UP:
    case VK_DOWN:
      return true;
    case VK_LEFT:
    case VK_RIGHT:
      return with_sideways;
    default:
      return false;
  }
}

constexpr int kLineStyleWord = 0;
constexpr int kLineExtraBytes = 6;

void paint_line(HWND window) {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window, &paint);
  RECT client{};
  Window_ClientRect(window, &client);
  // A square client area counts as vertical.
  const bool horizontal = client.right > client.bottom;
  auto draw = [&](int offset) {
    if (horizontal) {
      // LineTo leaves out its end point, so drawing to client.right still fills the last column,
      // client.right - 1.
      MoveToEx(dc, 0, offset, nullptr);
      LineTo(dc, client.right, offset);
    } else {
      MoveToEx(dc, offset, 0, nullptr);
      LineTo(dc, offset, client.bottom);
    }
  };
  if ((Window_GetLong(window, kLineStyleWord) & 1) != 0) {
    const int colours[2] = {COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT};
    // The shadow line lies at offset 0 and the highlight right beside it at offset 1, so the
    // window must be at least two pixels thick to show both.
    for (int offset = 0; offset < 2; ++offset) {
      HPEN pen = CreatePen(PS_INSIDEFRAME, 1, GetSysColor(colours[offset]));
      HGDIOBJ old = SelectObject(dc, pen);
      draw(offset);
      // The old pen goes back first because a pen must not be deleted while it is selected into a
      // context.
      SelectObject(dc, old);
      DeleteObject(pen);
    }
  } else {
    draw(0);
  }
  EndPaint(window, &paint);
}

}  // namespace

int Button_RegisterSuper() {
  button_index = SuperClass_Register(Label(34), Label(44), CS_GLOBALCLASS, 0, 0, Button_SuperProc);
  return button_index;
}

int Button_SuperIndex() { return button_index; }

LRESULT Button_SuperProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_GETDLGCODE:
      // Every key reaches the button in a dialog; it offers the dialog's own keys back below.
      return DLGC_BUTTON | DLGC_DEFPUSHBUTTON | DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
    case WM_KEYUP:
      // Left and Right count as dialog keys here, unlike in an edit, where they move the caret.
      // Any other key skips the parent and goes straight to the base procedure.
      if (is_navigation_key(static_cast<UINT>(wparam), true) &&
          SendMessage(GetParent(window), message, wparam, lparam) != 0) {
        return 0;
      }
      SuperClass_WndProc(button_index, window, message, wparam, lparam);
      return 0;
    default:
      return SuperClass_WndProc(button_index, window, message, wparam, lparam);
  }
}

LRESULT Edit_RouteKey(int index, HWND window, UINT key, bool down, int repeat, UINT flags) {
  const UINT message = down ? WM_KEYDOWN : WM_KEYUP;
  // Rebuilds the lParam of a key message: the repeat count in the low word, the flags in the high
  // word. A repeat of 1 with flags 0x1C gives 0x001C0001.
  const LPARAM key_data = static_cast<LPARAM>((static_cast<DWORD>(repeat) & 0xFFFF) |
                                              (static_cast<DWORD>(flags) << 16));
  if (is_navigation_key(key, false) &&
      SendMessage(GetParent(window), message, key, key_data) != 0) {
    return 0;
  }
  SuperClass_WndProc(index, window, message, key, key_data);
  return 0;
}

void Edit_FilterChar(int index, HWND window, UINT character, LPARAM key_data) {
  // These keys reach the edit twice, as a key message that Edit_RouteKey offers to the parent and
  // again as a character; dropping the character keeps a single-line edit from beeping at it.
  if (character == '\t' || character == '\r' || character == 0x1B) return;
  Edit_TypeOverChar(index, window, character, key_data);
}

// Decides from its arguments alone and touches no window. With insert mode off in a writable edit,
// '7' answers true, and '.' answers true only while Num Lock is on.
bool Edit_TypesOver(UINT character, bool insert_mode, bool num_lock, bool read_only) {
  if (insert_mode || read_only) return false;
  switch (character) {
    case 8:   // Backspace
    case 13:  // Enter
    case 9:   // Tab
    case 3:   // copy
    case 22:  // paste
    case 24:  // cut
    case 26:  // undo
      return false;
    case '.':
      return num_lock;
    default:
      return true;
  }
}

void Edit_TypeOverChar(int index, HWND window, UINT character, LPARAM key_data) {
  // Read anew for each character, because an edit's read-only style can change while it exists.
  const bool read_only = (GetWindowLong(window, GWL_STYLE) & ES_READONLY) != 0;
  if (Edit_TypesOver(character, Key_IsInsertMode(), Key_IsNumLockOn(), read_only)) {
    DWORD start = 0;
    DWORD end = 0;
    SendMessage(window, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                reinterpret_cast<LPARAM>(&end));
    // With no selection, the character after the caret is selected so that the replacement
    // overwrites it: typing X in "abcd" with the caret at 1 selects 1 to 2 and gives "aXcd". At
    // the end of the text there is nothing to select, so the character is appended.
    if (start == end) SendMessage(window, EM_SETSEL, start, start + 1);
    const char text[2] = {static_cast<char>(character), 0};
    // FALSE means that the edit cannot undo this replacement.
    SendMessage(window, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text));
    return;
  }
  // The repeat count is the key data the base procedure sees.
  SuperClass_WndProc(index, window, WM_CHAR, character, key_data & 0xFFFF);
}

void Line_RegisterClass() {
  WNDCLASS wc{};
  // A resize repaints the whole window, since the line's length and even its direction depend on
  // the size.
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = Line_WndProc;
  wc.cbWndExtra = kLineExtraBytes;
  wc.hInstance = Instance();
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = Label(21);
  Class_Register(&wc);
}

LRESULT Line_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE: {
      // The style is copied once, at creation; paint_line reads this copy, so later style changes
      // do not alter the line.
      const auto* create = reinterpret_cast<const CREATESTRUCT*>(lparam);
      ErrorFrame frame;
      const ErrorCode code =
          frame.Run([&] { Window_SetLong(window, kLineStyleWord, create->style); });
      return code == 0 ? 0 : -1;
    }
    case WM_PAINT: {
      ErrorFrame frame;
      frame.Run([&] { paint_line(window); });
      return 0;
    }
    default:
      return DefWindowProc(window, message, wparam, lparam);
  }
}
