// The build driver of one ancestor chart: the size check, the rounds of layout and reduction,
// and the storing of the reductions that made the chart fit.
#include "app/trees/ancestor/anc_build.h"

#include <algorithm>

#include "app/names/style_access.h"
#include "app/store/family_file.h"
#include "app/store/style_keys.h"
#include "app/store/undo_steps.h"
#include "app/trees/ancestor/anc_chart.h"
#include "app/trees/ancestor/anc_layout.h"
#include "app/trees/ancestor/anc_relpath.h"
#include "app/trees/ancestor/anc_view.h"
#include "platform/win/message_box.h"
#include "wrapper/error.h"
#include "wrapper/message_boxes.h"
#include "wrapper/wait_box.h"

namespace {

// Builds now running, one inside another. Only the outermost, at depth 1, marks the relationship
// chain.
int g_depth = 0;

// Counts a build for as long as it runs, however it ends.
class DepthGuard {
 public:
  DepthGuard() { ++g_depth; }
  ~DepthGuard() { --g_depth; }
  // A copy would count down a second time for a build that was counted up once.
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
};

constexpr int kUndoGenerations = 23;
constexpr std::int32_t kThinLine = 24;

bool Flag(const AncLayoutRow* row, std::uint16_t flag) { return (row->flags & flag) != 0; }

// A Custom chart may spread over several pages, so only a failed layout or a column overflow
// counts against it; a fit-to-page chart must also end up on exactly one page.
bool Fits(const AncView* view, const AncLayoutRow* row) {
  if (view->layout_failed || view->column_overflow) return false;
  return !Flag(row, kAncRowFitToPage) || (view->pages_across == 1 && view->pages_down == 1);
}

// Callers first make sure that there are a file and settings and that a step is open, so the write
// can be undone.
void Store(AncView* view, std::uint32_t key, std::uint32_t value) {
  Style_SetValue(view->file, view->settings, 0, 0, key, value, 0);
}

// View_DeleteItemSetting: one generation less, stored in its own undoable step, unless the
// count is at or below the floor.
bool DeleteGenerationSetting(AncView* view, std::uint16_t* generations, std::uint16_t floor) {
  if (*generations <= floor) return false;
  --*generations;
  // Without a file or settings the count still falls, but in memory only.
  if (view->file != nullptr && view->settings != 0) {
    Undo_Begin(view->file, kUndoGenerations);
    Store(view, kStyleKeyGenerations, *generations);
  }
  return true;
}

// Whether applying the reduction would change anything now.
bool WouldChange(AncView* view, AncLayoutRow* row, const AncFitting* fit, std::uint32_t choice) {
  switch (choice) {
    case kAncReduceGeneration:
      // The generation count lives in two places: a fit-to-page chart is cut by the row's limit,
      // another chart in page mode by the count in its slot. AncLayout_ApplyReduction makes the
      // same split.
      if (Flag(row, kAncRowFitToPage)) return row->generationLimit > 1;
      if (view->paged) return AncView_Slot(view, row->index)->generations > 1;
      return false;  // a Custom chart outside page mode keeps its generations
    case kAncReduceItem:
      return view->services->ItemCount() > 1;
    case kAncReduceFont:
      // Two steps at most: AncLayout_PlaceAll takes font_step off the font size.
      return fit->font_step < 2;
    case kAncReduceSiblings:
      return Flag(row, kAncRowPrimarySiblings) || Flag(row, kAncRowOtherSiblings);
    case kAncReduceToCustom:
      return Flag(row, kAncRowFitToPage);
    case kAncReduceBorder:
      return view->border_style != 0;
    case kAncReduceFishtail:
      return row->connectionMode != kAncFishtail;
    case kAncReducePlainBoxes:
      return std::any_of(std::begin(view->box_styles), std::end(view->box_styles),
                         [](std::uint16_t s) { return s != 1; });
    case kAncReduceThinLines:
      return view->line_width != kThinLine;
    default:
      return false;
  }
}

// The first of the choices (in order) that is left and would change something; the others met
// on the way are retired.
std::uint32_t FirstLeft(AncView* view, AncLayoutRow* row, AncFitting* fit,
                        std::initializer_list<std::uint32_t> order) {
  for (std::uint32_t choice : order) {
    if ((fit->remaining & choice) == 0) continue;
    if (WouldChange(view, row, fit, choice)) return choice;
    // Nothing puts a retired choice back during the build, even if a later reduction would give it
    // something to change again.
    fit->remaining &= ~choice;
  }
  return 0;
}

int Ask(AncView* view, unsigned id, UINT style) {
  // The wait box is out of the way while the question is up and comes back whatever the answer.
  WaitBox_Hide();
  const int answer = MsgBox_StringId(view->window, id, style);
  WaitBox_Unhide();
  return answer;
}

}  // namespace

