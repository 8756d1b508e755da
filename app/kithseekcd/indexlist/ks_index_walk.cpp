// The geometry walk every position question of the list is built on: the top entry's box starts
// at the inner top plus topOffset, each following entry's box where the previous one ended.
// Walks go from the top entry and stop at the inner bottom, so they cost the entries on screen.
#include "app/kithseekcd/indexlist/ks_index_walk.h"

#include <algorithm>

#include "app/archivedb/adb_template.h"
#include "app/kithseekcd/engine/ks_db.h"
#include "app/kithseekcd/indexlist/ks_index_list.h"
#include "platform/win/focus.h"
#include "platform/win/rect.h"
#include "platform/win/scroll_bar.h"
#include "platform/win/window.h"
#include "wrapper/window_wrappers.h"

namespace {

constexpr int kInset = 2;

std::int32_t seek(KsIndexList* list, std::int32_t entry, int direction) {
  return KsDb_Seek(KsIndex_ViewerOf(list), list->view->db, list->field, entry, direction,
                   kAdbAnyGroup);
}

// The saved position of the list's tab: top entry and current entry (-1 unset).
void saved_position(const KsIndexList* list, std::int32_t* top, std::int32_t* current) {
  const KsViewRecord* view = list->view;
  if (list->mode == 2) {
    const bool indirect = list->field == view->idxIndirect;
    *top = indirect ? view->indirectPos : view->recordPos;
    *current = indirect ? view->indirectPos2 : view->recordPos2;
  } else {
    *top = *current = list->field == view->idxName ? view->indexPos : view->recordPos;
  }
}

}  // namespace

void KsIndex_ClearSearchField(KsIndexList* list) {
  HWND field = GetDlgItem(KsIndex_ViewerOf(list), kKsEntryFieldId);
  if (field != nullptr) SetWindowText(field, "");
}

std::int32_t KsIndex_Step(KsIndexList* list, std::int32_t entry, bool forward) {
  // The engine takes -1 as "from the end": a step from no entry must stay none.
  if (entry == -1) return -1;
  return seek(list, entry, forward ? kAdbSeekNext : kAdbSeekPrevious);
}

std::int32_t KsIndex_Normalise(KsIndexList* list, std::int32_t number) {
  if (number <= list->firstEntry) return list->firstEntry;
  if (number >= list->lastEntry) return list->lastEntry;
  const std::int32_t entry = seek(list, number, kAdbSeekAtOrAfter);
  return entry != -1 ? entry : list->lastEntry;
}

void KsIndex_InnerRect(KsIndexList* list, RECT* rect) {
  GetClientRect(list->listWindow, rect);
  InflateRect(rect, -kInset, -kInset);
}

int KsIndex_ItemWidth(KsIndexList* list) {
  RECT inner{};
  KsIndex_InnerRect(list, &inner);
  int width = inner.right - inner.left;
  if (list->mode == 2) width -= list->checkWidth + list->hitWidth;
  return std::max(width, 1);
}

int KsIndex_EntryHeight(KsIndexList* list, std::int32_t entry, int* left) {
  if (left != nullptr) *left = 0;
  const int row = std::max<int>(list->lineHeight, 1);
  if (list->mode == 0) return row;
  RECT layout{};
  bool none = false;
  const int width = KsIndex_ItemWidth(list);
  KsDb_Retry(KsIndex_ViewerOf(list), [&] {
    const int code = AdbFmt_Layout(list->view->db, list->field, entry, width, row, &layout);
    // An entry without a display template, or one the engine no longer finds, is one empty row:
    // the walk goes on past it.
    none = code == kAdbNoTemplate || code == kAdbNoSuchEntry;
    return none ? kAdbOk : code;
  });
  // A box without height would let a walk run down the whole field.
  if (none || layout.bottom <= layout.top) return row;
  if (left != nullptr) *left = std::max<int>(layout.left, 0);
  return layout.bottom - layout.top;
}

