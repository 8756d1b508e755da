// The index list over CDs of sparse entry numbers: the scroll mapping as a property over fields up
// to 2^31 entries, the Parts' cases of presses, drags, keys, messages and the ends of the field,
// line moves against a full repaint, and a model of random key, mouse and scroll events.
#include "app/kithseekcd/indexlist/ks_index_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "app/archivedb/adb_query.h"
#include "app/kithseekcd/engine/ks_db.h"
#include "app/kithseekcd/indexlist/tests/index_fixture.h"
#include "platform/win/focus.h"
#include "platform/win/paint.h"

namespace {

// ---- The scroll mapping ----

// A field described by arithmetic: number n is an entry when n mod block < fill.
struct SparseField {
  std::int64_t block;
  std::int64_t fill;
  std::int64_t last;  // the last entry
  bool has(std::int64_t n) const { return n >= 0 && n <= last && n % block < fill; }
  std::int64_t at_or_after(std::int64_t n) const {
    if (n < 0) n = 0;
    if (n % block >= fill) n = (n / block + 1) * block;
    return n <= last ? n : -1;
  }
  std::int64_t before(std::int64_t n) const {
    --n;
    if (n < 0) return -1;
    if (n % block >= fill) n = n / block * block + fill - 1;
    return n;
  }
};

TEST(ScrollMappingTest, PositionEntryPositionIsMonotoneAndWithinOneStep) {
  std::mt19937_64 random(182);
  for (int round = 0; round < 400; ++round) {
    SparseField field{};
    field.block = 1 + static_cast<std::int64_t>(random() % 4096);
    field.fill = 1 + static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(field.block));
    // Last entries from just above the direct scale to the top of the 32-bit numbers.
    const std::int64_t span = std::int64_t{1} << (15 + random() % 17);
    field.last = field.before(
        std::min<std::int64_t>(span + static_cast<std::int64_t>(random() % span), INT32_MAX) + 1);
    if (field.last <= kKsDirectScrollMax) continue;
    // The top limit: a page of up to 60 entries before the last.
    std::int64_t limit = field.last;
    for (int k = static_cast<int>(random() % 60); k > 0 && field.before(limit) >= 0; --k) {
      limit = field.before(limit);
    }
    const auto top_limit = static_cast<std::int32_t>(limit);
    SCOPED_TRACE(testing::Message()
                 << "block " << field.block << " fill " << field.fill << " topLimit " << top_limit);
    EXPECT_EQ(KsIndex_ThumbOfTop(top_limit, top_limit, kKsScrollSteps), kKsScrollSteps);
    EXPECT_EQ(KsIndex_NumberOfThumb(kKsScrollSteps, top_limit, kKsScrollSteps), top_limit);
    std::int32_t last_number = -1, last_thumb = -1;
    std::int64_t last_entry = -1;
    for (int step = 0; step < 40; ++step) {
      const auto p = static_cast<std::int32_t>(step == 0 ? 0 : random() % (kKsScrollSteps + 1));
      const std::int32_t n = KsIndex_NumberOfThumb(p, top_limit, kKsScrollSteps);
      ASSERT_GE(n, 0);
      ASSERT_LE(n, top_limit);
      const std::int64_t e = std::min<std::int64_t>(field.at_or_after(n), top_limit);
      const std::int32_t q =
          KsIndex_ThumbOfTop(static_cast<std::int32_t>(e), top_limit, kKsScrollSteps);
      // The entry shown lies on the step released or just below it, and no entry before it does.
      EXPECT_GE(q, p - 1) << "p " << p;
      const std::int64_t before = field.before(e);
      if (before >= 0 && e > n) {
        EXPECT_LT(KsIndex_ThumbOfTop(static_cast<std::int32_t>(before), top_limit, kKsScrollSteps),
                  p + 1);
      }
      if (field.fill == field.block) {
        EXPECT_LE(q, p) << "dense field";
      }
      if (last_number >= 0 && p >= static_cast<std::int32_t>(last_thumb)) {
        EXPECT_GE(n, last_number);
        EXPECT_GE(e, last_entry);
      }
      if (step == 0 || p >= last_thumb) {
        last_number = n;
        last_thumb = p;
        last_entry = e;
      }
    }
  }
}

