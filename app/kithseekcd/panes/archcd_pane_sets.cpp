// The two pane sets: installing a set at each open, routing the viewer's messages through set and
// page, refreshing (leave the old page, build the current tab's), set B's status texts, the
// record tab's caption and tearing a set down.
#include "app/kithseekcd/dialogs/adv_search.h"
#include "app/kithseekcd/dialogs/ks_goto.h"
#include "app/kithseekcd/dialogs/search_expert.h"
#include "app/kithseekcd/engine/cd_identity.h"
#include "app/kithseekcd/engine/cd_open.h"
#include "app/kithseekcd/engine/engine_start.h"
#include "app/kithseekcd/engine/ks_db.h"
#include "app/kithseekcd/engine/ks_hits.h"
#include "app/kithseekcd/indexlist/ks_index_list.h"
#include "app/kithseekcd/panes/archcd_image_page.h"
#include "app/kithseekcd/panes/archcd_panes.h"
#include "app/kithseekcd/print/ks_list_report.h"
#include "app/kithseekcd/viewer/archcd_window.h"
#include "app/kithseekcd/viewer/ks_hit_bar.h"
#include "app/kithseekcd/viewer/ks_layout.h"
#include "app/kithseekcd/viewer/ks_pane_calls.h"
#include "app/kithseekcd/viewer/ks_tabs.h"
#include "app/kithseekcd/viewer/ks_text.h"
#include "app/shell/frame/frame_state.h"
#include "platform/usage/usage.h"
#include "platform/win/cursor.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"
#include "wrapper/cursor_stack.h"
#include "wrapper/error.h"
#include "wrapper/string_res.h"

namespace {

// Bit 16 of the record's flags. build_b clears it before it builds the index or volume page and
// leaves it as it stands on the entry and record tabs.
constexpr std::uint32_t kFlagBeforeListPages = 1u << 16;

// The record's hooks share one signature with the message handlers, so these four adapters drop
// the message arguments. The refresh pair passes on the 1 or 0 of its routine.
std::intptr_t hook_refresh_a(KsViewRecord* record, UINT, WPARAM, LPARAM) {
  return ArchCD_RefreshPanesA(record);
}
std::intptr_t hook_refresh_b(KsViewRecord* record, UINT, WPARAM, LPARAM) {
  return ArchCD_RefreshPanesB(record);
}
// The teardown routines return nothing, so the adapter answers 0 for them.
std::intptr_t hook_done_a(KsViewRecord* record, UINT, WPARAM, LPARAM) {
  ArchCD_PanesDoneA(record);
  return 0;
}
std::intptr_t hook_done_b(KsViewRecord* record, UINT, WPARAM, LPARAM) {
  ArchCD_PanesDoneB(record);
  return 0;
}

// A refresh needs the CD: one marked missing refuses it (the callers that may ask for the CD
// have asked before they came here).
bool cd_refuses(const KsViewRecord* record) {
  // While kKsFlagReopen is set, cdMissing is not considered and the refresh goes ahead.
  return !(record->flags & kKsFlagReopen) && record->cdMissing != 0;
}

// The wait cursor over a refresh, put back whichever road the work leaves by.
template <typename Work>
void with_wait_cursor(Work&& work) {
  Cursor_Set(Cursor_Load(nullptr, IDC_WAIT));
  ErrorFrame frame;
  const ErrorCode code = frame.Run(work);
  if (code != 0) ErrorLongJmp(code);
  Cursor_Restore();
}

// Needs a non-null pageLeave, which both refreshes test first. The busy flag is up only while the
// hook runs: the error frame catches a failure, so the flag is cleared before the error travels
// on.
void leave_page(KsViewRecord* record) {
  record->flags |= kKsFlagBusy;
  KsPaneHook leave = record->pageLeave;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] { leave(record, 0, 0, 0); });
  record->flags &= ~kKsFlagBusy;
  if (code != 0) ErrorLongJmp(code);
}

// With no page handler in place, messages fall through to the default window procedure, so the
// window still answers them between two pages.
std::intptr_t to_page(KsViewRecord* record, UINT message, WPARAM wparam, LPARAM lparam) {
  if (record->pageHandler != nullptr) return record->pageHandler(record, message, wparam, lparam);
  return DefWindowProc(record->hwnd, message, wparam, lparam);
}

bool search_button_usable(const KsViewRecord* record) {
  HWND search = GetDlgItem(record->hwnd, kKsSearchButton);
  return search != nullptr && IsWindowEnabled(search);
}

bool on_list_tab(const KsViewRecord* record) {
  return record->curTab == record->tabOfIndirect || record->curTab == record->tabOfRecord;
}

