// Opening the viewer on a CD and closing it: each time the viewer shows a CD (created, the CD
// swapped, a jump to another CD and back) the viewer is rebuilt on it, and the position on the CD
// shown before is written to the CD registry first, so that the registry always holds the last
// tab and positions of every CD.
#include <cstdio>
#include <string>

#include "app/archivedb/archive_db.h"
#include "app/kithseekcd/engine/cd_identity.h"
#include "app/kithseekcd/engine/cd_open.h"
#include "app/kithseekcd/engine/cd_registry.h"
#include "app/kithseekcd/engine/ks_db.h"
#include "app/kithseekcd/engine/ks_id_set.h"
#include "app/kithseekcd/viewer/archcd_window.h"
#include "app/kithseekcd/viewer/ks_about.h"
#include "app/kithseekcd/viewer/ks_frame.h"
#include "app/kithseekcd/viewer/ks_layout.h"
#include "app/kithseekcd/viewer/ks_look.h"
#include "app/kithseekcd/viewer/ks_pane_calls.h"
#include "app/kithseekcd/viewer/ks_tabs.h"
#include "app/records/ind_record.h"
#include "app/shell/bars/tool_bar.h"
#include "app/shell/frame/frame_state.h"
#include "app/textviewer/text_viewer.h"
#include "platform/win/cursor.h"
#include "platform/win/dc.h"
#include "platform/win/drives.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"
#include "wrapper/bitmaps.h"
#include "wrapper/cursor_stack.h"
#include "wrapper/error.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"
#include "wrapper/window_wrappers.h"

namespace {

constexpr int kItemFirstLevelCaption = 153;  // 153 to 156
constexpr int kItemGoToLevels = 163;
constexpr int kItemGoToEnabled = 164;
constexpr std::uint32_t kLastNumberedCd = 9899;  // CDs above are name-index CDs, whatever they say
constexpr int kCmdGoTo = 130;
constexpr char kSetFile[] = "VU.INI";
constexpr char kTermsFile[] = "LICENSE.DOC";
constexpr unsigned kStringTermsCaption = 1616;
constexpr std::uint32_t kTermsColumns = 74;

KsPaneSetCalls pane_set_calls;

HWND tool_bar(const KsViewRecord* record) {
  return record->owner != nullptr ? record->owner->tool_bar : nullptr;
}

// Every set that holds storage is released, whichever tab is current: marks made on the image
// page and then left for another tab (or the other way round) would otherwise stay allocated.
void release_marks(KsViewRecord* record) {
  for (KsIdSet& set : record->markSets) {
    if (KsIdSet_IsLive(&set)) KsIdSet_Release(&set);
  }
}

// What the last CD's design gave the pane (its hit icon and title font) goes before the next
// CD's design gives them again.
void free_title(KsViewRecord* record) {
  if (record->hitIcon != nullptr) Bitmap_Delete(&record->hitIcon);
  if (record->windowTitleFont != nullptr) DeleteObject(record->windowTitleFont);
  record->windowTitleFont = nullptr;
}

std::int32_t record_style(KsViewRecord* record) {
  if (record->windowMode == kKsModeNameIndex || record->idxRecord == -1) return 0;
  const int style = AdbIndex_FieldPerRecord(record->db, record->idxRecord);
  return style >= 1 && style <= 4 ? style : 0;
}

// A number item of the CD; a CD without the item answers 0, only a failed read is retried.
std::uint32_t read_item(KsViewRecord* record, int item) {
  std::uint32_t value = 0;
  KsDb_Retry(record->hwnd, [&] {
    const int code = Adb_GetFieldNumber(record->db, item, &value);
    if (code != kAdbOk) value = 0;
    return code == kAdbNoItem ? kAdbOk : code;
  });
  return value;
}

void show_terms(KsViewRecord* record) {
  std::string path = KsCd_FindFile(record->cdPath, kTermsFile);
  if (path.empty()) path = native_path(std::string(record->cdPath) + kTermsFile);
  const std::string caption = osprintf_string(String_Load(kStringTermsCaption), kTermsFile);
  TextFile_Load(record->hwnd, caption.c_str(), path.c_str(), kTermsColumns, 0);
}

// The open's steps 2.3 to 2.16 of one pass: false when the user asked to try the requested CD
// again.
bool reopen_pass(KsViewRecord* record, std::uint32_t old_mode, bool* restored) {
  record->flags |= kKsFlagBusy;
  if (record->pageLeave != nullptr) record->pageLeave(record, 0, 0, 0);
  if (record->setTeardown != nullptr) record->setTeardown(record, 0, 0, 0);
  record->pageLeave = record->setTeardown = nullptr;
  if (old_mode != kKsModeNoCd) ArchCD_SavePosition(record);
  release_marks(record);
  if (record->db != nullptr) {
    AdbIndex_Close(&record->db);
    record->dbOpen = 0;
    record->cdMissing = 1;
  }
  ArchCD_OpenIndex(record);
  record->cdMissing = 0;

  record->flags &= ~(kKsFlagLookupInterrupted | kKsFlagRecordPosCurrent);
  record->indirectPos = record->indirectPos2 = record->recordPos = record->recordPos2 = -1;
  record->idxName = record->idxSearch = record->idxIndirect = record->idxRecord =
      record->idxVolume = -1;
  record->tabOfIndex = record->tabOfSearch = record->tabOfIndirect = record->tabOfRecord = -1;
  record->prevTab = record->listSel1 = record->listSel2 = -1;
  record->listItem2 = record->indexPos = -1;
  record->recreate = 0;
  if (!KsCd_FindFile(record->cdPath, kSetFile).empty()) {
    record->flags |= kKsFlagHasVuIni;
  } else {
    record->flags &= ~kKsFlagHasVuIni;
  }
  if (old_mode != kKsModeNoCd) ArchCD_FreeKnownCds(record);
  ArchCD_LoadKnownCds(record);
  if (record->cdNumber > kLastNumberedCd) record->windowMode = kKsModeNameIndex;

  KsView_InitMarkSets(record);
  ArchCD_ClassifyFields(record);
  KsTabs_Build(record);
  ArchCD_ReadGoToItems(record);

  free_title(record);
  ArchCDDesign_Apply(record, old_mode != kKsModeNoCd);
  if (record->palette != nullptr) Window_RealizePalette(record->hwnd, record->palette, FALSE);
  record->recordStyle = record_style(record);

  int cancelled = 0;
  if (record->navRequest.cdNumber != 0 && ArchCD_CheckRequestedCd(record, &cancelled) == 0) {
    return false;
  }
  *restored = ArchCD_RestorePosition(record, (record->flags & kKsFlagGoToRequested) ? 1 : 0) != 0;
  if (cancelled && record->indirectPos2 == -1) record->indirectPos = record->indirectPos2 = 0;
  if (record->owner != nullptr && record->owner->file != nullptr &&
      Ind_InUseCount(record->owner->file) != 0) {
    Tbar_EnableAll(tool_bar(record), 1);
  }
  return true;
}

}  // namespace

