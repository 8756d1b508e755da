/*
 * Carries out the commands and mouse drags of the Books window, which shows a list of available
 * kinds and saved views beside the outline of the current book. Books_OnCommand sends menu, button
 * and list notifications to one handler apiece; the handlers check the selection, begin an undo
 * step and change the list model before or along with the list box. A drag starts in the list's
 * mouse functions, is held in the window record's drag state and ends in Books_WindowMouse, which
 * drops through the same Books_AddItem as the Add command. The spell check at the end walks one
 * book or several, starting again after the last item checked.
 */
#include "app/books/window/books_commands.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/books/book_list.h"
#include "app/books/book_print.h"
#include "app/books/book_store.h"
#include "app/books/book_types.h"
#include "app/books/book_view.h"
#include "app/books/dialogs/book_dialogs.h"
#include "app/books/dialogs/book_print_dialog.h"
#include "app/books/window/book_item_dialogs.h"
#include "app/books/window/books_pdf.h"
#include "app/books/window/books_window.h"
#include "app/books/window/outline_rules.h"
#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/richtext/notes.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/history/history.h"
#include "app/shell/view_kind_ids.h"
#include "app/sources/spell/spell.h"
#include "app/store/family_file.h"
#include "app/store/style_keys.h"
#include "app/store/undo_steps.h"
#include "platform/usage/usage.h"
#include "platform/win/cursor.h"
#include "wrapper/instance.h"
#include "platform/win/dc.h"
#include "platform/win/focus.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/input.h"
#include "platform/win/list_box.h"
#include "platform/win/menu.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/shapes.h"
#include "platform/win/window.h"
#include "wrapper/error.h"
#include "wrapper/help.h"
#include "wrapper/message_boxes.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

// Holds for the outline of the current book and for the book of saved views alike; an outline with
// 512 items takes no more.
constexpr std::uint32_t kOutlineLimit = 512;
constexpr int kUndoOpNone = 0;
constexpr int kUndoOpAddItem = 60;
constexpr int kUndoOpRemoveItem = 61;
constexpr int kUndoOpSaveAsView = 69;
constexpr int kUndoOpDeleteSavedView = 85;
constexpr int kCmdFrameFamilyPage = 201;
constexpr ErrorCode kErrUserCancel = 101;

constexpr unsigned kMsgAddFull = 4763;
constexpr unsigned kMsgDropFull = 4791;
constexpr unsigned kMsgSavedViewsFull = 4824;
constexpr unsigned kMsgSavedViewNotice = 4771;
constexpr unsigned kMsgDeleteBook = 4727;
constexpr unsigned kMsgRemoveItem = 4728;
constexpr unsigned kMsgDeleteSavedView = 4871;
constexpr unsigned kMsgReadOnlyItem = 211;
constexpr unsigned kMsgSpellRest = 4867;
constexpr unsigned kMsgSpellCaption = 4868;
constexpr unsigned kMsgSpellDone = 4869;
constexpr unsigned kStrNoteBody = 4776;
constexpr unsigned kStrNoteHead = 4777;
constexpr unsigned kStrNoteTail = 4778;
// The warning that a note in a book is a copy, and its number among the book warnings.
constexpr unsigned kStrNoteIsCopy = 4779;
constexpr int kBookWarningNoteCopy = 2;
constexpr int kNoteFontSet = 7;
constexpr StyleKey kNoteFontKey = 0x2FFC;

constexpr unsigned kMenuAdd = 4833;
constexpr unsigned kMenuEdit = 4834;
constexpr unsigned kMenuRemove = 4835;
constexpr unsigned kMenuProperties = 4836;
constexpr unsigned kMenuDeleteSavedView = 4870;

// The drags' bookkeeping: one Books window exists at a time.
struct DragModule {
  RECT click{};
  // A press on a row that may still become a drag. It is set on button down and cleared on
  // release, or earlier once the drag has left the list.
  bool pending_available = false;
  bool pending_outline = false;
  // Remembers that the no-drop cursor is up, so that the sizing cursor is put back once when the
  // pointer returns to the list.
  bool no_drop_shown = false;
};
DragModule& drag_module() {
  static DragModule m;
  return m;
}

BooksWindowRecord* record_of(HWND window) { return Books_Record(window); }

HWND list_of(const BooksWindowRecord* r, int id) { return Books_Control(r, id); }

// A missing list and a list without a selection both give -1, so callers need just one test for a
// negative row.
LRESULT selected(HWND list) { return list != nullptr ? SendMessage(list, LB_GETCURSEL, 0, 0) : -1; }
LRESULT rows(HWND list) { return list != nullptr ? SendMessage(list, LB_GETCOUNT, 0, 0) : 0; }
// Row -1 clears the selection, by the rule of LB_SETCURSEL.
void select(HWND list, LRESULT row) {
  if (list != nullptr) SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
}

bool writable(const BooksWindowRecord* r) {
  FamilyFile* file = Books_File(r);
  return file != nullptr && !DB_IsReadOnly(file);
}

// With no_default the No button is the default, so a hasty Enter does not remove anything.
int ask(HWND owner, unsigned id, bool no_default) {
  return MsgBox_StringId(owner, id, MB_YESNO | MB_ICONQUESTION | (no_default ? MB_DEFBUTTON2 : 0u));
}

std::uint32_t outline_count(const BooksWindowRecord* r) {
  FamilyFile* file = Books_File(r);
  return file != nullptr && r->outline_model != nullptr ? ItemList_Count(file, r->outline_model)
                                                        : 0;
}

std::uint16_t outline_type(const BooksWindowRecord* r, std::uint32_t row) {
  return ItemList_Type(Books_File(r), r->outline_model, row);
}

std::uint16_t outline_slot(const BooksWindowRecord* r, std::uint32_t row) {
  return ItemList_Slot(Books_File(r), r->outline_model, row);
}

// The available list shows the visible kinds first and the saved views after them. This count is
// therefore also the row of the first saved view, and what turns a row into a saved view's
// position.
std::uint32_t kind_rows(const BooksWindowRecord* r) {
  return static_cast<std::uint32_t>(ItemList_VisibleRows(Books_File(r), r->available_model).size());
}

// With 20 kind rows and 3 saved views, rows 20 to 22 pass and row 23 does not. A row of -1 is
// refused before the cast to unsigned, which would make it a huge number.
bool is_saved_view_row(const BooksWindowRecord* r, LRESULT row) {
  return row >= 0 && r->available_model != nullptr &&
         static_cast<std::uint32_t>(row) >= kind_rows(r) &&
         static_cast<std::uint32_t>(row) < ItemList_Count(Books_File(r), r->available_model);
}

bool is_available_separator(const BooksWindowRecord* r, LRESULT row) {
  return row >= 0 && r->available_model != nullptr &&
         static_cast<std::uint32_t>(row) < ItemList_Count(Books_File(r), r->available_model) &&
         ItemList_Type(Books_File(r), r->available_model, static_cast<std::uint32_t>(row)) ==
             kBookItemSeparator;
}

// The saved view's own settings set at an available row.
StyleSet saved_view_settings(const BooksWindowRecord* r, LRESULT row) {
  FamilyFile* file = Books_File(r);
  const std::uint32_t book = r->available_model->book;
  // The position among the saved views is the row less the kind rows: row 22 after 20 kinds is
  // position 2. The caller must have checked the row with is_saved_view_row, or the subtraction
  // wraps.
  const std::uint16_t slot =
      Book_GetItemPos(file, book, static_cast<std::uint32_t>(row) - kind_rows(r));
  return Book_GetItemRecord(file, book, slot);
}

