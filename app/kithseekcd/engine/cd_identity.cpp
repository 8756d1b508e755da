/*
 * Derives a short text identity for the disc in a drive and compares it with the one stored in a
 * viewer's record to notice a swap or an absence. The checks only change the record and post
 * messages, so the reopening and the message box happen later, when the window handles them. The
 * reopen bit in flags and the cdMissing state link the checks to the guard on viewer actions. The
 * remaining functions find a CD drive and fill the contexts that let other code ask for the
 * identity again.
 */
#include "app/kithseekcd/engine/cd_identity.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/views/window/view_kinds.h"
#include "platform/win/drives.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/locale.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kLabelOptions = 401;
constexpr const char* kIdentityFile = "DATA.TRT";
constexpr const char* kNoIdentityFile = "Invalid";

// An empty path fails at the first test, so path[1] is not read beyond the terminator.
bool has_drive_letter(const char* path) {
  return std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

// The size of a file of a folder, its name found in any case (a disc read without long names
// gives capitals); false when there is none.
bool file_size_nocase(const std::string& folder, const char* name, long long* size) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return false;
  bool found = false;
  while (const dirent* e = ::readdir(dir)) {
    if (::strcasecmp(e->d_name, name) != 0) continue;
    struct stat st;
    const std::string path = folder + (folder.back() == '/' ? "" : "/") + e->d_name;
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      *size = static_cast<long long>(st.st_size);
      found = true;
    }
    break;
  }
  ::closedir(dir);
  return found;
}

void copy_bounded(char* out, std::size_t size, const char* text) {
  std::snprintf(out, size, "%s", text);
}

KsViewRecord* record_of(HWND window) {
  return window != nullptr ? KsView_FromState(View_GetState(window)) : nullptr;
}

// On failure name is left untouched, so a caller must initialise it first.
int identify(const char* drive, char* name, int size) {
  char identity[kKsVolumeSize] = {};
  if (!KsCd_VolumeName(drive, identity)) return 0;
  if (size > 0) copy_bounded(name, static_cast<std::size_t>(size), identity);
  return 1;
}

}  // namespace

int KsCd_VolumeName(const char* folder, char* out) {
  if (folder == nullptr || folder[0] == 0) return 0;
  std::string root;
  if (has_drive_letter(folder)) {
    // Only the drive's root is asked: "d:\SET\CD1\" becomes "D:\".
    root = {static_cast<char>(std::toupper(static_cast<unsigned char>(folder[0]))), ':', '\\'};
  } else {
    root = folder;
  }
  char label[kKsVolumeSize] = {};
  if (!GetVolumeInformation(root.c_str(), label, sizeof label, nullptr, nullptr, nullptr, nullptr,
                            0)) {
    return 0;
  }
  if (label[0] != 0) {
    copy_bounded(out, kKsVolumeSize, label);
    return 1;
  }
  long long size = 0;
  if (file_size_nocase(native_path(root), kIdentityFile, &size)) {
    // A file of 70000 bytes gives "4464", which is 70000 - 65536.
    copy_bounded(out, kKsVolumeSize, std::to_string(size & 0xFFFF).c_str());
  } else {
    copy_bounded(out, kKsVolumeSize, kNoIdentityFile);
  }
  return 1;
}

int ArchCD_CheckCdNow(KsViewRecord* record) {
  char identity[kKsVolumeSize] = {};
  if (!KsCd_VolumeName(record->cdPath, identity)) {
    // Only 0 becomes 1. A state of 2 means the notice was already posted, and resetting it at each
    // failed check would show the notice again.
    if (record->cdMissing == 0) record->cdMissing = 1;
    return 0;
  }
  // Cleared before the comparison, so even the same disc put back ends the absence and a later one
  // is announced anew.
  record->cdMissing = 0;
  if (Locale_StringCompare(Locale_Id(), 0, identity, -1, record->cdVolume, -1) == 0) return 0;
  // While this bit is set, ArchCD_CheckCd returns early and posts no second open message, and
  // ArchCD_MayAct refuses actions.
  record->flags |= kKsFlagReopen;
  record->savedPath[0] = 0;
  PostMessage(record->hwnd, kKsMsgOpenCd, 0, 0);
  return 1;
}

int ArchCD_CheckCd(KsViewRecord* record) {
  if (record->flags & kKsFlagReopen) return 0;
  return ArchCD_CheckCdNow(record);
}

int ArchCD_CheckCdWnd(HWND window) {
  KsViewRecord* record = record_of(window);
  return record != nullptr ? ArchCD_CheckCd(record) : 0;
}

// Relies on the state left by the last check and does not read the drive itself.
int ArchCD_MayAct(HWND window, int level) {
  KsViewRecord* record = record_of(window);
  if (record == nullptr || (record->flags & kKsFlagReopen)) return 0;
  if (record->cdMissing == 0) return 1;
  // At state 1 both levels post and move it to 2; at state 2 only level 2 still passes.
  if (record->cdMissing <= level) {
    record->cdMissing = 2;
    PostMessage(window, kKsMsgCdMissing, 0, 0);
  }
  return 0;
}

void ArchCD_ShowCdMissing(HWND window) {
  MessageBox(window, String_Load(kKsStringCdMissing), Gvx_GetAppName(), MB_OK | MB_ICONEXCLAMATION);
}

const char* KsCd_DrivePath(char* buffer, int first_drive) {
  buffer[0] = 0;
  int start = first_drive < 0 ? 0 : first_drive;
  if (first_drive < 0) {
    const char* set = Ini_GetString(Label(kLabelOptions), "KithscanCD", "");
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(set[0])));
    // The tests run left to right and stop at the terminator. "d:" yields "D:\", while "D:\SET" is
    // rejected and leads to the scan. An accepted letter is returned without asking for its drive
    // type.
    const bool drive_only = letter >= 'A' && letter <= 'Z' &&
                            (set[1] == 0 || (set[1] == ':' && set[2] == 0) ||
                             (set[1] == ':' && set[2] == '\\' && set[3] == 0));
    if (drive_only) {
      const char root[4] = {letter, ':', '\\', 0};
      copy_bounded(buffer, kKsPathSize, root);
      return buffer;
    }
  }
  for (int drive = start; drive < 26; ++drive) {
    const char root[4] = {static_cast<char>('A' + drive), ':', '\\', 0};
    if (GetDriveType(root) != DRIVE_CDROM) continue;
    copy_bounded(buffer, kKsPathSize, root);
    return buffer;
  }
  return buffer;
}

void KsCd_FillDriveContext(const char* drive, KsCdContext* context) {
  copy_bounded(context->drive, sizeof context->drive, drive);
  // Stays empty if the disc cannot be read, since identify then writes nothing.
  context->volume[0] = '\0';
  identify(drive, context->volume, static_cast<int>(sizeof context->volume));
  context->identify = identify;
}

void KsCd_FillContext(const KsViewRecord* record, KsCdContext* context) {
  copy_bounded(context->drive, sizeof context->drive, record->cdPath);
  // Taken from the record, not read from the drive, so a disc swapped since opening does not
  // become the expected one.
  copy_bounded(context->volume, sizeof context->volume, record->cdVolume);
  context->identify = identify;
}
