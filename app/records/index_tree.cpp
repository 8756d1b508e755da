/*
 * Keeps ordered indexes as B+ trees of fixed-size nodes in the page pool: leaves hold ids and
 * kinds and form a two-way chain, while branches hold each child's id, entry count and greatest
 * key. Insert, remove and locate go down through Tree::Update and pass their results back up in
 * one Carry. Reading by position goes through Seek, which may start from a cursor kept in the
 * file's run-time bytes; inserts and removes invalidate that cursor first. The same bytes own the
 * marked list, a flat copy of the flagged entries in index order. IndexTree_Check compares tree,
 * free list and leaf chain through one visit map.
 */
#include "app/records/index_tree.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

#include "app/records/data_hooks.h"
#include "app/records/field_codes.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/store/family_file.h"
#include "app/store/family_file_internal.h"
#include "app/store/page_pool.h"
#include "app/store/progress.h"
#include "platform/le_bytes.h"
#include "wrapper/error.h"
#include "wrapper/instance.h"
#include "wrapper/memory.h"
#include "wrapper/message_boxes.h"
#include "wrapper/wait_box.h"

namespace {

// Messages of the check and of collecting (string ids).
constexpr unsigned kMsgCheckNoMemory = 4450;
constexpr int kLabelCollecting = 4205;

using NodeBuf = std::array<unsigned char, kIndexNodeSize>;

// The marked list of one index: ids in index order and one bit per id, set for alias entries.
struct MarkedList {
  // Ids in use. The id array has room for capacity ids, and the bit array for capacity rounded up
  // to whole 32-bit words.
  std::uint32_t count;
  std::uint32_t capacity;
  std::uint32_t* ids;
  std::uint32_t* bits;
};

// The index's run-time bytes in the file's context.
struct Cursor {
  // Position in the whole index, or -1 while invalid. It names the same entry as leaf and index
  // below, so the three must be stored together.
  std::int32_t position;
  std::uint32_t leaf;
  std::uint16_t index;
  std::uint16_t view;  // kIndexViewAll, or kIndexViewNone while the cursor is invalid
  std::uint32_t reserved;
  // Owned by the cursor: IndexTree_FreeLists deletes the list and both of its arrays. Null while
  // no list has been built.
  MarkedList* marks;
};
// The cursor is moved in and out of raw run-time bytes with memcpy, so it must fit in the room
// kept there and stay trivially copyable. A new field has to pass both checks.
static_assert(sizeof(Cursor) <= sizeof(FamilyFileRuntime::name_cursor));
static_assert(std::is_trivially_copyable_v<Cursor>);

Cursor LoadCursor(FamilyFile* file, const IndexTree& tree) {
  Cursor cursor;
  std::memcpy(&cursor, tree.runtime(file), sizeof cursor);
  return cursor;
}
void StoreCursor(FamilyFile* file, const IndexTree& tree, const Cursor& cursor) {
  std::memcpy(tree.runtime(file), &cursor, sizeof cursor);
}
// Forgets the place in the tree but carries the marks pointer over unchanged. Clearing the whole
// structure instead would lose the only pointer to the marked list.
void InvalidateCursor(FamilyFile* file, const IndexTree& tree) {
  Cursor cursor = LoadCursor(file, tree);
  cursor.position = -1;
  cursor.leaf = kNoNode;
  cursor.index = 0;
  cursor.view = kIndexViewNone;
  StoreCursor(file, tree, cursor);
}

bool IsMarkedView(int view) { return view == kIndexViewMarked || view == kIndexViewMarkedToo; }

// Id i has its bit in word i / 32 at place i % 32: for i = 37 that is bit 5 of word 1.
bool BitOf(const std::uint32_t* bits, std::uint32_t i) { return (bits[i / 32] >> (i % 32)) & 1u; }
void PutBit(std::uint32_t* bits, std::uint32_t i, bool on) {
  if (on) {
    bits[i / 32] |= 1u << (i % 32);
  } else {
    bits[i / 32] &= ~(1u << (i % 32));
  }
}

// What became of a node on the way back from a removal.
enum Outcome {
  kMergedLeft = 0,  // merged into its left neighbour and freed
  kTookRight = 1,   // took in its right neighbour, which was freed
  // An empty node always fits into a neighbour, so this outcome is left to a node that has no
  // neighbour under its own branch.
  kFreed = 2,       // freed, being empty
  kNewKey = 3,      // its greatest key must be refreshed
  kCountOnly = 4,   // nothing changed above the count
};

enum class Mode { kInsert, kRemove, kLocate };

// What one level of an update hands to the level above.
struct Carry {
  // While this stays false each branch level returns without storing anything, which is how a
  // duplicate insert or the removal of a missing entry leaves the index untouched.
  bool done = false;         // the entry was inserted, removed or located exactly
  std::uint32_t count = 0;   // entries below the child (for a locate: the position so far)
  bool key_changed = false;  // key holds the child's new greatest key
  // Meaningful only while key_changed is set; otherwise it may be unset or left over from a lower
  // level.
  unsigned char key[kIndexEntrySize];
  bool split = false;  // the child split: sibling goes into the next slot
  std::uint32_t sibling = kNoNode;
  std::uint32_t sibling_count = 0;
  unsigned char sibling_key[kIndexEntrySize];
  Outcome outcome = kCountOnly;
  std::uint32_t leaf = kNoNode;  // locate: the leaf and the index inside it
  std::uint32_t index = 0;
};

std::uint32_t LeafId(const unsigned char* leaf, std::uint32_t i) {
  return Le_Get32(leaf, kLeafIds + 4 * i);
}
int LeafKind(const unsigned char* leaf, std::uint32_t i) { return leaf[kLeafKinds + i]; }
std::uint32_t ChildOf(const unsigned char* branch, std::uint32_t i) {
  return Le_Get32(branch, kBranchChildren + 4 * i);
}
std::uint32_t CountOf(const unsigned char* branch, std::uint32_t i) {
  return Le_Get32(branch, kBranchCounts + 4 * i);
}
unsigned char* KeyOf(unsigned char* branch, std::uint32_t i) {
  return branch + kBranchKeys + kIndexEntrySize * i;
}
const unsigned char* KeyOf(const unsigned char* branch, std::uint32_t i) {
  return branch + kBranchKeys + kIndexEntrySize * i;
}
void SetSlot(unsigned char* branch, std::uint32_t i, std::uint32_t child, std::uint32_t count,
             const unsigned char* key) {
  Le_Put32(branch, kBranchChildren + 4 * i, child);
  Le_Put32(branch, kBranchCounts + 4 * i, count);
  std::memcpy(KeyOf(branch, i), key, kIndexEntrySize);
}
// Gives the count a parent must hold for this branch. Positions are found by adding and
// subtracting these counts, so each update recomputes them on the way up.
std::uint32_t SumOf(const unsigned char* branch, std::uint32_t slots) {
  std::uint32_t sum = 0;
  for (std::uint32_t i = 0; i < slots; ++i) sum += CountOf(branch, i);
  return sum;
}

// Moves n leaf entries from (from, i) to (to, j); the ranges may overlap inside one node.
void MoveEntries(unsigned char* to, std::uint32_t j, const unsigned char* from, std::uint32_t i,
                 std::uint32_t n) {
  std::memmove(to + kLeafIds + 4 * j, from + kLeafIds + 4 * i, 4 * n);
  std::memmove(to + kLeafKinds + j, from + kLeafKinds + i, n);
}
// The three parallel arrays must move together, or a child would be paired with another child's
// count or key. Overlap is allowed, as shifting slots inside one branch needs it.
void MoveSlots(unsigned char* to, std::uint32_t j, const unsigned char* from, std::uint32_t i,
               std::uint32_t n) {
  std::memmove(to + kBranchChildren + 4 * j, from + kBranchChildren + 4 * i, 4 * n);
  std::memmove(to + kBranchCounts + 4 * j, from + kBranchCounts + 4 * i, 4 * n);
  std::memmove(KeyOf(to, j), KeyOf(from, i), kIndexEntrySize * n);
}

// One operation on one index of one file.
class Tree {
 public:
  // The header is read and written directly in the file's image, not through the node pages of the
  // pool.
  Tree(FamilyFile* file, const IndexTree& spec)
      : file_(file), spec_(spec), header_(DB_Image(file) + spec.header) {}

