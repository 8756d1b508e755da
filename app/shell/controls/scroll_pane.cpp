/*
 * Provides a pair of scroll bars as child windows that report to an owner window. Each bar window
 * holds a standard scroll bar and two page buttons, and keeps the true position, range and page in
 * a record in its slot 0; the standard bar shows only a possibly reduced image of them. Scroll
 * messages and button clicks go to the owner, which answers by setting the position here. Setting
 * a range decides whether a bar is needed, ScrollPane_Layout then places the windows by that, and
 * ScrollPane_Update shows or hides them.
 */
#include "app/shell/controls/scroll_pane.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "app/shell/controls/bm_button.h"
#include "app/shell/controls/gvx_window.h"
#include "platform/win/cursor.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/scroll_bar.h"
#include "platform/win/sys_color.h"
#include "platform/win/system_metrics.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/memory.h"
#include "wrapper/window_wrappers.h"

namespace {

constexpr int kLabelScrollBarClass = 18;
constexpr int kLabelScrollBarControl = 46;
constexpr int kLabelBmButton = 24;
// The page buttons' pictures: up and down for the vertical bar, left and right for the other.
constexpr int kLabelPageUp = 81;
constexpr int kLabelPageDown = 82;
constexpr int kLabelPageLeft = 83;
constexpr int kLabelPageRight = 84;

constexpr int kBarWindowBytes = 2 * static_cast<int>(sizeof(void*));

// What a bar window is created with.
struct BarCreate {
  HWND owner;
  int vertical;
};

ScrollBarRecord* record_of(HWND window) {
  if (window == nullptr) return nullptr;
  auto* rec = reinterpret_cast<ScrollBarRecord*>(GetWindowLongPtr(window, 0));
  return rec != nullptr && rec->tag == kScrollBarTag ? rec : nullptr;
}

// A nonzero bar means the vertical one, which agrees with SB_VERT being 1 and SB_HORZ being 0.
HWND bar_window(const ScrollPane* pane, int bar) {
  if (pane == nullptr) return nullptr;
  return bar != 0 ? pane->verticalBar : pane->horizontalBar;
}

// Answers null for a null pane and also for a bar already destroyed along with its parent, since
// its window slot can no longer be read. The getters then answer 0 and the setters do nothing.
ScrollBarRecord* bar_record(const ScrollPane* pane, int bar) {
  return record_of(bar_window(pane, bar));
}

// Raised to the minimum, then lowered to the maximum: with an inverted range the maximum wins.
int clamp_to(int value, int minimum, int maximum) {
  // For example, 5 in the inverted range 10 to 0 is first raised to 10 and then lowered to 0.
  if (value < minimum) value = minimum;
  if (value > maximum) value = maximum;
  return value;
}

int to_int(std::int64_t value) {
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// The record keeps the exact position and only the derived thumb goes to the bar. The zeros stand
// for the range and page, whose flags are not passed.
void show_thumb(ScrollBarRecord* rec) {
  const int thumb = ScrollPane_ThumbFromPos(rec->position, rec->minimum, rec->maximum, rec->page);
  GVX_SetScrollInfo(rec->bar, SB_CTL, thumb, 0, 0, 0, kScrollSetPosition, TRUE);
}

// The button is made with no size and gets its place in ScrollPane_Layout. Its id is also the
// scroll code that ScrollBar_WndProc sends to the owner, so the ids cannot be chosen freely.
HWND make_button(HWND window, int label, int id) {
  HWND button = CreateWindowEx(
      0, Label(kLabelBmButton), Label(label),
      WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | kBmsAutoRepeat | kBmsNoFocus, 0, 0, 0, 0, window,
      reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)), Instance(), nullptr);
  if (button == nullptr) ErrorLongJmp(kErrCreateWindow);
  return button;
}

LRESULT on_create(HWND window, const CREATESTRUCT* create) {
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    // The parameters live on the stack of ScrollPane_Create. WM_CREATE runs inside CreateWindowEx,
    // so they are still valid here, but their values must be copied and the pointer not kept.
    const auto* params = static_cast<const BarCreate*>(create->lpCreateParams);
    auto* rec =
        static_cast<ScrollBarRecord*>(Far_Alloc(sizeof(ScrollBarRecord), kErrScrollPaneMemory));
    *rec = {};
    rec->size = static_cast<std::uint16_t>(sizeof(ScrollBarRecord));
    rec->tag = kScrollBarTag;
    rec->window = window;
    rec->owner = params != nullptr ? params->owner : nullptr;
    rec->vertical = params != nullptr && params->vertical != 0 ? 1 : 0;
    // Stored before the children are made, so that on_destroy can find the record and release the
    // finished children if a later one fails.
    SetWindowLongPtr(window, 0, reinterpret_cast<LONG_PTR>(rec));
    const DWORD direction = rec->vertical ? SBS_VERT : SBS_HORZ;
    rec->bar = CreateWindowEx(0, Label(kLabelScrollBarControl), "",
                              WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | direction, 0, 0, 0, 0,
                              window, nullptr, Instance(), nullptr);
    if (rec->bar == nullptr) ErrorLongJmp(kErrCreateWindow);
    rec->prevButton =
        make_button(window, rec->vertical ? kLabelPageUp : kLabelPageLeft, kScrollPrevPage);
    rec->nextButton =
        make_button(window, rec->vertical ? kLabelPageDown : kLabelPageRight, kScrollNextPage);
  });
  // A failed creation frees what it made when the window's WM_DESTROY comes.
  return code != 0 ? -1 : 0;
}

