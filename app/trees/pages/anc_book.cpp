#include "app/trees/pages/anc_book.h"

#include <algorithm>
#include <vector>

#include "app/names/style_access.h"
#include "app/records/ind_flags.h"
#include "app/store/style_keys.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "app/trees/ancestor/anc_build.h"
#include "app/trees/ancestor/anc_chart.h"
#include "app/trees/ancestor/anc_layout.h"
#include "app/trees/ancestor/anc_view.h"
#include "app/trees/pages/book_dialogs.h"
#include "wrapper/error.h"
#include "wrapper/memory.h"
#include "wrapper/wait_box.h"

namespace {

constexpr std::uint16_t kTooBigKind = 3;

AncBookTrialObserver g_observer = nullptr;

bool Primary(const AncLayoutRow* row) { return (row->flags & kAncRowPrimary) != 0; }

// The box's depth: its generation on the primary chart, two less on a continuation chart (which
// begins with the link box and the repeated root).
int Depth(const AncLayoutRow* row, std::uint32_t node) {
  const int generation = row->boxes[node].generation;
  return Primary(row) ? generation : generation - 2;
}

// One trial: the chart cleared and laid out with what its slot says now.
void LayOut(AncView* view, std::uint16_t chart) {
  AncChart_ClearRow(view, chart);
  if (g_observer != nullptr) g_observer(view, chart);
  AncLayoutRow* row = AncView_Row(view, chart);
  const std::uint32_t root = AncView_Slot(view, chart)->root;
  view->column_overflow = view->layout_failed = false;
  AncLayout_BuildNodes(row, root);
  row = AncLayout_TrimEmpty(view, root, chart);
  AncLayout_PlaceAll(view, row, 0);
}

bool Completed(const AncView* view) { return !view->column_overflow && !view->layout_failed; }

bool OnePage(AncView* view, std::uint16_t chart) {
  AncLayoutRow* row = AncView_Row(view, chart);
  return Completed(view) && view->pages_across <= 1 &&
         AncLayout_PagesDown(row, row->documentHeight) <= 1;
}

// The most generations that fit across a page (0 when not even the first does); the slot keeps
// that count and the chart is laid out with it.
std::uint16_t FitGenerations(AncView* view, std::uint16_t chart, std::uint16_t limit) {
  AncChartSlot* slot = AncView_Slot(view, chart);
  const bool primary = Primary(AncView_Row(view, chart));
  const std::uint16_t most = std::min(limit, kAncBookMostGenerations);
  // A chart of one generation (a root without ancestors) starts and ends at one.
  const std::uint16_t first =
      std::max<std::uint16_t>(1, std::min<std::uint16_t>(primary ? 2 : 1, most));
  std::uint16_t found = 0;
  bool last_fitted = false;
  for (std::uint16_t g = first; g <= most; ++g) {
    slot->generations = g;
    LayOut(view, chart);
    last_fitted = Completed(view) && view->pages_across <= 1;
    if (!last_fitted) break;
    found = g;
  }
  slot->generations = std::max(found, first);
  if (found != 0 && !last_fitted) LayOut(view, chart);
  return found;
}

// The individuals of the real boxes of generation g that have a parent shown on the chart, in
// box order.
std::vector<std::uint32_t> WithParents(AncLayoutRow* row, std::uint16_t g) {
  std::vector<std::uint32_t> out;
  if (g < 1 || g > row->generationCount) return out;
  const std::uint32_t end = row->generations[g + 1].first_node;
  for (std::uint32_t n = row->generations[g].first_node; n < end; ++n) {
    if (row->boxes[n].link != 0 || AncNode_Individual(row, n) == 0) continue;
    const std::uint32_t upper = AncNode_UpperParent(row, n);
    const std::uint32_t lower = AncNode_LowerParent(row, n);
    const bool shown =
        (upper != 0 && row->boxes[upper].link == 0) || (lower != 0 && row->boxes[lower].link == 0);
    if (shown) out.push_back(AncNode_Individual(row, n));
  }
  return out;
}

// The last generation that holds a real box.
std::uint16_t LastRealGeneration(AncLayoutRow* row) {
  for (std::uint16_t g = row->generationCount; g >= 1; --g) {
    const std::uint32_t end = row->generations[g + 1].first_node;
    for (std::uint32_t n = row->generations[g].first_node; n < end; ++n) {
      if (row->boxes[n].link == 0 && AncNode_Individual(row, n) != 0) return g;
    }
  }
  return 0;
}

// Splits off the parents of ind: true when the chart then fits; a split that does not fit is
// taken back unless `keep`.
bool Split(AncView* view, std::uint16_t chart, std::uint32_t ind, bool keep) {
  IdSet* continued = &AncView_Slot(view, chart)->continued;
  if (IdSet_Add(continued, ind) == 0) return false;  // already split: nothing new to try
  LayOut(view, chart);
  if (OnePage(view, chart)) return true;
  if (!keep) IdSet_Remove(continued, ind);
  return false;
}

// Each box of generation g with parents on the chart split off alone, in turn; with keep_last the
// last stays split off when none fits.
bool SplitEach(AncView* view, std::uint16_t chart, std::uint16_t g, bool keep_last) {
  const std::vector<std::uint32_t> boxes = WithParents(AncView_Row(view, chart), g);
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    if (Split(view, chart, boxes[i], keep_last && i + 1 == boxes.size())) return true;
  }
  return false;
}

