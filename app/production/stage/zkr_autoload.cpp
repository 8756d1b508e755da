/*
 * Loads submission disks one after another behind a modal dialog and gives their files sequence
 * numbers. ZkrLoad_Stage opens the log and repeats AutoLoad_Run, whose dialog procedure starts
 * al_run_loop. For each disk from the stack that loop writes the marker and calls
 * AutoLoad_LoadDisk: check, classify or read a volume set, reserve numbers, copy, load, finish.
 * AutoLoadState carries the stack, the kill flag and the number ranges of disk and run through
 * these steps. Errors are raised inside Zkr_Run blocks and come back as classes, whose severity
 * decides whether the disk is accepted and the run goes on.
 */
#include "app/production/stage/zkr_autoload.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/production/stage/zkr_stage_run.h"
#include "app/production/zkr_files.h"
#include "app/production/zkr_folders.h"
#include "app/production/zkr_guards.h"
#include "app/production/zkr_strings.h"
#include "app/production/zkr_text.h"
#include "platform/win/dialog.h"
#include "platform/win/list_box.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/instance.h"
#include "wrapper/ini.h"

namespace {

// The title of the message boxes shown during the run.
constexpr const char* al_kCaption = "Zorvane Automatic Data Entry";
constexpr const char* al_kLoadStage = "ZKRLOAD";
// The stage name put on the volumes of a set while it is being read. AutoLoad_CheckDisk lets a
// disk with this label through, so a set that stopped half way can be put in again.
constexpr const char* al_kSetStage = "MFBC";

// Seconds waited before and after each disk signal at the end of a run; both pauses are changed
// through autoload_set_signal_pause.
double al_signal_pause = 0.25;
double al_beep_pause = 0.5;

// The list line's status text of each status flag.
struct al_FlagText {
  std::uint32_t flag;
  unsigned text;
};
constexpr al_FlagText al_kFlagTexts[] = {
    {1, 9592},       {2, 9593},       {3, 9609},       {4, 9594},       {8, 9595},
    {0x10, 9596},    {0x20, 9597},    {0x40, 9598},    {0x80, 9599},    {0x100, 9602},
    {0x200, 9603},   {0x400, 9605},   {0x800, 9606},   {0x1000, 9600},  {0x2000, 9604},
    {0x4000, 9608},  {0x8000, 9610},  {0x10000, 9601}, {0x20000, 9611}, {0x40000, 9612}};

// Severity steers the whole run. At 0 a disk is loaded, and at 1 too when it has a single
// submission. At 2, or at 1 with several submissions, the files go and the first number stays as a
// record of the error. At 3 the disk is rejected but the next one is tried, and from 4 on the run
// stops.
int al_severity(ZkrError c) { return Zkr_ErrorSeverity(c); }

// On equal severity the first argument wins, so a running result keeps the class that was met
// first.
ZkrError al_worse(ZkrError a, ZkrError b) { return al_severity(b) > al_severity(a) ? b : a; }

// Ends the enclosing Zkr_Run block when the class reaches the bar. Callers pass 1 to stop on any
// problem and 2 to let a class of severity 1 pass.
void al_raise_from(ZkrError error_class, int bar) {
  if (al_severity(error_class) >= bar) Zkr_Error(error_class, __FILE__, __LINE__);
}

// Called between the longer steps of a load, so that a cancel takes effect there and still goes
// through the failure path that finishes the disk.
void al_raise_if_killed(AutoLoadState* state) {
  if (AutoLoad_KillRequested(state)) Zkr_Error(kZkrKilled, __FILE__, __LINE__);
}

std::string al_now_text() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  char text[kZkrShortTextSize];
  return Zkr_TimeText(&local, text);
}

std::string al_time_text(std::int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&t, &local);
  char text[kZkrShortTextSize];
  return Zkr_TimeText(&local, text);
}

void al_show(HWND owner, const std::string& text, UINT icon) {
  MessageBox(owner, text.c_str(), al_kCaption, MB_OK | icon);
}

std::string al_error_text(ZkrError c) {
  char text[kZkrTextSize];
  return Zkr_ErrorText(c, text);
}

void al_beep_five_times() {
  for (int i = 0; i < 5; ++i) {
    MessageBeep(MB_ICONEXCLAMATION);
    Zkr_Wait(al_beep_pause);
  }
}

std::string al_disk_name(AutoLoadState* state) { return AutoLoad_DiskName(state); }

std::string al_info_file_name() { return Zkr_String(kZkrTextInfoFile); }

std::string al_info_extension() { return AutoLoad_Extension(Zkr_String(kZkrTextInfoFile)); }

// The list: a line a disk, the last one rebuilt as the disk goes on.
HWND al_list_of(AutoLoadState* state) { return GetDlgItem(state->window, kAutoLoadList); }

