// Whole-file operations: probes, writing a copy through a temporary sibling that replaces the
// target in one rename (tested with every step failing and with the power cut at every step),
// plain copies that run out of space, and file sizes.
#include "app/store/file_copy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/store/family_file_internal.h"
#include "app/store/page_pool.h"
#include "app/store/stg_ref.h"
#include "app/store/tests/support/family_file_fixture.h"
#include "app/store/transaction.h"
#include "platform/storage/file_system.h"
#include "platform/win/dialog.h"
#include "platform/win/message_box.h"

namespace {

namespace fs = std::filesystem;
using gvx::storage::FaultFileSystem;
using gvx::storage::FsStatus;
using gvx::storage::OpenAccess;
using gvx::storage::OpenDisposition;

constexpr CLSID kOtherClass = {0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};

class FileCopyTest : public FamilyFileTest {
 protected:
  void TearDown() override {
    if (file_ != nullptr) DB_Close(file_);
    file_ = nullptr;
    FamilyFileTest::TearDown();
  }

  // The store works on a file system in memory that can fail any step.
  void UseMemory() {
    memory_ = gvx::storage::NewMemoryFileSystem();
    fault_ = std::make_unique<FaultFileSystem>(memory_.get());
    DB_SetFileSystem(fault_.get());
  }

  // A family file whose AUX.DB pages 0-2 hold the value, closed.
  void MakeFamily(const std::string& path, std::uint8_t value) {
    FamilyFile* f = DB_CreateDefault(path.c_str());
    ASSERT_NE(f, nullptr);
    for (std::uint32_t p = 0; p < 3; ++p) WritePage(f, kPageAux, p, value);
    DB_Commit(f);
    DB_Close(f);
  }
  // The value of AUX.DB page 1 of a family file, -1 when it cannot be opened.
  int FamilyValue(const std::string& path) {
    int value = -1;
    Raised([&] {
      FamilyFile* f = DB_OpenPath(path.c_str(), nullptr);
      value = ReadPage(f, kPageAux, 1);
      DB_Close(f);
    });
    return value;
  }
  void MakeCompound(const std::string& path, const CLSID& clsid) {
    StgRef<IStorage> root;
    ASSERT_EQ(StgCreateDocfileOn(DB_FileSystem(), path.c_str(),
                                 STGM_READWRITE | STGM_SHARE_EXCLUSIVE, root.out()),
              S_OK);
    root->SetClass(clsid);
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
  }
  void MakePlain(const std::string& path, const std::string& bytes) {
    std::unique_ptr<gvx::storage::File> f;
    ASSERT_EQ(
        DB_FileSystem()->Open(path, OpenAccess::kReadWrite, OpenDisposition::kOpenOrCreate, &f),
        FsStatus::kOk);
    ASSERT_EQ(f->Truncate(0), FsStatus::kOk);
    ASSERT_EQ(f->WriteAt(0, bytes.data(), bytes.size()), FsStatus::kOk);
    ASSERT_EQ(f->Sync(), FsStatus::kOk);
  }
  std::string Bytes(const std::string& path) {
    std::unique_ptr<gvx::storage::File> f;
    if (DB_FileSystem()->Open(path, OpenAccess::kRead, OpenDisposition::kOpenExisting, &f) !=
        FsStatus::kOk) {
      return "<none>";
    }
    std::uint64_t size = 0;
    f->Size(&size);
    std::string bytes(size, '\0');
    std::size_t got = 0;
    f->ReadAt(0, bytes.data(), bytes.size(), &got);
    return bytes;
  }
  bool Exists(const std::string& path) {
    bool exists = false;
    DB_FileSystem()->Exists(path, &exists);
    return exists;
  }