bool SplitBranches(AncView* view, std::uint16_t chart) {
  const std::uint16_t last = LastRealGeneration(AncView_Row(view, chart));
  const std::uint16_t lowest = Primary(AncView_Row(view, chart)) ? 2 : 3;
  for (std::uint16_t l = lowest; l < last; ++l) {
    const std::vector<std::uint32_t> first =
        WithParents(AncView_Row(view, chart), std::uint16_t(last - 1));
    if (!first.empty() && Split(view, chart, first.front(), false)) return true;
    for (int m = last - 2; m >= l; --m) {
      if (SplitEach(view, chart, std::uint16_t(m), false)) return true;
    }
    if (SplitEach(view, chart, l, true)) return true;
  }
  for (int g = last - 1; g >= lowest; --g) {
    if (SplitEach(view, chart, std::uint16_t(g), true)) return true;
  }
  return false;
}

// Every box is a link box or the repeated root of a continuation chart: the chart shows nothing
// of its own.
bool NothingOwn(const AncLayoutRow* row) {
  for (std::uint32_t n = 1; n <= row->nodeCount; ++n) {
    if (row->boxes[n].link == 0 && (row->boxes[n].flags & kAncBoxContinuationRoot) == 0) {
      return false;
    }
  }
  return true;
}

// Custom tree: the book is given up for one custom chart with the view's options.
void SwitchToCustom(AncView* view) {
  DB_Commit(view->file);
  AncChart_FreeRowsFrom(view, 1);
  const std::uint16_t chart = AncLayout_AddRow(view);
  view->current_chart = chart;
  AncLayoutRow* row = AncView_Row(view, chart);
  const auto copy = [&](std::uint16_t flag, std::uint32_t key) {
    if (AncView_Setting(view, key) != 0) row->flags |= flag;
  };
  copy(kAncRowEmptyBranches, kStyleKeyEmptyBranches);
  copy(kAncRowDuplicates, kStyleKeyDuplicates);
  copy(kAncRowPrimarySiblings, kStyleKeySiblings);
  copy(kAncRowOtherSiblings, kStyleKeyOtherSiblings);
  copy(kAncRowLabels, kStyleKeyLabelRows);
  if (view->file != nullptr && view->settings != 0) {
    Style_SetValue(view->file, view->settings, 0, 0, kStyleKeyTreeType, kAncCustom, 0);
  }
  AncLayout_ApplyTreeType(row, kAncCustom, AncView_Setting(view, kStyleKeyLayout));
}

}  // namespace

void AncBook_SetTrialObserver(AncBookTrialObserver observer) { g_observer = observer; }

bool AncBook_NeedsContinuation(AncLayoutRow* row, std::uint32_t node) {
  AncView* view = row->view;
  if (!view->paged || row->boxes[node].link != 0) return false;
  const int depth = Depth(row, node);
  if (depth <= 0 || depth >= row->generationLimit) return false;
  if (AncLayout_ParentOf(row, node, 1) == 0 && AncLayout_ParentOf(row, node, 0) == 0) return false;
  const std::uint32_t ind = AncNode_Individual(row, node);
  if (ind != 0 && AncChart_IsRepeat(row, node)) {
    // A repeated individual continues once: from its first box on this chart.
    for (std::uint32_t n = 1; n < node; ++n) {
      if (row->boxes[n].link == 0 && AncNode_Individual(row, n) == ind) return false;
    }
  }
  AncChartSlot* slot = AncView_Slot(view, row->index);
  if (depth >= slot->generations) return true;
  return ind != 0 && IdSet_Find(&slot->continued, ind) != 0;
}

