// New Book: a title and an author, the book made with its title page and made current; the
// window to notify then hears 399. (The other book dialogs of the Books menu join it.)
#pragma once

#include "platform/win/types.h"

struct FamilyFile;

constexpr int kNewBookTitle = 1026;
constexpr int kNewBookAuthor = 1017;

// 1 when a book was created.
int BookDlg_New(FamilyFile* file, HWND parent, HWND notify, LPARAM argument);
