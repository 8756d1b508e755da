#include "app/shell/controls/small_utilities.h"

#include <cstring>

#include "platform/win/dialog.h"
#include "platform/win/window.h"
#include "wrapper/dc_wrappers.h"

namespace {
// Characters are clipped whole.
constexpr DWORD kClipCharacterPrecis = 1;
}  // namespace

void Dialog_DestroyItem(HWND dialog, int id) {
  if (HWND item = GetDlgItem(dialog, id)) DestroyWindow(item);
}

int Font_PointsToHeight(int points) { return -((points * 96 + 36) / 72); }

HFONT Font_CreatePoints(HDC, const FontPoints* font) {
  // The face is read up to its NUL, or its 40 bytes when a caller filled them all.
  char face[sizeof font->face + 1] = {};
  std::memcpy(face, font->face, sizeof font->face);
  return Font_Create(Font_PointsToHeight(font->points), 0, 0, 0, font->weight, FALSE, FALSE, FALSE,
                     ANSI_CHARSET, OUT_TT_PRECIS, kClipCharacterPrecis, PROOF_QUALITY,
                     font->pitch_and_family, face);
}

std::intptr_t Func_ReturnZero(std::intptr_t) { return 0; }
void Func_Empty(std::intptr_t) {}
void Func_Empty2(std::intptr_t) {}
