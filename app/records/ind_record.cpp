#include "app/records/ind_record.h"

#include <cstring>
#include <vector>

#include "app/names/citation.h"
#include "app/names/stored_name.h"
#include "app/records/birth_index.h"
#include "app/records/data_hooks.h"
#include "app/records/fact_values.h"
#include "app/records/ind_flags.h"
#include "app/records/name_index.h"
#include "app/store/attachment.h"
#include "app/store/block.h"
#include "app/store/chain.h"
#include "app/store/family_file_internal.h"
#include "app/store/general_db.h"
#include "app/store/module_hooks.h"
#include "app/store/page_pool.h"
#include "platform/le_bytes.h"
#include "wrapper/error.h"

namespace {

// The most slots a file may have: Ind_CreateMany may take the limit a page past the most
// individuals, never further.
constexpr std::uint32_t kLimitCeiling =
    (kIndMaxCount / kIndRecordsPerPage + 1) * kIndRecordsPerPage;

// Positions 2-9 of an attachment list are the preferred pictures: copies of scrapbook entries
// that the deletion of the scrapbook entries takes care of.
constexpr std::uint32_t kFirstPreferred = 2;
constexpr std::uint32_t kLastPreferred = 9;

[[noreturn]] void Damaged(FamilyFile* file, std::uint32_t n) { DB_BadRecord(file, n, kPageInd); }

// The hook is optional; without one no watch point hits and the normal limits alone decide.
bool Hit(int watch) {
  const auto hit = Data_Hooks().HitCount_Hit;
  return hit != nullptr && hit(watch) != 0;
}

std::uint32_t Header(FamilyFile* file, const GdField& field) {
  return Le_Get32(DB_Image(file), field.offset);
}
void SetHeader(FamilyFile* file, const GdField& field, std::uint32_t value) {
  Le_Put32(DB_Image(file), field.offset, value);
}

// The limit, refused when it cannot be one the file was given.
std::uint32_t CheckedLimit(FamilyFile* file) {
  // Pages are added whole, so a limit that is not a multiple of the page's record count, or lies
  // past the ceiling, cannot have come from AddPage.
  const std::uint32_t limit = Header(file, kGdIndLimit);
  if (limit % kIndRecordsPerPage != 0 || limit > kLimitCeiling) Damaged(file, limit);
  return limit;
}

std::uint16_t Flags(const unsigned char* record) { return Le_Get16(record, kIndFlags.offset); }
bool IsDeleted(const unsigned char* record) { return (Flags(record) & kIndFlagDeleted) != 0; }

// A link of the free or deleted list: 0, or an id below the limit whose record is marked.
void CheckLink(FamilyFile* file, std::uint32_t id) {
  if (id == 0) return;
  // The limit is tested before the record is read, so a wild id is refused without touching a page
  // beyond the store.
  if (id >= Header(file, kGdIndLimit) || !IsDeleted(Ind_RecordAddress(file, id, 0))) {
    Damaged(file, id);
  }
}

// A record as Ind_Create leaves it, written in place.
void InitRecord(unsigned char* record) {
  std::memset(record, 0, kIndRecordSize);  // zero bytes are also the empty stored name
  // The zero fill does not make an empty date, so both date words are written after it.
  Le_Put32(record, kIndBirthDate.offset, kEmptyDateWord);
  Le_Put32(record, kIndDeathDate.offset, kEmptyDateWord);
  Le_Put16(record, kIndFlags.offset, kIndNewFlags);
}

// The deleted mark is added to the flags, leaving the other bits as they were. The link word is
// the one that holds the attachment list in a live record, so that list must be freed or copied
// out before this call.
void MarkFree(unsigned char* record, std::uint32_t next) {
  Le_Put32(record, kIndNextFree.offset, next);
  Le_Put16(record, kIndFlags.offset, std::uint16_t(Flags(record) | kIndFlagDeleted));
}

// Adds a zero-filled page of records at the limit; the new limit.
std::uint32_t AddPage(FamilyFile* file, std::uint32_t limit) {
  // The limit is the first id of the new page, which holds only for a limit on a page boundary;
  // callers pass it through CheckedLimit first. The new records are neither marked free nor
  // initialised, so the caller must do one or the other for each id except 0.
  std::memset(Cache_GetPageData(file, limit * kIndRecordSize, kPageInd, 1), 0, kPageSize);
  SetHeader(file, kGdIndLimit, limit + kIndRecordsPerPage);
  return limit + kIndRecordsPerPage;
}

// Whether the name whose first 46 bytes are at `inline_part` is empty. Its size is asked of a
// whole stored name: the 46 bytes followed by zeros (an empty name's text ends inside them).
bool NameIsEmpty(const unsigned char* inline_part) {
  unsigned char name[kStoredNameSize] = {};
  std::memcpy(name, inline_part, kIndName.size);
  return Ind_NameStoredSize(name) == 0;
}

// The block of a sub-record reference for reading or writing: it must have its group's type.
unsigned char* GroupBlock(FamilyFile* file, std::uint32_t block, unsigned group, int for_write) {
  unsigned char* data = Block_Get(file, block, for_write);
  // The type is a single byte, so the low 8 bits of the group code are compared. A reference that
  // leads to a block of another type is raised as damage before its bytes are used.
  if (Le_Get8(data, kBlockType) != std::uint8_t(group)) Damaged(file, block);
  return data;
}

// Chains named by words of a block, freed after the words are read (freeing may reuse the
// page-pool frame of the block).
std::vector<std::uint32_t> Words(const unsigned char* data, std::uint32_t at, std::uint32_t n) {
  std::vector<std::uint32_t> words(n);
  for (std::uint32_t i = 0; i < n; ++i) words[i] = Le_Get32(data, at + 4 * i);
  return words;
}

// The vector is a copy, so the words in the owning block keep their old values; callers free that
// block or clear the words afterwards.
void FreeChains(FamilyFile* file, std::vector<std::uint32_t> chains) {
  for (std::uint32_t& chain : chains) Chain_FreeIfAny(file, &chain);
}

void FreeCitations(FamilyFile* file, std::vector<std::uint32_t> chains) {
  for (std::uint32_t& chain : chains) {
    if (chain != 0) Citation_FreeChain(file, &chain);
  }
}

// Step 3 of a deletion: every sub-record with what it owns. `copy` is the record as it was.
void FreeSubRecords(FamilyFile* file, std::uint32_t id, const unsigned char* copy) {
  if (const std::uint32_t a = Le_Get32(copy, kIndGroupA.offset)) {
    // The chains go before the block that names them; the other way round their ids would have to
    // be read from a freed block.
    FreeChains(file, Words(GroupBlock(file, a, IND_GROUP_A, 0), kGroupALines, 7));
    Block_Free(file, a);
  }
  if (const std::uint32_t b = Le_Get32(copy, kIndGroupB.offset)) {
    const unsigned char* data = GroupBlock(file, b, IND_GROUP_B, 0);
    const std::vector<std::uint32_t> chains = Words(data, kGroupBLines, 7);
    // The source is read before the first chain is freed, because data may no longer point at this
    // block afterwards.
    const std::uint32_t source = Le_Get32(data, kGroupBNameSource);
    FreeChains(file, chains);
    FreeCitations(file, {source});
    Block_Free(file, b);
  }
  if (const std::uint32_t c = Le_Get32(copy, kIndGroupC.offset)) {
    const unsigned char* data = GroupBlock(file, c, IND_GROUP_C, 0);
    const std::vector<std::uint32_t> sources = Words(data, kGroupCSources, 13);
    const std::uint32_t ids = Le_Get32(data, kGroupCIds);
    FreeCitations(file, sources);
    FreeChains(file, {ids});  // the IND_ID entries go with their owner
    Block_Free(file, c);
  }
  if (const std::uint32_t d = Le_Get32(copy, kIndGroupD.offset)) {
    const unsigned char* data = GroupBlock(file, d, IND_GROUP_D, 0);
    const std::vector<std::uint32_t> sources = {
        Le_Get32(data, kGroupDBirthSource), Le_Get32(data, kGroupDDeathSource),
        Le_Get32(data, kGroupDDeathCauseSource), Le_Get32(data, kGroupDMedicalSource)};
    const std::vector<std::uint32_t> lines = {Le_Get32(data, kGroupDDeathCause),
                                              Le_Get32(data, kGroupDMedical)};
    FreeCitations(file, sources);
    FreeChains(file, lines);
    Block_Free(file, d);
  }
  if (const std::uint32_t e = Le_Get32(copy, kIndGroupE.offset)) {
    const unsigned char* data = GroupBlock(file, e, IND_GROUP_E, 0);
    // The alias leaves the indexes while its block still exists and the record still refers to it.
    // Kind 1 is the alias; Ind_Delete has removed kind 0 by now.
    if (!NameIsEmpty(data + kGroupEAlias)) Ind_IndexRemove(file, id, 1);
    // The block is fetched again, as the address from before the index calls may be stale.
    data = GroupBlock(file, e, IND_GROUP_E, 0);
    FreeChains(file, {Le_Get32(data, kGroupEAliasOverflow), Le_Get32(data, kGroupEFormat),
                      Le_Get32(data, kGroupEParents)});
    Block_Free(file, e);
  }
  if (const std::uint32_t h = Le_Get32(copy, kIndGroupH.offset)) {
    const unsigned char* data = GroupBlock(file, h, IND_GROUP_H, 0);
    const std::uint32_t i = Le_Get32(data, kGroupHGroupI);
    const std::uint32_t j = Le_Get32(data, kGroupHGroupJ);
    // Both blocks are checked before the first of the three is freed, so a wrong reference is
    // raised with the H block and its two references still whole.
    if (i != 0) GroupBlock(file, i, IND_GROUP_I, 0);
    if (j != 0) GroupBlock(file, j, IND_GROUP_J, 0);
    Block_Free(file, i);
    Block_Free(file, j);
    Block_Free(file, h);
  }
}

// Step 4's attachments: entry 1 (the note) and the scrapbook from entry 10 on, last first; each
// must be an attachment of this individual.
void ReleaseAttachments(FamilyFile* file, std::uint32_t id, std::uint32_t list) {
  if (list == 0) return;
  const std::uint32_t count = Chain_GetLength(file, list) / 4;
  std::vector<unsigned char> entries(std::size_t{count} * 4);
  // The list is copied out once, so the walk does not depend on the chain while attachments are
  // being deleted.
  if (count > 0) Chain_Read(file, list, entries.data(), 0, count * 4);
  for (std::uint32_t position = count; position >= 1; --position) {
    // With 11 entries the walk deletes those at positions 11, 10 and 1. The preferred entries
    // repeat scrapbook ids, so following them would delete the same attachment twice.
    if (position >= kFirstPreferred && position <= kLastPreferred) continue;
    const std::uint32_t attachment = Le_Get32(entries.data(), (position - 1) * 4);
    if (attachment == 0) continue;
    const unsigned char* block = Block_Get(file, attachment, 0);
    // The type, the kind of owner and the owner's id must all agree, or a damaged list could
    // delete an attachment that belongs to another record.
    if (Le_Get8(block, kBlockType) != AUX_ATTCH ||
        (Le_Get8(block, kAttchFlags) & kAttchOwnerKindMask) != kAttchOwnerIndividual ||
        Le_Get32(block, kBlockOwner) != id) {
      Damaged(file, attachment);
    }
    Attch_Delete(file, attachment);
  }
}

std::uint64_t StoreSize(FamilyFile* file) { return Ind_StoreSize(file); }

// The record layer's pre-commit writer.
void PreCommit(FamilyFile* file) { Ind_ReleaseDeleted(file); }

// Tests the bytes from `from` up to but not including `to`; both are offsets in the block, so the
// second argument is not a length.
bool AllZero(const unsigned char* data, std::uint32_t from, std::uint32_t to) {
  for (std::uint32_t i = from; i < to; ++i) {
    if (data[i] != 0) return false;
  }
  return true;
}

bool AllEmptyDates(const unsigned char* data, std::uint32_t at, std::uint32_t n) {
  for (std::uint32_t i = 0; i < n; ++i) {
    if (Le_Get32(data, at + 4 * i) != kEmptyDateWord) return false;
  }
  return true;
}

// Compares the value and not the bits, so a negative zero (0x80000000) counts as zero as well.
bool IsZeroFloat(const unsigned char* data, std::uint32_t at) {
  const std::uint32_t bits = Le_Get32(data, at);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value == 0.0f;
}

// Whether a sub-record holds nothing, by the rule of its group.
bool GroupIsEmpty(const unsigned char* data, unsigned group) {
  switch (group) {
    case IND_GROUP_A:
      // Dates are compared with the empty-date word and the rest with zero, because an unset date
      // is not stored as zero bytes.
      return AllEmptyDates(data, kGroupADates, 7) && AllZero(data, kGroupALines, 56);
    case IND_GROUP_B:
      return AllEmptyDates(data, kGroupBDates, 6) && AllZero(data, kGroupBLines, 56);
    case IND_GROUP_C:
      return AllZero(data, 0, 56);
    case IND_GROUP_D:
      // Only the low 4 flag bits keep the block alive; a block with nothing but higher flag bits
      // set is treated as empty.
      return AllZero(data, 0, 24) && IsZeroFloat(data, kGroupDHeight) &&
             IsZeroFloat(data, kGroupDWeight) && AllZero(data, kGroupDRefNum, kGroupDRefNum + 4) &&
             (Le_Get8(data, kGroupDFlags) & 0x0F) == 0;
    case IND_GROUP_E:
      return Le_Get32(data, kGroupEAliasOverflow) == 0 && NameIsEmpty(data + kGroupEAlias) &&
             Le_Get32(data, kGroupEFormat) == 0 && Le_Get32(data, kGroupEParents) == 0;
    case IND_GROUP_I:
      return AllZero(data, 0, 4 * kGroupIWords);
    case IND_GROUP_J:
      return AllZero(data, 0, 4 * kGroupJWords);
    case IND_GROUP_H:
      return Le_Get32(data, kGroupHGroupI) == 0 && Le_Get32(data, kGroupHGroupJ) == 0 &&
             Le_Get32(data, kGroupHFieldRefs) == 0;
    default:
      // A group without a rule is reported as in use, so that TrimAt does not free it.
      return false;
  }
}

const IndField* GroupField(unsigned group) {
  switch (group) {
    case IND_GROUP_A:
      return &kIndGroupA;
    case IND_GROUP_B:
      return &kIndGroupB;
    case IND_GROUP_C:
      return &kIndGroupC;
    case IND_GROUP_D:
      return &kIndGroupD;
    case IND_GROUP_E:
      return &kIndGroupE;
    case IND_GROUP_G:
      return &kIndGroupG;
    case IND_GROUP_H:
      return &kIndGroupH;
    default:
      return nullptr;
  }
}

// Frees the block at `reference` of `owner` (a record or an H block) when it holds nothing.
void TrimAt(FamilyFile* file, unsigned char* (*owner)(FamilyFile*, std::uint32_t, int),
            std::uint32_t id, std::uint32_t at, unsigned group) {
  // The owner is reached through a function, so the same steps serve a reference in a record and
  // one in an H block.
  const std::uint32_t block = Le_Get32(owner(file, id, 0), at);
  if (block == 0 || !GroupIsEmpty(GroupBlock(file, block, group, 0), group)) return;
  Block_Free(file, block);
  // The owner is fetched again, this time for writing, as freeing the block may have reused its
  // frame. Without this store the reference would name a freed block.
  Le_Put32(owner(file, id, 1), at, 0);
}

// Has the signature of Ind_RecordAddress so that TrimAt can take either; the id here is the number
// of the H block, not of an individual.
unsigned char* HBlockOf(FamilyFile* file, std::uint32_t h, int for_write) {
  return GroupBlock(file, h, IND_GROUP_H, for_write);
}

}  // namespace

