// The ancestor count and the occurrence counts of repeated individuals.
#include "app/trees/ancestor/anc_chart.h"

#include <algorithm>

#include "app/records/family_links.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/trees/ancestor/anc_build.h"
#include "app/trees/ancestor/anc_view.h"
#include "wrapper/error.h"
#include "wrapper/wait_box.h"

namespace {

// The walk of the count: depth first from the individual, one box for every visit.
struct Count {
  // Visit reaches the duplicate set and its running number through the view, so what it records
  // there outlives the walk.
  AncView* view;
  FamilyFile* file;
  bool duplicates;  // walk a repeated individual's ancestors again
  std::uint32_t boxes = 0;
  // Starts at the requested generations and falls with depth. The caller turns it into the depth
  // really used: 10 requested and a lowest value of 8 give 10 - 8 + 1 = 3 generations.
  std::uint16_t least_left;  // the smallest number of generations left at any visit
  bool progress;

  // Visits ind with `left` generations to go (1 at the last generation); progress runs over
  // [from, to) of 1,000,000.
  void Visit(std::uint32_t ind, std::uint16_t left, std::uint32_t from, std::uint32_t to) {
    // Counts before testing, so box 100,001 raises the error. That unwinds the whole recursion at
    // once to the frame in AncChart_CountAncestors.
    if (++boxes > kAncCountLimit) Error(kErrAncNoReduction, 0);
    least_left = std::min(least_left, left);
    if (progress && (boxes & 255) == 0) WaitBox(from, 1000000, 1);
    // The mark means that this walk has already visited the individual; the first visit sets it in
    // the else branch.
    if (Ind_GetFlag(file, ind, IND_TEMP_1) != 0) {
      // Met again: a repeated individual, numbered the first time it repeats.
      if (IdSet_Add(&view->duplicates, ind) != 0) {
        // The counter starts at 0 because only the node building raises it, one step per box. The
        // value holds the duplicate number and stays as it is on later visits.
        IdSet_SetCount(&view->duplicates, ind, 0);
        IdSet_SetValue(&view->duplicates, ind, ++view->duplicate_counter);
      }
      // The repeat itself is already counted as a box; without the duplicates option only its
      // ancestors are left out.
      if (!duplicates) return;
    } else {
      Ind_SetFlag(file, ind, IND_TEMP_1, 1);
    }
    if (left <= 1) return;
    const ParentLink link = Ind_GetFirstParentLink(file, ind);
    if (link.mrg == 0) return;
    // The father's line gets the first half of the progress range and the mother's the second, so
    // the position does not run backwards. Deep down the halves shrink to nothing, which only
    // stops the bar from moving.
    const std::uint32_t middle = from + (to - from) / 2;
    // A nonzero flag on the parent link leaves that parent out, even when the family record names
    // one.
    const std::uint32_t father =
        ParentLink_FatherFlag(link.relation) != 0 ? 0 : Mrg_GetHusband(file, link.mrg);
    const std::uint32_t mother =
        ParentLink_MotherFlag(link.relation) != 0 ? 0 : Mrg_GetWife(file, link.mrg);
    if (father != 0) Visit(father, std::uint16_t(left - 1), from, middle);
    if (mother != 0) Visit(mother, std::uint16_t(left - 1), middle, to);
  }
};

}  // namespace

