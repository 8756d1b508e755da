// Which buttons the tool bars show: the built-in sets by view kind, the width classes of the main
// window (a few buttons show only from 800 or 1024 pixels on), CD tree mode, two feature switches
// of the string library, and the user's own choice of buttons for the horizontal bar, made in
// the dialog library's Customize Toolbar dialog and kept in the registry.
//
// A set is a list of ToolbarButton entries ended by an entry with command 0.
#pragma once

#include <cstdint>
#include <vector>

#include "app/shell/bars/tool_bar.h"
#include "gvxmfc/toolbar/toolbar_record.h"
#include "platform/win/gdi_types.h"
#include "platform/win/types.h"

using ToolbarSet = std::vector<ToolbarButton>;

// The view kind whose vertical set a new vertical bar starts with (the trees' tools).
constexpr int kTbarToolSetKind = 3;
// The command that opens the Customize Toolbar dialog.
constexpr int kCmdCustomizeToolbar = 337;

// 0 below 800 pixels, 1 below 1024, else 2.
int Tbar_WidthClass(int width);

// Start-up: reads [Options] ToolBar (on by default) and the stored customised set.
void Tbar_Init();
// Loads the set of the view kind into the bar (kind 1: the last real kind again).
void Tbar_SetView(HWND bar, int view_kind);
// The set for the bar and view kind; remembers the kind (1 stands for the remembered one, at
// first the Family Page, 2).
ToolbarSet Tbar_SelectSet(HWND bar, int view_kind);
// Type 0 and 1: the normal set; 2: CD tree mode; 3: CD tree mode in tree and report views.
ToolbarSet Tbar_DefaultSet(int type);
// The vertical set of a view kind; only the terminator for kinds without one.
ToolbarSet Tbar_VerticalSet(int view_kind);
bool Tbar_HasVerticalSet(int view_kind);
// The catalogue rows of the stored commands in order, at most 25.
ToolbarSet Tbar_BuildCustomSet();
// The buttons the user may choose from: the catalogue less the buttons switched off.
ToolbarSet Tbar_Catalogue();
int Tbar_RememberedKind();
// Whether a customised set is in force, and its commands (ended by -1).
bool Tbar_CustomInForce();
const std::int32_t* Tbar_CustomList();

// The record the Customize Toolbar dialog edits is the dialog library's own.
static_assert(kTbarMaxButtons == kToolbarRecButtons, "the record holds a full bar");

ToolbarCustomizeRec* Tbar_BuildCustomizeRec(HWND bar);
// Deletes the record's pictures and frees it; clears the variable.
void Tbar_FreeCustomizeRec(ToolbarCustomizeRec** rec);
// Stores the dialog's result: the built-in sets again when reset is set, else the current list.
void Tbar_SaveCustomization(const ToolbarCustomizeRec* rec);
void Tbar_LoadCustomization();

// The dialog library's Customize Toolbar dialog: 1 on OK, else 0. Installed by whoever starts
// the dialog library; until then the command finds no dialog and changes nothing.
using CustomTlbrDialogProc = int (*)(HWND parent, ToolbarCustomizeRec* rec);
void Tbar_SetCustomizeDialog(CustomTlbrDialogProc dialog);
// The Customize Toolbar command: runs the dialog over the horizontal bar's set and, on OK,
// stores the result, reloads the bar for the view kind and asks the view to rebuild. 1 on OK.
int Tbar_Customize(HWND frame, HWND bar, int view_kind);
