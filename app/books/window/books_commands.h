// What the Books window does to the book: its command dispatcher, adding, moving, removing and
// editing outline items, note items, the two lists' pop-up menus, the three drags, and the spell
// check that walks the books' text items.
#pragma once

#include <cstdint>

#include "platform/win/types.h"

struct BooksWindowRecord;
struct FamilyFile;

// Commands of the window and of the Books menu.
constexpr int kCmdBooksPrint = 106;
constexpr int kCmdBooksPublish = 112;
constexpr int kCmdBooksUndo = 120;
constexpr int kCmdBooksSpellCheck = 135;
constexpr int kCmdBooksSpellNext = 136;
constexpr int kCmdBooksSpellRest = 137;
constexpr int kCmdBooksNewBook = 399;
constexpr int kCmdBooksOpenBook = 400;
constexpr int kCmdBooksDeleteBook = 401;
constexpr int kCmdBooksProperties = 402;
constexpr int kCmdBooksHeaderFooter = 403;
constexpr int kCmdBooksAddItem = 405;
constexpr int kCmdBooksEditItem = 406;
constexpr int kCmdBooksItemProperties = 408;
constexpr int kCmdBooksRemoveItem = 409;
constexpr int kCmdBooksViewSaved = 410;
constexpr int kCmdBooksDeleteSavedView = 464;

// The upward calls of the Books window into the program's top layer, which fills them at
// start-up (Program_Start). An empty entry does nothing.
struct BooksWindowHooks {
  // Shows a book item in its view (go_home: a cancelled opening shows the Family Page; push: the
  // item becomes a place of the history).
  void (*GoToRecord)(HWND frame, FamilyFile* file, std::uint32_t book, std::uint16_t item,
                     bool go_home, bool push) = nullptr;
  // The family-wide spell check of the text items the books do not hold.
  void (*SpellCheckRest)(HWND frame) = nullptr;
  // The interactive spell check of the text item now shown (the text editor's); false when the
  // user stopped.
  bool (*SpellCheckTextItem)(HWND frame, FamilyFile* file, std::uint32_t book,
                             std::uint16_t item) = nullptr;
  // Publishing the book (command 112): the upload format, the PDF, its name list and the
  // contribution, handed to the online services.
  void (*Publish)(HWND frame, HWND window, FamilyFile* file, std::uint32_t book) = nullptr;
};
BooksWindowHooks& Books_Hooks();

void Books_OnCommand(HWND window, int id, HWND control, int code);
// 0 when cancelled.
int Books_AddItem(HWND window, std::uint32_t available_row, std::uint32_t outline_position);
void Books_MoveItemUp(HWND window);
void Books_MoveItemDown(HWND window);
void Books_RemoveItem(HWND window);
int Books_EditItem(FamilyFile* file, std::uint32_t book, std::uint16_t position, HWND frame,
                   HWND window);
// 1 when every text item of the current book was gone through, 0 when the user stopped.
int Books_SpellCheckBook(HWND frame, FamilyFile* file);
// The next book from (book, position) on holding a text item with questioned words, made the
// current book; 1 when found.
int Books_SpellFindNextBook(HWND frame, FamilyFile* file, std::uint16_t* book,
                            std::uint16_t* position);
// The position of the first text page at or after `from` whose text has a questioned word, as
// the book's walk finds it (each page checked in its text view); 0xFFFF when none.
std::uint16_t Book_SpellCheckFrom(FamilyFile* file, std::uint32_t book, std::uint32_t from);

// The list procedures' mouse handling (pop-up menus and drags); true when the list's own
// procedure must not see the message.
bool Books_ListMouse(HWND list, UINT message, WPARAM wparam, LPARAM lparam);
// After the list's own handling of a button press: the click rectangle and the pending drags.
void Books_ListButtonDown(HWND list, LPARAM lparam);
// The window's own mouse moves and button-ups during a drag.
void Books_WindowMouse(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// A saved view whose settings meet the notice of a shown settings change (string 4771).
bool Books_SavedViewNotice(FamilyFile* file, std::uint16_t type, std::uint32_t settings);
