/*
 * Runs the window behind the index list: it registers the class, creates the window and turns
 * mouse, key, timer, focus and private messages into changes of the current entry, the marks and
 * the scroll position. One KsIndexList record carries the state; KsIndex_NewRecord makes it,
 * on_create hangs it in the window's slot 0, dispatch fetches it for each message, and on_destroy
 * saves the positions to the view and frees it. A drag is spread over several messages: the press
 * sets the anchor and the capture, moves walk the drag end toward the pointer, the timer repeats
 * moves while the pointer rests outside, and the release ends it. Handlers change the record or
 * the marks first, then invalidate rows and refresh the tool bar command.
 */
#include "app/kithseekcd/indexlist/ks_index_list.h"

#include <algorithm>
#include <cstring>

#include "app/archivedb/adb_template.h"
#include "app/kithseekcd/engine/cd_identity.h"
#include "app/kithseekcd/engine/ks_db.h"
#include "app/kithseekcd/indexlist/ks_index_walk.h"
#include "app/kithseekcd/viewer/ks_hit_bar.h"
#include "app/kithseekcd/viewer/ks_text.h"
#include "app/shell/bars/tool_bar.h"
#include "app/shell/controls/bm_button.h"
#include "app/shell/frame/frame_state.h"
#include "platform/win/cursor.h"
#include "platform/win/dc.h"
#include "platform/win/focus.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/rect.h"
#include "platform/win/scroll_bar.h"
#include "platform/win/shapes.h"
#include "platform/win/system_metrics.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/bitmaps.h"
#include "wrapper/cursor_stack.h"
#include "wrapper/error.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/memory.h"
#include "wrapper/message_boxes.h"
#include "wrapper/window_wrappers.h"

namespace {

constexpr int kIndexClassLabel = 857;
// The two levels asked of ArchCD_MayAct: passive for moves, releases, focus gain and the cursor,
// press for button and key presses and for ending a capture.
constexpr int kMayActPassive = 1;
constexpr int kMayActPress = 2;
constexpr int kKeySpace = 32;
constexpr int kKeyLastOwn = 41;    // VK_SELECT
constexpr int kOverflowMarks = 4;  // the mark set of the record-text overflow dialog
// Set by a left-button press in any index list and cleared by the release: a drag selects only
// while it is set.
int list_button_down = 0;

void repaint_all(KsIndexList* list) { InvalidateRect(list->listWindow, nullptr, FALSE); }

// The row is widened to the left edge of the inner rectangle, because the mark columns start there
// and must be repainted with the text. An entry that is off screen needs nothing.
void repaint_row(KsIndexList* list, std::int32_t entry) {
  RECT box{};
  if (KsIndex_EntryRect(list, entry, &box) == 2) return;
  RECT inner{};
  KsIndex_InnerRect(list, &inner);
  box.left = inner.left;
  InvalidateRect(list->listWindow, &box, FALSE);
}

// The warning of a full mark set, over the viewer.
void warn_full(KsIndexList* list, unsigned id) { MsgBox_Warning(KsIndex_ViewerOf(list), id); }

// Toggles the entry in the set: false (with the warning) when the set is full.
bool toggle_mark(KsIndexList* list, KsIdSet* set, std::int32_t entry, unsigned warning) {
  if (KsIdSet_Toggle(set, static_cast<std::uint32_t>(entry))) return true;
  warn_full(list, warning);
  return false;
}

// The test for -1 comes first because the cast would turn "none" into the id 4294967295.
bool is_marked(const KsIndexList* list, std::int32_t entry) {
  return entry != -1 && KsIdSet_Contains(list->marks, static_cast<std::uint32_t>(entry));
}

// timerOn mirrors whether the timer runs, so that on_mouse_move can call stop_timer and
// start_timer on each move without tracking the state itself.
void stop_timer(KsIndexList* list) {
  if (!list->timerOn) return;
  KillTimer(list->listWindow, kKsAutoScrollTimer);
  list->timerOn = 0;
}

// A second SetTimer with the same id would start the interval afresh, and a stream of moves could
// then hold off the tick; hence the early return.
void start_timer(KsIndexList* list) {
  if (list->timerOn) return;
  SetTimer(list->listWindow, kKsAutoScrollTimer, static_cast<UINT>(BmButton_GetRepeatDelay()),
           nullptr);
  list->timerOn = 1;
}

// DrawFocusRect inverts pixels, so the same call draws the frame on gaining focus and erases it on
// losing it; on_focus_change uses it for both. Measuring the entry can fail with an error, so it
// runs in a frame of its own: the DC is released first and the error is then passed on.
void draw_focus(KsIndexList* list) {
  if (list->mode != 2 || !Paint_Allowed() || list->currentEntry == -1) return;
  HDC dc = GetDC(list->listWindow);
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    RECT box{};
    if (KsIndex_EntryRect(list, list->currentEntry, &box) == 2) return;
    KsIndex_FocusRect(list, &box);
    DrawFocusRect(dc, &box);
  });
  ReleaseDC(list->listWindow, dc);
  if (code != 0) ErrorLongJmp(code);
}

