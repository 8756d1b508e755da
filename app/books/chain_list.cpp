/*
 * Keeps ordered lists of fixed-size entries, each list stored as one chain of bytes: a header
 * followed by numbered slots that are linked both ways, with removed slots on a free list. An
 * operation loads the whole list as an image, checks its links, changes the image and writes back
 * the parts that changed. Callers hold slot numbers, which stay the same when other entries are
 * inserted, moved or removed. Inside a ChainListReadScope checked images are kept for reuse
 * through one global pointer, and every write here drops them first. Damage found while loading is
 * raised as kErrListDamaged.
 */
#include "app/books/chain_list.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "app/store/block.h"
#include "app/store/chain.h"
#include "app/store/change_count.h"
#include "app/store/family_file.h"
#include "platform/le_bytes.h"
#include "wrapper/error.h"

namespace {

// A slot is a fixed part of kChainListData bytes followed by the entry's own data, so all slots of
// a list have the same size and can be found by multiplication.
std::uint32_t SlotSize(std::uint16_t data_size) { return kChainListData + data_size; }

std::uint32_t SlotOffset(std::uint16_t data_size, std::uint16_t slot) {
  return kChainListHeaderSize + slot * SlotSize(data_size);
}

std::uint16_t Get16(const std::vector<unsigned char>& bytes, std::uint32_t at) {
  return Le_Get16(bytes.data(), at);
}

void Put16(std::vector<unsigned char>& bytes, std::uint32_t at, std::uint16_t value) {
  Le_Put16(bytes.data(), at, value);
}

// Reads the content and checks the invariants of chain_list.h; false when one fails.
bool Read(FamilyFile* file, std::uint32_t list, ChainListImage* image) {
  image->list = list;
  const std::uint32_t length = Chain_GetLength(file, list);
  if (length < kChainListHeaderSize) return false;
  image->bytes.resize(length);
  if (Chain_Read(file, list, image->bytes.data(), 0, length) != length) return false;
  const auto& b = image->bytes;
  const std::uint16_t data_size = Get16(b, kChainListDataSize);
  if (data_size > kChainListMaxDataSize) return false;
  image->data_size = data_size;
  const std::uint32_t body = length - kChainListHeaderSize;
  // The body must be a whole number of slots; a remainder means that the length or the stored data
  // size is wrong.
  if (body % SlotSize(data_size) != 0) return false;
  const std::uint32_t slots = body / SlotSize(data_size);
  const std::uint32_t count = Get16(b, kChainListCount);
  const std::uint32_t free_count = Get16(b, kChainListFreeCount);
  // Each slot is either in the order or free. With 5 slots, a count of 3 needs a free count of 2.
  if (slots > kChainListMaxEntries || count + free_count != slots) return false;
  // Shared by both walks below, so it catches a loop in either list as well as a slot that is in
  // the order and on the free list at once.
  std::vector<unsigned char> seen(slots, 0);
  image->order.clear();
  image->order.reserve(count);
  std::uint16_t previous = kChainListNone;
  for (std::uint16_t s = Get16(b, kChainListFirst); s != kChainListNone;) {
    if (s >= slots || seen[s] != 0 || image->order.size() >= count) return false;
    // Each slot must point back to the one just visited. The first must hold kChainListNone, which
    // is where previous starts.
    if (Get16(b, SlotOffset(data_size, s) + kChainListPrev) != previous) return false;
    seen[s] = 1;
    image->order.push_back(s);
    previous = s;
    s = Get16(b, SlotOffset(data_size, s) + kChainListNext);
  }
  // The cursor field holds the last slot of the order. In an empty list previous is still
  // kChainListNone, and the cursor must be that too.
  if (image->order.size() != count || Get16(b, kChainListCursor) != previous) return false;
  std::uint32_t free_seen = 0;
  for (std::uint16_t s = Get16(b, kChainListFreeHead); s != kChainListNone;) {
    if (s >= slots || seen[s] != 0) return false;
    seen[s] = 1;
    ++free_seen;
    s = Get16(b, SlotOffset(data_size, s) + kChainListFreeNext);
  }
  return free_seen == free_count;
}

// The images a read scope keeps, valid while the file's change count and mode stay as they were.
struct ReadReuse {
  FamilyFile* file = nullptr;
  std::uint32_t changes = 0;
  std::uint32_t mode = 0;
  std::unordered_map<std::uint32_t, ChainListImage> images;
};
// Null unless a ChainListReadScope is alive. There is one for the whole program, so it serves one
// file at a time.
ReadReuse* g_reuse = nullptr;

// Drops the images but leaves the scope in place, so later reads fill it again.
void Forget() {
  if (g_reuse != nullptr) g_reuse->images.clear();
}

// The list's image for reading: the one the read scope keeps, or `own` read now.
const ChainListImage& Loaded(FamilyFile* file, std::uint32_t list, ChainListImage& own) {
  own = ChainListImage{};
  if (list == 0) return own;
  ReadReuse* reuse = g_reuse != nullptr && g_reuse->file == file ? g_reuse : nullptr;
  if (reuse != nullptr) {
    // A change anywhere in the file, or of its mode, makes every kept image doubtful, so all are
    // dropped and not just this list's.
    if (reuse->changes != DB_ChangeCount(file) || reuse->mode != DB_GetMode(file)) {
      reuse->images.clear();
      reuse->changes = DB_ChangeCount(file);
      reuse->mode = DB_GetMode(file);
    }
    const auto found = reuse->images.find(list);
    if (found != reuse->images.end()) return found->second;
  }
  if (!Read(file, list, &own)) Block_Raise(kErrListDamaged);
  // own is emptied by the move; from here on the image lives in the scope's map, where adding
  // further lists does not move it.
  if (reuse != nullptr) return reuse->images[list] = std::move(own);
  return own;
}

// A copy of the list's image, for changes made in it.
ChainListImage LoadChecked(FamilyFile* file, std::uint32_t list) {
  ChainListImage own;
  return Loaded(file, list, own);
}

// Blocks a write adds take the type and owner of the list's first block.
void WriteRange(FamilyFile* file, ChainListImage& image, std::uint32_t offset,
                std::uint32_t count) {
  // Done before the write, so that a write that raises halfway leaves no outdated image behind.
  Forget();
  std::uint32_t list = image.list;
  const unsigned char* first = Block_Get(file, list, 0);
  const std::uint16_t fc = first[kBlockType];
  const std::uint32_t owner = Le_Get32(first, kBlockOwner);
  Chain_Write(file, &list, image.bytes.data() + offset, offset, count,
              static_cast<std::uint32_t>(image.bytes.size()), fc, owner);
}

void WriteHeader(FamilyFile* file, ChainListImage& image) {
  WriteRange(file, image, 0, kChainListHeaderSize);
}

void WriteSlot(FamilyFile* file, ChainListImage& image, std::uint16_t slot) {
  if (slot == kChainListNone) return;
  WriteRange(file, image, SlotOffset(image.data_size, slot), SlotSize(image.data_size));
}

std::uint32_t SlotAt(const ChainListImage& image, std::uint16_t slot) {
  return SlotOffset(image.data_size, slot);
}

// The entry's slot offset; 521 for a slot not in the order.
std::uint32_t LiveSlot(const ChainListImage& image, std::uint16_t slot) {
  // Searches the order and not just the range, so a free slot is refused although its number is
  // valid. kChainListNone is refused as well.
  if (std::find(image.order.begin(), image.order.end(), slot) == image.order.end()) {
    Block_Raise(kErrListPosition);
  }
  return SlotAt(image, slot);
}

// Unlinks slot from the order (the image's links and order vector); returns the slots whose
// links changed.
void Unlink(ChainListImage& image, std::uint16_t slot, std::vector<std::uint16_t>* touched) {
  auto& b = image.bytes;
  const std::uint32_t at = SlotAt(image, slot);
  const std::uint16_t prev = Get16(b, at + kChainListPrev);
  const std::uint16_t next = Get16(b, at + kChainListNext);
  if (prev == kChainListNone) {
    Put16(b, kChainListFirst, next);
  } else {
    Put16(b, SlotAt(image, prev) + kChainListNext, next);
    touched->push_back(prev);
  }
  if (next == kChainListNone) {
    // The removed slot was the last, so the one before it becomes the cursor; for the only entry
    // that is kChainListNone.
    Put16(b, kChainListCursor, prev);
  } else {
    Put16(b, SlotAt(image, next) + kChainListPrev, prev);
    touched->push_back(next);
  }
  image.order.erase(std::find(image.order.begin(), image.order.end(), slot));
  Put16(b, kChainListCount, static_cast<std::uint16_t>(image.order.size()));
}

// Links slot into the order before `before` (0xFFFF: at the end).
void LinkBefore(ChainListImage& image, std::uint16_t slot, std::uint16_t before,
                std::vector<std::uint16_t>* touched) {
  auto& b = image.bytes;
  const std::uint32_t at = SlotAt(image, slot);
  std::uint16_t prev;
  if (before == kChainListNone) {
    prev = Get16(b, kChainListCursor);
    Put16(b, kChainListCursor, slot);
    image.order.push_back(slot);
  } else {
    prev = Get16(b, SlotAt(image, before) + kChainListPrev);
    Put16(b, SlotAt(image, before) + kChainListPrev, slot);
    touched->push_back(before);
    image.order.insert(std::find(image.order.begin(), image.order.end(), before), slot);
  }
  if (prev == kChainListNone) {
    Put16(b, kChainListFirst, slot);
  } else {
    Put16(b, SlotAt(image, prev) + kChainListNext, slot);
    touched->push_back(prev);
  }
  Put16(b, at + kChainListPrev, prev);
  Put16(b, at + kChainListNext, before);
  Put16(b, kChainListCount, static_cast<std::uint16_t>(image.order.size()));
}

// Call this once the image is final, as it copies slots from it. After a move a slot can be listed
// twice: taking 1 out of 1, 2, 3 and putting it before 3 touches 2 both times. The second write
// repeats the same bytes.
void WriteTouched(FamilyFile* file, ChainListImage& image, std::uint16_t slot,
                  const std::vector<std::uint16_t>& touched) {
  WriteHeader(file, image);
  WriteSlot(file, image, slot);
  for (std::uint16_t s : touched) {
    if (s != slot) WriteSlot(file, image, s);
  }
}

}  // namespace

