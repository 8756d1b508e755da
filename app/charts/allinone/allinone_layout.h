// The all-in-one layout: measures every box of the chart's visible trees, gives every row one
// height, stacks rows and trees, places boxes left to right with the first child under its
// parents, improves the picture with two optional compaction passes, draws lines then boxes,
// and hit-tests clicks.
//
// Rows that only carry lines between the rows around them are first folded into the row above
// (allinone_fold.cpp); the placement then solves the rows' gaps and the alignments of first
// children under their parents in one pass (allinone_place.cpp).
//
// Rows are 480 apart and boxes of a row 240 (the rows' gaps); every tree starts at x = 0, below
// the previous visible tree. A tree of one box is shown only with the solitary-boxes option;
// tree 1 always.
//
// Compaction pass 1 moves couple groups up into earlier rows where a skipped row leaves room
// (repeated while it moves something, at most [Options] "AllinOneOptimizations" times unless
// that is 0); pass 2 ([Options] "AllinOneSecondOptimization") moves groups down towards their
// children or their siblings. Neither adds a row nor brings two boxes of a row closer than the
// row's gap.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "app/charts/allinone/allinone_chart.h"
#include "platform/win/gdi_types.h"

struct DrawCtx;
struct FamilyFile;

constexpr unsigned kStringAioLayout = 271;
constexpr unsigned kStringAioCompacting = 273;
constexpr std::int32_t kAioDoubleLineGap = 120;
constexpr std::int32_t kAioLineMargin = 61;

// The view's keys the layout and the drawing read.
inline constexpr StyleKey kAioKeyThickCurrent = 0x82800;
inline constexpr StyleKey kAioKeyBoxLineStyle = 0x6000;
inline constexpr StyleKey kAioKeyDashedNonNatural = 0x80000;

// How one box is drawn.
struct AioBoxLook {
  bool current = false;        // the document's current individual, with the thicker line asked
  std::int32_t lineStyle = 0;  // the box line style (key 0x6000)
  bool colorCoded = false;
  COLORREF rowColor = 0;  // outline and shadow when colour-coded
  bool dashed = false;    // the first parents are not the natural ones
  bool selected = false;
  int selectedLine = -1;
};

// What the layout needs of the view's chart boxes.
class AllInOneBoxes {
 public:
  virtual ~AllInOneBoxes() = default;
  // The size of the node's box (with its duplicate number, 0 for none).
  virtual SIZE Measure(const ChartElem& node, std::uint32_t duplicate) = 0;
  virtual void Draw(DrawCtx* ctx, const ChartElem& node, std::uint32_t duplicate,
                    const AioBoxLook& look) = 0;
};

struct AioSettings {
  // [Options] AllinOneOptimizations: runs of pass 1 (0: until nothing moves; below 0: none).
  int optimizations = 0;
  bool secondPass = false;
  bool thickCurrent = false;
  std::int32_t boxLineStyle = 0;
  bool dashedNonNatural = false;
  bool colorCoded = false;
  std::uint32_t currentIndividual = 0;
  std::int32_t lineWidth = 12;
  COLORREF lineColor = 0;
  COLORREF highlightColor = 0;  // the relationship line colour (key 0x7F800)
  // The view's style set: with it the relationship highlight of its settings is marked after
  // the passes.
  FamilyFile* file = nullptr;
  StyleSet styleSet = 0;
};

// What pass 1 keeps of each row between its runs, which repeat until nothing moves over rows
// that hold hundreds of lines and a few boxes: the row's nodes other than lines, kept as they
// move, and every node's extent with the furthest extent up to each one, kept as nodes move.
// A node that leaves the row leaves a gap in the arrays (its node null, its position kept, so
// the positions stay in order) instead of closing up hundreds of entries behind it; a node that
// enters takes a gap beside its place where there is one. The gaps count for nothing.
struct AioRowScan {
  bool valid = false;
  std::int32_t gap = 0;
  std::size_t changed = 0;  // the first node whose furthest extent and edge are to be taken again
  std::size_t gaps = 0;     // entries left by nodes gone
  std::size_t lastAt = 0;   // the entry last looked up or put (a place to look first)
  std::vector<ChartElem*> nodes;
  std::vector<std::int32_t> xs;  // their positions
  std::vector<std::int32_t> extent;
  std::vector<std::int32_t> right;  // right edges
  std::vector<std::int32_t> most;   // the furthest extent up to each node
  std::vector<std::int32_t> reach;  // the furthest right edge up to each node, plus the gap
};
// A group that stayed where it was, with the rows its lift looked at as they were then: the
// group's own row and the rows above and below it (what stands beside it, where it would go, its
// children's lines). While none of them changes, lifting it again would fail again.
struct AioStayed {
  const ChartRow* rows[3];
  std::uint32_t changes[3];
};
// What is kept of a row is found by the row's order, numbered by the placement (a look-up by
// the row's address cost a hash and a read for every move of a group).
struct AioPassOneRows {
  std::vector<std::vector<ChartElem*>> boxes;
  std::vector<AioRowScan> scans;
  std::unordered_map<const ChartElem*, AioStayed> stayed;  // by the group's first node
  std::vector<std::optional<AioStayed>> rowsStayed;        // rows all of whose groups stayed
  // By each node's order (numbered by the placement): the box at the top of the line the node
  // carries, itself for a box. Compaction only takes connectors out of lines, so a line's top
  // stays where it was; going up a line of thousands of rows for it costs a read of each.
  std::vector<ChartElem*> lineTop;
  // The placement's numbering too: every node in the order of the rows with its position and
  // right edge, and each row's stretch of it with the row's count of changes then. A row
  // unchanged since is scanned from these arrays in order rather than node by node, each a read
  // from memory.
  struct PlacedRow {
    std::size_t begin = 0;
    std::uint32_t count = 0;
    std::uint32_t changes = 0;
    bool known = false;  // false: the row is gone
  };
  std::vector<ChartElem*> placed;
  std::vector<std::int32_t> placedX;
  std::vector<std::int32_t> placedRight;
  std::vector<PlacedRow> placedRows;
  std::vector<ChartElem*> moved;       // a move's nodes other than lines, kept for the next move
  // The rows by their order, taken in pass 1's first run: each later run goes down them in order
  // with the next rows asked for ahead, instead of from row to row, a read from memory each. A
  // row pass 1 removed is one whose `placedRows` entry is no longer known.
  std::vector<ChartRow*> rowList;
  std::vector<AioRowScan> spareScans;  // emptied, their storage kept for the next rows'
};
// The record holds millions of entries on a large file, and the next layout asks for as much
// again: its storage is kept from one tree's passes to the next (and the next layout's), since
// having the system make the pages of fresh arrays costs more than filling them.
// Empties the record for a tree's passes, taking the storage the last one left.
void AioPassOneRows_Begin(AioPassOneRows* rows);
// The next row's scan (empty, its storage perhaps kept).
AioRowScan& AioPassOneRows_NewScan(AioPassOneRows* rows);
// Empties the record after the passes, leaving its storage for the next.
void AioPassOneRows_End(AioPassOneRows* rows);

