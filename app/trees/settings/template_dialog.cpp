// The tree templates dialog: lists the templates offered for the view's kind and applies the
// chosen one to the view's property set as one undoable step.
#include <string>
#include <vector>

#include "app/store/undo_steps.h"
#include "app/trees/settings/settings_internal.h"
#include "app/trees/settings/template_file.h"
#include "platform/win/dialog.h"
#include "platform/win/list_box.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/message_boxes.h"

namespace {

constexpr std::uint16_t kTemplateDlgTag = 0x5454;
constexpr int kUndoOpTemplate = 94;
constexpr int kIdList = 1000;
constexpr int kIdApply = 1001;
constexpr unsigned kMsgNoTemplates = 27665;
constexpr unsigned kMsgBadTemplate = 27666;

// The entries of the dialog that is up (one at a time): each list item's data is its index
// here, so the file applied is the one that was listed.
std::vector<TemplateEntry> listed;

void fill_list(HWND dialog, ViewDlgRec* r) {
  listed = Template_List(Template_Folder(), r->kindMask);
  HWND list = GetDlgItem(dialog, kIdList);
  for (std::size_t i = 0; i < listed.size(); ++i) {
    const auto at =
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(listed[i].name.c_str()));
    SendMessage(list, LB_SETITEMDATA, WPARAM(at), LPARAM(i));
  }
  Settings_Enable(dialog, kIdApply, false);
  r->selected = -1;
}

// Reads and checks the chosen file before anything changes; a file that fails changes nothing.
bool apply(HWND dialog, ViewDlgRec* r) {
  HWND list = GetDlgItem(dialog, kIdList);
  const auto at = SendMessage(list, LB_GETCURSEL, 0, 0);
  if (at < 0) return false;
  const auto index = std::size_t(SendMessage(list, LB_GETITEMDATA, WPARAM(at), 0));
  if (index >= listed.size()) return false;
  const TemplateEntry& entry = listed[index];
  TemplateFile tmpl;
  if (Template_Read(entry.path, &tmpl) != kTemplateOk) {
    MsgBox_StringId(dialog, kMsgBadTemplate, MB_OK | MB_ICONEXCLAMATION, entry.name.c_str());
    return false;
  }
  Settings_BeginUndo(r, kUndoOpTemplate);
  Template_Apply(Settings_File(r), r->props, r->kindMask, tmpl, Template_Folder());
  return true;
}

LRESULT template_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    ViewDlgRec* r = Settings_Attach(dialog, lparam, kTemplateDlgTag);
    if (r != nullptr) {
      fill_list(dialog, r);
      if (listed.empty()) MsgBox_StringId(dialog, kMsgNoTemplates, MB_OK | MB_ICONEXCLAMATION);
    }
    return TRUE;
  }
  ViewDlgRec* r = Settings_Record(dialog);
  if (message == WM_COMMAND && r != nullptr) {
    const int id = LOWORD(wparam);
    const int notification = HIWORD(wparam);
    if (id == kIdList && notification == LBN_SELCHANGE) {
      r->selected = int(SendDlgItemMessage(dialog, kIdList, LB_GETCURSEL, 0, 0));
      Settings_Enable(dialog, kIdApply, r->selected >= 0);
      return 0;
    }
    if ((id == kIdList && notification == LBN_DBLCLK) || id == kIdApply) {
      if (apply(dialog, r)) Dialog_End(dialog, 1);
      return 0;
    }
    if (id == IDCANCEL) {
      Dialog_End(dialog, 0);
      return 0;
    }
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

}  // namespace

int TreeTemplate_Dialog(HWND parent, StyleSet props, int kind, FrameDoc* holder) {
  ViewDlgRec record = Settings_MakeRecord(parent, props, 0, holder);
  record.kind = kind;
  record.kindMask = Template_KindMask(kind);
  record.selected = -1;
  const int result = Settings_Box("GVXDlgTreeTemplate", parent, template_proc, &record);
  listed.clear();
  return result == 1 ? 1 : 0;
}
