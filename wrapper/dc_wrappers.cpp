/*
 * Wraps Windows GDI calls for device contexts, regions, icons, fonts, pens, palettes and
 * metafiles, in plain-handle form and in a second form on G32 objects that carry a handle plus
 * their own state. Calls that obtain something pass an error code and a lambda to acquire; the
 * lambda answers null or 0 when an attempt fails. Calls that give something back take the address
 * of the caller's variable, mostly through release_variable. The plain forwarders hand Windows'
 * result straight to the caller, who must test it. A context has to go back the way it came: Get
 * with Release, BeginPaint with EndPaint, Create with Delete.
 */
#include "wrapper/dc_wrappers.h"

#include <cmath>
#include <cstring>
#include <string>

#include "platform/win/bitmap.h"
#include "platform/win/dc.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/icon.h"
#include "platform/win/metafile.h"
#include "platform/win/palette.h"
#include "platform/win/pen_brush.h"
#include "platform/win/printer.h"
#include "platform/win/process.h"
#include "platform/win/region.h"
#include "platform/win/shapes.h"
#include "platform/win/text.h"
#include "wrapper/acquire_internal.h"

// ---- Device contexts ----

HDC DC_Get(HWND window) {
  return acquire(kErrDCGet, [&] { return GetDC(window); });
}

// Two resources are taken in one attempt, the window's DC and the G32Device around it. If the
// second fails, the first is given back, so a failed attempt leaves no DC held.
G32Device* DC32_Get(HWND window) {
  return acquire(kErrDCGet, [&]() -> G32Device* {
    HDC dc = GetDC(window);
    if (!dc) return nullptr;
    G32Device* device = G32_AllocateDC(dc);
    if (!device) ReleaseDC(window, dc);
    return device;
  });
}

// Answers 0 without calling Windows when there is no handle to release. Otherwise the caller's
// variable is cleared whatever ReleaseDC answers, so a second call with the same variable does
// nothing.
int DC_Release(HDC* dc, HWND window) {
  if (!dc || !*dc) return 0;
  const int result = ReleaseDC(window, *dc);
  *dc = nullptr;
  return result;
}

// The handle is read out of the device, so ReleaseDC has to come before G32_FreeDC. The window
// must be the one given to DC32_Get.
G32Device** DC32_Release(G32Device** device, HWND window) {
  return release_variable(device, [window](G32Device* d) {
    ReleaseDC(window, G32_HDC(d));
    G32_FreeDC(d);
  });
}

// A null dc asks Windows for a memory DC that suits the screen. The result belongs to the caller
// and ends with DC_Delete, not DC_Release.
HDC DC_CreateCompatible(HDC dc) {
  return acquire(kErrDCCreateCompatible, [&] { return CreateCompatibleDC(dc); });
}

// A single attempt that raises no error itself: null means that either the DC or its wrapper could
// not be had, and a DC without a wrapper is deleted first. DC32_CreateCompatible runs this same
// attempt under acquire.
G32Device* DC32_CreateCompatibleOnce(G32Device* source) {
  HDC dc = CreateCompatibleDC(source ? G32_HDC(source) : nullptr);
  if (!dc) return nullptr;
  G32Device* device = G32_AllocateDC(dc);
  if (!device) DeleteDC(dc);
  return device;
}

G32Device* DC32_CreateCompatible(G32Device* source) {
  return acquire(kErrDCCreateCompatible, [&] { return DC32_CreateCompatibleOnce(source); });
}

