// Copying an individual into another family file.
#include "app/records/ind_copy.h"

#include <cstring>
#include <string>
#include <vector>

#include "app/names/citation_transfer.h"
#include "app/records/copy_records.h"
#include "app/records/fact_labels.h"
#include "app/records/fact_map.h"
#include "app/records/fact_ops.h"
#include "app/records/fact_types.h"
#include "app/records/fact_values.h"
#include "app/records/field_codes.h"
#include "app/records/field_text.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/store/block.h"
#include "app/store/chain.h"
#include "app/store/field_table.h"
#include "app/store/text_chain.h"
#include "platform/le_bytes.h"
#include "wrapper/date_packed.h"
#include "wrapper/locale.h"

namespace {

constexpr std::uint32_t kOldLineChars = 81;  // places and lines of versions 29 and below
constexpr std::uint32_t kOldCitationChars = 256;
constexpr std::uint32_t kGroupADateCount = 7;
constexpr std::uint32_t kGroupBDateCount = 6;
constexpr std::uint32_t kGroupCSourceCount = 13;
// Facts 2 to 14 keep their citation chains in IND_GROUP_C, one word each, which makes the 13 words
// of kGroupCSourceCount.
constexpr std::uint32_t kFixedFactFirst = 2;
constexpr std::uint32_t kFixedFactLast = 14;

using Record = unsigned char[kIndRecordSize];

std::uint32_t Word(const unsigned char* data, std::uint32_t at) { return Le_Get32(data, at); }

const std::uint32_t* PairsOf(const MasterSourceMap* map) {
  return map != nullptr ? map->pairs : nullptr;
}

// A copy of the source's chain in the target, owned by the target individual; 0 for none.
std::uint32_t CopyChain(FamilyFile* source, std::uint32_t chain, FamilyFile* target,
                        std::uint32_t owner) {
  return chain == 0 ? 0 : Chain_Copy(source, chain, target, owner);
}

// A copy of a source sub-record in the target (references inside as they are); its bytes are
// returned in `bytes` for the caller to rewrite.
std::uint32_t CopyGroup(FamilyFile* source, std::uint32_t block, FamilyFile* target,
                        std::uint32_t owner) {
  return block == 0 ? 0 : Block_CopyTo(source, block, target, owner);
}

// Fetches a block for writing, where plain reads pass 0 as the last argument. Callers make their
// chain and block copies first and fetch the address afterwards, so that it is not held over calls
// that work on the files.
unsigned char* Group(FamilyFile* file, std::uint32_t block) { return Block_Get(file, block, 1); }

bool AliasIsEmpty(const unsigned char* group_e) {
  unsigned char name[kStoredNameSize] = {};
  // The length check gets a buffer holding the alias bytes alone, not the fields that follow them
  // in the block.
  std::memcpy(name, group_e + kGroupEAlias, kIndName.size);
  return Ind_NameStoredSize(name) == 0;
}

// The citations of a citation field carried into the target: through the citation layer from
// version 34 on, as a chain copy below (the remap of step 11 maps their sources then).
std::uint32_t CopyCitations(FamilyFile* source, std::uint32_t id, std::uint32_t chain,
                            FamilyFile* target, std::uint32_t target_id, unsigned code,
                            const MasterSourceMap* map, int version) {
  // Without a map there is no telling which master source of the target a citation means, so none
  // is carried.
  if (chain == 0 || map == nullptr) return 0;
  if (version < 34) return CopyChain(source, chain, target, target_id);
  return Citation_CopyFieldInd(source, id, target, target_id, FIELDCODE(code), map);
}

// The fact values go by their labels (fact_ops.h).
void CopyFactValues(FamilyFile* source, std::uint32_t id, FamilyFile* target,
                    std::uint32_t target_id, const MasterSourceMap* map, int version) {
  FactValue_CopyFixedInd(source, id, target, target_id, PairsOf(map), version);
  FactValue_CopyListInd(source, id, target, target_id, PairsOf(map), version);
}

// Steps 1 and 2 of both roads: the source trimmed, and the record copy without its links, with
// the address and the name overflow copied.
void PrepareRecord(FamilyFile* source, std::uint32_t id, FamilyFile* target,
                   std::uint32_t target_id, Record out) {
  // This trims the source file's own groups, not a copy. It has to come before the record bytes
  // are taken, or the copy could still name a sub-record that trimming has just released.
  for (unsigned group : {IND_GROUP_A, IND_GROUP_B, IND_GROUP_C, IND_GROUP_D, IND_GROUP_E}) {
    Ind_TrimGroup(source, id, group);
  }
  Ind_TrimGroupH(source, id);
  std::memcpy(out, Ind_RecordAddress(source, id, 0), kIndRecordSize);
  // These words refer to other records of the source file, and the same numbers would mean
  // something else in the target, so the copy starts without them.
  Le_Put32(out, kIndParentFamily.offset, 0);
  std::memset(out + kIndMarriages.offset, 0, kIndMarriages.size);
  Le_Put32(out, kIndGroupG.offset, 0);
  Le_Put32(out, kIndAttachList.offset, 0);
  Le_Put16(out, kIndFlags.offset, Le_Get16(out, kIndFlags.offset) & ~kIndFlagCommonGroup);
  // After this loop the place and group words of out still hold the source's numbers. Each road
  // must replace or clear them before WriteRecord, or the target record would point at chains and
  // blocks that are not its own.
  for (IndField field : {kIndAddress, kIndNameOverflow}) {
    Le_Put32(out, field.offset, CopyChain(source, Word(out, field.offset), target, target_id));
  }
}

void WriteRecord(FamilyFile* target, std::uint32_t target_id, const Record record) {
  // The whole target record is overwritten, including whatever was set in it before. Work on the
  // local record therefore comes first, and steps that reach their data through the target's
  // record come after this call.
  std::memcpy(Ind_RecordAddress(target, target_id, 1), record, kIndRecordSize);
}

// IND_GROUP_E: the alias overflow and the format record copied, the parent-family overflow
// cleared. Returns the new block.
std::uint32_t CopyGroupE(FamilyFile* source, std::uint32_t e, FamilyFile* target,
                         std::uint32_t target_id) {
  if (e == 0) return 0;
  const std::uint32_t copy = CopyGroup(source, e, target, target_id);
  const unsigned char* from = Block_Get(source, e, 0);
  // Both words are read out before the chains are copied, and the target block is fetched only
  // after that, so no block address has to outlast the copying calls.
  const std::uint32_t alias = Word(from, kGroupEAliasOverflow);
  const std::uint32_t format = Word(from, kGroupEFormat);
  const std::uint32_t alias_copy = CopyChain(source, alias, target, target_id);
  const std::uint32_t format_copy = CopyChain(source, format, target, target_id);
  unsigned char* to = Group(target, copy);
  Le_Put32(to, kGroupEAliasOverflow, alias_copy);
  Le_Put32(to, kGroupEFormat, format_copy);
  Le_Put32(to, kGroupEParents, 0);
  return copy;
}

// IND_GROUP_D: its two line chains copied, its four citation lists carried by `citations`.
template <typename CitationCopy>
std::uint32_t CopyGroupD(FamilyFile* source, std::uint32_t d, FamilyFile* target,
                         std::uint32_t target_id, CitationCopy&& citations) {
  if (d == 0) return 0;
  const std::uint32_t copy = CopyGroup(source, d, target, target_id);
  unsigned char from[kBlockSize];
  // The source block is read again and again between calls that fetch other blocks, so its bytes
  // are kept in a local copy.
  std::memcpy(from, Block_Get(source, d, 0), kBlockSize);
  for (std::uint32_t at : {kGroupDDeathCause, kGroupDMedical}) {
    const std::uint32_t chain = CopyChain(source, Word(from, at), target, target_id);
    Le_Put32(Group(target, copy), at, chain);
  }
  const struct {
    std::uint32_t at;
    unsigned code;
  } lists[] = {{kGroupDBirthSource, IND_SOURCE_0},
               {kGroupDDeathSource, IND_SOURCE_1},
               {kGroupDDeathCauseSource, IND_DEATH_CAUSE_SOURCE},
               {kGroupDMedicalSource, IND_MEDICAL_SOURCE}};
  for (const auto& list : lists) {
    // The copied block still holds the source's chain number here. Clearing it first means that a
    // callback which stores nothing, like that of the older road, leaves no foreign reference
    // behind.
    Le_Put32(Group(target, copy), list.at, 0);
    citations(Word(from, list.at), list.code, copy, list.at);
  }
  return copy;
}

// Steps 11-13 of both roads.
void FinishCopy(FamilyFile* target, std::uint32_t target_id, const MasterSourceMap* map,
                int version) {
  // Below version 34 the citation chains were copied as they stood and still name the source
  // file's master sources. The remap turns these into the target's, and only then are empty
  // citations dropped. From version 34 on Citation_CopyFieldInd was given the map itself.
  if (version < 34 && map != nullptr) {
    Citation_RemapCopiedRecordInd(target, target_id, map);
    Citation_DropEmptyRecordInd(target, target_id);
  }
  if (version < 34) {
    std::uint32_t address = Word(Ind_RecordAddress(target, target_id, 0), kIndAddress.offset);
    // Below version 34 a filled IND_EMAIL line is set to an empty text. Line_Set takes the chain
    // number by address, so the number is written back into the record in case it has changed.
    if (address != 0 && Line_GetLength(target, address, IND_EMAIL) != 0) {
      Line_Set(target, target_id, &address, IND_EMAIL, u"");
      Le_Put32(Ind_RecordAddress(target, target_id, 1), kIndAddress.offset, address);
    }
  }
  // Both entries are made for the target individual, so its record and its IND_GROUP_E must be in
  // place by now. Entry 0 is made in every case, entry 1 only when the alias is not empty.
  Ind_IndexInsert(target, target_id, 0);
  const std::uint32_t e = Ind_GetGroupRef(target, target_id, IND_GROUP_E);
  if (e != 0 && !AliasIsEmpty(Block_Get(target, e, 0))) Ind_IndexInsert(target, target_id, 1);
}

void CopyNewer(FamilyFile* source, std::uint32_t id, FamilyFile* target, std::uint32_t target_id,
               const MasterSourceMap* map, int version) {
  // The words of this local record are turned from source numbers to target numbers one group at a
  // time, and a word of 0 skips its group. The birth and death dates need no step, as they come
  // over with the record's bytes.
  Record record;
  PrepareRecord(source, id, target, target_id, record);
  // 3: the birth and death places.
  for (IndField field : {kIndBirthPlace, kIndDeathPlace}) {
    Le_Put32(record, field.offset,
             CopyChain(source, Word(record, field.offset), target, target_id));
  }
  // 4: IND_GROUP_A without its dates and lines (the fact values follow in step 14).
  if (const std::uint32_t a = Word(record, kIndGroupA.offset)) {
    const std::uint32_t copy = CopyGroup(source, a, target, target_id);
    unsigned char* to = Group(target, copy);
    // The copied block still names the source's line chains, so these must go. The dates go with
    // them because step 14 places values by label: one that ends up under another fact must not
    // stay here as well.
    for (std::uint32_t i = 0; i < kGroupADateCount; ++i) {
      Le_Put32(to, kGroupADates + 4 * i, kEmptyDateWord);
      Le_Put32(to, kGroupALines + 4 * i, 0);
    }
    Le_Put32(record, kIndGroupA.offset, copy);
  }
  // 5: IND_GROUP_B likewise; its list and its name citations copied.
  if (const std::uint32_t b = Word(record, kIndGroupB.offset)) {
    unsigned char from[kBlockSize];
    std::memcpy(from, Block_Get(source, b, 0), kBlockSize);
    const std::uint32_t copy = CopyGroup(source, b, target, target_id);
    const std::uint32_t list = CopyChain(source, Word(from, kGroupBList), target, target_id);
    const std::uint32_t names = CopyCitations(source, id, Word(from, kGroupBNameSource), target,
                                              target_id, IND_NAME_SOURCE, map, version);
    unsigned char* to = Group(target, copy);
    for (std::uint32_t i = 0; i < kGroupBDateCount; ++i) {
      Le_Put32(to, kGroupBDates + 4 * i, kEmptyDateWord);
      Le_Put32(to, kGroupBLines + 4 * i, 0);
    }
    Le_Put32(to, kGroupBList, list);
    // Without a map names is 0, which also clears the source's chain number from the copied block.
    Le_Put32(to, kGroupBNameSource, names);
    Le_Put32(record, kIndGroupB.offset, copy);
  }
  // 6: IND_GROUP_C with its identifiers, without its citations (they come with the values).
  if (const std::uint32_t c = Word(record, kIndGroupC.offset)) {
    const std::uint32_t ids = Word(Block_Get(source, c, 0), kGroupCIds);
    const std::uint32_t copy = CopyGroup(source, c, target, target_id);
    const std::uint32_t ids_copy = CopyChain(source, ids, target, target_id);
    unsigned char* to = Group(target, copy);
    // This clears 13 words, 52 bytes, that hold the source's chains for facts 2-14. Step 14 runs
    // after the remap of step 11 and is therefore given the map's pairs itself.
    std::memset(to + kGroupCSources, 0, 4 * kGroupCSourceCount);
    Le_Put32(to, kGroupCIds, ids_copy);
    Le_Put32(record, kIndGroupC.offset, copy);
  }
  // 7: IND_GROUP_D.
  Le_Put32(record, kIndGroupD.offset,
           CopyGroupD(source, Word(record, kIndGroupD.offset), target, target_id,
                      [&](std::uint32_t chain, unsigned code, std::uint32_t d, std::uint32_t at) {
                        const std::uint32_t copy =
                            CopyCitations(source, id, chain, target, target_id, code, map, version);
                        Le_Put32(Group(target, d), at, copy);
                      }));
  // 8: IND_GROUP_E.
  Le_Put32(record, kIndGroupE.offset,
           CopyGroupE(source, Word(record, kIndGroupE.offset), target, target_id));
  // 9: IND_GROUP_H with blocks I and J: only the second halves of birth and death stay.
  if (const std::uint32_t h = Word(record, kIndGroupH.offset)) {
    const unsigned char* from = Block_Get(source, h, 0);
    const std::uint32_t i = Word(from, kGroupHGroupI);
    const std::uint32_t j = Word(from, kGroupHGroupJ);
    const std::uint32_t copy = CopyGroup(source, h, target, target_id);
    const std::uint32_t i_copy = CopyGroup(source, i, target, target_id);
    const std::uint32_t j_copy = CopyGroup(source, j, target, target_id);
    if (i_copy != 0) std::memset(Group(target, i_copy) + 8, 0, 4 * (kGroupIWords - 2));
    if (j_copy != 0) std::memset(Group(target, j_copy), 0, 4 * kGroupJWords);
    unsigned char* to = Group(target, copy);
    Le_Put32(to, kGroupHGroupI, i_copy);
    Le_Put32(to, kGroupHGroupJ, j_copy);
    Le_Put32(to, kGroupHFieldRefs, 0);
    Le_Put32(record, kIndGroupH.offset, copy);
  }
  // 10: the record.
  WriteRecord(target, target_id, record);
  // 11-13.
  FinishCopy(target, target_id, map, version);
  // 14: the fact values; sub-records whose values all went elsewhere are released.
  CopyFactValues(source, id, target, target_id, map, version);
  // The groups were copied with their values blanked, so one may now hold nothing. Trimming has to
  // wait until the values are in, or it could release a block that is about to be filled.
  for (unsigned group : {IND_GROUP_A, IND_GROUP_B, IND_GROUP_C}) {
    Ind_TrimGroup(target, target_id, group);
  }
  Ind_TrimGroupH(target, target_id);
}

// The date codes of facts 2-14.
constexpr unsigned kFixedFactDates[] = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 0};
static_assert(kFixedFactDates[0] == IND_DATE_2 && kFixedFactDates[12] == IND_DATE_14);

