/*
 * Draws a bar along the bottom of a parent window, with text panes followed by optional panes for
 * overwrite, caps lock and num lock. Class registration reads the settings and measures font,
 * height and key widths into values shared by all bars, so it must come before any bar is created.
 * Each bar has its own record, hung on the window, which the public calls change before repainting
 * at once or leaving it to the next paint message. Layout turns pane specs into pixel positions,
 * and painting and the bubble query both rely on them. Calls on a window without a valid record do
 * nothing.
 */
#include "app/shell/bars/status_bar.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/shell/view_kind_ids.h"
#include "platform/win/cursor.h"
#include "platform/win/dc.h"
#include "platform/win/focus.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/pen_brush.h"
#include "platform/win/shapes.h"
#include "platform/win/system_metrics.h"
#include "platform/win/text.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/color_table.h"
#include "wrapper/dc_wrappers.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/memory.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kLabelStatusBarClass = 15;
constexpr int kLabelMsSansSerif = 249;
constexpr int kLabelOptions = 401;
constexpr int kLabelStatBar = 408;
constexpr int kLabelStatBarFont = 410;
constexpr int kLabelStatBarFontSize = 411;
constexpr int kLabelStatBarFontWeight = 412;

constexpr ErrorCode kErrStatusBarMemory = 406;
constexpr std::uint16_t kStatusBarMagic = 0x4253;

constexpr unsigned kStringOverwrite = 1692;
constexpr unsigned kStringCapsLock = 1693;
constexpr unsigned kStringNumLock = 1694;

// Program colours of the bar (wrapper/color_table.h).
constexpr int kColorText = 32529;
constexpr int kColorTopInner = 32530;
constexpr int kColorTopOuter = 32531;
constexpr int kColorFace = 32532;
constexpr int kColorPaneLight = 32533;
constexpr int kColorPaneDark = 32534;

constexpr int kMaxListed = 5;

// One set for all bars. The numbers here are placeholders until StatusBar_RegisterClass measures
// the real ones; `keys` is set separately and may come earlier or later.
struct ClassValues {
  bool enabled = false;
  bool registered = false;
  int c = 1;  // one border width
  int margin = 3;
  int gap = 8;
  int height = 0;
  int key_width[3] = {};
  int least_flexible = 0;
  HFONT font = nullptr;
  // Bars that get key refreshes. With all slots taken, a further bar works but is not reached by
  // StatusBar_RefreshAllKeys.
  HWND listed[kMaxListed] = {};
  StatusBarKeySource keys{};
};

ClassValues& values() {
  static ClassValues v;
  return v;
}

