// Match details: the index entries behind every match of the report (the first and last name
// found in the volume and, where the volume records them, a date code and a place code). The
// details of one individual are one imploded block; the report stream object explodes the block
// of one individual at a time into its detail cache, one group of entries per match, and
// implodes it back into the packed detail runs when another individual is loaded.
//
// Exploded block: the groups in match order, separated by one space byte; a group is its
// entries back to back, each: first name NUL, last name NUL, a date byte when the match's volume
// has dates, a place byte when it has places. An entry's length is therefore only known with
// its volume, and a name may never begin with a space (the space would end the group): names
// are stored without their leading blanks.
//
// Invariants of the cache: (1) it holds exactly one group per match of the loaded individual's
// entry, whatever the block held; (2) every group's bytes are whole entries of the group's volume
// and its count is their number, at most 65,535.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/store/huge_buf.h"

struct KsFile;
struct KsVolumeTable;

constexpr std::uint32_t kKsMaxGroupEntries = 65535;
// A run of the report's details buffer starts with its length word and holds the individual's
// block imploded, as the stream has it; a run flushed from the cache holds the groups joined but
// not imploded, and says so by this bit of its length word. A search that adds its hits volume
// by volume loads and flushes an individual for every hit: the implode waits for the next write
// of the report (KsFile_SealDetails), which implodes each such run once.
constexpr std::uint32_t kKsDetailRunPlain = 0x80000000u;
// A date or place code that the volume does not know.
constexpr std::uint8_t kKsCodeUnknown = 255;

struct KsDetailGroup {
  std::string bytes;
  std::uint16_t count = 0;
};

struct KsDetailCache {
  std::uint32_t individual = 0;  // 0 when none is loaded
  std::vector<KsDetailGroup> groups;
};

// Explodes block into one group per match of entry e (volumes taken from its match words). A
// block that does not explode raises 211 with the cache empty; one whose entries run past its
// end or whose group count differs from the match count is read as far as it is sound (missing
// groups stay empty, surplus ones are dropped) and the answer is false.
bool KsDetailCache_Parse(KsDetailCache* cache, KsFile* self, std::uint32_t e, const HugeBuf* block);
// The same over the exploded bytes of a block.
bool KsDetailCache_ParsePlain(KsDetailCache* cache, KsFile* self, std::uint32_t e,
                              const char* bytes, std::size_t size);
// The groups joined with single spaces onto out, not imploded (nothing for no entries at all).
void KsDetailCache_Join(const KsDetailCache* cache, HugeBuf* out);
void KsDetailCache_Free(KsDetailCache* cache);
void KsDetailCache_InsertGroup(KsDetailCache* cache, std::uint32_t p);
void KsDetailCache_DeleteGroup(KsDetailCache* cache, std::uint32_t p);
// Offset just after the entry that starts at offset in group g (the group's end when the entry
// runs past it).
std::uint32_t KsDetailCache_EntryEnd(const KsDetailCache* cache, std::uint32_t g,
                                     std::uint32_t offset, const KsVolumeTable* volumes,
                                     std::uint32_t volume);
// Adds an entry unless an equal one is in the group or the group is full; leading blanks of both
// names are dropped. True when it was added.
bool KsDetailCache_AddEntry(KsDetailCache* cache, std::uint32_t g, const KsVolumeTable* volumes,
                            std::uint32_t volume, const char* first_name, const char* last_name,
                            std::uint8_t date_code, std::uint8_t place_code);
// Removes entry k of group g; the new entry count.
std::uint32_t KsDetailCache_DeleteEntry(KsDetailCache* cache, std::uint32_t g, std::uint32_t k,
                                        const KsVolumeTable* volumes, std::uint32_t volume);
std::uint32_t KsDetailCache_EntryCount(const KsDetailCache* cache, std::uint32_t g);
// Entry k of group g: both names with their NULs into the emptied buffers, the codes when the
// volume has them (else 255). False when there is no such entry.
bool KsDetailCache_GetEntry(const KsDetailCache* cache, std::uint32_t g, std::uint32_t k,
                            const KsVolumeTable* volumes, std::uint32_t volume, HugeBuf* first_out,
                            HugeBuf* last_out, std::uint8_t* date_out, std::uint8_t* place_out);

// The report object's side (ks_detail.cpp).
// Makes the cache hold the details of individual (entry e); individual 0 only flushes it.
void KsFile_LoadDetails(KsFile* self, std::uint32_t individual, std::uint32_t e);
// Byte size of entry e's block in the stream.
std::uint32_t KsFile_DetailBlockSize(KsFile* self, std::uint32_t e);
// The length of entry e's run in the details buffer, its length word included (0 for an entry
// without a run), and whether the run holds its block not imploded.
std::uint32_t KsFile_DetailRunLength(KsFile* self, std::uint32_t e);
bool KsFile_DetailRunPlain(KsFile* self, std::uint32_t e);
// Implodes every run that the cache left not imploded: before the details are written.
void KsFile_SealDetails(KsFile* self);
// Entry k of global match n, for the report view. False when there is none.
bool KsFile_MatchDetail(KsFile* self, std::uint32_t n, std::uint32_t k, HugeBuf* first_out,
                        HugeBuf* last_out, std::uint8_t* date_out, std::uint8_t* place_out);
