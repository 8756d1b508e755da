// ChainList: an ordered list of at most 512 entries kept in one chain of AUX.DB blocks. The
// books list and every book's outline are ChainLists. An entry keeps its slot (its place in the
// chain) for its whole life; its position (its place in the order) changes as entries are
// inserted, moved and removed. Callers hold entries by slot.
//
// Layout of the chain's content (kChainList* offsets, little-endian):
//   offset  width  field
//     0-19         zero
//       20     u16  data size n of every entry
//       22     u16  entry count (entries in the order)
//       24     u16  free-entry count (slots on the free list)
//       26     u16  first entry's slot, 0xFFFF when empty
//       28     u16  cursor: the last entry's slot, 0xFFFF when empty
//       30     u16  free-list head, 0xFFFF when none
//   from 32: slots of 14 + n bytes each:
//        0     u16  previous entry's slot (0xFFFF first)
//        2     u16  next entry's slot (0xFFFF last)
//        4     u16  0xFFFF
//        6     u16  next free slot while on the free list, else 0xFFFF
//        8     u32  value
//       12     u16  word
//       14       n  data
//
// Invariants of a sound list (checked when it is read; a list that breaks one raises 523):
//  (1) the content holds the header and a whole number of slots, at most 512 of them;
//  (2) count + free count = number of slots;
//  (3) the order's walk from the first slot visits count distinct slots and ends at the cursor;
//  (4) the free list's walk visits free-count distinct slots, none of them in the order.
#pragma once

#include <cstdint>
#include <vector>

struct FamilyFile;

constexpr std::uint32_t kChainListDataSize = 20;   // u16
constexpr std::uint32_t kChainListCount = 22;      // u16
constexpr std::uint32_t kChainListFreeCount = 24;  // u16
constexpr std::uint32_t kChainListFirst = 26;      // u16
constexpr std::uint32_t kChainListCursor = 28;     // u16
constexpr std::uint32_t kChainListFreeHead = 30;   // u16
constexpr std::uint32_t kChainListHeaderSize = 32;
constexpr std::uint32_t kChainListPrev = 0;
constexpr std::uint32_t kChainListNext = 2;
constexpr std::uint32_t kChainListFreeNext = 6;
constexpr std::uint32_t kChainListValue = 8;
constexpr std::uint32_t kChainListWord = 12;
constexpr std::uint32_t kChainListData = 14;
constexpr std::uint16_t kChainListNone = 0xFFFF;
constexpr std::uint16_t kChainListMaxEntries = 512;
// The largest data size: 512 slots of it still fit a chain.
constexpr std::uint16_t kChainListMaxDataSize = 100;
// A position past the end of a list.
constexpr std::int32_t kErrListPosition = 521;
// A damaged list or block.
constexpr std::int32_t kErrListDamaged = 523;

// A list read whole: walks and repeated reads use one image instead of reading the chain again
// for each entry. It reflects the list at the time it was read.
struct ChainListImage {
  std::uint32_t list = 0;
  std::uint16_t data_size = 0;
  std::vector<unsigned char> bytes;
  // Slots in order.
  std::vector<std::uint16_t> order;

  std::uint32_t Count() const { return static_cast<std::uint32_t>(order.size()); }
  std::uint32_t Value(std::uint16_t slot) const;
  std::uint16_t Word(std::uint16_t slot) const;
  const unsigned char* Data(std::uint16_t slot) const;
  // For changes made in the image and written back whole (ChainList_Store).
  unsigned char* MutableData(std::uint16_t slot);
};

// While one lives, the reads of a list of `file` reuse the image read first: a window drawing
// many rows of one outline reads it once, not once for each row's type, depth and name. A write
// through these functions, any other change of the file (its change count) and an undo or redo
// (its mode) make the next read read the list again. Scopes nest; the outermost ends the reuse.
class ChainListReadScope {
 public:
  explicit ChainListReadScope(FamilyFile* file);
  ~ChainListReadScope();
  ChainListReadScope(const ChainListReadScope&) = delete;
  ChainListReadScope& operator=(const ChainListReadScope&) = delete;

