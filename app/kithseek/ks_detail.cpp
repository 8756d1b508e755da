/*
 * Turns one individual's detail block into groups of entries, edits the groups in memory and packs
 * them again. KsFile_LoadDetails drives this: it flushes the groups of the individual held in
 * self->cache into self->details, finds the next entry, fetches its block from the stream or the
 * packed runs, and parses it. The editing functions work on the groups alone, so their changes
 * reach the runs only at a later flush. KsFile_SealDetails sees runs and not the cache, so a
 * loaded individual has to be flushed with individual 0 before sealing. An entry carries no
 * length, so each walk needs the volume of the group's match.
 */
#include "app/kithseek/ks_detail.h"

#include <algorithm>
#include <cstring>

#include "app/kithseek/ks_buffer.h"
#include "app/kithseek/ks_explode.h"
#include "app/kithseek/ks_file.h"
#include "app/kithseek/ks_match.h"
#include "app/kithseek/ks_volume.h"
#include "app/store/family_file.h"
#include "platform/le_bytes.h"
#include "wrapper/error.h"

namespace {

// Volume numbers start at 1. Number 0 or one past the table counts as having no dates, so the flag
// is looked up only for a volume the table has, and entries of an unknown volume are read as two
// names without code bytes. The same holds for places below.
bool dated(const KsVolumeTable* volumes, std::uint32_t volume) {
  return volume != 0 && volume <= KsVol_Count(volumes) && KsVol_FlagDates(volumes, volume);
}

bool placed(const KsVolumeTable* volumes, std::uint32_t volume) {
  return volume != 0 && volume <= KsVol_Count(volumes) && KsVol_FlagPlaces(volumes, volume);
}

// The end of the entry at `at` in bytes[0, size), or 0 when it runs past the end.
std::size_t entry_end(const char* bytes, std::size_t size, std::size_t at, bool has_date,
                      bool has_place) {
  // Each pass steps over one name and its NUL. With "Ann" and "Lee" at offset 0 and a date byte,
  // the first pass moves to 4, the second to 8, and the date makes the end 9. Two NULs make a real
  // end at least 2, so 0 is free to mean failure.
  for (int name = 0; name < 2; ++name) {
    const void* nul = at < size ? std::memchr(bytes + at, 0, size - at) : nullptr;
    if (nul == nullptr) return 0;
    at = static_cast<const char*>(nul) - bytes + 1;
  }
  // The code bytes are counted, not searched: a code may have the value of a NUL or a space and
  // must not be taken for one. The check that follows refuses an entry whose names fit but whose
  // codes do not.
  at += (has_date ? 1 : 0) + (has_place ? 1 : 0);
  return at <= size ? at : 0;
}

const char* skip_blanks(const char* text) {
  // A null name becomes an empty one, so that callers can take its length and copy its NUL.
  if (text == nullptr) return "";
  while (*text == ' ' || *text == '\t') ++text;
  return text;
}

// The offset of entry k of a group, its end into *end; false when the group has no entry k.
bool find_entry(const KsDetailGroup& group, std::uint32_t k, bool has_date, bool has_place,
                std::size_t* start, std::size_t* end) {
  std::size_t at = 0;
  // Entries differ in length and no offsets are kept, so entry k is reached by walking over all
  // those before it. The cost grows with k.
  for (std::uint32_t i = 0; i <= k; ++i) {
    const std::size_t next =
        entry_end(group.bytes.data(), group.bytes.size(), at, has_date, has_place);
    if (next == 0) return false;
    if (i == k) {
      *start = at;
      *end = next;
      return true;
    }
    at = next;
  }
  return false;
}

// The group number g counts from the entry's first match, while match words are numbered across
// the whole report; hence the sum.
std::uint32_t entry_volume(const KsFile* self, std::uint32_t e, std::uint32_t g) {
  return *KsFile_MatchWord(self, KsFile_EntryFirstMatch(self, e) + g) & kKsWordVolume;
}

}  // namespace