void Ind_InitModule() {
  StoreModuleHooks& hooks = Store_Hooks();
  hooks.Ind_StoreSize = StoreSize;
  hooks.Ind_UpgradeFlagWord = Ind_UpgradeFlagWord;
  hooks.Ind_FreeMarkIndex = Ind_FreeMarkIndex;
  // Group_InitModule, started after this one, puts the groups' commit-time writer in its place;
  // that writer also releases the deleted ids.
  hooks.Group_SaveAll = PreCommit;
}

// The limit is one past the highest slot and counts id 0 and the free and deleted slots, so it is
// a bound for ids and not the number of individuals.
std::uint32_t Ind_Limit(FamilyFile* file) { return Header(file, kGdIndLimit); }
std::uint32_t Ind_InUseCount(FamilyFile* file) { return Header(file, kGdIndInUse); }
std::uint32_t Ind_MaxCount(FamilyFile*) { return kIndMaxCount; }
std::uint64_t Ind_StoreSize(FamilyFile* file) {
  return std::uint64_t{Ind_Limit(file)} * kIndRecordSize;
}

// Takes the head of the free list, adding a page of free records first when the list is empty. The
// number in use and the number of slots are limited separately: the second matters only when a
// page has to be added.
std::uint32_t Ind_Create(FamilyFile* file) {
  if (Ind_InUseCount(file) >= kIndMaxCount || Hit(kWatchIndFull)) Error(kErrIndFull, 0);
  std::uint32_t limit = CheckedLimit(file);
  std::uint32_t head = Header(file, kGdIndFreeHead);
  if (head == 0) {
    if (limit >= kIndMaxCount || Hit(kWatchIndFull)) Error(kErrIndFull, 0);
    // On the first page this is 0, where id >= first holds for all unsigned ids; the test for id 0
    // then ends the loop, and the list starts at 1.
    const std::uint32_t first = limit;
    limit = AddPage(file, limit);
    // Highest first, so that the lowest new id ends at the head and the list ascends.
    for (std::uint32_t id = limit - 1; id >= first && id != 0; --id) {
      MarkFree(Ind_RecordAddress(file, id, 1), head);
      head = id;
    }
    SetHeader(file, kGdIndFreeHead, head);
  }
  CheckLink(file, head);
  // The link is read and checked while the header is still unchanged: it becomes the new head, and
  // InitRecord below wipes it from the record.
  const std::uint32_t next = Le_Get32(Ind_RecordAddress(file, head, 0), kIndNextFree.offset);
  CheckLink(file, next);
  SetHeader(file, kGdIndFreeHead, next);
  SetHeader(file, kGdIndInUse, Ind_InUseCount(file) + 1);
  InitRecord(Ind_RecordAddress(file, head, 1));
  // The record is complete before it enters the indexes, with its empty name and dates in place.
  Ind_IndexInsert(file, head, 0);
  return head;
}

