/*
 * Tries the bitmap library first; a null result selects the system hand cursor.
 */
#include "app/views/draw/center_look.h"

#include "platform/win/cursor.h"
#include "wrapper/drawing_settings.h"

HCURSOR Center_FingerCursor() {
  HCURSOR cursor = bitmap_library_cursor("GVXCurFinger");
  return cursor != nullptr ? cursor : LoadCursor(nullptr, IDC_HAND);
}
