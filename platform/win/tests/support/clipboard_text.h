// The text on the clipboard, as a program reading it would take it: empty when the clipboard is
// busy or holds no text.
#pragma once

#include <string>

#include "platform/win/clipboard.h"
#include "platform/win/global_memory.h"

inline std::string ClipboardText() {
  std::string text;
  if (!OpenClipboard(nullptr)) return text;
  if (HANDLE h = GetClipboardData(CF_TEXT)) {
    const auto g = static_cast<HGLOBAL>(h);
    text.assign(static_cast<const char*>(GlobalLock(g)));
    GlobalUnlock(g);
  }
  CloseClipboard();
  return text;
}
