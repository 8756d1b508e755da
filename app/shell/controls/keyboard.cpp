/*
 * Watches key messages through a hook and holds the insert mode that the rest of the program asks
 * for. Caps Lock, Num Lock and Insert presses make the status bars refresh their key panes, and
 * the bars read the state back through kKeySource. The modifier tests ask the system each time and
 * work without the hook.
 */
#include "app/shell/controls/keyboard.h"

#include "app/shell/bars/status_bar.h"
#include "platform/win/hook.h"
#include "platform/win/input.h"
#include "wrapper/ini.h"
#include "wrapper/label_table.h"
#include "wrapper/string_res.h"

namespace {

HHOOK hook = nullptr;
bool insert_mode = true;
// Held-down flags: an auto-repeated key-down acts once.
bool caps_held = false;
bool num_held = false;
bool insert_held = false;

constexpr unsigned kOptionsSectionString = 6112;
constexpr unsigned kInsertModeKeyString = 6114;

// The high bit of the key state tells whether the key is down; the low bit, used for Caps Lock and
// Num Lock below, tells whether it is toggled on.
bool down(int key) { return (GetKeyState(key) & 0x8000) != 0; }

void refresh_key_panes() { StatusBar_RefreshAllKeys(); }

// What the status bars ask of the keyboard: key panes are kept only while the hook runs, since
// nothing else would keep them current.
int hook_runs() { return hook != nullptr ? 1 : 0; }
int inserting() { return insert_mode ? 1 : 0; }
constexpr StatusBarKeySource kKeySource{hook_runs, inserting};

// Bit 31 of the key data is set for a key-up.
bool is_key_up(LPARAM key_data) {
  return (static_cast<std::uint32_t>(key_data) & 0x80000000u) != 0;
}

LRESULT keyboard_hook(int code, WPARAM key, LPARAM key_data) {
  if (code == HC_ACTION) {
    const bool up = is_key_up(key_data);
    switch (key) {
      case VK_CAPITAL:
      case VK_NUMLOCK: {
        bool& held = key == VK_CAPITAL ? caps_held : num_held;
        if (up) {
          held = false;
        } else if (!held) {
          refresh_key_panes();
          held = true;
        }
        break;
      }
      case VK_INSERT:
        if (up) {
          insert_held = false;
        } else if (!insert_held && Key_NoModifier()) {
          insert_mode = !insert_mode;
          refresh_key_panes();
          insert_held = true;
        }
        break;
      default:
        break;
    }
  }
  // Each call is passed on, whatever its code, so the hook observes keys without swallowing them.
  return CallNextHookEx(hook, code, key, key_data);
}

}  // namespace

void KbHook_Install() {
  if (hook == nullptr && Ini_GetBool(Label(401), "KeyboardHook", 1)) {
    hook = SetWindowsHookEx(WH_KEYBOARD, keyboard_hook, nullptr, 0);
    if (hook == nullptr) Error(kErrKeyboardHook, 0);
  }
  char section[64];
  String_LoadBuffer(kOptionsSectionString, section, sizeof section);
  insert_mode = Ini_GetBool(section, String_Load(kInsertModeKeyString), 1) != 0;
  // A key-up that came while no hook ran was not seen; a flag left set would make the next press
  // count as a repeat.
  caps_held = num_held = insert_held = false;
  StatusBar_SetKeySource(&kKeySource);
}

// The key source stays registered: hook_runs answers 0 from here on, which tells the bars to drop
// their key panes.
void KbHook_Remove() {
  if (hook != nullptr) UnhookWindowsHookEx(hook);
  hook = nullptr;
}

bool KbHook_IsInstalled() { return hook != nullptr; }

bool Key_IsCapsLockOn() { return (GetKeyState(VK_CAPITAL) & 1) != 0; }
bool Key_IsNumLockOn() { return (GetKeyState(VK_NUMLOCK) & 1) != 0; }
bool Key_IsInsertMode() { return insert_mode; }
void Key_SetInsertMode(bool on) { insert_mode = on; }

bool Key_IsCtrlOnly() { return down(VK_CONTROL) && !down(VK_MENU) && !down(VK_SHIFT); }
bool Key_IsAltOnly() { return down(VK_MENU) && !down(VK_CONTROL) && !down(VK_SHIFT); }
bool Key_IsShiftOnly() { return down(VK_SHIFT) && !down(VK_CONTROL) && !down(VK_MENU); }
bool Key_NoModifier() { return !down(VK_CONTROL) && !down(VK_MENU) && !down(VK_SHIFT); }
