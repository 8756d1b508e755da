/*
 * Reads and changes style sets, which are hash tables of (kind, id, key) entries held in one chain
 * record with a cached copy in memory. A read tries the asked scope, then wider scopes, then the
 * parent sets, and the typed getters turn the value found into a number, string, font, array or
 * format record. Setters with larger data write a blob first and store its number through
 * StoreEntry, which edits the cached copy and writes the changed bytes to the chain. Pointers from
 * Style_LoadSet are fetched afresh by each operation. Removal and freeing release what the entries
 * own before the entries or the chain go.
 */
#include "app/names/style_access.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "app/records/field_codes.h"
#include "app/records/format_record.h"
#include "app/records/ind_group.h"
#include "app/store/attachment.h"
#include "app/store/module_hooks.h"
#include "app/store/style_keys.h"
#include "app/store/wide_string.h"
#include "platform/le_bytes.h"
#include "platform/win/gdi_types.h"
#include "wrapper/error.h"

namespace {

// Items whose value is the number of a blob, not a plain number. Style_FreeEntryBlob acts on this
// table: an owning item missing here would leave its blob behind when its entry goes, and a plain
// number listed here would be freed as if it were a blob.
constexpr StyleKey kBlobItems[] = {
    0x800,   0x2800,  0x4000,  0xa800,  0x16800, 0x17000, 0x17800, 0x24800,
    0x25000, 0x25800, 0x26000, 0x26800, 0x27000, 0x27800, 0x28000, 0x28800,
    0x29000, 0x29800, 0x2a800, 0x3a000, 0x3c800, 0x42000, 0x44000, 0x45000,
    0x4a000, 0x4a800, 0x62000, 0x69800, 0x90800, 0x94000, 0x9a000, 0x9c000,
};
constexpr std::uint32_t kArray8Element = 8;
constexpr std::uint32_t kArray56Element = 56;

// Style_EnumValues's cursor.
bool g_enum_active = false;
// The key asked for last; kStyleEnumNext continues at the one after it. The set and scope are not
// remembered, so the caller passes the same ones each time.
StyleKey g_enum_key = 0;

std::uint32_t Get(const unsigned char* loaded, std::uint32_t at) { return Le_Get32(loaded, at); }
std::uint32_t Used(const unsigned char* loaded) { return Get(loaded, kStyleUsedSize); }
// Offset of the bucket's first entry, counted from the start of the record; 0 marks an empty
// bucket, since the header lies there. A bucket's entries lie side by side, and the last one
// carries kStyleEndMark in its key word.
std::uint32_t Slot(const unsigned char* loaded, std::uint32_t bucket) {
  return Get(loaded, kStyleTable + 4 * bucket);
}

// The value of the first entry of the bucket that holds (kind, id, key).
bool Probe(const unsigned char* loaded, std::uint32_t bucket, std::uint32_t kind, std::uint32_t id,
           StyleKey key, std::uint32_t* value) {
  // The used size bounds the walk as well as the end mark, so a run that lacks its end mark stops
  // at the end of the entries.
  const std::uint32_t used = Used(loaded);
  for (std::uint32_t at = Slot(loaded, bucket); at != 0 && at < used; at += kStyleEntrySize) {
    const std::uint32_t word = Get(loaded, at + kStyleEntryKey);
    if ((word & ~kStyleEndMark) == key && Get(loaded, at + kStyleEntryKind) == kind &&
        Get(loaded, at + kStyleEntryId) == id) {
      *value = Get(loaded, at + kStyleEntryValue);
      return true;
    }
    if (word & kStyleEndMark) break;
  }
  return false;
}

// The scopes a lookup tries, in order, with their buckets; the same scope is never tried twice.
struct Scopes {
  std::uint32_t kind[3];
  std::uint32_t id[3];
  std::uint32_t bucket[3];
  int count = 0;

