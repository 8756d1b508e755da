/*
 * Turns the keys, mouse, wheel and timers of a view window into scrolling, selecting, menus and
 * the dragging of box outlines. Mouse and arrow keys share one drag, kept in v->drag:
 * kMsgViewDragStart asks the kind to start it, View_BeginBoxDrag allocates the outlines,
 * View_AddDragOutline fills them, View_MoveDragRects shifts them and View_EndBoxDrag turns the
 * result into document units and frees them. Outlines that are not null mean that a drag is
 * prepared or running; dragging tells whether they are on the screen. They are drawn by inverting
 * pixels, so each must be erased at the very place it was drawn before it moves, the view scrolls
 * or the array is freed.
 */
#include "app/views/window/view_input.h"

#include <cstdlib>

#include "app/names/style_access.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/style_keys.h"
#include "app/views/boxes/box_positions.h"
#include "app/views/boxes/box_text.h"
#include "app/views/boxes/placed_objects.h"
#include "app/views/window/view_cmd.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_messages.h"
#include "app/views/window/view_window.h"
#include "platform/win/dc.h"
#include "platform/win/focus.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/input.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/pen_brush.h"
#include "platform/win/rect.h"
#include "platform/win/shapes.h"
#include "platform/win/system_metrics.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"
#include "wrapper/message_boxes.h"
#include "wrapper/window_wrappers.h"

