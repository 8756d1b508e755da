// Paste Special: the rows of the paste table the clipboard offers, one chosen by the user. The
// dialog lists the rows by their display names and shows the chosen row's result text; an
// object's row may be shown as its icon.
#include <vector>

#include "app/scrapbook/clip_board.h"
#include "app/store/undo_steps.h"
#include "platform/win/button.h"
#include "platform/win/clipboard.h"
#include "platform/win/cursor.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/list_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/instance.h"
#include "wrapper/message_boxes.h"

namespace {

constexpr int kPasteList = 1000;
constexpr int kPasteResult = 1001;
constexpr int kPasteAsIcon = 1002;
constexpr INT_PTR kClipboardChanged = -2;

struct PasteSpecialRecord {
  ClipDataObject* data = nullptr;
  std::vector<int> rows;  // the table rows listed, in list order
  int chosen = -1;
  bool as_icon = false;
  DWORD sequence = 0;
};
PasteSpecialRecord* g_open = nullptr;

// The clipboard's contents as the dialog opened with, to tell a change under it.
DWORD clipboard_sequence() {
  DWORD n = 0;
  if (OpenClipboard(GlobalWnd())) {
    for (UINT f = EnumClipboardFormats(0); f != 0; f = EnumClipboardFormats(f)) n = n * 31 + f;
    n = n * 31 + static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(GetClipboardOwner()));
    CloseClipboard();
  }
  return n;
}

void show_choice(HWND dialog) {
  const LRESULT index = SendDlgItemMessage(dialog, kPasteList, LB_GETCURSEL, 0, 0);
  const auto& table = Ole_PasteTable();
  if (index < 0 || static_cast<std::size_t>(index) >= g_open->rows.size()) return;
  const PasteEntry& entry = table[static_cast<std::size_t>(g_open->rows[index])];
  SetDlgItemText(dialog, kPasteResult, entry.result_text.c_str());
  EnableWindow(GetDlgItem(dialog, kPasteAsIcon), (entry.flags & 2) != 0);
}

void init(HWND dialog, PasteSpecialRecord* record) {
  g_open = record;
  const auto& table = Ole_PasteTable();
  for (int row = 0; row < static_cast<int>(table.size()); ++row) {
    if (!record->data->Offers(table[static_cast<std::size_t>(row)].format)) continue;
    record->rows.push_back(row);
    SendDlgItemMessage(
        dialog, kPasteList, LB_ADDSTRING, 0,
        reinterpret_cast<LPARAM>(table[static_cast<std::size_t>(row)].display_name.c_str()));
  }
  SendDlgItemMessage(dialog, kPasteList, LB_SETCURSEL, 0, 0);
  show_choice(dialog);
}

LRESULT paste_special_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      init(dialog, reinterpret_cast<PasteSpecialRecord*>(lparam));
      return 0;
    case WM_COMMAND:
      if (LOWORD(wparam) == kPasteList && HIWORD(wparam) == LBN_SELCHANGE) {
        show_choice(dialog);
        return 0;
      }
      if (LOWORD(wparam) == IDOK && g_open != nullptr) {
        if (clipboard_sequence() != g_open->sequence) {
          Dialog_End(dialog, kClipboardChanged);
          return 0;
        }
        const LRESULT index = SendDlgItemMessage(dialog, kPasteList, LB_GETCURSEL, 0, 0);
        g_open->chosen = index >= 0 && static_cast<std::size_t>(index) < g_open->rows.size()
                             ? g_open->rows[static_cast<std::size_t>(index)]
                             : kPasteEntryCount;
        g_open->as_icon = IsDlgButtonChecked(dialog, kPasteAsIcon) == BST_CHECKED;
        Dialog_End(dialog, IDOK);
        return 0;
      }
      if (LOWORD(wparam) == IDCANCEL) {
        Dialog_End(dialog, IDCANCEL);
        return 0;
      }
      break;
    default:
      break;
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

}  // namespace

std::uint32_t Ole_PasteSpecial(FamilyFile* file, std::uint32_t attachment, HWND owner) {
  std::unique_ptr<ClipDataObject> data = Ole_GetClipboard();
  if (Ole_FindPasteEntry(data.get()) < 0) {
    MsgBox_StringId(owner, kStrClipNothing, MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  PasteSpecialRecord record;
  record.data = data.get();
  record.sequence = clipboard_sequence();
  PasteSpecialRecord* outer = g_open;
  const INT_PTR answer = GvxDlg_Box("GVXDlgPasteSpecial", owner, paste_special_proc, nullptr,
                                    reinterpret_cast<LPARAM>(&record));
  g_open = outer;
  if (answer == kClipboardChanged) {
    MsgBox_StringId(owner, kStrClipChanged, MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  if (answer != IDOK) return 0;
  if (record.chosen < 0 || record.chosen >= kPasteEntryCount) {
    MsgBox_StringId(owner, kStrClipNothing, MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  Undo_Begin(file, kUndoOpPasteSpecial);
  const std::uint32_t result =
      Ole_PasteFromData(file, attachment, data.get(), record.chosen, record.as_icon, nullptr);
  SetCursor(old);
  return result;
}
