// Drawing a laid-out line set, a row of cells, and finding the picture under a point: the three
// walk the columns and lines alike.
#include <algorithm>
#include <cstring>
#include <vector>

#include "app/store/attachment.h"
#include "app/store/field_table.h"
#include "app/views/boxes/box_text.h"
#include "app/views/boxes/box_text_internal.h"
#include "app/views/draw/draw_text.h"
#include "app/views/draw/font_table.h"
#include "wrapper/dc_wrappers.h"

namespace {

constexpr COLORREF kBlack = 0x000000;
// Printers may set a text a little wider than it measured on the reference device.
constexpr std::int32_t kPrinterSlack = 48;

// A context that is neither a display nor a metafile counts as a printer. That one test decides
// the alignment slack, the shape of the clip rectangle, forced clipping and plain text output, so
// a new kind of context must be placed here first.
bool printer(const DrawCtx* ctx) { return !ctx->is_display && !ctx->is_metafile; }

// A rule takes its three amounts together and ignores its height field: 4 above, 1 thick and 4
// below advance the walk by 9.
std::int32_t advance_of(const BoxLine& l) {
  return l.kind == kBoxLineRule ? l.space_above + l.thickness + l.space_below : l.height;
}

// Where a line is met by the walk.
struct Place {
  const BoxLine* line;
  int index;
  int column;
  std::int32_t x;             // the column's left edge
  std::int32_t top;           // the line's top
  std::int32_t column_width;  // the column's width
};

// Walks the columns left to right (1, 0, 2) and each column's lines top to bottom, with the
// spanning rules in every column. visit(place) returns false to end the column; column(c, x)
// returns false to end the walk before column c.
template <typename Visit, typename Column>
void walk(const BoxLineSet* set, const BoxFormat* fmt, POINT area, bool centring, Visit visit,
          Column column_start) {
  // Only a column that has both a width and some height moves x on, by its width and the gap. With
  // an empty left column, column 0 therefore starts at the area's own left edge.
  std::int32_t x = area.x;
  for (const int c : {1, 0, 2}) {
    const std::int32_t width = fmt->column[c];
    if (width == 0 || set->column_height[c] == 0) continue;
    if (!column_start(c, x)) return;
    // Each column is centred on its own height, so neighbours may start at different levels: in an
    // inner height of 100, a column 40 high starts 30 down and one 80 high starts 10 down.
    const std::int32_t column_top =
        area.y + (centring ? (fmt->inner_height - set->column_height[c]) / 2 : 0);
    std::int32_t top = column_top;
    for (int i = 0; i < set->count; ++i) {
      const BoxLine& l = set->lines[i];
      // A spanning rule passes this test in every column, whatever its own column says, since each
      // column has to make room for it.
      if (!(l.kind == kBoxLineRule && l.spanning) && l.column != c) continue;
      // The break ends this column only. The walk still goes on to the next one, unless
      // column_start stops it there.
      if (!visit(Place{&l, i, c, x, top, width})) break;
      // After a spanning rule the position comes from the rule's stored top, not from the lines
      // above it. With a top of 50 and an advance of 9, every column goes on 59 below its start,
      // even one whose own lines ended at 30. That keeps the parts below the rule level.
      top = l.kind == kBoxLineRule && l.spanning ? column_top + l.top + advance_of(l)
                                                 : top + advance_of(l);
    }
    x += width + kColumnGap;
  }
}

// The box is narrowed to the column but keeps the line's full height. It is centred unless a flag
// moves it, and the left flag wins when both are set. A box 60 wide in a column of 100 starts 20
// in, or 40 in with the right flag. Drawing and hit testing both use this, so that they agree.
RECT picture_rect(const Place& p) {
  const BoxLine& l = *p.line;
  const std::int32_t w = std::min(l.box_width, p.column_width);
  std::int32_t left = p.x + (p.column_width - w) / 2;
  if (l.draw_flags & kPictureLeft) {
    left = p.x;
  } else if (l.draw_flags & kPictureRight) {
    left = p.x + p.column_width - w;
  }
  return RECT{left, p.top, left + w, p.top + l.height};
}

void draw_empty_object(DrawCtx* ctx, const RECT& r) {
  DibRecord dib{};
  if (!Draw_GetEmptyObjBitmap(&dib) || !dib.dib) return;
  // The height in a bitmap header is negative for rows stored top down; the fitting needs the
  // plain size.
  const SIZE natural{dib.dib->bmiHeader.biWidth, std::abs(dib.dib->bmiHeader.biHeight)};
  const SIZE fitted = BoxText_FitKeepAspect(natural, r.right - r.left, r.bottom - r.top, false);
  if (fitted.cx <= 0 || fitted.cy <= 0) return;
  // The stretching changes the header while it works: it gets a copy.
  const auto* bits = static_cast<const unsigned char*>(DIB_BitBuffer(&dib));
  const auto* head = reinterpret_cast<const unsigned char*>(dib.dib);
  // Everything from the start of the block up to the pixel bits is copied, so a colour table
  // behind the header comes along. This relies on the bits lying after the header in the same
  // block.
  std::vector<unsigned char> header(head, bits);
  DIB32_StretchBits(ctx->dc, r.left, r.top, fitted.cx, fitted.cy, 0, 0, natural.cx, natural.cy,
                    bits, reinterpret_cast<BITMAPINFO*>(header.data()), DIB_RGB_COLORS, SRCCOPY);
}

// Draws one line at the place the walk found. The area and inner width serve the spanning rules,
// which reach beyond the column; everything else is placed from the column in p.
void draw_line(DrawCtx* ctx, const BoxLineSet* set, const Place& p, POINT area,
               std::int32_t inner_width, const RECT& clip, bool clipped) {
  const BoxLine& l = *p.line;
  G32Device* dc = ctx->dc;
  switch (l.kind) {
    case kBoxLineText: {
      if (l.length == 0) return;
      Draw_SelectFontTarget(ctx, l.font);
      Draw_SetTextColor(dc, ctx->color ? l.color : kBlack);
      const std::int32_t x = p.x + (l.continuation ? set->indent : 0);
      std::int32_t at = x;
      UINT align = TA_LEFT;
      // Centring and right alignment apply only while the text, with the printer's slack, fits the
      // column; otherwise it starts at the left edge, so that its beginning stays in view. A text
      // 960 wide in a column of 1000 is centred on a display, but on a printer it counts as 1008
      // and goes left.
      const std::int32_t drawn = l.width + (printer(ctx) ? kPrinterSlack : 0);
      if (drawn <= p.column_width) {
        if (l.align == kAlignCentre) {
          at = x + p.column_width / 2;
          align = TA_CENTER;
        } else if (l.align == kAlignRight) {
          at = x + p.column_width;
          align = TA_RIGHT;
        }
      }
      // With centre or right alignment set in the context, the x passed on is the middle or the
      // right end of the text, not its start. The setting stays in the context, hence the return
      // to left and top after the output.
      G32_SetTextAlign(dc, align | TA_TOP);
      BoxText_TextOut(ctx, at, p.top, clipped ? ETO_CLIPPED : 0, clipped ? &clip : nullptr, l.text,
                      l.length, l.width, p.column_width, l.font);
      G32_SetTextAlign(dc, TA_LEFT | TA_TOP);
      return;
    }
    case kBoxLineRule: {
      // The walk meets a spanning rule once in each column, but one stroke covers the whole width;
      // column 0 draws it.
      if (l.spanning && p.column != kBoxColumnCentre) return;
      Draw_SelectPen(dc, PS_SOLID, l.thickness, ctx->color ? l.color : kBlack);
      if (l.spanning) {
        // A pen paints to both sides of its path, so the path runs through the middle of the rule:
        // with 4 above and a thickness of 3, it lies 5 below the rule's top.
        const std::int32_t y = area.y + l.top + l.space_above + l.thickness / 2;
        G32_MoveToEx(dc, area.x, y, nullptr);
        G32_LineTo(dc, area.x + inner_width, y);
      } else {
        const std::int32_t y = p.top + l.space_above + l.thickness / 2;
        G32_MoveToEx(dc, p.x, y, nullptr);
        G32_LineTo(dc, p.x + p.column_width, y);
      }
      return;
    }
    case kBoxLinePicture: {
      const RECT r = picture_rect(p);
      G32_SetTextAlign(dc, TA_LEFT | TA_TOP);
      // Without a draw hook the line stays blank, but it still takes its height in the walk.
      if (BoxText_PictureHooks().draw) {
        BoxText_PictureHooks().draw(ctx, l.file, l.attachment, &r, l.draw_flags);
      }
      return;
    }
    case kBoxLinePlaceholder: {
      const RECT r = picture_rect(p);
      // Placeholder 2 is an unfilled frame and 3 to 6 show the empty-object bitmap. Other numbers
      // leave the room blank.
      if (l.placeholder == 2) {
        Draw_SelectPen(dc, PS_INSIDEFRAME, 1, kBlack);
        Draw_SelectBrush(dc, kNoBrushColor);
        G32_Rectangle(dc, r.left, r.top, r.right, r.bottom);
      } else if (l.placeholder >= 3 && l.placeholder <= 6) {
        draw_empty_object(ctx, r);
      }
      return;
    }
    default:
      return;
  }
}

// The clip rectangle of a box: on displays and metafiles the box inside its outer line; on
// printers the text area, a unit wider on each side.
RECT clip_of(const DrawCtx* ctx, const BoxFormat* fmt, POINT origin, POINT area) {
  if (printer(ctx)) {
    return RECT{area.x - 1, area.y, area.x - 1 + fmt->inner_width + 2, area.y + fmt->inner_height};
  }
  const std::int32_t e = fmt->ring[0].width;
  return RECT{origin.x + e, origin.y + e, origin.x + fmt->width - e, origin.y + fmt->height - e};
}

void draw_set(DrawCtx* ctx, const BoxLineSet* set, const BoxFormat* fmt, POINT origin, POINT area,
              int centre, int clip, bool column_0_only) {
  const RECT box_clip = clip_of(ctx, fmt, origin, area);
  // A set whose text was cut is clipped even when the caller did not ask for it.
  const bool clipped = printer(ctx) || clip || set->cut;
  // Any side column turns vertical centring on, whatever the caller asked. BoxText_PictureAt
  // repeats this expression and must keep the same rule, or clicks would miss pictures that are
  // drawn centred.
  const bool centring = centre || fmt->column[1] || fmt->column[2];
  RECT column_clip = box_clip;
  walk(
      set, fmt, area, centring,
      [&](const Place& p) {
        draw_line(ctx, set, p, area, fmt->inner_width, column_clip, clipped);
        return true;
      },
      [&](int c, std::int32_t x) {
        if (column_0_only && c != kBoxColumnCentre) return true;
        // The clip starts from the whole box again at each column, so that the narrower one set
        // for column 0 does not carry over into the right column, which is walked after it.
        column_clip = box_clip;
        if (c == kBoxColumnCentre && fmt->column[2] && clipped) {
          column_clip.right = x + fmt->column[0] + 2;
        }
        return true;
      });
}

}  // namespace

