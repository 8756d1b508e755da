/*
 * Compares two records value by value and boils the result down to one score. The fact lists of
 * both are first merged into one, then each value's date and text (or name) are folded into a
 * ValueState, which File turns into a list entry, an agreeing point or nothing. Fields outside the
 * facts follow the same path afterwards, and the list is closed before the score is made. The
 * comparisons share PairList, which counts differences even when no list is wanted, so the score
 * is the same either way. Two further functions pair marriages by spouse and compare the formatted
 * text of one marriage value.
 */
#include "app/exchange/merge/fact_pairing.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "app/names/prefs.h"
#include "app/names/stored_name.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/field_text.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/store/text_chain.h"
#include "wrapper/memory.h"

namespace {

// The individual fields outside the facts, compared after them, in this order.
constexpr FIELDCODE kFixedIndFields[] = {IND_AKA,         IND_SEX,
                                         IND_DEATH_CAUSE, IND_DEATH_CAUSE_SOURCE,
                                         IND_MEDICAL,     IND_MEDICAL_SOURCE,
                                         IND_HEIGHT,      IND_WEIGHT,
                                         IND_STREET_1,    IND_STREET_2,
                                         IND_CITY,        IND_STATE,
                                         IND_ZIP,         IND_COUNTRY,
                                         IND_PHONE,       IND_EMAIL,
                                         IND_REF_NUM,     IND_TITLE};

// The difference list being built, or only counted when there is no block.
class PairList {
 public:
  // A list is written only when the address, the block and the capacity are all given; if one is
  // null the object just counts.
  PairList(FactPair** list, std::uint32_t* capacity)
      : list_(list != nullptr && *list != nullptr && capacity != nullptr ? list : nullptr),
        capacity_(capacity) {}

  void Append(std::uint32_t code, std::uint32_t index) {
    if (list_ != nullptr) {
      // With a capacity of 337, the entry after 335 others still fits (335 + 2 = 337), while the
      // one after 336 makes the block grow to 338.
      Reserve(entries_ + 2);  // the new entry and the terminator
      (*list_)[entries_] = FactPair{code, std::uint16_t(index), 0};
    }
    // Counted with or without a block, because Result takes the exact bits from this number.
    ++entries_;
  }
  // Writes the terminating entry.
  void Finish() {
    // Must follow the last Append: until then the slot after the entries may hold whatever the
    // block held before.
    if (list_ == nullptr) return;
    Reserve(entries_ + 1);
    (*list_)[entries_] = FactPair{};
  }
  std::uint32_t entries() const { return entries_; }

 private:
  // The block holds at least `needed` entries afterwards. The caller's capacity may be exactly
  // its entries, so the terminator's room is asked for too, not assumed.
  void Reserve(std::uint32_t needed) {
    // The block grows to exactly what is needed and may move. The new address and capacity go
    // straight into the caller's variables, so a pointer into the list must not be kept across an
    // Append.
    if (*capacity_ >= needed) return;
    *list_ = static_cast<FactPair*>(
        Huge_ReAlloc(*list_, std::size_t{needed} * sizeof(FactPair), kErrFactPairGrow));
    *capacity_ = needed;
  }

