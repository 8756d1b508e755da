/*
 * Edits a word list held as one contiguous byte block: a header, a table of 16-bit starts with the
 * newest entry first, and then the zero-terminated UTF-16 texts. The same bytes are what the
 * stream stores, so each edit has to leave the texts packed and the count and size fields right,
 * or validation rejects the list. Lookups narrow the entries to 8-bit text and compare them
 * without regard to case, and adding is built on finding and removing. Texts handed out live in
 * one static buffer, so a caller must copy a result it wants to keep past the next lookup.
 */
#include "app/familypage/fast_list.h"

#include <algorithm>
#include <cstring>

#include "app/store/wide_string.h"
#include "platform/le_bytes.h"
#include "platform/win/nls.h"
#include "wrapper/locale.h"

namespace {

// The one buffer the texts handed out live in.
char shared_text[kFastListMaxChars + 1];

std::uint16_t get16(const FastList* list, std::size_t at) {
  return Le_Get16(list->block.data(), at);
}
void put16(FastList* list, std::size_t at, std::uint16_t v) { Le_Put16(list->block.data(), at, v); }

int count_of(const FastList* list) { return get16(list, kFastListOffCount); }
// The text area follows the table, so its place depends on the count field: with three entries it
// begins six bytes after the header. Code that changes the table must not call this until the
// count is updated too.
std::size_t area_of(const FastList* list) {
  return kFastListHeader + 2 * static_cast<std::size_t>(count_of(list));
}
// Starts count 16-bit units from the beginning of the text area, not bytes from the block's. They
// therefore stay right when a table slot is added or removed and the whole area shifts.
std::size_t start_of(const FastList* list, int n) {
  return get16(list, kFastListHeader + 2 * static_cast<std::size_t>(n));
}
std::uint32_t flags_of(const FastList* list) {
  return Le_Get32(list->block.data(), kFastListOffFlags);
}
void set_flags(FastList* list, std::uint32_t flags) {
  Le_Put32(list->block.data(), kFastListOffFlags, flags);
}

// Characters of entry n before its terminator (the block is valid).
std::size_t length_of(const FastList* list, int n) {
  const unsigned char* b = list->block.data();
  std::size_t at = area_of(list) + 2 * start_of(list, n);
  std::size_t length = 0;
  while (Le_Get16(b, at) != 0) {
    at += 2;
    ++length;
  }
  return length;
}

// Entry n as 8-bit text, at most kFastListMaxChars characters, into out.
void narrow_entry(const FastList* list, int n, char* out) {
  const unsigned char* b = list->block.data();
  const std::size_t at = area_of(list) + 2 * start_of(list, n);
  char16_t wide[kFastListMaxChars + 1];
  int i = 0;
  for (; i < kFastListMaxChars; ++i) {
    const char16_t c = Le_Get16(b, at + 2 * static_cast<std::size_t>(i));
    if (c == 0) break;
    wide[i] = c;
  }
  wide[i] = 0;
  WStr_ToNarrowN(wide, out, kFastListMaxChars);
}

// A null list passes FastList_IsValid, so it is ruled out here before anything reads its block.
bool usable(const FastList* list) { return list != nullptr && FastList_IsValid(list); }

int compare(const char* a, const char* b) {
  return Locale_StringCompare(Locale_Id(), NORM_IGNORECASE, a, -1, b, -1);
}

}  // namespace

// The order of the checks matters: the length must cover the header before its fields are read,
// and the table must fit before its starts are read.
bool FastList_IsValidBlock(const unsigned char* b, std::size_t length) {
  if (b == nullptr || length < kFastListHeader || length > kFastListMaxBytes) return false;
  const std::uint16_t magic = Le_Get16(b, kFastListOffMagic);
  if (magic != kFastListMagic && magic != kFastListMagicOther) return false;
  if (Le_Get16(b, kFastListOffZero) != 0 || Le_Get16(b, kFastListOffSize) != length) return false;
  const std::size_t count = Le_Get16(b, kFastListOffCount);
  const std::size_t area = kFastListHeader + 2 * count;
  if (area > length || (length - area) % 2 != 0) return false;
  std::vector<std::size_t> starts(count);
  for (std::size_t n = 0; n < count; ++n) starts[n] = Le_Get16(b, kFastListHeader + 2 * n);
  // The table runs in order of recency, not of position, so a sorted copy is what can be walked
  // from the front of the area.
  std::sort(starts.begin(), starts.end());
  // Each text begins where the one before ended: packed, distinct and terminated inside.
  const std::size_t units = (length - area) / 2;
  // Texts of 5 and 4 units must start at 0 and 6: expected goes from 0 to 6 to 11, and the area
  // must hold exactly 11 units. A gap, an overlap or a repeated start breaks the chain.
  std::size_t expected = 0;
  for (std::size_t start : starts) {
    if (start != expected) return false;
    std::size_t unit = start;
    while (unit < units && Le_Get16(b, area + 2 * unit) != 0) ++unit;
    if (unit >= units) return false;
    expected = unit + 1;
  }
  return expected == units;
}

