// The common view window. Every view that draws a document runs in a window of the generic class
// with a procedure of its own kind; the kind procedure handles what is particular to the kind
// (building the contents, drawing the body, its current box) and passes every other message to
// View_WndProc through View_SafeDispatch. The common procedure creates and frees the view's
// resources, paints page by page, scrolls, zooms, keeps the status bar, and talks to the main
// frame through the private messages of view_messages.h.
//
// Busy: when building the contents was given up (error 101) the view shows one blank sheet,
// refuses most input and offers no refresh command until it is rebuilt.
//
// idle is 0 exactly while the view paints or converts coordinates; paints that arrive meanwhile
// draw nothing.
#pragma once

#include <cstdint>
#include <string>

#include "app/store/style_keys.h"
#include "app/views/window/view_state.h"
#include "platform/win/messages.h"
#include "platform/win/types.h"

// The values of a book's print layout that a view takes over (View_SetPrintLayout).
struct ViewBookLayout {
  std::uint32_t blankChart;
  std::uint32_t printWord2;
  ViewBookPrint print;
};

using ViewProc = LRESULT (*)(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Creates a kind's view window on its filled record, with the kind's procedure as its message
// callback and the record as its creation data; visible views are shown, focused and their status
// bar written, off-screen ones stay hidden. Errors of the creation are raised here.
HWND View_CreateWindow(ViewState* record, ViewProc procedure);
// The kind procedures' default branch: View_WndProc inside an error guard that clears errors of
// level 2 and below (answering 0) and passes higher ones on.
LRESULT View_SafeDispatch(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT View_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

void View_Rebuild(ViewState* view);
// The view is left with a box of this individual selected: unless none or marked deleted, the
// individual becomes the main frame's current one, with no current marriage, and the frame is
// told its current individual changed.
void View_SelectionToFrame(ViewState* view, std::uint32_t individual);
void View_RebuildKeepPositions(ViewState* view);
void View_SetBusy(ViewState* view, bool busy, bool tell);
void View_UpdateStatusBar(ViewState* view, bool full, bool now);
// Posts the identifier to the main frame: only for an existing window that is not off screen and
// not on a tree from a data CD.
bool View_PostToolbarId(ViewState* view, int id);
// Enables the vertical tool bar's buttons from the view's command words; nothing for a view off
// screen or hosted in another window.
void View_UpdateToolBar(ViewState* view);
void View_SetRedrawPending(HWND window, bool on);
void View_SetPrintLayout(HWND window, const ViewBookLayout* layout);
// Remembers the main window's current couple as the saved one and begins an undoable step.
void View_BeginUndoStep(ViewState* view, int operation);
// Title, footnote and body on the record's dc.
void View_DrawDocument(ViewState* view);
void View_Paint(HWND window, ViewState* view);

// The message a kind shows when it becomes busy; 0 for none.
unsigned View_BusyMessage(int kind);
// The status-bar layout of a kind: the key-pane option and the pane count.
struct ViewStatusLayout {
  int option;
  int panes;
};
ViewStatusLayout View_StatusLayout(int kind);
// The size pane's text: width and height in inches (English measures) or centimetres.
std::string View_SizeText(std::uint32_t width, std::uint32_t height, bool english);
