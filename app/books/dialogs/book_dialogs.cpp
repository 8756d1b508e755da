/*
 * Runs the modal dialogs of the books feature: making, opening, uploading, deleting and describing
 * a book, its header and footer, a warning the user can silence, the upload format and the index
 * options. A BookDlg_ function usually checks its input, builds a tagged record on its stack and
 * passes the address through GvxDlg_Box; the dialog procedure stores it at WM_INITDIALOG and
 * fetches it again for commands. OK handlers check what was entered before they write, then give
 * Dialog_End the result. After the box returns, the entry function may send a command to another
 * window. The index options differ: their record comes from the caller of the function that
 * BookDialogs_Start registers.
 */
#include "app/books/dialogs/book_dialogs.h"

#include <cstdio>
#include <string>

#include "app/books/book_list.h"
#include "app/books/book_pages.h"
#include "app/books/book_store.h"
#include "app/books/book_types.h"
#include "app/books/book_view.h"
#include "app/names/style_access.h"
#include "app/records/keywords.h"
#include "app/shell/controls/edit_num.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/history/history.h"
#include "app/store/family_file.h"
#include "app/store/style_keys.h"
#include "app/store/undo_steps.h"
#include "app/trees/settings/view_settings.h"
#include "app/views/textfmt/text_format.h"
#include "app/views/window/view_kinds.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/icon.h"
#include "platform/win/list_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/static_control.h"
#include "platform/win/window.h"
#include "wrapper/date_compare.h"
#include "wrapper/date_format.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"
#include "wrapper/message_boxes.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

// A tag is two characters stored low byte first: 0x4E42 lies in memory as 42 4E, "BN". Since
// record_of tells records apart by the tag alone, a new dialog needs a value not used here yet.
constexpr std::uint16_t kTagNewBook = 0x4E42;     // "BN"
constexpr std::uint16_t kTagOpenBook = 0x4F42;    // "BO"
constexpr std::uint16_t kTagDeleteBook = 0x4244;  // "DB"
constexpr std::uint16_t kTagProperties = 0x5042;  // "BP"
constexpr std::uint16_t kTagHeader = 0x4842;      // "BH"
constexpr std::uint16_t kTagWarning = 0x5742;     // "BW"
constexpr std::uint16_t kTagFormat = 0x5542;      // "BU"
constexpr std::uint16_t kTagIndex = 0x4443;       // "CD"
constexpr int kStyleSetBook = 35;
constexpr StyleKey kFontHeader = 12280;
constexpr StyleKey kFontFooter = 12279;
// Bounds the start page twice: as the range of the number field in properties_init and in the
// check in properties_ok. Changing it moves both.
constexpr std::uint32_t kMostStartPage = 9999;
constexpr int kDateChars = 26;

// One choice of the header and footer boxes: the value kept in the book's style and the string id
// of its text.
struct HeaderKind {
  std::uint32_t value;
  unsigned text;
};
// The order here is the order of the rows in both combo boxes, and a row number is used as an
// index into this table. Value 0 stands last on purpose: header_ok falls back to the last position
// when no row is selected, which must give 0.
constexpr HeaderKind kHeaderKinds[] = {{1, 4784}, {2, 4785}, {3, 4786},
                                       {4, 4787}, {5, 4788}, {0, 4789}};

// Returns the record stored in the dialog window, or null when none is stored yet or its tag is
// another one. Messages can reach a dialog procedure before WM_INITDIALOG, so callers test for
// null before they use the record.
template <typename Record>
Record* record_of(HWND dialog, std::uint16_t tag) {
  auto* r = reinterpret_cast<Record*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset));
  return r != nullptr && r->tag == tag ? r : nullptr;
}

// Called once, at WM_INITDIALOG, where lparam is the address given to GvxDlg_Box. The window keeps
// only the pointer; the record stays on the stack of the function that opened the box, which
// outlives the dialog because the box is modal.
template <typename Record>
Record* keep_record(HWND dialog, LPARAM lparam) {
  auto* r = reinterpret_cast<Record*>(lparam);
  r->dialog = dialog;
  SetWindowLongPtr(dialog, kGvxDlgUserOffset, lparam);
  return r;
}

// Reads a control's text, cut to kBookTextSize - 1 characters. An empty control gives an empty
// string, which the title checks rely on.
std::string text_of(HWND dialog, int id) {
  char text[kBookTextSize] = {};
  GetDlgItemText(dialog, id, text, sizeof text);
  return text;
}

// The high word of a WM_COMMAND from a control is its notification code, and 0 is BN_CLICKED.
// Enter and Esc in a dialog arrive the same way as IDOK and IDCANCEL, so they need no case of
// their own.
bool clicked(WPARAM wparam, int id) { return LOWORD(wparam) == id && HIWORD(wparam) == 0; }

