/*
 * Moves citation lists between fact values, records and family files, and converts them between a
 * five-field and a six-field layout. A fact value is resolved to a CitationValue, its list is
 * loaded into the file's general work list, changed or rebuilt there, and stored back. That work
 * list is shared state: loading another value of the same file overwrites it, so code needing two
 * lists first reads one into CitationCopy objects or a TempList. Source numbers are translated
 * through zero-terminated (old, new) pairs, and a citation that gets a new number or is copied
 * adds a use to its master source.
 */
#include "app/names/citation_transfer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "app/names/citation.h"
#include "app/names/citation_internal.h"
#include "app/names/master_source.h"
#include "app/records/fact_types.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/store/block.h"
#include "app/store/chain.h"
#include "app/store/family_file.h"
#include "app/store/family_file_internal.h"
#include "app/store/wide_string.h"
#include "platform/le_bytes.h"
#include "wrapper/error.h"
#include "wrapper/memory.h"

namespace {

constexpr CitationRecord kInd = CitationRecord::kIndividual;
constexpr CitationRecord kMrg = CitationRecord::kMarriage;

// The temporary list of a swap or a conversion (406 when memory is short).
class TempList {
 public:
  TempList()
      : bytes_(static_cast<unsigned char*>(Far_Alloc(kCitationListBytes, kErrHeapExhausted))) {}
  ~TempList() {
    void* p = bytes_;
    Far_Free(&p);
  }
  // The destructor frees the buffer, so a copied object would free it a second time.
  TempList(const TempList&) = delete;
  TempList& operator=(const TempList&) = delete;
  unsigned char* bytes() { return bytes_; }

