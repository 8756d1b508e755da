#include "app/kithseekcd/engine/ks_hits.h"

#include <cstring>

#include "app/archivedb/adb_query.h"
#include "app/kithseekcd/engine/cd_identity.h"
#include "app/kithseekcd/engine/cd_open.h"
#include "app/kithseekcd/engine/ks_db.h"
#include "app/names/prefs.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/progress/stepped_progress.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "wrapper/error.h"
#include "wrapper/message_boxes.h"

namespace {

KsHitCalls hit_calls;

// The viewer's private messages the search sends: show an entry (wParam: repaint all), the list's
// current entry.
constexpr UINT kMsgShowEntry = 2065;
constexpr UINT kMsgListCurrent = 2068;
constexpr int kListId = 1018;
constexpr int kEntryFieldId = 1017;
// A search is running: the viewer's CD watch stays away meanwhile.
constexpr std::uint32_t kFlagSearching = kKsFlagNoTimerCheck;

std::int32_t pane_of(const KsViewRecord* record) {
  if (record->curTab < 0 || record->curTab >= record->tabCount || record->curTab >= kKsMaxTabs) {
    return 0;
  }
  return record->tabs[record->curTab].kind;
}
bool on_index_or_volume(const KsViewRecord* record) {
  const std::int32_t pane = pane_of(record);
  return pane == kKsPaneIndex || pane == kKsPaneVolume;
}
bool on_image_pane(const KsViewRecord* record) {
  return pane_of(record) == kKsPaneRecord && record->recordStyle == kAdbStylePageImages;
}
HWND list_of(const KsViewRecord* record) {
  return record->hwnd != nullptr ? GetDlgItem(record->hwnd, kListId) : nullptr;
}
void set_hit_mode(KsViewRecord* record, bool on) {
  if (on) {
    record->flags |= kKsFlagHitMode;
  } else {
    record->flags &= ~kKsFlagHitMode;
  }
}
void empty_entry_field(KsViewRecord* record) {
  if (HWND field = record->hwnd != nullptr ? GetDlgItem(record->hwnd, kEntryFieldId) : nullptr) {
    SetWindowText(field, "");
  }
  record->entryText[0] = 0;
}

// Shows the entry: on the page-image pane the viewer window (its page) takes it, elsewhere the
// list. The answer: non-zero when it was shown.
LRESULT show_entry(KsViewRecord* record, WPARAM repaint_all, std::int32_t entry) {
  HWND to = on_image_pane(record) ? record->hwnd : list_of(record);
  if (to == nullptr) return 0;
  return SendMessage(to, kMsgShowEntry, repaint_all, static_cast<LPARAM>(entry));
}

// The band below the list, where the pane paints the hit bar's frame and captions in hit mode
// only: painted again as hit mode comes or goes.
void repaint_bar(KsViewRecord* record, HWND list) {
  RECT band{};
  GetWindowRect(list, &band);
  POINT corner{band.left, band.bottom};
  ScreenToClient(record->hwnd, &corner);
  RECT below{record->paneRect.left, corner.y, record->paneRect.right, record->paneRect.bottom};
  InvalidateRect(record->hwnd, &below, FALSE);
}

int soundex_choice(const KsViewRecord* record) {
  FamilyFile* file = record->owner != nullptr ? record->owner->file : nullptr;
  return file != nullptr && Prefs_GetSoundexCdSearch(file) != 0 ? 1 : 0;
}

// The progress display of a search, ended on every road.
class SearchProgress {
 public:
  explicit SearchProgress(const KsViewRecord* record) {
    KsCd_FillContext(record, &context_);
    Progress_Begin(&context_, kKsStringSearching, 0);
    open_ = true;
  }
  ~SearchProgress() { End(); }
  void End() {
    if (!open_) return;
    open_ = false;
    Progress_End();
  }

 private:
  KsCdContext context_{};
  bool open_ = false;
};

}  // namespace

void KsHits_SetCalls(const KsHitCalls& calls) { hit_calls = calls; }

std::int32_t KsHits_Field(const KsViewRecord* record) {
  const std::int16_t tab = record->curTab;
  const std::int32_t entries = record->idxIndirect != -1 ? record->idxIndirect : record->idxRecord;
  if (tab == record->tabOfIndex || tab == record->tabOfSearch) return entries;
  if (tab == record->tabOfIndirect) return record->idxIndirect;
  if (tab == record->tabOfRecord) return record->idxRecord;
  return -1;
}

