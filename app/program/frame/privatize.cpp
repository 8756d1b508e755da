#include "app/program/frame/privatize.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "app/names/prefs.h"
#include "app/program/frame/document.h"
#include "app/program/frame/file_dialog.h"
#include "app/program/frame/view_creators.h"
#include "app/program/frame/view_switch.h"
#include "app/records/copy_records.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/records/name_index.h"
#include "app/records/privacy.h"
#include "app/scrapbook/clip_board.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/shell/history/history.h"
#include "app/shell/view_kind_ids.h"
#include "app/sources/finddlg/find_dialog.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/progress.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "platform/storage/file_system.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"
#include "wrapper/error.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"
#include "wrapper/window_wrappers.h"

namespace {

constexpr int kLabelGvx = 337;
constexpr int kLabelCompacted = 349;   // "FCT"
constexpr int kLabelPrivatized = 350;  // "TMP"
constexpr unsigned kViewNames = 1248;
constexpr std::uint32_t kMarkChunk = 1024;
// Raised when the privatizing pass stopped before every individual was handled: a copy that
// still shows some living people's details is never shown as a privatized copy.
constexpr ErrorCode kErrPrivatizeIncomplete = 243;

gvx::storage::FileSystem* fs() { return DB_FileSystem(); }

// Marks every individual that is not deleted with IND_TEMP_1, the selection of the copies.
void mark_live_individuals(FamilyFile* file) {
  Ind_ClearAllMarks(file);
  const std::uint32_t limit = Ind_Limit(file);
  for (std::uint32_t n = 1; n < limit; ++n) {
    if (Ind_IsLive(file, n)) Ind_SetFlag(file, n, IND_TEMP_1, 1);
  }
}

// The incoming document starts as the current one without its file or history.
void begin_incoming(FrameState& state, HWND frame) {
  state.incoming = state.current;
  FrameDoc_Init(&state.incoming, frame);
  state.incoming.file_path = state.current.file_path;
  state.incoming.current_ind = state.current.current_ind;
  state.incoming.current_mrg = state.current.current_mrg;
}

// Leaves the view before the open file is replaced.
void leave_view(HWND frame, FrameState& state) {
  if (state.view_window != nullptr) {
    Window_SendMessage(state.view_window, kMsgViewSuspend, 0, 0);
  }
  Frame_SwitchView(frame, kViewKindNone, true, true, false, true, false);
}

// Closes the current family file (a privatized copy is deleted and its hold released there).
void close_current(HWND frame, FrameState& state) {
  FindDlg_Open(&state.search, state.view_window, state.current.file, kFindFree, kFindKindNone);
  Error_OnOff(kErrShowOnce, 1);
  if (state.view_window != nullptr) {
    Window_SendMessage(state.view_window, kMsgViewResume, 0, 0);
  }
  Frame_CloseDocument(frame);
}

// Opens path as the incoming document and makes it current; false when it could not be opened
// (the error is cleared when it is one the user can go on after).
bool adopt_path(HWND frame, FrameState& state, const std::string& path, bool privatized = false) {
  FamilyFile* file = nullptr;
  ErrorFrame guard;
  const ErrorCode code = guard.Run([&] {
    int version = 0;
    file = DB_OpenPath(path.c_str(), &version);
  });
  if (code != 0) {
    if (ErrorLevel(code) >= 6) ErrorLongJmp(code);
    ErrorClear();
    return false;
  }
  if (file == nullptr) return false;
  // The store clears the flag at every open (a stale copy opened later is no privatized copy):
  // it is set here, before any view sees the file.
  if (privatized) Prefs_SetFlag4000(file, 1);
  std::snprintf(state.incoming.file_path.data(), kFramePathSize, "%s", path.c_str());
  state.incoming.file = file;
  state.incoming.changed = true;
  Frame_AdoptIncoming(frame);
  Frame_UpdateCaption(frame, "");
  return true;
}

// The new Family Page settles (its posted focus and layout messages run) before the notice is
// shown, so that the view taking the focus does not bring the frame back above the notice.
void let_view_settle() {
  MSG msg;
  for (int n = 0; n < 200 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

void show_family_page(HWND frame, FrameState& state) {
  if (state.current.file != nullptr) {
    Frame_SwitchView(frame, kViewKindFamilyPage, true, true, false, true, false);
  }
}

// Removes a privatized copy, which is read-only on disk.
void remove_copy(const std::string& path) {
  ::chmod(path.c_str(), 0600);
  fs()->Remove(path);
}

void make_read_only(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    ::chmod(path.c_str(), st.st_mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH));
  }
}

}  // namespace

