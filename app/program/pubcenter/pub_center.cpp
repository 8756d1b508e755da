/*
 * Shows the Publishing Center, a backdrop picture centred in the view with text spots that light
 * up under the mouse and start a publishing command when clicked. PubCenterView_Register hands the
 * view kind its fill and create routines; creation passes the record to PubCenter_WndProc, whose
 * WM_CREATE loads the pictures and the spots, and WM_DESTROY frees them. Mouse moves set the
 * record's hotSpot, which drawing, the cursor and the click all read. Spots and drawing pictures
 * are kept once for the whole module, not per view, so the code relies on a single live window.
 */
#include "app/program/pubcenter/pub_center.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/program/internet/inet_menu.h"
#include "app/program/internet/publish.h"
#include "app/scrapbook/insert/pic_publish.h"
#include "app/shell/bars/status_bar.h"
#include "app/shell/controls/gvx_window.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/sources/finddlg/find_dialog.h"
#include "app/store/undo_steps.h"
#include "app/views/draw/center_look.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_window.h"
#include "platform/win/bitmap.h"
#include "platform/win/cursor.h"
#include "platform/win/dc.h"
#include "platform/win/dib.h"
#include "platform/win/focus.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/palette.h"
#include "platform/win/region.h"
#include "platform/win/text.h"
#include "platform/win/window.h"
#include "wrapper/browser.h"
#include "wrapper/drawing_settings.h"
#include "wrapper/error.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"
#include "wrapper/upload_kinds.h"
#include "wrapper/upload_service.h"