void show_notice_if_due(const BooksWindowRecord* r, LRESULT row) {
  if (!is_saved_view_row(r, row)) return;
  FamilyFile* file = Books_File(r);
  const std::uint16_t type =
      ItemList_Type(file, r->available_model, static_cast<std::uint32_t>(row));
  if (Books_SavedViewNotice(file, type, saved_view_settings(r, row)))
    MsgBox_StringId(r->window, kMsgSavedViewNotice, MB_OK | MB_ICONINFORMATION);
}

void repaint(HWND list) {
  if (list != nullptr) InvalidateRect(list, nullptr, TRUE);
}

// After the outline changed, an available list that no longer matches its model is filled again,
// its selection kept (one up when that became a separator).
void resync_available(BooksWindowRecord* r) {
  HWND available = list_of(r, kBooksAvailable);
  FamilyFile* file = Books_File(r);
  if (available == nullptr || r->available_model == nullptr) return;
  // Equal counts are taken as a match, so a change that leaves the count as it was does not refill
  // the list.
  if (static_cast<std::uint32_t>(rows(available)) == ItemList_Count(file, r->available_model))
    return;
  LRESULT row = selected(available);
  Books_ClearWidest(r, available);
  Books_FillList(r, available);
  // The list may have become shorter, so the old row is first brought down to the last one and
  // then moved off a separator. An empty list gives -1 and nothing is selected.
  if (row >= rows(available)) row = rows(available) - 1;
  if (is_available_separator(r, row)) --row;
  if (row >= 0) select(available, row);
}

// ---- Note items.

std::string rtf_of(const std::string& text) { return Rtf_EscapeText(text.c_str()); }

// The note as rich text: the note's font, the row's text as its heading, then the note, each
// person's name and the face escaped so that no brace or backslash breaks the item's text.
std::string note_item_text(FamilyFile* file, std::uint16_t type, std::uint32_t owner,
                           const std::string& row_text) {
  // One place more than the longest note, for the terminator set below at wide[length].
  std::vector<char16_t> wide(kNoteMaxChars + 1);
  const std::uint32_t length = type == kBookItemIndNote
                                   ? Notes_GetIndText(file, owner, wide.data(), wide.size())
                                   : Notes_GetMrgText(file, owner, wide.data(), wide.size());
  std::vector<char> narrow(length + 1);
  wide[length] = 0;
  Text_WideToNarrow(wide.data(), narrow.data());
  std::string body;
  // Escaping comes first and the paragraph marks after it; the other way round, the backslash of
  // \par would itself be escaped. A line end of carriage return and line feed gives a single \par,
  // since the carriage return is dropped.
  for (const char c : rtf_of(narrow.data())) {
    if (c == '\n') {
      body += "\\par ";
    } else if (c != '\r') {
      body += c;
    }
  }
  LOGFONT font{};
  font.lfHeight = 12;
  std::strcpy(font.lfFaceName, "Times New Roman");
  Style_GetFont(file, Style_GetSet(file, kNoteFontSet), 0, 0, kNoteFontKey, &font);
  std::string switches;
  if (font.lfItalic != 0) switches += "\\i";
  if (font.lfUnderline != 0) switches += "\\ul";
  if (font.lfWeight == 700) switches += "\\b";
  // RTF counts font sizes in half points, and a LOGFONT height may be negative: a height of -12
  // gives the size 24.
  const int size = std::abs(static_cast<int>(font.lfHeight)) * 2;
  std::string text = osprintf_string(String_Load(kStrNoteHead), rtf_of(font.lfFaceName).c_str());
  text +=
      osprintf_string(String_Load(kStrNoteBody), rtf_of(row_text).c_str(), size, switches.c_str());
  text += body;
  text += String_Load(kStrNoteTail);
  return text;
}

// The note of the frame's individual (43) or of the row's marriage (44) as a new item before
// before_slot; kNoSlot when the owner has no note.
std::uint16_t add_note_item(BooksWindowRecord* r, std::uint32_t row, std::uint16_t type,
                            std::uint16_t before_slot) {
  FamilyFile* file = Books_File(r);
  // A note in a book is a copy: the user is told so, until told never again.
  BookDlg_Warning(r->window, kBookWarningNoteCopy, kStrNoteIsCopy, -1);
  // The individual comes from the window, the marriage from the row itself, so for a marriage note
  // the row must still be in the model when this runs.
  const std::uint32_t owner = type == kBookItemIndNote
                                  ? Books_Individual(r)
                                  : ItemList_RowMarriage(file, r->available_model, row);
  const std::uint32_t attachment = type == kBookItemIndNote ? Notes_IndAttachment(file, owner)
                                                            : Notes_MrgAttachment(file, owner);
  // Tested before the drop, so that an owner without a note leaves no empty item in the outline.
  if (owner == 0 || attachment == 0) return kNoSlot;
  char name[kBookTextSize * 2] = {};
  ItemList_Text(file, r->available_model, row, name, sizeof name, Books_Individual(r));
  const std::string text = note_item_text(file, type, owner, name);
  // The item has to exist before its flags and text can be set, so the drop comes first; the text
  // is already complete by then, and a refused drop loses nothing.
  const std::uint16_t slot = ItemList_Drop(r->window, file, r->available_model, row,
                                           r->outline_model, before_slot, Books_Individual(r));
  if (slot == kNoSlot) return kNoSlot;
  const std::uint32_t book = r->outline_model->book;
  Book_SetItemFlag(file, book, slot, 2, true);
  Book_SetItemFlag(file, book, slot, 3, true);
  BookItem_SetText(file, book, slot, text.c_str());
  return slot;
}

// ---- Commands.

void add_command(BooksWindowRecord* r) {
  HWND available = list_of(r, kBooksAvailable);
  const LRESULT row = selected(available);
  if (!writable(r) || row < 0 || r->outline_model == nullptr) return;
  if (outline_count(r) >= kOutlineLimit) {
    MsgBox_StringId(r->window, kMsgAddFull, MB_OK | MB_ICONEXCLAMATION, kOutlineLimit);
    return;
  }
  show_notice_if_due(r, row);
  FamilyFile* file = Books_File(r);
  Undo_Begin(file, kUndoOpAddItem);
  const std::uint32_t position = static_cast<std::uint32_t>(row);
  // Both answers are read before Books_AddItem, which takes the row of a once-only kind out of the
  // list and so changes what stands at row + 1.
  const bool once = ItemList_IsOnce(file, r->available_model, position);
  const bool followed = row + 1 < rows(available) && !is_available_separator(r, row + 1);
  // The outline's count as the position asks for the end; Outline_InsertPosition may still choose
  // another place.
  Books_AddItem(r->window, position, outline_count(r));
  select(list_of(r, kBooksOutline), -1);
  // A once-only kind with nothing after it in its group leaves no next row to go to, so the
  // buttons are just brought up to date. Otherwise a Down key is posted to the list, which moves
  // the selection on once this command has returned and lets the user add several rows one after
  // another.
  if (once && !followed) {
    Books_UpdateButtons(r, 0);
  } else {
    PostMessage(available, WM_KEYDOWN, VK_DOWN, 0);
    // The two top bits mark the message as the release of a key that was down, as Windows sets
    // them for a real key.
    PostMessage(available, WM_KEYUP, VK_DOWN, 0xC0000000);
  }
}