void on_destroy(HWND window) {
  auto* rec = reinterpret_cast<ScrollBarRecord*>(GetWindowLongPtr(window, 0));
  if (rec == nullptr) return;
  for (HWND* child : {&rec->bar, &rec->prevButton, &rec->nextButton}) {
    if (*child != nullptr && IsWindow(*child)) DestroyWindow(*child);
    *child = nullptr;
  }
  // Emptied before the block is freed, so that later calls through record_of see a bar without a
  // record.
  SetWindowLongPtr(window, 0, 0);
  void* block = rec;
  Far_Free(&block);
}

void place(HWND window, int x, int y, int width, int height) {
  if (window != nullptr) MoveWindow(window, x, y, width, height, TRUE);
}

}  // namespace

// ---- The scale ----

int ScrollPane_ThumbFromPos(int position, int minimum, int maximum, int page) {
  int thumb = GVX_ConvertScrollPosToProportional(position, maximum - minimum, page);
  // The divisor is a whole number and must not be 0, so kScrollDirectMaximum must not fall below
  // kScrollThumbScale - 1. The divisions drop remainders, so a position turned into a thumb and
  // back may differ a little; this is why the position is kept in the record and not read back
  // from the bar.
  if (maximum > kScrollDirectMaximum) thumb = (thumb - minimum) / (maximum / kScrollThumbScale);
  return thumb;
}

int ScrollPane_PosFromThumbValue(int thumb, int minimum, int maximum, int page) {
  std::int64_t t = thumb;
  if (maximum > kScrollDirectMaximum) {
    // The quotient test finds products beyond the int range before multiplying. With a maximum of
    // 1,000,000 on the reduced scale, INT_MAX / maximum is 2147, so a thumb of 3000 takes the
    // floating-point path. Both paths cut the fraction off.
    if (t > INT_MAX / maximum) {
      t = static_cast<std::int64_t>(
          std::trunc(static_cast<double>(t) * maximum / kScrollThumbScale));
    } else {
      t = t * maximum / kScrollThumbScale;
    }
    t += minimum;
  }
  // The scaled value may exceed an int, so to_int holds it at the limit instead of letting it wrap
  // to the other sign.
  const int position = GVX_ConvertScrollPosFromProportional(to_int(t), maximum - minimum, page);
  // A thumb dragged to the standard bar's far end may stand for a little more than the range.
  return clamp_to(position, minimum, maximum);
}

void ScrollPane_BarRange(int minimum, int maximum, int* bar_minimum, int* bar_maximum) {
  // The maximum alone picks the scale, not the width of the range. The same test stands in both
  // thumb conversions and in ScrollPane_BarPage; all must agree, or the thumb would be given on
  // another scale than the bar's range.
  if (maximum <= kScrollDirectMaximum) {
    *bar_minimum = minimum;
    *bar_maximum = maximum;
  } else {
    *bar_minimum = 0;
    *bar_maximum = kScrollThumbScale;
  }
}

int ScrollPane_BarPage(int page, int minimum, int maximum) {
  if (maximum <= kScrollDirectMaximum) return page;
  // An empty range has nothing to page through: its bar is not needed.
  const std::int64_t width = static_cast<std::int64_t>(maximum) - minimum;
  if (width <= 0) return 0;
  // The page keeps its share of the range: a page of 5,000 in a width of 50,000 becomes a tenth of
  // kScrollThumbScale. The product is formed in 64 bits because it can exceed an int.
  return to_int(static_cast<std::int64_t>(page) * kScrollThumbScale / width);
}

// ---- The class ----

void ScrollPane_Register() {
  WNDCLASS wc{};
  wc.style = 0;
  wc.lpfnWndProc = ScrollBar_WndProc;
  wc.cbWndExtra = kBarWindowBytes;
  wc.hInstance = Instance();
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  // Windows takes a system color as a class brush only as its index plus one. COLOR_SCROLLBAR is
  // 0, so without the addition this would be a null brush and the background would not be erased.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_SCROLLBAR + 1));
  wc.lpszClassName = Label(kLabelScrollBarClass);
  Class_Register(&wc);
}