void BoxText_TextOut(DrawCtx* ctx, std::int32_t x, std::int32_t y, UINT options, const RECT* clip,
                     const char* text, std::uint16_t length, std::int32_t laid_width,
                     std::int32_t column_width, int font) {
  // The drawing layer may move the rectangle it is given.
  RECT r{};
  if (clip) r = *clip;
  RECT* rect = clip ? &r : nullptr;
  if (printer(ctx)) {
    DC32_ExtTextOut(ctx->dc, x, y, options, rect, text, length, nullptr);
    return;
  }
  G32Device* measuring = ctx->dc;
  // A metafile's text is measured on the screen reference context when there is one. The font has
  // to be selected there first, or the extent would belong to another font.
  if (ctx->is_metafile && ctx->screen_ref_dc) {
    Draw_SelectFontRef(ctx, font);
    measuring = ctx->screen_ref_dc;
  }
  SIZE size{laid_width, 0};
  // Drawn where it was laid out, a text measures as it was laid.
  if (measuring != ctx->ref_dc) G32_GetTextExtentPoint(measuring, text, length, &size);
  const char break_char = static_cast<char>(Font_GetBreakChar(font));
  int breaks = 0;
  // Only a text wider than its column is squeezed. One that merely differs from its laid width is
  // put out as it is, as is one without break characters.
  if (size.cx > column_width) {
    breaks = static_cast<int>(std::count(text, text + length, break_char));
  }
  if (breaks == 0) {
    DC32_ExtTextOut(ctx->dc, x, y, options, rect, text, length, nullptr);
    return;
  }
  // The text came out wider here than where it was laid out: the difference is taken from the
  // break characters, never more than half their width.
  std::int32_t spread = laid_width - size.cx;
  // With 3 breaks of 5 units the limit is 15 / 2 = 7: a text laid 200 wide that measures 212 here
  // would need -12 and gets -7, so it stays somewhat too wide rather than running its words
  // together.
  const std::int32_t half = breaks * Font_GetBreakCharWidth(font) / 2;
  if (spread < -half) spread = -half;
  G32_SetTextJustification(ctx->dc, spread, breaks);
  DC32_ExtTextOut(ctx->dc, x, y, options, rect, text, length, nullptr);
  // Justification stays in the context until it is changed; left set, it would squeeze the next
  // text with break characters as well.
  G32_SetTextJustification(ctx->dc, 0, 0);
}

