// The completing combo box: an editable combo box that completes what the user types with the
// first list item beginning with it, the completed tail selected so that the next key replaces
// it. Backspace and Delete switch completion off until the next other key, so that they take
// text away instead of completing it again.
#pragma once

#include "platform/mfc/controls.h"

class CAutoCompleteCombo : public CComboBox {
 public:
  BOOL PreTranslateMessage(MSG* msg) override;
  bool Completing() const { return m_bAutoComplete; }

 protected:
  void OnEditUpdate();
  bool m_bAutoComplete = true;
  DECLARE_MESSAGE_MAP()
};
