/*
 * Stores marriages as blocks and gives access to their fields. The record has the dates, two fact
 * lines, the spouses, four children and the kind and status; rarer values go to an MRG_GROUP_M
 * block, made by the first write that needs it and freed by Mrg_CompactGroupM once it is empty.
 * Further children and the attachments are lists of 32-bit numbers in chains. Custom facts and
 * values with an index are passed on to the FactRef calls. A block pointer may go stale as soon as
 * another block is loaded or freed, so references are copied or read again.
 */
#include "app/records/marriage.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/names/citation.h"
#include "app/names/citation_transfer.h"
#include "app/records/attach_runs.h"
#include "app/records/data_hooks.h"
#include "app/records/fact_map.h"
#include "app/records/fact_ops.h"
#include "app/records/fact_types.h"
#include "app/records/fact_values.h"
#include "app/records/field_text.h"
#include "app/records/ind_links.h"
#include "app/records/record_view.h"
#include "app/store/attachment.h"
#include "app/store/block.h"
#include "app/store/chain.h"
#include "app/store/family_file.h"
#include "app/store/module_hooks.h"
#include "app/store/page_pool.h"
#include "app/store/text_chain.h"
#include "platform/le_bytes.h"

namespace {

constexpr std::uint32_t kEmptyLow = kDateEmptyLow;

[[noreturn]] void Damaged(FamilyFile* file, std::uint32_t n) { DB_BadRecord(file, n, kPageAux); }

// A block that must have the given type.
unsigned char* Typed(FamilyFile* file, std::uint32_t n, std::uint8_t type, int for_write) {
  unsigned char* data = Block_Get(file, n, for_write);
  if (Le_Get8(data, kBlockType) != type) Damaged(file, n);
  return data;
}

unsigned char* Record(FamilyFile* file, std::uint32_t mrg, int for_write) {
  return Typed(file, mrg, AUX_MRG, for_write);
}

std::uint32_t Word(FamilyFile* file, std::uint32_t mrg, std::uint32_t at) {
  return Le_Get32(Record(file, mrg, 0), at);
}
void PutWord(FamilyFile* file, std::uint32_t mrg, std::uint32_t at, std::uint32_t value) {
  Le_Put32(Record(file, mrg, 1), at, value);
}

// MRG_GROUP_M, 0 when the marriage has none.
std::uint32_t GroupMOf(FamilyFile* file, std::uint32_t mrg) { return Word(file, mrg, kMrgGroupM); }
unsigned char* GroupM(FamilyFile* file, std::uint32_t block, int for_write) {
  return Typed(file, block, MRG_GROUP_M, for_write);
}
// MRG_GROUP_M for writing, made when missing.
unsigned char* GroupMForWrite(FamilyFile* file, std::uint32_t mrg) {
  std::uint32_t m = GroupMOf(file, mrg);
  if (m == 0) {
    // The new number comes back in m and is then stored in the record, where the next GroupMOf
    // finds it. A caller that may have written nothing but zeros runs Mrg_CompactGroupM
    // afterwards, or an empty block would stay behind.
    Block_GetOrCreate9(file, mrg, &m, MRG_GROUP_M);
    // A new block's high date halves are already the empty high half (0).
    PutWord(file, mrg, kMrgGroupM, m);
  }
  return GroupM(file, m, 1);
}

// Which of the three fixed facts a built-in marriage fact code names; -1 for any other code.
int FixedFact(unsigned code) {
  // The date, line and source codes stand in runs of three, so the remainder gives the fact
  // whichever part was named: a code 4 above MRG_DATE_0 gives 4 % 3 = 1, one 8 above it gives 2.
  if (code >= MRG_DATE_0 && code <= MRG_SOURCE_2) return int(code - MRG_DATE_0) % 3;
  return -1;
}

// Whether a fact access goes to the FIELDREF_RECORD.
bool IsFieldRef(FamilyFile* file, unsigned code, int index) {
  // Index 0 of a built-in code is the value held in the marriage's own blocks; a further value
  // (index not 0) or a custom fact is kept elsewhere.
  return index != 0 || Field_IsCustomCode(file, FIELDCODE(code)) != 0;
}

// The code of part `part` (0 date, 1 line) of the fact a code belongs to.
FIELDCODE FactPart(FamilyFile* file, unsigned code, unsigned part) {
  // A fixed fact is answered by arithmetic on the codes, another one through its fact number.
  // Callers may therefore pass the date, line or source code of a fact and get the part they need.
  const int fact = FixedFact(code);
  if (fact >= 0) return FIELDCODE((part == 0 ? MRG_DATE_0 : MRG_LINE_0) + fact);
  return Fact_FieldForNumber(file, Fact_GetNumber(file, FIELDCODE(code)), part);
}

// u32 lists in chains (children after the fourth, attachments).
std::uint32_t ListCount(FamilyFile* file, std::uint32_t chain) {
  return Chain_GetLength(file, chain) / 4;
}
std::uint32_t ListGet(FamilyFile* file, std::uint32_t chain, std::uint32_t i) {
  unsigned char bytes[4] = {};
  Chain_Read(file, chain, bytes, i * 4, 4);
  return Le_Get32(bytes, 0);
}
std::vector<std::uint32_t> ListAll(FamilyFile* file, std::uint32_t chain) {
  const std::uint32_t n = ListCount(file, chain);
  std::vector<unsigned char> bytes(std::size_t{n} * 4);
  if (n > 0) Chain_Read(file, chain, bytes.data(), 0, n * 4);
  std::vector<std::uint32_t> ids(n);
  for (std::uint32_t i = 0; i < n; ++i) ids[i] = Le_Get32(bytes.data(), i * 4);
  return ids;
}
// Writes entry i (from 0) and makes the list `count` entries long; the record's reference at
// `at` follows the chain.
void ListPut(FamilyFile* file, std::uint32_t mrg, std::uint32_t at, std::uint16_t fc,
             std::uint32_t i, std::uint32_t id, std::uint32_t count) {
  std::uint32_t chain = Word(file, mrg, at);
  unsigned char bytes[4];
  Le_Put32(bytes, 0, id);
  // The count is the length of the whole list after the write, not the number of entries written,
  // so a caller passing less than the present count cuts the tail. Entry 2 of a list of 3 goes to
  // bytes 8 to 11 of 12. Chain_Write may change the chain number, which is why it is stored back
  // afterwards.
  Chain_Write(file, &chain, bytes, i * 4, 4, count * 4, fc, mrg);
  PutWord(file, mrg, at, chain);
}
void ListCut(FamilyFile* file, std::uint32_t mrg, std::uint32_t at, std::uint16_t fc,
             std::uint32_t count) {
  std::uint32_t chain = Word(file, mrg, at);
  if (chain == 0 || ListCount(file, chain) <= count) return;
  Chain_Write(file, &chain, nullptr, 0, 0, count * 4, fc, mrg);
  PutWord(file, mrg, at, chain);
}

// The inline children are packed from the front and the first 0 ends them. A 0 in the second cell
// thus hides the third and fourth, which is why Mrg_SetLink clears the cells behind a cut.
std::uint32_t InlineCount(const unsigned char* record) {
  std::uint32_t n = 0;
  while (n < kMrgInlineChildren && Le_Get32(record, kMrgChildren + 4 * n) != 0) ++n;
  return n;
}

void FreeCitation(FamilyFile* file, std::uint32_t chain) {
  if (chain == 0) return;
  Citation_FreeChain(file, &chain);
}

// Decides whether Mrg_CompactGroupM may free the block. A field added to MRG_GROUP_M has to be
// tested here as well, or its value would be lost at the next compaction.
bool GroupMIsEmpty(const unsigned char* m) {
  for (std::uint32_t at :
       {kGroupMLine2, kGroupMSources, kGroupMSources + 4, kGroupMSources + 8, kGroupMExtra,
        kGroupMDateHigh, kGroupMDateHigh + 4, kGroupMDateHigh + 8}) {
    if (Le_Get32(m, at) != 0) return false;
  }
  return Le_Get16(m, kGroupMRefNum) == 0 && Le_Get16(m, kGroupMGroupOHigh) == 0;
}

// The attachments a deletion releases (position 1 and the scrapbook), checked first: each must
// belong to this marriage.
std::vector<std::uint32_t> OwnedAttachments(FamilyFile* file, std::uint32_t mrg) {
  std::vector<std::uint32_t> owned;
  const std::vector<std::uint32_t> list = ListAll(file, Word(file, mrg, kMrgAttachList));
  // Positions count from 1, and the loop ends when the unsigned p reaches 0. The preferred
  // positions are skipped because they repeat references to attachments that stand in the
  // scrapbook; collecting them would delete those twice.
  for (std::uint32_t p = std::uint32_t(list.size()); p >= 1; --p) {
    if (p >= kAttachFirstPreferred && p <= kAttachLastPreferred) continue;
    const std::uint32_t attachment = list[p - 1];
    if (attachment == 0) continue;
    const unsigned char* block = Block_Get(file, attachment, 0);
    // A wrong type, owner kind or owner ends the deletion here, while the marriage is still whole.
    // Going on would free a block that another record may still refer to.
    if (Le_Get8(block, kBlockType) != AUX_ATTCH ||
        (Le_Get8(block, kAttchFlags) & kAttchOwnerKindMask) != kAttchOwnerMarriage ||
        Le_Get32(block, kBlockOwner) != mrg) {
      Damaged(file, attachment);
    }
    owned.push_back(attachment);
  }
  return owned;
}

// Clears the references of block n that point past the block count; the page is written only
// when one does.
void ClearPastEnd(FamilyFile* file, std::uint32_t n, std::initializer_list<std::uint32_t> words) {
  const std::uint32_t count = Block_GetCount(file);
  for (std::uint32_t at : words) {
    if (Le_Get32(Block_Get(file, n, 0), at) >= count) Le_Put32(Block_Get(file, n, 1), at, 0);
  }
}

// The attachment list of an individual or of a marriage, which share their positions.
struct AttachList {
  std::uint32_t (*count)(FamilyFile*, std::uint32_t);
  std::uint32_t (*get)(FamilyFile*, std::uint32_t, unsigned, std::uint32_t);
  void (*set)(FamilyFile*, std::uint32_t, unsigned, std::uint32_t, std::uint32_t);
  void (*remove_ref)(FamilyFile*, std::uint32_t, std::uint32_t);
  void (*truncate)(FamilyFile*, std::uint32_t, std::uint32_t);
  unsigned code;
};
constexpr AttachList kIndAttachments = {Ind_GetAttachCount,  Ind_GetAttach,      Ind_SetAttach,
                                        Ind_RemoveAttachRef, Ind_TruncateAttach, IND_ATTCHS};
constexpr AttachList kMrgAttachments = {Mrg_GetAttachCount,  Mrg_GetAttach,      Mrg_SetAttach,
                                        Mrg_RemoveAttachRef, Mrg_TruncateAttach, MRG_ATTCHS};

}  // namespace

