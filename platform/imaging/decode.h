// Reading picture files and packed DIBs into Image. Each reader bounds the sides and the decoded
// size before it allocates (image.h) and ends any damaged, truncated or hostile input in
// kUndecodable; the outside libraries' own error recovery stays inside their boundary files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/imaging/image.h"

namespace gvx::imaging {

struct DecodeOptions {
  // A reader that can decode at a reduced scale (JPEG) may return a smaller picture, as long as
  // it stays at least this wide and high (or the picture's own size when that is smaller):
  // thumbnails need only an eighth of a large photograph's pixels.
  std::uint32_t min_width = 0;
  std::uint32_t min_height = 0;
};

struct Info {
  Format format = Format::kUnknown;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t bits = 0;
};

// The format by the leading bytes; kUnknown when no reader claims them.
Format Sniff(const unsigned char* data, std::size_t size);
// The sides and depth from the header alone; kUndecodable or kTooLarge as Decode would say.
Status ReadInfo(const unsigned char* data, std::size_t size, Info& info);
// Decodes any format that Sniff recognises into out (left empty on failure).
Status Decode(const unsigned char* data, std::size_t size, Image& out,
              const DecodeOptions& options = {});

// The readers, for callers that know the format (and for the fuzz target).
Status DecodeJpeg(const unsigned char* data, std::size_t size, Image& out,
                  const DecodeOptions& options, bool info_only);
Status DecodePng(const unsigned char* data, std::size_t size, Image& out, bool info_only);
Status DecodeTiff(const unsigned char* data, std::size_t size, Image& out, bool info_only);
// A BMP file (with its 14-byte file header) or, with packed, a packed DIB: the header (core,
// info or later), bit masks, colour table and rows. Rows of 1, 4, 8, 16, 24 and 32 bits, BI_RGB,
// BI_RLE4, BI_RLE8 and BI_BITFIELDS.
Status DecodeBmp(const unsigned char* data, std::size_t size, Image& out, bool packed,
                 bool info_only);
Status DecodePcx(const unsigned char* data, std::size_t size, Image& out, bool info_only);
// The composite picture of a layered file (bitmap, grey, indexed, RGB and CMYK at 8 bits a
// channel, 1-bit bitmaps, 16 bits a channel cut to 8; raw or PackBits rows).
Status DecodePsd(const unsigned char* data, std::size_t size, Image& out, bool info_only);

}  // namespace gvx::imaging
