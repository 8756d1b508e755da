/*
 * Keeps the relation between a view's document, its sheets and its window, in units of 1/2400
 * inch. The extent functions count sheets and find the grid size and centring offsets; View_Layout
 * then chooses the scale, sizes the window and sets the scroll ranges from them, so the extents
 * must be current first. Scrolling, point conversion and drawing rebuild the device mapping from
 * the scale, scroll position, margins and offsets held in ViewState. In page mode each page has
 * its own origin, so a point needs a page number as well as coordinates.
 */
#include "app/views/window/view_coords.h"

#include <algorithm>
#include <cstdlib>

#include "app/names/style_access.h"
#include "app/shell/bars/tool_bar.h"
#include "app/shell/controls/scroll_pane.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/family_file.h"
#include "app/store/style_keys.h"
#include "app/store/undo_steps.h"
#include "app/views/draw/font_table.h"
#include "app/views/draw/page_background.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_messages.h"
#include "platform/win/dc.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/paint.h"
#include "platform/win/system_metrics.h"
#include "platform/win/window.h"
#include "wrapper/g32.h"
#include "wrapper/window_wrappers.h"

namespace {

// A multiple of 100, so a hundredth of an inch is exactly 24 units and printer_limit converts
// without loss.
constexpr std::int32_t kInch = 2400;
// Must stay equal to kUndoOpViewZoom in view_cmd.h: View_UndoAndRefresh recognises the step
// recorded here by that number.
constexpr int kUndoZoom = 19;

// Saturates instead of wrapping, so an oversized length stays at the end of the range and keeps
// its sign.
std::int32_t to32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// Rounded half away from zero, as the drawing layer rounds.
std::int64_t round_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  const std::int64_t r = a % b;
  // Division truncates toward zero, so a remainder of at least half the divisor moves the quotient
  // one step outward: 7 / 2 gives 4 and -7 / 2 gives -4. The divisor must not be 0.
  if (2 * std::llabs(r) >= std::llabs(b)) q += ((a < 0) != (b < 0)) ? -1 : 1;
  return q;
}

// Lengths on a mapped device, without the drawing layer's 16-bit clamp: layout compares whole
// documents with the window.
std::int32_t device_len(const G32Device* dc, std::int64_t length, int axis) {
  // The product is formed in 64 bits before dividing. With 96 pixels to the inch at full scale,
  // 2400 units give 96 pixels and 25 units give 1.
  return axis == 0 ? to32(round_div(length * dc->viewport_ext_x, dc->window_ext_x))
                   : to32(round_div(length * dc->viewport_ext_y, dc->window_ext_y));
}
std::int32_t logical_len(const G32Device* dc, std::int64_t length, int axis) {
  return axis == 0 ? to32(round_div(length * dc->window_ext_x, dc->viewport_ext_x))
                   : to32(round_div(length * dc->window_ext_y, dc->viewport_ext_y));
}

// A device of the view window for the length of a conversion.
class WindowDevice {
 public:
  // hdc_ is declared before device_ and so is set first; the wrapper is then built on it.
  explicit WindowDevice(HWND window) : window_(window), hdc_(GetDC(window)) {
    device_ = G32_AllocateDC(hdc_);
  }
  ~WindowDevice() {
    // The wrapper goes first, since it was built on the window's device context, which is then
    // returned to the window.
    G32_FreeDC(device_);
    ReleaseDC(window_, hdc_);
  }
  WindowDevice(const WindowDevice&) = delete;
  WindowDevice& operator=(const WindowDevice&) = delete;
  G32Device* get() const { return device_; }

 private:
  HWND window_;
  HDC hdc_;
  G32Device* device_;
};

// The device and the idle word of the view for the length of a conversion: painting and mouse
// input wait meanwhile. What was there before comes back (a conversion may run inside a paint).
class ConversionScope {
 public:
  ConversionScope(ViewState* view, G32Device* dc) : view_(view), dc_(view->dc), idle_(view->idle) {
    // The device belongs to the caller and must outlive this scope. Declaring the scope after the
    // WindowDevice ensures it, as the scope is then destroyed first.
    view_->dc = dc;
    view_->idle = 0;
  }
  ~ConversionScope() {
    view_->dc = dc_;
    view_->idle = idle_;
  }
  ConversionScope(const ConversionScope&) = delete;
  ConversionScope& operator=(const ConversionScope&) = delete;

 private:
  ViewState* view_;
  G32Device* dc_;
  std::uint32_t idle_;
};

// Window origin on whole inches, the remainder below an inch in the device origin.
void split_origin(G32Device* dc, std::int64_t x, std::int64_t y, std::int32_t centre_x,
                  std::int32_t centre_y) {
  // An inch is a whole number of device pixels, so the inch part adds no rounding. At 96 pixels to
  // the inch, x = 5000 gives a window origin of 4800 and a device origin of -8 for the remaining
  // 200. A negative x works too: -600 leaves the origin at 0 and moves the drawing 24 pixels in.
  G32_SetWindowOrgEx(dc, to32(x / kInch * kInch - centre_x), to32(y / kInch * kInch - centre_y),
                     nullptr);
  G32_SetViewportOrgEx(dc, -device_len(dc, x % kInch, 0), -device_len(dc, y % kInch, 1), nullptr);
}

std::int64_t ceil_div(std::int64_t a, std::int64_t b) {
  // A step that is not positive counts as one sheet, which also avoids dividing by 0.
  if (b <= 0) return 1;
  return a <= 0 ? 0 : (a + b - 1) / b;
}

