/*
 * Holds a fixed table of colours, puts their values into an owner-drawn combo box and paints each
 * row from the value it gets back. The first ColorList_Fill makes one shared set of names and
 * brushes, and a count of users lets the last ColorList_Release free it, so each successful fill
 * needs its release. Drawing looks the entry up by value again and makes do without the shared set
 * when there is none. Apart from this, a superclassed combo box reworks the answer to WM_GETTEXT
 * while its edit has the focus.
 */
#include "app/shell/controls/color_list.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/win/combo_box.h"
#include "platform/win/dc.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/message_queue.h"
#include "platform/win/rect.h"
#include "platform/win/shapes.h"
#include "platform/win/sys_color.h"
#include "platform/win/text.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/bitmaps.h"
#include "wrapper/color_table.h"
#include "wrapper/dc_wrappers.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/packed_string_list.h"
#include "wrapper/string_res.h"
#include "wrapper/superclass.h"

// Values are COLORREFs, 0x00BBGGRR, so 0xFF0000 is blue. Position matters: entry 0 is the hollow
// one and entry 1 must stay black for kBlackEntry. A row left out would be made up with zeros at
// the end without a compile error, and of two equal values entry_of finds only the first.
const ColorTableEntry kColorTable[kColorTableSize] = {
    {kColorNone, 2492}, {0x000000, 2493}, {0xFFFFFF, 2500}, {0x808080, 2507}, {0x909790, 2908},
    {0xA0A0A0, 3070},   {0xC0C0C0, 2508}, {0x003090, 2906}, {0x9FC8FF, 2915}, {0x906760, 2916},
    {0x800000, 2501},   {0x903030, 2909}, {0xFF0000, 2494}, {0xFF602F, 3065}, {0xFFC800, 2852},
    {0xFFC890, 2850},   {0x603000, 3064}, {0xC0C82F, 2848}, {0x808000, 2502}, {0xFFFF00, 2495},
    {0xFFFFCF, 3066},   {0x008000, 2503}, {0x00302F, 2849}, {0x003000, 3071}, {0x60972F, 2851},
    {0x00C890, 2911},   {0x00FF00, 2496}, {0xC0FFC0, 3067}, {0x008080, 2506}, {0x00FFFF, 2499},
    {0x90FFFF, 3069},   {0x00C8FF, 2907}, {0x0097FF, 3068}, {0x0060FF, 2912}, {0x000080, 2505},
    {0x0000FF, 2498},   {0xC097FF, 2914}, {0x603090, 2913}, {0xFF97C0, 2910}, {0x800080, 2504},
    {0xFF00FF, 2497},
};

namespace {

constexpr int kLabelCombo = 42;
constexpr int kColorWhite = 29999;
constexpr int kColorBlack = 29998;
constexpr int kBlackEntry = 1;
constexpr const char* kUnknownColor = "Unknown Color";

// Both arrays run parallel to kColorTable. The name pointers come from the list in names, so
// free_shared clears them when it frees that list.
struct Shared {
  std::uint16_t users = 0;
  PackedStringList* names = nullptr;
  const char* name[kColorTableSize] = {};
  HBRUSH brush[kColorTableSize] = {};
};

Shared& shared() {
  static Shared s;
  return s;
}

// The first match wins: 0x000000 gives 1. A value outside the table gives -1, which callers must
// test before indexing.
int entry_of(COLORREF value) {
  for (int i = 0; i < kColorTableSize; ++i) {
    if (kColorTable[i].value == value) return i;
  }
  return -1;
}

void free_shared() {
  Shared& s = shared();
  for (int i = 0; i < kColorTableSize; ++i) {
    // Entry 0's hollow brush is a stock object: it is never deleted.
    if (i != 0) Brush_Delete(&s.brush[i]);
    s.brush[i] = nullptr;
    s.name[i] = nullptr;
  }
  Strings_Free(&s.names);
}

// Must run inside the error frame of ColorList_Fill: an error halfway leaves a partial set, which
// that caller frees.
void make_shared() {
  Shared& s = shared();
  for (int i = 0; i < kColorTableSize; ++i) {
    s.name[i] = Strings_AllocId(&s.names, kColorTable[i].name_id);
    s.brush[i] = i == 0 ? static_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH))
                        : Brush_CreateSolid(kColorTable[i].value);
  }
}

