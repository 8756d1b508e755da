/*
 * Runs the window in which a data CD is browsed, keeping its state in one KsViewRecord that
 * outlives the window. ArchCD_Register gives the view framework a fill and a create routine; the
 * latter leads to ArchCD_Create, which makes the window, lays it out, picks the CD path and opens
 * the CD. Messages enter through ArchCD_SafeWndProc, which stops raised errors; ArchCD_WndProc
 * answers the window's own messages and passes the rest to setHandler, the installed pane set. The
 * set and page hooks can be null, so they are tested before each call. on_destroy detaches the
 * record so that it can carry another window.
 */
#include "app/kithseekcd/viewer/archcd_window.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/archivedb/archive_db.h"
#include "app/kithseekcd/engine/cd_identity.h"
#include "app/kithseekcd/engine/cd_open.h"
#include "app/kithseekcd/engine/cd_registry.h"
#include "app/kithseekcd/engine/engine_start.h"
#include "app/kithseekcd/engine/ks_db.h"
#include "app/kithseekcd/engine/ks_hits.h"
#include "app/kithseekcd/viewer/archcd_design.h"
#include "app/kithseekcd/viewer/ks_hit_bar.h"
#include "app/kithseekcd/viewer/ks_layout.h"
#include "app/kithseekcd/viewer/ks_look.h"
#include "app/kithseekcd/viewer/ks_menu.h"
#include "app/kithseekcd/viewer/ks_pane_calls.h"
#include "app/kithseekcd/viewer/ks_tabs.h"
#include "app/kithseekcd/viewer/ks_text.h"
#include "app/shell/bars/bubble_request.h"
#include "app/shell/bars/status_bar.h"
#include "app/shell/controls/gvx_window.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/undo_steps.h"
#include "app/views/window/view_kinds.h"
#include "platform/win/dc.h"
#include "platform/win/drives.h"
#include "platform/win/focus.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/input.h"
#include "platform/win/menu.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/rect.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "wrapper/color_table.h"
#include "wrapper/cursor_stack.h"
#include "wrapper/dc_wrappers.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"
#include "wrapper/window_wrappers.h"

