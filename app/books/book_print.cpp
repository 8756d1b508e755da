#include "app/books/book_print.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/books/book_refs.h"
#include "app/books/book_store.h"
#include "app/books/book_types.h"
#include "app/books/book_view.h"
#include "app/names/style_access.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/family_file.h"
#include "app/store/style_keys.h"
#include "app/store/transaction.h"
#include "app/views/boxes/text_block.h"
#include "app/views/print/pdf_export.h"
#include "app/views/print/print_dialogs.h"
#include "app/views/print/print_job.h"
#include "app/views/print/print_settings.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_window.h"
#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/printer.h"
#include "platform/win/text.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"
#include "wrapper/locale.h"
#include "wrapper/message_boxes.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"
#include "wrapper/wait_box.h"

namespace {

constexpr const char* kProgressTemplate = "GVXDlgBookPrinting";
constexpr unsigned kStrProgressCaption = 268;
// Letter paper, in 1/2400 inch: the document's pages before an item's view gives its own.
constexpr std::uint32_t kLetterWidth = 20400;
constexpr std::uint32_t kLetterHeight = 26400;

// The print running now.
struct BookJob {
  FamilyFile* file = nullptr;
  std::uint32_t book = 0;
  HWND frame = nullptr;
  const BookPrintRequest* request = nullptr;
  bool to_file = false;
  std::string path;
  // The printer context of the document open now, shared by the items of one job.
  HDC dc = nullptr;
  bool started = false;
  bool cancelled = false;
  bool failed = false;
  // The range item printed now: its position and its first and last pages within it.
  std::uint32_t position = 0;
  std::uint32_t first_page = 0;
  std::uint32_t last_page = 0;
  // The item positions of the range and whether each is the first and last of its job.
  bool begins_job = true;
  bool ends_job = true;
  std::uint32_t range_last = 0;
  // The progress dialog.
  HWND progress = nullptr;
  std::uint32_t pages_printed = 0;
  std::uint32_t pages_total = 0;
  BookLimits limits;
  // A file job: the item printed now still wants its bookmark on its first page.
  bool mark_pending = false;
};

BookJob*& current_job() {
  static BookJob* job = nullptr;
  return job;
}

// The job installed for the time of one print.
class JobScope {
 public:
  explicit JobScope(BookJob* job) : previous_(current_job()) { current_job() = job; }
  ~JobScope() { current_job() = previous_; }
  JobScope(const JobScope&) = delete;
  JobScope& operator=(const JobScope&) = delete;