namespace {

FamilyFile* file_of(const ViewState* v) { return v->owner != nullptr ? v->owner->file : nullptr; }
// A hosted view has no frame here even when it has an owner, so callers must expect null; nothing
// is then reported or posted to the frame.
HWND frame_of(const ViewState* v) {
  return v->owner != nullptr && v->hosted == 0 ? v->owner->owner : nullptr;
}

// GetKeyState reports a held key in the high bit; the low bit is only the toggle state.
bool key_down(int key) { return (GetKeyState(key) & 0x8000) != 0; }

std::uint32_t selected_ind(HWND window) {
  return static_cast<std::uint32_t>(Window_SendMessage(window, kMsgViewSelectedInd, 0, 0));
}

// Without a file or a style set every setting reads as 0. In View_CanMoveBoxes that keeps the
// boxes of an ancestor tree fixed and leaves those of a descendant tree movable.
std::uint32_t setting(ViewState* v, std::uint32_t key) {
  FamilyFile* file = file_of(v);
  return file != nullptr && v->styleSet != 0 ? Style_GetValue(file, v->styleSet, 0, 0, key) : 0;
}

// Hands the mouse back to the window that held it before the press, or lets go of it when there
// was none. The saved window is cleared, so a second call cannot give it the capture again.
void release_capture(ViewState* v) {
  if (v->drag.previousCapture != nullptr) {
    SetCapture(v->drag.previousCapture);
  } else if (GetCapture() == v->hwnd) {
    ReleaseCapture();
  }
  v->drag.previousCapture = nullptr;
}

// Drawing the same rectangles a second time restores the pixels, so erasing is just another
// drawing. Nothing happens before dragging is set, because the outlines are not on the screen
// until then.
void erase_outlines(HWND window, ViewState* v) {
  if (v->drag.dragging != 0 && v->drag.rects != nullptr)
    View_DrawDragRects(window, v->drag.rectCount, v->drag.rects);
}
void draw_outlines(HWND window, ViewState* v) { erase_outlines(window, v); }

// Axis 0 is horizontal and 1 vertical. One SB_ENDSCROLL closes the whole series, however many
// steps it had, as a scroll bar does when it is let go.
void scroll(HWND window, ViewState* v, int axis, int code, int times = 1) {
  for (int i = 0; i < times; ++i) View_Scroll(window, v, axis, code, 0);
  View_Scroll(window, v, axis, SB_ENDSCROLL, 0);
}

// The plain scrolling keys; false for any other key.
bool scroll_key(HWND window, ViewState* v, UINT key) {
  switch (key) {
    case VK_PRIOR:
      scroll(window, v, 1, SB_PAGEUP);
      return true;
    case VK_NEXT:
      scroll(window, v, 1, SB_PAGEDOWN);
      return true;
    // Home and End work on the horizontal axis, where SB_TOP and SB_BOTTOM have the same values as
    // SB_LEFT and SB_RIGHT.
    case VK_HOME:
      scroll(window, v, 0, SB_TOP);
      return true;
    case VK_END:
      scroll(window, v, 0, SB_BOTTOM);
      return true;
    case VK_LEFT:
      scroll(window, v, 0, SB_LINEUP);
      return true;
    case VK_RIGHT:
      scroll(window, v, 0, SB_LINEDOWN);
      return true;
    case VK_UP:
      scroll(window, v, 1, SB_LINEUP);
      return true;
    case VK_DOWN:
      scroll(window, v, 1, SB_LINEDOWN);
      return true;
    default:
      return false;
  }
}

bool is_arrow(UINT key) {
  return key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN;
}

// A drag by an arrow key; false (the key scrolls instead) when boxes may not be moved.
bool key_drag(HWND window, ViewState* v, UINT key, WPARAM start_word) {
  // View_CanMoveBoxes shows its refusal only while dragging is set, so it is set for the question
  // and put back afterwards. Otherwise an arrow key on a fixed box would scroll without a word.
  const std::uint32_t was = v->drag.dragging;
  v->drag.dragging = 1;
  if (View_CanMoveBoxes(v) != 1) {
    v->drag.dragging = was;
    return false;
  }
  v->drag.dragging = was;
  // Each arrow key restarts the timer, so a drag by keys ends when no arrow has come for
  // kViewKeyDragEndMs.
  KillTimer(window, kViewTimerKeyDragEnd);
  if (v->drag.rects == nullptr) {
    v->drag.dragging = 0;
    Window_SendMessage(window, kMsgViewDragStart, start_word,
                       MAKELPARAM(v->drag.lastPoint.x, v->drag.lastPoint.y));
    if (v->drag.rects == nullptr) return true;  // the kind has nothing to drag
    // With a threshold of -1 even a step of one pixel counts as movement: an offset of 1 is not <=
    // -1, so View_MoveDragRects starts at once.
    v->drag.dragThreshold = -1;
  }
  POINT p = v->drag.lastPoint;
  if (key == VK_LEFT) --p.x;
  if (key == VK_RIGHT) ++p.x;
  if (key == VK_UP) --p.y;
  if (key == VK_DOWN) ++p.y;
  View_MoveDragRects(window, p.x, p.y);
  SetTimer(window, kViewTimerKeyDragEnd, kViewKeyDragEndMs, nullptr);
  return true;
}

// The drag ends first, so the outlines are off the screen before the kind moves anything. The
// offset travels in left and top of the rectangle. It is 0, 0 when the pointer never passed the
// threshold, and the message is sent even then.
void drop(HWND window, ViewState* v) {
  const POINT offset = View_EndBoxDrag(window);
  RECT result{offset.x, offset.y, 0, 0};
  Window_SendMessage(window, kMsgViewDropped, 0, reinterpret_cast<LPARAM>(&result));
  View_UpdateStatusBar(v, true, false);
}

void auto_scroll(HWND window, ViewState* v) {
  POINT pointer{};
  GetCursorPos(&pointer);
  RECT r{};
  GetClientRect(window, &r);
  if (v->vScrollShown != 0) r.right -= GetSystemMetrics(SM_CXVSCROLL);
  if (v->hScrollShown != 0) r.bottom -= GetSystemMetrics(SM_CYHSCROLL);
  const std::int32_t margin = v->drag.autoScrollMargin;
  r.left += margin / 2;
  r.right -= margin / 2;
  // GetCursorPos answers in screen coordinates, so the rectangle is moved there before the two are
  // compared.
  POINT corner{r.left, r.top};
  ClientToScreen(window, &corner);
  OffsetRect(&r, corner.x - r.left, corner.y - r.top);
  // With a margin of 20 the rectangle starts 10 pixels inside the left edge and the zone is 40
  // wide: a pointer 5 pixels from the edge scrolls by pages, one at 30 by lines, and one at 50 or
  // more not at all on that side.
  const std::int32_t zone = 2 * margin;
  const bool inside = pointer.x >= r.left + zone && pointer.x < r.right - zone &&
                      pointer.y >= r.top + zone && pointer.y < r.bottom - zone;
  // Leaving before the outlines are touched avoids a flicker at each tick of the timer.
  if (inside) return;
  // The code for one axis: a page beyond the rectangle, a line inside the zone, none elsewhere.
  auto code = [zone](std::int32_t at, std::int32_t low, std::int32_t high) -> int {
    if (at < low) return SB_PAGEUP;
    if (at < low + zone) return SB_LINEUP;
    if (at >= high) return SB_PAGEDOWN;
    if (at >= high - zone) return SB_LINEDOWN;
    // SB_LINEUP is 0, so "no scrolling" needs a negative value, and the callers test for >= 0.
    return -1;
  };
  // Scrolling changes the pixels under the outlines, and inverting them afterwards would leave
  // traces. They are therefore taken off first and drawn again at the same window position, under
  // the pointer.
  erase_outlines(window, v);
  const int across = code(pointer.x, r.left, r.right);
  const int down = code(pointer.y, r.top, r.bottom);
  if (across >= 0) View_Scroll(window, v, 0, across, 0);
  if (down >= 0) View_Scroll(window, v, 1, down, 0);
  draw_outlines(window, v);
}

}  // namespace

