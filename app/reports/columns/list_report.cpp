// The list reports' rows and cells: which rows each kind walks, in which order, its columns and
// how each cell's text is made. The table asks for rows one at a time; nothing here holds them,
// but for the marriage list and the custom sort's member array.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/names/name_format.h"
#include "app/names/prefs_locale.h"
#include "app/names/style_access.h"
#include "app/records/fact_display.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/family_queries.h"
#include "app/records/field_codes.h"
#include "app/records/field_text.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_group.h"
#include "app/records/ind_links.h"
#include "app/records/keywords.h"
#include "app/records/marriage.h"
#include "app/records/record_sort.h"
#include "app/reports/columns/col_report.h"
#include "app/reports/columns/multi_sort.h"
#include "app/store/block.h"
#include "app/views/boxes/view_items.h"
#include "wrapper/date_compare.h"
#include "wrapper/date_format.h"
#include "wrapper/memory.h"
#include "wrapper/string_res.h"

namespace {

constexpr unsigned kStrNoName = 1652;
constexpr std::int32_t kUnitsPerInch = 2400;
constexpr std::int32_t kAutoGap = 600;
constexpr std::uint16_t kMultiLines = 99;
constexpr std::uint32_t kMaxAge = 120;
constexpr ErrorCode kErrAlloc = 406;
constexpr ErrorCode kErrGrow = 407;
constexpr std::uint32_t kListGrowth = 256;
constexpr int kNameFormatDefault = 15;
// A parent family list or a fact's values are read no further than this: a damaged record that
// claims more ends its cycle there.
constexpr std::uint32_t kMostParents = 64;
constexpr std::uint16_t kMostValues = 1000;

ColReportState* rec(ReportTable* t) { return static_cast<ColReportState*>(t->owner); }

// Without a file each setting reads as 0, which the callers take as switched off or not chosen.
std::uint32_t setting(ColReportState* r, std::uint32_t key) {
  FamilyFile* file = ColReport_File(r);
  return file != nullptr ? Style_GetValue(file, r->head.styleSet, 0, 0, key) : 0;
}

// A length in inches from the settings, in drawing units: what is not a number or is negative
// counts as 0, and nothing is wider than the printable width.
std::int32_t inches(ColReportState* r, std::uint32_t key, std::int32_t page) {
  FamilyFile* file = ColReport_File(r);
  const float value = file != nullptr ? Style_GetFloat(file, r->head.styleSet, 0, 0, key) : 0.0f;
  if (!std::isfinite(value) || value <= 0.0f) return 0;
  // The product is compared as a double before the cast, because a huge setting would not fit the
  // integer. On a page 18000 units wide, 1.5 inches gives 3600 and 10 inches is held to 18000.
  const double units = static_cast<double>(value) * kUnitsPerInch;
  const std::int32_t limit = std::max(page, 0);
  return units >= limit ? limit : static_cast<std::int32_t>(units);
}

// The room does not count the closing zero, so out must hold room + 1 characters; longer text is
// cut.
void put(char* out, std::int32_t room, const char* text) {
  if (text == nullptr) text = "";
  const std::size_t n = strnlen(text, static_cast<std::size_t>(room));
  std::memcpy(out, text, n);
  out[n] = 0;
}

// Here room is that of the whole buffer, not what is left: with 2 characters in out and room for
// 10, put may add 8. A full buffer stays as it is.
void append(char* out, std::int32_t room, const char* text) {
  const std::size_t used = std::strlen(out);
  if (used >= static_cast<std::size_t>(room)) return;
  put(out + used, static_cast<std::int32_t>(room - used), text);
}

bool is_marriage_kind(int kind) {
  return kind == kViewKindMarriageReport || kind == kViewKindMarriageSealingsReport;
}

// ---- Members of the group ----

std::uint32_t member_count(ColReportState* r) {
  // Once custom_sort has filled its slots they stand in for the group, and both the count and
  // member_at must then read from them.
  if (r->customOrder != 0) return r->customCount;
  FamilyFile* file = ColReport_File(r);
  return file != nullptr ? Group_GetCount(file, r->group) : 0;
}

// The member at a position, 0 past the end; alias entries answer their individual with kind 1.
std::uint32_t member_at(ColReportState* r, std::uint32_t position, int* kind) {
  *kind = 0;
  if (position >= member_count(r)) return 0;
  if (r->customOrder != 0) {
    const MultiSortSlot* slot = MultiSort_Slot(position);
    if (slot == nullptr) return 0;
    *kind = static_cast<int>(slot->kind);
    return slot->individual;
  }
  return Group_GetAt(ColReport_File(r), r->group, position, kind);
}

bool empty_date(PackedDate d) { return date_low(d) == kDateEmptyLow; }

// The value_index counts from 0 while the columns' indexes count from 1, so the callers that cycle
// through values pass index - 1.
const char* field_text(FamilyFile* file, std::uint32_t ind, std::uint32_t mrg, unsigned code,
                       std::uint32_t format, std::uint32_t name_flags, int alias,
                       std::uint32_t value_index) {
  return Fact_Text(file, ind, mrg, 0, 0, code, code, format, 0, 0, 0, 0, 0, name_flags, alias, 0,
                   value_index);
}

bool has_text(FamilyFile* file, std::uint32_t ind, unsigned code) {
  const char* t = field_text(file, ind, 0, code, 0, 0, 0, 0);
  return t != nullptr && t[0] != 0;
}

// ---- Which members give rows ----

bool birthday_row(ColReportState* r, FamilyFile* file, std::uint32_t ind) {
  if (!empty_date(Ind_GetFactDate(file, ind, IND_DATE_1))) return false;
  const PackedDate birth = Ind_GetFactDate(file, ind, IND_DATE_0);
  // A birth date without a usable month, 1 to 12, gives no birthday to list.
  if (empty_date(birth) || DateGetMonth(birth) == 0 || DateGetMonth(birth) >= 13) return false;
  const std::int16_t age = DateDeltaYears(birth, r->today);
  // Ages from 0 to 120 pass; a negative one is refused before the cast, which would turn it into a
  // huge number.
  return age >= 0 && static_cast<std::uint32_t>(age) <= kMaxAge;
}

// Lists a member as soon as one of the dates is missing, so somebody with all of them filled in is
// left out. Zero entries in factTypes are unused places and do not count as missing.
bool lds_row(ColReportState* r, FamilyFile* file, std::uint32_t ind) {
  if (empty_date(Ind_GetFactDate(file, ind, IND_DATE_0))) return true;
  if (empty_date(Ind_GetFactDate(file, ind, IND_DATE_1))) return true;
  for (std::uint32_t type : r->factTypes) {
    if (type != 0 && empty_date(Ind_GetFactDate(file, ind, type))) return true;
  }
  return false;
}

// Whether a member gives a row; for the address report the row holds the address owner.
bool member_row(ColReportState* r, FamilyFile* file, std::uint32_t ind, ReportRow* row) {
  row->value[0] = ind;
  row->value[1] = 0;
  switch (r->reportKind) {
    case kViewKindMedicalReport:
      return has_text(file, ind, IND_MEDICAL) || has_text(file, ind, IND_DEATH_CAUSE);
    case kViewKindAddressReport: {
      int none = 0;
      const std::uint32_t owner = Ind_FindAddressOwner(file, ind, &none, 0);
      if (none != 0 || owner == 0) return false;
      // The cells read the individual in value[0], so the owner's name and address are shown;
      // value[1] keeps the member who led to that owner.
      row->value[0] = owner;
      row->value[1] = ind;
      return true;
    }
    case kViewKindBirthdaysReport:
      return birthday_row(r, file, ind);
    case kViewKindIndividualOrdinancesReport:
      return lds_row(r, file, ind);
    default:
      return true;
  }
}

// ---- The custom report's value cycles ----

std::uint16_t value_count(FamilyFile* file, std::uint32_t ind, const ColColumn& c) {
  const std::uint16_t n = Fact_ValueCount(file, ind, Ind_GetPreferredMarriage(file, ind), c.code);
  // At least 1, so that a fact without values still has a first cycle, and at most 1000.
  return std::min<std::uint16_t>(std::max<std::uint16_t>(n, 1), kMostValues);
}

// The index counts from 1, as ColColumn::index does.
bool value_empty(FamilyFile* file, std::uint32_t ind, const ColColumn& c, std::uint16_t index) {
  const char* t = field_text(file, ind, Ind_GetPreferredMarriage(file, ind), c.code, c.format, 0, 0,
                             index - 1u);
  return t == nullptr || t[0] == 0;
}

// The next cycle's value indexes: each fact's chain of columns moves on together, past values
// that every part of the fact leaves empty.
void advance_cycle(ColReportState* r, FamilyFile* file, std::uint32_t ind) {
  for (int c = r->columnCount - 1; c >= 0; --c) {
    ColColumn& col = r->columns[c];
    // A column that shows a single value takes no part in the cycles; common_cell decides by the
    // row's cycle number whether to show it.
    if (col.single != 0) {
      ++col.index;
      continue;
    }
    // Only the first column of a chain moves it.
    bool first = true;
    // Follows the ring once round. With columns 2 and 5 in one ring, column 5 meets 2 and leaves
    // the step to it, so the pair moves once and not twice.
    for (std::uint16_t k = col.link; k != c; k = r->columns[k].link) {
      if (k < c) first = false;
    }
    if (!first) continue;
    // Steps the whole ring until one part has text or all parts are past their counts. If a date
    // and a place column have three values each and the second is empty in both, their index goes
    // from 1 to 3.
    for (;;) {
      bool any_left = false, all_empty = true;
      std::uint16_t k = static_cast<std::uint16_t>(c);
      do {
        ColColumn& part = r->columns[k];
        // A part with fewer values than the others runs past its count here; its cell then stays
        // blank while the rest go on.
        ++part.index;
        if (part.index <= part.count) {
          any_left = true;
          if (!value_empty(file, ind, part, part.index)) all_empty = false;
        }
        k = part.link;
      } while (k != c);
      if (!any_left || !all_empty) break;
    }
  }
}

// The column states of a member's cycle, computed from the first cycle when another member or an
// earlier cycle is asked for.
void cycle_state(ColReportState* r, std::uint32_t ind, std::uint32_t cycle) {
  FamilyFile* file = ColReport_File(r);
  // A cycle of 0 marks the state as not valid; load_columns and ListReport_PrepareColumns set it
  // whenever the columns or their rings change.
  if (r->cycleOwner != ind || cycle < r->cycle || r->cycle == 0) {
    for (std::uint16_t c = 0; c < r->columnCount; ++c) {
      ColColumn& col = r->columns[c];
      col.count = col.single != 0 ? 1 : value_count(file, ind, col);
      col.index = 1;
    }
    r->cycleOwner = ind;
    r->cycle = 1;
  }
  while (r->cycle < cycle) {
    advance_cycle(r, file, ind);
    ++r->cycle;
  }
}

bool has_cycle(ColReportState* r, std::uint32_t ind, std::uint32_t cycle) {
  // The first cycle exists for each member, even one whose columns are all empty.
  if (cycle <= 1) return true;
  // This moves the columns' shared state to the cycle asked about, even when the answer is no;
  // common_cell therefore sets the state again for its own row.
  cycle_state(r, ind, cycle);
  for (std::uint16_t c = 0; c < r->columnCount; ++c) {
    const ColColumn& col = r->columns[c];
    // Only a column that cycles and has more than one value can call for another row.
    if (col.single == 0 && col.count > 1 && col.index <= col.count) return true;
  }
  return false;
}

// ---- Row iteration ----

void next_member_row(ReportTable* t, ReportRow* row) {
  ColReportState* r = rec(t);
  FamilyFile* file = ColReport_File(r);
  if (file == nullptr) {
    *row = ReportRow{};
    return;
  }
  // The custom list stays with a member while a further cycle has a value; the other kinds give at
  // most one row for each position.
  if (r->reportKind == kViewKindCustomListReport && row->value[0] != 0 &&
      has_cycle(r, row->value[0], row->value[3] + 1)) {
    ++row->value[3];
    ++row->value[4];
    return;
  }
  // An all-zero row asks for the first member; otherwise the search goes on after the last
  // position, passing members that give no row.
  std::uint32_t position = row->value[0] == 0 && row->value[4] == 0 ? 0 : row->value[2] + 1;
  for (;; ++position) {
    int kind = 0;
    const std::uint32_t ind = member_at(r, position, &kind);
    if (ind == 0) {
      *row = ReportRow{};
      return;
    }
    // Alias entries are passed over, so an individual is not listed again under another name.
    if (kind != 0) continue;
    if (member_row(r, file, ind, row)) {
      row->value[2] = position;
      row->value[3] = 1;
      // The running number counts rows given, not positions, so members passed over leave no gaps
      // in it.
      ++row->value[4];
      return;
    }
  }
}

// Here value[2] is the place in the marriages array and value[3] the marriage itself, which
// marriage_cell reads; value[0] and value[1] hold the partners.
void next_marriage_row(ReportTable* t, ReportRow* row) {
  ColReportState* r = rec(t);
  FamilyFile* file = ColReport_File(r);
  std::uint32_t position = row->value[0] == 0 && row->value[4] == 0 ? 0 : row->value[2] + 1;
  for (; file != nullptr && position < r->marriageCount; ++position) {
    const std::uint32_t mrg = r->marriages[position];
    if (r->reportKind == kViewKindMarriageSealingsReport) {
      // The sealings report keeps a marriage while its MRG_DATE_0 or its chosen fact has no date;
      // with no fact chosen, only the first test counts.
      const bool open =
          empty_date(Mrg_GetFactDate(file, mrg, MRG_DATE_0)) ||
          (r->factTypes[0] != 0 && empty_date(Mrg_GetFactDate(file, mrg, r->factTypes[0])));
      if (!open) continue;
    }
    const std::uint32_t husband = Mrg_GetHusband(file, mrg), wife = Mrg_GetWife(file, mrg);
    // is_row tests value[0], so the wife moves there when there is no husband and the row still
    // counts.
    row->value[0] = husband != 0 ? husband : wife;
    row->value[1] = husband != 0 ? wife : 0;
    row->value[2] = position;
    row->value[3] = mrg;
    ++row->value[4];
    return;
  }
  *row = ReportRow{};
}

bool is_row(ReportTable*, const ReportRow* row) { return row->value[0] != 0; }

void reset_row(ReportTable*, ReportRow* row) { *row = ReportRow{}; }

// ---- Cells ----

std::int32_t name_format_of(const ColColumn& c, int shrink) {
  const std::int32_t format = c.format != 0 ? c.format : kNameFormatDefault;
  return shrink > 0 ? NameFormat_Step(format, static_cast<std::uint16_t>(shrink), 0, nullptr)
                    : format;
}

std::uint32_t date_format_of(FamilyFile* file, int shrink) {
  const DateFormatWord format = Prefs_GetDateFormat(file);
  return shrink > 0 ? DateNewFormat(format, static_cast<std::uint16_t>(shrink), 0, nullptr)
                    : format;
}

// The format word depends on the kind of value: names carry the column's format, dates pass 0
// until shrinking is asked for, and the citation list has one word for manual widths and another
// for automatic ones.
std::uint32_t format_of(FamilyFile* file, const ColColumn& c, int shrink, bool manual) {
  switch (c.valueType) {
    case kValuePersonalName:
      return static_cast<std::uint32_t>(name_format_of(c, shrink));
    case kValueDate:
      return shrink > 0 ? date_format_of(file, shrink) : 0;
    case kValueCitationList:
      return manual ? 0x800 : 0xC00;
    default:
      return 0;
  }
}

std::uint32_t name_flags_of(const ColColumn& c) {
  std::uint32_t flags = 0;
  if ((c.flags & kItemNameStyle2) != 0) flags |= 2;
  if ((c.flags & kItemNameStyle1) != 0) flags |= 1;
  return flags;
}

void common_cell(ColReportState* r, const ReportRow& row, std::uint16_t column, int shrink,
                 char* out) {
  out[0] = 0;
  FamilyFile* file = ColReport_File(r);
  if (file == nullptr || column == 0 || column > r->columnCount || row.value[0] == 0) return;
  const ColColumn& c = r->columns[column - 1];
  const std::uint32_t ind = row.value[0];
  // Only a field that is not the individual's own reads the preferred marriage, and only a
  // citation list's format depends on the manual widths: every cell of every row comes here.
  const std::uint32_t mrg = c.individualField != 0 ? 0 : Ind_GetPreferredMarriage(file, ind);
  const bool manual = c.valueType == kValueCitationList && setting(r, kStyleKeyManualWidths) != 0;
  std::uint32_t value_index = 0;
  if (r->reportKind == kViewKindCustomListReport) {
    // Cells may be asked for out of row order, so the columns are first brought to this row's
    // cycle.
    cycle_state(r, ind, std::max<std::uint32_t>(row.value[3], 1));
    if (c.single != 0) {
      // A field shown once appears on the member's first row only; on the rows of later cycles its
      // cell is blank.
      if (row.value[3] > 1) return;
    } else {
      if (c.index > c.count) return;
      // With several values each is led by its number, as in "2: ", and the number is the value's
      // own, so an empty value that was passed over leaves a gap. A lone value gets no number.
      if (c.count > 1) {
        char number[16];
        std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(c.index));
        append(out, kColRowText, number);
        append(out, kColRowText, ": ");
      }
      value_index = c.index - 1u;
    }
  }
  const char* text =
      field_text(file, ind, mrg, c.code, format_of(file, c, shrink, manual), name_flags_of(c),
                 (c.flags & kItemPreferAka) != 0 ? 1 : 0, value_index);
  // Appended and not put, because a value's number may already stand in the cell.
  append(out, kColRowText, text);
  if (c.code == IND_NAME && (text == nullptr || text[0] == 0)) {
    append(out, kColRowText, String_Load(kStrNoName));
  }
}

