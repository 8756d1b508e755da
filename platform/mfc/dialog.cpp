// Modal and modeless dialogs of the class layer.
#include "platform/mfc/dialog.h"

#include "platform/mfc/app.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/hook.h"
#include "platform/win/message_queue.h"
#include "platform/win/resources.h"
#include "platform/win/window.h"

namespace {

// One shared slot for the object whose window is being created: DoModal and Create fill it just
// before the creation call, and AfxDlgProc empties it when it binds.
CWnd*& window_being_made() {
  static CWnd* window = nullptr;
  return window;
}

// Looks in the module that is the resource handle at the time of the call. The result points into
// the loaded module's memory and is not freed.
LPCDLGTEMPLATE find_template(LPCSTR name) {
  HINSTANCE module = AfxGetResourceHandle();
  HRSRC found = FindResource(module, name, RT_DIALOG);
  if (found == nullptr) return nullptr;
  return static_cast<LPCDLGTEMPLATE>(LockResource(LoadResource(module, found)));
}

// Whether a dialog's template leaves its placement to the class layer: no centring or absolute
// style of its own, and at the origin of its owner's client area.
bool template_lets_layer_place(LPCDLGTEMPLATE dialog_template) {
  if (dialog_template == nullptr) return true;
  const auto* bytes = reinterpret_cast<const BYTE*>(dialog_template);
  // The fields are put together from single bytes, low byte first, so alignment does not matter.
  auto u16 = [bytes](int at) { return static_cast<WORD>(bytes[at] | bytes[at + 1] << 8); };
  auto u32 = [&u16](int at) { return static_cast<DWORD>(u16(at) | DWORD{u16(at + 2)} << 16); };
  // An extended template has 0xFFFF in its second word, and its style and position sit at other
  // offsets (12 and 18 instead of 0 and 10). The y coordinate follows x by two bytes in both
  // forms.
  const bool extended = u16(2) == 0xFFFF;
  const DWORD style = extended ? u32(12) : u32(0);
  const int x_at = extended ? 18 : 10;
  return (style & (DS_CENTER | DS_CENTERMOUSE | DS_ABSALIGN)) == 0 && u16(x_at) == 0 &&
         u16(x_at + 2) == 0;
}

}  // namespace

void AfxHookWindowCreate(CWnd* window) { window_being_made() = window; }
void AfxUnhookWindowCreate() { window_being_made() = nullptr; }

INT_PTR AfxDlgProc(HWND window, UINT message, WPARAM, LPARAM) {
  CWnd* object = CWnd::FromHandlePermanent(window);
  // The first message may come before WM_INITDIALOG, so binding happens on whichever arrives
  // first. The slot is emptied before the subclassing, so that another dialog created meanwhile
  // does not bind to this object.
  if (object == nullptr && window_being_made() != nullptr) {
    object = window_being_made();
    AfxUnhookWindowCreate();
    object->SubclassWindow(window);
  }
  if (message != WM_INITDIALOG) return FALSE;
  auto* dialog = dynamic_cast<CDialog*>(object);
  if (dialog == nullptr) return TRUE;
  const AfxInitPlace before = AfxPlaceBeforeInit(dialog);
  const BOOL answer = dialog->OnInitDialog();
  // OnInitDialog may have destroyed the window, so it is placed only if it still exists and still
  // belongs to this object.
  if (IsWindow(window) && dialog->m_hWnd == window) {
    AfxCenterAfterInit(dialog, before,
                       template_lets_layer_place(find_template(dialog->m_lpszTemplateName)));
  }
  return answer;
}

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, &CDialog::OnOK)
ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT template_id, CWnd* parent)
    : m_lpszTemplateName(MAKEINTRESOURCE(template_id)), m_pParentWnd(parent) {}

CDialog::CDialog(LPCSTR template_name, CWnd* parent)
    : m_lpszTemplateName(template_name), m_pParentWnd(parent) {}

CDialog::~CDialog() {
  // By now the derived parts are gone, so virtual calls made during this destruction reach
  // CDialog's versions.
  if (m_hWnd != nullptr) DestroyWindow();
}

