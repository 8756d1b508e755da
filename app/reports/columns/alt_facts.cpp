// The alternate facts report: one row per value of every fact that an individual, or one of his
// marriages, holds more than once.
#include <algorithm>
#include <cstring>

#include "app/records/fact_display.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/field_text.h"
#include "app/records/ind_group.h"
#include "app/records/ind_links.h"
#include "app/reports/columns/col_report.h"
#include "wrapper/memory.h"
#include "wrapper/string_res.h"

namespace {

constexpr unsigned alt_kStrNoName = 1652;
constexpr unsigned kStrHeads[] = {6081, 6082, 6083};
constexpr unsigned kStrSpouse = 6084;
constexpr ErrorCode alt_kErrAlloc = 406;
constexpr std::uint32_t kIndTypes = 16;  // the name and the fifteen individual dates
constexpr std::uint32_t kMrgTypes = 3;
constexpr std::uint32_t kMostMarriages = 64;
constexpr std::uint16_t alt_kMostValues = 1000;

// Works only once the table's owner is set, which ColReport_KeepRowSizes does during the build.
ColReportState* alt_rec(ReportTable* t) { return static_cast<ColReportState*>(t->owner); }

// value 3: the marriage position (0 for the individual's own facts) times 256 plus the type's
// index in its list; value 1: the value index.
constexpr std::uint32_t alt_slot_of(std::uint32_t marriage, std::uint32_t type) {
  // Marriage 2 with type 1 gives 513, and 513 / 256 and 513 % 256 give the two back. A type list
  // must therefore stay below 256 entries.
  return marriage * 256 + type;
}

// The type index is not checked against the list, so the slot must be one that next_slot accepted.
std::uint32_t alt_code_of(ColReportState* r, std::uint32_t slot) {
  const std::uint32_t type = slot % 256;
  return slot / 256 == 0 ? r->indTypes[type] : r->mrgTypes[type];
}

// A marriage position without a link counts as no values, so next_slot passes over it. The cap
// also bounds how many rows one fact can give.
std::uint16_t alt_count_of(FamilyFile* file, std::uint32_t ind, std::uint32_t slot,
                           std::uint32_t code) {
  const std::uint32_t m = slot / 256;
  const std::uint32_t mrg = m == 0 ? 0 : Ind_GetLink(file, ind, IND_MARRIAGES, m);
  if (m != 0 && mrg == 0) return 0;
  return std::min(Fact_ValueCount(file, m == 0 ? ind : 0, mrg, code), alt_kMostValues);
}

// The first slot at or after `slot` of the member whose fact has more than one value.
bool next_slot(ColReportState* r, FamilyFile* file, std::uint32_t ind, std::uint32_t* slot) {
  // Slots run through the individual's types and then through each marriage's types. With 16
  // individual types, slot 16 is past the list and jumps to 256, the first type of marriage 1;
  // slot 259 is past the three marriage types and jumps to 512. When the marriages run out the
  // answer is false and the caller's slot is left as it was.
  const std::uint32_t marriages = std::min(Ind_CountMarriages(file, ind), kMostMarriages);
  for (std::uint32_t s = *slot;;) {
    const std::uint32_t m = s / 256, type = s % 256;
    const std::uint32_t types = m == 0 ? r->indTypeCount : r->mrgTypeCount;
    if (type >= types) {
      if (m >= marriages) return false;
      s = alt_slot_of(m + 1, 0);
      continue;
    }
    if (alt_count_of(file, ind, s, alt_code_of(r, s)) > 1) {
      *slot = s;
      return true;
    }
    ++s;
  }
}

// Moves the cursor by the smallest step that still gives a row: the next value of the same fact,
// then the member's next repeated fact, then the next member of the group that has one. Value 4
// goes up by one with each row and so numbers the rows from 1, which the stored row sizes depend
// on. A zeroed row marks the end.
void alt_next_row(ReportTable* t, ReportRow* row) {
  ColReportState* r = alt_rec(t);
  FamilyFile* file = ColReport_File(r);
  if (file == nullptr) {
    *row = ReportRow{};
    return;
  }
  if (row->value[0] != 0) {
    const std::uint32_t ind = row->value[0];
    // A fact with three values gives rows for indexes 0, 1 and 2; at index 2 the test fails and
    // the search moves on to the next slot.
    if (row->value[1] + 1u <
        alt_count_of(file, ind, row->value[3], alt_code_of(r, row->value[3]))) {
      ++row->value[1];
      ++row->value[4];
      return;
    }
    std::uint32_t slot = row->value[3] + 1;
    if (next_slot(r, file, ind, &slot)) {
      row->value[1] = 0;
      row->value[3] = slot;
      ++row->value[4];
      return;
    }
  }
  // An all-zero cursor is the start of a walk and begins at position 0; any other cursor goes on
  // after the member it stands on.
  std::uint32_t position = row->value[0] == 0 && row->value[4] == 0 ? 0 : row->value[2] + 1;
  const std::uint32_t count = Group_GetCount(file, r->group);
  for (; position < count; ++position) {
    int kind = 0;
    const std::uint32_t ind = Group_GetAt(file, r->group, position, &kind);
    if (ind == 0) break;
    // Only entries whose kind is 0 give rows; the others are stepped over without ending the walk.
    if (kind != 0) continue;
    std::uint32_t slot = 0;
    if (!next_slot(r, file, ind, &slot)) continue;
    row->value[0] = ind;
    row->value[1] = 0;
    row->value[2] = position;
    row->value[3] = slot;
    ++row->value[4];
    return;
  }
  *row = ReportRow{};
}

// Appends to what is already in the buffer, which must be terminated and hold kColRowText
// characters plus the terminator. Text that does not fit is cut: with 39998 characters used, at
// most two more are copied.
void alt_put(char* out, const char* text) {
  const std::size_t used = std::strlen(out);
  if (text == nullptr || used >= static_cast<std::size_t>(kColRowText)) return;
  const std::size_t n = strnlen(text, kColRowText - used);
  std::memcpy(out + used, text, n);
  out[used + n] = 0;
}

void name_of(FamilyFile* file, std::uint32_t ind, char* out) {
  const char* name = ind != 0 ? Ind_FormatName(file, ind, 0, 15, 0, 0) : "";
  alt_put(out, name != nullptr && name[0] != 0 ? name : String_Load(alt_kStrNoName));
}

int alt_cell_text(ReportTable* t, ReportRow* row, std::uint16_t column, int, char* out) {
  out[0] = 0;
  ColReportState* r = alt_rec(t);
  FamilyFile* file = ColReport_File(r);
  if (file == nullptr || row->value[0] == 0) return 1;
  const std::uint32_t ind = row->value[0], slot = row->value[3], index = row->value[1];
  const std::uint32_t code = alt_code_of(r, slot);
  const std::uint32_t m = slot / 256;
  const std::uint32_t mrg = m == 0 ? 0 : Ind_GetLink(file, ind, IND_MARRIAGES, m);
  // The fact routines get either the individual or the marriage, with 0 for the other one.
  const std::uint32_t owner = m == 0 ? ind : 0;
  switch (column) {
    case 1:
      // The name starts each fact's block of rows; a marriage's rows name the spouse below it.
      if (index == 0) {
        name_of(file, ind, out);
        if (m != 0) {
          alt_put(out, "\r\n");
          alt_put(out, String_Load(kStrSpouse));
          alt_put(out, " ");
          name_of(file, Mrg_GetSpouseOf(file, ind, mrg), out);
        }
      }
      break;
    case 2:
      alt_put(out, Fact_LabelText(file, owner, mrg, code, 5, 0, 0, 0, index));
      break;
    case 3: {
      const char* date =
          Fact_Text(file, owner, mrg, 0, 0, code, code, 0, 0, 0, 0, 0, 0, 0, 0, 0, index);
      alt_put(out, date);
      const FIELDCODE place_code = Field_CustomPart(file, static_cast<FIELDCODE>(code), 10);
      // A name has no place. For the other facts the place is added only when the place part
      // exists and is a code of its own, as the date would otherwise be written twice.
      if (code != IND_NAME && place_code != kNoSuchFact && place_code != code) {
        const char* place = Fact_Text(file, owner, mrg, 0, 0, place_code, place_code, 0, 0, 0, 0, 0,
                                      0, 0, 0, 0, index);
        if (place != nullptr && place[0] != 0) {
          // The separator goes in only after a date, so a fact with just a place does not begin
          // with "; ".
          if (out[0] != 0) alt_put(out, "; ");
          alt_put(out, place);
        }
      }
      break;
    }
    default:
      break;
  }
  return 1;
}

}  // namespace

