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

std::string folder;   // the temporary folder, once joined
int running_fd = -1;  // the folder's mark, locked shared while this copy works in the folder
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

std::string wanted_folder(const std::string& base) { return base + "/" + own_folder_name(); }

// True while the mark this copy holds is still the folder's: the last copy to end removes the
// mark and the folder, and a copy that opened the mark just before waits for that copy's lock
// only to find it gone.
bool holds_current_mark() {
  struct stat held, named;
  return running_fd >= 0 && ::fstat(running_fd, &held) == 0 &&
         ::stat((folder + "/" + kRunningMark).c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Makes the folder and takes its mark: every copy that works in the folder holds the mark
// shared, whether it started the file layer or only asked for a temporary file (the tools and
// companion programs, a test program), so that another copy's start or end never takes its
// files or its folder. True when no other copy holds the mark: the mark is then held
// exclusively, and the caller may clean before it shares it (File_Initialize), so that no copy
// starting meanwhile works in the folder while it is being cleaned. A mark that went with its
// folder while this copy waited for it is taken again, with the folder made again.
bool join_folder() {
  for (int attempt = 0;; ++attempt) {
    if (running_fd >= 0) ::close(running_fd);
    running_fd = -1;
    folder.clear();
    const std::string base = base_folder();
    make_folders(base, 0700);
    const std::string path = wanted_folder(base);
    while (!make_private_folder(path)) Error(kErrCreateDirectory, 1);
    folder = path;
    const int fd = ::open((folder + "/" + kRunningMark).c_str(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      if (errno == ENOENT && attempt < 100) continue;  // the folder went before the mark came
      // Without a mark no copy can tell who else works here: nothing is cleaned.
      return false;
    }
    running_fd = fd;
    const bool alone = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (!alone) ::flock(fd, LOCK_SH);
    if (!holds_current_mark() && attempt < 100) continue;
    return alone;
  }
}

const std::string& prepared_folder() {
  if (folder.empty() && join_folder()) ::flock(running_fd, LOCK_SH);
  return folder;
}

// The names of the leftovers are every copy's names (an import's TEMP.GVX, an index's ._I, a
// report's GVX*.TMP), so only a copy that works alone in the folder cleans it: a file of another
// copy goes on being used after its name is removed, and is lost to that copy.
void clean() {
  const char* patterns[] = {"*._I", "IL*", "TEMP.GVX", Label(kLabelNameBitmapPack)};
  for (const char* pattern : patterns) File_RemoveFiles(folder.c_str(), pattern);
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
  // A copy that already works in the folder (its layer started again, or a temporary file
  // asked for before) keeps its files: the clean-up is for the leftovers of copies that ended.
  // A TempDirectory changed since names another folder, which is joined afresh.
  if (folder != wanted_folder(base_folder()) || !holds_current_mark()) {
    const bool alone = join_folder();
    if (alone && clean_up) clean();
    if (alone) ::flock(running_fd, LOCK_SH);
  }
  drives_probe();
  return 1;
}

void File_Uninitialize() {
  if (folder.empty()) return;
  // The last copy keeps the mark locked exclusively until the folder has gone, so that a copy
  // starting meanwhile waits and then finds the mark gone (File_Initialize takes a new one).
  // While other copies work in the folder, its files may be theirs: nothing is removed.
  const bool last = running_fd >= 0 && ::flock(running_fd, LOCK_EX | LOCK_NB) == 0;
  if (clean_up && last) {
    clean();
    ::unlink((folder + "/" + kRunningMark).c_str());
    // Only an emptied folder goes: files the clean-up does not know stay.
    ::rmdir(folder.c_str());
  }
  if (running_fd >= 0) ::close(running_fd);
  running_fd = -1;
  folder.clear();
}