int AncLayout_BuildDepth() { return g_depth; }

// Separates the ordinary end of the rounds, which AncLayout_Build clears, from every other error,
// which it raises again after closing the wait box.
int AncLayout_QuietNoReduction(ErrorCode* code, int*, std::intptr_t) {
  return *code == kErrAncNoReduction ? 0 : 1;
}

// Tries an item less, if the user agrees, then the switch to Custom, then a generation and last
// the siblings. It does not return 0: with nothing left it raises kErrAncNoReduction, which ends
// the rounds in AncLayout_Build.
std::uint32_t AncLayout_ChooseCustom(AncView* view, AncLayoutRow* row, AncFitting* fit) {
  if (FirstLeft(view, row, fit, {kAncReduceItem}) != 0) {
    // Yes: one box item less; No: the chart stays as it is (a Custom chart has nothing to
    // switch to), unless switching to Custom is still left.
    if (Ask(view, kAncMsgReduceQuestion, MB_YESNO | MB_ICONQUESTION) == IDYES) {
      return kAncReduceItem;
    }
    if (FirstLeft(view, row, fit, {kAncReduceToCustom}) != 0) return kAncReduceToCustom;
    Error(kErrAncNoReduction, 0);
  }
  if (FirstLeft(view, row, fit, {kAncReduceToCustom}) != 0) {
    Ask(view, kAncMsgDoesNotFit, MB_ICONEXCLAMATION);
    return kAncReduceToCustom;
  }
  if (!fit->told_undo && Undo_CanUndo(view->file)) {
    // The last change may be what made the chart too large: said once.
    fit->told_undo = true;
    Ask(view, kAncMsgDoesNotFit, MB_ICONEXCLAMATION);
  }
  // Outside page mode WouldChange refuses the generation for a Custom chart, so FirstLeft retires
  // it and goes straight on to the siblings.
  const std::uint32_t choice =
      FirstLeft(view, row, fit, {kAncReduceGeneration, kAncReduceSiblings});
  if (choice == 0) Error(kErrAncNoReduction, 0);
  return choice;
}

std::uint32_t AncLayout_ChooseFit(AncView* view, AncLayoutRow* row, AncFitting* fit) {
  // The question comes up only while there is a border to remove. A No leads to the switch to
  // Custom, or ends the rounds if that is gone too; without a border the choices below are made
  // without asking.
  if (FirstLeft(view, row, fit, {kAncReduceBorder}) != 0) {
    if (Ask(view, kAncMsgReduceQuestion, MB_YESNO | MB_ICONQUESTION) == IDYES) {
      return kAncReduceBorder;
    }
    if (FirstLeft(view, row, fit, {kAncReduceToCustom}) != 0) return kAncReduceToCustom;
    Error(kErrAncNoReduction, 0);
  }
  std::uint32_t choice = FirstLeft(view, row, fit, {kAncReducePlainBoxes, kAncReduceThinLines});
  // From seven generations up, cutting them comes before the connection, the fonts and the items.
  // The choice then stays in force between rounds: a limit of 8 goes to 7, 6, 5 and on down until
  // the chart fits, without this test being made again.
  if (choice == 0 && row->generationLimit >= 7) {
    choice = FirstLeft(view, row, fit, {kAncReduceGeneration});
  }
  if (choice == 0) {
    choice = FirstLeft(view, row, fit,
                       {kAncReduceFishtail, kAncReduceFont, kAncReduceItem, kAncReduceGeneration,
                        kAncReduceSiblings});
  }
  if (choice == 0) Error(kErrAncNoReduction, 0);
  return choice;
}

