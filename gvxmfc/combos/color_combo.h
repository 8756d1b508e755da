// The colour combo box: an owner-drawn drop-down list of colours, each a small swatch and its
// name, filled from one of three fixed lists, reporting the chosen colour as a colour value.
//
// A colour that none of the combo's items carries is shown as a last "User Defined" item with
// that colour, in every list, and stays the selection until the user picks another: visiting a
// page must never store a listed colour over the user's own.
#pragma once

#include <cstdint>

#include "platform/mfc/controls.h"

// A colour of a list and the string id of its name.
struct ColorListEntry {
  COLORREF color;
  UINT name_id;
};

// The colour lists: 0 fill colours ("None" and list 1), 1 line colours, 2 background colours.
// Any other number reads as list 0.
const ColorListEntry* ColorList_Entries(int list, int* count);

constexpr COLORREF kColorComboNone = 0xFF010203;
constexpr COLORREF kColorComboUnset = 0xFFFFFFFF;
constexpr UINT kStrUserDefined = 141;

class CColorCombo : public CComboBox {
 public:
  // Inserts an item for each colour of the list (the control must be a drop-down list with
  // fixed-height owner drawing); with list 2 a "User Defined" item carrying `current` follows
  // when `current` is none of its colours.
  void Fill(int list, COLORREF current);
  // -1 clears the selection; a colour an item carries selects that item; any other colour
  // selects the "User Defined" item, which is added (or given that colour) for it.
  void SelectColor(COLORREF color);
  // The selected item's colour; -1 when nothing is selected.
  COLORREF GetColor() const;
  void DrawItem(LPDRAWITEMSTRUCT item) override;
  void MeasureItem(LPMEASUREITEMSTRUCT item) override;

  int List() const { return list_; }
  // The index of the "User Defined" item, -1 when the combo has none.
  int UserDefinedIndex() const { return user_defined_; }

 private:
  int list_ = 0;
  int user_defined_ = -1;
  int SetUserDefined(COLORREF color);
};
