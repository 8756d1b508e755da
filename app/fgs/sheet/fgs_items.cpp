// The first half of a build: the sections of the mode become items, each measured as it is
// added, and the columns of each standard page and each run of detail sections are placed.
#include <algorithm>
#include <cstring>
#include <vector>

#include "app/fgs/sheet/fgs_sheet.h"
#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/store/field_table.h"
#include "wrapper/wait_box.h"

namespace {

constexpr std::int32_t kGap = 120;
// Caps the free room placed between the first value column and the second label column, so that
// narrow columns stay near each other instead of spreading to the page's right edge.
constexpr std::int32_t kMaxValueGap = 2400;
constexpr std::int32_t kPictureRoom = 2520;
constexpr std::int32_t kLabelAllowance = 600;

// The layout alone picks the warning: any column trouble under ldsLayout is reported as
// kFgsWarnLds, whichever block of the page caused it.
std::uint32_t warn_for_lds(const FgsView* view) {
  return view->ldsLayout ? kFgsWarnLds : kFgsWarnStandard;
}

// The column keeps its x and only loses width. With x 500, width 400 and right 800 it is left 300
// wide; a column that starts beyond right ends up with width 0, not a negative one.
void cut_to(FgsColumn* column, std::int32_t right) {
  if (column->x + column->width > right) column->width = std::max(0, right - column->x);
}

// The persons a detail run lists, as both halves walk them.
struct DetailPersons {
  int parts = 0;  // print-empty: parts 0..parts-1 with no person
  std::uint16_t count = 0;
};
// Either parts or count is set, never both, so just one of the two loops in FGSheet_AddDetailRun
// does any work. An empty form gets three parts on a sheet or standard page and one in the other
// modes.
DetailPersons detail_persons(const FgsView* view) {
  DetailPersons d;
  if (FGSheet_PrintEmpty(view)) {
    d.parts = (view->mode == kFgsSheet || view->mode == kFgsStandardPage) ? 3 : 1;
    return d;
  }
  d.count = view->personCount;
  // Both spouses would list the same marriage, so these modes stop after the first person.
  if ((view->mode == kFgsMrgFacts || view->mode == kFgsMrgNotes) && d.count > 1) d.count = 1;
  return d;
}

}  // namespace

void FGSheet_Tick(FgsView* view) {
  ++view->progressCount;
  // progressTotal is only an estimate made before the items exist. The counter may run past it,
  // and from then on the wait box is left alone rather than shown more than its total.
  if (view->progressCount <= view->progressTotal) {
    WaitBox(view->progressCount, view->progressTotal, 1);
  }
}

// Appends one item and measures it straight away. Returns 1 when the item was added and 0 when it
// was left out; callers add the result to the count of their range, so the value must stay 0 or 1.
int FGSheet_AddItem(FgsView* view, DrawCtx* ctx, std::uint32_t record, int kind, int position,
                    int sub_index, int part, std::uint32_t options, std::int32_t fact_type,
                    int value_index, int value_count, int closing) {
  if (kind == kFgsMrgFactsHeader || kind == kFgsMrgFact || kind == kFgsMrgNotesItem) {
    // A couple's marriage facts and notes are listed once, with the husband.
    const bool empty_second = FGSheet_PrintEmpty(view) && part == 1;
    // Applies in kFgsSheet mode only: the second person listed, in role 1, is the one whose
    // marriage items are left out.
    const bool wife_again = view->mode == kFgsSheet && view->personCount >= 2 &&
                            record == view->persons[1] && view->roles[1] == 1;
    if (empty_second || wife_again) {
      if (kind != kFgsMrgFact) FGSheet_Tick(view);
      return 0;
    }
  }
  FgsItem* item = FGSheet_NewItemSlot(view);
  item->kind = kind;
  item->subIndex = static_cast<std::uint16_t>(sub_index);
  item->part = static_cast<std::uint16_t>(part);
  // A provisional limit. FGSheet_SplitRange sets the real one once it knows whether the item
  // stands above the preparer block.
  item->limit = FGSheet_PageHeight(view);
  item->fieldPosition = static_cast<std::uint16_t>(position);
  item->options = options;
  item->record = record;
  item->factType = fact_type;
  item->valueIndex = static_cast<std::int16_t>(value_index);
  item->valueCount = static_cast<std::int16_t>(value_count);
  item->closingLine = static_cast<std::uint8_t>(closing);
  item->fits = 1;
  // The count has to go up before the measuring call below, because FGSheet_DrawItem returns at
  // once for an index at or past itemCount.
  const std::uint32_t index = view->itemCount;
  ++view->itemCount;
  --view->freeItemSlots;
  std::int32_t y = 0;
  // The measuring pass is run for the column widths it leaves in the items; the resulting y is
  // thrown away. Those widths are what FGSheet_MaxColumns and FGSheet_AddDetailRun read later.
  FGSheet_DrawItem(view, ctx, index, &y, 1, 1, 0, kFgsMeasure, nullptr);
  // Filler items and the individual fact lines after the first do not move the progress, since the
  // estimate in FGSheet_BuildItems counts sections, not lines.
  const bool silent = kind == kFgsEmptySpouse || kind == kFgsBlankChild || kind == kFgsBlankFill ||
                      (kind == kFgsIndFact && sub_index != 0);
  if (!silent) FGSheet_Tick(view);
  return 1;
}

