// Printing a view: the job walks the view's grid of pages (pagesAcross x pagesDown) and draws each
// page into the printer's context with its own offset and clip, inside one document, with copies,
// collation, page ranges, continuous forms, overlap, mirrored margins and a progress dialog whose
// Cancel stops the job between pages. The same job writes a view to a PDF file (pdf_export.h),
// prints a view as one item of a book (the document then spans several items, as the view's
// print layout says: View_SetPrintLayout) and as one of many individuals of a batch print.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/views/window/view_state.h"
#include "platform/win/common_dialog_print.h"
#include "platform/win/types.h"
#include "wrapper/error.h"

// Job results beside a printer's own (>= 0 success).
constexpr int kPrintCancelled = -2;
constexpr int kPrintBookCancelled = -3;
constexpr int kPrintNoDisk = -4;
constexpr int kPrintNoMemory = -5;
constexpr int kPrintNotStarted = -100;
constexpr int kPrintFileInUse = -101;
// Error codes of a failed job.
constexpr ErrorCode kErrPrintNotStarted = 110;
constexpr ErrorCode kErrPrintFile = 111;
constexpr ErrorCode kErrPrintDisk = 112;
constexpr ErrorCode kErrPrintMemory = 113;
constexpr ErrorCode kErrPrintFailed = 114;
// The progress dialog's caption.
constexpr unsigned kStrPrintProgress = 268;
// The print-to-file save dialog's filter.
constexpr unsigned kStrPrintFileFilter = 3233;

// One page of the grid, from 1.
struct PrintPageRef {
  std::uint32_t column;
  std::uint32_t row;
  bool operator==(const PrintPageRef&) const = default;
};
// The order pages are printed in: by copies, collation and continuous forms.
std::vector<PrintPageRef> Print_PageOrder(std::uint32_t across, std::uint32_t down,
                                          std::uint32_t copies, bool collate, bool joinAcross,
                                          bool joinDown);
// An output file the job may write: absent, or an existing regular file it can read and write.
bool Print_OutputWritable(const char* path);
// The error a job's result stands for; 0 for success and cancelling.
ErrorCode Print_ResultError(int result);

// What the books and batch printing answer the job; null entries answer "no".
struct PrintBookHooks {
  // The item at a position of the book (0: none).
  std::uint32_t (*Book_GetItemPos)(std::uint32_t book, std::uint32_t position) = nullptr;
  // Flag 1: the item begins on a right-hand page.
  bool (*Book_TestItemFlag)(std::uint32_t book, std::uint32_t item, int flag) = nullptr;
  // The page number as the book shows it (roman or decimal), into out.
  void (*Book_FormatPageNumber)(std::uint32_t book, std::uint32_t page, char* out,
                                int size) = nullptr;
  // Advances the book's progress; true when its Cancel was pressed.
  bool (*BookPrint_StepProgress)() = nullptr;
  // A page of a book written to a file was started (page: its number in the book): the book
  // labels it and marks where each item begins.
  void (*Book_PageStarted)(std::uint32_t book, std::uint32_t page, HDC dc) = nullptr;
  // The printer context the items of a book printing on a printer share: the one its first item
  // made; null before that and while no book prints on a printer.
  HDC (*BookPrint_SharedContext)() = nullptr;
};
void Print_SetBookHooks(const PrintBookHooks& hooks);
// The book's shared printer context (above) for a view that renders a book item; null for any
// other view.
HDC Print_BookContext(const ViewState* view);
// A page number of the book a view prints an item of, in the numerals the book gives that item
// (roman in its front matter); decimal while no book answers.
std::string Print_BookPageNumber(const ViewState* view, std::uint32_t number);

