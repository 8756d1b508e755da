// Paged record tables: a new table, slot reuse, moves, full tables, the cache across undo, tables
// whose stored structure does not add up, and random list operations checked against vectors
// across commits and undos.
#include "app/store/paged_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <sstream>
#include <vector>

#include "app/store/block.h"
#include "app/store/chain.h"
#include "app/store/tests/support/block_fixture.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "platform/le_bytes.h"

namespace {

constexpr std::uint16_t kOutline = 26;  // a book outline's data bytes

// The defaulted equality compares value, tag and the whole data vector, so one comparison of two
// record lists checks their order and contents together.
struct Record {
  std::uint32_t value;
  std::uint16_t tag;
  std::vector<std::uint8_t> data;
  bool operator==(const Record&) const = default;
};

class PagedTableTest : public BlockTest {
 protected:
  // Fills byte i with seed * 3 + i, cut to eight bits: seed 2 gives 6, 7, 8 and so on, seed 100
  // starts at 300 - 256 = 44. As 3 is odd, the 256 seeds give 256 different first bytes, so
  // records with different seeds cannot be confused.
  std::vector<std::uint8_t> Data(std::uint8_t seed, std::uint16_t size = kOutline) {
    std::vector<std::uint8_t> data(size);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(seed * 3 + i);
    return data;
  }
  // The records in list order, read through positions, with the links checked both ways.
  std::vector<Record> Records(std::uint32_t table) {
    std::vector<Record> records;
    const std::uint16_t count = PagedFile_Count(file_, table);
    // The first record must report kPagedNone as its predecessor, so the walk starts from that
    // value. In an empty table it also stays the expected last slot.
    std::uint16_t previous = kPagedNone;
    for (std::uint16_t p = 0; p < count; ++p) {
      const std::uint16_t slot = PagedFile_SlotAt(file_, table, p);
      EXPECT_EQ(PagedFile_PosOf(file_, table, slot), p);
      EXPECT_EQ(PagedFile_Prev(file_, table, slot), previous);
      // The buffer has room for kOutline bytes, so this helper is only for tables created with
      // that record size.
      std::vector<std::uint8_t> data(kOutline);
      PagedFile_GetData(file_, table, slot, data.data());
      records.push_back(
          {PagedFile_GetValue(file_, table, slot), PagedFile_GetTag(file_, table, slot), data});
      previous = slot;
    }
    EXPECT_EQ(PagedFile_Last(file_, table), previous);
    // Asking for the slot before kPagedNone gives the last record: the end of the list acts as a
    // place after it.
    EXPECT_EQ(PagedFile_Prev(file_, table, kPagedNone), previous);
    return records;
  }
  // The stored image, read from the chain behind the cache's back.
  std::vector<std::uint8_t> Image(std::uint32_t table) {
    std::vector<std::uint8_t> image(Chain_GetLength(file_, table));
    Chain_Read(file_, table, image.data(), 0, image.size());
    return image;
  }
  // Overwrites two little-endian bytes of the stored image and passes the chain's present length
  // as the total. The table cache is not told, so the tests call PagedFile_InvalidateAll before
  // they read the table again.
  void PokeImage(std::uint32_t table, std::uint32_t at, std::uint16_t value) {
    std::uint8_t bytes[2];
    Le_Put16(bytes, 0, value);
    Chain_Write(file_, &table, bytes, at, 2, Chain_GetLength(file_, table), 0, 0);
  }
};

TEST_F(PagedTableTest, ANewTableIsEmpty) {
  const std::uint32_t table = PagedFile_Create(file_, 0, 0, kOutline);
  const auto image = Image(table);
  ASSERT_EQ(image.size(), kPagedHeaderSize);
  EXPECT_EQ(Le_Get16(image.data(), kPagedVersion), 2);
  EXPECT_EQ(Le_Get16(image.data(), kPagedRecordSize), kOutline);
  EXPECT_EQ(Le_Get16(image.data(), kPagedUsed), 0);
  EXPECT_EQ(Le_Get16(image.data(), kPagedFree), 0);
  EXPECT_EQ(Le_Get16(image.data(), kPagedFirst), kPagedNone);
  EXPECT_EQ(Le_Get16(image.data(), kPagedSecondFirst), kPagedNone);
  EXPECT_EQ(Le_Get16(image.data(), kPagedFreeHead), kPagedNone);
  EXPECT_EQ(PagedFile_Count(file_, table), 0);
  EXPECT_EQ(PagedFile_First(file_, table), kPagedNone);
  EXPECT_EQ(PagedFile_Last(file_, table), kPagedNone);
  // A position equal to the count is allowed and gives kPagedNone, which Insert and Move take as
  // the end of the list. One position further raises.
  EXPECT_EQ(PagedFile_SlotAt(file_, table, 0), kPagedNone);
  EXPECT_EQ(Raised([&] { PagedFile_SlotAt(file_, table, 1); }), kErrPagedDamaged);
}

TEST_F(PagedTableTest, RemovedSlotsAreReusedAndTheChainNeverShrinks) {
  std::uint32_t table = PagedFile_Create(file_, 0, 0, kOutline);
  for (std::uint16_t i = 0; i < 3; ++i) {
    EXPECT_EQ(PagedFile_Append(file_, table, 100 + i, i, Data(i).data()), i);
  }
  const std::uint32_t length = Chain_GetLength(file_, table);
  // A 32-byte header and three slots of 26 + 14 = 40 bytes make 152.
  EXPECT_EQ(length, 32u + 3 * (kOutline + 14));
  // A nonzero mark is planted so that the zero expected below must come from the removal. The
  // cache has to be dropped first, or Remove could work from the header it read earlier.
  PokeImage(table, kPagedOrderMark, 7);
  PagedFile_InvalidateAll();
  PagedFile_Remove(file_, table, 1);
  auto image = Image(table);
  EXPECT_EQ(Le_Get16(image.data(), kPagedFreeHead), 1);
  EXPECT_EQ(Le_Get16(image.data(), kPagedOrderMark), 0);
  // Slot 1 starts at byte 32 + 40 = 72; its data follows 14 bytes of slot fields.
  const std::uint8_t* removed = image.data() + 32 + (kOutline + 14);
  EXPECT_EQ(Le_Get32(removed, kPagedSlotValue), 0u);
  EXPECT_EQ(Le_Get16(removed, kPagedSlotTag), kPagedNone);
  EXPECT_TRUE(std::all_of(removed + 14, removed + 14 + kOutline, [](auto b) { return b == 0; }));
  // The freed slot 1 is taken again although the record goes to the end, so the list order becomes
  // slots 0, 2, 1. Null data stores zeros, which the comparison at position 2 confirms.
  EXPECT_EQ(PagedFile_Insert(file_, table, 9, 9, nullptr, kPagedNone), 1);
  EXPECT_EQ(Chain_GetLength(file_, table), length);
  EXPECT_EQ(Records(table)[2], (Record{9, 9, std::vector<std::uint8_t>(kOutline, 0)}));
  // Removing the first record makes its successor first.
  PagedFile_Remove(file_, table, 0);
  EXPECT_EQ(PagedFile_First(file_, table), 2);
  EXPECT_EQ(PagedFile_SlotAt(file_, table, 0), 2);
  PagedFile_Delete(file_, &table);
  EXPECT_EQ(table, 0u);
  EXPECT_EQ(Used(), 0u);
}

TEST_F(PagedTableTest, MovesKeepTheListInOrder) {
  struct Case {
    const char* what;
    int slot;    // slot to move, from the table of slots 0-3 in order
    int before;  // -1: to the end
    std::vector<std::uint16_t> order;
  };
  const Case cases[] = {
      {"last before first", 3, 0, {3, 0, 1, 2}},
      {"first to the end", 0, -1, {1, 2, 3, 0}},
      {"middle before first", 2, 0, {2, 0, 1, 3}},
      {"first before third", 0, 2, {1, 0, 2, 3}},
      {"before its own successor: nothing", 1, 2, {0, 1, 2, 3}},
      {"last to the end: nothing", 3, -1, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    std::uint32_t table = PagedFile_Create(file_, 0, 0, kOutline);
    // Each value equals its slot number, so the values read in list order spell out the order of
    // the slots.
    for (std::uint16_t i = 0; i < 4; ++i) PagedFile_Append(file_, table, i, i, nullptr);
    PagedFile_Move(file_, table, c.slot, c.before < 0 ? kPagedNone : c.before);
    std::vector<std::uint16_t> order;
    for (const Record& r : Records(table)) order.push_back(static_cast<std::uint16_t>(r.value));
    EXPECT_EQ(order, c.order) << c.what;
    // The stored image says the same once the cache forgets it.
    PagedFile_InvalidateAll();
    EXPECT_EQ(PagedFile_SlotAt(file_, table, 0), c.order[0]) << c.what;
    PagedFile_Delete(file_, &table);
  }
}

TEST_F(PagedTableTest, AFullTableInsertsNothing) {
  struct Case {
    std::uint16_t record_size;
    std::uint16_t capacity;
  };
  // 512 records, or as many as the 65,535-byte image holds.
  for (const Case c : {Case{kOutline, 512}, Case{1000, 64}}) {
    // With 1000 data bytes a slot takes 1014: 64 slots and the header need 64,928 bytes, and a
    // 65th would need 65,942. With 26 data bytes, 512 slots need only 20,512, so there the record
    // limit is what stops the table.
    std::uint32_t table = PagedFile_Create(file_, 0, 0, c.record_size);
    for (std::uint16_t i = 0; i < c.capacity; ++i) {
      ASSERT_EQ(PagedFile_Append(file_, table, i, 0, nullptr), i);
    }
    const std::uint32_t length = Chain_GetLength(file_, table);
    EXPECT_EQ(PagedFile_Append(file_, table, 1, 1, nullptr), kPagedNone) << c.record_size;
    EXPECT_EQ(PagedFile_Count(file_, table), c.capacity);
    EXPECT_EQ(Chain_GetLength(file_, table), length);
    PagedFile_Delete(file_, &table);
  }
}

TEST_F(PagedTableTest, AfterAnUndoTheTableIsReadFromItsChainAgain) {
  const std::uint32_t table = PagedFile_Create(file_, 0, 0, kOutline);
  PagedFile_Append(file_, table, 1, 1, nullptr);
  // The commit separates the two states: the undo below must take back the second append and the
  // new value together, but leave the first record.
  DB_Commit(file_);
  PagedFile_Append(file_, table, 2, 2, nullptr);
  PagedFile_SetValue(file_, table, 0, 50);
  // This read goes through the table while it has two records, so a cached copy that outlived the
  // undo would show up as a wrong count below.
  EXPECT_EQ(PagedFile_Count(file_, table), 2);
  Txn_Undo(file_);
  EXPECT_EQ(PagedFile_Count(file_, table), 1);
  EXPECT_EQ(PagedFile_GetValue(file_, table, 0), 1u);
  Txn_Redo(file_);
  EXPECT_EQ(PagedFile_Count(file_, table), 2);
  EXPECT_EQ(PagedFile_GetValue(file_, table, 0), 50u);
}

TEST_F(PagedTableTest, SameKeyLeavesTheSecondWordOut) {
  // a and b differ only in the word at index 1 and count as the same key; a and c differ in the
  // last word and do not.
  const std::uint32_t a[5] = {1, 2, 3, 4, 5};
  const std::uint32_t b[5] = {1, 99, 3, 4, 5};
  const std::uint32_t c[5] = {1, 2, 3, 4, 6};
  EXPECT_TRUE(PagedFile_SameKey(a, b));
  EXPECT_FALSE(PagedFile_SameKey(a, c));
}

// Stored tables whose structure does not add up: each raises 521 when it is read, whatever the
// operation, and is not left in the cache.
TEST_F(PagedTableTest, DamagedTablesAreRefusedWhenRead) {
  const std::uint32_t slot_bytes = kOutline + 14;
  // Gives the byte offset of a field in slot s: slot 2 starts at 32 + 2 * 40 = 112.
  auto slot_at = [&](std::uint16_t s, std::uint32_t field) { return 32 + s * slot_bytes + field; };
  struct Case {
    const char* what;
    std::uint32_t at;
    std::uint16_t value;
  };
  // Each case changes one word of a table with five slots, 0 to 4: records 0, 1, 2 in the list and
  // 3, 4 free. A used count of 4 plus two free slots would need six slots; a record size of 40
  // would need 32 + 5 * 54 = 302 bytes where the chain has 232.
  const Case cases[] = {
      {"version 1", kPagedVersion, 1},
      {"one record more than the chain holds", kPagedUsed, 4},
      {"a record size that does not match the length", kPagedRecordSize, 40},
      {"first slot past the slots", kPagedFirst, 9},
      {"a next link past the slots", slot_at(0, kPagedSlotNext), 7},
      {"a list that runs back into itself", slot_at(1, kPagedSlotNext), 0},
      {"a list that ends early", slot_at(1, kPagedSlotNext), kPagedNone},
      {"a previous link that disagrees", slot_at(2, kPagedSlotPrev), 0},
      {"free head past the slots", kPagedFreeHead, 5},
      {"a free slot the record list also holds", slot_at(3, kPagedSlotNext), 1},
  };
  for (const Case& c : cases) {
    std::uint32_t table = PagedFile_Create(file_, 0, 0, kOutline);
    for (std::uint16_t i = 0; i < 5; ++i) PagedFile_Append(file_, table, i, i, nullptr);
    PagedFile_Remove(file_, table, 4);
    PagedFile_Remove(file_, table, 3);  // free list: 3, 4
    // A second, undamaged table must stay readable while the first one is refused.
    const std::uint32_t other = PagedFile_Create(file_, 0, 0, kOutline);
    PagedFile_Append(file_, other, 77, 0, nullptr);
    // Committing before the damage is written lets the rollback below remove the damage alone and
    // keep both tables.
    DB_Commit(file_);
    PokeImage(table, c.at, c.value);
    PagedFile_InvalidateAll();
    EXPECT_EQ(PagedFile_Count(file_, other), 1) << c.what;
    EXPECT_EQ(Raised([&] { PagedFile_Count(file_, table); }), kErrPagedDamaged) << c.what;
    // The second attempt must raise too: had the failed read left the table cached, this append
    // would go through.
    EXPECT_EQ(Raised([&] { PagedFile_Append(file_, table, 1, 1, nullptr); }), kErrPagedDamaged)
        << c.what;
    Txn_RollBack(file_);
    // Read again after the rollback: the damage is gone, and nothing of it was kept.
    EXPECT_EQ(PagedFile_Count(file_, table), 3) << c.what;
    PagedFile_Delete(file_, &table);
    // Delete sets the reference it is given to zero, so it gets a copy of the constant one.
    std::uint32_t other_table = other;
    PagedFile_Delete(file_, &other_table);
    DB_Commit(file_);
  }
}

TEST_F(PagedTableTest, SlotsNamedByCallersAreChecked) {
  const std::uint32_t table = PagedFile_Create(file_, 0, 0, kOutline);
  for (std::uint16_t i = 0; i < 3; ++i) PagedFile_Append(file_, table, i, i, nullptr);
  PagedFile_Remove(file_, table, 1);
  // Slot 3 was never handed out and slot 1 has been freed. Both are refused, also when the freed
  // slot is only named as the place to move or insert before.
  EXPECT_EQ(Raised([&] { PagedFile_GetValue(file_, table, 3); }), kErrPagedDamaged);
  EXPECT_EQ(Raised([&] { PagedFile_Remove(file_, table, 1); }), kErrPagedDamaged);
  EXPECT_EQ(Raised([&] { PagedFile_Move(file_, table, 0, 1); }), kErrPagedDamaged);
  EXPECT_EQ(Raised([&] { PagedFile_Insert(file_, table, 5, 5, nullptr, 1); }), kErrPagedDamaged);
  // PosOf is the exception: for a freed slot it answers kPagedNone and does not raise.
  EXPECT_EQ(PagedFile_PosOf(file_, table, 1), kPagedNone);
  EXPECT_EQ(PagedFile_Count(file_, table), 2);
}

TEST_F(PagedTableTest, RandomListOperationsReadAsVectors) {
  // Three tables, so that the two page buffers are taken from each other; the references live
  // in the store root block and the records in a model that follows commits and undos.
  constexpr int kTables = 3;
  // The references are read from this block again for each operation and check, so they follow
  // whatever a commit or undo does to the block.
  const std::uint32_t root = Store_RootBlock(file_);
  for (int t = 0; t < kTables; ++t) PutU32(root, 4 * t, PagedFile_Create(file_, 0, 0, kOutline));
  DB_Commit(file_);
  // committed holds the records before the current undo step and step those after its edits. The
  // table should read as step while changed is set and undone is not, and as committed otherwise.
  std::vector<Record> committed[kTables], step[kTables];
  bool changed = false, undone = false;
  // The fixed seed makes a failing run repeat exactly, so the operation number in the message is
  // enough to find it again.
  std::mt19937 rng(5);
  for (int op = 0; op < 800; ++op) {
    std::ostringstream where;
    where << "op " << op;
    const int t = static_cast<int>(rng() % kTables);
    const std::uint32_t table = U32At(root, 4 * t);
    const int choice = static_cast<int>(rng() % 100);
    if (choice < 70) {
      // An edit after an undo must open a new step, since it builds on the restored state;
      // otherwise a new step starts about one time in six.
      if (undone || rng() % 6 == 0) {
        Undo_Begin(file_, 12);
        // The finished step is folded into committed only if it is in effect; an undone one is
        // dropped by the copy that follows. Reversing the two copies would lose the finished
        // edits.
        if (changed && !undone) std::copy(step, step + kTables, committed);
        std::copy(committed, committed + kTables, step);
        changed = undone = false;
      }
      auto& records = step[t];
      const auto n = static_cast<std::uint16_t>(records.size());
      const int kind = static_cast<int>(rng() % 6);
      // An empty table can only take an insert: the other branches draw a position modulo n, which
      // would divide by zero.
      if (kind <= 1 || n == 0) {
        // Positions run from 0 to n inclusive; for n, SlotAt gives kPagedNone and the record goes
        // to the end.
        const std::uint16_t at = static_cast<std::uint16_t>(rng() % (n + 1));
        const Record r{static_cast<std::uint32_t>(rng()), static_cast<std::uint16_t>(rng() % 900),
                       Data(static_cast<std::uint8_t>(rng()))};
        const std::uint16_t slot = PagedFile_Insert(file_, table, r.value, r.tag, r.data.data(),
                                                    PagedFile_SlotAt(file_, table, at));
        ASSERT_NE(slot, kPagedNone);
        records.insert(records.begin() + at, r);
        where << " insert at " << at;
      } else if (kind == 2) {
        const std::uint16_t at = static_cast<std::uint16_t>(rng() % n);
        PagedFile_Remove(file_, table, PagedFile_SlotAt(file_, table, at));
        records.erase(records.begin() + at);
        where << " remove " << at;
      } else if (kind == 3) {
        const std::uint16_t from = static_cast<std::uint16_t>(rng() % n);
        const std::uint16_t to = static_cast<std::uint16_t>(rng() % (n + 1));
        PagedFile_Move(file_, table, PagedFile_SlotAt(file_, table, from),
                       PagedFile_SlotAt(file_, table, to));
        const Record moved = records[from];
        // The target counts positions before the move, so the copy goes in first and the original
        // is erased after, one place higher unless it lay before the target. Moving 1 before 3 in
        // a b c d gives a b c b d, then a c b d. With from equal to to, the list stays as it was.
        records.insert(records.begin() + to, moved);
        records.erase(records.begin() + (from < to ? from : from + 1));
        where << " move " << from << " before " << to;
      } else {
        const std::uint16_t at = static_cast<std::uint16_t>(rng() % n);
        const std::uint16_t slot = PagedFile_SlotAt(file_, table, at);
        Record& r = records[at];
        // About a third of the time the old value is stored again, so writing an unchanged value
        // is exercised too.
        r.value = rng() % 3 == 0 ? r.value : static_cast<std::uint32_t>(rng());
        r.tag = static_cast<std::uint16_t>(rng() % 5);
        r.data = Data(static_cast<std::uint8_t>(rng()));
        PagedFile_SetValue(file_, table, slot, r.value);
        PagedFile_SetTag(file_, table, slot, r.tag);
        PagedFile_SetData(file_, table, slot, r.data.data());
        where << " set " << at;
      }
      changed = true;
    } else if (choice < 80) {
      DB_Commit(file_);
      // A commit folds the model as a new step does: edits in effect become the base, undone ones
      // are discarded.
      if (changed && !undone) std::copy(step, step + kTables, committed);
      std::copy(committed, committed + kTables, step);
      changed = undone = false;
      where << " commit";
    } else if (choice < 93) {
      Undo_Toggle(file_);
      // With no edits since the last commit or new step, the model expects the toggle to leave the
      // records alone.
      if (changed) undone = !undone;
      where << " toggle";
    } else {
      // The model does not change here: the next reads must find the same records in the chains.
      PagedFile_InvalidateAll();
      where << " forget";
    }
    // All three tables are compared after each operation, so an edit that spills into a table it
    // did not name is caught at once.
    for (int k = 0; k < kTables; ++k) {
      const auto& expected = changed && !undone ? step[k] : committed[k];
      ASSERT_EQ(Records(U32At(root, 4 * k)), expected) << where.str() << " table " << k;
    }
  }
  EXPECT_EQ(BlockProblems(), "");
}

}  // namespace
