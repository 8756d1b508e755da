/*
 * Translates between fact numbers and field codes by arithmetic and range tests, picks numbers for
 * new user-defined facts, and folds marriage variants into their base facts. Fact_InitModule gives
 * the store the hooks that put two map objects into a file's runtime and take them out again. The
 * FactMap_ and FieldNumberMap_ functions hold the rules; the Fact_ and Field_ functions at the end
 * look up the file's map and pass it on. The rules read nothing from the map, so a result depends
 * on the other arguments alone.
 */
#include "app/records/fact_map.h"

#include <bitset>
#include <new>

#include "app/records/fact_labels.h"
#include "app/records/fact_values.h"
#include "app/store/family_file_internal.h"
#include "app/store/module_hooks.h"
#include "wrapper/error.h"
#include "wrapper/memory.h"

namespace {

// The variant table of the field-number map, in this order.
struct VariantRow {
  FACTNUM base;
  FACTNUM first;
};
// Rows must stay in ascending order of first: FieldNumberMap_SplitVariant searches from the last
// row and takes the first one that starts at or below the number.
constexpr VariantRow kVariants[] = {{16, kFirstKindVariant}, {17, kFirstStatusVariant}};

// The ranges a new user-defined number is taken from; the last number of each list's range is
// never handed out (a list holds at most 1,023, respectively 511, user-defined facts).
constexpr FACTNUM kIndAllocLast = kLastIndCustomFact - 1;
constexpr FACTNUM kMrgAllocLast = kLastMrgCustomFact - 1;
// Sized for the individual range, 1,023 numbers; the marriage range is shorter and fits in the
// same bitset.
constexpr std::size_t kAllocRange = kIndAllocLast - kFirstIndCustomFact + 1;

// One object serves as both kinds of map, since a FieldNumberMap is also a FactMap. It is static,
// so it must never reach FactMap_Delete, which would free it.
const FieldNumberMap& SharedMap() {
  static const FieldNumberMap map;
  return map;
}

// Maps already present are kept, so a repeated call neither leaks nor replaces them.
void CreateMaps(FamilyFile* file) {
  FamilyFileRuntime* rt = Runtime(file);
  if (rt->fact_map == nullptr) rt->fact_map = FactMap_New();
  if (rt->field_number_map == nullptr) rt->field_number_map = FieldNumberMap_New();
}

// The delete functions return null, which clears the pointers: later lookups fall back to the
// shared map, and a second call does nothing.
void DeleteMaps(FamilyFile* file) {
  FamilyFileRuntime* rt = Runtime(file);
  rt->fact_map = FactMap_Delete(rt->fact_map);
  rt->field_number_map = FieldNumberMap_Delete(rt->field_number_map);
}

}  // namespace

// The memory must be large enough and aligned for the object. Construct and Destruct only begin
// and end its life; the memory stays the caller's.
FactMap* FactMap_Construct(void* memory) { return new (memory) FactMap; }
void FactMap_Destruct(FactMap* map) { map->~FactMap(); }
FieldNumberMap* FieldNumberMap_Construct(void* memory) { return new (memory) FieldNumberMap; }
void FieldNumberMap_Destruct(FieldNumberMap* map) { map->~FieldNumberMap(); }

FactMap* FactMap_New() { return FactMap_Construct(GVX_Malloc(sizeof(FactMap))); }

FactMap* FactMap_Delete(FactMap* map) {
  if (map != nullptr) {
    map->~FactMap();  // virtual: destroys the object as whatever it is
    GVX_FreeVar(map);
  }
  return nullptr;
}

FieldNumberMap* FieldNumberMap_New() {
  return FieldNumberMap_Construct(GVX_Malloc(sizeof(FieldNumberMap)));
}

FieldNumberMap* FieldNumberMap_Delete(FieldNumberMap* map) {
  FactMap_Delete(map);
  return nullptr;
}

FIELDCODE FactMap_FieldForFactNum(const FactMap&, FACTNUM n, unsigned part) {
  // Both values mean the date part. They are replaced here because the formula for user-defined
  // facts adds part as it stands; the built-in branches use column, which already turns anything
  // but 1 and 2 into 0.
  if (part == 0xFFFE || part == 0xFFFF) part = 0;
  const unsigned column = part == 1 || part == 2 ? part : 0;
  if (n == kNoFact) return FIELDCODE_NONE;
  if (n < 15) {
    constexpr unsigned kOffset[] = {IND_DATE_0, IND_LINE_0, IND_SOURCE_0};
    return FIELDCODE(n + kOffset[column]);
  }
  if (n < 19) {
    constexpr unsigned kOffset[] = {MRG_DATE_0 - 16, MRG_LINE_0 - 16, MRG_SOURCE_0 - 16};
    return FIELDCODE(n + kOffset[column]);
  }
  if (n < 21) {
    // 19: no field and IND_ID; 20: the name and its citations.
    return column == 2 ? FIELDCODE(n + 164) : FIELDCODE(n - 19);
  }
  // The formula is kept in 32 bits: a code below 2048 or past 16 bits would name another
  // fact's part (or a built-in field), so such a number has no field.
  const std::int64_t code = std::int64_t(n) * 6 + part - 10240;
  if (code < kFirstCustomFieldCode || code > 0xFFFF) return FIELDCODE_NONE;
  return FIELDCODE(code);
}