void move_item(HWND window, bool up) {
  BooksWindowRecord* r = record_of(window);
  if (r == nullptr || !writable(r)) return;
  HWND outline = list_of(r, kBooksOutline);
  const LRESULT s = selected(outline);
  if (s < 0) return;
  const std::uint32_t count = outline_count(r);
  const std::uint32_t row = static_cast<std::uint32_t>(s);
  // Moving up is judged by the type of the moved row, moving down by the type of the row below it,
  // the one it would pass. Where there is no such row the type is 0, so the model is not asked for
  // a row past its end.
  const OutlineMove move =
      up ? Outline_MoveUp(count, row, row < count ? outline_type(r, row) : 0)
         : Outline_MoveDown(count, row, row + 1 < count ? outline_type(r, row + 1) : 0);
  // The warning and the permission are separate answers: a move may be warned about and still go
  // ahead, or be refused without a word.
  if (move.warning != 0) MsgBox_Warning(window, move.warning);
  if (!move.moves) return;
  // ItemList_Move names the item by its slot, while the list and move.to count rows; the slot is
  // looked up before the order changes.
  ItemList_Move(Books_File(r), r->outline_model, outline_slot(r, row), move.to);
  select(outline, move.to);
  repaint(outline);
}

void remove_command(BooksWindowRecord* r) {
  if (!writable(r)) return;
  const LRESULT s = selected(list_of(r, kBooksOutline));
  // A selected outline row takes precedence over a saved view selected in the other list, in the
  // same order in which Books_RemoveItem looks.
  if (s >= 0) {
    if (const unsigned warning = Outline_RemoveRefusal(static_cast<std::uint32_t>(s))) {
      MsgBox_Warning(r->window, warning);
      return;
    }
  } else if (!is_saved_view_row(r, selected(list_of(r, kBooksAvailable)))) {
    return;
  }
  if (ask(r->window, kMsgRemoveItem, true) != IDYES) return;
  // Begun after the user has said yes, so an answer of no does not put a step in front of the one
  // that Undo would take back.
  Undo_Begin(Books_File(r), kUndoOpRemoveItem);
  Books_RemoveItem(r->window);
}

void delete_saved_view_command(BooksWindowRecord* r) {
  if (!writable(r) || !is_saved_view_row(r, selected(list_of(r, kBooksAvailable)))) return;
  if (ask(r->window, kMsgDeleteSavedView, true) != IDYES) return;
  Undo_Begin(Books_File(r), kUndoOpDeleteSavedView);
  // With the outline's selection cleared, Books_RemoveItem goes on to the available list; a row
  // still selected in the outline would be removed in place of the saved view.
  select(list_of(r, kBooksOutline), -1);
  Books_RemoveItem(r->window);
}

void edit_command(BooksWindowRecord* r) {
  const LRESULT s = selected(list_of(r, kBooksOutline));
  // A read-only file is not refused here: Books_EditItem still goes to the record and then tells
  // the user that the file is read-only.
  if (s < 0 || r->outline_model == nullptr) return;
  const std::uint32_t row = static_cast<std::uint32_t>(s);
  FamilyFile* file = Books_File(r);
  if (outline_type(r, row) == kBookItemPlaceHolder) {
    BookDlg_PlaceHolderProperties(r->window, Books_Frame(r), file, r->outline_model,
                                  outline_slot(r, row));
    return;
  }
  Books_EditItem(file, r->outline_model->book, outline_slot(r, row), Books_Frame(r), r->window);
}

void properties_command(BooksWindowRecord* r) {
  HWND outline = list_of(r, kBooksOutline);
  const LRESULT s = selected(outline);
  if (s < 0 || r->outline_model == nullptr || !writable(r)) return;
  const std::uint32_t row = static_cast<std::uint32_t>(s);
  FamilyFile* file = Books_File(r);
  const std::uint16_t slot = outline_slot(r, row);
  if (outline_type(r, row) == kBookItemPlaceHolder) {
    if (BookDlg_PlaceHolderProperties(r->window, Books_Frame(r), file, r->outline_model, slot))
      repaint(outline);
    return;
  }
  if (BookDlg_ItemProperties(r->window, file, r->outline_model, slot)) repaint(outline);
}

void refresh_after_book_change(BooksWindowRecord* r, int id) {
  FamilyFile* file = Books_File(r);
  if (file == nullptr) return;
  Undo_Begin(file, kUndoOpNone);
  Books_Refresh(r, true);
  // New Book and Open Book go into the history, so that Back can return to the book. The command
  // that merely shows the saved current book refreshes the window without an entry; the spell walk
  // sends that one for the books it finds.
  if ((id == kCmdBooksNewBook || id == kCmdBooksOpenBook) && r->owner != nullptr) {
    HistoryEntry entry;
    entry.kind = kHistoryBooksView;
    entry.ind = r->owner->current_ind;
    entry.mrg = r->owner->current_mrg;
    entry.book = r->outline_model != nullptr ? r->outline_model->book : 0;
    entry.item = kHistoryNoItem;
    History_Push(r->owner, entry);
  }
}

void undo_command(BooksWindowRecord* r) {
  FamilyFile* file = Books_File(r);
  if (file == nullptr) return;
  HWND available = list_of(r, kBooksAvailable);
  HWND outline = list_of(r, kBooksOutline);
  // Both lists are emptied and their stored selections reset before Undo_Toggle changes the stored
  // items, so that no row stands for an item that has gone. Books_Refresh then fills them from the
  // new state.
  select(available, 0);
  r->available_selection = 0;
  SendMessage(available, LB_RESETCONTENT, 0, 0);
  select(outline, -1);
  r->outline_selection = kBooksNoRow;
  SendMessage(outline, LB_RESETCONTENT, 0, 0);
  Undo_Toggle(file);
  Books_Refresh(r, false);
}

void delete_book_command(BooksWindowRecord* r) {
  HWND frame = Books_Frame(r);
  // Both answers lead to commands for the frame. After a yes the current book is looked at again:
  // if it is the book of saved views, there is no ordinary book to show and the frame goes to the
  // family page, as it does at once after a no.
  if (ask(r->window, kMsgDeleteBook, false) == IDYES) {
    SendMessage(frame, WM_COMMAND, kCmdBooksOpenBook, 0);
    FamilyFile* file = Books_File(r);
    if (file != nullptr && Book_IsSavedViewBook(file, Books_GetCurrentBook(file)))
      SendMessage(frame, WM_COMMAND, kCmdFrameFamilyPage, 0);
  } else {
    SendMessage(frame, WM_COMMAND, kCmdFrameFamilyPage, 0);
  }
}

