/*
 * Shows a progress box during a long operation that runs no message loop of its own. One record is
 * current at a time: WaitBox_InitStruct prepares it, WaitBox_Create makes its window, and
 * WaitBox_Begin and WaitBox_End then bracket nested ranges, each covering a part of the enclosing
 * one. A WaitBox call stores the position, shows the box once the delay has passed, moves the
 * percentage forward and ends in WaitBox_CheckAbort, which pumps messages and asks about a cancel.
 * The window procedure reaches the same record through a pointer stored in the window.
 */
#include "wrapper/wait_box.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/win/bitmap.h"
#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/icon.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "wrapper/bitmaps.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/mercury.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"
#include "wrapper/window_internal.h"
#include "wrapper/window_wrappers.h"

// Invariants of the current box's record:
//   (1) -1 <= level < kWaitBoxLevels; ranges [0, level] are the open ones.
//   (2) active == (level >= 0), except between an outermost WaitBox_End and the end of its wait.
//   (3) hidden == 0 only while the box window is shown; a disabled pop-up is remembered until the
//       outermost range closes or the box is reset.
//   (4) last_percent only grows within one outermost range (200 until the first is shown).
namespace {

constexpr int kLabelOptions = 401;
constexpr int kIcons = 4;
constexpr int kBitmaps = 6;
constexpr std::uint32_t kIconSeconds = 1;
constexpr std::uint32_t kBillboardSeconds = 6;
constexpr std::uint32_t kLabelSeconds = 10;
// A pump takes at most this many messages, so that a message that keeps coming back (a paint
// that is never validated) cannot hold the operation.
constexpr int kPumpLimit = 500;

// The record belongs to the caller. WaitBox_Create sets this pointer, and WaitBox_Forget must
// clear it before the record's memory goes away, because exists() reads through it.
WaitBoxInfo* current = nullptr;
// The minimum time on screen is there for the user's eyes: a box on the headless display, which
// nobody watches, is not held open unless a test of the hold asks for it.
bool hold_on_headless = false;

bool held_on_screen() {
  return hold_on_headless || !display_is_headless();
}

bool exists() {
  return current != nullptr && current->dialog != nullptr && IsWindow(current->dialog);
}
// Ranges, labels and progress change only on a box that exists and is allowed.
bool usable() { return exists() && current->allowed != 0; }

std::uint32_t now_seconds() { return GetTickCount() / 1000; }

int read_allowed() { return Ini_GetBool(Label(kLabelOptions), "WaitBox", 1); }

HWND bar(const WaitBoxInfo& b) { return GetDlgItem(b.dialog, kWaitBoxBar); }

// A record that WaitBox_InitStruct has not prepared lacks the magic number and gives null here, so
// paint, cancel and destroy messages leave it alone.
WaitBoxInfo* record_of(HWND box) {
  auto* info = reinterpret_cast<WaitBoxInfo*>(GetWindowLongPtr(box, kGvxDlgUserOffset));
  return info != nullptr && info->magic == kWaitBoxMagic ? info : nullptr;
}

// The pop-up of the main window that the user would work in.
HWND watched_popup(const WaitBoxInfo& b) {
  // The caller's window variable is read afresh each time, so a main window made after
  // WaitBox_InitStruct is still found.
  HWND main_window = b.watched != nullptr ? *b.watched : nullptr;
  if (main_window == nullptr || !IsWindow(main_window)) return nullptr;
  return GetLastActivePopup(main_window);
}

// With forget false the handle stays in the record, so that WaitBox_Unhide can disable the same
// pop-up again.
void enable_remembered_popup(WaitBoxInfo& b, bool forget) {
  if (b.disabled_popup != nullptr && IsWindow(b.disabled_popup)) {
    EnableWindow(b.disabled_popup, TRUE);
  }
  if (forget) b.disabled_popup = nullptr;
}

bool any_level_allows_cancel(const WaitBoxInfo& b) {
  for (int i = 0; i <= b.level; ++i) {
    if (b.ranges[i].cancel_allowed) return true;
  }
  return false;
}

void show_cancel_button(const WaitBoxInfo& b, bool show) {
  if (HWND cancel = GetDlgItem(b.dialog, IDCANCEL)) ShowWindow(cancel, show ? SW_SHOW : SW_HIDE);
}

// The box repaints what changed at once (its frame too: the title holds the percentage), as no
// message loop may run until the operation ends.
void paint_now(HWND box) { RedrawWindow(box, nullptr, nullptr, RDW_ERASENOW | RDW_UPDATENOW); }

void repaint_if_shown(const WaitBoxInfo& b) {
  if (!b.hidden) paint_now(b.dialog);
}

void show_label_text(const WaitBoxInfo& b, const char* text) {
  SetDlgItemText(b.dialog, kWaitBoxLabel, text);
  repaint_if_shown(b);
}

void show_label(const WaitBoxInfo& b, std::uint16_t id) { show_label_text(b, String_Load(id)); }

// A control that the current template lacks gives an empty rectangle at 0,0.
RECT place_of(const WaitBoxInfo& b, int id) {
  RECT r{};
  if (HWND control = GetDlgItem(b.dialog, id)) Window_Position(control, b.dialog, &r);
  return r;
}

// The billboard's area: the box's width, from its top to the bottom of control 104.
RECT billboard_area(const WaitBoxInfo& b) {
  RECT r{};
  GetClientRect(b.dialog, &r);
  r.bottom = place_of(b, kWaitBoxBillboard).bottom;
  return r;
}

void repaint_place(const WaitBoxInfo& b, const RECT& r) {
  // paint_now passes no RDW_INVALIDATE, so without this call there would be nothing marked for it
  // to redraw.
  InvalidateRect(b.dialog, &r, TRUE);
  repaint_if_shown(b);
}

// The next picture: back to the first after the last slot or at an empty one.
template <typename Handle>
std::uint16_t next_picture(std::uint16_t current_index, const Handle* pictures, int slots) {
  // Indexes count from 1, and 0 means no picture. With three icons in four slots the order is 1,
  // 2, 3, 1, as slot 4 is empty; the slot count is tested first, so the array is never read past
  // its end.
  const int next = current_index + 1;
  return next > slots || pictures[next - 1] == nullptr ? 1 : static_cast<std::uint16_t>(next);
}

// Pictures move only when the operation calls in, as no timer drives them. Times are whole
// seconds: an icon set at second 10 changes from second 11, a billboard picture from second 17,
// since its difference must exceed 6.
void animate(WaitBoxInfo& b) {
  const std::uint32_t now = now_seconds();
  if (b.current_icon != 0 && now - b.icon_time >= kIconSeconds) {
    b.current_icon = next_picture(b.current_icon, b.icons, kIcons);
    b.icon_time = now;
    repaint_place(b, place_of(b, kWaitBoxIcon));
  }
  if (b.current_bitmap != 0 && now - b.bitmap_time > kBillboardSeconds) {
    b.current_bitmap = next_picture(b.current_bitmap, b.bitmaps, kBitmaps);
    b.bitmap_time = now;
    repaint_place(b, billboard_area(b));
  }
  if (b.level >= 0) {
    WaitBoxRange& r = b.ranges[b.level];
    if (r.alternate != 0 && now - b.label_time >= kLabelSeconds) {
      std::swap(r.label, r.alternate);
      b.label_time = now;
      show_label(b, r.label);
    }
  }
}

void update_percentage(WaitBoxInfo& b) {
  const WaitBoxRange& r = b.ranges[b.level];
  // A total of 0 counts as finished. Otherwise the position is scaled into the open range: with
  // range 20 to 60 and position 1 of 4, the result is 20 + 40 * 1 / 4 = 30.
  std::int64_t percent = 100;
  if (b.total != 0) {
    percent = r.start + (static_cast<std::int64_t>(r.end) - r.start) * b.position / b.total;
  }
  percent = std::clamp<std::int64_t>(percent, 0, 100);
  // A smaller or equal value changes nothing on screen, so a range that starts over cannot move
  // the bar backwards.
  if (b.last_percent == kWaitBoxNoPercent || percent > b.last_percent) {
    b.last_percent = static_cast<std::uint16_t>(percent);
    char title[8];
    std::snprintf(title, sizeof title, "%d%%", static_cast<int>(percent));
    SetWindowText(b.dialog, title);
    Mercury_SetPercent(bar(b), static_cast<unsigned>(percent), 1);
    repaint_if_shown(b);
  }
  animate(b);
}

void bring_on_screen(WaitBoxInfo& b, bool cancel) {
  b.hidden = 0;
  if (Task_IsActive()) {
    HWND popup = watched_popup(b);
    // Only a pop-up that is enabled now is disabled and remembered, so one that was already
    // disabled by others is not enabled later. The box itself may be the last active pop-up and
    // must stay usable for its cancel button.
    if (popup != nullptr && popup != b.dialog && IsWindowEnabled(popup)) {
      EnableWindow(popup, FALSE);
      b.disabled_popup = popup;
    }
  }
  EnableWindow(b.dialog, TRUE);
  ShowWindow(b.dialog, SW_SHOWNA);
  show_cancel_button(b, cancel);
  paint_now(b.dialog);
  // While hidden, the box gets positions but no percentage, so the first figure is worked out here
  // from the stored position and total.
  update_percentage(b);
}

void pump() {
  MSG msg;
  for (int n = 0; n < kPumpLimit && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
    if (msg.message == WM_QUIT) {
      // The main loop must still see it.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (!Message_IsDialog(&msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
}

void release_pictures(WaitBoxInfo& b) {
  for (HICON& icon : b.icons) icon = nullptr;  // loaded icons are shared: nothing to free
  for (HBITMAP& bitmap : b.bitmaps) Bitmap_Delete(&bitmap);
  b.current_icon = 0;
  b.current_bitmap = 0;
}

void paint_box(HWND box) {
  PaintScope scope(box);
  HDC dc = scope.dc();
  const WaitBoxInfo* b = record_of(box);
  // While the window is being created the record does not name it yet, so such a paint draws no
  // pictures.
  if (b == nullptr || dc == nullptr || b->dialog != box) return;
  if (b->current_icon != 0 && b->icons[b->current_icon - 1] != nullptr) {
    const RECT place = place_of(*b, kWaitBoxIcon);
    DrawIcon(dc, place.left, place.top, b->icons[b->current_icon - 1]);
  }
  if (b->current_bitmap != 0 && b->bitmaps[b->current_bitmap - 1] != nullptr) {
    HBITMAP picture = b->bitmaps[b->current_bitmap - 1];
    BITMAP bm{};
    GetObject(picture, sizeof bm, &bm);
    const RECT area = billboard_area(*b);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, picture);
    // The picture is centred in the area: 200 pixels in a width of 300 start at 50.
    BitBlt(dc, (area.right - area.left - bm.bmWidth) / 2,
           area.top + (area.bottom - area.top - bm.bmHeight) / 2, bm.bmWidth, bm.bmHeight, memory,
           0, 0, SRCCOPY);
    // The picture must leave the memory context, because a bitmap cannot be deleted while it is
    // selected into one, and release_pictures deletes it later.
    SelectObject(memory, old);
    DeleteDC(memory);
  }
}

LRESULT box_proc(HWND box, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      // make_box passes the record as the creation parameter; storing it here is what lets
      // record_of find it for later messages.
      SetWindowLongPtr(box, kGvxDlgUserOffset, lparam);
      const char* options = Label(kLabelOptions);
      const COLORREF filled = Ini_GetColor(options, "WaitBoxBkColor", RGB(0, 0, 255));
      const COLORREF rest = Ini_GetColor(options, "WaitBoxFgColor", RGB(255, 255, 255));
      Mercury_SetColors(GetDlgItem(box, kWaitBoxBar), filled, rest);
      break;
    }
    case WM_COMMAND:
      if (LOWORD(wparam) == IDCANCEL && HIWORD(wparam) == 0) {
        // The click is only noted. The question waits for WaitBox_CheckAbort, so the operation is
        // interrupted at a point where it called in itself.
        if (WaitBoxInfo* b = record_of(box)) b->cancelled = 1;
        return 0;
      }
      break;
    case WM_PAINT:
      paint_box(box);
      return 0;
    case WM_DESTROY:
      if (WaitBoxInfo* b = record_of(box); b != nullptr && b->dialog == box) {
        release_pictures(*b);
        b->dialog = nullptr;
      }
      break;
    default:
      break;
  }
  return GvxDlg_DefWndProc(box, message, wparam, lparam);
}