// Answers 1 when boxes may be dragged, 0 when the kind or its style fixes them, and -1 for kinds
// to which the question does not apply. Callers treat 0 and -1 differently, so the two must stay
// apart.
int View_CanMoveBoxes(ViewState* v) {
  const std::uint32_t ind = selected_ind(v->hwnd);
  unsigned refusal = 0;
  switch (v->kind) {
    case kViewKindMap:  // the user drags map labels to their spot
      return 1;
    case kViewKindAncestorTree:
    case kViewKindStandardPedigree:
      if (setting(v, kStyleKeyTreeType) == 1) return 1;
      refusal = v->bookItem != 0 ? kViewMsgBookBoxesFixed : kViewMsgTreeBoxesFixed;
      break;
    case kViewKindDescendantTree:
      if (setting(v, kStyleKeyDescBookLayout) == 0) return 1;
      refusal = v->bookItem != 0 ? kViewMsgBookBoxesFixed : kViewMsgTreeBoxesFixed;
      break;
    case kViewKindFanAncestorChart:
    case kViewKindFanDescendantChart:
    case kViewKindFanHourglassChart:
    case kViewKindBoxGrid:
    case kViewKindHourglassTree:
    case kViewKindVerticalAncestorTree:
    case kViewKindAllInOneTree:
      refusal = kViewMsgChartBoxesFixed;
      break;
    default:
      return -1;
  }
  // View_OnMouseMove asks at each move, so the message waits until dragging is set, that is until
  // the pointer has really tried to pull a selected person's box.
  if (ind != 0 && v->drag.dragging != 0)
    MsgBox_StringId(frame_of(v), refusal, MB_OK | MB_ICONINFORMATION);
  return 0;
}

