/*
 * Most operations here go one of two ways: items are reached by command id through the Windows
 * menu calls, while whole popups are first looked up in the anchor table. The lookup searches the
 * menu tree for the anchor command and yields the parent menu and position of the popup's entry,
 * which the by-position calls then use. Nothing about popups is cached, so each lookup sees the
 * menu as it stands. The only state kept is one dot bitmap, which has to be created before the dot
 * marks are set and deleted when no menu needs it.
 */
#include "app/shell/bars/menu_ops.h"

#include <cstring>
#include <iterator>

#include "platform/win/bitmap.h"
#include "platform/win/dc.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/pen_brush.h"
#include "platform/win/shapes.h"
#include "wrapper/string_res.h"

namespace {

// Each popup number and each anchor id occurs once, so the table can be read in both directions.
// An anchor that moves to another popup silently redirects every operation on its popup number.
constexpr MenuAnchor kAnchors[] = {
    {0, 109},   {1, 120},  {2, 201},   {3, 255}, {4, 270},  {5, 290},   {6, 309},   {8, 350},
    {12, 140},  {11, 260}, {15, 399},  {9, 390}, {10, 395}, {415, 412}, {416, 413}, {417, 414},
    {424, 421}, {16, 450}, {208, 248}, {17, 60}, {18, 463}, {657, 658}, {676, 122},
};
static_assert(std::size(kAnchors) == 23);

// Shared by every item with a dot mark. Windows does not take ownership of mark bitmaps, so it
// must outlive the menus that show it.
HBITMAP dot_bitmap = nullptr;

// GetMenuItemID answers this for an entry that opens a submenu.
constexpr UINT kNoItem = static_cast<UINT>(-1);

// The popup's entry in its parent, found through the anchor: false when there is none.
bool popup_entry(HMENU menu, int popup, HMENU* parent, int* position) {
  const int anchor = Menu_GetAnchorId(popup);
  if (anchor < 0 || menu == nullptr) return false;
  *parent = nullptr;
  *position = -1;
  // An anchor found directly in `menu` enters no submenu, so parent stays null and the answer is
  // false: such an item has no popup entry to act on.
  return Menu_FindPopup(menu, anchor, parent, position) != nullptr && *parent != nullptr;
}

void check_popup_entry(HMENU menu, int popup, UINT check) {
  HMENU parent = nullptr;
  int position = -1;
  if (popup_entry(menu, popup, &parent, &position)) {
    CheckMenuItem(parent, static_cast<UINT>(position), MF_BYPOSITION | check);
  }
}

}  // namespace

std::span<const MenuAnchor> Menu_AnchorTable() { return kAnchors; }

// Returns only with a valid handle: whenever Error comes back, the load is tried again. The count,
// window and create calls below loop the same way, so callers need no null or negative check.
HMENU Menu_Load(HINSTANCE instance, const char* name) {
  for (;;) {
    if (HMENU menu = LoadMenu(instance, name)) return menu;
    Error(kErrLoadMenu, 1);
  }
}

int Menu_GetItemCount(HMENU menu) {
  for (;;) {
    const int count = GetMenuItemCount(menu);
    if (count >= 0) return count;
    Error(kErrMenuItemCount, 1);
  }
}

HMENU Menu_GetForWindow(HWND window) {
  for (;;) {
    if (HMENU menu = GetMenu(window)) return menu;
    Error(kErrWindowMenu, 1);
  }
}

HMENU Menu_CreatePopup() {
  for (;;) {
    if (HMENU menu = CreatePopupMenu()) return menu;
    Error(kErrCreatePopup, 1);
  }
}

// Clearing the variable makes a second call harmless.
void Menu_DestroyPopup(HMENU* menu) {
  if (*menu != nullptr) DestroyMenu(*menu);
  *menu = nullptr;
}

// Recursive search in item order. For an item in the popup at position 3 of the bar, the result is
// that popup, *parent is the bar and *position is 3. For an item one level deeper, the inner call
// overwrites both with the nearer entry. A null menu gives a count of -1, so the loop does not run
// and the answer is null.
HMENU Menu_FindPopup(HMENU menu, int id, HMENU* parent, int* position) {
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    if (HMENU sub = GetSubMenu(menu, i)) {
      // A submenu searched in vain gives the out values back: they name the entry of the popup
      // that holds the item, also when an earlier submenu sits beside it.
      HMENU saved_parent = parent != nullptr ? *parent : nullptr;
      const int saved_position = position != nullptr ? *position : -1;
      if (parent != nullptr) *parent = menu;
      if (position != nullptr) *position = i;
      if (HMENU found = Menu_FindPopup(sub, id, parent, position)) return found;
      if (parent != nullptr) *parent = saved_parent;
      if (position != nullptr) *position = saved_position;
    } else if (static_cast<int>(GetMenuItemID(menu, i)) == id) {
      return menu;
    }
  }
  return nullptr;
}

