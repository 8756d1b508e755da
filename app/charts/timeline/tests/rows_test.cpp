// The timeline's rows over crafted families: the years and estimate marks each individual gets,
// who is left out and counted, the order by birth and by name (a wife under her husband's
// surname), events at the bottom and in the body, and when the rows are built again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/charts/timeline/tests/support/timeline_fixture.h"
#include "app/names/style_access.h"
#include "app/records/ind_group.h"
#include "wrapper/date_compare.h"

namespace {

// Starts each test sorted by birth, earliest first, with events off, so that the rows hold
// individuals alone until a test asks for events.
class TimelineRowsTest : public TimelineTest {
 protected:
  void SetUp() override {
    TimelineTest::SetUp();
    Set(kStyleKeySortField, kTimelineByBirth);
    Set(kStyleKeySortDirection, 1);
    Set(kStyleKeyShowEvents, 0);
  }
  std::vector<std::uint32_t> Order() const {
    std::vector<std::uint32_t> ids;
    for (std::uint32_t r = 1; r <= tl_.row_count; ++r) {
      // Rows count from 1. An event's record is its place in the events table, from 0, and could
      // equal an individual's id; adding 100000 keeps the two apart, so the fourth event reads as
      // 100003.
      ids.push_back(tl_.rows[r].is_individual ? tl_.rows[r].record : 100000 + tl_.rows[r].record);
    }
    return ids;
  }
};

TEST_F(TimelineRowsTest, EachIndividualGetsItsYearsWithEstimatesMarked) {
  const std::uint16_t now = DateGetYear(DateSystem());
  // The latest year a bar may reach, the current year plus its last digit: 2026 gives 2032.
  const std::uint16_t reference = static_cast<std::uint16_t>(now + now % 10);
  // The limit of 120 years holds only where an end is estimated. 1800 to 1930 is exact at both
  // ends and keeps its 130 years, while about 1700 to 1850 is cut to 1700 + 120 = 1820, and the
  // cut marks the end estimated although the death date is exact. A death in 1890 before a birth
  // in 1900 gives way to 1901.
  const struct {
    const char* name;
    PackedDate birth;
    PackedDate death;
    bool has_row;
    std::uint16_t first;  // 0: not checked exactly
    std::uint16_t last;
    std::uint32_t first_estimated, last_estimated, open_end;
  } cases[] = {
      {"exact life", DateSet(1848, 3, 1, kDateExact), DateSet(1903, 5, 2, kDateExact), true, 1848,
       1903, 0, 0, 0},
      {"exact dates 130 years apart stay", DateSet(1800, 1, 1, kDateExact),
       DateSet(1930, 1, 1, kDateExact), true, 1800, 1930, 0, 0, 0},
      {"death before birth: one year, estimated", DateSet(1900, 1, 1, kDateExact),
       DateSet(1890, 1, 1, kDateExact), true, 1900, 1901, 0, 1, 0},
      {"about birth, estimated death over 120 cut", DateSet(1700, 0, 0, kDateAbout),
       DateSet(1850, 0, 0, kDateExact), true, 1700, 1820, 1, 1, 0},
      {"after death is estimated", DateSet(1801, 0, 0, kDateExact), DateSet(1860, 0, 0, kDateAfter),
       true, 1801, 1860, 0, 1, 0},
      {"a birth range takes its middle", DateRangeSet(1850, 1860, kDateYearRange), DateEmpty(),
       true, 1855, 0, 1, 1, 0},
      {"born lately, may be living: open end", DateSet(now - 20, 1, 1, kDateExact), DateEmpty(),
       true, static_cast<std::uint16_t>(now - 20), 0, 0, 1, 1},
  };
  std::vector<std::uint32_t> ids;
  for (const auto& c : cases) ids.push_back(Add(c.name, kSexMale, c.birth, c.death));
  UseGroup(ids);
  LayOut();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.name);
    const TimelineRow* row = RowOf(ids[i]);
    ASSERT_EQ(row != nullptr, c.has_row);
    if (c.first != 0) {
      EXPECT_EQ(row->first_year, c.first);
    }
    if (c.last != 0) {
      EXPECT_EQ(row->last_year, c.last);
    }
    EXPECT_EQ(row->first_estimated, c.first_estimated);
    EXPECT_EQ(row->last_estimated, c.last_estimated);
    EXPECT_EQ(row->open_end, c.open_end);
    EXPECT_GE(row->last_year, row->first_year);
    if (row->first_estimated || row->last_estimated) {
      EXPECT_LE(row->last_year, row->first_year + 120);
    }
    EXPECT_LE(row->last_year, reference);
  }
}

