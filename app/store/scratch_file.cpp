#include "app/store/scratch_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/win/files.h"
#include "wrapper/files.h"
#include "wrapper/string_res.h"

namespace {

constexpr unsigned kStringScratchPrefix = 93459;
constexpr const char* kJournalSuffix = "-journal";  // the storage's journal beside a file
constexpr int kReserveTries = 64;

std::string with_extension(const std::string& path, const char* extension) {
  char out[kMaxPath] = {};
  std::snprintf(out, sizeof out, "%s", path.c_str());
  File_SetExt(out, extension);
  return out;
}

// Takes the reservation's lock without waiting: an open-file-description lock, so that it
// conflicts with any other open, in this process or another, and goes with the descriptor (a
// killed run's lock goes with it).
bool try_lock(int fd) {
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// True while the name still leads to the file the descriptor holds.
bool names_held_file(int fd, const std::string& path) {
  struct stat held, named;
  return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

void remove_scratch(const std::string& path) {
  ::unlink((path + kJournalSuffix).c_str());
  ::unlink(path.c_str());
}

}  // namespace

std::string ScratchFile_Prefix() {
  std::string prefix = String_Load(kStringScratchPrefix);
  if (prefix.empty()) prefix = "GVX";
  return prefix;
}

ScratchName ScratchFile_Reserve() {
  const std::string prefix = ScratchFile_Prefix();
  ScratchName name;
  for (int attempt = 0; attempt < kReserveTries; ++attempt) {
    char reserved[kMaxPath] = {};
    if (File_GetTempFileName(0, prefix.c_str(), 0, reserved) == 0 || reserved[0] == 0) break;
    name.path = with_extension(reserved, prefix.c_str());
    const int fd = ::open(reserved, O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;  // a clean-up took the name between its making and this open
    // A clean-up may hold the name or have removed it in the meantime (then the name may even be
    // another run's by now): only a lock on the file the name still leads to makes it ours.
    if (try_lock(fd) && names_held_file(fd, reserved)) {
      name.held = fd;
      return name;
    }
    ::close(fd);
  }
  // No name could be locked: the scratch file goes unguarded under the last name made.
  return name;
}

void ScratchFile_Release(ScratchName* name) {
  if (!name->path.empty()) {
    remove_scratch(name->path);
    // The reservation goes last, while still locked: the name is free once nothing of it is left.
    ::unlink(with_extension(name->path, "TMP").c_str());
  }
  if (name->held >= 0) ::close(name->held);
  name->held = -1;
  name->path.clear();
}

int ScratchFile_RemoveStale() {
  const std::string prefix = ScratchFile_Prefix();
  char folder[kMaxPath] = {};
  File_TempDirPath(folder, 0);
  DIR* dir = ::opendir(folder);
  if (dir == nullptr) return 0;
  std::vector<std::string> found;
  const std::string extension = "." + prefix;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string n = entry->d_name;
    if (n.size() > prefix.size() + extension.size() &&
        strncasecmp(n.c_str(), prefix.c_str(), prefix.size()) == 0 &&
        strcasecmp(n.c_str() + n.size() - extension.size(), extension.c_str()) == 0) {
      found.push_back(std::string(folder) + "/" + n);
    }
  }
  ::closedir(dir);
  int removed = 0;
  for (const std::string& path : found) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const std::string reserved = with_extension(path, "TMP");
    const int fd = ::open(reserved.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
      // No reservation: its run was ended between removing the two, or the reservation was
      // cleaned away. No run makes a scratch file before it holds the reservation.
      if (errno == ENOENT) {
        remove_scratch(path);
        ++removed;
      }
      continue;
    }
    // A run that holds it is running now; one whose run is gone holds nothing. A reservation is
    // always empty: anything else under that name is not one.
    struct stat reservation;
    if (try_lock(fd) && ::fstat(fd, &reservation) == 0 && reservation.st_size == 0 &&
        names_held_file(fd, reserved)) {
      remove_scratch(path);
      ::unlink(reserved.c_str());
      ++removed;
    }
    ::close(fd);
  }
  return removed;
}