// Starts a drag afresh and returns the zeroed array, which the view owns and View_EndBoxDrag or
// the next press frees. It is null for a count of 0 or when memory runs out, and callers take that
// as no drag. Nothing is drawn yet: dragging stays 0 until the pointer passes the threshold.
RECT* View_BeginBoxDrag(HWND window, std::int32_t last_x, std::int32_t last_y, std::uint32_t count,
                        std::int32_t grab_x, std::int32_t grab_y, std::uint32_t kind_word1,
                        std::uint32_t kind_word2, std::int32_t scroll_margin) {
  ViewState* v = View_GetState(window);
  if (v == nullptr) return nullptr;
  ViewDragState& d = v->drag;
  std::free(d.rects);
  d.rects = count != 0 ? static_cast<RECT*>(std::calloc(count, sizeof(RECT))) : nullptr;
  // rectCount counts the outlines filled so far, not the room allocated; View_AddDragOutline
  // raises it.
  d.dragging = d.pressPending = d.rectCount = 0;
  d.lastPoint = {last_x, last_y};
  d.grabOffset = {grab_x, grab_y};
  d.kindWord[0] = kind_word1;
  d.kindWord[1] = kind_word2;
  d.autoScrollMargin = scroll_margin;
  d.previousCapture = nullptr;
  d.anchor = 0;
  d.dragThreshold = kViewDragThreshold;
  return d.rects;
}

// Takes document units and stores window pixels. It does not check the room, so it may be called
// only after View_BeginBoxDrag returned an array, and at most as often as the count given there.
void View_AddDragOutline(ViewState* v, const RECT& logical) {
  ViewLocation where{};
  where.rect = logical;
  where.page = 1;
  View_LPRectToDP(v, &where);
  v->drag.rects[v->drag.rectCount++] = where.rect;
}

void View_MoveDragRects(HWND window, std::int32_t x, std::int32_t y) {
  ViewState* v = View_GetState(window);
  if (v == nullptr) return;
  ViewDragState& d = v->drag;
  const std::int32_t dx = x - d.lastPoint.x;
  const std::int32_t dy = y - d.lastPoint.y;
  if (d.dragging != 0) {
    erase_outlines(window, v);
    // In a refused drag there are no rectangles, but the point is still followed.
    for (std::uint32_t i = 0; d.rects != nullptr && i < d.rectCount; ++i)
      OffsetRect(&d.rects[i], dx, dy);
    d.lastPoint = {x, y};
    draw_outlines(window, v);
    return;
  }
  // lastPoint is left alone here, so the distance adds up from the press: with a threshold of 3,
  // moves to 2 and then to 4 pixels start the drag at 4.
  if (std::abs(dx) <= d.dragThreshold && std::abs(dy) <= d.dragThreshold) return;
  d.dragging = 1;
  // The outlines are drawn at their old place first, because the nested call begins by erasing
  // them. It finds dragging set, so it takes the branch above and does not nest further.
  draw_outlines(window, v);
  // The first step past the threshold moves the outlines too, so they stay under the pointer.
  View_MoveDragRects(window, x, y);
}

// Returns where the dragged object now lies in document units, or 0, 0 when nothing was dragged.
// Capture, both timers and the outlines are released in either case, so it may also be called
// without a running drag.
POINT View_EndBoxDrag(HWND window) {
  POINT result{0, 0};
  ViewState* v = View_GetState(window);
  if (v == nullptr) return result;
  ViewDragState& d = v->drag;
  // This has to come before dragging and rects are cleared, since erase_outlines does nothing
  // without them.
  erase_outlines(window, v);
  release_capture(v);
  KillTimer(window, kViewTimerAutoScroll);
  KillTimer(window, kViewTimerKeyDragEnd);
  if (d.dragging != 0 && d.rects != nullptr && d.anchor < d.rectCount) {
    ViewPoint p{};
    // The anchor outline's corner stands for the whole group. If it converts to 500, 300 and
    // grabOffset is 40, 10, the result is 460, 290.
    View_DPtoLP(window, &p, d.rects[d.anchor].left, d.rects[d.anchor].top);
    result = {p.x - d.grabOffset.x, p.y - d.grabOffset.y};
  }
  d.dragging = 0;
  std::free(d.rects);
  d.rects = nullptr;
  d.rectCount = 0;
  return result;
}

