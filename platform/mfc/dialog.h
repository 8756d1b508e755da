// Dialogs of the class layer: a window object made from a dialog template of the resources in
// force (app.h), run modally or modeless. IDOK and IDCANCEL reach OnOK and OnCancel through the
// message map; OnOK saves the data exchange first and keeps the dialog open when a check refuses.
#pragma once

#include "platform/mfc/wnd.h"
#include "platform/win/dialog.h"

class CDialog : public CWnd {
 public:
  CDialog() = default;
  explicit CDialog(UINT template_id, CWnd* parent = nullptr);
  CDialog(LPCSTR template_name, CWnd* parent);
  ~CDialog() override;

  // Runs the dialog modally over its owner (the parent's top-level window, or without a parent
  // the thread's active window), with every message offered to PreTranslateMessage of the
  // window objects it is for. The result given to EndDialog; -1 when the template is missing or
  // the dialog cannot be made (or it went without EndDialog).
  virtual INT_PTR DoModal();
  // A modeless dialog from the template; FALSE when it cannot be made.
  BOOL Create(UINT template_id, CWnd* parent = nullptr);

  // Loads the data exchange. TRUE lets the dialog manager focus the first control; a dialog that
  // set the focus itself answers FALSE.
  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  void EndDialog(int result);
  // The dialog keyboard interface (Tab, Enter, Escape, mnemonics).
  BOOL PreTranslateMessage(MSG* msg) override;

  LPCSTR m_lpszTemplateName = nullptr;
  CWnd* m_pParentWnd = nullptr;

 protected:
  int m_nModalResult = -1;

 private:
  friend INT_PTR AfxDlgProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  bool in_modal_loop_ = false;
  DECLARE_MESSAGE_MAP()
};

// The dialog procedure of the class layer's dialogs: binds the dialog being made to its object
// and runs OnInitDialog; everything else goes through the object's message map first.
INT_PTR AfxDlgProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// The object whose dialog is being made now (AfxDlgProc binds it at the first message).
void AfxHookWindowCreate(CWnd* window);
void AfxUnhookWindowCreate();
