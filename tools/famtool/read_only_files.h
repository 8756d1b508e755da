// The file system famtool hands the store: the real one, except that the family file it reads
// cannot be changed through it. An open of that file for writing answers "access denied", which
// makes the store open the file read-only (as it opens one on a write-protected medium); removing
// or renaming it answers the same. Files beside it that share its name as a prefix (the journal an
// interrupted save leaves, the lock files) are guarded alike, so the input's folder entry and its
// bytes stay as they were whatever the open does.
#pragma once

#include <memory>
#include <string>

#include "platform/storage/file_system.h"

class ReadOnlyFiles : public gvx::storage::FileSystem {
 public:
  // base stays owned by the caller and must outlive this one.
  ReadOnlyFiles(gvx::storage::FileSystem* base, const std::string& guarded);

  gvx::storage::FsStatus Open(const std::string& path, gvx::storage::OpenAccess access,
                              gvx::storage::OpenDisposition disposition,
                              std::unique_ptr<gvx::storage::File>* file) override;
  gvx::storage::FsStatus Remove(const std::string& path) override;
  gvx::storage::FsStatus Rename(const std::string& from, const std::string& to) override;
  gvx::storage::FsStatus SyncDir(const std::string& dir) override;
  gvx::storage::FsStatus Exists(const std::string& path, bool* exists) override;

  // True when a path names the guarded file or one beside it that begins with its name.
  bool Guards(const std::string& path) const;

 private:
  gvx::storage::FileSystem* base_;
  std::string guarded_;  // absolute and normalised
};
