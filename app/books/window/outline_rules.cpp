/*
 * Decides where outline rows may go from counts, row numbers and item types alone, changing
 * nothing itself. A move yields a target row, a refusal carrying a warning number, or an empty
 * result that is silent. The title page is known by its position, row 0, the index by its type.
 */
#include "app/books/window/outline_rules.h"

#include "app/books/book_types.h"

namespace {

constexpr unsigned kWarnMoveFirst = 4759;
constexpr unsigned kWarnOntoIndex = 4760;
constexpr unsigned kWarnMoveIndex = 4761;
constexpr unsigned kWarnTitlePage = 4762;
constexpr unsigned kWarnRemoveTitle = 4767;

OutlineMove refuse(unsigned warning) {
  OutlineMove m;
  m.warning = warning;
  return m;
}

OutlineMove move_to(std::uint32_t row) {
  OutlineMove m;
  m.moves = true;
  m.to = row;
  return m;
}

}  // namespace

std::uint32_t Outline_InsertPosition(std::uint32_t count, bool last_is_index, std::uint16_t type,
                                     std::uint32_t asked) {
  // With 5 rows ending in an index, a text asked at 9 lands at 4, pushing the index down.
  if (type == kBookItemIndex || asked >= count) {
    if (type != kBookItemIndex && last_is_index && count > 1) return count - 1;
    return count == 0 ? 0 : count;
  }
  return asked == 0 ? 1 : asked;
}

OutlineMove Outline_MoveUp(std::uint32_t count, std::uint32_t selected, std::uint16_t type) {
  if (selected == 0 || selected >= count) return {};
  if (selected == 1) return refuse(kWarnMoveFirst);
  if (type == kBookItemIndex) return refuse(kWarnMoveIndex);
  return move_to(selected - 1);
}

OutlineMove Outline_MoveDown(std::uint32_t count, std::uint32_t selected,
                             std::uint16_t type_below) {
  if (selected >= count) return {};
  if (selected == 0) return refuse(kWarnTitlePage);
  // Past this check a row below exists; before it, type_below is not read.
  if (selected + 1 >= count) return {};
  if (type_below == kBookItemIndex) return refuse(kWarnOntoIndex);
  return move_to(selected + 1);
}

OutlineMove Outline_DragMove(std::uint32_t from, std::uint32_t onto, std::uint16_t from_type,
                             std::uint16_t onto_type) {
  // No count is passed, so the caller must supply rows that exist.
  if (from == onto) return {};
  if (from == 0 || onto == 0) return refuse(kWarnTitlePage);
  if (from_type == kBookItemIndex) return refuse(kWarnMoveIndex);
  if (onto_type == kBookItemIndex) return refuse(kWarnOntoIndex);
  return move_to(onto);
}

unsigned Outline_RemoveRefusal(std::uint32_t selected) {
  return selected == 0 ? kWarnRemoveTitle : 0;
}

bool Outline_CanSaveAsView(std::uint16_t type) {
  switch (type) {
    case kBookItemTitlePage:
    case kBookItemText:
    case kBookItemContents:
    case kBookItemIndex:
    case kBookItemPlaceHolder:
    case kBookItemIndNote:
    case kBookItemMrgNote:
      return false;
    // Types not listed count as saveable, so a new one that must stay out needs its own case.
    default:
      return true;
  }
}