// True as soon as one of the settings holds text. This decides both whether a preparer item is
// added and whether FGSheet_SplitRange keeps room for it at the foot of the page. Without a file
// the answer is false.
bool FGSheet_HasPreparer(FgsView* view) {
  FamilyFile* file = FGSheet_File(view);
  if (file == nullptr) return false;
  std::vector<std::uint32_t> keys = {kFgsKeyPreparerName, kFgsKeyPreparerName + 1,
                                     kFgsKeyPreparerName + 2, kFgsKeyPreparerName + 3,
                                     kFgsKeyPreparerPhone};
  if (view->ldsLayout) {
    keys.push_back(kFgsKeyUnitNumber);
    keys.push_back(kFgsKeyStake);
  }
  char text[kFgsSettingText];
  for (const std::uint32_t item : keys) {
    Style_GetString(file, view->head.styleSet, 0, 0, StyleKey_Make(item, 0), text, sizeof text);
    if (text[0] != '\0') return true;
  }
  return false;
}

// Takes the greatest measured width of each column over the range, so that all its rows can share
// one set of columns. The clearing at the start also sets each x to 0, which FGSheet_PlaceColumns
// relies on for the couple's column 0.
std::int32_t FGSheet_MaxColumns(FgsView* view, std::uint32_t first, std::uint32_t count,
                                bool couple, FgsColumn out[kFgsColumns]) {
  std::memset(out, 0, sizeof(FgsColumn) * kFgsColumns);
  for (std::uint32_t i = first; i < first + count && i < view->itemCount; ++i) {
    const FgsItem& item = view->items[i];
    for (int c = 0; c < kFgsColumns; ++c)
      out[c].width = std::max(out[c].width, item.columns[c].width);
  }
  if (view->ldsLayout) out[8].width += kLabelAllowance;
  std::int32_t sum = 0;
  for (int c = 0; c <= 4; ++c) {
    // For a couple, column 4 is placed at the x of column 1 and so takes no width of its own in
    // the row. Columns 5 and up are not summed either; FGSheet_PlaceColumns accounts for them
    // separately.
    if (couple && c == 4) continue;
    sum += out[c].width;
  }
  return sum;
}

// Gives the couple's column 8 at least the width the first child needs. Both sides of the
// comparison include the label allowance: with 1800 in the column and a child measured at 1500,
// the column becomes 2100 and 300 is returned for the caller's sum.
std::int32_t FGSheet_WidenOrdinanceColumn(FgsView* view, FgsColumn columns[kFgsColumns],
                                          const FgsItem* first_child) {
  if (!view->ldsLayout || first_child == nullptr) return 0;
  const std::int32_t w = first_child->columns[8].width + kLabelAllowance;
  if (w <= columns[8].width) return 0;
  const std::int32_t increase = w - columns[8].width;
  columns[8].width = w;
  return increase;
}

// Expects the columns sorted by width, narrowest first. Widths 100, 500 and 900 in a room of 1200:
// the first keeps 100 (share 400), the second keeps 500 (share 550), and the last is cut to the
// remaining 600.
void FGSheet_ShareRoom(FgsColumn* const* columns, int n, std::int32_t room) {
  // Narrowest first: each column keeps its width while the rest have more room each.
  for (int k = 0; k < n; ++k) {
    const int left = n - k;
    if (left == 1) {
      if (columns[k]->width > room) columns[k]->width = std::max(0, room);
      return;
    }
    const std::int32_t share = room / left;
    if (share < columns[k]->width) {
      // This column and the wider ones after it cannot all have what they asked for, so they split
      // the rest equally. Negative room gives widths of 0.
      for (int j = k; j < n; ++j) columns[j]->width = std::max(0, share);
      return;
    }
    room -= columns[k]->width;
  }
}