 private:
  unsigned char* bytes_;
};

// Puts units into a file's work list as its content.
void FillWorkList(FamilyFile* file, int list, const unsigned char* bytes, std::uint32_t units) {
  CitationUnits work = Citation_WorkList(file, list);
  work.Splice(0, work.size(), bytes, units, kCitationMaxUnits);
}

// Renumbers the sources of one value's list within its own file. A citation without a source, or
// whose source is in no pair, stays as it is; RemapCopied, by contrast, clears unmapped sources.
// Each citation is looked up once, so with the pairs {5,2, 2,7, 0} a 5 becomes 2 and not 7, but a
// second call on the same list would turn that 2 into 7.
void Remap(const CitationValue& v, const std::uint32_t* pairs, bool release_old, bool move_images) {
  if (!v.home || Citation_ValueChain(v) == 0) return;
  Citation_LoadValue(v, kCitationListGeneral);
  CitationUnits units = Citation_WorkList(v.file, kCitationListGeneral);
  for (std::uint32_t n = 1; n <= units.Count(); ++n) {
    // Read before SetRef changes the unit list, so read.source still holds the old number for the
    // release and for moving the images.
    const CitationRead read = Citation_ReadAt(units, n);
    if (read.source == 0 || pairs == nullptr) continue;
    const std::uint32_t* pair = pairs;
    while (pair[0] != 0 && pair[0] != read.source) pair += 2;
    if (pair[0] == 0) continue;
    const std::uint32_t fresh = pair[1];
    units.SetRef(n, kFieldSource, fresh);
    // The new use is added before the old one is released, so a pair that maps a source to itself
    // does not lose its use in between.
    MasterSource_AddUse(v.file, fresh);
    if (release_old) MasterSource_ReleaseUse(v.file, read.source);
    if (move_images && read.images != 0) {
      std::uint32_t images = read.images;
      SrcImages_Put(v.file, &images, read.source, fresh);
    }
  }
  Citation_StoreValue(v, kCitationListGeneral);
}

// The footnote a merge compares citations by.
std::u16string Footnote(FamilyFile* file, const CitationCopy& c, CitationScratch* scratch) {
  // The scratch is reused from one citation to the next. Without the clearing, a citation with no
  // source would be compared with the master source fields of the one before it.
  CitationScratch_Clear(scratch);
  if (c.source != 0) MasterSource_GetFieldsInto(file, c.source, scratch);
  // Cuts the text to capacity - 1 units, leaving room for the terminator.
  auto put = [](const std::u16string& text, char16_t* out, std::size_t capacity) {
    const std::size_t n = std::min(text.size(), capacity - 1);
    std::copy_n(text.begin(), n, out);
    out[n] = 0;
  };
  // Only text and page come from the citation itself, next to the fields of its source. Footnote,
  // flag and images play no part in the comparison.
  put(c.text, scratch->text, kCitationTextUnits);
  put(c.page, scratch->page, kCitationPageUnits);
  char16_t out[kCitationFootnoteUnits];
  Citation_FormatFootnote(*scratch, kFootnoteWithText, out, kCitationFootnoteUnits);
  return out;
}

// Adds the citations of one value to another of the same record kind, leaving out those whose
// formatted footnote is already there. With A, B present and B, C, C incoming, B matches and both
// Cs are appended, giving A, B, C, C. Both lists are read by value up front because each later
// append or replace goes through the same work list. The result is false when at least one
// citation could not be appended.
bool Merge(FamilyFile* file, CitationRecord kind, std::uint32_t from, std::uint32_t to,
           FIELDCODE code, std::uint32_t from_index, std::uint32_t to_index) {
  const CitationValue from_value = Citation_Value(file, kind, from, code, from_index);
  const CitationValue to_value = Citation_Value(file, kind, to, code, to_index);
  const std::vector<CitationCopy> incoming = Citation_GetAll(from_value, kCitationListGeneral);
  // Duplicates are looked for among the citations the to-value had at the start only.
  std::vector<CitationCopy> present = Citation_GetAll(to_value, kCitationListGeneral);
  const auto scratch = std::make_unique<CitationScratch>();
  std::vector<std::u16string> present_notes;
  for (const CitationCopy& c : present) present_notes.push_back(Footnote(file, c, scratch.get()));
  bool all = true;
  for (std::uint32_t i = 0; i < incoming.size(); ++i) {
    CitationCopy c = incoming[i];
    const std::u16string note = Footnote(file, c, scratch.get());
    std::uint32_t j = 0;
    while (j < present.size() && WStr_Compare(note.c_str(), present_notes[j].c_str()) != 0) ++j;
    if (j == present.size()) {
      // The append stands before "&& all" so that the remaining citations are still tried after
      // one has failed.
      all = Citation_AppendValue(to_value, c.In(), kCitationListGeneral) && all;
      continue;
    }
    CitationCopy& match = present[j];
    // Images move only if the citation that stays has none and the incoming one has some;
    // otherwise both are left as they are.
    if (match.images != 0 || c.images == 0) continue;
    // The images move to the citation that stays.
    if (c.source != match.source) SrcImages_Put(file, &c.images, c.source, match.source);
    // Updating the copy in present as well makes a later duplicate of the same citation see that
    // the images place is taken.
    match.images = c.images;
    // Position j + 1 is still right here, because new citations are only appended behind the ones
    // counted in present.
    Citation_ReplaceValue(to_value, j + 1, match.In(), kCitationListGeneral);
    // The from-value gives up its reference, so the moved images are not named by both citations.
    c.images = 0;
    Citation_ReplaceValue(from_value, i + 1, c.In(), kCitationListGeneral);
  }
  return all;
}

// Builds a list of copies of the citations in the target's work list 0; false when one did not
// fit. Uses are added for the citations that went in.
bool BuildCopies(FamilyFile* source, const std::vector<CitationCopy>& citations, FamilyFile* target,
                 const std::uint32_t* pairs) {
  // Loading chain 0 starts from an empty list. When source and target are the same file this
  // overwrites the list the citations came from, which is why they are passed as copies.
  Citation_LoadChain(target, 0, kCitationListGeneral);
  CitationUnits units = Citation_WorkList(target, kCitationListGeneral);
  bool all = true;
  for (CitationCopy c : citations) {
    // Within one file the numbers stay valid and pairs is not used. Between files a source that no
    // pair maps becomes 0, and the citation is still copied with its texts.
    c.source = source == target ? c.source : Citation_MapSource(pairs, c.source);
    std::uint32_t images = 0;
    // Comes after the source was mapped, because the copied images are given the new source number
    // as their owner.
    if (c.images != 0) SrcImages_Copy(source, target, &c.images, &images, &c.source);
    c.images = images;
    // A failed append leaves the list unchanged and the loop goes on, so a shorter citation
    // further on can still fit.
    if (units.Append(c.In())) {
      MasterSource_AddUse(target, c.source);
    } else {
      all = false;
    }
  }
  return all;
}

// Replaces the list of one value by copies of another's. An empty source value leaves the target
// value empty as well. A target with nowhere to keep a list counts as success.
bool CopyFact(const CitationValue& from, const CitationValue& to, const std::uint32_t* pairs) {
  if (!to.home) return true;
  // Must come before the target's old chain is freed and before BuildCopies reuses the work list.
  const std::vector<CitationCopy> citations = Citation_GetAll(from, kCitationListGeneral);
  // Also true when both values of one file have no chain; there is nothing to copy then. Without
  // this test, copying a value onto itself would free its own chain below.
  if (from.file == to.file && from.home && Citation_ValueChain(from) == Citation_ValueChain(to)) {
    return true;  // the value onto itself
  }
  std::uint32_t chain = Citation_ValueChain(to);
  if (chain != 0) {
    Citation_FreeChain(to.file, &chain);
    // Clears the reference to the freed chain, so the store below does not start from a chain that
    // is gone.
    Citation_SetValueChain(to, 0);
  }
  // The list is stored even when some citations did not fit; the target then holds those that did,
  // and the caller gets false.
  const bool all = BuildCopies(from.file, citations, to.file, pairs);
  Citation_StoreValue(to, kCitationListGeneral);
  return all;
}

// Copies value i of the source fact to value i of the target fact, for as many values as the
// source has. The index inside the two arguments is ignored, and target values beyond that count
// are left alone.
bool CopyAll(const CitationValue& from, const CitationValue& to, const std::uint32_t* pairs) {
  const bool ind = from.kind == kInd;
  const std::uint32_t values =
      Fact_ValueCount(from.file, ind ? from.id : 0, ind ? 0 : from.id, from.code);
  bool all = true;
  for (std::uint32_t i = 0; i < values; ++i) {
    CitationValue a = Citation_Value(from.file, from.kind, from.id, from.code, i);
    CitationValue b = Citation_Value(to.file, to.kind, to.id, to.code, i);
    all = CopyFact(a, b, pairs) && all;
  }
  return all;
}

// Exchanges the lists of two values, in one file or in two. The units go over unchanged, with no
// mapping of source numbers and no change to use counts here.
void Swap(const CitationValue& a, const CitationValue& b) {
  TempList kept;
  Citation_LoadValue(a, kCitationListGeneral);
  const std::uint32_t kept_units = Citation_ListUnits(a.file, kCitationListGeneral);
  // Saves the list of a, since loading b overwrites it when both are in one file. Units are two
  // bytes wide, so 5 units take 10 bytes.
  std::memcpy(kept.bytes(), Citation_ListBytes(a.file, kCitationListGeneral), 2 * kept_units);
  Citation_LoadValue(b, kCitationListGeneral);
  // A store writes the work list of the value's own file. With two files the list of b therefore
  // has to be brought over to a's file first; with one file it is already in place.
  if (a.file != b.file) {
    FillWorkList(a.file, kCitationListGeneral, Citation_ListBytes(b.file, kCitationListGeneral),
                 Citation_ListUnits(b.file, kCitationListGeneral));
  }
  Citation_StoreValue(a, kCitationListGeneral);
  FillWorkList(b.file, kCitationListGeneral, kept.bytes(), kept_units);
  Citation_StoreValue(b, kCitationListGeneral);
}

// Rewrites the loaded list through a conversion; false (nothing stored) when it did not fit.
template <typename Conversion>
bool Rewrite(const CitationValue& v, Conversion&& convert) {
  // The conversion reads straight from the work list, so it needs a separate output buffer. An
  // empty list is left alone and counts as success, and a negative result leaves the stored list
  // as it was.
  Citation_LoadValue(v, kCitationListGeneral);
  const std::uint32_t units = Citation_ListUnits(v.file, kCitationListGeneral);
  if (units == 0) return true;
  TempList out;
  const std::int32_t result =
      convert(Citation_ListBytes(v.file, kCitationListGeneral), units, out.bytes());
  if (result < 0) return false;
  FillWorkList(v.file, kCitationListGeneral, out.bytes(), std::uint32_t(result));
  Citation_StoreValue(v, kCitationListGeneral);
  return true;
}

// Stripping only ever shortens a list, so the conversion cannot fail and the result of Rewrite
// needs no check.
void Narrow(const CitationValue& v) {
  Rewrite(v, [](const unsigned char* in, std::uint32_t units, unsigned char* out) {
    return Citation_StripImagesUnits(in, units, out);
  });
}

void DropEmpty(const CitationValue& v) {
  Citation_LoadValue(v, kCitationListGeneral);
  CitationUnits units = Citation_WorkList(v.file, kCitationListGeneral);
  bool removed = false;
  // Runs from the last citation to the first, so that a removal does not renumber those still to
  // be visited. With an empty list n starts at 0 and the loop is skipped.
  for (std::uint32_t n = units.Count(); n >= 1; --n) {
    const CitationRead read = Citation_ReadAt(units, n);
    if (read.source != 0 || read.has_text || read.images != 0) continue;
    units.RemoveCitation(n);
    removed = true;
  }
  // A list that lost nothing is not written again.
  if (removed) Citation_StoreValue(v, kCitationListGeneral);
}

// Treats the list as still carrying numbers of another file: sources are mapped or cleared, and
// image references are emptied because they name nothing in this file. No old use is released,
// since the old numbers were never counted here. Call it once per list; a second pass would look
// up the new numbers as if they were old ones.
void RemapCopied(const CitationValue& v, const std::uint32_t* pairs) {
  if (!v.home || Citation_ValueChain(v) == 0) return;
  Citation_LoadValue(v, kCitationListGeneral);
  CitationUnits units = Citation_WorkList(v.file, kCitationListGeneral);
  for (std::uint32_t n = 1; n <= units.Count(); ++n) {
    // A number of the other file that no pair maps names nothing here.
    const std::uint32_t fresh = Citation_MapSource(pairs, Citation_ReadAt(units, n).source);
    units.SetRef(n, kFieldSource, fresh);
    units.SetRef(n, kFieldImages, 0);
    MasterSource_AddUse(v.file, fresh);
  }
  Citation_StoreValue(v, kCitationListGeneral);
}

CitationValue Ind(FamilyFile* file, std::uint32_t id, FIELDCODE code, std::uint32_t index) {
  return Citation_Value(file, kInd, id, code, index);
}
CitationValue Mrg(FamilyFile* file, std::uint32_t mrg, FIELDCODE code, std::uint32_t index) {
  return Citation_Value(file, kMrg, mrg, code, index);
}

}  // namespace

