/*
 * Operations pass straight to the base file system unless they could alter a guarded path; those
 * are answered with access denied before the base is reached.
 */
#include "tools/famtool/read_only_files.h"

#include <filesystem>
#include <system_error>

using gvx::storage::File;
using gvx::storage::FsStatus;
using gvx::storage::OpenAccess;
using gvx::storage::OpenDisposition;

namespace {

// The absolute, lexically normal form of a path; links are left as they are, so that the same
// spelling the store was given always compares equal.
std::string Normal(const std::string& path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  // A failed absolute() returns an empty path, and an empty guarded_ would be a prefix of every
  // path, so the given spelling is kept.
  if (error) absolute = path;
  return absolute.lexically_normal().string();
}

}  // namespace

ReadOnlyFiles::ReadOnlyFiles(gvx::storage::FileSystem* base, const std::string& guarded)
    : base_(base), guarded_(Normal(guarded)) {}

bool ReadOnlyFiles::Guards(const std::string& path) const {
  const std::string normal = Normal(path);
  // With /d/a.fam guarded, /d/a.fam.x matches; the shorter /d/a.fa does not.
  return normal.compare(0, guarded_.size(), guarded_) == 0;
}

FsStatus ReadOnlyFiles::Open(const std::string& path, OpenAccess access,
                             OpenDisposition disposition, std::unique_ptr<File>* file) {
  // Read access alone is not enough: another disposition might create or truncate the file.
  if ((access != OpenAccess::kRead || disposition != OpenDisposition::kOpenExisting) &&
      Guards(path)) {
    return FsStatus::kAccessDenied;
  }
  return base_->Open(path, access, disposition, file);
}

FsStatus ReadOnlyFiles::Remove(const std::string& path) {
  if (Guards(path)) return FsStatus::kAccessDenied;
  return base_->Remove(path);
}

FsStatus ReadOnlyFiles::Rename(const std::string& from, const std::string& to) {
  // The target counts too, since a rename onto a guarded name would replace that file.
  if (Guards(from) || Guards(to)) return FsStatus::kAccessDenied;
  return base_->Rename(from, to);
}

FsStatus ReadOnlyFiles::SyncDir(const std::string& dir) { return base_->SyncDir(dir); }

FsStatus ReadOnlyFiles::Exists(const std::string& path, bool* exists) {
  return base_->Exists(path, exists);
}
