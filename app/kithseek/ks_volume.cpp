/*
 * Holds a report's volume table in memory and converts it to and from its packed section. Records
 * of fixed size point by offset into a shared pool of texts and number lists, and a second pool
 * holds pairs of texts found through an index sorted by key. KsVol_Read expands a section, fills
 * the buffers and accepts the result only when KsVol_IsSound does; many accessors then read
 * without a bounds test and rely on that. KsVol_Construct must come first, and KsVol_Read needs a
 * newly constructed or cleared table because it appends to the pools. Volume positions count from
 * 1, detail entries from 0.
 */
#include "app/kithseek/ks_volume.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "app/kithseek/ks_buffer.h"
#include "app/kithseek/ks_explode.h"
#include "platform/le_bytes.h"
#include "wrapper/error.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

// The largest RVTINFO we expand: 4,095 full records with generous pools fit many times over.
constexpr std::uint32_t kKsVolExplodeMax = 64u * 1024 * 1024;

// Hit-field code -> category, and category -> bytes in a hit record.
constexpr std::uint8_t kKsCodeCategory[29] = {0, 1,  2, 3, 2, 3, 2, 3, 4, 2, 3, 7, 7, 7, 7,
                                              7, 10, 8, 8, 8, 8, 9, 9, 9, 9, 9, 0, 0, 3};
constexpr std::uint8_t kKsCategorySize[11] = {0, 2, 4, 2, 1, 2, 4, 2, 4, 8, 4};

// Positions run from 1 to KsVol_Count; 0 would wrap to a huge offset, and nothing here tests for
// it.
const std::uint8_t* vol_bytes(const KsVolumeTable* table, std::uint32_t i) {
  return HugeBuf_Ptr(&table->volumes, (i - 1) * kKsVolRecordSize);
}
std::uint16_t vol16(const KsVolumeTable* table, std::uint32_t i, std::uint32_t at) {
  return Le_Get16(vol_bytes(table, i), at);
}
std::uint32_t vol32(const KsVolumeTable* table, std::uint32_t i, std::uint32_t at) {
  return Le_Get32(vol_bytes(table, i), at);
}

// The text at off in buf after skipping `skip` NULs, or null when the pool does not hold it with
// its own NUL.
const char* buf_text(const HugeBuf* buf, std::uint32_t off, int skip) {
  const std::uint32_t length = HugeBuf_Length(buf);
  for (;;) {
    if (off >= length) return nullptr;
    const auto* start = HugeBuf_Ptr(buf, off);
    const auto* nul = static_cast<const std::uint8_t*>(std::memchr(start, 0, length - off));
    // The NUL is required before the skip count is looked at, so a returned text ends inside the
    // buffer. With "ab", NUL, "c", NUL and skip 1 from offset 0, the first NUL is at 2, off
    // becomes 3 and the result is "c".
    if (nul == nullptr) return nullptr;
    if (skip-- == 0) return reinterpret_cast<const char*>(start);
    off += static_cast<std::uint32_t>(nul - start) + 1;
  }
}

// A text the pool does not hold comes back as "", so the text accessors built on this do not
// return null.
const char* pool_text(const KsVolumeTable* table, std::uint32_t i, std::uint32_t field, int skip) {
  const char* text = buf_text(&table->pool, vol32(table, i, field), skip);
  return text != nullptr ? text : "";
}

void put_u32(HugeBuf* buf, std::uint32_t value) {
  std::uint8_t bytes[4];
  Le_Put32(bytes, 0, value);
  HugeBuf_Append(buf, bytes, 4);
}

// Appends a length-prefixed block.
void put_block(HugeBuf* out, const HugeBuf* block) {
  // An empty block still writes its length of 0, which keeps the fixed sequence of blocks that
  // KsVol_Read expects.
  put_u32(out, HugeBuf_Length(block));
  HugeBuf_AppendBuf(out, block);
}

// A cursor over the exploded section: reads never pass its end.
struct SectionReader {
  const HugeBuf* bytes;
  std::uint32_t at;
  // The subtraction is unsigned, so at must not pass the end; every step that moves it is first
  // held to left().
  std::uint32_t left() const { return HugeBuf_Length(bytes) - at; }
};