void person_name(FamilyFile* file, std::uint32_t ind, int shrink, char* out) {
  const std::int32_t format =
      shrink > 0
          ? NameFormat_Step(kNameFormatDefault, static_cast<std::uint16_t>(shrink), 0, nullptr)
          : kNameFormatDefault;
  const char* name = ind != 0 ? Ind_FormatName(file, ind, 0, format, 0, 0) : "";
  if (name == nullptr || name[0] == 0) name = String_Load(kStrNoName);
  append(out, kColRowText, name);
}

void marriage_cell(ColReportState* r, const ReportRow& row, std::uint16_t column, int shrink,
                   char* out) {
  out[0] = 0;
  FamilyFile* file = ColReport_File(r);
  if (file == nullptr || row.value[0] == 0 || column == 0 || column > r->columnCount) return;
  const std::uint32_t mrg = row.value[3];
  const ColColumn& c = r->columns[column - 1];
  if (column > 4) {
    common_cell(r, row, column, shrink, out);
    return;
  }
  // The field code picks the partner, not the column's place, so the names stay right when the
  // settings order the columns differently.
  if (c.code == MRG_HUSBAND || c.code == MRG_WIFE) {
    person_name(file, c.code == MRG_HUSBAND ? Mrg_GetHusband(file, mrg) : Mrg_GetWife(file, mrg),
                shrink, out);
    return;
  }
  const std::uint32_t format = c.valueType == kValueDate ? date_format_of(file, shrink) : 16;
  append(out, kColRowText, field_text(file, 0, mrg, c.code, format, 0, 0, 0));
}

