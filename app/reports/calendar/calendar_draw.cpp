// Drawing a calendar page: the title with the page-in-month text, the subtitle, the weekday
// names, the grid's fills and lines over the month's days only, the day numbers, the cells'
// events and the footnote block in the grid's bottom-right corner.
#include <algorithm>
#include <cstring>
#include <string>

#include "app/names/style_access.h"
#include "app/reports/calendar/calendar.h"
#include "app/store/style_keys.h"
#include "app/views/boxes/box_styles.h"
#include "app/views/boxes/box_text.h"
#include "app/views/boxes/text_block.h"
#include "app/views/boxes/view_items.h"
#include "app/views/window/view_state.h"
#include "wrapper/date_format.h"
#include "wrapper/g32.h"

namespace {

// Logical units under the title. They are taken off the height even when the title's block came
// out 0 high, while kSubtitleGap is charged only when there is a subtitle.
constexpr std::int32_t kTitleSpacing = 600;
constexpr std::int32_t kSubtitleGap = 288;
constexpr int kSubtitleMost = 1024;

FamilyFile* file_of(CalendarRecord* cal) { return cal->file; }

// One block of text across the page at the origin, as high as its lines (at most `lines`).
std::int32_t text_block(CalendarRecord* cal, DrawCtx* ctx, std::uint32_t item_id,
                        const std::string& text, POINT origin, std::int32_t width,
                        std::int32_t height, int lines, std::uint32_t align, bool draw) {
  // The remaining height can have dropped below 1 once the blocks above took their share; such a
  // block takes no room and is not drawn.
  if (text.empty() || width < 1 || height < 1) return 0;
  const ViewItem* item = View_GetItem(cal->view, item_id);
  BoxFormat format = Calendar_CellFormat(width, height);
  BoxLineSet* set = BoxText_GetWork();
  BoxText_Reset(ctx, set);
  // The run's length has 16 bits, so a longer text is capped at 65535 characters; a plain cast
  // would wrap, and 65536 would become 0.
  TextRun run{
      text.data(),     static_cast<std::uint16_t>(std::min<std::size_t>(text.size(), 0xFFFF)),
      item->TextColor, align,
      item->Font,      static_cast<std::uint16_t>(item_id)};
  BoxText_Layout(ctx, &format, set, &run, &kBoxTextBreaks, 0, lines, kBoxOneLine | kBoxCut, 0);
  if (draw) BoxText_Draw(ctx, set, &format, origin, 0, 1);
  // The height comes from the layout alone, so a call without draw reserves what the same text
  // takes when it is drawn.
  return set->total_height;
}

std::string subtitle(CalendarRecord* cal) {
  if (cal->view == nullptr || file_of(cal) == nullptr) return "";
  char text[kSubtitleMost] = {};
  // In the calendar's set this key holds the subtitle.
  Style_GetString(file_of(cal), cal->view->styleSet, 0, 0, kStyleKeyTitleIndividual, text,
                  sizeof text);
  // Whatever was read, the last byte ends the string, so at most 1023 characters are returned.
  text[kSubtitleMost - 1] = 0;
  return text;
}

void line(G32Device* dc, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  G32_MoveToEx(dc, x1, y1, nullptr);
  G32_LineTo(dc, x2, y2);
}

}  // namespace

