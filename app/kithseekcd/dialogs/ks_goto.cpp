#include "app/kithseekcd/dialogs/ks_goto.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>

#include "app/archivedb/adb_format.h"
#include "app/kithseekcd/dialogs/ks_dialog_texts.h"
#include "app/kithseekcd/engine/cd_open.h"
#include "app/kithseekcd/engine/ks_db.h"
#include "app/kithseekcd/engine/ks_view_record.h"
#include "app/kithseekcd/indexlist/ks_index_list.h"
#include "app/kithseekcd/viewer/ks_look.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/list_box.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/message_boxes.h"

namespace {

constexpr int kItemTitle = 1;
constexpr int kTitleChars = 256;
constexpr UINT kMsgRecordPosChanged = 2027;

// The children of a volume record the level lists show, in order: those whose pages lie in the
// name index's field are not volumes of the archive and stay out, as do missing ones. The walk
// ends at the first child that is missing or unreadable, or that came before (a damaged tree
// with a loop or a count past its children), so a list never loops. `visit` answers false to
// stop early.
template <typename Visit>
void walk_listed_children(KsViewRecord* record, std::int32_t parent, Visit&& visit) {
  if (parent < 0) return;
  HWND window = record->hwnd;
  std::int32_t count = 0;
  if (KsDb_Checked(window, AdbIndex_TrCount(record->db, record->idxVolume, parent, &count)) !=
      kAdbOk) {
    return;
  }
  std::unordered_set<std::int32_t> seen{parent};
  for (std::int32_t i = 0; i < count; ++i) {
    std::int32_t child = -1;
    const int code =
        KsDb_Checked(window, AdbIndex_TrFirst(record->db, record->idxVolume, parent, 0, i, &child));
    if (code != kAdbOk || child < 0 || !seen.insert(child).second) return;
    int field = -1, flag = 0;
    std::int32_t first = -1, last = -1;
    KsDb_RecordRange(window, record->db, record->idxVolume, child, &field, &first, &last, &flag);
    if (flag != 0 && field == record->idxName) continue;
    if (!visit(child)) return;
  }
}

KsGoToRecord* data_of(HWND dialog) { return KsDlg_Record<KsGoToRecord>(dialog); }

int list_selection(HWND dialog, int list_id) {
  return static_cast<int>(SendDlgItemMessage(dialog, list_id, LB_GETCURSEL, 0, 0));
}

// Whether a typed page number is a number that cannot be a page: more digits than 32 bits hold.
bool beyond_32_bits(const char* text) {
  while (*text == ' ') ++text;
  std::size_t digits = 0;
  unsigned long long value = 0;
  for (; text[digits] >= '0' && text[digits] <= '9'; ++digits) {
    value = value * 10 + static_cast<unsigned>(text[digits] - '0');
    if (value > 0xFFFFFFFFull) return true;
  }
  return false;
}

// A level's name from the CD, shown as it stands: its ampersands are doubled, so that none is
// taken for the caption's accelerator.
void set_caption(HWND dialog, int control, const char* text) {
  if (text[0] == 0) return;
  std::string shown;
  for (const char* c = text; *c != 0; ++c) shown += *c == '&' ? "&&" : std::string(1, *c);
  SetDlgItemText(dialog, control, shown.c_str());
}

void refill_second(HWND dialog, KsGoToRecord* data) {
  KsViewRecord* record = data->viewer;
  SendDlgItemMessage(dialog, kKsGoToList2, LB_RESETCONTENT, 0, 0);
  const std::int32_t section =
      KsGoTo_LevelRecord(dialog, record, list_selection(dialog, kKsGoToList1), data->parent);
  KsGoTo_FillLevel(dialog, record, kKsGoToList2, section, -1);
  SendDlgItemMessage(dialog, kKsGoToList2, LB_SETCURSEL, 0, 0);
}

void accept(HWND dialog, KsGoToRecord* data) {
  KsViewRecord* record = data->viewer;
  const bool two = record->goToLevels == 2;
  const std::int32_t first =
      KsGoTo_LevelRecord(dialog, record, list_selection(dialog, kKsGoToList1), data->parent);
  const std::int32_t second =
      two ? KsGoTo_LevelRecord(dialog, record, list_selection(dialog, kKsGoToList2), first) : -1;
  char text[kKsGoToPageChars + 1] = {};
  GetDlgItemText(dialog, kKsGoToPage, text, sizeof text);
  int field = *data->field;
  std::int32_t entry = -1;
  // Without a chosen volume or chapter the page would be sought in the whole field.
  const bool chosen = two ? second >= 0 : first >= 0;
  if (chosen && !beyond_32_bits(text)) {
    entry = KsDb_SeekEntryText(record->hwnd, record->db, first, second, text, &field);
  }
  if (entry < 0) {
    MsgBox_StringId(dialog, kKsStringNoSuchPage, MB_OK | MB_ICONSTOP);
    SetFocus(GetDlgItem(dialog, kKsGoToPage));
    return;
  }
  *data->entry = entry;
  *data->field = field;
  Dialog_End(dialog, 1);
}

}  // namespace