// Sheets needed along one axis for a length.
std::uint32_t pages_for(std::int64_t length, std::int64_t body, std::int64_t overlap,
                        std::int64_t paper, std::int64_t margins, bool joined) {
  // Separate sheets after the first add only body less overlap. With a body of 18000 and an
  // overlap of 600, a length of 30000 needs 29400 / 17400, rounded up to 2 sheets. Joined sheets
  // have margins only at the outside, so length plus margins is divided by the whole paper.
  const std::int64_t n =
      joined ? ceil_div(length + margins, paper) : ceil_div(length - overlap, body - overlap);
  return static_cast<std::uint32_t>(std::max<std::int64_t>(1, n));
}

// The printer's largest extent, in logical units; none without a printer device.
std::int64_t printer_limit(const ViewState* view, int axis) {
  // The largest possible value makes the comparison with an extent fail, so nothing is called too
  // wide or too tall without a printer.
  if (view->printDC == nullptr) return INT64_MAX;
  SIZE most{};
  G32_GetMax100thInches(view->printDC, &most);
  // Hundredths of an inch to 1/2400 inch: the comparison is made in logical units, so that a
  // grid a fraction of an inch too large is still too large.
  return std::int64_t{axis == 0 ? most.cx : most.cy} * (kInch / 100);
}

// The sheet measures of one direction, so that the same arithmetic serves width and height.
// overlap comes from View_SheetOverlap and is therefore below body, or 0.
struct Axis {
  std::uint32_t body, paper, overlap;
  std::int32_t margin_start, margin_end;
  bool joined;
};

Axis across(const ViewState* v) {
  return {v->bodyWidth,    v->paperWidth,    View_SheetOverlap(v, 0),
          v->margins.left, v->margins.right, v->joinAcross != 0};
}
Axis down(const ViewState* v) {
  return {v->bodyHeight,  v->paperHeight,    View_SheetOverlap(v, 1),
          v->margins.top, v->margins.bottom, v->joinDown != 0};
}

// Extent of a grid of n sheets for a document length.
std::uint32_t grid_extent(const Axis& a, std::uint32_t n, std::uint32_t length) {
  const std::int64_t margins = std::int64_t{a.margin_start} + a.margin_end;
  // Two sheets of body 18000 with overlap 600 and margins of 1200 on each side give 36000 + 2400 -
  // 600 = 37800. A joined grid is exactly as long as the document and its margins.
  const std::int64_t extent =
      a.joined ? length + margins
               : std::int64_t{n} * a.body + margins - (std::int64_t{n} - 1) * a.overlap;
  return static_cast<std::uint32_t>(std::max<std::int64_t>(0, extent));
}

std::int32_t centre_offset(const Axis& a, bool centre, std::uint32_t extent, std::uint32_t doc) {
  if (!centre) return 0;
  // Half of the unused body length: an extent of 37800 with margins of 2400 and a document of
  // 30000 gives 2700. A joined grid leaves no slack, so its offset is 0.
  return to32((std::int64_t{extent} - a.margin_start - a.margin_end - doc) / 2);
}

// Fits the sheets to the document's span [x, x + length) shifted by the centring offset: the
// first occupied sheet becomes sheet 0. Answers the sheet count and the extent.
void fit_axis(const Axis& a, std::int32_t x, std::uint32_t length, std::int32_t* centre,
              std::uint32_t* pages, std::uint32_t* extent) {
  // *centre is input as well as output: the offset already in use places the document on the old
  // grid, and is then moved by whole sheet steps.
  const std::int64_t s = std::int64_t{x} + *centre;
  const std::int64_t e = s + length;
  std::int64_t first = 0;
  std::int64_t last = 0;
  std::int64_t step = 0;
  if (a.joined) {
    step = std::max<std::int64_t>(1, a.paper);
    // Division truncates toward zero, so values below 1 need their own formula to round down;
    // otherwise a document starting at -1 would be put on sheet 0 instead of -1. last is rounded
    // up and is exclusive.
    first = s < 1 ? (s - step + 1) / step : s / step;
    last = e < 1 ? e / step : (e + step - 1) / step;
  } else {
    const std::int64_t overlap = a.overlap;
    step = std::max<std::int64_t>(1, std::int64_t{a.body} - overlap);
    // With body 18000, overlap 600 and a span from -5000 to 25000, the step is 17400, first is -1
    // and last is 2. That makes 3 sheets, and the offset grows by 17400 so that sheet -1 becomes
    // sheet 0.
    first = s < 1 ? (s + overlap - step + 1) / step : (s - overlap) / step;
    last = e < 1 ? (e + overlap) / step : (e + step - overlap - 1) / step;
    // Sheet k covers [k x step, k x step + body): the first sheet must start at or before the
    // document and the last end at or after it.
    if (s < step * first) --first;
    if (last * step + overlap < e) ++last;
  }
  // An empty document still takes one sheet.
  const std::int64_t n = std::max<std::int64_t>(1, last - first);
  *pages = static_cast<std::uint32_t>(n);
  const std::int64_t width =
      a.joined ? std::int64_t{length} : n * a.body - (n - 1) * std::int64_t{a.overlap};
  *extent =
      static_cast<std::uint32_t>(std::max<std::int64_t>(0, width + a.margin_start + a.margin_end));
  *centre = to32(*centre - first * step);
}

// The device position of the logical origin for the current scroll position (page mode: with the
// first visible page's origin).
POINT origin_on_device(HWND window) {
  WindowDevice device(window);
  View_SetOrigin(window, device.get());
  POINT p{0, 0};
  G32_LPtoDP32(device.get(), &p, 1, 0);
  return p;
}

