// Explode with its output bounded. Compressed bytes from a family file or the search server are
// outside input: a few bytes can stand for a great many, so what they expand to is capped before
// it is kept.
#pragma once

#include <cstdint>

#include "app/store/huge_buf.h"

// Appends what src explodes to onto dest. False, with dest as it was, when src is damaged or its
// output would pass limit bytes (the bytes dest already held not counted).
bool KsExplode_Bounded(HugeBuf* dest, const HugeBuf* src, std::uint32_t limit);
