/*
 * Maps the classic handle-based file calls onto POSIX descriptors: an HFILE is a plain descriptor,
 * and a search HANDLE is a heap pointer. Opening follows a fixed order: open, refuse folders, take
 * the flock, and only then empty the file. The UINT reads and writes go through the long ones,
 * which loop until the count is met. A search keeps its directory open from FindFirstFile to
 * FindClose, and both search calls draw entries from the same matching loop.
 */
#include "platform/win/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/win/process.h"

namespace {

constexpr DWORD kErrorInvalidParameter = 87;
constexpr DWORD kErrorInsufficientBuffer = 122;

// The -1 equals HFILE_ERROR, so handle functions can return this call directly.
int fail_errno() {
  SetLastError(win_error_from_errno(errno));
  return -1;
}

// Keeps handles clear of 0, 1 and 2, which callers may read as "nothing opened".
int above_standard(int fd) {
  if (fd < 0 || fd > 2) return fd;
  // Takes the lowest free descriptor from 3 up: with stdin closed, open may answer 0, and the file
  // then moves to 3 or higher. A plain duplicate would lose the close-on-exec flag.
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  ::close(fd);
  return moved;
}

// Takes the lock the share mode asks for; false (and the handle closed) when another open
// holds a conflicting one.
bool lock_for_share(int fd, int mode) {
  const int share = mode & 0x70;
  const bool exclusive =
      share == OF_SHARE_EXCLUSIVE || share == OF_SHARE_DENY_WRITE || share == OF_SHARE_DENY_READ;
  // flock locks belong to the open file description, so two opens conflict even inside one
  // process. LOCK_NB makes a conflict fail at once instead of waiting for the other holder.
  if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return true;
  ::close(fd);
  SetLastError(ERROR_SHARING_VIOLATION);
  return false;
}

// One search in progress. FindFirstFile allocates it and hands it out as the HANDLE; FindClose
// frees it, so a search that has run to its end still needs closing.
struct FindState {
  DIR* dir;
  std::string folder;
  std::string pattern;
};

bool next_match(FindState* state, WIN32_FIND_DATA* data) {
  while (dirent* entry = ::readdir(state->dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    if (!match_file_pattern(entry->d_name, state->pattern.c_str())) continue;
    const std::string path = state->folder + "/" + entry->d_name;
    struct stat st;
    // stat follows symbolic links, so a link to a folder is reported as a folder, while a dangling
    // link or an entry deleted meanwhile is passed over.
    if (::stat(path.c_str(), &st) != 0) continue;
    data->dwFileAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    data->nFileSize = S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint64_t>(st.st_size);
    std::snprintf(data->cFileName, sizeof data->cFileName, "%s", entry->d_name);
    return true;
  }
  SetLastError(ERROR_NO_MORE_FILES);
  return false;
}

}  // namespace

bool match_file_pattern(const char* name, const char* pattern) {
  // Iterative wildcard match: the last '*' seen is where a mismatch resumes.
  const char* star = nullptr;
  // For "aab" against "*ab", the first 'a' fits but the second meets 'b'; resume then moves to
  // index 1, the pattern returns to just after the star, and "ab" matches.
  const char* resume = nullptr;
  while (*name != 0) {
    if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if (*pattern == '?' || std::tolower(static_cast<unsigned char>(*pattern)) ==
                                      std::tolower(static_cast<unsigned char>(*name))) {
      ++pattern;
      ++name;
    } else if (star != nullptr) {
      // Lets the star swallow one more character. A pattern that has run out comes here too, since
      // its terminating zero equals no character of the name.
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  // The name is used up, so only trailing stars may have remained. "*.*" therefore does not match
  // "README", as the dot has nothing to meet.
  return *pattern == 0;
}

HFILE _lopen(LPCSTR path, int mode) {
  if (path == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return HFILE_ERROR;
  }
  const int access = mode & 3;
  int flags = access == OF_WRITE ? O_WRONLY : (access == OF_READWRITE ? O_RDWR : O_RDONLY);
  if (mode & OF_CREATE) flags = O_RDWR | O_CREAT;
  const int fd = above_standard(::open(path, flags | O_CLOEXEC, 0666));
  if (fd < 0) return fail_errno();
  struct stat st;
  // open accepts a folder for reading, so folders have to be turned away by their type.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return HFILE_ERROR;
  }
  if (!lock_for_share(fd, mode)) return HFILE_ERROR;
  // Emptied only once the lock is ours, so that a file another open holds is left as it is.
  if ((mode & OF_CREATE) && ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    return fail_errno();
  }
  return fd;
}

HFILE _lcreat(LPCSTR path, int) { return _lopen(path, OF_CREATE | OF_SHARE_COMPAT); }

UINT _lread(HFILE file, void* buffer, UINT count) {
  const long n = _hread(file, buffer, static_cast<long>(count));
  // HFILE_ERROR becomes the largest UINT, so callers must compare with that value, not test for a
  // negative number.
  return n < 0 ? static_cast<UINT>(HFILE_ERROR) : static_cast<UINT>(n);
}

UINT _lwrite(HFILE file, const void* buffer, UINT count) {
  const long n = _hwrite(file, buffer, static_cast<long>(count));
  return n < 0 ? static_cast<UINT>(HFILE_ERROR) : static_cast<UINT>(n);
}

// Comes back short only at the end of the file: asked for 10 bytes with 7 left, it reads 7, then
// gets 0 and answers 7. An error after a partial read answers -1, although the position has moved.
long _hread(HFILE file, void* buffer, long count) {
  long done = 0;
  while (done < count) {
    const ssize_t n = ::read(file, static_cast<char*>(buffer) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail_errno();
    if (n == 0) break;
    done += n;
  }
  return done;
}

long _hwrite(HFILE file, const void* buffer, long count) {
  long done = 0;
  while (done < count) {
    const ssize_t n = ::write(file, static_cast<const char*>(buffer) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    // Zero counts as failure too, since accepting it could repeat the loop without progress.
    if (n <= 0) return fail_errno();
    done += n;
  }
  return done;
}

LONG _llseek(HFILE file, LONG offset, int origin) {
  const int whence = origin == FILE_END ? SEEK_END : (origin == FILE_CURRENT ? SEEK_CUR : SEEK_SET);
  const off_t at = ::lseek(file, offset, whence);
  if (at < 0) return fail_errno();
  return static_cast<LONG>(at);
}

HFILE _lclose(HFILE file) { return ::close(file) == 0 ? 0 : fail_errno(); }

BOOL DeleteFile(LPCSTR path) {
  if (path != nullptr && ::unlink(path) == 0) return TRUE;
  fail_errno();
  return FALSE;
}

BOOL MoveFile(LPCSTR from, LPCSTR to) {
  // Moving never replaces a file that is there.
  struct stat st;
  // rename alone would replace the target, hence the look beforehand. lstat sees the link itself,
  // so even a dangling link counts as a file that is there.
  if (to != nullptr && ::lstat(to, &st) == 0) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  if (from != nullptr && to != nullptr && ::rename(from, to) == 0) return TRUE;
  fail_errno();
  return FALSE;
}

DWORD GetFileAttributes(LPCSTR path) {
  struct stat st;
  if (path == nullptr || ::stat(path, &st) != 0) {
    fail_errno();
    return INVALID_FILE_ATTRIBUTES;
  }
  if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
  // Flags add up, and NORMAL is used only when there are none: a writable "notes.txt" gives 0x80,
  // a write-protected ".cfg" gives 1 | 2 = 3.
  DWORD attributes = ::access(path, W_OK) == 0 ? 0 : FILE_ATTRIBUTE_READONLY;
  const char* name = std::strrchr(path, '/');
  if ((name != nullptr ? name[1] : path[0]) == '.') attributes |= FILE_ATTRIBUTE_HIDDEN;
  return attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
}

BOOL SetFileAttributes(LPCSTR path, DWORD attributes) {
  struct stat st;
  if (path == nullptr || ::stat(path, &st) != 0) {
    fail_errno();
    return FALSE;
  }
  if (S_ISDIR(st.st_mode)) {
    SetLastError(kErrorInvalidParameter);
    return FALSE;
  }
  // Not a lossless round trip: 0666 made read-only becomes 0444, and clearing the flag then gives
  // 0644, because only the owner's write bit comes back.
  const mode_t mode = (attributes & FILE_ATTRIBUTE_READONLY) != 0
                          ? st.st_mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH)
                          : st.st_mode | S_IWUSR;
  if (::chmod(path, mode & 07777) == 0) return TRUE;
  fail_errno();
  return FALSE;
}

BOOL CreateDirectory(LPCSTR path, void*) {
  if (path != nullptr && ::mkdir(path, 0777) == 0) return TRUE;
  fail_errno();
  return FALSE;
}

BOOL RemoveDirectory(LPCSTR path) {
  if (path != nullptr && ::rmdir(path) == 0) return TRUE;
  fail_errno();
  return FALSE;
}

HANDLE FindFirstFile(LPCSTR pattern, WIN32_FIND_DATA* data) {
  if (pattern == nullptr || data == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return INVALID_HANDLE_VALUE;
  }
  const std::string p(pattern);
  const std::size_t slash = p.rfind('/');
  std::string folder(1, '.');
  std::string name = p;
  if (slash != std::string::npos) {
    folder = slash == 0 ? std::string(1, '/') : p.substr(0, slash);
    name = p.substr(slash + 1);
  }
  auto* state = new FindState{nullptr, std::move(folder), std::move(name)};
  state->dir = ::opendir(state->folder.c_str());
  if (state->dir == nullptr) {
    fail_errno();
    delete state;
    return INVALID_HANDLE_VALUE;
  }
  if (!next_match(state, data)) {
    ::closedir(state->dir);
    delete state;
    // Replaces the ERROR_NO_MORE_FILES that next_match left, so a search without a single hit
    // differs from one that has run out.
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  return state;
}

BOOL FindNextFile(HANDLE find, WIN32_FIND_DATA* data) {
  if (find == nullptr || find == INVALID_HANDLE_VALUE || data == nullptr) return FALSE;
  return next_match(static_cast<FindState*>(find), data) ? TRUE : FALSE;
}

BOOL FindClose(HANDLE find) {
  if (find == nullptr || find == INVALID_HANDLE_VALUE) return FALSE;
  auto* state = static_cast<FindState*>(find);
  ::closedir(state->dir);
  delete state;
  return TRUE;
}

DWORD GetFullPathName(LPCSTR path, DWORD size, LPSTR buffer, LPSTR* file_part) {
  if (path == nullptr || *path == 0) {
    SetLastError(kErrorInvalidParameter);
    return 0;
  }
  std::string full = path;
  // A relative path gets the current folder in front and nothing else; "." and ".." parts stay as
  // written.
  if (full.front() != '/') {
    char cwd[kMaxPath];
    if (::getcwd(cwd, sizeof cwd) == nullptr) {
      fail_errno();
      return 0;
    }
    full = std::string(cwd) + "/" + full;
  }
  // The answers differ by the terminator: for "/tmp", size 4 answers 5 and writes nothing, while
  // size 5 answers 4.
  if (full.size() + 1 > size || buffer == nullptr) return static_cast<DWORD>(full.size() + 1);
  std::memcpy(buffer, full.c_str(), full.size() + 1);
  if (file_part != nullptr) {
    char* slash = std::strrchr(buffer, '/');
    *file_part = slash != nullptr && slash[1] != 0 ? slash + 1 : nullptr;
  }
  return static_cast<DWORD>(full.size());
}

DWORD GetTempPath(DWORD size, LPSTR buffer) {
  const char* env = std::getenv("TMPDIR");
  std::string path = env != nullptr && env[0] == '/' ? env : "/tmp";
  if (path.back() != '/') path += '/';
  if (buffer == nullptr || path.size() + 1 > size) {
    SetLastError(kErrorInsufficientBuffer);
    return static_cast<DWORD>(path.size() + 1);
  }
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return static_cast<DWORD>(path.size());
}

UINT GetTempFileName(LPCSTR folder, LPCSTR prefix, UINT unique, LPSTR out) {
  if (folder == nullptr || out == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return 0;
  }
  std::string base = folder;
  if (!base.empty() && base.back() != '/') base += '/';
  base += std::string(prefix != nullptr ? prefix : "").substr(0, 3);
  auto name_for = [&](UINT n) {
    char hex[8];
    // Unpadded: folder "/tmp", prefix "abcd" and number 0x1A give "/tmp/abc1A.TMP". The mask keeps
    // at most four digits, which fit hex with the terminator.
    std::snprintf(hex, sizeof hex, "%X", n & 0xFFFF);
    return base + hex + ".TMP";
  };
  if (unique != 0) {
    const std::string name = name_for(unique);
    if (name.size() + 1 > static_cast<std::size_t>(kMaxPath)) return 0;
    std::memcpy(out, name.c_str(), name.size() + 1);
    return unique & 0xFFFF;
  }
  // Process id and time only choose where to start; O_EXCL below is what claims a name nobody else
  // has.
  UINT n = static_cast<UINT>((::getpid() ^ std::time(nullptr)) & 0xFFFF);
  for (int tries = 0; tries < 0x10000; ++tries, n = (n + 1) & 0xFFFF) {
    // 0 is the failure answer, so it cannot serve as a number.
    if (n == 0) continue;
    const std::string name = name_for(n);
    if (name.size() + 1 > static_cast<std::size_t>(kMaxPath)) return 0;
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      std::memcpy(out, name.c_str(), name.size() + 1);
      return n;
    }
    // Only a taken name is worth trying the next number; a missing folder, say, would fail for
    // each one.
    if (errno != EEXIST) break;
  }
  fail_errno();
  return 0;
}
