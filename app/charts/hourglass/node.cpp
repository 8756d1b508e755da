/*
 * Grows, stores and walks the nodes of the chart. Ancestors hang from a node by father_ and
 * mother_ with falling generation numbers, descendants by _pchild and _pspouse with rising ones,
 * and a node owns what these links point to. The Expand calls ask the source for people, make the
 * nodes and raise the row counts of the tree; they return 0 on a shortage and 1 otherwise, also
 * when there was nothing to add. Layout stages then reach the nodes through the Traverse calls,
 * each with its own visiting order, and FitLeftShift relies on the positions and neighbour links
 * set by then.
 */
#include <algorithm>
#include <cstdlib>

#include "app/charts/fans/fan_layout.h"
#include "app/charts/hourglass/hourglass_trace.h"
#include "app/charts/hourglass/tree.h"
#include "app/charts/hourglass/tree_node.h"
#include "app/charts/hourglass/tree_source.h"
#include "app/charts/hourglass/tree_stages.h"

namespace {

// The limits come from user settings: one past the level lists is reported and clamped, so that
// no row beyond the last level is ever made.
int node_ancestor_limit(int genLimit) {
  // Ancestor generations count down from 0, so the limit is zero or negative: with -3, a node at
  // generation -3 gets no parents.
  Hrg_Check(genLimit <= 0, "genLimit <= 0", kHrgFileNode);
  Hrg_Check(-genLimit < Tree::MaxGenerations, "-genLimit < Tree::MaxGenerations", kHrgFileNode);
  return std::clamp(genLimit, -kTreeMaxGenerationLimit, 0);
}

int node_descendant_limit(int genLimit) {
  Hrg_Check(genLimit >= 0, "genLimit >= 0", kHrgFileNode);
  Hrg_Check(genLimit < Tree::MaxGenerations, "genLimit < Tree::MaxGenerations", kHrgFileNode);
  return std::clamp(genLimit, 0, kTreeMaxGenerationLimit);
}

// The caller keeps count of the entries it has filled, so that a failure halfway frees just those.
TreeNode** node_array(int n) {
  return static_cast<TreeNode**>(Hrg_Alloc(sizeof(TreeNode*) * std::size_t(n)));
}

// Deletes the first n nodes of the array, last first, and frees it.
void node_free_array(TreeNode** array, int n) {
  if (array == nullptr) return;
  for (int i = n - 1; i >= 0; --i) delete array[i];
  Hrg_Free(array);
}

// Marks the individual on the path for the scope and puts the old mark back after.
class PathMark {
 public:
  // Person 0, as in a blank box, is left unmarked, both here and in the destructor.
  PathMark(iSource* source, std::int32_t individual)
      : source_(source), individual_(std::uint32_t(individual)) {
    if (individual_ != 0) {
      // Read before it is set: if the same person is marked in two nested scopes, the inner one
      // puts back true and only the outer one clears the mark.
      was_ = source_->OnPath(individual_);
      source_->SetOnPath(individual_, true);
    }
  }
  ~PathMark() {
    if (individual_ != 0) source_->SetOnPath(individual_, was_);
  }
  // A copy would put the old mark back a second time, perhaps while the first scope still needs it
  // set.
  PathMark(const PathMark&) = delete;
  PathMark& operator=(const PathMark&) = delete;

 private:
  iSource* source_;
  std::uint32_t individual_;
  bool was_ = false;
};

}  // namespace

// Being noexcept, a null returned here makes the new expression skip the constructor and yield
// null, which the callers test for.
void* TreeNode::operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
  return Hrg_Alloc(bytes);
}

void TreeNode::operator delete(void* block) { Hrg_Free(block); }

// Leaves the source untouched, so continuation boxes and page copies neither count as a box nor
// mark anyone as seen.
TreeNode::TreeNode() = default;