// Filter for ErrorFrame that answers 0 for list damage and 1 for any other code. The functions
// that use it call ErrorClear themselves afterwards.
int ChainList_QuietDamage(ErrorCode* code, int*, std::intptr_t) {
  return *code == kErrListDamaged ? 0 : 1;
}

// The slot is not checked here or in the three accessors below. It must come from the image's
// order, since a number beyond the slots would address memory past the bytes.
std::uint32_t ChainListImage::Value(std::uint16_t slot) const {
  return Le_Get32(bytes.data(), SlotOffset(data_size, slot) + kChainListValue);
}

std::uint16_t ChainListImage::Word(std::uint16_t slot) const {
  return Le_Get16(bytes.data(), SlotOffset(data_size, slot) + kChainListWord);
}

const unsigned char* ChainListImage::Data(std::uint16_t slot) const {
  return bytes.data() + SlotOffset(data_size, slot) + kChainListData;
}

// Changes made through this pointer stay in the image until ChainList_Store writes it.
unsigned char* ChainListImage::MutableData(std::uint16_t slot) {
  return bytes.data() + SlotOffset(data_size, slot) + kChainListData;
}

// Builds the whole list in memory and writes it once, instead of one load and write per entry as
// with ChainList_Insert. Entries take slots 0, 1, 2 and so on in the vector's order; those beyond
// kChainListMaxEntries are left out. Data longer than data_size is cut, shorter data is followed
// by zeros.
std::uint32_t ChainList_CreateFrom(FamilyFile* file, std::uint16_t fc, std::uint32_t owner,
                                   std::uint16_t data_size,
                                   const std::vector<ChainListEntry>& entries) {
  data_size = std::min(data_size, kChainListMaxDataSize);
  const auto count =
      static_cast<std::uint16_t>(std::min<std::size_t>(entries.size(), kChainListMaxEntries));
  std::vector<unsigned char> b(kChainListHeaderSize + count * SlotSize(data_size), 0);
  Put16(b, kChainListDataSize, data_size);
  Put16(b, kChainListCount, count);
  Put16(b, kChainListFirst, count > 0 ? 0 : kChainListNone);
  // For 3 entries first is 0 and the cursor 2; slot 1 gets 0 as previous and 2 as next. The free
  // count keeps the zero the buffer was filled with.
  Put16(b, kChainListCursor, count > 0 ? count - 1 : kChainListNone);
  Put16(b, kChainListFreeHead, kChainListNone);
  for (std::uint16_t s = 0; s < count; ++s) {
    const std::uint32_t at = SlotOffset(data_size, s);
    Put16(b, at + kChainListPrev, s == 0 ? kChainListNone : s - 1);
    Put16(b, at + kChainListNext, s + 1 == count ? kChainListNone : s + 1);
    Put16(b, at + 4, kChainListNone);
    Put16(b, at + kChainListFreeNext, kChainListNone);
    Le_Put32(b.data(), at + kChainListValue, entries[s].value);
    Put16(b, at + kChainListWord, entries[s].word);
    std::memcpy(b.data() + at + kChainListData, entries[s].data.data(),
                std::min<std::size_t>(entries[s].data.size(), data_size));
  }
  std::uint32_t list = 0;
  const auto length = static_cast<std::uint32_t>(b.size());
  Forget();
  Chain_Write(file, &list, b.data(), 0, length, length, fc, owner);
  return list;
}