namespace {

// Marks a spot without a description of its own; load_spots then leaves the description empty, and
// draw_spot keeps the description spot's own label.
constexpr std::uint32_t kNoDescription = 0xFFFF;
constexpr COLORREF kNavy = kCenterNavy;
constexpr int kBold = 700;
constexpr std::uint32_t kFindKindPublishing = 4;
constexpr DWORD kCenterExStyle = 0x20;
constexpr DWORD kCenterStyle = 0x44000001;

const char* tile_name = "GVXBmpPbCntrTile";
const char* backdrop_name = "GVXBmpPbCntrBackdrop";

// One fixed row per spot: the string ids of its rectangle, label and description, then how its
// text is drawn and whether it answers the mouse.
struct SpotRow {
  std::uint32_t rect_id, label_id, description_id;
  std::int32_t height;
  COLORREF color;
  bool hot;
  std::uint32_t format;
};

// A row's position is the spot's number, which PubCenter_SpotAt returns and on_click switches on,
// so moving a row changes what a click does. The row starting with 3170, for example, is spot 4,
// and clicking it sends kCmdPubCenterNewBook. The rows marked hot are 1 to 8, the same numbers
// on_click handles.
constexpr SpotRow kSpotRows[kPubCenterSpots] = {
    {3158, 3157, kNoDescription, 28, kNavy, false, 0},
    {3160, 3159, 3161, 16, 0, true, 0},
    {3163, 3162, 3164, 14, 0, true, 0},
    {3166, 3165, 3167, 14, 0, true, 0},
    {3170, 3169, 3171, 16, 0, true, 0},
    {3173, 3172, 3174, 14, 0, true, 0},
    {3176, 3175, 3177, 14, 0, true, 0},
    {3179, 3178, 3180, 14, 0, true, 0},
    {3185, 3184, 3186, 14, 0, true, 0},
    {3182, 3181, kNoDescription, 12, kNavy, false, DT_CENTER},
};

// Filled from kSpotRows by load_spots at each creation. The fonts in it belong to this module and
// are deleted by free_spots.
PubCenterSpot spots[kPubCenterSpots];

// What the view draws from, made at creation and freed at destruction: the backdrop as a device
// bitmap in its own memory context, so that a spot's redraw copies only the pixels under it.
struct CenterPictures {
  HBITMAP tile = nullptr;
  HBITMAP backdrop = nullptr;
  HDC backdrop_dc = nullptr;
  // The bitmap the memory context held at first. It is selected back before the context goes,
  // because GDI does not delete a bitmap that is still selected.
  HGDIOBJ old = nullptr;
  HCURSOR finger = nullptr;
};
CenterPictures pictures;

// Null until on_create has stored the record, and again once it is cleared, so messages outside
// that span get default handling. The tag check keeps another kind of record from being read as
// this one.
PubCenterView* record_of(HWND window) {
  auto* view = static_cast<PubCenterView*>(Wnd_GetState(window));
  return view != nullptr && view->tag == kPubCenterTag ? view : nullptr;
}

// A DIB stored top-down has a negative height, so -480 counts as 480 here. Without a backdrop the
// size is 0 by 0, which also makes PubCenter_ParseRect reject every rectangle.
SIZE backdrop_size(const PubCenterView* view) {
  if (view->backdrop.dib == nullptr) return {0, 0};
  const BITMAPINFOHEADER& h = view->backdrop.dib->bmiHeader;
  return {h.biWidth, h.biHeight < 0 ? -h.biHeight : h.biHeight};
}

HWND frame_of(const PubCenterView* view) {
  return view->owner != nullptr ? view->owner->owner : nullptr;
}

HWND status_bar_of(const PubCenterView* view) {
  return view->owner != nullptr ? view->owner->status_bar : nullptr;
}

// Clearing each handle makes a repeated call harmless, and the null test lets it run after a
// creation that stopped halfway.
void free_spots() {
  for (PubCenterSpot& spot : spots) {
    if (spot.font != nullptr) DeleteObject(spot.font);
    spot.font = nullptr;
  }
}

// Also runs after a failed WM_CREATE, when only some of the handles may exist, hence the separate
// tests. The backdrop must leave its context before it is deleted.
void free_pictures(PubCenterView* view) {
  if (pictures.backdrop_dc != nullptr) {
    SelectObject(pictures.backdrop_dc, pictures.old);
    DeleteDC(pictures.backdrop_dc);
  }
  if (pictures.backdrop != nullptr) DeleteObject(pictures.backdrop);
  if (pictures.tile != nullptr) DeleteObject(pictures.tile);
  pictures = CenterPictures{};
  if (view->palette != nullptr) DeleteObject(view->palette);
  view->palette = nullptr;
  DIB_Delete(&view->tile);
  DIB_Delete(&view->backdrop);
}

// Needs the backdrop loaded first, since the rectangles are checked against its size. Resetting a
// spot forgets its font handle, so free_spots must have run since the previous load.
void load_spots(const PubCenterView* view) {
  const SIZE size = backdrop_size(view);
  for (int i = 0; i < kPubCenterSpots; ++i) {
    const SpotRow& row = kSpotRows[i];
    PubCenterSpot& spot = spots[i];
    spot = PubCenterSpot{};
    spot.rectTextId = row.rect_id;
    spot.labelId = row.label_id;
    spot.descriptionId = row.description_id;
    spot.face = "Arial";
    spot.height = row.height;
    spot.weight = kBold;
    spot.color = row.color;
    spot.format = row.format;
    char text[64] = {};
    String_LoadBuffer(row.rect_id, text, sizeof text);
    // A spot whose rectangle is missing, malformed or off the backdrop is neither drawn nor hot.
    if (!PubCenter_ParseRect(text, size.cx, size.cy, &spot.rect)) continue;
    spot.shown = 1;
    spot.hot = row.hot ? 1 : 0;
    // The negative height asks for the character height rather than the cell height: 16 gives
    // 16-pixel characters, without the internal leading.
    spot.font = CreateFont(-spot.height, 0, 0, 0, spot.weight, 0, 0, 0, 0, 0, 0, 0, 0, spot.face);
    String_LoadBuffer(row.label_id, spot.label, sizeof spot.label);
    if (row.description_id != kNoDescription) {
      String_LoadBuffer(row.description_id, spot.description, sizeof spot.description);
    }
  }
}

// The record is tied to the window before anything is loaded, and created is set only after the
// pictures and spots are ready. An error on the way leaves through the ErrorFrame in
// PubCenter_WndProc, which undoes the partial work.
void on_create(HWND window, PubCenterView* view) {
  view->head.hwnd = window;
  view->window = window;
  Wnd_SetState(window, view);
  DIB_Load(nullptr, tile_name, &view->tile);
  DIB_Load(nullptr, backdrop_name, &view->backdrop);
  view->palette = DIB_CreatePalette(&view->backdrop);
  HDC screen = GetDC(window);
  const BITMAPINFOHEADER& h = view->backdrop.dib->bmiHeader;
  pictures.backdrop = DIB_CreateBitmap(screen, &h, CBM_INIT, DIB_BitBuffer(&view->backdrop),
                                       view->backdrop.dib, DIB_RGB_COLORS);
  pictures.backdrop_dc = CreateCompatibleDC(screen);
  pictures.old = SelectObject(pictures.backdrop_dc, pictures.backdrop);
  // The tile too is made a device bitmap once: a large window copies it dozens of times a paint.
  if (view->tile.dib != nullptr) {
    pictures.tile = DIB_CreateBitmap(screen, &view->tile.dib->bmiHeader, CBM_INIT,
                                     DIB_BitBuffer(&view->tile), view->tile.dib, DIB_RGB_COLORS);
  }
  ReleaseDC(window, screen);
  pictures.finger = Center_FingerCursor();
  load_spots(view);
  view->hotSpot = -1;
  FamilyFile* file = view->owner != nullptr ? view->owner->file : nullptr;
  if (file != nullptr) view->head.styleSet = Style_GetSet(file, kPubCenterStyleSet);
  view->head.created = 1;
  View_UpdateStatusBar(&view->head, true, false);
}

// Composes the spot in a bitmap of its own, backdrop first and text over it, and copies it to the
// window in one step, so that a changed highlight does not flicker. Index -1, meaning no spot, is
// accepted and ignored, which lets on_mouse_move pass its old and new spots untested.
void draw_spot(HDC dc, const PubCenterView* view, int i) {
  if (i < 0 || i >= kPubCenterSpots || !spots[i].shown || pictures.backdrop_dc == nullptr) return;
  const PubCenterSpot& spot = spots[i];
  const int w = spot.rect.right - spot.rect.left;
  const int h = spot.rect.bottom - spot.rect.top;
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, w, h);
  HGDIOBJ old_bitmap = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, w, h, pictures.backdrop_dc, spot.rect.left, spot.rect.top, SRCCOPY);
  const char* text = spot.label;
  const int hot = view->hotSpot;
  // While a spot with a description is hot, the description spot shows that text in place of its
  // label; with no hot spot its label comes back.
  if (i == kPubCenterDescriptionSpot && hot >= 0 && spots[hot].descriptionId != kNoDescription) {
    text = spots[hot].description;
  }
  SetBkMode(memory, TRANSPARENT);
  SetTextColor(memory, i == hot ? kPubCenterHighlight : spot.color);
  HGDIOBJ old_font = spot.font != nullptr ? SelectObject(memory, spot.font) : nullptr;
  RECT area{0, 0, w, h};
  // DT_NOPREFIX prints an ampersand in a label as it stands instead of underlining the next
  // letter.
  DrawText(memory, text, -1, &area, spot.format | DT_WORDBREAK | DT_NOCLIP | DT_NOPREFIX);
  if (old_font != nullptr) SelectObject(memory, old_font);
  const POINT origin = PubCenter_Origin(view);
  // Spot rectangles are relative to the backdrop, so the backdrop's place in the window is added
  // only here, at the final copy.
  BitBlt(dc, origin.x + spot.rect.left, origin.y + spot.rect.top, w, h, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old_bitmap);
  DeleteObject(bitmap);
  DeleteDC(memory);
}

