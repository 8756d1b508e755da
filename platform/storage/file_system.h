// The storage layer reaches the disk only through this seam: open, read at, write at, sync,
// truncate, rename, remove, directory sync and advisory locks. Three implementations: the POSIX
// one, an in-memory one for tests, and a fault-injecting wrapper that can lose unsynced data,
// fail a chosen write or sync, or run out of space.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace gvx::storage {

enum class FsStatus {
  kOk,
  kNotFound,      // the file or a folder of its path does not exist
  kExists,        // creating a file that is already there
  kAccessDenied,  // permissions, or a read-only file system
  kNoSpace,       // the medium is full
  kLocked,        // another open holds a conflicting lock
  kTooManyFiles,
  kIoError,  // anything else the system reports
};

enum class OpenAccess { kRead, kReadWrite };
enum class OpenDisposition { kOpenExisting, kCreateNew, kOpenOrCreate };
enum class LockKind { kNone, kShared, kExclusive };

// One open file. Reads and writes are positional; none of them moves a cursor.
class File {
 public:
  virtual ~File() = default;
  // Reads up to n bytes at offset; *got is less than n only at the end of the file.
  virtual FsStatus ReadAt(std::uint64_t offset, void* buf, std::size_t n, std::size_t* got) = 0;
  // A hint that the n bytes at offset are read soon: a file on disk starts reading them in the
  // background, so that many scattered reads wait on the disk together rather than one by one.
  // Changes nothing a read returns.
  virtual void WillRead(std::uint64_t /*offset*/, std::size_t /*n*/) {}
  virtual FsStatus WriteAt(std::uint64_t offset, const void* data, std::size_t n) = 0;
  virtual FsStatus Size(std::uint64_t* size) = 0;
  virtual FsStatus Truncate(std::uint64_t size) = 0;
  // Makes the file's bytes and size durable.
  virtual FsStatus Sync() = 0;
  // Takes, changes or drops this open's advisory lock on the whole file without waiting.
  // Locks of two opens conflict even inside one process.
  virtual FsStatus Lock(LockKind kind) = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual FsStatus Open(const std::string& path, OpenAccess access, OpenDisposition disposition,
                        std::unique_ptr<File>* file) = 0;
  virtual FsStatus Remove(const std::string& path) = 0;
  virtual FsStatus Rename(const std::string& from, const std::string& to) = 0;
  // Makes the creations, removals and renames inside the folder durable.
  virtual FsStatus SyncDir(const std::string& dir) = 0;
  virtual FsStatus Exists(const std::string& path, bool* exists) = 0;
};

// The folder part of a path ("." when it has none).
std::string DirName(const std::string& path);

// The process's real file system.
FileSystem* PosixFileSystem();

// A file system held in memory: a flat map from path to bytes. Folders always exist.
std::unique_ptr<FileSystem> NewMemoryFileSystem();

// Wraps another file system and injects faults into the operations that change it.
class FaultFileSystem : public FileSystem {
 public:
  explicit FaultFileSystem(FileSystem* base);
  ~FaultFileSystem() override;

  FsStatus Open(const std::string& path, OpenAccess access, OpenDisposition disposition,
                std::unique_ptr<File>* file) override;
  FsStatus Remove(const std::string& path) override;
  FsStatus Rename(const std::string& from, const std::string& to) override;
  FsStatus SyncDir(const std::string& dir) override;
  FsStatus Exists(const std::string& path, bool* exists) override;

  // Every write, truncate, sync, directory sync, creation, removal and rename counts as one
  // changing operation; this is how many have run since the last ResetCounts.
  int changing_ops() const;
  void ResetCounts();
  // The nth changing operation from now (1-based) fails with `status`; 0 disarms.
  void FailOperation(int nth, FsStatus status = FsStatus::kIoError);
  // After n more changing operations succeed, the power goes: every later operation fails
  // with kIoError until Crash. -1 disarms.
  void CutPowerAfter(int n);
  // Writes that would take the bytes written since the last ResetCounts above `bytes` fail
  // with kNoSpace. -1 disarms.
  void SetSpaceLimit(std::int64_t bytes);
  // A read-only medium: opens for writing, creations, removals and renames fail with
  // kAccessDenied, while on; reads go on.
  void SetReadOnly(bool on);
  // What power loss leaves: file contents as of their last Sync (or, with keep_unsynced_data,
  // everything written) and folder entries as of their folder's last SyncDir. Resets the
  // injected faults; handles opened before it fail from then on.
  void Crash(bool keep_unsynced_data = false);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace gvx::storage