// Unlike DC32_CreateCompatible, this needs a source that is not null, because its fields are read.
// Only the fields listed here are carried over: selected pens, fonts and bitmaps are not, and no
// GDI call passes the mapping on to the new HDC at this point. A field added to G32Device that a
// clone must share has to be added here too.
G32Device* DC32_CreateCompatibleClone(G32Device* source) {
  G32Device* d = DC32_CreateCompatible(source);
  d->window_org_x = source->window_org_x;
  d->window_org_y = source->window_org_y;
  d->window_ext_x = source->window_ext_x;
  d->window_ext_y = source->window_ext_y;
  d->viewport_org_x = source->viewport_org_x;
  d->viewport_org_y = source->viewport_org_y;
  d->viewport_ext_x = source->viewport_ext_x;
  d->viewport_ext_y = source->viewport_ext_y;
  d->dtol_limit_x = source->dtol_limit_x;
  d->dtol_limit_y = source->dtol_limit_y;
  d->ltod_limit_x = source->ltod_limit_x;
  d->ltod_limit_y = source->ltod_limit_y;
  d->locked = source->locked;
  d->map_mode = source->map_mode;
  d->text_align = source->text_align;
  d->text_chunk = source->text_chunk;
  d->text_height = source->text_height;
  d->clip = source->clip;
  return d;
}

HDC* DC_Delete(HDC* dc) { return release_variable(dc, DeleteDC); }

// For devices on a DC made by CreateCompatibleDC. As in DC32_Release, the HDC is fetched from the
// device before the device is freed.
G32Device** DC32_Delete(G32Device** device) {
  return release_variable(device, [](G32Device* d) {
    DeleteDC(G32_HDC(d));
    G32_FreeDC(d);
  });
}

HDC DC_BeginPaint(HWND window, PAINTSTRUCT* paint) {
  return acquire(kErrDCBeginPaint, [&] { return BeginPaint(window, paint); });
}

// BeginPaint runs under acquire inside DC_BeginPaint, and the wrapper is put round its DC
// afterwards. Close it with DC32_EndPaint and the same PAINTSTRUCT.
G32Device* DC32_BeginPaint(HWND window, PAINTSTRUCT* paint) {
  return G32_AllocateDC(DC_BeginPaint(window, paint));
}

// The lambda ignores the handle it is given, since EndPaint finds the DC in the PAINTSTRUCT. That
// structure must therefore stay unchanged from BeginPaint until here.
HDC* DC_EndPaint(HDC* dc, HWND window, const PAINTSTRUCT* paint) {
  return release_variable(dc, [&](HDC) { EndPaint(window, paint); });
}

// Frees only the wrapper; the DC itself is released by EndPaint through the PAINTSTRUCT. With no
// device it answers FALSE and EndPaint is not called.
BOOL DC32_EndPaint(G32Device** device, HWND window, const PAINTSTRUCT* paint) {
  if (!device || !*device) return FALSE;
  G32_FreeDC(*device);
  *device = nullptr;
  return EndPaint(window, paint);
}

// SaveDC answers 0 on failure, which plays the part a null handle plays in the other acquire
// calls. The number returned is what DC_Restore takes.
int DC_Save(HDC dc) {
  return acquire(kErrDCSave, [&] { return SaveDC(dc); });
}

// Only a lack of memory is raised as an error; other failures, such as a level that was never
// saved, just come back as FALSE. The last error is read straight after the call, before anything
// else can overwrite it.
BOOL DC_Restore(HDC dc, int saved) {
  const BOOL ok = RestoreDC(dc, saved);
  if (!ok && GetLastError() == ERROR_NOT_ENOUGH_MEMORY) Error(kErrDCRestore, 1);
  return ok;
}

// Follows the pattern of DC_Restore: only running out of memory is raised, under the heap code.
// The text is not drawn again afterwards, so the result is still 0 if Error returns.
int DC32_ExtTextOut(G32Device* device, std::int32_t x, std::int32_t y, UINT options, RECT* rect,
                    LPCSTR text, int length, const int* spacing) {
  const int ok = G32_ExtTextOut(device, x, y, options, rect, text, length, spacing);
  if (!ok && GetLastError() == ERROR_NOT_ENOUGH_MEMORY) Error(kErrHeapExhausted, 1);
  return ok;
}

// A failed selection is reported with the code for creating a pen, the same one Pen_Create uses.
// DC32_SelectFont does likewise with the font code.
G32Pen* DC32_SelectPen(G32Device* device, G32Pen* pen) {
  return acquire(kErrPenCreate, [&] { return G32_SelectPen(device, pen); });
}