TreeNode::TreeNode(iSource* source, std::int32_t individual, std::int32_t marriage,
                   std::int32_t generation)
    : generation_(generation), individual_(individual), marriage_(marriage) {
  // A blank box has no source; FillBlankAncestors counts it itself, because CountBox below is not
  // reached.
  if (source == nullptr) {
    naturalParents_ = false;
    return;
  }
  FamilyFile* file = source->GetFamilyFile();
  if (individual != 0 && Hrg_Check(file != nullptr, "0 != db", kHrgFileNode)) {
    naturalParents_ = !FanLayout_HasDistinctParents(file, std::uint32_t(individual));
  }
  // Must come before NoteSeen, or the first box of a person would already look like a repeat.
  // Unless force is set, firstSighting_ decides whether ExpandAncestors goes on from this box, and
  // firstFamily_ whether ExpandChildren does.
  firstSighting_ = source->WasSeen(individual) == 0;
  firstFamily_ =
      marriage != 0 ? source->TestAndMarkFamily(std::uint32_t(marriage)) == 0 : firstSighting_;
  source->NoteSeen(individual);
  source->CountBox();
}

// Deletes the whole branch, so a part that is to live on must be unhooked first. The neighbour
// links are not owned and are left alone.
TreeNode::~TreeNode() {
  DropParents();
  DropSpouses();
  DropChildren();
}

TreeNode* TreeNode::NewNode(iSource* source, std::int32_t individual, std::int32_t marriage,
                            std::int32_t generation) {
  return new (std::nothrow) TreeNode(source, individual, marriage, generation);
}

TreeNode* TreeNode::NewContinuation(std::int32_t page, std::int32_t marriage,
                                    std::int32_t generation) {
  TreeNode* node = new (std::nothrow) TreeNode();
  if (node == nullptr) return nullptr;
  node->kind_ = kNodeContinuation;
  // Here individual_ holds a page number and not a person: positive for the page the branch goes
  // to, zero or negative for the one it comes from. Code that reads it as a person must test the
  // kind first.
  node->individual_ = page;
  node->marriage_ = marriage;
  node->generation_ = generation;
  return node;
}

void TreeNode::Release() { delete this; }

// Like the other Drop calls, it clears the links as well, so a later call or the destructor finds
// nothing to free twice.
void TreeNode::DropParents() {
  delete mother_;
  mother_ = nullptr;
  delete father_;
  father_ = nullptr;
}

void TreeNode::DropSpouses() {
  node_free_array(_pspouse, _nspouses);
  _pspouse = nullptr;
  _nspouses = 0;
}

void TreeNode::DropChildren() {
  node_free_array(_pchild, _nchildren);
  _pchild = nullptr;
  _nchildren = 0;
}

// Takes over the marker in every case, deleting it when `from` is out of range. With five
// children, from 2 and a marker, children 2 to 4 are deleted and the list becomes child 0, child
// 1, marker.
void TreeNode::CutChildren(int from, TreeNode* marker) {
  if (from < 0 || from >= _nchildren) {
    delete marker;
    return;
  }
  for (int i = _nchildren - 1; i >= from; --i) {
    delete _pchild[i];
    _pchild[i] = nullptr;
  }
  // The array had room for at least one more than `from`: the marker takes the first cut place.
  _nchildren = from;
  if (marker != nullptr) _pchild[_nchildren++] = marker;
}

