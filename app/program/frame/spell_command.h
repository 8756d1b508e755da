// Edit > Check Spelling (135) where the view does not check a text of its own: the sweep over the
// notes of every individual and marriage of the family file.
#pragma once

#include <cstdint>

#include "platform/win/types.h"

struct FrameState;

// From the Family Page and under the wait cursor: each record whose notes have a questioned word
// becomes current and its notes page is shown with the check dialog over it. Cancel leaves the
// frame on that page; with every record passed the Family Page comes back and the user is told
// the check is complete. A missing dictionary was told by its error and changes nothing.
void Frame_SpellCheckAll(HWND frame, FrameState& state, std::uint32_t skip_book = 0);
// The books' text items after the notes: when a book holds a text item with a questioned word,
// the Books window is shown, told where the walk begins and sent 136, and the answer is true.
// False when no book has anything to check. skip_book: a book already checked (the Books
// window's current one), passed over.
bool Frame_SpellCheckRest(HWND frame, FrameState& state, std::uint32_t skip_book = 0);
