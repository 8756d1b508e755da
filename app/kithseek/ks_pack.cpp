#include "app/kithseek/ks_pack.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "wrapper/error.h"

namespace {

// A size the buffer's 32-bit head cannot hold: refused before anything changes.
std::uint32_t pack_checked_size(std::uint64_t size) {
  if (size > UINT32_MAX) Error(kErrHugeBufAlloc, 0);
  return static_cast<std::uint32_t>(size);
}

// Bytes of the runs themselves, gaps left out.
std::uint64_t live_bytes(const KsPack* pack) {
  const std::uint32_t runs = pack->count(pack->owner);
  std::uint64_t sum = 0;
  for (std::uint32_t r = 0; r < runs; ++r) sum += pack->length(pack->owner, r);
  return sum;
}

// Gaps below this are left until the next compaction by the owner.
constexpr std::uint64_t kGapSlack = 1u << 20;

// Room for `end` bytes before a run moves to the end. A search grows runs in no order, each move
// leaving a gap, so once the buffer is full the gaps go first when they outweigh the runs, and
// the buffer then grows by half again rather than by the next large grain: otherwise every few
// hundred moves would copy the whole buffer. Offsets may change here, so the caller reads its
// run's offset again after it.
void make_room(KsPack* pack, std::uint64_t end) {
  // Sizes near the 32-bit limit are left to the exact reservation, which refuses them.
  constexpr std::uint64_t kMostReserved = UINT32_MAX - 0x10000u;
  const std::uint64_t capacity = huge_buf_capacity(&pack->data);
  if (end + 64 <= capacity || end > kMostReserved) return;
  const std::uint64_t total = HugeBuf_Length(&pack->data);
  const std::uint64_t live = live_bytes(pack);
  if (total - live > live + kGapSlack) KsPack_Compact(pack);
  const std::uint64_t now = HugeBuf_Length(&pack->data);
  const std::uint64_t wanted = end - total + now;
  if (wanted + 64 > huge_buf_capacity(&pack->data)) {
    HugeBuf_ReserveLarge(
        &pack->data,
        static_cast<std::uint32_t>(std::min(std::max(wanted, now + now / 2), kMostReserved)), 0);
  }
}

}  // namespace

void KsPack_Init(KsPack* pack, void* owner, KsPackCountFn count, KsPackLengthFn length,
                 KsPackOffsetSlotFn offset_slot) {
  HugeBuf_Init(&pack->data);
  pack->owner = owner;
  pack->count = count;
  pack->length = length;
  pack->offset_slot = offset_slot;
  pack->rewriting = 0;
  pack->saved_length = 0;
}

void KsPack_Free(KsPack* pack) { HugeBuf_Free(&pack->data); }

void KsPack_Grow(KsPack* pack, std::uint32_t run, std::uint32_t n) {
  if (n == 0) return;
  std::uint32_t* slot = pack->offset_slot(pack->owner, run);
  const std::uint32_t d = *slot;
  const std::uint32_t c = pack->length(pack->owner, run);
  const std::uint32_t total = HugeBuf_Length(&pack->data);
  if (d != kKsPackNoSpace && c >= n) return;
  const bool last = d != kKsPackNoSpace && std::uint64_t{d} + c == total;
  const std::uint64_t needed = last ? std::uint64_t{d} + n : std::uint64_t{total} + n;
  if (pack->rewriting == 0 && needed <= UINT32_MAX) {
    make_room(pack, needed);
    // After a compaction the run, the total or both moved: start again from the new layout.
    if (*pack->offset_slot(pack->owner, run) != d || HugeBuf_Length(&pack->data) != total) {
      KsPack_Grow(pack, run, n);
      return;
    }
  }
  if (last) {
    HugeBuf_ReserveLarge(&pack->data, pack_checked_size(needed), 1);
    return;
  }
  // Room first: the one step that can fail, before the run or its offset change.
  const std::uint32_t end = pack_checked_size(std::uint64_t{total} + n);
  HugeBuf_ReserveLarge(&pack->data, end, 1);
  if (d != kKsPackNoSpace && c != 0) {
    assert(std::uint64_t{d} + c <= total);
    std::memcpy(HugeBuf_Ptr(&pack->data, total), HugeBuf_Ptr(&pack->data, d), c);
  }
  *pack->offset_slot(pack->owner, run) = total;
}

void KsPack_RewriteRun(KsPack* pack, std::uint32_t run) {
  const std::uint32_t total = HugeBuf_Length(&pack->data);
  const std::uint32_t d = *pack->offset_slot(pack->owner, run);
  pack->saved_length = total;
  pack->rewriting = 1;
  if (d < total) HugeBuf_Truncate(&pack->data, d);
}

void KsPack_EndRewrite(KsPack* pack) {
  HugeBuf_ReserveLarge(&pack->data, pack->saved_length, 1);
  pack->rewriting = 0;
}

void KsPack_Compact(KsPack* pack) {
  const std::uint32_t runs = pack->count(pack->owner);
  std::uint64_t sum = 0;
  for (std::uint32_t r = 0; r < runs; ++r) sum += pack->length(pack->owner, r);
  HugeBuf packed;
  HugeBuf_Init(&packed);
  // Reserving the whole sum is the only step that can fail; after it no offset has changed yet
  // and the copying below cannot fail, so an error leaves the pack as it was.
  {
    ErrorFrame frame;
    const ErrorCode code =
        frame.Run([&] { HugeBuf_ReserveLarge(&packed, pack_checked_size(sum), 0); });
    if (code != 0) {
      HugeBuf_Free(&packed);
      ErrorLongJmp(code);
    }
  }
  const std::uint32_t old_total = HugeBuf_Length(&pack->data);
  std::uint32_t at = 0;
  if (sum != 0) HugeBuf_Reserve(&packed, static_cast<std::uint32_t>(sum), 1);
  for (std::uint32_t r = 0; r < runs; ++r) {
    const std::uint32_t c = pack->length(pack->owner, r);
    std::uint32_t* slot = pack->offset_slot(pack->owner, r);
    if (c != 0) {
      assert(*slot != kKsPackNoSpace && std::uint64_t{*slot} + c <= old_total);
      std::memcpy(HugeBuf_Ptr(&packed, at), HugeBuf_Ptr(&pack->data, *slot), c);
    }
    *slot = at;
    at += c;
  }
  (void)old_total;
  HugeBuf_Swap(&pack->data, &packed);
  HugeBuf_Free(&packed);
}