// a * b / c rounded to nearest, halves away from zero, for a positive c. 8 points at 96 dpi: 768 +
// 36 = 804, and 804 / 72 gives 11. The wide product keeps a * b from overflowing.
int mul_div(int a, int b, int c) {
  const long long product = static_cast<long long>(a) * b;
  const long long half = c / 2;
  return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

// Without a callback the answer is no, and fill_specs then drops every key pane.
bool hook_installed() {
  const StatusBarKeySource& k = values().keys;
  return k.hook_installed && k.hook_installed() != 0;
}

// Without a callback the mode counts as insert, so the overwrite pane stays empty.
bool insert_mode() {
  const StatusBarKeySource& k = values().keys;
  return !k.insert_mode || k.insert_mode() != 0;
}

// The gate for every public call that takes a bar. The window's pointer is zero before WM_CREATE
// and after WM_DESTROY, so a bar being built or torn down answers null.
StatusBarRec* record_of(HWND bar) {
  if (!bar || !IsWindow(bar)) return nullptr;
  auto* rec = reinterpret_cast<StatusBarRec*>(GetWindowLongPtr(bar, 0));
  return rec && rec->magic == kStatusBarMagic ? rec : nullptr;
}

int text_width(HDC dc, const char* text) {
  SIZE size{};
  GetTextExtentPoint32(dc, text, static_cast<int>(std::strlen(text)), &size);
  return size.cx;
}

// The pane owns its brush, so it is deleted here before the pointer is dropped. The pane must have
// been zeroed or used before, or a garbage handle would be deleted.
void reset_colors(StatusPane& pane) {
  pane.default_colors = 1;
  pane.text_color = 0;
  pane.back_color = 0;
  if (pane.brush) DeleteObject(pane.brush);
  pane.brush = nullptr;
}

void fill_specs(StatusBarRec* rec, int key_mask, int count, const std::int32_t* specs) {
  // The hook is asked only here. If it is installed later, key panes appear only after the panes
  // are set again.
  rec->key_mask = hook_installed() ? (key_mask & kStatusKeyAll) : 0;
  rec->count = std::clamp(count, 0, kStatusBarMaxPanes);
  // Runs over all slots, not just `count`, so a bar that shrinks keeps no brushes or text in its
  // unused panes.
  for (int i = 0; i < kStatusBarMaxPanes; ++i) {
    StatusPane& pane = rec->panes[i];
    reset_colors(pane);
    pane.text[0] = '\0';
    // A negative spec is a fixed width in pixels, any other a percentage of the flexible space.
    pane.spec = i < rec->count && specs ? specs[i] : 0;
    pane.width = 0;
    pane.left = 0;
  }
}

// Places the panes in a bar `width` pixels wide.
void place_panes(StatusBarRec* rec, int width) {
  const ClassValues& v = values();
  // One gap at each end and one between neighbours. Width 800, gap 8, specs 50, 50, -100 and no
  // key panes: 800 - 16 - 16 - 100 leaves 668, so the panes are 334, 334 and 100 wide, start at 8,
  // 350 and 692, and end at 792, one gap before the edge.
  int free_width = width - 2 * v.gap - (rec->count - 1) * v.gap;
  for (int k = 0; k < 3; ++k) {
    if (rec->key_mask & (1 << k)) free_width -= v.key_width[k] + v.gap;
  }
  for (int i = 0; i < rec->count; ++i) {
    if (rec->panes[i].spec < 0) free_width -= -rec->panes[i].spec;
  }
  // In a narrow bar the flexible space stops shrinking at a sixth of the screen width. Panes then
  // run past the right edge instead of collapsing to nothing or going negative.
  free_width = std::max(free_width, v.least_flexible);
  int x = v.gap;
  for (int i = 0; i < rec->count; ++i) {
    StatusPane& pane = rec->panes[i];
    pane.left = x;
    pane.width = pane.spec < 0 ? -pane.spec : pane.spec * free_width / 100;
    x += pane.width + v.gap;
  }
  // Key panes follow the last text pane. Positions of keys outside the mask are left stale, so
  // every reader tests the mask first.
  for (int k = 0; k < 3; ++k) {
    if (!(rec->key_mask & (1 << k))) continue;
    rec->key_left[k] = x;
    x += v.key_width[k] + v.gap;
  }
}

// ---- Painting ----

enum class PaintPart { kWhole, kOnePane, kKeys };

void fill(HDC dc, int left, int top, int right, int bottom, int color) {
  if (right <= left || bottom <= top) return;
  RECT r{left, top, right, bottom};
  FillRect(dc, &r, Brush(color));
}

// The pane rectangle of a pane whose left edge and width are given, in a bar whose area runs from
// top to bottom.
RECT pane_rect(int left, int width, int top, int bottom) {
  const ClassValues& v = values();
  // With a border of 1 and margin of 3, a pane runs from top + 3 to bottom - 2: one clear row
  // under the two lines at the top, two at the bottom.
  return RECT{left, top + v.margin, left + width, bottom + v.c - v.margin};
}

void draw_pane_frame(HDC dc, const RECT& r) {
  const int c = values().c;
  // With 3D on, light lower and right edges make the pane look sunken; otherwise all four sides
  // are dark and the frame is flat.
  const int light = GvxDlg_Is3DOn() ? kColorPaneLight : kColorPaneDark;
  fill(dc, r.left, r.top, r.right, r.top + c, kColorPaneDark);
  fill(dc, r.left, r.top, r.left + c, r.bottom, kColorPaneDark);
  fill(dc, r.left, r.bottom - c, r.right, r.bottom, light);
  fill(dc, r.right - c, r.top, r.right, r.bottom, light);
}

// Draws inside the frame only, so text can be replaced without redrawing the frame. A null
// `custom` means standard colours, as used for the prompt and the key panes.
void draw_pane_text(HDC dc, const RECT& r, const char* text, const StatusPane* custom) {
  const int c = values().c;
  const RECT inside{r.left + c, r.top + c, r.right - c, r.bottom - c};
  const UINT length = static_cast<UINT>(std::strlen(text));
  if (!custom || custom->default_colors) {
    SetTextColor(dc, Color(kColorText));
    SetBkColor(dc, Color(kColorFace));
    SetBkMode(dc, OPAQUE);
    // ETO_OPAQUE fills the whole inside rectangle with the background colour in the same call,
    // which wipes the old text without a separate erase.
    ExtTextOut(dc, r.left + values().margin, r.top + c, ETO_OPAQUE | ETO_CLIPPED, &inside, text,
               length, nullptr);
    return;
  }
  // The brush does the erasing here, so the text goes on top in transparent mode.
  if (custom->brush) FillRect(dc, &inside, custom->brush);
  SetTextColor(dc, custom->text_color);
  SetBkMode(dc, TRANSPARENT);
  ExtTextOut(dc, r.left + values().margin, r.top + c, ETO_CLIPPED, &inside, text, length, nullptr);
}

// The result points into the caller's buffer and holds only until the next call with it.
const char* key_text(int k, std::vector<char>& buffer) {
  bool on = false;
  unsigned id = 0;
  switch (k) {
    case 0:
      on = !insert_mode();
      id = kStringOverwrite;
      break;
    case 1:
      // The low bit of GetKeyState is the toggle; the high bit would tell whether the key is held
      // down.
      on = (GetKeyState(VK_CAPITAL) & 1) != 0;
      id = kStringCapsLock;
      break;
    default:
      on = (GetKeyState(VK_NUMLOCK) & 1) != 0;
      id = kStringNumLock;
      break;
  }
  // An indicator that is off shows an empty pane.
  buffer.assign(kStringBufferSize, '\0');
  if (on) String_LoadBuffer(id, buffer.data(), static_cast<int>(buffer.size()));
  return buffer.data();
}

// The whole bar gets face, frames, texts and top lines. The other two parts redraw only the inside
// of one pane or of the key panes, and rely on the frames already being on screen.
void paint(HWND bar, HDC dc, PaintPart part, int only_pane) {
  StatusBarRec* rec = record_of(bar);
  if (!rec) return;
  const ClassValues& v = values();
  RECT client{};
  GetClientRect(bar, &client);
  const int top = client.bottom - v.height;
  const int bottom = client.bottom;
  HGDIOBJ old_font = v.font ? SelectObject(dc, v.font) : nullptr;
  // Starts below the two top lines, which are drawn at the end.
  if (part == PaintPart::kWhole) fill(dc, 0, top + 2 * v.c, client.right, bottom, kColorFace);
  if (part != PaintPart::kKeys) {
    for (int i = 0; i < rec->count; ++i) {
      if (part == PaintPart::kOnePane && i != only_pane) continue;
      const StatusPane& pane = rec->panes[i];
      const RECT r = pane_rect(pane.left, pane.width, top, bottom);
      if (part == PaintPart::kWhole) draw_pane_frame(dc, r);
      // The prompt covers pane 0 without touching its stored text, so that text returns once the
      // prompt ends.
      if (i == 0 && rec->prompting) {
        draw_pane_text(dc, r, rec->prompt, nullptr);
      } else {
        draw_pane_text(dc, r, pane.text, &pane);
      }
    }
  }
  if (part != PaintPart::kOnePane) {
    std::vector<char> buffer;
    for (int k = 0; k < 3; ++k) {
      if (!(rec->key_mask & (1 << k))) continue;
      const RECT r = pane_rect(rec->key_left[k], v.key_width[k], top, bottom);
      if (part == PaintPart::kWhole) draw_pane_frame(dc, r);
      draw_pane_text(dc, r, key_text(k, buffer), nullptr);
    }
  }
  if (part == PaintPart::kWhole) {
    fill(dc, 0, top, client.right, top + v.c, kColorTopOuter);
    fill(dc, 0, top + v.c, client.right, top + 2 * v.c,
         GvxDlg_Is3DOn() ? kColorTopInner : kColorFace);
  }
  if (old_font) SelectObject(dc, old_font);
}

// Paints part of the bar now, through a context of its own; the context goes back whether the
// painting ends or an error unwinds through here.
void paint_now(HWND bar, PaintPart part, int only_pane) {
  HDC dc = DC_Get(bar);
  struct Release {
    HDC* dc;
    HWND bar;
    ~Release() { DC_Release(dc, bar); }
  } release{&dc, bar};
  paint(bar, dc, part, only_pane);
}

// Painting now touches one pane; otherwise the whole bar is invalidated and drawn at the next
// WM_PAINT. FALSE skips the background erase, as the painting covers the bar itself.
void refresh(HWND bar, int pane, int now) {
  if (now) {
    paint_now(bar, PaintPart::kOnePane, pane);
  } else {
    InvalidateRect(bar, nullptr, FALSE);
  }
}

void list_bar(HWND bar) {
  for (HWND& slot : values().listed) {
    if (!slot) {
      slot = bar;
      return;
    }
  }
}

void unlist_bar(HWND bar) {
  for (HWND& slot : values().listed) {
    if (slot == bar) slot = nullptr;
  }
}

}  // namespace

