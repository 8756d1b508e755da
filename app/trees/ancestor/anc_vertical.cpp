// Vertical placement of the ancestor tree: every box between its upper parent above and its lower
// parent below, with the gap rules of the connection style and the layout; then the chart's
// extent and document size, the Fit to page spreading, the page-break adjustment and centring.
//
// Notation: for a node n, U(n), L(n) and K(n) are its upper parent, lower parent and child (the
// link-aware relations, 0 = none); y, h, X, W its top, height, left and width; S the spread gap
// and P the couple gap. All halvings truncate toward zero, as the stored layouts of charts
// expect.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/trees/ancestor/anc_build.h"
#include "app/trees/ancestor/anc_chart.h"
#include "app/trees/ancestor/anc_layout.h"
#include "app/trees/ancestor/anc_view.h"
#include "wrapper/message_boxes.h"

namespace {

class Placer {
 public:
  explicit Placer(AncLayoutRow* row)
      : row_(row),
        view_(row->view),
        s_(row->spreadGap),
        p_(row->coupleGap),
        g_(row->generationCount),
        mode_(row->connectionMode),
        balanced_((row->flags & kAncRowBalanced) != 0),
        squished_((row->flags & kAncRowSquished) != 0),
        var_height_((row->flags & kAncRowVarHeight) != 0) {}

  void Place(std::uint32_t a);

 private:
  std::uint32_t U(std::uint32_t n) const { return AncNode_UpperParent(row_, n); }
  std::uint32_t L(std::uint32_t n) const { return AncNode_LowerParent(row_, n); }
  std::uint32_t K(std::uint32_t n) const { return AncNode_Child(row_, n); }
  std::int32_t& y(std::uint32_t n) { return row_->boxes[n].y; }
  std::int32_t h(std::uint32_t n) const { return row_->boxes[n].height; }
  std::int32_t X(std::uint32_t n) const { return row_->boxes[n].x; }
  std::int32_t R(std::uint32_t n) const { return X(n) + AncLayout_BoxWidth(row_, n); }
  bool IsLink(std::uint32_t n) const { return row_->boxes[n].link != 0; }
  // A link other than the chart-top link of a continuation chart.
  bool SideLink(std::uint32_t n) const { return n != 1 && IsLink(n); }

  // A couple whose members have no further ancestors touches the child (overlap mode).
  bool Term(std::uint32_t n) const {
    if (mode_ != kAncOverlap || n == 0 || IsLink(n)) return false;
    if (!balanced_ && U(n) == 0 && L(n) == 0) return true;
    const std::uint32_t b = K(n);
    return U(U(b)) == 0 && L(U(b)) == 0 && U(L(b)) == 0 && L(L(b)) == 0;
  }
  // A box of the last generation in fishtail mode.
  bool Fish(std::uint32_t n) const {
    return mode_ == kAncFishtail && n != 0 && !IsLink(n) && row_->boxes[n].generation == g_;
  }
  bool Near(std::uint32_t m, std::uint32_t b) const { return var_height_ && X(m) < R(b) + p_; }
  bool UpperOfChild(std::uint32_t n) const { return U(K(n)) == n; }

  std::int32_t UpperStart(std::uint32_t u, std::uint32_t a) {
    if (SideLink(a)) return y(a) - (h(u) + p_) / 2;
    if (Term(u)) return y(a) - h(u);
    if (Fish(u)) return y(a) - (h(u) + p_) / 2;
    return y(a) - h(u) - s_;
  }
  std::int32_t LowerStart(std::uint32_t l, std::uint32_t a) {
    if (SideLink(a) || Fish(l)) return y(a) + h(a) - (h(l) - p_) / 2;
    return y(a) + h(a) + GapBelow(l, a);
  }
  std::int32_t GapBelow(std::uint32_t l, std::uint32_t a) const {
    if (Term(l)) return 0;
    const std::uint32_t g = U(l);
    if (g == 0) return s_;
    if (!Term(g) && !Fish(g)) return (Near(g, a) ? h(g) : h(g) / 2) + p_ + s_;
    return Near(g, a) ? h(g) + p_ : p_;
  }
  std::int32_t PairGap(std::uint32_t n, std::uint32_t m) {
    if (Term(n)) return 0;
    if (m == 0) return s_;
    const bool near = Near(m, K(n));
    if (!Term(m) && !Fish(m)) {
      const std::int32_t d = y(m) - y(n);
      if (d < 0) return near ? p_ - d : p_ - d - h(m) / 2;
      return near ? p_ + d - h(n) + h(m) : p_ + d - h(n) + h(m) / 2;
    }
    return near ? s_ + h(m) : s_;
  }
  std::int32_t BelowUpper(std::uint32_t u) {
    if (SideLink(u) || Fish(u)) return y(u) + (h(u) + p_) / 2;
    return y(u) + h(u) + PairGap(u, L(u));
  }
  std::int32_t AboveLower(std::uint32_t l) {
    if (SideLink(l) || Fish(l)) return y(l) - h(K(l)) + (h(l) - p_) / 2;
    return y(l) - h(K(l)) - PairGap(l, U(l));
  }
  std::int32_t Bottom() {
    const std::uint32_t n = row_->lowestNode;
    if (n == 0) return 0;
    return y(n) + h(n) + (UpperOfChild(n) ? p_ : s_);
  }

