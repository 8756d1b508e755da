// The imaging library's palettes: the registered custom palette, the 1-bit palette and the
// palette messages of a window showing a picture.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "platform/imaging/otimg.h"
#include "platform/win/dc.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/palette.h"

namespace {

// Keeps two palettes for the whole process in one function-local static: a private copy of the
// caller's palette, replaced on each successful set, and a black-and-white one made on first use.
// Both are built by ImgMakePalette. The two window message handlers use neither, but realise the
// palette they are handed. OTImg_ImgPaletteToDIB reads the custom palette as its fallback when an
// image brings no colours of its own.
struct ImgPalettes {
  HPALETTE custom = nullptr;
  HPALETTE mono = nullptr;
};

ImgPalettes& ImgPaletteState() {
  static ImgPalettes palettes;
  return palettes;
}

HPALETTE ImgMakePalette(const std::vector<PALETTEENTRY>& entries) {
  // LOGPALETTE already contains one entry, so the buffer has room for one more than is used;
  // callers pass at most 256 entries, which fits the WORD count.
  std::vector<unsigned char> bytes(sizeof(LOGPALETTE) + entries.size() * sizeof(PALETTEENTRY));
  auto* logical = reinterpret_cast<LOGPALETTE*>(bytes.data());
  logical->palVersion = 0x300;
  logical->palNumEntries = static_cast<WORD>(entries.size());
  std::copy(entries.begin(), entries.end(), logical->palPalEntry);
  return CreatePalette(logical);
}

// Selects and realises the palette as a background palette, then puts the old one back.
void ImgRealizeIn(HWND window, HPALETTE palette) {
  if (window == nullptr || palette == nullptr) return;
  HDC dc = GetDC(window);
  if (dc == nullptr) return;
  HPALETTE old = SelectPalette(dc, palette, TRUE);
  RealizePalette(dc);
  if (old != nullptr) SelectPalette(dc, old, TRUE);
  ReleaseDC(window, dc);
}

}  // namespace

bool OTImg_SetCustomPalette(HPALETTE palette, int colours) {
  const UINT size = palette != nullptr ? GetPaletteEntries(palette, 0, 0, nullptr) : 0;
  // Only 16 limits the copy to 16 entries; any other value allows 256, so a 20-entry palette with
  // colours 8 is copied whole.
  const UINT n = std::min<UINT>(size, colours == 16 ? 16u : 256u);
  if (n == 0) return false;
  std::vector<PALETTEENTRY> entries(n);
  if (GetPaletteEntries(palette, 0, n, entries.data()) != n) return false;
  HPALETTE copy = ImgMakePalette(entries);
  if (copy == nullptr) return false;
  // The old palette goes only once the copy exists, so a failure above leaves it registered, and
  // passing the registered handle itself works.
  OTImg_ResetCustomPalette();
  ImgPaletteState().custom = copy;
  return true;
}

void OTImg_ResetCustomPalette() {
  if (ImgPaletteState().custom != nullptr) DeleteObject(ImgPaletteState().custom);
  ImgPaletteState().custom = nullptr;
}

HPALETTE OTImg_CustomPalette() { return ImgPaletteState().custom; }

UINT OTImg_Realize1BitPalette(HDC dc) {
  if (ImgPaletteState().mono == nullptr) {
    ImgPaletteState().mono =
        ImgMakePalette({PALETTEENTRY{0, 0, 0, 0}, PALETTEENTRY{255, 255, 255, 0}});
  }
  // The palette stays selected in dc on return; the shared handle must not be deleted by the
  // caller.
  if (dc == nullptr || SelectPalette(dc, ImgPaletteState().mono, TRUE) == nullptr) return GDI_ERROR;
  return RealizePalette(dc);
}

bool OTImg_OnQueryNewPalette(HWND window, HPALETTE palette) {
  ImgRealizeIn(window, palette);
  return false;
}

bool OTImg_OnPaletteChanged(HWND window, HWND changer, HPALETTE palette) {
  // Realising can itself send this message, so answering the window's own change could loop
  // without end.
  if (changer == window) return false;
  ImgRealizeIn(window, palette);
  return false;
}

UINT OTImg_ImgPaletteToDIB(const OTImgDesc* image, RGBQUAD* table, UINT count) {
  if (table == nullptr || count == 0) return 0;
  if (image != nullptr && image->memory != nullptr && image->memory->bits <= 8 &&
      !image->memory->palette.empty()) {
    const std::vector<std::uint32_t>& palette = image->memory->palette;
    const UINT n = std::min<UINT>(count, static_cast<UINT>(palette.size()));
    for (UINT i = 0; i < n; ++i) {
      const std::uint32_t c = palette[i];  // 0xFFRRGGBB
      // RGBQUAD runs blue, green, red: 0xFF112233 gives 0x33, 0x22, 0x11.
      table[i] =
          RGBQUAD{static_cast<BYTE>(c), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c >> 16), 0};
    }
    return n;
  }
  HPALETTE custom = ImgPaletteState().custom;
  if (custom == nullptr) return 0;
  // A null buffer makes GetPaletteEntries return the palette's size; table entries past the
  // returned count stay untouched.
  std::vector<PALETTEENTRY> entries(std::min(count, GetPaletteEntries(custom, 0, 0, nullptr)));
  const UINT n = GetPaletteEntries(custom, 0, static_cast<UINT>(entries.size()), entries.data());
  for (UINT i = 0; i < n; ++i)
    table[i] = RGBQUAD{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
  return n;
}
