// The volume table's exchanges with the search server, and the merge that takes a search's
// volumes into the report's table (from the open CD index, or from the server's volume list).
//
// Volume list: the server sends its edition, its entry total and a block of its u16 volume
// numbers in position order; the client asks for the positions it wants described (u16 each,
// then u16 0) and receives one imploded volume entry list per asked position, in order.
// Detail texts: the client sends the u32 keys without texts (then u32 0); the server answers 0
// and two texts per key, or 1 and the pairs in one imploded block (preceded by their exploded
// size for editions of 0x1000000 and later).
//
// Everything the server sends is bounded: a list of more than 4,095 volumes, an odd number
// block, an entry list for another position than asked, or a bulk block that does not hold
// exactly one pair of texts (each at most 2,000 characters) per asked key, is 216 with the
// connection closed. The target keeps what was merged before the failure; the next check of the
// report examines it.
#pragma once

#include <cstdint>

#include "app/archivedb/archive_db.h"
#include "app/kithseek/ks_volume.h"
#include "app/kithseek/net/ks_net.h"

enum KsVolMergeMode : int { kKsMergeCd = 0, kKsMergeOnline = 1 };

// The longest detail text the server may send.
constexpr std::uint32_t kKsDetailTextMax = 2000;

// Merges the table of the open CD index (mode 0) or the server's volume list read over the
// connected client (mode 1) into the target; the maps describe this merge afterwards. Errors
// unwind after the incoming table and the work buffers are released.
void KsVol_Merge(KsVolumeTable* target, int mode, AdbIndex* index, KsNetClient* client);
// Fills the texts of every detail entry that has none.
void KsDetail_FetchOnline(KsVolumeTable* table, KsNetClient* client);