// Shows the years reached at the next birthday: 41 full years give 42. A birth date that is not
// before today leaves the cell blank, and 120 is the highest number shown.
void age_cell(ColReportState* r, const ReportRow& row, char* out) {
  out[0] = 0;
  FamilyFile* file = ColReport_File(r);
  const PackedDate birth = Ind_GetFactDate(file, row.value[0], IND_DATE_0);
  if (DateCompare(birth, r->today) >= 0) return;
  const std::int16_t age = DateDeltaYears(birth, r->today);
  if (age < 0 || static_cast<std::uint32_t>(age) + 1 > kMaxAge) return;
  std::snprintf(out, 16, "%u", static_cast<unsigned>(age + 1));
}

// Parents, one per line, with the member's relationship to each on the matching line.
void parentage_cell(ColReportState* r, const ReportRow& row, bool relationships, char* out) {
  out[0] = 0;
  FamilyFile* file = ColReport_File(r);
  const std::uint32_t ind = row.value[0];
  const std::uint32_t families = std::min(Ind_CountParents(file, ind), kMostParents);
  bool first = true;
  for (std::uint32_t p = 1; p <= families; ++p) {
    const std::uint32_t family = Ind_GetLink(file, ind, IND_PARENTS_MARRIAGES, p);
    // A link that does not lead to a marriage record is passed over, so a bad link costs its own
    // lines and not the whole cell.
    if (family == 0 || !Rec_IsMarriage(file, family)) continue;
    const unsigned codes[2] = {MRG_HUSBAND, MRG_WIFE};
    const unsigned relation[2] = {IND_PARENTAGES_1, IND_PARENTAGES_2};
    for (int s = 0; s < 2; ++s) {
      const std::uint32_t parent =
          codes[s] == MRG_HUSBAND ? Mrg_GetHusband(file, family) : Mrg_GetWife(file, family);
      // A missing parent takes no line, not even an empty one, in both columns.
      if (parent == 0) continue;
      if (!first) append(out, kColRowText, "\r\n");
      first = false;
      if (relationships) {
        append(out, kColRowText,
               FldValue_ParentageText(static_cast<int>(Ind_GetParentage(file, ind, relation[s], p)),
                                      1));
      } else {
        append(out, kColRowText, Ind_FormatName(file, parent, 0, kNameFormatDefault, 0, 0));
      }
    }
  }
}