void spell_check_command(BooksWindowRecord* r) {
  HWND frame = Books_Frame(r);
  FamilyFile* file = Books_File(r);
  // A result of 0 means that the check was stopped, and then the question about checking the rest
  // is not asked.
  if (file == nullptr || Books_SpellCheckBook(frame, file) == 0) return;
  const std::string text = String_Load(kMsgSpellRest);
  const std::string caption = String_Load(kMsgSpellCaption);
  if (MessageBox(r->window, text.c_str(), caption.c_str(),
                 MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES &&
      Books_Hooks().SpellCheckRest != nullptr) {
    Books_Hooks().SpellCheckRest(frame);
  }
}

void spell_next_command(BooksWindowRecord* r) {
  HWND frame = Books_Frame(r);
  FamilyFile* file = Books_File(r);
  if (file == nullptr) return;
  // With nothing remembered the walk starts at book 1, position 0; otherwise it goes on from the
  // place the last run stored below.
  std::uint16_t book = r->spell_book == kBooksNoRow ? 1 : r->spell_book;
  std::uint16_t position = r->spell_position == kBooksNoRow ? 0 : r->spell_position;
  bool stopped = false;
  while (Books_SpellFindNextBook(frame, file, &book, &position) != 0) {
    // The walk may have replaced the window's record through 410: read it again each round.
    if (Books_SpellCheckBook(frame, file) == 0) {
      stopped = true;
      break;
    }
    // Reached when the book was checked to its end, so the search goes on with the next book from
    // its first item.
    ++book;
    position = 0;
  }
  // Stored after a stop as well, which is what lets the next run take up the walk at the same book
  // and position.
  r->spell_book = book;
  r->spell_position = position;
  if (stopped) return;
  const std::string text = String_Load(kMsgSpellDone);
  const std::string caption = String_Load(kMsgSpellCaption);
  MessageBox(r->window, text.c_str(), caption.c_str(), MB_OK);
}

// Commands for which Books_OnCommand begins a step without an operation before the handler runs. A
// handler that changes items, such as add_command, later begins one with its own operation number.
// A new command that changes the book belongs in this list or must begin its own step.
bool begins_step(int id) {
  switch (id) {
    case 106:
    case 135:
    case 136:
    case 137:
    case 399:
    case 400:
    case 401:
    case 402:
    case 403:
    case 406:
    case 408:
    case 409:
    case 410:
    case 1002:
    case 1003:
    case 1007:
    case 1008:
    case 1009:
      return true;
    default:
      return false;
  }
}

// ---- Drags.

void set_click_rect(POINT at) { drag_module().click = {at.x - 3, at.y - 3, at.x + 3, at.y + 3}; }

// The left and top edges belong to the square, the right and bottom ones do not. A press at x = 50
// gives 47 to 53: the pointer at 52 is still a click, at 53 it starts a drag.
bool in_click_rect(POINT at) {
  const RECT& c = drag_module().click;
  return at.x >= c.left && at.x < c.right && at.y >= c.top && at.y < c.bottom;
}

// The cast to short keeps the sign, which matters once the pointer is left of or above the window:
// 0xFFFB must be read as -5, not as 65531.
POINT point_of(LPARAM lparam) {
  return {static_cast<LONG>(static_cast<short>(LOWORD(lparam))),
          static_cast<LONG>(static_cast<short>(HIWORD(lparam)))};
}

// The row under a point of a list, -1 below the last row.
LRESULT row_at(HWND list, POINT at) {
  const LRESULT answer = SendMessage(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(at.x, at.y));
  // A high word other than 0 means that the point is on no row; the low word then names just the
  // nearest one and must not be used.
  if (HIWORD(answer) != 0) return -1;
  return LOWORD(answer);
}

bool below_last_row(HWND list, POINT at) { return row_at(list, at) < 0; }

// Lets the list box choose the row under the point by its own rules. The release follows at once,
// so that the list does not go on tracking the mouse.
void press_and_release(HWND list, POINT at) {
  const LPARAM where = MAKELPARAM(at.x, at.y);
  SendMessage(list, WM_LBUTTONDOWN, MK_LBUTTON, where);
  SendMessage(list, WM_LBUTTONUP, 0, where);
}

// DrawFocusRect inverts the pixels, so a second call with the same rectangle erases the frame. The
// empty rectangle a drag starts with is skipped, and the first mouse move has nothing to erase.
void draw_feedback(HWND window, const RECT& rect) {
  if (rect.right <= rect.left) return;
  HDC dc = GetDC(window);
  DrawFocusRect(dc, &rect);
  ReleaseDC(window, dc);
}

POINT cursor_in(HWND window) {
  POINT at{};
  GetCursorPos(&at);
  ScreenToClient(window, &at);
  return at;
}

// The row's width is kept in its item data, of which the low 16 bits are used.
std::uint16_t row_width(HWND list, LRESULT row) {
  return static_cast<std::uint16_t>(SendMessage(list, LB_GETITEMDATA, static_cast<WPARAM>(row), 0));
}

std::uint16_t grab_offset(std::uint16_t width, LONG x) {
  // Keeps the drag frame under the pointer. For a row 80 wide, a grab at x = 30 gives 30; one at x
  // = 200, beyond the text, gives 75, five short of the right edge. Widths below 5 and negative x
  // give 0.
  return static_cast<std::uint16_t>(x > width ? std::max(0, width - 5) : std::max<LONG>(0, x));
}

void start_drag_to_outline(BooksWindowRecord* r, HWND list, POINT at) {
  const LRESULT row = selected(list);
  // The list is still tracking the press, and the posted release ends that. The drag goes on in
  // the parent window, with the source row saved in the drag state.
  PostMessage(list, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  drag_module().pending_available = false;
  BooksDragState& d = r->drag;
  d.dragging_to_outline = 1;
  d.available_source = static_cast<std::uint16_t>(row);
  d.row_width = row_width(list, row);
  d.grab_offset = grab_offset(d.row_width, at.x);
  d.feedback = {};
  const POINT cursor = cursor_in(r->window);
  // A mouse move posted with the cursor's place in the window gets the first frame drawn and the
  // capture taken without waiting for the user to move again.
  PostMessage(r->window, WM_MOUSEMOVE, 0, MAKELPARAM(cursor.x, cursor.y));
}

void start_drag_to_saved_views(BooksWindowRecord* r, HWND list, POINT at) {
  BooksDragState& d = r->drag;
  // Must be cleared before the release is posted: Books_ListMouse passes a release on to the
  // window while this flag is set, and Books_WindowMouse would take it for the end of the new
  // drag.
  d.moving_in_outline = 0;
  PostMessage(list, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  d.row_width = row_width(list, d.outline_source);
  d.grab_offset = grab_offset(d.row_width, at.x);
  d.feedback = {};
  d.dragging_to_saved_views = 1;
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  const POINT cursor = cursor_in(r->window);
  PostMessage(r->window, WM_MOUSEMOVE, 0, MAKELPARAM(cursor.x, cursor.y));
  // While the pointer moved, the list's own tracking may have shifted the selection, so it is put
  // back on the dragged row.
  select(list, d.outline_source);
}

bool in_rect(const RECT& rect, POINT at) {
  return at.x >= rect.left && at.x < rect.right && at.y >= rect.top && at.y < rect.bottom;
}

POINT to_list(HWND window, HWND list, POINT at) {
  ClientToScreen(window, &at);
  ScreenToClient(list, &at);
  return at;
}

void drop_into_outline(BooksWindowRecord* r, POINT at) {
  if (!in_rect(r->outline_pane, at)) return;
  HWND outline = list_of(r, kBooksOutline);
  HWND available = list_of(r, kBooksAvailable);
  const LRESULT source = r->drag.available_source;
  show_notice_if_due(r, source);
  FamilyFile* file = Books_File(r);
  const POINT in_list = to_list(r->window, outline, at);
  // Over a row, a simulated click selects it and the new item goes before it; below the rows the
  // item goes to the end. In both cases the undo step begins just before the item is added.
  if (!below_last_row(outline, in_list)) {
    press_and_release(outline, in_list);
    const LRESULT target = selected(outline);
    if (target < 0) return;
    Undo_Begin(file, kUndoOpAddItem);
    if (Books_AddItem(r->window, static_cast<std::uint32_t>(source),
                      static_cast<std::uint32_t>(target)) == 0) {
      return;
    }
  } else {
    Undo_Begin(file, kUndoOpAddItem);
    if (Books_AddItem(r->window, static_cast<std::uint32_t>(source), outline_count(r)) == 0) return;
    SetFocus(outline);
  }
  // As in the other paths, one list at a time has a selection, and after a successful drop that is
  // the outline.
  select(available, -1);
  Books_UpdateButtons(r, kBooksOutline);
}

void drop_into_saved_views(BooksWindowRecord* r, POINT at) {
  if (!in_rect(r->available_pane, at)) return;
  FamilyFile* file = Books_File(r);
  HWND outline = list_of(r, kBooksOutline);
  HWND available = list_of(r, kBooksAvailable);
  const std::uint32_t saved_book = r->available_model->book;
  if (Book_GetOutlineCount(file, saved_book) >= kOutlineLimit) {
    MsgBox_StringId(r->window, kMsgSavedViewsFull, MB_OK | MB_ICONEXCLAMATION, kOutlineLimit);
    return;
  }
  // Before the saved view under the point, before the first one from a kind row, at the end
  // below the rows (the list model places a drop by the available list's position).
  const LRESULT under = row_at(available, to_list(r->window, available, at));
  const std::uint32_t source = r->drag.outline_source;
  char name[kBookTextSize] = {};
  ItemList_Text(file, r->outline_model, source, name, sizeof name, Books_Individual(r));
  bool renamed = false;
  // A saved view needs a name that is still free. When the dialog is cancelled, the outline's row,
  // the focus and the buttons are put back and nothing has been copied.
  if (!ItemList_IsNameFree(file, r->available_model, name)) {
    if (BookDlg_CopyItemName(r->window, file, r->available_model, name) == 0) {
      select(available, -1);
      select(outline, source);
      SetFocus(outline);
      Books_UpdateButtons(r, kBooksOutline);
      return;
    }
    renamed = true;
  }
  // Begun after the name dialog, so that cancelling it leaves no empty step behind.
  Undo_Begin(file, kUndoOpSaveAsView);
  // The drop's target slot counts among the saved views of the list, as ItemList_Drop reads it.
  const std::uint16_t drop_position =
      static_cast<std::uint16_t>(under >= 0 ? under : static_cast<LRESULT>(kind_rows(r)));
  const std::uint16_t copy = ItemList_Drop(r->window, file, r->outline_model, source,
                                           r->available_model, drop_position, Books_Individual(r));
  if (copy != kNoSlot) {
    // A drop below the rows was made at the first saved view's place, since the list model needs
    // an existing position. Here the copy is moved to the end, kNoSlot as the target meaning
    // before no item.
    if (under < 0) Book_MoveItem(file, saved_book, copy, saved_book, kNoSlot);
    if (renamed) Book_SetItemName(file, saved_book, copy, name);
    Style_SetValue(file, Book_GetItemRecord(file, saved_book, copy), 0, 0, kStyleKeyBookItem, 0, 0);
  }
  Books_ClearWidest(r, available);
  Books_FillList(r, available);
  UpdateWindow(available);
  SetFocus(outline);
  select(outline, source);
  Books_UpdateButtons(r, kBooksOutline);
}

void end_move_in_outline(BooksWindowRecord* r) {
  BooksDragState& d = r->drag;
  d.moving_in_outline = 0;
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  HWND outline = list_of(r, kBooksOutline);
  // During the move the list box went on tracking the mouse, so its selection is now the row under
  // the pointer, and that is the target. The row that was picked up is kept apart in moved_row.
  const LRESULT target = selected(outline);
  const std::uint32_t s = d.moved_row;
  if (target < 0) {
    repaint(outline);
    return;
  }
  const std::uint32_t t = static_cast<std::uint32_t>(target);
  const std::uint32_t count = outline_count(r);
  // moved_row was noted when the move began, so both rows are compared with the present count
  // before their types are read.
  if (s >= count || t >= count) return;
  const OutlineMove move = Outline_DragMove(s, t, outline_type(r, s), outline_type(r, t));
  if (move.warning != 0) MsgBox_Warning(r->window, move.warning);
  if (move.moves) {
    ItemList_Move(Books_File(r), r->outline_model, outline_slot(r, s), move.to);
    select(outline, move.to);
  } else {
    // A refused move leaves the outline and its selection as they were.
    select(outline, s);
  }
  repaint(outline);
}

// A drag held above or below the list it aims at scrolls that list by a row, so that a row out of
// sight can be reached.
void auto_scroll(BooksWindowRecord* r, POINT at) {
  const bool to_outline = r->drag.dragging_to_outline != 0;
  // A drag out of the outline aims at the available list, so that is the one scrolled; r->drag
  // still says which of the two drags is running.
  const RECT& pane = to_outline ? r->outline_pane : r->available_pane;
  HWND list = list_of(r, to_outline ? kBooksOutline : kBooksAvailable);
  if (list == nullptr || at.x < pane.left || at.x >= pane.right) return;
  const LRESULT top = SendMessage(list, LB_GETTOPINDEX, 0, 0);
  // A mouse move scrolls by one row, and no timer runs: to go further the user keeps the pointer
  // moving. The tests on top stop the list at its first and last row.
  if (at.y < pane.top && top > 0) {
    SendMessage(list, LB_SETTOPINDEX, static_cast<WPARAM>(top - 1), 0);
  } else if (at.y >= pane.bottom && top + 1 < rows(list)) {
    SendMessage(list, LB_SETTOPINDEX, static_cast<WPARAM>(top + 1), 0);
  }
}

void popup_menu(BooksWindowRecord* r, HWND list, POINT at) {
  const bool outline = GetDlgCtrlID(list) == kBooksOutline;
  const LRESULT row = row_at(list, at);
  if (row < 0) return;
  // The commands of the menu act on the selection, so the row under the pointer is selected first.
  press_and_release(list, at);
  const bool read_only = !writable(r);
  HMENU menu = CreatePopupMenu();
  auto item = [&](unsigned text, int id, bool grey) {
    const std::string label = String_Load(text);
    AppendMenu(menu, MF_STRING | (grey ? MF_GRAYED : 0u), static_cast<UINT_PTR>(id), label.c_str());
  };
  if (outline) {
    item(kMenuEdit, kCmdBooksEditItem, read_only);
    item(kMenuProperties, kCmdBooksItemProperties, read_only);
    // The first outline row cannot be removed from here; for the command itself,
    // Outline_RemoveRefusal is asked about the row.
    item(kMenuRemove, kCmdBooksRemoveItem, read_only || row == 0);
  } else {
    item(kMenuAdd, kCmdBooksAddItem, read_only);
    item(kMenuDeleteSavedView, kCmdBooksDeleteSavedView, read_only || !is_saved_view_row(r, row));
  }
  POINT screen = at;
  ClientToScreen(list, &screen);
  // Without TPM_RETURNCMD the choice reaches the window as a WM_COMMAND message with the item's
  // id, so the menu can be destroyed straight afterwards.
  TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0, r->window, nullptr);
  DestroyMenu(menu);
}

}  // namespace

// One set of hooks for the program, filled in by other modules. A hook may be null, and the
// callers in this code test it before the call.
BooksWindowHooks& Books_Hooks() {
  static BooksWindowHooks hooks;
  return hooks;
}

// True when the settings of a saved view call for the notice shown before it is added to a book.
// The value that counts differs by kind: the standard descendant tree gives notice at a layout of
// 0, the others at a value of 1, and kinds not named here give none.
bool Books_SavedViewNotice(FamilyFile* file, std::uint16_t type, StyleSet settings) {
  auto value = [&](StyleKey key) { return Style_GetValue(file, settings, 0, 0, key); };
  switch (type) {
    case kBookItemStdAncTree:
    case kBookItemFanAncTree:
    case kBookItemFanDesTree:
    case kBookItemFanHourglassTree:
    case kBookItemVertAncTree:
    case kBookItemStandardPedChart:
      return value(kStyleKeyTreeType) == 1;
    case kBookItemStdDesTree:
      return value(kStyleKeyDescBookLayout) == 0;
    case kBookItemTimeline:
      return value(kStyleKeyTimelineBookNotice) == 1;
    case kBookItemMap:
      return value(kStyleKeyMapLabels) == 1;
    default:
      return false;
  }
}

// Adds the item of an available row before a position of the outline and returns 1, or 0 when the
// outline is full, a dialog is cancelled or the drop is refused. It begins no undo step, so the
// caller must do that first.
int Books_AddItem(HWND window, std::uint32_t available_row, std::uint32_t outline_position) {
  BooksWindowRecord* r = record_of(window);
  if (r == nullptr || r->outline_model == nullptr || r->available_model == nullptr) return 0;
  FamilyFile* file = Books_File(r);
  const std::uint32_t count = outline_count(r);
  if (count >= kOutlineLimit) {
    MsgBox_StringId(window, kMsgDropFull, MB_OK | MB_ICONEXCLAMATION, kOutlineLimit);
    return 0;
  }
  const std::uint16_t type = ItemList_Type(file, r->available_model, available_row);
  const bool last_is_index = count != 0 && outline_type(r, count - 1) == kBookItemIndex;
  // The wish of the caller is not final: the rules also look at the type and at whether an index
  // closes the outline, and the position they return is used from here on.
  const std::uint32_t position =
      Outline_InsertPosition(count, last_is_index, type, outline_position);
  // The slot is read before anything is inserted, as the drop names its target by slot and not by
  // row. A position at or past the count becomes kNoSlot, the end.
  const std::uint16_t before = position >= count ? kNoSlot : outline_slot(r, position);
  HWND available = list_of(r, kBooksAvailable);
  HWND outline = list_of(r, kBooksOutline);
  const bool once = ItemList_IsOnce(file, r->available_model, available_row);
  // A once-only kind leaves the list as soon as it is used. Its row goes from the list box here,
  // while the model drops it when the item is in the outline, so the two differ in between.
  if (once) {
    select(available, -1);
    SendMessage(available, LB_DELETESTRING, available_row, 0);
  }
  if (type == kBookItemContents || type == kBookItemIndex) {
    const int set = BookItem_StyleSet(type);
    if (BookView_IsCurrent(file, set)) BookView_SetCurrent(file, set);
  }
  std::uint16_t slot = kNoSlot;
  HWND frame = Books_Frame(r);
  switch (type) {
    // The two dialogs add their item to the outline themselves, at the row position, so slot stays
    // kNoSlot in these cases. A result of 0 is a cancel, and no row is inserted.
    case kBookItemNewText:
      if (BookDlg_AddText(window, frame, file, r->outline_model, position) == 0) return 0;
      break;
    case kBookItemGeneralReport:
      if (BookDlg_AddGenealogyReport(window, frame, file, r->outline_model, position,
                                     Books_Individual(r)) == 0) {
        return 0;
      }
      break;
    case kBookItemIndNote:
    case kBookItemMrgNote:
      slot = add_note_item(r, available_row, type, before);
      if (slot == kNoSlot) return 0;
      break;
    default:
      slot = ItemList_Drop(window, file, r->available_model, available_row, r->outline_model,
                           before, Books_Individual(r));
      if (slot == kNoSlot) {
        // The row was taken out above but the model still has it. The counts differ, so the list
        // is filled again and the row comes back.
        if (once) resync_available(r);
        return 0;
      }
      break;
  }
  // The model already holds the new item, and this row brings the list box level with it. An index
  // goes after the last row; other items go to the position chosen above.
  const LRESULT at = type == kBookItemIndex ? rows(outline) : static_cast<LRESULT>(position);
  SendMessage(outline, LB_INSERTSTRING, static_cast<WPARAM>(at), 0);
  select(outline, type == kBookItemIndex ? rows(outline) - 1 : at);
  if (once) {
    Books_ClearWidest(r, available);
    Books_FillList(r, available);
    UpdateWindow(available);
    if (type == kBookItemContents) {
      // The selection stays at the same height, on the row that moved up into the place of the
      // contents page. If that was the last row the new last one is taken, and a separator gives
      // way to the row above.
      LRESULT row = std::min<LRESULT>(available_row, rows(available) - 1);
      if (is_available_separator(r, row)) --row;
      select(available, row);
    }
  }
  if (type == kBookItemPlaceHolder) {
    if (slot == kNoSlot) slot = outline_slot(r, static_cast<std::uint32_t>(selected(outline)));
    // The place holder is already in the outline when its dialog opens, and 1 is returned whatever
    // the dialog answers, because a cancel removes the item through a command of its own.
    BookDlg_NewPlaceHolder(window, frame, file, r->outline_model, slot);
  }
  return 1;
}

void Books_MoveItemUp(HWND window) { move_item(window, true); }
void Books_MoveItemDown(HWND window) { move_item(window, false); }

// Asks no question and begins no undo step; remove_command and delete_saved_view_command do both
// before they call it. The outline's selection is looked at first, then that of the available
// list.
void Books_RemoveItem(HWND window) {
  BooksWindowRecord* r = record_of(window);
  if (r == nullptr || r->outline_model == nullptr) return;
  FamilyFile* file = Books_File(r);
  HWND outline = list_of(r, kBooksOutline);
  HWND available = list_of(r, kBooksAvailable);
  const LRESULT s = selected(outline);
  if (s >= 0) {
    const std::uint32_t row = static_cast<std::uint32_t>(s);
    const std::uint16_t slot = outline_slot(r, row);
    const int set = BookItem_StyleSet(outline_type(r, row));
    // Compares the item number kept in the low 16 bits of the current view's style set with the
    // slot being removed. It has to run before the deletion, while the row still gives the type
    // and the slot.
    if (set != 0 && BookView_IsCurrent(file, set) &&
        (Style_GetValue(file, Style_GetSet(file, set), 0, 0, kStyleKeyBookItemIndex) & 0xFFFF) ==
            slot) {
      BookView_SetCurrent(file, set);
    }
    // The selection goes to the row above before the row disappears: removing row 4 selects row 3,
    // and removing row 0 leaves none selected.
    select(outline, s - 1);
    ItemList_Delete(file, r->outline_model, row);
    SendMessage(outline, LB_DELETESTRING, row, 0);
    // Removing a once-only item can make its kind available again. The model then has a row more
    // than the list box, which is what this call looks for.
    resync_available(r);
    return;
  }
  const LRESULT row = selected(available);
  if (!is_saved_view_row(r, row)) return;
  ItemList_Delete(file, r->available_model, static_cast<std::uint32_t>(row));
  SendMessage(available, LB_DELETESTRING, static_cast<WPARAM>(row), 0);
  // The next saved view moves up into the same row; after the last one has gone, the row before it
  // is taken, stepping over the separator that would otherwise be selected.
  LRESULT next = std::min<LRESULT>(row, rows(available) - 1);
  if (is_available_separator(r, next)) --next;
  select(available, next);
  // The row is also kept in the record, with kBooksNoRow standing for an empty list, since
  // LB_SETCURSEL sends no LBN_SELCHANGE that would update it.
  r->available_selection = next >= 0 ? static_cast<std::uint16_t>(next) : kBooksNoRow;
}

namespace {

// Print Book over the current book, from the outline's selected item.
void print_command(BooksWindowRecord* r) {
  FamilyFile* file = Books_File(r);
  if (file == nullptr || r->outline_model == nullptr) return;
  const LRESULT row = selected(list_of(r, kBooksOutline));
  // The row is passed as a position in the outline, and kNoSlot tells the dialog that nothing is
  // selected.
  BookDlg_Print(Books_Frame(r), r->window, file, r->outline_model->book,
                row >= 0 ? static_cast<std::uint16_t>(row) : kNoSlot, nullptr);
}

// The fonts are listed from the window's own screen, with its forced text size.
void header_footer_command(BooksWindowRecord* r) {
  FamilyFile* file = Books_File(r);
  if (file == nullptr || r->outline_model == nullptr) return;
  BookHeaderFooterRequest request;
  request.file = file;
  request.book = r->outline_model->book;
  // The device context is needed for as long as the dialog is open, so it is released after the
  // dialog returns.
  request.screen = GetDC(r->window);
  request.forced_size = r->head.items.fontSizeOverride;
  BookDlg_HeaderFooter(r->window, request);
  ReleaseDC(r->window, request.screen);
}

}  // namespace

int Books_EditItem(FamilyFile* file, std::uint32_t book, std::uint16_t position, HWND frame,
                   HWND window) {
  (void)window;
  ErrorFrame guard;
  // An error raised while going to the record ends up here as a code. A cancel by the user counts
  // as a normal end and is cleared; other codes are raised again for the caller's frame.
  const ErrorCode code = guard.Run([&] {
    if (Books_Hooks().GoToRecord != nullptr)
      Books_Hooks().GoToRecord(frame, file, book, position, false, true);
    if (DB_IsReadOnly(file)) MsgBox_StringId(frame, kMsgReadOnlyItem, MB_OK | MB_ICONEXCLAMATION);
  });
  if (code == kErrUserCancel) {
    ErrorClear();
  } else if (code != 0) {
    ErrorLongJmp(code);
  }
  return 0;
}

void Books_OnCommand(HWND window, int id, HWND control, int code) {
  (void)control;
  BooksWindowRecord* r = record_of(window);
  if (r == nullptr) return;
  FamilyFile* file = Books_File(r);
  // Runs before the switch, so a step of the handler's own comes after this one.
  if (file != nullptr && begins_step(id)) Undo_Begin(file, kUndoOpNone);
  switch (id) {
    case kCmdBooksPrint:
      print_command(r);
      return;
    case kCmdBooksPublish:
      if (Books_Hooks().Publish != nullptr && file != nullptr && r->outline_model != nullptr)
        Books_Hooks().Publish(Books_Frame(r), window, file, r->outline_model->book);
      return;
    case kBooksPdfPreview:
      if (file != nullptr && r->outline_model != nullptr) Books_PreviewPdf(window);
      return;
    case kCmdBooksUndo:
      undo_command(r);
      return;
    case kCmdBooksSpellCheck:
      spell_check_command(r);
      return;
    case kCmdBooksSpellNext:
      spell_next_command(r);
      return;
    case kCmdBooksSpellRest:
      if (Books_Hooks().SpellCheckRest != nullptr) Books_Hooks().SpellCheckRest(Books_Frame(r));
      return;
    case kCmdBooksNewBook:
    case kCmdBooksOpenBook:
    case kCmdBooksViewSaved:
      refresh_after_book_change(r, id);
      return;
    case kCmdBooksDeleteBook:
      delete_book_command(r);
      return;
    case kCmdBooksProperties:
      if (file != nullptr && BookDlg_Properties(window, file, r->outline_model) == 1) {
        InvalidateRect(Books_Frame(r), nullptr, TRUE);
        InvalidateRect(window, nullptr, TRUE);
      }
      return;
    case kCmdBooksHeaderFooter:
      header_footer_command(r);
      return;
    case kCmdBooksAddItem:
    // The menu command and the button in the window share one handler, here and in the cases
    // below.
    case kBooksAdd:
      add_command(r);
      return;
    case kCmdBooksEditItem:
    case kBooksEdit:
      edit_command(r);
      return;
    case kCmdBooksItemProperties:
    case kBooksProperties:
      properties_command(r);
      return;
    case kCmdBooksRemoveItem:
    case kBooksRemove:
      remove_command(r);
      return;
    case kCmdBooksDeleteSavedView:
      delete_saved_view_command(r);
      return;
    case kBooksMoveUp:
      Books_MoveItemUp(window);
      return;
    case kBooksMoveDown:
      Books_MoveItemDown(window);
      return;
    case kBooksHelp:
      PostMessage(Books_Frame(r), HelpMessage(), 0, 0);
      return;
    case kBooksOutline:
      if (code == LBN_SELCHANGE) {
        // Choosing a row in one list clears the other. Remove depends on this, since it takes the
        // outline's row whenever there is one.
        select(list_of(r, kBooksAvailable), -1);
        Books_UpdateButtons(r, kBooksOutline);
      } else if (code == LBN_DBLCLK) {
        // A double click is sent as the button's command, and so passes through the same undo step
        // and checks as a click on Edit.
        SendMessage(window, WM_COMMAND, kBooksEdit, 0);
      }
      return;
    case kBooksAvailable:
      if (code == LBN_SELCHANGE) {
        HWND available = list_of(r, kBooksAvailable);
        const LRESULT row = selected(available);
        // A separator is not a choice, so the selection moves to the row above it before the
        // buttons are updated.
        if (is_available_separator(r, row) && row > 0) select(available, row - 1);
        select(list_of(r, kBooksOutline), -1);
        Books_UpdateButtons(r, kBooksAvailable);
      } else if (code == LBN_DBLCLK) {
        SendMessage(window, WM_COMMAND, kBooksAdd, 0);
      }
      return;
    default:
      return;
  }
}

// ---- Mouse.

void Books_ListButtonDown(HWND list, LPARAM lparam) {
  // The message belongs to a list box, and the record to the window that is its parent.
  BooksWindowRecord* r = record_of(GetParent(list));
  if (r == nullptr || !writable(r)) return;
  DragModule& m = drag_module();
  const POINT at = point_of(lparam);
  set_click_rect(at);
  if (GetDlgCtrlID(list) == kBooksAvailable) {
    const LRESULT row = selected(list);
    if (row < 0) return;
    // A press below the last row starts nothing. The list gets its release at once, so that it
    // stops tracking the mouse and leaves the selection alone.
    if (below_last_row(list, at)) {
      SendMessage(list, WM_LBUTTONUP, 0, lparam);
      return;
    }
    if (is_available_separator(r, row)) {
      select(list, row - 1);
      SendMessage(list, WM_LBUTTONUP, 0, lparam);
      return;
    }
    // Set after the tests above, so that a separator or the empty space below the rows cannot be
    // dragged.
    m.pending_available = true;
    return;
  }
  if (below_last_row(list, at)) {
    SendMessage(list, WM_LBUTTONUP, 0, lparam);
    return;
  }
  m.pending_outline = true;
}

// Returns true when the message was used up by the menu or a drag, and false when the list should
// go on with its own handling.
bool Books_ListMouse(HWND list, UINT message, WPARAM wparam, LPARAM lparam) {
  (void)wparam;
  BooksWindowRecord* r = record_of(GetParent(list));
  if (r == nullptr) return false;
  DragModule& m = drag_module();
  const POINT at = point_of(lparam);
  const bool outline = GetDlgCtrlID(list) == kBooksOutline;
  BooksDragState& d = r->drag;
  switch (message) {
    case WM_RBUTTONDOWN:
      Aq_record_feature("Rt Mouse Click");
      // A right click during a pending press or drag is swallowed without a menu, as the menu's
      // simulated click would disturb the drag.
      if (!m.pending_available && !m.pending_outline) popup_menu(r, list, at);
      return true;
    case WM_MOUSEMOVE:
      if (!outline && m.pending_available) {
        const LRESULT row = selected(list);
        if (row < 0) {
          m.pending_available = false;
          return false;
        }
        // Small shakes of the hand inside the click square leave the press a plain click.
        if (in_click_rect(at)) return false;
        if (is_available_separator(r, row)) {
          m.pending_available = false;
          select(list, row - 1);
          return false;
        }
        start_drag_to_outline(r, list, at);
        return true;
      }
      if (outline && m.pending_outline && d.moving_in_outline == 0 &&
          d.dragging_to_saved_views == 0) {
        if (in_click_rect(at)) return false;
        const LRESULT row = selected(list);
        if (row < 0) return false;
        // From here the move is under way, but false is still returned: the list goes on tracking
        // the pointer, and its selection shows where the row would land.
        d.moving_in_outline = 1;
        d.moved_row = static_cast<std::uint16_t>(row);
        // Kept twice because the move may still turn into a drag to the saved views, which reads
        // outline_source.
        d.outline_source = d.moved_row;
        SetCursor(LoadCursor(nullptr, IDC_SIZENS));
        repaint(list);
        return false;
      }
      if (outline && d.moving_in_outline != 0) {
        RECT client{};
        GetClientRect(list, &client);
        // Leaving by the left or right side counts, leaving above or below does not, because a
        // move within the outline may run past its top or bottom.
        const bool outside = at.x < client.left || at.x >= client.right;
        if (outside) {
          // An item that cannot become a saved view shows the no-drop cursor and stays a move
          // within the outline, so the pointer can come back and finish it. The others turn into a
          // drag to the available list.
          if (!Outline_CanSaveAsView(outline_type(r, d.moved_row))) {
            m.no_drop_shown = true;
            SetCursor(LoadCursor(nullptr, IDC_NO));
          } else {
            m.pending_outline = false;
            start_drag_to_saved_views(r, list, at);
            repaint(list);
          }
          return true;
        }
        if (m.no_drop_shown) {
          m.no_drop_shown = false;
          SetCursor(LoadCursor(nullptr, IDC_SIZENS));
        }
      }
      return false;
    case WM_LBUTTONUP:
      if (d.moving_in_outline != 0) {
        // The release is in the list's coordinates and the window expects its own. It is posted,
        // not sent, so the list handles the release first and its selection is final when
        // end_move_in_outline reads it.
        POINT in_window = at;
        ClientToScreen(list, &in_window);
        ScreenToClient(r->window, &in_window);
        PostMessage(r->window, WM_LBUTTONUP, 0, MAKELPARAM(in_window.x, in_window.y));
      }
      m.pending_available = false;
      m.pending_outline = false;
      return false;
    default:
      return false;
  }
}

void Books_WindowMouse(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  (void)wparam;
  BooksWindowRecord* r = record_of(window);
  if (r == nullptr) return;
  BooksDragState& d = r->drag;
  const POINT at = point_of(lparam);
  const bool dragging = d.dragging_to_outline != 0 || d.dragging_to_saved_views != 0;
  if (message == WM_MOUSEMOVE) {
    if (!dragging) return;
    // The capture keeps the moves and the release coming to this window when the pointer is over a
    // list or outside the window.
    SetCapture(window);
    auto_scroll(r, at);
    // The order matters: the first call erases the old frame, then the rectangle is moved, and the
    // last call draws it anew. With the pointer at x = 200, a grab offset of 30 and a row 80 wide,
    // the frame runs from 170 to 250.
    draw_feedback(window, d.feedback);
    d.feedback.left = at.x - d.grab_offset;
    d.feedback.right = d.feedback.left + d.row_width;
    d.feedback.top = at.y - 8;
    d.feedback.bottom = at.y + 8;
    draw_feedback(window, d.feedback);
    return;
  }
  if (message != WM_LBUTTONUP) return;
  if (FamilyFile* file = Books_File(r)) Undo_Begin(file, kUndoOpNone);
  if (d.dragging_to_outline != 0 || d.dragging_to_saved_views != 0) {
    const bool to_outline = d.dragging_to_outline != 0;
    // The drag is ended and its frame erased before the drop, which may open dialogs; with the
    // flags still set, mouse moves arriving meanwhile would go on drawing frames and taking the
    // capture.
    d.dragging_to_outline = 0;
    d.dragging_to_saved_views = 0;
    ReleaseCapture();
    draw_feedback(window, d.feedback);
    d.feedback = {};
    if (to_outline) {
      drop_into_outline(r, at);
    } else {
      drop_into_saved_views(r, at);
    }
    return;
  }
  if (d.moving_in_outline != 0) end_move_in_outline(r);
}

// ---- The spell check of the books.

std::uint16_t Book_SpellCheckFrom(FamilyFile* file, std::uint32_t book, std::uint32_t from) {
  // The book's walk over its text pages, each in its text view, which stops at the first whose
  // text holds a questioned word.
  std::uint32_t reached = from;
  // A start at or past the end of the outline is answered without a walk. Otherwise kNoSlot means
  // that the walk met no questioned word, and reached is used just when it did stop at one.
  if (file == nullptr || from >= Book_GetOutlineCount(file, book) ||
      !Book_RunItems(GlobalWnd(), file, book, from, kMaxBookItems, &reached, kBookWalkSpell)) {
    return kNoSlot;
  }
  return static_cast<std::uint16_t>(reached);
}

int Books_SpellCheckBook(HWND frame, FamilyFile* file) {
  HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  const std::uint32_t book = Books_GetCurrentBook(file);
  std::uint32_t from = 0;
  // One round for each text item with a questioned word. Without a current book there is nothing
  // to do and the check counts as complete.
  while (book != 0) {
    const std::uint16_t k = Book_SpellCheckFrom(file, book, from);
    if (k == kNoSlot) break;
    // The walk counts positions in the outline, while the hooks and item functions want the slot,
    // so k is translated here and kept for going on.
    const std::uint16_t slot = Book_GetItemPos(file, book, k);
    if (Books_Hooks().GoToRecord != nullptr)
      Books_Hooks().GoToRecord(frame, file, book, slot, false, false);
    // Without a hook the item counts as done, so the loop passes on to the next one and still
    // comes to an end.
    const bool done = Books_Hooks().SpellCheckTextItem == nullptr ||
                      Books_Hooks().SpellCheckTextItem(frame, file, book, slot);
    StyleSet displaced = 0;
    BookView_LoadState(file, frame, BookItem_StyleSet(Book_GetItemType(file, book, slot)),
                       &displaced);
    if (!done) {
      SetCursor(old);
      return 0;
    }
    // Goes on behind the item just handled, so that a word the user chose to leave does not stop
    // the walk at the same place again.
    from = k + 1u;
  }
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  return 1;
}

// On entry book and position say where to start, on success where the next questioned word is. The
// book is an index among the entries of the root, not a record number, and it keeps its old value
// when nothing is found.
int Books_SpellFindNextBook(HWND frame, FamilyFile* file, std::uint16_t* book,
                            std::uint16_t* position) {
  HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  const std::uint32_t last = Book_LastIndex(file);
  for (std::uint32_t b = *book; b <= last; ++b) {
    const std::uint32_t record = Book_GetEntry(file, kBooksRootRecord, b);
    // Empty entries and the book of saved views are passed over, so the walk covers ordinary
    // books.
    if (record != 0 && !Book_IsSavedViewBook(file, record)) {
      const std::uint16_t k = Book_SpellCheckFrom(file, record, *position);
      if (k != kNoSlot) {
        Books_SetCurrentBook(file, b);
        *book = static_cast<std::uint16_t>(b);
        *position = k;
        // Sent, not posted, so the window has changed to the book found before the caller starts
        // to check it.
        SendMessage(frame, WM_COMMAND, kCmdBooksViewSaved, 0);
        SetCursor(old);
        return 1;
      }
    }
    *position = 0;
  }
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  return 0;
}
