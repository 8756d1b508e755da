/*
 * Joins an edit control, a spin and a bordered frame into one number field, three sibling windows
 * tied together by a record in the edit's extra window bytes. The text is what counts: validate
 * reads it into the record, and format writes the record's value back. Arrow keys and spin clicks
 * both arrive as WM_COMMAND at the field and end in step_value. NumEdit_Register must run before a
 * field is created, because the superclass number locates the record.
 */
#include "app/shell/controls/edit_num.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/records/keywords.h"
#include "app/shell/controls/spin.h"
#include "app/shell/controls/superclassed_controls.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/memory.h"
#include "wrapper/superclass.h"
#include "wrapper/window_wrappers.h"

namespace {

constexpr int kLabelSpin = 16;
constexpr int kLabelEditNum = 17;
constexpr int kLabelEdit = 41;
constexpr int kTextMax = 127;

int super_index = 0;
// The field that is moving itself: its own WM_SIZE is not a new layout.
HWND moving = nullptr;

// Null is a normal answer that callers must handle: messages reach the field before WM_CREATE has
// stored the record and after WM_DESTROY has cleared it.
NumEditRec* record_of(HWND control) {
  if (control == nullptr || super_index == 0) return nullptr;
  auto* rec = reinterpret_cast<NumEditRec*>(
      GetWindowLongPtr(control, SuperClass_WindowDataOffset(super_index)));
  return rec != nullptr && rec->tag == kNumEditTag ? rec : nullptr;
}

// The value comes in 64 bits so that a sum or a typed number beyond 32 bits is cut to the range
// instead of wrapping.
std::int32_t clamp_int(std::int64_t value, std::int32_t minimum, std::int32_t maximum) {
  if (value < minimum) value = minimum;
  if (value > maximum) value = maximum;
  return static_cast<std::int32_t>(value);
}

float clamp_float(float value, float minimum, float maximum) {
  if (value < minimum) value = minimum;
  if (value > maximum) value = maximum;
  return value;
}

// A whole number in decimal at the start of the text (white space first); 0 without one. Leading
// zeros are not an octal prefix, and a number too long for 32 bits stops at the nearest end.
std::int64_t read_whole(const char* text) {
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  // One sign is consumed, so " -12abc" gives -12 and "-" alone gives 0.
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  std::int64_t n = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    // Digits stop counting once n reaches 2^40, so n cannot overflow. It is then far outside 32
    // bits, and clamp_int settles it: twenty nines stop at 9999999999999 and become the maximum.
    if (n < (std::int64_t{1} << 40)) n = n * 10 + (*p - '0');
  }
  return negative ? -n : n;
}

// A number with the user's decimal separator; 0 without one, and for what is no finite number.
float read_decimal(char* text) {
  // Changes the caller's buffer in place; validate passes its own copy of the text.
  Locale_SeparatorToPoint(text);
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  // Only a sign, digits and the point start a number: "nan" and "inf" are words here.
  if (!(std::isdigit(static_cast<unsigned char>(*p)) || *p == '-' || *p == '+' || *p == '.')) {
    return 0.0f;
  }
  // A number too large for a float becomes infinity and so reads as 0: "1e50" does not give the
  // maximum, unlike an overlong whole number.
  const float value = std::strtof(p, nullptr);
  return std::isfinite(value) ? value : 0.0f;
}

// Two decimals are all that survives, since the next step reads the text again: 2.346 is written
// as 2.35, and a step of 0.004 from 1.00 shows 1.00 again.
void format(NumEditRec* rec) {
  char text[kTextMax + 1] = {};
  if (rec->mode == kNumEditTwoDecimals) {
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(rec->value.f));
    Locale_PointToSeparator(text);
  } else if (rec->mode == kNumEditLong) {
    std::snprintf(text, sizeof text, "%li", static_cast<long>(rec->value.i));
  } else {
    std::snprintf(text, sizeof text, "%i", rec->value.i);
  }
  SetWindowText(rec->control, text);
}

// Only the record changes. With a range of 0 to 100, a typed "500" gives the value 100 while the
// field goes on showing 500 until format runs.
void validate(NumEditRec* rec) {
  char text[kTextMax + 1] = {};
  GetWindowText(rec->control, text, sizeof text);
  if (rec->mode == kNumEditTwoDecimals) {
    rec->value.f = clamp_float(read_decimal(text), rec->minimum.f, rec->maximum.f);
  } else {
    rec->value.i = clamp_int(read_whole(text), rec->minimum.i, rec->maximum.i);
  }
}