// Scrolls to the newest line and clears the selection; an index of -1 means no selection to the
// list box.
void al_show_last_line(HWND list) {
  const LRESULT count = SendMessage(list, LB_GETCOUNT, 0, 0);
  if (count > 0) SendMessage(list, LB_SETTOPINDEX, static_cast<WPARAM>(count - 1), 0);
  SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

// Picks the text in three steps: a severity above 3 shows the stopped text, then the class's
// status flag is looked up in the table, and last comes the caller's own text. A class without a
// flag therefore shows what the caller is doing, or the neutral text when status_id is 0.
std::string al_status_text(ZkrError error_class, unsigned status_id) {
  if (al_severity(error_class) > 3) return Zkr_String(kZkrTextStatusStopped);
  const std::uint32_t flag = ZkrData_StatusFromError(error_class);
  for (const al_FlagText& f : al_kFlagTexts) {
    if (f.flag == flag && flag != 0) return Zkr_String(f.text);
  }
  return Zkr_String(status_id != 0 ? status_id : kZkrTextStatusNone);
}

std::string al_line_text(AutoLoadState* state, ZkrError error_class, unsigned status_id, bool last) {
  const long first = state->disk_first;
  const long end = state->disk_last;
  return ZkrStage_Format(kZkrTextListLine, static_cast<int>(DiskStack_Count(&state->stack)),
                ZkrStage_Stem(first).c_str(), ZkrStage_Stem(end).c_str(),
                al_time_text(state->disk_start).c_str(), last ? al_now_text().c_str() : "",
                al_status_text(error_class, status_id).c_str());
}

// The numbers are set to -1 before anything else, even without a window, because the failure path
// of AutoLoad_LoadDisk reads them to learn whether this disk had reserved any. The start time is
// kept here too, as later updates rebuild the whole line from the state.
void al_add_disk_line(AutoLoadState* state) {
  state->disk_first = -1;
  state->disk_last = -1;
  state->disk_start = static_cast<std::int64_t>(std::time(nullptr));
  if (state->window == nullptr) return;
  HWND list = al_list_of(state);
  const std::string text = al_line_text(state, kZkrNone, kZkrTextReadingDisk, false);
  SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  al_show_last_line(list);
}

// Replaces the newest list line by deleting and adding it, since a list box has no message to
// change a line's text. It must follow al_add_disk_line for the same disk, or the previous disk's
// line would be overwritten.
void al_update_line(AutoLoadState* state, ZkrError error_class, unsigned status_id, bool last) {
  if (state->window == nullptr) return;
  HWND list = al_list_of(state);
  const std::string text = al_line_text(state, error_class, status_id, last);
  const LRESULT count = SendMessage(list, LB_GETCOUNT, 0, 0);
  if (count > 0) {
    char shown[kZkrTextSize * 2] = {};
    // The length comes without the terminator, so it must be below the buffer size and not equal
    // to it. A longer line is not fetched; the buffer then stays empty, and the line is replaced
    // without the comparison.
    if (SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(count - 1), 0) <
        static_cast<LRESULT>(sizeof shown)) {
      SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(count - 1), reinterpret_cast<LPARAM>(shown));
    }
    // An unchanged line is left standing, which spares the list a redraw.
    if (text == shown) return;
    SendMessage(list, LB_DELETESTRING, static_cast<WPARAM>(count - 1), 0);
  }
  SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  al_show_last_line(list);
}

void al_set_text(AutoLoadState* state, int id, const std::string& text) {
  if (state->window != nullptr) SetDlgItemText(state->window, id, text.c_str());
}

// The path of a disk's file after the disk's own path.
std::string al_on_disk(AutoLoadState* state, const char* path) {
  // With the disk at "/m/a/" the path "/m/a/SUB/X.TXT" gives "SUB/X.TXT". A path that does not
  // begin with the disk's path is kept whole apart from its leading slashes.
  const char* disk = DiskStack_CurrentPath(&state->stack);
  const char* rest = path;
  if (disk != nullptr && std::strncmp(path, disk, std::strlen(disk)) == 0) {
    rest = path + std::strlen(disk);
  }
  while (*rest == '/' || *rest == '\\') ++rest;
  return rest;
}

// The disk's files in name order, so that a disk loads the same way on every run.
std::uint32_t al_list_disk(AutoLoadState* state, ZkrFileTable* list) {
  // The return value is the number of files found, which can be larger than list->count when the
  // table is full. Callers that care about the overflow must use the return value and not the
  // table's count.
  const char* disk = DiskStack_CurrentPath(&state->stack);
  const std::uint32_t found = Zkr_ListFiles(disk != nullptr ? disk : "", list);
  // The paths are copied out first because the sorted order is written back over the same table.
  // The marks and values are not moved along, so sorting has to come before a caller fills them
  // in.
  std::vector<std::string> paths(list->paths, list->paths + list->count);
  std::sort(paths.begin(), paths.end());
  for (std::uint32_t i = 0; i < list->count; ++i) {
    std::snprintf(list->paths[i], kZkrFileTablePath, "%s", paths[i].c_str());
  }
  return found;
}

// An empty part is never contained, although std::string::find would report it at position 0.
bool al_contains_no_case(const std::string& text, const std::string& part) {
  std::string a = text, b = part;
  for (char& c : a) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (char& c : b) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return !b.empty() && a.find(b) != std::string::npos;
}

// The load marker: the sequence file's start while a disk is loaded.
std::string al_root_file(unsigned id) { return ZkrFolder_Root() + Zkr_String(id); }

// Creates the marker and copies at most the first 255 bytes of the sequence file into it. The
// marker is opened exclusively, so one that already exists makes this fail and the disk is not
// loaded. al_run_loop deletes the marker once the disk has been accepted or rejected.
ZkrError al_write_marker() {
  const std::string marker = al_root_file(kZkrTextLoadMarker);
  const std::string sequence = al_root_file(kZkrTextSequenceFile);
  int out = Zkr_OpenRetry(marker.c_str(), kZkrOpenCreate | kZkrOpenExclusive, kZkrRetryPause);
  if (out < 0) {
    Zkr_SetErrorText(kZkrFileCreate, marker.c_str());
    return Zkr_DosErrorClass(kZkrFileCreate);
  }
  ZkrError result = kZkrNone;
  const int in = Zkr_OpenRetry(sequence.c_str(), kZkrOpenRead, kZkrRetryPause);
  if (in < 0) {
    Zkr_SetErrorText(kZkrSeqBad, sequence.c_str());
    result = kZkrSeqBad;
  } else {
    char bytes[255];
    const ssize_t got = read(in, bytes, sizeof bytes);
    // A write of fewer bytes than were read counts as a failure, as does an error of the read
    // itself.
    if (got < 0 || Zkr_WriteRetry(out, bytes, static_cast<std::uint32_t>(got), kZkrRetryPause) != got) {
      result = kZkrUnknown;
    }
    if (Zkr_CloseRetry(in, kZkrRetryPause) != 0) result = al_worse(result, kZkrUnknown);
  }
  if (Zkr_CloseRetry(out, kZkrRetryPause) != 0) result = al_worse(result, kZkrUnknown);
  return result;
}

// Every file of the number in the folder is deleted.
void al_delete_number_files(const std::string& folder, long number) {
  // The dot belongs to the stem, so that number 12 does not also match the files of a longer name
  // that begins with the same digits.
  const std::string stem = ZkrStage_Stem(number) + ".";
  std::error_code error;
  // The paths are collected before the first delete, because it is unspecified whether a directory
  // iterator notices files removed while it is running.
  std::vector<std::string> doomed;
  for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = item.path().filename().string();
    if (item.is_regular_file(error) && name.size() > stem.size() &&
        strncasecmp(name.c_str(), stem.c_str(), stem.size()) == 0) {
      doomed.push_back(item.path().string());
    }
  }
  for (const std::string& path : doomed) Zkr_DeleteFile(path.c_str());
}

