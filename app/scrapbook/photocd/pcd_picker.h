// The Photo CD picker: the disc's overview eight thumbnails at a time (two rows of four buttons,
// GVXClassPCDButton) with a scroll bar, keys, Find, View and the resolution and compression;
// OK loads the photo at the chosen resolution, shows it in the picture editor and stores it as a
// Photo CD attachment (type 6) naming the disc and the photo. The disc is the folder of
// [Options] PhotoCD or the first CD-ROM drive (Path_PhotoCD); the next visit starts on the last
// photo taken when the disc is the same.
#pragma once

#include <cstdint>
#include <string>

#include "app/names/style_set.h"
#include "app/scrapbook/pic_image.h"
#include "platform/win/gdi_types.h"

struct FamilyFile;

constexpr int kPcdFirstButton = 201;
constexpr int kPcdLastButton = 208;
constexpr int kPcdScrollBar = 301;
constexpr int kPcdResolution = 302;
constexpr int kPcdView = 303;
constexpr int kPcdFind = 304;
constexpr int kPcdFindNumber = 402;
constexpr std::uint32_t kPcdCacheSize = 64;

// Runs the picker: the attachment that holds the photo taken (the given one after Cancel or in
// replace mode), 0 after a cleared error.
std::uint32_t PicDlg_ImagePicker(FamilyFile* file, std::uint32_t attachment, HWND owner,
                                 int replace);
// Stores the photo: new (undo step 42) or replacing the attachment's picture (44), with its
// ATTCHDATA naming the disc, the photo and its image file; the attachment, 0 after a cleared
// error (the step rolled back).
std::uint32_t PcdPick_Insert(FamilyFile* file, std::uint32_t attachment, const char* image_file,
                             HWND owner, int resolution, int format, std::uint16_t photo,
                             const std::string& disc_id, PicImage* picture, unsigned compression,
                             int replace, StyleSet set);
void PcdButton_RegisterClass();
// The memory-shortage callback: an open picker frees its cached thumbnails.
void PcdPicker_Flush();

// The paging arithmetic: the highest scroll row of a disc of `count` photos, max(ceil(count /
// 4), 2) - 2, and the first photo of the view that shows photo n.
std::uint16_t PcdPick_LastRow(std::uint32_t count);
std::uint16_t PcdPick_RowStart(std::uint32_t n, std::uint16_t last_row);

// What an open picker shows, for tests: the first photo of the view, the selected button and
// photo, the disc's count and id, the thumbnails cached and the photo whose thumbnail a cache
// entry holds (0: none).
struct PcdPickView {
  std::uint16_t first = 0, selected_button = 0, selected_photo = 0, count = 0;
  std::string disc_id;
  std::uint32_t cached = 0;
  std::uint16_t cache_photo[kPcdCacheSize] = {};
  int resolution = 0;
  unsigned compression = 0;
};
bool PcdPick_Describe(HWND dialog, PcdPickView* out);