INT_PTR CDialog::DoModal() {
  // -1 stands for "no result yet"; the tests further down depend on it, and it must be reset when
  // an object is run again.
  m_nModalResult = -1;
  LPCDLGTEMPLATE dialog_template = find_template(m_lpszTemplateName);
  if (dialog_template == nullptr) return -1;
  HWND owner = AfxGetSafeOwner(m_pParentWnd);
  // Only an owner that was enabled is disabled and later enabled again; one that was already
  // disabled stays so.
  const bool disabled_owner = owner != nullptr && ::IsWindowEnabled(owner);
  if (disabled_owner) ::EnableWindow(owner, FALSE);

  AfxHookWindowCreate(this);
  HWND dialog =
      CreateDialogIndirectParam(AfxGetResourceHandle(), dialog_template, owner, AfxDlgProc, 0);
  // Empties the slot also when the creation failed before any message arrived, so a later dialog
  // cannot bind to this object.
  AfxUnhookWindowCreate();

  // Whatever ends the loop (EndDialog, the window gone, an exception from a handler), the owner
  // is enabled again before the dialog goes, so that the activation returns to it.
  struct Finish {
    CDialog* self;
    HWND owner;
    bool enable;
    ~Finish() {
      self->in_modal_loop_ = false;
      if (enable) ::EnableWindow(owner, TRUE);
      if (self->m_hWnd != nullptr) {
        ::ShowWindow(self->m_hWnd, SW_HIDE);
        self->DestroyWindow();
      }
      // If no window of this thread is active after the dialog has gone, the owner is activated.
      if (enable && GetActiveWindow() == nullptr) SetActiveWindow(owner);
    }
  } finish{this, owner, disabled_owner};

  // Returning here still runs Finish, so the owner does not stay disabled.
  if (dialog == nullptr || m_hWnd != dialog) return -1;
  // OnInitDialog may already have called EndDialog. With a result other than -1 the dialog is then
  // neither shown nor run, and that result is returned.
  if (!::IsWindowVisible(dialog) && m_nModalResult == -1) ShowWindow(SW_SHOWNORMAL);
  in_modal_loop_ = m_nModalResult == -1;
  if (in_modal_loop_) {
    ModalLoopOptions options;
    options.filter_code = MSGF_DIALOGBOX;
    // Checks the window as well as the flag, since it can be destroyed without EndDialog; the
    // result then stays -1.
    options.done = [this, dialog] { return !in_modal_loop_ || !IsWindow(dialog); };
    options.pre_dispatch = [dialog](MSG& msg) {
      return CWnd::WalkPreTranslateTree(dialog, &msg) != 0;
    };
    options.idle_owner = owner;
    options.idle_reason = 0;
    options.idle_source = dialog;
    run_modal_loop(options);
  }
  return m_nModalResult;
}

BOOL CDialog::Create(UINT template_id, CWnd* parent) {
  m_lpszTemplateName = MAKEINTRESOURCE(template_id);
  m_pParentWnd = parent;
  LPCDLGTEMPLATE dialog_template = find_template(m_lpszTemplateName);
  if (dialog_template == nullptr) return FALSE;
  AfxHookWindowCreate(this);
  HWND dialog =
      CreateDialogIndirectParam(AfxGetResourceHandle(), dialog_template,
                                parent != nullptr ? parent->m_hWnd : nullptr, AfxDlgProc, 0);
  AfxUnhookWindowCreate();
  // Success also requires that AfxDlgProc bound the new window to this object.
  return dialog != nullptr && m_hWnd == dialog;
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  // A refused check leaves the dialog open with its message already shown.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::EndDialog(int result) {
  // Result and flag are set before the window is touched, so that the loop's done test sees a
  // finished dialog whenever it next runs.
  m_nModalResult = result;
  in_modal_loop_ = false;
  if (m_hWnd != nullptr) ::EndDialog(m_hWnd, result);
  // Wakes the loop so that it sees it is done.
  if (m_hWnd != nullptr) ::PostMessage(m_hWnd, WM_NULL, 0, 0);
}

BOOL CDialog::PreTranslateMessage(MSG* msg) {
  if (m_hWnd == nullptr) return FALSE;
  // IsDialogMessage dispatches what it handles, so on a nonzero answer the message must not be
  // dispatched again.
  return IsDialogMessage(m_hWnd, msg);
}