// Bridges the table's callback to ColReport_CellText, which makes the same text from the report
// alone, without a table.
int cell_text(ReportTable* t, ReportRow* row, std::uint16_t column, int shrink, char* out) {
  ColReport_CellText(rec(t), *row, column, shrink, out);
  return 1;
}

// ---- Set-up of the table ----

// The items' fields when the settings name none.
void default_items(ColReportState* r, std::uint32_t* codes, int* count) {
  switch (r->reportKind) {
    case kViewKindMarriageReport:
      codes[0] = MRG_HUSBAND, codes[1] = MRG_WIFE, codes[2] = MRG_DATE_0, *count = 3;
      return;
    case kViewKindMarriageSealingsReport:
      codes[0] = MRG_HUSBAND, codes[1] = MRG_WIFE, codes[2] = MRG_DATE_0, *count = 3;
      // A type of 0 means that no fact is chosen, so the report then has three columns and not
      // four.
      if (r->factTypes[0] != 0) codes[(*count)++] = r->factTypes[0];
      return;
    case kViewKindMedicalReport:
      codes[0] = IND_NAME, codes[1] = IND_MEDICAL, codes[2] = IND_DEATH_CAUSE, *count = 3;
      return;
    case kViewKindAddressReport:
      codes[0] = IND_NAME, codes[1] = IND_ADDR_MULTILINE, *count = 2;
      return;
    case kViewKindBirthdaysReport:
      codes[0] = IND_NAME, codes[1] = IND_DATE_0, codes[2] = IND_AGEATNEXTBDAY, *count = 3;
      return;
    case kViewKindParentageReport:
      codes[0] = IND_NAME, codes[1] = IND_PARENT_MULTILINE, codes[2] = IND_PRNTREL_MULTILINE;
      *count = 3;
      return;
    case kViewKindIndividualOrdinancesReport:
      codes[0] = IND_NAME, codes[1] = IND_DATE_0, codes[2] = IND_DATE_1, *count = 3;
      // Each fact chosen adds a column after the three fixed ones, in the order of factTypes.
      for (std::uint32_t type : r->factTypes) {
        if (type != 0) codes[(*count)++] = type;
      }
      return;
    default:
      codes[0] = IND_NAME, codes[1] = IND_DATE_0, codes[2] = IND_DATE_1, *count = 3;
      return;
  }
}

