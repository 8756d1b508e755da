// The fault-injecting wrapper. Besides counting and failing the changing operations it keeps a
// model of what is durable: for each file (by identity, so renames follow it) the bytes as of
// its last Sync, and for each path whether its folder entry was synced. Crash writes that model
// back into the wrapped file system.
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "platform/storage/file_system.h"

namespace gvx::storage {

// Sits between callers and a base file system: changing calls pass through Gate, which either lets
// them reach the base or returns an error in its place. The wrapper and the handles it opens share
// one State, so a power cut or crash set off on one shows on the others. Paths map to file
// identities twice, once as things are and once as of the last SyncDir, and the durable bytes hang
// on the identity. Data therefore survives Crash under a path only after both a Sync of the file
// and a SyncDir of its folder. Crash then makes the durable view the current one and retires open
// handles.
struct FaultFileSystem::State {
  FileSystem* base = nullptr;
  int ops = 0;
  int fail_at = 0;
  FsStatus fail_status = FsStatus::kIoError;
  int power_after = -1;
  bool power_off = false;
  std::int64_t space_limit = -1;
  bool read_only = false;
  std::int64_t bytes_written = 0;
  std::uint64_t generation = 0;

  std::set<std::string> tracked;
  std::map<std::string, int> names;          // tracked path -> file identity, as things are
  std::map<std::string, int> durable_names;  // as of the folder's last SyncDir
  std::map<int, std::vector<unsigned char>> durable;  // identity -> bytes as of its last Sync
  int next_id = 1;

  // Counts one changing operation and decides its fate.
  FsStatus Gate(std::size_t bytes) {
    if (power_off) return FsStatus::kIoError;
    ++ops;
    // One-shot, and checked before the power cut: if both fall on the same operation, fail_status
    // is returned and the power goes at the next one. The failed operation still counts in ops.
    if (fail_at != 0 && ops == fail_at) {
      fail_at = 0;
      return fail_status;
    }
    // Unlike fail_at this sticks: power_off stays set until Crash clears it.
    if (power_after >= 0 && ops > power_after) {
      power_off = true;
      return FsStatus::kIoError;
    }
    // A refused write is not added to bytes_written, so a smaller one may still fit. With a limit
    // of 100 and 90 written, 20 bytes are refused and 10 then pass. Calls that pass 0 bytes are
    // not stopped by a full disk.
    if (space_limit >= 0 && bytes_written + static_cast<std::int64_t>(bytes) > space_limit) {
      return FsStatus::kNoSpace;
    }
    bytes_written += static_cast<std::int64_t>(bytes);
    return FsStatus::kOk;
  }

  static bool ReadAll(File* f, std::vector<unsigned char>* out) {
    std::uint64_t size = 0;
    if (f->Size(&size) != FsStatus::kOk) return false;
    out->resize(size);
    std::size_t got = 0;
    return f->ReadAt(0, out->data(), out->size(), &got) == FsStatus::kOk && got == size;
  }

  bool ReadPath(const std::string& path, std::vector<unsigned char>* out) {
    std::unique_ptr<File> f;
    if (base->Open(path, OpenAccess::kRead, OpenDisposition::kOpenExisting, &f) != FsStatus::kOk)
      return false;
    return ReadAll(f.get(), out);
  }

  // A file that existed before the wrapper first saw it counts as durable.
  void Track(const std::string& path) {
    // The path is recorded even when nothing can be read there, because SyncDir and Crash walk
    // tracked and must also find files created later. Later calls return here, so the first
    // snapshot is not overwritten by unsynced bytes.
    if (!tracked.insert(path).second) return;
    std::vector<unsigned char> bytes;
    if (!ReadPath(path, &bytes)) return;
    int id = next_id++;
    durable[id] = std::move(bytes);
    names[path] = id;
    durable_names[path] = id;
  }
};

namespace {

// A handle knows its file by identity, not path, so a Sync after a rename still updates the right
// durable bytes.
class FaultFile : public File {
 public:
  FaultFile(std::shared_ptr<FaultFileSystem::State> state, std::unique_ptr<File> base, int id)
      : state_(std::move(state)),
        base_(std::move(base)),
        id_(id),
        generation_(state_->generation) {}

