// The journal beside a family file, seen from the family file. Each test makes a committed
// state (30 pages of AUX.DB with value 1 and a header counter of 30; the user keeps a backup of
// it), moves on to a second committed state (60 pages of value 2), and then dies inside the
// commit of a third step (100 pages of value 3): the power goes after the file was half
// written, and the journal of that commit is left hot beside the file.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/store/family_file_internal.h"
#include "platform/le_bytes.h"
#include "app/store/page_pool.h"
#include "app/store/tests/support/family_file_fixture.h"
#include "app/store/transaction.h"
#include "platform/storage/file_system.h"
#include "platform/win/message_box.h"
#include "wrapper/string_res.h"

namespace {

using gvx::storage::FaultFileSystem;
using gvx::storage::File;
using gvx::storage::FileSystem;
using gvx::storage::FsStatus;
using gvx::storage::OpenAccess;
using gvx::storage::OpenDisposition;
using Bytes = std::vector<unsigned char>;

constexpr const char* kPath = "/mem/family.gvx";
const std::string kJournal = std::string(kPath) + "-journal";

Bytes FileBytes(FileSystem* fs, const std::string& path) {
  std::unique_ptr<File> f;
  Bytes bytes;
  if (fs->Open(path, OpenAccess::kRead, OpenDisposition::kOpenExisting, &f) != FsStatus::kOk)
    return bytes;
  std::uint64_t size = 0;
  f->Size(&size);
  bytes.resize(size);
  std::size_t got = 0;
  f->ReadAt(0, bytes.data(), bytes.size(), &got);
  return bytes;
}

void PutFile(FileSystem* fs, const std::string& path, const Bytes& bytes) {
  std::unique_ptr<File> f;
  ASSERT_EQ(fs->Open(path, OpenAccess::kReadWrite, OpenDisposition::kOpenOrCreate, &f),
            FsStatus::kOk);
  ASSERT_EQ(f->Truncate(0), FsStatus::kOk);
  ASSERT_EQ(f->WriteAt(0, bytes.data(), bytes.size()), FsStatus::kOk);
  ASSERT_EQ(f->Sync(), FsStatus::kOk);
}

// The files a crash left: the family file and its journal.
struct Disk {
  Bytes file, journal;
};

class JournalCrashTest : public FamilyFileTest {
 protected:
  void SetUp() override {
    FamilyFileTest::SetUp();
    String_Initialize();
    UsePool(64);
    // Boxes: go on with a file that was not closed properly, note every other text, and
    // cancel every error.
    set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR, UINT type) {
      if ((type & MB_TYPEMASK) == MB_OKCANCEL) return IDOK;
      texts_.push_back(text ? text : "");
      return message_box_cancel_answer(type);
    });
  }
  void TearDown() override {
    DB_SetFileSystem(nullptr);
    FamilyFileTest::TearDown();
  }

  void NewDisk() {
    DB_SetFileSystem(nullptr);
    fault_.reset();
    memory_ = gvx::storage::NewMemoryFileSystem();
    fault_ = std::make_unique<FaultFileSystem>(memory_.get());
    DB_SetFileSystem(fault_.get());
  }

  // A disk holding exactly the files of `disk`.
  void Restore(const Disk& disk) {
    NewDisk();
    PutFile(memory_.get(), kPath, disk.file);
    PutFile(memory_.get(), kJournal, disk.journal);
  }

  static void Step(FamilyFile* file, std::uint32_t pages, std::uint8_t value) {
    for (std::uint32_t page = 0; page < pages; ++page) WritePage(file, kPageAux, page, value);
    Le_Put32(DB_Image(file), kGdBlocksInUse.offset, pages);
  }

  // The file shows exactly `pages` pages of `value`.
  void ExpectState(FamilyFile* file, std::uint32_t pages, std::uint8_t value,
                   const std::string& where) {
    EXPECT_EQ(Le_Get32(DB_Image(file), kGdBlocksInUse.offset), pages) << where;
    EXPECT_EQ(Stream_GetSize(file, DB_GetStream(file, kPageAux)), pages * kPageSize) << where;
    for (std::uint32_t page = 0; page < pages; ++page) {
      ASSERT_EQ(ReadPage(file, kPageAux, page), value) << where << ", page " << page;
    }
    EXPECT_EQ(PoolProblems(), "") << where;
  }

  void Reopen(std::uint32_t pages, std::uint8_t value, const std::string& where) {
    FamilyFile* file = nullptr;
    ASSERT_EQ(Raised([&] { file = DB_OpenPath(kPath, nullptr); }), 0) << where;
    ExpectState(file, pages, value, where + ", reopened");
    DB_Close(file);
  }

  // The process dies with the file open: its memory goes, nothing more of it reaches the disk.
  static void Die(FamilyFile* file) {
    Runtime(file)->flags |= kFlagCommitting;  // what a close leaves alone: the storage's commit
    DB_Close(file);
  }

  // The three states of the header comment; the crash comes `before_end` changing operations
  // before the third step's commit would have ended. Returns the files the crash left.
  Disk CrashInsideACommit(int before_end = 3) {
    NewDisk();
    FamilyFile* file = DB_CreateDefault(kPath);
    Step(file, 30, 1);
    DB_Close(file);
    backup_ = FileBytes(memory_.get(), kPath);
    file = DB_OpenPath(kPath, nullptr);
    Step(file, 60, 2);
    DB_Commit(file);
    // A trial run of the third commit counts its operations.
    const Bytes second = FileBytes(memory_.get(), kPath);
    Step(file, 100, 3);
    fault_->ResetCounts();
    DB_Commit(file);
    const int operations = fault_->changing_ops();
    DB_Close(file);
    PutFile(memory_.get(), kPath, second);
    file = DB_OpenPath(kPath, nullptr);
    Step(file, 100, 3);
    fault_->ResetCounts();
    fault_->CutPowerAfter(operations - before_end);
    EXPECT_NE(Raised([&] { DB_Commit(file); }), 0);
    Die(file);
    fault_->Crash(/*keep_unsynced_data=*/true);
    Disk disk{FileBytes(memory_.get(), kPath), FileBytes(memory_.get(), kJournal)};
    EXPECT_FALSE(disk.journal.empty()) << "the commit left no journal";
    EXPECT_NE(disk.file, second) << "the commit did not touch the file";
    return disk;
  }

  std::unique_ptr<FileSystem> memory_;
  std::unique_ptr<FaultFileSystem> fault_;
  Bytes backup_;
  std::vector<std::string> texts_;
};

