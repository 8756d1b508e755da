/*
 * Keeps the places visited in a document as a ring of slots with a current position, and moves
 * that position for Back and Forward. The live entries are the count slots that end at newest;
 * everything else about the ring is worked out from newest, count and current. A push drops the
 * places after the current one and appends, overwriting the oldest once the ring is full. Back and
 * Forward test each candidate against the file and remove those that no longer exist, then settle
 * puts current back on a live entry. An empty ring must have current equal to newest, because a
 * push advances both together.
 */
#include "app/shell/history/history.h"

#include "app/names/style_set.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/shell/bars/tool_bar.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/store/transaction.h"

namespace {

constexpr int kCmdForward = 436;
constexpr int kCmdBack = 437;

std::uint16_t next(std::uint16_t s) { return s + 1 == kHistorySlots ? 0 : s + 1; }
std::uint16_t prev(std::uint16_t s) { return s == 0 ? kHistorySlots - 1 : s - 1; }

std::uint16_t oldest(const HistoryRing& r) {
  if (r.count == 0) return r.newest;
  // The added kHistorySlots keeps the sum from going negative before the remainder. With 10 slots,
  // newest 2 and count 4 this gives (2 + 10 - 4 + 1) % 10 = 9, so the live slots are 9, 0, 1 and
  // 2.
  return static_cast<std::uint16_t>((r.newest + kHistorySlots - r.count + 1) % kHistorySlots);
}

// Steps from the oldest slot to s, in ring order.
int age(const HistoryRing& r, std::uint16_t s) {
  return (s + kHistorySlots - oldest(r)) % kHistorySlots;
}

// Slots outside the live range have an age of count or more. In a ring of 10 with live slots 9, 0,
// 1 and 2, slot 5 has age 6, which is not below 4.
bool is_live(const HistoryRing& r, std::uint16_t s) { return r.count > 0 && age(r, s) < r.count; }

bool names_someone(const HistoryEntry& e) { return e.ind != 0 || e.mrg != 0; }

HistoryRing* ring_of(const FrameDoc* doc) { return doc != nullptr ? doc->history : nullptr; }

const ShellCommandHooks& books() { return Shell_Hooks().commands; }

// The current slot after a removal may have left the live range: it goes to the oldest entry
// left, or where a fresh ring keeps it when none is left.
void settle(HistoryRing& r) {
  if (r.count == 0) {
    r.current = r.newest;
  } else if (!is_live(r, r.current)) {
    r.current = oldest(r);
  }
}

// Removes the live entry of slot s: the newer entries move down one slot.
void remove_at(HistoryRing& r, std::uint16_t s) {
  if (!is_live(r, s)) return;
  // A current entry newer than s moves down with the others, so its index follows it. When s is
  // current itself, current goes to the older neighbour; if s was the oldest, that lies outside
  // the live range and the caller needs settle. This must run before count and newest change,
  // since age depends on both.
  if (r.current == s || age(r, r.current) > age(r, s)) r.current = prev(r.current);
  for (std::uint16_t t = s; t != r.newest; t = next(t)) r.slots[t] = r.slots[next(t)];
  r.slots[r.newest] = HistoryEntry{};
  --r.count;
  r.newest = prev(r.newest);
}

bool same_place(const HistoryEntry& a, const HistoryEntry& b) {
  // Item and settings are left out, so going to another item of the same book adds no place.
  return a.kind == b.kind && a.ind == b.ind && a.mrg == b.mrg && a.book == b.book;
}

std::uint32_t settings_of_kind(FamilyFile* file, int kind) {
  const auto set_of = books().View_KindToStyleSet;
  // Yields 0 when there is no file, no hook or no set number for the kind; the entry then simply
  // carries no settings.
  if (file == nullptr || set_of == nullptr) return 0;
  const int n = set_of(kind);
  return n > 0 ? Style_GetSet(file, n) : 0;
}

}  // namespace

void History_Create(FrameDoc* doc) {
  if (doc == nullptr) return;
  delete doc->history;
  doc->history = new HistoryRing();
  History_UpdateButtons(doc);
}

void History_Destroy(FrameDoc* doc) {
  if (doc == nullptr) return;
  delete doc->history;
  // Cleared before the buttons are updated, so that both are found to have nowhere to go and are
  // disabled.
  doc->history = nullptr;
  History_UpdateButtons(doc);
}

