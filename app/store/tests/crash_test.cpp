// Crash tests of the commit. Each test makes a committed state (30 pages of AUX.DB with value 1
// and a header counter of 30), then a step larger than the pool (100 pages with value 2, a
// counter of 100), and lets one storage operation of the step's commit fail, or cuts the power
// there, for every operation the commit performs.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/store/family_file_internal.h"
#include "app/store/page_pool.h"
#include "app/store/tests/support/family_file_fixture.h"
#include "app/store/transaction.h"
#include "platform/le_bytes.h"
#include "platform/storage/file_system.h"
#include "platform/win/message_box.h"

namespace {

using gvx::storage::FaultFileSystem;
using gvx::storage::FsStatus;

constexpr const char* kPath = "/mem/family.gvx";
constexpr std::uint32_t kCommittedPages = 30;
constexpr std::uint32_t kStepPages = 100;

// Storage objects that count the calls made on them and fail the chosen one, standing in for a
// file's root storage and streams.
struct CallFaults {
  int calls = 0;
  int fail_at = 0;  // 0: none
  bool Fails() { return ++calls == fail_at; }
};
CallFaults g_faults;

// Holds the real object and passes the reference counting through to it.
template <typename Interface>
class Interposed : public Interface {
 public:
  explicit Interposed(Interface* inner) : inner_(inner) {}
  HRESULT QueryInterface(REFIID iid, void** out) override {
    return inner_->QueryInterface(iid, out);
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    if (--refs_ > 0) return refs_;
    inner_->Release();
    delete this;
    return 0;
  }

 protected:
  Interface* inner_;

 private:
  ULONG refs_ = 1;
};

class FaultyStream : public Interposed<IStream> {
 public:
  using Interposed::Interposed;
  HRESULT Read(void* buf, ULONG cb, ULONG* read) override {
    return g_faults.Fails() ? STG_E_READFAULT : inner_->Read(buf, cb, read);
  }
  HRESULT Write(const void* buf, ULONG cb, ULONG* written) override {
    return g_faults.Fails() ? STG_E_WRITEFAULT : inner_->Write(buf, cb, written);
  }
  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* pos) override {
    return g_faults.Fails() ? STG_E_SEEKERROR : inner_->Seek(move, origin, pos);
  }
  HRESULT SetSize(ULARGE_INTEGER size) override {
    return g_faults.Fails() ? STG_E_MEDIUMFULL : inner_->SetSize(size);
  }
  HRESULT CopyTo(IStream* target, ULARGE_INTEGER cb, ULARGE_INTEGER* read,
                 ULARGE_INTEGER* written) override {
    if (g_faults.Fails()) return STG_E_READFAULT;
    // The copy goes through the target's Write, as a real one does.
    std::string buf(static_cast<std::size_t>(cb), '\0');
    ULONG got = 0, put = 0;
    HRESULT hr = inner_->Read(buf.data(), ULONG(cb), &got);
    if (SUCCEEDED(hr)) hr = target->Write(buf.data(), got, &put);
    if (read) *read = got;
    if (written) *written = put;
    return hr;
  }
  HRESULT Commit(DWORD flags) override {
    return g_faults.Fails() ? STG_E_WRITEFAULT : inner_->Commit(flags);
  }
  HRESULT Revert() override { return inner_->Revert(); }
  HRESULT Stat(STATSTG* stat, DWORD flags) override {
    return g_faults.Fails() ? STG_E_ACCESSDENIED : inner_->Stat(stat, flags);
  }
  HRESULT Clone(IStream** out) override { return inner_->Clone(out); }
};

class FaultyStorage : public Interposed<IStorage> {
 public:
  using Interposed::Interposed;
  HRESULT CreateStream(LPCOLESTR name, DWORD mode, DWORD r1, DWORD r2, IStream** out) override {
    return g_faults.Fails() ? STG_E_MEDIUMFULL : inner_->CreateStream(name, mode, r1, r2, out);
  }
  HRESULT OpenStream(LPCOLESTR name, void* r1, DWORD mode, DWORD r2, IStream** out) override {
    return g_faults.Fails() ? STG_E_READFAULT : inner_->OpenStream(name, r1, mode, r2, out);
  }
  HRESULT CreateStorage(LPCOLESTR name, DWORD mode, DWORD r1, DWORD r2, IStorage** out) override {
    return inner_->CreateStorage(name, mode, r1, r2, out);
  }
  HRESULT OpenStorage(LPCOLESTR name, IStorage* p, DWORD mode, SNB x, DWORD r,
                      IStorage** out) override {
    return inner_->OpenStorage(name, p, mode, x, r, out);
  }
  HRESULT CopyTo(DWORD n, const IID* iids, SNB x, IStorage* target) override {
    return inner_->CopyTo(n, iids, x, target);
  }
  HRESULT MoveElementTo(LPCOLESTR name, IStorage* t, LPCOLESTR nn, DWORD f) override {
    return inner_->MoveElementTo(name, t, nn, f);
  }
  HRESULT Commit(DWORD flags) override {
    return g_faults.Fails() ? STG_E_WRITEFAULT : inner_->Commit(flags);
  }
  HRESULT Revert() override { return inner_->Revert(); }
  HRESULT EnumElements(DWORD r1, void* r2, DWORD r3, IEnumSTATSTG** out) override {
    return inner_->EnumElements(r1, r2, r3, out);
  }
  HRESULT DestroyElement(LPCOLESTR name) override {
    return g_faults.Fails() ? STG_E_WRITEFAULT : inner_->DestroyElement(name);
  }
  HRESULT RenameElement(LPCOLESTR a, LPCOLESTR b) override { return inner_->RenameElement(a, b); }
  HRESULT SetElementTimes(LPCOLESTR n, const FILETIME* c, const FILETIME* a,
                          const FILETIME* m) override {
    return inner_->SetElementTimes(n, c, a, m);
  }
  HRESULT SetClass(REFCLSID clsid) override { return inner_->SetClass(clsid); }
  HRESULT SetStateBits(DWORD bits, DWORD mask) override { return inner_->SetStateBits(bits, mask); }
  HRESULT Stat(STATSTG* stat, DWORD flags) override { return inner_->Stat(stat, flags); }
};