// Writes the image back whole. The links are not checked on the way, so the caller must have kept
// them consistent; otherwise the next load raises damage. An image of list 0 has no chain to go to
// and is skipped.
void ChainList_Store(FamilyFile* file, ChainListImage& image) {
  if (image.list == 0) return;
  WriteRange(file, image, 0, static_cast<std::uint32_t>(image.bytes.size()));
}

// An empty list is the header alone. Both counts stay zero, and the three link fields need
// kChainListNone because 0 is a valid slot.
std::uint32_t ChainList_Create(FamilyFile* file, std::uint16_t fc, std::uint32_t owner,
                               std::uint16_t data_size) {
  data_size = std::min(data_size, kChainListMaxDataSize);
  unsigned char header[kChainListHeaderSize] = {};
  Le_Put16(header, kChainListDataSize, data_size);
  Le_Put16(header, kChainListFirst, kChainListNone);
  Le_Put16(header, kChainListCursor, kChainListNone);
  Le_Put16(header, kChainListFreeHead, kChainListNone);
  std::uint32_t list = 0;
  Forget();
  Chain_Write(file, &list, header, 0, sizeof header, sizeof header, fc, owner);
  return list;
}

void ChainList_Free(FamilyFile* file, std::uint32_t* list) {
  // Otherwise an open read scope could still answer for the freed list.
  Forget();
  Chain_FreeIfAny(file, list);
}

