// Menus and their items: the handle table and the calls that build, change and read menus.
#include "platform/win/menu.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "platform/win/menu_internal.h"
#include "platform/win/process.h"
#include "platform/win/system_metrics.h"
#include "platform/win/window_errors.h"

namespace {

// The table owns each Menu through a unique_ptr, so a Menu keeps its address while other menus
// come and go. A pointer from menu_get therefore stays good until that very menu is destroyed.
std::map<HMENU, std::unique_ptr<Menu>>& menus() {
  static std::map<HMENU, std::unique_ptr<Menu>> all;
  return all;
}
// Handles count up and are never used twice, so a destroyed menu's handle stays refused.
std::uintptr_t next_handle = 0x30000;

// The handle is a plain number, not an address: the first menu gets 0x30000, the next 0x30004. It
// is read into h before the move, because m is empty afterwards.
HMENU make_menu(bool popup) {
  auto m = std::make_unique<Menu>();
  m->handle = reinterpret_cast<HMENU>(next_handle);
  next_handle += 4;
  m->popup = popup;
  const HMENU h = m->handle;
  menus().emplace(h, std::move(m));
  return h;
}

// Looks the handle up like menu_get, but also sets the last error on failure. Lookups through
// menu_find_item use the plain menu_get and leave the last error alone.
Menu* checked(HMENU menu) {
  Menu* m = menu_get(menu);
  if (m == nullptr) SetLastError(ERROR_INVALID_MENU_HANDLE);
  return m;
}

// These two masks split one classic flag word into the item's state and type. Bits that only steer
// a call, such as MF_BYPOSITION, are in neither and so are not stored.
constexpr UINT kStateBits = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT;
constexpr UINT kTypeBits = MF_MENUBARBREAK | MF_MENUBREAK | MF_RIGHTJUSTIFY | MFT_RADIOCHECK;

// An item as the classic flags describe it.
MenuItem item_from_flags(UINT flags, UINT_PTR id, LPCSTR content) {
  MenuItem it;
  it.state = flags & kStateBits;
  // The radio mark is held back here; it enters an item through CheckMenuRadioItem or a
  // MENUITEMINFO type instead.
  it.type = flags & (kTypeBits & ~MFT_RADIOCHECK);
  // With MF_POPUP the id argument carries the submenu's handle. The id kept beside it is that
  // handle cut to a UINT, and a search by command does not match it because entries with a submenu
  // are only descended into.
  if (flags & MF_POPUP) {
    it.submenu = reinterpret_cast<HMENU>(id);
    it.id = static_cast<UINT>(id);
  } else {
    it.id = static_cast<UINT>(id);
  }
  // The content argument changes its meaning with the flags: ignored for a separator, a bitmap
  // handle, the owner's data, or a string. The order of the tests decides when several flags are
  // set, so MF_SEPARATOR wins over MF_BITMAP, and that over MF_OWNERDRAW.
  if (flags & MF_SEPARATOR) {
    it.type |= MFT_SEPARATOR;
  } else if (flags & MF_BITMAP) {
    it.type |= MFT_BITMAP;
    it.bitmap = reinterpret_cast<HBITMAP>(const_cast<char*>(content));
  } else if (flags & MF_OWNERDRAW) {
    it.type |= MFT_OWNERDRAW;
    it.data = reinterpret_cast<ULONG_PTR>(content);
  } else if (content == nullptr) {
    // A text item without text is a separator, as the classic calls always made it.
    it.type |= MFT_SEPARATOR;
  } else {
    it.text = content;
  }
  return it;
}

// The menu leaves the table before its submenus are visited, so a menu that holds itself is no
// longer found on the second visit and the recursion ends. The local m keeps the items alive for
// the loop.
void destroy_recursive(HMENU menu, int depth) {
  auto it = menus().find(menu);
  if (it == menus().end()) return;
  std::unique_ptr<Menu> m = std::move(it->second);
  menus().erase(it);
  // A submenu reachable twice, or a menu holding itself, is destroyed once; the depth bound
  // stops a chain that no real menu has.
  if (depth > 64) return;
  for (const MenuItem& item : m->items) {
    if (item.submenu != nullptr) destroy_recursive(item.submenu, depth + 1);
  }
}

// Where an item goes for InsertMenu: the menu and the index before which it is inserted.
bool insert_place(HMENU menu, UINT position, UINT flags, HMENU* where, int* index) {
  // By position, any place past the end means append: with 3 items, both 7 and (UINT)-1 give index
  // 3. By command, the place is wherever the command is found, which may be inside a submenu, and
  // a missing command fails.
  if (flags & MF_BYPOSITION) {
    Menu* m = checked(menu);
    if (m == nullptr) return false;
    *where = menu;
    *index = position >= m->items.size() ? static_cast<int>(m->items.size())
                                         : static_cast<int>(position);
    return true;
  }
  return menu_find_item(menu, position, flags, where, index) != nullptr;
}

bool insert_item(HMENU menu, UINT position, UINT flags, MenuItem item) {
  HMENU where = nullptr;
  int index = 0;
  if (!insert_place(menu, position, flags, &where, &index)) return false;
  // The item goes into the menu that insert_place found, not necessarily the one passed in.
  // Inserting shifts the items, so a MenuItem pointer taken earlier must not be used afterwards.
  Menu* m = menu_get(where);
  m->items.insert(m->items.begin() + index, std::move(item));
  return true;
}

bool remove_item(HMENU menu, UINT position, UINT flags, bool destroy_submenu) {
  HMENU where = nullptr;
  int index = 0;
  if (menu_find_item(menu, position, flags, &where, &index) == nullptr) return false;
  Menu* m = menu_get(where);
  // The submenu's handle is saved before the erase, and DestroyMenu comes last: if the submenu
  // leads back to this menu, destroying it also frees m.
  const HMENU sub = m->items[static_cast<std::size_t>(index)].submenu;
  m->items.erase(m->items.begin() + index);
  if (destroy_submenu && sub != nullptr) DestroyMenu(sub);
  return true;
}

// MF_POPUP is not kept in type or state; it is derived from the submenu each time.
UINT item_flags(const MenuItem& item) {
  UINT f = item.type | item.state;
  if (item.submenu != nullptr) f |= MF_POPUP;
  return f;
}

// Changes only the fields named in fMask. MIIM_TYPE sets type and content together and is applied
// first, so MIIM_FTYPE, MIIM_STRING or MIIM_BITMAP given along with it have the last word.
void apply_info(MenuItem* item, const MENUITEMINFO& info) {
  if (info.fMask & MIIM_TYPE) {
    item->type = info.fType;
    item->text.clear();
    item->bitmap = nullptr;
    if (info.fType & MFT_BITMAP) {
      item->bitmap = reinterpret_cast<HBITMAP>(info.dwTypeData);
    } else if (!(info.fType & (MFT_SEPARATOR | MFT_OWNERDRAW)) && info.dwTypeData != nullptr) {
      item->text = info.dwTypeData;
    }
  }
  if (info.fMask & MIIM_FTYPE) item->type = info.fType;
  // A null string empties the text but leaves the type as it is, unlike the classic calls, which
  // turn such an item into a separator.
  if (info.fMask & MIIM_STRING) item->text = info.dwTypeData != nullptr ? info.dwTypeData : "";
  if (info.fMask & MIIM_BITMAP) item->bitmap = info.hbmpItem;
  if (info.fMask & MIIM_STATE) item->state = info.fState & kStateBits;
  if (info.fMask & MIIM_ID) item->id = info.wID;
  // Only the handle is swapped. Unlike ModifyMenu, this does not destroy the submenu held before.
  if (info.fMask & MIIM_SUBMENU) item->submenu = info.hSubMenu;
  if (info.fMask & MIIM_CHECKMARKS) {
    item->checked_mark = info.hbmpChecked;
    item->unchecked_mark = info.hbmpUnchecked;
  }
  if (info.fMask & MIIM_DATA) item->data = info.dwItemData;
}

// By command: depth first, a submenu searched where its entry stands; the depth bound stops a
// menu that holds itself.
MenuItem* find_by_command(HMENU menu, UINT id, int depth, HMENU* where, int* position) {
  // If a popup entry holding command 7 stands before a plain item 7, the one in the popup is
  // found, and where and position then name the popup and the index inside it. A submenu handle no
  // longer in the table yields nothing and the search goes on.
  Menu* m = menu_get(menu);
  if (m == nullptr || depth > 64) return nullptr;
  for (std::size_t i = 0; i < m->items.size(); ++i) {
    MenuItem& it = m->items[i];
    if (it.submenu != nullptr) {
      if (MenuItem* found = find_by_command(it.submenu, id, depth + 1, where, position)) {
        return found;
      }
    } else if (it.id == id) {
      if (where) *where = menu;
      if (position) *position = static_cast<int>(i);
      return &it;
    }
  }
  return nullptr;
}

// On entry cch is the buffer's size including the terminator; on return it is the full text length
// without it. "Open" with cch 3 writes "Op" and sets cch to 4; a null buffer just asks for the
// length.
void copy_text(const std::string& text, LPSTR buffer, UINT* cch) {
  if (buffer != nullptr && *cch > 0) {
    const std::size_t n = std::min<std::size_t>(text.size(), *cch - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  *cch = static_cast<UINT>(text.size());
}

}  // namespace

// ---- Internal ----

Menu* menu_get(HMENU menu) {
  auto it = menus().find(menu);
  return it == menus().end() ? nullptr : it->second.get();
}

// Both out pointers are optional and are written only when the item is found. The result points
// into the menu's items, so it is good only until items are added or removed or the menu is
// destroyed.
MenuItem* menu_find_item(HMENU menu, UINT item, UINT flags, HMENU* where, int* position) {
  Menu* m = menu_get(menu);
  if (m == nullptr) return nullptr;
  if (flags & MF_BYPOSITION) {
    if (item >= m->items.size()) return nullptr;
    if (where) *where = menu;
    if (position) *position = static_cast<int>(item);
    return &m->items[item];
  }
  return find_by_command(menu, item, 0, where, position);
}

bool menu_item_is_separator(const MenuItem& item) { return (item.type & MFT_SEPARATOR) != 0; }

bool menu_item_enabled(const MenuItem& item) {
  return !menu_item_is_separator(item) && !(item.state & (MF_GRAYED | MF_DISABLED));
}

// ---- Menus ----

HMENU CreateMenu() { return make_menu(false); }
HMENU CreatePopupMenu() { return make_menu(true); }

// Takes the whole tree of submenus along. An item elsewhere that still names a destroyed menu
// keeps the old number, which lookups then refuse.
BOOL DestroyMenu(HMENU menu) {
  if (checked(menu) == nullptr) return FALSE;
  destroy_recursive(menu, 0);
  return TRUE;
}

BOOL IsMenu(HMENU menu) { return menu_get(menu) != nullptr ? TRUE : FALSE; }

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR id, LPCSTR item) {
  Menu* m = checked(menu);
  if (m == nullptr) return FALSE;
  m->items.push_back(item_from_flags(flags, id, item));
  return TRUE;
}

// One flag word does two jobs: MF_BYPOSITION says how to read position, the rest describes the new
// item.
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR item) {
  return insert_item(menu, position, flags, item_from_flags(flags, id, item)) ? TRUE : FALSE;
}

BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR item) {
  MenuItem* it = menu_find_item(menu, position, flags);
  if (it == nullptr) return FALSE;
  MenuItem next = item_from_flags(flags, id, item);
  // The replaced item's submenu goes with it, unless the new item opens the same one.
  const HMENU old_sub = it->submenu;
  // The classic flags cannot express the check mark bitmaps, so they are carried over. Everything
  // else, including a check or grayed state, comes from the new flags.
  next.checked_mark = it->checked_mark;
  next.unchecked_mark = it->unchecked_mark;
  *it = std::move(next);
  // Destroying the old submenu must stay the last use of it, since a submenu that leads back to
  // this menu would free the item too.
  if (old_sub != nullptr && old_sub != it->submenu) DestroyMenu(old_sub);
  return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
  return remove_item(menu, position, flags, true) ? TRUE : FALSE;
}

// The submenu survives, so the caller must attach its handle elsewhere or destroy it.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
  return remove_item(menu, position, flags, false) ? TRUE : FALSE;
}

BOOL InsertMenuItem(HMENU menu, UINT item, BOOL by_position, LPCMENUITEMINFO info) {
  if (info == nullptr) return FALSE;
  // Fields not named in fMask keep the defaults of a fresh MenuItem.
  MenuItem it;
  apply_info(&it, *info);
  return insert_item(menu, item, by_position ? MF_BYPOSITION : MF_BYCOMMAND, std::move(it)) ? TRUE
                                                                                            : FALSE;
}

