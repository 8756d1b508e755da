#include "app/reports/batch/batch_print.h"

#include "app/names/style_access.h"
#include "app/records/family_links.h"
#include "app/records/ind_group.h"
#include "app/records/ind_record.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/search_context.h"
#include "app/sources/finddlg/find_dialog.h"
#include "app/sources/finddlg/ind_include.h"
#include "app/store/style_keys.h"
#include "app/views/print/print_job.h"
#include "app/views/window/view_state.h"
#include "app/views/window/view_window.h"
#include "platform/win/dialog.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

// Asks the running batch to stop before its next item; kept until the next start or restore.
bool g_batch_stop = false;

// The page numbering of the batch print dialog (item 113 of the view's settings).
constexpr StyleKey kKeyBatchNumbering = 113 * 2048;

FamilyFile* batch_file(const ViewState* v) {
  return v->owner != nullptr ? v->owner->file : nullptr;
}

HWND frame_of_view(const ViewState* v) { return v->owner != nullptr ? v->owner->owner : nullptr; }

// Makes an individual and marriage current and lets the view follow. A view that does not take
// the new individual from 2027 by itself (it does not answer it as the one it selects) is built
// anew, so that every view that prints prints each item's own content.
void make_current(ViewState* v, std::uint32_t individual, std::uint32_t marriage) {
  v->owner->current_ind = individual;
  v->owner->current_mrg = marriage;
  SendMessage(v->hwnd, kMsgViewIndChanged, 0, 0);
  const auto shown = static_cast<std::uint32_t>(SendMessage(v->hwnd, kMsgViewSelectedInd, 0, 0));
  if (shown != individual) View_Rebuild(v);
}

// A view whose current record is a marriage (a family's sheet) prints one item per couple.
bool keyed_by_marriage(ViewState* v) { return SendMessage(v->hwnd, kMsgViewOnMarriage, 0, 0) != 0; }

int print_item(ViewState* v, PRINTDLG* pd, PrintBatchRecord* r) {
  HWND owner = frame_of_view(v);
  const int result = Print_Job(v, owner, pd, false, nullptr);
  if (result >= 0) ++r->items;
  return result;
}

}  // namespace

int BatchPrint_Start(ViewState* v) {
  g_batch_stop = false;
  FamilyFile* file = batch_file(v);
  PrintBatchRecord* r = v->owner != nullptr ? v->owner->batch : nullptr;
  // A view without settings, a document or a file has no list to print.
  if (file == nullptr || r == nullptr || v->styleSet == 0) return 0;
  HWND frame = frame_of_view(v);
  SearchContext* search = nullptr;
  if (frame != nullptr) Frame_GetSearchContext(frame, &search);
  // The include dialog's find buttons search through the document's find context.
  if (search != nullptr) FindDlg_Open(search, frame, file, kFindClose, kFindKindNone);
  // The included list, and so the order the batch prints in, is the one the view's settings
  // sort the group by; "Sort order..." changes it there.
  const std::uint16_t chosen = IndIncDlg_RunForSettings(v->hwnd, v->owner, v->styleSet,
                                                        v->styleSetIndex, search, kGroupCommon, 1, 1);
  if (chosen == 0) {
    v->owner->batch_printing = 0;
    return 0;
  }
  *r = PrintBatchRecord{};
  r->savedInd = v->owner->current_ind;
  r->savedMrg = v->owner->current_mrg;
  r->savedFooter = v->showFootnote;
  r->group = kGroupCommon;
  r->groupFlag = Group_FlagCode(kGroupCommon);
  SendMessage(v->hwnd, kMsgViewBatchStart, 0, 0);
  // Each item's 2027 lays the view out; the first paint has nothing left to finish.
  v->repaintPending = 0;
  return chosen;
}