void StatusBar_SetKeySource(const StatusBarKeySource* source) {
  // The callbacks are copied, so the caller's struct need not live on. Null restores the defaults:
  // no hook, insert mode.
  values().keys = source ? *source : StatusBarKeySource{};
}

// May run again, for instance after a settings change: the class is registered once, but metrics
// and font are renewed. When the bar is switched off, it returns before touching them.
void StatusBar_RegisterClass() {
  ClassValues& v = values();
  const char* options = Label(kLabelOptions);
  v.enabled = Ini_GetBool(options, Label(kLabelStatBar), 1) != 0;
  if (!v.enabled) return;
  if (!v.registered) {
    WNDCLASS wc{};
    wc.lpfnWndProc = StatusBar_WndProc;
    // Room for one pointer at offset 0, where the window keeps its record.
    wc.cbWndExtra = static_cast<int>(sizeof(std::intptr_t));
    wc.hInstance = Instance();
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = Label(kLabelStatusBarClass);
    // A class that outlived its last shutdown (a bar still open then) is registered already.
    WNDCLASS existing{};
    v.registered = RegisterClass(&wc) != 0 ||
                   GetClassInfo(Instance(), Label(kLabelStatusBarClass), &existing) != 0;
  }
  v.c = GetSystemMetrics(SM_CXBORDER);
  v.margin = 3 * v.c;
  v.gap = 8 * v.c;
  char face[LF_FACESIZE] = {};
  // The array starts zeroed and its last byte is never written, so a font name that is too long is
  // cut but still terminated.
  std::strncpy(face, Ini_GetString(options, Label(kLabelStatBarFont), Label(kLabelMsSansSerif)),
               sizeof face - 1);
  const int weight = Ini_GetInt(options, Label(kLabelStatBarFontWeight), FW_NORMAL);
  const int points = Ini_GetInt(options, Label(kLabelStatBarFontSize), 8);
  HDC screen = DC_Get(nullptr);
  struct Release {
    HDC* dc;
    ~Release() { DC_Release(dc, nullptr); }
  } release{&screen};
  // A negative height asks for the character height rather than the cell height: 8 points at 96
  // dpi give -11.
  const int height = -mul_div(points, GetDeviceCaps(screen, LOGPIXELSY), 72);
  Font_Delete(&v.font);
  v.font = Font_Create(height, 0, 0, 0, weight, 0, 0, 0, 0, 0, 0, 0, VARIABLE_PITCH, face);
  HGDIOBJ old = SelectObject(screen, v.font);
  TEXTMETRIC tm{};
  GetTextMetrics(screen, &tm);
  // The seven borders are what the rest takes: pane_rect leaves five outside the pane and the
  // frame uses two, so exactly one line of text fits inside.
  v.height = tm.tmHeight + tm.tmExternalLeading + 7 * v.c;
  const unsigned ids[3] = {kStringOverwrite, kStringCapsLock, kStringNumLock};
  // Needs the bar font still selected. Each key pane is sized for its own label, so its width is
  // the same whether the key is on or off.
  for (int k = 0; k < 3; ++k)
    v.key_width[k] = text_width(screen, String_Load(ids[k])) + 2 * v.margin;
  // The font has to leave the context before the context is released.
  SelectObject(screen, old);
  v.least_flexible = GetDeviceCaps(screen, HORZRES) / 6;
}

