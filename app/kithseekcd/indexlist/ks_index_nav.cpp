// The navigation step of the index list (the page, end, home and arrow keys, the scroll bar and
// the drag's auto-scroll), its line and page moves, and the mapping between the scroll bar and
// entry numbers. A scroll message carries a signed 16-bit position, so a field whose last entry
// is above 32,767 moves the bar on a scale of 10,000 steps.
#include <algorithm>
#include <cstdint>

#include "app/kithseekcd/engine/cd_identity.h"
#include "app/kithseekcd/indexlist/ks_index_list.h"
#include "app/kithseekcd/indexlist/ks_index_walk.h"
#include "app/kithseekcd/indexlist/ks_title.h"
#include "platform/win/dc.h"
#include "platform/win/input.h"
#include "platform/win/paint.h"
#include "platform/win/rect.h"
#include "platform/win/scroll_bar.h"
#include "platform/win/window.h"
#include "wrapper/error.h"
#include "wrapper/window_wrappers.h"

namespace {

// Moves the inner rectangle's pixels by dy (no invalidation: the caller repaints what moved in).
void scroll_inner(KsIndexList* list, const RECT& inner, int dy) {
  // The inner rectangle is both the area scrolled and the clip, so the border around it stays put.
  // A negative dy moves the pixels up.
  ScrollWindowEx(list->listWindow, 0, dy, &inner, &inner, nullptr, nullptr, 0);
}

// The band is cut to the inner rectangle, and one that is empty after the cut invalidates nothing.
// The background is not erased because the list's paint fills every area it draws.
void invalidate_band(KsIndexList* list, const RECT& inner, int top, int bottom) {
  RECT band{inner.left, std::max(top, static_cast<int>(inner.top)), inner.right,
            std::min(bottom, static_cast<int>(inner.bottom))};
  if (band.bottom > band.top) InvalidateRect(list->listWindow, &band, FALSE);
}

// The offset that shows the last entry whole at the bottom of the last page (End in mode 2).
void show_last_whole(KsIndexList* list) {
  // The offset rule works on the current entry, so the last entry stands in for it during the call
  // and the caller's current entry is put back afterwards.
  list->topOffset = 0;
  const std::int32_t current = list->currentEntry;
  list->currentEntry = list->lastEntry;
  KsIndex_ApplyOffsetRule(list);
  list->currentEntry = current;
}

// Mode 2 after a page move: the entry now at the old current entry's height becomes current.
void current_at(KsIndexList* list, int y) {
  // The caller has already set the new top entry. The offset is cleared first so that the hit test
  // at y measures from that entry's own top, and the rule then sets the offset for the entry it
  // found.
  list->topOffset = 0;
  list->currentEntry = KsIndex_EntryAtPoint(list, kKsNavInset, y);
  KsIndex_ApplyOffsetRule(list);
}

int current_top(KsIndexList* list) {
  RECT box{};
  KsIndex_EntryRect(list, list->currentEntry, &box);
  return box.top;
}

// Runs one step: the old top, offset and current entry are kept, the key changes them, and the
// comparison at the end decides how much to repaint. Errors pass through to the frame in
// KsIndex_Navigate.
void navigate(KsIndexList* list, int key, int position) {
  const std::int32_t old_top = list->topEntry;
  const std::int32_t old_current = list->currentEntry;
  const std::int16_t old_offset = list->topOffset;
  RECT inner{};
  KsIndex_InnerRect(list, &inner);
  KsIndex_ClearSearchField(list);
  // Becomes 1 when a line move has already shifted the pixels, set the thumb and painted, so the
  // full repaint below must not run again.
  int scrolled = 0;
  switch (key) {
    case VK_PRIOR:
      if (list->firstEntry < list->topEntry) {
        KsIndex_PageUp(list, inner);
      } else {
        // With the first entry already on top there is no page to turn, so only the current entry
        // and the offset go to the start.
        list->currentEntry = list->firstEntry;
        list->topOffset = 0;
      }
      break;
    case VK_NEXT:
      if (list->topEntry < list->topLimit) KsIndex_PageDown(list, inner);
      break;
    case VK_END:
      list->topEntry = list->topLimit;
      if (list->mode == 2) {
        show_last_whole(list);
        list->currentEntry = list->lastEntry;
      } else {
        list->topOffset = 0;
      }
      break;
    case VK_HOME:
      list->currentEntry = list->topEntry = list->firstEntry;
      list->topOffset = 0;
      break;
    case VK_UP:
      if (list->firstEntry < list->currentEntry) scrolled = KsIndex_LineUp(list);
      break;
    case VK_DOWN:
      // Outside mode 2 the current entry is the top one, so the entry at the bottom edge is taken
      // instead. Stepping from there gives the entry that has to come into view.
      if (list->mode != 2) {
        list->currentEntry = KsIndex_EntryAtPoint(list, kKsNavInset, inner.bottom - kKsNavInset);
      }
      if (list->currentEntry < list->lastEntry) scrolled = KsIndex_LineDown(list);
      break;
    case kKsNavThumb: {
      const std::int32_t number = KsIndex_NumberOfThumb(position, list->topLimit, list->scrollMax);
      // The number is normalised to an entry before it is capped, so the top never passes
      // topLimit.
      const std::int32_t entry = std::min(KsIndex_Normalise(list, number), list->topLimit);
      list->topEntry = list->currentEntry = entry;
      if (list->mode == 2 && entry == list->topLimit) {
        show_last_whole(list);
        list->currentEntry = list->lastEntry;
      } else {
        list->topOffset = 0;
      }
      break;
    }
    default:
      return;
  }
  // Outside mode 2 the current entry follows the top entry after every step.
  if (list->mode != 2) list->currentEntry = list->topEntry;
  // The offset counts too, since a step can shift the view while the top entry stays the same.
  const bool moved = list->topEntry != old_top || list->topOffset != old_offset;
  if (moved && !scrolled) {
    KsIndex_UpdateThumb(list);
    InvalidateRect(list->listWindow, &inner, FALSE);
    UpdateWindow(list->listWindow);
  } else if (list->mode == 2 && list->currentEntry != old_current) {
    // Also reached after a line move that scrolled, as well as when the view stayed where it was
    // and only the current entry changed.
    KsIndex_RedrawTwo(list, old_current, list->currentEntry);
  }
  const KsViewRecord* view = list->view;
  if (list->titleHwnd != nullptr && list->field == view->idxRecord && view->recordStyle == 3) {
    char caption[kKsEntryTextSize] = {};
    KsIndex_EntryCaption(list->view, list->field, list->currentEntry, caption);
    HDC dc = GetDC(list->titleHwnd);
    ErrorFrame frame;
    // The frame holds back a failure until the drawing context is released, and the error is then
    // raised again.
    const ErrorCode code = frame.Run([&] {
      KsTitle_SetCell(dc, list->titleHwnd, 0, caption, 0, list->pageTitleFont, !scrolled);
    });
    ReleaseDC(list->titleHwnd, dc);
    if (code != 0) ErrorLongJmp(code);
  }
  KsIndex_UpdateHitBar(list);
}

}  // namespace

