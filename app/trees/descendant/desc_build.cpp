#include "app/trees/descendant/desc_build.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "app/trees/descendant/desc_geometry.h"

namespace {

// One attempt: false when the chart is too big at the row's current generation count.
bool Attempt(DescLayoutRow& row, std::uint32_t root) {
  if (!DescLayout_BuildNodes(row, root)) {
    // The node limit lowered maxGenerations: build once more within it.
    if (!DescLayout_BuildNodes(row, root)) return false;
  }
  if (row.rootNode == 0) return true;
  if (DescLayout_MeasureBoxes(row) != kDescMeasured) return false;
  if (DescLayout_PlaceBands(row) != kDescBandsPlaced) return false;
  if (!DescLayout_PlaceTree(row)) return false;
  // The one-column arrangement keeps its stacks where placement put them: compaction there
  // would have to follow the band lists, which it does not yet.
  if ((row.flags & kDescCompact) != 0 && (row.flags & kDescOneColumn) == 0) {
    DescLayout_Compact(row);
  }
  for (std::uint16_t g = 1; g <= row.bandsUsed; ++g) DescLayout_SetBandY(row, g, row.bands[g].y);
  DescLayout_SetStackedY(row);

  std::int64_t width = 0;
  for (std::uint32_t i = 1; i <= row.nodeCount; ++i) {
    width = std::max<std::int64_t>(width,
                                   static_cast<std::int64_t>(row.nodes[i].x) + row.nodes[i].width);
  }
  const DescBand& last = row.bands[row.bandsUsed];
  std::int64_t height = static_cast<std::int64_t>(last.y) + last.height;
  for (std::uint32_t i = 1; i <= row.nodeCount; ++i) {
    height = std::max<std::int64_t>(
        height, static_cast<std::int64_t>(row.nodes[i].y) + row.nodes[i].height);
  }
  const std::int64_t total_width = std::max<std::int64_t>(width + row.captionWidth, row.titleWidth);
  const std::int64_t total_height = height + row.titleHeight;
  constexpr std::int64_t kMost = std::numeric_limits<std::int32_t>::max();
  if (total_width > kMost || total_height > kMost) return false;
  row.totalWidth = static_cast<std::int32_t>(total_width);
  row.totalHeight = static_cast<std::int32_t>(total_height);
  return row.view->services->SetExtent(row.totalWidth, row.totalHeight);
}

constexpr std::uint32_t kAskAbove = 10000;
constexpr std::uint16_t kFewerGenerations = 4;

// Counts the tree until its size is accepted: too many boxes, or the user's Cancel to a large
// count, drop the generations to four; when four are still refused each repeat drops one more,
// so the pass always ends.
void CountUntilAccepted(DescView* view, DescLayoutRow& row, std::uint32_t root) {
  for (;;) {
    std::uint16_t reached = row.generations;
    const std::uint32_t count = DescLayout_Count(view, root, &reached);
    bool refused = false;
    if (count == 0 && root != 0) {
      view->services->TooManyBoxes(100000);
      refused = true;
    } else if (count > kAskAbove && row.generations > 1 && !view->services->AcceptBoxCount(count)) {
      refused = true;
    }
    if (!refused || row.generations <= 1) {
      view->box_count = count;
      if (root != 0 && reached < row.generations) row.generations = reached;
      view->duplicate_numbers.clear();
      view->duplicate_counter = 0;
      return;
    }
    row.generations = row.generations > kFewerGenerations
                          ? kFewerGenerations
                          : static_cast<std::uint16_t>(row.generations - 1);
  }
}

std::uint16_t BuildOnce(DescView* view, std::uint16_t number, std::uint32_t root,
                        const DescBuildOptions& options, int* reductions, bool store = true);

std::int32_t PagesAcross(const DescLayoutRow& row) {
  const DescView& view = *row.view;
  if (view.page_width <= 0) return 1;
  std::int32_t overlap = view.page_overlap_x;
  if (overlap < 0 || overlap >= view.page_width) overlap = 0;
  const std::int64_t step = static_cast<std::int64_t>(view.page_width) - overlap;
  return static_cast<std::int32_t>(std::max<std::int64_t>(
      1, (static_cast<std::int64_t>(row.totalWidth) + step - overlap - 1) / step));
}

struct Trial {
  std::uint16_t generations = 0;  // 0: nothing was built
  int reductions = 0;
  std::int64_t pages = 0;
};

Trial Try(DescView* view, std::uint16_t number, std::uint32_t root, DescBuildOptions options) {
  Trial trial;
  const std::uint16_t result = BuildOnce(view, number, root, options, &trial.reductions, false);
  if (result != kDescLaidOut) return trial;
  const DescLayoutRow& row = view->rows[number];
  trial.generations = row.generationsBuilt;
  trial.pages =
      static_cast<std::int64_t>(PagesAcross(row)) + DescLayout_PagesDown(row, view->page_height);
  return trial;
}

}  // namespace