// Modes 0 and 1: a press starts a selection at the entry; a double click opens it. False when the
// set was full.
bool press_select(KsIndexList* list, std::int32_t entry, int double_click) {
  // Old marks may lie on rows anywhere in the list, so the whole window is repainted and not just
  // the row pressed.
  if (KsIdSet_Count(list->marks) != 0) {
    KsIdSet_Clear(list->marks);
    repaint_all(list);
  }
  // A single press marks the entry and takes the capture, which keeps moves and the release coming
  // when the pointer leaves the window. Anchor and drag end start on the same entry, a drag of
  // length zero.
  if (!double_click) {
    SetCapture(list->listWindow);
    list->captured = 1;
    list->dragAnchor = list->dragEnd = entry;
    // After a false return on_button_down leaves at once, so the command state and the focus are
    // settled here.
    if (!toggle_mark(list, list->marks, entry, kKsWarnMarksFull)) {
      KsIndex_UpdateMarkedCommand(list, list->marks);
      SetFocus(list->listWindow);
      return false;
    }
    repaint_row(list, entry);
  }
  KsIndex_UpdateMarkedCommand(list, list->marks);
  return true;
}

// Mode 2: the entry pressed becomes current, scrolled into view when it is cut at the bottom.
void press_current(KsIndexList* list, std::int32_t entry) {
  KsIndex_ClearSearchField(list);
  if (entry == list->currentEntry) return;
  const std::int32_t old = list->currentEntry;
  list->currentEntry = entry;
  RECT box{};
  // Result 0 means the entry is fully visible, and two rows are enough. Otherwise the view shifts
  // and everything is repainted.
  if (KsIndex_EntryRect(list, entry, &box) == 0) {
    KsIndex_RedrawTwo(list, old, entry);
  } else {
    // The top entry is brought in by dropping its negative offset. Another entry is cut at the
    // bottom, and the list moves up by the overhang: with box.bottom 230, inner.bottom 198 and
    // topOffset 0 the new offset handed on is -32.
    if (entry == list->topEntry) {
      list->topOffset = 0;
    } else {
      RECT inner{};
      KsIndex_InnerRect(list, &inner);
      KsIndex_ScrollTopUp(list, inner, list->topOffset - (box.bottom - inner.bottom));
      KsIndex_UpdateThumb(list);
    }
    repaint_all(list);
  }
  KsIndex_UpdateHitBar(list);
}

void on_button_down(KsIndexList* list, int x, int y, int double_click) {
  list_button_down = 1;
  if (!ArchCD_MayAct(KsIndex_ViewerOf(list), kMayActPress)) return;
  // Points in the margin at the top and left are ignored, without even a change of focus. A press
  // inside the list but below the last entry still takes the focus.
  if (x <= 2 || y <= 2) return;
  const std::int32_t entry = KsIndex_EntryAtPoint(list, x, y);
  if (entry == -1) {
    SetFocus(list->listWindow);
    return;
  }
  if (list->mode == 2) {
    press_current(list, entry);
  } else {
    if (!press_select(list, entry, double_click)) return;
  }
  // A press on an overflow button opens the line's whole text; a double click opens the first
  // line that does not fit, wherever the entry was hit.
  KsIndex_EllipsisHit(list, entry, x, y, 1, double_click);
  if (double_click) {
    const int command =
        list->field == list->view->idxRecord ? kKsCmdOpenRecordEntry : kKsCmdOpenEntry;
    // Posted rather than sent, so that the viewer handles the command after this handler has
    // finished with the record.
    PostMessage(KsIndex_ViewerOf(list), WM_COMMAND, static_cast<WPARAM>(command),
                reinterpret_cast<LPARAM>(list->listWindow));
  }
  SetFocus(list->listWindow);
}