  FamilyFile* file() const { return file_; }
  std::uint32_t Header(std::uint32_t field) const { return Le_Get32(header_, field); }
  void SetHeader(std::uint32_t field, std::uint32_t value) { Le_Put32(header_, field, value); }
  std::uint32_t Nodes() const { return Header(kHeaderNodes); }

  [[noreturn]] void Damaged(std::uint32_t n) const { DB_BadRecord(file_, n, spec_.page_kind); }

  // The height counts the leaf level too, so the smallest tree, a root branch over one leaf, has
  // height 2. The upper bound also limits how deep the recursion of an update can go.
  std::uint32_t Height() const {
    const std::uint32_t height = Header(kHeaderHeight);
    if (height < 2 || height > kIndexMaxHeight) Damaged(height);
    return height;
  }

  // The node's bytes in its pool page, valid until the pool is next used.
  const unsigned char* Read(std::uint32_t n) const { return Page(n, 0); }
  unsigned char* Write(std::uint32_t n) const { return Page(n, 1); }
  // Takes a private copy of the node. Updates work on such copies because touching a second node
  // uses the pool again, after which a pointer from Read or Write may no longer be valid.
  void Load(std::uint32_t n, NodeBuf* node) const {
    std::memcpy(node->data(), Read(n), kIndexNodeSize);
  }
  void Store(std::uint32_t n, const NodeBuf& node) const {
    std::memcpy(Write(n), node.data(), kIndexNodeSize);
  }

  // Counts read from a node are bounded before they index its arrays.
  std::uint32_t LeafCount(const unsigned char* leaf, std::uint32_t n) const {
    const std::uint32_t count = Le_Get16(leaf, kLeafCount);
    if (count > kLeafMax) Damaged(n);
    return count;
  }
  // Zero slots count as damage here, since even an empty index keeps one slot in its root.
  // ChooseSlot relies on this: it computes slots - 1 without a sign.
  std::uint32_t BranchSlots(const unsigned char* branch, std::uint32_t n) const {
    const std::uint32_t slots = Le_Get16(branch, kBranchSlots);
    if (slots == 0 || slots > kBranchMax) Damaged(n);
    return slots;
  }

  int Compare(IndexKey* key, std::uint32_t id, int kind) const {
    return spec_.compare_with_entry(file_, key, id, kind);
  }
  int CompareKeys(IndexKey* a, IndexKey* b) const { return spec_.compare_keys(file_, a, b); }
  // Leaves store just an id and a kind, so the key bytes are made again from the file's data. The
  // record behind the entry must therefore still be readable when a branch key is refreshed.
  void BuildEntry(const unsigned char* leaf, std::uint32_t i, unsigned char* entry) const {
    IndexEntry_Build(file_, LeafId(leaf, i), LeafKind(leaf, i), entry);
  }

  // Takes the head of the free list, or extends the store by one node when the list is empty. The
  // node comes back zeroed, and zero is a valid node id, so the caller must set its links itself.
  std::uint32_t AllocNode() {
    const std::uint32_t free = Header(kHeaderFree);
    std::uint32_t n;
    if (free == kNoNode) {
      // The new id is the old node count. The count must be raised before the node is written
      // below, because Page refuses ids at or above it.
      n = Nodes();
      if (n >= kIndexMaxNodes) Damaged(n);
      SetHeader(kHeaderNodes, n + 1);
    } else {
      n = free;
      // A free node keeps the id of the next free node in its first four bytes. It is read and
      // checked before the node is cleared, or the rest of the free list would be lost.
      const std::uint32_t next = Le_Get32(Read(n), 0);
      if (next != kNoNode && next >= Nodes()) Damaged(next);
      SetHeader(kHeaderFree, next);
    }
    std::memset(Write(n), 0, kIndexNodeSize);
    return n;
  }
  std::uint32_t NewBranch(std::uint32_t parent) {
    const std::uint32_t n = AllocNode();
    Le_Put32(Write(n), kBranchParent, parent);
    return n;
  }
  std::uint32_t NewLeaf(std::uint32_t parent) {
    const std::uint32_t n = AllocNode();
    Le_Put32(Write(n), kLeafParent, parent);
    return n;
  }
  // Pushes the node on the front of the free list. This overwrites its first four bytes, so
  // whatever the caller still needs from the node must have been read before.
  void FreeNode(std::uint32_t n) {
    Le_Put32(Write(n), 0, Header(kHeaderFree));
    SetHeader(kHeaderFree, n);
  }

  // Sets one link of a leaf in place, or the header's end of the chain when the leaf is none.
  void SetPrev(std::uint32_t leaf, std::uint32_t prev) {
    if (leaf == kNoNode) {
      SetHeader(kHeaderLastLeaf, prev);
    } else {
      Le_Put32(Write(leaf), kLeafPrev, prev);
    }
  }
  // Mirror of SetPrev: with no leaf before it, the successor becomes the header's first leaf.
  // Unlinking code can thus treat the ends of the chain like its middle.
  void SetNext(std::uint32_t leaf, std::uint32_t next) {
    if (leaf == kNoNode) {
      SetHeader(kHeaderFirstLeaf, next);
    } else {
      Le_Put32(Write(leaf), kLeafNext, next);
    }
  }

  Carry Update(IndexKey* key, Mode mode);

 private:
  unsigned char* Page(std::uint32_t n, int dirty) const {
    // Read, Write, Load and Store all pass through here, so a damaged child id, chain link or free
    // link stops before it is turned into a page offset.
    if (n >= Nodes()) Damaged(n);
    unsigned char* page =
        Cache_GetPageData(file_, (n / kNodesPerPage) * kPageSize, spec_.page_kind, dirty);
    return page + (n % kNodesPerPage) * kIndexNodeSize;
  }

  std::uint32_t ChooseSlot(const NodeBuf& branch, std::uint32_t slots, IndexKey* key) const;
  void NodeUpdate(std::uint32_t node, std::uint32_t level, std::uint32_t left, std::uint32_t right,
                  IndexKey* key, Mode mode, Carry* carry);
  void LeafUpdate(std::uint32_t leaf, std::uint32_t left, std::uint32_t right, IndexKey* key,
                  Mode mode, Carry* carry);
  void LeafInsert(std::uint32_t leaf, NodeBuf* node, std::uint32_t at, std::uint32_t count,
                  IndexKey* key, Carry* carry);
  void LeafRemove(std::uint32_t leaf, NodeBuf* node, std::uint32_t at, std::uint32_t count,
                  std::uint32_t left, std::uint32_t right, Carry* carry);
  void BranchInsert(std::uint32_t node, NodeBuf* branch, std::uint32_t slot, std::uint32_t slots,
                    Carry* carry);
  void BranchRemove(std::uint32_t node, NodeBuf* branch, std::uint32_t slot, std::uint32_t slots,
                    std::uint32_t level, std::uint32_t left, std::uint32_t right, Carry* carry);

