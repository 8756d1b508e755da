// The view switch and the main window's caption. The frame shows at most one child view; the
// switch is the only place where views are created and destroyed. It asks the book layer whether
// the switch may happen, destroys the old view, creates the new one through the shell's hook
// table (a kind without a creator shows no view), and brings the menu texts, the accelerators and
// the caption in line with it. A recoverable error while a view is created falls back to the
// Family Page, and one while the Family Page is created to no view.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/shell/frame/caption.h"
#include "app/shell/view_kind_ids.h"
#include "platform/win/types.h"

struct FrameState;

// Switches to view `kind`. A kind no view is built for yet (Frame_ViewKindBuilt) is refused and
// the view shown stays: the frame must never be left without a way to another view.
void Frame_SwitchView(HWND frame, int kind, bool update_bars, bool announce, bool consult_book,
                      bool suspend, bool history);
// Whether switching to `kind` can show a view: it has a creator, and a kind of the common view
// window has its routines registered by its subsystem. No view (kViewKindNone) always can.
bool Frame_ViewKindBuilt(int kind);
// Records the current individual and marriage in the view kind as a place of the navigation
// history; with book_place, the book item shown in it (or the Books window's book) too.
void Frame_PushHistory(FrameState& state, int kind, bool book_place);
// The switch with suspend off and history on.
void Frame_Refresh(HWND frame, int kind, bool update_bars, bool announce, bool consult_book);
// Switches to no view (before a family file is replaced on disk).
void Frame_RefreshAll(HWND frame);

// One renamed menu item of Frame_UpdateMenuTexts: the command (or, for a popup, its popup
// number) and the string id of its text.
struct MenuTextChange {
  int id;
  bool popup;
  unsigned string_id;
};
// The texts the menu takes for view v, in and out of CD tree mode.
std::vector<MenuTextChange> Frame_MenuTextsFor(int view, bool cd_tree_mode);
void Frame_UpdateMenuTexts(HWND frame);
// 1 when the current view is a tree that can have a selection; has/ind say whether it has one.
int Frame_GetTreeSelection(FrameState* state, bool* has_selection, std::uint32_t* ind);
// Records the time spent in the old view, in whole minutes, and restarts the clock.
void Frame_RecordViewTime(int old_view, int new_view);
// The usage name of a view kind (string 700000 plus the kind).
std::string Frame_ViewUsageName(int kind);
