// The outline's rules as tables: where an added item lands, which moves are made or refused with
// which warning, what may be removed and saved as a view, and how a title is fitted to its pane.
#include "app/books/window/outline_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "app/books/book_types.h"
#include "app/books/window/books_window.h"

namespace {

constexpr std::uint16_t kTree = kBookItemStdAncTree;

TEST(OutlineRules, AnAddedItemNeverPrecedesTheTitlePageNorFollowsTheIndex) {
  const struct {
    std::uint32_t count;
    bool last_is_index;
    std::uint16_t type;
    std::uint32_t asked;
    std::uint32_t lands;
  } cases[] = {
      {1, false, kTree, 0, 1},              // before the title page: after it
      {1, false, kTree, 1, 1},              // appended
      {3, false, kTree, 3, 3},              // appended
      {3, false, kTree, 2, 2},              // before the item at 2
      {3, true, kTree, 3, 2},               // appended: before the index
      {3, true, kTree, 0, 1},               // at 0: after the title page
      {2, true, kTree, 2, 1},               // a title page and an index
      {3, false, kBookItemIndex, 1, 3},     // the index always goes last
      {3, false, kBookItemContents, 1, 1},  // the contents goes where it is put
      {5, true, kBookItemContents, 9, 4},   // past the end: before the index
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Outline_InsertPosition(c.count, c.last_is_index, c.type, c.asked), c.lands)
        << c.count << " items, index last " << c.last_is_index << ", type " << c.type << ", asked "
        << c.asked;
  }
}

TEST(OutlineRules, MovesByButtonAndByDragKeepTheTitlePageAndTheIndexInPlace) {
  enum Kind { kUp, kDown, kDrag };
  const struct {
    Kind kind;
    std::uint32_t count, from, onto;
    std::uint16_t type, other;
    bool moves;
    std::uint32_t to;
    unsigned warning;
  } cases[] = {
      {kUp, 4, 0, 0, kBookItemTitlePage, 0, false, 0, 0},  // row 0: nothing
      {kUp, 4, 1, 0, kTree, 0, false, 0, 4759},            // onto the title page
      {kUp, 4, 3, 0, kBookItemIndex, 0, false, 0, 4761},   // the index stays
      {kUp, 4, 2, 0, kTree, 0, true, 1, 0},
      {kUp, 4, 9, 0, kTree, 0, false, 0, 0},                // no such row
      {kDown, 4, 0, 0, 0, kTree, false, 0, 4762},           // the title page stays
      {kDown, 4, 3, 0, 0, 0, false, 0, 0},                  // the last row: nothing
      {kDown, 4, 2, 0, 0, kBookItemIndex, false, 0, 4760},  // not below the index
      {kDown, 4, 1, 0, 0, kTree, true, 2, 0},
      {kDrag, 4, 2, 2, kTree, kTree, false, 0, 0},  // dropped on itself
      {kDrag, 4, 2, 0, kTree, kBookItemTitlePage, false, 0, 4762},
      {kDrag, 4, 0, 2, kBookItemTitlePage, kTree, false, 0, 4762},
      {kDrag, 4, 3, 1, kBookItemIndex, kTree, false, 0, 4761},
      {kDrag, 4, 1, 3, kTree, kBookItemIndex, false, 0, 4760},
      {kDrag, 5, 1, 3, kTree, kTree, true, 3, 0},
      {kDrag, 5, 3, 1, kTree, kTree, true, 1, 0},
  };
  for (const auto& c : cases) {
    const OutlineMove m = c.kind == kUp     ? Outline_MoveUp(c.count, c.from, c.type)
                          : c.kind == kDown ? Outline_MoveDown(c.count, c.from, c.other)
                                            : Outline_DragMove(c.from, c.onto, c.type, c.other);
    EXPECT_EQ(m.moves, c.moves) << c.kind << " from " << c.from << " onto " << c.onto;
    if (c.moves) {
      EXPECT_EQ(m.to, c.to) << c.kind << " from " << c.from;
    }
    EXPECT_EQ(m.warning, c.warning) << c.kind << " from " << c.from << " onto " << c.onto;
  }
}

TEST(OutlineRules, OnlyTheTitlePageRefusesRemovalAndTextLikeItemsStayOutOfTheSavedViews) {
  EXPECT_EQ(Outline_RemoveRefusal(0), 4767u);
  EXPECT_EQ(Outline_RemoveRefusal(1), 0u);
  for (std::uint16_t type : {kBookItemTitlePage, kBookItemText, kBookItemContents, kBookItemIndex,
                             kBookItemPlaceHolder, kBookItemIndNote, kBookItemMrgNote}) {
    EXPECT_FALSE(Outline_CanSaveAsView(type)) << type;
  }
  for (std::uint16_t type : {kBookItemStdAncTree, kBookItemStdDesTree, kBookItemCalendar,
                             kBookItemTimeline, kBookItemRegisterReport}) {
    EXPECT_TRUE(Outline_CanSaveAsView(type)) << type;
  }
}

TEST(BooksTitle, ATitleWiderThanItsPaneIsShortenedWithAnEllipsisOrLeftOut) {
  // One unit a character.
  const auto measure = [](const std::string& s) { return static_cast<int>(s.size()); };
  const struct {
    std::string text;
    int width;
    std::string shown;
  } cases[] = {
      {"Outline of Smith", 16, "Outline of Smith"},
      {"Outline of Smith", 15, "Outline of S..."},
      {"Outline of Smith", 3, "..."},
      {"Outline of Smith", 2, ""},
      {"", 0, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Books_FitText(c.text, c.width, measure), c.shown) << c.width;
}

}  // namespace
