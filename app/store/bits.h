// Bits: a set of bits numbered from 0 on a PagedArray. Bit n lives in bit (n mod 8) of the first
// byte of slot n / 8 (slots are 4 bytes, so a page holds 8192 bits). Every access allocates the
// page it touches, tests included. The owner frees the set with Bits_Free.
#pragma once

#include <cstdint>

#include "app/store/paged_array.h"

struct Bits {
  PagedArray array_;
};

void Bits_Init(Bits* bits);
void Bits_Set(Bits* bits, std::uint32_t n);
// Nonzero when bit n is set.
int Bits_Test(Bits* bits, std::uint32_t n);
// The old state of bit n (nonzero when it was set); then clears it.
int Bits_Clear(Bits* bits, std::uint32_t n);
void Bits_Free(Bits* bits);