TEST(ScrollMappingTest, DirectScaleIsTheEntryNumber) {
  EXPECT_EQ(KsIndex_ThumbOfTop(1234, 30000, 30000), 1234);
  EXPECT_EQ(KsIndex_NumberOfThumb(1234, 30000, 30000), 1234);
  EXPECT_EQ(KsIndex_ThumbOfTop(0, 0, kKsScrollSteps), 0);
}

// ---- Real lists ----

using IndexList = IndexListTest;

TEST_F(IndexList, ScrollScaleByTheLastEntry) {
  struct Case {
    const char* what;
    int count;
    int per_block;
    int fill;
    bool steps;
  } const cases[] = {
      {"40,000 entries: 10,000 steps", 40000, 8, 8, true},
      {"last entry 32,767: direct", 32768, 8, 8, false},
      {"sparse numbers past 32,767 with 20,000 entries: steps", 20000, 64, 30, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenField(c.count, c.per_block, c.fill);
    MakeList(0, 10);
    KsIndexList* list = List();
    const std::int32_t limit = list->topLimit;
    EXPECT_EQ(limit, entries_[entries_.size() - 10]);
    int minimum = -1, maximum = -1;
    GetScrollRange(list_, SB_VERT, &minimum, &maximum);
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, c.steps ? kKsScrollSteps : limit);
    Scroll(SB_THUMBPOSITION, 5000);
    const std::int32_t want = c.steps ? limit / 2 : 5000;
    EXPECT_EQ(list->topEntry, *std::lower_bound(entries_.begin(), entries_.end(), want));
    EXPECT_EQ(Thumb(), KsIndex_ThumbOfTop(list->topEntry, limit, list->scrollMax));
    if (c.steps) {
      Scroll(SB_THUMBPOSITION, 9999);
      EXPECT_EQ(list->topEntry, limit);  // as End
    }
    Scroll(SB_THUMBTRACK, 100);  // tracking does not move the list
    EXPECT_EQ(list->topEntry, c.steps ? limit : want);
  }
}

TEST_F(IndexList, PressesNearTheEdgeDoNothing) {
  OpenField(50);
  struct Case {
    int x, y;
    bool acts;
  } const cases[] = {{2, 20, false}, {20, 2, false}, {2, 2, false}, {3, 3, true}, {20, 20, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    MakeList(0, 10);
    SendMessage(list_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.x, c.y));
    SendMessage(list_, WM_LBUTTONUP, 0, MAKELPARAM(c.x, c.y));
    EXPECT_EQ(Marks(0).size(), c.acts ? 1u : 0u);
    KsIdSet_Clear(&record_.markSets[0]);
  }
}

TEST_F(IndexList, DoubleClickEmptiesTheMarksAndOpensTheEntry) {
  OpenField(50);
  struct Case {
    std::uint32_t mode;
    int command;  // the record tab's field opens with 1002, any other with 1003
  } const cases[] = {{0, kKsCmdOpenEntry}, {1, kKsCmdOpenRecordEntry}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    MakeList(c.mode, 10);
    Press(1);
    ASSERT_EQ(Marks(c.mode), std::vector<std::int32_t>{entries_[1]});
    last_command = 0;
    SendMessage(list_, WM_LBUTTONDBLCLK, MK_LBUTTON, RowPoint(3));
    Pump();
    EXPECT_TRUE(Marks(c.mode).empty());
    EXPECT_EQ(last_command, c.command);
  }
}

// Dragging below the list scrolls it a line for each move (and for each tick of the timer, which
// runs at the picture buttons' repeat delay) and extends the selection to the new last row; the
// release stops the timer.
TEST_F(IndexList, DragPastTheBottomScrollsAndExtends) {
  OpenField(50);
  MakeList(0, 10);
  SendMessage(list_, WM_LBUTTONDOWN, MK_LBUTTON, RowPoint(8));
  const LPARAM below = MAKELPARAM(20, 4 + 10 * kRow + 6);
  SendMessage(list_, WM_MOUSEMOVE, MK_LBUTTON, below);
  EXPECT_EQ(List()->timerOn, 1);
  EXPECT_EQ(List()->topEntry, entries_[1]);
  SendMessage(list_, WM_MOUSEMOVE, MK_LBUTTON, below);
  EXPECT_EQ(List()->topEntry, entries_[2]);
  std::vector<std::int32_t> want;
  for (int i = 8; i <= 12; ++i) want.push_back(entries_[i]);
  EXPECT_EQ(Marks(0), want);  // up to the entry just below the last row
  SendMessage(list_, WM_MOUSEMOVE, MK_LBUTTON, RowPoint(5));
  EXPECT_EQ(List()->timerOn, 0);
  SendMessage(list_, WM_LBUTTONUP, 0, RowPoint(5));
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_GT(BmButton_GetRepeatDelay(), 0);
}