// With no death the end is a guess, at most 1850 + 120 = 1970. Unlike the person born twenty years
// ago in the table above, this one is too old to be still living, so the bar is closed.
TEST_F(TimelineRowsTest, AboutEighteenFiftyWithNoDeathEndsByNineteenSeventyEstimated) {
  const std::uint32_t id = Add("Old Timer", kSexMale, DateSet(1850, 0, 0, kDateAbout), DateEmpty());
  UseGroup({id});
  LayOut();
  const TimelineRow* row = RowOf(id);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->first_year, 1850);
  EXPECT_EQ(row->first_estimated, 1u);
  EXPECT_GT(row->last_year, 1850);
  EXPECT_LE(row->last_year, 1970);
  EXPECT_EQ(row->last_estimated, 1u);
  EXPECT_EQ(row->open_end, 0u);
}

TEST_F(TimelineRowsTest, IndividualsWithoutAYearAreCountedNotShown) {
  const std::uint32_t a = Add("No Dates", kSexMale, DateEmpty(), DateEmpty());
  const std::uint32_t b = Add("Also None", kSexFemale, DateEmpty(), DateEmpty());
  const std::uint32_t c = Add("Dated One", kSexMale, DateSet(1900, 1, 1, kDateExact), DateEmpty());
  UseGroup({a, b, c});
  LayOut();
  EXPECT_EQ(tl_.row_count, 1u);
  EXPECT_EQ(tl_.undated_count, 2);
  EXPECT_TRUE(tl_.first_undated == a || tl_.first_undated == b);
  // A group of nobody dated: no rows, an empty entry and no events.
  UseEvents("EVENT_NAME=War\nEVENT_STARTDATE=1900\nEVENT_STANDARDCATEGORIES=0x10\n");
  // Turned on with every category bit set, so that the missing event rows come from the group
  // having no dated individual and not from the settings.
  Set(kStyleKeyShowEvents, 1);
  Set(kStyleKeyEventMask, 0xFFFFFFFF);
  UseGroup({a, b});
  LayOut();
  EXPECT_EQ(tl_.row_count, 0u);
  EXPECT_EQ(tl_.entries[1].first_row, 0u);
  EXPECT_EQ(tl_.undated_count, 2);
}

// Adam Zed's 1921 falls between John's 1920 and Mary's 1922, and his surname sorts last. By name
// Mary Jones leads the two Smiths; with married names she sorts as a Smith and follows Ann and
// John. Field 0 gives name order too, not the order in which members were added.
TEST_F(TimelineRowsTest, OrderByBirthAndByNameWithMarriedNames) {
  // John 1920, Mary 1922 (John's wife), Ann 1950.
  const std::uint32_t zed = Add("Adam Zed", kSexMale, DateSet(1921, 0, 0, kDateAbout), DateEmpty());
  UseGroup({ann_, mary_, zed, john_});
  const struct {
    const char* name;
    std::uint32_t field, ascending, married;
    std::vector<std::uint32_t> order;
  } cases[] = {
      {"by birth", 8, 1, 0, {john_, zed, mary_, ann_}},
      {"by birth, latest first", 8, 0, 0, {ann_, mary_, zed, john_}},
      {"by name", 1, 1, 0, {mary_, ann_, john_, zed}},
      {"by name, married names", 1, 1, 1, {ann_, john_, mary_, zed}},
      {"unsorted: the group in name order", 0, 1, 0, {mary_, ann_, john_, zed}},
  };
  Set(StyleKey_Make(0, 1), IND_NAME);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Set(kStyleKeySortField, c.field);
    Set(kStyleKeySortDirection, c.ascending);
    Set(kStyleKeyMarriedNames + 1, c.married);
    LayOut();
    EXPECT_EQ(Order(), c.order);
  }
  char name[257];
  // Set on the record directly, so that Timeline_SortName is tried without another layout; rfind
  // from 0 matches only at the start of the name.
  tl_.married_names = 1;
  Timeline_SortName(&tl_, mary_, name, sizeof name);
  EXPECT_EQ(std::string(name).rfind("Smith", 0), 0u) << name;
}

