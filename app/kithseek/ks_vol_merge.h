// Merging a search's volume table into the report's. Each search brings the volumes of the index
// it searched (a CD's, or the online server's list); the report keeps one table for them all.
// New volumes are added and known ones refreshed, the volumes whose hits carry record
// identifiers (flag bit 5) staying in front; map A then takes the report's old positions to
// their new ones and map B the incoming positions to the report's.
//
// The online exchanges that fill the incoming table are in net/ks_vol_online.h.
#pragma once

#include <cstdint>

#include "app/kithseek/ks_volume.h"

// Steps 4 to 10 of a merge: the incoming table's head, volumes and maps into the target. The
// incoming table is left as it was. A merge that would give the target more than 4,095 volumes
// raises 471 with the target unchanged.
void KsVol_MergeIncoming(KsVolumeTable* target, KsVolumeTable* incoming);
// Copies volume source_position of source into position of target, appending the pool data it
// points to onto dest_pool and pointing the copy at it. Each list is copied at least as long as
// its counts expect (missing bytes 0), so the copy keeps the table's invariants.
void KsVol_CopyVolume(KsVolumeTable* target, std::uint32_t position, HugeBuf* dest_pool,
                      const KsVolumeTable* source, std::uint32_t source_position);
// Rebuilds the pool to hold only what the volumes point to.
void KsVol_CompactPool(KsVolumeTable* table);
