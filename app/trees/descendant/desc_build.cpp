#include "app/trees/descendant/desc_build.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "app/trees/descendant/desc_geometry.h"
#include "app/trees/descendant/desc_relpath.h"

namespace {

// The caption column of the generation bands: as wide as the widest caption and a margin.
void MeasureCaptions(DescLayoutRow& row) {
  row.captionWidth = 0;
  row.captionHeight = 0;
  if ((row.flags & kDescCaptions) == 0) return;
  std::int32_t widest = 0;
  const int last = row.generationsBuilt + row.captionOffset;
  for (int g = 2; g <= last; ++g) {
    const DescBoxSize size = row.view->services->MeasureCaption(static_cast<std::uint16_t>(g));
    widest = std::max(widest, size.width);
    row.captionHeight = std::max(row.captionHeight, size.height);
  }
  row.captionWidth = widest + kDescBandGap;
}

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
  if ((row.flags & kDescCompact) != 0) DescLayout_Compact(row);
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
  MeasureCaptions(row);
  const DescView& view = *row.view;
  std::int64_t total_width = width + row.captionWidth;
  if (!view.paged) total_width = std::max<std::int64_t>(total_width, row.titleWidth);
  const std::int64_t total_height = height + row.titleHeight;
  constexpr std::int64_t kMost = std::numeric_limits<std::int32_t>::max();
  if (total_width > kMost || total_height > kMost) return false;
  row.totalWidth = static_cast<std::int32_t>(total_width);
  row.totalHeight = static_cast<std::int32_t>(total_height);
  if ((row.flags & kDescHasTitle) != 0) {
    // The title stands below the tree: at the foot of the page in page mode.
    row.titleX = 0;
    row.titleY =
        view.paged ? view.page_height - row.titleHeight : row.totalHeight - row.titleHeight;
  }
  if (view.book_layout) return true;
  return view.services->SetExtent(row.totalWidth, row.totalHeight);
}

// Final positions: the view's page placement offsets, the caption column on the left.
void Finish(DescLayoutRow& row) {
  const DescView& view = *row.view;
  std::int32_t left = 0;
  std::int32_t top = 0;
  view.services->MeasureDocument(row.totalWidth, row.totalHeight, &left, &top);
  row.leftOffset = left;
  if (view.paged) {
    row.titleX = left;
    row.titleY -= left;
  } else {
    row.titleX += left;
    row.titleY += top;
  }
  for (std::uint16_t g = 1; g <= row.bandsUsed; ++g) row.bands[g].y += top;
  for (std::uint32_t i = 1; i < row.nodes.size(); ++i) row.nodes[i].x += left + row.captionWidth;
  row.state |= kDescFinal;
  for (std::uint32_t i = 1; i < row.nodes.size(); ++i) row.nodes[i].breakShift = 0;
  for (std::uint16_t g = 1; g <= row.bandsUsed; ++g) DescLayout_SetBandY(row, g, row.bands[g].y);
  DescLayout_SetStackedY(row);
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

// store: the reduced generations are written back; a trial (keep_items false) gives back the
// box items it dropped even when the tree fitted without them.
std::uint16_t BuildOnce(DescView* view, std::uint16_t number, std::uint32_t root,
                        const DescBuildOptions& options, int* reductions, bool store = true,
                        bool keep_items = true);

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
  const std::uint16_t result =
      BuildOnce(view, number, root, options, &trial.reductions, false, false);
  if (result != kDescLaidOut) return trial;
  const DescLayoutRow& row = view->rows[number];
  trial.generations = row.generationsBuilt;
  trial.pages =
      static_cast<std::int64_t>(PagesAcross(row)) + DescLayout_PagesDown(row, view->page_height);
  return trial;
}

}  // namespace

namespace {

int g_build_depth = 0;

std::uint16_t BuildEither(DescView* view, std::uint16_t number, std::uint32_t root,
                          const DescBuildOptions& options, int* reductions);

}  // namespace

