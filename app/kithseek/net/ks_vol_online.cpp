#include "app/kithseek/net/ks_vol_online.h"

#include <cstring>
#include <vector>

#include "app/kithseek/ks_buffer.h"
#include "app/kithseek/ks_vol_merge.h"
#include "app/kithseek/ks_volume_cd.h"
#include "platform/le_bytes.h"

namespace {

// Progress box pumps while texts arrive one pair at a time.
constexpr std::uint32_t kKsPumpEvery = 128;
// Every 50th key is sent completely; the others go with one attempt and wait for it.
constexpr std::uint32_t kKsSendEvery = 50;

// The owner of a merge's temporaries, released whichever way the merge ends.
struct MergeWork {
  KsVolumeTable incoming;
  KsBuffer numbers;
  KsBuffer work;
  KsBuffer sends;
  MergeWork() { KsVol_Construct(&incoming); }
  ~MergeWork() { KsVol_Destruct(&incoming); }
  MergeWork(const MergeWork&) = delete;
  MergeWork& operator=(const MergeWork&) = delete;
};

// The volume numbers the target holds.
std::vector<bool> numbers_held(const KsVolumeTable* target) {
  std::vector<bool> held(0x10000, false);
  for (std::uint32_t i = 1; i <= KsVol_Count(target); ++i) held[KsVol_Number(target, i)] = true;
  return held;
}

void receive_online(KsVolumeTable* target, KsNetClient* client, MergeWork& m) {
  KsVolumeTable* in = &m.incoming;
  target->form = kKsFormFull;
  in->form = kKsFormFull;
  KsVol_PutDiscs(in, 1, "A");
  KsVol_PutSetNumber(in, kKsOnlineSetNumber);
  KsVol_PutIndexName(in, kKsOnlineIndexName);
  std::uint32_t edition = KsNet_ReadU32(client);
  // As a CD's: an edition 6 index is stored as 19, never in the titles-only old form.
  if (edition == kKsEditionOld) edition = kKsEditionOldStored;
  KsVol_PutEdition(in, edition);
  const bool full =
      HugeBuf_Length(KsVol_EditionList(target)) == 0 || KsVol_LatestEdition(target) < edition;
  in->entry_total = KsNet_ReadU32(client);
  KsNet_ReadBlock(client, &m.numbers.b, 4, 0);
  const std::uint32_t bytes = HugeBuf_Length(&m.numbers.b);
  if (bytes % 2 != 0 || bytes / 2 > kKsVolMaxCount) KsNet_Broken(client, kKsPlaceVolumes);
  const std::uint32_t count = bytes / 2;
  // Every volume is asked for on a full refresh, else those whose number the target lacks.
  const std::vector<bool> held = numbers_held(target);
  auto wanted = [&](std::uint32_t p) { return full || !held[KsVol_Number(in, p)]; };
  KsVol_Allocate(in, count);
  for (std::uint32_t p = 1; p <= count; ++p) {
    std::memcpy(KsVol_Record(in, p)->bytes + kKsVolNumber, HugeBuf_Ptr(&m.numbers.b, 2 * (p - 1)),
                2);
  }
  // The asks go out as the connection takes them; the closing 0 sends the rest.
  for (std::uint32_t p = 1; p <= count; ++p) {
    if (!wanted(p)) continue;
    std::uint8_t ask[2];
    Le_Put16(ask, 0, static_cast<std::uint16_t>(p));
    HugeBuf_Append(&m.sends.b, ask, 2);
    KsNet_SendBuffer(client, &m.sends.b, 0);
  }
  HugeBuf_Append(&m.sends.b, "\0", 2);
  KsNet_SendBuffer(client, &m.sends.b, 1);
  for (std::uint32_t p = 1; p <= count; ++p) {
    if (!wanted(p)) continue;
    KsNet_ReadBlock(client, &m.work.b, 4, 1);
    // Each answer names its position: one for another volume breaks the exchange.
    if (HugeBuf_Length(&m.work.b) < 2 || Le_Get16(HugeBuf_Ptr(&m.work.b, 0)) != p) {
      KsNet_Broken(client, kKsPlaceVolumes);
    }
    KsVol_ParseEntry(in, p, HugeBuf_Ptr(&m.work.b, 0), HugeBuf_Length(&m.work.b), edition);
  }
}

// The texts of a bulk answer, one pair per key: false unless the bytes from `from` hold exactly
// that many pairs, each text at most kKsDetailTextMax characters.
bool bulk_pairs_fit(const HugeBuf* pool, std::uint32_t from, std::uint32_t pairs) {
  const std::uint32_t end = HugeBuf_Length(pool);
  std::uint32_t at = from;
  for (std::uint64_t t = 0; t < 2ull * pairs; ++t) {
    if (at >= end) return false;
    const auto* start = HugeBuf_Ptr(pool, at);
    const auto* nul = static_cast<const std::uint8_t*>(std::memchr(start, 0, end - at));
    if (nul == nullptr || nul - start > static_cast<std::ptrdiff_t>(kKsDetailTextMax)) return false;
    at += static_cast<std::uint32_t>(nul - start) + 1;
  }
  return at == end;
}

void receive_bulk(KsVolumeTable* table, KsNetClient* client, const std::vector<std::uint32_t>& keys,
                  HugeBuf* packed) {
  HugeBuf* pool = &table->detail_pool;
  const std::uint32_t kept = HugeBuf_Length(pool);
  if (kept == 0) HugeBuf_Append(pool, "X", 1);
  const std::uint32_t first = HugeBuf_Length(pool);
  std::uint32_t announced = 0;
  const bool sized = (KsVol_Edition(table) >> 24) != 0;
  if (sized) {
    announced = KsNet_ReadU32(client);
    if (announced > kKsNetBlockMax) KsNet_Broken(client, kKsPlaceDetails);
  }
  KsNet_ReadBlock(client, packed, 4, 1);
  bool fits = !sized || HugeBuf_Length(packed) == announced;
  if (fits && HugeBuf_Length(packed) > 0) HugeBuf_AppendBuf(pool, packed);
  fits = fits && bulk_pairs_fit(pool, first, static_cast<std::uint32_t>(keys.size()));
  if (!fits) {
    HugeBuf_Truncate(pool, kept);
    KsNet_Broken(client, kKsPlaceDetails);
  }
  std::uint32_t offset = first;
  for (const std::uint32_t key : keys) {
    const std::int32_t n = KsDetail_Find(table, key, 0);
    Le_Put32(HugeBuf_Ptr(&table->detail_index, 8 * static_cast<std::uint32_t>(n)), 4, offset);
    const char* text1 = reinterpret_cast<const char*>(HugeBuf_Ptr(pool, offset));
    const std::uint32_t length1 = static_cast<std::uint32_t>(std::strlen(text1)) + 1;
    offset += length1 + static_cast<std::uint32_t>(std::strlen(text1 + length1)) + 1;
  }
}

}  // namespace