// The disk's submitter information file copied as the first number's.
ZkrError al_keep_info_file(AutoLoadState* state, long first) {
  const char* disk = DiskStack_CurrentPath(&state->stack);
  if (disk == nullptr || first < 0) return kZkrNone;
  const std::string source = std::string(disk) + al_info_file_name();
  if (!Zkr_Exists(source.c_str())) return kZkrNone;
  const ZkrError made = Zkr_MakeFolder(ZkrFolder_Group3(first).c_str());
  if (made != kZkrNone) return made;
  const std::string target =
      AutoLoad_NumberPath(ZkrFolder_Group3(first), first, al_info_extension().c_str());
  return Zkr_CopyFile(target.c_str(), source.c_str());
}

// Runs from the message pump while a disk is loading, so it only sets the flag; the load ends at
// its next check. Any answer other than No counts as yes, including the 0 that MessageBox returns
// when it cannot be shown.
void al_on_kill_request(HWND dialog) {
  auto* state = reinterpret_cast<AutoLoadState*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset));
  if (state == nullptr) return;
  if (MessageBox(dialog, Zkr_String(kZkrTextAskKill), al_kCaption, MB_YESNO | MB_ICONEXCLAMATION) !=
      IDNO) {
    ZkrStageLog_Write(state->stage_log, kZkrLogDate, DiskStack_Count(&state->stack));
    state->kill = 1;
  }
}

void al_run_loop(HWND dialog);

// Binds the state to the window, then opens the stack and asks the operator what to load. Ending
// the dialog with 0 in either step also ends the loop in ZkrLoad_Stage, so a cancelled question
// does not bring the dialog up again.
void al_on_open(HWND dialog, LPARAM lparam) {
  AutoLoadState* state = GvxDlg_BindRecord<AutoLoadState>(dialog, lparam, kAutoLoadTag);
  state->window = dialog;
  const int stops[] = {30, 90, 150, 190, 230, 270};
  SendDlgItemMessage(dialog, kAutoLoadList, LB_SETTABSTOPS, 6, reinterpret_cast<LPARAM>(stops));
  for (int id : {kAutoLoadStarted, kAutoLoadWorking, kAutoLoadSince}) SetDlgItemText(dialog, id, "");
  const ZkrError opened =
      DiskStack_Open(&state->stack, state->source_path, state->folder_source != 0, dialog);
  if (al_severity(opened) >= 4) {
    if (opened != kZkrStackInternal) al_show(dialog, al_error_text(opened), MB_ICONSTOP);
    EndDialog(dialog, 0);
    return;
  }
  state->source_path[0] = '\0';
  if (DiskStack_AskLoad(dialog, &state->stack, &state->mailing) == 0) {
    EndDialog(dialog, 0);
    return;
  }
  // Posting lets WM_INITDIALOG return first, so that the dialog can appear before the long loop
  // starts. If the message cannot be posted the loop runs at once.
  if (!PostMessage(dialog, kAutoLoadRunMessage, 0, 0)) al_run_loop(dialog);
}

// Works through the stack inside a single message and then ends the dialog. Two results are kept
// apart: run is the class of the last disk, stack_status that of the stack itself. A rejected disk
// of severity 3 does not end the loop, and its class is replaced by the next disk's.
void al_run_loop(HWND dialog) {
  auto* state = reinterpret_cast<AutoLoadState*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset));
  if (state == nullptr) return;
  ZkrError run = al_worse(kZkrNone, ZkrStageLog_Write(state->stage_log, kZkrLogNote, 0));
  al_set_text(state, kAutoLoadStarted, ZkrStage_Format(kZkrTextStartedAt, al_now_text().c_str()));
  ZkrError stack_status = kZkrNone;
  bool took_disk = false;
  const std::string marker = al_root_file(kZkrTextLoadMarker);
  while (al_severity(run) < 4 && stack_status == kZkrNone) {
    stack_status = DiskStack_Next(&state->stack, 'S');
    if (stack_status != kZkrNone) break;
    took_disk = true;
    const ZkrError marked = al_write_marker();
    // A disk is loaded only under a marker that was written without error; otherwise the marker's
    // class stands in for the load result and decides between accept and reject.
    run = marked != kZkrNone ? marked : AutoLoad_LoadDisk(state);
    stack_status = DiskStack_Check(&state->stack);
    if (stack_status != kZkrNone) break;
    if (al_severity(run) < 3) {
      DiskStack_Accept(&state->stack);
    } else {
      DiskStack_Reject(&state->stack, run);
      ++state->rejected;
    }
    // A cancel can arrive after the last check within the load, when the disk itself went well.
    // The disk stays accepted, and the class set here is what the operator's stop is known by
    // afterwards.
    if (state->kill != 0 && al_severity(run) < 4) run = kZkrKilled;
    if (Zkr_DeleteFile(marker.c_str()) != kZkrNone) run = al_worse(run, kZkrUnknown);
  }

  // Both -1 and -2 mean that no number was loaded. With first 120 and last 124 the count is 124 -
  // 120 + 1 = 5; without a last number it is 0, and the log gets the first number as both ends of
  // the range.
  const bool has_last = state->last_number != -1 && state->last_number != -2;
  long loaded = 0;
  if (has_last) loaded = std::max<long>(0, state->last_number - state->first_number + 1);
  const long first = state->first_number < 0 ? 0 : state->first_number;
  const long last = has_last ? state->last_number : first;
  const auto disks = static_cast<unsigned long>(DiskStack_Count(&state->stack));
  run = al_worse(run, ZkrStageLog_WriteCounts(state->stage_log, kZkrLogCounts, static_cast<long>(disks),
                                           static_cast<unsigned long>(loaded),
                                           static_cast<unsigned long>(first),
                                           static_cast<unsigned long>(last)));
  run = al_worse(run, ZkrStageLog_AddCounts(state->stage_log, static_cast<std::uint32_t>(state->rejected),
                                         static_cast<std::uint32_t>(loaded),
                                         static_cast<std::uint32_t>(disks), 1));
  // The list shows the last disk's end before the operator is signalled.
  AutoLoad_KillRequested(state);
  for (int i = 0; i < 3; ++i) {
    Zkr_Wait(al_signal_pause);
    DiskStack_Signal(&state->stack);
    Zkr_Wait(al_signal_pause);
  }

  std::string message;
  // A stop by the operator and a stopped volume set get no message here: the first was the
  // operator's own choice and the second was reported when it happened.
  if (al_severity(run) > 3 && run != kZkrKilled && run != kZkrMfbcStopped) {
    message = al_error_text(run);
    // An empty stack is the normal end once a disk was taken. It is reported only when the run
    // found no disk at all.
    ZkrStageLog_Error(state->stage_log, run, state->last_number);
  } else if (stack_status != kZkrNone && (stack_status != kZkrStackEmpty || !took_disk)) {
    message = al_error_text(stack_status);
  }
  if (!message.empty()) {
    const std::string text =
        run == kZkrDriveEmpty
            ? ZkrStage_Format(kZkrTextDriveEmptyStop, message.c_str(), static_cast<int>(disks))
            : ZkrStage_Format(kZkrTextStackStopped, message.c_str(), static_cast<int>(disks) + 1);
    al_show(dialog, text, MB_ICONSTOP);
  }
  if (state->rejected > 0) DiskStack_ShowRejects(dialog, &state->stack);
  if (has_last) {
    al_show(dialog,
         ZkrStage_Format(kZkrTextLoadedRange, ZkrStage_Stem(state->first_number).c_str(),
                ZkrStage_Stem(state->last_number).c_str()),
         MB_ICONINFORMATION);
  }
  // The answer 1 lets ZkrLoad_Stage open the dialog for another stack, unless the kill flag was
  // set; 0 ends the stage.
  EndDialog(dialog, al_severity(run) < 4 ? 1 : 0);
}

}  // namespace