  // For kind 3 and id 7 the order is (3,7), (3,0), (0,0); for (3,0) it is (3,0), (0,0); for (0,7)
  // it is (0,7), (0,0); and (0,0) gives one scope. Three array places are therefore enough.
  Scopes(std::uint32_t k, std::uint32_t i, StyleKey key) {
    Add(k, i, key);
    if (i != 0) Add(k, 0, key);
    if (k != 0) Add(0, 0, key);
  }
  void Add(std::uint32_t k, std::uint32_t i, StyleKey key) {
    kind[count] = k;
    id[count] = i;
    bucket[count] = Style_Bucket(key, k, i);
    ++count;
  }
};

// The six probes of one set.
bool FindInSet(const unsigned char* loaded, const Scopes& scopes, StyleKey key,
               std::uint32_t* value) {
  // The scope outranks the exact key: an entry under key0 in a narrow scope wins over an entry
  // under the full key in a wider one. Both probes use the bucket computed from the full key, so
  // this works only while Style_Bucket gives a key and its key0 the same bucket.
  const StyleKey key0 = StyleKey_Key0(key);
  for (int s = 0; s < scopes.count; ++s) {
    if (Probe(loaded, scopes.bucket[s], scopes.kind[s], scopes.id[s], key, value)) return true;
    if (key0 != key && Probe(loaded, scopes.bucket[s], scopes.kind[s], scopes.id[s], key0, value)) {
      return true;
    }
  }
  return false;
}

bool BitIsSet(const unsigned char* loaded, StyleKey key) {
  // Bits count from the lowest of each byte: bit 19 is bit 3 of byte 2. A clear bit lets a lookup
  // skip the probes, while a set bit only says that an entry may exist, because Style_RemoveIf
  // leaves the bitmap as it is.
  const std::uint32_t bit = Style_KeyBit(key);
  return (loaded[kStyleBitmap + bit / 8] >> (bit % 8)) & 1;
}

// While a change is written through, the cached copy is ahead of the chain: should a write
// fail, the copy is dropped so that the set is read again from what the chain holds.
class WriteGuard {
 public:
  // Create the guard before the first change to the cached copy and call Done after the last
  // write. Leaving the scope in between drops the copy, including on an error raised by a write.
  WriteGuard(FamilyFile* file, StyleSet set) : file_(file), set_(set) {}
  ~WriteGuard() {
    if (!done_) Style_ForgetSet(file_, set_);
  }
  WriteGuard(const WriteGuard&) = delete;
  WriteGuard& operator=(const WriteGuard&) = delete;
  void Done() { done_ = true; }