void KsVol_Merge(KsVolumeTable* target, int mode, AdbIndex* index, KsNetClient* client) {
  MergeWork m;
  if (mode == kKsMergeCd) {
    KsVol_LoadFromCd(&m.incoming, index);
  } else {
    receive_online(target, client, m);
  }
  KsVol_MergeIncoming(target, &m.incoming);
}

void KsDetail_FetchOnline(KsVolumeTable* table, KsNetClient* client) {
  KsBuffer sends;
  KsBuffer first;
  KsBuffer second;
  KsBuffer packed;
  std::vector<std::uint32_t> keys;
  for (std::uint32_t n = 0; n < KsDetail_Count(table); ++n) {
    std::uint32_t key = 0;
    if (KsDetail_At(table, n, &key) != 0) continue;
    std::uint8_t bytes[4];
    Le_Put32(bytes, 0, key);
    HugeBuf_Append(&sends.b, bytes, 4);
    KsNet_SendBuffer(client, &sends.b, keys.size() % kKsSendEvery == 0 ? 1 : 0);
    keys.push_back(key);
  }
  HugeBuf_Append(&sends.b, "\0\0\0", 4);
  KsNet_SendBuffer(client, &sends.b, 1);
  std::uint8_t answer = 0;
  KsNet_ReadBytes(client, &answer, 1);
  if (answer == 0) {
    for (std::size_t k = 0; k < keys.size(); ++k) {
      KsNet_ReadText(client, &first.b, kKsDetailTextMax);
      KsNet_ReadText(client, &second.b, kKsDetailTextMax);
      KsDetail_Set(table, keys[k], reinterpret_cast<const char*>(HugeBuf_Ptr(&first.b, 0)),
                   reinterpret_cast<const char*>(HugeBuf_Ptr(&second.b, 0)));
      if ((k + 1) % kKsPumpEvery == 0) KsNet_Pump(client);
    }
  } else if (answer == 1) {
    receive_bulk(table, client, keys, &packed.b);
  }
}
