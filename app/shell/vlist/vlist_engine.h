// The virtual list's state and its page engine: the operations that fill the page, scroll it by
// rows and pages, keep the selection on the current item while it moves and release the rows
// that leave the page. The window (vlist_window.cpp) decides when each runs. Private to the
// folder: owners and callers use vlist.h.
//
// Invariants, true between messages:
//   (1) the inner list holds `loaded` rows, never more than pageRows once the count is known;
//   (2) in index mode row r shows item top + r; in key mode row r's item value is its key;
//   (3) the inner list's selected row, when there is one, shows the current item;
//   (4) every row the owner answered for the page and that left it was released exactly once,
//       and no row still on the page was released;
//   (5) the redraw level is back where it was when the operation started.
#pragma once

#include <cstdint>

#include "app/shell/vlist/vlist.h"
#include "platform/win/gdi_types.h"
#include "platform/win/messages.h"
#include "platform/win/types.h"

// Flag bits of VListState::flags.
constexpr std::uint16_t kVListRowsHaveText = 0x1;
constexpr std::uint16_t kVListKeyMode = 0x2;
constexpr std::uint16_t kVListFocusParked = 0x8;
constexpr std::uint16_t kVListHasFocus = 0x10;

// Count values before and without an answer.
constexpr std::int32_t kVListCountNotAsked = -2;
constexpr std::int32_t kVListCountUnknown = -1;

struct VListState {
  HWND window;
  std::int32_t id;  // low 16 bits identify the control in WM_COMMAND
  HINSTANCE instance;
  HWND owner;
  HWND list;
  WNDPROC listProc;
  std::int32_t rowHeight;
  std::int32_t pageRows;
  std::uint32_t style;
  HFONT font;
  std::int32_t top;  // key mode: an estimate for the thumb only
  std::int32_t loaded;
  std::int32_t count;
  VListRequest request;
  std::uint16_t flags;
  std::int32_t current;  // -1 none
  std::int32_t redrawLevel;
  std::int32_t hBarShown;
};

bool VList_KeyMode(const VListState* s);
// The item row r shows, and the row's item value (its key).
std::int32_t VList_ItemOfRow(const VListState* s, int row);
std::int32_t VList_RowValue(const VListState* s, int row);
int VList_RowOfItem(const VListState* s, std::int32_t item);
int VList_RowOfKey(const VListState* s, std::int32_t key);
int VList_IsCurrentRow(const VListState* s, const VListRequest* answered);
void VList_TrackSelection(VListState* s);
// Selects a row of the page (-1 clears) and, when the current item is shown, gives the focus
// back to the inner list.
void VList_SelectRow(VListState* s, int row);
void VList_ParkFocus(VListState* s);
void VList_RestoreFocus(VListState* s);
void VList_RedrawOff(VListState* s);
void VList_RedrawOn(VListState* s);

// Asks the owner; true when it answered (fail 0).
bool VList_Ask(VListState* s, UINT notification);
// Asks the count: known, or key mode for good.
void VList_AskCount(VListState* s);
// Releases every row with one VLN_RELEASEALL and empties the inner list.
void VList_ReleaseAll(VListState* s);

// False when the owner has no first item (the page is left as it was).
bool VList_FillFromFirst(VListState* s);
void VList_FillFromLast(VListState* s);
int VList_FillFromItem(VListState* s, std::int32_t item, int moveTop);
int VList_FillAtPosition(VListState* s, int position);
int VList_ScrollDownOne(VListState* s);
int VList_ScrollUpOne(VListState* s);
// a + pageRows rows.
int VList_ScrollDown(VListState* s, int a);
int VList_ScrollUp(VListState* s, int a);
void VList_LineDown(VListState* s);
void VList_LineUp(VListState* s);
void VList_PageDown(VListState* s);
void VList_PageUp(VListState* s);
void VList_Home(VListState* s);
void VList_End(VListState* s);
// Brings the item onto the page and selects it: 0, or -1 when the owner has no such item.
int VList_ShowItem(VListState* s, std::int32_t item);
void VList_RecomputePage(VListState* s);
void VList_UpdateThumb(VListState* s);
// The thumb position the top row stands for.
int VList_ThumbOfTop(std::int32_t top, std::int32_t count, std::int32_t pageRows);
// Index mode: the item a thumb position 1-9999 stands for.
std::int32_t VList_ItemOfThumb(int position, std::int32_t count, std::int32_t pageRows);