FACTNUM FactMap_FactNumForField(const FactMap&, FIELDCODE code) {
  if (code == FIELDCODE_NONE) return kNoFact;
  // Undoes the formula of FactMap_FieldForFactNum: code 2050 has p = 2, and (2050 - 2 - 2048) / 6
  // + 2048 = 2048. High codes give numbers beyond both user-defined ranges (65535 gives 12629),
  // for which FactMap_LabelListOf answers kLabelListNone.
  if (code >= kFirstCustomFieldCode) {
    const unsigned p = (code - kFirstCustomFieldCode) % 6;
    return FACTNUM((code - p - kFirstCustomFieldCode) / 6 + kFirstIndCustomFact);
  }
  if (code == IND_NAME || code == IND_NAME_SOURCE) return kFactNameNum;
  if (code >= IND_DATE_0 && code <= IND_DATE_14) return FACTNUM(code - IND_DATE_0);
  if (code >= IND_LINE_0 && code <= IND_LINE_14) return FACTNUM(code - IND_LINE_0);
  if (code >= IND_SOURCE_0 && code <= IND_SOURCE_14) return FACTNUM(code - IND_SOURCE_0);
  // The offsets here are literals, while FactMap_FieldForFactNum derives its own from the MRG_
  // constants; if those codes move, 70, 73 and 76 must change with them.
  if (code >= MRG_DATE_0 && code <= MRG_DATE_2) return FACTNUM(code - 70);
  if (code >= MRG_LINE_0 && code <= MRG_LINE_2) return FACTNUM(code - 73);
  if (code >= MRG_SOURCE_0 && code <= MRG_SOURCE_2) return FACTNUM(code - 76);
  return kNotAFact;
}

// The name fact has one code for parts 0 and 1, and it reads back as part 1. Codes that belong to
// no fact give 0, the same as a date, so this cannot tell whether a code is a fact's.
unsigned FactMap_PartOfField(const FactMap&, FIELDCODE code) {
  if (code >= kFirstCustomFieldCode) return (code - kFirstCustomFieldCode) % 6;
  if ((code >= IND_LINE_0 && code <= IND_LINE_14) || (code >= MRG_LINE_0 && code <= MRG_LINE_2) ||
      code == IND_NAME) {
    return 1;
  }
  if ((code >= IND_SOURCE_0 && code <= IND_SOURCE_14) ||
      (code >= MRG_SOURCE_0 && code <= MRG_SOURCE_2) || code == IND_NAME_SOURCE) {
    return 2;
  }
  return 0;
}

int FactMap_LabelListOf(const FactMap&, FACTNUM n) {
  if (n <= 14) return kLabelListInd;
  if (n <= 18) return kLabelListMrg;
  if (n <= 20) return kLabelListInd;
  if (n >= kFirstIndCustomFact && n <= kLastIndCustomFact) return kLabelListInd;
  if (n >= kFirstMrgCustomFact && n <= kLastMrgCustomFact) return kLabelListMrg;
  if (n >= kFirstKindVariant && n <= kLastVariant) return kLabelListMrg;
  return kLabelListNone;
}

bool FactMap_IsCustomField(const FactMap&, FIELDCODE code) { return code >= kFirstCustomFieldCode; }

// A lower bound only: 0xFFFF passes too. FactMap_LabelListOf tests the actual ranges.
bool FactMap_IsCustomFactNum(const FactMap&, FACTNUM n) { return n > kFactNameNum; }