  FamilyFile* file_;
  const IndexTree& spec_;
  unsigned char* header_;
};

// The first slot whose greatest key is not below the key; a key above all goes to the last.
std::uint32_t Tree::ChooseSlot(const NodeBuf& branch, std::uint32_t slots, IndexKey* key) const {
  // For slots with greatest keys D, H and M, key F tries H first and keeps slots 0-1, then passes
  // D and ends at slot 1. Key Z ends at slot 2, the last, where an insert then raises that slot's
  // greatest key. With a single slot nothing is compared.
  std::uint32_t lo = 0, hi = slots - 1;
  while (lo < hi) {
    const std::uint32_t mid = (lo + hi) / 2;
    IndexKey slot_key;
    IndexKey_FromEntry(KeyOf(branch.data(), mid), &slot_key);
    if (CompareKeys(key, &slot_key) <= 0) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return lo;
}

// Runs one operation from the root down and then does what no branch can do for itself: it changes
// the header's entry count and makes the tree higher or lower. A locate returns before any of this
// and writes nothing.
Carry Tree::Update(IndexKey* key, Mode mode) {
  Carry carry;
  const std::uint32_t root = Header(kHeaderRoot);
  NodeUpdate(root, 0, kNoNode, kNoNode, key, mode, &carry);
  if (!carry.done || mode == Mode::kLocate) return carry;
  if (mode == Mode::kInsert) {
    SetHeader(kHeaderEntries, Header(kHeaderEntries) + 1);
    if (carry.split) {
      // The root has split, so a new branch is placed above both halves. Its counts and keys come
      // from the carry, which BranchInsert filled for the kept half and for the sibling.
      const std::uint32_t new_root = NewBranch(kNoNode);
      NodeBuf top{};
      Le_Put32(top.data(), kBranchParent, kNoNode);
      SetSlot(top.data(), 0, root, carry.count, carry.key);
      SetSlot(top.data(), 1, carry.sibling, carry.sibling_count, carry.sibling_key);
      Le_Put16(top.data(), kBranchSlots, 2);
      Store(new_root, top);
      // Both halves were stored with the old parent value, so their parent links are set once the
      // id of the new root is known.
      Le_Put32(Write(root), kBranchParent, new_root);
      Le_Put32(Write(carry.sibling), kBranchParent, new_root);
      SetHeader(kHeaderRoot, new_root);
      SetHeader(kHeaderHeight, Header(kHeaderHeight) + 1);
    }
  } else {
    // The count is lowered after the descent, so LeafRemove still sees the value from before the
    // removal.
    SetHeader(kHeaderEntries, Header(kHeaderEntries) - 1);
    const std::uint32_t height = Height();
    const unsigned char* top = Read(root);
    // A root with a single child adds nothing to the search, so the child takes its place. At
    // height 2 that child is a leaf, and the root must stay even with one slot. The child's id is
    // read before FreeNode writes into the old root.
    if (height > 2 && BranchSlots(top, root) == 1) {
      SetHeader(kHeaderRoot, ChildOf(top, 0));
      SetHeader(kHeaderHeight, height - 1);
      FreeNode(root);
    }
  }
  return carry;
}

// One branch level of an update: picks the slot, lets the level below do its work, then brings
// this branch's slot into line with what the carry reports. The left and right nodes are this
// branch's own neighbours and matter just for merging after a removal.
void Tree::NodeUpdate(std::uint32_t node, std::uint32_t level, std::uint32_t left,
                      std::uint32_t right, IndexKey* key, Mode mode, Carry* carry) {
  NodeBuf branch;
  Load(node, &branch);
  const std::uint32_t slots = BranchSlots(branch.data(), node);
  const std::uint32_t slot = ChooseSlot(branch, slots, key);
  const std::uint32_t child = ChildOf(branch.data(), slot);
  // Neighbours are taken from this same branch only. After a merge below, the slot to refresh and
  // the slot to drop are then both here, and no other branch needs a change.
  const std::uint32_t child_left = slot > 0 ? ChildOf(branch.data(), slot - 1) : kNoNode;
  const std::uint32_t child_right = slot + 1 < slots ? ChildOf(branch.data(), slot + 1) : kNoNode;
  // The root is level 0 and the leaves are at level height - 1. With height 3, the branch at level
  // 1 meets 1 + 2 == 3 and so has leaves as its children.
  if (level + 2 == Height()) {
    LeafUpdate(child, child_left, child_right, key, mode, carry);
  } else {
    NodeUpdate(child, level + 1, child_left, child_right, key, mode, carry);
  }
  if (!carry->done) return;
  switch (mode) {
    case Mode::kLocate:
      // Each level adds the entries that lie to the left of its slot. An entry at index 5 of its
      // leaf, under slot 2 of a root whose first slots count 100 and 80, is at position 185.
      for (std::uint32_t i = 0; i < slot; ++i) carry->count += CountOf(branch.data(), i);
      return;
    case Mode::kInsert:
      BranchInsert(node, &branch, slot, slots, carry);
      return;
    case Mode::kRemove:
      BranchRemove(node, &branch, slot, slots, level, left, right, carry);
      return;
  }
}

// Searches the leaf by halving. When the entry is missing, lo ends at the first entry above the
// key, which is exactly where an insert has to put it; in an empty leaf that is 0.
void Tree::LeafUpdate(std::uint32_t leaf, std::uint32_t left, std::uint32_t right, IndexKey* key,
                      Mode mode, Carry* carry) {
  NodeBuf node;
  Load(leaf, &node);
  const std::uint32_t count = LeafCount(node.data(), leaf);
  std::uint32_t lo = 0, hi = count;
  bool found = false;
  while (lo < hi) {
    const std::uint32_t mid = (lo + hi) / 2;
    const int order = Compare(key, LeafId(node.data(), mid), LeafKind(node.data(), mid));
    if (order == 0) {
      lo = mid;
      found = true;
      break;
    }
    if (order < 0) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  switch (mode) {
    case Mode::kLocate:
      // The leaf and index are filled in even when the entry is missing, so a caller must look at
      // done before using them.
      carry->done = found;
      carry->count = lo;
      carry->leaf = leaf;
      carry->index = lo;
      return;
    case Mode::kInsert:
      if (!found) LeafInsert(leaf, &node, lo, count, key, carry);
      return;
    case Mode::kRemove:
      if (found) LeafRemove(leaf, &node, lo, count, left, right, carry);
      return;
  }
}

// Inserts at a place LeafUpdate has shown to be free. The private copy may for a moment hold one
// entry more than a stored leaf is allowed, and a full leaf is split before anything is written
// back.
void Tree::LeafInsert(std::uint32_t leaf, NodeBuf* node, std::uint32_t at, std::uint32_t count,
                      IndexKey* key, Carry* carry) {
  unsigned char* data = node->data();
  MoveEntries(data, at + 1, data, at, count - at);
  Le_Put32(data, kLeafIds + 4 * at, IndexKey_Id(*key));
  data[kLeafKinds + at] = static_cast<unsigned char>(IndexKey_Kind(*key));
  ++count;
  carry->done = true;
  if (count < kLeafCapacity) {
    Le_Put16(data, kLeafCount, static_cast<std::uint16_t>(count));
    Store(leaf, *node);
    carry->count = count;
    // A new last entry becomes the greatest key of the leaf, so the slot above must learn it. The
    // key is already at hand and need not be built from the record.
    if (at == count - 1) {
      carry->key_changed = true;
      std::memcpy(carry->key, key->entry, kIndexEntrySize);
    }
    return;
  }
  // The 202nd entry: the upper half moves to a new leaf after this one in the chain.
  const std::uint32_t sibling = NewLeaf(Le_Get32(data, kLeafParent));
  NodeBuf upper{};
  const std::uint32_t moved = count - kLeafSplitKeep;
  Le_Put32(upper.data(), kLeafParent, Le_Get32(data, kLeafParent));
  MoveEntries(upper.data(), 0, data, kLeafSplitKeep, moved);
  Le_Put16(upper.data(), kLeafCount, static_cast<std::uint16_t>(moved));
  Le_Put16(data, kLeafCount, static_cast<std::uint16_t>(kLeafSplitKeep));
  // Links the new leaf between this one and its old successor. SetPrev fixes the successor's back
  // link, or makes the new leaf the header's last one when there was no successor.
  const std::uint32_t next = Le_Get32(data, kLeafNext);
  Le_Put32(upper.data(), kLeafNext, next);
  Le_Put32(upper.data(), kLeafPrev, leaf);
  Le_Put32(data, kLeafNext, sibling);
  SetPrev(next, sibling);
  Store(leaf, *node);
  Store(sibling, upper);
  carry->count = kLeafSplitKeep;
  carry->key_changed = true;
  // The inserted entry may have landed in either half, so the greatest key of each half is built
  // from its own last entry and not taken from the inserted key.
  BuildEntry(data, kLeafSplitKeep - 1, carry->key);
  carry->split = true;
  carry->sibling = sibling;
  carry->sibling_count = moved;
  BuildEntry(upper.data(), moved - 1, carry->sibling_key);
}

// Takes the entry out of the private copy, then decides what becomes of the leaf: merge to the
// left, merge to the right, free it, or store it. Nothing is written before that choice, and a
// leaf that is merged away is never stored. BranchRemove must follow with the outcome to repair
// the slots.
void Tree::LeafRemove(std::uint32_t leaf, NodeBuf* node, std::uint32_t at, std::uint32_t count,
                      std::uint32_t left, std::uint32_t right, Carry* carry) {
  unsigned char* data = node->data();
  MoveEntries(data, at, data, at + 1, count - at - 1);
  --count;
  Le_Put16(data, kLeafCount, static_cast<std::uint16_t>(count));
  carry->done = true;
  // The count is already lowered here: removing index 4 of 5 entries leaves 4, and 4 == 4 shows
  // that the greatest key has gone.
  const bool was_last = at == count;
  NodeBuf other;
  // Merges join chain neighbours only: siblings of one branch are neighbours in the chain.
  if (left != kNoNode) {
    Load(left, &other);
    const std::uint32_t left_count = LeafCount(other.data(), left);
    // A left sibling whose next link does not lead here means that chain and branches disagree.
    // Merging would then cut leaves out of the chain, so the operation stops first.
    if (Le_Get32(other.data(), kLeafNext) != leaf) Damaged(left);
    // Leaves merge as soon as both fit in one, not only when this one runs low: 120 and 60 entries
    // become a single leaf of 180.
    if (count + left_count <= kLeafMax) {
      MoveEntries(other.data(), left_count, data, 0, count);
      const std::uint32_t total = left_count + count;
      Le_Put16(other.data(), kLeafCount, static_cast<std::uint16_t>(total));
      const std::uint32_t next = Le_Get32(data, kLeafNext);
      Le_Put32(other.data(), kLeafNext, next);
      Store(left, other);
      SetPrev(next, left);
      FreeNode(leaf);
      carry->outcome = kMergedLeft;
      carry->count = total;
      // Two empty leaves give no last entry to build a key from, so the slot keeps the key it has.
      if (total > 0) {
        carry->key_changed = true;
        BuildEntry(other.data(), total - 1, carry->key);
      }
      return;
    }
  }
  if (right != kNoNode) {
    Load(right, &other);
    const std::uint32_t right_count = LeafCount(other.data(), right);
    if (Le_Get32(data, kLeafNext) != right) Damaged(right);
    if (count + right_count <= kLeafMax) {
      MoveEntries(data, count, other.data(), 0, right_count);
      const std::uint32_t total = count + right_count;
      Le_Put16(data, kLeafCount, static_cast<std::uint16_t>(total));
      const std::uint32_t next = Le_Get32(other.data(), kLeafNext);
      Le_Put32(data, kLeafNext, next);
      // The survivor is stored before the successor's back link changes. The right leaf is freed
      // last, its own next link having been read from the copy.
      Store(leaf, *node);
      SetPrev(next, leaf);
      FreeNode(right);
      carry->outcome = kTookRight;
      carry->count = total;
      if (total > 0) {
        carry->key_changed = true;
        BuildEntry(data, total - 1, carry->key);
      }
      return;
    }
  }
  // Reached with no entries only when the branch has no other leaf, since otherwise one of the
  // merges applies. The leaves linked here belong to other branches. When the sole entry of the
  // index is removed, the header still says 1, so the empty leaf stays.
  if (count == 0 && Header(kHeaderEntries) > 2) {
    const std::uint32_t prev = Le_Get32(data, kLeafPrev);
    const std::uint32_t next = Le_Get32(data, kLeafNext);
    SetNext(prev, next);
    SetPrev(next, prev);
    FreeNode(leaf);
    carry->outcome = kFreed;
    return;
  }
  Store(leaf, *node);
  carry->count = count;
  if (count > 0 && was_last) {
    carry->outcome = kNewKey;
    carry->key_changed = true;
    BuildEntry(data, count - 1, carry->key);
  } else {
    carry->outcome = kCountOnly;
  }
}

// Brings the child's slot up to date, adds a slot for a sibling if the child split, and splits
// this branch in turn when it becomes full. On return the carry describes this branch and no
// longer the child.
void Tree::BranchInsert(std::uint32_t node, NodeBuf* branch, std::uint32_t slot,
                        std::uint32_t slots, Carry* carry) {
  unsigned char* data = branch->data();
  Le_Put32(data, kBranchCounts + 4 * slot, carry->count);
  if (carry->key_changed) std::memcpy(KeyOf(data, slot), carry->key, kIndexEntrySize);
  // Only a change in the last slot changes the greatest key of the whole branch; a new key in an
  // earlier slot ends its effect here.
  bool report = carry->key_changed && slot == slots - 1;
  if (carry->split) {
    MoveSlots(data, slot + 2, data, slot + 1, slots - slot - 1);
    SetSlot(data, slot + 1, carry->sibling, carry->sibling_count, carry->sibling_key);
    ++slots;
    // After a split the sibling holds the greater keys. With 3 slots and a split in slot 2 the
    // sibling goes to slot 3, the last of 4, so the branch above must be told.
    report = slot + 1 == slots - 1;
  }
  // These flags spoke of the child. Left set, they would make the level above insert the same
  // sibling a second time.
  carry->split = false;
  carry->key_changed = false;
  if (slots < kBranchCapacity) {
    Le_Put16(data, kBranchSlots, static_cast<std::uint16_t>(slots));
    Store(node, *branch);
    carry->count = SumOf(data, slots);
    if (report) {
      carry->key_changed = true;
      std::memcpy(carry->key, KeyOf(data, slots - 1), kIndexEntrySize);
    }
    return;
  }
  // The 8th slot: slots 4-7 move to a new branch.
  const std::uint32_t parent = Le_Get32(data, kBranchParent);
  const std::uint32_t sibling = NewBranch(parent);
  NodeBuf upper{};
  const std::uint32_t moved = slots - kBranchSplitKeep;
  Le_Put32(upper.data(), kBranchParent, parent);
  // Moving the slots moves whole subtrees by their ids alone. The leaves below stay where they
  // are, so the leaf chain needs no change.
  MoveSlots(upper.data(), 0, data, kBranchSplitKeep, moved);
  Le_Put16(upper.data(), kBranchSlots, static_cast<std::uint16_t>(moved));
  Le_Put16(data, kBranchSlots, static_cast<std::uint16_t>(kBranchSplitKeep));
  Store(node, *branch);
  Store(sibling, upper);
  carry->count = SumOf(data, kBranchSplitKeep);
  carry->key_changed = true;
  std::memcpy(carry->key, KeyOf(data, kBranchSplitKeep - 1), kIndexEntrySize);
  carry->split = true;
  carry->sibling = sibling;
  carry->sibling_count = SumOf(upper.data(), moved);
  std::memcpy(carry->sibling_key, KeyOf(upper.data(), moved - 1), kIndexEntrySize);
}

// First applies the child's outcome to the slots, then treats this branch as LeafRemove treats a
// leaf: it tries the left neighbour, then the right one, and is freed if nothing is left in it.
// The outcome it reports uses the same values, so each level above repeats the same steps.
void Tree::BranchRemove(std::uint32_t node, NodeBuf* branch, std::uint32_t slot,
                        std::uint32_t slots, std::uint32_t level, std::uint32_t left,
                        std::uint32_t right, Carry* carry) {
  unsigned char* data = branch->data();
  auto refresh = [&](std::uint32_t i) {
    Le_Put32(data, kBranchCounts + 4 * i, carry->count);
    if (carry->key_changed) std::memcpy(KeyOf(data, i), carry->key, kIndexEntrySize);
  };
  auto drop = [&](std::uint32_t i) {
    MoveSlots(data, i, data, i + 1, slots - i - 1);
    --slots;
  };
  switch (carry->outcome) {
    case kMergedLeft:
      // The survivor is the left neighbour, so its slot takes the new total and key, and the slot
      // of the freed child goes. Refreshing before dropping keeps both indices valid.
      refresh(slot - 1);
      drop(slot);
      break;
    case kTookRight:
      refresh(slot);
      drop(slot + 1);
      break;
    case kFreed:
      drop(slot);
      break;
    case kNewKey:
      refresh(slot);
      break;
    case kCountOnly:
      // The carry holds no new key in this case, so the slot's key stays as it is and just its
      // count changes.
      Le_Put32(data, kBranchCounts + 4 * slot, carry->count);
      break;
  }
  Le_Put16(data, kBranchSlots, static_cast<std::uint16_t>(slots));
  carry->key_changed = false;
  // Hands the surviving branch's total and last key upward. The key is passed on even when it has
  // not changed, which costs one copy and spares a comparison.
  auto report = [&](const unsigned char* survivor, std::uint32_t n, Outcome outcome) {
    carry->outcome = outcome;
    carry->count = SumOf(survivor, n);
    if (n > 0) {
      carry->key_changed = true;
      std::memcpy(carry->key, KeyOf(survivor, n - 1), kIndexEntrySize);
    }
  };
  if (level == 0) {  // the root has no neighbours; the caller lowers the tree when it can
    Store(node, *branch);
    report(data, slots, kNewKey);
    return;
  }
  NodeBuf other;
  if (left != kNoNode) {
    Load(left, &other);
    const std::uint32_t left_slots = BranchSlots(other.data(), left);
    if (slots + left_slots <= kBranchMax) {
      MoveSlots(other.data(), left_slots, data, 0, slots);
      Le_Put16(other.data(), kBranchSlots, static_cast<std::uint16_t>(left_slots + slots));
      Store(left, other);
      FreeNode(node);
      report(other.data(), left_slots + slots, kMergedLeft);
      return;
    }
  }
  if (right != kNoNode) {
    Load(right, &other);
    const std::uint32_t right_slots = BranchSlots(other.data(), right);
    if (slots + right_slots <= kBranchMax) {
      MoveSlots(data, slots, other.data(), 0, right_slots);
      slots += right_slots;
      Le_Put16(data, kBranchSlots, static_cast<std::uint16_t>(slots));
      Store(node, *branch);
      FreeNode(right);
      report(data, slots, kTookRight);
      return;
    }
  }
  // Left with no slots and no neighbour under the same parent: the parent drops its slot for this
  // branch, and may become empty itself in the same way.
  if (slots == 0) {
    FreeNode(node);
    carry->outcome = kFreed;
    return;
  }
  Store(node, *branch);
  report(data, slots, kNewKey);
}

// The leaf and index of a position of the whole index (REQUIRES: position < entry count).
void Seek(Tree& tree, const Cursor& cursor, std::uint32_t position, std::uint32_t* leaf_out,
          std::uint32_t* index_out) {
  // Chooses the nearest of three starting points: the first leaf, the cursor or the last leaf.
  // With 1000 entries and the cursor at 400, position 420 is 20 steps from the cursor, while
  // position 990 is 9 steps back from the end.
  const std::uint32_t count = tree.Header(kHeaderEntries);
  std::uint32_t leaf = tree.Header(kHeaderFirstLeaf);
  std::int64_t index = 0;
  std::int64_t distance = position;
  // The cursor is taken only when it is strictly nearer than the start. For position 0 that cannot
  // be, so the walk begins at the first leaf.
  if (cursor.view == kIndexViewAll && cursor.leaf != kNoNode && cursor.position >= 0 &&
      std::llabs(std::int64_t{position} - cursor.position) < std::int64_t{position}) {
    leaf = cursor.leaf;
    index = cursor.index;
    distance = std::int64_t{position} - cursor.position;
  }
  if (std::int64_t{count} - 1 - position < std::llabs(distance)) {
    leaf = tree.Header(kHeaderLastLeaf);
    index = std::int64_t{tree.LeafCount(tree.Read(leaf), leaf)} - 1;
    distance = std::int64_t{position} - (count - 1);
  }
  // When even the nearest start is far off, going down by the counts reads one node a level
  // instead of many leaves.
  if (std::llabs(distance) >= kWalkDistance) {
    std::uint32_t node = tree.Header(kHeaderRoot);
    std::uint32_t rest = position;
    const std::uint32_t height = tree.Height();
    for (std::uint32_t level = 0; level + 1 < height; ++level) {
      const unsigned char* branch = tree.Read(node);
      const std::uint32_t slots = tree.BranchSlots(branch, node);
      std::uint32_t i = 0;
      while (i + 1 < slots && rest >= CountOf(branch, i)) rest -= CountOf(branch, i++);
      node = ChildOf(branch, i);
    }
    // The counts above promised that the entry is in this leaf. If the leaf is shorter, the counts
    // are wrong, and reading on would take bytes that are not entries.
    if (rest >= tree.LeafCount(tree.Read(node), node)) tree.Damaged(node);
    *leaf_out = node;
    *index_out = rest;
    return;
  }
  // The target is an index relative to the current leaf and may lie outside it. Going right
  // subtracts the leaf's count; going left adds the count of the leaf before. A target of -3
  // before a leaf of 150 entries becomes 147.
  std::int64_t target = index + distance;
  for (std::uint32_t steps = 0;; ++steps) {
    // An undamaged chain visits each node at most once, so more steps than there are nodes means
    // that it runs in a circle.
    if (steps > tree.Nodes()) tree.Damaged(leaf);
    const unsigned char* data = tree.Read(leaf);
    const std::int64_t n = tree.LeafCount(data, leaf);
    if (target >= n) {
      target -= n;
      leaf = Le_Get32(data, kLeafNext);
    } else if (target < 0) {
      leaf = Le_Get32(data, kLeafPrev);
      if (leaf == kNoNode) tree.Damaged(leaf);
      target += tree.LeafCount(tree.Read(leaf), leaf);
    } else {
      break;
    }
    if (leaf == kNoNode) tree.Damaged(leaf);
  }
  *leaf_out = leaf;
  *index_out = static_cast<std::uint32_t>(target);
}

// Grows the collection's arrays to hold one more id.
void GrowLists(std::uint32_t** ids, std::uint32_t** bits, std::uint32_t* capacity, bool with_bits) {
  // Growth is by a sixteenth plus one, so it moves on even from 0. A capacity of 64 becomes 69,
  // and the bit words go from 2 to 3.
  const std::uint32_t old_words = (*capacity + 31) / 32;
  *capacity += *capacity / 16 + 1;
  const std::uint32_t words = (*capacity + 31) / 32;
  *ids = static_cast<std::uint32_t*>(
      Huge_ReAlloc(*ids, std::size_t{*capacity} * sizeof(std::uint32_t), kErrIndexListGrow));
  if (with_bits) {
    *bits = static_cast<std::uint32_t*>(
        Huge_ReAlloc(*bits, std::size_t{words} * sizeof(std::uint32_t), kErrIndexListGrow));
    // PutBit changes a word by reading it first, so the words just added must start from zero and
    // not from unset memory.
    std::fill(*bits + old_words, *bits + words, 0u);
  }
}

// Builds the key of a leaf entry for the check: false when the id cannot be an individual's or
// its record cannot give a key (the damage is reported by the caller).
bool CheckKey(FamilyFile* file, std::uint32_t id, int kind, IndexKey* key) {
  // Id and kind are tested before the key is built, so a damaged entry does not send the build to
  // a record number outside the file.
  if (id == 0 || id >= Ind_Limit(file) || kind > kEntryAlias) return false;
  // An error raised while the record is read is caught here and cleared, so one bad record becomes
  // a failed check and the walk goes on.
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] { IndexKey_Build(file, id, kind, key); });
  if (code != 0) ErrorClear();
  return code == 0;
}

// The walk of the check over the tree (codes 601-614).
class TreeCheck {
 public:
  TreeCheck(Tree& tree, IndexCheckReport* report, std::vector<std::uint8_t>* visit)
      : tree_(tree), report_(report), visit_(*visit) {}

