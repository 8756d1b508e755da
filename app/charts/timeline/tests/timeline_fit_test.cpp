// The timeline split into pages, against a double of the timeline's layout: events of set sizes
// stacked down an entry, and settings the shrink steps change.
#include "app/charts/timeline/timeline_fit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wrapper/error.h"

namespace {

// Events stacked down the page, each `event_height` high at the current font, as wide as
// `width`; a font point less makes each event a tenth lower.
class StackedEvents : public TimelineServices {
 public:
  void Layout(TimelineView* view, int* next_event, int limit, std::uint16_t entry) override {
    layouts.push_back(limit);
    TimelineEntry& e = view->entries[entry];
    const int left = view->total_events - *next_event;
    const int count = limit == kTimelineNoLimit ? left : std::min(limit, left);
    if (count <= 0) {
      e.first_event = e.last_event = 0;
      e.height = 0;
      return;
    }
    e.first_event = static_cast<std::uint32_t>(*next_event + 1);
    e.last_event = static_cast<std::uint32_t>(*next_event + count);
    e.width = width;
    e.height = count * EventHeight();
    *next_event += count;
  }
  std::int32_t EventHeight() const { return event_height - (12 - font) * event_height / 10; }
  std::uint32_t Scale() override { return scale; }
  void SetScale(std::uint32_t s) override {
    steps.push_back("scale " + std::to_string(s));
    scale = s;
  }
  int ItemCount() override { return items; }
  void DeleteLastItem() override {
    steps.push_back("item " + std::to_string(items));
    --items;
  }
  int FontPoints() override { return font; }
  void SetFontPoints(int points) override {
    steps.push_back("font " + std::to_string(points));
    font = points;
  }
  void SetExtentPages(std::uint16_t p) override { pages = p; }

  std::int32_t width = 1000;
  std::int32_t event_height = 1000;
  std::uint32_t scale = 0;
  int items = 1;
  int font = 12;
  std::uint16_t pages = 0;
  std::vector<int> layouts;
  std::vector<std::string> steps;
};

class TimelineFitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view_.services = &events_;
    view_.page_width = 10000;
    view_.page_height = 7000;  // seven events of 1000 at 12 points
    Timeline_NewEntry(&view_);
  }
  void TearDown() override { ErrorClear(); }
  // Fits until the timeline is placed or given up, as the timeline's layout would: laid out
  // again after every shrink.
  int FitAll() {
    for (;;) {
      while (view_.entry_count > 1) Timeline_RemoveEntry(&view_, view_.entry_count);
      Timeline_ClearEntry(&view_, 1);
      int next = 0;
      const int result = Timeline_FitPages(&view_, &next, 1);
      if (result != kTimelineLayOutAgain) return result;
    }
  }
  std::vector<std::pair<int, int>> Entries() const {
    std::vector<std::pair<int, int>> out;
    for (std::uint16_t e = 1; e <= view_.entry_count; ++e) {
      out.emplace_back(view_.entries[e].first_event, view_.entries[e].last_event);
    }
    return out;
  }
  TimelineView view_;
  StackedEvents events_;
};

TEST_F(TimelineFitTest, EachEntryTakesTheEventsThatFitOnePage) {
  struct Case {
    const char* what;
    int events;
    std::vector<std::pair<int, int>> entries;
  } cases[] = {
      {"all on one page", 5, {{1, 5}}},
      {"exactly one page", 7, {{1, 7}}},
      {"twelve events, seven a page", 12, {{1, 7}, {8, 12}}},
      {"three pages", 20, {{1, 7}, {8, 14}, {15, 20}}},
  };
  for (const Case& c : cases) {
    events_ = StackedEvents{};
    view_.total_events = c.events;
    EXPECT_EQ(FitAll(), kTimelineFitted) << c.what;
    EXPECT_EQ(Entries(), c.entries) << c.what;
    EXPECT_EQ(events_.pages, c.entries.size()) << c.what;
    EXPECT_FALSE(view_.nesting) << c.what;
  }
}

TEST_F(TimelineFitTest, TheLimitGrowsByFiveThenFallsByOne) {
  view_.total_events = 12;
  int next = 0;
  int done = 1;
  ASSERT_TRUE(Timeline_FitEntry(&view_, &next, 1, &done));
  EXPECT_EQ(done, 0);
  EXPECT_EQ(next, 7);
  // All, then 5 and 10, then back to 9, 8 and 7.
  EXPECT_EQ(events_.layouts, (std::vector<int>{kTimelineNoLimit, 5, 10, 9, 8, 7}));
  events_.layouts.clear();
  const std::uint16_t second = Timeline_NewEntry(&view_);
  ASSERT_TRUE(Timeline_FitEntry(&view_, &next, second, &done));
  EXPECT_EQ(done, 1);
  EXPECT_EQ(next, 12);
  EXPECT_EQ(events_.layouts, (std::vector<int>{kTimelineNoLimit}));
}

TEST_F(TimelineFitTest, AnEventTallerThanAPageShrinksTheTimelineStepByStepThenGivesUp) {
  view_.total_events = 3;
  events_.items = 3;
  events_.font = 9;
  events_.event_height = 100000;  // never fits, whatever the font
  EXPECT_EQ(FitAll(), kTimelineCannotFit);
  EXPECT_EQ(events_.steps, (std::vector<std::string>{"scale 1", "scale 2", "item 3", "item 2",
                                                     "font 8", "font 7", "font 6"}));
  EXPECT_EQ(events_.font, 6);
  EXPECT_FALSE(view_.nesting);
}

TEST_F(TimelineFitTest, ShrinkingTheFontLetsAnEventFit) {
  view_.total_events = 2;
  events_.scale = 2;
  events_.event_height = 7500;  // 12 points: over a page; 11 points: 6750
  EXPECT_EQ(FitAll(), kTimelineFitted);
  EXPECT_EQ(events_.steps, (std::vector<std::string>{"font 11"}));
  EXPECT_EQ(Entries(), (std::vector<std::pair<int, int>>{{1, 1}, {2, 2}}));
}

TEST_F(TimelineFitTest, EntriesAreRemovedFromAContinuingEntryOnAndClearedInPlace) {
  for (int i = 0; i < 3; ++i) Timeline_NewEntry(&view_);
  view_.entries[3].flags = kTimelineContinues;
  view_.entries[2].first_event = 4;
  view_.entries[2].last_event = 9;
  EXPECT_FALSE(Timeline_RemoveFrom(&view_, 2));  // entry 2 does not continue
  EXPECT_FALSE(Timeline_RemoveFrom(&view_, 9));  // no such entry
  EXPECT_EQ(view_.entry_count, 4);
  EXPECT_TRUE(Timeline_RemoveFrom(&view_, 3));
  EXPECT_EQ(view_.entry_count, 2);
  Timeline_ClearEntry(&view_, 2);
  EXPECT_EQ(view_.entries[2].first_event, 0u);
  EXPECT_EQ(view_.entries[2].last_event, 0u);
}

}  // namespace
