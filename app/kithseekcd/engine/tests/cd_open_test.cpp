// The viewer's index on the CD in the drive of the drive layer's seam: opening it (the engine's
// failures as the viewer's numbered messages), changing the CD, jumping to the CD an entry
// refers to (by the user changing the disc, or through a set's VU.INI with Back), the stack of
// folders nested jumps leave behind, a navigation request's CD, and the start positions.
#include "app/kithseekcd/engine/cd_open.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/kithseekcd/engine/tests/viewer_fixture.h"
#include "platform/win/message_box.h"

namespace {

class CdOpenTest : public ViewerTest {
 protected:
  // Opens the index, answering the boxes with `answers`: the code the open unwound with.
  ErrorCode Open(std::vector<int> answers = {}) {
    answers_ = std::move(answers);
    const ErrorCode code = Raised([&] { ArchCD_OpenIndex(&record_); });
    ErrorClear();
    return code;
  }
};

TEST_F(CdOpenTest, TheEnginesOpenFailuresMapToTheViewersErrors) {
  struct Case {
    int code;
    std::uint64_t free_bytes;
    bool viewed;
    ErrorCode error;
  } cases[] = {
      {kAdbIndexMissing, 299999, true, kKsErrIndexNoSpace},
      {kAdbIndexMissing, 300000, false, kKsErrIndexMissing},
      {kAdbIndexDamaged, 0, false, kKsErrIndexDamaged},
      {kAdbIndexTooNew, 0, true, kKsErrIndexDamaged},
      {kAdbOutOfMemory, 0, true, kKsErrIndexOther},
      {kKsOpenNoDisc, 0, true, kKsErrIndexOther},
      {kAdbOutOfMemory, 0, false, 0},  // the offer to order a data CD
      {77, 0, false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ArchCD_OpenFailureError(c.code, c.free_bytes, c.viewed), c.error)
        << c.code << " with " << c.free_bytes << " bytes free, viewed " << c.viewed;
  }
}

TEST_F(CdOpenTest, ANameIndexCdOpensWithItsIdentityNumberAndMode) {
  std::string message;
  ASSERT_TRUE(TestCd_MakeNameCd(scratch_ / "names", TestCdFiles{}, &message)) << message;
  TestCdDrive drive(scratch_ / "names/cd", "NAMES_1234");
  OpenViewer("D:\\");
  ASSERT_EQ(Open(), 0);
  EXPECT_NE(record_.db, nullptr);
  EXPECT_EQ(record_.dbOpen, 1u);
  EXPECT_STREQ(record_.cdVolume, "NAMES_1234");
  EXPECT_EQ(record_.cdNumber, 1234u);
  EXPECT_EQ(record_.cdEdition, 19u);
  EXPECT_EQ(record_.windowMode, kKsModeNameIndex);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(CdOpenTest, AFailedOpenOffersRetryAndCancelLeavesNoIndex) {
  const std::string good = scratch_ / "good";
  const std::string newer = scratch_ / "newer";
  const std::string damaged = scratch_ / "damaged";
  const std::string empty = scratch_ / "empty";
  ASSERT_TRUE(MakeRefCd(good, 5, "Good", {{"Abbott", 6, "Other"}}));
  ASSERT_TRUE(MakeRefCd(newer, 5, "Newer", {{"Abbott", 6, "Other"}}, 11001));
  ASSERT_TRUE(MakeRefCd(damaged, 5, "Damaged", {{"Abbott", 6, "Other"}}));
  WriteTextFile(damaged + "/ADB.RPL", "ARPL broken");
  ::mkdir(empty.c_str(), 0755);
  struct Case {
    const char* what;
    std::string disc;  // empty: no disc in the drive
    bool viewed;
    const char* text;  // of the error offered
  } cases[] = {
      {"no database on the disc", empty, false, "no CD database in the drive"},
      {"a damaged database", damaged, false, "damaged or belongs to a newer version"},
      {"version 11001", newer, false, "damaged or belongs to a newer version"},
      {"no disc, a CD viewed before", "", true, "cannot be opened"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ini_PutSection("KithseekCD", c.viewed ? "00050001=0,0,0,\r\n" : "");
    TestCdDrive drive(c.disc.empty() ? good : c.disc, "DISC");
    if (c.disc.empty()) drive.Eject();
    OpenViewer("D:\\");
    boxes_.clear();
    // Retry once, then Cancel.
    const ErrorCode code = Open({IDRETRY, IDCANCEL});
    EXPECT_NE(code, 0);
    ASSERT_EQ(boxes_.size(), 2u) << "Retry tries the open again";
    EXPECT_NE(boxes_[0].text.find(c.text), std::string::npos) << boxes_[0].text;
    EXPECT_EQ(boxes_[0].type & MB_TYPEMASK, static_cast<UINT>(MB_RETRYCANCEL));
    EXPECT_EQ(record_.db, nullptr);
    EXPECT_EQ(record_.dbOpen, 0u);
    DestroyWindow(viewer_);
    viewer_ = nullptr;
  }
  // With the request of a navigation waiting, its CD is asked for, and Cancel ends silently.
  TestCdDrive drive(empty, "DISC");
  OpenViewer("D:\\");
  record_.navRequest = {77, "The Other CD", "", 0, 0, 1};
  boxes_.clear();
  EXPECT_EQ(Open({IDCANCEL}), kErrSilent);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].text.find("The Other CD"), std::string::npos) << boxes_[0].text;
  EXPECT_EQ(record_.navRequest.cdNumber, 0u);
  EXPECT_EQ(record_.navRequest.mode, 0u);
}

TEST_F(CdOpenTest, ChangingTheCdRefusesTheSameCdAndAnArchiveCd) {
  const std::string first = scratch_ / "first";
  const std::string archive = scratch_ / "archive";
  const std::string second = scratch_ / "second";
  ASSERT_TRUE(MakeRefCd(first, 5, "First", {{"Abbott", 6, "Other"}}));
  ASSERT_TRUE(MakeRefCd(archive, 9, "Archive", {{"Baker", 6, "Other"}}, 10500, 2));
  ASSERT_TRUE(MakeRefCd(second, 6, "Second", {{"Carlsson", 5, "First"}}));
  TestCdDrive drive(first, "FIRST");
  OpenViewer("D:\\");
  ASSERT_EQ(Open(), 0);
  boxes_.clear();
  // OK to the request; Retry while the same CD stays (the user then puts in the archive CD);
  // Retry while it is not a name-index CD (the user then puts in the second CD).
  answers_ = {IDOK, IDRETRY, IDRETRY};
  on_box_ = [&] {
    if (boxes_.size() == 2) drive.Insert(archive, "ARCHIVE");
    if (boxes_.size() == 3) drive.Insert(second, "SECOND");
  };
  EXPECT_EQ(Raised([&] { ArchCD_ChangeCd(&record_); }), 0);
  on_box_ = nullptr;
  ASSERT_EQ(boxes_.size(), 3u);
  EXPECT_NE(boxes_[0].text.find("put in the other data CD"), std::string::npos);
  EXPECT_NE(boxes_[1].text.find("was not changed"), std::string::npos) << "470: the same CD";
  EXPECT_NE(boxes_[2].text.find("was not changed"), std::string::npos) << "470: an archive CD";
  EXPECT_EQ(AdbIndex_Kind(record_.db), 1);
  Pump();
  EXPECT_EQ(opens, 1) << "the reopen of the new CD";
  EXPECT_EQ(record_.flags & (kKsFlagBusy | kKsFlagNoTimerCheck), 0u);

  // Cancel while the same CD stays: the index is closed and the error goes on.
  Reopened();
  boxes_.clear();
  answers_ = {IDOK, IDCANCEL};
  EXPECT_EQ(Raised([&] { ArchCD_ChangeCd(&record_); }), kKsErrCdNotChanged);
  ErrorClear();
  EXPECT_EQ(record_.db, nullptr);
  EXPECT_EQ(record_.flags & kKsFlagBusy, 0u);
}

TEST_F(CdOpenTest, AJumpFromCd112ToCd110AcceptsCd111) {
  const std::string cd112 = scratch_ / "cd112";
  const std::string cd111 = scratch_ / "cd111";
  const std::string cd7 = scratch_ / "cd7";
  ASSERT_TRUE(MakeRefCd(cd112, 112, "Set, disc 2", {{"Abbott", 110, "The set"}}));
  ASSERT_TRUE(MakeRefCd(cd111, 111, "Set, disc 1", {{"Baker", 7, "Seven"}}));
  ASSERT_TRUE(MakeRefCd(cd7, 7, "Seven", {{"Dunn", 111, "Set, disc 1"}}));
  TestCdDrive drive(cd112, "SET_2");
  OpenViewer("D:\\");
  ASSERT_EQ(Open(), 0);
  record_.curTab = record_.tabOfSearch;
  SelectVolume(0);
  boxes_.clear();
  // OK to "put in the set"; the user first leaves the same CD in (Retry), then puts in CD 111.
  answers_ = {IDOK, IDRETRY, IDOK};
  on_box_ = [&] {
    if (boxes_.size() == 3) drive.Insert(cd111, "SET_1");
  };
  EXPECT_EQ(Raised([&] { ArchCD_JumpToCd(&record_); }), 0);
  on_box_ = nullptr;
  ASSERT_EQ(boxes_.size(), 3u);
  EXPECT_NE(boxes_[0].text.find("\"The set\""), std::string::npos) << boxes_[0].text;
  EXPECT_NE(boxes_[1].text.find("This is not the CD"), std::string::npos) << boxes_[1].text;
  EXPECT_NE(record_.db, nullptr);
  Pump();
  EXPECT_EQ(opens, 1) << "the viewer reopens on CD 111";
  EXPECT_EQ(record_.flags & (kKsFlagBusy | kKsFlagNoTimerCheck), 0u);

  // From the entry tab the reference is exact: CD 112 does not stand for CD 7, and Cancel
  // empties the identity so that the next check reopens whatever is in the drive.
  Reopened();
  record_.curTab = record_.tabOfIndirect;
  current_entry = 0;
  boxes_.clear();
  answers_ = {IDOK, IDCANCEL};
  on_box_ = [&] {
    if (boxes_.size() == 1) drive.Insert(cd112, "SET_2");
  };
  EXPECT_EQ(Raised([&] { ArchCD_JumpToCd(&record_); }), 0);
  on_box_ = nullptr;
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_NE(boxes_[1].text.find("\"Seven\""), std::string::npos) << boxes_[1].text;
  EXPECT_EQ(record_.db, nullptr);
  EXPECT_STREQ(record_.cdVolume, "");
}

TEST_F(CdOpenTest, AJumpThroughVuIniAndBackShowsThenHidesBack) {
  // Disc B holds CD 3 and, in its folder SET2, CD 2 of the set, which its VU.INI names.
  const std::string a = scratch_ / "a";
  const std::string b = scratch_ / "b";
  ASSERT_TRUE(MakeRefCd(a, 1, "Start", {{"Abbott", 2, "Set disc 2"}}));
  ASSERT_TRUE(MakeRefCd(b, 3, "Set disc 3", {{"Baker", 1, "Start"}}, 10500, 1, "2=SET2\\\r\n"));
  ASSERT_TRUE(MakeRefCd(b + "/SET2", 2, "Set disc 2", {{"Carlsson", 1, "Start"}}));
  TestCdDrive drive(a, "START");
  OpenViewer("D:\\");
  ASSERT_EQ(Open(), 0);
  record_.curTab = record_.tabOfIndirect;
  answers_ = {IDOK};
  on_box_ = [&] { drive.Insert(b, "SET_3"); };
  EXPECT_EQ(Raised([&] { ArchCD_JumpToCd(&record_); }), 0);
  on_box_ = nullptr;
  EXPECT_EQ(ArchCD_PathDepth(&record_), 1);
  EXPECT_STREQ(record_.cdPath, "D:\\SET2\\");
  EXPECT_STREQ(record_.savedPath, "D:\\");
  char number[16] = {};
  ASSERT_EQ(Adb_GetFieldString(record_.db, kKsItemCdNumber, number, sizeof number), 0);
  EXPECT_STREQ(number, "2") << "the index is open on the set's CD 2";
  Pump();
  EXPECT_EQ(opens, 1);

  Reopened();
  EXPECT_EQ(ArchCD_PopPath(&record_), 1);
  EXPECT_EQ(ArchCD_PathDepth(&record_), 0);
  EXPECT_STREQ(record_.cdPath, "D:\\");
  ASSERT_EQ(Adb_GetFieldString(record_.db, kKsItemCdNumber, number, sizeof number), 0);
  EXPECT_STREQ(number, "3");
  Pump();
  EXPECT_EQ(opens, 2);
}

TEST_F(CdOpenTest, NestedJumpsKeepEveryFolderAndEachBackReturnsOneStep) {
  const std::string disc = scratch_ / "disc";
  const char* const folders[] = {"D:\\", "D:\\ONE\\", "D:\\TWO\\"};
  ASSERT_TRUE(MakeRefCd(disc, 10, "Root", {{"Abbott", 11, "One"}}));
  ASSERT_TRUE(MakeRefCd(disc + "/ONE", 11, "One", {{"Baker", 12, "Two"}}));
  ASSERT_TRUE(MakeRefCd(disc + "/TWO", 12, "Two", {{"Dunn", 10, "Root"}}));
  TestCdDrive drive(disc, "SET");
  OpenViewer(folders[0]);
  ASSERT_EQ(Open(), 0);
  EXPECT_EQ(ArchCD_PushPath(&record_, folders[1]), 1);
  EXPECT_EQ(ArchCD_PushPath(&record_, folders[2]), 1);
  EXPECT_EQ(ArchCD_PathDepth(&record_), 2);
  for (int back = 1; back >= 0; --back) {
    EXPECT_EQ(ArchCD_PopPath(&record_), 1);
    EXPECT_EQ(ArchCD_PathDepth(&record_), back);
    EXPECT_STREQ(record_.cdPath, folders[back]);
  }
  EXPECT_EQ(ArchCD_PopPath(&record_), 1) << "Back with nothing left behind changes nothing";
  EXPECT_EQ(ArchCD_PathDepth(&record_), 0);
  EXPECT_STREQ(record_.cdPath, folders[0]);

  // Past the stack's depth the oldest folder goes; the rest still come back in order.
  for (int i = 0; i < kKsPathStackDepth + 2; ++i) ArchCD_PushPath(&record_, folders[1 + i % 2]);
  EXPECT_EQ(ArchCD_PathDepth(&record_), kKsPathStackDepth);
  int backs = 0;
  while (ArchCD_PathDepth(&record_) > 0) {
    ArchCD_PopPath(&record_);
    ++backs;
    // Pushes i = 0..9 went to ONE, TWO, ...: the folder left behind by push i is the one before.
    EXPECT_STREQ(record_.cdPath, folders[1 + (kKsPathStackDepth + 2 - backs + 1) % 2]) << backs;
  }
  EXPECT_EQ(backs, kKsPathStackDepth);
  ArchCD_ClearPath(&record_);
  EXPECT_EQ(ArchCD_PathDepth(&record_), 0);
}

TEST_F(CdOpenTest, ANavigationRequestsCdIsTheOpenOneOrAskedFor) {
  struct Case {
    std::uint32_t requested;
    std::uint32_t open;
    int answer;  // 0: no box
    int result;
    int cancelled;
  } cases[] = {
      {12, 12, 0, 1, 0},         {110, 111, 0, 1, 0},     {110, 112, 0, 1, 0},
      {111, 112, IDRETRY, 0, 0}, {7, 12, IDCANCEL, 1, 1},
  };
  TestCdDrive drive(scratch_.path(), "ANY");
  for (const Case& c : cases) {
    OpenViewer("D:\\");
    record_.cdNumber = c.open;
    record_.flags |= kKsFlagGoToRequested;
    record_.navRequest = {static_cast<std::uint16_t>(c.requested), "Wanted CD", "", 0, 0, 1};
    boxes_.clear();
    if (c.answer != 0) answers_ = {c.answer};
    int cancelled = 0;
    EXPECT_EQ(ArchCD_CheckRequestedCd(&record_, &cancelled), c.result) << c.requested;
    EXPECT_EQ(cancelled, c.cancelled) << c.requested;
    EXPECT_EQ(boxes_.size(), c.answer != 0 ? 1u : 0u) << c.requested;
    if (c.cancelled) {
      EXPECT_EQ(record_.navRequest.cdNumber, 0u);
      EXPECT_EQ(record_.flags & kKsFlagGoToRequested, 0u);
    }
    DestroyWindow(viewer_);
    viewer_ = nullptr;
  }
}

TEST_F(CdOpenTest, StartPositionsComeFromItem173AndStayInsideTheField) {
  struct Case {
    const char* starts;  // item 173; null: none
    std::int32_t entry;
  } cases[] = {{"0,1,1,0", 1}, {"1,1", 0}, {nullptr, 0}, {"0,999", -1}};
  for (const Case& c : cases) {
    const std::string cd = scratch_ / ("cd" + std::to_string(&c - cases));
    AdbDatabase db;
    db.info = {{8, 1, 5, ""}, {157, 2, 10500, ""}};
    if (c.starts != nullptr) db.info.push_back({173, 3, 0, c.starts});
    AdbWriteField entries;
    entries.kind = 4;
    entries.entries = {{"Abbott", "", -1, -1, 0, 0, {}}, {"Baker", "", -1, -1, 0, 0, {}}};
    db.fields = {entries};
    db.range_field = -1;
    std::string error;
    ASSERT_TRUE(AdbWrite(db, cd, &error)) << error;
    TestCdDrive drive(cd, "POS");
    OpenViewer("D:\\");
    ASSERT_EQ(Open(), 0);
    record_.idxRecord = -1;
    ArchCD_ResetPositions(&record_);
    EXPECT_EQ(record_.indirectPos, c.entry) << (c.starts ? c.starts : "none");
    EXPECT_EQ(record_.indirectPos2, c.entry) << (c.starts ? c.starts : "none");
    AdbIndex_Close(&record_.db);
    DestroyWindow(viewer_);
    viewer_ = nullptr;
  }
}

}  // namespace

