// Paged record tables: the two cached page buffers, the structure check of a table read from
// its chain, and the list operations written through to the chain.
//
// Invariants of a cached table (checked when it is read, kept by every operation):
//  (1) The image is 32 + (used + free) * (record size + 14) bytes, at most 65,535, and the chain
//      is exactly that long.
//  (2) The record list runs from first through next links over exactly `used` distinct slots,
//      each previous link naming the slot before it; the free list runs from the free head over
//      exactly `free` other slots. Every slot is on one of the two lists.
//  (3) The buffer holds what the chain holds.
#include "app/store/paged_table.h"

#include <cstring>
#include <vector>

#include "app/store/block.h"
#include "app/store/chain.h"
#include "app/store/module_hooks.h"
#include "platform/le_bytes.h"
#include "wrapper/error.h"
#include "wrapper/memory.h"

namespace {

constexpr std::uint16_t kFormatVersion = 2;
// Bytes of a slot beside its record: the value takes 4, the tag 2, and the four links of the two
// lists 2 each.
constexpr std::uint32_t kSlotOverhead = 14;
constexpr std::uint32_t kNoStamp = 0xFFFFFFFF;
constexpr ErrorCode kErrBufferMemory = 406;

// A remembered place in a list: the slot found at a position. A slot of kPagedNone means that
// nothing is remembered.
struct Cursor {
  std::uint16_t position = kPagedNone;
  std::uint16_t slot = kPagedNone;
};

// One cached table with its key, file and chain. The stamp counts only while both cache slots hold
// a table, because an empty one is taken first.
struct CacheSlot {
  FamilyFile* file = nullptr;
  std::uint32_t chain = 0;
  Cursor cursors[3];  // the free list, the record list, the second list
  std::uint32_t stamp = kNoStamp;
  unsigned char* buffer = nullptr;
};

CacheSlot g_cache[2];
std::uint32_t g_clock = 0;

[[noreturn]] void Damaged() { Block_Raise(kErrPagedDamaged); }

// The buffer stays allocated for the next table. Nothing needs saving, since each change is
// written to the chain as it is made.
void Empty(CacheSlot& slot) {
  slot.file = nullptr;
  slot.chain = 0;
  for (Cursor& cursor : slot.cursors) cursor = Cursor();
}

// Runs work; an error on the way empties both cache slots before it goes on.
template <typename Work>
void Guarded(Work&& work) {
  // A change that fails halfway can leave the image ahead of the chain. Emptying the cache makes
  // the next access read the chain again instead of trusting that image.
  ErrorFrame frame;
  const ErrorCode code = frame.Run(work);
  if (code != 0) {
    PagedFile_InvalidateAll();
    ErrorLongJmp(code);
  }
}

// One cached table: field access on its image and the write-through of its pieces.
class Table {
 public:
  // A Table owns nothing: it looks into the cache slot's buffer, which loading other tables may
  // refill. Each operation therefore loads its own and does not keep it. The buffer must exist
  // already, as its address is taken here.
  explicit Table(CacheSlot& slot) : slot_(slot), image_(slot.buffer) {}

  std::uint16_t Header(std::uint32_t at) const { return Le_Get16(image_, at); }
  void SetHeader(std::uint32_t at, std::uint16_t value) { Le_Put16(image_, at, value); }
  std::uint16_t RecordSize() const { return Header(kPagedRecordSize); }
  std::uint16_t Used() const { return Header(kPagedUsed); }
  std::uint16_t Free() const { return Header(kPagedFree); }
  std::uint16_t First() const { return Header(kPagedFirst); }
  std::uint32_t Slots() const { return std::uint32_t{Used()} + Free(); }
  std::uint32_t SlotBytes() const { return RecordSize() + kSlotOverhead; }
  // With records of 10 bytes a slot takes 24, so 3 used and 1 free slot make 32 + 4 * 24 = 128
  // bytes. Free slots count too, so the image does not shrink when a record is removed.
  std::uint32_t ImageSize() const { return kPagedHeaderSize + Slots() * SlotBytes(); }

