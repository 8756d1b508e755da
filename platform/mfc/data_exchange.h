// Data exchange between a dialog's members and its controls (DoDataExchange): each DDX_ call
// moves one value into its control (loading) or out of it (saving); the DDV_ calls after it check
// the value just saved. A refused value shows its message, puts the focus back on the control and
// ends the exchange (UpdateData then answers FALSE).
#pragma once

#include <string>

#include "platform/win/types.h"

class CWnd;

// Thrown by CDataExchange::Fail; caught by UpdateData.
class CUserException {};

class CDataExchange {
 public:
  CDataExchange(CWnd* dialog, BOOL save_and_validate);

  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;

  // The control with that id (which the following DDV_ calls check); null when there is none.
  HWND PrepareCtrl(int id);
  HWND PrepareEditCtrl(int id);
  // Focuses the last prepared control (an edit's text selected) and ends the exchange.
  [[noreturn]] void Fail();
  HWND LastControl() const { return last_control_; }

 private:
  HWND last_control_ = nullptr;
  bool last_is_edit_ = false;
};

void DDX_Text(CDataExchange* dx, int id, std::string& value);
// A whole number; a text that is not one is refused.
void DDX_Text(CDataExchange* dx, int id, int& value);
// A text longer than `max` is refused; loading limits the control to `max` characters.
void DDV_MaxChars(CDataExchange* dx, const std::string& value, int max);
void DDV_MinMaxInt(CDataExchange* dx, int value, int min, int max);
// The radio group that starts at `first_id` (to the next WS_GROUP control): the index of the
// checked button, -1 when none is checked; loading -1 unchecks them all.
void DDX_Radio(CDataExchange* dx, int first_id, int& index);
// A check box's state: 0, 1, or 2 for the third (indeterminate) state.
void DDX_Check(CDataExchange* dx, int id, int& state);
// Binds the control to the object (once: later exchanges leave the binding as it is).
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
// The selected index of a list or combo box, -1 for none.
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
void DDX_LBIndex(CDataExchange* dx, int id, int& index);