namespace {

TEST_F(CdOpenTest, TheRecordPositionFollowsTheEntryOrIsRefusedWithOkOnly) {
  std::string message;
  ASSERT_TRUE(TestCd_MakeNameCd(scratch_ / "names", TestCdFiles{}, &message)) << message;
  TestCdDrive drive(scratch_ / "names/cd", "NAMES_1234");
  OpenViewer("D:\\");
  ASSERT_EQ(Open(), 0);
  record_.indirectPos2 = 0;
  record_.recordPos2 = -1;
  EXPECT_EQ(Raised([&] { ArchCD_SyncRecordPos(&record_); }), 0);
  EXPECT_GE(record_.recordPos2, 0) << "the tree entry of the individual's record";
  EXPECT_NE(record_.flags & kKsFlagRecordPosCurrent, 0u);
  const std::int32_t synced = record_.recordPos2;
  record_.indirectPos2 = 999999;
  EXPECT_EQ(Raised([&] { ArchCD_SyncRecordPos(&record_); }), 0) << "current: nothing is read";
  EXPECT_EQ(record_.recordPos2, synced);
  // An entry whose record cannot be opened: 455, with OK only, and the position stays unsynced.
  record_.flags &= ~kKsFlagRecordPosCurrent;
  EXPECT_EQ(Raised([&] { ArchCD_SyncRecordPos(&record_); }), kErrSilent);
  ErrorClear();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].type & MB_TYPEMASK, static_cast<UINT>(MB_OK));
  EXPECT_EQ(record_.flags & kKsFlagRecordPosCurrent, 0u);
}

}  // namespace
