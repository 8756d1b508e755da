/*
 * Runs one record through a full-screen show: creating the window fills a list of attachments,
 * then SlideShow_Create clears not_started and presents the first one. From there timer ticks,
 * keys, clicks and the message that a played object is done all lead to next_item, previous_item
 * or end_show. The flags not_started, paused, playing and finished decide which of these inputs
 * count and what painting draws. end_show returns the display and posts a command to the frame, so
 * the window is still there when it returns. SlideShow_InitState has to come before
 * SlideShow_Create, which reads the record's owner.
 */
#include "app/scrapbook/view/slide_show.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/scrapbook/attach_draw.h"
#include "app/scrapbook/obj_site.h"
#include "app/scrapbook/view/scrap_dialogs.h"
#include "app/scrapbook/scrap_items.h"
#include "app/scrapbook/view/scrap_layout.h"
#include "app/scrapbook/view/scrap_view.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/attachment.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/object_store.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_messages.h"
#include "app/views/window/view_window.h"
#include "platform/usage/usage.h"
#include "platform/win/cursor.h"
#include "platform/win/focus.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "wrapper/error.h"
#include "wrapper/g32.h"
#include "wrapper/ini.h"
#include "wrapper/message_boxes.h"

namespace {

// The interval in show_build and the play dialog in Scrapbook_Play both use this set, so what the
// dialog stores there is what the show reads.
constexpr std::uint16_t kShowStyleSet = 13;
constexpr unsigned kShowStrNothing = 199;
constexpr int kShowCmdPersonScrapbook = 618;
constexpr int kShowCmdMarriageScrapbook = 619;
constexpr std::uint16_t kShowObjTypeSound = 4;

FamilyFile* show_file(const SlideShowView* r) {
  return r->owner != nullptr ? r->owner->file : nullptr;
}

HWND show_frame(const SlideShowView* r) { return r->owner != nullptr ? r->owner->owner : nullptr; }

// The kind is tested before the cast, because the tag lies beyond ViewState and exists in a show's
// record alone. The casts here rely on head being the first member of SlideShowView.
bool is_show(const ViewState* v) {
  return v != nullptr && v->kind == kViewKindSlideShow &&
         reinterpret_cast<const SlideShowView*>(v)->tag == kSlideShowTag;
}

// ShowCursor keeps a display count, so each hide must be matched by exactly one show. The
// cursor_hidden flag makes repeated calls harmless: two calls in a row raise the count once.
void show_cursor(SlideShowView* r) {
  if (r->cursor_hidden == 0) return;
  r->cursor_hidden = 0;
  ShowCursor(TRUE);
}

void hide_cursor(SlideShowView* r) {
  if (r->cursor_hidden != 0) return;
  r->cursor_hidden = 1;
  ShowCursor(FALSE);
}

// The timer field is a yes/no mark, not an id. KillTimer needs the window, so this has to run
// before r->window is cleared.
void stop_timer(SlideShowView* r) {
  if (r->timer != 0 && r->window != nullptr) KillTimer(r->window, kSlideShowTimer);
  r->timer = 0;
}

void free_list(SlideShowView* r) {
  delete[] r->list;
  r->list = nullptr;
  r->count = 0;
}

// The display back to the user: the timer stopped, the cursor shown and the frame usable.
void give_back(SlideShowView* r) {
  stop_timer(r);
  show_cursor(r);
  if (HWND frame = show_frame(r)) EnableWindow(frame, TRUE);
}

// The command is posted, not sent, so the frame acts on it after the current handler has finished
// with the record. finished is set at once and stops ticks, clicks and arrow keys that arrive in
// between.
void end_show(SlideShowView* r) {
  give_back(r);
  r->finished = 1;
  if (HWND frame = show_frame(r)) {
    PostMessage(frame, WM_COMMAND,
                r->owner_is_individual != 0 ? kShowCmdPersonScrapbook : kShowCmdMarriageScrapbook,
                reinterpret_cast<LPARAM>(r->window));
  }
}

// The corners start as the logical values, which are what comes back when there is no window to
// convert with.
RECT device_rect(const SlideShowView* r, const RECT& logical) {
  POINT a{logical.left, logical.top};
  POINT b{logical.right, logical.bottom};
  if (r->window != nullptr) {
    View_LPtoDP(r->window, ViewPoint{logical.left, logical.top, 0, 0}, &a);
    View_LPtoDP(r->window, ViewPoint{logical.right, logical.bottom, 0, 0}, &b);
  }
  return {a.x, a.y, b.x, b.y};
}

// An embedded object with a Play verb plays in place of a picture, and the timing waits for it.
// One whose verb cannot run (or fails) is shown as a picture of the show.
void try_play(SlideShowView* r, std::uint32_t item) {
  r->playing = 0;
  FamilyFile* file = show_file(r);
  if (file == nullptr || Attch_GetType(file, item, ATTCH_TYPE) != 1) return;
  const FileId id = Attch_GetObj(file, item, ATTCH_OBJ);
  ObjSite* site = nullptr;
  ErrorFrame frame;
  // An error raised while the object is acquired or run lands in code instead of leaving this
  // function, so the site acquired so far is still released below.
  const ErrorCode code = frame.Run([&] {
    site = ObjSite_Acquire(file, id, item);
    if (site == nullptr) return;
    const int verb = ObjSite_FindPlayVerb(site);
    if (verb < 0) return;
    // Set before the repaint, because show_paint draws the background alone while playing is set.
    // That wipes the previous picture before the clip appears; a sound has nothing to show, so the
    // screen is left as it is.
    r->playing = 1;
    if (Attch_GetObjType(file, item, ATTCH_OBJ_TYPE) != kShowObjTypeSound) {
      InvalidateRect(r->window, nullptr, TRUE);
      UpdateWindow(r->window);
    }
    // The verb draws in the window's pixels: the picture area goes to it in device units.
    const RECT box = device_rect(r, r->picture);
    if (ObjSite_DoVerb(site, verb, nullptr, 0, 0, r->window, &box, 0) != 0) {
      // Holds show_tick back while the object plays. object_shown clears it again when the object
      // is done.
      r->paused = 1;
    } else {
      r->playing = 0;
    }
  });
  if (site != nullptr) ObjSite_ReleaseUse(file, id, site);
  if (code != 0) {
    // The clip failed: the show goes on with the object's presentation as its picture.
    r->playing = 0;
    r->paused = 0;
    // An error above level 2 is passed on to the outer handler. The jump does not come back here,
    // so the cursor, timer and frame are restored first.
    if (ErrorLevel(code) > 2) {
      give_back(r);
      ErrorLongJmp(code);
    }
    ErrorClear();
  }
}

// Starts the item at r->current from zero elapsed time. The clock is read after try_play, so time
// spent starting an object is not charged to the item, and a picture is painted at once rather
// than at the next paint message.
void show_current(SlideShowView* r) {
  if (r->count == 0 || r->current >= r->count) return;
  try_play(r, r->list[r->current]);
  r->last_tick = GetTickCount();
  r->elapsed = 0;
  if (r->playing == 0 && r->window != nullptr) {
    InvalidateRect(r->window, nullptr, TRUE);
    UpdateWindow(r->window);
  }
}

// The sum is computed as int, so a count of 65535 cannot wrap it. With 3 items, current 2 gives 3
// >= 3 and the show ends instead of starting over.
void next_item(SlideShowView* r) {
  if (r->current + 1 >= r->count) {
    end_show(r);
    return;
  }
  ++r->current;
  show_current(r);
}

void previous_item(SlideShowView* r) {
  if (r->current == 0) {
    end_show(r);
    return;
  }
  --r->current;
  show_current(r);
}

// Rebuilds the list from the owner's attachments and goes back to the first item. Zero entries,
// records that are not attachments and those flagged ATTCH_NOT_IN_SHOW are left out. Without a
// file or an owner record the list is empty and count is 0.
void show_build(SlideShowView* r) {
  free_list(r);
  FamilyFile* file = show_file(r);
  std::vector<std::uint32_t> shown;
  if (file != nullptr && r->owner_record != 0) {
    ScrapOwner owner;
    owner.file = file;
    owner.individual = r->owner_is_individual != 0;
    owner.record = r->owner_record;
    const std::vector<std::uint32_t> all = owner.All();
    // Positions count from 1 and the vector from 0, hence the minus one. The limit of 0xFFFF
    // entries keeps the size within the 16-bit count.
    for (std::size_t k = kScrapFirstItem - 1; k < all.size() && shown.size() < 0xFFFF; ++k) {
      const std::uint32_t a = all[k];
      if (a == 0 || !Attch_IsAttch(file, a) || Attch_TestFlag(file, a, ATTCH_NOT_IN_SHOW) != 0)
        continue;
      shown.push_back(a);
    }
  }
  if (!shown.empty()) {
    r->list = new std::uint32_t[shown.size()];
    std::copy(shown.begin(), shown.end(), r->list);
  }
  r->count = static_cast<std::uint16_t>(shown.size());
  r->current = 0;
  // No item has the index count, so this value means nothing has been drawn yet.
  r->last_drawn = r->count;
  const std::uint16_t seconds = file != nullptr
                                    ? static_cast<std::uint16_t>(Style_GetValue(
                                          file, r->head.styleSet, 0, 0, kScrapKeyInterval))
                                    : 0;
  // Seconds to milliseconds: 5 becomes 5000, which takes about 50 ticks of 100 ms. The timer below
  // is set once and kept through later rebuilds.
  r->interval = std::uint32_t{seconds} * 1000;
  r->elapsed = 0;
  r->last_tick = GetTickCount();
  if (r->window != nullptr && r->timer == 0) {
    r->timer = SetTimer(r->window, kSlideShowTimer, kSlideShowTick, nullptr) != 0 ? 1 : 0;
  }
}

void show_rebuild(SlideShowView* r) {
  if (r->window != nullptr) View_SetRedrawPending(r->window, true);
  show_build(r);
  if (r->window != nullptr) {
    View_SetRedrawPending(r->window, false);
    SendMessage(r->window, kMsgViewLayout, 0, 0);
  }
  r->picture = SlideShow_PictureRect(static_cast<std::int32_t>(r->head.clientWidth),
                                     static_cast<std::int32_t>(r->head.clientHeight),
                                     r->square != 0, r->size_percent);
}

// The unsigned subtraction stays right when GetTickCount wraps: from 0xFFFFFFF0 to 0x54 gives
// 0x64, that is 100 ms. Real time is added rather than a fixed 100, so late or merged timer
// messages do not stretch the interval.
void show_tick(SlideShowView* r) {
  if (r->paused != 0 || r->not_started != 0 || r->finished != 0) return;
  const std::uint32_t now = GetTickCount();
  r->elapsed += now - r->last_tick;
  r->last_tick = now;
  if (r->elapsed >= r->interval) next_item(r);
}

// Draws nothing before the start, and the bare background while an object plays or when there is
// no current item.
void show_paint(SlideShowView* r) {
  ViewState* v = &r->head;
  if (r->not_started != 0 || v->dc == nullptr) return;
  const RECT client{0, 0, static_cast<LONG>(v->clientWidth), static_cast<LONG>(v->clientHeight)};
  G32_FillRect(v->dc, &client, static_cast<HBRUSH>(GetStockObject(r->background)));
  FamilyFile* file = show_file(r);
  if (r->count == 0 || r->playing != 0 || file == nullptr || r->current >= r->count) return;
  DrawCtx ctx{};
  DrawCtx_Begin(&ctx, v->dc, v->dc, 1, nullptr, 0);
  Attch_Draw(file, r->list[r->current], &ctx, &r->picture, 0);
  r->last_drawn = r->current;
  // The neighbours are drawn where nothing shows, so that their pictures are decoded now.
  const RECT hidden{-r->picture.right, -r->picture.bottom, -r->picture.left, -r->picture.top};
  if (r->current > 0) Attch_Draw(file, r->list[r->current - 1], &ctx, &hidden, 0);
  if (r->current + 1 < r->count) Attch_Draw(file, r->list[r->current + 1], &ctx, &hidden, 0);
  DrawCtx_End(&ctx);
}

// Moves on when the object being played is done. File and object id must both match the current
// item, so a message about another object does not skip a picture. playing and paused are cleared
// first, or the next item's timing would stay held.
void object_shown(SlideShowView* r, const ObjChangedBlock* block) {
  if (block == nullptr || block->b != 0 || r->playing == 0 || block->file != show_file(r) ||
      r->current >= r->count) {
    return;
  }
  FamilyFile* file = show_file(r);
  if (FileId_Load(block->id) != Attch_GetObj(file, r->list[r->current], ATTCH_OBJ)) return;
  r->playing = 0;
  r->paused = 0;
  r->last_tick = GetTickCount();
  next_item(r);
}

// Esc works even while an object plays; the other keys are ignored then. Left on the first item
// ends the show, through previous_item.
void on_key(SlideShowView* r, WPARAM key) {
  if (key == VK_ESCAPE) {
    end_show(r);
    return;
  }
  if (r->playing != 0 || r->finished != 0) return;
  if (key == VK_SPACE || key == VK_RIGHT) next_item(r);
  if (key == VK_LEFT) previous_item(r);
}

// The record comes from the creation parameters, and returning -1 makes the window creation fail.
// not_started keeps ticks and painting idle until SlideShow_Create has seen the list. On failure
// the timer goes before r->window is cleared, since stop_timer needs the handle.
LRESULT show_on_create(HWND window, WPARAM wparam, LPARAM lparam) {
  auto* v = static_cast<ViewState*>(reinterpret_cast<CREATESTRUCT*>(lparam)->lpCreateParams);
  if (!is_show(v)) return -1;
  auto* r = reinterpret_cast<SlideShowView*>(v);
  r->window = window;
  r->count = 0;
  r->paused = r->playing = r->finished = 0;
  r->not_started = 1;
  const LRESULT result = View_SafeDispatch(window, WM_CREATE, wparam, lparam);
  if (result == -1) {
    stop_timer(r);
    free_list(r);
    r->window = nullptr;
  }
  return result;
}

// The display is given back first, while the window can still have its timer killed; r->window is
// cleared last.
void show_on_destroy(SlideShowView* r, HWND window, WPARAM wparam, LPARAM lparam) {
  give_back(r);
  View_SafeDispatch(window, WM_DESTROY, wparam, lparam);
  // A clip still playing stops with the show.
  if (FamilyFile* file = show_file(r)) Obj_CloseOpenObjects(file, false);
  free_list(r);
  r->window = nullptr;
}

void show_fill(ViewState* view, FrameDoc* owner, int) {
  SlideShow_InitState(reinterpret_cast<SlideShowView*>(view), owner);
}

HWND show_create(ViewState* view, int, int) {
  auto* r = reinterpret_cast<SlideShowView*>(view);
  return SlideShow_Create(r, Scrapbook_FrameRecord(r->owner));
}

}  // namespace