 private:
  FamilyFile* file_;
  StyleSet set_;
  bool done_ = false;
};

// The key word is stored as given, so the caller adds the end mark where the entry closes its
// bucket.
void PutEntry(unsigned char* loaded, std::uint32_t at, std::uint32_t kind, std::uint32_t id,
              std::uint32_t key_word, std::uint32_t value) {
  Le_Put32(loaded, at + kStyleEntryKind, kind);
  Le_Put32(loaded, at + kStyleEntryId, id);
  Le_Put32(loaded, at + kStyleEntryKey, key_word);
  Le_Put32(loaded, at + kStyleEntryValue, value);
}

// Sets the item's bitmap bit; true when it was clear.
bool Mark(unsigned char* loaded, StyleKey key) {
  // The result lets a caller leave out the write of the bitmap when nothing in it changed.
  if (BitIsSet(loaded, key)) return false;
  Style_MarkKey(loaded, 0, 0, key);
  return true;
}

// Writes the whole record back (after the operations that edit many entries).
void WriteRecord(FamilyFile* file, StyleSet set, const unsigned char* loaded) {
  // Takes the full record size, not the used size, so that the tail Style_RemoveIf has zeroed
  // reaches the chain too.
  Style_WriteThrough(file, set, loaded, 0, Get(loaded, kStyleRecordSize));
}

// Inserts or replaces (kind, id, key); with owns_blob a replaced blob is freed once the change
// is written.
void StoreEntry(FamilyFile* file, StyleSet set, std::uint32_t kind, std::uint32_t id, StyleKey key,
                std::uint32_t value, int owns_blob) {
  // The end mark belongs to the entry's place in its bucket, not to the key, so one passed in by
  // the caller is dropped before keys are compared.
  key &= ~kStyleEndMark;
  unsigned char* loaded = Style_LoadSet(file, set, 1, nullptr);
  if (loaded == nullptr) return;
  const std::uint32_t bucket = Style_Bucket(key, kind, id);
  const std::uint32_t first = Slot(loaded, bucket);
  std::uint32_t used = Used(loaded);

  // A matching entry is replaced in place, keeping its end mark.
  std::uint32_t last = 0;
  for (std::uint32_t at = first; at != 0 && at < used; at += kStyleEntrySize) {
    const std::uint32_t word = Get(loaded, at + kStyleEntryKey);
    if ((word & ~kStyleEndMark) == key && Get(loaded, at + kStyleEntryKind) == kind &&
        Get(loaded, at + kStyleEntryId) == id) {
      std::uint32_t old = Get(loaded, at + kStyleEntryValue);
      WriteGuard guard(file, set);
      Le_Put32(loaded, at + kStyleEntryValue, value);
      Style_WriteThrough(file, set, loaded, at, kStyleEntrySize);
      if (Mark(loaded, key)) Style_WriteThrough(file, set, loaded, kStyleBitmap, kStyleBitmapSize);
      guard.Done();
      // The old blob goes after the new value is written, so a failed write leaves the chain
      // naming a blob that still exists. Storing the same number again must not free the blob the
      // entry still names.
      if (owns_blob != 0 && old != value) Style_BlobFree(file, &old);
      return;
    }
    if (word & kStyleEndMark) {
      last = at;
      break;
    }
  }

  if (first != 0 && last == 0) return;  // a bucket without its end: not a sound set
  // A new entry: room first (this may refuse, before anything changes).
  if (Get(loaded, kStyleRecordSize) - used <= kStyleGrowRoom) Style_GrowSet(file, set, &loaded);
  // Style_GrowSet may have given loaded another address. The places found above are offsets into
  // the record and not pointers, which is why they can still be used here.
  WriteGuard guard(file, set);
  std::uint32_t at = used;
  std::uint32_t from = used;  // the first byte of the entries that changed
  if (first == 0) {
    Le_Put32(loaded, kStyleTable + 4 * bucket, at);
  } else {
    // After the bucket's last entry, which gives up its end mark; the rest of the used area
    // moves up by 16, and so do the buckets that start there.
    Le_Put32(loaded, last + kStyleEntryKey, Get(loaded, last + kStyleEntryKey) & ~kStyleEndMark);
    at = last + kStyleEntrySize;
    from = last;
    // With used 1000 and the bucket's last entry at 968, the new entry goes to 984: bytes 984 to
    // 999 move to 1000, buckets starting at 984 or later gain 16, and used becomes 1016. The write
    // below then covers 968 to 1015, which includes the entry that lost its end mark. When the
    // bucket already ends the used area, nothing moves.
    std::memmove(loaded + at + kStyleEntrySize, loaded + at, used - at);
    for (std::uint32_t b = 0; b < kStyleBuckets; ++b) {
      const std::uint32_t slot = Slot(loaded, b);
      if (slot >= at) Le_Put32(loaded, kStyleTable + 4 * b, slot + kStyleEntrySize);
    }
  }
  PutEntry(loaded, at, kind, id, key | kStyleEndMark, value);
  used += kStyleEntrySize;
  Le_Put32(loaded, kStyleUsedSize, used);
  Le_Put32(loaded, kStyleEntryCount, Get(loaded, kStyleEntryCount) + 1);
  Mark(loaded, key);
  // Header, bitmap and bucket table lie together in front of the entries.
  Style_WriteThrough(file, set, loaded, 0, kStyleEntries);
  Style_WriteThrough(file, set, loaded, from, used - from);
  guard.Done();
}

// Makes a blob for a set's entry and stores it with the owns-blob flag; a blob made for a set
// that turns out absent, or whose store fails, is freed again.
template <typename Make>
void StoreOwned(FamilyFile* file, StyleSet set, std::uint32_t kind, std::uint32_t id, StyleKey key,
                Make&& make) {
  // The set is looked up before the blob is made, so an absent set costs no chain. The pointer is
  // not kept, as StoreEntry loads the set again after make has written to the file.
  if (Style_LoadSet(file, set, 1, nullptr) == nullptr) return;
  std::uint32_t blob = make();
  // The frame catches an error raised by the store, so that the blob can be freed before the same
  // error is raised again for the caller.
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] { StoreEntry(file, set, kind, id, key, blob, 1); });
  if (code != 0) {
    Style_BlobFree(file, &blob);
    ErrorLongJmp(code);
  }
}

void StoreBytes(FamilyFile* file, StyleSet set, std::uint32_t kind, std::uint32_t id, StyleKey key,
                const void* source, std::uint32_t offset, std::uint32_t count,
                std::uint64_t length) {
  // The length is checked while it still has 64 bits; narrowed first, an oversized length could
  // wrap to a small one and pass. A length of 0 makes no chain and stores the value 0.
  if (length > kMaxChainLength) {
    Error(kErrChainTooLong, 0);
    ErrorLongJmp(kErrChainTooLong);
  }
  StoreOwned(file, set, kind, id, key, [&] {
    std::uint32_t blob = 0;
    const auto total = static_cast<std::uint32_t>(length);
    if (total != 0) Chain_Write(file, &blob, source, offset, count, total, kStyleChainCode, 0);
    return blob;
  });
}

// The value the set itself holds unscoped under key, without inheritance.
std::uint32_t OwnValue(const unsigned char* loaded, StyleKey key) {
  // Style_FreeSet needs this narrow lookup: with Style_GetValue a set without a group of its own
  // could get its parent's group and delete it.
  std::uint32_t value = 0;
  return Probe(loaded, Style_Bucket(key, 0, 0), 0, 0, key, &value) ? value : 0;
}

