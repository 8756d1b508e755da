#include "app/maps/map_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

#include "platform/imaging/decode.h"
#include "platform/imaging/flashpix.h"
#include "platform/imaging/transform.h"
#include "platform/win/dc.h"
#include "platform/win/gdi_types.h"
#include "wrapper/g32.h"

namespace {

namespace img = gvx::imaging;

MapImage* g_map = nullptr;

std::uint32_t half_up(std::uint32_t v) { return (v + 1) / 2; }

bool rect_empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

ErrorCode refuse(MapImage* map, ErrorCode code) {
  MapImage_Reset(map);
  return code;
}

// The layers of a picture without levels of its own: the full picture, halved until both sides
// fit the smallest side; smallest first.
std::vector<MapImageLayer> halved_layers(std::uint32_t width, std::uint32_t height) {
  std::vector<MapImageLayer> layers;
  for (;;) {
    layers.insert(layers.begin(), MapImageLayer{width, height});
    if ((width <= kMapImageSmallestSide && height <= kMapImageSmallestSide) || layers.size() >= 16)
      break;
    width = half_up(width);
    height = half_up(height);
  }
  return layers;
}

// The selected part of the map as fractions of its sides (1 for the whole map).
double part_of(std::int32_t selection, std::int32_t picture) {
  if (selection <= 0 || picture <= 0) return 1.0;
  return std::min(1.0, static_cast<double>(selection) / picture);
}

// Printed length in 1/2400 inch of `pixels` of a layer at `factor`: a layer's pixel prints at
// the map's resolution, so each step down halves the map on paper.
double printed(const MapImage* map, double pixels, int step, double factor) {
  (void)step;
  return pixels * factor * 2400.0 / std::max<std::uint32_t>(1, map->resolution);
}

bool decode_layer(MapImage* map, int n) {
  if (map->decodedLayer == n && !map->decoded.empty()) return true;
  map->decoded = img::Image{};
  map->decodedLayer = -1;
  if (n < 0 || n >= map->layerCount) return false;
  img::Status status;
  if (map->flashPix) {
    status = img::FlashPix_DecodeLevel(map->bytes.data(), map->bytes.size(),
                                       static_cast<std::size_t>(n), map->decoded);
  } else {
    img::Image full;
    status = img::Decode(map->bytes.data(), map->bytes.size(), full);
    const MapImageLayer& l = map->layers[static_cast<std::size_t>(n)];
    if (status == img::Status::kOk && (l.width != full.width || l.height != full.height)) {
      status = img::Scale(full, l.width, l.height, map->decoded);
    } else if (status == img::Status::kOk) {
      map->decoded = std::move(full);
    }
  }
  if (status != img::Status::kOk) {
    map->decoded = img::Image{};
    return false;
  }
  map->decodedLayer = n;
  return true;
}

}  // namespace

void MapImage_Init(MapImage* map) { *map = MapImage{}; }

void MapImage_SetFileName(MapImage* map, const std::string& name) { map->fileName = name; }

void MapImage_Reset(MapImage* map) {
  std::string name = std::move(map->fileName);
  MapImage_Init(map);
  map->fileName = std::move(name);
}

bool MapImage_IsOpen(const MapImage* map) { return map->layerCount > 0; }

ErrorCode MapImage_Open(MapImage* map, SIZE target) {
  std::ifstream in(map->fileName, std::ios::binary | std::ios::ate);
  if (!in) return refuse(map, kErrMapPictureUnreadable);
  const std::streamoff size = in.tellg();
  if (size <= 0) return refuse(map, kErrMapPictureUnreadable);
  if (static_cast<std::uint64_t>(size) > kMapImageMostFileBytes) {
    return refuse(map, kErrMapPictureTooLarge);
  }
  std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
    return refuse(map, kErrMapPictureUnreadable);
  }
  return MapImage_OpenBytes(map, std::move(bytes), target);
}

