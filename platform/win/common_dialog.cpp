/*
 * Finds the template of a common dialog, runs the dialog modally and shares its messages between a
 * caller's hook and a CommonDialog object. common_dialog_template picks and parses the template,
 * and run creates the window with the object as its creation parameter. proc receives that object
 * at WM_INITDIALOG and lists it under the window in running(), where later messages find it until
 * the window is destroyed. A failed creation is recorded in extended_error, while template
 * failures are returned as codes.
 */
#include "platform/win/common_dialog.h"

#include <map>
#include <string>

#include "platform/win/common_dialog_internal.h"
#include "platform/win/dialog_internal.h"
#include "platform/win/global_memory.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/module.h"
#include "platform/win/resources.h"
#include "platform/win/window.h"

namespace {

// Holds its value until the next common_dialog_set_error; reading it does not reset it.
DWORD extended_error = 0;

// Which CommonDialog runs each dialog: not the dialog's own bytes, which a hook may use
// (DWLP_USER is the caller's).
std::map<HWND, CommonDialog*>& running() {
  static std::map<HWND, CommonDialog*> all;
  return all;
}

// A template in a memory block is bounded by the block.
bool parse_block(HGLOBAL handle, DialogTemplate* out) {
  // The block stays locked while it is parsed and is unlocked whether or not parsing succeeds.
  const void* bytes = GlobalLock(handle);
  if (bytes == nullptr) return false;
  const bool ok = parse_dialog_template(bytes, GlobalSize(handle), out);
  GlobalUnlock(handle);
  return ok;
}

// Writes *error only on failure, with separate codes for a resource not found and one that does
// not parse.
bool parse_resource(HINSTANCE module, LPCSTR name, DialogTemplate* out, DWORD* error) {
  HRSRC res = FindResource(module, name, RT_DIALOG);
  if (res == nullptr) {
    *error = CDERR_FINDRESFAILURE;
    return false;
  }
  if (!parse_dialog_template(LockResource(LoadResource(module, res)), SizeofResource(module, res),
                             out)) {
    *error = CDERR_LOADRESFAILURE;
    return false;
  }
  return true;
}

}  // namespace

DWORD CommDlgExtendedError() { return extended_error; }

void common_dialog_set_error(DWORD error) { extended_error = error; }

HINSTANCE common_dialog_module() { return GetModuleHandle("gvxplatform"); }

// A memory block wins over a named resource, and the built-in fallback is used when neither is
// asked for. Returns 0 or a CDERR code; a failed choice does not fall through to the next one.
DWORD common_dialog_template(bool by_name, bool by_handle, HINSTANCE instance, LPCSTR name,
                             HGLOBAL handle, WORD fallback, DialogTemplate* out,
                             HINSTANCE* template_module) {
  DWORD error = 0;
  if (by_handle) {
    if (!parse_block(handle, out)) return CDERR_LOADRESFAILURE;
    *template_module = instance;
    return 0;
  }
  if (by_name) {
    if (name == nullptr) return CDERR_NOTEMPLATE;
    if (instance == nullptr) return CDERR_NOHINSTANCE;
    if (!parse_resource(instance, name, out, &error)) return error;
    *template_module = instance;
    return 0;
  }
  *template_module = common_dialog_module();
  if (!parse_resource(*template_module, MAKEINTRESOURCE(fallback), out, &error)) return error;
  return 0;
}

// The list holds a plain pointer to this object, so it must live until the modal loop ends.
INT_PTR CommonDialog::run(HWND owner, HINSTANCE instance, const DialogTemplate& t) {
  HWND dialog =
      dialog_create(instance, t, owner, &CommonDialog::proc, reinterpret_cast<LPARAM>(this), true);
  if (dialog == nullptr) {
    common_dialog_set_error(CDERR_INITIALIZATION);
    return -1;
  }
  const INT_PTR result = dialog_run_modal(dialog);
  // Erasing by key does nothing if WM_NCDESTROY has already removed the entry.
  running().erase(dialog);
  return result;
}

std::string CommonDialog::item_text(int id) const {
  HWND control = GetDlgItem(dialog_, id);
  if (control == nullptr) return {};
  // One extra place for the terminator, which the resize cuts off again: a text of 5 characters
  // gets 6 places and ends at 5.
  std::string text(static_cast<std::size_t>(GetWindowTextLength(control)) + 1, '\0');
  text.resize(
      static_cast<std::size_t>(GetWindowText(control, text.data(), static_cast<int>(text.size()))));
  return text;
}

int CommonDialog::message(const std::string& text, UINT type) const {
  char caption[128];
  GetWindowText(dialog_, caption, sizeof caption);
  return MessageBox(dialog_, text.c_str(), caption, type);
}

// The result is false in every case, so a check can show its message and fail in one return
// statement. The focus moves only after the box is closed.
bool CommonDialog::refuse(int id, const std::string& text) const {
  message(text, MB_OK | MB_ICONEXCLAMATION);
  if (HWND control = GetDlgItem(dialog_, id)) dialog_set_focus(dialog_, control);
  return false;
}

void CommonDialog::help(HWND owner) const {
  if (owner == nullptr || !IsWindow(owner)) return;
  SendMessage(owner, RegisterWindowMessage(HELPMSGSTRING), reinterpret_cast<WPARAM>(dialog_),
              hook_param_);
}

INT_PTR CommonDialog::proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<CommonDialog*>(lparam);
    // Listed before on_init, so messages sent while the controls are being filled already find the
    // object.
    running()[dialog] = self;
    self->dialog_ = dialog;
    const bool focus = self->on_init();
    if (!IsWindow(dialog)) return FALSE;
    // The hook gets the caller's hook_param_ here, because lparam carries the object's pointer.
    if (self->hook_ != nullptr) {
      // The hook decides the focus when it is there.
      return self->hook_(dialog, message, wparam, self->hook_param_);
    }
    return focus ? TRUE : FALSE;
  }
  auto it = running().find(dialog);
  // Messages that arrive before WM_INITDIALOG have no entry yet and are left unhandled.
  if (it == running().end()) return FALSE;
  CommonDialog* self = it->second;
  // Handled ahead of the hook, which therefore does not see this message.
  if (message == WM_NCDESTROY) {
    running().erase(it);
    return FALSE;
  }
  if (self->hook_ != nullptr) {
    // A nonzero answer from the hook ends the handling; the object sees only what the hook lets
    // through.
    if (const INT_PTR answer = self->hook_(dialog, message, wparam, lparam)) return answer;
    if (!IsWindow(dialog)) return FALSE;
  }
  if (message == WM_COMMAND) {
    const int id = LOWORD(wparam);
    // The object is asked first, so cancel and help get their standard handling only when
    // on_command declines them.
    if (self->on_command(id, HIWORD(wparam), reinterpret_cast<HWND>(lparam))) return TRUE;
    if (id == IDCANCEL) {
      self->end(IDCANCEL);
      return TRUE;
    }
    if (id == psh15) {
      self->help(self->help_owner_);
      return TRUE;
    }
    return FALSE;
  }
  bool handled = false;
  const INT_PTR answer = self->on_message(message, wparam, lparam, &handled);
  if (!handled) return FALSE;
  // For some messages the dialog procedure's return value is the answer itself. For the others the
  // answer goes into DWLP_MSGRESULT and TRUE says that it is there.
  if (dialog_answer_is_result(message)) return answer;
  SetWindowLongPtr(dialog, DWLP_MSGRESULT, answer);
  return TRUE;
}
