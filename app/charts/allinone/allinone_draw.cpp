// Drawing and hit testing of a laid-out all-in-one chart.
#include <algorithm>
#include <cstdlib>

#include "app/charts/allinone/allinone_layout.h"
#include "app/charts/allinone/layout_geometry.h"
#include "app/views/boxes/box_styles.h"
#include "app/views/draw/draw_ctx.h"

namespace {

// Paints an already laid-out chart and finds the box under a point. Drawing walks the rows of each
// visible tree twice, first for connecting lines and then for boxes, and skips rows outside the
// area to be shown before it looks at their nodes. Hit testing applies the same rules for which
// nodes count as boxes and leaves its result in the selection members, which the next draw reads
// to mark the chosen box. Node and row positions must therefore be final before either is called.
bool meets(const RECT& a, const RECT& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

class LinePainter {
 public:
  LinePainter(DrawCtx* ctx, const RECT& visible, const AioSettings& s)
      : ctx_(ctx), visible_(visible), settings_(s) {
    grown_ = RECT{visible.left - kAioLineMargin, visible.top - kAioLineMargin,
                  visible.right + kAioLineMargin, visible.bottom + kAioLineMargin};
  }

  void Horizontal(std::int32_t x1, std::int32_t x2, std::int32_t y, bool marked) {
    if (x1 > x2) std::swap(x1, x2);
    // Needs the ends in ascending order, hence the swap above. The test uses the grown area, but
    // the ends are clamped to the visible one: a line from 0 to 50000 seen through 1000 to 1800 is
    // drawn from 1000 to 1800.
    if (!meets(grown_, RECT{x1, y, x2, y})) return;
    Pen(marked);
    G32_MoveToEx(ctx_->dc, std::clamp(x1, visible_.left, visible_.right), y, nullptr);
    G32_LineTo(ctx_->dc, std::clamp(x2, visible_.left, visible_.right), y);
  }
  void Vertical(std::int32_t x, std::int32_t y1, std::int32_t y2, bool marked) {
    if (y1 > y2) std::swap(y1, y2);
    if (!meets(grown_, RECT{x, y1, x, y2})) return;
    Pen(marked);
    G32_MoveToEx(ctx_->dc, x, std::clamp(y1, visible_.top, visible_.bottom), nullptr);
    G32_LineTo(ctx_->dc, x, std::clamp(y2, visible_.top, visible_.bottom));
  }
  void Double(std::int32_t x1, std::int32_t x2, std::int32_t y, bool marked) {
    Horizontal(x1, x2, y - kAioDoubleLineGap / 2, marked);
    Horizontal(x1, x2, y + kAioDoubleLineGap / 2, marked);
  }

 private:
  void Pen(bool marked) {
    COLORREF color = marked ? settings_.highlightColor : settings_.lineColor;
    // A context without colour overrides the highlight colour too, so marked and plain lines both
    // come out black.
    if (ctx_->color == 0) color = RGB(0, 0, 0);
    Draw_SelectPen(ctx_->dc, 0, settings_.lineWidth, color);
  }

  DrawCtx* ctx_;
  RECT visible_;
  RECT grown_;
  const AioSettings& settings_;
};

void node_lines(LinePainter& paint, const ChartElem* n) {
  const bool marked = n->highlight != 0;
  // Up to each node above, from the middle of the gap below it.
  for (std::uint32_t i = 0; i < n->UpCount(); ++i) {
    const ChartElem* up = n->UpAt(i);
    // This is the height at which the upper node's own call puts its bar, so the two meet. If that
    // node ends at 140 and its row's gap is 30, both use 155.
    const std::int32_t from = Aio_Bottom(up) + up->row->gap / 2;
    // A connector has no box painted over it, so the line runs on to its bottom, where its own
    // line down begins.
    const std::int32_t to = n->kind == kNodeConnector ? Aio_Bottom(n) : n->y;
    paint.Vertical(Aio_CentreX(n), from, to, marked && up->highlight != 0);
  }
  // The spouses, each joined to the one before it by a double line.
  const ChartElem* before = n;
  for (std::uint32_t i = 0; i < n->RightSpouseCount(); ++i) {
    const ChartElem* spouse = n->LinkAt(i, kLinkRightSpouse);
    paint.Double(before->x + before->width, spouse->x, spouse->y + spouse->height / 2,
                 before->highlight != 0 && spouse->highlight != 0);
    before = spouse;
  }
  if (n->DownCount() == 0) return;
  const std::int32_t bar = Aio_Bottom(n) + n->row->gap / 2;
  const bool shows = n->kind == kNodeBox && n->individual != 0;
  bool any_marked = false;
  // Seeding from the first child is only possible because nodes without children have already
  // returned.
  std::int32_t lo = Aio_CentreX(n->DownAt(0));
  std::int32_t hi = lo;
  std::int32_t marked_lo = 0;
  std::int32_t marked_hi = 0;
  for (std::uint32_t i = 0; i < n->DownCount(); ++i) {
    const ChartElem* child = n->DownAt(i);
    const std::int32_t cx = Aio_CentreX(child);
    lo = std::min(lo, cx);
    hi = std::max(hi, cx);
    if (child->highlight != 0) {
      // The first marked child replaces the initial 0, which is not a real position and would
      // otherwise stretch the bar.
      marked_lo = any_marked ? std::min(marked_lo, cx) : cx;
      marked_hi = any_marked ? std::max(marked_hi, cx) : cx;
      any_marked = true;
    }
  }
  if (shows || n->kind == kNodeConnector) {
    paint.Vertical(Aio_CentreX(n), Aio_Bottom(n), bar, marked && any_marked);
  }
  // The bar must reach the node's line down even when all children lie to one side: children at
  // 200 and 300 under a node at 150 give a bar from 150 to 300.
  if (shows) {
    lo = std::min(lo, Aio_CentreX(n));
    hi = std::max(hi, Aio_CentreX(n));
  }
  // The plain bar goes first so that the marked stretch stays on top. With children at 100, 200
  // and 300, only 200 marked, and a marked box at 180, the highlight covers 180 to 200.
  paint.Horizontal(lo, hi, bar, false);
  if (marked && any_marked) {
    if (shows) {
      marked_lo = std::min(marked_lo, Aio_CentreX(n));
      marked_hi = std::max(marked_hi, Aio_CentreX(n));
    }
    paint.Horizontal(marked_lo, marked_hi, bar, true);
  }
}

// A row's lines run from the boxes of the row above (each line up starts below them) to the
// middle of the gap under the row; its boxes stand within the row.
bool row_lines_meet(const ChartRow* row, const RECT& area) {
  const std::int64_t top = row->above != nullptr ? row->above->y : row->y;
  // Summed in 64 bits so that a row far down the chart cannot overflow.
  const std::int64_t bottom = std::int64_t{row->y} + row->height + row->gap;
  return top <= area.bottom && bottom >= area.top;
}

bool row_boxes_meet(const ChartRow* row, const RECT& area) {
  return row->y <= area.bottom && std::int64_t{row->y} + row->height >= area.top;
}

}  // namespace

void AllInOneLayout::Draw(DrawCtx* ctx, const RECT& visible) {
  LinePainter paint(ctx, visible, settings_);
  // Same margin as the painter's, so rows are not dropped while the painter would still accept
  // their lines.
  const RECT grown{visible.left - kAioLineMargin, visible.top - kAioLineMargin,
                   visible.right + kAioLineMargin, visible.bottom + kAioLineMargin};
  for (std::uint32_t i = 1; i < chart_->TreeCount(); ++i) {
    ChartTree* tree = chart_->Tree(i);
    if (!tree->visible) continue;
    // A screenful shows a few of a large chart's thousands of rows: only their nodes are walked.
    for (ChartRow* row = ChartTree_FirstRow(tree); row != nullptr; row = row->below) {
      if (!row_lines_meet(row, grown)) continue;
      for (ChartElem* n = row->first; n != nullptr; n = n->next) node_lines(paint, n);
    }
    for (ChartRow* row = ChartTree_FirstRow(tree); row != nullptr; row = row->below) {
      if (!row_boxes_meet(row, visible)) continue;
      for (ChartElem* n = row->first; n != nullptr; n = n->next) {
        if (n->kind != kNodeBox || n->individual == 0) continue;
        if (!meets(Node_Rect(n), visible)) continue;
        AioBoxLook look;
        look.current =
            settings_.thickCurrent && std::uint32_t(n->individual) == settings_.currentIndividual;
        look.lineStyle = settings_.boxLineStyle;
        look.colorCoded = settings_.colorCoded;
        // The sign of the index is ignored: -3 and 3 give the same colour.
        look.rowColor = Color_ByIndex(std::uint32_t(std::abs(row->colorIndex)));
        look.dashed = settings_.dashedNonNatural && n->natural == 0;
        look.selected = n == selectedNode_;
        // Select leaves 0 as the line of a selected box, so unselected boxes need a different
        // value.
        look.selectedLine = look.selected ? selectedLine_ : -1;
        boxes_->Draw(ctx, *n, chart_->DuplicateNumber(std::uint32_t(n->individual)), look);
        // Inverting flips pixels already there, so it has to follow the box's own drawing.
        if (look.selected && selectedField_ == 0 && ctx->is_display != 0) {
          G32_InvertRect(ctx->dc, &selectionRect_);
        }
      }
    }
  }
}

bool AllInOneLayout::Select(std::int32_t x, std::int32_t y) {
  // Cleared before the search, so a miss also removes the previous selection.
  selectedRow_ = nullptr;
  selectedNode_ = nullptr;
  selectedField_ = 0;
  selectedLine_ = 0;
  selectionRect_ = RECT{0, 0, 0, 0};
  for (std::uint32_t i = 1; i < chart_->TreeCount(); ++i) {
    ChartTree* tree = chart_->Tree(i);
    if (!tree->visible) continue;
    for (ChartRow* row = ChartTree_FirstRow(tree); row != nullptr; row = row->below) {
      if (y < row->y || y > row->y + row->height) continue;
      for (ChartElem* n = row->first; n != nullptr; n = n->next) {
        if (n->kind != kNodeBox || n->individual == 0 || n->width == 0) continue;
        if (x < n->x || x > n->x + n->width) continue;
        selectedRow_ = row;
        selectedNode_ = n;
        selectionRect_ = Node_Rect(n);
        return true;
      }
      // The first row spanning this height settles the search, even when no box is hit; later rows
      // and trees are not tried.
      return false;
    }
  }
  return false;
}