int Menu_GetAnchorId(int popup) {
  for (const MenuAnchor& a : kAnchors) {
    if (a.popup == popup) return a.anchor;
  }
  return -1;
}

// The outer loop runs over the popup's items, so item order decides when it holds several anchors:
// items 120 then 109 give 1, not 0. Only direct items count, since a submenu entry has the id -1,
// which no anchor uses.
int Menu_GetPopupNumber(HMENU popup) {
  const int count = GetMenuItemCount(popup);
  for (int i = 0; i < count; ++i) {
    const int id = static_cast<int>(GetMenuItemID(popup, i));
    for (const MenuAnchor& a : kAnchors) {
      if (a.anchor == id) return a.popup;
    }
  }
  return -1;
}

// By command, Windows also searches the submenus, so these four accept the menu bar as well as the
// popup that holds the item.
void Menu_CheckItem(HMENU menu, int id) { CheckMenuItem(menu, id, MF_BYCOMMAND | MF_CHECKED); }
void Menu_UncheckItem(HMENU menu, int id) { CheckMenuItem(menu, id, MF_BYCOMMAND | MF_UNCHECKED); }
void Menu_EnableItem(HMENU menu, int id) { EnableMenuItem(menu, id, MF_BYCOMMAND | MF_ENABLED); }
void Menu_GrayItem(HMENU menu, int id) { EnableMenuItem(menu, id, MF_BYCOMMAND | MF_GRAYED); }

void Menu_CheckPopup(HMENU menu, int popup) { check_popup_entry(menu, popup, MF_CHECKED); }
void Menu_UncheckPopup(HMENU menu, int popup) { check_popup_entry(menu, popup, MF_UNCHECKED); }

void Menu_EnablePopup(HMENU menu, int popup) {
  HMENU parent = nullptr;
  int position = -1;
  if (popup_entry(menu, popup, &parent, &position)) {
    EnableMenuItem(parent, static_cast<UINT>(position), MF_BYPOSITION | MF_ENABLED);
  }
}

void Menu_GrayPopup(HMENU menu, int popup) {
  HMENU parent = nullptr;
  int position = -1;
  if (popup_entry(menu, popup, &parent, &position)) {
    EnableMenuItem(parent, static_cast<UINT>(position), MF_BYPOSITION | MF_GRAYED);
  }
}

void Menu_DeletePopup(HWND window, HMENU menu, int popup) {
  HMENU parent = nullptr;
  int position = -1;
  if (!popup_entry(menu, popup, &parent, &position)) return;
  // DeleteMenu also destroys the submenu behind the entry, so handles to it are dead afterwards.
  // The bar on screen does not change by itself, hence the redraw.
  if (DeleteMenu(parent, static_cast<UINT>(position), MF_BYPOSITION) && window != nullptr) {
    DrawMenuBar(window);
  }
}

void Menu_EnableAll(HMENU popup) {
  const int count = GetMenuItemCount(popup);
  for (int i = 0; i < count; ++i) {
    // Separators have id 0 and are skipped. Submenu entries answer -1 and pass, which is why the
    // change goes by position and not by id.
    if (GetMenuItemID(popup, i) != 0) {
      EnableMenuItem(popup, static_cast<UINT>(i), MF_BYPOSITION | MF_ENABLED);
    }
  }
}

void Menu_GrayAll(HMENU popup) {
  const int count = GetMenuItemCount(popup);
  for (int i = 0; i < count; ++i) {
    if (GetMenuItemID(popup, i) != 0) {
      EnableMenuItem(popup, static_cast<UINT>(i), MF_BYPOSITION | MF_GRAYED);
    }
  }
}

void Menu_CheckOnlyInPopup(HMENU popup, int id) {
  const int count = GetMenuItemCount(popup);
  for (int i = 0; i < count; ++i) {
    const UINT item = GetMenuItemID(popup, i);
    // Skipping -1 leaves submenu entries unchecked or checked as they were, even if `id` itself is
    // -1.
    if (item == 0 || item == kNoItem) continue;
    CheckMenuItem(popup, static_cast<UINT>(i),
                  MF_BYPOSITION | (static_cast<int>(item) == id ? MF_CHECKED : MF_UNCHECKED));
  }
}

// An `id` outside first..last clears the whole range. Numbers in the range without an item are
// harmless, as CheckMenuItem then changes nothing.
void Menu_CheckRange(HMENU menu, int first, int last, int id) {
  for (int i = first; i <= last; ++i) {
    CheckMenuItem(menu, static_cast<UINT>(i), MF_BYCOMMAND | (i == id ? MF_CHECKED : MF_UNCHECKED));
  }
}