  std::unique_ptr<gvx::storage::FileSystem> memory_;
  std::unique_ptr<FaultFileSystem> fault_;
  FamilyFile* file_ = nullptr;
};

TEST(FileCopyNames, TheTemporaryFileIsASiblingOfTheTarget) {
  struct Case {
    const char* target;
    int n;
    const char* temp;
  } cases[] = {
      {"/home/a.b/family.gvx", 0, "/home/a.b/family.000"},
      {"/home/a.b/family", 7, "/home/a.b/family.007"},
      {"/home/a.b/family.old.gvx", 49, "/home/a.b/family.old.049"},
      {"family", 1, "family.001"},
      {"/home/x/.hidden", 0, "/home/x/.hidden.000"},
  };
  for (const Case& c : cases) EXPECT_EQ(FileCopy_TempName(c.target, c.n), c.temp) << c.target;
}

TEST_F(FileCopyTest, ProbesTellNothingOtherClassesAndFamilyFiles) {
  UseMemory();
  MakeFamily("/mem/family.gvx", 1);
  MakeCompound("/mem/other.doc", kOtherClass);
  MakePlain("/mem/notes.txt", "plain text, no compound file");
  EXPECT_EQ(DB_ProbeFile("/mem/none.gvx"), kProbeNothing);
  EXPECT_EQ(DB_ProbeFile("/mem/notes.txt"), kProbeOtherClass);
  EXPECT_EQ(DB_ProbeFile("/mem/other.doc"), kProbeOtherClass);
  EXPECT_EQ(DB_ProbeFile("/mem/family.gvx"), kProbeFamilyFile);
  // A file another open holds for writing is in use: the user cancels the retry.
  FamilyFile* open = DB_OpenPath("/mem/family.gvx", nullptr);
  EXPECT_EQ(DB_ProbeFile("/mem/family.gvx"), kProbeFailed);
  EXPECT_EQ(boxes_, 1);
  DB_Close(open);
}

// The open family file is copied into a folder whose name has a dot: the temporary file sits
// beside the target, is gone afterwards, and the open file goes on working.
TEST_F(FileCopyTest, ACopyOfTheOpenFileLandsBesideTheTargetAndTheFileStaysOpen) {
  const fs::path folder = fs::path(dir_) / "copies.2024";
  fs::create_directories(folder);
  const std::string source = Path("open.gvx");
  MakeFamily(source, 5);
  file_ = DB_OpenPath(source.c_str(), nullptr);
  for (const std::string name : {"family.gvx", "family"}) {
    const std::string target = (folder / name).string();
    EXPECT_TRUE(DB_CopyFileTo(nullptr, &file_, source.c_str(), target.c_str(), 0)) << name;
    ASSERT_NE(file_, nullptr);
    EXPECT_EQ(FamilyValue(target), 5) << name;
  }
  int entries = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    ++entries;
    EXPECT_TRUE(entry.path().filename() == "family.gvx" || entry.path().filename() == "family")
        << entry.path();
  }
  EXPECT_EQ(entries, 2);
  for (const auto& entry : fs::directory_iterator(dir_)) {  // nothing landed beside the folder
    EXPECT_TRUE(entry.path().filename() == "copies.2024" || entry.path().filename() == "open.gvx")
        << entry.path();
  }
  WritePage(file_, kPageAux, 1, 9);
  DB_Commit(file_);
  DB_Close(file_);
  file_ = nullptr;
  EXPECT_EQ(FamilyValue(source), 9);
  EXPECT_EQ(boxes_, 0);
}

TEST_F(FileCopyTest, AnotherClassIsOverwrittenOnlyWhenTheUserSaysYes) {
  UseMemory();
  MakeFamily("/mem/source.gvx", 3);
  MakeCompound("/mem/other.doc", kOtherClass);
  const std::string before = Bytes("/mem/other.doc");
  EXPECT_FALSE(DB_CopyFileTo(nullptr, nullptr, "/mem/source.gvx", "/mem/other.doc", 0));
  EXPECT_EQ(boxes_, 1);
  EXPECT_TRUE(Bytes("/mem/other.doc") == before);
  set_message_box_answerer([&](HWND, LPCSTR, LPCSTR, UINT type) {
    ++boxes_;
    return (type & 0xF) == MB_YESNO ? IDYES : IDOK;
  });
  EXPECT_TRUE(DB_CopyFileTo(nullptr, nullptr, "/mem/source.gvx", "/mem/other.doc", 0));
  EXPECT_EQ(boxes_, 2);
  EXPECT_EQ(FamilyValue("/mem/other.doc"), 3);
  // An existing family file is overwritten without a question.
  MakeFamily("/mem/old.gvx", 1);
  EXPECT_TRUE(DB_CopyFileTo(nullptr, nullptr, "/mem/source.gvx", "/mem/old.gvx", 0));
  EXPECT_EQ(boxes_, 2);
  EXPECT_EQ(FamilyValue("/mem/old.gvx"), 3);
}

