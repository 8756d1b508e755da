// The archive-CD viewer window (view kind 22): a child of the main frame that browses a data CD.
// The window itself does little: it watches the CD drive every 55 ms, routes keys to the search
// field or the list, takes clicks on the tab strip, colours its controls, answers help queries,
// paints its frame, tab strip and title, and hands everything else to the pane set installed for
// the CD's kind. Its whole state is the viewer's record (ks_view_record.h), which survives the
// window: a view switch destroys the window and closes the CD, a re-creation (recreate 1) keeps
// the CD open.
#pragma once

#include <cstdint>

#include "app/kithseekcd/engine/ks_view_record.h"
#include "platform/win/types.h"
#include "wrapper/error.h"

// The viewer's private messages this window answers.
constexpr UINT kKsMsgMayAct = 2024;
constexpr UINT kKsMsgSuspend = 2026;
constexpr UINT kKsMsgLayOut = 2028;
constexpr UINT kKsMsgTakesCommand = 2031;
constexpr UINT kKsMsgStatusTexts = 2036;
constexpr UINT kKsMsgReopenPending = 2061;
constexpr UINT kKsMsgIndexOpen = 2062;
constexpr UINT kKsMsgAbortSilently = 2063;
constexpr UINT kKsMsgRestoreCursor = 2071;
constexpr UINT kKsMsgRerunQuery = 2072;
constexpr UINT kKsMsgHelpHitTest = 2076;
constexpr UINT kKsMsgTitleText = 8192;
constexpr UINT kKsMsgSelectTab = 8193;
// What the viewer asks of the frame: the view area, and the tool bar (cue card) of the view.
constexpr UINT kKsMsgFrameViewArea = 2030;
constexpr UINT kKsMsgFrameToolbar = 2079;

constexpr UINT kKsTimerCd = 1;
constexpr UINT kKsTimerCdMs = 55;
// The smallest viewer window.
constexpr int kKsMinWidth = 500;
constexpr int kKsMinHeight = 300;
// The cue cards of the viewer: a name-index CD, an archive CD, an archive of tree documents.
constexpr int kKsToolbarNameIndex = 11;
constexpr int kKsToolbarArchive = 32;
constexpr int kKsToolbarTrees = 33;

constexpr ErrorCode kKsErrNoEngine = 101;    // shown as nothing: the engine said why
constexpr ErrorCode kKsErrTextMemory = 406;  // the engine's text buffers (Retry)
constexpr ErrorCode kKsErrTimer = 429;       // the CD watch cannot start (Retry)
constexpr ErrorCode kKsErrNoCdDrive = 435;

constexpr int kKsTextBufferSize = 512;

// Registers view kind 22 with the view framework (the record's fill and the window's creation for
// the frame's view switch). Called once by the program's start-up.
bool ArchCD_Register();
// Creates the window on the record and opens the CD: the window, or raises the error (the window
// destroyed). recreate 1 rebuilds the window of a CD that stays open.
HWND ArchCD_Create(KsViewRecord* record, int recreate);
LRESULT ArchCD_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// ArchCD_WndProc inside an error frame: 0 when an error unwinds it (the error stays pending).
LRESULT ArchCD_SafeWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Takes a navigation request of mode 1 or 2 into the record (1); mode 0 answers 1 and changes
// nothing; any other mode is answered as it stands.
std::intptr_t ArchCD_SetPosition(KsViewRecord* record, int ignored, const KsNavRequest* request);
// The record tab's previous (backwards 1) or next page: the record position moved by one page of
// the record index and message 2027 sent to the viewer; on the last page a beep. Only on an
// archive CD's record tab.
void ArchCD_StepPage(KsViewRecord* record, int backwards);
// The viewer's WM_COMMAND (archcd_commands.cpp): the commands every CD has are the viewer's own
// (Print and Copy of the marked entries, the list's marks, Clear Search, Back, Open, Copy to
// family file, the hit buttons, page steps and the search field's type-ahead), the rest goes
// to the installed pane set. Nothing is done while the viewer may not act.
LRESULT ArchCD_OnCommand(HWND window, int id, HWND control, int code);
// Whether the family file's open step is a record copied from the CD, which the viewer's Edit >
// Undo takes back (or puts again); and that command, the frame's selection following it.
bool ArchCD_CopyUndoable(const KsViewRecord* record);
void ArchCD_UndoCopy(KsViewRecord* record);
// The type-ahead find of the search field 1017 on the entry and record tabs: the list goes to
// the first entry whose key begins with the field's text.
void ArchCD_TypeAhead(KsViewRecord* record);
// The mark set Print and Copy take on the current tab (0 index, 2 or 4 entries, 1 otherwise).
int ArchCD_MarkSetOfTab(const KsViewRecord* record);
// 1 when the viewer's record style is 3.
int ArchCD_IsMode3(HWND window);
// The viewer record of a viewer window, or null.
KsViewRecord* ArchCD_RecordOf(HWND window);
// Empties the search field 1017: 0 when it held text; without one (or when empty) `entryText` is
// emptied and 1 answered.
int ArchCD_ClearSearchText(KsViewRecord* record);
// Removes in place every byte of an 8-bit text that is not printable in the code page: what is
// kept is 32-126, 130-140, 145-156 and 159-255. Answers the new length.
int Text_StripControlChars(char* text);

// Opening and closing a CD (archcd_open.cpp).
// Rebuilds the viewer on the CD of `cdPath` (message 2058): saves the position of the CD shown,
// reopens the index, classifies the fields, builds the tabs, loads the look, restores the
// remembered position, installs the pane set and shows the About box and, the first time, the
// CD's terms document. Answers the pane set's installation result.
LRESULT ArchCD_Open(HWND window);
// Saves the position and frees what the viewer holds for the CD; the window is going away.
void ArchCD_Close(KsViewRecord* record);
// The five index numbers by the engine's field kinds (the last field of a kind wins).
void ArchCD_ClassifyFields(KsViewRecord* record);
// `goToLevels` (item 163) and `goToEnabled` (item 164), each read with Retry (457), and on a CD
// with volumes the names of its volume levels (`levelCaptions`, items 153 to 156).
void ArchCD_ReadGoToItems(KsViewRecord* record);
// The field and entry of the record shown.
void ArchCD_CurrentRecord(KsViewRecord* record, std::int32_t* field, std::int32_t* entry);
// Tool-bar command 723 (Back) enabled, and shown when it applies.
void ArchCD_UpdateNextCmd(KsViewRecord* record);
// Saves the position of the current tab in the CD registry.
void ArchCD_SavePosition(KsViewRecord* record);

// Painting (archcd_paint.cpp).
void ArchCD_OnPaint(HWND window);
void ArchCD_PaintFrame(KsViewRecord* record, HDC dc, int left, int top, int right, int bottom,
                       const RECT* paint);
void ArchCD_PaintTile(HDC dc, int tile, KsViewRecord* record, const RECT* rect, const RECT* paint);
