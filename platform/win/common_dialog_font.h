// The font dialog: the faces the drawing layer enumerates (cmb1 of the template), their styles
// (cmb2: Regular, Italic, Bold, Bold Italic) and sizes in points (cmb3), with CF_EFFECTS
// strikeout (chx1), underline (chx2) and colour (cmb4), and a sample (stc5) in the font chosen.
// A hook sees the dialog's messages first and may ask for the font as it stands with
// WM_CHOOSEFONT_GETLOGFONT (lParam: a LOGFONT to fill).
#pragma once

#include "platform/win/common_dialog.h"
#include "platform/win/gdi_types.h"
#include "platform/win/messages.h"
#include "platform/win/types.h"

using LPCFHOOKPROC = LPCCHOOKPROC;

struct CHOOSEFONT {
  DWORD lStructSize;
  HWND hwndOwner;
  HDC hDC;             // the printer whose fonts are meant (CF_PRINTERFONTS); unused here
  LOGFONT* lpLogFont;  // in with CF_INITTOLOGFONTSTRUCT; out
  int iPointSize;      // out: tenths of a point
  DWORD Flags;
  COLORREF rgbColors;  // in and out with CF_EFFECTS
  LPARAM lCustData;
  LPCFHOOKPROC lpfnHook;
  LPCSTR lpTemplateName;
  HINSTANCE hInstance;
  LPSTR lpszStyle;  // out with CF_USESTYLE: the style's name (at least 32 characters of room)
  WORD nFontType;   // out
  int nSizeMin;     // with CF_LIMITSIZE
  int nSizeMax;
};
using LPCHOOSEFONT = CHOOSEFONT*;

constexpr DWORD CF_SCREENFONTS = 0x00000001;
constexpr DWORD CF_PRINTERFONTS = 0x00000002;
constexpr DWORD CF_BOTH = CF_SCREENFONTS | CF_PRINTERFONTS;
constexpr DWORD CF_SHOWHELP = 0x00000004;
constexpr DWORD CF_ENABLEHOOK = 0x00000008;
constexpr DWORD CF_ENABLETEMPLATE = 0x00000010;
constexpr DWORD CF_ENABLETEMPLATEHANDLE = 0x00000020;
constexpr DWORD CF_INITTOLOGFONTSTRUCT = 0x00000040;
constexpr DWORD CF_USESTYLE = 0x00000080;
constexpr DWORD CF_EFFECTS = 0x00000100;
constexpr DWORD CF_APPLY = 0x00000200;
constexpr DWORD CF_ANSIONLY = 0x00000400;
constexpr DWORD CF_NOVECTORFONTS = 0x00000800;
constexpr DWORD CF_NOSIMULATIONS = 0x00001000;
constexpr DWORD CF_LIMITSIZE = 0x00002000;
constexpr DWORD CF_FIXEDPITCHONLY = 0x00004000;
constexpr DWORD CF_WYSIWYG = 0x00008000;
constexpr DWORD CF_FORCEFONTEXIST = 0x00010000;
constexpr DWORD CF_SCALABLEONLY = 0x00020000;
constexpr DWORD CF_TTONLY = 0x00040000;
constexpr DWORD CF_NOFACESEL = 0x00080000;
constexpr DWORD CF_NOSTYLESEL = 0x00100000;
constexpr DWORD CF_NOSIZESEL = 0x00200000;

// nFontType bits.
constexpr WORD BOLD_FONTTYPE = 0x0100;
constexpr WORD ITALIC_FONTTYPE = 0x0200;
constexpr WORD REGULAR_FONTTYPE = 0x0400;
constexpr WORD SCREEN_FONTTYPE = 0x2000;

constexpr UINT WM_CHOOSEFONT_GETLOGFONT = WM_USER + 1;

// TRUE on OK with the font in *lpLogFont (height for the screen's resolution), iPointSize and
// nFontType; a face that is not in the list is refused with CF_FORCEFONTEXIST, and a size outside
// nSizeMin..nSizeMax with CF_LIMITSIZE. FALSE when cancelled, or on an error (CFERR_NOFONTS when
// there are no faces, CFERR_MAXLESSTHANMIN, CDERR_STRUCTSIZE, CDERR_INITIALIZATION without a
// LOGFONT).
BOOL ChooseFont(LPCHOOSEFONT cf);
