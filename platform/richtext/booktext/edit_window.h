// Inside the book text editor library: an instance's record and its editing window.
#pragma once

#include <memory>
#include <string>

#include "platform/richtext/booktext/book_edit.h"
#include "platform/richtext/text_editor.h"

struct PgEmbed;

struct BookEditor {
  std::unique_ptr<TextEditor> core;
  BookEditInstanceCallbacks callbacks{};
  void* record = nullptr;
  int32_t dpi_x = 96, dpi_y = 96;
  bool damaged = false;  // the last text set was damaged
  std::string text_out;  // the rich text between StartGetText and FinishGetText
  // The editing window, while it is open.
  HWND window = nullptr;
  HWND parent = nullptr;
  BookEditWindowCallbacks window_callbacks{};
  void* window_record = nullptr;
  // The picture being drawn selected (the page drawing's hook compares it).
  const PgEmbed* drawing_selection = nullptr;
};

// The editor's page from a program-unit rectangle.
void BookEditor_UsePage(BookEditor* editor, const RECT& page_units);
// The embed hook of page drawing: the host's picture callback in the picture's box.
void BookEditor_DrawPicture(void* data, HDC dc, int32_t offset, const PgEmbed& embed,
                            const RECT& box);

// The window class, registered once.
void BookEditWindow_Register();
// Opens the editing window of an instance (the parent disabled); the window.
HWND BookEditWindow_Open(BookEditor* editor, HWND parent, const std::string& title,
                         const RECT& placement);
// The instance goes: its window closes without calling the host.
void BookEditWindow_Detach(BookEditor* editor);
// The document changed outside the window: it is drawn again.
void BookEditWindow_Refresh(BookEditor* editor);
