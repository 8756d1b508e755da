/*
 * Runs two child-window controls: a push button drawn from a six-frame bitmap strip, and a plain
 * control that shows a picture through its mask. The button keeps its strip, state bits, style and
 * notify target in window bytes; the strip holds image and mask pairs for normal, down and
 * disabled, and painting picks the pair from the state. Mouse, key and timer messages change the
 * state, repaint at once and may end in a WM_COMMAND. The tracking button, the repeat timing and
 * the brush of checked buttons are shared by all buttons. Each class must be registered before its
 * windows are created.
 */
#include "app/shell/controls/bm_button.h"

#include <cstring>
#include <string>

#include "app/shell/controls/fit_rect.h"
#include "platform/win/bitmap.h"
#include "platform/win/button.h"
#include "platform/win/cursor.h"
#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/ini_file.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/nls.h"
#include "platform/win/paint.h"
#include "platform/win/pen_brush.h"
#include "platform/win/shapes.h"
#include "platform/win/text.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/bitmaps.h"
#include "wrapper/color_table.h"
#include "wrapper/dc_wrappers.h"
#include "wrapper/error.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/locale.h"
#include "wrapper/memory.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kLabelBmButton = 24;

// Program colours (wrapper/color_table.h).
constexpr int kColorGrey = 29996;
constexpr int kColorBlack = 29998;
constexpr int kColorWhite = 29999;
constexpr int kColorHighlight = 32525;
constexpr int kColorShadow = 32526;
constexpr int kColorFrame = 32527;
constexpr int kColorFace = 32528;

constexpr unsigned kStringGenericButton = 2399;
constexpr unsigned kStringCaptionFace = 2597;

constexpr std::uintptr_t kRepeatTimer = 1;
constexpr DWORD kRopMaskOut = 0x00220326;  // destination AND NOT source
constexpr int kMaxButtonText = 255;
constexpr DWORD kClipCharacterPrecis = 1;  // clip by whole characters

// One set for all buttons: the repeat timing, the face of checked buttons, and the button that
// tracks the mouse (one at a time, as it holds the capture).
struct Module {
  int repeat_ms = 50;
  int initial_delay_ms = 500;
  HBRUSH selected_brush = nullptr;
  HBITMAP selected_bitmap = nullptr;
  // Null while no button is pressed by the mouse; the mouse handlers test it before they act.
  HWND tracking = nullptr;
  // Where the pointer was at the last mouse message of the press, so that a move repaints only
  // when it crosses the button's edge.
  bool inside = false;
  // Set once the timer has sent the first click of a press; the release then sends no further one.
  bool fired = false;
  BmBackgroundPainter background = nullptr;
};

Module& module() {
  static Module m;
  return m;
}

// The caption table: a button's picture name, the string of its caption, and whether the caption
// takes the large font.
struct CaptionRow {
  const char* bitmap;
  unsigned caption;
  int large;
};
// The row with a null name ends the search in caption_row, so it must stay last.
constexpr CaptionRow kBmButtonCaptionTable[] = {
    {"GVXBmpKithscPrev", 2657, 0},
    {"GVXBmpKithscNext", 2658, 0},
    {"GVXBmpKithscView", 2659, 0},
    {"GVXBmpZoomIn", 2691, 0},
    {"GVXBmpZoomOut", 2692, 0},
    {"GVXBmpRotate180", 2685, 0},
    {"GVXBmpRotateL", 2686, 0},
    {"GVXBmpRotateR", 2687, 0},
    {"GVXBmpCrop", 2688, 0},
    {"GVXBmpFlip", 2689, 0},
    {"GVXBmpMirror", 2690, 0},
    {"GVXBmpRedEye", 3225, 0},
    {"GVXBmpRectSel", 3226, 0},
    {"GVXBmpEllipseSel", 3227, 0},
    {"GVXBmpKSCD", 2585, 0},
    {"GVXBmpKithscSearch", 5021, 0},
    {"GVXBmpKithscOMSMode", 2629, 0},
    {"GVXBmpKithscViewingCD", 2616, 0},
    {"Events", 2630, 1},
    {"Address", 2631, 1},
    {"Medical", 2632, 1},
    {"Special", 2633, 1},
    {"Notes", 2634, 1},
    {"Detached", 2821, 1},
    {"Overlap", 2822, 1},
    {"Fishtail", 2823, 1},
    {"Perfect", 2824, 1},
    {"Collapsed", 2825, 1},
    {"Squished", 2826, 1},
    {"Automatic", 2827, 1},
    {"Horizontal", 2828, 1},
    {"OneColumn", 2829, 1},
    {"Family", 2830, 1},
    {"Individual", 2831, 1},
    {"Layout1", 2832, 1},
    {"Layout2", 2833, 1},
    {"Layout3", 2834, 1},
    {"Layout4", 2835, 1},
    {"Layout5", 2836, 1},
    {"GVXBmpFanGenerous", 2896, 0},
    {"GVXBmpFanCondense", 2897, 0},
    {"GVXBmpFanSquish", 2898, 0},
    {nullptr, 0, 0},
};

