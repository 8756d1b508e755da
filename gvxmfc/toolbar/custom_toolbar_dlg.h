// The Customize Toolbar dialog (template 164): the available buttons and the toolbar's buttons
// side by side; it edits the caller's record in place, and the caller applies the record only
// when the export answers 1.
#pragma once

#include <string>

#include "gvxmfc/gvxmfc.h"
#include "platform/mfc/dialog.h"
#include "platform/win/image_list.h"

// The record's edits, as the dialog's buttons make them.
namespace toolbar_edit {
// Buttons on the toolbar (before its -1).
int Count(const ToolbarCustomizeRec& rec);
bool OnToolbar(const ToolbarCustomizeRec& rec, std::int32_t command);
// The definition named `name` (the first whose name is equal byte for byte), else null.
const ToolbarButtonDef* Find(const ToolbarCustomizeRec& rec, const std::string& name);
// Appends the command; false when the toolbar is full.
bool Append(ToolbarCustomizeRec& rec, std::int32_t command);
// Removes the button at index; false when there is none.
bool Remove(ToolbarCustomizeRec& rec, int index);
// Swaps the button at index with its neighbour (-1 up, +1 down); false without one.
bool Move(ToolbarCustomizeRec& rec, int index, int step);
}  // namespace toolbar_edit

class CCustomTlbrDlg : public CDialog {
 public:
  explicit CCustomTlbrDlg(CWnd* parent) : CDialog(164, parent) {}
  ToolbarCustomizeRec* m_rec = nullptr;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

 private:
  void ShowToolbar(int selected, UINT state, UINT mask);
  void ShowAvailable(int selected);
  int Selected(int list) const;
  void Enable(int id, bool on) const;
  void OnClickAvailable(NMHDR*, LRESULT*);
  void OnClickToolbar(NMHDR*, LRESULT*);
  void OnAdd();
  void OnRemove();
  void OnMoveUp();
  void OnMoveDown();
  void OnMove(int step);
  void OnDefaults();
  void OnHelp();
  void OnClose();
  void DestroyImages();
  HIMAGELIST available_images_ = nullptr;
  HIMAGELIST toolbar_images_ = nullptr;
  DECLARE_MESSAGE_MAP()
};
