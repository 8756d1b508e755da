// Seeks over a field whose blocks are partly filled, so that entry numbers skip: every unit and
// direction from entry -1, the first entry, a gap, the last entry and past the end, with and
// without the group restriction; then the page lookups and the argument checks.
#include <gtest/gtest.h>

#include "app/archivedb/archive_db.h"
#include "app/archivedb/tests/support/cd_fixture.h"

namespace {

// Keys A-G in blocks of 4 numbers filled with 3: numbers 0 1 2 | 4 5 6 | 8.
//   entry   A  B  C  D  E  F  G
//   number  0  1  2  4  5  6  8
//   page    1  1  2  2  3  3  4
//   record  0  0  0  1  1  2  2
//   group   1  1  1  1  2  2  2
class Seeks : public ::testing::Test {
 protected:
  void SetUp() override {
    AdbDatabase db;
    AdbWriteField f;
    f.kind = kAdbFieldRecord;
    f.style = kAdbStylePageImages;
    f.per_block = 4;
    f.fill = 3;
    const char* keys = "GFEDCBA";  // given out of order: the writer sorts
    const int pages[] = {4, 3, 3, 2, 2, 1, 1};
    const int records[] = {2, 2, 1, 1, 0, 0, 0};
    const int groups[] = {2, 2, 2, 1, 1, 1, 1};
    for (int i = 0; i < 7; ++i) {
      AdbWriteEntry e;
      e.first = std::string(1, keys[i]);
      e.page = pages[i];
      e.record = records[i];
      e.group = static_cast<std::uint16_t>(groups[i]);
      e.ordinal = static_cast<std::uint32_t>(7 - i);
      f.entries.push_back(e);
    }
    db.fields.push_back(f);
    db.records.resize(3);
    std::string error;
    ASSERT_TRUE(AdbWrite(db, folder_.path(), &error)) << error;
    ASSERT_EQ(AdbIndex_Open(&index_, folder_.path().c_str(), nullptr, nullptr), kAdbOk);
  }
  void TearDown() override { AdbIndex_Close(&index_); }

  ScratchFolder folder_;
  AdbIndex* index_ = nullptr;
};

TEST_F(Seeks, EveryUnitAndDirection) {
  struct Case {
    int unit;
    std::int32_t from;
    // Expected for directions 2, -2, 1, -1, 0.
    std::int32_t next, previous, at_or_after, at_or_before, exactly;
  } const cases[] = {
      {kAdbUnitEntry, -1, 0, 8, 0, 8, -1},
      {kAdbUnitEntry, 0, 1, -1, 0, 0, 0},
      {kAdbUnitEntry, 3, 4, 2, 4, 2, -1},
      {kAdbUnitEntry, 8, -1, 6, 8, 8, 8},
      {kAdbUnitEntry, 100, -1, 8, -1, 8, -1},
      // Pages start at A, C, E and G.
      {kAdbUnitPage, -1, 0, 8, 0, 8, -1},
      {kAdbUnitPage, 0, 2, -1, 0, 0, 0},
      {kAdbUnitPage, 1, 2, -1, 2, 0, -1},
      {kAdbUnitPage, 3, 5, 2, 5, 2, -1},
      {kAdbUnitPage, 8, -1, 5, 8, 8, 8},
      // Records start at A, D and F.
      {kAdbUnitRecord, -1, 0, 6, 0, 6, -1},
      {kAdbUnitRecord, 0, 4, -1, 0, 0, 0},
      {kAdbUnitRecord, 3, 4, 0, 4, 0, -1},
      {kAdbUnitRecord, 8, -1, 4, -1, 6, -1},
  };
  const int directions[] = {kAdbSeekNext, kAdbSeekPrevious, kAdbSeekAtOrAfter, kAdbSeekAtOrBefore,
                            kAdbSeekExactly};
  for (const Case& c : cases) {
    const std::int32_t expected[] = {c.next, c.previous, c.at_or_after, c.at_or_before, c.exactly};
    for (int d = 0; d < 5; ++d) {
      std::int32_t out = -2;
      ASSERT_EQ(AdbIndex_Seek(index_, 0, c.from, c.unit, directions[d], kAdbAnyGroup, &out),
                kAdbOk);
      EXPECT_EQ(out, expected[d]) << "unit " << c.unit << " from " << c.from << " direction "
                                  << directions[d];
    }
  }
}

TEST_F(Seeks, GroupRestrictionKeepsToTheStartingEntrysGroup) {
  struct Case {
    std::int32_t from;
    int direction;
    std::int32_t expected;
  } const cases[] = {
      {4, kAdbSeekNext, -1}, {4, kAdbSeekPrevious, 2}, {5, kAdbSeekPrevious, -1},
      {5, kAdbSeekNext, 6},  {-1, kAdbSeekNext, 0},    {8, kAdbSeekAtOrBefore, 8},
  };
  for (const Case& c : cases) {
    std::int32_t out = -2;
    ASSERT_EQ(AdbIndex_Seek(index_, 0, c.from, kAdbUnitEntry, c.direction, 0, &out), kAdbOk);
    EXPECT_EQ(out, c.expected) << c.from << " " << c.direction;
  }
}

TEST_F(Seeks, PagesOrdinalsAndArgumentChecks) {
  std::int32_t entry = -2;
  EXPECT_EQ(AdbIndex_PageFirstEntry(index_, 0, 3, &entry), kAdbOk);
  EXPECT_EQ(entry, 5);
  EXPECT_EQ(AdbIndex_PageFirstEntry(index_, 0, 9, &entry), kAdbNoEntry);
  EXPECT_EQ(entry, -1);
  std::int32_t page = 0;
  EXPECT_EQ(AdbIndex_EntryPage(index_, 0, 6, &page), kAdbOk);
  EXPECT_EQ(page, 3);
  EXPECT_EQ(AdbIndex_EntryPage(index_, 0, -1, &page), kAdbOk);
  EXPECT_EQ(page, -1);
  EXPECT_EQ(AdbIndex_EntryPage(index_, 0, 3, &page), kAdbNoEntry);  // a gap
  std::int32_t number = 0;
  EXPECT_EQ(AdbIndex_LastEntryNumber(index_, 0, &number), kAdbOk);
  EXPECT_EQ(number, 7);

  struct Bad {
    int field, unit, direction;
    std::int32_t from;
    int code;
  } const bad[] = {{1, 1, 2, 0, kAdbNoField},     {-1, 1, 2, 0, kAdbNoField},
                   {0, 0, 2, 0, kAdbBadArgument}, {0, 4, 2, 0, kAdbBadArgument},
                   {0, 1, 3, 0, kAdbBadArgument}, {0, 1, -3, 0, kAdbBadArgument},
                   {0, 1, 2, -2, kAdbBadArgument}};
  for (const Bad& b : bad) {
    std::int32_t out = 5;
    EXPECT_EQ(AdbIndex_Seek(index_, b.field, b.from, b.unit, b.direction, 1, &out), b.code);
    EXPECT_EQ(out, -1);
  }
  std::int32_t out = 5;
  EXPECT_EQ(AdbIndex_Seek(nullptr, 0, 0, 1, 2, 1, &out), kAdbNotOpen);
  EXPECT_EQ(AdbIndex_LastEntry(nullptr, 0), -1);
  EXPECT_EQ(AdbIndex_LastEntry(index_, 3), -1);
}

}  // namespace