// Turns the view's items into the report's columns, one for one. The defaults come in only when
// the settings left no items at all.
void load_columns(ColReportState* r) {
  ViewState* v = &r->head;
  View_LoadItems(v, 0);
  if (v->items.count == 0) {
    std::uint32_t codes[8];
    int count = 0;
    default_items(r, codes, &count);
    View_UseItemList(v, codes, count);
  }
  FamilyFile* file = ColReport_File(r);
  void* old = r->columns;
  Huge_Free(&old);
  r->columnCount = v->items.count;
  // Room for at least one column is asked for, so a view without items does not lead to a request
  // for 0 bytes.
  r->columns = static_cast<ColColumn*>(
      Huge_Alloc(sizeof(ColColumn) * std::max<std::uint16_t>(r->columnCount, 1), kErrAlloc));
  for (std::uint16_t c = 0; c < r->columnCount; ++c) {
    // Item numbers count from 1 and columns from 0.
    const ViewItem* item = View_GetItem(v, c + 1u);
    ColColumn& col = r->columns[c];
    col.code = item->FieldCode;
    col.flags = item->Flags;
    col.format = item->Format;
    col.format2 = item->Format2;
    col.single = (item->Flags & kItemEachValue) != 0 ? 0 : 1;
    // Each column starts as a ring of its own; ListReport_PrepareColumns joins those that show
    // parts of one fact.
    col.link = c;
    col.valueType = static_cast<std::uint16_t>(Field_GetValueType(file, col.code));
    col.individualField = Field_GetRecordClass(file, col.code) == kRecordClassIndividual ? 1 : 0;
  }
  // The counts and indexes belonged to the old columns, so the next cycle_state has to work them
  // out anew.
  r->cycleOwner = 0;
  r->cycle = 0;
}

