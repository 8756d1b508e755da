/*
 * Reads and writes three lists of an individual: parent families, marriages and attachments. The
 * first parent family and the first four marriages sit in the record and the later ones in chains;
 * attachments are all in one chain. Positions count from 1, and a stored 0 means nothing is there.
 * A setter that touches a chain reads its reference, lets the chain call work on that copy and
 * then stores it back, so the individual's data follows a chain that was made or freed. Setting a
 * link to 0 ends its list at that position, while a zeroed attachment keeps its place.
 */
#include "app/records/ind_links.h"

#include <algorithm>
#include <vector>

#include "app/records/attach_runs.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/records/record_view.h"
#include "app/store/block.h"
#include "app/store/chain.h"
#include "platform/le_bytes.h"

namespace {

// The position arithmetic below rests on this split: position 4 is the last slot in the record,
// position 5 is entry 0 of the chain.
constexpr std::uint32_t kMarriageSlots = 4;
constexpr std::uint32_t kMarriageEntrySize = 4;
constexpr std::uint32_t kAttachEntrySize = 4;

// Changes to the record ask for it with for_write 1, plain reads with 0; keep to this when adding
// a setter.
unsigned char* Record(FamilyFile* file, std::uint32_t id, int for_write) {
  return Ind_RecordAddress(file, id, for_write);
}

// The buffer starts at zero, so the answer is 0 if Chain_Read leaves it untouched.
std::uint32_t ReadU32(FamilyFile* file, std::uint32_t chain, std::uint32_t offset) {
  unsigned char bytes[4] = {};
  Chain_Read(file, chain, bytes, offset, 4);
  return Le_Get32(bytes, 0);
}

// Cuts a chain to new_length when it is longer.
void CutChain(FamilyFile* file, std::uint32_t* reference, std::uint32_t new_length,
              std::uint16_t fc, std::uint32_t owner) {
  // Reference 0 stands for no chain. The write carries no data, only the shorter length, and the
  // test before it keeps this from ever lengthening a chain.
  if (*reference != 0 && new_length < Chain_GetLength(file, *reference)) {
    Chain_Write(file, reference, nullptr, 0, 0, new_length, fc, owner);
  }
}

// The chain of parent families 2, 3 ... and its home in IND_GROUP_E.
std::uint32_t ParentChain(FamilyFile* file, std::uint32_t id) {
  return Ind_GroupWord(file, id, IND_GROUP_E, kGroupEParents);
}
// Stores the chain's reference (IND_GROUP_E exists) and lets an emptied IND_GROUP_E go.
void PutParentChain(FamilyFile* file, std::uint32_t id, std::uint32_t chain) {
  Le_Put32(Ind_GroupBlock(file, id, IND_GROUP_E, 1), kGroupEParents, chain);
  if (chain == 0) Ind_TrimGroup(file, id, IND_GROUP_E);
}

// Meant for positions 1 to 4 only: position 3 lies 8 bytes after the first slot.
std::uint32_t MarriageSlot(std::uint32_t position) {
  return kIndMarriages.offset + (position - 1) * kMarriageEntrySize;
}

// Where an attribute of a parent-family link lives: its bits in the flag word (position 1) and
// in the relation byte (later positions).
struct Attribute {
  // Lowest bit in the record's 16-bit flag word, used for position 1 alone.
  unsigned flag_shift;
  // Lowest bit in the relation byte of a chain entry. The two places differ: the second in-trees
  // flag is bit 14 in the flag word but bit 4 here.
  unsigned byte_shift;
  unsigned mask;  // of the value, before shifting
};

// Gives null for any code but these four. Callers dereference the result at once, so they must
// narrow the code first.
const Attribute* AttributeOf(unsigned code) {
  static constexpr Attribute kParentage1 = {kIndFlagParentage1Shift, kRelationParentage1Shift, 7};
  static constexpr Attribute kParentage2 = {kIndFlagParentage2Shift, kRelationParentage2Shift, 7};
  static constexpr Attribute kTrees1 = {0, 0, 1};
  static constexpr Attribute kTrees2 = {14, 4, 1};
  // Ties the bare shifts 14 and 4 above to the named flag bits, so that changing one of those
  // constants alone stops the build.
  static_assert(kIndFlagInTreesReports2 == 1u << 14 && kRelationInTreesReports2 == 1u << 4);
  switch (code) {
    case IND_PARENTAGES_1:
      return &kParentage1;
    case IND_PARENTAGES_2:
      return &kParentage2;
    case IND_IN_TREES_REPORTS_1:
      return &kTrees1;
    case IND_IN_TREES_REPORTS_2:
      return &kTrees2;
    default:
      return nullptr;
  }
}

unsigned GetAttribute(FamilyFile* file, std::uint32_t id, const Attribute& a,
                      std::uint32_t position) {
  // The position is settled against the present count before an offset is computed from it; 0 here
  // means there is no such link, and the attribute reads as 0.
  position = Ind_ReadPosition(position, Ind_CountParents(file, id));
  if (position == 0) return 0;
  if (position == 1) {
    return (Le_Get16(Record(file, id, 0), kIndFlags.offset) >> a.flag_shift) & a.mask;
  }
  unsigned char byte = 0;
  // Position 2 is chain entry 0. The relation byte follows the 4-byte marriage id, hence the + 4.
  Chain_Read(file, ParentChain(file, id), &byte, (position - 2) * kParentEntrySize + 4, 1);
  return (byte >> a.byte_shift) & a.mask;
}

void SetAttribute(FamilyFile* file, std::uint32_t id, const Attribute& a, std::uint32_t position,
                  unsigned value) {
  // Surplus bits are dropped, not refused: 9 given as a parentage is stored as 1, and 2 given as
  // an in-trees flag is stored as 0.
  value &= a.mask;
  const std::uint32_t count = Ind_CountParents(file, id);
  position = Ind_WritePosition(position, count);
  if (position == 1) {
    unsigned char* record = Record(file, id, 1);
    const unsigned flags = Le_Get16(record, kIndFlags.offset);
    // Replaces just this attribute's bits, because the same word holds the other attributes of the
    // first link.
    Le_Put16(record, kIndFlags.offset,
             std::uint16_t((flags & ~(a.mask << a.flag_shift)) | (value << a.flag_shift)));
    return;
  }
  // IND_GROUP_E has to exist before PutParentChain can store the chain's reference in it.
  Ind_GroupBlockCreate(file, id, IND_GROUP_E);
  std::uint32_t chain = ParentChain(file, id);
  const std::uint32_t at = (position - 2) * kParentEntrySize;
  if (position <= count) {
    unsigned char byte = 0;
    Chain_Read(file, chain, &byte, at + 4, 1);
    byte = std::uint8_t((byte & ~(a.mask << a.byte_shift)) | (value << a.byte_shift));
    // Passing the present length keeps the chain as long as it was; one byte changes.
    Chain_Write(file, &chain, &byte, at + 4, 1, Chain_GetLength(file, chain), IND_GROUP_E, id);
  } else {
    // A new link: marriage id 0 and only this attribute.
    unsigned char entry[kParentEntrySize] = {};
    entry[4] = std::uint8_t(value << a.byte_shift);
    Chain_Write(file, &chain, entry, at, kParentEntrySize, at + kParentEntrySize, IND_GROUP_E, id);
  }
  PutParentChain(file, id, chain);
}

// Storing 0 drops the link at that position and the ones after it: with four parent families,
// clearing position 3 leaves two.
void SetParentLink(FamilyFile* file, std::uint32_t id, std::uint32_t position,
                   std::uint32_t marriage) {
  const std::uint32_t count = Ind_CountParents(file, id);
  position = Ind_WritePosition(position, count);
  if (position == 1) {
    Le_Put32(Record(file, id, 1), kIndParentFamily.offset, marriage);
    // Ind_CountParents answers 0 without a first family, whatever the chain holds. If the chain
    // stayed, its families would count again as soon as a new first one was set. The block is
    // tested first because PutParentChain writes into it.
    if (marriage == 0 && Ind_GroupBlock(file, id, IND_GROUP_E, 0) != nullptr) {
      std::uint32_t chain = ParentChain(file, id);
      Chain_FreeIfAny(file, &chain);
      PutParentChain(file, id, chain);
    }
    return;
  }
  const std::uint32_t at = (position - 2) * kParentEntrySize;
  if (marriage != 0) {
    Ind_GroupBlockCreate(file, id, IND_GROUP_E);
    std::uint32_t chain = ParentChain(file, id);
    // Replacing a link keeps the count, adding one raises it. With two families, setting position
    // 3 gives 3 and a chain of two entries, since the first family is not in the chain.
    const std::uint32_t new_count = position == count + 1 ? count + 1 : count;
    unsigned char bytes[4];
    // Only the four id bytes are written, so giving an existing link another family keeps its
    // relation byte.
    Le_Put32(bytes, 0, marriage);
    // New bytes read as 0: an added link starts with a zero relation byte.
    Chain_Write(file, &chain, bytes, at, 4, (new_count - 1) * kParentEntrySize, IND_GROUP_E, id);
    PutParentChain(file, id, chain);
  } else if (Ind_GroupBlock(file, id, IND_GROUP_E, 0) != nullptr) {
    std::uint32_t chain = ParentChain(file, id);
    // For position 3 the cut falls at the start of entry 1, which leaves entry 0, the family at
    // position 2.
    CutChain(file, &chain, at, IND_GROUP_E, id);
    PutParentChain(file, id, chain);
  }
}

void SetMarriageLink(FamilyFile* file, std::uint32_t id, std::uint32_t position,
                     std::uint32_t marriage) {
  const std::uint32_t count = Ind_CountMarriages(file, id);
  position = Ind_WritePosition(position, count);
  std::uint32_t chain = Le_Get32(Record(file, id, 0), kIndGroupG.offset);
  if (position <= kMarriageSlots) {
    Le_Put32(Record(file, id, 1), MarriageSlot(position), marriage);
    // A filled slot does not affect the chain, so there is no reference to store.
    if (marriage != 0) return;
    // MarriageCountOf adds all chain entries to the slots filled before the first empty one, so
    // the chain must go when a slot is cleared. With six marriages, clearing position 2 would
    // otherwise give 1 + 2 = 3 instead of 1.
    Chain_FreeIfAny(file, &chain);
  } else {
    const std::uint32_t at = (position - kMarriageSlots - 1) * kMarriageEntrySize;
    if (marriage != 0) {
      // With five marriages, setting position 6 writes at offset 4 and makes the chain (6 - 4) * 4
      // = 8 bytes long.
      const std::uint32_t new_count = position == count + 1 ? count + 1 : count;
      unsigned char bytes[4];
      Le_Put32(bytes, 0, marriage);
      Chain_Write(file, &chain, bytes, at, 4, (new_count - kMarriageSlots) * kMarriageEntrySize,
                  IND_GROUP_G, id);
    } else {
      CutChain(file, &chain, at, IND_GROUP_G, id);
    }
  }
  // The call above may have changed the reference, for instance from 0 when the fifth marriage
  // starts the chain, so it goes back into the record.
  Le_Put32(Record(file, id, 1), kIndGroupG.offset, chain);
}

std::uint32_t AttachChain(FamilyFile* file, std::uint32_t id) {
  return Le_Get32(Record(file, id, 0), kIndAttachList.offset);
}

// The result is a snapshot: later writes to the list do not show in it. Element i is position i +
// 1.
std::vector<std::uint32_t> AttachEntries(FamilyFile* file, std::uint32_t id) {
  const std::uint32_t chain = AttachChain(file, id);
  const std::uint32_t count = Chain_GetLength(file, chain) / kAttachEntrySize;
  std::vector<unsigned char> bytes(std::size_t{count} * kAttachEntrySize);
  if (count > 0) Chain_Read(file, chain, bytes.data(), 0, count * kAttachEntrySize);
  std::vector<std::uint32_t> entries(count);
  for (std::uint32_t i = 0; i < count; ++i) entries[i] = Le_Get32(bytes.data(), i * 4);
  return entries;
}

// new_count is the length of the whole list after the write, in entries. It must be at least the
// present count, or the list gets shorter.
void WriteAttach(FamilyFile* file, std::uint32_t id, std::uint32_t position,
                 std::uint32_t attachment, std::uint32_t new_count) {
  std::uint32_t chain = AttachChain(file, id);
  unsigned char bytes[4];
  Le_Put32(bytes, 0, attachment);
  Chain_Write(file, &chain, bytes, (position - 1) * kAttachEntrySize, kAttachEntrySize,
              new_count * kAttachEntrySize, IND_ATTCHS, id);
  Le_Put32(Record(file, id, 1), kIndAttachList.offset, chain);
}

}  // namespace

