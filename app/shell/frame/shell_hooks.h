// The one table through which the shell reaches the modules above it (the views, the Family
// Page, the books...). The gvx program's entry fills it before start-up; tests fill it with
// their own stand-ins. An empty entry answers neutrally: a view kind without a creator shows no
// view, an absent book layer has no current book item and never refuses a switch.
#pragma once

#include <cstdint>

#include "platform/win/types.h"

struct FrameState;

constexpr int kViewKindCount = 62;  // view kinds 0..61

// What a view's creator is given.
struct ViewCreateContext {
  HWND frame;
  FrameState* state;
  int kind;
  // The family file may be edited in the view (not read-only, not a privatized copy).
  bool editing_allowed;
  // The view is not the family file's current book item view.
  bool not_book_item;
};
// The new view window, or null when none was created.
using ViewCreateFn = HWND (*)(const ViewCreateContext& context);

struct ShellHooks {
  ViewCreateFn create_view[kViewKindCount] = {};
  // The per-view blocks of the frame record: made with the record, freed with it.
  void (*init_view_blocks)(FrameState& state) = nullptr;
  void (*free_view_blocks)(FrameState& state) = nullptr;
  // The book layer: whether the view kind's settings are the file's current book item view, and
  // whether a switch may go ahead (0 abandons it).
  bool (*book_view_is_current)(FrameState& state, int kind) = nullptr;
  int (*book_view_prepare_switch)(FrameState& state, int new_kind, bool has_selection,
                                  std::uint32_t selected) = nullptr;
  // The tree views: the selected individual of a tree view kind (3, 4, 61), false for none.
  bool (*tree_selection)(FrameState& state, int kind, std::uint32_t* ind) = nullptr;
};

// Replaces the table (a copy is kept).
void Shell_SetHooks(const ShellHooks& hooks);
const ShellHooks& Shell_Hooks();