int TreeNode::ExpandAncestors(Tree* tree, int genLimit, iSource* source, int force, int recurse) {
  genLimit = node_ancestor_limit(genLimit);
  // Each of these stops counts as success. With force set, a person seen before is expanded again,
  // and then only the limit, the room and the path check end the line.
  if (genLimit >= generation_ || (!force && !firstSighting_) || !source->HasRoom()) return 1;
  std::uint32_t father = 0, mother = 0, family = 0;
  source->GetParents(std::uint32_t(individual_), &father, &mother, &family);
  // A loop in the parent links ends that side: nobody is drawn as his or her own ancestor.
  if (father != 0 && source->OnPath(father)) father = 0;
  if (mother != 0 && source->OnPath(mother)) mother = 0;
  if (father != 0) {
    // Only the father carries the family id; the mother gets 0, so her firstFamily_ falls back to
    // firstSighting_.
    father_ = NewNode(source, std::int32_t(father), std::int32_t(family), generation_ - 1);
    if (father_ == nullptr) {
      Hrg_Trace("eNewFather", kHrgFileNode);
      return 0;
    }
    // Counts rows, with generation 0 as the first: a node at 0 that gains a father at -1 makes 2
    // rows.
    tree->ancGenerations = std::max(tree->ancGenerations, 2 - generation_);
  }
  if (mother != 0) {
    mother_ = NewNode(source, std::int32_t(mother), 0, generation_ - 1);
    if (mother_ == nullptr) {
      Hrg_Trace("eNewMother", kHrgFileNode);
      DropParents();
      return 0;
    }
    tree->ancGenerations = std::max(tree->ancGenerations, 2 - generation_);
  }
  if (!recurse) return 1;
  // The mark lasts only while the parents expand, so a person may still appear on both the
  // father's and the mother's side, just not above himself or herself.
  const PathMark mark(source, individual_);
  if (father_ != nullptr && !father_->ExpandAncestors(tree, genLimit, source, force, 1)) {
    Hrg_Trace("eExpandFurther", kHrgFileNode);
    DropParents();
    return 0;
  }
  if (mother_ != nullptr && !mother_->ExpandAncestors(tree, genLimit, source, force, 1)) {
    Hrg_Trace("eExpandFurther", kHrgFileNode);
    DropParents();
    return 0;
  }
  return 1;
}

// Ancestor generations fall, so the deepest is the smallest number; a node without parents gives
// its own.
int TreeNode::DeepestGeneration() {
  int deepest = generation_;
  if (father_ != nullptr) deepest = std::min(deepest, father_->DeepestGeneration());
  if (mother_ != nullptr) deepest = std::min(deepest, mother_->DeepestGeneration());
  return deepest;
}

// Keeps the parents that exist and adds blank ones for the rest, each with blank parents of its
// own. A node at 0 without parents and a limit of -2 gains two boxes at -1 and four at -2, as long
// as there is room.
int TreeNode::FillBlankAncestors(Tree* tree, int genLimit, iSource* source) {
  genLimit = node_ancestor_limit(genLimit);
  if (genLimit >= generation_ || !source->HasRoom()) return 1;
  if (father_ == nullptr) {
    source->CountBox();
    father_ = NewNode(nullptr, 0, 0, generation_ - 1);
    if (father_ == nullptr) {
      Hrg_Trace("eNewFather", kHrgFileNode);
      return 0;
    }
    tree->ancGenerations = std::max(tree->ancGenerations, 2 - generation_);
  }
  father_->FillBlankAncestors(tree, genLimit, source);
  if (mother_ == nullptr) {
    source->CountBox();
    mother_ = NewNode(nullptr, 0, 0, generation_ - 1);
    if (mother_ == nullptr) {
      Hrg_Trace("eNewMother", kHrgFileNode);
      return 0;
    }
    tree->ancGenerations = std::max(tree->ancGenerations, 2 - generation_);
  }
  mother_->FillBlankAncestors(tree, genLimit, source);
  return 1;
}

int TreeNode::PadAncestors(Tree* tree) {
  // Both numbers are zero or below, so max picks the nearer row: with a limit of -5 and real
  // ancestors down to -3, the blanks stop at -3.
  return FillBlankAncestors(tree, std::max(tree->ancGenLimit, DeepestGeneration()), tree->source);
}

