// The outline's report table: the rows from the entry list, the indent and generation-number
// columns laid out before the joined item texts, the texts of descendant, spouse and repeated
// rows, the gaps between individuals, the printable width, and the fitting that narrows indent
// and font when the rows are too wide for the page.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/names/name_format.h"
#include "app/names/style_access.h"
#include "app/records/fact_display.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/field_text.h"
#include "app/relationship/relation_text.h"
#include "app/reports/table/report_device.h"
#include "app/reports/table/report_table.h"
#include "app/store/family_file.h"
#include "app/store/style_keys.h"
#include "app/trees/outline/outline_view.h"
#include "app/views/boxes/chart_box.h"
#include "app/views/boxes/view_items.h"
#include "app/views/window/view_coords.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"

namespace {

constexpr unsigned kStrSpouseRow = 6128;
constexpr unsigned kStrRepeatOpen = 6129;
constexpr unsigned kStrRepeatOf = 6130;
constexpr unsigned kStrRepeatClose = 6131;
constexpr unsigned kStrPartJoin = 6132;
constexpr unsigned kStrNarrowed = 6133;
constexpr std::uint16_t kStrFirstPass = 6180;
constexpr std::uint16_t kStrSecondPass = 6181;
constexpr std::uint16_t kStrLaterPass = 6182;
constexpr std::uint16_t kCancelled = 0x8000;
constexpr std::int32_t kNarrowestIndent = 1200;
constexpr int kLeastPoints = 6;
constexpr int kFontItem = 5;
constexpr int kDefaultPoints = 10;
constexpr std::int32_t kNameFormatDefault = 15;
// A row's text is cut after this many lines of one item or values of one fact: a damaged
// record that claims more ends there.
constexpr int kMostParts = 16;
constexpr std::uint16_t kMostValues = 100;
// Without cutting: what the forced layout allows a row.
constexpr std::uint16_t kForcedLines = 99;

OutlineViewState* rec(ReportTable* t) { return static_cast<OutlineViewState*>(t->owner); }

OutlineEntry* entry_of(ReportTable* t, const ReportRow* row) {
  OutlineViewState* r = rec(t);
  const std::uint32_t n = row->value[2];
  if (row->value[0] == 0 || n == 0 || n > r->entryCount) return nullptr;
  return &r->entries[n];
}

void fill_row(OutlineViewState* r, ReportRow* row, std::uint32_t n) {
  *row = ReportRow{};
  if (n == 0 || n > r->entryCount) {
    // Past the end the cursor stays there.
    row->value[2] = r->entryCount + 1;
    return;
  }
  row->value[0] = r->entries[n].record;
  row->value[1] = r->entries[n].marriage;
  row->value[2] = n;
}

void next_row(ReportTable* t, ReportRow* row) { fill_row(rec(t), row, row->value[2] + 1); }

void prev_row(ReportTable* t, ReportRow* row) {
  OutlineViewState* r = rec(t);
  fill_row(r, row, row->value[2] == 0 ? r->entryCount : row->value[2] - 1);
}

void reset_row(ReportTable*, ReportRow* row) { *row = ReportRow{}; }

bool is_row(ReportTable*, const ReportRow* row) { return row->value[0] != 0; }

void keep_size(ReportTable* t, ReportRow* row, ReportSize* size) {
  if (OutlineEntry* e = entry_of(t, row)) {
    e->position[0] = size->width;
    e->position[1] = size->height;
  }
}

void kept_size(ReportTable* t, ReportRow* row, ReportSize* size) {
  const OutlineEntry* e = entry_of(t, row);
  *size = e != nullptr ? ReportSize{e->position[0], e->position[1]} : ReportSize{0, 0};
}

std::int32_t row_gap(ReportTable* t, ReportRow* row) {
  const OutlineEntry* e = entry_of(t, row);
  if (e == nullptr || e->marker >= kOutlineRepeated) return 0;
  const OutlineViewState* r = rec(t);
  return static_cast<std::int32_t>(r->blankLines * r->fontPoints * 33.333332f);
}

bool numbers_shown(const OutlineViewState* r) { return (r->options & kOutlineNumbers) != 0; }

std::string number_text(const OutlineViewState* r, std::uint32_t depth) {
  char text[24];
  std::snprintf(text, sizeof text, "%u  ", static_cast<unsigned>(depth + r->generationBase));
  return text;
}

TextRun run_of(const ReportColumn& column) {
  TextRun run{};
  run.font = column.defaultFont;
  run.color = static_cast<COLORREF>(column.defaultStyleA);
  run.align = static_cast<std::uint32_t>(column.defaultStyleB);
  return run;
}

// The generation number column is as wide as the number of the deepest depth.
std::int32_t number_width(ReportTable* t) {
  OutlineViewState* r = rec(t);
  if (!numbers_shown(r)) return 0;
  if (r->numberWidth == 0) {
    ReportDevice device(t->view);
    DrawCtx ctx{};
    DrawCtx_Begin(&ctx, device.get(), device.get(), 1, nullptr, 0);
    const std::string text = number_text(r, std::max<std::uint16_t>(r->deepestDepth, 1));
    BoxFormat box{};
    TextRun run = run_of(t->columns[1]);
    ReportTable_LayoutText(&ctx, &box, &t->textLines, &run, text.c_str());
    DrawCtx_End(&ctx);
    r->numberWidth = std::max(1, box.width);
  }
  return r->numberWidth;
}

std::int32_t indent_width(ReportTable* t, ReportRow* row, std::uint16_t) {
  const OutlineEntry* e = entry_of(t, row);
  if (e == nullptr) return 0;
  const OutlineViewState* r = rec(t);
  const std::int32_t x = r->lines[e->depth].indentX;
  return e->marker == 0 ? x : x + number_width(t);
}

int indent_text(ReportTable* t, ReportRow* row, std::uint16_t, int, char* out) {
  out[0] = 0;
  const OutlineEntry* e = entry_of(t, row);
  if (e == nullptr) return 1;
  OutlineViewState* r = rec(t);
  OutlineLine& line = r->lines[e->depth];
  if (line.measured == 0) {
    // The filler counts of a depth are measured once, for both kinds of rows.
    const TextRun run = run_of(t->columns[0]);
    line.fillDescendant = t->cb.FitCount(t->view, &run, line.indentText, line.indentX);
    line.fillSpouse =
        t->cb.FitCount(t->view, &run, line.indentText, line.indentX + number_width(t));
    line.measured = 1;
  }
  const std::uint16_t count = e->marker == 0 ? line.fillDescendant : line.fillSpouse;
  const int length = std::min<int>(count + 1, t->rowTextSize);
  if (line.indentText[0] != 0 && length > 1) t->cb.RepeatText(out, line.indentText, length);
  return 1;
}

std::int32_t generation_width(ReportTable* t, ReportRow* row, std::uint16_t) {
  const OutlineEntry* e = entry_of(t, row);
  return e != nullptr && e->marker == 0 ? number_width(t) : 0;
}

int generation_text(ReportTable* t, ReportRow* row, std::uint16_t, int, char* out) {
  out[0] = 0;
  const OutlineEntry* e = entry_of(t, row);
  const OutlineViewState* r = rec(t);
  if (e == nullptr || e->marker != 0 || !numbers_shown(r)) return 1;
  const std::string text = number_text(r, e->depth);
  std::memcpy(out, text.c_str(), text.size() + 1);
  return 1;
}

// Appends a part; false when it did not fit within the limit, the text then ending one
// character short of it.
bool append_cut(std::string* text, const char* part, std::size_t limit) {
  const std::size_t n = std::strlen(part);
  if (text->size() + n <= limit) {
    text->append(part, n);
    return true;
  }
  text->append(part, limit > text->size() ? limit - text->size() : 0);
  if (!text->empty()) text->pop_back();
  return false;
}

// One item's text for an entry: each value of the fact in turn when the item shows all values,
// each composed part by part.
std::string entry_text(ReportTable* t, const OutlineEntry& e, std::uint32_t item) {
  OutlineViewState* r = rec(t);
  ViewState* v = &r->head;
  FamilyFile* file = Outline_File(r);
  std::string text;
  if (file == nullptr || e.marker >= kOutlineRepeated || item == 0 || item > v->items.count) {
    return text;
  }
  const ViewItem* it = View_GetItem(v, item);
  const unsigned code = it->FieldCode;
  const std::size_t limit = static_cast<std::size_t>(std::max(0, t->rowTextSize));
  std::uint16_t values = 1;
  if ((it->Flags & kItemEachValue) != 0) {
    values = std::clamp<std::uint16_t>(Fact_ValueCount(file, e.record, e.marriage, code), 1,
                                       kMostValues);
  }
  const bool no_parent = (code == IND_FATHER && Ind_GetFather(file, e.record, 0) == 0) ||
                         (code == IND_MOTHER && Ind_GetMother(file, e.record, 0) == 0);
  std::vector<char> part(kChartBoxItemRoom);
  const char* join = String_Load(kStrPartJoin);
  for (std::uint16_t value = 0; value < values; ++value) {
    if (value != 0 && !text.empty() && !append_cut(&text, " ", limit)) return text;
    bool first = true;
    for (int line = 0; line < kMostParts; ++line) {
      ChartItemOut out{};
      part[0] = 0;
      const int more =
          ChartBox_ItemText(v, e.record, e.duplicate, e.marriage, item, line, part.data(),
                            part.size(), 0, false, 0, kChartBoxEmptyName, false, value, &out);
      // Without that parent, what came before the part (its label) goes.
      if (no_parent) text.clear();
      if (part[0] != 0) {
        if (!first && !append_cut(&text, join, limit)) return text;
        if (!append_cut(&text, part.data(), limit)) return text;
        first = false;
      }
      if (more == 0) break;
    }
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The name of a repeated descendant: by the view's name item when it has one.
std::string repeated_name(OutlineViewState* r, const OutlineEntry& e) {
  ViewState* v = &r->head;
  FamilyFile* file = Outline_File(r);
  for (std::uint32_t n = 1; n <= v->items.count; ++n) {
    if (View_GetItem(v, n)->FieldCode != IND_NAME) continue;
    std::vector<char> part(kChartBoxItemRoom);
    ChartItemOut out{};
    ChartBox_ItemText(v, e.record, e.duplicate, 0, n, 0, part.data(), part.size(), 0, false, 0,
                      kChartBoxEmptyName, false, 0, &out);
    return part.data();
  }
  const char* name =
      Ind_FormatName(file, e.record, 0, NameFormat_Step(kNameFormatDefault, 1, 0, nullptr), 0, 0);
  return name != nullptr ? name : "";
}

std::string spouse_row_text(ReportTable* t, const OutlineEntry& e) {
  OutlineViewState* r = rec(t);
  FamilyFile* file = Outline_File(r);
  if (e.marker == 0) return entry_text(t, e, 1);
  if (e.marker < kOutlineRepeated) {
    // Copied first: the row's own text loads strings into the same buffer.
    std::string text = String_Load(kStrSpouseRow);
    return text + entry_text(t, e, 1);
  }
  std::string text = String_Load(kStrRepeatOpen);
  const std::uint16_t n = static_cast<std::uint16_t>(e.marker - kOutlineRepeated);
  if (n > 0) {
    char ordinal[32] = {};
    Relation_OrdinalText(n, ordinal);
    text += ordinal;
    text += ' ';
  }
  const bool husband = file != nullptr && Mrg_GetHusband(file, e.marriage) == e.record;
  const char* label =
      file != nullptr
          ? Fact_LabelText(file, 0, e.marriage, husband ? MRG_WIFE : MRG_HUSBAND, 5, 0, 0, 0, 0)
          : nullptr;
  text += label != nullptr ? label : "";
  text += String_Load(kStrRepeatOf);
  text += repeated_name(r, e);
  text += String_Load(kStrRepeatClose);
  return text;
}

void put_text(ReportTable* t, const std::string& text, char* out) {
  const std::size_t n =
      std::min(text.size(), static_cast<std::size_t>(std::max(0, t->rowTextSize)));
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

int item_text(ReportTable* t, ReportRow* row, std::uint16_t column_id, int, char* out) {
  out[0] = 0;
  const OutlineEntry* e = entry_of(t, row);
  if (e == nullptr) return 1;
  put_text(t, column_id == 1 ? spouse_row_text(t, *e) : entry_text(t, *e, column_id), out);
  return 1;
}

std::uint16_t font_of(OutlineViewState* r, std::uint32_t item) {
  return View_GetItem(&r->head, item)->Font;
}

// The fonts and colours: the rows in the outline's text font (item 2044), the heading in the
// count's and the title's.
void apply_fonts(OutlineViewState* r) {
  ReportTable* t = r->table;
  ViewState* v = &r->head;
  const ViewItem* cells = View_GetItem(v, kItemNumberBlock);
  for (std::uint16_t c = 0; c < t->columnCount; ++c) {
    t->columns[c].defaultFont = font_of(r, kItemNumberBlock);
    t->columns[c].defaultStyleA = static_cast<std::int32_t>(cells->TextColor);
    t->columns[c].defaultStyleB = static_cast<std::int32_t>(cells->Align);
  }
  const ViewItem* heading = View_GetItem(v, kItemTitleCount);
  t->headingFont = heading->Font;
  t->headingStyleA = static_cast<std::int32_t>(heading->TextColor);
  t->headingStyleB = static_cast<std::int32_t>(heading->Align);
}

int font_points(OutlineViewState* r) {
  FamilyFile* file = Outline_File(r);
  const ViewState* v = &r->head;
  if (file == nullptr) return kDefaultPoints;
  LOGFONT lf{};
  lf.lfHeight = kDefaultPoints;
  const StyleSet set = View_ItemsSet(v);
  Style_GetFont(file, set, 0, 0, StyleKey_Make(kFontItem, kItemNumberBlock), &lf);
  const int points = std::abs(static_cast<int>(lf.lfHeight));
  return points != 0 ? points : kDefaultPoints;
}

// The width the rows may take: n page widths with the one-page setting n, else the widest the
// printer draws that the view's extent accepts.
void set_width(OutlineViewState* r) {
  ReportTable* t = r->table;
  FamilyFile* file = Outline_File(r);
  const std::uint32_t pages =
      file != nullptr ? Style_GetValue(file, r->head.styleSet, 0, 0, kStyleKeyOnePageWide) : 1;
  if (pages != 0) {
    t->pageWidthLimit = static_cast<std::int32_t>(std::min<std::int64_t>(
        std::int64_t{t->pageWidth} * std::min<std::uint32_t>(pages, 100), 0x7FFFFFFF));
    return;
  }
  // The widest accepted of the printer's width less steps of 10: found by halving the steps,
  // which gives what stepping down one at a time would (the extent accepts every width below
  // one it accepts).
  const std::int32_t start = t->deviceWidth;
  const auto accepts = [&](std::int32_t steps) {
    const std::int32_t width = start - 10 * steps;
    return width <= t->pageWidth ||
           View_SetExtentPagesOf(&r->head, static_cast<std::uint32_t>(width), 1);
  };
  std::int32_t low = 0, high = std::max(0, (start - t->pageWidth) / 10 + 1);
  if (accepts(0)) high = 0;
  while (low < high) {
    const std::int32_t mid = low + (high - low) / 2;
    if (accepts(mid)) {
      high = mid;
    } else {
      low = mid + 1;
    }
  }
  t->pageWidthLimit = std::max(t->pageWidth, start - 10 * high);
}

bool fits(std::uint16_t flags) { return (flags & ~kCancelled) == 0; }

void unmeasure(OutlineViewState* r) {
  for (std::uint32_t d = 0; d <= kOutlineMaxDepth; ++d) {
    r->lines[d].indentX = d == 0 ? 0 : static_cast<std::int32_t>(d - 1) * r->indent;
    r->lines[d].measured = 0;
  }
}

void store_indent(OutlineViewState* r) {
  FamilyFile* file = Outline_File(r);
  if (file == nullptr || DB_IsReadOnly(file)) return;
  const float inches = static_cast<float>(r->indent) / kOutlineUnitsPerInch;
  const ViewState* v = &r->head;
  if (Style_GetFloat(file, v->styleSet, 0, 0, kStyleKeyIndentInches) == inches) return;
  std::uint32_t bits = 0;
  std::memcpy(&bits, &inches, sizeof bits);
  Style_StoreValue(file, v->styleSet, 0, 0, kStyleKeyIndentInches, bits, 0);
}

}  // namespace

void Outline_SetupTable(OutlineViewState* r) {
  ViewState* v = &r->head;
  ReportTable_Free(r->table);
  r->table = nullptr;
  r->table = ReportTable_New(v, kReportOutline, static_cast<std::uint16_t>(v->items.count + 2),
                             kOutlineRowText);
  ReportTable* t = r->table;
  t->owner = r;
  t->file = Outline_File(r);
  t->cb.NextRow = next_row;
  t->cb.PrevRow = prev_row;
  t->cb.ResetRow = reset_row;
  t->cb.IsRow = is_row;
  t->cb.AfterMeasureRow = keep_size;
  t->cb.RowSize = kept_size;
  t->cb.RowGap = row_gap;
  t->columns[0].outlineFlags = kOutlineLeading;
  t->columns[0].CellWidth = indent_width;
  t->columns[0].CellText = indent_text;
  t->columns[1].outlineFlags = kOutlineLeading;
  t->columns[1].CellWidth = generation_width;
  t->columns[1].CellText = generation_text;
  for (std::uint16_t c = 2; c < t->columnCount; ++c) {
    t->columns[c].CellText = item_text;
    t->columns[c].columnId = static_cast<std::uint16_t>(c - 1);
  }
  apply_fonts(r);
  r->numberWidth = 0;
  r->fontPoints = font_points(r);
  t->maximumLines = r->rowsPerPerson;
  t->rowCount = 0;
  t->pageHeight = static_cast<std::int32_t>(v->bodyHeight);
  t->pageWidth = static_cast<std::int32_t>(v->bodyWidth);
  set_width(r);
}

std::uint16_t Outline_FitWidth(OutlineViewState* r) {
  ReportTable* t = r->table;
  if (t == nullptr) return 0;
  int passes = 0;
  std::uint16_t result = 0;
  const auto layout = [&](std::uint16_t label) {
    t->waitLabel = label;
    // Each pass measures its own widest row: the fitting below reads this pass's.
    t->widestOutlineLine = 0;
    t->widestLineExtent = 0;
    ++passes;
    result = t->cb.BuildPages(t);
    return fits(result);
  };
  const auto label = [&] {
    return passes == 0 ? kStrFirstPass : passes == 1 ? kStrSecondPass : kStrLaterPass;
  };
  bool done = layout(label());
  if (!done) {
    const std::int32_t half = t->pageWidth / 2;
    const std::int32_t narrowest = r->deepestDepth <= 1
                                       ? kNarrowestIndent
                                       : std::min(kNarrowestIndent, half / (r->deepestDepth - 1));
    if (narrowest < r->indent) {
      r->indent = std::max(0, narrowest);
      unmeasure(r);
      store_indent(r);
      done = layout(label());
    }
  }
  if (!done) {
    const std::int32_t rows = std::max<std::int32_t>(1, r->rowsPerPerson);
    const double widest = static_cast<double>(t->widestOutlineLine) / rows;
    const double factor = widest > 0 ? 0.9 * (t->pageWidth / 2.0) / widest : 0.9;
    const int points = std::max(kLeastPoints, static_cast<int>(r->fontPoints * factor));
    if (factor < 1.0 && points < r->fontPoints) {
      View_LoadItemFonts(&r->head, points);
      r->fontPoints = points;
      apply_fonts(r);
      r->numberWidth = 0;
      unmeasure(r);
    }
    done = layout(label());
    if (!done) {
      // The forced layout wraps each row over as many lines as it needs instead of cutting it;
      // the pages are drawn as they were laid out, until the next build sets the rows' limit
      // again.
      t->maximumLines = kForcedLines;
      layout(kStrLaterPass);
    }
  }
  if (passes > 1 && (result & kCancelled) == 0) MsgBox_Warning(r->window, kStrNarrowed);
  return result;
}

void Outline_RowTexts(OutlineViewState* r, std::uint32_t n, std::vector<char>* indent,
                      std::vector<char>* number, std::vector<char>* text) {
  ReportTable* t = r->table;
  ReportRow row{};
  fill_row(r, &row, n);
  const std::size_t size = static_cast<std::size_t>(t->rowTextSize) + 16;
  indent->assign(size, 0);
  number->assign(size, 0);
  text->assign(size, 0);
  t->columns[0].CellText(t, &row, t->columns[0].columnId, 0, indent->data());
  t->columns[1].CellText(t, &row, t->columns[1].columnId, 0, number->data());
  Outline_JoinText(t, &row, text->data());
  // The joined text keeps the gap it put after its last non-empty column.
  std::size_t length = std::strlen(text->data());
  while (length > 0 && (*text)[length - 1] == ' ') (*text)[--length] = 0;
}