BOOL SetMenuItemInfo(HMENU menu, UINT item, BOOL by_position, LPCMENUITEMINFO info) {
  MenuItem* it = menu_find_item(menu, item, by_position ? MF_BYPOSITION : MF_BYCOMMAND);
  if (it == nullptr || info == nullptr) return FALSE;
  apply_info(it, *info);
  return TRUE;
}

BOOL GetMenuItemInfo(HMENU menu, UINT item, BOOL by_position, LPMENUITEMINFO info) {
  const MenuItem* it = menu_find_item(menu, item, by_position ? MF_BYPOSITION : MF_BYCOMMAND);
  if (it == nullptr || info == nullptr) return FALSE;
  if (info->fMask & (MIIM_TYPE | MIIM_FTYPE)) info->fType = it->type;
  if (info->fMask & MIIM_TYPE) {
    // For a bitmap item dwTypeData itself receives the handle; for text it must already point to
    // the caller's buffer. Separators and owner-drawn items leave dwTypeData and cch untouched
    // here.
    if (it->type & MFT_BITMAP) {
      info->dwTypeData = reinterpret_cast<LPSTR>(it->bitmap);
    } else if (!(it->type & (MFT_SEPARATOR | MFT_OWNERDRAW))) {
      copy_text(it->text, info->dwTypeData, &info->cch);
    }
  }
  if (info->fMask & MIIM_STRING) copy_text(it->text, info->dwTypeData, &info->cch);
  if (info->fMask & MIIM_BITMAP) info->hbmpItem = it->bitmap;
  if (info->fMask & MIIM_STATE) info->fState = it->state;
  if (info->fMask & MIIM_ID) info->wID = it->id;
  if (info->fMask & MIIM_SUBMENU) info->hSubMenu = it->submenu;
  if (info->fMask & MIIM_CHECKMARKS) {
    info->hbmpChecked = it->checked_mark;
    info->hbmpUnchecked = it->unchecked_mark;
  }
  if (info->fMask & MIIM_DATA) info->dwItemData = it->data;
  return TRUE;
}

