// Accelerator tables: keys that stand for commands. TranslateAccelerator turns a key of the table
// into WM_COMMAND for a window, as if the matching menu item had been chosen.
#pragma once

#include "platform/win/messages.h"
#include "platform/win/types.h"

struct HACCEL__;
using HACCEL = HACCEL__*;

constexpr BYTE FVIRTKEY = 0x01;   // `key` is a virtual key, else a character
constexpr BYTE FNOINVERT = 0x02;  // the menu bar item is not highlighted
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;

// One entry, in memory (the resource form is 8 bytes: u16 flags, with 0x80 on the last entry,
// u16 key, u16 command, u16 padding).
#pragma pack(push, 2)
struct ACCEL {
  BYTE fVirt;
  WORD key;
  WORD cmd;
};
#pragma pack(pop)
using LPACCEL = ACCEL*;

constexpr DWORD ERROR_INVALID_ACCEL_HANDLE = 1403;

// A table from an ACCELERATORS resource of the module (null: the program); null when missing
// or malformed. Tables from resources live as long as the process and need no destroying.
HACCEL LoadAccelerators(HINSTANCE instance, LPCSTR name);
HACCEL CreateAcceleratorTable(const ACCEL* entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
// Copies up to `count` entries (all of them when `entries` is null: answers the count).
int CopyAcceleratorTable(HACCEL table, ACCEL* entries, int count);

// For a key-down (WM_KEYDOWN, WM_SYSKEYDOWN: virtual-key entries with exactly the modifiers held)
// or a character (WM_CHAR, WM_SYSCHAR: character entries) of the table: sends WM_COMMAND with the
// command in the low word and 1 in the high word to `window`, and answers TRUE (the message is
// taken). When the command is an item of the window's menu, the window first hears WM_INITMENU
// and WM_INITMENUPOPUP as if the menu were opened; a greyed or disabled item sends nothing, but
// the key is still taken. FALSE for any other message.
int TranslateAccelerator(HWND window, HACCEL table, MSG* msg);