void make_box(WaitBoxInfo& b, std::uint32_t template_id) {
  b.dialog = GvxDlg_Create(Label(static_cast<int>(template_id)), b.parent, box_proc, nullptr,
                           reinterpret_cast<LPARAM>(&b));
  b.template_id = template_id;
}

// Another template for the same record: what the old window showed comes back in the new one.
void recreate(WaitBoxInfo& b, std::uint32_t template_id) {
  HWND old = b.dialog;
  char label[kStringBufferSize] = {};
  char second_line[kStringBufferSize] = {};
  GetDlgItemText(old, kWaitBoxLabel, label, sizeof label);
  GetDlgItemText(old, kWaitBoxText, second_line, sizeof second_line);
  // The record must still name the old window here, because WM_DESTROY releases the pictures only
  // when the two match. That also sets both picture indexes to 0, so the callers load pictures
  // after this function, not before.
  DestroyWindow(old);
  b.dialog = nullptr;
  make_box(b, template_id);
  SetDlgItemText(b.dialog, kWaitBoxLabel, label);
  SetDlgItemText(b.dialog, kWaitBoxText, second_line);
  // update_percentage writes only when the figure grows, so without this the new window would show
  // no progress until the next higher percentage.
  if (b.last_percent != kWaitBoxNoPercent) {
    char title[8];
    std::snprintf(title, sizeof title, "%d%%", static_cast<int>(b.last_percent));
    SetWindowText(b.dialog, title);
    Mercury_SetPercent(bar(b), b.last_percent, 1);
  }
  if (!b.hidden) {
    ShowWindow(b.dialog, SW_SHOWNA);
    show_cancel_button(b, b.cancel_shown != 0);
    paint_now(b.dialog);
  }
}

}  // namespace