G32Font* DC32_SelectFont(G32Device* device, G32Font* font) {
  return acquire(kErrFontCreate, [&] { return G32_SelectFont(device, font); });
}

// Not run under acquire, so a driver or device that cannot be opened gives null to the caller and
// raises nothing. The same holds for IC_Create and DC_Reset.
HDC DC_Create(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODE* mode) {
  return CreateDC(driver, device, output, mode);
}
HDC IC_Create(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODE* mode) {
  return CreateIC(driver, device, output, mode);
}
HDC DC_Reset(HDC dc, const DEVMODE* mode) { return ResetDC(dc, mode); }
// Drops the previous position; DC_MoveToEx is the form that hands it back.
BOOL DC_MoveTo(HDC dc, int x, int y) { return MoveToEx(dc, x, y, nullptr); }

// ---- Forwarders ----

UINT DC_SetTextAlign(HDC dc, UINT align) { return SetTextAlign(dc, align); }
// The object that was selected before is returned. Keep it and select it back before deleting the
// new one, because GDI objects must not be deleted while a DC holds them. The typed forms below
// differ only in their casts.
HGDIOBJ DC_SelectObject(HDC dc, HGDIOBJ object) { return SelectObject(dc, object); }
HBRUSH DC_SelectBrush(HDC dc, HBRUSH brush) { return static_cast<HBRUSH>(SelectObject(dc, brush)); }
HPEN DC_SelectPen(HDC dc, HPEN pen) { return static_cast<HPEN>(SelectObject(dc, pen)); }
HBITMAP DC_SelectBitmap(HDC dc, HBITMAP bitmap) {
  return static_cast<HBITMAP>(SelectObject(dc, bitmap));
}
HFONT DC_SelectFont(HDC dc, HFONT font) { return static_cast<HFONT>(SelectObject(dc, font)); }
// The result is the kind of region that became the clip area, not the earlier region. Windows
// works on a copy, so the caller still owns the region, and a null region removes the clipping.
int DC_SelectRegion(HDC dc, HRGN region) { return SelectClipRgn(dc, region); }
HPALETTE DC_SelectPalette(HDC dc, HPALETTE palette, BOOL background) {
  return SelectPalette(dc, palette, background);
}
BOOL DC_Polygon(HDC dc, const POINT* points, int count) { return Polygon(dc, points, count); }
int DC_AbortDoc(HDC dc) { return AbortDoc(dc); }
int DC_StartDoc(HDC dc, const DOCINFO* doc) { return StartDoc(dc, doc); }
int DC_EndDoc(HDC dc) { return EndDoc(dc); }
int DC_StartPage(HDC dc) { return StartPage(dc); }
int DC_EndPage(HDC dc) { return EndPage(dc); }
int DC_Escape(HDC dc, int escape, int in_size, LPCSTR in, void* out) {
  return Escape(dc, escape, in_size, in, out);
}
int DC_SetAbortProc(HDC dc, ABORTPROC proc) { return SetAbortProc(dc, proc); }
int DC_IntersectClipRect(HDC dc, int l, int t, int r, int b) {
  return IntersectClipRect(dc, l, t, r, b);
}
int DC_ExcludeClipRect(HDC dc, int l, int t, int r, int b) {
  return ExcludeClipRect(dc, l, t, r, b);
}
UINT DC_RealizePalette(HDC dc) { return RealizePalette(dc); }
BOOL DC_RectVisible(HDC dc, const RECT* rect) { return RectVisible(dc, rect); }
// Takes the handle by value, so the caller's variable keeps the dead handle. Pen_Delete,
// Font_Delete and Palette_Delete take the variable's address instead.
BOOL DC_DeleteObject(HGDIOBJ object) { return DeleteObject(object); }
BOOL DC_DeleteRegion(HRGN region) { return DeleteObject(region); }
int DC_SetMapMode(HDC dc, int mode) { return SetMapMode(dc, mode); }
int DC_GetMapMode(HDC dc) { return GetMapMode(dc); }
BOOL DC_SetWindowExtEx(HDC dc, int x, int y, SIZE* old) { return SetWindowExtEx(dc, x, y, old); }
BOOL DC_GetWindowExtEx(HDC dc, SIZE* ext) { return GetWindowExtEx(dc, ext); }
BOOL DC_SetWindowOrgEx(HDC dc, int x, int y, POINT* old) { return SetWindowOrgEx(dc, x, y, old); }
BOOL DC_GetWindowOrgEx(HDC dc, POINT* org) { return GetWindowOrgEx(dc, org); }
BOOL DC_SetViewportExtEx(HDC dc, int x, int y, SIZE* old) {
  return SetViewportExtEx(dc, x, y, old);
}
BOOL DC_GetViewportExtEx(HDC dc, SIZE* ext) { return GetViewportExtEx(dc, ext); }
BOOL DC_SetViewportOrgEx(HDC dc, int x, int y, POINT* old) {
  return SetViewportOrgEx(dc, x, y, old);
}
BOOL DC_GetViewportOrgEx(HDC dc, POINT* org) { return GetViewportOrgEx(dc, org); }
int DC_SetStretchBltMode(HDC dc, int mode) { return SetStretchBltMode(dc, mode); }
BOOL DC_StretchBlt(HDC dest, int x, int y, int w, int h, HDC source, int sx, int sy, int sw, int sh,
                   DWORD rop) {
  return StretchBlt(dest, x, y, w, h, source, sx, sy, sw, sh, rop);
}
COLORREF DC_SetPixel(HDC dc, int x, int y, COLORREF color) { return SetPixel(dc, x, y, color); }
COLORREF DC_GetPixel(HDC dc, int x, int y) { return GetPixel(dc, x, y); }
int DC_GetClipBox(HDC dc, RECT* box) { return GetClipBox(dc, box); }
BOOL DC_DPtoLP(HDC dc, POINT* points, int count) { return DPtoLP(dc, points, count); }
BOOL DC_LPtoDP(HDC dc, POINT* points, int count) { return LPtoDP(dc, points, count); }
HGDIOBJ DC_GetStockObject(int index) { return GetStockObject(index); }
COLORREF DC_SetBkColor(HDC dc, COLORREF color) { return SetBkColor(dc, color); }
COLORREF DC_GetBkColor(HDC dc) { return GetBkColor(dc); }
int DC_SetBkMode(HDC dc, int mode) { return SetBkMode(dc, mode); }
int DC_SetROP2(HDC dc, int mode) { return SetROP2(dc, mode); }
COLORREF DC_SetTextColor(HDC dc, COLORREF color) { return SetTextColor(dc, color); }
BOOL DC_GetTextMetrics(HDC dc, TEXTMETRIC* metrics) { return GetTextMetrics(dc, metrics); }
int DC_FillRect(HDC dc, const RECT* rect, HBRUSH brush) { return FillRect(dc, rect, brush); }
int DC_DrawText(HDC dc, LPCSTR text, int length, RECT* rect, UINT format) {
  return DrawText(dc, text, length, rect, format);
}
BOOL DC_PaintRgn(HDC dc, HRGN region) { return PaintRgn(dc, region); }
int DC_Capabilities(HDC dc, int index) { return GetDeviceCaps(dc, index); }
BOOL DC_TextOut(HDC dc, int x, int y, LPCSTR text, int length) {
  return TextOut(dc, x, y, text, length);
}
BOOL DC_ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length,
                   const int* spacing) {
  return ExtTextOut(dc, x, y, options, rect, text, length, spacing);
}
BOOL DC_GetTextExtentPoint(HDC dc, LPCSTR text, int length, SIZE* size) {
  return GetTextExtentPoint32(dc, text, length, size);
}
BOOL DC_Ellipse(HDC dc, int l, int t, int r, int b) { return Ellipse(dc, l, t, r, b); }
BOOL DC_MoveToEx(HDC dc, int x, int y, POINT* old) { return MoveToEx(dc, x, y, old); }
BOOL DC_LineTo(HDC dc, int x, int y) { return LineTo(dc, x, y); }
BOOL DC_Rectangle(HDC dc, int l, int t, int r, int b) { return Rectangle(dc, l, t, r, b); }
BOOL DC_RoundRect(HDC dc, int l, int t, int r, int b, int ew, int eh) {
  return RoundRect(dc, l, t, r, b, ew, eh);
}
BOOL DC_BitBlt(HDC dest, int x, int y, int w, int h, HDC source, int sx, int sy, DWORD rop) {
  return BitBlt(dest, x, y, w, h, source, sx, sy, rop);
}
BOOL DC_PatBlt(HDC dc, int x, int y, int w, int h, DWORD rop) {
  return PatBlt(dc, x, y, w, h, rop);
}
BOOL DC_DrawFocusRect(HDC dc, const RECT* rect) { return DrawFocusRect(dc, rect); }
int DC_FrameRect(HDC dc, const RECT* rect, HBRUSH brush) { return FrameRect(dc, rect, brush); }
int DC_EnumFontFamilies(HDC dc, LPCSTR family, FONTENUMPROC proc, LPARAM data) {
  return EnumFontFamilies(dc, family, proc, data);
}
// The bitmap's colours follow what the DC holds now. A fresh memory DC holds a one-bit bitmap, so
// pass the window's DC to get a colour bitmap.
HBITMAP DC_CreateCompatibleBitmap(HDC dc, int w, int h) { return CreateCompatibleBitmap(dc, w, h); }