// A value out of range falls back to the default, not to the nearest limit: a size of 5 gives 80,
// not 10.
SlideShowSettings SlideShow_ReadSettings() {
  SlideShowSettings s;
  s.square = Ini_GetBool("Options", "SBShowSquare", 1) != 0;
  const long size = Ini_GetInt("Options", "SBShowSize", 80);
  s.size = size < 10 || size > 100 ? 80 : static_cast<std::uint16_t>(size);
  const long background = Ini_GetInt("Options", "SBShowBkgnd", 4);
  s.background = background < 0 || background > 5 ? 4 : static_cast<std::uint16_t>(background);
  return s;
}

// The products are taken in 64 bits so that large logical sizes cannot overflow. For 1000 x 800 at
// 80 percent, square gives a side of 640 and {180, 80, 820, 720}; otherwise it is 800 x 640 at
// {100, 80, 900, 720}.
RECT SlideShow_PictureRect(std::int32_t wv, std::int32_t hv, bool square, std::uint16_t size) {
  std::int64_t width = 0, height = 0;
  if (square) {
    width = height = std::int64_t{std::min(wv, hv)} * size / 100;
  } else {
    width = std::int64_t{size} * wv / 100;
    height = std::int64_t{size} * hv / 100;
  }
  const auto left = static_cast<LONG>((wv - width) / 2);
  const auto top = static_cast<LONG>((hv - height) / 2);
  return {left, top, static_cast<LONG>(left + width), static_cast<LONG>(top + height)};
}