bool AncLayout_ApplyReduction(AncView* view, AncLayoutRow* row, AncFitting* fit,
                              std::uint32_t choice) {
  if (!WouldChange(view, row, fit, choice)) return false;
  AncChartServices* services = view->services;
  switch (choice) {
    case kAncReduceGeneration:
      if (Flag(row, kAncRowFitToPage)) {
        --row->generationLimit;
      } else {
        --AncView_Slot(view, row->index)->generations;
      }
      break;
    case kAncReduceItem:
      // In memory only: the settings lose the item when the build ends with the chart fitted
      // (AncLayout_StoreReductions), so a build that gives up, and every later one, finds the
      // user's items as they were.
      services->SetItemCount(services->ItemCount() - 1);
      break;
    case kAncReduceFont:
      // Takes effect in the next round, when AncLayout_PlaceAll loads the item fonts one size
      // smaller.
      ++fit->font_step;
      break;
    case kAncReduceSiblings:
      row->flags &= std::uint16_t(~(kAncRowPrimarySiblings | kAncRowOtherSiblings));
      break;
    case kAncReduceToCustom: {
      // Sets or clears each flag from the settings, so a value the row had as a fit-to-page chart
      // does not survive the switch.
      auto set = [&](std::uint16_t flag, std::uint32_t key) {
        if (AncView_Setting(view, key) != 0) {
          row->flags |= flag;
        } else {
          row->flags &= std::uint16_t(~flag);
        }
      };
      set(kAncRowEmptyBranches, kStyleKeyEmptyBranches);
      AncLayout_ApplyTreeType(row, kAncCustom, AncView_Setting(view, kStyleKeyLayout));
      // Empty branches bring empty boxes with them, whatever the tree type has just set.
      if (Flag(row, kAncRowEmptyBranches)) row->flags |= kAncRowEmptyBoxes;
      services->LayoutBoxes(true);
      set(kAncRowDuplicates, kStyleKeyDuplicates);
      set(kAncRowPrimarySiblings, kStyleKeySiblings);
      set(kAncRowOtherSiblings, kStyleKeyOtherSiblings);
      set(kAncRowLabels, kStyleKeyLabelRows);
      break;
    }
    case kAncReduceBorder:
      view->border_style = 0;
      break;
    case kAncReduceFishtail:
      row->connectionMode = kAncFishtail;
      break;
    case kAncReducePlainBoxes:
      std::fill(std::begin(view->box_styles), std::end(view->box_styles), std::uint16_t(1));
      std::fill(std::begin(view->box_style_words), std::end(view->box_style_words),
                std::uint16_t(0));
      break;
    case kAncReduceThinLines:
      view->line_width = kThinLine;
      break;
    default:
      return false;
  }
  // Only a choice that took effect gets here, and AncLayout_StoreReductions writes settings for
  // these alone.
  fit->applied |= choice;
  return true;
}