void FGSheet_FitColumns(FgsColumn columns[kFgsColumns], int a, int b, std::int32_t room) {
  FgsColumn* order[2] = {&columns[a], &columns[b]};
  // Puts the pair in the order FGSheet_ShareRoom needs. Only the pointers are swapped; the columns
  // stay at their indexes.
  if (order[0]->width > order[1]->width) std::swap(order[0], order[1]);
  FGSheet_ShareRoom(order, 2, room);
}

// Gives every column of a range its x, shrinks the value columns when the row is too wide, and
// copies the result into the items. On false nothing has been copied, so the items still hold
// their measured columns.
bool FGSheet_PlaceColumns(FgsView* view, std::uint32_t first, std::uint32_t count,
                          FgsColumn col[kFgsColumns], std::int32_t sum, bool couple) {
  const std::int32_t W = FGSheet_PageWidth(view);
  const std::int32_t H = FGSheet_PageHeight(view);
  std::int32_t R = W;
  if (view->ldsLayout) {
    // Columns 5 to 7 stand side by side with two gaps (the 240), and column 8 starts at the same
    // x, so the wider arrangement decides. Widths 800, 900 and 1000 need 2940; if column 8 is
    // narrower and W is 12000, the block begins at 9059 and R ends the rest of the row there.
    const std::int32_t t = std::max(col[5].width + col[6].width + col[7].width + 240, col[8].width);
    R = W - t - 1;
    col[5].x = R;
    col[6].x = R + col[5].width + kGap;
    col[7].x = col[6].x + col[6].width + kGap;
    col[8].x = R;
  } else if (count > 0 && first < view->itemCount &&
             (view->items[first].options & kFgsOptPictures) != 0) {
    // Pictures take a strip on the right. The option is read from the first item only, as the
    // items of a range share their options.
    R = std::max(0, W - kPictureRoom);
  }
  // a and b are the two value columns, each with its label column just before it. A child row has
  // one more column in front, which shifts both by one and needs the extra 384.
  const int a = couple ? 1 : 2;
  const int b = couple ? 3 : 4;
  const std::int32_t extra = couple ? 0 : 384;
  const std::int32_t g = kGap;
  const std::int32_t e = kGap + 2 * kGap + extra + (view->ldsLayout ? kGap : 0);
  std::int32_t v = kGap;
  if (sum + e > R) {
    if (view->ldsLayout) FGSheet_SetWarning(view, kFgsWarnLds);
    // Labels and gaps keep their widths and only the two value columns give way. For a couple
    // outside the LDS layout with R 9000 and labels of 1500 each, fixed is 3360 and the values
    // share 5640. If less than a quarter of the page height is left for them, the placing is given
    // up.
    std::int32_t fixed = e + col[a - 1].width + col[b - 1].width;
    if (!couple) fixed += col[0].width;
    if (fixed >= R || R - fixed < H / 4) return false;
    FGSheet_FitColumns(col, a, b, R - fixed);
  } else {
    // With R 9000 and sum 7000 a couple's gap is 1760, which ends the row exactly at R. In the LDS
    // layout the free room is halved: the gap is 880, and another 880 stays clear before the
    // ordinance block. As sum + e is at most R here, v is at least kGap.
    v = view->ldsLayout ? (R - sum - e + 240) / 2 : R - sum - e + kGap;
    v = std::min(v, kMaxValueGap);
  }
  if (!couple) {
    // Column 0 of a child row starts one gap in, and two more gaps separate it from column 1: 120
    // + width + 240.
    col[0].x = kGap;
    col[1].x = col[0].width + 360;
  }
  col[a].x = col[a - 1].x + col[a - 1].width + g;
  col[b - 1].x = col[a].x + col[a].width + v;
  col[b].x = col[b - 1].x + col[b - 1].width + g;
  // Column 10 always runs from the first value column to R. Its measured width serves only for the
  // warning test before it is overwritten.
  col[10].x = col[a].x;
  col[10].width = std::max(col[10].width, 0);
  if (col[10].x + col[10].width > R && view->ldsLayout) FGSheet_SetWarning(view, kFgsWarnLds);
  col[10].width = std::max(0, R - col[10].x);
  if (couple) {
    col[4].x = col[a].x;
    col[9].x = col[4].x + col[4].width + g;
    cut_to(&col[9], R);
  }
  for (std::uint32_t i = first; i < first + count && i < view->itemCount; ++i) {
    FgsItem& item = view->items[i];
    // Notes items keep the columns they were measured with; all the others in the range get
    // identical columns so that their rows line up.
    if (FGSheet_IsNotesKind(item.kind)) continue;
    std::memcpy(item.columns, col, sizeof item.columns);
  }
  return true;
}

