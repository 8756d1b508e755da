// Mode 1, the label sheet: one row a label, placed across and down a sheet by the pitches of the
// sheet's label stock (the table's mode parameters, converted to drawing units), each label's
// record composed as a chart box inside the label's insets. On the screen every label position
// shows its outline, so that the user sees the sheet's layout.
#include <algorithm>

#include "app/records/family_links.h"
#include "app/reports/table/report_table.h"
#include "app/store/paged_table.h"
#include "app/views/boxes/box_styles.h"
#include "app/views/boxes/chart_box.h"
#include "app/views/boxes/placed_rect.h"
#include "app/views/print/label_stock.h"
#include "app/views/window/view_state.h"
#include "platform/win/pen_brush.h"
#include "wrapper/color_table.h"
#include "wrapper/g32.h"

namespace {

// The highlight marker of a label's row value 4.
constexpr std::uint32_t kLabelHighlight = 0x00FF0000;
constexpr int kHighlightColor = 29998;

const LabelStock& stock_of(const ReportTable* t) {
  static const LabelStock none{};
  return t->modeParameters != nullptr ? *static_cast<const LabelStock*>(t->modeParameters) : none;
}

std::uint32_t marriage_of(ReportTable* t, const ReportRow* row) {
  if (row->value[3] != 0) return row->value[3];
  return t->file != nullptr && row->value[0] != 0 ? Ind_GetPreferredMarriage(t->file, row->value[0])
                                                  : 0;
}

void set_text_width(ReportTable* t) {
  const LabelStock& s = stock_of(t);
  if (t->view != nullptr) {
    t->view->items.maxBoxWidth = std::max(0, s.labelWidth - s.insetLeft - s.insetRight);
  }
}

void draw_outline(DrawCtx* dc, const LabelStock& s, const ReportPos& at, bool highlight,
                  COLORREF fill) {
  if (highlight) {
    Draw_SelectPen(dc->dc, PS_DOT, 0, Color(kHighlightColor));
  } else {
    Draw_SelectPen(dc->dc, PS_SOLID, 0, RGB(0, 0, 0));
  }
  Draw_SelectBrush(dc->dc, fill);
  G32_RoundRect(dc->dc, at.x + 1, at.y + 1, at.x + s.labelWidth - 2, at.y + s.labelHeight - 2,
                s.cornerWidth, s.cornerHeight);
}

}  // namespace

int LabelSheet_PlaceRow(ReportTable* table, std::uint16_t, ReportRow* previous, ReportRow*,
                        ReportPos* previous_position, ReportPos* position) {
  const LabelStock& s = stock_of(table);
  position->z = 0;
  if (!table->cb.IsRow(table, previous)) {
    position->x = s.left;
    position->y = s.top;
    return kReportRowFits;
  }
  position->x = previous_position->x + s.pitchX;
  position->y = previous_position->y;
  if (position->x + s.labelWidth > s.pageWidth) {
    position->x = s.left;
    position->y += s.pitchY;
  }
  const std::int32_t pitch = std::max(1, s.pitchY);
  const std::int32_t line = (position->y - s.top) / pitch;
  return line < s.down ? kReportRowFits : kReportPageFull;
}

void LabelSheet_RowSize(ReportTable* table, ReportRow*, ReportSize* size) {
  const LabelStock& s = stock_of(table);
  size->width = s.labelWidth;
  size->height = s.labelHeight;
}

std::uint16_t LabelSheet_MeasureRow(ReportTable* table, ReportRow* row, ReportSize* size,
                                    DrawCtx* dc) {
  const LabelStock& s = stock_of(table);
  size->width = s.labelWidth;
  size->height = s.labelHeight;
  if (table->view == nullptr) return 0;
  set_text_width(table);
  ChartBox_InitStyle(table->view, &table->headingBox, row->value[0]);
  ChartBox_Draw(table->view, dc, &table->headingBox, row->value[0], 0, marriage_of(table, row),
                ChartBoxLook{});
  return s.labelHeight - s.insetTop - s.insetBottom < table->headingBox.height ? kReportTextCut : 0;
}

void LabelSheet_ComposeLabel(ReportTable* table, ReportRow* row, DrawCtx* dc, BoxFormat* box) {
  const LabelStock& s = stock_of(table);
  ChartBox_Draw(table->view, dc, box, row->value[0], 0, marriage_of(table, row), ChartBoxLook{});
  std::int32_t widths[3];
  BoxFmt_GetColumnWidths(box, widths);
  box->width = std::max(0, s.labelWidth - s.insetLeft - s.insetRight);
  box->height = std::max(0, s.labelHeight - s.insetTop - s.insetBottom);
  BoxFmt_Init(box);
  TextBlock_LimitWidth(table->view, box, widths, box->width);
}

void LabelSheet_PrepareHitTest(ReportTable* table, ReportRow* row, DrawCtx* dc, BoxFormat* box,
                               ReportPos* position) {
  const LabelStock& s = stock_of(table);
  position->x += s.insetLeft;
  position->y += s.insetTop;
  position->z = 0;
  LabelSheet_ComposeLabel(table, row, dc, box);
  ChartBoxArgs args;
  args.view = table->view;
  args.ctx = dc;
  args.individual = row->value[0];
  args.marriage = marriage_of(table, row);
  args.format = box;
  args.lines = BoxText_GetWork();
  args.fixed = true;
  args.recordGiven = true;
  ChartBox_Measure(args, false);
}

void LabelSheet_DrawRow(ReportTable* table, ReportRow* row, ReportPos* position, DrawCtx* dc) {
  const LabelStock& s = stock_of(table);
  set_text_width(table);
  const bool screen = dc->is_display != 0 && dc->is_metafile == 0;
  const bool highlight = (row->value[4] & kLabelHighlight) != 0;
  if (screen) draw_outline(dc, s, *position, highlight, RGB(255, 255, 255));
  const RECT label{position->x, position->y, position->x + s.labelWidth,
                   position->y + s.labelHeight};
  const RECT paint = table->view != nullptr ? table->view->pageRect : label;
  if (table->view != nullptr && Rect_Intersects(label, paint)) {
    const POINT text{position->x + s.insetLeft, position->y + s.insetTop};
    ChartBox_InitStyle(table->view, &table->headingBox, row->value[0]);
    LabelSheet_ComposeLabel(table, row, dc, &table->headingBox);
    // A label is measured alone, so it is drawn with the lines it was measured with: the empty
    // items the view drops take no room, as in the text and the hit test.
    ChartBoxLook look;
    look.ownLines = true;
    if (table->selectedId != 0 && PagedFile_SameKey(row->value, table->selectedRow.value)) {
      look.markedLine = table->selectedFieldNumber;
    }
    ChartBox_DrawFramed(table->view, dc, &table->headingBox, text, row->value[0], 0,
                        marriage_of(table, row), look);
  }
  // The outline again without a fill, so that it lies over the text.
  if (screen) draw_outline(dc, s, *position, highlight, kNoBrushColor);
}