 private:
  BookJob* previous_;
};

void put_if_differs(FamilyFile* file, StyleSet set, StyleKey key, std::uint32_t value) {
  if (set != 0 && Style_GetValue(file, set, 0, 0, key) != value)
    Style_SetValue(file, set, 0, 0, key, value, 0);
}

// ---- Preparing an item.

// The trees print one chart a page. Their moved boxes and placed pictures stay: they are the
// user's work on the item, and the book layout lays the moved boxes out again.
void prepare_layout(FamilyFile* file, StyleSet settings, int kind) {
  switch (kind) {
    case kViewKindAncestorTree:
    case kViewKindStandardPedigree:
      put_if_differs(file, settings, 0xF000, 2);
      break;
    case kViewKindDescendantTree:
      put_if_differs(file, settings, kStyleKeyDescBookLayout, 1);
      break;
    default:
      break;
  }
}

// A read-only file takes the same values: they stay in memory for the time the file is open, as
// the page counts of its items do, and its items are laid out as the book's.
void prepare_item(FamilyFile* file, std::uint32_t book, std::uint16_t slot) {
  const StyleSet settings = Book_GetItemRecord(file, book, slot);
  if (settings == 0) return;
  const StyleSet own = Book_GetSettings(file, book);
  const std::uint32_t header = Style_GetValue(file, own, 0, 0, kStyleKeyHeaderKind);
  const std::uint32_t footer = Style_GetValue(file, own, 0, 0, kStyleKeyFooterKind);
  const bool numbered = header == kBookFieldChapterPage || header == kBookFieldPage ||
                        footer == kBookFieldChapterPage || footer == kBookFieldPage;
  put_if_differs(file, settings, kStyleKeyPageNumber, numbered ? 1 : 0);
  prepare_layout(file, settings, BookItem_ViewKind(Book_GetItemType(file, book, slot)));
  put_if_differs(file, settings, kStyleKeyBookItem, 1);
  put_if_differs(file, settings, kStyleKeyItemSet, own);
  put_if_differs(file, settings, kStyleKeyFirstPage, Book_GetItemFirstPage(file, book, slot));
}

// ---- The document.

// Configures the export printer for the job's file on paper of this size (1/2400 inch).
void configure_export_printer(const BookJob* job, std::uint32_t width, std::uint32_t height) {
  HPDFDRIVER driver = Pdf_GetPrinter();
  const std::size_t slash = job->path.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : job->path.substr(0, slash);
  const std::string name = slash == std::string::npos ? job->path : job->path.substr(slash + 1);
  SetDefaultDirectory(driver, directory.c_str());
  SetDefaultFileName(driver, name.c_str());
  SetResolution(driver, Pdf_GetResolution());
  SetFileNameOptions(driver, Pdf_JpegOptions() + 3);
  SetPaperSize(driver, kPdfPaperUser);
  SetPaperWidth(driver, Pdf_TenthsMm(width));
  SetPaperLength(driver, Pdf_TenthsMm(height));
  SetHorizontalMargin(driver, 10);
  SetVerticalMargin(driver, 10);
  SetDefaultConfigEx(driver);
}

// Configures the export printer for the job's file and opens the document on its context.
void open_file_document(BookJob* job, std::uint32_t width, std::uint32_t height) {
  if (job->dc != nullptr) return;
  configure_export_printer(job, width, height);
  DEVMODE mode{};
  const std::string printer = String_Load(kStrExportPrinter);
  std::memcpy(mode.dmDeviceName, printer.data(),
              std::min(printer.size(), sizeof mode.dmDeviceName - 1));
  mode.dmSize = sizeof(DEVMODE);
  job->dc = CreateDC("PDF", printer.c_str(), nullptr, &mode);
  if (job->dc == nullptr) Error(kErrPrinterNoDevice, 0);
  const std::string app = Gvx_GetAppName();
  DOCINFO doc{static_cast<int>(sizeof(DOCINFO)), app.c_str(), job->path.c_str(), nullptr, 0};
  if (StartDoc(job->dc, &doc) <= 0) {
    DeleteDC(job->dc);
    job->dc = nullptr;
    Error(kErrPrintFile, 0);
  }
  job->started = true;
}

void close_document(BookJob* job, bool keep) {
  if (job->dc == nullptr) return;
  if (job->started) {
    if (keep && EndDoc(job->dc) < 0) job->failed = true;
    if (!keep) AbortDoc(job->dc);
  }
  DeleteDC(job->dc);
  job->dc = nullptr;
  job->started = false;
}

// ---- Progress.

void show_pages(BookJob* job) {
  if (job->progress == nullptr) return;
  char text[128];
  const std::string format = String_Load(kStrBookPrintPages);
  std::snprintf(text, sizeof text, format.c_str(), job->pages_printed, job->pages_total);
  SetDlgItemText(job->progress, kIdcBookPrintPages, text);
}

INT_PTR progress_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      SetWindowText(dialog, String_Load(kStrProgressCaption));
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wparam) != IDCANCEL) return FALSE;
      if (BookJob* job = current_job(); job != nullptr && job->progress == dialog) {
        job->cancelled = true;
        job->progress = nullptr;
        Print_Abort();
        if (job->frame != nullptr && !Frame_IsBusy(job->frame)) EnableWindow(job->frame, TRUE);
      }
      DestroyWindow(dialog);
      return TRUE;
    default:
      return FALSE;
  }
}

void open_progress(BookJob* job) {
  job->progress = GvxDlg_Create(kProgressTemplate, job->frame, nullptr, progress_proc, 0);
  if (job->progress == nullptr) return;
  char title[kBookTextSize] = {};
  Book_GetTitle(job->file, job->book, title, sizeof title);
  SetDlgItemText(job->progress, kIdcBookPrintTitle, title);
  show_pages(job);
}

void close_progress(BookJob* job) {
  if (job->progress != nullptr && IsWindow(job->progress)) DestroyWindow(job->progress);
  job->progress = nullptr;
}

