// Random operations on a compound file and on a plain map that models it, compared after
// every step that can go wrong: one harness, run for each row of a table of configurations.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "platform/storage/file_system.h"
#include "platform/storage/pager.h"
#include "platform/storage/storage.h"
#include "support/storage_helpers.h"

namespace gvx::storage::testing {
namespace {

// Runs one random sequence of puts, writes, resizes, renames, destroys, commits and reopens
// against a storage and against a map keyed by path, where a trailing slash marks a sub-storage.
// Step changes both sides and returns a text naming the operation; Run uses that text for its
// trace and to decide when to compare the full trees. The map exists twice: the live state, and
// the state at the last commit, which replaces the live one on a reopen, so uncommitted changes
// must disappear from the storage too. The generator is seeded from the configuration, so a
// failing step can be run again.
constexpr DWORD kRW = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

enum class Backend { kMemoryFs, kPosixFs, kByteArray };

struct Config {
  const char* name;
  Backend backend;
  // Becomes the pager's default cache limit for the whole run, counted in pages.
  std::size_t cache_pages;
  int steps;
  // Also names the file on disk, so two posix rows with one seed would use the same path.
  unsigned seed;
};

// Owns the storage under test and its model. The constructor and Step report through EXPECT,
// because a fatal ASSERT returns void and cannot be used there.
class Harness {
 public:
  explicit Harness(const Config& c) : c_(c), rng_(c.seed) {
    if (c.backend == Backend::kPosixFs) {
      const auto dir = std::filesystem::path(GVX_BINARY_DIR) / "testhome" / "storage_model";
      std::filesystem::create_directories(dir);
      path_ = (dir / (std::string("model-") + std::to_string(c.seed))).string();
      // The create below passes no STGM_CREATE and would refuse a file left by an earlier run; a
      // leftover journal would lie beside the new file.
      std::filesystem::remove(path_);
      std::filesystem::remove(path_ + "-journal");
    }
    if (c.backend == Backend::kByteArray) {
      EXPECT_EQ(CreateMemoryLockBytes(nullptr, 0, &bytes_), S_OK);
      EXPECT_EQ(StgCreateDocfileOnILockBytes(bytes_, kRW, 0, &root_), S_OK);
    } else {
      EXPECT_EQ(StgCreateDocfileOn(Fs(), path_.c_str(), kRW, &root_), S_OK);
    }
  }
  ~Harness() {
    // The root goes before the bytes it was opened on. The memory file system, a member, is
    // destroyed after this body and so outlives the root as well.
    if (root_) root_->Release();
    if (bytes_) bytes_->Release();
  }

  void Run() {
    for (int step = 0; step < c_.steps; ++step) {
      const std::string op = Step();
      SCOPED_TRACE(::testing::Message() << c_.name << " step " << step << ": " << op);
      // A reopen that failed leaves root_ null, and the next step would dereference it.
      ASSERT_NE(root_, nullptr);
      // The full dump runs at steps 0, 25, 50 and so on, and after each reopen, where the model
      // has just been replaced by the committed copy.
      if (step % 25 == 0 || op.rfind("reopen", 0) == 0 || op.rfind("abandon", 0) == 0) {
        Tree tree;
        ASSERT_EQ(DumpTree(root_, &tree), S_OK);
        ASSERT_EQ(Describe(tree), Describe(model_));
      }
      if (::testing::Test::HasFatalFailure()) return;
    }
  }

 private:
  FileSystem* Fs() { return c_.backend == Backend::kPosixFs ? PosixFileSystem() : mem_.get(); }

  std::size_t Pick(std::size_t n) {
    // The bounds are inclusive, giving 0 to n - 1. n must be at least 1, since 0 - 1 would wrap to
    // the largest size_t.
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
  }
  std::size_t Size() {
    // Mostly small, sometimes around the mini cutoff, now and then large.
    switch (Pick(4)) {
      case 0:
        return Pick(300);
      case 1:
        // 4000 to 4199, on both sides of the 4096-byte cutoff between mini sectors and regular
        // sectors.
        return 4000 + Pick(200);
      case 2:
        return Pick(20000);
      default:
        // Large sizes, 100000 to 199999, come up once in twelve calls: one case in four, then one
        // in three.
        return Pick(3) == 0 ? 100000 + Pick(100000) : Pick(9000);
    }
  }

