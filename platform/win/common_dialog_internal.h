// Private to platform/win: the frame every common dialog is built on (common_dialog.cpp).
//
// A CommonDialog runs one modal dialog from a template. Its procedure gives the caller's hook
// (a hook that sees the dialog's own messages) each message first, except WM_INITDIALOG, which
// the dialog handles before the hook hears of it with the caller's record.
#pragma once

#include <string>

#include "platform/win/common_dialog.h"
#include "platform/win/dialog_template.h"

// Sets the error CommDlgExtendedError answers.
void common_dialog_set_error(DWORD error);

// The platform's own module, which holds the common dialogs' templates.
HINSTANCE common_dialog_module();

// The template of a common dialog: the caller's (by name from `instance` with `by_name`, or in
// the memory block `handle` with `by_handle`), else the platform's own numbered `fallback`.
// 0 and the template, or the CDERR_ code that stops the dialog.
DWORD common_dialog_template(bool by_name, bool by_handle, HINSTANCE instance, LPCSTR name,
                             HGLOBAL handle, WORD fallback, DialogTemplate* out,
                             HINSTANCE* template_module);

class CommonDialog {
 public:
  CommonDialog(LPCCHOOKPROC hook, LPARAM hook_param) : hook_(hook), hook_param_(hook_param) {}
  virtual ~CommonDialog() = default;
  CommonDialog(const CommonDialog&) = delete;
  CommonDialog& operator=(const CommonDialog&) = delete;

  // Runs the dialog; answers EndDialog's result, or −1 (with CDERR_INITIALIZATION set) when the
  // dialog could not be made.
  INT_PTR run(HWND owner, HINSTANCE instance, const DialogTemplate& t);

 protected:
  // WM_INITDIALOG: answers whether the dialog should put the focus on its first tab stop.
  virtual bool on_init() = 0;
  // WM_COMMAND from a control (or a menu or accelerator, `control` null): true when handled.
  // Cancel (IDCANCEL) and Help (psh15) left alone end the dialog and tell help_owner_.
  virtual bool on_command(int id, WORD code, HWND control) = 0;
  // Any other message; *handled says whether the answer stands.
  virtual INT_PTR on_message(UINT, WPARAM, LPARAM, bool* handled) {
    *handled = false;
    return 0;
  }
  // Ends the dialog with this result.
  void end(INT_PTR result) { EndDialog(dialog_, result); }

  std::string item_text(int id) const;
  // A message box over the dialog, captioned with its title; answers the button chosen.
  int message(const std::string& text, UINT type) const;
  // A refusal: the message, then the focus back on the control to mend (when it exists).
  bool refuse(int id, const std::string& text) const;
  // The Help button: the owner hears the registered message HELPMSGSTRING with the dialog and
  // the caller's record.
  void help(HWND owner) const;
  HWND dialog_ = nullptr;
  HWND help_owner_ = nullptr;  // who hears of the Help button
  LPCCHOOKPROC hook_;
  LPARAM hook_param_;

 private:
  static INT_PTR proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
};
