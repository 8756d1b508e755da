/*
 * Keeps accelerator tables by handle and turns matching key messages into WM_COMMAND. Tables come
 * from a resource or an array, and both ways end in add_table. TranslateAccelerator looks the
 * table up, lets match pick an entry, then consults the window's menu before it sends the command.
 * The messages it sends run window code, which may change the menu or destroy the window, so both
 * are looked at again afterwards.
 */
#include "platform/win/accelerator.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "platform/win/byte_reader.h"
#include "platform/win/input.h"
#include "platform/win/menu.h"
#include "platform/win/menu_internal.h"
#include "platform/win/message_queue.h"
#include "platform/win/module.h"
#include "platform/win/process.h"
#include "platform/win/resources.h"
#include "platform/win/window.h"
#include "platform/win/window_errors.h"

namespace {

// Built on first use. Map nodes do not move, so a pointer from table_of stays valid while other
// tables come and go, until its own table is destroyed.
std::map<HACCEL, std::vector<ACCEL>>& tables() {
  static std::map<HACCEL, std::vector<ACCEL>> all;
  return all;
}
// Handles are plain numbers, not addresses. The counter only rises, so the handle of a destroyed
// table does not soon name a new one.
std::uintptr_t next_handle = 0x40000;

HACCEL add_table(std::vector<ACCEL> entries) {
  const HACCEL h = reinterpret_cast<HACCEL>(next_handle);
  next_handle += 4;
  tables().emplace(h, std::move(entries));
  return h;
}

const std::vector<ACCEL>* table_of(HACCEL table) {
  auto it = tables().find(table);
  if (it == tables().end()) {
    SetLastError(ERROR_INVALID_ACCEL_HANDLE);
    return nullptr;
  }
  return &it->second;
}

// GetKeyState sets the top bit of its signed 16-bit result while a key is down, which makes it
// negative.
bool held(UINT vk) { return GetKeyState(static_cast<int>(vk)) < 0; }

// The entry that the message stands for, or null.
const ACCEL* match(const std::vector<ACCEL>& entries, const MSG& msg) {
  const bool key = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
  const bool character = msg.message == WM_CHAR || msg.message == WM_SYSCHAR;
  if (!key && !character) return nullptr;
  const bool alt = held(VK_MENU);
  // The first fitting entry in table order wins, so a later duplicate is never reached.
  for (const ACCEL& a : entries) {
    if (key && (a.fVirt & FVIRTKEY)) {
      if (a.key != (msg.wParam & 0xFFFF)) continue;
      // Each modifier must agree both ways. An entry with FVIRTKEY and FCONTROL (0x09) for the S
      // key fits Ctrl+S but not Ctrl+Shift+S.
      if (((a.fVirt & FSHIFT) != 0) != held(VK_SHIFT)) continue;
      if (((a.fVirt & FCONTROL) != 0) != held(VK_CONTROL)) continue;
      if (((a.fVirt & FALT) != 0) != alt) continue;
      return &a;
    }
    if (character && !(a.fVirt & FVIRTKEY)) {
      if (a.key != (msg.wParam & 0xFF)) continue;
      // A character entry with FALT asks for Alt (WM_SYSCHAR); without it, Alt must be up.
      if (((a.fVirt & FALT) != 0) != (msg.message == WM_SYSCHAR)) continue;
      return &a;
    }
  }
  return nullptr;
}

}  // namespace

HACCEL LoadAccelerators(HINSTANCE instance, LPCSTR name) {
  if (instance == nullptr) instance = GetModuleHandle(nullptr);
  HRSRC res = FindResource(instance, name, RT_ACCELERATOR);
  if (res == nullptr) return nullptr;
  ByteReader r(LockResource(LoadResource(instance, res)), SizeofResource(instance, res));
  std::vector<ACCEL> entries;
  for (;;) {
    const WORD flags = r.u16();
    const WORD key = r.u16();
    const WORD cmd = r.u16();
    r.u16();
    // Checked after all four reads, so an entry cut short rejects the whole resource and no table
    // is added.
    if (!r.ok()) {
      SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
      return nullptr;
    }
    entries.push_back(ACCEL{static_cast<BYTE>(flags & 0x7F), key, cmd});
    // Flags 0x89 are stored as 0x09, and their 0x80 bit ends the table. Data that runs out after a
    // whole entry ends it as well.
    if ((flags & 0x80) || r.remaining() == 0) break;
  }
  return add_table(std::move(entries));
}

HACCEL CreateAcceleratorTable(const ACCEL* entries, int count) {
  if (entries == nullptr || count <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return add_table(std::vector<ACCEL>(entries, entries + count));
}

BOOL DestroyAcceleratorTable(HACCEL table) { return tables().erase(table) != 0 ? TRUE : FALSE; }

// With a null `entries`, `count` is ignored. An unknown handle gives 0 and sets the last error.
int CopyAcceleratorTable(HACCEL table, ACCEL* entries, int count) {
  const std::vector<ACCEL>* t = table_of(table);
  if (t == nullptr) return 0;
  if (entries == nullptr) return static_cast<int>(t->size());
  const int n = std::min(count, static_cast<int>(t->size()));
  for (int i = 0; i < n; ++i) entries[i] = (*t)[static_cast<std::size_t>(i)];
  return n;
}

int TranslateAccelerator(HWND window, HACCEL table, MSG* msg) {
  const std::vector<ACCEL>* t = table_of(table);
  if (t == nullptr || msg == nullptr || !IsWindow(window)) return FALSE;
  const ACCEL* a = match(*t, *msg);
  if (a == nullptr) return FALSE;
  // Copied now because the handlers run by SendMessage below could destroy the table and leave `a`
  // dangling.
  const WORD cmd = a->cmd;
  menu_bar_key_taken();
  // A command of the window's menu: the menu is prepared as if it were opened, and a command the
  // menu refuses is not sent.
  const HMENU bar = GetMenu(window);
  HMENU holder = nullptr;
  // A minimised window, or a command that is not in the menu, skips the preparation and the greyed
  // check, and the command goes out directly.
  if (bar != nullptr && !IsIconic(window) && menu_find_item(bar, cmd, MF_BYCOMMAND, &holder)) {
    SendMessage(window, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
    // The command may sit deeper than the first level, so the bar is searched for the pop-up that
    // leads to it. Only that pop-up is announced, with its bar position in the low word.
    if (holder != bar) {
      // The pop-up of the bar that holds the command, and its place in the bar.
      const int count = GetMenuItemCount(bar);
      for (int i = 0; i < count; ++i) {
        HMENU sub = GetSubMenu(bar, i);
        if (sub != nullptr && menu_find_item(sub, cmd, MF_BYCOMMAND) != nullptr) {
          SendMessage(window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub), MAKELPARAM(i, 0));
          break;
        }
      }
    }
    if (!IsWindow(window)) return TRUE;
    // Searched again because the handlers may have greyed the item or replaced the menu. If the
    // item is gone by now, the command is still sent.
    const MenuItem* item = menu_find_item(GetMenu(window), cmd, MF_BYCOMMAND);
    if (item != nullptr && (item->state & (MF_GRAYED | MF_DISABLED))) return TRUE;
  }
  // Command 0x0105 gives a wParam of 0x00010105; the 1 in the high word marks an accelerator.
  SendMessage(window, WM_COMMAND, MAKEWPARAM(cmd, 1), 0);
  return TRUE;
}