// Draws text cut to the rectangle's width with three dots at the end. A length of 0 or less means
// that the text runs to its terminator. Shortening happens only when options is exactly
// ETO_CLIPPED and a rectangle is given; with other or further flags the whole text goes to
// DC_ExtTextOut.
BOOL DC_ExtTextOutClipWithEllipsis(HDC dc, int x, int y, UINT options, const RECT* rect,
                                   LPCSTR text, int length, const int* spacing) {
  if (!text) return FALSE;
  // The copy takes the whole text, however long: a fixed buffer would cut it.
  std::string copy(text, length > 0 ? static_cast<std::size_t>(length) : std::strlen(text));
  if (options == ETO_CLIPPED && rect) {
    // The width is reduced to 16 bits without sign, so it lies between 0 and 65535.
    const int width = static_cast<WORD>(rect->right - rect->left);
    SIZE size{};
    DC_GetTextExtentPoint(dc, copy.data(), static_cast<int>(copy.size()), &size);
    // Text that fits is drawn as it is, without dots. The test for empty text keeps size() - 1
    // from wrapping round.
    if (size.cx > width && !copy.empty()) {
      // Keep the text's head and "...": one character fewer each round, until it fits or
      // nothing of the text is left.
      std::string head = copy.substr(0, copy.size() - 1);
      std::string shown;
      do {
        // The head already lacks one character, so the first trial lacks two: "ABCDEF" is tried as
        // "ABCD...", then as "ABC...". When the head is used up the loop ends with the dots alone,
        // even if they are too wide.
        if (!head.empty()) head.pop_back();
        shown = head + "...";
        DC_GetTextExtentPoint(dc, shown.data(), static_cast<int>(shown.size()), &size);
      } while (size.cx > width && !head.empty());
      // End at a word: when only one or two letters of a word would stand before the dots.
      const std::size_t n = head.size();
      // One letter after a blank: "go t" becomes "go ", drawn as "go ...". The blank stays.
      // Nothing is measured again, since the head only gets shorter.
      if (n >= 2 && head[n - 2] == ' ') {
        head.pop_back();
      } else if (n >= 3 && head[n - 3] == ' ') {
        // Two letters after a blank: "go to" has n = 5 and a blank at index 2, so it is cut to 3
        // characters, "go ". A last word of three or more letters is left alone.
        head.resize(n - 2);
      }
      copy = head + "...";
    }
  }
  // The count comes from the copy, since the caller's length no longer fits once the text has been
  // shortened.
  return DC_ExtTextOut(dc, x, y, options, rect, copy.data(), static_cast<UINT>(copy.size()),
                       spacing);
}