int KsGoTo_FillLevel(HWND dialog, KsViewRecord* record, int list_id, std::int32_t parent_record,
                     std::int32_t select_record) {
  HWND list = GetDlgItem(dialog, list_id);
  int selected = -1;
  walk_listed_children(record, parent_record, [&](std::int32_t child) {
    char title[kTitleChars + 1] = {};
    KsDb_RecordItemText(record->hwnd, record->db, record->idxVolume, child, kItemTitle, title,
                        sizeof title);
    const auto at =
        static_cast<int>(SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(title)));
    if (child == select_record) selected = at;
    return true;
  });
  return selected;
}

std::int32_t KsGoTo_LevelRecord(HWND, KsViewRecord* record, int list_index,
                                std::int32_t parent_record) {
  if (list_index < 0) return -1;
  std::int32_t found = -1;
  int at = 0;
  walk_listed_children(record, parent_record, [&](std::int32_t child) {
    if (at++ != list_index) return true;
    found = child;
    return false;
  });
  return found;
}

void KsGoTo_Init(HWND dialog, KsGoToRecord* data) {
  KsViewRecord* record = data->viewer;
  const bool two = record->goToLevels == 2;
  set_caption(dialog, kKsGoToCaption1, record->levelCaptions[0]);
  if (two) set_caption(dialog, kKsGoToCaption2, record->levelCaptions[2]);
  const std::int32_t field = *data->field;
  const std::int32_t entry = *data->entry;
  std::int32_t volume = -1, parent = -1;
  if (entry >= 0) {
    volume = KsDb_EntryRecordNo(record->hwnd, record->db, record->idxVolume, field, entry);
    if (volume >= 0)
      parent = KsDb_TrFirst(record->hwnd, record->db, record->idxVolume, volume, 1, 0);
  }
  data->parent = KsDb_FieldGroup(record->hwnd, record->db, field, 0);
  // One level lists the volumes themselves, so the start's own volume is the one chosen; two
  // levels list its section first and the volume among the section's chapters.
  const int first =
      KsGoTo_FillLevel(dialog, record, kKsGoToList1, data->parent, two ? parent : volume);
  SendDlgItemMessage(dialog, kKsGoToList1, LB_SETCURSEL, static_cast<WPARAM>(first), 0);
  if (two) {
    const int second = KsGoTo_FillLevel(dialog, record, kKsGoToList2, parent, volume);
    SendDlgItemMessage(dialog, kKsGoToList2, LB_SETCURSEL, static_cast<WPARAM>(second), 0);
  }
  SendDlgItemMessage(dialog, kKsGoToPage, EM_LIMITTEXT, kKsGoToPageChars, 0);
  char number[kKsGoToPageChars + 1] = {};
  if (entry >= 0) {
    KsDb_EntryNumberText(record->hwnd, record->db, field, entry, number, sizeof number);
  }
  SetDlgItemText(dialog, kKsGoToPage, number);
}

