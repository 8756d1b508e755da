// View coordinates, zoom, scrolling and sheets.
//
// Every view draws in one logical unit, 1/2400 inch of the printed page, at every zoom: zoom only
// changes how many device pixels a unit takes (View_SetMapMode), so one layout serves the screen,
// the printer and metafiles. A document is cut into a grid of printer sheets (overlapping, or
// joined edge to edge) or, in page mode, into a column of separate pages; the scroll positions
// move over that grid in logical units.
//
// The window origin always lies on whole inches and only the remainder below an inch goes,
// converted to pixels, into the device origin: the logical values that reach the 32-bit drawing
// layer stay small and exact, however far down a long chart the window is scrolled.
//
// Page mode: page k (from 1) occupies the vertical scroll positions (k - 1) x paperHeight up to
// k x paperHeight; conversions and drawing are done page by page with each page's own origin, so
// y = 0 is the top of the page's body on every page.
#pragma once

#include <cstdint>

#include "app/views/window/view_state.h"
#include "platform/win/gdi_types.h"
#include "platform/win/types.h"

struct G32Device;

// The scroll codes beyond the standard ones: the scroll pane's page buttons.
constexpr int kViewScrollNextSheet = 32534;
constexpr int kViewScrollPrevSheet = 32535;
// One line of scrolling: a quarter inch.
constexpr std::int32_t kViewLineStep = 600;
// The fitted zoom's bounds and the margin it leaves around the document on each axis.
constexpr std::uint16_t kViewFitMinScale = 1000;
constexpr std::uint16_t kViewFitMaxScale = 20000;
constexpr std::int32_t kViewFitMargin = 960;

// Handed between the framework and the kinds: mode 1 asks for the last page, 0 for the record's
// page; page 0 means none.
struct ViewLocation {
  std::uint32_t mode;
  RECT rect;  // logical
  std::uint32_t word;
  std::uint32_t page;
};

// The result of a device-to-logical conversion.
struct ViewPoint {
  std::int32_t x;
  std::int32_t y;
  std::uint32_t reserved;
  std::uint32_t page;
};

// Anisotropic mapping of 2400 logical units to the device's pixels per inch x scale / 10000.
void View_SetMapMode(G32Device* dc, std::uint16_t scale);
// Mapping and origin for the current scroll position (page mode: the first visible page).
void View_SetOrigin(HWND window, G32Device* dc);
// Mapping and origin that put page `page` (0: the first visible one) at its place.
void View_SetPageOrigin(HWND window, G32Device* dc, std::uint32_t page);
std::uint32_t View_FirstVisiblePage(HWND window);
std::uint32_t View_LastVisiblePage(HWND window);

// Sheet columns for a width; at least 1.
std::uint32_t View_PagesFor(const ViewState* view, std::uint32_t width);
// How far neighbouring sheets overlap across (axis 0) or down (1): the view's overlap, or none
// where a sheet's body is no larger than that overlap, since such sheets could never advance.
// The page grid, its lines, sheet scrolling and printing all step by the body less this.
std::uint32_t View_SheetOverlap(const ViewState* view, int axis);
// Set the document and its grid; true when the grid stays within what the printer accepts.
bool View_SetExtent(HWND window, std::uint32_t width, std::uint32_t height);
bool View_SetExtentPages(HWND window, std::uint32_t width, std::uint32_t pages);
// The same on a record (the window forms call these).
bool View_SetExtentOf(ViewState* view, std::uint32_t width, std::uint32_t height);
bool View_SetExtentPagesOf(ViewState* view, std::uint32_t width, std::uint32_t pages);
// The document from a rectangle in the kind's coordinates, with the grid fitted to it; answers
// the measured left overhang.
std::int32_t View_SetDocumentRect(ViewState* view, std::int32_t left, std::int32_t top,
                                  std::int32_t right, std::int32_t bottom);

// The zoom that fits the document into the area (client coordinates of the device's pixels).
void View_FitZoom(G32Device* dc, ViewState* view, const RECT& area);
void View_Layout(HWND window, bool keep_centre, std::uint16_t previous_zoom);
// A new zoom in percent, stored in the view's settings as one undoable step, and laid out.
void View_ApplyZoom(ViewState* view, std::uint16_t zoom);

// axis 0 across, 1 down; code as the scroll-bar notifications plus the sheet codes. False when
// the position did not change.
bool View_Scroll(HWND window, ViewState* view, int axis, int code, std::int32_t position);
void View_ScrollToRect(HWND window, ViewState* view, ViewLocation* location);
// Brings the kind's current box into view (a busy view goes to the origin).
void View_ScrollToCurrent(HWND window, ViewState* view, std::uint32_t mode);
POINT View_GetScrollPos(const ViewState* view);
void View_SetScrollPos(HWND window, ViewState* view, std::int32_t horizontal,
                       std::int32_t vertical);

void View_DPtoLP(HWND window, ViewPoint* out, std::int32_t x, std::int32_t y);
void View_LPtoDP(HWND window, ViewPoint point, POINT* out);
void View_LPRectToDP(ViewState* view, ViewLocation* location);
void View_InvertBox(ViewState* view, ViewLocation* location);
void View_InvertRect(G32Device* dc, const RECT* rect);
ViewPoint View_GetClientCentre(HWND window);

// The page-break lines of page mode and the sheet grid of continuous documents, on a device
// whose origin is set for the body.
void View_DrawPageLines(HWND window, G32Device* dc);
void View_DrawGridLines(HWND window, G32Device* dc);

// The remedies a caller can offer a layout that is too large, and what the dialog answers.
constexpr int kTooBigUndo = 1;
constexpr int kTooBigOk = 2;
constexpr int kTooBigOther = 4;
constexpr int kTooBigReduceItems = 8;
constexpr int kTooBigChangeFont = 16;
constexpr int kTooBigCustomTree = 64;
// Tells the user a layout is too large and answers the remedy chosen; Cancel raises 101, which
// abandons the operation that asked.
int ViewTooBig_Dialog(HWND window, int remedies, int kind);