// The mode decides which union member is read, so all four values must be set in that member.
// Without a record nothing happens.
void set_range(HWND control, std::int32_t mode, NumEditValue value, NumEditValue step,
               NumEditValue minimum, NumEditValue maximum, int text_limit) {
  NumEditRec* rec = record_of(control);
  if (rec == nullptr) return;
  if (mode == kNumEditTwoDecimals) {
    value.f = clamp_float(value.f, minimum.f, maximum.f);
  } else {
    value.i = clamp_int(value.i, minimum.i, maximum.i);
  }
  rec->mode = mode;
  rec->value = value;
  rec->step = step;
  rec->minimum = minimum;
  rec->maximum = maximum;
  // The limit applies to typing only; a longer text set by format is not cut.
  SendMessage(control, EM_LIMITTEXT, static_cast<WPARAM>(text_limit), 0);
  format(rec);
}

void step_value(HWND control, bool up) {
  NumEditRec* rec = record_of(control);
  if (rec == nullptr) return;
  // Reading first makes the step start from what the user typed: "7" with step 5 and range 0 to 10
  // becomes 10.
  validate(rec);
  if (rec->mode == kNumEditTwoDecimals) {
    const float next = up ? rec->value.f + rec->step.f : rec->value.f - rec->step.f;
    rec->value.f = clamp_float(next, rec->minimum.f, rec->maximum.f);
  } else {
    const std::int64_t next =
        up ? std::int64_t{rec->value.i} + rec->step.i : std::int64_t{rec->value.i} - rec->step.i;
    rec->value.i = clamp_int(next, rec->minimum.i, rec->maximum.i);
  }
  format(rec);
  // Must follow format, because setting the text clears the edit's modified mark.
  SendMessage(control, EM_SETMODIFY, TRUE, 0);
  PostMessage(GetParent(control), WM_COMMAND,
              MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(control)), EN_CHANGE),
              reinterpret_cast<LPARAM>(control));
}

LRESULT on_create(HWND control, WPARAM wparam, LPARAM lparam) {
  // The edit's own creation must succeed first, since set_range already sends it messages. An
  // answer of -1, here or after a caught error, makes the window creation fail.
  if (SuperClass_WndProc(super_index, control, WM_CREATE, wparam, lparam) == -1) return -1;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    auto* rec = static_cast<NumEditRec*>(Far_Alloc(sizeof(NumEditRec), kErrNumEditMemory));
    *rec = {};
    rec->size = static_cast<std::uint16_t>(sizeof(NumEditRec));
    rec->tag = kNumEditTag;
    rec->control = control;
    // Stored before set_range, which finds the record through the window.
    SetWindowLongPtr(control, SuperClass_WindowDataOffset(super_index),
                     reinterpret_cast<LONG_PTR>(rec));
    // Until the owner sets a range: 0 in integer mode, 0 to 100, three characters.
    set_range(control, kNumEditInteger, {0}, {1}, {0}, {100}, 3);
    // Frame and spin are children of the field's parent, so they do not go away with the field;
    // on_destroy removes them. They start with no size and are placed by lay_out on WM_SIZE.
    HWND parent = GetParent(control);
    rec->frame = CreateWindowEx(0, Label(kLabelEdit), "",
                                WS_CHILD | WS_VISIBLE | WS_DISABLED | WS_CLIPSIBLINGS | WS_BORDER,
                                0, 0, 0, 0, parent, nullptr, Instance(), nullptr);
    rec->spin = CreateWindowEx(0, Label(kLabelSpin), "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent,
                               nullptr, Instance(), nullptr);
    Spin_SetTarget(rec->spin, control);
    // The frame lies behind the spin, which it surrounds: clicks on the spin reach the spin.
    if (rec->frame != nullptr && rec->spin != nullptr) {
      SetWindowPos(rec->frame, rec->spin, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
  });
  return code != 0 ? -1 : 0;
}

void on_destroy(HWND control) {
  NumEditRec* rec = record_of(control);
  if (rec == nullptr) return;
  for (HWND part : {rec->frame, rec->spin}) {
    // When the parent is being destroyed, its other children may already be gone, hence the
    // IsWindow test.
    if (part != nullptr && IsWindow(part)) DestroyWindow(part);
  }
  // Cleared before the block is freed, so that later messages find no record instead of freed
  // memory.
  SetWindowLongPtr(control, SuperClass_WindowDataOffset(super_index), 0);
  void* block = rec;
  Far_Free(&block);
}

// The field, its frame and its spin share the area the field was given, grown by 2 pixels all
// round: the spin takes the right end, three quarters of the height wide.
void lay_out(HWND control, int width, int height) {
  NumEditRec* rec = record_of(control);
  if (rec == nullptr || moving == control) return;
  // For a client area of 60 x 20: w = 64, h = 24, s = 18. The field becomes 51 wide, and the spin
  // starts 52 to the right of x with a width of 14.
  const int w = width + 4;
  const int h = height + 4;
  const int s = (3 * h) / 4;
  RECT placed{};
  Window_Position(control, nullptr, &placed);
  const int x = placed.left - 2;
  const int y = placed.top - 2;
  // MoveWindow sends WM_SIZE before it returns. Without this mark lay_out would call itself,
  // growing the height by 4 each time.
  moving = control;
  MoveWindow(control, x, y, w - s + 5, h, TRUE);
  moving = nullptr;
  if (rec->frame != nullptr) MoveWindow(rec->frame, x, y, w, h, TRUE);
  if (rec->spin != nullptr) MoveWindow(rec->spin, x + w - s + 6, y, s - 4, h, TRUE);
}