void scroll_contents(HWND window, POINT before) {
  // before must have been taken ahead of the scroll position's change. The difference of two
  // mapped origins is the shift in whole pixels, with the same rounding that painting uses.
  const POINT after = origin_on_device(window);
  ScrollWindow(window, after.x - before.x, after.y - before.y, nullptr, nullptr);
}

void view_area(HWND window, ViewState* v, RECT* area) {
  *area = {};
  HWND frame = v->owner != nullptr ? v->owner->owner : nullptr;
  // An embedded or hosted view fills its parent's client area. Otherwise the frame is asked and
  // fills in the rectangle, which was zeroed first.
  if (v->embedded != 0 || v->hosted != 0 || frame == nullptr) {
    GetClientRect(GetParent(window), area);
  } else {
    Window_SendMessage(frame, kMsgFrameViewArea, 0, reinterpret_cast<LPARAM>(area));
  }
}

void draw_line(G32Device* dc, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  G32_MoveToEx(dc, x1, y1, nullptr);
  G32_LineTo(dc, x2, y2);
}

// The two lines of each overlap strip between neighbouring sheets along one axis: the strip of
// boundary i runs from i x step to i x step + overlap.
void draw_overlap_strips(G32Device* dc, const Axis& a, std::uint32_t sheets, bool vertical,
                         std::int32_t shift, std::int32_t from, std::int32_t to) {
  const std::int64_t step = std::int64_t{a.body} - a.overlap;
  // Starts at 1 because boundaries lie between sheets, so a single sheet has none. With step 17400
  // and overlap 600 the first pair is at 17400 and 18000; without overlap both lines fall
  // together.
  for (std::uint32_t i = 1; i < sheets; ++i) {
    for (std::int64_t at : {std::int64_t{i} * step, std::int64_t{i} * step + a.overlap}) {
      // shift is the centring offset, which the caller's window origin already contains; taking it
      // off puts the line on the sheet edge.
      const std::int32_t p = to32(at - shift);
      if (vertical) {
        draw_line(dc, p, from, p, to);
      } else {
        draw_line(dc, from, p, to, p);
      }
    }
  }
}

// A dotted black pen, one unit wide, on a transparent background, for the length of a drawing.
class LinePen {
 public:
  LinePen(G32Device* dc, int style) : dc_(dc) {
    pen_ = G32_CreatePen(style, 1, 0);
    old_ = G32_SelectPen(dc_, pen_);
    old_mode_ = SetBkMode(G32_HDC(dc_), TRANSPARENT);
  }
  ~LinePen() {
    SetBkMode(G32_HDC(dc_), old_mode_);
    // The old pen is selected back before the new one is deleted, because GDI will not delete a
    // pen that is still selected into a device.
    if (old_ != nullptr) SelectObject(G32_HDC(dc_), old_->device[0]);
    G32_DeletePen(pen_);
  }
  LinePen(const LinePen&) = delete;
  LinePen& operator=(const LinePen&) = delete;

 private:
  G32Device* dc_;
  G32Pen* pen_;
  G32Pen* old_;
  int old_mode_;
};

}  // namespace

void View_SetMapMode(G32Device* dc, std::uint16_t scale) {
  HDC hdc = G32_HDC(dc);
  const auto pixels = [&](int index) {
    // scale is in hundredths of a percent: 96 pixels at 7500 give 72. The lower bound of 1 matters
    // because logical_len divides by this extent.
    return std::max(1, static_cast<int>(std::int64_t{GetDeviceCaps(hdc, index)} * scale / 10000));
  };
  // The mode must be set first: GDI ignores window and viewport extents in the fixed mapping
  // modes.
  G32_SetMapMode(dc, MM_ANISOTROPIC);
  G32_SetWindowExtEx(dc, kInch, kInch, nullptr);
  G32_SetViewportExtEx(dc, pixels(LOGPIXELSX), pixels(LOGPIXELSY), nullptr);
}

POINT View_GetScrollPos(const ViewState* view) {
  // A view without a scroll pane counts as standing at its top left corner.
  if (view->scroll == nullptr) return {0, 0};
  return {ScrollPane_GetPos(view->scroll, 0), ScrollPane_GetPos(view->scroll, 1)};
}

void View_SetScrollPos(HWND window, ViewState* view, std::int32_t horizontal,
                       std::int32_t vertical) {
  if (view->scroll == nullptr) return;
  ScrollPane_SetPos(view->scroll, vertical, 1);
  ScrollPane_SetPos(view->scroll, horizontal, 0);
  InvalidateRect(window, nullptr, TRUE);
}

void View_SetOrigin(HWND window, G32Device* dc) {
  ViewState* v = View_GetState(window);
  if (v == nullptr) return;
  if (v->pageMode != 0) {
    View_SetPageOrigin(window, dc, 0);
    return;
  }
  View_SetMapMode(dc, v->scale);
  const POINT pos = View_GetScrollPos(v);
  // Scroll position 0 is the edge of the sheet, while logical 0 is the corner of the body.
  // Subtracting the margin leaves that corner one margin inside the window.
  split_origin(dc, std::int64_t{pos.x} - v->margins.left, std::int64_t{pos.y} - v->margins.top,
               v->centerOffsetX, v->centerOffsetY);
}