TEST_F(JournalCrashTest, TheJournalIsRolledBackIntoItsOwnFile) {
  CrashInsideACommit();
  if (HasFatalFailure()) return;
  // reopen: nothing committed is lost, nothing uncommitted is visible
  Reopen(60, 2, "after the crash");
  bool journal = true;
  ASSERT_EQ(fault_->Exists(kJournal, &journal), FsStatus::kOk);
  EXPECT_FALSE(journal);
}

TEST_F(JournalCrashTest, ABackupPutUnderTheNameOpensAsItIsAndTheJournalIsSetAside) {
  // The user puts a file under the name: the backup (older, and smaller than the state the
  // journal was for), or another family file that is larger.
  NewDisk();
  FamilyFile* other = DB_CreateDefault(kPath);
  Step(other, 150, 5);
  DB_Close(other);
  const Bytes larger = FileBytes(memory_.get(), kPath);
  for (const bool use_backup : {true, false}) {
    const std::string where = use_backup ? "the backup" : "a larger family file";
    const Disk disk = CrashInsideACommit();
    if (HasFatalFailure()) return;
    PutFile(memory_.get(), kPath, use_backup ? backup_ : larger);
    texts_.clear();
    FamilyFile* file = nullptr;
    ASSERT_EQ(Raised([&] { file = DB_OpenPath(kPath, nullptr); }), 0) << where;
    ExpectState(file, use_backup ? 30 : 150, use_backup ? 1 : 5, where);
    DB_Close(file);
    // The user was told, and where the journal went; it is there whole.
    ASSERT_EQ(texts_.size(), 1u) << where;
    const std::string aside = kJournal + ".set-aside";
    EXPECT_NE(texts_[0].find(aside), std::string::npos) << texts_[0];
    EXPECT_EQ(FileBytes(memory_.get(), aside), disk.journal) << where;
    bool journal = true;
    ASSERT_EQ(fault_->Exists(kJournal, &journal), FsStatus::kOk);
    EXPECT_FALSE(journal) << where;
    // reopen: what the user put there is the file, with nothing of the journal in it
    Reopen(use_backup ? 30 : 150, use_backup ? 1 : 5, where);
  }
}

