// The page moves of a book layout: a branch that does not fit its page is cut off to a new page.
// The node leaves a continuation box that points forward where the branch was, and the branch
// goes on at the head of the new page under a page copy of the node, next to a box that points
// back. SplitAncestors cuts the parents off; MoveChild and MoveSpouse move one child or spouse
// at a time, the later ones of a node joining the page its first one went to. The Blocked tests
// tell the page splitter whether a node has anything left to give.
#include <cstddef>
#include <new>

#include "app/charts/hourglass/hourglass_trace.h"
#include "app/charts/hourglass/tree.h"
#include "app/charts/hourglass/tree_node.h"
#include "app/charts/hourglass/tree_renderer.h"
#include "app/charts/hourglass/tree_source.h"

namespace {

TreeNode** moves_array(int n) {
  return static_cast<TreeNode**>(Hrg_Alloc(sizeof(TreeNode*) * std::size_t(n)));
}

// A box that says the branch goes on on page `to` (a to-box, to > 0) or comes from page `from`
// (a from-box); sized at once as the renderer draws it.
TreeNode* moves_box(Tree* tree, std::int32_t reference, std::int32_t marriage,
                    std::int32_t generation) {
  TreeNode* box = TreeNode::NewContinuation(reference, marriage, generation);
  if (box == nullptr) {
    Hrg_Trace("eNew", kHrgFileNode);
    return nullptr;
  }
  std::int32_t w = 0, h = 0;
  tree->renderer->MeasureContinuation(1, reference, 0, std::uint32_t(marriage), &w, &h);
  box->SetSize(w, h);
  return box;
}

TreeNode* moves_to_box(Tree* tree, std::int32_t marriage, std::int32_t generation) {
  const int to = tree->PeekNextPage();
  Hrg_Check(to > 0, "to > 0", kHrgFileNode);
  return moves_box(tree, to, marriage, generation);
}

TreeNode* moves_from_box(Tree* tree, std::int32_t marriage, std::int32_t generation) {
  const int from = tree->GetCurrentPage();
  Hrg_Check(from >= 0, "from >= 0", kHrgFileNode);
  return moves_box(tree, -from, marriage, generation);
}

bool moves_continued(TreeNode* node) { return node != nullptr && node->IsContinuationBox(); }

}  // namespace

TreeNode* TreeNode::NewPageCopy() const {
  TreeNode* copy = new (std::nothrow) TreeNode();
  if (copy == nullptr) return nullptr;
  copy->kind_ = kNodePageCopy;
  copy->firstSighting_ = firstSighting_;
  copy->firstFamily_ = firstFamily_;
  copy->individual_ = individual_;
  copy->marriage_ = marriage_;
  copy->generation_ = generation_;
  copy->naturalParents_ = naturalParents_;
  copy->width_ = width_;
  copy->height_ = height_;
  return copy;
}

TreeNode* TreeNode::SplitAncestors(Tree* tree) {
  TreeNode* copy = NewPageCopy();
  if (copy == nullptr) {
    Hrg_Trace("eClone", kHrgFileNode);
    return nullptr;
  }
  TreeNode* to = moves_to_box(tree, 0, generation_ - 1);
  if (to == nullptr) {
    Hrg_Trace("eTo", kHrgFileNode);
    delete copy;
    return nullptr;
  }
  TreeNode* from = moves_from_box(tree, 0, generation_ + 1);
  if (from == nullptr) {
    Hrg_Trace("eFrom", kHrgFileNode);
    delete to;
    delete copy;
    return nullptr;
  }
  copy->father_ = father_;
  copy->mother_ = mother_;
  mother_ = nullptr;
  father_ = to;
  to->SetPosition(x_, y_ - to->GetHeight());
  from->father_ = copy;
  return from;
}

