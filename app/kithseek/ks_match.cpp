/*
 * Finds, walks and edits the matches of a Kithseek report held in memory. Entries are sorted by
 * individual, and each owns a run of 32-bit words: its match words first, then the record ids of
 * the leading matches, so that id k belongs to match k. A match is addressed by its word number,
 * from which the owning entry is searched; insertions and removals shift words and make earlier
 * numbers stale. Edits keep the run, the entry's counts, the header totals and the detail cache in
 * step, and a shared cursor remembers the last entry found.
 */
#include "app/kithseek/ks_match.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "app/kithseek/ks_volume.h"
#include "app/records/copy_records.h"
#include "app/records/name_index.h"
#include "platform/le_bytes.h"

// Match words are used in place as u32 through their addresses, as the callers of the report
// expect; the stream's little-endian words are the memory's words only on such a machine.
static_assert(std::endian::native == std::endian::little);

namespace {

// Turns the run's byte offset into a word number: offset 40 is word 10. An entry without space
// answers 0, which is also a real word number, so the result alone does not show that a run
// exists.
std::uint32_t first_of(const KsIndEntry* entry) {
  return entry->word_offset == kKsPackNoSpace ? 0 : entry->word_offset / 4;
}

// word_count covers match words and record-id words together: with word_count 5 and record_count 2
// there are 3 matches, and the last 2 words are ids.
std::uint32_t matches_of(const KsIndEntry* entry) {
  return entry->word_count - entry->record_count;
}

// Volume codes start at 1 and must fit both the volume table and the volume field of a match word.
// Without a volume table no code is known, so no match can be located or added.
bool volume_known(const KsFile* self, std::uint32_t v) {
  return v != 0 && v <= kKsWordVolume && self->volumes != nullptr &&
         v <= KsVol_Count(self->volumes);
}

// A negative delta works through unsigned wrap-around: a total of 5 plus 0xFFFFFFFF, the cast of
// -1, gives 4.
void add_header(KsFile* self, std::uint32_t offset, std::int32_t delta) {
  KsFile_SetHeader32(self, offset,
                     KsFile_Header32(self, offset) + static_cast<std::uint32_t>(delta));
}

}  // namespace

std::uint32_t KsFile_IndCount(const KsFile* self) { return self->count; }

// The pointer leads straight into the entry buffer. Fetch it again after an insertion, which can
// move the buffer and shifts the later entries.
KsIndEntry* KsFile_Entry(const KsFile* self, std::uint32_t e) {
  return reinterpret_cast<KsIndEntry*>(HugeBuf_Ptr(&self->entries, e * 16));
}

// Answers the entry's number, or -1 with *insert_at set to the place where the individual belongs.
// A hit leaves *insert_at unwritten; a miss leaves the cursor where it was.
std::int32_t KsFile_FindInd(KsFile* self, std::uint32_t individual, std::uint32_t* insert_at) {
  const std::uint32_t count = self->count;
  const KsIndEntry* entries = count != 0 ? KsFile_Entry(self, 0) : nullptr;
  // The cursor and its neighbours first: a CD search adds its hits volume by volume, each pass
  // over the individuals in order, and flushes the one before at every hit.
  const std::uint32_t c = self->cursor;
  if (c < count && entries[c].individual == individual) return static_cast<std::int32_t>(c);
  if (c + 1 < count && entries[c + 1].individual == individual) {
    self->cursor = c + 1;
    return static_cast<std::int32_t>(c + 1);
  }
  if (c >= 1 && c - 1 < count && entries[c - 1].individual == individual) {
    self->cursor = c - 1;
    return static_cast<std::int32_t>(c - 1);
  }
  std::uint32_t lo = 0;
  std::uint32_t hi = count;
  // Finds the first entry whose individual is not below the one sought. With individuals 3, 7, 9
  // and 8 sought, mid 1 moves lo to 2, mid 2 moves hi to 2, and 2 is the place to insert.
  while (lo < hi) {
    const std::uint32_t mid = lo + (hi - lo) / 2;
    if (entries[mid].individual < individual) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo < count && entries[lo].individual == individual) {
    self->cursor = lo;
    return static_cast<std::int32_t>(lo);
  }
  if (insert_at != nullptr) *insert_at = lo;
  return -1;
}

