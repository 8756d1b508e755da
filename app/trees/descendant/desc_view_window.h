// The descendant tree view (view kind 4) in the common view window: its record, its build from
// the current individual, its painting, and the selection a click makes.
#pragma once

#include <cstdint>

#include "app/views/view_state.h"
#include "platform/win/types.h"

struct DescTreeState;
struct DescLayoutRow;
struct FrameDoc;

inline constexpr int kViewKindDescendantTree = 4;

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
};

// Registers the kind's routines with the view switch; called once at start-up.
bool DescTreeView_Register();
void DescTreeView_Unregister();
// The record of a descendant tree window; null for any other window.
DescTreeRecord* DescTreeView_Record(HWND window);
// The main chart of a built view; null before the first build.
const DescLayoutRow* DescTreeView_Chart(HWND window);
// The individual whose box is selected (0: none), and selecting by document point: true when the
// point fell on a box, which then becomes the selected one.
std::uint32_t DescTreeView_Selected(HWND window);
bool DescTreeView_SelectAt(HWND window, std::int32_t x, std::int32_t y);
