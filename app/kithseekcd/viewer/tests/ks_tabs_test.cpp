// The tab strip on a stand-in viewer: tabs built from the CD's indexes, the cascade layout with
// its overlap, the trapezoid hit test front to back, texts set and cut, and pixel probes of the
// painted strip (the front tab over its neighbours, the vertical text inside its tab).
#include "app/kithseekcd/viewer/ks_tabs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/kithseekcd/viewer/ks_frame.h"
#include "app/kithseekcd/viewer/ks_look.h"
#include "app/kithseekcd/viewer/tests/look_fixture.h"
#include "wrapper/dc_wrappers.h"

namespace {

class TabsTest : public LookTest {
 protected:
  void TearDown() override {
    KsSplash_FreeBitmaps(&record_);
    if (record_.tabFont != nullptr) DeleteObject(record_.tabFont);
    LookTest::TearDown();
  }
  // n tabs of height h in a pane of the height, tab `current` current.
  void Strip(int n, int h, int pane_height, int current) {
    record_.tabCount = static_cast<std::int16_t>(n);
    record_.tabHeight = static_cast<std::int16_t>(h);
    record_.tabWidth = 40;
    record_.curTab = static_cast<std::int16_t>(current);
    record_.paneRect = RECT{0, 0, 600, pane_height};
    KsTabs_Layout(&record_);
  }
  // The viewer's tab font: text running downwards.
  void MakeTabFont() {
    record_.tabFont = Font_Create(-12, 0, 2700, 2700, 700, 0, 0, 0, 0, 5, 1, 0, 2, "Arial");
  }
  std::vector<int> Ys() const {
    std::vector<int> ys;
    for (int i = 0; i < record_.tabCount; ++i) ys.push_back(record_.tabs[i].y);
    return ys;
  }
  std::vector<int> Offsets() const {
    std::vector<int> xs;
    const int column = record_.paneRect.right - 49;
    for (int i = 0; i < record_.tabCount; ++i) xs.push_back(record_.tabs[i].x - column);
    return xs;
  }
};

TEST_F(TabsTest, TabsFollowTheIndexesTheCdHas) {
  struct Case {
    std::int32_t name, search, indirect, record, volume;
    std::uint32_t mode;
    std::vector<std::int32_t> kinds;
    std::vector<std::string> texts;
    std::vector<int> numbers;  // tabOfIndex, tabOfSearch, tabOfIndirect, tabOfRecord
  } cases[] = {
      {0,
       1,
       2,
       3,
       4,
       kKsModeNameIndex,
       {1, 2, 4, 3},
       {"Index", "Volumes", "Entries", ""},
       {0, 1, 2, 3}},
      {-1, -1, -1, 0, -1, kKsModeArchive, {3}, {""}, {-1, -1, -1, 0}},
      {-1, -1, 1, 0, 2, kKsModeArchive, {2, 4, 3}, {"Volumes", "Entries", ""}, {-1, 0, 1, 2}},
      {0, -1, -1, -1, -1, kKsModeNameIndex, {1}, {"Index"}, {0, -1, -1, -1}},
  };
  for (const Case& c : cases) {
    record_.idxName = c.name;
    record_.idxSearch = c.search;
    record_.idxIndirect = c.indirect;
    record_.idxRecord = c.record;
    record_.idxVolume = c.volume;
    record_.windowMode = c.mode;
    KsTabs_Build(&record_);
    ASSERT_EQ(record_.tabCount, static_cast<int>(c.kinds.size()));
    for (int i = 0; i < record_.tabCount; ++i) {
      EXPECT_EQ(record_.tabs[i].kind, c.kinds[i]) << i;
      EXPECT_EQ(record_.tabs[i].text, c.texts[i]) << i;
    }
    EXPECT_EQ((std::vector<int>{record_.tabOfIndex, record_.tabOfSearch, record_.tabOfIndirect,
                                record_.tabOfRecord}),
              c.numbers);
  }
}

TEST_F(TabsTest, AnArchiveOfTreeDocumentsHasNoVolumeTab) {
  AdbDatabase db;
  AdbWriteField trees;
  trees.kind = kAdbFieldRecord;
  trees.style = kAdbStyleTreeDocuments;
  trees.entries = {{"Tree", "", -1, -1, 0, 0, {}}};
  AdbWriteField texts;
  texts.kind = kAdbFieldFullText;
  texts.entries = {{"Text", "", -1, -1, 0, 0, {{1, "some words"}}}};
  db.fields = {trees, texts};
  db.range_field = -1;
  OpenDb(db);
  record_.idxRecord = 0;
  record_.idxSearch = 1;
  record_.windowMode = kKsModeArchive;
  KsTabs_Build(&record_);
  EXPECT_EQ(record_.tabCount, 1);
  EXPECT_EQ(record_.tabOfSearch, -1) << "a full-text index alone does not bring it back";
  // A name-index CD is not asked about its record index.
  record_.windowMode = kKsModeNameIndex;
  KsTabs_Build(&record_);
  EXPECT_EQ(record_.tabCount, 2);
  EXPECT_EQ(record_.tabOfSearch, 0);
}

TEST_F(TabsTest, TabsCascadeFromTheCurrentOneAndOverlapToFit) {
  // Four 120-pixel tabs in a 300-pixel pane: A = 300 - 6 - 30 = 264, d = (480 - 264) / 3 = 72.
  Strip(4, 120, 300, 0);
  EXPECT_EQ(Ys(), (std::vector<int>{6, 54, 102, 150}));
  EXPECT_EQ(Offsets(), (std::vector<int>{0, 6, 12, 18}));
  Strip(4, 120, 300, 2);
  EXPECT_EQ(Offsets(), (std::vector<int>{12, 18, 0, 6}));
  EXPECT_EQ(Ys(), (std::vector<int>{18, 62, 106, 150})) << "another tab current: top 18, d 76";
  // A tall pane still overlaps by the least overlap.
  Strip(3, 120, 2000, 0);
  EXPECT_EQ(Ys(), (std::vector<int>{6, 109, 212}));
  // A single tab stands at the top offset.
  Strip(1, 120, 100, 0);
  EXPECT_EQ(Ys(), (std::vector<int>{6}));
  EXPECT_EQ(Offsets(), (std::vector<int>{0}));
}

TEST_F(TabsTest, APointBelongsToTheFrontmostTabWhoseTrapezoidHoldsIt) {
  Strip(4, 120, 300, 1);
  // Tabs 1 (current, x 551), 2 (557), 3 (563), 0 (569) at y 62, 106, 150, 18; 40 wide, their
  // shape ending at x + 38, 10 shorter there at the top and the bottom.
  struct Case {
    int x, y, tab;
  } cases[] = {
      {551, 62, 1},    // the current tab's top left corner
      {551, 182, 1},   // its bottom left corner
      {551, 61, -1},   // above it, left of every other tab
      {569, 20, 0},    // the last tab's own part, above the current one
      {589, 72, 1},    // the current tab's right end, just inside its bevelled top
      {589, 71, 0},    // just above it: the tab behind
      {560, 120, 1},   // the overlap of 1 and 2 goes to the current tab
      {592, 120, 2},   // the overlap of 2 and 0 beyond the current tab: the one after it
      {600, 200, 3},   // tab 3's own part
      {550, 100, -1},  // left of the column
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KsTabs_HitTest(c.x, c.y, &record_), c.tab) << c.x << "," << c.y;
  }
  const KsLook look = KsLook::Of(&record_);
  KsTab zero_width{};
  EXPECT_FALSE(KsTabs_HitTestOne(look, zero_width, 0, 0, 2, 100)) << "no shape, no hit";
}