// Puts the counting objects between the file and its storage.
void InterposeFaults(FamilyFile* file) {
  FamilyFileRuntime* rt = Runtime(file);
  rt->root = new FaultyStorage(rt->root);
  for (IStream*& stream : rt->streams) stream = new FaultyStream(stream);
  g_faults = CallFaults{};
}

class CrashTest : public FamilyFileTest {
 protected:
  void SetUp() override {
    FamilyFileTest::SetUp();
    UsePool(64);
    // Boxes: Cancel every error, and go on with a file that was not closed properly.
    set_message_box_answerer([](HWND, LPCSTR, LPCSTR, UINT type) {
      return (type & MB_TYPEMASK) == MB_OKCANCEL ? IDOK : message_box_cancel_answer(type);
    });
  }
  void TearDown() override {
    DB_SetFileSystem(nullptr);
    FamilyFileTest::TearDown();
  }

  // A new file system holding the committed state; returns the file, open, with the step
  // written but not committed.
  FamilyFile* Prepare() {
    memory_ = gvx::storage::NewMemoryFileSystem();
    fault_ = std::make_unique<FaultFileSystem>(memory_.get());
    DB_SetFileSystem(fault_.get());
    FamilyFile* file = DB_CreateDefault(kPath);
    for (std::uint32_t page = 0; page < kCommittedPages; ++page) WritePage(file, kPageAux, page, 1);
    Le_Put32(DB_Image(file), kGdBlocksInUse.offset, kCommittedPages);
    DB_Commit(file);
    for (std::uint32_t page = 0; page < kStepPages; ++page) WritePage(file, kPageAux, page, 2);
    Le_Put32(DB_Image(file), kGdBlocksInUse.offset, kStepPages);
    EXPECT_GT(DB_SpillCount(file), 0u);
    fault_->ResetCounts();
    return file;
  }

  // The file shows exactly the committed state, or exactly the step.
  void ExpectState(FamilyFile* file, bool step, const std::string& where) {
    const std::uint32_t pages = step ? kStepPages : kCommittedPages;
    EXPECT_EQ(Le_Get32(DB_Image(file), kGdBlocksInUse.offset), pages) << where;
    EXPECT_EQ(Stream_GetSize(file, DB_GetStream(file, kPageAux)), pages * kPageSize) << where;
    for (std::uint32_t page = 0; page < pages; ++page) {
      ASSERT_EQ(ReadPage(file, kPageAux, page), step ? 2 : 1) << where << ", page " << page;
    }
    EXPECT_EQ(PoolProblems(), "") << where;
  }

  // The process dies with the file open: its memory goes, nothing more of it reaches the disk.
  static void Die(FamilyFile* file) {
    Runtime(file)->flags |= kFlagCommitting;  // what a close leaves alone: the storage's commit
    DB_Close(file);
  }

  void Reopen(bool step, const std::string& where) {
    FamilyFile* file = nullptr;
    ASSERT_EQ(Raised([&] { file = DB_OpenPath(kPath, nullptr); }), 0) << where;
    ExpectState(file, step, where + ", reopened");
    DB_Close(file);
  }

  std::unique_ptr<gvx::storage::FileSystem> memory_;
  std::unique_ptr<FaultFileSystem> fault_;
};

