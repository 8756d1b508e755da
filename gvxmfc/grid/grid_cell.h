// The grid's cell, the record through which callers read or write several parts of a cell at
// once, and the two notification records: GridNotify (grid -> dialog) and GridDispInfo (cell
// editor or hosted control -> grid).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/mfc/wnd.h"
#include "platform/win/gdi_types.h"
#include "platform/win/nmhdr.h"

// Cell state bits.
constexpr UINT GVIS_FOCUSED = 0x01;
constexpr UINT GVIS_SELECTED = 0x02;
constexpr UINT GVIS_FRAMED = 0x04;
constexpr UINT GVIS_READONLY = 0x08;

// GridCellItem mask bits.
constexpr UINT GVIF_TEXT = 0x01;
constexpr UINT GVIF_IMAGE = 0x02;
constexpr UINT GVIF_PARAM = 0x04;
constexpr UINT GVIF_STATE = 0x08;
constexpr UINT GVIF_BKCLR = 0x10;
constexpr UINT GVIF_FGCLR = 0x20;
constexpr UINT GVIF_FORMAT = 0x40;
constexpr UINT GVIF_FONT = 0x80;

// Kinds of control a cell hosts. While an in-place edit is open its window is recorded with kind
// none: the grid never owns an edit.
constexpr UINT GVCK_NONE = 0;
constexpr UINT GVCK_CHECKBOX = 1;
constexpr UINT GVCK_LIST = 2;
constexpr UINT GVCK_BITMAPBUTTON = 3;

// A cell colour holding this marker takes the grid's colour.
constexpr COLORREF kGridDefaultColor = 0xFF000000;

// Notification codes the grid sends its owner (or parent) in a GridNotify.
constexpr UINT GVN_FOCUSLEAVING = static_cast<UINT>(-100);  // the old focus cell; before a control
constexpr UINT GVN_CHANGED = static_cast<UINT>(-101);       // a cell's content changed
constexpr UINT GVN_BEGINCHANGE = static_cast<UINT>(-105);   // before an edit, Delete, cut, paste
constexpr UINT GVN_ENDCHANGE = static_cast<UINT>(-106);     // after Delete, cut, paste; edit closed
constexpr UINT GVN_CLICKED = static_cast<UINT>(-108);       // after a left-button release
constexpr UINT GVN_HOTTRACK = static_cast<UINT>(-121);      // the cell under the pointer
constexpr UINT GVN_FOCUSED = static_cast<UINT>(-151);       // a new valid focus cell

// Control ids of what lives inside a grid.
constexpr UINT kGridEditId = 8;  // the in-place edit and hosted bitmap buttons
constexpr UINT kGridCheckBoxId = 1004;

// The choices a cell offers: the grid edits such a cell with a drop-down list. `style` is
// CBS_DROPDOWNLIST (one of the items) or CBS_DROPDOWN (an item or typed text).
struct GridCellOptions {
  std::vector<std::string> items;
  DWORD style;
};

class CGridCell : public CObject {
 public:
  CWnd* control = nullptr;
  UINT state = 0;
  UINT format = 0;
  std::string text;
  int image = -1;
  COLORREF bk_color = kGridDefaultColor;
  COLORREF fg_color = kGridDefaultColor;
  LOGFONT font{};
  std::uint32_t data = 0;
  UINT control_kind = GVCK_NONE;
  std::shared_ptr<const GridCellOptions> options;  // none: the column's, else the text editor
};

struct GridCellItem {
  int row = 0;
  int col = 0;
  UINT mask = 0;
  UINT state = 0;
  UINT format = 0;
  std::string text;
  int image = -1;
  COLORREF bk_color = kGridDefaultColor;
  COLORREF fg_color = kGridDefaultColor;
  std::uint32_t data = 0;
  LOGFONT font{};
};

struct GridNotify {
  NMHDR hdr;
  int row;
  int col;
};

// Sent by the in-place edit (-106 when it closes) and the hosted controls (-101 after a toggle or
// an action). Senders fill the handle, id, code, row, column, mask 5, the control's text and, in
// `item.data`, the key that ended an edit (0 when none).
struct GridDispInfo {
  NMHDR hdr;
  GridCellItem item;
};
