// The tree-chart view: the window of the ancestor fan (kind 47), the descendant fan (48), the
// hourglass fan (49) and the all-in-one tree (55) in the common view window. It builds the chart
// of the current individual under the progress box when the framework asks for a rebuild, builds
// it again with fewer generations when the chart is refused as too large, fits a fan to one page
// (or turns it into a custom-sized chart when it cannot fit), centres it, paints it, answers the
// framework's box and selection queries, turns a click into a selected individual and marks the
// individuals shown.
//
// The fan's centre is the record's own: a fan built off screen (a book item, publishing) never
// moves the centre of a fan on the screen.
#pragma once

#include <cstdint>

#include "app/views/window/view_state.h"
#include "platform/win/types.h"

class AllInOneChart;
class AllInOneLayout;
class FanChartBase;
class FanLayout;
class ShapeBase;
class TreeChartBoxes;
class TreeAioBoxes;
struct FrameDoc;

constexpr std::uint16_t kTreeViewTag = 0x5654;  // "TV"

// The tool bars the four kinds report.
constexpr int kTreeViewToolbarAncestorFan = 16;
constexpr int kTreeViewToolbarDescendantFan = 17;
constexpr int kTreeViewToolbarHourglassFan = 18;
constexpr int kTreeViewToolbarAllInOne = 22;

// The record's flags.
constexpr std::uint16_t kTreeViewFitToPage = 1u << 0;
constexpr std::uint16_t kTreeViewHasTitle = 1u << 1;
constexpr std::uint16_t kTreeViewAllInOne = 1u << 2;
constexpr std::uint16_t kTreeViewCreated = 1u << 3;
constexpr std::uint16_t kTreeViewOtherRoot = 1u << 4;  // direct line: the root is not current
constexpr std::uint16_t kTreeViewFlipText = 1u << 5;
// Bits 6 and 7: where the last hit of the hourglass fan lay (fan_hourglass.h).

// The string of the all-in-one tree's progress box.
constexpr unsigned kTreeViewProgressLabel = 271;
// The generations a chart refused as too large is built with.
constexpr std::uint32_t kTreeViewRefusedGenerations = 4;
// The command the descendant fan greys while it follows a direct line.
constexpr int kTreeViewGenerationsCommand = 293;

struct TreeViewState {
  ViewState head;
  std::uint16_t recordSize;
  std::uint16_t tag;
  FrameDoc* document;
  FanChartBase* chart;
  FanLayout* fanLayout;  // the chart's; null for the all-in-one tree
  ShapeBase* shape;      // fans
  AllInOneLayout* aioLayout;
  std::uint16_t kind;
  HWND window;
  std::int32_t titleWidth;
  std::int32_t titleHeight;  // the title block's height plus 480; 0 without a title
  std::int32_t chartLeft;
  std::int32_t chartTop;
  std::int32_t hitNode;
  std::int32_t hitIndividual;
  // The hit sector: start, end, inner and outer radius.
  double hitSector[4];
  double widestBox;
  std::uint16_t flags;
  // The fan's centre in document units, set by this view's last rebuild.
  double centreX;
  double centreY;
  // The chart's bounds around its centre (fans) or in the document (all-in-one).
  RECT bounds;
  // The boxes composed from the view's chart boxes, for the shape and the all-in-one layout.
  TreeChartBoxes* fanBoxes;
  TreeAioBoxes* aioBoxes;
  // The individual the chart was built for.
  std::uint32_t root;
  // The box items the settings hold (0: the chart shows its default items), and their count
  // when a fit step last removed one.
  std::uint16_t storedItems;
  std::uint16_t itemsAtRemoval;
};

// Registers kinds 47, 48, 49 and 55 with the view switch and their dialogs with the settings
// commands; called once at start-up.
bool TreeView_Register();
void TreeView_Unregister();

void TreeView_InitState(TreeViewState* record, FrameDoc* document, int kind);
// The kind's window on a filled record (View_CreateWindow with TreeView_WndProc); posts the
// kind's tool bar.
HWND TreeView_Create(TreeViewState* record, int kind);
LRESULT TreeView_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// The record of a tree-chart window; null for any other window.
TreeViewState* TreeView_Record(HWND window);
TreeViewState* TreeView_RecordOf(ViewState* view);

void TreeView_Rebuild(TreeViewState* view);
// A click at a document point: the box under it becomes the selection.
void TreeView_OnClick(TreeViewState* view, std::int32_t x, std::int32_t y);
// The selected individual for the frame's go-to commands; 0 for none or a deleted one.
std::uint32_t TreeView_SelectedIndividual(TreeViewState* view);

// True when b's area is below a's.
bool TreeView_AreaSmaller(const RECT& a, const RECT& b);
// A fan's least paint margin: key 0xF800 times 2400 times 1.5, at least the widest box.
double TreeView_PaintMargin(TreeViewState* view);

// The dialogs of the fans' format (sets 43, 44) and the all-in-one tree's options (set 16).
void TreeView_RegisterDialogs();