// Every changing step of a copy onto an existing target fails in turn (the user cancels the
// retry): the old target stays whole and no temporary file stays. The open source file is open
// again afterwards, unless its own close failed: then the error goes on and the file is closed,
// at its last commit. The first run that meets no failure replaces the target.
TEST_F(FileCopyTest, AFailureAtAnyStepOfAReplaceLeavesTheOldTarget) {
  UseMemory();
  MakeFamily("/mem/source.gvx", 7);
  MakeFamily("/mem/target.gvx", 2);
  const std::string old_target = Bytes("/mem/target.gvx");
  file_ = DB_OpenPath("/mem/source.gvx", nullptr);
  // Error boxes are cancelled; a file that was not closed properly is opened all the same.
  set_message_box_answerer([](HWND, LPCSTR, LPCSTR, UINT type) {
    return (type & 0xF) == MB_OKCANCEL ? IDOK : message_box_cancel_answer(type);
  });
  // How many changing steps a replace takes when nothing fails.
  fault_->ResetCounts();
  ASSERT_TRUE(DB_CopyFileTo(nullptr, &file_, "/mem/source.gvx", "/mem/target.gvx", 0));
  const int steps = fault_->changing_ops();
  int failures = 0, closed = 0;
  for (int n = 1; n <= steps; ++n) {
    MakePlain("/mem/target.gvx", old_target);
    fault_->FailOperation(n);
    bool ok = false;
    const ErrorCode code = Raised(
        [&] { ok = DB_CopyFileTo(nullptr, &file_, "/mem/source.gvx", "/mem/target.gvx", 0); });
    fault_->FailOperation(0);
    EXPECT_FALSE(Exists("/mem/target.000")) << "step " << n;
    if (ok) {
      EXPECT_EQ(FamilyValue("/mem/target.gvx"), 7) << "step " << n;
    } else {
      ++failures;
      EXPECT_TRUE(Bytes("/mem/target.gvx") == old_target) << "step " << n;
    }
    if (code != 0) {
      EXPECT_EQ(file_, nullptr) << "step " << n;
      ++closed;
      // The close did not finish: the open says so (message 4213), and the user goes on.
      file_ = DB_OpenPath("/mem/source.gvx", nullptr);
    }
    ASSERT_NE(file_, nullptr) << "step " << n;
    EXPECT_EQ(ReadPage(file_, kPageAux, 1), 7) << "step " << n;
    WritePage(file_, kPageAux, 2, 7);  // the source is writable after each attempt
    DB_Commit(file_);
  }
  // The close, the copy's writes, its sync, the rename: each failed once on the way.
  EXPECT_GT(failures, 5);
  EXPECT_GT(closed, 0);
  EXPECT_GT(failures, closed);
}

// The power goes at every changing step of a replace: what the disk holds afterwards is the old
// target or the complete new one, never a mixture, and never nothing.
TEST_F(FileCopyTest, PowerLostAtAnyStepOfAReplaceLeavesTheOldOrTheNewTarget) {
  UseMemory();
  MakeFamily("/mem/source.gvx", 4);
  MakeFamily("/mem/target.gvx", 1);
  const std::string old_target = Bytes("/mem/target.gvx");
  const std::string source = Bytes("/mem/source.gvx");
  bool done = false;
  int cuts = 0;
  for (int n = 0; n < 400 && !done; ++n, ++cuts) {
    fault_->CutPowerAfter(n);
    done = DB_CopyFileTo(nullptr, nullptr, "/mem/source.gvx", "/mem/target.gvx", 0);
    fault_->Crash();
    const std::string now = Bytes("/mem/target.gvx");
    EXPECT_TRUE(now == old_target || now == source) << "power cut after " << n;
    if (!done) {
      // Put the old target back for the next run.
      MakePlain("/mem/target.gvx", old_target);
      DB_FileSystem()->Remove("/mem/target.000");
    }
  }
  EXPECT_TRUE(done);
  EXPECT_GT(cuts, 5);
}

TEST_F(FileCopyTest, APlainCopyThatRunsOutOfSpaceLeavesNoPartialFile) {
  UseMemory();
  MakePlain("/mem/big.bin", std::string(200000, 'x'));
  fault_->ResetCounts();
  fault_->SetSpaceLimit(100000);
  EXPECT_EQ(DB_CopyFile("/mem/copy.bin", "/mem/big.bin"), 0);
  EXPECT_EQ(boxes_, 1);  // 530, the disk is full: the user cancels the retry
  EXPECT_FALSE(Exists("/mem/copy.bin"));
  fault_->SetSpaceLimit(-1);
  EXPECT_EQ(DB_CopyFile("/mem/copy.bin", "/mem/big.bin"), 1);
  EXPECT_TRUE(Bytes("/mem/copy.bin") == std::string(200000, 'x'));
  DB_DeleteFile("/mem/copy.bin");
  DB_DeleteFile("/mem/copy.bin");  // a missing file is no failure
  EXPECT_FALSE(Exists("/mem/copy.bin"));
  EXPECT_EQ(boxes_, 1);
}

TEST_F(FileCopyTest, SizesAddTheStreamsOrMeasureTheClosedFile) {
  UseMemory();
  MakeFamily("/mem/size.gvx", 1);
  file_ = DB_OpenPath("/mem/size.gvx", nullptr);
  int busy = -1;
  const std::uint64_t exact = DB_GetFileSize(file_, "/mem/size.gvx", 1, &busy);
  EXPECT_EQ(busy, 0);
  EXPECT_EQ(exact, Bytes("/mem/size.gvx").size());
  // The open file works after the measure.
  WritePage(file_, kPageAux, 5, 3);
  const std::uint64_t streams = DB_GetFileSize(file_, "/mem/size.gvx", 1, &busy);  // changed
  std::uint64_t sum = 0;
  for (int kind = 0; kind < kStreamKinds; ++kind) {
    if (kind != kPageExtra) sum += Stream_GetSize(file_, DB_GetStream(file_, kind));
  }
  EXPECT_EQ(streams, std::max(sum, exact));
  DB_Commit(file_);
  EXPECT_EQ(ReadPage(file_, kPageAux, 5), 3);
  EXPECT_DOUBLE_EQ(DB_SizeToReal(5, 2), 5.0 + 2.0 * 4294967296.0);
}

}  // namespace