// Windows refuses to unregister a class that still has windows, so the panes must be destroyed
// first.
void ScrollPane_Unregister() { UnregisterClass(Label(kLabelScrollBarClass), Instance()); }

LRESULT ScrollBar_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      return on_create(window, reinterpret_cast<const CREATESTRUCT*>(lparam));
    case WM_DESTROY:
      on_destroy(window);
      return 0;
    case WM_HSCROLL:
    case WM_VSCROLL: {
      // The owner sees the message as from its own window scroll bar.
      ScrollBarRecord* rec = record_of(window);
      if (rec != nullptr && reinterpret_cast<HWND>(lparam) == rec->bar && rec->owner != nullptr) {
        // wParam passes unchanged, so a thumb position in it is on the bar's scale;
        // ScrollPane_PosFromThumb turns it into a position.
        SendMessage(rec->owner, message, wparam, 0);
      }
      return 0;
    }
    case WM_COMMAND: {
      ScrollBarRecord* rec = record_of(window);
      const int id = LOWORD(wparam);
      if (rec == nullptr || rec->owner == nullptr ||
          (id != kScrollNextPage && id != kScrollPrevPage)) {
        return 0;
      }
      const UINT scroll = rec->vertical ? WM_VSCROLL : WM_HSCROLL;
      // Copied out of the record because the owner may destroy the pane while it handles the first
      // message, which frees the record before the second is sent.
      HWND owner = rec->owner;
      SendMessage(owner, scroll, static_cast<WPARAM>(id), 0);
      SendMessage(owner, scroll, SB_ENDSCROLL, 0);
      return 0;
    }
    default:
      return DefWindowProc(window, message, wparam, lparam);
  }
}

// ---- The pane ----

ScrollPane* ScrollPane_Create(HWND parent, HWND owner) {
  auto* pane = static_cast<ScrollPane*>(Far_Alloc(sizeof(ScrollPane), kErrScrollPaneMemory));
  *pane = {static_cast<std::uint16_t>(sizeof(ScrollPane)), kScrollBarTag, nullptr, nullptr};
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    // The bars are created without WS_VISIBLE and without size, so nothing shows until the pane
    // has been given a range, laid out and updated.
    for (int vertical : {1, 0}) {
      BarCreate params{owner, vertical};
      HWND bar = CreateWindowEx(0, Label(kLabelScrollBarClass), "", WS_CHILD | WS_CLIPSIBLINGS, 0,
                                0, 0, 0, parent, nullptr, Instance(), &params);
      if (bar == nullptr) ErrorLongJmp(ErrorGet() != 0 ? ErrorGet() : kErrCreateWindow);
      (vertical ? pane->verticalBar : pane->horizontalBar) = bar;
    }
  });
  if (code != 0) {
    // Releases the bar that was made, if any, before the error goes on to the caller, who gets no
    // pane to destroy.
    ScrollPane_Destroy(&pane);
    ErrorLongJmp(code);
  }
  return pane;
}

void ScrollPane_Destroy(ScrollPane** pane) {
  if (pane == nullptr || *pane == nullptr) return;
  ScrollPane* p = *pane;
  *pane = nullptr;
  for (HWND bar : {p->verticalBar, p->horizontalBar}) {
    // When the parent window went first, it took the bars with it, and only the pane's own block
    // is left to free.
    if (bar != nullptr && IsWindow(bar)) DestroyWindow(bar);
  }
  void* block = p;
  Far_Free(&block);
}

int ScrollPane_GetPos(const ScrollPane* pane, int bar) {
  const ScrollBarRecord* rec = bar_record(pane, bar);
  return rec != nullptr ? rec->position : 0;
}

void ScrollPane_SetPos(ScrollPane* pane, int position, int bar) {
  ScrollBarRecord* rec = bar_record(pane, bar);
  if (rec == nullptr) return;
  rec->position = clamp_to(position, rec->minimum, rec->maximum);
  show_thumb(rec);
}

int ScrollPane_PosFromThumb(const ScrollPane* pane, int thumb, int bar) {
  const ScrollBarRecord* rec = bar_record(pane, bar);
  if (rec == nullptr) return 0;
  return ScrollPane_PosFromThumbValue(thumb, rec->minimum, rec->maximum, rec->page);
}

void ScrollPane_GetRange(const ScrollPane* pane, int* minimum, int* maximum, int bar) {
  const ScrollBarRecord* rec = bar_record(pane, bar);
  if (minimum != nullptr) *minimum = rec != nullptr ? rec->minimum : 0;
  if (maximum != nullptr) *maximum = rec != nullptr ? rec->maximum : 0;
}

