// The family group sheet's view: the record, the window procedure, the rebuild on a new current
// individual, painting a page, the batch-print question and the registration of kind 8.
#include "app/fgs/view/fgs_view.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/fgs/view/fgs_format_dialog.h"
#include "app/records/family_links.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_group.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/reports/batch/batch_print.h"
#include "app/reports/table/report_device.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/views/boxes/view_items.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/print/print_job.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_messages.h"
#include "app/views/window/view_window.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/error.h"
#include "wrapper/memory.h"
#include "wrapper/message_boxes.h"
#include "wrapper/wait_box.h"

namespace {

// Yes/No with the question icon and No as the default.
constexpr UINT kQuestionNoDefault = MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2;
constexpr ErrorCode kErrWaitCancel = 162;

bool is_sheet(const ViewState* v) {
  if (v == nullptr || !View_IsState(const_cast<ViewState*>(v))) return false;
  const auto* f = reinterpret_cast<const FgsView*>(v);
  return v->kind == kViewKindFamilyGroupSheet && f->tag[0] == 'F' && f->tag[1] == 'G';
}

// The sheet is about a family in modes 0, 1, 3 and 5, about an individual in 2, 4 and 6.
bool about_family(const FgsView* f) {
  return f->mode == kFgsSheet || f->mode == kFgsStandardPage || f->mode == kFgsMrgFacts ||
         f->mode == kFgsMrgNotes;
}

void free_lists(FgsView* f) {
  Huge_Free(reinterpret_cast<void**>(&f->items));
  Huge_Free(reinterpret_cast<void**>(&f->pages));
  FGSheet_FreePersons(f);
  f->itemCount = f->pageCount = 0;
  f->freeItemSlots = f->freePageSlots = 0;
}

// The items and pages again, on the device the view measures on.
void rebuild(FgsView* f) {
  ViewState* v = &f->head;
  HWND window = f->window;
  free_lists(f);
  if (FGSheet_File(f) != nullptr) {
    View_LoadItems(v, 0);
    ReportDevice device(v);
    DrawCtx ctx{};
    DrawCtx_Begin(&ctx, device.get(), device.get(), 1, nullptr, 0);
    ErrorFrame frame;
    const ErrorCode code = frame.Run([&] {
      WaitBox_Begin();
      WaitBox_SetLabel(static_cast<int>(kFgsStrBuilding));
      FGSheet_Build(f, &ctx);
      WaitBox_End();
    });
    DrawCtx_End(&ctx);
    if (code != 0) {
      // A build given up leaves an empty sheet, never a half-made one.
      free_lists(f);
      if (window != nullptr) View_SetExtentPages(window, v->bodyWidth, 1);
      if (code == kErrWaitCancel) ErrorLongJmp(kErrCancelled);
      ErrorLongJmp(code);
    }
    // Layout problems are told once each, after the build.
    for (const std::uint32_t id :
         {kFgsWarnLds, kFgsWarnStandard, kFgsWarnDetail, kFgsWarnLineTooTall}) {
      if (FGSheet_HasWarning(f, id) && v->offscreen == 0) MsgBox_Warning(window, id);
    }
    if (Print_BookRefHooks().is_active != nullptr && Print_BookRefHooks().is_active(v)) {
      const BookRefHooks& refs = Print_BookRefHooks();
      if (refs.begin_item != nullptr) refs.begin_item(v);
      for (std::uint32_t p = 0; p < f->pageCount && refs.add != nullptr; ++p) {
        const FgsPage& page = f->pages[p];
        std::vector<std::uint32_t> people;
        for (std::uint32_t i = page.first; i <= page.last && i < f->itemCount; ++i) {
          const std::uint32_t record = f->items[i].record;
          if (record != 0 && (people.empty() || people.back() != record)) people.push_back(record);
        }
        refs.add(v, p + 1, people.data(), static_cast<std::uint32_t>(people.size()));
      }
      if (refs.end_item != nullptr) refs.end_item(v);
    }
  }
  if (window != nullptr) View_SetExtentPages(window, v->bodyWidth, std::max(1u, f->pageCount));
}

void on_individual_changed(FgsView* f) {
  if (f->mode == kFgsNothing) return;
  ViewState* v = &f->head;
  // Without a current individual or marriage the sheet is an empty form to fill in by hand.
  FrameDoc* doc = f->owner;
  FamilyFile* file = FGSheet_File(f);
  const bool ind_live = doc != nullptr && doc->current_ind != 0 && file != nullptr &&
                        Ind_IsLive(file, doc->current_ind);
  const bool mrg_live = doc != nullptr && doc->current_mrg != 0 && file != nullptr &&
                        Rec_IsMarriage(file, doc->current_mrg);
  if (doc != nullptr && !ind_live) doc->current_ind = 0;
  if (doc != nullptr && !mrg_live) doc->current_mrg = 0;
  // The empty form is the view's own choice while nobody is current, not the print dialog's: a
  // family made current again shows its sheet.
  if (!ind_live && !mrg_live) {
    v->blankChart = 1;
    v->kindWords[kFgsBlankWord] = 1;
  } else if (v->kindWords[kFgsBlankWord] != 0) {
    v->blankChart = 0;
    v->kindWords[kFgsBlankWord] = 0;
  }
  if (f->window != nullptr) View_SetRedrawPending(f->window, true);
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] { rebuild(f); });
  if (f->window != nullptr) View_SetRedrawPending(f->window, false);
  if (code != 0) ErrorLongJmp(code);
  if (f->window != nullptr) SendMessage(f->window, kMsgViewLayout, 0, 0);
}