TEST_F(IndexList, DragIntoAFullSetWarnsAtTheFirstNewEntry) {
  OpenField(50);
  MakeList(0, 10);
  SendMessage(list_, WM_LBUTTONDOWN, MK_LBUTTON, RowPoint(1));
  record_.markSets[0].limit = 3;
  SendMessage(list_, WM_MOUSEMOVE, MK_LBUTTON, RowPoint(6));
  EXPECT_EQ(Marks(0), (std::vector<std::int32_t>{entries_[1], entries_[2], entries_[3]}));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].text.find("15,000"), std::string::npos);
  SendMessage(list_, WM_LBUTTONUP, 0, RowPoint(6));
}

TEST_F(IndexList, SpaceAndSelectByMode) {
  OpenField(50);
  struct Case {
    std::uint32_t mode;
    int key;
    int overflow_open;
    int set;       // the set that changes
    bool toggles;  // whether the current entry ends up in it
  } const cases[] = {
      {0, ' ', 0, 0, false},      {2, ' ', 0, 2, true},       {0, VK_SELECT, 0, 0, true},
      {1, VK_SELECT, 0, 1, true}, {2, VK_SELECT, 0, 2, true}, {2, VK_SELECT, 1, 4, true},
      {1, ' ', 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " key " << c.key);
    for (KsIdSet& set : record_.markSets) KsIdSet_Clear(&set);
    // The overflow dialog keeps exactly one entry in set 4.
    KsIdSet_Toggle(&record_.markSets[4], static_cast<std::uint32_t>(entries_[9]));
    record_.ellipsesOpen = c.overflow_open;
    Forget();
    MakeList(c.mode, 10);
    SetFocus(list_);
    Key(VK_DOWN);
    Key(VK_DOWN);
    const std::int32_t current = List()->currentEntry;
    Key(c.key);
    SendMessage(list_, WM_KEYUP, static_cast<WPARAM>(c.key), 0);
    const std::vector<std::int32_t> want =
        c.toggles ? std::vector<std::int32_t>{current} : std::vector<std::int32_t>{};
    EXPECT_EQ(Marks(c.set), want);
    if (c.set != 4) {
      EXPECT_EQ(Marks(4), std::vector<std::int32_t>{entries_[9]});
    }
  }
  record_.ellipsesOpen = 0;
}

TEST_F(IndexList, GoToEntry) {
  OpenField(100);
  MakeList(2, 10);
  KsIndexList* list = List();
  EXPECT_EQ(SendMessage(list_, kKsMsgGoToEntry, 1, -1), 1);
  EXPECT_EQ(list->topEntry, entries_[0]);
  EXPECT_EQ(list->currentEntry, entries_[0]);
  // On screen: it becomes current without moving the list.
  SendMessage(list_, kKsMsgGoToEntry, 1, entries_[4]);
  EXPECT_EQ(list->topEntry, entries_[0]);
  EXPECT_EQ(SendMessage(list_, kKsMsgListCurrent, 0, 0), entries_[4]);
  // Past the top limit: the last page with the entry current.
  SendMessage(list_, kKsMsgGoToEntry, 1, entries_[95]);
  EXPECT_EQ(list->topEntry, entries_[90]);
  EXPECT_EQ(list->currentEntry, entries_[95]);
  // Before it: the entry on top.
  SendMessage(list_, kKsMsgGoToEntry, 1, entries_[40]);
  EXPECT_EQ(list->topEntry, entries_[40]);
  // A number in a gap, and one past the field's end.
  ASSERT_LT(entries_[64] + 1, entries_[65]);
  SendMessage(list_, kKsMsgGoToEntry, 1, entries_[64] + 1);
  EXPECT_EQ(list->currentEntry, entries_[65]);
  SendMessage(list_, kKsMsgGoToEntry, 1, INT32_MAX);
  EXPECT_EQ(list->currentEntry, entries_[99]);
  EXPECT_EQ(SendMessage(list_, kKsMsgListField, 0, 0), 0);
}

