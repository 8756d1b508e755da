#include "app/views/print/print_job.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/views/boxes/text_block.h"
#include "app/views/draw/font_table.h"
#include "app/views/print/print_dialogs.h"
#include "app/views/print/print_settings.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_window.h"
#include "platform/win/common_dialog_file.h"
#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/global_memory.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/printer.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/g32.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"
#include "wrapper/window_wrappers.h"

namespace {

constexpr int kLabelExportView = 284;
constexpr int kLabelPrinting = 286;
constexpr int kLabelExporting = 287;
constexpr int kLabelBatchPrinting = 288;
constexpr int kLabelPdfExtension = 821;

// The job's process-wide state: one job runs at a time, on the one thread.
struct JobState {
  bool aborted = false;
  HWND progress = nullptr;
  HWND reenable = nullptr;  // an explicit owner to enable again when the job ends
  PrintBookHooks book;
  PrintBatchHooks batch;
  // A batch runs: the progress dialog's Cancel stops it before its next item, and the item
  // being printed finishes, so that no item is left half printed.
  bool batchRunning = false;
};
JobState& job() {
  static JobState state;
  return state;
}

bool book_printing(const ViewState* v) { return v->bookLayout != 0; }

// Between pages the queue is pumped, so that the progress dialog's Cancel is heard.
BOOL abort_proc(HDC, int) {
  MSG msg;
  while (!job().aborted && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (job().progress != nullptr && IsDialogMessage(job().progress, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return job().aborted ? FALSE : TRUE;
}

INT_PTR progress_proc(HWND dialog, UINT message, WPARAM, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      Window_ReplaceTextTokens(dialog);
      SetWindowText(dialog, String_Load(kStrPrintProgress));
      SetWindowLongPtr(dialog, GWLP_USERDATA, lparam);
      return TRUE;
    case WM_COMMAND: {
      if (job().batchRunning) {
        if (job().batch.stop != nullptr) job().batch.stop();
      } else {
        job().aborted = true;
      }
      auto* v = reinterpret_cast<ViewState*>(GetWindowLongPtr(dialog, GWLP_USERDATA));
      if (job().reenable != nullptr) {
        EnableWindow(job().reenable, TRUE);
      } else if (v != nullptr && v->hwnd != nullptr) {
        HWND parent = GetParent(v->hwnd);
        if (parent != nullptr && !Frame_IsBusy(parent)) EnableWindow(parent, TRUE);
      }
      job().progress = nullptr;
      DestroyWindow(dialog);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// The print-to-file name; false when the user cancelled.
bool ask_output_file(HWND owner, char* path, int size) {
  std::string filter = String_Load(kStrPrintFileFilter);
  if (!filter.empty()) {
    // The filter's last character separates its parts.
    const char separator = filter.back();
    std::replace(filter.begin(), filter.end(), separator, '\0');
  }
  filter.push_back('\0');
  path[0] = '\0';
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.hInstance = Instance();
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = path;
  ofn.nMaxFile = static_cast<DWORD>(size);
  ofn.lpstrTitle = "Print to File";
  ofn.lpstrDefExt = Label(kLabelPdfExtension);
  ofn.lpTemplateName = Label(kLabelExportView);
  ofn.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_ENABLETEMPLATE;
  return GetSaveFileName(&ofn) != FALSE;
}

// A view that is its own printer's file printer writes to a file the user names.
bool prints_to_file_printer(const PRINTDLG* pd) {
  PrintNames names;
  return Print_ReadNames(pd->hDevNames, &names) && std::strcmp(names.port, "FILE:") == 0;
}

// Every page of the order, stopping at the first negative result.
template <typename EachPage>
int walk_pages(const ViewState* v, std::uint32_t copies, bool collate, EachPage&& each) {
  int result = 0;
  for (const PrintPageRef& p : Print_PageOrder(v->pagesAcross, v->pagesDown, copies, collate,
                                               v->joinAcross != 0, v->joinDown != 0)) {
    result = each(p.column, p.row);
    if (result < 0) break;
  }
  return result;
}

}  // namespace

std::vector<PrintPageRef> Print_PageOrder(std::uint32_t across, std::uint32_t down,
                                          std::uint32_t copies, bool collate, bool joinAcross,
                                          bool joinDown) {
  std::vector<PrintPageRef> order;
  copies = std::max(copies, 1u);
  across = std::max(across, 1u);
  down = std::max(down, 1u);
  order.reserve(static_cast<std::size_t>(across) * down * copies);
  if (collate) {
    for (std::uint32_t c = 0; c < copies; ++c) {
      if (joinDown) {
        for (std::uint32_t x = 1; x <= across; ++x)
          for (std::uint32_t y = 1; y <= down; ++y) order.push_back({x, y});
      } else {
        for (std::uint32_t y = 1; y <= down; ++y)
          for (std::uint32_t x = 1; x <= across; ++x) order.push_back({x, y});
      }
    }
  } else if (joinDown) {
    // A continuous strip runs down each column: its copies follow each other whole.
    for (std::uint32_t x = 1; x <= across; ++x)
      for (std::uint32_t c = 0; c < copies; ++c)
        for (std::uint32_t y = 1; y <= down; ++y) order.push_back({x, y});
  } else if (joinAcross) {
    for (std::uint32_t y = 1; y <= down; ++y)
      for (std::uint32_t c = 0; c < copies; ++c)
        for (std::uint32_t x = 1; x <= across; ++x) order.push_back({x, y});
  } else {
    for (std::uint32_t y = 1; y <= down; ++y)
      for (std::uint32_t x = 1; x <= across; ++x)
        for (std::uint32_t c = 0; c < copies; ++c) order.push_back({x, y});
  }
  return order;
}

bool Print_OutputWritable(const char* path) {
  struct stat info {};
  if (stat(path, &info) != 0) return true;
  return S_ISREG(info.st_mode) && access(path, R_OK | W_OK) == 0;
}

ErrorCode Print_ResultError(int result) {
  if (result >= 0 || result == kPrintCancelled || result == kPrintBookCancelled) return 0;
  switch (result) {
    case kPrintNotStarted:
      return kErrPrintNotStarted;
    case kPrintFileInUse:
      return kErrPrintFile;
    case kPrintNoDisk:
      return kErrPrintDisk;
    case kPrintNoMemory:
      return kErrPrintMemory;
    default:
      return kErrPrintFailed;
  }
}

void Print_SetBookHooks(const PrintBookHooks& hooks) { job().book = hooks; }

HDC Print_BookContext(const ViewState* view) {
  const auto shared = job().book.BookPrint_SharedContext;
  return view->bookItem != 0 && shared != nullptr ? shared() : nullptr;
}

std::string Print_BookPageNumber(const ViewState* view, std::uint32_t number) {
  const auto format = job().book.Book_FormatPageNumber;
  if (format == nullptr) return std::to_string(number);
  char text[32] = {};
  format(view->book, number, text, static_cast<int>(sizeof text));
  return text;
}

namespace {
BookRefHooks g_book_refs;
}  // namespace

void Print_SetBookRefHooks(const BookRefHooks& hooks) { g_book_refs = hooks; }
const BookRefHooks& Print_BookRefHooks() { return g_book_refs; }
void Print_SetBatchHooks(const PrintBatchHooks& hooks) { job().batch = hooks; }
void Print_SetBatchPrinting(ViewState* v, bool on) {
  if (v != nullptr && v->owner != nullptr) v->owner->batch_printing = on ? 1 : 0;
}
bool Print_IsBatchPrinting(const ViewState* v) {
  return v != nullptr && v->owner != nullptr && v->owner->batch_printing != 0;
}
PrintBatchRecord* Print_Batch(const ViewState* v) {
  return Print_IsBatchPrinting(v) ? v->owner->batch : nullptr;
}
void Print_Abort() { job().aborted = true; }
bool Print_IsAborted() { return job().aborted; }
void Print_Reset() {
  if (job().progress != nullptr && IsWindow(job().progress)) DestroyWindow(job().progress);
  job().progress = nullptr;
  job().reenable = nullptr;
  job().aborted = false;
}

int Print_Page(ViewState* v, PRINTDLG* pd, std::uint32_t column, std::uint32_t row, bool toFile) {
  HDC hdc = pd->hDC;
  const std::uint32_t n = column + (row - 1) * v->pagesAcross;
  const std::uint32_t absolute = v->items.firstPageNumber + n - 1;
  // Mirrored margins: even pages of a book get the stored margins the other way round.
  const bool mirror = v->bookLayout != 0 && v->bookPrint.mirrorMargins != 0 && absolute % 2 == 0;
  const bool landscape = v->paperWidth > v->paperHeight;
  const auto swap_margins = [&] {
    if (landscape) {
      std::swap(v->margins.top, v->margins.bottom);
    } else {
      std::swap(v->margins.left, v->margins.right);
    }
  };
  if (v->bookSkipBody != 0) {
    // The page bottom numbers the page from firstPageNumber: it shows `absolute`.
    v->page = n;
    pd->nFromPage = pd->nToPage = static_cast<WORD>(std::min<std::uint32_t>(n, 0xFFFF));
  } else if (n < pd->nFromPage || n > pd->nToPage) {
    return 0;
  }
  const int saved = SaveDC(hdc);
  int result = StartPage(hdc);
  if (result < 0) {
    RestoreDC(hdc, saved);
    return result;
  }
  if (mirror) swap_margins();
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    v->dc = G32_AllocateDC(hdc);
    View_SetMapMode(v->dc, 10000);
    const std::uint32_t last_column = v->joinAcross != 0 ? v->pagesAcross : 0;
    const std::uint32_t last_row = v->joinDown != 0 ? v->pagesDown : 0;
    std::int32_t x;
    std::int32_t y;
    std::int32_t right;
    std::int32_t bottom;
    if (v->joinAcross != 0) {
      // Continuous forms: the paper edge is the page edge after the first column.
      x = static_cast<std::int32_t>((column - 1) * v->paperWidth) -
          (column > 1 ? v->margins.left : 0);
      right = x + static_cast<std::int32_t>(v->paperWidth) - (column == 1 ? v->margins.left : 0) -
              (column == last_column ? v->margins.right : 0);
    } else {
      x = static_cast<std::int32_t>((column - 1) * (v->bodyWidth - View_SheetOverlap(v, 0)));
      right = x + static_cast<std::int32_t>(v->bodyWidth);
    }
    if (v->pageMode != 0) {
      y = 0;
      bottom = static_cast<std::int32_t>(v->bodyHeight);
    } else if (v->joinDown != 0) {
      y = static_cast<std::int32_t>((row - 1) * v->paperHeight) - (row > 1 ? v->margins.top : 0);
      bottom = y + static_cast<std::int32_t>(v->paperHeight) - (row == 1 ? v->margins.top : 0) -
               (row == last_row ? v->margins.bottom : 0);
    } else {
      y = static_cast<std::int32_t>((row - 1) * (v->bodyHeight - View_SheetOverlap(v, 1)));
      bottom = y + static_cast<std::int32_t>(v->bodyHeight);
    }
    x -= v->docOriginX;
    y -= v->docOriginY;
    right -= v->docOriginX;
    bottom -= v->docOriginY;
    // Where the content of this page begins on the paper.
    const std::int32_t at_x = v->joinAcross != 0 && column > 1 ? 0 : v->margins.left;
    const std::int32_t at_y = v->joinDown != 0 && row > 1 ? 0 : v->margins.top;
    G32_SetWindowOrgEx(v->dc, x + v->unprintable.left - at_x, y + v->unprintable.top - at_y,
                       nullptr);
    v->pageRect = {x, y, right, bottom};
    // The page and the blocks View_DrawDocument puts around the body: the title above it (the
    // body moves down by its height) and, when shown, the page bottom down to the paper's edge.
    const bool blocks_below = v->showFootnote != 0 || v->bookShowFootnote != 0;
    const std::int32_t below = blocks_below
                                   ? y - at_y + static_cast<std::int32_t>(v->paperHeight)
                                   : bottom + static_cast<std::int32_t>(v->titleHeight) + 1;
    G32_IntersectClipRect(v->dc, x - 1, y - 1, right + 1, std::max(below, bottom + 1));
    if (v->bookSkipBody == 0) {
      v->pageWord = column;
      v->page = row;
    }
    if (toFile && v->bookLayout != 0 && v->bookPrint.bookToFile != 0 &&
        job().book.Book_PageStarted != nullptr) {
      job().book.Book_PageStarted(v->book, absolute, hdc);
    }
    View_DrawDocument(v);
  });
  if (v->dc != nullptr) {
    G32_FreeDC(v->dc);
    v->dc = nullptr;
  }
  if (mirror) swap_margins();
  if (code != 0) {
    RestoreDC(hdc, saved);
    ErrorLongJmp(code);
  }
  result = EndPage(hdc);
  if (result < 0 && v->bookLayout != 0 && v->bookPrint.bookToFile != 0) job().aborted = true;
  RestoreDC(hdc, saved);
  if (Print_Batch(v) != nullptr && job().batch.next != nullptr) job().batch.next(v, job().progress);
  if (v->bookLayout != 0 && job().book.BookPrint_StepProgress != nullptr &&
      job().book.BookPrint_StepProgress() && v->bookPrint.bookToFile != 0) {
    result = kPrintBookCancelled;
  }
  return result;
}

int Print_Job(ViewState* v, HWND owner, PRINTDLG* pd, bool toFile, const char* fileName) {
  JobState& s = job();
  s.aborted = false;
  HWND disable = v->kind == kViewKindTextEditor ? owner : GetParent(v->hwnd);
  if (disable != nullptr) EnableWindow(disable, FALSE);

  const bool book = book_printing(v);
  const bool book_to_file = book && v->bookPrint.bookToFile != 0;
  // Every item of a batch prints into the one document its first item started: one output file
  // asked for once, its pages numbered across the batch.
  PrintBatchRecord* const batch = Print_Batch(v);
  const bool later_item =
      (book && v->bookPrint.bookFirstItem == 0) || (batch != nullptr && batch->documentOpen != 0);
  char chosen[260] = {};
  const char* output = nullptr;
  if (toFile) {
    output = fileName;
    if (output == nullptr || !Print_OutputWritable(output)) return kPrintFileInUse;
  } else if ((!book_to_file && (pd->Flags & PD_PRINTTOFILE) == 0 && !prints_to_file_printer(pd)) ||
             later_item) {
    output = nullptr;
  } else {
    if (!ask_output_file(owner, chosen, sizeof chosen)) return kPrintBookCancelled;
    if (!Print_OutputWritable(chosen)) return kPrintFileInUse;
    output = chosen;
  }
  SetAbortProc(pd->hDC, abort_proc);
  // Later items of a book continue the document its first item started.
  if (!later_item) {
    const std::string name = Gvx_GetAppName();
    DOCINFO doc{static_cast<int>(sizeof(DOCINFO)), name.c_str(), output, nullptr, 0};
    errno = 0;
    const int started = StartDoc(pd->hDC, &doc);
    if (started <= 0) {
      if (errno == EBUSY || errno == ETXTBSY || errno == EACCES || errno == EROFS) {
        return kPrintFileInUse;
      }
      if (!book_to_file)
        return started == kPrintCancelled || started == kPrintBookCancelled ? started
                                                                            : kPrintNotStarted;
      s.aborted = true;
      return kPrintNotStarted;
    }
    if (batch != nullptr) batch->documentOpen = 1;
  }
  if (v->hwnd != nullptr) UpdateWindow(v->hwnd);
  v->idle = 0;
  Font_ResetObjects();
  if (s.progress == nullptr && !book && batch != nullptr) {
    // A batch's counter shows once its output file is chosen, so that it never covers the
    // file dialog; it is owned by the view window and lasts the batch.
    s.progress = GvxDlg_Create(Label(kLabelBatchPrinting), v->hwnd, nullptr, progress_proc,
                               reinterpret_cast<LPARAM>(v));
    if (s.batch.show_count != nullptr) s.batch.show_count(s.progress, batch->pages);
  } else if (s.progress == nullptr && !book) {
    const bool writing = toFile || output != nullptr;
    s.progress = GvxDlg_Create(Label(writing ? kLabelExporting : kLabelPrinting), owner, nullptr,
                               progress_proc, reinterpret_cast<LPARAM>(v));
    if (v->kind == kViewKindTextEditor) s.reenable = owner;
  }

  const std::uint32_t count = v->pagesAcross * v->pagesDown;
  std::uint32_t from = 1;
  std::uint32_t to = count;
  if (book && v->bookPrint.firstPage != 0) from = v->bookPrint.firstPage;
  if (book && v->bookPrint.lastPage != 0) to = v->bookPrint.lastPage;
  if (!book && (pd->Flags & PD_PAGENUMS) != 0) {
    from = pd->nFromPage;
    to = pd->nToPage;
  }
  to = std::min(to, count);
  from = std::clamp<std::uint32_t>(from, 1, std::max<std::uint32_t>(to, 1));
  pd->nFromPage = static_cast<WORD>(from);
  pd->nToPage = static_cast<WORD>(to);
  const std::uint32_t copies = std::max<std::uint32_t>(pd->nCopies, 1);
  const bool collate = (pd->Flags & PD_COLLATE) != 0;

  int result = walk_pages(v, copies, collate, [&](std::uint32_t column, std::uint32_t row) {
    if (s.aborted) return kPrintCancelled;
    return Print_Page(v, pd, column, row, toFile || output != nullptr);
  });

  // A book's next item that must begin on a right-hand page gets a page with the title and
  // footnote blocks only.
  if (result >= 0 && book && v->bookPrint.itemPosition < v->bookPrint.itemCount &&
      (v->items.firstPageNumber + to - 1) % 2 == 1 && s.book.Book_GetItemPos != nullptr &&
      s.book.Book_TestItemFlag != nullptr) {
    const std::uint32_t next = s.book.Book_GetItemPos(v->book, v->bookPrint.itemPosition + 1u);
    if (next != 0 && s.book.Book_TestItemFlag(v->book, next, 1)) {
      v->bookSkipBody = 1;
      v->items.firstPageNumber += count;
      const WORD keep_from = pd->nFromPage;
      const WORD keep_to = pd->nToPage;
      result = Print_Page(v, pd, 1, 1, toFile || output != nullptr);
      pd->nFromPage = keep_from;
      pd->nToPage = keep_to;
      v->bookSkipBody = 0;
    }
  }
  if (s.aborted) result = kPrintCancelled;
  if (result < 0) {
    AbortDoc(pd->hDC);
    if (batch != nullptr) batch->documentOpen = 0;
  } else if (batch != nullptr) {
    // The batch's document ends after its last item (Print_Command).
  } else if (!book || v->bookPrint.bookLastItem != 0) {
    const int ended = EndDoc(pd->hDC);
    if (ended < 0) result = ended;
  }
  return result;
}

void Print_End(ViewState* v, HWND owner, PRINTDLG* pd, bool deleteDC) {
  JobState& s = job();
  const bool book = book_printing(v);
  (void)owner;
  if (s.reenable != nullptr) {
    EnableWindow(s.reenable, TRUE);
  } else if (!book && v->hwnd != nullptr && GetParent(v->hwnd) != nullptr) {
    EnableWindow(GetParent(v->hwnd), TRUE);
  }
  s.reenable = nullptr;
  if (!s.aborted && !book && s.progress != nullptr) {
    if (IsWindow(s.progress)) DestroyWindow(s.progress);
    s.progress = nullptr;
  }
  if (!book || v->bookPrint.bookLastItem != 0 || deleteDC) {
    if (pd->hDC != nullptr) DeleteDC(pd->hDC);
    pd->hDC = nullptr;
  }
  if (pd->hDevMode != nullptr) GlobalFree(pd->hDevMode);
  if (pd->hDevNames != nullptr) GlobalFree(pd->hDevNames);
  pd->hDevMode = pd->hDevNames = nullptr;
  Font_ResetObjects();
  const bool was_blank = v->blankChart != 0;
  v->blankChart = 0;
  v->printWord2 = 1;
  v->idle = 1;
  // The family group sheet and the calendar print empty only for the job.
  if (was_blank && (v->kind == kViewKindFamilyGroupSheet || v->kind == kViewKindCalendar) &&
      v->hwnd != nullptr)
    View_Rebuild(v);
}

void Print_Command(ViewState* v, HWND owner, bool immediate) {
  JobState& s = job();
  // A batch starts before the print dialog: the include dialog chooses whom it prints.
  PrintBatchRecord record{};
  const bool batch = Print_IsBatchPrinting(v);
  if (batch) {
    v->owner->batch = &record;
    if (s.batch.start != nullptr && s.batch.start(v) == 0) {
      v->owner->batch = nullptr;
      Print_SetBatchPrinting(v, false);
      return;
    }
  }
  // The batch's view goes back to its own individual and footer however the job ends.
  const auto end_batch = [&] {
    if (!batch) return;
    if (s.batch.restore != nullptr) s.batch.restore(v);
    s.batchRunning = false;
    v->owner->batch = nullptr;
    Print_SetBatchPrinting(v, false);
  };
  PRINTDLG pd{};
  if (Print_View(v, owner, &pd, kPrintFlagsPrint, true, immediate) == 0 || pd.hDC == nullptr) {
    if (pd.hDC != nullptr) DeleteDC(pd.hDC);
    v->blankChart = 0;
    v->printWord2 = 1;
    v->idle = 1;
    end_batch();
    if (v->hwnd != nullptr) InvalidateRect(v->hwnd, nullptr, TRUE);
    // A setup confirmed before the print dialog was cancelled shows at once.
    if (v->setupChanged != 0) Print_Setup(v, false);
    return;
  }
  if (!batch) View_Rebuild(v);
  int result = 0;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    if (batch) {
      // The batch's progress dialog comes with its first job (Print_Job).
      s.batchRunning = true;
      result = s.batch.select_items != nullptr ? s.batch.select_items(v, &pd)
                                               : Print_Job(v, owner, &pd, false, nullptr);
      s.batchRunning = false;
      // The document the batch's items printed into ends with the batch.
      if (record.documentOpen != 0) {
        record.documentOpen = 0;
        const int ended = EndDoc(pd.hDC);
        if (ended < 0 && result >= 0) result = ended;
      }
    } else {
      result = Print_Job(v, owner, &pd, false, nullptr);
    }
    if (!s.aborted) {
      const ErrorCode failed = Print_ResultError(result);
      if (failed != 0) Error(failed, 0);
    }
  });
  if (batch && record.documentOpen != 0) {
    // An error inside an item: what the batch wrote is abandoned.
    AbortDoc(pd.hDC);
    record.documentOpen = 0;
  }
  // A reported error of a lower level is over: left pending, it would stop the clean-up's
  // repainting.
  if (code != 0 && ErrorLevel(code) <= 4) ErrorClear();
  const bool cancelled = s.aborted || result == kPrintCancelled || result == kPrintBookCancelled;
  end_batch();
  Print_End(v, owner, &pd, false);
  if (v->hwnd != nullptr) InvalidateRect(v->hwnd, nullptr, TRUE);
  if (result < 0 && v->bookLayout != 0 && v->bookPrint.bookToFile != 0) {
    v->bookPrint.bookFailed = 1;
  }
  if (code != 0) {
    if (ErrorLevel(code) > 4) ErrorLongJmp(code);
    ErrorClear();
    return;
  }
  // A cancelled job did not complete: no notice that it did, nor for a batch stopped early.
  if (!cancelled && result >= 0 && !record.stopped) {
    MsgBox_TaskComplete(owner != nullptr ? owner : v->hwnd);
  }
}

bool Print_ViewCommand(ViewState* v, int id) {
  HWND owner = v->owner != nullptr && v->hosted == 0 ? v->owner->owner : GetParent(v->hwnd);
  switch (id) {
    case kCmdViewPrint:
      if (v->busy != 0) return true;
      Print_SetBatchPrinting(v, false);
      Print_Command(v, owner, false);
      return true;
    case kCmdViewBatchPrint:
      // A view without a document (a book's or a dialog's) has no individuals to go through.
      if (v->busy != 0 || v->owner == nullptr) return true;
      Print_SetBatchPrinting(v, true);
      Print_Command(v, owner, false);
      return true;
    case kCmdViewPrintNow:
      Print_Command(v, owner, true);
      return true;
    case kCmdViewPageSetup:
      Print_PageSetup(owner, v);
      return true;
    default:
      return false;
  }
}
