/*
 * Runs the dialogs that name, open, copy and delete saved views. The entry functions at the end
 * put a SavedViewRecord on their stack and pass its address to the dialog; SavedView_DlgProc
 * stores that address in the user long and hands the record to the button handlers. Whether the
 * list control exists decides which half of the code runs. Handlers fill the caller's
 * SaveViewRequest before they end the dialog, and the caller reads it afterwards. Copy runs the
 * name dialog on top of the list dialog, with a record and request of its own.
 */
#include "app/books/book_view_dialogs.h"

#include <cstring>
#include <string>

#include "app/books/book_copy.h"
#include "app/books/book_store.h"
#include "app/books/book_types.h"
#include "app/books/book_view.h"
#include "app/names/style_access.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/store/family_file.h"
#include "app/store/general_db.h"
#include "app/store/style_keys.h"
#include "app/store/undo_steps.h"
#include "app/views/window/view_kinds.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/list_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/message_boxes.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

constexpr std::uint16_t kSavedViewTag = 0x5653;  // "SV"
constexpr unsigned kStringSelectView = 2877;
constexpr unsigned kStringSaveViewAs = 2878;
constexpr unsigned kStringGiveName = 2880;
constexpr unsigned kStringSaveSavedViewAs = 2881;
constexpr unsigned kStringSaveBookItemAs = 2882;
constexpr unsigned kStringCopyOf = 2865;
constexpr const char* kHelpSaveView = "9060000";
constexpr const char* kHelpSaveOverItem = "9110000";

// What the dialog keeps in its user long: the tag, the dialog, then the caller's arguments.
struct SavedViewRecord {
  // Checked by saved_view_record before the other fields are used.
  std::uint16_t tag = kSavedViewTag;
  HWND dialog = nullptr;
  HWND frame = nullptr;
  SaveViewRequest* request = nullptr;
  // Not null: only a name is asked for, and returned here.
  char* name = nullptr;
  // Size of the name buffer with its terminating zero; name_ok writes the last byte, so it must be
  // at least 1 when name is set.
  std::size_t name_size = 0;
};

// Null while the user long is 0 or when the tag does not match; the dialog procedure then leaves
// the message to the default handling.
SavedViewRecord* saved_view_record(HWND dialog) {
  auto* r = reinterpret_cast<SavedViewRecord*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset));
  return r != nullptr && r->tag == kSavedViewTag ? r : nullptr;
}

bool is_list_dialog(HWND dialog) { return GetDlgItem(dialog, kSavedViewList) != nullptr; }
int list_id(HWND dialog) { return is_list_dialog(dialog) ? kSavedViewList : kSavedViewCombo; }

// Set 0 means that the type has no style set, so such an item never gets a row.
bool listed_type(std::uint16_t type) {
  const int set = BookItem_StyleSet(type);
  return set != 0 && BookView_CanSaveSet(set);
}

std::string item_name(FamilyFile* file, std::uint32_t book, std::uint16_t slot) {
  char name[kBookTextSize] = {};
  Book_GetItemName(file, book, slot, name, sizeof name);
  return name;
}

// Strips spaces and tabs only. For " \tAnna " first is 2 and last is 5, so 4 characters from
// position 2 remain. A blank text gives "", which name_ok refuses.
std::string trimmed(std::string text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Searches the rows that SavedView_FillList added, so the control must be filled first. Start
// index -1 covers the whole list, a miss is negative, and the Windows search ignores case: "Smith"
// counts as used when "SMITH" is listed.
bool name_listed(HWND dialog, const std::string& name) {
  const bool list = is_list_dialog(dialog);
  const LRESULT found =
      SendDlgItemMessage(dialog, list_id(dialog), list ? LB_FINDSTRINGEXACT : CB_FINDSTRINGEXACT,
                         static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name.c_str()));
  return found >= 0;
}

int dialog_frame_set(HWND frame) {
  const FrameState* state = frame != nullptr ? Frame_GetState(frame) : nullptr;
  return state != nullptr ? View_KindToStyleSet(state->view) : 0;
}

// ---- The name dialog.

