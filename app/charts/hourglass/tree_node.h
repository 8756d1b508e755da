// The boxes of the hourglass chart as a graph of nodes: person boxes, page copies and
// continuation boxes. The ancestor half hangs father and mother nodes off a child, one
// generation up; the descendant half keeps, on a person's node, the children of marriages
// without a spouse, and on each spouse node (same generation) the children of that marriage.
//
// Invariants:
//   (1) A node owns its father, mother, spouses and children; deleting a node deletes them.
//       Page copies and the neighbour links are not owned.
//   (2) A father or mother node is one generation above its child (generation - 1); a child node
//       one below its parent (generation + 1); a spouse node shares its partner's generation.
//   (3) The spouse and child arrays hold exactly `_nspouses` and `_nchildren` non-null nodes.
//   (4) A failed expansion leaves the node as it was before the failing step: an array that
//       could not be filled is freed with the nodes already made in it.
//
// Generations: 0 the root, -1 the parents, +1 the children. A limit lies within
// -kTreeMaxGenerationLimit..kTreeMaxGenerationLimit; the expansions clamp one that does not (with
// the assertion line), so no row beyond kTreeMaxRows is ever made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

class Tree;
class iSource;
class LayStage;
class TreeNode;

// Levels 0..100 of the level lists; a generation limit lies within -99..99.
inline constexpr int kTreeMaxGenerations = 100;
inline constexpr int kTreeMaxGenerationLimit = kTreeMaxGenerations - 1;

enum TreeNodeKind : std::int32_t {
  kNodePerson = 0,
  kNodePageCopy = 1,
  kNodeContinuation = 2,
};

struct NodeRect {
  std::int32_t left, top, right, bottom;
};

class iNode {
 public:
  static constexpr int dirAncestors = -1;
  static constexpr int dirDescendants = 1;

  virtual ~iNode() = default;
  virtual void Release() = 0;
  virtual int ExpandAncestors(Tree* tree, int genLimit, iSource* source, int force,
                              int recurse) = 0;
  virtual int DeepestGeneration() = 0;
  virtual int FillBlankAncestors(Tree* tree, int genLimit, iSource* source) = 0;
  virtual int PadAncestors(Tree* tree) = 0;
  virtual void Reserved() = 0;
  virtual int ExpandSpouses(iSource* source) = 0;
  virtual int ExpandChildren(Tree* tree, int genLimit, iSource* source, int force) = 0;
  virtual int ExpandDescendants(Tree* tree, int genLimit, iSource* source, int force,
                                int recurse) = 0;
  virtual int ShowsSiblings(Tree* tree) = 0;
  virtual int IsRootIndividual(Tree* tree) = 0;
  virtual std::int32_t GetIndividual() = 0;
  virtual std::int32_t GetMarriage() = 0;
  virtual std::int32_t GetTag() = 0;
  virtual void SetTag(std::int32_t value) = 0;
  virtual int GetGeneration() = 0;
  virtual int GetLastGeneration() = 0;
  virtual int IsContinuationBox() = 0;
  virtual int IsPageCopy() = 0;
  virtual int IsBlank() = 0;
  virtual int GetContinuationPage() = 0;
  // The page moves of book layout; the page splitter gives them their work.
  virtual TreeNode* SplitAncestors(Tree* tree) = 0;
  virtual TreeNode* MoveChild(Tree* tree, int nMoveChild) = 0;
  virtual int ChildrenContinued() = 0;
  virtual int ChildSplitBlocked(Tree* tree) = 0;
  virtual TreeNode* MoveSpouse(Tree* tree, int nMoveSpouse) = 0;
  virtual int SpousesContinued() = 0;
  virtual int SpouseSplitBlocked(Tree* tree) = 0;
  virtual void SetSelected(int flag) { selected_ = flag != 0; }
  virtual int IsSelected() { return selected_ ? 1 : 0; }
  virtual void SetColumnRow(int n) = 0;
  virtual int IsInColumn() = 0;
  virtual int HasGrandchildren() = 0;
  virtual void SetPosition(std::int32_t x, std::int32_t y) = 0;
  virtual void SetX(std::int32_t x) = 0;
  virtual void SetY(std::int32_t y) = 0;
  virtual void Offset(std::int32_t dx, std::int32_t dy, int dir) = 0;
  virtual void SetSize(std::int32_t w, std::int32_t h) = 0;
  virtual void SetWidth(std::int32_t w) = 0;
  virtual void SetHeight(std::int32_t h) = 0;
  virtual void GetRect(Tree* tree, NodeRect* rect) = 0;
  virtual std::int32_t GetX() = 0;
  virtual std::int32_t GetY() = 0;
  virtual std::int32_t GetWidth() = 0;
  virtual std::int32_t GetHeight() = 0;
  virtual std::int32_t SubtreeWidth(Tree* tree) = 0;
  virtual TreeNode* GetFather() = 0;
  virtual TreeNode* GetMother() = 0;
  virtual int GetNumSpouses() = 0;
  virtual TreeNode* GetSpouse(int n) = 0;
  virtual void SetSpouse(TreeNode* node, int n) = 0;
  virtual int GetNumChildren() = 0;
  virtual TreeNode* GetChild(int n) = 0;
  virtual void SetChild(TreeNode* node, int n) = 0;
  virtual TreeNode* GetLeftNeighbour() = 0;
  virtual TreeNode* GetRightNeighbour() = 0;
  virtual TreeNode* SetLeftNeighbour(TreeNode* node) = 0;
  virtual TreeNode* SetRightNeighbour(TreeNode* node) = 0;
  virtual void Traverse(Tree* tree, LayStage* stage, int dir) = 0;
  virtual void TraverseAncestors(Tree* tree, LayStage* stage) = 0;