// The next length-prefixed block into its empty buffer, when the section holds all of it.
void read_block(SectionReader* reader, HugeBuf* block, bool skip_empty) {
  if (reader->left() < 4) {
    // Moving to the end makes the blocks that follow come out empty too, rather than being read
    // from the wrong place.
    reader->at = HugeBuf_Length(reader->bytes);
    return;
  }
  const std::uint32_t length = Le_Get32(HugeBuf_Ptr(reader->bytes, reader->at));
  reader->at += 4;
  if (length == 0 && skip_empty) return;
  // The length comes from the section and may be any 32-bit value. Comparing it with what is left
  // avoids the sum at + length, which could wrap.
  if (length > reader->left()) {
    reader->at = HugeBuf_Length(reader->bytes);
    return;
  }
  HugeBuf_AppendRange(block, reader->bytes, reader->at, length);
  reader->at += length;
}

// The 3 counts the NULs. Texts "A", "bc" and "" take 3 + 3 = 6 bytes, exactly what write_old_form
// appends for them.
std::uint32_t title_length(const KsVolumeTable* table, std::uint32_t i) {
  return static_cast<std::uint32_t>(std::strlen(KsVol_Title(table, i)) +
                                    std::strlen(KsVol_Template1(table, i)) +
                                    std::strlen(KsVol_Template2(table, i)) + 3);
}

void write_old_form(const KsVolumeTable* table, HugeBuf* work) {
  const std::uint32_t count = KsVol_Count(table);
  // The old form keeps its count in one byte.
  if (count > kKsOldFormMaxCount) Error(kErrImplode, 0);
  std::uint8_t head[kKsHeadSize];
  std::memcpy(head, table->head, kKsHeadSize);
  // The count goes into a copy of the head, so that writing leaves the table as it was.
  head[kKsHeadOldCount] = static_cast<std::uint8_t>(count);
  HugeBuf_Append(work, head, kKsHeadSize);
  std::uint32_t offset = 0;
  for (std::uint32_t i = 1; i <= count; ++i) {
    std::uint8_t record[kKsVolOldSize];
    std::memcpy(record, vol_bytes(table, i), 4);
    // The offset counts from the first text after the records, not from the section's start.
    // KsVol_Read makes everything behind the records the pool, so the offset holds there
    // unchanged. If the first volume's texts take 6 bytes, the second gets offset 6.
    Le_Put32(record, 4, offset);
    HugeBuf_Append(work, record, kKsVolOldSize);
    offset += title_length(table, i);
  }
  // The texts must follow in the order and with the lengths summed above, or the offsets already
  // written would point elsewhere.
  for (std::uint32_t i = 1; i <= count; ++i) {
    HugeBuf_AppendZ(work, KsVol_Title(table, i));
    HugeBuf_AppendZ(work, KsVol_Template1(table, i));
    HugeBuf_AppendZ(work, KsVol_Template2(table, i));
  }
}

// Skipping nuls - 1 texts and finding one more shows that this many texts in a row each end with
// their own NUL inside the pool.
bool text_inside(const HugeBuf* pool, std::uint32_t off, int nuls) {
  return buf_text(pool, off, nuls - 1) != nullptr;
}

// Whether a list of n u16 values at off lies inside the pool.
bool list_inside(std::uint32_t off, std::uint64_t n, std::uint64_t length) {
  // n has 64 bits, so the sum is made in 64 bits and a large offset cannot wrap round to a small
  // one.
  return off + 2 * n <= length;
}

bool volume_sound(const KsVolumeTable* table, std::uint32_t i) {
  const HugeBuf* pool = &table->pool;
  if (!text_inside(pool, vol32(table, i, kKsVolTitles), 3)) return false;
  for (const std::uint32_t field : {kKsVolText142, kKsVolText143, kKsVolText144, kKsVolText148}) {
    if (!text_inside(pool, vol32(table, i, field), 1)) return false;
  }
  // The old form stores no lists, only four bytes and the title offset per volume, so the list
  // tests below do not apply to it.
  if (table->form == kKsFormOld) return true;
  // The parser appends the three lists one after the other, copies keep that order, and a
  // copy takes each list's length from where the next begins.
  const std::uint32_t years = vol32(table, i, kKsVolYearWeights);
  const std::uint32_t dist = vol32(table, i, kKsVolDistribution);
  const std::uint32_t weights = vol32(table, i, kKsVolWeights);
  const std::uint64_t length = HugeBuf_Length(pool);
  // Lengths are in u16 values. Years 1900 to 1909 need 10 values or 20 bytes, a distribution size
  // of 3 needs 7 values or 14 bytes, and the weights are 4 values or 8 bytes.
  return years <= dist && dist <= weights &&
         list_inside(years, KsVol_YearCount(table, i), length) &&
         list_inside(dist, 2ull * vol16(table, i, kKsVolDistSize) + 1, length) &&
         list_inside(weights, 4, length);
}

}  // namespace