// Only the outermost scope takes effect. An inner one leaves the existing images alone and owns
// nothing, and if it names another file, that file's lists are read afresh each time.
ChainListReadScope::ChainListReadScope(FamilyFile* file) {
  if (g_reuse != nullptr || file == nullptr) return;
  g_reuse = new ReadReuse;
  g_reuse->file = file;
  g_reuse->changes = DB_ChangeCount(file);
  g_reuse->mode = DB_GetMode(file);
  owner_ = true;
}

ChainListReadScope::~ChainListReadScope() {
  // An inner scope that ends must not delete the images the outer one still uses.
  if (!owner_) return;
  delete g_reuse;
  g_reuse = nullptr;
}

ChainListImage ChainList_Load(FamilyFile* file, std::uint32_t list) {
  return LoadChecked(file, list);
}

// Answers with false where the loading functions would raise. Numbers outside the file and free
// blocks are sorted out before anything is read from them.
bool ChainList_IsSound(FamilyFile* file, std::uint32_t list) {
  if (list == 0 || list >= Block_GetCount(file) || Block_IsFree(file, list)) return false;
  ChainListImage image;
  bool sound = false;
  ErrorFrame frame(ChainList_QuietDamage);
  if (frame.Run([&] { sound = Read(file, list, &image); }) != 0) {
    ErrorClear();
    return false;
  }
  return sound;
}