  FactPair** list_;
  std::uint32_t* capacity_;
  std::uint32_t entries_ = 0;
};

// Tells whether code is in the 0-terminated list; a null list excludes nothing.
bool Excluded(const std::uint32_t* exclusion, std::uint32_t code) {
  for (const std::uint32_t* p = exclusion; p != nullptr && *p != 0; ++p) {
    if (*p == code) return true;
  }
  return false;
}

// A's facts in A's order, then B's other facts in B's order; each with the larger count.
std::vector<FactUse> PairTypes(FamilyFile* file, std::uint32_t a, std::uint32_t b, bool marriages) {
  std::vector<FactUse> list_a, list_b;
  try {
    // Both lists are opened to the full capacity because the listing calls write into them
    // directly; fill then shrinks each to the number of types reported.
    const std::size_t room = Match_FactPairCapacity(file, marriages);
    list_a.resize(room);
    list_b.resize(room);
  } catch (const std::bad_alloc&) {
    Error(kErrFactTypesMemory, 0);
  }
  auto fill = [&](std::uint32_t record, std::vector<FactUse>& list) {
    const std::uint32_t n = marriages ? Fact_ListMrgTypes(file, record, list.data(), list.size())
                                      : Fact_ListIndTypes(file, record, list.data(), list.size());
    list.resize(n);
  };
  fill(a, list_a);
  fill(b, list_b);
  for (FactUse& use : list_a) {
    auto same = std::find_if(list_b.begin(), list_b.end(),
                             [&](const FactUse& other) { return other.code == use.code; });
    if (same == list_b.end()) continue;
    // The larger count makes the callers visit values that only one side has. If A has fact X once
    // and Y twice, and B has Y three times and Z once, the result is X 1, Y 3, Z 1.
    use.count = std::max(use.count, same->count);
    // Taking the matched type out of B's list leaves only B's own types to append, so the shared
    // type is not compared twice.
    list_b.erase(same);
  }
  list_a.insert(list_a.end(), list_b.begin(), list_b.end());
  return list_a;
}

// The text of a line chain part, whole.
std::u16string LineText(FamilyFile* file, std::uint32_t chain, std::uint32_t code) {
  if (chain == 0) return {};
  const auto fc = static_cast<std::uint16_t>(code);
  // One unit more than the length makes room for the terminator that Line_Get writes; the resize
  // below drops it again, so that comparing strings compares text only.
  std::u16string text(std::size_t(Line_GetLength(file, chain, fc)) + 1, u'\0');
  Line_Get(file, chain, fc, text.data(), text.size());
  text.resize(text.size() - 1);
  return text;
}

// One value's two flags, as the comparison goes.
struct ValueState {
  // Starts as "nothing on either side". A part found on one side is enough to clear absent, and
  // once differs is set the later parts of the same value cannot take it back. File looks at
  // differs first, so a value can be both absent and different and is then listed.
  bool absent = true;
  bool differs = false;
};

void CompareDates(PackedDate da, PackedDate db, ValueState* v) {
  // The whole packed dates are compared, but presence is judged by the low half alone.
  v->differs = v->differs || da != db;
  if (date_low(da) != kDateEmptyLow || date_low(db) != kDateEmptyLow) v->absent = false;
}

void CompareTexts(const std::u16string& ta, const std::u16string& tb, ValueState* v) {
  // Case and every 16-bit unit count: places are not normalised.
  v->differs = v->differs || ta != tb;
  if (!ta.empty() || !tb.empty()) v->absent = false;
}

void CompareNames(const unsigned char* na, const unsigned char* nb, ValueState* v) {
  const StoredName a = Name_OfBytes(na), b = Name_OfBytes(nb);
  // Name_Equal answers like a comparison: zero is equal, anything else a difference.
  v->differs = v->differs || Name_Equal(&a, &b) != 0;
  if (!Name_IsEmpty(&a) || !Name_IsEmpty(&b)) v->absent = false;
}

// Files a value: a difference goes to the list, a present equal value counts as agreeing.
void File(const ValueState& v, std::uint32_t code, std::uint32_t index, PairList* pairs,
          std::uint32_t* agree) {
  if (v.differs) {
    pairs->Append(code, index);
  } else if (!v.absent) {
    ++*agree;
  }
}

std::u16string RefNumText(FamilyFile* file, std::uint32_t ind) {
  const char16_t* text = Ind_GetRefNum(file, ind, IND_REF_NUM);
  // A null answer is treated as no number, the same as an empty text.
  return text != nullptr ? std::u16string(text) : std::u16string();
}

std::u16string MrgRefNumText(FamilyFile* file, std::uint32_t mrg) {
  // Zeroed, with one cell to spare, so the text is terminated even if the number fills its cells.
  char16_t text[kMrgRefNumCells + 1] = {};
  Mrg_GetRefNum(file, mrg, MRG_REF_NUM, text);
  return text;
}

// A reference number on one side only: a difference when the file numbers that record kind
// automatically (the other side would have been given one), else nothing to compare.
ValueState RefNumState(const std::u16string& ra, const std::u16string& rb, bool one_counts,
                       bool automatic) {
  // Two numbers are compared as text. Otherwise the value stays absent, unless the caller says the
  // lone number counts and numbering is automatic. one_counts has to be false when both are empty,
  // or two missing numbers would be listed as a difference.
  ValueState v;
  if (!ra.empty() && !rb.empty()) {
    v.absent = false;
    v.differs = ra != rb;
  } else if (one_counts && automatic) {
    v.absent = false;
    v.differs = true;
  }
  return v;
}

// Compares one field outside the facts, choosing the getter by the field's value type. A type not
// handled here comes back absent and equal, which File neither lists nor counts.
ValueState CompareFixedInd(FamilyFile* file, std::uint32_t a, std::uint32_t b, FIELDCODE code) {
  ValueState v;
  switch (Field_GetValueType(file, code)) {
    case kValueYesNo:
      // A flag has no empty state, so two equal flags, even both off, give an agreeing point.
      v.absent = false;
      v.differs = Ind_GetFlag(file, a, code) != Ind_GetFlag(file, b, code);
      break;
    case kValueDate:
      CompareDates(Ind_GetFactDate(file, a, code), Ind_GetFactDate(file, b, code), &v);
      break;
    case kValueMeasure: {
      const float ma = Ind_GetHeightWeight(file, a, code), mb = Ind_GetHeightWeight(file, b, code);
      // Zero stands for "not entered": 0 against 0 is absent, 0 against 70 is a difference.
      v.absent = ma == 0.0f && mb == 0.0f;
      v.differs = ma != mb;
      break;
    }
    case kValueTextLine:
      CompareTexts(LineText(file, Ind_GetFactLine(file, a, code), code),
                   LineText(file, Ind_GetFactLine(file, b, code), code), &v);
      break;
    case kValuePersonalName: {
      unsigned char na[kStoredNameSize] = {}, nb[kStoredNameSize] = {};
      Ind_GetName(file, a, code, na);
      Ind_GetName(file, b, code, nb);
      CompareNames(na, nb, &v);
      break;
    }
    case kValueRefNumber: {
      // Only the record with the higher id can be missing a number the file would have given.
      const std::u16string ra = RefNumText(file, a), rb = RefNumText(file, b);
      const bool higher_has = a < b ? !rb.empty() : !ra.empty();
      v = RefNumState(ra, rb, higher_has, Prefs_GetIndRefNumAuto(file) != 0);
      break;
    }
    case kValueSex: {
      const unsigned sa = Ind_GetSex(file, a, code), sb = Ind_GetSex(file, b, code);
      // Handled like the measures: code 0 on both sides is nothing to compare, 0 against another
      // code is a difference.
      v.absent = sa == 0 && sb == 0;
      v.differs = sa != sb;
      break;
    }
    case kValueTitle: {
      char16_t ta[kTitleCells + 1] = {}, tb[kTitleCells + 1] = {};
      Ind_GetTitle(file, a, code, ta);
      Ind_GetTitle(file, b, code, tb);
      CompareTexts(ta, tb, &v);
      break;
    }
    default:  // citations are not compared
      break;
  }
  return v;
}

MatchScore Result(std::uint32_t agree, const PairList& pairs) {
  // Two records with nothing to compare give 0 points with the exact bits set; three agreeing
  // values and one difference give 3 points without them.
  return (agree & kMatchPointsMask) | (pairs.entries() == 0 ? kMatchExactBits : 0);
}

}  // namespace

