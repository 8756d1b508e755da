// The Family Page's tab strip, GVXClassTabs: six slanted tabs drawn from one picture at the
// page's right edge, two for the husband and the wife and four for the children of the rows,
// each with its person's name written downwards. A click on a tab asks the page to go to the
// parents of the husband or wife, or to the family of that child.
//
// The outlines below are the geometry the pictures are drawn from (tools/fampage_pictures.py
// keeps the same table), so the hit test and the picture agree pixel for pixel.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/familypage/fpage.h"
#include "app/records/fact_display.h"
#include "app/records/field_codes.h"
#include "app/records/ind_flags.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "platform/win/bitmap.h"
#include "platform/win/cursor.h"
#include "platform/win/dc.h"
#include "platform/win/focus.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/shapes.h"
#include "platform/win/text.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/bitmaps.h"
#include "wrapper/color_table.h"
#include "wrapper/dc_wrappers.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/string_res.h"

namespace {

// Chooses a picture and its outline table by height, creates the strip window with them, paints it
// and turns mouse points back into tabs. Drawing and hit testing both work in picture pixels, and
// the page record's sizes convert these to the strip's own pixels when it is scaled.
// FamPage_CreateTabs has to run first, since it sets the shared layout, the picture and the font
// that the other functions read from the record. A press is tracked in the record's tabHot and
// tabCapture, and its release posts a command to the page, which does the moving.
constexpr int kLabelTabsClass = 20;
constexpr int kLabelOptions = 401;
constexpr int kLabelTabsFont = 251;
constexpr unsigned kStringTabCaption = 1588;
constexpr int kColorStripBack = 29996;
constexpr DWORD kRopMaskOut = 0x00220326;  // DSna: destination AND NOT source
constexpr COLORREF kInkPressed = 0x00808080;
constexpr COLORREF kInk = 0x00000000;
constexpr BYTE kClipCharacterPrecis = 1;
// Name formats of the tabs: title, first name and nickname; else the plain name with the AKA.
constexpr int kTabNameFormat = 32;
constexpr int kTabNameFallback = 7;

// who: text left, top, right, bottom; outline left, right; top at left, at right; bottom at
// right, at left.
constexpr FamTabLayout k640S = {{
    {1, 4, 17, 34, 88, 2, 37, 1, 16, 90, 105},
    {2, 4, 110, 34, 179, 2, 37, 87, 105, 180, 194},
    {9, 3, 201, 15, 271, 2, 18, 185, 197, 276, 284},
    {10, 3, 290, 15, 359, 2, 18, 275, 286, 365, 373},
    {11, 21, 193, 33, 263, 20, 37, 182, 192, 264, 271},
    {12, 21, 279, 33, 349, 20, 37, 269, 275, 352, 361},
}};
constexpr FamTabLayout k640L = {{
    {1, 4, 17, 34, 80, 2, 37, 1, 16, 82, 97},
    {2, 4, 102, 34, 163, 2, 37, 79, 97, 164, 178},
    {9, 3, 185, 15, 248, 2, 18, 169, 181, 253, 261},
    {10, 3, 267, 15, 329, 2, 18, 252, 263, 335, 343},
    {11, 21, 177, 33, 240, 20, 37, 166, 176, 241, 248},
    {12, 21, 256, 33, 319, 20, 37, 246, 252, 322, 331},
}};
constexpr FamTabLayout k800S = {{
    {1, 6, 20, 42, 118, 2, 46, 1, 19, 119, 137},
    {2, 6, 143, 42, 239, 2, 46, 120, 139, 240, 258},
    {9, 5, 264, 19, 363, 2, 23, 250, 261, 367, 376},
    {10, 5, 384, 19, 483, 2, 23, 371, 379, 486, 496},
    {11, 28, 255, 42, 354, 25, 46, 239, 252, 356, 364},
    {12, 28, 370, 42, 469, 25, 46, 356, 366, 472, 481},
}};
constexpr FamTabLayout k800L = {{
    {1, 6, 20, 42, 110, 2, 46, 1, 19, 111, 129},
    {2, 6, 135, 42, 223, 2, 46, 112, 131, 224, 242},
    {9, 5, 248, 19, 340, 2, 23, 234, 245, 344, 353},
    {10, 5, 361, 19, 453, 2, 23, 348, 356, 456, 466},
    {11, 28, 239, 42, 331, 25, 46, 223, 236, 333, 341},
    {12, 28, 347, 42, 439, 25, 46, 333, 343, 442, 451},
}};
constexpr FamTabLayout k1024S = {{
    {1, 7, 24, 51, 157, 2, 57, 1, 22, 158, 181},
    {2, 7, 188, 51, 318, 2, 57, 159, 180, 319, 342},
    {9, 5, 350, 23, 485, 2, 28, 330, 343, 492, 502},
    {10, 5, 511, 23, 646, 2, 28, 488, 504, 652, 664},
    {11, 34, 337, 52, 472, 30, 57, 321, 333, 476, 486},
    {12, 34, 495, 52, 623, 30, 57, 475, 489, 637, 648},
}};
constexpr FamTabLayout k1024L = {{
    {1, 7, 24, 51, 149, 2, 57, 1, 22, 150, 173},
    {2, 7, 180, 51, 302, 2, 57, 151, 172, 303, 326},
    {9, 5, 334, 23, 462, 2, 28, 314, 327, 469, 479},
    {10, 5, 488, 23, 616, 2, 28, 465, 481, 622, 634},
    {11, 34, 321, 52, 449, 30, 57, 305, 317, 453, 463},
    {12, 34, 472, 52, 600, 30, 57, 452, 466, 607, 618},
}};

// The layout chosen last; every page of the process shares it.
const FamTabLayout* current_layout = &k640L;

// The strip keeps no data of its own, so it must stay a direct child of the page. The result is
// null once the page's record no longer matches its window.
FamPageState* record_of_strip(HWND tabs) { return FamPage_Record(GetParent(tabs)); }

// A width or height of 0 counts as unscaled. That is the state between creating the strip and
// lay_out working out its size, and drawing then uses picture pixels as they are.
bool scaled(const FamPageState* r) {
  return r->tabWidth > 0 && r->tabHeight > 0 &&
         (r->tabWidth != r->tabBitmapWidth || r->tabHeight != r->tabBitmapHeight);
}

// The picture's extent mapped onto the strip's when the strip is scaled.
void map_picture(HDC dc, const FamPageState* r) {
  if (!scaled(r)) return;
  // The two extents take effect only in this mapping mode. Afterwards logical units are picture
  // pixels: with a picture 58 wide shown 29 wide, x 20 of an outline lands on pixel 10, so callers
  // can pass table values unchanged.
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, r->tabBitmapWidth, r->tabBitmapHeight, nullptr);
  SetViewportExtEx(dc, r->tabWidth, r->tabHeight, nullptr);
}

