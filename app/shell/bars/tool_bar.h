// The main window's two tool bars: the horizontal bar across the top (view and navigation
// buttons, and for list views a "Type name:" field that jumps through the name index) and the
// narrow vertical bar of the current view's tools. Each is a modeless dialog of bitmap buttons
// (controls/bm_button.h) made from the template GVXDlgToolBar or GVXDlgVToolBar; which buttons it
// shows is chosen per view kind and window width (tool_bar_sets.h).
//
// A press does not send its command: the bar stores the command, posts WM_COMMAND with id 0 and
// the bar as control to the frame, and the frame asks the bar with kTbarMsgPressedCommand which
// command that was and dispatches it like a menu command. Drop-down buttons only open their menu;
// the chosen item arrives at the frame as a menu command.
//
// [Options] ToolBar=False switches the bars off: Tbar_Create answers null and every call accepts
// the null bar and does nothing.
#pragma once

#include <cstdint>

#include "platform/win/gdi_types.h"
#include "platform/win/messages.h"
#include "platform/win/types.h"
#include "wrapper/bitmaps.h"

struct FrameDoc;

// One entry of a button set: the command (0 ends a set, kTbarSeparator leaves a gap), the Label
// number of the button's picture, the balloon text of its tooltip, its drop-down table (0 none,
// 1 to 4) and the least width class at which it shows (0 to 2).
struct ToolbarButton {
  std::int32_t command;
  std::int32_t bitmap;
  std::int32_t tooltip;
  std::int32_t dropdown;
  std::int32_t min_class;
};
static_assert(sizeof(ToolbarButton) == 20);

constexpr int kTbarMaxButtons = 25;
constexpr std::int32_t kTbarSeparator = -1;
constexpr int kTbarFirstIdHorizontal = 100;
constexpr int kTbarFirstIdVertical = 125;
constexpr int kTbarTitleId = 99;
constexpr int kTbarMinMaxId = 98;
constexpr int kTbarNameFieldId = 1001;
constexpr int kTbarNameMax = 53;  // characters of the name field

// The flag word: the button row (always), and the name row for list views.
constexpr int kTbarFlagButtons = 1;
constexpr int kTbarFlagNameRow = 2;

// One per bar, in the dialog's user window bytes (kGvxDlgUserOffset).
struct ToolbarRec {
  std::uint16_t size;
  std::uint16_t magic;  // 0x4254
  HWND window;
  // The frame's current document, which holds the bar windows and never moves while they exist.
  FrameDoc* doc;
  std::int32_t last_command;
  std::int32_t width_at_creation;
  std::int32_t height_at_creation;
  std::int32_t flags;
  char last_name[kTbarNameMax + 1];
  std::int32_t count;
  ToolbarButton buttons[kTbarMaxButtons];
  std::int32_t background_on;
  DibRecord background256;
  HBITMAP background16;
  HPALETTE palette;
  std::uint16_t view_kind;  // whose View button shows pressed
  std::int32_t width;       // from the last Tbar_Move: drives the width classes
  std::int32_t vertical;
  std::uint16_t first_id;
  std::int32_t minimised;
  HWND tool_tip;  // this bar's tooltip control
};

// The view's command-state record: a set bit enables a command's tool (Tbar_UpdateFromState).
struct ViewCommandState {
  std::uint32_t words[4];
};

// Messages to a bar. The bar also empties its name field when another window takes over the
// focus (kMsgFocusTakenOver, frame_messages.h).
constexpr UINT kTbarMsgPressedCommand = 2024;  // the bar answers the command last pressed
constexpr UINT kTbarMsgGetFlags = 2025;
constexpr UINT kTbarMsgSetFlags = 2026;  // wParam: the new flag word

// Commands the bar acts on itself while its name field has the focus.
constexpr int kCmdEditUndo = 120;
constexpr int kCmdEditCut = 121;
constexpr int kCmdEditCopy = 122;
constexpr int kCmdEditPaste = 123;
constexpr int kCmdEditDelete = 650;

// Whether the tool bars exist at all ([Options] ToolBar, read by Tbar_Init).
bool Tbar_IsOn();
void Tbar_SetOn(bool on);

// The bar, or null when the bars are switched off. It keeps doc, stores itself and the tooltip
// there, and clears them again as it goes.
HWND Tbar_Create(HWND frame, LPCSTR template_name, FrameDoc* doc, int vertical);
// Horizontal: width := right - left, moved to (left, top) at that width and the full height with
// the name row, else 23/40 of it. Vertical: Tbar_PlaceVertical.
void Tbar_Move(HWND bar, int left, int top, int right);
void Tbar_EnableButton(HWND bar, int command, int enable);
void Tbar_EnableAll(HWND bar, int enable);
void Tbar_UpdateFromState(HWND bar, const ViewCommandState* state);
void Tbar_ShowButton(HWND bar, int command, int show);
void Tbar_ShowIndex(HWND bar, int index, int show);
// Un-checks button index and, with a name, gives it that picture.
void Tbar_SetButton(HWND bar, int index, LPCSTR bitmap);
void Tbar_SetChecked(HWND bar, int command, int checked);
void Tbar_SetViewChecked(HWND bar, int view_kind, int checked);
// The View command of the stored view kind.
int Tbar_ViewCommand(HWND bar);
int Tbar_ViewCommandOfKind(int view_kind);
void Tbar_SetBackground(HWND bar, int on, int repaint);
// The first button whose command, or whose drop-down table, holds command; -1 when none.
int Tbar_FindCommand(ToolbarRec* rec, int command);
// The vertical bar at the frame's right edge, below the horizontal bar and above the status bar.
void Tbar_PlaceVertical(HWND bar);
void Tbar_SetFlags(HWND bar, int flags);
void Tbar_Shutdown();

ToolbarRec* Tbar_Record(HWND bar);
// A balloon text of the balloon-text pack GVXBUB32 (empty when it has none), in a buffer that the
// next call overwrites.
const char* Tbar_BalloonText(int id);
// The drop-down table's entries: command, menu text, balloon text; a 0 command ends it.
struct ToolbarDropEntry {
  std::int32_t command;
  std::int32_t text;
  std::int32_t balloon;
};
const ToolbarDropEntry* Tbar_DropTable(int table);
LRESULT Tbar_DialogProc(HWND bar, UINT message, WPARAM wparam, LPARAM lparam);
