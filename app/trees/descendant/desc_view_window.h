// The descendant tree view (view kind 4) in the common view window: its record, its build from
// the current individual, its painting, and the selection a click makes.
#pragma once

#include <cstdint>

#include "app/shell/view_kind_ids.h"
#include "app/store/style_keys.h"
#include "app/views/window/view_state.h"
#include "platform/win/types.h"

struct DescTreeState;
struct DescLayoutRow;
struct DescView;
struct DescBuildOptions;
struct FrameDoc;

struct DescTreeRecord {
  ViewState head;
  std::uint16_t size;
  char tag[2];  // "DT"
  FrameDoc* owner;
  // The laid-out tree, the services that measured it and the selection; made by the first build
  // and freed with the window or when the view goes busy.
  DescTreeState* state;
  // The generations the tree shows below its root.
  std::uint16_t generations;
  // The root of the last build, and the individual a click in this view made the frame's current
  // one: while that is still the current individual the tree keeps its root.
  std::uint32_t root;
  std::uint32_t clicked;
  // Boxes or pictures were dragged since the layout was last kept as a saved view or dropped.
  // The record outlives the window, so the frame can ask before the tree or the file is left.
  std::uint32_t boxes_moved;
};

// The book layout's driver (app/trees/pages, installed by TreePages_Start): lays the tree out from
// row 1 as a book and answers as DescLayout_Build does (kDescBuildAgain when a setting changed).
// While none is installed the view lays a book out as one chart.
using DescBookBuildFn = std::uint16_t (*)(DescView* view, std::uint32_t root,
                                          const DescBuildOptions& options);
void DescTreeView_SetBookBuilder(DescBookBuildFn build);

// The descendant tree's record of the frame's view blocks; null for any other record.
DescTreeRecord* DescTreeView_RecordOf(ViewState* view);
// Whether the tree has a layout change not yet kept or dropped, and its clearing once the user
// kept (or gave up) the layout.
bool DescTreeView_HasMovedBoxes(const DescTreeRecord* record);
void DescTreeView_ClearChanges(DescTreeRecord* record);

// Registers the kind's routines with the view switch; called once at start-up.
bool DescTreeView_Register();
void DescTreeView_Unregister();
// The record of a descendant tree window; null for any other window.
DescTreeRecord* DescTreeView_Record(HWND window);
// The main chart of a built view; null before the first build.
const DescLayoutRow* DescTreeView_Chart(HWND window);
// The individual whose box is selected (0: none; for a continuation box, the individual of the
// box it stands for), and selecting by document point: true when the point fell on a box, which
// then becomes the selected one.
std::uint32_t DescTreeView_Selected(HWND window);
bool DescTreeView_SelectAt(HWND window, std::int32_t x, std::int32_t y);
// The chart a book's page shows (page n chart n; the main chart outside a book) and the chart of
// the selected box.
const DescLayoutRow* DescTreeView_ChartOfPage(HWND window, std::uint32_t page);
std::uint16_t DescTreeView_SelectedChart(HWND window);
// A double click at a document point of a page: on a continuation box it selects the box that
// answers it on the other chart's page (true).
bool DescTreeView_FollowAt(HWND window, std::uint32_t page, std::int32_t x, std::int32_t y);
