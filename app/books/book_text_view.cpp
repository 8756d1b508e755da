// The contents and index views (kinds 45 and 44) over the common view window.
#include "app/books/book_text_view.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "app/books/book_print.h"
#include "app/books/book_refs.h"
#include "app/books/book_store.h"
#include "app/books/book_text_gen.h"
#include "app/books/book_view.h"
#include "app/names/style_access.h"
#include "app/reports/narrative/gen_report.h"
#include "app/reports/narrative/save_rtf_dialog.h"
#include "app/shell/bars/menu_ops.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/style_keys.h"
#include "app/views/boxes/text_block.h"
#include "app/views/boxes/view_items.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_messages.h"
#include "app/views/window/view_window.h"
#include "platform/win/menu.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/error.h"
#include "wrapper/string_res.h"

namespace {

// The index and the contents each keep their settings in a set of their own; on_create and
// switch_kind pick it by the view's kind.
constexpr std::uint16_t kSetBookIndex = 36;
constexpr std::uint16_t kSetBookContents = 37;

// The cast tests nothing and relies on head lying at the record's start. on_create and
// BookTextView_Record check size and tag before they accept the result.
BookTextViewRecord* record_of(ViewState* v) { return reinterpret_cast<BookTextViewRecord*>(v); }

bool is_index(const ViewState* v) { return v->kind == kViewKindBookIndex; }

FamilyFile* file_of(const ViewState* v) { return v->owner != nullptr ? v->owner->file : nullptr; }

HWND main_window(const BookTextViewRecord* r) {
  return r->owner != nullptr ? r->owner->owner : nullptr;
}

// Books that hold saved views are turned away along with 0 and numbers that are no book, so
// BookTextView_Book does not settle on one.
bool is_user_book(FamilyFile* file, std::uint32_t book) {
  return book != 0 && Book_IsBook(file, book) && !Book_IsSavedViewBook(file, book);
}

// The index's references exist between these two: whatever leaves the work ends them.
template <typename Work>
void with_references(FamilyFile* file, std::uint32_t book, Work work) {
  // The guard is in place before the commit, so the references are ended even when the commit or
  // the work throws.
  struct End {
    FamilyFile* file;
    ~End() { BookRef_End(file); }
  } end{file};
  BookRef_Commit(file, book);
  work();
}

// The index reads the committed references as its rows are written, so work that writes them must
// run in here. The contents has its own copy of the outline and needs no such frame. For an index
// the generator must already be set in the record, because its book is asked for first.
template <typename Work>
void with_document(BookTextViewRecord* r, Work work) {
  ViewState* v = &r->head;
  if (is_index(v)) {
    with_references(file_of(v), r->generator->book(), work);
  } else {
    work();
  }
}

// The view's kind decides which class is deleted, so it must still be the kind the generator was
// made for. The field is cleared first, so nobody finds a deleted generator in the record.
void release_generator(BookTextViewRecord* r) {
  BookTextGen* generator = r->generator;
  r->generator = nullptr;
  if (generator == nullptr) return;
  if (r->head.kind == kViewKindBookIndex) {
    BookIndex_Delete(static_cast<BookIndex*>(generator));
  } else {
    BookToc_Delete(static_cast<BookToc*>(generator));
  }
}

BookTextGen* new_generator(ViewState* v, FamilyFile* file, std::uint32_t book) {
  if (is_index(v)) return BookIndex_New(v, file, book);
  return BookToc_New(v, file, book);
}

void set_extent(HWND window, BookTextViewRecord* r) {
  ViewState* v = &r->head;
  // Without a document there are 0 pages, but the extent is kept at one page or more.
  const std::uint32_t pages = r->generator != nullptr ? GenRpt_PageCount(r->generator) : 0;
  View_SetExtentPagesOf(v, v->bodyWidth, std::max<std::uint32_t>(1, pages));
  View_Layout(window, false, v->zoom);
}

// Laying a book out pumps the queue between its items: a rebuild of the same view that arrives
// meanwhile is the one already running (the book's own views off screen build theirs).
const BookTextViewRecord*& rebuilding() {
  static const BookTextViewRecord* record = nullptr;
  return record;
}

// Replaces the view's document: drop the old one, find the book, lay it out if need be, build and
// lay out the new generator, then set the extent. Errors are held back until the window is in
// order again, so a failed build still leaves a view that can be drawn.
void rebuild(HWND window, BookTextViewRecord* r) {
  // Only the same record is refused. If view B is built while A is running, B notes A as the
  // previous one and puts it back at its end, so another rebuild of A is still turned away.
  if (rebuilding() == r) return;
  struct Done {
    const BookTextViewRecord* previous = rebuilding();
    ~Done() { rebuilding() = previous; }
  } done;
  // Set only after done has read the old value; the other way round it would restore this record
  // and block its later rebuilds.
  rebuilding() = r;
  ViewState* v = &r->head;
  View_SetRedrawPending(window, true);
  // The old document goes before any messages are pumped, so a draw that arrives in between finds
  // no generator and paints no rows.
  release_generator(r);
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    FamilyFile* file = file_of(v);
    const std::uint32_t book = BookTextView_Book(v);
    // Leaving here is no error: the view simply has no document and shows one blank page.
    if (file == nullptr || book == 0) return;
    if (v->owner != nullptr) View_LoadItems(v, 0);
    // A book shown on screen that was never laid out is laid out once, for its page numbers
    // and its references.
    if (v->offscreen == 0 && !BookRef_IsFor(file, book) && Book_GetOutlineCount(file, book) != 0)
      Book_Open(main_window(r), file, book);
    // Made only after the book is laid out, because a contents generator copies the outline with
    // its page numbers as it is constructed.
    BookTextGen* generator = new_generator(v, file, book);
    if (generator == nullptr) return;
    // Stored before the layout, since with_document reads the book from it. If the layout throws,
    // it is released again, so no half-finished document stays in the record.
    r->generator = generator;
    try {
      with_document(r, [&] { GenRpt_Layout(generator, nullptr); });
    } catch (...) {
      release_generator(r);
      throw;
    }
  });
  // Runs after success and failure alike, so the extent matches whatever document is left and the
  // pending redraw is ended.
  set_extent(window, r);
  View_SetRedrawPending(window, false);
  SendMessage(window, kMsgViewResized, 0, 0);
  // Cancelling is the user's choice and ends here with an empty view; other errors go on to the
  // caller now that the window has been restored.
  if (code == kErrCancelled) {
    ErrorClear();
  } else if (code != 0) {
    ErrorLongJmp(code);
  } else if (r->generator != nullptr && v->offscreen == 0) {
    GenRpt_WarnIfCut(r->generator, window);
  }
}

