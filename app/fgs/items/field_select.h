// The field selection dialogs: the items a chart or report can show on the left, the items it
// shows on the right, buttons to move items across, reorder and format them. Every change is
// written to the view's property set at once, inside one undoable step (21) that Cancel rolls
// back; the calendar has a dialog of its own for its period, name options and event kinds.
// Only one field selection dialog is open at a time (its lists are module state).
#pragma once

#include <cstdint>

#include "app/names/style_set.h"
#include "platform/win/gdi_types.h"
#include "platform/win/messages.h"
#include "platform/win/types.h"

struct FamilyFile;

constexpr int kUndoOpItemsToInclude = 21;
constexpr std::uint16_t kFieldSelTag = 0x4653;  // "SF"
// The include limits: 100 items in the list report's set, 50 elsewhere.
constexpr int kFieldSelLimitList = 100;
constexpr int kFieldSelLimit = 50;
// Room in the included index array: stored lists longer than this are not read.
constexpr int kFieldSelRoomList = 200;
constexpr int kFieldSelRoom = 100;

// Control ids of GVXDlgFieldSel.
enum FieldSelControl : int {
  kFieldSelAvailable = 1000,
  kFieldSelIncluded = 1001,
  kFieldSelListCaption = 1003,
  kFieldSelAdd = 1004,
  kFieldSelRemove = 1006,
  kFieldSelRemoveAll = 1008,
  kFieldSelFont = 1010,
  kFieldSelOptions = 1018,
  kFieldSelMoveUp = 1020,
  kFieldSelMoveDown = 1021,
  kFieldSelHelpRef = 7501,
};

// Messages of the dialogs.
constexpr unsigned kStrFieldSelChartLimit = 2164;
constexpr unsigned kStrFieldSelReportLimit = 2165;
constexpr unsigned kStrFieldSelOnMap = 2481;
constexpr unsigned kStrFieldSelEmpty = 2588;
constexpr unsigned kStrFieldSelEmptySheet = 2589;
constexpr unsigned kStrFieldSelIndent = 15757;

struct FieldSelRecord {
  FamilyFile** file = nullptr;
  StyleSet set = 0;
  std::uint16_t setNumber = 0;
  HDC dc = nullptr;
  std::uint16_t tag = 0;
  HWND dialog = nullptr;
  int fontSize = 0;    // the view's font-size override, handed to the text format dialog
  int noFont = 0;      // sets 8, 9 and 50: no Font button
  int fixedOrder = 0;  // set 50: no moving
  std::uint32_t requestValue = 0;
};

// Runs the set's dialog: non-zero when the family file holds changes (the caller rebuilds the
// view), 0 after Cancel or for a set that has none.
int FieldSel_Box(HWND parent, StyleSet set, int set_number, FamilyFile** file, HDC dc,
                 int font_size, std::uint32_t request_value);
// The template's identifier-table index for the set, 0 for none.
int FieldSel_Template(int set_number);
// The field code at position n of the open dialog's available list (0 past its end).
std::uint32_t FieldSel_FieldAt(int n);

LRESULT FieldSel_Proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT FieldSelCal_Proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// The dialog's description of a set: its item list resource, captions, help context, label form
// and whether the file's own facts (and their variants) are offered. Resource 0: no dialog.
struct FieldSelSetRow {
  unsigned resource;
  unsigned caption;
  unsigned listCaption;  // 0: the template's
  unsigned long help;    // 0: the template's
  int labelForm;
  bool userFacts;
  bool variants;
};
FieldSelSetRow FieldSel_SetRow(FamilyFile* file, int set_number);

// The default column width of a built-in field, in hundredths of an inch (user-defined facts: 100).
unsigned FieldSel_ColumnWidth(unsigned field_code);

// The Font button's text format dialog lives with the books, above this layer; the program's
// start-up puts it here. It answers non-zero when the text format changed. Unset: no Font button.
struct FieldSelFontRequest {
  StyleSet set;
  FamilyFile** file;
  int setNumber;
  HDC dc;
  const int* positions;  // the selected included items, 0-based
  int count;
  int fontSize;
};
using FieldSelFontDialog = int (*)(HWND parent, const FieldSelFontRequest& request);
void FieldSel_SetFontDialog(FieldSelFontDialog dialog);

struct FrameDoc;
// View command 290 (Contents > Items to Include) on a chart or report view: the set's dialog
// over the view's property set, with the view's font-size override. Non-zero: rebuild the view.
int FieldSel_ViewCommand(HWND view, StyleSet set, int set_number, FrameDoc* doc, int kind);