  // The storage that holds `path`'s element: the root, or a sub-storage opened for the caller.
  IStorage* Parent(const std::string& dir) {
    if (dir.empty()) {
      // The extra reference lets callers release the result the same way whether it is the root or
      // a sub-storage.
      root_->AddRef();
      return root_;
    }
    IStorage* sub = nullptr;
    EXPECT_EQ(root_->OpenStorage(U16(dir).c_str(), nullptr, kRW, nullptr, 0, &sub), S_OK) << dir;
    return sub;
  }

  std::string Step() {
    // A third of the steps go to S0, S1 or S2, the rest to the root. The small pools of names make
    // later steps hit elements that earlier ones made.
    const std::string dir = Pick(3) == 0 ? "S" + std::to_string(Pick(3)) : "";
    const std::string prefix = dir.empty() ? "" : dir + "/";
    const std::string name = "N" + std::to_string(Pick(12));
    const std::string path = prefix + name;
    const bool dir_exists = dir.empty() || model_.count(dir + "/");
    switch (Pick(12)) {
      case 0:
      case 1: {  // write a whole new stream
        if (!dir_exists || model_.count(path + "/")) return "skip";
        const std::string bytes = Pattern(Size(), static_cast<unsigned>(rng_()));
        IStorage* p = Parent(dir);
        EXPECT_EQ(PutStream(p, name, bytes), S_OK);
        p->Release();
        // This also replaces an existing entry, so a put on a taken name must leave nothing of a
        // longer old stream behind.
        model_[path] = bytes;
        return "put " + path + " " + std::to_string(bytes.size());
      }
      case 2:
      case 3: {  // write inside or past the end of an existing stream
        auto it = model_.find(path);
        if (it == model_.end()) return "skip";
        std::string& m = it->second;
        // The start may lie up to 4999 bytes past the end. With 100 bytes present, writing 50 at
        // 3000 gives 3050 bytes, and 100 to 2999 must read as zeros.
        const std::size_t at = Pick(m.size() + 5000);
        const std::string bytes = Pattern(Pick(9000), static_cast<unsigned>(rng_()));
        IStorage* p = Parent(dir);
        IStream* s = nullptr;
        EXPECT_EQ(p->OpenStream(U16(name).c_str(), nullptr, kRW, 0, &s), S_OK);
        EXPECT_EQ(s->Seek(static_cast<LARGE_INTEGER>(at), STREAM_SEEK_SET, nullptr), S_OK);
        ULONG n = 0;
        EXPECT_EQ(s->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &n), S_OK);
        s->Release();
        p->Release();
        // A write of no bytes does not extend the stream, even from a position past its end, so
        // the model must not grow either.
        if (!bytes.empty()) {
          // Growing comes first, because replace throws when its position is beyond the end of the
          // string.
          if (m.size() < at + bytes.size()) m.resize(at + bytes.size(), '\0');
          m.replace(at, bytes.size(), bytes);
        }
        return "write " + path + " at " + std::to_string(at) + " " + std::to_string(bytes.size());
      }
      case 4: {  // set the size
        auto it = model_.find(path);
        if (it == model_.end()) return "skip";
        const std::size_t size = Size();
        IStorage* p = Parent(dir);
        IStream* s = nullptr;
        EXPECT_EQ(p->OpenStream(U16(name).c_str(), nullptr, kRW, 0, &s), S_OK);
        EXPECT_EQ(s->SetSize(size), S_OK);
        s->Release();
        p->Release();
        it->second.resize(size, '\0');
        return "size " + path + " " + std::to_string(size);
      }
      case 5: {  // destroy
        if (!model_.count(path)) return "skip";
        IStorage* p = Parent(dir);
        EXPECT_EQ(p->DestroyElement(U16(name).c_str()), S_OK);
        p->Release();
        model_.erase(path);
        return "destroy " + path;
      }
      case 6: {  // rename to a free name
        const std::string to = "N" + std::to_string(Pick(12));
        // This also skips a rename to the same name, since the target then exists.
        if (!model_.count(path) || model_.count(prefix + to) || model_.count(prefix + to + "/"))
          return "skip";
        IStorage* p = Parent(dir);
        EXPECT_EQ(p->RenameElement(U16(name).c_str(), U16(to).c_str()), S_OK);
        p->Release();
        model_[prefix + to] = model_[path];
        model_.erase(path);
        return "rename " + path + " " + to;
      }
      case 7: {  // create or destroy a sub-storage with what it holds
        const std::string s = "S" + std::to_string(Pick(3));
        if (model_.count(s + "/")) {
          EXPECT_EQ(root_->DestroyElement(U16(s).c_str()), S_OK);
          // In sorted order "S1/" comes directly before its children such as "S1/N4", so erasing
          // from there to the first key without the prefix removes the storage and its contents.
          for (auto it = model_.lower_bound(s + "/");
               it != model_.end() && it->first.rfind(s + "/", 0) == 0;)
            it = model_.erase(it);
          return "destroy storage " + s;
        }
        IStorage* sub = nullptr;
        EXPECT_EQ(root_->CreateStorage(U16(s).c_str(), kRW, 0, 0, &sub), S_OK);
        if (sub) sub->Release();
        model_[s + "/"] = "";
        return "create storage " + s;
      }
      case 8:
      case 9: {  // read a stream back at random places
        auto it = model_.find(path);
        if (it == model_.end()) return "skip";
        std::string bytes;
        IStorage* p = Parent(dir);
        EXPECT_EQ(GetStream(p, name, &bytes), S_OK);
        p->Release();
        // Compared as a bool, so a mismatch prints the path and not the contents.
        EXPECT_EQ(bytes == it->second, true) << path;
        return "read " + path;
      }
      case 10:
        EXPECT_EQ(root_->Commit(STGC_OVERWRITE), S_OK);
        committed_ = model_;
        return "commit";
      default: {
        // Reopen, after a commit or abandoning the changes since the last one.
        const bool commit = Pick(2) == 0;
        if (commit) {
          EXPECT_EQ(root_->Commit(STGC_OVERWRITE), S_OK);
          committed_ = model_;
        }
        root_->Release();
        // Cleared so that a failed open leaves null and not a released pointer for Run and the
        // destructor.
        root_ = nullptr;
        if (c_.backend == Backend::kByteArray) {
          EXPECT_EQ(StgOpenStorageOnILockBytes(bytes_, nullptr, kRW, nullptr, 0, &root_), S_OK);
        } else {
          EXPECT_EQ(StgOpenStorageOn(Fs(), path_.c_str(), kRW, &root_), S_OK);
        }
        // Changes nothing after a commit; otherwise it takes the model back. Before the first
        // commit the copy is empty, so the reopened storage must be empty too.
        model_ = committed_;
        return commit ? "reopen after commit" : "abandon and reopen";
      }
    }
  }