// Must run before WaitBox_Create, which sets neither the magic number nor the watched window and
// relies on the picture slots being null.
WaitBoxInfo* WaitBox_InitStruct(WaitBoxInfo* info, HWND* watched) {
  std::memset(static_cast<void*>(info), 0, sizeof *info);
  info->size = sizeof *info;
  info->magic = kWaitBoxMagic;
  info->watched = watched;
  return info;
}

// Drops the pointer only and leaves the window alone; a record that is not the current one changes
// nothing.
void WaitBox_Forget(WaitBoxInfo* info) {
  if (current == info) current = nullptr;
}

// Makes this record the current one in place of any earlier one. The box starts hidden with no
// range open, and if no window could be made, later calls find that exists() is false and do
// nothing.
HWND WaitBox_Create(WaitBoxInfo* info, HWND parent) {
  Mercury_Initialize();
  info->dialog = nullptr;
  info->parent = parent;
  info->hidden = 1;
  info->level = -1;
  info->cancel_shown = 1;
  info->show_delay = 500;
  info->pump_start = 1000;
  info->minimum_on_screen = 1000;
  info->allowed = read_allowed();
  current = info;
  make_box(*info, kWaitBoxPlain);
  return info->dialog;
}

void WaitBox_Animate(int on, int first_icon, int last_icon) {
  if (!exists()) return;
  WaitBoxInfo& b = *current;
  recreate(b, on ? kWaitBoxAnimated : kWaitBoxPlain);
  if (!on) return;
  int n = 0;
  for (int id = first_icon; id <= last_icon && n < kIcons; ++id) {
    HICON icon = LoadIcon(Instance(), Label(id));
    // The first missing icon ends the set, so the filled slots have no gaps.
    if (icon == nullptr) break;
    b.icons[n++] = icon;
  }
  if (n > 0) {
    b.current_icon = 1;
    b.icon_time = now_seconds();
  }
}

