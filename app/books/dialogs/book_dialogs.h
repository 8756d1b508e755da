// The dialogs that act on a whole book: New, Open, Delete and Select Book to Upload (the Books
// menu), Book Properties and Header/Footer (the Books window), the book warning that the user can
// silence for good, Select Book Format (publishing), and the options of the book index view.
// Print Book is book_print_dialog.h.
//
// Every dialog runs modally on the program's dialog class and keeps its request record in the
// dialog's window data: a two-letter tag, the dialog, then the caller's arguments.
#pragma once

#include <cstdint>

#include "platform/win/gdi_types.h"
#include "platform/win/types.h"

struct FamilyFile;
struct BookListModel;

// Commands the dialogs send to the window they notify.
constexpr int kCmdBookMade = 399;
constexpr int kCmdBookOpened = 400;
constexpr int kCmdBookDeleted = 401;
constexpr int kCmdFrameGoFamilyPage = 201;
constexpr int kCmdFrameBookChanged = 410;

// Controls.
constexpr int kIdcBookNewTitle = 1026;
constexpr int kIdcBookAuthor = 1017;
constexpr int kIdcBookList = 1025;
constexpr int kIdcBookPropTitle = 1016;
constexpr int kIdcBookPropPages = 1020;
constexpr int kIdcBookPropCreated = 1021;
constexpr int kIdcBookPropEdited = 1022;
constexpr int kIdcBookPropStart = 1015;
constexpr int kIdcBookPropRoman = 1013;
constexpr int kIdcBookHeader = 101;
constexpr int kIdcBookFooter = 102;
constexpr int kIdcBookSetFont = 104;
constexpr int kIdcBookHeaderFont = 105;
constexpr int kIdcBookFooterFont = 106;
constexpr int kIdcBookWarnIcon = 1003;
constexpr int kIdcBookWarnText = 1001;
constexpr int kIdcBookWarnNever = 1002;
constexpr int kIdcBookFormatPdf = 10001;
constexpr int kIdcBookFormatHtml = 10002;
constexpr int kIdcBookFormatBoth = 10003;
constexpr int kIdcBookIndexOne = 100;
constexpr int kIdcBookIndexTwo = 101;
constexpr int kIdcBookIndexThree = 102;
constexpr int kIdcBookIndexGroup = 110;
constexpr int kIdcBookIndexLetters = 111;

// Messages.
constexpr unsigned kMsgBookReadOnly = 4768;
constexpr unsigned kMsgBookTooMany = 4792;
constexpr unsigned kMsgBookNoTitle = 4752;
constexpr unsigned kMsgBookTitleUsed = 4753;
constexpr unsigned kMsgBookNoneToDelete = 4754;
constexpr unsigned kMsgBookReallyDelete = 4757;
constexpr unsigned kMsgBookNoneMakeOne = 4758;
constexpr unsigned kMsgBookItemShownDeleted = 4790;
constexpr unsigned kMsgBookStartRange = 2162;
constexpr unsigned kStrBookPagesFormat = 4729;
constexpr unsigned kStrBookStartFormat = 4730;
constexpr unsigned kStrBookHeaderFont = 4731;
constexpr unsigned kStrBookFooterFont = 4732;
constexpr unsigned kStrBookFontFace = 4733;
constexpr std::uint32_t kMostBooks = 31;

// Undo operations of the book dialogs.
constexpr int kUndoOpBookProperties = 59;
constexpr int kUndoOpBookIndexOptions = 28;
constexpr int kUndoOpBookNew = 67;
constexpr int kUndoOpBookDelete = 68;

// The header and footer kinds in the lists' order: the value stored and its text.
int BookHeader_KindCount();
std::uint32_t BookHeader_KindValue(int position);
const char* BookHeader_KindText(int position);
// Kinds 4 and 5 put a block of their own on the page.
int BookHeader_KindNeedsBlock(std::uint32_t kind);

// New Book: 1 when a book was created; then notify (when given) hears 399 with the argument.
int BookDlg_New(FamilyFile* file, HWND parent, HWND notify, LPARAM argument);
// Open Book: 1 after OK; notify hears 400 when the current book changed. A file without books
// offers to make one (399 to the parent on Yes).
int BookDlg_Open(FamilyFile* file, HWND parent, HWND notify, LPARAM argument);
// Select Book to Upload: the chosen book becomes current; 1 after OK.
int BookDlg_Publish(FamilyFile* file, HWND parent, HWND ignored, LPARAM argument);
// Delete Book: 1 when the deleted book was the current one (view then hears 401), else 0.
int BookDlg_Delete(FamilyFile* file, HWND frame, HWND view, LPARAM argument);
// Book Properties of the outline model's book: 1 after OK.
int BookDlg_Properties(HWND books, FamilyFile* file, BookListModel* outline);

// What Header/Footer takes from the Books window: the file, the book, the screen it lists fonts
// from and the window's forced text size.
struct BookHeaderFooterRequest {
  FamilyFile* file = nullptr;
  std::uint32_t book = 0;
  HDC screen = nullptr;
  int forced_size = 0;
};
void BookDlg_HeaderFooter(HWND books, const BookHeaderFooterRequest& request);

// The warning, shown unless [BOOKS] SuppressBookWarning<number> reads true; second_id -1: none.
void BookDlg_Warning(HWND parent, int number, unsigned message_id, int second_id);
// Select Book Format: 0 cancelled, 1 PDF, 2 HTML, 3 both.
int BookDlg_UploadFormat(HWND parent);

// Registers Options for Book Index for style set 36 with the view settings dispatcher.
void BookDialogs_Start();