  void Run() {
    // A damaged height is forced into the legal range, so the recursion still ends and the
    // remaining checks can run.
    height_ = std::clamp(tree_.Header(kHeaderHeight), 2u, kIndexMaxHeight);
    entries_ = tree_.Header(kHeaderEntries);
    Node(tree_.Header(kHeaderRoot), 0, entries_, nullptr);
  }
  std::uint32_t primary() const { return primary_; }
  std::uint32_t alias() const { return alias_; }

  // What the visit map holds for each node.
  static constexpr std::uint8_t kFree = 1, kLeaf = 2, kBranch = 3, kChained = 4;

 private:
  // Checks one subtree against what its parent says of it: the number of entries and the greatest
  // key, which is null for the root. Failures are reported and the walk goes on where it can.
  void Node(std::uint32_t n, std::uint32_t level, std::uint32_t count,
            const unsigned char* greatest) {
    // Must come before the node is loaded: Page would end the whole check on an id out of range,
    // where this reports the damage and skips the subtree.
    if (!report_->Expect(n < tree_.Nodes(), 601)) return;
    // A node already in the map is reached from two parents or from below itself. Stopping here
    // also keeps a loop from recursing without end.
    if (!report_->Expect(visit_[n] == 0, 602)) return;
    NodeBuf node;
    tree_.Load(n, &node);
    const unsigned char* data = node.data();
    const bool empty = entries_ == 0;
    if (level + 1 == height_) {
      visit_[n] = kLeaf;
      std::uint32_t entries = Le_Get16(data, kLeafCount);
      report_->Expect(entries < kLeafCapacity, 605);
      // After the report the count is cut down to what the arrays hold, so the loop below stays
      // inside the node.
      entries = std::min(entries, kLeafCapacity);
      report_->Expect(entries > 0 || (n == tree_.Header(kHeaderFirstLeaf) &&
                                      n == tree_.Header(kHeaderLastLeaf)),
                      604);
      report_->Expect(entries == count, 606);
      IndexKey previous, key;
      for (std::uint32_t i = 0; i < entries; ++i) {
        const int kind = LeafKind(data, i);
        (kind == kEntryPrimary ? primary_ : alias_) += 1;
        // An entry that gives no key is skipped and previous stays as it was, so the next good
        // entry is compared with the last good one.
        if (!report_->Expect(CheckKey(tree_.file(), LeafId(data, i), kind, &key), 607)) continue;
        if (i > 0) report_->Expect(tree_.CompareKeys(&previous, &key) < 0, 607);
        previous = key;
      }
      if (greatest != nullptr && entries > 0) {
        // For an undamaged leaf, key still holds the last entry after the loop. It must match the
        // parent's key byte for byte, not just compare as equal.
        report_->Expect(empty || std::memcmp(key.entry, greatest, kIndexEntrySize) == 0, 608);
      }
      return;
    }
    visit_[n] = kBranch;
    std::uint32_t slots = Le_Get16(data, kBranchSlots);
    report_->Expect(slots >= 1, 610);
    report_->Expect(slots < kBranchCapacity, 611);
    slots = std::min(slots, kBranchCapacity);
    // An empty index has a placeholder key in its slot and not one made from a record, so key
    // checks are left out when there are no entries.
    for (std::uint32_t i = 1; i < slots && !empty; ++i) {
      IndexKey a, b;
      IndexKey_FromEntry(KeyOf(data, i - 1), &a);
      IndexKey_FromEntry(KeyOf(data, i), &b);
      report_->Expect(tree_.CompareKeys(&a, &b) < 0, 612);
    }
    if (greatest != nullptr && slots > 0 && !empty) {
      report_->Expect(std::memcmp(KeyOf(data, slots - 1), greatest, kIndexEntrySize) == 0, 613);
    }
    report_->Expect(SumOf(data, slots) == count, 614);
    for (std::uint32_t i = 0; i < slots; ++i) {
      Node(ChildOf(data, i), level + 1, CountOf(data, i), KeyOf(data, i));
    }
  }

