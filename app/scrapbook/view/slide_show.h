// The slide show, view kind 20 ("Play Scrapbook"): the items of the scrapbook shown one after
// another over the whole screen on a plain background, pictures for the chosen interval and
// embedded objects with a Play verb by playing them (media clips through the platform's player).
// The show owns the keyboard and mouse while it runs, with the frame window disabled, and goes
// back to the scrapbook when it ends: by Esc, a click while an object plays, past the last item
// or before the first, or at once when nothing is to be shown (warning 199).
//
// Timing runs on the window's 100 ms timer: each tick adds the time since the last to the
// current item's, and the next item comes when that reaches the interval (the play dialog's
// seconds, key 0x48800). Losing the focus pauses the timing and shows the cursor; an object that
// plays pauses it until the object is hidden again (2053). Each paint also draws the previous
// and the next picture outside the visible area, so that they are in the picture cache before
// they are needed.
//
// Settings ([Options] of GVX.INI): SBShowSize (percent of the screen, 10-100, default 80),
// SBShowBkgnd (stock brush 0-5, default 4 black) and SBShowSquare (default on).
//
// Every road out gives the display back: the cursor shown, the frame window enabled, the timer
// stopped, whether the show ends itself, is destroyed with the frame, or fails while a clip plays.
#pragma once

#include <cstdint>

#include "app/views/window/view_state.h"
#include "platform/win/gdi_types.h"
#include "platform/win/types.h"

struct FamilyFile;
struct FrameDoc;
struct ScrapbookView;

constexpr std::uint16_t kSlideShowTag = 0x5353;
constexpr std::uintptr_t kSlideShowTimer = 1;
constexpr UINT kSlideShowTick = 100;

struct SlideShowSettings {
  bool square = true;
  std::uint16_t size = 80;
  std::uint16_t background = 4;
};

struct SlideShowView {
  ViewState head;
  std::uint16_t size;
  std::uint16_t tag;
  FrameDoc* owner;
  ScrapbookView* scrapbook;
  HWND window;
  std::uint32_t timer;
  std::uint32_t last_tick;
  std::uint32_t interval;  // milliseconds
  std::uint32_t elapsed;
  std::uint16_t count;
  std::uint16_t current;
  std::uint16_t last_drawn;
  std::uint32_t* list;
  RECT picture;
  std::uint32_t paused;
  std::uint32_t playing;
  std::uint32_t not_started;
  std::uint32_t finished;
  std::uint32_t square;
  std::uint16_t size_percent;
  std::uint16_t background;
  std::uint32_t owner_is_individual;
  std::uint32_t owner_record;
  // The cursor was hidden by the show and is still owed its showing.
  std::uint32_t cursor_hidden;
};

// The INI settings, out-of-range values brought back to their defaults.
SlideShowSettings SlideShow_ReadSettings();
// The picture's rectangle on a view of wv x hv logical units, centred.
RECT SlideShow_PictureRect(std::int32_t wv, std::int32_t hv, bool square, std::uint16_t size);

void SlideShow_InitState(SlideShowView* record, FrameDoc* owner);
HWND SlideShow_Create(SlideShowView* record, ScrapbookView* scrapbook);
SlideShowView* SlideShow_ViewOf(HWND window);
bool SlideShow_OwnerIsInd(HWND window);
std::uint32_t SlideShow_Owner(HWND window);

// Picture/Object > Play Scrapbook (215): the file's open objects closed, then the play dialog;
// true when the show is to start.
bool Scrapbook_Play(HWND frame, FamilyFile* file);

bool SlideShow_RegisterKind();
void SlideShow_UnregisterKind();

LRESULT SlideShow_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