// Between pages and items the queue is heard, so that Cancel arrives.
void pump() {
  MSG msg;
  BookJob* job = current_job();
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (job != nullptr && job->progress != nullptr && IsDialogMessage(job->progress, &msg))
      continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

void step_page(BookJob* job) {
  ++job->pages_printed;
  show_pages(job);
  pump();
}

// ---- Items.

// A page of a file job just started: its label is its number in the book (a title page, which
// has none, shows the item's name), and the first page of each item carries the item's
// bookmark.
void label_page(BookJob* job, HDC dc, std::uint32_t number) {
  if (!job->to_file || dc == nullptr) return;
  char name[kBookTextSize] = {};
  Book_GetItemName(job->file, job->book, Book_GetItemPos(job->file, job->book, job->position), name,
                   sizeof name);
  std::uint32_t contents = kNoSlot;
  const bool roman =
      Book_RomanInForce(job->file, job->book, &contents) && job->position <= contents;
  const std::string label = number != 0 ? Book_FormatPageNumber(number, roman) : std::string(name);
  SetPageLabel(dc, label.c_str());
  if (job->mark_pending) {
    job->mark_pending = false;
    SetBookmark(dc, name);
  }
}

// The pages of an item that has no view of its own here, printed empty (a title page shows the
// book's title), so that the document keeps the book's page numbers.
// first_number is the book's number of the page `from`.
void print_plain_pages(BookJob* job, std::uint16_t slot, std::uint32_t from, std::uint32_t to,
                       std::uint32_t first_number) {
  if (job->to_file) open_file_document(job, kLetterWidth, kLetterHeight);
  if (job->dc == nullptr) return;
  const bool title_page = Book_GetItemType(job->file, job->book, slot) == kBookItemTitlePage;
  for (std::uint32_t page = from; page <= to && !job->cancelled; ++page) {
    if (StartPage(job->dc) < 0) {
      job->failed = true;
      return;
    }
    label_page(job, job->dc, first_number == 0 ? 0 : first_number + page - from);
    if (title_page && page == 1) {
      char title[kBookTextSize] = {};
      char author[kBookTextSize] = {};
      Book_GetTitle(job->file, job->book, title, sizeof title);
      Book_GetText2(job->file, job->book, author, sizeof author);
      const int dpi = GetDeviceCaps(job->dc, LOGPIXELSY);
      TextOut(job->dc, dpi, dpi * 2, title, static_cast<int>(std::strlen(title)));
      TextOut(job->dc, dpi, dpi * 5 / 2, author, static_cast<int>(std::strlen(author)));
    }
    if (EndPage(job->dc) < 0) {
      job->failed = true;
      return;
    }
    step_page(job);
  }
}

// The view of the item at a position, made off screen with the item's settings standing in for
// its style set; null for an item without a view here (its kind is not registered).
HWND create_item_view(BookJob* job, std::uint16_t slot, ViewRecordBuffer* buffer) {
  FamilyFile* file = job->file;
  const std::uint16_t type = Book_GetItemType(file, job->book, slot);
  const int kind = BookItem_ViewKind(type);
  // The contents and the index have no individual of their own, but a view that generates them;
  // text pages have none either, but the text item view that prints their text.
  const bool generated = type == kBookItemContents || type == kBookItemIndex;
  const bool text_page = kind == kViewKindTextEditor;
  if ((!BookItem_HasView(type) && !generated && !text_page) || type == kBookItemPlaceHolder ||
      BookItem_StyleSet(type) == 0 || View_KindRoutines(kind) == nullptr ||
      !View_IsOffscreenKind(kind)) {
    return nullptr;
  }
  pump();
  if (job->cancelled) Error(kErrCancelled, 0);
  prepare_item(file, job->book, slot);
  BookItem_Open(job->frame, file, job->book, slot);
  if (!BookView_Begin(file, job->book, slot)) return nullptr;
  BookView_ApplyToFrame(job->frame, file, job->book, slot);
  if (!View_InitByKind(job->frame, static_cast<std::uint16_t>(kind), buffer, true)) return nullptr;
  auto* record = reinterpret_cast<ViewState*>(buffer->bytes);
  HWND view = View_CreateByKind(static_cast<std::uint16_t>(kind), record, 0);
  if (view == nullptr && ErrorGet() != 0) ErrorLongJmp(ErrorGet());
  // The view renders this item of this book, as its settings say: its pages are numbered,
  // headed and referenced.
  if (ViewState* v = view != nullptr ? View_GetState(view) : nullptr) {
    v->bookItem = 1;
    v->book = job->book;
    v->bookItemIndex = slot;
  }
  return view;
}

// The export printer's geometry for a view of a file job, the view laid out again for it, and
// the printer context that measured it handed back (the job's own serves the document).
bool take_file_geometry(BookJob* job, ViewState* v, PRINTDLG* pd) {
  // The export printer keeps the paper its last export set (a view exported as one large page
  // leaves it the size of that chart): the item's own paper, from its view's page set-up, is
  // set first.
  configure_export_printer(job, v->paperWidth, v->paperHeight);
  if (Pdf_PrintSetup(v, job->frame, pd) == 0) return false;
  if (pd->hDC != nullptr) DeleteDC(pd->hDC);
  pd->hDC = nullptr;
  View_Rebuild(v);
  return true;
}

std::uint32_t view_pages(const ViewState* v) {
  return std::max<std::uint32_t>(1, v->pagesAcross) * std::max<std::uint32_t>(1, v->pagesDown);
}

// The item's page count from its laid-out view, stored when it changed. A read-only file keeps
// it in memory: its book is numbered, and its contents and index give, the pages printed.
void store_page_count(BookJob* job, std::uint16_t slot, const ViewState* v) {
  const std::uint32_t pages = view_pages(v);
  if (Book_GetItemPageCount(job->file, job->book, slot) != pages)
    Book_SetItemPageCount(job->file, job->book, slot, pages);
}

// Prints the laid-out view of the job's current item into the job's document.
void print_view(BookJob* job, std::uint16_t slot, ViewState* v) {
  PRINTDLG pd{};
  if (job->to_file) {
    if (!take_file_geometry(job, v, &pd)) {
      job->failed = true;
      return;
    }
    open_file_document(job, v->paperWidth, v->paperHeight);
    pd.hDC = job->dc;
  } else {
    if (Print_View(v, job->frame, &pd, kPrintFlagsPrint, true, true) == 0 || pd.hDC == nullptr) {
      job->failed = true;
      return;
    }
    View_Rebuild(v);
    if (job->dc != nullptr && pd.hDC != job->dc) {
      // A later item of the job goes on in the document its first item began.
      DeleteDC(pd.hDC);
      pd.hDC = job->dc;
    }
  }
  store_page_count(job, slot, v);
  const StyleSet own = Book_GetSettings(job->file, job->book);
  const bool footer = Book_TestItemFlag(job->file, job->book, slot, 3) &&
                      Style_GetValue(job->file, own, 0, 0, kStyleKeyFooterKind) != 0;
  v->bookShowTitle = v->showTitle;
  v->bookShowFootnote = footer ? 1 : 0;
  v->items.firstPageNumber = Book_GetItemFirstPage(job->file, job->book, slot);
  ViewBookLayout layout{};
  layout.blankChart = 0;
  layout.printWord2 = static_cast<std::uint32_t>(job->request->color);
  layout.print.firstPage = job->first_page;
  layout.print.lastPage = job->last_page;
  layout.print.bookToFile = job->to_file ? 1 : 0;
  layout.print.mirrorMargins = static_cast<std::uint32_t>(job->request->mirror_margins);
  // A file job's document is the walk's own: no item begins or ends it.
  layout.print.bookFirstItem = !job->to_file && job->dc == nullptr ? 1 : 0;
  layout.print.bookLastItem = !job->to_file && job->ends_job ? 1 : 0;
  layout.print.itemPosition = static_cast<std::uint16_t>(job->position);
  layout.print.itemCount = static_cast<std::uint16_t>(job->range_last);
  View_SetPrintLayout(v->hwnd, &layout);
  if (!job->to_file && job->dc == nullptr) job->dc = pd.hDC;
  const int result =
      Print_Job(v, job->frame, &pd, job->to_file, job->to_file ? job->path.c_str() : nullptr);
  if (Print_IsAborted() || result == kPrintCancelled || result == kPrintBookCancelled) {
    job->cancelled = true;
  } else if (result < 0) {
    job->failed = true;
  }
  if (!job->to_file && (layout.print.bookLastItem != 0 || result < 0)) {
    // The job ended (or failed) with this item: its context goes with it.
    job->dc = nullptr;
    Print_End(v, job->frame, &pd, true);
  } else {
    pd.hDC = nullptr;  // the job keeps its context
    Print_End(v, job->frame, &pd, false);
  }
  v->bookLayout = 0;
  v->bookPrint = {};
}

// The limits of one item, with the user told of the one exceeded; false then.
bool within_limits(BookJob* job, std::uint16_t slot) {
  FamilyFile* file = job->file;
  BookLimits& limits = job->limits;
  char name[kBookTextSize] = {};
  Book_GetItemName(file, job->book, slot, name, sizeof name);
  const std::uint16_t type = Book_GetItemType(file, job->book, slot);
  const bool tree = type == kBookItemStdAncTree || type == kBookItemStdDesTree ||
                    type == kBookItemFanAncTree || type == kBookItemFanDesTree ||
                    type == kBookItemFanHourglassTree || type == kBookItemStdHourglassTree;
  HWND owner = job->frame;
  const auto say = [&](unsigned id, const std::string& text) {
    MessageBox(owner, text.c_str(), String_Load(kStrBookLimitTitle), MB_OK | MB_ICONEXCLAMATION);
    (void)id;
    return false;
  };
  const auto thousands = [](std::uint32_t limit) {
    char text[32];
    std::snprintf(text, sizeof text, "%u,%03u", limit / 1000, limit % 1000);
    return std::string(limit >= 1000 ? text : std::to_string(limit));
  };
  if (tree) {
    const std::uint32_t count = BookRef_ItemRefCount(file, job->book, slot, false);
    if (count > limits.max_inds_per_tree) {
      return say(kStrBookTreeTooLarge,
                 osprintf_string(String_Load(kStrBookTreeTooLarge), name,
                                 thousands(limits.max_inds_per_tree).c_str()));
    }
    limits.tree_inds += count;
    if (limits.tree_inds > limits.max_inds_in_all_trees) {
      return say(kStrBookTreesTooLarge,
                 osprintf_string(String_Load(kStrBookTreesTooLarge),
                                 thousands(limits.max_inds_in_all_trees).c_str(), name));
    }
  }
  limits.pages += Book_GetItemPageCount(file, job->book, slot);
  if (limits.pages > limits.max_pages_per_book) {
    return say(kStrBookTooManyPages, osprintf_string(String_Load(kStrBookTooManyPages),
                                                     thousands(limits.max_pages_per_book).c_str()));
  }
  return true;
}

// One item of the walk.
void run_item(BookJob* job, std::uint32_t p, std::uint32_t flags) {
  FamilyFile* file = job->file;
  const std::uint16_t slot = Book_GetItemPos(file, job->book, p);
  const std::uint16_t type = Book_GetItemType(file, job->book, slot);
  if ((flags & (kBookWalkSpell | kBookWalkReplace)) != 0 &&
      BookItem_ViewKind(type) != kViewKindTextEditor) {
    return;
  }
  Book_Paginate(file, job->book, p, p);
  if (job->progress != nullptr) {
    char name[kBookTextSize] = {};
    Book_GetItemName(file, job->book, slot, name, sizeof name);
    SetDlgItemText(job->progress, kIdcBookPrintItem, name);
  }
  ViewRecordBuffer buffer;
  HWND view = create_item_view(job, slot, &buffer);
  if (view != nullptr) {
    ViewState* v = View_GetState(view);
    ErrorFrame frame;
    const ErrorCode code = frame.Run([&] {
      if ((flags & kBookWalkSpell) != 0) {
        if (SendMessage(view, kMsgBookItemSpellCheck, 0, 0) == 0) Error(kErrCancelled, 0);
      } else if ((flags & kBookWalkReplace) != 0) {
        const LRESULT result =
            SendMessage(view, kMsgBookItemReplace, 0, reinterpret_cast<LPARAM>(job->frame));
        if (result == 8 || result == 16) Error(kErrCancelled, 0);
      } else if ((flags & kBookWalkPrint) != 0) {
        print_view(job, slot, v);
      } else if (job->to_file) {
        PRINTDLG pd{};
        if (take_file_geometry(job, v, &pd)) store_page_count(job, slot, v);
      } else {
        store_page_count(job, slot, v);
      }
    });
    DestroyWindow(view);
    if (code != 0) ErrorLongJmp(code);
  } else if ((flags & kBookWalkPrint) != 0) {
    const std::uint32_t count =
        std::max<std::uint32_t>(1, Book_GetItemPageCount(file, job->book, slot));
    const std::uint32_t from = job->first_page != 0 ? job->first_page : 1;
    const std::uint32_t to = job->last_page != 0 ? std::min(job->last_page, count) : count;
    const std::uint32_t first = Book_GetItemFirstPage(file, job->book, slot);
    print_plain_pages(job, slot, from, to, first == 0 ? 0 : first + from - 1);
    // The blank page before a next item that starts on a right-hand page.
    const std::uint32_t end = first + to - 1;
    if (p < job->range_last && end % 2 == 1 &&
        Book_TestItemFlag(file, job->book, Book_GetItemPos(file, job->book, p + 1), 1)) {
      print_plain_pages(job, kNoSlot, 1, 1, end + 1);
    }
  }
  if ((flags & kBookWalkLimits) != 0 && !within_limits(job, slot)) Error(kErrCancelled, 0);
  // The occupation ends keeping what the rendering changed (its page count, its references).
  if (BookView_IsCurrent(file, BookItem_StyleSet(type))) {
    BookView_GetSavedState(file, job->frame, BookItem_StyleSet(type), kBookLeaveKeep, nullptr);
  }
}

// The walk of a job: true when it stopped.
bool run_items(BookJob* job, std::uint32_t from, std::uint32_t to, std::uint32_t* current,
               std::uint32_t flags) {
  FamilyFile* file = job->file;
  const std::uint32_t n = Book_GetOutlineCount(file, job->book);
  if (n == 0 || from >= n) return false;
  to = std::min(to, n - 1);
  std::uint32_t ind = 0, mrg = 0;
  if (job->frame != nullptr) Frame_GetSelection(job->frame, &ind, &mrg);
  if ((flags & kBookWalkLimits) != 0) job->limits = BookLimits_Read();
  // An item shown now gives its set back first (which may ask the user), and returns after.
  std::uint32_t shown_book = 0;
  std::uint16_t shown_slot = kNoSlot;
  const int shown_set = BookView_CurrentKind(file);
  if (shown_set != 0 && BookView_GetItemRef(file, shown_set, &shown_book, &shown_slot)) {
    if (BookView_LoadState(file, job->frame, shown_set, nullptr) == 0) return true;
  }
  bool stopped = false;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    for (std::uint32_t p = from; p <= to && !job->cancelled; ++p) {
      if (current != nullptr) *current = p;
      run_item(job, p, flags);
    }
  });
  // A search that failed passes its error on: the run it belongs to takes its step back.
  const bool pass_on = code != 0 && code != kErrCancelled && (flags & kBookWalkReplace) != 0;
  if (code != 0) {
    if (ErrorLevel(code) > 4) ErrorLongJmp(code);
    BookView_SetCurrent(file, 0);
    if (!pass_on) ErrorClear();
    stopped = code == kErrCancelled;
    if (!stopped) job->failed = true;
  }
  if (job->cancelled) stopped = true;
  if (shown_slot != kNoSlot && BookView_Begin(file, shown_book, shown_slot)) {
    BookView_ApplyToFrame(job->frame, file, shown_book, shown_slot);
  }
  if (job->frame != nullptr) Frame_SetSelection(job->frame, ind, mrg);
  if (pass_on) ErrorLongJmp(code);
  return stopped;
}