// Builds the outline from up to three parts: a partial first week, a partial last week and the
// block of full weeks between them. With 30 days from column 3, these give 4, 5 and 21 fills. The
// fills are appended in that order, the last week before the full ones, so an index into them is
// not a day index.
CalendarGridShapes Calendar_GridShapes(const CalendarMonth& m, POINT origin,
                                       std::int32_t cell_width, std::int32_t cell_height,
                                       std::int32_t gap) {
  CalendarGridShapes s;
  const std::int32_t c = cell_width + gap, r = cell_height + gap;
  // Lines run along the middle of the gaps. Drawn as wide as the gap, the first one covers origin
  // to origin + gap, just where the first cell's text area begins.
  const std::int32_t x0 = origin.x + gap / 2, y0 = origin.y + gap / 2;
  const auto f = static_cast<std::int32_t>(m.firstColumn);
  const auto fill_row = [&](std::int32_t row, std::int32_t from, std::int32_t to) {
    for (std::int32_t col = from; col <= to; ++col) {
      s.fills.push_back(RECT{x0 + col * c, y0 + row * r, x0 + (col + 1) * c, y0 + (row + 1) * r});
    }
  };
  // Only the top and the sides of a partial first week are added here; its lower edge is the top
  // line of the full weeks.
  if (f != 0) {
    fill_row(0, f, 6);
    for (std::int32_t k = f; k <= 7; ++k) s.lines.push_back({x0 + k * c, y0, x0 + k * c, y0 + r});
    s.lines.push_back({x0 + f * c, y0, x0 + 7 * c, y0});
  }
  // Grid index of the last day. From column 3 with 30 days e is 32, so last_full is 3 and l is 5:
  // row 4 holds five days. With 28 days from column 0 e is 27, l is 0 and there is no partial last
  // week.
  const std::int32_t e = f + static_cast<std::int32_t>(m.days) - 1;
  const std::int32_t last_full = e % 7 == 6 ? e / 7 : e / 7 - 1;
  const std::int32_t l = (e + 1) % 7;
  if (l != 0) {
    const std::int32_t row = last_full + 1;
    fill_row(row, 0, l - 1);
    for (std::int32_t k = 0; k <= l; ++k) {
      s.lines.push_back({x0 + k * c, y0 + row * r, x0 + k * c, y0 + (row + 1) * r});
    }
    s.lines.push_back({x0, y0 + (row + 1) * r, x0 + l * c, y0 + (row + 1) * r});
  }
  const std::int32_t first_full = f != 0 ? 1 : 0;
  if (last_full >= first_full) {
    for (std::int32_t row = first_full; row <= last_full; ++row) fill_row(row, 0, 6);
    const std::int32_t top = y0 + first_full * r, bottom = y0 + (last_full + 1) * r;
    for (std::int32_t k = 0; k <= 7; ++k) s.lines.push_back({x0 + k * c, top, x0 + k * c, bottom});
    // Goes one past the last full row to close the block's bottom, which also serves as the top
    // edge of a partial last week.
    for (std::int32_t row = first_full; row <= last_full + 1; ++row) {
      s.lines.push_back({x0, y0 + row * r, x0 + 7 * c, y0 + row * r});
    }
  }
  return s;
}

// Serves both measuring and drawing, and both must take the same height off or the grid would not
// sit under the header. The title is held to one line in either case, so its wording does not
// change the height.
void Calendar_DrawHeader(CalendarRecord* cal, DrawCtx* ctx, POINT* origin, std::int32_t width,
                         std::int32_t* height, bool draw) {
  // Measuring stands a one-line text in for the title, which is not known before the pages.
  const std::string title = draw ? Calendar_PageTitle(cal) : std::string("X");
  const std::int32_t title_height =
      text_block(cal, ctx, kCalItemTitle, title, *origin, width, *height, 1, kAlignCentre, draw);
  origin->y += title_height + kTitleSpacing;
  *height -= title_height + kTitleSpacing;
  const std::string sub = subtitle(cal);
  if (!sub.empty()) {
    const std::int32_t sub_height = text_block(cal, ctx, kCalItemSubtitle, sub, *origin, width,
                                               *height, kBoxLinesMax, kAlignCentre, draw);
    origin->y += sub_height + kSubtitleGap;
    *height -= sub_height + kSubtitleGap;
  }
  // The names below are placed by the cell width and grid origin, so drawing them needs a finished
  // layout. Their row is not taken off the height here.
  if (!draw) return;
  // Full weekday names, unless one of them is wider than a cell.
  const ViewItem* item = View_GetItem(cal->view, kCalItemWeekdays);
  // A single name that is too wide switches all seven to the short form, so the row never mixes
  // the two.
  int full = 1;
  for (int w = 1; w <= 7; ++w) {
    const char* name = DateDayString(w, 1);
    TextRun run{name,       static_cast<std::uint16_t>(std::strlen(name)), item->TextColor, 0,
                item->Font, static_cast<std::uint16_t>(kCalItemWeekdays)};
    std::int32_t h = 0, wd = 0;
    BoxText_LineExtent(ctx, &run, &h, &wd);
    if (wd > cal->cellWidth) full = 0;
  }
  for (int w = 1; w <= 7; ++w) {
    // Weekdays count from Monday as 1 to Sunday as 7; the remainder puts Sunday in column 0 and
    // Monday in column 1.
    const POINT at{cal->origin.x + cal->gap + (w % 7) * (cal->cellWidth + cal->gap), origin->y};
    text_block(cal, ctx, kCalItemWeekdays, DateDayString(w, full), at, cal->cellWidth, *height, 1,
               kAlignCentre, true);
  }
}