// Makes a new list from what can still be reached in a damaged one and returns its number, which
// the caller must store in place of the old. Only the forward links are followed; back links,
// counts and the free list are ignored, since they may be the damaged part. If nothing can be read
// the new list is empty.
std::uint32_t ChainList_Salvage(FamilyFile* file, std::uint32_t list, std::uint16_t data_size) {
  std::vector<unsigned char> bytes;
  std::uint16_t fc = 0;
  std::uint32_t owner = 0;
  bool readable = false;
  {
    // What cannot be read is lost; everything before it is kept.
    ErrorFrame frame(ChainList_QuietDamage);
    const ErrorCode code = frame.Run([&] {
      if (list == 0 || list >= Block_GetCount(file) || Block_IsFree(file, list)) return;
      const unsigned char* first = Block_Get(file, list, 0);
      fc = first[kBlockType];
      owner = Le_Get32(first, kBlockOwner);
      const std::uint32_t length = Chain_GetLength(file, list);
      bytes.resize(length);
      if (Chain_Read(file, list, bytes.data(), 0, length) != length) bytes.clear();
      readable = true;
    });
    if (code != 0) {
      ErrorClear();
      bytes.clear();
      // The old chain could not be read through, so it is not freed below. The type and owner, if
      // already fetched, still go to the new list.
      readable = false;
    }
  }
  if (bytes.size() >= kChainListHeaderSize) {
    const std::uint16_t stored = Get16(bytes, kChainListDataSize);
    // The stored size wins when it is within the limit, because it decides where each slot begins.
    // The caller's value serves only when the header is missing or its size is too large.
    if (stored <= kChainListMaxDataSize) data_size = stored;
  }
  const std::uint32_t fresh = ChainList_Create(file, fc, owner, data_size);
  if (bytes.size() >= kChainListHeaderSize) {
    // The division drops an incomplete slot at the end of the bytes.
    const std::uint32_t slots =
        static_cast<std::uint32_t>((bytes.size() - kChainListHeaderSize) / SlotSize(data_size));
    std::vector<unsigned char> seen(slots, 0);
    std::uint32_t kept = 0;
    // Stops at the first link that leaves the slots or returns to one already taken. With 8 slots
    // and the links 0, 3, 9, entries 0 and 3 are kept.
    for (std::uint16_t s = Get16(bytes, kChainListFirst);
         s != kChainListNone && s < slots && seen[s] == 0 && kept < kChainListMaxEntries; ++kept) {
      seen[s] = 1;
      const std::uint32_t at = SlotOffset(data_size, s);
      // Adding each entry at the end keeps the old order, though the entries get new slot numbers.
      ChainList_Insert(file, fresh, Le_Get32(bytes.data(), at + kChainListValue),
                       Get16(bytes, at + kChainListWord), bytes.data() + at + kChainListData,
                       kChainListNone);
      s = Get16(bytes, at + kChainListNext);
    }
  }
  // Freed only after the copy is complete, so an error during the inserts leaves the old chain in
  // place.
  if (readable) {
    std::uint32_t old = list;
    Forget();
    Chain_FreeIfAny(file, &old);
  }
  return fresh;
}

