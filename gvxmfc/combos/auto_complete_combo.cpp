// The completing combo box.
#include "gvxmfc/combos/auto_complete_combo.h"

#include "platform/win/combo_box.h"
#include "platform/win/input.h"

BEGIN_MESSAGE_MAP(CAutoCompleteCombo, CComboBox)
ON_CBN_EDITUPDATE_REFLECT(&CAutoCompleteCombo::OnEditUpdate)
END_MESSAGE_MAP()

BOOL CAutoCompleteCombo::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN) {
    m_bAutoComplete = msg->wParam != VK_DELETE && msg->wParam != VK_BACK;
  }
  return CComboBox::PreTranslateMessage(msg);
}

void CAutoCompleteCombo::OnEditUpdate() {
  if (!m_bAutoComplete) return;
  const std::string typed = GetWindowText();
  const int length = static_cast<int>(typed.size());
  const LRESULT selection = SendMessage(CB_GETEDITSEL);
  const int start = selection == CB_ERR ? -1 : LOWORD(static_cast<std::uintptr_t>(selection));
  const int end = selection == CB_ERR ? -1 : HIWORD(static_cast<std::uintptr_t>(selection));

  if (SelectString(-1, typed.c_str()) == CB_ERR) {
    // Nothing begins with it: the typed text stays as it was typed.
    SetWindowText(typed.c_str());
    if (start != -1) SetEditSel(start, end);
  }
  if (end != -1 && end < length) {
    // The caret is inside the text: leave it where it was.
    SetEditSel(start, end);
  } else {
    SetEditSel(length, -1);
  }
}
