// The record of the Customize Toolbar export, defined once for the library and the program's
// tool bars that fill it: 25 button definitions (id, 50-byte name, picture), the toolbar's ids
// in order ended by -1, and the use-defaults word. The dialog edits the caller's record in place.
// The header holds the record only, so the shell includes it without linking the library.
#pragma once

#include <cstdint>

#include "platform/win/gdi_types.h"

constexpr int kToolbarRecButtons = 25;

struct ToolbarButtonDef {
  std::int32_t command;  // -1 ends the list
  char name[50];         // the button's tooltip text
  HBITMAP bitmap;        // the caller's picture; the dialog never frees it
};

struct ToolbarCustomizeRec {
  ToolbarButtonDef buttons[kToolbarRecButtons];
  std::int32_t toolbar[kToolbarRecButtons];  // the bar's commands in order, ended by -1
  std::int32_t use_defaults;                 // set by "Use Defaults": the built-in set again
};
