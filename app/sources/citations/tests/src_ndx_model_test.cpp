// The source index's moves against a plain model of the top row and the selection: random keys,
// scroll requests and type-ahead targets over lists of 0, 1, one page and 100,000 sources, and
// the scroll bar's arithmetic past the size where 32-bit products overflow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>

#include "app/sources/citations/source_dialogs.h"

namespace {

// What each move does to the selected position of the whole list, and the rules any view keeps.
struct Model {
  std::int64_t selected = 0;
  std::int64_t count = 0;
  std::int64_t visible = 0;

  void Apply(SrcNdxStep step, std::int64_t q, std::int64_t top_before) {
    const std::int64_t page = std::max<std::int64_t>(visible - 1, 1);
    const std::int64_t last = count - 1;
    switch (step) {
      case kSrcNdxUp:
        selected = std::max<std::int64_t>(selected - 1, 0);
        break;
      case kSrcNdxDown:
        selected = std::min(selected + 1, last);
        break;
      case kSrcNdxHome:
        selected = 0;
        break;
      case kSrcNdxEnd:
        selected = last;
        break;
      case kSrcNdxGoTo:
        selected = q;
        break;
      case kSrcNdxPageDown:
        // The window moves a page less one row, the selection keeps its row; at the end the
        // last row is selected.
        if (top_before + visible >= count) {
          selected = last;
        } else {
          const std::int64_t top = std::min(top_before + page, count - visible);
          selected = top + (selected - top_before);
        }
        break;
      case kSrcNdxPageUp:
        if (top_before == 0) {
          selected = 0;
        } else {
          const std::int64_t top = std::max<std::int64_t>(top_before - page, 0);
          selected = top + (selected - top_before);
        }
        break;
      case kSrcNdxThumb:
        if (q > top_before && top_before + visible >= count) {
          selected = last;
        } else {
          const std::int64_t top = std::clamp<std::int64_t>(q, 0, count - visible);
          selected = top + (selected - top_before);
        }
        break;
    }
  }
};

void RunModel(std::uint32_t count, std::uint32_t visible_room, unsigned seed, int moves) {
  const std::uint32_t visible = std::min(count, visible_room);
  SrcNdxView view{0, 0, visible, count};
  Model model{0, count, visible};
  std::mt19937 random(seed);
  for (int i = 0; i < moves; ++i) {
    const auto step = static_cast<SrcNdxStep>(random() % 8);
    const std::uint32_t q = count == 0 ? 0 : static_cast<std::uint32_t>(random() % count);
    const std::uint32_t top_before = view.top;
    const std::uint32_t sel_before = view.sel;
    const bool scrolled = SrcNdx_Move(view, step, q);
    if (count == 0) {
      EXPECT_FALSE(scrolled);
      EXPECT_EQ(view.top, 0u);
      continue;
    }
    model.Apply(step, q, top_before);
    SCOPED_TRACE(::testing::Message() << "move " << i << " step " << step << " q " << q << " top "
                                      << top_before << " sel " << sel_before);
    ASSERT_EQ(scrolled, view.top != top_before);
    ASSERT_LT(view.sel, visible);
    ASSERT_LE(view.top + visible, count);
    ASSERT_EQ(std::int64_t{view.top} + view.sel, model.selected);
  }
}

TEST(SrcNdxModel, MovesKeepTheSelectionWhereThePlainModelPutsIt) {
  struct Case {
    std::uint32_t count;
    std::uint32_t room;
  } cases[] = {{0, 12}, {1, 12}, {12, 12}, {5, 12}, {13, 12}, {100000, 12}, {100000, 1}};
  unsigned seed = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.count << " sources, room for " << c.room);
    RunModel(c.count, c.room, seed++, 4000);
  }
}

TEST(SrcNdxModel, EdgeMovesOfTheList) {
  // Down on the last visible row scrolls one row; at the end it stays on the last row.
  SrcNdxView view{0, 9, 10, 30};
  EXPECT_TRUE(SrcNdx_Move(view, kSrcNdxDown, 0));
  EXPECT_EQ(view.top, 1u);
  EXPECT_EQ(view.sel, 9u);
  view = {20, 9, 10, 30};
  EXPECT_FALSE(SrcNdx_Move(view, kSrcNdxDown, 0));
  EXPECT_EQ(view.sel, 9u);
  // Page Down at the end selects the last row.
  view = {20, 3, 10, 30};
  EXPECT_FALSE(SrcNdx_Move(view, kSrcNdxPageDown, 0));
  EXPECT_EQ(view.sel, 9u);
  // Going to a position out of view keeps it on the selected row where the list allows.
  view = {0, 0, 10, 30};
  EXPECT_TRUE(SrcNdx_Move(view, kSrcNdxGoTo, 15));
  EXPECT_EQ(view.top, 15u);
  EXPECT_EQ(view.sel, 0u);
  view = {0, 0, 10, 30};
  EXPECT_TRUE(SrcNdx_Move(view, kSrcNdxGoTo, 29));
  EXPECT_EQ(view.top, 20u);
  EXPECT_EQ(view.sel, 9u);
}

TEST(SrcNdxModel, ScrollArithmeticHoldsPastThirtyTwoBits) {
  // 5,000,000 sources: T x 10000 passes 2^32 long before the end.
  const std::uint32_t count = 5000000;
  const std::uint32_t visible = 20;
  EXPECT_EQ(SrcNdx_ScrollPosition(0, count, visible), 0);
  EXPECT_EQ(SrcNdx_ScrollPosition(count - visible, count, visible), kSrcNdxScrollUnits);
  EXPECT_EQ(SrcNdx_ScrollPosition((count - visible) / 2, count, visible), 5000);
  EXPECT_EQ(SrcNdx_ThumbTop(kSrcNdxScrollUnits, count, visible), count - visible);
  EXPECT_EQ(SrcNdx_ThumbTop(5000, count, visible), (count - visible) / 2);
  // Positions rise with the top, so the thumb never jumps back.
  int last = -1;
  for (std::uint32_t top = 0; top <= count - visible; top += 99991) {
    const int position = SrcNdx_ScrollPosition(top, count, visible);
    EXPECT_GE(position, last);
    last = position;
  }
  EXPECT_EQ(SrcNdx_ScrollPosition(3, 10, 20), 0);
  EXPECT_EQ(SrcNdx_ThumbTop(5000, 10, 20), 0u);
}

}  // namespace