LRESULT on_key(HWND control, UINT message, WPARAM wparam, LPARAM lparam) {
  const auto key = static_cast<UINT>(wparam);
  const bool down = message == WM_KEYDOWN;
  if (down && (key == VK_UP || key == VK_DOWN)) {
    const NumEditRec* rec = record_of(control);
    // The field sends itself the command a spin click gives, with the spin's handle, because the
    // WM_COMMAND case accepts steps only from that handle.
    SendMessage(
        control, WM_COMMAND,
        MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(control)), key == VK_UP ? kSpinUp : kSpinDown),
        reinterpret_cast<LPARAM>(rec != nullptr ? rec->spin : nullptr));
    return 0;
  }
  // The low word of lparam is the repeat count; the high word holds the scan code and key flags.
  const auto data = static_cast<DWORD>(lparam);
  return Edit_RouteKey(super_index, control, key, down, static_cast<int>(data & 0xFFFF),
                       data >> 16);
}

}  // namespace

void NumEdit_Register() {
  // The extra bytes hold one pointer, the NumEditRec that record_of reads.
  super_index = SuperClass_Register(Label(kLabelEditNum), Label(kLabelEdit), CS_GLOBALCLASS, 0,
                                    static_cast<int>(sizeof(void*)), NumEdit_WndProc);
}

void NumEdit_SetIntRange(HWND control, int value, int step, int minimum, int maximum,
                         int text_limit) {
  set_range(control, kNumEditInteger, {value}, {step}, {minimum}, {maximum}, text_limit);
}

void NumEdit_SetFloatRange(HWND control, float value, float step, float minimum, float maximum,
                           int text_limit) {
  // Braces would initialise the union's first member, the integer, so the float member is assigned
  // by name.
  NumEditValue v{};
  NumEditValue s{};
  NumEditValue lo{};
  NumEditValue hi{};
  v.f = value;
  s.f = step;
  lo.f = minimum;
  hi.f = maximum;
  set_range(control, kNumEditTwoDecimals, v, s, lo, hi, text_limit);
}

void NumEdit_SetMode2Range(HWND control, std::int32_t value, std::int32_t step,
                           std::int32_t minimum, std::int32_t maximum, int text_limit) {
  set_range(control, kNumEditLong, {value}, {step}, {minimum}, {maximum}, text_limit);
}

float NumEdit_GetFloat(HWND control) {
  NumEditRec* rec = record_of(control);
  if (rec == nullptr) return 0.0f;
  validate(rec);
  return rec->mode == kNumEditTwoDecimals ? rec->value.f : static_cast<float>(rec->value.i);
}

std::int32_t NumEdit_GetInt(HWND control) {
  NumEditRec* rec = record_of(control);
  if (rec == nullptr) return 0;
  validate(rec);
  // The conversion drops the fraction toward zero: 2.75 gives 2 and -2.75 gives -2.
  return rec->mode == kNumEditTwoDecimals ? static_cast<std::int32_t>(rec->value.f) : rec->value.i;
}

// The next read takes the empty text as 0 and brings it into the range: with 5 to 10 it gives 5.
void NumEdit_SetEmptyText(HWND control) {
  if (record_of(control) != nullptr) SetWindowText(control, "");
}

const NumEditRec* NumEdit_Record(HWND control) { return record_of(control); }

LRESULT NumEdit_WndProc(HWND control, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      return on_create(control, wparam, lparam);
    case WM_SIZE:
      lay_out(control, LOWORD(lparam), HIWORD(lparam));
      break;
    case WM_ENABLE:
      if (const NumEditRec* rec = record_of(control)) EnableWindow(rec->spin, wparam != 0);
      break;
    case WM_KEYDOWN:
    case WM_KEYUP:
      return on_key(control, message, wparam, lparam);
    case WM_CHAR:
      // The character is not passed on below, as Edit_TypeOverChar has already dealt with it.
      Edit_TypeOverChar(super_index, control, static_cast<UINT>(wparam), lparam);
      return 0;
    case WM_COMMAND: {
      const NumEditRec* rec = record_of(control);
      const WORD code = HIWORD(wparam);
      // Commands from elsewhere, or with other codes, go on to the edit's own procedure.
      if (rec != nullptr && reinterpret_cast<HWND>(lparam) == rec->spin &&
          (code == kSpinUp || code == kSpinDown)) {
        step_value(control, code == kSpinUp);
        return 0;
      }
      break;
    }
    case WM_DESTROY:
      on_destroy(control);
      break;
    default:
      break;
  }
  return SuperClass_WndProc(super_index, control, message, wparam, lparam);
}
