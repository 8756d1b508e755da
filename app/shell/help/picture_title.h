// The Title and Description dialog ("GVXUPPICDLG") that asks for a picture's title and
// description before the picture is sent: the caller's texts are shown and, on OK, the edited
// ones copied back into the caller's buffers.
#pragma once

#include <cstdint>

#include "platform/win/types.h"

constexpr int kUpPicTitle = 1000;
constexpr int kUpPicDescription = 1001;
constexpr int kUpPicTitleChars = 50;
constexpr int kUpPicDescriptionChars = 256;
constexpr std::uint16_t kUpPicMagic = 0x5055;

// The record handed to the dialog.
struct UpPicRecord {
  std::uint16_t size = 20;
  std::uint16_t magic = kUpPicMagic;
  HWND dialog = nullptr;
  char* title = nullptr;        // room for kUpPicTitleChars characters and the end
  char* description = nullptr;  // room for kUpPicDescriptionChars characters and the end
  std::uintptr_t caller = 0;
};

// 1 for OK (the buffers hold the edited texts), 0 for Cancel (they are untouched).
int UpPic_Box(HWND parent, char* title, char* description, std::uintptr_t caller);