// Has to run before KsVol_Clear or KsVol_Destruct, which free the buffers initialised here.
void KsVol_Construct(KsVolumeTable* table) {
  std::memset(table->head, 0, kKsHeadSize);
  table->form = kKsFormEmpty;
  table->full_text_field = 0;
  table->entry_total = 0;
  for (HugeBuf* buf : {&table->volumes, &table->pool, &table->map_a, &table->map_b,
                       &table->detail_index, &table->detail_pool, &table->editions}) {
    HugeBuf_Init(buf);
  }
}

// Empties the buffers and sets the form and both counts back. The set number, edition, disc
// letters, index name, entry_total and full_text_field keep their values.
void KsVol_Clear(KsVolumeTable* table) {
  for (HugeBuf* buf : {&table->volumes, &table->pool, &table->map_a, &table->map_b,
                       &table->detail_index, &table->detail_pool, &table->editions}) {
    HugeBuf_Free(buf);
  }
  table->form = kKsFormEmpty;
  table->head[kKsHeadDiscCount] = 0;
  Le_Put16(table->head, kKsHeadVolumeCount, 0);
}

void KsVol_Destruct(KsVolumeTable* table) { KsVol_Clear(table); }

// Lays the table out in a work buffer and then packs that into section, replacing what section
// held. The edition alone picks the layout, not the table's form.
void KsVol_Write(const KsVolumeTable* table, HugeBuf* section) {
  KsBuffer work;
  if (KsVol_Edition(table) == kKsEditionOld) {
    write_old_form(table, &work.b);
  } else {
    std::uint8_t head[kKsHeadSize];
    std::memcpy(head, table->head, kKsHeadSize);
    head[kKsHeadOldCount] = 0;
    HugeBuf_Append(&work.b, head, kKsHeadSize);
    // Written as the reader will take them: the odd edition reads back as 22, whose records are
    // the short ones.
    const std::uint32_t edition = KsVol_Edition(table) == kKsEditionOdd ? 22 : KsVol_Edition(table);
    // KsVol_Read derives the record size from the edition by the same test on its top byte. The
    // two must stay alike, or the reader would look for the pool at the wrong place.
    const std::uint32_t size = (edition >> 24) != 0 ? kKsVolRecordSize : kKsVolShortSize;
    for (std::uint32_t i = 1; i <= KsVol_Count(table); ++i) {
      HugeBuf_Append(&work.b, vol_bytes(table, i), size);
    }
    // KsVol_Read takes the four blocks in this order; they carry no mark of their own.
    put_block(&work.b, &table->pool);
    put_block(&work.b, &table->editions);
    put_block(&work.b, &table->detail_index);
    put_block(&work.b, &table->detail_pool);
  }
  HugeBuf_Clear(section);
  HugeBuf_Implode(section, &work.b, 0);
}

// Uses up the section: its buffer is freed once expanded, also when the data then prove damaged.
// On failure the table is cleared and the error is passed on to the caller.
void KsVol_Read(KsVolumeTable* table, HugeBuf* section) {
  KsBuffer scratch;
  HugeBuf& work = scratch.b;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    // The first reservation is eight times the packed length, held to the maximum. The product is
    // made in 64 bits, since a length of 512 MB or more would wrap in 32.
    HugeBuf_Reserve(&work,
                    std::min<std::uint64_t>(8ull * HugeBuf_Length(section), kKsVolExplodeMax), 0);
    const bool exploded = KsExplode_Bounded(&work, section, kKsVolExplodeMax);
    HugeBuf_Free(section);
    if (!exploded || HugeBuf_Length(&work) < kKsHeadSize) Error(kErrKsVolDamaged, 0);
    SectionReader reader{&work, kKsHeadSize};
    std::memcpy(table->head, HugeBuf_Ptr(&work, 0), kKsHeadSize);
    std::uint32_t edition = KsVol_Edition(table);
    // Both the head and the local edition change, because the record size and the form are chosen
    // from the local one below.
    if (edition == kKsEditionOdd) KsVol_PutEdition(table, edition = 22);
    std::uint32_t record_size = kKsVolShortSize;
    std::uint32_t count = Le_Get16(table->head, kKsHeadVolumeCount);
    if (edition == kKsEditionOld) {
      count = table->head[kKsHeadOldCount];
      // The old count byte is cleared once read; KsVol_Allocate then stores the count in the
      // head's 16-bit field, where KsVol_Count looks for it.
      table->head[kKsHeadOldCount] = 0;
      record_size = kKsVolOldSize;
      table->form = kKsFormOld;
    } else {
      if ((edition >> 24) != 0) record_size = kKsVolRecordSize;
      table->form = kKsFormFull;
    }
    KsVol_Allocate(table, count);
    // The count comes from the section and may promise more records than follow. The loop stops at
    // the section's end, and n cuts a last record that is only partly there.
    for (std::uint32_t i = 1; i <= count && reader.left() > 0; ++i) {
      const std::uint32_t n = std::min(record_size, reader.left());
      std::memcpy(KsVol_Record(table, i)->bytes, HugeBuf_Ptr(&work, reader.at), n);
      reader.at += n;
    }
    if (edition == kKsEditionOld) {
      // In the old form everything behind the records is text and becomes the pool. Such a section
      // has no edition list either, so its one edition is entered by hand.
      HugeBuf_AppendRange(&table->pool, &work, reader.at, reader.left());
      put_u32(&table->editions, kKsEditionOld);
    } else {
      read_block(&reader, &table->pool, false);
      read_block(&reader, &table->editions, false);
      read_block(&reader, &table->detail_index, false);
      read_block(&reader, &table->detail_pool, true);
    }
    // This comes last because it needs the form and all buffers in place. Past this point
    // accessors such as KsVol_YearWeights follow the stored offsets untested.
    if (!KsVol_IsSound(table)) Error(kErrKsVolDamaged, 0);
  });
  if (code != 0) {
    // The clean-up runs outside the frame, so the caller gets an empty table along with the error
    // and not a half-filled one.
    KsVol_Clear(table);
    ErrorLongJmp(code);
  }
}

