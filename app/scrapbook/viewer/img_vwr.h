// GVXClassImgVwr: one picture at one of five zoom levels around the size that fits the window
// (a third, a half, the fit, one and a half and twice it), scrolled when larger than the
// window, with a rubber-band rectangle or ellipse drawn in NOT-XOR (drawing it twice erases it)
// that scrolls the picture when dragged past an edge, keyboard scrolling and the palette
// messages. The owner keeps the picture; the control only points at it.
//
// Window style bits: 0 selection enabled, 1 fit the width, 2 fit the height (neither or both:
// the whole picture fits keeping its aspect).
#pragma once

#include <cstdint>

#include "app/scrapbook/pic_image.h"
#include "platform/win/gdi_types.h"

constexpr std::uint32_t kImgVwrSelect = 0x0001;
constexpr std::uint32_t kImgVwrFitWidth = 0x0002;
constexpr std::uint32_t kImgVwrFitHeight = 0x0004;

// Messages (wParam, lParam).
constexpr UINT kImgVwrSetPicture = 2124;    // zoom percent (0: the fit), PicImage*
constexpr UINT kImgVwrSetPalette = 2125;    // HPALETTE
constexpr UINT kImgVwrZoomStep = 2126;      // 1 in, 0 out; 1 when the level changed
constexpr UINT kImgVwrGetZoom = 2127;       // the level in percent
constexpr UINT kImgVwrSetZoom = 2128;       // the percent
constexpr UINT kImgVwrGetSelection = 2129;  // RECT* receives it normalised
constexpr UINT kImgVwrSetSelection = 2130;  // const RECT*, stored as given
constexpr UINT kImgVwrReset = 2131;         // new scroll ranges, no selection, repaint
constexpr UINT kImgVwrSelChanged = 2132;    // to the parent: const RECT* normalised
constexpr UINT kImgVwrSetKeyTarget = 2133;  // HWND
constexpr UINT kImgVwrPalette = 2134;       // 1 release the custom palette, 0 register again
constexpr UINT kImgVwrSetShape = 2135;      // 1 rectangle, 0 ellipse
constexpr UINT kImgVwrGetShape = 2136;      // 1 rectangle

// Scroll steps in pixels.
constexpr int kImgVwrLine = 48;
constexpr int kImgVwrPage = 200;

void ImgVwr_RegisterClass();

// The screen's colour depth as the picture dialogs count it: more than 8 bits is 24.
int ImgVwr_ScreenDepth();

// The zoom levels of a picture in a client area: the fit percentage f (33 without a picture),
// then f x 33 / 100, f / 2, f, f x 3 / 2, 2f.
int ImgVwr_FitPercent(std::uint32_t picture_width, std::uint32_t picture_height, int client_width,
                      int client_height, bool fit_width, bool fit_height);
void ImgVwr_Levels(int fit, int levels[5]);