TEST_F(IndexList, TheEndsOfTheField) {
  OpenField(100);
  struct Case {
    const char* what;
    std::uint32_t mode;
    std::vector<int> keys;
    int top;      // index of the top entry
    int current;  // index of the current entry
  } const cases[] = {
      {"Home on the first page", 0, {VK_HOME}, 0, 0},
      {"Page Up on the first page", 0, {VK_PRIOR}, 0, 0},
      {"Page Down twice", 0, {VK_NEXT, VK_NEXT}, 20, 20},
      {"Page Up from the second page shows the very top", 0, {VK_NEXT, VK_PRIOR}, 0, 0},
      {"Page Up with the first entry just above", 0, {VK_DOWN, VK_PRIOR}, 0, 0},
      {"Page Up from further down moves a page", 0, {VK_NEXT, VK_DOWN, VK_PRIOR}, 1, 1},
      {"Page Down at the end", 0, {VK_END, VK_NEXT}, 90, 90},
      {"Down with the last entry on screen", 0, {VK_END, VK_DOWN}, 90, 90},
      {"Up at the very top", 0, {VK_UP}, 0, 0},
      {"mode 2 End makes the last entry current", 2, {VK_END}, 90, 99},
      {"mode 2 Page Down keeps the row", 2, {VK_DOWN, VK_DOWN, VK_NEXT}, 10, 12},
      {"mode 2 Page Up on the first page", 2, {VK_DOWN, VK_PRIOR}, 0, 0},
      {"mode 2 Up above the top row scrolls one", 2, {VK_END, VK_HOME, VK_NEXT, VK_UP}, 9, 9},
      {"Left and Right move nothing", 2, {VK_DOWN, VK_LEFT, VK_RIGHT}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Forget();
    MakeList(c.mode, 10);
    for (int key : c.keys) Key(key);
    EXPECT_EQ(IndexOf(List()->topEntry), c.top);
    EXPECT_EQ(IndexOf(List()->currentEntry), c.current);
    EXPECT_EQ(List()->topOffset, 0);
  }
}

TEST_F(IndexList, HomeOnTheFirstPageRepaintsNothing) {
  OpenField(100);
  MakeList(0, 10);
  UpdateWindow(list_);
  Key(VK_HOME);
  RECT r{};
  EXPECT_FALSE(GetUpdateRect(list_, &r, FALSE));
}

TEST_F(IndexList, KeysTheListDoesNotUseGoToTheViewer) {
  OpenField(20);
  MakeList(0, 10);
  EXPECT_EQ(SendMessage(list_, WM_KEYDOWN, VK_F5, 0), 0);
  EXPECT_EQ(SendMessage(list_, WM_KEYDOWN, VK_LEFT, 0), 1);
  MSG msg{};
  ASSERT_TRUE(PeekMessage(&msg, viewer_, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>(VK_F5));
  EXPECT_FALSE(PeekMessage(&msg, viewer_, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
}

// Entries a line and a half high in a list of ten lines: the top entry is often cut. After any
// key, scroll or press the current entry is shown whole, and what the list shows is what a full
// repaint shows.
TEST_F(IndexList, TallEntriesKeepTheCurrentEntryWholeAndThePicturesRight) {
  OpenField(200, 8, 5, 15);
  MakeList(2, 10);
  std::mt19937 random(77);
  const int keys[] = {VK_DOWN, VK_DOWN, VK_DOWN, VK_UP, VK_NEXT, VK_PRIOR, VK_END, VK_HOME};
  RECT inner{};
  KsIndex_InnerRect(List(), &inner);
  bool cut_seen = false;
  for (int event = 0; event < 160; ++event) {
    const int kind = static_cast<int>(random() % 10);
    std::string what;
    if (kind < 7) {
      const int k = keys[random() % 8];
      Key(k);
      what = "key " + std::to_string(k);
    } else if (kind == 7) {
      const int p = static_cast<int>(random() % (List()->scrollMax + 1));
      Scroll(SB_THUMBPOSITION, p);
      what = "thumb " + std::to_string(p);
    } else {
      const int y = 3 + static_cast<int>(random() % (10 * kRow - 2));
      SendMessage(list_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, y));
      SendMessage(list_, WM_LBUTTONUP, 0, MAKELPARAM(20, y));
      what = "press at " + std::to_string(y);
    }
    KsIndexList* list = List();
    RECT box{};
    ASSERT_EQ(KsIndex_EntryRect(list, list->currentEntry, &box), 0) << event << ": " << what;
    ASSERT_LE(list->topOffset, 0);
    ASSERT_GT(list->topOffset, -24);
    cut_seen = cut_seen || list->topOffset < 0;
    if (event % 8 == 0) {
      UpdateWindow(list_);
      EXPECT_EQ(ShownDiffersFromFullRepaint(), 0) << event << ": " << what;
    }
  }
  EXPECT_TRUE(cut_seen);
  // End shows the last entry whole at the bottom, the top entry cut.
  Key(VK_END);
  RECT box{};
  EXPECT_EQ(KsIndex_EntryRect(List(), entries_.back(), &box), 0);
  EXPECT_EQ(box.bottom, inner.bottom);
  EXPECT_LT(List()->topOffset, 0);
}

// Painting: a line move scrolls the pixels and repaints what moved in, which must show what a
// full repaint from the new top shows.
TEST_F(IndexList, LineMovesShowWhatAFullRepaintShows) {
  OpenField(100);
  for (std::uint32_t mode : {0u, 2u}) {
    SCOPED_TRACE(mode);
    MakeList(mode, 10);
    Press(2);
    UpdateWindow(list_);
    for (int key : {VK_END, VK_HOME, VK_DOWN, VK_DOWN, VK_NEXT, VK_DOWN, VK_UP, VK_UP, VK_UP}) {
      Key(key);
      UpdateWindow(list_);
      EXPECT_EQ(ShownDiffersFromFullRepaint(), 0) << "after key " << key;
    }
  }
}

TEST_F(IndexList, MarkedRowsArePaintedHighlighted) {
  OpenField(30);
  MakeList(0, 10);
  Press(3);
  UpdateWindow(list_);
  HDC dc = GetDC(list_);
  // Right of any text: the row's background.
  EXPECT_EQ(GetPixel(dc, 250, 2 + 3 * kRow + 3), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 250, 2 + 4 * kRow + 3), RGB(255, 255, 255));
  ReleaseDC(list_, dc);
}

// Mode 2's focus rectangle is drawn inverted: losing the focus takes it away, gaining it brings
// it back, over the current entry's painted box.
TEST_F(IndexList, FocusRectangleFollowsTheFocus) {
  OpenField(30);
  MakeList(2, 10);
  Key(VK_DOWN);
  UpdateWindow(list_);
  const auto dotted = [&] {
    HDC dc = GetDC(list_);
    int n = 0;
    const int y = 2 + kRow + 1;  // the focus rectangle's top line on the second row
    for (int x = 10; x < 200; ++x) n += GetPixel(dc, x, y) != RGB(0, 0, 0);
    ReleaseDC(list_, dc);
    return n;
  };
  EXPECT_GT(dotted(), 0);
  SetFocus(viewer_);
  EXPECT_EQ(dotted(), 0);
  SetFocus(list_);
  EXPECT_GT(dotted(), 0);
}

TEST_F(IndexList, EmptyOrBackwardFieldsShowAnEmptyList) {
  AdbDatabase db;
  AdbWriteField field;
  field.kind = 4;
  db.fields = {field};
  db.range_field = -1;
  OpenDb(db);
  MakeList(2, 10);
  ASSERT_NE(list_, nullptr);
  EXPECT_EQ(List()->topEntry, -1);
  EXPECT_EQ(GetWindowLong(list_, GWL_STYLE) & WS_VSCROLL, 0);
  for (int key : {VK_NEXT, VK_END, VK_DOWN, VK_HOME, VK_SPACE, VK_SELECT}) Key(key);
  Press(1);
  EXPECT_EQ(SendMessage(list_, kKsMsgGoToEntry, 1, 5), 1);
  UpdateWindow(list_);
  EXPECT_TRUE(Marks(2).empty());
}

TEST_F(IndexList, EntriesWithoutATemplateAreEmptyRowsAndTheWalkGoesOn) {
  AdbDatabase db;
  AdbWriteField field;
  field.kind = 4;
  for (int i = 0; i < 30; ++i)
    field.entries.push_back({"K" + std::to_string(100 + i), "", -1, -1, 0, 0, {}});
  db.fields = {field};
  db.range_field = -1;
  OpenDb(db);
  MakeList(2, 10);
  RECT box{};
  const std::int32_t tenth = KsDb_Seek(viewer_, record_.db, 0, 9, kAdbSeekAtOrAfter, kAdbAnyGroup);
  EXPECT_EQ(KsIndex_EntryRect(List(), tenth, &box), 0);
  EXPECT_EQ(box.top, 2 + 9 * kRow);
  Key(VK_END);
  UpdateWindow(list_);
  EXPECT_EQ(List()->currentEntry, AdbIndex_LastEntry(record_.db, 0));
  EXPECT_TRUE(boxes_.empty());  // no Retry offered for entries the engine cannot lay out
}

// The CD's index file is cut short under a running list: the read fails, the user is offered
// Retry and cancels, and the key unwinds to the list's frame with the list as it was.
TEST_F(IndexList, AFailedReadEndsTheMessageAndKeepsTheList) {
  OpenField(3000);
  MakeList(0, 10);
  Key(VK_NEXT);
  const std::int32_t top = List()->topEntry;
  const std::string field = std::string(scratch_ / ("cd" + std::to_string(cds_))) + "/FIELD000.IDX";
  ASSERT_EQ(::truncate(field.c_str(), 64), 0);
  boxes_.clear();
  EXPECT_EQ(SendMessage(list_, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 9000), 0), 0);
  ASSERT_FALSE(boxes_.empty());
  EXPECT_TRUE(IsWindow(list_));
  EXPECT_EQ(ErrorGet(), 0);
  const std::int32_t reached = List()->topEntry;
  EXPECT_GE(reached, top);
  EXPECT_LE(reached, List()->topLimit);
  // The viewer now takes its CD for missing: keys are dropped until it is back.
  EXPECT_EQ(SendMessage(list_, WM_KEYDOWN, VK_END, 0), 0);
  EXPECT_EQ(List()->topEntry, reached);
}

TEST_F(IndexList, PositionsAreSavedOnDestroyAndRestored) {
  OpenField(100);
  MakeList(2, 10);
  Key(VK_NEXT);
  Key(VK_DOWN);
  const std::int32_t top = List()->topEntry, current = List()->currentEntry;
  DestroyWindow(list_);
  list_ = nullptr;
  EXPECT_EQ(record_.indirectPos, top);
  EXPECT_EQ(record_.indirectPos2, current);
  MakeList(2, 10);
  EXPECT_EQ(List()->topEntry, top);
  EXPECT_EQ(List()->currentEntry, current);
  DestroyWindow(list_);
  list_ = nullptr;
  record_.indexPos = entries_[42] + 1;  // a saved number in a gap: the next entry
  MakeList(0, 10);
  EXPECT_EQ(List()->topEntry, entries_[43]);
}

TEST_F(IndexList, TipsOverMarkedEntriesOnly) {
  OpenField(30);
  MakeList(2, 10);
  KsIndexList* list = List();
  list->checkWidth = 12;
  Key(VK_DOWN);
  Key(' ');
  POINT at{20, 2 + kRow + 4};
  ClientToScreen(list_, &at);
  KsTipRequest request{0, at.x, at.y, 0, 0, 0, 0};
  EXPECT_EQ(SendMessage(list_, kKsMsgTipHitTest, 0, reinterpret_cast<LPARAM>(&request)), 1);
  EXPECT_EQ(request.tipId, kKsTipChecked);
  EXPECT_EQ(request.right - request.left, 12);
  request.y += 2 * kRow;  // an unmarked entry that is no hit
  EXPECT_EQ(SendMessage(list_, kKsMsgTipHitTest, 0, reinterpret_cast<LPARAM>(&request)), 0);
}

TEST_F(IndexList, SelectAllStopsAtAFullSet) {
  OpenField(40);
  MakeList(0, 10);
  record_.markSets[0].limit = 25;
  SendMessage(list_, kKsMsgMarkAll, 0, 0);
  EXPECT_EQ(Marks(0).size(), 25u);
  EXPECT_EQ(Marks(0).back(), entries_[24]);
  EXPECT_EQ(boxes_.size(), 1u);
}

// Search results: "N000001*" finds entries 10 to 19. Check all hits adds them to the marks already
// made, stops with warning 7002 at a full set keeping those added, and a hit that is not marked
// has the hit tip over the hit column.
TEST_F(IndexList, CheckAllHitsAndTheHitTip) {
  OpenField(200);
  ASSERT_EQ(AdbIndex_BeginQuery(record_.db), kAdbOk);
  ASSERT_EQ(AdbIndex_RunQuery(record_.db, "N000001*", 0, nullptr, 0, 1), kAdbOk);
  std::int32_t start = -1;
  ASSERT_EQ(AdbIndex_RunFieldQuery(record_.db, 0, &start), kAdbOk);
  ASSERT_EQ(start, entries_[10]);
  MakeList(2, 10);
  record_.flags |= kKsFlagHitMode;
  record_.curTab = 1;  // not the index tab
  KsIndexList* list = List();
  list->checkWidth = 12;
  list->hitWidth = 9;
  KsIdSet_Toggle(&record_.markSets[2], static_cast<std::uint32_t>(entries_[3]));
  record_.markSets[2].limit = 6;
  SendMessage(list_, kKsMsgMarkAll, 0, 0);
  std::vector<std::int32_t> want{entries_[3]};
  for (int i = 10; i < 15; ++i) want.push_back(entries_[i]);
  EXPECT_EQ(Marks(2), want);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].text.find("search result"), std::string::npos);
  record_.markSets[2].limit = kKsMarkSetLimit;
  SendMessage(list_, kKsMsgMarkAll, 0, 0);
  EXPECT_EQ(Marks(2).size(), 11u);
  KsIdSet_Clear(&record_.markSets[2]);
  Key(VK_NEXT);
  POINT at{20, 2 + 2 * kRow + 4};  // row 2 is entry 12
  ClientToScreen(list_, &at);
  KsTipRequest request{0, at.x, at.y, 0, 0, 0, 0};
  ASSERT_EQ(SendMessage(list_, kKsMsgTipHitTest, 0, reinterpret_cast<LPARAM>(&request)), 1);
  EXPECT_EQ(request.tipId, kKsTipHit);
  EXPECT_EQ(request.right - request.left, 9);
  POINT origin{0, 0};
  ClientToScreen(list_, &origin);
  EXPECT_EQ(request.left - origin.x, 2 + 12);
  record_.flags &= ~kKsFlagHitMode;
  EXPECT_EQ(SendMessage(list_, kKsMsgTipHitTest, 0, reinterpret_cast<LPARAM>(&request)), 0);
}