  void Balance(std::uint32_t a);
  void Shift(std::uint32_t n, std::int32_t dy);
  void Squish(std::uint32_t a);
  std::int32_t Room(std::uint32_t n, std::int32_t bound, bool first);
  bool FirstOfColumn(std::uint32_t n) const {
    return n == row_->generations[row_->boxes[n].generation].first_node;
  }
  bool LastOfColumn(std::uint32_t n) const {
    return n + 1 >= row_->generations[row_->boxes[n].generation + 1].first_node;
  }

  AncLayoutRow* row_;
  AncView* view_;
  std::int32_t s_;
  std::int32_t p_;
  std::uint16_t g_;
  std::int32_t mode_;
  bool balanced_;
  bool squished_;
  bool var_height_;
};

void Placer::Place(std::uint32_t a) {
  if (view_->layout_failed) return;
  const std::uint32_t u = U(a);
  const std::uint32_t l = L(a);
  if (u != 0) {
    y(u) = UpperStart(u, a);
    Place(u);
    if (view_->layout_failed) return;
    y(a) = BelowUpper(u);
  } else {
    y(a) = std::max(y(a), Bottom());
  }
  if (l != 0) {
    y(l) = LowerStart(l, a);
    Place(l);
    if (view_->layout_failed) return;
    if (u != 0) {
      Balance(a);
    } else {
      y(a) = AboveLower(l);
    }
  }
  if (Bottom() < y(a) + h(a) + (UpperOfChild(a) ? p_ : s_)) row_->lowestNode = a;
  if ((u != 0 && y(a) < y(u)) || (l != 0 && y(a) > y(l))) view_->layout_failed = true;
}

void Placer::Balance(std::uint32_t a) {
  if (squished_) Squish(a);
  const std::uint32_t u = U(a);
  const std::uint32_t l = L(a);
  if (!balanced_ && Term(u)) return;
  std::int32_t d = AboveLower(l);
  if (!balanced_ && Term(l)) {
    y(a) = d;
    return;
  }
  const std::int32_t m = (y(u) + y(l) + h(u) - h(a)) / 2;
  if (d < m || m < y(a)) {
    if (!balanced_) {
      y(a) = (y(a) + d) / 2;
    } else {
      y(a) = m;
      d = m;
    }
  }
  if (!balanced_) return;
  // Equal gaps above and below. The box moves down as far as d; when the gap below is still the
  // larger, the box and the lower subtree move down together. The lower subtree never moves up
  // here: only the compaction knows how close its contour may come to the upper subtree's, and
  // a larger gap below is closed by centring the box within its room instead.
  std::int32_t o = (y(l) - y(a) - h(a)) - (y(a) - y(u) - h(u));
  if (o >= 1) {
    const std::int32_t delta = d - y(a);
    const std::int32_t rest = o - 2 * delta;
    if (rest >= 0) {
      y(a) += delta + rest;
      Shift(l, rest);
    } else {
      y(a) += o / 2;
    }
  } else if (o < 0) {
    Shift(l, -o);
  }
}

void Placer::Shift(std::uint32_t n, std::int32_t dy) {
  if (n == 0 || dy == 0) return;
  const std::uint32_t u = U(n);
  const std::uint32_t l = L(n);
  if (u != 0 && SideLink(u)) {
    // A continued box: its link boxes go with it.
    y(n) += dy;
    y(u) += dy;
    if (l != 0) y(l) += dy;
    return;
  }
  Shift(u, dy);
  Shift(l, dy);
  y(n) += dy;
}

void Placer::Squish(std::uint32_t a) {
  const std::uint32_t l = L(a);
  if (l == 0) return;
  std::int32_t room = AboveLower(l) - y(a);
  bool first = true;
  std::uint32_t n = l;
  for (;;) {
    // Down the top contour of the subtree.
    for (;;) {
      room = std::min(room, Room(n, room, first));
      const std::uint32_t next = U(n) != 0 ? U(n) : L(n);
      if (next == 0) break;
      n = next;
    }
    // Further right the contour goes on at the next box of the column that has an upper
    // parent, when that box still belongs to l's subtree.
    first = false;
    std::uint32_t upper = 0;
    while (!LastOfColumn(n)) {
      ++n;
      if (U(n) != 0) {
        upper = U(n);
        break;
      }
    }
    if (upper == 0 || IsLink(upper)) break;
    std::uint32_t down = upper;
    while (down != 0 && row_->boxes[down].generation > row_->boxes[l].generation) down = K(down);
    if (down != l) break;
    n = upper;
  }
  if (room > 0) Shift(l, -room);
}

std::int32_t Placer::Room(std::uint32_t n, std::int32_t bound, bool first) {
  const std::int32_t o = y(n) - bound;
  std::int32_t d = o;
  std::int32_t m = o;
  std::int32_t k = o;
  if (!FirstOfColumn(n)) {
    // The box above n in its column (past the link boxes of a continued box).
    std::uint32_t u = n - 1;
    if (SideLink(u) && u > 1) --u;
    const std::uint32_t v = L(u);
    if (v == 0) {
      const std::int32_t base = y(u) + h(u) + p_;
      k = m = base;
      const std::uint32_t e = U(n);
      if (e != 0) {
        if (X(e) < R(u) + p_ || IsLink(e)) {
          k = m = base + h(e) + (Term(e) || Fish(e) ? 0 : p_);
        } else {
          k = m = base + p_ + h(e) / 2;
          const std::uint32_t ee = U(e);
          if (ee != 0 && (Term(ee) || Fish(ee))) k = base;
        }
      }
      d = std::max({base, k, m});
    } else {
      const std::uint32_t w = L(v);
      if (w != 0 && !Term(w) && !Fish(w)) {
        d = k = m = y(w) + h(w) + p_ - (X(w) < R(n) + p_ ? 0 : h(w) / 2);
      } else if (w != 0 && X(w) < R(n) + p_) {
        d = k = m = y(w) + h(w) + p_;
      } else {
        d = k = m = y(v) + h(v) + p_;
      }
    }
  }
  if (first) {
    const std::uint32_t b = K(n);
    if (b != 0 && !FirstOfColumn(b)) {
      k = m = y(b - 1) + h(b - 1) + p_;
      const std::uint32_t q = K(b);
      if (q != 0 && !FirstOfColumn(q)) {
        const std::uint32_t above = q - 1;
        const bool near = var_height_ && X(n) < R(above) + p_;
        k = y(above) + h(above) + p_;
        if (Term(n) || Fish(n)) {
          k += near ? 0 : -h(n);
        } else {
          k += near ? h(n) / 2 : -h(n) / 2;
        }
      }
    }
  }
  return y(n) - std::max({o, d, m, k});
}

bool Flag(const AncLayoutRow* row, std::uint16_t flag) { return (row->flags & flag) != 0; }

// Moves every column (with its caption and boxes) by dx.
void MoveColumns(AncLayoutRow* row, std::int32_t dx) {
  if (dx == 0) return;
  for (std::uint16_t g = 1; g <= row->generationCount; ++g) {
    row->generations[g].caption_x += dx;
    AncLayout_SetColumnX(row, g, row->generations[g].x + dx);
  }
}

}  // namespace

