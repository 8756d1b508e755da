/*
 * Writes the current book of the Books window to a PDF and does the book's share of publishing. A
 * preview takes a lock file, makes an empty preview file, sends kMsgViewExportFile to the window,
 * which comes back into Books_ExportPdf, and hands the result to the desktop's opener. Publishing
 * confirms first, then offers the index and the contents by driving the window's own lists and Add
 * command, so it needs a live Books window. The name-context writer works from the collected book
 * references and ends that collection whether it succeeds or fails.
 */
#include "app/books/window/books_pdf.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "app/books/book_list.h"
#include "app/books/book_refs.h"
#include "app/books/book_store.h"
#include "app/books/book_types.h"
#include "app/books/dialogs/book_print_dialog.h"
#include "app/books/window/books_window.h"
#include "app/names/stored_name.h"
#include "app/records/fact_display.h"
#include "app/shell/frame/frame_messages.h"
#include "app/store/family_file.h"
#include "app/store/undo_steps.h"
#include "app/views/print/print_job.h"
#include "platform/win/child_process.h"
#include "platform/win/list_box.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"
#include "wrapper/error.h"
#include "wrapper/files.h"
#include "wrapper/message_boxes.h"
#include "wrapper/osprintf.h"
#include "wrapper/program_start.h"
#include "wrapper/running_copies.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kErrCancel = 101;
constexpr int kPreviewWatchMs = 200;

std::string temp_file(unsigned name_id) {
  char path[kMaxPath] = {};
  File_TempFile(path, String_Load(name_id));
  return path;
}

