// The progress box: long operations report nested ranges and progress through it, and the error
// layer hides it while a message is shown. It is a modeless dialog that comes on screen only when
// an operation lasts longer than a short delay, shows a percentage bar, the percentage in its
// title and a label for the current step, optionally an animation or billboard pictures, and a
// Cancel button that each step allows or forbids. Each nested step opens a range that maps its
// own 0-100 % onto a part of the enclosing one. While the box runs it pumps the message queue (so
// code that runs during an operation must bear re-entrant messages); a confirmed Cancel unwinds
// the operation with the silent error 101.
//
// There is one box per process: the last one WaitBox_Create made. Every operation does nothing
// while no box exists; those that change ranges, labels or progress also do nothing while the
// box is not allowed ([Options] WaitBox).
#pragma once

#include <cstdint>

#include "platform/win/gdi_types.h"
#include "platform/win/types.h"
#include "wrapper/error.h"

constexpr int kWaitBoxLevels = 10;
constexpr std::uint16_t kWaitBoxMagic = 0x4257;  // "WB"
constexpr std::uint16_t kWaitBoxNoPercent = 200;
// More progress ranges inside each other than the box holds: a programming fault, never retried.
constexpr ErrorCode kErrWaitBoxLevels = 710;
constexpr unsigned kStringCancelQuestion = 256;

// The box's controls and templates.
constexpr int kWaitBoxLabel = 100;
constexpr int kWaitBoxBar = 101;
constexpr int kWaitBoxIcon = 102;
constexpr int kWaitBoxText = 103;
constexpr int kWaitBoxBillboard = 104;
constexpr std::uint32_t kWaitBoxPlain = 260;
constexpr std::uint32_t kWaitBoxAnimated = 261;
constexpr std::uint32_t kWaitBoxBillboardTemplate = 262;

// One nesting level: its part of the whole bar, its labels, and whether Cancel may stop it.
struct WaitBoxRange {
  std::uint16_t start;  // percentages of the whole bar, 0-100
  std::uint16_t end;
  std::uint16_t label;      // string ids
  std::uint16_t alternate;  // shown in turn with the label every 10 seconds
  std::uint32_t cancel_allowed;
};

// The box's record, owned by the caller for the box's lifetime (the main program keeps one).
// The fields keep the order of the 250-byte record of 32-bit builds; handles and addresses are
// pointer-sized here, so `size` holds this build's size.
struct WaitBoxInfo {
  std::uint16_t size;
  std::uint16_t magic;
  HWND* watched;        // the main window's variable: its last active pop-up is disabled
  HWND disabled_popup;  // ... this one, while the box shows
  HWND dialog;
  HWND parent;
  std::uint32_t template_id;   // 260 plain, 261 animated, 262 billboard
  std::uint16_t last_percent;  // 200: none shown yet
  std::uint32_t position;
  std::uint32_t total;
  WaitBoxRange ranges[kWaitBoxLevels];
  std::int16_t level;   // the innermost open range; -1 when none is open
  std::int32_t hidden;  // not on screen (not shown yet, or hidden)
  std::int32_t cancelled;
  std::int32_t active;  // an outermost range is open
  std::int32_t cancel_shown;
  std::int32_t allowed;
  std::uint32_t start_tick;  // when the outermost range opened
  std::uint32_t show_delay;  // milliseconds
  std::uint32_t pump_start;
  std::uint32_t minimum_on_screen;
  HICON icons[4];
  HBITMAP bitmaps[6];
  std::uint16_t current_icon;    // 1-4, 0 none
  std::uint16_t current_bitmap;  // 1-6, 0 none
  std::uint32_t icon_time;       // seconds
  std::uint32_t label_time;
  std::uint32_t bitmap_time;
};

// Zero-fills the record and sets its size, magic and the watched window's variable.
WaitBoxInfo* WaitBox_InitStruct(WaitBoxInfo* info, HWND* watched);
// Makes the plain box (hidden, as a modeless dialog of `parent`) and makes it the current one.
HWND WaitBox_Create(WaitBoxInfo* info, HWND parent);
// The record of the box is about to be freed with its owner: when it is the current one, there
// is no current box any more (a later error must not reach a freed record).
void WaitBox_Forget(WaitBoxInfo* info);
// Recreates the box as the animated one (on) with the icons first..last of the program (at most
// four), or as the plain one.
void WaitBox_Animate(int on, int first_icon, int last_icon);
// Recreates the box as the billboard one (on) with the bitmaps first..last (at most six), or as
// the plain one.
void WaitBox_Billboard(int on, int first_bitmap, int last_bitmap);

// Opens a nested range (at most ten): the new range spans its enclosing one until set.
void WaitBox_Begin();
void WaitBox_End();
// The innermost range as percentages of the enclosing range's span (of the bar at level 0).
void WaitBox_SetRange(int start_percent, int end_percent);
// A one-percent span at the percentage last shown.
void WaitBox_SetZeroRange();
// Reports progress: position out of total, and whether Cancel is allowed at this point.
void WaitBox(std::uint32_t position, std::uint32_t total, int cancel_allowed);
void WaitBox_Update();
void WaitBox_SetLabel(int string_id);
void WaitBox_SetLabelAlternate(int string_id);
void WaitBox_SetLabelText(const char* text);
// The second line of the animated and billboard boxes.
void WaitBox_SetText(const char* text);
// Runs the animation, pumps messages once the pump time has passed while Cancel is allowed, and
// asks whether to stop when Cancel was pressed: Yes unwinds with 101.
void WaitBox_CheckAbort();
void WaitBox_Hide();
int WaitBox_Unhide();
bool WaitBox_IsHidden();
// Closes every range and hides the box (the error layer does before it unwinds).
void WaitBox_Reset();
// Closes the innermost ranges until `ranges` remain open, whether or not the box is allowed
// (an error frame does for the ranges its unwound work opened); with none left the box hides
// at once.
void WaitBox_CloseTo(int ranges);
void WaitBox_Allow();
void WaitBox_Disallow();
// Keeps the box away for its life (a job with a progress display of its own, a commit), then
// gives the box back the permission it had: scopes nest, and an inner one never lets the box
// back in while an outer one keeps it away.
class WaitBoxOffScope {
 public:
  WaitBoxOffScope();
  ~WaitBoxOffScope();
  WaitBoxOffScope(const WaitBoxOffScope&) = delete;
  WaitBoxOffScope& operator=(const WaitBoxOffScope&) = delete;

 private:
  WaitBoxInfo* box_;
  std::int32_t allowed_;
};
// Show delay, pump start, minimum time on screen (milliseconds); answers the last.
int WaitBox_SetTimes(int show_delay_ms, int pump_start_ms, int minimum_on_screen_ms);
int WaitBox_ResetTimes();
// A box the user could see stays up its minimum time; on the headless display nobody sees it, so
// it closes at once there unless this asks for the hold (the hold's own tests).
void WaitBox_HoldOnHeadlessDisplay(bool hold);
// The number of open ranges.
int WaitBox_ActiveRanges();
// The current box's record (null without one).
WaitBoxInfo* WaitBox_Current();

void Trace_Initialize();
void Trace_Uninitialize();
void Trace_DisplayLine();
