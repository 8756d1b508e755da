/*
 * Translates between the field codes the program uses and the numbered facts below them, and
 * builds, sorts and filters lists of fact types. A code of a part is brought to a fact number or
 * to its date code, and the wanted part is derived from there. Counting, deleting, moving,
 * retyping and visiting values pass through to the value operations, while label questions go to
 * the label lists once the code has given a fact number. Sorted type lists start from the caller's
 * codes, take in the user-defined facts, and rely on the comparison by label and then code to
 * bring repeats together.
 */
#include "app/records/fact_types.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/names/citation.h"
#include "app/records/fact_labels.h"
#include "app/records/fact_ops.h"
#include "app/records/fact_values.h"
#include "app/records/field_text.h"
#include "app/store/family_file.h"
#include "app/store/sort.h"
#include "wrapper/error.h"
#include "wrapper/locale.h"
#include "wrapper/memory.h"
#include "wrapper/string_res.h"

namespace {

// The low half of an empty date. The two use lists below compare a fixed slot's date with it to
// decide whether the slot holds one.
constexpr std::uint32_t kEmptyDateLow = 2;
constexpr ErrorCode kErrTypeListMemory = 406;
// Fact numbers of MRG_DATE_0 and MRG_DATE_1, the bases whose variants are picked by the marriage's
// kind and by its status.
constexpr FACTNUM kMrgFactKind = 16;
constexpr FACTNUM kMrgFactStatus = 17;

// Two different values mean that a code has no usable fact number, so both are tested before a
// number is passed on.
bool HasNumber(FACTNUM f) { return f != kNotAFact && f != kNoFact; }

// Any value type other than line or citation list gives part 0, the date, so an unexpected type
// falls back to the date code.
unsigned PartOf(int value_type) {
  return value_type == kValueTextLine ? 1 : value_type == kValueCitationList ? 2 : 0;
}

bool SameTextIgnoringCase(const char* a, const char* b) {
  return Locale_StringCompare(Locale_Id(), NORM_IGNORECASE, a, -1, b, -1) == 0;
}

const char* NameForm(unsigned code, int form) { return Fact_NameForm(code, form); }

// Copies the label out of the maker's shared buffer, so two labels can be held at once; a null
// label becomes an empty text.
std::string LabelOf(FamilyFile* file, FIELDCODE code, int form) {
  const char* label = Fact_LabelForm(file, code, 0, 0, form, 0);
  return label != nullptr ? std::string(label) : std::string();
}

bool CitationAnyInd(FamilyFile* file, std::uint32_t id, FIELDCODE code) {
  return Citation_AnyInd(file, id, code, 0);
}

bool CitationAnyMrg(FamilyFile* file, std::uint32_t mrg, FIELDCODE code) {
  return Citation_AnyMrg(file, mrg, code, 0);
}

// The part of the fact of the list's k-th label.
FIELDCODE CustomAt(FamilyFile* file, unsigned k, int list, int value_type) {
  // An index without an entry answers 0 here, whereas FindCustom answers kNoSuchFact for a missing
  // label. Callers have to test for the value that belongs to the function they use.
  const FACTNUM f = FactLabel_EntryFactNum(file, k, list);
  if (f == 0xFFFF) return 0;
  return Fact_FieldForNumber(file, f, PartOf(value_type));
}

// Built-in names win over user labels unless user_only is set, so a text that equals a built-in
// typed name defines no new label. The lookup runs over all built-in codes, so the answer may be a
// field that is no fact. A label found or newly defined answers with its date code.
FIELDCODE FindOrDefine(FamilyFile* file, int list, const char* text, int flags, int user_only) {
  if (!user_only) {
    const FIELDCODE code = Field_LookupName(text, kNameFormTyped);
    if (code != 0) return code;
  }
  const FACTNUM f = FactLabel_FindOrDefine(file, list, text, flags);
  return f == 0xFFFF ? FIELDCODE(0) : Fact_FieldForNumber(file, f, 0);
}

FIELDCODE FindCustom(FamilyFile* file, int list, const char* text, int value_type) {
  const FACTNUM f = FactLabel_Find(file, list, text);
  return f == 0xFFFF ? kNoSuchFact : Fact_FieldForNumber(file, f, PartOf(value_type));
}

// ---- Fact-use lists.

struct UseList {
  // The rows belong to the caller; count is how many of them are filled and never passes capacity.
  FactUse* rows;
  std::size_t capacity;
  std::uint32_t count;
};

// Keeps one row per code, in the order in which codes first appear. A full list still counts
// further values of the codes it has and drops only new codes: with capacity 2 and rows A and B,
// another A raises its count to 2 while a C is left out.
void Fact_ListAdd(UseList* list, std::uint32_t code) {
  for (std::uint32_t i = 0; i < list->count; ++i) {
    if (list->rows[i].code == code) {
      ++list->rows[i].count;
      return;
    }
  }
  if (list->count >= list->capacity) return;
  list->rows[list->count++] = FactUse{code, 1};
}

int AddVisited(FamilyFile*, std::uint32_t, void* data, FIELDCODE date_code, std::uint32_t,
               std::uint32_t, std::uint32_t, int) {
  Fact_ListAdd(static_cast<UseList*>(data), date_code);
  // Zero lets the walk go on to the next value; anything else would end it and leave the counts
  // short.
  return 0;
}

// ---- Type lists.

// A fact-type array that frees itself unless handed on, so that an error on the way loses
// nothing.
class TypeArray {
 public:
  explicit TypeArray(std::size_t count)
      : codes_(static_cast<std::uint32_t*>(
            Huge_Alloc(count * sizeof(std::uint32_t), kErrTypeListMemory))) {}
  // Takes over an array that another builder has released, and frees it in the same way.
  explicit TypeArray(std::uint32_t* adopted) : codes_(adopted) {}
  ~TypeArray() {
    // Huge_Free takes the address of a void pointer, hence the local copy.
    void* block = codes_;
    if (block != nullptr) Huge_Free(&block);
  }
  // Two owners of one block would free it twice, so copying is ruled out.
  TypeArray(const TypeArray&) = delete;
  TypeArray& operator=(const TypeArray&) = delete;
  std::uint32_t* get() const { return codes_; }
  // Hands the block to the caller and clears the member, so that the destructor then has nothing
  // to free.
  std::uint32_t* release() {
    std::uint32_t* codes = codes_;
    codes_ = nullptr;
    return codes;
  }

