// The timeline as a book item, paginated against the real layout: every entry fills one page with
// the rows after the previous entry's, and a row that fits no page shrinks the timeline step by
// step (scale, items, font) until nothing is left to shrink.
#include "app/charts/timeline/timeline_fit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/charts/timeline/tests/support/timeline_fixture.h"
#include "app/names/style_access.h"
#include "platform/win/gdi_types.h"

namespace {

class TimelineFitTest : public TimelineTest {
 protected:
  void SetUp() override {
    TimelineTest::SetUp();
    tl_.head.bookItem = 1;
    Set(kStyleKeyShowEvents, 0);
    Set(kStyleKeyTimelineScale, 0);
  }
  // The rebuild of a book item: the entries made again, the whole timeline laid out from row 0.
  int BookLayout() {
    Timeline_RemoveFrom(&tl_, 1);
    tl_.current_entry = Timeline_NewEntry(&tl_);
    std::uint32_t start = 0;
    return Timeline_Layout(&tl_, &start, kTimelineNoLimit, 1);
  }
  // Seventy people born a year apart, each living fifty years: more than one page holds.
  std::vector<std::uint32_t> SeventyPeople() {
    std::vector<std::uint32_t> people;
    for (int i = 0; i < 70; ++i) {
      const std::string name = "Person " + std::to_string(i);
      people.push_back(Add(name.c_str(), 1 + i % 2, DateSet(1800 + i, 1, 1, kDateExact),
                           DateSet(1850 + i, 1, 1, kDateExact)));
    }
    return people;
  }
  int FontPoints() {
    LOGFONT font{};
    Style_GetFont(file_, tl_.head.styleSet, 0, 0, kTimelineBoxFontKey, &font);
    return std::abs(static_cast<int>(font.lfHeight));
  }
};

TEST_F(TimelineFitTest, EveryEntryFillsOnePageWithTheNextRows) {
  UseGroup(SeventyPeople());
  ASSERT_EQ(BookLayout(), kTimelineFitted);
  ASSERT_EQ(tl_.row_count, 70u);
  EXPECT_EQ(tl_.head.pageMode, 1u);
  EXPECT_GT(tl_.head.bodyHeight, 0u);
  // The book sorts by birth, earliest first, whatever the view's own settings.
  EXPECT_EQ(Get(kStyleKeySortField), kTimelineByBirth);
  EXPECT_EQ(Get(kStyleKeySortDirection), 1u);
  ASSERT_GE(tl_.entry_count, 2);
  std::uint32_t next = 1;
  for (std::uint16_t n = 1; n <= tl_.entry_count; ++n) {
    SCOPED_TRACE(n);
    const TimelineEntry& e = tl_.entries[n];
    EXPECT_EQ(e.first_row, next);
    EXPECT_GE(e.last_row, e.first_row);
    EXPECT_EQ(Timeline_PagesAcross(&e, e.width), 1);
    EXPECT_EQ(Timeline_PagesDown(&e, e.height), 1);
    // Full: one row more would not have fitted (the last entry takes what is left).
    if (n < tl_.entry_count) {
      const TimelineRow& below = tl_.rows[e.last_row + 1];
      EXPECT_GT(e.height + below.bar_height + e.row_gap,
                static_cast<std::int32_t>(tl_.head.bodyHeight));
    }
    next = e.last_row + 1;
  }
  EXPECT_EQ(next, tl_.row_count + 1);
  EXPECT_EQ(tl_.quiet, 0u);
  // Entries go from n on, and only entries in use.
  const std::uint16_t count = tl_.entry_count;
  EXPECT_TRUE(Timeline_RemoveFrom(&tl_, 2));
  EXPECT_EQ(tl_.entry_count, 1);
  EXPECT_FALSE(Timeline_RemoveFrom(&tl_, count));
}

// A page is fitted by growing its rows five at a time, so no row far past the page is measured:
// fitting each page by first laying out every row still to place cost the square of the rows
// (minutes for a book's timeline of 10,000 people).
TEST_F(TimelineFitTest, FittingAPageMeasuresNoRowFarPastIt) {
  UseGroup(SeventyPeople());
  Timeline_RemoveFrom(&tl_, 1);
  tl_.current_entry = Timeline_NewEntry(&tl_);
  // The pagination's own layouts, as Timeline_FitPages runs them.
  tl_.quiet = 1;
  std::uint32_t start = 0;
  int done = 1;
  ASSERT_TRUE(Timeline_FitEntry(&tl_, &start, 1, &done));
  tl_.quiet = 0;
  EXPECT_EQ(done, 0);
  const TimelineEntry& e = tl_.entries[1];
  ASSERT_EQ(e.first_row, 1u);
  ASSERT_LT(e.last_row + 5, tl_.row_count);
  EXPECT_EQ(start, e.last_row);
  for (std::uint32_t r = e.last_row + 6; r <= tl_.row_count; ++r) {
    EXPECT_EQ(tl_.rows[r].label_width, 0) << "row " << r << " was measured";
  }
}

TEST_F(TimelineFitTest, ARowWiderThanAPageShrinksScaleThenItemsThenFont) {
  // Nine hundred exact years fit no page at any scale.
  UseGroup({Add("Long Life", kSexMale, DateSet(1000, 1, 1, kDateExact),
                DateSet(1900, 1, 1, kDateExact))});
  Set(StyleKey_Make(0, 1), IND_NAME);
  Set(StyleKey_Make(0, 2), IND_DATE_0);
  Set(StyleKey_Make(0, 3), IND_DATE_1);
  Set(StyleKey_Make(0, 4), 0);
  std::vector<std::string> steps;
  int result = kTimelineLayOutAgain;
  for (int guard = 0; guard < 20 && result == kTimelineLayOutAgain; ++guard) {
    result = BookLayout();
    if (result != kTimelineLayOutAgain) break;
    steps.push_back("scale " + std::to_string(Get(kStyleKeyTimelineScale)) + " items " +
                    std::to_string(Get(StyleKey_Make(0, 3)) != 0   ? 3
                                   : Get(StyleKey_Make(0, 2)) != 0 ? 2
                                                                   : 1) +
                    " font " + std::to_string(FontPoints()));
  }
  EXPECT_EQ(result, kTimelineCannotFit);
  const std::vector<std::string> expected = {"scale 1 items 3 font 10", "scale 2 items 3 font 10",
                                             "scale 2 items 2 font 10", "scale 2 items 1 font 10",
                                             "scale 2 items 1 font 9",  "scale 2 items 1 font 8",
                                             "scale 2 items 1 font 7",  "scale 2 items 1 font 6"};
  EXPECT_EQ(steps, expected);
  EXPECT_EQ(tl_.quiet, 0u);
}

TEST_F(TimelineFitTest, AReadOnlyFileIsNotShrunk) {
  UseGroup({Add("Long Life", kSexMale, DateSet(1000, 1, 1, kDateExact),
                DateSet(1900, 1, 1, kDateExact))});
  ReopenReadOnly();
  tl_.head.bookItem = 1;
  EXPECT_EQ(BookLayout(), kTimelineCannotFit);
  EXPECT_EQ(Get(kStyleKeyTimelineScale), 0u);
}

}  // namespace
