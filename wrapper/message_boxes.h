// The message boxes of the suite. Each is captioned with the application name and task-modal in
// addition to the style given; while it is up the arrow cursor is pushed and the registered
// modeless dialogs are disabled, then enabled again with the focus put back. Formats take the
// positional conversions of osprintf ("%s2").
#pragma once

#include <array>
#include <span>

#include "platform/win/message_box.h"
#include "platform/win/types.h"
#include "wrapper/osprintf.h"

constexpr unsigned kStringTaskComplete = 1573;

// The format formatted with the arguments (at most 1,023 characters).
int MsgBox_StringV(HWND owner, const char* format, UINT style, std::span<const OsArg> args);
// The text as it is, or formatted when `format` is set.
int MsgBox_StringExtV(HWND owner, const char* text, int format, UINT style,
                      std::span<const OsArg> args);
// The text of a string id (16 bits) formatted (at most 767 characters).
int MsgBox_StringIdV(HWND owner, unsigned id, UINT style, std::span<const OsArg> args);
int MsgBox_StringIdExtV(HWND owner, unsigned id, int format, UINT style,
                        std::span<const OsArg> args);

template <typename... Args>
int MsgBox_String(HWND owner, const char* format, UINT style, const Args&... args) {
  const std::array<OsArg, sizeof...(Args)> list{OsArg(args)...};
  return MsgBox_StringV(owner, format, style, list);
}
template <typename... Args>
int MsgBox_StringExt(HWND owner, const char* text, int format, UINT style, const Args&... args) {
  const std::array<OsArg, sizeof...(Args)> list{OsArg(args)...};
  return MsgBox_StringExtV(owner, text, format, style, list);
}
template <typename... Args>
int MsgBox_StringId(HWND owner, unsigned id, UINT style, const Args&... args) {
  const std::array<OsArg, sizeof...(Args)> list{OsArg(args)...};
  return MsgBox_StringIdV(owner, id, style, list);
}
template <typename... Args>
int MsgBox_StringIdExt(HWND owner, unsigned id, int format, UINT style, const Args&... args) {
  const std::array<OsArg, sizeof...(Args)> list{OsArg(args)...};
  return MsgBox_StringIdExtV(owner, id, format, style, list);
}

// The string id's text with the exclamation icon, only while warnings are on ([Options]
// Warnings); otherwise nothing is shown and the answer means nothing.
int MsgBox_Warning(HWND owner, unsigned id);
// "Not implemented yet!" with the information icon, not task-modal.
int MsgBox_NotImplemented(HWND owner);
// When the program is not the active one and the owner is not minimised: string 1573 with the
// information icon, the focus kept. Otherwise nothing (0).
int MsgBox_TaskComplete(HWND owner);
// Reads the warnings switch.
int MsgBox_Initialize();