void draw(BookTextViewRecord* r) {
  ViewState* v = &r->head;
  if (v->dc == nullptr) return;
  DrawCtx ctx{};
  DrawCtx_Begin(&ctx, v->dc, v->dc, 1, &v->pageRect, 0);
  if (is_index(v)) {
    ChartPage_DrawTopFrame(v, &ctx, nullptr);
  }
  if (r->generator != nullptr && GenRpt_PageCount(r->generator) != 0) {
    // The view counts pages from 1 and the report from 0: page 3 prints index 2, and a page of 0
    // is taken as 1. A page past the end prints nothing, which can happen when a new document is
    // shorter.
    const std::uint32_t page = std::max<std::uint32_t>(1, v->page) - 1;
    if (page < GenRpt_PageCount(r->generator)) GenRpt_Print(r->generator, &ctx, page);
  }
  DrawCtx_End(&ctx);
}

// The File menu's Copy/Export item and the Find in Books item name what this view does.
void relabel_menu(BookTextViewRecord* r, bool shown) {
  // An off-screen view is not what the user is looking at, so it must leave the main window's menu
  // alone.
  if (r->head.offscreen != 0) return;
  HWND main = main_window(r);
  HMENU menu = main != nullptr ? GetMenu(main) : nullptr;
  if (menu == nullptr) return;
  if (shown) {
    const bool index = is_index(&r->head);
    Menu_SetItemTextId(menu, kCmdBookTextExport,
                       index ? kStrExportIndexMenu : kStrExportContentsMenu);
    // The text's id is the base plus the view kind, so the string ids have to follow the kind
    // numbers.
    Menu_SetItemTextId(menu, kCmdBookTextFind, kStrFindInBooksBase + r->head.kind);
  } else {
    Menu_SetItemTextId(menu, kCmdBookTextExport, kStrCopyExportMenu);
    Menu_SetItemTextId(menu, kCmdBookTextFind, kStrFindInBooks);
  }
}

void export_document(HWND window, BookTextViewRecord* r) {
  if (r->generator == nullptr) return;
  const bool index = is_index(&r->head);
  // The dialog runs inside the frame, so an index's references last until it closes and can serve
  // the file it writes.
  with_document(r, [&] {
    SaveRtfDlg_Run(window, r->generator, index ? kStrExportIndexTitle : kStrExportContentsTitle,
                   index ? kStrExportIndexFilter : kStrExportContentsFilter);
  });
}

