/*
 * Keeps a relationship-search report in one storage stream: header, RVTINFO, INDLIST, CLUSTERLIST,
 * details, flags, then a tail of four-byte numbers of deleted individuals. KsFile_Open finds the
 * sections by adding up the sizes in the header, checks them and fills the entries, words and
 * flags, while details stay in the stream until KsFile_LoadAllDetails. KsFile_AppendDeleted
 * extends the tail cheaply, and KsFile_ApplyRemovals later takes those individuals out. Changed
 * check marks alone go back through KsFile_SaveFlags; KsFile_Rewrite builds a new stream from
 * memory for other changes. Unsound content sets damaged and empties the report.
 */
#include "app/kithseek/ks_file.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <new>

#include "app/kithseek/ks_buffer.h"
#include "app/kithseek/ks_explode.h"
#include "app/kithseek/ks_list.h"
#include "app/kithseek/ks_match.h"
#include "app/kithseek/ks_volume.h"
#include "app/records/ind_record.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/stg_ref.h"
#include "app/store/undo_steps.h"
#include "platform/le_bytes.h"
#include "platform/storage/storage.h"
#include "wrapper/error.h"

namespace {

// These callbacks let a KsPack treat entry number e as its run e. The slot functions return the
// address of the entry's own offset field, so an offset changed through them is changed in the
// entry itself.
std::uint32_t ksf_run_count(void* owner) { return static_cast<KsFile*>(owner)->count; }

std::uint32_t ksf_word_length(void* owner, std::uint32_t run) {
  // Lengths and offsets in the words pack are in bytes while word_count counts 32-bit words: 3
  // words make a run of 12 bytes.
  return KsFile_Entry(static_cast<KsFile*>(owner), run)->word_count * 4u;
}

std::uint32_t* ksf_word_slot(void* owner, std::uint32_t run) {
  return &KsFile_Entry(static_cast<KsFile*>(owner), run)->word_offset;
}

// A run of the details buffer starts with its own length; an entry's offset is a stream offset
// while the blocks stay in the stream, so the length only counts once they are in memory.
std::uint32_t ksf_detail_length(void* owner, std::uint32_t run) {
  auto* self = static_cast<KsFile*>(owner);
  if (self->details_in_memory == 0) return 0;
  const std::uint32_t at = KsFile_Entry(self, run)->detail_offset;
  // The sum is taken in 64 bits so that an offset near the 32-bit limit cannot wrap round and pass
  // the bounds check. An entry without space has no run and so counts as length 0.
  if (at == kKsPackNoSpace || std::uint64_t{at} + 4 > HugeBuf_Length(&self->details.data)) return 0;
  // The length word also carries the kKsDetailRunPlain bit, which is masked off here. The result
  // includes the four bytes of the length word itself.
  return Le_Get32(HugeBuf_Ptr(&self->details.data, at)) & ~kKsDetailRunPlain;
}

std::uint32_t* ksf_detail_slot(void* owner, std::uint32_t run) {
  return &KsFile_Entry(static_cast<KsFile*>(owner), run)->detail_offset;
}

// Opens the stream on first use, so code that runs after KsFile_ReleaseStream needs no explicit
// reopening. The result can still be null: seeking then does nothing, reading yields 0 bytes, and
// writing raises an error.
IStream* ksf_stream(KsFile* self) {
  if (self->stream == nullptr && self->file != nullptr) {
    self->stream = Stream_Open(self->file, kKsStreamName);
  }
  return self->stream;
}

std::uint32_t hdr(const KsFile* self, std::uint32_t offset) {
  return Le_Get32(self->header, offset);
}

void put_hdr(KsFile* self, std::uint32_t offset, std::uint32_t value) {
  Le_Put32(self->header, offset, value);
}

std::uint32_t layout_of(const KsFile* self) { return hdr(self, kKsHdrLayout); }

// Everything read of the entries, words, details and flags goes; the header stays, so that the
// report still says what it is.
void drop_contents(KsFile* self) {
  self->count = 0;
  self->entries_known = false;
  self->cursor = 0;
  KsPack_Free(&self->words);
  KsPack_Free(&self->details);
  KsDetailCache_Free(&self->cache);
  HugeBuf_Free(&self->flags);
}

// damaged stays set until the next KsFile_Open, and KsFile_Rewrite and header_writable both refuse
// a damaged report, so the stream's content is left as it was found.
void mark_damaged(KsFile* self) {
  self->damaged = true;
  drop_contents(self);
}

// Room for n entries and one more.
void reserve_entries(KsFile* self, std::uint32_t n) {
  HugeBuf_Reserve(&self->entries, (n + 1) * std::uint32_t{sizeof(KsIndEntry)}, 1);
}

// Reads n bytes at offset into buf (its length becomes n).
void read_at(KsFile* self, std::uint64_t offset, HugeBuf* buf, std::uint32_t n) {
  HugeBuf_Reserve(buf, n, 1);
  if (n == 0) return;
  KsFile_Seek(self, offset);
  const std::uint32_t got = KsFile_ReadBytes(self, HugeBuf_Ptr(buf, 0), n);
  // A short read leaves the buffer shorter than asked for. Callers such as KsFile_LoadAllDetails
  // and KsFile_ApplyRemovals go by the buffer's length afterwards, not by the n they requested.
  HugeBuf_Truncate(buf, got);
}

void write_buf(KsFile* self, const HugeBuf* buf) {
  if (HugeBuf_Length(buf) != 0) KsFile_WriteBytes(self, HugeBuf_Ptr(buf, 0), HugeBuf_Length(buf));
}

void set_stream_size(KsFile* self, std::uint64_t size) {
  IStream* stream = ksf_stream(self);
  if (stream == nullptr) return;
  // The call is tried again each time DB_ReportStorageError returns; giving up means leaving
  // through that function. The loops in KsFile_Seek, KsFile_ReadBytes and KsFile_WriteBytes treat
  // a failed call the same way.
  for (;;) {
    const HRESULT hr = stream->SetSize(size);
    if (SUCCEEDED(hr)) return;
    DB_ReportStorageError(self->file, hr, 1);
  }
}

// Tells whether the header may be overwritten in place. The stored size must equal kKsHdrSize
// because KsFile_WriteHeader always writes that many bytes: over a shorter stored header it would
// run into RVTINFO.
bool header_writable(const KsFile* self) {
  return self->exists && !self->damaged && !self->structure_changed &&
         self->stored_header_size == kKsHdrSize && layout_of(self) == kKsLayoutCurrent &&
         self->file != nullptr && !DB_IsReadOnly(self->file);
}

// Derives the header's counts from the entries. It has to run before KsFile_PackFlags, which sizes
// its bit table by the word count set here; a stale smaller count would cut off flags.
void recount(KsFile* self) {
  std::uint64_t words = 0;
  std::uint64_t records = 0;
  for (std::uint32_t e = 0; e < self->count; ++e) {
    words += KsFile_Entry(self, e)->word_count;
    records += KsFile_Entry(self, e)->record_count;
  }
  put_hdr(self, kKsHdrIndListCount, self->count);
  put_hdr(self, kKsHdrClusterListCount, static_cast<std::uint32_t>(words));
  put_hdr(self, kKsHdrRecordIdCount, static_cast<std::uint32_t>(records));
}

// Closing step of KsFile_Rewrite and KsFile_SaveFlags. The stream is committed and released first,
// and only then is the file marked as changed.
void note_written(KsFile* self) {
  KsFile_ReleaseStream(self);
  DB_SetChanged(self->file);
  Undo_Begin(self->file, 0);
}

}  // namespace

