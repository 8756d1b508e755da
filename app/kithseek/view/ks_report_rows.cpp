// The Kithseek mode of the report table: the model's rows as table rows, their texts by line
// kind, and the measuring and drawing of each row with its check box or stars.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/kithseek/ks_detail.h"
#include "app/kithseek/ks_score.h"
#include "app/kithseek/view/ks_report_view.h"
#include "app/records/fact_display.h"
#include "app/views/boxes/view_items.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/window/view_coords.h"
#include "platform/win/gdi_types.h"
#include "wrapper/date_format.h"
#include "wrapper/g32.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

constexpr std::uint16_t kColumns = 4;  // the marker gutter, then three texts
constexpr std::int32_t kRowText = 2048;
constexpr std::int32_t kGutter = 2400;     // one inch: a check box and five stars
constexpr std::int32_t kIndentStep = 240;  // a tenth of an inch a level
constexpr std::int32_t kTextGap = 240;
constexpr COLORREF kStarFill = RGB(255, 200, 0);
constexpr COLORREF kStarEdge = RGB(128, 96, 0);
constexpr COLORREF kCursorFill = RGB(200, 220, 255);
constexpr std::uint32_t kRowMarker = 1;  // value 4 of every row
// A task's texts wrap at their columns' widths, up to this many lines a cell.
constexpr std::uint16_t kTaskLinesMost = 64;
// Names as the status bar shows them: given names, then the surname.
constexpr std::int32_t kNameFormat = 1;

KsViewSession* session_of(const ReportTable* t) { return static_cast<KsViewSession*>(t->owner); }

// Line kinds 1 to 8 are the journal's tasks.
bool is_task(std::uint32_t kind) { return kind >= 1 && kind <= 8; }

// The depth of a line: the number of blocks between it and the root. An opened line is the first
// content line of its own block and stands where it stood before, at its parent's depth.
int depth_of(const KsModel* model, std::int32_t line) {
  const std::int32_t own = KsModel_BlockOf(model, line);
  int depth = own > 0 && line == KsModel_BlockFirst(model, own) ? -1 : 0;
  for (std::int32_t g = own; g > 0 && depth < 64; ++depth) {
    const std::int32_t link = KsModel_LinkTarget(model, g);
    if (link < 0) break;
    g = KsModel_BlockOf(model, link);
  }
  return std::max(depth, 0);
}

void next_row(ReportTable* t, ReportRow* row) {
  KsViewSession* s = session_of(t);
  KsCursor c = KsReportView_CursorOf(*row);
  const std::uint32_t place = row->value[0] == 0 ? 0 : row->value[2] + 1;
  KsModel_Step(&s->model, &c, 1);
  *row = ReportRow{};
  if (!c.valid) return;
  *row = KsReportView_RowOf(s, c);
  row->value[2] = place;
}

void prev_row(ReportTable* t, ReportRow* row) {
  KsViewSession* s = session_of(t);
  if (row->value[0] == 0) {
    *row = ReportRow{};
    return;
  }
  KsCursor c = KsReportView_CursorOf(*row);
  const std::uint32_t place = row->value[2];
  KsModel_Step(&s->model, &c, -1);
  *row = ReportRow{};
  if (!c.valid || place == 0) return;
  *row = KsReportView_RowOf(s, c);
  row->value[2] = place - 1;
}

void reset_row(ReportTable*, ReportRow* row) { *row = ReportRow{}; }

bool is_row(ReportTable*, const ReportRow* row) { return row->value[0] != 0; }

bool can_select(ReportTable* t, ReportRow* row) {
  return KsReportView_Selectable(session_of(t), KsReportView_CursorOf(*row));
}

int cell_text(ReportTable* t, ReportRow* row, std::uint16_t column_id, int, char* output) {
  output[0] = 0;
  if (column_id == 0 || row->value[0] == 0) return 1;
  KsViewSession* s = session_of(t);
  if (std::memcmp(s->textRow.value, row->value, sizeof row->value) != 0) {
    KsReportView_RowTexts(s, KsReportView_CursorOf(*row), &s->texts[0], &s->texts[1], &s->texts[2]);
    s->textRow = *row;
  }
  const std::string& text = s->texts[column_id - 1];
  const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(kRowText));
  text.copy(output, n);
  output[n] = 0;
  return 1;
}

std::string date_text(FamilyFile* file, PackedDate date) {
  if (date == 0) return {};
  char text[64] = {};
  DateToString(file, date, text, sizeof text);
  return text;
}