// A first family and two chain entries make 3; with no first family the chain is not looked at.
std::uint32_t Ind_CountParents(FamilyFile* file, std::uint32_t id) {
  if (Le_Get32(Record(file, id, 0), kIndParentFamily.offset) == 0) return 0;
  return 1 + Chain_GetLength(file, ParentChain(file, id)) / kParentEntrySize;
}

namespace {

// The marriages of a record: the four slots, then the chain of the rest.
std::uint32_t MarriageCountOf(FamilyFile* file, const unsigned char* record) {
  // Works on the bytes it is given, so it serves both the record in the file and a view. Slots are
  // counted up to the first empty one.
  std::uint32_t count = 0;
  while (count < kMarriageSlots && Le_Get32(record, MarriageSlot(count + 1)) != 0) ++count;
  const std::uint32_t chain = Le_Get32(record, kIndGroupG.offset);
  return count + Chain_GetLength(file, chain) / kMarriageEntrySize;
}

// Position 5 reads chain offset 0 and position 6 offset 4. The position is not compared with the
// count here; callers settle that beforehand.
std::uint32_t MarriageOf(FamilyFile* file, const unsigned char* record, std::uint32_t position) {
  if (position == 0) return 0;
  if (position <= kMarriageSlots) return Le_Get32(record, MarriageSlot(position));
  return ReadU32(file, Le_Get32(record, kIndGroupG.offset),
                 (position - kMarriageSlots - 1) * kMarriageEntrySize);
}

}  // namespace

