// Laying a report out, drawing its pages, its book references, the clipboard copy and saving.
#include <algorithm>
#include <cstring>
#include <string>

#include "app/reports/narrative/gen_report.h"
#include "app/views/boxes/text_block.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/window/view_state.h"
#include "platform/richtext/document.h"
#include "platform/richtext/xlat_context.h"
#include "platform/win/bitmap.h"
#include "platform/win/clipboard.h"
#include "platform/win/code_page.h"
#include "platform/win/dc.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/global_memory.h"
#include "platform/win/shapes.h"
#include "wrapper/files.h"
#include "wrapper/g32.h"
#include "wrapper/wait_box.h"

namespace {

// View coordinates count 2400 units to the inch, while report dots count r->resolution to the
// inch, so a view length becomes dots as length * resolution / 2400. With 300 dots to the inch,
// 20400 view units (8.5 inches) give 2550 dots.
constexpr std::int64_t kViewUnitsPerInch = 2400;

// Ends what it began whichever way the work leaves.
template <typename End>
struct Finally {
  End end;
  ~Finally() { end(); }
};
template <typename End>
Finally(End) -> Finally<End>;

// How the view's device record maps: device pixels per inch and the origins, in 64 bits.
struct DeviceMap {
  std::int64_t per_inch_x = 0, per_inch_y = 0;
  POINT window_org{}, viewport_org{};
  // Stays false when the device or its extents can't be read or a window extent is zero; the
  // scales are then 0 and must not be used for mapping.
  bool ok = false;
};

DeviceMap read_map(G32Device* d) {
  DeviceMap m;
  SIZE vp{}, we{};
  if (d == nullptr || G32_GetViewportExtEx(d, &vp) == 0 || G32_GetWindowExtEx(d, &we) == 0 ||
      we.cx == 0 || we.cy == 0)
    return m;
  // Pixels per inch follow from the ratio of the two extents: a viewport of 96 over a window of
  // 2400 gives 96. The minimum of 1 keeps a ratio that rounds to zero from collapsing the page.
  m.per_inch_x = std::max<std::int64_t>(1, std::int64_t(vp.cx) * kViewUnitsPerInch / we.cx);
  m.per_inch_y = std::max<std::int64_t>(1, std::int64_t(vp.cy) * kViewUnitsPerInch / we.cy);
  G32_GetWindowOrgEx(d, &m.window_org);
  G32_GetViewportOrgEx(d, &m.viewport_org);
  m.ok = true;
  return m;
}

// r document dots are one view inch on `dc`, with the record's origins.
void map_dc(HDC dc, const DeviceMap& m, std::int64_t r, POINT window_dots, POINT viewport) {
  // The mode comes first because Windows ignores the extent calls in the fixed mapping modes. With
  // r at 300 and 96 pixels per inch, dot 300 then lies 96 pixels from dot 0.
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, int(r), int(r), nullptr);
  SetViewportExtEx(dc, int(m.per_inch_x), int(m.per_inch_y), nullptr);
  SetViewportOrgEx(dc, viewport.x, viewport.y, nullptr);
  SetWindowOrgEx(dc, window_dots.x, window_dots.y, nullptr);
}

POINT dots_of(POINT origin, std::int64_t r) {
  return {LONG(std::int64_t(origin.x) * r / kViewUnitsPerInch),
          LONG(std::int64_t(origin.y) * r / kViewUnitsPerInch)};
}

bool outside_16_bits(std::int64_t v) { return v < -32768 || v > 32767; }

void use_resolution(GenRpt* r) {
  // The current resolution is read without naming a document, so it is compared with this report's
  // own before each paging or drawing.
  if (PgXlat_TranslationResolution() != std::int32_t(r->resolution))
    PgXlat_SetResolution(r->document, std::int32_t(r->resolution));
}

