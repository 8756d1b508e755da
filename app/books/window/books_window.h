// The Books window: view kind 40, in which the user assembles a book. Two owner-drawn lists side
// by side (the available items on the left, the current book's outline on the right) with a
// column of eight buttons between them, over a background tiled from a template picture.
//
// The window draws itself and runs its own procedure; the view framework only makes its record
// (which survives view switches, so the two selections come back) and answers the Books menu from
// the flags the button enabling keeps. What the commands do to the book is books_commands.cpp.
#pragma once

#include <cstdint>
#include <string>

#include "app/views/window/view_state.h"
#include "platform/win/gdi_types.h"
#include "platform/win/types.h"
#include "wrapper/bitmaps.h"

struct BookListModel;
struct FamilyFile;
struct FrameDoc;

// Control ids of the window.
constexpr int kBooksAdd = 1001;
constexpr int kBooksMoveUp = 1002;
constexpr int kBooksMoveDown = 1003;
constexpr int kBooksEdit = 1007;
constexpr int kBooksRemove = 1008;
constexpr int kBooksProperties = 1009;
constexpr int kBooksHelp = 1010;
constexpr int kBooksPdfPreview = 1011;
constexpr int kBooksOutline = 1100;
constexpr int kBooksAvailable = 1101;

// Indexes into the record's controls, in the record's order.
enum BooksControl {
  kCtlAdd,
  kCtlMoveUp,
  kCtlMoveDown,
  kCtlEdit,
  kCtlProperties,
  kCtlRemove,
  kCtlHelp,
  kCtlOutline,
  kCtlAvailable,
  kCtlPdfPreview,
  kBooksControls
};

constexpr std::uint16_t kBooksTag = 0x4B42;  // "BK" in memory order
constexpr std::uint16_t kBooksNoRow = 0xFFFF;
// The smallest area laid out: what is smaller is clipped, never squeezed.
constexpr int kBooksMinWidth = 600;
constexpr int kBooksMinHeight = 317;
constexpr int kBooksButtonWidth = 85;

struct BooksDragState {
  std::uint32_t moving_in_outline = 0;
  std::uint16_t moved_row = 0;
  RECT feedback{};
  std::uint16_t row_width = 0;
  std::uint16_t grab_offset = 0;
  std::uint16_t available_source = 0;
  std::uint32_t dragging_to_outline = 0;
  std::uint16_t outline_source = 0;
  std::uint32_t dragging_to_saved_views = 0;
};

struct BooksWindowRecord {
  ViewState head;
  std::uint16_t size;
  std::uint16_t tag;
  FrameDoc* owner;
  HWND window;
  std::uint16_t available_selection;
  std::uint16_t outline_selection;
  HBITMAP strip;
  HBITMAP mask;
  HPALETTE palette;
  DibRecord template_picture;
  // The template converted once for the display, the source of every background piece.
  HBITMAP template_bitmap;
  RECT client;
  RECT inner;
  RECT available_pane;
  RECT outline_pane;
  RECT column;
  BookListModel* available_model;
  BookListModel* outline_model;
  HWND controls[kBooksControls];
  BooksDragState drag;
  std::uint16_t outline_widest;
  std::uint16_t available_widest;
  HFONT titles_font;
  HFONT outline_font;
  HFONT available_font;
  HFONT buttons_font;
  std::uint16_t spell_book;
  std::uint16_t spell_position;
  // What does not change between paints: the background tiled once for the client area (made
  // again when the area changes), and the icon strip and its mask, each selected into a memory
  // context of its own while the window lives.
  HBITMAP background;
  RECT background_area;
  // The text heights of the outline's and the available list's fonts, measured once.
  std::uint16_t outline_text_height;
  std::uint16_t available_text_height;
  HDC strip_dc;
  HDC mask_dc;
};

void Books_InitState(BooksWindowRecord* record, FrameDoc* owner);
HWND Books_Create(BooksWindowRecord* record);
LRESULT Books_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT BooksButton_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT BooksList_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
void Books_SetSpellWalkPosition(BooksWindowRecord* record, std::uint16_t book,
                                std::uint16_t position);

// The record of a Books window; null for any other window.
BooksWindowRecord* Books_Record(HWND window);
FamilyFile* Books_File(const BooksWindowRecord* record);
HWND Books_Frame(const BooksWindowRecord* record);
std::uint32_t Books_Individual(const BooksWindowRecord* record);
HWND Books_Control(const BooksWindowRecord* record, int id);

// Enables the buttons for the list or command that became active (1100, 1101, or another id
// for neither) and keeps the Books menu's flags.
void Books_UpdateButtons(BooksWindowRecord* record, int active);
// Rebuilds both models and lists after the book changed; stamped: today becomes the book's
// last-edit date.
void Books_Refresh(BooksWindowRecord* record, bool stamp);
// Selects the saved rows again (also after every refresh).
void Books_RestoreSelection(BooksWindowRecord* record);
// Fills a list again from its model (one row without text for each position).
void Books_FillList(BooksWindowRecord* record, HWND list);
void Books_ClearWidest(BooksWindowRecord* record, HWND list);
// Moves the focus along the ring from `from` (backwards: Shift+Tab).
void Books_MoveFocus(HWND from, bool backwards);

// A text fitted into a width: unchanged when it fits, else shortened and followed by "...",
// empty when "..." alone does not fit. `measure` gives a text's width.
template <typename Measure>
std::string Books_FitText(const std::string& text, int width, Measure measure) {
  if (measure(text) <= width) return text;
  if (measure("...") > width) return "";
  std::string rest = text;
  while (!rest.empty() && measure(rest + "...") > width) rest.pop_back();
  return rest + "...";
}

// Registers view kind 40 with the view framework.
bool BooksWindow_Register();
void BooksWindow_Unregister();