std::uint32_t Ind_CountMarriages(FamilyFile* file, std::uint32_t id) {
  return MarriageCountOf(file, Record(file, id, 0));
}

std::uint32_t Ind_GetLink(FamilyFile* file, std::uint32_t id, unsigned code,
                          std::uint32_t position) {
  if (code == IND_PARENTS_MARRIAGES) {
    position = Ind_ReadPosition(position, Ind_CountParents(file, id));
    if (position == 0) return 0;
    if (position == 1) return Le_Get32(Record(file, id, 0), kIndParentFamily.offset);
    return ReadU32(file, ParentChain(file, id), (position - 2) * kParentEntrySize);
  }
  if (code == IND_MARRIAGES) {
    return Ind_GetMarriageOf(file, id, Ind_ReadPosition(position, Ind_CountMarriages(file, id)));
  }
  return 0;
}

std::uint32_t Ind_GetMarriageOf(FamilyFile* file, std::uint32_t id, std::uint32_t position) {
  if (position == 0) return 0;
  return MarriageOf(file, Record(file, id, 0), position);
}

namespace {

// The preferred position of a view's record, and its marriage count; false for no marriage.
bool preferred_position(const IndRecordView& view, std::uint32_t* position, std::uint32_t* count) {
  // A true result promises only that there is a marriage. The position can still be 0 or above the
  // count, and both callers test for that.
  if (view.id == 0) return false;
  *count = MarriageCountOf(view.file, view.bytes);
  if (*count == 0) return false;
  *position = IndView_Number(view, IND_PREF_MRG);
  return true;
}

}  // namespace