void WaitBox_Billboard(int on, int first_bitmap, int last_bitmap) {
  if (!exists()) return;
  WaitBoxInfo& b = *current;
  recreate(b, on ? kWaitBoxBillboardTemplate : kWaitBoxPlain);
  if (!on) return;
  int n = 0;
  for (int id = first_bitmap; id <= last_bitmap && n < kBitmaps; ++id) {
    // A picture that fails to load keeps its slot as null, and next_picture goes back to the first
    // one when it gets there.
    b.bitmaps[n++] = Bitmap_Load(Instance(), Label(id));
  }
  if (n > 0) {
    b.current_bitmap = 1;
    b.bitmap_time = now_seconds();
  }
}

void WaitBox_Begin() {
  if (!usable()) return;
  WaitBoxInfo& b = *current;
  if (b.level >= kWaitBoxLevels - 1) Error(kErrWaitBoxLevels, 0);
  ++b.level;
  if (b.level == 0) {
    b.active = 1;
    Mercury_SetPercent(bar(b), 0, 0);
    b.position = 0;
    b.cancelled = 0;
    // The show delay, the start of pumping and the minimum time all count from this tick. With the
    // default times the box can appear after 500 ms and messages are pumped after 1000 ms.
    b.start_tick = GetTickCount();
    b.last_percent = kWaitBoxNoPercent;
    // What the user sees is painted before the work starts.
    if (Task_IsActive()) {
      if (HWND popup = watched_popup(b)) UpdateWindow(popup);
    }
  }
  // A nested range starts out as the whole of the enclosing one, so until WaitBox_SetRange narrows
  // it, its progress runs over that full span.
  const WaitBoxRange enclosing =
      b.level == 0 ? WaitBoxRange{0, 100, 0, 0, 1} : b.ranges[b.level - 1];
  b.ranges[b.level] = WaitBoxRange{enclosing.start, enclosing.end, 0, 0, 1};
}

