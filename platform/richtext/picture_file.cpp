/*
 * Tells PNG and JPEG files apart by their leading bytes, and that kind gates the rest: the sides
 * come from the header, a decode proves the picture whole, and drawing decodes it again and
 * stretches it into a box. Nothing is kept between calls, so each starts again from the raw bytes.
 */
#include "platform/richtext/picture_file.h"

#include "platform/imaging/decode.h"
#include "platform/imaging/otimg.h"
#include "platform/richtext/document.h"

namespace img = gvx::imaging;

int32_t PictureFileKind(const std::vector<uint8_t>& bytes) {
  switch (img::Sniff(bytes.data(), bytes.size())) {
    case img::Format::kPng:
      return kPgEmbedPngPicture;
    case img::Format::kJpeg:
      return kPgEmbedJpegPicture;
    default:
      return 0;
  }
}

bool PictureFilePixels(const std::vector<uint8_t>& bytes, uint32_t* width, uint32_t* height) {
  if (PictureFileKind(bytes) == 0) return false;
  img::Info info;
  if (img::ReadInfo(bytes.data(), bytes.size(), info) != img::Status::kOk) return false;
  *width = info.width;
  *height = info.height;
  // A header with a zero side has already set the outputs here, so a caller may use them only when
  // the result is true.
  return info.width > 0 && info.height > 0;
}

bool PictureFileCheck(const std::vector<uint8_t>& bytes, uint32_t* width, uint32_t* height) {
  // The header first, so that sides past the bounds are refused before anything is decoded.
  if (!PictureFilePixels(bytes, width, height)) return false;
  img::Image image;
  return img::Decode(bytes.data(), bytes.size(), image) == img::Status::kOk && !image.empty();
}

bool PictureFileDraw(HDC dc, const RECT& box, const std::vector<uint8_t>& bytes) {
  if (PictureFileKind(bytes) == 0 || box.right <= box.left || box.bottom <= box.top) return false;
  img::Image image;
  img::DecodeOptions options;
  // A photograph drawn small needs no more pixels than its box has.
  options.min_width = uint32_t(box.right - box.left);
  options.min_height = uint32_t(box.bottom - box.top);
  if (img::Decode(bytes.data(), bytes.size(), image, options) != img::Status::kOk) return false;
  OTImgDesc picture;
  OTImg_FromImage(std::move(image), &picture);
  // The image was moved into the descriptor, so the height has to come from there.
  return OTImg_PaintBitmap(dc, &box, &picture, 1, 0, picture.height, nullptr) == ImgResult::kOk;
}
