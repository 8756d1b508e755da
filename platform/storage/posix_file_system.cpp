// The file-system seam on POSIX calls. Locks are open-file-description locks, so two opens of
// one file conflict even inside one process, and a lock goes away with the descriptor.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/storage/file_system.h"

namespace gvx::storage {

namespace {

// Carries reads, writes, size changes, syncs, locks and path operations to POSIX calls and turns
// each errno into an FsStatus. Opening a path yields a file object that owns the descriptor, works
// at explicit offsets and so keeps no position of its own; destroying it closes the descriptor and
// drops its lock. Opens, reads, writes, truncates and syncs start again when a signal interrupts
// them. The file system object has no state, so one static instance serves every caller.
FsStatus FromErrno(int err) {
  switch (err) {
    case 0:
      return FsStatus::kOk;
    case ENOENT:
    case ENOTDIR:
      return FsStatus::kNotFound;
    case EEXIST:
      return FsStatus::kExists;
    case EACCES:
    case EPERM:
    case EROFS:
      return FsStatus::kAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return FsStatus::kNoSpace;
    case EMFILE:
    case ENFILE:
      return FsStatus::kTooManyFiles;
    default:
      return FsStatus::kIoError;
  }
}

class PosixFile : public File {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override { ::close(fd_); }

  // Reading past the end is no error: the result is kOk with *got below n, so callers must compare
  // the two. On a failure *got still tells how many bytes arrived before it.
  FsStatus ReadAt(std::uint64_t offset, void* buf, std::size_t n, std::size_t* got) override {
    auto* out = static_cast<char*>(buf);
    std::size_t done = 0;
    while (done < n) {
      ssize_t r = ::pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
      if (r < 0) {
        if (errno == EINTR) continue;
        *got = done;
        return FromErrno(errno);
      }
      if (r == 0) break;
      done += static_cast<std::size_t>(r);
    }
    *got = done;
    return FsStatus::kOk;
  }

  void WillRead(std::uint64_t offset, std::size_t n) override {
    ::posix_fadvise(fd_, static_cast<off_t>(offset), static_cast<off_t>(n), POSIX_FADV_WILLNEED);
  }

  FsStatus WriteAt(std::uint64_t offset, const void* data, std::size_t n) override {
    const auto* in = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < n) {
      ssize_t r = ::pwrite(fd_, in + done, n - done, static_cast<off_t>(offset + done));
      if (r < 0) {
        if (errno == EINTR) continue;
        return FromErrno(errno);
      }
      // A zero return for a non-empty request makes no progress, and retrying it could loop
      // forever.
      if (r == 0) return FsStatus::kNoSpace;
      done += static_cast<std::size_t>(r);
    }
    return FsStatus::kOk;
  }

  FsStatus Size(std::uint64_t* size) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return FromErrno(errno);
    *size = static_cast<std::uint64_t>(st.st_size);
    return FsStatus::kOk;
  }

  FsStatus Truncate(std::uint64_t size) override {
    while (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
      if (errno != EINTR) return FromErrno(errno);
    }
    return FsStatus::kOk;
  }

  // fdatasync also flushes the metadata needed to read the data back, such as a changed size, but
  // may leave timestamps for later.
  FsStatus Sync() override {
    while (::fdatasync(fd_) != 0) {
      if (errno != EINTR) return FromErrno(errno);
    }
    return FsStatus::kOk;
  }

  FsStatus Lock(LockKind kind) override {
    // Zeroed fields matter here: l_start and l_len of 0 cover the whole file however far it grows,
    // and l_pid must be 0 for this kind of lock. F_OFD_SETLK does not wait, so a conflict comes
    // back at once as kLocked.
    struct flock fl = {};
    fl.l_type = kind == LockKind::kNone ? F_UNLCK : kind == LockKind::kShared ? F_RDLCK : F_WRLCK;
    fl.l_whence = SEEK_SET;
    if (::fcntl(fd_, F_OFD_SETLK, &fl) == 0) return FsStatus::kOk;
    if (errno == EAGAIN || errno == EACCES) return FsStatus::kLocked;
    // A descriptor opened for reading cannot take a write lock: the open itself is too weak.
    if (errno == EBADF) return FsStatus::kAccessDenied;
    return FromErrno(errno);
  }

 private:
  int fd_;
};

class PosixFs : public FileSystem {
 public:
  FsStatus Open(const std::string& path, OpenAccess access, OpenDisposition disposition,
                std::unique_ptr<File>* file) override {
    int flags = O_CLOEXEC | (access == OpenAccess::kRead ? O_RDONLY : O_RDWR);
    // O_EXCL makes the open fail with EEXIST when the path is already there, which callers see as
    // kExists.
    if (disposition == OpenDisposition::kCreateNew) flags |= O_CREAT | O_EXCL;
    if (disposition == OpenDisposition::kOpenOrCreate) flags |= O_CREAT;
    int fd;
    do {
      fd = ::open(path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return FromErrno(errno);
    struct stat st;
    // A folder can be opened for reading, so the type is checked on the descriptor, which also
    // ties the check to the very file that was opened.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return FsStatus::kAccessDenied;
    }
    *file = std::make_unique<PosixFile>(fd);
    return FsStatus::kOk;
  }

  FsStatus Remove(const std::string& path) override {
    return ::unlink(path.c_str()) == 0 ? FsStatus::kOk : FromErrno(errno);
  }

  FsStatus Rename(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str()) == 0 ? FsStatus::kOk : FromErrno(errno);
  }

  FsStatus SyncDir(const std::string& dir) override {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return FromErrno(errno);
    int rc;
    do {
      rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    // errno is saved before close, which may overwrite it.
    int err = rc == 0 ? 0 : errno;
    ::close(fd);
    // Some file systems cannot sync a folder; their entries are durable without it.
    if (err == EINVAL || err == ENOTSUP) return FsStatus::kOk;
    return FromErrno(err);
  }

  // A missing path is an answer, not a failure: kOk with false. Other errors, such as a folder
  // that may not be searched, are returned.
  FsStatus Exists(const std::string& path, bool* exists) override {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
      *exists = true;
      return FsStatus::kOk;
    }
    *exists = false;
    return errno == ENOENT || errno == ENOTDIR ? FsStatus::kOk : FromErrno(errno);
  }
};

}  // namespace

// Examples: "a.doc" gives ".", "/a.doc" gives "/", and "/x/a.doc" gives "/x".
std::string DirName(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

FileSystem* PosixFileSystem() {
  // Built on the first call and shared from then on; callers must not delete it.
  static PosixFs fs;
  return &fs;
}

}  // namespace gvx::storage
