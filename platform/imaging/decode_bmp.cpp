// BMP files and packed DIBs, read by our own code: every offset and count is checked against
// the buffer before it is used, and run-length data can neither write outside the picture nor
// run forever (each code consumes input).
#include <cstring>
#include <new>

#include "platform/imaging/decode.h"
#include "platform/le_bytes.h"

namespace gvx::imaging {

namespace {

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::uint32_t kBiAlphaBitfields = 6;

struct Mask {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint32_t max = 0;
};

Mask MakeMask(std::uint32_t m) {
  Mask r;
  r.mask = m;
  if (m == 0) return r;
  while ((m & 1) == 0) {
    m >>= 1;
    ++r.shift;
  }
  r.max = m;
  return r;
}

std::uint32_t Channel(std::uint32_t v, const Mask& m) {
  if (m.mask == 0) return 0;
  const std::uint64_t c = (v & m.mask) >> m.shift;
  return static_cast<std::uint32_t>((c * 255 + m.max / 2) / m.max);
}

// Writes the decoded runs of an RLE picture into a bottom-up index plane; codes beyond the
// picture's edges are dropped, not written.
bool DecodeRle(const unsigned char* p, std::size_t n, bool four, std::uint32_t width,
               std::uint32_t height, std::vector<std::uint8_t>& index) {
  std::uint32_t x = 0, y = 0;  // y counts rows from the bottom
  std::size_t i = 0;
  auto put = [&](std::uint8_t v) {
    if (x < width && y < height) index[static_cast<std::size_t>(y) * width + x] = v;
    ++x;
  };
  while (i + 1 < n) {
    const std::uint8_t count = p[i], value = p[i + 1];
    i += 2;
    if (count > 0) {
      for (std::uint32_t k = 0; k < count; ++k) {
        if (four)
          put((k & 1) ? (value & 0x0F) : (value >> 4));
        else
          put(value);
      }
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of picture
      return true;
    } else if (value == 2) {  // delta
      if (i + 1 >= n) return false;
      x += p[i];
      y += p[i + 1];
      i += 2;
    } else {  // absolute run of `value` pixels, padded to a 16-bit boundary
      const std::size_t bytes = four ? (value + 1u) / 2 : value;
      if (i + bytes > n) return false;
      for (std::uint32_t k = 0; k < value; ++k) {
        if (four)
          put((k & 1) ? (p[i + k / 2] & 0x0F) : (p[i + k / 2] >> 4));
        else
          put(p[i + k]);
      }
      i += (bytes + 1) & ~static_cast<std::size_t>(1);
    }
    if (y >= height) return true;
  }
  // Data that stops before the end-of-picture code is a truncated file.
  return false;
}

}  // namespace

Status DecodeBmp(const unsigned char* data, std::size_t size, Image& out, bool packed,
                 bool info_only) {
  out = Image{};
  const std::size_t base = packed ? 0 : 14;
  if (data == nullptr || size < base + 12) return Status::kUndecodable;
  if (!packed && (data[0] != 'B' || data[1] != 'M')) return Status::kUndecodable;
  const unsigned char* h = data + base;
  const std::uint32_t header = Le_Get32(h);
  if (header < 12 || header > size - base) return Status::kUndecodable;
  std::int64_t width, height;
  std::uint32_t bits, compression = kBiRgb, colours = 0;
  bool core = header == 12;
  if (core) {
    width = Le_Get16(h, 4);
    height = Le_Get16(h, 6);
    bits = Le_Get16(h, 10);
  } else {
    if (header < 40) return Status::kUndecodable;
    width = static_cast<std::int32_t>(Le_Get32(h, 4));
    height = static_cast<std::int32_t>(Le_Get32(h, 8));
    bits = Le_Get16(h, 14);
    compression = Le_Get32(h, 16);
    colours = Le_Get32(h, 32);
  }
  const bool top_down = height < 0;
  if (top_down) height = -height;
  if (width <= 0 || height <= 0) return Status::kUndecodable;
  if (!SizeAllowed(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height)))
    return Status::kTooLarge;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return Status::kUndecodable;
  const bool rle = compression == kBiRle8 || compression == kBiRle4;
  if (compression == kBiRle8 && bits != 8) return Status::kUndecodable;
  if (compression == kBiRle4 && bits != 4) return Status::kUndecodable;
  if (rle && top_down) return Status::kUndecodable;
  const bool fields = compression == kBiBitfields || compression == kBiAlphaBitfields;
  if (fields && bits != 16 && bits != 32) return Status::kUndecodable;
  if (!rle && !fields && compression != kBiRgb) return Status::kUndecodable;

