#include "app/program/frame/file_commands.h"

#include <dirent.h>
#include <strings.h>

#include <filesystem>
#include <vector>

#include "app/books/textitem/text_view.h"
#include "app/exchange/backup/backup.h"
#include "app/exchange/backup/backup_command.h"
#include "app/exchange/dosimport/dos_import.h"
#include "app/exchange/gedcom/ged_file.h"
#include "app/kithseekcd/dialogs/ks_reminder.h"
#include "app/maps/gazetteer.h"
#include "app/names/prefs.h"
#include "app/program/frame/document.h"
#include "app/program/frame/file_dialog.h"
#include "app/program/frame/individual_commands.h"
#include "app/program/frame/view_creators.h"
#include "app/program/frame/view_switch.h"
#include "app/program/winmain.h"
#include "app/records/ind_group.h"
#include "app/scrapbook/clip_board.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/shell/services/shell_services.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/family_file.h"
#include "app/store/file_copy.h"
#include "app/store/undo_steps.h"
#include "platform/storage/file_system.h"
#include "platform/usage/usage.h"
#include "platform/win/folders.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/nls.h"
#include "platform/win/window.h"
#include "wrapper/error.h"
#include "wrapper/files.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/locale.h"
#include "wrapper/message_boxes.h"
#include "wrapper/running_copies.h"
#include "wrapper/string_res.h"
#include "wrapper/window_wrappers.h"

namespace {

constexpr int kCmdNew = 100;
constexpr int kCmdBackup = 102;
constexpr int kCmdCopyExport = 103;
constexpr int kCmdCopyExportTree = 104;
constexpr int kCmdExit = 109;
constexpr int kCmdAppend = 117;
constexpr int kCmdRestore = 118;
constexpr int kCmdRecentFirst = 151;
constexpr int kCmdRecentLast = 154;
constexpr int kCmdClose = 670;

// Labels.
constexpr int kLabelGvx = 337;
constexpr int kLabelFbk = 338;
constexpr int kLabelFiles = 376;
constexpr int kLabelLastFile = 377;
constexpr int kLabelFile1 = 378;
constexpr int kLabelDirectories = 387;
constexpr int kLabelDataDir = 388;
constexpr int kLabelOptions = 401;
constexpr int kLabelPreferences = 470;

// Messages.
constexpr unsigned kMsgCommandLineTooLong = 1676;
constexpr unsigned kAskOpenBackup = 183;
constexpr unsigned kWarnReadOnly = 211;
constexpr unsigned kAskBackupFirst = 16210;
constexpr unsigned kAskAppendNow = 16213;
constexpr unsigned kAskTwoCopies = 91024;
// The picture of the Kithseek reminder's notice.
constexpr const char* kBmpKithseekCenter = "GVXBmpKithscCenterMsk";

// How long the other running copy has to say which file it has open.
constexpr int kOtherCopyWaitMs = 1000;

void usage(const char* name) { Aq_record_event("Menu->File", name); }

FrameState* state_of(HWND frame) { return Frame_GetState(frame); }

bool book_leave_check(FrameState& state) {
  const auto& hooks = Shell_Hooks();
  return hooks.book_leave_check == nullptr || hooks.book_leave_check(state);
}

bool objects_agree(FrameState& state, bool ask) {
  const auto& hooks = Shell_Hooks();
  return hooks.objects_prepare_file == nullptr || hooks.objects_prepare_file(state, ask);
}

// The path the questions and the INI file name for the open file: a privatized copy stands for
// its real family file.
std::string shown_path(const FrameDoc& doc) {
  std::string path = doc.file_path.data();
  if (doc.file != nullptr && Prefs_GetFlag4000(doc.file) != 0)
    path = FileDlg_WithExtension(path, kLabelGvx);
  return path;
}

// With two copies running and a file open, the user confirms replacing this copy's file. The
// question names the file the other copy has open, which that copy is asked for: this copy's own
// file is no news. An other copy with no file open (or one that does not answer) asks nothing.
bool two_copies_agree(HWND frame, FrameState& state) {
  if (wCheckNumGvxRunning() != 2 || state.current.file == nullptr) return true;
  const std::string theirs = RunningCopies_OtherCopyFile(kOtherCopyWaitMs);
  if (theirs.empty()) return true;
  return MsgBox_StringId(frame, kAskTwoCopies, MB_YESNO | MB_ICONQUESTION, theirs.c_str()) == IDYES;
}

// The placement start-up reads back: written only when all four values are known and the size
// is positive. A minimized window's rectangle says nothing of where the user had it.
void keep_placement(HWND frame) {
  RECT rect{};
  if (!Window_Rect(frame, &rect) || IsIconic(frame)) return;
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return;
  Ini_PutInt(Label(kLabelPreferences), Label(466), rect.left);
  Ini_PutInt(Label(kLabelPreferences), Label(467), rect.top);
  Ini_PutInt(Label(kLabelPreferences), Label(468), width);
  Ini_PutInt(Label(kLabelPreferences), Label(469), height);
}

std::string current_path(FrameState& state) { return state.current.file_path.data(); }

// After Open, Open(Default) and a recent file, when another file took the place of an open one,
// the Kithseek report reminder runs for the new file: OK shows the report view, a reminder put
// off says where to find it later.
void reminder_tail(const std::string& before, HWND frame) {
  FrameState* state = state_of(frame);
  if (state == nullptr || state->current.file == nullptr) return;
  const std::string after = current_path(*state);
  if (before.empty() || after.empty() ||
      Locale_StringCompare(Locale_Id(), NORM_IGNORECASE, before.c_str(), -1, after.c_str(), -1) ==
          0) {
    return;
  }
  KsReminderRecord request;
  request.file = state->current.file;
  request.mode = kKsReminderAfterOpen;
  if (KsReport_Reminder(frame, &request) != 0) {
    Frame_SwitchView(frame, kViewKindKithseekReport, true, true, true, true, false);
  } else if (request.notice) {
    const std::string text = String_Load(kStrKsReminderNotice);
    MsgBox_Custom(frame, text.c_str(), Gvx_GetAppName(), kBmpKithseekCenter);
  }
}

void run_mode(HWND frame, std::uint32_t mode) { FileDlg_Run(frame, frame, mode); }

}  // namespace