void autoload_set_signal_pause(double seconds) {
  al_signal_pause = seconds;
  al_beep_pause = seconds * 2;
}

// Doubles as the message pump of the run. The loop occupies the dialog's thread, so button clicks
// and repaints are handled only when this is called, and a long step without a call freezes the
// window. Once the flag is set it answers at once without pumping.
bool AutoLoad_KillRequested(AutoLoadState* state) {
  if (state->kill != 0) return true;
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (state->window != nullptr && IsDialogMessage(state->window, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return state->kill != 0;
}

// Makes sure a disk can be read and has not been through a stage yet, before any number is spent
// on it. The first step that fails gives the class; a cancel noticed between the steps gives
// kZkrKilled.
ZkrError AutoLoad_CheckDisk(AutoLoadState* state) {
  ZkrError result = DiskStack_TestDisk(&state->stack, true);
  if (result != kZkrNone) return result;
  if (AutoLoad_KillRequested(state)) return kZkrKilled;
  char label[kStackLabelSize];
  result = DiskStack_GetLabel(&state->stack, label);
  if (result != kZkrNone) return result;
  if (state->reload == 0) {
    const char* stage = nullptr;
    // A label that cannot be parsed, or has no stage, belongs to a fresh disk and passes. The
    // reload option skips this test, so disks that are already labelled can be loaded again.
    if (ZkrLabel_Parse(label, nullptr, nullptr, nullptr, &stage) && stage != nullptr &&
        strcasecmp(stage, al_kSetStage) != 0) {
      return kZkrProcessedAlready;
    }
  }
  if (AutoLoad_KillRequested(state)) return kZkrKilled;
  if (DiskStack_UsesLoader(&state->stack)) {
    // Writes a trial label and then puts the old one back. A disk that cannot be labelled is thus
    // found now and not after its files have been loaded.
    result = DiskStack_SetLabel(&state->stack, al_kLoadStage);
    if (result == kZkrNone) result = DiskStack_SetLabel(&state->stack, label);
    if (result != kZkrNone) return result;
  }
  return AutoLoad_KillRequested(state) ? kZkrKilled : kZkrNone;
}

// A volume of a set is a disk with exactly one file that Mfbc_IsVolume accepts. The list is filled
// in either case, and LoadMultiFloppy relies on its first path being the volume just examined.
bool AutoLoad_IsMultiFloppyDisk(AutoLoadState* state, ZkrError* error_class, ZkrFileTable* list,
                                MfbcVolumeInfo* info) {
  bool result = false;
  ZkrError failed = Zkr_Run(kZkrMfbcProblem, nullptr, [&] {
    if (al_list_disk(state, list) != 1 || list->count != 1) return;
    std::int16_t volume = 0;
    if (!Mfbc_IsVolume(list->paths[0], &volume, nullptr)) return;
    al_raise_from(Mfbc_ReadVolumeInfo(list->paths[0], info), 1);
    // A total of 0 also counts as a set: a volume need not state the total, and the loader then
    // waits for one that does. Only a total of exactly 1 is loaded as an ordinary file.
    result = info->total_volumes != 1;
  });
  // Classes from kZkrMfbcIncomplete upward are answered as kZkrUnknown, so the caller does not see
  // them from this test.
  if (failed >= kZkrMfbcIncomplete) failed = kZkrUnknown;
  if (failed != kZkrNone) result = false;
  *error_class = failed;
  return result;
}

// Sorts the files into submissions, the information file and extras, and links duplicates to their
// first copy. A submission to be loaded has the submission mark and the value -1; CopyFiles and
// LoadDisk select by the same two fields. The count answered is that of the distinct submissions,
// which is how many numbers get reserved.
ZkrError AutoLoad_ClassifyFiles(AutoLoadState* state, ZkrFileTable* list, std::uint32_t* count) {
  const char* disk = DiskStack_CurrentPath(&state->stack);
  Zkr_SetErrorText(kZkrDiskRead, disk);
  *count = al_list_disk(state, list);
  if (disk == nullptr) return kZkrDiskRead;
  bool zipped = false, extra = false;
  const std::string zip = Zkr_String(kZkrTextZippedExtension);
  const std::string accepted = Zkr_String(kZkrTextSubmissionExtensions);
  for (std::uint32_t i = 0; i < list->count; ++i) {
    if (al_contains_no_case(list->paths[i], al_info_file_name())) {
      list->marks[i] = kAutoLoadInfo;
      continue;
    }
    std::string ext = AutoLoad_Extension(list->paths[i]);
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!ext.empty() && ext == zip) {
      // The error text names the first zipped file, even when an extra file was named before it.
      // Extras do not replace that name later, which matches the result below, where zipped comes
      // before non-submission.
      if (!zipped) Zkr_SetErrorText(kZkrFileZipped, al_on_disk(state, list->paths[i]).c_str());
      zipped = true;
      // The accepted extensions form one string with a semicolon on both sides of each, in
      // capitals. Searching for ";TXT;" cannot hit part of a longer extension, as a bare "TXT"
      // could.
      list->marks[i] = kAutoLoadExtra;
    } else if (ext.empty() || accepted.find(";" + ext + ";") == std::string::npos) {
      if (!extra && !zipped) {
        Zkr_SetErrorText(kZkrFileNonSubmission, al_on_disk(state, list->paths[i]).c_str());
      }
      extra = true;
      list->marks[i] = kAutoLoadExtra;
    }
  }
  std::uint32_t counted = 0;
  for (std::uint32_t i = 0; i < list->count; ++i) {
    if (list->marks[i] != kAutoLoadSubmission || list->values[i] != -1) continue;
    struct stat st {};
    if (stat(list->paths[i], &st) == 0 && (st.st_mode & S_IWUSR) == 0 &&
        chmod(list->paths[i], st.st_mode | S_IWUSR) != 0) {
      Zkr_SetErrorText(kZkrFileWrite, list->paths[i]);
      return kZkrFileWrite;
    }
    ++counted;
    // The value of a duplicate is the index of the file it equals. If files 0 and 2 of three are
    // identical, values[2] becomes 0, file 2 is skipped when its turn comes, and counted ends at
    // 2.
    for (std::uint32_t j = i + 1; j < list->count; ++j) {
      if (list->marks[j] != kAutoLoadSubmission || list->values[j] != -1) continue;
      if (Zkr_CompareFiles(list->paths[i], list->paths[j]) == kZkrFileDuplicate) {
        list->values[j] = static_cast<std::int32_t>(i);
      }
    }
  }
  // Files beyond the table's 250 count as submissions too.
  counted += *count - list->count;
  *count = counted;
  if (zipped) return kZkrFileZipped;
  if (counted > kZkrFileTableSize) return kZkrDiskTooMany;
  // A disk of extra files alone is empty when they are ignored, and refused when not.
  if (counted == 0 && (!extra || state->ignore_extra != 0)) return kZkrDiskEmpty;
  if (extra) return kZkrFileNonSubmission;
  return kZkrNone;
}

// Takes count numbers in a row and notes them in the state: 3 numbers from 500 give disk_first 500
// and disk_last 502. The run's first number is set once and kept for later disks.
ZkrError AutoLoad_ReserveNumbers(AutoLoadState* state, unsigned count, long* first) {
  *first = ZkrData_ReserveNumbers(count);
  if (*first == -2) return kZkrSeqBad;
  if (state->first_number == -1) state->first_number = static_cast<std::int32_t>(*first);
  state->disk_first = static_cast<std::int32_t>(*first);
  state->disk_last = static_cast<std::int32_t>(*first + count - 1);
  // A new number must not have files in any of the four folders. One found means that the sequence
  // file lags behind the folders, and loading would mix two submissions under one number.
  for (long n = *first; n < *first + static_cast<long>(count); ++n) {
    for (const std::string& folder :
         {ZkrFolder_Group3(n), ZkrFolder_Group2(n), ZkrFolder_Sub1(), ZkrFolder_Sub4()}) {
      char found[kZkrPathSize];
      if (Zkr_FindFile(AutoLoad_NumberPath(folder, n, "*").c_str(), found) != 0) {
        Zkr_SetErrorText(kZkrSeqSync, found);
        return kZkrSeqSync;
      }
    }
  }
  return kZkrNone;
}

// Gives the submissions consecutive numbers in list order. The number moves on only for a file
// that is really copied; the information file goes under the first number, and duplicates and
// extras are passed over. LoadDisk counts in the same way, so a change to the selection here must
// be made there too.
ZkrError AutoLoad_CopyFiles(AutoLoadState* state, ZkrFileTable* list, long first, long last) {
  return Zkr_Run(kZkrDiskRead, nullptr, [&] {
    for (long n = first; n <= last; ++n) al_raise_from(Zkr_MakeFolder(ZkrFolder_Group3(n).c_str()), 1);
    long n = first;
    for (std::uint32_t i = 0; i < list->count; ++i) {
      std::string target;
      if (list->marks[i] == kAutoLoadSubmission && list->values[i] == -1) {
        target = AutoLoad_NumberPath(ZkrFolder_Group3(n), n,
                                     AutoLoad_Extension(list->paths[i]).c_str());
        ++n;
      } else if (list->marks[i] == kAutoLoadInfo) {
        target = AutoLoad_NumberPath(ZkrFolder_Group3(first), first,
                                     AutoLoad_Extension(list->paths[i]).c_str());
      } else {
        continue;
      }
      const ZkrError copied = Zkr_CopyFile(target.c_str(), list->paths[i]);
      // A read error comes from the disk and not from the work folders, so it is raised as a disk
      // error.
      al_raise_from(copied == kZkrFileRead ? kZkrDiskRead : copied, 1);
    }
    (void)state;
  });
}

// Closes a disk whatever its outcome: labels it, keeps or removes the files of its numbers and,
// for an error, leaves a record of it. The class answered is the given one or a worse one met
// here. It can run twice for one disk, when the first call answers a class that LoadDisk raises.
ZkrError AutoLoad_FinishDisk(AutoLoadState* state, long first, long last, ZkrError error_class,
                             bool relabel) {
  ZkrError worst = error_class;
  // The disk's name as it came, before the label names its numbers.
  const std::string original_name = al_disk_name(state);
  const char* disk = DiskStack_CurrentPath(&state->stack);
  if (disk != nullptr) {
    std::error_code error;
    std::vector<std::string> doomed;
    for (const auto& item : std::filesystem::directory_iterator(disk, error)) {
      if (item.is_regular_file(error) &&
          strncasecmp(item.path().filename().c_str(), al_kLoadStage, std::strlen(al_kLoadStage)) == 0) {
        doomed.push_back(item.path().string());
      }
    }
    for (const std::string& path : doomed) Zkr_DeleteFile(path.c_str());
  }
  const int sev = al_severity(error_class);
  bool partly = false;
  if (sev < 3) {
    // A disk can fail before it has a number, for example when it is empty. Below severity 3 it is
    // given one now, so that there is a number for its label and for the record of the error.
    if (first < 0) {
      const ZkrError reserved = AutoLoad_ReserveNumbers(state, 1, &first);
      if (reserved != kZkrNone) return al_worse(worst, kZkrSeqBad);
      last = first;
    }
    state->last_number = static_cast<std::int32_t>(last);
    if (state->first_number == -1) state->first_number = static_cast<std::int32_t>(first);
    // Several submissions with a class of severity 1 cannot share one record as loaded. The disk
    // is then treated like a refused one: its files go, and the first number carries the error.
    partly = last > first && sev == 1;
    if (relabel) {
      char label[kStackLabelSize];
      if (!ZkrLabel_Make(label, first, last, sev > 1 || partly, al_kLoadStage)) {
        worst = al_worse(worst, kZkrVolumeCantCreat);
      } else {
        worst = al_worse(worst, DiskStack_SetLabel(&state->stack, label));
      }
    }
    worst = al_worse(worst, al_keep_info_file(state, first));
  }
  // A loaded disk is done here. What follows removes files and is for refused or rejected disks.
  if (sev <= 1 && !partly) return worst;

  SubmissionRecord record;
  bool have_record = false;
  for (long n = first; n >= 0 && n <= last; ++n) {
    al_delete_number_files(ZkrFolder_Group3(n), n);
    al_delete_number_files(ZkrFolder_Group2(n), n);
    // The first number's record is read before the files in the Sub1 folder are deleted, so a
    // record kept there can still be found. If none can be read, a fresh one with the run's
    // mailing is used.
    if (n == first && sev < 3) {
      ZkrData_Init(&record, n);
      char path[kZkrPathSize];
      if (ZkrData_DefaultPath(&record, path) != kZkrNone || ZkrData_Read(path, &record) != kZkrNone) {
        ZkrData_Init(&record, n);
        record.mailing = state->mailing;
      }
      // The files of this number have just been deleted, so size and individuals are set back to
      // -1.
      record.gvx_file_size = -1;
      record.gvx_individuals = -1;
      have_record = true;
    }
    al_delete_number_files(ZkrFolder_Sub1(), n);
  }
  // A rejected disk's numbers were not loaded, whatever its submissions had reached.
  if (sev >= 3 && first >= 0 && state->last_number >= first && state->last_number <= last) {
    // Takes the run's end back to just before this disk. In a run from 100, rejecting a disk with
    // 105 to 107 gives 104; rejecting the first disk gives 99, which lies below the start, so -1
    // stands for nothing loaded.
    state->last_number = first - 1 >= state->first_number ? static_cast<std::int32_t>(first - 1) : -1;
  }
  if (sev < 3 && have_record) {
    if (last > first) {
      char warning[64];
      std::snprintf(warning, sizeof warning, "One of %d files has this error",
                    static_cast<int>(last - first + 1));
      ZkrData_AddWarning(&record, warning);
    }
    record.status |= ZkrData_StatusFromError(error_class);
    std::snprintf(record.orig_id, sizeof record.orig_id, "%s", original_name.c_str());
    char path[kZkrPathSize] = {};
    worst = al_worse(worst, ZkrData_Write(path, &record, false));
    // The copy made earlier was deleted together with the other files of the first number, so it
    // is made again.
    worst = al_worse(worst, al_keep_info_file(state, first));
  }
  return worst;
}

// Reads the volumes of a set from successive disks into numbered files under one number. It starts
// with the disk already in place and leaves the last one in place, for the caller to finish and
// accept. A failure is finished, logged and shown here, and kZkrMfbcStopped tells the callers not
// to do so again.
ZkrError AutoLoad_LoadMultiFloppy(AutoLoadState* state, ZkrFileTable* list,
                                  const MfbcVolumeInfo* info, long first, int* volumes,
                                  std::int32_t* size) {
  int loaded = 0;
  int total = 0;
  std::uint32_t seen = 0;  // a bit for each volume
  MfbcVolumeInfo first_info = *info;
  MfbcVolumeInfo current = *info;
  const ZkrError failed = Zkr_Run(kZkrDiskRead, nullptr, [&] {
    al_raise_from(Zkr_MakeFolder(ZkrFolder_Group3(first).c_str()), 1);
    ZkrError found = kZkrNone;
    bool complete = false;
    for (bool more = true; more && !complete;) {
      const int volume = current.volume;
      // The limit of 31 keeps the volume's bit within the 32 bits of seen.
      if (volume < 1 || volume > 31) Zkr_Error(kZkrMfbcProblem, __FILE__, __LINE__);
      if ((seen & (1u << volume)) != 0) Zkr_Error(kZkrMfbcFileOrder, __FILE__, __LINE__);
      // Volume 1 has to be the last disk read. In a set of 3 read as 3, 2, 1, two are loaded when
      // it comes, and 2 + 1 equals the total. Coming first it meets a total of 0 and is refused,
      // as the total is taken over only further down.
      if (volume == 1 && loaded + 1 != total) Zkr_Error(kZkrMfbcFirstNotEnd, __FILE__, __LINE__);
      // From the second disk on, size, individuals, date, time and both names must equal those of
      // the first disk read, or the volume belongs to another set.
      if (loaded > 0 &&
          (current.source_size != first_info.source_size ||
           current.individuals != first_info.individuals || current.date != first_info.date ||
           current.time != first_info.time ||
           std::strcmp(current.second_name, first_info.second_name) != 0 ||
           std::strcmp(current.file_name, first_info.file_name) != 0)) {
        Zkr_Error(kZkrMfbcMismatch, __FILE__, __LINE__);
      }
      if (current.total_volumes != 0) total = current.total_volumes;
      const std::string extension = "." + AutoLoad_Extension(list->paths[0]);
      char numbered[16];
      // The volume number goes into the extension, so the volumes lie side by side under the same
      // sequence number.
      Zkr_NumberedExt(extension.c_str(), volume, numbered);
      const std::string target = AutoLoad_NumberPath(ZkrFolder_Group3(first), first, numbered);
      const ZkrError copied = Zkr_CopyFile(target.c_str(), list->paths[0]);
      if (copied == kZkrFileRead) {
        const char* disk = DiskStack_CurrentPath(&state->stack);
        // A failed read from a drive letter after C gets its own class; other disks get the plain
        // read error.
        const bool far_drive = disk != nullptr && std::isalpha(static_cast<unsigned char>(disk[0])) &&
                               disk[1] == ':' && std::toupper(static_cast<unsigned char>(disk[0])) > 'C';
        Zkr_Error(far_drive ? kZkrMayAdlFault : kZkrDiskRead, __FILE__, __LINE__);
      }
      al_raise_from(copied, 1);
      // The highest volume's cumulative figure covers the whole set; LoadDisk stores it as the
      // original size in the record.
      if (total != 0 && volume == total) *size = static_cast<std::int32_t>(current.cumulative);
      // The label's range carries the volume number: volume 3 of number 200 is labelled 200 to
      // 202. Volume 1 gets none here, because it is the last disk and AutoLoad_FinishDisk labels
      // it with the load stage.
      if (volume > 1) {
        char label[kStackLabelSize];
        if (!ZkrLabel_Make(label, first, first + volume - 1, false, al_kSetStage)) {
          Zkr_Error(kZkrVolumeCantCreat, __FILE__, __LINE__);
        }
        al_raise_from(DiskStack_SetLabel(&state->stack, label), 1);
      }
      ++loaded;
      seen |= 1u << volume;
      if (total != 0 && loaded >= total) {
        // No volume number may exceed the total. For 3 volumes the bits 1 to 3 vanish when shifted
        // by 4, while a volume 5 would leave a bit. As repeats are refused above, as many volumes
        // as the total then means that none is missing.
        if ((seen >> (total + 1)) != 0) Zkr_Error(kZkrMfbcProblem, __FILE__, __LINE__);
        complete = true;
        break;
      }
      al_raise_if_killed(state);
      // The finished volume has to leave the drive before the next disk can be fetched. The last
      // volume does not get here, so al_run_loop accepts it.
      al_raise_from(DiskStack_Accept(&state->stack), 1);
      found = DiskStack_Next(&state->stack, 'S');
      if (found != kZkrNone) break;
      al_add_disk_line(state);
      // The new list line has reset the disk's numbers to -1; they are set to the set's number
      // again so that the line and the failure path know it.
      state->disk_first = static_cast<std::int32_t>(first);
      state->disk_last = static_cast<std::int32_t>(first);
      al_raise_from(AutoLoad_CheckDisk(state), 2);
      al_update_line(state, kZkrNone, kZkrTextReadingDisk, false);
      al_raise_if_killed(state);
      ZkrError is_class = kZkrNone;
      // Refills the list and the volume data for the disk now in place. A disk that is no volume
      // ends the loop, and the set is then reported as incomplete.
      more = AutoLoad_IsMultiFloppyDisk(state, &is_class, list, &current);
      al_raise_from(is_class, 1);
    }
    al_raise_from(found, 1);
    if (!complete || loaded == 0 || total == 0) Zkr_Error(kZkrMfbcIncomplete, __FILE__, __LINE__);
    *volumes = total;
  });
  if (failed == kZkrNone) return kZkrNone;
  AutoLoad_FinishDisk(state, first, first, failed, true);
  ZkrStageLog_Error(state->stage_log, failed, first);
  al_beep_five_times();
  std::string text = ZkrStage_Format(kZkrTextSetStopped, al_error_text(failed).c_str());
  if (loaded > 0) text += ZkrStage_Format(kZkrTextSetVolumesRead, loaded);
  text += Zkr_String(kZkrTextSetAdvice);
  al_show(state->window, text, MB_ICONSTOP);
  *volumes = 0;
  return kZkrMfbcStopped;
}

// Takes one disk from its first check to its label. The steps run in one guarded block, and a
// class of severity 2 or more leads to the failure path after it, which finishes the disk with
// that class. The answer decides in al_run_loop whether the disk is accepted.
ZkrError AutoLoad_LoadDisk(AutoLoadState* state) {
  auto list = std::make_unique<ZkrFileTable>();
  bool multi = false;
  int volumes = 0;
  const ZkrError failed = Zkr_Run(kZkrUnknown, nullptr, [&] {
    const long disks = DiskStack_Count(&state->stack);
    al_raise_from(ZkrStageLog_Write(state->stage_log, 4, disks), 2);
    al_add_disk_line(state);
    al_raise_from(AutoLoad_CheckDisk(state), 2);
    al_raise_if_killed(state);

    MfbcVolumeInfo info{};
    ZkrError is_class = kZkrNone;
    std::int32_t set_size = -1;
    bool extra_ignored = false;
    long first = -1;
    std::uint32_t count = 0;
    multi = AutoLoad_IsMultiFloppyDisk(state, &is_class, list.get(), &info);
    al_raise_from(is_class, 2);
    if (multi) {
      al_raise_from(AutoLoad_ReserveNumbers(state, 1, &first), 2);
      al_update_line(state, kZkrNone, kZkrTextReadingDisk, false);
      al_raise_from(AutoLoad_LoadMultiFloppy(state, list.get(), &info, first, &volumes, &set_size), 2);
      // A set counts as one submission. The list now holds the single file of the last volume
      // read, so the loop below runs once, with the set's number.
      count = 1;
    } else {
      ZkrError classified = AutoLoad_ClassifyFiles(state, list.get(), &count);
      if (classified == kZkrFileNonSubmission && state->ignore_extra != 0) {
        classified = kZkrNone;
        extra_ignored = true;
      }
      al_raise_from(classified, 2);
      al_raise_if_killed(state);
      al_raise_from(AutoLoad_ReserveNumbers(state, count, &first), 2);
      al_update_line(state, kZkrNone, kZkrTextReadingDisk, false);
      al_raise_if_killed(state);
      al_raise_from(AutoLoad_CopyFiles(state, list.get(), first, first + count - 1), 2);
    }
    al_raise_if_killed(state);

    ZkrError disk_class = kZkrNone;
    long number = first;
    bool first_entry = true;
    for (std::uint32_t i = 0; i < list->count; ++i) {
      // The same choice as in AutoLoad_CopyFiles, in the same order, which keeps number in step
      // with the file copied under it.
      if (list->values[i] != -1 || list->marks[i] != kAutoLoadSubmission) continue;
      al_update_line(state, kZkrNone, kZkrTextLoadingSubmission, false);
      al_set_text(state, kAutoLoadWorking, ZkrStage_Format(kZkrTextWorkingOn, ZkrStage_Stem(number).c_str()));
      al_set_text(state, kAutoLoadSince, ZkrStage_Format(kZkrTextSince, al_now_text().c_str()));
      SubmissionRecord record;
      ZkrData_Init(&record, number);
      if (multi) record.orig_size = set_size;
      // Duplicates are not loaded, but the record of the kept file gets a warning with the name of
      // each one.
      for (std::uint32_t j = i + 1; j < list->count; ++j) {
        if (list->values[j] != static_cast<std::int32_t>(i)) continue;
        ZkrData_AddWarning(&record,
                           ZkrStage_Format(kZkrTextIdenticalFile, al_on_disk(state, list->paths[j]).c_str()).c_str());
      }
      const ZkrError loaded =
          AutoLoad_LoadSubmission(state, extra_ignored, &record, multi, list->paths[i], first_entry);
      first_entry = false;
      // A single submission may carry a class of severity 1 and still be loaded. With two or more
      // on the disk the same class ends the load, and AutoLoad_FinishDisk then removes the files
      // of all its numbers.
      if (al_severity(loaded) >= 2 || (count >= 2 && al_severity(loaded) >= 1)) {
        Zkr_Error(loaded, __FILE__, __LINE__);
      }
      disk_class = al_worse(disk_class, loaded);
      if (al_severity(loaded) <= 1) {
        al_set_text(state, kAutoLoadProcessed,
                 ZkrStage_Format(kZkrTextProcessed, ZkrStage_Stem(state->first_number).c_str(),
                        ZkrStage_Stem(number).c_str()));
      }
      al_set_text(state, kAutoLoadWorking, "");
      al_set_text(state, kAutoLoadSince, "");
      al_raise_if_killed(state);
      al_update_line(state, disk_class, kZkrTextLoadingSubmission, false);
      ++number;
    }
    list.reset();
    al_raise_from(AutoLoad_FinishDisk(state, first, first + count - 1, disk_class, true), 2);
    al_update_line(state, disk_class, 0, true);
    al_raise_from(ZkrStageLog_Write(state->stage_log, 5, disks), 2);
  });
  if (failed == kZkrNone) return kZkrNone;
  ZkrError result = failed;
  // A stopped set was finished and reported where it stopped.
  if (failed != kZkrMfbcStopped) {
    // The numbers come from the state because the block's own variables are gone. They are -1 when
    // the load failed before any were reserved.
    result = al_worse(failed, AutoLoad_FinishDisk(state, state->disk_first, state->disk_last, failed, true));
    // Severity 4 and above is left to al_run_loop, which logs it when the run ends; logging it
    // here too would enter it twice.
    if (al_severity(failed) == 2 || al_severity(failed) == 3) {
      ZkrStageLog_Error(state->stage_log, failed, state->disk_first < 0 ? 0 : state->disk_first);
    }
    if (multi && al_severity(failed) >= 3) {
      al_beep_five_times();
      al_show(state->window, ZkrStage_Format(kZkrTextSetStopped, al_error_text(failed).c_str(), volumes - 1),
           MB_ICONSTOP);
      result = kZkrMfbcStopped;
    }
  }
  al_update_line(state, result, 0, true);
  return result;
}

INT_PTR AutoLoad_DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      al_on_open(dialog, lparam);
      return TRUE;
    case WM_COMMAND:
      // A notification code of 0 is a click on the button or the Escape key; other notifications
      // of the control are ignored.
      if (LOWORD(wparam) == IDCANCEL && HIWORD(wparam) == 0) al_on_kill_request(dialog);
      return TRUE;
    case kAutoLoadRunMessage:
      al_run_loop(dialog);
      return TRUE;
    case WM_DESTROY: {
      auto* state = reinterpret_cast<AutoLoadState*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset));
      // The stack is closed here so that it happens whichever way the dialog ends. The state
      // itself belongs to AutoLoad_Run and outlives the window.
      if (state != nullptr) DiskStack_Close(&state->stack);
      return FALSE;
    }
    default:
      return FALSE;
  }
}