// The Search button: the Search Expert asks whom to look for; someone not in the family file is
// described in the advanced search form; then the search, offering the question again after a
// search without hits that the user asks to try again. Set B also searches all the archives,
// through another name-index CD, and on a full-text CD offers the Search Expert again.
void search_button(KsViewRecord* record, bool set_b) {
  // Without an owner, advSearchPerson keeps the value it had.
  if (record->owner != nullptr) {
    record->advSearchPerson = static_cast<std::int32_t>(record->owner->current_ind);
  }
  // expertWindow is emptied as soon as the dialog returns, here and in the loop below, so no
  // handle from that run stays in the record.
  record->advSearchKind = KsSearchExpert_Run(record->hwnd, record);
  record->expertWindow = nullptr;
  // The form's answer is turned into a kind the tests below understand: accepted becomes
  // kKsExpertNew and goes on to the search, dismissed becomes kKsExpertCancelled and ends the
  // command.
  if (record->advSearchKind == kKsExpertNotInFile) {
    if (AdvSrch_Box(record, record->hwnd) != 0) {
      Aq_record_event("Search Expert", "searching for somebody NOT in file");
      record->advSearchKind = kKsExpertNew;
    } else {
      record->advSearchKind = kKsExpertCancelled;
    }
  }
  // Comes after the dialogs, so advSearchKind already holds the answer even when this check ends
  // the command.
  if (ArchCD_CheckCdWnd(record->hwnd)) return;
  const std::int32_t kind = record->advSearchKind;
  if (set_b && kind == kKsExpertAllArchives) {
    ArchCD_ChangeCd(record);
    return;
  }
  // The conditional binds more loosely than &&: set B goes on with any kind but a cancelled one,
  // set A only with kKsExpertFromFile or kKsExpertNew. An all-archives answer therefore ends here
  // in set A.
  if (set_b ? kind == kKsExpertCancelled : kind != kKsExpertFromFile && kind != kKsExpertNew) {
    return;
  }
  // Each pass that returns 0 checks the CD and then asks again. The loop ends on a nonzero rerun,
  // a nonzero CD check or a dismissed dialog.
  while (KsHits_Rerun(record) == 0) {
    if (ArchCD_CheckCdNow(record)) return;
    if (set_b && record->recordStyle == 3) {
      const int again = KsSearchExpert_Run(record->hwnd, record);
      record->expertWindow = nullptr;
      if (again == kKsExpertCancelled) return;
    } else if (AdvSrch_Box(record, record->hwnd) == 0) {
      return;
    }
  }
}

// The commands both sets take themselves (notification 0, their own ids); the rest goes on to
// the page.
std::intptr_t on_command(KsViewRecord* record, bool set_b, WPARAM wparam, LPARAM lparam) {
  // WM_COMMAND carries the id in the low word of wparam and the notification code in the high
  // word. A button click has code 0.
  const int id = LOWORD(wparam);
  const int code = HIWORD(wparam);
  if (code == 0 && id == kKsSearchButton) {
    search_button(record, set_b);
    return 0;
  }
  // Taken with whatever code it carries: a menu sends 0 but an accelerator key sends 1. The
  // command counts as handled even when ArchCD_MayAct refuses it.
  if (id == kKsCmdGoTo) {
    if (ArchCD_MayAct(record->hwnd, 1)) KsView_GoTo(record);
    return 0;
  }
  // Without a copy button in the window the command goes on to the page. With one, record style 2
  // swallows it and does nothing.
  if (set_b && code == 0 && id == kKsCopyButton && GetDlgItem(record->hwnd, kKsCopyButton)) {
    if (record->recordStyle == 2) return 0;
    // Cleared before each copy, so a cancel from an earlier one does not carry over.
    record->flags &= ~kKsFlagCopyCancelled;
    if (record->owner != nullptr) {
      record->advSearchPerson = static_cast<std::int32_t>(record->owner->current_ind);
    }
    ArchCD_CopyListEntry(record);
    return 0;
  }
  return to_page(record, WM_COMMAND, wparam, lparam);
}

// A tab that matches none of the four builds nothing. The builders' results are dropped, so
// ArchCD_RefreshPanesB answers 1 even after a builder returned 0.
void build_b(KsViewRecord* record) {
  const std::int16_t tab = record->curTab;
  if (tab == record->tabOfIndex) {
    record->flags &= ~kFlagBeforeListPages;
    ArchPage_BuildIndexB(record);
  } else if (tab == record->tabOfSearch) {
    record->flags &= ~kFlagBeforeListPages;
    ArchPage_BuildVolume(record);
  } else if (tab == record->tabOfIndirect) {
    ArchPage_BuildEntryB(record);
  } else if (tab == record->tabOfRecord) {
    if (record->recordStyle == 2) {
      ArchPage_BuildImage(record);
    } else if (record->recordStyle == 4) {
      ArchCD_OpenTreeDocument(record);
    } else {
      ArchPage_BuildEntryB(record);
    }
  }
}

}  // namespace

