// Shorter forms of a place text, for boxes that lack room: each form leaves out the first
// (most particular) comma-separated part that is left, down to the last part alone, which is the
// shortest form. Forms run 0 (the whole text) to kPlaceFormLast.
#pragma once

#include <cstddef>

constexpr int kPlaceFormLast = 3;

// The form `steps` steps from `form`, towards shorter forms (shorter non-zero) or back towards
// the whole text; *at_end (may be null) is 1 when the result is the last form of that direction.
int LocApprox_CombineState(int form, int steps, int shorter, int* at_end);
// Form `form` of a place text into out (size bytes, always terminated; longer texts are cut).
// Returns 1 when that form is the shortest the text has: its last part alone, or form
// kPlaceFormLast.
int LocApprox_PlaceForm(const char* place, int form, char* out, std::size_t size);