// ---- Lifecycle.

void KsFile_Construct(KsFile* self) {
  // Ending the object's life and constructing it anew in place gives every member its default
  // value. self must therefore already be a constructed KsFile. The packs are given self as owner,
  // so the object has to stay at this address while they are in use.
  self->~KsFile();
  new (self) KsFile();
  HugeBuf_Init(&self->entries);
  HugeBuf_Init(&self->flags);
  KsPack_Init(&self->words, self, ksf_run_count, ksf_word_length, ksf_word_slot);
  KsPack_Init(&self->details, self, ksf_run_count, ksf_detail_length, ksf_detail_slot);
}

void KsFile_Destruct(KsFile* self) {
  // A plain Release, without the commit that KsFile_ReleaseStream performs. KsFile_Close releases
  // through that function first, so what was written is committed before this runs.
  if (self->stream != nullptr) self->stream->Release();
  self->stream = nullptr;
  drop_contents(self);
  HugeBuf_Free(&self->entries);
  self->has_header = false;
  self->file = nullptr;
}

// Sets the report up from the stream, reading just the sections named in flags. The order is
// fixed: the header gives the offsets, RVTINFO the volumes that an old CLUSTERLIST needs, and
// INDLIST the entries by which the words are checked. The result is nonzero if the match list or
// the tail led to something being removed.
int KsFile_Open(KsFile* self, FamilyFile* file, KsVolumeTable* volumes, int absent,
                std::uint32_t flags) {
  self->file = file;
  self->volumes = volumes;
  drop_contents(self);
  reserve_entries(self, 0);
  self->has_header = false;
  self->stored_header_size = 0;
  self->detail_base = 0;
  self->changed = 0;
  self->exists = false;
  self->damaged = false;
  self->structure_changed = false;
  self->words_in_order = 1;
  ksf_stream(self);
  if (self->stream == nullptr || absent) {
    // With no stream to read from, the empty contents count as fully loaded. KsFile_LoadAllDetails
    // then returns at once, and KsFile_StampCount can use the count of 0.
    self->details_in_memory = 1;
    self->entries_known = true;
    if (flags & kKsOpenHeader) KsFile_NewHeader(self);
    return 0;
  }
  self->exists = true;
  self->details_in_memory = 0;
  if ((flags & kKsOpenHeader) == 0) return 0;
  KsFile_ReadHeader(self);
  if (self->damaged) {
    KsFile_ReleaseStream(self);
    return 0;
  }
  // An older report whose search was still pending is not carried on. The second call passes
  // absent as 1, so it starts with an empty report and a new header, and cannot come back to this
  // branch.
  if (layout_of(self) < kKsLayoutCurrent && hdr(self, kKsHdrPendingVolumes) != 0) {
    KsFile_ReleaseStream(self);
    return KsFile_Open(self, file, volumes, 1, flags);
  }
  if (flags & kKsOpenRvtInfo) KsFile_ReadRvtInfo(self);
  if (flags & kKsOpenIndList) KsFile_ReadIndList(self);
  // The words are arranged by the entries' offsets and counts, so CLUSTERLIST is read only
  // together with INDLIST, and only if INDLIST proved sound.
  if (!self->damaged && (flags & kKsOpenIndList) && (flags & kKsOpenClusterList)) {
    KsFile_ReadClusterList(self);
  }
  if (self->damaged) {
    KsFile_ReleaseStream(self);
    return 0;
  }
  if (flags & kKsOpenFlags) KsFile_ReadFlags(self);
  // Unless the file is undone or redone, the match list drops the items of individuals that no
  // longer exist; that it did becomes the result.
  int result = 0;
  if (const std::uint32_t mode = DB_GetMode(file); mode != kModeUndone && mode != kModeRedone) {
    KsList list;
    KsList_Init(&list);
    result = KsList_Load(&list, file);
    KsList_Destroy(&list);
  }
  // The call stands on the left of || so that it runs even when result is already nonzero; the
  // other way round, the tail would be left unapplied.
  if (flags & kKsOpenRemovals) result = KsFile_ApplyRemovals(self) || result;
  // The stream is not held open while the report is used: the commit hook must be able to open
  // it to append to its tail. Each later read opens it again for as long as it takes.
  KsFile_ReleaseStream(self);
  return result;
}

void KsFile_Close(KsFile* self) {
  if (self->file != nullptr && self->stream != nullptr) KsFile_ReleaseStream(self);
  KsFile_Destruct(self);
  self->volumes = nullptr;
}

bool KsFile_Exists(FamilyFile* file) {
  StgRef<IStream> stream(Stream_Open(file, kKsStreamName));
  return static_cast<bool>(stream);
}

// Gives 3 for a damaged or older report, 1 while volumes are pending, 0 if either of the first two
// search sizes is set, and 2 for no header or no search. The tests go in that order, so a damaged
// report with pending volumes gives 3, not 1.
int KsFile_HeaderState(const KsFile* self) {
  if (!self->has_header) return 2;
  if (self->damaged || layout_of(self) < kKsLayoutCurrent) return 3;
  if (hdr(self, kKsHdrPendingVolumes) != 0) return 1;
  if (hdr(self, kKsHdrMethodSearchSize) != 0 || hdr(self, kKsHdrMethodSearchSize + 4) != 0) {
    return 0;
  }
  return 2;
}

