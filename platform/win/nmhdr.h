// The header of every WM_NOTIFY record: who sends it and what happened. Each sender's record
// starts with it.
#pragma once

#include <cstdint>

#include "platform/win/types.h"

struct NMHDR {
  HWND hwndFrom;
  std::uintptr_t idFrom;
  UINT code;
};
using LPNMHDR = NMHDR*;