// Off the 10,000-step scale the entry number is itself the position. On it, top 12,500 of a limit
// of 50,000 gives step 2,500.
std::int32_t KsIndex_ThumbOfTop(std::int32_t top, std::int32_t top_limit, std::int32_t scroll_max) {
  if (scroll_max != kKsScrollSteps) return top;
  if (top_limit <= 0 || top <= 0) return 0;
  // The product is taken in 64 bits because a top above 214,748 times 10,000 would overflow 32.
  const std::int64_t steps = static_cast<std::int64_t>(top) * kKsScrollSteps / top_limit;
  return static_cast<std::int32_t>(std::min<std::int64_t>(steps, kKsScrollSteps));
}

// The reverse of KsIndex_ThumbOfTop, but rounding down on both ways loses detail: with a limit of
// 50,000, top 12,347 gives step 2,469, which comes back as 12,345.
std::int32_t KsIndex_NumberOfThumb(std::int32_t position, std::int32_t top_limit,
                                   std::int32_t scroll_max) {
  if (scroll_max != kKsScrollSteps) return position;
  const std::int64_t steps = std::clamp<std::int64_t>(position, 0, kKsScrollSteps);
  return static_cast<std::int32_t>(steps * std::max(top_limit, 0) / kKsScrollSteps);
}

void KsIndex_UpdateThumb(KsIndexList* list) {
  if (!list->scrollable || list->topEntry == -1) return;
  GVX_SetScrollInfo(list->listWindow, SB_VERT,
                    KsIndex_ThumbOfTop(list->topEntry, list->topLimit, list->scrollMax), 0, 0, 0,
                    kScrollSetPosition, TRUE);
}

// Answers 1 on every path, including a key release, a list with no top entry (-1) and a step that
// failed.
int KsIndex_Navigate(KsIndexList* list, int key, int down, int position) {
  if (!down || list->topEntry == -1) return 1;
  ErrorFrame frame;
  // A failed read ends the step where it stands; the user has been told (or the CD changed).
  if (frame.Run([&] { navigate(list, key, position); }) != 0) ErrorClear();
  return 1;
}

void KsIndex_OnVScroll(KsIndexList* list, int code, int position) {
  if (!ArchCD_MayAct(KsIndex_ViewerOf(list), 2)) return;
  // Cleared before the code is looked at, so even a scroll code that moves nothing empties the
  // search field.
  KsIndex_ClearSearchField(list);
  int key = 0;
  switch (code) {
    case SB_LINEUP:
      key = VK_UP;
      break;
    case SB_LINEDOWN:
      key = VK_DOWN;
      break;
    case SB_PAGEUP:
      key = VK_PRIOR;
      break;
    case SB_PAGEDOWN:
      key = VK_NEXT;
      break;
    // With a limit of 50,000, step 9,999 would give only 49,995.
    case SB_THUMBPOSITION:
      // The last step of the scale stands for the very end, which rounding down would miss.
      key = list->scrollMax == kKsScrollSteps && position == kKsScrollSteps - 1 ? VK_END
                                                                                : kKsNavThumb;
      break;
    case SB_TOP:
      key = VK_HOME;
      break;
    case SB_BOTTOM:
      key = VK_END;
      break;
    default:
      // The list does not follow the thumb while it is dragged, only its release.
      return;
  }
  KsIndex_Navigate(list, key, 1, position);
}

