/*
 * Builds, lays out and serves one person's hourglass chart through a set of layout stages shared
 * between trees. Tree_New takes a hold on the stages, NewRoot grows the node graph from the
 * source, Layout places the boxes or hands a book to the page splitter, and drawing, hit testing,
 * indexing and marking then work on the finished pages. Stages find their page through _ncurpage,
 * so the page methods switch it around a run and restore it. Failures are traced by tag; a failed
 * stage or a stopped progress report also sets fCanceled.
 */
#include "app/charts/hourglass/tree.h"

#include <algorithm>
#include <new>

#include "app/charts/hourglass/hourglass_trace.h"
#include "app/charts/hourglass/tree_page.h"
#include "app/charts/hourglass/tree_path.h"
#include "app/charts/hourglass/tree_renderer.h"
#include "app/charts/hourglass/tree_source.h"
#include "app/charts/hourglass/tree_stages.h"
#include "app/records/ind_record.h"
#include "wrapper/error.h"

namespace {

// The stages live once for the program, shared by every tree; the count says how many trees
// hold them.
LayStage* tree_stages[kStageCount] = {};
int tree_stage_users = 0;
// One-based number of the stage whose creation is to fail, 0 for none; the next creation of a set
// uses it up.
int tree_stage_fail = 0;
int tree_page_limit = kTreeMaxPages;

// Indexed by TreeStageId, so the order must match the enum, or a failed creation is traced under
// another stage's tag.
const char* const kTreeStageTags[kStageCount] = {
    "eLaySize",      "eLayCenter", "eLayAncestor", "eLayDraw",   "eLayDescendant",
    "eLayDscColumn", "eLayFlipV",  "eLayCanon",    "eLayZeroly", "eClicker",
    "eCenterRoot",   "eLayMark",   "eLayNoXpg",    "eLayIndex",
};

// Deletes the first `made` entries, last one first. If creation fails at index 2, entries 1 and 0
// go.
void tree_destroy_stages(int made) {
  for (int i = made - 1; i >= 0; --i) {
    delete tree_stages[i];
    tree_stages[i] = nullptr;
  }
}

// Creates the whole set for the first tree and just counts later ones. On failure the count stays
// 0, so the next call tries again from the start.
bool tree_acquire_stages() {
  if (tree_stage_users > 0) {
    ++tree_stage_users;
    return true;
  }
  // Read and cleared before the loop, so a requested failure hits one set and the following
  // attempt succeeds.
  const int fail_at = tree_stage_fail;
  tree_stage_fail = 0;
  for (int i = 0; i < kStageCount; ++i) {
    const bool fail = fail_at == i + 1;
    tree_stages[i] = fail ? nullptr : LayStage_New(TreeStageId(i));
    if (tree_stages[i] == nullptr) {
      Hrg_Trace(kTreeStageTags[i], kHrgFileTree);
      tree_destroy_stages(i);
      return false;
    }
  }
  tree_stage_users = 1;
  return true;
}

void tree_release_stages() {
  if (tree_stage_users > 0 && --tree_stage_users == 0) tree_destroy_stages(kStageCount);
}

// A shortage in the relationship highlight leaves the chart unmarked, with no message.
int tree_quiet_filter(ErrorCode*, int*, std::intptr_t) { return 0; }

}  // namespace

// The stages are acquired before the constructor runs, so a failure has just the raw block to give
// back. The destructor releases that hold; a Tree built another way would release one it never
// took.
Tree* Tree_New(iSource* source, iRenderer* renderer, std::int32_t boxGapX, std::int32_t boxGapY,
               std::int32_t pageMargin) {
  void* memory = Hrg_Alloc(sizeof(Tree));
  if (memory == nullptr) {
    Hrg_Trace("eNew", kHrgFileTree);
    return nullptr;
  }
  if (!tree_acquire_stages()) {
    Hrg_Free(memory);
    Hrg_Trace("eCtor", kHrgFileTree);
    return nullptr;
  }
  return new (memory) Tree(source, renderer, boxGapX, boxGapY, pageMargin);
}

int Tree_StageUsers() { return tree_stage_users; }

void Tree_FailStageCreation(int n) { tree_stage_fail = n; }

void Tree_LimitPages(int pages) {
  // A value outside 1..kTreeMaxPages-1 restores the full table: 3 gives 3, while 0, -1 and 20000
  // give 15000.
  tree_page_limit = pages > 0 && pages < kTreeMaxPages ? pages : kTreeMaxPages;
}

