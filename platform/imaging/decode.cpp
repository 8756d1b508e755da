#include "platform/imaging/decode.h"

#include <cstring>
#include <new>

#include "platform/imaging/flashpix.h"
#include "platform/large_pages.h"
#include "platform/le_bytes.h"

namespace gvx::imaging {

Status Image_Allocate(Image& out, std::uint64_t width, std::uint64_t height) {
  out = Image{};
  if (!SizeAllowed(width, height)) return Status::kTooLarge;
  try {
    // The block is made before it is written, so that a large picture gets huge pages.
    out.pixels.reserve(static_cast<std::size_t>(width * height));
    LargePages_Advise(out.pixels.data(), out.pixels.capacity() * sizeof(std::uint32_t));
    out.pixels.assign(static_cast<std::size_t>(width * height), 0u);
  } catch (const std::bad_alloc&) {
    out = Image{};
    return Status::kNoMemory;
  }
  out.width = static_cast<std::uint32_t>(width);
  out.height = static_cast<std::uint32_t>(height);
  return Status::kOk;
}

namespace {

bool Starts(const unsigned char* data, std::size_t size, const char* magic, std::size_t n) {
  return size >= n && std::memcmp(data, magic, n) == 0;
}

// A packed DIB starts with its header's size: core (12), info (40), the two later masks forms
// (52, 56), V4 (108) and V5 (124).
bool LooksLikeDib(const unsigned char* data, std::size_t size) {
  if (size < 16) return false;
  const std::uint32_t header = Le_Get32(data);
  return header == 12 || header == 40 || header == 52 || header == 56 || header == 108 ||
         header == 124;
}

}  // namespace

Format Sniff(const unsigned char* data, std::size_t size) {
  if (data == nullptr) return Format::kUnknown;
  if (Starts(data, size, "\xFF\xD8\xFF", 3)) return Format::kJpeg;
  if (Starts(data, size, "\x89PNG\r\n\x1A\n", 8)) return Format::kPng;
  if (Starts(data, size, "BM", 2)) return Format::kBmp;
  if (Starts(data, size, "II*\0", 4) || Starts(data, size, "MM\0*", 4)) return Format::kTiff;
  if (Starts(data, size, "8BPS", 4)) return Format::kPsd;
  // PCX: the maker byte 10, a version of 0-5 and run-length encoding 1.
  if (size >= 128 && data[0] == 0x0A && data[1] <= 5 && data[2] == 1) return Format::kPcx;
  if (LooksLikeCompoundFile(data, size)) return Format::kFlashPix;
  if (LooksLikeDib(data, size)) return Format::kDib;
  return Format::kUnknown;
}

namespace {

Status Run(Format format, const unsigned char* data, std::size_t size, Image& out,
           const DecodeOptions& options, bool info_only) {
  switch (format) {
    case Format::kJpeg:
      return DecodeJpeg(data, size, out, options, info_only);
    case Format::kPng:
      return DecodePng(data, size, out, info_only);
    case Format::kBmp:
      return DecodeBmp(data, size, out, false, info_only);
    case Format::kDib:
      return DecodeBmp(data, size, out, true, info_only);
    case Format::kTiff:
      return DecodeTiff(data, size, out, info_only);
    case Format::kPcx:
      return DecodePcx(data, size, out, info_only);
    case Format::kPsd:
      return DecodePsd(data, size, out, info_only);
    case Format::kFlashPix:
      return DecodeFlashPix(data, size, out, info_only);
    case Format::kUnknown:
      break;
  }
  return Status::kUndecodable;
}

}  // namespace

Status ReadInfo(const unsigned char* data, std::size_t size, Info& info) {
  info = Info{};
  const Format format = Sniff(data, size);
  Image header;
  const Status status = Run(format, data, size, header, {}, true);
  if (status != Status::kOk) return status;
  info.format = format;
  info.width = header.width;
  info.height = header.height;
  info.bits = header.bits;
  return Status::kOk;
}

Status Decode(const unsigned char* data, std::size_t size, Image& out,
              const DecodeOptions& options) {
  out = Image{};
  const Status status = Run(Sniff(data, size), data, size, out, options, false);
  if (status != Status::kOk) out = Image{};
  return status;
}

}  // namespace gvx::imaging