const char kKsBmpCdOwner[] = "GVXBmpKithscCDOwner";

// Hands the pane routines over as function pointers, through which the viewer and the hit code
// call back into the panes.
void ArchPanes_Start() {
  KsPaneSetCalls calls;
  calls.installA = ArchCD_InstallPanesA;
  calls.installB = ArchCD_InstallPanesB;
  calls.printMarked = ArchCD_PrintMarked;
  ArchCD_SetPaneSetCalls(calls);
  KsHitCalls hits;
  hits.relayoutList = KsIndex_Relayout;
  hits.markColumnRect = KsIndex_MarkColumnRect;
  hits.enableHitBar = KsHitBar_Enable;
  hits.relayoutImagePage = ArchPage_ImageRelayout;
  KsHits_SetCalls(hits);
}

// The three set hooks and the Search button are in place before the first page is built. The
// refresh's result is dropped, so the answer is 1 even when a missing CD left the set without a
// page.
int ArchCD_InstallPanesA(KsViewRecord* record) {
  record->setTeardown = hook_done_a;
  record->setHandler = ArchCD_PanesProcA;
  record->setRefresh = hook_refresh_a;
  ArchCD_CreateSearchButton(record);
  ArchCD_RefreshPanesA(record);
  return 1;
}

int ArchCD_InstallPanesB(KsViewRecord* record) {
  record->setTeardown = hook_done_b;
  record->setHandler = ArchCD_PanesProcB;
  record->setRefresh = hook_refresh_b;
  ArchCD_CreateSearchButton(record);
  ArchCD_RefreshPanesB(record);
  return 1;
}

// Answers 0 only when the CD refuses. An error while leaving or building does not return here but
// travels on to the caller's error frame.
int ArchCD_RefreshPanesB(KsViewRecord* record) {
  if (cd_refuses(record)) return 0;
  with_wait_cursor([&] {
    // Read before the page is left, because a leave routine may empty pageLeave.
    const bool had_page = record->pageLeave != nullptr;
    if (had_page) leave_page(record);
    record->flags &= ~kKsFlagJumpPositions;
    KsTabs_Layout(record);
    // With no page before this one, the record tab gets its caption here: from the record's own
    // index and position when there is no entry tab, otherwise from those of the entry tab.
    if (!had_page) {
      if (record->tabOfIndirect < 0) {
        ArchCD_SetRecordTabCaption(record, record->idxRecord, record->recordPos2);
      } else {
        ArchCD_SetRecordTabCaption(record, record->idxIndirect, record->indirectPos2);
      }
    }
    // Style 4 opens a document in the frame instead of building a page, so the window is not
    // marked for repainting. In the other cases the painting waits for WM_PAINT, so marking the
    // window ahead of the build is enough.
    const bool tree = record->curTab == record->tabOfRecord && record->recordStyle == 4;
    if (!tree) InvalidateRect(record->hwnd, nullptr, FALSE);
    build_b(record);
    // Either of the two flags is enough, but the style, tab and mode conditions must all hold as
    // well.
    if (record->curTab == record->tabOfRecord &&
        (record->flags & (kKsFlagToHitTab | kKsFlagHitMode)) && record->recordStyle == 3 &&
        record->windowMode != kKsModeNameIndex) {
      if (HWND list = GetDlgItem(record->hwnd, kKsIndexList)) KsIndex_Relayout(list, 1);
    }
    // Set only after the build, so that during it prevTab still names the tab shown before, to
    // which opening a tree document goes back.
    record->prevTab = record->curTab;
    // Posted rather than sent, so the texts are chosen after the refresh has finished. The 1 asks
    // for the texts to be shown, the 0 for no redraw.
    PostMessage(record->hwnd, kKsMsgStatusTexts, 1, 0);
  });
  return 1;
}

int ArchCD_RefreshPanesA(KsViewRecord* record) {
  if (cd_refuses(record)) return 0;
  with_wait_cursor([&] {
    if (record->pageLeave != nullptr) leave_page(record);
    record->flags &= ~kKsFlagJumpPositions;
    // Set A has no branch for the record tab: the old page is left and no new one is built.
    const std::int16_t tab = record->curTab;
    if (tab == record->tabOfIndex) {
      ArchPage_BuildIndexA(record);
    } else if (tab == record->tabOfSearch) {
      ArchPage_BuildOwner(record);
    } else if (tab == record->tabOfIndirect) {
      ArchPage_BuildEntryA(record);
    }
    // Back shows on a CD of a set away from its volume tab, or after a jump.
    ArchCD_UpdateNextCmd(record);
    InvalidateRect(record->hwnd, nullptr, FALSE);
    // Paints at once instead of waiting for the message queue, so the new page appears before the
    // refresh returns.
    UpdateWindow(record->hwnd);
    PostMessage(record->hwnd, kKsMsgStatusTexts, 1, 0);
  });
  return 1;
}