Tree::Tree(iSource* s, iRenderer* r, std::int32_t gapX, std::int32_t gapY, std::int32_t margin)
    : source(s), renderer(r), boxGapX(gapX), boxGapY(gapY), pageMargin(margin) {}

Tree::~Tree() {
  Clear();
  tree_release_stages();
}

void Tree::operator delete(void* block) { Hrg_Free(block); }

void Tree::Release() { delete this; }

LayStage* Tree::Stage(TreeStageId id) const { return tree_stages[id]; }

// The selection goes first because it points into the nodes deleted below.
void Tree::Clear() {
  pselected = nullptr;
  hSelText = nullptr;
  nSelItem = 0;
  rcSelected = NodeRect{0, 0, 0, 0};
  // _nNextPage is the index of the last page, not a count, hence the inclusive bound; on an empty
  // tree the loop just deletes a null entry 0.
  for (int i = 0; i <= _nNextPage; ++i) {
    delete _ppgroot[i];
    _ppgroot[i] = nullptr;
    _fudged[i] = 0;
  }
  _nNextPage = 0;
  _ncurpage = 0;
}

void Tree::SetGenerationLimits(int ancestor, int descendant) {
  // Ancestor limits are negative: -150 becomes -99 and 5 becomes 0.
  ancGenLimit = std::clamp(ancestor, -kTreeMaxGenerationLimit, 0);
  dscGenLimit = std::clamp(descendant, 0, kTreeMaxGenerationLimit);
}

// Returns 1 for a finished tree and also for a zero or deleted individual, which leaves the tree
// empty; 0 means a failure or a stopped source.
int Tree::NewRoot(std::uint32_t individual) {
  Clear();
  SetGenerationLimits(ancGenLimit, dscGenLimit);
  ancGenerations = dscGenerations = totalGenerations = 0;
  // Without the chart object there is nothing to answer for parents: the tree stays empty.
  if (!source->Reset(fLineOnly, lineSiblings, individual, lineEnd)) {
    Hrg_Trace("eReset", kHrgFileTree);
    return 0;
  }
  // A deleted current individual shows nothing, and that is no error.
  if (individual == 0 || !Ind_IsLive(source->GetFamilyFile(), individual)) return 1;
  TreeNode* root = TreeNode::NewNode(source, std::int32_t(individual), 0, 0);
  if (root == nullptr) {
    Hrg_Trace("eNewRoot", kHrgFileTree);
    return 0;
  }
  // Stored before the expansions so that Clear can free the root and whatever already hangs from
  // it when one fails.
  _ppgroot[0] = root;
  // A failed expansion empties the tree: a half-linked tree is never laid out.
  if (!root->ExpandAncestors(this, ancGenLimit, source, fDuplicates, 1)) {
    Hrg_Trace("eExpandAncestors", kHrgFileTree);
    Clear();
    return 0;
  }
  if (fEmptyBranches && !root->FillBlankAncestors(this, ancGenLimit, source)) {
    Hrg_Trace("eExpandAncestors", kHrgFileTree);
    Clear();
    return 0;
  }
  if (!root->ExpandDescendants(this, dscGenLimit, source, fDuplicates, 1)) {
    Hrg_Trace("eExpandDescendants", kHrgFileTree);
    Clear();
    return 0;
  }
  totalGenerations = ancGenerations + dscGenerations;
  // Both halves count the root's row, so 3 ancestor and 4 descendant rows make 6, not 7.
  if (ancGenerations > 1 && dscGenerations > 1) --totalGenerations;
  if (ancGenerations == 0 && dscGenerations == 0) totalGenerations = 1;
  return source->IsStopped() ? 0 : 1;
}

bool Tree::RunStage(TreeStageId id, int dir) {
  if (tree_stages[id]->Run(this, dir)) return true;
  Hrg_Trace(tree_stages[id]->Tag(), kHrgFileTree);
  fCanceled = 1;
  return false;
}

bool Tree::Step(int step) {
  if (renderer->Progress(step, kTreeProgressSteps)) return true;
  Hrg_Trace("eCanceled", kHrgFileTree);
  fCanceled = 1;
  return false;
}