// Called when a round did not fit, for the choice applied before it. Generations, items and font
// go in steps and stay available until the last one, so items are used up when one is left and the
// font at step 2; the others work once. False lets AncLayout_Build apply the same choice again,
// true makes it choose anew.
bool AncLayout_RetireReduction(AncView* view, AncLayoutRow* row, AncFitting* fit,
                               std::uint32_t choice) {
  bool used_up = true;
  switch (choice) {
    case kAncReduceGeneration:
      used_up = (view->paged && !Flag(row, kAncRowFitToPage))
                    ? AncView_Slot(view, row->index)->generations < 2
                    : row->generationLimit < 2;
      break;
    case kAncReduceItem:
      used_up = view->services->ItemCount() < 2;
      break;
    case kAncReduceFont:
      used_up = fit->font_step > 1;
      break;
    default:
      break;
  }
  if (used_up) fit->remaining &= ~choice;
  return used_up;
}

void AncLayout_StoreReductions(AncView* view, AncLayoutRow* row, const AncFitting& fit) {
  FamilyFile* file = view->file;
  // A chart that fitted at once begins no step and leaves the file alone. A file that already
  // holds changes keeps its open step, since Undo_Begin would commit it; the reductions are then
  // undone together with those changes.
  if (fit.applied == 0 || file == nullptr || view->settings == 0) return;
  // One undoable step holds every reduction stored.
  if (DB_GetMode(file) != kModeChanged) Undo_Begin(file, 0);
  const std::uint32_t applied = fit.applied;
  if ((applied & kAncReduceToCustom) != 0) Store(view, kStyleKeyTreeType, kAncCustom);
  if ((applied & kAncReduceGeneration) != 0)
    Store(view, kStyleKeyGenerations, row->generationCount);
  if ((applied & kAncReduceItem) != 0) {
    // The items were fewer in memory only: the surplus item settings go now.
    AncChartServices* services = view->services;
    // With 6 items saved and 4 left in memory, 2 settings must go. The count returns to 6 first,
    // so that the loops below can reach all the saved items. If only item 6 is marked to be kept,
    // the first pass skips it and deletes 5 and 4.
    int to_remove = fit.saved_items - services->ItemCount();
    services->SetItemCount(fit.saved_items);
    if (Flag(row, kAncRowFitToPage) || (applied & kAncReduceToCustom) != 0) {
      // The items marked to be kept (entry 1) go last.
      for (int keep_pass = 0; keep_pass < 2 && to_remove > 0; ++keep_pass) {
        for (int k = fit.saved_items; k >= 1 && to_remove > 0; --k) {
          const bool kept = services->ItemEntry(k) == 1;
          if (kept != (keep_pass == 1)) continue;
          services->DeleteItemSetting(k);
          --to_remove;
        }
      }
    } else {
      // A Custom chart gives up its last items.
      while (to_remove-- > 0 && services->DeleteLastItem()) {
      }
    }
  }
  if ((applied & kAncReduceSiblings) != 0) {
    Store(view, kStyleKeySiblings, 0);
    Store(view, kStyleKeyOtherSiblings, 0);
  }
  if ((applied & kAncReduceBorder) != 0) Store(view, kStyleKeyBorderStyle, 0);
  if ((applied & kAncReducePlainBoxes) != 0) {
    for (std::uint32_t key :
         {kStyleKeyBoxStyle, kStyleKeyMaleStyle, kStyleKeyFemaleStyle, kStyleKeyUnknownStyle}) {
      Store(view, key, 1);
    }
  }
  if ((applied & kAncReduceThinLines) != 0) Store(view, kStyleKeyLineStyle, 0);
  if ((applied & kAncReduceFishtail) != 0) Store(view, kStyleKeyConnection, 2);
}