  unsigned char* Slot(std::uint16_t s) { return image_ + kPagedHeaderSize + s * SlotBytes(); }
  std::uint16_t Next(std::uint16_t s) { return Le_Get16(Slot(s), kPagedSlotNext); }
  std::uint16_t Prev(std::uint16_t s) { return Le_Get16(Slot(s), kPagedSlotPrev); }
  void SetNext(std::uint16_t s, std::uint16_t next) { Le_Put16(Slot(s), kPagedSlotNext, next); }
  void SetPrev(std::uint16_t s, std::uint16_t prev) { Le_Put16(Slot(s), kPagedSlotPrev, prev); }

  // A slot number from a caller: 521 unless it names a slot of the table.
  void CheckSlot(std::uint16_t s) const {
    if (s >= Slots()) Damaged();
  }

  void WriteSlot(FamilyFile* file, std::uint16_t s) {
    // Lets Unlink and LinkBetween pass a neighbour that does not exist at either end of the list.
    if (s == kPagedNone) return;
    const std::uint32_t at = kPagedHeaderSize + s * SlotBytes();
    Write(file, at, SlotBytes());
  }
  void WriteHeader(FamilyFile* file) { Write(file, 0, kPagedHeaderSize); }

  // Every insert, removal and move marks the order as changed.
  void MarkOrder() {
    SetHeader(kPagedOrderMark, 0);
    SetHeader(kPagedSecondFirst, kPagedNone);
  }
  // Needed after a change of the list: with the cursor at position 5, removing the record at
  // position 2 would leave it one too high.
  void ResetCursors() {
    for (Cursor& cursor : slot_.cursors) cursor = Cursor();
  }
  Cursor& ListCursor() { return slot_.cursors[1]; }

 private:
  void Write(FamilyFile* file, std::uint32_t at, std::uint32_t count) {
    // The full image size goes along with each piece, so the used and free counts must already be
    // right when a piece is written.
    std::uint32_t chain = slot_.chain;
    Chain_Write(file, &chain, image_ + at, at, count, ImageSize(),
                static_cast<std::uint16_t>(Le_Get32(image_, kPagedFieldCode)), 0);
  }