int KsHits_CheckStop(KsViewRecord* record) {
  if (Progress_Step() != 0) return 0;
  record->flags &= ~kKsFlagStop;
  return 1;
}

int KsHits_SwitchToHitPane(KsViewRecord* record, std::int32_t entry) {
  if (!on_index_or_volume(record)) return 0;
  if (record->tabOfIndirect >= 0) {
    record->curTab = record->tabOfIndirect;
    record->indirectPos = record->indirectPos2 = entry;
  } else if (record->tabOfRecord >= 0) {
    record->curTab = record->tabOfRecord;
    record->recordPos = record->recordPos2 = entry;
    record->flags |= kKsFlagRecordPosCurrent;
  } else {
    return 0;
  }
  record->flags |= kKsFlagToHitTab;
  if (record->setRefresh != nullptr) record->setRefresh(record, 0, 0, 0);
  record->flags &= ~kKsFlagToHitTab;
  return 1;
}

void KsHits_RepaintList(KsViewRecord* record, int refresh, int repaint_marks, int relayout_arg) {
  if (on_index_or_volume(record)) return;
  const bool image = on_image_pane(record);
  HWND list = list_of(record);
  if (repaint_marks && !image && list != nullptr && hit_calls.markColumnRect != nullptr) {
    RECT marks{};
    hit_calls.markColumnRect(list, &marks);
    InvalidateRect(list, &marks, FALSE);
    UpdateWindow(list);
  }
  if (!refresh) return;
  if (image) {
    if (hit_calls.relayoutImagePage != nullptr) hit_calls.relayoutImagePage(record);
  } else if (list != nullptr && hit_calls.relayoutList != nullptr) {
    hit_calls.relayoutList(list, relayout_arg);
    repaint_bar(record, list);
  }
}

void KsHits_NoResult(KsViewRecord* record) {
  Progress_End();
  MsgBox_Warning(record->hwnd, kKsStringNoHits);
  set_hit_mode(record, false);
  KsDb_BeginQuery(record->hwnd, record->db);
  if (pane_of(record) == kKsPaneRecord && !on_image_pane(record)) {
    if (HWND list = list_of(record)) {
      SendMessage(record->hwnd, kMsgShowEntry, 0, 0);
      if (hit_calls.relayoutList != nullptr) hit_calls.relayoutList(list, 1);
    }
  }
}

int KsHits_RunSearch(KsViewRecord* record) {
  HWND window = record->hwnd;
  KsDb_SetSearchOptions(window, record->db, soundex_choice(record));
  KsDb_BeginQuery(window, record->db);
  FamilyFile* file = record->owner != nullptr ? record->owner->file : nullptr;
  int code = kAdbQueryRejected;
  if (record->advSearchKind == 1) {
    code = KsDb_RunQuery(window, record->db, "", static_cast<std::uint32_t>(record->advSearchPerson),
                         file, 0, 1);
  } else if (record->advSearchKind == 2) {
    code = KsDb_RunQuery(window, record->db, record->advSearchText, 0, file, 0, 1);
  }
  if (code != kAdbQueryRejected) {
    AdbQuery_SetMode(record->db, kAdbModeFullText);
    AdbQuery_SetState(record->db, kAdbQueryRun);
    if (KsDb_FinishQueryAll(window, record->db) != kAdbQueryRejected) {
      return KsHits_Execute(record, 1);
    }
  }
  KsHits_NoResult(record);
  return 0;
}

int KsHits_Rerun(KsViewRecord* record) { return KsHits_Execute(record, 0); }

