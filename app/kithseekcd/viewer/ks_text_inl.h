// The template of ks_text.h.
#pragma once

#include "platform/win/gdi_objects.h"
#include "wrapper/error.h"

// The frame catches an error from work so that the old font returns first; then the error is
// raised again.
template <typename Work>
void KsText_WithFont(HDC dc, HFONT font, Work&& work) {
  HGDIOBJ old = font != nullptr ? SelectObject(dc, font) : nullptr;
  ErrorFrame frame;
  const ErrorCode code = frame.Run(work);
  if (old != nullptr) SelectObject(dc, old);
  if (code != 0) ErrorLongJmp(code);
}
