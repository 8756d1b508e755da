// Fitting a width and height into a rectangle keeping the aspect ratio: the pictures of the
// picture buttons, the scrapbook, the chart boxes and the CD page prints are all placed by this
// one rule.
//
// Fitting flags (the low bits of the attachment drawing flags): 0x02 left, 0x04 right, 0x08
// top, 0x10 bottom aligned (else centred), 0x40 no enlargement.
#pragma once

#include <cstdint>

#include "platform/win/gdi_types.h"

constexpr std::uint16_t kFitLeft = 0x02;
constexpr std::uint16_t kFitRight = 0x04;
constexpr std::uint16_t kFitTop = 0x08;
constexpr std::uint16_t kFitBottom = 0x10;
constexpr std::uint16_t kFitNoEnlarge = 0x40;

// The rectangle inside `source` that width x height fills keeping its aspect ratio, aligned by
// the flags; with kFitNoEnlarge a size that fits keeps its own size.
void Rect_FitKeepAspect(const RECT* source, std::int32_t width, std::int32_t height, RECT* out,
                        std::uint16_t flags);