 protected:
  bool selected_ = false;
};

class TreeNode final : public iNode {
 public:
  // The generic node: everything 0, natural parents.
  TreeNode();
  // A node made from the source (see NewNode); a null source makes a blank-box node.
  TreeNode(iSource* source, std::int32_t individual, std::int32_t marriage,
           std::int32_t generation);
  ~TreeNode() override;
  TreeNode(const TreeNode&) = delete;
  TreeNode& operator=(const TreeNode&) = delete;

  // Nodes come from the engine's heap: null on a shortage (Hrg_Alloc).
  static void* operator new(std::size_t bytes) = delete;
  static void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept;
  static void operator delete(void* block);

  // Null on a shortage.
  static TreeNode* NewNode(iSource* source, std::int32_t individual, std::int32_t marriage,
                           std::int32_t generation);
  // A continuation box: page n > 0 goes on on page n, 0 or -n comes from page n; marriage 1
  // for one that stands in a spouse list.
  static TreeNode* NewContinuation(std::int32_t page, std::int32_t marriage,
                                   std::int32_t generation);

  void Release() override;
  int ExpandAncestors(Tree* tree, int genLimit, iSource* source, int force, int recurse) override;
  int DeepestGeneration() override;
  int FillBlankAncestors(Tree* tree, int genLimit, iSource* source) override;
  int PadAncestors(Tree* tree) override;
  void Reserved() override {}
  int ExpandSpouses(iSource* source) override;
  int ExpandChildren(Tree* tree, int genLimit, iSource* source, int force) override;
  int ExpandDescendants(Tree* tree, int genLimit, iSource* source, int force, int recurse) override;
  int ShowsSiblings(Tree* tree) override;
  int IsRootIndividual(Tree* tree) override;
  std::int32_t GetIndividual() override { return individual_; }
  std::int32_t GetMarriage() override { return marriage_; }
  std::int32_t GetTag() override { return tag_; }
  void SetTag(std::int32_t value) override { tag_ = value; }
  int GetGeneration() override { return generation_; }
  int GetLastGeneration() override;
  int IsContinuationBox() override { return kind_ == kNodeContinuation; }
  int IsPageCopy() override { return kind_ == kNodePageCopy; }
  int IsBlank() override { return kind_ == kNodePerson && individual_ == 0; }
  int GetContinuationPage() override;
  TreeNode* SplitAncestors(Tree* tree) override;
  TreeNode* MoveChild(Tree* tree, int nMoveChild) override;
  int ChildrenContinued() override;
  int ChildSplitBlocked(Tree* tree) override;
  TreeNode* MoveSpouse(Tree* tree, int nMoveSpouse) override;
  int SpousesContinued() override;
  int SpouseSplitBlocked(Tree* tree) override;
  void SetColumnRow(int n) override { columnRow_ = n; }
  int IsInColumn() override { return columnRow_ > 0; }
  int HasGrandchildren() override;
  void SetPosition(std::int32_t x, std::int32_t y) override { x_ = x, y_ = y; }
  void SetX(std::int32_t x) override { x_ = x; }
  void SetY(std::int32_t y) override { y_ = y; }
  void Offset(std::int32_t dx, std::int32_t dy, int dir) override;
  void SetSize(std::int32_t w, std::int32_t h) override { width_ = w, height_ = h; }
  void SetWidth(std::int32_t w) override { width_ = w; }
  void SetHeight(std::int32_t h) override { height_ = h; }
  void GetRect(Tree* tree, NodeRect* rect) override;
  std::int32_t GetX() override { return x_; }
  std::int32_t GetY() override { return y_; }
  std::int32_t GetWidth() override { return width_; }
  std::int32_t GetHeight() override { return height_; }
  std::int32_t SubtreeWidth(Tree* tree) override;
  TreeNode* GetFather() override { return father_; }
  TreeNode* GetMother() override { return mother_; }
  int GetNumSpouses() override { return _nspouses; }
  TreeNode* GetSpouse(int n) override;
  void SetSpouse(TreeNode* node, int n) override;
  int GetNumChildren() override { return _nchildren; }
  TreeNode* GetChild(int n) override;
  void SetChild(TreeNode* node, int n) override;
  TreeNode* GetLeftNeighbour() override { return leftNeighbour_; }
  TreeNode* GetRightNeighbour() override { return rightNeighbour_; }
  TreeNode* SetLeftNeighbour(TreeNode* node) override;
  TreeNode* SetRightNeighbour(TreeNode* node) override;
  void Traverse(Tree* tree, LayStage* stage, int dir) override;
  void TraverseAncestors(Tree* tree, LayStage* stage) override;