ErrorCode MapImage_OpenBytes(MapImage* map, std::vector<unsigned char> bytes, SIZE target) {
  MapImage_Reset(map);
  if (bytes.size() > kMapImageMostFileBytes) return refuse(map, kErrMapPictureTooLarge);
  const img::Format format = img::Sniff(bytes.data(), bytes.size());
  std::vector<MapImageLayer> layers;
  std::uint8_t depth = 24;
  if (format == img::Format::kFlashPix) {
    img::FlashPixInfo info;
    const img::Status status = img::FlashPix_ReadInfo(bytes.data(), bytes.size(), info);
    if (status == img::Status::kTooLarge) return refuse(map, kErrMapPictureTooLarge);
    if (status != img::Status::kOk) return refuse(map, kErrMapPictureUnreadable);
    for (const img::FlashPixLevel& l : info.levels) layers.push_back({l.width, l.height});
    depth = info.levels.back().channels % 2 == 0 ? 32 : 24;
    map->flashPix = true;
  } else {
    img::Info info;
    const img::Status status = img::ReadInfo(bytes.data(), bytes.size(), info);
    if (status == img::Status::kTooLarge) return refuse(map, kErrMapPictureTooLarge);
    if (status != img::Status::kOk) return refuse(map, kErrMapPictureUnreadable);
    layers = halved_layers(info.width, info.height);
    depth = info.bits;
  }
  const MapImageLayer& full = layers.back();
  if (static_cast<std::uint64_t>(full.width) * full.height > kMapImageMostPixels) {
    return refuse(map, kErrMapPictureTooLarge);
  }
  map->bytes = std::move(bytes);
  map->layers = std::move(layers);
  map->layerCount = static_cast<std::uint16_t>(map->layers.size());
  map->largest = SIZE{static_cast<LONG>(full.width), static_cast<LONG>(full.height)};
  map->depth = depth;
  map->view = RECT{0, 0, 0, 0};
  map->zoomStep = static_cast<std::uint16_t>(map->layerCount - 1);
  map->zoomFactor = 1.0;
  int layer = 0;
  double factor = 1.0;
  if (MapImage_NextLayerFit(map, target, SIZE{0, 0}, SIZE{0, 0}, &layer, &factor)) {
    MapImage_SetZoom(map, layer, factor);
  }
  return 0;
}

MapImageLayer MapImage_Layer(const MapImage* map, int n) {
  if (n < 0 || n >= map->layerCount) return {};
  return map->layers[static_cast<std::size_t>(n)];
}

void MapImage_GetZoom(const MapImage* map, int* step, double* factor) {
  if (step != nullptr) *step = map->zoomStep;
  if (factor != nullptr) *factor = map->zoomFactor;
}

void MapImage_SetZoom(MapImage* map, int step, double factor) {
  if (map->layerCount == 0) return;
  map->zoomStep = static_cast<std::uint16_t>(std::clamp(step, 0, map->layerCount - 1));
  map->zoomFactor = std::isfinite(factor) ? std::clamp(factor, kMapImageLeastFactor, 1.0) : 1.0;
}

void MapImage_GetView(const MapImage* map, RECT* view, int* step, double* factor) {
  if (view != nullptr) *view = map->view;
  MapImage_GetZoom(map, step, factor);
}

int MapImage_LayerFor(const MapImage* map, std::int32_t selection_width,
                      std::int32_t picture_width) {
  const double part = part_of(selection_width, picture_width);
  for (int n = map->layerCount - 1; n > 0; --n) {
    if (MapImage_Layer(map, n).width * part <= kMapImageMostPrintSide) return n;
  }
  return 0;
}

bool MapImage_NextLayerFit(const MapImage* map, SIZE target, SIZE selection, SIZE picture,
                           int* layer, double* factor) {
  if (map->layerCount == 0 || target.cx <= 0 || target.cy <= 0) return false;
  const double across = part_of(selection.cx, picture.cx);
  const double down = part_of(selection.cy, picture.cy);
  for (int n = map->layerCount - 1; n >= 0; --n) {
    const MapImageLayer l = MapImage_Layer(map, n);
    const double w = printed(map, l.width * across, n, 1.0);
    const double h = printed(map, l.height * down, n, 1.0);
    const double fit =
        std::min({1.0, target.cx / std::max(w, 1e-9), target.cy / std::max(h, 1e-9)});
    if (fit >= kMapImageLeastFactor || n == 0) {
      *layer = n;
      *factor = std::max(fit, kMapImageLeastFactor);
      return true;
    }
  }
  return false;
}

double MapImage_FitZoom(const MapImage* map, SIZE target, int units) {
  SIZE in_units = target;
  if (units > 0 && units != 2400) {
    in_units = SIZE{static_cast<LONG>(std::lround(target.cx * 2400.0 / units)),
                    static_cast<LONG>(std::lround(target.cy * 2400.0 / units))};
  }
  int layer = 0;
  double factor = kMapImageLeastFactor;
  if (!MapImage_NextLayerFit(map, in_units, SIZE{0, 0}, SIZE{0, 0}, &layer, &factor)) return 0.0;
  return layer + (2 * factor - 1);
}

