#include "platform/imaging/otimg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <vector>

#include "platform/imaging/decode.h"
#include "platform/imaging/encode.h"
#include "platform/imaging/image_cache.h"
#include "platform/imaging/transform.h"
#include "platform/le_bytes.h"
#include "platform/win/bitmap.h"
#include "platform/win/dc.h"
#include "platform/win/dib.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/global_memory.h"
#include "platform/win/palette.h"

using gvx::imaging::Image;
using gvx::imaging::Status;

namespace {

// The library's state lives once in the process, from OTImg_Init to OTImg_Cleanup.
struct Library {
  gvx::imaging::ImageCache cache;
  int paint_threshold_w = 10, paint_threshold_h = 10;
  int thumb_threshold_w = 96, thumb_threshold_h = 96;
};
Library& Lib() {
  static Library library;
  return library;
}

ImgResult FromStatus(Status s) {
  switch (s) {
    case Status::kOk:
      return ImgResult::kOk;
    case Status::kTooLarge:
      return ImgResult::kTooLarge;
    case Status::kNoMemory:
      return ImgResult::kNoMemory;
    case Status::kUndecodable:
      break;
  }
  return ImgResult::kUndecodable;
}

void Fill(std::shared_ptr<const Image> image, OTImgDesc* out) {
  out->width = static_cast<std::uint16_t>(std::min<std::uint32_t>(image->width, 0xFFFF));
  out->height = static_cast<std::uint16_t>(std::min<std::uint32_t>(image->height, 0xFFFF));
  out->bits = image->bits;
  out->flags = 0;
  out->address = image->pixels.data();
  out->memory = std::move(image);
}

bool Loaded(const OTImgDesc* d) {
  return d != nullptr && d->memory && !d->memory->empty() && (d->flags & kImgIncomplete) == 0;
}

// The whole stream of `index` through the table; false when an operation failed.
bool ReadStream(const OTImgStreamOps* ops, void* ref, int index, std::vector<unsigned char>* out) {
  void* s = ops->open(ref, kImgOpenRead, index);
  if (s == nullptr) return false;
  const std::int32_t end = ops->seek(s, 0, 2);
  // A stream beyond the decoded-size bound holds no picture the readers accept.
  bool ok = end >= 0 && static_cast<std::uint64_t>(end) <= gvx::imaging::kMaxDecodedBytes &&
            ops->seek(s, 0, 0) == 0;
  if (ok) {
    try {
      out->resize(static_cast<std::size_t>(end));
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  std::size_t at = 0;
  while (ok && at < out->size()) {
    const std::uint16_t want =
        static_cast<std::uint16_t>(std::min<std::size_t>(out->size() - at, 0x8000));
    const std::uint16_t got = ops->read(s, out->data() + at, want);
    if (got == kImgIoFailed) {
      ok = false;
    } else if (got == 0) {
      out->resize(at);  // a stream shorter than its end said
      break;
    } else {
      at += got;
    }
  }
  if (ops->close(s) == kImgIoFailed) ok = false;
  return ok;
}

gvx::imaging::ImageCache::Compare SameAs(const OTImgStreamOps* ops, void* ref) {
  return [ops, ref](const unsigned char* key) { return ops->compare(key, ref) == 0; };
}

// The decoded stream picture, from the cache when it holds it.
ImgResult Load(const OTImgStreamOps* ops, void* ref, int index, std::shared_ptr<const Image>* out) {
  Library& lib = Lib();
  const bool cached = ops->compare != nullptr && ops->key_length > 0;
  if (cached) {
    *out = lib.cache.Find(SameAs(ops, ref), index);
    if (*out) return ImgResult::kOk;
  }
  std::vector<unsigned char> bytes;
  if (!ReadStream(ops, ref, index, &bytes)) return ImgResult::kStream;
  auto image = std::make_shared<Image>();
  const Status s = gvx::imaging::Decode(bytes.data(), bytes.size(), *image);
  if (s != Status::kOk) return FromStatus(s);
  if (cached)
    lib.cache.Put(static_cast<const unsigned char*>(ref), ops->key_length, index, image,
                  SameAs(ops, ref));
  *out = std::move(image);
  return ImgResult::kOk;
}

bool ReadFile(const char* file, std::vector<unsigned char>* out) {
  if (file == nullptr) return false;
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // Files beyond the decoded-size bound cannot hold a picture the readers accept.
  if (size < 0 || static_cast<std::uint64_t>(size) > gvx::imaging::kMaxDecodedBytes) return false;
  in.seekg(0);
  out->resize(static_cast<std::size_t>(size));
  in.read(reinterpret_cast<char*>(out->data()), size);
  return static_cast<bool>(in);
}

// A private, editable copy of the descriptor's picture (shared pictures are never changed).
Image* Editable(OTImgDesc* d) {
  if (!Loaded(d)) return nullptr;
  auto copy = std::make_shared<Image>(*d->memory);
  Image* raw = copy.get();
  Fill(std::move(copy), d);
  return raw;
}

ImgResult Replace(OTImgDesc* d, Image image) {
  Fill(std::make_shared<Image>(std::move(image)), d);
  return ImgResult::kOk;
}

BITMAPINFOHEADER TopDown32(const Image& image) {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = static_cast<LONG>(image.width);
  h.biHeight = -static_cast<LONG>(image.height);
  h.biPlanes = 1;
  h.biBitCount = 32;
  h.biCompression = BI_RGB;
  return h;
}

// Alpha is flattened against white: pictures are drawn on paper-like backgrounds, and the
// drawing layer's blits copy pixels without blending.
std::uint32_t Flattened(std::uint32_t p) {
  const std::uint32_t a = gvx::imaging::Alpha(p);
  auto mix = [a](std::uint32_t c) { return (c * a + 255 * (255 - a) + 127) / 255; };
  return gvx::imaging::Argb(255, mix(gvx::imaging::Red(p)), mix(gvx::imaging::Green(p)),
                            mix(gvx::imaging::Blue(p)));
}

const Image& Opaque(const Image& image, Image* scratch) {
  if (!image.has_alpha) return image;
  *scratch = image;
  for (std::uint32_t& p : scratch->pixels) p = Flattened(p);
  scratch->has_alpha = false;
  return *scratch;
}

ImgResult Blit(HDC dc, const RECT* rect, const Image& picture, int first_row, int rows) {
  Image flat;
  const Image& image = Opaque(picture, &flat);
  BITMAPINFO info{};
  info.bmiHeader = TopDown32(image);
  const int w = rect->right - rect->left, h = rect->bottom - rect->top;
  if (w == 0 || h == 0) return ImgResult::kOk;
  first_row = std::clamp(first_row, 0, static_cast<int>(image.height));
  rows = std::clamp(rows, 0, static_cast<int>(image.height) - first_row);
  if (rows == 0) return ImgResult::kOk;
  // The rows asked for, stretched over their share of the rectangle.
  const int top =
      rect->top + static_cast<int>(static_cast<long long>(h) * first_row / image.height);
  const int bottom =
      rect->top + static_cast<int>(static_cast<long long>(h) * (first_row + rows) / image.height);
  SetStretchBltMode(dc, COLORONCOLOR);
  const int lines = StretchDIBits(dc, rect->left, top, w, bottom - top, 0, first_row,
                                  static_cast<int>(image.width), rows, image.pixels.data(), &info,
                                  DIB_RGB_COLORS, SRCCOPY);
  return lines == -1 ? ImgResult::kUndecodable : ImgResult::kOk;
}

// The last picture made ready for a device (scaled and adjusted): a view repaints the same
// pictures at the same size over and over. Kept while its source is the cache's picture and
// only when small, so that it adds little to what the cache holds.
struct PaintedCopy {
  std::weak_ptr<const Image> source;
  int width = 0, height = 0, contrast = 0, adjustment = 0;
  bool grey = false;
  std::shared_ptr<const Image> image;
};
constexpr std::size_t kPaintedCopyMaxPixels = 1024 * 1024;

PaintedCopy& LastPainted() {
  static PaintedCopy copy;
  return copy;
}

ImgResult PaintStored(HDC dc, const OTImgStreamOps* ops, void* ref, const RECT* rect,
                      int device_width, int device_height, int index, int contrast, int adjustment,
                      bool grey) {
  if (ops == nullptr || rect == nullptr) return ImgResult::kUndecodable;
  std::shared_ptr<const Image> picture;
  const ImgResult loaded = Load(ops, ref, index, &picture);
  if (loaded != ImgResult::kOk) return loaded;
  PaintedCopy& last = LastPainted();
  if (last.image != nullptr && last.source.lock() == picture && last.width == device_width &&
      last.height == device_height && last.contrast == contrast && last.adjustment == adjustment &&
      last.grey == grey) {
    return Blit(dc, rect, *last.image, 0, static_cast<int>(last.image->height));
  }
  const Image* image = picture.get();
  Image scaled;
  // Scaled here, by averaging, when the device shows fewer pixels than the picture has: the
  // context's own stretch drops rows and columns.
  if (device_width > 0 && device_height > 0 &&
      (static_cast<std::uint32_t>(device_width) < image->width ||
       static_cast<std::uint32_t>(device_height) < image->height)) {
    const Status s = gvx::imaging::Scale(*image, static_cast<std::uint32_t>(device_width),
                                         static_cast<std::uint32_t>(device_height), scaled);
    if (s != Status::kOk) return FromStatus(s);
    image = &scaled;
  }
  if (contrast != 0 || adjustment != 0 || grey) {
    if (image != &scaled) {
      scaled = *image;
      image = &scaled;
    }
    // The drawing pass's adjustment is a brightness, taken after the contrast: a faded picture
    // is a flatter one lifted towards white (lifted first, it would flatten into grey).
    if (contrast != 0) gvx::imaging::Contrast(scaled, contrast);
    if (adjustment != 0) gvx::imaging::Brightness(scaled, adjustment);
    if (grey) gvx::imaging::GreyScale(scaled);
  }
  if (image == &scaled && scaled.pixels.size() <= kPaintedCopyMaxPixels) {
    auto kept = std::make_shared<const Image>(std::move(scaled));
    last = PaintedCopy{picture, device_width, device_height, contrast, adjustment, grey, kept};
    return Blit(dc, rect, *kept, 0, static_cast<int>(kept->height));
  }
  return Blit(dc, rect, *image, 0, static_cast<int>(image->height));
}

}  // namespace

void OTImg_Init() { Lib().cache.Trim(0); }
void OTImg_SetPaintThreshold(int width, int height) {
  Lib().paint_threshold_w = width;
  Lib().paint_threshold_h = height;
}
void OTImg_SetThumbnailThreshold(int width, int height) {
  Lib().thumb_threshold_w = width;
  Lib().thumb_threshold_h = height;
}
void OTImg_SetCacheSize(std::size_t bytes) { Lib().cache.SetLimit(bytes); }
void OTImg_Cleanup() {
  OTImg_ResetCustomPalette();
  Lib().cache.Trim(0);
  LastPainted() = PaintedCopy{};
}
std::size_t OTImg_DeallocCacheMem(std::size_t keep) {
  LastPainted() = PaintedCopy{};
  return Lib().cache.Trim(keep);
}
std::size_t OTImg_CacheBytes() { return Lib().cache.bytes(); }
std::size_t OTImg_CacheCount() { return Lib().cache.count(); }

void OTImg_FromImage(Image image, OTImgDesc* out) {
  *out = OTImgDesc{};
  if (!image.empty()) Fill(std::make_shared<Image>(std::move(image)), out);
}

ImgResult OTImg_Create(const OTImgStreamOps* ops, void* ref, const char* file, OTImgDesc* image,
                       int index) {
  if (image == nullptr) return ImgResult::kUndecodable;
  *image = OTImgDesc{};
  if (ops != nullptr) {
    std::shared_ptr<const Image> picture;
    const ImgResult r = Load(ops, ref, index, &picture);
    if (r == ImgResult::kOk) Fill(std::move(picture), image);
    return r;
  }
  return OTImg_CreateScaled(file, image, 0, 0);
}

ImgResult OTImg_CreateScaled(const char* file, OTImgDesc* image, std::uint32_t min_width,
                             std::uint32_t min_height) {
  if (image == nullptr) return ImgResult::kUndecodable;
  *image = OTImgDesc{};
  std::vector<unsigned char> bytes;
  if (!ReadFile(file, &bytes)) return ImgResult::kUndecodable;
  Image decoded;
  gvx::imaging::DecodeOptions options;
  options.min_width = min_width;
  options.min_height = min_height;
  const Status s = gvx::imaging::Decode(bytes.data(), bytes.size(), decoded, options);
  if (s != Status::kOk) return FromStatus(s);
  Fill(std::make_shared<Image>(std::move(decoded)), image);
  return ImgResult::kOk;
}

ImgResult OTImg_Info(const OTImgStreamOps*, const char* file, OTImgInfo* info) {
  *info = OTImgInfo{};
  std::vector<unsigned char> bytes;
  if (!ReadFile(file, &bytes)) return ImgResult::kUndecodable;
  gvx::imaging::Info header;
  const Status s = gvx::imaging::ReadInfo(bytes.data(), bytes.size(), header);
  if (s != Status::kOk) return FromStatus(s);
  info->width = header.width;
  info->height = header.height;
  info->bits = header.bits;
  return ImgResult::kOk;
}

std::size_t OTImg_MemSize(const OTImgStreamOps* ops, const char* file) {
  OTImgInfo info;
  if (OTImg_Info(ops, file, &info) != ImgResult::kOk) return 0;
  return static_cast<std::size_t>(info.width) * info.height * 4;
}

std::vector<unsigned char> OTImg_Encode(const OTImgDesc* image, int format, int factor) {
  if (!Loaded(image)) return {};
  if (format == 3)
    return gvx::imaging::EncodeJpeg(*image->memory, std::clamp(100 - factor, 1, 100));
  return gvx::imaging::EncodePng(*image->memory);
}

ImgResult OTImg_Store(const OTImgStreamOps* ops, void* ref, const OTImgDesc* image, int format,
                      int index, int factor) {
  if (ops == nullptr || !Loaded(image)) return ImgResult::kUndecodable;
  const std::vector<unsigned char> bytes = OTImg_Encode(image, format, factor);
  if (bytes.empty()) return ImgResult::kNoMemory;
  void* s = ops->open(ref, kImgOpenCreate | kImgOpenTruncate, index);
  if (s == nullptr) return ImgResult::kStream;
  bool ok = true;
  for (std::size_t at = 0; ok && at < bytes.size();) {
    const std::uint16_t n =
        static_cast<std::uint16_t>(std::min<std::size_t>(bytes.size() - at, 0xFFF0));
    ok = ops->write(s, bytes.data() + at, n) == n;
    at += n;
  }
  if (ops->close(s) == kImgIoFailed) ok = false;
  if (!ok) return ImgResult::kStream;
  // What was stored replaces what the cache held for the stream.
  if (ops->compare != nullptr && ops->key_length > 0)
    Lib().cache.Put(static_cast<const unsigned char*>(ref), ops->key_length, index, nullptr,
                    SameAs(ops, ref));
  return ImgResult::kOk;
}

ImgResult OTImg_StoreEx(const OTImgStreamOps*, void*, const OTImgDesc* image, int format, int,
                        int factor, const char* target_file) {
  if (!Loaded(image) || target_file == nullptr) return ImgResult::kUndecodable;
  const std::vector<unsigned char> bytes = OTImg_Encode(image, format, factor);
  if (bytes.empty()) return ImgResult::kNoMemory;
  std::ofstream out(target_file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return out ? ImgResult::kOk : ImgResult::kStream;
}

void OTImg_Invalidate(const OTImgStreamOps* ops, void* ref) {
  if (ops == nullptr || ops->compare == nullptr) return;
  Lib().cache.Drop(SameAs(ops, ref));
}

ImgResult OTImg_Paint(HDC dc, int, const OTImgStreamOps* ops, void* ref, const RECT* rect,
                      int device_width, int device_height, int index, int, int, int contrast,
                      int adjustment) {
  return PaintStored(dc, ops, ref, rect, device_width, device_height, index, contrast, adjustment,
                     false);
}

ImgResult OTImg_PaintEx(HDC dc, int, const OTImgStreamOps* ops, void* ref, const RECT* rect,
                        int device_width, int device_height, int index, int, int, int contrast,
                        int adjustment, int grey) {
  return PaintStored(dc, ops, ref, rect, device_width, device_height, index, contrast, adjustment,
                     grey != 0);
}

ImgResult OTImg_PaintBitmap(HDC dc, const RECT* rect, const OTImgDesc* image, int, int first_row,
                            int rows, const RECT*) {
  if (!Loaded(image) || rect == nullptr) return ImgResult::kUndecodable;
  return Blit(dc, rect, *image->memory, first_row, rows);
}

ImgResult OTImg_PaintPart(HDC dc, const RECT* rect, const OTImgDesc* image, const RECT* area) {
  if (!Loaded(image) || rect == nullptr || area == nullptr) return ImgResult::kUndecodable;
  const Image& picture = *image->memory;
  const long long w = rect->right - rect->left, h = rect->bottom - rect->top;
  if (w <= 0 || h <= 0) return ImgResult::kOk;
  const LONG x0 = std::max(rect->left, area->left), x1 = std::min(rect->right, area->right);
  const LONG y0 = std::max(rect->top, area->top), y1 = std::min(rect->bottom, area->bottom);
  if (x0 >= x1 || y0 >= y1) return ImgResult::kOk;
  Image part;
  const Status allocated = Image_Allocate(part, static_cast<std::uint64_t>(x1 - x0),
                                          static_cast<std::uint64_t>(y1 - y0));
  if (allocated != Status::kOk) return FromStatus(allocated);
  // Each device pixel shows the picture's pixel under its centre, as a stretching blit of the
  // whole picture over rect picks it.
  const auto under = [](long long d, long long dest, std::uint32_t source) {
    return static_cast<std::uint32_t>((2 * d + 1) * source / (2 * dest));
  };
  std::vector<std::uint32_t> columns(part.width);
  for (std::uint32_t i = 0; i < part.width; ++i)
    columns[i] = under(x0 - rect->left + i, w, picture.width);
  for (std::uint32_t j = 0; j < part.height; ++j) {
    const std::uint32_t* row =
        &picture.pixels[static_cast<std::size_t>(under(y0 - rect->top + j, h, picture.height)) *
                        picture.width];
    std::uint32_t* out = &part.pixels[static_cast<std::size_t>(j) * part.width];
    for (std::uint32_t i = 0; i < part.width; ++i) out[i] = row[columns[i]];
  }
  if (picture.has_alpha)
    for (std::uint32_t& p : part.pixels) p = Flattened(p);
  BITMAPINFO info{};
  info.bmiHeader = TopDown32(part);
  const int pw = static_cast<int>(part.width), ph = static_cast<int>(part.height);
  const int lines = StretchDIBits(dc, x0, y0, pw, ph, 0, 0, pw, ph, part.pixels.data(), &info,
                                  DIB_RGB_COLORS, SRCCOPY);
  return lines == -1 ? ImgResult::kUndecodable : ImgResult::kOk;
}

ImgResult OTImg_PaintMemImg(HDC dc, int, const OTImgDesc* image, const RECT* rect, int) {
  return OTImg_PaintBitmap(dc, rect, image, 1, 0, image != nullptr ? image->height : 0, nullptr);
}

void OTImg_InvalMemImg(OTImgDesc* image) {
  if (image == nullptr) return;
  image->memory.reset();
  image->address = nullptr;
}

ImgResult OTImg_Copy(const OTImgDesc* source, OTImgDesc* copy, int width, int height) {
  if (copy == nullptr) return ImgResult::kUndecodable;
  if (!Loaded(source)) {
    *copy = OTImgDesc{};
    copy->flags = kImgIncomplete;
    return ImgResult::kUndecodable;
  }
  std::shared_ptr<const Image> from = source->memory;
  if ((width == 0 && height == 0) || (static_cast<std::uint32_t>(width) == from->width &&
                                      static_cast<std::uint32_t>(height) == from->height)) {
    Fill(std::move(from), copy);
    return ImgResult::kOk;
  }
  Image scaled;
  const Status s = gvx::imaging::Scale(*from, static_cast<std::uint32_t>(std::max(width, 0)),
                                       static_cast<std::uint32_t>(std::max(height, 0)), scaled);
  if (s != Status::kOk) {
    *copy = OTImgDesc{};
    copy->flags = kImgIncomplete;
    return FromStatus(s);
  }
  return Replace(copy, std::move(scaled));
}

void OTImg_Unload(OTImgDesc* image) {
  if (image == nullptr) return;
  *image = OTImgDesc{};
}

ImgResult OTImg_Rotate(OTImgDesc* image, int degrees) {
  if (!Loaded(image)) return ImgResult::kUndecodable;
  Image out;
  const Status s = gvx::imaging::Rotate(*image->memory, degrees / 90, out);
  return s == Status::kOk ? Replace(image, std::move(out)) : FromStatus(s);
}

ImgResult OTImg_Crop(OTImgDesc* image, const RECT* rect) {
  if (!Loaded(image) || rect == nullptr || rect->left < 0 || rect->top < 0 ||
      rect->right <= rect->left || rect->bottom <= rect->top)
    return ImgResult::kUndecodable;
  Image out;
  const Status s = gvx::imaging::Crop(*image->memory, static_cast<std::uint32_t>(rect->left),
                                      static_cast<std::uint32_t>(rect->top),
                                      static_cast<std::uint32_t>(rect->right - rect->left),
                                      static_cast<std::uint32_t>(rect->bottom - rect->top), out);
  return s == Status::kOk ? Replace(image, std::move(out)) : FromStatus(s);
}

namespace {
template <typename F>
ImgResult EditInPlace(OTImgDesc* image, F f) {
  Image* editable = Editable(image);
  if (editable == nullptr) return ImgResult::kUndecodable;
  f(*editable);
  image->bits = editable->bits;
  return ImgResult::kOk;
}
}  // namespace

ImgResult OTImg_Flip(OTImgDesc* image) { return EditInPlace(image, gvx::imaging::Flip); }
ImgResult OTImg_Mirror(OTImgDesc* image) { return EditInPlace(image, gvx::imaging::Mirror); }
ImgResult OTImg_Brightness(OTImgDesc* image, int amount) {
  return EditInPlace(image, [amount](Image& i) { gvx::imaging::Brightness(i, amount); });
}
ImgResult OTImg_Contrast(OTImgDesc* image, int amount) {
  return EditInPlace(image, [amount](Image& i) { gvx::imaging::Contrast(i, amount); });
}
ImgResult OTImg_Saturation(OTImgDesc* image, int amount) {
  return EditInPlace(image, [amount](Image& i) { gvx::imaging::Saturation(i, amount); });
}
ImgResult OTImg_ConvertToGrayScale(OTImgDesc* image) {
  return EditInPlace(image, gvx::imaging::GreyScale);
}
ImgResult OTImg_Redeye(OTImgDesc* image, const RECT* rect) {
  if (rect == nullptr || rect->left < 0 || rect->top < 0 || rect->right <= rect->left ||
      rect->bottom <= rect->top)
    return ImgResult::kUndecodable;
  return EditInPlace(image, [rect](Image& i) {
    gvx::imaging::RedEye(i, static_cast<std::uint32_t>(rect->left),
                         static_cast<std::uint32_t>(rect->top),
                         static_cast<std::uint32_t>(rect->right - rect->left),
                         static_cast<std::uint32_t>(rect->bottom - rect->top));
  });
}
ImgResult OTImg_RedeyeEx(OTImgDesc* image, const RECT* rect, std::uint32_t colour, int threshold,
                         int lightness) {
  if (rect == nullptr || rect->left < 0 || rect->top < 0 || rect->right <= rect->left ||
      rect->bottom <= rect->top)
    return ImgResult::kUndecodable;
  return EditInPlace(image, [&](Image& i) {
    gvx::imaging::RedEyeTinted(
        i, static_cast<std::uint32_t>(rect->left), static_cast<std::uint32_t>(rect->top),
        static_cast<std::uint32_t>(rect->right - rect->left),
        static_cast<std::uint32_t>(rect->bottom - rect->top), colour, threshold, lightness);
  });
}

HPALETTE OTImg_ColorReduce(OTImgDesc* image, int colours) {
  std::vector<std::uint32_t> table;
  if (EditInPlace(image, [&](Image& i) {
        table = gvx::imaging::ColorReduce(i, static_cast<unsigned>(std::clamp(colours, 2, 256)));
      }) != ImgResult::kOk)
    return nullptr;
  std::vector<unsigned char> bytes(sizeof(LOGPALETTE) + table.size() * sizeof(PALETTEENTRY));
  auto* palette = reinterpret_cast<LOGPALETTE*>(bytes.data());
  palette->palVersion = 0x300;
  palette->palNumEntries = static_cast<WORD>(table.size());
  for (std::size_t i = 0; i < table.size(); ++i)
    palette->palPalEntry[i] = {static_cast<BYTE>(gvx::imaging::Red(table[i])),
                               static_cast<BYTE>(gvx::imaging::Green(table[i])),
                               static_cast<BYTE>(gvx::imaging::Blue(table[i])), 0};
  return CreatePalette(palette);
}

HGLOBAL OTImg_ImgToDIB(const OTImgDesc* image) {
  if (!Loaded(image)) return nullptr;
  const Image& picture = *image->memory;
  const bool alpha = picture.has_alpha;
  const std::size_t bpp = alpha ? 4 : 3;
  const std::size_t stride = (picture.width * bpp + 3) & ~static_cast<std::size_t>(3);
  const std::size_t size = 40 + stride * picture.height;
  HGLOBAL block = GlobalAlloc(GHND, size);
  if (block == nullptr) return nullptr;
  auto* p = static_cast<unsigned char*>(GlobalLock(block));
  Le_Put32(p, 0, 40);
  Le_Put32(p, 4, picture.width);
  Le_Put32(p, 8, picture.height);  // bottom-up, as packed DIBs on the clipboard are
  Le_Put16(p, 12, 1);
  Le_Put16(p, 14, static_cast<std::uint16_t>(bpp * 8));
  Le_Put32(p, 20, static_cast<std::uint32_t>(stride * picture.height));
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    unsigned char* row = p + 40 + stride * (picture.height - 1 - y);
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      const std::uint32_t v = picture.at(x, y);
      row[bpp * x] = static_cast<unsigned char>(gvx::imaging::Blue(v));
      row[bpp * x + 1] = static_cast<unsigned char>(gvx::imaging::Green(v));
      row[bpp * x + 2] = static_cast<unsigned char>(gvx::imaging::Red(v));
      if (alpha) row[bpp * x + 3] = static_cast<unsigned char>(gvx::imaging::Alpha(v));
    }
  }
  GlobalUnlock(block);
  return block;
}

ImgResult OTImg_DIBBytesToImg(const void* dib, std::size_t size, OTImgDesc* image) {
  *image = OTImgDesc{};
  Image decoded;
  const Status s =
      gvx::imaging::DecodeBmp(static_cast<const unsigned char*>(dib), size, decoded, true, false);
  if (s != Status::kOk) return FromStatus(s);
  Fill(std::make_shared<Image>(std::move(decoded)), image);
  return ImgResult::kOk;
}

ImgResult OTImg_DIBToImg(HGLOBAL dib, OTImgDesc* image) {
  const void* bytes = GlobalLock(dib);
  if (bytes == nullptr) {
    *image = OTImgDesc{};
    return ImgResult::kUndecodable;
  }
  const ImgResult r = OTImg_DIBBytesToImg(bytes, GlobalSize(dib), image);
  GlobalUnlock(dib);
  return r;
}

HBITMAP OTImg_ImgToDDB(HDC dc, const OTImgDesc* image) {
  if (!Loaded(image)) return nullptr;
  Image flat;
  const Image& picture = Opaque(*image->memory, &flat);
  BITMAPINFO info{};
  info.bmiHeader = TopDown32(picture);
  return CreateDIBitmap(dc, &info.bmiHeader, CBM_INIT, picture.pixels.data(), &info,
                        DIB_RGB_COLORS);
}

ImgResult OTImg_DDBToImg(HDC dc, HBITMAP bitmap, OTImgDesc* image, int width, int height,
                         HPALETTE) {
  *image = OTImgDesc{};
  BITMAP bm{};
  if (bitmap == nullptr || GetObject(bitmap, sizeof bm, &bm) == 0 || bm.bmWidth <= 0 ||
      bm.bmHeight <= 0)
    return ImgResult::kUndecodable;
  Image picture;
  Status s = gvx::imaging::Image_Allocate(picture, static_cast<std::uint32_t>(bm.bmWidth),
                                          static_cast<std::uint32_t>(bm.bmHeight));
  if (s != Status::kOk) return FromStatus(s);
  BITMAPINFO info{};
  info.bmiHeader = TopDown32(picture);
  if (GetDIBits(dc, bitmap, 0, picture.height, picture.pixels.data(), &info, DIB_RGB_COLORS) == 0)
    return ImgResult::kUndecodable;
  picture.bits = bm.bmBitsPixel == 1 ? 1 : 24;
  for (std::uint32_t& p : picture.pixels) p |= 0xFF000000u;
  if ((width != 0 || height != 0) && (static_cast<std::uint32_t>(width) != picture.width ||
                                      static_cast<std::uint32_t>(height) != picture.height)) {
    Image scaled;
    s = gvx::imaging::Scale(picture, static_cast<std::uint32_t>(std::max(width, 1)),
                            static_cast<std::uint32_t>(std::max(height, 1)), scaled);
    if (s != Status::kOk) return FromStatus(s);
    picture = std::move(scaled);
  }
  return Replace(image, std::move(picture));
}