void on_button_up(KsIndexList* list) {
  // Cleared before the permission check, so that even a refused release stops later moves from
  // selecting.
  list_button_down = 0;
  if (!ArchCD_MayAct(KsIndex_ViewerOf(list), kMayActPassive)) return;
  if (list->captured) {
    if (!ArchCD_MayAct(KsIndex_ViewerOf(list), kMayActPress)) return;
    list->captured = 0;
    ReleaseCapture();
  }
  stop_timer(list);
}

// One step of the drag walk from the drag end toward the entry under the pointer: entries from
// the anchor to the pointer are selected, those left behind toward the anchor are deselected.
// False when the set is full.
bool drag_step(KsIndexList* list, bool forward) {
  const std::int32_t p = list->dragEnd;
  const std::int32_t end = KsIndex_Step(list, p, forward);
  // Running out of entries also ends the walk. dragEnd then stays on the last entry reached, and
  // the loop in on_mouse_move does not spin.
  if (end == -1) return false;
  list->dragEnd = end;
  const std::int32_t anchor = list->dragAnchor;
  // A step retreats while the new end still lies short of the anchor. With entries 9 to 12, anchor
  // 10 and drag end 12, a pointer on 9 gives three steps: to 11 (retreat, 12 is unmarked), to 10
  // (the anchor, 11 is unmarked) and to 9 (advance, 9 is marked). Entries 9 and 10 remain marked.
  const bool retreat = forward ? end < anchor : anchor < end;
  // Landing on the anchor does not count as a retreat, so the entry just left has to be unmarked
  // here; the anchor itself keeps its mark.
  if (!retreat && end == anchor && is_marked(list, p)) {
    KsIdSet_Toggle(list->marks, static_cast<std::uint32_t>(p));
    repaint_row(list, p);
  }
  // Nothing more to do when the new end is already as the walk wants it: marked on an advance, or
  // unmarked on a retreat.
  if (is_marked(list, end) != retreat) return true;
  // On a retreat this unmarks the entry left behind. On an advance it marks that entry if it had
  // no mark, so that the selection has no hole.
  if (is_marked(list, p) == retreat) {
    KsIdSet_Toggle(list->marks, static_cast<std::uint32_t>(p));
    repaint_row(list, p);
  }
  if (!retreat && !is_marked(list, end)) {
    if (!toggle_mark(list, list->marks, end, kKsWarnMarksFull)) return false;
    repaint_row(list, end);
  }
  return true;
}

void on_mouse_move(KsIndexList* list, WPARAM buttons, int x, int y) {
  if (list->mode == 2 || !ArchCD_MayAct(KsIndex_ViewerOf(list), kMayActPassive)) return;
  // The button flags are compared as a whole: with Shift, Ctrl or a second button held the move
  // does not select.
  if (buttons != MK_LBUTTON || KsIdSet_Count(list->marks) == 0 || !list_button_down) return;
  RECT inner{};
  KsIndex_InnerRect(list, &inner);
  POINT at{x, y};
  // Above or below the list each move scrolls one step, and the point is then clamped to the edge,
  // so that the walk below ends at the entry now showing there.
  if (y < inner.top || y > inner.bottom) {
    const bool up = y < inner.top;
    start_timer(list);
    if (list->scrollable) KsIndex_Navigate(list, up ? VK_UP : VK_DOWN, 1, 0);
    at = POINT{inner.left, up ? inner.top : inner.bottom};
  } else {
    stop_timer(list);
    if (x < inner.left || x > inner.right) at.x = inner.left;
  }
  const std::int32_t target = KsIndex_EntryAtPoint(list, at.x, at.y);
  if (target == -1 || list->dragEnd == -1) return;
  // Entry numbers grow in list order, so comparing them gives the direction of the walk.
  const bool forward = list->dragEnd < target;
  bool changed = false;
  // Every entry between is stepped through, since a fast pointer skips rows. With entries 5, 7 and
  // 9 a jump from 5 to 9 takes two steps and marks 7 as well.
  while (list->dragEnd != target) {
    changed = true;
    if (!drag_step(list, forward)) break;
  }
  if (changed) {
    KsIndex_UpdateMarkedCommand(list, list->marks);
    // Paint messages wait until the queue holds nothing else, so without this the rows would lag
    // behind a quick drag.
    UpdateWindow(list->listWindow);
  }
}