// Besides the count, this leaves behind the marks and the duplicate set that AncChart_IsRepeat
// reads, so it has to run before the boxes are counted. An individual or generation count of 0
// returns 0 with both emptied.
std::uint32_t AncChart_CountAncestors(AncView* view, std::uint32_t individual,
                                      std::uint16_t* generations) {
  FamilyFile* file = view->file;
  IdSet_Clear(&view->duplicates);
  Ind_ClearAllMarks(file);
  view->duplicate_counter = 0;
  if (individual == 0 || *generations == 0) return 0;
  const AncLayoutRow* primary = AncView_Row(view, 1);
  Count count{view, file,         primary != nullptr && (primary->flags & kAncRowDuplicates) != 0,
              0,    *generations, view->show_progress};
  if (count.progress) {
    WaitBox_Begin();
    WaitBox_SetLabel(kAncCountLabel);
  }
  // 162 (too many boxes) ends the count quietly: the size check tells the user.
  ErrorFrame frame(AncLayout_QuietNoReduction);
  const ErrorCode code = frame.Run([&] { count.Visit(individual, *generations, 0, 1000000); });
  if (count.progress) WaitBox_End();
  // A walk cut short has marked only some individuals, so marks and set are both dropped. On 162
  // the result is 0 and *generations keeps its old value; another error is raised again for the
  // caller.
  if (code != 0) {
    Ind_ClearAllMarks(file);
    IdSet_Clear(&view->duplicates);
    if (code != kErrAncNoReduction) ErrorLongJmp(code);
    ErrorClear();
    return 0;
  }
  // The walk marked everyone it visited. The marks are cleared and set again from the duplicate
  // set, so that afterwards they stand for repeated individuals alone.
  Ind_ClearAllMarks(file);
  const std::uint32_t repeated = id_set_size(&view->duplicates);
  for (std::uint32_t e = 1; e <= repeated; ++e) {
    Ind_SetFlag(file, id_set_entry(&view->duplicates, e)->id, IND_TEMP_1, 1);
  }
  *generations = std::uint16_t(*generations - count.least_left + 1);
  return count.boxes;
}

// The counter belongs to the individual, not to the box, so the answer depends on how many boxes
// are counted so far: false after the first, and true for both boxes after the second.
bool AncChart_IsRepeat(AncLayoutRow* row, std::uint32_t node) {
  const std::uint32_t ind = AncNode_Individual(row, node);
  if (ind == 0) return false;
  AncView* view = row->view;
  return Ind_GetFlag(view->file, ind, IND_TEMP_1) != 0 &&
         IdSet_GetCount(&view->duplicates, ind) > 1;
}

void AncChart_CountOccurrence(AncLayoutRow* row, std::uint32_t node) {
  const std::uint32_t ind = AncNode_Individual(row, node);
  if (ind != 0) IdSet_AddToCount(&row->view->duplicates, ind, 1);
}

void AncChart_UncountOccurrence(AncLayoutRow* row, std::uint32_t node) {
  const std::uint32_t ind = AncNode_Individual(row, node);
  if (ind == 0) return;
  IdSet* set = &row->view->duplicates;
  if (IdSet_GetCount(set, ind) > 0) IdSet_AddToCount(set, ind, -1);
}

bool AncChart_NeedsContinuation(AncLayoutRow* row, std::uint32_t node) {
  const auto needs = AncLayout_Hooks().needs_continuation;
  return needs != nullptr && needs(row, node);
}

int AncChart_BuildBook(AncView* view, std::uint16_t chart, std::uint32_t root) {
  if (AncLayout_Hooks().build_book != nullptr)
    return AncLayout_Hooks().build_book(view, chart, root);
  AncLayoutRow* row = AncView_Row(view, chart);
  AncChartSlot* slot = AncView_Slot(view, chart);
  slot->root = root;
  slot->generations = slot->generations2 = row->generationLimit;
  slot->firstGeneration = slot->parentChart = 0;
  view->column_overflow = view->layout_failed = false;
  AncLayout_BuildNodes(row, root);
  // Trimming hands back the row to go on with, so the pointer fetched above must not be used after
  // this call.
  row = AncLayout_TrimEmpty(view, root, chart);
  AncLayout_PlaceAll(view, row, 0);
  return 0;
}

bool AncChart_FreeRowsFrom(AncView* view, std::uint16_t n) {
  // A row number of 0 has to be refused here: the loop below would find its condition true even
  // with no rows left. The loop also relies on AncLayout_FreeRow lowering row_count.
  if (n == 0 || n > view->row_count) return false;
  if ((view->rows[n].flags & kAncRowInUse) == 0) return false;
  while (view->row_count >= n) AncLayout_FreeRow(view, view->row_count);
  return true;
}