void ScrollPane_SetRange(ScrollPane* pane, int minimum, int maximum, int bar) {
  ScrollBarRecord* rec = bar_record(pane, bar);
  if (rec == nullptr) return;
  rec->minimum = minimum;
  rec->maximum = maximum;
  // The new limits must be in the record first. A position of 80 becomes 50 when the range shrinks
  // to 0 to 50. With equal limits the bar counts as not needed.
  rec->position = clamp_to(rec->position, minimum, maximum);
  rec->needed = minimum < maximum ? 1 : 0;
  // The thumb goes with the new range: a position kept as it was may stand at another place of
  // a range on the other scale.
  int bar_minimum = 0;
  int bar_maximum = 0;
  ScrollPane_BarRange(minimum, maximum, &bar_minimum, &bar_maximum);
  const int thumb = ScrollPane_ThumbFromPos(rec->position, minimum, maximum, rec->page);
  GVX_SetScrollInfo(rec->bar, SB_CTL, thumb, bar_minimum, bar_maximum, 0,
                    kScrollSetRange | kScrollSetPosition, FALSE);
}

int ScrollPane_GetPage(const ScrollPane* pane, int bar) {
  const ScrollBarRecord* rec = bar_record(pane, bar);
  return rec != nullptr ? rec->page : 0;
}

void ScrollPane_SetPage(ScrollPane* pane, int page, int bar) {
  ScrollBarRecord* rec = bar_record(pane, bar);
  if (rec == nullptr) return;
  rec->page = page < 1 ? 0 : page;
  // The bar's page is worked out from the range stored at this moment, and ScrollPane_SetRange
  // does not work it out again. Set the range first, then the page.
  const int bar_page = ScrollPane_BarPage(rec->page, rec->minimum, rec->maximum);
  GVX_SetScrollInfo(rec->bar, SB_CTL, 0, 0, 0, static_cast<UINT>(bar_page), kScrollSetPage, TRUE);
}

int ScrollPane_IsNeeded(const ScrollPane* pane, int bar) {
  const ScrollBarRecord* rec = bar_record(pane, bar);
  return rec != nullptr ? rec->needed : 0;
}

void ScrollPane_Update(ScrollPane* pane) {
  if (pane == nullptr) return;
  for (HWND bar : {pane->verticalBar, pane->horizontalBar}) {
    const ScrollBarRecord* rec = record_of(bar);
    if (rec == nullptr) continue;
    const bool visible = IsWindowVisible(bar) != 0;
    if (rec->needed) {
      if (visible) {
        RedrawWindow(bar, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
      } else {
        ShowWindow(bar, SW_SHOW);
      }
    } else if (visible) {
      ShowWindow(bar, SW_HIDE);
    }
  }
}

void ScrollPane_Layout(ScrollPane* pane, int left, int top, int right, int bottom) {
  if (pane == nullptr) return;
  ScrollBarRecord* v = record_of(pane->verticalBar);
  ScrollBarRecord* h = record_of(pane->horizontalBar);
  if (v == nullptr || h == nullptr) return;
  const int cx = Sys_ScrollBarWidth();
  const int cy = Sys_ScrollBarHeight();
  // Both reserves start at 0 each time, so a corner kept for an earlier layout disappears when one
  // of the bars is no longer needed. They depend on the needed flags, so the ranges must be set
  // before the layout.
  v->reserveEnd = v->reserveSide = h->reserveEnd = h->reserveSide = 0;
  if (v->needed && h->needed) {
    v->reserveEnd = cy;
    h->reserveSide = cx;
  }
  const int height = bottom - top;
  place(v->window, right - cx, top, cx, height);
  // With a pane 100 high, bars 17 thick and both needed, 66 remains beside the two buttons. The
  // standard bar takes 49 of it, the buttons start at 49 and 66, and the lowest 17 pixels stay
  // free for the corner.
  const int bar_height = height - 2 * cy;
  place(v->bar, 0, 0, cx, bar_height - v->reserveEnd);
  place(v->prevButton, 0, bar_height - v->reserveEnd, cx, cy);
  place(v->nextButton, 0, height - cy - v->reserveEnd, cx, cy);

  const int width = right - left;
  place(h->window, left, bottom - cy, width, cy);
  // The same sum across: a width of 200 leaves 166, the bar takes 149, the buttons start at 149
  // and 166, and the last 17 pixels lie under the vertical bar's column.
  const int bar_width = width - 2 * cx;
  place(h->bar, 0, 0, bar_width - h->reserveSide, cy);
  place(h->prevButton, bar_width - h->reserveSide, 0, cx, cy);
  place(h->nextButton, width - cx - h->reserveSide, 0, cx, cy);
}

int Sys_ScrollBarWidth() { return GetSystemMetrics(SM_CXVSCROLL); }
int Sys_ScrollBarHeight() { return GetSystemMetrics(SM_CYHSCROLL); }