// Windows sends no moves while the pointer rests, so the tick sends one itself to keep the list
// scrolling. The coordinates may be negative; MAKELPARAM packs them in 16 bits and the GET_X and
// GET_Y macros restore the sign. Ticks are ignored while an error is pending or no window of the
// thread is active.
void on_timer(KsIndexList* list) {
  if (!list->timerOn || ErrorGet() != 0 || GetActiveWindow() == nullptr) return;
  POINT at{};
  GetCursorPos(&at);
  ScreenToClient(list->listWindow, &at);
  RECT inner{};
  KsIndex_InnerRect(list, &inner);
  if (at.y < inner.top || at.y > inner.bottom) {
    SendMessage(list->listWindow, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  }
}

LRESULT on_key(KsIndexList* list, int key, int down, LPARAM lparam) {
  if (!ArchCD_MayAct(KsIndex_ViewerOf(list), down ? kMayActPress : kMayActPassive)) return 0;
  // Keys 32 to 41 belong to the list; the others go on to the viewer with their original lparam.
  // Left (37) and Right (39) are inside the range, so they are not forwarded, and KsIndex_Navigate
  // does nothing with them.
  if (key < kKeySpace || key > kKeyLastOwn) {
    PostMessage(KsIndex_ViewerOf(list), down ? WM_KEYDOWN : WM_KEYUP, static_cast<WPARAM>(key),
                lparam);
    return 0;
  }
  const std::int32_t current = list->currentEntry;
  if (key == kKeySpace) {
    if (down && list->mode == 2 && GetFocus() == list->listWindow && current != -1) {
      toggle_mark(list, list->marks, current, kKsWarnMarksFull);
      repaint_row(list, current);
      KsIndex_UpdateMarkedCommand(list, list->marks);
    }
    return 1;
  }
  if (key == VK_SELECT) {
    // A key toggles once: the release of the key that toggled leaves the mark alone.
    if (!down || current == -1) return 1;
    // While ellipsesOpen is set the mark goes to the overflow dialog's own set. Clearing it first
    // makes the toggle an add, so it holds just the current entry and the list's normal marks stay
    // untouched.
    KsIdSet* set = list->marks;
    if (list->view->ellipsesOpen) {
      set = &list->view->markSets[kOverflowMarks];
      KsIdSet_Clear(set);
    }
    toggle_mark(list, set, current, kKsWarnMarksFull);
    repaint_row(list, current);
    KsIndex_UpdateMarkedCommand(list, set);
    return 1;
  }
  if (list->scrollable) KsIndex_Navigate(list, key, down, 0);
  return 1;
}

void on_focus_change(KsIndexList* list, bool gaining) {
  if (list->view->flags & kKsFlagBusy) return;
  if (gaining && !ArchCD_MayAct(KsIndex_ViewerOf(list), kMayActPassive)) return;
  draw_focus(list);
}

// True means the text cursor has been set and dispatch answers 1, which stops the default
// handling. False lets DefWindowProc show the class's arrow. The area is in screen coordinates and
// leaves out the margin and the width of a scroll bar, while the hit test needs client
// coordinates.
bool on_set_cursor(KsIndexList* list) {
  if (list->mode == 2 || !ArchCD_MayAct(KsIndex_ViewerOf(list), kMayActPassive)) return false;
  RECT area{};
  GetWindowRect(list->listWindow, &area);
  InflateRect(&area, -2, -2);
  area.right -= GetSystemMetrics(SM_CXVSCROLL);
  POINT at{};
  GetCursorPos(&at);
  POINT client = at;
  ScreenToClient(list->listWindow, &client);
  // Over an overflow button the pointer stays an arrow: the button is pressed, not text.
  const std::int32_t entry = KsIndex_EntryAtPoint(list, client.x, client.y);
  if (entry != -1 && KsIndex_EllipsisHit(list, entry, client.x, client.y, 0, 0)) return false;
  if (at.x > area.left && at.x < area.right) {
    SetCursor(LoadCursor(nullptr, IDC_IBEAM));
    return true;
  }
  return false;
}

LRESULT on_create(HWND window, const CREATESTRUCT* create) {
  auto* list = static_cast<KsIndexList*>(create->lpCreateParams);
  if (list == nullptr || list->tag != kKsIndexTag) return -1;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    list->listWindow = window;
    SetWindowLongPtr(window, 0, reinterpret_cast<LONG_PTR>(list));
    // When Error returns, the allocation is tried again; otherwise control leaves for the frame
    // and the failure path below frees the texts.
    for (AdbText* text : {&list->itemValue, &list->itemLabel, &list->itemAux}) {
      while (AdbText_Init(text, kKsIndexBufferSize) != 0) Error(kErrHeapExhausted, 1);
    }
    KsIndex_StartPosition(list);
  });
  if (code == 0) return 0;
  for (AdbText* text : {&list->itemValue, &list->itemLabel, &list->itemAux}) AdbText_Free(text);
  // With the slot empty, the messages sent while the failed window goes away find no record, so
  // on_destroy does not run for it. KsIndex_CreateWindow frees the record.
  SetWindowLongPtr(window, 0, 0);
  return -1;
}

