// Crash tests of the atomic commit. The file holds a committed state A; a transaction changes
// it to B, spilling changed pages into the file before the commit. For every changing file
// operation of that transaction (journal writes, page writes, truncations, syncs, folder
// syncs, creations and removals) one run makes that operation fail, or cuts the power right
// before it, and then the power goes or the storage is released. Reopen: nothing committed is
// lost, nothing uncommitted is visible.
#include <gtest/gtest.h>

#include "platform/storage/file_system.h"
#include "platform/storage/pager.h"
#include "platform/storage/storage.h"
#include "support/storage_helpers.h"

namespace gvx::storage::testing {
namespace {

constexpr DWORD kRW = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kRO = STGM_READ | STGM_SHARE_DENY_WRITE;
const char* kPath = "dir/family.gvx";

// State A: a big stream over many pages, small streams in the mini stream, a sub-storage.
HRESULT BuildA(IStorage* root) {
  HRESULT hr = S_OK;
  auto ok = [&](HRESULT r) { return SUCCEEDED(hr = r); };
  ok(PutStream(root, "AUX.DB", Pattern(60 * 4096, 1))) &&
      ok(PutStream(root, "IND.DB", Pattern(9 * 4096, 2))) &&
      ok(PutStream(root, "GENERAL.DB", Pattern(6716, 3))) &&
      ok(PutStream(root, "NAME.NDX", Pattern(700, 4))) &&
      ok(PutStream(root, "F800000000000.FIN", Pattern(300, 5)));
  if (FAILED(hr)) return hr;
  IStorage* sub = nullptr;
  if (FAILED(hr = root->CreateStorage(u"F400000000000.FIN", kRW, 0, 0, &sub))) return hr;
  hr = PutStream(sub, "\x03OBJDATA.DB", Pattern(20000, 6));
  sub->Release();
  return FAILED(hr) ? hr : root->Commit(STGC_OVERWRITE);
}

// The transaction from A to B: overwrites inside the committed file, growth past its end,
// frees, reuse of freed sectors, moves across the mini cutoff, a rename and a new storage.
HRESULT ChangeToB(IStorage* root) {
  IStream* aux = nullptr;
  HRESULT hr = root->OpenStream(u"AUX.DB", nullptr, kRW, 0, &aux);
  if (FAILED(hr)) return hr;
  const std::string page = Pattern(4096, 7);
  ULONG n = 0;
  for (int p : {3, 17, 18, 40, 59, 75, 90}) {
    if (FAILED(hr = aux->Seek(p * 4096, STREAM_SEEK_SET, nullptr))) break;
    if (FAILED(hr = aux->Write(page.data(), 4096, &n))) break;
  }
  aux->Release();
  if (FAILED(hr)) return hr;
  if (FAILED(hr = root->DestroyElement(u"IND.DB"))) return hr;
  if (FAILED(hr = PutStream(root, "SOURCE.NDX", Pattern(5 * 4096, 8)))) return hr;
  if (FAILED(hr = PutStream(root, "NAME.NDX", Pattern(9000, 9)))) return hr;
  if (FAILED(hr = PutStream(root, "GENERAL.DB", Pattern(100, 10)))) return hr;
  if (FAILED(hr = root->RenameElement(u"F800000000000.FIN", u"FC00000000000.FIN"))) return hr;
  IStorage* sub = nullptr;
  if (FAILED(hr = root->CreateStorage(u"F600000000000.FIN", kRW, 0, 0, &sub))) return hr;
  hr = PutStream(sub, "\x03IMAGE.DB", Pattern(50000, 11));
  sub->Release();
  return hr;
}

// A second state A', whose last stream fills the end of the file, and a transaction that
// destroys it: the commit cuts the file short.
HRESULT BuildATail(IStorage* root) {
  HRESULT hr = PutStream(root, "CHUNK00000", Pattern(30 * 4096, 12));
  return FAILED(hr) ? hr : BuildA(root);
}

HRESULT Shrink(IStorage* root) {
  HRESULT hr = root->DestroyElement(u"CHUNK00000");
  if (SUCCEEDED(hr)) hr = root->DestroyElement(u"F400000000000.FIN");
  if (SUCCEEDED(hr)) hr = PutStream(root, "GENERAL.DB", Pattern(10, 13));
  return hr;
}

// State A again, but committed over space a scratch stream held and gave back at an earlier
// commit: the transaction to B writes its growth into sectors free at the last commit, which
// are overwritten without being journaled.
HRESULT BuildAOverFreed(IStorage* root) {
  HRESULT hr = PutStream(root, "SCRATCH.DB", Pattern(40 * 4096, 14));
  if (SUCCEEDED(hr)) hr = root->Commit(STGC_OVERWRITE);
  if (SUCCEEDED(hr)) hr = root->DestroyElement(u"SCRATCH.DB");
  if (SUCCEEDED(hr)) hr = root->Commit(STGC_OVERWRITE);
  return FAILED(hr) ? hr : BuildA(root);
}

struct Transaction {
  const char* name;
  HRESULT (*build)(IStorage*);
  HRESULT (*change)(IStorage*);
};

enum class Ending {
  kFailThenPowerLoss,     // operation k fails, then the power goes
  kPowerCutBefore,        // the power goes just before operation k
  kPowerCutKeepUnsynced,  // as above, but the disk kept every unsynced byte it was given
  kFailThenRelease,       // operation k fails and the program releases the storage
  kDiskFullThenRetry,     // operation k finds the disk full; the user frees space, retries
};

struct Case {
  const char* name;
  Ending ending;
};

void PrintTo(const Transaction& t, std::ostream* os) { *os << t.name; }
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class CrashTest : public ::testing::TestWithParam<std::tuple<Transaction, Case>> {
 protected:
  void SetUp() override {
    saved_limit_ = Pager::DefaultCacheLimit();
    Pager::SetDefaultCacheLimit(8);  // spills on a few pages
  }
  void TearDown() override { Pager::SetDefaultCacheLimit(saved_limit_); }

  static Tree Read(FileSystem* fs, DWORD mode) {
    IStorage* root = nullptr;
    Tree tree;
    EXPECT_EQ(StgOpenStorageOn(fs, kPath, mode, &root), S_OK);
    if (root) {
      EXPECT_EQ(DumpTree(root, &tree), S_OK);
      root->Release();
    }
    return tree;
  }

  std::size_t saved_limit_;
};

TEST_P(CrashTest, ReopenFindsTheLastCommit) {
  const Transaction t = std::get<0>(GetParam());
  const Case c = std::get<1>(GetParam());
  // One clean run gives the expected states and the number of operations to walk.
  Tree a, b;
  int total = 0;
  {
    auto mem = NewMemoryFileSystem();
    FaultFileSystem fault(mem.get());
    IStorage* root = nullptr;
    ASSERT_EQ(StgCreateDocfileOn(&fault, kPath, kRW, &root), S_OK);
    ASSERT_EQ(t.build(root), S_OK);
    ASSERT_EQ(DumpTree(root, &a), S_OK);
    fault.ResetCounts();
    ASSERT_EQ(t.change(root), S_OK);
    ASSERT_EQ(root->Commit(STGC_OVERWRITE), S_OK);
    total = fault.changing_ops();
    ASSERT_EQ(DumpTree(root, &b), S_OK);
    root->Release();
    ASSERT_NE(a, b);
    ASSERT_GT(total, 10);  // spills as well as the commit
  }
  for (int k = 1; k <= total + 1; ++k) {
    SCOPED_TRACE(::testing::Message()
                 << t.name << ", " << c.name << ": operation " << k << " of " << total);
    auto mem = NewMemoryFileSystem();
    FaultFileSystem fault(mem.get());
    IStorage* root = nullptr;
    ASSERT_EQ(StgCreateDocfileOn(&fault, kPath, kRW, &root), S_OK);
    ASSERT_EQ(t.build(root), S_OK);
    fault.ResetCounts();
    switch (c.ending) {
      case Ending::kFailThenPowerLoss:
      case Ending::kFailThenRelease:
        fault.FailOperation(k);
        break;
      case Ending::kPowerCutBefore:
      case Ending::kPowerCutKeepUnsynced:
        fault.CutPowerAfter(k - 1);
        break;
      case Ending::kDiskFullThenRetry:
        fault.FailOperation(k, FsStatus::kNoSpace);
        break;
    }
    HRESULT hr = t.change(root);
    if (SUCCEEDED(hr)) hr = root->Commit(STGC_OVERWRITE);
    if (c.ending == Ending::kDiskFullThenRetry && FAILED(hr)) {
      // Space is back. A change that failed half way is not retried: the program would
      // roll its step back. A commit that failed is retried.
      Tree now;
      if (DumpTree(root, &now) == S_OK && now == b) hr = root->Commit(STGC_OVERWRITE);
    }
    bool committed = SUCCEEDED(hr);
    switch (c.ending) {
      case Ending::kFailThenRelease:
      case Ending::kDiskFullThenRetry:
        // The last operation makes the journal's removal durable. When only that fails the
        // commit reports the failure, yet without a power loss the removal stands: the file
        // is at the new commit, never between the two.
        committed = committed || k == total;
        root->Release();
        break;
      default:
        fault.CutPowerAfter(0);  // the power goes now: nothing more reaches the disk
        root->Release();
        fault.Crash(c.ending == Ending::kPowerCutKeepUnsynced);
        break;
    }
    // Reopen: nothing committed is lost, nothing uncommitted is visible. A reader puts a hot
    // journal back as well as a writer does.
    const Tree& want = committed ? b : a;
    EXPECT_EQ(Describe(Read(&fault, kRO)), Describe(want));
    EXPECT_EQ(Describe(Read(&fault, kRW)), Describe(want));
    bool journal = true;
    ASSERT_EQ(fault.Exists(std::string(kPath) + "-journal", &journal), FsStatus::kOk);
    EXPECT_FALSE(journal);
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryOperation, CrashTest,
    ::testing::Combine(::testing::Values(Transaction{"grow", BuildA, ChangeToB},
                                         Transaction{"shrink", BuildATail, Shrink},
                                         Transaction{"reuse", BuildAOverFreed, ChangeToB}),
                       ::testing::Values(Case{"fail then power loss", Ending::kFailThenPowerLoss},
                                         Case{"power cut", Ending::kPowerCutBefore},
                                         Case{"power cut, unsynced bytes kept",
                                              Ending::kPowerCutKeepUnsynced},
                                         Case{"fail then release", Ending::kFailThenRelease},
                                         Case{"disk full then retry", Ending::kDiskFullThenRetry})),
    [](const ::testing::TestParamInfo<std::tuple<Transaction, Case>>& info) {
      std::string s = std::string(std::get<0>(info.param).name) + "_";
      for (const char* p = std::get<1>(info.param).name; *p; ++p) s += std::isalnum(*p) ? *p : '_';
      return s;
    });

TEST(CrashTest2, AbandonedTransactionLeavesTheFileAsCommitted) {
  // The program changes the file, spills pages into it, and releases it without a commit.
  // Reopen: nothing committed is lost, nothing uncommitted is visible.
  const std::size_t saved = Pager::DefaultCacheLimit();
  Pager::SetDefaultCacheLimit(4);
  auto mem = NewMemoryFileSystem();
  IStorage* root = nullptr;
  ASSERT_EQ(StgCreateDocfileOn(mem.get(), kPath, kRW, &root), S_OK);
  ASSERT_EQ(BuildA(root), S_OK);
  Tree a;
  ASSERT_EQ(DumpTree(root, &a), S_OK);
  ASSERT_EQ(ChangeToB(root), S_OK);
  root->Release();
  ASSERT_EQ(StgOpenStorageOn(mem.get(), kPath, kRO, &root), S_OK);
  Tree now;
  ASSERT_EQ(DumpTree(root, &now), S_OK);
  root->Release();
  EXPECT_EQ(Describe(now), Describe(a));
  Pager::SetDefaultCacheLimit(saved);
}

TEST(CrashTest2, CommitWritesInProportionToTheChange) {
  // One changed page of a large file costs a handful of operations and bytes, not the file.
  auto mem = NewMemoryFileSystem();
  FaultFileSystem fault(mem.get());
  IStorage* root = nullptr;
  ASSERT_EQ(StgCreateDocfileOn(&fault, kPath, kRW, &root), S_OK);
  ASSERT_EQ(PutStream(root, "AUX.DB", Pattern(4 << 20, 1)), S_OK);
  ASSERT_EQ(root->Commit(STGC_OVERWRITE), S_OK);
  IStream* s = nullptr;
  ASSERT_EQ(root->OpenStream(u"AUX.DB", nullptr, kRW, 0, &s), S_OK);
  ASSERT_EQ(s->Seek(512 * 4096, STREAM_SEEK_SET, nullptr), S_OK);
  ULONG n = 0;
  ASSERT_EQ(s->Write(Pattern(4096, 2).data(), 4096, &n), S_OK);
  s->Release();
  fault.ResetCounts();
  fault.SetSpaceLimit(64 << 10);  // fails if the commit writes more than 64 KB
  ASSERT_EQ(root->Commit(STGC_OVERWRITE), S_OK);
  EXPECT_LE(fault.changing_ops(), 12);
  root->Release();
}

TEST(CrashTest2, SpaceFreeAtTheLastCommitIsNotJournaled) {
  // A long operation's scratch pages are given back at each commit and taken again after it:
  // writing them again costs their bytes once, not once more in the journal.
  auto mem = NewMemoryFileSystem();
  FaultFileSystem fault(mem.get());
  IStorage* root = nullptr;
  ASSERT_EQ(StgCreateDocfileOn(&fault, kPath, kRW, &root), S_OK);
  ASSERT_EQ(PutStream(root, "AUX.DB", Pattern(64 * 4096, 1)), S_OK);
  ASSERT_EQ(PutStream(root, "SPILL.DB", Pattern(256 * 4096, 2)), S_OK);
  ASSERT_EQ(root->Commit(STGC_OVERWRITE), S_OK);
  ASSERT_EQ(root->DestroyElement(u"SPILL.DB"), S_OK);
  ASSERT_EQ(root->Commit(STGC_OVERWRITE), S_OK);
  fault.ResetCounts();
  // One MB of new data: with the freed space journaled as well, it would cost twice that.
  fault.SetSpaceLimit(1600 << 10);
  ASSERT_EQ(PutStream(root, "SPILL.DB", Pattern(256 * 4096, 3)), S_OK);
  ASSERT_EQ(root->Commit(STGC_OVERWRITE), S_OK);
  root->Release();
  ASSERT_EQ(StgOpenStorageOn(mem.get(), kPath, kRO, &root), S_OK);
  Tree now;
  ASSERT_EQ(DumpTree(root, &now), S_OK);
  root->Release();
  EXPECT_EQ(now.at("SPILL.DB"), Pattern(256 * 4096, 3));
}

}  // namespace
}  // namespace gvx::storage::testing
