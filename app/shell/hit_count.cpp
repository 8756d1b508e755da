/*
 * Counts occurrences of one watched event and reports the one that reaches the target.
 * HitCount_Command sets up the single shared counter, with the reset first because it clears
 * everything else, and posts each answer to the monitor window; HitCount_Hit then does the
 * counting.
 */
#include "app/shell/hit_count.h"

#include "platform/win/message_queue.h"
#include "platform/win/window.h"

namespace {

struct Counter {
  bool watching = false;
  bool hit = false;
  std::uint16_t target = 1;
  std::uint16_t count = 0;
  std::uint32_t watched = 0;
  std::uint16_t monitor = 0;  // a 16-bit window handle value
};
Counter counter;

HWND monitor_window() {
  return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(counter.monitor));
}

void answer(int id, std::uint16_t value) {
  if (counter.monitor != 0 && IsWindow(monitor_window())) {
    PostMessage(monitor_window(), WM_COMMAND, static_cast<WPARAM>(id), value);
  }
}

}  // namespace

int HitCount_Command(int id, std::uint16_t value) {
  switch (id) {
    case kHitCountReset:
      counter = Counter{};
      counter.monitor = value;
      answer(id, value);
      return id;
    case kHitCountWatch:
      counter.watched = value;
      answer(id, value);
      return id;
    case kHitCountTarget:
      // The count is not zeroed here, so a new target goes on from the occurrences already
      // counted.
      counter.target = value == 0 ? 1 : value;
      counter.watching = true;
      answer(id, counter.target);
      return id;
    case kHitCountAsk:
      answer(id, counter.count);
      return id;
    default:
      return id;
  }
}

bool HitCount_Hit(std::uint32_t event) {
  bool hit = false;
  if (counter.watching && event == counter.watched) {
    ++counter.count;
    // Equality makes one occurrence return true: with target 3 the third does and the fourth does
    // not, though counter.hit stays set.
    if (counter.count == counter.target) {
      counter.hit = true;
      hit = true;
    }
  }
  answer(kHitCountAsk, counter.count);
  return hit;
}

bool HitCount_IsHit() { return counter.hit; }

// Stops the counting but keeps the count, target, watched event and monitor.
void HitCount_Reset() {
  counter.watching = false;
  counter.hit = false;
}