void View_SetPageOrigin(HWND window, G32Device* dc, std::uint32_t page) {
  ViewState* v = View_GetState(window);
  if (v == nullptr) return;
  // Page 0 stands for the first visible page; real pages count from 1.
  if (page == 0) page = View_FirstVisiblePage(window);
  View_SetMapMode(dc, v->scale);
  const POINT pos = View_GetScrollPos(v);
  // With paper 26400 and a top margin of 1200, page 2 gives 27600. Scrolled to 26400, the origin
  // is then -1200, so that page's body starts 1200 units below the window's top.
  const std::int64_t page_top = (std::int64_t{page} - 1) * v->paperHeight + v->margins.top;
  split_origin(dc, std::int64_t{pos.x} - v->margins.left, pos.y - page_top, v->centerOffsetX,
               v->centerOffsetY);
}

std::uint32_t View_FirstVisiblePage(HWND window) {
  ViewState* v = View_GetState(window);
  if (v == nullptr || v->paperHeight == 0) return 1;
  const POINT pos = View_GetScrollPos(v);
  // Adding one paper height makes the result count from 1: positions 0 to 26399 on paper of 26400
  // give page 1, and 26400 gives page 2.
  return static_cast<std::uint32_t>((std::int64_t{pos.y} + v->paperHeight) / v->paperHeight);
}

std::uint32_t View_LastVisiblePage(HWND window) {
  ViewState* v = View_GetState(window);
  const std::uint32_t first = View_FirstVisiblePage(window);
  if (v == nullptr || v->zoom == 0 || v->paperHeight == 0) return first;
  // The result can lie beyond the document's end: a window shorter than a sheet already gives
  // first + 1, as the next page may show below. View_DPtoLP therefore limits it by pagesDown.
  return first + static_cast<std::uint32_t>(ceil_div(v->clientHeight, v->paperHeight));
}

std::uint32_t View_SheetOverlap(const ViewState* view, int axis) {
  const std::uint32_t overlap = axis == 0 ? view->overlapX : view->overlapY;
  const std::uint32_t body = axis == 0 ? view->bodyWidth : view->bodyHeight;
  // An overlap as large as the body would make the step between sheets zero or negative, so it
  // counts as none.
  return overlap < body ? overlap : 0;
}

std::uint32_t View_PagesFor(const ViewState* view, std::uint32_t width) {
  const Axis a = across(view);
  return pages_for(width, a.body, a.overlap, a.paper, std::int64_t{a.margin_start} + a.margin_end,
                   a.joined);
}

bool View_SetExtentOf(ViewState* v, std::uint32_t width, std::uint32_t height) {
  const Axis a = across(v);
  v->docWidth = width;
  // The order matters: the sheet count gives the extent, and the extent gives both the centring
  // offset and the comparison with the printer's limit.
  v->pagesAcross = View_PagesFor(v, width);
  v->extentWidth = grid_extent(a, v->pagesAcross, width);
  v->centerOffsetX = centre_offset(a, v->centerAcross != 0, v->extentWidth, v->docWidth);
  v->tooWide = printer_limit(v, 0) < v->extentWidth ? 1 : 0;

  const Axis d = down(v);
  v->docOriginX = v->docOriginY = 0;
  // In page mode height is a number of pages, not a length. The extent then counts whole sheets of
  // paper, and the height is not held against the printer's limit.
  if (v->pageMode != 0) {
    v->docHeight = height * d.body;
    v->pagesDown = height;
    v->extentHeight = height * d.paper;
  } else {
    v->docHeight = height;
    v->pagesDown = pages_for(height, d.body, d.overlap, d.paper,
                             std::int64_t{d.margin_start} + d.margin_end, d.joined);
    v->extentHeight = grid_extent(d, v->pagesDown, height);
  }
  v->centerOffsetY = centre_offset(d, v->centerDown != 0, v->extentHeight, v->docHeight);
  v->tooTall = v->pageMode == 0 && printer_limit(v, 1) < v->extentHeight ? 1 : 0;
  // True when the grid is within the printer's limits in both directions.
  return v->tooWide == 0 && v->tooTall == 0;
}

bool View_SetExtentPagesOf(ViewState* view, std::uint32_t width, std::uint32_t pages) {
  return View_SetExtentOf(view, width, pages);
}

bool View_SetExtent(HWND window, std::uint32_t width, std::uint32_t height) {
  ViewState* v = View_GetState(window);
  return v != nullptr && View_SetExtentOf(v, width, height);
}

bool View_SetExtentPages(HWND window, std::uint32_t width, std::uint32_t pages) {
  ViewState* v = View_GetState(window);
  return v != nullptr && View_SetExtentPagesOf(v, width, pages);
}

std::int32_t View_SetDocumentRect(ViewState* v, std::int32_t left, std::int32_t top,
                                  std::int32_t right, std::int32_t bottom) {
  // The chart border and its title lie around the content: their overhang to the left and
  // above, and the size of the whole.
  std::int32_t overhang_left = 0;
  std::int32_t overhang_top = 0;
  // A rectangle turned inside out counts as empty rather than as a negative size.
  SIZE size{std::max(0, right - left), std::max(0, bottom - top)};
  View_MeasureDocument(v, &overhang_left, &overhang_top, &size, 1);
  v->docWidth = static_cast<std::uint32_t>(std::max<LONG>(0, size.cx));
  v->docHeight = static_cast<std::uint32_t>(std::max<LONG>(0, size.cy));
  v->docOriginX = left - overhang_left;
  v->docOriginY = top - overhang_top;
  // The origin and size must be set before this, and the centring offsets must hold the values in
  // use, normally from View_SetExtentOf, because fit_axis shifts them rather than computing them
  // anew.
  fit_axis(across(v), v->docOriginX, v->docWidth, &v->centerOffsetX, &v->pagesAcross,
           &v->extentWidth);
  fit_axis(down(v), v->docOriginY, v->docHeight, &v->centerOffsetY, &v->pagesDown,
           &v->extentHeight);
  v->tooWide = printer_limit(v, 0) < v->extentWidth ? 1 : 0;
  v->tooTall = printer_limit(v, 1) < v->extentHeight ? 1 : 0;
  return overhang_left;
}

