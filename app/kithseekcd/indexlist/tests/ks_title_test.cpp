// The title control: cells placed by x with the reuse of a nearby cell, the W nudge, the centred
// single cell, the bounds of the record, repaints of a text that did not change, the caption.
#include "app/kithseekcd/indexlist/ks_title.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/kithseekcd/indexlist/tests/index_fixture.h"
#include "platform/win/font.h"
#include "platform/win/text.h"

namespace {

class TitleTest : public IndexListTest {
 protected:
  // A title control at (20, 300) in the viewer, 400 wide and 20 high, black text.
  HWND MakeTitle(int multi) {
    KsTitleCtl* record = KsTitle_NewRecord(viewer_);
    record->colours[2] = 29998;
    title_ = KsTitle_Create(record, 20, 300, 420, 320, multi);
    return title_;
  }
  void Set(int cell, const char* text, int x, int update = 1) {
    HDC dc = GetDC(title_);
    KsTitle_SetCell(dc, title_, cell, text, x, nullptr, update);
    ReleaseDC(title_, dc);
  }
  bool Pending(HWND window) const {
    RECT r{};
    return GetUpdateRect(window, &r, FALSE) != 0;
  }
  // The leftmost and rightmost inked columns of the control's row band, in control coordinates.
  std::pair<int, int> InkedColumns() {
    HDC dc = GetDC(viewer_);
    int first = -1, last = -1;
    for (int x = 20; x < 420; ++x) {
      for (int y = 300; y < 320; ++y) {
        if (GetPixel(dc, x, y) != RGB(255, 255, 255)) {
          if (first < 0) first = x - 20;
          last = x - 20;
          break;
        }
      }
    }
    ReleaseDC(viewer_, dc);
    return {first, last};
  }
  HWND title_ = nullptr;
};

TEST_F(TitleTest, SameTextTwiceRepaintsNothing) {
  MakeTitle(1);
  Set(0, "Surname", 10);
  ASSERT_FALSE(Pending(title_));
  Set(0, "Surname", 10, 0);
  EXPECT_FALSE(Pending(title_));
  EXPECT_FALSE(Pending(viewer_));
  Set(0, "Given", 10, 0);
  EXPECT_TRUE(Pending(title_));
  EXPECT_TRUE(Pending(viewer_));
}

TEST_F(TitleTest, CellPlacementAndReuse) {
  struct Case {
    const char* what;
    int cell;
    int x;
    int want_cell;   // the cell that takes the text, -1 none
    int want_count;  // cells in use afterwards
  } const cases[] = {
      {"cell 3 at 104 reuses cell 1 at 100", 3, 104, 1, 2},
      {"cell 3 at 95 reuses cell 1 at 100", 3, 95, 1, 2},
      {"cell 3 at 106 is a cell of its own", 3, 106, 3, 4},
      {"cell 2 at 12 reuses cell 0 at 10", 2, 12, 0, 2},
      {"cell 10 far from any is dropped", 10, 300, -1, 2},
      {"cell 12 at 101 reuses cell 1", 12, 101, 1, 2},
      {"a negative cell is dropped", -1, 300, -1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (title_ != nullptr) DestroyWindow(title_);
    MakeTitle(1);
    Set(0, "First", 10);
    Set(1, "Second", 100);
    Set(c.cell, "New", c.x);
    const KsTitleCtl* t = KsTitle_Record(title_);
    EXPECT_EQ(t->cellCount, c.want_count);
    for (int i = 0; i < kKsTitleCells; ++i) {
      if (i == c.want_cell) {
        EXPECT_STREQ(t->cellText[i], "New");
        EXPECT_EQ(t->cellRect[i].left, c.x);
      } else {
        EXPECT_STRNE(t->cellText[i], "New") << i;
      }
    }
  }
}

TEST_F(TitleTest, LongTextIsCutAtTheCellAndNothingBeyondIsWritten) {
  MakeTitle(1);
  KsTitleCtl* t = KsTitle_Record(title_);
  const HFONT sentinel = reinterpret_cast<HFONT>(static_cast<std::intptr_t>(0x5A5A));
  t->cellFont[0] = sentinel;
  const std::string text(600, 'x');
  Set(kKsTitleCells - 1, text.c_str(), 10);
  EXPECT_EQ(std::strlen(t->cellText[kKsTitleCells - 1]), 255u);
  EXPECT_EQ(t->cellFont[0], sentinel);  // the field after the texts
  EXPECT_EQ(t->cellCount, kKsTitleCells);
}

TEST_F(TitleTest, TextBeginningWithWIsNudgedTwoPixels) {
  MakeTitle(1);
  HDC dc = GetDC(title_);
  SIZE size{};
  GetTextExtentPoint32(dc, "Wilson", 6, &size);
  ReleaseDC(title_, dc);
  Set(0, "Wilson", 40);
  EXPECT_EQ(KsTitle_Record(title_)->cellRect[0].right - 40, size.cx + 2);
  const int title_ink = InkedColumns().first;
  // The same text written plainly at x 40 on the viewer.
  DestroyWindow(title_);
  title_ = nullptr;
  Clear(RGB(255, 255, 255));
  dc = GetDC(viewer_);
  SetBkMode(dc, TRANSPARENT);
  TextOut(dc, 60, 300, "Wilson", 6);
  ReleaseDC(viewer_, dc);
  EXPECT_EQ(title_ink, InkedColumns().first + 2);
}

TEST_F(TitleTest, SingleCellCentresWhateverX) {
  MakeTitle(0);
  Set(4, "Page", 300);
  const KsTitleCtl* t = KsTitle_Record(title_);
  EXPECT_STREQ(t->cellText[0], "Page");
  const auto [first, last] = InkedColumns();
  ASSERT_GE(first, 0);
  EXPECT_NEAR((first + last) / 2.0, 200.0, 2.0);
}

TEST_F(TitleTest, ClearEmptiesEveryCell) {
  MakeTitle(1);
  Set(0, "First", 10);
  Set(1, "Second", 100);
  ASSERT_GT(Inked(RECT{20, 300, 420, 320}, RGB(255, 255, 255)), 0);
  KsTitle_Clear(title_);
  EXPECT_FALSE(Pending(title_));
  EXPECT_EQ(KsTitle_Record(title_)->cellCount, 0);
  EXPECT_STREQ(KsTitle_Record(title_)->cellText[1], "");
}

TEST_F(TitleTest, EntryCaptionByTheDatedEntryItem) {
  OpenField(3, 8, 5, 10, {{148, 2, 1, ""}});
  char caption[kKsEntryTextSize] = {};
  KsIndex_EntryCaption(&record_, 0, entries_[2], caption);
  EXPECT_STREQ(caption, "Entry 3");
  OpenField(3);
  KsIndex_EntryCaption(&record_, 0, entries_[2], caption);
  EXPECT_STREQ(caption, "Page");
}

// On the record tab of style 3 (a mode-1 list) a move puts the current entry's caption into the
// single cell below the list.
TEST_F(TitleTest, NavigationWritesTheEntryCaptionBelowARecordList) {
  OpenField(60, 8, 5, 10, {{148, 2, 1, ""}});
  MakeList(1, 10);
  MakeTitle(0);
  List()->titleHwnd = title_;
  Key(VK_NEXT);
  EXPECT_STREQ(KsTitle_Record(title_)->cellText[0], "Entry 11");
  EXPECT_FALSE(Pending(title_));  // painted at once
  EXPECT_GT(Inked(RECT{20, 300, 420, 320}, RGB(255, 255, 255)), 0);
  // A line move paints the list at once; the caption follows with the next paint.
  Key(VK_DOWN);
  EXPECT_STREQ(KsTitle_Record(title_)->cellText[0], "Entry 12");
}

}  // namespace
