// The dialogs on one item of a book, opened from the Books window: a new text item of one of six
// kinds, a new genealogy report of one of three, the properties of a place holder and of any other
// item, and the new name of an item copied into the saved views.
#pragma once

#include <cstdint>

#include "platform/win/types.h"

struct BookListModel;
struct FamilyFile;

// Control ids of the dialogs.
constexpr int kItemDlgFirstRadio = 1000;
constexpr int kItemDlgName = 1000;       // place holder
constexpr int kItemDlgSpin = 1001;       // place holder
constexpr int kItemDlgPages = 1002;      // place holder
constexpr int kItemDlgPhChapter = 1003;  // place holder
constexpr int kItemDlgPhOdd = 1004;      // place holder
constexpr int kItemDlgChapter = 1000;    // item properties
constexpr int kItemDlgOdd = 1003;        // item properties
constexpr int kItemDlgHeader = 1004;     // item properties
constexpr int kItemDlgFooter = 1005;     // item properties
constexpr int kItemDlgItemName = 1010;   // item properties
constexpr int kItemDlgCopyName = 1000;   // copy item
constexpr int kItemDlgCopyText = 1001;   // copy item
constexpr int kItemNameMax = 128;

// 1 when an item was added before the outline position, 0 when cancelled.
int BookDlg_AddText(HWND window, HWND frame, FamilyFile* file, BookListModel* outline,
                    std::uint32_t position);
int BookDlg_AddGenealogyReport(HWND window, HWND frame, FamilyFile* file, BookListModel* outline,
                               std::uint32_t position, std::uint32_t individual);
// The place holder just added: Cancel removes it again (command 1008 to the window).
int BookDlg_NewPlaceHolder(HWND window, HWND frame, FamilyFile* file, BookListModel* outline,
                           std::uint16_t slot);
int BookDlg_PlaceHolderProperties(HWND window, HWND frame, FamilyFile* file, BookListModel* outline,
                                  std::uint16_t slot);
// name holds the old name (129 characters); 1 with the new name in it.
int BookDlg_CopyItemName(HWND window, FamilyFile* file, BookListModel* model, char* name);
int BookDlg_ItemProperties(HWND window, FamilyFile* file, BookListModel* outline,
                           std::uint16_t slot);