// Gives 0 for an empty place, a record without a file and a deleted person alike. draw_tab then
// writes nothing and the tab stays blank, though the hit test still finds it.
std::uint32_t tab_person(const FamPageState* r, const FamTab& tab) {
  const std::uint32_t person = FamPage_PersonOf(r, tab.who);
  if (person == 0 || r->owner == nullptr || r->owner->file == nullptr) return 0;
  return Ind_GetFlag(r->owner->file, person, IND_DELETED) != 0 ? 0 : person;
}

// Writes a text downwards from x, centred along the tab's height when it is shorter.
void draw_down(HDC dc, const RECT& clip, int x, const char* text) {
  const int length = static_cast<int>(std::strlen(text));
  if (length == 0) return;
  SIZE extent{};
  // The extent is measured as if the text ran horizontally, so cx is the length of the run even
  // though the font is turned, and it is cx that must be compared with the height.
  GetTextExtentPoint32(dc, text, length, &extent);
  const int room = clip.bottom - clip.top;
  // For a clip from 17 to 80 the room is 63: a text 41 long starts at 17 + 11 = 28, while one 70
  // long starts at 17 and is cut off at the bottom, so the beginning of a long name stays
  // readable.
  const int y = clip.top + (extent.cx < room ? (room - extent.cx) / 2 : 0);
  ExtTextOut(dc, x, y, ETO_CLIPPED, &clip, text, static_cast<UINT>(length), nullptr);
}