// Replaces the spouse list. Each spouse node shares this node's generation and holds the marriage,
// so that the children of that marriage can hang under it.
int TreeNode::ExpandSpouses(iSource* source) {
  const int n = source->GetNumSpouses(std::uint32_t(individual_));
  DropSpouses();
  if (n <= 0) return 1;
  TreeNode** spouses = node_array(n);
  if (spouses == nullptr) {
    Hrg_Trace("eNewSpousesArray", kHrgFileNode);
    return 0;
  }
  for (int i = 0; i < n; ++i) {
    std::uint32_t marriage = 0;
    const std::uint32_t spouse = source->GetSpouse(std::uint32_t(individual_), i, &marriage);
    // A spouse of 0 is not skipped: the box is still needed to carry the children of the marriage.
    spouses[i] = NewNode(source, std::int32_t(spouse), std::int32_t(marriage), generation_);
    if (spouses[i] == nullptr) {
      Hrg_Trace("eNewSpouse", kHrgFileNode);
      node_free_array(spouses, i);
      return 0;
    }
  }
  _pspouse = spouses;
  _nspouses = n;
  return 1;
}

// Serves both a person and a spouse node, whose marriage_ tells the source which family is meant.
// The returns before DropChildren leave an existing list as it was.
int TreeNode::ExpandChildren(Tree* tree, int genLimit, iSource* source, int force) {
  genLimit = node_descendant_limit(genLimit);
  const auto me = std::uint32_t(individual_);
  if (generation_ >= genLimit || (!force && !firstFamily_) || !source->AdmitIndividual(me)) {
    return 1;
  }
  // The descendant half is bounded by the box limit as the ancestor half is: with duplicates on,
  // a family whose lines meet again would otherwise grow without end.
  if (!source->HasRoom()) return 1;
  const auto marriage = std::uint32_t(marriage_);
  const int n = source->GetNumChildren(me, marriage);
  if (n <= 0) return 1;
  DropChildren();
  TreeNode** children = node_array(n);
  if (children == nullptr) {
    Hrg_Trace("eNewChildrenArray", kHrgFileNode);
    return 0;
  }
  // The array has room for all n, but accepted children are packed without gaps: if the second of
  // four is refused, the others take places 0 to 2 and stored ends at 3.
  int stored = 0;
  for (int j = 0; j < n; ++j) {
    const std::uint32_t c = source->GetChild(me, marriage, j);
    if (c == 0 || !source->AdmitChild(c, me, marriage)) continue;
    // A family that lists a child twice, and a child who is his or her own ancestor, show no
    // further box.
    if (source->OnPath(c)) continue;
    bool listed = false;
    for (int k = 0; k < stored && !listed; ++k)
      listed = children[k]->individual_ == std::int32_t(c);
    if (listed) continue;
    children[stored] = NewNode(source, std::int32_t(c), 0, generation_ + 1);
    if (children[stored] == nullptr) {
      Hrg_Trace("eNewChild", kHrgFileNode);
      node_free_array(children, stored);
      return 0;
    }
    ++stored;
    tree->dscGenerations = std::max(tree->dscGenerations, generation_ + 2);
  }
  // Everyone was refused: the node keeps the empty list that DropChildren left.
  if (stored == 0) {
    Hrg_Free(children);
    return 1;
  }
  _pchild = children;
  _nchildren = stored;
  return 1;
}

