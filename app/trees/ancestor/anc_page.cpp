// The page geometry the layout asks of its view: pages across and down, centring offsets and the
// document extent.
#include <algorithm>
#include <cstdint>

#include "app/trees/ancestor/anc_view.h"

namespace {

constexpr std::int32_t kBorderReserve = 600;  // a page border's room at the page bottom

}  // namespace

std::int32_t AncView_UsablePageHeight(const AncView* view) {
  return view->page_height - (view->border_style != 0 ? kBorderReserve : 0);
}

std::uint16_t AncView_PageCount(std::int32_t length, std::int32_t page, std::int32_t overlap) {
  if (page <= 0) return 1;
  // An overlap that is not smaller than the page counts as none.
  if (overlap >= page || overlap < 0) overlap = 0;
  const std::int64_t pages =
      (std::int64_t(length) + page - 2 * std::int64_t(overlap) - 1) / (page - overlap);
  return std::uint16_t(std::clamp<std::int64_t>(pages, 1, 0xFFFF));
}

void AncView_MeasureDocument(AncView* view, std::int32_t* dx, std::int32_t* dy, std::int32_t* width,
                             std::int32_t* height) {
  const std::int32_t page_h = AncView_UsablePageHeight(view);
  view->pages_across = AncView_PageCount(*width, view->page_width, view->page_overlap_x);
  view->pages_down = AncView_PageCount(*height, page_h, view->page_overlap_y);
  *dx = 0;
  *dy = 0;
  auto centre = [](std::int32_t* length, std::int32_t* offset, std::uint16_t pages,
                   std::int32_t page, std::int32_t overlap) {
    if (page <= 0) return;
    if (overlap >= page || overlap < 0) overlap = 0;
    const std::int32_t whole = std::int32_t(pages) * (page - overlap) + overlap;
    if (whole <= *length) return;
    *offset = (whole - *length) / 2;
    *length = whole;
  };
  if (view->center[0]) {
    centre(width, dx, view->pages_across, view->page_width, view->page_overlap_x);
  }
  if (view->center[1]) centre(height, dy, view->pages_down, page_h, view->page_overlap_y);
}

void AncView_SetExtent(AncView* view, std::int32_t width, std::int32_t height) {
  // The view window sizes its scroll range from these once the build is done (View_SetExtent).
  view->extent_width = width;
  view->extent_height = height;
  view->extent_pages = 0;
}

void AncView_SetExtentPages(AncView* view, std::int32_t width, std::uint16_t pages) {
  // The view window pages its document from these (View_SetExtentPages).
  view->extent_width = width;
  view->extent_pages = pages;
}
