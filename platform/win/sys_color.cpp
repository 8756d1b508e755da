#include "platform/win/sys_color.h"

#include <array>

#include "platform/win/gdi_internal.h"

namespace {

constexpr std::array<COLORREF, kSysColorCount> kClassic = {
    0xC0C0C0,  // scroll bar
    0x808000,  // desktop
    0x800000,  // active caption
    0x808080,  // inactive caption
    0xC0C0C0,  // menu
    0xFFFFFF,  // window
    0x000000,  // window frame
    0x000000,  // menu text
    0x000000,  // window text
    0xFFFFFF,  // caption text
    0xC0C0C0,  // active border
    0xC0C0C0,  // inactive border
    0x808080,  // application workspace
    0x800000,  // highlight
    0xFFFFFF,  // highlight text
    0xC0C0C0,  // button face
    0x808080,  // button shadow
    0x808080,  // grey text
    0x000000,  // button text
    0xC0C0C0,  // inactive caption text
    0xFFFFFF,  // button highlight
    0x000000,  // 3-D dark shadow
    0xDFDFDF,  // 3-D light
    0x000000,  // tooltip text
    0xE1FFFF,  // tooltip background
};

std::array<COLORREF, kSysColorCount>& colors() {
  static std::array<COLORREF, kSysColorCount> current = kClassic;
  return current;
}

std::array<GdiBrush*, kSysColorCount>& brushes() {
  static std::array<GdiBrush*, kSysColorCount> made{};
  return made;
}

}  // namespace

COLORREF GetSysColor(int index) {
  return index >= 0 && index < kSysColorCount ? colors()[static_cast<std::size_t>(index)] : 0;
}

HBRUSH GetSysColorBrush(int index) {
  if (index < 0 || index >= kSysColorCount) return nullptr;
  GdiBrush*& brush = brushes()[static_cast<std::size_t>(index)];
  if (!brush) {
    brush = new GdiBrush;
    brush->stock = true;
    brush->color = GetSysColor(index);
    gdi_register(brush, static_cast<HBRUSH>(brush));
  }
  return brush;
}

BOOL SetSysColors(int count, const int* indexes, const COLORREF* values) {
  if (count < 0 || (count > 0 && (!indexes || !values))) return FALSE;
  for (int i = 0; i < count; ++i) {
    if (indexes[i] < 0 || indexes[i] >= kSysColorCount) continue;
    const auto k = static_cast<std::size_t>(indexes[i]);
    colors()[k] = values[i] & 0xFFFFFF;
    if (brushes()[k]) brushes()[k]->color = colors()[k];
  }
  return TRUE;
}