void View_FitZoom(G32Device* dc, ViewState* v, const RECT& area) {
  // The area is measured at full scale, so the ratios below are direct scales. The device is left
  // mapped at 10000, and View_Layout has to map it again with the chosen scale.
  View_SetMapMode(dc, 10000);
  Font_ResetObjects();
  // View_Layout reserves a vertical bar for fitted pages, so its width is taken off here too.
  const std::int32_t bar = v->pageMode != 0 ? Sys_ScrollBarWidth() : 0;
  const std::int64_t width = logical_len(dc, area.right - area.left - bar, 0) - kViewFitMargin;
  const std::int64_t height = logical_len(dc, area.bottom - area.top, 1) - kViewFitMargin;
  const std::int64_t target_w = std::max<std::uint32_t>(1, v->extentWidth);
  const std::int64_t target_h =
      std::max<std::uint32_t>(1, v->pageMode != 0 ? v->paperHeight : v->extentHeight);
  // Fitting only ever shrinks: a document smaller than the window stays at 100 percent.
  if (width >= target_w && height >= target_h) {
    v->scale = 10000;
    return;
  }
  // The tighter direction decides. A width of 12000 for 24000 gives 5000 and a height of 9000 for
  // 12000 gives 7500, so the scale is 5000. A tiny window can give a negative value, which the
  // clamp raises to the minimum.
  const std::int64_t fitted = std::min(width * 10000 / target_w, height * 10000 / target_h);
  v->scale = static_cast<std::uint16_t>(
      std::clamp<std::int64_t>(fitted, kViewFitMinScale, kViewFitMaxScale));
}

void View_Layout(HWND window, bool keep_centre, std::uint16_t previous_zoom) {
  ViewState* v = View_GetState(window);
  if (v == nullptr) return;
  // Zero extents are replaced because the scroll page sizes further down divide by them.
  if (v->extentWidth == 0) v->extentWidth = 100;
  if (v->extentHeight == 0) v->extentHeight = 100;
  WindowDevice device(window);
  G32Device* dc = device.get();

  if (v->popup != 0) {
    View_SetMapMode(dc, v->scale);
    const int w = GetSystemMetrics(SM_CXSCREEN);
    const int h = GetSystemMetrics(SM_CYSCREEN);
    v->clientWidth = static_cast<std::uint32_t>(logical_len(dc, w, 0));
    v->clientHeight = static_cast<std::uint32_t>(logical_len(dc, h, 1));
    MoveWindow(window, 0, 0, w, h, TRUE);
    return;
  }

  ViewPoint centre{};
  // Taken before the scale changes, since the conversion still has to use the mapping that the
  // window shows now.
  if (keep_centre) centre = View_GetClientCentre(window);

  RECT area{};
  view_area(window, v, &area);
  if (v->zoom == 0) {
    View_FitZoom(dc, v, area);
  } else {
    v->scale = static_cast<std::uint16_t>(v->zoom * 100);
  }
  View_SetMapMode(dc, v->scale);

  const bool fit_pages = v->pageMode != 0 && v->zoom == 0;
  const std::int32_t extent_w = device_len(dc, v->extentWidth, 0);
  const std::int32_t extent_h = device_len(dc, v->extentHeight, 1);
  std::int32_t area_w = area.right - area.left;
  std::int32_t area_h = area.bottom - area.top;
  bool horizontal_bar = false;
  // Each bar takes room from the other direction. With an area 800 wide, contents 790 wide and a
  // 17 pixel vertical bar, only 783 remain, so a horizontal bar is needed after all;
  // horizontal_bar keeps its height from being taken off twice.
  if (area_w < extent_w) {
    area_h -= Sys_ScrollBarHeight();
    horizontal_bar = true;
  }
  if (fit_pages || area_h < extent_h) {
    area_w -= Sys_ScrollBarWidth();
    if (!horizontal_bar && area_w < extent_w) area_h -= Sys_ScrollBarHeight();
  }
  area_w = std::max(0, area_w);
  area_h = std::max(0, area_h);
  // The window is never larger than its contents; what is left of the area is split evenly around
  // it when the window is moved.
  std::int32_t width = std::min(area_w, extent_w);
  std::int32_t height = std::min(area_h, extent_h);

  const std::int64_t range_w = std::int64_t{v->extentWidth} - logical_len(dc, area_w, 0);
  // With fitted pages the scroll position is the top of a page, so the range ends at the top of
  // the last sheet instead of where the window's bottom meets the end.
  const std::int64_t range_h = fit_pages
                                   ? std::int64_t{v->extentHeight} - v->paperHeight
                                   : std::int64_t{v->extentHeight} - logical_len(dc, area_h, 1);
  const std::int32_t max_w = to32(std::max<std::int64_t>(0, range_w));
  const std::int32_t max_h = to32(std::max<std::int64_t>(0, range_h));
  if (v->scroll != nullptr) {
    ScrollPane_SetRange(v->scroll, 0, max_w, 0);
    ScrollPane_SetRange(v->scroll, 0, max_h, 1);
    if (fit_pages && v->paperHeight != 0) {
      // The position is rounded down to a page top: 30000 on paper of 26400 becomes 26400.
      const std::int32_t pos = ScrollPane_GetPos(v->scroll, 1);
      ScrollPane_SetPos(v->scroll,
                        pos / static_cast<std::int32_t>(v->paperHeight) *
                            static_cast<std::int32_t>(v->paperHeight),
                        1);
    }
    ScrollPane_Layout(v->scroll, area.left, area.top, area.right, area.bottom);
    if (v->offscreen == 0) ScrollPane_Update(v->scroll);
  }
  // Fitted pages stand on page tops, and restoring an arbitrary centre would undo that.
  if (fit_pages) keep_centre = false;
  v->hScrollShown = max_w > 0 ? 1 : 0;
  v->vScrollShown = max_h > 0 ? 1 : 0;
  if (fit_pages) height = std::min(height, device_len(dc, v->paperHeight, 1));

  InvalidateRect(window, nullptr, TRUE);
  MoveWindow(window, area.left + (area_w - width) / 2, area.top + (area_h - height) / 2, width,
             height, TRUE);
  RECT client{};
  // The client size is read back after the move, because the window may not have received exactly
  // the size asked for.
  GetClientRect(window, &client);
  v->clientWidth = static_cast<std::uint32_t>(std::max(0, logical_len(dc, client.right, 0)));
  v->clientHeight = static_cast<std::uint32_t>(std::max(0, logical_len(dc, client.bottom, 1)));

  if (v->scroll != nullptr) {
    // The page size keeps the visible share of the document: a window of 9000 on an extent of
    // 30000 with a range of 21000 gives 6300, which is 30 percent of the range.
    ScrollPane_SetPage(v->scroll, to32(std::int64_t{v->clientWidth} * max_w / v->extentWidth), 0);
    ScrollPane_SetPage(v->scroll, to32(std::int64_t{v->clientHeight} * max_h / v->extentHeight), 1);
    ScrollPane_SetPos(v->scroll, ScrollPane_GetPos(v->scroll, 0), 0);
    ScrollPane_SetPos(v->scroll, ScrollPane_GetPos(v->scroll, 1), 1);
  }

  if (keep_centre) {
    // A rectangle of no size at the old centre: View_ScrollToRect puts it in the middle of the
    // window again.
    ViewLocation location{0, {centre.x, centre.y, centre.x, centre.y}, 0, centre.page};
    View_ScrollToRect(window, v, &location);
    // A view that leaves fit to window goes on to its current box, as the centre of a whole chart
    // is seldom what the user wants enlarged.
    if (previous_zoom == 0) View_ScrollToCurrent(window, v, 0);
  }

  if (v->offscreen == 0 && v->owner != nullptr) Tbar_Move(v->owner->vtool_bar, 0, 0, width);
  UpdateWindow(window);
  if (v->offscreen == 0 && v->scroll != nullptr) ScrollPane_Update(v->scroll);
}