// Draws from the back forward: tile around the backdrop, the backdrop, then the spots, which copy
// their background from the backdrop's context and not from the window.
void paint(HWND window, PubCenterView* view) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(window, &ps);
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    const POINT origin = PubCenter_Origin(view);
    const SIZE size = backdrop_size(view);
    if (origin.x > 0 || origin.y > 0) {
      // Only around the backdrop, which covers the rest.
      const int saved = SaveDC(dc);
      // The backdrop's area is clipped out so that it is not tiled first and then painted over,
      // which would show as flicker. RestoreDC lifts the clip again before the backdrop is copied.
      if (pictures.backdrop_dc != nullptr) {
        ExcludeClipRect(dc, origin.x, origin.y, origin.x + size.cx, origin.y + size.cy);
      }
      DC_FillArea(dc, pictures.tile != nullptr ? nullptr : &view->tile, pictures.tile, nullptr,
                  nullptr, &view->client);
      RestoreDC(dc, saved);
    }
    // The palette is realized for this painting; asking for another painting when it maps
    // colours would paint for ever (a display without palettes maps them every time), and this
    // painting draws everything anyway.
    HPALETTE old = view->palette != nullptr ? SelectPalette(dc, view->palette, FALSE) : nullptr;
    if (view->palette != nullptr) RealizePalette(dc);
    if (pictures.backdrop_dc != nullptr) {
      BitBlt(dc, origin.x, origin.y, size.cx, size.cy, pictures.backdrop_dc, 0, 0, SRCCOPY);
    }
    if (old != nullptr) SelectPalette(dc, old, FALSE);
    for (int i = 0; i < kPubCenterSpots; ++i) draw_spot(dc, view, i);
  });
  // Reached after an error too, because Run hands back the code. Without EndPaint the BeginPaint
  // would stay unmatched; only afterwards is an error of level 6 or more passed on.
  EndPaint(window, &ps);
  // A painting error ends the painting only.
  if (code != 0) {
    if (ErrorLevel(code) >= 6) ErrorLongJmp(code);
    ErrorClear();
  }
}