void BoxText_Draw(DrawCtx* ctx, const BoxLineSet* set, const BoxFormat* fmt, POINT origin,
                  int centre, int clip) {
  const POINT area{origin.x + fmt->text_x, origin.y + fmt->text_y};
  draw_set(ctx, set, fmt, origin, area, centre, clip, false);
}

void BoxText_DrawCellRow(DrawCtx* ctx, BoxTextCell* cells, int count, std::uint32_t align,
                         POINT origin, int centre, int clip) {
  if (count <= 0) return;
  std::vector<std::int32_t> widths(static_cast<std::size_t>(count));
  std::int64_t total = 0;
  for (int i = 0; i < count; ++i) {
    std::int32_t height = 0;
    BoxText_LineExtent(ctx, &cells[i].run, &height, &widths[static_cast<std::size_t>(i)]);
    // A run is measured as one line, however many lines its cell was laid in, and counts for no
    // more than the cell's inner width.
    widths[static_cast<std::size_t>(i)] =
        std::min(widths[static_cast<std::size_t>(i)], cells[i].format.inner_width);
    total += widths[static_cast<std::size_t>(i)];
  }
  const BoxFormat& first = cells[0].format;
  std::int64_t shift = 0;
  // The whole row is aligned in the first cell's column. With a column of 300 and a total of 180,
  // the row moves 60 for centre and 120 for right. A total wider than the column gives a negative
  // shift, and the row starts left of the text area.
  if (align == kAlignCentre) shift = (first.column[0] - total) / 2;
  if (align == kAlignRight) shift = first.column[0] - total;
  std::int32_t x = origin.x + first.text_x + static_cast<std::int32_t>(shift);
  for (int i = 0; i < count; ++i) {
    BoxTextCell& cell = cells[i];
    cell.start_x = x;
    BoxFormat one_column = cell.format;
    one_column.column[1] = one_column.column[2] = 0;
    const POINT area{x, origin.y + cell.format.text_y};
    // The box origin is set back by the cell's text offset, so that the clip rectangle taken from
    // it moves along with the text.
    const POINT box{x - cell.format.text_x, origin.y};
    draw_set(ctx, &cell.lines, &one_column, box, area, centre, clip, true);
    // Cells follow each other without a gap. The start and end stored in each cell are the row's
    // positions as drawn.
    x += widths[static_cast<std::size_t>(i)];
    cell.end_x = x;
  }
}