// ---- A model of the list ----

// What the user sees of a list of rows of one height on a field, by index into the entries: the
// top entry, the current entry and the marks, after each event.
struct ListModel {
  int count;  // entries
  int rows;   // rows on screen
  std::uint32_t mode;
  int top = 0;
  int current = 0;
  std::set<int> marks;
  int limit() const { return std::max(0, count - rows); }
  int last_row() const { return std::min(top + rows - 1, count - 1); }

  void key(int k) {
    const int old_top = top;
    switch (k) {
      case VK_PRIOR:
        if (top > 0) {
          if (top - rows <= 0) {
            top = current = 0;
          } else {
            top -= rows;
            if (mode == 2) current = top + (current - old_top);
          }
        } else {
          current = 0;
        }
        break;
      case VK_NEXT:
        if (top < limit()) {
          top = std::min(top + rows, limit());
          if (mode == 2) current = std::min(top + (current - old_top), count - 1);
        }
        break;
      case VK_END:
        top = limit();
        if (mode == 2) current = count - 1;
        break;
      case VK_HOME:
        top = current = 0;
        break;
      case VK_UP:
        if (current > 0) {
          --current;
          if (current < top) top = current;
        }
        break;
      case VK_DOWN:
        if (mode != 2) current = last_row();
        if (current < count - 1) {
          ++current;
          if (current > last_row()) ++top;
        }
        break;
      default:
        return;
    }
    if (mode != 2) current = top;
  }
  void thumb(int index) {
    top = current = std::min(index, limit());
    if (mode == 2 && top == limit()) current = count - 1;
  }
  void press(int row) {
    const int e = std::min(top + row, count - 1);
    if (mode == 2) {
      current = e;
    } else {
      marks = {e};
    }
  }
  void drag(int from, int to) {
    const int a = std::min(top + from, count - 1), b = std::min(top + to, count - 1);
    marks.clear();
    for (int i = std::min(a, b); i <= std::max(a, b); ++i) marks.insert(i);
  }
  void toggle() {
    if (!marks.erase(current)) marks.insert(current);
  }
  void go_to(int e) {
    // The record tab of style 3 (mode 1 here) always puts the entry on top.
    if (mode != 1 && e >= top && e <= last_row()) {
      current = e;
    } else if (e < limit()) {
      top = current = e;
    } else {
      top = limit();
      current = e;
    }
  }
};