void draw_tab(HDC dc, const FamPageState* r, const FamTab& tab, bool pressed) {
  const std::uint32_t person = tab_person(r, tab);
  if (person == 0) return;
  FamilyFile* file = r->owner->file;
  SetTextColor(dc, pressed ? kInkPressed : kInk);
  const RECT clip{tab.textLeft, tab.textTop, tab.textRight, tab.textBottom};
  if (tab.who == kWhoHusband || tab.who == kWhoWife) {
    // The turned letters stand with their bottoms to the left, and TA_BOTTOM puts that edge at x.
    // In a tab from 4 to 34 the caption therefore takes the part right of 19 and the name the part
    // right of 4, side by side.
    draw_down(dc, clip, (tab.textLeft + tab.textRight) / 2, String_Load(kStringTabCaption));
  }
  const char* name = Ind_FormatName(file, person, 0, kTabNameFormat, 0, 0);
  if (name[0] == 0) name = Ind_FormatName(file, person, 1, kTabNameFallback, 0, 0);
  draw_down(dc, clip, tab.textLeft, name);
}

// Leaves the tab font selected in the context. Callers bracket it with SaveDC and RestoreDC so
// that the font is no longer selected when the strip later deletes it.
void prepare_text(HDC dc, const FamPageState* r) {
  SelectObject(dc, r->tabFont);
  SetBkMode(dc, TRANSPARENT);
  SetTextAlign(dc, TA_BOTTOM);
}

void paint(HWND tabs) {
  FamPageState* r = record_of_strip(tabs);
  if (!Paint_Allowed() || r == nullptr || r->owner == nullptr || r->owner->file == nullptr ||
      r->tabBitmap == nullptr) {
    // Without BeginPaint the update region would stay, and Windows would keep sending WM_PAINT.
    ValidateRect(tabs, nullptr);
    return;
  }
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(tabs, &ps);
  HDC memory = nullptr;
  ErrorFrame frame;
  // The drawing runs inside an error frame so that a failure comes back as a code. The memory
  // context is then deleted and EndPaint called before the error is passed on at the end.
  const ErrorCode code = frame.Run([&] {
    RECT client{};
    GetClientRect(tabs, &client);
    // The edge line and the fill below the picture are in client pixels, so they must be drawn
    // before map_picture changes the units. The fill starts at 1 to spare the line at 0.
    MoveToEx(dc, 0, 0, nullptr);
    LineTo(dc, 0, client.bottom);
    const int picture_bottom = scaled(r) ? r->tabHeight : r->tabBitmapHeight;
    if (picture_bottom < client.bottom) {
      const RECT rest{1, picture_bottom, client.right, client.bottom};
      FillRect(dc, &rest, Brush(kColorStripBack));
    }
    map_picture(dc, r);
    memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, r->tabBitmap);
    // The bitmap holds the picture in its left half and the mask in its right half, hence the
    // source x of w for the mask and 0 for the picture. Source and target sizes are equal in
    // number, and the mapping of the target context does the scaling.
    const int w = r->tabBitmapWidth;
    const int h = r->tabBitmapHeight;
    // The mask takes out where the tabs go, and the picture fills exactly that.
    StretchBlt(dc, 0, 0, w, h, memory, w, 0, w, h, kRopMaskOut);
    // This must follow the mask step: a white mask pixel has cleared the target to 0, and 0 OR a
    // colour gives that colour. Outside the tabs the background survives where the picture is
    // black.
    StretchBlt(dc, 0, 0, w, h, memory, 0, 0, w, h, SRCPAINT);
    SelectObject(memory, old);
    DeleteDC(memory);
    // Tells the clean-up after the error frame that the context is already gone, so it is not
    // deleted twice.
    memory = nullptr;
    const int saved = SaveDC(dc);
    prepare_text(dc, r);
    for (const FamTab& tab : *current_layout) draw_tab(dc, r, tab, false);
    RestoreDC(dc, saved);
  });
  if (memory != nullptr) DeleteDC(memory);
  EndPaint(tabs, &ps);
  if (code != 0) ErrorLongJmp(code);
}

// The text area of a tab in the main window's client coordinates.
RECT tab_area(FamPageState* r, const FamTab& tab) {
  HDC dc = GetDC(r->hwndTabs);
  const int saved = SaveDC(dc);
  map_picture(dc, r);
  RECT area{tab.textLeft, tab.textTop, tab.textRight, tab.textBottom};
  // Converts the rectangle as two points, first from picture units to strip pixels, then to the
  // main window. At half scale, 4 to 34 across becomes 2 to 17, and with the strip's left edge at
  // 700 it becomes 702 to 717.
  LPtoDP(dc, reinterpret_cast<POINT*>(&area), 2);
  RestoreDC(dc, saved);
  ReleaseDC(r->hwndTabs, dc);
  MapWindowPoints(r->hwndTabs, r->owner->owner, reinterpret_cast<POINT*>(&area), 2);
  return area;
}