// Where a slot of the older format takes its value from: the fact (and value) that the
// fact-slot copy map names for a date code of facts 2-14, none when the map leaves the slot
// empty; the slot's own fact for any other code, and for every code when there is no map.
struct SlotSource {
  // Code 0 means that nothing goes into the slot; each user of SourceOfSlot tests for it before
  // reading a value.
  unsigned code;
  // Which value of that fact is taken, 0 being the first.
  std::uint32_t index;
};

SlotSource SourceOfSlot(unsigned code) {
  // With an empty map date code 12 gives {12, 0}, the first value of its own fact. Line and
  // citation codes take this way too, whatever the map holds.
  if (code < IND_DATE_2 || code > IND_DATE_14 || CopyMap_IsEmpty()) return {code, 0};
  std::uint32_t value = 0;
  std::uint32_t index = 0;
  CopyMap_Lookup(0, code, &value, &index);
  // Only the low 16 bits of the map's value are used as the field code.
  return {value & 0xFFFFu, index};
}

// Rebuilds a date from its first word alone. The second half of a birth or death date lies under
// IND_GROUP_H, which the older road does not carry.
std::uint32_t SingleDate(std::uint32_t low) { return DateOld(DateNew(low)); }

void CopyOlder(FamilyFile* source, std::uint32_t id, FamilyFile* target, std::uint32_t target_id,
               const MasterSourceMap* map, int version) {
  // Unlike the newer road, this one takes over no block of groups A-C. It makes new ones where
  // there is something to hold, and brings the facts in afterwards through the Ind_CopyFact
  // functions, which read each slot by way of the copy map.
  Record record;
  PrepareRecord(source, id, target, target_id, record);
  // 3: plain birth and death dates; no group H, places, or groups A-C as they were.
  const std::uint32_t birth_place = Word(record, kIndBirthPlace.offset);
  const std::uint32_t death_place = Word(record, kIndDeathPlace.offset);
  const std::uint32_t b = Word(record, kIndGroupB.offset);
  const std::uint32_t c = Word(record, kIndGroupC.offset);
  Le_Put32(record, kIndBirthDate.offset, SingleDate(Word(record, kIndBirthDate.offset)));
  Le_Put32(record, kIndDeathDate.offset, SingleDate(Word(record, kIndDeathDate.offset)));
  // The numbers still needed were saved above. Groups A and H need no saving, because their values
  // are read from the source individual by field code in step 9.
  for (IndField field :
       {kIndGroupH, kIndBirthPlace, kIndDeathPlace, kIndGroupA, kIndGroupB, kIndGroupC}) {
    Le_Put32(record, field.offset, 0);
  }
  // 4: a new IND_GROUP_B for the list and (above 28) the name citations.
  if (b != 0) {
    const unsigned char* from = Block_Get(source, b, 0);
    const std::uint32_t list = Word(from, kGroupBList);
    const std::uint32_t names = version > 28 ? Word(from, kGroupBNameSource) : 0;
    // For version 28 and below names is 0, so a source group that has name citations but no list
    // gets no block in the target.
    if (list != 0 || names != 0) {
      const std::uint32_t copy = Block_Alloc(target, IND_GROUP_B, target_id, 0);
      const std::uint32_t list_copy = CopyChain(source, list, target, target_id);
      const std::uint32_t names_copy = CopyChain(source, names, target, target_id);
      unsigned char* to = Group(target, copy);
      Le_Put32(to, kGroupBList, list_copy);
      Le_Put32(to, kGroupBNameSource, names_copy);
      Le_Put32(record, kIndGroupB.offset, copy);
    }
  }
  // 5: a new IND_GROUP_C for the identifiers.
  if (c != 0) {
    const std::uint32_t ids = Word(Block_Get(source, c, 0), kGroupCIds);
    // The block is made for the identifiers alone. Citations of facts 2-14 come in step 9, where
    // Ind_SetCitationRef uses this block or allocates one if it is missing.
    if (ids != 0) {
      const std::uint32_t copy = Block_Alloc(target, IND_GROUP_C, target_id, 0);
      const std::uint32_t ids_copy = CopyChain(source, ids, target, target_id);
      Le_Put32(Group(target, copy), kGroupCIds, ids_copy);
      Le_Put32(record, kIndGroupC.offset, copy);
    }
  }
  // 6-7: IND_GROUP_D (citations as the older format keeps them), IND_GROUP_E.
  std::vector<unsigned> citation_codes;
  Le_Put32(record, kIndGroupD.offset,
           CopyGroupD(source, Word(record, kIndGroupD.offset), target, target_id,
                      [&](std::uint32_t chain, unsigned code, std::uint32_t, std::uint32_t) {
                        // The code is only noted, since CopyGroupD has already set the reference
                        // to 0. Ind_CopyFactCitations fills it in later because it finds
                        // IND_GROUP_D through the target's record, which is not yet written at
                        // this point.
                        if (chain != 0) citation_codes.push_back(code);
                      }));
  Le_Put32(record, kIndGroupE.offset,
           CopyGroupE(source, Word(record, kIndGroupE.offset), target, target_id));
  // 8: the record, then the places as cut texts.
  WriteRecord(target, target_id, record);
  for (unsigned code : citation_codes) {
    Ind_CopyFactCitations(source, id, target, target_id, code, version);
  }
  // The saved chain number serves only as a sign that there is a place. Ind_CopyFactLine reads the
  // text itself and cuts it to the older length.
  if (birth_place != 0) Ind_CopyFactLine(source, id, target, target_id, IND_LINE_0, version);
  if (death_place != 0) Ind_CopyFactLine(source, id, target, target_id, IND_LINE_0 + 1, version);
  // 9: facts 2-14.
  if (Ind_HasAnyFactValue(source, id, kFixedFactDates)) {
    Ind_CopyFactList(source, id, target, target_id, kFixedFactDates, version);
  }
  // 10: steps 11-13 of the newer road.
  FinishCopy(target, target_id, map, version);
}