  CacheSlot& slot_;
  unsigned char* image_;
};

// Checks what was read from the chain: the sizes, then both lists.
void CheckStructure(Table& table, std::uint32_t chain_length) {
  if (table.Header(kPagedVersion) < kFormatVersion) Damaged();
  if (table.ImageSize() > kPagedBufferSize || table.ImageSize() != chain_length) Damaged();
  const std::uint32_t slots = table.Slots();
  std::vector<bool> seen(slots, false);
  // Refusing a slot seen before stops loops and also keeps the two lists apart, as both walks
  // share the same marks. Used plus free distinct slots then cover the whole table. The free list
  // is checked through its next links only, because PagedFile_Remove leaves the previous link of a
  // free slot at kPagedNone.
  auto walk = [&](std::uint16_t s, std::uint32_t expected, bool check_prev) {
    std::uint16_t previous = kPagedNone;
    for (std::uint32_t count = 0; count < expected; ++count) {
      if (s >= slots || seen[s]) Damaged();
      if (check_prev && table.Prev(s) != previous) Damaged();
      seen[s] = true;
      previous = s;
      s = table.Next(s);
    }
    // The list must end exactly after the expected count; a longer one is damaged as well.
    if (s != kPagedNone) Damaged();
  };
  walk(table.First(), table.Used(), true);
  walk(table.Header(kPagedFreeHead), table.Free(), false);
}

// The cached table of (file, chain), read when it is not cached.
Table Load(FamilyFile* file, std::uint32_t chain) {
  for (CacheSlot& slot : g_cache) {
    // An emptied cache slot has chain 0, so chain 0 must not count as a hit.
    if (slot.file == file && slot.chain == chain && chain != 0) {
      slot.stamp = g_clock++;
      return Table(slot);
    }
  }
  CacheSlot* chosen = nullptr;
  for (CacheSlot& slot : g_cache) {
    if (slot.file == nullptr) {
      chosen = &slot;
      break;
    }
  }
  // Both are taken, so the one used longer ago goes. With stamps 5 and 6, a hit on the first
  // raises it to 7, and a third table then replaces the second.
  if (chosen == nullptr) chosen = g_cache[0].stamp < g_cache[1].stamp ? &g_cache[0] : &g_cache[1];
  CacheSlot& slot = *chosen;
  // The old key goes before the buffer is overwritten, so that it can't name a half-read image.
  Empty(slot);
  Guarded([&] {
    if (slot.buffer == nullptr) {
      slot.buffer = static_cast<unsigned char*>(Far_Alloc(kPagedBufferSize, kErrBufferMemory));
    }
    if (Chain_Read(file, chain, slot.buffer, 0, kPagedHeaderSize) == 0) Damaged();
    slot.file = file;
    slot.chain = chain;
    Table table(slot);
    const std::uint32_t length = Chain_GetLength(file, chain);
    // The sizes are checked on the header alone, before the rest is read, because that read takes
    // its length from the chain and must not run past the buffer.
    if (table.Header(kPagedVersion) < kFormatVersion || table.ImageSize() > kPagedBufferSize ||
        table.ImageSize() != length) {
      Damaged();
    }
    Chain_Read(file, chain, slot.buffer + kPagedHeaderSize, kPagedHeaderSize,
               length - kPagedHeaderSize);
    CheckStructure(table, length);
  });
  slot.stamp = g_clock++;
  return Table(slot);
}

// The cached table, with a slot a caller names checked.
Table LoadSlot(FamilyFile* file, std::uint32_t table, std::uint16_t slot) {
  Table t = Load(file, table);
  t.CheckSlot(slot);
  return t;
}

// Changes a slot's bytes and writes the slot through.
template <typename Change>
void ChangeSlot(FamilyFile* file, Table& table, std::uint16_t slot, Change&& change) {
  // The whole slot is written, links included, even when only one field changed.
  Guarded([&] {
    change(table.Slot(slot));
    table.WriteSlot(file, slot);
  });
}

// The slot at a position of the record list, stepping from the cursor.
std::uint16_t SlotAt(Table& table, std::uint16_t position) {
  if (position > table.Used()) Damaged();
  // The position just behind the last record is allowed and stands for the end of the list. An
  // empty table returns here for position 0, so the cursor below starts on a real record.
  if (position == table.Used()) return kPagedNone;
  Cursor& cursor = table.ListCursor();
  if (cursor.slot == kPagedNone) cursor = {0, table.First()};
  // Going through the list in order costs one step a call. From position 7, asking for 5 takes two
  // steps back along the previous links.
  while (cursor.position < position)
    cursor = {std::uint16_t(cursor.position + 1), table.Next(cursor.slot)};
  while (cursor.position > position)
    cursor = {std::uint16_t(cursor.position - 1), table.Prev(cursor.slot)};
  return cursor.slot;
}

// The inverse of SlotAt: kPagedNone gives the count, and a slot gives its position. The cursor and
// its two neighbours are tried before a walk from the first record. A slot on the free list passes
// the range check but is not found, which gives kPagedNone.
std::uint16_t PosOf(Table& table, std::uint16_t slot) {
  if (slot == kPagedNone) return table.Used();
  table.CheckSlot(slot);
  Cursor& cursor = table.ListCursor();
  if (cursor.slot != kPagedNone) {
    if (cursor.slot == slot) return cursor.position;
    if (table.Next(cursor.slot) == slot) {
      cursor = {std::uint16_t(cursor.position + 1), slot};
      return cursor.position;
    }
    if (table.Prev(cursor.slot) == slot) {
      cursor = {std::uint16_t(cursor.position - 1), slot};
      return cursor.position;
    }
  }
  std::uint16_t s = table.First();
  for (std::uint16_t position = 0; position < table.Used(); ++position, s = table.Next(s)) {
    if (s == slot) {
      cursor = {position, slot};
      return position;
    }
  }
  return kPagedNone;
}

// The header keeps no last slot, so it is found by stepping from the cursor, or from the first
// record after a reset.
std::uint16_t Last(Table& table) {
  return table.Used() == 0 ? kPagedNone : SlotAt(table, table.Used() - 1);
}

// Here kPagedNone is the end of the list, and the slot before the end is the last record.
std::uint16_t PrevOf(Table& table, std::uint16_t slot) {
  return slot == kPagedNone ? Last(table) : table.Prev(slot);
}

// A slot a caller names as a record: 521 unless it is in the record list.
void CheckInList(Table& table, std::uint16_t slot) {
  // The end of the list passes. Callers that need a real record refuse kPagedNone themselves.
  if (slot != kPagedNone && PosOf(table, slot) == kPagedNone) Damaged();
}

// Takes a slot out of the record list, joining its neighbours.
void Unlink(FamilyFile* file, Table& table, std::uint16_t slot) {
  // The slot's own links and the counts stay as they were. A new first slot is set only in the
  // image, so the caller must write the header afterwards.
  const std::uint16_t prev = table.Prev(slot), next = table.Next(slot);
  if (prev != kPagedNone) table.SetNext(prev, next);
  if (next != kPagedNone) table.SetPrev(next, prev);
  if (table.First() == slot) table.SetHeader(kPagedFirst, next);
  table.WriteSlot(file, prev);
  table.WriteSlot(file, next);
}

// Puts a slot into the record list between prev and next.
void LinkBetween(FamilyFile* file, Table& table, std::uint16_t slot, std::uint16_t prev,
                 std::uint16_t next) {
  // Prev and next must be neighbours already, or the two ends of the list. As in Unlink, a new
  // first slot reaches the chain only with the header.
  table.SetPrev(slot, prev);
  table.SetNext(slot, next);
  if (prev != kPagedNone) {
    table.SetNext(prev, slot);
  } else {
    table.SetHeader(kPagedFirst, slot);
  }
  if (next != kPagedNone) table.SetPrev(next, slot);
  table.WriteSlot(file, slot);
  table.WriteSlot(file, prev);
  table.WriteSlot(file, next);
}

void ClearRecord(Table& table, std::uint16_t slot) {
  unsigned char* record = table.Slot(slot);
  std::memset(record, 0, table.SlotBytes());
  // The links can't stay zero, because 0 is a valid slot number.
  Le_Put16(record, kPagedSlotPrev, kPagedNone);
  Le_Put16(record, kPagedSlotNext, kPagedNone);
  Le_Put16(record, kPagedSlotSecondPrev, kPagedNone);
  Le_Put16(record, kPagedSlotSecondNext, kPagedNone);
}

}  // namespace