void StatusBar_FreeFont() {
  ClassValues& v = values();
  Font_Delete(&v.font);
  // Windows refuses this while a window of the class still exists. The flag is cleared anyway, and
  // StatusBar_RegisterClass then finds the class through GetClassInfo.
  if (v.registered) UnregisterClass(Label(kLabelStatusBarClass), Instance());
  v.registered = false;
}

// Null when the bar is switched off or the class is not registered; the other calls accept that
// null and do nothing. The new window has no size and is not visible: StatusBar_Layout places it,
// and showing it is left to the caller. Once created, the window owns the record and frees it in
// WM_DESTROY.
HWND StatusBar_Create(HWND parent, int key_mask, int pane_count, const std::int32_t* specs) {
  const ClassValues& v = values();
  if (!v.enabled || !v.registered) return nullptr;
  auto* rec = static_cast<StatusBarRec*>(Far_Alloc(sizeof(StatusBarRec), kErrStatusBarMemory));
  // Must come before fill_specs, which deletes any brush handle that is not null.
  std::memset(rec, 0, sizeof *rec);
  rec->size = static_cast<std::uint16_t>(sizeof(StatusBarRec));
  rec->magic = kStatusBarMagic;
  fill_specs(rec, key_mask, pane_count, specs);
  HWND bar = CreateWindowEx(0, Label(kLabelStatusBarClass), "", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0,
                            0, parent, nullptr, Instance(), rec);
  if (!bar) {
    void* block = rec;
    Far_Free(&block);
  }
  return bar;
}