// Answers the existing entry when there is one, so no second one is made. Otherwise a gap is
// opened at the sorted place, and the numbers of the entries behind it rise by one.
std::uint32_t KsFile_AddInd(KsFile* self, std::uint32_t individual) {
  std::uint32_t at = 0;
  const std::int32_t found = KsFile_FindInd(self, individual, &at);
  if (found >= 0) return static_cast<std::uint32_t>(found);
  HugeBuf_Reserve(&self->entries, (self->count + 2) * 16, 1);
  // Taken only after the reserve, which can move the buffer.
  KsIndEntry* base = KsFile_Entry(self, 0);
  std::memmove(base + at + 1, base + at, (self->count - at) * sizeof(KsIndEntry));
  base[at] = KsIndEntry{individual, kKsPackNoSpace, kKsPackNoSpace, 0, 0};
  ++self->count;
  KsFile_SetHeader32(self, kKsHdrIndListCount, self->count);
  self->cursor = at;
  // The new entry has no offset and first_of reads it as 0, which breaks the rising run starts
  // that the binary search in KsFile_EntryOfWord relies on.
  self->words_in_order = 0;
  self->structure_changed = true;
  return at;
}

// n may be a match word or a record-id word, since holds tests the whole run. The cursor's entry
// is tried first, then a binary search while the runs lie in entry order, then a scan. n must
// belong to some entry: otherwise the answer is 0, which is also the first entry's number.
std::uint32_t KsFile_EntryOfWord(KsFile* self, std::uint32_t n) {
  auto holds = [&](std::uint32_t e) {
    const KsIndEntry* entry = KsFile_Entry(self, e);
    return entry->word_offset != kKsPackNoSpace && n >= first_of(entry) &&
           n < first_of(entry) + entry->word_count;
  };
  if (self->cursor < self->count && holds(self->cursor)) return self->cursor;
  std::uint32_t found = self->count;
  if (self->words_in_order) {
    // The last entry whose run starts at or before n; runs without words share their start
    // with the next run, so the last of them is the one that can hold n.
    std::uint32_t lo = 0;
    std::uint32_t hi = self->count;
    // With run starts 0, 4, 4, 9 and n = 5, lo ends at 3, one past the last start that is not
    // above 5, so entry 2 is tested.
    while (lo < hi) {
      const std::uint32_t mid = lo + (hi - lo) / 2;
      if (first_of(KsFile_Entry(self, mid)) <= n) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    if (lo > 0 && holds(lo - 1)) found = lo - 1;
  }
  if (found == self->count) {
    for (std::uint32_t e = 0; e < self->count; ++e) {
      if (holds(e)) {
        found = e;
        break;
      }
    }
  }
  if (found == self->count) return 0;
  self->cursor = found;
  return found;
}

std::uint32_t KsFile_EntryFirstMatch(const KsFile* self, std::uint32_t e) {
  return first_of(KsFile_Entry(self, e));
}

std::uint32_t KsFile_EntryMatchCount(const KsFile* self, std::uint32_t e) {
  return matches_of(KsFile_Entry(self, e));
}

std::uint32_t* KsFile_MatchWord(const KsFile* self, std::uint32_t n) {
  return reinterpret_cast<std::uint32_t*>(HugeBuf_Ptr(&self->words.data, 4 * n));
}

// The ids lie behind all match words: in a run at word 10 with 3 matches, the id of match 1 is
// word 14. k must be below record_count.
std::uint32_t* KsFile_EntryRecordAt(const KsFile* self, std::uint32_t e, std::uint32_t k) {
  const KsIndEntry* entry = KsFile_Entry(self, e);
  return KsFile_MatchWord(self, first_of(entry) + matches_of(entry) + k);
}

// Steps through the match words in entry order, passing over record ids and entries without
// matches. kKsNoMatch as n starts the walk, and as the answer ends it. In a run at word 10 with 3
// matches and 2 ids, word 12 is followed by the next entry's first match, not by 13.
std::uint32_t KsFile_NextMatch(KsFile* self, std::uint32_t n) {
  std::uint32_t e = 0;
  if (n != kKsNoMatch) {
    e = KsFile_EntryOfWord(self, n);
    if (e >= self->count) return kKsNoMatch;
    const KsIndEntry* entry = KsFile_Entry(self, e);
    if (n + 1 < first_of(entry) + matches_of(entry)) return n + 1;
    ++e;
  }
  for (; e < self->count; ++e) {
    const KsIndEntry* entry = KsFile_Entry(self, e);
    if (matches_of(entry) > 0) {
      // Moving the cursor along lets KsFile_EntryOfWord find the entry at once on the walk's next
      // step.
      self->cursor = e;
      return first_of(entry);
    }
  }
  return kKsNoMatch;
}

// Only looks, since insert is 0. On volumes without record ids the record_id plays no part, and
// any one of several equal matches may be the answer.
std::uint32_t KsFile_FindMatch(KsFile* self, std::uint32_t individual, std::uint32_t volume,
                               std::uint32_t record_id) {
  const std::int32_t e = KsFile_FindInd(self, individual, nullptr);
  if (e < 0) return kKsNoMatch;
  return KsFile_LocateMatch(self, static_cast<std::uint32_t>(e), volume, record_id, 0, 0);
}

// ---- Match word fields.

std::uint32_t KsFile_MatchVolume(const KsFile* self, std::uint32_t n) {
  return *KsFile_MatchWord(self, n) & kKsWordVolume;
}
std::uint32_t KsFile_MatchScore(const KsFile* self, std::uint32_t n) {
  return (*KsFile_MatchWord(self, n) >> kKsWordScoreShift) & 0xF;
}
bool KsFile_MatchIsNew(const KsFile* self, std::uint32_t n) {
  return (*KsFile_MatchWord(self, n) & kKsWordNew) != 0;
}
bool KsFile_MatchChecked(const KsFile* self, std::uint32_t n) {
  return (*KsFile_MatchWord(self, n) & kKsWordChecked) != 0;
}
bool KsFile_MatchMarked(const KsFile* self, std::uint32_t n) {
  return (*KsFile_MatchWord(self, n) & kKsWordMarked) != 0;
}
std::uint32_t KsFile_MatchClan(const KsFile* self, std::uint32_t n) {
  return (*KsFile_MatchWord(self, n) >> kKsWordClanShift) & 0xFF;
}
bool KsFile_MatchLinked(const KsFile* self, std::uint32_t n) {
  return (*KsFile_MatchWord(self, n) & kKsWordLinked) != 0;
}

namespace {
// changed is raised only when the word really differs afterwards and note is true, so setting a
// flag to its present state does not mark the report.
void set_bit(KsFile* self, std::uint32_t n, std::uint32_t bit, bool on, bool note) {
  std::uint32_t* word = KsFile_MatchWord(self, n);
  const std::uint32_t before = *word;
  *word = on ? before | bit : before & ~bit;
  if (note && *word != before) self->changed = 1;
}
}  // namespace

void KsFile_SetMatchChecked(KsFile* self, std::uint32_t n, bool on) {
  set_bit(self, n, kKsWordChecked, on, true);
}
void KsFile_SetMatchMarked(KsFile* self, std::uint32_t n, bool on) {
  set_bit(self, n, kKsWordMarked, on, true);
}
// Passes note as false: the linked bit changes without marking the report as changed.
void KsFile_SetMatchLinked(KsFile* self, std::uint32_t n, bool on) {
  set_bit(self, n, kKsWordLinked, on, false);
}

// Answers 0 for a match without a record id. A record-id word as n gives 0 as well, because its k
// is past the matches and so past the ids paired with them.
std::uint32_t KsFile_MatchRecord(KsFile* self, std::uint32_t n) {
  const std::uint32_t e = KsFile_EntryOfWord(self, n);
  if (e >= self->count) return 0;
  const KsIndEntry* entry = KsFile_Entry(self, e);
  const std::uint32_t k = n - first_of(entry);
  return k < entry->record_count ? *KsFile_EntryRecordAt(self, e, k) : 0;
}

std::uint32_t KsFile_MatchIndividual(KsFile* self, std::uint32_t n) {
  const std::uint32_t e = KsFile_EntryOfWord(self, n);
  return e < self->count ? KsFile_Entry(self, e)->individual : 0;
}

// The entry's details must be in the cache before it is asked, hence the load. Group k of the
// cache belongs to match k of the entry.
std::uint32_t KsFile_MatchDetailRows(KsFile* self, std::uint32_t n) {
  const std::uint32_t e = KsFile_EntryOfWord(self, n);
  if (e >= self->count) return 0;
  const KsIndEntry* entry = KsFile_Entry(self, e);
  const std::uint32_t k = n - first_of(entry);
  if (k >= matches_of(entry)) return 0;
  KsFile_LoadDetails(self, entry->individual, e);
  return KsDetailCache_EntryCount(&self->cache, k);
}

// ---- Changes.

std::uint32_t KsFile_LocateMatch(KsFile* self, std::uint32_t e, std::uint32_t volume,
                                 std::uint32_t record_id, int insert, int no_record_id) {
  // Matches are sorted by volume and, on volumes with record ids, by id within the volume. An
  // insertion answers the new match, or the existing equal one where KsVol_Flag1 holds. kKsNoMatch
  // stands for not found, an unknown volume, a full entry, or a place that would break the pairing
  // of ids.
  if (e >= self->count || !volume_known(self, volume)) return kKsNoMatch;
  const bool record_volume = KsVol_FlagRecordIds(self->volumes, volume);
  const bool with_record = record_volume && !no_record_id;
  const bool unique = KsVol_Flag1(self->volumes, volume);
  KsIndEntry* entry = KsFile_Entry(self, e);
  const std::uint32_t first = first_of(entry);
  const std::uint32_t matches = matches_of(entry);
  // Signed and 64 bits wide because hi lies one below first when there are no matches: with first
  // 0 it is -1, and the loop is skipped.
  std::int64_t lo = first;
  std::int64_t hi = std::int64_t{first} + matches - 1;
  // The entry's words, its matches then their record ids (none without matches).
  const std::uint32_t* words = matches != 0 ? KsFile_MatchWord(self, 0) : nullptr;
  while (lo <= hi) {
    const std::int64_t mid = (lo + hi) / 2;
    const std::uint32_t k = static_cast<std::uint32_t>(mid) - first;
    const std::uint32_t v = words[mid] & kKsWordVolume;
    int order = v < volume ? -1 : v > volume ? 1 : 0;
    if (order == 0 && with_record) {
      const std::uint32_t r = k < entry->record_count ? words[first + matches + k] : 0;
      order = r < record_id ? -1 : r > record_id ? 1 : 0;
    }
    if (order < 0) {
      lo = mid + 1;
    } else if (order > 0) {
      hi = mid - 1;
    } else {
      // An equal match ends a lookup. When duplicates are allowed, an inserted match goes directly
      // behind the equal one that was found.
      if (!insert || unique) return static_cast<std::uint32_t>(mid);
      lo = mid + 1;
      break;
    }
  }
  if (!insert || entry->word_count >= kKsEntryWordLimit) return kKsNoMatch;
  const std::uint32_t p = static_cast<std::uint32_t>(lo) - first;
  // Record-id word k belongs to match k: a match with an id must go among the leading matches
  // with ids, one without must go after them, or the pairing would shift.
  if (with_record ? p > entry->record_count : (record_volume || p < entry->record_count)) {
    // With 3 matches of which 2 have ids, a match with an id may go to places 0 to 2, and one
    // without to place 2 or 3.
    return kKsNoMatch;
  }
  const std::uint32_t add = with_record ? 2 : 1;
  // Room is made before any word moves. The growth can give the entry another offset, so base is
  // computed afterwards and the earlier words pointer must not be used again.
  KsPack_Grow(&self->words, e, (entry->word_count + add) * 4u);
  self->words_in_order = 0;
  self->structure_changed = true;
  std::uint32_t* base = KsFile_MatchWord(self, first_of(entry));
  const std::uint32_t old_count = entry->word_count;
  // With 3 matches, 2 ids and p = 1, the 4 words from word 1 on move up and the ids then start at
  // word 4. The new id goes to word 5, pushing one id up, and the run ends with 4 matches and 3
  // ids.
  std::memmove(base + p + 1, base + p, (old_count - p) * 4);
  base[p] = volume | kKsWordNew;
  ++entry->word_count;
  add_header(self, kKsHdrClusterListCount, 1);
  if (with_record) {
    const std::uint32_t ids = matches + 1;  // where the record ids now start
    std::memmove(base + ids + p + 1, base + ids + p, (entry->record_count - p) * 4);
    base[ids + p] = record_id;
    ++entry->word_count;
    ++entry->record_count;
    add_header(self, kKsHdrClusterListCount, 1);
    add_header(self, kKsHdrRecordIdCount, 1);
  }
  // Cached detail groups are numbered like the matches, so a group must open at p or the later
  // groups would belong to the wrong matches.
  if (self->cache.individual == entry->individual) KsDetailCache_InsertGroup(&self->cache, p);
  return first_of(entry) + p;
}

// Finds or makes the entry, then the match, then files the names and codes as a detail of that
// match. The details are loaded before the match is located, so that KsFile_LocateMatch opens a
// group in the cache for a new match and the detail has a place to go. If the match is refused, a
// newly made entry stays, without matches.
std::uint32_t KsFile_AddMatch(KsFile* self, std::uint32_t individual, std::uint32_t volume,
                              std::uint8_t date_code, std::uint8_t place_code,
                              std::uint32_t record_id, const char* first_name,
                              const char* last_name) {
  if (individual == 0 || !volume_known(self, volume)) return kKsNoMatch;
  const std::uint32_t e = KsFile_AddInd(self, individual);
  KsFile_LoadDetails(self, individual, e);
  const std::uint32_t n = KsFile_LocateMatch(self, e, volume, record_id, 1, 0);
  if (n == kKsNoMatch) return kKsNoMatch;
  KsDetailCache_AddEntry(&self->cache, n - KsFile_EntryFirstMatch(self, e), self->volumes, volume,
                         first_name, last_name, date_code, place_code);
  return n;
}

// Takes out one match with its record id and cached details. Later words of the run move down, so
// their numbers change; an entry left without matches stays in the list.
void KsFile_DeleteMatch(KsFile* self, std::uint32_t e, std::uint32_t n) {
  if (e >= self->count) return;
  KsIndEntry* entry = KsFile_Entry(self, e);
  const std::uint32_t first = first_of(entry);
  const std::uint32_t matches = matches_of(entry);
  if (n < first || n - first >= matches) return;
  const std::uint32_t c = n - first;
  if (self->cache.individual == entry->individual) KsDetailCache_DeleteGroup(&self->cache, c);
  std::uint32_t* base = KsFile_MatchWord(self, first);
  // The id goes first, while matches + c still points at it. With 3 matches, 2 ids and c = 1, word
  // 4 is removed, then word 1, which leaves 2 matches and 1 id.
  if (c < entry->record_count) {
    const std::uint32_t id = matches + c;
    std::memmove(base + id, base + id + 1, (entry->word_count - id - 1) * 4);
    --entry->word_count;
    --entry->record_count;
    add_header(self, kKsHdrClusterListCount, -1);
    add_header(self, kKsHdrRecordIdCount, -1);
  }
  std::memmove(base + c, base + c + 1, (entry->word_count - c - 1) * 4);
  --entry->word_count;
  add_header(self, kKsHdrClusterListCount, -1);
  self->structure_changed = true;
}

// Removes row k of match n, and the match itself when no row is left. An n that is not a match
// word of entry e changes nothing.
void KsFile_RemoveDetail(KsFile* self, std::uint32_t e, std::uint32_t n, std::uint32_t k) {
  if (e >= self->count) return;
  const KsIndEntry* entry = KsFile_Entry(self, e);
  const std::uint32_t c = n - first_of(entry);
  if (n < first_of(entry) || c >= matches_of(entry)) return;
  KsFile_LoadDetails(self, entry->individual, e);
  const std::uint32_t left = KsDetailCache_DeleteEntry(&self->cache, c, k, self->volumes,
                                                       *KsFile_MatchWord(self, n) & kKsWordVolume);
  if (left == 0) KsFile_DeleteMatch(self, e, n);
}

// Empties the entry but leaves it in the list, so the other entries keep their numbers;
// KsFile_MapIndividuals relies on this when it removes inside its loop. Answers how many matches
// went, 0 for an absent individual or an empty entry.
std::uint32_t KsFile_RemoveInd(KsFile* self, std::uint32_t individual) {
  const std::int32_t found = KsFile_FindInd(self, individual, nullptr);
  if (found < 0) return 0;
  const std::uint32_t e = static_cast<std::uint32_t>(found);
  KsFile_LoadDetails(self, individual, e);
  KsIndEntry* entry = KsFile_Entry(self, e);
  const std::uint32_t matches = matches_of(entry);
  if (entry->word_count == 0) return 0;
  // The load above turned the cache to this individual, so the groups cleared are those of the
  // entry being emptied.
  self->cache.groups.clear();
  add_header(self, kKsHdrClusterListCount, -static_cast<std::int32_t>(entry->word_count));
  add_header(self, kKsHdrRecordIdCount, -static_cast<std::int32_t>(entry->record_count));
  entry->word_count = 0;
  entry->record_count = 0;
  self->structure_changed = true;
  return matches;
}

// Rewrites only the volume field; the other bits of the match words and the record ids stay. The
// matches are not sorted again, so the new codes must rise in the order of the old ones for the
// search in KsFile_LocateMatch to keep working.
void KsFile_RenumberVolumes(KsFile* self) {
  for (std::uint32_t e = 0; e < self->count; ++e) {
    const KsIndEntry* entry = KsFile_Entry(self, e);
    for (std::uint32_t k = 0; k < matches_of(entry); ++k) {
      std::uint32_t* word = KsFile_MatchWord(self, first_of(entry) + k);
      const std::uint32_t moved = KsVol_OldToNew(self->volumes, *word & kKsWordVolume);
      *word = (*word & ~kKsWordVolume) | (moved & kKsWordVolume);
    }
  }
}

// Maps every individual, closes the gaps, sorts and then removes doubles. An individual that maps
// to 0 loses its matches, and entries without words, whether emptied here or before, leave the
// list.
void KsFile_MapIndividuals(KsFile* self, FamilyFile* target, int map_arg) {
  std::vector<std::uint32_t> mapped(self->count);
  for (std::uint32_t e = 0; e < self->count; ++e) {
    const std::uint32_t individual = KsFile_Entry(self, e)->individual;
    mapped[e] = DB_MapIndividual(self->file, individual, target, map_arg);
    if (mapped[e] == 0) KsFile_RemoveInd(self, individual);
  }
  // Comes before the renumbering, because the cache is tied to an individual's number.
  KsFile_LoadDetails(self, 0, 0);
  std::uint32_t kept = 0;
  // mapped is indexed by old entry number, so it is read at e while the survivors are written at
  // kept, which never runs ahead of e.
  for (std::uint32_t e = 0; e < self->count; ++e) {
    KsIndEntry entry = *KsFile_Entry(self, e);
    if (entry.word_count == 0) continue;
    entry.individual = mapped[e];
    *KsFile_Entry(self, kept++) = entry;
  }
  // The map keeps the order of the individuals it takes; should it not, the entries are sorted
  // again, and an individual that two entries map to keeps the first.
  KsIndEntry* base = KsFile_Entry(self, 0);
  std::stable_sort(base, base + kept, [](const KsIndEntry& a, const KsIndEntry& b) {
    return a.individual < b.individual;
  });
  // Entries mapped to 5, 5, 8 leave one 5 and the 8. The header totals fall by the words and ids
  // of the dropped entry, and the stable sort makes the one that came first survive.
  std::uint32_t unique = 0;
  for (std::uint32_t e = 0; e < kept; ++e) {
    if (unique > 0 && base[unique - 1].individual == base[e].individual) {
      KsFile_SetHeader32(self, kKsHdrClusterListCount,
                         KsFile_Header32(self, kKsHdrClusterListCount) - base[e].word_count);
      KsFile_SetHeader32(self, kKsHdrRecordIdCount,
                         KsFile_Header32(self, kKsHdrRecordIdCount) - base[e].record_count);
      continue;
    }
    base[unique++] = base[e];
  }
  self->count = unique;
  self->cursor = 0;
  self->words_in_order = 0;
  self->structure_changed = true;
  KsFile_SetHeader32(self, kKsHdrIndListCount, unique);
}

// Fills a table with 4 bytes for each word slot, addressed by the match's own word number. Narrow
// slots hold an ordinal and a record value of 16 bits each, wide slots a 32-bit ordinal alone; the
// answer tells the caller which form was made. Ordinals count from 0 the individuals that have an
// entry, in name-index order.
bool KsFile_FillMatchTable(KsFile* self, HugeBuf* table) {
  bool narrow = self->count < 65535;
  for (;;) {
    const std::uint32_t slots = HugeBuf_Length(&self->words.data) / 4;
    HugeBuf_Free(table);
    HugeBuf_Reserve(table, slots * 4, 1);
    std::uint32_t ordinal = 0;
    std::uint32_t record_value = 0;
    bool restart = false;
    const std::uint32_t total = NameIndex_GetCount(self->file, 0);
    for (std::uint32_t position = 0; position < total && !restart; ++position) {
      int kind = 0;
      const std::uint32_t individual = NameIndex_GetAt(self->file, position, 0, &kind);
      if (kind != 0) continue;
      const std::int32_t found = KsFile_FindInd(self, individual, nullptr);
      if (found < 0) continue;
      const std::uint32_t e = static_cast<std::uint32_t>(found);
      const KsIndEntry* entry = KsFile_Entry(self, e);
      for (std::uint32_t k = 0; k < matches_of(entry); ++k) {
        const std::uint32_t slot = first_of(entry) + k;
        if (narrow) {
          if (k < entry->record_count) {
            record_value = *KsFile_EntryRecordAt(self, e, k);
            const std::uint32_t v = *KsFile_MatchWord(self, slot) & kKsWordVolume;
            if (record_value > 65535 && !KsVol_IsDetailVolume(self->volumes, v)) {
              // A record value of 70000, for example, does not fit 16 bits, so the table is built
              // again with wide slots. This happens at most once, as a wide pass has no restart.
              narrow = false;
              restart = true;
              break;
            }
          }
          // Slot 3 takes bytes 12 to 15: the ordinal at 12, the record value at 14.
          Le_Put16(HugeBuf_Ptr(table, 0), 4 * slot, static_cast<std::uint16_t>(ordinal));
          Le_Put16(HugeBuf_Ptr(table, 0), 4 * slot + 2, static_cast<std::uint16_t>(record_value));
        } else {
          Le_Put32(HugeBuf_Ptr(table, 0), 4 * slot, ordinal);
        }
      }
      // An entry without matches uses up an ordinal too.
      ++ordinal;
    }
    if (!restart) return narrow;
  }
}

namespace {

// The rules of every volume a match word can name (12 bits), read once for a pass over all words.
class VolumeRules {
 public:
  // Holds one byte for each possible code, so a masked match word can index it without a range
  // test. Code 0 and codes past the volume count keep no bits and are not usable.
  explicit VolumeRules(const KsFile* self) : bits_(kKsWordVolume + 1, 0) {
    const std::uint32_t count =
        self->volumes != nullptr ? std::min(KsVol_Count(self->volumes), kKsWordVolume) : 0;
    for (std::uint32_t v = 1; v <= count; ++v) {
      bits_[v] =
          static_cast<std::uint8_t>(kKnown | (KsVol_IsListed(self->volumes, v) ? kListed : 0) |
                                    (KsVol_FlagRecordIds(self->volumes, v) ? kRecordIds : 0) |
                                    (KsVol_Flag1(self->volumes, v) ? kUnique : 0));
    }
  }
  bool Usable(std::uint32_t v) const {
    return (bits_[v] & (kKnown | kListed)) == (kKnown | kListed);
  }
  bool RecordIds(std::uint32_t v) const { return (bits_[v] & kRecordIds) != 0; }
  bool Unique(std::uint32_t v) const { return (bits_[v] & kUnique) != 0; }

 private:
  static constexpr std::uint8_t kKnown = 1;
  static constexpr std::uint8_t kListed = 2;
  static constexpr std::uint8_t kRecordIds = 4;
  static constexpr std::uint8_t kUnique = 8;
  std::vector<std::uint8_t> bits_;  // by volume code
};

}  // namespace

// Checks the runs and rebuilds each record_count from the volumes of the leading matches. The
// first misfit answers false; entries passed before it keep their rebuilt counts.
bool KsFile_CheckWords(KsFile* self) {
  const std::uint32_t slots = HugeBuf_Length(&self->words.data) / 4;
  const VolumeRules rules(self);
  // The pass reads a million words: through plain pointers, not a call for each.
  const std::uint32_t* words = slots != 0 ? KsFile_MatchWord(self, 0) : nullptr;
  KsIndEntry* entries = self->count != 0 ? KsFile_Entry(self, 0) : nullptr;
  std::uint64_t records = 0;
  for (std::uint32_t e = 0; e < self->count; ++e) {
    KsIndEntry* entry = &entries[e];
    const std::uint32_t first = first_of(entry);
    const std::uint32_t count = entry->word_count;
    // Summed in 64 bits, so a large offset cannot wrap around and seem to fit.
    if (std::uint64_t{first} + count > slots) return false;
    // The leading run of matches whose volume has record ids, no longer than the words allow.
    std::uint32_t r = 0;
    while (2 * (r + 1) <= count && rules.RecordIds(words[first + r] & kKsWordVolume)) ++r;
    // With 5 words whose first 2 name volumes with record ids, r stops at 2, as a third pair would
    // need 6 words. That leaves 3 matches and 2 ids.
    entry->record_count = static_cast<std::uint16_t>(r);
    records += r;
    const std::uint32_t matches = count - r;
    std::uint32_t previous_volume = 0;
    std::int64_t previous_value = -1;
    for (std::uint32_t k = 0; k < matches; ++k) {
      const std::uint32_t word = words[first + k];
      const std::uint32_t v = word & kKsWordVolume;
      if (!rules.Usable(v)) return false;      // 50402
      if (word & kKsWordUnused) return false;  // 50404
      std::int64_t value = 0;
      if (rules.RecordIds(v)) {
        // A match with a record-id volume behind the leading run has no id word to pair with.
        if (k >= r) return false;  // 50405
        value = words[first + matches + k];
      }
      // Volume codes may not fall along the run, since the binary search in KsFile_LocateMatch
      // needs them sorted.
      const bool in_order =
          v > previous_volume ||
          (v == previous_volume &&
           (value > previous_value || (value == previous_value && !rules.Unique(v))));
      if (!in_order) return false;  // 50402
      previous_value = v == previous_volume && value != 0 ? value : -1;
      previous_volume = v;
    }
  }
  // The ids counted over all entries must add up to the header's total.
  return records == KsFile_Header32(self, kKsHdrRecordIdCount);  // 50406
}