bool FastList_IsValid(const FastList* list) {
  return list == nullptr || FastList_IsValidBlock(list->block.data(), list->block.size());
}

int FastList_Count(const FastList* list) { return list != nullptr ? count_of(list) : 0; }

// The result is overwritten by the next call and by any prefix search that finds a match.
const char* FastList_GetText(const FastList* list, int n) {
  if (!usable(list) || n < 0 || n >= count_of(list)) return nullptr;
  narrow_entry(list, n, shared_text);
  return shared_text;
}

// An exact search returns the first equal entry and leaves the shared buffer alone. A prefix
// search goes through the whole list and leaves the text of its best match in the buffer, where
// FastList_Complete picks it up.
int FastList_Find(const FastList* list, const char* text, bool exact) {
  if (!usable(list) || text == nullptr || *text == 0) return -1;
  const int length = static_cast<int>(std::strlen(text));
  char entry[kFastListMaxChars + 1];
  int best = -1;
  for (int n = 0; n < count_of(list); ++n) {
    narrow_entry(list, n, entry);
    if (exact) {
      if (compare(entry, text) == 0) return n;
      continue;
    }
    if (Locale_StringCompareN(Locale_Id(), NORM_IGNORECASE, entry, text, length) != 0) continue;
    // A later entry wins only when it sorts strictly before the best so far.
    if (best < 0 || compare(entry, shared_text) < 0) {
      best = n;
      std::memcpy(shared_text, entry, sizeof entry);
    }
  }
  return best;
}

const char* FastList_Complete(const FastList* list, const char* prefix) {
  return FastList_Find(list, prefix, false) >= 0 ? shared_text : nullptr;
}

void FastList_Remove(FastList* list, int n) {
  if (!usable(list) || n < 0 || n >= count_of(list)) return;
  const std::size_t length = length_of(list, n);
  const std::size_t start = start_of(list, n);
  const std::size_t area = area_of(list);
  auto& block = list->block;
  // The text goes, and the texts after it move down over it.
  const auto text_at = block.begin() + static_cast<std::ptrdiff_t>(area + 2 * start);
  // The length leaves out the terminator, hence the added one: a text of 5 units takes 12 bytes.
  block.erase(text_at, text_at + static_cast<std::ptrdiff_t>(2 * (length + 1)));
  const int count = count_of(list);
  for (int k = 0; k < count; ++k) {
    const std::size_t s = start_of(list, k);
    // With Rome at start 6 and Paris at 0, removing Paris takes out 6 units and Rome's start
    // becomes 0. Starts below the removed one do not move.
    if (s > start) {
      put16(list, kFastListHeader + 2 * static_cast<std::size_t>(k),
            static_cast<std::uint16_t>(s - (length + 1)));
    }
  }
  // Then its slot of the table, which moves the whole text area down by two bytes.
  const auto slot_at = block.begin() + static_cast<std::ptrdiff_t>(kFastListHeader +
                                                                   2 * static_cast<std::size_t>(n));
  // Comes after the loop, which still reads the table by the old count. The position is worked out
  // anew because the first erase made earlier iterators invalid.
  block.erase(slot_at, slot_at + 2);
  put16(list, kFastListOffCount, static_cast<std::uint16_t>(count - 1));
  put16(list, kFastListOffSize, static_cast<std::uint16_t>(block.size()));
}

void FastList_RemoveMatch(FastList* list, const char* prefix) {
  const int n = FastList_Find(list, prefix, false);
  if (n >= 0) FastList_Remove(list, n);
}