// Renumbers sub-indexes in place (keeping the end marks) and writes the record back.
template <typename Renumber>
void RenumberAll(FamilyFile* file, StyleSet set, Renumber&& renumber) {
  // The change covers every entry of the set, whatever its scope or item. Entries stay in their
  // buckets, so lookups keep finding them only while Style_Bucket does not depend on the
  // sub-index.
  unsigned char* loaded = Style_LoadSet(file, set, 1, nullptr);
  if (loaded == nullptr) return;
  bool changed = false;
  WriteGuard guard(file, set);
  for (std::uint32_t at = kStyleEntries; at < Used(loaded); at += kStyleEntrySize) {
    const std::uint32_t word = Get(loaded, at + kStyleEntryKey);
    const std::uint32_t sub = StyleKey_SubIndex(word);
    const std::uint32_t renumbered = renumber(sub);
    if (renumbered == sub) continue;
    Le_Put32(loaded, at + kStyleEntryKey, (word & ~kStyleSubIndexMask) | renumbered);
    changed = true;
  }
  if (changed) WriteRecord(file, set, loaded);
  guard.Done();
}

struct IndexMatch {
  std::uint32_t kind;
  std::uint32_t id;
  std::uint32_t n;
};
// Returns exactly 1 for a match, because Style_RemoveIf keeps an entry on any other result.
int MatchesIndex(std::uint32_t kind, std::uint32_t id, std::uint32_t key_word, void* context) {
  const auto* match = static_cast<const IndexMatch*>(context);
  return kind == match->kind && id == match->id && StyleKey_SubIndex(key_word) == match->n ? 1 : 0;
}

// Font measures are stored in 16 bits and may be negative: 0xFFF4 becomes -12, where plain
// widening would give 65524.
std::int32_t SignExtend16(std::uint16_t v) { return static_cast<std::int16_t>(v); }

}  // namespace

bool Style_IsBlobKey(StyleKey key) {
  const StyleKey key0 = StyleKey_Key0(key);
  // Under the footnote item the sub-index decides: sub-index 0 holds a blob, and the others hold
  // plain values.
  if (key0 == kStyleKeyFootnote) return StyleKey_SubIndex(key) == 0;
  return std::find(std::begin(kBlobItems), std::end(kBlobItems), key0) != std::end(kBlobItems);
}

std::uint32_t Style_GetValue(FamilyFile* file, StyleSet set, std::uint32_t kind, std::uint32_t id,
                             StyleKey key) {
  key &= ~kStyleEndMark;
  int depth = 0;
  const unsigned char* loaded = Style_LoadSet(file, set, 1, &depth);
  if (loaded == nullptr) return 0;
  // The scopes are worked out once and serve each level, since the buckets depend on the key and
  // scope and not on the set.
  const Scopes scopes(kind, id, key);
  // A set is never deeper than 2, so three levels end any walk.
  for (int level = 0; level < 3; ++level) {
    std::uint32_t value = 0;
    // An entry holding 0 counts as found and ends the search, so a set can hide its parent's value
    // by storing 0. The caller cannot tell that from a value found nowhere.
    if (BitIsSet(loaded, key) && FindInSet(loaded, scopes, key, &value)) return value;
    const StyleSet parent = Get(loaded, kStyleParent);
    if (depth == 0 || parent == 0) return 0;
    loaded = Style_LoadSet(file, parent, 1, &depth);
    if (loaded == nullptr) return 0;
  }
  return 0;
}

float Style_GetFloat(FamilyFile* file, StyleSet set, std::uint32_t kind, std::uint32_t id,
                     StyleKey key) {
  return std::bit_cast<float>(Style_GetValue(file, set, kind, id, key));
}

char* Style_GetString(FamilyFile* file, StyleSet set, std::uint32_t kind, std::uint32_t id,
                      StyleKey key, char* buffer, std::size_t size) {
  if (size == 0) return nullptr;
  buffer[0] = 0;
  const std::uint32_t blob = Style_GetValue(file, set, kind, id, key);
  if (blob == 0) return buffer;
  // Cut to what the buffer holds beside its terminator: a blob of 24 bytes has 12 cells, and with
  // size 10 nine of them are read. An odd last byte is dropped. If the read fails, the buffer
  // keeps the empty text set above.
  const std::uint32_t cells =
      static_cast<std::uint32_t>(std::min<std::size_t>(Style_BlobLength(file, blob) / 2, size - 1));
  std::vector<unsigned char> bytes(2 * cells);
  if (!Style_BlobRead(file, blob, bytes.data(), 0, 2 * cells)) return buffer;
  std::vector<char16_t> text(cells + 1, 0);
  for (std::uint32_t i = 0; i < cells; ++i) text[i] = Le_Get16(bytes.data(), 2 * i);
  WStr_ToNarrowN(text.data(), buffer, static_cast<int>(cells));
  return buffer;
}