// Clears the whole record without freeing anything, so it must not be used on one that still holds
// a list or a window.
void SlideShow_InitState(SlideShowView* r, FrameDoc* owner) {
  std::memset(static_cast<void*>(r), 0, sizeof *r);
  View_InitState(&r->head, kViewKindSlideShow, owner);
  r->size = sizeof *r;
  r->tag = kSlideShowTag;
  r->owner = owner;
  const SlideShowSettings s = SlideShow_ReadSettings();
  r->square = s.square ? 1 : 0;
  r->size_percent = s.size;
  r->background = s.background;
  r->owner_is_individual = 1;
  r->head.styleSetIndex = kShowStyleSet;
  r->head.popup = 1;
  if (owner != nullptr && owner->file != nullptr) {
    r->head.styleSet = Style_GetSet(owner->file, kShowStyleSet);
    r->head.itemStyleSet = r->head.styleSet;
  }
}

HWND SlideShow_Create(SlideShowView* r, ScrapbookView* scrapbook) {
  r->window = nullptr;
  r->scrapbook = scrapbook;
  const ScrapOwner shown = Scrapbook_OwnerFor(scrapbook, r->owner);
  // The owner is settled before the window is created, because show_build reads it during
  // creation. The count tested below comes from that build.
  r->owner_is_individual = shown.individual ? 1 : 0;
  r->owner_record = shown.record;
  HWND window = View_CreateWindow(&r->head, SlideShow_WndProc);
  if (window == nullptr) return nullptr;
  if (r->count != 0) {
    if (HWND frame = show_frame(r)) EnableWindow(frame, FALSE);
    r->not_started = 0;
    show_current(r);
  } else {
    // The show's window covers the screen: the warning is its own, or it would stand behind it.
    MsgBox_Warning(window, kShowStrNothing);
    // The session may have ended while the warning was up: the frame is gone, and with it the
    // show's window and record.
    if (!IsWindow(window)) return nullptr;
    end_show(r);
  }
  return window;
}