void Mrg_InitModule() { Store_Hooks().Mrg_UpgradeAll = Mrg_UpgradeAll; }

std::uint32_t Mrg_Create(FamilyFile* file, std::uint32_t owner) {
  // Marriages are placed beside individuals' blocks: the allocator groups them with kind 0.
  const std::uint32_t mrg = Block_Alloc(file, AUX_MRG, owner, kRecordClassIndividual);
  if (mrg == 0) return 0;
  unsigned char* record = Block_Get(file, mrg, 1);
  for (int i = 0; i < 3; ++i) Le_Put32(record, kMrgDates + 4 * i, kEmptyLow);
  // Status goes in the high four bits and kind in the low four, the layout Mrg_GetStatus and
  // Mrg_GetKind read: status 2 with kind 3 is 0x23.
  Le_Put8(record, kMrgKindStatus, std::uint8_t(kMrgNewStatus << 4 | kMrgNewKind));
  return mrg;
}

// Frees the marriage with the blocks and chains that hang on it, the record last. The links that
// the spouses and children hold to it are not undone by the steps here. A number of 0 is ignored.
void Mrg_Delete(FamilyFile* file, std::uint32_t mrg) {
  if (mrg == 0) return;
  const std::vector<std::uint32_t> attachments = OwnedAttachments(file, mrg);

  // 1. The further fact values.
  FactValue_DeleteAllMrg(file, mrg);
  // The record's references, read once: freeing may reuse the record's pool frame.
  unsigned char record[kBlockSize];
  // Taken after the further values are gone, so the copy has the references as that step left
  // them.
  std::memcpy(record, Record(file, mrg, 0), kBlockSize);
  // 2. The lines of the first two facts.
  for (std::uint32_t at : {kMrgLine0, kMrgLine1}) {
    std::uint32_t chain = Le_Get32(record, at);
    Chain_FreeIfAny(file, &chain);
  }
  // 3. MRG_GROUP_O with its two single blocks.
  if (const std::uint32_t o = Mrg_GetGroupRef(file, mrg, MRG_GROUP_O)) {
    // This step has to come before MRG_GROUP_M is freed, because the high half of this block's
    // number is kept there. Both inner numbers are read before the first Block_Free, after which
    // data may no longer point at this block.
    const unsigned char* data = Typed(file, o, MRG_GROUP_O, 0);
    const std::uint32_t b1 = Le_Get32(data, kGroupOBlock1);
    const std::uint32_t b2 = Le_Get32(data, kGroupOBlock2);
    Block_Free(file, b1);
    Block_Free(file, b2);
    Block_Free(file, o);
  }
  // 4. MRG_GROUP_M with its citations and chains.
  if (const std::uint32_t m = Le_Get32(record, kMrgGroupM)) {
    unsigned char copy[kBlockSize];
    std::memcpy(copy, GroupM(file, m, 0), kBlockSize);
    for (int i = 0; i < 3; ++i) FreeCitation(file, Le_Get32(copy, kGroupMSources + 4 * i));
    for (std::uint32_t at : {kGroupMLine2, kGroupMExtra}) {
      std::uint32_t chain = Le_Get32(copy, at);
      Chain_FreeIfAny(file, &chain);
    }
    Block_Free(file, m);
  }
  // 5. The children after the fourth.
  std::uint32_t children = Le_Get32(record, kMrgGroupN);
  Chain_FreeIfAny(file, &children);
  // 6. The attachments it owns, and the list itself.
  for (std::uint32_t attachment : attachments) {
    Attch_Delete(file, attachment);
  }
  std::uint32_t list = Le_Get32(record, kMrgAttachList);
  Chain_FreeIfAny(file, &list);
  // 7. The record.
  Block_Free(file, mrg);
}