// The pairs lie flat and end at an old number of 0. With {3,11, 8,12, 0} source 8 gives 12 and
// source 9 gives 0. The first matching pair wins, and null pairs map everything to 0.
std::uint32_t Citation_MapSource(const std::uint32_t* pairs, std::uint32_t source) {
  if (pairs == nullptr || source == 0) return 0;
  for (const std::uint32_t* pair = pairs; pair[0] != 0; pair += 2) {
    if (pair[0] == source) return pair[1];
  }
  return 0;
}

void Citation_RemapSourcesInd(FamilyFile* file, std::uint32_t id, FIELDCODE code,
                              const std::uint32_t* pairs, std::uint32_t index, bool release_old,
                              bool move_images) {
  Remap(Ind(file, id, code, index), pairs, release_old, move_images);
}
void Citation_RemapSourcesMrg(FamilyFile* file, std::uint32_t mrg, FIELDCODE code,
                              const std::uint32_t* pairs, std::uint32_t index, bool release_old,
                              bool move_images) {
  Remap(Mrg(file, mrg, code, index), pairs, release_old, move_images);
}

bool Citation_MergeInd(FamilyFile* file, std::uint32_t from, std::uint32_t to, FIELDCODE code,
                       std::uint32_t from_index, std::uint32_t to_index) {
  return Merge(file, kInd, from, to, code, from_index, to_index);
}
bool Citation_MergeMrg(FamilyFile* file, std::uint32_t from, std::uint32_t to, FIELDCODE code,
                       std::uint32_t from_index, std::uint32_t to_index) {
  return Merge(file, kMrg, from, to, code, from_index, to_index);
}