SlideShowView* SlideShow_ViewOf(HWND window) {
  ViewState* v = View_GetState(window);
  return is_show(v) ? reinterpret_cast<SlideShowView*>(v) : nullptr;
}

// A window that is not a slide show counts as an individual's here, while SlideShow_Owner gives 0
// for it.
bool SlideShow_OwnerIsInd(HWND window) {
  SlideShowView* r = SlideShow_ViewOf(window);
  return r == nullptr || r->owner_is_individual != 0;
}

std::uint32_t SlideShow_Owner(HWND window) {
  SlideShowView* r = SlideShow_ViewOf(window);
  return r != nullptr ? r->owner_record : 0;
}

bool Scrapbook_Play(HWND frame, FamilyFile* file) {
  if (file == nullptr) return false;
  // A zero result means the open objects were not closed, and the dialog is then not opened.
  if (Obj_CloseOpenObjects(file, true) == 0) return false;
  return PlayScrapbook_Box(frame, file, Style_GetSet(file, kShowStyleSet), kShowStyleSet) != 0;
}

bool SlideShow_RegisterKind() {
  ViewKindRoutines routines;
  routines.recordSize = sizeof(SlideShowView);
  routines.fill = show_fill;
  routines.create = show_create;
  return View_RegisterKind(kViewKindSlideShow, routines);
}