void copy_document(BookTextViewRecord* r) {
  if (r->generator == nullptr) return;
  with_document(r, [&] { GenRpt_Copy(r->generator); });
}

// 239 and 240: the same window shows the other document, from its own settings set.
void switch_kind(HWND window, BookTextViewRecord* r, bool index) {
  ViewState* v = &r->head;
  // This must come before the kind changes, because release_generator chooses the class to delete
  // by the old kind.
  release_generator(r);
  v->kind = static_cast<std::uint16_t>(index ? kViewKindBookIndex : kViewKindBookContents);
  v->styleSetIndex = index ? kSetBookIndex : kSetBookContents;
  if (FamilyFile* file = file_of(v)) v->styleSet = Style_GetSet(file, v->styleSetIndex);
  relabel_menu(r, true);
  // Posted rather than called, so the command returns before the layout begins. Until the message
  // arrives the view has no generator, and draw copes with that.
  PostMessage(window, kMsgViewRebuild, 0, 0);
}

// The record is taken from the creation parameters and kept only if its size and tag match. Any
// other state still goes to the common handler, just without the steps of this view.
LRESULT on_create(HWND window, WPARAM wparam, LPARAM lparam) {
  auto* v = static_cast<ViewState*>(reinterpret_cast<CREATESTRUCT*>(lparam)->lpCreateParams);
  BookTextViewRecord* r = nullptr;
  if (v != nullptr && View_IsState(v)) {
    BookTextViewRecord* candidate = record_of(v);
    if (candidate->size == kBookTextViewSize && std::memcmp(candidate->tag, "BC", 2) == 0)
      r = candidate;
  }
  if (r != nullptr) {
    r->window = window;
    // BookTextView_InitState gives both kinds the contents' set, so the right one is chosen here,
    // before the common handler sees WM_CREATE.
    v->styleSetIndex = is_index(v) ? kSetBookIndex : kSetBookContents;
    relabel_menu(r, true);
  }
  // A result of -1 means the window is not going to exist, so no document is built for it. A view
  // on screen gets its document later, with kMsgViewRebuild.
  const LRESULT result = View_SafeDispatch(window, WM_CREATE, wparam, lparam);
  // A view made off screen (a book item printed or measured) has its document at once.
  if (r != nullptr && result != -1 && v->offscreen != 0) rebuild(window, r);
  return result;
}

void fill(ViewState* view, FrameDoc* owner, int kind) {
  // Constructs the record in memory the caller already holds; that memory must have the recordSize
  // bytes given in BookTextViews_Register.
  auto* r = new (view) BookTextViewRecord;
  BookTextView_InitState(r, owner, kind);
}

HWND create(ViewState* view, int, int) { return BookTextView_Create(record_of(view)); }

// The status bar's line and the contents' and index's page-one frame name the book.
std::string book_title(const ViewState* view) {
  FamilyFile* file = file_of(view);
  const std::uint32_t book = BookTextView_Book(view);
  // Zeroed, so a view without a book returns an empty title.
  char title[kBookTextSize] = {};
  if (file != nullptr && book != 0) Book_GetTitle(file, book, title, sizeof title);
  return title;
}

constexpr int kKinds[] = {kViewKindBookIndex, kViewKindBookContents};

}  // namespace

void BookTextView_InitState(BookTextViewRecord* record, FrameDoc* owner, int kind) {
  // The whole record is cleared before the common part is filled in; done later, it would wipe
  // what View_InitState sets.
  std::memset(static_cast<void*>(record), 0, sizeof *record);
  ViewState* v = &record->head;
  View_InitState(v, static_cast<std::uint16_t>(kind), owner);
  record->size = kBookTextViewSize;
  record->tag[0] = 'B';
  record->tag[1] = 'C';
  record->owner = owner;
  record->window = nullptr;
  record->generator = nullptr;
  BookTextView_SetDocumentOptions(v);
  // Must follow the call above, which clears this very bit for both kinds.
  if (kind == kViewKindBookIndex) v->cmdFlags[2] |= 1u << 30;
  v->styleSetIndex = kSetBookContents;
}

// Each line changes only the bits it names, so the other flags from View_InitState are kept.
void BookTextView_SetDocumentOptions(ViewState* v) {
  v->cmdFlags[2] &= ~((1u << 4) | (1u << 26) | (1u << 27) | (1u << 29) | (1u << 30));
  v->cmdFlags[3] &= ~(0x1Fu | (1u << 6));
  v->cmdFlags[0] &= ~((1u << 8) | (1u << 10));
  v->cmdFlags[0] |= (1u << 6) | (1u << 12);
  // A paged text document: its height counts in printed pages and it prints a footer.
  v->pageMode = 1;
}