// The page through a bitmap of its own: drawn at the origin, then put where the page lies.
void print_offscreen(GenRpt* r, HDC out, const DeviceMap& m, std::uint32_t index, bool shift) {
  const std::int64_t res = r->resolution;
  // A page 2550 dots wide at 300 dots and 96 pixels per inch takes 816 pixels; at least one pixel
  // is kept so that the bitmap can be created.
  const int width = int(std::max<std::int64_t>(1, r->pageRect.right * m.per_inch_x / res));
  const int height = int(std::max<std::int64_t>(1, r->pageRect.bottom * m.per_inch_y / res));
  HDC memory = CreateCompatibleDC(out);
  if (memory == nullptr) return;
  // Made compatible with the output, not with the memory context, which starts out holding a
  // monochrome bitmap and would give another of that kind.
  HBITMAP bitmap = CreateCompatibleBitmap(out, width, height);
  if (bitmap == nullptr) {
    DeleteDC(memory);
    return;
  }
  HGDIOBJ previous = SelectObject(memory, bitmap);
  const RECT all{0, 0, width, height};
  // A new bitmap has no defined content, and the copy below transfers the whole rectangle,
  // including what the page leaves undrawn.
  FillRect(memory, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
  const int saved = SaveDC(memory);
  map_dc(memory, m, res, {shift ? -1 : 0, shift ? -1 : 0}, {0, 0});
  PgXlat_PrintPages(r->document, memory, std::int32_t(res), r->pageRect, std::int32_t(index));
  // Drops the page mapping so that the copy reads its source in plain pixels. The bitmap was
  // selected before the save and therefore stays selected.
  RestoreDC(memory, saved);
  // The page's top left on the output device, worked out in 64 bits.
  const POINT w = dots_of(m.window_org, res);
  // With a window origin of 60000 dots, 300 dots and 96 pixels per inch, the page starts 19200
  // pixels left of the viewport origin.
  const std::int64_t x = -std::int64_t(w.x) * m.per_inch_x / res + m.viewport_org.x;
  const std::int64_t y = -std::int64_t(w.y) * m.per_inch_y / res + m.viewport_org.y;
  const std::int64_t limit = 1 << 30;
  StretchBlt(out, int(std::clamp(x, -limit, limit)), int(std::clamp(y, -limit, limit)), width,
             height, memory, 0, 0, width, height, SRCCOPY);
  // The bitmap has to leave the context before it can be deleted.
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
}

HWND view_window(GenRpt* r) { return r->view != nullptr ? r->view->hwnd : nullptr; }

}  // namespace

void GenRpt_Layout(GenRpt* r, DrawCtx* ctx) {
  // Cleared first, so that GenRpt_Print draws nothing if the build is left early.
  r->pageCount = 0;
  // The view's printable page as it is now: the document is made for it by the build.
  if (r->view != nullptr && r->view->bodyWidth != 0 && r->view->bodyHeight != 0) {
    const std::int64_t dots = r->resolution;
    // Without a view, or with a zero body size, the page rectangle the report already has is kept.
    r->pageRect = {0, 0, LONG(std::int64_t(r->view->bodyWidth) * dots / kViewUnitsPerInch),
                   LONG(std::int64_t(r->view->bodyHeight) * dots / kViewUnitsPerInch)};
  }
  WaitBox_Begin();
  Finally end{[] { WaitBox_End(); }};
  r->BeginOutput();
  {
    // GenRpt_RecordIndexEntry stores entries only while this flag is set; the inner block clears
    // it before EndOutput, even when the build throws.
    r->recording = true;
    Finally off{[r] { r->recording = false; }};
    GenRpt_BuildDocument(r);
  }
  r->EndOutput();
  WaitBox_SetLabel(kStrReportPaging);
  const std::int64_t res = r->resolution;
  use_resolution(r);
  // Without a usable context the pages are still counted, with a null device context and no
  // mapping.
  HDC dc = ctx != nullptr && ctx->dc != nullptr ? G32_HDC(ctx->dc) : nullptr;
  const DeviceMap m = ctx != nullptr ? read_map(ctx->dc) : DeviceMap{};
  int saved = 0;
  if (dc != nullptr && m.ok) {
    saved = SaveDC(dc);
    map_dc(dc, m, res, dots_of(m.window_org, res), m.viewport_org);
  }
  // A negative result counts as no pages.
  r->pageCount = std::uint32_t(std::max(0, PgXlat_CountPages(r->document, dc, r->pageRect)));
  if (saved != 0) RestoreDC(dc, saved);
}

void GenRpt_Print(GenRpt* r, DrawCtx* ctx, std::uint32_t index) {
  // The index counts from zero and is valid only after GenRpt_Layout has set the page count.
  if (r->pageCount == 0 || index >= r->pageCount || ctx == nullptr || ctx->dc == nullptr) return;
  HDC out = G32_HDC(ctx->dc);
  const DeviceMap m = read_map(ctx->dc);
  if (out == nullptr || !m.ok) return;
  use_resolution(r);
  const std::int64_t res = r->resolution;
  // A screen page is drawn one dot further right and down, as the views draw theirs.
  const bool shift = ctx->is_display != 0;
  const POINT w = dots_of(m.window_org, res);
  // Decided on the origin in dots: a page whose origin is, say, 40000 dots goes through the
  // bitmap, where drawing starts at the origin instead.
  if (outside_16_bits(w.x) || outside_16_bits(w.y)) {
    print_offscreen(r, out, m, index, shift);
  } else {
    const int saved = SaveDC(out);
    // Lowering the window origin by one moves the drawing one dot right and down.
    map_dc(out, m, res, {w.x - (shift ? 1 : 0), w.y - (shift ? 1 : 0)}, m.viewport_org);
    PgXlat_PrintPages(r->document, out, std::int32_t(res), r->pageRect, std::int32_t(index));
    RestoreDC(out, saved);
  }
  r->EndOutput();
}