// One such column is enough to make configure wrap the cells of the whole table.
bool multi_line_field(FamilyFile* file, std::uint32_t code) {
  if (code == IND_MEDICAL || code == IND_MEDICAL_SOURCE || code == IND_DEATH_CAUSE_SOURCE ||
      code == IND_NAME_SOURCE) {
    return true;
  }
  return Field_IsCustom(file, code) && Field_GetValueType(file, code) == kValueCitationList;
}

// The group's order for a sort setting: by name, by birth date or as stored.
int group_order(std::uint32_t sort_by, bool ascending) {
  if (sort_by == 1) return ascending ? kGroupByName : kGroupByNameDown;
  if (sort_by == 8) return ascending ? kGroupByBirth : kGroupByBirthDown;
  return kGroupStored;
}

// Holds the slots of the custom order: custom_sort makes it MultiSort's context and fills it, and
// member_at reads it back through MultiSort_Slot.
PagedArray g_sort_array;

const ColColumn* first_name_column(ColReportState* r) {
  for (std::uint16_t c = 0; c < r->columnCount; ++c) {
    if (r->columns[c].valueType == kValuePersonalName) return &r->columns[c];
  }
  return nullptr;
}

// Uses one of the group's own orders where that gives the wanted result, and builds and sorts an
// array of members only for the other choices. The columns must be loaded, since the name format
// comes from the first name column.
void custom_sort(ColReportState* r, FamilyFile* file) {
  MultiSortKeyEntry keys[2]{};
  const ColColumn* name = first_name_column(r);
  const std::uint32_t name_format = name != nullptr && name->format != 0 ? name->format : 15;
  const std::uint32_t married = name != nullptr && (name->flags & kItemNameStyle2) != 0 ? 1 : 0;
  if (Style_GetArray56(file, r->head.styleSet, 0, 0, kStyleKeyCustomSort, keys, 0, 2) == 0) {
    keys[0] = MultiSortKeyEntry{1, name_format, married, 1, {}};
    keys[1] = keys[0];
  }
  // Cleared first, so that the early returns below leave the rows reading from the group.
  r->customOrder = 0;
  const bool one_key = keys[1].field == 0;
  if (keys[0].field == 0) {
    Group_SetSort(file, r->group, kGroupStored);
    return;
  }
  // The group's name order serves only when the married name style is off; with it on, the names
  // have to be sorted as keys.
  if (one_key && keys[0].field == IND_NAME && married == 0) {
    Group_SetSort(file, r->group, keys[0].ascending != 0 ? kGroupByName : kGroupByNameDown);
    return;
  }
  if (one_key && keys[0].field == IND_DATE_0) {
    Group_SetSort(file, r->group, keys[0].ascending != 0 ? kGroupByBirth : kGroupByBirthDown);
    return;
  }
  // Any other choice: every member in name order, sorted on the keys.
  MultiSort_Release();
  MultiSort_SetContext(&g_sort_array);
  PagedArray_Init(&g_sort_array, sizeof(MultiSortSlot));
  if (r->group != kGroupEverybody) Group_SetSort(file, r->group, kGroupByName);
  const std::uint32_t count = Group_GetCount(file, r->group);
  // Counts the slots really filled. Should the group end before its count, the sort and
  // customCount cover only these.
  std::uint32_t n = 0;
  for (std::uint32_t p = 0; p < count; ++p) {
    int kind = 0;
    const std::uint32_t ind = Group_GetAt(file, r->group, p, &kind);
    if (ind == 0) break;
    *MultiSort_Slot(n++) = MultiSortSlot{ind, static_cast<std::uint32_t>(kind)};
  }
  // Name keys take the format and married style of the column, so that the rows are sorted by the
  // names as they are shown.
  for (MultiSortKeyEntry& key : keys) {
    if (Field_GetValueType(file, key.field) == kValuePersonalName) {
      key.nameFormat = name_format;
      key.marriedName = married;
    }
  }
  // The result is kept in the record; the rows are set up from the array whatever it says.
  r->sortError = MultiSort_Sort(file, n, keys, one_key ? 1 : 2);
  MultiSort_Count(n, 1);
  // Set only once the array is filled and sorted, because from here on member_at reads the slots
  // and no longer the group.
  r->customOrder = 1;
  r->customCount = n;
}

}  // namespace

// Sends each cell to the routine that makes it. The column numbers tested here match the order in
// default_items, such as the age in the third birthday column, so the two must change together.
void ColReport_CellText(ColReportState* r, const ReportRow& row, std::uint16_t column, int shrink,
                        char* out) {
  out[0] = 0;
  if (row.value[0] == 0 || ColReport_File(r) == nullptr) return;
  const int kind = r->reportKind;
  if (is_marriage_kind(kind) && column <= 4) {
    marriage_cell(r, row, column, shrink, out);
  } else if (kind == kViewKindBirthdaysReport && column == 3) {
    age_cell(r, row, out);
  } else if (kind == kViewKindParentageReport && (column == 2 || column == 3)) {
    parentage_cell(r, row, column == 3, out);
  } else {
    common_cell(r, row, column, shrink, out);
  }
}

// The old table goes before the new columns are loaded, and the columns come before the new table,
// which needs their number.
void ListReport_Create(ColReportState* r) {
  if (r->freeTable != nullptr) r->freeTable(r);
  ReportTable_Free(r->table);
  r->table = nullptr;
  load_columns(r);
  r->table = ReportTable_New(&r->head, kReportColumns, r->columnCount, kColRowText + 1);
}