// Answers false for a block of another type, where Record would report damage, so it suits a
// number whose type is not known yet.
bool Rec_IsMarriage(FamilyFile* file, std::uint32_t id) {
  return id != 0 && Le_Get8(Block_Get(file, id, 0), kBlockType) == AUX_MRG;
}

bool Mrg_HasBothSpouses(FamilyFile* file, std::uint32_t id) {
  if (!Rec_IsMarriage(file, id)) return false;
  const unsigned char* record = Block_Get(file, id, 0);
  return Le_Get32(record, kMrgHusband) != 0 && Le_Get32(record, kMrgWife) != 0;
}

// Tells whether anything beyond the first fact has been entered. The first fact's date, line and
// citation, the kind, the spouses and the children are not looked at, so a marriage that has just
// these still counts as blank. The tests on the record come first, and the further values are
// asked for last.
bool Mrg_IsNotBlank(FamilyFile* file, std::uint32_t mrg) {
  if (mrg == 0) return false;
  unsigned char record[kBlockSize];
  std::memcpy(record, Record(file, mrg, 0), kBlockSize);
  if (Le_Get32(record, kMrgDates + 4) != kEmptyLow ||
      Le_Get32(record, kMrgDates + 8) != kEmptyLow || Le_Get32(record, kMrgLine1) != 0 ||
      (Le_Get8(record, kMrgKindStatus) >> 4) != kMrgNewStatus) {
    return true;
  }
  if (const std::uint32_t m = Le_Get32(record, kMrgGroupM)) {
    const unsigned char* data = GroupM(file, m, 0);
    if (Le_Get32(data, kGroupMSources + 4) != 0 || Le_Get32(data, kGroupMSources + 8) != 0 ||
        Le_Get32(data, kGroupMLine2) != 0 || Le_Get16(data, kGroupMRefNum) != 0) {
      return true;
    }
  }
  if (const std::uint32_t list = Le_Get32(record, kMrgAttachList)) {
    if (ListCount(file, list) >= 1 && ListGet(file, list, 0) != 0) return true;
  }
  return FieldRef_MrgHasRecord(file, mrg) != 0;
}

std::uint32_t Mrg_CountChildren(FamilyFile* file, std::uint32_t mrg) {
  const unsigned char* record = Record(file, mrg, 0);
  const std::uint32_t overflow = Le_Get32(record, kMrgGroupN);
  const std::uint32_t inline_count = InlineCount(record);
  return inline_count + ListCount(file, overflow);
}

std::uint32_t Mrg_GetLink(FamilyFile* file, std::uint32_t mrg, unsigned code, unsigned index) {
  switch (code) {
    case MRG_HUSBAND:
      return Word(file, mrg, kMrgHusband);
    case MRG_WIFE:
      return Word(file, mrg, kMrgWife);
    case MRG_CHILDREN: {
      // The most read link of all: the record is read once, and the overflow chain only for a
      // child past the inline ones.
      const unsigned char* record = Record(file, mrg, 0);
      const std::uint32_t inline_count = InlineCount(record);
      if (index != 0 && index <= inline_count)
        return Le_Get32(record, kMrgChildren + 4 * (index - 1));
      const std::uint32_t overflow = Le_Get32(record, kMrgGroupN);
      index = Ind_ReadPosition(index, inline_count + ListCount(file, overflow));
      if (index == 0) return 0;
      // Read through Word and not through record, as ListCount may have replaced the block behind
      // that pointer.
      if (index <= kMrgInlineChildren) return Word(file, mrg, kMrgChildren + 4 * (index - 1));
      // Child 5 is entry 0 of the chain, child 7 is entry 2.
      return ListGet(file, overflow, index - 5);
    }
    default:
      return 0;
  }
}

// For children, an id stores or replaces one entry, while 0 cuts the list: the child at index and
// those after it go. With six children, 0 at index 3 leaves two. The individuals' own links to the
// marriage are not changed here.
void Mrg_SetLink(FamilyFile* file, std::uint32_t mrg, unsigned code, unsigned index,
                 std::uint32_t id) {
  if (code == MRG_HUSBAND || code == MRG_WIFE) {
    PutWord(file, mrg, code == MRG_HUSBAND ? kMrgHusband : kMrgWife, id);
    return;
  }
  if (code != MRG_CHILDREN) return;
  std::uint32_t count = Mrg_CountChildren(file, mrg);
  // A child past the end would stand behind a gap that the count never reaches.
  if (index == 0 || id != 0) index = Ind_WritePosition(index, count);
  if (index <= kMrgInlineChildren) {
    unsigned char* record = Record(file, mrg, 1);
    Le_Put32(record, kMrgChildren + 4 * (index - 1), id);
    if (id != 0) return;
    // Cutting the list here: the inline children after the cut are cleared too, so that a later
    // append cannot bring them back without their parent links.
    for (std::uint32_t i = index; i < kMrgInlineChildren; ++i) {
      Le_Put32(record, kMrgChildren + 4 * i, 0);
    }
    // The whole chain goes, since a cut within the first four leaves no child behind it. Its
    // number is taken from the record before Chain_Free, and PutWord then fetches the record
    // again.
    std::uint32_t overflow = Le_Get32(record, kMrgGroupN);
    if (overflow != 0) {
      Chain_Free(file, &overflow);
      PutWord(file, mrg, kMrgGroupN, 0);
    }
    return;
  }
  if (id == 0) {
    // Keeps the children before index: a cut at child 7 leaves entries 0 and 1, which are children
    // 5 and 6.
    ListCut(file, mrg, kMrgGroupN, MRG_GROUP_N, index - 5);
    return;
  }
  // An append makes the list longer, a replacement does not. A fifth child arrives with index 5
  // and count 4, so count becomes 5, the entry is 0 and the chain gets a length of 1.
  if (index == count + 1) ++count;
  ListPut(file, mrg, kMrgGroupN, MRG_GROUP_N, index - 5, id, count - 4);
}