// ---- States ----

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
  MenuItem* it = menu_find_item(menu, item, flags);
  if (it == nullptr) return static_cast<DWORD>(-1);
  const DWORD old = it->state & MF_CHECKED;
  // MF_UNCHECKED is zero, so flags without MF_CHECKED clear the mark. The answer is the former
  // mark, or -1 cast to DWORD when there is no such item.
  it->state = (it->state & ~MF_CHECKED) | (flags & MF_CHECKED);
  return old;
}

BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags) {
  HMENU where = nullptr;
  int at = 0;
  // The item to check also decides which menu is worked on; by command that may be a submenu, and
  // first to last are then compared only within it.
  if (menu_find_item(menu, check, flags, &where, &at) == nullptr) return FALSE;
  Menu* m = menu_get(where);
  for (std::size_t i = 0; i < m->items.size(); ++i) {
    MenuItem& it = m->items[i];
    const UINT key = (flags & MF_BYPOSITION) ? static_cast<UINT>(i) : it.id;
    // With first 10, last 12 and check 11 by command, items 10 and 12 lose their mark and 11 gains
    // it with the radio type. If check lies outside the range, the range is only cleared.
    if (key < first || key > last || it.submenu != nullptr || menu_item_is_separator(it)) {
      continue;
    }
    if (static_cast<int>(i) == at) {
      it.state |= MF_CHECKED;
      it.type |= MFT_RADIOCHECK;
    } else {
      it.state &= ~MF_CHECKED;
    }
  }
  return TRUE;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  MenuItem* it = menu_find_item(menu, item, flags);
  if (it == nullptr) return -1;
  const UINT old = it->state & (MF_GRAYED | MF_DISABLED);
  // MF_ENABLED is zero, so flags without either bit enable the item. For a grayed item that call
  // returns MF_GRAYED, the state before the change.
  it->state = (it->state & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return static_cast<BOOL>(old);
}

BOOL HiliteMenuItem(HWND window, HMENU menu, UINT item, UINT flags) {
  MenuItem* it = menu_find_item(menu, item, flags);
  if (it == nullptr) return FALSE;
  it->state = (it->state & ~MF_HILITE) | (flags & MF_HILITE);
  // Only a change made through the window's own menu bar redraws it; for other menus just the
  // state is changed.
  if (window != nullptr && GetMenu(window) == menu) DrawMenuBar(window);
  return TRUE;
}

BOOL SetMenuItemBitmaps(HMENU menu, UINT item, UINT flags, HBITMAP unchecked, HBITMAP checked) {
  MenuItem* it = menu_find_item(menu, item, flags);
  if (it == nullptr) return FALSE;
  it->unchecked_mark = unchecked;
  it->checked_mark = checked;
  return TRUE;
}

LONG GetMenuCheckMarkDimensions() {
  // Width goes in the low word and height in the high word: 13 by 13 gives 0x000D000D.
  return static_cast<LONG>(
      MAKELONG(GetSystemMetrics(SM_CXMENUCHECK), GetSystemMetrics(SM_CYMENUCHECK)));
}

// ---- Reading ----

int GetMenuItemCount(HMENU menu) {
  Menu* m = checked(menu);
  return m != nullptr ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
  if (position < 0) return static_cast<UINT>(-1);
  const MenuItem* it = menu_find_item(menu, static_cast<UINT>(position), MF_BYPOSITION);
  // An entry that opens a submenu also answers -1, so that result does not prove the position is
  // missing.
  if (it == nullptr || it->submenu != nullptr) return static_cast<UINT>(-1);
  return it->id;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  const MenuItem* it = menu_find_item(menu, item, flags);
  if (it == nullptr) return static_cast<UINT>(-1);
  if (it->submenu != nullptr) {
    // A submenu that is gone counts as -1, which is raised to 0 so it cannot flood the bits above
    // the flags. A grayed entry opening 3 items gives 0x0311: count 3, MF_POPUP 0x10 and MF_GRAYED
    // 0x01.
    const int count = std::max(0, GetMenuItemCount(it->submenu));
    return (static_cast<UINT>(count) << 8) | (item_flags(*it) & 0xFF);
  }
  return item_flags(*it);
}

int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int max, UINT flags) {
  const MenuItem* it = menu_find_item(menu, item, flags);
  if (it == nullptr) {
    if (buffer != nullptr && max > 0) buffer[0] = '\0';
    return 0;
  }
  if (buffer == nullptr || max <= 0) return static_cast<int>(it->text.size());
  UINT cch = static_cast<UINT>(max);
  copy_text(it->text, buffer, &cch);
  // The characters copied are counted here, because copy_text reports the full length: "Open" with
  // max 3 returns 2. Without a buffer the full length is returned instead.
  return static_cast<int>(
      std::min<std::size_t>(it->text.size(), static_cast<std::size_t>(max - 1)));
}

