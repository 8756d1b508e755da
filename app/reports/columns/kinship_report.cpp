// The kinship reports: every relative of the current individual with the relationship in words,
// one row per path the pedigree walk found (an individual reached by two paths is listed twice,
// his name on the first row only), with the civil and canon degrees of blood relationship
// (kind 6) or the birth date (kind 24).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/names/prefs_locale.h"
#include "app/names/style_access.h"
#include "app/records/fact_display.h"
#include "app/records/field_text.h"
#include "app/records/ind_flags.h"
#include "app/records/name_index.h"
#include "app/relationship/number_text.h"
#include "app/relationship/relationship_code.h"
#include "app/reports/columns/col_report.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/change_count.h"
#include "app/store/family_file.h"
#include "app/trees/pedigree/relatives.h"
#include "app/views/boxes/view_items.h"
#include "app/views/window/view_window.h"
#include "wrapper/date_format.h"
#include "wrapper/error.h"
#include "wrapper/string_res.h"

namespace {

constexpr unsigned kStrHeadName = 6066;
constexpr unsigned kStrHeadRelationship = 6067;
constexpr unsigned kStrHeadCivil = 6068;
constexpr unsigned kStrHeadCanon = 6069;
constexpr unsigned kStrHeadBirth = 6070;
constexpr std::int32_t kColumnGap = 1200;
constexpr int kMarkedView = 1;
constexpr int kNameFormat = 15;
constexpr int kRootNameFormat = 31;
// The relatives' marked list is read through this many paths of one relative at most.
constexpr std::uint32_t kMostPaths = 4096;

// Works only once t->owner is set, which Kinship_Build does right after making the table.
ColReportState* kin_rec(ReportTable* t) { return static_cast<ColReportState*>(t->owner); }

std::uint32_t root_of(const ColReportState* r) {
  return r->head.owner != nullptr ? r->head.owner->current_ind : 0;
}

// The k-th (from 1) path the walk recorded for the relative; null when there is none.
const PedVisit* path_of(FamilyFile* file, std::uint32_t relative, std::uint32_t k) {
  // Each call starts again from the relative's first visit and steps k times, handing the last
  // visit back to find the next one. With k of 0 the answer is null.
  const PedVisit* v = nullptr;
  for (std::uint32_t n = 0; n < k; ++n) {
    v = PedWalk_FindVisit(file, relative, v);
    if (v == nullptr) return nullptr;
  }
  return v;
}

// A row holds the relative in value[0], the position in the marked list in value[2], the path's
// number from 1 in value[3] and a running row number in value[4]. The table hands back the last
// row, and all the state of the iteration is in it.
void kin_next_row(ReportTable* t, ReportRow* row) {
  ColReportState* r = kin_rec(t);
  FamilyFile* file = ColReport_File(r);
  if (file == nullptr || r->walkCount == 0) {
    *row = ReportRow{};
    return;
  }
  // The relative stays while the walk has a further path: three paths give rows with value[3] of
  // 1, 2 and 3, and then the search goes on at value[2] + 1.
  if (row->value[0] != 0 && row->value[3] < kMostPaths &&
      path_of(file, row->value[0], row->value[3] + 1) != nullptr) {
    ++row->value[3];
    ++row->value[4];
    return;
  }
  // An all-zero row means the start of the list. Since the end is also answered with an all-zero
  // row, a caller has to stop when IsRow says no, or the rows begin again.
  std::uint32_t position = row->value[0] == 0 && row->value[4] == 0 ? 0 : row->value[2] + 1;
  for (; position < r->markedCount; ++position) {
    int kind = 0;
    const std::uint32_t relative = NameIndex_GetAt(file, position, kMarkedView, &kind);
    if (relative == 0 || kind != 0) continue;
    // A marked individual without a recorded visit has no path to put into words and gives no row.
    if (PedWalk_FindVisit(file, relative, nullptr) == nullptr) continue;
    row->value[0] = relative;
    row->value[1] = 0;
    row->value[2] = position;
    row->value[3] = 1;
    ++row->value[4];
    return;
  }
  *row = ReportRow{};
}

bool kin_is_row(ReportTable*, const ReportRow* row) { return row->value[0] != 0; }
void kin_reset_row(ReportTable*, ReportRow* row) { *row = ReportRow{}; }

// Copies at most kColRowText characters, so out needs one more for the closing zero; Kinship_Build
// makes the table with kColRowText + 1.
void kin_put(char* out, const char* text) {
  if (text == nullptr) text = "";
  const std::size_t n = strnlen(text, kColRowText);
  std::memcpy(out, text, n);
  out[n] = 0;
}

enum class KinColumn { kName, kRelationship, kCivil, kCanon, kBirth };

// Turns a column number, counted from 1, into its meaning for the report kind. Numbers past the
// end fall on the last column, but 0 would index before the array, so callers must keep it out.
KinColumn column_kind(int kind, std::uint16_t column) {
  if (kind == kViewKindKinshipReport) {
    constexpr KinColumn order[] = {KinColumn::kName, KinColumn::kRelationship, KinColumn::kCivil,
                                   KinColumn::kCanon};
    return order[std::min<std::uint16_t>(column, 4) - 1];
  }
  constexpr KinColumn order[] = {KinColumn::kName, KinColumn::kBirth, KinColumn::kRelationship};
  return order[std::min<std::uint16_t>(column, 3) - 1];
}

// Each early return leaves out as an empty string, so a row whose path is gone shows blank cells.
int kin_cell_text(ReportTable* t, ReportRow* row, std::uint16_t column, int shrink, char* out) {
  out[0] = 0;
  ColReportState* r = kin_rec(t);
  FamilyFile* file = ColReport_File(r);
  if (file == nullptr || row->value[0] == 0 || column == 0) return 1;
  const std::uint32_t relative = row->value[0];
  const PedVisit* v = path_of(file, relative, row->value[3]);
  if (v == nullptr) return 1;
  const bool first = row->value[3] == 1;
  const bool blood = Visit_Class(*v) == kVisitClassBlood;
  switch (column_kind(r->reportKind, column)) {
    case KinColumn::kName:
      if (first) kin_put(out, Ind_FormatName(file, relative, 0, kNameFormat, 0, 0));
      break;
    case KinColumn::kBirth:
      if (first) {
        kin_put(out,
                Fact_Text(file, relative, 0, 0, 0, IND_DATE_0, IND_DATE_0,
                          shrink > 0 ? DateNewFormat(Prefs_GetDateFormat(file),
                                                     static_cast<std::uint16_t>(shrink), 0, nullptr)
                                     : 0,
                          0, 0, 0, 0, 0, 0, 0, 0, 0));
      }
      break;
    case KinColumn::kRelationship: {
      const RelationPath path{v->id, v->up, v->down, v->flags};
      kin_put(out, Rel_DescribePath(file, r->kinshipRoot, path).c_str());
      break;
    }
    case KinColumn::kCivil:
      // The civil degree adds both legs of the path and the canon degree takes the longer one: up
      // 2 and down 1 give 3 and 2. Paths of another class than blood leave both cells blank.
      if (blood) Number_ToRoman(out, std::uint32_t{v->up} + v->down);
      break;
    case KinColumn::kCanon:
      if (blood) std::snprintf(out, 16, "%u", static_cast<unsigned>(std::max(v->up, v->down)));
      break;
  }
  return 1;
}

KinWalkOptions read_options(ColReportState* r, FamilyFile* file) {
  const auto get = [&](std::uint32_t key) {
    return Style_GetValue(file, r->head.styleSet, 0, 0, key);
  };
  KinWalkOptions o{};
  o.limit = get(kStyleKeyKinLimit);
  o.ancestors = static_cast<std::uint16_t>(get(kStyleKeyKinAncestors));
  o.descendants = static_cast<std::uint16_t>(get(kStyleKeyKinDescendants));
  o.cousins = static_cast<std::uint16_t>(get(kStyleKeyKinCousins));
  o.naturalOnly = get(kStyleKeyKinNatural);
  o.closestOnly = get(kStyleKeyKinClosest);
  return o;
}

// Decides whether an earlier walk may be used again; an option missing from this comparison could
// change without a new walk.
bool same(const KinWalkOptions& a, const KinWalkOptions& b) {
  return a.limit == b.limit && a.ancestors == b.ancestors && a.descendants == b.descendants &&
         a.cousins == b.cousins && a.naturalOnly == b.naturalOnly && a.closestOnly == b.closestOnly;
}

// PedWalk_Mark is given its limits as bytes, so a stored 300 goes in as 255; with the switch off,
// all three limits are 0.
std::uint8_t limit_of(const KinWalkOptions& o, std::uint16_t value) {
  return o.limit != 0 ? static_cast<std::uint8_t>(std::min<std::uint16_t>(value, 255)) : 0;
}

// Replaces the file's old lists and visits with those of a new walk. The counts go to 0 first, so
// an error on the way cannot leave old counts standing over freed lists.
void walk(ColReportState* r, FamilyFile* file, std::uint32_t root, const KinWalkOptions& o) {
  r->kinshipRoot = root;
  r->walkCount = 0;
  r->markedCount = 0;
  NameIndex_FreeLists(file);
  PedWalk_FreeHash(file);
  r->kinOptions = o;
  r->walkCount = PedWalk_Mark(file, root, limit_of(o, o.ancestors), limit_of(o, o.descendants),
                              limit_of(o, o.cousins), o.naturalOnly != 0, o.closestOnly != 0);
  // The marked list is made from the marks the walk has just set, so it is built after the walk
  // and counted after that.
  NameIndex_BuildMarkedList(file);
  r->markedCount = NameIndex_GetCount(file, kMarkedView);
  // Whatever the walk itself touched counts as seen: only later edits walk again.
  r->kinChangeCount = DB_ChangeCount(file);
  r->kinMode = DB_GetMode(file);
}

void heads(ColReportState* r, FamilyFile* file) {
  ReportTable* t = r->table;
  std::string relationship = String_Load(kStrHeadRelationship);
  // The root's name takes the place of the first %s in the heading; a heading without one is used
  // as it is.
  const std::size_t at = relationship.find("%s");
  if (at != std::string::npos) {
    const char* name =
        r->kinshipRoot != 0 ? Ind_FormatName(file, r->kinshipRoot, 0, kRootNameFormat, 0, 0) : "";
    relationship.replace(at, 2, name != nullptr ? name : "");
  }
  for (std::uint16_t c = 1; c <= t->columnCount; ++c) {
    const char* text = "";
    switch (column_kind(r->reportKind, c)) {
      case KinColumn::kName:
        text = String_Load(kStrHeadName);
        break;
      case KinColumn::kRelationship:
        text = relationship.c_str();
        break;
      case KinColumn::kCivil:
        text = String_Load(kStrHeadCivil);
        break;
      case KinColumn::kCanon:
        text = String_Load(kStrHeadCanon);
        break;
      case KinColumn::kBirth:
        text = String_Load(kStrHeadBirth);
        break;
    }
    ReportColumn_SetHead(&t->columns[c - 1], text);
  }
}

void kin_configure(ColReportState* r, FamilyFile* file) {
  ReportTable* t = r->table;
  t->owner = r;
  t->reportKind = r->reportKind;
  t->file = file;
  t->cb.NextRow = kin_next_row;
  t->cb.ResetRow = kin_reset_row;
  t->cb.IsRow = kin_is_row;
  // The count comes from the walk and not from the marked list, because a relative with two paths
  // takes two rows.
  t->rowCount = r->walkCount;
  t->headsGap = 480;
  t->headingGap = 1200;
  ColReport_SetTitleFormat(r);
  // The item supplies the font and colour of all columns, so Kinship_Build loads the view's items
  // before coming here.
  const ViewItem* cells = View_GetItem(&r->head, kItemNumberBlock);
  for (std::uint16_t c = 0; c < t->columnCount; ++c) {
    ReportColumn& column = t->columns[c];
    column.CellText = kin_cell_text;
    column.columnId = static_cast<std::uint16_t>(c + 1);
    column.defaultFont = cells->Font;
    column.defaultStyleA = static_cast<std::int32_t>(cells->TextColor);
    column.spaceBefore = c == 0 ? 0 : kColumnGap;
    column.spaceAfter = 0;
  }
  heads(r, file);
}

}  // namespace