void AncChart_ClearRow(AncView* view, std::uint16_t chart) {
  AncLayoutRow* row = AncView_Row(view, chart);
  if (row == nullptr || row->nodes == nullptr) return;
  for (std::uint32_t n = 2; n <= row->nodeCount; ++n) {
    const AncNode& node = row->nodes[n];
    if (row->boxes[n].link != 0 && (node.link_flags & kAncLinkContinuation) != 0 &&
        node.target_chart != 0) {
      AncChart_FreeRowsFrom(view, node.target_chart);
      break;
    }
  }
  row = AncView_Row(view, chart);
  for (std::uint32_t n = 1; n <= row->countedNodes; ++n) AncChart_UncountOccurrence(row, n);
  row->countedNodes = 0;
  Huge_Free(reinterpret_cast<void**>(&row->nodes));
  Huge_Free(reinterpret_cast<void**>(&row->boxes));
  row->nodeCount = 0;
  row->nodeCapacity = 0;
  row->generationCount = 0;
}

bool AncChart_FitRow(AncView* view, std::uint16_t chart) {
  AncLayoutRow* row = AncView_Row(view, chart);
  const std::uint16_t limit =
      Primary(row) ? row->generationLimit : AncView_Slot(view, chart)->generations2;
  const std::uint16_t found = FitGenerations(view, chart, limit);
  row = AncView_Row(view, chart);
  if (found == 0) return false;
  if (row->continuationGeneration >= found + 4 && row->generationCount <= 14) return false;
  if (view->pages_across >= 2 || NothingOwn(row)) return false;
  if (AncLayout_PagesDown(row, row->documentHeight) <= 1) {
    LayOut(view, chart);
    return Completed(view);
  }
  return SplitBranches(view, chart);
}

int AncChart_TooBigChoice(AncView* view) {
  BookDialogView dialog{view->window, view->settings, kTooBigKind, view->file};
  // A view showing an item of a book keeps its book layout: Custom tree is not offered there.
  const bool custom = view->paged && !view->book_item;
  switch (Book_TooBigChoice(dialog, view->file != nullptr && Undo_CanUndo(view->file), custom)) {
    case BookChoice::kBuildAgain:
      return kAncBookBuildAgain;
    case BookChoice::kUndo:
      return kAncBookUndo;
    case BookChoice::kCustomTree:
      SwitchToCustom(view);
      return kAncBookBuildAgain;
    case BookChoice::kStop:
      break;
  }
  return kAncBookStop;
}

int AncBook_Build(AncView* view, std::uint16_t chart, std::uint32_t root) {
  AncLayoutRow* row = AncView_Row(view, chart);
  AncChartSlot* slot = AncView_Slot(view, chart);
  slot->root = root;
  slot->generations = slot->generations2 = row->generationLimit;
  slot->firstGeneration = slot->parentChart = 0;
  IdSet_Clear(&slot->continued);
  bool progress = view->show_progress;
  const auto close_progress = [&] {
    if (progress) WaitBox_End();
    progress = false;
  };
  if (progress) {
    WaitBox_Begin();
    WaitBox_SetLabel(kAncBookProgressLabel);
    WaitBox_SetRange(0, 100);
  }
  const std::uint32_t total = std::max<std::uint32_t>(1, view->box_count + view->box_count / 20);
  std::uint32_t done = 0;
  int result = kAncBookDone;
  ErrorFrame frame(AncLayout_QuietNoReduction);
  const ErrorCode code = frame.Run([&] {
    for (std::uint16_t c = chart; c <= view->row_count; ++c) {
      AncLayoutRow* current = AncView_Row(view, c);
      if (!Primary(current)) {
        // A continuation chart takes the view's settings for its boxes and the generations its
        // parent chart left it.
        bool book = false;
        const std::uint16_t left = AncView_Slot(view, c)->generations2;
        AncLayout_LoadSettings(view, current, &book);
        current->generationLimit = left;
      }
      if (!AncChart_FitRow(view, c)) {
        close_progress();
        result = AncChart_TooBigChoice(view);
        return;
      }
      current = AncView_Row(view, c);
      if (view->center[0]) {
        // The layout has centred the chart across its page already (the view's document
        // measure); it is centred down the page here.
        AncLayout_CenterOnPage(current, view->page_width, current->documentHeight);
      }
      done = std::min(total, done + current->nodeCount);
      if (progress) WaitBox(done, total, 1);
    }
    close_progress();
    AncView_SetExtentPages(view, view->page_width, view->row_count);
  });
  if (code != 0) {
    close_progress();
    if (code != kErrAncNoReduction) ErrorLongJmp(code);
    ErrorClear();
    return kAncBookDone;
  }
  return result;
}
