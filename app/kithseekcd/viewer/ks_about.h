// The About box of a data CD, shown each time the viewer opens a CD: the About dialog of the CD's
// own bitmap pack ("KSBMP32.DLL", read as data: ks_bitmap.h), or, for a CD with "KSCD.BMP", the
// program's own About dialog showing the CD's "KS256.BMP" (256 colours or more) or "KS.BMP";
// nothing for a CD with neither, or with a pack that does not read.
#pragma once

#include <vector>

#include "platform/win/types.h"

constexpr char kKsAboutDialog[] = "GVXDlgKSAbout";
constexpr int kKsAboutBitmap = 100;

// Shows the CD's About box for its database folder (drive-letter form). Whatever goes wrong
// with the CD's pictures ends the box, never the opening of the CD.
void KsCd_ShowAbout(HWND parent, const char* folder);
// The dialog's procedure (the program dialog class's processing for what it leaves).
LRESULT KsAbout_Proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
// The About dialog of a loaded pack, read within its resource's size and written again as a
// template of the program's own making (so that nothing reads past the CD's bytes); false when
// the pack has no such dialog or it does not read as one.
bool KsAbout_PackTemplate(HINSTANCE pack, std::vector<unsigned char>* out);
// Test seam: called with the About box once it has set itself up (null: none).
void KsAbout_SetShownHook(void (*hook)(HWND dialog));
// Whether the display counts as 256 colours or more for the CD's pictures.
bool KsAbout_Is256Colours();
