// The all-in-one layout passes: measuring, row heights, stacking and left-to-right placement.
#include "app/charts/allinone/allinone_layout.h"

#include <algorithm>
#include <climits>

#include "app/charts/allinone/allinone_layout_row.h"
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

namespace {

// One record serves the whole process: AioPassOneRows_Begin takes storage out of it and
// AioPassOneRows_End puts it back, so what one layout object leaves the next one can use.
AioPassOneRows& kept_rows() {
  static AioPassOneRows kept;
  return kept;
}

// Exchanges the large arrays of the two records, leaving `mine` holding none of its entries.
void exchange_rows(AioPassOneRows* mine, AioPassOneRows* kept) {
  // The first argument is the receiver: it takes over the other's storage and is then emptied,
  // since clear() keeps a vector's capacity. Begin receives from the kept record, End hands back
  // to it by passing the two the other way round.
  auto swap = [](auto& a, auto& b) {
    a.swap(b);
    a.clear();
  };
  swap(mine->lineTop, kept->lineTop);
  swap(mine->placed, kept->placed);
  swap(mine->placedX, kept->placedX);
  swap(mine->placedRight, kept->placedRight);
  swap(mine->placedRows, kept->placedRows);
}

}  // namespace

void AioPassOneRows_Begin(AioPassOneRows* rows) {
  *rows = AioPassOneRows{};
  AioPassOneRows& kept = kept_rows();
  exchange_rows(rows, &kept);
  // The record was reset just above, so the swap leaves the kept list empty and no scan belongs to
  // both.
  rows->spareScans.swap(kept.spareScans);
}

// The reference points into `scans`, so a later call may leave it dangling when that vector grows.
AioRowScan& AioPassOneRows_NewScan(AioPassOneRows* rows) {
  if (rows->spareScans.empty()) return rows->scans.emplace_back();
  AioRowScan& scan = rows->scans.emplace_back(std::move(rows->spareScans.back()));
  rows->spareScans.pop_back();
  // A spare scan still carries the values of the row it last served. Each field is reset here by
  // hand, since assigning a fresh AioRowScan would give up the vectors' storage; a field added to
  // the struct needs its reset here too.
  scan.valid = false;
  scan.gap = 0;
  scan.changed = 0;
  scan.gaps = 0;
  scan.lastAt = 0;
  for (std::vector<std::int32_t>* v :
       {&scan.xs, &scan.extent, &scan.right, &scan.most, &scan.reach}) {
    v->clear();
  }
  scan.nodes.clear();
  return scan;
}

void AioPassOneRows_End(AioPassOneRows* rows) {
  AioPassOneRows& kept = kept_rows();
  // What another layout left meanwhile gives way to this one's.
  kept = AioPassOneRows{};
  exchange_rows(&kept, rows);
  // The unused spares go first: this assignment replaces the whole list, so scans pushed before it
  // would be lost.
  kept.spareScans = std::move(rows->spareScans);
  for (AioRowScan& scan : rows->scans) kept.spareScans.push_back(std::move(scan));
  *rows = AioPassOneRows{};
}

AioSettings AllInOneLayout_ReadSettings(FamilyFile* file, StyleSet set) {
  AioSettings s;
  s.optimizations = Ini_GetInt(Label(kLabelOptions), Label(kLabelOptimizations), 0);
  s.secondPass = Ini_GetBool(Label(kLabelOptions), Label(kLabelSecondPass), 0) != 0;
  // Without both a file and a set, the two stay null and 0 in the result, and Passes then skips
  // the relationship marking.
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
  // Set before the passes run, so a nested call returns at once. Calling Passes directly bypasses
  // this guard.
  laidOut_ = true;
  Passes();
}

SIZE AllInOneLayout::MeasureBox(const ChartElem& node) {
  return boxes_->Measure(node, chart_->DuplicateNumber(std::uint32_t(node.individual)));
}

// Measuring, row heights and stacking, a row at a time: each row needs only its own nodes and the
// height of the row above.
std::int32_t AllInOneLayout::MeasureRows(ChartTree* tree, std::int32_t top) {
  std::int32_t y = top;
  std::int32_t guess = 0;
  ChartRow* last = nullptr;
  for (ChartRow* row = ChartTree_FirstRow(tree); row != nullptr; row = row->below) {
    MeasureRow(tree, row, &y, &guess, [](ChartElem*) {});
    last = row;
  }
  // The gap is included so that the next tree starts clear of this one. With top 0 and two rows
  // 300 high with gaps of 480, the rows stand at 0 and 780 and the answer is 1560. A tree without
  // rows takes no space.
  return last != nullptr ? last->y + last->height + last->gap : top;
}

void AllInOneLayout::Passes() {
  // At least 1, because the progress share divides by it.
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
      // Trees share the range from 50 to 100 by their node counts: of 1000 nodes, a tree of 400
      // gets 50 to 70 and one of 600 gets 70 to 100. The product is taken in 64 bits because sum *
      // 50 could overflow 32.
      share_end = std::min(100, int(std::uint64_t(sum) * 50 / total) + 50);
      WaitBox_Begin();
      WaitBox_SetRange(start, share_end);
      WaitBox_SetLabel(int(kStringAioLayout));
    }
    // Folding has to come before Place, which numbers the rows and nodes and records each row's
    // change count.
    AllInOne_FoldRows(tree);
    // Each row is measured and stacked as the placement comes to it; the rows' nodes other than
    // lines are taken for compaction on the way.
    Place(tree, top);
    passOneRuns_ = 0;
    while (settings_.optimizations == 0 || passOneRuns_ < settings_.optimizations) {
      if (progress) {
        WaitBox_SetLabel(int(kStringAioCompacting));
        WaitBox_SetZeroRange();
      }
      // Counted before the run, so the last run, which moves nothing, is included in PassOneRuns.
      ++passOneRuns_;
      if (!PassOne(tree)) break;
    }
    if (settings_.secondPass) PassTwo(tree);
    AioPassOneRows_End(&passOne_);
    // Compaction may have changed which boxes a row holds, so heights and tops are taken again;
    // only this result decides where the next visible tree starts.
    top = MeasureRows(tree, top);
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
      // Overwritten row by row: trees are stacked downwards, so the last row visited is the
      // lowest.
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
      // The row's own top follows its nodes, since Bounds reads it from the row.
      if (row->first != nullptr) row->y = row->first->y;
    }
  }
}

std::uint32_t AllInOneLayout::RowTotal() const {
  std::uint32_t rows = 0;
  for (std::uint32_t i = 1; i < chart_->TreeCount(); ++i) {
    // The visible flag is set by Passes, so the total is meaningful only after the layout has run.
    if (chart_->Tree(i)->visible) rows += chart_->Tree(i)->rowCount;
  }
  return rows;
}