// Adds the spouses, then the node's own children, then the children of each spouse, going down
// each line as it comes. ExpandSpouses does not look at genLimit, so the last row shows its
// spouses too. After a failure the nodes made so far stay linked and are freed with this node.
int TreeNode::ExpandDescendants(Tree* tree, int genLimit, iSource* source, int force, int recurse) {
  // Set before any children are asked for, because ExpandChildren leaves out whoever is on the
  // path.
  const PathMark mark(source, individual_);
  if (!ExpandSpouses(source)) {
    Hrg_Trace("eSpouse", kHrgFileNode);
    return 0;
  }
  if (!ExpandChildren(tree, genLimit, source, force)) {
    Hrg_Trace("eChildren", kHrgFileNode);
    return 0;
  }
  if (recurse) {
    for (int i = 0; i < _nchildren; ++i) {
      if (!_pchild[i]->ExpandDescendants(tree, genLimit, source, force, 1)) {
        Hrg_Trace("eRecursion1", kHrgFileNode);
        return 0;
      }
    }
  }
  for (int s = 0; s < _nspouses; ++s) {
    TreeNode* spouse = _pspouse[s];
    // The spouse is on the path only while the children of this marriage grow.
    const PathMark spouse_mark(source, spouse->individual_);
    if (!spouse->ExpandChildren(tree, genLimit, source, force)) {
      Hrg_Trace("eSpouseChildren", kHrgFileNode);
      return 0;
    }
    if (!recurse) continue;
    for (int i = 0; i < spouse->_nchildren; ++i) {
      if (!spouse->_pchild[i]->ExpandDescendants(tree, genLimit, source, force, 1)) {
        Hrg_Trace("eRecursion2", kHrgFileNode);
        return 0;
      }
    }
  }
  return 1;
}

int TreeNode::IsRootIndividual(Tree* tree) {
  TreeNode* root = tree->GetAbsoluteRoot();
  // Compares people and not nodes, so another box of the root person matches as well. Without the
  // kind test, a box pointing to page 12 would match a root person numbered 12.
  return root != nullptr && kind_ != kNodeContinuation && root->individual_ == individual_;
}

int TreeNode::ShowsSiblings(Tree* tree) {
  if (IsRootIndividual(tree)) return tree->fSiblingsPrimary;
  if (GetLastGeneration() <= 0) return tree->fSiblingsOthers;
  return 0;
}

int TreeNode::GetLastGeneration() {
  // For a node at generation 2 with columnRow_ 3 this gives 4; with columnRow_ 1 it gives the
  // node's own generation.
  return columnRow_ != 0 ? generation_ + columnRow_ - 1 : generation_;
}

int TreeNode::GetContinuationPage() {
  // Page 0 is a valid answer, so callers must compare with -1 to detect an ordinary box.
  return kind_ == kNodeContinuation ? std::abs(individual_) : -1;
}

int TreeNode::ChildrenContinued() {
  // Looks at the last entry only: a box pointing forward ends the list, while one pointing back
  // stands first and counts only if it is alone.
  return _nchildren > 0 && _pchild[_nchildren - 1]->IsContinuationBox();
}

int TreeNode::SpousesContinued() {
  return _nspouses > 0 && _pspouse[_nspouses - 1]->IsContinuationBox();
}

int TreeNode::HasGrandchildren() {
  for (int i = 0; i < _nchildren; ++i) {
    TreeNode* child = _pchild[i];
    if (child->_nchildren > 0) return 1;
    for (int s = 0; s < child->_nspouses; ++s) {
      if (child->_pspouse[s]->_nchildren > 0) return 1;
    }
  }
  return 0;
}

// In the descendant direction the spouses of each child move along, but the spouses of the node it
// is called on do not; the caller has to shift those.
void TreeNode::Offset(std::int32_t dx, std::int32_t dy, int dir) {
  x_ += dx;
  y_ += dy;
  if (dir == dirAncestors) {
    if (father_ != nullptr) father_->Offset(dx, dy, dirAncestors);
    if (mother_ != nullptr) mother_->Offset(dx, dy, dirAncestors);
  } else if (dir == dirDescendants) {
    for (int i = 0; i < _nchildren; ++i) {
      TreeNode* child = _pchild[i];
      child->Offset(dx, dy, dirDescendants);
      for (int s = 0; s < child->_nspouses; ++s) {
        child->_pspouse[s]->Offset(dx, dy, dirDescendants);
      }
    }
  }
}

void TreeNode::GetRect(Tree*, NodeRect* rect) {
  *rect = NodeRect{x_, y_, x_ + width_, y_ + height_};
}

