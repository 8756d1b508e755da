/*
 * Sets up the main frame's record and gives the rest of the program access to it through the
 * window handle. FrameState_Init has to run first, because Frame_GetState accepts a record only by
 * the tag written there. The other frame services go through that check and, without a valid
 * record, fall back to null, 0, false or no action. The remaining functions build or search for
 * file paths and test whether a file is held open elsewhere.
 */
#include "app/shell/frame/frame_state.h"

#include <cstring>
#include <memory>

#include "app/shell/controls/gvx_window.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/shell/history/history.h"
#include "app/store/family_file.h"
#include "platform/storage/file_system.h"
#include "platform/win/cursor.h"
#include "platform/win/drives.h"
#include "platform/win/timer.h"
#include "wrapper/drives.h"
#include "wrapper/files.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/message_boxes.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

constexpr unsigned kKithseekIndexName = 7042;
constexpr unsigned kKithseekDrivePattern = 7043;
constexpr unsigned kHelpFolderName = 5022;
constexpr unsigned kHelpFileName = 6745;

// Cuts the text to 259 characters and adds the terminator, so a 300-character path still fits; out
// must have room for kFramePathSize bytes.
void copy_path(char* out, const std::string& text) {
  const std::size_t n = std::min(text.size(), std::size_t(kFramePathSize - 1));
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

// Callers append names straight to the result, so it has to end with a separator.
std::string program_folder() {
  char folder[kFramePathSize];
  File_ModulePath(folder, 1);
  return folder;
}

bool opens_for_reading(const std::string& path) {
  FileOpenInfo info{};
  return File_Open(path.c_str(), &info, kFileExist) == 0;
}

}  // namespace

// Clears the file and history pointers without freeing anything, so a caller that still needs
// either must save it first. The help files, help cursor and bar windows keep their values;
// FrameState_Init depends on that, since it fills the help fields before this call.
void FrameDoc_Init(FrameDoc* doc, HWND owner) {
  doc->size = kFrameDocSize;
  doc->tag = kFrameDocTag;
  doc->owner = owner;
  doc->file = nullptr;
  doc->current_ind = 0;
  doc->current_mrg = 0;
  doc->changed = true;
  doc->file_path[0] = 0;
  doc->history = nullptr;
  doc->busy = false;
  doc->file_words = {};
  doc->imported = false;
}

void FrameState_Init(FrameState* state, HWND frame, bool wait_box) {
  state->view_since = GetTickCount();
  state->run_since = state->view_since;
  state->search_text[0] = 0;
  state->replace_text[0] = 0;

  state->size = kFrameStateSize;
  state->tag = kFrameStateTag;
  state->view = 0;
  state->view_window = nullptr;
  state->frame = frame;
  state->last_ind_page = 13;
  state->last_mrg_page = 18;
  state->settings_pending = false;
  state->metrics_pending = false;

  FrameDoc& doc = state->current;
  doc.help_mode = 0;
  doc.help_mode2 = 0;
  char path[kFramePathSize];
  copy_path(doc.help_files[kHelpMain].data(), MakeHelpPathName(path));
  // The result can be ignored because path is filled either way, with the configured location when
  // no index file is found.
  App_FindKithseekCd(path);
  copy_path(doc.help_files[kHelpGuide].data(), path);
  copy_path(doc.help_files[kHelpKithseekTips].data(), program_folder() + Label(364));
  copy_path(doc.help_files[kHelpTutorial].data(), program_folder() + Label(366));
  // A cursor that is already set is kept; the system's help cursor is used only when the program's
  // own does not load.
  if (doc.help_cursor == nullptr) doc.help_cursor = LoadCursor(Instance(), Label(78));
  if (doc.help_cursor == nullptr) doc.help_cursor = LoadCursor(nullptr, IDC_HELP);
  // A record made afresh over a document that is still shown keeps no ring of the old one.
  HistoryRing* old_ring = doc.history;
  FrameDoc_Init(&doc, frame);
  doc.history = old_ring;
  History_Create(&doc);
  // This points into the record itself, so it holds only while the record stays at its address.
  // The reset of search below assigns in place and leaves the pointer valid.
  doc.search_context = &state->search;

  if (Shell_Hooks().init_view_blocks != nullptr) Shell_Hooks().init_view_blocks(*state);
  if (wait_box) WaitBox_InitStruct(&state->wait_box, &state->frame);
  state->search = SearchContext{};
}

