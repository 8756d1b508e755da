// JPEG through libjpeg-turbo. The library's error exit must not return, and no C++ exception may
// pass through its frames, so its recovery is a setjmp inside RunJpeg: a plain function whose
// locals have no destructors and whose results live in the job it is given. The C++ side
// allocates the picture between the header pass and the decoding pass.

#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// jpeglib.h expects size_t and FILE to be declared before it.
#include <jerror.h>
#include <jpeglib.h>

#include "platform/imaging/decode.h"

namespace gvx::imaging {

namespace {

// Progressive files can ask for any number of scans, each a pass over the whole picture; no
// real photograph comes near this many, hostile ones would take minutes.
constexpr int kMaxScans = 400;

struct JpegJob {
  const unsigned char* data;
  std::size_t size;
  std::uint32_t min_width, min_height;
  bool decode;  // false: header only
  // Results of the header pass; the decoding pass checks them again.
  std::uint32_t width, height, out_width, out_height;
  int components;
  int cmyk;
  std::uint32_t* pixels;  // out_width * out_height, given for the decoding pass
  unsigned char* cmyk_row;
  int truncated;
};

struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  JpegJob* job;
};

[[noreturn]] void ErrorExit(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// Warnings are quiet; running out of data is a truncated file, which the layer refuses.
void EmitMessage(j_common_ptr info, int level) {
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
    reinterpret_cast<JpegError*>(info->err)->job->truncated = 1;
}
void OutputMessage(j_common_ptr) {}

void Progress(j_common_ptr info) {
  auto* d = reinterpret_cast<j_decompress_ptr>(info);
  if (d->input_scan_number > kMaxScans) ErrorExit(info);
}

// Returns 0 when done, 1 when the library failed, 2 when the sizes break the bounds.
int RunJpeg(JpegJob* job) {
  jpeg_decompress_struct info;
  JpegError error;
  jpeg_progress_mgr progress;
  std::memset(&info, 0, sizeof info);
  info.err = jpeg_std_error(&error.mgr);
  error.mgr.error_exit = ErrorExit;
  error.mgr.emit_message = EmitMessage;
  error.mgr.output_message = OutputMessage;
  error.job = job;
  if (setjmp(error.jump) != 0) {
    jpeg_destroy_decompress(&info);
    return 1;
  }
  jpeg_create_decompress(&info);
  progress.progress_monitor = Progress;
  info.progress = &progress;
  jpeg_mem_src(&info, job->data, static_cast<unsigned long>(job->size));
  jpeg_read_header(&info, TRUE);
  if (info.image_width == 0 || info.image_height == 0 ||
      !SizeAllowed(info.image_width, info.image_height)) {
    jpeg_destroy_decompress(&info);
    return 2;
  }
  job->width = info.image_width;
  job->height = info.image_height;
  job->cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  job->components = info.num_components;
  // The smallest scale that keeps both sides at least as large as asked.
  unsigned denom = 1;
  for (unsigned d = 8; d > 1; d /= 2) {
    const std::uint32_t w = (info.image_width + d - 1) / d, h = (info.image_height + d - 1) / d;
    if (w >= job->min_width && h >= job->min_height && job->min_width + job->min_height > 0) {
      denom = d;
      break;
    }
  }
  info.scale_num = 1;
  info.scale_denom = denom;
  info.dct_method = JDCT_ISLOW;
  if (job->cmyk) {
    info.out_color_space = JCS_CMYK;
  } else {
    // Four bytes a pixel in the order that makes one native 0xAARRGGBB word.
    info.out_color_space = std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;
  }
  jpeg_calc_output_dimensions(&info);
  job->out_width = info.output_width;
  job->out_height = info.output_height;
  if (!job->decode) {
    jpeg_destroy_decompress(&info);
    return 0;
  }
  jpeg_start_decompress(&info);
  if (info.output_width != job->out_width || info.output_height != job->out_height) {
    jpeg_destroy_decompress(&info);
    return 1;
  }
  while (info.output_scanline < info.output_height) {
    const std::size_t y = info.output_scanline;
    if (job->cmyk) {
      JSAMPROW row = job->cmyk_row;
      jpeg_read_scanlines(&info, &row, 1);
      std::uint32_t* d = job->pixels + y * job->out_width;
      for (std::uint32_t x = 0; x < job->out_width; ++x) {
        // Adobe writes CMYK inverted: 255 is no ink.
        const unsigned char* s = job->cmyk_row + 4 * x;
        const std::uint32_t k = s[3];
        d[x] = Argb(255, s[0] * k / 255, s[1] * k / 255, s[2] * k / 255);
      }
    } else {
      JSAMPROW row = reinterpret_cast<JSAMPROW>(job->pixels + y * job->out_width);
      jpeg_read_scanlines(&info, &row, 1);
    }
    if (job->truncated) break;
  }
  if (!job->truncated) jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return job->truncated ? 1 : 0;
}

}  // namespace

Status DecodeJpeg(const unsigned char* data, std::size_t size, Image& out,
                  const DecodeOptions& options, bool info_only) {
  out = Image{};
  if (data == nullptr || size < 4) return Status::kUndecodable;
  JpegJob job{};
  job.data = data;
  job.size = size;
  job.min_width = options.min_width;
  job.min_height = options.min_height;
  job.decode = false;
  const int header = RunJpeg(&job);
  if (header == 2) return Status::kTooLarge;
  if (header != 0) return Status::kUndecodable;
  const std::uint8_t bits = job.components == 1 ? 8 : 24;
  if (info_only) {
    out.width = job.width;
    out.height = job.height;
    out.bits = bits;
    return Status::kOk;
  }
  const Status allocated = Image_Allocate(out, job.out_width, job.out_height);
  if (allocated != Status::kOk) return allocated;
  out.bits = bits;
  std::vector<unsigned char> cmyk_row;
  if (job.cmyk) cmyk_row.resize(static_cast<std::size_t>(job.out_width) * 4);
  job.pixels = out.pixels.data();
  job.cmyk_row = cmyk_row.data();
  job.decode = true;
  if (RunJpeg(&job) != 0) {
    out = Image{};
    return Status::kUndecodable;
  }
  return Status::kOk;
}

}  // namespace gvx::imaging