// ---- The header.

void KsFile_NewHeader(KsFile* self) {
  std::memset(self->header, 0, sizeof self->header);
  put_hdr(self, kKsHdrHeaderSize, kKsHdrSize);
  Le_Put16(self->header, kKsHdrMajor, kKsMajor);
  Le_Put16(self->header, kKsHdrMinor, 0);
  put_hdr(self, kKsHdrLayout, kKsLayoutCurrent);
  self->header[kKsHdrLastMethod] = kKsMethodNone;
  self->header[kKsHdrPreviousMethod] = kKsMethodNone;
  self->has_header = true;
}

void KsFile_ReadHeader(KsFile* self) {
  // The header is cleared first because an older stored header can be shorter: the fields it does
  // not reach then read as zero.
  std::memset(self->header, 0, sizeof self->header);
  self->has_header = true;
  const std::uint64_t size = Stream_GetSize(self->file, ksf_stream(self));
  std::uint8_t word[4] = {};
  KsFile_Seek(self, 0);
  const std::uint32_t stored =
      size >= 4 && KsFile_ReadBytes(self, word, 4) == 4 ? Le_Get32(word) : 0;
  // This check also bounds the read further down, which puts stored - 4 bytes into self->header
  // and relies on stored being no larger than kKsHdrSize.
  if (stored > kKsHdrSize) Error(kErrKsNewerReport, 0);
  // A header that cannot even hold its own size, or that passes the stream's end, was written by
  // no writer: the report is not used.
  if (stored < 4 || stored > size) {
    self->stored_header_size = stored;
    put_hdr(self, kKsHdrHeaderSize, kKsHdrSize);
    mark_damaged(self);
    return;
  }
  // Continues from where the four-byte size ended, without a new seek, so nothing may move the
  // stream position in between.
  if (KsFile_ReadBytes(self, self->header + 4, stored - 4) != stored - 4) {
    mark_damaged(self);
    return;
  }
  const std::uint32_t layout = layout_of(self);
  if (layout > kKsLayoutCurrent) Error(kErrKsNewerReport, 0);
  // Brings an older header into the current form in memory. In layout 1 the single duration and
  // count become those of method 0, and they are copied before their old fields are cleared. The
  // layout number itself is kept, since reading CLUSTERLIST and the flags still depends on it.
  if (layout == 1) {
    put_hdr(self, kKsHdrPreviousSearchTime, 0);
    self->header[kKsHdrLastMethod] = 0;
    self->header[kKsHdrPreviousMethod] = kKsMethodNone;
    put_hdr(self, kKsHdrMethodDuration, hdr(self, kKsHdrOldSearchDuration));
    put_hdr(self, kKsHdrMethodSearchSize, hdr(self, kKsHdrOldSearchCount));
    put_hdr(self, kKsHdrMethodDuration + 4, 0);
    put_hdr(self, kKsHdrMethodSearchSize + 4, 0);
    put_hdr(self, kKsHdrFlagsSize, 0);
    put_hdr(self, kKsHdrOldSearchDuration, 0);
    put_hdr(self, kKsHdrOldSearchCount, 0);
    put_hdr(self, kKsHdrReminderTime, 0);
    put_hdr(self, kKsHdrSavedCount, 0);
  } else if (layout == 3) {
    put_hdr(self, kKsHdrReminderTime, 0);
    put_hdr(self, kKsHdrSavedCount, 0);
  }
  // From here on the header in memory claims the current size, while stored_header_size keeps the
  // size in the stream. Section offsets must be counted from the latter until KsFile_Rewrite makes
  // the two equal.
  self->stored_header_size = stored;
  put_hdr(self, kKsHdrHeaderSize, kKsHdrSize);
  // A last tail word cut short (an append that did not finish) ends the tail; it does not make
  // the report unusable.
  const std::uint64_t end = std::uint64_t{stored} + hdr(self, kKsHdrRvtInfoSize) +
                            hdr(self, kKsHdrIndListSize) + hdr(self, kKsHdrClusterListSize) +
                            hdr(self, kKsHdrDetailSize) + hdr(self, kKsHdrFlagsSize);
  // With sections ending at 1000 and a stream of 1010 bytes, the odd 2 bytes are left out and 1008
  // is checked. If the stream is shorter than its sections, the size goes through unchanged and
  // KsFile_HeaderFault rejects it; the subtraction would wrap.
  const std::uint64_t whole = size > end ? size - (size - end) % 4 : size;
  if (layout == 0 || KsFile_HeaderFault(self, whole) != 0) {
    mark_damaged(self);
    return;
  }
  // This 32-bit sum cannot wrap, because KsFile_HeaderFault has just shown that all sections lie
  // within a stream shorter than 4 GiB.
  self->detail_base = stored + hdr(self, kKsHdrRvtInfoSize) + hdr(self, kKsHdrIndListSize) +
                      hdr(self, kKsHdrClusterListSize);
}

// Writes at the current stream position, so callers seek to 0 first.
void KsFile_WriteHeader(KsFile* self) { KsFile_WriteBytes(self, self->header, kKsHdrSize); }

// Returns 0 for a header that fits the stream, otherwise the number of the first rule broken. A
// list must have both a size and a count or neither. It uses stored_header_size, which has to be
// set before the call.
std::uint32_t KsFile_HeaderFault(const KsFile* self, std::uint64_t stream_size) {
  const std::uint32_t ind_size = hdr(self, kKsHdrIndListSize);
  const std::uint32_t ind_count = hdr(self, kKsHdrIndListCount);
  const std::uint32_t cl_size = hdr(self, kKsHdrClusterListSize);
  const std::uint32_t cl_count = hdr(self, kKsHdrClusterListCount);
  if (hdr(self, kKsHdrRvtInfoSize) == 0) return 50106;
  if ((ind_size == 0) != (ind_count == 0)) return 50107;
  if ((cl_size == 0) != (cl_count == 0)) return 50108;
  // Each record id belongs to a match and both take one word, so ids can make up at most half of
  // the words: 10 words allow 5 ids, not 6. The factor 2ull keeps the doubling from overflowing 32
  // bits.
  if (cl_count < 2ull * hdr(self, kKsHdrRecordIdCount)) return 50111;
  const std::uint64_t end = std::uint64_t{self->stored_header_size} + hdr(self, kKsHdrRvtInfoSize) +
                            ind_size + cl_size + hdr(self, kKsHdrDetailSize) +
                            hdr(self, kKsHdrFlagsSize);
  // What lies beyond the flags is the tail of deleted individuals, which must consist of whole
  // four-byte numbers.
  if (stream_size >= (1ull << 32) || stream_size < end || (stream_size - end) % 4 != 0) {
    return 50113;
  }
  return 0;
}

