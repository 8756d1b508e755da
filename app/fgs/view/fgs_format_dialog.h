// The family group sheet's format dialog: whether each person's detail sections begin on a new
// page (item 144 of the sheet's settings, which page splitting reads). The views' Format command
// reaches it through the format dispatcher for the sheet's style set (4).
#pragma once

#include <cstdint>

#include "app/names/style_set.h"
#include "platform/win/types.h"

struct FrameDoc;

constexpr std::uint16_t kFgsFmtDlgTag = 0x4646;
constexpr int kIdcFgsNewPagePerPerson = 101;
// The undo step of the dialog's OK.
constexpr int kUndoOpFgsFormat = 57;

// The record the dialog works on.
struct FgsFmtDlgRecord {
  FrameDoc* fileHolder;  // the view owner, whose family file holds the settings
  std::uint16_t tag;     // kFgsFmtDlgTag once the dialog opened
  std::uint16_t styleSet;
  StyleSet scope;  // the property set of the view whose settings are edited
  HWND dialog;
  std::int32_t initialValue;
};

// 1 when OK stored a value other than the one the dialog opened with, else 0.
int FgsFmtDlg_Box(HWND parent, StyleSet scope, int style_set, FrameDoc* file_holder);
LRESULT FgsFmtDlg_Proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
// Registers the dialog with the views' format dispatcher for style set 4.
void FgsFmtDlg_Register();