// Creates n records with consecutive ids and returns the first. The run starts at the limit and
// leaves the ids already on the free list alone, since those need not be consecutive. Unlike
// Ind_Create, it makes no index entries for the new records.
std::uint32_t Ind_CreateMany(FamilyFile* file, std::uint32_t n) {
  if (n == 0) return 0;
  std::uint32_t limit = CheckedLimit(file);
  // n is tested by itself first, so that limit + n cannot wrap around for a huge n.
  if (n > kIndMaxCount || limit + n > kIndMaxCount || Hit(kWatchIndFull)) Error(kErrIndFull, 0);
  // The free list is walked (and checked) before anything changes: the rest of the run's last
  // page joins its end.
  std::uint32_t tail = 0;
  std::uint32_t steps = 0;
  for (std::uint32_t id = Header(file, kGdIndFreeHead); id != 0;
       id = Le_Get32(Ind_RecordAddress(file, id, 0), kIndNextFree.offset)) {
    // The check comes before the loop step reads the link of this id, so an id outside the store
    // is not followed.
    CheckLink(file, id);
    if (++steps > limit) Damaged(file, id);  // a cycle
    tail = id;
  }
  // Id 0 means none and is not handed out. In an empty file n = 3 gives first 1 and end 4: ids 1
  // to 3 become records, and the rest of the last page, from 4 on, becomes free.
  const std::uint32_t first = limit == 0 ? 1 : limit;
  const std::uint32_t end = first + n;  // one past the run
  while (limit < end) limit = AddPage(file, limit);
  for (std::uint32_t id = first; id < end; ++id) InitRecord(Ind_RecordAddress(file, id, 1));
  if (end < limit) {
    for (std::uint32_t id = end; id < limit; ++id) {
      // Each record links to the next higher id and the last one to 0, which ends the joined list.
      MarkFree(Ind_RecordAddress(file, id, 1), id + 1 < limit ? id + 1 : 0);
    }
    // A tail of 0 means that the walk found no free id, so the leftover records become the whole
    // list.
    if (tail == 0) {
      SetHeader(file, kGdIndFreeHead, end);
    } else {
      Le_Put32(Ind_RecordAddress(file, tail, 1), kIndNextFree.offset, end);
    }
  }
  SetHeader(file, kGdIndInUse, Ind_InUseCount(file) + n);
  return first;
}