std::uint32_t Mrg_GetAttachCount(FamilyFile* file, std::uint32_t mrg) {
  return ListCount(file, Word(file, mrg, kMrgAttachList));
}

std::uint32_t Mrg_GetAttach(FamilyFile* file, std::uint32_t mrg, unsigned code,
                            std::uint32_t position) {
  if (code != MRG_ATTCHS) return 0;
  const std::uint32_t list = Word(file, mrg, kMrgAttachList);
  position = Ind_ReadPosition(position, ListCount(file, list));
  return position != 0 ? ListGet(file, list, position - 1) : 0;
}

// Position 0 appends. A position past the end lengthens the list up to it: with 3 entries,
// position 6 makes 6. Storing 0 empties a position within the list and keeps its length;
// Mrg_TruncateAttach is what shortens it.
void Mrg_SetAttach(FamilyFile* file, std::uint32_t mrg, unsigned code, std::uint32_t position,
                   std::uint32_t id) {
  if (code != MRG_ATTCHS) return;
  const std::uint32_t count = Mrg_GetAttachCount(file, mrg);
  if (position == 0) position = count + 1;
  ListPut(file, mrg, kMrgAttachList, MRG_ATTCHS, position - 1, id, std::max(count, position));
}

std::vector<std::uint32_t> Mrg_GetAttachAll(FamilyFile* file, std::uint32_t mrg) {
  return ListAll(file, Word(file, mrg, kMrgAttachList));
}

// Writes consecutive positions with a single Chain_Write. Four ids from position 3 cover 3 to 6; a
// longer list keeps its length, a shorter one grows to 6. Position 0 means the first one here, not
// an append as in Mrg_SetAttach.
void Mrg_SetAttachRun(FamilyFile* file, std::uint32_t mrg, std::uint32_t first,
                      const std::vector<std::uint32_t>& ids) {
  if (ids.empty()) return;
  first = std::max(first, 1u);
  std::vector<unsigned char> bytes(ids.size() * 4);
  for (std::size_t i = 0; i < ids.size(); ++i)
    Le_Put32(bytes.data(), static_cast<std::uint32_t>(i) * 4, ids[i]);
  const std::uint32_t last = first + static_cast<std::uint32_t>(ids.size()) - 1;
  std::uint32_t chain = Word(file, mrg, kMrgAttachList);
  Chain_Write(file, &chain, bytes.data(), (first - 1) * 4, static_cast<std::uint32_t>(bytes.size()),
              std::max(Mrg_GetAttachCount(file, mrg), last) * 4, MRG_ATTCHS, mrg);
  PutWord(file, mrg, kMrgAttachList, chain);
}

// Empties the preferred positions that name the attachment and leaves the scrapbook and position 1
// as they are. The length handed to ListPut is the present one, so the positions behind keep their
// place.
void Mrg_RemoveAttachRef(FamilyFile* file, std::uint32_t mrg, std::uint32_t attachment) {
  const std::vector<std::uint32_t> list = ListAll(file, Word(file, mrg, kMrgAttachList));
  const std::uint32_t last =
      std::min<std::uint32_t>(std::uint32_t(list.size()), kAttachLastPreferred);
  for (std::uint32_t p = last; p >= kAttachFirstPreferred; --p) {
    if (list[p - 1] == attachment) {
      ListPut(file, mrg, kMrgAttachList, MRG_ATTCHS, p - 1, 0, std::uint32_t(list.size()));
    }
  }
}

// Cuts the list to n entries. Scrapbook entries that go are first taken out of the preferred
// positions, which would otherwise still name them after the cut.
void Mrg_TruncateAttach(FamilyFile* file, std::uint32_t mrg, std::uint32_t n) {
  const std::vector<std::uint32_t> list = ListAll(file, Word(file, mrg, kMrgAttachList));
  for (std::uint32_t p = std::uint32_t(list.size()); p > n; --p) {
    if (p >= kAttachFirstScrapbook && list[p - 1] != 0) {
      Mrg_RemoveAttachRef(file, mrg, list[p - 1]);
    }
  }
  ListCut(file, mrg, kMrgAttachList, MRG_ATTCHS, n);
}

bool Mrg_HasAttach(FamilyFile* file, std::uint32_t mrg) {
  return Mrg_GetAttach(file, mrg, MRG_ATTCHS, kAttachNote) != 0;
}
bool Mrg_HasManyAttach(FamilyFile* file, std::uint32_t mrg) {
  return Mrg_GetAttachCount(file, mrg) > kAttachLastPreferred;
}
std::uint32_t Mrg_AttachOverflow(FamilyFile* file, std::uint32_t mrg) {
  const std::uint32_t count = Mrg_GetAttachCount(file, mrg);
  return count > kAttachLastPreferred ? count - kAttachLastPreferred : 0;
}

namespace {

// Mrg_GetFactDateEx, the block's own words read from `record` when it is not null.
PackedDate FactDate(FamilyFile* file, std::uint32_t mrg, unsigned code, int index,
                    const unsigned char* record) {
  const FIELDCODE date = FactPart(file, code, 0);
  if (IsFieldRef(file, date, index)) {
    return PackedDate(FactRef_GetMrgDate(file, mrg, date, std::uint32_t(index)));
  }
  const int fact = FixedFact(date);
  if (fact < 0) return DateEmpty();
  const auto word = [&](std::uint32_t at) {
    // For a view, the record's words come from its snapshot, but the MRG_GROUP_M block is read
    // from the file. A view therefore has to be used before that block is freed.
    return record != nullptr ? Le_Get32(record, at) : Word(file, mrg, at);
  };
  const std::uint32_t low = word(kMrgDates + 4 * fact);
  std::uint32_t high = 0;
  // The low three bits tell the form of the date. Any form but the two-part one has a high half of
  // 0, so MRG_GROUP_M is not loaded for it.
  if ((low & 7u) == kDateTwoPart) {
    if (const std::uint32_t m = word(kMrgGroupM)) {
      high = Le_Get32(GroupM(file, m, 0), kGroupMDateHigh + 4 * fact);
    }
  }
  return make_date(low, high);
}

int KindOf(const unsigned char* record) { return Le_Get8(record, kMrgKindStatus) & 0x0F; }
int StatusOf(const unsigned char* record) { return Le_Get8(record, kMrgKindStatus) >> 4; }
bool Ended(int status) { return status == 0 || status == 2; }

}  // namespace

