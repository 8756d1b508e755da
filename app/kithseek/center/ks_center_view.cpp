// The Kithseek Center's record, page layout and drawing, and its window procedure: the button
// under the mouse highlighted and described, a click starting it.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/kithseek/center/ks_center.h"
#include "app/kithseek/search/ks_search.h"
#include "app/kithseek/view/ks_report_view.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/views/draw/center_look.h"
#include "app/views/window/view_coords.h"
#include "app/store/transaction.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_messages.h"
#include "app/views/window/view_window.h"
#include "platform/win/cursor.h"
#include "platform/win/dc.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/pen_brush.h"
#include "platform/win/window.h"
#include "wrapper/g32.h"
#include "wrapper/string_res.h"

namespace {

// The page: 7.5 by 5.25 inches, narrower when the printer's body is.
constexpr std::int32_t kPageWidth = 18000;
constexpr std::int32_t kPageHeight = 12600;
// Five inches. build() clamps a narrower printer body up to this width, so the two columns keep
// room for their texts.
constexpr std::int32_t kNarrowest = 12000;

// A button's face and the report's text; the rest is the centers' look (center_look.h).
constexpr COLORREF kButtonFill = RGB(255, 255, 255);
constexpr COLORREF kText = RGB(0, 0, 0);

// Font heights in the views' units (1/2400 inch): 28, 16, 14 and 12 pixels of a 96-dpi screen.
constexpr std::int32_t kTitleFont = 700;
constexpr std::int32_t kHeadingFont = 400;
constexpr std::int32_t kBodyFont = 350;
constexpr std::int32_t kNoteFont = 300;

constexpr std::int32_t kMargin = 300;
constexpr std::int32_t kShadowStep = 100;
constexpr std::int32_t kPad = 240;
// Five buttons have to fit the panel. The first starts at 2000 + 240 + 400 + 240 = 2880 and each
// takes 1250 + 120, so the fifth runs from 8360 to 9610, just above the panel's bottom at 9700.
// Inside a button, a one-line label and note end 160 + 480 + 360 = 1000 units down. Recheck both
// sums when changing heights, gaps or fonts.
constexpr std::int32_t kButtonHeight = 1250;
constexpr std::int32_t kButtonGap = 120;

// Set while the window paints itself: paper and PDF show no highlight and no hint.
bool g_painting = false;

// Valid only while head is the first member of KsCenterView, so that both pointers name the same
// address.
KsCenterView* record_of(ViewState* v) { return reinterpret_cast<KsCenterView*>(v); }

// KsCenterView_Init writes this size and tag; a record without them is not treated as a center's.
bool is_record(const KsCenterView* r) {
  return r->size == sizeof(KsCenterView) && r->tag[0] == 'K' && r->tag[1] == 'C';
}

HWND frame_of(const KsCenterView* r) { return r->owner != nullptr ? r->owner->owner : nullptr; }

// ---- Layout.

struct Layout {
  RECT title, report, panel, description;
};

// Columns follow the width while the upper bands stand at fixed heights. At the full width of
// 18000 the report spans 600 to 8850 and the button panel 9150 to 17400, leaving a gutter of one
// margin; the description ends one margin above the page's bottom, at 12300.
Layout layout_of(const KsCenterView* r) {
  const std::int32_t w = r->width;
  Layout l;
  l.title = RECT{kMargin, kMargin, w - kMargin, 1500};
  const std::int32_t middle = w / 2;
  l.report = RECT{2 * kMargin, 2000, middle - kMargin / 2, 9700};
  l.panel = RECT{middle + kMargin / 2, 2000, w - 2 * kMargin, 9700};
  l.description = RECT{2 * kMargin, 10100, w - 2 * kMargin, r->height - kMargin};
  return l;
}

// Needs width, height and facts already set. A button that is not offered gets an all-zero box and
// takes no room in the stack; drawing, hit testing, Tab and KsCenter_Press all recognise it by its
// right edge not lying beyond its left.
void place_buttons(KsCenterView* r) {
  const Layout l = layout_of(r);
  std::int32_t top = l.panel.top + kPad + kHeadingFont + kPad;
  for (int b = 0; b < kKsCenterButtons; ++b) {
    if (b == kKsCenterCdIndex && !r->facts.cdIndex) {
      r->buttons[b] = RECT{};
      continue;
    }
    r->buttons[b] = RECT{l.panel.left + kPad, top, l.panel.right - kPad, top + kButtonHeight};
    top += kButtonHeight + kButtonGap;
  }
}

// ---- Drawing.

void fill(G32Device* dc, const RECT& r, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  G32_FillRect(dc, &r, brush);
  DeleteObject(brush);
}

void frame_rect(G32Device* dc, const RECT& r, COLORREF color) {
  G32Pen* pen = G32_CreatePen(PS_SOLID, 24, color);
  G32Pen* old = G32_SelectPen(dc, pen);
  // The first corner is repeated because a polyline does not close itself.
  const POINT points[5] = {
      {r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}, {r.left, r.top}};
  G32_Polyline(dc, points, 5);
  // The old pen goes back first: a pen must not be deleted while it is selected.
  G32_SelectPen(dc, old);
  G32_DeletePen(pen);
}

// A panel as the publishing center's backdrop draws them: a shadow below and right, an edge.
void panel(G32Device* dc, const RECT& r, COLORREF color) {
  // The shadow is painted before the face, which then covers all of it but the strip at the right
  // and bottom.
  fill(dc,
       RECT{r.left + kShadowStep, r.top + kShadowStep, r.right + kShadowStep,
            r.bottom + kShadowStep},
       kCenterShadow);
  fill(dc, r, color);
  frame_rect(dc, r, kCenterEdge);
}

// Keeps a font selected into the device for as long as the object lives. The destructor puts the
// former font back before deleting its own, since a selected font must not be deleted; nested
// objects on one device must therefore end in reverse order, as scopes do.
class Font {
 public:
  Font(G32Device* dc, std::int32_t height, bool bold) : dc_(dc) {
    LOGFONT font{};
    // A negative height asks for the character height; a positive one would be taken as the cell
    // height, which includes internal leading.
    font.lfHeight = -height;
    font.lfWeight = bold ? 700 : 400;
    std::strcpy(font.lfFaceName, "Arial");
    font_ = G32_CreateFontIndirect(&font);
    old_ = G32_SelectFont(dc_, font_);
  }
  ~Font() {
    G32_SelectFont(dc_, old_);
    G32_DeleteFont(font_);
  }
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