bool Ind_IsLive(FamilyFile* file, std::uint32_t id) {
  // The order of the tests matters: the record is read only for an id that lies inside the store.
  // Ids on the deleted and the free list both carry the mark and are not live.
  return id != 0 && id < Ind_Limit(file) && !IsDeleted(Ind_RecordAddress(file, id, 0));
}

// Removes an individual together with what it owns: fact values, index entries, group blocks,
// chains and attachments. The record is changed last, because the earlier steps still read it.
// Family links in other records are not touched here. The id is not free for reuse yet; it waits
// on the deleted list.
void Ind_Delete(FamilyFile* file, std::uint32_t id) {
  if (id == 0) return;
  // A second deletion would put the id on the lists twice and hand it out twice.
  if (IsDeleted(Ind_RecordAddress(file, id, 0))) return;
  // Fact values go first, while the record and its groups are still whole.
  FactValue_DeleteAllInd(file, id);
  if (id <= kMarkHighestId) Ind_SetFlag(file, id, IND_TEMP_1, 0);

  unsigned char copy[kIndRecordSize];
  // The copy is taken after the two steps above, so it shows the record as they left it. The later
  // steps work from it because the record's address may not outlast their block and chain calls.
  std::memcpy(copy, Ind_RecordAddress(file, id, 0), kIndRecordSize);
  // The index entries go while the name and dates they were made from are still in the record.
  Ind_IndexRemove(file, id, 0);

  FreeSubRecords(file, id, copy);

  // The word of group G names a chain, so it is freed here with the other chains and not in
  // FreeSubRecords.
  FreeChains(file, {Le_Get32(copy, kIndGroupG.offset), Le_Get32(copy, kIndBirthPlace.offset),
                    Le_Get32(copy, kIndDeathPlace.offset), Le_Get32(copy, kIndAddress.offset),
                    Le_Get32(copy, kIndNameOverflow.offset)});
  const std::uint32_t attachments = Le_Get32(copy, kIndAttachList.offset);
  ReleaseAttachments(file, id, attachments);
  // The list itself goes too: its word becomes the deleted list's link below.
  FreeChains(file, {attachments});

  // The count stops at 0 instead of wrapping when the header already says 0.
  SetHeader(file, kGdIndInUse, Ind_InUseCount(file) - (Ind_InUseCount(file) > 0 ? 1 : 0));
  FamilyFileRuntime* rt = Runtime(file);
  unsigned char* record = Ind_RecordAddress(file, id, 1);
  // The references the record still holds name freed blocks: only the dates, links, name and
  // flags stay, as the Kithseek report and the checker read them.
  for (const IndField& f :
       {kIndBirthPlace, kIndDeathPlace, kIndAddress, kIndNameOverflow, kIndGroupA, kIndGroupB,
        kIndGroupC, kIndGroupD, kIndGroupE, kIndGroupG, kIndGroupH}) {
    Le_Put32(record, f.offset, 0);
  }
  // The link goes into the record before the head moves to it, so the older deleted ids stay
  // reachable.
  MarkFree(record, rt->deleted_head);
  rt->deleted_head = id;
  if (const auto kithseek = Data_Hooks().KsFile_ClearMatchFlags; kithseek != nullptr)
    kithseek(file, id);
}