 private:
  std::uint32_t* codes_;
};

// Counts the codes before FIELDCODE_LAST, not the mark itself. The run must have its mark, even
// when it is empty, or the scan goes past its end.
std::uint32_t RunLength(const std::uint32_t* run) {
  std::uint32_t n = 0;
  while (run[n] != FIELDCODE_LAST) ++n;
  return n;
}

// What the sort callbacks need, since they are given only two indexes. Elements are handled as
// bytes with a stride, so plain code arrays and larger rows that begin with a code share the same
// sort.
struct SortContext {
  FamilyFile* file;
  int form;
  unsigned char* elements;
  std::size_t size;
};

std::uint32_t CodeAt(const SortContext& c, std::uint32_t i) {
  std::uint32_t code;
  // The code is copied out byte by byte, so an element needs no particular alignment or type.
  std::memcpy(&code, c.elements + i * c.size, sizeof code);
  return code;
}

int Fact_CompareTypesForSort(void* items, std::uint32_t i, std::uint32_t j) {
  const SortContext& c = *static_cast<SortContext*>(items);
  return Fact_CompareTypes(c.file, FIELDCODE(CodeAt(c, i)), FIELDCODE(CodeAt(c, j)), c.form);
}

void SwapElements(void* items, std::uint32_t i, std::uint32_t j) {
  const SortContext& c = *static_cast<SortContext*>(items);
  // Exchanges whole elements, so whatever follows the code in a row, such as a use count, moves
  // with it.
  std::swap_ranges(c.elements + i * c.size, c.elements + (i + 1) * c.size, c.elements + j * c.size);
}

}  // namespace

// ---- Codes and facts.