void on_destroy(KsIndexList* list) {
  if (list->mode == 2) {
    Bitmap_Delete(&list->checkBitmap);
    Bitmap_Delete(&list->checkSelBitmap);
  }
  // The fonts the set-up made for the list are the list's.
  if (list->pageTitleFont != nullptr) DeleteObject(list->pageTitleFont);
  list->pageTitleFont = nullptr;
  stop_timer(list);
  KsViewRecord* view = list->view;
  // The positions go back to the view so that they outlive the list: the name field keeps just its
  // top entry, the other fields the current entry too.
  if (list->field == view->idxName) {
    view->indexPos = list->topEntry;
  } else if (list->field == view->idxIndirect) {
    view->indirectPos = list->topEntry;
    view->indirectPos2 = list->currentEntry;
  } else {
    view->recordPos = list->topEntry;
    view->recordPos2 = list->currentEntry;
  }
  KsView_SetStatusText(view, 0, 0, nullptr, 0);
  for (AdbText* text : {&list->itemValue, &list->itemLabel, &list->itemAux}) AdbText_Free(text);
  if (list->plainFont != nullptr) DeleteObject(list->plainFont);
  // The slot is emptied before the block is freed, because more messages, such as WM_NCDESTROY,
  // follow this one. The mark set belongs to the viewer and is left alone.
  SetWindowLongPtr(list->listWindow, 0, 0);
  void* block = list;
  Far_Free(&block);
}