 private:
  G32Device* dc_;
  G32Font* font_;
  G32Font* old_;
};

std::int32_t text_width(G32Device* dc, const std::string& text) {
  SIZE size{};
  G32_GetTextExtentPoint(dc, text.c_str(), static_cast<int>(text.size()), &size);
  return size.cx;
}

// The text broken at blanks into lines of the width (a word longer than a line stands alone).
std::vector<std::string> wrap(G32Device* dc, const std::string& text, std::int32_t width) {
  // Widths are measured with whatever font is selected, so the caller must select the drawing font
  // first. Words are added one at a time, and a line is closed when the next word would overrun
  // it. Empty text gives no lines.
  std::vector<std::string> lines;
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(at, end - at);
    const std::string longer = line.empty() ? word : line + " " + word;
    if (!line.empty() && text_width(dc, longer) > width) {
      lines.push_back(line);
      line = word;
    } else {
      line = longer;
    }
    // Steps over the blank. After the last word this is one past the text's size, which ends the
    // loop.
    at = end + 1;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Draws the text wrapped into the width from (x, y); answers the y below it.
std::int32_t draw_text(G32Device* dc, std::int32_t x, std::int32_t y, std::int32_t width,
                       const std::string& text, std::int32_t height, bool bold, COLORREF color) {
  // Must come before wrap(), which measures in the selected font.
  Font font(dc, height, bold);
  SetTextColor(G32_HDC(dc), color);
  // Lines are spaced at 1.2 times the font height, multiplied before dividing to stay in whole
  // units: 350 gives 420.
  const std::int32_t step = height * 6 / 5;
  for (const std::string& line : wrap(dc, text, width)) {
    G32_ExtTextOut(dc, x, y, 0, nullptr, line.c_str(), static_cast<int>(line.size()), nullptr);
    y += step;
  }
  return y;
}

// Serves screen and paper alike, from the facts and button boxes the last build() left in the
// record; nothing is laid out anew here. Painting goes from back to front, so the sky has to come
// first and each panel before its texts.
void draw_page(KsCenterView* r) {
  G32Device* dc = r->head.dc;
  const Layout l = layout_of(r);
  const bool screen = g_painting;
  SetBkMode(G32_HDC(dc), TRANSPARENT);
  fill(dc, RECT{0, 0, r->width, r->height}, kCenterSky);
  panel(dc, l.title, kCenterTitleBand);
  draw_text(dc, l.title.left + 2 * kPad, l.title.top + 2 * kPad, l.title.right - l.title.left,
            String_Load(kStrKsCenterTitle), kTitleFont, true, kCenterNavy);
  fill(dc, RECT{2 * kMargin, 1650, r->width - 2 * kMargin, 1720}, kCenterGold);

  panel(dc, l.report, kCenterPanel);
  const std::int32_t inner = l.report.right - l.report.left - 2 * kPad;
  std::int32_t y = l.report.top + kPad;
  y = draw_text(dc, l.report.left + kPad, y, inner, String_Load(kStrKsCenterReportHeading),
                kHeadingFont, true, kCenterNavy);
  y += kPad;
  FamilyFile* file = r->owner != nullptr ? r->owner->file : nullptr;
  bool first = true;
  for (const std::string& line : KsCenter_ReportLines(file, r->facts)) {
    // Only the first line, the report's state, is bold. The extra half pad separates one fact from
    // the next, while the wrapped lines of a single fact stay closer together.
    y = draw_text(dc, l.report.left + kPad, y, inner, line, kBodyFont, first, kText) + kPad / 2;
    first = false;
  }

  panel(dc, l.panel, kCenterPanel);
  draw_text(dc, l.panel.left + kPad, l.panel.top + kPad, l.panel.right - l.panel.left - 2 * kPad,
            String_Load(kStrKsCenterButtonsHeading), kHeadingFont, true, kCenterNavy);
  for (int b = 0; b < kKsCenterButtons; ++b) {
    const RECT& box = r->buttons[b];
    if (box.right <= box.left) continue;
    const bool hot = screen && r->hot == b;
    panel(dc, box, kButtonFill);
    const std::int32_t width = box.right - box.left - 2 * kPad;
    // The note starts where the label ended, so a label that wraps pushes its note down instead of
    // being overprinted.
    const std::int32_t below =
        draw_text(dc, box.left + kPad, box.top + kPad / 2 + 40, width,
                  String_Load(kStrKsCenterButtonFirst + static_cast<unsigned>(b)), kHeadingFont,
                  true, hot ? kCenterHighlight : kCenterNavy);
    const std::string note = KsCenter_ButtonNote(r->facts, b);
    if (!note.empty()) draw_text(dc, box.left + kPad, below, width, note, kNoteFont, false, kText);
  }

  panel(dc, l.description, kCenterPanel);
  // The screen describes the button under the mouse; paper says when the page was printed.
  std::string description;
  if (screen) {
    // Relies on the description texts being numbered in button order: button 2, the report, takes
    // 5246 + 2 = 5248.
    description = r->hot >= 0
                      ? String_Load(kStrKsCenterDescriptionFirst + static_cast<unsigned>(r->hot))
                      : String_Load(kStrKsCenterHint);
  } else {
    description = String_Load(kStrKsCenterPrinted);
  }
  draw_text(dc, l.description.left + kPad, l.description.top + kPad,
            l.description.right - l.description.left - 2 * kPad, description, kBodyFont, false,
            kText);
}

// ---- Building and input.

void build(HWND window, KsCenterView* r) {
  ViewState* v = &r->head;
  // The order matters: the facts decide whether the CD index is offered, and width and height fix
  // the columns, so both must be known before the buttons are placed.
  r->facts = KsCenter_ReadFacts(r->owner);
  r->width = kPageWidth;
  // A body width of 0 leaves the full page width. Otherwise 15000 is used as it is, 9000 is raised
  // to 12000 and 20000 is cut to 18000.
  if (v->bodyWidth != 0) {
    r->width =
        std::clamp<std::int32_t>(static_cast<std::int32_t>(v->bodyWidth), kNarrowest, kPageWidth);
  }
  r->height = kPageHeight;
  place_buttons(r);
  // A rebuild can withdraw the highlighted button, as when the CD-ROM drive is gone; the highlight
  // is then dropped so that Enter and the description do not refer to it. The first comparison
  // also keeps the index inside the array.
  if (r->hot >= kKsCenterButtons || (r->hot >= 0 && r->buttons[r->hot].right == 0)) r->hot = -1;
  View_SetExtent(window, static_cast<std::uint32_t>(r->width),
                 static_cast<std::uint32_t>(r->height));
  View_Layout(window, false, v->zoom);
}

int button_under(HWND window, const KsCenterView* r, LPARAM lparam) {
  // The boxes are in page units and the mouse reports device pixels, so the point is converted
  // before the hit test.
  ViewPoint p{};
  View_DPtoLP(window, &p, GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
  return KsCenter_ButtonAt(r, p.x, p.y);
}

void set_hot(HWND window, KsCenterView* r, int hot) {
  // Mouse moves arrive in a stream; without this each one would repaint the window.
  if (hot == r->hot) return;
  r->hot = hot;
  // The whole window is redrawn because the description changes along with the two buttons. No
  // erase is asked for, as draw_page fills the page itself.
  InvalidateRect(window, nullptr, FALSE);
}

// Tab and Shift+Tab step the highlight over the buttons the page offers, round.
void step_hot(HWND window, KsCenterView* r, int direction) {
  int b = r->hot;
  for (int tried = 0; tried < kKsCenterButtons; ++tried) {
    // Without a highlight, Tab begins at the first button and Shift+Tab at the last. Adding the
    // count keeps the remainder from going negative: back from 0 is (0 - 1 + 5) % 5 = 4. If button
    // 4 is not offered, Tab from 3 tries 4, finds its box empty and goes on to 0.
    b = b < 0 ? (direction > 0 ? 0 : kKsCenterButtons - 1)
              : (b + direction + kKsCenterButtons) % kKsCenterButtons;
    if (r->buttons[b].right > r->buttons[b].left) {
      set_hot(window, r, b);
      return;
    }
  }
}

LRESULT center_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  KsCenterView* r = KsCenterView_Record(window);
  if (r == nullptr) return View_SafeDispatch(window, message, wparam, lparam);
  switch (message) {
    case kMsgViewRebuild:
    case kMsgViewIndChanged:
      build(window, r);
      return 0;
    case kMsgViewDrawBody:
      draw_page(r);
      return 0;
    // Answers the string's id as of the last build; the report is not read again here.
    case kMsgViewStateText:
      return static_cast<LRESULT>(r->facts.stateText);
    case WM_PAINT: {
      // The body is drawn while the common handler runs, so the flag has to surround that call and
      // be cleared afterwards, or a later print would show the highlight.
      g_painting = true;
      const LRESULT result = View_SafeDispatch(window, message, wparam, lparam);
      g_painting = false;
      return result;
    }
    case WM_MOUSEMOVE:
      set_hot(window, r, button_under(window, r, lparam));
      break;
    case WM_SETCURSOR:
      // Returning 1 keeps the cursor set here; in the other case the common handler chooses it.
      if (r->hot >= 0 && r->finger != nullptr) {
        SetCursor(r->finger);
        return 1;
      }
      break;
    case WM_KEYDOWN:
      if (wparam == VK_TAB) {
        step_hot(window, r, (GetKeyState(VK_SHIFT) & 0x8000) != 0 ? -1 : 1);
        return 0;
      }
      if (wparam == VK_RETURN && r->hot >= 0) {
        // The view may be gone once the button has run.
        KsCenter_Press(r, r->hot);
        return 0;
      }
      break;
    case WM_LBUTTONUP: {
      // The point is tested afresh instead of using hot, which Tab may have moved to a button away
      // from the mouse.
      const int button = button_under(window, r, lparam);
      if (button >= 0) {
        // The view may be gone once the button has run.
        KsCenter_Press(r, button);
        return 0;
      }
      break;
    }
    default:
      break;
  }
  return View_SafeDispatch(window, message, wparam, lparam);
}

void fill_record(ViewState* record, FrameDoc* owner, int kind) {
  KsCenterView_Init(record_of(record), owner, kind);
}

HWND create(ViewState* record, int kind, int) { return KsCenterView_Create(record, kind); }

}  // namespace

void KsCenterView_Init(KsCenterView* r, FrameDoc* owner, int kind) {
  // Clears everything first, so it must precede View_InitState. The empty boxes make every hit
  // test miss until the first build, and hot needs its explicit -1 because 0 is the CD search
  // button.
  std::memset(static_cast<void*>(r), 0, sizeof *r);
  r->size = sizeof *r;
  r->tag[0] = 'K';
  r->tag[1] = 'C';
  r->owner = owner;
  r->hot = -1;
  View_InitState(&r->head, static_cast<std::uint16_t>(kind), owner);
}

HWND KsCenterView_Create(ViewState* record, int kind) {
  KsCenterView* r = record_of(record);
  if (!is_record(r)) return nullptr;
  r->head.kind = static_cast<std::uint16_t>(kind);
  // Looked up from the kind, which therefore has to be stored first.
  r->head.styleSetIndex = View_KindToStyleSet(r->head.kind);
  r->head.pageMode = 0;
  r->hot = -1;
  r->finger = Center_FingerCursor();
  // Format > Family Tree Templates (308), Maximum Width (312) and Background (276) have nothing
  // to change on the page.
  constexpr std::uint32_t kTemplates = 0x1, kMaxWidth = 0x4, kBackground = 0x40;
  r->head.cmdFlags[3] &= ~(kTemplates | kMaxWidth | kBackground);
  return View_CreateWindow(&r->head, center_proc);
}

KsCenterView* KsCenterView_Record(HWND window) {
  ViewState* view = View_GetState(window);
  // The kind is checked before the cast, since another kind's record need not be large enough to
  // hold a size and tag to read.
  if (view == nullptr || view->kind != kViewKindKithseekCenter) return nullptr;
  KsCenterView* r = record_of(view);
  return is_record(r) ? r : nullptr;
}

bool KsCenterView_Register() {
  ViewKindRoutines routines;
  // Must be the whole record's size, because KsCenterView_Init clears that many bytes.
  routines.recordSize = sizeof(KsCenterView);
  routines.fill = fill_record;
  routines.create = create;
  return View_RegisterKind(kViewKindKithseekCenter, routines);
}

void KsCenterView_Unregister() { View_UnregisterKind(kViewKindKithseekCenter); }

int KsCenter_ButtonAt(const KsCenterView* r, std::int32_t x, std::int32_t y) {
  for (int b = 0; b < kKsCenterButtons; ++b) {
    const RECT& box = r->buttons[b];
    // Right and bottom edges are outside. At full width the first button covers y 2880 to 4129 and
    // the second starts at 4250, so a point between them hits neither.
    if (box.right > box.left && x >= box.left && x < box.right && y >= box.top && y < box.bottom) {
      return b;
    }
  }
  return -1;
}

void KsCenter_Press(KsCenterView* r, int button) {
  HWND frame = frame_of(r);
  if (frame == nullptr || button < 0 || button >= kKsCenterButtons) return;
  if (r->buttons[button].right <= r->buttons[button].left) return;
  switch (button) {
    case kKsCenterSearchCd:
    case kKsCenterSearchOnline: {
      const int method = button == kKsCenterSearchCd ? kKsMethodCd : kKsMethodOnline;
      // Kept before the search runs, so that a cancelled search can check the window without first
      // reading a record that may be gone.
      HWND window = r->head.hwnd;
      FamilyFile* file = r->owner != nullptr ? r->owner->file : nullptr;
      if (KsSearch_Run(frame, r->owner, method) != 0) {
        // The report is shown inside the search's step (a new view begins a step of its own),
        // so that Edit > Undo in it takes the whole search back.
        if (file != nullptr) DB_SetNoUndo(file, 1);
        // The lines the report view kept at its last switch show the report before the search.
        if (std::vector<std::uint8_t>* lines =
                KsReportView_SavedLines(r->owner, kViewKindKithseekReport)) {
          lines->clear();
        }
        // Sent, not posted: the switch to the report must be finished before the flag is taken
        // back below. It may also destroy this view, so the record is not touched afterwards.
        SendMessage(frame, WM_COMMAND, kKsCenterCmdReport, 0);
        if (file != nullptr) DB_SetNoUndo(file, 0);
        return;
      }
      // Nothing was searched, or the search was cancelled: the page shows the report as it is,
      // if it is still shown.
      if (!IsWindow(window) || KsCenterView_Record(window) != r) return;
      View_Rebuild(&r->head);
      InvalidateRect(window, nullptr, FALSE);
      return;
    }
    case kKsCenterReport:
      SendMessage(frame, WM_COMMAND, kKsCenterCmdReport, 0);
      return;
    case kKsCenterJournal:
      SendMessage(frame, WM_COMMAND, kKsCenterCmdJournal, 0);
      return;
    case kKsCenterCdIndex:
      SendMessage(frame, WM_COMMAND, kKsCenterCmdCdIndex, 0);
      return;
    default:
      return;
  }
}