// Returns 1 only if it scrolled. On 0 the current entry may still have moved on, and navigate then
// redraws it without a scroll.
int KsIndex_LineDown(KsIndexList* list) {
  RECT inner{};
  KsIndex_InnerRect(list, &inner);
  RECT old_box{};
  KsIndex_EntryRect(list, list->currentEntry, &old_box);
  const std::int32_t next = KsIndex_Step(list, list->currentEntry, true);
  if (next == -1) return 0;
  list->currentEntry = next;
  RECT box{};
  const int status = KsIndex_EntryRect(list, next, &box);
  if (status == 0) return 0;
  // Status 2 scrolls by the entry's whole height, other nonzero ones by the part below the view: a
  // box from 190 to 210 in a view ending at 200 gives 10.
  const int d = box.bottom - (status == 2 ? box.top : inner.bottom);
  KsIndex_ScrollTopUp(list, inner, list->topOffset - d);
  if (list->mode != 2) list->currentEntry = list->topEntry;
  if (list->mode == 0) list->topOffset = 0;
  scroll_inner(list, inner, -d);
  KsIndex_UpdateThumb(list);
  // Starts where the old current entry now stands, so its former highlight is repainted along with
  // what came in below.
  invalidate_band(list, inner, old_box.top - d, inner.bottom);
  UpdateWindow(list->listWindow);
  return 1;
}

int KsIndex_LineUp(KsIndexList* list) {
  RECT inner{};
  KsIndex_InnerRect(list, &inner);
  RECT old_box{};
  KsIndex_EntryRect(list, list->currentEntry, &old_box);
  const std::int32_t previous = KsIndex_Step(list, list->currentEntry, false);
  if (previous == -1) return 0;
  RECT box{};
  const int status = KsIndex_EntryRect(list, previous, &box);
  list->currentEntry = previous;
  if (status == 0) return 0;
  // With no offset the previous entry's full height comes in, otherwise just the distance its top
  // lies above the view. Either way it ends flush with the top, hence the zero offset.
  const int amount = list->topOffset == 0 ? box.bottom - box.top : inner.top - box.top;
  list->topEntry = previous;
  list->topOffset = 0;
  scroll_inner(list, inner, amount);
  KsIndex_UpdateThumb(list);
  invalidate_band(list, inner, inner.top, old_box.bottom + amount);
  UpdateWindow(list->listWindow);
  return 1;
}

// Lays entries upward from the bottom edge until one reaches the top edge. In a view from 0 to 100
// with entries 30 high, the tops fall at 70, 40, 10 and -20, so the fourth entry back becomes the
// top. Meeting the first entry on the way goes to the start of the list.
void KsIndex_PageUp(KsIndexList* list, const RECT& inner) {
  // Measured before the top entry changes, because the current entry's box depends on it.
  const int y = list->mode == 2 ? current_top(list) : 0;
  std::int32_t e = KsIndex_Step(list, list->topEntry, false);
  int bottom = inner.bottom + list->topOffset;
  for (;;) {
    if (e == -1 || e == list->firstEntry) {
      list->topEntry = list->currentEntry = list->firstEntry;
      list->topOffset = 0;
      return;
    }
    const int top = bottom - KsIndex_EntryHeight(list, e);
    if (top <= inner.top) break;
    bottom = top;
    e = KsIndex_Step(list, e, false);
  }
  list->topEntry = e;
  if (list->mode == 2) {
    current_at(list, y);
  } else {
    list->topOffset = 0;
  }
}

// Lays the entries after the top one downward from the top entry's own position until one reaches
// the bottom edge. In a view from 0 to 100 with entries 25 high, the fourth ends at 100 and
// becomes the new top. The walk stops at topLimit.
void KsIndex_PageDown(KsIndexList* list, const RECT& inner) {
  int y = list->mode == 2 ? current_top(list) : 0;
  std::int32_t e = KsIndex_Step(list, list->topEntry, true);
  int top = list->topOffset + inner.top;
  for (;;) {
    if (e == -1 || e >= list->topLimit) {
      e = list->topLimit;
      break;
    }
    if (e == list->lastEntry) {
      e = list->topLimit;
      y = inner.bottom;
      break;
    }
    const int bottom = top + KsIndex_EntryHeight(list, e);
    if (bottom >= inner.bottom) break;
    top = bottom;
    e = KsIndex_Step(list, e, true);
  }
  list->topEntry = e;
  if (list->mode == 2) {
    current_at(list, y);
  } else {
    list->topOffset = 0;
  }
}
