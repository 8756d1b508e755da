// The main frame's joins with book items in their views: which view shows the current item,
// what a switch and a file command must ask first, and the commands that open, keep, save and
// close items (the shell's table, filled by BookView_FillShellHooks).
#include "app/books/book_view_frame.h"

#include <cstdint>

#include "app/books/book_store.h"
#include "app/books/book_types.h"
#include "app/books/book_view.h"
#include "app/books/book_view_dialogs.h"
#include "app/names/style_access.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/family_file.h"
#include "app/store/module_hooks.h"
#include "app/store/style_keys.h"
#include "app/views/window/view_kinds.h"
#include "wrapper/error.h"

namespace {

constexpr std::int32_t kErrFrameCancel = 101;

int set_of(int kind) { return View_KindToStyleSet(static_cast<std::uint16_t>(kind)); }

FamilyFile* file_of(FrameState& state) { return state.current.file; }

bool is_current(FrameState& state, int kind) {
  return BookView_IsCurrent(file_of(state), set_of(kind));
}

// A cancel the user gave inside (101) answers false; any other error goes on.
template <typename Work>
bool unless_cancelled(Work work) {
  ErrorFrame frame;
  const ErrorCode code = frame.Run(work);
  if (code == 0) return true;
  if (code != kErrFrameCancel) ErrorLongJmp(code);
  ErrorClear();
  return false;
}

int prepare_switch(FrameState& state, int new_kind, bool, std::uint32_t) {
  int result = 1;
  if (!unless_cancelled([&] {
        result =
            BookView_SwitchFromItem(file_of(state), state.frame, new_kind, false, nullptr, false);
      })) {
    return 0;
  }
  return result;
}

// Before a file command: the current item's changes are kept or dropped as the user says, and
// the item is shown again afterwards unless the user cancelled.
bool leave_check(FrameState& state) {
  FamilyFile* file = file_of(state);
  if (file == nullptr || !is_current(state, state.view)) return true;
  std::uint32_t book = 0;
  std::uint16_t slot = kNoSlot;
  BookView_GetItemRef(file, set_of(state.view), &book, &slot);
  StyleSet handed = 0;
  if (BookView_StateForWnd(file, state.frame, &handed) == 0) return false;
  if (handed != 0) Style_FreeSet(file, &handed);
  if (slot != kNoSlot && !is_current(state, state.view) && BookView_Begin(file, book, slot)) {
    BookView_ApplyToFrame(state.frame, file, book, slot);
  }
  return true;
}

bool current_item(FrameState& state, int kind, std::uint32_t* book, std::uint16_t* item) {
  FamilyFile* file = file_of(state);
  if (file == nullptr) return false;
  if (kind == kViewKindBooksWindow) {
    *book =
        Style_GetValue(file, Style_GetSet(file, kStyleSetBooksWindow), 0, 0, kStyleKeyCurrentBook);
    *item = kNoSlot;
    return *book != 0;
  }
  return BookView_GetItemRef(file, set_of(kind), book, item);
}

void open_item(HWND frame, FamilyFile* file, std::uint32_t book, std::uint16_t item) {
  BookItem_Open(frame, file, book, item);
  if (BookView_Begin(file, book, item)) BookView_ApplyToFrame(frame, file, book, item);
}

void save_selection(FrameState& state) { BookView_SaveChanges(file_of(state), state.frame); }

int offer_save(FrameState& state, int view_kind, bool forced) {
  FamilyFile* file = file_of(state);
  int result = 1;
  if (!unless_cancelled([&] {
        result = BookView_OfferSaveView(file, state.frame, nullptr,
                                        Style_GetSet(file, set_of(view_kind)), forced);
      })) {
    return 0;
  }
  return result;
}

void update_item(FrameState& state) {
  FamilyFile* file = file_of(state);
  std::uint32_t book = 0;
  std::uint16_t slot = kNoSlot;
  if (!BookView_GetItemRef(file, set_of(state.view), &book, &slot)) return;
  if (BookView_Begin(file, book, slot)) BookView_ApplyToFrame(state.frame, file, book, slot);
}

bool validate(HWND frame, FamilyFile* file, std::uint32_t book, std::uint16_t item,
              std::uint32_t* ind, std::uint32_t* mrg) {
  if (item == kNoSlot || !Book_IsBook(file, book)) return false;
  std::uint32_t companion = 0;
  *ind = Book_GetItemRef(file, book, item, &companion);
  *mrg = companion;
  return unless_cancelled([&] {
    if (BookItem_HasView(Book_GetItemType(file, book, item)) &&
        BookView_ValidateIndividual(file, book, item, frame, ind, mrg) && !DB_IsReadOnly(file)) {
      Book_SetItemRef(file, book, item, *ind, *mrg);
    }
  });
}

// Close Book Item: the frame asked its leave question already; the occupation ends and the
// window keeps the individual it shows.
void close_item(FrameState& state, std::uint32_t* ind, std::uint32_t* mrg) {
  FamilyFile* file = file_of(state);
  StyleSet handed = 0;
  if (BookView_StateForWnd(file, state.frame, &handed) == 0) return;
  if (handed != 0) Style_FreeSet(file, &handed);
  BookView_EndForWnd(file, state.frame);
  Frame_GetSelection(state.frame, ind, mrg);
}

void store_set_current(FamilyFile* file, int style_set) { BookView_SetCurrent(file, style_set); }

}  // namespace

void BookView_FillShellHooks(ShellHooks& hooks) {
  hooks.book_view_is_current = is_current;
  hooks.book_view_prepare_switch = prepare_switch;
  hooks.book_leave_check = leave_check;
  ShellCommandHooks& c = hooks.commands;
  c.BookView_CurrentItem = current_item;
  c.BookView_Open = open_item;
  c.BookView_SaveSelection = save_selection;
  c.BookView_OfferSave = offer_save;
  c.Book_SaveViewDialog = Book_SaveViewDialog;
  c.Book_EditSavedViewDialog = Book_EditSavedViewDialog;
  c.BookView_UpdateItem = update_item;
  c.BookView_ValidateIndividual = validate;
  c.BookView_CloseItem = close_item;
}

void BookView_FillStoreHooks(StoreModuleHooks& store) {
  store.BookView_SetCurrent = store_set_current;
}
