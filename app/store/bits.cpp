/*
 * Sets, tests and clears single bits in a paged array by splitting a bit number into a slot and a
 * one-bit mask; Bits_Init has to come first and Bits_Free last.
 */
#include "app/store/bits.h"

namespace {

std::uint8_t* byte_of(Bits* bits, std::uint32_t n) {
  return static_cast<std::uint8_t*>(PagedArray_Slot(&bits->array_, n / 8));
}

// Bit 13 gives 1 << 5 = 0x20, used on slot 1.
std::uint8_t mask_of(std::uint32_t n) { return static_cast<std::uint8_t>(1u << (n % 8)); }

}  // namespace

void Bits_Init(Bits* bits) { PagedArray_Init(&bits->array_, 1); }

void Bits_Set(Bits* bits, std::uint32_t n) { *byte_of(bits, n) |= mask_of(n); }

int Bits_Test(Bits* bits, std::uint32_t n) { return (*byte_of(bits, n) & mask_of(n)) != 0; }

int Bits_Clear(Bits* bits, std::uint32_t n) {
  std::uint8_t* byte = byte_of(bits, n);
  const int was_set = (*byte & mask_of(n)) != 0;
  *byte = static_cast<std::uint8_t>(*byte & ~mask_of(n));
  return was_set;
}

void Bits_Free(Bits* bits) { PagedArray_Free(&bits->array_); }
