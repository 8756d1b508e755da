/*
 * Shows message boxes whose text comes from the caller or from a string resource, optionally
 * formatted with arguments. The id variants load the text first, show_text formats it and adds the
 * task-modal style, and show puts up the box between saving and restoring the cursor and dialogs.
 * The warnings switch is shared state that only MsgBox_Warning consults.
 */
#include "wrapper/message_boxes.h"

#include <cstdio>

#include "platform/win/cursor.h"
#include "platform/win/focus.h"
#include "platform/win/window.h"
#include "wrapper/cursor_stack.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kLabelOptions = 401;
constexpr int kFormatSize = 1024;

// Warnings are on until MsgBox_Initialize has read the setting.
bool warnings = true;

// Whatever happens while the box is up, the cursor and the modeless dialogs come back.
int show(HWND owner, const char* text, UINT style) {
  struct Scope {
    HWND focus = nullptr;
    Scope() {
      Cursor_Set(Cursor_Load(nullptr, IDC_ARROW));
      // The same focus variable goes to both calls, so the handle noted here is there for the
      // destructor to pass back.
      Dialog_EnableModeless(FALSE, &focus);
    }
    ~Scope() {
      Dialog_EnableModeless(TRUE, &focus);
      Cursor_Restore();
    }
  } scope;
  return MessageBox(owner, text, Gvx_GetAppName(), style);
}

// The size limits the formatted text and must not exceed kFormatSize, the size of the local
// buffer.
int show_text(HWND owner, const char* text, int format, UINT style, std::span<const OsArg> args,
              std::size_t size) {
  // Unformatted text bypasses the formatter, so a percent sign in it appears unchanged.
  if (!format) return show(owner, text, style | MB_TASKMODAL);
  char formatted[kFormatSize];
  ovsprintf(formatted, size, text, args);
  return show(owner, formatted, style | MB_TASKMODAL);
}

}  // namespace

int MsgBox_StringV(HWND owner, const char* format, UINT style, std::span<const OsArg> args) {
  return show_text(owner, format, 1, style, args, kFormatSize);
}

int MsgBox_StringExtV(HWND owner, const char* text, int format, UINT style,
                      std::span<const OsArg> args) {
  return show_text(owner, text, format, style, args, kFormatSize);
}

int MsgBox_StringIdV(HWND owner, unsigned id, UINT style, std::span<const OsArg> args) {
  return MsgBox_StringIdExtV(owner, id, 1, style, args);
}

int MsgBox_StringIdExtV(HWND owner, unsigned id, int format, UINT style,
                        std::span<const OsArg> args) {
  char text[kStringBufferSize];
  String_LoadBuffer(id & 0xFFFF, text, sizeof text);
  return show_text(owner, text, format, style, args, kStringBufferSize);
}

int MsgBox_Warning(HWND owner, unsigned id) {
  if (!warnings) return 0;
  return MsgBox_StringId(owner, id, MB_ICONEXCLAMATION);
}

int MsgBox_NotImplemented(HWND owner) {
  return show(owner, "Not implemented yet!", MB_OK | MB_ICONINFORMATION);
}

int MsgBox_TaskComplete(HWND owner) {
  if (Task_IsActive() || (owner != nullptr && IsIconic(owner))) return 0;
  HWND focus = GetFocus();
  const int answer = MsgBox_StringId(owner, kStringTaskComplete, MB_OK | MB_ICONINFORMATION);
  // The box runs its own message loop, during which the window that had the focus may have been
  // destroyed.
  if (focus != nullptr && IsWindow(focus)) SetFocus(focus);
  return answer;
}

int MsgBox_Initialize() {
  warnings = Ini_GetBool(Label(kLabelOptions), "Warnings", 1) != 0;
  return warnings ? 1 : 0;
}
