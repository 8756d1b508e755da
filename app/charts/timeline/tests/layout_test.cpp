// The layout of an entry: bars at their years on the scale, the range widened by labels wider
// than their bars in both flows, settings out of range corrected (and kept unwritten in a
// read-only file), random groups laid out without overlap, and the entry operations.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "app/charts/timeline/tests/support/timeline_fixture.h"
#include "app/store/change_count.h"
#include "app/store/family_file.h"

namespace {

// Fixes the settings the layout depends on, so that each test changes only what it is about. Scale
// 1 gives 48 units a year.
class TimelineLayoutTest : public TimelineTest {
 protected:
  void SetUp() override {
    // The base set-up runs first so that it cannot replace the settings made below.
    TimelineTest::SetUp();
    Set(kStyleKeySortField, kTimelineByBirth);
    Set(kStyleKeySortDirection, 1);
    Set(kStyleKeyShowEvents, 0);
    Set(kStyleKeyTimelineScale, 1);
    Set(kStyleKeyTickEvery, 2);
  }
  // Entries are numbered from 1, and the number is also the subscript.
  const TimelineEntry& Entry() const { return tl_.entries[1]; }
  // Where a row's years put its bar, from the entry's origin and first year.
  std::int32_t ExpectedBarX(const TimelineRow& row) const {
    const TimelineEntry& e = Entry();
    const std::int32_t upy = Timeline_UnitsPerYear(&tl_);
    const std::int32_t along = (row.first_year - e.first_year) * upy;
    if (tl_.flow == 0) return e.origin_x + along;
    // Right to left the scale is mirrored: the first year is at the right end, and the bar's width
    // comes off to reach its left edge. With years 1900 to 1910 at 48 units, a bar from 1901 that
    // is 96 wide starts at 480 - 48 - 96 = 336 from the origin, against 48 left to right.
    return e.origin_x + (e.last_year - e.first_year) * upy - along - row.bar_width;
  }
};

TEST_F(TimelineLayoutTest, YearsOfALifeAtFiftyYearsAnInch) {
  const std::uint32_t id =
      Add("Al Bo", kSexMale, DateSet(1848, 1, 1, kDateExact), DateSet(1903, 1, 1, kDateExact));
  UseGroup({id});
  LayOut();
  ASSERT_EQ(tl_.row_count, 1u);
  const TimelineEntry& e = Entry();
  // Fifty years at 48 units make the 2400 units of one inch.
  EXPECT_EQ(Timeline_UnitsPerYear(&tl_), 48);
  EXPECT_EQ(e.first_row, 1u);
  EXPECT_EQ(e.last_row, 1u);
  // The range opens out to whole decades around the life: 1848 goes down to 1840 and 1903 up to
  // 1910.
  EXPECT_EQ(e.first_year, 1840);
  EXPECT_EQ(e.last_year, 1910);
  const TimelineRow& row = Row(1);
  // The life lasts 55 years, 1848 to 1903, and its bar starts 8 years after the scale does.
  EXPECT_EQ(row.bar_width, 55 * 48);
  EXPECT_EQ(row.bar_x, e.origin_x + 8 * 48);
  // Here the label starts at the bar's left edge; a label wider than its bar is placed after the
  // bar instead.
  EXPECT_EQ(row.label_x, row.bar_x);
  EXPECT_EQ(row.bar_y, e.origin_y + e.year_label_height + 240);
  EXPECT_GT(row.bar_height, 0);
  EXPECT_GT(e.year_label_width, 0);
  // The document holds the scale with half a year label either side, and the labels above and
  // below the rows.
  EXPECT_GE(e.width, 70 * 48 + 2 * (e.year_label_width / 2));
  EXPECT_GE(e.height, row.bar_height + 2 * (e.year_label_height + 240));
}

TEST_F(TimelineLayoutTest, LabelsWiderThanTheirBarsWidenTheRangeInTheFlowsDirection) {
  // Two years give a bar of about 96 units, far too short for this name.
  const std::uint32_t id = Add("Bartholomew Maximilian Fortescue-Wolverhampton", kSexMale,
                               DateSet(1901, 1, 1, kDateExact), DateSet(1903, 1, 1, kDateExact));
  UseGroup({id});
  for (std::uint32_t flow : {0u, 1u}) {
    SCOPED_TRACE(flow);
    Set(kStyleKeyFlow, flow);
    LayOut();
    const TimelineEntry& e = Entry();
    const TimelineRow& row = Row(1);
    EXPECT_GE(row.bar_width, 2 * 48);
    // The test's premise: if the label fitted its bar, the checks below would prove nothing.
    ASSERT_GT(row.label_width, row.bar_width);
    // The label follows the bar's right end.
    EXPECT_EQ(row.label_x, row.bar_x + row.bar_width);
    EXPECT_EQ(row.bar_x, ExpectedBarX(row));
    // The whole years that bar and label cover together. The division rounds down, so the bounds
    // below ask for no more than is needed.
    const std::int32_t span = (row.bar_width + row.label_width) / 48;
    if (flow == 0) {
      // Left to right the label runs towards later years, so the start stays at its decade and the
      // end moves out.
      EXPECT_EQ(e.first_year, 1900);
      EXPECT_GE(e.last_year, 1901 + span);
      EXPECT_LE(row.label_x + row.label_width, e.origin_x + (e.last_year - e.first_year) * 48);
    } else {
      // Mirrored, the right end of the bar faces earlier years, so now the last year stays and the
      // first moves back.
      EXPECT_EQ(e.last_year, 1910);
      EXPECT_LE(e.first_year, 1903 - span);
      // Right to left the label reaches towards earlier years, still on the scale.
      EXPECT_LE(row.label_x + row.label_width, e.origin_x + (e.last_year - e.first_year) * 48 + 48);
      EXPECT_GE(row.bar_x, e.origin_x);
    }
  }
}

TEST_F(TimelineLayoutTest, SettingsOutOfRangeReadAsTheirDefaultsAndAreStoredBack) {
  UseGroup({john_});
  // Each stored value is out of range for its setting; stored_back is the default expected in the
  // file after one layout.
  const struct {
    StyleKey key;
    std::uint32_t stored, stored_back;
  } cases[] = {
      {kStyleKeyTimelineScale, 7, 0},
      {kStyleKeyFlow, 3, 0},
      {kStyleKeyTickEvery, 11, 2},
  };
  for (const auto& c : cases) Set(c.key, c.stored);
  Set(kStyleKeyTickEvery, 11);
  LayOut();
  EXPECT_EQ(tl_.scale, 0u);
  EXPECT_EQ(Timeline_UnitsPerYear(&tl_), 120);
  EXPECT_EQ(tl_.flow, 0u);
  EXPECT_EQ(tl_.tick_decades, 2);
  // Read from the file again, to show that the correction was written and not only applied to the
  // view.
  for (const auto& c : cases) EXPECT_EQ(Get(c.key), c.stored_back) << c.key;
  // A tick of 0 reads as its default too.
  Set(kStyleKeyTickEvery, 0);
  LayOut();
  EXPECT_EQ(tl_.tick_decades, 2);
  EXPECT_EQ(Get(kStyleKeyTickEvery), 2u);
}

TEST_F(TimelineLayoutTest, AReadOnlyFileIsOnlyRead) {
  UseGroup({john_});
  Set(kStyleKeyTimelineScale, 7);
  Set(kStyleKeyFlow, 3);
  // The bad values have to be stored first, while the file can still be written.
  ReopenReadOnly();
  // Taken after reopening, so any difference at the end can only come from the layout.
  const std::uint32_t changes = DB_ChangeCount(file_);
  LayOut();
  EXPECT_EQ(Timeline_UnitsPerYear(&tl_), 120);
  EXPECT_EQ(tl_.flow, 0u);
  // The view works with the defaults while the file keeps the values it had.
  EXPECT_EQ(Get(kStyleKeyTimelineScale), 7u);
  EXPECT_EQ(Get(kStyleKeyFlow), 3u);
  EXPECT_EQ(DB_ChangeCount(file_), changes);
  EXPECT_NE(RowOf(john_), nullptr);
}

TEST_F(TimelineLayoutTest, RandomGroupsLayOutWithoutOverlapEachBarAtItsYears) {
  // A fixed seed gives the same people and groups on every run, so a failure can be repeated.
  std::mt19937 rng(20261219);
  std::vector<std::uint32_t> people;
  for (int i = 0; i < 40; ++i) {
    const int born = 1600 + static_cast<int>(rng() % 380);
    // Kind 0 gets an approximate birth year and kind 3 no death date; the others have both dates
    // exact.
    const int kind = static_cast<int>(rng() % 4);
    const PackedDate birth = kind == 0 ? DateSet(born, 0, 0, kDateAbout)
                                       : DateSet(born, 1 + rng() % 12, 1 + rng() % 28, kDateExact);
    const PackedDate death =
        kind == 3 ? DateEmpty() : DateSet(born + rng() % 140, 0, 0, kDateExact);
    // Up to 29 extra letters vary the label widths, so that some labels outgrow their bars.
    const std::string name = "Person" + std::to_string(i) + std::string(rng() % 30, 'x');
    people.push_back(Add(name.c_str(), 1 + static_cast<int>(rng() % 2), birth, death));
  }
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    std::vector<std::uint32_t> members;
    for (std::uint32_t id : people) {
      if (rng() % 3 != 0) members.push_back(id);
    }
    UseGroup(members);
    Set(kStyleKeyTimelineScale, round % 3);
    // The scale changes every round and the flow every third, so twelve rounds meet each of the
    // six pairs twice.
    Set(kStyleKeyFlow, (round / 3) % 2);
    Set(kStyleKeySortField, round % 2 == 0 ? kTimelineByBirth : kTimelineByName);
    LayOut();
    const TimelineEntry& e = Entry();
    // Every member must get one row; the loop below relies on the count.
    ASSERT_EQ(tl_.row_count, members.size());
    EXPECT_EQ(e.first_row, 1u);
    EXPECT_EQ(e.last_row, tl_.row_count);
    const std::int32_t upy = Timeline_UnitsPerYear(&tl_);
    const std::int32_t axis_left = e.origin_x;
    const std::int32_t axis_right = e.origin_x + (e.last_year - e.first_year) * upy;
    EXPECT_EQ(e.first_year % 10, 0);
    EXPECT_EQ(e.last_year % 10, 0);
    for (std::uint32_t r = 1; r <= tl_.row_count; ++r) {
      const TimelineRow& row = Row(r);
      SCOPED_TRACE(r);
      EXPECT_EQ(row.bar_x, ExpectedBarX(row));
      // Not an equality, because a bar may be wider than its years alone would make it.
      EXPECT_GE(row.bar_width, (row.last_year - row.first_year) * upy);
      EXPECT_GE(row.bar_x, axis_left);
      EXPECT_LE(row.bar_x + row.bar_width, axis_right);
      EXPECT_GE(row.label_x, axis_left);
      // A label may run past the last year by up to one year's width; a bar may not.
      EXPECT_LE(row.label_x + row.label_width, axis_right + upy);
      if (r > 1) {
        EXPECT_GE(row.bar_y, Row(r - 1).bar_y + Row(r - 1).bar_height + e.row_gap);
      }
      EXPECT_LE(row.bar_y + row.bar_height, e.height);
    }
  }
}