  Tree& tree_;
  IndexCheckReport* report_;
  std::vector<std::uint8_t>& visit_;
  std::uint32_t height_ = 2;
  std::uint32_t entries_ = 0;
  std::uint32_t primary_ = 0;
  std::uint32_t alias_ = 0;
};

}  // namespace

// Remembers the failure for the final answer, adds the code to the caller's list if there is one,
// and returns the condition so that a caller can stop where going on makes no sense.
bool IndexCheckReport::Expect(bool ok, unsigned code) {
  if (ok) return true;
  ok_ = false;
  if (codes_ != nullptr) codes_->push_back(code);
  DB_ShowCode(0, code, !show_);
  return false;
}

// Builds the smallest legal tree, a root branch with one slot over one empty leaf. The node count
// is set to 0 first, which makes the root node 0 and the leaf node 1 and drops whatever the index
// held before.
void IndexTree_Init(FamilyFile* file, const IndexTree& spec) {
  Tree tree(file, spec);
  tree.SetHeader(kHeaderNodes, 0);
  tree.SetHeader(kHeaderFree, kNoNode);
  tree.SetHeader(kHeaderEntries, 0);
  tree.SetHeader(kHeaderHeight, 2);
  const std::uint32_t root = tree.NewBranch(kNoNode);
  const std::uint32_t leaf = tree.NewLeaf(root);
  unsigned char* data = tree.Write(leaf);
  // AllocNode leaves zeroed links, and zero would name the root here, so both ends of the chain
  // are marked explicitly.
  Le_Put32(data, kLeafNext, kNoNode);
  Le_Put32(data, kLeafPrev, kNoNode);
  const unsigned char no_key[kIndexEntrySize] = {};
  // The page is asked for again, because a pointer from an earlier Write need not be valid after
  // the pool has been used. The slot's key is a placeholder: with one slot the search does not
  // compare it, and the first insert replaces it.
  data = tree.Write(root);
  SetSlot(data, 0, leaf, 0, no_key);
  Le_Put16(data, kBranchSlots, 1);
  tree.SetHeader(kHeaderRoot, root);
  tree.SetHeader(kHeaderFirstLeaf, leaf);
  tree.SetHeader(kHeaderLastLeaf, leaf);
  InvalidateCursor(file, spec);
}

