// The composite picture of a layered picture file, read by our own code. The file is big-endian;
// the sections before the picture data are skipped by their lengths, each checked against the
// file. PackBits rows are decoded into their own row buffer and can write nothing outside it.
#include <algorithm>
#include <new>

#include "platform/imaging/decode.h"

namespace gvx::imaging {

namespace {

std::uint32_t Be16(const unsigned char* p) { return static_cast<std::uint32_t>(p[0]) << 8 | p[1]; }
std::uint32_t Be32(const unsigned char* p) { return Be16(p) << 16 | Be16(p + 2); }

enum Mode : std::uint32_t { kBitmap = 0, kGrey = 1, kIndexed = 2, kRgb = 3, kCmyk = 4 };

// Unpacks one PackBits row of `n` bytes into out; false when the input ends first.
bool UnpackBits(const unsigned char* p, std::size_t count, std::uint8_t* out, std::size_t n) {
  std::size_t i = 0, o = 0;
  while (o < n) {
    if (i >= count) return false;
    const int c = static_cast<std::int8_t>(p[i++]);
    if (c >= 0) {
      const std::size_t len = static_cast<std::size_t>(c) + 1;
      if (i + len > count) return false;
      for (std::size_t k = 0; k < len && o < n; ++k) out[o++] = p[i + k];
      i += len;
    } else if (c != -128) {
      if (i >= count) return false;
      const std::uint8_t v = p[i++];
      for (int k = 0; k < 1 - c && o < n; ++k) out[o++] = v;
    }
  }
  return true;
}

}  // namespace

Status DecodePsd(const unsigned char* data, std::size_t size, Image& out, bool info_only) {
  out = Image{};
  if (data == nullptr || size < 26 || Be32(data) != 0x38425053u || Be16(data + 4) != 1)
    return Status::kUndecodable;
  const std::uint32_t channels = Be16(data + 12);
  const std::uint64_t height = Be32(data + 14), width = Be32(data + 18);
  const std::uint32_t depth = Be16(data + 22), mode = Be16(data + 24);
  if (channels < 1 || channels > 56) return Status::kUndecodable;
  if (!SizeAllowed(width, height)) return Status::kTooLarge;
  if (mode == kBitmap ? depth != 1 : (depth != 8 && depth != 16)) return Status::kUndecodable;
  std::uint32_t colour_channels;
  switch (mode) {
    case kBitmap:
    case kGrey:
    case kIndexed:
      colour_channels = 1;
      break;
    case kRgb:
      colour_channels = 3;
      break;
    case kCmyk:
      colour_channels = 4;
      break;
    default:
      return Status::kUndecodable;
  }
  if (channels < colour_channels) return Status::kUndecodable;
  std::size_t at = 26;
  auto section = [&](const unsigned char** start, std::uint32_t* length) {
    if (size - at < 4) return false;
    *length = Be32(data + at);
    at += 4;
    if (*length > size - at) return false;
    *start = data + at;
    at += *length;
    return true;
  };
  const unsigned char* colour_data;
  std::uint32_t colour_length;
  const unsigned char* skipped;
  std::uint32_t skipped_length;
  if (!section(&colour_data, &colour_length) || !section(&skipped, &skipped_length) ||
      !section(&skipped, &skipped_length))
    return Status::kUndecodable;
  if (mode == kIndexed && colour_length < 768) return Status::kUndecodable;
  const bool alpha = mode != kBitmap && mode != kIndexed && channels > colour_channels;
  const std::uint8_t bits = mode == kBitmap                     ? 1
                            : mode == kGrey || mode == kIndexed ? (alpha ? 32 : 8)
                                                                : (alpha ? 32 : 24);
  if (info_only) {
    out.width = static_cast<std::uint32_t>(width);
    out.height = static_cast<std::uint32_t>(height);
    out.bits = bits;
    return Status::kOk;
  }
  if (size - at < 2) return Status::kUndecodable;
  const std::uint32_t compression = Be16(data + at);
  at += 2;
  if (compression > 1) return Status::kUndecodable;
  const std::uint32_t used = colour_channels + (alpha ? 1 : 0);
  const std::size_t row_bytes = mode == kBitmap ? (width + 7) / 8 : width * (depth / 8);

  // The planes are bounded by what the data can hold before anything is allocated: raw rows
  // byte for byte, PackBits rows at most 64 times their packed size (128 bytes from 2).
  const std::uint64_t need = static_cast<std::uint64_t>(used) * height * row_bytes;
  if (need > static_cast<std::uint64_t>(size - at) * (compression == 1 ? 64 : 1))
    return Status::kUndecodable;
  const Status allocated = Image_Allocate(out, width, height);
  if (allocated != Status::kOk) return allocated;
  out.bits = bits;
  out.has_alpha = alpha;
  if (mode == kIndexed)
    for (int i = 0; i < 256; ++i)
      out.palette.push_back(Argb(255, colour_data[i], colour_data[256 + i], colour_data[512 + i]));
  if (mode == kBitmap) out.palette = {0xFFFFFFFFu, 0xFF000000u};

  // Channel planes one after another, each `height` rows; with PackBits a table of every row's
  // packed length (channel by channel) comes first.
  std::vector<std::uint8_t> planes;
  try {
    planes.resize(static_cast<std::size_t>(need));
  } catch (const std::bad_alloc&) {
    out = Image{};
    return Status::kNoMemory;
  }
  const std::size_t rows = static_cast<std::size_t>(channels) * height;
  if (compression == 1) {
    if ((size - at) / 2 < rows) {
      out = Image{};
      return Status::kUndecodable;
    }
    const unsigned char* counts = data + at;
    std::size_t p = at + rows * 2;
    for (std::size_t r = 0; r < static_cast<std::size_t>(used) * height; ++r) {
      const std::size_t count = Be16(counts + 2 * r);
      if (count > size - p || !UnpackBits(data + p, count, &planes[r * row_bytes], row_bytes)) {
        out = Image{};
        return Status::kUndecodable;
      }
      p += count;
    }
  } else {
    if ((size - at) / row_bytes < static_cast<std::size_t>(used) * height) {
      out = Image{};
      return Status::kUndecodable;
    }
    std::copy(data + at, data + at + planes.size(), planes.begin());
  }
  const std::size_t plane = static_cast<std::size_t>(height) * row_bytes;
  const std::size_t step = depth / 8;  // 16-bit samples keep their high byte
  for (std::uint32_t y = 0; y < out.height; ++y) {
    for (std::uint32_t x = 0; x < out.width; ++x) {
      const std::size_t o = y * row_bytes + x * step;
      auto sample = [&](std::uint32_t c) {
        return static_cast<std::uint32_t>(planes[c * plane + o]);
      };
      std::uint32_t pixel;
      if (mode == kBitmap) {
        pixel = out.palette[planes[y * row_bytes + x / 8] >> (7 - x % 8) & 1];
      } else if (mode == kIndexed) {
        pixel = out.palette[sample(0)];
      } else if (mode == kGrey) {
        const std::uint32_t v = sample(0);
        pixel = Argb(alpha ? sample(1) : 255, v, v, v);
      } else if (mode == kRgb) {
        pixel = Argb(alpha ? sample(3) : 255, sample(0), sample(1), sample(2));
      } else {
        // Stored CMYK samples are inverted (255 is no ink).
        const std::uint32_t k = sample(3);
        pixel = Argb(alpha ? sample(4) : 255, sample(0) * k / 255, sample(1) * k / 255,
                     sample(2) * k / 255);
      }
      out.at(x, y) = pixel;
    }
  }
  return Status::kOk;
}

}  // namespace gvx::imaging
