// The JPEG writer's error recovery, like the reader's, is a setjmp inside one plain function
// (RunJpegEncode) whose locals have no destructors; PNG goes through libpng's simplified writer,
// which recovers inside the library.
#include "platform/imaging/encode.h"

#include <png.h>

#include <bit>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

// jpeglib.h expects size_t and FILE to be declared before it.
#include <jpeglib.h>

#include <unordered_map>

namespace gvx::imaging {

namespace {

struct EncodeError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

[[noreturn]] void EncodeExit(j_common_ptr info) {
  std::longjmp(reinterpret_cast<EncodeError*>(info->err)->jump, 1);
}
void Silent(j_common_ptr) {}

struct EncodeJob {
  const std::uint32_t* pixels;
  std::uint32_t width, height;
  int quality;
  int grey;
  unsigned char* row;  // width * 3 bytes
  unsigned char* out;  // malloc'd by the library's memory destination
  unsigned long size;
};

int RunJpegEncode(EncodeJob* job) {
  jpeg_compress_struct info;
  EncodeError error;
  std::memset(&info, 0, sizeof info);
  info.err = jpeg_std_error(&error.mgr);
  error.mgr.error_exit = EncodeExit;
  error.mgr.output_message = Silent;
  if (setjmp(error.jump) != 0) {
    jpeg_destroy_compress(&info);
    return 1;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &job->out, &job->size);
  info.image_width = job->width;
  info.image_height = job->height;
  info.input_components = job->grey ? 1 : 3;
  info.in_color_space = job->grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, job->quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    const std::uint32_t* in =
        job->pixels + static_cast<std::size_t>(info.next_scanline) * job->width;
    for (std::uint32_t x = 0; x < job->width; ++x) {
      if (job->grey) {
        job->row[x] = static_cast<unsigned char>(in[x]);
      } else {
        job->row[3 * x] = static_cast<unsigned char>(in[x] >> 16);
        job->row[3 * x + 1] = static_cast<unsigned char>(in[x] >> 8);
        job->row[3 * x + 2] = static_cast<unsigned char>(in[x]);
      }
    }
    JSAMPROW rows[1] = {job->row};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return 0;
}

bool IsGrey(const Image& image) {
  for (std::uint32_t p : image.pixels)
    if (Red(p) != Green(p) || Green(p) != Blue(p)) return false;
  return true;
}

}  // namespace

std::vector<unsigned char> EncodeJpeg(const Image& image, int quality) {
  if (image.empty() || image.pixels.size() != static_cast<std::size_t>(image.width) * image.height)
    return {};
  std::vector<unsigned char> row(static_cast<std::size_t>(image.width) * 3);
  EncodeJob job{};
  job.pixels = image.pixels.data();
  job.width = image.width;
  job.height = image.height;
  job.quality = quality < 1 ? 1 : quality > 100 ? 100 : quality;
  job.grey = image.bits == 8 && IsGrey(image);
  job.row = row.data();
  const int failed = RunJpegEncode(&job);
  std::vector<unsigned char> result;
  if (failed == 0 && job.out != nullptr) result.assign(job.out, job.out + job.size);
  std::free(job.out);
  return result;
}

std::vector<unsigned char> EncodePng(const Image& image) {
  if (image.empty() || image.pixels.size() != static_cast<std::size_t>(image.width) * image.height)
    return {};
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = image.width;
  png.height = image.height;

  // A picture of few colours keeps them as a table with one byte a pixel (the library writes
  // fewer bits a pixel when the table is small enough).
  std::vector<std::uint32_t> colours;
  std::vector<unsigned char> indexes;
  if (image.bits <= 8 && !image.has_alpha) {
    std::unordered_map<std::uint32_t, unsigned> seen;
    indexes.resize(image.pixels.size());
    bool fits = true;
    for (std::size_t i = 0; i < image.pixels.size() && fits; ++i) {
      const std::uint32_t p = image.pixels[i] | 0xFF000000u;
      auto [it, added] = seen.emplace(p, static_cast<unsigned>(colours.size()));
      if (added) {
        if (colours.size() == 256) {
          fits = false;
          break;
        }
        colours.push_back(p);
      }
      indexes[i] = static_cast<unsigned char>(it->second);
    }
    if (!fits) colours.clear();
  }
  png_alloc_size_t size = 0;
  std::vector<unsigned char> out;
  bool written;
  if (!colours.empty()) {
    std::vector<unsigned char> map(colours.size() * 3);
    for (std::size_t i = 0; i < colours.size(); ++i) {
      map[3 * i] = static_cast<unsigned char>(Red(colours[i]));
      map[3 * i + 1] = static_cast<unsigned char>(Green(colours[i]));
      map[3 * i + 2] = static_cast<unsigned char>(Blue(colours[i]));
    }
    png.format = PNG_FORMAT_RGB_COLORMAP;
    png.colormap_entries = static_cast<png_uint_32>(colours.size());
    written = png_image_write_get_memory_size(png, size, 0, indexes.data(), 0, map.data()) != 0;
    if (written) {
      out.resize(size);
      written =
          png_image_write_to_memory(&png, out.data(), &size, 0, indexes.data(), 0, map.data()) != 0;
    }
  } else {
    const bool little = std::endian::native == std::endian::little;
    png.format = little ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    if (!image.has_alpha) {
      // Opaque pictures leave the alpha byte out of the file.
      png.format = little ? PNG_FORMAT_BGR : PNG_FORMAT_RGB;
      std::vector<unsigned char> rgb(image.pixels.size() * 3);
      for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        const std::uint32_t p = image.pixels[i];
        rgb[3 * i] = static_cast<unsigned char>(little ? Blue(p) : Red(p));
        rgb[3 * i + 1] = static_cast<unsigned char>(Green(p));
        rgb[3 * i + 2] = static_cast<unsigned char>(little ? Red(p) : Blue(p));
      }
      written = png_image_write_get_memory_size(png, size, 0, rgb.data(), 0, nullptr) != 0;
      if (written) {
        out.resize(size);
        written =
            png_image_write_to_memory(&png, out.data(), &size, 0, rgb.data(), 0, nullptr) != 0;
      }
    } else {
      written = png_image_write_get_memory_size(png, size, 0, image.pixels.data(), 0, nullptr) != 0;
      if (written) {
        out.resize(size);
        written = png_image_write_to_memory(&png, out.data(), &size, 0, image.pixels.data(), 0,
                                            nullptr) != 0;
      }
    }
  }
  png_image_free(&png);
  if (!written) return {};
  out.resize(size);
  return out;
}

}  // namespace gvx::imaging