bool KsDetailCache_Parse(KsDetailCache* cache, KsFile* self, std::uint32_t e,
                         const HugeBuf* block) {
  // An empty block must not reach KsExplode_Bounded, which answers false for an empty source and
  // would turn a missing block into an explode error.
  if (HugeBuf_Length(block) == 0) return KsDetailCache_ParsePlain(cache, self, e, nullptr, 0);
  KsBuffer data;
  if (!KsExplode_Bounded(&data.b, block, kKsMaxBlock)) {
    // Emptied before the error is raised, so that groups of the individual before are not left
    // behind as if they belonged to this one.
    cache->groups.clear();
    Error(kErrExplode, 0);
  }
  const std::size_t size = HugeBuf_Length(&data.b);
  return KsDetailCache_ParsePlain(
      cache, self, e, size != 0 ? reinterpret_cast<const char*>(HugeBuf_Ptr(&data.b, 0)) : nullptr,
      size);
}

bool KsDetailCache_ParsePlain(KsDetailCache* cache, KsFile* self, std::uint32_t e,
                              const char* bytes, std::size_t size) {
  const std::uint32_t matches = KsFile_EntryMatchCount(self, e);
  // The groups of the individual before keep their room: a CD search parses an individual's
  // details at nearly every hit.
  const std::size_t kept = std::min<std::size_t>(cache->groups.size(), matches);
  cache->groups.resize(matches);
  // Only groups that were there before need emptying; those that resize adds start empty. With 3
  // old groups and 5 matches, the first 3 are cleared and the last 2 are new.
  for (std::size_t g = 0; g < kept; ++g) {
    cache->groups[g].bytes.clear();
    cache->groups[g].count = 0;
  }
  // The groups have their number by now, so an entry with matches but no bytes keeps one empty
  // group per match and the answer is false.
  if (size == 0) return matches == 0;
  std::size_t at = 0;
  std::size_t start = 0;
  std::uint32_t n = 0;
  std::uint32_t m = 0;
  while (at < size) {
    if (m >= matches) return false;  // more groups than matches
    // The volume comes from the match at the same position as the group. A group out of step with
    // its match would be cut at the wrong bytes, since the volume decides whether code bytes
    // follow the names.
    const std::uint32_t volume = entry_volume(self, e, m);
    const std::size_t next =
        entry_end(bytes, size, at, dated(self->volumes, volume), placed(self->volumes, volume));
    if (next == 0) return false;  // an entry past the block's end
    at = next;
    // The count is stored in 16 bits; stopping here keeps it from wrapping to 0.
    if (++n > kKsMaxGroupEntries) return false;
    // A space is looked for only where an entry ends, so spaces inside names do no harm. Two
    // groups "Ann", "Lee" and "Bo", "Lee" without codes take 8 + 1 + 7 bytes: the first is bytes 0
    // to 7, the space is at 8, and the second starts at 9. A group is stored only when complete,
    // so a fault within it leaves it empty.
    if (at == size || bytes[at] == ' ') {
      cache->groups[m].bytes.assign(bytes + start, at - start);
      cache->groups[m].count = static_cast<std::uint16_t>(n);
      ++m;
      n = 0;
      if (at < size) ++at;
      start = at;
    }
  }
  return m == matches;
}