void View_ApplyZoom(ViewState* v, std::uint16_t zoom) {
  // Choosing the same zoom again adds no undo step and causes no layout.
  if (zoom == v->zoom) return;
  Font_ResetObjects();
  const std::uint16_t previous = v->zoom;
  // Set before the layout, which derives the scale from it; the earlier value is passed along so
  // that View_Layout can tell whether the view was fitted.
  v->zoom = zoom;
  FamilyFile* file = v->owner != nullptr ? v->owner->file : nullptr;
  // A file that may not be changed keeps the zoom for this session only.
  if (file != nullptr && !DB_IsReadOnly(file) && !v->owner->cd_tree_mode) {
    Undo_Begin(file, kUndoZoom);
    Style_SetValue(file, v->styleSet, 0, 0, kStyleKeyZoom, zoom, 0);
  }
  View_Layout(v->hwnd, true, previous);
}

bool View_Scroll(HWND window, ViewState* v, int axis, int code, std::int32_t position) {
  if (v->scroll == nullptr) return false;
  const std::int32_t current = ScrollPane_GetPos(v->scroll, axis);
  std::int64_t move = 0;
  switch (code) {
    case SB_LINEUP:
      move = -kViewLineStep;
      break;
    case SB_LINEDOWN:
      move = kViewLineStep;
      break;
    case SB_PAGEUP:
    case SB_PAGEDOWN: {
      // Held in a signed 64-bit value, because the client sizes are unsigned and the move must be
      // able to become negative.
      const std::int64_t half = (axis == 0 ? v->clientWidth : v->clientHeight) / 2;
      move = code == SB_PAGEUP ? -half : half;
      break;
    }
    case SB_THUMBPOSITION:
      // The thumb reports an absolute position; as a difference it goes through the same clamping
      // as the other moves.
      move = std::int64_t{position} - current;
      break;
    case SB_ENDSCROLL:
      UpdateWindow(window);
      ScrollPane_Update(v->scroll);
      return false;
    case kViewScrollNextSheet:
    case kViewScrollPrevSheet: {
      // One sheet further across or down is the body less the overlap, but in page mode a step
      // down is the whole paper.
      const std::int64_t step = axis == 0 ? std::int64_t{v->bodyWidth} - View_SheetOverlap(v, 0)
                                : v->pageMode != 0
                                    ? std::int64_t{v->paperHeight}
                                    : std::int64_t{v->bodyHeight} - View_SheetOverlap(v, 1);
      move = code == kViewScrollNextSheet ? step : -step;
      break;
    }
    default:
      return false;
  }
  // Fitted pages move by whole sheets, rounded away from zero: half a window of 13200 on paper of
  // 26400 becomes 26400. A move of 0 is left alone.
  if (axis == 1 && v->pageMode != 0 && v->zoom == 0 && v->paperHeight != 0 && move != 0) {
    const std::int64_t pages = ceil_div(std::llabs(move), v->paperHeight);
    move = (move < 0 ? -pages : pages) * v->paperHeight;
  }
  int minimum = 0;
  int maximum = 0;
  ScrollPane_GetRange(v->scroll, &minimum, &maximum, axis);
  const std::int32_t target = to32(std::clamp<std::int64_t>(current + move, minimum, maximum));
  // Already at the end of the range, or no move at all: false tells the caller that nothing was
  // scrolled.
  if (target == current) return false;

  const POINT before = origin_on_device(window);
  const std::uint32_t first_before = View_FirstVisiblePage(window);
  ScrollPane_SetPos(v->scroll, target, axis);
  // Once the first visible page changes, the mapped origin belongs to another page, so its shift
  // no longer tells how far the pixels moved and everything is painted again.
  if (v->pageMode != 0 && axis == 1 && View_FirstVisiblePage(window) != first_before) {
    InvalidateRect(window, nullptr, TRUE);
  } else {
    scroll_contents(window, before);
  }
  UpdateWindow(window);
  return true;
}

