// Menus: menu bars (drawn in a top-level window's frame, below the caption), pop-up menus,
// menus loaded from MENU and MENUEX resources or built item by item, and the menu loop that
// lets the user choose with the mouse and the keyboard.
//
// An item is named by its command id (MF_BYCOMMAND, searched depth-first through the submenus)
// or by its zero-based position (MF_BYPOSITION). An item that opens a submenu answers −1 as its
// id. While a menu is open its owner hears WM_INITMENU (once), WM_INITMENUPOPUP (for each pop-up
// before it shows), WM_MENUSELECT (as the selection moves) and WM_MENUCHAR (a letter no item
// has), between WM_ENTERMENULOOP and WM_EXITMENULOOP; every message of the menu loop is first
// offered to the message-filter hooks with MSGF_MENU. A chosen item is posted to the owner as
// WM_COMMAND (its id in the low word, 0 in the high word).
#pragma once

#include <cstdint>

#include "platform/win/gdi_types.h"
#include "platform/win/messages.h"
#include "platform/win/types.h"

using UINT_PTR = std::uintptr_t;

// ---- Item flags of the classic calls ----
constexpr UINT MF_INSERT = 0x00000000;
constexpr UINT MF_CHANGE = 0x00000080;
constexpr UINT MF_APPEND = 0x00000100;
constexpr UINT MF_DELETE = 0x00000200;
constexpr UINT MF_REMOVE = 0x00001000;
constexpr UINT MF_BYCOMMAND = 0x00000000;
constexpr UINT MF_BYPOSITION = 0x00000400;
constexpr UINT MF_SEPARATOR = 0x00000800;
constexpr UINT MF_ENABLED = 0x00000000;
constexpr UINT MF_GRAYED = 0x00000001;
constexpr UINT MF_DISABLED = 0x00000002;
constexpr UINT MF_UNCHECKED = 0x00000000;
constexpr UINT MF_CHECKED = 0x00000008;
constexpr UINT MF_USECHECKBITMAPS = 0x00000200;
constexpr UINT MF_STRING = 0x00000000;
constexpr UINT MF_BITMAP = 0x00000004;
constexpr UINT MF_OWNERDRAW = 0x00000100;
constexpr UINT MF_POPUP = 0x00000010;
constexpr UINT MF_MENUBARBREAK = 0x00000020;
constexpr UINT MF_MENUBREAK = 0x00000040;
constexpr UINT MF_UNHILITE = 0x00000000;
constexpr UINT MF_HILITE = 0x00000080;
constexpr UINT MF_DEFAULT = 0x00001000;
constexpr UINT MF_SYSMENU = 0x00002000;
constexpr UINT MF_HELP = 0x00004000;
constexpr UINT MF_RIGHTJUSTIFY = 0x00004000;
constexpr UINT MF_MOUSESELECT = 0x00008000;
constexpr UINT MF_END = 0x00000080;  // the last item of a level, in MENU resources

// ---- Item types and states of MENUITEMINFO ----
constexpr UINT MFT_STRING = MF_STRING;
constexpr UINT MFT_BITMAP = MF_BITMAP;
constexpr UINT MFT_MENUBARBREAK = MF_MENUBARBREAK;
constexpr UINT MFT_MENUBREAK = MF_MENUBREAK;
constexpr UINT MFT_OWNERDRAW = MF_OWNERDRAW;
constexpr UINT MFT_RADIOCHECK = 0x00000200;
constexpr UINT MFT_SEPARATOR = MF_SEPARATOR;
constexpr UINT MFT_RIGHTORDER = 0x00002000;
constexpr UINT MFT_RIGHTJUSTIFY = MF_RIGHTJUSTIFY;
constexpr UINT MFS_GRAYED = 0x00000003;
constexpr UINT MFS_DISABLED = MFS_GRAYED;
constexpr UINT MFS_CHECKED = MF_CHECKED;
constexpr UINT MFS_HILITE = MF_HILITE;
constexpr UINT MFS_ENABLED = MF_ENABLED;
constexpr UINT MFS_UNCHECKED = MF_UNCHECKED;
constexpr UINT MFS_UNHILITE = MF_UNHILITE;
constexpr UINT MFS_DEFAULT = MF_DEFAULT;

constexpr UINT MIIM_STATE = 0x00000001;
constexpr UINT MIIM_ID = 0x00000002;
constexpr UINT MIIM_SUBMENU = 0x00000004;
constexpr UINT MIIM_CHECKMARKS = 0x00000008;
constexpr UINT MIIM_TYPE = 0x00000010;
constexpr UINT MIIM_DATA = 0x00000020;
constexpr UINT MIIM_STRING = 0x00000040;
constexpr UINT MIIM_BITMAP = 0x00000080;
constexpr UINT MIIM_FTYPE = 0x00000100;

struct MENUITEMINFO {
  UINT cbSize;
  UINT fMask;
  UINT fType;
  UINT fState;
  UINT wID;
  HMENU hSubMenu;
  HBITMAP hbmpChecked;
  HBITMAP hbmpUnchecked;
  ULONG_PTR dwItemData;
  LPSTR dwTypeData;  // the text (MFT_STRING) or the bitmap (MFT_BITMAP) of the classic form
  UINT cch;
  HBITMAP hbmpItem;
};
using LPMENUITEMINFO = MENUITEMINFO*;
using LPCMENUITEMINFO = const MENUITEMINFO*;

