// The tree background picture and the picture services of the scrapbook that it and the tree
// templates use: choosing a picture file and putting a picture file into the family file.
#pragma once

#include <cstdint>
#include <string>

#include "app/store/style_keys.h"
#include "platform/win/types.h"

struct FamilyFile;

constexpr unsigned kMsgBgNeedsPicture = 6641;
constexpr unsigned kMsgBgBadFade = 6642;

// The scrapbook's services, which the program's start fills with the picture open dialog and the
// picture layer's insertion (without them choosing answers 0, cancelled, and inserting fails, 0).
struct PictureServices {
  // Lets the user choose a picture file and adds it to the family file: the new attachment, 0
  // when cancelled.
  std::uint32_t (*OpenFile)(FamilyFile* file, HWND owner) = nullptr;
  // Puts the picture file into the family file at the given compression: the new attachment,
  // 0 on failure.
  std::uint32_t (*InsertFromFile)(FamilyFile* file, const char* path, HWND owner,
                                  int compression) = nullptr;
};
PictureServices& Picture_Services();

// The file name (without folder) of a picture attachment's source, empty when unknown.
std::string BgPicture_SourceName(FamilyFile* file, std::uint32_t picture);
