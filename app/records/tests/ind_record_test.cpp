/*
 * Checks the life of an individual's 128-byte record: creating one or a run of them, deleting,
 * undoing, committing, trimming sub-records, telling a blank individual from a used one, and
 * upgrading the flag word. Ids come from a free list threaded through the records themselves. A
 * deletion goes first to a separate deleted list, which a commit moves to the front of the free
 * list, so the order of Ind_Delete, Txn_Undo and DB_Commit matters. The tests share the fixture's
 * file_ and often write header or record words directly to stage a state. FullIndividualTest adds
 * helpers that give one record blocks, chains and citations to own.
 */
#include "app/records/ind_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "app/names/citation.h"
#include "app/names/master_source.h"
#include "app/records/birth_index.h"
#include "app/records/data_hooks.h"
#include "app/records/fact_types.h"
#include "app/records/fact_values.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/name_index.h"
#include "app/records/tests/support/ind_fixture.h"
#include "app/records/tests/support/scoped_hook.h"
#include "app/store/block.h"
#include "app/store/chain.h"
#include "app/store/family_file_internal.h"
#include "app/store/general_db.h"
#include "app/store/module_hooks.h"
#include "app/store/transaction.h"
#include "platform/le_bytes.h"
#include "wrapper/string_res.h"

namespace {

// Both ends are included: Range(2, 31) holds 30 ids. The size is unsigned, so last must not be
// smaller than first - 1.
std::vector<std::uint32_t> Range(std::uint32_t first, std::uint32_t last) {
  std::vector<std::uint32_t> ids(last - first + 1);
  std::iota(ids.begin(), ids.end(), first);
  return ids;
}

// The hook is a plain function and can capture nothing, so the watch that should fire is passed to
// it through this global.
int g_fire_watch = 0;
int FireWatch(int watch) { return watch == g_fire_watch ? 1 : 0; }

// Storage grows by pages of 32 records. Id 0 is never handed out, so the first page gives ids 1 to
// 31 and the limit, one past the last id, becomes 32.
TEST_F(IndRecordTest, TheFirstIndividualOfANewFileIsOneWithTheNewRecord) {
  EXPECT_EQ(Ind_Limit(file_), 0u);
  EXPECT_EQ(Ind_Create(file_), 1u);
  const unsigned char* record = Ind_RecordAddress(file_, 1, 0);
  unsigned char expected[kIndRecordSize] = {};
  // A new record is zero except for three fields. The value 2 is the empty date, so a birth or
  // death date of 0 would not match.
  Le_Put32(expected, kIndBirthDate.offset, 2);
  Le_Put32(expected, kIndDeathDate.offset, 2);
  // 0x0486 sets bits 1 and 2 (calendar and books), and puts a 1 in each of the two parent
  // relations, bits 7-9 and bits 10-12.
  Le_Put16(expected, kIndFlags.offset, 0x0486);
  EXPECT_EQ(std::memcmp(record, expected, kIndRecordSize), 0);
  EXPECT_EQ(Ind_Limit(file_), 32u);
  EXPECT_EQ(Ind_InUseCount(file_), 1u);
  EXPECT_EQ(FreeList(), Range(2, 31));
  for (std::uint32_t id : Range(2, 31)) EXPECT_TRUE(FlagsOf(id) & kIndFlagDeleted) << id;

  // The free list is used up in ascending order before the store grows, so the 32nd creation is
  // the one that adds a page.
  for (std::uint32_t id = 2; id <= 31; ++id) ASSERT_EQ(Ind_Create(file_), id);
  EXPECT_EQ(Ind_Create(file_), 32u);  // the second page
  EXPECT_EQ(Ind_Limit(file_), 64u);
  EXPECT_EQ(FreeList(), Range(33, 63));
  EXPECT_EQ(Ind_StoreSize(file_), 64u * 128u);

  // After the reopen the count, the free list and the flags must all come from the file and not
  // from memory.
  Reopen();
  EXPECT_EQ(Ind_InUseCount(file_), 32u);
  EXPECT_EQ(FreeList(), Range(33, 63));
  EXPECT_EQ(FlagsOf(32), 0x0486);
}

// A run needs consecutive ids, so it is taken from the limit upwards and does not use free slots,
// even when there are enough of them. On an empty file it starts at 1, because 0 is not an id.
TEST_F(IndRecordTest, RunsOfIndividualsStartAtTheLimitAndLeaveTheirPageFree) {
  EXPECT_EQ(Ind_CreateMany(file_, 0), 0u);
  EXPECT_EQ(Ind_CreateMany(file_, 5), 1u);
  EXPECT_EQ(Ind_InUseCount(file_), 5u);
  EXPECT_EQ(FreeList(), Range(6, 31));
  for (std::uint32_t id : Range(1, 5)) EXPECT_EQ(FlagsOf(id), 0x0486) << id;

  // The rest of a run's last page joins the end of the free list.
  EXPECT_EQ(Ind_CreateMany(file_, 40), 32u);
  // The 40 ids are 32 to 71. They end inside the page 64 to 95, so the limit rises to 96 and 72 to
  // 95 are left over.
  EXPECT_EQ(Ind_Limit(file_), 96u);
  std::vector<std::uint32_t> free = Range(6, 31);
  for (std::uint32_t id : Range(72, 95)) free.push_back(id);
  EXPECT_EQ(FreeList(), free);
  EXPECT_EQ(Ind_InUseCount(file_), 45u);

  // A run that fills its pages exactly leaves nothing free.
  for (std::size_t i = 0; i < free.size(); ++i) Ind_Create(file_);
  // The loop above used all 50 free slots (26 + 24). The run then takes 96 to 159, exactly two
  // pages, and the limit becomes 160.
  EXPECT_EQ(Ind_CreateMany(file_, 64), 96u);
  EXPECT_EQ(Ind_Limit(file_), 160u);
  EXPECT_TRUE(FreeList().empty());
}

// Until the commit a deleted id stays off the free list, so its record is not overwritten while
// the deletion can still be undone.
TEST_F(IndRecordTest, ADeletedIdIsHandedOutAgainOnlyAfterTheNextCommit) {
  for (int i = 0; i < 3; ++i) Ind_Create(file_);
  DB_Commit(file_);
  Ind_Delete(file_, 2);
  EXPECT_FALSE(Ind_IsLive(file_, 2));
  EXPECT_EQ(Ind_InUseCount(file_), 2u);
  EXPECT_EQ(DeletedList(), std::vector<std::uint32_t>{2});
  // Id 2 is on the deleted list only, so the next free slot, 4, is used.
  EXPECT_EQ(Ind_Create(file_), 4u);
  Ind_Delete(file_, 2);  // a second deletion changes nothing
  // Id 0 names no individual. Deleting it leaves the lists and the count alone instead of raising
  // an error.
  Ind_Delete(file_, 0);
  EXPECT_EQ(DeletedList(), std::vector<std::uint32_t>{2});
  EXPECT_EQ(Ind_InUseCount(file_), 3u);

  DB_Commit(file_);
  EXPECT_TRUE(DeletedList().empty());
  // The released id goes in front of 5 to 31, so it is the next one handed out.
  EXPECT_EQ(FreeList().front(), 2u);
  EXPECT_EQ(Ind_Create(file_), 2u);
  EXPECT_EQ(FreeList(), Range(5, 31));
}

// The deleted list has to follow undo and redo. If an undone deletion stayed on it, the commit
// would free a live record; if a redone one were missing, its slot would never be released.
TEST_F(IndRecordTest, AnUndoneDeletionIsForgottenAndARedoneOneReleasedAtCommit) {
  for (int i = 0; i < 3; ++i) Ind_Create(file_);
  DB_Commit(file_);

  Ind_Delete(file_, 2);
  Txn_Undo(file_);
  EXPECT_TRUE(Ind_IsLive(file_, 2));
  EXPECT_EQ(Ind_InUseCount(file_), 3u);
  DB_Commit(file_);  // discards the undone step and its deleted list
  EXPECT_TRUE(Ind_IsLive(file_, 2));
  // Id 2 is absent from the free list: the commit released nothing, and 4 to 31 are the slots that
  // were never used.
  EXPECT_EQ(FreeList(), Range(4, 31));
  EXPECT_EQ(Ind_GetDeletedHead(file_), 0u);

  Ind_Delete(file_, 3);
  Txn_Undo(file_);
  Txn_Redo(file_);
  EXPECT_EQ(DeletedList(), std::vector<std::uint32_t>{3});
  DB_Commit(file_);
  EXPECT_EQ(FreeList().front(), 3u);
  Reopen();
  EXPECT_FALSE(Ind_IsLive(file_, 3));
  EXPECT_EQ(Ind_Create(file_), 3u);
}

TEST_F(IndRecordTest, AStaleDeletedListNeverFreesALiveRecord) {
  for (int i = 0; i < 3; ++i) Ind_Create(file_);
  DB_Commit(file_);
  // The deleted list in memory names a record that is live again (as after an undo that a
  // change outside any step followed).
  Runtime(file_)->deleted_head = 2;
  // The new deletion is linked in front of the stale head, so the list reads 3, 2 and the commit
  // meets the live record 2 while walking it.
  Ind_Delete(file_, 3);
  EXPECT_EQ(Ind_GetNextFree(file_, 3, IND_NEXT_FREE), 2u);
  DB_Commit(file_);
  EXPECT_TRUE(Ind_IsLive(file_, 2));
  EXPECT_EQ(Ind_InUseCount(file_), 2u);
  // Record 3 is released and now links to 4, not to 2. The live record was skipped and the count
  // of 2 covers records 1 and 2.
  EXPECT_EQ(FreeList(), Range(3, 31));
}

// Each refusal must come before any counter is touched, so the header is compared with the staged
// values after the error.
TEST_F(IndRecordTest, AFullFileRefusesNewIndividualsAndChangesNothing) {
  Ind_Create(file_);
  const struct {
    const char* what;
    std::uint32_t in_use;
    std::uint32_t limit;
    std::uint32_t free_head;
    int watch;
  } cases[] = {
      {"in use at the most", kIndMaxCount, 32, 2, 0},
      {"no free slot and the limit at the most", 5, kIndMaxCount, 0, 0},
      {"the storage watch fires", 1, 32, 2, kWatchIndFull},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetHeader(kGdIndInUse.offset, c.in_use);
    SetHeader(kGdIndLimit.offset, c.limit);
    SetHeader(kGdIndFreeHead.offset, c.free_head);
    g_fire_watch = c.watch;
    // The hook is installed anew for each case. With a watch of 0 the first two cases have to fail
    // through the header values alone.
    const ScopedHook hit(Data_Hooks().HitCount_Hit, FireWatch);
    EXPECT_EQ(Raised([&] { Ind_Create(file_); }), kErrIndFull);
    EXPECT_EQ(Ind_InUseCount(file_), c.in_use);
    EXPECT_EQ(Ind_Limit(file_), c.limit);
    EXPECT_EQ(FreeHead(), c.free_head);
  }
  g_fire_watch = 0;
  // Puts the header back to one individual in one page, so that the two runs below are refused for
  // their size and not for values left by the last case.
  SetHeader(kGdIndInUse.offset, 1);
  SetHeader(kGdIndLimit.offset, 32);
  SetHeader(kGdIndFreeHead.offset, 2);
  // From a limit of 32 this run would end at kIndMaxCount + 1, one too many.
  EXPECT_EQ(Raised([&] { Ind_CreateMany(file_, kIndMaxCount - 31); }), kErrIndFull);
  // In 32 bits, 32 + 0xFFFFFFF0 wraps round to 16, which looks like a small limit. The check must
  // not be misled by that sum.
  EXPECT_EQ(Raised([&] { Ind_CreateMany(file_, 0xFFFFFFF0u); }), kErrIndFull);
  EXPECT_EQ(Ind_Limit(file_), 32u);
}

// Creation relies on the free head, the limit and the links, so a bad value in one of them could
// hand out a live record or reach outside the store. Each case spoils one word, expects
// kErrDbBadRecord from both ways of creating, and restores the word.
TEST_F(IndRecordTest, DamagedCountersAndLinksAreRefusedBeforeAnythingChanges) {
  for (int i = 0; i < 3; ++i) Ind_Create(file_);
  Ind_Delete(file_, 3);
  DB_Commit(file_);  // free list: 3, 4, 5 ... 31
  const struct {
    const char* what;
    std::uint32_t offset;  // of the header (below 128: of record 3)
    std::uint32_t value;
  } cases[] = {
      {"free head past the limit", kGdIndFreeHead.offset, 32},
      {"free head on a live record", kGdIndFreeHead.offset, 1},
      {"limit not whole pages", kGdIndLimit.offset, 40},
      {"limit far past the most", kGdIndLimit.offset, 0x40000000},
      {"a free link past the limit", kIndNextFree.offset, 500},
      {"a free link to a live record", kIndNextFree.offset, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::uint32_t saved;
    // One offset column serves two places: values below kIndRecordSize are fields of record 3, the
    // head of the free list, and larger ones are words of the file header.
    if (c.offset < kIndRecordSize) {
      saved = U32Of(3, c.offset);
      PutU32(3, c.offset, c.value);
    } else {
      saved = Le_Get32(DB_Image(file_), c.offset);
      SetHeader(c.offset, c.value);
    }
    EXPECT_EQ(Raised([&] { Ind_Create(file_); }), kErrDbBadRecord);
    // A run does not take ids from the free list, but it is refused as well: its leftover slots
    // are joined to the end of that list, so the list must be sound.
    EXPECT_EQ(Raised([&] { Ind_CreateMany(file_, 2); }), kErrDbBadRecord);
    EXPECT_EQ(Ind_InUseCount(file_), 2u);
    EXPECT_TRUE(Ind_IsLive(file_, 1));
    EXPECT_TRUE(Ind_IsLive(file_, 2));
    if (c.offset < kIndRecordSize) {
      PutU32(3, c.offset, saved);
    } else {
      SetHeader(c.offset, saved);
    }
  }
  // A free list that runs in a circle.
  PutU32(5, kIndNextFree.offset, 4);
  EXPECT_EQ(Raised([&] { Ind_CreateMany(file_, 2); }), kErrDbBadRecord);
  PutU32(5, kIndNextFree.offset, 6);
  // With the link restored the creation succeeds and returns 3, which shows that the refused calls
  // took nothing from the list.
  EXPECT_EQ(Ind_Create(file_), 3u);
}

// With a limit of 32, the largest id a link may hold is 31; 32 is refused. The link answers to the
// code IND_NEXT_FREE, and reading it with IND_DELETED gives 0.
TEST_F(IndRecordTest, NextFreeLinksAreBoundedByTheLimit) {
  Ind_Create(file_);
  EXPECT_EQ(Ind_GetNextFree(file_, 2, IND_NEXT_FREE), 3u);
  EXPECT_EQ(Ind_GetNextFree(file_, 2, IND_DELETED), 0u);
  Ind_SetNextFree(file_, 2, IND_NEXT_FREE, 31);
  EXPECT_EQ(Ind_GetNextFree(file_, 2, IND_NEXT_FREE), 31u);
  EXPECT_EQ(Raised([&] { Ind_SetNextFree(file_, 2, IND_NEXT_FREE, 32); }), kErrDbBadRecord);
  Ind_SetNextFree(file_, 2, IND_SEX, 5);  // another code stores nothing
  EXPECT_EQ(Ind_GetNextFree(file_, 2, IND_NEXT_FREE), 31u);
  g_fire_watch = kWatchBadNextFree;
  const ScopedHook hit(Data_Hooks().HitCount_Hit, FireWatch);
  // A link to 4 is within the limit, so only the watch fired by the hook can cause this refusal.
  EXPECT_EQ(Raised([&] { Ind_SetNextFree(file_, 2, IND_NEXT_FREE, 4); }), kErrDbBadRecord);
  // The same bounds hold for record addresses: 32 is the first id past the store, and 0 is never a
  // record.
  EXPECT_EQ(Raised([&] { Ind_RecordAddress(file_, 32, 0); }), kErrDbBadRecord);
  EXPECT_EQ(Raised([&] { Ind_RecordAddress(file_, 0, 0); }), kErrDbBadRecord);
}

// An individual with something in every sub-record, chain and list the record can point to.
class FullIndividualTest : public IndRecordTest {
 protected:
  void SetUp() override {
    IndRecordTest::SetUp();
    String_Initialize();
  }

  // Starting from a reference of 0, Chain_Write makes a new chain and stores its number in the
  // local variable. The caller must put that number in a record or block, or nothing will own the
  // chain.
  std::uint32_t Chain(std::uint32_t owner, std::uint16_t fc, std::uint32_t length = 120) {
    std::uint32_t reference = 0;
    std::vector<unsigned char> bytes(length, 0x5A);
    Chain_Write(file_, &reference, bytes.data(), 0, length, length, fc, owner);
    return reference;
  }
  std::uint32_t Attachment(std::uint32_t owner, std::uint8_t owner_kind = 0) {
    const std::uint32_t n = Block_Alloc(file_, AUX_ATTCH, owner, 0);
    unsigned char* block = Block_Get(file_, n, 1);
    // The low bits of byte 30 tell what kind of owner the number in kBlockOwner refers to: 0 for
    // an individual, 1 for a marriage. Ind_Delete compares both with the record being deleted.
    Le_Put8(block, 30, std::uint8_t(0x50 | owner_kind));
    Le_Put32(block, kBlockOwner, owner);
    return n;
  }
  std::uint32_t Group(std::uint32_t id, std::uint16_t code) {
    return Block_Alloc(file_, code, id, 0);
  }
  void PutBlock(std::uint32_t block, std::uint32_t at, std::uint32_t value) {
    Le_Put32(Block_Get(file_, block, 1), at, value);
  }
  // The fixed citation fields: facts 0-14, the cause of death, the medical text and the name.
  static std::vector<FIELDCODE> CitationFields() {
    std::vector<FIELDCODE> codes;
    for (unsigned code = IND_SOURCE_0; code <= IND_SOURCE_14; ++code) codes.push_back(code);
    for (FIELDCODE code : {IND_DEATH_CAUSE_SOURCE, IND_MEDICAL_SOURCE, IND_NAME_SOURCE})
      codes.push_back(code);
    return codes;
  }
  std::uint32_t Uses() const { return MasterSource_PeekUseCount(file_, source_); }

  std::uint32_t source_ = 0;

  // Fills every reference of individual id; the attachment list holds the given ids.
  void Fill(std::uint32_t id, const std::vector<std::uint32_t>& attachments, bool alias) {
    const std::uint32_t a = Group(id, IND_GROUP_A);
    // Group A begins with seven date words, so its line words lie at 28, 32 and so on up to 52.
    // Group B has six date words, which puts its seven lines at 24 to 48.
    for (int i = 0; i < 7; ++i) PutBlock(a, 28 + 4 * i, Chain(id, IND_LINE_2));
    const std::uint32_t b = Group(id, IND_GROUP_B);
    for (int i = 0; i < 7; ++i) PutBlock(b, 24 + 4 * i, Chain(id, IND_LINE_9));
    const std::uint32_t c = Group(id, IND_GROUP_C);
    PutBlock(c, 52, Chain(id, IND_ID, 48));
    const std::uint32_t d = Group(id, IND_GROUP_D);
    for (std::uint32_t at : {8u, 16u}) PutBlock(d, at, Chain(id, IND_GROUP_D));
    const std::uint32_t e = Group(id, IND_GROUP_E);
    // One character is enough to make the alias count. It is written straight into the block, so
    // the name index knows nothing of it until Ind_IndexInsert is called.
    if (alias) Le_Put16(Block_Get(file_, e, 1), kGroupEAlias + 8, u'A');
    for (std::uint32_t at : {0u, 50u, 54u}) PutBlock(e, at, Chain(id, IND_GROUP_E));
    const std::uint32_t h = Group(id, IND_GROUP_H);
    PutBlock(h, 0, Group(id, IND_GROUP_I));
    PutBlock(h, 4, Group(id, IND_GROUP_J));
    for (const auto& [field, block] : {std::pair{kIndGroupA, a},
                                       {kIndGroupB, b},
                                       {kIndGroupC, c},
                                       {kIndGroupD, d},
                                       {kIndGroupE, e},
                                       {kIndGroupH, h}}) {
      PutU32(id, field.offset, block);
    }
    for (const IndField& f :
         {kIndBirthPlace, kIndDeathPlace, kIndAddress, kIndNameOverflow, kIndGroupG}) {
      PutU32(id, f.offset, Chain(id, IND_NAME));
    }
    // Every citation field holds a citation of the master source (the citation layer's lists).
    for (FIELDCODE code : CitationFields()) {
      // A failed ASSERT leaves Fill but not the test that called it: the attachment list is then
      // not written and the caller goes on.
      ASSERT_TRUE(Citation_SetInd(file_, id, code, source_, u"", u"", u"note", u"", 0, 0,
                                  kCitationListGeneral));
    }
    // The attachment list is a chain of 4-byte little-endian block numbers, entry i at byte 4 * i.
    std::vector<unsigned char> list(attachments.size() * 4);
    for (std::size_t i = 0; i < attachments.size(); ++i)
      Le_Put32(list.data(), 4 * i, attachments[i]);
    std::uint32_t reference = 0;
    const std::uint32_t length = std::uint32_t(list.size());
    Chain_Write(file_, &reference, list.data(), 0, length, length, IND_ATTCHS, id);
    PutU32(id, kIndAttachList.offset, reference);
  }
};

TEST_F(FullIndividualTest, DeletingReleasesEverythingTheIndividualOwns) {
  const std::uint32_t id = Ind_Create(file_);
  const std::uint32_t other = Ind_Create(file_);
  EXPECT_EQ(NameIndex_GetCount(file_, 0), 2u);
  EXPECT_EQ(BirthIndex_GetCount(file_, 0), 2u);
  source_ = MasterSource_Create(file_, 0);
  const FIELDCODE hobby = Fact_FindOrDefineInd(file_, "Hobby", 1, 1);
  // Counted after the master source and the fact definition were made, because those belong to the
  // file and outlive the individual. Everything allocated from here on has to be gone after the
  // deletion.
  const std::uint32_t blocks = Block_GetUsed(file_);
  const std::uint32_t note = Attachment(id);
  const std::uint32_t scrap = Attachment(id);
  // Entries 2-9 are preferred copies of scrapbook entries: not deleted on their own.
  std::vector<std::uint32_t> list = {note, scrap, 0, 0, 0, 0, 0, 0, 0, scrap, 0};
  Fill(id, list, /*alias=*/true);
  Le_Put32(Ind_RecordAddress(file_, id, 1), kIndParentFamily.offset, 77);
  Ind_IndexInsert(file_, id, 1);  // the alias written above
  Ind_SetFactLineEx(file_, id, hobby, u"Chess", 0);
  Ind_SetFlag(file_, id, IND_TEMP_1, 1);
  EXPECT_EQ(NameIndex_GetCount(file_, 0), 3u) << "the name and the alias of id, other's name";
  EXPECT_EQ(Uses(), 18u);
  static std::vector<std::uint32_t> kithseek;
  // The list is static so that the hook, a lambda without captures, can reach it. It therefore
  // keeps its content if the test runs twice in one process and has to be cleared.
  kithseek.clear();
  const ScopedHook cache(Data_Hooks().KsFile_ClearMatchFlags,
                         [](FamilyFile*, std::uint32_t ind) { kithseek.push_back(ind); });

  Ind_Delete(file_, id);
  EXPECT_EQ(Block_GetUsed(file_), blocks) << "the fact record and every chain are gone";
  // Citations are freed by the citation layer (15 + 2 + the name's): their uses go with them.
  EXPECT_EQ(Uses(), 0u);
  EXPECT_EQ(FieldRef_IndHasRecord(file_, id), 0);
  EXPECT_EQ(Ind_GetFlag(file_, id, IND_TEMP_1), 0u) << "the mark is cleared";
  EXPECT_EQ(NameIndex_GetCount(file_, 0), 1u) << "both keys of id left the name index";
  EXPECT_EQ(BirthIndex_GetCount(file_, 0), 1u);
  // The one key left belongs to the other individual, so the deletion removed the right keys and
  // not merely the right number.
  EXPECT_EQ(NameIndex_GetAt(file_, 0, 0, nullptr), other);
  EXPECT_TRUE(Block_IsFree(file_, scrap)) << "the scrapbook entry went with its owner";
  EXPECT_TRUE(Block_IsFree(file_, note));
  EXPECT_EQ(kithseek, (std::vector<std::uint32_t>{id}));
  EXPECT_EQ(Ind_InUseCount(file_), 1u);
  // Dates, links and the name stay; nothing names a freed block.
  EXPECT_EQ(U32Of(id, kIndBirthDate.offset), 2u);
  EXPECT_EQ(U32Of(id, kIndParentFamily.offset), 77u);
  for (const IndField& f : {kIndBirthPlace, kIndAddress, kIndNameOverflow, kIndGroupA, kIndGroupE,
                            kIndGroupG, kIndGroupH}) {
    EXPECT_EQ(U32Of(id, f.offset), 0u) << f.offset;
  }
  EXPECT_TRUE(Ind_IsLive(file_, other));

  // Without an alias only the name's keys go.
  Fill(other, {}, /*alias=*/false);
  Ind_Delete(file_, other);
  EXPECT_EQ(NameIndex_GetCount(file_, 0), 0u);
  EXPECT_EQ(BirthIndex_GetCount(file_, 0), 0u);
  EXPECT_EQ(Uses(), 0u);
  EXPECT_EQ(Block_GetUsed(file_), blocks);
}

// An attachment may be freed only by its owner, so a list that names someone else's block is
// treated as damage and the whole deletion is refused.
TEST_F(FullIndividualTest, AnAttachmentOfAnotherOwnerStopsTheDeletion) {
  const std::uint32_t id = Ind_Create(file_);
  const std::uint32_t other = Ind_Create(file_);
  const struct {
    const char* what;
    std::uint32_t owner;
    std::uint8_t owner_kind;
  } cases[] = {{"another individual", other, 0}, {"a marriage", id, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint32_t> list(10, 0);
    // Entry 9 is one of the preferred copies, which deletion does not free. Its owner is checked
    // all the same.
    list[9] = Attachment(c.owner, c.owner_kind);
    PutU32(id, kIndAttachList.offset, 0);
    std::uint32_t reference = 0;
    std::vector<unsigned char> bytes(40);
    Le_Put32(bytes.data(), 36, list[9]);
    Chain_Write(file_, &reference, bytes.data(), 0, 40, 40, IND_ATTCHS, id);
    PutU32(id, kIndAttachList.offset, reference);
    EXPECT_EQ(Raised([&] { Ind_Delete(file_, id); }), kErrDbBadRecord);
    // The refusal comes before the record changes: it stays live, is still counted and is not on
    // the deleted list.
    EXPECT_TRUE(Ind_IsLive(file_, id));
    EXPECT_EQ(Ind_InUseCount(file_), 2u);
    EXPECT_EQ(Ind_GetDeletedHead(file_), 0u);
  }
  // A block that is no attachment at all.
  std::vector<unsigned char> bytes(4);
  Le_Put32(bytes.data(), 0, Group(id, IND_GROUP_A));
  std::uint32_t reference = 0;
  Chain_Write(file_, &reference, bytes.data(), 0, 4, 4, IND_ATTCHS, id);
  PutU32(id, kIndAttachList.offset, reference);
  EXPECT_EQ(Raised([&] { Ind_Delete(file_, id); }), kErrDbBadRecord);
}

// The kind of a block is checked before it is freed as a sub-record. Otherwise a wrong reference
// in the record would destroy a marriage.
TEST_F(FullIndividualTest, ASubRecordReferenceToABlockOfAnotherKindIsRefused) {
  const std::uint32_t id = Ind_Create(file_);
  const std::uint32_t marriage = Block_Alloc(file_, AUX_MRG, 0, 9);
  PutU32(id, kIndGroupC.offset, marriage);
  EXPECT_EQ(Raised([&] { Ind_Delete(file_, id); }), kErrDbBadRecord);
  EXPECT_EQ(Block_GetFieldCode(file_, marriage, AUX_FIELDCODE), AUX_MRG);  // still there
}

// A sub-record is kept while at least one of its words holds something. Trimming an empty one
// frees the block and sets the reference to 0, so that the record does not name a freed block.
TEST_F(FullIndividualTest, EmptySubRecordsAreReleased) {
  const std::uint32_t id = Ind_Create(file_);
  const std::uint32_t blocks = Block_GetUsed(file_);
  // Group A: 7 date words (2 = none) and 7 line words.
  const std::uint32_t a = Group(id, IND_GROUP_A);
  for (int i = 0; i < 7; ++i) PutBlock(a, 4 * i, 2);
  PutBlock(a, 8, 0x12345);  // a date
  PutU32(id, kIndGroupA.offset, a);
  Ind_TrimGroup(file_, id, IND_GROUP_A);
  EXPECT_EQ(Ind_GetGroupRef(file_, id, IND_GROUP_A), a);
  PutBlock(a, 8, 2);  // the last date set back to empty
  Ind_TrimGroup(file_, id, IND_GROUP_A);
  EXPECT_EQ(U32Of(id, kIndGroupA.offset), 0u);

  // Group D: a height of -0.0 is no height; a reference number is something.
  const std::uint32_t d = Group(id, IND_GROUP_D);
  PutU32(id, kIndGroupD.offset, d);
  Le_Put16(Block_Get(file_, d, 1), kGroupDRefNum, u'7');
  Ind_TrimGroup(file_, id, IND_GROUP_D);
  EXPECT_EQ(Ind_GetGroupRef(file_, id, IND_GROUP_D), d);
  Le_Put16(Block_Get(file_, d, 1), kGroupDRefNum, 0);
  // Only the sign bit is set. As a number this equals 0, but a test of the raw bits would find
  // something and keep the group.
  PutBlock(d, kGroupDHeight, 0x80000000u);
  Ind_TrimGroup(file_, id, IND_GROUP_D);
  EXPECT_EQ(Ind_GetGroupRef(file_, id, IND_GROUP_D), 0u);

  // H goes after I and J, and only when it names neither nor a fact record.
  const std::uint32_t h = Group(id, IND_GROUP_H);
  const std::uint32_t i = Group(id, IND_GROUP_I);
  const std::uint32_t j = Group(id, IND_GROUP_J);
  PutBlock(h, 0, i);
  PutBlock(h, 4, j);
  PutBlock(j, 4, 99);
  PutU32(id, kIndGroupH.offset, h);
  Ind_TrimGroupH(file_, id);
  EXPECT_EQ(Le_Get32(Block_Get(file_, h, 0), 0), 0u);
  EXPECT_EQ(Le_Get32(Block_Get(file_, h, 0), 4), j);
  EXPECT_EQ(Ind_GetGroupRef(file_, id, IND_GROUP_H), h);
  PutBlock(j, 4, 0);
  Ind_TrimGroupH(file_, id);
  EXPECT_EQ(Ind_GetGroupRef(file_, id, IND_GROUP_H), 0u);
  EXPECT_EQ(Block_GetUsed(file_), blocks);

  // Groups that are not sub-records, and an absent one, change nothing.
  Ind_TrimGroup(file_, id, IND_GROUP_G);
  Ind_TrimGroup(file_, id, IND_SEX);
  Ind_TrimGroup(file_, id, IND_GROUP_B);
}

// Blank is judged by content: a default flag, an empty date or an allocated but empty group does
// not count as data. Each case changes a fresh individual, so the changes do not add up.
TEST_F(FullIndividualTest, ANewIndividualIsBlankUntilItHoldsMore) {
  const struct {
    const char* what;
    std::function<void(std::uint32_t)> change;
    int not_blank;
  } cases[] = {
      {"new", [&](std::uint32_t) {}, 0},
      {"no calendar",
       [&](std::uint32_t id) {
         // Clears bit 1 of 0x0486. Leaving the calendar counts as a change, while clearing bit 2
         // in the next case does not.
         Le_Put16(Ind_RecordAddress(file_, id, 1), kIndFlags.offset, 0x0484);
       },
       1},
      {"out of books",  // the main view shows it: still blank
       [&](std::uint32_t id) {
         Le_Put16(Ind_RecordAddress(file_, id, 1), kIndFlags.offset, 0x0482);
       },
       0},
      {"adopted by the father",
       [&](std::uint32_t id) {
         // 0x0506 differs from 0x0486 only in bits 7-9, the relation to the father, which goes
         // from 1 to 2.
         Le_Put16(Ind_RecordAddress(file_, id, 1), kIndFlags.offset, 0x0506);
       },
       1},
      {"a name format", [&](std::uint32_t id) { PutU32(id, kIndNumbers.offset, 1u << 7); }, 1},
      {"a preferred marriage", [&](std::uint32_t id) { PutU32(id, kIndNumbers.offset, 1); }, 0},
      {"an empty group B",
       [&](std::uint32_t id) {
         const std::uint32_t b = Group(id, IND_GROUP_B);
         for (int i = 0; i < 6; ++i) PutBlock(b, 4 * i, 2);
         PutBlock(b, 52, 9);  // the name's citations are not looked at
         PutU32(id, kIndGroupB.offset, b);
       },
       0},
      {"a height",
       [&](std::uint32_t id) {
         const std::uint32_t d = Group(id, IND_GROUP_D);
         PutBlock(d, kGroupDHeight, 0x42C80000u);  // 100.0
         PutU32(id, kIndGroupD.offset, d);
       },
       1},
      {"a note",
       [&](std::uint32_t id) {
         std::uint32_t reference = 0;
         // Block 7 need not be an attachment: an entry in the list is enough to make the
         // individual not blank.
         unsigned char entry[4] = {7, 0, 0, 0};
         Chain_Write(file_, &reference, entry, 0, 4, 4, IND_ATTCHS, id);
         PutU32(id, kIndAttachList.offset, reference);
       },
       1},
      {"a fact record",
       [&](std::uint32_t id) {
         FactValue value;
         value.date_low = 1900u << 16 | kDateExact;
         FactValue_WriteInd(file_, id, IND_DATE_3, 1, value);  // a second burial date
       },
       1},
  };
  for (const auto& c : cases) {
    const std::uint32_t id = Ind_Create(file_);
    c.change(id);
    EXPECT_EQ(Ind_IsNotBlank(file_, id), c.not_blank) << c.what;
  }
  // The fact labelled by string 18506 is the built-in burial: a recorded burial is data, as is
  // any other fact.
  String_Initialize();
  const std::uint32_t id = Ind_Create(file_);
  constexpr unsigned kBurialLabel = 18506;
  // The label leads to the built-in fact instead of defining a new one, which the assertion
  // checks. The lookup stores nothing in the individual, so it is still blank afterwards.
  const FIELDCODE burial = Fact_FindOrDefineInd(file_, String_Load(kBurialLabel), 1, 1);
  ASSERT_EQ(burial, FIELDCODE(IND_DATE_3));
  EXPECT_EQ(Ind_IsNotBlank(file_, id), 0);
  Ind_SetFactLineEx(file_, id, IND_LINE_3, u"Frogmore", 0);
  EXPECT_EQ(Ind_IsNotBlank(file_, id), 1);
  const std::uint32_t hobbyist = Ind_Create(file_);
  Ind_SetFactLineEx(file_, hobbyist, Fact_FindOrDefineInd(file_, "Hobby", 1, 1), u"Chess", 0);
  EXPECT_EQ(Ind_IsNotBlank(file_, hobbyist), 1);
}

// The values 101 to 107 all differ, so a code mapped to the wrong field would show. They are not
// real blocks: the reference is stored as a plain number.
TEST_F(IndRecordTest, GroupReferencesByCode) {
  const std::uint32_t id = Ind_Create(file_);
  const struct {
    unsigned code;
    IndField field;
  } cases[] = {{IND_GROUP_A, kIndGroupA}, {IND_GROUP_B, kIndGroupB}, {IND_GROUP_C, kIndGroupC},
               {IND_GROUP_D, kIndGroupD}, {IND_GROUP_E, kIndGroupE}, {IND_GROUP_G, kIndGroupG},
               {IND_GROUP_H, kIndGroupH}};
  std::uint32_t value = 100;
  for (const auto& c : cases) {
    Ind_SetGroupRef(file_, id, c.code, ++value);
    EXPECT_EQ(U32Of(id, c.field.offset), value);
    EXPECT_EQ(Ind_GetGroupRef(file_, id, c.code), value);
  }
  // Codes without a reference field in the record are ignored when set, and F and IND_NAME read as
  // 0.
  Ind_SetGroupRef(file_, id, IND_GROUP_F, 5);
  Ind_SetGroupRef(file_, id, IND_GROUP_I, 5);
  EXPECT_EQ(Ind_GetGroupRef(file_, id, IND_GROUP_F), 0u);
  EXPECT_EQ(Ind_GetGroupRef(file_, id, IND_NAME), 0u);
}

// The upgrade widens each parent relation from two bits to three, which pushes the higher bits up.
// For the mother, 3 in bits 9-10 is 0x0600 and becomes 3 in bits 10-12, 0x0C00.
TEST_F(IndRecordTest, TheFlagWordUpgradeSpreadsTheOldBits) {
  Ind_CreateMany(file_, 3);
  Ind_Delete(file_, 3);
  const struct {
    std::uint16_t old_word;
    std::uint16_t new_word;
  } cases[] = {
      {0x0001, 0x4001},  // bit 0 is copied into bit 14
      {0x0180, 0x0180},  // relation 3 to the father: bits 7-8 into 7-9
      {0x0600, 0x0C00},  // relation 3 to the mother: bits 9-10 into 10-12
      {0x0800, 0x2000},  // the common group: bit 11 into 13
      {0x0066, 0x0066},  // bits 1-6 stay
  };
  for (const auto& c : cases) {
    // The old word is written again for each case because the upgrade cannot be repeated on its
    // own result: by these rules 0x0C00 would next become 0x2800.
    Le_Put16(Ind_RecordAddress(file_, 1, 1), kIndFlags.offset, c.old_word);
    // Read just before the upgrade, which must leave the word of a deleted record as it is.
    const std::uint16_t deleted = FlagsOf(3);
    Store_Hooks().Ind_UpgradeFlagWord(file_);
    EXPECT_EQ(FlagsOf(1), c.new_word) << std::hex << c.old_word;
    EXPECT_EQ(FlagsOf(3), deleted);
  }
}

}  // namespace
