// The wrapper's bitmaps, DIBs and brushes: the bitmap resource pack, bitmaps and packed DIBs
// loaded from it, images painted through their masks, DIBs stretched in bands small enough for
// every device, tiling, and brushes. Acquisitions raise their numbered errors until they succeed
// or unwind (see dc_wrappers.h for the conventions).
#pragma once

#include <cstdint>

#include "platform/win/gdi_types.h"
#include "wrapper/error.h"
#include "wrapper/g32.h"

constexpr ErrorCode kErrBrushSolid = 418;
constexpr ErrorCode kErrBrushPattern = 419;
constexpr ErrorCode kErrBrushStock = 420;
constexpr ErrorCode kErrBitmapLoad = 425;
constexpr ErrorCode kErrDIBGetBits = 444;
constexpr ErrorCode kErrBitmapLibrary = 621;

// A DIB loaded from the pack: the resource and the packed DIB in it (header, colour table,
// bits). Both are 0 in an empty record.
struct DibRecord {
  const void* resource;
  const BITMAPINFO* dib;
};

// ---- The library and loading ----

// Loads the bitmap pack "GVXBMP32.DLL" from the program's folder; 621 (not retryable) when it
// cannot be loaded.
void Bitmap_Initialize();
void Bitmap_Uninitialize();
HBITMAP Bitmap_Load(HINSTANCE reserved, LPCSTR name);
// A DIB of the pack that is not well formed (its bytes shorter than its header says) counts as
// missing.
DibRecord* DIB_Load(HINSTANCE reserved, LPCSTR name, DibRecord* record);
void DIB_Delete(DibRecord* record);
HBITMAP* Bitmap_Delete(HBITMAP* bitmap);
HBITMAP DIB_CreateBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                         const BITMAPINFO* info, UINT usage);
// Raises 444 (not retryable) when bits were asked for and no line came back.
int DIB_GetBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info,
                UINT usage);
// Null for a DIB of fewer than 8 bits a pixel.
HPALETTE DIB_CreatePalette(const DibRecord* record);
// Where the DIB's pixel rows begin: after the 40-byte header and its colour table (biClrUsed
// entries, or 2^biBitCount when that is 0, at most 256; without a table above 8 bits a pixel).
const void* DIB_BitBuffer(const DibRecord* record);

int Bitmap_Object(HBITMAP bitmap, BITMAP* out);
HBITMAP Bitmap_Create(int width, int height, UINT planes, UINT bits_pixel, const void* bits);
LONG Bitmap_GetBits(HBITMAP bitmap, LONG count, void* bits);
LONG Bitmap_SetBits(HBITMAP bitmap, DWORD count, const void* bits);
HBITMAP Bitmap_CreateCompatible(HDC dc, int width, int height);
int DIB_StretchBits(HDC dc, int x, int y, int width, int height, int source_x, int source_y,
                    int source_width, int source_height, const void* bits, const BITMAPINFO* info,
                    UINT usage, DWORD rop);
int DIB_SetBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits,
                const BITMAPINFO* info, UINT usage);
int DIB_SetBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int source_x, int source_y,
                        UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
                        UINT usage);

// ---- Painting ----

// A strip holds `count` images side by side, each as two cells of equal width: the image, then
// its mask (white where the image is, black where the destination shows through). Image `index`
// is centred in rect, or stretched over it.
void Bitmap_PaintWithMaskExt(HDC dc, HBITMAP strip, int count, int index, const RECT* rect,
                             int stretch);
void Bitmap_PaintWithMask(HDC dc, HBITMAP strip, int count, int index, const RECT* rect);
void DIB_PaintWithMask(HDC dc, HPALETTE palette, const DibRecord* record, HBITMAP mask,
                       POINT point);
// Stretches a DIB in bands of scan lines, each at most 64,000 pixels and 128,000 bytes (at most
// 256 bands, doubled while a band fails). Returns the sum of the bands' results; 425 (not
// retryable) when drawing failed. The header's height changes during the call.
int DIB32_StretchBits(G32Device* device, std::int32_t x, std::int32_t y, std::int32_t width,
                      std::int32_t height, int source_x, int source_y, int source_width,
                      int source_height, const void* bits, BITMAPINFO* info, UINT usage, DWORD rop);
// Fills rect with the brush, or tiles it with the DIB or the bitmap.
void DC_FillArea(HDC dc, const DibRecord* dib, HBITMAP bitmap, HBRUSH brush, HPALETTE palette,
                 const RECT* rect);

// ---- Brushes ----

HBRUSH Brush_CreateSolid(COLORREF color);
HBRUSH Brush_CreatePattern(HBITMAP bitmap);
HBRUSH Brush_Stock(int index);
HBRUSH* Brush_Delete(HBRUSH* brush);
int Brush_Object(HBRUSH brush, LOGBRUSH* out);
BOOL Brush_SetOrg(HDC dc, int x, int y);
BOOL Brush_SetOrgEx(HDC dc, int x, int y, POINT* old);
int Brush_Unrealize();