bool Match_IsVagueDate(PackedDate date) {
  const std::uint32_t low = date_low(date), high = date_high(date);
  return low == kDateEmptyLow || DateIsUnknown(low, high) || DateIsLDS(low, high) ||
         DateGetYear(low, high) == 0;
}

// A starting size, not a limit: 12 user-defined facts give 12 + 337 = 349 entries, and PairList
// enlarges the block if that is too few.
std::uint32_t Match_FactPairCapacity(FamilyFile* file, bool marriages) {
  return (marriages ? Fact_CustomMrgCount(file) : Fact_CustomIndCount(file)) + kFactPairSpare;
}

// The capacity has to be set before the body runs, since both the allocation and Clear use it.
FactPairList::FactPairList(FamilyFile* file, bool marriages)
    : capacity_(Match_FactPairCapacity(file, marriages)) {
  list_ = static_cast<FactPair*>(
      Huge_Alloc(std::size_t{capacity_} * sizeof(FactPair), kErrFactTypesMemory));
  Clear();
}

FactPairList::~FactPairList() {
  // Frees the block list_ points to now, which a comparison may have put in place of the first one
  // through address().
  void* block = list_;
  if (block != nullptr) Huge_Free(&block);
}

void FactPairList::Clear() { std::fill(list_, list_ + capacity_, FactPair{}); }