void WaitBox_End() {
  // WaitBox_Begin returns early on the same usable() test, so a pair that lies wholly within a
  // disallowed stretch leaves the level unchanged.
  if (!usable() || current->level < 0) return;
  WaitBoxInfo& b = *current;
  --b.level;
  if (b.level >= 0) {
    if (b.ranges[b.level].label != 0) show_label(b, b.ranges[b.level].label);
    return;
  }
  // The pop-up is enabled before the box is hidden, so that it can take the activation again.
  enable_remembered_popup(b, true);
  b.active = 0;
  if (!b.hidden) {
    // Counted from the outermost WaitBox_Begin, not from when the box appeared: with a minimum of
    // 1000 ms, an operation ending at 700 ms waits another 300.
    const DWORD shown = GetTickCount() - b.start_tick;
    if (shown < b.minimum_on_screen && held_on_screen()) Sleep(b.minimum_on_screen - shown);
    if (exists() && current == &b) {
      ShowWindow(b.dialog, SW_HIDE);
      b.hidden = 1;
    }
  }
}

void WaitBox_SetRange(int start_percent, int end_percent) {
  if (!usable() || current->level < 0) return;
  WaitBoxInfo& b = *current;
  start_percent = std::clamp(start_percent, 0, 100);
  end_percent = std::clamp(end_percent, 0, 100);
  WaitBoxRange& r = b.ranges[b.level];
  if (b.level == 0) {
    r.start = static_cast<std::uint16_t>(start_percent);
    r.end = static_cast<std::uint16_t>(end_percent);
    return;
  }
  const WaitBoxRange& outer = b.ranges[b.level - 1];
  // Nested percentages are relative to the enclosing range and stored as absolute ones: within 20
  // to 60, a call with 50 and 100 gives 40 to 60.
  const int span = outer.end - outer.start;
  r.start = static_cast<std::uint16_t>(outer.start + span * start_percent / 100);
  r.end = static_cast<std::uint16_t>(outer.start + span * end_percent / 100);
}