// A state word that is null or whose record lacks the frame's tag gives null, so the services can
// be called before the record is set up.
FrameState* Frame_GetState(HWND frame) {
  auto* state = static_cast<FrameState*>(Wnd_GetState(frame));
  return state != nullptr && state->tag == kFrameStateTag ? state : nullptr;
}

FrameDoc* Frame_GetDoc(HWND frame) {
  FrameState* state = Frame_GetState(frame);
  return state != nullptr ? &state->current : nullptr;
}

FrameViewSettings* Frame_GetViewSettings(HWND frame) {
  FrameState* state = Frame_GetState(frame);
  return state != nullptr ? &state->view_settings : nullptr;
}

HWND Frame_GetViewWnd(HWND frame) {
  FrameState* state = Frame_GetState(frame);
  return state != nullptr ? state->view_window : nullptr;
}

void Frame_SetBusy(HWND frame, bool busy) {
  if (FrameState* state = Frame_GetState(frame)) state->current.busy = busy;
}

bool Frame_IsBusy(HWND frame) {
  FrameState* state = Frame_GetState(frame);
  return state != nullptr && state->current.busy;
}

// Leaves the document's changed flag alone; a caller that wants the next view switch to refresh
// sets it separately.
void Frame_SetSelection(HWND frame, std::uint32_t ind, std::uint32_t mrg) {
  if (FrameState* state = Frame_GetState(frame)) {
    state->current.current_ind = ind;
    state->current.current_mrg = mrg;
  }
}

void Frame_GetSelection(HWND frame, std::uint32_t* ind, std::uint32_t* mrg) {
  FrameState* state = Frame_GetState(frame);
  *ind = state != nullptr ? state->current.current_ind : 0;
  *mrg = state != nullptr ? state->current.current_mrg : 0;
}

// Despite the name, this sets exporting and touches neither settings_pending nor metrics_pending.
void Frame_SetPendingFlag(HWND frame, bool exporting) {
  if (FrameState* state = Frame_GetState(frame)) state->exporting = exporting;
}

bool Frame_GetCaptionMode(HWND frame) {
  FrameState* state = Frame_GetState(frame);
  return state != nullptr && state->current.cd_tree_mode;
}

void Frame_GetSearchContext(HWND frame, SearchContext** context) {
  FrameState* state = Frame_GetState(frame);
  *context = state != nullptr ? &state->search : nullptr;
}

std::uint16_t Frame_GetViewId(HWND frame) {
  FrameState* state = Frame_GetState(frame);
  return state != nullptr ? state->view : 0;
}

std::uint16_t Frame_GetPrevViewId(HWND frame) {
  FrameState* state = Frame_GetState(frame);
  return state != nullptr ? state->prev_view : 0;
}

FamilyFile* Frame_GetFile(HWND frame) {
  FrameState* state = Frame_GetState(frame);
  return state != nullptr ? state->current.file : nullptr;
}

// Answers data_folder of the global window's document, while Frame_GetFilePathOf answers file_path
// of a given frame. Both empty the buffer first, so it is a valid string even without a record.
void Frame_GetFilePath(char* buffer) {
  buffer[0] = 0;
  if (FrameState* state = Frame_GetState(GlobalWnd())) {
    copy_path(buffer, state->current.data_folder.data());
  }
}