int KsHits_Execute(KsViewRecord* record, int from_open) {
  HWND window = record->hwnd;
  int answer = 1;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    record->flags |= kFlagSearching;
    if (window != nullptr) UpdateWindow(window);
    const bool hits_before = (record->flags & kKsFlagHitMode) != 0;
    set_hit_mode(record, false);
    const bool list_panes = on_index_or_volume(record);
    const bool image = on_image_pane(record);
    std::int32_t field = KsHits_Field(record);
    if (from_open) field = record->idxIndirect != -1 ? record->idxIndirect : record->idxRecord;
    int linked = 0;
    if (!from_open && AdbIndex_FieldHasLink(record->db, field, &linked) == kAdbOk && linked) {
      empty_entry_field(record);
    }

    SearchProgress progress(record);
    // Each range's stop checks are its steps.
    Progress_SetRange(0, 10);
    Progress_SetTotal(1);
    bool stopped = KsHits_CheckStop(record) != 0;
    Progress_SetRange(10, 20);
    Progress_SetTotal(1);
    if (ArchCD_CheckCdNow(record)) Error(kErrSilent, 0);
    std::int32_t start = -1;
    if (KsDb_RunFieldQuery(record, record->db, field, &start) == kAdbQueryNoStart) start = -1;
    stopped = KsHits_CheckStop(record) != 0 || stopped;

    // A starting entry that is itself a hit is the search's first hit.
    bool start_hit = false;
    bool marked_at_start = false;
    if (start >= 0) {
      start_hit = KsDb_IsHit(window, record->db, field, start) != 0;
      set_hit_mode(record, start_hit);
      if (from_open || !list_panes) {
        if (!from_open) {
          show_entry(record, start_hit ? 0 : 1, start);
          if (start_hit) {
            KsHits_RepaintList(record, 1, 0, 1);
            marked_at_start = true;
          }
        }
      } else if (start_hit) {
        KsHits_SwitchToHitPane(record, start);
      }
      if (!start_hit) start = -1;
    }

    Progress_SetRange(20, 60);
    Progress_SetTotal(2);
    int finished = kAdbQueryNoStart;
    if (!stopped) stopped = KsHits_CheckStop(record) != 0;
    if (!stopped) {
      finished = KsDb_FinishQuery(record, record->db);
      stopped = KsHits_CheckStop(record) != 0 || AdbQuery_Stopped(record->db);
    }

    Progress_SetRange(60, 100);
    Progress_SetTotal(1);
    bool result = start_hit && !stopped;
    std::int32_t first = start;
    if (!stopped && !start_hit && finished == kAdbOk) {
      int stop = 0;
      first = KsDb_NextHit(window, record->db, field, -1, 1, &stop);
      if (stop) stopped = true;
      if (first >= 0 && !stopped) {
        stopped = KsHits_CheckStop(record) != 0;
        if (!stopped) {
          set_hit_mode(record, true);
          result = true;
          if (!from_open && on_index_or_volume(record)) KsHits_SwitchToHitPane(record, first);
        }
      }
    }
    if (!result && hits_before && !(record->flags & kKsFlagHitMode) && !from_open) {
      KsHits_RepaintList(record, image ? 1 : 0, image ? 0 : 1, 0);
    }
    // The display closes before the pane shows its hits: the hit bar asks its own questions
    // under a display of its own.
    Progress_Show(1, 1);
    progress.End();

    if (stopped || !result) {
      set_hit_mode(record, false);
      if (!from_open) {
        if (marked_at_start) {
          KsHits_RepaintList(record, 1, 0, 1);
        } else if (hits_before) {
          KsHits_RepaintList(record, 0, 1, 0);
        }
      }
    } else if (!from_open) {
      if (start >= 0 && hit_calls.enableHitBar != nullptr) {
        hit_calls.enableHitBar(window, field, start);
      }
      const bool image_records = on_image_pane(record) && field == record->idxRecord;
      KsHits_RepaintList(record, 1, image_records ? 0 : 1, 1);
    }
    if (result && !from_open && !on_index_or_volume(record)) {
      show_entry(record, 1, first);
      if (!on_image_pane(record) && record->recordPos == first) KsHits_RepaintList(record, 0, 1, 0);
    }

    if (from_open && result) {
      if (field == record->idxIndirect) {
        record->curTab = record->tabOfIndirect;
        record->indirectPos = record->indirectPos2 = first;
      } else {
        record->curTab = record->tabOfRecord;
        record->recordPos = record->recordPos2 = first;
      }
    }
    if (!stopped && !result) {
      const unsigned text =
          record->windowMode != kKsModeNameIndex && record->recordStyle == 3 ? kKsStringNoHitsRecords
                                                                             : kKsStringNoHits;
      if (AdbQuery_Mode(record->db) == kAdbModeFullText) {
        MsgBox_StringId(window, text, MB_OK | MB_ICONEXCLAMATION);
      } else if (MsgBox_StringId(window, text, MB_RETRYCANCEL | MB_ICONEXCLAMATION) != IDCANCEL) {
        answer = 0;
      }
    }
  });
  record->flags &= ~kFlagSearching;
  if (code != 0) ErrorLongJmp(code);
  return answer;
}