// ---- RVTINFO.

void KsFile_ReadRvtInfo(KsFile* self) {
  KsBuffer section;
  read_at(self, self->stored_header_size, &section.b, hdr(self, kKsHdrRvtInfoSize));
  KsVol_Clear(self->volumes);
  KsVol_Read(self->volumes, &section.b);
}

void KsFile_WriteRvtInfo(KsFile* self) {
  KsBuffer section;
  KsVol_Write(self->volumes, &section.b);
  put_hdr(self, kKsHdrRvtInfoSize, HugeBuf_Length(&section.b));
  write_buf(self, &section.b);
}

// ---- INDLIST.

void KsFile_ReadIndList(KsFile* self) {
  self->cursor = 0;
  self->count = 0;
  const std::uint32_t n = hdr(self, kKsHdrIndListCount);
  const std::uint32_t words_total = hdr(self, kKsHdrClusterListCount);
  const std::uint32_t limit = Ind_Limit(self->file);
  // Entries ascend strictly below the limit (50301, 50302), so a count at the limit or above
  // cannot be sound; nor can more words than a report is allowed to hold.
  if (n >= limit || words_total > kKsMaxWords) {
    mark_damaged(self);
    return;
  }
  reserve_entries(self, n);
  if (n == 0) {
    if (words_total != 0) {
      mark_damaged(self);  // 50308
    } else {
      self->entries_known = true;
    }
    return;
  }
  KsBuffer packed;
  KsBuffer plain;
  read_at(self, std::uint64_t{self->stored_header_size} + hdr(self, kKsHdrRvtInfoSize), &packed.b,
          hdr(self, kKsHdrIndListSize));
  // 12 bytes is the longest form of a record, so n * 12 bounds the unpacked size, and a damaged
  // list cannot expand further.
  if (!KsExplode_Bounded(&plain.b, &packed.b, n * 12)) Error(kErrExplode, 0);
  const std::uint8_t* p = HugeBuf_Ptr(&plain.b, 0);
  const std::uint32_t length = HugeBuf_Length(&plain.b);
  const std::uint32_t detail_size = hdr(self, kKsHdrDetailSize);
  std::uint32_t at = 0;
  // The sums are kept in 64 bits so that large steps in a damaged list are caught by the limits
  // below and do not wrap to a plausible value.
  std::uint64_t individual = 0;
  std::uint64_t words = 0;
  std::uint64_t detail = 0;
  bool sound = true;
  for (std::uint32_t i = 0; i < n && sound; ++i) {
    if (at + 8 > length) {
      sound = false;
      break;
    }
    const std::uint32_t delta = Le_Get32(p, at);
    const std::uint16_t word_count = Le_Get16(p, at + 4);
    std::uint32_t step = Le_Get16(p, at + 6);
    at += 8;
    if (step == 0) {
      if (at + 4 > length) {
        sound = false;
        break;
      }
      step = Le_Get32(p, at);
      at += 4;
    }
    individual += delta;
    detail += step;
    // Taken before this entry's own words are added: the offset is the bytes of all earlier
    // entries. After entries of 3 and 2 words, the third starts at byte 20.
    const std::uint64_t word_offset = 4 * words;
    words += word_count;
    // A delta of 0 would repeat an individual, so refusing it keeps the entries strictly
    // ascending. The offset rule makes words and details leave zero together: an entry with words
    // before it must also have detail bytes before it.
    sound = delta != 0                              // 50301
            && individual < limit                   // 50302
            && detail <= detail_size                // the block lies in the detail area
            && (word_offset == 0) == (detail == 0)  // 50305
            && words <= words_total;                // 50308, early
    KsIndEntry* entry = KsFile_Entry(self, i);
    entry->individual = static_cast<std::uint32_t>(individual);
    entry->word_offset = static_cast<std::uint32_t>(word_offset);
    // For now this is an offset into the stream's detail area. KsFile_LoadAllDetails replaces it
    // with an offset into the details buffer.
    entry->detail_offset = static_cast<std::uint32_t>(detail);
    entry->word_count = word_count;
    entry->record_count = 0;
  }
  // The list has to use up its bytes and its words exactly. The count is set only after this, so
  // entries filled in before a fault was found are never seen.
  if (!sound || at != length || words != words_total) {
    mark_damaged(self);
    return;
  }
  self->count = n;
  self->entries_known = true;
}

// Counterpart of KsFile_ReadIndList. For individuals 5 and 9, the first with a detail block of 100
// bytes, it writes delta 5 with step 0 in the 12-byte form, then delta 4 with step 100 in the
// 8-byte form.
void KsFile_WriteIndList(KsFile* self) {
  KsBuffer plain;
  KsBuffer packed;
  HugeBuf_Reserve(&plain.b, self->count * 12, 0);
  std::uint32_t previous = 0;
  std::uint32_t step = 0;
  for (std::uint32_t e = 0; e < self->count; ++e) {
    const KsIndEntry* entry = KsFile_Entry(self, e);
    std::uint8_t record[12];
    Le_Put32(record, 0, entry->individual - previous);
    Le_Put16(record, 4, entry->word_count);
    // The first record and any step of 0 or above 4095 take the long form. A step of 0 cannot be
    // written short, since a 16-bit 0 is the sign that the long form follows.
    const bool is_short = e != 0 && step >= 1 && step <= 4095;
    Le_Put16(record, 6, static_cast<std::uint16_t>(is_short ? step : 0));
    Le_Put32(record, 8, step);
    HugeBuf_Append(&plain.b, record, is_short ? 8 : 12);
    previous = entry->individual;
    // The step is known only after the entry itself is written, because it is stored with the next
    // one. The run's four-byte length word is subtracted since it does not go to the stream.
    const std::uint32_t run = KsFile_DetailRunLength(self, e);
    step = run > 4 ? run - 4 : 0;
  }
  HugeBuf_Implode(&packed.b, &plain.b, 0);
  put_hdr(self, kKsHdrIndListCount, self->count);
  put_hdr(self, kKsHdrIndListSize, HugeBuf_Length(&packed.b));
  write_buf(self, &packed.b);
}

