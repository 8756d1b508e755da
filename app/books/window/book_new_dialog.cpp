/*
 * Runs the dialog that makes a new book from a title and an author. BookDlg_New turns away a null
 * or read-only file, then hands a record on its own stack to new_book_proc, which keeps the
 * pointer in the dialog's user slot for later messages. OK goes through ok(), which leaves the
 * dialog open until the title is filled in and not yet in use, then creates the book, makes it
 * current and stamps its dates. The dialog's result decides whether the window to notify is told.
 */
#include "app/books/window/book_new_dialog.h"

#include <string>

#include "app/books/book_list.h"
#include "app/books/book_store.h"
#include "app/store/family_file.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/date_compare.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/message_boxes.h"

namespace {

constexpr std::uint16_t kTagNewBook = 0x4E42;  // "BN"
constexpr unsigned kMsgReadOnly = 4768;
constexpr unsigned kMsgTooManyBooks = 4792;
constexpr unsigned kWarnNoTitle = 4752;
constexpr unsigned kWarnTitleInUse = 4753;
constexpr std::uint32_t kMostBooks = 31;
constexpr int kCmdNewBook = 399;

// Lives on BookDlg_New's stack until GvxDlg_Box returns; the tag is tested before a command uses
// the pointer.
struct NewBookRecord {
  std::uint16_t tag = kTagNewBook;
  HWND dialog = nullptr;
  FamilyFile* file = nullptr;
};

std::string text_of(HWND dialog, int id) {
  char text[kBookTextSize] = {};
  GetDlgItemText(dialog, id, text, sizeof text);
  return text;
}

void ok(HWND dialog, NewBookRecord& r) {
  const std::string title = text_of(dialog, kNewBookTitle);
  if (title.empty()) {
    MsgBox_Warning(dialog, kWarnNoTitle);
    SetFocus(GetDlgItem(dialog, kNewBookTitle));
    return;
  }
  if (Book_FindByTitle(r.file, title.c_str()) != 0) {
    MsgBox_Warning(dialog, kWarnTitleInUse);
    SendDlgItemMessage(dialog, kNewBookTitle, EM_SETSEL, 0, -1);
    SetFocus(GetDlgItem(dialog, kNewBookTitle));
    return;
  }
  const std::string author = text_of(dialog, kNewBookAuthor);
  // The list handed back by the creation is freed at once, because the steps below work on the
  // stored book. They find it again by its title, which the check above has shown to be free.
  ItemList_Free(r.file, Book_CreateDefault(r.file, title.c_str(), author.c_str()), 0);
  const std::uint32_t position = Book_FindByTitle(r.file, title.c_str());
  Books_SetCurrentBook(r.file, position);
  const std::uint32_t book = Book_GetEntry(r.file, kBooksRootRecord, position);
  Book_SetCreated(r.file, book, DateSystem());
  Book_SetEdited(r.file, book, DateSystem());
  Dialog_End(dialog, 1);
}

LRESULT new_book_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    auto* r = reinterpret_cast<NewBookRecord*>(lparam);
    r->dialog = dialog;
    SetWindowLongPtr(dialog, kGvxDlgUserOffset, lparam);
    // The test is on the last index: 30 still opens the dialog, 31 ends it with 0.
    if (Book_LastIndex(r->file) >= kMostBooks) {
      MsgBox_StringId(dialog, kMsgTooManyBooks, MB_OK | MB_ICONEXCLAMATION, kMostBooks);
      Dialog_End(dialog, 0);
      return FALSE;
    }
    SendDlgItemMessage(dialog, kNewBookTitle, EM_LIMITTEXT, kBookTextSize - 2, 0);
    SendDlgItemMessage(dialog, kNewBookAuthor, EM_LIMITTEXT, kBookTextSize - 1, 0);
    SetFocus(GetDlgItem(dialog, kNewBookTitle));
    return FALSE;
  }
  auto* r = reinterpret_cast<NewBookRecord*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset));
  // A high word of 0 is a button click, so notifications from the edit fields fall through to the
  // default procedure.
  if (message == WM_COMMAND && r != nullptr && r->tag == kTagNewBook && HIWORD(wparam) == 0) {
    if (LOWORD(wparam) == IDOK) {
      ok(dialog, *r);
      return 0;
    }
    if (LOWORD(wparam) == IDCANCEL) {
      Dialog_End(dialog, 0);
      return 0;
    }
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

}  // namespace

int BookDlg_New(FamilyFile* file, HWND parent, HWND notify, LPARAM argument) {
  if (file == nullptr) return 0;
  if (DB_IsReadOnly(file)) {
    MsgBox_StringId(parent, kMsgReadOnly, MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  NewBookRecord r;
  r.file = file;
  const int result = static_cast<int>(
      GvxDlg_Box("GVXBookNew", parent, new_book_proc, nullptr, reinterpret_cast<LPARAM>(&r)));
  if (result == 1 && notify != nullptr) SendMessage(notify, WM_COMMAND, kCmdNewBook, argument);
  return result;
}