HMENU GetSubMenu(HMENU menu, int position) {
  if (position < 0) return nullptr;
  const MenuItem* it = menu_find_item(menu, static_cast<UINT>(position), MF_BYPOSITION);
  // The stored handle is given out only while its menu is still in the table.
  return it != nullptr && menu_get(it->submenu) != nullptr ? it->submenu : nullptr;
}

UINT GetMenuDefaultItem(HMENU menu, UINT by_position, UINT) {
  Menu* m = checked(menu);
  if (m == nullptr) return static_cast<UINT>(-1);
  for (std::size_t i = 0; i < m->items.size(); ++i) {
    // The first default item wins, and submenus are not searched.
    if (m->items[i].state & MFS_DEFAULT) return by_position ? static_cast<UINT>(i) : m->items[i].id;
  }
  return static_cast<UINT>(-1);
}

BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT by_position) {
  Menu* m = checked(menu);
  if (m == nullptr) return FALSE;
  // An item of -1 means no default: found starts out true, and the loop clears the mark from the
  // items that do not match. By command, each item sharing the id is marked.
  bool found = item == static_cast<UINT>(-1);
  for (std::size_t i = 0; i < m->items.size(); ++i) {
    MenuItem& it = m->items[i];
    const bool hit = by_position ? i == item : it.id == item;
    found = found || hit;
    it.state = hit ? (it.state | MFS_DEFAULT) : (it.state & ~MFS_DEFAULT);
  }
  return found ? TRUE : FALSE;
}