void Style_GetFont(FamilyFile* file, StyleSet set, std::uint32_t kind, std::uint32_t id,
                   StyleKey key, LOGFONT* font) {
  unsigned char b[kStyleFontSize];
  const std::uint32_t blob = Style_GetValue(file, set, kind, id, key);
  // Without a readable blob the caller's font stays untouched, so it can be filled with defaults
  // beforehand.
  if (blob == 0 || !Style_BlobRead(file, blob, b, 0, kStyleFontSize)) return;
  *font = LOGFONT{};
  font->lfHeight = SignExtend16(Le_Get16(b, kStyleFontHeight));
  font->lfWidth = SignExtend16(Le_Get16(b, kStyleFontWidth));
  font->lfEscapement = SignExtend16(Le_Get16(b, kStyleFontEscapement));
  font->lfOrientation = SignExtend16(Le_Get16(b, kStyleFontOrientation));
  font->lfWeight = SignExtend16(Le_Get16(b, kStyleFontWeight));
  BYTE* bytes[8] = {&font->lfItalic,  &font->lfUnderline,     &font->lfStrikeOut,
                    &font->lfCharSet, &font->lfOutPrecision,  &font->lfClipPrecision,
                    &font->lfQuality, &font->lfPitchAndFamily};
  for (int i = 0; i < 8; ++i) *bytes[i] = b[kStyleFontItalic + i];
  std::memcpy(font->lfFaceName, b + kStyleFontFace, kStyleFontFaceSize - 1);
  font->lfFaceName[kStyleFontFaceSize - 1] = 0;
}

void* Style_GetArray8(FamilyFile* file, StyleSet set, std::uint32_t kind, std::uint32_t id,
                      StyleKey key, void* destination, std::uint16_t first, std::uint16_t count) {
  if (count == 0) return nullptr;
  const std::uint32_t blob = Style_GetValue(file, set, kind, id, key);
  if (blob != 0) {
    // first and count are elements, turned into bytes here: first 3 and count 2 read 16 bytes from
    // offset 24. The result of the read is not passed on, and destination is returned even when
    // there is no blob, so the caller should fill it beforehand.
    Style_BlobRead(file, blob, destination, first * kArray8Element, count * kArray8Element);
  }
  return destination;
}

int Style_GetArray56(FamilyFile* file, StyleSet set, std::uint32_t kind, std::uint32_t id,
                     StyleKey key, void* destination, std::uint16_t first, std::uint16_t count) {
  if (count == 0) return 0;
  const std::uint32_t blob = Style_GetValue(file, set, kind, id, key);
  // Unlike Style_GetArray8, this tells the caller whether the elements were read. First 2 and
  // count 1 ask for 56 bytes from offset 112.
  return blob != 0 && Style_BlobRead(file, blob, destination, first * kArray56Element,
                                     count * kArray56Element)
             ? 1
             : 0;
}

FmtRecord* Style_GetFormatRecord(FamilyFile* file, StyleSet set, std::uint32_t kind,
                                 std::uint32_t id, StyleKey key, FmtRecord* record) {
  std::uint32_t blob = Style_GetValue(file, set, kind, id, key);
  if (Style_BlobLength(file, blob) == 0) blob = 0;  // no blob of a set: the default
  FmtRec_Read(file, blob, record, 1);
  return record;
}

std::uint32_t Style_EnumValues(FamilyFile* file, StyleSet set, std::uint32_t kind, std::uint32_t id,
                               StyleKey key) {
  // Continuing asks for the last key plus one, which is the next sub-index. The first value of 0
  // ends the run, and further continuing calls return 0 until a real key starts a new one. The
  // module has a single cursor, so two enumerations cannot be interleaved.
  if (key == kStyleEnumNext) {
    if (!g_enum_active) return 0;
    key = g_enum_key + 1;
  }
  g_enum_key = key;
  g_enum_active = true;
  const std::uint32_t value = Style_GetValue(file, set, kind, id, key);
  if (value == 0) g_enum_active = false;
  return value;
}

void Style_SetValue(FamilyFile* file, StyleSet set, std::uint32_t kind, std::uint32_t id,
                    StyleKey key, std::uint32_t value, int owns_blob) {
  StoreEntry(file, set, kind, id, key, value, owns_blob);
}