// ---- CLUSTERLIST.

void KsFile_ReadClusterList(KsFile* self) {
  self->words_in_order = 1;
  KsPack_Free(&self->words);
  const std::uint32_t n = hdr(self, kKsHdrClusterListCount);
  if (n != 0) {
    KsBuffer packed;
    read_at(self,
            std::uint64_t{self->stored_header_size} + hdr(self, kKsHdrRvtInfoSize) +
                hdr(self, kKsHdrIndListSize),
            &packed.b, hdr(self, kKsHdrClusterListSize));
    // From layout 2 on, the unpacked bytes are the words themselves and go straight into the pack.
    // The length must match exactly, as the entries' offsets were checked against this same count.
    if (layout_of(self) != 1) {
      HugeBuf_Reserve(&self->words.data, n * 4, 0);
      if (!KsExplode_Bounded(&self->words.data, &packed.b, n * 4)) Error(kErrExplode, 0);
      if (HugeBuf_Length(&self->words.data) != n * 4) {
        mark_damaged(self);
        return;
      }
    } else {
      // 16-bit items in the arrangement of the words: per entry its match items, then one
      // record-id item per leading match of a volume with record ids.
      KsBuffer items;
      if (!KsExplode_Bounded(&items.b, &packed.b, n * 2)) Error(kErrExplode, 0);
      if (HugeBuf_Length(&items.b) != n * 2) {
        mark_damaged(self);
        return;
      }
      HugeBuf_Reserve(&self->words.data, n * 4, 1);
      const std::uint8_t* in = HugeBuf_Ptr(&items.b, 0);
      std::uint8_t* out = HugeBuf_Ptr(&self->words.data, 0);
      const std::uint32_t volumes = KsVol_Count(self->volumes);
      for (std::uint32_t e = 0; e < self->count; ++e) {
        const KsIndEntry* entry = KsFile_Entry(self, e);
        const std::uint32_t first = entry->word_offset / 4;
        const std::uint32_t c = entry->word_count;
        std::uint32_t r = 0;
        // Finds how many leading matches carry a record id. The test 2 * (r + 1) <= c makes sure
        // that each match counted still has a word of its own for the id: with 5 items, r can
        // reach 2, leaving items 0 to 2 as matches and 3 to 4 as ids.
        while (2 * (r + 1) <= c) {
          const std::uint32_t v = in[2 * (first + r)];
          if (v == 0 || v > volumes || !KsVol_FlagRecordIds(self->volumes, v)) break;
          ++r;
        }
        // The low byte of a match item is its volume, and the next four bits its score: 0x0302
        // becomes volume 2 with score 3, marked new. Record-id items are widened unchanged.
        for (std::uint32_t k = 0; k < c; ++k) {
          const std::uint32_t item = Le_Get16(in, 2 * (first + k));
          const std::uint32_t word =
              k < c - r ? (item & 0xFF) | ((item >> 8) & 0xF) << kKsWordScoreShift | kKsWordNew
                        : item;
          Le_Put32(out, 4 * (first + k), word);
        }
      }
    }
  }
  if (!KsFile_CheckWords(self)) mark_damaged(self);
}

// Packs the buffer as it stands, so the words must already be compacted into entry order, and
// KsFile_PackFlags must have taken the checked and marked bits out.
void KsFile_WriteClusterList(KsFile* self) {
  KsBuffer packed;
  HugeBuf_Implode(&packed.b, &self->words.data, 0);
  put_hdr(self, kKsHdrClusterListSize, HugeBuf_Length(&packed.b));
  write_buf(self, &packed.b);
}

// ---- Details.

void KsFile_LoadAllDetails(KsFile* self) {
  if (self->details_in_memory) return;
  KsBuffer area;
  read_at(self, self->detail_base, &area.b, hdr(self, kKsHdrDetailSize));
  const std::uint32_t area_size = HugeBuf_Length(&area.b);
  KsPack_Free(&self->details);
  HugeBuf_ReserveLarge(&self->details.data, area_size + 4 * self->count, 0);
  for (std::uint32_t e = 0; e < self->count; ++e) {
    KsIndEntry* entry = KsFile_Entry(self, e);
    std::uint32_t size = KsFile_DetailBlockSize(self, e);
    // A block that would pass the end of what was read is replaced by an empty one, so its entry
    // stays but has no details.
    if (std::uint64_t{entry->detail_offset} + size > area_size) size = 0;
    std::uint8_t run_length[4];
    Le_Put32(run_length, 0, size + 4);
    HugeBuf_Append(&self->details.data, run_length, 4);
    if (size != 0) {
      HugeBuf_Append(&self->details.data, HugeBuf_Ptr(&area.b, entry->detail_offset), size);
    }
  }
  // Only now the runs' offsets: each block's size above needed the next entry's stream offset.
  std::uint32_t at = 0;
  for (std::uint32_t e = 0; e < self->count; ++e) {
    KsIndEntry* entry = KsFile_Entry(self, e);
    entry->detail_offset = at;
    at += Le_Get32(HugeBuf_Ptr(&self->details.data, at));
  }
  self->details_in_memory = 1;
}

// Writes the blocks in entry order without their length words. KsFile_WriteIndList derived its
// steps from the same run lengths, so no detail may change between the two calls.
void KsFile_WriteDetails(KsFile* self) {
  KsBuffer blocks;
  for (std::uint32_t e = 0; e < self->count; ++e) {
    const std::uint32_t run = KsFile_DetailRunLength(self, e);
    if (run > 4) {
      HugeBuf_Append(&blocks.b,
                     HugeBuf_Ptr(&self->details.data, KsFile_Entry(self, e)->detail_offset + 4),
                     run - 4);
    }
  }
  put_hdr(self, kKsHdrDetailSize, HugeBuf_Length(&blocks.b));
  write_buf(self, &blocks.b);
}