// ---- Window bytes ----

HBITMAP strip_of(HWND b) { return reinterpret_cast<HBITMAP>(GetWindowLongPtr(b, kBmButtonStrip)); }
void set_strip(HWND b, HBITMAP strip) {
  SetWindowLongPtr(b, kBmButtonStrip, reinterpret_cast<LONG_PTR>(strip));
}
LRESULT state_of(HWND b) { return GetWindowLong(b, kBmButtonState); }
void set_state(HWND b, LRESULT state) {
  SetWindowLong(b, kBmButtonState, static_cast<LONG>(state));
}
DWORD style_of(HWND b) { return static_cast<DWORD>(GetWindowLong(b, kBmButtonStyle)); }

// Bitmap_Delete is given a local copy of the handle, so the window bytes have to be cleared
// separately or they would keep naming a deleted bitmap.
void delete_strip(HWND b) {
  HBITMAP strip = strip_of(b);
  Bitmap_Delete(&strip);
  set_strip(b, nullptr);
}

// Changes the one bit and leaves the checked bit alone. It does not repaint; the callers do that
// once their other changes are made.
void set_down(HWND b, bool down) {
  LRESULT state = state_of(b);
  state = down ? (state | kBmStateDown) : (state & ~kBmStateDown);
  set_state(b, state);
}

// UpdateWindow paints now instead of when the message queue runs dry, so a press or release is on
// the screen before a click is sent. Nothing is erased first, as the face drawn by paint_button
// normally covers the whole client area.
void repaint(HWND b) {
  InvalidateRect(b, nullptr, FALSE);
  UpdateWindow(b);
}

// ---- Building strips ----

// A memory context holding a bitmap, given back at the end of the scope.
class MemoryDc {
 public:
  MemoryDc(HDC like, HBITMAP bitmap) : dc_(DC_CreateCompatible(like)) {
    old_ = SelectObject(dc_, bitmap);
  }
  // The old bitmap goes back in first: GDI lets a bitmap be selected into one context at a time
  // and will not delete it while it is selected. Hence the inner scopes that end before a strip is
  // handed on.
  ~MemoryDc() {
    SelectObject(dc_, old_);
    DC_Delete(&dc_);
  }
  MemoryDc(const MemoryDc&) = delete;
  MemoryDc& operator=(const MemoryDc&) = delete;
  HDC dc() const { return dc_; }

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// The screen's context for the length of a scope.
class ScreenDc {
 public:
  ScreenDc() : dc_(DC_Get(nullptr)) {}
  ~ScreenDc() { DC_Release(&dc_, nullptr); }
  ScreenDc(const ScreenDc&) = delete;
  ScreenDc& operator=(const ScreenDc&) = delete;
  HDC dc() const { return dc_; }

 private:
  HDC dc_;
};

SIZE bitmap_size(HBITMAP bitmap) {
  BITMAP info{};
  if (!bitmap || !GetObject(bitmap, static_cast<int>(sizeof info), &info)) return {0, 0};
  return {info.bmWidth, info.bmHeight};
}

// A six-frame strip from one picture: the key colour (the top-left pixel) becomes the face, the
// masks are white where the picture has content, and the disabled image is a grey shape.
HBITMAP strip_from_picture(HBITMAP picture) {
  const SIZE size = bitmap_size(picture);
  const int w = size.cx;
  const int h = size.cy;
  ScreenDc screen;
  HBITMAP strip = Bitmap_CreateCompatible(screen.dc(), kBmStripFrames * w, h);
  MemoryDc source(screen.dc(), picture);
  MemoryDc target(screen.dc(), strip);
  HDC s = target.dc();
  for (int frame : {0, 1, 4}) BitBlt(s, frame * w, 0, w, h, source.dc(), 0, 0, SRCCOPY);
  const COLORREF key = GetPixel(source.dc(), 0, 0);
  const COLORREF black = Color(kColorBlack);
  const COLORREF white = Color(kColorWhite);
  const COLORREF grey = Color(kColorGrey);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const COLORREF pixel = GetPixel(source.dc(), x, y);
      const bool face = pixel == key;
      // Black in both image and mask leaves the target as it is when paint_button combines them,
      // which lets the face show through. With a white key, a white pixel becomes black in frames
      // 0, 1 and 4, while a red one stays red in frame 0, turns white in the mask and grey in
      // frame 4.
      if (face) SetPixelV(s, x, y, black);
      SetPixelV(s, w + x, y, face ? black : white);
      SetPixelV(s, 4 * w + x, y, face ? black : (pixel == white ? white : grey));
    }
  }
  // Frames 0 and 1 are copied together to 2 and 3, so the down picture equals the normal one and a
  // press shows only in the edges, the face and the one-pixel shift. The disabled image shares the
  // same mask, copied to frame 5.
  BitBlt(s, 2 * w, 0, 2 * w, h, s, 0, 0, SRCCOPY);
  BitBlt(s, 5 * w, 0, w, h, s, w, 0, SRCCOPY);
  return strip;
}

