// Private to the painting files (paint.cpp, paint_dc.cpp): cairo regions as the window system
// uses them.
#pragma once

#include <cairo.h>

#include "platform/win/gdi_types.h"

inline cairo_rectangle_int_t to_cairo(const RECT& r) {
  return cairo_rectangle_int_t{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

inline RECT region_bounds(const cairo_region_t* region) {
  cairo_rectangle_int_t e;
  cairo_region_get_extents(region, &e);
  return RECT{e.x, e.y, e.x + e.width, e.y + e.height};
}

// NULLREGION, SIMPLEREGION or COMPLEXREGION.
inline int region_complexity(const cairo_region_t* region) {
  const int n = cairo_region_num_rectangles(region);
  return n == 0 ? NULLREGION : (n == 1 ? SIMPLEREGION : COMPLEXREGION);
}