// hotSpot changes before the drawing, since draw_spot picks the colour by it. Going from spot 2 to
// spot 5 redraws 2 in its plain colour, 5 highlighted and the description spot with the text of 5;
// moves within one spot draw nothing.
void on_mouse_move(HWND window, PubCenterView* view, POINT point) {
  const int now = PubCenter_SpotAt(view, point);
  if (now == view->hotSpot) return;
  const int before = view->hotSpot;
  view->hotSpot = now;
  HDC dc = GetDC(window);
  draw_spot(dc, view, before);
  draw_spot(dc, view, now);
  draw_spot(dc, view, kPubCenterDescriptionSpot);
  ReleaseDC(window, dc);
}

// Uses the origin parsed from the host name, or the service address when the host name does not
// parse.
std::string service_origin() {
  UploadService service;
  return Upload_ParseService(Online_HostName(), &service) ? service.Origin()
                                                          : std::string(Online_ServiceAddress());
}

// Acts on the spot the last mouse move found, not on the position of the click itself. With no hot
// spot the value is -1 and nothing happens.
void on_click(PubCenterView* view) {
  HWND frame = frame_of(view);
  switch (view->hotSpot) {
    case 1:
      Publish_Run(frame, &view->head, kPublishCreate, 0);
      return;
    case 2:
      Publish_Run(frame, &view->head, kPublishUpdate, 0);
      return;
    case 3: {
      // The address is a string resource used as a format, with the service's origin filled in.
      const std::string address =
          osprintf_string(String_Load(kStrPubCenterVisitAddress), service_origin());
      Online_InitBrowser(frame, false);
      Online_Execute(address.c_str(), 0);
      return;
    }
    case 4:
      // The book commands go to the frame window, as this view's own WM_COMMAND does nothing.
      SendMessage(frame, WM_COMMAND, kCmdPubCenterNewBook, 0);
      return;
    case 5:
      SendMessage(frame, WM_COMMAND, kCmdPubCenterOpenBook, 0);
      return;
    case 6:
      SendMessage(frame, WM_COMMAND, kCmdPubCenterPublishBook, 0);
      return;
    case 7:
      Publish_Run(frame, &view->head, kPublishReport, 0);
      return;
    case 8:
      // A picture of the current individual's, chosen by the user, sent online.
      if (FrameDoc* doc = Frame_GetDoc(frame)) {
        Picture_ChooseForRecord(view->window, frame, doc->file, doc->current_ind, 0);
      }
      return;
    default:
      return;
  }
}

// RealizePalette returns how many entries changed; only then do the pixels on screen need painting
// again.
void realize(HWND window, const PubCenterView* view) {
  if (view->palette == nullptr) return;
  HDC dc = GetDC(window);
  HPALETTE old = SelectPalette(dc, view->palette, FALSE);
  if (RealizePalette(dc) != 0) InvalidateRect(window, nullptr, FALSE);
  SelectPalette(dc, old, FALSE);
  ReleaseDC(window, dc);
}

// The frame says which area the view may fill. The client rectangle is stored before the final
// invalidation because PubCenter_Origin centres the backdrop by it, for painting and for hit tests
// alike.
void fit(HWND window, PubCenterView* view) {
  RECT area{};
  SendMessage(frame_of(view), kMsgFrameViewArea, 0, reinterpret_cast<LPARAM>(&area));
  MoveWindow(window, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
  GetClientRect(window, &view->client);
  SetFocus(window);
  InvalidateRect(window, nullptr, FALSE);
}

// The cast relies on the record having room for a whole PubCenterView, which the recordSize given
// at registration asks for, and on head lying at its start.
ViewState* fill_record(ViewState* record, FrameDoc* owner, int kind) {
  PubCenterView_Init(reinterpret_cast<PubCenterView*>(record), owner, kind);
  return record;
}

}  // namespace