void KsDetailCache_Join(const KsDetailCache* cache, HugeBuf* out) {
  // One reservation for the whole block: the flush runs at every change of individual, and a
  // search adds its hits volume by volume, so that is at nearly every hit.
  std::uint64_t total = HugeBuf_Length(out);
  for (const KsDetailGroup& group : cache->groups) total += group.bytes.size() + 1;
  if (total <= UINT32_MAX) HugeBuf_Reserve(out, static_cast<std::uint32_t>(total), 0);
  for (std::size_t g = 0; g < cache->groups.size(); ++g) {
    if (g > 0) HugeBuf_Append(out, " ", 1);
    const std::string& bytes = cache->groups[g].bytes;
    if (!bytes.empty()) {
      HugeBuf_Append(out, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    }
  }
}

// Nothing is flushed here: changes not yet put into the packed runs are lost.
void KsDetailCache_Free(KsDetailCache* cache) {
  cache->groups.clear();
  cache->groups.shrink_to_fit();
  cache->individual = 0;
}

// The caller has to insert or delete the match word as well, or the groups no longer line up with
// the matches. A position past the end appends.
void KsDetailCache_InsertGroup(KsDetailCache* cache, std::uint32_t p) {
  if (p > cache->groups.size()) p = static_cast<std::uint32_t>(cache->groups.size());
  cache->groups.insert(cache->groups.begin() + p, KsDetailGroup{});
}

void KsDetailCache_DeleteGroup(KsDetailCache* cache, std::uint32_t p) {
  if (p < cache->groups.size()) cache->groups.erase(cache->groups.begin() + p);
}

std::uint32_t KsDetailCache_EntryEnd(const KsDetailCache* cache, std::uint32_t g,
                                     std::uint32_t offset, const KsVolumeTable* volumes,
                                     std::uint32_t volume) {
  if (g >= cache->groups.size()) return 0;
  const std::string& bytes = cache->groups[g].bytes;
  const std::size_t end = entry_end(bytes.data(), bytes.size(), offset, dated(volumes, volume),
                                    placed(volumes, volume));
  // Answering the group's end for a broken entry lets a caller that steps by offsets finish its
  // walk.
  return static_cast<std::uint32_t>(end == 0 ? bytes.size() : end);
}

bool KsDetailCache_AddEntry(KsDetailCache* cache, std::uint32_t g, const KsVolumeTable* volumes,
                            std::uint32_t volume, const char* first_name, const char* last_name,
                            std::uint8_t date_code, std::uint8_t place_code) {
  if (g >= cache->groups.size()) return false;
  KsDetailGroup& group = cache->groups[g];
  // A blank at the start of an entry would read as the space between two groups.
  const char* first = skip_blanks(first_name);
  const char* last = skip_blanks(last_name);
  const bool has_date = dated(volumes, volume);
  const bool has_place = placed(volumes, volume);
  // The entry is made at the group's end, where it stays unless the group holds it already.
  const std::size_t old_size = group.bytes.size();
  group.bytes.append(first, std::strlen(first) + 1);
  group.bytes.append(last, std::strlen(last) + 1);
  if (has_date) group.bytes.push_back(static_cast<char>(date_code));
  if (has_place) group.bytes.push_back(static_cast<char>(place_code));
  const std::size_t size = group.bytes.size() - old_size;
  // Taken after the appends, since they may move the string's bytes.
  const char* bytes = group.bytes.data();
  std::size_t at = 0;
  while (at < old_size) {
    // The walk is bounded by the old size, so the new entry is never compared with itself.
    const std::size_t next = entry_end(bytes, old_size, at, has_date, has_place);
    if (next == 0) break;
    // The comparison takes in the code bytes: equal names with another date or place code make a
    // separate entry.
    if (next - at == size && std::memcmp(bytes + at, bytes + old_size, size) == 0) {
      group.bytes.resize(old_size);
      return false;
    }
    at = next;
  }
  // Tested after the search for an equal entry; in both cases the resize takes the new bytes off
  // and the group is as it was.
  if (group.count >= kKsMaxGroupEntries) {
    group.bytes.resize(old_size);
    return false;
  }
  ++group.count;
  return true;
}

// Entries after k move down by one, so a caller deleting several should go from the highest number
// down. When there is no entry k the count comes back unchanged.
std::uint32_t KsDetailCache_DeleteEntry(KsDetailCache* cache, std::uint32_t g, std::uint32_t k,
                                        const KsVolumeTable* volumes, std::uint32_t volume) {
  if (g >= cache->groups.size()) return 0;
  KsDetailGroup& group = cache->groups[g];
  std::size_t start = 0;
  std::size_t end = 0;
  if (find_entry(group, k, dated(volumes, volume), placed(volumes, volume), &start, &end)) {
    group.bytes.erase(start, end - start);
    --group.count;
  }
  return group.count;
}

std::uint32_t KsDetailCache_EntryCount(const KsDetailCache* cache, std::uint32_t g) {
  return g < cache->groups.size() ? cache->groups[g].count : 0;
}

bool KsDetailCache_GetEntry(const KsDetailCache* cache, std::uint32_t g, std::uint32_t k,
                            const KsVolumeTable* volumes, std::uint32_t volume, HugeBuf* first_out,
                            HugeBuf* last_out, std::uint8_t* date_out, std::uint8_t* place_out) {
  // The outputs are reset before any test, so a false answer leaves empty names and unknown codes,
  // not those of an earlier call.
  HugeBuf_Clear(first_out);
  HugeBuf_Clear(last_out);
  if (date_out != nullptr) *date_out = kKsCodeUnknown;
  if (place_out != nullptr) *place_out = kKsCodeUnknown;
  if (g >= cache->groups.size()) return false;
  const KsDetailGroup& group = cache->groups[g];
  const bool has_date = dated(volumes, volume);
  const bool has_place = placed(volumes, volume);
  std::size_t start = 0;
  std::size_t end = 0;
  if (!find_entry(group, k, has_date, has_place, &start, &end)) return false;
  const char* first = group.bytes.data() + start;
  const char* last = first + std::strlen(first) + 1;
  HugeBuf_AppendZ(first_out, first);
  HugeBuf_AppendZ(last_out, last);
  std::size_t at = static_cast<std::size_t>(last - group.bytes.data()) + std::strlen(last) + 1;
  if (has_date) {
    if (date_out != nullptr) *date_out = static_cast<std::uint8_t>(group.bytes[at]);
    // Stepped over even when the caller does not want the date, or the date byte would be read as
    // the place.
    ++at;
  }
  if (has_place && place_out != nullptr) *place_out = static_cast<std::uint8_t>(group.bytes[at]);
  return true;
}

// ---- The report object's side.

namespace {
// The length word of entry e's run, 0 for none.
std::uint32_t run_word(KsFile* self, std::uint32_t e) {
  const std::uint32_t at = KsFile_Entry(self, e)->detail_offset;
  // The sum is made in 64 bits so that an offset near the top of 32 bits cannot wrap round and
  // pass the test.
  if (self->details_in_memory == 0 || at == kKsPackNoSpace ||
      std::uint64_t{at} + 4 > HugeBuf_Length(&self->details.data)) {
    return 0;
  }
  return Le_Get32(HugeBuf_Ptr(&self->details.data, at));
}

// Writes entry e's run anew: its length word (with the plain bit when asked) and the bytes.
void put_run(KsFile* self, std::uint32_t e, const HugeBuf* bytes, bool plain) {
  // A run's length counts its own 4-byte word, so a run of 4 is an empty block, and such a run
  // does not get the plain bit.
  const std::uint32_t run = HugeBuf_Length(bytes) + 4;
  KsPack_Grow(&self->details, e, run);
  KsPack_RewriteRun(&self->details, e);
  std::uint8_t length[4];
  Le_Put32(length, 0, run | (plain && run > 4 ? kKsDetailRunPlain : 0));
  HugeBuf_Append(&self->details.data, length, 4);
  HugeBuf_AppendBuf(&self->details.data, bytes);
  KsPack_EndRewrite(&self->details);
}
// Writes entry e's run anew from the cache's groups, joined as KsDetailCache_Join joins them,
// straight into the packed runs: it is done at nearly every hit of a CD search.
void put_joined_run(KsFile* self, std::uint32_t e, const KsDetailCache* cache) {
  std::uint64_t total = 0;
  for (const KsDetailGroup& group : cache->groups) total += group.bytes.size() + 1;
  // Each group was counted with one blank, one more than is written. Groups of 10 and 7 bytes give
  // 11 + 8 - 1 = 18, and a run of 22 with the length word.
  if (total != 0) --total;  // a blank between two groups
  if (total + 4 > UINT32_MAX) Error(kErrHugeBufAlloc, 0);
  const auto run = static_cast<std::uint32_t>(total + 4);
  KsPack_Grow(&self->details, e, run);
  KsPack_RewriteRun(&self->details, e);
  HugeBuf* data = &self->details.data;
  const std::uint32_t at = HugeBuf_Length(data);
  // The bytes are written through a pointer with no append, so the buffer has to cover the whole
  // run first, and the pointer is taken only afterwards because growing may move the data.
  HugeBuf_ReserveLarge(data, at + run, 1);
  std::uint8_t* p = HugeBuf_Ptr(data, at);
  Le_Put32(p, 0, run | (run > 4 ? kKsDetailRunPlain : 0));
  p += 4;
  for (std::size_t g = 0; g < cache->groups.size(); ++g) {
    if (g > 0) *p++ = ' ';
    const std::string& bytes = cache->groups[g].bytes;
    if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
    p += bytes.size();
  }
  KsPack_EndRewrite(&self->details);
}
}  // namespace

std::uint32_t KsFile_DetailRunLength(KsFile* self, std::uint32_t e) {
  return run_word(self, e) & ~kKsDetailRunPlain;
}

bool KsFile_DetailRunPlain(KsFile* self, std::uint32_t e) {
  return (run_word(self, e) & kKsDetailRunPlain) != 0;
}

void KsFile_SealDetails(KsFile* self) {
  if (!self->details_in_memory) return;
  for (std::uint32_t e = 0; e < self->count; ++e) {
    if (!KsFile_DetailRunPlain(self, e)) continue;
    KsBuffer plain;
    KsBuffer packed;
    const std::uint32_t at = KsFile_Entry(self, e)->detail_offset;
    // The block is copied out and imploded before put_run, which rewrites the very buffer it lies
    // in.
    HugeBuf_Append(&plain.b, HugeBuf_Ptr(&self->details.data, at + 4),
                   KsFile_DetailRunLength(self, e) - 4);
    HugeBuf_Implode(&packed.b, &plain.b, 0);
    put_run(self, e, &packed.b, false);
  }
}

std::uint32_t KsFile_DetailBlockSize(KsFile* self, std::uint32_t e) {
  const KsIndEntry* entry = KsFile_Entry(self, e);
  if (entry->word_count == 0) return 0;
  if (self->details_in_memory) {
    const std::uint32_t run = KsFile_DetailRunLength(self, e);
    return run > 4 ? run - 4 : 0;
  }
  // The stream keeps no block length: it is the distance to the next entry's offset, or to the
  // total detail size for the last entry. Offsets 100 and 140 give 40; offsets that run backwards
  // give 0.
  const std::uint32_t next = e + 1 < self->count ? KsFile_Entry(self, e + 1)->detail_offset
                                                 : KsFile_Header32(self, kKsHdrDetailSize);
  return next >= entry->detail_offset ? next - entry->detail_offset : 0;
}

void KsFile_LoadDetails(KsFile* self, std::uint32_t individual, std::uint32_t e) {
  KsDetailCache* cache = &self->cache;
  if (individual == cache->individual) return;
  if (cache->individual != 0 && self->details_in_memory) {
    // The flush uses the index answered here, not one remembered from loading, because entries may
    // have moved since.
    const std::uint32_t c = KsFile_AddInd(self, cache->individual);
    put_joined_run(self, c, cache);
    // The flush may have added the entry: the caller's index then moved up by one.
    if (individual != 0 && (e >= self->count || KsFile_Entry(self, e)->individual != individual)) {
      const std::int32_t found = KsFile_FindInd(self, individual, nullptr);
      e = found < 0 ? self->count : static_cast<std::uint32_t>(found);
    }
  }
  // Not freed: the next individual's groups reuse the room (every road below that does not
  // empty them parses into them).
  cache->individual = 0;
  if (individual == 0) {
    cache->groups.clear();
    return;
  }
  // The index passed in is only a hint, used when it names the right individual and replaced by a
  // search otherwise.
  if (e >= self->count || KsFile_Entry(self, e)->individual != individual) {
    const std::int32_t found = KsFile_FindInd(self, individual, nullptr);
    if (found < 0) {
      cache->groups.clear();
      // An individual without an entry still counts as loaded, with no groups; a later flush gets
      // its entry from KsFile_AddInd.
      cache->individual = individual;
      return;
    }
    e = static_cast<std::uint32_t>(found);
  }
  const KsIndEntry* entry = KsFile_Entry(self, e);
  KsBuffer block;
  if (entry->detail_offset != kKsPackNoSpace && entry->word_count != 0) {
    if (!self->details_in_memory) {
      const std::uint32_t size = KsFile_DetailBlockSize(self, e);
      HugeBuf_Reserve(&block.b, size, 1);
      if (size != 0) {
        KsFile_Seek(self, std::uint64_t{self->detail_base} + entry->detail_offset);
        // A short read cuts the block to the bytes that arrived, so the room reserved beyond them
        // is not parsed.
        HugeBuf_Truncate(&block.b, KsFile_ReadBytes(self, HugeBuf_Ptr(&block.b, 0), size));
        KsFile_ReleaseStream(self);
      }
    } else {
      const std::uint32_t run = KsFile_DetailRunLength(self, e);
      if (KsFile_DetailRunPlain(self, e)) {
        // A plain run is parsed where it lies; parsing only reads it.
        const char* bytes = run > 4 ? reinterpret_cast<const char*>(HugeBuf_Ptr(
                                          &self->details.data, entry->detail_offset + 4))
                                    : nullptr;
        if (!KsDetailCache_ParsePlain(cache, self, e, bytes, run > 4 ? run - 4 : 0))
          self->damaged = true;
        cache->individual = individual;
        return;
      }
      if (run > 4)
        HugeBuf_Append(&block.b, HugeBuf_Ptr(&self->details.data, entry->detail_offset + 4),
                       run - 4);
    }
  }
  // A block whose groups do not fit the matches is read as far as it is sound; the report then
  // needs a new search and is not written again.
  const bool sound =
      KsFile_DetailRunPlain(self, e)
          ? KsDetailCache_ParsePlain(cache, self, e,
                                     reinterpret_cast<const char*>(HugeBuf_Ptr(&block.b, 0)),
                                     HugeBuf_Length(&block.b))
          : KsDetailCache_Parse(cache, self, e, &block.b);
  if (!sound) self->damaged = true;
  cache->individual = individual;
}

bool KsFile_MatchDetail(KsFile* self, std::uint32_t n, std::uint32_t k, HugeBuf* first_out,
                        HugeBuf* last_out, std::uint8_t* date_out, std::uint8_t* place_out) {
  const std::uint32_t e = KsFile_EntryOfWord(self, n);
  if (e >= self->count) return false;
  const KsIndEntry* entry = KsFile_Entry(self, e);
  // For n below the first match this wraps to a large number; the test that follows refuses it
  // before g is used.
  const std::uint32_t g = n - KsFile_EntryFirstMatch(self, e);
  if (n < KsFile_EntryFirstMatch(self, e) || g >= KsFile_EntryMatchCount(self, e)) return false;
  // Copied before loading, since the flush inside KsFile_LoadDetails may add an entry and the
  // pointer is not to be relied on after that.
  const std::uint32_t individual = entry->individual;
  KsFile_LoadDetails(self, individual, e);
  return KsDetailCache_GetEntry(&self->cache, g, k, self->volumes,
                                *KsFile_MatchWord(self, n) & kKsWordVolume, first_out, last_out,
                                date_out, place_out);
}