  FsStatus ReadAt(std::uint64_t offset, void* buf, std::size_t n, std::size_t* got) override {
    *got = 0;
    if (Dead()) return FsStatus::kIoError;
    return base_->ReadAt(offset, buf, n, got);
  }
  FsStatus WriteAt(std::uint64_t offset, const void* data, std::size_t n) override {
    if (Dead()) return FsStatus::kIoError;
    FsStatus st = state_->Gate(n);
    return st != FsStatus::kOk ? st : base_->WriteAt(offset, data, n);
  }
  FsStatus Size(std::uint64_t* size) override {
    if (Dead()) return FsStatus::kIoError;
    return base_->Size(size);
  }
  FsStatus Truncate(std::uint64_t size) override {
    if (Dead()) return FsStatus::kIoError;
    FsStatus st = state_->Gate(0);
    return st != FsStatus::kOk ? st : base_->Truncate(size);
  }
  FsStatus Sync() override {
    if (Dead()) return FsStatus::kIoError;
    FsStatus st = state_->Gate(0);
    if (st != FsStatus::kOk) return st;
    st = base_->Sync();
    if (st != FsStatus::kOk) return st;
    // The snapshot is taken only after the base has synced; a failed or gated Sync leaves the
    // previous durable bytes in place.
    std::vector<unsigned char> bytes;
    if (!FaultFileSystem::State::ReadAll(base_.get(), &bytes)) return FsStatus::kIoError;
    state_->durable[id_] = std::move(bytes);
    return FsStatus::kOk;
  }
  FsStatus Lock(LockKind kind) override {
    // Releasing a lock still reaches the base on a dead handle, so the base file does not stay
    // locked after a power cut or crash.
    if (Dead() && kind != LockKind::kNone) return FsStatus::kIoError;
    return base_->Lock(kind);
  }

 private:
  // The generation check outlasts the power cut: Crash restores power, but handles opened before
  // it stay dead.
  bool Dead() const { return generation_ != state_->generation || state_->power_off; }