// ---- Regions and icons ----

HRGN Rgn_CreateRect(int l, int t, int r, int b) { return CreateRectRgn(l, t, r, b); }
int Rgn_Combine(HRGN dest, HRGN a, HRGN b, int mode) { return CombineRgn(dest, a, b, mode); }
BOOL Rgn_PointIn(HRGN region, int x, int y) { return PtInRegion(region, x, y); }
HICON Icon_Load(HINSTANCE module, LPCSTR name) { return LoadIcon(module, name); }
BOOL Icon_Destroy(HICON icon) { return DestroyIcon(icon); }

// ---- Fonts ----

HFONT Font_Create(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strike_out, DWORD char_set, DWORD out_precision,
                  DWORD clip_precision, DWORD quality, DWORD pitch_and_family, LPCSTR face) {
  // A failure gives null to the caller; Font_CreateIndirect is the form that runs under acquire.
  return CreateFont(height, width, escapement, orientation, weight, italic, underline, strike_out,
                    char_set, out_precision, clip_precision, quality, pitch_and_family, face);
}

HFONT Font_CreateIndirect(const LOGFONT* font) {
  return acquire(kErrFontCreate, [&] { return CreateFontIndirect(font); });
}

// Failure is reported as an exhausted heap, not with the font code that Font_CreateIndirect uses.
// Pen32_Create differs from Pen_Create in the same way.
G32Font* Font32_CreateIndirect(const LOGFONT* font) {
  return acquire(kErrHeapExhausted, [&] { return G32_CreateFontIndirect(font); });
}

