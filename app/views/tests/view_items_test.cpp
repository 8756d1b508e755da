// View items loaded from a view's settings: the list's length and first item, the built-in
// records, settings translated on the way in, a column report losing the item of a deleted user
// fact (for good on the user's own file, in memory only on a tree from a data CD), fonts and
// their overrides, removing items inside an undo step, and the growth of the text buffer.
#include "app/views/boxes/view_items.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/store/family_file.h"
#include "app/views/tests/support/chart_box_fixture.h"

namespace {

using Codes = std::vector<std::uint32_t>;

constexpr std::uint32_t kLostFact = 2048 + 6 * 40;  // a user fact nobody defined

class ViewItemsTest : public ChartItemsTest {};

TEST_F(ViewItemsTest, LoadingTakesTheStoredListUpToAHundredItems) {
  const struct {
    const char* name;
    Codes stored;
    std::size_t count;
    std::uint16_t first_item;
  } cases[] = {
      {"empty list", {}, 0, 0},
      {"name among dates", {IND_DATE_0, IND_NAME, IND_DATE_1}, 3, 2},
      {"the last name wins", {IND_NAME, IND_DATE_0, IND_NAME}, 3, 3},
      {"a rule is not the first item", {RPT_LINE, IND_DATE_0, IND_DATE_1}, 3, 2},
      {"only rules", {RPT_LINE, RPT_LINE}, 2, 0},
      {"a hundred and five", Codes(105, IND_DATE_0), 100, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UseView(3, 1);
    for (std::uint32_t sub = 1; sub <= 110; ++sub) Put(0, sub, 0);
    StoreItems(c.stored);
    View_LoadItems(&view_, 0);
    EXPECT_EQ(view_.items.count, c.count);
    EXPECT_EQ(view_.items.firstItem, c.first_item);
    const Codes expected(c.stored.begin(), c.stored.begin() + static_cast<long>(c.count));
    EXPECT_EQ(LoadedItems(), expected);
    for (std::uint32_t n = 1; n <= view_.items.count; ++n) {
      for (std::uint16_t lines : View_GetItem(&view_, n)->LineCounts) EXPECT_EQ(lines, 1);
    }
  }
}

TEST_F(ViewItemsTest, IdsBeyondTheListFallBackToTheBuiltInRecords) {
  StoreItems({IND_NAME, IND_DATE_0});
  Put(6, 2046, 0x0000FF);
  Put(23, 2046, 1);
  View_LoadItems(&view_, 0);
  const struct {
    std::uint32_t id;
    std::uint32_t record;  // the field code of the record found
  } cases[] = {{0, 0},       {1, IND_NAME}, {2, IND_DATE_0}, {3, 2047},    {2030, 2047},
               {2031, 2031}, {2046, 2046},  {2047, 2047},    {2048, 2047}, {70000, 2047}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(View_GetItem(&view_, c.id)->FieldCode, c.record);
  }
  EXPECT_EQ(View_GetItem(&view_, 2046)->TextColor, 0x0000FFu);
  EXPECT_EQ(View_GetItem(&view_, 2046)->Align, 2u);  // stored 1 is right
  // Off-screen views have built-in records of their own.
  ViewState offscreen{};
  View_InitState(&offscreen, 3, &doc_);
  offscreen.offscreen = 1;
  EXPECT_NE(View_GetItem(&offscreen, 2046), View_GetItem(&view_, 2046));
}

TEST_F(ViewItemsTest, SettingsAreTranslatedAsTheyAreRead) {
  EXPECT_EQ(view_.items.maxBoxWidth, 0);
  View_LoadItems(&view_, 0);
  EXPECT_EQ(view_.items.maxBoxWidth, 6000);  // 2.5 inches, the default
  UseBareSettings();
  StoreItems({IND_NAME, IND_DATE_0, IND_DATE_1, IND_LINE_0, IND_DATE_0, IND_PHOTO_OBJ});
  // Alignment as stored: 0 left, 1 right, 2 centred.
  Put(23, 1, 2);
  Put(23, 2, 1);
  // Date option words: label, short label; the label kept for empty values by item 24.
  Put(3, 2, 0x80 | 0x01);
  Put(3, 3, 0x100 | 0x01);
  Put(24, 3, 1);
  Put(3, 5, 0x01);
  // A line item shows its label and citation, wraps when the loader allows it.
  Put(58, 4, 1);
  Put(57, 4, 1);
  Put(7, 4, 1);
  Put(9, 4, 1);
  // Name options.
  Put(2, 1, 0x22);
  Put(63, 1, 1);
  Put(62, 1, 1);
  Put(4, 1, 1);
  Put(66, 1, 1);
  Put(153, 1, 1);
  Put(26, 1, 3);
  Put(235, 1, 1);
  // A picture in the left column with caption and date lines.
  Put(152, 6, 1);
  Put(119, 6, 1);
  Put(120, 6, 1);
  Put(118, 6, 3);
  Put(123, 6, 2);
  view_.cmdFlags[3] &= ~0x4u;  // no picture-size command: pictures get an inch
  View_LoadItems(&view_, 1);
  const struct {
    std::uint32_t n;
    std::uint32_t align;
    std::uint32_t flags;
  } cases[] = {
      {1, 1,
       kItemHideEmptyLabel | kItemChartNumber | kItemRefNumber | kItemPreferAka | kItemNameStyle2 |
           kItemNameStyle1 | kItemEachValue},
      {2, 2, kItemShowLabel | kItemHideEmptyLabel},
      {3, 0, kItemShowLabel | kItemShortLabel},
      {4, 0, kItemShowLabel | kItemHideEmptyLabel | kItemShortLabel | kItemSourceLine | kItemWraps},
      {5, 0, kItemHideEmptyLabel},
      {6, 0, kItemHideEmptyLabel},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    const ViewItem* it = View_GetItem(&view_, c.n);
    EXPECT_EQ(it->Align, c.align);
    EXPECT_EQ(it->Flags, c.flags);
  }
  EXPECT_EQ(View_GetItem(&view_, 1)->Format, 0x22);
  EXPECT_EQ(View_GetItem(&view_, 1)->Value, 3u);
  EXPECT_EQ(View_GetItem(&view_, 2)->Format, 0x81);
  const ViewItem* picture = View_GetItem(&view_, 6);
  EXPECT_EQ(picture->Column, kItemLeftColumn);
  EXPECT_EQ(picture->Picture.PictureFlags, kPictureCaptionLine | kPictureDateLine);
  EXPECT_EQ(picture->Picture.PictureChoice, 3u);
  EXPECT_EQ(picture->Picture.PictureFallback, 2u);
  EXPECT_EQ(picture->Picture.PictureSize, 2400);
  EXPECT_EQ(View_HasAnyItemOption(&view_), 1);
  // Without the loader's leave, no item wraps; with the command, the stored picture size holds.
  view_.cmdFlags[3] |= 0x4u;
  Style_StoreValue(file_, view_.styleSet, 0, 0, StyleKey_Make(124, 0), 0x3FC00000, 0);  // 1.5
  View_LoadItems(&view_, 0);
  EXPECT_EQ(View_GetItem(&view_, 4)->Flags & kItemWraps, 0u);
  EXPECT_EQ(View_GetItem(&view_, 6)->Picture.PictureSize, 3600);
  EXPECT_EQ(view_.items.firstPageNumber, 1u);
}

TEST_F(ViewItemsTest, AddressItemsAreFoundWhereverTheyStand) {
  const struct {
    Codes stored;
    int special;
  } cases[] = {{{IND_NAME, IND_DATE_0}, 0},
               {{IND_NAME, IND_DATE_0, IND_ZIPCITY}, 1},
               {{IND_CITYSTZIP}, 1},
               {{IND_STREET_1, IND_NAME}, 1},
               {{IND_NAME, IND_COUNTRY}, 1}};
  for (const auto& c : cases) {
    UseView(3, 1);
    StoreItems(c.stored);
    View_LoadItems(&view_, 0);
    EXPECT_EQ(View_HasSpecialItem(&view_), c.special) << c.stored.back();
  }
}

TEST_F(ViewItemsTest, AColumnReportDropsTheItemOfADeletedUserFact) {
  for (const bool cd_tree : {false, true}) {
    SCOPED_TRACE(cd_tree ? "tree from a data CD" : "the user's own file");
    UseView(9, 8);
    doc_.cd_tree_mode = cd_tree;
    StoreItems({IND_NAME, kLostFact, IND_DATE_0, IND_DATE_1});
    for (std::uint32_t sub = 1; sub <= 4; ++sub) {
      Put(6, sub, 0x100 * sub);  // colours 0x100, 0x200, ...
      Put(23, sub, sub % 3);
    }
    View_LoadItems(&view_, 0);
    EXPECT_EQ(LoadedItems(), (Codes{IND_NAME, IND_DATE_0, IND_DATE_1}));
    // Each item keeps its own colour and alignment.
    EXPECT_EQ(View_GetItem(&view_, 2)->TextColor, 0x300u);
    EXPECT_EQ(View_GetItem(&view_, 2)->Align, 0u);  // stored 0
    EXPECT_EQ(View_GetItem(&view_, 3)->TextColor, 0x400u);
    EXPECT_EQ(View_GetItem(&view_, 3)->Align, 2u);  // stored 1
    if (cd_tree) {
      EXPECT_EQ(StoredItems(), (Codes{IND_NAME, kLostFact, IND_DATE_0, IND_DATE_1}));
    } else {
      EXPECT_EQ(StoredItems(), (Codes{IND_NAME, IND_DATE_0, IND_DATE_1}));
      EXPECT_EQ(Get(6, 2), 0x300u);
    }
    doc_.cd_tree_mode = false;
    StoreItems({});
  }
  // Another view keeps an item whatever its fact.
  UseView(3, 1);
  StoreItems({IND_NAME, kLostFact});
  View_LoadItems(&view_, 0);
  EXPECT_EQ(LoadedItems(), (Codes{IND_NAME, kLostFact}));
}

TEST_F(ViewItemsTest, FontsTakeTheStoredPointSizeOrTheOverride) {
  StoreItems({IND_NAME, IND_DATE_0});
  LOGFONT lf{};
  lf.lfHeight = 12;  // points, as the settings keep them
  lf.lfWeight = 700;
  std::strcpy(lf.lfFaceName, "Times New Roman");
  Style_SetFont(file_, view_.styleSet, 0, 0, StyleKey_Make(5, 1), &lf);
  View_LoadItems(&view_, 0);
  LOGFONT got{};
  ASSERT_EQ(Font_GetEntry(View_GetItem(&view_, 1)->Font, &got), 1);
  EXPECT_EQ(got.lfHeight, -400);  // 12 points in 1/2400 inch
  EXPECT_STREQ(got.lfFaceName, "Times New Roman");
  EXPECT_EQ(got.lfWeight, 700);
  View_LoadItemFonts(&view_, 8);
  ASSERT_EQ(Font_GetEntry(View_GetItem(&view_, 1)->Font, &got), 1);
  EXPECT_EQ(got.lfHeight, -267);  // 8 points, rounded half away from zero
  ASSERT_EQ(Font_GetEntry(View_GetItem(&view_, 2047)->Font, &got), 1);
  EXPECT_EQ(got.lfHeight, -367);  // 11 points: the title line is 3 points larger
  const struct {
    std::uint32_t id;
    int current, override_size, size;
  } sizes[] = {
      {1, 10, 0, 10}, {1, 10, 8, 8}, {2046, 14, 8, 8}, {2047, 14, 8, 11}, {2047, 14, 0, 14}};
  for (const auto& s : sizes) {
    EXPECT_EQ(View_ItemFontSize(s.id, s.current, s.override_size), s.size) << s.id;
  }
}

TEST_F(ViewItemsTest, DeletingItemsTruncatesTheStoredListInsideAStep) {
  StoreItems({IND_NAME, IND_DATE_0, IND_DATE_1, IND_LINE_0});
  Put(6, 4, 0x123);
  View_LoadItems(&view_, 0);
  int removed = 0;
  while (View_DeleteItem(&view_, 0, 0, 2) == 1) ++removed;
  EXPECT_EQ(removed, 2);
  EXPECT_EQ(view_.items.count, 2);
  EXPECT_EQ(StoredItems(), (Codes{IND_NAME, IND_DATE_0}));
  EXPECT_EQ(Get(6, 4), Get(6, 0));  // the last item's colour went with it
  EXPECT_EQ(DB_GetMode(file_), 1u);
  std::uint16_t counter = 3;
  EXPECT_EQ(View_DeleteItemSetting(&view_, &counter, 1), 1);
  EXPECT_EQ(View_DeleteItemSetting(&view_, &counter, 1), 1);
  EXPECT_EQ(View_DeleteItemSetting(&view_, &counter, 1), 0);
  EXPECT_EQ(counter, 1);
  EXPECT_EQ(Get(14, 0), 1u);
}

TEST_F(ViewItemsTest, TheTextBufferOnlyGrows) {
  EXPECT_EQ(ViewText_Capacity(&view_), 0u);
  const struct {
    std::size_t asked;
    std::size_t capacity;
    bool same_buffer;
  } steps[] = {{100, 100, false},
               {50, 100, true},
               {100, 100, true},
               {70000, 70000, false},
               {65536, 70000, true}};
  char* before = nullptr;
  for (const auto& s : steps) {
    SCOPED_TRACE(s.asked);
    char* buffer = ViewText_Reserve(&view_, s.asked);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(ViewText_Capacity(&view_), s.capacity);
    if (s.same_buffer) {
      EXPECT_EQ(buffer, before);
    }
    // The whole capacity is the caller's, and new bytes are zero.
    EXPECT_EQ(buffer[s.capacity - 1], 0);
    std::memset(buffer, 'x', s.capacity - 1);
    before = buffer;
  }
  EXPECT_EQ(before[0], 'x');
  ViewText_Free(&view_);
  EXPECT_EQ(ViewText_Capacity(&view_), 0u);
  EXPECT_EQ(view_.textBuffer, nullptr);
}

}  // namespace