PackedDate Mrg_GetFactDateEx(FamilyFile* file, std::uint32_t mrg, unsigned code, int index) {
  return FactDate(file, mrg, code, index, nullptr);
}

PackedDate Mrg_GetFactDate(FamilyFile* file, std::uint32_t mrg, unsigned code) {
  return Mrg_GetFactDateEx(file, mrg, code, 0);
}

void Mrg_SetFactDateEx(FamilyFile* file, std::uint32_t mrg, unsigned code, std::uint32_t low,
                       std::uint32_t high, int index) {
  const FIELDCODE date = FactPart(file, code, 0);
  if (IsFieldRef(file, date, index)) {
    FactRef_SetMrgDate(file, mrg, date, low, high, std::uint32_t(index));
    return;
  }
  const int fact = FixedFact(date);
  if (fact < 0) return;
  PutWord(file, mrg, kMrgDates + 4 * fact, low);
  // Only a two-part date has a high half worth keeping; any other reads the empty one.
  if ((low & 7u) != kDateTwoPart) high = 0;
  // With no high half to store and no block to correct, returning here avoids making a block that
  // would be freed at once. When the block exists, 0 is written too, so the high half of an
  // earlier two-part date does not remain.
  if (GroupMOf(file, mrg) == 0 && high == 0) return;
  Le_Put32(GroupMForWrite(file, mrg), kGroupMDateHigh + 4 * fact, high);
  Mrg_CompactGroupM(file, mrg);
}

void Mrg_SetFactDate(FamilyFile* file, std::uint32_t mrg, unsigned code, std::uint32_t low,
                     std::uint32_t high) {
  Mrg_SetFactDateEx(file, mrg, code, low, high, 0);
}

// Gives the number of the text chain, not the text, and 0 when the fact has no line. Of the fixed
// facts, the first two have their lines in the record and the third in MRG_GROUP_M.
std::uint32_t Mrg_GetFactLineEx(FamilyFile* file, std::uint32_t mrg, unsigned code, int index) {
  const FIELDCODE line = FactPart(file, code, 1);
  if (IsFieldRef(file, line, index)) {
    return FactRef_GetMrgLine(file, mrg, line, std::uint32_t(index));
  }
  switch (FixedFact(line)) {
    case 0:
      return Word(file, mrg, kMrgLine0);
    case 1:
      return Word(file, mrg, kMrgLine1);
    case 2: {
      const std::uint32_t m = GroupMOf(file, mrg);
      return m != 0 ? Le_Get32(GroupM(file, m, 0), kGroupMLine2) : 0;
    }
    default:
      return 0;
  }
}

std::uint32_t Mrg_GetFactLine(FamilyFile* file, std::uint32_t mrg, unsigned code) {
  return Mrg_GetFactLineEx(file, mrg, code, 0);
}

void Mrg_SetFactLineEx(FamilyFile* file, std::uint32_t mrg, unsigned code, const char16_t* text,
                       int index) {
  const FIELDCODE line = FactPart(file, code, 1);
  if (IsFieldRef(file, line, index)) {
    FactRef_SetMrgLine(file, mrg, line, text, std::uint32_t(index));
    return;
  }
  const int fact = FixedFact(line);
  if (fact < 0) return;
  if (fact < 2) {
    const std::uint32_t at = fact == 0 ? kMrgLine0 : kMrgLine1;
    std::uint32_t chain = Word(file, mrg, at);
    Line_Set(file, mrg, &chain, line, text);
    PutWord(file, mrg, at, chain);
    return;
  }
  const bool empty = text == nullptr || text[0] == 0;
  if (empty && GroupMOf(file, mrg) == 0) return;
  std::uint32_t chain = Le_Get32(GroupMForWrite(file, mrg), kGroupMLine2);
  Line_Set(file, mrg, &chain, line, text);
  // The block is looked up again because Line_Set works on other blocks, and a pointer from before
  // the call may be stale.
  Le_Put32(GroupM(file, GroupMOf(file, mrg), 1), kGroupMLine2, chain);
  Mrg_CompactGroupM(file, mrg);
}

void Mrg_SetFactLine(FamilyFile* file, std::uint32_t mrg, unsigned code, const char16_t* text) {
  Mrg_SetFactLineEx(file, mrg, code, text, 0);
}

// Stores a chain number as it stands: the marriage takes the chain over, and one it had before is
// not freed. Codes outside the three fixed facts are ignored, so their chain stays with the
// caller.
void Mrg_SetFactLineChain(FamilyFile* file, std::uint32_t mrg, unsigned code, std::uint32_t chain) {
  switch (FixedFact(FactPart(file, code, 1))) {
    case 0:
      PutWord(file, mrg, kMrgLine0, chain);
      break;
    case 1:
      PutWord(file, mrg, kMrgLine1, chain);
      break;
    case 2:
      if (chain == 0 && GroupMOf(file, mrg) == 0) return;
      Le_Put32(GroupMForWrite(file, mrg), kGroupMLine2, chain);
      Mrg_CompactGroupM(file, mrg);
      break;
    default:
      break;
  }
}

std::uint32_t Mrg_GetCitationRef(FamilyFile* file, std::uint32_t mrg, unsigned code) {
  const int fact = FixedFact(code);
  const std::uint32_t m = fact >= 0 ? GroupMOf(file, mrg) : 0;
  return m != 0 ? Le_Get32(GroupM(file, m, 0), kGroupMSources + 4 * std::uint32_t(fact)) : 0;
}

// Takes the date, line or source code of a fixed fact alike. As in Mrg_SetFactLineChain, the chain
// that is replaced is not freed.
void Mrg_SetCitationRef(FamilyFile* file, std::uint32_t mrg, unsigned code, std::uint32_t chain) {
  const int fact = FixedFact(code);
  if (fact < 0 || (chain == 0 && GroupMOf(file, mrg) == 0)) return;
  Le_Put32(GroupMForWrite(file, mrg), kGroupMSources + 4 * std::uint32_t(fact), chain);
  Mrg_CompactGroupM(file, mrg);
}

int Mrg_GetKind(FamilyFile* file, std::uint32_t mrg, unsigned code) {
  if (code != MRG_KIND) return 0;
  return KindOf(Record(file, mrg, 0));
}