// The INI options and the view's keys (file and set given); the rest keep their defaults.
AioSettings AllInOneLayout_ReadSettings(FamilyFile* file, StyleSet set);

// Folds each row of the tree into the row above it where only lines stand between them (the
// first step of the passes; allinone_fold.cpp says when a row folds).
void AllInOne_FoldRows(ChartTree* tree);

class AllInOneLayout {
 public:
  AllInOneLayout(AllInOneChart* chart, AllInOneBoxes* boxes, const AioSettings& settings);

  // The passes, once per layout object.
  void Layout();
  void Passes();
  // Lines, then boxes, of every visible tree, within the visible rectangle.
  void Draw(DrawCtx* ctx, const RECT& visible);
  // right: the largest right edge of a row's last node; bottom: the last row's bottom; left and
  // top stay as the caller set them.
  void Bounds(RECT* rect) const;
  void Offset(std::int32_t dx, std::int32_t dy);
  std::uint32_t RowTotal() const;
  // The box under the point becomes the selection (none: an empty one). True when a box is hit.
  bool Select(std::int32_t x, std::int32_t y);

  void SetOrigin(std::int32_t x, std::int32_t y) {
    originX_ = x;
    originY_ = y;
  }
  ChartElem* SelectedNode() const { return selectedNode_; }
  ChartRow* SelectedRow() const { return selectedRow_; }
  std::uint32_t SelectedField() const { return selectedField_; }
  std::uint16_t SelectedLine() const { return selectedLine_; }
  const RECT& SelectionRect() const { return selectionRect_; }
  bool LaidOut() const { return laidOut_; }
  // The runs of pass 1 the last Passes made in its last tree (for the tests of the limit).
  int PassOneRuns() const { return passOneRuns_; }

  AllInOneChart* chart() const { return chart_; }

 private:
  bool Visible(std::uint32_t index) const;
  // The size of a box with an individual.
  SIZE MeasureBox(const ChartElem& node);
  // Measures the row's nodes, gives the row and each node the row's height and top, and stacks
  // the row below the row above (y: the top of the row above, then its own; guess: the height of
  // the last row of boxes, kept from row to row), handing each node to `each` once its width and
  // top are set (its height may still change). Defined in allinone_layout_row.h.
  template <typename Each>
  void MeasureRow(ChartTree* tree, ChartRow* row, std::int32_t* y, std::int32_t* guess, Each each);
  // Measures every node, gives each row its height and stacks the rows from top; answers where
  // the next tree starts.
  std::int32_t MeasureRows(ChartTree* tree, std::int32_t top);
  // Measures and stacks the rows from top as MeasureRows does, each as the placement comes to it,
  // taking each row's nodes other than lines for pass 1, and gives every node of the tree its
  // left-to-right position (allinone_place.cpp); numbers the nodes and takes the top of each line
  // for compaction.
  void Place(ChartTree* tree, std::int32_t top);
  // The nodes of each row other than lines, in order, for pass 1 (collected before its first run).
  bool PassOne(ChartTree* tree);
  void PassTwo(ChartTree* tree);

  AllInOneChart* chart_;
  AllInOneBoxes* boxes_;
  AioSettings settings_;
  std::int32_t originX_ = 0;
  std::int32_t originY_ = 0;
  bool laidOut_ = false;
  int passOneRuns_ = 0;
  ChartRow* selectedRow_ = nullptr;
  ChartElem* selectedNode_ = nullptr;
  std::uint32_t selectedField_ = 0;
  std::uint16_t selectedLine_ = 0;
  RECT selectionRect_{0, 0, 0, 0};
  AioPassOneRows passOne_;
};