// The order matters: fonts come before widths, because boxes are measured with them, and the
// columns must be placed before the vertical positions.
void AncLayout_PlaceAll(AncView* view, AncLayoutRow* row, int font_step) {
  const bool fit = Flag(row, kAncRowFitToPage);
  if (fit) {
    const int g = row->generationCount;
    // The size falls as generations are added: 11 up to three, 10 for four, 9 for five, 8 beyond.
    // Each font step takes off one more, so five generations after two steps load size 7.
    const int size = g <= 3 ? 11 : g == 4 ? 10 : g == 5 ? 9 : 8;
    if (font_step >= 0 && font_step <= 2) view->services->LoadItemFonts(size - font_step);
    AncLayout_FitWidthOnly(row);
    // On a chart that is not the primary one, node 1 is the link at the chart's top, so the width
    // is taken from node 2.
    view->max_box_width = AncLayout_BoxWidth(row, Flag(row, kAncRowPrimary) ? 1 : 2);
  }
  AncLayout_Measure(row);
  AncLayout_FitColumns(row);
  // Fits refuses a chart whose columns overflow, so its vertical placement would be wasted.
  if (!view->column_overflow) AncLayout_PlaceVertical(row, 1);
  if (!fit && !view->layout_failed && !view->column_overflow &&
      AncView_Setting(view, kStyleKeyOverlapPages) == 0 && row->connectionMode == kAncDetached &&
      !view->paged) {
    AncLayout_AdjustPageBreaks(row);
  }
}

// Counts again after every refusal, until a count is accepted; box_count is set only then.
bool AncLayout_CountCheck(AncView* view, AncLayoutRow* row, std::uint32_t root) {
  for (;;) {
    std::uint16_t generations = row->generationLimit;
    std::uint32_t count = AncChart_CountAncestors(view, root, &generations);
    // The count may change the number of generations. The limit follows it unless empty branches
    // are shown, which keep the number asked for.
    if (!Flag(row, kAncRowEmptyBranches)) row->generationLimit = generations;
    view->shown_generations = row->generationLimit;
    if (Flag(row, kAncRowEmptyBoxes) || Flag(row, kAncRowEmptyBranches)) {
      if (row->generationLimit > kAncEmptyBoxGenerations) {
        row->generationLimit = kAncEmptyBoxGenerations;
        MsgBox_StringId(view->window, kAncMsgGenerationsCut, MB_ICONEXCLAMATION,
                        int(kAncEmptyBoxGenerations));
      }
      const int n =
          std::min<int>(Flag(row, kAncRowEmptyBranches) ? row->generationLimit : generations,
                        kAncEmptyBoxGenerations);
      // Empty boxes are drawn too, so the count is at least that of a full tree: 4 generations
      // give 2^4 - 1 = 15. The cap on n also keeps the shift in range.
      count = std::max<std::uint32_t>(count, (1u << n) - 1);
      if (count > kAncCountLimit) count = 0;
    }
    // A count of 0 stands for too many boxes and is refused outright; between the two limits the
    // user decides.
    bool refused = count == 0;
    if (!refused && count > kAncAskLimit) {
      refused = MsgBox_StringId(view->window, kAncMsgTooManyBoxes, MB_OKCANCEL | MB_ICONEXCLAMATION,
                                std::uint32_t(count)) != IDOK;
    } else if (refused) {
      MsgBox_StringId(view->window, kAncMsgTreeTooLarge, MB_ICONSTOP,
                      std::uint32_t(kAncCountLimit));
    }
    if (!refused) {
      view->box_count = count;
      return true;
    }
    // A refusal does not go down by one: from 12 generations the limit is set to 5, lowered to 4
    // by the call below and stored in a step of its own.
    row->generationLimit = 5;
    DeleteGenerationSetting(view, &row->generationLimit, 1);
  }
}