  // Masks: inside a header of 52 bytes or more, else after a 40-byte one.
  std::size_t at = base + header;
  Mask r, g, b, a;
  if (bits == 16 && !fields) {
    r = MakeMask(0x7C00);
    g = MakeMask(0x03E0);
    b = MakeMask(0x001F);
  } else if (bits == 32 && !fields) {
    r = MakeMask(0xFF0000);
    g = MakeMask(0xFF00);
    b = MakeMask(0xFF);
  } else if (fields) {
    const unsigned char* m = h + 40;
    const std::size_t mask_count = compression == kBiAlphaBitfields ? 4 : 3;
    // Masks a later header holds inside itself: three from 52 bytes on, four from 56.
    const std::size_t in_header = header >= 56 ? 4 : header >= 52 ? 3 : 0;
    std::size_t masks = mask_count;
    if (header == 40) {
      if (at + 4 * mask_count > size) return Status::kUndecodable;
      m = data + at;
      at += 4 * mask_count;
    } else if (in_header < mask_count) {
      return Status::kUndecodable;
    } else {
      masks = in_header;
    }
    r = MakeMask(Le_Get32(m, 0));
    g = MakeMask(Le_Get32(m, 4));
    b = MakeMask(Le_Get32(m, 8));
    if (masks == 4) a = MakeMask(Le_Get32(m, 12));
  }

  out.bits = static_cast<std::uint8_t>(bits == 16 || bits == 32 ? 24 : bits);
  if (bits <= 8) {
    const std::uint32_t full = 1u << bits;
    if (colours == 0 || colours > full) colours = full;
    const std::size_t entry = core ? 3 : 4;
    if (at + colours * entry > size) return Status::kUndecodable;
    out.palette.resize(full, 0xFF000000u);
    for (std::uint32_t i = 0; i < colours; ++i) {
      const unsigned char* e = data + at + i * entry;
      out.palette[i] = Argb(255, e[2], e[1], e[0]);
    }
    at += colours * entry;
  }
  out.has_alpha = a.mask != 0;
  if (out.has_alpha) out.bits = 32;
  if (!packed) {
    // The file header's offset of the rows wins when it lies within the file.
    const std::uint32_t offset = Le_Get32(data, 10);
    if (offset >= at && offset < size) at = offset;
  }
  if (info_only) {
    out.width = static_cast<std::uint32_t>(width);
    out.height = static_cast<std::uint32_t>(height);
    return Status::kOk;
  }
  if (at >= size) return Status::kUndecodable;

  std::vector<std::uint32_t> palette = std::move(out.palette);
  const std::uint8_t depth = out.bits;
  const bool alpha = out.has_alpha;
  const Status allocated = Image_Allocate(out, width, height);
  if (allocated != Status::kOk) return allocated;
  out.bits = depth;
  out.has_alpha = alpha;
  out.palette = std::move(palette);
  const std::uint32_t w = out.width, hgt = out.height;

  if (rle) {
    std::vector<std::uint8_t> index;
    try {
      index.assign(static_cast<std::size_t>(w) * hgt, 0);
    } catch (const std::bad_alloc&) {
      out = Image{};
      return Status::kNoMemory;
    }
    if (!DecodeRle(data + at, size - at, compression == kBiRle4, w, hgt, index)) {
      out = Image{};
      return Status::kUndecodable;
    }
    for (std::uint32_t y = 0; y < hgt; ++y)
      for (std::uint32_t x = 0; x < w; ++x)
        out.at(x, hgt - 1 - y) = out.palette[index[static_cast<std::size_t>(y) * w + x]];
    return Status::kOk;
  }

  const std::size_t stride = (static_cast<std::size_t>(w) * bits + 31) / 32 * 4;
  // The last row may end short of its padding; anything shorter is a truncated file.
  const std::size_t need = stride * (hgt - 1) + (static_cast<std::size_t>(w) * bits + 7) / 8;
  if (size - at < need) {
    out = Image{};
    return Status::kUndecodable;
  }
  for (std::uint32_t row = 0; row < hgt; ++row) {
    const unsigned char* s = data + at + stride * row;
    const std::uint32_t y = top_down ? row : hgt - 1 - row;
    std::uint32_t* d = &out.pixels[static_cast<std::size_t>(y) * w];
    switch (bits) {
      case 1:
        for (std::uint32_t x = 0; x < w; ++x) d[x] = out.palette[s[x / 8] >> (7 - x % 8) & 1];
        break;
      case 4:
        for (std::uint32_t x = 0; x < w; ++x) d[x] = out.palette[s[x / 2] >> (x % 2 ? 0 : 4) & 15];
        break;
      case 8:
        for (std::uint32_t x = 0; x < w; ++x) d[x] = out.palette[s[x]];
        break;
      case 24:
        for (std::uint32_t x = 0; x < w; ++x)
          d[x] = Argb(255, s[3 * x + 2], s[3 * x + 1], s[3 * x]);
        break;
      default: {
        const std::size_t step = bits / 8;
        for (std::uint32_t x = 0; x < w; ++x) {
          const std::uint32_t v = bits == 16 ? Le_Get16(s, x * step) : Le_Get32(s, x * step);
          d[x] = Argb(alpha ? Channel(v, a) : 255, Channel(v, r), Channel(v, g), Channel(v, b));
        }
      }
    }
  }
  return Status::kOk;
}

}  // namespace gvx::imaging
