// A medium that refuses writes to one file, as a file marked read-only does for a user who is not
// root (the tests may run with rights that ignore file modes); everything else goes to the real
// file system. With `whole_medium` the file can neither be removed nor replaced by a rename
// either, as on a medium that takes no writes at all. Installed with DB_SetFileSystem before the
// file is opened.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/storage/file_system.h"

class ReadOnlyFileSystem : public gvx::storage::FileSystem {
 public:
  explicit ReadOnlyFileSystem(std::string path, bool whole_medium = false)
      : path_(std::move(path)), whole_medium_(whole_medium) {}
  gvx::storage::FsStatus Open(const std::string& path, gvx::storage::OpenAccess access,
                              gvx::storage::OpenDisposition disposition,
                              std::unique_ptr<gvx::storage::File>* file) override {
    if (path == path_ && access == gvx::storage::OpenAccess::kReadWrite) {
      return gvx::storage::FsStatus::kAccessDenied;
    }
    return base()->Open(path, access, disposition, file);
  }
  gvx::storage::FsStatus Remove(const std::string& path) override {
    return refused(path) ? gvx::storage::FsStatus::kAccessDenied : base()->Remove(path);
  }
  gvx::storage::FsStatus Rename(const std::string& from, const std::string& to) override {
    return refused(from) || refused(to) ? gvx::storage::FsStatus::kAccessDenied
                                        : base()->Rename(from, to);
  }
  gvx::storage::FsStatus SyncDir(const std::string& dir) override { return base()->SyncDir(dir); }
  gvx::storage::FsStatus Exists(const std::string& path, bool* exists) override {
    return base()->Exists(path, exists);
  }

 private:
  static gvx::storage::FileSystem* base() { return gvx::storage::PosixFileSystem(); }
  bool refused(const std::string& path) const { return whole_medium_ && path == path_; }
  std::string path_;
  bool whole_medium_;
};