// Each round builds the nodes, trims and places them and tests the fit; if it fails, one reduction
// is applied and the next round starts over. The result is that of AncChart_BuildBook for a book
// and otherwise 0, also when the row is missing, the count check fails or the chart could not be
// made to fit.
int AncLayout_Build(AncView* view, std::uint16_t chart, std::uint32_t root) {
  DepthGuard depth;
  AncLayoutRow* row = AncView_Row(view, chart);
  if (row == nullptr) return 0;
  view->building_chart = chart;
  // A new build has no current object; the view window keeps its own selection.
  view->current_object = -1;
  if (root == 0) root = AncView_Slot(view, chart)->root;

  // A row already loaded skips the settings, the count check and the book, and goes straight to
  // the rounds.
  if (!Flag(row, kAncRowLoaded)) {
    bool book = false;
    AncLayout_LoadSettings(view, row, &book);
    if (Flag(row, kAncRowPrimary)) {
      if (!AncLayout_CountCheck(view, row, root)) return 0;
      if (book) {
        const int result = AncChart_BuildBook(view, chart, root);
        // This return comes before the marking at the end, so a finished book is marked here.
        if (g_depth == 1 && result == kAncBookDone) RelPath_MarkAncTree(view);
        return result;
      }
    }
  }

  AncFitting fit;
  fit.remaining = Flag(row, kAncRowFitToPage) ? kAncFitReductions : kAncCustomReductions;
  // Taken before the first reduction: AncLayout_StoreReductions works out from it how many item
  // settings to delete.
  fit.saved_items = view->services->ItemCount();
  bool asked = false;
  // Read once, so that WaitBox_Begin and WaitBox_End stay paired even if the view's flag changes
  // meanwhile.
  const bool progress = view->show_progress;
  if (progress) {
    WaitBox_Begin();
    WaitBox_SetLabel(kAncProgressLabel);
  }
  int from = 0;
  ErrorFrame frame(AncLayout_QuietNoReduction);
  const ErrorCode code = frame.Run([&] {
    for (;;) {
      if (progress) {
        if (Flag(row, kAncRowFitToPage) || fit.choice != 0) {
          // The number of rounds is not known beforehand, so each takes about half of what is left
          // of the bar: it ends at 50, 75, 88, 94, 97 and then 99, where it stays.
          const int to = std::min(from + (101 - from) / 2, 99);
          WaitBox_SetRange(from, to);
          from = to;
        } else {
          WaitBox_SetRange(0, 100);
        }
      }
      // Fits reads both flags, so one left from the round before would refuse a chart that now
      // fits.
      view->column_overflow = false;
      view->layout_failed = false;
      AncLayout_BuildNodes(row, root);
      // Go on with the returned row, not the earlier pointer; the reductions and the storing after
      // the loop use it too.
      row = AncLayout_TrimEmpty(view, root, chart);
      AncLayout_PlaceAll(view, row, fit.font_step);
      if (Fits(view, row)) break;
      if (fit.choice != 0 && AncLayout_RetireReduction(view, row, &fit, fit.choice)) asked = false;
      // Nothing left to try: the chart keeps its last layout and nothing is stored.
      if (fit.remaining == 0) Error(kErrAncNoReduction, 0);
      for (;;) {
        // One answer serves several rounds: after a Yes to one item less, further items go without
        // a new question until AncLayout_RetireReduction finds them used up.
        if (!asked) {
          // The flag is read at each choice, because a reduction may have taken it off the row;
          // the choices still left then go through AncLayout_ChooseCustom.
          fit.choice = Flag(row, kAncRowFitToPage) ? AncLayout_ChooseFit(view, row, &fit)
                                                   : AncLayout_ChooseCustom(view, row, &fit);
          asked = true;
        }
        if (AncLayout_ApplyReduction(view, row, &fit, fit.choice)) break;
        // A reduction that changes nothing is used up at once.
        fit.remaining &= ~fit.choice;
        asked = false;
        if (fit.remaining == 0) Error(kErrAncNoReduction, 0);
      }
    }
  });
  // Errors raised in the rounds end in frame.Run, so the wait box is closed before any of them is
  // passed on.
  if (progress) WaitBox_End();
  if (code != 0) {
    if (code != kErrAncNoReduction) ErrorLongJmp(code);
    ErrorClear();
  } else {
    AncLayout_StoreReductions(view, row, fit);
  }
  // The chart is laid out (with its last layout when nothing more could be reduced): the
  // relationship chain is marked on it once, after the outermost build.
  if (g_depth == 1) RelPath_MarkAncTree(view);
  return 0;
}
