#include "app/views/view_page_geometry.h"

#include <algorithm>

#include "app/names/style_access.h"
#include "app/shell/frame/frame_state.h"
#include "app/views/view_coords.h"
#include "app/views/view_window.h"
#include "platform/win/dc.h"
#include "wrapper/g32.h"
#include "wrapper/ini.h"

namespace {

constexpr std::int32_t kInch = 2400;
// The settings items of the four margins, top, left, bottom and right, in inches.
constexpr std::uint32_t kMarginItems[4] = {49, 50, 51, 52};
constexpr std::int32_t kDefaultOverlap = 600;

std::int32_t to_units(std::int64_t device, int dpi) {
  return static_cast<std::int32_t>(device * kInch / dpi);
}
// Edges the printer cannot print are rounded up: a margin is never raised too little.
std::int32_t to_units_up(std::int64_t device, int dpi) {
  return static_cast<std::int32_t>((device * kInch + dpi - 1) / dpi);
}

}  // namespace

std::int32_t View_UnitsFromInches(float inches) {
  return static_cast<std::int32_t>((inches + 0.005f) * kInch);
}

void View_FreePrinter(ViewState* v) {
  if (v->printDC == nullptr) return;
  HDC hdc = G32_HDC(v->printDC);
  G32_FreeDC(v->printDC);
  v->printDC = nullptr;
  DeleteDC(hdc);
}

void View_PageGeometry(ViewState* v) {
  View_FreePrinter(v);
  // join (print settings): the stored printer, paper and orientation (Print_Setup).
  HDC ic = CreateIC("WINSPOOL", "", nullptr, nullptr);
  if (ic == nullptr) return;
  v->printDC = G32_AllocateDC(ic);
  View_SetMapMode(v->printDC, 10000);

  int dpi_x = GetDeviceCaps(ic, LOGPIXELSX);
  int dpi_y = GetDeviceCaps(ic, LOGPIXELSY);
  if (dpi_x < 1) dpi_x = kInch;
  if (dpi_y < 1) dpi_y = kInch;
  const std::int64_t paper_w = std::max(GetDeviceCaps(ic, PHYSICALWIDTH), dpi_x);
  const std::int64_t paper_h = std::max(GetDeviceCaps(ic, PHYSICALHEIGHT), dpi_y);
  const std::int64_t left = std::max(0, GetDeviceCaps(ic, PHYSICALOFFSETX));
  const std::int64_t top = std::max(0, GetDeviceCaps(ic, PHYSICALOFFSETY));
  std::int64_t body_w = std::min<std::int64_t>(GetDeviceCaps(ic, HORZRES), paper_w - left);
  std::int64_t body_h = std::min<std::int64_t>(GetDeviceCaps(ic, VERTRES), paper_h - top);
  if (body_w < 1) body_w = paper_w;
  if (body_h < 1) body_h = paper_h;
  std::int64_t right = paper_w - body_w - left;
  std::int64_t bottom = paper_h - body_h - top;
  v->paperWidth = static_cast<std::uint32_t>(to_units(paper_w, dpi_x));
  v->paperHeight = static_cast<std::uint32_t>(to_units(paper_h, dpi_y));
  v->unprintable = {
      right < 0 ? 0 : to_units_up(left, dpi_x), bottom < 0 ? 0 : to_units_up(top, dpi_y),
      right < 0 ? 0 : to_units_up(right, dpi_x), bottom < 0 ? 0 : to_units_up(bottom, dpi_y)};

  FamilyFile* file = v->owner != nullptr ? v->owner->file : nullptr;
  for (int i = 0; i < 4; ++i) {
    v->marginInches[i] =
        file != nullptr ? Style_GetFloat(file, v->styleSet, 0, 0, kMarginItems[i] * 2048) : 0.0f;
  }
  // marginInches: top, left, bottom, right; margins: left, top, right, bottom.
  std::int32_t* margin[4] = {&v->margins.top, &v->margins.left, &v->margins.bottom,
                             &v->margins.right};
  const std::int32_t edge[4] = {v->unprintable.top, v->unprintable.left, v->unprintable.bottom,
                                v->unprintable.right};
  for (int i = 0; i < 4; ++i) {
    *margin[i] = std::max(View_UnitsFromInches(v->marginInches[i]), edge[i]);
    v->marginInches[i] = static_cast<float>(*margin[i]) / kInch;
  }
  // A body narrower than an inch gives the margins up for one inch of body.
  const auto keep_an_inch = [](std::uint32_t paper, std::int32_t* a, std::int32_t* b,
                               std::int32_t edge_a, std::int32_t edge_b) {
    if (static_cast<std::int64_t>(paper) - *a - *b >= kInch) return;
    const std::int32_t each = (static_cast<std::int32_t>(paper) - kInch) / 2;
    *a = std::max(each, edge_a);
    *b = std::max(each, edge_b);
  };
  keep_an_inch(v->paperWidth, &v->margins.left, &v->margins.right, v->unprintable.left,
               v->unprintable.right);
  keep_an_inch(v->paperHeight, &v->margins.top, &v->margins.bottom, v->unprintable.top,
               v->unprintable.bottom);
  v->bodyWidth = static_cast<std::uint32_t>(
      std::max<std::int64_t>(1, std::int64_t{v->paperWidth} - v->margins.left - v->margins.right));
  v->bodyHeight = static_cast<std::uint32_t>(
      std::max<std::int64_t>(1, std::int64_t{v->paperHeight} - v->margins.top - v->margins.bottom));
  v->overlapX =
      v->multiPage != 0 && v->pageModeAcross == 0
          ? static_cast<std::uint32_t>(Ini_GetInt("Options", "ViewOverlapX", kDefaultOverlap))
          : 0;
  v->overlapY =
      v->multiPage != 0 && v->pageMode == 0
          ? static_cast<std::uint32_t>(Ini_GetInt("Options", "ViewOverlapY", kDefaultOverlap))
          : 0;
  v->setupWidth = v->bodyWidth;
  v->setupHeight = v->bodyHeight;
}

void View_PageSetup(ViewState* v) {
  View_PageGeometry(v);
  View_Rebuild(v);
}