void View_DrawDragRects(HWND window, std::uint32_t count, const RECT* rects) {
  if (count == 0 || rects == nullptr) return;
  HDC dc = GetDC(window);
  HPEN pen = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
  HGDIOBJ old_pen = SelectObject(dc, pen);
  HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  // A transparent background leaves the gaps of the dotted pen untouched; otherwise they would be
  // drawn as well.
  const int old_mode = SetBkMode(dc, TRANSPARENT);
  // This mode inverts the screen under a black pen, so a second identical drawing brings the old
  // pixels back.
  const int old_rop = SetROP2(dc, R2_NOTXORPEN);
  for (std::uint32_t i = 0; i < count; ++i)
    Rectangle(dc, rects[i].left, rects[i].top, rects[i].right, rects[i].bottom);
  SetROP2(dc, old_rop);
  SetBkMode(dc, old_mode);
  // The old objects go back in before the pen is deleted, because a pen must not be deleted while
  // a device context still uses it.
  SelectObject(dc, old_brush);
  SelectObject(dc, old_pen);
  DeleteObject(pen);
  ReleaseDC(window, dc);
}

void View_OnKey(HWND window, UINT key, bool down) {
  ViewState* v = View_GetState(window);
  if (v == nullptr) return;
  if (key == VK_CONTROL) {
    if (down) {
      v->ctrlDown = 1;
      // The cursor is refreshed at once; otherwise it would change only with the next mouse
      // movement.
      Window_SendMessage(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), HTCLIENT);
    }
    return;
  }
  v->ctrlDown = 0;
  if (!down) return;
  const bool ctrl = key_down(VK_CONTROL);
  const bool shift = key_down(VK_SHIFT);
  const bool alt = key_down(VK_MENU);
  if (shift || alt) return;
  const std::uint32_t ind = selected_ind(window);
  const bool selection = ind != 0 || v->currentItem >= 0;
  if (!ctrl) {
    if (selection && is_arrow(key)) {
      // The start word is 1 for a plain arrow and 0 with Ctrl, the same values View_OnMouseMove
      // sends for a drag without and with Ctrl.
      if (!key_drag(window, v, key, 1)) scroll_key(window, v, key);
      return;
    }
    if (selection && key == VK_DELETE) {
      if (View_IsBoxTreeKind(v->kind)) PostMessage(window, WM_COMMAND, kViewCmdDeleteItem, 0);
      return;
    }
    scroll_key(window, v, key);
    return;
  }
  if (key == VK_HOME || key == VK_END) {
    View_ScrollToCurrent(window, v, key == VK_END ? 1 : 0);
    View_Scroll(window, v, 1, SB_ENDSCROLL, 0);
    return;
  }
  if (!is_arrow(key)) return;
  // With a person selected, Ctrl and an arrow try a drag first. When it is refused, up and down
  // scroll by a line, while left and right go on to scroll by a page as they do without a
  // selection.
  if (ind != 0) {
    if (key_drag(window, v, key, 0)) return;
    if (key == VK_UP || key == VK_DOWN) {
      scroll_key(window, v, key);
      return;
    }
  }
  switch (key) {
    case VK_LEFT:
      scroll(window, v, 0, SB_PAGEUP);
      break;
    case VK_RIGHT:
      scroll(window, v, 0, SB_PAGEDOWN);
      break;
    case VK_UP:
      scroll(window, v, 1, SB_PAGEUP);
      break;
    case VK_DOWN:
      scroll(window, v, 1, SB_PAGEDOWN);
      break;
    default:
      break;
  }
}