// Places the preparer's columns inside its own item, apart from the other items of the page.
// Returns false when the LDS layout does not fit the page width; the standard layout is narrowed
// instead and always returns true.
bool FGSheet_PlacePreparer(FgsView* view, FgsItem* item) {
  const std::int32_t W = FGSheet_PageWidth(view);
  FgsColumn* c = item->columns;
  const std::int32_t extra = view->ldsLayout ? c[2].width + kGap : 0;
  bool ok = true;
  if (c[0].width + c[1].width + extra + kGap > W) {
    if (view->ldsLayout) {
      // The third column is held at the right edge and the middle one takes what is left. With W
      // 10000, column 0 at 4000 and column 2 at 3000, the middle one starts at 4120 and is 2760
      // wide, which leaves one gap before 7000.
      c[1].x = c[0].width + kGap;
      c[2].x = W - c[2].width;
      c[1].width = std::max(0, c[2].x - 240 - c[0].width);
      return false;
    }
    FgsColumn* pair[2] = {&c[0], &c[1]};
    FGSheet_ShareRoom(pair, 2, W - kGap);
  }
  // Three columns split the free room into two equal gaps, two columns have a single gap that
  // takes it all, up to kMaxValueGap.
  std::int32_t gap = view->ldsLayout ? (W - c[0].width - c[1].width - c[2].width) / 2
                                     : W - c[0].width - c[1].width;
  gap = std::clamp(gap, kGap, kMaxValueGap);
  c[1].x = c[0].width + gap;
  if (view->ldsLayout) {
    c[2].x = c[1].x + c[1].width + gap;
    if (c[3].width > W) ok = false;
  }
  return ok;
}

// A medical item does not share the label width of its run. Its two pairs (3 with 4, 5 with 6) are
// placed from its own measured widths, with the second column of each pair cut at the page edge.
void FGSheet_SetMedicalColumns(FgsView* view, FgsItem* item) {
  const std::int32_t W = FGSheet_PageWidth(view);
  FgsColumn* c = item->columns;
  c[4].x = c[3].width + 480;
  cut_to(&c[4], W);
  c[6].x = c[5].width + 480;
  cut_to(&c[6], W);
  c[7].width = W;
}

