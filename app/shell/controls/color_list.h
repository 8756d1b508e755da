// The colour picker of the dialogs that colour boxes, lines and backgrounds: an owner-drawn combo
// box whose items are the 41 colour values of the colour table, each row drawn as a swatch and
// the colour's name. The names (strings of the string library) and the brushes are made on the
// first fill and shared by every open picker; the last release frees them.
//
// Also here: "GVXClassComboBox", the program's combo box, which, while the user types into a
// drop-down combo box, answers a text request with the typed part completed to the spelling of
// the list item it matches.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win/gdi_types.h"
#include "platform/win/messages.h"
#include "platform/win/owner_draw.h"
#include "platform/win/types.h"

constexpr int kColorTableSize = 41;
// Entry 0 stands for no colour (transparent): its brush is the hollow one.
constexpr COLORREF kColorNone = 0xFF010203;
constexpr int kColorSwatchWidth = 10;
constexpr int kColorNameIndent = 17;

struct ColorTableEntry {
  COLORREF value;
  unsigned name_id;
};
extern const ColorTableEntry kColorTable[kColorTableSize];

// The name of the entry with that value, or "Unknown Color".
void Color_GetName(COLORREF value, char* buffer, std::size_t size);
// One more user of the names and brushes (made when it is the first); fills the combo box with
// the colour values in table order, the no-colour entry only when with_none is nonzero.
void ColorList_Fill(HWND combo, int with_none);
// One user fewer: the last frees the names and the brushes.
void ColorList_Release(HWND combo);
// Draws one row of a colour combo box (the record of WM_DRAWITEM).
void ColorList_DrawItem(const DRAWITEMSTRUCT* item);
// How many fills are not yet released, and the shared brush of a table entry (null while no
// picker is open).
int ColorList_Users();
HBRUSH ColorList_Brush(int entry);
const char* ColorList_Name(int entry);

// The identifier-table entry of the program's combo box class, "GVXClassComboBox".
constexpr int kLabelComboBoxClass = 13;

// Registers the superclass of the system combo box under `class_name`; answers its superclass
// number. Start-up passes "GVXClassComboBox". The class stays registered for the run.
int ComboBox_RegisterSuper(const char* class_name);
LRESULT ComboBox_SuperProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