void History_Push(FrameDoc* doc, HistoryEntry e) {
  HistoryRing* ring = ring_of(doc);
  if (ring == nullptr) return;
  HistoryRing& r = *ring;
  FamilyFile* file = doc->file;
  if (r.count > 0) {
    HistoryEntry& current = r.slots[r.current];
    if (same_place(current, e)) return;
    // Moving about inside one chart or report does not add places.
    if (current.kind != kHistoryFamilyPage && current.kind == e.kind && current.book == e.book) {
      current.ind = e.ind;
      current.mrg = e.mrg;
      return;
    }
  }
  if (e.kind == kHistoryBooksView && books().Book_GetEntry != nullptr && file != nullptr &&
      e.book != books().Book_GetEntry(file, 0)) {
    e.item = kHistoryNoItem;
  }
  if (e.settings == 0) e.settings = settings_of_kind(file, e.kind);
  // The places after the current one are forgotten.
  if (r.count > 0 && r.newest != r.current) {
    // With five live entries and current at age 2, count becomes 3 and the two newer slots are
    // emptied. The count must be taken before newest moves, as age is measured from the oldest
    // slot, which depends on newest.
    r.count = static_cast<std::uint16_t>(age(r, r.current) + 1);
    for (std::uint16_t t = next(r.current); t != next(r.newest); t = next(t)) {
      r.slots[t] = HistoryEntry{};
    }
    r.newest = r.current;
  }
  // A place that names neither an individual nor a marriage is not kept: the removal steps current
  // and newest back together, and the new entry lands in the same slot.
  if (r.count > 0 && !names_someone(r.slots[r.current])) remove_at(r, r.current);
  if (r.count > 0) {
    HistoryEntry& current = r.slots[r.current];
    // The place being left may refer to a marriage that no longer exists; only that reference is
    // cleared and the entry stays.
    if (current.mrg != 0 && (file == nullptr || !Rec_IsMarriage(file, current.mrg))) {
      current.mrg = 0;
    }
  }
  // Current and newest are equal here, either from the trimming above or because the ring is
  // empty, so both reach the new slot. In a full ring that slot held the oldest entry, and the
  // unchanged count moves the oldest on by one.
  r.current = next(r.current);
  r.newest = next(r.newest);
  r.slots[r.newest] = e;
  if (r.count < kHistorySlots) ++r.count;
  History_UpdateButtons(doc);
}

HistoryEntry History_Forward(FrameDoc* doc) {
  HistoryRing* ring = ring_of(doc);
  if (ring == nullptr) return {};
  HistoryRing& r = *ring;
  if (doc->file != nullptr) DB_Commit(doc->file);
  HistoryEntry found{};
  while (r.count > 0 && r.current != r.newest) {
    r.current = next(r.current);
    HistoryEntry copy = r.slots[r.current];
    if (History_IsUsable(doc->file, &copy)) {
      r.slots[r.current] = copy;
      found = copy;
      break;
    }
    // Removal steps current back to where it was and shifts the next newer entry into this slot,
    // so the next round tries that one. If none is usable, current is still at the starting place
    // and an empty entry is returned.
    remove_at(r, r.current);
  }
  settle(r);
  History_UpdateButtons(doc);
  return found;
}

HistoryEntry History_Back(FrameDoc* doc) {
  HistoryRing* ring = ring_of(doc);
  if (ring == nullptr) return {};
  HistoryRing& r = *ring;
  if (doc->file != nullptr) DB_Commit(doc->file);
  HistoryEntry found{};
  if (r.count > 0 && r.current != oldest(r)) {
    // A place that names nobody is removed on leaving, so Forward will not return to it.
    if (names_someone(r.slots[r.current])) {
      r.current = prev(r.current);
    } else {
      remove_at(r, r.current);
    }
    // r.current is now the candidate; the place we came from stays behind it.
    while (r.count > 0) {
      HistoryEntry copy = r.slots[r.current];
      if (History_IsUsable(doc->file, &copy)) {
        r.slots[r.current] = copy;
        found = copy;
        break;
      }
      const bool was_oldest = r.current == oldest(r);
      remove_at(r, r.current);
      // The removal moved current to the older neighbour; when there was none, nothing older is
      // left and the ring stays at the place we came from.
      if (was_oldest) {
        settle(r);
        break;
      }
    }
  }
  settle(r);
  History_UpdateButtons(doc);
  return found;
}