// Walks the table from the top and returns the first match, or null; draw_caption then writes an
// empty text.
const CaptionRow* caption_row(const char* name) {
  for (const CaptionRow* row = kBmButtonCaptionTable; row->bitmap; ++row) {
    if (Locale_StringCompare(Locale_Id(), 0, row->bitmap, -1, name, -1) == 0) return row;
  }
  return nullptr;
}

// Writes the caption of the table row of `name` into the bottom band of every frame: black on the
// normal and down images, grey on the disabled one, white on the three masks.
void draw_caption(HBITMAP strip, const char* name) {
  const CaptionRow* row = caption_row(name);
  std::string caption = row ? String_Load(row->caption) : "";
  const bool large = row && row->large;
  const SIZE size = bitmap_size(strip);
  const int w = size.cx / kBmStripFrames;
  ScreenDc screen;
  // Small captions are 10 high on a screen of 120 dots per inch and 9 on others; large ones ignore
  // the resolution.
  const int height = large ? 12 : (GetDeviceCaps(screen.dc(), LOGPIXELSY) == 120 ? 10 : 9);
  char face[LF_FACESIZE] = {};
  String_LoadBuffer(kStringCaptionFace, face, sizeof face);
  HFONT font = Font_Create(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           kClipCharacterPrecis, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, face);
  {
    MemoryDc target(screen.dc(), strip);
    HDC s = target.dc();
    HGDIOBJ old_font = SelectObject(s, font);
    SetBkMode(s, TRANSPARENT);
    // The band is two or more pixels higher than the font. In a strip 96 wide a frame is 16 wide,
    // so the caption of frame 2 is centred between x 32 and 48.
    const int band_top = size.cy - (large ? 14 : 12);
    for (int frame = 0; frame < kBmStripFrames; ++frame) {
      // White in a mask clears the face under the letters, so that the ink of the image frame
      // before it comes out unmixed.
      COLORREF ink = Color(kColorWhite);
      if (frame == 0 || frame == 2) ink = Color(kColorBlack);
      if (frame == 4) ink = Color(kColorGrey);
      SetTextColor(s, ink);
      RECT band{frame * w, band_top, (frame + 1) * w, size.cy};
      DrawText(s, caption.c_str(), -1, &band, DT_CENTER | DT_SINGLELINE);
    }
    SelectObject(s, old_font);
  }
  // The font was taken out of the context above; GDI does not delete a font that is still
  // selected.
  Font_Delete(&font);
}

// The strip of a new button or a new name: none for an empty name, the named strip as it is, or
// one built from a single picture, with the caption drawn in when the style asks for it.
HBITMAP build_strip(const char* name, DWORD style) {
  if (!name || !*name) return nullptr;
  HBITMAP loaded = Bitmap_Load(Instance(), name);
  // Without this style bit the loaded bitmap already is a strip and passes to the button as it
  // stands; with it, the loaded picture is only a source and is deleted once the strip is built.
  if (!(style & kBmsFromPicture)) {
    if (style & kBmsCaption) draw_caption(loaded, name);
    return loaded;
  }
  HBITMAP strip = strip_from_picture(loaded);
  Bitmap_Delete(&loaded);
  if (style & kBmsCaption) draw_caption(strip, name);
  return strip;
}

std::string window_text(HWND window, int limit) {
  std::string text(static_cast<std::size_t>(limit) + 1, '\0');
  // The buffer has one place more than the limit for the closing null; resizing to the returned
  // length cuts off the unused zeros, so the result compares correctly with a plain name.
  text.resize(static_cast<std::size_t>(GetWindowText(window, text.data(), limit + 1)));
  return text;
}

// ---- Clicks and painting ----

void click(HWND b) {
  // A notify target, if one is set, receives the command instead of the parent. The high word of
  // wParam is 0, the value of BN_CLICKED, so the receiver sees an ordinary button click.
  HWND target = reinterpret_cast<HWND>(GetWindowLongPtr(b, kBmButtonNotify));
  if (!target) target = GetParent(b);
  if (!target) return;
  SendMessage(target, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(b), 0), reinterpret_cast<LPARAM>(b));
}

// Does nothing for a button that is not the tracking one, so WM_DESTROY can call it for any
// button. KillTimer merely fails when the press had started no timer.
void end_tracking(HWND b) {
  Module& m = module();
  if (m.tracking != b) return;
  m.tracking = nullptr;
  KillTimer(b, kRepeatTimer);
}