// Adds the items of one standard page in the order they are printed, then places the couple's
// items and the children's items as two separate ranges. Each range is kept as a first index and a
// count, so its items must be contiguous: the person list has to name the spouses before the
// children.
void FGSheet_AddStandardPage(FgsView* view, DrawCtx* ctx, int position) {
  const std::uint32_t options = FGSheet_StandardOptions(view, position);
  const bool lds = view->ldsLayout != 0;
  const bool notes = (options & kFgsOptNotes) != 0 && !lds;
  const std::uint32_t couple_first = view->itemCount;
  std::uint32_t couple_count = 0;
  if ((options & kFgsOptPictures) && !lds) {
    couple_count +=
        FGSheet_AddItem(view, ctx, 0, kFgsMarriagePicture, position, 0, 0, options, 0, 0, 0, 0);
  }
  int child = 0;
  std::uint32_t children_first = 0;
  std::uint32_t children_count = 0;
  auto add_child = [&](std::uint32_t person) {
    if (children_count == 0) children_first = view->itemCount;
    // The sub index counts children from 0, and FGSheet_DrawItem uses it plus 1 to fetch the child
    // from the marriage. The order of the person list must therefore match the order of the
    // marriage's children.
    children_count +=
        FGSheet_AddItem(view, ctx, person, kFgsChild, position, child++, 0, options, 0, 0, 0, 0);
    if (notes) {
      children_count +=
          FGSheet_AddItem(view, ctx, person, kFgsIndNotesItem, position, 0, 0, options, 0, 0, 0, 0);
    }
  };
  auto add = [&](std::uint32_t person, int kind, int sub) {
    couple_count += FGSheet_AddItem(view, ctx, person, kind, position, sub, 0, options, 0, 0, 0, 0);
  };
  if (FGSheet_PrintEmpty(view)) {
    add(0, kFgsEmptySpouse, 0);
    add(0, kFgsEmptySpouse, 1);
  } else {
    for (std::uint16_t k = 0; k < view->personCount; ++k) {
      const std::uint32_t person = view->persons[k];
      // Only the first two persons have their role looked up; everyone from the third on counts as
      // a child.
      const int role = k < 2 ? view->roles[k] : 2;
      if (k >= 2 || role == 2) {
        add_child(person);
      } else if (role == 0) {
        add(person, kFgsSpouse, 0);
        if (notes) {
          add(person, kFgsIndNotesItem, 0);
          add(person, kFgsMrgNotesItem, 0);
        }
        // The questionnaire form shows both spouses even when one is unknown, so an empty block
        // follows a husband with no wife after him. Testing the count first keeps roles[1] out of
        // play for a lone person.
        if ((options & kFgsOptQuestionnaire) && (view->personCount == 1 || view->roles[1] != 1)) {
          add(0, kFgsEmptySpouse, 1);
        }
      } else {
        // A wife who comes first has no husband before her; his empty block goes in ahead of hers
        // to keep the order of the page.
        if ((options & kFgsOptQuestionnaire) && k == 0) add(0, kFgsEmptySpouse, 0);
        add(person, kFgsSpouse, 1);
        if (notes) {
          add(person, kFgsIndNotesItem, 0);
          if (view->marriage != 0) add(person, kFgsMrgNotesItem, 0);
        }
      }
    }
  }
  FgsColumn columns[kFgsColumns];
  std::int32_t sum = FGSheet_MaxColumns(view, couple_first, couple_count, true, columns);
  // Added after the maximum was taken, so sum has to be raised by the same amount or the fit test
  // in FGSheet_PlaceColumns would be too generous.
  columns[0].width += kLabelAllowance;
  sum += kLabelAllowance;
  const FgsItem* first_child = children_count > 0 && children_first < view->itemCount
                                   ? &view->items[children_first]
                                   : nullptr;
  sum += FGSheet_WidenOrdinanceColumn(view, columns, first_child);
  if (!FGSheet_PlaceColumns(view, couple_first, couple_count, columns, sum, true)) {
    FGSheet_SetWarning(view, warn_for_lds(view));
  }
  if (FGSheet_PrintEmpty(view)) child = 0;
  // One blank row is added, and the fill item after it repeats that row down the page when drawn.
  // The fill finds its row by looking at the item before it, so the two must be added in this
  // order. After three children, numbered 0 to 2, the blank row has sub index 3.
  if ((options & kFgsOptBlankRows) || FGSheet_PrintEmpty(view)) {
    if (children_count == 0) children_first = view->itemCount;
    children_count +=
        FGSheet_AddItem(view, ctx, 0, kFgsBlankChild, position, child, 255, options, 0, 0, 0, 0);
    children_count +=
        FGSheet_AddItem(view, ctx, 0, kFgsBlankFill, position, child, 255, options, 0, 0, 0, 0);
    ++child;
  }
  if (children_count > 0) {
    // Must come after the blank rows are added: measuring the fill item sets the width of the
    // blank row's column 0, which has to be part of the children's maximum.
    sum = FGSheet_MaxColumns(view, children_first, children_count, false, columns);
    if (!FGSheet_PlaceColumns(view, children_first, children_count, columns, sum, false)) {
      FGSheet_SetWarning(view, warn_for_lds(view));
    }
  }
  if (view->mode != kFgsStandardPage && FGSheet_HasPreparer(view)) {
    if (FGSheet_AddItem(view, ctx, 0, kFgsPreparer, position, 0, 0, options, 0, 0, 0, 0)) {
      if (!FGSheet_PlacePreparer(view, &view->items[view->itemCount - 1])) {
        FGSheet_SetWarning(view, kFgsWarnLds);
      }
    }
  }
}