// Zeroes the whole record, so it must not be called on one whose window still holds a palette or
// pictures: their handles would be lost.
void PubCenterView_Init(PubCenterView* view, FrameDoc* owner, int kind) {
  std::memset(static_cast<void*>(view), 0, sizeof *view);
  view->recordSize = sizeof *view;
  view->tag = kPubCenterTag;
  view->owner = owner;
  View_InitState(&view->head, static_cast<std::uint16_t>(kind), owner);
  view->head.styleSetIndex = kPubCenterStyleSet;
  // The commands of charts and reports that a picture does not offer.
  view->head.cmdFlags[0] &= ~0x00000F00u;
  // These masks clear bits in flags the record was zeroed for, so they have an effect only after
  // View_InitState has filled them in.
  view->head.cmdFlags[1] &= ~(1u << 28);
  view->head.cmdFlags[2] &= ~((1u << 3) | (1u << 5) | (1u << 6) | (1u << 11) | (1u << 12) |
                              (1u << 13) | (1u << 15) | (1u << 16) | (1u << 17) | 0xFC000000u);
  view->head.cmdFlags[3] &= ~(0x1Fu | (1u << 6));
  view->hotSpot = -1;
}

// The window is created with no size; the kMsgViewResized sent after showing it makes fit place it
// in the frame's view area. WM_CREATE runs inside Wnd_Create and gets the record through the last
// argument.
HWND PubCenterView_Create(PubCenterView* view) {
  view->window = nullptr;
  FamilyFile* file = view->owner != nullptr ? view->owner->file : nullptr;
  Undo_Begin(file, 0);
  HWND frame = frame_of(view);
  if (FrameState* state = Frame_GetState(frame)) {
    FindDlg_Open(&state->search, frame, file, kFindViewForbids, kFindKindPublishing);
    FindDlg_Open(&state->search, frame, file, kFindClose, kFindKindPublishing);
  }
  if (HWND bar = status_bar_of(view)) StatusBar_SetPanes(bar, 4, {100});
  HWND window = Wnd_Create(kCenterExStyle, "", kCenterStyle, 0, 0, 0, 0, frame, nullptr,
                           PubCenter_WndProc, view);
  ShowWindow(window, SW_SHOW);
  SendMessage(window, kMsgViewResized, 0, 0);
  return window;
}

// WM_CREATE is handled ahead of the record lookup because the window has no record yet.
LRESULT PubCenter_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCT*>(lparam);
    auto* view = static_cast<PubCenterView*>(create->lpCreateParams);
    if (view == nullptr) return -1;
    ErrorFrame frame;
    const ErrorCode code = frame.Run([&] { on_create(window, view); });
    if (code == 0) return 0;
    // The error stays pending: the window's creator reports it, and the frame keeps its view.
    free_spots();
    free_pictures(view);
    // Returning -1 makes the system destroy the window. With its state cleared, the messages of
    // that destruction find no record, so nothing is freed twice.
    Wnd_SetState(window, nullptr);
    view->head.hwnd = nullptr;
    view->window = nullptr;
    return -1;
  }
  PubCenterView* view = record_of(window);
  if (view == nullptr) return DefWindowProc(window, message, wparam, lparam);
  switch (message) {
    case WM_DESTROY:
      free_spots();
      free_pictures(view);
      view->head.hwnd = nullptr;
      view->head.created = 0;
      view->window = nullptr;
      Wnd_SetState(window, nullptr);
      return 0;
    case WM_PAINT:
      paint(window, view);
      return 0;
    case WM_ERASEBKGND:
      // Claims the background is erased, as paint draws the tile and backdrop itself; erasing
      // first would flicker.
      return 1;
    case WM_SETCURSOR:
      // The first cursor message after a menu was opened puts the view's own text back in the
      // status bar, once for each opening.
      if (view->menuOpened != 0) {
        view->menuOpened = 0;
        if (HWND bar = status_bar_of(view)) {
          StatusBar_SetText(bar, 0, String_Load(kStrPubCenterAfterMenu), 1);
        }
      }
      if (view->hotSpot >= 0 && pictures.finger != nullptr) {
        SetCursor(pictures.finger);
        // A nonzero answer stops further processing, which would otherwise set the window's usual
        // cursor over the finger.
        return 1;
      }
      return DefWindowProc(window, message, wparam, lparam);
    case WM_INITMENUPOPUP:
      view->menuOpened = 1;
      return View_SafeDispatch(window, message, wparam, lparam);
    case WM_COMMAND:
      return 0;
    case WM_MOUSEMOVE:
      on_mouse_move(window, view, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
      return 0;
    case WM_LBUTTONUP:
      on_click(view);
      return 0;
    case WM_QUERYNEWPALETTE:
      realize(window, view);
      return 1;
    case WM_PALETTECHANGED:
      // The window's own realization is skipped: answering it by realizing again could go round
      // without end.
      if (reinterpret_cast<HWND>(wparam) != window) realize(window, view);
      return 0;
    case kMsgViewMayAct:
      return 1;
    case kMsgViewResized:
      fit(window, view);
      return 0;
    default:
      return DefWindowProc(window, message, wparam, lparam);
  }
}

