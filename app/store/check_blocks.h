// The checks of block references and chains that every record check asks: is a referenced
// AUX.DB block valid, of the expected type and owner, and referenced only once; is a chain as
// long as it says and made of whole components. Findings are logged at the caller's base plus
// a fixed offset:
//   Aux_Check    +1 out of range, +2 a free block, +3 another type, +4 another owner,
//                +5 referenced more than once (second sweep)
//   Chain_Check  the block's findings, +5 a length word in a later block or more blocks than the
//                length needs, +6 fewer blocks than it needs, +7 not a whole number of components
//
// Duplicates: in the first sweep every reference enters its block in the context's
// referenced-once set, and a second reference (from a field whose blocks may not be shared)
// enters it in the referenced-again set. When that set is not empty after the passes, the run
// sweeps again, and only then are references to those blocks reported.
#pragma once

#include <cstdint>

struct CheckContext;

// Codes whose blocks several records may reference (attachment lists, marriages...).
bool Check_IsShareableCode(unsigned code);

// 1 when the reference passes (n = 0 passes); 0 when it was reported, or, with expected code 0,
// when n is out of range (silently).
int Aux_Check(CheckContext* context, std::uint32_t n, unsigned expected, std::uint32_t base);
// 1 and the recorded length when the chain is sound (first block 0: length 0); 0 when reported.
int Chain_Check(CheckContext* context, std::uint32_t first, unsigned code, std::uint32_t base,
                std::uint32_t* length, std::uint32_t component);