// The row's drawing objects go back to the system whether drawing ends or an error unwinds.
struct RowObjects {
  HDC dc;
  HBRUSH background = nullptr;
  HPEN edge = nullptr;
  HGDIOBJ old_pen = nullptr;
  HGDIOBJ old_brush = nullptr;
  // The old objects go back first, because GDI does not delete a pen or brush that is still
  // selected into a device context.
  ~RowObjects() {
    if (old_pen != nullptr) SelectObject(dc, old_pen);
    if (old_brush != nullptr) SelectObject(dc, old_brush);
    Brush_Delete(&background);
    Pen_Delete(&edge);
  }
};

}  // namespace

// At most size - 1 characters are copied and the terminator is always written: with size 4,
// "Unknown Color" becomes "Unk".
void Color_GetName(COLORREF value, char* buffer, std::size_t size) {
  if (buffer == nullptr || size == 0) return;
  const int entry = entry_of(value);
  const std::string name = entry >= 0 ? String_Load(kColorTable[entry].name_id) : kUnknownColor;
  const std::size_t n = std::min(name.size(), size - 1);
  name.copy(buffer, n);
  buffer[n] = '\0';
}

void ColorList_Fill(HWND combo, int with_none) {
  Shared& s = shared();
  if (s.users++ == 0) {
    ErrorFrame frame;
    const ErrorCode code = frame.Run(make_shared);
    if (code != 0) {
      // Nothing half made stays behind for the next picker.
      --s.users;
      free_shared();
      ErrorLongJmp(code);
    }
  }
  for (int i = with_none ? 0 : 1; i < kColorTableSize; ++i) {
    // The value travels in the string parameter. An owner-drawn combo box without CBS_HASSTRINGS
    // keeps it as the item data that ColorList_DrawItem reads; with that style it would be taken
    // for a text pointer.
    SendMessage(combo, CB_ADDSTRING, 0, static_cast<LPARAM>(kColorTable[i].value));
  }
}

void ColorList_Release(HWND) {
  Shared& s = shared();
  // A surplus release is ignored; otherwise the unsigned count would wrap from 0 to 65535 and the
  // set would not be freed.
  if (s.users == 0) return;
  if (--s.users == 0) free_shared();
}

int ColorList_Users() { return shared().users; }

HBRUSH ColorList_Brush(int entry) {
  return entry >= 0 && entry < kColorTableSize ? shared().brush[entry] : nullptr;
}

const char* ColorList_Name(int entry) {
  return entry >= 0 && entry < kColorTableSize ? shared().name[entry] : nullptr;
}

void ColorList_DrawItem(const DRAWITEMSTRUCT* item) {
  if (item == nullptr) return;
  // An itemID of -1 means there is no item: entry stays -1, and no swatch or name is drawn. A
  // value missing from the table is shown as black.
  int entry = -1;
  if (item->itemID != static_cast<UINT>(-1)) {
    entry = entry_of(static_cast<COLORREF>(item->itemData));
    if (entry < 0) entry = kBlackEntry;
  }
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  const COLORREF background = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  HDC dc = item->hDC;
  RowObjects objects{dc};
  const RECT& r = item->rcItem;
  if (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
    objects.background = Brush_CreateSolid(background);
    FillRect(dc, &r, objects.background);
  }
  if (entry >= 0) {
    RECT s = r;
    // For a row (0, 0, 100, 20) the inset gives (2, 2, 98, 18): the swatch runs from x = 2 to 12
    // and the name starts at 19.
    InflateRect(&s, -2, -2);
    Shared& sh = shared();
    HBRUSH swatch = sh.brush[entry];
    HBRUSH made = nullptr;
    if (swatch == nullptr) {
      // Drawn outside any fill: a brush of its own for this row.
      made = entry == 0 ? nullptr : Brush_CreateSolid(kColorTable[entry].value);
      swatch = entry == 0 ? static_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH)) : made;
    }
    HGDIOBJ old_pen = SelectObject(dc, GetStockObject(BLACK_PEN));
    HGDIOBJ old_brush = SelectObject(dc, swatch);
    Rectangle(dc, s.left, s.top, s.left + kColorSwatchWidth, s.bottom);
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
    // The swatch is out of the device context by now. made is null when the shared brush was used,
    // so the shared one is not deleted here.
    Brush_Delete(&made);

    RECT text = s;
    text.left += kColorNameIndent;
    SetBkMode(dc, TRANSPARENT);
    COLORREF ink = Color(selected ? kColorWhite : kColorBlack);
    if (!IsWindowEnabled(item->hwndItem)) ink = GetSysColor(COLOR_GRAYTEXT);
    SetTextColor(dc, ink);
    const std::string name = sh.name[entry] != nullptr ? std::string(sh.name[entry])
                                                       : String_Load(kColorTable[entry].name_id);
    DrawText(dc, name.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOCLIP);
  }
  if (item->itemState & ODS_FOCUS) {
    DrawFocusRect(dc, &r);
  } else {
    // An outline in the background colour takes a previous focus rectangle away.
    objects.edge = Pen_Create(PS_SOLID, 1, background);
    objects.old_pen = SelectObject(dc, objects.edge);
    objects.old_brush = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
  }
}