// The order matters: an unfinished key drag is dropped, the focus is taken, the kind updates its
// selection, and only then is the selection read to choose between menu, command and capture.
void View_OnMousePress(HWND window, bool double_click, std::int32_t x, std::int32_t y,
                       WPARAM /*key_state*/, UINT message) {
  ViewState* v = View_GetState(window);
  if (v == nullptr) return;
  KillTimer(window, kViewTimerAutoScroll);
  KillTimer(window, kViewTimerKeyDragEnd);
  // A click abandons a drag by keys that has not ended yet.
  if (v->drag.rects != nullptr) {
    // No kMsgViewDropped is sent for the abandoned drag, so the kind is not told of a new
    // position.
    erase_outlines(window, v);
    std::free(v->drag.rects);
    v->drag.rects = nullptr;
    v->drag.rectCount = 0;
    v->drag.dragging = 0;
  }
  if (v->idle == 0 || Paint_Allowed() == 0) return;
  if (HWND frame = frame_of(v)) {
    Window_SendMessage(frame, kMsgFrameFocusReport, 2, reinterpret_cast<LPARAM>(window));
  }
  if (GetFocus() != window) SetFocus(window);
  // A busy view still takes the focus, but the click does nothing more.
  if (v->busy != 0) return;
  ViewPoint p{};
  View_DPtoLP(window, &p, x, y);
  v->pressPoint = POINT{p.x, p.y};
  v->hasPressPoint = 1;
  Window_SendMessage(window, kMsgViewMouseDown, message, reinterpret_cast<LPARAM>(&p));
  const bool has_object = Window_SendMessage(window, kMsgViewHasObject, 0, 0) != 0;
  const std::uint32_t ind = selected_ind(window);
  // A placed object's rectangle is already the current one; a kind's own object is asked for.
  if (has_object && PlacedObj_CurrentAttachment(v) == 0) {
    ViewLocation where{};
    Window_SendMessage(window, kMsgViewSelectedRect, 0, reinterpret_cast<LPARAM>(&where));
    View_LPRectToDP(v, &where);
    v->currentItemRect = where.rect;
  }
  View_UpdateStatusBar(v, true, false);
  if (message == WM_RBUTTONDOWN) {
    release_capture(v);
    if (GetCapture() == window) ReleaseCapture();
    // Kinds 52 and 58 show their own menu; the others the selected object's or the view's.
    if (v->kind != 52 && v->kind != 58) {
      // The hooks can be read only by replacing them: the call returns the previous set, which is
      // put back at once.
      const BoxPictureHooks hooks = BoxText_SetPictureHooks({});
      BoxText_SetPictureHooks(hooks);
      if (hooks.track_menu != nullptr) {
        hooks.track_menu(v, file_of(v), PlacedObj_CurrentAttachment(v), window, x, y);
      }
    }
    return;
  }
  if (message != WM_LBUTTONDOWN && message != WM_LBUTTONDBLCLK) return;
  // These two kinds get the double click flag and are then done. Without the capture,
  // View_OnMouseMove cannot start a drag in them.
  if (v->kind == kViewKindKithseekReport || v->kind == kViewKindResearchJournal) {
    Window_SendMessage(window, kMsgViewSelectedRect, 0, double_click ? 1 : 0);
    return;
  }
  // A double click on a current placed item runs its properties (the picture's or the
  // caption's), whose OK reloads the placed items; the picture itself opens from the object
  // menu's verbs.
  if (double_click && (has_object || PlacedObj_CurrentAttachment(v) != 0)) {
    // The index is checked against the stored count, so the properties open only for an item that
    // is really in the placed items.
    const std::uint16_t count = BoxPos_ReadHeader(v->placedItems).count;
    if (v->currentItem >= 0 && v->currentItem < count) {
      Window_SendMessage(window, WM_COMMAND, kViewCmdPlacedProperties, 0);
    }
    return;
  }
  if (double_click && ind != 0) {
    const UINT command = Ini_GetInt("Preferences", "IndividualFactsCard", 0) != 0
                             ? kViewCmdFactsCard
                             : kViewCmdEditIndividual;
    if (HWND frame = frame_of(v)) PostMessage(frame, WM_COMMAND, command, 0);
    return;
  }
  // Capture is taken only when something is selected. View_OnMouseMove demands it, so a press on
  // empty ground never becomes a drag.
  if (ind != 0 || v->currentItem >= 0) {
    HWND previous = SetCapture(window);
    // SetCapture returns this window when it already held the mouse. That must not be saved, or
    // release_capture would capture again instead of letting go.
    v->drag.previousCapture = previous != window ? previous : nullptr;
  }
}