// The citation code of a date or line code (its fact's third part).
unsigned CitationCodeOf(unsigned code) {
  // A code without a table row gives 0, which both callers take to mean that the code already is
  // the citation code.
  const FieldCodeInfo* row = FieldTable_Row(code);
  return row != nullptr ? row->citation : 0;
}

std::uint32_t CitationChainOf(FamilyFile* file, std::uint32_t id, unsigned code) {
  // The places read here must match those that Ind_SetCitationRef writes, so a new citation code
  // has to be added to both. A group the individual does not have gives chain 0.
  switch (code) {
    case IND_SOURCE_0:
    case IND_SOURCE_1:
    case IND_DEATH_CAUSE_SOURCE:
    case IND_MEDICAL_SOURCE: {
      const std::uint32_t d = Ind_GetGroupRef(file, id, IND_GROUP_D);
      const std::uint32_t at = code == IND_SOURCE_0             ? kGroupDBirthSource
                               : code == IND_SOURCE_1           ? kGroupDDeathSource
                               : code == IND_DEATH_CAUSE_SOURCE ? kGroupDDeathCauseSource
                                                                : kGroupDMedicalSource;
      return d != 0 ? Word(Block_Get(file, d, 0), at) : 0;
    }
    case IND_NAME_SOURCE: {
      const std::uint32_t b = Ind_GetGroupRef(file, id, IND_GROUP_B);
      return b != 0 ? Word(Block_Get(file, b, 0), kGroupBNameSource) : 0;
    }
    default:
      if (code >= IND_SOURCE_0 + kFixedFactFirst && code <= IND_SOURCE_0 + kFixedFactLast) {
        const std::uint32_t c = Ind_GetGroupRef(file, id, IND_GROUP_C);
        // Fact 2 has the first word: IND_SOURCE_0 + 5 lies at byte 4 * (5 - 2) = 12, and fact 14
        // at byte 48, the last of the 13 words.
        return c != 0 ? Word(Block_Get(file, c, 0), 4 * (code - IND_SOURCE_0 - 2)) : 0;
      }
      return 0;
  }
}

