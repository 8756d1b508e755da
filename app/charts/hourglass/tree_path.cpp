#include "app/charts/hourglass/tree_path.h"

#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/charts/hourglass/tree.h"
#include "app/charts/hourglass/tree_node.h"
#include "app/charts/hourglass/tree_source.h"
#include "app/charts/hourglass/tree_stages.h"

namespace {

// Every node of a page, ancestors first, each once.
class PathCollect final : public LayStage {
 public:
  PathCollect() : LayStage("eRelPath") {}
  int Run(Tree*, int) override { return 1; }
  int Visit(Tree*, TreeNode* node, int) override {
    if (seen_.emplace(node, true).second) nodes.push_back(node);
    return 1;
  }
  std::vector<TreeNode*> nodes;

 private:
  std::unordered_map<TreeNode*, bool> seen_;
};

std::vector<TreeNode*> path_page_nodes(Tree* tree, TreeNode* root) {
  PathCollect collect;
  root->Traverse(tree, &collect, iNode::dirAncestors);
  root->Traverse(tree, &collect, iNode::dirDescendants);
  return std::move(collect.nodes);
}

}  // namespace

bool TreePathNode::SameBox(const PathNode& other) const {
  return node_ == static_cast<const TreePathNode&>(other).node_;
}

void TreePathNode::Coordinates(std::int32_t* a, std::int32_t* b, std::int32_t* c) const {
  *a = page_;
  *b = node_->GetX();
  *c = node_->GetY() ^ node_->GetIndividual();
}

std::uint32_t TreePathNode::Individual() const {
  if (node_->IsContinuationBox() || node_->GetIndividual() <= 0) return 0;
  return std::uint32_t(node_->GetIndividual());
}

void TreePathNode::SetMark(bool flag) { node_->SetHighlighted(flag); }

bool RelPath_MarkTree(Tree* tree) {
  std::vector<std::vector<TreeNode*>> pages;
  for (int p = 0; p < tree->GetNumPages(); ++p) {
    TreeNode* root = tree->GetPageRootAt(p);
    pages.push_back(root != nullptr ? path_page_nodes(tree, root) : std::vector<TreeNode*>{});
    for (TreeNode* node : pages.back()) node->SetHighlighted(false);
  }
  std::uint32_t first = 0;
  std::uint32_t second = 0;
  if (!RelPath_ReadSettings(tree->source->GetFamilyFile(), tree->styleSet, &first, &second)) {
    return false;
  }
  PathGraph graph;
  std::unordered_map<TreeNode*, PathNode*> index;
  for (int p = 0; p < int(pages.size()); ++p) {
    for (TreeNode* node : pages[p]) {
      auto* vertex = new TreePathNode(node, p);
      graph.Add(vertex);
      index[node] = vertex;
    }
  }
  // The continuation boxes by (their page, the page they name).
  std::map<std::pair<int, int>, PathNode*> ends;
  for (int p = 0; p < int(pages.size()); ++p) {
    for (TreeNode* node : pages[p]) {
      PathNode* me = index[node];
      if (node->IsContinuationBox()) {
        ends[{p, node->GetContinuationPage()}] = me;
        continue;
      }
      if (TreeNode* father = node->GetFather()) PathNode_LinkParent(index[father], me);
      if (TreeNode* mother = node->GetMother()) PathNode_LinkParent(index[mother], me);
      for (int i = 0; i < node->GetNumChildren(); ++i) {
        PathNode_LinkParent(me, index[node->GetChild(i)]);
      }
      for (int s = 0; s < node->GetNumSpouses(); ++s) {
        TreeNode* spouse = node->GetSpouse(s);
        PathNode* partner = index[spouse];
        PathNode_LinkSpouses(me, partner);
        for (int i = 0; i < spouse->GetNumChildren(); ++i) {
          PathNode* child = index[spouse->GetChild(i)];
          PathNode_LinkParent(partner, child);
          PathNode_LinkParent(me, child);
        }
      }
    }
  }
  // A box on page p that leads to page n pairs with the box on page n that comes from p.
  for (const auto& [key, node] : ends) {
    const auto back = ends.find({key.second, key.first});
    if (back != ends.end() && !node->paired && key.first != key.second) {
      PathNode_PairContinuation(node, back->second);
    }
  }
  const bool marked = RelPath_MarkChain(graph, first, second);
  // A child of a marriage hangs from the spouse's box: a chain from the person to that child runs
  // down through the spouse, so the spouse's box is marked too and the lines drawn between marked
  // boxes follow the chain.
  for (const auto& nodes : pages) {
    for (TreeNode* node : nodes) {
      if (!node->IsHighlighted()) continue;
      for (int s = 0; s < node->GetNumSpouses(); ++s) {
        TreeNode* spouse = node->GetSpouse(s);
        for (int i = 0; i < spouse->GetNumChildren(); ++i) {
          if (spouse->GetChild(i)->IsHighlighted()) spouse->SetHighlighted(true);
        }
      }
    }
  }
  return marked;
}