void View_ScrollToRect(HWND window, ViewState* v, ViewLocation* location) {
  if (v->scroll == nullptr) return;
  RECT r = location->rect;
  // Document coordinates become scroll coordinates by adding the margin and centring offset that
  // View_SetOrigin takes off.
  const std::int64_t left = std::int64_t{r.left} + v->margins.left + v->centerOffsetX;
  const std::int64_t top = std::int64_t{r.top} + v->margins.top + v->centerOffsetY;
  const std::int64_t width = std::int64_t{r.right} - r.left;
  const std::int64_t height = std::int64_t{r.bottom} - r.top;

  // What fits is centred: left 5000, width 1000 and a window of 9000 give 5000 - 4000 = 1000. What
  // does not fit is shown from its left edge.
  std::int64_t h = width <= v->clientWidth ? left - (v->clientWidth - width) / 2 : left;
  std::int64_t vpos = 0;
  const std::int64_t down_offset =
      height <= v->clientHeight ? top - (v->clientHeight - height) / 2 : top;
  if (v->pageMode != 0 && v->paperHeight != 0) {
    // Mode 1 asks for the last sheet; otherwise the location's own page counts, with 0 taken as 1.
    // The page chosen is written back for the caller.
    std::uint32_t page = location->mode == 1 ? v->extentHeight / v->paperHeight
                                             : (location->page != 0 ? location->page : 1);
    page = std::max<std::uint32_t>(1, page);
    location->page = page;
    vpos = (std::int64_t{page} - 1) * v->paperHeight;
    // With fitted pages the whole sheet is visible, so the position stays at the page top.
    if (v->zoom != 0) vpos += down_offset;
  } else {
    vpos = down_offset;
  }

  const POINT before = origin_on_device(window);
  int minimum = 0;
  int maximum = 0;
  ScrollPane_GetRange(v->scroll, &minimum, &maximum, 1);
  ScrollPane_SetPos(v->scroll, to32(std::clamp<std::int64_t>(vpos, minimum, maximum)), 1);
  ScrollPane_GetRange(v->scroll, &minimum, &maximum, 0);
  ScrollPane_SetPos(v->scroll, to32(std::clamp<std::int64_t>(h, minimum, maximum)), 0);
  if (v->pageMode != 0) {
    InvalidateRect(window, nullptr, TRUE);
  } else {
    scroll_contents(window, before);
  }
  UpdateWindow(window);
  if (v->offscreen == 0) ScrollPane_Update(v->scroll);
}

void View_ScrollToCurrent(HWND window, ViewState* v, std::uint32_t mode) {
  // While the view is busy its boxes are not asked for, and the view goes to its top left corner.
  if (v->busy != 0) {
    View_SetScrollPos(window, v, 0, 0);
    return;
  }
  ViewLocation location{mode, {}, 0, 0};
  // The view kind fills in the location; an answer of 0 means there is no current box, and the
  // position stays as it is.
  if (Window_SendMessage(window, kMsgViewCurrentBox, 0, reinterpret_cast<LPARAM>(&location)) != 0) {
    View_ScrollToRect(window, v, &location);
  }
}

void View_DPtoLP(HWND window, ViewPoint* out, std::int32_t x, std::int32_t y) {
  *out = {x, y, 0, 0};
  ViewState* v = View_GetState(window);
  if (v == nullptr) return;
  WindowDevice device(window);
  ConversionScope scope(v, device.get());
  if (v->pageMode == 0) {
    View_SetOrigin(window, device.get());
    POINT p{x, y};
    G32_DPtoLP(device.get(), &p, 1);
    *out = {p.x, p.y, 0, 0};
    return;
  }
  const std::uint32_t first = View_FirstVisiblePage(window);
  // pagesDown cuts off pages that do not exist, while the inner max keeps last at or above first
  // so that the loop runs at least once.
  const std::uint32_t last = std::min(View_LastVisiblePage(window), std::max(first, v->pagesDown));
  for (std::uint32_t page = first; page <= last; ++page) {
    View_SetPageOrigin(window, device.get(), page);
    POINT p{x, y};
    G32_DPtoLP(device.get(), &p, 1);
    *out = {p.x, to32(std::int64_t{p.y} - v->titleHeight), 0, page};
    // Each page is tried with its own origin until the point falls within its paper height. If
    // none holds it, the result for the last page tried stands.
    if (out->y >= 0 && out->y <= static_cast<std::int64_t>(v->paperHeight)) break;
  }
}

