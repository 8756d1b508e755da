// The keys the Family Page's scroll bars stand for: the page and its More About pages scroll
// their rows by a scroll bar as by the keys.
#pragma once

#include "platform/win/input.h"
#include "platform/win/messages.h"

// The key a scroll bar's code stands for: the arrows, Page Up and Down, Home and End, 0 for the
// thumb (its position says where). False for a code that scrolls nothing.
inline bool FamPage_ScrollKey(int code, int* key) {
  switch (code) {
    case SB_LINEUP:
      *key = VK_UP;
      return true;
    case SB_LINEDOWN:
      *key = VK_DOWN;
      return true;
    case SB_PAGEUP:
      *key = VK_PRIOR;
      return true;
    case SB_PAGEDOWN:
      *key = VK_NEXT;
      return true;
    case SB_TOP:
      *key = VK_HOME;
      return true;
    case SB_BOTTOM:
      *key = VK_END;
      return true;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      *key = 0;
      return true;
    default:
      return false;
  }
}