HWND StatusBar_Create(HWND parent, int key_mask, std::initializer_list<std::int32_t> specs) {
  return StatusBar_Create(parent, key_mask, static_cast<int>(specs.size()), specs.begin());
}

// Replaces the whole arrangement: texts and colours of all panes are lost, so callers set them
// again afterwards. A prompt being shown stays.
void StatusBar_SetPanes(HWND bar, int key_mask, int pane_count, const std::int32_t* specs) {
  StatusBarRec* rec = record_of(bar);
  if (!rec) return;
  fill_specs(rec, key_mask, pane_count, specs);
  StatusBar_Layout(bar);
}

void StatusBar_SetPanes(HWND bar, int key_mask, std::initializer_list<std::int32_t> specs) {
  StatusBar_SetPanes(bar, key_mask, static_cast<int>(specs.size()), specs.begin());
}

// To be called whenever the parent's client area changes size, since the bar does not follow by
// itself.
void StatusBar_Layout(HWND bar) {
  StatusBarRec* rec = record_of(bar);
  if (!rec) return;
  const int height = values().height;
  RECT parent{};
  GetClientRect(GetParent(bar), &parent);
  // Moved without repainting, because the panes still have their old positions. The bar is
  // invalidated and updated only after place_panes.
  MoveWindow(bar, 0, parent.bottom - height, parent.right, height, FALSE);
  place_panes(rec, parent.right);
  InvalidateRect(bar, nullptr, TRUE);
  UpdateWindow(bar);
}

// A pane number out of range is ignored and null text counts as empty. During a prompt, new text
// for pane 0 is stored but stays hidden until the prompt ends.
void StatusBar_SetText(HWND bar, int pane, const char* text, int now) {
  StatusBarRec* rec = record_of(bar);
  if (!rec || pane < 0 || pane >= rec->count) return;
  char* kept = rec->panes[pane].text;
  std::strncpy(kept, text ? text : "", kStatusBarTextMax);
  // strncpy adds no terminator when the text fills the limit, so it is set here.
  kept[kStatusBarTextMax] = '\0';
  refresh(bar, pane, now);
}

void StatusBar_ClearText(HWND bar, int pane, int now) { StatusBar_SetText(bar, pane, "", now); }