FIELDCODE Field_FactPart(FamilyFile* file, FIELDCODE code, int value_type) {
  // A user-defined code goes through its fact number, whichever part it names. Fact 2050 has the
  // codes 2060, 2061 and 2062, so asking 2062 for its line gives 2061.
  if (code >= kFirstCustomFieldCode) {
    const FACTNUM f = Fact_GetNumber(file, code);
    return HasNumber(f) ? Fact_FieldForNumber(file, f, PartOf(value_type)) : FIELDCODE(0);
  }
  const bool citations = value_type == kValueCitationList;
  // These facts have a text code and a citation code but no date code of their own, so a request
  // for the date answers with the text code.
  switch (code) {
    case IND_NAME:
    case IND_NAME_SOURCE:
      return citations ? IND_NAME_SOURCE : IND_NAME;
    case IND_DEATH_CAUSE:
    case IND_DEATH_CAUSE_SOURCE:
      return citations ? IND_DEATH_CAUSE_SOURCE : IND_DEATH_CAUSE;
    case IND_MEDICAL:
    case IND_MEDICAL_SOURCE:
      return citations ? IND_MEDICAL_SOURCE : IND_MEDICAL;
    default:
      break;
  }
  // Line and citation codes are first brought back to the date code of their slot, then moved on
  // to the wanted part. IND_SOURCE_2 is 40, which becomes date 10, and its line is 25; MRG_LINE_1
  // is 90, which becomes date 87, and its citations are 93. The tests look at the unchanged code,
  // so at most one shift applies.
  FIELDCODE date = code;
  if (code >= IND_LINE_0 && code <= IND_LINE_14) date = FIELDCODE(code - (IND_LINE_0 - IND_DATE_0));
  if (code >= IND_SOURCE_0 && code <= IND_SOURCE_14) {
    date = FIELDCODE(code - (IND_SOURCE_0 - IND_DATE_0));
  }
  if (code >= MRG_LINE_0 && code <= MRG_LINE_2) date = FIELDCODE(code - (MRG_LINE_0 - MRG_DATE_0));
  if (code >= MRG_SOURCE_0 && code <= MRG_SOURCE_2) {
    date = FIELDCODE(code - (MRG_SOURCE_0 - MRG_DATE_0));
  }
  if (date >= IND_DATE_0 && date <= IND_DATE_14) {
    if (value_type == kValueTextLine) return FIELDCODE(date + (IND_LINE_0 - IND_DATE_0));
    return citations ? FIELDCODE(date + (IND_SOURCE_0 - IND_DATE_0)) : date;
  }
  if (date >= MRG_DATE_0 && date <= MRG_DATE_2) {
    if (value_type == kValueTextLine) return FIELDCODE(date + (MRG_LINE_0 - MRG_DATE_0));
    return citations ? FIELDCODE(date + (MRG_SOURCE_0 - MRG_DATE_0)) : date;
  }
  return code;
}

FIELDCODE Field_CustomPart(FamilyFile* file, FIELDCODE code, int value_type) {
  const FACTNUM f = Fact_GetNumber(file, code);
  return HasNumber(f) ? Fact_FieldForNumber(file, f, PartOf(value_type)) : kNoSuchFact;
}

// A code that differs from its own date part is a line or citation code. Marriage parts pass as
// well, and so do the citation codes of the name, cause of death and medical facts, whose date
// part is their text code.
bool Field_IsIndFactPart(FamilyFile* file, FIELDCODE code) {
  return Field_GetValueType(file, code) == kValueDate ||
         Field_FactPart(file, code, kValueDate) != code;
}

// Values of a variant are stored under its base fact, so their chains must carry the base's type.
// The line code of kind 1 (fact 4097) is 14343 and becomes MRG_LINE_0; a code whose fact is its
// own base comes back as it is.
FIELDCODE Fact_CustomPairType(FamilyFile* file, FIELDCODE code) {
  const FACTNUM f = Fact_GetNumber(file, code);
  const FACTNUM base = Fact_VariantBase(file, f);
  return base == f ? code : Fact_FieldForNumber(file, base, Field_GetPart(file, code));
}

FIELDCODE Field_MrgFactVariant(FamilyFile* file, std::uint32_t mrg, FIELDCODE code) {
  FACTNUM base;
  if (code == MRG_DATE_0) {
    base = kMrgFactKind;
  } else if (code == MRG_DATE_1) {
    base = kMrgFactStatus;
  } else {
    return 0;
  }
  // The kind or status is read from the marriage itself, so the answer changes with the record. A
  // marriage of kind 1 gives fact 4097 for MRG_DATE_0, whose date code is 14342.
  const FACTNUM variant = Fact_VariantOf(file, base, Mrg_FactSubcode(file, mrg, base));
  return Fact_FieldForNumber(file, variant, 0);
}