// Answers from the view while its preferred position is in range. With three marriages and a
// stored 5, the record itself is corrected, and the view is then read again so that it shows the
// new position; this is why the view is not const.
std::uint32_t IndView_PreferredMarriage(IndRecordView* view) {
  std::uint32_t p = 0, count = 0;
  if (!preferred_position(*view, &p, &count)) return 0;
  if (p != 0 && p <= count) return MarriageOf(view->file, view->bytes, p);
  // Out of range: the file-based call stores position 1 and answers from it.
  const std::uint32_t marriage = Ind_GetPreferredMarriage(view->file, view->id);
  IndView_Read(view->file, view->id, view);
  return marriage;
}

// Treats a position out of range as 1 without storing that, so the view stays as it was.
std::uint32_t IndView_PreferredMarriageOf(const IndRecordView& view) {
  std::uint32_t p = 0, count = 0;
  if (!preferred_position(view, &p, &count)) return 0;
  return MarriageOf(view.file, view.bytes, p != 0 && p <= count ? p : 1);
}

// Fetches the whole list with at most one read of the chain's data, where Ind_GetLink would need
// one for each chained position. Both vectors are emptied first, so another code leaves them
// empty; for marriages the relations stay empty too.
void Ind_ReadLinks(FamilyFile* file, std::uint32_t id, unsigned code,
                   std::vector<std::uint32_t>* marriages, std::vector<std::uint8_t>* relations) {
  marriages->clear();
  if (relations != nullptr) relations->clear();
  const unsigned char* record = Record(file, id, 0);
  if (code == IND_PARENTS_MARRIAGES) {
    const std::uint32_t first = Le_Get32(record, kIndParentFamily.offset);
    if (first == 0) return;
    const unsigned flags = Le_Get16(record, kIndFlags.offset);
    const std::uint32_t chain = ParentChain(file, id);
    const std::uint32_t more = Chain_GetLength(file, chain) / kParentEntrySize;
    std::vector<unsigned char> bytes(std::size_t{more} * kParentEntrySize);
    if (more > 0) Chain_Read(file, chain, bytes.data(), 0, more * kParentEntrySize);
    marriages->push_back(first);
    for (std::uint32_t p = 0; p < more; ++p)
      marriages->push_back(Le_Get32(bytes.data(), p * kParentEntrySize));
    if (relations == nullptr) return;
    // Position 1 keeps its attributes in the flag word, the others in their entry's byte.
    std::uint8_t byte = 0;
    for (unsigned code_of :
         {IND_PARENTAGES_1, IND_PARENTAGES_2, IND_IN_TREES_REPORTS_1, IND_IN_TREES_REPORTS_2}) {
      const Attribute& a = *AttributeOf(code_of);
      // Moves each attribute from its flag-word bits to its relation-byte bits, so position 1 is
      // reported in the same layout as the rest: bit 14 set in the flags becomes 16 in the byte.
      byte = std::uint8_t(byte | ((flags >> a.flag_shift) & a.mask) << a.byte_shift);
    }
    relations->push_back(byte);
    for (std::uint32_t p = 0; p < more; ++p) relations->push_back(bytes[p * kParentEntrySize + 4]);
    // A link can lack a family, as SetAttribute may add an entry with marriage id 0. Its relation
    // is reported as 0.
    for (std::size_t p = 0; p < marriages->size(); ++p) {
      if ((*marriages)[p] == 0) (*relations)[p] = 0;
    }
    return;
  }
  if (code != IND_MARRIAGES) return;
  std::uint32_t slots = 0;
  while (slots < kMarriageSlots && Le_Get32(record, MarriageSlot(slots + 1)) != 0) ++slots;
  const std::uint32_t chain = Le_Get32(record, kIndGroupG.offset);
  const std::uint32_t more = Chain_GetLength(file, chain) / kMarriageEntrySize;
  // With two slots filled and three chain entries the count is 5; positions 1 to 4 come from the
  // slots, so a single chain entry is read.
  const std::uint32_t count = slots + more;
  // As Ind_GetLink reads them: positions 1-4 from the slots (even past the first empty one),
  // later positions from the chain.
  const std::uint32_t chained = count > kMarriageSlots ? count - kMarriageSlots : 0;
  std::vector<unsigned char> bytes(std::size_t{chained} * kMarriageEntrySize);
  if (chained > 0) Chain_Read(file, chain, bytes.data(), 0, chained * kMarriageEntrySize);
  for (std::uint32_t p = 1; p <= count; ++p) {
    marriages->push_back(p <= kMarriageSlots ? Le_Get32(record, MarriageSlot(p))
                                             : Le_Get32(bytes.data(), (p - kMarriageSlots - 1) *
                                                                          kMarriageEntrySize));
  }
}