// Runs the marking inside an error frame and clears a caught error, so the finished layout stands
// and fCanceled is untouched.
void Tree::MarkHighlight() {
  ErrorFrame frame(tree_quiet_filter);
  if (frame.Run([&] { RelPath_MarkTree(this); }) != 0) {
    ErrorClear();
    Hrg_Trace("eRelPath", kHrgFileTree);
  }
}

void Tree::Layout() {
  fCanceled = 0;
  maxGenLabel = 0;
  // The widest label must be known before paging, because TreePage_Rect moves the left edge of the
  // usable area by maxGenLabel.
  if (fGenLabels) {
    std::int32_t w = 0, h = 0;
    for (int i = 0; i < ancGenerations; ++i) {
      renderer->MeasureRowLabel(-i, &w, &h);
      maxGenLabel = std::max(maxGenLabel, w);
    }
    for (int i = 0; i < dscGenerations; ++i) {
      renderer->MeasureRowLabel(i, &w, &h);
      maxGenLabel = std::max(maxGenLabel, w);
    }
  }
  FirstPage();
  if (GetPageRoot() == nullptr) return;
  if (fPaged) {
    TreePage_Split(this);
    // A failed or cancelled split has already cleared the tree, leaving nothing to mark.
    if (!fCanceled) MarkHighlight();
    return;
  }
  int step = 0;
  // Progress is reported after a stage succeeds, and either failure ends the layout. With both
  // halves and the kStageLayNoXpg stage, the steps run from 0 to 7.
  if (!RunStage(kStageLaySize, 0) || !Step(step++)) return;
  if (fAncestors) {
    ancLevels.first = 0;
    ancLevels.bound = kTreeMaxGenerations;
    if (!RunStage(kStageLayAncestor, -1) || !Step(step++)) return;
    if (!RunStage(kStageLayFlipV, 0) || !Step(step++)) return;
    if (!RunStage(kStageLayZeroly, -1) || !Step(step++)) return;
  }
  if (fDescendants) {
    dscLevels.first = 0;
    dscLevels.bound = kTreeMaxGenerations;
    // Style 2 selects the column placement; any other value falls back to the ordinary one.
    const TreeStageId placement = dscStyle == 2 ? kStageLayDscColumn : kStageLayDescendant;
    if (!RunStage(placement, 1) || !Step(step++)) return;
    if (!RunStage(kStageLayZeroly, 1) || !Step(step++)) return;
  }
  if (!RunStage(kStageLayCanon, 0) || !Step(step++)) return;
  if (!fOverlapBreaks && (!RunStage(kStageLayNoXpg, 0) || !Step(step++))) return;
  MarkHighlight();
}

void Tree::DrawPage(int npage) {
  if (!Hrg_Check(0 <= npage && npage < GetNumPages(), "0 <= npage && npage < GetNumPages()",
                 kHrgFileTree)) {
    return;
  }
  if (_ppgroot[npage] == nullptr) return;
  const int saved = _ncurpage;
  _ncurpage = npage;
  if (fAncestors) RunStage(kStageLayDraw, -1);
  if (fDescendants) RunStage(kStageLayDraw, 1);
  _ncurpage = saved;
}

void Tree::HitTest(int npage, std::int32_t x, std::int32_t y) {
  if (!Hrg_Check(0 <= npage && npage < GetNumPages(), "0 <= npage && npage < GetNumPages()",
                 kHrgFileTree)) {
    return;
  }
  const int saved = _ncurpage;
  _ncurpage = npage;
  static_cast<LayClicker*>(tree_stages[kStageClicker])->HitTest(this, x, y);
  _ncurpage = saved;
  // Recorded even when no box was hit; GoToContinuedPage later uses it as the page being left.
  nClickedPage = npage;
}

int Tree::GoToContinuedPage(NodeRect* out) {
  *out = NodeRect{0, 0, 0, 0};
  if (pselected == nullptr || !pselected->IsContinuationBox()) return 0;
  const int dst = pselected->GetContinuationPage();
  if (!Hrg_Check(dst < GetNumPages() && _ppgroot[dst] != nullptr, "_ppgroot[dst]", kHrgFileTree)) {
    return 0;
  }
  // Dropped before the search, so a non-null pselected afterwards means the matching box was
  // found.
  pselected->SetSelected(0);
  pselected = nullptr;
  const int saved = _ncurpage;
  _ncurpage = dst;
  // Needs the old nClickedPage to find the box that leads back there, so the field is updated
  // after this call.
  static_cast<LayClicker*>(tree_stages[kStageClicker])->FindContinuation(this, nClickedPage);
  _ncurpage = saved;
  nClickedPage = dst;
  if (pselected == nullptr) return 0;
  *out = rcSelected;
  return 1;
}

