#include "app/maps/map_area.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/maps/map_image.h"

std::string MapArea_Format(const MapArea& area) {
  char text[96];
  std::snprintf(text, sizeof text, "%ld %ld %ld %ld %d %.5f", static_cast<long>(area.view.left),
                static_cast<long>(area.view.top), static_cast<long>(area.view.right),
                static_cast<long>(area.view.bottom), area.step, area.factor);
  return text;
}

bool MapArea_Parse(const char* text, MapArea* area) {
  if (text == nullptr || text[0] == 0) return false;
  long l = 0, t = 0, r = 0, b = 0;
  int step = 0;
  double factor = 0;
  if (std::sscanf(text, "%ld %ld %ld %ld %d %lf", &l, &t, &r, &b, &step, &factor) != 6) {
    return false;
  }
  constexpr long kMost = 64L * 1024 * 1024;
  for (long v : {l, t, r, b}) {
    if (v < 0 || v > kMost) return false;
  }
  if (step < 0 || step > 64 || !std::isfinite(factor)) return false;
  area->view =
      RECT{static_cast<LONG>(l), static_cast<LONG>(t), static_cast<LONG>(r), static_cast<LONG>(b)};
  area->step = step;
  area->factor = std::clamp(factor, kMapImageLeastFactor, 1.0);
  return true;
}

void MapArea_Apply(const MapArea& area, MapImage* map) {
  if (!MapImage_IsOpen(map)) return;
  RECT v = area.view;
  v.left = std::clamp<LONG>(v.left, 0, map->largest.cx);
  v.right = std::clamp<LONG>(v.right, 0, map->largest.cx);
  v.top = std::clamp<LONG>(v.top, 0, map->largest.cy);
  v.bottom = std::clamp<LONG>(v.bottom, 0, map->largest.cy);
  if (v.right <= v.left || v.bottom <= v.top) v = RECT{0, 0, 0, 0};
  map->view = v;
  MapImage_SetZoom(map, area.step, area.factor);
}

MapPictureCalls& Map_PictureCalls() {
  static MapPictureCalls calls;
  return calls;
}
