// The colour dialog: 48 basic colours and 16 custom colours to pick from, the red, green and
// blue values of the colour to edit (edt4, edt5, edt6 of the template; ids 706, 707, 708), and
// "Add to Custom Colors" (712), which puts the current colour into the custom colour after the
// one last chosen. A hook sees the dialog's messages first; it may set the current colour by
// sending the registered message SETRGBSTRING (lParam: the colour) and refuse OK by answering
// nonzero to COLOROKSTRING.
#pragma once

#include "platform/win/common_dialog.h"
#include "platform/win/gdi_types.h"
#include "platform/win/types.h"

struct CHOOSECOLOR {
  DWORD lStructSize;
  HWND hwndOwner;
  HWND hInstance;  // with CC_ENABLETEMPLATE: the template's module (as HINSTANCE)
  COLORREF rgbResult;
  COLORREF* lpCustColors;  // 16 colours, read and written back
  DWORD Flags;
  LPARAM lCustData;
  LPCCHOOKPROC lpfnHook;
  LPCSTR lpTemplateName;
};
using LPCHOOSECOLOR = CHOOSECOLOR*;

constexpr DWORD CC_RGBINIT = 0x00000001;
constexpr DWORD CC_FULLOPEN = 0x00000002;
constexpr DWORD CC_PREVENTFULLOPEN = 0x00000004;
constexpr DWORD CC_SHOWHELP = 0x00000008;
constexpr DWORD CC_ENABLEHOOK = 0x00000010;
constexpr DWORD CC_ENABLETEMPLATE = 0x00000020;
constexpr DWORD CC_ENABLETEMPLATEHANDLE = 0x00000040;
constexpr DWORD CC_SOLIDCOLOR = 0x00000080;
constexpr DWORD CC_ANYCOLOR = 0x00000100;

// Controls of the colour dialog's template.
constexpr int COLOR_RED = 706;
constexpr int COLOR_GREEN = 707;
constexpr int COLOR_BLUE = 708;
constexpr int COLOR_CURRENT = 709;
constexpr int COLOR_ADD = 712;
constexpr int COLOR_BASIC_FIRST = 720;   // 48 swatches, 720 to 767
constexpr int COLOR_CUSTOM_FIRST = 768;  // 16 swatches, 768 to 783

// TRUE on OK with the colour in rgbResult (the dialog always shows the editing part; the custom
// colours are written back); FALSE when cancelled or on an error (CDERR_STRUCTSIZE without
// lpCustColors too).
BOOL ChooseColor(LPCHOOSECOLOR cc);