bool KsVol_IsSound(const KsVolumeTable* table) {
  const std::uint32_t count = KsVol_Count(table);
  // The head's count and the buffer are filled separately, and vol_bytes indexes by the count
  // alone, so the two must agree before any record is looked at.
  if (HugeBuf_Length(&table->volumes) != count * kKsVolRecordSize) return false;
  for (std::uint32_t i = 1; i <= count; ++i) {
    if (!volume_sound(table, i)) return false;
  }
  if (HugeBuf_Length(&table->detail_index) % 8 != 0) return false;
  const std::uint32_t entries = KsDetail_Count(table);
  for (std::uint32_t n = 0; n < entries; ++n) {
    std::uint32_t key = 0;
    const std::uint32_t offset = KsDetail_At(table, n, &key);
    // KsDetail_Find searches by halves, which needs strictly rising keys. The first entry has no
    // predecessor, so key 0 is accepted there.
    if (n > 0) {
      std::uint32_t previous = 0;
      KsDetail_At(table, n - 1, &previous);
      if (key <= previous) return false;
    }
    // Offset 0 marks an entry without texts, as KsDetail_Find leaves it on insertion. Other
    // offsets need two texts in a row.
    if (offset != 0 && !text_inside(&table->detail_pool, offset, 2)) return false;
  }
  return true;
}

bool KsVol_IsFull(const KsVolumeTable* table) { return table->form == kKsFormFull; }
std::uint32_t KsVol_Count(const KsVolumeTable* table) {
  return Le_Get16(table->head, kKsHeadVolumeCount);
}
std::uint16_t KsVol_SetNumber(const KsVolumeTable* table) {
  return Le_Get16(table->head, kKsHeadSetNumber);
}
std::uint32_t KsVol_Edition(const KsVolumeTable* table) {
  return Le_Get32(table->head, kKsHeadEdition);
}
std::uint32_t KsVol_DiscCount(const KsVolumeTable* table) {
  // The stored count is answered only once the form is set; KsVol_PutDiscs alone does not make it
  // visible.
  return table->form == kKsFormEmpty ? 0 : table->head[kKsHeadDiscCount];
}
std::uint32_t KsVol_EntryTotal(const KsVolumeTable* table) { return table->entry_total; }
// The stored texts need not end inside their fields; these read them only that far.
const char* KsVol_DiscLetters(const KsVolumeTable* table) {
  // The buffer is one per thread, so the next call on the same thread overwrites the result, for
  // another table too. The extra byte ends a text that fills its whole field.
  static thread_local char letters[kKsDiscLettersSize + 1];
  std::memcpy(letters, table->head + kKsHeadDiscLetters, kKsDiscLettersSize);
  letters[kKsDiscLettersSize] = 0;
  return letters;
}
const char* KsVol_IndexName(const KsVolumeTable* table) {
  // This buffer is separate from that of KsVol_DiscLetters, so KsVol_DiscLabel can use both
  // results at once.
  static thread_local char name[kKsIndexNameSize + 1];
  std::memcpy(name, table->head + kKsHeadIndexName, kKsIndexNameSize);
  name[kKsIndexNameSize] = 0;
  return name;
}
HugeBuf* KsVol_EditionList(KsVolumeTable* table) { return &table->editions; }

