// The packed section buffer: the runs of thousands of owners (an individual's match words, its
// detail bytes) kept in one growable buffer, so that a whole section of the report stream can be
// compressed and written in one piece.
//
// The pack knows nothing of the owners' layout. Three callbacks of the owner say how many runs
// there are, how long each run's content is, and where the owner keeps each run's byte offset in
// the buffer (kKsPackNoSpace for a run without space yet). The pack owns only the bytes; the owner
// keeps offsets and lengths, and sets a run's length itself after growing it.
//
// Growing a run that is not last moves it to the end and leaves its old bytes behind as a gap;
// KsPack_Compact rewrites the buffer in run order without gaps.
#pragma once

#include <cstdint>

#include "app/store/huge_buf.h"

constexpr std::uint32_t kKsPackNoSpace = 0xFFFFFFFFu;

using KsPackCountFn = std::uint32_t (*)(void* owner);
using KsPackLengthFn = std::uint32_t (*)(void* owner, std::uint32_t run);
using KsPackOffsetSlotFn = std::uint32_t* (*)(void* owner, std::uint32_t run);

struct KsPack {
  HugeBuf data;
  void* owner = nullptr;
  KsPackCountFn count = nullptr;
  KsPackLengthFn length = nullptr;
  KsPackOffsetSlotFn offset_slot = nullptr;
  std::uint32_t rewriting = 0;     // 1 between KsPack_RewriteRun and KsPack_EndRewrite
  std::uint32_t saved_length = 0;  // the data length KsPack_RewriteRun put aside
};

void KsPack_Init(KsPack* pack, void* owner, KsPackCountFn count, KsPackLengthFn length,
                 KsPackOffsetSlotFn offset_slot);
void KsPack_Free(KsPack* pack);
// Makes the run's space at least n bytes: in place when the run ends the data, else at the end
// of the data (its bytes copied there). When the buffer is full and its gaps outweigh the runs,
// the pack is compacted first, so any run's offset may change: read offsets again after it. A size
// past 32 bits raises the buffer's allocation error (406), as does memory shortage; every run then
// stays as it was.
void KsPack_Grow(KsPack* pack, std::uint32_t run, std::uint32_t n);
// Until KsPack_EndRewrite, appends to the data write over the run from its offset (a run without
// space is rewritten at the data's end).
void KsPack_RewriteRun(KsPack* pack, std::uint32_t run);
// The data length before KsPack_RewriteRun comes back, whatever was appended since.
void KsPack_EndRewrite(KsPack* pack);
// Rewrites the data in run order with no gaps and updates every offset; a run of length 0 gets
// the running total. On memory shortage nothing changes.
// REQUIRES: every run of non-zero length lies within the data.
void KsPack_Compact(KsPack* pack);