// Builds the tree from the bottom up, without searching. The entries must come in index order and
// without duplicates: this is not checked here, and later searches depend on it. For an empty list
// the tree from IndexTree_Init stands as it is.
void IndexTree_Load(FamilyFile* file, const IndexTree& spec,
                    const std::vector<IndexEntryRef>& ordered) {
  IndexTree_Init(file, spec);
  const std::size_t n = ordered.size();
  if (n == 0) return;
  Tree tree(file, spec);
  // Gives back the two nodes that IndexTree_Init used, so the leaves start at node 0.
  tree.SetHeader(kHeaderNodes, 0);
  tree.SetHeader(kHeaderFree, kNoNode);
  struct Child {
    std::uint32_t node;
    std::uint32_t count;
    unsigned char key[kIndexEntrySize];
  };
  // Groups of sizes as even as can be, none above `fill`.
  auto group_sizes = [](std::size_t total, std::size_t fill) {
    // Ten items with a fill of 4 need 3 groups, of sizes 4, 3 and 3. Filling each group in turn
    // would give 4, 4 and 2 and leave a small node at the end.
    const std::size_t groups = (total + fill - 1) / fill;
    std::vector<std::uint32_t> sizes(groups);
    for (std::size_t g = 0; g < groups; ++g) {
      sizes[g] = static_cast<std::uint32_t>(total / groups + (g < total % groups ? 1 : 0));
    }
    return sizes;
  };
  std::vector<Child> level;
  std::size_t at = 0;
  std::uint32_t previous = kNoNode;
  for (const std::uint32_t size : group_sizes(n, kLoadLeafFill)) {
    const std::uint32_t leaf = tree.AllocNode();
    NodeBuf node{};
    Le_Put32(node.data(), kLeafNext, kNoNode);
    Le_Put32(node.data(), kLeafPrev, previous);
    Le_Put32(node.data(), kLeafParent, kNoNode);
    for (std::uint32_t i = 0; i < size; ++i) {
      Le_Put32(node.data(), kLeafIds + 4 * i, ordered[at + i].id);
      node[kLeafKinds + i] = static_cast<unsigned char>(ordered[at + i].kind);
    }
    Le_Put16(node.data(), kLeafCount, static_cast<std::uint16_t>(size));
    tree.Store(leaf, node);
    if (previous == kNoNode) {
      tree.SetHeader(kHeaderFirstLeaf, leaf);
    } else {
      // The id of the following leaf is not known when a leaf is stored, so its next link is
      // filled in one round later.
      Le_Put32(tree.Write(previous), kLeafNext, leaf);
    }
    Child child{leaf, size, {}};
    tree.BuildEntry(node.data(), size - 1, child.key);
    level.push_back(child);
    previous = leaf;
    at += size;
  }
  tree.SetHeader(kHeaderLastLeaf, previous);
  std::uint32_t height = 1;
  std::uint32_t parent_field = kLeafParent;
  // The body runs at least once, so even a single leaf gets a branch above it and the height
  // reaches the required 2. Each round turns one level into the slots of the next, until a single
  // node is left as the root.
  do {
    std::vector<Child> above;
    std::size_t first = 0;
    for (const std::uint32_t size : group_sizes(level.size(), kLoadBranchFill)) {
      const std::uint32_t branch = tree.NewBranch(kNoNode);
      NodeBuf node{};
      Le_Put32(node.data(), kBranchParent, kNoNode);
      for (std::uint32_t i = 0; i < size; ++i) {
        const Child& child = level[first + i];
        SetSlot(node.data(), i, child.node, child.count, child.key);
        // A child was stored before its parent existed. The field differs by level: the first
        // round writes into leaves, later rounds into branches.
        Le_Put32(tree.Write(child.node), parent_field, branch);
      }
      Le_Put16(node.data(), kBranchSlots, static_cast<std::uint16_t>(size));
      tree.Store(branch, node);
      Child made{branch, SumOf(node.data(), size), {}};
      std::memcpy(made.key, KeyOf(node.data(), size - 1), kIndexEntrySize);
      above.push_back(made);
      first += size;
    }
    level = std::move(above);
    parent_field = kBranchParent;
    ++height;
  } while (level.size() > 1);
  tree.SetHeader(kHeaderRoot, level[0].node);
  tree.SetHeader(kHeaderHeight, height);
  tree.SetHeader(kHeaderEntries, static_cast<std::uint32_t>(n));
  InvalidateCursor(file, spec);
}

