// Companion copies: made and put back byte for byte, missing copies refused, and a failure at
// any file step of putting one back leaves a family file at the path, old or restored.
#include "app/exchange/merge/companion_copy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "app/exchange/merge/merge_pass.h"
#include "app/exchange/merge/tests/record_merge_fixture.h"
#include "app/names/prefs.h"
#include "app/records/data_hooks.h"
#include "app/records/tests/support/scoped_hook.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/history/history.h"
#include "app/store/family_file.h"
#include "platform/storage/file_system.h"

namespace {

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class CompanionCopyTest : public MergeRunTest {
 protected:
  void SetUp() override {
    MergeRunTest::SetUp();
    path_ = DB_GetPath(file_);
    std::snprintf(doc_.file_path.data(), doc_.file_path.size(), "%s", path_.c_str());
    doc_.file = file_;
    doc_.search_context = &search_;
    search_.file = file_;
  }
  void TearDown() override {
    History_Destroy(&doc_);
    MergeRunTest::TearDown();
  }
  // Keeps the fixture's file and the file block in step with what a restore opened.
  bool Restore(int ask, int kind = kFamCopyMerge) {
    const bool restored = FamCopy_Restore(&doc_, &file_, ask, kind);
    return restored;
  }
  std::uint32_t Find(const char* name) {
    for (std::uint32_t ind = 1; ind < Ind_Limit(file_); ++ind) {
      if (!Ind_IsLive(file_, ind)) continue;
      unsigned char stored[kStoredNameSize] = {};
      Ind_GetName(file_, ind, IND_NAME, stored);
      if (std::memcmp(stored, StoredNameOf(name).data(), kStoredNameSize) == 0) return ind;
    }
    return 0;
  }
  bool Live(const char* name) { return Find(name) != 0; }

  std::string path_;
  FrameDoc doc_;
  SearchContext search_;
};

TEST_F(CompanionCopyTest, MakeAndRestoreGiveTheFileBack) {
  const std::uint32_t before = Person("Before Merge");
  Prefs_SetCurrentInd(file_, before);
  DB_Commit(file_);
  ASSERT_TRUE(FamCopy_Make(nullptr, &file_, kFamCopyMerge, path_.c_str()));
  doc_.file = file_;
  const std::string companion = FamCopy_Path(path_.c_str(), kFamCopyMerge);
  EXPECT_EQ(companion.substr(companion.size() - 4), ".FBM");
  EXPECT_TRUE(FamCopy_FbmExists(&doc_));
  EXPECT_FALSE(FamCopy_FbpExists(&doc_));

  Person("After Merge");
  DB_Commit(file_);
  // No: nothing changes.
  set_message_box_answerer([](HWND, LPCSTR, LPCSTR, UINT) { return IDNO; });
  EXPECT_FALSE(Restore(1));
  EXPECT_TRUE(Live("After Merge"));

  set_message_box_answerer([](HWND, LPCSTR, LPCSTR, UINT) { return IDYES; });
  ASSERT_TRUE(Restore(1));
  EXPECT_FALSE(FamCopy_FbmExists(&doc_));
  EXPECT_EQ(doc_.file, file_);
  EXPECT_EQ(search_.file, file_);
  EXPECT_TRUE(Live("Before Merge"));
  EXPECT_FALSE(Live("After Merge"));
  // The file block shows the individual the restored file stored as current.
  EXPECT_EQ(doc_.current_ind, before);
}

TEST_F(CompanionCopyTest, TheCopyReplacesTheFileByteForByte) {
  Person("Before Merge");
  DB_Commit(file_);
  ASSERT_TRUE(FamCopy_Make(nullptr, &file_, kFamCopyPaste, path_.c_str()));
  const std::string copied = Bytes(FamCopy_Path(path_.c_str(), kFamCopyPaste));
  Person("After Merge");
  DB_Commit(file_);
  DB_Close(file_);
  file_ = nullptr;
  EXPECT_NE(Bytes(path_) == copied, true);
  ASSERT_TRUE(FamCopy_ReplaceFile(path_.c_str(), kFamCopyPaste));
  EXPECT_TRUE(Bytes(path_) == copied);
  EXPECT_FALSE(FamCopy_Exists(path_.c_str(), kFamCopyPaste));
  file_ = DB_OpenPath(path_.c_str(), nullptr);
  ASSERT_NE(file_, nullptr);
  EXPECT_FALSE(Live("After Merge"));
}

TEST_F(CompanionCopyTest, MissingCopyIsRefusedWithError160) {
  EXPECT_EQ(Raised([&] { Restore(0, kFamCopyPaste); }), kErrFamCopyRestore);
  EXPECT_EQ(doc_.file, file_);
}

TEST_F(CompanionCopyTest, AFailedStepLeavesTheOldOrTheRestoredFile) {
  Person("Before Merge");
  DB_Commit(file_);
  gvx::storage::FileSystem* base = DB_FileSystem();
  gvx::storage::FaultFileSystem fault(base);
  bool restored_once = false;
  for (int step = 1; step < 50 && !restored_once; ++step) {
    SCOPED_TRACE(step);
    ASSERT_TRUE(FamCopy_Make(nullptr, &file_, kFamCopyMerge, path_.c_str()));
    Person("After Merge");
    DB_Commit(file_);
    DB_SetFileSystem(&fault);
    fault.ResetCounts();
    fault.FailOperation(step);
    bool restored = false;
    const ErrorCode code = Raised([&] { restored = Restore(0); });
    const bool failed = fault.changing_ops() >= step;
    fault.FailOperation(0);
    // The file opened through the faulty seam is opened again through the real one.
    if (file_ != nullptr) DB_Close(file_);
    DB_SetFileSystem(base);
    file_ = DB_OpenPath(path_.c_str(), nullptr);
    doc_.file = file_;
    // A family file opens from the path: the old one or the restored one.
    ASSERT_NE(file_, nullptr);
    if (restored) {
      EXPECT_EQ(code, 0);
      EXPECT_FALSE(Live("After Merge"));
    } else {
      EXPECT_NE(code, 0);
      EXPECT_TRUE(Live("After Merge"));
    }
    restored_once = restored && !failed;
    // Start the next round from a file without the later individual.
    if (const std::uint32_t later = Find("After Merge")) {
      Ind_Delete(file_, later);
      DB_Commit(file_);
    }
    FamCopy_DeleteFbm(&doc_);
  }
  EXPECT_TRUE(restored_once);
}

TEST_F(CompanionCopyTest, ACancelledExactPassPutsTheCopyBack) {
  // The user cancels while the second individual of a pair is being taken out of the file: the
  // pass puts the copy made before the merge back, and the cancel goes on to its caller.
  const std::uint32_t kept = Person("Ann Lee", kSexFemale, 1900);
  const std::uint32_t away = Person("Ann Lee", kSexFemale, 1900);
  DB_Commit(file_);
  ASSERT_TRUE(FamCopy_Make(nullptr, &file_, kFamCopyMerge, path_.c_str()));
  doc_.file = file_;
  merge_.file = file_;
  merge_.fileState = &doc_;
  const MatchEntry pair{kept, away, 0, 0};
  MatchList_Add(MergeContext_List(&merge_, kMergeExact), &pair);
  {
    ScopedHook cancel(Data_Hooks().FindDlg_OnRecordDeleted,
                      [](SearchContext*, std::uint32_t) { Error(kErrCancelled, 0); });
    EXPECT_EQ(Raised([&] { Merge_ExactPass(&merge_, nullptr, 1, 0); }), kErrCancelled);
  }
  file_ = merge_.file;
  ASSERT_NE(file_, nullptr);
  EXPECT_EQ(doc_.file, file_);
  EXPECT_TRUE(Ind_IsLive(file_, kept));
  EXPECT_TRUE(Ind_IsLive(file_, away));
  EXPECT_FALSE(FamCopy_FbmExists(&doc_));
}

}  // namespace
