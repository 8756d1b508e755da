// The item information dialog of a scrapbook item (template GVXDlgScrapInfo): caption, category,
// date of origin, description, type, the preferred-picture choices, whether the item is printed
// and shown in the slide show, a Photo CD picture's disc data, and a preview of the item drawn
// by the control class GVXClassScrapInfo. Opened by the scrapbook on the selected cell (an empty
// cell makes a new caption-only item of what is typed).
#pragma once

#include <cstdint>

#include "app/scrapbook/attach_data.h"
#include "platform/win/types.h"

struct FamilyFile;

constexpr std::uint16_t kScrapInfoTag = 0x4953;

// Controls of the template.
constexpr int kInfoCaption = 101;
constexpr int kInfoCategory = 102;
constexpr int kInfoDate = 103;
constexpr int kInfoDescription = 104;
constexpr int kInfoType = 105;
constexpr int kInfoPrefFirst = 201;  // 201-206: positions 2-7
constexpr int kInfoPrefLast = 206;
constexpr int kInfoInScrapbook = 207;
constexpr int kInfoDiscLabel = 301;
constexpr int kInfoDisc = 302;
constexpr int kInfoNumberLabel = 303;
constexpr int kInfoNumber = 304;
constexpr int kInfoResolutionLabel = 305;
constexpr int kInfoResolution = 306;
constexpr int kInfoPreview = 307;
constexpr int kInfoInShow = 308;

struct ScrapInfoRequest {
  std::uint16_t size;
  std::uint16_t tag;
  HWND dialog;
  FamilyFile* file;
  std::uint32_t attachment;
  std::uint32_t owner_is_individual;
  std::uint32_t owner_record;
  std::uint32_t initialised;
  AttchData data;
  std::uint32_t read_only;
};

// The attachment after OK (the one given, or a new caption-only one when none was given and
// something was typed); 0 after Cancel or when nothing was entered.
std::uint32_t ScrapInfo_Dialog(FamilyFile* file, std::uint32_t attachment, HWND owner,
                               bool owner_is_individual, std::uint32_t owner_record,
                               bool read_only);
void ScrapInfo_RegisterClass();
void ScrapInfo_UnregisterClass();