void AncLayout_PlaceVertical(AncLayoutRow* row, int first_run) {
  AncView* view = row->view;
  const std::uint32_t count = row->nodeCount;
  for (std::uint32_t n = 0; n <= count; ++n) row->boxes[n].y = 0;
  row->lowestNode = 0;
  if (count == 0) return;
  Placer(row).Place(1);
  if (view->paged) {
    for (std::uint32_t n = 1; n <= count; ++n) {
      const AncNode& node = row->nodes[n];
      if (row->boxes[n].link != 0 && (node.link_flags & kAncLinkContinuation) != 0) {
        row->boxes[n].y = row->boxes[node.reference].y;
      }
    }
  }
  if (view->layout_failed) return;

  // Extent.
  const bool all_boxes = Flag(row, kAncRowEmptyBranches);
  std::int32_t top = row->boxes[1].y;
  std::int32_t bottom = top;
  for (std::uint32_t n = 1; n <= count; ++n) {
    const AncBox& box = row->boxes[n];
    if (!all_boxes && AncNode_Individual(row, n) == 0) continue;
    if (all_boxes && box.link != 0) continue;
    top = std::min(top, box.y);
    bottom = std::max(bottom, box.y + box.height);
  }
  if (bottom == row->boxes[1].y) bottom += kAncLabelSpacing;

  const AncGeneration& last = row->generations[row->generationCount];
  std::int32_t width = last.x + last.width;
  if (view->paged) {
    for (std::uint32_t n = 1; n <= count; ++n) {
      if (row->boxes[n].link != 0 && row->boxes[n].x > last.x) {
        width = std::max(width, row->boxes[n].x + row->linkBoxWidth);
      }
    }
  }
  view->tree_width = width;
  const bool fit = Flag(row, kAncRowFitToPage);
  if (width < row->titleWidth) {
    if (fit) {
      row->titleWidth = width;
    } else {
      width = row->titleWidth;
    }
  }
  view->tree_height = bottom - top;

  std::int32_t height = bottom - top + row->labelHeight + row->titleHeight;
  const std::int32_t page_height = AncView_UsablePageHeight(view);
  if (Flag(row, kAncRowTitle)) {
    row->titleX = 0;
    row->titleY = height - row->titleHeight;
    if (view->paged) row->titleY += page_height - height;
  }
  std::int32_t dx = 0;
  std::int32_t dy = 0;
  AncView_MeasureDocument(view, &dx, &dy, &width, &height);
  if (fit) {
    if (first_run == 0) {
      top -= (page_height - height) / 2;
      if (Flag(row, kAncRowTitle)) row->titleY += page_height - height;
      height = page_height;
      AncView_MeasureDocument(view, &dx, &dy, &width, &height);
    } else if (view->services->ItemCount() < 2 && row->generationLimit < 2 &&
               page_height < height) {
      if (Flag(row, kAncRowPrimarySiblings) || Flag(row, kAncRowOtherSiblings)) {
        view->layout_failed = true;
      } else {
        height = page_height;
      }
    }
    width = view->page_width;
  }
  if (view->paged) {
    AncView_SetExtentPages(view, width, 1);
  } else {
    AncView_SetExtent(view, width, height);
  }
  row->documentWidth = width;
  row->documentHeight = height;

  if (fit && first_run != 0 && !view->layout_failed && view->pages_down == 1) {
    const int g = row->generationCount;
    std::int32_t e = 2;
    if (row->connectionMode == kAncDetached) {
      if (g > 1) e = (1 << (g - 1)) + (1 << (g - 2)) + 1;
    } else if (g >= 3) {
      e = (1 << (g - 2)) + (1 << (g - 3)) + 1;
    }
    row->spreadGap += (page_height - height) / e;
    AncLayout_PlaceVertical(row, 0);
    return;
  }

  MoveColumns(row, dx);
  row->titleX += dx;
  row->topOffset = dy;
  row->titleY += dy;
  if (view->paged) row->titleY -= dx;
  const std::int32_t move = top - dy - row->labelHeight;
  for (std::uint32_t n = 1; n <= count; ++n) row->boxes[n].y -= move;
}

