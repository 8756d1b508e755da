// Private to platform/win: what the dialog files share (creation in dialog_manager.cpp, the
// keyboard interface in dialog_nav.cpp, the item calls in dialog_items.cpp).
#pragma once

#include <functional>

#include "platform/win/dialog.h"
#include "platform/win/dialog_template.h"
#include "platform/win/gdi_types.h"

// What the dialog manager keeps for each dialog beside its window extra bytes.
struct DialogState {
  HFONT font = nullptr;   // WM_SETFONT's font (the template's, or the caller's)
  bool own_font = false;  // made from the template: deleted with the dialog
  int base_x = 0;         // dialog base units: average character width and height, pixels
  int base_y = 0;
  HWND focus_save = nullptr;  // the control to give the focus back to on activation
  int def_id = 0;             // DM_SETDEFID's id; 0 when none was set
  bool modal = false;
  bool ended = false;
  INT_PTR result = 0;
  HWND owner = nullptr;         // modal: the owner disabled while the dialog runs
  bool owner_disabled = false;  // modal: we disabled it (and must enable it again)
};

// The dialog state of a window; null when it is not a dialog the manager made or knows.
DialogState* dialog_state(HWND dialog);
// The state, made for a window of a dialog class created without a template.
DialogState& dialog_state_make(HWND dialog);

// Creates a dialog from a parsed template (the common code of every creation call); a modal one
// has its owner disabled before WM_INITDIALOG.
HWND dialog_create(HINSTANCE instance, const DialogTemplate& t, HWND parent, DLGPROC proc,
                   LPARAM init_param, bool modal);
// Runs a dialog made by dialog_create with modal set, to its end (DialogBox's loop), offering
// each message to the message-filter hooks with `filter_code` (MSGF_DIALOGBOX, or
// MSGF_MESSAGEBOX for message boxes), then to `keys` when given (true: it dealt with the
// message), then to the keyboard interface.
INT_PTR dialog_run_modal(HWND dialog, int filter_code = 0,
                         const std::function<bool(MSG&)>& keys = {});
// A named template of a module, or an in-memory one, parsed; false when it is missing or
// malformed (with the last error set as the creation calls set it).
bool dialog_load_template(HINSTANCE instance, LPCSTR name, DialogTemplate* t);
bool dialog_parse_indirect(LPCDLGTEMPLATE dialog_template, DialogTemplate* t);
// The size of a template's client area in pixels, by the units of its own font.
SIZE dialog_template_pixels(const DialogTemplate& t);
// The font a template asks for (DS_SETFONT; null without it) and the dialog units it gives.
HFONT dialog_template_font(const DialogTemplate& t);
void dialog_font_units(HFONT font, int* base_x, int* base_y);

// IsDialogMessage; call_filter false when the caller (the modal loop) already offered the message
// to the message-filter hooks.
BOOL dialog_message(HWND dialog, MSG* msg, bool call_filter);

// Gives the focus to a control of the dialog as keyboard navigation does: an edit's text is
// selected, and the default push button follows the focus.
void dialog_set_focus(HWND dialog, HWND control);
// The control and its parents up to the dialog are visible and enabled by their own styles (the
// dialog itself may still be hidden).
bool dialog_can_focus(HWND dialog, HWND control);
// The first control that takes the focus: the first visible, enabled WS_TABSTOP control.
HWND dialog_first_tab_item(HWND dialog);
// Messages whose result is the dialog procedure's answer itself (WM_INITDIALOG, WM_CTLCOLOR*,
// WM_COMPAREITEM, WM_VKEYTOITEM, WM_CHARTOITEM, WM_QUERYDRAGICON), not DWLP_MSGRESULT.
bool dialog_answer_is_result(UINT message);
// Makes a push button the default one (BS_DEFPUSHBUTTON) or an ordinary one.
void dialog_button_set_default(HWND button, bool is_default);