void Ind_SetLink(FamilyFile* file, std::uint32_t id, unsigned code, std::uint32_t position,
                 std::uint32_t marriage) {
  if (code == IND_PARENTS_MARRIAGES) {
    SetParentLink(file, id, position, marriage);
  } else if (code == IND_MARRIAGES) {
    SetMarriageLink(file, id, position, marriage);
  }
}

unsigned Ind_GetParentage(FamilyFile* file, std::uint32_t id, unsigned code,
                          std::uint32_t position) {
  if (code != IND_PARENTAGES_1 && code != IND_PARENTAGES_2) return 0;
  return GetAttribute(file, id, *AttributeOf(code), position);
}

void Ind_SetParentage(FamilyFile* file, std::uint32_t id, unsigned code, std::uint32_t position,
                      unsigned relation) {
  if (code != IND_PARENTAGES_1 && code != IND_PARENTAGES_2) return;
  SetAttribute(file, id, *AttributeOf(code), position, relation);
}

int Ind_GetParentUseFlag(FamilyFile* file, std::uint32_t id, unsigned code,
                         std::uint32_t position) {
  if (code != IND_IN_TREES_REPORTS_1 && code != IND_IN_TREES_REPORTS_2) return 0;
  return int(GetAttribute(file, id, *AttributeOf(code), position));
}

