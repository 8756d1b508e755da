// The all-in-one layout passes: measuring, row heights, stacking and left-to-right placement.
#include "app/charts/allinone/allinone_layout.h"

#include <algorithm>
#include <climits>

#include "app/charts/allinone/layout_geometry.h"
#include "app/names/style_access.h"
#include "app/trees/relpath/relpath.h"
#include "app/trees/relpath/relpath_allinone.h"
#include "wrapper/ini.h"
#include "wrapper/label_table.h"
#include "wrapper/wait_box.h"

namespace {
constexpr int kLabelOptions = 401;
constexpr int kLabelOptimizations = 472;
constexpr int kLabelSecondPass = 473;
}  // namespace

AioSettings AllInOneLayout_ReadSettings(FamilyFile* file, StyleSet set) {
  AioSettings s;
  s.optimizations = Ini_GetInt(Label(kLabelOptions), Label(kLabelOptimizations), 0);
  s.secondPass = Ini_GetBool(Label(kLabelOptions), Label(kLabelSecondPass), 0) != 0;
  if (file != nullptr && set != 0) {
    auto key = [&](StyleKey k) { return Style_GetValue(file, set, 0, 0, k); };
    s.thickCurrent = key(kAioKeyThickCurrent) != 0;
    s.boxLineStyle = std::int32_t(key(kAioKeyBoxLineStyle));
    s.dashedNonNatural = key(kAioKeyDashedNonNatural) != 0;
    s.highlightColor = COLORREF(key(kStyleKeyHighlightColor));
    s.file = file;
    s.styleSet = set;
  }
  return s;
}

AllInOneLayout::AllInOneLayout(AllInOneChart* chart, AllInOneBoxes* boxes,
                               const AioSettings& settings)
    : chart_(chart), boxes_(boxes), settings_(settings) {}

bool AllInOneLayout::Visible(std::uint32_t index) const {
  ChartTree* tree = chart_->Tree(index);
  return tree != nullptr && (chart_->showSolitary != 0 || tree->boxCount != 1 || index == 1);
}

void AllInOneLayout::Layout() {
  if (laidOut_) return;
  laidOut_ = true;
  Passes();
}

void AllInOneLayout::Measure(ChartTree* tree) {
  for (ChartRow* row = ChartTree_FirstRow(tree); row != nullptr; row = row->below) {
    for (ChartElem* n = row->first; n != nullptr; n = n->next) {
      if (n->kind == kNodeBox && n->individual != 0) {
        const SIZE size =
            boxes_->Measure(*n, chart_->DuplicateNumber(std::uint32_t(n->individual)));
        n->width = size.cx;
        n->height = size.cy;
      } else {
        n->width = n->height = 0;
      }
    }
  }
}

void AllInOneLayout::RowHeights(ChartTree* tree) {
  for (ChartRow* row = ChartTree_FirstRow(tree); row != nullptr; row = row->below) {
    std::int32_t height = 0;
    std::int32_t generation = 0;
    bool boxed = false;
    for (ChartElem* n = row->first; n != nullptr; n = n->next) {
      height = std::max(height, n->height);
      if (!boxed && n->kind == kNodeBox && n->individual != 0) {
        generation = n->generation;
        boxed = true;
      }
    }
    row->height = height;
    // Colour-coded boxes take one colour a generation, the top generation the first.
    row->colorIndex = tree->highestGeneration - generation + 1;
    for (ChartElem* n = row->first; n != nullptr; n = n->next) n->height = height;
  }
}

std::int32_t AllInOneLayout::Stack(ChartTree* tree, std::int32_t top) {
  std::int32_t y = top;
  ChartRow* last = nullptr;
  for (ChartRow* row = ChartTree_FirstRow(tree); row != nullptr; row = row->below) {
    if (row->above != nullptr) y += row->above->height + row->above->gap;
    row->y = y;
    for (ChartElem* n = row->first; n != nullptr; n = n->next) n->y = y;
    last = row;
  }
  return last != nullptr ? last->y + last->height + last->gap : top;
}