// Redraws tabs now, pressed or not: their text areas are painted again (the strip lies over the
// main window, so the main window repaints under them), in one update for all of them, and the
// pressed ones are then written over in grey.
void redraw_tabs(FamPageState* r, const bool (&chosen)[6], bool pressed) {
  if (r->hwndTabs == nullptr) return;
  bool any = false;
  for (int i = 0; i < 6; ++i) {
    if (!chosen[i]) continue;
    const RECT area = tab_area(r, (*current_layout)[static_cast<std::size_t>(i)]);
    FamPage_InvalidateUnder(r, area);
    any = true;
  }
  if (!any) return;
  // The repaint has to finish before the grey text is written, or the later WM_PAINT would cover
  // it with black. For tabs that are not pressed this repaint is the whole job, as paint writes
  // the names in black.
  UpdateWindow(r->owner->owner);
  if (!pressed) return;
  HDC dc = GetDC(r->hwndTabs);
  const int saved = SaveDC(dc);
  map_picture(dc, r);
  prepare_text(dc, r);
  for (int i = 0; i < 6; ++i) {
    if (chosen[i]) draw_tab(dc, r, (*current_layout)[static_cast<std::size_t>(i)], true);
  }
  RestoreDC(dc, saved);
  ReleaseDC(r->hwndTabs, dc);
}

// The index is a position in the layout, not a tab's who value. A miss, -1, draws nothing.
void redraw_tab(FamPageState* r, int index, bool pressed) {
  if (index < 0 || index >= 6) return;
  bool chosen[6] = {};
  chosen[index] = true;
  redraw_tabs(r, chosen, pressed);
}

}  // namespace

// Tests run from the tallest down, so the first limit reached wins: 600 fails 666 but passes 567
// and gets picture 90, font size 16 and k1024L. Heights under 375, zero included, get the smallest
// set. Each label must stay paired with its own layout, or clicks and names would miss the drawn
// tabs.
FamTabChoice FamPage_ChooseTabs(int h) {
  FamTabChoice c{};
  if (h >= 666) {
    c = {89, 16, &k1024S};
  } else if (h >= 567) {
    c = {90, 16, &k1024L};
  } else if (h >= 498) {
    c = {87, 12, &k800S};
  } else if (h >= 421) {
    c = {88, 12, &k800L};
  } else if (h >= 375) {
    c = {85, 12, &k640S};
  } else {
    c = {86, 12, &k640L};
  }
  return c;
}

// Refers to a constant table, but a later FamPage_CreateTabs may select another one, so ask again
// rather than keep the reference.
const FamTabLayout& FamPage_TabLayout() { return *current_layout; }

// FamPage_InitRecord calls this once per process, before a page can create its strip.
void FamPage_RegisterTabsClass() {
  WNDCLASS wc{};
  wc.lpfnWndProc = Tabs_WndProc;
  wc.hInstance = Instance();
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = Label(kLabelTabsClass);
  RegisterClass(&wc);
}