// ---- The combo box superclass ----

namespace {
int combo_index = 0;

// The system's answer comes first and stands unless the edit part has the focus and a usable
// selection. Otherwise the text is cut at the selection's end: "Arial" with the end at 2 becomes
// "Ar", and if the list holds "AR" that spelling is returned, as the search ignores case.
LRESULT get_text(HWND combo, WPARAM wparam, LPARAM lparam) {
  const LRESULT length = SuperClass_WndProc(combo_index, combo, WM_GETTEXT, wparam, lparam);
  auto* buffer = reinterpret_cast<char*>(lparam);
  const auto size = static_cast<LONG_PTR>(wparam);
  HWND edit = GetWindow(combo, GW_CHILD);
  if (buffer == nullptr || size <= 0 || edit == nullptr || GetFocus() != edit) return length;
  DWORD start = 0;
  DWORD end_raw = 0;
  SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
              reinterpret_cast<LPARAM>(&end_raw));
  // The end is read as a signed 16-bit number, so a position above 32767 turns negative and the
  // full text is returned.
  const int end = static_cast<std::int16_t>(end_raw & 0xFFFF);
  if (start == 0 && size > GetWindowLongPtr(combo, GWLP_USERDATA)) return length;
  // Only the typed part before the caret is the answer, spelt as the list item it names.
  if (end < 0 || end > length) return length;
  buffer[end] = '\0';
  const LRESULT found = SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                    reinterpret_cast<LPARAM>(buffer));
  if (found != CB_ERR) {
    const LRESULT item_length = SendMessage(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(found), 0);
    // Strictly less than size, which leaves room for the terminator.
    if (item_length >= 0 && item_length < size) {
      SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(found), lparam);
    }
  }
  SetWindowText(combo, buffer);
  // Setting the text moves the caret to the start, so it is put back behind the typed part.
  SendMessage(edit, EM_SETSEL, static_cast<WPARAM>(end), end);
  // The size is remembered for the test above: after an answer for 80 bytes, a request with the
  // selection at 0 gets the full text if it offers more than 80, but is cut again at 80 or fewer.
  SetWindowLongPtr(combo, GWLP_USERDATA, size);
  return end;
}
}  // namespace

int ComboBox_RegisterSuper(const char* class_name) {
  combo_index =
      SuperClass_Register(class_name, Label(kLabelCombo), CS_GLOBALCLASS, 0, 0, ComboBox_SuperProc);
  return combo_index;
}

LRESULT ComboBox_SuperProc(HWND combo, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      // The class uses the window's user data for itself; 0 means no request has been shortened
      // yet.
      SetWindowLongPtr(combo, GWLP_USERDATA, 0);
      break;
    case WM_GETTEXT:
      return get_text(combo, wparam, lparam);
    default:
      break;
  }
  return SuperClass_WndProc(combo_index, combo, message, wparam, lparam);
}
