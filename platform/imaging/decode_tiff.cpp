// TIFF through libtiff, reading from the caller's bytes. libtiff reports failures as results and
// calls our quiet handlers (which return, as it expects); strips, tiles and every photometric
// interpretation it knows come out through its RGBA reader. Only the first page is read.
#include <tiffio.h>

#include <cstring>

#include "platform/imaging/decode.h"

namespace gvx::imaging {

namespace {

// The library's own single allocations stay within the decoded-size bound as well.
constexpr tmsize_t kMaxLibraryAlloc = 256 * 1024 * 1024;

struct MemFile {
  const unsigned char* data;
  toff_t size;
  toff_t at;
};

tmsize_t Read(thandle_t h, void* buf, tmsize_t n) {
  auto* f = static_cast<MemFile*>(h);
  if (n < 0 || f->at >= f->size) return 0;
  const toff_t left = f->size - f->at;
  const toff_t count = static_cast<toff_t>(n) < left ? static_cast<toff_t>(n) : left;
  std::memcpy(buf, f->data + f->at, count);
  f->at += count;
  return static_cast<tmsize_t>(count);
}
tmsize_t Write(thandle_t, void*, tmsize_t) { return 0; }
toff_t Seek(thandle_t h, toff_t offset, int whence) {
  auto* f = static_cast<MemFile*>(h);
  toff_t base = whence == SEEK_CUR ? f->at : whence == SEEK_END ? f->size : 0;
  // Offsets past the end are allowed, as for a file; reads there return nothing.
  f->at = base + offset;
  return f->at;
}
int Close(thandle_t) { return 0; }
toff_t Size(thandle_t h) { return static_cast<MemFile*>(h)->size; }
int Map(thandle_t, void**, toff_t*) { return 0; }
void Unmap(thandle_t, void*, toff_t) {}
int Quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

}  // namespace

Status DecodeTiff(const unsigned char* data, std::size_t size, Image& out, bool info_only) {
  out = Image{};
  if (data == nullptr || size < 8) return Status::kUndecodable;
  MemFile file{data, static_cast<toff_t>(size), 0};
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (options == nullptr) return Status::kNoMemory;
  TIFFOpenOptionsSetErrorHandlerExtR(options, Quiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, Quiet, nullptr);
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxLibraryAlloc);
  TIFF* tif = TIFFClientOpenExt("picture", "rm", &file, Read, Write, Seek, Close, Size, Map, Unmap,
                                options);
  TIFFOpenOptionsFree(options);
  if (tif == nullptr) return Status::kUndecodable;
  std::uint32_t width = 0, height = 0;
  std::uint16_t samples = 1, bits = 1;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  Status status = Status::kOk;
  if (width == 0 || height == 0) {
    status = Status::kUndecodable;
  } else if (!SizeAllowed(width, height)) {
    status = Status::kTooLarge;
  } else {
    char message[1024];
    if (!TIFFRGBAImageOK(tif, message)) status = Status::kUndecodable;
  }
  const unsigned depth = static_cast<unsigned>(bits > 8 ? 8 : bits) * samples;
  const std::uint8_t stored = static_cast<std::uint8_t>(depth >= 32 ? 32 : depth > 8 ? 24 : depth);
  if (status == Status::kOk && info_only) {
    out.width = width;
    out.height = height;
    out.bits = stored;
  } else if (status == Status::kOk) {
    status = Image_Allocate(out, width, height);
    if (status == Status::kOk &&
        !TIFFReadRGBAImageOriented(tif, width, height, out.pixels.data(), ORIENTATION_TOPLEFT, 1))
      status = Status::kUndecodable;
    if (status == Status::kOk) {
      out.bits = stored;
      std::uint16_t extra = 0;
      std::uint16_t* kinds = nullptr;
      out.has_alpha = TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extra, &kinds) && extra > 0;
      // libtiff packs R in the low byte: turn each into 0xAARRGGBB.
      for (std::uint32_t& p : out.pixels)
        p = Argb(TIFFGetA(p), TIFFGetR(p), TIFFGetG(p), TIFFGetB(p));
    } else {
      out = Image{};
    }
  }
  TIFFClose(tif);
  return status;
}

}  // namespace gvx::imaging