// A value is cut to four bits, so 18 would be stored as 2, and the status in the upper half is
// kept.
void Mrg_SetKind(FamilyFile* file, std::uint32_t mrg, unsigned code, int value) {
  if (code != MRG_KIND) return;
  unsigned char* record = Record(file, mrg, 1);
  const std::uint8_t old = Le_Get8(record, kMrgKindStatus);
  Le_Put8(record, kMrgKindStatus, std::uint8_t((old & 0xF0) | (value & 0x0F)));
}

int Mrg_GetStatus(FamilyFile* file, std::uint32_t mrg, unsigned code) {
  if (code != MRG_STATUS) return 0;
  return StatusOf(Record(file, mrg, 0));
}

bool Mrg_HasEnded(FamilyFile* file, std::uint32_t mrg) {
  return Ended(Mrg_GetStatus(file, mrg, MRG_STATUS));
}

// The counterpart of Mrg_SetKind: with 0x23 stored, setting status 1 gives 0x13, and kind 3 stays.
void Mrg_SetStatus(FamilyFile* file, std::uint32_t mrg, unsigned code, int value) {
  if (code != MRG_STATUS) return;
  unsigned char* record = Record(file, mrg, 1);
  const std::uint8_t old = Le_Get8(record, kMrgKindStatus);
  Le_Put8(record, kMrgKindStatus, std::uint8_t((old & 0x0F) | ((value & 0x0F) << 4)));
}

// The destination has to hold kMrgRefNumChars characters and a terminator. It is emptied first, so
// the early returns leave a valid empty text.
char16_t* Mrg_GetRefNum(FamilyFile* file, std::uint32_t mrg, unsigned code, char16_t* destination) {
  destination[0] = 0;
  if (code != MRG_REF_NUM) return destination;
  const std::uint32_t m = GroupMOf(file, mrg);
  if (m == 0) return destination;
  const unsigned char* data = GroupM(file, m, 0);
  // A stored text without its terminator still ends within the field.
  std::size_t i = 0;
  for (; i < kMrgRefNumChars; ++i) {
    const char16_t c = char16_t(Le_Get16(data, kGroupMRefNum + 2 * i));
    if (c == 0) break;
    destination[i] = c;
  }
  destination[i] = 0;
  return destination;
}

void Mrg_SetRefNum(FamilyFile* file, std::uint32_t mrg, unsigned code, const char16_t* text) {
  if (code != MRG_REF_NUM) return;
  const bool empty = text == nullptr || text[0] == 0;
  if (empty && GroupMOf(file, mrg) == 0) return;
  unsigned char* data = GroupMForWrite(file, mrg);
  // The field holds 11 characters and its terminator: a longer text is cut there, and the
  // cells after the text are cleared so that nothing of an older number stays behind.
  std::size_t length = 0;
  while (!empty && length < kMrgRefNumChars && text[length] != 0) ++length;
  for (std::size_t i = 0; i < kMrgRefNumCells; ++i) {
    Le_Put16(data, kGroupMRefNum + 2 * i, i < length ? std::uint16_t(text[i]) : 0);
  }
  Mrg_CompactGroupM(file, mrg);
}

std::uint32_t Mrg_GetGroupRef(FamilyFile* file, std::uint32_t mrg, unsigned code) {
  switch (code) {
    case MRG_GROUP_M:
      return Word(file, mrg, kMrgGroupM);
    case MRG_GROUP_N:
      return Word(file, mrg, kMrgGroupN);
    case MRG_GROUP_O: {
      const unsigned char* record = Record(file, mrg, 0);
      // The number is split: its low 16 bits are in the record and its high 16 bits in
      // MRG_GROUP_M, so 0x00012345 is kept as 0x2345 and 0x0001. Both record fields are read
      // before GroupM loads the other block.
      const std::uint32_t low = Le_Get16(record, kMrgGroupOLow);
      const std::uint32_t m = Le_Get32(record, kMrgGroupM);
      const std::uint32_t high = m != 0 ? Le_Get16(GroupM(file, m, 0), kGroupMGroupOHigh) : 0;
      return high << 16 | low;
    }
    default:
      return 0;
  }
}

void Mrg_SetGroupRef(FamilyFile* file, std::uint32_t mrg, unsigned code, std::uint32_t value) {
  switch (code) {
    case MRG_GROUP_M:
      PutWord(file, mrg, kMrgGroupM, value);
      break;
    case MRG_GROUP_N:
      PutWord(file, mrg, kMrgGroupN, value);
      break;
    case MRG_GROUP_O:
      Le_Put16(Record(file, mrg, 1), kMrgGroupOLow, std::uint16_t(value));
      // A number below 0x10000 has no high part, so a marriage without MRG_GROUP_M gets none for
      // it. If the block exists, the high half is written even when it is 0, to replace an older
      // one.
      if (GroupMOf(file, mrg) == 0 && value < 0x10000) return;
      Le_Put16(GroupMForWrite(file, mrg), kGroupMGroupOHigh, std::uint16_t(value >> 16));
      Mrg_CompactGroupM(file, mrg);
      break;
    default:
      break;
  }
}

// Drops just the reference: neither the chain nor the attachments in it are freed.
void Mrg_ClearGroupE(FamilyFile* file, std::uint32_t mrg) { PutWord(file, mrg, kMrgAttachList, 0); }

// Setters of MRG_GROUP_M values call this last, so that the block goes as soon as it holds
// nothing. Pointers into the block must not be used after the call.
void Mrg_CompactGroupM(FamilyFile* file, std::uint32_t mrg) {
  const std::uint32_t m = GroupMOf(file, mrg);
  if (m == 0 || !GroupMIsEmpty(GroupM(file, m, 0))) return;
  Block_Free(file, m);
  PutWord(file, mrg, kMrgGroupM, 0);
}

// Frees MRG_GROUP_O once its two blocks and its field references are gone. Setting the number to 0
// also clears the high half in MRG_GROUP_M, which may then be freed in its turn.
void Mrg_CompactGroupO(FamilyFile* file, std::uint32_t mrg) {
  const std::uint32_t o = Mrg_GetGroupRef(file, mrg, MRG_GROUP_O);
  if (o == 0) return;
  const unsigned char* data = Typed(file, o, MRG_GROUP_O, 0);
  if (Le_Get32(data, kGroupOBlock1) != 0 || Le_Get32(data, kGroupOBlock2) != 0 ||
      Le_Get32(data, kGroupOFieldRefs) != 0) {
    return;
  }
  Block_Free(file, o);
  Mrg_SetGroupRef(file, mrg, MRG_GROUP_O, 0);
}