std::uint32_t Ind_GetNextFree(FamilyFile* file, std::uint32_t id, unsigned code) {
  if (code != IND_NEXT_FREE) return 0;
  return Le_Get32(Ind_RecordAddress(file, id, 0), kIndNextFree.offset);
}

void Ind_SetNextFree(FamilyFile* file, std::uint32_t id, unsigned code, std::uint32_t next) {
  // The link is checked before the code, so a value at or above the limit is raised even with a
  // code that would store nothing.
  if (next >= Ind_Limit(file) || Hit(kWatchBadNextFree)) Damaged(file, next);
  if (code != IND_NEXT_FREE) return;
  Le_Put32(Ind_RecordAddress(file, id, 1), kIndNextFree.offset, next);
}

std::uint32_t Ind_GetDeletedHead(FamilyFile* file) { return Runtime(file)->deleted_head; }

void Ind_ReleaseDeleted(FamilyFile* file) {
  FamilyFileRuntime* rt = Runtime(file);
  std::uint32_t id = rt->deleted_head;
  // The head is cleared before the mode is looked at: in an undone file the pending list is
  // dropped and nothing is written.
  rt->deleted_head = 0;
  const std::uint32_t mode = rt->mode;
  if (id == 0 || mode == kModeUndone) return;
  // In a redone file the writes must neither hide the redone pages nor end the redo; in any
  // other mode writing makes the file changed, as it should.
  if (mode == kModeRedone) rt->mode = kModeMaintenance;
  const std::uint32_t limit = Ind_Limit(file);
  std::uint32_t free_head = Header(file, kGdIndFreeHead);
  // The step count bounds the walk, so a list that loops back on itself ends after at most limit
  // steps.
  for (std::uint32_t steps = 0; id != 0 && id < limit && steps < limit; ++steps) {
    unsigned char* record = Ind_RecordAddress(file, id, 0);
    if (!IsDeleted(record)) break;  // a list an undo took back
    const std::uint32_t next = Le_Get32(record, kIndNextFree.offset);
    // The next link has been read already, as this store replaces it. With 9, 7 deleted and 3
    // free, the walk gives 9, 3 and then 7, 9, 3. The deleted mark stays, since CheckLink expects
    // it on free records too.
    Le_Put32(Ind_RecordAddress(file, id, 1), kIndNextFree.offset, free_head);
    free_head = id;
    id = next;
  }
  // The head is written once, also after an early stop, so the ids moved up to then are on the
  // free list.
  SetHeader(file, kGdIndFreeHead, free_head);
  // The mode was changed only for the writes above and must be put back after the last of them.
  if (mode == kModeRedone) rt->mode = kModeRedone;
}