TEST_F(IndexList, RandomEventsFollowAModel) {
  OpenField(400, 16, 7);
  std::mt19937 random(1820);
  for (std::uint32_t mode : {0u, 1u, 2u}) {
    SCOPED_TRACE(testing::Message() << "mode " << mode);
    for (KsIdSet& set : record_.markSets) KsIdSet_Clear(&set);
    Forget();
    MakeList(mode, 12);
    SetFocus(list_);
    ListModel model{static_cast<int>(entries_.size()), 12, mode, 0, 0, {}};
    const int keys[] = {VK_PRIOR, VK_NEXT, VK_END, VK_HOME, VK_UP, VK_DOWN};
    const int scrolls[] = {SB_LINEUP, SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN, SB_TOP, SB_BOTTOM};
    const int scroll_keys[] = {VK_UP, VK_DOWN, VK_PRIOR, VK_NEXT, VK_HOME, VK_END};
    for (int event = 0; event < 600; ++event) {
      const int kind = static_cast<int>(random() % 7);
      std::string what;
      if (kind == 0 || kind == 1) {
        const int k = keys[random() % 6];
        Key(k);
        model.key(k);
        what = "key " + std::to_string(k);
      } else if (kind == 2) {
        const int s = static_cast<int>(random() % 6);
        Scroll(scrolls[s]);
        model.key(scroll_keys[s]);
        what = "scroll " + std::to_string(scrolls[s]);
      } else if (kind == 3) {
        const std::int32_t p = static_cast<std::int32_t>(random() % (List()->scrollMax + 1));
        Scroll(SB_THUMBPOSITION, p);
        const std::int32_t n = KsIndex_NumberOfThumb(p, List()->topLimit, List()->scrollMax);
        model.thumb(static_cast<int>(std::lower_bound(entries_.begin(), entries_.end(), n) -
                                     entries_.begin()));
        what = "thumb " + std::to_string(p);
      } else if (kind == 4) {
        const int row = static_cast<int>(random() % 12);
        if (mode != 2 && random() % 2) {
          const int to = static_cast<int>(random() % 12);
          SendMessage(list_, WM_LBUTTONDOWN, MK_LBUTTON, RowPoint(row));
          SendMessage(list_, WM_MOUSEMOVE, MK_LBUTTON, RowPoint(to));
          SendMessage(list_, WM_LBUTTONUP, 0, RowPoint(to));
          model.drag(row, to);
          what = "drag " + std::to_string(row) + " to " + std::to_string(to);
        } else {
          Press(row);
          model.press(row);
          what = "press " + std::to_string(row);
        }
      } else if (kind == 5) {
        Key(mode == 2 && random() % 2 ? ' ' : VK_SELECT);
        model.toggle();
        what = "toggle";
      } else {
        const int e = static_cast<int>(random() % entries_.size());
        SendMessage(list_, kKsMsgGoToEntry, 1, entries_[e]);
        model.go_to(e);
        what = "go to " + std::to_string(e);
      }
      KsIndexList* list = List();
      ASSERT_EQ(IndexOf(list->topEntry), model.top) << "event " << event << ": " << what;
      ASSERT_EQ(IndexOf(list->currentEntry), model.current) << "event " << event << ": " << what;
      std::vector<std::int32_t> want;
      for (int i : model.marks) want.push_back(entries_[i]);
      ASSERT_EQ(Marks(mode), want) << "event " << event << ": " << what;
      ASSERT_EQ(Thumb(), KsIndex_ThumbOfTop(list->topEntry, list->topLimit, list->scrollMax));
    }
  }
}

}  // namespace
