// The file-system seam held in memory, for tests and for storages built in memory.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/storage/file_system.h"

namespace gvx::storage {

namespace {

// An open file holds its node directly, so the bytes and lock counts live on after the path is
// removed or renamed over, until the last open closes.
struct Node {
  std::vector<unsigned char> data;
  int shared_locks = 0;
  bool exclusive = false;
};

// mu guards the map and also the contents and lock fields of every node, so one lock covers all
// files.
struct MemState {
  std::mutex mu;
  std::map<std::string, std::shared_ptr<Node>> files;
};

class MemFile : public File {
 public:
  MemFile(std::shared_ptr<MemState> state, std::shared_ptr<Node> node, bool writable)
      : state_(std::move(state)), node_(std::move(node)), writable_(writable) {}
  // The lock counts live in the shared node, so a lock not dropped here would block later opens.
  ~MemFile() override { Lock(LockKind::kNone); }

  FsStatus ReadAt(std::uint64_t offset, void* buf, std::size_t n, std::size_t* got) override {
    std::lock_guard<std::mutex> g(state_->mu);
    const auto size = node_->data.size();
    std::size_t count = 0;
    // Testing offset first keeps size - offset from wrapping below zero. In a 10-byte file, 8
    // bytes at offset 6 yield 4, and a read at 12 yields 0 with success.
    if (offset < size) count = static_cast<std::size_t>(std::min<std::uint64_t>(n, size - offset));
    if (count) std::memcpy(buf, node_->data.data() + offset, count);
    *got = count;
    return FsStatus::kOk;
  }

  FsStatus WriteAt(std::uint64_t offset, const void* data, std::size_t n) override {
    if (!writable_) return FsStatus::kAccessDenied;
    std::lock_guard<std::mutex> g(state_->mu);
    // Growing fills with zeros: writing 2 bytes at offset 8 of a 5-byte file leaves bytes 5 to 7
    // zero.
    if (offset + n > node_->data.size()) node_->data.resize(offset + n);
    if (n) std::memcpy(node_->data.data() + offset, data, n);
    return FsStatus::kOk;
  }

  FsStatus Size(std::uint64_t* size) override {
    std::lock_guard<std::mutex> g(state_->mu);
    *size = node_->data.size();
    return FsStatus::kOk;
  }

  FsStatus Truncate(std::uint64_t size) override {
    if (!writable_) return FsStatus::kAccessDenied;
    std::lock_guard<std::mutex> g(state_->mu);
    node_->data.resize(size);
    return FsStatus::kOk;
  }

  FsStatus Sync() override { return FsStatus::kOk; }

  FsStatus Lock(LockKind kind) override {
    std::lock_guard<std::mutex> g(state_->mu);
    if (kind == held_) return FsStatus::kOk;
    // Drop what this open holds, then see whether the new kind fits beside the others.
    if (held_ == LockKind::kShared) node_->shared_locks--;
    if (held_ == LockKind::kExclusive) node_->exclusive = false;
    // With two opens both shared, one asking for exclusive lowers the count from 2 to 1, is
    // refused as 1 is not 0, and gets its shared lock back, so a refusal leaves the old lock in
    // place. The mutex is held throughout, so no other open sees the gap.
    bool ok = kind == LockKind::kNone || (kind == LockKind::kShared && !node_->exclusive) ||
              (kind == LockKind::kExclusive && !node_->exclusive && node_->shared_locks == 0);
    LockKind now = ok ? kind : held_;
    if (now == LockKind::kShared) node_->shared_locks++;
    if (now == LockKind::kExclusive) node_->exclusive = true;
    held_ = now;
    return ok ? FsStatus::kOk : FsStatus::kLocked;
  }

 private:
  std::shared_ptr<MemState> state_;
  std::shared_ptr<Node> node_;
  bool writable_;
  LockKind held_ = LockKind::kNone;
};

class MemFs : public FileSystem {
 public:
  FsStatus Open(const std::string& path, OpenAccess access, OpenDisposition disposition,
                std::unique_ptr<File>* file) override {
    std::shared_ptr<Node> node;
    {
      std::lock_guard<std::mutex> g(state_->mu);
      auto it = state_->files.find(path);
      if (it == state_->files.end()) {
        if (disposition == OpenDisposition::kOpenExisting) return FsStatus::kNotFound;
        it = state_->files.emplace(path, std::make_shared<Node>()).first;
      } else if (disposition == OpenDisposition::kCreateNew) {
        return FsStatus::kExists;
      }
      node = it->second;
    }
    // Outside the lock: replacing the caller's old file closes it, which takes the lock.
    *file = std::make_unique<MemFile>(state_, std::move(node), access == OpenAccess::kReadWrite);
    return FsStatus::kOk;
  }

  FsStatus Remove(const std::string& path) override {
    std::lock_guard<std::mutex> g(state_->mu);
    // Only the name goes; opens of the file keep reading and writing its node.
    return state_->files.erase(path) ? FsStatus::kOk : FsStatus::kNotFound;
  }

  FsStatus Rename(const std::string& from, const std::string& to) override {
    std::lock_guard<std::mutex> g(state_->mu);
    auto it = state_->files.find(from);
    if (it == state_->files.end()) return FsStatus::kNotFound;
    // The copy keeps the node alive across the erase, which invalidates the iterator. Erasing
    // before assigning also lets a rename onto the same path keep the file.
    auto node = it->second;
    state_->files.erase(it);
    state_->files[to] = node;
    return FsStatus::kOk;
  }

  FsStatus SyncDir(const std::string&) override { return FsStatus::kOk; }

  FsStatus Exists(const std::string& path, bool* exists) override {
    std::lock_guard<std::mutex> g(state_->mu);
    *exists = state_->files.count(path) != 0;
    return FsStatus::kOk;
  }

 private:
  // Open files share this, so they may outlive the file system object.
  std::shared_ptr<MemState> state_ = std::make_shared<MemState>();
};

}  // namespace

std::unique_ptr<FileSystem> NewMemoryFileSystem() { return std::make_unique<MemFs>(); }

}  // namespace gvx::storage