// The handle is not taken from the creation call: on_create stores it in the record while the
// window is being made. Clearing it first keeps an old handle from being returned.
HWND BookTextView_Create(BookTextViewRecord* record) {
  record->window = nullptr;
  View_CreateWindow(&record->head, BookTextView_WndProc);
  return record->window;
}

// WM_CREATE is handled apart because its record comes with the message. Other messages need a
// record with a matching tag; without one, or when no case below returns, they go to the common
// handler.
LRESULT BookTextView_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CREATE) return on_create(window, wparam, lparam);
  BookTextViewRecord* r = BookTextView_Record(window);
  if (r == nullptr) return View_SafeDispatch(window, message, wparam, lparam);
  switch (message) {
    case kMsgViewRebuild:
      rebuild(window, r);
      View_UpdateStatusBar(&r->head, true, true);
      return 0;
    case kMsgViewDrawBody:
      draw(r);
      return 0;
    case kMsgViewTakesCommand:
      // Claims the two commands only when lparam is 0; other questions are answered with 0.
      return (wparam == kCmdBookTextCopy || wparam == kCmdBookTextExport) && lparam == 0 ? 1 : 0;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case kCmdBookTextExport:
          export_document(window, r);
          return 0;
        case kCmdBookTextCopy:
          copy_document(r);
          return 0;
        case kCmdShowBookIndex:
          switch_kind(window, r, true);
          return 0;
        case kCmdShowBookContents:
          switch_kind(window, r, false);
          return 0;
        default:
          break;
      }
      break;
    case WM_DESTROY: {
      // The common handler goes first, while the generator still exists. The record is used again
      // afterwards, so it must outlive this call.
      const LRESULT result = View_SafeDispatch(window, message, wparam, lparam);
      relabel_menu(r, false);
      r->window = nullptr;
      release_generator(r);
      return result;
    }
    default:
      break;
  }
  return View_SafeDispatch(window, message, wparam, lparam);
}

bool BookTextViews_Register() {
  ViewKindRoutines routines;
  routines.recordSize = sizeof(BookTextViewRecord);
  routines.fill = fill;
  routines.create = create;
  bool ok = true;
  // The call stands before "&& ok", so the second kind is registered even if the first one failed,
  // and the result is true only when both succeeded.
  for (int kind : kKinds) ok = View_RegisterKind(kind, routines) && ok;
  View_SetBookTitleText(book_title);
  return ok;
}

void BookTextViews_Unregister() {
  for (int kind : kKinds) View_UnregisterKind(kind);
  View_SetBookTitleText(nullptr);
}

BookTextViewRecord* BookTextView_Record(HWND window) {
  ViewState* view = View_GetState(window);
  if (view == nullptr) return nullptr;
  BookTextViewRecord* r = record_of(view);
  return r->size == kBookTextViewSize && r->tag[0] == 'B' && r->tag[1] == 'C' ? r : nullptr;
}

// Tries, in order, the view's own book, the book whose item occupies the view's settings set, the
// current book of the books window, and the first user book in the file. Each candidate must pass
// is_user_book, so a number that no longer fits falls through to the next; 0 means the file has
// none.
std::uint32_t BookTextView_Book(const ViewState* v) {
  FamilyFile* file = file_of(v);
  if (file == nullptr) return 0;
  if (v->bookItem != 0 && is_user_book(file, v->book)) return v->book;
  // An item shown on screen occupies its set: the book it belongs to.
  std::uint32_t book = 0;
  std::uint16_t slot = kNoSlot;
  if (BookView_GetItemRef(file, v->styleSetIndex, &book, &slot) && is_user_book(file, book))
    return book;
  const std::uint32_t current =
      Style_GetValue(file, Style_GetSet(file, kStyleSetBooksWindow), 0, 0, kStyleKeyCurrentBook);
  if (is_user_book(file, current)) return current;
  for (std::uint32_t b : Book_All(file)) {
    if (is_user_book(file, b)) return b;
  }
  return 0;
}

// Without a view record or a built document it returns false. Text is saved directly, while every
// other kind value is saved as RTF, with the references committed for an index.
bool BookTextView_SaveAs(HWND window, const char* path, int kind) {
  BookTextViewRecord* r = BookTextView_Record(window);
  if (r == nullptr || r->generator == nullptr) return false;
  if (kind == kGenRptSaveText) {
    GenRpt_SaveAs(r->generator, path, kGenRptSaveText);
  } else {
    with_document(r, [&] { GenRpt_SaveAs(r->generator, path, kGenRptSaveRtf); });
  }
  return true;
}
