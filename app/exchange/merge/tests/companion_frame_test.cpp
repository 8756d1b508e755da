// The companion copies in the real frame: the Edit menu offers a restore only while a copy
// exists, the restore puts the copy back after the user agrees, and closing the family file
// deletes the copies.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/exchange/merge/companion_copy.h"
#include "app/program/frame/document.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/records/family_links.h"
#include "app/records/ind_record.h"
#include "app/shell/bars/menu_ops.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/transaction.h"
#include "platform/win/message_box.h"

namespace {

constexpr int kRestoreMerge = 132;
constexpr int kRestorePaste = 677;

std::uint32_t LiveCount(FamilyFile* file) {
  std::uint32_t n = 0;
  for (std::uint32_t ind = 1; ind < Ind_Limit(file); ++ind) n += Ind_IsLive(file, ind) ? 1 : 0;
  return n;
}

using CompanionFrameTest = FrameFixture;

TEST_F(CompanionFrameTest, EditMenuOffersTheRestoreWhileTheCopyExists) {
  const std::string path = Path("family.gvx");
  MakeFile(path, 3);
  OpenFile(path);
  EXPECT_EQ(ItemState(OpenPopup(kPopupEdit), kRestoreMerge), "-");
  EXPECT_EQ(ItemState(OpenPopup(kPopupEdit), kRestorePaste), "-");

  FrameDoc& doc = State().current;
  ASSERT_TRUE(FamCopy_Make(frame_, &doc.file, kFamCopyMerge, doc.file_path.data()));
  EXPECT_EQ(ItemState(OpenPopup(kPopupEdit), kRestoreMerge), "E");
  EXPECT_EQ(ItemState(OpenPopup(kPopupEdit), kRestorePaste), "-");

  // What the merge changed goes when the copy is put back.
  Fam_NewIndividual(doc.file, 1);
  DB_Commit(doc.file);
  ASSERT_EQ(LiveCount(doc.file), 4u);
  answers_.push_back(IDYES);
  ASSERT_TRUE(Choose(kRestoreMerge));
  Pump();
  ASSERT_NE(State().current.file, nullptr);
  EXPECT_EQ(LiveCount(State().current.file), 3u);
  EXPECT_EQ(ItemState(OpenPopup(kPopupEdit), kRestoreMerge), "-");
}

TEST_F(CompanionFrameTest, ClosingTheFileDeletesTheCopies) {
  const std::string path = Path("family.gvx");
  MakeFile(path, 2);
  OpenFile(path);
  FrameDoc& doc = State().current;
  ASSERT_TRUE(FamCopy_Make(frame_, &doc.file, kFamCopyPaste, doc.file_path.data()));
  EXPECT_EQ(ItemState(OpenPopup(kPopupEdit), kRestorePaste), "E");
  const std::string copy = FamCopy_Path(path.c_str(), kFamCopyPaste);
  ASSERT_TRUE(std::filesystem::exists(copy));
  Frame_CloseDocument(frame_);
  EXPECT_FALSE(std::filesystem::exists(copy));
}

}  // namespace