// Freed nodes are included, since they keep their place in the store until they are used again.
std::uint32_t IndexTree_StoreSize(FamilyFile* file, const IndexTree& spec) {
  return Tree(file, spec).Nodes() * kIndexNodeSize;
}

// Returns false and changes no node when the entry is already there. The cursor is reset first,
// because a split or a shift would leave it pointing at another entry.
bool IndexTree_Insert(FamilyFile* file, const IndexTree& spec, std::uint32_t id, int kind) {
  InvalidateCursor(file, spec);
  IndexKey key;
  IndexKey_Build(file, id, kind, &key);
  return Tree(file, spec).Update(&key, Mode::kInsert).done;
}

// The entry is searched by a key built from what the file holds for the id now. A removal must
// therefore come before a change to the record that would alter this key, or the search looks in
// the wrong place.
bool IndexTree_Remove(FamilyFile* file, const IndexTree& spec, std::uint32_t id, int kind) {
  InvalidateCursor(file, spec);
  IndexKey key;
  IndexKey_Build(file, id, kind, &key);
  return Tree(file, spec).Update(&key, Mode::kRemove).done;
}

std::uint32_t IndexTree_GetCount(FamilyFile* file, const IndexTree& spec, int view) {
  if (view == kIndexViewAll) return Tree(file, spec).Header(kHeaderEntries);
  if (IsMarkedView(view)) {
    const MarkedList* marks = LoadCursor(file, spec).marks;
    return marks != nullptr ? marks->count : 0;
  }
  return 0;
}

// Returns 0 for a position at or past the end of the view, and for an unknown view, whose count is
// 0. Reading in the whole index moves the cursor, so that stepping to the next or previous
// position starts close by.
std::uint32_t IndexTree_GetAt(FamilyFile* file, const IndexTree& spec, std::uint32_t position,
                              int view, int* kind) {
  if (kind != nullptr) *kind = 0;
  if (position >= IndexTree_GetCount(file, spec, view)) return 0;
  Cursor cursor = LoadCursor(file, spec);
  if (IsMarkedView(view)) {
    if (kind != nullptr) *kind = BitOf(cursor.marks->bits, position) ? 1 : 0;
    return cursor.marks->ids[position];
  }
  Tree tree(file, spec);
  std::uint32_t leaf, index;
  Seek(tree, cursor, position, &leaf, &index);
  cursor.position = static_cast<std::int32_t>(position);
  cursor.leaf = leaf;
  cursor.index = static_cast<std::uint16_t>(index);
  cursor.view = kIndexViewAll;
  StoreCursor(file, spec, cursor);
  const unsigned char* data = tree.Read(leaf);
  if (kind != nullptr) *kind = LeafKind(data, index);
  return LeafId(data, index);
}

// Returns the view's entry count when there is no such entry, so a caller has to compare the
// result with the count before using it as a position.
std::uint32_t IndexTree_FindPosition(FamilyFile* file, const IndexTree& spec, std::uint32_t id,
                                     int kind, int view) {
  const std::uint32_t count = IndexTree_GetCount(file, spec, view);
  if (view != kIndexViewAll && !IsMarkedView(view)) return count;
  if (kind == kEntryAlias && Index_AliasIsEmpty(file, id)) return count;
  IndexKey key;
  IndexKey_Build(file, id, kind, &key);
  // The marked list holds entries in index order, so it can be halved like a leaf. The test for
  // the same id and kind comes first and settles a match without comparing keys.
  if (IsMarkedView(view)) {
    const MarkedList* marks = LoadCursor(file, spec).marks;
    std::uint32_t lo = 0, hi = count;
    while (lo < hi) {
      const std::uint32_t mid = (lo + hi) / 2;
      const std::uint32_t probe = marks->ids[mid];
      const int probe_kind = BitOf(marks->bits, mid) ? 1 : 0;
      if (probe == id && probe_kind == kind) return mid;
      if (spec.compare_with_entry(file, &key, probe, probe_kind) < 0) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    return count;
  }
  const Carry carry = Tree(file, spec).Update(&key, Mode::kLocate);
  // A missing entry has no position: the answer is the count, as for an empty alias.
  if (!carry.done) return count;
  // The found place is kept as the cursor, so a read at or near this position need not go down the
  // tree again.
  Cursor cursor = LoadCursor(file, spec);
  cursor.position = static_cast<std::int32_t>(carry.count);
  cursor.leaf = carry.leaf;
  cursor.index = static_cast<std::uint16_t>(carry.index);
  cursor.view = kIndexViewAll;
  StoreCursor(file, spec, cursor);
  return carry.count;
}

// The marked list outlives a plain reset; it is given up only when forget_lists is set.
void IndexTree_ResetCursor(FamilyFile* file, const IndexTree& spec, int forget_lists) {
  if (forget_lists) IndexTree_FreeLists(file, spec);
  InvalidateCursor(file, spec);
}

void IndexTree_FreeLists(FamilyFile* file, const IndexTree& spec) {
  Cursor cursor = LoadCursor(file, spec);
  if (cursor.marks == nullptr) return;
  Huge_Free(reinterpret_cast<void**>(&cursor.marks->ids));
  Huge_Free(reinterpret_cast<void**>(&cursor.marks->bits));
  delete cursor.marks;
  // The cleared pointer must be stored back, since cursor is a copy. Otherwise the run-time bytes
  // would still name the deleted list and a second call would free it again.
  cursor.marks = nullptr;
  StoreCursor(file, spec, cursor);
}

namespace {

// A name search found the individual under one of its names: its entry under the other name
// stays out of the marked lists, so that stepping through them shows the name that matched.
// Marks a name search did not make keep every entry.
bool FoundUnderThisName(FamilyFile* file, std::uint32_t id, int kind) {
  const auto match = Data_Hooks().Search_MatchRecord;
  if (match == nullptr) return true;
  const bool primary = kind == kEntryPrimary;
  // An entry is left out only when its own name gives 0 and the other name gives 1. If both give
  // 0, the entry stays.
  return match(file, id, primary ? IND_NAME : IND_AKA) != 0 ||
         match(file, id, primary ? IND_AKA : IND_NAME) != 1;
}

}  // namespace

// Replaces the marked list with the entries now flagged, aliases included, and returns their
// number. The old list goes first, so after an error or an empty result there is no list at all.
std::uint32_t IndexTree_BuildMarkedList(FamilyFile* file, const IndexTree& spec) {
  IndexTree_FreeLists(file, spec);
  std::uint32_t* ids = nullptr;
  std::uint32_t* bits = nullptr;
  std::uint32_t capacity = 0;
  std::uint32_t found = 0;
  // The collecting can raise an error after it has allocated. The frame brings control back here,
  // where the arrays are freed before the same error is passed on.
  ErrorFrame frame;
  std::uint32_t count = 0;
  const ErrorCode code = frame.Run([&] {
    count =
        IndexTree_CollectFlagged(file, spec, IND_TEMP_1, &ids, &bits, 0, &capacity, 0, &found, 1);
  });
  if (code != 0 || count == 0) {
    Huge_Free(reinterpret_cast<void**>(&ids));
    Huge_Free(reinterpret_cast<void**>(&bits));
    if (code != 0) ErrorLongJmp(code);
    return 0;
  }
  Cursor cursor = LoadCursor(file, spec);
  // From here the list owns both arrays, and IndexTree_FreeLists releases them.
  cursor.marks = new MarkedList{count, capacity, ids, bits};
  StoreCursor(file, spec, cursor);
  return count;
}

// Walks the leaf chain and writes the flagged ids in index order from place start on, returning
// the end of the filled part. Arrays passed in are grown as needed, and a null ids pointer makes
// it allocate them. The found value is written only if the find id is met, so the caller must set
// it beforehand.
std::uint32_t IndexTree_CollectFlagged(FamilyFile* file, const IndexTree& spec, unsigned field,
                                       std::uint32_t** ids, std::uint32_t** bits,
                                       std::uint32_t start, std::uint32_t* capacity,
                                       std::uint32_t find, std::uint32_t* found, int with_aliases) {
  const std::uint32_t marked = Runtime(file)->mark_count;
  if (marked == 0) return 0;
  if (*ids == nullptr) {
    *capacity = start + marked + (with_aliases ? marked / 16 : 0);
    *ids = static_cast<std::uint32_t*>(
        Huge_Alloc(std::size_t{*capacity} * sizeof(std::uint32_t), kErrIndexListAlloc));
    if (with_aliases) {
      const std::size_t words = (*capacity + 31) / 32;
      *bits = static_cast<std::uint32_t*>(
          Huge_Alloc(words * sizeof(std::uint32_t), kErrIndexListAlloc));
      std::fill(*bits, *bits + words, 0u);
    }
  }
  Tree tree(file, spec);
  const std::uint32_t total = tree.Header(kHeaderEntries);
  // Nothing to walk, and the progress figure below divides by total.
  if (total == 0) return start;
  ProgressLevel progress(0, 100, kLabelCollecting);
  std::uint32_t out = start;
  std::uint32_t walked = 0;
  bool seen = false;
  std::uint32_t leaf = tree.Header(kHeaderFirstLeaf);
  for (std::uint32_t steps = 0; leaf != kNoNode; ++steps) {
    if (steps >= tree.Nodes()) tree.Damaged(leaf);
    NodeBuf node;
    // Works on a copy, so the entries do not depend on the pool page staying in place during the
    // calls made for each of them.
    tree.Load(leaf, &node);
    const std::uint32_t n = tree.LeafCount(node.data(), leaf);
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::uint32_t id = LeafId(node.data(), i);
      const int kind = LeafKind(node.data(), i);
      if ((kind != kEntryPrimary && !with_aliases) || !Ind_GetFlag(file, id, field)) continue;
      if (with_aliases && field == IND_TEMP_1 && !FoundUnderThisName(file, id, kind)) continue;
      // The first size is an estimate from the number of marks. One individual can give both a
      // primary and an alias entry, so more room may be needed.
      if (out >= *capacity) GrowLists(ids, bits, capacity, with_aliases);
      (*ids)[out] = id;
      if (with_aliases) PutBit(*bits, out, kind != kEntryPrimary);
      // An individual can appear twice, under its name and its alias. Only the first of the two
      // places is reported.
      if (id == find && !seen) {
        *found = out;
        seen = true;
      }
      ++out;
    }
    walked += n;
    // More entries than the header counts means a damaged chain, so the walk ends with an error
    // instead of going past 100 percent.
    if (walked > total) Error(kErrDbNotFound, 0);
    // Progress is counted in ten-thousandths: 500 of 2000 entries give 2500. The product is taken
    // in 64 bits, as it would pass 32 bits from 429497 entries on.
    WaitBox(static_cast<std::uint32_t>(std::uint64_t{walked} * 10000 / total), 10000, 0);
    leaf = Le_Get32(node.data(), kLeafNext);
  }
  return out;
}