bool open_book(BookJob* job) {
  BookRef_New(job->file);
  std::uint32_t current = 0;
  const bool stopped = run_items(job, 0, kMaxBookItems, &current, kBookWalkMeasure);
  if (!stopped && Book_GetOutlineCount(job->file, job->book) != 0)
    Book_PaginateAll(job->file, job->book);
  return stopped;
}

// The jobs of a range: an item begins one when its view's document name differs from the one
// before it.
std::vector<std::string> view_titles(BookJob* job, const BookPrintRange& range) {
  std::vector<std::string> titles;
  for (std::uint32_t p = range.first_pos; p <= range.last_pos; ++p) {
    const StyleSet settings =
        Book_GetItemRecord(job->file, job->book, Book_GetItemPos(job->file, job->book, p));
    char text[513] = {};
    if (settings != 0)
      Style_GetString(job->file, settings, 0, 0, kStyleKeyPrinterDevice, text, sizeof text);
    titles.emplace_back(text);
  }
  return titles;
}

bool same_title(const std::string& a, const std::string& b) {
  return Locale_StringCompare(LOCALE_USER_DEFAULT, 0, a.c_str(), -1, b.c_str(), -1) == 0;
}

// Prints the range once: each item in a walk of its own, its first and last pages as the range
// gives them.
void print_range(BookJob* job, const BookPrintRange& range, bool grouped) {
  const std::vector<std::string> titles =
      grouped ? view_titles(job, range) : std::vector<std::string>{};
  job->range_last = range.last_pos;
  for (std::uint32_t p = range.first_pos; p <= range.last_pos && !job->cancelled && !job->failed;
       ++p) {
    const std::size_t i = p - range.first_pos;
    job->position = p;
    job->first_page = p == range.first_pos ? range.first_page : 0;
    job->last_page = p == range.last_pos ? range.last_page : 0;
    job->ends_job = p == range.last_pos || (grouped && !same_title(titles[i], titles[i + 1]));
    std::uint32_t current = p;
    job->mark_pending = job->to_file;
    run_items(job, p, p, &current, kBookWalkPrint);
  }
}

