// The viewer's own decorated frame: nine tiles of the CD's design (three corners and edges around
// a centre, each repeated over its part of the window), the tab strip, the title and the current
// page on top.
#include "app/kithseekcd/viewer/archcd_window.h"
#include "app/kithseekcd/viewer/ks_frame.h"
#include "app/kithseekcd/viewer/ks_look.h"
#include "app/kithseekcd/viewer/ks_tabs.h"
#include "app/kithseekcd/viewer/ks_text.h"
#include "platform/win/bitmap.h"
#include "platform/win/dc.h"
#include "platform/win/dib.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/paint.h"
#include "platform/win/palette.h"
#include "platform/win/pen_brush.h"
#include "platform/win/rect.h"
#include "platform/win/shapes.h"
#include "wrapper/bitmaps.h"
#include "wrapper/error.h"

void ArchCD_PaintTile(HDC dc, int tile, KsViewRecord* record, const RECT* rect, const RECT* paint) {
  RECT meets{};
  // Happens for the middle parts when the window is narrower or lower than two tiles: with
  // 32-pixel tiles in a width of 50, the middle would run from 32 to 18.
  if (rect->left >= rect->right || rect->top >= rect->bottom) return;
  // The overlap only decides whether to draw. The fill below still gets the whole rect, so the
  // repeat starts at the part's own corner whatever area is being repainted.
  if (!IntersectRect(&meets, rect, paint)) return;
  // The tiles come in two forms: with a palette the DIBs are drawn through it, without one the
  // ready bitmaps are used.
  if (record->palette != nullptr) {
    DC_FillArea(dc, &record->frameDibs[tile], nullptr, nullptr, record->palette, rect);
  } else {
    DC_FillArea(dc, nullptr, record->frameTiles[tile], nullptr, nullptr, rect);
  }
}

namespace {

// The nine parts, each its piece repeated from the part's corner.
void paint_parts(KsViewRecord* record, HDC dc, int left, int top, int right, int bottom,
                 const RECT* paint) {
  const int w = record->tileWidth;
  const int h = record->tileHeight;
  // Row by row from the top left, so 4 is the centre and 8 the bottom right corner. The index also
  // selects the tile, so this order must match frameDibs and frameTiles.
  const RECT parts[kKsFrameTiles] = {
      {left, top, left + w, top + h},
      {left + w, top, right - w, top + h},
      {right - w, top, right, top + h},
      {left, top + h, left + w, bottom - h},
      {left + w, top + h, right - w, bottom - h},
      {right - w, top + h, right, bottom - h},
      {left, bottom - h, left + w, bottom},
      {left + w, bottom - h, right - w, bottom},
      {right - w, bottom - h, right, bottom},
  };
  for (int tile = 0; tile < kKsFrameTiles; ++tile) {
    ArchCD_PaintTile(dc, tile, record, &parts[tile], paint);
  }
}

}  // namespace

// Repeating small pieces over a large window costs one drawing call a piece, thousands a paint:
// the frame is painted once for its size into a bitmap and copied from there afterwards.
void ArchCD_PaintFrame(KsViewRecord* record, HDC dc, int left, int top, int right, int bottom,
                       const RECT* paint) {
  const int width = right - left;
  const int height = bottom - top;
  if (width <= 0 || height <= 0) return;
  HPALETTE old = record->palette != nullptr ? SelectPalette(dc, record->palette, TRUE) : nullptr;
  // Only the size is compared. Code that changes the tiles or the palette has to drop the cache
  // itself, or the old frame stays on screen.
  if (record->frameCache == nullptr || record->frameCacheWidth != width ||
      record->frameCacheHeight != height) {
    KsSplash_FreeFrameCache(record);
    // Made from dc and not from the memory DC, which starts with a monochrome bitmap and would
    // yield a monochrome cache.
    HBITMAP cache = Bitmap_CreateCompatible(dc, width, height);
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ was = SelectObject(mem, cache);
    const RECT all{0, 0, width, height};
    // Paints the full area from 0, 0 and not just the part to be repainted, because later paints
    // copy other parts from it.
    paint_parts(record, mem, 0, 0, width, height, &all);
    // The bitmap must leave the memory DC before it is kept, as a bitmap can be selected into only
    // one DC at a time.
    SelectObject(mem, was);
    DeleteDC(mem);
    record->frameCache = cache;
    record->frameCacheWidth = width;
    record->frameCacheHeight = height;
  }
  RECT copy{};
  const RECT frame{left, top, right, bottom};
  if (IntersectRect(&copy, &frame, paint)) {
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ was = SelectObject(mem, record->frameCache);
    // The cache starts at 0, 0, so the frame's corner is subtracted: with left at 10, window
    // column 50 comes from cache column 40.
    BitBlt(dc, copy.left, copy.top, copy.right - copy.left, copy.bottom - copy.top, mem,
           copy.left - left, copy.top - top, SRCCOPY);
    SelectObject(mem, was);
    DeleteDC(mem);
  }
  if (old != nullptr) SelectPalette(dc, old, TRUE);
}

void ArchCD_OnPaint(HWND window) {
  KsViewRecord* record = ArchCD_RecordOf(window);
  PAINTSTRUCT ps{};
  if (record == nullptr || !Paint_Allowed()) {
    // Even with nothing drawn, this pair must run: it validates the update region, without which
    // Windows keeps sending WM_PAINT.
    BeginPaint(window, &ps);
    EndPaint(window, &ps);
    return;
  }
  const int left = record->paneRect.left;
  int top = record->paneRect.top;
  const int right = record->paneRect.right;
  const int bottom = record->paneRect.bottom;
  HDC dc = BeginPaint(window, &ps);
  ErrorFrame frame;
  // Errors raised while drawing are held in code, so that EndPaint runs before the error is passed
  // on.
  const ErrorCode code = frame.Run([&] {
    MoveToEx(dc, 0, 0, nullptr);
    LineTo(dc, right, 0);
    // The frame starts one pixel lower, which leaves the line at row 0 uncovered when the pane
    // begins at the top.
    top += 1;
    ArchCD_PaintFrame(record, dc, left, top, right, bottom, &ps.rcPaint);
    if (record->tabCount > 0) KsTabs_Paint(dc, record);
    if (record->windowTitleFont != nullptr) {
      KsText_DrawWindowTitle(KsLook::Of(record), dc, record->windowTitleText,
                             record->windowTitleFont, left, top);
    }
    // Comes last, since the frame's copy would otherwise cover what the page draws.
    if (record->pagePainter != nullptr) record->pagePainter(record, dc);
  });
  EndPaint(window, &ps);
  if (code != 0) ErrorLongJmp(code);
}