// Adds a header and then the sections first to last for one person, or for one part of an empty
// form when person is 0.
void FGSheet_AddPersonDetails(FgsView* view, DrawCtx* ctx, std::uint32_t person,
                              const int* sections, const int* positions, int first, int last,
                              int part) {
  FamilyFile* file = FGSheet_File(view);
  std::uint32_t m = view->marriage;
  if (m != 0 && person != 0) {
    // Persons from the third on are the children, whose marriage facts and notes come from their
    // own preferred marriage. The spouses keep the marriage of the view.
    for (std::uint16_t k = 2; k < view->personCount; ++k) {
      if (view->persons[k] == person) {
        m = Ind_GetPreferredMarriage(file, person);
        break;
      }
    }
  }
  FGSheet_AddItem(view, ctx, person, kFgsPersonHeader, positions[first], 0, part,
                  FGSheet_DetailOptions(view, positions[first]), 0, 0, 0, 0);
  for (int i = first; i <= last; ++i) {
    const int section = sections[i];
    const int position = positions[i];
    const std::uint32_t options = FGSheet_DetailOptions(view, position);
    const bool preferred = (options & kFgsDetailPreferredOnly) != 0;
    auto add_lines = [&](int kind, const std::uint32_t* types, std::uint32_t type_count,
                         std::uint32_t individual, std::uint32_t marriage) {
      // Numbers the lines across all fact types of the section, so only its very first line has
      // sub index 0. That line opens the frame; the others leave their top cleared.
      int line = 0;
      for (std::uint32_t t = 0; t < type_count; ++t) {
        const std::uint32_t f = types[t];
        if (f == 0 || f == FIELDCODE_LAST) continue;
        int start = 0;
        int n = file != nullptr ? Fact_ValueCount(file, individual, marriage, f) : 0;
        if (individual == 0 && marriage == 0) n = 0;
        // These limits work together. Three values of IND_DATE_0 give lines for values 1 and 2,
        // while with the preferred-only option n is 1 and start is 1, so the type gives no line at
        // all.
        if (n > 0 && preferred) n = 1;
        if (kind == kFgsIndFact) {
          if (f == IND_DATE_0 || f == IND_DATE_1) start = 1;
        } else {
          const std::uint32_t c = Fact_CustomPairType(file, f);
          if (c == MRG_DATE_0 || c == MRG_DATE_1) {
            // The base type itself is left out. Of its custom types, the one Field_MrgFactVariant
            // returns for this marriage starts at its second value, and the others list all of
            // theirs.
            if (f == c || preferred) continue;
            if (Field_MrgFactVariant(file, marriage, c) == f) start = 1;
          }
        }
        for (int v = start; v < n; ++v) {
          FGSheet_AddItem(view, ctx, person, kind, position, line++, part, options,
                          static_cast<std::int32_t>(f), v, n, 0);
        }
      }
      // The closing item has no fact of its own; it draws the bottom rule and the vertical rule of
      // the frame. A section without lines has no frame to close and gets none.
      if (line > 0) {
        FGSheet_AddItem(view, ctx, person, kind, position, line, part, options, 0, 0, 0, 1);
      }
    };
    if (section == kFgsIndFact) {
      add_lines(kFgsIndFact, view->indFactTypes, view->indFactTypeCount, person, 0);
    } else if (section == kFgsMrgFactsHeader && m != 0) {
      // When the header is refused because the couple's facts were already listed with the
      // husband, the lines are left out with it.
      if (FGSheet_AddItem(view, ctx, person, kFgsMrgFactsHeader, position, 0, part, options, 0, 0,
                          0, 0)) {
        add_lines(kFgsMrgFact, view->mrgFactTypes, view->mrgFactTypeCount, 0, m);
      }
    } else {
      // A marriage facts section without a marriage also comes here and adds its header with no
      // lines under it.
      FGSheet_AddItem(view, ctx, person, section, position, 0, part, options, 0, 0, 0, 0);
    }
  }
}