// Keeps the name and birth indexes in step: both get the same id and kind. Kind 0 is used for the
// record itself, kind 1 for the alias held in group E.
void Ind_IndexInsert(FamilyFile* file, std::uint32_t id, int kind) {
  NameIndex_Insert(file, id, kind);
  BirthIndex_Insert(file, id, kind);
}

void Ind_IndexRemove(FamilyFile* file, std::uint32_t id, int kind) {
  NameIndex_Remove(file, id, kind);
  BirthIndex_Remove(file, id, kind);
}

// Expects a whole stored name; a caller that has only the 46 inline bytes must pad them first, as
// NameIsEmpty does.
std::uint32_t Ind_NameStoredSize(const unsigned char* name) { return Name_StoredSizeOfBytes(name); }

// Finds the block of a group, or null when the individual has none, when the code is no group, or
// for G, whose word names a chain. A caller that has to write to a missing group uses
// Ind_GroupBlockCreate instead.
unsigned char* Ind_GroupBlock(FamilyFile* file, std::uint32_t id, unsigned group, int for_write) {
  if (group == IND_GROUP_I || group == IND_GROUP_J) {
    const unsigned char* h = Ind_GroupBlock(file, id, IND_GROUP_H, 0);
    if (h == nullptr) return nullptr;
    const std::uint32_t block = Le_Get32(h, group == IND_GROUP_I ? kGroupHGroupI : kGroupHGroupJ);
    return block != 0 ? GroupBlock(file, block, group, for_write) : nullptr;
  }
  const IndField* field = GroupField(group);
  if (field == nullptr || group == IND_GROUP_G) return nullptr;
  const std::uint32_t block = Le_Get32(Ind_RecordAddress(file, id, 0), field->offset);
  return block != 0 ? GroupBlock(file, block, group, for_write) : nullptr;
}