void View_LPtoDP(HWND window, ViewPoint point, POINT* out) {
  *out = {point.x, point.y};
  ViewState* v = View_GetState(window);
  if (v == nullptr) return;
  WindowDevice device(window);
  ConversionScope scope(v, device.get());
  POINT p{point.x, point.y};
  if (v->pageMode == 0) {
    View_SetOrigin(window, device.get());
  } else {
    // The reverse of the subtraction in View_DPtoLP: page coordinates start below the title,
    // device mapping above it. A page of 0 uses the first visible page.
    p.y = to32(std::int64_t{p.y} + v->titleHeight);
    View_SetPageOrigin(window, device.get(), point.page);
  }
  G32_LPtoDP32(device.get(), &p, 1, 0);
  *out = p;
}

void View_LPRectToDP(ViewState* v, ViewLocation* location) {
  RECT& r = location->rect;
  POINT a{};
  POINT b{};
  // Both corners are converted with the same page, so the rectangle is not split between two
  // origins.
  View_LPtoDP(v->hwnd, {r.left, r.top, 0, location->page}, &a);
  View_LPtoDP(v->hwnd, {r.right, r.bottom, 0, location->page}, &b);
  r = {a.x, a.y, b.x, b.y};
}

void View_InvertRect(G32Device* dc, const RECT* rect) { G32_InvertRect(dc, rect); }

void View_InvertBox(ViewState* v, ViewLocation* location) {
  WindowDevice device(v->hwnd);
  ConversionScope scope(v, device.get());
  RECT r = location->rect;
  if (v->pageMode != 0) {
    View_SetPageOrigin(v->hwnd, device.get(), location->page);
    r.top = to32(std::int64_t{r.top} + v->titleHeight);
    r.bottom = to32(std::int64_t{r.bottom} + v->titleHeight);
  } else {
    View_SetOrigin(v->hwnd, device.get());
  }
  View_InvertRect(device.get(), &r);
}

ViewPoint View_GetClientCentre(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  ViewPoint centre{};
  // Going through View_DPtoLP also gives the page under the centre, which View_Layout needs to
  // return to it.
  View_DPtoLP(window, &centre, client.right / 2, client.bottom / 2);
  return centre;
}

void View_DrawPageLines(HWND window, G32Device* dc) {
  ViewState* v = View_GetState(window);
  if (v == nullptr) return;
  const std::int32_t l = v->margins.left;
  const std::int32_t t = v->margins.top;
  const std::int32_t r = v->margins.right;
  const std::int32_t b = v->margins.bottom;
  const std::int32_t title = static_cast<std::int32_t>(v->titleHeight);
  const std::int32_t paper = static_cast<std::int32_t>(v->paperHeight);
  // Positions count from the body's corner, so the sheet's left edge is at -l and the right margin
  // line at the extent less both margins.
  const std::int32_t right = static_cast<std::int32_t>(v->extentWidth) - r - l;
  {
    LinePen pen(dc, PS_DOT);
    // The sheet runs from -t - title to paper - t - title: with paper 26400, a top margin of 1200
    // and no title, from -1200 to 25200.
    for (std::int32_t x : {0, right}) draw_line(dc, x, -t - title, x, paper - t - title);
    if (v->joinAcross == 0) {
      draw_overlap_strips(dc, across(v), v->pagesAcross, true, 0, -t - title, paper - t - title);
    }
    const std::int32_t end = static_cast<std::int32_t>(v->extentWidth) - l;
    for (std::int32_t y : {-title, paper - b - t - title}) draw_line(dc, -l, y, end, y);
  }
  LinePen solid(dc, PS_SOLID);
  const std::int32_t bottom = paper - t - title;
  draw_line(dc, -l, bottom, static_cast<std::int32_t>(v->extentWidth) - l, bottom);
}

void View_DrawGridLines(HWND window, G32Device* dc) {
  ViewState* v = View_GetState(window);
  if (v == nullptr) return;
  const std::int32_t l = v->margins.left;
  const std::int32_t t = v->margins.top;
  // The window origin is moved by the centring offsets, which shifts the contents within the
  // sheets. The lines mark the sheets themselves, so the offsets are taken off again.
  const std::int32_t cx = v->centerOffsetX;
  const std::int32_t cy = v->centerOffsetY;
  const std::int32_t width = static_cast<std::int32_t>(v->extentWidth);
  const std::int32_t height = static_cast<std::int32_t>(v->extentHeight);
  LinePen pen(dc, PS_DOT);
  for (std::int32_t x : {0, width - v->margins.right - l}) {
    draw_line(dc, x - cx, -t - cy, x - cx, height - t - cy);
  }
  // Joined sheets share no strip to mark, so only the outer margin lines are drawn in that
  // direction.
  if (v->joinAcross == 0) {
    draw_overlap_strips(dc, across(v), v->pagesAcross, true, cx, -t - cy, height - t - cy);
  }
  for (std::int32_t y : {0, height - v->margins.bottom - t}) {
    draw_line(dc, -l - cx, y - cy, width - l - cx, y - cy);
  }
  if (v->joinDown == 0) {
    draw_overlap_strips(dc, down(v), v->pagesDown, false, cy, -l - cx, width - l - cx);
  }
}