void Style_StoreValue(FamilyFile* file, StyleSet set, std::uint32_t kind, std::uint32_t id,
                      StyleKey key, std::uint32_t value, int owns_blob) {
  StoreEntry(file, set, kind, id, key, value, owns_blob);
}

void Style_SetString(FamilyFile* file, StyleSet set, std::uint32_t kind, std::uint32_t id,
                     StyleKey key, const char* text) {
  const std::size_t length = text != nullptr ? std::strlen(text) : 0;
  if (length == 0) {
    // An empty or null text keeps an entry with the value 0 and frees the old blob. The entry is
    // not removed, so it still hides a text the parent set holds.
    StoreEntry(file, set, kind, id, key, 0, 1);
    return;
  }
  // Two bytes for each character and for the terminator: "Ann" takes 8. The size is checked before
  // the buffers are allocated.
  const std::uint64_t bytes = 2 * (std::uint64_t{length} + 1);
  if (bytes > kMaxChainLength) {
    Error(kErrChainTooLong, 0);
    ErrorLongJmp(kErrChainTooLong);
  }
  std::vector<char16_t> wide(length + 1, 0);
  WStr_FromNarrowN(text, wide.data(), static_cast<int>(length));
  // Zeroed in full, so the terminator is in place even when the conversion gives fewer cells than
  // the text has bytes. The stored length still follows the byte count.
  std::vector<unsigned char> stored(bytes, 0);
  for (std::size_t i = 0; i < length && wide[i] != 0; ++i) Le_Put16(stored.data(), 2 * i, wide[i]);
  StoreBytes(file, set, kind, id, key, stored.data(), 0, static_cast<std::uint32_t>(bytes), bytes);
}

void Style_SetFont(FamilyFile* file, StyleSet set, std::uint32_t kind, std::uint32_t id,
                   StyleKey key, const LOGFONT* font) {
  if (font == nullptr) {
    StoreEntry(file, set, kind, id, key, 0, 1);
    return;
  }
  unsigned char b[kStyleFontSize] = {};
  // The casts keep the low 16 bits: -12 is stored as 0xFFF4 and Style_GetFont restores it.
  // Measures outside -32768 to 32767 do not survive the round trip.
  Le_Put16(b, kStyleFontHeight, static_cast<std::uint16_t>(font->lfHeight));
  Le_Put16(b, kStyleFontWidth, static_cast<std::uint16_t>(font->lfWidth));
  Le_Put16(b, kStyleFontEscapement, static_cast<std::uint16_t>(font->lfEscapement));
  Le_Put16(b, kStyleFontOrientation, static_cast<std::uint16_t>(font->lfOrientation));
  Le_Put16(b, kStyleFontWeight, static_cast<std::uint16_t>(font->lfWeight));
  const BYTE bytes[8] = {font->lfItalic,  font->lfUnderline,     font->lfStrikeOut,
                         font->lfCharSet, font->lfOutPrecision,  font->lfClipPrecision,
                         font->lfQuality, font->lfPitchAndFamily};
  for (int i = 0; i < 8; ++i) b[kStyleFontItalic + i] = bytes[i];
  // The face name may fill its field without a terminator: it is cut to leave one.
  const std::size_t face = strnlen(font->lfFaceName, kStyleFontFaceSize - 1);
  std::memcpy(b + kStyleFontFace, font->lfFaceName, face);
  StoreBytes(file, set, kind, id, key, b, 0, kStyleFontSize, kStyleFontSize);
}

void Style_SetArray8(FamilyFile* file, StyleSet set, std::uint32_t kind, std::uint32_t id,
                     StyleKey key, const void* source, std::uint32_t byte_offset,
                     std::uint32_t count) {
  const std::uint64_t n = Style_GetValue(file, set, kind, id, kStyleKeyArray8Count);
  const std::uint64_t bytes = std::uint64_t{count} * kArray8Element;
  // The blob is made long enough for the element count stored in the set, or for the end of this
  // write if that lies further. With a count of 10, offset 16 and 3 elements, max(80, 40) gives 80
  // bytes; with a count of 2, max(16, 40) gives 40. A new element count must therefore be stored
  // before the array.
  const std::uint64_t length = std::max(n * kArray8Element, byte_offset + bytes);
  StoreBytes(file, set, kind, id, key, source, byte_offset, static_cast<std::uint32_t>(bytes),
             length);
}

