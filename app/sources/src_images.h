// Source images: the pictures of a source document (scans of a page, a certificate, a register
// entry) tied to a master source or to one citation of it. The pictures are ordinary
// attachments; the image chain lists them. A master source keeps its own chain in part 8
// (SRC_ATTCHCHAIN) of its text field, each citation in its sixth field, both in the reference
// form of citation.h; both chains are owned by the master source. 0 means no images.
//
// Stored chain: one chain (chain.h) of blocks typed kSrcImagesBlockType, owner 0, little-endian:
//   bytes  field
//     0-3  tag, always kSrcImagesTag (the field code SRC_ATTCHCHAIN)
//     4-7  owner: the master source the chain belongs to
//     8-9  count
//    10-   count x u32 attachment records, in the order they were added, none twice
// Its length is always 10 + 4 x count. A chain whose count drops to 0 is freed and its holder's
// reference becomes 0. Counts are bounded by the chain's stored length before entries are read.
//
// The citations call the chain operations they need (count, free, owner, copy) through their
// own SrcImages_* (citation.h), which run the SrcImages_*Chain forms below once the source tools
// have started (Sources_Start).
#pragma once

#include <cstdint>
#include <vector>

struct CheckContext;
struct FamilyFile;

constexpr std::uint32_t kSrcImagesTag = 210;
constexpr std::uint16_t kSrcImagesBlockType = 8;
constexpr std::uint32_t kSrcImagesTagAt = 0;
constexpr std::uint32_t kSrcImagesOwnerAt = 4;
constexpr std::uint32_t kSrcImagesCountAt = 8;
constexpr std::uint32_t kSrcImagesEntriesAt = 10;
constexpr std::uint32_t kSrcImagesCheckCode = 30096;

// A new chain {tag, owner, 0}.
std::uint32_t SrcImages_Create(FamilyFile* file, std::uint32_t owner);
// Entry n (from 0); 0 for chain 0, an empty chain or n not below the count. owner is not used.
std::uint32_t SrcImages_GetNth(FamilyFile* file, std::uint32_t owner, std::uint32_t chain,
                               std::uint32_t n);
// Every entry in order.
std::vector<std::uint32_t> SrcImages_Entries(FamilyFile* file, std::uint32_t chain);
// 1 when the attachment was appended (or is 0), 0 when it was listed already. A holder without
// a chain gets one with this owner; an existing chain keeps its owner.
int SrcImages_AddUnique(FamilyFile* file, std::uint32_t owner, std::uint32_t* chain,
                        std::uint32_t attachment);
// 1 when the attachment was listed; it is taken out, and the attachment record is deleted in
// any case. A chain left empty is freed and *chain becomes 0. owner is not used.
int SrcImages_Remove(FamilyFile* file, std::uint32_t owner, std::uint32_t attachment,
                     std::uint32_t* chain);
// Rewrites the chain with another owner; count and entries stay.
void SrcImages_Put(FamilyFile* file, std::uint32_t* chain, std::uint32_t owner);

// The forms behind the citations' seams.
std::uint32_t SrcImages_ChainCount(FamilyFile* file, std::uint32_t chain);
// Deletes every listed attachment and frees the chain; a chain whose first block is free
// already is left alone (freeing a holder twice is harmless). *chain becomes 0.
void SrcImages_FreeChain(FamilyFile* file, std::uint32_t* chain);
void SrcImages_PutOwner(FamilyFile* file, std::uint32_t* chain, std::uint32_t old_source,
                        std::uint32_t new_source);
// A copy of every listed picture added to *new_chain under *new_owner: within one file a new
// attachment on the same picture object, into another file the attachment and its object
// copied there. A chain whose first block is free is skipped.
void SrcImages_CopyChain(FamilyFile* file, FamilyFile* target, std::uint32_t* chain,
                         std::uint32_t* new_chain, std::uint32_t* new_owner);

// The checker's test of the chain of a citation of this master source: a chain of 0, out of
// range or already free passes here (the citation check reports those); a header with another
// tag or owner is logged once under kSrcImagesCheckCode; every entry's ring is then checked
// with the entry as the current record. False when something was logged here.
bool SrcImages_Check(FamilyFile* file, std::uint32_t source, std::uint32_t chain,
                     CheckContext* context);

// The upgrade of a file of format version 33 or older, run once as it opens: every citation
// list of every individual and marriage widened to six fields (room for the image chain),
// committed after each record, inside a progress box.
void SrcImages_RebuildAll(FamilyFile* file);
