// PCX pictures, read by our own code: 1 bit in 1 plane (two colours), 1 bit in 4 planes (the
// 16-colour header palette), 8 bits in 1 plane (the 256-colour palette at the end of the file)
// and 8 bits in 3 or 4 planes (direct colour, the fourth plane alpha). Runs may cross rows, as
// some writers make them; every run is clipped to the rows the header declares.
#include "platform/imaging/decode.h"
#include "platform/le_bytes.h"

namespace gvx::imaging {

Status DecodePcx(const unsigned char* data, std::size_t size, Image& out, bool info_only) {
  out = Image{};
  if (data == nullptr || size < 128 || data[0] != 0x0A || data[2] != 1) return Status::kUndecodable;
  const std::uint32_t bpp = data[3];
  const std::uint32_t x0 = Le_Get16(data, 4), y0 = Le_Get16(data, 6);
  const std::uint32_t x1 = Le_Get16(data, 8), y1 = Le_Get16(data, 10);
  const std::uint32_t planes = data[65];
  const std::uint32_t line = Le_Get16(data, 66);
  if (x1 < x0 || y1 < y0) return Status::kUndecodable;
  const std::uint64_t width = x1 - x0 + 1ull, height = y1 - y0 + 1ull;
  if (!SizeAllowed(width, height)) return Status::kTooLarge;
  const bool mono = bpp == 1 && planes == 1;
  const bool ega = bpp == 1 && planes == 4;
  const bool indexed = bpp == 8 && planes == 1;
  const bool direct = bpp == 8 && (planes == 3 || planes == 4);
  if (!mono && !ega && !indexed && !direct) return Status::kUndecodable;
  if (static_cast<std::uint64_t>(line) * 8 < width * bpp) return Status::kUndecodable;

  std::vector<std::uint32_t> palette;
  if (mono) {
    palette = {0xFF000000u, 0xFFFFFFFFu};
  } else if (ega) {
    for (int i = 0; i < 16; ++i)
      palette.push_back(Argb(255, data[16 + 3 * i], data[17 + 3 * i], data[18 + 3 * i]));
  } else if (indexed) {
    // The 256-colour table: a marker byte 12 and 768 bytes, last in the file.
    if (size < 128 + 769 || data[size - 769] != 0x0C) return Status::kUndecodable;
    const unsigned char* p = data + size - 768;
    for (int i = 0; i < 256; ++i)
      palette.push_back(Argb(255, p[3 * i], p[3 * i + 1], p[3 * i + 2]));
  }
  if (info_only) {
    out.width = static_cast<std::uint32_t>(width);
    out.height = static_cast<std::uint32_t>(height);
    out.bits = static_cast<std::uint8_t>(direct ? (planes == 4 ? 32 : 24) : bpp * planes);
    return Status::kOk;
  }
  const Status allocated = Image_Allocate(out, width, height);
  if (allocated != Status::kOk) return allocated;
  out.bits = static_cast<std::uint8_t>(direct ? (planes == 4 ? 32 : 24) : bpp * planes);
  out.has_alpha = direct && planes == 4;
  out.palette = palette;

  const std::size_t row_bytes = static_cast<std::size_t>(line) * planes;
  std::vector<std::uint8_t> row(row_bytes);
  std::size_t i = 128;
  const std::size_t end = indexed ? size - 769 : size;
  std::uint8_t run_value = 0;
  std::uint32_t run_left = 0;
  for (std::uint32_t y = 0; y < out.height; ++y) {
    for (std::size_t k = 0; k < row_bytes; ++k) {
      if (run_left == 0) {
        if (i >= end) {
          out = Image{};
          return Status::kUndecodable;
        }
        const std::uint8_t c = data[i++];
        if ((c & 0xC0) == 0xC0) {
          if (i >= end) {
            out = Image{};
            return Status::kUndecodable;
          }
          run_left = c & 0x3F;
          run_value = data[i++];
          if (run_left == 0) {
            --k;  // a run of nothing: no byte of the row
            continue;
          }
        } else {
          run_left = 1;
          run_value = c;
        }
      }
      row[k] = run_value;
      --run_left;
    }
    std::uint32_t* d = &out.pixels[static_cast<std::size_t>(y) * out.width];
    for (std::uint32_t x = 0; x < out.width; ++x) {
      if (mono) {
        d[x] = palette[row[x / 8] >> (7 - x % 8) & 1];
      } else if (ega) {
        std::uint32_t v = 0;
        for (std::uint32_t p = 0; p < 4; ++p) v |= (row[p * line + x / 8] >> (7 - x % 8) & 1u) << p;
        d[x] = palette[v];
      } else if (indexed) {
        d[x] = palette[row[x]];
      } else {
        const std::uint32_t alpha = planes == 4 ? row[3 * line + x] : 255;
        d[x] = Argb(alpha, row[x], row[line + x], row[2 * line + x]);
      }
    }
  }
  return Status::kOk;
}

}  // namespace gvx::imaging