// ---- User-defined facts.

std::uint16_t Fact_CustomIndCount(FamilyFile* file) {
  return std::uint16_t(FactLabel_Count(file, kLabelListInd));
}
std::uint16_t Fact_CustomMrgCount(FamilyFile* file) {
  return std::uint16_t(FactLabel_Count(file, kLabelListMrg));
}
FIELDCODE Fact_CustomIndAt(FamilyFile* file, unsigned k, int value_type) {
  return CustomAt(file, k, kLabelListInd, value_type);
}
FIELDCODE Fact_CustomMrgAt(FamilyFile* file, unsigned k, int value_type) {
  return CustomAt(file, k, kLabelListMrg, value_type);
}

bool Fact_CustomIsDefined(FamilyFile* file, FIELDCODE code) {
  const FACTNUM f = Fact_GetNumber(file, code);
  if (!HasNumber(f)) return false;
  // Only the answer matters here, not the label's text, so a tiny buffer is enough.
  char label[2];
  return FactLabel_Get(file, f, label, sizeof label) != 0xFFFF;
}

int Fact_CustomSetLabel(FamilyFile* file, FIELDCODE code, const char* text) {
  const FACTNUM f = Fact_GetNumber(file, code);
  return HasNumber(f) ? FactLabel_SetText(file, f, text) : 0;
}

int Fact_CustomRemoveLabel(FamilyFile* file, FIELDCODE code) {
  const FACTNUM f = Fact_GetNumber(file, code);
  return HasNumber(f) ? FactLabel_Remove(file, f) : 0;
}

std::uint32_t Fact_CustomIsEditable(FamilyFile* file, FIELDCODE code) {
  const FACTNUM f = Fact_GetNumber(file, code);
  return HasNumber(f) ? FactLabel_GetEditable(file, f) : 0;
}

std::uint32_t Fact_CustomIsListed(FamilyFile* file, FIELDCODE code) {
  const FACTNUM f = Fact_GetNumber(file, code);
  return HasNumber(f) ? FactLabel_GetListed(file, f) : 0;
}

const char* FactLabel_TranslateInd(const char* text, int direction) {
  return FactLabel_Translate(kLabelListInd, text, direction);
}
const char* FactLabel_TranslateMrg(const char* text, int direction) {
  return FactLabel_Translate(kLabelListMrg, text, direction);
}

// ---- Finding facts by name.

FIELDCODE Field_LookupName(const char* text, int form) {
  // The text may lie in the string layer's shared buffer, which the names are loaded into.
  const std::string wanted = text != nullptr ? text : "";
  // An empty text is refused before the loops, and codes with an empty name are passed over, so a
  // blank never matches a field that has no name in this form.
  if (wanted.empty()) return 0;
  for (unsigned code = 0; code < unsigned(kBuiltInFieldCodes); ++code) {
    const char* name = NameForm(code, form);
    if (name != nullptr && name[0] != '\0' && SameTextIgnoringCase(name, wanted.c_str())) {
      return FIELDCODE(code);
    }
  }
  // The address lines are tried last and always by their pattern names, whatever form was asked
  // for, so a built-in name in the asked form takes precedence.
  for (const FIELDCODE alias : {IND_STREET_1, IND_STREET_2}) {
    const char* name = NameForm(alias, kNameFormPattern);
    if (name != nullptr && name[0] != '\0' && SameTextIgnoringCase(name, wanted.c_str())) {
      return alias;
    }
  }
  return 0;
}

FIELDCODE Fact_FindOrDefineInd(FamilyFile* file, const char* text, int flags, int user_only) {
  return FindOrDefine(file, kLabelListInd, text, flags, user_only);
}
FIELDCODE Fact_FindOrDefineMrg(FamilyFile* file, const char* text, int flags, int user_only) {
  return FindOrDefine(file, kLabelListMrg, text, flags, user_only);
}
FIELDCODE Fact_FindCustomInd(FamilyFile* file, const char* text, int value_type) {
  return FindCustom(file, kLabelListInd, text, value_type);
}
FIELDCODE Fact_FindCustomMrg(FamilyFile* file, const char* text, int value_type) {
  return FindCustom(file, kLabelListMrg, text, value_type);
}