namespace {

// The copy both commands build: every marked individual copied into a new family file at path,
// then, for a privatized copy, everyone who may be living made private. The new file's name and
// birth-date indexes are built once at the end in one sorted pass: an insertion per individual
// copied, and another per birth date made private, costs many times that. A failure removes the
// new file and passes the error on.
void build_copy(FamilyFile* file, const std::string& path, bool privatize,
                std::uint32_t* current_ind, std::uint32_t* current_mrg) {
  FamilyFile* copy = nullptr;
  bool paused = false;
  const int label = privatize ? kLabelPrivatizing : kLabelCompacting;
  ErrorFrame guard;
  const ErrorCode code = guard.Run([&] {
    {
      ProgressLevel progress(0, 0, 0);
      mark_live_individuals(file);
    }
    bool exists = false;
    if (fs()->Exists(path, &exists) == gvx::storage::FsStatus::kOk && exists) remove_copy(path);
    Undo_Begin(file, 0);
    copy = DB_CreateDefault(path.c_str());
    Index_PauseUpkeep(copy);
    paused = true;
    {
      ProgressLevel progress(0, privatize ? 50 : 100, label);
      DB_CopyRecordsDefault(file, copy, IND_TEMP_1, label, 1, 1, 0, 1);
    }
    if (privatize) {
      ProgressLevel progress(50, 100, label);
      if (Privacy_PrivatizeAll(copy) == 0) Error(kErrPrivatizeIncomplete, 0);
    }
    paused = false;
    Index_ResumeUpkeep(copy);
    // While the selection's marks still stand, the current couple is found again in the copy
    // (the ranks of the marked give the copy's numbers).
    if (current_ind != nullptr || current_mrg != nullptr) {
      struct RankIndex {
        FamilyFile* file;
        ~RankIndex() { Ind_FreeMarkIndex(file); }
      } ranks{file};
      Ind_BuildMarkIndex(file, IND_TEMP_1, kMarkChunk);
      if (current_mrg != nullptr && *current_mrg != 0) {
        *current_mrg = CopyRec_FindCopiedMarriage(file, *current_mrg, copy, IND_TEMP_1);
      }
      if (current_ind != nullptr) *current_ind = DB_MapIndividual(file, *current_ind, copy, 0);
    }
    FamilyFile* done = copy;
    copy = nullptr;
    DB_Close(done);
  });
  if (code != 0) {
    if (copy != nullptr) {
      // The pause ends before the file closes (a later file at the same address must not find
      // itself paused); the file is thrown away, so a failed rebuild does not matter.
      if (paused) {
        ErrorFrame resume_guard;
        (void)resume_guard.Run([&] { Index_ResumeUpkeep(copy); });
      }
      ErrorFrame close_guard;
      close_guard.Run([&] { DB_Close(copy); });
    }
    remove_copy(path);
    ErrorLongJmp(code);
  }
}

}  // namespace

void Frame_BuildPrivatizedCopy(FamilyFile* file, const std::string& path,
                               std::uint32_t* current_ind, std::uint32_t* current_mrg) {
  build_copy(file, path, true, current_ind, current_mrg);
}

void Frame_BuildCompactedCopy(FamilyFile* file, const std::string& path,
                              std::uint32_t* current_ind, std::uint32_t* current_mrg) {
  build_copy(file, path, false, current_ind, current_mrg);
}

