// The index and entry pages: a title, the labels beside the tab's tool buttons and the index
// list, which the index list's set-up creates, lays out and destroys. On archive CDs the entry
// page hands the position over between the entry and record tabs as it is left.
#include <cstdio>
#include <cstdlib>

#include "app/kithseekcd/dialogs/ks_info.h"
#include "app/kithseekcd/engine/cd_open.h"
#include "app/kithseekcd/engine/cd_registry.h"
#include "app/kithseekcd/engine/ks_db.h"
#include "app/kithseekcd/indexlist/ks_index_list.h"
#include "app/kithseekcd/panes/archcd_page_parts.h"
#include "app/kithseekcd/panes/archcd_panes.h"
#include "app/kithseekcd/viewer/ks_hit_bar.h"
#include "app/kithseekcd/viewer/ks_layout.h"
#include "app/kithseekcd/viewer/ks_look.h"
#include "app/kithseekcd/viewer/ks_tabs.h"
#include "app/kithseekcd/viewer/ks_text.h"
#include "platform/win/dc.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"
#include "wrapper/dc_wrappers.h"
#include "wrapper/error.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

// The texts come in two families, A and B, chosen by the set_b flag that build_index and
// build_entry receive. The entry page has ids for set A alone; set B starts that page with empty
// labels.
constexpr unsigned kIndexTitleA = 8005, kIndexCaptionA = 8006;
constexpr unsigned kEntryTitleA = 8010, kFindOutA = 8011, kEntryLabelOwned = 8012;
constexpr unsigned kIndexTitleB = 8016, kIndexCaptionB = 8017, kIndexNoteB = 8018;

// ---- Index page ----

std::intptr_t leave_index(KsViewRecord* record, UINT, WPARAM, LPARAM) {
  Page_ClearHooks(record);
  KsIndex_DestroyControls(record);
  // These are the three fonts build_index makes for the page. A font added to its Page_MakeFonts
  // list needs its release here too.
  Page_DeleteFont(&record->titleFont);
  Page_DeleteFont(&record->listCaptionFont);
  Page_DeleteFont(&record->noteFont);
  return 0;
}

std::intptr_t index_proc_b(KsViewRecord* record, UINT message, WPARAM wparam, LPARAM lparam) {
  return Page_DefaultProc(record, message, wparam, lparam);
}

// Set A answers kKsMsgStatusTexts itself: a wparam of 0 clears the status text, and another value
// writes the index status at the place lparam gives. Set B leaves the message to the default
// handling.
std::intptr_t index_proc_a(KsViewRecord* record, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kKsMsgStatusTexts) {
    if (wparam == 0) {
      KsView_SetStatusText(record, 0, 0, "", 0);
    } else {
      KsView_SetStatusText(record, 1, static_cast<int>(lparam), String_Load(kKsStringIndexStatus),
                           0);
      // The entry page of set A writes the second part of an entry name with this same last
      // argument, so it is blanked here to keep an old name from standing beside the index status.
      KsView_SetStatusText(record, 1, static_cast<int>(lparam), "", 1);
    }
    return 0;
  }
  return Page_DefaultProc(record, message, wparam, lparam);
}

void paint_index_b(KsViewRecord* record, HDC dc) {
  Page_DrawTitle(record, dc);
  // Style 3 has no note: build_index leaves the text empty for it, and it is not drawn here
  // either. For the other styles the whole pane is the rectangle, which puts the note in the
  // pane's bottom left corner.
  if (record->recordStyle != 3) {
    const RECT& p = record->paneRect;
    KsText_DrawBottomLeft(KsLook::Of(record), dc, record->noteText, record->noteFont, p.left,
                          p.top, p.right, p.bottom);
  }
}

void paint_index_a(KsViewRecord* record, HDC dc) { Page_DrawTitle(record, dc); }