std::uint32_t PagedFile_Create(FamilyFile* file, std::uint32_t fc, std::uint32_t parameter,
                               std::uint16_t record_size) {
  unsigned char header[kPagedHeaderSize] = {};
  Le_Put16(header, kPagedVersion, kFormatVersion);
  Le_Put32(header, kPagedParameter, parameter);
  Le_Put32(header, kPagedFieldCode, fc);
  Le_Put16(header, kPagedRecordSize, record_size);
  Le_Put16(header, kPagedFirst, kPagedNone);
  Le_Put16(header, kPagedSecondFirst, kPagedNone);
  Le_Put16(header, kPagedFreeHead, kPagedNone);
  // Chain 0 asks for a new chain, whose number comes back here. The table starts as a bare header
  // with no slots and enters the cache when it is first used.
  std::uint32_t chain = 0;
  Chain_Write(file, &chain, header, 0, kPagedHeaderSize, kPagedHeaderSize,
              static_cast<std::uint16_t>(fc), 0);
  return chain;
}

void PagedFile_Delete(FamilyFile* file, std::uint32_t* table) {
  for (CacheSlot& slot : g_cache) {
    // Otherwise a later Load with the same chain number would still find the deleted table's
    // image.
    if (slot.file == file && slot.chain == *table) Empty(slot);
  }
  Chain_Free(file, table);
}

std::uint16_t PagedFile_Count(FamilyFile* file, std::uint32_t table) {
  return Load(file, table).Used();
}