unsigned char* Ind_GroupBlockCreate(FamilyFile* file, std::uint32_t id, unsigned group) {
  // An existing block is returned as it is, so repeated calls do not allocate a second one.
  if (unsigned char* data = Ind_GroupBlock(file, id, group, 1)) return data;
  if (group == IND_GROUP_I || group == IND_GROUP_J) {
    // H must exist first, as the new block's number is stored in it. Its address is taken only
    // after the allocation, which may move frames.
    Ind_GroupBlockCreate(file, id, IND_GROUP_H);
    const std::uint32_t block = Block_Alloc(file, FIELDCODE(group), id, kRecordClassIndividual);
    Le_Put32(Ind_GroupBlock(file, id, IND_GROUP_H, 1),
             group == IND_GROUP_I ? kGroupHGroupI : kGroupHGroupJ, block);
    return GroupBlock(file, block, group, 1);
  }
  const IndField* field = GroupField(group);
  if (field == nullptr || group == IND_GROUP_G) return nullptr;
  const std::uint32_t block = Block_Alloc(file, FIELDCODE(group), id, kRecordClassIndividual);
  Le_Put32(Ind_RecordAddress(file, id, 1), field->offset, block);
  return GroupBlock(file, block, group, 1);
}

std::uint32_t Ind_GroupWord(FamilyFile* file, std::uint32_t id, unsigned group, std::uint32_t at) {
  const unsigned char* data = Ind_GroupBlock(file, id, group, 0);
  // A missing block and a stored 0 give the same answer; a caller that must tell them apart needs
  // Ind_GroupBlock.
  return data != nullptr ? Le_Get32(data, at) : 0;
}

std::uint32_t Ind_GetGroupRef(FamilyFile* file, std::uint32_t id, unsigned group) {
  const IndField* field = GroupField(group);
  return field != nullptr ? Le_Get32(Ind_RecordAddress(file, id, 0), field->offset) : 0;
}

void Ind_SetGroupRef(FamilyFile* file, std::uint32_t id, unsigned group, std::uint32_t reference) {
  const IndField* field = GroupField(group);
  // The old reference is overwritten without freeing what it names; that is left to the caller.
  if (field != nullptr) Le_Put32(Ind_RecordAddress(file, id, 1), field->offset, reference);
}

void Ind_TrimGroup(FamilyFile* file, std::uint32_t id, unsigned group) {
  if (group == IND_GROUP_I || group == IND_GROUP_J) {
    const std::uint32_t h = Ind_GetGroupRef(file, id, IND_GROUP_H);
    if (h != 0) {
      // Clears only the word in the H block. An H block left empty by this stays until
      // Ind_TrimGroupH or a trim of H itself.
      TrimAt(file, HBlockOf, h, group == IND_GROUP_I ? kGroupHGroupI : kGroupHGroupJ, group);
    }
    return;
  }
  const IndField* field = GroupField(group);
  if (field == nullptr || group == IND_GROUP_G) return;
  TrimAt(file, Ind_RecordAddress, id, field->offset, group);
}

void Ind_TrimGroupH(FamilyFile* file, std::uint32_t id) {
  Ind_TrimGroup(file, id, IND_GROUP_I);
  Ind_TrimGroup(file, id, IND_GROUP_J);
  TrimAt(file, Ind_RecordAddress, id, kIndGroupH.offset, IND_GROUP_H);
}

