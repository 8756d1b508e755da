// The hourglass chart engine's tree object: for one root individual, the tree of chart nodes
// built through the source, the chart's geometry and options, the pages of a book layout and
// the selection. It lays the boxes out by running the shared layout stages in a fixed order,
// draws one page through the renderer, finds the box under a point, jumps from a continuation
// box to its page, gives the book its index and marks the individuals shown.
//
// Invariants:
//   (1) _ppgroot[0.._nNextPage] are the page roots (entry 0 the absolute root, null while the
//       tree is empty); every later entry is null. _nNextPage + 1 < kTreeMaxPages.
//   (2) ancGenLimit lies within -99..0 and dscGenLimit within 0..99 (SetGenerationLimits clamps;
//       NewRoot clamps again whatever was stored directly).
//   (3) pselected is null or a node of one of the pages.
//   (4) After a failed NewRoot the tree is empty: no page root, no selection.
//
// Coordinates are 1/2400 inch.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/charts/hourglass/tree_node.h"

class iRenderer;
class iSource;
class LayStage;

inline constexpr int kTreeMaxPages = 15000;
inline constexpr int kTreeProgressSteps = 9;

// The shared stages, by their tags' order of creation.
enum TreeStageId : int {
  kStageLaySize,
  kStageLayCenter,
  kStageLayAncestor,
  kStageLayDraw,
  kStageLayDescendant,
  kStageLayDscColumn,
  kStageLayFlipV,
  kStageLayCanon,
  kStageLayZeroly,
  kStageClicker,
  kStageCenterRoot,
  kStageLayMark,
  kStageLayNoXpg,
  kStageLayIndex,
  kStageCount,
};

struct TreeLevels {
  int first = 0;
  int bound = 0;
  TreeNode* _pleft[kTreeMaxGenerations + 1] = {};
  TreeNode* _pright[kTreeMaxGenerations + 1] = {};
};

class Tree {
 public:
  static constexpr int MaxGenerations = kTreeMaxGenerations;
  static constexpr int MaxPages = kTreeMaxPages;

  Tree(iSource* source, iRenderer* renderer, std::int32_t boxGapX, std::int32_t boxGapY,
       std::int32_t pageMargin);
  virtual ~Tree();
  // Trees come from the engine's heap (Tree_New).
  static void* operator new(std::size_t bytes) = delete;
  static void* operator new(std::size_t, void* place) noexcept { return place; }
  static void operator delete(void* block);
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;

  virtual void Release();
  virtual int NewRoot(std::uint32_t individual);
  virtual void Layout();
  virtual void DrawPage(int npage);
  virtual void HitTest(int npage, std::int32_t x, std::int32_t y);
  virtual int BuildIndex();
  virtual std::uint32_t GetSelectedIndividual(int* fContinuation);
  virtual void* GetSelectedText();
  virtual int GetSelectedItem();
  virtual void SetSelection(TreeNode* node, void* text, int item, std::int32_t left,
                            std::int32_t top, std::int32_t right, std::int32_t bottom);
  virtual void GetSelectedRect(NodeRect* out);
  virtual int GetClickedPage() { return nClickedPage; }
  virtual int IsSelectionContinuation();
  virtual int GoToContinuedPage(NodeRect* out);
  virtual int GetSelectionTargetPage();
  virtual void MarkIndividuals(unsigned field);

  int GetNumPages() const { return _nNextPage + 1; }
  void FirstPage() { _ncurpage = 0; }
  int NextPage();
  TreeNode* GetPageRoot() const { return _ppgroot[_ncurpage]; }
  TreeNode* GetPageRootAt(int n) const;
  TreeNode* GetAbsoluteRoot() const { return _ppgroot[0]; }
  int GetCurrentPage() const { return _ncurpage; }
  void SetCurrentPage(int n) { _ncurpage = n; }
  int PeekNextPage() const { return _nNextPage + 1; }
  // -1 (with the assertion line and fSplitFailed set) when no further page may be made.
  int NewPage();
  // False (with the assertion line and fSplitFailed set) when the page table is full.
  bool SetPageRoot(TreeNode* node);
  // Whether one more page may be made; when not, the assertion line and fSplitFailed.
  bool HasPageRoom();
  // The page splitter kept the current page's overflow (a fudge page), and whether page n is one.
  void NoteFudged() { _fudged[_ncurpage] = 1; }
  bool IsFudged(int n) const { return n >= 0 && n <= _nNextPage && _fudged[n] != 0; }
  // Clamps both limits into -99..0 and 0..99.
  void SetGenerationLimits(int ancestor, int descendant);
  // Releases every page root and clears the selection: an empty tree.
  void Clear();
  LayStage* Stage(TreeStageId id) const;

  iSource* source;
  iRenderer* renderer;
  int fAncestors = 0;
  int fDescendants = 0;
  TreeNode* pselected = nullptr;
  void* hSelText = nullptr;
  int nSelItem = 0;
  NodeRect rcSelected{0, 0, 0, 0};
  TreeNode* _ppgroot[kTreeMaxPages] = {};
  unsigned char _fudged[kTreeMaxPages] = {};
  int _ncurpage = 0;
  int _nNextPage = 0;
  int nClickedPage = 0;
  TreeLevels ancLevels;
  TreeLevels dscLevels;
  std::int32_t boxGapX;
  std::int32_t boxGapY;
  std::int32_t pageMargin;
  std::int32_t chartWidth = 10;
  std::int32_t chartHeight = 10;
  int ancGenerations = 0;
  int dscGenerations = 0;
  int totalGenerations = 0;
  int fVertical = 0;
  int fNoXpgWarned = 0;
  int fCanceled = 0;
  int fSplitFailed = 0;
  std::int32_t printPage[4] = {0, 0, 0, 0};
  std::int32_t maxGenLabel = 0;
  std::int32_t pageWidth = 10;
  std::int32_t pageHeight = 10;
  std::int32_t minWidth = 0;
  std::int32_t minHeight = 0;
  std::int32_t titleWidth = 0;
  std::int32_t titleHeight = 0;
  std::uint32_t styleSet = 0;
  int fPaged = 0;
  int fCenter = 1;
  int fSameSize = 0;
  int fOverlapBreaks = 0;
  int ancStyle = 2;
  int dscStyle = 1;
  int fGenLabels = 1;
  int fDuplicates = 1;
  int fEmptyBranches = 0;
  int fLineOnly = 0;
  int lineSiblings = 0;
  int fSiblingsPrimary = 0;
  int fSiblingsOthers = 0;
  std::uint32_t lineEnd = 0;
  int ancGenLimit = -10;
  int dscGenLimit = 10;

 private:
  bool RunStage(TreeStageId id, int dir);
  // The step's progress report; false (with "eCanceled" and fCanceled) when the user stopped.
  bool Step(int step);
  void MarkHighlight();
};

// Null when memory is short ("eNew") or a shared stage could not be made ("eCtor").
Tree* Tree_New(iSource* source, iRenderer* renderer, std::int32_t boxGapX, std::int32_t boxGapY,
               std::int32_t pageMargin);
// How many Trees share the stages now (0: the stages do not exist).
int Tree_StageUsers();
// Test seam: the page table takes this many pages (0: Tree::MaxPages, and never more).
void Tree_LimitPages(int pages);
// Test seam: creating stage number n (from 1) of the next stage set fails (0: none).
void Tree_FailStageCreation(int n);
