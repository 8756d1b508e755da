// The master-source list: every master source of a family file (master_source.h) in title
// order, found by title and read by position. It is a B+-tree whose nodes are 1024-byte pieces
// of the SOURCE.NDX stream, four to a 4096-byte page of the page pool (node n at byte n * 1024),
// with its header in GENERAL.DB. Leaves hold only the record numbers of the sources: the sort
// key of an entry (MasterSourceKey) is made from the record's title whenever it is compared, so
// callers take a source out of the list before they change its title and put it back after.
//
// Header, GENERAL.DB bytes 4004-4031 (kSrcHeader* offsets from kGdSourceTreeHeader, u32 each):
//     0  node count: the store is node count * 1024 bytes
//     4  first free node, kSrcNoNode when none
//     8  root (always a branch)
//    12  first leaf         16  last leaf
//    20  entry count        24  depth: levels including the leaves, 2-32; 0: never built
// Bytes 4032-4041 hold the stored form of a cursor with no position (0xFFFFFFFF, 0xFFFFFFFF,
// 0xFFFF); the cursor itself lives in each open handle, since no handle outlives one call.
//
// Leaf (kSrcLeaf* offsets):                 Branch (kSrcBranch* offsets):
//      0  u32  next leaf                        0  u32  parent when made (never read)
//      4  u32  previous leaf                    4  3 x 314-byte entries: child (u32), sources
//      8  u32  parent when made (never read)       below it (u32), key of the last of them
//     12  252 x u32 record numbers                 (151 x u16 title, u32 record)
//   1020  u16  entry count                    946  u16  entry count
// A free node keeps the next free node in its first u32.
//
// Invariants between operations (checked by SrcTree_Check):
//   (1) a leaf holds 1 to 251 entries in ascending key order; only the single leaf of an empty
//       list is empty;
//   (2) a branch holds 1 or 2 entries; each entry's count is the number of entries below it and
//       its key the key of the last of them;
//   (3) the root is a branch; at depth 3 or more it has 2 entries;
//   (4) the leaf chain runs from the first leaf to the last through every leaf once, in key
//       order, and the previous links mirror it;
//   (5) every node below the node count is in the tree or on the free list, once;
//   (6) the header's entry count is the number of entries in the leaves.
// Nothing read from the stream is trusted: node numbers, leaf and branch counts and the depth
// are bounded before they index anything, and damage raises 523 before any slot is touched.
//
// Opening a handle on a file whose list was never built (depth 0: a new file, or one written
// before the list was kept) builds it from the master-source records, so that no source of an
// older file goes missing from the list.
#pragma once

#include <cstdint>
#include <memory>

#include "app/names/master_source.h"

struct FamilyFile;

constexpr std::uint32_t kSrcNodeSize = 1024;
constexpr std::uint32_t kSrcNodesPerPage = 4;
constexpr std::uint32_t kSrcNoNode = 0xFFFFFFFFu;
constexpr std::uint32_t kSrcMinDepth = 2;
constexpr std::uint32_t kSrcMaxDepth = 32;

constexpr std::uint32_t kSrcHeaderNodes = 0;
constexpr std::uint32_t kSrcHeaderFree = 4;
constexpr std::uint32_t kSrcHeaderRoot = 8;
constexpr std::uint32_t kSrcHeaderFirstLeaf = 12;
constexpr std::uint32_t kSrcHeaderLastLeaf = 16;
constexpr std::uint32_t kSrcHeaderEntries = 20;
constexpr std::uint32_t kSrcHeaderDepth = 24;

constexpr std::uint32_t kSrcLeafNext = 0;
constexpr std::uint32_t kSrcLeafPrev = 4;
constexpr std::uint32_t kSrcLeafParent = 8;
constexpr std::uint32_t kSrcLeafRefs = 12;
constexpr std::uint32_t kSrcLeafCount = 1020;
constexpr std::uint32_t kSrcLeafSlots = 252;  // room for the entry that splits the leaf
constexpr std::uint32_t kSrcLeafMax = 251;
constexpr std::uint32_t kSrcLeafSplitAt = 126;

constexpr std::uint32_t kSrcBranchParent = 0;
constexpr std::uint32_t kSrcBranchEntries = 4;
constexpr std::uint32_t kSrcBranchEntrySize = 314;
constexpr std::uint32_t kSrcEntryChild = 0;
constexpr std::uint32_t kSrcEntryCount = 4;
constexpr std::uint32_t kSrcEntryKey = 8;
constexpr std::uint32_t kSrcKeySize = 306;
constexpr std::uint32_t kSrcBranchCount = 946;
constexpr std::uint32_t kSrcBranchSlots = 3;  // room for the entry that splits the branch
constexpr std::uint32_t kSrcBranchMax = 2;

// Positions within this many of the cursor or an end are reached along the leaf chain.
constexpr std::uint32_t kSrcWalkLimit = 506;

// A handle on one file's list for the length of one call. Positions count from 0.
class SrcTree : public MasterSourceTree {
 public:
  explicit SrcTree(FamilyFile* file);

  std::uint32_t Count() override;
  // The source at a position; 0 for a position at or past the count.
  std::uint32_t At(std::uint32_t position) override;
  // The position of an entry equal to the key; when there is none, where it would go with
  // insertion, else -1.
  std::int32_t Find(const MasterSourceKey& key, bool insertion) override;
  // REQUIRES: key.record is a master source not in the list; key is its key.
  void Insert(const MasterSourceKey& key) override;
  // False, changing nothing, when no entry has this key and record.
  bool Delete(const MasterSourceKey& key) override;

 private:
  FamilyFile* file_;
  // Set when this handle built the list from the records on opening.
  bool built_ = false;
  // The cursor: the position last served, its leaf and its index there.
  std::uint32_t cursor_position_ = kSrcNoNode;
  std::uint32_t cursor_leaf_ = kSrcNoNode;
  std::uint32_t cursor_index_ = 0;
};

std::unique_ptr<SrcTree> SrcTree_Open(FamilyFile* file);
// The bytes the node store needs; the commit grows SOURCE.NDX to at least this.
std::uint64_t SrcTree_StoreSize(FamilyFile* file);
// An empty list: a root over one empty leaf, depth 2.
void SrcTree_Init(FamilyFile* file);
// Makes the list afresh from the master-source records (every AUX_SRC block not marked
// deleted), filling leaves three-quarters full.
void SrcTree_Build(FamilyFile* file);
// The invariants above: 0 when they hold, else the number of the first that does not (523 is
// raised instead for a node number out of range).
int SrcTree_Check(FamilyFile* file);