void FGSheet_AddDetailRun(FgsView* view, DrawCtx* ctx, const int* sections, const int* positions,
                          int first, int last) {
  if (first > last) return;
  const std::uint32_t start = view->itemCount;
  const DetailPersons d = detail_persons(view);
  for (int part = 0; part < d.parts; ++part) {
    FGSheet_AddPersonDetails(view, ctx, 0, sections, positions, first, last, part);
  }
  for (std::uint16_t k = 0; k < d.count; ++k) {
    FGSheet_AddPersonDetails(view, ctx, view->persons[k], sections, positions, first, last, 0);
  }
  const std::int32_t W = FGSheet_PageWidth(view);
  std::int32_t widest = 0;
  for (std::uint32_t i = start; i < view->itemCount; ++i) {
    widest = std::max(widest, view->items[i].columns[0].width);
  }
  // One label width serves all persons of the run, so their values line up from page to page. With
  // W 10000 and a widest label of 1800, L is 2400, the values start at 2664 and are 7336 wide.
  const std::int32_t L = widest + kLabelAllowance;
  const std::int32_t value_x = L + 264;
  std::int32_t value_width = 0;
  if (value_x >= W) {
    FGSheet_SetWarning(view, kFgsWarnDetail);
  } else {
    value_width = W - value_x;
    // The layout is kept even when the values get less than a quarter of the page width; the user
    // is only warned.
    if (value_width < W / 4) FGSheet_SetWarning(view, kFgsWarnDetail);
  }
  for (std::uint32_t i = start; i < view->itemCount; ++i) {
    FgsItem& item = view->items[i];
    if (item.kind == kFgsMedical) {
      FGSheet_SetMedicalColumns(view, &item);
    } else if (!FGSheet_IsNotesKind(item.kind)) {
      item.columns[0].x = 0;
      item.columns[0].width = L;
      item.columns[1].x = value_x;
      item.columns[1].width = value_width;
    }
  }
}

// Turns the mode into parallel lists of section kinds and field positions, then walks them.
// Consecutive detail sections are gathered into one run, which a standard page or the end of the
// list closes.
void FGSheet_BuildItems(FgsView* view, DrawCtx* ctx) {
  std::vector<int> sections;
  std::vector<int> positions;
  int extra = 0;
  auto section_at = [&](std::uint32_t code, int position) {
    sections.push_back(FGSheet_SectionKind(view, code));
    positions.push_back(position);
  };
  switch (view->mode) {
    case kFgsSheet: {
      // The first call only asks for the number of codes, the second fills the buffer sized from
      // it.
      const int n = FGSheet_FieldList(view, nullptr, 0);
      std::vector<std::uint32_t> codes(static_cast<std::size_t>(n));
      FGSheet_FieldList(view, codes.data(), n);
      for (int k = 0; k < n; ++k) {
        section_at(codes[k], k + 1);
        if (codes[k] == FGS_FGS_PAGE || codes[k] == FGS_FACTS_MRG) ++extra;
      }
      break;
    }
    case kFgsStandardPage:
      sections.push_back(kFgsSectionStandard);
      positions.push_back(FGSheet_FieldPosition(view, FGS_FGS_PAGE));
      extra = 1;
      break;
    case kFgsIndDetails:
      for (const std::uint32_t code : {FGS_LINEAGE, FGS_ADDRESS, FGS_MEDICAL, FGS_FACTS_IND}) {
        section_at(code, FGSheet_FieldPosition(view, code));
      }
      break;
    case kFgsMrgFacts:
      section_at(FGS_FACTS_MRG, FGSheet_FieldPosition(view, FGS_FACTS_MRG));
      extra = 2;
      break;
    case kFgsIndNotes:
      // Position 0 does no harm to the text format here: in the two notes modes
      // FGSheet_ItemTextFormat uses the view's given font and does not look at the position.
      section_at(FGS_NOTES_IND, 0);
      break;
    case kFgsMrgNotes:
      section_at(FGS_NOTES_MRG, 0);
      break;
    default:
      break;
  }
  if (extra > 0) --extra;
  // Four persons and three sections, two of which raised extra, give 5 * (3 + 1 + 1) = 25 steps.
  view->progressTotal = (view->personCount + 1u) * (static_cast<std::uint32_t>(sections.size()) +
                                                    1u + static_cast<std::uint32_t>(extra));
  view->progressCount = 0;
  const int count = static_cast<int>(sections.size());
  int run_first = -1;
  auto flush = [&](int last) {
    if (run_first >= 0)
      FGSheet_AddDetailRun(view, ctx, sections.data(), positions.data(), run_first, last);
    run_first = -1;
  };
  for (int k = 0; k < count; ++k) {
    if (sections[k] == kFgsSectionStandard || sections[k] == kFgsSectionObjectPage) {
      // The pending run has to be added before the page, or its items would be printed after it.
      flush(k - 1);
      FGSheet_AddStandardPage(view, ctx, positions[k]);
    } else if (run_first < 0) {
      run_first = k;
    }
  }
  flush(count - 1);
}
