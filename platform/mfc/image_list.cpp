// The image list object.
#include "platform/mfc/image_list.h"

// Wraps one native image list handle: Create fills it, DeleteImageList destroys and clears it, and
// the remaining calls check it for null first, so an object without a list answers with a failure
// value or a count of zero.
CImageList::~CImageList() { DeleteImageList(); }

BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow) {
  // Without this a second Create would overwrite the handle and leak the earlier list.
  DeleteImageList();
  m_hImageList = ImageList_Create(cx, cy, flags, initial, grow);
  return m_hImageList != nullptr;
}

int CImageList::Add(HBITMAP bitmap, COLORREF mask_color) {
  if (m_hImageList == nullptr) return -1;
  return ImageList_AddMasked(m_hImageList, bitmap, mask_color);
}

int CImageList::GetImageCount() const {
  return m_hImageList != nullptr ? ImageList_GetImageCount(m_hImageList) : 0;
}

BOOL CImageList::Remove(int index) {
  return m_hImageList != nullptr ? ImageList_Remove(m_hImageList, index) : FALSE;
}

BOOL CImageList::DeleteImageList() {
  if (m_hImageList == nullptr) return FALSE;
  ImageList_Destroy(m_hImageList);
  m_hImageList = nullptr;
  return TRUE;
}