// ---- Values of facts on a record.

std::uint16_t Fact_ValueCount(FamilyFile* file, std::uint32_t individual, std::uint32_t marriage,
                              FIELDCODE code) {
  // A code without a fact number counts as a single value, so a caller looping over values still
  // handles it once.
  if (!HasNumber(Fact_GetNumber(file, code))) return 1;
  std::uint32_t count;
  switch (Field_GetRecordClass(file, code)) {
    case kRecordClassIndividual:
      if (individual == 0) return 1;
      count = FactValue_CountInd(file, individual, code);
      break;
    case kRecordClassMarriage:
      if (marriage == 0) return 1;
      count = FactValue_CountMrg(file, marriage, code);
      break;
    default:
      return 1;
  }
  // The count is capped before it is narrowed: 65536 values answer 65535, where a plain cast would
  // give 0.
  return std::uint16_t(std::min<std::uint32_t>(count, 0xFFFF));
}

bool Fact_HasValueAt(FamilyFile* file, std::uint32_t individual, FIELDCODE code, std::uint32_t n) {
  return FactValue_CountInd(file, individual, code) > n;
}

void Fact_IndDeleteValue(FamilyFile* file, std::uint32_t individual, FIELDCODE code,
                         std::uint32_t n) {
  FactValue_DeleteInd(file, individual, code, n, 1);
}
void Fact_MrgDeleteValue(FamilyFile* file, std::uint32_t marriage, FIELDCODE code,
                         std::uint32_t n) {
  FactValue_DeleteMrg(file, marriage, code, n, 1);
}
void Fact_IndMoveToFirst(FamilyFile* file, std::uint32_t individual, FIELDCODE code,
                         std::uint32_t n) {
  FactValue_MoveToFirstInd(file, individual, code, n);
}
void Fact_MrgMoveToFirst(FamilyFile* file, std::uint32_t marriage, FIELDCODE code,
                         std::uint32_t n) {
  FactValue_MoveToFirstMrg(file, marriage, code, n);
}
void Fact_IndChangeType(FamilyFile* file, std::uint32_t individual, FIELDCODE code,
                        FIELDCODE target, std::uint32_t n) {
  FactValue_ChangeTypeInd(file, individual, code, target, n);
}
void Fact_MrgChangeType(FamilyFile* file, std::uint32_t marriage, FIELDCODE code, FIELDCODE target,
                        std::uint32_t n) {
  FactValue_ChangeTypeMrg(file, marriage, code, target, n);
}
void Fact_IndRetypeAll(FamilyFile* file, FIELDCODE code, FIELDCODE target) {
  FactValue_RetypeAllInd(file, code, target);
}
void Fact_MrgRetypeAll(FamilyFile* file, FIELDCODE code, FIELDCODE target) {
  FactValue_RetypeAllMrg(file, code, target);
}
void Fact_SortIndFacts(FamilyFile* file, std::uint32_t individual) {
  FactValue_SortInd(file, individual);
}
void Fact_SortMrgFacts(FamilyFile* file, std::uint32_t marriage) {
  FactValue_SortMrg(file, marriage);
}
int Fact_IndForEachValue(FamilyFile* file, std::uint32_t individual, void* context, FIELDCODE code,
                         FactValueVisitFn visit) {
  // The code becomes the fact number the walk filters by. Fixed slots are not visited, so a caller
  // that wants all the values must read those separately, as Fact_ListIndTypes does.
  return FactValue_ForEachInd(file, individual, context, Fact_GetNumber(file, code), visit);
}
int Fact_MrgForEachValue(FamilyFile* file, std::uint32_t marriage, void* context, FIELDCODE code,
                         FactValueVisitFn visit) {
  return FactValue_ForEachMrg(file, marriage, context, Fact_GetNumber(file, code), visit);
}
bool Fact_IndHasCustom(FamilyFile* file, std::uint32_t individual) {
  return FieldRef_IndHasRecord(file, individual) != 0;
}
bool Fact_MrgHasCustom(FamilyFile* file, std::uint32_t marriage) {
  return FieldRef_MrgHasRecord(file, marriage) != 0;
}
int Fact_IndCustomExtra(FamilyFile* file, std::uint32_t individual) {
  return FactRef_IndExtraCount(file, individual);
}
int Fact_MrgCustomExtra(FamilyFile* file, std::uint32_t marriage) {
  return FactRef_MrgExtraCount(file, marriage);
}