// The titles of the user's books (position 0, the saved-view book, is nobody's to choose).
void fill_titles(HWND list, FamilyFile* file) {
  // Starts at 1, so row 0 of an unsorted list is the book at position 1. Rows are therefore not
  // positions; the dialogs go back from a row to a book by its title.
  for (std::uint32_t j = 1; j < Book_Count(file); ++j) {
    char title[kBookTextSize] = {};
    Book_GetTitleAt(file, j, title);
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(title));
  }
}

// Gives the title in the selected row, or an empty string when nothing is selected (LB_GETCURSEL
// answers -1). Callers take the empty string as "do nothing".
std::string selected_title(HWND list) {
  const LRESULT row = SendMessage(list, LB_GETCURSEL, 0, 0);
  if (row < 0) return "";
  // LB_GETTEXT is given no buffer size, so the buffer must hold the longest row. fill_titles adds
  // rows from buffers of kBookTextSize, half of this one.
  char title[kBookTextSize * 2] = {};
  SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(title));
  return title;
}

// Position 0 does not count, so a file whose last index is 0 has no book the user could open or
// delete.
bool has_books(FamilyFile* file) { return Book_LastIndex(file) >= 1; }

// A file without books: read-only says so; otherwise the user may make one (399 to parent).
void offer_new_book(FamilyFile* file, HWND parent, LPARAM argument) {
  // A read-only file gets the message alone, because offering to make a book there would lead
  // nowhere: BookDlg_New refuses such a file too.
  if (DB_IsReadOnly(file)) {
    MsgBox_StringId(parent, kMsgBookReadOnly, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if (MsgBox_StringId(parent, kMsgBookNoneMakeOne, MB_YESNO | MB_ICONQUESTION) == IDYES)
    SendMessage(parent, WM_COMMAND, kCmdBookMade, argument);
}

// ---- New Book.

struct NewBookRecord {
  std::uint16_t tag = kTagNewBook;
  HWND dialog = nullptr;
  FamilyFile* file = nullptr;
};

// Checks the title, makes the book and makes it current. A refused title leaves the dialog open
// with the focus back in the title field, and nothing has been written by then.
void new_book_ok(HWND dialog, NewBookRecord& r) {
  const std::string title = text_of(dialog, kIdcBookNewTitle);
  if (title.empty()) {
    MsgBox_Warning(dialog, kMsgBookNoTitle);
    SetFocus(GetDlgItem(dialog, kIdcBookNewTitle));
    return;
  }
  // Book_FindByTitle answers 0 for "not found", which cannot be mistaken for a user's book because
  // those start at position 1. Titles must stay unique, since the open and delete dialogs identify
  // a book by title alone.
  if (Book_FindByTitle(r.file, title.c_str()) != 0) {
    MsgBox_Warning(dialog, kMsgBookTitleUsed);
    // Selects the whole title, so that typing replaces it.
    SendDlgItemMessage(dialog, kIdcBookNewTitle, EM_SETSEL, 0, -1);
    SetFocus(GetDlgItem(dialog, kIdcBookNewTitle));
    return;
  }
  const std::string author = text_of(dialog, kIdcBookAuthor);
  // The item list returned by the creation is not needed here and is freed at once. The new book
  // is then found again by its title, which works because the check above has shown that no other
  // book bears it.
  ItemList_Free(r.file, Book_CreateDefault(r.file, title.c_str(), author.c_str()), 0);
  const std::uint32_t position = Book_FindByTitle(r.file, title.c_str());
  Books_SetCurrentBook(r.file, position);
  // Turns the position into the book's handle. Books_SetCurrentBook takes a position, while the
  // date setters take the handle.
  const std::uint32_t book = Book_GetEntry(r.file, kBooksRootRecord, position);
  Book_SetCreated(r.file, book, DateSystem());
  Book_SetEdited(r.file, book, DateSystem());
  Dialog_End(dialog, 1);
}

LRESULT new_book_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    NewBookRecord* r = keep_record<NewBookRecord>(dialog, lparam);
    // With position 0 reserved, the last index equals the number of the user's books, so
    // kMostBooks of them are allowed. The dialog ends with 0 before it can be used, and
    // BookDlg_New then sends no command.
    if (Book_LastIndex(r->file) >= kMostBooks) {
      MsgBox_StringId(dialog, kMsgBookTooMany, MB_OK | MB_ICONEXCLAMATION, kMostBooks);
      Dialog_End(dialog, 0);
      return FALSE;
    }
    SendDlgItemMessage(dialog, kIdcBookNewTitle, EM_LIMITTEXT, kBookTextSize - 2, 0);
    SendDlgItemMessage(dialog, kIdcBookAuthor, EM_LIMITTEXT, kBookTextSize - 1, 0);
    SetFocus(GetDlgItem(dialog, kIdcBookNewTitle));
    // FALSE is the WM_INITDIALOG answer of a procedure that has set the focus itself; TRUE would
    // let the dialog manager move it to the default control.
    return FALSE;
  }
  NewBookRecord* r = record_of<NewBookRecord>(dialog, kTagNewBook);
  if (message == WM_COMMAND && r != nullptr) {
    if (clicked(wparam, IDOK)) {
      new_book_ok(dialog, *r);
      return 0;
    }
    if (clicked(wparam, IDCANCEL)) {
      Dialog_End(dialog, 0);
      return 0;
    }
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

// ---- Open Book and Select Book to Upload (one procedure).

struct OpenBookRecord {
  std::uint16_t tag = kTagOpenBook;
  HWND dialog = nullptr;
  FamilyFile* file = nullptr;
};

// Makes the selected book current. Without a selection the dialog just stays open. The step is
// begun before the current book changes.
void open_book_ok(HWND dialog, OpenBookRecord& r) {
  const std::string title = selected_title(GetDlgItem(dialog, kIdcBookList));
  if (title.empty()) return;
  Undo_Begin(r.file, 0);
  Books_SetCurrentBook(r.file, Book_FindByTitle(r.file, title.c_str()));
  Dialog_End(dialog, 1);
}

LRESULT open_book_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    OpenBookRecord* r = keep_record<OpenBookRecord>(dialog, lparam);
    HWND list = GetDlgItem(dialog, kIdcBookList);
    fill_titles(list, r->file);
    char current[kBookTextSize] = {};
    Book_GetTitle(r->file, Books_GetCurrentBook(r->file), current, sizeof current);
    // Starting at -1 searches the list from its top. When the current book is not among the rows,
    // for example because it is the one at position 0, the search fails and the first row is
    // selected instead.
    const LRESULT row = SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                    reinterpret_cast<LPARAM>(current));
    SendMessage(list, LB_SETCURSEL, row >= 0 ? static_cast<WPARAM>(row) : 0, 0);
    SetFocus(list);
    return FALSE;
  }
  OpenBookRecord* r = record_of<OpenBookRecord>(dialog, kTagOpenBook);
  if (message == WM_COMMAND && r != nullptr) {
    // A double click in the list counts as OK. It carries the list's id and LBN_DBLCLK as its
    // code, so clicked() would not recognise it.
    if (clicked(wparam, IDOK) || (LOWORD(wparam) == kIdcBookList && HIWORD(wparam) == LBN_DBLCLK)) {
      open_book_ok(dialog, *r);
      return 0;
    }
    if (clicked(wparam, IDCANCEL)) {
      Dialog_End(dialog, 0);
      return 0;
    }
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

// Shared by BookDlg_Open and BookDlg_Publish, which differ here only in the dialog template.
// Returns 1 when a book was chosen, and 0 for no file, no books or cancel; with no books the
// dialog is never shown, whatever the user answers to the offer.
int run_open(const char* name, FamilyFile* file, HWND parent, LPARAM argument) {
  if (file == nullptr) return 0;
  if (!has_books(file)) {
    offer_new_book(file, parent, argument);
    return 0;
  }
  OpenBookRecord r;
  r.file = file;
  return static_cast<int>(
      GvxDlg_Box(name, parent, open_book_proc, nullptr, reinterpret_cast<LPARAM>(&r)));
}

// ---- Delete Book.

struct DeleteBookRecord {
  std::uint16_t tag = kTagDeleteBook;
  HWND dialog = nullptr;
  FamilyFile* file = nullptr;
  // May be null; the history purge and the commands to the frame are then skipped.
  HWND frame = nullptr;
};

// Ends the book-item state of every view that shows an item of the book; true when the frame's
// current view was one of them.
bool release_views_of(FamilyFile* file, HWND frame, std::uint32_t book) {
  const FrameState* state = frame != nullptr ? Frame_GetState(frame) : nullptr;
  // Without a frame state this is -1. The loop lets only sets above 0 through, so none of them can
  // match and the result stays false; delete_book_ok then sends nothing to a null frame.
  const int current_set =
      state != nullptr ? View_KindToStyleSet(static_cast<std::uint16_t>(state->view)) : -1;
  bool shown = false;
  for (std::uint32_t k = 0, n = Book_GetOutlineCount(file, book); k < n; ++k) {
    // Goes from the place in the outline to the item's slot, because the reference a view keeps is
    // a book and a slot. Both must match: slot 3 of another book is a different item.
    const std::uint16_t slot = Book_GetItemPos(file, book, k);
    const int set = BookItem_StyleSet(Book_GetItemType(file, book, slot));
    std::uint32_t shown_book = 0;
    std::uint16_t shown_slot = 0xFFFF;
    // Skips items that have no style set and sets that currently refer to no book item.
    if (set <= 0 || !BookView_GetItemRef(file, set, &shown_book, &shown_slot)) continue;
    if (shown_book != book || shown_slot != slot) continue;
    BookView_SetCurrent(file, set);
    if (set == current_set) shown = true;
  }
  return shown;
}

// Deletes the selected book after a confirmation whose default button is No. The dialog ends with
// 1 only when the deleted book was the current one; deleting another book ends it with 0, the same
// as cancel.
void delete_book_ok(HWND dialog, DeleteBookRecord& r) {
  const std::string title = selected_title(GetDlgItem(dialog, kIdcBookList));
  if (title.empty()) return;
  if (MsgBox_StringId(dialog, kMsgBookReallyDelete, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) !=
      IDYES) {
    return;
  }
  FamilyFile* file = r.file;
  const std::uint32_t position = Book_FindByTitle(file, title.c_str());
  const std::uint32_t book = Book_GetEntry(file, kBooksRootRecord, position);
  // Must be asked before the deletion, while the handle still names this book.
  // Books_GetCurrentBook gives a handle, not a position, so it is compared with book.
  const bool was_current = Books_GetCurrentBook(file) == book;
  // An error raised by a step inside the lambda ends the lambda there and comes back as a code, so
  // the cleanup below handles a failure at whichever step it happens.
  ErrorFrame guard;
  const ErrorCode code = guard.Run([&] {
    // Comes first because it walks the book's outline, which must still exist.
    const bool shown = release_views_of(file, r.frame, book);
    // The dialog is ended before the message below, which belongs to the frame. The record r stays
    // usable afterwards: it lives in BookDlg_Delete, which is still waiting for the box to return.
    Dialog_End(dialog, was_current ? 1 : 0);
    if (shown) {
      MsgBox_StringId(r.frame, kMsgBookItemShownDeleted, MB_OK | MB_ICONEXCLAMATION);
      // Sent before the deletion, so that the frame is told to leave the item's page while the
      // book still exists.
      SendMessage(r.frame, WM_COMMAND, kCmdFrameGoFamilyPage, 0);
    }
    // The history entries are found by the book's handle, so they are purged while that handle is
    // still valid.
    if (r.frame != nullptr) History_PurgeBook(r.frame, book);
    Book_Delete(file, kBooksRootRecord, book);
    if (was_current) {
      // The index is read after the deletion. Deleting the current one of three books leaves last
      // index 2, and that book becomes current; deleting the only one leaves 0, the position that
      // is no user's book. The frame is told only after this is set.
      Books_SetCurrentBook(file, Book_LastIndex(file));
      if (r.frame != nullptr) SendMessage(r.frame, WM_COMMAND, kCmdFrameBookChanged, 0);
    }
  });
  if (code != 0) {
    // Whatever was half done, no book stays current and the caller hears nothing.
    ErrorClear();
    Books_SetCurrentBook(file, 0);
    Dialog_End(dialog, 0);
  }
}

LRESULT delete_book_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    DeleteBookRecord* r = keep_record<DeleteBookRecord>(dialog, lparam);
    HWND list = GetDlgItem(dialog, kIdcBookList);
    fill_titles(list, r->file);
    SendMessage(list, LB_SETCURSEL, 0, 0);
    SetFocus(list);
    return FALSE;
  }
  DeleteBookRecord* r = record_of<DeleteBookRecord>(dialog, kTagDeleteBook);
  if (message == WM_COMMAND && r != nullptr) {
    if (clicked(wparam, IDOK) || (LOWORD(wparam) == kIdcBookList && HIWORD(wparam) == LBN_DBLCLK)) {
      delete_book_ok(dialog, *r);
      return 0;
    }
    if (clicked(wparam, IDCANCEL)) {
      Dialog_End(dialog, 0);
      return 0;
    }
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

// ---- Book Properties.

struct PropertiesRecord {
  std::uint16_t tag = kTagProperties;
  HWND dialog = nullptr;
  HWND books = nullptr;
  FamilyFile* file = nullptr;
  // Gives both the book's handle and the model through which its title, author, start page and
  // numeral style are read and written. It belongs to the caller.
  BookListModel* outline = nullptr;
};

// Writes a packed date into a control as text, formatted with the file at hand.
void show_date(HWND dialog, int id, FamilyFile* file, PackedDate date) {
  char text[kDateChars + 1] = {};
  DateToString(file, date, text, sizeof text);
  SetDlgItemText(dialog, id, text);
}

// Fills the controls from the book's stored values. The one text buffer serves title and author in
// turn, which works because SetDlgItemText copies the text before the buffer is used again.
void properties_init(HWND dialog, PropertiesRecord& r) {
  FamilyFile* file = r.file;
  const std::uint32_t book = r.outline->book;
  NumEdit_SetMode2Range(GetDlgItem(dialog, kIdcBookPropStart),
                        static_cast<std::int32_t>(ItemList_GetStartPage(file, r.outline)), 1, 1,
                        kMostStartPage, 4);
  char text[kBookTextSize] = {};
  SetDlgItemText(dialog, kIdcBookPropTitle, ItemList_Title(file, r.outline, text, sizeof text));
  SetDlgItemText(dialog, kIdcBookAuthor, ItemList_GetAuthor(file, r.outline, text, sizeof text));
  SendDlgItemMessage(dialog, kIdcBookPropTitle, EM_LIMITTEXT, kBookTextSize - 1, 0);
  SendDlgItemMessage(dialog, kIdcBookAuthor, EM_LIMITTEXT, kBookTextSize - 1, 0);
  show_date(dialog, kIdcBookPropCreated, file, Book_GetCreated(file, book));
  show_date(dialog, kIdcBookPropEdited, file, Book_GetEdited(file, book));
  // The pages are laid out first, because the count shown next is taken from that pagination.
  Book_PaginateAll(file, book);
  const std::string pages =
      osprintf_string(String_Load(kStrBookPagesFormat), Book_CountPages(file, book));
  SetDlgItemText(dialog, kIdcBookPropPages, pages.c_str());
  CheckDlgButton(dialog, kIdcBookPropRoman, ItemList_GetRoman(file, r.outline) ? 1 : 0);
}

// Checks the title and the start page first and writes only when both pass, so refused input
// changes nothing and begins no undo step. An empty author is accepted.
void properties_ok(HWND dialog, PropertiesRecord& r) {
  FamilyFile* file = r.file;
  const std::string title = text_of(dialog, kIdcBookPropTitle);
  if (title.empty()) {
    MsgBox_Warning(dialog, kMsgBookNoTitle);
    SetFocus(GetDlgItem(dialog, kIdcBookPropTitle));
    return;
  }
  const std::uint32_t other = Book_FindByTitle(file, title.c_str());
  // Finding the title is no conflict when the book found is this one; otherwise OK would fail
  // whenever the title was left as it is.
  if (other != 0 && Book_GetEntry(file, kBooksRootRecord, other) != r.outline->book) {
    MsgBox_Warning(dialog, kMsgBookTitleUsed);
    SendDlgItemMessage(dialog, kIdcBookPropTitle, EM_SETSEL, 0, -1);
    SetFocus(GetDlgItem(dialog, kIdcBookPropTitle));
    return;
  }
  std::uint32_t start = 0;
  // The field's text is parsed and its range checked again here: 1 and 9999 pass, while 0, 10000
  // and text that is no number bring the message and keep the dialog open.
  if (Number_ParseUnsigned(&start, text_of(dialog, kIdcBookPropStart).c_str(), 0) != 1 ||
      start < 1 || start > kMostStartPage) {
    MsgBox_FormatStop(dialog, kMsgBookStartRange, 1, static_cast<int>(kMostStartPage));
    SetFocus(GetDlgItem(dialog, kIdcBookPropStart));
    return;
  }
  Undo_Begin(file, kUndoOpBookProperties);
  ItemList_SetTitle(file, r.outline, title.c_str());
  ItemList_SetAuthor(file, r.outline, text_of(dialog, kIdcBookAuthor).c_str());
  // Start page and numeral style are written only when they differ from the stored value; title
  // and author are written on each OK.
  if (start != ItemList_GetStartPage(file, r.outline))
    ItemList_SetStartPage(file, r.outline, start);
  const bool roman = IsDlgButtonChecked(dialog, kIdcBookPropRoman) != 0;
  if (roman != ItemList_GetRoman(file, r.outline)) ItemList_SetRoman(file, r.outline, roman);
  Dialog_End(dialog, 1);
}

LRESULT properties_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    properties_init(dialog, *keep_record<PropertiesRecord>(dialog, lparam));
    return TRUE;
  }
  PropertiesRecord* r = record_of<PropertiesRecord>(dialog, kTagProperties);
  if (message == WM_COMMAND && r != nullptr) {
    if (clicked(wparam, IDOK)) {
      properties_ok(dialog, *r);
      return 0;
    }
    if (clicked(wparam, IDCANCEL)) {
      Dialog_End(dialog, 0);
      return 0;
    }
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

// ---- Header and footer.

struct HeaderRecord {
  std::uint16_t tag = kTagHeader;
  HWND dialog = nullptr;
  HWND books = nullptr;
  // Points at the caller's request, which must stay alive until the box returns.
  const BookHeaderFooterRequest* request = nullptr;
};

// Builds one line from the label, the font's size, a joining text and the face name, using the
// font that the book's settings give for the key.
void show_font(HWND dialog, const BookHeaderFooterRequest& q, int id, unsigned label,
               StyleKey key) {
  LOGFONT font{};
  Style_GetFont(q.file, Book_GetSettings(q.file, q.book), 0, 0, key, &font);
  std::string text = String_Load(label);
  // A LOGFONT height is negative when it means character height and positive when it means cell
  // height; the sign is dropped, so -12 and 12 both show as 12.
  text += std::to_string(font.lfHeight < 0 ? -font.lfHeight : font.lfHeight);
  text += String_Load(kStrBookFontFace);
  text += font.lfFaceName;
  SetDlgItemText(dialog, id, text.c_str());
}

void show_fonts(HWND dialog, const BookHeaderFooterRequest& q) {
  show_font(dialog, q, kIdcBookHeaderFont, kStrBookHeaderFont, kFontHeader);
  show_font(dialog, q, kIdcBookFooterFont, kStrBookFooterFont, kFontFooter);
}

// Fills both combo boxes with the same kinds and selects the stored one in each. A stored value
// that is not in the table leaves its box without a selection.
void header_init(HWND dialog, const BookHeaderFooterRequest& q) {
  const StyleSet set = Book_GetSettings(q.file, q.book);
  const std::uint32_t header = Style_GetValue(q.file, set, 0, 0, kStyleKeyHeaderKind);
  const std::uint32_t footer = Style_GetValue(q.file, set, 0, 0, kStyleKeyFooterKind);
  for (int id : {kIdcBookHeader, kIdcBookFooter}) {
    HWND list = GetDlgItem(dialog, id);
    const std::uint32_t stored = id == kIdcBookHeader ? header : footer;
    for (int k = 0; k < BookHeader_KindCount(); ++k) {
      // The rows must stay in table order, since header_ok uses the selected row as a table
      // position. A combo box that sorts its rows would store the wrong kind.
      SendMessage(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(BookHeader_KindText(k)));
      if (BookHeader_KindValue(k) == stored) SendMessage(list, CB_SETCURSEL, k, 0);
    }
  }
  show_fonts(dialog, q);
}

void header_ok(HWND dialog, const BookHeaderFooterRequest& q) {
  const StyleSet set = Book_GetSettings(q.file, q.book);
  const auto value_of = [&](int id) {
    const LRESULT k = SendDlgItemMessage(dialog, id, CB_GETCURSEL, 0, 0);
    // With no selection CB_GETCURSEL gives a negative row, and the last position is used: 6 kinds,
    // position 5, value 0.
    return BookHeader_KindValue(k >= 0 ? static_cast<int>(k) : BookHeader_KindCount() - 1);
  };
  Style_SetValue(q.file, set, 0, 0, kStyleKeyHeaderKind, value_of(kIdcBookHeader), 0);
  Style_SetValue(q.file, set, 0, 0, kStyleKeyFooterKind, value_of(kIdcBookFooter), 0);
  Dialog_End(dialog, 1);
}

LRESULT header_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    header_init(dialog, *keep_record<HeaderRecord>(dialog, lparam)->request);
    return TRUE;
  }
  HeaderRecord* r = record_of<HeaderRecord>(dialog, kTagHeader);
  if (message == WM_COMMAND && r != nullptr) {
    const BookHeaderFooterRequest& q = *r->request;
    if (clicked(wparam, IDOK)) {
      header_ok(dialog, q);
      return 0;
    }
    if (clicked(wparam, IDCANCEL)) {
      Dialog_End(dialog, 0);
      return 0;
    }
    if (clicked(wparam, kIdcBookSetFont)) {
      FamilyFile* file = q.file;
      TextFormat_Dialog(dialog, Book_GetSettings(q.file, q.book), kStyleSetBook, &file, q.screen,
                        TextFormatScope{}, q.forced_size, 0);
      // The fonts are read again from the book's settings, so the lines show what is stored after
      // the format dialog has closed.
      show_fonts(dialog, q);
      return 0;
    }
    if (LOWORD(wparam) == kIdcBookHeader) show_fonts(dialog, q);
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

// ---- The warning.

struct WarningRecord {
  std::uint16_t tag = kTagWarning;
  HWND dialog = nullptr;
  // The name of the INI entry that silences this warning; BookDlg_Warning reads the same entry
  // before it shows the dialog.
  std::string key;
  std::string text;
};

constexpr const char* kSectionBooks = "BOOKS";

LRESULT warning_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    WarningRecord* r = keep_record<WarningRecord>(dialog, lparam);
    SetDlgItemText(dialog, kIdcBookWarnText, r->text.c_str());
    SendDlgItemMessage(dialog, kIdcBookWarnIcon, STM_SETICON,
                       reinterpret_cast<WPARAM>(LoadIcon(nullptr, IDI_INFORMATION)), 0);
    return TRUE;
  }
  WarningRecord* r = record_of<WarningRecord>(dialog, kTagWarning);
  if (message == WM_COMMAND && r != nullptr &&
      (clicked(wparam, IDOK) || clicked(wparam, IDCANCEL))) {
    // The check box counts however the dialog is closed, by OK or by Cancel. Leaving it unchecked
    // writes nothing.
    if (IsDlgButtonChecked(dialog, kIdcBookWarnNever) != 0)
      Ini_PutString(kSectionBooks, r->key.c_str(), "True");
    Dialog_End(dialog, IDOK);
    return 0;
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

// ---- Select Book Format.

struct FormatRecord {
  std::uint16_t tag = kTagFormat;
  HWND dialog = nullptr;
  int choice = 1;
};

LRESULT format_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    FormatRecord* r = keep_record<FormatRecord>(dialog, lparam);
    // Set together with the first radio button, so that OK without any click returns the format
    // shown as chosen.
    r->choice = 1;
    CheckRadioButton(dialog, kIdcBookFormatPdf, kIdcBookFormatBoth, kIdcBookFormatPdf);
    return TRUE;
  }
  FormatRecord* r = record_of<FormatRecord>(dialog, kTagFormat);
  if (message == WM_COMMAND && r != nullptr) {
    const int id = LOWORD(wparam);
    if (id >= kIdcBookFormatPdf && id <= kIdcBookFormatBoth) {
      CheckRadioButton(dialog, kIdcBookFormatPdf, kIdcBookFormatBoth, id);
      // The choice is the button's distance from the first one plus 1: the first gives 1, the next
      // 2. The ids must therefore be consecutive, and 0 stays free to mean cancel.
      r->choice = id - kIdcBookFormatPdf + 1;
      return 0;
    }
    if (clicked(wparam, IDOK)) {
      Dialog_End(dialog, r->choice);
      return 0;
    }
    if (clicked(wparam, IDCANCEL)) {
      Dialog_End(dialog, 0);
      return 0;
    }
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

// ---- Options for Book Index.

LRESULT index_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    // The record is the caller's own, not one built here, so its tag must already be kTagIndex.
    // With another tag, OK and Cancel would pass to the default procedure unhandled.
    auto* r = reinterpret_cast<ViewDlgRec*>(lparam);
    r->dialog = dialog;
    SetWindowLongPtr(dialog, kGvxDlgUserOffset, lparam);
    FamilyFile* file = r->holder != nullptr ? r->holder->file : nullptr;
    std::uint32_t columns = Style_GetValue(file, r->props, 0, 0, kStyleKeyIndexColumns);
    // A stored value outside 1 to 3 is shown as two columns, which also keeps the radio button id
    // computed below within the group.
    if (columns < 1 || columns > 3) columns = 2;
    CheckRadioButton(dialog, kIdcBookIndexOne, kIdcBookIndexThree,
                     kIdcBookIndexOne + static_cast<int>(columns) - 1);
    CheckDlgButton(dialog, kIdcBookIndexGroup,
                   Style_GetValue(file, r->props, 0, 0, kStyleKeyIndexGroup) != 0 ? 1 : 0);
    CheckDlgButton(dialog, kIdcBookIndexLetters,
                   Style_GetValue(file, r->props, 0, 0, kStyleKeyIndexLetters) != 0 ? 1 : 0);
    return TRUE;
  }
  auto* r = reinterpret_cast<ViewDlgRec*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset));
  if (message == WM_COMMAND && r != nullptr && r->tag == kTagIndex) {
    if (clicked(wparam, IDOK)) {
      FamilyFile* file = r->holder != nullptr ? r->holder->file : nullptr;
      // Begun before the first of the three writes, so that it comes ahead of all of them.
      Undo_Begin(file, kUndoOpBookIndexOptions);
      std::uint32_t columns = 2;
      // The reverse of the selection made at WM_INITDIALOG: 3 columns checked the button at offset
      // 2, and offset 2 gives 3 again. If no button is checked, 2 remains.
      for (int k = 0; k < 3; ++k) {
        if (IsDlgButtonChecked(dialog, kIdcBookIndexOne + k) != 0) {
          columns = static_cast<std::uint32_t>(k) + 1;
          break;
        }
      }
      Style_SetValue(file, r->props, 0, 0, kStyleKeyIndexColumns, columns, 0);
      Style_SetValue(file, r->props, 0, 0, kStyleKeyIndexGroup,
                     IsDlgButtonChecked(dialog, kIdcBookIndexGroup) != 0 ? 1 : 0, 0);
      Style_SetValue(file, r->props, 0, 0, kStyleKeyIndexLetters,
                     IsDlgButtonChecked(dialog, kIdcBookIndexLetters) != 0 ? 1 : 0, 0);
      Dialog_End(dialog, 1);
      return 0;
    }
    if (clicked(wparam, IDCANCEL)) {
      Dialog_End(dialog, 0);
      return 0;
    }
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

// The function registered for the index options; it returns 1 after OK and 0 after Cancel. The
// last argument is not used.
int index_options(HWND parent, ViewDlgRec* record, int) {
  return static_cast<int>(GvxDlg_Box("GVXDlgBookIndexOptions", parent, index_proc, nullptr,
                                     reinterpret_cast<LPARAM>(record)));
}

}  // namespace