void History_PurgeBook(HWND frame, std::uint32_t book) {
  FrameDoc* doc = Frame_GetDoc(frame);
  HistoryRing* ring = ring_of(doc);
  if (ring == nullptr || book == 0) return;
  HistoryRing& r = *ring;
  for (int left = r.count; left > 0 && r.count > 0; --left) {
    // Walk from the newest to the oldest: each step looks at the entry `left` places from the
    // oldest, which removals of newer entries do not move.
    const auto s = static_cast<std::uint16_t>((oldest(r) + left - 1) % kHistorySlots);
    if (is_live(r, s) && r.slots[s].book == book) remove_at(r, s);
  }
  settle(r);
  History_UpdateButtons(doc);
}

void History_SetItemRecord(FrameDoc* doc, std::uint32_t book, std::uint16_t item,
                           std::uint32_t settings) {
  HistoryRing* ring = ring_of(doc);
  if (ring == nullptr || ring->count == 0) return;
  HistoryEntry& current = ring->slots[ring->current];
  // Settings are replaced only if the current place is still that item of that book, so a late
  // call cannot alter a different place. History_ValidateBookItem later compares this value with
  // the book's records.
  if (current.book == book && current.item == item) current.settings = settings;
}

bool History_CanGoBack(const FrameDoc* doc) {
  const HistoryRing* r = ring_of(doc);
  return r != nullptr && r->count > 0 && r->current != oldest(*r);
}

bool History_CanGoForward(const FrameDoc* doc) {
  const HistoryRing* r = ring_of(doc);
  return r != nullptr && r->count > 0 && r->current != r->newest;
}

void History_UpdateButtons(FrameDoc* doc) {
  if (doc == nullptr || doc->tool_bar == nullptr) return;
  // In this mode both buttons stay disabled whatever the ring holds.
  const bool cd = doc->cd_tree_mode;
  Tbar_EnableButton(doc->tool_bar, kCmdForward, History_CanGoForward(doc) && !cd ? 1 : 0);
  Tbar_EnableButton(doc->tool_bar, kCmdBack, History_CanGoBack(doc) && !cd ? 1 : 0);
}

bool History_ValidateBookItem(FamilyFile* file, HistoryEntry* e) {
  const ShellCommandHooks& b = books();
  if (file == nullptr || e->book == 0 || b.Book_IsBook == nullptr ||
      !b.Book_IsBook(file, e->book)) {
    return false;
  }
  if (e->item == kHistoryNoItem) return true;
  if (b.Book_GetItemRecord == nullptr) return false;
  // The stored position is tried first. If the item has moved, the outline is searched for its
  // record: an entry with item 4 whose record is now at position 3 gets item 3 and counts as
  // found.
  if (b.Book_GetItemRecord(file, e->book, e->item) == e->settings) return true;
  if (b.Book_GetOutlineCount == nullptr || b.Book_GetItemPos == nullptr) return false;
  const std::uint32_t n = b.Book_GetOutlineCount(file, e->book);
  for (std::uint32_t k = 0; k < n; ++k) {
    const std::uint16_t position = b.Book_GetItemPos(file, e->book, k);
    if (b.Book_GetItemRecord(file, e->book, position) == e->settings) {
      e->item = position;
      return true;
    }
  }
  return false;
}

bool History_IsUsable(FamilyFile* file, HistoryEntry* e) {
  // An entry without an item passes without a look at its book, except in the books view, where
  // the book must still exist. The check can change the item, so Back and Forward pass a copy and
  // store it only on success.
  const bool place_found = e->book == 0 ||
                           (e->item == kHistoryNoItem && e->kind != kHistoryBooksView) ||
                           History_ValidateBookItem(file, e);
  if (!place_found) return false;
  // An individual gone from the file (deleted, or past its end after an undo) is no place.
  return e->ind == 0 || (file != nullptr && Ind_IsLive(file, e->ind));
}

// Tests the rules the other functions depend on: indexes within the ring, current on a live entry,
// and current equal to newest when the ring is empty.
bool History_Check(const HistoryRing& r) {
  if (r.count > kHistorySlots || r.current >= kHistorySlots || r.newest >= kHistorySlots) {
    return false;
  }
  return r.count == 0 ? r.current == r.newest : is_live(r, r.current);
}

// Copies the live entries from oldest to newest, so out needs room for count of them, at most
// kHistorySlots. The current index refers to out, not to the ring, and stays -1 when the ring is
// empty.
int History_Live(const HistoryRing& r, HistoryEntry* out, int* current) {
  *current = -1;
  std::uint16_t s = oldest(r);
  for (int i = 0; i < r.count; ++i, s = next(s)) {
    out[i] = r.slots[s];
    if (s == r.current) *current = i;
  }
  return r.count;
}