DescBuildDepth::DescBuildDepth() { ++g_build_depth; }
DescBuildDepth::~DescBuildDepth() { --g_build_depth; }
bool DescBuildDepth::Outermost() const { return g_build_depth == 1; }

std::uint16_t DescLayout_Build(DescView* view, std::uint16_t number, std::uint32_t root,
                               const DescBuildOptions& options, int* reductions) {
  const DescBuildDepth depth;
  const std::uint16_t result = BuildEither(view, number, root, options, reductions);
  if (depth.Outermost() && result == kDescLaidOut) RelPath_MarkDescTree(view);
  return result;
}

namespace {

std::uint16_t BuildEither(DescView* view, std::uint16_t number, std::uint32_t root,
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

std::uint16_t BuildOnce(DescView* view, std::uint16_t number, std::uint32_t root,
                        const DescBuildOptions& options, int* reductions, bool store,
                        bool keep_items) {
  DescLayoutRow& row = view->rows[number];
  row.generations = options.generations;
  row.state &= static_cast<std::uint16_t>(~kDescFinal);
  constexpr std::uint16_t kModes = kDescVariable | kDescSizesCached | kDescMinimum | kDescAskFirst |
                                   kDescOneColumn | kDescNoRepeat | kDescCaptions |
                                   kDescDirectLine | kDescDirectOthers;
  row.flags = static_cast<std::uint16_t>(row.flags & ~kModes);
  if (options.variable) row.flags |= kDescVariable;
  if (options.compact) row.flags |= kDescCompact;
  if (options.one_column) row.flags |= kDescOneColumn;
  if (options.ask_first) row.flags |= kDescAskFirst;
  if (options.no_repeat) row.flags |= kDescNoRepeat;
  if (options.captions) row.flags |= kDescCaptions;
  row.lineEnd = 0;
  if (options.direct_line) {
    row.flags |= kDescDirectLine;
    if (options.direct_others) row.flags |= kDescDirectOthers;
    row.lineEnd = options.line_end;
    row.generations = row.maxGenerations;
  }
  const DescChartSlot& slot = view->slots[number];
  if ((row.flags & kDescMainRow) == 0 && slot.parentRow != 0) {
    // A continuation chart takes up where its parent chart split.
    row.generations = slot.generations;
    row.maxGenerations = slot.maxGenerations;
    row.captionOffset = slot.captionOffset;
    if (root == 0) root = slot.root;
  }
  row.flags |= kDescValid;
  if (number == 1 && options.direct_line) view->family->MarkLine(options.line_end);
  if (options.count && number == 1) CountUntilAccepted(view, row, root);
  int reduced = 0;
  bool minimum = false;
  row.itemsGivenUp = 0;
  row.titleGivenUp = false;
  // The box items dropped at one generation go from the settings only when the tree fits
  // without them, once: a tree that does not fit even so keeps them, so that building it again
  // (a repaint, a resize, the same root again) finds the items as the user left them.
  const auto give_back_items = [&] {
    if (row.itemsGivenUp != 0) view->services->RestoreDroppedItems(row.itemsGivenUp);
    row.itemsGivenUp = 0;
  };
  for (;;) {
    if (row.generations == 0) {
      row.generations = 1;
      minimum = true;
    }
    if (minimum) {
      row.flags |= kDescMinimum;
    } else {
      row.flags &= static_cast<std::uint16_t>(~kDescMinimum);
    }
    if (Attempt(row, root)) break;
    if (minimum) {
      if (DescLayout_GiveUpAtMinimum(row)) continue;
      give_back_items();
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
  if (row.itemsGivenUp != 0) {
    if (keep_items) {
      view->services->KeepDroppedItems(row.itemsGivenUp);
      row.itemsGivenUp = 0;
    } else {
      give_back_items();
    }
  }
  Finish(row);
  if (store && reduced > 0 && (row.flags & kDescMainRow) != 0 &&
      row.generations < options.generations) {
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