void Frame_GetFilePathOf(HWND frame, char* buffer) {
  buffer[0] = 0;
  if (FrameState* state = Frame_GetState(frame)) copy_path(buffer, state->current.file_path.data());
}

void App_HelpFilePath(char* buffer) {
  std::string path = program_folder() + String_Load(kHelpFolderName);
  path += '/';
  path += String_Load(kHelpFileName);
  copy_path(buffer, path);
}

// Tries the program folder, then the CD drives in order, then the configured folder; the first
// file that opens wins.
int App_FindKithseekCd(char* buffer) {
  const std::string name = String_Load(kKithseekIndexName);
  std::string candidate = program_folder() + name;
  // With an empty name the candidate would be the bare folder, so it is not tried.
  if (!name.empty() && opens_for_reading(candidate)) {
    copy_path(buffer, candidate);
    return 1;
  }
  // A drive is its mount point here: the pattern takes the drive's folder.
  const std::string pattern = String_Load(kKithseekDrivePattern);
  for (int drive = 0; drive < 26 && !pattern.empty(); ++drive) {
    if (!Drive_IsCD(drive)) continue;
    // The pattern puts the file name straight after the folder, which here ends without '/'.
    std::string root = drive_root(drive);
    if (root.empty()) continue;
    // A root of /mnt/cd becomes /mnt/cd/, while a plain / stays as it is.
    if (root.back() != '/') root += '/';
    candidate = osprintf_string(pattern.c_str(), root);
    if (opens_for_reading(candidate)) {
      copy_path(buffer, candidate);
      return 1;
    }
  }
  // This path is not tested, so a result of 0 means the buffer names a place where the file may be
  // absent.
  copy_path(buffer, std::string(Ini_GetString(Label(401), "KithscanCD", "")) + name);
  return 0;
}

// Works in two stages: a plain open shows whether the file can be reached at all, then the storage
// layer's locks show whether someone holds it.
bool File_IsInUse(const char* path) {
  FileOpenInfo info{};
  const int shared = File_Open(path, &info, 0);
  // A file that cannot be opened here, such as a missing one, counts as not in use.
  if (shared < 0) return false;
  _lclose(shared);
  // The store holds the family files it opens with the storage layer's own locks, which plain
  // opens do not see: the file is asked for the way the store would ask for it.
  using gvx::storage::FsStatus;
  using gvx::storage::LockKind;
  using gvx::storage::OpenAccess;
  using gvx::storage::OpenDisposition;
  std::unique_ptr<gvx::storage::File> file;
  gvx::storage::FileSystem* fs = DB_FileSystem();
  if (fs->Open(path, OpenAccess::kReadWrite, OpenDisposition::kOpenExisting, &file) ==
      FsStatus::kOk) {
    // One who may write it needs it alone: no other open of any kind may hold it.
    const int alone = File_Open(path, &info, kFileShareExclusive);
    // The plain open above succeeded, so a failure now is taken as another holder and not as a
    // missing file.
    if (alone < 0) return true;
    _lclose(alone);
    return file->Lock(LockKind::kExclusive) == FsStatus::kLocked;
  }
  // A file this user may only read (a privatized copy, a read-only medium): only a writer holding
  // it stands in the way. Other readers, and the tests other readers make at the same moment,
  // take shared locks only, so that readers never turn one another away.
  if (fs->Open(path, OpenAccess::kRead, OpenDisposition::kOpenExisting, &file) != FsStatus::kOk) {
    return false;
  }
  // Only kLocked counts as in use; any other outcome of the lock answers false.
  return file->Lock(LockKind::kShared) == FsStatus::kLocked;
}

// The test is File_IsInUse, not the file's write permission, so a read-only file that nobody holds
// gives 0 and no warning.
int File_WarnIfReadOnly(HWND owner, const char* path) {
  if (!File_IsInUse(path)) return 0;
  MsgBox_Warning(owner, kFileInUseWarning);
  return 1;
}
