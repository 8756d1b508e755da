// The ancestor tree layout: the records of a laid-out chart and the steps that build them.
//
// A chart (one AncLayoutRow) shows the ancestors of one individual in generation columns that
// run from left to right, the primary individual in column 1. Each box's two parents sit in the
// next column, the upper parent above the box and the lower parent below it, so that the box
// ends up between its parents. A column starts 9/16 of the previous column's width to the right
// of that column's left edge (in fishtail mode the last column starts at the previous one's right
// edge). A tree too large for one chart continues on further charts: a box whose parents
// continue elsewhere gets a pair of link boxes naming the continuation chart, and that chart
// begins with a link box back to the child and repeats the continued individual as its root.
// Lengths are in the view's logical unit, 1/2400 inch at 100 % zoom.
//
// Arrays are 1-based. Element 0 of the node and box arrays is all zero: every reference to node
// 0 (no node) reads it, so a missing parent has y 0, height 0 and no parents of its own.
//
// Invariants of a built row (AncLayout_CheckRow tests them):
//   (1) nodes run in breadth-first order: the generation of node i + 1 is that of node i or one
//       more, and generation k's nodes are first[k] ... first[k + 1] - 1;
//   (2) a node's parents come after it, in the next generation, and name it as their child;
//   (3) the upper parent of a node has a smaller index than its lower parent.
//
// Everything runs on the user-interface thread. The layout reaches the parts of the view it
// needs through AncView (anc_view.h).
#pragma once

#include <cstdint>

#include "app/store/id_set.h"

struct AncView;

// Row flags (AncLayoutRow::flags).
constexpr std::uint16_t kAncRowInUse = 1u << 0;
constexpr std::uint16_t kAncRowLoaded = 1u << 1;   // settings read; cleared to reload
constexpr std::uint16_t kAncRowPrimary = 1u << 2;  // clear on continuation charts
constexpr std::uint16_t kAncRowFitToPage = 1u << 3;
constexpr std::uint16_t kAncRowBalanced = 1u << 4;     // Perfect, Collapsed, Fit to page
constexpr std::uint16_t kAncRowSquished = 1u << 5;     // Squished (compaction) or Book layout
constexpr std::uint16_t kAncRowFatherOnTop = 1u << 6;  // the husband is the upper parent
constexpr std::uint16_t kAncRowEmptyBoxes = 1u << 7;   // empty boxes for unknown parents
constexpr std::uint16_t kAncRowEmptyBranches = 1u << 8;
constexpr std::uint16_t kAncRowDuplicates = 1u << 9;
constexpr std::uint16_t kAncRowLabels = 1u << 10;
constexpr std::uint16_t kAncRowTitle = 1u << 11;
constexpr std::uint16_t kAncRowPrimarySiblings = 1u << 12;
constexpr std::uint16_t kAncRowOtherSiblings = 1u << 13;
constexpr std::uint16_t kAncRowVarHeight = 1u << 14;
constexpr std::uint16_t kAncRowVarWidth = 1u << 15;
// flags2
constexpr std::uint16_t kAncRowNonNatural = 1u << 0;

// Connection modes.
constexpr std::int32_t kAncDetached = 0;
constexpr std::int32_t kAncOverlap = 3;
constexpr std::int32_t kAncFishtail = 4;

// Tree types (property 0xF000) and Custom layouts (0x6800).
constexpr std::uint32_t kAncFitToPage = 0;
constexpr std::uint32_t kAncCustom = 1;
constexpr std::uint32_t kAncBookLayout = 2;
constexpr std::uint32_t kAncPerfect = 0;
constexpr std::uint32_t kAncCollapsed = 1;
constexpr std::uint32_t kAncSquishedLayout = 2;

// Link flags of a link node.
constexpr std::uint16_t kAncLinkContinuation = 1u << 0;
constexpr std::uint16_t kAncLinkChartTop = 1u << 1;
constexpr std::uint16_t kAncLinkRefIsChild = 1u << 2;
constexpr std::uint16_t kAncLinkRefIsUpper = 1u << 3;
constexpr std::uint16_t kAncLinkNoParents = 1u << 4;

// Box flags.
constexpr std::uint8_t kAncBoxContinuationRoot = 1u << 0;
constexpr std::uint8_t kAncBoxRelationshipMark = 1u << 1;  // set by the relationship highlight

constexpr std::uint16_t kAncLinkTextId = 6608;
constexpr int kAncProgressLabel = 264;
constexpr std::uint16_t kAncMaxGenerations = 99;
constexpr std::uint16_t kAncFitMaxGenerations = 6;
constexpr std::int32_t kAncLabelSpacing = 480;  // below the captions, below a title
constexpr std::int32_t kAncLinkGap = 240;       // between a box and its link boxes

constexpr std::uint32_t kAncNodeFlagNatural = 1u << 0;

// The family structure of one box. A link node keeps its reference in `reference` and its own
// fields below; its relations come from the link-aware accessors.
struct AncNode {
  std::uint32_t individual;  // 0: empty box (and every link box)
  std::uint32_t upper;
  std::uint32_t lower;
  std::uint32_t child;
  std::uint16_t flags;  // kAncNodeFlagNatural
  // Link nodes only.
  std::uint32_t reference;
  std::uint16_t chart_page;
  std::uint16_t zero;
  std::uint16_t target_chart;
  std::uint16_t text_id;
  std::uint16_t link_flags;
};

