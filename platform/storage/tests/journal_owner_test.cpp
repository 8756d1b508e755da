// A journal belongs to one file in one committed state. A transaction dies with its journal hot
// beside the file; then another file is put under that name (the user restores a backup, or
// copies a different file there). The journal must never be rolled back into that file: the
// open leaves the file as it is, sets the journal aside under another name and says so. A
// journal that must be rolled back on a medium that refuses writes is refused by name.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/storage/file_system.h"
#include "platform/storage/pager.h"
#include "platform/storage/storage.h"
#include "support/storage_helpers.h"

namespace gvx::storage::testing {
namespace {

constexpr DWORD kRW = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kRO = STGM_READ | STGM_SHARE_DENY_WRITE;
const char* kPath = "dir/family.gvx";
const std::string kJournal = std::string(kPath) + "-journal";

std::vector<unsigned char> FileBytes(FileSystem* fs, const std::string& path) {
  std::unique_ptr<File> f;
  std::vector<unsigned char> bytes;
  if (fs->Open(path, OpenAccess::kRead, OpenDisposition::kOpenExisting, &f) != FsStatus::kOk)
    return bytes;
  std::uint64_t size = 0;
  f->Size(&size);
  bytes.resize(size);
  std::size_t got = 0;
  f->ReadAt(0, bytes.data(), bytes.size(), &got);
  return bytes;
}

void PutFile(FileSystem* fs, const std::string& path, const std::vector<unsigned char>& bytes) {
  std::unique_ptr<File> f;
  ASSERT_EQ(fs->Open(path, OpenAccess::kReadWrite, OpenDisposition::kOpenOrCreate, &f),
            FsStatus::kOk);
  ASSERT_EQ(f->Truncate(0), FsStatus::kOk);
  ASSERT_EQ(f->WriteAt(0, bytes.data(), bytes.size()), FsStatus::kOk);
  ASSERT_EQ(f->Sync(), FsStatus::kOk);
}

bool Exists(FileSystem* fs, const std::string& path) {
  bool there = false;
  EXPECT_EQ(fs->Exists(path, &there), FsStatus::kOk);
  return there;
}

// A compound file with one stream per (name, size, seed), committed, as bytes.
std::vector<unsigned char> MakeFile(
    const std::vector<std::tuple<const char*, std::size_t, unsigned>>& streams, Tree* tree) {
  auto mem = NewMemoryFileSystem();
  IStorage* root = nullptr;
  EXPECT_EQ(StgCreateDocfileOn(mem.get(), "x", kRW, &root), S_OK);
  for (const auto& [name, size, seed] : streams) {
    EXPECT_EQ(PutStream(root, name, Pattern(size, seed)), S_OK);
  }
  EXPECT_EQ(root->Commit(STGC_OVERWRITE), S_OK);
  if (tree) {
    EXPECT_EQ(DumpTree(root, tree), S_OK);
  }
  root->Release();
  return FileBytes(mem.get(), "x");
}

class JournalOwnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_limit_ = Pager::DefaultCacheLimit();
    Pager::SetDefaultCacheLimit(4);  // the change below spills into the file early
    Fresh();
  }
  void TearDown() override { Pager::SetDefaultCacheLimit(saved_limit_); }

  void Fresh() {
    fault_.reset();
    mem_ = NewMemoryFileSystem();
    fault_ = std::make_unique<FaultFileSystem>(mem_.get());
  }

  // Commits state A (kept as older_copy_ one commit before), changes much of it, and dies: the
  // power goes with pages of the change in the file and the journal hot beside it.
  void CrashInsideATransaction() {
    IStorage* root = nullptr;
    ASSERT_EQ(StgCreateDocfileOn(fault_.get(), kPath, kRW, &root), S_OK);
    ASSERT_EQ(PutStream(root, "AUX.DB", Pattern(40 * 4096, 1)), S_OK);
    ASSERT_EQ(root->Commit(STGC_OVERWRITE), S_OK);
    older_copy_ = FileBytes(mem_.get(), kPath);
    ASSERT_EQ(PutStream(root, "IND.DB", Pattern(3 * 4096, 2)), S_OK);
    ASSERT_EQ(root->Commit(STGC_OVERWRITE), S_OK);
    ASSERT_EQ(DumpTree(root, &committed_), S_OK);
    ASSERT_EQ(PutStream(root, "AUX.DB", Pattern(60 * 4096, 3)), S_OK);
    fault_->CutPowerAfter(0);
    root->Release();
    fault_->Crash(/*keep_unsynced_data=*/true);
    ASSERT_TRUE(Exists(fault_.get(), kJournal)) << "the transaction left no journal";
    ASSERT_NE(FileBytes(mem_.get(), kPath), older_copy_);
  }

  std::size_t saved_limit_ = 0;
  std::unique_ptr<FileSystem> mem_;
  std::unique_ptr<FaultFileSystem> fault_;
  std::vector<unsigned char> older_copy_;
  Tree committed_;
};

TEST_F(JournalOwnerTest, TheFileItBelongsToIsRolledBack) {
  CrashInsideATransaction();
  IStorage* root = nullptr;
  std::string aside;
  ASSERT_EQ(StgOpenStorageOn(fault_.get(), kPath, kRW, &root, &aside), S_OK);
  Tree now;
  ASSERT_EQ(DumpTree(root, &now), S_OK);
  root->Release();
  EXPECT_EQ(Describe(now), Describe(committed_));
  EXPECT_EQ(aside, "");
  EXPECT_FALSE(Exists(fault_.get(), kJournal));
}

