// Fonts: logical fonts realised through the system's font matching, their metrics, and measuring
// text. Faces the program names are matched to installed faces with the same metrics ("Arial",
// "Helvetica" and "MS Sans Serif" to Liberation Sans, "Times New Roman" to Liberation Serif,
// "Courier New" to Liberation Mono). Text is in the program's 8-bit code page; the W calls take
// 16-bit text. Glyphs advance by their own widths, without kerning, as the system measures.
#pragma once

#include "platform/win/gdi_types.h"

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strike_out, DWORD char_set, DWORD out_precision,
                 DWORD clip_precision, DWORD quality, DWORD pitch_and_family, LPCSTR face);
HFONT CreateFontIndirect(const LOGFONT* font);

// Metrics of the selected font in logical units.
BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics);
// Width (with character spacing and justification) and height of a text, in logical units.
BOOL GetTextExtentPoint32(HDC dc, LPCSTR text, int length, SIZE* size);
BOOL GetTextExtentPoint(HDC dc, LPCSTR text, int length, SIZE* size);
BOOL GetTextExtentPoint32W(HDC dc, const WCHAR* text, int length, SIZE* size);
// One pass over a text for line breaking: `dx[i]` (when dx is not null) receives the width of
// the first i + 1 characters, each as GetTextExtentPoint32 would measure that prefix; `fit` (when
// not null) the number of leading characters whose width is at most `max_extent`; `size` the
// whole text's extent.
BOOL GetTextExtentExPoint(HDC dc, LPCSTR text, int length, int max_extent, int* fit, int* dx,
                          SIZE* size);
// Where a context measures at one unit to the pixel with no justification set: `sums[i]`, the
// unrounded width of the first i + 1 characters (GetTextExtentExPoint's dx[i] is it rounded half
// up while it lies in 0..2^31-1), and the size. A line breaker finds any run's prefixes from
// them: sums[j] - sums[i] rounded is run i + 1..j's width unless it lies within rounding noise
// of a half. FALSE, measuring nothing, on other contexts.
BOOL GetTextExtentSums(HDC dc, LPCSTR text, int length, double* sums, SIZE* size);
// Advance widths of the characters first..last (8-bit codes), rounded to logical units.
BOOL GetCharWidth(HDC dc, UINT first, UINT last, int* widths);
BOOL GetCharWidth32(HDC dc, UINT first, UINT last, int* widths);
// The face name of the selected font; returns the characters copied (without the terminator).
int GetTextFace(HDC dc, int count, LPSTR face);

// Calls proc once for each font family (family null) or once for each style of a family, with
// an ENUMLOGFONT, a NEWTEXTMETRIC and the font type; returns what the last call returned, or 1
// when there was nothing to enumerate.
int EnumFontFamilies(HDC dc, LPCSTR family, FONTENUMPROC proc, LPARAM data);