std::intptr_t ArchCD_PanesProcB(KsViewRecord* record, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_COMMAND) return on_command(record, true, wparam, lparam);
  if (message == kKsMsgStatusTexts) {
    ArchCD_StatusTextsB(record, static_cast<int>(wparam), static_cast<int>(lparam));
    return 0;
  }
  return to_page(record, message, wparam, lparam);
}

// kKsMsgStatusTexts has no case here, so in set A it goes to the page's handler.
std::intptr_t ArchCD_PanesProcA(KsViewRecord* record, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_COMMAND) return on_command(record, false, wparam, lparam);
  return to_page(record, message, wparam, lparam);
}

// The hit icon and the window title's font belong to the CD's design, which the open makes and
// frees (also across a re-creation on the open CD); the teardown leaves them to it.
void ArchCD_PanesDoneA(KsViewRecord* record) {
  // GetDlgItem gives null when the button does not exist, and nothing is destroyed then. The page
  // and the hooks are not touched.
  if (HWND search = GetDlgItem(record->hwnd, kKsSearchButton)) DestroyWindow(search);
}

void ArchCD_PanesDoneB(KsViewRecord* record) { ArchCD_PanesDoneA(record); }

// The order of the tests matters. Styles 1 and 4 on the entry or record tab are settled first,
// whatever the Search button's state, and only they keep the second field. With style 3 and a
// usable button, the volume tab gives 1542 and the entry tab 1541; with the button disabled they
// give 1539 and 1545.
unsigned ArchCD_StatusStringB(KsViewRecord* record, bool* keep_second) {
  *keep_second = false;
  const int style = record->recordStyle;
  const bool usable = search_button_usable(record);
  if (on_list_tab(record) && (style == 1 || style == 4)) {
    *keep_second = true;
    return GetDlgItem(record->hwnd, kKsIndexList) != nullptr ? 1540 : 1545;
  }
  if (record->curTab == record->tabOfIndex) return 1537;
  if (record->curTab == record->tabOfSearch) return usable ? (style == 3 ? 1542 : 1538) : 1539;
  if (usable) return style == 3 ? 1541 : 1540;
  if (style == 1) return 1543;
  if (style == 2) return 0;
  return 1545;
}

void ArchCD_StatusTextsB(KsViewRecord* record, int show, int redraw) {
  if (!show) {
    KsView_SetStatusText(record, 0, 0, "", 0);
    return;
  }
  bool keep_second = false;
  const unsigned id = ArchCD_StatusStringB(record, &keep_second);
  // Id 0 means an empty text and is never looked up as a string. It arises for style 2 without a
  // usable Search button, away from the index and volume tabs.
  KsView_SetStatusText(record, 1, redraw, id != 0 ? String_Load(id) : "", 0);
  if (!keep_second) KsView_SetStatusText(record, 1, redraw, "", 1);
}

// Does nothing for a negative index or position, or when there is no record tab. If no caption
// line yields text, the tab keeps the caption it had.
void ArchCD_SetRecordTabCaption(KsViewRecord* record, int index, std::int32_t position) {
  if (index < 0 || position < 0 || record->tabOfRecord < 0) return;
  const int count = KsDb_TemplateLineCount(record->hwnd, record->db, index, position);
  if (count == kKsNoTemplate) return;
  for (int line = 0; line < count; ++line) {
    // Both buffers belong to the record and are reused for each line, so they are emptied first to
    // keep one line's text out of the next.
    AdbText_SetLength(&record->fmtText1, 0);
    AdbText_SetLength(&record->fmtText2, 0);
    RECT rect{};
    int font = 0, tag = 0;
    // The tag is fetched first, so only caption lines are formatted.
    if (!KsDb_TemplateLine(record->hwnd, record->db, index, position, line, kKsDbLookupWidth, kKsDbLookupUnit, &rect, &font,
                           &tag) ||
        tag != kKsTagCaption) {
      continue;
    }
    int value_font = 0, label_font = 0;
    KsDb_FormatTemplateLine(record->hwnd, record->db, index, position, line, kKsDbLookupWidth, kKsDbLookupUnit,
                            &record->fmtText1, &value_font, &record->fmtText2, &label_font);
    const char* text = AdbText_CStr(&record->fmtText1);
    if (text != nullptr && text[0] != 0) {
      KsTabs_SetText(record, record->tabOfRecord, text);
      return;
    }
  }
}
