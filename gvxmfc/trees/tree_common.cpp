// What the tree dialogs share: asking the owner for help, and radio groups shown as pictures.
#include "gvxmfc/trees/tree_dialogs.h"
#include "platform/mfc/bitmap_button.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"

// Sends a help context to the window that owns a dialog, and ties bitmaps and the checked state to
// runs of consecutive button ids. The radio helpers count from first_id, so with first_id 1011
// index 2 means button 1013. The bitmaps belong to the RadioPictures object, because BM_SETIMAGE
// does not hand them over to the button; the object has to live as long as the buttons show them.
void TreeDlg_AskHelp(const CWnd& dialog, LPARAM context) {
  const UINT message = RegisterWindowMessage("HelpHookMessage");
  HWND owner = GetWindow(dialog.m_hWnd, GW_OWNER);
  if (owner != nullptr && message != 0) ::SendMessage(owner, message, 0, context);
}

RadioPictures::RadioPictures(std::initializer_list<UINT> bitmap_ids) {
  // A null handle is kept in its place, so the later pictures still line up with their buttons.
  for (UINT id : bitmap_ids) bitmaps_.push_back(AfxLoadBitmap(id));
}

RadioPictures::~RadioPictures() {
  for (HBITMAP bitmap : bitmaps_) {
    if (bitmap != nullptr) DeleteObject(bitmap);
  }
}

void RadioPictures::Apply(const CWnd& dialog, int first_id) const {
  for (std::size_t i = 0; i < bitmaps_.size(); ++i) {
    ::SendDlgItemMessage(dialog.m_hWnd, first_id + static_cast<int>(i), BM_SETIMAGE, IMAGE_BITMAP,
                         reinterpret_cast<LPARAM>(bitmaps_[i]));
  }
}

int TreeDlg_GetRadio(const CWnd& dialog, int first_id, int count) {
  for (int i = 0; i < count; ++i) {
    if (IsDlgButtonChecked(dialog.m_hWnd, first_id + i) == BST_CHECKED) return i;
  }
  return -1;
}

void TreeDlg_SetRadio(const CWnd& dialog, int first_id, int count, int index) {
  for (int i = 0; i < count; ++i) {
    // Each button is set, not just the chosen one, so an index of -1 clears the whole group.
    CheckDlgButton(dialog.m_hWnd, first_id + i, i == index ? BST_CHECKED : BST_UNCHECKED);
  }
}