// ---- Flags.

void KsFile_PackFlags(KsFile* self) {
  HugeBuf_Free(&self->flags);
  const std::uint32_t pairs = hdr(self, kKsHdrClusterListCount) / 32 + 1;
  HugeBuf_Reserve(&self->flags, pairs * 8, 1);
  std::uint8_t* bits = HugeBuf_Ptr(&self->flags, 0);
  // Word positions are those of the stream's CLUSTERLIST: entry order without gaps.
  std::uint32_t position = 0;
  for (std::uint32_t e = 0; e < self->count; ++e) {
    const std::uint32_t first = KsFile_EntryFirstMatch(self, e);
    const std::uint32_t matches = KsFile_EntryMatchCount(self, e);
    for (std::uint32_t k = 0; k < matches; ++k) {
      std::uint32_t* word = KsFile_MatchWord(self, first + k);
      const std::uint32_t b = position + k;
      if (b / 32 >= pairs) break;
      const std::uint32_t bit = 1u << (b % 32);
      if (*word & kKsWordChecked) Le_Put32(bits, 8 * (b / 32), Le_Get32(bits, 8 * (b / 32)) | bit);
      if (*word & kKsWordMarked) {
        Le_Put32(bits, 8 * (b / 32) + 4, Le_Get32(bits, 8 * (b / 32) + 4) | bit);
      }
      *word &= ~(kKsWordChecked | kKsWordMarked);
    }
    // Advances by all words of the entry, record ids included. Ids get no flags but do take up bit
    // positions, in keeping with the stream's word order.
    position += KsFile_Entry(self, e)->word_count;
  }
}

// Sets both bits of every covered match from the table, clearing old ones first. The entries and
// words must be in memory by then. With no table or no entries, the words are left alone.
void KsFile_UnpackFlags(KsFile* self) {
  const std::uint32_t pairs = HugeBuf_Length(&self->flags) / 8;
  if (pairs == 0 || self->count == 0) return;
  const std::uint8_t* bits = HugeBuf_Ptr(&self->flags, 0);
  // A million words: read through a plain pointer, not a call for each.
  std::uint32_t* words =
      HugeBuf_Length(&self->words.data) != 0 ? KsFile_MatchWord(self, 0) : nullptr;
  std::uint32_t position = 0;
  for (std::uint32_t e = 0; e < self->count; ++e) {
    const std::uint32_t first = KsFile_EntryFirstMatch(self, e);
    const std::uint32_t matches = KsFile_EntryMatchCount(self, e);
    for (std::uint32_t k = 0; k < matches; ++k) {
      const std::uint32_t b = position + k;
      if (b / 32 >= pairs) break;
      const std::uint32_t bit = 1u << (b % 32);
      std::uint32_t* word = &words[first + k];
      *word &= ~(kKsWordChecked | kKsWordMarked);
      if (Le_Get32(bits, 8 * (b / 32)) & bit) *word |= kKsWordChecked;
      if (Le_Get32(bits, 8 * (b / 32) + 4) & bit) *word |= kKsWordMarked;
    }
    position += KsFile_Entry(self, e)->word_count;
  }
}

// Runs after KsFile_ReadClusterList, since the flags end up in the words. The table is freed once
// unpacked, and changed is reset because flags just read differ in nothing from the stream.
void KsFile_ReadFlags(KsFile* self) {
  const std::uint32_t size = hdr(self, kKsHdrFlagsSize);
  if (size != 0) {
    KsBuffer packed;
    read_at(self, std::uint64_t{self->detail_base} + hdr(self, kKsHdrDetailSize), &packed.b, size);
    const std::uint32_t pairs = hdr(self, kKsHdrClusterListCount) / 32 + 1;
    HugeBuf_Free(&self->flags);
    if (layout_of(self) >= 4) {
      if (!KsExplode_Bounded(&self->flags, &packed.b, pairs * 8)) Error(kErrExplode, 0);
    } else {
      // One checked word per 32 words; the marked bits start clear.
      KsBuffer checked;
      if (!KsExplode_Bounded(&checked.b, &packed.b, pairs * 4)) Error(kErrExplode, 0);
      const std::uint32_t n = HugeBuf_Length(&checked.b) / 4;
      HugeBuf_Reserve(&self->flags, n * 8, 1);
      for (std::uint32_t k = 0; k < n; ++k) {
        Le_Put32(HugeBuf_Ptr(&self->flags, 0), 8 * k, Le_Get32(HugeBuf_Ptr(&checked.b, 0), 4 * k));
      }
    }
    KsFile_UnpackFlags(self);
  }
  HugeBuf_Free(&self->flags);
  self->changed = 0;
}

// Expects KsFile_PackFlags to have run just before. It puts the section right behind the details,
// then returns the bits to the words so that the report stays usable.
void KsFile_WriteFlags(KsFile* self) {
  if (HugeBuf_Length(&self->flags) >= 8) {
    KsBuffer packed;
    HugeBuf_Implode(&packed.b, &self->flags, 0);
    put_hdr(self, kKsHdrFlagsSize, HugeBuf_Length(&packed.b));
    KsFile_Seek(self, std::uint64_t{self->detail_base} + hdr(self, kKsHdrDetailSize));
    write_buf(self, &packed.b);
  } else {
    put_hdr(self, kKsHdrFlagsSize, 0);
  }
  // Ends the stream right after the flags. That removes the rest of a longer old flags section as
  // well as any tail of deleted individuals.
  set_stream_size(self, std::uint64_t{self->detail_base} + hdr(self, kKsHdrDetailSize) +
                            hdr(self, kKsHdrFlagsSize));
  KsFile_UnpackFlags(self);
  HugeBuf_Free(&self->flags);
  self->changed = 0;
}

// ---- Whole-stream operations.