// Three children 50 wide with a gap of 10 give 170, but a node 200 wide gives 200. Spouses and
// their children are not counted.
std::int32_t TreeNode::SubtreeWidth(Tree* tree) {
  std::int32_t sum = 0;
  for (int i = 0; i < _nchildren; ++i) {
    if (i > 0) sum += tree->boxGapX;
    sum += _pchild[i]->SubtreeWidth(tree);
  }
  return std::max(sum, width_);
}

TreeNode* TreeNode::GetSpouse(int n) { return n >= 0 && n < _nspouses ? _pspouse[n] : nullptr; }

void TreeNode::SetSpouse(TreeNode* node, int n) {
  if (n < 0 || n >= _nspouses) {
    Hrg_Trace("eSpouseRange", kHrgFileNode);
    return;
  }
  // The old entry is overwritten and not deleted, so the caller must already have hold of it.
  _pspouse[n] = node;
}

TreeNode* TreeNode::GetChild(int n) { return n >= 0 && n < _nchildren ? _pchild[n] : nullptr; }

void TreeNode::SetChild(TreeNode* node, int n) {
  if (n < 0 || n >= _nchildren) {
    Hrg_Trace("eChildRange", kHrgFileNode);
    return;
  }
  _pchild[n] = node;
}

TreeNode* TreeNode::SetLeftNeighbour(TreeNode* node) {
  TreeNode* old = leftNeighbour_;
  leftNeighbour_ = node;
  return old;
}

TreeNode* TreeNode::SetRightNeighbour(TreeNode* node) {
  TreeNode* old = rightNeighbour_;
  rightNeighbour_ = node;
  return old;
}

// Pre-order: a box is visited before its parents or children.
void TreeNode::Traverse(Tree* tree, LayStage* stage, int dir) {
  if (dir == dirAncestors) {
    stage->Visit(tree, this, dir);
    if (father_ != nullptr) father_->Traverse(tree, stage, dir);
    if (mother_ != nullptr) mother_->Traverse(tree, stage, dir);
  } else if (dir == dirDescendants) {
    // The first half of the spouses comes before the node and the rest after it: with three, the
    // order is spouse 0, the node, spouses 1 and 2, each followed by its own children. With one
    // spouse, half is 0 and the node comes first.
    const int half = _nspouses / 2;
    auto spouse = [&](TreeNode* s) {
      stage->Visit(tree, s, dir);
      for (int i = 0; i < s->_nchildren; ++i) s->_pchild[i]->Traverse(tree, stage, dir);
    };
    for (int s = 0; s < half; ++s) spouse(_pspouse[s]);
    stage->Visit(tree, this, dir);
    for (int i = 0; i < _nchildren; ++i) _pchild[i]->Traverse(tree, stage, dir);
    for (int s = half; s < _nspouses; ++s) spouse(_pspouse[s]);
  }
}

// Visits the father's side, the node and then the mother's side, which runs through each ancestor
// row from left to right.
void TreeNode::TraverseAncestors(Tree* tree, LayStage* stage) {
  if (father_ != nullptr) father_->TraverseAncestors(tree, stage);
  stage->Visit(tree, this, dirAncestors);
  if (mother_ != nullptr) mother_->TraverseAncestors(tree, stage);
}

// Visits parents or children before the box they hang from, so a stage can place a box from those
// already placed. Spouses are split around the node as in Traverse.
void TreeNode::TraversePost(Tree* tree, LayStage* stage, int dir) {
  if (dir == dirAncestors) {
    if (father_ != nullptr) father_->TraversePost(tree, stage, dir);
    if (mother_ != nullptr) mother_->TraversePost(tree, stage, dir);
    stage->Visit(tree, this, dir);
  } else if (dir == dirDescendants) {
    const int half = _nspouses / 2;
    auto spouse = [&](TreeNode* s) {
      for (int i = 0; i < s->_nchildren; ++i) s->_pchild[i]->TraversePost(tree, stage, dir);
      stage->Visit(tree, s, dir);
    };
    for (int s = 0; s < half; ++s) spouse(_pspouse[s]);
    for (int i = 0; i < _nchildren; ++i) _pchild[i]->TraversePost(tree, stage, dir);
    stage->Visit(tree, this, dir);
    for (int s = half; s < _nspouses; ++s) spouse(_pspouse[s]);
  }
}