TEST_F(JournalCrashTest, AJournalOnAReadOnlyMediumIsRefusedWithItsOwnError) {
  CrashInsideACommit();
  if (HasFatalFailure()) return;
  fault_->SetReadOnly(true);
  FamilyFile* file = nullptr;
  EXPECT_EQ(Raised([&] { file = DB_OpenPath(kPath, nullptr); }), kErrDbJournalReadOnly);
  EXPECT_EQ(file, nullptr);
  // reopen on a medium that takes writes: nothing committed is lost, nothing uncommitted is
  // visible
  fault_->SetReadOnly(false);
  Reopen(60, 2, "writable again");
}

TEST_F(JournalCrashTest, EachPowerCutDuringTheOpensRollbackLeavesTheLastCommit) {
  const Disk disk = CrashInsideACommit();
  if (HasFatalFailure()) return;
  // A trial open counts the operations of the open, the rollback among them.
  Restore(disk);
  FamilyFile* file = DB_OpenPath(kPath, nullptr);
  const int operations = fault_->changing_ops();
  DB_Close(file);
  ASSERT_GT(operations, 3);
  for (const bool keep_unsynced : {false, true}) {
    for (int n = 1; n <= operations; ++n) {
      // The power goes just before the nth changing operation of the open.
      const std::string where = "power cut before operation " + std::to_string(n) + " of " +
                                std::to_string(operations) +
                                (keep_unsynced ? ", unsynced data kept" : "");
      Restore(disk);
      fault_->CutPowerAfter(n - 1);
      file = nullptr;
      const ErrorCode code = Raised([&] { file = DB_OpenPath(kPath, nullptr); });
      if (code == 0) Die(file);
      fault_->Crash(keep_unsynced);
      // reopen: nothing committed is lost, nothing uncommitted is visible
      Reopen(60, 2, where);
      if (HasFatalFailure()) return;
    }
  }
}

TEST_F(JournalCrashTest, EachPowerCutDuringACloseLeavesOneWholeState) {
  // The close commits an open step (80 pages of value 4) and tidies the storage; a cut before
  // any operation of it leaves the last commit or, once the step's commit is durable, the step.
  auto prepare = [&]() {
    NewDisk();
    FamilyFile* file = DB_CreateDefault(kPath);
    Step(file, 60, 2);
    DB_Commit(file);
    Step(file, 80, 4);
    fault_->ResetCounts();
    return file;
  };
  FamilyFile* file = prepare();
  DB_Close(file);
  const int operations = fault_->changing_ops();
  ASSERT_GT(operations, 3);
  for (const bool keep_unsynced : {false, true}) {
    bool step_seen = false;
    for (int n = 1; n <= operations + 1; ++n) {
      const std::string where = "power cut before operation " + std::to_string(n) + " of " +
                                std::to_string(operations) +
                                (keep_unsynced ? ", unsynced data kept" : "");
      file = prepare();
      fault_->CutPowerAfter(n - 1);
      const ErrorCode code = Raised([&] { DB_Close(file); });
      fault_->Crash(keep_unsynced);
      // reopen: nothing committed is lost, nothing uncommitted is visible; the step is whole
      // or absent, and once a cut has found it committed every later cut does too
      FamilyFile* reopened = nullptr;
      ASSERT_EQ(Raised([&] { reopened = DB_OpenPath(kPath, nullptr); }), 0) << where;
      const bool step = Le_Get32(DB_Image(reopened), kGdBlocksInUse.offset) == 80;
      if (code == 0) {
        EXPECT_TRUE(step) << where << ": the close ended well, so the step is committed";
      }
      EXPECT_TRUE(step || !step_seen) << where;
      step_seen = step_seen || step;
      ExpectState(reopened, step ? 80 : 60, step ? 4 : 2, where + ", reopened");
      DB_Close(reopened);
      if (HasFatalFailure()) return;
    }
    EXPECT_TRUE(step_seen);
  }
}

}  // namespace