std::uint32_t ChainList_Count(FamilyFile* file, std::uint32_t list) {
  ChainListImage own;
  return Loaded(file, list, own).Count();
}

std::uint16_t ChainList_At(FamilyFile* file, std::uint32_t list, std::uint32_t position) {
  ChainListImage own;
  const ChainListImage& image = Loaded(file, list, own);
  // The position just past the last entry gives kChainListNone, which ChainList_Insert and
  // ChainList_Move take as the end. With 3 entries, position 3 is allowed and position 4 raises.
  if (position == image.Count()) return kChainListNone;
  if (position > image.Count()) Block_Raise(kErrListPosition);
  return image.order[position];
}

// A slot that is not in the order gives the count instead of an error, and ChainList_At turns that
// position into kChainListNone.
std::uint32_t ChainList_PosOf(FamilyFile* file, std::uint32_t list, std::uint16_t slot) {
  ChainListImage own;
  const ChainListImage& image = Loaded(file, list, own);
  const auto found = std::find(image.order.begin(), image.order.end(), slot);
  return static_cast<std::uint32_t>(found - image.order.begin());
}

// Takes a free slot if there is one and otherwise adds a slot at the end of the chain. Returns
// kChainListNone for list 0 or a full list, so callers must check the result. data, when given,
// must hold data_size bytes; without it the entry's data is zero.
std::uint16_t ChainList_Insert(FamilyFile* file, std::uint32_t list, std::uint32_t value,
                               std::uint16_t word, const void* data, std::uint16_t before) {
  ChainListImage image = LoadChecked(file, list);
  if (list == 0 || image.Count() >= kChainListMaxEntries) return kChainListNone;
  // Checked before the image is changed; the result is not needed, only the error for a slot that
  // is not in the order.
  if (before != kChainListNone) LiveSlot(image, before);
  auto& b = image.bytes;
  std::uint16_t slot = Get16(b, kChainListFreeHead);
  if (slot != kChainListNone) {
    Put16(b, kChainListFreeHead, Get16(b, SlotAt(image, slot) + kChainListFreeNext));
    Put16(b, kChainListFreeCount, static_cast<std::uint16_t>(Get16(b, kChainListFreeCount) - 1));
  } else {
    // The new number is the slot count before the resize: with 5 slots, 0 to 4, the new one is 5.
    slot =
        static_cast<std::uint16_t>((b.size() - kChainListHeaderSize) / SlotSize(image.data_size));
    b.resize(b.size() + SlotSize(image.data_size), 0);
  }
  const std::uint32_t at = SlotAt(image, slot);
  Put16(b, at + 4, kChainListNone);
  Put16(b, at + kChainListFreeNext, kChainListNone);
  // Every field is set, because a reused slot still holds the value, word and data of the entry
  // removed from it.
  Le_Put32(b.data(), at + kChainListValue, value);
  Put16(b, at + kChainListWord, word);
  if (data != nullptr) {
    std::memcpy(b.data() + at + kChainListData, data, image.data_size);
  } else {
    std::memset(b.data() + at + kChainListData, 0, image.data_size);
  }
  std::vector<std::uint16_t> touched;
  LinkBefore(image, slot, before, &touched);
  WriteTouched(file, image, slot, touched);
  return slot;
}

// The slot goes to the head of the free list, so the slot removed last is the first to be reused.
// The chain does not shrink, and a slot number kept by a caller may later name a different entry.
void ChainList_Remove(FamilyFile* file, std::uint32_t list, std::uint16_t slot) {
  ChainListImage image = LoadChecked(file, list);
  const std::uint32_t at = LiveSlot(image, slot);
  std::vector<std::uint16_t> touched;
  Unlink(image, slot, &touched);
  auto& b = image.bytes;
  Put16(b, at + kChainListPrev, kChainListNone);
  Put16(b, at + kChainListNext, kChainListNone);
  Put16(b, at + kChainListFreeNext, Get16(b, kChainListFreeHead));
  Put16(b, kChainListFreeHead, slot);
  Put16(b, kChainListFreeCount, static_cast<std::uint16_t>(Get16(b, kChainListFreeCount) + 1));
  WriteTouched(file, image, slot, touched);
}