int KsIndex_EntryRect(KsIndexList* list, std::int32_t entry, RECT* rect) {
  RECT inner{};
  KsIndex_InnerRect(list, &inner);
  int left = 0;
  if (entry == -1 || list->topEntry == -1) {
    *rect = RECT{inner.left, inner.top, inner.right, inner.top};
    return 2;
  }
  const int top_y = list->topOffset + inner.top;
  if (entry < list->topEntry) {
    // Laid out alone, just above the top entry's box: a line up scrolls the list by the hidden
    // part of the top entry and this box.
    const int height = KsIndex_EntryHeight(list, entry, &left);
    *rect = RECT{inner.left + left, top_y - height, inner.right, top_y};
    return 2;
  }
  int y = top_y;
  for (std::int32_t e = list->topEntry; e != -1; e = KsIndex_Step(list, e, true)) {
    const int height = KsIndex_EntryHeight(list, e, &left);
    *rect = RECT{inner.left + left, y, inner.right, y + height};
    if (e == entry) return rect->bottom > inner.bottom || rect->top < inner.top ? 1 : 0;
    if (rect->top >= inner.bottom || e > entry) return 2;
    y = rect->bottom;
  }
  return 2;
}

std::int32_t KsIndex_EntryAtPoint(KsIndexList* list, int, int y) {
  RECT inner{};
  KsIndex_InnerRect(list, &inner);
  int top = list->topOffset + inner.top;
  std::int32_t e = list->topEntry;
  while (e != -1) {
    if (e == list->lastEntry) return e;
    const int bottom = top + KsIndex_EntryHeight(list, e);
    // A box spans the list's width: the row under the point is the one its height holds.
    if (top >= inner.bottom || (y >= top && y < bottom)) return e;
    const std::int32_t next = KsIndex_Step(list, e, true);
    if (next == -1) return e;
    e = next;
    top = bottom;
  }
  return e;
}

int KsIndex_IsEntryShown(KsIndexList* list, std::int32_t entry) {
  if (entry == -1 || entry < list->topEntry) return 0;
  RECT inner{};
  KsIndex_InnerRect(list, &inner);
  int top = list->topOffset + inner.top;
  for (std::int32_t e = list->topEntry; e != -1 && top < inner.bottom && e <= entry;
       e = KsIndex_Step(list, e, true)) {
    if (e == entry) return 1;
    top += KsIndex_EntryHeight(list, e);
  }
  return 0;
}

std::int32_t KsIndex_ComputeTopLimit(KsIndexList* list) {
  if (list->lastEntry == -1) return -1;
  RECT inner{};
  KsIndex_InnerRect(list, &inner);
  std::int32_t e = list->lastEntry;
  int y = inner.bottom;
  for (;;) {
    const std::int32_t p = KsIndex_Step(list, e, false);
    if (p == -1 || p < list->firstEntry) break;
    y -= KsIndex_EntryHeight(list, p);
    if (y <= inner.top) break;
    e = p;
  }
  return e;
}

void KsIndex_ApplyOffsetRule(KsIndexList* list) {
  RECT inner{};
  KsIndex_InnerRect(list, &inner);
  RECT box{};
  const int status = KsIndex_EntryRect(list, list->currentEntry, &box);
  if (list->currentEntry == list->topEntry || (status == 0 && box.bottom <= inner.bottom)) {
    list->topOffset = 0;
  } else if (status != 2) {
    list->topOffset = static_cast<std::int16_t>(list->topOffset + inner.bottom - box.bottom);
  }
}

void KsIndex_ScrollTopUp(KsIndexList* list, const RECT& inner, int offset) {
  std::int32_t t = list->topEntry;
  for (;;) {
    const int height = KsIndex_EntryHeight(list, t);
    if (offset + height + kInset > inner.top) break;
    const std::int32_t next = KsIndex_Step(list, t, true);
    if (next == -1) break;
    offset += height;
    t = next;
  }
  list->topEntry = t;
  list->topOffset = static_cast<std::int16_t>(offset);
}