// Adds the head's edition to the list unless it stands there already, so repeated merges of one
// edition do not lengthen it.
void KsVol_NoteEdition(KsVolumeTable* table) {
  const std::uint32_t edition = KsVol_Edition(table);
  const std::uint32_t n = HugeBuf_LongCount(&table->editions);
  for (std::uint32_t k = 0; k < n; ++k) {
    if (Le_Get32(HugeBuf_Ptr(&table->editions, 4 * k)) == edition) return;
  }
  put_u32(&table->editions, edition);
}

// The table is not const because entries of the odd edition are rewritten as 22 on the way, before
// they take part in the comparison. An empty list gives 0.
std::uint32_t KsVol_LatestEdition(KsVolumeTable* table) {
  std::uint32_t latest = 0;
  const std::uint32_t n = HugeBuf_LongCount(&table->editions);
  for (std::uint32_t k = 0; k < n; ++k) {
    std::uint8_t* at = HugeBuf_Ptr(&table->editions, 4 * k);
    if (Le_Get32(at) == kKsEditionOdd) Le_Put32(at, 0, 22);
    latest = std::max(latest, Le_Get32(at));
  }
  return latest;
}

// The label lies in one static buffer shared by all threads, and the next call overwrites it.
const char* KsVol_DiscLabel(const KsVolumeTable* table, std::uint32_t disc) {
  static char label[256];
  const char* letters = KsVol_DiscLetters(table);
  const std::size_t n = std::strlen(letters);
  // Each letter is the first one of its disc, and a disc ends just before the next disc's letter.
  // With "AFM", disc 2 runs from F to L and disc 3 from M to Z. A disc number outside the letters
  // gets an empty first letter.
  const char first[2] = {disc >= 1 && disc <= n ? letters[disc - 1] : '\0', '\0'};
  const char last[2] = {disc < n ? static_cast<char>(letters[disc] - 1) : 'Z', '\0'};
  osprintf(label, sizeof label, String_Load(kStrKsDiscLabel), first, last, KsVol_IndexName(table));
  return label;
}

// Entry n lies at bytes 2(n - 1) and 2(n - 1) + 1, so n = 3 needs a map of 6 bytes. Since
// positions start at 1, 0 is free to mean that the map has no such entry.
std::uint16_t KsVol_OldToNew(const KsVolumeTable* table, std::uint32_t n) {
  if (n == 0 || 2ull * n > HugeBuf_Length(&table->map_a)) return 0;
  return Le_Get16(HugeBuf_Ptr(&table->map_a, 2 * (n - 1)));
}
// The answer is also 0 for an incoming volume whose number has no place in the table, since the
// merge writes 0 for it.
std::uint16_t KsVol_IncomingToLocal(const KsVolumeTable* table, std::uint32_t n) {
  if (n == 0 || 2ull * n > HugeBuf_Length(&table->map_b)) return 0;
  return Le_Get16(HugeBuf_Ptr(&table->map_b, 2 * (n - 1)));
}

void KsVol_PutSetNumber(KsVolumeTable* table, std::uint16_t number) {
  Le_Put16(table->head, kKsHeadSetNumber, number);
}
void KsVol_PutEdition(KsVolumeTable* table, std::uint32_t edition) {
  Le_Put32(table->head, kKsHeadEdition, edition);
}
void KsVol_PutDiscs(KsVolumeTable* table, std::uint32_t count, const char* letters) {
  // The head keeps the count in one byte, so a larger one becomes 255 instead of wrapping to a
  // small number.
  table->head[kKsHeadDiscCount] = static_cast<std::uint8_t>(std::min<std::uint32_t>(count, 255));
  char* field = reinterpret_cast<char*>(table->head + kKsHeadDiscLetters);
  std::memset(field, 0, kKsDiscLettersSize);
  // At most kKsDiscLettersSize - 1 letters are copied into the zeroed field, so it keeps a NUL at
  // its end.
  std::strncpy(field, letters, kKsDiscLettersSize - 1);
}
void KsVol_PutIndexName(KsVolumeTable* table, const char* name) {
  char* field = reinterpret_cast<char*>(table->head + kKsHeadIndexName);
  // The field is zeroed before the copy, so name must not point into it. A result of
  // KsVol_IndexName is fine, being a copy.
  std::memset(field, 0, kKsIndexNameSize);
  std::strncpy(field, name, kKsIndexNameSize - 1);
}