HFONT* Font_Delete(HFONT* font) { return release_variable(font, DeleteObject); }
G32Font** Font32_Delete(G32Font** font) { return release_variable(font, G32_DeleteFont); }

// The index may name a stock pen or brush, so the object's type is checked before the cast.
// Anything but a font counts as a failed attempt. A stock font belongs to Windows and need not be
// deleted.
HFONT Font_Stock(int index) {
  return acquire(kErrFontStock, [&]() -> HFONT {
    HGDIOBJ object = GetStockObject(index);
    return GetObjectType(object) == OBJ_FONT ? static_cast<HFONT>(object) : nullptr;
  });
}

G32Font* Font32_Stock(int index) {
  return acquire(kErrHeapExhausted, [&] { return G32_GetStockFont(index); });
}

// Answers the number of bytes stored in out, or 0 on failure.
int Font_Object(HFONT font, LOGFONT* out) {
  return GetObject(font, static_cast<int>(sizeof(LOGFONT)), out);
}

int Font_EnumFamilies(HDC dc, LPCSTR family, FONTENUMPROC proc, LPARAM data) {
  return EnumFontFamilies(dc, family, proc, data);
}

// ---- Pens and palettes ----

HPEN Pen_Create(int style, int width, COLORREF color) {
  return acquire(kErrPenCreate, [&] { return CreatePen(style, width, color); });
}

G32Pen* Pen32_Create(int style, std::int32_t width, COLORREF color) {
  return acquire(kErrHeapExhausted, [&] { return G32_CreatePen(style, width, color); });
}

HPEN* Pen_Delete(HPEN* pen) { return release_variable(pen, DeleteObject); }
G32Pen** Pen32_Delete(G32Pen** pen) { return release_variable(pen, G32_DeletePen); }

G32Pen* Pen32_Stock(int index) {
  return acquire(kErrPenStock, [&] { return G32_GetStockPen(index); });
}

HPALETTE Palette_Create(const LOGPALETTE* palette) {
  return acquire(kErrPaletteCreate, [&] { return CreatePalette(palette); });
}

HPALETTE* Palette_Delete(HPALETTE* palette) { return release_variable(palette, DeleteObject); }

// More entries than were asked for is treated as an error. A smaller number, 0 included, is passed
// back for the caller to judge.
UINT Palette_GetEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries) {
  const UINT n = GetPaletteEntries(palette, start, count, entries);
  if (n > count) Error(kErrPaletteEntries, 0);
  return n;
}