  Config c_;
  std::mt19937 rng_;
  std::unique_ptr<FileSystem> mem_ = NewMemoryFileSystem();
  std::string path_ = "model.cfb";
  ILockBytes* bytes_ = nullptr;
  IStorage* root_ = nullptr;
  Tree model_, committed_;
};

class ModelTest : public ::testing::TestWithParam<Config> {};

TEST_P(ModelTest, AgreesWithAMap) {
  const std::size_t saved = Pager::DefaultCacheLimit();
  Pager::SetDefaultCacheLimit(GetParam().cache_pages);
  {
    // The harness lives in its own scope, so its storage is closed before the global limit is
    // restored.
    Harness h(GetParam());
    h.Run();
  }
  Pager::SetDefaultCacheLimit(saved);
}

INSTANTIATE_TEST_SUITE_P(
    Configurations, ModelTest,
    ::testing::Values(Config{"memory, large cache", Backend::kMemoryFs, 2048, 1500, 1},
                      Config{"memory, spilling cache", Backend::kMemoryFs, 3, 1500, 2},
                      Config{"byte array", Backend::kByteArray, 2048, 1000, 3},
                      Config{"posix, spilling cache", Backend::kPosixFs, 5, 600, 4}),
    [](const ::testing::TestParamInfo<Config>& info) {
      // Test names may hold only letters, digits and underscores: "memory, large cache" becomes
      // "memory__large_cache".
      std::string s;
      for (const char* p = info.param.name; *p; ++p) s += std::isalnum(*p) ? *p : '_';
      return s;
    });

}  // namespace
}  // namespace gvx::storage::testing