// Drops the records the table had but leaves its pool alone. The head stores the count in 16 bits,
// so it must not exceed 65,535.
void KsVol_Allocate(KsVolumeTable* table, std::uint32_t count) {
  HugeBuf_Free(&table->volumes);
  HugeBuf_Reserve(&table->volumes, count * kKsVolRecordSize, 1);
  Le_Put16(table->head, kKsHeadVolumeCount, static_cast<std::uint16_t>(count));
}

// Gives write access to the record even through a const table; KsVol_Read and KsVol_CopyVolume
// fill records this way.
KsVolume* KsVol_Record(const KsVolumeTable* table, std::uint32_t i) {
  return reinterpret_cast<KsVolume*>(HugeBuf_Ptr(&table->volumes, (i - 1) * kKsVolRecordSize));
}
std::uint16_t KsVol_Number(const KsVolumeTable* table, std::uint32_t i) {
  return vol16(table, i, kKsVolNumber);
}
// Searches from the front, so when a number repeats its first volume is found. 0 means that no
// volume has the number.
std::uint32_t KsVol_Find(const KsVolumeTable* table, std::uint16_t number) {
  const std::uint32_t count = KsVol_Count(table);
  for (std::uint32_t i = 1; i <= count; ++i) {
    if (KsVol_Number(table, i) == number) return i;
  }
  return 0;
}
bool KsVol_IsDetailVolume(const KsVolumeTable* table, std::uint32_t i) {
  return KsVol_Number(table, i) == kKsDetailVolume;
}
std::uint16_t KsVol_Flags(const KsVolumeTable* table, std::uint32_t i) {
  return vol16(table, i, kKsVolFlags);
}
bool KsVol_IsListed(const KsVolumeTable* table, std::uint32_t i) {
  // The detail volume is recognised by its number and is listed even when bit 0 is clear.
  return (KsVol_Flags(table, i) & 1) != 0 || KsVol_IsDetailVolume(table, i);
}
bool KsVol_Flag1(const KsVolumeTable* table, std::uint32_t i) {
  return (KsVol_Flags(table, i) & 0x02) != 0;
}
bool KsVol_Flag2(const KsVolumeTable* table, std::uint32_t i) {
  return (KsVol_Flags(table, i) & 0x04) != 0;
}
bool KsVol_FlagDates(const KsVolumeTable* table, std::uint32_t i) {
  return (KsVol_Flags(table, i) & 0x08) != 0;
}
bool KsVol_FlagPlaces(const KsVolumeTable* table, std::uint32_t i) {
  return (KsVol_Flags(table, i) & 0x10) != 0;
}
bool KsVol_FlagRecordIds(const KsVolumeTable* table, std::uint32_t i) {
  return (KsVol_Flags(table, i) & 0x20) != 0;
}
bool KsVol_Flag6(const KsVolumeTable* table, std::uint32_t i) {
  return (KsVol_Flags(table, i) & 0x40) != 0;
}
bool KsVol_Flag7(const KsVolumeTable* table, std::uint32_t i) {
  return (KsVol_Flags(table, i) & 0x80) != 0;
}
bool KsVol_HasCodes(const KsVolumeTable* table, std::uint32_t i) {
  // Only editions with a nonzero top byte are stored with full records, so the edition is tested
  // before the first code slot is trusted to mean anything.
  return (KsVol_Edition(table) >> 24) != 0 && KsVol_Code(table, i, 0) != 0;
}
std::uint32_t KsVol_Code(const KsVolumeTable* table, std::uint32_t i, std::uint32_t k) {
  return k < kKsVolCodeSlots ? vol32(table, i, kKsVolCodes + 4 * k) : 0;
}
std::uint32_t KsVol_HitSize(const KsVolumeTable* table, std::uint32_t i) {
  return vol32(table, i, kKsVolHitSize);
}
const char* KsVol_Title(const KsVolumeTable* table, std::uint32_t i) {
  return pool_text(table, i, kKsVolTitles, 0);
}
const char* KsVol_Template1(const KsVolumeTable* table, std::uint32_t i) {
  return pool_text(table, i, kKsVolTitles, 1);
}
const char* KsVol_Template2(const KsVolumeTable* table, std::uint32_t i) {
  return pool_text(table, i, kKsVolTitles, 2);
}
const char* KsVol_Text142(const KsVolumeTable* table, std::uint32_t i) {
  return pool_text(table, i, kKsVolText142, 0);
}
const char* KsVol_Text143(const KsVolumeTable* table, std::uint32_t i) {
  return pool_text(table, i, kKsVolText143, 0);
}
const char* KsVol_Text144(const KsVolumeTable* table, std::uint32_t i) {
  return pool_text(table, i, kKsVolText144, 0);
}
const char* KsVol_Text148(const KsVolumeTable* table, std::uint32_t i) {
  return pool_text(table, i, kKsVolText148, 0);
}
float KsVol_Param1(const KsVolumeTable* table, std::uint32_t i) {
  return std::bit_cast<float>(vol32(table, i, kKsVolParam1));
}
float KsVol_Param2(const KsVolumeTable* table, std::uint32_t i) {
  return std::bit_cast<float>(vol32(table, i, kKsVolParam2));
}
std::uint32_t KsVol_DateMode(const KsVolumeTable* table, std::uint32_t i) {
  return vol32(table, i, kKsVolDateMode);
}
PackedDate KsVol_Date(const KsVolumeTable* table, std::uint32_t i) {
  return Le_Get64(vol_bytes(table, i), kKsVolDate);
}
bool KsVol_HasKind(const KsVolumeTable* table, std::uint32_t i) {
  return KsVol_Kind(table, i) != 0;
}
std::uint32_t KsVol_Kind(const KsVolumeTable* table, std::uint32_t i) {
  return vol32(table, i, kKsVolKind);
}
std::uint16_t KsVol_FirstYear(const KsVolumeTable* table, std::uint32_t i) {
  return vol16(table, i, kKsVolFirstYear);
}
std::uint16_t KsVol_LastYear(const KsVolumeTable* table, std::uint32_t i) {
  return vol16(table, i, kKsVolLastYear);
}
std::uint32_t KsVol_YearCount(const KsVolumeTable* table, std::uint32_t i) {
  // Both years are included: 1900 to 1909 gives 10. When the last year lies before the first, the
  // count is 0 rather than a wrapped difference.
  const std::uint16_t first = KsVol_FirstYear(table, i);
  const std::uint16_t last = KsVol_LastYear(table, i);
  return last >= first ? last - first + 1u : 0u;
}
const std::uint8_t* KsVol_YearWeights(const KsVolumeTable* table, std::uint32_t i) {
  // There is no bounds test here. For a full table KsVol_IsSound has made sure that
  // KsVol_YearCount values of 16 bits lie in the pool from this offset.
  return HugeBuf_Ptr(&table->pool, vol32(table, i, kKsVolYearWeights));
}
std::uint16_t KsVol_DistSize(const KsVolumeTable* table, std::uint32_t i) {
  return vol16(table, i, kKsVolDistSize);
}
const std::uint8_t* KsVol_Distribution(const KsVolumeTable* table, std::uint32_t i) {
  // Points to 2 x KsVol_DistSize + 1 values of 16 bits, the number volume_sound has tested for a
  // full table.
  return HugeBuf_Ptr(&table->pool, vol32(table, i, kKsVolDistribution));
}
std::uint16_t KsVol_DistOffset(const KsVolumeTable* table, std::uint32_t i) {
  return vol16(table, i, kKsVolDistOffset);
}
std::uint16_t KsVol_Weight(const KsVolumeTable* table, std::uint32_t i, std::uint32_t k) {
  const std::uint32_t at = vol32(table, i, kKsVolWeights) + 2 * k;
  // The weights are numbered 0 to 3. Unlike the two list accessors above, this one tests the
  // pool's end itself and answers 0 beyond it.
  if (k > 3 || at + 2 > HugeBuf_Length(&table->pool)) return 0;
  return Le_Get16(HugeBuf_Ptr(&table->pool, at));
}
double KsVol_Item156(const KsVolumeTable* table, std::uint32_t i) {
  return std::bit_cast<double>(Le_Get64(vol_bytes(table, i), kKsVolItem156));
}