bool point_inside(HWND b, LPARAM lparam) {
  RECT client{};
  GetClientRect(b, &client);
  const POINT p = point_from_lparam(lparam);
  // Right and bottom are outside: in a client area 20 wide, x from 0 to 19 counts. During a press
  // the captured mouse also reports positions beyond the window.
  return p.x >= client.left && p.x < client.right && p.y >= client.top && p.y < client.bottom;
}

void fill(HDC dc, int x, int y, int width, int height, int color) {
  // Very small buttons make draw_edges ask for empty lines: at a width of 3 the inner top line has
  // length 0.
  if (width <= 0 || height <= 0) return;
  RECT r{x, y, x + width, y + height};
  FillRect(dc, &r, Brush(color));
}

// One-pixel 3-D edges: outer and inner lines of the top-left and of the bottom-right sides.
void draw_edges(HDC dc, int width, int height, bool sunken) {
  const int top_outer = sunken ? kColorFrame : kColorHighlight;
  const int top_inner = sunken ? kColorShadow : kColorFace;
  const int bottom_outer = sunken ? kColorHighlight : kColorFrame;
  const int bottom_inner = sunken ? kColorFace : kColorShadow;
  fill(dc, 0, 0, width - 1, 1, top_outer);
  fill(dc, 0, 0, 1, height - 1, top_outer);
  fill(dc, 1, 1, width - 3, 1, top_inner);
  fill(dc, 1, 1, 1, height - 3, top_inner);
  // The bottom and right lines run the full length and take the shared corners, as the top and
  // left lines stop a pixel short. At a width of 20 the top line covers x 0 to 18 and the right
  // line stands at 19.
  fill(dc, 0, height - 1, width, 1, bottom_outer);
  fill(dc, width - 1, 0, 1, height, bottom_outer);
  fill(dc, 1, height - 2, width - 2, 1, bottom_inner);
  fill(dc, width - 2, 1, 1, height - 2, bottom_inner);
}

void paint_button(HWND b, HDC dc) {
  RECT client{};
  GetClientRect(b, &client);
  const int width = client.right;
  const int height = client.bottom;
  HBITMAP strip = strip_of(b);
  if (!strip) return;
  const SIZE strip_size = bitmap_size(strip);
  POINT frame_size[1] = {{strip_size.cx / kBmStripFrames, strip_size.cy}};
  // The strip is measured in device pixels but drawn in logical units; under the default mapping
  // the two agree and this changes nothing.
  DPtoLP(dc, frame_size, 1);
  const int w = frame_size[0].x;
  const int h = frame_size[0].y;

  const LRESULT state = state_of(b);
  const bool enabled = IsWindowEnabled(b);
  const bool down = state & kBmStateDown;
  const bool checked = state & kBmStateChecked;
  // The number is the image frame of the pair, and its mask is the next frame. Disabled wins over
  // checked and down, so a disabled checked button uses frames 4 and 5.
  const int pair = !enabled ? 4 : (checked || down) ? 2 : 0;

  bool hollow = false;
  if ((style_of(b) & kBmsTransparent) && module().background) {
    // A nonzero result means that the painter has supplied the background; the hollow brush below
    // then keeps Rectangle from covering it.
    hollow = module().background(b, dc) != 0;
  }
  HBRUSH face = Brush(kColorFace);
  // The patterned face is for a button that is checked but not pressed at the moment; during the
  // press it shows the plain face.
  if (pair == 2 && !down && enabled && module().selected_brush) face = module().selected_brush;
  if (hollow) face = static_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH));
  HPEN pen = Pen_Create(PS_INSIDEFRAME, 1, Color(kColorFrame));
  HGDIOBJ old_pen = SelectObject(dc, pen);
  HGDIOBJ old_brush = SelectObject(dc, face);
  Rectangle(dc, 0, 0, width, height);
  SelectObject(dc, old_brush);
  SelectObject(dc, old_pen);
  Pen_Delete(&pen);

  // A checked button that is disabled is drawn raised, matching the choice of the disabled pair
  // above.
  const bool sunken = down || (checked && enabled);
  draw_edges(dc, width, height, sunken);
  const int offset = sunken ? 1 : 0;

  RECT image{};
  // Three sizes are possible. With a 16 by 16 frame, a 12 by 12 button shrinks the picture to its
  // whole area, a 30 by 30 one draws it at 16 with its left edge at 7 (8 when sunken), and a 40 by
  // 40 one doubles it to 32 with its left edge at 4, as 40 less 4 still holds 32.
  if (width < w || height < h) {
    image = {0, 0, width, height};
  } else if (width - 4 < 2 * w || height - 4 < 2 * h) {
    image.left = (width - w) / 2 + offset;
    image.top = (height - h) / 2 + offset;
    image.right = image.left + w;
    image.bottom = image.top + h;
  } else {
    image.left = (width - 2 * w) / 2 + offset;
    image.top = (height - 2 * h) / 2 + offset;
    image.right = image.left + 2 * w;
    image.bottom = image.top + 2 * h;
  }
  {
    MemoryDc frames(dc, strip);
    const int iw = image.right - image.left;
    const int ih = image.bottom - image.top;
    // The mask must come first: it turns the target black where the mask is white. The image is
    // then ORed in and keeps its colours there; ORed over the bare face, it would mix with the
    // face colour.
    StretchBlt(dc, image.left, image.top, iw, ih, frames.dc(), (pair + 1) * w, 0, w, h,
               kRopMaskOut);
    StretchBlt(dc, image.left, image.top, iw, ih, frames.dc(), pair * w, 0, w, h, SRCPAINT);
  }
  if (GetFocus() == b) {
    RECT ring{image.left - 2, image.top - 2, image.right + 2, image.bottom + 2};
    DrawFocusRect(dc, &ring);
  }
}