// A book's page references, which the trees report while they render as book items: whether the
// view renders as one, an item's start, the individuals shown on one of its pages, and its end.
// Filled by the books' start-up (BookPrint_Start); every tree and chart of a book reports
// through these one entries.
struct BookRefHooks {
  bool (*is_active)(ViewState* view) = nullptr;
  void (*begin_item)(ViewState* view) = nullptr;
  void (*add)(ViewState* view, std::uint32_t page, const std::uint32_t* individuals,
              std::uint32_t count) = nullptr;
  void (*end_item)(ViewState* view) = nullptr;
};
void Print_SetBookRefHooks(const BookRefHooks& hooks);
const BookRefHooks& Print_BookRefHooks();

// A batch print: the view printed once for each individual (or marriage) of a list the user picks.
// The frame's document carries the batch-print word (FrameDoc::batch_printing) and, while a batch
// runs, this record, which the print routine owns for the batch and the batch driver fills. The
// page blocks read the numbering mode and the page counter from it.
struct PrintBatchRecord {
  std::uint32_t savedInd;     // the document's current individual when the batch started
  std::uint32_t savedMrg;     // and its current marriage
  std::uint32_t savedFooter;  // the view's footer band switch
  std::uint32_t group;        // the list printed: the common group
  std::uint32_t groupFlag;    // the field that marks its members
  std::uint32_t numbering;    // page numbering: 0 none, 1 consecutive over the batch, 2 by item
  std::uint32_t pages;        // pages printed so far
  std::uint32_t items;        // items printed so far
  std::uint32_t stopped;      // Cancel stopped the batch before its last item
  // The batch's output file is open: later items add their pages to the same document.
  std::uint32_t documentOpen;
  // A view keyed by marriage also prints the members without one (the view asked at the start).
  std::uint32_t includeUnmarried;
};

// The batch driver (app/reports/batch), which the print routine reaches upward; filled by
// BatchPrint_Register. Null entries: a batch prints the view once, as it stands.
struct PrintBatchHooks {
  // 0 when the batch does not start (the include dialog was cancelled).
  int (*start)(ViewState* view) = nullptr;
  // Prints every item (one Print_Job each); the last job's result.
  int (*select_items)(ViewState* view, PRINTDLG* printDlg) = nullptr;
  void (*restore)(ViewState* view) = nullptr;
  // One more page printed: counted and shown in the progress dialog.
  void (*next)(ViewState* view, HWND dialog) = nullptr;
  void (*show_count)(HWND dialog, std::uint32_t n) = nullptr;
  // The progress dialog's Cancel: stop before the next item.
  void (*stop)() = nullptr;
};
void Print_SetBatchHooks(const PrintBatchHooks& hooks);
// The document's batch-print word (a view without a document never batch-prints).
void Print_SetBatchPrinting(ViewState* view, bool on);
bool Print_IsBatchPrinting(const ViewState* view);
// The running batch's record; null while no batch runs.
PrintBatchRecord* Print_Batch(const ViewState* view);

// The Print command of a view: the print dialog (or, immediate, the stored settings), the job,
// and its outcome (an error's message, or the task-complete notice after a job that finished).
void Print_Command(ViewState* view, HWND owner, bool immediate);
// Prints every selected page in one document; the last printer result.
int Print_Job(ViewState* view, HWND owner, PRINTDLG* printDlg, bool toFile, const char* fileName);
// One page of the grid; 0 for a page outside the range.
int Print_Page(ViewState* view, PRINTDLG* printDlg, std::uint32_t column, std::uint32_t row,
               bool toFile);
// The clean-up after every job.
void Print_End(ViewState* view, HWND owner, PRINTDLG* printDlg, bool deleteDC);
void Print_Abort();
bool Print_IsAborted();
// The view commands of printing: Print (106), Batch Print (107), Print Setup (108) and print at
// once with the stored settings (113, books). False for any other command.
constexpr int kCmdViewPrint = 106;
constexpr int kCmdViewBatchPrint = 107;
constexpr int kCmdViewPageSetup = 108;
constexpr int kCmdViewPrintNow = 113;
bool Print_ViewCommand(ViewState* view, int id);
// Clears the job's process-wide state (the progress dialog, the owner to re-enable).
void Print_Reset();