TEST_F(JournalOwnerTest, AnotherFileUnderTheNameIsLeftAloneAndTheJournalSetAside) {
  // The files a user might put there: an older copy of the same file (one commit back), a
  // different file larger than the one the journal was for, and a smaller one.
  Tree larger_tree, smaller_tree;
  const auto larger = MakeFile({{"BIG", 200 * 4096, 7}, {"SMALL", 700, 8}}, &larger_tree);
  const auto smaller = MakeFile({{"ONE", 300, 9}}, &smaller_tree);
  enum Other { kOlderCopy, kLarger, kSmaller };
  const std::pair<Other, const char*> cases[] = {
      {kOlderCopy, "an older copy"}, {kLarger, "a larger file"}, {kSmaller, "a smaller file"}};
  for (const auto& [which, name] : cases) {
    SCOPED_TRACE(name);
    Fresh();
    CrashInsideATransaction();
    if (HasFatalFailure()) return;
    Tree older_tree;
    {
      auto other = NewMemoryFileSystem();
      PutFile(other.get(), "x", older_copy_);
      IStorage* root = nullptr;
      ASSERT_EQ(StgOpenStorageOn(other.get(), "x", kRO, &root), S_OK);
      ASSERT_EQ(DumpTree(root, &older_tree), S_OK);
      root->Release();
    }
    const std::vector<unsigned char>& bytes = which == kOlderCopy ? older_copy_
                                              : which == kLarger  ? larger
                                                                  : smaller;
    const Tree& tree = which == kOlderCopy ? older_tree
                       : which == kLarger  ? larger_tree
                                           : smaller_tree;
    const std::vector<unsigned char> journal = FileBytes(mem_.get(), kJournal);
    PutFile(mem_.get(), kPath, bytes);

    IStorage* root = nullptr;
    std::string aside;
    ASSERT_EQ(StgOpenStorageOn(fault_.get(), kPath, kRW, &root, &aside), STG_S_JOURNALSETASIDE);
    Tree now;
    ASSERT_EQ(DumpTree(root, &now), S_OK);
    root->Release();
    EXPECT_EQ(Describe(now), Describe(tree));
    EXPECT_EQ(FileBytes(mem_.get(), kPath), bytes) << "the file was changed";
    // The journal went aside whole, under a name of its own beside the file.
    EXPECT_FALSE(Exists(fault_.get(), kJournal));
    EXPECT_EQ(aside.rfind(std::string(kPath) + "-journal", 0), 0u) << aside;
    EXPECT_NE(aside, kJournal);
    EXPECT_EQ(FileBytes(mem_.get(), aside), journal);
    // A second journal set aside later does not replace the first.
    PutFile(mem_.get(), kJournal, journal);
    std::string aside2;
    ASSERT_EQ(StgOpenStorageOn(fault_.get(), kPath, kRO, &root, &aside2), S_OK);
    root->Release();
    ASSERT_EQ(StgOpenStorageOn(fault_.get(), kPath, kRW, &root, &aside2), STG_S_JOURNALSETASIDE);
    root->Release();
    EXPECT_NE(aside2, aside);
    EXPECT_EQ(FileBytes(mem_.get(), aside), journal);
    EXPECT_EQ(FileBytes(mem_.get(), aside2), journal);
  }
}

TEST_F(JournalOwnerTest, AJournalToRollBackOnAReadOnlyMediumIsRefusedByName) {
  CrashInsideATransaction();
  fault_->SetReadOnly(true);
  IStorage* root = nullptr;
  EXPECT_EQ(StgOpenStorageOn(fault_.get(), kPath, kRO, &root), STG_E_JOURNALNEEDSWRITE);
  EXPECT_EQ(root, nullptr);
  EXPECT_TRUE(Exists(fault_.get(), kJournal));
  // Back on a medium that takes writes, the file opens at its last commit.
  fault_->SetReadOnly(false);
  ASSERT_EQ(StgOpenStorageOn(fault_.get(), kPath, kRO, &root), S_OK);
  Tree now;
  ASSERT_EQ(DumpTree(root, &now), S_OK);
  root->Release();
  EXPECT_EQ(Describe(now), Describe(committed_));
}

TEST_F(JournalOwnerTest, AJournalThatGuardsNothingDoesNotStopAReaderOnAReadOnlyMedium) {
  // The transaction died after its journal was written but before it touched the file.
  IStorage* root = nullptr;
  ASSERT_EQ(StgCreateDocfileOn(fault_.get(), kPath, kRW, &root), S_OK);
  ASSERT_EQ(PutStream(root, "AUX.DB", Pattern(10 * 4096, 1)), S_OK);
  ASSERT_EQ(root->Commit(STGC_OVERWRITE), S_OK);
  ASSERT_EQ(DumpTree(root, &committed_), S_OK);
  const std::vector<unsigned char> file = FileBytes(mem_.get(), kPath);
  ASSERT_EQ(PutStream(root, "AUX.DB", Pattern(20 * 4096, 2)), S_OK);
  fault_->CutPowerAfter(0);
  root->Release();
  fault_->Crash(true);
  ASSERT_TRUE(Exists(fault_.get(), kJournal));
  PutFile(mem_.get(), kPath, file);  // as if nothing of the transaction reached the file
  fault_->SetReadOnly(true);
  ASSERT_EQ(StgOpenStorageOn(fault_.get(), kPath, kRO, &root), S_OK);
  Tree now;
  ASSERT_EQ(DumpTree(root, &now), S_OK);
  root->Release();
  EXPECT_EQ(Describe(now), Describe(committed_));
}

}  // namespace
}  // namespace gvx::storage::testing
