// The viewer's command routing: what every CD does itself, and what goes on to the pane set or
// the current page.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "app/kithseekcd/engine/cd_identity.h"
#include "app/kithseekcd/engine/cd_open.h"
#include "app/kithseekcd/engine/cd_registry.h"
#include "app/kithseekcd/engine/ks_dialog_calls.h"
#include "app/kithseekcd/engine/engine_start.h"
#include "app/kithseekcd/engine/ks_hits.h"
#include "app/kithseekcd/engine/ks_view_record.h"
#include "app/kithseekcd/viewer/archcd_window.h"
#include "app/kithseekcd/viewer/ks_hit_bar.h"
#include "app/kithseekcd/viewer/ks_layout.h"
#include "app/kithseekcd/viewer/ks_look.h"
#include "app/kithseekcd/viewer/ks_pane_calls.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/family_file.h"
#include "app/store/undo_steps.h"
#include "platform/win/edit.h"
#include "platform/win/input.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"

namespace archcd_commands {

constexpr int kCmdPrint = 106;
constexpr int kCmdUndo = 120;
constexpr int kCmdCopy = 122;
constexpr int kCmdSelectEntry = 127;
constexpr int kCmdSelectMatching = 128;
constexpr int kCmdDeselectAll = 129;
constexpr int kCmdFindOutKey = 434;  // Ctrl+M in the viewer's accelerators
constexpr int kCmdSearchKey = 435;   // F9
constexpr int kCmdPrevPage = 1012;
constexpr int kCmdNextPage = 1013;
constexpr int kKeySelect = 41;  // the list marks its current entry on this key

// The index list's messages (the list lives above the viewer; the numbers are the viewer's).
constexpr UINT kMsgListClearMarks = 2059;
constexpr UINT kMsgListGoToEntry = 2065;
constexpr UINT kMsgListMarkAll = 2073;

constexpr unsigned kStrReadOnlyCaption = 15721;
constexpr unsigned kStrReadOnlyText = 15722;
constexpr std::size_t kTypeAheadMost = 256;
// A name-index CD whose records are on either of the two CDs that follow its number.
constexpr std::uint32_t kOwnedPairCd = 110;

HWND child(const KsViewRecord* record, int id) {
  return record->hwnd != nullptr ? GetDlgItem(record->hwnd, id) : nullptr;
}

std::int32_t pane_of(const KsViewRecord* record) { return KsLook_CurrentPane(record); }

// The entry tab, or the record tab of a CD whose records are listed (style 1).
bool lists_entries(const KsViewRecord* record) {
  const std::int32_t pane = pane_of(record);
  return pane == kKsPaneEntry || (pane == kKsPaneRecord && record->recordStyle == 1);
}

bool on_image_page(const KsViewRecord* record) {
  return pane_of(record) == kKsPaneRecord && record->recordStyle == 2;
}

LRESULT to_set(HWND window, KsViewRecord* record, WPARAM wparam, LPARAM lparam) {
  if (record->setHandler != nullptr) return record->setHandler(record, WM_COMMAND, wparam, lparam);
  return DefWindowProc(window, WM_COMMAND, wparam, lparam);
}

LRESULT to_page(HWND window, KsViewRecord* record, WPARAM wparam, LPARAM lparam) {
  if (record->pageHandler != nullptr) {
    return record->pageHandler(record, WM_COMMAND, wparam, lparam);
  }
  return to_set(window, record, wparam, lparam);
}

LRESULT to_list(KsViewRecord* record, UINT message, WPARAM wparam, LPARAM lparam) {
  HWND list = child(record, kKsIndexList);
  return list != nullptr ? SendMessage(list, message, wparam, lparam) : 0;
}

bool family_file_read_only(const KsViewRecord* record) {
  FamilyFile* file = record->owner != nullptr ? record->owner->file : nullptr;
  return file != nullptr && DB_IsReadOnly(file);
}

// Open (1003): on a name-index CD the entry's record on its data CD; on an archive CD the
// record tab of the entry or volume item chosen.
void open_command(KsViewRecord* record) {
  if (child(record, kKsOpenBookButton) == nullptr) return;
  if (record->windowMode == kKsModeNameIndex) {
    const auto product = static_cast<std::uint32_t>(std::atoi(record->cdProduct));
    const bool known = product == kOwnedPairCd
                           ? ArchCD_IsKnownCd(record, product + 1) != 0 ||
                                 ArchCD_IsKnownCd(record, product + 2) != 0
                           : ArchCD_IsKnownCd(record, product) != 0;
    if (known) {
      ArchCD_JumpToCd(record);
    } else if (KsView_DialogCalls().toOrder != nullptr) {
      // A data CD the user never registered: the offer to order it.
      KsView_DialogCalls().toOrder(record, record->hwnd);
    }
    return;
  }
  record->flags |= kKsFlagResearch;
  ArchCD_ShowRecordTab(record);
  record->flags &= ~kKsFlagResearch;
}

}  // namespace archcd_commands

// Other steps are not the viewer's to undo: its Edit > Undo offers only a copy from the CD.
bool ArchCD_CopyUndoable(const KsViewRecord* record) {
  FamilyFile* file = record->owner != nullptr ? record->owner->file : nullptr;
  if (file == nullptr || DB_IsReadOnly(file) || Undo_GetOp(file) != kKsUndoOpCopyRecord) {
    return false;
  }
  const std::uint32_t mode = DB_GetMode(file);
  return mode == kModeChanged || mode == kModeUndone || mode == kModeRedone;
}

