#include "wrapper/temp_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/win/files.h"
#include "platform/win/folders.h"
#include "wrapper/drives.h"
#include "wrapper/files.h"
#include "wrapper/ini.h"
#include "wrapper/label_table.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kLabelOptions = 401;
constexpr int kLabelNameBitmapPack = 211;  // "KSBMP32.DLL"
constexpr unsigned kStringTempFolder = 5022;
constexpr unsigned kStringCleanupA = 5023;
constexpr unsigned kStringCleanupB = 5304;
constexpr const char* kRunningMark = ".running";

std::string folder;   // the temporary folder, once prepared
int running_fd = -1;  // holds a shared lock while this copy runs
bool clean_up = true;

std::string base_folder() {
  std::string base = Ini_GetString(Label(kLabelOptions), "TempDirectory", "");
  while (base.size() > 1 && (base.back() == '/' || base.back() == '\\')) base.pop_back();
  if (base.empty()) {
    char system[kMaxPath];
    GetTempPath(sizeof system, system);
    base = system;
    base.pop_back();
  }
  return base;
}

std::string own_folder_name() {
  std::string name = String_Load(kStringTempFolder);
  if (name.empty() || name.find_first_of("/\\") != std::string::npos || name == "." ||
      name == "..") {
    name = "gvxtemp";
  }
  return name + "-" + std::to_string(::geteuid());
}

const std::string& prepared_folder() {
  if (folder.empty()) {
    const std::string base = base_folder();
    make_folders(base, 0700);
    const std::string path = base + "/" + own_folder_name();
    while (!make_private_folder(path)) Error(kErrCreateDirectory, 1);
    folder = path;
  }
  return folder;
}

// True while the mark this copy holds is still the folder's: the last copy to end removes the
// mark and the folder, and a copy that opened the mark just before waits for that copy's lock
// only to find it gone.
bool holds_current_mark() {
  struct stat held, named;
  return ::fstat(running_fd, &held) == 0 &&
         ::stat((folder + "/" + kRunningMark).c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

void clean(bool only_copy) {
  const char* patterns[] = {"*._I", "IL*", "TEMP.GVX", Label(kLabelNameBitmapPack)};
  for (const char* pattern : patterns) File_RemoveFiles(folder.c_str(), pattern);
  if (!only_copy) return;
  for (unsigned id : {kStringCleanupA, kStringCleanupB}) {
    const std::string pattern = String_Load(id);
    if (!pattern.empty()) File_RemoveFiles(folder.c_str(), pattern.c_str());
  }
}

}  // namespace

char* File_TempDirPath(char* out, int with_separator) {
  std::string path = prepared_folder();
  if (with_separator) path += '/';
  std::snprintf(out, kMaxPath, "%s", path.c_str());
  return out;
}

char* File_TempFile(char* out, const char* name) {
  const std::string path = prepared_folder() + "/" + (name != nullptr ? name : "");
  std::snprintf(out, kMaxPath, "%s", path.c_str());
  return out;
}

int File_Initialize() {
  drives_count();
  clean_up = Ini_GetBool(Label(kLabelOptions), "RemoveTempFiles", 1) != 0;
  // The folder's mark, locked shared while this copy runs. The copy that finds no other holding
  // it locks it exclusively and cleans before it shares it, so that no copy starting meanwhile
  // works in the folder while it is being cleaned; a mark that went with its folder while this
  // copy waited for it is taken again, with the folder made again.
  for (int attempt = 0;; ++attempt) {
    if (running_fd >= 0) ::close(running_fd);
    folder.clear();
    prepared_folder();
    running_fd = ::open((folder + "/" + kRunningMark).c_str(),
                        O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (running_fd < 0) {
      if (errno == ENOENT && attempt < 100) continue;  // the folder went before the mark came
      if (clean_up) clean(true);
      break;
    }
    const bool only_copy = ::flock(running_fd, LOCK_EX | LOCK_NB) == 0;
    if (!only_copy) ::flock(running_fd, LOCK_SH);
    if (!holds_current_mark() && attempt < 100) continue;
    if (clean_up) clean(only_copy);
    if (only_copy) ::flock(running_fd, LOCK_SH);
    break;
  }
  drives_probe();
  return 1;
}

void File_Uninitialize() {
  if (folder.empty()) return;
  // The last copy keeps the mark locked exclusively until the folder has gone, so that a copy
  // starting meanwhile waits and then finds the mark gone (File_Initialize takes a new one).
  const bool only_copy = running_fd < 0 || ::flock(running_fd, LOCK_EX | LOCK_NB) == 0;
  if (clean_up) {
    clean(only_copy);
    if (only_copy) {
      ::unlink((folder + "/" + kRunningMark).c_str());
      // Only an emptied folder goes: files the clean-up does not know stay.
      ::rmdir(folder.c_str());
    }
  }
  if (running_fd >= 0) ::close(running_fd);
  running_fd = -1;
  folder.clear();
}
