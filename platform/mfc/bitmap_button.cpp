// Bitmap resources and the bitmap button.
#include "platform/mfc/bitmap_button.h"

#include "platform/mfc/app.h"
#include "platform/win/bitmap.h"
#include "platform/win/dc.h"
#include "platform/win/dib.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/owner_draw.h"
#include "platform/win/resources.h"
#include "platform/win/window.h"

// Turns packed bitmap resources into bitmaps and draws a button from up to four of them.
// AfxLoadBitmap looks in the module state in force and checks that header and packed size fit the
// resource's bytes before it creates a bitmap. LoadBitmaps stores the results in the button, which
// owns them until Free deletes them. DrawItem picks one by the item's state at each drawing.
HBITMAP AfxLoadBitmap(LPCSTR name) {
  HINSTANCE module = AfxGetResourceHandle();
  HRSRC found = FindResource(module, name, RT_BITMAP);
  if (found == nullptr) return nullptr;
  const DWORD size = SizeofResource(module, found);
  const auto* info = static_cast<const BITMAPINFO*>(LockResource(LoadResource(module, found)));
  // The resource is a packed bitmap: a header, its colours and the bits, all inside its bytes.
  if (info == nullptr || size < sizeof(BITMAPINFOHEADER) ||
      info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) ||
      dib_packed_size(info, DIB_RGB_COLORS) == 0 || dib_packed_size(info, DIB_RGB_COLORS) > size) {
    return nullptr;
  }
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateDIBitmap(screen, &info->bmiHeader, CBM_INIT,
                                  dib_packed_bits(info, DIB_RGB_COLORS), info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  return bitmap;
}

CBitmapButton::~CBitmapButton() { Free(); }

// Handles are nulled after deletion, so the destructor can run this again after LoadBitmaps has.
void CBitmapButton::Free() {
  for (HBITMAP* b : {&m_bitmap, &m_bitmapSel, &m_bitmapFocus, &m_bitmapDisabled}) {
    if (*b != nullptr) DeleteObject(*b);
    *b = nullptr;
  }
}

BOOL CBitmapButton::LoadBitmaps(UINT normal, UINT selected, UINT focus, UINT disabled) {
  // The old set goes first, so a failed reload leaves the button with no bitmaps at all.
  Free();
  m_bitmap = AfxLoadBitmap(normal);
  if (m_bitmap == nullptr) return FALSE;
  // An optional bitmap that fails to load stays null and doesn't change the result; DrawItem then
  // passes over it.
  if (selected != 0) m_bitmapSel = AfxLoadBitmap(selected);
  if (focus != 0) m_bitmapFocus = AfxLoadBitmap(focus);
  if (disabled != 0) m_bitmapDisabled = AfxLoadBitmap(disabled);
  return TRUE;
}

void CBitmapButton::SizeToContent() {
  if (m_bitmap == nullptr || m_hWnd == nullptr) return;
  BITMAP info{};
  GetObject(m_bitmap, sizeof info, &info);
  // SWP_NOMOVE makes the two zeros for the position ignored.
  SetWindowPos(m_hWnd, nullptr, 0, 0, info.bmWidth, info.bmHeight,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CBitmapButton::DrawItem(LPDRAWITEMSTRUCT item) {
  // The order of tests sets the priority: a button both pressed and focused shows m_bitmapSel, or
  // m_bitmapFocus if there is no pressed bitmap.
  HBITMAP shown = m_bitmap;
  if ((item->itemState & ODS_SELECTED) && m_bitmapSel != nullptr) {
    shown = m_bitmapSel;
  } else if ((item->itemState & ODS_FOCUS) && m_bitmapFocus != nullptr) {
    shown = m_bitmapFocus;
  } else if ((item->itemState & ODS_DISABLED) && m_bitmapDisabled != nullptr) {
    shown = m_bitmapDisabled;
  }
  if (shown == nullptr) return;
  HDC memory = CreateCompatibleDC(item->hDC);
  HGDIOBJ old = SelectObject(memory, shown);
  const RECT& r = item->rcItem;
  BitBlt(item->hDC, r.left, r.top, r.right - r.left, r.bottom - r.top, memory, 0, 0, SRCCOPY);
  // The bitmap must be out of the memory DC before that is deleted, and so that Free can delete
  // the bitmap later.
  SelectObject(memory, old);
  DeleteDC(memory);
}