// ---- Lists.

std::uint32_t Fact_ListIndTypes(FamilyFile* file, std::uint32_t individual, FactUse* list,
                                std::size_t capacity) {
  UseList uses{list, capacity, 0};
  FactValue name;
  // Only the name is copied into a fresh FactValue, so the date and line of the value read play no
  // part in the test for emptiness.
  std::memcpy(name.name, FactValue_ReadFixed(file, individual, IND_NAME).name, sizeof name.name);
  if (!FactValue_IsEmpty(name) || CitationAnyInd(file, individual, IND_NAME_SOURCE)) {
    Fact_ListAdd(&uses, IND_NAME);
  }
  for (FIELDCODE code = IND_DATE_0; code <= IND_DATE_14; ++code) {
    const FactValue value = FactValue_ReadFixed(file, individual, code);
    // A date, a line or citations alone are each enough for the slot to count as a value.
    if (value.date_low != kEmptyDateLow || value.line != 0 ||
        CitationAnyInd(file, individual, Field_FactPart(file, code, kValueCitationList))) {
      Fact_ListAdd(&uses, code);
    }
  }
  FactValue_ForEachInd(file, individual, &uses, kEveryFact, AddVisited);
  return uses.count;
}

std::uint32_t Fact_ListMrgTypes(FamilyFile* file, std::uint32_t marriage, FactUse* list,
                                std::size_t capacity) {
  UseList uses{list, capacity, 0};
  for (FIELDCODE code = MRG_DATE_0; code <= MRG_DATE_2; ++code) {
    const FactValue value = FactValue_ReadFixedMrg(file, marriage, code);
    if (value.date_low != kEmptyDateLow || value.line != 0 ||
        CitationAnyMrg(file, marriage, Field_FactPart(file, code, kValueCitationList))) {
      // The fixed value is entered under the code of its kind or status, the same code the walk
      // reports for listed values of that variant, so that both share a row. MRG_DATE_2 has no
      // variant and keeps its own code.
      const FIELDCODE variant = Field_MrgFactVariant(file, marriage, code);
      Fact_ListAdd(&uses, variant != 0 ? variant : code);
    }
  }
  FactValue_ForEachMrg(file, marriage, &uses, kEveryFact, AddVisited);
  return uses.count;
}

// The array returned has no end mark, so callers must go by the count. It belongs to the caller,
// while the source stays unchanged.
std::uint32_t* Fact_BuildSortedTypeList(FamilyFile* file, int individual_facts, int marriage_facts,
                                        int all_parts, int label_form, const std::uint32_t* source,
                                        std::uint32_t* count, int all_user) {
  const std::uint32_t given = RunLength(source);
  const unsigned in_list[2] = {individual_facts ? FactLabel_Count(file, kLabelListInd) : 0u,
                               marriage_facts ? FactLabel_Count(file, kLabelListMrg) : 0u};
  const std::size_t per_fact = all_parts ? 3 : 1;
  // Room for the largest possible result: 4 given codes, 5 labels and all parts need 4 + 3 * 5
  // entries, and one more keeps the size above zero when there is nothing to list. Labels skipped
  // below leave some of it unused.
  TypeArray codes(given + per_fact * (in_list[0] + in_list[1]) + 1);
  std::uint32_t* out = codes.get();
  std::memcpy(out, source, given * sizeof *out);
  std::uint32_t n = given;
  const bool every = all_user || DB_GetStringsMatch(file) != 0;
  for (int list = kLabelListInd; list <= kLabelListMrg; ++list) {
    // The list numbers serve as indexes into in_list, so the individual list must be 0 and the
    // marriage list 1.
    for (unsigned k = 0; k < in_list[list]; ++k) {
      const FIELDCODE date = CustomAt(file, k, list, kValueDate);
      if (Field_IsCustomCode(file, date) == 0) continue;
      // The listed flag is asked once, by the date code, and decides for the line and citation
      // codes too.
      if (!every && Fact_CustomIsListed(file, date) == 0) continue;
      out[n++] = date;
      if (all_parts) {
        out[n++] = Field_FactPart(file, date, kValueTextLine);
        out[n++] = Field_FactPart(file, date, kValueCitationList);
      }
    }
  }
  // Sorting must come before the removal of repeats, which compares neighbours only. A source that
  // already names a user-defined fact meets the same code from the label list, and the sort puts
  // the two side by side.
  Fact_SortTypes(file, out, n, label_form, sizeof *out);
  std::uint32_t kept = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    // Skips a code when the next one is equal, so the last of a group stays: 8, 2060, 2060 becomes
    // 8, 2060.
    if (i + 1 < n && out[i] == out[i + 1]) continue;
    out[kept++] = out[i];
  }
  *count = kept;
  return codes.release();
}

