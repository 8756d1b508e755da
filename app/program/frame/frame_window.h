// The main frame window: the one top-level window of the program, a window of the generic class
// whose callback is Frame_WndProc. It owns the menu, the bars, the progress box and at most one
// child view, and keeps its state in FrameState.
#pragma once

#include <string>

#include "platform/win/gdi_types.h"
#include "platform/win/messages.h"
#include "platform/win/types.h"

LRESULT Frame_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// The main window's message for a signal that asks the program to end (SIGTERM, SIGHUP, SIGINT):
// the frame closes the family file as File > Exit does, and the program ends with the window.
constexpr UINT kMsgFrameEndSignal = WM_APP + 41;

// Shows and updates the frame with the show command, then its status bar and tool bar.
void Frame_ShowWithTools(HWND frame, int show);

// The Family Page colours of Options FamPagColor, FamPagColorRO and FamPagColorPRV, read once a
// run (with the palette-relative flag when the matching FamPagPalette key is true).
COLORREF Frame_LoadColors();
COLORREF Frame_LoadColorsRO();
COLORREF Frame_LoadColorsPRV();
struct FrameState;
// The two start-up options of the frame (backup on close, overwrite confirmation) from the INI.
void Frame_ReadStartOptions(FrameState& state);
// Test seam: the colours are read again on next use.
void frame_forget_colors();

// The frame's background: the collection's picture tiled while a tree from a data CD is shown;
// otherwise the private, read-only or Family Page brush by the open file.
BOOL Frame_EraseBackground(HWND frame, HDC dc);
// Realizes the palette the frame shows (the CD tree's or the program palette), in the
// background or the foreground; with repaint, the frame, the view and the bars are invalidated
// when entries changed. True when they did.
bool Frame_RealizePalette(HWND frame, bool background, bool repaint);

// The status-bar prompt's string id for a highlighted menu item (0: no prompt).
unsigned Frame_MenuPromptId(int view, int item, bool is_popup, int popup_number, UINT flags);
// The prompt's text: the Internet menu's prompts (3886 to 3911) from INI section
// InternetStatusBar, key = the id less 3885; the others from the string library.
std::string Frame_MenuPromptText(unsigned prompt);

// Paints the CD tree's background into the window's client area while the main frame shows a
// CD tree (1); else paints nothing (0). Picture buttons with a see-through face call it.
int Frame_PaintBackground(HWND window, HDC dc);
// The main loop's question after a message left an error pending: nonzero closes the program.
LRESULT Frame_ErrorQuery(HWND frame);
// Takes every waiting message that no modeless dialog claims (a view just shown settles).
void Frame_PumpQueue();