void init_name_dialog(HWND dialog, SavedViewRecord& r) {
  SaveViewRequest& q = *r.request;
  FamilyFile* file = q.file;
  // Without an item, or with a book item shown in its view, the window's view is being saved and
  // gets a default title. Otherwise the name is for a copy of the given item and starts from that
  // item's own name.
  const bool no_item = q.book == 0 || q.item == kNoSlot;
  if (no_item || q.book_item_view) {
    SetWindowText(dialog, String_Load(kStringSaveViewAs));
    SetDlgItemText(dialog, kSavedViewHelpContext, kHelpSaveView);
  } else {
    SetWindowText(dialog, String_Load(Book_IsSavedViewBook(file, q.book) ? kStringSaveSavedViewAs
                                                                         : kStringSaveBookItemAs));
    SetDlgItemText(dialog, kSavedViewHelpContext, kHelpSaveOverItem);
  }
  SetDlgItemText(dialog, kSavedViewLabel, String_Load(kStringGiveName));
  // Must come before the name is proposed, because name_listed looks for clashes in this combo
  // box.
  SavedView_FillList(dialog, file);
  SendDlgItemMessage(dialog, kSavedViewCombo, CB_LIMITTEXT, kSavedViewNameMax, 0);
  std::string base;
  if (no_item || q.book_item_view) {
    const int set = dialog_frame_set(r.frame);
    char title[kBookTextSize] = {};
    BookItem_DefaultTitle(file, q.individual, Style_GetSet(file, set), set, title, sizeof title);
    base = title;
  } else {
    base = osprintf_string(String_Load(kStringCopyOf), item_name(file, q.book, q.item).c_str());
  }
  // With a listed base, at most 123 characters of it are kept; a space and up to four digits then
  // still fit the 128 that name_ok keeps.
  const std::string proposed =
      SavedView_ProposeName(base, [&](const std::string& n) { return name_listed(dialog, n); });
  SetDlgItemText(dialog, kSavedViewCombo, proposed.c_str());
  SetFocus(GetDlgItem(dialog, kSavedViewCombo));
}

// The saved view was made from a book item shown in the frame: the item itself goes back to what
// it held, and the copy is an ordinary saved view, no prepared book page.
void leave_book_item_for_copy(SavedViewRecord& r, std::uint32_t book, std::uint16_t slot) {
  FamilyFile* file = r.request->file;
  StyleSet handed = 0;
  // Runs after the new saved view was made from the window's settings, so dropping the item's
  // changes does not lose them. The discarded set comes back in handed and is ours to free.
  BookView_GetSavedState(file, r.frame, BookView_CurrentKind(file), kBookLeaveDiscard, &handed);
  const StyleSet made = Book_GetItemRecord(file, book, slot);
  // Only a copy that still carries the book item key is written to; the key and the two flags are
  // cleared together.
  if (made != 0 && Style_GetValue(file, made, 0, 0, kStyleKeyBookItem) != 0) {
    Style_SetValue(file, made, 0, 0, kStyleKeyBookItem, 0, 0);
    Book_SetItemFlag(file, book, slot, 2, false);
    Book_SetItemFlag(file, book, slot, 3, false);
  }
  if (handed != 0) Style_FreeSet(file, &handed);
}