std::string name_of(FamilyFile* file, std::uint32_t individual) {
  if (file == nullptr || individual == 0) return {};
  const char* name = Ind_FormatName(file, individual, 0, kNameFormat, 1, 0);
  return name != nullptr ? name : "";
}

// A match names its data collection by the volume's position in the report's volume table (the
// volume code), not by the volume's own number.
std::string volume_title(const KsViewSession* s, std::uint32_t code) {
  if (code == 0 || code > KsVol_Count(&s->volumes)) return {};
  const char* title = KsVol_Title(&s->volumes, code);
  return title != nullptr ? title : "";
}

std::string text_of(const HugeBuf& buffer) {
  const std::uint32_t n = HugeBuf_Length(&buffer);
  if (n == 0) return {};
  const auto* bytes = reinterpret_cast<const char*>(HugeBuf_Ptr(&buffer, 0));
  return std::string(bytes, strnlen(bytes, n));
}

// Stars of a row: a task's importance (its stored value, 0-5) or a match's score class.
int stars_of(KsViewSession* s, const KsCursor& c, std::uint32_t kind) {
  if (is_task(kind)) {
    const std::uint32_t n = KsModel_TodoOf(&s->model, static_cast<std::uint32_t>(c.line));
    return n == 0 ? 0 : std::clamp(TodoList_Stars(&s->model.todo, n), 0, 5);
  }
  if (kind >= kKsLineGroup && kind <= kKsLineSingle) {
    return std::clamp(KsModel_LineScoreClass(&s->model, &c), 0, 5);
  }
  return 0;
}

// A five-pointed star of the given outer radius centred on (cx, cy).
void draw_star(DrawCtx* dc, std::int32_t cx, std::int32_t cy, std::int32_t r) {
  static constexpr double kPoints[10][2] = {
      {0.0, -1.0},  {0.2245, -0.309}, {0.9511, -0.309}, {0.3633, 0.118},   {0.5878, 0.809},
      {0.0, 0.382}, {-0.5878, 0.809}, {-0.3633, 0.118}, {-0.9511, -0.309}, {-0.2245, -0.309}};
  POINT points[10];
  for (int i = 0; i < 10; ++i) {
    points[i].x = cx + static_cast<std::int32_t>(kPoints[i][0] * r);
    points[i].y = cy + static_cast<std::int32_t>(kPoints[i][1] * r);
  }
  // On paper and in PDF the star is filled only: an outline of every star on every row made
  // the printed pages several times slower to write.
  Draw_SelectPen(dc->dc, dc->is_display != 0 ? 0 : PS_NULL, 1, kStarEdge);
  Draw_SelectBrush(dc->dc, kStarFill);
  G32_Polygon(dc->dc, points, 10);
}

void draw_check_box(DrawCtx* dc, std::int32_t x, std::int32_t y, std::int32_t side, bool checked) {
  Draw_SelectPen(dc->dc, 0, 1, RGB(0, 0, 0));
  Draw_SelectBrush(dc->dc, RGB(255, 255, 255));
  G32_Rectangle(dc->dc, x, y, x + side, y + side);
  if (!checked) return;
  Draw_SelectPen(dc->dc, 0, std::max(1, side / 8), RGB(0, 0, 0));
  G32_MoveToEx(dc->dc, x + side / 5, y + side / 2, nullptr);
  G32_LineTo(dc->dc, x + side * 2 / 5, y + side * 4 / 5);
  G32_LineTo(dc->dc, x + side * 4 / 5, y + side / 5);
}

BreakSet breaks_of(const ReportTable* t) {
  return BreakSet{t->breakCharacters[0], t->breakCharacters[1], 0};
}

// The row height of every task whose texts do not fit on one line of their columns: each text
// cell laid out wrapped at its column's width, as a column report's wrapped cells are.
void measure_tasks(ReportTable* t, KsViewSession* s, DrawCtx* dc) {
  s->tallTasks.clear();
  const BreakSet breaks = breaks_of(t);
  const std::uint32_t lines = KsModel_LineCount(&s->model);
  for (std::uint32_t i = 0; i < lines; ++i) {
    if (!KsModel_IsTodoLine(KsModel_Line(&s->model, i))) continue;
    KsCursor c;
    c.valid = 1;
    c.line = static_cast<std::int32_t>(i);
    ReportRow row = KsReportView_RowOf(s, c);
    std::int32_t height = t->rowHeight;
    for (std::uint16_t n = 1; n < t->columnCount; ++n) {
      ReportColumn& column = t->columns[n];
      ReportColumn_ApplyStyle(&column, &row, &column.cellRun);
      column.CellText(t, &row, column.columnId, 0, t->rowText);
      BoxFormat box = column.cellBox;
      TextRun run = column.cellRun;
      ReportTable_LayoutFitted(dc, &box, &t->textLines, &breaks, &run, t->rowText, column.width,
                               kTaskLinesMost);
      height = std::max(height, box.height);
    }
    if (height > t->rowHeight) s->tallTasks.emplace_back(c.line, height);
  }
  s->textRow = ReportRow{};
}