void on_paint(HWND b) {
  PAINTSTRUCT ps{};
  if (!Paint_Allowed()) {
    // Marks the window as painted although nothing was drawn; an update region left standing would
    // make Windows send WM_PAINT again and again.
    ValidateRect(b, nullptr);
    return;
  }
  HDC dc = DC_BeginPaint(b, &ps);
  // The context goes back to the window whether painting ends or an error unwinds through here.
  struct EndPaintGuard {
    HWND b;
    HDC* dc;
    PAINTSTRUCT* ps;
    ~EndPaintGuard() { DC_EndPaint(dc, b, ps); }
  } guard{b, &dc, &ps};
  paint_button(b, dc);
}

LRESULT on_create(HWND b, const CREATESTRUCT* create) {
  SetWindowLongPtr(b, kBmButtonNotify, 0);
  // Only the low word is kept, where a window class has its own style bits; the WS_ bits lie in
  // the high word.
  SetWindowLong(b, kBmButtonStyle, static_cast<LONG>(create->style & 0xFFFF));
  set_state(b, 0);
  set_strip(b, nullptr);
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    const std::string name = window_text(b, kMaxButtonText);
    set_strip(b, build_strip(name.c_str(), create->style & 0xFFFF));
  });
  // A picture that cannot be had fails the creation; the error stays pending for the caller.
  return code != 0 ? -1 : 0;
}

void on_lbutton_down(HWND b) {
  Module& m = module();
  m.tracking = b;
  m.inside = true;
  SetCapture(b);
  set_down(b, true);
  if (!(style_of(b) & kBmsNoFocus)) SetFocus(b);
  if (style_of(b) & kBmsAutoRepeat) {
    m.fired = false;
    // The first interval is the long one; on_timer shortens it after the first click. With a
    // repeat of 50 ms the clicks come after about 500, 550 and 600 ms.
    SetTimer(b, kRepeatTimer, static_cast<UINT>(m.initial_delay_ms), nullptr);
  }
  repaint(b);
}

void on_mouse_move(HWND b, LPARAM lparam) {
  Module& m = module();
  const bool inside = point_inside(b, lparam);
  if (inside == m.inside) return;
  m.inside = inside;
  // Leaving the button raises it and also silences the repeat, since on_timer sends nothing while
  // the down bit is clear. Coming back presses it again.
  set_down(b, inside);
  repaint(b);
}

void on_lbutton_up(HWND b, LPARAM lparam) {
  Module& m = module();
  const bool inside = point_inside(b, lparam);
  const bool fired = (style_of(b) & kBmsAutoRepeat) && m.fired;
  // Tracking has to end before the capture is released: ReleaseCapture sends WM_CAPTURECHANGED,
  // whose handler would otherwise treat this as an interrupted press.
  end_tracking(b);
  ReleaseCapture();
  set_down(b, false);
  repaint(b);
  // The click comes last, when the press is fully over, so a receiver that opens a dialog or
  // destroys the button disturbs nothing here. A release outside cancels the press.
  if (inside && !fired) click(b);
}

void on_timer(HWND b) {
  Module& m = module();
  if (!(state_of(b) & kBmStateDown)) return;
  if (!m.fired && m.tracking == b) {
    m.fired = true;
    // Setting a timer with the same window and number replaces the running one, which switches
    // from the initial delay to the repeat interval.
    SetTimer(b, kRepeatTimer, static_cast<UINT>(m.repeat_ms), nullptr);
  }
  click(b);
}

}  // namespace

// ---- Bitmap buttons ----