// The position must be below the view's count; beyond it IndexTree_GetAt gives id 0, and the key
// would be built from that.
void IndexTree_KeyAt(FamilyFile* file, const IndexTree& spec, std::uint32_t position, int view,
                     IndexKey* key) {
  int kind = 0;
  const std::uint32_t id = IndexTree_GetAt(file, spec, position, view, &kind);
  IndexKey_Build(file, id, kind, key);
}

// Runs the checks in an order that matters. The tree walk fills the visit map, the free list may
// then claim only unvisited nodes, and the chain may follow only nodes the walk found to be
// leaves. A visitor receives the entries in chain order along the way.
bool IndexTree_Check(FamilyFile* file, const IndexTree& spec, IndexCheckReport* report,
                     IndexCheckVisitor* visitor) {
  Tree tree(file, spec);
  const std::uint32_t nodes = tree.Nodes();
  // The visit map takes one byte a node, however large the index.
  if (!report->Expect(nodes <= kIndexMaxNodes, 501)) return false;
  std::vector<std::uint8_t> visit;
  try {
    visit.assign(nodes, 0);
  } catch (const std::bad_alloc&) {
    if (report->show()) MsgBox_StringId(GlobalWnd(), kMsgCheckNoMemory, MB_OK | MB_TASKMODAL);
    return false;
  }
  TreeCheck walk(tree, report, &visit);
  walk.Run();

  std::uint32_t n = tree.Header(kHeaderFree);
  while (n != kNoNode) {
    if (!report->Expect(n < nodes, 505)) break;
    // A node already in the map is in use by the tree or was met before on this list. Stopping
    // also ends a free list that runs in a circle.
    if (!report->Expect(visit[n] == 0, 506)) break;
    visit[n] = TreeCheck::kFree;
    n = Le_Get32(tree.Read(n), 0);
  }
  // A node still at zero is neither in the tree nor free, so it is lost to the index.
  report->Expect(std::all_of(visit.begin(), visit.end(), [](std::uint8_t v) { return v != 0; }),
                 507);

  std::uint32_t leaf = tree.Header(kHeaderFirstLeaf);
  std::uint32_t previous_leaf = kNoNode;
  std::uint32_t ordinal = 0;
  IndexKey previous, key;
  bool have_previous = false;
  while (leaf != kNoNode) {
    if (!report->Expect(leaf < nodes, 508)) break;
    // Each leaf is marked again as chained when met, so a chain that returns to an earlier leaf
    // fails here and the loop ends.
    if (!report->Expect(visit[leaf] == TreeCheck::kLeaf, 509)) break;
    visit[leaf] = TreeCheck::kChained;
    NodeBuf node;
    tree.Load(leaf, &node);
    report->Expect(Le_Get32(node.data(), kLeafPrev) == previous_leaf, 510);
    const std::uint32_t entries =
        std::min<std::uint32_t>(Le_Get16(node.data(), kLeafCount), kLeafCapacity);
    for (std::uint32_t i = 0; i < entries; ++i) {
      if (!report->Expect(CheckKey(file, LeafId(node.data(), i), LeafKind(node.data(), i), &key),
                          511)) {
        continue;
      }
      // The previous key is carried across leaves, so this also finds disorder between the last
      // entry of one leaf and the first of the next.
      if (have_previous) report->Expect(tree.CompareKeys(&previous, &key) < 0, 511);
      if (visitor != nullptr) visitor->Entry(ordinal, &key);
      // Counts only entries that gave a key, so the visitor sees numbers without gaps even when
      // damaged entries were skipped.
      ++ordinal;
      previous = key;
      have_previous = true;
    }
    previous_leaf = leaf;
    leaf = Le_Get32(node.data(), kLeafNext);
  }
  report->Expect(previous_leaf == tree.Header(kHeaderLastLeaf), 516);
  if (visitor != nullptr) visitor->End(ordinal);

  const std::uint32_t entries = tree.Header(kHeaderEntries);
  report->Expect(walk.primary() + walk.alias() == entries, 502);
  // An individual has at most one primary and one alias entry, so neither total can be above the
  // number of records in use.
  report->Expect(Ind_InUseCount(file) >= walk.primary(), 503);
  report->Expect(Ind_InUseCount(file) >= walk.alias(), 504);
  return report->ok();
}