LRESULT dispatch(HWND window, UINT message, WPARAM wparam, LPARAM lparam, bool* handled) {
  KsIndexList* list = KsIndex_Record(window);
  *handled = true;
  // Messages before WM_CREATE and after WM_DESTROY have no record and take the default handling.
  if (list == nullptr) {
    *handled = false;
    return 0;
  }
  switch (message) {
    case WM_DESTROY:
      on_destroy(list);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      on_focus_change(list, message == WM_SETFOCUS);
      return 0;
    case WM_PAINT:
      KsIndex_OnPaint(list);
      return 0;
    case WM_SETCURSOR:
      if (on_set_cursor(list)) return 1;
      *handled = false;
      return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
      return on_key(list, static_cast<int>(wparam), message == WM_KEYDOWN, lparam);
    case WM_TIMER:
      if (wparam == kKsAutoScrollTimer) on_timer(list);
      return 0;
    case WM_VSCROLL:
      KsIndex_OnVScroll(list, LOWORD(wparam), static_cast<SHORT>(HIWORD(wparam)));
      return 0;
    case WM_MOUSEMOVE:
      on_mouse_move(list, wparam, GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      on_button_down(list, GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam), message == WM_LBUTTONDBLCLK);
      return 0;
    case WM_LBUTTONUP:
      on_button_up(list);
      return 0;
    case kKsMsgClearMarks:
      KsIndex_ClearMarks(list);
      return 0;
    case kKsMsgGoToEntry:
      KsIndex_SetCurrent(list, static_cast<int>(wparam), static_cast<std::int32_t>(lparam));
      return 1;
    case kKsMsgListCurrent:
      return list->currentEntry;
    case kKsMsgMarkAll:
      // On the index tab this marks all entries; on the other tabs it marks just the hits.
      if (list->view->curTab == list->view->tabOfIndex) {
        KsIndex_SelectAll(list);
      } else {
        KsIndex_CheckAllHits(list);
      }
      return 0;
    case kKsMsgTipHitTest:
      return KsIndex_TipHitTest(list, reinterpret_cast<KsTipRequest*>(lparam));
    case kKsMsgListField:
      return list->field;
    default:
      *handled = false;
      return 0;
  }
}

// Every message runs inside an error frame: a failed engine read (after the user's Cancel, or a
// changed CD) ends the message, which then answers 0.
LRESULT index_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Kept out of the frame below, because a failure there answers 0, which for WM_CREATE means
  // success. on_create has its own frame and answers -1.
  if (message == WM_CREATE) return on_create(window, reinterpret_cast<CREATESTRUCT*>(lparam));
  LRESULT result = 0;
  bool handled = false;
  ErrorFrame frame;
  const ErrorCode code =
      frame.Run([&] { result = dispatch(window, message, wparam, lparam, &handled); });
  if (code != 0) {
    // The failure has been shown (or the CD changed, which starts the reopen): the message ends.
    ErrorClear();
    return 0;
  }
  return handled ? result : DefWindowProc(window, message, wparam, lparam);
}

}  // namespace

void KsView_RegisterIndexClass() {
  // A repeated call finds the class already registered and leaves.
  WNDCLASS existing{};
  if (GetClassInfo(Instance(), Label(kIndexClassLabel), &existing)) return;
  WNDCLASS wc{};
  // Without CS_DBLCLKS Windows would send a second plain press instead of WM_LBUTTONDBLCLK. The
  // extra bytes hold one pointer, the record in slot 0.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = index_proc;
  wc.cbWndExtra = static_cast<int>(sizeof(LONG_PTR));
  wc.hInstance = Instance();
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = Label(kIndexClassLabel);
  RegisterClass(&wc);
}

void KsView_NoOp2() {}

KsIndexList* KsIndex_NewRecord(KsViewRecord* view) {
  auto* list = static_cast<KsIndexList*>(Far_Alloc(sizeof(KsIndexList), kErrHeapExhausted));
  std::memset(list, 0, sizeof *list);
  list->size = static_cast<std::uint16_t>(sizeof *list);
  list->tag = kKsIndexTag;
  list->view = view;
  // Zero could be a real entry number, so the entry fields are set to -1, "none", after the block
  // has been zeroed.
  list->topEntry = list->currentEntry = -1;
  list->firstEntry = list->lastEntry = list->topLimit = -1;
  list->dragAnchor = list->dragEnd = -1;
  return list;
}

KsIndexList* KsIndex_Record(HWND window) {
  if (window == nullptr) return nullptr;
  auto* list = reinterpret_cast<KsIndexList*>(GetWindowLongPtr(window, 0));
  // The tag tells a list record from some other block in the slot; callers get null instead of a
  // foreign pointer.
  return list != nullptr && list->tag == kKsIndexTag ? list : nullptr;
}

HWND KsIndex_CreateWindow(KsIndexList* list, int left, int top, int right, int bottom) {
  // Has to come first, because it decides scrollable, which the window style below depends on.
  KsIndex_TakeField(list, bottom - top);
  DWORD style = WS_CHILD | WS_VISIBLE;
  if (list->scrollable) style |= WS_VSCROLL;
  HWND window = CreateWindow(
      Label(kIndexClassLabel), "", style, left, top, right - left, bottom - top, list->view->hwnd,
      reinterpret_cast<HMENU>(static_cast<std::intptr_t>(kKsIndexId)), Instance(), list);
  // The record is freed here, so after a null return the caller's pointer is dead.
  if (window == nullptr) {
    void* block = list;
    Far_Free(&block);
  }
  return window;
}