// The citation chain of a slot's source value: a built-in fact's first value keeps it in its
// sub-record, any other value in its fact record.
std::uint32_t SourceCitations(FamilyFile* source, std::uint32_t id, const SlotSource& from) {
  if (from.index == 0 && !Field_IsCustom(source, from.code)) {
    // A code that names no citation part is passed on as it is, which lets citation codes such as
    // IND_SOURCE_0 be looked up directly.
    const unsigned citation = CitationCodeOf(from.code);
    return CitationChainOf(source, id, citation != 0 ? citation : from.code);
  }
  return FactRef_GetIndCitations(source, id, FIELDCODE(from.code), from.index);
}

}  // namespace

void Ind_CopyToFile(FamilyFile* source, std::uint32_t id, FamilyFile* target,
                    std::uint32_t target_id, const MasterSourceMap* map, int version) {
  // Versions 30 to 33 take the newer road but still differ from 34 in it: their citation chains
  // are copied and remapped afterwards, and their IND_EMAIL line is emptied.
  if (version >= 30) {
    CopyNewer(source, id, target, target_id, map, version);
  } else {
    CopyOlder(source, id, target, target_id, map, version);
  }
}

void Ind_CopyFactDate(FamilyFile* source, std::uint32_t id, FamilyFile* target,
                      std::uint32_t target_id, unsigned code) {
  // The value is read under the code the map gives but stored under the slot's own. If the map
  // names another fact for code 12, that fact's date ends up under code 12 in the target.
  const SlotSource from = SourceOfSlot(code);
  if (from.code == 0) return;
  const PackedDate date = Ind_GetFactDateEx(source, id, from.code, from.index);
  if (date_low(date) == kEmptyDateWord) return;
  // Both words are brought into the older form and then packed again, so the target gets only what
  // the older form can express.
  const PackedDate single = DateNew(DateOld(date_low(date), date_high(date)));
  Ind_SetFactDate(target, target_id, code, date_low(single), date_high(single));
}