// Returns 1 when the individual holds something beyond a new record's defaults in the places
// tested here. The name, the birth and death dates, the places and the marriages are not among
// them, so 0 does not mean that those are empty.
int Ind_IsNotBlank(FamilyFile* file, std::uint32_t id) {
  unsigned char record[kIndRecordSize];
  // A copy is used because the block reads below may reuse the page frame of the record.
  std::memcpy(record, Ind_RecordAddress(file, id, 0), kIndRecordSize);
  const std::uint16_t flags = Flags(record);
  // The defaults are not all zero: both relations must be 1 and the calendar flag must be set for
  // a blank record. Of the numbers word only bits 7 to 9 count, so 0x80 is not blank while 0x7F
  // is. Group A counts by its reference alone, even if its block is empty.
  if (((flags >> kIndFlagParentage1Shift) & 7u) != 1 ||
      ((flags >> kIndFlagParentage2Shift) & 7u) != 1 || Le_Get32(record, kIndAddress.offset) != 0 ||
      (flags & (kIndFlagInTreesReports1 | kIndFlagInTreesReports2)) != 0 ||
      (flags & kIndFlagInCalendar) == 0 ||
      ((Le_Get32(record, kIndNumbers.offset) >> 7) & 7u) != 0 ||
      Le_Get32(record, kIndGroupA.offset) != 0) {
    return 1;
  }
  if (const std::uint32_t b = Le_Get32(record, kIndGroupB.offset)) {
    const unsigned char* data = GroupBlock(file, b, IND_GROUP_B, 0);
    // The range ends at byte 48, where GroupIsEmpty goes on to 56. A block that trimming would
    // keep can therefore still count as blank; the tests of groups C and D are narrower in the
    // same way.
    if (!AllEmptyDates(data, kGroupBDates, 6) || !AllZero(data, kGroupBLines, 48)) return 1;
  }
  if (const std::uint32_t c = Le_Get32(record, kIndGroupC.offset)) {
    if (!AllZero(GroupBlock(file, c, IND_GROUP_C, 0), kGroupCSources, 52)) return 1;
  }
  if (const std::uint32_t d = Le_Get32(record, kIndGroupD.offset)) {
    const unsigned char* data = GroupBlock(file, d, IND_GROUP_D, 0);
    if (!AllZero(data, kGroupDDeathCause, 24) || !IsZeroFloat(data, kGroupDHeight) ||
        !IsZeroFloat(data, kGroupDWeight) || Le_Get16(data, kGroupDRefNum) != 0) {
      return 1;
    }
  }
  if (const std::uint32_t e = Le_Get32(record, kIndGroupE.offset)) {
    const unsigned char* data = GroupBlock(file, e, IND_GROUP_E, 0);
    if (!NameIsEmpty(data + kGroupEAlias) || Le_Get32(data, kGroupEFormat) != 0 ||
        Le_Get32(data, kGroupEParents) != 0) {
      return 1;
    }
  }
  if (const std::uint32_t list = Le_Get32(record, kIndAttachList.offset)) {
    unsigned char first[4] = {};
    // Only the first entry, the note, is looked at; a list with pictures alone does not end the
    // test. A read of fewer than 4 bytes means that there is no entry.
    if (Chain_Read(file, list, first, 0, 4) == 4 && Le_Get32(first, 0) != 0) return 1;
  }
  // Having no fact record settles it as blank; otherwise the individual is still blank if the
  // standard fact is all there is.
  if (FieldRef_IndHasRecord(file, id) == 0) return 0;
  return Ind_HasOnlyStandardFact(file, id) ? 0 : 1;
}

// Rewrites the flag words of live records from a narrower layout, in which each relation had 2
// bits, to the one with 3 bits each. It must run only once on a file, because the result cannot be
// told from the old layout: 0x0801 becomes 0x6001, and a second pass would turn that into 0x4001.
void Ind_UpgradeFlagWord(FamilyFile* file) {
  const std::uint32_t limit = CheckedLimit(file);
  for (std::uint32_t id = 1; id < limit; ++id) {
    // Records on the free and deleted lists are passed over, so their mark stays as it is.
    if (IsDeleted(Ind_RecordAddress(file, id, 0))) continue;
    const std::uint16_t old = Flags(Ind_RecordAddress(file, id, 0));
    // Bits 0 to 6 stay in place, the two relations move to their new shifts, bit 11 moves to 13,
    // and bit 0 is also copied to 14. Old bits 12 to 15 are not carried over.
    const unsigned upgraded = (old & 0x7Fu) | (((old >> 7) & 3u) << kIndFlagParentage1Shift) |
                              (((old >> 9) & 3u) << kIndFlagParentage2Shift) |
                              (((old >> 11) & 1u) << 13) | ((old & 1u) << 14);
    Le_Put16(Ind_RecordAddress(file, id, 1), kIndFlags.offset, std::uint16_t(upgraded));
  }
}
