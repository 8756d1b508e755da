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

// True when no other running copy holds the folder's mark.
bool only_running_copy() {
  if (running_fd < 0) return true;
  if (::flock(running_fd, LOCK_EX | LOCK_NB) != 0) return false;
  ::flock(running_fd, LOCK_SH);
  return true;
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
  folder.clear();
  prepared_folder();
  if (running_fd < 0) {
    running_fd = ::open((folder + "/" + kRunningMark).c_str(),
                        O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  }
  const bool only_copy = only_running_copy();
  if (running_fd >= 0) ::flock(running_fd, LOCK_SH);
  if (clean_up) clean(only_copy);
  drives_probe();
  return 1;
}

void File_Uninitialize() {
  if (folder.empty()) return;
  const bool only_copy = only_running_copy();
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