void KsIndex_FocusRect(KsIndexList* list, RECT* box) {
  RECT inner{};
  KsIndex_InnerRect(list, &inner);
  box->left = inner.left;
  InflateRect(box, -1, -1);
}

void KsIndex_TakeField(KsIndexList* list, int height) {
  list->topOffset = 0;
  list->scrollable = 1;
  list->captured = list->timerOn = 0;
  HWND viewer = KsIndex_ViewerOf(list);
  const std::int32_t last_number = AdbIndex_LastEntry(list->view->db, list->field);
  list->firstEntry =
      KsDb_Seek(viewer, list->view->db, list->field, 0, kAdbSeekAtOrAfter, kAdbAnyGroup);
  list->lastEntry = last_number < 0 ? -1
                                    : KsDb_Seek(viewer, list->view->db, list->field, last_number,
                                                kAdbSeekAtOrBefore, kAdbAnyGroup);
  if (list->firstEntry == -1 || list->lastEntry == -1 || list->firstEntry > list->lastEntry) {
    list->firstEntry = list->lastEntry = list->topEntry = list->currentEntry = -1;
    list->topLimit = -1;
    list->scrollable = 0;
    return;
  }
  if (list->mode == 2) return;
  // Single-line lists without more rows than fit get no scroll bar.
  const int rows = std::max(0, (height - 2 * kInset) / std::max<int>(list->lineHeight, 1));
  int count = 0;
  for (std::int32_t e = list->firstEntry; e != -1 && count <= rows;
       e = KsIndex_Step(list, e, true)) {
    ++count;
  }
  if (count <= rows) list->scrollable = 0;
}

void KsIndex_StartPosition(KsIndexList* list) {
  list->topOffset = 0;
  list->titleCellCount = 0;
  list->topLimit = KsIndex_ComputeTopLimit(list);
  if (list->firstEntry != -1) {
    std::int32_t top = -1;
    std::int32_t current = -1;
    saved_position(list, &top, &current);
    // A saved position is a number of this CD's field, which may lie in a gap or past its end.
    if (list->mode == 2) {
      if (top == -1) {
        list->topEntry = list->currentEntry = list->firstEntry;
      } else {
        list->topEntry = std::min(KsIndex_Normalise(list, top), list->topLimit);
        list->currentEntry = current == -1 ? list->topEntry : KsIndex_Normalise(list, current);
        RECT inner{};
        KsIndex_InnerRect(list, &inner);
        RECT box{};
        const int status = KsIndex_EntryRect(list, list->currentEntry, &box);
        if (status == 1) {
          list->topOffset = static_cast<std::int16_t>(list->topOffset + inner.bottom - box.bottom);
        } else if (status == 2) {
          list->topEntry = std::min(list->currentEntry, list->topLimit);
          if (list->topEntry != list->currentEntry) KsIndex_ApplyOffsetRule(list);
        }
      }
    } else {
      list->topEntry = list->currentEntry =
          std::min(KsIndex_Normalise(list, std::max(top, 0)), list->topLimit);
    }
    if (!KsIndex_IsEntryShown(list, list->currentEntry)) list->currentEntry = list->topEntry;
    KsIndex_UpdateHitBar(list);
  }
  if (list->scrollable) {
    list->scrollMax = list->lastEntry > kKsDirectScrollMax ? kKsScrollSteps : list->topLimit;
    const int minimum = list->scrollMax == kKsScrollSteps ? 0 : list->firstEntry;
    SetScrollRange(list->listWindow, SB_VERT, minimum, list->scrollMax, FALSE);
    KsIndex_UpdateThumb(list);
  }
  KsIndex_UpdateMarkedCommand(list, list->marks);
  SetFocus(list->listWindow);
}