// Takes the set as a parameter because the key handler may have changed the overflow set and not
// list->marks.
void KsIndex_UpdateMarkedCommand(KsIndexList* list, const KsIdSet* set) {
  FrameDoc* doc = list->view->owner;
  HWND bar = doc != nullptr ? doc->tool_bar : nullptr;
  if (bar != nullptr) Tbar_EnableButton(bar, kKsCmdMarkedEntries, KsIdSet_Count(set) != 0);
}

void KsIndex_UpdateHitBar(KsIndexList* list) {
  if (list->mode == 0 || !(list->view->flags & kKsFlagHitMode)) return;
  KsHitBar_Enable(KsIndex_ViewerOf(list), list->field, list->currentEntry);
}

void KsIndex_RedrawTwo(KsIndexList* list, std::int32_t a, std::int32_t b) {
  if (a != -1) repaint_row(list, a);
  // Either entry may be -1, and the same entry twice is repainted once.
  if (b != -1 && b != a) repaint_row(list, b);
  UpdateWindow(list->listWindow);
}

void KsIndex_MarkColumnRect(HWND window, RECT* rect) {
  *rect = RECT{};
  KsIndexList* list = KsIndex_Record(window);
  if (list == nullptr) return;
  KsIndex_InnerRect(list, rect);
  // The check column comes first and the hit column follows. With a left edge of 2, checkWidth 16
  // and hitWidth 12, the rectangle ends at 30. A window without a record gets an empty rectangle.
  rect->right = rect->left + list->checkWidth + list->hitWidth;
}

int KsIndex_HasLink(HWND window) {
  KsIndexList* list = KsIndex_Record(window);
  return list != nullptr ? list->hasLink : 0;
}

void KsIndex_SetCurrent(KsIndexList* list, int repaint_all_flag, std::int32_t entry) {
  if (entry == -1 || list->topEntry == -1) return;
  // An entry from a search or a Go To may lie in a gap of the numbers or past the field's end.
  entry = KsIndex_Normalise(list, entry);
  const KsViewRecord* view = list->view;
  const bool record_style3 = list->field == view->idxRecord && view->recordStyle == 3;
  // A jump picks a new top entry; without one the top entry stays, and at most its offset changes.
  const bool jump =
      !KsIndex_IsEntryShown(list, entry) || (view->flags & kKsFlagToHitTab) || record_style3;
  if (jump) {
    list->topOffset = 0;
    // topLimit is the top entry of the last page. With topLimit 90, entry 40 becomes the top
    // itself, while entry 95 is shown with 90 at the top, so the list does not scroll past its
    // end.
    if (entry < list->topLimit) {
      list->topEntry = list->currentEntry = entry;
    } else {
      list->topEntry = list->topLimit;
      list->currentEntry = entry;
      KsIndex_ApplyOffsetRule(list);
    }
  } else {
    const std::int32_t old = list->currentEntry;
    const std::int16_t old_offset = list->topOffset;
    list->currentEntry = entry;
    KsIndex_ApplyOffsetRule(list);
    // If the offset rule moved nothing, the old and new rows are enough; otherwise all rows have
    // shifted.
    if (list->topOffset == old_offset) {
      repaint_row(list, entry);
      if (old != -1) repaint_row(list, old);
    } else {
      repaint_all(list);
    }
  }
  KsIndex_UpdateThumb(list);
  KsIndex_UpdateHitBar(list);
  // With the flag at 0 a jump changes the top entry without invalidating the list; that repaint is
  // left to the caller.
  if (jump && repaint_all_flag) repaint_all(list);
  UpdateWindow(list->listWindow);
  if (list->titleHwnd != nullptr) {
    InvalidateRect(list->titleHwnd, nullptr, FALSE);
    UpdateWindow(list->titleHwnd);
  }
}