// The height of a row that tallTasks holds; 0 for one of a single line.
std::int32_t tall_height(const KsViewSession* s, const ReportRow& row) {
  if (s->tallTasks.empty() || row.value[0] == 0) return 0;
  const auto line = static_cast<std::int32_t>(row.value[0] - 1);
  const auto at = std::lower_bound(
      s->tallTasks.begin(), s->tallTasks.end(), line,
      [](const std::pair<std::int32_t, std::int32_t>& e, std::int32_t l) { return e.first < l; });
  return at != s->tallTasks.end() && at->first == line ? at->second : 0;
}

// The table's cells wrapped at their columns' widths while a tall task's row is drawn.
class WrappedCells {
 public:
  explicit WrappedCells(ReportTable* t) : t_(t), wrap_(t->wrapCells), lines_(t->maximumLines) {
    t_->wrapCells = 1;
    t_->maximumLines = kTaskLinesMost;
  }
  ~WrappedCells() {
    t_->wrapCells = wrap_;
    t_->maximumLines = lines_;
  }
  WrappedCells(const WrappedCells&) = delete;
  WrappedCells& operator=(const WrappedCells&) = delete;

 private:
  ReportTable* t_;
  std::uint32_t wrap_;
  std::uint16_t lines_;
};

}  // namespace

ReportRow KsReportView_RowOf(const KsViewSession*, const KsCursor& cursor) {
  ReportRow row{};
  if (!cursor.valid || cursor.line < 0) return row;
  row.value[0] = static_cast<std::uint32_t>(cursor.line) + 1;
  row.value[1] = cursor.detail;
  row.value[4] = kRowMarker;
  return row;
}

KsCursor KsReportView_CursorOf(const ReportRow& row) {
  KsCursor c;
  if (row.value[0] == 0) return c;
  c.valid = 1;
  c.line = static_cast<std::int32_t>(row.value[0] - 1);
  c.detail = row.value[1];
  return c;
}

bool KsReportView_Selectable(const KsViewSession* s, const KsCursor& c) {
  if (s == nullptr || !c.valid || c.line < 0 ||
      static_cast<std::uint32_t>(c.line) >= KsModel_LineCount(&s->model)) {
    return false;
  }
  const std::uint32_t wanted = s->model.setNumber == kKsSetJournal ? 0 : 1;
  const std::uint32_t k = KsModel_LineKind(&s->model, &c);
  std::uint32_t cls = KsModel_LineClass(k);
  if (k == kKsLineLegend) cls = KsModel_RowCategory(&s->model, &c) == 0 ? 0 : 1;
  return cls == wanted;
}

