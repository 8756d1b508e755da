// The run driver over every pass, and the entries of the frame and the notes window.
#include <cstring>

#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/sources/replace/srch_rpl.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/error.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"
#include "wrapper/wait_box.h"

namespace {

constexpr unsigned kCmdReplaceDialog = 654;
constexpr int kErrorLevelCleared = 5;
constexpr std::uint32_t kNotesWindowLimit = 30001;

using Pass = int (*)(SrchRplState*);
// Pairs a pass with the share of the progress bar it fills; walk adds the share to the base only
// after the pass returns 0.
struct PassShare {
  Pass pass;
  std::uint16_t share;
};
// The passes run in this order and their shares add up to 100, so a new pass must take its share
// from the others. The base goes 0, 45, 80, 90, 97, 97, 100; a pass with share 0 runs without
// moving it.
constexpr PassShare kPasses[] = {{SrchRpl_PassIndividuals, 45}, {SrchRpl_PassMarriages, 35},
                                 {SrchRpl_PassSources, 10},     {SrchRpl_PassBooks, 7},
                                 {SrchRpl_PassTodo, 0},         {SrchRpl_PassViewTexts, 3},
                                 {SrchRpl_PassFamGroupTexts, 0}};

// One walk of the passes inside the progress box: 0 all done, else the pass's action.
int walk(SrchRplState* state) {
  WaitBox_Begin();
  // The destructor ends the wait box on the early return of a stopped pass as well as at the end.
  struct Close {
    ~Close() { WaitBox_End(); }
  } close;
  WaitBox_SetLabel(kStringSrchRplProgress);
  WaitBox_SetLabelAlternate(kStringSrchRplProgressAlternate);
  // The request that led to this walk is used up here. Only found and the progress base restart
  // with it; replacements, skipped and changed carry on, so the closing messages cover all walks
  // of the run.
  if (state->action == kSrchRplStartOver) state->action = 0;
  state->found = 0;
  state->progress_base = 0;
  for (const PassShare& p : kPasses) {
    const int result = p.pass(state);
    if (result != 0) return result;
    state->progress_base = static_cast<std::uint16_t>(state->progress_base + p.share);
  }
  return 0;
}

}  // namespace

bool SrchRpl_Run(SrchRplState* state, HWND parent, FamilyFile* file) {
  state->file = file;
  state->parent = parent;
  if (state->context != kSrchRplContextNotes) {
    state->editor_individual = 0;
    state->editor_marriage = 0;
  } else {
    state->last_text_book = 0;
    state->last_text_item = 0xFFFF;
  }
  bool finished = false;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    // Seeded with the start-over value so that the first walk happens; each later start-over
    // begins again at the first pass.
    int result = kSrchRplStartOver;
    while (result == kSrchRplStartOver) result = walk(state);
    // Closing skips the messages and leaves finished false, but the posts after the frame still go
    // out for what was already replaced.
    if (result == kSrchRplClose) return;
    finished = true;
    if (state->skipped != 0) {
      MsgBox_StringId(parent, kMsgSrchRplSkipped, MB_OK | MB_ICONINFORMATION);
    }
    if (state->found != 0) {
      MsgBox_StringId(parent, kMsgSrchRplReplaced, MB_OK | MB_ICONINFORMATION,
                      static_cast<int>(state->replacements));
    } else {
      MsgBox_StringId(parent, kMsgSrchRplNotFound, MB_OK | MB_ICONINFORMATION);
      // Posted, not sent, so the dialog command waits in the queue instead of running inside the
      // error frame.
      if (parent != nullptr) PostMessage(parent, WM_COMMAND, kCmdReplaceDialog, 0);
    }
  });
  if (state->changed != 0 && parent != nullptr) {
    if (HWND view = Frame_GetViewWnd(parent)) PostMessage(view, kMsgViewRebuild, 0, 0);
  }
  // Goes out after a finished, closed or failed run alike, and has to precede ErrorLongJmp, which
  // does not come back here.
  if (parent != nullptr) PostMessage(parent, kMsgFrameLiftUndoSuspension, 0, 0);
  if (code != 0) {
    // Nothing of a run that failed half-way stays: its one step goes back.
    Undo_RollBack(file, kErrCancelled);
    // Levels up to 5 end here as a plain false; higher ones are raised again for the caller's
    // frame, after the rollback.
    if (ErrorLevel(code) <= kErrorLevelCleared) {
      ErrorClear();
      return false;
    }
    ErrorLongJmp(code);
  }
  return finished;
}

// Searches the one text buffer directly, without the passes or SrchRpl_Run. When there is no frame
// state or the dialog is closed it returns before writing changed, so the caller should initialise
// it.
bool SrchRpl_RunInEditor(HWND frame, FamilyFile* file, std::uint32_t individual,
                         std::uint32_t marriage, char* text, bool* changed) {
  FrameState* frame_state = Frame_GetState(frame);
  if (frame_state == nullptr) return false;
  SrchRplState* state = &frame_state->replace;
  SrchRpl_InitState(state);
  state->editor_individual = static_cast<std::int32_t>(individual);
  state->editor_marriage = static_cast<std::int32_t>(marriage);
  state->context = kSrchRplContextNotes;
  state->location[0] = 0;
  SrchRpl_SetReplaceAll(state);
  SrchRpl_Box(state, frame, file);
  if (state->action == kSrchRplClose) return false;
  state->individual = static_cast<std::int32_t>(individual);
  state->marriage = static_cast<std::int32_t>(marriage);
  // A nonzero individual wins if both ids are given.
  state->pass_kind = individual != 0 ? 3 : 7;
  int result = kSrchRplStartOver;
  while (result == kSrchRplStartOver) {
    if (state->action == kSrchRplStartOver) state->action = 0;
    result = SrchRpl_ScanText(state, text, kNotesWindowLimit);
  }
  // Set even when the scan was closed, so replacements made before that are still reported
  // alongside a false return.
  if (changed != nullptr) *changed = state->changed != 0;
  return result != kSrchRplClose;
}

bool SrchRpl_FrameDialog(HWND frame, SrchRplState* state, FamilyFile* file) {
  SrchRpl_InitState(state);
  SrchRpl_SetReplaceAll(state);
  SrchRpl_Box(state, frame, file);
  return state->action != kSrchRplClose;
}

void SrchRpl_FrameRun(HWND frame, SrchRplState* state, FamilyFile* file) {
  // A missing or empty pattern ends here, before any pass or message box.
  if (file == nullptr || state->pattern == nullptr || state->pattern[0] == 0) return;
  if (DB_GetNoUndo(file) == 0) SrchRpl_SetReplaceAll(state);
  SrchRpl_Run(state, frame, file);
}