namespace {

void shift_from(ChartElem* from, std::int32_t dx) {
  for (ChartElem* n = from; n != nullptr; n = n->next) n->x += dx;
}

// The node whose position a node's is aligned to, or null when it is not aligned: only a node
// whose up link is its parent's first down link is.
ChartElem* aligned_parent(ChartElem* node) {
  ChartElem* parent = node->Up();
  if (parent == nullptr || parent->FirstDown() != node) return nullptr;
  ChartElem* left = parent->FirstLink(kLinkLeftPartner);
  if (left != nullptr && left == parent->prev && left->DownCount() == 0) parent = left;
  return parent;
}

}  // namespace

ChartElem* AllInOneLayout::BoxBelow(ChartElem* connector) {
  // A line runs through many rows of connectors: each one's box is found once and kept while
  // the rows are placed (placing moves nodes, never links).
  auto found = boxBelow_.find(connector);
  if (found != boxBelow_.end()) return found->second;
  ChartElem* n = connector;
  while (n != nullptr && n->kind != kNodeBox) {
    auto known = boxBelow_.find(n);
    if (known != boxBelow_.end()) {
      n = known->second;
      break;
    }
    n = n->FirstLink(kLinkDown);
  }
  for (ChartElem* c = connector; c != nullptr && c != n && c->kind != kNodeBox;
       c = c->FirstLink(kLinkDown)) {
    boxBelow_[c] = n;
  }
  return n;
}

// The parent's x less the node's reference x.
std::int32_t AllInOneLayout::Alignment(ChartElem* node, ChartElem* parent) {
  std::int32_t reference = node->x;
  ChartElem* up = node->Up();
  if (node->kind == kNodeBox && up->kind == kNodeConnector) reference += node->width / 2;
  if (node->kind == kNodeConnector && parent->kind == kNodeBox) {
    if (ChartElem* below = BoxBelow(node)) reference -= below->width / 2;
  }
  return parent->x - reference;
}

namespace {

bool down_links_from(const ChartElem* node) {
  for (const ChartElem* n = node; n != nullptr; n = n->next) {
    if (n->DownCount() > 0) return true;
  }
  return false;
}

}  // namespace

void AllInOneLayout::Align(ChartElem* node) {
  ChartElem* parent = aligned_parent(node);
  if (parent == nullptr) return;
  const std::int32_t d = Alignment(node, parent);
  if (d > 0) {
    node->x += d;
  } else if (d < 0) {
    Push(parent, -d);
  }
}

void AllInOneLayout::Push(ChartElem* start, std::int32_t amount) {
  std::int32_t reach = INT_MIN;  // the furthest right edge of the nodes pushed so far
  for (ChartElem* n = start; n != nullptr && amount > 0; n = n->next) {
    ChartElem* prev = n->prev;
    const std::int32_t gap = n->row->hgap;
    if (n != start && prev != nullptr && Aio_Right(prev) + gap < n->x) {
      ChartElem* parent = aligned_parent(n);
      if (parent != nullptr && Alignment(n, parent) == 0) return;
    }
    if (n->kind != kNodeConnector && prev != nullptr && n->x < Aio_Right(prev) + gap &&
        !down_links_from(n)) {
      amount = Aio_Right(prev) + gap - n->x;
    }
    // A box that keeps the gap to everything pushed without moving ends the push: pushing every
    // node to the row's end would make each placement walk whole rows, and would pull parents
    // away from the children already placed under them.
    if (n != start && n->width > 0 && n->x >= reach + gap) return;
    n->x += amount;
    reach = std::max(reach, Aio_Right(n));
    Align(n);
  }
}

