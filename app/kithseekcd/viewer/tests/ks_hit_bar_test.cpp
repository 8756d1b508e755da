// The hit bar on a stand-in viewer over small CDs searched by the archive engine: the four hit
// buttons spaced along wide and narrow bars and kept where they are, shown with hit mode,
// enabled by the hits ahead and behind, a stopped search clearing the search (command 131),
// nothing done outside hit mode; and the frame lines and captions the pane painters draw.
#include "app/kithseekcd/viewer/ks_hit_bar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/archivedb/adb_query.h"
#include "app/kithseekcd/viewer/ks_layout.h"
#include "app/kithseekcd/viewer/ks_look.h"
#include "app/kithseekcd/viewer/tests/look_fixture.h"
#include "app/shell/progress/stepped_progress.h"
#include "platform/win/focus.h"
#include "platform/win/font.h"
#include "platform/win/shapes.h"
#include "wrapper/dc_wrappers.h"

namespace {

constexpr int kIds[] = {kKsNextHit, kKsPreviousHit, kKsFirstHit, kKsFinalHit};

class HitBarTest : public LookTest {
 protected:
  void TearDown() override {
    if (engine_open_) Adb_Close();
    LookTest::TearDown();
  }
  std::vector<int> Lefts() const {
    std::vector<int> lefts;
    for (int id : kIds) lefts.push_back(ChildRect(id).left);
    return lefts;
  }
  std::vector<bool> Enabled() const {
    std::vector<bool> on;
    for (int id : kIds) on.push_back(IsWindowEnabled(GetDlgItem(viewer_, id)) != 0);
    return on;
  }
  // A CD of names (field 0) and of texts (field 1, full text); the viewer on its entry pane.
  void NamesCd() {
    AdbDatabase db;
    AdbWriteField names;
    for (const char* surname : {"Adams", "Smith", "Taylor", "Smith", "Young"}) {
      names.entries.push_back({surname, "John", -1, -1, 0, 0, {}});
    }
    AdbWriteField texts;
    texts.kind = kAdbFieldFullText;
    texts.entries = {{"Farm", "", -1, -1, 0, 0, {{1, "a farm near Albany"}}}};
    db.fields = {names, texts};
    db.range_field = -1;
    OpenDb(db);
    OnPane(kKsPaneEntry);
    record_.idxIndirect = 0;
  }
  void Search(const char* text) {
    AdbSearchOptions options;
    AdbSearch_InitOptions(&options);
    ASSERT_EQ(AdbIndex_SetSearchOptions(record_.db, &options), kAdbOk);
    ASSERT_EQ(AdbIndex_BeginQuery(record_.db), kAdbOk);
    ASSERT_EQ(AdbIndex_RunQuery(record_.db, text, 0, nullptr, 0, 1), kAdbOk);
    ASSERT_EQ(AdbIndex_FinishQueryAll(record_.db), kAdbOk);
  }
  std::int32_t Entry(int ordinal) const {
    std::int32_t at = -1;
    for (int k = 0; k <= ordinal; ++k) {
      AdbIndex_Seek(record_.db, 0, at, kAdbUnitEntry, at < 0 ? kAdbSeekAtOrAfter : kAdbSeekNext,
                    kAdbAnyGroup, &at);
    }
    return at;
  }
  static int StopPoll(std::intptr_t, std::intptr_t, int* stop) {
    *stop = 1;
    return 0;
  }
  static std::int32_t NoStore(FamilyFile*, std::uint32_t, std::uint32_t, void**) { return 1; }
  static std::int32_t NoFind(FamilyFile*, std::uint32_t, void**) { return 1; }
  static std::int32_t NoRelease(FamilyFile*) { return 0; }
  // The engine opened with a stop poll that always asks to stop, as a Cancel in the progress box
  // does while a search runs.
  void EngineThatStops() {
    AdbDatabase own;
    AdbWriteField none;
    none.entries = {{"A", "", -1, -1, 0, 0, {}}};
    own.fields = {none};
    own.range_field = -1;
    std::string error;
    const std::string folder = scratch_ / "engine";
    ASSERT_TRUE(AdbWrite(own, folder, &error)) << error;
    const std::string temp = scratch_.path();
    ASSERT_EQ(Adb_Open("", temp.c_str(), folder.c_str(), 0), kAdbOk);
    engine_open_ = true;
    AdbCallbacks callbacks{};
    callbacks.slot[kAdbSlotCacheStore] = reinterpret_cast<AdbCallbackSlot>(NoStore);
    callbacks.slot[kAdbSlotCacheFind] = reinterpret_cast<AdbCallbackSlot>(NoFind);
    callbacks.slot[kAdbSlotCacheRelease] = reinterpret_cast<AdbCallbackSlot>(NoRelease);
    callbacks.slot[kAdbSlotStopPoll] = reinterpret_cast<AdbCallbackSlot>(StopPoll);
    ASSERT_EQ(Adb_SetCallbacks(&callbacks), kAdbOk);
  }
  bool engine_open_ = false;
};

TEST_F(HitBarTest, ButtonsAreSpacedAlongTheBarAndKeptWhereTheyAre) {
  OnPane(kKsPaneEntry);
  // Captions empty: a button needs 16 + 2 x 5 + 5 = 31 pixels. Bar from 34 + 169 = 203.
  struct Case {
    int list_right;
    std::vector<int> lefts;
  } cases[] = {
      // Final ends 2 + 5 + 2 in from 536; spacing (508 - 203) / 3 = 101.
      {538, {203, 304, 405, 508}},
      // Narrow: (270 - 203) / 3 = 22 is less than 31, so Previous comes 31 after Next and the
      // rest is shared in halves (18), First no nearer than Previous's 31.
      {300, {203, 234, 265, 270}},
  };
  for (const Case& c : cases) {
    for (int id : kIds) {
      if (HWND b = GetDlgItem(viewer_, id)) DestroyWindow(b);
    }
    KsHitBar_Layout(&record_, 0, 0, 600, 400, 34, 82, c.list_right, 314);
    EXPECT_EQ(Lefts(), c.lefts) << c.list_right;
    // 2 below the bar at 316, as high as the 16-pixel bitmap and 5.
    EXPECT_EQ(ChildRect(kKsNextHit).top, 318);
    EXPECT_EQ(ChildRect(kKsNextHit).bottom, 339);
    for (int id : kIds) EXPECT_FALSE(IsWindowVisible(GetDlgItem(viewer_, id))) << "made hidden";
  }
  // A second layout leaves a moved button where it is.
  MoveWindow(GetDlgItem(viewer_, kKsFirstHit), 5, 5, 21, 21, FALSE);
  KsHitBar_Layout(&record_, 0, 0, 600, 400, 34, 82, 538, 314);
  EXPECT_EQ(ChildRect(kKsFirstHit).left, 5);
  EXPECT_EQ(ChildRect(kKsNextHit).left, 203);

  // With the entry field the bar is its rectangle widened by one and raised by one.
  for (int id : kIds) DestroyWindow(GetDlgItem(viewer_, id));
  ASSERT_NE(KsLayout_CreateEntryField(&record_, 34, 82, 538, 314, kKsEntryField), nullptr);
  KsHitBar_Layout(&record_, 0, 0, 600, 400, 34, 82, 538, 314);
  EXPECT_EQ(ChildRect(kKsNextHit).left, 202);
  EXPECT_EQ(ChildRect(kKsNextHit).top, 338);
}

TEST_F(HitBarTest, ALongNextCaptionPushesTheOthersIntoTheRestOfTheBar) {
  OnPane(kKsPaneEntry);
  std::snprintf(record_.hitCaptions[0], kKsEntryTextSize, "%s", "The next of the search results");
  HDC dc = GetDC(viewer_);
  SIZE caption{};
  GetTextExtentPoint32(dc, record_.hitCaptions[0], 30, &caption);
  ReleaseDC(viewer_, dc);
  ASSERT_GT(16 + caption.cx + 15, 101) << "more than a third of the bar";
  KsHitBar_Layout(&record_, 0, 0, 600, 400, 34, 82, 538, 314);
  const int previous = 203 + 16 + caption.cx + 15;
  const int half = (508 - previous) / 2;
  EXPECT_EQ(Lefts(), (std::vector<int>{203, previous, previous + std::max(half, 31), 508}));
}

TEST_F(HitBarTest, HitModeShowsTheButtonsAndTheHitsAroundTheEntryEnableThem) {
  NamesCd();
  KsHitBar_Layout(&record_, 0, 0, 600, 400, 34, 82, 538, 314);
  Search("Smith");
  // Outside hit mode nothing is shown, asked or changed.
  for (int id : kIds) EnableWindow(GetDlgItem(viewer_, id), FALSE);
  KsHitBar_Enable(viewer_, 0, Entry(0));
  EXPECT_EQ(Enabled(), (std::vector<bool>{false, false, false, false}));
  EXPECT_EQ(Progress_State().total, -1) << "no progress display";
  KsHitBar_Show(&record_);
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(viewer_, kKsNextHit)));

  record_.flags |= kKsFlagHitMode;
  KsHitBar_Show(&record_);
  for (int id : kIds) EXPECT_TRUE(IsWindowVisible(GetDlgItem(viewer_, id)));
  // Entries in key order: Adams, Smith, Smith, Taylor, Young; the two Smiths are the hits.
  struct Case {
    int ordinal;
    std::vector<bool> enabled;  // next, previous, first, final
  } cases[] = {
      {0, {true, false, false, true}},
      {1, {true, false, false, true}},
      {2, {false, true, true, false}},
      {4, {false, true, true, false}},
  };
  for (const Case& c : cases) {
    KsHitBar_Enable(viewer_, 0, Entry(c.ordinal));
    EXPECT_EQ(Enabled(), c.enabled) << c.ordinal;
    EXPECT_EQ(Progress_IsActive(), 0) << "the display ends";
  }
  EXPECT_EQ(last_command, 0);
  record_.flags &= ~kKsFlagHitMode;
  KsHitBar_Show(&record_);
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(viewer_, kKsFinalHit)));
}

