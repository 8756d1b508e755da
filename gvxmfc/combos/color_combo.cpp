// The colour combo box and its three lists.
#include "gvxmfc/combos/color_combo.h"

#include <iterator>

#include "platform/mfc/app.h"
#include "platform/win/dc.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/pen_brush.h"
#include "platform/win/shapes.h"
#include "platform/win/sys_color.h"
#include "platform/win/text.h"

namespace {

// List 0: "None" then the 40 line colours.
constexpr ColorListEntry kFillColors[] = {
    {kColorComboNone, 102}, {0x000000, 103}, {0xFFFFFF, 110}, {0x808080, 117}, {0x909790, 166},
    {0xA0A0A0, 181},        {0xC0C0C0, 118}, {0x003090, 164}, {0x9FC8FF, 173}, {0x906760, 174},
    {0x800000, 111},        {0x903030, 167}, {0xFF0000, 104}, {0xFF602F, 176}, {0xFFC800, 187},
    {0xFFC890, 185},        {0x603000, 175}, {0xC0C82F, 183}, {0x808000, 112}, {0xFFFF00, 105},
    {0xFFFFCF, 177},        {0x008000, 113}, {0x00302F, 184}, {0x003000, 182}, {0x60972F, 186},
    {0x00C890, 169},        {0x00FF00, 106}, {0xC0FFC0, 178}, {0x008080, 116}, {0x00FFFF, 109},
    {0x90FFFF, 180},        {0x00C8FF, 165}, {0x0097FF, 179}, {0x0060FF, 170}, {0x000080, 115},
    {0x0000FF, 108},        {0xC097FF, 172}, {0x603090, 171}, {0xFF97C0, 168}, {0x800080, 114},
    {0xFF00FF, 107},
};

// List 2: 33 of the line colours with "Manila" and "Traditional yellow" among them.
constexpr ColorListEntry kBackgroundColors[] = {
    {0xFFFFFF, 110}, {0x808080, 117}, {0x909790, 166}, {0xA0A0A0, 181}, {0xC0C0C0, 118},
    {0x003090, 164}, {0x9FC8FF, 173}, {0x906760, 174}, {0xFF0000, 104}, {0xFF602F, 176},
    {0xFFC800, 187}, {0xFFC890, 185}, {0xC0C82F, 183}, {0x808000, 112}, {0xFFFF00, 105},
    {0xFFFFCF, 177}, {0x008000, 113}, {0x60972F, 186}, {0x00C890, 169}, {0x00FF00, 106},
    {0xC0FFC0, 178}, {0x008080, 116}, {0x00FFFF, 109}, {0x90FFFF, 180}, {0xC7F6FA, 139},
    {0xC0FFFF, 140}, {0x00C8FF, 165}, {0x0097FF, 179}, {0x0060FF, 170}, {0x0000FF, 108},
    {0xC097FF, 172}, {0x603090, 171}, {0xFF97C0, 168}, {0x800080, 114}, {0xFF00FF, 107},
};

constexpr int kSwatchWidth = 10;
// The swatch covers pixels 2 to 12 from the item's left edge, which leaves 5 free before the name.
constexpr int kTextLeft = 17;

}  // namespace

// Returns a pointer into a static table, which the caller must not free, and its length through
// count.
const ColorListEntry* ColorList_Entries(int list, int* count) {
  if (list == 1) {
    *count = static_cast<int>(std::size(kFillColors)) - 1;
    // List 1 is list 0 without its leading "None", so it shares the table: 40 entries from the
    // second on.
    return kFillColors + 1;
  }
  if (list == 2) {
    *count = static_cast<int>(std::size(kBackgroundColors));
    return kBackgroundColors;
  }
  *count = static_cast<int>(std::size(kFillColors));
  return kFillColors;
}

// Nothing is removed or selected here: the combo should be empty before the call, and SelectColor
// chooses the item afterwards.
void CColorCombo::Fill(int list, COLORREF current) {
  list_ = list == 1 || list == 2 ? list : 0;
  user_defined_ = -1;
  int count = 0;
  const ColorListEntry* entries = ColorList_Entries(list_, &count);
  bool listed = false;
  for (int i = 0; i < count; ++i) {
    // Items go in at their positions; the templates' sort style must not reorder them.
    const int at = InsertString(i, "");
    // The colour is all an item carries; DrawItem looks its name up from it.
    SetItemData(at, entries[i].color);
    listed = listed || entries[i].color == current;
  }
  // Only list 2 gets the extra item right away. In the other lists SelectColor adds it once an
  // unlisted colour is chosen.
  if (list_ == 2 && !listed && current != kColorComboUnset) SetUserDefined(current);
}