bool print_book(HWND frame, const BookPrintRequest& request, bool one_job) {
  BookJob job;
  job.file = request.file;
  job.book = request.book;
  job.frame = frame;
  job.request = &request;
  job.to_file = one_job && request.path != nullptr;
  if (job.to_file) job.path = request.path;
  JobScope scope(&job);
  // The job's own progress dialog shows the walk. Each item's view would otherwise bring the
  // wait box up and keep it on screen for its minimum time, a second or so an item.
  WaitBoxOffScope quiet;
  Print_Reset();
  if (job.file == nullptr || Book_GetOutlineCount(job.file, job.book) == 0) {
    MsgBox_StringId(frame, kStrBookBadRange, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  if (open_book(&job)) return false;
  BookPrintRange range;
  if (!Book_ResolveRange(request, &range)) {
    MsgBox_StringId(frame, kStrBookBadRange, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  const std::uint32_t copies = one_job ? 1 : std::max<std::int32_t>(1, request.copies);
  job.pages_total =
      (range.total + Book_CountBlankPages(job.file, job.book, range.first_pos, range.last_pos)) *
      copies;
  open_progress(&job);
  ErrorFrame guard;
  const ErrorCode code = guard.Run([&] {
    for (std::uint32_t c = 0; c < copies && !job.cancelled && !job.failed; ++c) {
      print_range(&job, range, !one_job);
    }
  });
  const bool ok = code == 0 && !job.cancelled && !job.failed;
  close_document(&job, ok);
  if (job.to_file && !ok) std::remove(job.path.c_str());
  close_progress(&job);
  Print_Reset();
  if (code != 0) {
    if (ErrorLevel(code) > 4) ErrorLongJmp(code);
    ErrorClear();
  }
  if (frame != nullptr) InvalidateRect(frame, nullptr, TRUE);
  return ok;
}

// A walk that prints nothing, in a job of its own.
template <typename Walk>
bool walk_alone(HWND frame, FamilyFile* file, std::uint32_t book, Walk&& walk) {
  BookJob job;
  job.file = file;
  job.book = book;
  job.frame = frame;
  const BookPrintRequest request;
  job.request = &request;
  JobScope scope(&job);
  // One wait box range for the whole walk: each item's view opens its range within it, and the
  // box keeps its minimum time on screen once, not once an item. (An error closes every range
  // before it unwinds.)
  WaitBox_Begin();
  const bool stopped = walk(&job);
  WaitBox_End();
  return stopped;
}

// ---- The print job's hooks.

std::uint32_t hook_item_pos(std::uint32_t book, std::uint32_t position) {
  BookJob* job = current_job();
  if (job == nullptr || job->book != book || position >= Book_GetOutlineCount(job->file, book))
    return 0;
  return std::uint32_t{Book_GetItemPos(job->file, book, position)} + 1;
}

bool hook_item_flag(std::uint32_t book, std::uint32_t item, int flag) {
  BookJob* job = current_job();
  if (job == nullptr || job->book != book || item == 0) return false;
  return Book_TestItemFlag(job->file, book, static_cast<std::uint16_t>(item - 1), flag);
}

void hook_page_number(std::uint32_t book, std::uint32_t page, char* out, int size) {
  BookJob* job = current_job();
  if (job == nullptr || job->book != book) return;
  std::uint32_t contents = kNoSlot;
  const bool roman = Book_RomanInForce(job->file, book, &contents) && job->position <= contents;
  std::snprintf(out, static_cast<std::size_t>(size), "%s",
                Book_FormatPageNumber(page, roman).c_str());
}

bool hook_step() { return BookPrint_StepProgress(); }

// The context of the printer document open now, which the job's later items print into.
HDC hook_shared_context() {
  BookJob* job = current_job();
  return job != nullptr && !job->to_file ? job->dc : nullptr;
}

void hook_page_started(std::uint32_t book, std::uint32_t page, HDC dc) {
  BookJob* job = current_job();
  if (job != nullptr && job->book == book) label_page(job, dc, page);
}

std::string hook_field(const ViewState* v, std::uint32_t page, bool footer) {
  BookJob* job = current_job();
  if (job == nullptr || v->book != job->book) return "";
  const auto slot = static_cast<std::uint16_t>(v->bookItemIndex);
  if (!Book_TestItemFlag(job->file, job->book, slot, footer ? 3 : 2)) return "";
  const StyleSet own = Book_GetSettings(job->file, job->book);
  const std::uint32_t kind =
      Style_GetValue(job->file, own, 0, 0, footer ? kStyleKeyFooterKind : kStyleKeyHeaderKind);
  return BookHeader_FieldText(job->file, job->book, slot, page, kind);
}

// The book's page of a page within the item a view renders, as the book numbers it.
std::string hook_page_of_item(const ViewState* v, std::uint32_t page) {
  FamilyFile* file = v->owner != nullptr ? v->owner->file : nullptr;
  if (file == nullptr || !Book_IsBook(file, v->book)) return "";
  bool roman = false;
  const std::uint32_t number = Book_GetItemPageRange(
      file, v->book, static_cast<std::uint16_t>(v->bookItemIndex), page, &roman);
  return Book_FormatPageNumber(number, roman);
}

}  // namespace

bool Book_RunItems(HWND frame, FamilyFile* file, std::uint32_t book, std::uint32_t from,
                   std::uint32_t to, std::uint32_t* current, std::uint32_t flags) {
  return walk_alone(frame, file, book,
                    [&](BookJob* job) { return run_items(job, from, to, current, flags); });
}

bool Book_ReplaceFrom(HWND frame, FamilyFile* file, std::uint32_t book, std::uint32_t from) {
  std::uint32_t reached = from;
  return file != nullptr && from < Book_GetOutlineCount(file, book) &&
         Book_RunItems(frame, file, book, from, kMaxBookItems, &reached, kBookWalkReplace);
}

bool Book_Open(HWND frame, FamilyFile* file, std::uint32_t book) {
  return walk_alone(frame, file, book, open_book);
}

void Book_CheckLimits(HWND frame, FamilyFile* file, std::uint32_t book) {
  std::uint32_t current = 0;
  if (Book_RunItems(frame, file, book, 0, kMaxBookItems, &current,
                    kBookWalkMeasure | kBookWalkLimits)) {
    Error(kErrCancelled, 0);
  }
}

bool Book_Print(HWND frame, const BookPrintRequest& request) {
  return print_book(frame, request, false);
}

bool Book_PrintOneJob(HWND frame, const BookPrintRequest& request) {
  return print_book(frame, request, true);
}

bool Book_ExportFile(HWND frame, FamilyFile* file, std::uint32_t book, const char* path) {
  if (path == nullptr || *path == '\0') return false;
  const BookPrintRequest request = BookPrint_MakeRequest(file, book, path);
  return Book_PrintOneJob(frame, request);
}

HWND BookPrint_GetProgressDlg() {
  BookJob* job = current_job();
  return job != nullptr ? job->progress : nullptr;
}

bool BookPrint_StepProgress() {
  BookJob* job = current_job();
  if (job == nullptr) return false;
  step_page(job);
  return job->cancelled;
}

void BookPrint_ShowItemName(HWND dialog) {
  BookJob* job = current_job();
  if (job == nullptr || dialog == nullptr) return;
  char name[kBookTextSize] = {};
  Book_GetItemName(job->file, job->book, Book_GetItemPos(job->file, job->book, job->position), name,
                   sizeof name);
  SetDlgItemText(dialog, kIdcBookPrintItem, name);
}

void BookPrint_Start() {
  PrintBookHooks hooks;
  hooks.Book_GetItemPos = hook_item_pos;
  hooks.Book_TestItemFlag = hook_item_flag;
  hooks.Book_FormatPageNumber = hook_page_number;
  hooks.BookPrint_StepProgress = hook_step;
  hooks.Book_PageStarted = hook_page_started;
  hooks.BookPrint_SharedContext = hook_shared_context;
  Print_SetBookHooks(hooks);
  BookRefHooks refs;
  refs.is_active = [](ViewState* view) { return BookRef_IsActive(view); };
  refs.begin_item = BookRef_BeginItem;
  refs.add = [](ViewState* view, std::uint32_t page, const std::uint32_t* individuals,
                std::uint32_t count) { BookRef_Add(view, page, individuals, count); };
  refs.end_item = BookRef_NoOp;
  Print_SetBookRefHooks(refs);
  ChartPage_SetBookFieldText(hook_field);
  ChartPage_SetBookPageNumber(hook_page_of_item);
}