bool Citation_CopyFactInd(FamilyFile* source, std::uint32_t id, FIELDCODE code, std::uint32_t index,
                          FamilyFile* target, std::uint32_t target_id, FIELDCODE target_code,
                          std::uint32_t target_index, const std::uint32_t* pairs) {
  return CopyFact(Ind(source, id, code, index), Ind(target, target_id, target_code, target_index),
                  pairs);
}
bool Citation_CopyFactMrg(FamilyFile* source, std::uint32_t mrg, FIELDCODE code,
                          std::uint32_t index, FamilyFile* target, std::uint32_t target_mrg,
                          FIELDCODE target_code, std::uint32_t target_index,
                          const std::uint32_t* pairs) {
  return CopyFact(Mrg(source, mrg, code, index), Mrg(target, target_mrg, target_code, target_index),
                  pairs);
}

// The index 0 given to both values is only a placeholder; CopyAll sets its own index for each
// value.
bool Citation_CopyAllInd(FamilyFile* source, std::uint32_t id, FIELDCODE code, FamilyFile* target,
                         std::uint32_t target_id, FIELDCODE target_code,
                         const std::uint32_t* pairs) {
  return CopyAll(Ind(source, id, code, 0), Ind(target, target_id, target_code, 0), pairs);
}
bool Citation_CopyAllMrg(FamilyFile* source, std::uint32_t mrg, FIELDCODE code, FamilyFile* target,
                         std::uint32_t target_mrg, FIELDCODE target_code,
                         const std::uint32_t* pairs) {
  return CopyAll(Mrg(source, mrg, code, 0), Mrg(target, target_mrg, target_code, 0), pairs);
}

