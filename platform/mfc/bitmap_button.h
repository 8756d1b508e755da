// Bitmaps of the resources in force, and the owner-drawn button that shows one of four bitmaps
// by its state (normal, pressed, focused, disabled), sized to the normal one.
#pragma once

#include "platform/mfc/controls.h"
#include "platform/win/gdi_types.h"

// A bitmap resource of the resources in force as a bitmap; null when there is none or it is
// malformed. The caller deletes it.
HBITMAP AfxLoadBitmap(LPCSTR name);
inline HBITMAP AfxLoadBitmap(UINT id) { return AfxLoadBitmap(MAKEINTRESOURCE(id)); }

class CBitmapButton : public CButton {
 public:
  ~CBitmapButton() override;
  // The normal bitmap is needed; the others (0: none) fall back to the normal one. FALSE when
  // the normal one cannot be loaded.
  BOOL LoadBitmaps(UINT normal, UINT selected = 0, UINT focus = 0, UINT disabled = 0);
  // Sizes the button to its normal bitmap.
  void SizeToContent();
  void DrawItem(LPDRAWITEMSTRUCT item) override;

  HBITMAP m_bitmap = nullptr;
  HBITMAP m_bitmapSel = nullptr;
  HBITMAP m_bitmapFocus = nullptr;
  HBITMAP m_bitmapDisabled = nullptr;

 private:
  void Free();
};