// Gives the view table the record size and the two routines it needs to make this kind of view:
// fill sets up the record, create opens its window.
bool PubCenterView_Register() {
  ViewKindRoutines routines;
  routines.recordSize = sizeof(PubCenterView);
  routines.fill = [](ViewState* record, FrameDoc* owner, int kind) {
    fill_record(record, owner, kind);
  };
  routines.create = [](ViewState* record, int, int) {
    return PubCenterView_Create(reinterpret_cast<PubCenterView*>(record));
  };
  return View_RegisterKind(kViewKindPublishingCenter, routines);
}

// An index out of range gives spot 0 instead of failing. The reference is into the shared table,
// so its contents change when a view is created or destroyed.
const PubCenterSpot& PubCenter_Spot(int index) {
  return spots[index >= 0 && index < kPubCenterSpots ? index : 0];
}

// Half the spare room goes to each side: a 640 by 480 backdrop in a 1000 by 700 client area starts
// at 180, 110. In a smaller area, say 600 by 400, the origin is -20, -40 and the backdrop's edges
// are cut off evenly.
POINT PubCenter_Origin(const PubCenterView* view) {
  const SIZE size = backdrop_size(view);
  const LONG width = view->client.right - view->client.left;
  const LONG height = view->client.bottom - view->client.top;
  return POINT{(width - size.cx) / 2, (height - size.cy) / 2};
}

// Takes a point in client coordinates. Right and bottom edges lie outside, so a spot from 10 to 50
// is hit at 10 and 49 but not at 50. Where spots overlap, the lowest number wins.
int PubCenter_SpotAt(const PubCenterView* view, POINT point) {
  const POINT origin = PubCenter_Origin(view);
  for (int i = 0; i < kPubCenterSpots; ++i) {
    const PubCenterSpot& spot = spots[i];
    if (spot.hot == 0 || spot.shown == 0) continue;
    const LONG x = point.x - origin.x, y = point.y - origin.y;
    if (x >= spot.rect.left && x < spot.rect.right && y >= spot.rect.top && y < spot.rect.bottom) {
      return i;
    }
  }
  return -1;
}

// Reads left, top, right and bottom, and leaves rect untouched on failure. In a 640 by 480
// backdrop "10 20 110 40" is accepted, "10 20 10 40" fails for having no width, and a right edge
// of 640 still fits because that edge is exclusive.
bool PubCenter_ParseRect(const char* text, int width, int height, RECT* rect) {
  if (text == nullptr || rect == nullptr) return false;
  int v[4] = {};
  int used = 0;
  // %n stores how many characters were read but does not count towards the result, so a full match
  // still returns 4.
  if (std::sscanf(text, "%d %d %d %d%n", &v[0], &v[1], &v[2], &v[3], &used) != 4) return false;
  // Nothing may follow the four numbers but blanks.
  for (const char* rest = text + used; *rest != 0; ++rest) {
    if (*rest != ' ' && *rest != '\t') return false;
  }
  if (v[0] < 0 || v[1] < 0 || v[0] >= v[2] || v[1] >= v[3] || v[2] > width || v[3] > height) {
    return false;
  }
  *rect = RECT{v[0], v[1], v[2], v[3]};
  return true;
}

// Takes effect at the next creation; null brings back the built-in name. Only the pointers are
// kept, so the caller's strings must stay alive as long as views may be created.
void pub_center_use_pictures(const char* tile, const char* backdrop) {
  tile_name = tile != nullptr ? tile : "GVXBmpPbCntrTile";
  backdrop_name = backdrop != nullptr ? backdrop : "GVXBmpPbCntrBackdrop";
}
