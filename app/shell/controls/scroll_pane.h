// The scrolling pane every scrollable view scrolls with: a vertical bar along the right edge and a
// horizontal bar along the bottom edge of the view's area, each a window of the class
// "GVXClassScrollBar" holding a standard scroll bar and, at its far end, two page buttons.
//
// Views measure in small units and scroll over sheets far longer than the 16-bit thumb values a
// scroll message carries, so the pane keeps 32-bit ranges, pages and positions and drives the
// standard scroll bar on a reduced scale: a bar whose maximum is at most 32767 shows the range
// directly; above that the standard bar runs from 0 to 1000 and shows thousandths.
//
// The owner receives WM_VSCROLL or WM_HSCROLL with lParam 0, as from its own window scroll bar:
// the standard SB_ codes, plus kScrollNextPage and kScrollPrevPage from the page buttons, each
// followed by SB_ENDSCROLL. It converts a thumb value with ScrollPane_PosFromThumb, works out the
// new position for the other codes itself and calls ScrollPane_SetPos: the pane never scrolls
// anything by itself.
#pragma once

#include <cstdint>

#include "platform/win/messages.h"
#include "platform/win/types.h"
#include "wrapper/error.h"

// A bar record or the pane cannot be allocated (retryable).
constexpr ErrorCode kErrScrollPaneMemory = 614;

// The page buttons' ids, which are also their scroll codes.
constexpr int kScrollNextPage = 32534;
constexpr int kScrollPrevPage = 32535;

// A bar whose maximum is above this drives its standard scroll bar from 0 to kScrollThumbScale.
constexpr int kScrollDirectMaximum = 32767;
constexpr int kScrollThumbScale = 1000;

constexpr std::uint16_t kScrollBarTag = 0x4253;

// One bar window's record (its window long 0).
struct ScrollBarRecord {
  std::uint16_t size;
  std::uint16_t tag;  // kScrollBarTag
  HWND window;
  HWND bar;         // the standard "scrollbar" child
  HWND prevButton;  // kScrollPrevPage
  HWND nextButton;  // kScrollNextPage
  HWND owner;       // hears the scroll messages
  std::int32_t vertical;
  std::int32_t needed;    // minimum < maximum
  std::int32_t position;  // minimum <= position <= maximum
  std::int32_t maximum;
  std::int32_t minimum;
  std::int32_t page;         // never below 0
  std::int32_t reserveEnd;   // vertical bar: pixels left free at its bottom end
  std::int32_t reserveSide;  // horizontal bar: pixels left free at its right end
};

struct ScrollPane {
  std::uint16_t size;
  std::uint16_t tag;  // kScrollBarTag
  HWND verticalBar;
  HWND horizontalBar;
};

// Start-up: registers "GVXClassScrollBar"; shutdown: unregisters it.
void ScrollPane_Register();
void ScrollPane_Unregister();

// Both bars as hidden children of parent, scrolling for owner.
ScrollPane* ScrollPane_Create(HWND parent, HWND owner);
// Clears the variable, destroys both bars and frees the pane; nothing for a null pane.
void ScrollPane_Destroy(ScrollPane** pane);

// `bar`: nonzero for the vertical bar, 0 for the horizontal one.
int ScrollPane_GetPos(const ScrollPane* pane, int bar);
// Clamps the position to the range, keeps it and moves the thumb.
void ScrollPane_SetPos(ScrollPane* pane, int position, int bar);
// The position a 16-bit thumb value of SB_THUMBTRACK or SB_THUMBPOSITION stands for, within the
// range.
int ScrollPane_PosFromThumb(const ScrollPane* pane, int thumb, int bar);
void ScrollPane_GetRange(const ScrollPane* pane, int* minimum, int* maximum, int bar);
// Keeps the range, brings the position into it, and sets the standard bar's range without
// redrawing. The bar is needed when minimum < maximum.
void ScrollPane_SetRange(ScrollPane* pane, int minimum, int maximum, int bar);
int ScrollPane_GetPage(const ScrollPane* pane, int bar);
// A page below 1 is 0. Redraws the bar.
void ScrollPane_SetPage(ScrollPane* pane, int page, int bar);
int ScrollPane_IsNeeded(const ScrollPane* pane, int bar);
// Shows each needed bar (repaints it when already shown) and hides each one not needed.
void ScrollPane_Update(ScrollPane* pane);
// Places the bars along the rectangle (the parent's coordinates): when both are needed, the
// bottom-right corner square is left free.
void ScrollPane_Layout(ScrollPane* pane, int left, int top, int right, int bottom);

int Sys_ScrollBarWidth();
int Sys_ScrollBarHeight();

// The conversions of one bar's scale, for a range minimum..maximum and a page (the bar record's
// values): the standard bar's thumb for a position, the position for a thumb value (clamped to
// the range), the standard bar's range and its page.
int ScrollPane_ThumbFromPos(int position, int minimum, int maximum, int page);
int ScrollPane_PosFromThumbValue(int thumb, int minimum, int maximum, int page);
void ScrollPane_BarRange(int minimum, int maximum, int* bar_minimum, int* bar_maximum);
int ScrollPane_BarPage(int page, int minimum, int maximum);

LRESULT ScrollBar_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