void Ind_CopyFactLine(FamilyFile* source, std::uint32_t id, FamilyFile* target,
                      std::uint32_t target_id, unsigned code, int version) {
  const SlotSource from = SourceOfSlot(code);
  if (from.code == 0) return;
  const std::uint32_t chain = Ind_GetFactLineEx(source, id, from.code, from.index);
  if (chain == 0) return;
  // The buffer has room for the longest chain as 16-bit characters and a closing 0; Line_Get is
  // given its size in characters, not bytes.
  char16_t text[kMaxChainLength / 2 + 1];
  Line_Get(source, chain, static_cast<std::uint16_t>(from.code), text, sizeof text / 2);
  // A text of 100 characters keeps its first 81, while one of exactly 81 stays as it is. Versions
  // above 29 keep the full length.
  if (version <= 29 && std::char_traits<char16_t>::length(text) > kOldLineChars) {
    text[kOldLineChars] = 0;
  }
  Ind_SetFactLineEx(target, target_id, code, text, 0);
}

void Ind_CopyFactCitations(FamilyFile* source, std::uint32_t id, FamilyFile* target,
                           std::uint32_t target_id, unsigned code, int version) {
  // The citation code comes from the slot in the target, not from the fact that the map names. A
  // code whose row gives none stands for itself, which is why step 8 of the older road can pass
  // citation codes here.
  const unsigned citation = CitationCodeOf(code) != 0 ? CitationCodeOf(code) : code;
  const SlotSource from = SourceOfSlot(code);
  if (from.code == 0) return;
  const std::uint32_t chain = SourceCitations(source, id, from);
  if (chain == 0) return;
  std::uint32_t copy = 0;
  if (version > 28) {
    copy = Chain_Copy(source, chain, target, target_id);
    // The chain may have belonged to another fact, so the copy takes the citation code of the slot
    // it goes into.
    Chain_SetFieldCode(target, copy, static_cast<std::uint16_t>(citation));
  } else {
    // For version 28 and below the citations are carried as one plain text instead of a citation
    // chain. A slot filled from another fact asks for that fact's citation part, while an unmapped
    // one already has the code.
    const unsigned part = from.code == code ? citation
                                            : Field_FactPart(source, FIELDCODE(from.code),
                                                             kValueCitationList);
    const char* text = Fact_Text(source, id, 0, 0, 0, 0, part, kCitationTextFormat, 0, 0, 0, 0,
                                 0, 0, 0, 0, from.index);
    std::u16string wide;
    // Going through unsigned char keeps a byte such as 0xE9 at 0x00E9 instead of sign-extending it
    // to 0xFFE9. A null or empty text leaves wide empty, and then nothing is written to the
    // target.
    for (const char* p = text; p != nullptr && *p != 0 && wide.size() < kOldCitationChars; ++p)
      wide += char16_t(static_cast<unsigned char>(*p));
    if (wide.empty()) return;
    // The closing 0 is counted in, so the longest text of 256 characters takes 2 * 257 = 514
    // bytes.
    const std::uint32_t bytes = static_cast<std::uint32_t>(2 * (wide.size() + 1));
    Chain_Write(target, &copy, wide.c_str(), 0, bytes, bytes, static_cast<std::uint16_t>(citation),
                target_id);
  }
  if (copy != 0) Ind_SetCitationRef(target, target_id, citation, copy);
}