// Copies a bare chain and returns the new one, which the caller must put into the target record.
// Nothing here drops citations of sources marked deleted; Citation_CopyFieldInd and
// Citation_CopyFieldMrg count the value first for that reason.
std::uint32_t Citation_CopyChain(FamilyFile* source, std::uint32_t chain, FamilyFile* target,
                                 std::uint32_t owner, FIELDCODE fc, const std::uint32_t* pairs) {
  Citation_LoadChain(source, chain, kCitationListGeneral);
  const CitationUnits list = Citation_WorkList(source, kCitationListGeneral);
  std::vector<CitationCopy> citations;
  // All citations are taken out by value before BuildCopies empties the target's work list, which
  // is this same list when source and target are one file.
  for (std::uint32_t n = 1; n <= list.Count(); ++n) citations.push_back(Citation_CopyAt(list, n));
  BuildCopies(source, citations, target, pairs);
  const std::uint32_t bytes = 2 * Citation_ListUnits(target, kCitationListGeneral);
  std::uint32_t copy = 0;
  // An empty list gets no chain, and the 0 returned then means no citations.
  if (bytes != 0) {
    Chain_Write(target, &copy, Citation_ListBytes(target, kCitationListGeneral), 0, bytes, bytes,
                fc, owner);
  }
  return copy;
}

void Citation_SwapInd(FamilyFile* file, std::uint32_t id, FIELDCODE code, FamilyFile* other,
                      std::uint32_t other_id, FIELDCODE other_code) {
  Swap(Ind(file, id, code, 0), Ind(other, other_id, other_code, 0));
}
void Citation_SwapMrg(FamilyFile* file, std::uint32_t mrg, FIELDCODE code, FamilyFile* other,
                      std::uint32_t other_mrg, FIELDCODE other_code) {
  Swap(Mrg(file, mrg, code, 0), Mrg(other, other_mrg, other_code, 0));
}