int BoxText_PictureAt(DrawCtx*, const BoxLineSet* set, const BoxFormat* fmt, POINT origin,
                      int centre, POINT point, FamilyFile** file, std::uint32_t* attachment,
                      int* line, RECT* rect) {
  *file = nullptr;
  *attachment = 0;
  *line = 0;
  *rect = RECT{};
  const POINT area{origin.x + fmt->text_x, origin.y + fmt->text_y};
  const RECT text_area{area.x, area.y, area.x + fmt->inner_width, area.y + fmt->inner_height};
  if (!G32_PtInRect(&text_area, point)) return 0;
  const bool centring = centre || fmt->column[1] || fmt->column[2];
  int found = 0;
  walk(
      set, fmt, area, centring,
      [&](const Place& p) {
        // Lines come top to bottom, so once one starts below the point, nothing further down this
        // column can contain it.
        if (p.top > point.y) return false;
        const BoxLine& l = *p.line;
        if (l.kind != kBoxLinePicture) return true;
        const RECT box = picture_rect(p);
        SIZE natural{};
        const BoxPictureHooks& hooks = BoxText_PictureHooks();
        if (!hooks.get_extent || !hooks.get_extent(l.file, l.attachment, &natural)) return true;
        const SIZE fitted =
            BoxText_FitKeepAspect(natural, box.right - box.left, box.bottom - box.top,
                                  (l.draw_flags & kPictureNoEnlarge) != 0);
        // Only the fitted picture counts as hit, not its whole box: a natural size of 200 by 100
        // in a box of 100 by 100 is drawn 100 by 50, and a point 70 down misses it.
        const RECT drawn{box.left, box.top, box.left + fitted.cx, box.top + fitted.cy};
        if (!G32_PtInRect(&drawn, point)) return true;
        // An attachment for which both owner lookups give 0 is passed over, and the search goes
        // on.
        if (Attch_GetIndOwner(l.file, l.attachment, ATTCH_IND_OWNER) == 0 &&
            Attch_GetMrgOwner(l.file, l.attachment, ATTCH_MRG_OWNER) == 0) {
          return true;
        }
        *file = l.file;
        *attachment = l.attachment;
        *line = p.index + 1;
        *rect = drawn;
        found = 1;
        return false;
      },
      [&](int, std::int32_t x) { return !found && x <= point.x; });
  return found;
}