// Keeps at most one such item, after the listed ones. In list 2, with 35 colours, it lands at
// index 35, and a later unlisted colour replaces the data there instead of adding another.
int CColorCombo::SetUserDefined(COLORREF color) {
  if (user_defined_ < 0) user_defined_ = InsertString(GetCount(), "");
  SetItemData(user_defined_, color);
  return user_defined_;
}

void CColorCombo::SelectColor(COLORREF color) {
  // Tested first, or the search below would fail and the "unset" value would become a user-defined
  // colour.
  if (color == kColorComboUnset) {
    SetCurSel(-1);
    return;
  }
  const int count = GetCount();
  for (int i = 0; i < count; ++i) {
    // The search includes the "User Defined" item, so choosing the same own colour again selects
    // it without changing anything.
    if (static_cast<COLORREF>(GetItemData(i)) == color) {
      SetCurSel(i);
      return;
    }
  }
  SetCurSel(SetUserDefined(color));
}

COLORREF CColorCombo::GetColor() const {
  const int selected = GetCurSel();
  // Gives the same value that SelectColor takes to clear the selection, so an empty choice
  // survives a round trip.
  if (selected < 0) return kColorComboUnset;
  return static_cast<COLORREF>(GetItemData(selected));
}

// The item height is fixed, so the values the system has filled in are left alone.
void CColorCombo::MeasureItem(LPMEASUREITEMSTRUCT) {}

void CColorCombo::DrawItem(LPDRAWITEMSTRUCT item) {
  HDC dc = item->hDC;
  RECT rect = item->rcItem;
  const COLORREF color = static_cast<COLORREF>(item->itemData);
  // The item's name: its list entry's, or "User Defined" for the combo's own item.
  UINT name_id = 0;
  // With an empty name_id only the background and focus parts below are drawn; itemID is -1 when
  // there is no item to draw.
  if (item->itemID != static_cast<UINT>(-1) && color != kColorComboUnset) {
    // Decided by position and not by colour, because an unlisted colour has no entry to find.
    if (static_cast<int>(item->itemID) == user_defined_) {
      name_id = kStrUserDefined;
    } else {
      int count = 0;
      const ColorListEntry* entries = ColorList_Entries(list_, &count);
      for (int i = 0; i < count && name_id == 0; ++i) {
        if (entries[i].color == color) name_id = entries[i].name_id;
      }
    }
  }
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  const int background = selected ? COLOR_HIGHLIGHT : COLOR_WINDOW;

  if (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
    FillRect(dc, &rect, GetSysColorBrush(background));
    if (name_id != 0) {
      // "None" is a marker and no paintable colour, so its swatch is only a black outline over the
      // background.
      HBRUSH fill = color == kColorComboNone ? nullptr : CreateSolidBrush(color);
      HGDIOBJ old_pen = SelectObject(dc, GetStockObject(BLACK_PEN));
      HGDIOBJ old_brush = SelectObject(
          dc, fill != nullptr ? static_cast<HGDIOBJ>(fill) : GetStockObject(HOLLOW_BRUSH));
      Rectangle(dc, rect.left + 2, rect.top + 2, rect.left + 2 + kSwatchWidth, rect.bottom - 2);
      // The old objects go back before the delete, because a brush must not be deleted while a
      // device context holds it.
      SelectObject(dc, old_brush);
      SelectObject(dc, old_pen);
      if (fill != nullptr) DeleteObject(fill);

      const std::string name = AfxLoadString(name_id);
      RECT text = rect;
      text.left += kTextLeft;
      const int old_mode = SetBkMode(dc, TRANSPARENT);
      COLORREF ink = selected ? RGB(255, 255, 255) : RGB(0, 0, 0);
      // Comes after the choice by selection, so a disabled combo shows grey text even on its
      // selected item.
      if (!IsWindowEnabled()) ink = GetSysColor(COLOR_GRAYTEXT);
      const COLORREF old_ink = SetTextColor(dc, ink);
      DrawText(dc, name.c_str(), static_cast<int>(name.size()), &text,
               DT_SINGLELINE | DT_VCENTER | DT_NOCLIP);
      SetTextColor(dc, old_ink);
      SetBkMode(dc, old_mode);
    }
  }
  // Runs after the fill, which would otherwise cover the focus rectangle. A change of focus alone
  // skips the fill and redraws only this edge.
  if (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT | ODA_FOCUS)) {
    if (item->itemState & ODS_FOCUS) {
      DrawFocusRect(dc, &rect);
    } else {
      // The outline in the background colour takes away an earlier focus rectangle.
      HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(background));
      HGDIOBJ old_pen = SelectObject(dc, pen);
      HGDIOBJ old_brush = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
      Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
      SelectObject(dc, old_brush);
      SelectObject(dc, old_pen);
      DeleteObject(pen);
    }
  }
}
