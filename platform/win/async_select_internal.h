// What the message loop and the display backends ask of the watched descriptors.
#pragma once

#include <vector>

#include "platform/win/messages.h"
#include "platform/win/types.h"

// Posts the messages of watched descriptors that are ready, waiting up to timeout_ms (0: only
// look; negative: no limit) for one; true when any was posted.
bool async_select_poll(int timeout_ms);
// The descriptors that would post a message when ready (none of whose message waits unread).
std::vector<int> async_select_armed();
// A message was taken from the queue: its descriptor may post again.
void async_select_taken(const MSG& msg);
void async_select_forget_window(HWND window);
