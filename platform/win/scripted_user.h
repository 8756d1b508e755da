// What a test's scripted user has set on the headless display: the idle handler
// (headless_set_idle_handler, display.h) and the message-box answerer (set_message_box_answerer,
// message_box.h), for a caller that puts its own in their place for a while and then gives them
// back.
#pragma once

#include <functional>

#include "platform/win/message_box.h"

// Empty when none is set.
std::function<void()> headless_idle_handler();
MessageBoxAnswerer message_box_answerer();