  // Must stay declared before generation_, whose initializer reads the generation through this
  // member.
  std::shared_ptr<FaultFileSystem::State> state_;
  std::unique_ptr<File> base_;
  int id_;
  std::uint64_t generation_;
};

}  // namespace

FaultFileSystem::FaultFileSystem(FileSystem* base) : state_(std::make_shared<State>()) {
  state_->base = base;
}
FaultFileSystem::~FaultFileSystem() = default;

FsStatus FaultFileSystem::Open(const std::string& path, OpenAccess access,
                               OpenDisposition disposition, std::unique_ptr<File>* file) {
  State& s = *state_;
  if (s.power_off) return FsStatus::kIoError;
  if (s.read_only && access == OpenAccess::kReadWrite) return FsStatus::kAccessDenied;
  s.Track(path);
  bool existed = s.names.count(path) != 0;
  // Only an open that may create a file counts as a changing operation; opening a known one
  // bypasses Gate.
  if (!existed && disposition != OpenDisposition::kOpenExisting) {
    if (s.read_only) return FsStatus::kAccessDenied;
    FsStatus st = s.Gate(0);
    if (st != FsStatus::kOk) return st;
  }
  std::unique_ptr<File> base;
  FsStatus st = s.base->Open(path, access, disposition, &base);
  if (st != FsStatus::kOk) return st;
  if (!existed) {
    int id = s.next_id++;
    // A new file starts with empty durable bytes and no durable name. After SyncDir but no Sync, a
    // crash brings it back empty; without SyncDir it vanishes.
    s.durable[id] = {};
    s.names[path] = id;
  }
  *file = std::make_unique<FaultFile>(state_, std::move(base), s.names[path]);
  return FsStatus::kOk;
}

FsStatus FaultFileSystem::Remove(const std::string& path) {
  State& s = *state_;
  if (s.power_off) return FsStatus::kIoError;
  if (s.read_only) return FsStatus::kAccessDenied;
  s.Track(path);
  FsStatus st = s.Gate(0);
  if (st != FsStatus::kOk) return st;
  st = s.base->Remove(path);
  if (st == FsStatus::kOk) s.names.erase(path);
  return st;
}

FsStatus FaultFileSystem::Rename(const std::string& from, const std::string& to) {
  State& s = *state_;
  if (s.power_off) return FsStatus::kIoError;
  if (s.read_only) return FsStatus::kAccessDenied;
  s.Track(from);
  s.Track(to);
  FsStatus st = s.Gate(0);
  if (st != FsStatus::kOk) return st;
  st = s.base->Rename(from, to);
  if (st == FsStatus::kOk && s.names.count(from)) {
    // Only the current names move. Renaming a (identity 1) over b (identity 2) leaves
    // durable_names as a:1, b:2, so a crash restores both old files until SyncDir makes it b:1
    // alone.
    s.names[to] = s.names[from];
    s.names.erase(from);
  }
  return st;
}

FsStatus FaultFileSystem::SyncDir(const std::string& dir) {
  State& s = *state_;
  if (s.power_off) return FsStatus::kIoError;
  FsStatus st = s.Gate(0);
  if (st != FsStatus::kOk) return st;
  st = s.base->SyncDir(dir);
  if (st != FsStatus::kOk) return st;
  for (const auto& path : s.tracked) {
    // Only paths directly in dir are brought up to date, so a rename across folders needs a
    // SyncDir of each.
    if (DirName(path) != dir) continue;
    auto it = s.names.find(path);
    if (it == s.names.end()) {
      s.durable_names.erase(path);
    } else {
      s.durable_names[path] = it->second;
    }
  }
  return FsStatus::kOk;
}

FsStatus FaultFileSystem::Exists(const std::string& path, bool* exists) {
  if (state_->power_off) return FsStatus::kIoError;
  return state_->base->Exists(path, exists);
}

int FaultFileSystem::changing_ops() const { return state_->ops; }

void FaultFileSystem::ResetCounts() {
  state_->ops = 0;
  state_->bytes_written = 0;
}

void FaultFileSystem::FailOperation(int nth, FsStatus status) {
  // Stored as an absolute count: with ops at 5, nth 1 fails operation 6. ResetCounts does not
  // adjust it, so reset before arming; the same holds for CutPowerAfter.
  state_->fail_at = nth == 0 ? 0 : state_->ops + nth;
  state_->fail_status = status;
}

// With ops at 5 and n 2, operations 6 and 7 pass and the 8th cuts the power. A negative n disarms
// it.
void FaultFileSystem::CutPowerAfter(int n) { state_->power_after = n < 0 ? -1 : state_->ops + n; }

void FaultFileSystem::SetSpaceLimit(std::int64_t bytes) {
  state_->space_limit = bytes;
  state_->bytes_written = 0;
}

void FaultFileSystem::SetReadOnly(bool on) { state_->read_only = on; }

void FaultFileSystem::Crash(bool keep_unsynced_data) {
  State& s = *state_;
  // Work out every tracked path's content first, then rewrite the wrapped file system.
  std::map<std::string, std::vector<unsigned char>> after;
  for (const auto& [path, id] : s.durable_names) {
    std::vector<unsigned char> bytes = s.durable[id];
    if (keep_unsynced_data) {
      // Unsynced bytes are looked up by identity, since the file may now have another name; a file
      // removed since keeps its last synced bytes.
      for (const auto& [now_path, now_id] : s.names) {
        if (now_id == id) {
          s.ReadPath(now_path, &bytes);
          break;
        }
      }
    }
    after[path] = std::move(bytes);
  }
  // Removing every tracked path first also drops files whose folder entry was never synced.
  for (const auto& path : s.tracked) s.base->Remove(path);
  for (const auto& [path, bytes] : after) {
    std::unique_ptr<File> f;
    if (s.base->Open(path, OpenAccess::kReadWrite, OpenDisposition::kOpenOrCreate, &f) ==
        FsStatus::kOk) {
      f->Truncate(0);
      f->WriteAt(0, bytes.data(), bytes.size());
      f->Sync();
    }
    // What survived becomes the new durable baseline, so a second crash does not fall back to
    // older bytes.
    s.durable[s.durable_names[path]] = bytes;
  }
  s.names = s.durable_names;
  s.generation++;
  s.power_off = false;
  s.power_after = -1;
  s.fail_at = 0;
  s.space_limit = -1;
}

}  // namespace gvx::storage
