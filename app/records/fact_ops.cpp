/*
 * Sorts, visits, moves, retypes and copies the dated values that an individual or marriage record
 * holds for each fact. The two kinds of record share one set of routines, steered by a Side table
 * of value access and citation functions. A built-in fact has one fixed value, number 0, outside
 * its list, so its listed values count from 1; a user-defined fact's values are in the list and
 * count from 0. Walks go from the record through its FIELDREFs to each fact's list. Changes to a
 * value mostly run through Store, and new values land where AppendIndex says, to be sorted later.
 */
#include "app/records/fact_ops.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/names/citation_transfer.h"
#include "app/names/stored_name.h"
#include "app/records/fact_labels.h"
#include "app/records/fact_types.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/store/block.h"
#include "app/store/chain.h"
#include "app/store/progress.h"
#include "app/store/text_chain.h"
#include "app/store/wide_string.h"
#include "platform/le_bytes.h"
#include "wrapper/date_compare.h"
#include "wrapper/locale.h"

// Texts and parsed names already read during a sort, keyed by the number of the line chain alone.
// One scratch must therefore serve one file and one line code, and must be dropped once a line's
// text changes.
struct FactRefScratch {
  std::unordered_map<std::uint32_t, std::string> texts;
  std::unordered_map<std::uint32_t, std::vector<unsigned char>> names;
};