TreeNode* TreeNode::MoveEntry(Tree* tree, TreeNode**& list, int& count, TreeNode*& copy, int n,
                              bool spouses) {
  // A continuation box never moves: it is the end of the list the moves keep, and the copy's
  // array has room for the from-box and every other entry, no more.
  if (!Hrg_Check(!list[n]->IsContinuationBox(),
                 spouses ? "!_pspouse[nMoveSpouse]->IsContinuationBox()"
                         : "!_pchild[nMoveChild]->IsContinuationBox()",
                 kHrgFileNode)) {
    return nullptr;
  }
  const std::int32_t marriage = spouses ? 1 : 0;
  const std::int32_t generation = spouses ? generation_ : generation_ + 1;
  TreeNode* to = nullptr;
  TreeNode* partner = nullptr;
  if (copy == nullptr) {
    to = moves_to_box(tree, marriage, generation);
    if (to == nullptr) {
      Hrg_Trace("eTo", kHrgFileNode);
      return nullptr;
    }
    TreeNode* from = moves_from_box(tree, marriage, generation);
    if (from == nullptr) {
      Hrg_Trace("eFrom", kHrgFileNode);
      delete to;
      return nullptr;
    }
    TreeNode* clone = NewPageCopy();
    TreeNode** room = clone != nullptr ? moves_array(count + 1) : nullptr;
    if (clone == nullptr || room == nullptr) {
      Hrg_Trace(clone == nullptr ? "eClone"
                : spouses        ? "eAllocSpouseSpace"
                                 : "eAllocChildrenSpace",
                kHrgFileNode);
      delete clone;
      delete from;
      delete to;
      return nullptr;
    }
    room[0] = from;
    if (spouses) {
      clone->_pspouse = room;
      clone->_nspouses = 1;
    } else {
      clone->_pchild = room;
      clone->_nchildren = 1;
    }
    // A spouse node's children are the couple's: the new page shows the partner with this
    // spouse beside, and the children below.
    if (!spouses && marriage_ != 0) {
      partner = new (std::nothrow) TreeNode();
      TreeNode** pair = partner != nullptr ? moves_array(2) : nullptr;
      if (partner == nullptr || pair == nullptr) {
        Hrg_Trace(partner == nullptr ? "eCloneSpouse" : "eAllocSpouse", kHrgFileNode);
        delete partner;
        delete clone;
        delete to;
        return nullptr;
      }
      partner->kind_ = kNodePageCopy;
      partner->individual_ = std::int32_t(
          tree->source->GetPartner(std::uint32_t(individual_), std::uint32_t(marriage_)));
      partner->generation_ = generation_;
      partner->width_ = from->GetWidth();
      partner->height_ = from->GetHeight();
      pair[0] = clone;
      partner->_pspouse = pair;
      partner->_nspouses = 1;
    }
    copy = clone;
  }
  Hrg_Check(copy != nullptr, "pclone", kHrgFileNode);
  TreeNode** into = spouses ? copy->_pspouse : copy->_pchild;
  int& filled = spouses ? copy->_nspouses : copy->_nchildren;
  into[filled++] = list[n];
  for (int i = n; i + 1 < count; ++i) list[i] = list[i + 1];
  list[count - 1] = nullptr;
  if (count >= 2 && moves_continued(list[count - 2])) {
    // The to-box already ends the list.
    --count;
  } else if (Hrg_Check(to != nullptr, "pto", kHrgFileNode)) {
    list[count - 1] = to;
  } else {
    --count;
  }
  return partner != nullptr ? partner : copy;
}

TreeNode* TreeNode::MoveChild(Tree* tree, int nMoveChild) {
  if (!Hrg_Check(0 <= nMoveChild && nMoveChild < _nchildren,
                 "0 <= nMoveChild && nMoveChild < _nchildren", kHrgFileNode)) {
    return nullptr;
  }
  return MoveEntry(tree, _pchild, _nchildren, childCopy_, nMoveChild, false);
}

TreeNode* TreeNode::MoveSpouse(Tree* tree, int nMoveSpouse) {
  if (!Hrg_Check(0 <= nMoveSpouse && nMoveSpouse < _nspouses,
                 "0 <= nMoveSpouse && nMoveSpouse < _nspouses", kHrgFileNode)) {
    return nullptr;
  }
  return MoveEntry(tree, _pspouse, _nspouses, spouseCopy_, nMoveSpouse, true);
}

int TreeNode::ChildSplitBlocked(Tree* tree) {
  // Nothing to give: no child can be moved.
  if (!Hrg_Check(_nchildren != 0, "_nchildren", kHrgFileNode)) return 1;
  TreeNode* root = tree->GetPageRoot();
  const bool absolute = tree->GetAbsoluteRoot() == this;
  const bool head = root == this || (tree->GetCurrentPage() > 0 && root != nullptr &&
                                     root->GetNumSpouses() == 1 && root->GetSpouse(0) == this);
  if (!head) return _nchildren == 1 && moves_continued(_pchild[0]);
  switch (_nchildren) {
    case 1:
      Hrg_Check(absolute, "fAbsoluteRoot", kHrgFileNode);
      return moves_continued(_pchild[0]);
    case 2:
      if (moves_continued(_pchild[0])) {
        Hrg_Check(!moves_continued(_pchild[1]), "!_pchild[1]->IsContinuationBox()", kHrgFileNode);
        return 1;
      }
      Hrg_Check(absolute, "fAbsoluteRoot", kHrgFileNode);
      return moves_continued(_pchild[1]);
    case 3:
      if (!moves_continued(_pchild[0])) return 0;
      Hrg_Check(!absolute, "!fAbsoluteRoot", kHrgFileNode);
      return moves_continued(_pchild[2]);
    default:
      return 0;
  }
}

int TreeNode::SpouseSplitBlocked(Tree* tree) {
  if (!Hrg_Check(_nspouses != 0, "_nspouses", kHrgFileNode)) return 1;
  const bool absolute = tree->GetAbsoluteRoot() == this;
  if (tree->GetPageRoot() != this) return _nspouses == 1 && moves_continued(_pspouse[0]);
  switch (_nspouses) {
    case 1:
      Hrg_Check(absolute, "fAbsoluteRoot", kHrgFileNode);
      Hrg_Check(!moves_continued(_pspouse[0]), "!_pspouse[0]->IsContinuationBox()", kHrgFileNode);
      return 1;
    case 2:
      if (!moves_continued(_pspouse[0])) {
        Hrg_Check(absolute, "fAbsoluteRoot", kHrgFileNode);
        return moves_continued(_pspouse[1]);
      }
      Hrg_Check(!moves_continued(_pspouse[1]), "!_pspouse[1]->IsContinuationBox()", kHrgFileNode);
      return 1;
    case 3:
      if (!moves_continued(_pspouse[0])) return 0;
      Hrg_Check(!absolute, "!fAbsoluteRoot", kHrgFileNode);
      return moves_continued(_pspouse[2]);
    default:
      return 0;
  }
}
