#include "app/kithseek/ks_vol_merge.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/kithseek/ks_buffer.h"
#include "app/kithseek/ks_volume_cd.h"
#include "platform/le_bytes.h"

namespace {

constexpr std::uint32_t kNoPosition = 0;

// Appends n bytes of src from off (those past its end as 0); the offset they start at in dest.
std::uint32_t copy_range(HugeBuf* dest, const HugeBuf* src, std::uint32_t off, std::uint64_t n) {
  const std::uint32_t at = HugeBuf_Length(dest);
  const std::uint32_t length = HugeBuf_Length(src);
  const std::uint32_t have =
      off < length ? static_cast<std::uint32_t>(std::min<std::uint64_t>(n, length - off)) : 0;
  if (have > 0) HugeBuf_AppendLarge(dest, HugeBuf_Ptr(src, off), have);
  if (n > have) {
    const std::vector<std::uint8_t> zeros(n - have, 0);
    HugeBuf_AppendLarge(dest, zeros.data(), static_cast<std::uint32_t>(zeros.size()));
  }
  return at;
}

// The length of the text at off with its NUL (and of `texts` texts in a row), within the pool.
std::uint32_t texts_length(const HugeBuf* pool, std::uint32_t off, int texts) {
  const std::uint32_t length = HugeBuf_Length(pool);
  std::uint32_t at = off;
  for (int k = 0; k < texts && at < length; ++k) {
    const auto* start = HugeBuf_Ptr(pool, at);
    const auto* nul = static_cast<const std::uint8_t*>(std::memchr(start, 0, length - at));
    at = nul != nullptr ? at + static_cast<std::uint32_t>(nul - start) + 1 : length;
  }
  return at - std::min(off, at);
}

// A copied text whose NUL the source lacked still ends with one in the copy.
std::uint32_t copy_texts(HugeBuf* dest, const HugeBuf* src, std::uint32_t off, int texts) {
  const std::uint32_t n = texts_length(src, off, texts);
  const std::uint32_t at = copy_range(dest, src, off, n);
  const std::uint32_t nuls = n == 0 ? 0
                                    : static_cast<std::uint32_t>(std::count(
                                          HugeBuf_Ptr(dest, at), HugeBuf_Ptr(dest, at) + n, 0));
  for (std::uint32_t k = nuls; k < static_cast<std::uint32_t>(texts); ++k) {
    HugeBuf_AppendLarge(dest, "", 1);
  }
  return at;
}

}  // namespace

void KsVol_CopyVolume(KsVolumeTable* target, std::uint32_t position, HugeBuf* dest_pool,
                      const KsVolumeTable* source, std::uint32_t source_position) {
  std::uint8_t record[kKsVolRecordSize];
  std::memcpy(record, KsVol_Record(source, source_position)->bytes, kKsVolRecordSize);
  const HugeBuf* pool = &source->pool;
  auto off = [&](std::uint32_t field) { return Le_Get32(record, field); };
  Le_Put32(record, kKsVolTitles, copy_texts(dest_pool, pool, off(kKsVolTitles), 3));
  for (const std::uint32_t field : {kKsVolText142, kKsVolText143, kKsVolText144, kKsVolText148}) {
    Le_Put32(record, field, copy_texts(dest_pool, pool, off(field), 1));
  }
  // A list runs to where the next begins, and at least as far as its counts expect.
  const std::uint32_t years = off(kKsVolYearWeights);
  const std::uint32_t dist = off(kKsVolDistribution);
  const std::uint32_t weights = off(kKsVolWeights);
  const std::uint64_t year_bytes = 2ull * KsVol_YearCount(source, source_position);
  const std::uint64_t dist_bytes = 2ull * (2ull * Le_Get16(record, kKsVolDistSize) + 1);
  Le_Put32(record, kKsVolYearWeights,
           copy_range(dest_pool, pool, years,
                      std::max<std::uint64_t>(dist >= years ? dist - years : 0, year_bytes)));
  Le_Put32(record, kKsVolDistribution,
           copy_range(dest_pool, pool, dist,
                      std::max<std::uint64_t>(weights >= dist ? weights - dist : 0, dist_bytes)));
  Le_Put32(record, kKsVolWeights, copy_range(dest_pool, pool, weights, 8));
  std::memcpy(KsVol_Record(target, position)->bytes, record, kKsVolRecordSize);
}

void KsVol_CompactPool(KsVolumeTable* table) {
  KsBuffer fresh;
  HugeBuf_Reserve(&fresh.b, HugeBuf_Length(&table->pool), 0);
  for (std::uint32_t i = 1; i <= KsVol_Count(table); ++i) {
    KsVol_CopyVolume(table, i, &fresh.b, table, i);
  }
  HugeBuf_Swap(&fresh.b, &table->pool);
}