namespace {

// One direction of the page-break adjustment: lo and hi give a box's extent in that direction,
// move shifts everything at or past a position. False when a box is too large for a page.
template <typename Extent, typename Move>
bool AdjustBreaks(AncLayoutRow* row, std::int32_t page, std::int32_t overlap, std::int32_t line,
                  std::int32_t* size, std::uint32_t count, Extent extent, Move move) {
  const std::int32_t step = page - overlap;
  if (step <= 0) return true;
  std::int32_t largest = 0;
  for (std::int64_t brk = step; brk < *size; brk += step) {
    bool straddles = false;
    std::int32_t topmost = 0;
    for (std::uint32_t n = 1; n <= count; ++n) {
      std::int32_t lo = 0;
      std::int32_t hi = 0;
      if (!extent(n, &lo, &hi)) continue;
      if (lo <= brk + overlap && hi >= brk) {
        if (!straddles || lo < topmost) topmost = lo;
        straddles = true;
        largest = std::max(largest, hi - lo);
      }
    }
    if (!straddles) continue;
    if (largest > page - 2 * (overlap + line)) return false;
    const std::int32_t delta = std::int32_t(brk) - topmost + overlap + line;
    move(std::int32_t(brk), delta);
    *size += delta;
  }
  (void)row;
  return true;
}

}  // namespace

