// The book's contents and index views: one view type with two kinds, 44 the book index (settings
// set 36) and 45 the table of contents (set 37). Each shows its generated document
// (book_text_gen.h) page by page in the common view window: the framework scrolls, zooms, prints
// and exports it as PDF, the view builds the document, draws one page at a time, saves it as rich
// text or plain text (the File menu's Copy/Export item, relabelled while the view is up) and copies
// it to the clipboard as "Rich Text Format" (Edit > Copy). Commands 239 and 240 switch one window
// between the index and the contents.
//
// The book shown is the book of the view's book item (a book's contents or index item printed or
// opened), else the Books window's current book, else the first book after the saved views. The
// index reads the page references of the book as last collected: its document is built, copied
// and saved between BookRef_Commit and BookRef_End. A view on screen whose book was never laid
// out lays it out first (Book_Open), so that the pages it names are the book's.
#pragma once

#include <cstdint>

#include "app/views/window/view_state.h"
#include "platform/win/types.h"

class BookTextGen;
struct FamilyFile;
struct FrameDoc;

struct BookTextViewRecord {
  ViewState head;
  std::uint16_t size;  // kBookTextViewSize
  char tag[2];         // "BC"
  FrameDoc* owner;
  HWND window;             // null until the window exists and after it is gone
  BookTextGen* generator;  // null when none
};
constexpr std::uint16_t kBookTextViewSize = sizeof(BookTextViewRecord);

// The views' commands.
constexpr int kCmdBookTextExport = 103;
constexpr int kCmdBookTextCopy = 122;
constexpr int kCmdBookTextFind = 135;
constexpr int kCmdShowBookIndex = 239;
constexpr int kCmdShowBookContents = 240;

// Menu and dialog texts.
constexpr unsigned kStrExportContentsMenu = 4793;
constexpr unsigned kStrExportContentsTitle = 4794;
constexpr unsigned kStrExportContentsFilter = 4795;
constexpr unsigned kStrExportIndexMenu = 4796;
constexpr unsigned kStrExportIndexTitle = 4797;
constexpr unsigned kStrExportIndexFilter = 4798;
constexpr unsigned kStrFindInBooksBase = 608;  // + the kind
constexpr unsigned kStrFindInBooks = 609;
constexpr unsigned kStrCopyExportMenu = 2112;

void BookTextView_InitState(BookTextViewRecord* record, FrameDoc* owner, int kind);
// The framework's options of a paged text document, which the text item's view shares: its
// command flags, its height counted in printed pages and a footer printed.
void BookTextView_SetDocumentOptions(ViewState* v);
HWND BookTextView_Create(BookTextViewRecord* record);
LRESULT BookTextView_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Registers kinds 44 and 45 with the view framework (program start-up).
bool BookTextViews_Register();
void BookTextViews_Unregister();

// The record of a contents or index window, else null.
BookTextViewRecord* BookTextView_Record(HWND window);
constexpr bool BookTextView_IsKind(int kind) { return kind == 44 || kind == 45; }
// The book a view shows (0 when the file has none but the saved views).
std::uint32_t BookTextView_Book(const ViewState* view);
// Saves the document a contents or index window shows: kind 2 (kGenRptSaveText) its laid-out
// text, any other kind its rich text, built again from the references as last collected. False
// when the window shows no document.
bool BookTextView_SaveAs(HWND window, const char* path, int kind);