// The in-memory form of a menu template: see LoadMenuIndirect.
struct MENUTEMPLATE;

// ---- Messages ----
constexpr UINT WM_CONTEXTMENU = 0x007B;
constexpr UINT WM_MENURBUTTONUP = 0x0122;
constexpr UINT WM_UNINITMENUPOPUP = 0x0125;
constexpr UINT WM_NEXTMENU = 0x0213;
// WM_MENUCHAR answers (high word): discard the letter (with a beep), close the menu, choose
// the item whose position is in the low word, or select it.
constexpr WORD MNC_IGNORE = 0;
constexpr WORD MNC_CLOSE = 1;
constexpr WORD MNC_EXECUTE = 2;
constexpr WORD MNC_SELECT = 3;

// ---- Menus and items ----

HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and its submenus.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);

// Items are inserted by the classic flags (MF_STRING with text, MF_BITMAP with the bitmap handle
// in `item`, MF_OWNERDRAW with the item data in `item`, MF_SEPARATOR, MF_POPUP with the submenu
// handle as the id).
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR id, LPCSTR item);
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR item);
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR item);
// Removes an item; DeleteMenu also destroys its submenu, RemoveMenu leaves the submenu alive.
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
BOOL InsertMenuItem(HMENU menu, UINT item, BOOL by_position, LPCMENUITEMINFO info);
BOOL GetMenuItemInfo(HMENU menu, UINT item, BOOL by_position, LPMENUITEMINFO info);
BOOL SetMenuItemInfo(HMENU menu, UINT item, BOOL by_position, LPCMENUITEMINFO info);

// The previous check state (MF_CHECKED or MF_UNCHECKED), or −1 (as DWORD) for no such item.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
// Checks `check` (with the round mark of MFT_RADIOCHECK) and unchecks the rest of first..last.
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags);
// The previous state (MF_ENABLED, MF_GRAYED, MF_DISABLED), or −1 for no such item.
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);
BOOL HiliteMenuItem(HWND window, HMENU menu, UINT item, UINT flags);
// The marks an item shows when checked and unchecked (null: the standard check, and nothing).
BOOL SetMenuItemBitmaps(HMENU menu, UINT item, UINT flags, HBITMAP unchecked, HBITMAP checked);
// The size of the check-mark bitmaps: width in the low word, height in the high word.
LONG GetMenuCheckMarkDimensions();

int GetMenuItemCount(HMENU menu);
// −1 (as UINT) for an item that opens a submenu and for no such item.
UINT GetMenuItemID(HMENU menu, int position);
// The item's flags (MF_*); for an item that opens a submenu, its item count in the high byte of
// the low word; −1 for no such item.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
// Copies the text (at most max − 1 characters); with a null buffer answers the length.
int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int max, UINT flags);
HMENU GetSubMenu(HMENU menu, int position);
UINT GetMenuDefaultItem(HMENU menu, UINT by_position, UINT flags);
BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT by_position);

// ---- Resources ----

// A menu from a MENU or MENUEX resource of the module (null: the program). Null when it is
// missing or malformed.
HMENU LoadMenu(HINSTANCE instance, LPCSTR name);
// The same from a template in memory (the resource's bytes).
HMENU LoadMenuIndirect(const MENUTEMPLATE* menu_template);

// ---- Menu bars ----

// Gives a top-level window its menu bar (null: none) and lays the frame out again. The old
// menu is not destroyed; a window's menu is destroyed with the window.
BOOL SetMenu(HWND window, HMENU menu);
HMENU GetMenu(HWND window);
// Draws the menu bar again after its items changed.
BOOL DrawMenuBar(HWND window);
// The rectangle of an item of a window's menu bar or of an open pop-up, in screen coordinates.
BOOL GetMenuItemRect(HWND window, HMENU menu, UINT item, RECT* rect);

// ---- Pop-up menus ----

constexpr UINT TPM_LEFTBUTTON = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_CENTERALIGN = 0x0004;
constexpr UINT TPM_RIGHTALIGN = 0x0008;
constexpr UINT TPM_TOPALIGN = 0x0000;
constexpr UINT TPM_VCENTERALIGN = 0x0010;
constexpr UINT TPM_BOTTOMALIGN = 0x0020;
constexpr UINT TPM_HORIZONTAL = 0x0000;
constexpr UINT TPM_VERTICAL = 0x0040;
constexpr UINT TPM_NONOTIFY = 0x0080;
constexpr UINT TPM_RETURNCMD = 0x0100;

struct TPMPARAMS {
  UINT cbSize;
  RECT rcExclude;  // screen rectangle the menu must not cover
};

// Shows a pop-up menu at (x, y) (screen coordinates, placed by the alignment flags and kept on
// the screen) and runs the menu loop until the user chooses or cancels. With TPM_RETURNCMD the
// chosen id is answered (0 when none) and no WM_COMMAND is sent; otherwise WM_COMMAND is posted
// to `owner` and the answer is nonzero when an item was chosen. TPM_RIGHTBUTTON lets the right
// button choose too. TPM_NONOTIFY keeps the owner from hearing WM_INITMENUPOPUP, WM_MENUSELECT
// and WM_MENUCHAR.
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, const TPMPARAMS* params);
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner,
                    const RECT* reserved_rect);
// Closes the menu that is open (the menu loop then ends as if cancelled).
BOOL EndMenu();