void AltFacts_Create(ColReportState* r) {
  ListReport_Create(r);
  r->indTypeCount = kIndTypes;
  r->indTypes =
      static_cast<std::uint32_t*>(Huge_Alloc(sizeof(std::uint32_t) * kIndTypes, alt_kErrAlloc));
  r->indTypes[0] = IND_NAME;
  // Entry 1 becomes IND_DATE_0 and entry 15 becomes IND_DATE_0 + 14; this relies on the date codes
  // being consecutive.
  for (std::uint32_t n = 1; n < kIndTypes; ++n) r->indTypes[n] = IND_DATE_0 + n - 1;
  r->mrgTypeCount = kMrgTypes;
  r->mrgTypes =
      static_cast<std::uint32_t*>(Huge_Alloc(sizeof(std::uint32_t) * kMrgTypes, alt_kErrAlloc));
  for (std::uint32_t n = 0; n < kMrgTypes; ++n) r->mrgTypes[n] = MRG_DATE_0 + n;
}

void AltFacts_Free(ColReportState* r) {
  void* p = r->indTypes;
  Huge_Free(&p);
  p = r->mrgTypes;
  Huge_Free(&p);
  // The free slot can run when the contents are released and again when the view closes, so the
  // pointers are cleared to keep a second run from freeing the same memory.
  r->indTypes = r->mrgTypes = nullptr;
  r->indTypeCount = r->mrgTypeCount = 0;
  ListReport_Free(r);
}

void AltFacts_Build(ColReportState* r) {
  ListReport_Build(r);
  // The table is read only after the list build, and the callbacks set below replace the ones the
  // table had until then.
  ReportTable* t = r->table;
  if (t == nullptr || ColReport_File(r) == nullptr) return;
  t->cb.NextRow = alt_next_row;
  t->wrapCells = 1;
  t->maximumLines = 99;
  ColReport_KeepRowSizes(r);
  for (std::uint16_t c = 0; c < t->columnCount; ++c) {
    t->columns[c].CellText = alt_cell_text;
    // There are three head texts; a further column would keep the head it has.
    if (c < 3) ReportColumn_SetHead(&t->columns[c], String_Load(kStrHeads[c]));
  }
}