void KsIndex_SelectAll(KsIndexList* list) {
  Cursor_Set(LoadCursor(nullptr, IDC_WAIT));
  KsIdSet_Clear(list->marks);
  for (std::int32_t e = list->firstEntry; e != -1; e = KsIndex_Step(list, e, true)) {
    // A toggle would remove a mark that is already there, so marked entries are skipped.
    if (is_marked(list, e)) continue;
    if (!KsIdSet_Toggle(list->marks, static_cast<std::uint32_t>(e))) {
      warn_full(list, kKsWarnMarksFull);
      // When the set fills up, the entries marked so far keep their marks. The focus moves to the
      // list if at least one was marked.
      if (e != list->firstEntry) SetFocus(list->listWindow);
      break;
    }
  }
  RECT inner{};
  KsIndex_InnerRect(list, &inner);
  InvalidateRect(list->listWindow, &inner, FALSE);
  KsIndex_UpdateMarkedCommand(list, list->marks);
  Cursor_Restore();
}

// Unlike KsIndex_SelectAll this keeps the existing marks and adds the hits to them. The first and
// last hits are looked up beforehand by searching from -1 in both directions; the walk ends at the
// last one, at -1 or when stop is set. Without hits the loop does not run.
void KsIndex_CheckAllHits(KsIndexList* list) {
  Cursor_Set(LoadCursor(nullptr, IDC_WAIT));
  HWND viewer = KsIndex_ViewerOf(list);
  AdbIndex* db = list->view->db;
  int stop = 0;
  const std::int32_t first = KsDb_NextHit(viewer, db, list->field, -1, 1, &stop);
  const std::int32_t last = KsDb_NextHit(viewer, db, list->field, -1, -1, &stop);
  for (std::int32_t hit = first; hit != -1 && stop == 0;) {
    if (!is_marked(list, hit) && !KsIdSet_Toggle(list->marks, static_cast<std::uint32_t>(hit))) {
      warn_full(list, kKsWarnHitsFull);
      if (hit != first) SetFocus(list->listWindow);
      break;
    }
    if (hit == last) break;
    hit = KsDb_NextHit(viewer, db, list->field, hit, 1, &stop);
  }
  RECT inner{};
  KsIndex_InnerRect(list, &inner);
  InvalidateRect(list->listWindow, &inner, FALSE);
  KsIndex_UpdateMarkedCommand(list, list->marks);
  Cursor_Restore();
}

void KsIndex_ClearMarks(KsIndexList* list) {
  if (list->mode != 2) return;
  KsIdSet_Clear(list->marks);
  InvalidateRect(list->listWindow, nullptr, FALSE);
  KsIndex_UpdateMarkedCommand(list, list->marks);
}

int KsIndex_TipHitTest(KsIndexList* list, KsTipRequest* request) {
  if (request == nullptr || !IsWindowEnabled(list->listWindow)) return 0;
  POINT at{request->x, request->y};
  ScreenToClient(list->listWindow, &at);
  const std::int32_t entry = KsIndex_EntryAtPoint(list, at.x, at.y);
  if (entry == -1) return 0;
  RECT inner{};
  KsIndex_InnerRect(list, &inner);
  RECT column{inner.left, inner.top, inner.left, inner.bottom};
  // A mark takes precedence over a hit. The x position is not compared with the column here: the
  // caller gets the column's rectangle, over the full height of the list, together with the tip
  // id.
  if (is_marked(list, entry)) {
    request->tipId = kKsTipChecked;
    column.right = inner.left + list->checkWidth;
  } else if ((list->view->flags & kKsFlagHitMode) &&
             KsDb_IsHit(KsIndex_ViewerOf(list), list->view->db, list->field, entry)) {
    request->tipId = kKsTipHit;
    column.left = inner.left + list->checkWidth;
    column.right = column.left + list->hitWidth;
  } else {
    return 0;
  }
  // The rectangle is converted as two points, from client to screen coordinates, which is what the
  // request carries.
  MapWindowPoints(list->listWindow, nullptr, reinterpret_cast<POINT*>(&column), 2);
  request->left = column.left;
  request->top = column.top;
  request->right = column.right;
  request->bottom = column.bottom;
  return 1;
}
