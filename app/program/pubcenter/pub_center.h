// The publishing center, view kind 59 of the main window: one large picture (the backdrop,
// centred, on a tiled background) with ten text areas drawn on it. Eight are hot spots: the mouse
// over one highlights it and shows its description in the tenth area; a click starts what the
// spot names (a home-page wizard, the tree-or-report wizard, the web service's home pages, New
// Book, Open Book, Publish Book, or a picture sent online).
//
// The spots' rectangles (four numbers in backdrop pixels), labels and descriptions are strings
// 3157 to 3186; a rectangle that is not four numbers, or that leaves the backdrop, drops its spot.
// The pictures are "GVXBmpPbCntrTile" and "GVXBmpPbCntrBackdrop" of the bitmap pack (a missing
// one makes creation fail with error 425, the frame keeps the view it had), the cursor over a
// hot spot "GVXCurFinger". The spot table is one for the process: one center exists at a time.
#pragma once

#include <cstdint>

#include "app/views/draw/center_look.h"
#include "app/views/window/view_state.h"
#include "platform/win/gdi_types.h"
#include "platform/win/types.h"
#include "wrapper/bitmaps.h"

struct FrameDoc;

constexpr std::uint16_t kPubCenterTag = 0x4350;  // "PC"
constexpr int kPubCenterSpots = 10;
constexpr int kPubCenterDescriptionSpot = 9;
constexpr int kPubCenterStyleSet = 53;
constexpr COLORREF kPubCenterHighlight = kCenterHighlight;
constexpr unsigned kStrPubCenterAfterMenu = 1499;
constexpr unsigned kStrPubCenterVisitAddress = 3168;
constexpr int kCmdPubCenterNewBook = 399;
constexpr int kCmdPubCenterOpenBook = 400;
constexpr int kCmdPubCenterPublishBook = 427;

struct PubCenterView {
  ViewState head;
  std::uint16_t recordSize;  // sizeof(PubCenterView)
  std::uint16_t tag;         // kPubCenterTag
  FrameDoc* owner;
  HWND window;
  DibRecord tile;
  DibRecord backdrop;
  HPALETTE palette;
  RECT client;
  std::int32_t hotSpot;  // -1 when none
  // Set when a menu was opened over the view: the next cursor change puts string 1499 into the
  // status bar.
  std::uint32_t menuOpened;
};

struct PubCenterSpot {
  RECT rect;  // backdrop pixels
  std::uint32_t rectTextId;
  std::uint32_t hot;
  const char* face;
  std::int32_t height;
  std::int32_t weight;
  COLORREF color;
  HFONT font;
  std::uint32_t labelId;
  char label[256];
  std::uint32_t descriptionId;  // 0xFFFF for none
  char description[256];
  std::uint32_t format;  // extra DrawText flags
  std::uint32_t shown;   // the rectangle was read and lies on the backdrop
};

// Zeroes the record, sets its size, tag and owner, the common head for the kind, settings set 53
// and the flag bits the center does without.
void PubCenterView_Init(PubCenterView* view, FrameDoc* owner, int kind);
// Creates the window over the frame's view area; null when creation failed (the error stays
// pending for the caller).
HWND PubCenterView_Create(PubCenterView* view);
LRESULT PubCenter_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Registers kind 59 with the view framework.
bool PubCenterView_Register();

// The process's spot table (read by the tests).
const PubCenterSpot& PubCenter_Spot(int index);
// The backdrop's origin in the client area (negative when the client is smaller).
POINT PubCenter_Origin(const PubCenterView* view);
// The hot spot under a client point, -1 for none.
int PubCenter_SpotAt(const PubCenterView* view, POINT point);
// Reads "%d %d %d %d" into *rect; false unless it holds four numbers inside a backdrop of that
// size, left of right and above bottom.
bool PubCenter_ParseRect(const char* text, int width, int height, RECT* rect);

// Test seam: the picture names the center loads (null: its own).
void pub_center_use_pictures(const char* tile, const char* backdrop);
