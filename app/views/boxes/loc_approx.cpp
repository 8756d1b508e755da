/*
 * Shortens a comma-separated place text from the front and steps between the resulting forms,
 * clamping form numbers to 0 through kPlaceFormLast in both functions.
 */
#include "app/views/boxes/loc_approx.h"

#include <algorithm>
#include <cstring>

int LocApprox_CombineState(int form, int steps, int shorter, int* at_end) {
  form = std::clamp(form, 0, kPlaceFormLast);
  steps = std::max(steps, 0);
  // From form 2, three steps shorter stop at 3 and three steps back stop at 0.
  form = shorter != 0 ? std::min(kPlaceFormLast, form + steps) : std::max(0, form - steps);
  if (at_end != nullptr) *at_end = shorter != 0 ? form == kPlaceFormLast : form == 0;
  return form;
}

int LocApprox_PlaceForm(const char* place, int form, char* out, std::size_t size) {
  if (size == 0) return 1;
  out[0] = 0;
  if (place == nullptr) return 1;
  form = std::clamp(form, 0, kPlaceFormLast);
  const char* start = place;
  bool last = false;
  for (int dropped = 0;; ++dropped) {
    const char* comma = std::strchr(start, ',');
    if (comma == nullptr) {
      last = true;  // one part left
      break;
    }
    // Tested after the comma search, so "A, B" at form 3 still yields "B", while "A, B, C" at form
    // 1 yields "B, C".
    if (dropped == form) break;
    start = comma + 1;
    while (*start == ' ') ++start;
  }
  const std::size_t length = std::min(std::strlen(start), size - 1);
  std::memcpy(out, start, length);
  out[length] = 0;
  return last || form == kPlaceFormLast ? 1 : 0;
}