int BookHeader_KindCount() { return static_cast<int>(std::size(kHeaderKinds)); }

// Takes a table position, not a kind. A position out of range gives 0, the same value as the last
// row.
std::uint32_t BookHeader_KindValue(int position) {
  if (position < 0 || position >= BookHeader_KindCount()) return 0;
  return kHeaderKinds[position].value;
}

const char* BookHeader_KindText(int position) {
  if (position < 0 || position >= BookHeader_KindCount()) return "";
  return String_Load(kHeaderKinds[position].text);
}

// Takes a kind's value, not its position: value 4 stands at position 3.
int BookHeader_KindNeedsBlock(std::uint32_t kind) { return kind == 4 || kind == 5 ? 1 : 0; }

int BookDlg_New(FamilyFile* file, HWND parent, HWND notify, LPARAM argument) {
  if (file == nullptr) return 0;
  if (DB_IsReadOnly(file)) {
    MsgBox_StringId(parent, kMsgBookReadOnly, MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  NewBookRecord r;
  r.file = file;
  const int result = static_cast<int>(
      GvxDlg_Box("GVXBookNew", parent, new_book_proc, nullptr, reinterpret_cast<LPARAM>(&r)));
  // Sent only after the box has returned 1, when the new book exists and is already current.
  if (result == 1 && notify != nullptr) SendMessage(notify, WM_COMMAND, kCmdBookMade, argument);
  return result;
}

int BookDlg_Open(FamilyFile* file, HWND parent, HWND notify, LPARAM argument) {
  // Remembers the current book's handle, because OK ends the dialog with 1 even when the same book
  // was chosen again. In that case notify hears nothing, though 1 is still returned. A null file
  // makes run_open return 0, so the later comparison never reads it.
  const std::uint32_t before = file != nullptr ? Books_GetCurrentBook(file) : 0;
  const int result = run_open("GVXBookOpen", file, parent, argument);
  if (result == 1 && notify != nullptr && Books_GetCurrentBook(file) != before)
    SendMessage(notify, WM_COMMAND, kCmdBookOpened, argument);
  return result;
}

// Choosing a book to upload also makes it the current book, since the procedure is the one
// BookDlg_Open uses. No command is sent; the caller acts on the 1. The unnamed window is not used.
int BookDlg_Publish(FamilyFile* file, HWND parent, HWND, LPARAM argument) {
  return run_open("GVXBookPublish", file, parent, argument) == 1 ? 1 : 0;
}

int BookDlg_Delete(FamilyFile* file, HWND frame, HWND view, LPARAM argument) {
  if (file == nullptr) return 0;
  if (!has_books(file)) {
    MsgBox_Warning(frame, kMsgBookNoneToDelete);
    return 0;
  }
  DeleteBookRecord r;
  r.file = file;
  r.frame = frame;
  const int result =
      static_cast<int>(GvxDlg_Box("GVXBookDelete", view != nullptr ? view : frame, delete_book_proc,
                                  nullptr, reinterpret_cast<LPARAM>(&r)));
  // A result of 1 means that the current book was deleted, so a view is not told when another book
  // was. A caller cannot tell that case from cancel by the result 0.
  if (result == 1 && view != nullptr) SendMessage(view, WM_COMMAND, kCmdBookDeleted, argument);
  return result;
}

int BookDlg_Properties(HWND books, FamilyFile* file, BookListModel* outline) {
  if (file == nullptr || outline == nullptr) return 0;
  PropertiesRecord r;
  r.books = books;
  r.file = file;
  r.outline = outline;
  return static_cast<int>(GvxDlg_Box("GVXBookProperties", books, properties_proc, nullptr,
                                     reinterpret_cast<LPARAM>(&r)));
}

void BookDlg_HeaderFooter(HWND books, const BookHeaderFooterRequest& request) {
  if (request.file == nullptr || request.book == 0) return;
  HeaderRecord r;
  r.books = books;
  r.request = &request;
  GvxDlg_Box("GVXDlgBkHeader", books, header_proc, nullptr, reinterpret_cast<LPARAM>(&r));
}

// Shows a warning unless the user has silenced it. Each number has an entry of its own: 3 reads
// "SuppressBookWarning3", and a missing entry counts as not silenced. A second_id of -1 means
// there is no second text to append.
void BookDlg_Warning(HWND parent, int number, unsigned message_id, int second_id) {
  WarningRecord r;
  r.key = "SuppressBookWarning" + std::to_string(number);
  if (Ini_GetBool(kSectionBooks, r.key.c_str(), 0) != 0) return;
  r.text = String_Load(message_id);
  if (second_id != -1) r.text += String_Load(static_cast<unsigned>(second_id));
  GvxDlg_Box("GVXDlgBkWarning", parent, warning_proc, nullptr, reinterpret_cast<LPARAM>(&r));
}

// Returns 1 or higher for the format chosen, counted from the first radio button, and 0 for
// cancel.
int BookDlg_UploadFormat(HWND parent) {
  FormatRecord r;
  return static_cast<int>(
      GvxDlg_Box("GVXDlgBkUpload", parent, format_proc, nullptr, reinterpret_cast<LPARAM>(&r)));
}

// Has to run before the options command is used for the book index view, since index_options is
// reached only through this registration.
void BookDialogs_Start() {
  ViewSettings_Register(ViewSettingsCommand::kOptions, kSetBookIndex, index_options);
}
