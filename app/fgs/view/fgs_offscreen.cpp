// The sheet's off-screen runs: one print, batch print, export, page set-up or publishing run in
// a hidden window of the sheet, made for the run and destroyed after it.
//
// Each run begins an undoable step of its own before it builds anything, which commits the
// user's last edit: a run that fails or is cancelled then abandons only its own step. While the
// file holds its commits (the step could not begin) a failed run abandons nothing, so that the
// user's edit is never the price of a cancelled print.
#include <cstring>
#include <memory>

#include "app/exchange/gedcom/ged_export.h"
#include "app/fgs/view/fgs_view.h"
#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_group.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/sources/finddlg/ind_include.h"
#include "app/store/field_table.h"
#include "app/store/page_pool.h"
#include "app/store/style_keys.h"
#include "app/store/undo_steps.h"
#include "app/views/print/print_job.h"
#include "app/views/window/view_messages.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/error.h"
#include "wrapper/message_boxes.h"
#include "wrapper/window_wrappers.h"

namespace {

// The group the include dialog chose for publishing (item 139 of the sheet's settings).
constexpr std::uint32_t kFgsKeyPublishGroup = 139;
// Errors above this level pass on; those up to it were shown and are cleared.
constexpr int kAbsorbedLevel = 4;
constexpr int kRollBackLevel = 5;

struct Run {
  FgsView* view;
  bool own_step;
};

// Begins the run's step, marks the record off screen in its mode and makes the window.
HWND begin(Run& run, int mode) {
  FamilyFile* file = FGSheet_File(run.view);
  run.own_step = file == nullptr || Undo_Begin(file, kFgsOffscreenUndoOp) != -1;
  run.view->head.offscreen = 1;
  run.view->mode = mode;
  HWND window = FGSheet_Create(run.view);
  if (window == nullptr) ErrorLongJmp(ErrorGet() != 0 ? ErrorGet() : kFgsErrFirstAlloc);
  return window;
}

// Runs the work between the window's creation and its destruction under one error frame.
template <typename Work>
int guarded(FgsView* view, int mode, Work work) {
  Run run{view, true};
  HWND window = nullptr;
  int result = 0;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    window = begin(run, mode);
    result = work(window);
  });
  if (window != nullptr && IsWindow(window)) Window_Destroy(&window);
  view->head.offscreen = 0;
  view->mode = kFgsSheet;
  if (code == 0) return result;
  if (ErrorLevel(code) > kAbsorbedLevel) ErrorLongJmp(code);
  FamilyFile* file = FGSheet_File(view);
  if (run.own_step && file != nullptr) Undo_RollBack(file, kRollBackLevel);
  ErrorClear();
  return 0;
}

HWND parent_of(const FgsView* view) {
  return view->owner != nullptr ? view->owner->owner : nullptr;
}

}  // namespace

int FGSheet_RunOffscreen(FgsView* view, int mode, bool batch, const char* path) {
  if (mode != kFgsIndNotes && mode != kFgsMrgNotes && path == nullptr) {
    MsgBox_Warning(parent_of(view), kFgsStrOffscreenPrint);
  }
  return guarded(view, mode, [&](HWND window) -> int {
    // A build the user cancelled leaves the view busy and empty: nothing is printed or written
    // as if it were the sheet.
    if (view->head.busy != 0) ErrorLongJmp(kErrCancelled);
    if (path != nullptr) {
      return static_cast<int>(
          SendMessage(window, kMsgViewExportFile, 0, reinterpret_cast<LPARAM>(path)));
    }
    SendMessage(window, WM_COMMAND, batch ? kCmdViewBatchPrint : kCmdViewPrint, 0);
    return 1;
  });
}

void FGSheet_PageSetup(FgsView* view) {
  guarded(view, kFgsNothing, [&](HWND window) -> int {
    SendMessage(window, WM_COMMAND, kCmdViewPageSetup, 0);
    return 0;
  });
}

int FGSheet_PublishOnline(FgsView* view) {
  return guarded(view, kFgsStandardPage, [&](HWND window) -> int {
    FamilyFile* file = FGSheet_File(view);
    if (file == nullptr || view->owner == nullptr) return 0;
    // The dialog's Add Individuals searches with the frame's own search.
    FrameState* state = Frame_GetState(parent_of(view));
    SearchContext* search = state != nullptr ? &state->search : nullptr;
    if (IndIncDlg_Run(window, view->owner, 0, 0, search, kGroupCommon, 0, 1) == 0) return 0;
    std::uint32_t group =
        Style_GetValue(file, view->head.styleSet, 0, 0, StyleKey_Make(kFgsKeyPublishGroup, 0));
    if (group == 0) group = kGroupCommon;
    if (group == kGroupEverybody) return Ged_ExportAndSubmit(window, file, 0) ? 1 : 0;
    Cache_ResetKind9(file, 0);
    Group_SetFlagOnMembers(file, group, IND_TEMP_1, file);
    return Ged_ExportAndSubmit(window, file, IND_TEMP_1) ? 1 : 0;
  });
}

int FGSheet_PrintNotes(FrameDoc* doc, int mode, bool batch, const char* text, const LOGFONT* font,
                       const char* path) {
  auto sheet = std::make_unique<FgsView>();
  FGSheet_InitState(sheet.get(), doc);
  sheet->givenText = text;
  if (font != nullptr) sheet->givenFontDescription = *font;
  return FGSheet_RunOffscreen(sheet.get(), mode, batch, path);
}

void FGSheet_NotesPageSetup(FrameDoc* doc) {
  auto sheet = std::make_unique<FgsView>();
  FGSheet_InitState(sheet.get(), doc);
  FGSheet_PageSetup(sheet.get());
}