void KsReportView_RowTexts(KsViewSession* s, const KsCursor& c, std::string* first,
                           std::string* second, std::string* third) {
  first->clear();
  second->clear();
  third->clear();
  KsModel* m = &s->model;
  if (!c.valid || c.line < 0 || static_cast<std::uint32_t>(c.line) >= KsModel_LineCount(m)) return;
  const std::uint32_t k = KsModel_LineKind(m, &c);
  FamilyFile* file = m->file;
  const std::string indent(static_cast<std::size_t>(depth_of(m, c.line)) * 2, ' ');
  if (k >= 1 && k <= 8) {
    std::string title = KsModel_LineTitle(m, &c);
    if (title.empty()) title = TodoList_ResolvePercent(TodoList_DefaultText(&m->todo, k));
    *first = indent + title;
    *second = date_text(file, KsModel_TodoDate(m, &c));
    *third = KsModel_TodoNote(m, &c);
    return;
  }
  switch (k) {
    case kKsLineHeader:
      *first = indent + String_Load(kStrKsHeaderName);
      *second = String_Load(kStrKsHeaderVolume);
      *third = String_Load(kStrKsHeaderRecord);
      return;
    case kKsLineGroup:
    case kKsLineFamilyGroup:
    case kKsLineMember:
    case kKsLineSingle: {
      std::uint32_t person = KsModel_LineIndividual(m, &c);
      *first = indent + name_of(file, person);
      const std::uint32_t members = KsModel_GroupSize(m, &c);
      if (members > 1) *first += " (" + std::to_string(members) + ")";
      *second = volume_title(s, KsModel_LineVolume(m, &c));
      const std::uint32_t record = KsModel_LineRecord(m, &c);
      if (record != 0) *third = osprintf_string(String_Load(kStrKsRecord), record);
      return;
    }
    case kKsLineSubHeader:
      *first = indent + String_Load(kStrKsEntries);
      return;
    case kKsLineDetail: {
      HugeBuf given{}, surname{};
      std::uint8_t date[8] = {}, place[8] = {};
      const std::uint32_t match = KsModel_MatchOf(m, static_cast<std::uint32_t>(c.line));
      if (match != kKsNoMatch && s->model.stream != nullptr &&
          KsFile_MatchDetail(s->model.stream, match, c.detail - 1, &given, &surname, date, place)) {
        *first = indent + "  " + text_of(given) + " " + text_of(surname);
      }
      HugeBuf_Free(&given);
      HugeBuf_Free(&surname);
      *second = volume_title(s, KsModel_LineVolume(m, &c));
      return;
    }
    case kKsLineCategory: {
      // A "more" row stands for the tail of its category; a title row, and the row that stands
      // for a whole category (the summary), names the category. The legend rows above it say
      // what the category holds.
      const std::uint32_t more = KsModel_MoreCount(m, &c);
      if (KsModel_RowFlag(m, &c) == 0 && KsModel_RowAll(m, &c) == 0 && more != 0) {
        *first =
            indent + osprintf_string(String_Load(more == 1 ? kStrKsMoreOne : kStrKsMore), more);
      } else {
        *first = indent + String_Load(kStrKsCategoryTitles + KsModel_RowCategory(m, &c));
      }
      return;
    }
    case kKsLineLegend:
      *first = indent + String_Load(kKsLegendStrings + 10 * KsModel_RowCategory(m, &c) +
                                    KsModel_RowNumber(m, &c));
      return;
    case kKsLineSummary: {
      // The model counts the summary line among the lines shown; the row counts the matches.
      const std::uint32_t shown = KsModel_ShownCount(m);
      const std::uint32_t matches = shown > 0 ? shown - 1 : 0;
      *first =
          indent + osprintf_string(String_Load(matches == 1 ? kStrKsSummaryOne : kStrKsSummary),
                                   matches, KsModel_NewCount(m));
      return;
    }
    default:
      return;
  }
}

ReportTable* KsReportView_NewTable(ViewState* v, KsViewSession* s) {
  ReportTable* t = ReportTable_New(v, kReportKithseek, kColumns, kRowText);
  t->owner = s;
  t->file = s->model.file;
  t->cb.NextRow = next_row;
  t->cb.PrevRow = prev_row;
  t->cb.ResetRow = reset_row;
  t->cb.IsRow = is_row;
  t->cb.CanSelect = can_select;
  t->cb.Prepare = KithseekReport_Prepare;
  t->cb.MeasureRow = KithseekReport_MeasureRow;
  t->cb.DrawRow = KithseekReport_DrawRow;
  t->cb.RowHeight = KithseekReport_RowHeight;
  t->cb.PlaceRow = KithseekReport_PlaceRow;
  t->cb.DrawColumnHeads = KithseekReport_DrawColumnHeads;
  t->cb.DrawPage = KithseekReport_DrawPage;
  t->cb.FirstPageHook = KithseekReport_FirstPageHook;
  t->cb.ContinuationRow = KithseekReport_ContinuationRow;
  t->cb.FinishWidths = ColumnReport_FinishWidths;
  t->fixedWidths = 1;
  t->extraFromRow = 1;
  t->rowGap = 60;
  const ViewItem* cells = View_GetItem(v, kItemNumberBlock);
  const ViewItem* heading = View_GetItem(v, kItemTitleCount);
  t->headingFont = heading->Font;
  t->headingStyleA = static_cast<std::int32_t>(heading->TextColor);
  t->headingStyleB = static_cast<std::int32_t>(heading->Align);
  for (std::uint16_t c = 0; c < kColumns; ++c) {
    ReportColumn& column = t->columns[c];
    column.CellText = cell_text;
    column.columnId = c;
    column.defaultFont = cells->Font;
    column.defaultStyleA = static_cast<std::int32_t>(cells->TextColor);
    column.defaultStyleB = static_cast<std::int32_t>(cells->Align);
  }
  return t;
}