void KsHits_Step(KsViewRecord* record, int direction) {
  HWND window = record->hwnd;
  const std::int32_t pane = pane_of(record);
  const bool image = on_image_pane(record);
  std::int32_t field = -1;
  std::int32_t entry = -1;
  HWND list = list_of(record);
  if (pane == kKsPaneEntry || (pane == kKsPaneRecord && !image)) {
    if (list == nullptr) return;
    field = pane == kKsPaneEntry ? record->idxIndirect : record->idxRecord;
    entry = static_cast<std::int32_t>(SendMessage(list, kMsgListCurrent, 0, 0));
  } else if (image) {
    field = record->idxRecord;
    if (!(record->flags & kKsFlagRecordPosCurrent) && record->idxIndirect >= 0 &&
        record->indirectPos2 >= 0) {
      ArchCD_SyncRecordPos(record);
    }
    entry = record->recordPos2;
  } else {
    return;
  }
  const bool to_end = direction == -2 || direction == 2;
  int step = direction > 0 ? 1 : -1;
  if (to_end) {
    entry = -1;
    step = direction == -2 ? 1 : -1;
  }
  bool stopped = false;
  {
    SearchProgress progress(record);
    Progress_SetLogScale();
    Progress_SetRange(0, 100);
    Progress_SetTotal(AdbIndex_HitCount(record->db, field));
    for (;;) {
      int stop = 0;
      const std::int32_t hit = KsDb_NextHit(window, record->db, field, entry, step, &stop);
      if (stop || KsHits_CheckStop(record)) {
        stopped = true;
        break;
      }
      if (hit == -1 || hit == entry) break;
      entry = hit;
      if (!image) {
        empty_entry_field(record);
        if (SendMessage(list, kMsgShowEntry, 1, static_cast<LPARAM>(hit)) != 0) break;
      } else {
        const std::intptr_t shown =
            record->setHandler != nullptr ? record->setHandler(record, kMsgShowEntry, 1, hit) : 1;
        if (to_end || shown != 0) break;
      }
    }
    if (!stopped) Progress_Show(100, 100);
    Progress_SetLinearScale();
  }
  if (stopped && window != nullptr) SendMessage(window, WM_COMMAND, kKsCmdClearSearch, 0);
}

std::int32_t KsHits_FindKey(KsViewRecord* record, char* text, int field) {
  record->lookupStart = GetTickCount();
  record->flags &= ~kKsFlagLookupInterrupted;
  std::int32_t entry = -1;
  while (text[0] != 0 && entry < 0 && !(record->flags & kKsFlagLookupInterrupted)) {
    KsDb_Retry(record->hwnd, [&] {
      const int code = AdbIndex_FindKey(record->db, field, record->hwnd, text, 0, 1, &entry);
      // The viewer's poll stopped the lookup (a key was typed meanwhile): an answer.
      if (code == kAdbStopped) record->flags |= kKsFlagLookupInterrupted;
      return code == kAdbStopped ? kAdbOk : code;
    });
    if (entry < 0) text[std::strlen(text) - 1] = 0;
  }
  return (record->flags & kKsFlagLookupInterrupted) ? -1 : entry;
}

void KsHits_ClearSearch(KsViewRecord* record) {
  KsDb_BeginQuery(record->hwnd, record->db);
  set_hit_mode(record, false);
  const std::int32_t pane = pane_of(record);
  HWND list = list_of(record);
  if (on_image_pane(record)) {
    if (hit_calls.relayoutImagePage != nullptr) hit_calls.relayoutImagePage(record);
  } else if ((pane == kKsPaneEntry || pane == kKsPaneRecord) && list != nullptr &&
             hit_calls.relayoutList != nullptr) {
    hit_calls.relayoutList(list, 1);
    repaint_bar(record, list);
  }
  if (list != nullptr && GetDlgItem(record->hwnd, kEntryFieldId) == nullptr) {
    InvalidateRect(list, nullptr, TRUE);
    UpdateWindow(list);
  }
}