void Calendar_DrawGrid(CalendarRecord* cal, DrawCtx* ctx, const CalendarMonth& m) {
  const CalendarGridShapes s =
      Calendar_GridShapes(m, cal->origin, cal->cellWidth, cal->cellHeight, cal->gap);
  const COLORREF fill = cal->view != nullptr ? cal->view->items.common.fill : kNoBrushColor;
  // Without colour output, or without a view, the lines are black.
  const COLORREF line_color =
      ctx->color != 0 && cal->view != nullptr ? cal->view->items.common.line : 0;
  // Fills reach to the middle of the gaps, so they go before the lines; painted later they would
  // cover half of each line's width.
  for (const RECT& r : s.fills) {
    Draw_FillRect(ctx, POINT{r.left, r.top}, r.right - r.left, r.bottom - r.top, fill);
  }
  Draw_SelectPen(ctx->dc, 0, std::max<std::int32_t>(1, cal->gap), line_color);
  for (const CalendarSegment& l : s.lines) line(ctx->dc, l.x1, l.y1, l.x2, l.y2);
}

void Calendar_DrawDayNumbers(CalendarRecord* cal, DrawCtx* ctx, const CalendarMonth& m) {
  const ViewItem* item = View_GetItem(cal->view, kCalItemDayNumbers);
  for (std::uint32_t i = 0; i < m.days; ++i) {
    // Grid index of the day: with the 1st in column 3, the 11th has index 13, which is column 6 of
    // row 1.
    const std::uint32_t at = m.firstColumn + i;
    const POINT origin{
        cal->origin.x + cal->gap + static_cast<std::int32_t>(at % 7) * (cal->cellWidth + cal->gap),
        cal->origin.y + cal->gap +
            static_cast<std::int32_t>(at / 7) * (cal->cellHeight + cal->gap)};
    text_block(cal, ctx, kCalItemDayNumbers, std::to_string(i + 1), origin, cal->cellWidth,
               cal->cellHeight, 1, item->Align, true);
  }
}

void Calendar_DrawCells(CalendarRecord* cal, DrawCtx* ctx, const CalendarMonth& m) {
  if (cal->page < 1 || cal->page > cal->pages.size()) return;
  const CalendarDayRow page = cal->pages[cal->page - 1];
  for (std::uint32_t i = 0; i < m.days; ++i) {
    const std::uint32_t at = m.firstColumn + i;
    // The same place as the day number, moved down by its height so that the events start below
    // it.
    const POINT origin{
        cal->origin.x + cal->gap + static_cast<std::int32_t>(at % 7) * (cal->cellWidth + cal->gap),
        cal->origin.y + cal->gap + cal->dayNumberHeight +
            static_cast<std::int32_t>(at / 7) * (cal->cellHeight + cal->gap)};
    std::uint32_t laid = 0;
    // A 28-day month is a February without a 29th, so its last cell also words the events folded
    // in from 29 February. The returned event is not needed, as the pages already exist and what
    // did not fit was carried on by the pagination.
    Calendar_CellText(cal, ctx, page, i, false, m.days == 28 && i == 27, true, origin, &laid);
  }
}

void Calendar_DrawFootnote(CalendarRecord* cal, DrawCtx* ctx) {
  if ((cal->flags & kCalFootnote) == 0 || cal->view == nullptr) return;
  if (cal->footnote.cx < 1 || cal->footnote.cy < 1) return;
  BoxFormat format{};
  ChartTitle_InitStyle(cal->view, &format);
  format.width = cal->footnote.cx;
  format.height = cal->footnote.cy;
  BoxFmt_Init(&format);
  const std::int32_t g = cal->gap;
  // Outer corner of the full grid: seven cells with eight gaps across, six rows with seven gaps
  // down. Six rows are counted even when the month fills fewer, so the block keeps its place from
  // month to month.
  const POINT corner{7 * cal->cellWidth + cal->origin.x + 8 * g,
                     6 * cal->cellHeight + cal->origin.y + 7 * g};
  ChartTitle_Draw(cal->view, ctx, &format,
                  POINT{corner.x - cal->footnote.cx, corner.y - cal->footnote.cy});
}

// Needs a finished layout; a page number outside the page table paints nothing. The grid comes
// before the texts because its fills would cover them.
void Calendar_PaintPage(CalendarRecord* cal, DrawCtx* ctx) {
  if (cal->page < 1 || cal->page > cal->pages.size()) return;
  const CalendarMonth m = Calendar_PageMonth(cal);
  // The header moves the origin and shrinks the height, so it works on copies and a repaint starts
  // from the same place.
  POINT origin = cal->pageOrigin;
  std::int32_t height = cal->pageHeight;
  Calendar_DrawHeader(cal, ctx, &origin, cal->pageWidth, &height, true);
  Calendar_DrawGrid(cal, ctx, m);
  Calendar_DrawDayNumbers(cal, ctx, m);
  Calendar_DrawCells(cal, ctx, m);
  Calendar_DrawFootnote(cal, ctx);
}
