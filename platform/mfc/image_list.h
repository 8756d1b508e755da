// An image list object: owns the list it made and destroys it with itself.
#pragma once

#include "platform/win/gdi_types.h"
#include "platform/win/image_list.h"

class CImageList {
 public:
  CImageList() = default;
  ~CImageList();
  CImageList(const CImageList&) = delete;
  CImageList& operator=(const CImageList&) = delete;

  // Pictures of cx x cy pixels (ILC_* flags), room for `initial`, growing by `grow`.
  BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
  // Adds a picture with the colour that becomes transparent (CLR_DEFAULT: the top-left
  // pixel's); the new index, -1 on failure.
  int Add(HBITMAP bitmap, COLORREF mask_color);
  int GetImageCount() const;
  BOOL Remove(int index);
  BOOL DeleteImageList();

  HIMAGELIST m_hImageList = nullptr;
};