std::uint32_t* Fact_BuildTypeList(FamilyFile* file, int individual_facts, int marriage_facts,
                                  int all_parts, int label_form, const std::uint32_t* runs,
                                  std::uint32_t* count) {
  // Each run starts just after the end mark of the one before. For 8, LAST, 2060, LAST, LAST the
  // first run has one code, the middle one starts at index 2, and the last one starts at index 4
  // and is empty.
  const std::uint32_t first = RunLength(runs);
  const std::uint32_t* middle = runs + first + 1;
  const std::uint32_t* last = middle + RunLength(middle) + 1;
  const std::uint32_t third = RunLength(last);
  std::uint32_t sorted_count = 0;
  // Owns the temporary list until the end of the function, so it is freed even if the next
  // allocation fails. Repeats are removed inside this run only; a code that also stands in the
  // first or third run appears again.
  const TypeArray sorted(Fact_BuildSortedTypeList(file, individual_facts, marriage_facts, all_parts,
                                                  label_form, middle, &sorted_count, 0));
  TypeArray codes(std::size_t(first) + sorted_count + third + 1);
  std::uint32_t* out = codes.get();
  std::memcpy(out, runs, first * sizeof *out);
  std::memcpy(out + first, sorted.get(), sorted_count * sizeof *out);
  std::memcpy(out + first + sorted_count, last, third * sizeof *out);
  *count = first + sorted_count + third;
  return codes.release();
}

// Compares date parts, so the variant's line and citation codes go as well: for kind 2 these are
// 14348, 14349 and 14350. MRG_DATE_0 itself stays. The array is packed in place, which works
// because the write position never passes the read position.
void Fact_ListDropSpouseVariant(FamilyFile* file, std::uint32_t* codes, std::uint32_t* count) {
  const FIELDCODE spouse =
      Fact_FieldForNumber(file, Fact_VariantOf(file, kMrgFactKind, kSpouseVariantKind), 0);
  std::uint32_t kept = 0;
  for (std::uint32_t i = 0; i < *count; ++i) {
    if (Field_FactPart(file, FIELDCODE(codes[i]), kValueDate) == spouse) continue;
    codes[kept++] = codes[i];
  }
  *count = kept;
}

int Fact_CompareTypes(FamilyFile* file, FIELDCODE a, FIELDCODE b, int label_form) {
  // Parts of one fact skip the labels, so their order depends on their codes alone.
  if (Field_FactPart(file, a, kValueDate) != Field_FactPart(file, b, kValueDate)) {
    // Each label is copied at once: the label maker answers in a buffer of its own.
    const std::string label_a = LabelOf(file, a, label_form);
    const std::string label_b = LabelOf(file, b, label_form);
    // Digit runs compare by value, so a label ending in 2 comes before one ending in 10.
    const int order = Locale_StringCompareIDigits(label_a.c_str(), label_b.c_str());
    if (order != 0) return order;
  }
  // Different facts may share a label; falling back to the code leaves only identical codes equal,
  // which the removal of repeats depends on.
  return a < b ? -1 : a > b ? 1 : 0;
}

void Fact_SortTypes(FamilyFile* file, void* elements, std::uint32_t count, int label_form,
                    std::size_t element_size) {
  // The context lives on the stack for the length of the sort and points at the caller's array,
  // which is reordered in place. Labels are made anew for each comparison of two different facts,
  // so long lists cost many label reads.
  SortContext context{file, label_form, static_cast<unsigned char*>(elements), element_size};
  Sort_Run(&context, count, Fact_CompareTypesForSort, SwapElements, 0);
}
