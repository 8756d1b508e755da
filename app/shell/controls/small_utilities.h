// Small helpers many windows share: removing one control from a dialog, a font made from a
// point size, and the do-nothing callbacks that fill callback slots with no work to do.
#pragma once

#include <cstdint>

#include "platform/win/gdi_types.h"
#include "platform/win/types.h"

// Destroys the dialog's child with that id, when there is one.
void Dialog_DestroyItem(HWND dialog, int id);

// A font as a caller describes it, in this order.
struct FontPoints {
  char face[40];  // NUL-ended
  std::int16_t points;
  std::int16_t weight;
  std::uint8_t pitch_and_family;
};
// The pixel height of a point size at 96 pixels an inch, rounded half up, as a character height
// (negative).
int Font_PointsToHeight(int points);
// The font of that size, weight, pitch and face: not italic, underlined or struck out, ANSI
// characters, TrueType output, character clipping, proof quality. The context is not consulted:
// the size is measured at 96 pixels an inch.
HFONT Font_CreatePoints(HDC dc, const FontPoints* font);

// Callbacks that do nothing: one that answers 0, two that answer nothing.
std::intptr_t Func_ReturnZero(std::intptr_t ignored);
void Func_Empty(std::intptr_t ignored);
void Func_Empty2(std::intptr_t ignored);
