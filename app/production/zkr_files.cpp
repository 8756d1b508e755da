/*
 * Opens, closes, writes, deletes, measures and names files, giving a failed system call one more
 * try after a pause. The descriptor routines answer -1 and leave the cause in errno.
 * Zkr_DeleteFile and Zkr_FileSize turn that errno into a class with Zkr_DosErrorClass and raise it
 * inside Zkr_Run. Deleting, plain lookups and unique naming all rest on Zkr_Exists, which itself
 * goes through Zkr_OpenRetry. The path helpers at the end work on text alone.
 */
#include "app/production/zkr_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "platform/win/files.h"
#include "wrapper/files.h"

namespace {

// Failures that retrying cannot mend: the file is not there (or its folder is not).
bool files_missing(int error) { return error == ENOENT || error == ENOTDIR; }

int files_open_once(const char* path, int mode) {
  int flags = O_CLOEXEC;
  // The exclusive bit is masked off so that the rest selects the access. An unlisted value opens
  // for reading.
  switch (mode & ~kZkrOpenExclusive) {
    case kZkrOpenWrite:
      flags |= O_WRONLY;
      break;
    case kZkrOpenCreate:
      flags |= O_RDWR | O_CREAT | O_TRUNC;
      break;
    default:
      flags |= O_RDONLY;
  }
  const int fd = open(path, flags, 0644);
  if (fd < 0) return -1;
  // The lock attempt does not wait: a lock held elsewhere fails the open at once, and the caller's
  // retry supplies the pause.
  if ((mode & kZkrOpenExclusive) != 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // close may overwrite errno, and callers need the reason the lock failed.
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

}  // namespace

// Reads errno, so call it straight after the failing call, before anything else can change it.
ZkrError Zkr_DosErrorClass(ZkrError default_class) {
  switch (errno) {
    case ENOENT:
    case ENOTDIR:
      return kZkrFileNotFound;
    case ENOMEM:
    case ENOSPC:
    case EDQUOT:
      return kZkrOutOfSpace;
    case EROFS:
      return kZkrDiskWriteProtected;
    case ENOMEDIUM:
    case ENXIO:
    case ENODEV:
      return kZkrDriveEmpty;
    case EMLINK:
      return kZkrDirCreate;
    default:
      return default_class;
  }
}

void Zkr_Wait(double seconds) {
  // Written as a negated comparison so that NaN is raised to the minimum along with zero and
  // negative values.
  if (!(seconds > 0.0001)) seconds = 0.0001;
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (auto now = std::chrono::steady_clock::now(); now < end;
       now = std::chrono::steady_clock::now()) {
    std::this_thread::sleep_for(end - now);
  }
}

int Zkr_OpenRetry(const char* path, int mode, double pause) {
  const int fd = files_open_once(path, mode);
  if (fd >= 0) return fd;
  // A missing file is reported without the pause, except in create mode, which always gets its
  // second try.
  if (files_missing(errno) && (mode & ~kZkrOpenExclusive) != kZkrOpenCreate) return -1;
  Zkr_Wait(pause);
  return files_open_once(path, mode);
}

int Zkr_CloseRetry(int fd, double pause) {
  if (close(fd) == 0) return 0;
  if (errno == EBADF) return -1;  // closed already: a second close could close another file
  Zkr_Wait(pause);
  return close(fd) == 0 ? 0 : -1;
}

long Zkr_WriteRetry(int fd, const void* bytes, std::uint32_t length, double pause) {
  const ssize_t n = write(fd, bytes, length);
  // A short write counts as success and is not continued, so the caller must compare the result
  // with length.
  if (n >= 0) return static_cast<long>(n);
  Zkr_Wait(pause);
  return static_cast<long>(write(fd, bytes, length));
}

// True means the path could be opened for reading and is not a folder.
bool Zkr_Exists(const char* path) {
  const int fd = Zkr_OpenRetry(path, kZkrOpenRead, kZkrRetryPause);
  if (fd < 0) return false;
  struct stat st {};
  const bool file = fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
  close(fd);
  return file;
}

ZkrError Zkr_DeleteFile(const char* path) {
  return Zkr_Run(kZkrFileDelete, path, [&] {
    // Nothing to delete counts as success. A folder also ends here, because Zkr_Exists answers
    // false for it.
    if (!Zkr_Exists(path)) return;
    if (unlink(path) == 0) return;
    Zkr_Wait(kZkrRetryPause);
    if (unlink(path) != 0) Zkr_Error(Zkr_DosErrorClass(kZkrFileDelete), __FILE__, __LINE__);
  });
}

int Zkr_FindFile(const char* path, char* out) {
  if (out == nullptr && std::strpbrk(path, "*?") == nullptr) return Zkr_Exists(path) ? 1 : 0;
  WIN32_FIND_DATA found{};
  HANDLE find = FindFirstFile(path, &found);
  if (find == INVALID_HANDLE_VALUE) return 0;
  FindClose(find);
  if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return 0;
  if (out != nullptr) {
    const char* slash = std::strrchr(path, '/');
    const std::string folder = slash != nullptr ? std::string(path, slash + 1) : std::string();
    const std::string whole = folder + found.cFileName;
    if (whole.size() >= static_cast<std::size_t>(kZkrPathSize)) return 0;  // never cut
    std::snprintf(out, kZkrPathSize, "%s", whole.c_str());
  }
  return 1;
}

std::int64_t Zkr_FileSize(const char* path) {
  std::int64_t size = -1;
  const ZkrError failed = Zkr_Run(kZkrFileRead, path, [&] {
    const int fd = Zkr_OpenRetry(path, kZkrOpenRead, kZkrRetryPause);
    if (fd < 0) Zkr_Error(Zkr_DosErrorClass(kZkrFileRead), __FILE__, __LINE__);
    struct stat st {};
    const bool folder = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    const off_t end = folder || lseek(fd, 0, SEEK_SET) != 0 ? -1 : lseek(fd, 0, SEEK_END);
    // Closed before any raise, because Zkr_Error does not return and no destructor owns the
    // descriptor.
    close(fd);
    // EISDIR has no case in Zkr_DosErrorClass, so a folder ends as the default class,
    // kZkrFileRead.
    if (folder) errno = EISDIR;
    if (end < 0) Zkr_Error(Zkr_DosErrorClass(kZkrFileRead), __FILE__, __LINE__);
    size = static_cast<std::int64_t>(end);
  });
  return failed == kZkrNone ? size : -1;
}

char* Zkr_UniqueName(char* out, const char* folder, const char* prefix, const char* extension) {
  // A three-letter prefix gives 10 * 5 = 50, so 1 to 49 are tried. The signed cast makes a prefix
  // longer than 8 give a negative limit and no tries, not a huge unsigned one.
  const long limit = 10L * (8 - static_cast<long>(std::strlen(prefix)));
  for (long n = 1; n < limit; ++n) {
    const int length = std::snprintf(out, kZkrPathSize, "%s%s%ld%s", folder, prefix, n, extension);
    if (length < 0 || length >= kZkrPathSize) return nullptr;
    if (!Zkr_Exists(out)) return out;
  }
  return nullptr;
}

std::string Zkr_PathName(const std::string& path) {
  // A path that would not fit the buffer with its NUL comes back whole.
  if (path.size() >= static_cast<std::size_t>(kMaxPath)) return path;
  char name[kMaxPath];
  File_Split(path.c_str(), nullptr, name, 0);
  return name;
}

std::string Zkr_PathExtension(const std::string& path) {
  if (path.size() >= static_cast<std::size_t>(kMaxPath)) return "";
  char extension[kMaxPath];
  File_GetExt(path.c_str(), extension);
  return extension[0] == '.' ? extension + 1 : extension;
}

std::string Zkr_PathWithExtension(const std::string& path, const char* extension) {
  // The 2 covers a dot and the NUL. The old extension is not subtracted, so the check errs towards
  // returning the path unchanged.
  if (path.size() + std::strlen(extension) + 2 > static_cast<std::size_t>(kMaxPath)) return path;
  char changed[kMaxPath];
  std::snprintf(changed, sizeof changed, "%s", path.c_str());
  File_SetExt(changed, extension);
  return changed;
}