void BmButton_RegisterClass() {
  Module& m = module();
  m.repeat_ms = static_cast<int>(GetProfileInt("windows", "GetKeyBoardSpeed", 50));
  // A speed of 0 would make the timer fire as fast as it can.
  if (m.repeat_ms <= 0) m.repeat_ms = 50;
  // Ten repeat intervals, so the default of 50 gives 500 ms.
  m.initial_delay_ms = 10 * m.repeat_ms;
  WNDCLASS wc{};
  // A global class can be used by other modules of the process too, for instance from a library's
  // dialog templates.
  wc.style = CS_GLOBALCLASS;
  wc.lpfnWndProc = BmButton_WndProc;
  wc.cbWndExtra = kBmButtonWindowBytes;
  wc.hInstance = Instance();
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = Label(kLabelBmButton);
  RegisterClass(&wc);
  // A repeated registration keeps the brush it finds instead of creating a second.
  if (!m.selected_brush) {
    m.selected_bitmap = Bitmap_Load(Instance(), "BMSelectedBrush");
    m.selected_brush = Brush_CreatePattern(m.selected_bitmap);
  }
}

void BmButton_Shutdown() {
  Module& m = module();
  Brush_Delete(&m.selected_brush);
  Bitmap_Delete(&m.selected_bitmap);
  // Windows refuses this while a window of the class still exists, so the buttons must be
  // destroyed first.
  UnregisterClass(Label(kLabelBmButton), Instance());
}

HWND BmButton_Create(HWND parent, LPCSTR bitmap_name, int left, int top, int right, int bottom,
                     int id, int visible) {
  DWORD style = WS_CHILD | kBmsFromPicture | kBmsNoFocus;
  if (visible) style |= WS_VISIBLE;
  // The picture name travels as the window text, from which on_create builds the strip. For a
  // child window the menu argument carries the control id, and the edges are turned into a width
  // and height.
  return CreateWindowEx(
      0, Label(kLabelBmButton), bitmap_name, style, left, top, right - left, bottom - top, parent,
      reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)), Instance(), nullptr);
}