// Widens a list from five to six fields per citation. A nonzero individual decides the record,
// otherwise mrg is used. It must not run on a list that is already wide, because it would again
// add a terminator after every fifth one and shift the fields. False means the widened list would
// pass the limit, and the stored list is unchanged.
bool Citation_RepairChain(FamilyFile* file, std::uint32_t individual, std::uint32_t mrg,
                          FIELDCODE code, std::uint32_t index) {
  const CitationValue v =
      individual != 0 ? Ind(file, individual, code, index) : Mrg(file, mrg, code, index);
  return Rewrite(v, [](const unsigned char* in, std::uint32_t units, unsigned char* out) {
    return Citation_WidenUnits(in, units, out, kCitationMaxUnits);
  });
}

// Takes a six-field list to five fields. Run again on the result, it would count the fields
// wrongly and drop units of other fields.
void Citation_CompactInd(FamilyFile* file, std::uint32_t id, FIELDCODE code, std::uint32_t index) {
  Narrow(Ind(file, id, code, index));
}
void Citation_CompactMrg(FamilyFile* file, std::uint32_t mrg, FIELDCODE code, std::uint32_t index) {
  Narrow(Mrg(file, mrg, code, index));
}

void Citation_RemapCopiedInd(FamilyFile* file, std::uint32_t id, FIELDCODE code,
                             std::uint32_t index, const std::uint32_t* pairs) {
  RemapCopied(Ind(file, id, code, index), pairs);
}
void Citation_RemapCopiedMrg(FamilyFile* file, std::uint32_t mrg, FIELDCODE code,
                             std::uint32_t index, const std::uint32_t* pairs) {
  RemapCopied(Mrg(file, mrg, code, index), pairs);
}
void Citation_DropEmptyInd(FamilyFile* file, std::uint32_t id, FIELDCODE code,
                           std::uint32_t index) {
  DropEmpty(Ind(file, id, code, index));
}
void Citation_DropEmptyMrg(FamilyFile* file, std::uint32_t mrg, FIELDCODE code,
                           std::uint32_t index) {
  DropEmpty(Mrg(file, mrg, code, index));
}

namespace {

// Room for the fact uses of one record: every built-in fact and the file's user-defined ones.
constexpr std::size_t kBuiltInFactUses = 337;

// Calls rewrite once for each citation list it finds on a record, an individual when that number
// is not 0 and a marriage otherwise. The conversions passed in cannot be repeated on the same
// list, so any field added here must not be one that the fact rows already reach.
template <typename Rewrite>
void ForEachRecordList(FamilyFile* file, std::uint32_t individual, std::uint32_t mrg,
                       Rewrite&& rewrite) {
  std::vector<FactUse> uses(kBuiltInFactUses +
                            (individual != 0 ? Fact_CustomIndCount(file) : Fact_CustomMrgCount(file)));
  const std::uint32_t rows = individual != 0
                                 ? Fact_ListIndTypes(file, individual, uses.data(), uses.size())
                                 : Fact_ListMrgTypes(file, mrg, uses.data(), uses.size());
  for (std::uint32_t r = 0; r < rows; ++r) {
    const FIELDCODE code = FIELDCODE(uses[r].code);
    const FIELDCODE citations = Field_FactPart(file, code, kValueCitationList);
    // A fact type without a citation part has no list to convert.
    if (citations == 0) continue;
    // A built-in fact has one value more than its count, a user-defined one has exactly its count.
    // A count of 2 gives the indexes 0 to 2 for a built-in fact and 0 to 1 for a user-defined one.
    const std::uint32_t values = uses[r].count + (Field_IsCustom(file, code) ? 0 : 1);
    for (std::uint32_t index = 0; index < values; ++index) rewrite(citations, index);
  }
  if (individual != 0) {
    // These two lists belong to the individual and not to a row of the fact list, and each has a
    // single value.
    rewrite(FIELDCODE(IND_DEATH_CAUSE_SOURCE), 0);
    rewrite(FIELDCODE(IND_MEDICAL_SOURCE), 0);
  }
}

}  // namespace