 private:
  bool owner_ = false;
};

// One entry of a list made whole (ChainList_CreateFrom).
struct ChainListEntry {
  std::uint32_t value = 0;
  std::uint16_t word = 0;
  std::vector<unsigned char> data;
};

// The error filter of work that meets damaged blocks (523) as an answer rather than a failure:
// the damage is not reported to the user. Other errors are.
int ChainList_QuietDamage(std::int32_t* code, int* retryable, std::intptr_t data);

// A new empty list whose entries carry data_size bytes (at most kChainListMaxDataSize).
std::uint32_t ChainList_Create(FamilyFile* file, std::uint16_t fc, std::uint32_t owner,
                               std::uint16_t data_size);
// A new list holding the entries in order (at most 512; more are left out), written at once.
std::uint32_t ChainList_CreateFrom(FamilyFile* file, std::uint16_t fc, std::uint32_t owner,
                                   std::uint16_t data_size,
                                   const std::vector<ChainListEntry>& entries);
// Writes an image whose entries' values, words or data were changed in place back into its list.
void ChainList_Store(FamilyFile* file, ChainListImage& image);
// Frees the list's chain and clears *list; 0 does nothing.
void ChainList_Free(FamilyFile* file, std::uint32_t* list);
// Reads the whole list and checks it; 523 when it is damaged. An empty image for list 0.
ChainListImage ChainList_Load(FamilyFile* file, std::uint32_t list);
// Only the list's header and chain checked, without raising: false when it is damaged.
bool ChainList_IsSound(FamilyFile* file, std::uint32_t list);

// A damaged list made sound again: the entries reachable in order from its first entry (at most
// 512, each slot once) are kept, in that order, in a new chain of the same type and owner; the
// old chain is freed when it can be walked. The new list's handle (an empty list when nothing
// could be read); data_size is used when the header cannot be read.
std::uint32_t ChainList_Salvage(FamilyFile* file, std::uint32_t list, std::uint16_t data_size);

std::uint32_t ChainList_Count(FamilyFile* file, std::uint32_t list);
// The slot at a position; 0xFFFF for the position equal to the count; 521 beyond it.
std::uint16_t ChainList_At(FamilyFile* file, std::uint32_t list, std::uint32_t position);
// The position of the entry in a slot; the count when the slot is not in the order.
std::uint32_t ChainList_PosOf(FamilyFile* file, std::uint32_t list, std::uint16_t slot);
// A new entry before the entry in before (0xFFFF: at the end); its slot, or 0xFFFF and no change
// when the list holds 512 entries. data may be null (zeros).
std::uint16_t ChainList_Insert(FamilyFile* file, std::uint32_t list, std::uint32_t value,
                               std::uint16_t word, const void* data, std::uint16_t before);
// Unlinks the entry and puts its slot on the free list.
void ChainList_Remove(FamilyFile* file, std::uint32_t list, std::uint16_t slot);
// Moves the entry before another one (0xFFFF: to the end); nothing when it already stands there.
void ChainList_Move(FamilyFile* file, std::uint32_t list, std::uint16_t slot, std::uint16_t before);

// One entry's fields; a slot not in the order raises 521. Setters write only a change.
std::uint32_t ChainList_GetValue(FamilyFile* file, std::uint32_t list, std::uint16_t slot);
void ChainList_SetValue(FamilyFile* file, std::uint32_t list, std::uint16_t slot,
                        std::uint32_t value);
std::uint16_t ChainList_GetWord(FamilyFile* file, std::uint32_t list, std::uint16_t slot);
void ChainList_SetWord(FamilyFile* file, std::uint32_t list, std::uint16_t slot,
                       std::uint16_t word);
// count bytes of the entry's data from offset (bounded by the data size).
void ChainList_ReadData(FamilyFile* file, std::uint32_t list, std::uint16_t slot, void* out,
                        std::uint32_t offset, std::uint32_t count);
void ChainList_WriteData(FamilyFile* file, std::uint32_t list, std::uint16_t slot,
                         const void* source, std::uint32_t offset, std::uint32_t count);