TEST_F(TimelineLayoutTest, EntriesAreAddedGrownAndRemovedByNumber) {
  EXPECT_EQ(tl_.entry_count, 1);
  for (int i = 0; i < 20; ++i) Timeline_NewEntry(&tl_);
  EXPECT_EQ(tl_.entry_count, 21);
  // Room grows in steps, so 21 entries leave spare slots in a capacity of 32.
  EXPECT_EQ(tl_.entry_capacity, 32);
  EXPECT_EQ(tl_.entries[21].number, 21);
  EXPECT_EQ(tl_.entries[21].flags, kTimelineInUse);
  // Numbers past the count, and 0, name no entry.
  Timeline_RemoveEntry(&tl_, 0);
  Timeline_RemoveEntry(&tl_, 22);
  Timeline_RemoveEntry(&tl_, 60000);
  EXPECT_EQ(tl_.entry_count, 21);
  EXPECT_FALSE(Timeline_RemoveFrom(&tl_, 22));
  // Removes entry 5 and all after it, leaving 1 to 4. The slot can still be read, with its in-use
  // flag cleared, and a second call finds nothing to remove.
  EXPECT_TRUE(Timeline_RemoveFrom(&tl_, 5));
  EXPECT_EQ(tl_.entry_count, 4);
  EXPECT_EQ(tl_.entries[5].flags & kTimelineInUse, 0);
  EXPECT_FALSE(Timeline_RemoveFrom(&tl_, 5));
  // The pages an entry takes.
  tl_.head.bodyWidth = 1000;
  tl_.head.bodyHeight = 1000;
  // Pages down share 100 units, so each page after the first adds 900: 1900 fits on two, 1901
  // needs three, and 5000 needs six. Across, each page adds the full 1000, so 5000 takes five. A
  // length of 0 still takes one page.
  tl_.head.overlapY = 100;
  const struct {
    std::int32_t length;
    std::uint16_t across, down;
  } pages[] = {{0, 1, 1}, {1000, 1, 1}, {1001, 2, 2}, {1900, 2, 2}, {1901, 2, 3}, {5000, 5, 6}};
  for (const auto& p : pages) {
    SCOPED_TRACE(p.length);
    EXPECT_EQ(Timeline_PagesAcross(&tl_.entries[1], p.length), p.across);
    EXPECT_EQ(Timeline_PagesDown(&tl_.entries[1], p.length), p.down);
  }
}

}  // namespace