void name_ok(HWND dialog, SavedViewRecord& r) {
  char typed[kBookTextSize] = {};
  GetDlgItemText(dialog, kSavedViewCombo, typed, static_cast<int>(sizeof typed));
  // Cleaning comes first, so control characters at the ends turn into spaces and are trimmed too.
  // Both refusals below return without ending the dialog, so the user can correct the name.
  const std::string name = trimmed(SavedView_CleanName(typed));
  if (name.empty()) {
    MsgBox_StringId(dialog, kMsgSavedViewNoName, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if (name_listed(dialog, name)) {
    MsgBox_StringId(dialog, kMsgSavedViewNameUsed, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  SaveViewRequest& q = *r.request;
  q.cancelled = false;
  // Name-only use: the text goes back to the caller and the file is not touched.
  if (r.name != nullptr) {
    std::strncpy(r.name, name.c_str(), r.name_size - 1);
    // strncpy writes no terminating zero when the name fills the buffer.
    r.name[r.name_size - 1] = '\0';
    Dialog_End(dialog, 0);
    return;
  }
  FamilyFile* file = q.file;
  const std::uint16_t slot = BookView_SaveWndToSavedViews(file, r.frame, name.c_str());
  if (slot != kNoSlot) {
    // The request gets the book's real record number, not the 0 that can stand for the saved-view
    // book.
    const std::uint32_t book = Book_SavedViewBook(file);
    const std::uint16_t type = Book_GetItemType(file, book, slot);
    q.result = BookItem_ViewKind(type);
    q.item_kind = q.result;
    q.book = book;
    q.item = slot;
    // Has to follow the save, which reads the settings that this call discards.
    if (q.book_item_view) leave_book_item_for_copy(r, book, slot);
  }
  Dialog_End(dialog, 0);
}

// ---- The list dialog.

int selected_row(HWND dialog) {
  // Negative (LB_ERR) when no row is selected; the callers test for that before they use the row.
  return static_cast<int>(SendDlgItemMessage(dialog, kSavedViewList, LB_GETCURSEL, 0, 0));
}
// The slot travels as the row's item data, because a row number is not a slot: unlisted items are
// skipped and a sorted list box reorders names. The row must exist.
std::uint16_t row_slot(HWND dialog, int row) {
  return static_cast<std::uint16_t>(
      SendDlgItemMessage(dialog, kSavedViewList, LB_GETITEMDATA, static_cast<WPARAM>(row), 0));
}
int row_count(HWND dialog) {
  return static_cast<int>(SendDlgItemMessage(dialog, kSavedViewList, LB_GETCOUNT, 0, 0));
}
void select_row(HWND dialog, int row) {
  SendDlgItemMessage(dialog, kSavedViewList, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
}

// Nothing is shown here; the request carries the view kind, book and slot back to the caller.
void open_selected(HWND dialog, SavedViewRecord& r) {
  const int row = selected_row(dialog);
  if (row < 0) {
    MsgBox_StringId(dialog, kMsgSavedViewNoSelection, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  SaveViewRequest& q = *r.request;
  const std::uint32_t book = Book_SavedViewBook(q.file);
  const std::uint16_t slot = row_slot(dialog, row);
  q.result = BookItem_ViewKind(Book_GetItemType(q.file, book, slot));
  q.item_kind = q.result;
  q.book = book;
  q.item = slot;
  q.cancelled = false;
  Dialog_End(dialog, 0);
}

void copy_selected(HWND dialog, SavedViewRecord& r) {
  const int row = selected_row(dialog);
  if (row < 0) {
    MsgBox_StringId(dialog, kMsgSavedViewNoSelection, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // Tested before the name is asked for, so the user does not type one in vain.
  if (row_count(dialog) >= static_cast<int>(kMaxBookItems)) {
    MsgBox_StringId(dialog, kMsgSavedViewsFull, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  FamilyFile* file = r.request->file;
  const std::uint32_t book = Book_SavedViewBook(file);
  const std::uint16_t slot = row_slot(dialog, row);
  char name[kBookTextSize] = {};
  // Runs a second dialog over this one with a separate request, so its OK or Cancel leaves
  // r.request alone.
  if (Book_AskSavedViewName(dialog, file, book, slot, name, sizeof name)) {
    const std::uint16_t copy = Book_CopyItem(file, book, slot, book, slot, file, kCurrentVersion);
    Book_SetItemName(file, book, copy, name);
    // LB_ADDSTRING returns the row where the name landed, which in a sorted list need not be the
    // last; the slot and the selection must go to that row.
    const auto added =
        SendDlgItemMessage(dialog, kSavedViewList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    SendDlgItemMessage(dialog, kSavedViewList, LB_SETITEMDATA, static_cast<WPARAM>(added), copy);
    select_row(dialog, static_cast<int>(added));
  }
  r.request->cancelled = false;
  SavedView_UpdateButtons(dialog, file);
}

// The saved view the frame shows now: its set is occupied by this very item and the frame's
// view uses that set.
bool on_screen(SavedViewRecord& r, std::uint32_t book, std::uint16_t slot) {
  FamilyFile* file = r.request->file;
  const int set = BookItem_StyleSet(Book_GetItemType(file, book, slot));
  std::uint32_t shown_book = 0;
  std::uint16_t shown_slot = kNoSlot;
  // Both tests are needed: a set can stay occupied while the frame shows a view of another set,
  // and then the item is not on screen.
  return BookView_GetItemRef(file, set, &shown_book, &shown_slot) && shown_book == book &&
         shown_slot == slot && dialog_frame_set(r.frame) == set;
}

void delete_selected(HWND dialog, SavedViewRecord& r) {
  // The second button, No, is the default, so a stray Enter deletes nothing.
  if (MsgBox_StringId(dialog, kMsgSavedViewDeleteAsk, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) !=
      IDYES) {
    return;
  }
  const int row = selected_row(dialog);
  if (row < 0) {
    MsgBox_StringId(dialog, kMsgSavedViewNoSelection, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  FamilyFile* file = r.request->file;
  const std::uint32_t book = Book_SavedViewBook(file);
  const std::uint16_t slot = row_slot(dialog, row);
  // The item on screen lends its settings set to the open view, so it is not released while shown.
  if (on_screen(r, book, slot)) {
    MsgBox_StringId(dialog, kMsgSavedViewOnScreen, MB_OK | MB_ICONEXCLAMATION);
  } else {
    Book_ReleaseItem(file, book, slot);
    SendDlgItemMessage(dialog, kSavedViewList, LB_DELETESTRING, static_cast<WPARAM>(row), 0);
  }
  const int count = row_count(dialog);
  // The row after the deleted one moves up into its place and is selected. With 3 rows, deleting
  // row 0 selects row 0 again, while deleting row 2 leaves 2 rows and selects row 1. An emptied
  // list gets no selection.
  if (count > 0) select_row(dialog, row < count ? row : count - 1);
  SavedView_UpdateButtons(dialog, file);
}

void init_list_dialog(HWND dialog, SavedViewRecord& r) {
  SaveViewRequest& q = *r.request;
  // One step for the whole dialog, so that Cancel takes back every copy and deletion.
  Undo_Begin(q.file, 0);
  // cancel recognises the dialog's step by this operation number.
  Undo_Begin(q.file, kUndoOpSavedViews);
  SavedView_FillList(dialog, q.file);
  int row = 0;
  // Preselects the request's item by its name; row 0 serves when no item is given or the name is
  // not listed.
  if (q.book != 0 && q.item != kNoSlot) {
    const std::string name = item_name(q.file, q.book, q.item);
    const auto found =
        SendDlgItemMessage(dialog, kSavedViewList, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                           reinterpret_cast<LPARAM>(name.c_str()));
    row = found >= 0 ? static_cast<int>(found) : 0;
  }
  if (row_count(dialog) > 0) select_row(dialog, row);
  SavedView_UpdateButtons(dialog, q.file);
}

void cancel(HWND dialog, SavedViewRecord& r) {
  // The name dialog skips this. It can run on top of the list dialog for a copy, and its Cancel
  // must not take back the list dialog's earlier copies and deletions.
  if (is_list_dialog(dialog) && r.request->file != nullptr) {
    // Toggling undoes the current step, so it is done only while that step is still the one begun
    // in init_list_dialog.
    if (Undo_GetOp(r.request->file) == kUndoOpSavedViews) Undo_Toggle(r.request->file);
    Undo_Begin(r.request->file, 0);
  }
  r.request->cancelled = true;
  Dialog_End(dialog, 0);
}

// The record lives on the caller's stack, so the dialog must be closed before this returns.
void run(HWND parent, SavedViewRecord& r, const char* name) {
  GvxDlg_Box(name, parent, SavedView_DlgProc, nullptr, reinterpret_cast<LPARAM>(&r));
}

}  // namespace

void SavedView_FillList(HWND dialog, FamilyFile* file) {
  const bool list = is_list_dialog(dialog);
  const int id = list_id(dialog);
  SendDlgItemMessage(dialog, id, list ? LB_RESETCONTENT : CB_RESETCONTENT, 0, 0);
  if (list) SetDlgItemText(dialog, kSavedViewLabel, String_Load(kStringSelectView));
  const std::uint32_t book = Book_SavedViewBook(file);
  // Without a saved-view book the control stays empty, and so no name counts as used.
  if (book == 0) return;
  const std::uint32_t count = Book_GetOutlineCount(file, book);
  for (std::uint32_t position = 0; position < count; ++position) {
    const std::uint16_t slot = Book_GetItemPos(file, book, position);
    // Positions follow the book's outline, and the slot found there identifies the item. Positions
    // without a slot and types whose views cannot be saved get no row.
    if (slot == kNoSlot || !listed_type(Book_GetItemType(file, book, slot))) continue;
    const std::string name = item_name(file, book, slot);
    const auto row = SendDlgItemMessage(dialog, id, list ? LB_ADDSTRING : CB_ADDSTRING, 0,
                                        reinterpret_cast<LPARAM>(name.c_str()));
    // A negative result means that the row was not added, so there is nothing to attach the slot
    // to.
    if (row >= 0) {
      SendDlgItemMessage(dialog, id, list ? LB_SETITEMDATA : CB_SETITEMDATA,
                         static_cast<WPARAM>(row), slot);
    }
  }
}

// Reads the selection, so call it after each change to the rows or the selected row. The name
// dialog has none of these buttons.
void SavedView_UpdateButtons(HWND dialog, FamilyFile* file) {
  if (!is_list_dialog(dialog)) return;
  const int row = selected_row(dialog);
  const bool any = row >= 0 && row_count(dialog) > 0;
  for (int id : {kSavedViewOpen, kSavedViewCopy, kSavedViewDelete}) {
    EnableWindow(GetDlgItem(dialog, id), any ? TRUE : FALSE);
  }
  if (!any) return;
  const int set =
      BookItem_StyleSet(Book_GetItemType(file, Book_SavedViewBook(file), row_slot(dialog, row)));
  // Copy needs more than a selection: a view of a plain set can be opened or deleted here but not
  // copied.
  const bool copyable = BookView_CanSaveSet(set) && !BookView_IsPlainSet(set);
  EnableWindow(GetDlgItem(dialog, kSavedViewCopy), copyable ? TRUE : FALSE);
}

LRESULT SavedView_DlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    auto* r = reinterpret_cast<SavedViewRecord*>(lparam);
    r->dialog = dialog;
    // Stored before the init functions run, because setting the focus or text there can send
    // notifications back to this procedure, which need the record.
    SetWindowLongPtr(dialog, kGvxDlgUserOffset, lparam);
    if (is_list_dialog(dialog)) {
      init_list_dialog(dialog, *r);
    } else {
      init_name_dialog(dialog, *r);
    }
    // FALSE tells Windows to leave the focus where init_name_dialog put it.
    return FALSE;
  }
  SavedViewRecord* r = saved_view_record(dialog);
  if (message == WM_COMMAND && r != nullptr) {
    const int id = LOWORD(wparam);
    const int code = HIWORD(wparam);
    // List notifications have codes other than 0, so they must be handled before the test below
    // passes such codes on.
    if (id == kSavedViewList) {
      if (code == LBN_SELCHANGE) SavedView_UpdateButtons(dialog, r->request->file);
      // Sends the same command as the Open button; the high word is 0, so it reaches the switch
      // below.
      if (code == LBN_DBLCLK) SendMessage(dialog, WM_COMMAND, kSavedViewOpen, 0);
      return 0;
    }
    // A button click has code 0; other notifications, such as those of the combo box, go to the
    // default handling.
    if (code != 0) return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
    switch (id) {
      case IDOK:
        if (is_list_dialog(dialog)) {
          // In the list dialog OK closes and keeps the copies and deletions; the request stays as
          // the earlier handlers left it.
          Dialog_End(dialog, 0);
        } else {
          name_ok(dialog, *r);
        }
        return 0;
      case IDCANCEL:
        cancel(dialog, *r);
        return 0;
      case kSavedViewOpen:
        open_selected(dialog, *r);
        return 0;
      case kSavedViewCopy:
        copy_selected(dialog, *r);
        return 0;
      case kSavedViewDelete:
        delete_selected(dialog, *r);
        return 0;
      default:
        break;
    }
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

void Book_SaveViewDialog(HWND frame, SaveViewRequest& request) {
  if (request.file == nullptr) return;
  // Set beforehand, so that an ending that does not go through name_ok counts as cancelled.
  request.cancelled = true;
  SavedViewRecord r;
  r.frame = frame;
  r.request = &request;
  run(frame, r, "GVXSaveView");
}

void Book_EditSavedViewDialog(HWND frame, SaveViewRequest& request) {
  if (request.file == nullptr) return;
  request.cancelled = true;
  SavedViewRecord r;
  r.frame = frame;
  r.request = &request;
  run(frame, r, "GVXEditSavedView");
}

bool Book_AskSavedViewName(HWND frame, FamilyFile* file, std::uint32_t book, std::uint16_t slot,
                           char* name, std::size_t size) {
  SaveViewRequest request;
  request.file = file;
  request.book = book;
  request.item = slot;
  request.cancelled = true;
  SavedViewRecord r;
  // Copy passes the list dialog as frame; its parent is then the main window that the record
  // needs. A window without a parent is used itself.
  r.frame = GetParent(frame) != nullptr ? GetParent(frame) : frame;
  r.request = &request;
  r.name = name;
  r.name_size = size;
  run(frame, r, "GVXSaveView");
  // The name buffer is filled only when this is true.
  return !request.cancelled;
}