std::uint16_t PagedFile_SlotAt(FamilyFile* file, std::uint32_t table, std::uint16_t position) {
  Table t = Load(file, table);
  return SlotAt(t, position);
}

std::uint16_t PagedFile_PosOf(FamilyFile* file, std::uint32_t table, std::uint16_t slot) {
  Table t = Load(file, table);
  return PosOf(t, slot);
}

std::uint16_t PagedFile_First(FamilyFile* file, std::uint32_t table) {
  return Load(file, table).First();
}

std::uint16_t PagedFile_Last(FamilyFile* file, std::uint32_t table) {
  Table t = Load(file, table);
  return Last(t);
}

// Gives the last record for kPagedNone, and kPagedNone for the first record.
std::uint16_t PagedFile_Prev(FamilyFile* file, std::uint32_t table, std::uint16_t slot) {
  Table t = Load(file, table);
  CheckInList(t, slot);
  return PrevOf(t, slot);
}

std::uint16_t PagedFile_Insert(FamilyFile* file, std::uint32_t table, std::uint32_t value,
                               std::uint16_t tag, const void* data, std::uint16_t before) {
  Table t = Load(file, table);
  CheckInList(t, before);
  // Found before the counts change, since the search for the last record relies on them.
  const std::uint16_t prev = PrevOf(t, before);
  std::uint16_t slot = kPagedNone;
  Guarded([&] {
    t.MarkOrder();
    const bool reuse = t.Header(kPagedFreeHead) != kPagedNone;
    // Full: 512 records, or no room in the page buffer for another slot.
    if (t.Used() >= kPagedMaxRecords ||
        (!reuse && t.ImageSize() + t.SlotBytes() > kPagedBufferSize)) {
      t.WriteHeader(file);
      return;
    }
    if (reuse) {
      slot = t.Header(kPagedFreeHead);
      // The link is read before ClearRecord wipes it.
      t.SetHeader(kPagedFreeHead, t.Next(slot));
      t.SetHeader(kPagedFree, t.Free() - 1);
    } else {
      // Slots are numbered from 0, so the current total is the next number; it must be taken
      // before the used count goes up.
      slot = static_cast<std::uint16_t>(t.Slots());
    }
    t.SetHeader(kPagedUsed, t.Used() + 1);
    ClearRecord(t, slot);
    Le_Put32(t.Slot(slot), kPagedSlotValue, value);
    Le_Put16(t.Slot(slot), kPagedSlotTag, tag);
    if (data != nullptr) std::memcpy(t.Slot(slot) + kPagedSlotData, data, t.RecordSize());
    // LinkBetween sets this again, but only after the header has been written.
    if (prev == kPagedNone) t.SetHeader(kPagedFirst, slot);
    t.WriteHeader(file);  // lengthens the chain for a new slot
    LinkBetween(file, t, slot, prev, before);
  });
  t.ResetCursors();
  return slot;
}

std::uint16_t PagedFile_Append(FamilyFile* file, std::uint32_t table, std::uint32_t value,
                               std::uint16_t tag, const void* data) {
  return PagedFile_Insert(file, table, value, tag, data, kPagedNone);
}

// Moves the slot from the record list to the free list. Other records keep their slot numbers, and
// the slot freed last is the first to be reused.
void PagedFile_Remove(FamilyFile* file, std::uint32_t table, std::uint16_t slot) {
  Table t = Load(file, table);
  if (slot == kPagedNone) Damaged();
  CheckInList(t, slot);
  Guarded([&] {
    t.MarkOrder();
    // Must come before ClearRecord, which wipes the links to the neighbours.
    Unlink(file, t, slot);
    ClearRecord(t, slot);
    Le_Put16(t.Slot(slot), kPagedSlotTag, kPagedNone);
    t.SetNext(slot, t.Header(kPagedFreeHead));
    t.WriteSlot(file, slot);
    t.SetHeader(kPagedFreeHead, slot);
    // One count rises as the other falls, with no write in between, so the image size stays equal
    // to the chain's length.
    t.SetHeader(kPagedFree, t.Free() + 1);
    t.SetHeader(kPagedUsed, t.Used() - 1);
    t.WriteHeader(file);
  });
  t.ResetCursors();
}