// Owns the state for one dialog. The answer 1 means that another stack may follow, 0 that the
// stage should end; stop receives the kill flag separately, since a cancelled run is not the same
// as a failed one. The two options are read anew for each dialog.
int AutoLoad_Run(HWND parent, const char* source_path, bool folder_source, ZkrStageLog* log,
                 int* stop) {
  auto state = std::make_unique<AutoLoadState>();
  std::snprintf(state->source_path, sizeof state->source_path, "%s",
                source_path != nullptr ? source_path : "");
  state->folder_source = folder_source ? 1 : 0;
  state->reload = Ini_GetBool("Options", "ZKRload_Reload", 0) != 0 ? 1 : 0;
  state->ignore_extra = Ini_GetBool("Options", "ZKRload_IgnoreExtra", 0) != 0 ? 1 : 0;
  state->stage_log = log;
  INT_PTR answer = 0;
  const ZkrError failed = Zkr_Run(kZkrUnknown, nullptr, [&] {
    answer = GvxDlg_Box("ZKRDlgAutoEntry", parent, nullptr, AutoLoad_DialogProc,
                        reinterpret_cast<LPARAM>(state.get()));
  });
  if (stop != nullptr) *stop = state->kill;
  if (failed == kZkrNone) return answer == 1 ? 1 : 0;
  if (stop != nullptr && (failed == kZkrKilled || state->kill != 0)) *stop = 1;
  return al_severity(failed) < 4 ? 1 : 0;
}