std::uint16_t DescLayout_Build(DescView* view, std::uint16_t number, std::uint32_t root,
                               const DescBuildOptions& options, int* reductions) {
  if (!options.automatic) return BuildOnce(view, number, root, options, reductions);
  // Both arrangements are tried without asking; the one that shows more generations wins, then
  // the one on fewer pages, and the horizontal one on a tie.
  DescBuildOptions trial = options;
  trial.automatic = false;
  trial.ask_first = false;
  trial.one_column = false;
  const Trial horizontal = Try(view, number, root, trial);
  trial.one_column = true;
  trial.count = false;
  const Trial column = Try(view, number, root, trial);
  if (horizontal.generations == 0 && column.generations == 0) return kDescCannotFit;
  const bool column_wins =
      column.generations > horizontal.generations ||
      (column.generations == horizontal.generations && column.pages < horizontal.pages);
  const Trial& winner = column_wins ? column : horizontal;
  if (winner.reductions > 0 && options.ask_first &&
      view->services->TooBigChoosesUndo(options.can_undo)) {
    return kDescUndoChosen;
  }
  trial.one_column = column_wins;
  trial.generations = winner.generations;
  const std::uint16_t result = BuildOnce(view, number, root, trial, nullptr, false);
  if (reductions != nullptr) *reductions = winner.reductions;
  if (result == kDescLaidOut && winner.reductions > 0 && winner.generations < options.generations) {
    view->services->StoreGenerations(winner.generations);
  }
  return result;
}

namespace {

std::uint16_t BuildOnce(DescView* view, std::uint16_t number, std::uint32_t root,
                        const DescBuildOptions& options, int* reductions, bool store) {
  DescLayoutRow& row = view->rows[number];
  row.generations = options.generations;
  row.flags = static_cast<std::uint16_t>(
      row.flags & ~(kDescVariable | kDescSizesCached | kDescMinimum | kDescAskFirst));
  if (options.variable) row.flags |= kDescVariable;
  if (options.compact) row.flags |= kDescCompact;
  row.flags = static_cast<std::uint16_t>(row.flags & ~kDescOneColumn);
  if (options.one_column) row.flags |= kDescOneColumn;
  if (options.ask_first) row.flags |= kDescAskFirst;
  row.flags |= kDescValid;
  if (options.count && number == 1) CountUntilAccepted(view, row, root);
  int reduced = 0;
  for (;;) {
    if (row.generations == 0) {
      row.generations = 1;
      row.flags |= kDescMinimum;
    } else {
      row.flags &= static_cast<std::uint16_t>(~kDescMinimum);
    }
    if (Attempt(row, root)) break;
    if ((row.flags & kDescMinimum) != 0) {
      if (reductions != nullptr) *reductions = reduced;
      return kDescCannotFit;
    }
    if ((row.flags & kDescAskFirst) != 0) {
      row.flags &= static_cast<std::uint16_t>(~kDescAskFirst);
      if (view->services->TooBigChoosesUndo(options.can_undo)) {
        if (reductions != nullptr) *reductions = reduced;
        return kDescUndoChosen;
      }
    }
    ++reduced;
    row.generations = row.generationsBuilt < row.generations
                          ? static_cast<std::uint16_t>(row.generationsBuilt - 1)
                          : static_cast<std::uint16_t>(row.generations - 1);
  }
  row.state |= kDescFinal;
  if (store && reduced > 0 && row.generations < options.generations) {
    view->services->StoreGenerations(row.generations);
  }
  if (options.avoid_page_breaks && !view->book_layout) {
    DescLayout_AvoidPageBreaks(row);
    DescLayout_SetStackedY(row);
  }
  if (reductions != nullptr) *reductions = reduced;
  return kDescLaidOut;
}

}  // namespace
