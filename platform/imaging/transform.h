// Operations on decoded pictures: scaling (thumbnails and painting at a size), the editing
// operations of the picture editor, grey scale and colour reduction. Each returns a new picture
// or changes the given one in place, as its comment says; none can read or write outside it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/imaging/image.h"

namespace gvx::imaging {

// The picture at width x height: areas averaged along a side that shrinks (every source pixel
// counts, so thin lines survive a thumbnail), the nearest pixel along one that grows. Status
// kTooLarge/kNoMemory as Image_Allocate; the depth and alpha of the source stay.
Status Scale(const Image& source, std::uint32_t width, std::uint32_t height, Image& out);

// Sides of a thumbnail within max x max keeping the aspect ratio (integer division, 0 raised
// to 1); sides within the box stay.
void ThumbSize(std::uint32_t width, std::uint32_t height, std::uint32_t max, std::uint32_t* tw,
               std::uint32_t* th);

// Quarter turns clockwise (1-3; other values turn by value mod 4).
Status Rotate(const Image& source, int quarter_turns, Image& out);
// The rectangle [x, x + w) x [y, y + h) clipped to the picture; kUndecodable when nothing of it
// lies inside.
Status Crop(const Image& source, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h,
            Image& out);
void Flip(Image& image);    // top to bottom
void Mirror(Image& image);  // left to right
// -100..100 (values beyond are clamped): brightness adds amount * 255 / 100 to each channel,
// contrast stretches around the middle grey, saturation moves each pixel from its grey (-100)
// to twice its colourfulness (100).
void Brightness(Image& image, int amount);
void Contrast(Image& image, int amount);
void Saturation(Image& image, int amount);
// Grey levels by the ITU-R 601 weights; the picture becomes 8 bits a pixel.
void GreyScale(Image& image);
// At most `colours` (2-256) colours chosen by median cut; every pixel becomes its nearest table
// colour. Returns the table, which also becomes the picture's palette.
std::vector<std::uint32_t> ColorReduce(Image& image, unsigned colours);
// Inside the rectangle, pixels whose red strongly outweighs green and blue take the mean of
// green and blue as their red.
void RedEye(Image& image, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h);
// The red-eye removal the user tunes: inside the ellipse that fills the rectangle, a pixel whose
// red exceeds both green and blue by more than (255 - threshold) / 2 takes the grey of its green
// and blue plus the colour (0x00BBGGRR), scaled by lightness percent (0-200).
void RedEyeTinted(Image& image, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h,
                  std::uint32_t colour, int threshold, int lightness);

}  // namespace gvx::imaging