void KsFile_Rewrite(KsFile* self) {
  if (self->damaged || self->file == nullptr || DB_IsReadOnly(self->file)) return;
  if (!self->has_header) KsFile_NewHeader(self);
  // Must come before the old stream is destroyed, as the detail blocks may still exist only there.
  KsFile_LoadAllDetails(self);
  KsFile_LoadDetails(self, 0, 0);
  KsFile_SealDetails(self);
  // The stream stores no gaps: readers rebuild offsets by adding up lengths. Both packs are
  // therefore brought into that form before any section is written.
  KsPack_Compact(&self->details);
  KsPack_Compact(&self->words);
  self->words_in_order = 1;
  KsFile_ReleaseStream(self);
  // Written inside a step its caller holds open, the report goes back with the step's undo.
  Stream_KeepForUndo(self->file, kKsStreamName);
  Stream_Destroy(self->file, kKsStreamName, 0);
  self->stream = Stream_Create(self->file, kKsStreamName);
  // Every section below is written in the newest forms, so the header says so too: a report
  // read in an older layout must not be read back under its old number.
  put_hdr(self, kKsHdrHeaderSize, kKsHdrSize);
  Le_Put16(self->header, kKsHdrMajor, kKsMajor);
  Le_Put16(self->header, kKsHdrMinor, 0);
  put_hdr(self, kKsHdrLayout, kKsLayoutCurrent);
  recount(self);
  KsFile_Seek(self, 0);
  // Reserves the header's place. The section sizes become known only as each section is packed, so
  // the header is written once more at the end with the final values.
  KsFile_WriteHeader(self);
  KsFile_WriteRvtInfo(self);
  KsFile_WriteIndList(self);
  // Has to come before the words are written, or the checked and marked bits would go into
  // CLUSTERLIST as well. KsFile_WriteFlags puts them back into the words afterwards.
  KsFile_PackFlags(self);
  KsFile_WriteClusterList(self);
  self->stored_header_size = kKsHdrSize;
  // KsFile_WriteFlags finds its place from this base plus the detail size, so both must be set
  // before it is called.
  self->detail_base = kKsHdrSize + hdr(self, kKsHdrRvtInfoSize) + hdr(self, kKsHdrIndListSize) +
                      hdr(self, kKsHdrClusterListSize);
  KsFile_WriteDetails(self);
  KsFile_WriteFlags(self);
  KsFile_Seek(self, 0);
  KsFile_WriteHeader(self);
  self->exists = true;
  self->structure_changed = false;
  note_written(self);
}

void KsFile_SaveFlags(KsFile* self) {
  if (self->changed == 0 || !self->exists || self->damaged || self->file == nullptr ||
      DB_IsReadOnly(self->file)) {
    return;
  }
  // Flag positions follow the stream's word order, so replacing the flags alone works only while
  // the words in memory still have that order. header_writable checks this through
  // structure_changed.
  if (header_writable(self)) {
    KsFile_PackFlags(self);
    KsFile_WriteFlags(self);
    KsFile_Seek(self, 0);
    KsFile_WriteHeader(self);
    note_written(self);
    return;
  }
  // An older layout, or words that no longer fit the stream's: the flags alone cannot be
  // written, so the whole report is.
  KsFile_LoadAllDetails(self);
  KsFile_Rewrite(self);
}

// Takes the individuals listed in the tail out of the report and returns 1 if any was in it. The
// report is rewritten even if none was, because that is what clears the tail. In a read-only file
// KsFile_Rewrite does nothing, so the tail stays and is applied again at the next opening.
int KsFile_ApplyRemovals(KsFile* self) {
  if (!self->exists || self->damaged || !self->has_header) return 0;
  const std::uint64_t from =
      std::uint64_t{self->detail_base} + hdr(self, kKsHdrDetailSize) + hdr(self, kKsHdrFlagsSize);
  const std::uint64_t size = Stream_GetSize(self->file, ksf_stream(self));
  if (size < from + 4) return 0;
  // A last word of fewer than four bytes is no number: the tail ends before it.
  const std::uint64_t numbers = (size - from) / 4;
  // Removing an entry breaks the chain of stream offsets by which block sizes are found, so the
  // details must be in memory first.
  KsFile_LoadAllDetails(self);
  int removed = 0;
  // The tail is read in pieces of at most 64 KiB, so its length does not determine the memory
  // needed.
  constexpr std::uint32_t kChunk = 16384;
  KsBuffer chunk;
  for (std::uint64_t done = 0; done < numbers;) {
    const std::uint32_t n =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(kChunk, numbers - done));
    read_at(self, from + 4 * done, &chunk.b, 4 * n);
    const std::uint32_t got = HugeBuf_Length(&chunk.b) / 4;
    for (std::uint32_t k = 0; k < got; ++k) {
      if (KsFile_RemoveInd(self, Le_Get32(HugeBuf_Ptr(&chunk.b, 0), 4 * k)) > 0) removed = 1;
    }
    if (got < n) break;
    done += n;
  }
  KsPack_Compact(&self->words);
  KsFile_Rewrite(self);
  return removed;
}

// Carries the report over to another file, with its individuals renumbered, and closes self.
// Without entries it returns at once and leaves self as it is.
void KsFile_MoveTo(KsFile* self, FamilyFile* target, int map_arg) {
  if (self->count == 0) return;
  // ksf_stream opens from self->file, so the details have to be read and the old stream released
  // before that pointer is switched to the target.
  KsFile_LoadAllDetails(self);
  KsFile_ReleaseStream(self);
  KsFile_MapIndividuals(self, target, map_arg);
  KsPack_Compact(&self->words);
  self->file = target;
  self->exists = false;
  KsFile_Rewrite(self);
  KsFile_Close(self);
}

