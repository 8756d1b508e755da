/*
 * Lets a book item's settings set stand in for the file's style set of its type, so that an
 * ordinary view window renders the item, and puts the file's own set back afterwards.
 * BookView_Begin swaps the sets, BookView_ApplyToFrame then moves the window to the item's
 * individual and copies the settings as a snapshot, and leaving compares with that snapshot to
 * keep or discard changes before BookView_SetCurrent undoes the swap. The state is three words in
 * the file's image, so one item at most occupies a file. The leaving and switching functions
 * return 0 when the user cancels, else 1.
 */
#include "app/books/book_view.h"

#include <cstring>

#include "app/books/book_check.h"
#include "app/books/book_list.h"
#include "app/books/book_store.h"
#include "app/books/book_types.h"
#include "app/books/book_view_dialogs.h"
#include "app/books/chain_list.h"
#include "app/familypage/ind_ndx.h"
#include "app/names/prefs.h"
#include "app/names/style_access.h"
#include "app/names/style_copy.h"
#include "app/records/family_links.h"
#include "app/records/ind_group.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/shell/history/history.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/family_file.h"
#include "app/store/general_db.h"
#include "app/store/style_keys.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "app/views/boxes/box_positions.h"
#include "app/views/window/view_kinds.h"
#include "platform/le_bytes.h"
#include "wrapper/error.h"
#include "wrapper/message_boxes.h"

namespace {

// Raised by BookView_ValidateIndividual when the user declines to replace a deleted individual.
constexpr std::int32_t kErrOccupationCancel = 101;
constexpr int kStyleSetKithseek = 41;
// Start value of the picker loop, there so that the picker opens at least once.
constexpr int kPickerStayOpen = -1;
// The box trees' moved boxes (list kind 2); the placed pictures are kBoxPosPlacedKind.
constexpr std::uint16_t kAncPositionsKindForReset = 2;

// ---- The three stored words of the occupation.

StyleSet displaced_of(FamilyFile* file) {
  // The set that gave up its place to the item. While this is 0, BookView_IsCurrent answers false
  // whatever the other two words hold.
  return Le_Get32(DB_Image(file), kGdStyleRevertRecord.offset);
}
// The number of the style set whose place is taken, not a view kind.
int occupied_of(FamilyFile* file) { return Le_Get16(DB_Image(file), kGdStyleRevertSet.offset); }
StyleSet snapshot_of(FamilyFile* file) {
  return Le_Get32(DB_Image(file), kGdBookViewSnapshot.offset);
}
// Both words change together, so that the displaced set is always stored with the number it
// belongs under. This writes the image only; the callers commit.
void put_occupation(FamilyFile* file, StyleSet displaced, int set) {
  Le_Put32(DB_Image(file), kGdStyleRevertRecord.offset, displaced);
  Le_Put16(DB_Image(file), kGdStyleRevertSet.offset, static_cast<std::uint16_t>(set));
}
void put_snapshot(FamilyFile* file, StyleSet snapshot) {
  Le_Put32(DB_Image(file), kGdBookViewSnapshot.offset, snapshot);
}

bool writable(FamilyFile* file) { return !DB_IsReadOnly(file); }

// Clears the word even in a read-only file, where the set itself is left alone. Safe to call
// twice, since a zero word returns at once.
void free_snapshot(FamilyFile* file) {
  StyleSet snapshot = snapshot_of(file);
  if (snapshot == 0) return;
  if (writable(file)) Style_FreeSet(file, &snapshot);
  put_snapshot(file, 0);
}

std::uint32_t get(FamilyFile* file, StyleSet set, StyleKey key) {
  return Style_GetValue(file, set, 0, 0, key);
}
// Writes only a value that differs, so that showing an unchanged item changes nothing stored.
void put_if_differs(FamilyFile* file, StyleSet set, StyleKey key, std::uint32_t value) {
  if (!writable(file) || get(file, set, key) == value) return;
  Style_SetValue(file, set, 0, 0, key, value, 0);
}

// Book 0 stands for the book of saved views.
std::uint32_t resolve_book(FamilyFile* file, std::uint32_t book) {
  return book != 0 ? book : Book_SavedViewBook(file);
}

// Answers 0 without a frame or its state, a number BookView_IsCurrent never accepts as occupied.
int window_set(HWND frame) {
  const FrameState* state = frame != nullptr ? Frame_GetState(frame) : nullptr;
  return state != nullptr ? View_KindToStyleSet(state->view) : 0;
}

void selection_of(HWND frame, std::uint32_t* ind, std::uint32_t* mrg) {
  *ind = 0;
  *mrg = 0;
  if (frame != nullptr) Frame_GetSelection(frame, ind, mrg);
}

// The item's settings set can stand in for its type's style set: it exists, reads as a set and is
// nobody's current set already.
bool usable_item_set(FamilyFile* file, StyleSet item, int set) {
  // Types whose row has style set 0, such as NewText, stop here: there is no place for their
  // settings to take.
  if (item == 0 || set <= 0 || set >= kStyleSetsInUse) return false;
  // A set already in a style set's place would be reached under two numbers, and an edit through
  // one would show in the other.
  for (int n = 0; n < kStyleSetsInUse; ++n) {
    if (Style_GetSet(file, n) == item) return false;
  }
  if (item == displaced_of(file) || item == snapshot_of(file)) return false;
  bool sound = false;
  ErrorFrame frame;
  // An error raised while loading is caught and cleared, so that a damaged set only makes the item
  // unusable and does not abort the caller.
  if (frame.Run([&] { sound = Style_LoadSet(file, item, 1, nullptr) != nullptr; }) != 0) {
    ErrorClear();
    return false;
  }
  return sound;
}

// Stores the window's selection into the occupying item's set and outline entry.
void keep_selection(FamilyFile* file, HWND frame, StyleSet set, std::uint32_t book,
                    std::uint16_t slot) {
  // Items without a view name no individual, so neither their keys nor their outline entry are
  // touched.
  if (!writable(file) || !BookItem_HasView(Book_GetItemType(file, book, slot))) return;
  std::uint32_t ind = 0, mrg = 0;
  selection_of(frame, &ind, &mrg);
  put_if_differs(file, set, kStyleKeyViewIndividual, ind);
  put_if_differs(file, set, kStyleKeyViewCompanion, mrg);
  std::uint32_t companion = 0;
  // The individual and companion are held twice, as keys of the set and in the outline entry. The
  // entry is rewritten when either half differs, which keeps the two copies in step.
  if (Book_GetItemRef(file, book, slot, &companion) != ind || companion != mrg) {
    Book_SetItemRef(file, book, slot, ind, mrg);
  }
}

// Makes the item's present settings the baseline for BookView_HasChanged. The previous copy is
// freed first, because overwriting the word would lose track of it. A read-only file ends with no
// snapshot.
void take_snapshot(FamilyFile* file, StyleSet item) {
  free_snapshot(file);
  if (!writable(file)) return;
  put_snapshot(file, Style_CopySet(file, item, file));
}

}  // namespace