void MapImage_LayerRect(const MapImage* map, int step, double factor, const RECT& selection,
                        SIZE picture, RECT* whole, RECT* part) {
  *whole = RECT{0, 0, 0, 0};
  *part = RECT{0, 0, 0, 0};
  if (step < 0 || step >= map->layerCount) return;
  const MapImageLayer l = MapImage_Layer(map, step);
  whole->right = static_cast<LONG>(std::lround(printed(map, l.width, step, factor)));
  whole->bottom = static_cast<LONG>(std::lround(printed(map, l.height, step, factor)));
  if (rect_empty(selection) || picture.cx <= 0 || picture.cy <= 0) return;
  part->right = static_cast<LONG>(std::lround(
      printed(map, l.width * part_of(selection.right - selection.left, picture.cx), step, factor)));
  part->bottom = static_cast<LONG>(std::lround(printed(
      map, l.height * part_of(selection.bottom - selection.top, picture.cy), step, factor)));
}

void MapImage_ScaleFrom2400(const MapImage*, std::int32_t width, std::int32_t height,
                            double inches[2]) {
  inches[0] = width / 2400.0;
  inches[1] = height / 2400.0;
}

void MapImage_ScaleRectFrom(const MapImage* map, const RECT& rect, SIZE picture, RECT* out) {
  if (rect_empty(rect) || picture.cx <= 0 || picture.cy <= 0) {
    *out = RECT{0, 0, map->largest.cx, map->largest.cy};
    return;
  }
  const double sx = static_cast<double>(map->largest.cx) / picture.cx;
  const double sy = static_cast<double>(map->largest.cy) / picture.cy;
  *out = RECT{static_cast<LONG>(std::lround(rect.left * sx)),
              static_cast<LONG>(std::lround(rect.top * sy)),
              static_cast<LONG>(std::lround(rect.right * sx)),
              static_cast<LONG>(std::lround(rect.bottom * sy))};
}

void MapImage_ScaleRectTo(const MapImage* map, const RECT& rect, SIZE picture, RECT* out) {
  if (rect_empty(rect) || map->largest.cx <= 0 || map->largest.cy <= 0) {
    *out = RECT{0, 0, picture.cx, picture.cy};
    return;
  }
  const double sx = static_cast<double>(picture.cx) / map->largest.cx;
  const double sy = static_cast<double>(picture.cy) / map->largest.cy;
  *out = RECT{static_cast<LONG>(std::lround(rect.left * sx)),
              static_cast<LONG>(std::lround(rect.top * sy)),
              static_cast<LONG>(std::lround(rect.right * sx)),
              static_cast<LONG>(std::lround(rect.bottom * sy))};
}

bool MapImage_Draw(MapImage* map, G32Device* device, const RECT& target, int device_width) {
  if (map->layerCount == 0 || rect_empty(target)) return false;
  RECT view = map->view;
  if (rect_empty(view)) view = RECT{0, 0, map->largest.cx, map->largest.cy};
  const double part =
      static_cast<double>(view.right - view.left) / std::max<LONG>(1, map->largest.cx);
  // The smallest layer whose part of the view gives the device its pixels.
  int n = map->layerCount - 1;
  for (int k = 0; k < map->layerCount; ++k) {
    if (map->layers[static_cast<std::size_t>(k)].width * part >= device_width) {
      n = k;
      break;
    }
  }
  if (!decode_layer(map, n)) return false;
  const img::Image& im = map->decoded;
  const double s = static_cast<double>(im.width) / map->largest.cx;
  const int sx = static_cast<int>(view.left * s);
  const int sy = static_cast<int>(view.top * s);
  const int sw = std::max(1, static_cast<int>((view.right - view.left) * s));
  const int sh = std::max(1, static_cast<int>((view.bottom - view.top) * s));
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = static_cast<LONG>(im.width);
  info.bmiHeader.biHeight = -static_cast<LONG>(im.height);
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  // A context's default stretch mode ANDs the pixels a shrink puts together, which speckles a
  // picture with dark dots: each pixel is taken from one source pixel instead.
  const int mode = SetStretchBltMode(device->dc, COLORONCOLOR);
  const bool drawn = G32_StretchDIBits(device, target.left, target.top, target.right - target.left,
                                       target.bottom - target.top, sx, sy, sw, sh, im.pixels.data(),
                                       &info, DIB_RGB_COLORS, SRCCOPY) > 0;
  SetStretchBltMode(device->dc, mode);
  return drawn;
}

void MapImage_Create() {
  if (g_map == nullptr) g_map = new MapImage{};
}

void MapImage_Destroy() {
  delete g_map;
  g_map = nullptr;
}

MapImage* MapImage_Global() { return g_map; }
