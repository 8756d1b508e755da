/*
 * Loads the pictures and title font of the design a CD asks for into the view record, and frees
 * the pictures again. A design is a block of bytes with resource names at fixed offsets, reached
 * through record->look. ArchCDDesign_Apply sets that pointer, then calls KsSplash_LoadBitmaps
 * before KsView_LoadBitmaps. That order is needed: the first leaves record->palette set or null,
 * and the second goes by it to choose between DIBs and plain bitmaps.
 */
#include "app/kithseekcd/viewer/ks_frame.h"

#include "app/kithseekcd/viewer/archcd_design.h"
#include "app/kithseekcd/viewer/ks_text.h"
#include "app/views/draw/draw_ctx.h"
#include "platform/win/gdi_objects.h"
#include "wrapper/dc_wrappers.h"

namespace {

constexpr int kItemDesign = 159;
constexpr int kPaletteDepth = 8;

const char* design_name(const KsViewRecord* record, std::size_t at) {
  return reinterpret_cast<const char*>(record->look + at);
}

const unsigned char* current_design(KsViewRecord* record) {
  // A record with no design yet gets number 0, so the name lookups that follow have a block to
  // read from.
  if (record->look == nullptr) record->look = ArchCDDesign_Get(0);
  return record->look;
}

void free_dib(DibRecord* dib) {
  // Only a record that holds something is deleted, and clearing it afterwards keeps a second call
  // from deleting it again.
  if (dib->resource != nullptr || dib->dib != nullptr) DIB_Delete(dib);
  *dib = DibRecord{};
}

}  // namespace

void KsSplash_FreeFrameCache(KsViewRecord* record) {
  if (record->frameCache != nullptr) DeleteObject(record->frameCache);
  record->frameCache = nullptr;
  record->frameCacheWidth = record->frameCacheHeight = 0;
}

void KsSplash_FreeBitmaps(KsViewRecord* record) {
  KsSplash_FreeFrameCache(record);
  for (int k = 0; k < kKsFrameTiles; ++k) {
    free_dib(&record->frameDibs[k]);
    if (record->frameTiles[k] != nullptr) Bitmap_Delete(&record->frameTiles[k]);
  }
  // The tab pictures belong to the design too: a new design's replace them.
  for (int k = 0; k < 2; ++k) {
    free_dib(&record->tabDibs[k]);
    if (record->tabImages[k] != nullptr) Bitmap_Delete(&record->tabImages[k]);
  }
  if (record->tabMask != nullptr) Bitmap_Delete(&record->tabMask);
  if (record->palette != nullptr) {
    DeleteObject(record->palette);
    record->palette = nullptr;
  }
}

void KsSplash_LoadBitmaps(KsViewRecord* record, int depth) {
  current_design(record);
  KsSplash_FreeFrameCache(record);
  for (int k = 0; k < kKsFrameTiles; ++k) {
    // The slots are overwritten without being freed, so pictures of an earlier design have to go
    // through KsSplash_FreeBitmaps first.
    record->frameTiles[k] = nullptr;
    record->frameDibs[k] = DibRecord{};
  }
  if (record->palette != nullptr) {
    DeleteObject(record->palette);
    record->palette = nullptr;
  }
  if (depth >= kPaletteDepth) {
    for (int k = 0; k < kKsFrameTiles; ++k) {
      DIB_Load(nullptr, design_name(record, kArchCDFrame256 + kArchCDNameSize * k),
               &record->frameDibs[k]);
    }
    // The first tile stands for all of them: the palette and the tile size are both taken from it.
    record->palette = DIB_CreatePalette(&record->frameDibs[0]);
    const BITMAPINFOHEADER& head = record->frameDibs[0].dib->bmiHeader;
    record->tileWidth = static_cast<std::uint16_t>(head.biWidth);
    // A DIB with its rows from the top down has a negative height, so -32 is stored as 32.
    record->tileHeight =
        static_cast<std::uint16_t>(head.biHeight < 0 ? -head.biHeight : head.biHeight);
    return;
  }
  for (int k = 0; k < kKsFrameTiles; ++k) {
    record->frameTiles[k] =
        Bitmap_Load(nullptr, design_name(record, kArchCDFrame16 + kArchCDNameSize * k));
  }
  BITMAP piece{};
  Bitmap_Object(record->frameTiles[0], &piece);
  record->tileWidth = static_cast<std::uint16_t>(piece.bmWidth);
  record->tileHeight = static_cast<std::uint16_t>(piece.bmHeight);
}