void AllInOneLayout::PlaceRow(ChartRow* row) {
  for (ChartElem* n = row->first; n != nullptr; n = n->next) {
    ChartElem* prev = n->prev;
    n->x = prev != nullptr ? Aio_Right(prev) + row->hgap : 0;
    if (prev != nullptr) {
      ChartElem* left = n->FirstLink(kLinkLeftPartner);
      ChartElem* prev_left = prev->FirstLink(kLinkLeftPartner);
      if (prev_left == nullptr) prev_left = prev;
      if (left != nullptr && left == prev_left && n->DownCount() > 0 && prev->DownCount() > 0) {
        // Two spouses of one partner: this one's children start after the other one's.
        const ChartElem* last_child = prev->DownAt(prev->DownCount() - 1);
        if (Aio_Right(last_child) > n->x) shift_from(n, Aio_Right(last_child) - n->x);
      }
    }
    Align(n);
  }
}

void AllInOneLayout::Passes() {
  const std::uint32_t total = std::max<std::uint32_t>(chart_->TotalNodes(), 1);
  const bool progress = chart_->ShowsProgress();
  std::uint32_t sum = 0;
  int share_end = 50;
  std::int32_t top = 0;
  for (std::uint32_t i = 1; i < chart_->TreeCount(); ++i) {
    ChartTree* tree = chart_->Tree(i);
    tree->visible = Visible(i);
    if (!tree->visible) continue;
    if (progress) {
      sum += tree->nodeCount;
      const int start = share_end;
      share_end = std::min(100, int(std::uint64_t(sum) * 50 / total) + 50);
      WaitBox_Begin();
      WaitBox_SetRange(start, share_end);
      WaitBox_SetLabel(int(kStringAioLayout));
    }
    Measure(tree);
    RowHeights(tree);
    Stack(tree, top);
    for (ChartRow* row = ChartTree_FirstRow(tree); row != nullptr; row = row->below) PlaceRow(row);
    boxBelow_.clear();
    passOneRuns_ = 0;
    while (settings_.optimizations == 0 || passOneRuns_ < settings_.optimizations) {
      if (progress) {
        WaitBox_SetLabel(int(kStringAioCompacting));
        WaitBox_SetZeroRange();
      }
      ++passOneRuns_;
      if (!PassOne(tree)) break;
    }
    if (settings_.secondPass) PassTwo(tree);
    Measure(tree);
    RowHeights(tree);
    top = Stack(tree, top);
    if (progress) WaitBox_End();
  }
  if (settings_.file != nullptr && settings_.styleSet != 0) {
    RelPath_MarkAllInOne(settings_.file, settings_.styleSet, chart_, true);
  }
}

void AllInOneLayout::Bounds(RECT* rect) const {
  for (std::uint32_t i = 1; i < chart_->TreeCount(); ++i) {
    ChartTree* tree = chart_->Tree(i);
    if (!tree->visible) continue;
    for (ChartRow* row = ChartTree_FirstRow(tree); row != nullptr; row = row->below) {
      if (row->last != nullptr) rect->right = std::max(rect->right, Aio_Right(row->last));
      rect->bottom = row->y + row->height;
    }
  }
}

void AllInOneLayout::Offset(std::int32_t dx, std::int32_t dy) {
  for (std::uint32_t i = 1; i < chart_->TreeCount(); ++i) {
    ChartTree* tree = chart_->Tree(i);
    if (!tree->visible) continue;
    for (ChartRow* row = ChartTree_FirstRow(tree); row != nullptr; row = row->below) {
      for (ChartElem* n = row->first; n != nullptr; n = n->next) {
        n->x += dx;
        n->y += dy;
      }
      if (row->first != nullptr) row->y = row->first->y;
    }
  }
}

std::uint32_t AllInOneLayout::RowTotal() const {
  std::uint32_t rows = 0;
  for (std::uint32_t i = 1; i < chart_->TreeCount(); ++i) {
    if (chart_->Tree(i)->visible) rows += chart_->Tree(i)->rowCount;
  }
  return rows;
}