void WaitBox_SetZeroRange() {
  if (!usable() || current->level < 0) return;
  WaitBoxInfo& b = *current;
  WaitBoxRange& r = b.ranges[b.level];
  // These bounds are absolute, unlike those of WaitBox_SetRange. At 45 percent the range becomes
  // 44 to 45, so work of unknown size can report without moving the bar; before any progress it is
  // 0 to 1.
  const int p = b.last_percent;
  if (p == kWaitBoxNoPercent || p == 0) {
    r.start = 0;
    r.end = 1;
  } else if (p < 100) {
    r.start = static_cast<std::uint16_t>(p - 1);
    r.end = static_cast<std::uint16_t>(p);
  } else {
    r.start = 99;
    r.end = 100;
  }
}

void WaitBox(std::uint32_t position, std::uint32_t total, int cancel_allowed) {
  if (!usable() || current->level < 0) return;
  WaitBoxInfo& b = *current;
  if (total >= 42949672u) {
    // The percentage arithmetic stays within 32 bits.
    position /= 100;
    total /= 100;
  }
  b.position = position;
  b.total = total;
  b.ranges[b.level].cancel_allowed = cancel_allowed ? 1 : 0;
  // The button shows if any open range allows a cancel, while WaitBox_CheckAbort looks at the
  // innermost range alone. A click made while that one forbids it stays noted until a range that
  // allows it is innermost or a new outermost range begins.
  const bool cancel = any_level_allows_cancel(b);
  if (!b.hidden) {
    update_percentage(b);
    if (cancel != (b.cancel_shown != 0)) show_cancel_button(b, cancel);
  } else if (GetTickCount() - b.start_tick >= b.show_delay) {
    bring_on_screen(b, cancel);
  }
  b.cancel_shown = cancel ? 1 : 0;
  WaitBox_CheckAbort();
}

void WaitBox_Update() {
  if (exists()) paint_now(current->dialog);
}

void WaitBox_SetLabel(int string_id) {
  if (!usable() || current->level < 0) return;
  WaitBoxRange& r = current->ranges[current->level];
  const auto id = static_cast<std::uint16_t>(string_id);
  if (id == r.label) return;
  r.label = id;
  show_label(*current, id);
}

void WaitBox_SetLabelAlternate(int string_id) {
  if (!usable() || current->level < 0) return;
  // An alternate of 0 turns the swapping off; otherwise the two labels change places every ten
  // seconds at the earliest, counted from this call.
  current->ranges[current->level].alternate = static_cast<std::uint16_t>(string_id);
  current->label_time = now_seconds();
}

// The text is not kept in the range, so a label swap or the end of a nested range can write a
// string's text over it. Only recreate carries it over, by reading it from the old window.
void WaitBox_SetLabelText(const char* text) {
  if (usable()) show_label_text(*current, text);
}

void WaitBox_SetText(const char* text) {
  // The plain template takes no second line, so the text is dropped there.
  if (!usable() || current->template_id == kWaitBoxPlain) return;
  SetDlgItemText(current->dialog, kWaitBoxText, text);
  repaint_if_shown(*current);
}

void WaitBox_CheckAbort() {
  if (!exists()) return;
  WaitBoxInfo* b = current;
  animate(*b);
  const auto allows_cancel = [b] {
    return b->level >= 0 && b->ranges[b->level].cancel_allowed != 0;
  };
  // Messages are pumped only once the operation has lasted a while and its innermost range allows
  // a cancel, so other ranges run without any window code being entered from here.
  if (allows_cancel() && GetTickCount() - b->start_tick > b->pump_start) {
    pump();
    // Whatever ran meanwhile may have closed the box or made another one.
    if (!exists() || current != b) return;
  }
  if (b->cancelled && allows_cancel()) {
    const int answer =
        MsgBox_StringId(b->dialog, kStringCancelQuestion, MB_YESNO | MB_ICONQUESTION);
    if (answer == IDYES) Error(kErrCancelled, 0);
    // After any answer but yes the flag is cleared, or the next call would ask again without a new
    // click.
    b->cancelled = 0;
  }
}