TEST_F(CrashTest, EachFailingOperationOfACommitLeavesTheLastCommit) {
  FamilyFile* file = Prepare();
  DB_Commit(file);
  const int operations = fault_->changing_ops();
  ASSERT_GT(operations, 3);
  DB_Close(file);
  for (int n = 1; n <= operations; ++n) {
    // The nth changing operation of the commit fails (an I/O error; the user cancels the retry).
    const std::string where =
        "operation " + std::to_string(n) + " of " + std::to_string(operations);
    file = Prepare();
    fault_->FailOperation(n);
    const ErrorCode code = Raised([&] { DB_Commit(file); });
    fault_->FailOperation(0);
    if (code == 0) {
      // The failure hit the clean-up after the commit point: the step is the file's.
      ExpectState(file, true, where);
      DB_Close(file);
      Reopen(true, where);
      continue;
    }
    // The open file is back at its last commit, clean, and works on. (When the failing
    // operation came after the commit point, while the commit was being made durable, the
    // step is in the file: the open file then shows the step, whole.)
    EXPECT_EQ(DB_GetMode(file), kModeClean) << where;
    const bool step = Le_Get32(DB_Image(file), kGdBlocksInUse.offset) == kStepPages;
    if (step) {
      EXPECT_EQ(n, operations) << where;
    }
    ExpectState(file, step, where);
    WritePage(file, kPageAux, 0, 3);
    DB_Commit(file);
    EXPECT_EQ(ReadPage(file, kPageAux, 0), 3) << where;
    WritePage(file, kPageAux, 0, step ? 2 : 1);
    DB_Commit(file);
    DB_Close(file);
    // reopen: nothing committed is lost, nothing uncommitted is visible
    Reopen(step, where);
    if (HasFatalFailure()) return;
  }
}

// Every call is failed once; the calls are dealt out to a few parts, which run side by side.
constexpr int kCallParts = 4;

class CrashCallTest : public CrashTest, public ::testing::WithParamInterface<int> {};

TEST_P(CrashCallTest, EachFailingStorageCallOfACommitLeavesTheLastCommit) {
  FamilyFile* file = Prepare();
  InterposeFaults(file);
  DB_Commit(file);
  const int calls = g_faults.calls;
  ASSERT_GT(calls, 100);
  DB_Close(file);
  for (int n = 1 + GetParam(); n <= calls; n += kCallParts) {
    // The nth call the commit makes on the storage or a stream fails (the user cancels the
    // retry).
    const std::string where = "storage call " + std::to_string(n) + " of " + std::to_string(calls);
    file = Prepare();
    InterposeFaults(file);
    g_faults.fail_at = n;
    const ErrorCode code = Raised([&] { DB_Commit(file); });
    g_faults.fail_at = 0;
    // A failure before the commit wrote anything leaves the step pending, whole; one after
    // returns the file to its last commit. (Calls that the commit does not depend on, such as
    // the pool's self-check in builds with assertions, fail without effect.)
    const bool step = code == 0 || DB_GetMode(file) != kModeClean;
    ExpectState(file, step, where);
    DB_Close(file);  // commits a pending step
    // reopen: nothing committed is lost, nothing uncommitted is visible
    Reopen(step, where);
    if (HasFatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Parts, CrashCallTest, ::testing::Range(0, kCallParts));

TEST_F(CrashTest, PowerLostAtAnyOperationOfACommitLeavesOneStateOrTheOther) {
  FamilyFile* file = Prepare();
  DB_Commit(file);
  const int operations = fault_->changing_ops();
  DB_Close(file);
  for (int n = 0; n <= operations; ++n) {
    for (bool keep_unsynced : {false, true}) {
      // The power goes after n operations of the commit have reached the disk (or its cache);
      // the process dies with the file open.
      const std::string where = "power lost after " + std::to_string(n) + " of " +
                                std::to_string(operations) +
                                (keep_unsynced ? ", unsynced data kept" : "");
      file = Prepare();
      fault_->CutPowerAfter(n);
      const ErrorCode code = Raised([&] { DB_Commit(file); });
      Die(file);
      fault_->Crash(keep_unsynced);
      // reopen: nothing committed is lost, nothing uncommitted is visible
      Reopen(code == 0, where);
      if (HasFatalFailure()) return;
    }
  }
}

TEST_F(CrashTest, ADiskThatFillsDuringACommitLeavesTheLastCommit) {
  for (std::int64_t limit : {4096, 65536, 200000, 400000}) {
    // The disk fills after `limit` more bytes while the step is committed.
    const std::string where = "disk full after " + std::to_string(limit) + " bytes";
    FamilyFile* file = Prepare();
    fault_->SetSpaceLimit(limit);
    const ErrorCode code = Raised([&] { DB_Commit(file); });
    fault_->SetSpaceLimit(-1);
    if (code != 0) {
      EXPECT_EQ(code, kErrDbMediumFull) << where;
      // Back at the last commit, unless the disk was too full even to read that back: then the
      // file refuses to work on until it is opened again.
      if (DB_GetRootStorage(file) != nullptr) {
        ExpectState(file, false, where);
      } else {
        EXPECT_EQ(Raised([&] { ReadPage(file, kPageAux, 0); }), kErrDbNoStream);
      }
    }
    DB_Close(file);
    // reopen: nothing committed is lost, nothing uncommitted is visible
    Reopen(code == 0, where);
  }
}

}  // namespace