void Style_SetArray56(FamilyFile* file, StyleSet set, std::uint32_t kind, std::uint32_t id,
                      StyleKey key, const void* source, std::uint32_t byte_offset,
                      std::uint32_t count) {
  const std::uint64_t bytes = std::uint64_t{count} * kArray56Element;
  // No element count is consulted here, so the blob ends where this write ends: offset 56 with 2
  // elements gives 168 bytes.
  StoreBytes(file, set, kind, id, key, source, byte_offset, static_cast<std::uint32_t>(bytes),
             byte_offset + bytes);
}

void Style_SetFormatRecord(FamilyFile* file, StyleSet set, std::uint32_t kind, std::uint32_t id,
                           StyleKey key, const FmtRecord* record) {
  // The record is written inside the callback, so nothing reaches the file when the set is absent,
  // and the blob is freed if storing its number fails.
  StoreOwned(file, set, kind, id, key, [&] {
    std::uint32_t blob = 0;
    FmtRec_Write(file, 0, &blob, record, (FmtRec_GetFlags(record) & kFmtFlagBit2) ? 1 : 0);
    return blob;
  });
}

void Style_SwapIndexes(FamilyFile* file, StyleSet set, std::uint32_t a, std::uint32_t b) {
  if (a > kStyleLastPositional || b > kStyleLastPositional || a == b) return;
  // Both directions are mapped in one pass, so no spare index is needed: for 2 and 5, each 2
  // becomes 5 and each 5 becomes 2.
  RenumberAll(file, set, [&](std::uint32_t s) { return s == a ? b : s == b ? a : s; });
}

void Style_DeleteIndex(FamilyFile* file, StyleSet set, std::uint32_t kind, std::uint32_t id,
                       std::uint32_t n) {
  if (n > kStyleLastPositional) return;
  // Removal has to come first: after the shift, the entries of n + 1 would carry n and be removed
  // as well. The removal is bound to the given kind and id, while the shift runs over the whole
  // set.
  Style_RemoveIndex(file, set, kind, id, n);
  Style_ShiftIndexesDown(file, set, n);
}

void Style_RemoveIndex(FamilyFile* file, StyleSet set, std::uint32_t kind, std::uint32_t id,
                       std::uint32_t n) {
  if (n > kStyleLastPositional) return;
  IndexMatch match{kind, id, n};
  Style_RemoveIf(file, set, MatchesIndex, &match);
}

void Style_ShiftIndexesDown(FamilyFile* file, StyleSet set, std::uint32_t n) {
  if (n > kStyleLastPositional) return;
  // For n = 3, sub-index 4 becomes 3 and 5 becomes 4, while 3 itself stays. Sub-indexes above
  // kStyleLastPositional are not positions and keep their numbers.
  RenumberAll(file, set,
              [&](std::uint32_t s) { return s > n && s <= kStyleLastPositional ? s - 1 : s; });
}

void Style_RemoveIf(FamilyFile* file, StyleSet set, StylePredicate predicate, void* context) {
  unsigned char* loaded = Style_LoadSet(file, set, 1, nullptr);
  if (loaded == nullptr) return;
  bool changed = false;
  WriteGuard guard(file, set);
  for (std::uint32_t bucket = 0; bucket < kStyleBuckets; ++bucket) {
    std::uint32_t at = Slot(loaded, bucket);
    while (at != 0) {
      const std::uint32_t word = Get(loaded, at + kStyleEntryKey);
      const bool last = (word & kStyleEndMark) != 0;
      // The predicate gets the key word with its end mark still in it, so it has to mask that bit
      // before comparing whole keys.
      if (predicate(Get(loaded, at + kStyleEntryKind), Get(loaded, at + kStyleEntryId), word,
                    context) != 1) {
        if (last) break;
        at += kStyleEntrySize;
        continue;
      }
      // The blob is freed while the entry's bytes are still in place; the move below overwrites
      // them.
      Style_FreeEntryBlob(file, loaded + at);
      if (last) {
        if (at == Slot(loaded, bucket)) {
          // A bucket losing its sole entry must be set to 0 here. The loop below lowers slots
          // beyond at and leaves one equal to at, which would then point at another bucket's
          // entry.
          Le_Put32(loaded, kStyleTable + 4 * bucket, 0);
        } else {
          const std::uint32_t before = at - kStyleEntrySize + kStyleEntryKey;
          // The entry before takes over the end mark, or the bucket would run on into its
          // neighbour's entries.
          Le_Put32(loaded, before, Get(loaded, before) | kStyleEndMark);
        }
      }
      const std::uint32_t used = Used(loaded);
      // With used 1000 and at 968, the 16 bytes at 984 move down to 968, bytes 984 to 999 are
      // cleared and used becomes 984.
      std::memmove(loaded + at, loaded + at + kStyleEntrySize, used - at - kStyleEntrySize);
      std::memset(loaded + used - kStyleEntrySize, 0, kStyleEntrySize);
      Le_Put32(loaded, kStyleUsedSize, used - kStyleEntrySize);
      Le_Put32(loaded, kStyleEntryCount, Get(loaded, kStyleEntryCount) - 1);
      for (std::uint32_t b = 0; b < kStyleBuckets; ++b) {
        const std::uint32_t slot = Slot(loaded, b);
        if (slot > at) Le_Put32(loaded, kStyleTable + 4 * b, slot - kStyleEntrySize);
      }
      changed = true;
      if (last) break;  // else the bucket's next entry has moved into this place
    }
  }
  if (changed) WriteRecord(file, set, loaded);
  guard.Done();
}