// Hides the box in the middle of an operation, leaving its ranges open and its pop-up enabled but
// remembered.
void WaitBox_Hide() {
  if (!exists()) return;
  WaitBoxInfo& b = *current;
  if (!b.active || b.hidden) return;
  enable_remembered_popup(b, false);
  b.hidden = 1;
  ShowWindow(b.dialog, SW_HIDE);
}

// Returns 1 only if the box was hidden within an open operation and is now shown; it disables the
// remembered pop-up again without looking for a newer one.
int WaitBox_Unhide() {
  if (!exists()) return 0;
  WaitBoxInfo& b = *current;
  if (!b.active || !b.hidden || !b.allowed) return 0;
  if (b.disabled_popup != nullptr && IsWindow(b.disabled_popup)) {
    EnableWindow(b.disabled_popup, FALSE);
  }
  b.hidden = 0;
  ShowWindow(b.dialog, SW_SHOWNA);
  paint_now(b.dialog);
  return 1;
}

// A box between operations counts as hidden, and so does having no box at all.
bool WaitBox_IsHidden() {
  if (!exists()) return true;
  return !(current->active && !current->hidden);
}

// Drops all open ranges at once, without the minimum time on screen, and reads the user's setting
// again, which undoes WaitBox_Disallow.
void WaitBox_Reset() {
  if (!exists()) return;
  WaitBoxInfo& b = *current;
  enable_remembered_popup(b, true);
  b.level = -1;
  b.active = 0;
  b.hidden = 1;
  b.allowed = read_allowed();
  ShowWindow(b.dialog, SW_HIDE);
}

// Takes the number of ranges to keep, as WaitBox_ActiveRanges reports it. If one was open and two
// more were begun, the level is 2, and a call with 1 sets it to 0. It works on a disallowed box
// too, and closing the last range hides the box without the minimum wait.
void WaitBox_CloseTo(int ranges) {
  if (!exists()) return;
  WaitBoxInfo& b = *current;
  if (b.level < std::max(ranges, 0)) return;
  b.level = static_cast<std::int16_t>(std::max(ranges, 0) - 1);
  if (b.level >= 0) {
    if (b.ranges[b.level].label != 0) show_label(b, b.ranges[b.level].label);
    return;
  }
  enable_remembered_popup(b, true);
  b.active = 0;
  b.hidden = 1;
  ShowWindow(b.dialog, SW_HIDE);
}

void WaitBox_Allow() {
  if (exists()) current->allowed = read_allowed();
}

void WaitBox_Disallow() {
  if (exists()) current->allowed = 0;
}

// allowed_ is read through box_, so box_ must be declared first in the class. Scopes nest: an
// inner one saves and restores 0, and the outer one brings back the first value.
WaitBoxOffScope::WaitBoxOffScope()
    : box_(exists() ? current : nullptr), allowed_(box_ != nullptr ? box_->allowed : 0) {
  if (box_ != nullptr) box_->allowed = 0;
}

WaitBoxOffScope::~WaitBoxOffScope() {
  // The box of the scope's start, if it is still the current one.
  if (box_ != nullptr && exists() && current == box_) box_->allowed = allowed_;
}

// Negative times count as 0. The return value is the minimum time as passed in, even when there is
// no box to change.
int WaitBox_SetTimes(int show_delay_ms, int pump_start_ms, int minimum_on_screen_ms) {
  if (exists()) {
    current->show_delay = static_cast<std::uint32_t>(std::max(show_delay_ms, 0));
    current->pump_start = static_cast<std::uint32_t>(std::max(pump_start_ms, 0));
    current->minimum_on_screen = static_cast<std::uint32_t>(std::max(minimum_on_screen_ms, 0));
  }
  return minimum_on_screen_ms;
}

void WaitBox_HoldOnHeadlessDisplay(bool hold) { hold_on_headless = hold; }

int WaitBox_ResetTimes() { return WaitBox_SetTimes(500, 1000, 1000); }

int WaitBox_ActiveRanges() { return exists() ? current->level + 1 : 0; }

WaitBoxInfo* WaitBox_Current() { return current; }

void Trace_Initialize() {}
void Trace_Uninitialize() {}
void Trace_DisplayLine() {}