void KsVol_MergeIncoming(KsVolumeTable* target, KsVolumeTable* incoming) {
  const std::uint32_t old_count = KsVol_Count(target);
  const std::uint32_t in_count = KsVol_Count(incoming);
  // Where each volume number stands in the target (its first volume of that number).
  std::vector<std::uint32_t> at(0x10000, kNoPosition);
  for (std::uint32_t i = old_count; i >= 1; --i) at[KsVol_Number(target, i)] = i;
  auto eligible = [&](std::uint32_t v) {
    return KsVol_IsListed(incoming, v) && KsVol_HasKind(incoming, v);
  };
  // Step 5: the new volumes. An incoming number that repeats is one volume, refreshed twice.
  std::vector<bool> counted(0x10000, false);
  std::uint32_t new_count = 0;
  std::uint32_t new_ids = 0;
  for (std::uint32_t v = 1; v <= in_count; ++v) {
    const std::uint16_t number = KsVol_Number(incoming, v);
    if (!eligible(v) || at[number] != kNoPosition || counted[number]) continue;
    counted[number] = true;
    ++new_count;
    if (KsVol_FlagRecordIds(incoming, v)) ++new_ids;
  }
  // The report's match words name volumes by 12-bit positions: a merge past them is refused
  // before the target changes.
  if (old_count + new_count > kKsVolMaxCount) Error(kErrKsTooManyVolumes, 0);
  // Step 4: the head.
  target->form = kKsFormFull;
  KsVol_PutDiscs(target, incoming->head[kKsHeadDiscCount], KsVol_DiscLetters(incoming));
  KsVol_PutSetNumber(target, KsVol_SetNumber(incoming));
  target->entry_total = incoming->entry_total;
  KsVol_PutIndexName(target, KsVol_IndexName(incoming));
  // Step 6: map A. The old volumes with bit 5 are in front, so the rest move up behind the new
  // ones with bit 5.
  std::uint32_t old_ids = 0;
  for (std::uint32_t v = 1; v <= old_count; ++v) {
    if (KsVol_FlagRecordIds(target, v)) ++old_ids;
  }
  HugeBuf_Free(&target->map_a);
  HugeBuf_Reserve(&target->map_a, 2 * old_count, 1);
  for (std::uint32_t v = 1; v <= old_count; ++v) {
    const std::uint32_t moved = v <= old_ids ? v : v + new_ids;
    Le_Put16(HugeBuf_Ptr(&target->map_a, 2 * (v - 1)), 0, static_cast<std::uint16_t>(moved));
  }
  // Step 7: room for the new volumes.
  HugeBuf_Reserve(&target->volumes, (old_count + new_count) * kKsVolRecordSize, 1);
  if (old_count > old_ids && new_ids > 0) {
    std::uint8_t* base = HugeBuf_Ptr(&target->volumes, 0);
    std::memmove(base + (old_ids + new_ids) * kKsVolRecordSize, base + old_ids * kKsVolRecordSize,
                 (old_count - old_ids) * kKsVolRecordSize);
    std::memset(base + old_ids * kKsVolRecordSize, 0, new_ids * kKsVolRecordSize);
  }
  Le_Put16(target->head, kKsHeadVolumeCount, static_cast<std::uint16_t>(old_count + new_count));
  KsVol_PutEdition(target, KsVol_Edition(incoming));
  for (std::uint32_t& position : at) {
    if (position > old_ids) position += new_ids;
  }
  // Step 8: every listed incoming volume with a kind letter, at its known place or a new one.
  HugeBuf_Reserve(&target->pool, HugeBuf_Length(&target->pool) + HugeBuf_Length(&incoming->pool),
                  0);
  std::uint32_t placed_ids = 0;
  std::uint32_t placed_others = 0;
  for (std::uint32_t v = 1; v <= in_count; ++v) {
    if (!eligible(v)) continue;
    const std::uint16_t number = KsVol_Number(incoming, v);
    std::uint32_t position = at[number];
    if (position == kNoPosition) {
      position = KsVol_FlagRecordIds(incoming, v) ? old_ids + ++placed_ids
                                                  : old_count + new_ids + ++placed_others;
      at[number] = position;
    }
    KsVol_CopyVolume(target, position, &target->pool, incoming, v);
  }
  // Step 9: map B.
  HugeBuf_Free(&target->map_b);
  HugeBuf_Reserve(&target->map_b, 2 * in_count, 1);
  for (std::uint32_t v = 1; v <= in_count; ++v) {
    Le_Put16(HugeBuf_Ptr(&target->map_b, 2 * (v - 1)), 0,
             static_cast<std::uint16_t>(at[KsVol_Number(incoming, v)]));
  }
  KsVol_NoteEdition(target);
  KsVol_CompactPool(target);
}
