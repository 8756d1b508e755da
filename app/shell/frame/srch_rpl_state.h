// The search-and-replace state that each frame keeps for its lifetime: where the run is (which
// pass, item and record gave the current text), what the user asked for in the dialog, the
// run's counters and flags, and the two text buffers the frame provides. The search and replace
// engine (app/sources/replace) owns every value; the shell only holds it, as it holds the find
// dialogs' SearchContext.
#pragma once

#include <array>
#include <cstdint>

#include "platform/win/types.h"

struct FamilyFile;

// The pattern and the replacement: 256 characters and the terminator.
constexpr int kSrchRplTextMost = 256;
using SrchRplText = std::array<char, kSrchRplTextMost + 1>;
constexpr int kSrchRplLocationSize = 80;

struct SrchRplState {
  std::uint16_t magic = 0;
  std::uint16_t magic2 = 0;
  HWND dialog = nullptr;
  HWND parent = nullptr;
  FamilyFile* file = nullptr;
  std::int32_t pass_kind = 0;
  std::int32_t item_kind = 0;
  // 1 frame run, 13 run from the notes window, 40 dialog of the text-editor view.
  std::int32_t context = 1;
  std::int32_t individual = 0;
  std::int32_t marriage = 0;
  std::int32_t editor_individual = 0;
  std::int32_t editor_marriage = 0;
  std::int32_t field = 0;
  std::uint16_t value_index = 0;
  std::uint32_t attachment = 0;
  std::uint16_t citation_number = 0;
  std::int32_t citation_entry = 0;
  std::uint32_t record = 0;
  std::uint16_t book_index = 0;
  std::uint32_t book = 0;
  std::uint16_t book_item = 0;
  std::int32_t last_text_book = 0;
  std::uint16_t last_text_item = 0xFFFF;
  std::int32_t todo_number = 0;
  // Bit 0 match case, bit 1 whole words only.
  std::int32_t options = 2;
  // 0 none, 1 find next, 2 replace this one, 4 replace all, 8 close (stop), 16 start over.
  std::int32_t action = 0;
  std::array<char, kSrchRplLocationSize> location{};
  // The text being scanned (null while no match is shown) and its buffer's size.
  char* text = nullptr;
  std::uint32_t text_limit = 0;
  char* pattern = nullptr;
  char* replacement = nullptr;
  std::uint32_t match_start = 0;
  std::uint16_t replacements = 0;
  std::int32_t names_confirmed = 0;
  std::int32_t changed = 0;
  std::int32_t found = 0;
  std::int32_t skipped = 0;
  std::int32_t pattern_changed = 0;
  std::int32_t undo_armed = 0;
  std::int32_t replace_allowed = 1;
  std::uint16_t progress_base = 0;
};
