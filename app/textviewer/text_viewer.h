// The text viewer: a modal dialog that shows a read-only text in a fixed-width font, either with
// one OK button or asking the user to agree ("I Agree" and "Cancel"): an import's log, the terms
// of an online service, a text file. The text comes from the caller, from a raw text resource of
// the string library, or from a file.
#pragma once

#include <cstdint>

#include "platform/win/gdi_types.h"
#include "platform/win/types.h"

constexpr std::uint16_t kTextViewerTag = 0x5654;  // "TV" in memory order
constexpr std::uint32_t kTextViewerAgree = 1;     // "I Agree" and "Cancel" instead of "OK"
constexpr int kTextViewerOk = 1;
constexpr int kTextViewerTooBig = 2;
constexpr int kTextViewerIAgree = 6;
constexpr int kTextViewerCancel = 7;
constexpr int kIdcTextViewerText = 100;
// A file of this many bytes or more is not shown.
constexpr std::uint32_t kTextFileLimit = 32768;

// The viewer's record, kept in the dialog's window data.
struct TextViewerRecord {
  std::uint16_t tag = kTextViewerTag;
  HWND dialog = nullptr;
  std::uint32_t flags = 0;
  const char* caption = nullptr;
  const char* text = nullptr;
  std::uint32_t length = 0;
  std::uint32_t columns = 0;  // characters a line must hold; 0 keeps the control's own font
  HFONT font = nullptr;
  int points = 0;  // the size chosen for the font, 0 when none was made
};

// Shows the text (null: the raw resource text_id of the string library): the button that ended
// the dialog (1, 6 or 7), or 2 when the text did not fit the control.
int TextViewer_Dialog(HWND parent, const char* caption, const char* text, unsigned text_id,
                      std::uint32_t columns, std::uint32_t flags);
// Reads the whole file and shows it: the dialog's answer; 2 when the file holds 32,768 bytes or
// more (nothing shown); 0 when it cannot be read.
int TextFile_Load(HWND parent, const char* caption, const char* path, std::uint32_t columns,
                  std::uint32_t flags);

// Test seam: called with the record once the dialog has set itself up (null: none).
void TextViewer_SetOpenedHook(void (*hook)(const TextViewerRecord& record));