void ArchCD_SetPaneSetCalls(const KsPaneSetCalls& calls) { pane_set_calls = calls; }
const KsPaneSetCalls& ArchCD_PaneSetCalls() { return pane_set_calls; }

HWND ArchCD_CreateSearchButton(KsViewRecord* record) {
  if ((record->flags & kKsFlagHasVuIni) && record->cdNumber <= kLastNumberedCd) return nullptr;
  const RECT& p = record->paneRect;
  return KsLayout_CreateSearchButton(record, p.left, p.top, p.right, p.bottom, kKsSearchButton);
}

void ArchCD_SavePosition(KsViewRecord* record) {
  const std::int16_t tab = record->curTab;
  std::int32_t first = record->indexPos;
  std::int32_t second = 0;
  if (tab == record->tabOfIndirect) {
    first = record->indirectPos;
    second = record->indirectPos2;
  } else if (tab == record->tabOfSearch) {
    first = record->listSel1;
    second = record->listSel2;
  } else if (tab == record->tabOfRecord) {
    first = record->recordPos;
    second = record->recordPos2;
  }
  KsCd_SavePosition(record->cdNumber, tab, first, second, record->cdEdition);
}

void ArchCD_ClassifyFields(KsViewRecord* record) {
  record->idxName = record->idxSearch = record->idxIndirect = record->idxRecord =
      record->idxVolume = -1;
  const int count = AdbIndex_FieldCount(record->db);
  for (int field = 0; field < count; ++field) {
    switch (AdbIndex_FieldKind(record->db, field)) {
      case kAdbFieldVolume:
        record->idxVolume = field;
        break;
      case kAdbFieldName:
        record->idxName = field;
        break;
      case kAdbFieldRecord:
      case kAdbFieldRecord2:
        record->idxRecord = field;
        break;
      case kAdbFieldIndirect:
        record->idxIndirect = field;
        break;
      case kAdbFieldFullText:
        record->idxSearch = field;
        break;
      default:
        break;
    }
  }
  if (record->windowMode == kKsModeArchive && record->idxIndirect != -1 &&
      record->idxRecord == -1) {
    record->idxRecord = record->idxIndirect;
    record->idxIndirect = -1;
  }
}