TEST_F(TimelineRowsTest, EventsSitAtTheBottomOrAmongTheIndividuals) {
  UseEvents(
      "EVENT_NAME=Early war\nEVENT_STARTDATE=1921\nEVENT_ENDDATE=1925\n"
      "EVENT_STANDARDCATEGORIES=0x10\n"
      "EVENT_NAME=Far too early\nEVENT_STARTDATE=1500\nEVENT_STANDARDCATEGORIES=0x10\n"
      "EVENT_NAME=No year\nEVENT_STANDARDCATEGORIES=0x10\n"
      "EVENT_NAME=Backwards\nEVENT_STARTDATE=1940\nEVENT_ENDDATE=1930\n"
      "EVENT_STANDARDCATEGORIES=0x10\n");
  UseGroup({ann_, mary_, john_});
  Set(kStyleKeyShowEvents, 1);
  Set(kStyleKeyEventMask, 0xFFFFFFFF);
  Set(kStyleKeyEventsPlace, 1);  // at the bottom
  Set(kStyleKeySortDirection, 0);
  LayOut();
  // The direction holds for the events as well, 1940 before 1921. The event of 1500 and the one
  // without a year get no row but still take their numbers, so Backwards is 3 and Early war 0.
  EXPECT_EQ(Order(), (std::vector<std::uint32_t>{ann_, mary_, john_, 100003, 100000}));
  const TimelineRow& backwards = Row(4);
  EXPECT_EQ(backwards.first_year, 1940);
  EXPECT_EQ(backwards.last_year, 1940);
  Set(kStyleKeyEventsPlace, 0);  // in the body
  LayOut();
  EXPECT_EQ(Order(), (std::vector<std::uint32_t>{ann_, 100003, mary_, 100000, john_}));
}

TEST_F(TimelineRowsTest, RowsAreBuiltAgainForAnotherGroupOfTheSameSizeOrAnEdit) {
  const std::uint32_t other = Add("Other Person", kSexMale, DateSet(1700, 0, 0, kDateExact),
                                  DateSet(1760, 0, 0, kDateExact));
  const std::uint32_t first = UseGroup({john_, mary_});
  LayOut();
  ASSERT_NE(RowOf(john_), nullptr);
  // Two members again, so the row count cannot show that the group changed; the rows have to
  // follow which group is chosen.
  UseGroup({other, ann_});
  LayOut();
  EXPECT_EQ(RowOf(john_), nullptr);
  ASSERT_NE(RowOf(other), nullptr);
  Set(kStyleKeyGroup, first);
  LayOut();
  ASSERT_NE(RowOf(john_), nullptr);
  EXPECT_EQ(RowOf(john_)->first_year, 1920);
  // The same settings and file again keep the rows as they are; an edit of a date shows.
  tl_.rows[1].open_end = 7;
  // A rebuild would overwrite the 7. LayOut clears the entry's prepared flag, so the entry is laid
  // out again, yet the rows must be reused.
  LayOut();
  EXPECT_EQ(tl_.rows[1].open_end, 7u);
  Ind_SetFactDate(file_, john_, IND_DATE_0, date_low(DateSet(1911, 1, 1, kDateExact)), 0);
  LayOut();
  EXPECT_EQ(RowOf(john_)->first_year, 1911);
}

}  // namespace