TEST_F(HitBarTest, AStoppedSearchClearsTheSearchInsteadOfHalfUpdatingTheButtons) {
  EngineThatStops();
  NamesCd();
  KsHitBar_Layout(&record_, 0, 0, 600, 400, 34, 82, 538, 314);
  ASSERT_EQ(AdbIndex_BeginQuery(record_.db), kAdbOk);
  ASSERT_EQ(AdbIndex_SetWordQuery(record_.db, "farm", 0), kAdbOk);
  AdbIndex_FinishQueryAll(record_.db);
  ASSERT_TRUE(AdbQuery_Stopped(record_.db));
  record_.flags |= kKsFlagHitMode;
  for (int id : kIds) EnableWindow(GetDlgItem(viewer_, id), TRUE);
  KsHitBar_Enable(viewer_, 1, 0);
  EXPECT_EQ(last_command, kKsCommandClearSearch);
  EXPECT_EQ(Enabled(), (std::vector<bool>{true, true, true, true})) << "left as they were";
  EXPECT_EQ(Progress_IsActive(), 0);
}

TEST_F(HitBarTest, TheFrameLinesAndCaptionsAreDrawnAroundTheList) {
  OnPane(kKsPaneEntry);
  HWND list = CreateWindow("STATIC", "", WS_CHILD, 34, 82, 504, 232, viewer_,
                           reinterpret_cast<HMENU>(static_cast<std::intptr_t>(kKsListOrImage)),
                           nullptr, nullptr);
  ASSERT_NE(list, nullptr);
  record_.framePen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  std::snprintf(record_.listCaption2, kKsEntryTextSize, "%s", "Found:");
  std::snprintf(record_.hitCaptions[0], kKsEntryTextSize, "%s", "Next");
  KsHitBar_Layout(&record_, 0, 0, 600, 400, 34, 82, 538, 314);
  record_.flags |= kKsFlagHitMode;
  KsHitBar_Show(&record_);
  for (int id : kIds) ShowWindow(GetDlgItem(viewer_, id), SW_HIDE);  // probe the captions only
  Clear(RGB(255, 255, 255));
  HDC dc = GetDC(viewer_);
  KsPane_PaintFrame(&record_, dc);
  ReleaseDC(viewer_, dc);
  const COLORREF red = RGB(255, 0, 0);
  // The list's bottom at 314; its right edge taken one in (537); a bar of 25 without the field.
  EXPECT_EQ(Pixel(100, 314), red);
  EXPECT_EQ(Pixel(34, 330), red);
  EXPECT_EQ(Pixel(537, 330), red);
  EXPECT_EQ(Pixel(100, 339), red);
  EXPECT_EQ(Pixel(537, 339), red) << "the bar's bottom reaches the right edge";
  EXPECT_NE(Pixel(100, 345), red);
  // Without an entry field the caption ends 10 left of the Next button (203).
  const RECT next = ChildRect(kKsNextHit);
  EXPECT_GT(Inked(RECT{35, next.top, 193, next.bottom}, RGB(255, 255, 255)), 10);
  EXPECT_EQ(Inked(RECT{193, next.top, next.right, next.bottom}, RGB(255, 255, 255)), 0);
  // "Next" stands 5 right of its button.
  EXPECT_GT(Inked(RECT{next.right + 5, next.top, next.right + 40, next.bottom}, RGB(255, 255, 255)),
            5);
  DeleteObject(record_.framePen);
  record_.framePen = nullptr;
}

}  // namespace