// Goes through the facts of both individuals, then the fixed fields. An excluded code is skipped
// before it is read, so it gives no entry, no point and no flag.
MatchScore Match_CompareFacts(FamilyFile* file, std::uint32_t a, std::uint32_t b, FactPair** list,
                              const std::uint32_t* exclusion, std::uint32_t* capacity,
                              std::uint32_t* flags) {
  PairList pairs(list, capacity);
  std::uint32_t agree = 0;
  for (const FactUse& use : PairTypes(file, a, b, false)) {
    if (Excluded(exclusion, use.code)) continue;
    const FIELDCODE code = FIELDCODE(use.code);
    const FIELDCODE line_code = Field_FactPart(file, code, kValueTextLine);
    for (std::uint32_t n = 0; n < use.count; ++n) {
      ValueState v;
      // A type without this fact part has no date to read; its state stays absent and the name or
      // text below decides alone.
      if (Field_IsIndFactPart(file, code)) {
        const PackedDate da = Ind_GetFactDateEx(file, a, code, n);
        const PackedDate db = Ind_GetFactDateEx(file, b, code, n);
        CompareDates(da, db, &v);
        // A birth that says nothing usable can never confirm a match, even on both sides.
        if (code == IND_DATE_0 && (Match_IsVagueDate(da) || Match_IsVagueDate(db))) {
          // Two equal birth dates without a year would otherwise earn a point. Set this way the
          // value is listed, and the exact bits are lost with it.
          v.differs = true;
        }
      }
      // Once the date differs the value is listed whatever its text says, so reading the text
      // chains could not change the outcome.
      if (v.absent || !v.differs) {
        if (code == IND_NAME) {
          unsigned char na[kStoredNameSize] = {}, nb[kStoredNameSize] = {};
          Ind_GetNameEx(file, a, IND_NAME, na, n);
          Ind_GetNameEx(file, b, IND_NAME, nb, n);
          CompareNames(na, nb, &v);
        } else {
          CompareTexts(LineText(file, Ind_GetFactLineEx(file, a, code, n), line_code),
                       LineText(file, Ind_GetFactLineEx(file, b, code, n), line_code), &v);
        }
      }
      File(v, code, n, &pairs, &agree);
    }
  }
  for (FIELDCODE code : kFixedIndFields) {
    if (Excluded(exclusion, code)) continue;
    const ValueState v = CompareFixedInd(file, a, b, code);
    if (v.differs && flags != nullptr) *flags |= kMatchFixedFieldDiffers;
    File(v, code, 0, &pairs, &agree);
  }
  pairs.Finish();
  return Result(agree, pairs);
}

// Differs from the individuals' comparison in reading a date for every type, in having no special
// rule for vague dates and in reporting no flags.
MatchScore Match_CompareMrgFacts(FamilyFile* file, std::uint32_t a, std::uint32_t b,
                                 FactPair** list, const std::uint32_t* exclusion,
                                 std::uint32_t* capacity) {
  PairList pairs(list, capacity);
  std::uint32_t agree = 0;
  for (const FactUse& use : PairTypes(file, a, b, true)) {
    if (Excluded(exclusion, use.code)) continue;
    const FIELDCODE code = FIELDCODE(use.code);
    const FIELDCODE line_code = Field_FactPart(file, code, kValueTextLine);
    for (std::uint32_t n = 0; n < use.count; ++n) {
      ValueState v;
      CompareDates(Mrg_GetFactDateEx(file, a, code, int(n)),
                   Mrg_GetFactDateEx(file, b, code, int(n)), &v);
      if (v.absent || !v.differs) {
        CompareTexts(LineText(file, Mrg_GetFactLineEx(file, a, code, int(n)), line_code),
                     LineText(file, Mrg_GetFactLineEx(file, b, code, int(n)), line_code), &v);
      }
      File(v, code, n, &pairs, &agree);
    }
  }
  auto has_value = [&](std::uint32_t mrg, FIELDCODE code) {
    return Fact_ValueCount(file, 0, mrg, code) > 0;
  };
  // The kind of union and the status are shown by the marriage and end facts when they have a
  // value; only without one are they compared as fields.
  if (!Excluded(exclusion, MRG_KIND) && !has_value(a, MRG_DATE_0) && !has_value(b, MRG_DATE_0)) {
    ValueState v;
    // Kind and status are taken as present on both sides. Two marriages with no facts and no
    // reference numbers but equal kind and status therefore score 2 points and the exact bits.
    v.absent = false;
    v.differs = Mrg_GetKind(file, a, MRG_KIND) != Mrg_GetKind(file, b, MRG_KIND);
    File(v, MRG_KIND, 0, &pairs, &agree);
  }
  if (!Excluded(exclusion, MRG_STATUS) && !has_value(a, MRG_DATE_1) && !has_value(b, MRG_DATE_1)) {
    ValueState v;
    v.absent = false;
    v.differs = Mrg_GetStatus(file, a, MRG_STATUS) != Mrg_GetStatus(file, b, MRG_STATUS);
    File(v, MRG_STATUS, 0, &pairs, &agree);
  }
  if (!Excluded(exclusion, MRG_REF_NUM)) {
    const std::u16string ra = MrgRefNumText(file, a), rb = MrgRefNumText(file, b);
    const ValueState v =
        RefNumState(ra, rb, !ra.empty() || !rb.empty(), Prefs_GetMrgRefNumAuto(file) != 0);
    File(v, MRG_REF_NUM, 0, &pairs, &agree);
  }
  pairs.Finish();
  return Result(agree, pairs);
}