void StatusBar_ClearAll(HWND bar, int now) {
  StatusBarRec* rec = record_of(bar);
  if (!rec) return;
  // Covers unused slots too, but not the prompt, which has its own buffer.
  for (StatusPane& pane : rec->panes) pane.text[0] = '\0';
  if (now) {
    paint_now(bar, PaintPart::kWhole, 0);
  } else {
    InvalidateRect(bar, nullptr, FALSE);
  }
}

void StatusBar_ShowPrompt(HWND bar, const char* text) {
  StatusBarRec* rec = record_of(bar);
  // The prompt borrows pane 0, so a bar without panes cannot show one.
  if (!rec || rec->count == 0) return;
  std::strncpy(rec->prompt, text ? text : "", kStatusBarTextMax);
  rec->prompt[kStatusBarTextMax] = '\0';
  rec->prompting = 1;
  // Painted at once, so it shows even if the caller handles no messages for a while.
  paint_now(bar, PaintPart::kOnePane, 0);
}

void StatusBar_EndPrompt(HWND bar) {
  StatusBarRec* rec = record_of(bar);
  if (!rec) return;
  rec->prompting = 0;
  rec->prompt[0] = '\0';
  InvalidateRect(bar, nullptr, FALSE);
}

void StatusBar_SetPaneBrush(HWND bar, int pane, int reset, int, COLORREF color, int now) {
  StatusBarRec* rec = record_of(bar);
  if (!rec || pane < 0 || pane >= rec->count) return;
  StatusPane& p = rec->panes[pane];
  // Releases the old brush first; with `reset` nonzero this is all that happens, and the standard
  // colours return.
  reset_colors(p);
  if (!reset) {
    p.default_colors = 0;
    p.back_color = color;
    p.brush = CreateSolidBrush(color);
  }
  refresh(bar, pane, now);
}

// The pixels a pane needs for the text, margins included, as for the key panes. Negated, a nonzero
// result can serve as a fixed pane spec. Zero means the bar is off, `enabled` is 0 or there is no
// font.
int StatusBar_MeasureText(int enabled, const char* text) {
  const ClassValues& v = values();
  if (!v.enabled || !enabled || !v.font) return 0;
  HDC screen = DC_Get(nullptr);
  HGDIOBJ old = SelectObject(screen, v.font);
  const int width = text_width(screen, text ? text : "") + 2 * v.margin;
  SelectObject(screen, old);
  DC_Release(&screen, nullptr);
  return width;
}

void StatusBar_RefreshAllKeys() {
  for (HWND bar : values().listed) {
    // Posted, not sent, so the caller returns at once and each bar repaints its keys when its
    // message is handled.
    if (bar) PostMessage(bar, kStatusBarMsgRefreshKeys, 0, 0);
  }
}

