// The numeric field "GVXClassEditNum": a superclass of the system edit control for one number
// within a range, as an integer, a number with two decimals (written with the user's decimal
// separator) or a long integer, with a spin control beside it and a disabled bordered edit behind
// both as their common frame. Dialogs place it in their templates and set its mode and range
// after creation.
//
// The Up and Down keys and the spin's buttons step the value: it is read from the text, the step
// added or taken away, the result brought into the range, written back, the edit marked as
// modified, and EN_CHANGE posted to the parent. Typing is not limited to digits: a text is read
// when it is needed (a step, NumEdit_GetFloat, NumEdit_GetInt), where a text that does not start
// with a number reads as 0 and every value is brought into the range, the minimum first and then
// the maximum (so the maximum wins when the minimum is above it). The text itself is rewritten
// only by setting a range or a step. Typed characters go over the text while the insert mode is
// off.
#pragma once

#include <cstdint>

#include "platform/win/messages.h"
#include "platform/win/types.h"
#include "wrapper/error.h"

// The record cannot be allocated (retryable).
constexpr ErrorCode kErrNumEditMemory = 614;

constexpr std::int32_t kNumEditInteger = 0;
constexpr std::int32_t kNumEditTwoDecimals = 1;
constexpr std::int32_t kNumEditLong = 2;

constexpr std::uint16_t kNumEditTag = 0x4E45;

union NumEditValue {
  std::int32_t i;  // the integer and long modes
  float f;         // the two-decimal mode
};

// One field's record, in the window bytes the superclass adds after the edit's own.
struct NumEditRec {
  std::uint16_t size;
  std::uint16_t tag;  // kNumEditTag
  HWND control;
  HWND frame;  // the disabled bordered edit behind the field and its spin
  HWND spin;
  std::int32_t mode;
  NumEditValue value;
  NumEditValue step;
  NumEditValue minimum;
  NumEditValue maximum;
};

// Start-up: registers the class on the system edit class. Superclasses stay registered for the
// run: registering again answers the entry the wrapper's table already holds.
void NumEdit_Register();

// Each sets the mode, the value brought into the range, the step and the range, limits the text
// to `text_limit` characters and writes the value into the field.
void NumEdit_SetIntRange(HWND control, int value, int step, int minimum, int maximum,
                         int text_limit);
void NumEdit_SetFloatRange(HWND control, float value, float step, float minimum, float maximum,
                           int text_limit);
void NumEdit_SetMode2Range(HWND control, std::int32_t value, std::int32_t step,
                           std::int32_t minimum, std::int32_t maximum, int text_limit);
// The value read from the text and brought into the range (two-decimal mode).
float NumEdit_GetFloat(HWND control);
// The same for the integer and long modes.
std::int32_t NumEdit_GetInt(HWND control);
// Empties the text; the value stays.
void NumEdit_SetEmptyText(HWND control);
// The field's record (null for a window of another class).
const NumEditRec* NumEdit_Record(HWND control);

LRESULT NumEdit_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
