// Drawing attachments' pictures: their natural extent, fitting into a rectangle keeping the
// aspect ratio, and painting through the picture layer (the box pictures and background
// pictures of the charts come here through the views' picture calls).
//
// Drawing flags (one 16-bit word): 0x01 the thumbnail, the fitting flags of fit_rect.h (0x02 to
// 0x40), 0x80 inverted afterwards on a display, 0x100 the drawing context's negated adjustment as
// the contrast.
#pragma once

#include <cstdint>

#include "app/shell/controls/fit_rect.h"
#include "platform/win/gdi_types.h"

struct FamilyFile;
struct DrawCtx;

constexpr std::uint16_t kDrawThumbnail = 0x01;
constexpr std::uint16_t kDrawInvert = 0x80;
constexpr std::uint16_t kDrawAdjustContrast = 0x100;

// The attachment's width and height; with convert in 1/2400 inch (embedded objects from
// HIMETRIC, pictures from screen pixels). A side of 0 makes both one inch.
void Attch_GetExtent(FamilyFile* file, std::uint32_t attachment, std::int32_t* width,
                     std::int32_t* height, bool convert);
// -100..100 from the stored byte; setting changes this attachment only.
int Attch_GetContrast(FamilyFile* file, std::uint32_t attachment);
void Attch_SetContrast(FamilyFile* file, std::uint32_t attachment, int contrast);
void Attch_Draw(FamilyFile* file, std::uint32_t attachment, DrawCtx* ctx, const RECT* rect,
                std::uint16_t flags);