// On success the mapping stays in force, and the caller undoes it by passing the returned value to
// RestoreDC. The early returns give 0 and leave the context as it was.
int GenRpt_MapToDots(DrawCtx* ctx, std::int64_t dots) {
  if (ctx == nullptr || ctx->dc == nullptr || dots <= 0) return 0;
  HDC out = G32_HDC(ctx->dc);
  const DeviceMap m = read_map(ctx->dc);
  if (out == nullptr || !m.ok) return 0;
  const bool shift = ctx->is_display != 0;
  const POINT w = dots_of(m.window_org, dots);
  const int saved = SaveDC(out);
  map_dc(out, m, dots, {w.x - (shift ? 1 : 0), w.y - (shift ? 1 : 0)}, m.viewport_org);
  return saved;
}

// Walks the laid-out pages and the recorded entries side by side. The entry index only moves
// forward, so the entries must stand in ascending order of position. Pages are reported from 1,
// unlike the index GenRpt_Print takes.
void GenRpt_CollectBookRefs(GenRpt* r, GenRptBookRefAdd add, void* data) {
  if (add == nullptr || r->indexEntries.empty()) return;
  HDC screen = GetDC(nullptr);
  PgXlat_BeginPrint(r->document, screen, r->pageRect, kXlatPassOver);
  std::size_t next = 0;
  std::int32_t start = 0;
  for (std::uint32_t page = 1; next < r->indexEntries.size(); ++page) {
    const std::int32_t following = PgXlat_PrintPage(r->document, start);
    // If the next page starts at position 1200, an entry at 1199 belongs to this page and one at
    // 1200 to the next. A following position of 0 marks the last page, which takes all remaining
    // entries.
    while (next < r->indexEntries.size() &&
           (following == 0 || std::int64_t(r->indexEntries[next].position) < following)) {
      add(data, r->view, page, r->indexEntries[next].individual);
      ++next;
    }
    if (following == 0) break;
    start = following;
  }
  PgXlat_EndPrint(r->document);
  if (screen != nullptr) ReleaseDC(nullptr, screen);
}

// With ownClipboard false the caller must already have the clipboard open, and emptying and
// closing it are left to the caller.
bool GenRpt_CopyRtf(GenRpt* r, bool ownClipboard) {
  r->copying = 1;
  std::string text;
  {
    // The flag covers just the text build and is cleared even if that throws.
    Finally clear{[r] { r->copying = 0; }};
    text = GenRpt_BuildText(r);
  }
  // The clipboard requires a movable block; the extra byte holds the terminating zero.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.size() + 1);
  if (block == nullptr) return false;
  if (char* at = static_cast<char*>(GlobalLock(block))) {
    std::memcpy(at, text.c_str(), text.size() + 1);
    GlobalUnlock(block);
  } else {
    GlobalFree(block);
    return false;
  }
  bool handed = false;
  if (!ownClipboard || OpenClipboard(view_window(r))) {
    if (ownClipboard) EmptyClipboard();
    const UINT format = RegisterClipboardFormat("Rich Text Format");
    handed = format != 0 && SetClipboardData(format, block) != nullptr;
    if (ownClipboard) CloseClipboard();
  }
  // Once SetClipboardData succeeds the system owns the block, so it is freed here only when the
  // handover failed.
  if (!handed) GlobalFree(block);
  return handed;
}

bool GenRpt_Copy(GenRpt* r) { return GenRpt_CopyRtf(r, true); }

// Text and HTML are exported from the document already laid out, so GenRpt_Layout must have run;
// any other kind builds the RTF text afresh and writes it as it is.
void GenRpt_WriteFile(GenRpt* r, const char* path, int kind) {
  if (kind == kGenRptSaveText || kind == kGenRptSaveHtml) {
    // A web page is titled with the report's name, which its title block shows.
    if (kind == kGenRptSaveHtml && r->view != nullptr) {
      const char* title = ChartBox_CountText(r->view);
      if (pg_ref doc = PgXlat_Document(r->document); doc != nullptr && title != nullptr)
        doc->title = ansi_to_wide(title);
    }
    // The laid-out document as the engine writes it.
    if (PgXlat_ExportFile(r->document, path,
                          kind == kGenRptSaveHtml ? kXlatExportHtml : kXlatExportText) != 0)
      Error(kErrFileOther, 0);
    return;
  }
  const std::string text = GenRpt_BuildText(r);
  FileOpenInfo info{};
  const int file = File_Open(path, &info, kFileCreate);
  if (file < 0) {
    DBErrorDos(info.error, 0);
    return;
  }
  // The result is kept until the file is closed, so a short write also releases the handle before
  // the error is shown.
  const bool written = _lwrite(file, text.data(), UINT(text.size())) == UINT(text.size());
  _lclose(file);
  if (!written) Error(kErrFileOther, 0);
}

void GenRpt_SaveAs(GenRpt* r, const char* path, int kind) { GenRpt_WriteFile(r, path, kind); }