int Frame_RunBackup(HWND frame, FrameState& state) {
  FrameDoc& doc = state.current.cd_tree_mode ? state.saved : state.current;
  if (doc.file == nullptr) return 0;
  // The backup closes and reopens the file: the book item shown comes back afterwards.
  const FrameBookPlace place = Frame_RememberBookItem(state);
  if (!objects_agree(state, true) || !book_leave_check(state)) return 0;
  Undo_Begin(doc.file, 0);
  // The clipboard object is handed over to the file as it is after the backup.
  Ole_ReleaseClipboard(doc.file, true);
  const int done = Backup_ToCD(frame, &doc.file, doc.file_path.data(), nullptr, false) ? 1 : 0;
  Obj_FlushClipboard(doc.file);
  Frame_ReturnToBookItem(frame, state, place);
  return done;
}

namespace {

int run_backup(HWND frame, FrameState& state) { return Frame_RunBackup(frame, state); }

void command_append(HWND frame, FrameState& state) {
  if (!book_leave_check(state) || !objects_agree(state, false)) return;
  const int answer = MsgBox_StringId(frame, kAskBackupFirst, MB_YESNO | MB_ICONQUESTION);
  if (answer == IDYES) {
    int done = 0;
    ErrorFrame error_frame;
    const ErrorCode code = error_frame.Run([&] { done = run_backup(frame, state); });
    if (code != 0) {
      if (ErrorLevel(code) > 5) ErrorLongJmp(code);
      ErrorClear();
    }
    if (!done) return;
  }
  if (MsgBox_StringId(frame, kAskAppendNow, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  run_mode(frame, kModeAppend);
}

void open_recent(HWND frame, FrameState& state, int n) {
  const std::string key = Label(kLabelFile1 + n);
  const std::string path = Ini_GetString(Label(kLabelFiles), key.c_str(), "");
  if (path.empty()) return;
  if (File_WarnIfReadOnly(frame, path.c_str())) return;
  if (!two_copies_agree(frame, state) || !book_leave_check(state)) return;
  const std::string before = current_path(state);
  if (Frame_OpenNamed(frame, path.c_str())) reminder_tail(before, frame);
}

}  // namespace

bool Frame_IsFileCommand(int id) {
  return (id >= kCmdNew && id <= kCmdCopyExportTree) || id == kCmdExit || id == kCmdOpenDefault ||
         id == kCmdAppend || id == kCmdRestore || (id >= kCmdRecentFirst && id <= kCmdRecentLast) ||
         id == kCmdClose;
}

void Frame_FileCommand(HWND frame, int id) {
  FrameState* found = state_of(frame);
  if (found == nullptr) return;
  FrameState& state = *found;
  switch (id) {
    case kCmdNew:
      if (!two_copies_agree(frame, state) || !book_leave_check(state)) return;
      if (objects_agree(state, false)) run_mode(frame, kModeNew);
      usage("New");
      return;
    case kCmdOpen: {
      if (!two_copies_agree(frame, state) || !book_leave_check(state)) return;
      const std::string before = current_path(state);
      if (objects_agree(state, false)) {
        Undo_Begin(state.current.file, 0);
        run_mode(frame, kModeOpen);
      }
      usage("Open");
      reminder_tail(before, frame);
      return;
    }
    case kCmdOpenDefault: {
      if (!book_leave_check(state)) return;
      const std::string before = current_path(state);
      Frame_OpenDefault(frame);
      usage("Open(Default)");
      reminder_tail(before, frame);
      return;
    }
    case kCmdAppend:
      if (state.current.file == nullptr) return;
      command_append(frame, state);
      usage("Append");
      return;
    case kCmdRestore:
      if (!book_leave_check(state)) return;
      usage("Restore");
      if (objects_agree(state, false)) {
        Undo_Begin(state.current.file, 0);
        run_mode(frame, kModeRestore);
      }
      return;
    case kCmdBackup:
      usage("Backup");
      run_backup(frame, state);
      return;
    case kCmdCopyExport:
      usage("Cpy/Exp Family File");
      if (state.current.file == nullptr) return;
      // The book item shown comes back after the copy, whichever file the frame then shows.
      if (const FrameBookPlace place = Frame_RememberBookItem(state);
          objects_agree(state, true) && book_leave_check(state)) {
        Undo_Begin(state.current.file, 0);
        // The clipboard object is handed over to the file shown afterwards.
        Ole_ReleaseClipboard(state.current.file, true);
        run_mode(frame, state.current.cd_tree_mode ? kModeCopyExportCdTree : kModeCopyExport);
        Obj_FlushClipboard(state.current.file);
        Frame_ReturnToBookItem(frame, state, place);
      }
      return;
    case kCmdCopyExportTree: {
      usage("Cpy/Exp Ind. in Tree");
      if (state.current.file == nullptr) return;
      const FrameBookPlace place = Frame_RememberBookItem(state);
      // The groups' changes still in memory go into the file the export reads.
      Group_SaveAll(state.current.file);
      if (book_leave_check(state)) {
        run_mode(frame, kModeExportTree);
        Frame_ReturnToBookItem(frame, state, place);
      }
      return;
    }
    case kCmdExit:
      usage("Exit");
      SendMessage(frame, WM_CLOSE, 0, 0);
      return;
    case kCmdClose:
      usage("CLOSE");
      SendMessage(frame, kMsgFrameCloseFile, 1, 0);
      return;
    default:
      if (id >= kCmdRecentFirst && id <= kCmdRecentLast) {
        usage("File History");
        open_recent(frame, state, id - kCmdRecentFirst);
      }
      return;
  }
}

OpenDefaultProbe Frame_ProbeDefault(const std::string& path, bool removable_allowed) {
  if (path.empty()) return OpenDefaultProbe::kAsk;
  if (File_CheckExt(path.c_str(), Label(kLabelGvx)) &&
      (removable_allowed || !File_IsInRemovableMedia(path.c_str()))) {
    return OpenDefaultProbe::kFamilyFile;
  }
  if (File_CheckExt(path.c_str(), Label(kLabelFbk))) return OpenDefaultProbe::kCloseBackup;
  const char* p = path.c_str();
  if (Backup_IsBackupFile(p)) return OpenDefaultProbe::kBackup;
  if (Ged_ProbeFile(p)) return OpenDefaultProbe::kGedcom;
  if (DosImport_Open(p) != 0) return OpenDefaultProbe::kDosFile;
  return OpenDefaultProbe::kAsk;
}

std::string Frame_DefaultCandidate(HWND frame, const std::string& command_line) {
  std::string line = command_line;
  if (line.size() >= kFramePathSize) {
    MsgBox_StringId(frame, kMsgCommandLineTooLong, MB_OK | MB_ICONSTOP);
    line.clear();
  }
  if (!line.empty()) return line;
  if (!Ini_GetBool(Label(kLabelOptions), Label(kLabelLastFile), 1)) return std::string();
  return Ini_GetString(Label(kLabelFiles), Label(kLabelLastFile), "");
}

int Frame_OpenDefault(HWND frame) {
  FrameState* found = state_of(frame);
  if (found == nullptr) return 0;
  FrameState& state = *found;
  FrameDoc& cur = state.current;
  std::string candidate = Frame_DefaultCandidate(frame, Gvx_CommandLine());
  const std::string data_folder = Ini_GetString(Label(kLabelDirectories), Label(kLabelDataDir), "");
  if (!data_folder.empty()) Frame_RemoveStalePrivateCopies(data_folder.c_str());
  for (;;) {
    std::uint32_t mode = kModeOpenAtStart;
    bool opened = false;
    ErrorFrame error_frame;
    const ErrorCode code = error_frame.Run([&] {
      switch (Frame_ProbeDefault(candidate, state.removable_media)) {
        case OpenDefaultProbe::kFamilyFile: {
          std::snprintf(cur.data_folder.data(), kFramePathSize, "%s",
                        (data_folder.empty() ? FileDlg_FolderOf(candidate) : data_folder).c_str());
          int version = 0;
          cur.file = DB_OpenPath(candidate.c_str(), &version);
          if (cur.file == nullptr) return;
          std::snprintf(cur.file_path.data(), kFramePathSize, "%s", candidate.c_str());
          opened = true;
          return;
        }
        case OpenDefaultProbe::kCloseBackup: {
          // Opened once as a check that it is a family file at all.
          int version = 0;
          DB_Close(DB_OpenPath(candidate.c_str(), &version));
          mode = kModeRestoreCloseBackup;
          return;
        }
        case OpenDefaultProbe::kBackup:
          mode = kModeRestoreBackup;
          return;
        case OpenDefaultProbe::kGedcom:
          mode = kModeImportGedcom;
          return;
        case OpenDefaultProbe::kDosFile:
          mode = kModeImportDos;
          return;
        case OpenDefaultProbe::kAsk:
          return;
      }
    });
    if (code != 0) {
      if (ErrorLevel(code) >= 6) ErrorLongJmp(code);
      const std::string backup = FileDlg_WithExtension(candidate, kLabelFbk);
      if (File_CheckExt(candidate.c_str(), Label(kLabelGvx)) && FileDlg_Exists(backup) &&
          MsgBox_StringId(frame, kAskOpenBackup, MB_OKCANCEL | MB_ICONEXCLAMATION) == IDOK) {
        ErrorClear();
        candidate = backup;
        continue;
      }
      ErrorClear();
      mode = kModeOpenAtStart;
    }
    if (opened) {
      Frame_SwitchView(frame, kViewKindFamilyPage, true, true, false, true, true);
      // The frame went while the file's start wizard was up (the session ended).
      if (!IsWindow(frame)) return 0;
      Frame_NoteOpenedFile(cur.file_path.data());
      Frame_UpdateCaption(frame, "");
      // The notice comes over the page it concerns, not over a frame that has not drawn it yet.
      if (cur.file != nullptr && DB_IsReadOnly(cur.file)) MsgBox_Warning(frame, kWarnReadOnly);
      return 1;
    }
    if (mode != kModeOpenAtStart && cur.file == nullptr) {
      // The named modes start from the candidate: the routine takes it as the current path.
      std::snprintf(cur.file_path.data(), kFramePathSize, "%s", candidate.c_str());
      FileDlg_SetSource(candidate.c_str());
    }
    return FileDlg_Run(frame, frame, mode);
  }
}

int Frame_OpenNamed(HWND frame, const char* path) {
  FrameState* found = state_of(frame);
  if (found == nullptr) return 0;
  FrameState& state = *found;
  state.incoming = state.current;
  FrameDoc_Init(&state.incoming, frame);
  state.incoming.file = nullptr;
  char name[kFramePathSize];
  std::snprintf(name, sizeof name, "%s", path);
  const int accepted = FileDlg_OnFileNameOK(nullptr, kFdOpen, name, sizeof name, false, false);
  if (ErrorGet() != 0) ErrorLongJmp(ErrorGet());
  if (!accepted) return 0;
  if (state.incoming.file != nullptr) {
    Frame_AdoptIncoming(frame);
    // The frame went while the new file's start wizard was up (the session ended).
    if (!IsWindow(frame)) return 0;
  } else if (state.current.file == nullptr) {
    Frame_CloseAndReset(frame, false);
    FrameState_Init(&state, frame, false);
  } else if (state.current.changed && state.view_window != nullptr) {
    Window_SendMessage(state.view_window, kMsgViewIndChanged, 0, 0);
  }
  if (state.current.file != nullptr) Frame_NoteOpenedFile(state.current.file_path.data());
  Frame_UpdateCaption(frame, "");
  return state.current.file != nullptr ? 1 : 0;
}

void Frame_CloseFile(HWND frame, bool keep_window) {
  FrameState* state = state_of(frame);
  if (state != nullptr) {
    // A changed box-tree layout is offered as a saved view first, and a refusal keeps the file
    // open; in every other case the current book item may refuse.
    const ShellHooks& hooks = Shell_Hooks();
    const bool book_item =
        hooks.book_view_is_current != nullptr && hooks.book_view_is_current(*state, state->view);
    if (!book_item && Frame_TreeHasChanges(*state)) {
      const int offer = Frame_OfferTreeSave(frame);
      if (offer < 0) return;
      if (offer > 0) Tree_ClearChanges(*state, state->view, false);
    } else if (!book_leave_check(*state)) {
      return;
    }
    if (!objects_agree(*state, false)) return;
  }
  // The text item's editing window saves and closes while its file is open.
  TextView_CloseEditor();
  keep_placement(frame);
  // The program ends: a copied picture goes to the desktop's clipboard manager while its file
  // can still render it.
  if (!keep_window) Ole_HandOverAtExit();
  if (state != nullptr) {
    if (state->current.file != nullptr && Prefs_GetFlag4000(state->current.file) != 0) {
      Frame_ReleaseHeldFile();
    }
    // A frame about to go keeps its record: its destruction writes the recent files.
    Frame_CloseAndReset(frame, !keep_window);
    Frame_UpdateCaption(frame, "");
  }
  if (!keep_window) Gazetteer_Free();  // the gazetteer goes with the main window
  if (!keep_window) DestroyWindow(frame);
}

std::string Frame_OpenFileOfMainWindow() {
  FrameState* state = state_of(GlobalWnd());
  if (state == nullptr || state->current.file == nullptr) return std::string();
  return shown_path(state->current);
}

void Frame_PushRecentFile(const char* path) {
  if (path == nullptr || path[0] == 0) return;
  const char* section = Label(kLabelFiles);
  std::string moving = Ini_GetString(section, Label(kLabelFile1), "");
  Ini_PutString(section, Label(kLabelFile1), path);
  for (int n = 1; n < 4; ++n) {
    if (moving.empty() || strcasecmp(moving.c_str(), path) == 0) return;
    const std::string next = Ini_GetString(section, Label(kLabelFile1 + n), "");
    Ini_PutString(section, Label(kLabelFile1 + n), moving.c_str());
    moving = next;
  }
}

void Frame_UpdateRecentFiles(FrameState* state) {
  if (state == nullptr) return;
  const std::string path = shown_path(state->current);
  Ini_PutString(Label(kLabelFiles), Label(kLabelLastFile), path.c_str());
  Frame_PushRecentFile(path.c_str());
}

void Frame_NoteOpenedFile(const char* path) {
  if (path == nullptr || path[0] == 0) return;
  Ini_PutString(Label(kLabelFiles), Label(kLabelLastFile), path);
  Ini_PutString(Label(kLabelDirectories), Label(kLabelDataDir), FileDlg_FolderOf(path).c_str());
  if (File_CheckExt(path, Label(kLabelGvx))) Frame_PushRecentFile(path);
}

void Frame_RemoveStalePrivateCopies(const char* folder) {
  DIR* dir = opendir(folder);
  if (dir == nullptr) return;
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir)) names.push_back(entry->d_name);
  closedir(dir);
  for (const std::string& name : names) {
    const std::string path = std::string(folder) + "/" + name;
    if (!File_CheckExt(path.c_str(), "TMP")) continue;
    // Its family file beside it, under either case of the extension.
    if (!FileDlg_Exists(FileDlg_WithExtension(path, kLabelGvx)) &&
        !FileDlg_Exists(path.substr(0, path.size() - 3) + "gvx")) {
      continue;
    }
    if (DB_ProbeFile(path.c_str()) != kProbeFamilyFile || File_IsInUse(path.c_str())) continue;
    std::error_code ec;
    std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, ec);
    DB_FileSystem()->Remove(path);
  }
}