void Ind_CopyFactList(FamilyFile* source, std::uint32_t id, FamilyFile* target,
                      std::uint32_t target_id, const unsigned* date_codes, int version) {
  // The list must end with 0, as kFixedFactDates does, because nothing else stops the loop.
  for (const unsigned* code = date_codes; *code != 0; ++code) {
    Ind_CopyFactDate(source, id, target, target_id, *code);
    Ind_CopyFactLine(source, id, target, target_id, *code, version);
    Ind_CopyFactCitations(source, id, target, target_id, *code, version);
  }
}

bool Ind_HasAnyFactValue(FamilyFile* source, std::uint32_t id, const unsigned* date_codes) {
  for (const unsigned* code = date_codes; *code != 0; ++code) {
    const SlotSource from = SourceOfSlot(*code);
    if (from.code == 0) continue;
    // These are the three parts that Ind_CopyFactList carries, read through the same map. The
    // search stops at the first slot that has one of them.
    if (date_low(Ind_GetFactDateEx(source, id, from.code, from.index)) != kEmptyDateWord ||
        Ind_GetFactLineEx(source, id, from.code, from.index) != 0 ||
        SourceCitations(source, id, from) != 0) {
      return true;
    }
  }
  return false;
}

void Ind_SetCitationRef(FamilyFile* file, std::uint32_t id, unsigned code, std::uint32_t chain) {
  // The switch only works out the group and the byte offset; a code it does not know returns
  // before anything is changed.
  unsigned group = 0;
  std::uint32_t at = 0;
  switch (code) {
    case IND_SOURCE_0:
      group = IND_GROUP_D, at = kGroupDBirthSource;
      break;
    case IND_SOURCE_1:
      group = IND_GROUP_D, at = kGroupDDeathSource;
      break;
    case IND_DEATH_CAUSE_SOURCE:
      group = IND_GROUP_D, at = kGroupDDeathCauseSource;
      break;
    case IND_MEDICAL_SOURCE:
      group = IND_GROUP_D, at = kGroupDMedicalSource;
      break;
    case IND_NAME_SOURCE:
      group = IND_GROUP_B, at = kGroupBNameSource;
      break;
    default:
      if (code < IND_SOURCE_0 + kFixedFactFirst || code > IND_SOURCE_0 + kFixedFactLast) return;
      group = IND_GROUP_C, at = 4 * (code - IND_SOURCE_0 - 2);
      break;
  }
  std::uint32_t block = Ind_GetGroupRef(file, id, group);
  // A missing group is allocated and linked to the individual before the chain goes in. The
  // individual's record must therefore be in place already, since one written later would
  // overwrite the link.
  if (block == 0) {
    block = Block_Alloc(file, static_cast<std::uint16_t>(group), id, 0);
    Ind_SetGroupRef(file, id, group, block);
  }
  Le_Put32(Block_Get(file, block, 1), at, chain);
}
