/*
 * Wraps the clipboard calls so that callers get numbered errors instead of checking each result.
 * Clipboard_TextSize runs its open, read and close inside an ErrorFrame, which hands an error back
 * as a code.
 */
#include "wrapper/clipboard.h"

#include <cstring>

#include "wrapper/error.h"
#include "wrapper/memory.h"

int Clipboard_Open(HWND window) {
  while (!OpenClipboard(window)) Error(kErrClipboardOpen, 1);
  return 1;
}

int Clipboard_Empty() {
  while (!EmptyClipboard()) Error(kErrClipboardEmpty, 1);
  return 1;
}

int Clipboard_Close() {
  if (CloseClipboard()) return 1;
  return ErrorCheck(kErrClipboardClose, 0);
}

HANDLE Clipboard_SetData(UINT format, HANDLE data) {
  if (SetClipboardData(format, data) != data) Error(kErrClipboardSetData, 0);
  return data;
}

int Clipboard_TextSize(HWND window) {
  int count = -1;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    Clipboard_Open(window);
    // No text is an answer, not an error.
    if (auto data = static_cast<HGLOBAL>(GetClipboardData(CF_TEXT))) {
      const auto* text = static_cast<const char*>(Global_Lock(data));
      const std::size_t size = Global_Size(data);
      // Bounded by the block's size, in case the text has no terminator.
      count = static_cast<int>(strnlen(text, size));
      Global_Unlock(data);
    }
    Clipboard_Close();
  });
  if (code == 0) return count;
  // Closes directly, since Clipboard_Close could raise a second error outside the frame.
  if (code != kErrClipboardOpen) CloseClipboard();
  if (ErrorLevel(code) > 5) ErrorLongJmp(code);
  ErrorClear();
  return -1;
}