void FamPage_CreateTabs(HWND page) {
  FamPageState* r = FamPage_Record(page);
  if (r == nullptr) return;
  if (r->showTabs == 0) {
    // Zero picture sizes make lay_out leave the strip's width at 0, which gives the page's
    // controls the full width.
    r->tabBitmapHeight = r->tabBitmapWidth = 0;
    r->hwndTabs = nullptr;
    return;
  }
  RECT view{};
  SendMessage(r->owner->owner, kMsgFrameViewArea, 0, reinterpret_cast<LPARAM>(&view));
  // The FamPagHeight setting overrides the view's height for choosing the picture only; the window
  // below is still created at the real height.
  const int h = Ini_GetInt(Label(kLabelOptions), "FamPagHeight", view.bottom - view.top);
  const FamTabChoice choice = FamPage_ChooseTabs(h);
  current_layout = choice.layout;
  if (r->tabBitmap != nullptr) Bitmap_Delete(&r->tabBitmap);
  r->tabBitmap = Bitmap_Load(Instance(), Label(choice.label));
  BITMAP info{};
  if (r->tabBitmap != nullptr) GetObject(r->tabBitmap, sizeof info, &info);
  // Half the bitmap's width, because picture and mask lie side by side. If loading failed, info is
  // still zeroed and both sizes become 0.
  r->tabBitmapWidth = info.bmWidth / 2;
  r->tabBitmapHeight = info.bmHeight;
  r->tabCapture = 0;
  if (r->tabFont != nullptr) Font_Delete(&r->tabFont);
  const char* options = Label(kLabelOptions);
  const int size = Ini_GetInt(options, "TabsFontSize", choice.fontSize);
  const int weight = Ini_GetInt(options, "TabsFontWeight", FW_BOLD);
  char face[LF_FACESIZE] = {};
  // The face name is copied into a local buffer and cut to 31 characters, the longest a logical
  // font holds.
  std::snprintf(face, sizeof face, "%s", Ini_GetString(options, "TabsFont", Label(kLabelTabsFont)));
  // The negative size asks for a character height rather than a cell height. Angles are in tenths
  // of a degree counterclockwise, so 2700 makes the text run downwards.
  r->tabFont = Font_Create(-size, 0, 2700, 2700, weight, 0, 0, 0, ANSI_CHARSET, OUT_DEVICE_PRECIS,
                           kClipCharacterPrecis, DEFAULT_QUALITY, VARIABLE_PITCH, face);
  const int view_w = view.right - view.left;
  // The strip starts at the picture's unscaled width against the right edge; lay_out then moves it
  // to its scaled width.
  r->hwndTabs = CreateWindowEx(0, Label(kLabelTabsClass), "", WS_CHILD | WS_VISIBLE,
                               view_w - r->tabBitmapWidth, 0, r->tabBitmapWidth,
                               view.bottom - view.top, page, nullptr, Instance(), nullptr);
}

// Finds the sloping top and bottom edges at x by linear interpolation, with the borders counted as
// inside. For the first tab of k640L at x 20, the top is 1 + 15 * 18 / 35 = 8 and the bottom 82 +
// 15 * 17 / 35 = 89. The second tab starts at 88 there, so y 88 lies in both and the earlier entry
// wins. An outline must have different left and right values, since span is a divisor.
int Tabs_HitTestPicture(const FamTabLayout& layout, int x, int y) {
  for (std::size_t i = 0; i < layout.size(); ++i) {
    const FamTab& t = layout[i];
    if (x < t.outlineLeft || x > t.outlineRight) continue;
    const int span = t.outlineRight - t.outlineLeft;
    const int top = t.topAtLeft + (t.topAtRight - t.topAtLeft) * (x - t.outlineLeft) / span;
    const int bottom =
        t.bottomAtRight + (t.bottomAtLeft - t.bottomAtRight) * (t.outlineRight - x) / span;
    if (y >= top && y <= bottom) return static_cast<int>(i);
  }
  return -1;
}

// Takes strip client pixels and returns a layout index or -1. The factors are the reverse of the
// drawing scale: a picture 58 wide shown 29 wide gives 2, so x 10 is tested as 20.
int Tabs_HitTest(HWND tabs, POINT point) {
  FamPageState* r = record_of_strip(tabs);
  if (r == nullptr) return -1;
  int x = point.x;
  int y = point.y;
  if (scaled(r)) {
    x = DlgItems_Coordinate(static_cast<float>(r->tabBitmapWidth) / static_cast<float>(r->tabWidth),
                            x);
    y = DlgItems_Coordinate(
        static_cast<float>(r->tabBitmapHeight) / static_cast<float>(r->tabHeight), y);
  }
  return Tabs_HitTestPicture(*current_layout, x, y);
}

// The upright box around a slanted tab, in strip pixels: 2, 1, 37, 97 for the first tab of k640L.
// Boxes of neighbouring tabs overlap, so use Tabs_HitTest to decide which tab a point is in. An
// index out of range is clamped to the nearest tab.
RECT Tabs_TabBounds(const FamPageState* r, int index) {
  const FamTab& t = (*current_layout)[static_cast<std::size_t>(std::clamp(index, 0, 5))];
  RECT box{t.outlineLeft, std::min(t.topAtLeft, t.topAtRight), t.outlineRight,
           std::max(t.bottomAtLeft, t.bottomAtRight)};
  if (scaled(r)) {
    const float sx = static_cast<float>(r->tabWidth) / static_cast<float>(r->tabBitmapWidth);
    const float sy = static_cast<float>(r->tabHeight) / static_cast<float>(r->tabBitmapHeight);
    box = {DlgItems_Coordinate(sx, box.left), DlgItems_Coordinate(sy, box.top),
           DlgItems_Coordinate(sx, box.right), DlgItems_Coordinate(sy, box.bottom)};
  }
  return box;
}

