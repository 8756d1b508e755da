// Spill, commit, undo and redo: changes larger than the pool, which copy of a page each mode
// shows, the context an undo and a redo restore, and what a commit in each mode keeps.
#include "app/store/transaction.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/store/family_file_internal.h"
#include "app/store/page_pool.h"
#include "app/store/page_pool_internal.h"
#include "app/store/tests/support/family_file_fixture.h"
#include "platform/le_bytes.h"

namespace {

// Adds 0 or 1 for each pool row, the value of the whole && expression. The tests expect 3 after a
// commit or a redo and 6 while a step is undone.
int ContextFrames(FamilyFile* file) {
  int n = 0;
  for (const CacheRow& row : g_pool.rows) n += row.owner == file && row.kind == kPageGeneral;
  return n;
}

// The length is given because the image can hold zero bytes; the string is a copy, so later
// changes to the image do not alter it.
std::string Stored(FamilyFile* file) {
  return std::string(reinterpret_cast<const char*>(DB_Image(file)), kGeneralDbSize);
}

using TransactionTest = FamilyFileTest;

TEST_F(TransactionTest, ChangesLargerThanThePoolSpillAndCommitHome) {
  UsePool(64);
  const std::string path = Path("spill.gvx");
  FamilyFile* file = DB_CreateDefault(path.c_str());
  // 300 pages cannot fit in 64 frames, so at least 236 have to spill. The values run from 1 to 200
  // (page 250 gets 51), so none is 0 and a page that came back zeroed would show.
  for (std::uint32_t page = 0; page < 300; ++page) {
    WritePage(file, page % 2 ? kPageAux : kPageInd, page,
              static_cast<std::uint8_t>(page % 200 + 1));
  }
  EXPECT_GT(DB_SpillCount(file), 200u);
  EXPECT_TRUE(Cache_Check(0));
  for (std::uint32_t page = 0; page < 300; ++page) {
    ASSERT_EQ(ReadPage(file, page % 2 ? kPageAux : kPageInd, page), int(page % 200 + 1)) << page;
  }
  DB_Commit(file);
  EXPECT_TRUE(DB_SpillIsEmpty(file));
  EXPECT_EQ(DB_GetMode(file), kModeClean);
  EXPECT_EQ(Stream_GetSize(file, DB_GetStream(file, kPageSpillList)), 0u);
  EXPECT_EQ(Stream_GetSize(file, DB_GetStream(file, kPageSpillIndex)), 0u);
  EXPECT_TRUE(Cache_Check(0));
  DB_Close(file);
  // Read again after reopening, so the values must have reached the file's own streams.
  file = DB_OpenPath(path.c_str(), nullptr);
  for (std::uint32_t page = 0; page < 300; ++page) {
    ASSERT_EQ(ReadPage(file, page % 2 ? kPageAux : kPageInd, page), int(page % 200 + 1)) << page;
  }
  DB_Close(file);
}

TEST_F(TransactionTest, APageChangedAgainAfterItSpilledIsCommittedFromThePool) {
  UsePool(64);
  const std::string path = Path("respill.gvx");
  FamilyFile* file = DB_CreateDefault(path.c_str());
  WritePage(file, kPageAux, 0, 1);
  for (std::uint32_t page = 1; page < 100; ++page) WritePage(file, kPageAux, page, 9);
  ASSERT_GE(Cache_FindSpill(file, 0, kPageAux), 0);  // page 0 went to the spill
  WritePage(file, kPageAux, 0, 2);                   // read back from the spill, changed again
  // Taken before the commit, which empties the spill.
  const std::uint32_t spilled = DB_SpillCount(file);
  DB_Commit(file);
  // The spill may still hold page 0 with 1 while the pool has 2; a commit that wrote the spilled
  // copy last would bring back the 1.
  EXPECT_EQ(ReadPage(file, kPageAux, 0), 2);
  DB_Close(file);
  file = DB_OpenPath(path.c_str(), nullptr);
  EXPECT_EQ(ReadPage(file, kPageAux, 0), 2);
  EXPECT_EQ(ReadPage(file, kPageAux, 99), 9);
  DB_Close(file);
  EXPECT_GT(spilled, 0u);
}

TEST_F(TransactionTest, UndoShowsTheLastCommitAndRedoTheStepByteForByte) {
  UsePool(64);
  FamilyFile* file = DB_CreateDefault(Path("undo.gvx").c_str());
  // Kept across the undo and redo below, so the image must stay at one address while its content
  // is exchanged.
  unsigned char* g = DB_Image(file);
  for (std::uint32_t page = 0; page < 20; ++page) WritePage(file, kPageInd, page, 1);
  Le_Put32(g, kGdIndInUse.offset, 20);
  DB_Commit(file);
  const std::string committed = Stored(file);

  // The step: data beyond what the pool holds (so some of it spills) and header fields, among
  // them the fields an undo leaves alone.
  for (std::uint32_t page = 0; page < 100; ++page) WritePage(file, kPageInd, page, 2);
  Le_Put32(g, kGdIndInUse.offset, 100);
  Le_Put32(g, kGdBlockCount.offset, 640);
  Le_Put32(g, kGdObjectIdSequence.offset, 5);
  Le_Put32(g, kGdClipNewer.offset, 33);
  // Slots 40 and 41 lie side by side, 160 and 164 bytes into the field. An undo keeps the first
  // and takes back the second, so the pair tests an edge of what is kept.
  Le_Put32(g, kGdStyleSets.offset + 4 * 40, 44);
  Le_Put32(g, kGdStyleSets.offset + 4 * 41, 45);
  const std::string changed = Stored(file);
  ASSERT_GT(DB_SpillCount(file), 0u);

  Txn_Undo(file);
  EXPECT_EQ(DB_GetMode(file), kModeUndone);
  EXPECT_EQ(ContextFrames(file), 6);  // the context and its saved copy
  // What an undo must leave: the last commit with the kept fields of the step laid over it.
  // kGdIndInUse goes back to 20, while kGdObjectIdSequence stays 5.
  std::string expect = committed;
  for (const GdField& kept : {kGdObjectIdSequence, kGdClipNewer, GdField{4558 + 160, 4}}) {
    std::memcpy(expect.data() + kept.offset, changed.data() + kept.offset, kept.size);
  }
  EXPECT_EQ(Stored(file), expect);
  // Only the 20 committed pages are read; asking for page 20 or later would bring a new zero page,
  // a change in itself.
  for (std::uint32_t page = 0; page < 20; ++page) ASSERT_EQ(ReadPage(file, kPageInd, page), 1);
  EXPECT_TRUE(Cache_Check(0));

  // A kept field changed while the step is undone keeps its new value through the redo.
  Le_Put32(g, kGdObjectIdSequence.offset, 6);
  Txn_Undo(file);  // nothing in mode 2
  EXPECT_EQ(DB_GetMode(file), kModeUndone);
  Txn_Redo(file);
  EXPECT_EQ(DB_GetMode(file), kModeRedone);
  expect = changed;
  // The redone image is the step as it was, except that this field is 6 and not the 5 it held when
  // the step was undone.
  Le_Put32(reinterpret_cast<unsigned char*>(expect.data()), kGdObjectIdSequence.offset, 6);
  EXPECT_EQ(Stored(file), expect);
  EXPECT_EQ(ContextFrames(file), 3);
  for (std::uint32_t page = 0; page < 100; ++page) ASSERT_EQ(ReadPage(file, kPageInd, page), 2);
  Txn_Redo(file);  // nothing outside mode 2
  EXPECT_EQ(DB_GetMode(file), kModeRedone);
  EXPECT_TRUE(Cache_Check(0));

  // Undo and redo again, then commit the redone step.
  Txn_Undo(file);
  Txn_Redo(file);
  DB_Commit(file);
  EXPECT_EQ(DB_GetMode(file), kModeClean);
  for (std::uint32_t page = 0; page < 100; ++page) ASSERT_EQ(ReadPage(file, kPageInd, page), 2);
  // The object storage's commit writes down the object counter it saved (its own tests follow
  // that field).
  const std::string stored = Stored(file);
  std::memcpy(expect.data() + kGdObjectIdSaved.offset, stored.data() + kGdObjectIdSaved.offset,
              kGdObjectIdSaved.size);
  EXPECT_EQ(stored, expect);
  DB_Close(file);
}

TEST_F(TransactionTest, CommitWhileUndoneDiscardsTheStep) {
  UsePool(64);
  const std::string path = Path("discard.gvx");
  FamilyFile* file = DB_CreateDefault(path.c_str());
  for (std::uint32_t page = 0; page < 10; ++page) WritePage(file, kPageAux, page, 1);
  DB_Commit(file);
  // Goes past both the 10 committed pages and the 64 frames, so the commit has spilled pages and
  // pages beyond the stream's end to throw away.
  for (std::uint32_t page = 0; page < 120; ++page) WritePage(file, kPageAux, page, 7);
  Txn_Undo(file);
  DB_Commit(file);
  EXPECT_EQ(DB_GetMode(file), kModeClean);
  EXPECT_EQ(ContextFrames(file), 3);
  EXPECT_TRUE(DB_SpillIsEmpty(file));
  EXPECT_EQ(Stream_GetSize(file, DB_GetStream(file, kPageSpillList)), 0u);
  EXPECT_EQ(Stream_GetSize(file, DB_GetStream(file, kPageAux)), 10u * kPageSize);
  EXPECT_TRUE(Cache_Check(0));
  DB_Close(file);
  file = DB_OpenPath(path.c_str(), nullptr);
  for (std::uint32_t page = 0; page < 10; ++page) EXPECT_EQ(ReadPage(file, kPageAux, page), 1);
  DB_Close(file);
}

TEST_F(TransactionTest, RollBackReturnsToTheLastCommit) {
  UsePool(64);
  FamilyFile* file = DB_CreateDefault(Path("rollback.gvx").c_str());
  for (std::uint32_t page = 0; page < 10; ++page) WritePage(file, kPageAux, page, 1);
  Le_Put32(DB_Image(file), kGdBlockCount.offset, 640);
  DB_Commit(file);
  const std::string committed = Stored(file);
  for (std::uint32_t page = 0; page < 150; ++page) WritePage(file, kPageAux, page, 3);
  Le_Put32(DB_Image(file), kGdBlockCount.offset, 9600);
  // Ends in the clean mode, not the undone one, so no redo can bring the step back.
  Txn_RollBack(file);
  EXPECT_EQ(DB_GetMode(file), kModeClean);
  EXPECT_EQ(Stored(file), committed);
  for (std::uint32_t page = 0; page < 10; ++page) EXPECT_EQ(ReadPage(file, kPageAux, page), 1);
  EXPECT_EQ(Stream_GetSize(file, DB_GetStream(file, kPageAux)), 10u * kPageSize);
  EXPECT_TRUE(Cache_Check(0));
  DB_Close(file);
}

TEST_F(TransactionTest, HeldCommitsWaitAndMakeOneStep) {
  FamilyFile* file = DB_CreateDefault(Path("held.gvx").c_str());
  WritePage(file, kPageAux, 0, 5);
  WritePage(file, kPageAux, 1, 5);
  DB_Commit(file);
  DB_SetNoUndo(file, 1);
  // A hold set with 1 reads back as -1, so compare with 0 to learn whether one is on.
  EXPECT_EQ(DB_GetNoUndo(file), -1);
  WritePage(file, kPageAux, 0, 1);
  // The held commit leaves page 0 in the pending step, so the writes before and after it are
  // undone together.
  DB_Commit(file);
  EXPECT_EQ(DB_GetMode(file), kModeChanged);  // nothing happened
  WritePage(file, kPageAux, 1, 1);
  Txn_Undo(file);  // the held step is undone as one, and the hold ends
  EXPECT_EQ(DB_GetNoUndo(file), 0);
  EXPECT_EQ(ReadPage(file, kPageAux, 0), 5);
  EXPECT_EQ(ReadPage(file, kPageAux, 1), 5);
  Txn_Redo(file);
  DB_Commit(file);
  EXPECT_EQ(DB_GetMode(file), kModeClean);
  EXPECT_EQ(ReadPage(file, kPageAux, 1), 1);
  DB_Close(file);
}

TEST_F(TransactionTest, GuardedCommitOnlyWhenThePoolOverflowed) {
  UsePool(64);
  FamilyFile* file = DB_CreateDefault(Path("guarded.gvx").c_str());
  WritePage(file, kPageAux, 0, 1);
  // With nothing spilled the step stays pending and can still be undone.
  DB_CommitGuarded(file);
  EXPECT_EQ(DB_GetMode(file), kModeChanged);
  // One hundred changed pages in 64 frames force a spill, the condition on which the guarded
  // commit goes ahead.
  for (std::uint32_t page = 1; page < 100; ++page) WritePage(file, kPageAux, page, 1);
  ASSERT_FALSE(DB_SpillIsEmpty(file));
  DB_CommitGuarded(file);
  EXPECT_EQ(DB_GetMode(file), kModeClean);
  DB_Close(file);
}

}  // namespace