namespace {

// Puts the whole compacted copy in the family file's place in one step.
bool replace_with_copy(const std::string& copy, const std::string& path) {
  if (fs()->Rename(copy, path) != gvx::storage::FsStatus::kOk) return false;
  fs()->SyncDir(gvx::storage::DirName(path));
  return true;
}

// The failures both commands handle alike: serious ones go on, the others are cleared. When the
// failure came after the family file was closed, the family file (which was never changed) is
// opened again; a file still open shows the Family Page.
bool end_with_error(HWND frame, FrameState& state, ErrorCode code, int pass_from_level,
                    const std::string& family_path) {
  if (ErrorLevel(code) >= pass_from_level) ErrorLongJmp(code);
  ErrorClear();
  if (state.current.file == nullptr) adopt_path(frame, state, family_path);
  show_family_page(frame, state);
  return false;
}

}  // namespace

std::string Frame_RealFilePathOf(const char* copy_path) {
  const std::string wanted = FileDlg_WithExtension(copy_path, kLabelGvx);
  if (Frame_HoldsFile() &&
      gvx::storage::DirName(Frame_HeldFilePath()) == gvx::storage::DirName(wanted) &&
      strcasecmp(Frame_HeldFilePath().c_str(), wanted.c_str()) == 0) {
    return Frame_HeldFilePath();
  }
  // The family file's own name may differ from the copy's in case alone.
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::exists(wanted, ec)) return wanted;
  const fs::path target(wanted);
  for (const auto& entry : fs::directory_iterator(target.parent_path(), ec)) {
    if (strcasecmp(entry.path().filename().c_str(), target.filename().c_str()) == 0) {
      return entry.path().string();
    }
  }
  return wanted;
}

bool Frame_Privatize(HWND frame, bool privatize) {
  FrameState* found = Frame_GetState(frame);
  if (found == nullptr || found->current.file == nullptr) return false;
  FrameState& state = *found;
  const std::string open_path = state.current.file_path.data();
  const std::string copy_path = FileDlg_WithExtension(open_path, kLabelPrivatized);
  const std::string real_path = privatize ? open_path : Frame_RealFilePathOf(open_path.c_str());
  bool made = false;
  // The current couple under the copy's numbers.
  std::uint32_t copy_ind = state.current.current_ind;
  std::uint32_t copy_mrg = state.current.current_mrg;
  ErrorFrame guard;
  bool result = false;
  const ErrorCode code = guard.Run([&] {
    begin_incoming(state, frame);
    leave_view(frame, state);
    if (privatize) {
      Frame_BuildPrivatizedCopy(state.current.file, copy_path, &copy_ind, &copy_mrg);
      made = true;
    } else {
      bool exists = false;
      if (fs()->Exists(real_path, &exists) != gvx::storage::FsStatus::kOk || !exists) {
        MsgBox_StringId(frame, kMsgRealFileUnreachable, MB_OK | MB_ICONEXCLAMATION,
                        real_path.c_str());
        show_family_page(frame, state);
        return;
      }
    }
    close_current(frame, state);
    if (privatize) {
      if (!Frame_HoldFile(real_path.c_str())) {
        // Someone else has the real file: the copy goes, and the real file is opened again.
        remove_copy(copy_path);
        made = false;
        MsgBox_StringId(frame, kMsgRealFileUnreachable, MB_OK | MB_ICONEXCLAMATION,
                        real_path.c_str());
        result = adopt_path(frame, state, real_path);
        return;
      }
      make_read_only(copy_path);
    } else {
      Frame_ReleaseHeldFile();
    }
    const std::string next = privatize ? copy_path : real_path;
    if (privatize) {
      state.incoming.current_ind = copy_ind;
      state.incoming.current_mrg = copy_mrg;
    }
    if (!adopt_path(frame, state, next, privatize)) {
      if (privatize) {
        Frame_ReleaseHeldFile();
        remove_copy(copy_path);
        made = false;
        result = adopt_path(frame, state, real_path);
      }
      return;
    }
    if (privatize) {
      let_view_settle();
      MsgBox_StringId(frame, kMsgPrivatizedShown, MB_OK | MB_ICONINFORMATION);
    }
    result = true;
  });
  if (code != 0) {
    // A copy that is not the one shown goes, and with it the hold on the real file.
    const bool shown = state.current.file != nullptr && copy_path == state.current.file_path.data();
    if (privatize && !shown) {
      Frame_ReleaseHeldFile();
      if (made) remove_copy(copy_path);
    }
    return end_with_error(frame, state, code, 6, real_path);
  }
  return result && state.current.file != nullptr;
}