void ChainList_Move(FamilyFile* file, std::uint32_t list, std::uint16_t slot,
                    std::uint16_t before) {
  ChainListImage image = LoadChecked(file, list);
  const std::uint32_t at = LiveSlot(image, slot);
  // Moving an entry before itself changes nothing, and LinkBefore could not find it once it was
  // unlinked.
  if (before == slot) return;
  if (before != kChainListNone) LiveSlot(image, before);
  // Already in place. This also covers the last entry moved to the end, where both sides are
  // kChainListNone.
  if (Get16(image.bytes, at + kChainListNext) == before) return;
  std::vector<std::uint16_t> touched;
  Unlink(image, slot, &touched);
  LinkBefore(image, slot, before, &touched);
  WriteTouched(file, image, slot, touched);
}

std::uint32_t ChainList_GetValue(FamilyFile* file, std::uint32_t list, std::uint16_t slot) {
  ChainListImage own;
  const ChainListImage& image = Loaded(file, list, own);
  LiveSlot(image, slot);
  return image.Value(slot);
}

void ChainList_SetValue(FamilyFile* file, std::uint32_t list, std::uint16_t slot,
                        std::uint32_t value) {
  ChainListImage image = LoadChecked(file, list);
  const std::uint32_t at = LiveSlot(image, slot) + kChainListValue;
  // An equal value is not written, which spares the file a change. Otherwise only these 4 bytes go
  // out, as no link is affected.
  if (Le_Get32(image.bytes.data(), at) == value) return;
  Le_Put32(image.bytes.data(), at, value);
  WriteRange(file, image, at, 4);
}

std::uint16_t ChainList_GetWord(FamilyFile* file, std::uint32_t list, std::uint16_t slot) {
  ChainListImage own;
  const ChainListImage& image = Loaded(file, list, own);
  LiveSlot(image, slot);
  return image.Word(slot);
}

void ChainList_SetWord(FamilyFile* file, std::uint32_t list, std::uint16_t slot,
                       std::uint16_t word) {
  ChainListImage image = LoadChecked(file, list);
  const std::uint32_t at = LiveSlot(image, slot) + kChainListWord;
  if (Get16(image.bytes, at) == word) return;
  Put16(image.bytes, at, word);
  WriteRange(file, image, at, 2);
}

// The whole output is zeroed first, so the part beyond the entry's data reads as zero. With
// data_size 10, offset 8 and count 6, two bytes are copied and four stay zero. out must have room
// for count bytes.
void ChainList_ReadData(FamilyFile* file, std::uint32_t list, std::uint16_t slot, void* out,
                        std::uint32_t offset, std::uint32_t count) {
  ChainListImage own;
  const ChainListImage& image = Loaded(file, list, own);
  LiveSlot(image, slot);
  std::memset(out, 0, count);
  if (offset >= image.data_size) return;
  count = std::min(count, image.data_size - offset);
  std::memcpy(out, image.Data(slot) + offset, count);
}

void ChainList_WriteData(FamilyFile* file, std::uint32_t list, std::uint16_t slot,
                         const void* source, std::uint32_t offset, std::uint32_t count) {
  ChainListImage image = LoadChecked(file, list);
  const std::uint32_t at = LiveSlot(image, slot) + kChainListData + offset;
  if (offset >= image.data_size) return;
  // Without this limit the write would run into the next slot's links. With data_size 10, offset 8
  // and count 6, only 2 bytes are compared and written, and the rest of the source is ignored.
  count = std::min(count, image.data_size - offset);
  if (std::memcmp(image.bytes.data() + at, source, count) == 0) return;
  std::memcpy(image.bytes.data() + at, source, count);
  WriteRange(file, image, at, count);
}
