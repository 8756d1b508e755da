// The step a scroll bar message makes on the picture dialogs' sliders (the editor's brightness,
// contrast, saturation and map scale, the contrast dialog, the red-eye dialog).
#pragma once

#include "platform/win/messages.h"

// The value after the scroll code's step, before the caller bounds it: a line 1, a page 10, the
// thumb where it is. False for any other code, the value left as it was.
inline bool PicSlider_Step(int code, int thumb, int* value) {
  switch (code) {
    case SB_LINEUP:
      *value -= 1;
      return true;
    case SB_LINEDOWN:
      *value += 1;
      return true;
    case SB_PAGEUP:
      *value -= 10;
      return true;
    case SB_PAGEDOWN:
      *value += 10;
      return true;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      *value = thumb;
      return true;
    default:
      return false;
  }
}
