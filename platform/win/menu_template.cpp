// Menus from templates: the MENU and MENUEX resource forms.
//
// MENU (u16 version 0, u16 header size 0), then the items of the top level; each item:
//   u16 flags (MF_*; MF_END marks the last item of its level), for an item without MF_POPUP a
//   u16 id, then the text (NUL-terminated UTF-16). An item with MF_POPUP is followed by the
//   items of its submenu. Flags 0, id 0 and an empty text make a separator.
// MENUEX (u16 version 1, u16 offset to the items from the byte after it, u32 help id), then
//   the items, each on a 4-byte boundary: u32 type (MFT_*), u32 state (MFS_*), u32 id, u16
//   flags (0x80 last of its level, 0x01 opens a submenu), the text, and for a submenu entry a
//   u32 help id on the next 4-byte boundary followed by the submenu's items.
#include <string>

#include "platform/win/byte_reader.h"
#include "platform/win/code_page.h"
#include "platform/win/menu.h"
#include "platform/win/menu_internal.h"
#include "platform/win/module.h"
#include "platform/win/process.h"
#include "platform/win/resources.h"

namespace {

// Deeper menus than this are taken as damage rather than read on.
constexpr int kMaxDepth = 16;

bool read_plain_level(ByteReader& r, HMENU menu, int depth) {
  if (depth > kMaxDepth) return false;
  for (;;) {
    const WORD flags = r.u16();
    const bool popup = (flags & MF_POPUP) != 0;
    const WORD id = popup ? 0 : r.u16();
    const std::string text = wide_to_ansi(r.text16());
    if (!r.ok()) return false;
    const UINT item_flags = flags & ~(MF_END | MF_POPUP);
    if (popup) {
      HMENU sub = CreatePopupMenu();
      if (!read_plain_level(r, sub, depth + 1)) {
        DestroyMenu(sub);
        return false;
      }
      AppendMenu(menu, item_flags | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), text.c_str());
    } else if (id == 0 && text.empty() && !(flags & (MF_BITMAP | MF_OWNERDRAW))) {
      AppendMenu(menu, MF_SEPARATOR | (item_flags & ~MF_SEPARATOR), 0, nullptr);
    } else {
      AppendMenu(menu, item_flags & ~(MF_BITMAP | MF_OWNERDRAW), id, text.c_str());
    }
    if (flags & MF_END) return true;
  }
}

bool read_extended_level(ByteReader& r, HMENU menu, int depth) {
  if (depth > kMaxDepth) return false;
  for (;;) {
    r.align(4);
    MENUITEMINFO info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID;
    info.fType = r.u32();
    info.fState = r.u32();
    info.wID = r.u32();
    const WORD flags = r.u16();
    const std::string text = wide_to_ansi(r.text16());
    if (!r.ok()) return false;
    // Bitmaps and owner-drawn items carry handles that a template cannot hold.
    info.fType &= ~(MFT_BITMAP | MFT_OWNERDRAW);
    if (!(info.fType & MFT_SEPARATOR)) {
      info.fMask |= MIIM_STRING;
      info.dwTypeData = const_cast<LPSTR>(text.c_str());
    }
    if (flags & 0x01) {
      r.align(4);
      r.u32();  // the submenu's help id
      HMENU sub = CreatePopupMenu();
      if (!r.ok() || !read_extended_level(r, sub, depth + 1)) {
        DestroyMenu(sub);
        return false;
      }
      info.fMask |= MIIM_SUBMENU;
      info.hSubMenu = sub;
    }
    InsertMenuItem(menu, static_cast<UINT>(GetMenuItemCount(menu)), TRUE, &info);
    if (flags & 0x80) return true;
  }
}

HMENU read_menu(const void* bytes, std::size_t size) {
  ByteReader r(bytes, size);
  const WORD version = r.u16();
  const WORD offset = r.u16();
  if (!r.ok() || version > 1) return nullptr;
  HMENU menu = CreateMenu();
  bool ok = true;
  if (version == 0) {
    r.skip(offset);
    // An empty menu has no items at all.
    ok = r.remaining() == 0 || read_plain_level(r, menu, 0);
  } else {
    r.skip(offset);
    ok = r.ok() && (r.remaining() == 0 || read_extended_level(r, menu, 0));
  }
  if (!ok) {
    DestroyMenu(menu);
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  return menu;
}

// A template in memory carries no size: it is read with a bound no real menu reaches.
constexpr std::size_t kMaxIndirectMenu = 1u << 20;

}  // namespace

HMENU menu_from_template(const void* bytes, std::size_t size) { return read_menu(bytes, size); }

HMENU LoadMenu(HINSTANCE instance, LPCSTR name) {
  if (instance == nullptr) instance = GetModuleHandle(nullptr);
  HRSRC res = FindResource(instance, name, RT_MENU);
  if (res == nullptr) return nullptr;
  return read_menu(LockResource(LoadResource(instance, res)), SizeofResource(instance, res));
}

HMENU LoadMenuIndirect(const MENUTEMPLATE* menu_template) {
  if (menu_template == nullptr) return nullptr;
  return read_menu(menu_template, kMaxIndirectMenu);
}
