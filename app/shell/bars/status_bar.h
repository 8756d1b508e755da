// The status bar GVXClassStatusBar: a self-drawn bar along the bottom of its parent with up to
// four text panes (widths in percent of the free width, or fixed in pixels) and up to three key
// panes at its right end (overwrite mode, Caps Lock, Num Lock). [Options] StatBar=False switches
// the class off: then no bar is made and every call accepts the null bar and does nothing.
//
// Layout, left to right, with g the gap (8 border widths): g, pane 0, g, pane 1, ..., g, key
// panes each followed by g. The free width F is the bar's width less the gaps, the key panes and
// the fixed panes, but never less than a sixth of the screen's width: a narrow window lets the
// panes run past the bar's right end rather than squeeze them to nothing.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "app/shell/bars/bubble_request.h"
#include "platform/win/gdi_types.h"
#include "platform/win/types.h"

constexpr int kStatusBarMaxPanes = 4;
constexpr int kStatusBarTextMax = 254;  // characters a pane keeps

// Key-pane mask bits.
constexpr int kStatusKeyOverwrite = 1;
constexpr int kStatusKeyCapsLock = 2;
constexpr int kStatusKeyNumLock = 4;
constexpr int kStatusKeyAll = 7;

// Message posted to a bar to repaint its key panes only.
constexpr UINT kStatusBarMsgRefreshKeys = 2024;

struct StatusPane {
  char text[256];               // at most 254 characters kept
  std::int32_t spec;            // 0 or more: percent of the free width; negative: that many pixels
  std::int32_t width;           // computed by the layout
  std::int32_t left;            // computed by the layout, in the bar's client coordinates
  std::int32_t default_colors;  // 1: drawn in the status bar's own colours
  COLORREF text_color;
  COLORREF back_color;
  HBRUSH brush;  // the custom fill, owned by the pane
};

struct StatusBarRec {
  std::uint16_t size;
  std::uint16_t magic;  // 0x4253
  std::int32_t count;
  std::int32_t key_mask;  // kept only while the keyboard hook runs, else 0
  StatusPane panes[kStatusBarMaxPanes];
  std::int32_t key_left[3];  // left edge of each shown key pane, in bit order
  HWND window;
  // A menu prompt shown in pane 0 in place of its own text while a menu is open.
  std::int32_t prompting;
  char prompt[256];
};

// Where the bars learn the keyboard state they show. The keyboard hook's owner hands over its
// answers at start-up: whether the hook runs (key panes are kept only then) and the program-wide
// insert mode. Caps Lock and Num Lock are read from the keyboard itself. Until a source is set no
// hook counts as running, so bars show no key panes.
struct StatusBarKeySource {
  int (*hook_installed)();
  int (*insert_mode)();
};
void StatusBar_SetKeySource(const StatusBarKeySource* source);

// Start-up: reads [Options] StatBar (on by default); when on, registers the class, measures the
// status font ([Options] StatBarFont, StatBarFontWeight, StatBarFontSize) and the key panes.
void StatusBar_RegisterClass();
// Shutdown: deletes the status font and unregisters the class.
void StatusBar_FreeFont();

// A hidden bar child of parent (show it once the parent shows) with the panes' width specs, all
// in the bar's own colours; null when the class is switched off.
// REQUIRES: pane_count <= kStatusBarMaxPanes.
HWND StatusBar_Create(HWND parent, int key_mask, int pane_count, const std::int32_t* specs);
HWND StatusBar_Create(HWND parent, int key_mask, std::initializer_list<std::int32_t> specs);
// New key mask, count and specs: panes back to the bar's colours, texts emptied, laid out again.
void StatusBar_SetPanes(HWND bar, int key_mask, int pane_count, const std::int32_t* specs);
void StatusBar_SetPanes(HWND bar, int key_mask, std::initializer_list<std::int32_t> specs);
// Moves the bar to the bottom of its parent's client area at full width and places the panes.
void StatusBar_Layout(HWND bar);
// now: paints that pane at once; else the bar is invalidated. Panes out of range do nothing.
void StatusBar_SetText(HWND bar, int pane, const char* text, int now);
void StatusBar_ClearText(HWND bar, int pane, int now);
void StatusBar_ClearAll(HWND bar, int now);
// A menu's prompt: painted at once in pane 0 in place of the pane's own text, which is kept and
// shows again after StatusBar_EndPrompt (when the menu closes). Bars without panes show nothing.
void StatusBar_ShowPrompt(HWND bar, const char* text);
void StatusBar_EndPrompt(HWND bar);
// reset: back to the bar's colours; else the pane is filled with a solid brush of color.
void StatusBar_SetPaneBrush(HWND bar, int pane, int reset, int ignored, COLORREF color, int now);
// The text's width in the status font plus the two pane margins; 0 when the class is off or
// enabled is 0.
int StatusBar_MeasureText(int enabled, const char* text);
// Asks every bar to repaint its key panes (the keyboard hook calls it when a lock or the insert
// mode changes).
void StatusBar_RefreshAllKeys();
// The bar's answer to a bubble-help question for a view kind: true, with the balloon id and the
// pane's screen rectangle filled in, when the point lies on a pane of a view with balloon texts.
bool StatusBar_BubbleQuery(HWND bar, int view_kind, BubbleRequest* request);

// The bar's height, H; 0 when the class is switched off.
int StatusBar_Height();
// The record of a bar (null for null or for a window of another class).
const StatusBarRec* StatusBar_Record(HWND bar);
LRESULT StatusBar_WndProc(HWND bar, UINT message, WPARAM wparam, LPARAM lparam);
