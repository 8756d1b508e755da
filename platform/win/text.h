// Text output: placed by the text alignment, painted in the text colour over the background
// colour (when the background mode is OPAQUE), clipped to a rectangle when asked; and DrawText's
// formatting of a text in a rectangle.
#pragma once

#include "platform/win/gdi_types.h"

UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);
// Spreads `extra` logical units over the next `breaks` break characters of each text drawn or
// measured; (0, 0) ends it.
BOOL SetTextJustification(HDC dc, int extra, int breaks);
int SetTextCharacterExtra(HDC dc, int extra);
int GetTextCharacterExtra(HDC dc);

BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int length);
// ETO_OPAQUE fills the rectangle with the background colour; ETO_CLIPPED keeps the text inside
// it. dx, when given, holds each character's advance in logical units.
BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length,
                const int* dx);
BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, const WCHAR* text,
                 UINT length, const int* dx);
// Formats text (length -1: up to its terminator) in rect by the DT_ flags and returns the height
// of the text drawn (with DT_VCENTER or DT_BOTTOM, from rect's top to the text's bottom); with
// DT_CALCRECT draws nothing and sets rect's right and bottom to fit the text.
int DrawText(HDC dc, LPCSTR text, int length, RECT* rect, UINT format);
