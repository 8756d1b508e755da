// The fact lines of the detail sections (one item per value of every fact, framed together with
// the other lines of their list) and the notes sections, whose text may run over several pages.
//
// A list of fact lines keeps its frame's top in the items: the first line of the list and the
// first line of each page set their item's top to where the frame begins, every other line
// clears it. The line that closes the frame on a page (the list's closing item, or the page's
// last line) walks back to the nearest top to draw the vertical rule beside the labels.
#include <algorithm>
#include <string>

#include "app/fgs/sheet/fgs_blocks.h"
#include "app/fgs/sheet/fgs_rows.h"
#include "app/fgs/sheet/fgs_sheet.h"
#include "app/records/fact_types.h"
#include "app/records/marriage.h"
#include "app/store/field_table.h"
#include "wrapper/string_res.h"

namespace {

constexpr unsigned kStrMarriageNotes = 16032;
constexpr unsigned kStrIndividualNotes = 16043;
constexpr unsigned kStrUnionNotes = 16081;
// What a print-empty sheet leaves under a notes heading to write in.
constexpr std::int32_t kEmptyNotesSpace = 200;

// A fact's place or source field; 0 when the fact has no such part.
std::uint32_t fact_part(FamilyFile* file, std::uint32_t fact, int part) {
  if (file == nullptr || fact == 0) return 0;
  const auto code = static_cast<FIELDCODE>(fact);
  const auto found = static_cast<std::uint32_t>(Field_FactPart(file, code, part));
  return found == fact ? 0 : found;
}

void fact_line(FgsView* view, DrawCtx* ctx, BoxFormat* box, TextRun* text, std::uint32_t index,
               std::uint32_t person, std::uint32_t marriage, std::int32_t* y, int first, int close,
               int pass) {
  FamilyFile* file = FGSheet_File(view);
  FgsBlockOptions o;
  o.lds = view->ldsLayout != 0;
  FgsRowContext c = FgsBlock_RowContext(view, ctx, box, text, index, pass, o);
  FgsItem& item = view->items[index];
  c.emptyLabels = (item.options & kFgsDetailEmptyLabels) != 0 || FGSheet_PrintEmpty(view);
  c.sources = (item.options & kFgsDetailSources) != 0;
  FgsRowState s = FgsBlock_RowState(view, index, *y);
  if (pass != kFgsMeasure && s.y <= 0) s.y = view->headerHeight;
  if (!first && item.subIndex != 0) {
    item.top = 0;
  } else {
    FGSheet_DrawRule(view, ctx, kFgsThinRule, &s.y, pass);
    item.top = s.y;
  }
  FgsRowWriter w(c, s);
  if (!item.closingLine) {
    const auto fact = static_cast<std::uint32_t>(item.factType);
    const int v = item.valueIndex;
    const int count = item.valueCount;
    w.Begin();
    const bool value = w.Value(fact, person, marriage, c.dateFormat, 1, v);
    if (value || c.emptyLabels) w.Label(fact, person, marriage, 0, v, count);
    // The place stands on the line below a date.
    if (value) w.Advance();
    if (const std::uint32_t place = fact_part(file, fact, kFgsPartPlace); place != 0) {
      w.Begin();
      const bool placed = w.Value(place, person, marriage, 0, 1, v);
      if (!value && placed) w.Label(fact, person, marriage, 0, v, count);
    }
    w.Advance();
    if (const std::uint32_t source = fact_part(file, fact, kFgsPartSource);
        c.sources && source != 0) {
      w.Begin();
      const bool cited = w.Value(source, person, marriage, 0, 1, v);
      if (cited || c.emptyLabels) w.Label(source, person, marriage, 0, v, count);
      if (!w.SourceFits()) {
        *y = s.y;
        return;
      }
      w.Advance();
    }
    if (!close) {
      *y = s.y;
      return;
    }
  }
  // The frame closes here: on the list's closing item, or on the last line of a page.
  FGSheet_DrawRule(view, ctx, kFgsThinRule, &s.y, pass);
  std::uint32_t k = index;
  while (k > 0 && view->items[k].top == 0) --k;
  std::int32_t top = view->items[k].top;
  std::int32_t bottom = s.y;
  FGSheet_DrawColumnRule(view, ctx, kFgsThinRule, index, 0, &top, &bottom, pass);
  *y = s.y;
}

}  // namespace

void FgsBlock_IndFactLine(FgsView* view, DrawCtx* ctx, BoxFormat* box, TextRun* text,
                          std::uint32_t index, std::uint32_t person, std::uint32_t marriage,
                          std::int32_t* y, int first, int close, int pass) {
  fact_line(view, ctx, box, text, index, person, marriage, y, first, close, pass);
}

void FgsBlock_MrgFactLine(FgsView* view, DrawCtx* ctx, BoxFormat* box, TextRun* text,
                          std::uint32_t index, std::uint32_t person, std::uint32_t marriage,
                          std::int32_t* y, int first, int close, int pass) {
  // A marriage's facts are the marriage's own values, whoever's section lists them.
  (void)person;
  fact_line(view, ctx, box, text, index, 0, marriage, y, first, close, pass);
}

std::uint32_t FgsBlock_Notes(FgsView* view, DrawCtx* ctx, BoxFormat* box, TextRun* text,
                             std::uint32_t index, std::uint32_t person, std::uint32_t marriage,
                             std::int32_t* y, std::uint32_t carry, int pass, int* break_request) {
  int ignored = 0;
  int* request = break_request != nullptr ? break_request : &ignored;
  *request = 0;
  FamilyFile* file = FGSheet_File(view);
  const FgsItem& item = view->items[index];
  const bool individual = item.kind == kFgsIndNotesItem;
  FgsBlockOptions o;
  o.lds = view->ldsLayout != 0;
  const FgsRowContext c = FgsBlock_RowContext(view, ctx, box, text, index, pass, o);
  FgsRowState s = FgsBlock_RowState(view, index, *y);
  if (pass != kFgsMeasure && s.y <= 0) s.y = view->headerHeight;
  FGSheet_DrawRule(view, ctx, kFgsThinRule, &s.y, pass);
  if (carry == 0) {
    unsigned id = kStrIndividualNotes;
    if (!individual) {
      const int kind = file != nullptr && marriage != 0 ? Mrg_GetKind(file, marriage, MRG_KIND) : 0;
      id = kind == 3 || kind == 4 ? kStrUnionNotes : kStrMarriageNotes;
    }
    FgsRowWriter w(c, s);
    w.Begin();
    w.Text(String_Load(id), 2, kAlignLeft, true);
    w.Advance();
  }
  std::uint32_t next = 0;
  if (pass != kFgsMeasure) {
    const std::int32_t bottom = item.limit - kFgsTextMargin;
    if (FGSheet_PrintEmpty(view)) {
      // The empty form's writing space, carried over a page end by what was given already.
      const std::int32_t given = static_cast<std::int32_t>(carry);
      if (s.y + kEmptyNotesSpace - given > bottom) {
        next = static_cast<std::uint32_t>(given + std::max(0, bottom - s.y));
        s.y = bottom;
      } else {
        s.y += kEmptyNotesSpace - given;
      }
    } else if (individual || marriage != 0) {
      next = FGSheet_DrawNotes(view, ctx, text, individual ? person : 0, marriage, &s.y, bottom,
                               carry, individual ? 1 : 0, pass, request);
      // Not a character fitted below y: the notes begin the next page.
      if (*request != 0) s.y = item.limit + 1;
    }
  }
  if (*request == 0) FGSheet_DrawRule(view, ctx, kFgsThinRule, &s.y, pass);
  *y = s.y;
  return next;
}