int Tree::GetSelectionTargetPage() {
  if (pselected == nullptr || !pselected->IsContinuationBox()) return 0;
  // One-based page number, which keeps 0 free for "no target": table entry 0 is reported as 1.
  return pselected->GetContinuationPage() + 1;
}

int Tree::BuildIndex() {
  renderer->BeginIndex();
  const int saved = _ncurpage;
  for (int p = 0; p < GetNumPages(); ++p) {
    _ncurpage = p;
    if (_ppgroot[p] != nullptr) RunStage(kStageLayIndex, 0);
  }
  _ncurpage = saved;
  return renderer->EndIndex();
}

void Tree::MarkIndividuals(unsigned field) {
  // The flag stays set in the source while the pages are walked and is cleared afterwards, even if
  // a stage fails.
  source->SetMarkFlag(field);
  const int saved = _ncurpage;
  for (int p = 0; p < GetNumPages(); ++p) {
    _ncurpage = p;
    if (_ppgroot[p] != nullptr) RunStage(kStageLayMark, 0);
  }
  _ncurpage = saved;
  source->ClearMarkFlag();
}

std::uint32_t Tree::GetSelectedIndividual(int* fContinuation) {
  const bool continuation = pselected != nullptr && pselected->IsContinuationBox();
  if (fContinuation != nullptr) *fContinuation = continuation ? 1 : 0;
  if (pselected == nullptr || continuation) return 0;
  // Negative individual numbers are reported as 0, the same answer as no selection.
  return std::uint32_t(std::max(pselected->GetIndividual(), 0));
}

void* Tree::GetSelectedText() {
  if (pselected == nullptr) {
    hSelText = nullptr;
    nSelItem = 0;
  }
  return hSelText;
}

int Tree::GetSelectedItem() {
  if (pselected == nullptr) {
    hSelText = nullptr;
    nSelItem = 0;
  }
  return nSelItem;
}

void Tree::SetSelection(TreeNode* node, void* text, int item, std::int32_t left, std::int32_t top,
                        std::int32_t right, std::int32_t bottom) {
  // Unmarks the previous node but does not mark the new one; the caller sets that flag.
  if (pselected != nullptr && pselected != node) pselected->SetSelected(0);
  pselected = node;
  hSelText = text;
  nSelItem = item;
  rcSelected = NodeRect{left, top, right, bottom};
}

void Tree::GetSelectedRect(NodeRect* out) { *out = rcSelected; }

int Tree::IsSelectionContinuation() {
  return pselected != nullptr && pselected->IsContinuationBox() ? 1 : 0;
}

// Wraps to page 0 and returns 0 after the last page. The bound is read afresh on each call, so
// TreePage_Split's loop also reaches pages added while it runs.
int Tree::NextPage() {
  if (_ncurpage + 1 <= _nNextPage && _ppgroot[_ncurpage + 1] != nullptr) {
    ++_ncurpage;
    return 1;
  }
  _ncurpage = 0;
  return 0;
}

TreeNode* Tree::GetPageRootAt(int n) const {
  return n >= 0 && n <= _nNextPage ? _ppgroot[n] : nullptr;
}

bool Tree::HasPageRoom() {
  // With a limit of 3, pages 0 to 2 fit: at _nNextPage 2 the test 3 < 3 refuses. The splitter asks
  // this before moving a branch, so a refusal leaves the nodes in place.
  if (Hrg_Check(_nNextPage + 1 < tree_page_limit, "_nNextPage+1 < MaxPages", kHrgFileTree)) {
    return true;
  }
  fSplitFailed = 1;
  return false;
}

// The table has no entry past its end: a page that would need one is refused, and the split
// that asked for it ends as failed.
int Tree::NewPage() { return HasPageRoom() ? ++_nNextPage : -1; }

bool Tree::SetPageRoot(TreeNode* node) {
  if (!Hrg_Check(_nNextPage < tree_page_limit, "_nNextPage < MaxPages", kHrgFileTree)) {
    fSplitFailed = 1;
    return false;
  }
  // Fills the newest entry, so NewPage must come first; otherwise the last page's root pointer
  // would be overwritten without being deleted.
  _ppgroot[_nNextPage] = node;
  return true;
}