void paint(FgsView* f) {
  ViewState* v = &f->head;
  if (f->mode == kFgsNothing || v->dc == nullptr || f->pageCount == 0) return;
  DrawCtx ctx{};
  DrawCtx_Begin(&ctx, v->dc, v->dc, 1, &v->pageRect, 0);
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] { FGSheet_DrawPage(f, &ctx); });
  DrawCtx_End(&ctx);
  if (code != 0) ErrorLongJmp(code);
}

// The batch's one question: whether members without a marriage get a sheet of their own.
void on_batch_start(FgsView* f) {
  if (f->mode != kFgsSheet && f->mode != kFgsStandardPage) return;
  PrintBatchRecord* r = Print_Batch(&f->head);
  FamilyFile* file = FGSheet_File(f);
  if (r == nullptr || file == nullptr) return;
  r->includeUnmarried = 0;
  const std::uint32_t count = Group_GetCount(file, r->group);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t member = Group_GetAt(file, r->group, i, nullptr);
    if (member == 0 || !Ind_IsLive(file, member) || Ind_GetMarriageCount(file, member) != 0) {
      continue;
    }
    const unsigned id =
        f->mode == kFgsSheet ? kFgsStrBatchNoMarriage : kFgsStrBatchNoMarriageStandard;
    r->includeUnmarried = MsgBox_StringId(f->window, id, kQuestionNoDefault) == IDYES ? 1 : 0;
    return;
  }
}

void on_batch_end(FgsView* f) {
  if (f->mode != kFgsIndNotes && f->mode != kFgsMrgNotes) return;
  if (f->givenText != nullptr && f->head.offscreen == 0) {
    MsgBox_Warning(f->window, kFgsStrBatchNotesEdited);
  }
}

LRESULT on_create(HWND window, WPARAM wparam, LPARAM lparam) {
  auto* v = static_cast<ViewState*>(reinterpret_cast<CREATESTRUCT*>(lparam)->lpCreateParams);
  if (!is_sheet(v)) return -1;
  auto* f = reinterpret_cast<FgsView*>(v);
  f->window = window;
  f->items = nullptr;
  f->pages = nullptr;
  f->persons = nullptr;
  f->itemCount = f->pageCount = f->personCount = 0;
  f->notesText = nullptr;
  f->notesKind = -1;
  f->indFactTypes = f->mrgFactTypes = nullptr;
  f->indFactTypeCount = f->mrgFactTypeCount = 0;
  f->headerHeight = 0;
  {
    ErrorFrame frame;
    const ErrorCode code = frame.Run([&] {
      if (FGSheet_File(f) != nullptr) FGSheet_LoadFactTypes(f);
    });
    if (code != 0) {
      FGSheet_Free(f);
      f->window = nullptr;
      return -1;
    }
  }
  const LRESULT result = View_SafeDispatch(window, WM_CREATE, wparam, lparam);
  if (result == -1) {
    FGSheet_Free(f);
    f->window = nullptr;
  }
  return result;
}

