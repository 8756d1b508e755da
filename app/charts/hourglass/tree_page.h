// The page splitter of a book layout: the chart is laid out page by page, each of the printed
// page's size. Page 0 holds the root; row by row the boxes are checked against the page
// rectangle, and where a row does not fit, part of the tree moves to a new page (ancestors one
// person at a time, the rightmost of the deepest row that stays; on the descendant side spouses
// before children, the node with the most of them first), leaving continuation boxes both ways.
// Each new page is treated the same way until none is left. A page whose rows cannot be cut
// further is kept as it is (a fudge page, reported on the debug output).
//
// A split that cannot finish (a box too big for a page, five layouts in a row on one side of a
// page with nothing moved, the page table full, a page of no usable size, a cancel) ends with
// fSplitFailed or fCanceled set, the view busy and the tree emptied, so that no half-made page
// list is ever drawn.
#pragma once

#include "app/charts/hourglass/tree.h"

struct TreePageRect {
  std::int32_t left, top, right, bottom;
};

void TreePage_Split(Tree* tree);
// The printed page's rectangle for the boxes: margins all round, and the row labels' column on
// the left.
TreePageRect TreePage_Rect(const Tree* tree);
void TreePage_FitAncestors(Tree* tree, const TreePageRect& rect);
void TreePage_Fudge(Tree* tree, const TreePageRect& rect);
TreeNode* TreePage_MostSpouses(Tree* tree, TreeNode* node);
TreeNode* TreePage_MostChildren(Tree* tree, TreeNode* node);
int TreePage_SplitSpouses(Tree* tree, TreeNode* node);
int TreePage_SplitChildren(Tree* tree, TreeNode* node);
int LevelsFit(const TreeLevels& levels, const TreePageRect& rect);