UINT Palette_Realize(HDC dc) { return RealizePalette(dc); }
// Makes the next realization map the palette afresh, as if it had not been realized before.
BOOL Palette_Unrealize(HPALETTE palette) { return UnrealizeObject(palette); }

// ---- Metafiles ----

HDC MetaFile_Create(LPCSTR file) {
  return acquire(kErrMetaFileCreate, [&] { return CreateMetaFile(file); });
}

G32Device* MetaFile32_Create(LPCSTR file) {
  return acquire(kErrMetaFileCreate, [&] { return G32_CreateMetaFile(file); });
}

// Ends the recording, after which the DC handle is no longer valid. It is passed by value, so the
// caller's variable is not cleared. The metafile returned is the caller's to delete.
HMETAFILE MetaFile_Close(HDC dc) {
  return acquire(kErrMetaFileClose, [&] { return CloseMetaFile(dc); });
}

HMETAFILE MetaFile32_Close(G32Device* device) {
  return acquire(kErrMetaFileClose, [&] { return G32_CloseMetaFile(device); });
}

// The variable is cleared before the deletion is tried, so it never keeps a handle that was
// already handed to DeleteMetaFile, even when that fails and ErrorCheck is called.
HMETAFILE* MetaFile_Delete(HMETAFILE* metafile) {
  if (!metafile || !*metafile) return metafile;
  HMETAFILE held = *metafile;
  *metafile = nullptr;
  if (!DeleteMetaFile(held)) ErrorCheck(kErrMetaFileDelete, 0);
  return metafile;
}

// Fills the structure for a picture measured in device pixels at the given resolution. With 2540
// hundredths of a millimetre to the inch, 100 pixels at 96 dpi give 254000 / 96 = 2645. The
// metafile is stored as the same handle, not duplicated, so it must outlive the picture's use.
METAFILEPICT* MetaFile_SetPict(METAFILEPICT* picture, std::int32_t width, std::int32_t height,
                               int dpi_x, int dpi_y, HMETAFILE metafile) {
  // Hundredths of a millimetre: exact in integers while the product fits in 31 bits.
  auto extent = [](std::int32_t size, int dpi) -> LONG {
    // A resolution of 0 gives an extent of 0 instead of a division by zero.
    if (dpi == 0) return 0;
    // The largest size taken here is 845466, whose product 2147483640 is just below the limit of
    // 2147483647; one more would overflow. Integer division drops the fraction, and the branch for
    // larger sizes uses trunc to round the same way.
    if (size < 845467) return static_cast<LONG>(size * 2540 / dpi);
    return static_cast<LONG>(std::trunc(static_cast<double>(size) * 2540.0 / dpi));
  };
  picture->mm = MM_ANISOTROPIC;
  picture->xExt = extent(width, dpi_x);
  picture->yExt = extent(height, dpi_y);
  picture->hMF = metafile;
  return picture;
}

BOOL MetaFile_Enum(HDC dc, HMETAFILE metafile, MFENUMPROC proc, LPARAM data) {
  return EnumMetaFile(dc, metafile, proc, data);
}
BOOL MetaFile_Play(HDC dc, HMETAFILE metafile) { return PlayMetaFile(dc, metafile); }
BOOL MetaFile_PlayRecord(HDC dc, HANDLETABLE* table, const METARECORD* record, UINT objects) {
  return PlayMetaFileRecord(dc, table, record, objects);
}
// Builds a new metafile from a copy of the bytes. The handle belongs to the caller and goes to
// MetaFile_Delete; null on failure is not raised.
HMETAFILE MetaFile_SetBitsEx(UINT size, const BYTE* bytes) {
  return SetMetaFileBitsEx(size, bytes);
}
// With a null buffer Windows answers the size needed, so a caller can ask first, allocate, and
// call again.
UINT MetaFile_GetBitsEx(HMETAFILE metafile, UINT size, void* buffer) {
  return GetMetaFileBitsEx(metafile, size, buffer);
}