// Takes the lowest gap, so numbers of removed facts are reused: with 2048 and 2050 taken, the
// result is 2049. The order of taken and duplicates in it do not matter.
FACTNUM FactMap_AllocFactNum(const FactMap&, int list, const FACTNUM* taken, std::size_t count) {
  const bool marriage = list == kLabelListMrg;
  const FACTNUM first = marriage ? kFirstMrgCustomFact : kFirstIndCustomFact;
  const FACTNUM last = marriage ? kMrgAllocLast : kIndAllocLast;
  std::bitset<kAllocRange> used;
  for (std::size_t i = 0; i < count; ++i) {
    // Numbers outside the range are skipped, as bitset::set throws on a position past its end.
    if (taken[i] >= first && taken[i] <= last) used.set(taken[i] - first);
  }
  for (unsigned n = first; n <= last; ++n) {
    if (!used.test(n - first)) return FACTNUM(n);
  }
  Error(marriage ? kErrMrgFactsFull : kErrIndFactsFull, 0);
  return kNotAFact;  // not reached: Error unwinds
}

FACTNUM FieldNumberMap_VariantOf(const FieldNumberMap&, FACTNUM n, unsigned subcode) {
  for (const VariantRow& row : kVariants) {
    // A subcode too large for the row gives the base number back instead of running into the next
    // row's variants.
    if (row.base == n) return subcode < kVariantsPerBase ? FACTNUM(row.first + subcode) : n;
  }
  return n;
}

// A number that is no variant comes back unchanged with subcode 0. Variant 0 has subcode 0 as
// well, so only a base different from n shows that n was a variant. Either output pointer may be
// null.
FACTNUM FieldNumberMap_SplitVariant(const FieldNumberMap&, FACTNUM n, FACTNUM* base,
                                    std::uint8_t* subcode) {
  FACTNUM b = n;
  std::uint8_t s = 0;
  if (n >= kFirstKindVariant && n <= kLastVariant) {
    // Searching upwards would match the first row for every variant, as its first is the lowest.
    for (int i = int(std::size(kVariants)) - 1; i >= 0; --i) {
      if (kVariants[i].first <= n) {
        b = kVariants[i].base;
        s = std::uint8_t(n - kVariants[i].first);
        break;
      }
    }
  }
  if (base != nullptr) *base = b;
  if (subcode != nullptr) *subcode = s;
  return b;
}

FACTNUM FieldNumberMap_BaseOf(const FieldNumberMap& map, FACTNUM n) {
  return FieldNumberMap_SplitVariant(map, n, nullptr, nullptr);
}

// A null file, or one without a map, is answered by the shared map, so the Fact_ and Field_
// functions work without an open file.
const FactMap& FactMap_Of(FamilyFile* file) {
  if (file != nullptr && Runtime(file)->fact_map != nullptr) {
    return *Runtime(file)->fact_map;
  }
  return SharedMap();
}

const FieldNumberMap& FieldNumberMap_Of(FamilyFile* file) {
  if (file != nullptr && Runtime(file)->field_number_map != nullptr) {
    return *Runtime(file)->field_number_map;
  }
  return SharedMap();
}

void Fact_InitModule() {
  StoreModuleHooks& hooks = Store_Hooks();
  hooks.FactMap_Create = CreateMaps;
  hooks.FactMap_Delete = DeleteMaps;
  FactLabel_InitModule();
  FactValue_InitModule();
}

FACTNUM Fact_GetNumber(FamilyFile* file, FIELDCODE code) {
  return FactMap_FactNumForField(FactMap_Of(file), code);
}
FIELDCODE Fact_FieldForNumber(FamilyFile* file, FACTNUM n, unsigned part) {
  return FactMap_FieldForFactNum(FactMap_Of(file), n, part);
}
unsigned Field_GetPart(FamilyFile* file, FIELDCODE code) {
  return FactMap_PartOfField(FactMap_Of(file), code);
}
int Fact_LabelListOf(FamilyFile* file, FACTNUM n) {
  return FactMap_LabelListOf(FactMap_Of(file), n);
}
int Field_IsCustomCode(FamilyFile* file, FIELDCODE code) {
  return FactMap_IsCustomField(FactMap_Of(file), code) ? 1 : 0;
}
int Fact_IsCustomFactNum(FamilyFile* file, FACTNUM n) {
  return FactMap_IsCustomFactNum(FactMap_Of(file), n) ? 1 : 0;
}
FACTNUM Fact_VariantOf(FamilyFile* file, FACTNUM n, unsigned subcode) {
  return FieldNumberMap_VariantOf(FieldNumberMap_Of(file), n, subcode);
}
FACTNUM Fact_SplitVariant(FamilyFile* file, FACTNUM n, FACTNUM* base, std::uint8_t* subcode) {
  return FieldNumberMap_SplitVariant(FieldNumberMap_Of(file), n, base, subcode);
}
FACTNUM Fact_VariantBase(FamilyFile* file, FACTNUM n) {
  return FieldNumberMap_BaseOf(FieldNumberMap_Of(file), n);
}