// Removes a file of the private folder; true when nothing is left at the path.
bool remove_file(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

// The limit counts a terminator, so 52 keeps at most 51 bytes; it must be at least 1. A null text
// becomes an empty string.
std::string cut(const char* text, std::size_t limit) {
  std::string s = text != nullptr ? text : "";
  if (s.size() >= limit) s.resize(limit - 1);
  return s;
}

// The first row of the available list that adds an item of the type; -1 when none shows.
LRESULT kind_row(BooksWindowRecord* r, std::uint16_t type) {
  FamilyFile* file = Books_File(r);
  HWND available = Books_Control(r, kBooksAvailable);
  const LRESULT rows = SendMessage(available, LB_GETCOUNT, 0, 0);
  for (LRESULT k = 0; k < rows; ++k) {
    // Row k of the list box is position k of available_model; the list box itself doesn't know the
    // item types.
    if (ItemList_Type(file, r->available_model, static_cast<std::uint32_t>(k)) == type) return k;
  }
  return -1;
}

// Sets the list box and the saved selection together, because Books_RestoreSelection picks the row
// from the saved one after a refresh. A row of -1 clears the selection and is saved as
// kBooksNoRow.
void select_row(BooksWindowRecord* r, int list, LRESULT row) {
  SendMessage(Books_Control(r, list), LB_SETCURSEL, static_cast<WPARAM>(row), 0);
  const std::uint16_t saved = row >= 0 ? static_cast<std::uint16_t>(row) : kBooksNoRow;
  if (list == kBooksAvailable) {
    r->available_selection = saved;
  } else {
    r->outline_selection = saved;
  }
}

// Offers the item of the type when the book has none: 1 when the book then holds one.
int offer_item(BooksWindowRecord* r, std::uint32_t book, std::uint16_t type, unsigned question) {
  FamilyFile* file = Books_File(r);
  if (Book_FindItemOfType(file, book, type) != kNoSlot) return 1;
  const std::string text = String_Load(question);
  const std::string caption = String_Load(kStrPublishCaption);
  if (MessageBox(r->window, text.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES)
    return 0;
  // The item goes in through the window's Add command, as if the user had picked its row with the
  // first outline row selected. The command is sent, not posted, so the book can be looked at
  // straight after.
  const LRESULT row = kind_row(r, type);
  if (row >= 0) {
    select_row(r, kBooksAvailable, row);
    select_row(r, kBooksOutline, 0);
    SendMessage(r->window, WM_COMMAND, kBooksAdd, 0);
    select_row(r, kBooksAvailable, 0);
    select_row(r, kBooksOutline, -1);
  }
  // Looked up again, not assumed: when the list shows no such row, or Add put nothing in, the book
  // still lacks the item and the answer is 0.
  const std::uint32_t found = Book_FindItemOfType(file, book, type);
  if (found == kNoSlot) return 0;
  if (type == kBookItemContents && r->outline_model != nullptr) {
    // outline_model is read from the record at this point, not kept from before the command,
    // because Books_Refresh frees the model and makes another.
    ItemList_Move(file, r->outline_model, Book_GetItemPos(file, book, found), 1);
    select_row(r, kBooksOutline, -1);
  }
  select_row(r, kBooksAvailable, 0);
  Books_Refresh(r, true);
  return 1;
}

}  // namespace

std::string Books_PreviewPath() { return temp_file(kStrPreviewFile); }
std::string Books_PreviewLockPath() { return temp_file(kStrPreviewLock); }

bool Books_CreateNewFile(const std::string& path) {
  // O_EXCL makes the test and the creation one step: of two copies that try the lock at once, one
  // gets it and the other fails. Mode 0600 keeps the file to its owner.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

int Books_ExportPdf(HWND window, const char* path) {
  BooksWindowRecord* r = Books_Record(window);
  FamilyFile* file = r != nullptr ? Books_File(r) : nullptr;
  if (file == nullptr || path == nullptr || r->outline_model == nullptr) return 0;
  Undo_Begin(file, 0);
  HWND outline = Books_Control(r, kBooksOutline);
  const LRESULT row = outline != nullptr ? SendMessage(outline, LB_GETCURSEL, 0, 0) : 0;
  // LB_GETCURSEL gives -1 when no row is selected, and that reaches the print dialog as
  // kBookNoItem.
  const std::uint16_t selected = row >= 0 ? static_cast<std::uint16_t>(row) : kBookNoItem;
  return BookDlg_Print(Books_Frame(r), window, file, r->outline_model->book, selected, path) ? 1
                                                                                             : 0;
}

int Books_PreviewPdf(HWND window) {
  const std::string preview = Books_PreviewPath();
  const std::string lock = Books_PreviewLockPath();
  // A lock left behind by a copy that ended without removing it.
  if (wCheckNumGvxRunning() == 1) remove_file(lock);
  if (!Books_CreateNewFile(lock)) {
    MsgBox_StringId(window, kMsgPreviewBusy, MB_OK | MB_ICONEXCLAMATION);
    return 1;
  }
  // The preview of last time is removed first, since the exclusive creation fails on an existing
  // file. When either step fails the lock is given back, or it would block the next preview.
  if (!remove_file(preview) || !Books_CreateNewFile(preview)) {
    MsgBox_StringId(window, kMsgPreviewKept, MB_OK | MB_ICONEXCLAMATION);
    remove_file(lock);
    return 1;
  }
  const LRESULT written =
      SendMessage(window, kMsgViewExportFile, 0, reinterpret_cast<LPARAM>(preview.c_str()));
  // A print that failed or was aborted has its file removed instead of opened.
  if (written != 0 && !Print_IsAborted()) {
    const std::string opener = find_program("xdg-open");
    if (!opener.empty()) start_program(opener, {opener, preview}, kPreviewWatchMs);
  } else {
    remove_file(preview);
  }
  // The lock goes once the export is over; a finished preview stays on disk for the viewer and is
  // removed by the next preview.
  remove_file(lock);
  InvalidateRect(window, nullptr, TRUE);
  return 1;
}

void Books_ConfirmPublish(HWND window, FamilyFile* file, std::uint32_t book) {
  const std::string text = String_Load(kMsgPublishConfirm);
  const std::string caption = String_Load(kStrPublishCaption);
  if (MessageBox(window, text.c_str(), caption.c_str(), MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
    Error(kErrCancel, 0);
  // A declined index or contents cancels the publishing just as a declined confirmation does.
  if (Books_EnsureContentsAndIndex(window, file, book) == 0) Error(kErrCancel, 0);
}

int Books_EnsureContentsAndIndex(HWND window, FamilyFile* file, std::uint32_t book) {
  BooksWindowRecord* r = Books_Record(window);
  if (r == nullptr || file == nullptr) return 0;
  // When the index is declined the contents are not asked about. An index added here stays in the
  // book even if the contents are then declined.
  if (offer_item(r, book, kBookItemIndex, kMsgPublishAddIndex) == 0) return 0;
  return offer_item(r, book, kBookItemContents, kMsgPublishAddContents);
}

std::string Books_FormatNameContextLine(const char* first, const char* middle, const char* surname,
                                        const char* suffix, const std::string& context) {
  std::string line =
      osprintf_string(String_Load(kStrNameContextLine), cut(first, kNameContextPart),
                      cut(middle, kNameContextPart), cut(surname, kNameContextPart),
                      cut(suffix, kNameContextPart), cut(context.c_str(), kNameContextKey));
  // The limit counts a terminator: a 3000-byte line ending in CR LF keeps its first 2045 bytes and
  // gets the two back, 2047 in all.
  if (line.size() >= kNameContextLine) {
    // A line cut short keeps its line end, so that the next line still starts a line.
    const bool crlf = line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0;
    line.resize(kNameContextLine - 1 - (crlf ? 2 : 0));
    if (crlf) line += "\r\n";
  }
  return line;
}

std::string Books_NameContextLine(const char* title, const char* first, const char* middle,
                                  const char* surname, const char* suffix) {
  const std::string key =
      osprintf_string(String_Load(kStrNameContextKey), title != nullptr ? title : "",
                      cut(first, kNameContextPart), cut(surname, kNameContextPart));
  return Books_FormatNameContextLine(first, middle, surname, suffix, key);
}

int Books_WriteNameContext(FamilyFile* file, std::uint32_t book, const char* title,
                           const char* path) {
  BookRef_Commit(file, book);
  const int fd =
      path != nullptr
          ? ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_TRUNC, 0600)
          : -1;
  std::FILE* out = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
  if (out == nullptr) {
    // fdopen takes over the descriptor only when it succeeds, so after a failure it still has to
    // be closed by hand.
    if (fd >= 0) ::close(fd);
    BookRef_End(file);
    MessageBox(nullptr, "Can't create name_context file", nullptr,
               MB_OK | MB_ICONSTOP | MB_TASKMODAL);
    return 0;
  }
  bool written = true;
  for (std::uint32_t k = 0, n = BookRef_NameCount(file, book); k < n; ++k) {
    std::uint32_t entry = 0;
    bool aka = false;
    const std::uint32_t individual = BookRef_FirstOf(file, book, k, &entry, &aka);
    if (individual == 0) continue;
    char first[kNamePartSize] = {}, middle[kNamePartSize] = {}, surname[kNamePartSize] = {},
         suffix[kNamePartSize] = {};
    Ind_GetNameParts(file, individual, 0, 0, 0, first, middle, surname, suffix);
    const std::string line = Books_NameContextLine(title, first, middle, surname, suffix);
    // After one short write the test of written skips the later writes, while the loop still runs
    // to its end.
    written = written && std::fwrite(line.data(), 1, line.size(), out) == line.size();
  }
  // fclose stands first so that the file is closed even after a failed write. It also flushes, so
  // a full disk may show only here.
  written = std::fclose(out) == 0 && written;
  BookRef_End(file);
  return written ? 1 : 0;
}
