// Pictures an embedded item keeps as a whole PNG or JPEG file (kPgEmbedPngPicture,
// kPgEmbedJpegPicture, or an object whose result is one): told apart by their bytes, sized and
// drawn through the imaging library.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win/gdi_types.h"

// kPgEmbedPngPicture or kPgEmbedJpegPicture by the leading bytes, else 0.
int32_t PictureFileKind(const std::vector<uint8_t>& bytes);
// Whether the bytes decode whole as a PNG or JPEG picture within the imaging library's bounds;
// its sides in pixels when they do.
bool PictureFileCheck(const std::vector<uint8_t>& bytes, uint32_t* width, uint32_t* height);
// The sides in pixels from the file's header alone (false when it has none that reads).
bool PictureFilePixels(const std::vector<uint8_t>& bytes, uint32_t* width, uint32_t* height);
// Decodes the picture and stretches it into box; false (nothing drawn) when it does not decode.
bool PictureFileDraw(HDC dc, const RECT& box, const std::vector<uint8_t>& bytes);