namespace {

// The page breaks down the pages, in time that grows with the boxes rather than with boxes times
// breaks: a break moves every box whose bottom is at or below it, so the boxes sorted by bottom
// leave the moving set one after another and share one running shift until they do.
bool AdjustBreaksDown(AncLayoutRow* row, std::int32_t page, std::int32_t overlap,
                      std::int32_t line) {
  const std::int64_t step = std::int64_t(page) - overlap;
  if (step <= 0) return true;
  const std::uint32_t count = row->nodeCount;
  AncBox* boxes = row->boxes;
  const bool empty_boxes = (row->flags & kAncRowEmptyBoxes) != 0;
  auto counts = [&](std::uint32_t n) { return empty_boxes || AncNode_Individual(row, n) != 0; };
  auto bottom = [&](std::uint32_t n) { return std::int64_t(boxes[n].y) + boxes[n].height; };
  std::vector<std::uint32_t> order(count);
  std::int64_t tallest = 0;
  for (std::uint32_t n = 1; n <= count; ++n) {
    order[n - 1] = n;
    if (counts(n)) tallest = std::max<std::int64_t>(tallest, boxes[n].height);
  }
  std::sort(order.begin(), order.end(),
            [&](std::uint32_t a, std::uint32_t b) { return bottom(a) < bottom(b); });
  std::int64_t shift = 0;
  std::size_t done = 0;  // order[0 .. done) stay where they are now
  std::int64_t largest = 0;
  bool fits = true;
  for (std::int64_t brk = step; brk < row->documentHeight; brk += step) {
    while (done < count && bottom(order[done]) + shift < brk) {
      boxes[order[done]].y += std::int32_t(shift);
      ++done;
    }
    bool straddles = false;
    std::int64_t topmost = 0;
    for (std::size_t i = done; i < count && bottom(order[i]) + shift <= brk + overlap + tallest;
         ++i) {
      const std::uint32_t n = order[i];
      const std::int64_t top = boxes[n].y + shift;
      if (!counts(n) || top > brk + overlap) continue;
      topmost = straddles ? std::min(topmost, top) : top;
      straddles = true;
      largest = std::max<std::int64_t>(largest, boxes[n].height);
    }
    if (!straddles) continue;
    if (largest > std::int64_t(page) - 2 * (std::int64_t(overlap) + line)) {
      fits = false;
      break;
    }
    const std::int64_t delta = brk - topmost + overlap + line;
    shift += delta;
    row->documentHeight += std::int32_t(delta);
  }
  for (; done < count; ++done) boxes[order[done]].y += std::int32_t(shift);
  return fits;
}

}  // namespace

void AncLayout_AdjustPageBreaks(AncLayoutRow* row) {
  AncView* view = row->view;
  const std::int32_t line = view->line_width;
  bool warn = false;
  // Down the pages.
  const bool down_ok =
      AdjustBreaksDown(row, AncView_UsablePageHeight(view), view->page_overlap_y, line);
  if (!down_ok) warn = true;
  // Across the pages, by columns.
  const bool across_ok = AdjustBreaks(
      row, view->page_width, view->page_overlap_x, line, &row->documentWidth, row->generationCount,
      [&](std::uint32_t g, std::int32_t* lo, std::int32_t* hi) {
        *lo = row->generations[g].x;
        *hi = row->generations[g].x + row->generations[g].width;
        return true;
      },
      [&](std::int32_t brk, std::int32_t delta) {
        for (std::uint16_t g = 1; g <= row->generationCount; ++g) {
          AncGeneration& gen = row->generations[g];
          if (gen.x >= brk || gen.x + gen.width >= brk) {
            gen.caption_x += delta;
            AncLayout_SetColumnX(row, g, gen.x + delta);
          }
        }
      });
  if (!across_ok) warn = true;
  if (warn) MsgBox_Warning(view->window, kAncMsgPageBreakBox);
}

void AncLayout_CenterOnPage(AncLayoutRow* row, std::int32_t width, std::int32_t height) {
  AncView* view = row->view;
  const std::int32_t dy = (AncView_UsablePageHeight(view) - height) / 2;
  for (std::uint32_t n = 1; n <= row->nodeCount; ++n) row->boxes[n].y += dy;
  MoveColumns(row, (view->page_width - width) / 2);
}

std::uint16_t AncLayout_PagesDown(AncLayoutRow* row, std::int32_t height) {
  const AncView* view = row->view;
  return AncView_PageCount(height, AncView_UsablePageHeight(view), view->page_overlap_y);
}