void FamPage_RedrawTabs(FamPageState* r, int selector, bool pressed) {
  if (r == nullptr || r->hwndTabs == nullptr) return;
  bool chosen[6] = {};
  for (int i = 0; i < 6; ++i) {
    const int who = (*current_layout)[static_cast<std::size_t>(i)].who;
    // The selector is either one child row or a sum of bits: 1 husband, 2 wife, 8 the children, so
    // 3 redraws both partners. The row test must come first, because the tables number the child
    // tabs 9 to 12, and 9 read as bits would mean 8 + 1, the husband and the children.
    if (selector >= kWhoChildRow1 && selector <= kWhoChildRow4) {
      chosen[i] = who == selector;
    } else {
      chosen[i] = (who == kWhoHusband && (selector & 1) != 0) ||
                  (who == kWhoWife && (selector & 2) != 0) ||
                  (who >= kWhoChildRow1 && (selector & 8) != 0);
    }
  }
  redraw_tabs(r, chosen, pressed);
}

LRESULT Tabs_WndProc(HWND tabs, UINT message, WPARAM wparam, LPARAM lparam) {
  FamPageState* r = record_of_strip(tabs);
  switch (message) {
    case WM_PAINT:
      paint(tabs);
      return 0;
    case WM_LBUTTONDOWN: {
      if (r == nullptr) break;
      // The casts to short keep the sign: during capture a point left of or above the strip is
      // negative, and 65535 must be read as -1.
      const POINT at{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
      r->tabHot = Tabs_HitTest(tabs, at);
      if (GetCapture() == tabs || r->tabHot < 0) return 0;
      UpdateWindow(r->owner->owner);
      r->tabCapture = 1;
      // Capture keeps the moves and the release coming here when the pointer leaves the strip, so
      // the press can be ended.
      SetCapture(tabs);
      redraw_tab(r, r->tabHot, true);
      return 0;
    }
    case WM_MOUSEMOVE: {
      if (r == nullptr || r->tabCapture == 0) break;
      const POINT at{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
      const int hit = Tabs_HitTest(tabs, at);
      // Redraws only on a change of tab. Sliding onto another tab moves the grey there, and
      // sliding off sets tabHot to -1 with no tab grey.
      if (hit != r->tabHot) {
        if (r->tabHot >= 0) redraw_tab(r, r->tabHot, false);
        r->tabHot = hit;
        if (hit >= 0) redraw_tab(r, hit, true);
      }
      return 0;
    }
    case WM_LBUTTONUP: {
      if (r == nullptr || r->tabCapture == 0) break;
      r->tabCapture = 0;
      ReleaseCapture();
      if (r->tabHot >= 0) redraw_tab(r, r->tabHot, false);
      const POINT at{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
      // The place of release decides, not the tab first pressed: letting go over another tab
      // chooses that one, and letting go outside the tabs cancels.
      const int hit = Tabs_HitTest(tabs, at);
      if (hit >= 0) {
        const int who = (*current_layout)[static_cast<std::size_t>(hit)].who;
        // Posted, so the page acts after this handler has finished with the record. The strip's
        // handle goes along because the page takes a command without a window for a menu command
        // and compares the handle with its own strip.
        PostMessage(GetParent(tabs), WM_COMMAND, MAKEWPARAM(kFpTabCommand, who),
                    reinterpret_cast<LPARAM>(tabs));
      }
      r->tabHot = -1;
      return 0;
    }
    case WM_DESTROY:
      // The record must still be reachable here, which is why the page destroys the strip before
      // clearing its own handle. Picture and font belong to the strip's lifetime, and
      // FamPage_CreateTabs loads them again for the next one.
      if (r != nullptr) {
        if (r->tabBitmap != nullptr) Bitmap_Delete(&r->tabBitmap);
        if (r->tabFont != nullptr) Font_Delete(&r->tabFont);
        if (r->hwndTabs == tabs) r->hwndTabs = nullptr;
      }
      return 0;
    default:
      break;
  }
  return DefWindowProc(tabs, message, wparam, lparam);
}