// Starts at the node and works from the middle to both sides; the ancestor direction is plain
// pre-order.
void TreeNode::TraverseOutward(Tree* tree, LayStage* stage, int dir) {
  if (dir == dirAncestors) {
    stage->Visit(tree, this, dir);
    if (father_ != nullptr) father_->Traverse(tree, stage, dir);
    if (mother_ != nullptr) mother_->Traverse(tree, stage, dir);
  } else if (dir == dirDescendants) {
    stage->Visit(tree, this, dir);
    auto sweep = [&](TreeNode** nodes, int count) {
      // For five entries the order is 1, 0, then 2, 3, 4.
      for (int i = count / 2 - 1; i >= 0; --i) nodes[i]->TraverseOutward(tree, stage, dir);
      for (int i = count / 2; i < count; ++i) nodes[i]->TraverseOutward(tree, stage, dir);
    };
    sweep(_pspouse, _nspouses);
    sweep(_pchild, _nchildren);
  }
}

// The caller passes a table of kTreeMaxGenerations null entries; an entry already set is kept.
void TreeNode::CollectLeftmost(TreeNode** table) {
  // The post-order of the descendant rows: the first node met in a row is its leftmost.
  auto note = [&](TreeNode* node) {
    const int row = node->generation_;
    if (row >= 0 && row < kTreeMaxGenerations && table[row] == nullptr) table[row] = node;
  };
  auto spouse = [&](TreeNode* s) {
    for (int i = 0; i < s->_nchildren; ++i) s->_pchild[i]->CollectLeftmost(table);
    note(s);
  };
  const int half = _nspouses / 2;
  for (int s = 0; s < half; ++s) spouse(_pspouse[s]);
  for (int i = 0; i < _nchildren; ++i) _pchild[i]->CollectLeftmost(table);
  note(this);
  for (int s = half; s < _nspouses; ++s) spouse(_pspouse[s]);
}

// Tells whether the branch can move left, and lowers *room to the distance that is free. Only the
// leftmost box of each row is tested, since the rest of the branch moves along. Without top it
// just reports whether any room is left.
int TreeNode::FitLeftShift(Tree* tree, std::int32_t* room, int top) {
  if (!top) return *room > 0;
  if (_nspouses > 1) return 0;
  TreeNode* table[kTreeMaxGenerations] = {};
  CollectLeftmost(table);
  // A branch has no empty row between its boxes, so the first empty entry is its end.
  for (int g = std::max(generation_, 0); g < kTreeMaxGenerations && table[g] != nullptr; ++g) {
    TreeNode* node = table[g];
    TreeNode* left = node->leftNeighbour_;
    if (left == nullptr) continue;
    // With a left neighbour ending at 70 and a gap of 10, the limit is 80; a box at 100 with a
    // room of 30 would reach 70, so the room drops to 20.
    const std::int32_t limit = left->x_ + left->width_ + tree->boxGapX;
    if (limit >= node->x_ - *room) {
      *room = node->x_ - limit;
      // *room may now be zero or negative, so it is no distance to use after a 0.
      if (*room < 1) return 0;
    }
  }
  return *room > 0;
}

// Widens the caller's value over this node and its ancestors, so the caller must set a start value
// first; MinLeft does the same for the left edge.
void TreeNode::MaxRight(std::int32_t* value) {
  *value = std::max(*value, x_ + width_);
  if (father_ != nullptr) father_->MaxRight(value);
  if (mother_ != nullptr) mother_->MaxRight(value);
}

void TreeNode::MinLeft(std::int32_t* value) {
  *value = std::min(*value, x_);
  if (father_ != nullptr) father_->MinLeft(value);
  if (mother_ != nullptr) mother_->MinLeft(value);
}
