/*
 * Loads a file into a string in one go and swaps in new content through a temporary file, with
 * calls answering 0 or an errno value. The lock class is separate: neither function takes it, so a
 * caller that reads, changes and replaces must hold it throughout.
 */
#include "platform/win/whole_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

int read_whole_file(const std::string& path, std::size_t max_bytes, std::string* bytes) {
  bytes->clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st;
  int error = 0;
  if (::fstat(fd, &st) != 0) {
    error = errno;
  } else if (static_cast<std::size_t>(st.st_size) > max_bytes) {
    error = EFBIG;
  } else {
    bytes->resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < bytes->size()) {
      const ssize_t n = ::read(fd, bytes->data() + got, bytes->size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) error = errno;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    // The file may have shrunk since fstat, or a read failed; only the bytes really read are kept.
    bytes->resize(got);
  }
  ::close(fd);
  return error;
}

int replace_whole_file(const std::string& path, const std::string& bytes) {
  const std::string temp = path + ".new" + std::to_string(::getpid());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return errno;
  struct stat st;
  // The temporary file starts as 0600 and takes over the old file's mode, if there is one.
  if (::stat(path.c_str(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);
  int error = 0;
  std::size_t done = 0;
  while (error == 0 && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) error = n < 0 ? errno : EIO;
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  // The data must reach the disk before the rename makes it the file's content.
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) ::unlink(temp.c_str());
  return error;
}

FolderLock::FolderLock(const std::string& folder) {
  fd_ = ::open(folder.empty() ? "/" : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ >= 0) ::flock(fd_, LOCK_EX);
}

FolderLock::~FolderLock() {
  // Closing the descriptor also releases the flock.
  if (fd_ >= 0) ::close(fd_);
}