void SlideShow_UnregisterKind() { View_UnregisterKind(kViewKindSlideShow); }

LRESULT SlideShow_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Creation is handled before the lookup because show_on_create takes the record from the
  // creation parameters. Messages for a window without a show record go to the framework.
  if (message == WM_CREATE) return show_on_create(window, wparam, lparam);
  SlideShowView* r = SlideShow_ViewOf(window);
  if (r == nullptr) return View_SafeDispatch(window, message, wparam, lparam);
  switch (message) {
    case WM_DESTROY:
      show_on_destroy(r, window, wparam, lparam);
      return 0;
    case WM_SETFOCUS:
      hide_cursor(r);
      // Restarting the clock leaves the time away uncounted, while elapsed is kept: 3000 ms into a
      // 5000 ms interval, 2000 remain. While an object plays, neither focus message touches
      // paused, so timing stays held until the object is done.
      if (r->playing == 0) {
        r->paused = 0;
        r->last_tick = GetTickCount();
      }
      return 0;
    case WM_KILLFOCUS:
      if (r->playing == 0) {
        show_cursor(r);
        r->paused = 1;
      }
      return 0;
    case WM_ERASEBKGND:
      // Reports the background as erased, since show_paint fills the whole client area itself; a
      // separate erase would flicker between pictures.
      return 1;
    case WM_TIMER:
      if (wparam == kSlideShowTimer) show_tick(r);
      return 0;
    case WM_KEYDOWN:
      on_key(r, wparam);
      return 0;
    case WM_LBUTTONDOWN:
      if (r->finished != 0) return 0;
      if (r->playing != 0) {
        end_show(r);
      } else {
        next_item(r);
      }
      return 0;
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      if (message == WM_RBUTTONDOWN) Aq_record_feature("Rt Mouse Click");
      // These buttons end a playing object's show but do nothing on a picture, unlike the left
      // button, which moves on.
      if (r->finished == 0 && r->playing != 0) end_show(r);
      return 0;
    case kMsgViewRebuild:
    case kMsgViewIndChanged:
      show_rebuild(r);
      return 0;
    case kMsgViewDrawBody:
      show_paint(r);
      return 0;
    case kMsgViewBlock:
      return 0;
    case kMsgViewBlock2:
      object_shown(r, reinterpret_cast<const ObjChangedBlock*>(lparam));
      return 0;
    default:
      break;
  }
  return View_SafeDispatch(window, message, wparam, lparam);
}
