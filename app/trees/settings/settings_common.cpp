/*
 * Carries a settings dialog's record from the caller to the window procedure and gives the
 * procedure its access to stored values and controls. The caller makes the record, Settings_Box()
 * passes its address as the dialog parameter, Settings_Attach() keeps that address in the window
 * at WM_INITDIALOG, and Settings_Record() fetches it for later messages. Values travel through the
 * record's holder to the family file; without a file, reads give 0 and writes do nothing. An OK
 * starts the undo step before it sets values.
 */
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "app/names/style_access.h"
#include "app/shell/controls/bm_button.h"
#include "app/shell/controls/color_list.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/undo_steps.h"
#include "app/trees/settings/settings_internal.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_state.h"
#include "app/views/window/view_window.h"
#include "platform/usage/usage.h"
#include "platform/win/button.h"
#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/message_boxes.h"

std::string Settings_ColorName(std::uint32_t color) {
  // The buffer starts zeroed, so the result is an empty string if no name is written.
  char name[64] = {};
  Color_GetName(COLORREF(color), name, sizeof name);
  return name;
}

ViewDlgRec Settings_MakeRecord(HWND parent, StyleSet props, int style_set, FrameDoc* holder) {
  // Fields not set below start at zero, among them the limits and the edited mark that a dialog
  // fills in later. The record borrows the holder and the view and owns neither.
  ViewDlgRec record{};
  record.tag = kViewDlgTag;
  record.holder = holder;
  record.props = props;
  record.styleSet = static_cast<std::uint16_t>(style_set);
  record.view = parent != nullptr ? View_GetState(parent) : nullptr;
  return record;
}

FamilyFile* Settings_File(const ViewDlgRec* record) {
  return record->holder != nullptr ? record->holder->file : nullptr;
}

std::uint32_t Settings_Get(const ViewDlgRec* record, StyleKey key) {
  FamilyFile* file = Settings_File(record);
  // A 0 can be a stored 0 or the lack of a file; callers cannot tell them apart.
  return file != nullptr ? Style_GetValue(file, record->props, 0, 0, key) : 0;
}

void Settings_Set(const ViewDlgRec* record, StyleKey key, std::uint32_t value) {
  if (FamilyFile* file = Settings_File(record)) {
    Style_SetValue(file, record->props, 0, 0, key, value, 0);
  }
}

void Settings_BeginUndo(const ViewDlgRec* record, int op) { Undo_Begin(Settings_File(record), op); }

int Settings_Box(const char* name, HWND parent, WNDPROC procedure, ViewDlgRec* record) {
  // Only the address is passed, so the record must outlive the box.
  return static_cast<int>(
      GvxDlg_Box(name, parent, procedure, nullptr, reinterpret_cast<LPARAM>(record)));
}

// The tag and window are overwritten on each attach, so one record can serve several boxes in
// turn. With no record nothing is stored and the caller gets null.
ViewDlgRec* Settings_Attach(HWND dialog, LPARAM lparam, std::uint16_t tag) {
  auto* record = reinterpret_cast<ViewDlgRec*>(lparam);
  if (record == nullptr) return nullptr;
  record->tag = tag;
  record->dialog = dialog;
  SetWindowLongPtr(dialog, kGvxDlgUserOffset, lparam);
  return record;
}

// Messages can arrive before WM_INITDIALOG has stored the record, so a procedure must check the
// result for null.
ViewDlgRec* Settings_Record(HWND dialog) {
  return reinterpret_cast<ViewDlgRec*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset));
}

bool Settings_IsOn(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  // Testing the checked bit makes the third, indeterminate state count as off.
  return item != nullptr && (SendMessage(item, BM_GETCHECK, 0, 0) & BST_CHECKED) != 0;
}

void Settings_SetOn(HWND dialog, int id, bool on) {
  if (HWND item = GetDlgItem(dialog, id)) {
    SendMessage(item, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
  }
}

void Settings_Enable(HWND dialog, int id, bool enabled) {
  if (HWND item = GetDlgItem(dialog, id)) EnableWindow(item, enabled ? TRUE : FALSE);
}

void Settings_PickOne(HWND dialog, int first, int last, int on) {
  // An `on` outside first..last releases all the buttons.
  for (int id = first; id <= last; ++id) Settings_SetOn(dialog, id, id == on);
}

int Settings_WhichOn(HWND dialog, int first, int last) {
  for (int id = first; id <= last; ++id) {
    // The result counts from first: with first 100 and button 102 down it is 2. If several are
    // down, the lowest wins.
    if (Settings_IsOn(dialog, id)) return id - first;
  }
  return -1;
}

void Settings_CaptionPictures(HWND dialog, int first, const char* const* names, int count) {
  for (int i = 0; i < count; ++i) {
    HWND button = GetDlgItem(dialog, first + i);
    // A missing button is skipped but keeps its place, so the later names still match their
    // buttons. The names array must hold count entries.
    if (button == nullptr) continue;
    HDC dc = GetDC(button);
    BmButton_CreateBitmaps(button, dc, names[i]);
    ReleaseDC(button, dc);
  }
}

void Settings_UsageOnOff(const char* item, bool on) {
  Aq_record_group_add(item, on ? "On" : "Off");
}

bool Settings_ReadWhole(HWND dialog, int id, std::int32_t* value) {
  char text[16] = {};
  GetDlgItemText(dialog, id, text, sizeof text);
  // strtol would accept leading blanks and signs; requiring a digit first rejects those and the
  // empty field. Leading zeros pass, so "007" reads as 7.
  if (text[0] < '0' || text[0] > '9') return false;
  // strtol sets errno on overflow but does not clear it, so an old error would otherwise refuse a
  // good number.
  errno = 0;
  char* end = nullptr;
  const long number = std::strtol(text, &end, 10);
  // "12a" stops at the letter and is refused. 2147483648 fails through errno where long has 32
  // bits and through the INT_MAX test where it has 64. The caller's value is written only on
  // success.
  if (*end != '\0' || errno != 0 || number > INT_MAX) return false;
  *value = static_cast<std::int32_t>(number);
  return true;
}

void Settings_RefuseNumber(HWND dialog, int id, int minimum, int maximum) {
  MsgBox_StringId(dialog, kMsgNumberRange, MB_OK | MB_ICONEXCLAMATION, minimum, maximum);
  // The focus is set after the message closes, because the message box takes it while open.
  SetFocus(GetDlgItem(dialog, id));
}