namespace {

// Values of these two facts carry a subcode, a kind or a status, which gives each value a variant
// number of its own.
constexpr FACTNUM kMrgFactKind = 16;
constexpr FACTNUM kMrgFactStatus = 17;
constexpr FACTNUM kMrgFactThird = 18;
// The kind and status a value moved into the first two marriage facts takes.
constexpr std::uint8_t kKindOfMoved = 2;
constexpr std::uint8_t kStatusOfMoved = 3;
// The individual facts whose fixed values a copy carries by label.
constexpr FACTNUM kFirstCopiedFixed = 2;
constexpr FACTNUM kLastCopiedFixed = 14;
// Labels of fixed values are looked up in a target taken to be of the current version.
constexpr int kCurrentVersion = 36;
// Stored names: the text's 16-bit cells start here.
constexpr std::uint32_t kNameTextAt = 8;

// Besides naming the low numbers, this decides how values are counted: a built-in fact's list
// entry j is value j + 1, a user-defined fact's entry j is value j.
bool IsBuiltIn(FACTNUM f) { return f <= kFactNameNum; }

// One kind of record: the value access of its side of fact_values.h, its label list and the
// citation operations of its side.
struct Side {
  std::uint32_t (*record_of)(FamilyFile* file, std::uint32_t id);
  FactValue (*read)(FamilyFile* file, std::uint32_t id, FIELDCODE code, std::uint32_t n);
  void (*write)(FamilyFile* file, std::uint32_t id, FIELDCODE code, std::uint32_t n,
                const FactValue& value);
  std::uint32_t (*count)(FamilyFile* file, std::uint32_t id, FIELDCODE code);
  // With free_values 0 the value leaves its place while its line and citation chains live on for
  // the caller, as ChangeType needs.
  void (*remove)(FamilyFile* file, std::uint32_t id, FIELDCODE code, std::uint32_t n,
                 int free_values);
  int list;
  decltype(&Citation_CopyFactInd) copy_citations;
  decltype(&Citation_RemapCopiedInd) remap_citations;
  decltype(&Citation_DropEmptyInd) compact_citations;
};

const Side kIndividual = {
    FieldRef_RecordOfInd, FactValue_ReadInd,       FactValue_WriteInd,
    FactValue_CountInd,   FactValue_DeleteInd,     kLabelListInd,
    Citation_CopyFactInd, Citation_RemapCopiedInd, Citation_DropEmptyInd,
};

const Side kMarriage = {
    FieldRef_RecordOfMrg, FactValue_ReadMrg,       FactValue_WriteMrg,
    FactValue_CountMrg,   FactValue_DeleteMrg,     kLabelListMrg,
    Citation_CopyFactMrg, Citation_RemapCopiedMrg, Citation_DropEmptyMrg,
};

std::uint32_t ListLength(FamilyFile* file, std::uint32_t list) {
  return std::uint32_t(FactRef_ReadListBytes(file, list).size() / kFactRefSize);
}

// Stores value n. The fixed name keeps its text in the record itself, so the line a value brings
// along is let go there.
void Store(const Side& side, FamilyFile* file, std::uint32_t id, FIELDCODE code, std::uint32_t n,
           const FactValue& value) {
  side.write(file, id, code, n, value);
  // A listed name keeps its line; the fixed name does not, so after this the line number in the
  // caller's value must not be used again.
  if (&side == &kIndividual && n == 0 && value.line != 0 &&
      Fact_GetNumber(file, code) == kFactNameNum) {
    std::uint32_t line = value.line;
    Chain_Free(file, &line);
  }
}

// The index after the last value of a fact (a base fact, not a variant). A built-in fact whose
// fixed slot is empty while values are listed has those values at 1 and on, and the count,
// which leaves the empty slot out, would name the last of them.
std::uint32_t AppendIndex(const Side& side, FamilyFile* file, std::uint32_t id, FIELDCODE code) {
  // Example: a birth with an empty fixed slot and two listed values has count 2, but value 2 is
  // the second listed one, so the free index is 3. With the fixed slot filled the count is 3 and
  // both ways agree. With nothing listed the count is 0 or 1, which picks the fixed slot while it
  // is empty and the first list place otherwise.
  const std::uint32_t count = side.count(file, id, code);
  const FACTNUM f = Fact_GetNumber(file, code);
  if (!IsBuiltIn(f)) return count;
  const std::uint32_t listed =
      ListLength(file, FieldRef_Find(file, side.record_of(file, id), f).list);
  return listed == 0 ? count : listed + 1;
}

std::u16string Widen(const std::string& text) {
  // The extra cell is for the terminating zero; the resize below drops it and whatever the
  // conversion did not fill.
  std::u16string wide(text.size() + 1, u'\0');
  WStr_FromNarrow(text.c_str(), wide.data());
  wide.resize(std::size_t(WStr_Length(wide.c_str())));
  return wide;
}

std::string LineText(FamilyFile* file, std::uint32_t line, FIELDCODE code) {
  if (line == 0) return {};
  const int length = Line_GetLength(file, line, code);
  // The length leaves out the terminating zero, so the buffer has one cell more; the final resize
  // cuts the narrow text at its zero.
  std::u16string wide(std::size_t(length) + 1, u'\0');
  Line_Get(file, line, code, wide.data(), wide.size());
  std::string narrow(wide.size(), '\0');
  WStr_ToNarrow(wide.c_str(), narrow.data());
  narrow.resize(std::strlen(narrow.c_str()));
  return narrow;
}

std::u16string StoredNameText(const unsigned char* name) {
  std::u16string text;
  // The loop also ends at the end of the stored name, so a text that fills its space without a
  // closing zero is not read past.
  for (std::uint32_t at = kNameTextAt; at + 2 <= kStoredNameSize; at += 2) {
    const char16_t c = Le_Get16(name, at);
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

void SqueezeBlanks(std::string* text) {
  // The blanks are squeezed in the string's own buffer, which does not change its size, so the
  // size is set again from the terminating zero.
  Name_SqueezeBlanks(text->data());
  text->resize(std::strlen(text->c_str()));
}

// ---- Order.

bool ComparesNames(FIELDCODE line_code) {
  // The name fact uses one code for both its date and line parts, so IND_NAME is what SortList
  // passes here for fact 20.
  return line_code == IND_NAME || line_code == IND_NAME_SOURCE;
}

// The returned reference stays valid while further lines are added, because an unordered_map does
// not move its elements when it grows. FactRef_Compare depends on this: it holds the first text
// while fetching the second.
const std::string& CachedText(FamilyFile* file, FactRefScratch* scratch, std::uint32_t line,
                              FIELDCODE code) {
  auto found = scratch->texts.find(line);
  if (found == scratch->texts.end()) {
    found = scratch->texts.emplace(line, LineText(file, line, code)).first;
  }
  return found->second;
}

// Parses a line as a name once and keeps the bytes. The text is first cut to kMaxNarrowText, so
// names that differ only beyond that length compare as the same.
const std::vector<unsigned char>& CachedName(FamilyFile* file, FactRefScratch* scratch,
                                             std::uint32_t line, FIELDCODE code) {
  auto found = scratch->names.find(line);
  if (found == scratch->names.end()) {
    std::string text = LineText(file, line, code);
    if (text.size() > kMaxNarrowText) text.resize(kMaxNarrowText);
    StoredName parsed{};
    Name_Parse(&parsed, text.c_str());
    found = scratch->names
                .emplace(line, std::vector<unsigned char>(std::begin(parsed.bytes),
                                                          std::end(parsed.bytes)))
                .first;
  }
  return found->second;
}

// Sorts the first kFactSortEntries values of one fact's list.
void SortList(FamilyFile* file, const FieldRef& ref) {
  std::vector<unsigned char> bytes = FactRef_ReadListBytes(file, ref.list);
  // Entries past this limit keep their places and are never compared with the sorted ones.
  const std::uint32_t end = std::min(std::uint32_t(bytes.size() / kFactRefSize), kFactSortEntries);
  // A user-defined fact's value 0 is its preferred value: it stays first.
  const std::uint32_t first = IsBuiltIn(ref.fact) ? 0 : 1;
  // Fewer than two values are free to move: a built-in fact needs two list entries, a user-defined
  // one three.
  if (end < first + 2) return;
  const FIELDCODE line_code =
      IsBuiltIn(ref.fact) ? Fact_FieldForNumber(file, ref.fact, 1) : FACTREF_OTHER;
  std::vector<FactValue> values(end);
  for (std::uint32_t i = 0; i < end; ++i) values[i] = FactRef_Decode(&bytes[i * kFactRefSize]);
  FactRefScratch scratch;
  bool moved = false;
  // Exchange sort: each place i is compared with every later one and takes the smaller value.
  // FactRef_Compare answers -1 both ways round for two values of equal date without lines, which
  // breaks the ordering std::sort demands; this loop ends after a fixed number of steps whatever
  // the answers are.
  for (std::uint32_t i = first; i + 1 < end; ++i) {
    for (std::uint32_t j = i + 1; j < end; ++j) {
      if (FactRef_Compare(file, line_code, &scratch, values[i], values[j]) > 0) {
        std::swap(values[i], values[j]);
        moved = true;
      }
    }
  }
  // A list already in order is not written back.
  if (!moved) return;
  // Encoding goes over the bytes that were read, so entries beyond the sorted part stay as they
  // were. The write passes the sorted part's length and, separately, the length of the whole list.
  for (std::uint32_t i = 0; i < end; ++i) FactRef_Encode(values[i], &bytes[i * kFactRefSize]);
  std::uint32_t list = ref.list;
  Chain_Write(file, &list, bytes.data(), 0, end * kFactRefSize, std::uint32_t(bytes.size()),
              AUX_ALTCHAIN, Block_GetOwner(file, list, AUX_OWNER));
}

// Answers 0 so that the walk goes on to the record's next list.
int SortVisit(FamilyFile* file, std::uint32_t, const FieldRef& ref, FACTNUM, void*,
              std::uintptr_t) {
  SortList(file, ref);
  return 0;
}

// Fixed values are not in a list, so sorting a record leaves them alone.
void SortRecord(const Side& side, FamilyFile* file, std::uint32_t id) {
  FieldRef_ForEach(file, id, side.record_of(file, id), SortVisit, nullptr, kEveryFact, 0);
}

// ---- Visits.

struct Visit {
  FactValueVisitFn visit;
  void* data;
  // When set, the filter named one kind or status and values with another subcode are passed over.
  bool variant;
  std::uint8_t subcode;
};

int VisitValues(FamilyFile* file, std::uint32_t id, const FieldRef& ref, FACTNUM, void* data,
                std::uintptr_t) {
  const Visit& visit = *static_cast<Visit*>(data);
  // The entries are copied before the first call, so the visitor sees the values as they stood
  // when the walk reached this list, even if it changes the list.
  const std::vector<unsigned char> bytes = FactRef_ReadListBytes(file, ref.list);
  for (std::size_t at = 0; at < bytes.size(); at += kFactRefSize) {
    const FactValue value = FactRef_Decode(&bytes[at]);
    if (visit.variant && value.subcode != visit.subcode) continue;
    // Each kind or status of the first two marriage facts reports the code of its own variant.
    FACTNUM reported = ref.fact;
    // Example: a value of fact 16 with kind 2 is reported as fact 4098, whose date code is 2048 +
    // 6 * 2050 = 14348.
    if (ref.fact == kMrgFactKind || ref.fact == kMrgFactStatus) {
      reported = Fact_VariantOf(file, ref.fact, value.subcode);
    }
    // The visitor gets a flag for the citations, not their chain number. Its first non-zero answer
    // ends the whole walk and becomes the result.
    const int answer =
        visit.visit(file, id, visit.data, Fact_FieldForNumber(file, reported, 0), value.date_low,
                    value.date_high, value.line, value.citations != 0 ? 1 : 0);
    if (answer != 0) return answer;
  }
  return 0;
}

int ForEach(const Side& side, FamilyFile* file, std::uint32_t id, void* data, FACTNUM filter,
            FactValueVisitFn visit) {
  FACTNUM base = filter;
  std::uint8_t subcode = 0;
  // Filter 4114 splits into base 17 and subcode 2; the base differs from the filter, so only
  // values of status 2 are reported. Fixed values are not reported here, since the walk covers
  // lists.
  Fact_SplitVariant(file, filter, &base, &subcode);
  Visit walk{visit, data, base != filter, subcode};
  return FieldRef_ForEach(file, id, side.record_of(file, id), VisitValues, &walk, filter, 0);
}

// ---- Moves.

void ChangeType(const Side& side, FamilyFile* file, std::uint32_t id, FIELDCODE source,
                FIELDCODE target, std::uint32_t n) {
  if (n >= side.count(file, id, source)) return;  // no such value: nothing to move
  FactValue v = side.read(file, id, source, n);
  // Taken out before it is added again, without freeing: v now holds the only reference to its
  // line and citations, so each path below must store them or free them.
  side.remove(file, id, source, n, 0);
  const FACTNUM from = Fact_GetNumber(file, source);
  const FACTNUM to = Fact_GetNumber(file, target);
  if (&side == &kIndividual && from == kFactNameNum && to != kFactNameNum && v.line == 0) {
    // The fixed name kept its text in the record: the value takes it along as its line.
    const std::u16string text = StoredNameText(v.name);
    if (!text.empty()) Line_Set(file, id, &v.line, FACTREF_OTHER, text.c_str());
  }
  // Must follow the reading of the name's text above, which needs these bytes.
  std::memset(v.name, 0, sizeof v.name);
  if (&side == &kIndividual && to == kFactNameNum && from != kFactNameNum) {
    // The line is still typed for the source fact at this point, so it is read with the source's
    // line code; it is retyped further down.
    std::string text = LineText(file, v.line, Field_FactPart(file, source, kValueTextLine));
    SqueezeBlanks(&text);
    if (text.size() > kNameFromLineLength) text.resize(kNameFromLineLength);
    if (text.empty()) {
      // Nothing to make a name of: the value goes, and with it its line and citations.
      FactValue_Free(file, v);
      return;
    }
    // The squeezed name travels as a line. Store lets the line go if the value lands in the fixed
    // slot; in the list the value keeps it.
    Line_Set(file, id, &v.line, FACTREF_OTHER, Widen(text).c_str());
  }
  // The chains stay where they are and just change their field code to match the fact they now
  // belong to.
  if (v.line != 0) Chain_Retype(file, v.line, Field_FactPart(file, target, kValueTextLine));
  if (v.citations != 0) {
    Chain_Retype(file, v.citations, Field_FactPart(file, target, kValueCitationList));
  }
  FIELDCODE destination = target;
  if (&side == &kMarriage) {
    FACTNUM base = to;
    std::uint8_t subcode = 0;
    // Values are stored under the base fact with the variant as subcode: target 4099 becomes fact
    // 16 with kind 3. A move to plain 16 or 17 takes the default kind or status, and other
    // marriage facts take 0.
    if (Fact_SplitVariant(file, to, &base, &subcode) != to) {
      v.subcode = subcode;
      destination = Fact_FieldForNumber(file, base, 0);
    } else {
      v.subcode = to == kMrgFactKind ? kKindOfMoved : to == kMrgFactStatus ? kStatusOfMoved : 0;
    }
  }
  // The index is worked out after the removal, because source and target can be two variants of
  // one base fact and so share a list. The value goes to the end; sorting is left to the caller.
  Store(side, file, id, destination, AppendIndex(side, file, id, destination), v);
}

void SortRetyped(const Side& side, FamilyFile* file, std::uint32_t id, FIELDCODE source,
                 FIELDCODE target) {
  const std::uint32_t count = side.count(file, id, source);
  // Goes from the last value to the first, so that taking one out does not renumber those still to
  // be moved. This appends them in reverse, and the record is sorted once at the end.
  for (std::uint32_t k = count; k-- > 0;) ChangeType(side, file, id, source, target, k);
  if (count != 0) SortRecord(side, file, id);
}

// ---- Copies into another file.

struct Copy {
  const Side* side;
  FamilyFile* target;
  std::uint32_t target_id;
  const std::uint32_t* map;
  // Decides how citations travel: from kCitationLayerVersion on the citation layer copies them,
  // below it the raw chain is copied and then remapped.
  int version;
};

// Copies value v (value k of the source fact whose citation code is source_citations) with its
// line and citations into value p of target fact g. Answers whether the citation layer copied
// the citations (it frees what the target value held).
bool CopyValue(const Copy& copy, FamilyFile* source, std::uint32_t id, FIELDCODE source_citations,
               std::uint32_t k, FactValue v, FACTNUM g, std::uint32_t p) {
  FamilyFile* target = copy.target;
  const bool custom = !IsBuiltIn(g);
  const FIELDCODE citations = Fact_FieldForNumber(target, g, 2);
  // The record's name bytes are not carried over; a copied value's text travels in its line.
  std::memset(v.name, 0, sizeof v.name);
  // From here v.line is a chain of the target file; the source's number would mean nothing there.
  v.line = Chain_Copy(source, v.line, target, copy.target_id);
  if (v.line != 0) {
    Chain_SetFieldCode(target, v.line, custom ? FACTREF_OTHER : Fact_FieldForNumber(target, g, 1));
  }
  const bool by_layer = copy.version >= kCitationLayerVersion;
  if (by_layer) {
    // The layer writes the citations into target value p itself, so their new number is read back;
    // otherwise Store would put the source's number over it.
    copy.side->copy_citations(source, id, source_citations, k, target, copy.target_id, citations, p,
                              copy.map);
    v.citations = copy.side->read(target, copy.target_id, citations, p).citations;
  } else {
    v.citations = Chain_Copy(source, v.citations, target, copy.target_id);
  }
  if (v.citations != 0) {
    Chain_SetFieldCode(target, v.citations, custom ? FACTREF_OTHER : citations);
  }
  // Store has to come before the remapping below, which finds the citations through target value
  // p.
  Store(*copy.side, target, copy.target_id, citations, p, v);
  if (copy.version < kCitationLayerVersion) {
    copy.side->remap_citations(target, copy.target_id, citations, p, copy.map);
    copy.side->compact_citations(target, copy.target_id, citations, p);
  }
  return by_layer;
}

// The target's number of source fact n, by its label. A built-in fact without a label in the
// source, or whose label finds no fact there, keeps its number rather than losing its values
// (or lending them to a user-defined fact without a name).
FACTNUM TargetFact(const Copy& copy, FamilyFile* source, FACTNUM n, int version) {
  if (IsBuiltIn(n)) {
    char label[kLabelSearchLength] = {};
    FactMap_GetLabel(source, n, label, sizeof label);
    if (label[0] == 0) return n;
  }
  const FACTNUM g = FactMap_MapToFile(source, copy.target, n, copy.side->list, version);
  // A number without a field code means the mapping found no fact. Built-in facts then fall back
  // to n, while a user-defined one returns such a number and the callers skip it.
  return IsBuiltIn(n) && Fact_FieldForNumber(copy.target, g, 0) == 0 ? n : g;
}

int CopyList(FamilyFile* source, std::uint32_t id, const FieldRef& ref, FACTNUM, void* data,
             std::uintptr_t) {
  const Copy& copy = *static_cast<Copy*>(data);
  const FACTNUM g = TargetFact(copy, source, ref.fact, copy.version);
  const FIELDCODE target_code = Fact_FieldForNumber(copy.target, g, 2);
  if (target_code == 0) return 0;  // a number with no fields: nothing can hold the values
  const FIELDCODE source_code = Fact_FieldForNumber(source, ref.fact, 2);
  const std::vector<unsigned char> bytes = FactRef_ReadListBytes(source, ref.list);
  for (std::uint32_t j = 0; j < bytes.size() / kFactRefSize; ++j) {
    // The third entry, j = 2, is value 3 of a built-in fact but value 2 of a user-defined one.
    const std::uint32_t k = j + (IsBuiltIn(ref.fact) ? 1 : 0);
    // Asked anew for each value, since each copy moves the end. If the target's built-in fact has
    // no values at all, the first one copied lands in its fixed slot.
    const std::uint32_t p = AppendIndex(*copy.side, copy.target, copy.target_id, target_code);
    CopyValue(copy, source, id, source_code, k, FactRef_Decode(&bytes[j * kFactRefSize]), g, p);
  }
  return 0;
}

void CopyListOf(const Side& side, FamilyFile* source, std::uint32_t id, FamilyFile* target,
                std::uint32_t target_id, const std::uint32_t* map, int version) {
  Copy copy{&side, target, target_id, map, version};
  FieldRef_ForEach(source, id, side.record_of(source, id), CopyList, &copy, kEveryFact, 0);
}

// Copies the fixed value of fact d into value 0 of the target's fact of the same label.
void CopyFixed(const Copy& copy, FamilyFile* source, std::uint32_t id, FACTNUM d,
               const FactValue& value) {
  // An empty source value must not wipe out what the target already has in value 0.
  if (FactValue_IsEmpty(value)) return;
  const FACTNUM g = TargetFact(copy, source, d, kCurrentVersion);
  const FIELDCODE target_code = Fact_FieldForNumber(copy.target, g, 0);
  if (target_code == 0) return;
  // Read before the copy overwrites value 0, or its old chains could no longer be found to free.
  const FactValue replaced = copy.side->read(copy.target, copy.target_id, target_code, 0);
  const bool by_layer =
      CopyValue(copy, source, id, Fact_FieldForNumber(source, d, 2), 0, value, g, 0);
  // What value 0 held is no longer named by anything.
  FactValue gone;
  gone.line = replaced.line;
  // The citation layer has already freed the old citations, so freeing them here as well would be
  // a double free.
  if (!by_layer) gone.citations = replaced.citations;
  FactValue_Free(copy.target, gone);
}

}  // namespace

int FactRef_Compare(FamilyFile* file, FIELDCODE line_code, FactRefScratch* scratch,
                    const FactValue& a, const FactValue& b) {
  const int dates = DateCompare(a.date_low, a.date_high, b.date_low, b.date_high);
  if (dates != 0) return dates;
  if (a.line == 0) return -1;  // also when neither has a line: the earlier stays first
  if (b.line == 0) return 1;
  // Lives until the return, so the references taken from it below remain good.
  FactRefScratch local;
  if (scratch == nullptr) scratch = &local;
  int order;
  if (ComparesNames(line_code)) {
    const std::vector<unsigned char>& name_a = CachedName(file, scratch, a.line, line_code);
    const std::vector<unsigned char>& name_b = CachedName(file, scratch, b.line, line_code);
    const StoredName x = Name_OfBytes(name_a.data()), y = Name_OfBytes(name_b.data());
    // The result is used as an order, with its sign telling which name comes first.
    order = Name_Equal(&x, &y);
  } else {
    const std::string& text_a = CachedText(file, scratch, a.line, line_code);
    const std::string& text_b = CachedText(file, scratch, b.line, line_code);
    order =
        Locale_StringCompare(Locale_Id(), NORM_IGNORECASE, text_a.c_str(), -1, text_b.c_str(), -1);
  }
  if (order != 0) return order;
  return a.line > b.line ? 1 : -1;
}

int FieldRef_ForEach(FamilyFile* file, std::uint32_t id, std::uint32_t record,
                     FieldRefVisitFn visit, void* data, FACTNUM filter, std::uintptr_t user) {
  if (record == 0) return 0;
  // Lists are kept under base facts, so a variant filter is looked up by its base; telling the
  // subcodes apart is left to the visitor.
  const FACTNUM wanted = Fact_VariantBase(file, filter);
  const std::vector<unsigned char> bytes = FieldRef_ReadRecordBytes(file, record);
  const std::uint32_t total = std::uint32_t(bytes.size() / kFieldRefGroupSize) * kFieldRefsPerGroup;
  for (std::uint32_t j = 0; j < total; ++j) {
    // Each group has its own leading bytes before its first FIELDREF, so the position is built
    // from the group and the place within it, not from j alone.
    const std::uint32_t at = (j / kFieldRefsPerGroup) * kFieldRefGroupSize + kFieldRefFirstAt +
                             (j % kFieldRefsPerGroup) * kFieldRefSize;
    const FieldRef ref{Le_Get16(bytes.data(), at), Le_Get32(bytes.data(), at + 2), record, at};
    if (ref.list == 0) break;  // the FIELDREFs in use come first
    if (filter != kEveryFact && ref.fact != wanted) continue;
    // Passes the filter as it was given, not its base, and the FIELDREF's record and offset along
    // with it.
    const int answer = visit(file, id, ref, filter, data, user);
    if (answer != 0) return answer;
  }
  return 0;
}

int FactValue_ForEachInd(FamilyFile* file, std::uint32_t id, void* data, FACTNUM filter,
                         FactValueVisitFn visit) {
  return ForEach(kIndividual, file, id, data, filter, visit);
}
int FactValue_ForEachMrg(FamilyFile* file, std::uint32_t mrg, void* data, FACTNUM filter,
                         FactValueVisitFn visit) {
  return ForEach(kMarriage, file, mrg, data, filter, visit);
}

void FactValue_SortInd(FamilyFile* file, std::uint32_t id) { SortRecord(kIndividual, file, id); }
void FactValue_SortMrg(FamilyFile* file, std::uint32_t mrg) { SortRecord(kMarriage, file, mrg); }

void FactValue_MoveToFirstInd(FamilyFile* file, std::uint32_t id, FIELDCODE code, std::uint32_t n) {
  if (n == 0 || n >= FactValue_CountInd(file, id, code)) return;
  std::vector<FactValue> values;
  // Values 0 to n are read before any is written, because each write covers a value still needed.
  // With values a, b, c, d and n = 2 the result is c, a, b, d.
  for (std::uint32_t i = 0; i <= n; ++i) values.push_back(FactValue_ReadInd(file, id, code, i));
  Store(kIndividual, file, id, code, 0, values[n]);
  for (std::uint32_t i = 0; i < n; ++i) Store(kIndividual, file, id, code, i + 1, values[i]);
}

void FactValue_MoveToFirstMrg(FamilyFile* file, std::uint32_t mrg, FIELDCODE code,
                              std::uint32_t n) {
  const FACTNUM f = Fact_GetNumber(file, code);
  FACTNUM base = f;
  std::uint8_t subcode = 0;
  Fact_SplitVariant(file, f, &base, &subcode);
  const FIELDCODE base_code = Fact_FieldForNumber(file, base, 0);
  // Value n of a variant, as a value of its base fact: the fixed slot when it is of that kind,
  // else the listed value of that kind n (or n - 1) places on.
  std::uint32_t m = n;
  // Example: kind 2 is asked for with n = 2, the fixed value is of kind 2 and the list holds kinds
  // 2, 1, 2. One match is still to be skipped, so entry 0 is passed and entry 2 is taken, giving m
  // = 3.
  if (base != f) {
    const bool fixed = Mrg_FactSubcode(file, mrg, base) == subcode;
    if (fixed && n == 0) return;
    std::uint32_t wanted = n - (fixed ? 1 : 0);
    const std::vector<unsigned char> list = FactRef_ReadListBytes(
        file, FieldRef_Find(file, FieldRef_RecordOfMrg(file, mrg), base).list);
    // Stays 0 when the list has no such value, and the check below then returns without a change.
    m = 0;
    for (std::uint32_t j = 0; j * kFactRefSize < list.size(); ++j) {
      if (list[j * kFactRefSize + kFactRefSubcodeAt] != subcode) continue;
      if (wanted-- == 0) {
        m = j + 1;
        break;
      }
    }
  }
  if (m == 0 || m >= FactValue_CountMrg(file, mrg, base_code)) return;
  const FactValue v = FactValue_ReadMrg(file, mrg, base_code, m);
  const FactValue w = FactValue_ReadMrg(file, mrg, base_code, 0);
  // Unlike the individual's version this swaps the two values. The sort afterwards puts the
  // demoted one in its place in the list and does not move value 0.
  FactValue_WriteMrg(file, mrg, base_code, m, w);
  FactValue_WriteMrg(file, mrg, base_code, 0, v);
  FactValue_SortMrg(file, mrg);
}

void FactValue_ChangeTypeInd(FamilyFile* file, std::uint32_t id, FIELDCODE source, FIELDCODE target,
                             std::uint32_t n) {
  ChangeType(kIndividual, file, id, source, target, n);
}
void FactValue_ChangeTypeMrg(FamilyFile* file, std::uint32_t mrg, FIELDCODE source,
                             FIELDCODE target, std::uint32_t n) {
  ChangeType(kMarriage, file, mrg, source, target, n);
}

void FactValue_RetypeAllInd(FamilyFile* file, FIELDCODE source, FIELDCODE target) {
  ProgressLevel progress(0, 100, kRetypeAllLabel);
  const std::uint32_t limit = Ind_Limit(file);
  for (std::uint32_t id = 1; id < limit; ++id) {
    // Comes before the test for deleted records, so progress also moves on through long runs of
    // them.
    if (id % kRetypeAllStep == 0) WaitBox(id, limit, 0);
    if (Ind_GetFlag(file, id, IND_DELETED) != 0) continue;
    SortRetyped(kIndividual, file, id, source, target);
  }
}

void FactValue_RetypeAllMrg(FamilyFile* file, FIELDCODE source, FIELDCODE target) {
  ProgressLevel progress(0, 100, kRetypeAllLabel);
  const std::uint32_t count = Block_GetCount(file);
  // Marriages are found by testing each block, and a marriage is known by its record's block
  // number. The count is taken once, so blocks added by the moves are not visited.
  for (std::uint32_t block = 1; block < count; ++block) {
    if (block % kRetypeAllStep == 0) WaitBox(block, count, 0);
    if (!Rec_IsMarriage(file, block)) continue;
    SortRetyped(kMarriage, file, block, source, target);
  }
}

void FactValue_CopyListInd(FamilyFile* source, std::uint32_t id, FamilyFile* target,
                           std::uint32_t target_id, const std::uint32_t* map, int target_version) {
  CopyListOf(kIndividual, source, id, target, target_id, map, target_version);
}
void FactValue_CopyListMrg(FamilyFile* source, std::uint32_t mrg, FamilyFile* target,
                           std::uint32_t target_mrg, const std::uint32_t* map, int target_version) {
  CopyListOf(kMarriage, source, mrg, target, target_mrg, map, target_version);
}

// Should run before FactValue_CopyListInd for the same pair: a listed value copied first can land
// in an empty fixed slot, and this would then replace and free it.
void FactValue_CopyFixedInd(FamilyFile* source, std::uint32_t id, FamilyFile* target,
                            std::uint32_t target_id, const std::uint32_t* map, int target_version) {
  const Copy copy{&kIndividual, target, target_id, map, target_version};
  for (FACTNUM d = kFirstCopiedFixed; d <= kLastCopiedFixed; ++d) {
    CopyFixed(copy, source, id, d,
              FactValue_ReadFixed(source, id, Fact_FieldForNumber(source, d, 0)));
  }
}

void FactValue_CopyFixedMrg(FamilyFile* source, std::uint32_t mrg, FamilyFile* target,
                            std::uint32_t target_mrg, const std::uint32_t* map,
                            int target_version) {
  const Copy copy{&kMarriage, target, target_mrg, map, target_version};
  // Of the marriage facts only 18 has its fixed value copied here; the kind and status facts do
  // not pass through.
  CopyFixed(copy, source, mrg, kMrgFactThird, FactValue_ReadFixedMrg(source, mrg, MRG_DATE_2));
}