void KsView_LoadBitmaps(KsViewRecord* record, int /*depth*/) {
  current_design(record);
  if (record->palette != nullptr) {
    DIB_Load(nullptr, design_name(record, kArchCDTabFront256), &record->tabDibs[0]);
    DIB_Load(nullptr, design_name(record, kArchCDTab256), &record->tabDibs[1]);
    record->tabMask = Bitmap_Load(nullptr, design_name(record, kArchCDTabMask));
    const BITMAPINFOHEADER& front = record->tabDibs[0].dib->bmiHeader;
    const BITMAPINFOHEADER& other = record->tabDibs[1].dib->bmiHeader;
    record->tabWidth = static_cast<std::int16_t>(front.biWidth);
    record->tabHeight =
        static_cast<std::int16_t>(other.biHeight < 0 ? -other.biHeight : other.biHeight);
    return;
  }
  record->tabImages[0] = Bitmap_Load(nullptr, design_name(record, kArchCDTabFront16));
  record->tabImages[1] = Bitmap_Load(nullptr, design_name(record, kArchCDTab16));
  BITMAP tab{};
  Bitmap_Object(record->tabImages[1], &tab);
  // The width is half the second picture's, 120 giving 60, whereas the DIB branch takes the front
  // picture's whole width.
  record->tabWidth = static_cast<std::int16_t>(tab.bmWidth / 2);
  record->tabHeight = static_cast<std::int16_t>(tab.bmHeight);
}

void ArchCDDesign_Apply(KsViewRecord* record, int had_cd) {
  // Declared outside the frame so that the failure path can tell whether it still has a device
  // context to release.
  HDC dc = nullptr;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    std::uint32_t number = 0;
    // Without a database, or when the field cannot be read, the design number is 0; a number that
    // was read still goes through the clamp.
    if (record->db == nullptr || Adb_GetFieldNumber(record->db, kItemDesign, &number) != 0) {
      number = 0;
    }
    const std::uint16_t design = ArchCDDesign_Clamp(number);
    dc = DC_Get(record->hwnd);
    // A CD with the design already in use keeps the loaded pictures; only the icon, font and title
    // below are set again.
    if (static_cast<std::int16_t>(design) != record->lookNumber) {
      record->lookNumber = static_cast<std::int16_t>(design);
      record->look = ArchCDDesign_Get(design);
      const int depth = DrawCtx_ColorDepth(dc, 1);
      // The old pictures have to be freed before the two loads, which write over the slots that
      // hold them.
      if (had_cd) KsSplash_FreeBitmaps(record);
      KsSplash_LoadBitmaps(record, depth);
      KsView_LoadBitmaps(record, depth);
    }
    record->hitIcon = Bitmap_Load(nullptr, design_name(record, kArchCDHitIcon));
    record->windowTitleFont = ArchCDDesign_CreateFont(dc, record->look + kArchCDTitleFont);
    DC_Release(&dc, record->hwnd);
    KsView_RecordTitle(record, record->windowMode == kKsModeNameIndex, record->windowTitleText,
                       sizeof record->windowTitleText);
  });
  if (code != 0) {
    if (dc != nullptr) DC_Release(&dc, record->hwnd);
    // The error is passed on to the caller's frame once the device context is released.
    ErrorLongJmp(code);
  }
}