int BatchPrint_SelectItem(ViewState* v, PRINTDLG* pd) {
  PrintBatchRecord* r = Print_Batch(v);
  FamilyFile* file = batch_file(v);
  if (r == nullptr || file == nullptr) return 0;
  r->numbering = Style_GetValue(file, v->styleSet, 0, 0, kKeyBatchNumbering);
  v->showFootnote = r->numbering != 0 ? 1 : 0;
  const std::uint32_t size = Group_GetCount(file, r->group);
  const bool by_marriage = keyed_by_marriage(v);
  int result = 0;
  for (std::uint32_t i = 0; i < size && result >= 0; ++i) {
    const std::uint32_t member = Group_GetAt(file, r->group, i, nullptr);
    // A member deleted since it was chosen has nothing to print.
    if (member == 0 || !Ind_IsLive(file, member)) continue;
    if (g_batch_stop) break;
    if (!by_marriage) {
      make_current(v, member, Ind_GetPreferredMarriage(file, member));
      result = print_item(v, pd, r);
      continue;
    }
    // Each couple once: from the husband's side when both partners are listed.
    const std::uint32_t count = Ind_GetMarriageCount(file, member);
    if (count == 0 && r->includeUnmarried != 0) {
      make_current(v, member, 0);
      result = print_item(v, pd, r);
      continue;
    }
    for (std::uint32_t k = 1; k <= count && result >= 0; ++k) {
      const std::uint32_t marriage = Ind_GetMarriage(file, member, k);
      if (marriage == 0) continue;
      const std::uint32_t spouse = Mrg_GetSpouseOf(file, member, marriage);
      const bool spouse_listed =
          spouse != 0 && spouse != member && Ind_IsLive(file, spouse) &&
          (r->group == kGroupEverybody || Group_Contains(file, spouse, r->group));
      if (Mrg_GetHusband(file, marriage) != member && spouse_listed) continue;
      make_current(v, member, marriage);
      result = print_item(v, pd, r);
    }
  }
  if (g_batch_stop) r->stopped = 1;
  return result;
}

void BatchPrint_Restore(ViewState* v) {
  PrintBatchRecord* r = v->owner != nullptr ? v->owner->batch : nullptr;
  if (r != nullptr && v->owner != nullptr) {
    v->owner->current_ind = r->savedInd;
    v->owner->current_mrg = r->savedMrg;
    v->showFootnote = r->savedFooter;
    // The view no longer batch-prints when it lays itself out for its own individual again.
    v->owner->batch_printing = 0;
    SendMessage(v->hwnd, kMsgViewIndChanged, 0, 0);
    const auto shown = static_cast<std::uint32_t>(SendMessage(v->hwnd, kMsgViewSelectedInd, 0, 0));
    if (shown != r->savedInd) View_Rebuild(v);
    SendMessage(v->hwnd, kMsgViewBatchEnd, 0, 0);
  }
  if (v->owner != nullptr) v->owner->batch_printing = 0;
  g_batch_stop = false;
  v->repaintPending = 1;
}

int BatchPrint_IsCurrent(ViewState* v) {
  const PrintBatchRecord* r = Print_Batch(v);
  if (r == nullptr) return 1;
  if (v->owner->current_mrg != 0 && keyed_by_marriage(v))
    return v->owner->current_mrg == r->savedMrg ? 1 : 0;
  return v->owner->current_ind == r->savedInd ? 1 : 0;
}

void BatchPrint_ShowCount(HWND dialog, std::uint32_t n) {
  if (dialog == nullptr || !IsWindow(dialog)) return;
  SetDlgItemText(dialog, kIdcBatchPageCount,
                 osprintf_string(String_Load(kStrBatchPageCount), n).c_str());
}

void BatchPrint_Next(ViewState* v, HWND dialog) {
  PrintBatchRecord* r = Print_Batch(v);
  if (r == nullptr) return;
  ++r->pages;
  BatchPrint_ShowCount(dialog, r->pages);
}

void BatchPrint_Stop() { g_batch_stop = true; }
bool BatchPrint_IsStopped() { return g_batch_stop; }

PrintBatchHooks BatchPrint_Hooks() {
  PrintBatchHooks hooks;
  hooks.start = BatchPrint_Start;
  hooks.select_items = BatchPrint_SelectItem;
  hooks.restore = BatchPrint_Restore;
  hooks.next = BatchPrint_Next;
  hooks.show_count = BatchPrint_ShowCount;
  hooks.stop = BatchPrint_Stop;
  return hooks;
}

void BatchPrint_Register() { Print_SetBatchHooks(BatchPrint_Hooks()); }
