// The hourglass chart view: the window of the standard hourglass chart (view kind 51: the current
// individual with ancestors above and descendants below, settings set 46, tool bar 20) and the
// vertical ancestor tree (kind 54: ancestors only, set 42, tool bar 27) in the common view
// window. It makes the engine's source, renderer and tree, reads the chart's options before each
// rebuild, lays the chart out under the progress box (choosing between one column and horizontal
// descendants by the printed pages when asked), paints one page or the whole chart, turns clicks
// into selections, follows continuation boxes to their pages and answers the framework's
// questions about the selection. Everything else is the framework's common procedure.
#pragma once

#include <cstdint>

#include "app/views/window/view_state.h"
#include "platform/win/types.h"

class Tree;
class TreeRenderer;
class TreeSource;
struct FrameDoc;

constexpr std::uint16_t kHrgViewTag = 0x564D;  // "MV"
constexpr int kHrgViewToolbar = 20;
constexpr int kHrgViewToolbarVertical = 27;
constexpr std::uint16_t kHrgViewSet = 46;
constexpr std::uint16_t kHrgViewSetVertical = 42;
// The question asked before a perfect ancestor layout of more than 11 generations either way.
constexpr unsigned kHrgViewGenerationQuestion = 6140;
// The generations a chart refused at the box limit is built with (3 beyond the root).
constexpr std::uint32_t kHrgViewRetryGenerations = 4;
// The widest a perfect layout may go before the question: 11 generations beyond the root.
constexpr int kHrgViewPerfectLimit = 11;

struct HrgViewState {
  ViewState head;
  std::uint16_t recordSize;
  std::uint16_t tag;
  HWND window;
  FrameDoc* frame;
  std::uint32_t root;
  TreeSource* source;
  TreeRenderer* renderer;
  Tree* tree;
  std::int32_t titleShown;
  std::int32_t titleWidth;
  std::int32_t titleHeight;
  // Kind 54 rather than 51; the only field that survives HrgView_InitState.
  std::int32_t vertical;
};

// Registers kinds 51 and 54 with the view switch; called once at start-up.
bool HrgView_Register();
void HrgView_Unregister();

void HrgView_InitState(HrgViewState* record, FrameDoc* frame);
// The window of a filled record; null when it could not be made (the engine's objects are made
// with the window, and a shortage fails the creation).
HWND HrgView_Create(HrgViewState* record);
LRESULT HrgView_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// The record of an hourglass view window; null for any other window.
HrgViewState* HrgView_Record(HWND window);

// Reads the chart's options from the view's settings into its tree (message 2025 does this
// before every rebuild); the direct-line choice lapses when the current individual changed.
void HrgView_ReadOptions(HrgViewState* record, std::uint32_t current);