// Builds the index page for both sets. The steps run as a callback inside Page_Build, which also
// gets the leave hook. The result is 1 whatever Page_Build returns, whereas build_entry hands that
// value on.
int build_index(KsViewRecord* record, bool set_b) {
  Page_Build(record, leave_index, /*pass_on=*/true, [&] {
    if (!set_b) KsTabs_Layout(record);
    Page_SetText(record->titleText, String_Load(set_b ? kIndexTitleB : kIndexTitleA));
    Page_SetText(record->listCaption, String_Load(set_b ? kIndexCaptionB : kIndexCaptionA));
    if (set_b && record->recordStyle != 3) {
      // The note resource is a format whose only argument is the record title, so a changed text
      // must still fit exactly that one string.
      char title[kKsEntryTextSize] = {};
      KsView_RecordTitle(record, 0, title, sizeof title);
      Page_SetText(record->noteText, osprintf_string(String_Load(kIndexNoteB), title).c_str());
    } else if (set_b) {
      // The buffer belongs to the record, not the page, so a note from an earlier build would
      // otherwise stay in it.
      record->noteText[0] = 0;
    }
    Page_InstallHooks(record, leave_index, set_b ? index_proc_b : index_proc_a,
                      set_b ? paint_index_b : paint_index_a);
    const KsLookSection section = KsLook::Of(record).section(KsSectionKind::kIndex);
    Page_MakeFonts(record, {{&record->titleFont, section.titleFont},
                            {&record->listCaptionFont, section.captionFont},
                            {&record->noteFont, section.textFont}});
    KsIndex_Create(record);
    InvalidateRect(record->hwnd, &record->paneRect, FALSE);
  });
  return 1;
}

// ---- Entry page ----

// The position of the record tab taken from the entry's tag-20 line (its page number) when the
// line has text; false when it has none.
bool record_pos_from_entry(KsViewRecord* record) {
  // The line is read for the entry at indirectPos2. The number is taken from the start of the text
  // up to the first character that is no digit, so "12 ff" gives position 12, and recordPos and
  // recordPos2 are set together. A missing or empty line leaves both as they were.
  const char* text =
      KsDb_TemplateLineText(record, kKsTagPageNumber, record->idxIndirect, record->indirectPos2);
  if (text == nullptr || text[0] == 0) return false;
  record->recordPos = record->recordPos2 = static_cast<std::int32_t>(std::strtol(text, nullptr, 10));
  return true;
}

// Carries the position across a change between the entry and record tabs, in either direction. It
// relies on curTab already naming the tab being opened and prevTab the one being left. With
// kKsFlagJumpPositions set, the positions in the record are kept as they are.
void hand_over(KsViewRecord* record) {
  if (record->flags & kKsFlagJumpPositions) return;
  const bool to_record =
      record->curTab == record->tabOfRecord && record->prevTab == record->tabOfIndirect;
  // From entry to record the page number comes from the entry's own line, which needs a valid
  // index that has such lines. The result is not looked at: an entry without a number simply
  // leaves the record position unchanged.
  if (to_record && record->recordStyle != 3 && record->idxIndirect >= 0 &&
      KsDb_IndexHasLineTag(record, record->idxIndirect, kKsTagPageNumber)) {
    record_pos_from_entry(record);
    return;
  }
  const bool to_entry =
      record->curTab == record->tabOfIndirect && record->prevTab == record->tabOfRecord;
  if (!to_entry || record->idxVolume < 0 || record->recordPos2 < 0) return;
  // From record to entry takes two lookups: the record position gives a record number, and that
  // number gives the range of entries belonging to it. A negative number ends the hand-over with
  // the entry position untouched.
  const std::int32_t volume = KsDb_EntryRecordNo(record->hwnd, record->db, record->idxVolume,
                                                 record->idxRecord, record->recordPos2);
  if (volume < 0) return;
  int field = -1, flag = 0;
  std::int32_t first = -1, last = -1;
  KsDb_RecordRange(record->hwnd, record->db, record->idxVolume, volume, &field, &first, &last,
                   &flag);
  // The list goes to the first entry of the range: for entries 40 to 52 both positions become 40.
  // Since first starts at -1, a lookup that fills in nothing changes no position.
  if (first >= 0) record->indirectPos = record->indirectPos2 = first;
}

void leave_entry_common(KsViewRecord* record) {
  Page_ClearHooks(record);
  // Both sets share this list although a page need not have all four buttons; GetDlgItem returns
  // null for one that does not exist, and it is passed over.
  for (int id : {kKsFindOutButton, kKsOpenBookButton, kKsCopyButton, kKsEntryCopyButton}) {
    if (HWND button = GetDlgItem(record->hwnd, id)) DestroyWindow(button);
  }
  record->titleText[0] = 0;
  Page_DeleteFont(&record->titleFont);
  Page_DeleteFont(&record->labelFont);
  KsIndex_DestroyControls(record);
}

std::intptr_t leave_entry_a(KsViewRecord* record, UINT, WPARAM, LPARAM) {
  leave_entry_common(record);
  return 0;
}