// The geometry of one box.
struct AncBox {
  std::uint32_t duplicate;  // the duplicate number of a repeated individual, else 0
  std::int32_t x;
  std::int32_t y;
  std::int32_t height;
  std::uint16_t generation;
  std::uint8_t link;   // 1: a link box
  std::uint8_t flags;  // kAncBoxContinuationRoot, kAncBoxRelationshipMark
};

// One generation column.
struct AncGeneration {
  std::int32_t x;
  std::int32_t width;
  std::int32_t line_widths[3];
  std::int32_t numerator;    // 7
  std::int32_t denominator;  // 16
  std::int32_t subtrahend;   // 0
  std::uint32_t first_node;  // entry G + 1 holds N + 1
  std::int32_t caption_x;
  std::int32_t caption_width;
};

// One chart of the tree.
struct AncLayoutRow {
  std::uint16_t generationLimit;
  std::uint16_t index;
  AncView* view;
  AncNode* nodes;
  AncBox* boxes;
  AncGeneration* generations;
  std::uint16_t generationCount;
  std::uint16_t continuationGeneration;
  std::uint32_t nodeCount;
  std::uint32_t nodeCapacity;
  std::int32_t documentWidth;
  std::int32_t documentHeight;
  std::int32_t linkBoxWidth;
  std::int32_t linkBoxHeight;
  std::int32_t spreadGap;
  std::int32_t coupleGap;
  std::uint16_t generationOffset;
  std::uint32_t lowestNode;
  std::int32_t connectionMode;
  std::uint16_t flags;
  std::uint16_t flags2;
  std::int32_t topOffset;
  std::int32_t labelHeight;
  std::int32_t titleX;
  std::int32_t titleY;
  std::int32_t titleWidth;
  std::int32_t titleHeight;
  std::uint32_t continuedChild;
  std::uint16_t captionPass;
  // Run-time bookkeeping of the arrays (not part of the chart).
  std::uint16_t generationCapacity;  // entries of `generations`
  std::uint32_t countedNodes;        // nodes whose occurrence was counted by the last build
};

// One per chart, beside the rows.
struct AncChartSlot {
  IdSet continued;  // individuals whose parents the book layout moved to another chart
  std::uint32_t root;
  std::uint16_t generations;
  std::uint16_t firstGeneration;
  std::uint16_t generations2;
  std::uint16_t parentChart;
};

// Rows.
std::uint16_t AncLayout_AddRow(AncView* view);
void AncLayout_FreeRow(AncView* view, std::uint16_t index);
bool AncLayout_IsCustom(AncView* view);
// Grows the node and box arrays by 32 nodes (paged) or 256; 407 when memory is short.
void AncLayout_GrowNodes(AncLayoutRow* row);

// Node accessors (link-aware).
std::uint32_t AncNode_UpperParent(const AncLayoutRow* row, std::uint32_t n);
std::uint32_t AncNode_LowerParent(const AncLayoutRow* row, std::uint32_t n);
std::uint32_t AncNode_Child(const AncLayoutRow* row, std::uint32_t n);
std::uint32_t AncNode_Individual(const AncLayoutRow* row, std::uint32_t n);

// The parent that goes into the upper (upper != 0) or lower position; 0 for none.
std::uint32_t AncLayout_ParentOf(AncLayoutRow* row, std::uint32_t n, int upper);
// The family whose marriage the box shows and whether that marriage is left out.
void AncLayout_BoxFamily(AncLayoutRow* row, std::uint32_t n, std::uint32_t* family, bool* omit);

// Settings and the build steps.
void AncLayout_ApplyTreeType(AncLayoutRow* row, std::uint32_t type, std::uint32_t layout);
void AncLayout_LoadSettings(AncView* view, AncLayoutRow* row, bool* use_book_builder);
void AncLayout_BuildNodes(AncLayoutRow* row, std::uint32_t root);
// Trims trailing generations that hold no real box and builds again; the row it worked on.
AncLayoutRow* AncLayout_TrimEmpty(AncView* view, std::uint32_t root, std::uint16_t chart);
void AncLayout_Measure(AncLayoutRow* row);
// Column fractions, the Fit to page width, the columns and their captions.
void AncLayout_FitColumns(AncLayoutRow* row);
// The Fit to page column widths alone (before the boxes are measured at them).
void AncLayout_FitWidthOnly(AncLayoutRow* row);
void AncLayout_PlaceColumns(AncLayoutRow* row, bool* overflow);
void AncLayout_SetColumnX(AncLayoutRow* row, std::uint16_t column, std::int32_t x);
void AncLayout_LabelColumns(AncLayoutRow* row);
// The width of a box: its column's, or the link box width.
std::int32_t AncLayout_BoxWidth(const AncLayoutRow* row, std::uint32_t n);

// Vertical placement.
void AncLayout_PlaceVertical(AncLayoutRow* row, int first_run);
void AncLayout_AdjustPageBreaks(AncLayoutRow* row);
void AncLayout_CenterOnPage(AncLayoutRow* row, std::int32_t width, std::int32_t height);
std::uint16_t AncLayout_PagesDown(AncLayoutRow* row, std::int32_t height);

// The invariants of a built row, as a text naming the first that fails ("" when they hold).
const char* AncLayout_CheckRow(const AncLayoutRow* row);