// Clears the pointer and the count together, so that it can run again on an emptied record.
void ListReport_Free(ColReportState* r) {
  void* columns = r->columns;
  Huge_Free(&columns);
  r->columns = nullptr;
  r->columnCount = 0;
  r->cycleOwner = 0;
  r->cycle = 0;
}

namespace {

// Fills in the table that createTable has just made. It reads r->columns by the table's column
// numbers, so both must come from the same load.
void configure(ColReportState* r, bool fact_report) {
  ReportTable* t = r->table;
  FamilyFile* file = ColReport_File(r);
  ViewState* v = &r->head;
  t->owner = r;
  t->reportKind = r->reportKind;
  t->file = file;
  t->cb.NextRow = is_marriage_kind(r->reportKind) ? next_marriage_row : next_member_row;
  t->cb.ResetRow = reset_row;
  t->cb.IsRow = is_row;
  t->headingEveryPage = setting(r, kStyleKeyEveryPage) != 0 ? 1 : 0;
  t->headsGap = 480;
  t->headingGap = 1200;
  ColReport_SetTitleFormat(r);
  // How many rows there are is known only by walking them, as members are tested one at a time.
  t->rowCount = 0;
  const ViewItem* heads = View_GetItem(v, kItemTitle);
  const ViewItem* cells = View_GetItem(v, kItemNumberBlock);
  const bool manual = setting(r, kStyleKeyManualWidths) != 0;
  const std::int32_t page = static_cast<std::int32_t>(v->bodyWidth);
  bool multi = fact_report;
  for (std::uint16_t c = 0; c < t->columnCount; ++c) {
    ReportColumn& column = t->columns[c];
    const ColColumn& col = r->columns[c];
    column.CellText = cell_text;
    column.columnId = static_cast<std::uint16_t>(c + 1);
    column.defaultFont = cells->Font;
    column.defaultStyleA = static_cast<std::int32_t>(cells->TextColor);
    column.defaultStyleB = static_cast<std::int32_t>(cells->Align);
    if (manual) {
      // Widths and spacings are stored under their base key plus the column number from 1, so the
      // third column reads base + 3. The last column gets no space after it.
      column.width = inches(r, kStyleKeyColumnWidth + c + 1u, page);
      column.spaceAfter =
          c + 1 < t->columnCount ? inches(r, kStyleKeyColumnSpacing + c + 1u, page) : 0;
    } else {
      column.spaceBefore = c == 0 ? 0 : kAutoGap;
    }
    const char* head = Fact_LabelText(file, 0, 0, col.code, 5, 0, 0, 0, 0);
    ReportColumn_SetHead(&column, head != nullptr ? head : "");
    if (multi_line_field(file, col.code)) multi = true;
  }
  (void)heads;
  t->fixedWidths = manual ? 1 : 0;
  // Fact reports and tables with a multi-line field wrap their cells, up to 99 lines, and then
  // have the row sizes kept.
  if (multi) {
    t->wrapCells = 1;
    t->maximumLines = kMultiLines;
    ColReport_KeepRowSizes(r);
  }
}

// Drops a custom order as well, or member_at would go on reading the sorted slots and not the
// group.
void apply_group_sort(ColReportState* r, FamilyFile* file) {
  const std::uint32_t sort_by = setting(r, kStyleKeySortField);
  const bool ascending = setting(r, kStyleKeySortDirection) != 0;
  r->customOrder = 0;
  Group_SetSort(file, r->group, group_order(sort_by, ascending));
}

void read_group(ColReportState* r) {
  const std::uint32_t group = setting(r, kStyleKeyGroup);
  // A stored 0 means that no group was chosen, and the report then covers everybody.
  r->group = group == 0 ? kGroupEverybody : group;
}

}  // namespace

// Puts the group into the report's order again from the current settings, leaving the table and
// its columns alone.
void ListReport_SortGroup(ColReportState* r) {
  FamilyFile* file = ColReport_File(r);
  if (file == nullptr) return;
  read_group(r);
  apply_group_sort(r, file);
}

void ListReport_Build(ColReportState* r) {
  FamilyFile* file = ColReport_File(r);
  // Runs before the test for a file, so there is a table in either case, and before the sort,
  // which looks for the name column among the columns loaded here.
  r->createTable(r);
  if (file == nullptr) return;
  read_group(r);
  r->sortError = 0;
  if (r->reportKind == kViewKindCustomListReport) {
    custom_sort(r, file);
  } else if (r->reportKind != kViewKindAlternateFactsReport) {
    apply_group_sort(r, file);
  }
  configure(r, false);
}

// Takes the plain group order, and by passing true to configure wraps the cells whatever the
// columns hold.
void FactReport_Build(ColReportState* r) {
  FamilyFile* file = ColReport_File(r);
  r->createTable(r);
  if (file == nullptr) return;
  read_group(r);
  apply_group_sort(r, file);
  configure(r, true);
}

