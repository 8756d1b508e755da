// Private to platform/win: the objects behind menu handles, shared by the menu files (items in
// menu.cpp, templates in menu_template.cpp, measuring and drawing in menu_draw.cpp, the menu
// loop in menu_loop.cpp, menu bars in menu_bar.cpp), and the calls the window system makes into
// them.
//
// Invariants: (1) a handle maps to a live Menu until DestroyMenu, after which it is refused for
// good (handles are never reused); (2) an item with `submenu` set opens that menu, which is a
// live menu or null once destroyed elsewhere (RemoveMenu keeps it alive for its new owner);
// (3) item geometry (`rect`) is valid only after menu_layout_* ran for the menu's current items.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/win/menu.h"

struct MenuItem {
  UINT type = MFT_STRING;  // MFT_*
  UINT state = 0;          // MFS_*
  UINT id = 0;
  HMENU submenu = nullptr;
  HBITMAP checked_mark = nullptr;
  HBITMAP unchecked_mark = nullptr;
  ULONG_PTR data = 0;
  std::string text;
  HBITMAP bitmap = nullptr;  // MFT_BITMAP's picture, or the item's picture beside its text
  RECT rect{};               // where the item lies: the menu window's client or the bar's
};

struct Menu {
  HMENU handle = nullptr;
  bool popup = false;  // made by CreatePopupMenu (or as a submenu of a template)
  std::vector<MenuItem> items;
  HWND owner = nullptr;       // who hears WM_MEASUREITEM and WM_DRAWITEM for owner-drawn items
  HWND bar_window = nullptr;  // the window whose menu bar this is
  SIZE size{};                // a pop-up's laid-out size
};

// The live menu of a handle, or null.
Menu* menu_get(HMENU menu);
// The item that (item, flags) names: by position in `menu`, or by command id anywhere below it
// (then *where is the menu that holds it). Null when there is none.
MenuItem* menu_find_item(HMENU menu, UINT item, UINT flags, HMENU* where = nullptr,
                         int* position = nullptr);
// A menu read from template bytes (MENU or MENUEX form), at most `size` of them; null when they
// are malformed (menu_template.cpp).
HMENU menu_from_template(const void* bytes, std::size_t size);
// An item is enabled when it is neither greyed, disabled nor a separator.
bool menu_item_enabled(const MenuItem& item);
bool menu_item_is_separator(const MenuItem& item);

// ---- menu_draw.cpp ----
// Lays out a pop-up's items (WM_MEASUREITEM to `owner` for owner-drawn ones); sets each item's
// rect and the menu's size (the window's client size).
void menu_layout_popup(HMENU menu, HWND owner);
// Lays out a menu bar's items inside `bar` (window coordinates of `window`).
void menu_layout_bar(HMENU menu, HWND window, const RECT& bar);
// Draws one item (selected: in the highlight colours). `dc` draws in the coordinates of the
// item rectangles.
void menu_draw_item(HDC dc, HMENU menu, int position, bool selected, bool bar);
// The pop-up menu window class "#32768": shows one menu, whose handle it keeps.
HWND menu_popup_window_create(HMENU menu, HWND owner, int x, int y);
HMENU menu_popup_window_menu(HWND popup);
// The open pop-up window that shows `menu`, or null.
HWND menu_popup_window_of(HMENU menu);
// The selected item a pop-up window shows (−1: none), and changing it.
int menu_popup_window_selection(HWND popup);
void menu_popup_window_select(HWND popup, int position);

// ---- menu_bar.cpp: the window system's calls ----
// Non-client painting draws the menu bar of `window` into `bar` (window coordinates).
void menu_bar_paint(HWND window, HDC dc, const RECT& bar);
// DefWindowProc's WM_SYSCOMMAND with SC_KEYMENU (lParam: the letter, 0 for Alt or F10 alone)
// or SC_MOUSEMENU (lParam: the screen point).
void menu_bar_sys_command(HWND window, WPARAM command, LPARAM lparam);
// DefWindowProc's keys: Alt pressed and released alone or F10 opens the menu bar; Alt and a
// letter opens the item with that mnemonic. Answers the message's result.
LRESULT menu_bar_key(HWND window, UINT message, WPARAM key, LPARAM lparam);
// A key went down that someone took before DefWindowProc saw it (an accelerator, a dialog's
// mnemonic): the Alt key's release no longer opens the menu bar.
void menu_bar_key_taken();
// A top-level window is going: its menu bar goes with it.
void menu_bar_window_destroyed(HMENU menu);
// The bar's selected item while the menu loop runs on it (−1: none).
int menu_bar_selection(HWND window);
void menu_bar_select(HWND window, int position);
// The bar's rectangle in screen coordinates (empty when the window has no menu bar).
RECT menu_bar_screen_rect(HWND window);

// ---- menu_loop.cpp ----
// Runs the menu loop on a window's menu bar: opened by keyboard (`letter` 0: the bar alone is
// selected, else the item with that mnemonic opens) or by the mouse at `screen`.
void menu_loop_bar(HWND window, bool by_mouse, char letter, POINT screen);
// True while a menu loop runs.
bool menu_loop_active();