void View_OnMouseMove(HWND window, std::int32_t x, std::int32_t y, WPARAM key_state) {
  ViewState* v = View_GetState(window);
  if (v == nullptr) return;
  if ((key_state & MK_LBUTTON) == 0 || GetCapture() != window) return;
  ViewDragState& d = v->drag;
  const int can = View_CanMoveBoxes(v);
  if (can == 1) {
    if (d.rects != nullptr) {
      View_MoveDragRects(window, x, y);
      return;
    }
    Window_SendMessage(window, kMsgViewDragStart, (key_state & MK_CONTROL) == 0 ? 1 : 0,
                       MAKELPARAM(x, y));
    // The kind accepted by creating outlines. The drag still waits for the threshold, so a shaky
    // click does not move a box.
    if (d.rects != nullptr) {
      d.dragging = 0;
      SetTimer(window, kViewTimerAutoScroll, kViewAutoScrollMs, nullptr);
    }
    return;
  }
  // Fixed boxes go through the same threshold without outlines. The first move notes the point and
  // later ones measure from it; passing the threshold sets dragging. The next move then lets
  // View_CanMoveBoxes show its refusal and gives up the capture, so the message comes once a
  // press.
  if (can == 0) {
    if (d.pressPending == 0) {
      d.lastPoint = {x, y};
      d.dragThreshold = kViewDragThreshold;
      d.rectCount = 0;
      d.pressPending = 1;
    } else if (d.dragging != 0) {
      // The refusal was shown: this press is over.
      d.dragging = 0;
      d.pressPending = 0;
      release_capture(v);
    } else {
      View_MoveDragRects(window, x, y);
    }
    return;
  }
  d.dragging = 0;
  d.pressPending = 0;
}

void View_OnLeftUp(HWND window) {
  ViewState* v = View_GetState(window);
  if (v == nullptr) return;
  // Outlines exist from the first move on, so this also ends a drag that never passed the
  // threshold; otherwise its array and timer would stay behind.
  if (v->drag.rects != nullptr) {
    drop(window, v);
    return;
  }
  v->drag.dragging = 0;
  v->drag.pressPending = 0;
  release_capture(v);
}

// The point comes in screen coordinates and is tested against the parent's client area, so the
// wheel works anywhere over the parent. Only the sign of delta counts: 120 and 240 both scroll six
// lines up.
void View_OnWheel(HWND window, int delta, std::int32_t x, std::int32_t y) {
  ViewState* v = View_GetState(window);
  if (v == nullptr || delta == 0) return;
  HWND parent = GetParent(window);
  if (parent == nullptr) parent = window;
  POINT p{x, y};
  ScreenToClient(parent, &p);
  RECT client{};
  GetClientRect(parent, &client);
  if (!PtInRect(&client, p)) return;
  scroll(window, v, 1, delta > 0 ? SB_LINEUP : SB_LINEDOWN, 6);
}

void View_OnTimer(HWND window, std::uintptr_t id) {
  ViewState* v = View_GetState(window);
  if (v == nullptr) return;
  if (id == kViewTimerAutoScroll) {
    if (v->drag.rects != nullptr) auto_scroll(window, v);
    return;
  }
  if (id != kViewTimerKeyDragEnd) return;
  // A window timer repeats until it is killed, and one pause of the keys must drop the boxes only
  // once.
  KillTimer(window, kViewTimerKeyDragEnd);
  ErrorFrame frame;
  // Errors of every level end here, unlike in the copy, which raises the serious ones again.
  if (frame.Run([&] { drop(window, v); }) != 0) ErrorClear();
}