namespace {

// Steps 2 and 3 of a copy: the source's MRG_GROUP_M compacted, then its record with the
// references that belong to the source file cleared.
void CopiedRecord(FamilyFile* source, std::uint32_t source_mrg, unsigned char* record) {
  // Done before the record is copied, as the copy would otherwise keep the number of a block just
  // freed. This can write to the source file.
  Mrg_CompactGroupM(source, source_mrg);
  std::memcpy(record, Record(source, source_mrg, 0), kBlockSize);
  for (std::uint32_t at : {kMrgChildren, kMrgChildren + 4, kMrgChildren + 8, kMrgChildren + 12,
                           kMrgGroupN, kMrgAttachList}) {
    Le_Put32(record, at, 0);
  }
  // The high half is in MRG_GROUP_M, which the two callers deal with: one clears it in the copied
  // group, the other drops the group.
  Le_Put16(record, kMrgGroupOLow, 0);
}

void StoreRecord(FamilyFile* target, std::uint32_t target_mrg, const unsigned char* record) {
  // Copies kBlockPayloadSize bytes and not the whole block, so what the target block has after its
  // payload stays its own.
  std::memcpy(Record(target, target_mrg, 1), record, kBlockPayloadSize);
}

void RemapCitations(FamilyFile* target, std::uint32_t target_mrg, const MasterSourceMap* map) {
  Citation_RemapCopiedRecordMrg(target, target_mrg, map);
  Citation_DropEmptyRecordMrg(target, target_mrg);
}

std::u16string LineText(FamilyFile* file, std::uint32_t chain, FIELDCODE code) {
  std::u16string text(std::size_t(Line_GetLength(file, chain, code)) + 1, u'\0');
  Line_Get(file, chain, code, text.data(), text.size());
  text.resize(text.size() - 1);
  return text;
}

}  // namespace

void Mrg_CopyToFile(FamilyFile* source, std::uint32_t source_mrg, FamilyFile* target,
                    std::uint32_t target_mrg, const MasterSourceMap* map, int version) {
  // From version 30 on, the blocks are copied in their stored form and patched; up to 29 the facts
  // are read and set one by one.
  if (version <= 29) {
    Mrg_CopyToFileOld(source, source_mrg, target, target_mrg, map, version);
    return;
  }
  unsigned char record[kBlockSize];
  CopiedRecord(source, source_mrg, record);
  for (std::uint32_t at : {kMrgLine0, kMrgLine1}) {
    Le_Put32(record, at, Chain_Copy(source, Le_Get32(record, at), target, target_mrg));
  }
  if (const std::uint32_t m = Le_Get32(record, kMrgGroupM)) {
    unsigned char group[kBlockSize];
    std::memcpy(group, GroupM(source, m, 0), kBlockSize);
    // The third fact travels as a further value (below); the other references are the source
    // file's and are copied or cleared.
    Le_Put32(group, kGroupMLine2, 0);
    Le_Put32(group, kGroupMSources + 8, 0);
    Le_Put32(group, kGroupMDateHigh + 8, 0);
    Le_Put16(group, kGroupMGroupOHigh, 0);
    Le_Put32(group, kGroupMExtra,
             Chain_Copy(source, Le_Get32(group, kGroupMExtra), target, target_mrg));
    for (int fact = 0; fact < 2; ++fact) {
      const std::uint32_t at = kGroupMSources + 4 * std::uint32_t(fact);
      std::uint32_t chain = 0;
      // From version 34 on, the citations are copied through the map. For 30 to 33 the chain is
      // taken over as it is, and RemapCitations does the mapping later, since it works on the
      // target marriage and needs the record stored first.
      if (version >= 34) {
        chain = Citation_CopyFieldMrg(source, source_mrg, target, target_mrg,
                                      FIELDCODE(MRG_SOURCE_0 + unsigned(fact)), map);
      } else {
        chain = Chain_Copy(source, Le_Get32(group, at), target, target_mrg);
      }
      Le_Put32(group, at, chain);
    }
    const std::uint32_t copy = Block_Alloc(target, MRG_GROUP_M, target_mrg, kRecordClassMarriage);
    std::memcpy(Block_Get(target, copy, 1), group, kBlockPayloadSize);
    Le_Put32(record, kMrgGroupM, copy);
  }
  StoreRecord(target, target_mrg, record);
  // What the third fact and the source's own number left in it may be nothing at all.
  Mrg_CompactGroupM(target, target_mrg);
  if (version <= 33) RemapCitations(target, target_mrg, map);
  const std::uint32_t* pairs = map != nullptr ? map->pairs : nullptr;
  // The further values have to come after StoreRecord, which overwrites the target's payload and
  // with it any reference these calls had put there.
  FactValue_CopyFixedMrg(source, source_mrg, target, target_mrg, pairs, version);
  FactValue_CopyListMrg(source, source_mrg, target, target_mrg, pairs, version);
}

void Mrg_CopyToFileOld(FamilyFile* source, std::uint32_t source_mrg, FamilyFile* target,
                       std::uint32_t target_mrg, const MasterSourceMap* map, int version) {
  unsigned char record[kBlockSize];
  CopiedRecord(source, source_mrg, record);
  // Mrg_CopyFacts and the reference number step below rebuild these in the target, so the source's
  // block numbers must not get in.
  for (std::uint32_t at : {kMrgLine0, kMrgLine1, kMrgGroupM}) Le_Put32(record, at, 0);
  StoreRecord(target, target_mrg, record);
  Mrg_CopyFacts(source, source_mrg, target, target_mrg, version);
  if (const std::uint32_t m = GroupMOf(source, source_mrg)) {
    unsigned char number[2 * kMrgRefNumCells];
    std::memcpy(number, GroupM(source, m, 0) + kGroupMRefNum, sizeof number);
    if (Le_Get16(number, 0) != 0) {
      unsigned char* group = GroupMForWrite(target, target_mrg);
      std::memcpy(group + kGroupMRefNum, number, sizeof number);
      for (int fact = 0; fact < 3; ++fact) Le_Put32(group, kGroupMDateHigh + 4 * fact, 0);
      Mrg_CompactGroupM(target, target_mrg);
    }
  }
  if (map != nullptr) RemapCitations(target, target_mrg, map);
}