std::intptr_t leave_entry_b(KsViewRecord* record, UINT, WPARAM, LPARAM) {
  leave_entry_common(record);
  // Called whenever the set B page is left, since hand_over itself sorts out which tab changes
  // matter. It needs only the record's fields and the database, so the controls may already be
  // gone.
  hand_over(record);
  return 0;
}

// The index number of the current tab, as the More About dialog is asked for it.
std::int32_t current_tab_index(const KsViewRecord* record) {
  const std::int16_t tab = record->curTab;
  if (tab == record->tabOfIndex) return record->idxName;
  if (tab == record->tabOfSearch) return record->idxSearch;
  if (tab == record->tabOfIndirect) return record->idxIndirect;
  if (tab == record->tabOfRecord) return record->idxRecord;
  return -1;
}

std::intptr_t entry_command(KsViewRecord* record, bool set_b, WPARAM wparam, LPARAM lparam) {
  const int id = LOWORD(wparam);
  // A high word of 0 means a button click or a menu choice; an accelerator key sends 1 and goes on
  // to Page_DefaultProc. The same happens when the page has no such button.
  if (HIWORD(wparam) == 0 && id == kKsFindOutButton &&
      GetDlgItem(record->hwnd, kKsFindOutButton) != nullptr) {
    HWND list = GetDlgItem(record->hwnd, kKsIndexList);
    const LRESULT entry = list != nullptr ? SendMessage(list, kKsMsgListCurrent, 0, 0) : -1;
    // More About for that entry of the current tab's index.
    KsMoreAbout_Show(record->hwnd, record, static_cast<std::int32_t>(entry),
                     current_tab_index(record));
    return 0;
  }
  if (set_b && HIWORD(wparam) == 0 && id == kKsEntryCopyButton) {
    // The mark of an earlier cancelled copy is cleared before the new copy starts.
    record->flags &= ~kKsFlagCopyCancelled;
    // Without an owner, advSearchPerson keeps its former value.
    if (record->owner != nullptr) {
      record->advSearchPerson = static_cast<std::int32_t>(record->owner->current_ind);
    }
    ArchCD_CopyListEntry(record);
    return 0;
  }
  return Page_DefaultProc(record, WM_COMMAND, wparam, lparam);
}

std::intptr_t entry_proc(KsViewRecord* record, bool set_b, UINT message, WPARAM wparam,
                         LPARAM lparam) {
  if (message == WM_COMMAND) return entry_command(record, set_b, wparam, lparam);
  if (message == kKsMsgEntryLabels) {
    if (!set_b) KsLayout_InvalidateFindOutLabel(record);
    KsLayout_InvalidateEntryLabel(record);
    return 0;
  }
  if (message == kKsMsgStatusTexts && !set_b) {
    if (wparam == 0) {
      KsView_SetStatusText(record, 0, 0, "", 0);
      return 0;
    }
    HWND list = GetDlgItem(record->hwnd, kKsIndexList);
    const auto entry =
        static_cast<std::int32_t>(list != nullptr ? SendMessage(list, kKsMsgListCurrent, 0, 0) : -1);
    char first[kKsEntryTextSize] = {};
    char second[kKsEntryTextSize] = {};
    // With no list or no current entry the value is negative and both buffers stay empty, so the
    // two calls below clear the old name instead of leaving it.
    if (entry >= 0) KsView_EntryNameParts(record, record->idxIndirect, entry, first, second);
    KsView_SetStatusText(record, 1, static_cast<int>(lparam), first, 0);
    KsView_SetStatusText(record, 1, static_cast<int>(lparam), second, 1);
    return 0;
  }
  return Page_DefaultProc(record, message, wparam, lparam);
}

std::intptr_t entry_proc_b(KsViewRecord* record, UINT message, WPARAM wparam, LPARAM lparam) {
  return entry_proc(record, true, message, wparam, lparam);
}

std::intptr_t entry_proc_a(KsViewRecord* record, UINT message, WPARAM wparam, LPARAM lparam) {
  return entry_proc(record, false, message, wparam, lparam);
}

// The frame is painted when the index list has a link or hit mode is on. The list is tested for
// null first, so a paint without a list depends on hit mode alone.
bool pane_frame_wanted(KsViewRecord* record) {
  HWND list = GetDlgItem(record->hwnd, kKsIndexList);
  return (list != nullptr && KsIndex_HasLink(list)) || (record->flags & kKsFlagHitMode);
}