BOOL Menu_Modify(HMENU menu, UINT position, UINT flags, UINT_PTR new_id, const char* text) {
  return ModifyMenu(menu, position, flags, new_id, text);
}

void Menu_SetItemText(HMENU menu, int id, const char* text) {
  // Only the text changes: the item keeps its id, state and marks.
  if (HMENU holder = Menu_FindPopup(menu, id)) {
    MENUITEMINFO info{};
    info.cbSize = sizeof info;
    // With MIIM_STRING alone, Windows reads the text and ignores the other zeroed fields.
    info.fMask = MIIM_STRING;
    info.dwTypeData = const_cast<char*>(text);
    SetMenuItemInfo(holder, static_cast<UINT>(id), FALSE, &info);
  }
}

void Menu_SetItemTextId(HMENU menu, int id, unsigned string_id) {
  Menu_SetItemText(menu, id, String_Load(string_id));
}

void Menu_SetPopupText(HMENU menu, int popup, const char* text) {
  HMENU parent = nullptr;
  int position = -1;
  if (!popup_entry(menu, popup, &parent, &position)) return;
  MENUITEMINFO info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_STRING;
  info.dwTypeData = const_cast<char*>(text);
  // TRUE makes the second argument a position; Menu_SetItemText passes FALSE to have it read as a
  // command id.
  SetMenuItemInfo(parent, static_cast<UINT>(position), TRUE, &info);
}

void Menu_SetPopupTextId(HMENU menu, int popup, unsigned string_id) {
  Menu_SetPopupText(menu, popup, String_Load(string_id));
}

BOOL Menu_AppendItem(HMENU menu, UINT flags, UINT_PTR id, const char* text) {
  return AppendMenu(menu, flags, id, text);
}

BOOL Menu_InsertItem(HMENU menu, UINT position, UINT flags, UINT_PTR id, const char* text) {
  return InsertMenu(menu, position, flags, id, text);
}

BOOL Menu_DeleteItem(HMENU menu, UINT position, UINT flags) {
  return DeleteMenu(menu, position, flags);
}

BOOL Menu_AppendItemText(HMENU menu, UINT flags, UINT_PTR id, char* text, bool keep_tab) {
  if (!keep_tab && text != nullptr) {
    // Writes into the caller's buffer, so it must not be a string literal: "Open\tCtrl+O" is left
    // as "Open".
    if (char* tab = std::strchr(text, '\t')) *tab = 0;
  }
  return AppendMenu(menu, flags, id, text);
}

void Menu_SetDotMark(HMENU menu, int id) {
  // The null is the unchecked picture, so the dot shows only while the item is checked. If the dot
  // is null too, Windows uses its standard check mark.
  SetMenuItemBitmaps(menu, static_cast<UINT>(id), MF_BYCOMMAND, nullptr, dot_bitmap);
}

void Menu_SetPopupDotMark(HMENU menu, int popup) {
  HMENU parent = nullptr;
  int position = -1;
  if (popup_entry(menu, popup, &parent, &position)) {
    SetMenuItemBitmaps(parent, static_cast<UINT>(position), MF_BYPOSITION, nullptr, dot_bitmap);
  }
}

void Menu_CreateCheckBitmaps() {
  // A repeated call keeps the existing bitmap, which menus may already be using.
  if (dot_bitmap != nullptr) return;
  const LONG size = GetMenuCheckMarkDimensions();
  const int w = LOWORD(size);
  const int h = HIWORD(size);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Made from the screen context because a new memory context holds a monochrome bitmap, and a
  // bitmap compatible with that would be monochrome too.
  dot_bitmap = CreateCompatibleBitmap(screen, w, h);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old_bitmap = SelectObject(dc, dot_bitmap);
  const RECT all{0, 0, w, h};
  // A new bitmap's contents are undefined, so the background is painted first.
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HGDIOBJ old_brush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
  // A dot four units across around the centre: for a 15 by 15 mark the centre is 7, 7 and the box
  // runs from 5 to 9.
  Ellipse(dc, w / 2 - 2, h / 2 - 2, w / 2 + 2, h / 2 + 2);
  SelectObject(dc, old_brush);
  // The bitmap must leave this context before menus can draw it, since a bitmap can be selected
  // into only one context at a time.
  SelectObject(dc, old_bitmap);
  DeleteDC(dc);
}

void Menu_DeleteCheckBitmaps() {
  if (dot_bitmap != nullptr) DeleteObject(dot_bitmap);
  dot_bitmap = nullptr;
}

HBITMAP Menu_DotBitmap() { return dot_bitmap; }
