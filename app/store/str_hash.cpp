#include "app/store/str_hash.h"

#include <climits>
#include <cstring>

#include "platform/win/nls.h"
#include "wrapper/error.h"
#include "wrapper/locale.h"

namespace {

// Equal in the program's locale when case is ignored.
bool same_text(const char* a, const char* b) {
  return Locale_StringCompare(Locale_Id(), NORM_IGNORECASE, a, -1, b, -1) == 0;
}

// Texts that compare equal ignoring case share a bucket: it is chosen by the upper-case form of
// the first character, so "Smith" and "smith" are one text, as the comparison says.
int bucket_of(const char* text) {
  return static_cast<unsigned char>(Char_To(text[0], LCMAP_UPPERCASE)) & (kStrHashBuckets - 1);
}

void put_entry(StrHash* hash, StrHashEntry entry) {
  HugeBuf_Append(&hash->entries_, &entry, sizeof entry);
}

}  // namespace

void StrHash_Init(StrHash* hash) {
  HugeBuf_Init(&hash->entries_);
  HugeBuf_Init(&hash->pool_);
}

void StrHash_Destroy(StrHash*) {}

void StrHash_Free(StrHash* hash) {
  HugeBuf_Free(&hash->entries_);
  HugeBuf_Free(&hash->pool_);
}

int StrHash_EntryCount(const StrHash* hash) {
  return static_cast<int>(huge_buf_element_count(&hash->entries_, sizeof(StrHashEntry)));
}

StrHashEntry* StrHash_Entry(const StrHash* hash, int i) {
  return reinterpret_cast<StrHashEntry*>(
      HugeBuf_Ptr(&hash->entries_, static_cast<std::uint32_t>(i) * sizeof(StrHashEntry)));
}

const char* StrHash_Text(const StrHash* hash, int i) {
  if (i < 0 || i >= StrHash_EntryCount(hash)) return nullptr;
  const std::int32_t offset = StrHash_Entry(hash, i)->text_offset;
  if (offset < 0) return nullptr;
  return reinterpret_cast<const char*>(HugeBuf_Ptr(&hash->pool_, offset));
}

int StrHash_Find(const StrHash* hash, const char* text) {
  const int count = StrHash_EntryCount(hash);
  if (count == 0) return -1;
  const int b = bucket_of(text);
  if (StrHash_Entry(hash, b)->text_offset < 0) return -1;
  // Every step goes to an entry that exists, and no chain is longer than the table.
  for (int i = b, steps = 0; i >= 0 && i < count && steps < count; ++steps) {
    if (same_text(text, StrHash_Text(hash, i))) return i;
    i = StrHash_Entry(hash, i)->next;
  }
  return -1;
}

int StrHash_Add(StrHash* hash, const char* text) {
  const int found = StrHash_Find(hash, text);
  if (found >= 0) return found;
  const std::size_t length = std::strlen(text);
  const std::uint32_t offset = HugeBuf_Length(&hash->pool_);
  // Offsets and entry numbers are 32-bit signed in the entries.
  if (offset + length >= INT32_MAX || StrHash_EntryCount(hash) >= INT32_MAX / 8) {
    Error(kErrHugeBufRealloc, 0);
  }
  if (StrHash_EntryCount(hash) == 0) {
    for (int i = 0; i < kStrHashBuckets; ++i) put_entry(hash, {-1, -1});
  }
  const int b = bucket_of(text);
  const StrHashEntry head = *StrHash_Entry(hash, b);
  if (head.text_offset >= 0) {
    // The older text moves to a new entry behind the head.
    const int moved = StrHash_EntryCount(hash);
    put_entry(hash, head);
    StrHash_Entry(hash, b)->next = moved;
  }
  HugeBuf_AppendZ(&hash->pool_, text);
  StrHash_Entry(hash, b)->text_offset = static_cast<std::int32_t>(offset);
  return b;
}

int StrHash_ListUsed(const StrHash* hash, HugeBuf* out) {
  HugeBuf_Clear(out);
  int listed = 0;
  for (int i = 0; i < StrHash_EntryCount(hash); ++i) {
    if (StrHash_Entry(hash, i)->text_offset < 0) continue;
    const auto number = static_cast<std::uint32_t>(i);
    HugeBuf_Append(out, &number, sizeof number);
    ++listed;
  }
  return listed;
}