void PagedFile_Move(FamilyFile* file, std::uint32_t table, std::uint16_t slot,
                    std::uint16_t before) {
  Table t = Load(file, table);
  if (slot == kPagedNone) Damaged();
  CheckInList(t, slot);
  CheckInList(t, before);
  const std::uint16_t prev = t.Used() == 0 || before == t.First() ? kPagedNone : PrevOf(t, before);
  // The record is already in place. Past this test neither neighbour is the moved slot, so both
  // are still adjacent after Unlink: moving A before D in A B C D gives B C D, then B C A D.
  if (slot == prev || slot == before) return;
  Guarded([&] {
    Unlink(file, t, slot);
    LinkBetween(file, t, slot, prev, before);
    t.MarkOrder();
    t.WriteHeader(file);
  });
  t.ResetCursors();
}

// Only the slot's range is checked, not its list. A slot freed by PagedFile_Remove answers value 0
// and tag kPagedNone.
std::uint32_t PagedFile_GetValue(FamilyFile* file, std::uint32_t table, std::uint16_t slot) {
  return Le_Get32(LoadSlot(file, table, slot).Slot(slot), kPagedSlotValue);
}

void PagedFile_SetValue(FamilyFile* file, std::uint32_t table, std::uint16_t slot,
                        std::uint32_t value) {
  Table t = LoadSlot(file, table, slot);
  // An unchanged value costs no write to the chain.
  if (Le_Get32(t.Slot(slot), kPagedSlotValue) == value) return;
  ChangeSlot(file, t, slot, [&](unsigned char* s) { Le_Put32(s, kPagedSlotValue, value); });
}

std::uint16_t PagedFile_GetTag(FamilyFile* file, std::uint32_t table, std::uint16_t slot) {
  return Le_Get16(LoadSlot(file, table, slot).Slot(slot), kPagedSlotTag);
}

void PagedFile_SetTag(FamilyFile* file, std::uint32_t table, std::uint16_t slot,
                      std::uint16_t tag) {
  Table t = LoadSlot(file, table, slot);
  if (Le_Get16(t.Slot(slot), kPagedSlotTag) == tag) return;
  ChangeSlot(file, t, slot, [&](unsigned char* s) { Le_Put16(s, kPagedSlotTag, tag); });
}

// The buffer must have room for the table's record size, which is copied in full.
void PagedFile_GetData(FamilyFile* file, std::uint32_t table, std::uint16_t slot, void* buffer) {
  Table t = LoadSlot(file, table, slot);
  std::memcpy(buffer, t.Slot(slot) + kPagedSlotData, t.RecordSize());
}

void PagedFile_SetData(FamilyFile* file, std::uint32_t table, std::uint16_t slot,
                       const void* buffer) {
  Table t = LoadSlot(file, table, slot);
  ChangeSlot(file, t, slot,
             [&](unsigned char* s) { std::memcpy(s + kPagedSlotData, buffer, t.RecordSize()); });
}

// A chain changed other than through these functions is seen only after its cache slot has been
// emptied.
void PagedFile_InvalidateAll() {
  for (CacheSlot& slot : g_cache) Empty(slot);
}

void PagedFile_Init() {
  for (CacheSlot& slot : g_cache) {
    Empty(slot);
    slot.stamp = kNoStamp;
  }
}

// Clearing the pointer makes the next Load allocate a buffer again.
void PagedFile_FreeBuffers() {
  for (CacheSlot& slot : g_cache) {
    Empty(slot);
    void* buffer = slot.buffer;
    Far_Free(&buffer);
    slot.buffer = nullptr;
  }
}

// Both keys must have five words. The second takes no part: 7, 1, 2, 3, 4 and 7, 9, 2, 3, 4 are
// the same key.
bool PagedFile_SameKey(const std::uint32_t* a, const std::uint32_t* b) {
  return a[0] == b[0] && a[2] == b[2] && a[3] == b[3] && a[4] == b[4];
}
