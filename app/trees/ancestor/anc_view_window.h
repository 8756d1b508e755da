// The ancestor tree view in the common view window: kinds 3 and 61 registered with the view
// framework, so that the main frame's view switch (View menu and tool bar) opens it, the common
// window scrolls, zooms, prints and exports it, and this file lays the chart out (anc_build.h) and
// draws its boxes and connectors.
//
// The record is the framework's head with a pointer to the layout's AncView, made on the first
// build and freed with the window: the frame keeps the record between windows, the layout's rows
// belong to one window.
#pragma once

#include <cstdint>

#include "app/views/view_state.h"
#include "platform/win/types.h"

struct AncView;

constexpr int kViewKindAncestorTree = 3;
// The standard pedigree: the same tree under its own settings set.
constexpr int kViewKindStandardPedigree = 61;

struct AncTreeState {
  ViewState head;
  std::uint16_t size;
  char tag[2];  // "AT"
  AncView* anc;
  std::uint32_t root;      // the individual the chart was built for
  std::uint32_t selected;  // the individual of the selected box (0: none)
  std::uint32_t selected_node;
};

// Registers the kind's routines with the view framework; the program calls it once at start-up.
bool AncTree_Register();
void AncTree_Unregister();
// The record of an ancestor tree window; null for any other window.
AncTreeState* AncTree_State(HWND window);
// The node whose box holds the logical point on the current chart; 0 for none.
std::uint32_t AncTree_HitTest(const AncTreeState* record, POINT point);
// The rectangle of node n's box on the current chart (empty for no such node).
RECT AncTree_BoxRect(const AncTreeState* record, std::uint32_t n);