// Finds the pane under a screen point and fills in the balloon id and the pane's screen rectangle.
// On false the request is left unchanged. Points in the gaps between panes count as a miss.
bool StatusBar_BubbleQuery(HWND bar, int view_kind, BubbleRequest* request) {
  const StatusBarRec* rec = record_of(bar);
  if (!rec || !request) return false;
  if (!IsWindowEnabled(bar) || (GetParent(bar) && !IsWindowEnabled(GetParent(bar)))) return false;
  RECT window{};
  GetWindowRect(bar, &window);
  const POINT p{request->x, request->y};
  if (p.x < window.left || p.x >= window.right || p.y < window.top || p.y >= window.bottom) {
    return false;
  }
  int index = -1;
  int left = 0;
  int width = 0;
  int n = 0;
  for (int i = 0; i < rec->count && index < 0; ++i, ++n) {
    const int l = window.left + rec->panes[i].left;
    if (p.x >= l && p.x < l + rec->panes[i].width) {
      index = n;
      left = l;
      width = rec->panes[i].width;
    }
  }
  // Numbering continues after the text panes, and key panes that are not shown take no number:
  // with two text panes and only caps lock shown, caps lock is index 2.
  for (int k = 0; k < 3 && index < 0; ++k) {
    if (!(rec->key_mask & (1 << k))) continue;
    const int l = window.left + rec->key_left[k];
    if (p.x >= l && p.x < l + values().key_width[k]) {
      index = n;
      left = l;
      width = values().key_width[k];
    }
    ++n;
  }
  if (index < 0) return false;
  int group = 0;
  switch (view_kind) {
    case kViewKindFamilyPage:
      group = 100;
      break;
    case kViewKindAncestorTree:
      group = 200;
      break;
    case kViewKindDescendantTree:
      group = 300;
      break;
    case kViewKindOutlineDescendantTree:
      group = 400;
      break;
    case kViewKindKinshipReport:
      group = 500;
      break;
    case kViewKindCalendar:
      group = 600;
      break;
    case kViewKindFamilyGroupSheet:
      group = 700;
      break;
    case kViewKindCustomListReport:
      group = 800;
      break;
    case kViewKindLabelsAndCards:
      group = 900;
      break;
    case kViewKindScrapbook:
      group = 1000;
      break;
    case kViewKindArchiveCdViewer:
      group = 1100;
      break;
    case kViewKindBooksWindow:
      group = 1600;
      break;
    case kViewKindBookIndex:
      group = 1700;
      break;
    case kViewKindBookContents:
      group = 1800;
      break;
    case kViewKindKithseekReport:
      group = 1900;
      break;
    default:
      // These two tests rely on the view kinds between the bounds having consecutive ids, so a
      // kind inserted there takes on the group.
      if (view_kind >= kViewKindIndividualFacts && view_kind <= kViewKindMarriageNotes)
        group = 1400;
      if (view_kind >= kViewKindRegisterReport && view_kind <= kViewKindAhnentafelReport)
        group = 1500;
      break;
  }
  // Other view kinds have no balloon texts for the bar.
  if (group == 0) return false;
  const ClassValues& v = values();
  // Index 2 in the calendar gives 600 + 91 + 2 = 693. Indexes up to 8 keep the id within its
  // group's hundred.
  request->id = group + 91 + index;
  request->left = left;
  request->right = left + width;
  // The same vertical arithmetic as pane_rect; the two must change together.
  request->top = window.top + v.margin;
  request->bottom = window.bottom + v.c - v.margin;
  return true;
}

// Zero when the bar is switched off, so a parent can subtract it from its client height without a
// test.
int StatusBar_Height() { return values().enabled ? values().height : 0; }

const StatusBarRec* StatusBar_Record(HWND bar) { return record_of(bar); }

LRESULT StatusBar_WndProc(HWND bar, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE: {
      const auto* create = reinterpret_cast<const CREATESTRUCT*>(lparam);
      auto* rec = static_cast<StatusBarRec*>(create->lpCreateParams);
      rec->window = bar;
      // From here on record_of finds the record, and the public calls work on this bar.
      SetWindowLongPtr(bar, 0, reinterpret_cast<LONG_PTR>(rec));
      list_bar(bar);
      return 0;
    }
    case WM_DESTROY: {
      unlist_bar(bar);
      if (StatusBarRec* rec = record_of(bar)) {
        for (StatusPane& pane : rec->panes) reset_colors(pane);
        // Cleared before the record is freed, so a later call on this window gets null from
        // record_of and not a dangling pointer.
        SetWindowLongPtr(bar, 0, 0);
        void* block = rec;
        Far_Free(&block);
      }
      return 0;
    }
    case WM_PAINT: {
      // A context in wParam asks for the bar drawn there (printing, tests).
      if (wparam) {
        paint(bar, reinterpret_cast<HDC>(wparam), PaintPart::kWhole, 0);
        return 0;
      }
      PAINTSTRUCT ps{};
      // The local End object ends the paint even if an error unwinds; without that the area would
      // stay invalid and WM_PAINT would keep coming.
      HDC dc = DC_BeginPaint(bar, &ps);
      struct End {
        HWND bar;
        HDC* dc;
        PAINTSTRUCT* ps;
        ~End() { DC_EndPaint(dc, bar, ps); }
      } end{bar, &dc, &ps};
      paint(bar, dc, PaintPart::kWhole, 0);
      return 0;
    }
    case kStatusBarMsgRefreshKeys:
      // Only the insides of the key panes are redrawn, so toggling a key does not make the text
      // panes flicker.
      paint_now(bar, PaintPart::kKeys, 0);
      return 0;
    default:
      break;
  }
  return DefWindowProc(bar, message, wparam, lparam);
}
