// The rules of a book's outline, apart from any window: the title page stays first, the index
// stays last, and nothing goes before the one or after the other. The Books window asks them
// before it changes the book, for adding, moving by button or by drag, and removing.
#pragma once

#include <cstdint>

// Where an item added at `asked` lands in an outline of `count` items: never before the title
// page, before an index that ends the book unless the item is the index, which always goes last.
std::uint32_t Outline_InsertPosition(std::uint32_t count, bool last_is_index, std::uint16_t type,
                                     std::uint32_t asked);

// What a move asks for: the row to move to, or a refusal with its warning (0: silent).
struct OutlineMove {
  bool moves = false;
  std::uint32_t to = 0;
  unsigned warning = 0;
};
OutlineMove Outline_MoveUp(std::uint32_t count, std::uint32_t selected, std::uint16_t type);
OutlineMove Outline_MoveDown(std::uint32_t count, std::uint32_t selected, std::uint16_t type_below);
// A row dragged from `from` onto `onto` within the outline.
OutlineMove Outline_DragMove(std::uint32_t from, std::uint32_t onto, std::uint16_t from_type,
                             std::uint16_t onto_type);
// The warning that refuses removing a row; 0 when it may go.
unsigned Outline_RemoveRefusal(std::uint32_t selected);
// Whether an item of the type may be copied into the saved views.
bool Outline_CanSaveAsView(std::uint16_t type);