// Adds the numbers of deleted individuals to the stream's end without reading the report. The work
// of removing them is left to KsFile_ApplyRemovals. Files in modes other than changed or redone,
// and files without a report, are left alone.
void KsFile_AppendDeleted(FamilyFile* file) {
  if (file == nullptr || DB_IsReadOnly(file)) return;
  const std::uint32_t mode = DB_GetMode(file);
  if (mode != kModeChanged && mode != kModeRedone) return;
  std::uint32_t id = Ind_GetDeletedHead(file);
  if (id == 0) return;
  StgRef<IStream> stream(Stream_Open(file, kKsStreamName));
  if (!stream) return;
  KsBuffer numbers;
  const std::uint32_t limit = Ind_Limit(file);
  // The list is the records layer's; a link out of range, or a walk longer than the file has
  // individuals, ends it.
  for (std::uint32_t steps = 0; id != 0 && id < limit && steps < limit; ++steps) {
    std::uint8_t word[4];
    Le_Put32(word, 0, id);
    HugeBuf_Append(&numbers.b, word, 4);
    id = Ind_GetNextFree(file, id, IND_NEXT_FREE);
  }
  KsFile scratch;
  KsFile_Construct(&scratch);
  scratch.file = file;
  scratch.stream = stream.get();
  // Two owners release this stream, the StgRef and scratch, so scratch needs a reference of its
  // own.
  stream.get()->AddRef();
  ErrorFrame frame;
  // The frame holds back an error until scratch has been destructed; it is then raised again
  // below. After a failure the stream is released without a commit, since KsFile_ReleaseStream was
  // not reached.
  const ErrorCode code = frame.Run([&] {
    for (;;) {
      const HRESULT hr = scratch.stream->Seek(0, STREAM_SEEK_END, nullptr);
      if (SUCCEEDED(hr)) break;
      DB_ReportStorageError(file, hr, 1);
    }
    write_buf(&scratch, &numbers.b);
    KsFile_ReleaseStream(&scratch);
  });
  KsFile_Destruct(&scratch);
  if (code != 0) ErrorLongJmp(code);
}

// ---- Header fields.

std::uint32_t KsFile_Header32(const KsFile* self, std::uint32_t offset) {
  return hdr(self, offset);
}
void KsFile_SetHeader32(KsFile* self, std::uint32_t offset, std::uint32_t value) {
  put_hdr(self, offset, value);
}

std::uint32_t KsFile_MatchTotal(const KsFile* self) {
  if (self->damaged) return 0;
  // The word count covers matches and record ids together: 10 words with 3 ids are 7 matches.
  return hdr(self, kKsHdrClusterListCount) - hdr(self, kKsHdrRecordIdCount);
}
std::uint32_t KsFile_RecordIdTotal(const KsFile* self) {
  return self->damaged ? 0 : hdr(self, kKsHdrRecordIdCount);
}
std::int32_t KsFile_SearchTime(const KsFile* self, int n) {
  if (n == 0) return static_cast<std::int32_t>(hdr(self, kKsHdrSearchTime));
  if (n == 1) return static_cast<std::int32_t>(hdr(self, kKsHdrPreviousSearchTime));
  return 0;
}
std::uint32_t KsFile_SearchMethod(const KsFile* self, int n) {
  if (n == 0) return self->header[kKsHdrLastMethod];
  if (n == 1) return self->header[kKsHdrPreviousMethod];
  return kKsMethodNone;
}
// The header keeps three four-byte values in a row, so method 2 is found 8 bytes after the first.
// Other values of m give 0 and never reach a neighbouring field.
std::uint32_t KsFile_MethodDuration(const KsFile* self, int m) {
  return m >= 0 && m < 3 ? hdr(self, kKsHdrMethodDuration + 4 * m) : 0;
}
std::uint32_t KsFile_MethodSearchSize(const KsFile* self, int m) {
  return m >= 0 && m < 3 ? hdr(self, kKsHdrMethodSearchSize + 4 * m) : 0;
}
std::int32_t KsFile_LastSearchTime(const KsFile* self) { return KsFile_SearchTime(self, 0); }
std::uint32_t KsFile_SavedCount(const KsFile* self) { return hdr(self, kKsHdrSavedCount); }

// A header written over a stream whose sections it no longer describes (an older layout, a
// shorter stored header, matches changed since) would damage the report; such a stamp stays in
// memory and goes out with the next full write.
void KsFile_StampUpdate(KsFile* self) {
  put_hdr(self, kKsHdrReminderTime, static_cast<std::uint32_t>(std::time(nullptr)));
  if (!header_writable(self)) return;
  KsFile_Seek(self, 0);
  KsFile_WriteHeader(self);
}

// Records the present number of entries as the saved count. If INDLIST was not read at opening, it
// is read now; if it proves unsound, the saved count stays as it was.
void KsFile_StampCount(KsFile* self) {
  if (!self->entries_known) {
    if (!self->has_header || self->damaged) return;
    KsFile_ReadIndList(self);
    if (!self->entries_known) return;
  }
  put_hdr(self, kKsHdrSavedCount, self->count);
  if (!header_writable(self)) return;
  KsFile_Seek(self, 0);
  KsFile_WriteHeader(self);
}

// ---- Stream input and output.

void KsFile_Seek(KsFile* self, std::uint64_t offset) {
  IStream* stream = ksf_stream(self);
  if (stream == nullptr) return;
  for (;;) {
    const HRESULT hr = stream->Seek(static_cast<LARGE_INTEGER>(offset), STREAM_SEEK_SET, nullptr);
    if (SUCCEEDED(hr)) return;
    DB_ReportStorageError(self->file, hr, 1);
  }
}

// Returns the number of bytes read. A short read is reported with S_OK, as the call itself
// succeeded; if the report returns, the caller gets the smaller count. Without a stream the result
// is 0.
std::uint32_t KsFile_ReadBytes(KsFile* self, void* buffer, std::uint32_t n) {
  IStream* stream = ksf_stream(self);
  if (stream == nullptr || n == 0) return 0;
  for (;;) {
    ULONG got = 0;
    const HRESULT hr = stream->Read(buffer, n, &got);
    if (FAILED(hr)) {
      DB_ReportStorageError(self->file, hr, 1);
      continue;
    }
    if (got < n) DB_ReportStorageError(self->file, S_OK, 1);
    return got;
  }
}

void KsFile_WriteBytes(KsFile* self, const void* buffer, std::uint32_t n) {
  IStream* stream = ksf_stream(self);
  // Unlike reading, writing without a stream is an error even for zero bytes, since the data would
  // otherwise be lost unnoticed.
  if (stream == nullptr) Error(kErrDbStorage, 0);
  if (n == 0) return;
  for (;;) {
    ULONG put = 0;
    const HRESULT hr = stream->Write(buffer, n, &put);
    if (FAILED(hr)) {
      DB_ReportStorageError(self->file, hr, 1);
      continue;
    }
    if (put < n) DB_ReportStorageError(self->file, S_OK, 1);
    return;
  }
}

// Commits what was written and gives the stream up. The next access opens it again, so a position
// set earlier cannot be relied on and KsFile_Seek has to come first.
void KsFile_ReleaseStream(KsFile* self) {
  if (self->stream == nullptr) return;
  Stream_CommitRelease(self->file, &self->stream);
}