void Ind_SetParentUseFlag(FamilyFile* file, std::uint32_t id, unsigned code, std::uint32_t position,
                          unsigned value) {
  if (code != IND_IN_TREES_REPORTS_1 && code != IND_IN_TREES_REPORTS_2) return;
  SetAttribute(file, id, *AttributeOf(code), position, value);
}

std::uint32_t Ind_GetSpouse(FamilyFile* file, std::uint32_t id, unsigned code) {
  if (code != IND_SPOUSE) return 0;
  // This call stores position 1 when the preferred one is out of range, so even asking for the
  // spouse can change the record.
  const std::uint32_t marriage = Ind_GetPreferredMarriage(file, id);
  return marriage != 0 ? Mrg_GetSpouseOf(file, id, marriage) : 0;
}

std::uint32_t Ind_GetAttachCount(FamilyFile* file, std::uint32_t id) {
  return Chain_GetLength(file, AttachChain(file, id)) / kAttachEntrySize;
}

std::uint32_t Ind_GetAttach(FamilyFile* file, std::uint32_t id, unsigned code,
                            std::uint32_t position) {
  if (code != IND_ATTCHS) return 0;
  position = Ind_ReadPosition(position, Ind_GetAttachCount(file, id));
  if (position == 0) return 0;
  return ReadU32(file, AttachChain(file, id), (position - 1) * kAttachEntrySize);
}

void Ind_SetAttach(FamilyFile* file, std::uint32_t id, unsigned code, std::uint32_t position,
                   std::uint32_t attachment) {
  if (code != IND_ATTCHS) return;
  const std::uint32_t count = Ind_GetAttachCount(file, id);
  // Position 0 appends. A position past the end stretches the list: with two entries, setting
  // position 5 makes five, and those between read as 0.
  if (position == 0) position = count + 1;
  WriteAttach(file, id, position, attachment, std::max(count, position));
}

