// Printing a book: the walk that renders the items of a position range one after another, each in
// an off-screen view of its kind whose settings are the item's (book_view.h), for measuring
// (page counts and references), printing and the limits check; printing a book or a page range
// on the items' printers with copies and jobs grouped by the views' document names, or into one
// file (a PDF) as one document; and the modeless progress dialog whose Cancel stops between pages.
//
// One book prints at a time: the job's state (the file, the book, the document's printer context
// shared by the items of one job, the progress dialog) is the program's. Text pages print through
// the text item view (kind 46); an item whose view kind nobody registered, and a place holder,
// prints its page count as empty pages, so that the pages printed are the pages pagination
// counted.
//
// Numbered errors: 101 when the user cancels (cleared by the whole-book operations, which answer
// a cancel); 4799 (a warning) for a range that holds no page; the limits' messages 4856-4859.
#pragma once

#include <cstdint>

#include "app/books/book_pages.h"
#include "platform/win/types.h"

struct FamilyFile;

// Walk flags.
constexpr std::uint32_t kBookWalkMeasure = 0x01;
constexpr std::uint32_t kBookWalkPrint = 0x02;
constexpr std::uint32_t kBookWalkSpell = 0x04;
constexpr std::uint32_t kBookWalkLimits = 0x10;
constexpr std::uint32_t kBookWalkReplace = 0x20;

constexpr unsigned kStrBookBadRange = 4799;
constexpr unsigned kStrBookPrintPages = 4756;
constexpr unsigned kStrBookLimitTitle = 4856;
constexpr unsigned kStrBookTooManyPages = 4857;
constexpr unsigned kStrBookTreeTooLarge = 4858;
constexpr unsigned kStrBookTreesTooLarge = 4859;

// The progress dialog's controls.
constexpr int kIdcBookPrintItem = 1100;
constexpr int kIdcBookPrintTitle = 1101;
constexpr int kIdcBookPrintPages = 1102;

// Sent to a text page's view by a spell-check walk (kBookWalkSpell): the view answers 0 when
// its text holds a questioned word, which stops the walk there, else 1.
constexpr UINT kMsgBookItemSpellCheck = 2096;
// Sent to a text page's view by a replace walk (kBookWalkReplace), lparam the frame: the view
// runs the frame's Find and Replace over its text and answers 0 to go on, 8 when the run is to
// stop and 16 when it is to start over, either of which ends the walk.
constexpr UINT kMsgBookItemReplace = 2097;

// Renders the items from position `from` to `to` (clamped) by flags; *current gets each position
// as it is visited. True when the walk stopped (the user cancelled, or a limit was exceeded).
bool Book_RunItems(HWND frame, FamilyFile* file, std::uint32_t book, std::uint32_t from,
                   std::uint32_t to, std::uint32_t* current, std::uint32_t flags);
// The frame's Find and Replace over the book's text pages from position `from` on, each in its
// text view; true when the walk stopped before the end (the view's answer, or a cancel).
bool Book_ReplaceFrom(HWND frame, FamilyFile* file, std::uint32_t book, std::uint32_t from);
// A new reference collector, every item measured, then the book paginated; true when stopped.
bool Book_Open(HWND frame, FamilyFile* file, std::uint32_t book);
// Every item measured against the book limits; raises 101 when a limit stopped the walk.
void Book_CheckLimits(HWND frame, FamilyFile* file, std::uint32_t book);

// A book or a range of it on the items' printers, with copies; false when nothing was printed
// completely (cancelled, refused or failed).
bool Book_Print(HWND frame, const BookPrintRequest& request);
// The range into the request's file as one document; false when the file was not written (on a
// cancel nothing is left of it).
bool Book_PrintOneJob(HWND frame, const BookPrintRequest& request);
// The whole book written into path (the PDF export of a book): a cancel answers false.
bool Book_ExportFile(HWND frame, FamilyFile* file, std::uint32_t book, const char* path);

// The progress dialog of the print running now (null when none).
HWND BookPrint_GetProgressDlg();
// One more page printed: the page text and the item name are refreshed. True once the dialog's
// Cancel was pressed.
bool BookPrint_StepProgress();
void BookPrint_ShowItemName(HWND dialog);

// Fills the print job's book hooks (the next item's right-hand start, page numbers in the book's
// numerals, the progress) and the page-block hook of book pages (the header and footer fields).
void BookPrint_Start();
