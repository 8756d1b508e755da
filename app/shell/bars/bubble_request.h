// The bubble-help question that the main window passes to its tool bars, its status bar and its
// view (message 2076): the asker fills the point, the window that answers fills the balloon text
// id and the rectangle of the element under the point.
#pragma once

#include <cstdint>

#include "platform/win/types.h"

// The question, sent with lParam the request.
constexpr UINT kMsgBubbleRequest = 2076;

struct BubbleRequest {
  std::int32_t id;  // balloon text id, filled by the answering window
  std::int32_t x;   // the point, in screen coordinates
  std::int32_t y;
  std::int32_t left;  // the element, in screen coordinates
  std::int32_t top;
  std::int32_t right;
  std::int32_t bottom;
};
static_assert(sizeof(BubbleRequest) == 28);