// The frame's selection follows the step: the person shown before the copy, or the copied one
// again.
void ArchCD_UndoCopy(KsViewRecord* record) {
  if (!ArchCD_CopyUndoable(record)) return;
  FrameDoc* owner = record->owner;
  Undo_Toggle(owner->file);
  std::swap(owner->current_ind, record->copyOtherInd);
  std::swap(owner->current_mrg, record->copyOtherMrg);
  owner->changed = true;
  if (HWND list = archcd_commands::child(record, kKsIndexList)) InvalidateRect(list, nullptr, TRUE);
}


int ArchCD_MarkSetOfTab(const KsViewRecord* record) {
  using namespace archcd_commands;
  const std::int32_t pane = pane_of(record);
  if (pane == kKsPaneIndex) return 0;
  if (pane == kKsPaneEntry || (pane == kKsPaneRecord && record->recordStyle != 3)) {
    return record->ellipsesOpen != 0 ? 4 : 2;
  }
  return 1;
}

void ArchCD_TypeAhead(KsViewRecord* record) {
  using namespace archcd_commands;
  const std::int32_t pane = pane_of(record);
  if (pane != kKsPaneEntry && pane != kKsPaneRecord) return;
  HWND field = child(record, kKsSearchField);
  if (field == nullptr) return;
  char text[kTypeAheadMost + 1] = {};
  GetWindowText(field, text, static_cast<int>(sizeof text));
  if (text[0] == 0) {
    record->entryText[0] = 0;
    return;
  }
  if (std::strcmp(text, record->entryText) == 0) return;
  record->entryText[0] = 0;
  record->flags &= ~kKsFlagLookupInterrupted;
  char key[kTypeAheadMost + 1];
  std::snprintf(key, sizeof key, "%s", text);
  const std::int32_t entry = KsHits_FindKey(
      record, key, pane == kKsPaneEntry ? record->idxIndirect : record->idxRecord);
  if ((record->flags & kKsFlagLookupInterrupted) || entry < 0) return;
  std::snprintf(record->entryText, sizeof record->entryText, "%s", text);
  to_list(record, kMsgListGoToEntry, 1, entry);
}

LRESULT ArchCD_OnCommand(HWND window, int id, HWND control, int code) {
  using namespace archcd_commands;
  KsViewRecord* record = ArchCD_RecordOf(window);
  if (record == nullptr || !ArchCD_MayAct(window, 1)) return 0;
  const WPARAM wparam = MAKEWPARAM(id, code);
  const auto lparam = reinterpret_cast<LPARAM>(control);
  switch (id) {
    case kCmdPrint:
    case kCmdCopy:
      if (on_image_page(record)) return to_page(window, record, wparam, lparam);
      if (const auto print = ArchCD_PaneSetCalls().printMarked) print(window, id);
      return 0;
    case kCmdUndo:
      ArchCD_UndoCopy(record);
      return 0;
    case kCmdSelectEntry:
      if (lists_entries(record)) return to_list(record, WM_KEYDOWN, kKeySelect, 0);
      return to_set(window, record, wparam, lparam);
    case kCmdSelectMatching:
      if (record->flags & kKsFlagHitMode) {
        if (lists_entries(record)) return to_list(record, kMsgListMarkAll, 0, 0);
        return to_set(window, record, wparam, lparam);
      }
      if (pane_of(record) == kKsPaneIndex) to_list(record, kMsgListMarkAll, 0, 0);
      return 0;
    case kCmdDeselectAll:
      if (lists_entries(record)) return to_list(record, kMsgListClearMarks, 0, 0);
      return to_set(window, record, wparam, lparam);
    case kKsCommandClearSearch:
      KsHits_ClearSearch(record);
      return 0;
    case kCmdFindOutKey:
      PostMessage(window, WM_COMMAND, kKsFindOutButton,
                  reinterpret_cast<LPARAM>(child(record, kKsFindOutButton)));
      return 0;
    case kCmdSearchKey:
      PostMessage(window, WM_COMMAND, kKsSearchButton,
                  reinterpret_cast<LPARAM>(child(record, kKsSearchButton)));
      return 0;
    case kKsCmdBack:
      // Back to the folder a jump left; without one, to the volume tab.
      if (record->pathDepth != 0) {
        ArchCD_PopPath(record);
      } else if (record->tabOfSearch >= 0 && record->curTab != record->tabOfSearch) {
        record->curTab = record->tabOfSearch;
        if (record->setRefresh != nullptr) record->setRefresh(record, 0, 0, 0);
      }
      ArchCD_UpdateNextCmd(record);
      return 0;
    case kKsOpenBookButton:
      if (code == 0) open_command(record);
      return 0;
    case kKsCopyButton:
      if (family_file_read_only(record)) {
        // The string buffer is shared: the caption is copied before the text is loaded.
        const std::string caption = String_Load(kStrReadOnlyCaption);
        MessageBox(window, String_Load(kStrReadOnlyText), caption.c_str(),
                   MB_OK | MB_ICONEXCLAMATION);
        return 0;
      }
      if (on_image_page(record)) return to_page(window, record, wparam, lparam);
      return to_set(window, record, wparam, lparam);
    case kCmdPrevPage:
    case kCmdNextPage:
      ArchCD_StepPage(record, id == kCmdPrevPage ? 1 : 0);
      return 0;
    case kKsSearchField:
      if (code == EN_CHANGE) ArchCD_TypeAhead(record);
      return 0;
    default:
      break;
  }
  if (id >= kKsNextHit && id <= kKsFinalHit) {
    // The hit buttons: next, previous, first and final hit; their notifications do nothing.
    static constexpr int kDirections[] = {1, -1, -2, 2};
    if (code == 0) KsHits_Step(record, kDirections[id - kKsNextHit]);
    return 0;
  }
  // Go To (130) and everything else: the pane set's.
  return to_set(window, record, wparam, lparam);
}
