// Image lists: many pictures of one size kept side by side, each with an optional mask, drawn by
// index. List views and tab controls draw their items' pictures from them.
//
// A list holds its pictures in one colour bitmap and, with ILC_MASK, one monochrome mask of the
// same layout (white where the picture is transparent). It starts with room for `initial`
// pictures and grows by `grow` at a time. Handles are checked and never given out twice: a call
// on a list that was destroyed fails instead of touching freed memory or a newer list, so an
// owner and a control that both destroy the same list do no harm.
#pragma once

#include "platform/win/gdi_types.h"
#include "platform/win/types.h"

struct ImageListData;
using HIMAGELIST = ImageListData*;

// Creation flags: ILC_MASK gives the list a mask; the colour depth is accepted and the pictures
// are kept in the display's colours.
constexpr UINT ILC_COLOR = 0x0000;
constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR4 = 0x0004;
constexpr UINT ILC_COLOR8 = 0x0008;
constexpr UINT ILC_COLOR16 = 0x0010;
constexpr UINT ILC_COLOR24 = 0x0018;
constexpr UINT ILC_COLOR32 = 0x0020;
constexpr UINT ILC_COLORDDB = 0x00FE;

// Colours: no background (draw through the mask), or the default (for ImageList_AddMasked: the
// colour of the bitmap's top-left pixel).
constexpr COLORREF CLR_NONE = 0xFFFFFFFF;
constexpr COLORREF CLR_DEFAULT = 0xFF000000;

// Drawing styles.
constexpr UINT ILD_NORMAL = 0x0000;       // through the mask when the list has no background
constexpr UINT ILD_TRANSPARENT = 0x0001;  // through the mask whatever the background
constexpr UINT ILD_BLEND25 = 0x0002;
constexpr UINT ILD_BLEND50 = 0x0004;
constexpr UINT ILD_MASK = 0x0010;   // the mask alone
constexpr UINT ILD_IMAGE = 0x0020;  // the picture alone, opaque
constexpr UINT ILD_FOCUS = ILD_BLEND25;
constexpr UINT ILD_SELECTED = ILD_BLEND50;
constexpr UINT ILD_BLEND = ILD_BLEND50;

struct IMAGEINFO {
  HBITMAP hbmImage;  // the list's own bitmaps: look, do not change or free
  HBITMAP hbmMask;
  int Unused1;
  int Unused2;
  RECT rcImage;  // where picture i lies in them
};

// Null for sizes below 1 or a negative count.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
// FALSE for a handle that is not a live list.
BOOL ImageList_Destroy(HIMAGELIST list);

int ImageList_GetImageCount(HIMAGELIST list);
BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);

// Adds the pictures of a bitmap (as many as fit across its width, at least one) with the mask
// given (white transparent; may be null); answers the index of the first, or -1.
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
// Adds them with a mask made from a colour: pixels of `mask_color` (CLR_DEFAULT: the colour of
// the bitmap's top-left pixel) become transparent. The caller's bitmap is left as it was.
int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask_color);
BOOL ImageList_Replace(HIMAGELIST list, int index, HBITMAP image, HBITMAP mask);
// Removes picture `index` (the later ones move down), or all of them for -1.
BOOL ImageList_Remove(HIMAGELIST list, int index);
inline BOOL ImageList_RemoveAll(HIMAGELIST list) { return ImageList_Remove(list, -1); }

// The colour drawn under transparent pixels by ILD_NORMAL; CLR_NONE (the start) draws through.
COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF color);
COLORREF ImageList_GetBkColor(HIMAGELIST list);

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style);
// As ImageList_Draw, with the background given (CLR_DEFAULT: the list's) and the colour that
// ILD_BLEND mixes in (CLR_DEFAULT: the highlight colour); the size is the list's.
BOOL ImageList_DrawEx(HIMAGELIST list, int index, HDC dc, int x, int y, int dx, int dy,
                      COLORREF background, COLORREF foreground, UINT style);
BOOL ImageList_GetImageInfo(HIMAGELIST list, int index, IMAGEINFO* info);