bool Frame_Compact(HWND frame) {
  FrameState* found = Frame_GetState(frame);
  if (found == nullptr || found->current.file == nullptr) return false;
  FrameState& state = *found;
  const std::string path = state.current.file_path.data();
  const std::string copy_path = FileDlg_WithExtension(path, kLabelCompacted);
  bool result = false;
  ErrorFrame guard;
  const ErrorCode code = guard.Run([&] {
    begin_incoming(state, frame);
    leave_view(frame, state);
    std::uint32_t copy_ind = state.current.current_ind;
    std::uint32_t copy_mrg = state.current.current_mrg;
    Frame_BuildCompactedCopy(state.current.file, copy_path, &copy_ind, &copy_mrg);
    close_current(frame, state);
    if (!replace_with_copy(copy_path, path)) {
      // The family file was never touched: it is opened again, and the user learns where the
      // compacted copy is.
      MsgBox_StringId(frame, kMsgCompactFailed, MB_OK | MB_ICONEXCLAMATION, copy_path.c_str());
      adopt_path(frame, state, path);
      return;
    }
    state.incoming.current_ind = copy_ind;
    state.incoming.current_mrg = copy_mrg;
    result = adopt_path(frame, state, path);
  });
  if (code != 0) return end_with_error(frame, state, code, 6, path);
  return result && state.current.file != nullptr;
}

void Frame_PrivatizeCommand(HWND frame, FrameState& state) {
  FamilyFile* file = state.current.file;
  if (file == nullptr) return;
  const bool privatized = Prefs_GetFlag4000(file) != 0;
  const unsigned ask = privatized ? kAskReturnToRealFile : kAskMakePrivatizedCopy;
  const std::string question = String_Load(ask);
  if (MessageBox(frame, question.c_str(), Gvx_GetAppName(), MB_YESNO | MB_ICONQUESTION) != IDYES) {
    return;
  }
  Frame_Privatize(frame, !privatized);
}

void Frame_CompactCommand(HWND frame, FrameState& state) {
  FamilyFile* file = state.current.file;
  if (file == nullptr || state.current.cd_tree_mode) return;
  const ShellHooks& hooks = Shell_Hooks();
  if (hooks.book_view_is_current != nullptr && hooks.book_view_is_current(state, state.view)) {
    return;
  }
  if (Tree_HasMovedBoxes(state, state.view)) return;
  if (DB_IsReadOnly(file) || Prefs_GetFlag4000(file) != 0) {
    MsgBox_StringId(frame, kMsgCompactReadOnly, MB_OK | MB_ICONSTOP);
    return;
  }
  if (state.view == kViewKindKithseekReport || state.view == kViewKindResearchJournal) {
    MsgBox_StringId(frame, kMsgCompactWhileKithseek, MB_OK | MB_ICONSTOP,
                    std::string(String_Load(kViewNames + static_cast<unsigned>(state.view))));
    return;
  }
  if (hooks.objects_prepare_file != nullptr && !hooks.objects_prepare_file(state, false)) return;
  if (hooks.book_leave_check != nullptr && !hooks.book_leave_check(state)) return;
  // The step's commit writes the individual groups back with everything else.
  Undo_Begin(file, 0);
  // The clipboard object is handed over to the compacted file.
  Ole_ReleaseClipboard(file, true);
  Frame_Compact(frame);
  Obj_FlushClipboard(state.current.file);
}
