// Small files read and replaced whole: settings files and the registry file. A replacement is
// written beside the file and renamed over it, so a reader sees the old file or the new one,
// never half of either; a folder lock keeps two programs from losing each other's changes.
#pragma once

#include <cstddef>
#include <string>

// Reads the whole file. Returns 0, ENOENT when there is no file, or another errno value (EFBIG
// when it is longer than max_bytes: such a file is not what the caller reads).
int read_whole_file(const std::string& path, std::size_t max_bytes, std::string* bytes);
// Writes bytes as the file's new content, keeping its permissions (0600 for a new file).
// Returns 0 or the errno value of the failure; the old file then stays as it was.
int replace_whole_file(const std::string& path, const std::string& bytes);

// Holds an exclusive lock of a folder for its lifetime.
class FolderLock {
 public:
  explicit FolderLock(const std::string& folder);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_ = -1;
};
