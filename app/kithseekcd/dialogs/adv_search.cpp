/*
 * Asks for the texts of a search by fields and hands them to the CD search engine through the
 * viewer's record. AdvSrch_Box counts the searchable fields, picks the plain or the drop-down
 * template and passes the record along; both dialog procedures lead into common_proc. The first
 * message stores the record in the window's user data, where the later handlers find it. The rows
 * themselves live in the record's index, so a field chosen in a combo box changes the engine's row
 * at once, while the typed texts reach it only when Start Search checks them. Fields and texts are
 * remembered between runs.
 */
#include "app/kithseekcd/dialogs/adv_search.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/archivedb/adb_query.h"
#include "app/kithseekcd/engine/cd_identity.h"
#include "app/kithseekcd/engine/ks_db.h"
#include "app/kithseekcd/engine/srch_entry.h"
#include "platform/win/combo_box.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/ini.h"
#include "wrapper/message_boxes.h"

const char kAdvSrchTemplate[] = "GVXDlgAdvSrchVU";
const char kAdvSrchDropDownTemplate[] = "GVXDlgAdvSrchDropDownVU";

namespace {

// Bounds both the count in AdvSrch_FieldCount and the type array in init_drop_down, so the array
// cannot be overrun however many fields the index describes.
constexpr int kMaxFields = 256;

// Usable only after keep_record has stored the pointer during WM_INITDIALOG.
KsViewRecord* record_of(HWND dialog) {
  return reinterpret_cast<KsViewRecord*>(GetWindowLongPtr(dialog, DWL_USER));
}

// Control ids advance by two per row, so row 3 has its edit at kAdvSrchFirstEdit + 6. In the
// drop-down template the "label" of a row after the first is a combo box.
int edit_of(int row) { return kAdvSrchFirstEdit + 2 * row; }
int label_of(int row) { return kAdvSrchFirstLabel + 2 * row; }

// Types 0x10000 to 0x1FFFF, both ends included, take the name limit; every other type takes the
// general text limit.
int limit_of(std::uint32_t type) {
  return type >= 0x10000u && type <= 0x1FFFFu ? kAdvSrchNameLimit : kAdvSrchTextLimit;
}

// The edit of a row limited by its field type and filled with the text remembered for that type;
// a remembered text longer than the edit takes is not put in.
void fill_edit(HWND dialog, AdbIndex* index, int row) {
  const std::uint32_t type = AdvSearch_RowType(index, row);
  const int limit = limit_of(type);
  SendDlgItemMessage(dialog, edit_of(row), EM_LIMITTEXT, static_cast<WPARAM>(limit), 0);
  char text[kAdbRowTextMax + 1] = {};
  if (AdvSearch_LoadField(type, text, sizeof text) &&
      static_cast<int>(std::strlen(text)) <= limit) {
    SetDlgItemText(dialog, edit_of(row), text);
  }
}

// Must come first in both initialisers, since they fetch the record back through record_of.
void keep_record(HWND dialog, LPARAM lparam) {
  SetWindowLongPtr(dialog, DWL_USER, lparam);
  const KsViewRecord* record = reinterpret_cast<KsViewRecord*>(lparam);
  // The CD's title as its entries name it, else as the viewer's window shows it.
  SetDlgItemText(dialog, kAdvSrchCdTitle,
                 record->cdTitle[0] != 0 ? record->cdTitle : record->windowTitleText);
}

void init_plain(HWND dialog, LPARAM lparam) {
  keep_record(dialog, lparam);
  KsViewRecord* record = record_of(dialog);
  const int rows = AdvSearch_RowCount(record->db);
  // Only rows the index really has are labelled, filled and shown; the others stay as the template
  // made them.
  for (int r = 0; r < rows && r < kAdvSrchRows; ++r) {
    const AdvSearchRow* row = AdvSearch_Row(record->db, r);
    SetDlgItemText(dialog, label_of(r), row != nullptr ? row->field.name : "");
    ShowWindow(GetDlgItem(dialog, label_of(r)), SW_SHOW);
    fill_edit(dialog, record->db, r);
    ShowWindow(GetDlgItem(dialog, edit_of(r)), SW_SHOW);
  }
}

void init_drop_down(HWND dialog, LPARAM lparam) {
  keep_record(dialog, lparam);
  KsViewRecord* record = record_of(dialog);
  AdbIndex* index = record->db;
  const int count = AdvSrch_FieldCount(record);
  const int rows = std::min(AdvSearch_RowCount(index), kAdvSrchRows);
  std::uint32_t types[kMaxFields] = {};
  for (int d = 0; d < count; ++d) types[d] = AdbIndex_SearchField(index, d)->type;
  std::uint32_t remembered[kAdvSrchRows] = {};
  for (int r = 0; r < rows; ++r) {
    const std::string key = "BDBSRCHFIELDTYPE" + std::to_string(r);
    // A missing key gives -1, stored as 0xFFFFFFFF. Unless a field has that very type,
    // AdvSrch_OrderRows finds no match and places nothing for this row.
    remembered[r] = static_cast<std::uint32_t>(Ini_GetLong("ADVSRCH", key.c_str(), -1));
  }
  int order[kAdvSrchRows];
  AdvSrch_OrderRows(remembered, rows, types, count, order);
  for (int r = 0; r < rows; ++r) {
    // The row gets its descriptor before fill_edit runs, because fill_edit asks for the row's type
    // to choose the limit and the remembered text.
    AdbField_Copy(AdbIndex_SearchField(index, order[r]), AdvSearch_Row(index, r));
    if (r == 0) {
      SetDlgItemText(dialog, label_of(0), AdvSearch_Row(index, 0)->field.name);
    } else {
      // Field 0 is left out of the combo boxes, so field d stands at list position d - 1. Both the
      // selection set below and field_chosen depend on this shift.
      for (int d = 1; d < count; ++d) {
        SendDlgItemMessage(dialog, label_of(r), CB_ADDSTRING, 0,
                           reinterpret_cast<LPARAM>(AdbIndex_SearchField(index, d)->name));
      }
      SendDlgItemMessage(dialog, label_of(r), CB_SETCURSEL, static_cast<WPARAM>(order[r] - 1), 0);
    }
    fill_edit(dialog, index, r);
  }
}

// A field chosen in a row's combo box (rows 1 to 4): the row takes that field's descriptor.
void field_chosen(HWND dialog, int row) {
  KsViewRecord* record = record_of(dialog);
  const auto selected =
      static_cast<int>(SendDlgItemMessage(dialog, label_of(row), CB_GETCURSEL, 0, 0));
  const AdbFieldDesc* field = AdbIndex_SearchField(record->db, selected + 1);
  // With nothing selected CB_GETCURSEL gives -1, which the shift turns into field 0; testing the
  // selection itself keeps that field from being copied into the row.
  if (selected < 0 || field == nullptr) return;
  AdbField_Copy(field, AdvSearch_Row(record->db, row));
}

// Start Search. True when a search is set up in the engine and the dialog may end.
bool start_search(HWND dialog, bool drop_down) {
  KsViewRecord* record = record_of(dialog);
  AdbIndex* index = record->db;
  char volume[kKsVolumeSize] = {};
  if (!KsCd_VolumeName(record->cdPath, volume)) {
    MsgBox_StringId(dialog, kAdvSrchCdGone, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  KsDb_ClearAdvTexts(record->hwnd, index);
  KsDb_BeginQuery(record->hwnd, index);
  const int rows = std::min(AdvSearch_RowCount(index), kAdvSrchRows);
  bool entered = false;
  char first[kSrchRowTextSize] = {};
  for (int r = 0; r < rows; ++r) {
    char buffer[kSrchRowTextSize] = {};
    GetDlgItemText(dialog, edit_of(r), buffer, kAdbRowTextMax + 1);
    char* text = buffer;
    // The check receives the address of the pointer and may change it, so the code below reads the
    // text through it and not through buffer. An accepted text is written back to the edit, so the
    // user sees what is searched for.
    const bool checked = SrchEntry_CheckRow(dialog, index, &text, r);
    if (checked) SetDlgItemText(dialog, edit_of(r), text);
    if (!checked || !SrchEntry_SetRowText(record, r, text)) {
      SetFocus(GetDlgItem(dialog, edit_of(r)));
      return false;
    }
    if (text[0] != 0) entered = true;
    if (r == 0) std::snprintf(first, sizeof first, "%s", text);
  }
  if (!entered) {
    MsgBox_Warning(dialog, kAdvSrchAllEmpty);
    return false;
  }
  // A rejected query is not final: the user is asked, and Yes overrides the rejection by setting
  // the state to complete. Any other answer returns to the dialog.
  if (KsDb_CheckAdvEmpty(record->hwnd, index) == kAdbQueryRejected) {
    if (MsgBox_StringId(dialog, kAdvSrchAllFields, MB_YESNO | MB_ICONQUESTION) != IDYES) {
      return false;
    }
    AdbQuery_SetState(index, kAdbQueryComplete);
  }
  // Reached only when the search goes ahead, so an attempt refused above does not replace the
  // remembered fields.
  AdvSearch_ResetFields();
  AdvSearch_SaveFields(index);
  std::snprintf(record->queryTitle, sizeof record->queryTitle, "%s", drop_down ? "" : first);
  return true;
}

LRESULT common_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, bool drop_down) {
  if (message == WM_INITDIALOG) {
    if (drop_down) {
      init_drop_down(dialog, lparam);
    } else {
      init_plain(dialog, lparam);
    }
    return 0;
  }
  if (message == WM_COMMAND) {
    const int id = LOWORD(wparam);
    const int code = HIWORD(wparam);
    if (id == IDOK) {
      if (code != 0 || start_search(dialog, drop_down)) Dialog_End(dialog, 1);
      return 0;
    }
    if (id == IDCANCEL) {
      Dialog_End(dialog, 0);
      return 0;
    }
    // The combo boxes lie at even distances from the first label: distance 6 is row 3. The strict
    // lower bound excludes row 0, whose field is fixed text.
    if (drop_down && (code == CBN_SELCHANGE || code == CBN_DBLCLK) && id > kAdvSrchFirstLabel &&
        id < kAdvSrchFirstLabel + 2 * kAdvSrchRows && (id - kAdvSrchFirstLabel) % 2 == 0) {
      field_chosen(dialog, (id - kAdvSrchFirstLabel) / 2);
      return 0;
    }
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

}  // namespace

// Starts from the natural order and moves each remembered field to its row, pushing the ones
// between down by one. With five rows and field 3 remembered for row 1, 0 1 2 3 4 becomes 0 3 1 2
// 4. A field from beyond the rows, say 7, gives 0 7 1 2 3 and the last entry drops out. A type
// that no field has leaves its row alone.
void AdvSrch_OrderRows(const std::uint32_t* remembered, int rows, const std::uint32_t* types,
                       int count, int order[kAdvSrchRows]) {
  for (int k = 0; k < kAdvSrchRows; ++k) order[k] = k;
  for (int r = 0; r < rows && r < kAdvSrchRows; ++r) {
    int d = -1;
    for (int k = 0; k < count; ++k) {
      if (types[k] == remembered[r]) {
        d = k;
        break;
      }
    }
    if (d < 0) continue;
    int p = -1;
    for (int k = 0; k < kAdvSrchRows; ++k) {
      if (order[k] == d) {
        p = k;
        break;
      }
    }
    // A field already placed in an earlier row (p < r) moves nothing and is simply written again,
    // so a type remembered twice appears in both rows.
    if (p > r) {
      for (int k = p; k > r; --k) order[k] = order[k - 1];
    } else if (p < 0) {
      for (int k = kAdvSrchRows - 1; k > r; --k) order[k] = order[k - 1];
    }
    order[r] = d;
  }
}

// Relies on the descriptors being numbered without gaps: the first null ends the count.
int AdvSrch_FieldCount(const KsViewRecord* record) {
  int count = 0;
  while (count < kMaxFields && AdbIndex_SearchField(record->db, count) != nullptr) ++count;
  return count;
}

LRESULT AdvSrch_PlainProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  return common_proc(dialog, message, wparam, lparam, false);
}

LRESULT AdvSrch_DropDownProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  return common_proc(dialog, message, wparam, lparam, true);
}

// The dialog keeps only the pointer, so the record must outlive the call. Any result other than 1,
// Cancel included, is answered as 0.
int AdvSrch_Box(KsViewRecord* record, HWND parent) {
  const bool drop_down = AdvSrch_FieldCount(record) >= kAdvSrchDropDownFrom;
  return GvxDlg_Box(drop_down ? kAdvSrchDropDownTemplate : kAdvSrchTemplate, parent,
                    drop_down ? AdvSrch_DropDownProc : AdvSrch_PlainProc, nullptr,
                    reinterpret_cast<LPARAM>(record)) == 1
             ? 1
             : 0;
}