// A text of fewer than two characters is ignored and does not mark the list changed.
void FastList_Add(FastListSlot& slot, const char* text) {
  FastList* list = slot.get();
  if (list == nullptr || text == nullptr || !FastList_IsValid(list)) return;
  // Entries are kept to the length every reader takes back (lists copied from another file may
  // hold longer texts).
  char cut[kFastListMaxChars + 1];
  const std::size_t length = strnlen(text, kFastListMaxChars);
  std::memcpy(cut, text, length);
  cut[length] = 0;
  if (length < 2) return;
  set_flags(list, flags_of(list) | kFastListChanged);
  char16_t wide[kFastListMaxChars + 1];
  WStr_FromNarrowN(cut, wide, static_cast<int>(length));
  // Measured on the converted text, since that is what gets stored.
  const std::size_t units = static_cast<std::size_t>(WStr_Length(wide));
  // An equal entry goes first: the new text takes its place at the front with its own
  // capitalisation.
  const int equal = FastList_Find(list, cut, true);
  // Removing the equal entry before room is made means that adding a known word to a full list
  // pushes no other entry out.
  if (equal >= 0) FastList_Remove(list, equal);
  // Two bytes per unit, two for the terminator and two for the table slot: a text of 4 units needs
  // 12 bytes.
  const std::size_t grow = 2 * units + 4;
  const int capacity = get16(list, kFastListOffCapacity);
  // The oldest entries make room: for the capacity, and for the 16-bit size.
  while (count_of(list) > 0 &&
         (count_of(list) >= capacity || list->block.size() + grow > kFastListMaxBytes)) {
    // The last index is the oldest entry, because new ones are inserted at the front of the table.
    FastList_Remove(list, count_of(list) - 1);
  }
  if (list->block.size() + grow > kFastListMaxBytes) return;
  auto& block = list->block;
  // The units already in use give the new text's start, as it is appended at the end: after Paris
  // alone that is 6. It must be taken before the block grows.
  const std::size_t start = (block.size() - area_of(list)) / 2;
  for (std::size_t i = 0; i <= units; ++i) {
    const char16_t c = i < units ? wide[i] : 0;
    block.push_back(static_cast<unsigned char>(c & 0xFF));
    block.push_back(static_cast<unsigned char>(c >> 8));
  }
  const unsigned char slot_bytes[2] = {static_cast<unsigned char>(start & 0xFF),
                                       static_cast<unsigned char>(start >> 8)};
  // Inserted at the front, this makes the new text entry 0 and moves the others up by one; their
  // starts need no change.
  block.insert(block.begin() + kFastListHeader, slot_bytes, slot_bytes + 2);
  put16(list, kFastListOffCount, static_cast<std::uint16_t>(count_of(list) + 1));
  put16(list, kFastListOffSize, static_cast<std::uint16_t>(block.size()));
}

std::uint16_t FastList_Size(const FastList* list) {
  return list != nullptr ? get16(list, kFastListOffSize) : 0;
}

bool FastList_IsChanged(const FastList* list) {
  return list != nullptr && (flags_of(list) & kFastListChanged) != 0;
}

void FastList_ClearChanged(FastList* list) {
  if (list != nullptr) set_flags(list, flags_of(list) & ~kFastListChanged);
}

bool FastList_IsTyped(const FastList* list) {
  return list != nullptr && (flags_of(list) & kFastListTyped) != 0;
}

void FastList_SetTyped(FastList* list, bool on) {
  if (list == nullptr) return;
  set_flags(list, on ? (flags_of(list) | kFastListTyped) : (flags_of(list) & ~kFastListTyped));
}

// Returns true only when a damaged list was replaced. A valid list keeps its entries and loses
// just the changed flag that its stored block may carry.
bool FastList_Reset(FastListSlot& slot, std::uint16_t capacity) {
  if (slot != nullptr && FastList_IsValid(slot.get())) {
    FastList_ClearChanged(slot.get());
    return false;
  }
  const bool replaced = slot != nullptr;
  slot = std::make_unique<FastList>();
  // The zeros also set the count, the flags and the field that validation requires to be zero.
  slot->block.assign(kFastListHeader, 0);
  put16(slot.get(), kFastListOffMagic, kFastListMagic);
  put16(slot.get(), kFastListOffCapacity, capacity);
  put16(slot.get(), kFastListOffSize, static_cast<std::uint16_t>(kFastListHeader));
  if (replaced) set_flags(slot.get(), kFastListChanged);
  return replaced;
}