  // The operations TreeNode adds.
  virtual void TraversePost(Tree* tree, LayStage* stage, int dir);
  virtual void Walk(Tree* tree, LayStage* stage, int dir) { Traverse(tree, stage, dir); }
  virtual void TraverseOutward(Tree* tree, LayStage* stage, int dir);
  // room: the wanted leftward move, in and out.
  virtual int FitLeftShift(Tree* tree, std::int32_t* room, int top);
  virtual void MaxRight(std::int32_t* value);
  virtual void MinLeft(std::int32_t* value);

  // Releases the children from `from` on and puts `marker` (owned from now on; may be null) in
  // their place: a branch cut where the chart has no more rows for it.
  void CutChildren(int from, TreeNode* marker);

  void SetHighlighted(bool flag) { highlighted_ = flag; }
  bool IsHighlighted() const { return highlighted_; }
  bool HasNaturalParents() const { return naturalParents_; }
  bool IsFirstSighting() const { return firstSighting_; }
  bool IsFirstFamily() const { return firstFamily_; }
  std::int32_t Kind() const { return kind_; }
  std::int32_t ColumnRow() const { return columnRow_; }

 private:
  // A page copy of this node (kind 1) with no parents, spouses or children; null on a shortage.
  TreeNode* NewPageCopy() const;
  // The shared part of MoveChild and MoveSpouse: moves entry n of `list` (count `count`) to the
  // page copy in `copy`, made on the first move with the from-box first.
  TreeNode* MoveEntry(Tree* tree, TreeNode**& list, int& count, TreeNode*& copy, int n,
                      bool spouses);
  // Deletes and clears the father and mother nodes.
  void DropParents();
  void DropSpouses();
  void DropChildren();
  void CollectLeftmost(TreeNode** table);

  std::int32_t generation_ = 0;
  std::int32_t columnRow_ = 0;
  std::int32_t kind_ = kNodePerson;
  std::int32_t individual_ = 0;
  bool firstSighting_ = false;
  std::int32_t marriage_ = 0;
  bool firstFamily_ = false;
  std::int32_t x_ = 0, y_ = 0, width_ = 0, height_ = 0;
  std::int32_t tag_ = 0;
  bool highlighted_ = false;
  bool naturalParents_ = true;
  TreeNode* father_ = nullptr;
  TreeNode* mother_ = nullptr;
  TreeNode** _pspouse = nullptr;
  int _nspouses = 0;
  TreeNode* spouseCopy_ = nullptr;
  TreeNode** _pchild = nullptr;
  int _nchildren = 0;
  TreeNode* childCopy_ = nullptr;
  TreeNode* leftNeighbour_ = nullptr;
  TreeNode* rightNeighbour_ = nullptr;
};