void ArchCD_ReadGoToItems(KsViewRecord* record) {
  record->goToLevels = static_cast<std::uint16_t>(read_item(record, kItemGoToLevels));
  record->goToEnabled = static_cast<std::uint16_t>(read_item(record, kItemGoToEnabled));
  // The names of the volume levels, which the Go To dialog and the volume page show; a CD
  // without volumes has none, and an item the CD lacks reads as empty.
  for (int k = 0; k < 4; ++k) {
    char* caption = record->levelCaptions[k];
    caption[0] = 0;
    if (record->idxVolume < 0) continue;
    if (Adb_GetFieldString(record->db, kItemFirstLevelCaption + k, caption,
                           sizeof record->levelCaptions[k]) != kAdbOk) {
      caption[0] = 0;
    }
    caption[sizeof record->levelCaptions[k] - 1] = 0;
  }
}

void ArchCD_CurrentRecord(KsViewRecord* record, std::int32_t* field, std::int32_t* entry) {
  if (record->flags & kKsFlagRecordPosCurrent) {
    *field = record->idxRecord;
    *entry = record->recordPos2;
  } else {
    *field = record->idxIndirect;
    *entry = record->indirectPos2;
  }
  if (record->pendingPage != -1) {
    *field = record->idxRecord;
    std::int32_t first = -1;
    KsDb_Retry(record->hwnd, [&] {
      return AdbIndex_PageFirstEntry(record->db, record->idxRecord, record->pendingPage, &first);
    });
    record->recordPos2 = first;
    *entry = first;
    record->pendingPage = -1;
  }
}

void ArchCD_UpdateNextCmd(KsViewRecord* record) {
  HWND bar = tool_bar(record);
  Tbar_EnableButton(bar, kKsCmdBack, 1);
  const bool shown = (record->flags & kKsFlagHasVuIni) ? KsLook_CurrentPane(record) != kKsPaneVolume
                                                       : record->pathDepth != 0;
  Tbar_ShowButton(bar, kKsCmdBack, shown ? 1 : 0);
}

LRESULT ArchCD_Open(HWND window) {
  KsViewRecord* record = ArchCD_RecordOf(window);
  if (record == nullptr) return 0;
  Cursor_Set(Cursor_Load(nullptr, IDC_WAIT));
  LRESULT installed = 0;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    bool restored = true;
    for (;;) {
      const std::uint32_t old_mode = record->windowMode;
      if (old_mode != kKsModeNoCd && record->recreate == 0) {
        record->flags |= kKsFlagReopen;
      } else {
        record->flags &= ~kKsFlagReopen;
      }
      if (record->recreate != 0) break;
      if (reopen_pass(record, old_mode, &restored)) break;
    }
    record->flags &= ~(kKsFlagBusy | kKsFlagReopen);
    const KsPaneSetCalls& sets = pane_set_calls;
    if (record->windowMode == kKsModeNameIndex && sets.installA != nullptr) {
      installed = sets.installA(record);
    } else if (record->windowMode == kKsModeArchive && sets.installB != nullptr) {
      installed = sets.installB(record);
    }
    Tbar_EnableButton(tool_bar(record), kCmdGoTo,
                      record->windowMode == kKsModeArchive && KsView_GoToOffered(record) ? 1 : 0);
    ArchCD_UpdateNextCmd(record);
    KsTabs_Layout(record);
    InvalidateRect(window, nullptr, FALSE);
    if (record->recreate != 0) {
      record->recreate = 0;
    } else {
      KsCd_ShowAbout(window, record->cdPath);
    }
    record->flags &= ~kKsFlagGoToRequested;
    Cursor_Restore();
    if (!restored) show_terms(record);
  });
  if (code != 0) {
    // The error frame has put the cursor back; the viewer stays without panes until next open.
    record->flags &= ~(kKsFlagReopen | kKsFlagBusy);
    ErrorLongJmp(code);
  }
  return installed;
}

void ArchCD_Close(KsViewRecord* record) {
  if (record->db != nullptr) AdbIndex_Close(&record->db);
  record->dbOpen = 0;
  if (record->windowMode != kKsModeNoCd) ArchCD_SavePosition(record);
  ArchCD_FreeKnownCds(record);
  KsSplash_FreeBitmaps(record);
  free_title(record);
  if (record->tabFont != nullptr) DeleteObject(record->tabFont);
  record->tabFont = nullptr;
  if (record->windowTitleFont != nullptr) DeleteObject(record->windowTitleFont);
  record->windowTitleFont = nullptr;
  AdbText_Free(&record->fmtText2);
  AdbText_Free(&record->fmtText1);
  for (HFONT& font : record->fonts) {
    if (font != nullptr) DeleteObject(font);
    font = nullptr;
  }
  release_marks(record);
  // A CD opened again starts from its registry and loads its design afresh.
  record->lookNumber = -1;
  record->windowMode = kKsModeNoCd;
}