std::uint32_t KsVol_CodeCategory(std::uint32_t code) {
  // The entries are single bytes, so sizeof is also their number; codes from 29 on get category 0.
  return code < sizeof kKsCodeCategory ? kKsCodeCategory[code] : 0;
}
std::uint32_t KsVol_CategorySize(std::uint32_t category) {
  return category < sizeof kKsCategorySize ? kKsCategorySize[category] : 0;
}

std::uint32_t KsDetail_Count(const KsVolumeTable* table) {
  // An entry is 8 bytes, the key first and then the offset of its texts in the detail pool.
  return HugeBuf_Length(&table->detail_index) / 8;
}

std::uint32_t KsDetail_At(const KsVolumeTable* table, std::uint32_t n, std::uint32_t* key) {
  // n is not tested, so callers keep it below KsDetail_Count.
  const std::uint8_t* entry = HugeBuf_Ptr(&table->detail_index, 8 * n);
  *key = Le_Get32(entry, 0);
  return Le_Get32(entry, 4);
}

// Returns the entry's index, or -1 when the key is missing and insert is 0. With insert, a missing
// key gets a new entry at its sorted place, which moves the entries behind it up by one index.
std::int32_t KsDetail_Find(KsVolumeTable* table, std::uint32_t key, int insert) {
  const std::uint32_t count = KsDetail_Count(table);
  std::uint32_t low = 0;
  std::uint32_t last_key = 0;
  if (count > 0) KsDetail_At(table, count - 1, &last_key);
  // A key above the last one belongs at the end, so keys arriving in rising order need no search.
  if (count > 0 && last_key < key) {
    low = count;
  } else if (count > 0) {
    // The bounds are signed because hi becomes -1 when the key is smaller than the first entry; an
    // unsigned one would wrap and the loop would run on.
    std::int64_t lo = 0;
    std::int64_t hi = count - 1;
    while (lo <= hi) {
      const std::int64_t mid = (lo + hi) / 2;
      std::uint32_t at = 0;
      KsDetail_At(table, static_cast<std::uint32_t>(mid), &at);
      if (at == key) return static_cast<std::int32_t>(mid);
      if (at < key) {
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
    // After a failed search lo is the first entry with a greater key. For 25 among 10, 20, 30 the
    // middle 20 sets lo to 2, then 30 sets hi to 1, so the new entry goes in at index 2, byte 16.
    low = static_cast<std::uint32_t>(lo);
  }
  if (!insert) return -1;
  std::uint8_t entry[8];
  Le_Put32(entry, 0, key);
  // The new entry starts without texts; KsDetail_Set fills in the offset afterwards.
  Le_Put32(entry, 4, 0);
  HugeBuf_Insert(&table->detail_index, 8 * low, 8, entry);
  return static_cast<std::int32_t>(low);
}

bool KsDetail_Has(KsVolumeTable* table, std::uint32_t key) {
  return KsDetail_Find(table, key, 0) >= 0;
}

void KsDetail_Set(KsVolumeTable* table, std::uint32_t key, const char* text1, const char* text2) {
  const std::int32_t n = KsDetail_Find(table, key, 1);
  // With a null text the key is still entered. A new key then has no texts, and one that was there
  // keeps those it had.
  if (text1 == nullptr || text2 == nullptr) return;
  // The filler byte keeps offset 0 from being a real text's place, since 0 means no texts; the
  // first pair therefore starts at 1.
  if (HugeBuf_Length(&table->detail_pool) == 0) HugeBuf_Append(&table->detail_pool, "X", 1);
  const std::uint32_t offset = HugeBuf_Length(&table->detail_pool);
  // Texts are only appended. Setting a key again moves its offset to the new pair, and the old
  // pair stays in the pool with no entry pointing to it.
  HugeBuf_AppendZ(&table->detail_pool, text1);
  HugeBuf_AppendZ(&table->detail_pool, text2);
  // The offset is stored only after both texts are in the pool, so the entry does not point to a
  // pair that is still incomplete.
  Le_Put32(HugeBuf_Ptr(&table->detail_index, 8 * static_cast<std::uint32_t>(n)), 4, offset);
}

// Both outputs are emptied first and stay empty when the key is missing, has offset 0 or its first
// text does not end in the pool. If only the second text is missing, the first is still delivered.
void KsDetail_Get(KsVolumeTable* table, std::uint32_t key, HugeBuf* out1, HugeBuf* out2) {
  HugeBuf_Clear(out1);
  HugeBuf_Clear(out2);
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    const std::int32_t n = KsDetail_Find(table, key, 0);
    if (n < 0) return;
    std::uint32_t ignored = 0;
    const std::uint32_t offset = KsDetail_At(table, static_cast<std::uint32_t>(n), &ignored);
    const char* first = offset != 0 ? buf_text(&table->detail_pool, offset, 0) : nullptr;
    const char* second = offset != 0 ? buf_text(&table->detail_pool, offset, 1) : nullptr;
    if (first == nullptr) return;
    HugeBuf_AppendZ(out1, first);
    if (second != nullptr) HugeBuf_AppendZ(out2, second);
  });
  if (code != 0) {
    // A failure may come after the first text was copied, so both outputs are freed before the
    // error goes on to the caller.
    HugeBuf_Free(out1);
    HugeBuf_Free(out2);
    ErrorLongJmp(code);
  }
}