void KithseekReport_Prepare(ReportTable* t, DrawCtx* dc) {
  session_of(t)->textRow = ReportRow{};
  // The gutter, then the texts: three fifths, a fifth and the rest of what is left of the page.
  const std::int32_t page = std::max(t->pageWidth, kGutter * 4);
  const std::int32_t rest = page - kGutter - 3 * kTextGap;
  t->columns[0].width = kGutter;
  t->columns[1].width = rest * 3 / 5;
  t->columns[2].width = rest / 5;
  t->columns[3].width = rest - rest * 3 / 5 - rest / 5;
  for (std::uint16_t c = 0; c < t->columnCount; ++c) {
    t->columns[c].spaceBefore = c == 0 ? 0 : kTextGap;
    t->columns[c].cellHeight = 0;
  }
  // A row is at least one line of the cells' font high, also where every text is empty.
  ReportRow empty{};
  ReportColumn& column = t->columns[1];
  ReportColumn_ApplyStyle(&column, &empty, &column.cellRun);
  ReportTable_LayoutText(dc, &column.cellBox, &t->textLines, &column.cellRun, "Ag");
  column.cellHeight = column.cellBox.height;
  t->rowHeight = column.cellHeight;
  t->columnHeadsShown = 0;
  measure_tasks(t, session_of(t), dc);
}

std::uint16_t KithseekReport_MeasureRow(ReportTable* t, ReportRow* row, ReportSize* size,
                                        DrawCtx* dc) {
  const std::uint16_t flags = ColumnReport_MeasureRow(t, row, size, dc);
  size->height =
      std::max({size->height, t->columns[1].cellHeight, tall_height(session_of(t), *row)});
  return flags;
}

std::int32_t KithseekReport_RowHeight(ReportTable* t, ReportRow* row) {
  if (!t->cb.IsRow(t, row)) return 0;
  const std::int32_t tall = tall_height(session_of(t), *row);
  return tall != 0 ? tall : t->rowHeight;
}

int KithseekReport_PlaceRow(ReportTable* t, std::uint16_t page, ReportRow* previous, ReportRow* row,
                            ReportPos* previous_position, ReportPos* position) {
  return ColumnReport_PlaceRow(t, page, previous, row, previous_position, position);
}

void KithseekReport_DrawRow(ReportTable* t, ReportRow* row, ReportPos* position, DrawCtx* dc) {
  KsViewSession* s = session_of(t);
  const KsCursor c = KsReportView_CursorOf(*row);
  const std::int32_t height = KithseekReport_RowHeight(t, row);
  // The cursor's row is shaded on the screen, never on paper.
  if (dc->is_display != 0 && t->view != nullptr && t->view->offscreen == 0 && s->cursor.valid &&
      s->cursor.line == c.line && s->cursor.detail == c.detail) {
    Draw_FillRect(dc, POINT{0, position->y}, std::max(t->tableWidth, t->pageWidth), height,
                  kCursorFill);
  }
  if (height > t->rowHeight) {
    const WrappedCells wrapped(t);
    ColumnReport_DrawRow(t, row, position, dc);
  } else {
    ColumnReport_DrawRow(t, row, position, dc);
  }
  if (!c.valid || c.line < 0 || static_cast<std::uint32_t>(c.line) >= KsModel_LineCount(&s->model))
    return;
  const std::uint32_t kind = KsModel_LineKind(&s->model, &c);
  // The check box and the stars stand on the row's first line.
  const std::int32_t line = std::min(height, t->rowHeight);
  const std::int32_t side = std::max<std::int32_t>(line * 3 / 4, 1);
  const std::int32_t top = position->y + (line - side) / 2;
  std::int32_t x = t->columns[0].x + kIndentStep / 2;
  if (is_task(kind)) {
    draw_check_box(dc, x, top, side, KsModel_IsChecked(&s->model, &c));
  }
  x += side + kIndentStep / 2;
  const int stars = stars_of(s, c, kind);
  const std::int32_t radius = std::max(side / 2, 1);
  for (int i = 0; i < stars; ++i) {
    draw_star(dc, x + radius, top + radius, radius);
    x += 2 * radius + radius / 4;
  }
}

void KithseekReport_DrawColumnHeads(ReportTable*, ReportRow*, std::uint16_t, DrawCtx*) {
  // The result sections carry their own header rows; the pages have no band of heads.
}

void KithseekReport_DrawPage(ReportTable* t, std::uint16_t page, DrawCtx* dc) {
  session_of(t)->textRow = ReportRow{};
  ReportTable_DrawPage(t, page, dc);
}

void KithseekReport_FirstPageHook(ReportTable*, ReportRow*, DrawCtx*) {
  // Page 1 begins with the report's first row; nothing stands above it.
}

void KithseekReport_ContinuationRow(ReportTable*, ReportRow* row) { *row = ReportRow{}; }
