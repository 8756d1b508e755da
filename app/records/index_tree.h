// The B+-tree under the name index (NAME.NDX) and the birth-date index (BIRTH.NDX): one
// implementation, described for each index by an IndexTree (its stream, its header in
// GENERAL.DB, its cursor and its key order).
//
// The stream is an array of 1024-byte nodes, four to a 4096-byte page: node n lies in the page at
// stream offset (n / 4) * 4096, at byte (n % 4) * 1024. Node numbers are u32; kNoNode means none.
// Whether a node is a leaf or a branch follows from the tree's height, never from the node.
//
// Leaf (kLeaf* offsets, little-endian):
//     0  u32   next leaf in key order
//     4  u32   previous leaf
//     8  u32   parent when the leaf was made (never read)
//    12  u32 x 202  individual ids of the entries, in key order
//   820  u16   entry count (at most 201 at rest)
//   822  u8 x 202   entry kind of each entry
// Branch (kBranch* offsets):
//     0  u32   parent when the branch was made (never read)
//     4  u32 x 8   child of each slot
//    36  u32 x 8   entries below each slot
//    68  115 x 8   greatest key (IndexEntry) below each slot
//   988  u16   slots in use (at most 7 at rest)
//   990  34 bytes reserved
// Free node: its first u32 links to the next free node.
// Header in GENERAL.DB (kHeader* offsets from the index's own header offset): node count, first
// free node, root (always a branch), first leaf, last leaf, entry count, height (levels
// including the leaves, at least 2).
//
// Leaves hold no keys: a leaf entry's key is rebuilt from its individual's record whenever it is
// compared, so the record layer removes an individual's entries before it changes a name, alias
// or birth date and inserts them again afterwards.
//
// Invariants at rest (the check reports each by number):
//   (1) every node is either in the tree (once) or on the free list (once);
//   (2) leaves hold 1 to 201 entries (an empty leaf only when it is the only one), branches 1 to
//       7 slots, and the tree has `height` levels everywhere;
//   (3) a slot records its subtree's entry count and the key of its last entry; the root's
//       counts add up to the header's entry count;
//   (4) the leaf chain visits every leaf in key order, linked both ways, from the header's first
//       leaf to its last; entries are strictly increasing along it.
// Everything read from the stream is bounded before use: node numbers against the node count,
// leaf counts, branch slot counts and the height; damage raises 523.
//
// Positions: the subtree counts turn a position into an entry and back in one descent; nearby
// positions (within 405 of the cursor or an end) are reached by walking the leaf chain. The
// cursor (the last position served) lives in the file's run-time part and is made invalid by
// every insert and remove, and by undo and redo.
//
// Views: 0 the whole index; 1 and 3 the marked list (the marked individuals, in index order, with
// a bit telling alias entries); any other view is empty.
#pragma once

#include <cstdint>
#include <vector>

#include "app/records/index_key.h"

struct FamilyFile;

constexpr std::uint32_t kIndexNodeSize = 1024;
constexpr std::uint32_t kNodesPerPage = 4;
constexpr std::uint32_t kNoNode = 0xFFFFFFFFu;

constexpr std::uint32_t kLeafNext = 0;
constexpr std::uint32_t kLeafPrev = 4;
constexpr std::uint32_t kLeafParent = 8;
constexpr std::uint32_t kLeafIds = 12;
constexpr std::uint32_t kLeafCount = 820;
constexpr std::uint32_t kLeafKinds = 822;
constexpr std::uint32_t kLeafCapacity = 202;  // room for the entry that splits the leaf
constexpr std::uint32_t kLeafMax = 201;
constexpr std::uint32_t kLeafSplitKeep = 101;

constexpr std::uint32_t kBranchParent = 0;
constexpr std::uint32_t kBranchChildren = 4;
constexpr std::uint32_t kBranchCounts = 36;
constexpr std::uint32_t kBranchKeys = 68;
constexpr std::uint32_t kBranchSlots = 988;
constexpr std::uint32_t kBranchCapacity = 8;  // room for the slot that splits the branch
constexpr std::uint32_t kBranchMax = 7;
constexpr std::uint32_t kBranchSplitKeep = 4;

constexpr std::uint32_t kHeaderNodes = 0;
constexpr std::uint32_t kHeaderFree = 4;
constexpr std::uint32_t kHeaderRoot = 8;
constexpr std::uint32_t kHeaderFirstLeaf = 12;
constexpr std::uint32_t kHeaderLastLeaf = 16;
constexpr std::uint32_t kHeaderEntries = 20;
constexpr std::uint32_t kHeaderHeight = 24;

// The stream's size in use is node count x 1024, a u32: no index may have more nodes.
constexpr std::uint32_t kIndexMaxNodes = 0xFFFFFFFFu / kIndexNodeSize;
constexpr std::uint32_t kIndexMaxHeight = 32;
// How full a load leaves the nodes.
constexpr std::uint32_t kLoadLeafFill = 151;
constexpr std::uint32_t kLoadBranchFill = 6;
// Below this distance a position is reached by walking the leaf chain.
constexpr std::uint32_t kWalkDistance = 405;

constexpr int kIndexViewAll = 0;
constexpr int kIndexViewMarked = 1;
constexpr int kIndexViewNone = 2;
constexpr int kIndexViewMarkedToo = 3;