// Makes a new table each time but walks the pedigree only when the last result no longer fits.
void Kinship_Build(ColReportState* r) {
  FamilyFile* file = ColReport_File(r);
  ReportTable_Free(r->table);
  r->table = nullptr;
  const std::uint16_t columns = r->reportKind == kViewKindKinshipReport ? 4 : 3;
  r->table = ReportTable_New(&r->head, kReportColumns, columns, kColRowText + 1);
  // The callbacks are set before the file is looked at: without a file the table still exists and
  // answers its first request with an empty row.
  r->table->owner = r;
  r->table->reportKind = r->reportKind;
  r->table->cb.NextRow = kin_next_row;
  r->table->cb.ResetRow = kin_reset_row;
  r->table->cb.IsRow = kin_is_row;
  if (file == nullptr) return;
  View_LoadItems(&r->head, 0);
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    const std::uint32_t root = root_of(r);
    if (root == 0) {
      // A walkCount of 0 also rules out reuse, so the next build with a root walks afresh.
      r->walkCount = 0;
      r->markedCount = 0;
      kin_configure(r, file);
      return;
    }
    const KinWalkOptions options = read_options(r, file);
    // The old walk stands only if root, options, change count and mode all agree; a walk that
    // found nothing is never reused.
    const bool reuse = root == r->kinshipRoot && r->walkCount != 0 &&
                       same(options, r->kinOptions) && DB_ChangeCount(file) == r->kinChangeCount &&
                       DB_GetMode(file) == r->kinMode;
    if (!reuse) walk(r, file, root, options);
    kin_configure(r, file);
  });
  if (code != 0) {
    // What the walk left is not a whole answer: no marks, no rows, and the view goes busy.
    Ind_ClearAllMarks(file);
    // Rebuilt after the marks are cleared, so that the list no longer holds relatives from the
    // broken walk.
    NameIndex_BuildMarkedList(file);
    r->kinshipRoot = 0;
    r->walkCount = 0;
    r->markedCount = 0;
    View_SetBusy(&r->head, true, false);
    // Comes last, since control does not return here: the report must already be in its empty
    // state when the error goes on to the outer frame.
    ErrorLongJmp(code);
  }
}

// The lists and the visits belong to the file, so they are freed only when there is one; the
// zeroed root and counts make a later build walk again.
void Kinship_Close(ColReportState* r) {
  FamilyFile* file = ColReport_File(r);
  r->kinshipRoot = 0;
  r->walkCount = 0;
  r->markedCount = 0;
  ReportTable_Free(r->table);
  r->table = nullptr;
  if (file != nullptr) {
    NameIndex_FreeLists(file);
    PedWalk_FreeHash(file);
  }
}
