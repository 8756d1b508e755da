// The library's exports. Each runs one dialog modally on the caller's thread in the library's
// module state, with the same steps: wrap the caller's parent window in a window object, make
// the dialog on the stack, hand it the caller's record, run it, copy the results back (ordinary
// dialogs on OK, wizards whatever the end), let go of the parent, and map the result.
#include <cstring>

#include "gvxmfc/dataentry/data_entry_dlg.h"
#include "gvxmfc/frame/gvxmfc_app.h"
#include "gvxmfc/gvxmfc.h"
#include "gvxmfc/merge/likely_matches_dlg.h"
#include "gvxmfc/prefs/preference_sheet.h"
#include "gvxmfc/toolbar/custom_toolbar_dlg.h"
#include "gvxmfc/trees/tree_dialogs.h"
#include "gvxmfc/wizards/wizard_sheets.h"
#include "platform/mfc/controls.h"
#include "platform/win/edit.h"
#include "platform/win/rich_edit_min.h"
#include "platform/win/window.h"

namespace {

// The caller's parent for the time of the call. The handle is only borrowed: the object lets go
// of it before it goes, so the caller's window stays. A handle that is no window, or that an
// object of the library already holds, is used as it stands (or not at all).
class BorrowedParent {
 public:
  explicit BorrowedParent(HWND parent) {
    if (parent != nullptr && IsWindow(parent) && window_.Attach(parent)) {
      parent_ = &window_;
    } else if (parent != nullptr && IsWindow(parent)) {
      parent_ = CWnd::FromHandlePermanent(parent);
    }
  }
  ~BorrowedParent() { window_.Detach(); }
  BorrowedParent(const BorrowedParent&) = delete;
  BorrowedParent& operator=(const BorrowedParent&) = delete;
  CWnd* get() const { return parent_; }

 private:
  CWnd window_;
  CWnd* parent_ = nullptr;
};

// An ordinary dialog on a copy of the caller's record: the copy goes back only on OK.
template <typename Dialog, typename Record>
std::int32_t run_on_copy(Dialog& dialog, Record* record, Record& copy) {
  if (record == nullptr) return 0;
  copy = *record;
  if (dialog.DoModal() != IDOK) return 0;
  *record = copy;
  return 1;
}

// A wizard on a copy of the caller's record: the copy always goes back (the caller decides from
// the result what to use); 0 when it ended with Finish, else 1.
template <typename Sheet, typename Record>
std::int32_t run_wizard(Sheet& sheet, Record* record) {
  if (record == nullptr) return 1;
  sheet.m_rec = *record;
  sheet.SetWizardMode();
  const INT_PTR result = sheet.DoModal();
  *record = sheet.m_rec;
  return result == ID_WIZFINISH ? 0 : 1;
}

}  // namespace