MatchScore Match_MrgFactsScore(FamilyFile* file, std::uint32_t a, std::uint32_t b) {
  return Match_CompareMrgFacts(file, a, b, nullptr, nullptr, nullptr);
}

int Match_SharedSpouseMarriages(FamilyFile* file, std::uint32_t a, std::uint32_t b,
                                std::uint32_t* marriages_a, std::uint32_t* marriages_b) {
  const bool fill = marriages_a != nullptr && marriages_b != nullptr;
  const std::uint32_t count_a = Ind_GetMarriageCount(file, a);
  const std::uint32_t count_b = Ind_GetMarriageCount(file, b);
  // Marriages are numbered from 1, so slot 0 stays unused.
  std::vector<bool> used_b(count_b + 1, false);
  std::uint32_t pairs = 0;
  for (std::uint32_t i = 1; i <= count_a; ++i) {
    const std::uint32_t ma = Ind_GetMarriage(file, a, i);
    const std::uint32_t spouse = Mrg_GetSpouseOf(file, a, ma);
    // Without this test two marriages with no spouse recorded would both give 0 and pass for a
    // shared spouse.
    if (ma == 0 || spouse == 0) continue;  // no spouse record to lead to
    for (std::uint32_t j = 1; j <= count_b; ++j) {
      if (used_b[j]) continue;
      const std::uint32_t mb = Ind_GetMarriage(file, b, j);
      if (mb == 0 || Mrg_GetSpouseOf(file, b, mb) != spouse) continue;
      if (!fill) return 1;
      // A marriage of B is paired once. If A has marriages 3 and 4 with a spouse and B has 8 and 9
      // with the same one, the pairs are 3-8 and 4-9; if B has only 8, marriage 4 stays unpaired.
      used_b[j] = true;
      marriages_a[pairs] = ma;
      marriages_b[pairs] = mb;
      ++pairs;
      break;
    }
  }
  // Each marriage of A gives at most one pair, so the terminator needs the one extra entry. It is
  // written even when no pair was found.
  if (fill) marriages_a[pairs] = marriages_b[pairs] = 0;
  return pairs > 0 ? 1 : 0;
}

int Match_CompareMrgText(FamilyFile* file, std::uint32_t a, std::uint32_t b, std::uint32_t code,
                         std::uint32_t index, char* buffer, std::size_t size, int* both_empty,
                         int* difference, std::uint32_t* common) {
  auto text_of = [&](std::uint32_t mrg) {
    const char* text =
        Fact_Text(file, 0, mrg, 0, 0, 0, code, kCitationTextFormat, 0, 0, 0, 0, 0, 0, 0, 0, index);
    // Copied at once, so the first text does not depend on storage the second call may use; null
    // becomes an empty text.
    return std::string(text != nullptr ? text : "");
  };
  const std::string ta = text_of(a);
  const std::string tb = text_of(b);
  if (buffer != nullptr && size > 0) {
    // Only the caller's copy is cut to size - 1 bytes; the comparison below uses the full text.
    const std::size_t n = std::min(ta.size(), size - 1);
    std::memcpy(buffer, ta.data(), n);
    buffer[n] = 0;
  }
  std::size_t i = 0;
  while (i < ta.size() && i < tb.size() && ta[i] == tb[i]) ++i;
  // The end of a text counts as 0, and bytes are taken unsigned so that those above 127 sort after
  // plain letters. "1 May 1900" and "1 May 1901" share 9 characters and give -1; "May" and "May 3"
  // share 3 and give 0 - 32 = -32.
  const int ca = i < ta.size() ? static_cast<unsigned char>(ta[i]) : 0;
  const int cb = i < tb.size() ? static_cast<unsigned char>(tb[i]) : 0;
  const int empty = ta.empty() && tb.empty() ? 1 : 0;
  if (both_empty != nullptr) *both_empty = empty;
  if (difference != nullptr) *difference = ca - cb;
  if (common != nullptr) *common = std::uint32_t(i);
  return empty ? 0 : 1;
}