TEST_F(TabsTest, ATextIsSetOnlyWhenItChangesAndIsCutToItsSlot) {
  Strip(2, 120, 300, 0);
  EXPECT_EQ(KsTabs_SetText(&record_, 1, "Records"), 1);
  EXPECT_STREQ(record_.tabs[1].text, "Records");
  EXPECT_EQ(KsTabs_SetText(&record_, 1, "Records"), 0);
  EXPECT_EQ(KsTabs_SetText(&record_, 1, "A very long title from the CD itself"), 1);
  EXPECT_STREQ(record_.tabs[1].text, "A very long title f") << "19 characters";
  EXPECT_EQ(KsTabs_SetText(&record_, 1, "A very long title from another CD"), 0)
      << "the same once cut";
  EXPECT_EQ(KsTabs_SetText(&record_, 1, "Line\r\none\x7f"), 1);
  EXPECT_STREQ(record_.tabs[1].text, "Lineone");
  EXPECT_EQ(KsTabs_SetText(&record_, 5, "x"), 0);
  EXPECT_EQ(KsTabs_SetText(&record_, -1, "x"), 0);
}

TEST_F(TabsTest, TheFrontTabIsPaintedOverItsNeighboursWithItsTextInside) {
  record_.lookNumber = -1;          // as a new viewer window leaves it
  ArchCDDesign_Apply(&record_, 0);  // no CD: look 0, its pictures at the display's depth
  ASSERT_NE(record_.palette, nullptr);
  MakeTabFont();
  record_.idxName = 0;
  record_.idxSearch = 1;
  record_.idxIndirect = 2;
  KsTabs_Build(&record_);
  record_.curTab = 1;
  record_.paneRect = RECT{0, 0, 600, 300};
  KsTabs_Layout(&record_);
  HDC dc = GetDC(viewer_);
  KsTabs_Paint(dc, &record_);
  ReleaseDC(viewer_, dc);
  // Tab 1 (current) at (551, 84), tab 2 at (557, 150), tab 0 at (563, 18). The front tab's inside
  // is the light shade, the others' the darker one.
  const COLORREF front = Pixel(record_.tabs[1].x + 4, record_.tabs[1].y + 4);
  const COLORREF behind = Pixel(record_.tabs[0].x + 4, record_.tabs[0].y + 4);
  EXPECT_NE(front, behind);
  EXPECT_NE(front, RGB(255, 255, 255));
  // Where tab 1 covers tab 0 (and tab 0's own text), the front picture shows.
  EXPECT_EQ(Pixel(585, 94), front);
  // Outside the trapezoid (below its bevelled bottom right) the window shows through the mask.
  EXPECT_EQ(Pixel(record_.tabs[0].x + 37, record_.tabs[0].y + record_.tabHeight - 2),
            RGB(255, 255, 255));
  // The text runs down the tab's middle: ink near the centre line, none near the edges.
  const int centre = record_.tabs[1].x + (record_.tabWidth - 2) / 2;
  RECT text{};
  dc = GetDC(viewer_);
  KsTabs_TextRect(&record_, dc, record_.tabs[1].text, &text, 1);
  ReleaseDC(viewer_, dc);
  EXPECT_LE(text.left, centre);
  EXPECT_GE(text.right, centre);
  EXPECT_GT(text.bottom - text.top, text.right - text.left) << "taller than wide: vertical";
  int dark = 0;
  for (int y = text.top + 12; y < text.bottom - 12; ++y) {  // clear of the tab's outline
    for (int x = text.left; x < text.right; ++x) dark += GetRValue(Pixel(x, y)) < 60;
  }
  EXPECT_GT(dark, 20) << "the text is drawn in the tab";
  for (int y = record_.tabs[1].y + 4; y < record_.tabs[1].y + record_.tabHeight - 4; ++y) {
    EXPECT_EQ(Pixel(record_.tabs[1].x + 4, y), front) << "no ink at the tab's left, y " << y;
  }
}

TEST_F(TabsTest, SixteenColourPicturesPaintThroughTheirOwnMasks) {
  record_.look = ArchCDDesign_Get(0);
  KsSplash_LoadBitmaps(&record_, 4);
  KsView_LoadBitmaps(&record_, 4);
  ASSERT_EQ(record_.palette, nullptr);
  record_.idxName = 0;
  record_.idxIndirect = 2;
  KsTabs_Build(&record_);
  record_.curTab = 0;
  KsTabs_Layout(&record_);
  HDC dc = GetDC(viewer_);
  KsTabs_Paint(dc, &record_);
  ReleaseDC(viewer_, dc);
  // Tab 0 at (551, 6), tab 1 at (557, 109).
  EXPECT_EQ(Pixel(551, 50), RGB(0, 0, 0)) << "the front tab's outline";
  EXPECT_EQ(Pixel(561, 140), RGB(192, 192, 192)) << "the other tab's grey below the front one";
}

}  // namespace
