// The lists are small (one entry per moved box or placed item) and are read and written whole:
// every change reads the stored bytes, edits them in memory and stores a fresh blob under the
// list's key, which frees the old one.
#include "app/views/boxes/box_positions.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/names/style_access.h"
#include "app/records/record_check.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/attachment.h"
#include "app/store/field_table.h"
#include "app/store/id_set.h"
#include "app/store/map_cache.h"
#include "app/store/style_keys.h"
#include "app/views/window/view_window.h"
#include "platform/le_bytes.h"
#include "wrapper/ini.h"

namespace {

FamilyFile* FileOf(const ViewState* view) {
  return view->owner != nullptr ? view->owner->file : nullptr;
}

// There are just two stored lists in a set: placed items, and one list shared by the other kinds.
// Asking with kind 0 or 2 therefore reaches the same stored value.
StyleKey KeyFor(std::uint16_t list_kind) {
  return list_kind == kBoxPosPlacedKind ? kStyleKeyPlacedItems : kStyleKeyStoredPositions;
}

// The header's fields take bytes 0 to 9 in little-endian order. They are written one by one, so
// the padding of the struct in memory does not reach the file; GetHeader must use the same
// offsets.
void PutHeader(const BoxPosHeader& h, unsigned char* out) {
  Le_Put16(out, 0, h.magic);
  Le_Put16(out, 2, h.listKind);
  Le_Put32(out, 4, h.version);
  Le_Put16(out, 8, h.count);
}
// Only unpacks the fields. Comparing the magic and the version is left to BoxPos_Validate.
BoxPosHeader GetHeader(const unsigned char* in) {
  return BoxPosHeader{Le_Get16(in), Le_Get16(in, 2), Le_Get32(in, 4), Le_Get16(in, 8)};
}

// A stored list read whole; false without a chain or with a length that disagrees with the
// count (such a list is never read: it came from a damaged or foreign file).
struct StoredList {
  // The stored blob the entries came from; WriteList replaces it with the new blob's.
  std::uint32_t chain = 0;
  BoxPosHeader header{};
  std::vector<BoxPosEntry> entries;
};
bool ReadList(FamilyFile* file, StyleSet set, std::uint16_t list_kind, StoredList* list) {
  list->chain = Style_GetValue(file, set, 0, 0, KeyFor(list_kind));
  const std::uint32_t length = Style_BlobLength(file, list->chain);
  // Also the way out when there is no list, since its length is then below that of a header.
  if (length < kBoxPosHeaderBytes) return false;
  std::vector<unsigned char> bytes(length);
  if (!Style_BlobRead(file, list->chain, bytes.data(), 0, length)) return false;
  list->header = GetHeader(bytes.data());
  // The count comes from the file, so it has to agree with the real length before the entries are
  // sized by it.
  if (length != kBoxPosHeaderBytes + kBoxPosEntryBytes * list->header.count) return false;
  list->entries.resize(list->header.count);
  return BoxPos_Decode(bytes.data(), length, &list->header, list->entries.data(),
                       list->header.count);
}

void WriteList(FamilyFile* file, StyleSet set, std::uint16_t list_kind, StoredList* list) {
  // The count is taken from the entries, so callers need only edit the vector. It has to fit 16
  // bits, which BoxPos_Update ensures by refusing to insert into a list of 65535.
  list->header.count = static_cast<std::uint16_t>(list->entries.size());
  std::vector<unsigned char> bytes(kBoxPosHeaderBytes + kBoxPosEntryBytes * list->entries.size());
  BoxPos_Encode(list->header, list->entries.data(), bytes.data());
  // The new blob is written before the set's value is switched to it, so the value does not point
  // at a half-written list.
  list->chain = Style_BlobNew(file, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  Style_SetValue(file, set, 0, 0, KeyFor(list_kind), list->chain, 1);
}

BoxPosHeader FreshHeader(std::uint16_t list_kind) {
  return BoxPosHeader{kBoxPosMagic, list_kind, kBoxPosVersion, 0};
}

// Order of an entry against the target: box lists by key then sub (sub 0 in the target matches
// every sub of its key), placed items by sub alone.
int Compare(const BoxPosEntry& e, std::uint32_t key, std::uint32_t sub, int mode) {
  // Entry (5, 2) comes before (7, 1), and a target of key 7 with sub 0 equals both (7, 1) and (7,
  // 3). A placed item's key holds its attachment, which has no part in the order.
  if (mode != kBoxPosModePlaced) {
    if (e.key != key) return e.key < key ? -1 : 1;
    if (sub == 0) return 0;
  }
  if (e.sub != sub) return e.sub < sub ? -1 : 1;
  return 0;
}

// Stricter than Compare: sub 0 is no wildcard here, so an update for (7, 0) does not change the
// entry (7, 1).
bool SameEntry(const BoxPosEntry& e, std::uint32_t key, std::uint32_t sub, int mode) {
  if (mode == kBoxPosModePlaced) return e.sub == sub;
  return e.key == key && e.sub == sub;
}

}  // namespace

// The view's copy keeps its header as packed bytes; after BoxPos_FreeCopy they are zero and the
// count reads 0.
BoxPosHeader BoxPos_ReadHeader(const ViewBoxList& list) { return GetHeader(list.header); }

// An entry's fields take 26 bytes: key, sub, a 16-bit check and four offsets. The buffer must have
// room for the header and header.count entries, and that many must be given. Offsets pass through
// unsigned and are cast back by BoxPos_Decode, so a negative one such as -200 survives.
void BoxPos_Encode(const BoxPosHeader& header, const BoxPosEntry* entries, unsigned char* out) {
  PutHeader(header, out);
  unsigned char* p = out + kBoxPosHeaderBytes;
  for (std::uint32_t i = 0; i < header.count; ++i, p += kBoxPosEntryBytes) {
    const BoxPosEntry& e = entries[i];
    Le_Put32(p, 0, e.key);
    Le_Put32(p, 4, e.sub);
    Le_Put16(p, 8, e.check);
    Le_Put32(p, 10, static_cast<std::uint32_t>(e.dx1));
    Le_Put32(p, 14, static_cast<std::uint32_t>(e.dy1));
    Le_Put32(p, 18, static_cast<std::uint32_t>(e.dx2));
    Le_Put32(p, 22, static_cast<std::uint32_t>(e.dy2));
  }
}

bool BoxPos_Decode(const unsigned char* bytes, std::uint32_t length, BoxPosHeader* header,
                   BoxPosEntry* entries, std::uint32_t capacity) {
  // The tests come before the first write, so on false the caller's header and entries are
  // unchanged. The capacity counts entries, not bytes.
  if (length < kBoxPosHeaderBytes) return false;
  const BoxPosHeader h = GetHeader(bytes);
  if (length != kBoxPosHeaderBytes + kBoxPosEntryBytes * h.count || h.count > capacity)
    return false;
  *header = h;
  const unsigned char* p = bytes + kBoxPosHeaderBytes;
  for (std::uint32_t i = 0; i < h.count; ++i, p += kBoxPosEntryBytes) {
    entries[i] = BoxPosEntry{Le_Get32(p),
                             Le_Get32(p, 4),
                             Le_Get16(p, 8),
                             static_cast<std::int32_t>(Le_Get32(p, 10)),
                             static_cast<std::int32_t>(Le_Get32(p, 14)),
                             static_cast<std::int32_t>(Le_Get32(p, 18)),
                             static_cast<std::int32_t>(Le_Get32(p, 22))};
  }
  return true;
}

// Both searches answer the first entry not below the target, so that a search with sub 0 lands
// on the first entry of its key whichever path the list's length picks.
std::uint16_t BoxPos_Find(const BoxPosEntry* entries, std::uint16_t count, std::uint32_t key,
                          std::uint32_t sub, std::uint16_t* check, int mode) {
  if (mode != kBoxPosModeFirst && mode != kBoxPosModeSecond && mode != kBoxPosModePlaced) return 0;
  // Stays at count when each entry is below the target; an insert at that position appends.
  std::uint16_t answer = count;
  if (count < 10) {
    for (std::uint16_t i = 0; i < count; ++i) {
      if (Compare(entries[i], key, sub, mode) >= 0) {
        answer = i;
        break;
      }
    }
  } else {
    // Entries before low are below the target, and those from high on are not. With keys 1 to 10
    // and a search for 7, the middles are 5, 8, 7 and 6, and the answer is index 6. This needs a
    // sorted list, which is why BoxPos_RemapList sorts again.
    std::int32_t low = 0;
    std::int32_t high = count;
    while (low < high) {
      const std::int32_t middle = low + (high - low) / 2;
      if (Compare(entries[middle], key, sub, mode) < 0) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    answer = static_cast<std::uint16_t>(low);
  }
  // Entries of one key stand together, so the one at the answer and the one before it are enough
  // to find the key's check. If neither has the key, the caller's value stays. For placed items
  // the field holds the scale, so it is left alone.
  if (check != nullptr && mode != kBoxPosModePlaced) {
    if (answer < count && entries[answer].key == key) {
      *check = entries[answer].check;
    } else if (answer > 0 && entries[answer - 1].key == key) {
      *check = entries[answer - 1].check;
    }
  }
  return answer;
}

// Searches the view's copy, not the file, so a stored change shows only after the next load.
// Answers an index into the copy or -1.
std::int16_t BoxPos_FindEntry(const ViewState* view, std::uint32_t key, std::uint32_t sub) {
  const std::uint16_t count = BoxPos_ReadHeader(view->positions).count;
  const BoxPosEntry* entries = BoxPos_Entries(view->positions);
  if (count == 0 || entries == nullptr) return -1;
  const std::uint16_t at = BoxPos_Find(entries, count, key, sub, nullptr, kBoxPosModeFirst);
  // The search answers a place even when the key is missing, so the entry found there has to be
  // compared.
  if (at >= count || entries[at].key != key) return -1;
  if (sub != 0 && entries[at].sub != sub) return -1;
  return static_cast<std::int16_t>(at);
}

// The entries were allocated with malloc by BoxPos_Load. Clearing the pointer and the header
// leaves a valid empty list, and a second call does no harm.
void BoxPos_FreeCopy(ViewBoxList* copy) {
  std::free(copy->entries);
  copy->entries = nullptr;
  std::memset(copy->header, 0, sizeof copy->header);
}

// Stores a list without entries and empties the view's copy to match. Any earlier list under the
// same key is replaced, so BoxPos_Update calls this only when there is none.
std::uint32_t BoxPos_Create(ViewState* view, StyleSet set, std::uint16_t list_kind) {
  FamilyFile* file = FileOf(view);
  ViewBoxList* copy = list_kind == kBoxPosPlacedKind ? &view->placedItems : &view->positions;
  BoxPos_FreeCopy(copy);
  const BoxPosHeader header = FreshHeader(list_kind);
  PutHeader(header, copy->header);
  StoredList list;
  list.header = header;
  WriteList(file, set, list_kind, &list);
  return list.chain;
}

bool BoxPos_Load(FamilyFile* file, ViewBoxList* copy, StyleSet set, std::uint16_t list_kind,
                 bool validate, std::uint32_t* next_item) {
  // Emptied first, so a load that answers false leaves no entries of an earlier list behind.
  BoxPos_FreeCopy(copy);
  const std::uint32_t chain = Style_GetValue(file, set, 0, 0, KeyFor(list_kind));
  // A missing list is told apart from a damaged one here, as only the latter needs a reset.
  if (Style_BlobLength(file, chain) == 0) return false;
  StoredList list;
  const bool sound = ReadList(file, set, list_kind, &list);
  // A damaged list is dropped as validation drops it, whether or not the caller asked for it:
  // its entries cannot be trusted.
  if (!sound ||
      (validate && ((list_kind != kBoxPosPlacedKind && list.header.listKind != list_kind) ||
                    list.header.count == 0))) {
    // A load can therefore change the file: with validate set, an empty list goes too, and so does
    // a box list of another kind, such as one stored as kind 1 and loaded as kind 2.
    BoxPos_Reset(file, set, list_kind);
    return false;
  }
  PutHeader(list.header, copy->header);
  if (!list.entries.empty()) {
    // Allocated with malloc to match the free in BoxPos_FreeCopy. An empty list leaves the pointer
    // null.
    copy->entries = std::malloc(list.entries.size() * sizeof(BoxPosEntry));
    std::memcpy(copy->entries, list.entries.data(), list.entries.size() * sizeof(BoxPosEntry));
  }
  // Placed items are sorted by sub, so the last one has the highest number: subs 1, 2 and 5 make 6
  // the next.
  if (validate && list_kind == kBoxPosPlacedKind && next_item != nullptr && !list.entries.empty())
    *next_item = list.entries.back().sub + 1;
  return true;
}

void BoxPos_LoadForView(ViewState* view, StyleSet set, std::uint16_t list_kind) {
  if (list_kind == kBoxPosPlacedKind) {
    // Numbering starts at 1; the load below raises it past the stored items when there are some.
    if (view->nextItemId == 0) view->nextItemId = 1;
    BoxPos_Load(FileOf(view), &view->placedItems, set, list_kind, true, &view->nextItemId);
  } else {
    BoxPos_Load(FileOf(view), &view->positions, set, list_kind, true, nullptr);
  }
  FamilyFile* file = FileOf(view);
  // Read after the load, which may have dropped a list. The flag covers both lists, whichever was
  // loaded.
  view->hasStoredPositions = (Style_GetValue(file, set, 0, 0, kStyleKeyStoredPositions) != 0 ||
                              Style_GetValue(file, set, 0, 0, kStyleKeyPlacedItems) != 0)
                                 ? 1
                                 : 0;
}

// Asks the file, not the view's copy. A list with a header and no entries counts as existing.
bool BoxPos_Exists(const ViewState* view, StyleSet set, std::uint16_t list_kind) {
  FamilyFile* file = FileOf(view);
  return Style_BlobLength(file, Style_GetValue(file, set, 0, 0, KeyFor(list_kind))) != 0;
}

bool BoxPos_Add(ViewState* view, StyleSet set, std::uint32_t key, std::uint32_t sub,
                std::uint16_t check, int mode, std::int32_t dx, std::int32_t dy,
                std::uint16_t list_kind) {
  return BoxPos_Update(view, set, key, sub, check, mode, dx, dy, 0, 0, list_kind);
}

// Changes the list in the file; the view's copy stays as it was until the caller loads it. An
// entry that matches exactly is moved by dx and dy, otherwise a new one is inserted. False means
// that nothing was changed in an existing list.
bool BoxPos_Update(ViewState* view, StyleSet set, std::uint32_t key, std::uint32_t sub,
                   std::uint16_t check, int mode, std::int32_t dx, std::int32_t dy,
                   std::uint32_t attachment, std::uint16_t scale, std::uint16_t list_kind) {
  FamilyFile* file = FileOf(view);
  const bool placed = list_kind == kBoxPosPlacedKind;
  if (!BoxPos_Exists(view, set, list_kind)) {
    // A box entry needs a check to be compared with later, so no list is created for one without
    // it.
    if (!placed && check == 0) return false;
    BoxPos_Create(view, set, list_kind);
  }
  StoredList list;
  if (!ReadList(file, set, list_kind, &list)) return false;
  // An empty list has no entry of the key from which the missing check could be taken.
  if (!placed && list.entries.empty() && check == 0) return false;
  const std::uint16_t count = static_cast<std::uint16_t>(list.entries.size());
  // May replace check with the one already stored for the key, so that the entries of one box
  // agree. Only if neither the caller nor the list supplies one does the test below refuse.
  const std::uint16_t at = BoxPos_Find(list.entries.data(), count, key, sub, &check, mode);
  if (!placed && check == 0) return false;
  if (at < count && SameEntry(list.entries[at], key, sub, mode)) {
    BoxPosEntry& e = list.entries[at];
    if (mode == kBoxPosModeSecond) {
      // The second mode moves the second pair of offsets and leaves the first alone.
      e.dx2 += dx;
      e.dy2 += dy;
    } else if (mode == kBoxPosModePlaced && scale != 0) {
      // A scale given for an existing item changes the scale alone; dx and dy are not applied.
      e.check = scale;
    } else {
      e.dx1 += dx;
      e.dy1 += dy;
    }
  } else {
    // One more entry would make the 16-bit count wrap to 0.
    if (count == 0xFFFF) return false;
    BoxPosEntry e{key, sub, check, dx, dy, 0, 0};
    if (mode == kBoxPosModeSecond) {
      // The initialiser put the offset in the first pair; this mode wants it in the second.
      e.dx1 = e.dy1 = 0;
      e.dx2 = dx;
      e.dy2 = dy;
    } else if (mode == kBoxPosModePlaced) {
      if (attachment != 0) e.key = attachment;
      // A new placed item without a scale gets 100.
      e.check = scale != 0 ? scale : 100;
    }
    // The search answered the first entry not below the target, so inserting there keeps the
    // order: key 7 goes between 3 and 9 at index 1.
    list.entries.insert(list.entries.begin() + at, e);
  }
  WriteList(file, set, list_kind, &list);
  return true;
}

bool BoxPos_SetOffset(ViewState* view, StyleSet set, std::int32_t item, std::int32_t x,
                      std::int32_t y, std::uint32_t attachment, std::uint16_t scale) {
  // A negative item asks for a new one numbered from nextItemId; otherwise the item with that
  // number is moved or scaled. The result tells whether the list took the change.
  FamilyFile* file = FileOf(view);
  if (Style_GetValue(file, set, 0, 0, kStyleKeyStoredPositions) == 0 &&
      Style_GetValue(file, set, 0, 0, kStyleKeyPlacedItems) == 0) {
    // With the first position stored in the set, the layout's size is noted too;
    // BoxPos_TreeChangedMuch later measures the change against it.
    Style_SetValue(file, set, 0, 0, kStyleKeyTreeWidth, view->layoutWidth, 0);
    Style_SetValue(file, set, 0, 0, kStyleKeyTreeHeight, view->layoutHeight, 0);
  }
  const bool fresh = item < 0;
  if (view->nextItemId == 0) view->nextItemId = 1;
  const std::uint32_t number = fresh ? view->nextItemId : static_cast<std::uint32_t>(item);
  // The key is passed as 0 because the attachment becomes the key of a new item.
  const bool stored = BoxPos_Update(view, set, 0, number, 0, kBoxPosModePlaced, x, y, attachment,
                                    scale, kBoxPosPlacedKind);
  view->hasStoredPositions = 1;
  if (fresh && stored) {
    // A new item's attachment is drawn at full intensity and marked as the chart's own.
    if (attachment != 0 && view->owner != nullptr && view->owner->file != nullptr &&
        Attch_IsAttch(view->owner->file, attachment)) {
      Attch_SetLong(view->owner->file, attachment, ATTCH_CONTRAST, 100);
      Attch_SetFlag(view->owner->file, attachment, ATTCH_IS_PICCAPT, 1);
    }
    // The number is used up only when the item was really stored.
    ++view->nextItemId;
  }
  // The copy has to hold the change before the rebuild below draws from it. A view without a
  // window needs no more than this.
  BoxPos_LoadForView(view, set, kBoxPosPlacedKind);
  if (view->hwnd != nullptr) {
    View_RebuildKeepPositions(view);
    View_UpdateStatusBar(view, true, false);
  }
  return stored;
}

// False means that the last entry went and the list was reset. True covers the other outcomes,
// including a missing list or an entry that was not found, so it does not show that something was
// removed.
bool BoxPos_Remove(ViewState* view, StyleSet set, std::uint32_t key, std::uint32_t sub,
                   std::uint16_t list_kind) {
  FamilyFile* file = FileOf(view);
  StoredList list;
  if (!ReadList(file, set, list_kind, &list)) return true;
  const int mode = list_kind == kBoxPosPlacedKind ? kBoxPosModePlaced : kBoxPosModeFirst;
  const auto count = static_cast<std::uint16_t>(list.entries.size());
  const std::uint16_t at = BoxPos_Find(list.entries.data(), count, key, sub, nullptr, mode);
  if (at >= count || Compare(list.entries[at], key, sub, mode) != 0) return true;
  std::size_t end = at + 1u;
  // Sub 0 removes the whole key: with keys 3, 7, 7, 9 and key 7, at is 1 and end moves from 2 to
  // 3, so both go.
  if (mode != kBoxPosModePlaced && sub == 0) {
    while (end < count && list.entries[end].key == key) ++end;
  }
  list.entries.erase(list.entries.begin() + at, list.entries.begin() + static_cast<long>(end));
  if (list.entries.empty()) {
    BoxPos_Reset(file, set,
                 list.header.listKind == kBoxPosPlacedKind ? kBoxPosPlacedKind : list_kind);
    return false;
  }
  WriteList(file, set, list_kind, &list);
  return true;
}

// Clears the stored value only; a view's copy keeps its entries until it is loaded or freed.
void BoxPos_Reset(FamilyFile* file, StyleSet set, std::uint16_t list_kind) {
  const StyleKey key = KeyFor(list_kind);
  if (Style_GetValue(file, set, 0, 0, key) == 0) return;
  Style_SetValue(file, set, 0, 0, key, 0, 1);
}

// For a box list, check is the count the id set had for the key when the entry was stored. A
// different count now makes the entry outdated; a box without an entry is not.
bool BoxPos_IsOutdated(const ViewState* view, IdSet* ids, StyleSet set, std::uint32_t key) {
  if (!BoxPos_Exists(view, set, 0)) return false;
  const std::int16_t at = BoxPos_FindEntry(view, key, 0);
  if (at < 0) return false;
  return BoxPos_Entries(view->positions)[at].check != IdSet_GetCount(ids, key);
}

// Reads the view's copy but removes from the file, so the entries pointer stays valid throughout.
// The view needs a load afterwards to show the result.
void BoxPos_RemoveMissing(IdSet* ids, ViewState* view, StyleSet set) {
  const std::uint16_t count = BoxPos_ReadHeader(view->positions).count;
  const BoxPosEntry* entries = BoxPos_Entries(view->positions);
  if (count == 0 || entries == nullptr) return;
  const std::uint16_t kind = BoxPos_ReadHeader(view->positions).listKind;
  std::vector<std::uint32_t> gone;
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::uint32_t key = entries[i].key;
    // Entries of one key are neighbours, so comparing with the last key collected is enough to
    // list each key once.
    if ((gone.empty() || gone.back() != key) && IdSet_GetCount(ids, key) == 0) gone.push_back(key);
  }
  for (const std::uint32_t key : gone) {
    // False says that the list is gone, so there is nothing left to remove.
    if (!BoxPos_Remove(view, set, key, 0, kind)) break;
  }
}

// Gives the order that Compare expects. The sort is stable, so entries that compare equal keep
// their sequence, as when remapping turns two keys into one.
void BoxPos_Sort(BoxPosEntry* entries, std::uint16_t count, std::uint16_t list_kind) {
  const bool placed = list_kind == kBoxPosPlacedKind;
  std::stable_sort(entries, entries + count, [placed](const BoxPosEntry& a, const BoxPosEntry& b) {
    if (!placed && a.key != b.key) return a.key < b.key;
    return a.sub < b.sub;
  });
}

void BoxPos_RemapList(FamilyFile* file, StyleSet set) {
  StoredList list;
  // Kind 0 selects the shared box list; placed items, whose keys are attachments, are not remapped
  // here.
  if (!ReadList(file, set, 0, &list)) return;
  for (BoxPosEntry& e : list.entries) {
    if (e.key == 0) continue;
    const std::uint32_t mapped = MapCache_Get(e.key);
    // A key without a mapping stays as it is.
    if (mapped != 0) e.key = mapped;
  }
  // New numbers can break the order that the searches need: keys 3 and 7 mapped to 12 and 4 have
  // to become 4, 12.
  BoxPos_Sort(list.entries.data(), static_cast<std::uint16_t>(list.entries.size()),
              list.header.listKind);
  WriteList(file, set, list.header.listKind, &list);
}

bool BoxPos_Validate(FamilyFile* file, std::uint32_t chain, std::uint16_t list_kind) {
  // No list at all is valid; a list that exists but has no entries is not.
  if (chain == 0) return true;
  const std::uint32_t length = Style_BlobLength(file, chain);
  if (length < kBoxPosHeaderBytes) return false;
  std::vector<unsigned char> bytes(length);
  if (!Style_BlobRead(file, chain, bytes.data(), 0, length)) return false;
  BoxPosHeader header = GetHeader(bytes.data());
  if (header.magic != kBoxPosMagic || header.version != kBoxPosVersion || header.count == 0)
    return false;
  // Only placed items have their kind compared, since the box kinds share one stored value.
  if (list_kind == kBoxPosPlacedKind && header.listKind != kBoxPosPlacedKind) return false;
  std::vector<BoxPosEntry> entries(header.count);
  if (!BoxPos_Decode(bytes.data(), length, &header, entries.data(), header.count)) return false;
  // A placed item's key has to name an attachment of this file.
  if (list_kind == kBoxPosPlacedKind) {
    for (const BoxPosEntry& e : entries)
      if (!Attch_IsAttch(file, e.key)) return false;
  }
  return true;
}

bool BoxPos_ValidateAndFix(FamilyFile* file, std::uint32_t chain, std::uint16_t list_kind,
                           CheckContext* context) {
  // The answer is that of BoxPos_Validate. With a context, a valid placed list is read once more
  // so that each attachment it names is passed to Attch_CheckRing; the stored list is not changed.
  const bool valid = BoxPos_Validate(file, chain, list_kind);
  if (valid && chain != 0 && list_kind == kBoxPosPlacedKind && context != nullptr) {
    const std::uint32_t length = Style_BlobLength(file, chain);
    std::vector<unsigned char> bytes(length);
    Style_BlobRead(file, chain, bytes.data(), 0, length);
    BoxPosHeader header{};
    std::vector<BoxPosEntry> entries(GetHeader(bytes.data()).count);
    if (BoxPos_Decode(bytes.data(), length, &header, entries.data(),
                      static_cast<std::uint32_t>(entries.size())))
      for (const BoxPosEntry& e : entries) Attch_CheckRing(context, e.key);
  }
  return valid;
}

// Compares the layout with the size noted by BoxPos_SetOffset, in percent of the noted size. At
// the default 5, a noted width of 30000 allows a difference of 1500, and 1501 counts as much. With
// no size noted the allowance is 0, so a layout of any size counts as changed.
bool BoxPos_TreeChangedMuch(const ViewState* view) {
  FamilyFile* file = FileOf(view);
  const std::int64_t range = Ini_GetInt("Options", "DataChangeRange", 5);
  const std::int64_t w = Style_GetValue(file, view->styleSet, 0, 0, kStyleKeyTreeWidth);
  const std::int64_t h = Style_GetValue(file, view->styleSet, 0, 0, kStyleKeyTreeHeight);
  // Both sides are made signed 64-bit first, so that a layout smaller than the noted size gives a
  // true difference instead of wrapping.
  const std::int64_t dw = std::llabs(w - static_cast<std::int64_t>(view->layoutWidth));
  const std::int64_t dh = std::llabs(h - static_cast<std::int64_t>(view->layoutHeight));
  return dw > w * range / 100 || dh > h * range / 100;
}