void ListReport_PrepareColumns(ColReportState* r) {
  FamilyFile* file = ColReport_File(r);
  if (file == nullptr || r->columns == nullptr) return;
  // Columns that hold parts of one fact, all values each, cycle together: a ring over them.
  for (std::uint16_t c = 0; c < r->columnCount; ++c) r->columns[c].link = c;
  for (std::uint16_t c = 0; c < r->columnCount; ++c) {
    ColColumn& col = r->columns[c];
    if (col.single != 0) continue;
    // The code of a fact's date part serves as the fact's identity: columns that show different
    // parts of it get the same code here. A column without such a part stays alone.
    const FIELDCODE fact = Field_CustomPart(file, static_cast<FIELDCODE>(col.code), kValueDate);
    if (fact == kNoSuchFact) continue;
    // Looks back for the nearest earlier column of the fact. With columns 0, 2 and 3, column 2
    // first makes the ring 0, 2, 0; then 3 goes in after 2, giving 0, 2, 3, 0.
    for (int p = c - 1; p >= 0; --p) {
      ColColumn& prev = r->columns[p];
      if (prev.single != 0) continue;
      if (Field_CustomPart(file, static_cast<FIELDCODE>(prev.code), kValueDate) != fact) continue;
      // Put c into p's ring, after p.
      col.link = prev.link;
      prev.link = c;
      break;
    }
  }
  // Indexes counted with the old rings no longer hold, so the next cell starts from the first
  // cycle.
  r->cycleOwner = 0;
  r->cycle = 0;
}

// ---- Marriage reports ----

void MarriageReport_Create(ColReportState* r) {
  // Comes first because it runs the record's freeTable, which may release an earlier marriage
  // list; the new list must not exist yet.
  ListReport_Create(r);
  r->marriageCapacity = kListGrowth;
  r->marriageCount = 0;
  r->marriages =
      static_cast<std::uint32_t*>(Huge_Alloc(sizeof(std::uint32_t) * kListGrowth, kErrAlloc));
}

void MarriageReport_Free(ColReportState* r) {
  void* list = r->marriages;
  Huge_Free(&list);
  r->marriages = nullptr;
  r->marriageCount = r->marriageCapacity = 0;
  ListReport_Free(r);
}

namespace {

struct MarriageSort {
  ColReportState* record;
};

std::uint32_t sort_marriage(void* data, std::uint32_t row) {
  return static_cast<MarriageSort*>(data)->record->marriages[row];
}

// The sort knows only row numbers, so the marriages are exchanged in the record's own array, and
// sort_marriage then reads them from their new places.
void swap_marriages(void* data, std::uint32_t a, std::uint32_t b) {
  std::uint32_t* list = static_cast<MarriageSort*>(data)->record->marriages;
  std::swap(list[a], list[b]);
}

// Appends to the list createTable has emptied, then sorts it in place. A sort setting of 0 leaves
// the marriages in block order.
void collect_marriages(ColReportState* r, FamilyFile* file) {
  const std::uint32_t blocks = Block_GetCount(file);
  for (std::uint32_t block = 1; block < blocks; ++block) {
    if (!Rec_IsMarriage(file, block)) continue;
    // Marriages with only one partner on record are left out, so the list holds couples only.
    if (Mrg_GetHusband(file, block) == 0 || Mrg_GetWife(file, block) == 0) continue;
    // Grows by 256 entries when full: the 257th marriage takes the room from 256 to 512. The array
    // may move, so it is reached through the record each time.
    if (r->marriageCount == r->marriageCapacity) {
      r->marriageCapacity += kListGrowth;
      r->marriages = static_cast<std::uint32_t*>(
          Huge_ReAlloc(r->marriages, sizeof(std::uint32_t) * r->marriageCapacity, kErrGrow));
    }
    r->marriages[r->marriageCount++] = block;
  }
  const std::uint32_t sort_by = setting(r, kStyleKeySortField);
  if (r->marriageCount < 2 || sort_by == 0) return;
  const std::uint32_t ascending = setting(r, kStyleKeySortDirection) != 0 ? 1 : 0;
  SortKey keys[3];
  // Setting 8 sorts by date and settles equal dates by the names, always ascending. Other settings
  // sort both names in the chosen direction and settle ties by ascending date.
  if (sort_by == 8) {
    keys[0] = SortKey{MRG_DATE_0, 15, 0, ascending, 0};
    keys[1] = SortKey{MRG_HUSBAND, 15, 0, 1, 1};
    keys[2] = SortKey{MRG_WIFE, 15, 0, 1, 1};
  } else {
    keys[0] = SortKey{MRG_HUSBAND, 15, 0, ascending, 1};
    keys[1] = SortKey{MRG_WIFE, 15, 0, ascending, 1};
    keys[2] = SortKey{MRG_DATE_0, 15, 0, 1, 0};
  }
  MarriageSort data{r};
  SortSpec spec{};
  spec.data = &data;
  spec.file = file;
  spec.key_count = 3;
  spec.keys = keys;
  spec.marriage_of = sort_marriage;
  spec.swap = swap_marriages;
  Sort_Records(&spec, r->marriageCount);
}

}  // namespace

// The list has to be new and empty before collect_marriages adds to it, so createTable runs first.
void MarriageReport_Build(ColReportState* r) {
  FamilyFile* file = ColReport_File(r);
  r->createTable(r);
  if (file == nullptr) return;
  read_group(r);
  collect_marriages(r, file);
  configure(r, false);
  // A hit on a row may select either partner.
  r->table->companionFromRow = 1;
}