extern "C" {

std::int32_t DataEntryDialog(HWND, DataEntryContext* context) {
  AFX_MANAGE_STATE(Gvxmfc_ModuleState());
  if (context == nullptr) return -1;
  // No parent: the dialog's owner is the thread's active window.
  CDataEntryDlg dialog(nullptr);
  dialog.SetContext(*context);
  const INT_PTR result = dialog.DoModal();
  if (result == -1) return -1;
  if (result == IDOK || result == kIdFamilyPage) {
    *context = dialog.m_context;
    return result == IDOK ? 0 : 2;
  }
  return 1;
}

std::int32_t PreferenceDialog(HWND, DialogServices* services) {
  AFX_MANAGE_STATE(Gvxmfc_ModuleState());
  CPreference sheet(kStrPreferences, nullptr, services);
  return static_cast<std::int32_t>(sheet.DoModal());
}

std::int32_t TreeStylesDialog(HWND parent, std::int32_t tree_type, TreeStyleRec* record) {
  AFX_MANAGE_STATE(Gvxmfc_ModuleState());
  BorrowedParent wrapped(parent);
  CTreeStyle sheet(TreeStyle_CaptionId(tree_type), wrapped.get(), tree_type);
  return run_on_copy(sheet, record, sheet.m_rec);
}

std::int32_t HrgTreeFormatDialog(HWND parent, TFormat* format) {
  AFX_MANAGE_STATE(Gvxmfc_ModuleState());
  BorrowedParent wrapped(parent);
  CHrgTreeFormat sheet(kStrTreeFormat, wrapped.get());
  return run_on_copy(sheet, format, sheet.m_rec);
}

std::int32_t FanHrgTreeFormatDialog(HWND parent, FanTFormat* format) {
  AFX_MANAGE_STATE(Gvxmfc_ModuleState());
  BorrowedParent wrapped(parent);
  CFanTreeFormat sheet(kStrTreeFormat, wrapped.get());
  return run_on_copy(sheet, format, sheet.m_rec);
}

std::int32_t HrgTreeOptionDialog(HWND parent, std::int32_t mode, HrgOptionsRec* options) {
  AFX_MANAGE_STATE(Gvxmfc_ModuleState());
  BorrowedParent wrapped(parent);
  CHrgTreeOptionDlg dialog(mode, wrapped.get());
  return run_on_copy(dialog, options, dialog.m_rec);
}

std::int32_t AncVertTreeGenerationsDialog(HWND parent, std::int16_t* ancestors) {
  AFX_MANAGE_STATE(Gvxmfc_ModuleState());
  BorrowedParent wrapped(parent);
  CAncVertTreeGenerationsDlg dialog(wrapped.get());
  return run_on_copy(dialog, ancestors, dialog.m_ancestors);
}

std::int32_t HrgTreeGenerationsDialog(HWND parent, std::int16_t* counts) {
  AFX_MANAGE_STATE(Gvxmfc_ModuleState());
  if (counts == nullptr) return 0;
  BorrowedParent wrapped(parent);
  CHrgTreeGenerationsDlg dialog(wrapped.get());
  std::memcpy(dialog.m_counts, counts, sizeof dialog.m_counts);
  if (dialog.DoModal() != IDOK) return 0;
  std::memcpy(counts, dialog.m_counts, sizeof dialog.m_counts);
  return 1;
}

std::int32_t AllTreeGenerationsDialog(HWND parent, GenerationsRec* record) {
  AFX_MANAGE_STATE(Gvxmfc_ModuleState());
  BorrowedParent wrapped(parent);
  CAllTreeGenerationsDlg dialog(wrapped.get());
  return run_on_copy(dialog, record, dialog.m_rec);
}

std::int32_t CustomTlbrDialog(HWND parent, ToolbarCustomizeRec* record) {
  AFX_MANAGE_STATE(Gvxmfc_ModuleState());
  if (record == nullptr) return 0;
  BorrowedParent wrapped(parent);
  CCustomTlbrDlg dialog(wrapped.get());
  dialog.m_rec = record;
  return dialog.DoModal() == IDOK ? 1 : 0;
}

std::int32_t KSWizardTreeDialog(HWND parent, StartTreeWizardRec* record) {
  AFX_MANAGE_STATE(Gvxmfc_ModuleState());
  BorrowedParent wrapped(parent);
  COMQWizd sheet(wrapped.get());
  return run_wizard(sheet, record);
}

std::int32_t KSWizNoSearchDialog(HWND parent) {
  AFX_MANAGE_STATE(Gvxmfc_ModuleState());
  BorrowedParent wrapped(parent);
  CSearchNoticeDlg dialog(wrapped.get());
  dialog.DoModal();
  return 1;
}

std::int32_t PbHPCreateWiz_Dialog(HWND parent, HomePageWizardRec* record) {
  AFX_MANAGE_STATE(Gvxmfc_ModuleState());
  BorrowedParent wrapped(parent);
  CPbHPCreateWizSheet sheet(kStrHomePage, wrapped.get());
  return run_wizard(sheet, record);
}

std::int32_t PbHPUpdateWiz_Dialog(HWND parent, HomePageWizardRec* record) {
  AFX_MANAGE_STATE(Gvxmfc_ModuleState());
  BorrowedParent wrapped(parent);
  CPbHPUpdateWizSheet sheet(kStrHomePage, wrapped.get());
  return run_wizard(sheet, record);
}

std::int32_t PbHPRptWiz_Dialog(HWND parent, HomePageWizardRec* record) {
  AFX_MANAGE_STATE(Gvxmfc_ModuleState());
  BorrowedParent wrapped(parent);
  CPbHPRptWizSheet sheet(kStrAddTreeOrReport, wrapped.get());
  return run_wizard(sheet, record);
}

std::int32_t MergeLikelyMatchesDialog(HWND parent, MergeServices* services) {
  AFX_MANAGE_STATE(Gvxmfc_ModuleState());
  if (services == nullptr) return 0;
  // The handle map's object for the parent (a temporary one, gone when the call ends).
  CLikelyMatchesDlg dialog(CWnd::FromHandle(IsWindow(parent) ? parent : nullptr), services);
  return dialog.DoModal() == IDOK ? 1 : 0;
}

std::int32_t RtfClipboardKludge(HWND parent, std::uint32_t) {
  AFX_MANAGE_STATE(Gvxmfc_ModuleState());
  BorrowedParent wrapped(parent);
  CRichEditCtrl edit;
  const RECT rect{0, 0, 100, 100};
  if (wrapped.get() != nullptr && edit.Create(ES_MULTILINE | WS_CHILD, rect, wrapped.get(), 0)) {
    edit.Paste();
    edit.SetSel(CHARRANGE{0, -1});
    edit.Copy();
    edit.DestroyWindow();
  }
  return 1;
}

std::int32_t DllGetClassObject(const void*, const void*, void** object) {
  if (object != nullptr) *object = nullptr;
  return kGvxCLASS_E_CLASSNOTAVAILABLE;
}

std::int32_t DllCanUnloadNow() { return kGvxS_OK; }

std::int32_t DllRegisterServer() { return kGvxS_OK; }

}  // extern "C"