void Citation_WidenRecordLists(FamilyFile* file, std::uint32_t individual, std::uint32_t mrg) {
  ForEachRecordList(file, individual, mrg, [&](FIELDCODE code, std::uint32_t index) {
    Citation_RepairChain(file, individual, mrg, code, index);
  });
}

void Citation_NarrowRecordLists(FamilyFile* file, std::uint32_t individual, std::uint32_t mrg) {
  ForEachRecordList(file, individual, mrg, [&](FIELDCODE code, std::uint32_t index) {
    Narrow(individual != 0 ? Ind(file, individual, code, index) : Mrg(file, mrg, code, index));
  });
}

// Narrows the lists of all live individuals and all marriages. Both loops start at 1, since 0 is
// how the call says that the record is of the other kind. Citation_InitModule hands this function
// to the store as a hook.
void Citation_NarrowAll(FamilyFile* file) {
  const std::uint32_t limit = Ind_Limit(file);
  for (std::uint32_t id = 1; id < limit; ++id) {
    if (Ind_IsLive(file, id)) Citation_NarrowRecordLists(file, id, 0);
  }
  const std::uint32_t blocks = Block_GetCount(file);
  for (std::uint32_t m = 1; m < blocks; ++m) {
    if (Rec_IsMarriage(file, m)) Citation_NarrowRecordLists(file, 0, m);
  }
}

// Copies the units and adds a sixth, empty field after every fifth terminator. The units 7 0 A 0 0
// 0 0 hold one citation with five terminators and come out as 8 units. A short last citation
// behind a complete one is not filled up, which the list format allows.
std::int32_t Citation_WidenUnits(const unsigned char* in, std::uint32_t units, unsigned char* out,
                                 std::uint32_t max_units) {
  constexpr int kOldFields = kCitationFields - 1;
  std::uint32_t n = 0;
  std::uint32_t zeros = 0;
  auto put = [&](std::uint16_t unit) {
    // Counting goes on past the limit while writing stops, so the final n shows the size needed.
    // With a limit of 7 the example above reaches 8 and returns -1.
    if (n < max_units) Le_Put16(out, 2 * std::size_t(n), unit);
    ++n;
  };
  for (std::uint32_t i = 0; i < units; ++i) {
    const std::uint16_t unit = Le_Get16(in, 2 * std::size_t(i));
    put(unit);
    if (unit != 0) continue;
    ++zeros;
    if (zeros % kOldFields == 0) put(0);  // the empty images field
  }
  // A lone citation cut short gets all its fields.
  if (zeros < std::uint32_t(kOldFields)) {
    // With 2 terminators found, z runs from 2 to 5 and adds 4, giving six in all. Empty input
    // would come out as six zeros; Rewrite does not pass an empty list on.
    for (std::uint32_t z = zeros; z < std::uint32_t(kCitationFields); ++z) put(0);
  }
  return n > max_units ? -1 : std::int32_t(n);
}

// The reverse of Citation_WidenUnits, except that images which were set are lost. The units 7 0 A
// 0 0 0 0 9 0 shrink to 7 0 A 0 0 0 0, as the 9 and its terminator are the images field. The
// output is never longer than the input.
std::int32_t Citation_StripImagesUnits(const unsigned char* in, std::uint32_t units,
                                       unsigned char* out) {
  std::uint32_t n = 0;
  std::uint32_t zeros = 0;
  for (std::uint32_t i = 0; i < units; ++i) {
    const std::uint16_t unit = Le_Get16(in, 2 * std::size_t(i));
    // Decided before the terminator is counted, so the zero that ends the images field is dropped
    // with it.
    const bool images = zeros % kCitationFields == kFieldImages;
    if (unit == 0) ++zeros;
    if (!images) Le_Put16(out, 2 * std::size_t(n++), unit);
  }
  return std::int32_t(n);
}