namespace {

// WS_VISIBLE is not among the bits: the window is created hidden, and ArchCD_Create shows it after
// ArchCD_Open has returned.
constexpr DWORD kViewerStyle = 0x44000001;  // WS_CHILD, WS_CLIPSIBLINGS and bit 0
constexpr int kStatusFirstPane = 100;
constexpr int kStatusFirstPaneFlag = 4;
// Not shown anywhere here; ArchCD_Create measures it to size the second status pane.
constexpr const char kStatusWidest[] = "Archive #999";
constexpr int kCmdFindIndividual = 125;

// Colours of the lists and the search field (program colour indexes).
constexpr int kListBack = 29999;
constexpr int kEditBack = 32521;
constexpr int kEditText = 32522;

// The kinds of the current tab as the help table numbers them.
constexpr int kHelpTabIndex = 1;
constexpr int kHelpTabVolume = 2;
constexpr int kHelpTabEntry = 3;
constexpr int kHelpTabRecord = 4;
constexpr int kAny = -1;

HWND frame_of(const KsViewRecord* record) {
  return record->owner != nullptr ? record->owner->owner : GetParent(record->hwnd);
}

std::int32_t current_pane(const KsViewRecord* record) { return KsLook_CurrentPane(record); }

// Answers 0 for a pane without a help kind. No help row asks for tab 0, so such a pane matches
// just the rows that have kAny in the tab column.
int help_tab_kind(const KsViewRecord* record) {
  switch (current_pane(record)) {
    case kKsPaneIndex:
      return kHelpTabIndex;
    case kKsPaneVolume:
      return kHelpTabVolume;
    case kKsPaneEntry:
      return kHelpTabEntry;
    case kKsPaneRecord:
      return kHelpTabRecord;
    default:
      return 0;
  }
}

// The pane set of the window mode refreshes the panes after a tab change; until one is installed
// the strip is laid out and painted again.
void refresh_panes(KsViewRecord* record) {
  if (record->setRefresh != nullptr) {
    record->setRefresh(record, 0, 0, 0);
    return;
  }
  KsTabs_Layout(record);
  InvalidateRect(record->hwnd, nullptr, FALSE);
}

void select_tab(KsViewRecord* record, std::int16_t tab) {
  // An index outside 0 to tabCount - 1 is ignored without a refresh, so callers can pass the
  // record's tabOf fields unchecked.
  if (tab < 0 || tab >= record->tabCount) return;
  record->curTab = tab;
  refresh_panes(record);
}

HWND child(const KsViewRecord* record, int id) { return GetDlgItem(record->hwnd, id); }

bool folder_exists(const char* folder) {
  struct stat info {};
  return ::stat(native_path(folder).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// ---- Creation and destruction ----

void create_tab_font(KsViewRecord* record) {
  const int size = Ini_GetInt("Options", "TabsFontSize", 12);
  const int weight = Ini_GetInt("Options", "TabsFontWeight", 700);
  const char* face = Ini_GetString("Options", "TabsFont", "Arial");
  // The negative height asks for a character height instead of a cell height. The escapement is in
  // tenths of a degree counterclockwise: 2700 is 270 degrees, so the tab captions run downwards.
  record->tabFont =
      CreateFont(-size, 0, 2700, 0, weight, 0, 0, 0, 0, 5, 1, 0, VARIABLE_PITCH, face);
}

void create_standing_fonts(KsViewRecord* record) {
  HDC dc = DC_Get(record->hwnd);
  for (int k = 0; k < kKsFontCount; ++k) {
    const unsigned char* row = ArchCDDesign_FontRow(static_cast<std::uint16_t>(k));
    // The first missing design row ends the loop, and the font slots from there on are left as
    // they were.
    if (row == nullptr) break;
    record->fonts[k] = ArchCDDesign_CreateFont(dc, row);
  }
  DC_Release(&dc, record->hwnd);
}

// Runs inside Wnd_Create, before that call returns. The record arrives as the creation parameter
// and is attached to the window here, which is what lets ArchCD_RecordOf find it for later
// messages.
LRESULT on_create(HWND window, const CREATESTRUCT* create) {
  auto* record = static_cast<KsViewRecord*>(create->lpCreateParams);
  record->hwnd = window;
  Wnd_SetState(window, &record->head);
  std::uintptr_t timer = 0;
  // SetTimer answers 0 on failure; each time Error returns, the timer is tried again, so the code
  // below runs with a working CD watch.
  while ((timer = SetTimer(window, kKsTimerCd, kKsTimerCdMs, nullptr)) == 0) {
    Error(kKsErrTimer, 1);
  }
  record->timerId = static_cast<std::uint16_t>(timer);
  record->head.hwnd = window;
  record->head.magic = kViewStateMagic;
  record->setTeardown = nullptr;
  record->pageLeave = nullptr;
  record->pageHandler = nullptr;
  record->pagePainter = nullptr;
  record->flags &= ~kKsFlagDestroying;
  // Skipped on a re-creation, because the record still holds the texts, fonts, current tab and
  // open index of the previous window, and resetting them would lose the reader's place.
  if (record->recreate == 0) {
    while (AdbText_Init(&record->fmtText1, kKsTextBufferSize) != 0 ||
           AdbText_Init(&record->fmtText2, kKsTextBufferSize) != 0) {
      Error(kKsErrTextMemory, 1);
    }
    record->lookNumber = -1;
    record->dbOpen = 0;
    record->indirectPos = record->indirectPos2 = -1;
    record->pendingPage = -1;
    record->entryText[0] = 0;
    record->flags &= ~(kKsFlagReopen | kKsFlagPrinting | kKsFlagHitMode | kKsFlagStop | (1u << 16));
    record->curTab = 0;
    record->advSearchPerson =
        record->owner != nullptr ? static_cast<std::int32_t>(record->owner->current_ind) : 0;
    record->palette = nullptr;
    record->treeFileId = 0;
    create_standing_fonts(record);
  }
  record->head.styleSetIndex = kKsViewStyleSet;
  return 0;
}

// Takes the window off its record. The busy flag is set first, so that a focus message arriving
// during the teardown is dropped by on_set_focus instead of checking the CD or calling a hook.
void on_destroy(HWND window, KsViewRecord* record) {
  record->flags |= kKsFlagBusy | kKsFlagDestroying;
  if (record->owner != nullptr && record->owner->status_bar != nullptr) {
    InvalidateRect(record->owner->status_bar, nullptr, TRUE);
  }
  // The hooks run before ArchCD_Close frees what the viewer holds for the CD, and are cleared
  // right after so that no later message reaches a pane set that has been taken down.
  if (record->setTeardown != nullptr) record->setTeardown(record, 0, 0, 0);
  if (record->pageLeave != nullptr) record->pageLeave(record, 0, 0, 0);
  record->setTeardown = record->pageLeave = nullptr;
  record->setHandler = record->setRefresh = record->pageHandler = nullptr;
  record->pagePainter = nullptr;
  // With recreate set the CD stays open, and create_for_switch later uses that and dbOpen to
  // rebuild the window on it.
  if (record->recreate == 0) ArchCD_Close(record);
  KillTimer(window, kKsTimerCd);
  if (HWND frame = GetParent(window)) KsMenu_RemoveViewerItems(GetMenu(frame));
  // A request left here would be taken up by the next ArchCD_Create, which goes by cdNumber and
  // mode.
  record->navRequest.cdNumber = 0;
  record->navRequest.mode = 0;
  record->navRequest.text = nullptr;
  // The frame's next switch to the viewer makes the window again on the same record.
  record->head.hwnd = nullptr;
  record->hwnd = nullptr;
  Wnd_SetState(window, nullptr);
}

// ---- Layout ----

void lay_out(HWND window, KsViewRecord* record) {
  // SendMessage returns after the frame has handled the message, so the address of a local
  // rectangle can be passed for the answer.
  RECT area{};
  SendMessage(GetParent(window), kKsMsgFrameViewArea, 0, reinterpret_cast<LPARAM>(&area));
  // The window may become larger than the area the frame offers: an area 400 wide and 600 high
  // gives a window of 500 by 600.
  const int width = std::max<int>(kKsMinWidth, area.right - area.left);
  const int height = std::max<int>(kKsMinHeight, area.bottom - area.top);
  MoveWindow(window, area.left, area.top, width, height, TRUE);
  InvalidateRect(window, nullptr, FALSE);
  record->paneRect = RECT{area.left, 0, width, height};
  KsTabs_Layout(record);
  // While ArchCD_Create runs, the layout ends with the tab strip; the panes and the search button
  // are left alone.
  if (record->flags & kKsFlagCreating) return;
  // The search button is not moved but destroyed, and made again after the panes have been
  // refreshed, provided a pane set is installed.
  if (HWND search = child(record, kKsSearchButton)) DestroyWindow(search);
  if (record->setRefresh != nullptr) record->setRefresh(record, 0, 0, 0);
  if (record->setHandler != nullptr) ArchCD_CreateSearchButton(record);
}

// ---- Keys ----

bool is_list_key(WPARAM key) {
  return key == VK_PRIOR || key == VK_NEXT || key == VK_END || key == VK_HOME || key == VK_UP ||
         key == VK_DOWN;
}

// Routes a key that reached the window itself: some panes take it whole, Escape empties the search
// field, movement keys go to the list, and other keys go to the search field.
LRESULT on_key(HWND window, KsViewRecord* record, UINT message, WPARAM wparam, LPARAM lparam) {
  if (!ArchCD_MayAct(window, message == WM_KEYDOWN ? 2 : 1)) return 0;
  const std::int32_t pane = current_pane(record);
  // These panes get every key, Escape and the movement keys included, so the routing below does
  // not apply to them.
  if (pane == kKsPaneVolume || (pane == kKsPaneRecord && record->recordStyle == 2)) {
    return record->setHandler != nullptr ? record->setHandler(record, message, wparam, lparam) : 0;
  }
  if (wparam == VK_ESCAPE) {
    ArchCD_ClearSearchText(record);
    return 0;
  }
  if (is_list_key(wparam)) {
    ArchCD_ClearSearchText(record);
    if (HWND list = child(record, kKsIndexList)) {
      // The focus moves so that the following keys reach the list directly. The present key was
      // already delivered to this window, so it has to be passed on by hand.
      SetFocus(list);
      PostMessage(list, message, wparam, lparam);
    }
    return 0;
  }
  // Swallowed here; otherwise they would be posted to the search field as if they were typed text.
  if (wparam == VK_TAB || wparam == VK_RETURN) return 0;
  if (HWND field = child(record, kKsSearchField)) {
    SetFocus(field);
    // Posted, not sent, so that the key passes through the message loop, where TranslateMessage
    // can turn it into a character for the field.
    PostMessage(field, message, wparam, lparam);
  }
  return 0;
}

// ---- Timer and focus ----

bool focus_is_ours(HWND window) {
  HWND focus = GetFocus();
  if (focus == window) return true;
  // The WS_CHILD test matters because GetParent answers the owner for a popup window; without it a
  // dialog owned by the viewer would count as one of its controls. A control nested deeper than a
  // direct child does not count.
  return focus != nullptr && (GetWindowLong(focus, GWL_STYLE) & WS_CHILD) != 0 &&
         GetParent(focus) == window;
}

void on_timer(HWND window, KsViewRecord* record, WPARAM id) {
  if (id != kKsTimerCd) return;
  // The CD is left unchecked while the program is inactive, an error is pending, the record's flag
  // forbids it or the focus lies elsewhere. The tick is simply dropped, and the next one comes
  // about 55 ms later.
  if (Task_IsActive() && ErrorGet() == 0 && !(record->flags & kKsFlagNoTimerCheck) &&
      focus_is_ours(window)) {
    ArchCD_CheckCd(record);
  }
}

LRESULT on_set_focus(HWND window, KsViewRecord* record, WPARAM wparam, LPARAM lparam) {
  // The order counts: the busy flag is tested first, so neither the CD check nor the MayAct query
  // runs during a teardown. A nonzero answer from the CD check also ends the handling here.
  if ((record->flags & kKsFlagBusy) || ArchCD_CheckCd(record) || !ArchCD_MayAct(window, 1)) {
    return 0;
  }
  if (record->setHandler == nullptr) return DefWindowProc(window, WM_SETFOCUS, wparam, lparam);
  record->setHandler(record, kKsMsgStatusTexts, 1, 1);
  const std::int32_t pane = current_pane(record);
  // The viewer does not keep the focus itself when the pane has its list; keys then go straight to
  // that list instead of through on_key.
  if (HWND to = child(record, pane == kKsPaneVolume ? kKsVolumeList : kKsIndexList)) SetFocus(to);
  return 0;
}

// ---- The tab strip ----

void on_button_down(KsViewRecord* record, int x, int y) {
  record->hotTab = static_cast<std::int16_t>(KsTabs_HitTest(x, y, record));
  if (current_pane(record) != kKsPaneVolume) {
    if (HWND list = child(record, kKsIndexList)) {
      InvalidateRect(list, nullptr, FALSE);
      UpdateWindow(list);
    }
  }
  // A press on the current tab, or beside the tabs, starts no click. Otherwise the capture ensures
  // that the button's release is reported here even when the mouse has left the window.
  if (!(record->flags & kKsFlagTabClick) && record->hotTab >= 0 &&
      record->hotTab != record->curTab) {
    record->flags |= kKsFlagTabClick;
    SetCapture(record->hwnd);
  }
}

void on_button_up(HWND window, KsViewRecord* record, int x, int y) {
  if (!(record->flags & kKsFlagTabClick) || !ArchCD_MayAct(window, 2)) return;
  record->flags &= ~kKsFlagTabClick;
  ReleaseCapture();
  // The tab under the release decides, not the one pressed. Releasing off the strip gives a
  // negative hit and changes no tab, with the flag and the capture already given up.
  const int target = KsTabs_HitTest(x, y, record);
  if (target < 0) return;
  // Marks the change to a style 2 record tab from any tab but the indirect one. The flag is
  // cleared on every other tab change made by a click, so it does not linger from an earlier one.
  // It is settled before select_tab, whose refresh runs at once.
  const bool to_record_from_elsewhere = record->recordStyle == 2 && target == record->tabOfRecord &&
                                        record->curTab != record->tabOfIndirect;
  if (to_record_from_elsewhere) {
    record->flags |= kKsFlagRecordPosCurrent;
  } else {
    record->flags &= ~kKsFlagRecordPosCurrent;
  }
  select_tab(record, static_cast<std::int16_t>(target));
}

// ---- Palette ----

LRESULT realize_palette(HWND window, KsViewRecord* record, BOOL background) {
  if (record->palette == nullptr) return 0;
  if (Window_RealizePalette(window, record->palette, background) == 0) return 0;
  InvalidateRect(window, nullptr, TRUE);
  return 1;
}

// ---- Help hit test ----

struct HelpRow {
  int control;
  int mode;   // window mode, or kAny
  int tab;    // help tab kind, or kAny
  int style;  // record style, or kAny
  int known;  // known-CD state 0 or 1, or kAny
  int help;
};

// Walked in order; the first row that holds wins.
constexpr HelpRow kHelpRows[] = {
    {1001, kAny, kAny, kAny, kAny, 1100}, {1017, kAny, kAny, kAny, kAny, 1109},
    {1006, kAny, kAny, kAny, kAny, 1115}, {1007, kAny, kAny, kAny, kAny, 1116},
    {1008, kAny, kAny, kAny, kAny, 1117}, {1009, kAny, kAny, kAny, kAny, 1118},
    {1002, 1, kAny, kAny, kAny, 1110},    {1002, 2, 4, 2, kAny, 1134},
    {1002, 2, kAny, kAny, kAny, 1110},    {1003, 1, kAny, kAny, 1, 1111},
    {1003, 1, kAny, kAny, 0, 1112},       {1003, 2, 2, kAny, kAny, 1124},
    {1003, 2, 3, 4, kAny, 1142},          {1003, 2, kAny, kAny, kAny, 1125},
    {1004, 2, 4, 2, kAny, 1134},          {1004, 2, 3, 1, kAny, 1127},
    {1004, kAny, kAny, kAny, kAny, 1126}, {1023, 2, kAny, kAny, kAny, 1127},
    {1010, 2, 4, 2, kAny, 1136},          {1011, 2, 4, 2, kAny, 1137},
    {1012, 2, 4, 2, kAny, 1138},          {1013, 2, 4, 2, kAny, 1139},
    {1015, 2, 4, 2, kAny, 1140},          {2, 2, 4, 2, kAny, 1141},
};

bool matches(int want, int have) { return want == kAny || want == have; }

// A missing or hidden control never matches. For a visible one, rect is overwritten with its place
// in the window's client coordinates even when the point lies outside, so rect means something
// only after a true answer.
bool point_in_child(HWND window, int id, POINT point, RECT* rect) {
  HWND control = GetDlgItem(window, id);
  if (control == nullptr || !IsWindowVisible(control)) return false;
  GetWindowRect(control, rect);
  POINT corner{rect->left, rect->top};
  POINT far{rect->right, rect->bottom};
  ScreenToClient(window, &corner);
  ScreenToClient(window, &far);
  *rect = RECT{corner.x, corner.y, far.x, far.y};
  return PtInRect(rect, point) != 0;
}

LRESULT forward_help(HWND to, WPARAM wparam, LPARAM lparam) {
  return SendMessage(to, kKsMsgHelpHitTest, wparam, lparam);
}

// Finds the help number for a screen point. On success the request gets the number and the screen
// rectangle it holds for, and 1 is answered; 0 means no help here. Some cases are passed on to
// another window or to the page handler, whose answer is returned.
LRESULT on_help_hit_test(HWND window, KsViewRecord* record, WPARAM wparam, LPARAM lparam) {
  auto* request = reinterpret_cast<BubbleRequest*>(lparam);
  if (record->expertWindow != nullptr && IsWindowEnabled(record->expertWindow)) {
    return forward_help(record->expertWindow, wparam, lparam);
  }
  // A disabled viewer or frame, as under a modal dialog, gives no help.
  if (!IsWindowEnabled(window) || !IsWindowEnabled(frame_of(record))) return 0;
  POINT point{request->x, request->y};
  ScreenToClient(window, &point);
  const int tab = help_tab_kind(record);
  const int mode = static_cast<int>(record->windowMode);
  RECT rect{};
  if (mode == 1 && tab == kHelpTabVolume && point_in_child(window, kKsVolumeList, point, &rect)) {
    return record->pageHandler != nullptr
               ? record->pageHandler(record, kKsMsgHelpHitTest, wparam, lparam)
               : 0;
  }
  // Stays kAny unless the CD was looked up, which happens in mode 1 on the volume and entry tabs.
  // atoi turns a product text that does not begin with a number into 0.
  int known = kAny;
  if (mode == 1 && (tab == kHelpTabVolume || tab == kHelpTabEntry)) {
    known =
        ArchCD_IsKnownCd(record, static_cast<std::uint32_t>(std::atoi(record->cdProduct))) ? 1 : 0;
  }
  int help = 0;
  for (const HelpRow& row : kHelpRows) {
    // The known column is compared by hand because kAny on the viewer's side must not satisfy a
    // row that asks for 0 or 1. On the index tab in mode 1, for example, both rows for control
    // 1003 are skipped.
    if (!matches(row.mode, mode) || !matches(row.tab, tab) ||
        !matches(row.style, record->recordStyle) || (row.known != kAny && row.known != known)) {
      continue;
    }
    if (point_in_child(window, row.control, point, &rect)) {
      help = row.help;
      break;
    }
  }
  // No row applied, so the index list is asked next, and after it the tab strip.
  if (help == 0) {
    if (HWND list = child(record, kKsIndexList);
        list != nullptr && point_in_child(window, kKsIndexList, point, &rect)) {
      return forward_help(list, wparam, lparam);
    }
    const int hit = KsTabs_HitTest(point.x, point.y, record);
    if (hit < 0) return 0;
    // Both tables are indexed by help tab kind, 1 to 4; element 0 is a filler. A volume tab has
    // kind 2 and so gives 1107 in mode 1 and 1103 in any other mode.
    static constexpr int kTabHelpMode1[] = {0, 1106, 1107, 1105, 1108};
    static constexpr int kTabHelpOther[] = {0, 1102, 1103, 1101, 1104};
    const int kind = record->tabs[hit].kind;
    const int as_help = kind == kKsPaneIndex    ? kHelpTabIndex
                        : kind == kKsPaneVolume ? kHelpTabVolume
                        : kind == kKsPaneEntry  ? kHelpTabEntry
                                                : kHelpTabRecord;
    help = mode == 1 ? kTabHelpMode1[as_help] : kTabHelpOther[as_help];
    // Replaces whatever rectangle the failed control tests left behind with the cell of the tab
    // that was hit.
    rect = RECT{record->tabs[hit].x, record->tabs[hit].y, record->tabs[hit].x + record->tabWidth,
                record->tabs[hit].y + record->tabHeight};
  }
  // The rectangle is in client coordinates on both paths, while the request was given in screen
  // coordinates and is answered in them.
  POINT corner{rect.left, rect.top};
  POINT far{rect.right, rect.bottom};
  ClientToScreen(window, &corner);
  ClientToScreen(window, &far);
  request->id = help;
  request->left = corner.x;
  request->top = corner.y;
  request->right = far.x;
  request->bottom = far.y;
  return 1;
}

// ---- Title text and tab selection ----

int title_x(const KsViewRecord* record) {
  const int x = KsLook_Current(record).titleX;
  return x == kKsLookAbsent ? 0 : x;
}

// Request 9 copies the title into the buffer at lparam, which must have room for kKsEntryTextSize
// bytes. Request 8 answers the title's width when it would run into the search button, and 0 when
// it fits or there is no button. Other requests answer -1.
LRESULT on_title_text(KsViewRecord* record, WPARAM wparam, LPARAM lparam) {
  if (wparam == 9) {
    std::snprintf(reinterpret_cast<char*>(lparam), kKsEntryTextSize, "%s", record->titleText);
    return 1;
  }
  if (wparam != 8) return -1;
  HWND search = child(record, kKsSearchButton);
  if (search == nullptr) return 0;
  HDC dc = DC_Get(record->hwnd);
  SIZE size{};
  KsText_WithFont(dc, record->titleFont, [&] { size = KsText_Measure(dc, record->titleText); });
  DC_Release(&dc, record->hwnd);
  RECT button{};
  KsLayout_ChildRect(record->hwnd, kKsSearchButton, &button);
  const int x = title_x(record);
  // The title needs a gap of twice its indent before the button. With x 10, paneRect.left 0, a
  // title 300 wide and the button at 320, 310 exceeds 300 and the answer is 300; with the button
  // at 400, 310 is below 380 and the answer is 0.
  return x + record->paneRect.left + size.cx > button.left - 2 * x ? size.cx : 0;
}

LRESULT on_select_tab(KsViewRecord* record, WPARAM wparam) {
  switch (wparam) {
    case 3:
      if (record->setHandler != nullptr) {
        // Imitates a click on the search button: the high word of wparam is the notification code,
        // and 0 there is BN_CLICKED. It goes straight to the pane set, not through
        // ArchCD_OnCommand.
        record->setHandler(record, WM_COMMAND, kKsSearchButton,
                           reinterpret_cast<LPARAM>(child(record, kKsSearchButton)));
      }
      return 0;
    case 4:
      select_tab(record, record->tabOfIndex);
      return 0;
    case 5:
      select_tab(record, record->tabOfSearch);
      return 0;
    case 6:
      select_tab(record, record->tabOfIndirect);
      return 0;
    case 7:
      select_tab(record, record->tabOfRecord);
      return 0;
    default:
      return -1;
  }
}

// With a pane set installed, DefWindowProc is not called here, so default handling of such a
// message is up to the pane set.
LRESULT to_panes(HWND window, KsViewRecord* record, UINT message, WPARAM wparam, LPARAM lparam) {
  if (record->setHandler != nullptr) return record->setHandler(record, message, wparam, lparam);
  return DefWindowProc(window, message, wparam, lparam);
}

// ArchCD_WndProc has no case for this message, so it travels through to_panes to the installed
// pane set.
constexpr UINT kMsgRecordPosChanged = 2027;

// Fills the viewer's record for the frame's view switch.
void fill_record(ViewState* head, FrameDoc* owner, int) {
  // The cast needs head to be the first member of KsViewRecord, and the memory behind it to be a
  // whole record, as ArchCD_Register asks for with recordSize.
  ArchCD_Init(reinterpret_cast<KsViewRecord*>(head), owner);
}

HWND create_for_switch(ViewState* head, int, int) {
  KsViewRecord* record = KsView_FromState(head);
  // A viewer that kept its CD open while the frame showed a tree from it is made again on it.
  if (record == nullptr) return nullptr;
  return ArchCD_Create(record, record->recreate != 0 && record->dbOpen ? 1 : 0);
}

}  // namespace

// ---- Public ----

KsViewRecord* ArchCD_RecordOf(HWND window) {
  return window != nullptr ? KsView_FromState(View_GetState(window)) : nullptr;
}

int Text_StripControlChars(char* text) {
  int n = 0;
  for (const char* p = text; *p != 0; ++p) {
    // As a plain char, which may be signed, bytes above 127 could be negative and would fail every
    // range test. Writing in place is fine because n never runs ahead of p: "A", tab, "B" becomes
    // "AB" with length 2.
    const auto c = static_cast<unsigned char>(*p);
    if ((c >= 32 && c <= 126) || (c >= 130 && c <= 140) || (c >= 145 && c <= 156) || c >= 159) {
      text[n++] = *p;
    }
  }
  text[n] = 0;
  return n;
}

int ArchCD_ClearSearchText(KsViewRecord* record) {
  HWND field = child(record, kKsSearchField);
  // When the field holds text, just the field is emptied and entryText stays; a second call then
  // finds the field empty, clears entryText and answers 1.
  if (field != nullptr && GetWindowTextLength(field) > 0) {
    SetWindowText(field, "");
    return 0;
  }
  record->entryText[0] = 0;
  return 1;
}

std::intptr_t ArchCD_SetPosition(KsViewRecord* record, int, const KsNavRequest* request) {
  if (request->mode == 0) return 1;
  if (request->mode != 1 && request->mode != 2) return static_cast<std::intptr_t>(request->mode);
  // The request is copied with its text pointer, not the text itself, so the text must stay valid
  // until ArchCD_Create has copied it into advSearchText.
  record->navRequest = *request;
  return 1;
}

void ArchCD_StepPage(KsViewRecord* record, int backwards) {
  if (record->windowMode != kKsModeArchive || current_pane(record) != kKsPaneRecord) return;
  // The search below starts from recordPos2, so that position is brought up to date first.
  ArchCD_SyncRecordPos(record);
  const std::int32_t entry =
      KsDb_SeekFrom(record, record->db, record->idxRecord, record->recordPos2, kAdbUnitPage,
                    backwards ? kAdbSeekPrevious : kAdbSeekNext, kAdbAnyGroup);
  // No page lies in that direction, or the seek failed: the position stays as it was and no change
  // message is sent.
  if (entry == -1) {
    ArchCD_CheckCd(record);
    MessageBeep(0);
    return;
  }
  record->recordPos2 = entry;
  SendMessage(record->hwnd, kMsgRecordPosChanged, 0, 0);
}

int ArchCD_IsMode3(HWND window) {
  const KsViewRecord* record = ArchCD_RecordOf(window);
  return record != nullptr && record->recordStyle == 3 ? 1 : 0;
}

HWND ArchCD_Create(KsViewRecord* record, int recreate) {
  record->hwnd = nullptr;
  record->flags |= kKsFlagCreating;
  ErrorFrame frame;
  // Everything that can raise an error runs inside this frame, so that a half-made window is
  // destroyed below before the error goes on to the caller.
  const ErrorCode code = frame.Run([&] {
    if (!Adb_IsOpen()) Kithseek_StartEngine();
    if (!Adb_IsOpen()) Error(kKsErrNoEngine, 0);
    // Must be set before Wnd_Create, because on_create reads it to decide whether the record is
    // reset.
    record->recreate = static_cast<std::uint32_t>(recreate);
    FrameDoc* doc = record->owner;
    if (doc != nullptr && doc->file != nullptr) Undo_Begin(doc->file, 0);
    if (doc != nullptr && doc->status_bar != nullptr) {
      const int widest = StatusBar_MeasureText(1, kStatusWidest);
      StatusBar_SetPanes(doc->status_bar, kStatusFirstPaneFlag, {kStatusFirstPane, -widest});
    }
    // The frame closes its modeless criteria dialog as every view but the Family Page's opens.
    HWND parent = doc != nullptr && doc->owner != nullptr ? doc->owner : GetParent(record->hwnd);
    // The result can be ignored: on_create has stored the new window in record->hwnd by the time
    // this returns.
    Wnd_Create(0, "", kViewerStyle, 0, 0, 0, 0, parent, nullptr, ArchCD_SafeWndProc, record);
    if (recreate == 0) {
      create_tab_font(record);
      record->flags &= ~kKsFlagReopen;
      record->windowMode = kKsModeNoCd;
    }
    SendMessage(record->hwnd, kKsMsgLayOut, 0, 0);
    // Just requests of mode 1 that name a CD are taken up here. A missing text becomes an empty
    // one, and a text too long for advSearchText is cut to fit.
    if (record->navRequest.cdNumber != 0 && record->navRequest.mode == 1) {
      record->flags |= kKsFlagGoToRequested;
      std::snprintf(record->advSearchText, sizeof record->advSearchText, "%s",
                    record->navRequest.text != nullptr ? record->navRequest.text : "");
      record->advSearchKind = 2;
    }
    // A saved path whose folder still exists leaves cdPath untouched. If the folder is gone, or no
    // path was saved, the path of a CD drive is looked up instead, and an empty result raises the
    // error below.
    if (record->pathDepth != 0 && !folder_exists(record->savedPath)) {
      ArchCD_ClearPath(record);
      KsCd_DrivePath(record->cdPath, -1);
    } else if (record->pathDepth == 0) {
      KsCd_DrivePath(record->cdPath, -1);
    }
    if (record->cdPath[0] == 0) Error(kKsErrNoCdDrive, 0);
    ArchCD_Open(record->hwnd);
    // Opening the CD can end in the window's destruction, in which case on_destroy has set hwnd to
    // null; hence the test here and again below.
    if (record->hwnd != nullptr) {
      SetFocus(record->hwnd);
      ShowWindow(record->hwnd, SW_SHOW);
      UpdateWindow(record->hwnd);
    }
    if (record->hwnd != nullptr && recreate == 0) {
      const int bar = record->windowMode == kKsModeNameIndex ? kKsToolbarNameIndex
                      : record->recordStyle == 4             ? kKsToolbarTrees
                                                             : kKsToolbarArchive;
      // Posted, so the frame changes its tool bar when it next takes messages, not in the middle
      // of the creation.
      PostMessage(GetParent(record->hwnd), kKsMsgFrameToolbar, bar, 0);
    }
  });
  // The creating flag is cleared before the window is destroyed, and the error is raised again
  // last, since control does not come back from there.
  if (code != 0) {
    record->flags &= ~kKsFlagCreating;
    if (record->hwnd != nullptr) DestroyWindow(record->hwnd);
    ErrorLongJmp(code);
  }
  record->flags &= ~kKsFlagCreating;
  return record->hwnd;
}

LRESULT ArchCD_SafeWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  LRESULT result = 0;
  ErrorFrame frame;
  const ErrorCode code =
      frame.Run([&] { result = ArchCD_WndProc(window, message, wparam, lparam); });
  // The error must not unwind through the system code that called the window procedure, so it ends
  // here. Answering -1 to WM_CREATE makes the window creation fail; for other messages 0 is
  // answered.
  if (code != 0) return message == WM_CREATE ? -1 : 0;
  return result;
}

LRESULT ArchCD_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Handled before the lookup, because no record is attached to the window until on_create has
  // run.
  if (message == WM_CREATE) return on_create(window, reinterpret_cast<CREATESTRUCT*>(lparam));
  KsViewRecord* record = ArchCD_RecordOf(window);
  // Messages such as WM_NCCREATE come before on_create, and others follow on_destroy, when the
  // window has no record; they get the default handling.
  if (record == nullptr) return DefWindowProc(window, message, wparam, lparam);
  switch (message) {
    case WM_DESTROY:
      on_destroy(window, record);
      return 0;
    case WM_SETFOCUS:
      return on_set_focus(window, record, wparam, lparam);
    case WM_PAINT:
      ArchCD_OnPaint(window);
      return 0;
    case WM_ERASEBKGND:
      // Claims the background as erased, so that the system does not clear the window before
      // WM_PAINT draws it.
      return 1;
    case WM_KEYDOWN:
    case WM_KEYUP:
      return on_key(window, record, message, wparam, lparam);
    case WM_COMMAND:
      return ArchCD_OnCommand(window, LOWORD(wparam), reinterpret_cast<HWND>(lparam),
                              HIWORD(wparam));
    case WM_TIMER:
      on_timer(window, record, wparam);
      return 0;
    case WM_INITMENUPOPUP:
      KsMenu_OnInitPopup(record, reinterpret_cast<HMENU>(wparam));
      return 0;
    case WM_CTLCOLORLISTBOX:
      // The text background and the returned brush use the same colour; otherwise the text would
      // stand in boxes of another shade.
      SetBkColor(reinterpret_cast<HDC>(wparam), Color(kListBack));
      return reinterpret_cast<LRESULT>(Brush(kListBack));
    case WM_CTLCOLOREDIT:
      SetBkColor(reinterpret_cast<HDC>(wparam), Color(kEditBack));
      SetTextColor(reinterpret_cast<HDC>(wparam), Color(kEditText));
      return reinterpret_cast<LRESULT>(Brush(kEditBack));
    case WM_LBUTTONDOWN:
      on_button_down(record, GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
      return 0;
    case WM_MOUSEMOVE:
      // The tab under the mouse is followed just while a press on the strip is pending.
      if (record->flags & kKsFlagTabClick) {
        record->hotTab = static_cast<std::int16_t>(
            KsTabs_HitTest(GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam), record));
      }
      return 0;
    case WM_LBUTTONUP:
      on_button_up(window, record, GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
      return 0;
    case WM_QUERYNEWPALETTE:
      return realize_palette(window, record, FALSE);
    case WM_PALETTECHANGED:
      // The message also comes back to the window that caused it; answering its own change by
      // realizing again could go on without end.
      if (reinterpret_cast<HWND>(wparam) != window) realize_palette(window, record, TRUE);
      return 0;
    case kKsMsgMayAct:
      return 1;
    case kKsMsgSuspend:
      return 0;
    case kKsMsgLayOut:
      lay_out(window, record);
      return 0;
    case kKsMsgTakesCommand:
      // Find Individual is accepted with or without a pane set; other commands are for the pane
      // set to accept.
      if (wparam == kCmdFindIndividual && lparam == 0) return 1;
      return record->setHandler != nullptr ? record->setHandler(record, message, wparam, lparam)
                                           : 0;
    case kKsMsgStatusTexts:
      return record->setHandler != nullptr ? record->setHandler(record, message, wparam, lparam)
                                           : 0;
    case kKsMsgOpenCd:
      return ArchCD_Open(window);
    case kKsMsgReopenPending:
      return (record->flags & kKsFlagReopen) ? -1 : 0;
    case kKsMsgIndexOpen:
      return static_cast<LRESULT>(record->dbOpen);
    case kKsMsgAbortSilently:
      // Unwinds to the nearest error frame, which for a message is the one in ArchCD_SafeWndProc.
      Error(kKsErrNoEngine, 0);
      return 0;
    case kKsMsgCdMissing:
      ArchCD_ShowCdMissing(window);
      return 0;
    case kKsMsgRestoreCursor:
      // Restoring is tried only with a cursor on the stack and no error pending.
      if (Cursor_NumInStack() > 0 && ErrorGet() == 0) Cursor_Restore();
      return 0;
    case kKsMsgRerunQuery:
      return ArchCD_MayAct(window, 1) ? KsHits_Rerun(record) : -1;
    case kKsMsgHelpHitTest:
      return on_help_hit_test(window, record, wparam, lparam);
    case kKsMsgTitleText:
      return on_title_text(record, wparam, lparam);
    case kKsMsgSelectTab:
      return on_select_tab(record, wparam);
    default:
      return to_panes(window, record, message, wparam, lparam);
  }
}

bool ArchCD_Register() {
  ViewKindRoutines routines;
  // The size of the whole record, not of the ViewState head that the fill and create routines are
  // handed, since both go on to use the full record.
  routines.recordSize = sizeof(KsViewRecord);
  routines.fill = fill_record;
  routines.create = create_for_switch;
  return View_RegisterKind(kViewKindArchiveCdViewer, routines);
}
