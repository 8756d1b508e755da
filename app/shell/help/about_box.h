// The About box of the Help menu ("GVXDlgAbout"): the program's name and version line and its
// notice, with the tokens of its texts replaced.
#pragma once

#include "platform/win/dialog.h"
#include "platform/win/types.h"

constexpr int kAboutPicture = 100;
constexpr int kAboutTitle = 101;
constexpr int kAboutNotice = 102;

// Runs the About box modally; 1 when it ended.
INT_PTR About_Box(HWND owner);
// The picture's bitmap for this display.
const char* About_PictureName();
// The picture, the title line and the notice of the About box and the splash.
void About_FillTexts(HWND dialog);
