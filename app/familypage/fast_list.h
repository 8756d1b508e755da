// Fast-fill word lists: the most-recent-first list of texts typed into fields of one kind
// (places, fact comments, causes of death, address parts, source titles, picture categories,
// surnames), from which the fast-fill fields complete what the user types.
//
// A list is one block of bytes, the same in memory and in its stream of the family file
// (little-endian):
//   offset  size        field
//        0     2        magic 0x4251 (0x9300 is accepted too)
//        2     2        0
//        4     2        count: entries
//        6     2        capacity: most entries kept (50 in every list the program makes)
//        8     2        size: bytes of the whole block, header included (32 when empty)
//       10     4        flags: bit 0 changed, bit 1 typed (stored as they are)
//       14    18        0
//       32     2 x n    each entry's start, in 16-bit units from the start of the text area
//   32 + 2n             the text area: the entries' texts, NUL-terminated 16-bit characters,
//                       packed without gaps
// Entry 0 is the most recently added or used text, the last the oldest.
//
// Invariants of a valid block, checked by FastList_IsValid before any list is used:
//   (1) the magic and the zero word as above, and size equals the block's length;
//   (2) size = 32 + 2 x count + 2 x (characters + terminators of all texts);
//   (3) the entries' starts, taken in order of position, begin at 0 and each begins where the
//       text before it ends (after its terminator), so every text starts and ends inside the
//       block and no two entries share a text.
// Every operation keeps them: an addition cuts its text to kFastListMaxChars characters and
// drops the oldest entries first when the block would pass 65,535 bytes.
//
// Texts are handed in and out as the program's 8-bit texts; comparisons ignore case in the
// program locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

constexpr std::uint16_t kFastListMagic = 0x4251;
constexpr std::uint16_t kFastListMagicOther = 0x9300;
constexpr std::size_t kFastListHeader = 32;
constexpr std::size_t kFastListMaxBytes = 0xFFFF;
// An entry holds at most this many characters (the 8-bit texts read back hold as many).
constexpr int kFastListMaxChars = 511;
constexpr std::uint16_t kFastListCapacity = 50;

// Header offsets.
constexpr std::size_t kFastListOffMagic = 0;
constexpr std::size_t kFastListOffZero = 2;
constexpr std::size_t kFastListOffCount = 4;
constexpr std::size_t kFastListOffCapacity = 6;
constexpr std::size_t kFastListOffSize = 8;
constexpr std::size_t kFastListOffFlags = 10;

// Flag bits.
constexpr std::uint32_t kFastListChanged = 0x1;
constexpr std::uint32_t kFastListTyped = 0x2;

struct FastList {
  std::vector<unsigned char> block;
};
// Where a list lives: a slot of the file's table, which may hold no list.
using FastListSlot = std::unique_ptr<FastList>;

// Entries; 0 for none.
int FastList_Count(const FastList* list);
// Entry n as 8-bit text in the program's one shared buffer (valid until the next call that uses
// it); null when n is out of range or there is no list.
const char* FastList_GetText(const FastList* list, int n);
// The index of the entry equal to text (exact), or of the entry beginning with text that sorts
// first (not exact; its text is left in the shared buffer); -1 when none, for no list or an
// empty text.
int FastList_Find(const FastList* list, const char* text, bool exact);
// The best entry beginning with prefix, in the shared buffer; null when none.
const char* FastList_Complete(const FastList* list, const char* prefix);

// Adds text at the front (an equal entry moves there and takes the new capitalisation). Nothing
// happens without a list, for texts of fewer than two characters, or when the block is not valid.
void FastList_Add(FastListSlot& slot, const char* text);
// Removes entry n; out of range: nothing.
void FastList_Remove(FastList* list, int n);
// Removes the entry FastList_Find (not exact) finds for prefix, if any.
void FastList_RemoveMatch(FastList* list, const char* prefix);

// A missing list counts as valid.
bool FastList_IsValid(const FastList* list);
bool FastList_IsValidBlock(const unsigned char* block, std::size_t length);
// The size field; 0 for no list.
std::uint16_t FastList_Size(const FastList* list);
bool FastList_IsChanged(const FastList* list);
void FastList_ClearChanged(FastList* list);
bool FastList_IsTyped(const FastList* list);
void FastList_SetTyped(FastList* list, bool on);
// A valid list keeps its entries and has changed cleared; otherwise (none, or an invalid block,
// which goes) a new empty list of that capacity takes the slot, marked changed when it replaced
// an invalid block. Answers true when it replaced one.
bool FastList_Reset(FastListSlot& slot, std::uint16_t capacity);