void KsGoTo_Command(HWND dialog, KsGoToRecord* data, WPARAM wparam) {
  switch (LOWORD(wparam)) {
    case kKsGoToList1:
      if (HIWORD(wparam) == LBN_SELCHANGE && data->viewer->goToLevels == 2)
        refill_second(dialog, data);
      return;
    case IDOK:
      accept(dialog, data);
      return;
    case IDCANCEL:
      Dialog_End(dialog, 0);
      return;
    default:
      return;
  }
}

LRESULT KsGoTo_DlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    KsGoTo_Init(dialog, GvxDlg_BindRecord<KsGoToRecord>(dialog, lparam, kKsGoToTag));
    return 1;
  }
  if (message == WM_COMMAND) {
    KsGoTo_Command(dialog, data_of(dialog), wparam);
    return 0;
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

int KsGoTo_Run(HWND window, KsViewRecord* record, std::int32_t* field_in_out,
               std::int32_t* entry_in_out) {
  if (!KsView_GoToOffered(record)) return 0;
  KsGoToRecord data;
  data.viewer = data.viewer2 = record;
  data.field = field_in_out;
  data.entry = entry_in_out;
  const char* name = record->goToLevels == 2 ? kKsGoToTemplate2 : kKsGoToTemplate;
  return GvxDlg_Box(name, window, KsGoTo_DlgProc, nullptr, reinterpret_cast<LPARAM>(&data)) == 1
             ? 1
             : 0;
}

void KsView_GoTo(KsViewRecord* record) {
  if (record == nullptr || record->db == nullptr || !KsView_GoToOffered(record)) return;
  const std::int32_t pane = KsLook_CurrentPane(record);
  const bool images = pane == kKsPaneRecord && record->recordStyle == kAdbStylePageImages;
  std::int32_t field = record->idxRecord;
  std::int32_t entry = record->recordPos2;
  std::int32_t remembered = entry;
  if (pane == kKsPaneEntry || (pane == kKsPaneRecord && !images)) {
    HWND list = GetDlgItem(record->hwnd, kKsIndexList);
    entry = list != nullptr ? static_cast<std::int32_t>(SendMessage(list, kKsMsgCurrentEntry, 0, 0))
                            : -1;
    field = pane == kKsPaneEntry ? record->idxIndirect : record->idxRecord;
    // An entry that names its page (its tag-20 line) starts from that page of the records.
    if (record->recordStyle != 3 && entry >= 0 &&
        KsDb_IndexHasLineTag(record, field, kKsTagPageNumber)) {
      const char* text = KsDb_TemplateLineText(record, kKsTagPageNumber, field, entry);
      if (text != nullptr && text[0] != 0) {
        entry = static_cast<std::int32_t>(std::strtol(text, nullptr, 10));
        field = record->idxRecord;
      }
    }
    remembered = -1;
  }
  if (KsGoTo_Run(record->hwnd, record, &field, &entry) == 0) return;
  if (pane != kKsPaneIndex && pane != kKsPaneVolume && entry == remembered) return;
  std::int16_t target = -1;
  if (field == record->idxName) {
    target = record->tabOfIndex;
    record->indexPos = entry;
  } else if (field == record->idxIndirect) {
    // A list of several lines an entry keeps its top and its current entry apart: the chosen
    // page becomes both, so that what the user acts on next is the page landed on.
    target = record->tabOfIndirect;
    record->indirectPos = record->indirectPos2 = entry;
  } else if (field == record->idxRecord) {
    target = record->tabOfRecord;
    record->recordPos = record->recordPos2 = entry;
    record->flags |= kKsFlagRecordPosCurrent;
  }
  if (target < 0) return;
  const bool to_images =
      target == record->tabOfRecord && record->recordStyle == kAdbStylePageImages;
  if (target == record->curTab) {
    if (to_images) {
      PostMessage(record->hwnd, kMsgRecordPosChanged, 0, 0);
    } else if (HWND list = GetDlgItem(record->hwnd, kKsIndexList)) {
      PostMessage(list, kKsMsgGoToEntry, 1, entry);
    }
    return;
  }
  record->flags |= kKsFlagJumpPositions;
  record->curTab = target;
  if (record->setRefresh != nullptr) record->setRefresh(record, 0, 0, 0);
}