// ---- Occupation.

bool BookView_Begin(FamilyFile* file, std::uint32_t book, std::uint16_t slot) {
  // Puts the item's set in the place of its type's style set. False means that nothing was swapped
  // in, though an earlier item may have been given back by then. The caller follows success with
  // BookView_ApplyToFrame, which takes the snapshot.
  if (file == nullptr) return false;
  book = resolve_book(file, book);
  // No item named: nothing to show, and the view keeps the file's own settings.
  if (slot == kNoSlot || !Book_IsBook(file, book)) return false;
  const std::uint16_t type = Book_GetItemType(file, book, slot);
  const int set = BookItem_StyleSet(type);
  // This must come before usable_item_set: an item that is begun again still sits in the style
  // set's place and would be refused as somebody's current set. Naming the set also selects the
  // displaced set's group again, which the call with 0 below does not.
  BookView_SetCurrent(file, set);
  // One item at a time: an item of another set gives its set back first.
  if (displaced_of(file) != 0) BookView_SetCurrent(file, 0);
  const StyleSet item = Book_GetItemRecord(file, book, slot);
  // Text pages (title pages, text items, notes) are saved as no view, yet their settings set
  // stands in for the text item view's like any view's: it carries their picture list.
  const bool text_page = BookItem_ViewKind(type) == kViewKindTextEditor;
  if (!usable_item_set(file, item, set) || !(BookView_CanSaveSet(set) || text_page)) {
    MsgBox_StringId(nullptr, kMsgBookItemSetBad, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  // The order matters: the present set is recorded as displaced before the item replaces it. The
  // other way round, the item would be recorded as its own predecessor and the file's set lost.
  put_occupation(file, Style_GetSet(file, set), set);
  Style_PutSet(file, set, item);
  put_snapshot(file, 0);
  // The keys that name the item to its view: a read-only file keeps them in memory, as it keeps
  // the item's set in the style set's place, so that its view renders this item too.
  const auto stamp = [&](StyleKey key, std::uint32_t value) {
    if (get(file, item, key) != value) Style_SetValue(file, item, 0, 0, key, value, 0);
  };
  if (BookItem_HasView(type)) {
    std::uint32_t companion = 0;
    const std::uint32_t ind = Book_GetItemRef(file, book, slot, &companion);
    stamp(kStyleKeyViewIndividual, ind);
    stamp(kStyleKeyViewCompanion, companion);
  }
  stamp(kStyleKeyBook, book);
  stamp(kStyleKeyBookItemIndex, slot);
  DB_Commit(file);
  return true;
}

// Second half of showing an item, after BookView_Begin; it does nothing unless an item occupies
// the style set of this item's type.
void BookView_ApplyToFrame(HWND frame, FamilyFile* file, std::uint32_t book, std::uint16_t slot) {
  if (file == nullptr || slot == kNoSlot) return;
  book = resolve_book(file, book);
  const std::uint16_t type = Book_GetItemType(file, book, slot);
  const int set = BookItem_StyleSet(type);
  if (!BookView_IsCurrent(file, set)) return;
  const int kind = BookItem_ViewKind(type);
  if (frame != nullptr && BookItem_HasView(type) && kind != kViewKindBookIndex &&
      kind != kViewKindBookContents) {
    std::uint32_t companion = 0;
    const std::uint32_t ind = Book_GetItemRef(file, book, slot, &companion);
    // A deleted individual leaves the window's selection as it is; BookItem_Open is what finds a
    // replacement.
    if (ind != 0 && Ind_IsLive(file, ind)) Frame_SetSelection(frame, ind, companion);
  }
  take_snapshot(file, Style_GetSet(file, set));
  DB_Commit(file);
}

// Ends the occupation and restores the displaced set, dropping the snapshot without asking. Set 0
// ends whichever occupation there is; any other number acts only when it is the occupied one, so
// with 5 occupied a call with 4 changes nothing. The item's own set is not freed, as it still
// belongs to the outline entry.
void BookView_SetCurrent(FamilyFile* file, int set) {
  if (file == nullptr) return;
  const int occupied = occupied_of(file);
  const StyleSet displaced = displaced_of(file);
  if (set != 0 && set != occupied) return;
  if (displaced == 0) return;
  free_snapshot(file);
  if (occupied > 0 && occupied < kStyleSetsInUse) Style_PutSet(file, occupied, displaced);
  if (set != 0) {
    // Set 41 keeps its group under a key of its own; the other sets share kStyleKeyGroup. The
    // group is read from the displaced set, the one now back in use.
    const StyleKey key = set == kStyleSetKithseek ? kStyleKeyGroup6d : kStyleKeyGroup;
    const std::uint32_t group = get(file, displaced, key);
    if (group != 0) Group_Select(file, group, 0);
  }
  put_occupation(file, 0, 0);
  DB_Commit(file);
}

void BookView_EndForWnd(FamilyFile* file, HWND frame) {
  const int set = window_set(frame);
  if (file != nullptr && set != 0) BookView_SetCurrent(file, set);
}

// occupied receives the stored number even when the answer is false.
bool BookView_IsCurrent(FamilyFile* file, int set, int* occupied) {
  const int now = file != nullptr ? occupied_of(file) : 0;
  if (occupied != nullptr) *occupied = now;
  return file != nullptr && set != 0 && set == now && displaced_of(file) != 0;
}

bool BookView_IsCurrentWnd(FamilyFile* file, HWND frame) {
  return BookView_IsCurrent(file, window_set(frame));
}

// Despite the name, the result is a style set number, fit to pass as set to the functions here.
int BookView_CurrentKind(FamilyFile* file) { return file != nullptr ? occupied_of(file) : 0; }

// Finds which outline entry the occupying set belongs to. On false, book is 0 and slot is kNoSlot,
// also when a damaged outline raises an error halfway through the search.
bool BookView_GetItemRef(FamilyFile* file, int set, std::uint32_t* book, std::uint16_t* slot) {
  *book = 0;
  *slot = kNoSlot;
  if (!BookView_IsCurrent(file, set)) return false;
  const StyleSet item = Style_GetSet(file, set);
  const std::uint32_t stored_book = get(file, item, kStyleKeyBook);
  const auto stored_slot = static_cast<std::uint16_t>(get(file, item, kStyleKeyBookItemIndex));
  // The keys name the item unless the file could not take them (read-only) or they went stale.
  ErrorFrame frame(ChainList_QuietDamage);
  bool found = false;
  frame.Run([&] {
    // The keys are believed only if the entry they name still holds this very set. If the item was
    // stamped with slot 3 and now sits at 5, slot 3 holds another record and the search below
    // finds the item by its set.
    if (Book_IsBook(file, stored_book) &&
        Book_GetItemRecord(file, stored_book, stored_slot) == item) {
      *book = stored_book;
      *slot = stored_slot;
      found = true;
      return;
    }
    std::uint32_t position = 0;
    if (Book_FindItemSet(file, item, book, &position)) {
      *slot = Book_GetItemPos(file, *book, position);
      found = *slot != kNoSlot;
    }
  });
  ErrorClear();
  if (!found) {
    *book = 0;
    *slot = kNoSlot;
  }
  return found;
}

std::uint16_t BookView_CurrentItemSlot(FamilyFile* file, HWND frame) {
  std::uint32_t book = 0;
  std::uint16_t slot = kNoSlot;
  BookView_GetItemRef(file, window_set(frame), &book, &slot);
  return slot;
}

std::uint32_t BookView_CurrentItemBook(FamilyFile* file, HWND frame) {
  std::uint32_t book = 0;
  std::uint16_t slot = kNoSlot;
  BookView_GetItemRef(file, window_set(frame), &book, &slot);
  return book;
}

// Settings are compared first, then the window's individual with the one the item shows. The
// companion alone does not count as a change, nor does a window with nothing selected.
bool BookView_HasChanged(FamilyFile* file, HWND frame, int set) {
  if (!BookView_IsCurrent(file, set)) return false;
  const StyleSet item = Style_GetSet(file, set);
  const StyleSet snapshot = snapshot_of(file);
  if (snapshot != 0 && Style_SetsEqual(file, item, snapshot) == 0) return true;
  std::uint32_t book = 0;
  std::uint16_t slot = kNoSlot;
  if (!BookView_GetItemRef(file, set, &book, &slot)) return false;
  if (!BookItem_HasView(Book_GetItemType(file, book, slot))) return false;
  std::uint32_t ind = 0, mrg = 0;
  selection_of(frame, &ind, &mrg);
  // A read-only file keeps no keys of its own: the outline entry names the item's individual.
  const std::uint32_t shown = snapshot != 0 ? get(file, item, kStyleKeyViewIndividual)
                                            : Book_GetItemRef(file, book, slot, nullptr);
  return ind != 0 && shown != ind;
}

// Keeps the changes and goes on showing the item: the new snapshot makes the present state the one
// that later changes are measured against.
void BookView_SaveChanges(FamilyFile* file, HWND frame) {
  const int set = BookView_CurrentKind(file);
  std::uint32_t book = 0;
  std::uint16_t slot = kNoSlot;
  if (!BookView_GetItemRef(file, set, &book, &slot)) return;
  const StyleSet item = Style_GetSet(file, set);
  keep_selection(file, frame, item, book, slot);
  take_snapshot(file, item);
  DB_Commit(file);
}

// Settles the occupying item's changes by mode and, except when it is kept and stays, ends the
// occupation. On a discard, displaced receives the set with the rejected changes, not the file's
// own set; the caller must then free it. With a null pointer it is freed here.
int BookView_GetSavedState(FamilyFile* file, HWND frame, int set, int mode, StyleSet* displaced) {
  if (displaced != nullptr) *displaced = 0;
  if (!BookView_IsCurrent(file, set)) return 1;
  DB_Commit(file);
  const StyleSet snapshot = snapshot_of(file);
  // A writable file always has its snapshot once the item was applied; before that nothing can
  // have changed. A read-only file keeps none and can change only its selection.
  if (snapshot == 0 && writable(file)) return 1;
  std::uint32_t book = 0;
  std::uint16_t slot = kNoSlot;
  const bool named = BookView_GetItemRef(file, set, &book, &slot);
  if (!BookView_HasChanged(file, frame, set)) {
    if (mode == kBookLeaveKeepAndStay) return 1;
    BookView_SetCurrent(file, set);
    return 1;
  }
  bool keep = mode == kBookLeaveKeep || mode == kBookLeaveKeepAndStay;
  if (mode == kBookLeaveAsk) {
    // Without these conditions there is nothing to choose: the user can only accept losing the
    // changes or stay.
    const bool can_keep = writable(file) && Prefs_GetFlag4000(file) == 0 && named;
    if (can_keep) {
      char name[kBookTextSize] = {};
      Book_GetItemName(file, book, slot, name, sizeof name);
      const int answer =
          MsgBox_StringId(frame, kMsgBookKeepChanges, MB_YESNOCANCEL | MB_ICONQUESTION, name);
      if (answer == IDCANCEL) return 0;
      keep = answer == IDYES;
    } else {
      if (MsgBox_StringId(frame, kMsgBookCannotKeep, MB_OKCANCEL | MB_ICONEXCLAMATION) ==
          IDCANCEL) {
        return 0;
      }
      keep = false;
    }
  }
  // Even the keep modes come this way when the item's entry cannot be found or the file is
  // read-only.
  if (!keep || !named || !writable(file)) {
    // Discard: the snapshot becomes the item's settings again and the window goes back to the
    // individual the item showed.
    StyleSet changed = 0;
    StyleSet kept = snapshot;
    if (snapshot != 0) {
      // The snapshot word is cleared once the snapshot is in place. Otherwise BookView_SetCurrent
      // below would free it as a leftover copy, though the outline entry now points to it.
      changed = Style_GetSet(file, set);
      Style_PutSet(file, set, snapshot);
      put_snapshot(file, 0);
      if (named) Book_SetItemField(file, book, slot, snapshot);
    } else {
      kept = Style_GetSet(file, set);
    }
    if (named && BookItem_HasView(Book_GetItemType(file, book, slot))) {
      std::uint32_t companion = 0;
      std::uint32_t ind = Book_GetItemRef(file, book, slot, &companion);
      if (snapshot != 0) {
        // The snapshot's keys name the individual as of the last baseline, so they take precedence
        // over the outline entry.
        ind = get(file, kept, kStyleKeyViewIndividual);
        companion = get(file, kept, kStyleKeyViewCompanion);
      }
      if (ind != 0 && Ind_IsLive(file, ind)) {
        if (frame != nullptr) Frame_SetSelection(frame, ind, companion);
      } else {
        // The item's individual is gone, so the window's present selection is stored as the
        // item's.
        keep_selection(file, frame, kept, book, slot);
      }
    }
    if (FrameState* state = frame != nullptr ? Frame_GetState(frame) : nullptr) {
      // The window's history must name the surviving set, because the changed one is freed here or
      // by the caller.
      if (named) History_SetItemRecord(&state->current, book, slot, kept);
    }
    if (changed != 0) {
      if (displaced != nullptr) {
        *displaced = changed;
      } else {
        Style_FreeSet(file, &changed);
      }
    }
    BookView_SetCurrent(file, set);
    return 1;
  }
  keep_selection(file, frame, Style_GetSet(file, set), book, slot);
  free_snapshot(file);
  // Applying the item again takes a fresh snapshot in place of the one just freed.
  if (mode == kBookLeaveKeepAndStay) {
    BookView_ApplyToFrame(frame, file, book, slot);
    return 1;
  }
  BookView_SetCurrent(file, set);
  return 1;
}

int BookView_LoadState(FamilyFile* file, HWND frame, int set, StyleSet* displaced) {
  return BookView_GetSavedState(file, frame, set, kBookLeaveAsk, displaced);
}

int BookView_StateForWnd(FamilyFile* file, HWND frame, StyleSet* displaced) {
  if (displaced != nullptr) *displaced = 0;
  if (file == nullptr) return 1;
  return BookView_LoadState(file, frame, window_set(frame), displaced);
}

// Offers to save an ordinary view as an item before its changes are lost. When saving is
// impossible or force_warning is set, it only warns. Answering No, or finding the outline full,
// still returns 1.
int BookView_OfferSaveView(FamilyFile* file, HWND frame, SaveViewRequest* request,
                           StyleSet settings, bool force_warning) {
  if (file == nullptr) return 1;
  bool yes = false;
  if (force_warning || !writable(file) || Prefs_GetFlag4000(file) != 0) {
    if (MsgBox_StringId(frame, kMsgBookCannotKeep, MB_OKCANCEL | MB_ICONEXCLAMATION) == IDCANCEL) {
      return 0;
    }
  } else {
    const int answer = MsgBox_StringId(frame, kMsgBookOfferSave, MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL) return 0;
    yes = answer == IDYES;
  }
  if (yes && BookView_OutlineCount(file, 0) < kMaxBookItems) {
    SaveViewRequest local;
    SaveViewRequest& r = request != nullptr ? *request : local;
    r.file = file;
    std::uint32_t mrg = 0;
    // An individual already set by the caller is left alone; only 0 is filled in from the window.
    if (r.individual == 0) selection_of(frame, &r.individual, &mrg);
    Book_SaveViewDialog(frame, r);
    FrameState* state = frame != nullptr ? Frame_GetState(frame) : nullptr;
    // The new item goes into the window's history only after a completed save, with the settings
    // record that the outline entry holds.
    if (!r.cancelled && r.result != 1 && state != nullptr) {
      HistoryEntry entry;
      entry.kind = state->view;
      entry.ind = state->current.current_ind;
      entry.mrg = state->current.current_mrg;
      entry.book = r.book;
      entry.item = r.item;
      entry.settings = Book_GetItemRecord(file, r.book, r.item);
      History_Push(&state->current, entry);
    }
  }
  DB_Commit(file);
  if (settings != 0 && writable(file)) {
    // The moved boxes went with the saved view (or were given up): the view starts afresh.
    BoxPos_Reset(file, settings, kAncPositionsKindForReset);
    BoxPos_Reset(file, settings, kBoxPosPlacedKind);
  }
  return 1;
}

// Prepares a window for a change of view and is called while the frame still shows the old one,
// since state->view is taken as the view being left. Returns 0 when the user cancels, and the
// caller must then not switch.
int BookView_SwitchFromItem(FamilyFile* file, HWND frame, int new_view, bool offer_save,
                            SaveViewRequest* request, bool force_warning) {
  FrameState* state = frame != nullptr ? Frame_GetState(frame) : nullptr;
  if (file == nullptr || state == nullptr || new_view == state->view) return 1;
  const int v = View_KindToStyleSet(static_cast<std::uint16_t>(new_view));
  std::uint32_t book = 0;
  std::uint16_t slot = kNoSlot;
  const auto validate = [&] {
    if (!BookView_GetItemRef(file, v, &book, &slot)) return;
    BookItem_Open(frame, file, book, slot);
  };
  // An item already waiting in the new view's style set has its individual checked before anything
  // is given up, so a cancel there leaves the old view's item in place.
  validate();
  const bool old_item = BookView_IsCurrentWnd(file, frame);
  if (old_item) {
    StyleSet handed = 0;
    if (BookView_StateForWnd(file, frame, &handed) == 0) return 0;
    // This caller has no use for the rejected settings, and nobody else would free them.
    if (handed != 0) Style_FreeSet(file, &handed);
  }
  // A switch between ordinary views commits nothing: the user's step stays undoable.
  if (old_item || BookView_IsCurrent(file, v)) DB_Commit(file);
  // Begins the waiting item anew and moves the frame to its individual. The entry is looked up at
  // each call, so a slot that has moved meanwhile is still found.
  const auto again = [&] {
    if (!BookView_GetItemRef(file, v, &book, &slot)) return;
    if (BookView_Begin(file, book, slot)) BookView_ApplyToFrame(frame, file, book, slot);
  };
  again();
  // Leaving an item has already asked about its changes, so the offer to save is made for ordinary
  // views only.
  if (!old_item && offer_save) {
    const int from = View_KindToStyleSet(state->view);
    if (BookView_OfferSaveView(file, frame, request, Style_GetSet(file, from), force_warning) ==
        0) {
      return 0;
    }
    if (!BookView_IsCurrentWnd(file, frame) && BookView_IsCurrent(file, v)) {
      DB_Commit(file);
      again();
    }
  }
  return 1;
}

// ---- Items made from a window.

std::uint16_t BookView_SaveWndAsItem(HWND frame, FamilyFile* file, std::uint32_t book,
                                     std::uint16_t type, const char* name) {
  std::uint32_t ind = 0, mrg = 0;
  selection_of(frame, &ind, &mrg);
  return Book_AddItemOfKind(file, resolve_book(file, book), type, name, ind, mrg);
}

// Adds the window's view to the saved views and returns its slot, or kNoSlot when no item type
// matches the view.
std::uint16_t BookView_SaveWndToSavedViews(FamilyFile* file, HWND frame, const char* name) {
  const FrameState* state = frame != nullptr ? Frame_GetState(frame) : nullptr;
  if (file == nullptr || state == nullptr) return kNoSlot;
  Undo_Begin(file, 0);
  const int set = View_KindToStyleSet(state->view);
  const std::uint16_t type = BookItem_TypeFromView(state->view, set);
  if (type == kBookItemNone) return kNoSlot;
  return BookView_SaveWndAsItem(frame, file, Book_SavedViewBook(file), type, name);
}

// Checks the individual and companion of an entry and repairs them in the caller's variables; true
// means that they changed and should be stored. It does not return when the user cancels but
// raises an error, so callers need an error frame around them.
bool BookView_ValidateIndividual(FamilyFile* file, std::uint32_t book, std::uint16_t slot,
                                 HWND frame, std::uint32_t* individual, std::uint32_t* companion) {
  const std::uint32_t ind = *individual;
  if (ind == 0) return false;
  if (!Ind_IsLive(file, ind)) {
    char name[kBookTextSize] = {};
    Book_GetItemName(file, resolve_book(file, book), slot, name, sizeof name);
    if (MsgBox_StringId(frame, kMsgBookIndDeleted, MB_OKCANCEL | MB_ICONEXCLAMATION, name) ==
        IDCANCEL) {
      ErrorLongJmp(kErrOccupationCancel);
    }
    FrameState* state = frame != nullptr ? Frame_GetState(frame) : nullptr;
    IndNdxRequest request;
    IndNdx_InitRequest(&request, state != nullptr ? &state->current : nullptr);
    request.helpContext = kBookPickHelpContext;
    request.titleId = static_cast<std::uint16_t>(kStringBookPickInd);
    request.hwndParent = frame;
    request.allowFamilyPage = 0;
    int result = kPickerStayOpen;
    // Any result other than chosen or cancelled opens the picker again.
    while (result != kIndNdxChosen) {
      result = IndNdx_Box(&request);
      if (result == kIndNdxCancelled) ErrorLongJmp(kErrOccupationCancel);
    }
    *individual = request.individual;
    *companion = Ind_GetPreferredMarriage(file, request.individual);
    return true;
  }
  // The companion stands while it is still a marriage that includes the individual.
  if (Rec_IsMarriage(file, *companion) && Ind_FindMarriage(file, *companion, ind) != 0) {
    return false;
  }
  const std::uint32_t preferred = Ind_GetPreferredMarriage(file, ind);
  // Avoids a needless write: with no companion stored and no preferred marriage, both are 0 and
  // the entry is already right.
  if (preferred == *companion) return false;
  *companion = preferred;
  return true;
}

// Repairs the entry's individual and companion before the item is shown; it does not show the item
// itself. In a read-only file the user may still be asked, but the answer is not stored.
void BookItem_Open(HWND frame, FamilyFile* file, std::uint32_t book, std::uint16_t slot) {
  book = resolve_book(file, book);
  if (slot == kNoSlot || !Book_IsBook(file, book)) return;
  if (!BookItem_HasView(Book_GetItemType(file, book, slot))) return;
  std::uint32_t companion = 0;
  std::uint32_t ind = Book_GetItemRef(file, book, slot, &companion);
  if (BookView_ValidateIndividual(file, book, slot, frame, &ind, &companion) && writable(file)) {
    Book_SetItemRef(file, book, slot, ind, companion);
  }
}