// This page serves the entry tab and other tabs too, so the labels depend on the tab. The copy
// label belongs to the entry tab; the entry label is also drawn on the others unless the style is
// 3. The find-out label follows its button.
void paint_entry_b(KsViewRecord* record, HDC dc) {
  Page_DrawTitle(record, dc);
  const bool entry_tab = record->curTab == record->tabOfIndirect;
  if (GetDlgItem(record->hwnd, kKsFindOutButton) != nullptr) {
    KsText_DrawFindOutLabel(record, dc, record->findOutLabel, record->labelFont);
  }
  if (entry_tab) KsText_DrawCopyLabel(record, dc, record->copyLabel, record->labelFont);
  if (entry_tab || record->recordStyle != 3) {
    KsText_DrawEntryLabel(record, dc, record->entryLabel, record->labelFont);
  }
  if (pane_frame_wanted(record)) KsPane_PaintFrame(record, dc);
}

void paint_entry_a(KsViewRecord* record, HDC dc) {
  ArchPage_DrawOwnerLabels(record, dc);
  if (pane_frame_wanted(record)) KsPane_PaintFrame(record, dc);
}

// The entry page's fonts by tab and style.
KsSectionKind entry_section(const KsViewRecord* record, bool set_b) {
  if (!set_b) return KsSectionKind::kVolume;
  if (record->curTab == record->tabOfIndirect) return KsSectionKind::kEntry;
  return record->recordStyle == 3 ? KsSectionKind::kRecordPlain : KsSectionKind::kRecordList;
}

int build_entry(KsViewRecord* record, bool set_b) {
  // The same hook goes to Page_Build and to Page_InstallHooks, so both must get the one that
  // matches the set: only leave_entry_b hands the position over.
  KsPaneHook leave = set_b ? leave_entry_b : leave_entry_a;
  return Page_Build(record, leave, /*pass_on=*/false, [&] {
    if (set_b) {
      record->titleText[0] = 0;
      Page_InstallHooks(record, leave, entry_proc_b, paint_entry_b);
      KsLayout_CreateToolButtons(record);
      // A zero first character makes each label an empty string, so no text of an earlier page is
      // drawn before new text is set.
      record->findOutLabel[0] = record->copyLabel[0] = record->entryLabel[0] = 0;
    } else {
      KsTabs_Layout(record);
      KsLayout_CreateToolButtons(record);
      Page_InstallHooks(record, leave, entry_proc_a, paint_entry_a);
      Page_SetText(record->findOutLabel, String_Load(kFindOutA));
      Page_SetText(record->entryLabel, String_Load(kEntryLabelOwned));
      Page_SetText(record->titleText, String_Load(kEntryTitleA));
    }
    const KsLookSection section = KsLook::Of(record).section(entry_section(record, set_b));
    Page_MakeFonts(record, {{&record->titleFont, section.titleFont},
                            {&record->labelFont, section.labelFont}});
    KsIndex_Create(record);
    InvalidateRect(record->hwnd, &record->paneRect, FALSE);
  });
}

}  // namespace

// The number kKsOwnedPair stands for two CDs numbered directly after it: knowing either one is
// enough to own the pair. The rule runs one way, as a known pair does not by itself make its two
// members owned here.
bool ArchCD_IsOwnedCd(const KsViewRecord* record, std::uint32_t product) {
  if (ArchCD_IsKnownCd(record, product)) return true;
  return product == kKsOwnedPair &&
         (ArchCD_IsKnownCd(record, kKsOwnedPair + 1) || ArchCD_IsKnownCd(record, kKsOwnedPair + 2));
}

void ArchPage_DrawOwnerLabels(KsViewRecord* record, HDC dc) {
  Page_DrawTitle(record, dc);
  KsText_DrawFindOutLabel(record, dc, record->findOutLabel, record->labelFont);
  // The product is held as text; atoi gives 0 when it does not begin with a number. An owned CD
  // shows entryLabel, which build_entry loads for set A, and any other shows entryNote.
  const bool owned =
      ArchCD_IsOwnedCd(record, static_cast<std::uint32_t>(std::atoi(record->cdProduct)));
  KsText_DrawEntryLabel(record, dc, owned ? record->entryLabel : record->entryNote,
                        record->labelFont);
}

int ArchPage_BuildIndexA(KsViewRecord* record) { return build_index(record, false); }
int ArchPage_BuildIndexB(KsViewRecord* record) { return build_index(record, true); }
int ArchPage_BuildEntryA(KsViewRecord* record) { return build_entry(record, false); }
int ArchPage_BuildEntryB(KsViewRecord* record) { return build_entry(record, true); }