void Mrg_CopyFacts(FamilyFile* source, std::uint32_t source_mrg, FamilyFile* target,
                   std::uint32_t target_mrg, int version) {
  constexpr std::size_t kOldLineChars = 81;
  constexpr std::size_t kOldCitationChars = 256;
  for (unsigned fact = 0; fact < 3; ++fact) {
    unsigned code = MRG_DATE_0 + fact;
    int index = 0;
    // The third fact may be kept under another code and index in the source, and the hook supplies
    // both. The target still gets it as its own third fact, because the writes below use fact and
    // not code.
    if (const auto moved = Data_Hooks().Fact_MovedFact; fact == 2 && moved != nullptr)
      moved(source, code, &code, &index);
    if (Fact_ValueCount(source, 0, source_mrg, code) == 0) continue;
    const PackedDate date = Mrg_GetFactDateEx(source, source_mrg, code, index);
    if (date_low(date) != kEmptyLow) {
      // The date goes through the older form and back, so the target gets no more than what
      // survives that form.
      const PackedDate old = DateNew(DateOld(date));
      Mrg_SetFactDate(target, target_mrg, MRG_DATE_0 + fact, date_low(old), date_high(old));
    }
    const FIELDCODE line = FactPart(source, code, 1);
    std::u16string text =
        LineText(source, Mrg_GetFactLineEx(source, source_mrg, code, index), line);
    if (text.size() > kOldLineChars) text.resize(kOldLineChars);
    if (!text.empty()) Mrg_SetFactLine(target, target_mrg, MRG_LINE_0 + fact, text.c_str());

    const FIELDCODE citation_code = FIELDCODE(MRG_SOURCE_0 + fact);
    std::uint32_t copy = 0;
    // Version 29 has its chain copied whole and given the code of the fixed fact, which the chain
    // of a moved fact need not have. For another version the citation is formatted as text and
    // stored as a line.
    if (version == 29) {
      const std::uint32_t chain =
          Citation_ChainOfMrgFact(source, source_mrg, FIELDCODE(code), std::uint32_t(index));
      copy = Chain_Copy(source, chain, target, target_mrg);
      if (copy != 0) Chain_SetFieldCode(target, copy, citation_code);
    } else {
      const char* narrow =
          Fact_Text(source, 0, source_mrg, 0, 0, 0,
                    Field_FactPart(source, FIELDCODE(code), kValueCitationList),
                    kCitationTextFormat, 0, 0, 0, 0, 0, 0, 0, 0, std::uint32_t(index));
      std::u16string wide;
      // Stops at the terminator or after 256 characters, and a null text gives an empty result.
      // The cast to unsigned char keeps bytes from 0x80 up from being widened as negative numbers:
      // 0xE9 gives 0x00E9 and not 0xFFE9.
      for (std::size_t i = 0; narrow != nullptr && i < kOldCitationChars && narrow[i] != 0; ++i) {
        wide.push_back(char16_t(static_cast<unsigned char>(narrow[i])));
      }
      if (!wide.empty()) Line_Set(target, target_mrg, &copy, citation_code, wide.c_str());
    }
    if (copy != 0) Mrg_SetCitationRef(target, target_mrg, citation_code, copy);
  }
}

// Deletes an attachment and closes its gap in the owner's scrapbook. The owner and its kind are
// read before Attch_Delete, after which the block can no longer be asked.
void Attach_RemoveFromOwner(FamilyFile* file, std::uint32_t attachment) {
  if (attachment == 0) return;
  const unsigned char* block = Typed(file, attachment, AUX_ATTCH, 0);
  const std::uint32_t owner = Le_Get32(block, kBlockOwner);
  const std::uint8_t owner_kind = Le_Get8(block, kAttchFlags) & kAttchOwnerKindMask;
  Attch_Delete(file, attachment);
  if (owner == 0) return;
  const AttachList* list = nullptr;
  if (owner_kind == kAttchOwnerIndividual) list = &kIndAttachments;
  if (owner_kind == kAttchOwnerMarriage) list = &kMrgAttachments;
  if (list == nullptr) return;
  list->remove_ref(file, owner, attachment);
  const std::uint32_t count = list->count(file, owner);
  std::uint32_t at = kAttachFirstScrapbook;
  while (at <= count && list->get(file, owner, list->code, at) != attachment) ++at;
  if (at > count) return;
  for (; at < count; ++at) {
    // With A, B, C in the scrapbook and A removed, this gives B, C, C; the last place is then
    // cleared and cut off, leaving B, C.
    list->set(file, owner, list->code, at, list->get(file, owner, list->code, at + 1));
  }
  // The last entry is cleared first, so that shortening the list does not take the scrapbook
  // references of the entry that moved down from it.
  list->set(file, owner, list->code, count, 0);
  list->truncate(file, owner, count - 1);
}

// The record comes first: a bad MRG_GROUP_M number has become 0 by the time it is read below, so
// no block past the end is loaded for the second step.
void Mrg_RepairLinks(FamilyFile* file, std::uint32_t mrg) {
  ClearPastEnd(file, mrg, {kMrgLine0, kMrgLine1, kMrgAttachList, kMrgGroupM, kMrgGroupN});
  if (const std::uint32_t m = Le_Get32(Block_Get(file, mrg, 0), kMrgGroupM)) {
    ClearPastEnd(file, m, {kGroupMLine2, kGroupMSources, kGroupMSources + 4, kGroupMSources + 8});
  }
}

// Widens kind and status from three bits each to four. An old 0x13 has kind 3 and status 2 and
// becomes 0x23. It must run just once for a file: a second run would read 0x23 as status 4 and
// write 0x43.
void Mrg_UpgradeAll(FamilyFile* file) {
  const std::uint32_t count = Block_GetCount(file);
  for (std::uint32_t n = 1; n < count; ++n) {
    if (Le_Get8(Block_Get(file, n, 0), kBlockType) != AUX_MRG) continue;
    unsigned char* record = Block_Get(file, n, 1);
    const std::uint8_t old = Le_Get8(record, kMrgKindStatus);
    Le_Put8(record, kMrgKindStatus, std::uint8_t(((old >> 3) & 7u) << 4 | (old & 7u)));
  }
}

// Takes the record's bytes once, so that several questions can be answered without fetching the
// block each time. With mrg 0 no block is read, and RecordView_Fill gets null.
void MrgView_Read(FamilyFile* file, std::uint32_t mrg, MrgRecordView* view) {
  RecordView_Fill(view, file, mrg, mrg != 0 ? Record(file, mrg, 0) : nullptr);
}

std::uint32_t MrgView_Husband(const MrgRecordView& view) {
  return Le_Get32(view.bytes, kMrgHusband);
}

std::uint32_t MrgView_Wife(const MrgRecordView& view) { return Le_Get32(view.bytes, kMrgWife); }

PackedDate MrgView_FactDate(const MrgRecordView& view, unsigned code) {
  if (view.id == 0) return DateEmpty();
  return FactDate(view.file, view.id, code, 0, view.bytes);
}

int MrgView_Kind(const MrgRecordView& view) { return view.id == 0 ? 0 : KindOf(view.bytes); }

bool MrgView_HasEnded(const MrgRecordView& view) {
  // The id is tested first because a status of 0 counts as ended, so a view of no marriage could
  // otherwise answer true.
  return view.id != 0 && Ended(StatusOf(view.bytes));
}