// Runs the stage until a dialog answers 0 or the operator stops it. The result is -1 when the
// folder check fails, before any log is opened; otherwise it is 0, the code of the sequence check
// or the stop flag.
int ZkrLoad_Stage(const char* source_path, bool folder_source) {
  if (ZkrFolder_CheckAll(nullptr) == 0) return -1;
  ZkrStageLog* log = ZkrStageLog_Global();
  ZkrStageLog_Open(log, al_kLoadStage);
  // The stage's lines go to its own file beside its summary file.
  const std::string log_name = Zkr_String(kZkrTextLoadLog);
  // The path is set after opening the log and before the first line, so that the start line
  // already goes to the stage's own file.
  ZkrStageLog_SetPath(log, (ZkrFolder_Group2(kZkrNoGroup) + log_name).c_str());
  ZkrStageLog_Write(log, kZkrLogStart, 0);
  int failure = ZkrLoad_CheckSequence();
  while (failure == 0) {
    if (AutoLoad_Run(nullptr, source_path, folder_source, log, &failure) == 0) break;
  }
  // The end line is written only for a stage that was not stopped; the summary is made in both
  // cases and receives the failure code.
  if (failure == 0) ZkrStageLog_Write(log, kZkrLogEnd, 0);
  ZkrStageLog_LoadSummary(log, failure);
  ZkrStageLog_Clear(log);
  return failure;
}