void on_destroy(FgsView* f, HWND window, WPARAM wparam, LPARAM lparam) {
  View_SafeDispatch(window, WM_DESTROY, wparam, lparam);
  f->window = nullptr;
  FGSheet_Free(f);
  f->mode = kFgsSheet;
  f->head.kindWords[kFgsVariantWord] = 0;
  f->head.offscreen = 0;
}

void fill(ViewState* view, FrameDoc* owner, int) {
  FGSheet_InitState(reinterpret_cast<FgsView*>(view), owner);
}

HWND create(ViewState* view, int, int) { return FGSheet_Create(reinterpret_cast<FgsView*>(view)); }

void mark_listed(FgsView* f, unsigned field) {
  FamilyFile* file = FGSheet_File(f);
  if (file == nullptr || f->persons == nullptr) return;
  for (std::uint16_t k = 0; k < f->personCount; ++k) {
    if (f->persons[k] != 0) Ind_SetFlag(file, f->persons[k], field, 1);
  }
}

}  // namespace

void FGSheet_InitState(FgsView* f, FrameDoc* owner) {
  FGSheet_Init(f, owner, kFgsSheet);
  f->headerHeight = 0;
  // Generations (293), templates (308), the custom sort (313) and a background picture (276)
  // mean nothing to a sheet.
  f->head.cmdFlags[2] &= ~0x20000000u;
  f->head.cmdFlags[3] &= ~(0x1u | 0x8u | 0x40u);
}

HWND FGSheet_Create(FgsView* f) {
  f->window = nullptr;
  f->head.kindWords[kFgsVariantWord] = static_cast<std::uint32_t>(f->mode);
  HWND window = View_CreateWindow(&f->head, FGSheet_WndProc);
  if (window != nullptr && f->mode == kFgsSheet) View_PostToolbarId(&f->head, kFgsToolbar);
  return window;
}

FgsView* FGSheet_Record(HWND window) {
  ViewState* v = View_GetState(window);
  return is_sheet(v) ? reinterpret_cast<FgsView*>(v) : nullptr;
}

LRESULT FGSheet_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CREATE) return on_create(window, wparam, lparam);
  FgsView* f = FGSheet_Record(window);
  if (f == nullptr) return View_SafeDispatch(window, message, wparam, lparam);
  switch (message) {
    case WM_DESTROY:
      on_destroy(f, window, wparam, lparam);
      return 0;
    case kMsgViewRebuild:
    case kMsgViewIndChanged:
      on_individual_changed(f);
      return 0;
    case kMsgViewDrawBody:
      paint(f);
      return 0;
    case kMsgViewFontsChanged:
      if (f->mode != kFgsIndNotes && f->mode != kFgsMrgNotes) FGSheet_LoadFonts(f);
      return 0;
    case kMsgViewOnMarriage:
      return about_family(f) ? 1 : 0;
    case kMsgViewSelectedInd:
      // The sheet follows the frame's individual: it shows whom the batch made current.
      return f->owner != nullptr ? static_cast<LRESULT>(f->owner->current_ind) : 0;
    case kMsgViewBatchStart:
      on_batch_start(f);
      return 0;
    case kMsgViewBatchEnd:
      on_batch_end(f);
      return 0;
    case kMsgViewReleaseContents:
      free_lists(f);
      return 0;
    case kMsgViewMarkShown:
      // Publishing and the copy of the individuals shown take the sheet's listed individuals.
      mark_listed(f, static_cast<unsigned>(wparam));
      return 0;
    default:
      break;
  }
  return View_SafeDispatch(window, message, wparam, lparam);
}

bool FGSheet_Register() {
  ViewKindRoutines routines;
  routines.recordSize = sizeof(FgsView);
  routines.fill = fill;
  routines.create = create;
  FgsFmtDlg_Register();
  return View_RegisterKind(kViewKindFamilyGroupSheet, routines);
}

void FGSheet_Unregister() { View_UnregisterKind(kViewKindFamilyGroupSheet); }