void Style_FreeSet(FamilyFile* file, StyleSet* set) {
  if (set == nullptr || *set == 0) return;
  if (const unsigned char* loaded = Style_LoadSet(file, *set, 1, nullptr)) {
    // The group, pictures and blobs are found through the set's entries, so they go before the
    // cached copy and the chain. A group number below kStyleFirstStoredGroup is not deleted.
    const std::uint32_t group = OwnValue(loaded, kStyleKeyGroup);
    if (group >= kStyleFirstStoredGroup) Group_Delete(file, group);
    Style_FreePictures(file, *set);
    Style_FreeBlobs(file, *set);
    // The cached copy is dropped together with the chain, so it cannot outlive the record it
    // stands for.
    Style_ForgetSet(file, *set);
    Chain_Free(file, set);
  } else if (Style_ChainIsOwnSet(file, *set)) {
    // Damaged: the chain is the set's own, but what its entries name cannot be trusted.
    Style_ForgetSet(file, *set);
    Chain_Free(file, set);
  }
  *set = 0;
}

void Style_FreeBlobs(FamilyFile* file, StyleSet set) {
  const unsigned char* loaded = Style_LoadSet(file, set, 1, nullptr);
  if (loaded == nullptr) return;
  // The entries keep their values, which now name freed blobs, so the set must be discarded
  // afterwards, as Style_FreeSet does.
  for (std::uint32_t at = kStyleEntries; at < Used(loaded); at += kStyleEntrySize) {
    Style_FreeEntryBlob(file, loaded + at);
  }
}

void Style_FreePictures(FamilyFile* file, StyleSet set) {
  const unsigned char* loaded = Style_LoadSet(file, set, 1, nullptr);
  if (loaded == nullptr) return;
  std::vector<std::uint32_t> pictures;
  for (std::uint32_t at = kStyleEntries; at < Used(loaded); at += kStyleEntrySize) {
    const std::uint32_t picture = Style_EntryRecord(file, loaded + at);
    // Only a picture the set owns: a value naming anything else is left alone.
    if (Attch_IsAttch(file, picture) && Attch_TestFlag(file, picture, ATTCH_STYLE_OWNER)) {
      pictures.push_back(picture);
    }
  }
  // Deleting waits until the walk is over, so the loaded copy is not read again after the first
  // deletion has changed the file.
  for (std::uint32_t picture : pictures) Attch_Delete(file, picture);
}

void Style_FreeEntryBlob(FamilyFile* file, const unsigned char* entry) {
  std::uint32_t blob = Style_EntryBlob(file, entry);
  if (blob != 0) Style_BlobFree(file, &blob);
}

std::uint32_t Style_EntryBlob(FamilyFile*, const unsigned char* entry) {
  const std::uint32_t value = Get(entry, kStyleEntryValue);
  // Gives 0 for a plain value as well as for an empty one, so a caller can take a nonzero result
  // as a blob the entry owns.
  return value != 0 && Style_IsBlobKey(Get(entry, kStyleEntryKey)) ? value : 0;
}

std::uint32_t Style_EntryRecord(FamilyFile*, const unsigned char* entry) {
  const StyleKey key0 = StyleKey_Key0(Get(entry, kStyleEntryKey));
  // Two picture items name a record instead of a blob; an entry under another item gives 0.
  return key0 == kStyleKeyBgPicture || key0 == kStyleKeyPictureB ? Get(entry, kStyleEntryValue) : 0;
}

void Style_InitModule() {
  StoreModuleHooks& hooks = Store_Hooks();
  hooks.Style_FlushCache = Style_FlushCache;
  // The store names a set by its slot. The hook turns the slot into a set and asks without a
  // scope, so parent sets are still searched.
  hooks.Style_GetValue = [](FamilyFile* file, int slot, std::uint32_t key) {
    return Style_GetValue(file, Style_GetSet(file, slot), 0, 0, key);
  };
}