// Memory-layer error codes of the marked list's arrays.
constexpr std::int32_t kErrIndexListAlloc = 406;
constexpr std::int32_t kErrIndexListGrow = 407;

// One index. The two key orders differ; everything else is the same tree.
struct IndexTree {
  std::uint32_t page_kind;  // kPageNameIndex or kPageBirthIndex
  std::uint32_t header;     // offset of the header in GENERAL.DB
  // The index's 32 run-time bytes in the file's context (cursor and marked list).
  std::uint8_t* (*runtime)(FamilyFile* file);
  // Order of two keys, and of a key against a stored entry rebuilt from its record: -1, 0, 1.
  int (*compare_keys)(FamilyFile* file, IndexKey* a, IndexKey* b);
  int (*compare_with_entry)(FamilyFile* file, IndexKey* key, std::uint32_t id, int kind);
};

// An empty index in an empty stream: a root branch with one slot over one empty leaf, height 2.
void IndexTree_Init(FamilyFile* file, const IndexTree& tree);

// One entry of an index: an individual and an entry kind.
struct IndexEntryRef {
  std::uint32_t id;
  int kind;
};
// Makes the index anew from entries already in its key order, written leaf after leaf: leaves
// three quarters full and branches of six slots leave room to grow before the first splits.
void IndexTree_Load(FamilyFile* file, const IndexTree& tree,
                    const std::vector<IndexEntryRef>& ordered);
std::uint32_t IndexTree_StoreSize(FamilyFile* file, const IndexTree& tree);

// Enters the entry of (id, kind); false (and nothing changes) when it is there already.
bool IndexTree_Insert(FamilyFile* file, const IndexTree& tree, std::uint32_t id, int kind);
// Removes it; false (and nothing changes) when no entry of (id, kind) is found under its key.
bool IndexTree_Remove(FamilyFile* file, const IndexTree& tree, std::uint32_t id, int kind);

std::uint32_t IndexTree_GetCount(FamilyFile* file, const IndexTree& tree, int view);
// The entry at a position of a view (0-based); id 0 for a position at or past the count.
std::uint32_t IndexTree_GetAt(FamilyFile* file, const IndexTree& tree, std::uint32_t position,
                              int view, int* kind);
// The position of the entry of (id, kind) in a view; the view's count when it has no such entry.
std::uint32_t IndexTree_FindPosition(FamilyFile* file, const IndexTree& tree, std::uint32_t id,
                                     int kind, int view);
// Makes the cursor invalid; with forget_lists the marked list is dropped too (freed: nothing
// the run-time part points to can be stale here).
void IndexTree_ResetCursor(FamilyFile* file, const IndexTree& tree, int forget_lists);

// The marked list: the marked individuals (IND_TEMP_1) in index order, alias entries included
// and flagged. Frees the previous list first; the count (nothing is allocated for 0).
std::uint32_t IndexTree_BuildMarkedList(FamilyFile* file, const IndexTree& tree);
void IndexTree_FreeLists(FamilyFile* file, const IndexTree& tree);
// Walks the leaves in order and appends from *ids[start] on the id of every entry whose
// individual has the yes/no field set (callers pass IND_TEMP_1, the mark); alias entries only
// with_aliases,
// their bit set in *bits. The arrays grow as needed (Huge_Alloc with 406, Huge_ReAlloc with
// 407); *capacity is their room in ids. The index of the first id equal to `find` goes to
// *found. Returns the index after the last id; 0 at once when nobody is marked. 521 when the
// leaves hold more entries than the header counts.
std::uint32_t IndexTree_CollectFlagged(FamilyFile* file, const IndexTree& tree, unsigned field,
                                       std::uint32_t** ids, std::uint32_t** bits,
                                       std::uint32_t start, std::uint32_t* capacity,
                                       std::uint32_t find, std::uint32_t* found, int with_aliases);

// What a check sees of the index beside the tree itself: the name index's letter slots.
class IndexCheckVisitor {
 public:
  virtual ~IndexCheckVisitor() = default;
  // Each entry along the leaf chain, with its ordinal.
  virtual void Entry(std::uint32_t ordinal, IndexKey* key) = 0;
  // After the chain, with the entries met.
  virtual void End(std::uint32_t count) = 0;
};

// Reports a failed check (its code) and makes the result false.
class IndexCheckReport {
 public:
  IndexCheckReport(int show, std::vector<unsigned>* codes) : show_(show), codes_(codes) {}
  // ok false: shows the code when showing and records it. Returns ok.
  bool Expect(bool ok, unsigned code);
  bool ok() const { return ok_; }
  bool show() const { return show_ != 0; }

 private:
  int show_;
  std::vector<unsigned>* codes_;
  bool ok_ = true;
};

// Checks the index (codes 501-518, 601-614 of the check); repairs nothing.
bool IndexTree_Check(FamilyFile* file, const IndexTree& tree, IndexCheckReport* report,
                     IndexCheckVisitor* visitor);

// Rebuilds the key of a leaf entry at a position (for letter slots and prefix searches).
void IndexTree_KeyAt(FamilyFile* file, const IndexTree& tree, std::uint32_t position, int view,
                     IndexKey* key);