int BmButton_SetText(HWND button, LPCSTR name) {
  const std::string old = window_text(button, kMaxButtonText);
  const char* wanted = name ? name : "";
  if (old == wanted) return 0;
  // The old strip goes before the new one is built; if an error is raised on the way, the button
  // has no strip and paint_button draws nothing.
  delete_strip(button);
  SetWindowText(button, wanted);
  set_strip(button, build_strip(wanted, style_of(button)));
  RedrawWindow(button, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  return 1;
}

void BmButton_SetNotifyTarget(HWND button, HWND target) {
  SetWindowLongPtr(button, kBmButtonNotify, reinterpret_cast<LONG_PTR>(target));
}

int BmButton_GetRepeatDelay() { return module().repeat_ms; }

void BmButton_CreateBitmaps(HWND button, HDC dc, LPCSTR caption) {
  char name[kStringBufferSize] = {};
  String_LoadBuffer(kStringGenericButton, name, sizeof name);
  HBITMAP strip = Bitmap_Load(Instance(), name);
  const SIZE size = bitmap_size(strip);
  const int w = size.cx / kBmStripFrames;
  // The caption takes the font of the parent's control number 1, by convention the OK button;
  // without such a control the context keeps its own font.
  HWND item = GetDlgItem(GetParent(button), 1);
  HFONT font = item ? reinterpret_cast<HFONT>(SendMessage(item, WM_GETFONT, 0, 0)) : nullptr;
  {
    MemoryDc target(dc, strip);
    HDC s = target.dc();
    HGDIOBJ old_font = font ? SelectObject(s, font) : nullptr;
    SetTextColor(s, Color(kColorWhite));
    SetBkMode(s, TRANSPARENT);
    // Only the masks receive the caption. White letters there clear the face to black, so the text
    // appears black wherever the image frame is black too.
    for (int frame : {1, 3, 5}) {
      RECT r{frame * w, 0, (frame + 1) * w, size.cy};
      DrawText(s, caption ? caption : "", -1, &r, DT_CENTER);
    }
    if (old_font) SelectObject(s, old_font);
  }
  delete_strip(button);
  set_strip(button, strip);
}

SIZE BmButton_PictureSize(HWND button, SIZE natural) {
  RECT client{};
  GetClientRect(button, &client);
  // Three quarters of each side are left for the picture: a client area of 100 by 60 gives 75 by
  // 45. An empty area or picture yields 0 by 0 without trying the fit.
  const RECT area{0, 0, client.right * 3 / 4, client.bottom * 3 / 4};
  if (natural.cx <= 0 || natural.cy <= 0 || area.right <= 0 || area.bottom <= 0) return {0, 0};
  RECT fitted{};
  Rect_FitKeepAspect(&area, natural.cx, natural.cy, &fitted, kFitLeft | kFitTop | kFitNoEnlarge);
  return {fitted.right - fitted.left, fitted.bottom - fitted.top};
}

void BmButton_SetPicture(HWND button, HDC dc, HBITMAP picture) {
  const SIZE size = bitmap_size(picture);
  // Without a readable picture the button keeps the strip it has. A valid picture is only copied
  // from and stays with the caller.
  if (size.cx <= 0 || size.cy <= 0) return;
  HBITMAP strip = Bitmap_CreateCompatible(dc, kBmStripFrames * size.cx, size.cy);
  {
    MemoryDc source(dc, picture);
    MemoryDc target(dc, strip);
    // White masks make each frame opaque over its whole rectangle, so this picture has no
    // see-through colour. The normal, down and disabled images are all the same copy.
    PatBlt(target.dc(), 0, 0, kBmStripFrames * size.cx, size.cy, WHITENESS);
    for (int frame : {0, 2, 4}) {
      BitBlt(target.dc(), frame * size.cx, 0, size.cx, size.cy, source.dc(), 0, 0, SRCCOPY);
    }
  }
  delete_strip(button);
  set_strip(button, strip);
  InvalidateRect(button, nullptr, TRUE);
  UpdateWindow(button);
}

// One painter serves all buttons with the transparent style; null turns it off. Existing buttons
// show the change only at their next painting.
void BmButton_SetBackgroundPainter(BmBackgroundPainter painter) { module().background = painter; }

LRESULT BmButton_WndProc(HWND b, UINT message, WPARAM wparam, LPARAM lparam) {
  Module& m = module();
  switch (message) {
    case WM_CREATE:
      return on_create(b, reinterpret_cast<const CREATESTRUCT*>(lparam));
    case WM_DESTROY:
      end_tracking(b);
      delete_strip(b);
      return 0;
    case WM_PAINT:
      // A context in wParam asks for the button drawn there (printing, tests).
      if (wparam) {
        paint_button(b, reinterpret_cast<HDC>(wparam));
      } else {
        on_paint(b);
      }
      return 0;
    case WM_SETFOCUS:
      if (style_of(b) & kBmsNoFocus) {
        // The focus is handed on at once, however it arrived, so such a button never draws a focus
        // ring for long.
        SetFocus(GetParent(b));
        return 0;
      }
      repaint(b);
      break;
    case WM_KILLFOCUS:
      if (!(style_of(b) & kBmsNoFocus)) repaint(b);
      break;
    case WM_ENABLE:
      repaint(b);
      break;
    case BM_GETCHECK:
      return state_of(b) & kBmStateChecked;
    case BM_SETCHECK: {
      const LRESULT state = state_of(b);
      const bool on = wparam != 0;
      // Buttons without the check style ignore the request, and an unchanged state causes no
      // repaint. A click does not alter the checked bit by itself; whoever receives the command
      // has to send this message.
      if ((style_of(b) & kBmsCheck) && on != ((state & kBmStateChecked) != 0)) {
        set_state(b, on ? (state | kBmStateChecked) : (state & ~kBmStateChecked));
        repaint(b);
      }
      return 0;
    }
    case BM_GETSTATE:
      return state_of(b);
    case WM_KEYDOWN:
      // A held key sends WM_KEYDOWN repeatedly; the down bit lets only the first one through.
      if (wparam == VK_SPACE && !(state_of(b) & kBmStateDown)) {
        set_down(b, true);
        repaint(b);
      }
      return 0;
    case WM_KEYUP:
      // Requiring the down bit keeps a space bar pressed in another window and released here from
      // clicking.
      if (wparam == VK_SPACE && (state_of(b) & kBmStateDown)) {
        set_down(b, false);
        repaint(b);
        click(b);
      }
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (m.tracking) break;
      on_lbutton_down(b);
      return 0;
    case WM_MOUSEMOVE:
      if (m.tracking != b) break;
      on_mouse_move(b, lparam);
      return 0;
    case WM_LBUTTONUP:
      if (m.tracking != b) break;
      on_lbutton_up(b, lparam);
      return 0;
    case WM_CAPTURECHANGED:
      // Losing the capture mid-press (a dialog or menu took the mouse) ends the press without a
      // click; otherwise this button would track for ever and every other button would ignore
      // the mouse.
      if (m.tracking == b && reinterpret_cast<HWND>(lparam) != b) {
        end_tracking(b);
        set_down(b, false);
        repaint(b);
      }
      return 0;
    case WM_TIMER:
      if (wparam == kRepeatTimer) on_timer(b);
      return 0;
    default:
      break;
  }
  return DefWindowProc(b, message, wparam, lparam);
}

// ---- The bitmap control ----

namespace {

constexpr int kLabelBmpCtrl = 19;
constexpr ErrorCode kErrBmpCtrlMemory = 614;
constexpr int kMaxCtrlText = 128;

// One record per control, allocated in WM_CREATE, reached through the window bytes and freed in
// WM_DESTROY together with its bitmap.
struct BmpCtrlRec {
  std::uint16_t size;
  std::uint16_t tag;  // 0x4342
  HWND window;
  HBITMAP bitmap;  // image and mask side by side
  std::uint32_t style;
};

// Null before the record is stored and after it is freed, so callers test the result.
BmpCtrlRec* ctrl_of(HWND c) { return reinterpret_cast<BmpCtrlRec*>(GetWindowLongPtr(c, 0)); }

void paint_ctrl(HWND c, HDC dc) {
  BmpCtrlRec* rec = ctrl_of(c);
  if (!rec || !rec->bitmap) return;
  const SIZE size = bitmap_size(rec->bitmap);
  // The mask takes the other half of the width: a bitmap of 64 by 32 shows a picture of 32 by 32.
  const int iw = size.cx / 2;
  const int ih = size.cy;
  RECT client{};
  GetClientRect(c, &client);
  RECT where = client;
  if (client.right < iw || client.bottom < ih) {
    // Too small: the picture is drawn at its size into a mapping that shrinks it to the client.
    SetMapMode(dc, MM_ANISOTROPIC);
    // For a 32 by 32 picture in a 16 by 16 client area, 32 logical units map to 16 pixels on each
    // axis. The axes scale separately, so the proportions follow the client area.
    SetWindowExtEx(dc, iw, ih, nullptr);
    SetViewportExtEx(dc, client.right, client.bottom, nullptr);
    where = {0, 0, iw, ih};
  }
  SetStretchBltMode(dc, BLACKONWHITE);
  Bitmap_PaintWithMaskExt(dc, rec->bitmap, 1, 0, &where, 0);
}

}  // namespace

void BmCtrl_RegisterClass() {
  WNDCLASS wc{};
  wc.style = CS_VREDRAW;
  wc.lpfnWndProc = BmCtrl_WndProc;
  wc.cbWndExtra = static_cast<int>(sizeof(std::intptr_t));
  wc.hInstance = Instance();
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = Label(kLabelBmpCtrl);
  RegisterClass(&wc);
}

// Nothing is left to undo: records and bitmaps go with their windows, and Windows drops the class
// when the process ends.
void BmCtrl_Shutdown() {}

int BmCtrl_SetText(HWND control, LPCSTR name) {
  BmpCtrlRec* rec = ctrl_of(control);
  const char* wanted = name ? name : "";
  // The window text serves as the record of the current name, so setting the same name again
  // neither loads nor repaints.
  if (!rec || window_text(control, kMaxCtrlText) == wanted) return 0;
  Bitmap_Delete(&rec->bitmap);
  if (*wanted) rec->bitmap = Bitmap_Load(Instance(), wanted);
  SetWindowText(control, wanted);
  RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  return 1;
}

LRESULT BmCtrl_WndProc(HWND c, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE: {
      const auto* create = reinterpret_cast<const CREATESTRUCT*>(lparam);
      ErrorFrame frame;
      const ErrorCode code = frame.Run([&] {
        auto* rec = static_cast<BmpCtrlRec*>(Far_Alloc(sizeof(BmpCtrlRec), kErrBmpCtrlMemory));
        *rec = {static_cast<std::uint16_t>(sizeof(BmpCtrlRec)), 0x4342, c, nullptr,
                static_cast<std::uint32_t>(create->style)};
        // The record is stored before the picture is loaded. If the load fails, the result -1
        // makes Windows destroy the window, and WM_DESTROY can then find the record and free it.
        SetWindowLongPtr(c, 0, reinterpret_cast<LONG_PTR>(rec));
        const std::string name = window_text(c, kMaxCtrlText);
        if (!name.empty()) rec->bitmap = Bitmap_Load(Instance(), name.c_str());
      });
      return code != 0 ? -1 : 0;
    }
    case WM_DESTROY: {
      if (BmpCtrlRec* rec = ctrl_of(c)) {
        Bitmap_Delete(&rec->bitmap);
        void* block = rec;
        Far_Free(&block);
        // Clearing the slot makes later messages see no record instead of a freed one.
        SetWindowLongPtr(c, 0, 0);
      }
      return 0;
    }
    case WM_PAINT: {
      if (wparam) {
        paint_ctrl(c, reinterpret_cast<HDC>(wparam));
        return 0;
      }
      PAINTSTRUCT ps{};
      HDC dc = DC_BeginPaint(c, &ps);
      // The destructor ends the painting even when an error unwinds out of paint_ctrl.
      struct EndPaintGuard {
        HWND c;
        HDC* dc;
        PAINTSTRUCT* ps;
        ~EndPaintGuard() { DC_EndPaint(dc, c, ps); }
      } guard{c, &dc, &ps};
      paint_ctrl(c, dc);
      return 0;
    }
    case WM_LBUTTONDOWN: {
      BmpCtrlRec* rec = ctrl_of(c);
      if (rec && (rec->style & kBmCtrlReportClicks)) {
        // The command goes out on the press, not on the release, and is posted, so the parent
        // handles it after this message has been dealt with.
        PostMessage(GetParent(c), WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(c)),
                    reinterpret_cast<LPARAM>(c));
      }
      break;
    }
    default:
      break;
  }
  return DefWindowProc(c, message, wparam, lparam);
}