std::vector<std::uint32_t> Ind_GetAttachAll(FamilyFile* file, std::uint32_t id) {
  return AttachEntries(file, id);
}

void Ind_SetAttachRun(FamilyFile* file, std::uint32_t id, std::uint32_t first,
                      const std::vector<std::uint32_t>& ids) {
  // An empty run must stop here, because the last position computed below would fall before the
  // first.
  if (ids.empty()) return;
  first = std::max(first, 1u);
  std::vector<unsigned char> bytes(ids.size() * kAttachEntrySize);
  for (std::size_t i = 0; i < ids.size(); ++i)
    Le_Put32(bytes.data(), static_cast<std::uint32_t>(i) * kAttachEntrySize, ids[i]);
  const std::uint32_t last = first + static_cast<std::uint32_t>(ids.size()) - 1;
  std::uint32_t chain = AttachChain(file, id);
  // Writes the run in one go and never shortens the list. With three entries, four ids from
  // position 3 end at position 6, so the chain becomes 24 bytes; with ten entries it would stay at
  // 40.
  Chain_Write(file, &chain, bytes.data(), (first - 1) * kAttachEntrySize,
              static_cast<std::uint32_t>(bytes.size()),
              std::max(Ind_GetAttachCount(file, id), last) * kAttachEntrySize, IND_ATTCHS, id);
  Le_Put32(Record(file, id, 1), kIndAttachList.offset, chain);
}

// Zeroes the attachment wherever it stands among the preferred positions. Nothing moves up and the
// list keeps its length, since those positions have fixed meanings such as kAttachNote.
void Ind_RemoveAttachRef(FamilyFile* file, std::uint32_t id, std::uint32_t attachment) {
  const std::vector<std::uint32_t> entries = AttachEntries(file, id);
  const std::uint32_t count = std::uint32_t(entries.size());
  // The list may be shorter than the preferred range, so the start is limited to the count. p is
  // unsigned, and the loop ends only because kAttachFirstPreferred is at least 1.
  for (std::uint32_t p = std::min(count, kAttachLastPreferred); p >= kAttachFirstPreferred; --p) {
    if (entries[p - 1] == attachment) WriteAttach(file, id, p, 0, count);
  }
}

void Ind_TruncateAttach(FamilyFile* file, std::uint32_t id, std::uint32_t n) {
  const std::vector<std::uint32_t> entries = AttachEntries(file, id);
  const std::uint32_t count = std::uint32_t(entries.size());
  if (count <= n) return;
  // Before the cut, each scrapbook entry about to go is also cleared from the preferred positions,
  // so that none of them keeps pointing to it. Zero entries are skipped.
  for (std::uint32_t p = count; p > n; --p) {
    if (p >= kAttachFirstScrapbook && entries[p - 1] != 0) {
      Ind_RemoveAttachRef(file, id, entries[p - 1]);
    }
  }
  // The reference is read only now because the loop may have written to the list and stored
  // another one.
  std::uint32_t chain = AttachChain(file, id);
  CutChain(file, &chain, n * kAttachEntrySize, IND_ATTCHS, id);
  Le_Put32(Record(file, id, 1), kIndAttachList.offset, chain);
}

int Ind_HasNote(FamilyFile* file, std::uint32_t id) {
  return Ind_GetAttach(file, id, IND_ATTCHS, kAttachNote) != 0 ? 1 : 0;
}

// Goes by the length of the list, so zeroed entries count as well.
int Ind_HasManyAttach(FamilyFile* file, std::uint32_t id) {
  return Ind_GetAttachCount(file, id) > kAttachLastPreferred ? 1 : 0;
}

std::uint32_t Ind_AttachOverflow(FamilyFile* file, std::uint32_t id) {
  const std::uint32_t count = Ind_GetAttachCount(file, id);
  // The comparison guards the unsigned subtraction, which would wrap to a huge number for a
  // shorter list.
  return count > kAttachLastPreferred ? count - kAttachLastPreferred : 0;
}
