#include "app/sources/src_tree.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/store/block.h"
#include "app/store/chain.h"
#include "app/store/family_file.h"
#include "app/store/page_pool.h"
#include "platform/le_bytes.h"

namespace {

using NodeBuf = std::array<unsigned char, kSrcNodeSize>;

// The store's page offsets are 32-bit: no node may lie past them.
constexpr std::uint32_t kSrcMaxNodes = 0xFFFFFFFFu / kSrcNodeSize;
// A bulk-built leaf is filled to three quarters, so that inserts split few leaves at first.
constexpr std::uint32_t kSrcBuildFill = kSrcLeafSlots * 3 / 4;

std::uint32_t Ref(const NodeBuf& leaf, std::uint32_t i) {
  return Le_Get32(leaf.data(), kSrcLeafRefs + 4 * i);
}
void SetRef(NodeBuf& leaf, std::uint32_t i, std::uint32_t ref) {
  Le_Put32(leaf.data(), kSrcLeafRefs + 4 * i, ref);
}
unsigned char* Entry(NodeBuf& branch, std::uint32_t i) {
  return branch.data() + kSrcBranchEntries + kSrcBranchEntrySize * i;
}
// Branch fields read from a node's bytes, wherever they lie (a copy, or the pool's page).
const unsigned char* Entry(const unsigned char* branch, std::uint32_t i) {
  return branch + kSrcBranchEntries + kSrcBranchEntrySize * i;
}
const unsigned char* Entry(const NodeBuf& branch, std::uint32_t i) {
  return Entry(branch.data(), i);
}
std::uint32_t Child(const unsigned char* branch, std::uint32_t i) {
  return Le_Get32(Entry(branch, i), kSrcEntryChild);
}
std::uint32_t Child(const NodeBuf& branch, std::uint32_t i) { return Child(branch.data(), i); }
std::uint32_t EntryCount(const unsigned char* branch, std::uint32_t i) {
  return Le_Get32(Entry(branch, i), kSrcEntryCount);
}
std::uint32_t EntryCount(const NodeBuf& branch, std::uint32_t i) {
  return EntryCount(branch.data(), i);
}

// A key in its stored form: 151 title units (zero after the terminator), then the record.
void PutKey(unsigned char* at, const MasterSourceKey& key) {
  std::size_t i = 0;
  for (; i < kSourceKeyTitleUnits && key.title[i] != 0; ++i) Le_Put16(at, 2 * i, key.title[i]);
  for (; i <= kSourceKeyTitleUnits; ++i) Le_Put16(at, 2 * i, 0);
  Le_Put32(at, 2 * (kSourceKeyTitleUnits + 1), key.record);
}
void GetKey(const unsigned char* at, MasterSourceKey* key) {
  for (std::size_t i = 0; i < kSourceKeyTitleUnits; ++i) key->title[i] = Le_Get16(at, 2 * i);
  key->title[kSourceKeyTitleUnits] = 0;  // a stored title may lack its terminator
  key->record = Le_Get32(at, 2 * (kSourceKeyTitleUnits + 1));
}
void EntryKey(const NodeBuf& branch, std::uint32_t i, MasterSourceKey* key) {
  GetKey(Entry(branch, i) + kSrcEntryKey, key);
}
void SetEntry(NodeBuf& branch, std::uint32_t i, std::uint32_t child, std::uint32_t count,
              const MasterSourceKey* key) {
  unsigned char* e = Entry(branch, i);
  Le_Put32(e, kSrcEntryChild, child);
  Le_Put32(e, kSrcEntryCount, count);
  if (key != nullptr) {
    PutKey(e + kSrcEntryKey, *key);
  } else {
    std::memset(e + kSrcEntryKey, 0, kSrcKeySize);
  }
}
void SetEntryCountKey(NodeBuf& branch, std::uint32_t i, std::uint32_t count,
                      const MasterSourceKey* key) {
  unsigned char* e = Entry(branch, i);
  Le_Put32(e, kSrcEntryCount, count);
  if (key != nullptr) PutKey(e + kSrcEntryKey, *key);
}
void RemoveEntry(NodeBuf& branch, std::uint32_t i, std::uint32_t n) {
  std::memmove(Entry(branch, i), Entry(branch, i + 1), kSrcBranchEntrySize * (n - i - 1));
  std::memset(Entry(branch, n - 1), 0, kSrcBranchEntrySize);
}
std::uint32_t SumOf(const NodeBuf& branch, std::uint32_t n) {
  std::uint32_t sum = 0;
  for (std::uint32_t i = 0; i < n; ++i) sum += EntryCount(branch, i);
  return sum;
}

// A key's title in the 8-bit form the key order compares: the low byte of each unit, as the
// master sources' own comparison narrows it.
void NarrowTitle(const char16_t* title, char* out) {
  std::size_t i = 0;
  for (; i < kSourceKeyTitleUnits && title[i] != 0; ++i) out[i] = char(title[i] & 0xFF);
  out[i] = 0;
}

// NarrowTitle over stored little-endian units: at most `units` of them, up to the first 0.
void NarrowStoredTitle(const unsigned char* bytes, std::uint32_t units, char* out) {
  std::uint32_t n = 0;
  for (; n < units; ++n) {
    const std::uint16_t unit = Le_Get16(bytes, 2 * n);
    if (unit == 0) break;
    out[n] = char(unit & 0xFF);
  }
  out[n] = 0;
}

// A branch entry's key as a search compares it: the title narrowed straight from its stored
// units, and the record.
std::uint32_t EntryNarrowKey(const unsigned char* branch, std::uint32_t i, char* title) {
  const unsigned char* at = Entry(branch, i) + kSrcEntryKey;
  NarrowStoredTitle(at, kSourceKeyTitleUnits, title);
  return Le_Get32(at, 2 * (kSourceKeyTitleUnits + 1));
}

// A searched key, narrowed once.
struct Probe {
  explicit Probe(const MasterSourceKey& key) : record(key.record) { NarrowTitle(key.title, title); }
  char title[kSourceKeyTitleUnits + 1];
  std::uint32_t record;
};

// What one level of an insert tells the level above.
struct Summary {
  std::uint32_t count = 0;
  bool key_changed = false;
  MasterSourceKey last{};
  bool split = false;
  std::uint32_t right = kSrcNoNode;
  std::uint32_t right_count = 0;
  MasterSourceKey right_last{};
};

// Outcomes of one level of a delete, in the order they are chosen.
enum Outcome { kMergedLeft, kMergedRight, kRemoved, kLastChanged, kCountOnly };
struct Removal {
  bool found = false;
  Outcome outcome = kCountOnly;
  std::uint32_t count = 0;
  MasterSourceKey last{};
};

// One operation on one file's list: its header in GENERAL.DB and its nodes in the page pool.
// Nodes are worked on in copies: reading a key may take the frame a node's page was in.
class Tree {
 public:
  explicit Tree(FamilyFile* file) : file_(file), header_(DB_Image(file) + kGdSourceTreeHeader) {}

  std::uint32_t H(std::uint32_t field) const { return Le_Get32(header_, field); }
  void SetH(std::uint32_t field, std::uint32_t value) { Le_Put32(header_, field, value); }
  std::uint32_t Nodes() const { return H(kSrcHeaderNodes); }

  [[noreturn]] void Damaged(std::uint32_t n) const { DB_BadRecord(file_, n, kPageSourceIndex); }

  std::uint32_t Depth() const {
    const std::uint32_t depth = H(kSrcHeaderDepth);
    if (depth < kSrcMinDepth || depth > kSrcMaxDepth) Damaged(depth);
    return depth;
  }

  unsigned char* Page(std::uint32_t n, int dirty) const {
    if (n >= Nodes()) Damaged(n);
    unsigned char* page =
        Cache_GetPageData(file_, (n / kSrcNodesPerPage) * kPageSize, kPageSourceIndex, dirty);
    return page + (n % kSrcNodesPerPage) * kSrcNodeSize;
  }
  void Load(std::uint32_t n, NodeBuf* node) const {
    std::memcpy(node->data(), Page(n, 0), kSrcNodeSize);
  }
  void Store(std::uint32_t n, const NodeBuf& node) const {
    std::memcpy(Page(n, 1), node.data(), kSrcNodeSize);
  }
  void PutWord(std::uint32_t n, std::uint32_t offset, std::uint32_t value) const {
    Le_Put32(Page(n, 1), offset, value);
  }

  // Counts from a node are bounded before they index its slots.
  std::uint32_t LeafCount(const unsigned char* leaf, std::uint32_t n) const {
    const std::uint32_t count = Le_Get16(leaf, kSrcLeafCount);
    if (count > kSrcLeafMax) Damaged(n);
    return count;
  }
  std::uint32_t LeafCount(const NodeBuf& leaf, std::uint32_t n) const {
    return LeafCount(leaf.data(), n);
  }
  std::uint32_t BranchCount(const unsigned char* branch, std::uint32_t n) const {
    const std::uint32_t count = Le_Get16(branch, kSrcBranchCount);
    if (count == 0 || count > kSrcBranchMax) Damaged(n);
    return count;
  }
  std::uint32_t BranchCount(const NodeBuf& branch, std::uint32_t n) const {
    return BranchCount(branch.data(), n);
  }
  std::uint32_t LeafCountOf(std::uint32_t n) const {
    NodeBuf leaf;
    Load(n, &leaf);
    return LeafCount(leaf, n);
  }

  std::uint32_t AllocNode() {
    const std::uint32_t free = H(kSrcHeaderFree);
    std::uint32_t n;
    if (free == kSrcNoNode) {
      n = Nodes();
      if (n >= kSrcMaxNodes) Damaged(n);
      SetH(kSrcHeaderNodes, n + 1);
      // A node past the end of the stream comes zero-filled; one inside it may hold old bytes,
      // and the callers set every field they rely on.
    } else {
      n = free;
      const std::uint32_t next = Le_Get32(Page(n, 0), 0);
      if (next != kSrcNoNode && next >= Nodes()) Damaged(next);
      SetH(kSrcHeaderFree, next);
      std::memset(Page(n, 1), 0, kSrcNodeSize);
    }
    return n;
  }
  void FreeNode(std::uint32_t n) {
    PutWord(n, 0, H(kSrcHeaderFree));
    SetH(kSrcHeaderFree, n);
  }

  void KeyOf(std::uint32_t ref, MasterSourceKey* key) const { MasterSource_Key(file_, ref, key); }
  int Compare(const MasterSourceKey& a, const MasterSourceKey& b) const {
    return MasterSource_CompareKeys(file_, a, b);
  }
  // MasterSource_CompareKeys with the searched key narrowed once for a whole search, against
  // an entry's narrowed title and record.
  int CompareProbe(const Probe& probe, const char* title, std::uint32_t record) const {
    const int titles = MasterSource_CompareTitles(file_, probe.title, title);
    if (titles != 0 || probe.record == 0 || record == 0) return titles;
    return probe.record < record ? -1 : probe.record > record ? 1 : 0;
  }
  // The narrowed title of a source's key (MasterSource_Key) into the caller's buffer, read with
  // as few page fetches as the store allows: a search reads the titles of several records
  // scattered over AUX.DB, and those reads are most of its cost. The record is fetched once
  // and its type checked there; the title is the first part of the field chain, so only the
  // bytes a key holds of it are read, not the source's other texts after it; nothing is
  // allocated.
  static_assert(kFieldTable[SRC_TITLE].part == 0);
  void NarrowTitleOf(std::uint32_t source, char* out) const {
    if (source == 0) Damaged(source);
    const unsigned char* record = Block_Get(file_, source, 0);
    if (Le_Get8(record, kBlockType) != AUX_SRC) Damaged(source);
    const std::uint32_t chain = Le_Get32(record, kSrcFields);
    std::uint32_t units = 0;
    unsigned char bytes[2 * kSourceKeyTitleUnits];
    if (chain != 0) {
      units = std::min<std::uint32_t>(Chain_GetLength(file_, chain) / 2, kSourceKeyTitleUnits);
      if (units != 0) Chain_Read(file_, chain, bytes, 0, 2 * units);
    }
    NarrowStoredTitle(bytes, units, out);
  }

  // The first slot whose key is not smaller than the probe's; *found when that slot's key is
  // equal. refs: the leaf's record numbers as stored (kSrcLeafRefs on).
  std::uint32_t LeafSearch(const unsigned char* refs, std::uint32_t count, const Probe& probe,
                           bool* found) const {
    *found = false;
    if (count == 0) return 0;
    std::uint32_t low = 0, high = count - 1;
    for (;;) {
      const std::uint32_t mid = (low + high) / 2;
      const std::uint32_t record = Le_Get32(refs, 4 * mid);
      char title[kSourceKeyTitleUnits + 1];
      NarrowTitleOf(record, title);
      const int c = CompareProbe(probe, title, record);
      if (c == 0) {
        *found = true;
        return mid;
      }
      if (c < 0) {
        if (mid == low) return mid;
        high = mid - 1;
      } else {
        if (mid == high) return mid + 1;
        low = mid + 1;
      }
    }
  }
  // The entry whose subtree holds the probe's key: with at most two entries, the second takes
  // every key above the first's.
  static_assert(kSrcBranchMax == 2);
  std::uint32_t BranchSearch(const unsigned char* branch, std::uint32_t count,
                             const Probe& probe) const {
    if (count <= 1) return 0;
    char title[kSourceKeyTitleUnits + 1];
    const std::uint32_t record = EntryNarrowKey(branch, 0, title);
    return CompareProbe(probe, title, record) > 0 ? 1 : 0;
  }

  // Takes a leaf out of the chain; the header's ends follow.
  void Unlink(const NodeBuf& leaf) {
    const std::uint32_t prev = Le_Get32(leaf.data(), kSrcLeafPrev);
    const std::uint32_t next = Le_Get32(leaf.data(), kSrcLeafNext);
    if (prev == kSrcNoNode) {
      SetH(kSrcHeaderFirstLeaf, next);
    } else {
      PutWord(prev, kSrcLeafNext, next);
    }
    if (next == kSrcNoNode) {
      SetH(kSrcHeaderLastLeaf, prev);
    } else {
      PutWord(next, kSrcLeafPrev, prev);
    }
  }

  void InsertLeaf(std::uint32_t leaf, const MasterSourceKey& key, Summary* out);
  void InsertNode(std::uint32_t node, std::uint32_t level, std::uint32_t depth,
                  const MasterSourceKey& key, Summary* out);
  void RemoveLeaf(std::uint32_t leaf, std::uint32_t left, std::uint32_t right,
                  const MasterSourceKey& key, Removal* out);
  void RemoveNode(std::uint32_t node, std::uint32_t level, std::uint32_t depth, std::uint32_t left,
                  std::uint32_t right, const MasterSourceKey& key, Removal* out);

 private:
  FamilyFile* file_;
  unsigned char* header_;
};

void Tree::InsertLeaf(std::uint32_t leaf, const MasterSourceKey& key, Summary* out) {
  NodeBuf b;
  Load(leaf, &b);
  std::uint32_t count = LeafCount(b, leaf);
  bool found = false;
  const std::uint32_t at = LeafSearch(b.data() + kSrcLeafRefs, count, Probe(key), &found);
  std::memmove(b.data() + kSrcLeafRefs + 4 * (at + 1), b.data() + kSrcLeafRefs + 4 * at,
               4 * (count - at));
  SetRef(b, at, key.record);
  ++count;
  SetH(kSrcHeaderEntries, H(kSrcHeaderEntries) + 1);
  if (count < kSrcLeafSlots) {
    Le_Put16(b.data(), kSrcLeafCount, std::uint16_t(count));
    Store(leaf, b);
    out->count = count;
    if (at == count - 1) {
      out->key_changed = true;
      out->last = key;
    }
    return;
  }
  // Full: the upper half goes to a new leaf linked in after this one.
  const std::uint32_t right = AllocNode();
  const std::uint32_t old_next = Le_Get32(b.data(), kSrcLeafNext);
  NodeBuf r{};
  Le_Put32(r.data(), kSrcLeafNext, old_next);
  Le_Put32(r.data(), kSrcLeafPrev, leaf);
  Le_Put32(r.data(), kSrcLeafParent, Le_Get32(b.data(), kSrcLeafParent));
  const std::uint32_t moved = count - kSrcLeafSplitAt;
  std::memcpy(r.data() + kSrcLeafRefs, b.data() + kSrcLeafRefs + 4 * kSrcLeafSplitAt, 4 * moved);
  std::memset(b.data() + kSrcLeafRefs + 4 * kSrcLeafSplitAt, 0, 4 * moved);
  Le_Put16(r.data(), kSrcLeafCount, std::uint16_t(moved));
  Le_Put16(b.data(), kSrcLeafCount, std::uint16_t(kSrcLeafSplitAt));
  Le_Put32(b.data(), kSrcLeafNext, right);
  Store(right, r);
  Store(leaf, b);
  if (old_next == kSrcNoNode) {
    SetH(kSrcHeaderLastLeaf, right);
  } else {
    PutWord(old_next, kSrcLeafPrev, right);
  }
  out->split = true;
  out->count = kSrcLeafSplitAt;
  KeyOf(Ref(b, kSrcLeafSplitAt - 1), &out->last);
  out->right = right;
  out->right_count = moved;
  KeyOf(Ref(r, moved - 1), &out->right_last);
}

void Tree::InsertNode(std::uint32_t node, std::uint32_t level, std::uint32_t depth,
                      const MasterSourceKey& key, Summary* out) {
  if (level == depth) return InsertLeaf(node, key, out);
  NodeBuf b;
  Load(node, &b);
  std::uint32_t n = BranchCount(b, node);
  const std::uint32_t i = BranchSearch(b.data(), n, Probe(key));
  Summary sub;
  InsertNode(Child(b, i), level + 1, depth, key, &sub);
  SetEntryCountKey(b, i, sub.count, sub.key_changed || sub.split ? &sub.last : nullptr);
  bool last_changed = sub.key_changed && i == n - 1;
  if (sub.split) {
    std::memmove(Entry(b, i + 2), Entry(b, i + 1), kSrcBranchEntrySize * (n - i - 1));
    SetEntry(b, i + 1, sub.right, sub.right_count, &sub.right_last);
    ++n;
    last_changed = i + 1 == n - 1;
  }
  if (n < kSrcBranchSlots) {
    Le_Put16(b.data(), kSrcBranchCount, std::uint16_t(n));
    Store(node, b);
    out->count = SumOf(b, n);
    if (last_changed) {
      out->key_changed = true;
      EntryKey(b, n - 1, &out->last);
    }
    return;
  }
  // Three entries: the third goes alone to a new branch.
  const std::uint32_t right = AllocNode();
  NodeBuf r{};
  Le_Put32(r.data(), kSrcBranchParent, Le_Get32(b.data(), kSrcBranchParent));
  std::memcpy(Entry(r, 0), Entry(b, 2), kSrcBranchEntrySize);
  std::memset(Entry(b, 2), 0, kSrcBranchEntrySize);
  Le_Put16(r.data(), kSrcBranchCount, 1);
  Le_Put16(b.data(), kSrcBranchCount, 2);
  Store(right, r);
  Store(node, b);
  out->split = true;
  out->count = SumOf(b, 2);
  EntryKey(b, 1, &out->last);
  out->right = right;
  out->right_count = EntryCount(r, 0);
  EntryKey(r, 0, &out->right_last);
}

void Tree::RemoveLeaf(std::uint32_t leaf, std::uint32_t left, std::uint32_t right,
                      const MasterSourceKey& key, Removal* out) {
  NodeBuf b;
  Load(leaf, &b);
  std::uint32_t count = LeafCount(b, leaf);
  bool found = false;
  const std::uint32_t at = LeafSearch(b.data() + kSrcLeafRefs, count, Probe(key), &found);
  // A key equal by title alone (record 0) names no entry to remove.
  if (!found || Ref(b, at) != key.record) return;
  out->found = true;
  std::memmove(b.data() + kSrcLeafRefs + 4 * at, b.data() + kSrcLeafRefs + 4 * (at + 1),
               4 * (count - at - 1));
  --count;
  SetRef(b, count, 0);
  Le_Put16(b.data(), kSrcLeafCount, std::uint16_t(count));
  SetH(kSrcHeaderEntries, H(kSrcHeaderEntries) - 1);

  if (left != kSrcNoNode) {
    NodeBuf l;
    Load(left, &l);
    const std::uint32_t lc = LeafCount(l, left);
    if (count + lc < kSrcLeafSlots) {
      std::memcpy(l.data() + kSrcLeafRefs + 4 * lc, b.data() + kSrcLeafRefs, 4 * count);
      Le_Put16(l.data(), kSrcLeafCount, std::uint16_t(lc + count));
      Store(left, l);
      Unlink(b);
      FreeNode(leaf);
      out->outcome = kMergedLeft;
      out->count = lc + count;
      KeyOf(Ref(l, lc + count - 1), &out->last);
      return;
    }
  }
  if (right != kSrcNoNode) {
    NodeBuf r;
    Load(right, &r);
    const std::uint32_t rc = LeafCount(r, right);
    if (count + rc < kSrcLeafSlots) {
      std::memcpy(b.data() + kSrcLeafRefs + 4 * count, r.data() + kSrcLeafRefs, 4 * rc);
      count += rc;
      Le_Put16(b.data(), kSrcLeafCount, std::uint16_t(count));
      Store(leaf, b);
      Unlink(r);
      FreeNode(right);
      out->outcome = kMergedRight;
      out->count = count;
      KeyOf(Ref(b, count - 1), &out->last);
      return;
    }
  }
  if (count == 0 && H(kSrcHeaderEntries) != 0) {
    Unlink(b);
    FreeNode(leaf);
    out->outcome = kRemoved;
    return;
  }
  Store(leaf, b);
  out->count = count;
  if (count != 0 && at == count) {
    out->outcome = kLastChanged;
    KeyOf(Ref(b, count - 1), &out->last);
  } else {
    out->outcome = kCountOnly;
  }
}

void Tree::RemoveNode(std::uint32_t node, std::uint32_t level, std::uint32_t depth,
                      std::uint32_t left, std::uint32_t right, const MasterSourceKey& key,
                      Removal* out) {
  if (level == depth) return RemoveLeaf(node, left, right, key, out);
  NodeBuf b;
  Load(node, &b);
  std::uint32_t n = BranchCount(b, node);
  const std::uint32_t i = BranchSearch(b.data(), n, Probe(key));
  const std::uint32_t child_left = i > 0 ? Child(b, i - 1) : kSrcNoNode;
  const std::uint32_t child_right = i + 1 < n ? Child(b, i + 1) : kSrcNoNode;
  Removal sub;
  RemoveNode(Child(b, i), level + 1, depth, child_left, child_right, key, &sub);
  if (!sub.found) return;
  out->found = true;
  switch (sub.outcome) {
    case kMergedLeft:
      SetEntryCountKey(b, i - 1, sub.count, &sub.last);
      RemoveEntry(b, i, n--);
      break;
    case kMergedRight:
      SetEntryCountKey(b, i, sub.count, &sub.last);
      RemoveEntry(b, i + 1, n--);
      break;
    case kRemoved:
      RemoveEntry(b, i, n--);
      break;
    case kLastChanged:
      SetEntryCountKey(b, i, sub.count, &sub.last);
      break;
    case kCountOnly:
      SetEntryCountKey(b, i, sub.count, nullptr);
      break;
  }
  Le_Put16(b.data(), kSrcBranchCount, std::uint16_t(n));

  if (left != kSrcNoNode) {
    NodeBuf l;
    Load(left, &l);
    const std::uint32_t ln = BranchCount(l, left);
    if (n + ln < kSrcBranchSlots) {
      std::memcpy(Entry(l, ln), Entry(b, 0), kSrcBranchEntrySize * n);
      Le_Put16(l.data(), kSrcBranchCount, std::uint16_t(ln + n));
      Store(left, l);
      FreeNode(node);
      out->outcome = kMergedLeft;
      out->count = SumOf(l, ln + n);
      EntryKey(l, ln + n - 1, &out->last);
      return;
    }
  }
  if (right != kSrcNoNode) {
    NodeBuf r;
    Load(right, &r);
    const std::uint32_t rn = BranchCount(r, right);
    if (n + rn < kSrcBranchSlots) {
      std::memcpy(Entry(b, n), Entry(r, 0), kSrcBranchEntrySize * rn);
      n += rn;
      Le_Put16(b.data(), kSrcBranchCount, std::uint16_t(n));
      Store(node, b);
      FreeNode(right);
      out->outcome = kMergedRight;
      out->count = SumOf(b, n);
      EntryKey(b, n - 1, &out->last);
      return;
    }
  }
  // The root has no siblings and is never freed: only a damaged tree can empty it, and the next
  // operation then finds the damage.
  if (n == 0 && level > 1) {
    FreeNode(node);
    out->outcome = kRemoved;
    return;
  }
  Store(node, b);
  out->outcome = kLastChanged;
  out->count = SumOf(b, n);
  if (n != 0) EntryKey(b, n - 1, &out->last);
}

void WriteResetCursor(FamilyFile* file) {
  unsigned char* cursor = DB_Image(file) + kGdSourceTreeCursor;
  Le_Put32(cursor, 0, kSrcNoNode);
  Le_Put32(cursor, 4, kSrcNoNode);
  Le_Put16(cursor, 8, 0xFFFF);
}

std::int64_t Abs(std::int64_t v) { return v < 0 ? -v : v; }

}  // namespace

void SrcTree_Init(FamilyFile* file) {
  Tree t(file);
  t.SetH(kSrcHeaderNodes, 0);
  t.SetH(kSrcHeaderFree, kSrcNoNode);
  t.SetH(kSrcHeaderEntries, 0);
  t.SetH(kSrcHeaderDepth, kSrcMinDepth);
  const std::uint32_t root = t.AllocNode();
  const std::uint32_t leaf = t.AllocNode();
  NodeBuf r{};
  Le_Put32(r.data(), kSrcBranchParent, kSrcNoNode);
  SetEntry(r, 0, leaf, 0, nullptr);  // a branch's last key is never compared
  Le_Put16(r.data(), kSrcBranchCount, 1);
  NodeBuf l{};
  Le_Put32(l.data(), kSrcLeafNext, kSrcNoNode);
  Le_Put32(l.data(), kSrcLeafPrev, kSrcNoNode);
  Le_Put32(l.data(), kSrcLeafParent, root);
  t.Store(root, r);
  t.Store(leaf, l);
  t.SetH(kSrcHeaderRoot, root);
  t.SetH(kSrcHeaderFirstLeaf, leaf);
  t.SetH(kSrcHeaderLastLeaf, leaf);
  WriteResetCursor(file);
}

void SrcTree_Build(FamilyFile* file) {
  // The records first, page by page, and only then their titles: reading a title may take the
  // frame of the page being walked.
  std::vector<std::uint32_t> sources;
  const std::uint32_t blocks = Block_GetCount(file);
  for (std::uint32_t page = 0; page < blocks; page += kBlocksPerPage) {
    const std::uint32_t first = std::max<std::uint32_t>(page, 1);
    const unsigned char* block = Block_Get(file, first, 0);
    const std::uint32_t end = std::min(page + kBlocksPerPage, blocks);
    for (std::uint32_t n = first; n < end; ++n, block += kBlockSize) {
      if (block[kBlockType] == AUX_SRC && Le_Get32(block, kSrcDeleted) == 0) sources.push_back(n);
    }
  }
  SrcTree_Init(file);
  if (sources.empty()) return;
  std::vector<MasterSourceKey> keys(sources.size());
  for (std::size_t i = 0; i < sources.size(); ++i) MasterSource_Key(file, sources[i], &keys[i]);
  std::sort(keys.begin(), keys.end(), [file](const MasterSourceKey& a, const MasterSourceKey& b) {
    return MasterSource_CompareKeys(file, a, b) < 0;
  });

  // The nodes are laid down afresh, leaves first, then each level of branches over the one
  // below, two entries to a branch.
  Tree t(file);
  t.SetH(kSrcHeaderNodes, 0);
  t.SetH(kSrcHeaderFree, kSrcNoNode);
  struct Item {
    std::uint32_t node;
    std::uint32_t count;
    std::size_t last;  // index in keys of the last entry below
  };
  std::vector<Item> level;
  const std::size_t total = keys.size();
  const std::size_t leaves = (total + kSrcBuildFill - 1) / kSrcBuildFill;
  std::size_t next = 0;
  std::uint32_t prev = kSrcNoNode;
  for (std::size_t k = 0; k < leaves; ++k) {
    const std::size_t take = total / leaves + (k < total % leaves ? 1 : 0);
    const std::uint32_t leaf = t.AllocNode();
    NodeBuf l{};
    Le_Put32(l.data(), kSrcLeafNext, kSrcNoNode);
    Le_Put32(l.data(), kSrcLeafPrev, prev);
    Le_Put32(l.data(), kSrcLeafParent, kSrcNoNode);
    for (std::size_t j = 0; j < take; ++j) SetRef(l, std::uint32_t(j), keys[next + j].record);
    Le_Put16(l.data(), kSrcLeafCount, std::uint16_t(take));
    t.Store(leaf, l);
    if (prev != kSrcNoNode) t.PutWord(prev, kSrcLeafNext, leaf);
    next += take;
    level.push_back({leaf, std::uint32_t(take), next - 1});
    prev = leaf;
  }
  t.SetH(kSrcHeaderFirstLeaf, level.front().node);
  t.SetH(kSrcHeaderLastLeaf, level.back().node);
  std::uint32_t depth = 1;
  bool over_leaves = true;
  do {
    std::vector<Item> above;
    for (std::size_t k = 0; k < level.size(); k += 2) {
      const std::uint32_t branch = t.AllocNode();
      NodeBuf b{};
      Le_Put32(b.data(), kSrcBranchParent, kSrcNoNode);
      const std::uint32_t n = k + 1 < level.size() ? 2 : 1;
      std::uint32_t sum = 0;
      for (std::uint32_t j = 0; j < n; ++j) {
        const Item& c = level[k + j];
        SetEntry(b, j, c.node, c.count, &keys[c.last]);
        sum += c.count;
        t.PutWord(c.node, over_leaves ? kSrcLeafParent : kSrcBranchParent, branch);
      }
      Le_Put16(b.data(), kSrcBranchCount, std::uint16_t(n));
      t.Store(branch, b);
      above.push_back({branch, sum, level[k + n - 1].last});
    }
    level.swap(above);
    over_leaves = false;
    ++depth;
  } while (level.size() > 1);
  t.SetH(kSrcHeaderRoot, level.front().node);
  t.SetH(kSrcHeaderEntries, std::uint32_t(total));
  t.SetH(kSrcHeaderDepth, depth);
}

std::uint64_t SrcTree_StoreSize(FamilyFile* file) {
  return std::uint64_t(Le_Get32(DB_Image(file) + kGdSourceTreeHeader, kSrcHeaderNodes)) *
         kSrcNodeSize;
}

SrcTree::SrcTree(FamilyFile* file) : file_(file) {
  if (Le_Get32(DB_Image(file) + kGdSourceTreeHeader, kSrcHeaderDepth) == 0) {
    SrcTree_Build(file);
    built_ = true;
  }
}

std::unique_ptr<SrcTree> SrcTree_Open(FamilyFile* file) { return std::make_unique<SrcTree>(file); }

std::uint32_t SrcTree::Count() { return Tree(file_).H(kSrcHeaderEntries); }

std::int32_t SrcTree::Find(const MasterSourceKey& key, bool insertion) {
  Tree t(file_);
  const std::uint32_t depth = t.Depth();
  const Probe probe(key);
  std::uint32_t node = t.H(kSrcHeaderRoot);
  std::uint32_t position = 0;
  // A branch step compares with a key inside the node and fetches no other page: the node is
  // read where it lies in the pool instead of being copied first.
  for (std::uint32_t level = 1; level < depth; ++level) {
    const unsigned char* b = t.Page(node, 0);
    const std::uint32_t n = t.BranchCount(b, node);
    const std::uint32_t i = t.BranchSearch(b, n, probe);
    for (std::uint32_t j = 0; j < i; ++j) position += EntryCount(b, j);
    node = Child(b, i);
  }
  // The leaf's search reads records, which may fetch pages and push the leaf's page out of the
  // pool: its record numbers are copied first.
  const unsigned char* leaf = t.Page(node, 0);
  const std::uint32_t count = t.LeafCount(leaf, node);
  unsigned char refs[4 * kSrcLeafSlots];
  std::memcpy(refs, leaf + kSrcLeafRefs, 4 * std::size_t(count));
  bool found = false;
  const std::uint32_t at = t.LeafSearch(refs, count, probe, &found);
  position += at;
  // The cursor stays only on a slot that holds an entry: an insert position past a leaf's last
  // entry is the next leaf's first.
  if (at < count) {
    cursor_position_ = position;
    cursor_leaf_ = node;
    cursor_index_ = at;
  } else {
    cursor_position_ = kSrcNoNode;
  }
  if (found || insertion) return std::int32_t(position);
  return -1;
}

std::uint32_t SrcTree::At(std::uint32_t p) {
  Tree t(file_);
  const std::uint32_t count = t.H(kSrcHeaderEntries);
  if (p >= count) return 0;
  std::int64_t d = kSrcWalkLimit;
  std::uint32_t leaf = cursor_leaf_;
  std::int64_t index = cursor_index_;
  if (cursor_position_ != kSrcNoNode && Abs(std::int64_t(p) - cursor_position_) < kSrcWalkLimit) {
    d = std::int64_t(p) - cursor_position_;
  }
  if (p < Abs(d)) {
    d = p;
    leaf = t.H(kSrcHeaderFirstLeaf);
    index = 0;
  }
  if (Abs(std::int64_t(count) - 1 - p) < Abs(d)) {
    const std::int64_t from_end = std::int64_t(p) - (std::int64_t(count) - 1);
    if (Abs(from_end) < kSrcWalkLimit) {
      d = from_end;
      leaf = t.H(kSrcHeaderLastLeaf);
      index = std::int64_t(t.LeafCountOf(leaf)) - 1;
    }
  }
  NodeBuf b;
  if (Abs(d) >= kSrcWalkLimit) {
    const std::uint32_t depth = t.Depth();
    std::uint32_t node = t.H(kSrcHeaderRoot);
    std::uint32_t rest = p;
    for (std::uint32_t level = 1; level < depth; ++level) {
      t.Load(node, &b);
      const std::uint32_t n = t.BranchCount(b, node);
      std::uint32_t j = 0;
      while (j < n && rest >= EntryCount(b, j)) rest -= EntryCount(b, j++);
      if (j == n) t.Damaged(node);
      node = Child(b, j);
    }
    leaf = node;
    index = rest;
    d = 0;
  }
  // Along the leaf chain; a chain that runs longer than the store has nodes is damaged.
  for (std::uint32_t steps = 0; d != 0; ++steps) {
    if (steps > t.Nodes()) t.Damaged(leaf);
    t.Load(leaf, &b);
    const std::int64_t lc = t.LeafCount(b, leaf);
    if (d > 0) {
      if (index + d >= lc) {
        d -= lc - index;
        leaf = Le_Get32(b.data(), kSrcLeafNext);
        index = 0;
      } else {
        index += d;
        d = 0;
      }
    } else if (index < -d) {
      d += index + 1;
      leaf = Le_Get32(b.data(), kSrcLeafPrev);
      index = std::int64_t(t.LeafCountOf(leaf)) - 1;
    } else {
      index += d;
      d = 0;
    }
  }
  t.Load(leaf, &b);
  if (index < 0 || index >= std::int64_t(t.LeafCount(b, leaf))) t.Damaged(leaf);
  cursor_position_ = p;
  cursor_leaf_ = leaf;
  cursor_index_ = std::uint32_t(index);
  return Ref(b, cursor_index_);
}

void SrcTree::Insert(const MasterSourceKey& key) {
  // A list built from the records by this handle holds every source already, the one its
  // caller has just made among them.
  if (built_) {
    const std::int32_t at = Find(key, true);
    if (at >= 0 && std::uint32_t(at) < Count() && At(std::uint32_t(at)) == key.record) {
      cursor_position_ = kSrcNoNode;
      return;
    }
  }
  Tree t(file_);
  const std::uint32_t depth = t.Depth();
  const std::uint32_t root = t.H(kSrcHeaderRoot);
  Summary s;
  t.InsertNode(root, 1, depth, key, &s);
  cursor_position_ = kSrcNoNode;
  if (!s.split) return;
  if (depth == kSrcMaxDepth) t.Damaged(depth);
  const std::uint32_t top = t.AllocNode();
  NodeBuf r{};
  Le_Put32(r.data(), kSrcBranchParent, kSrcNoNode);
  SetEntry(r, 0, root, s.count, &s.last);
  SetEntry(r, 1, s.right, s.right_count, &s.right_last);
  Le_Put16(r.data(), kSrcBranchCount, 2);
  t.Store(top, r);
  t.PutWord(root, kSrcBranchParent, top);
  t.PutWord(s.right, kSrcBranchParent, top);
  t.SetH(kSrcHeaderRoot, top);
  t.SetH(kSrcHeaderDepth, depth + 1);
}

bool SrcTree::Delete(const MasterSourceKey& key) {
  Tree t(file_);
  std::uint32_t depth = t.Depth();
  std::uint32_t root = t.H(kSrcHeaderRoot);
  Removal r;
  t.RemoveNode(root, 1, depth, kSrcNoNode, kSrcNoNode, key, &r);
  cursor_position_ = kSrcNoNode;
  if (!r.found) return false;
  // A root left with one entry gives way to its child, as often as that holds, so that a root
  // at depth 3 or more always has two entries.
  NodeBuf b;
  while (depth > kSrcMinDepth) {
    t.Load(root, &b);
    if (t.BranchCount(b, root) != 1) break;
    const std::uint32_t child = Child(b, 0);
    t.FreeNode(root);
    t.PutWord(child, kSrcBranchParent, kSrcNoNode);
    root = child;
    --depth;
  }
  t.SetH(kSrcHeaderRoot, root);
  t.SetH(kSrcHeaderDepth, depth);
  return true;
}

int SrcTree_Check(FamilyFile* file) {
  Tree t(file);
  const std::uint32_t depth = t.Depth();
  const std::uint32_t nodes = t.Nodes();
  std::vector<char> seen(nodes, 0);
  std::vector<std::uint32_t> leaves;
  int broken = 0;
  auto fail = [&broken](int rule) {
    if (broken == 0) broken = rule;
  };
  // Walks a subtree: its entry count, and the key of its last entry in *last.
  struct Walker {
    Tree& t;
    std::uint32_t depth;
    std::vector<char>& seen;
    std::vector<std::uint32_t>& leaves;
    int& broken;
    void Fail(int rule) {
      if (broken == 0) broken = rule;
    }
    std::uint32_t Walk(std::uint32_t node, std::uint32_t level, MasterSourceKey* last) {
      if (node >= seen.size() || seen[node]) {
        Fail(5);
        return 0;
      }
      seen[node] = 1;
      NodeBuf b;
      t.Load(node, &b);
      if (level == depth) {
        leaves.push_back(node);
        const std::uint32_t count = t.LeafCount(b, node);
        if (count != 0) {
          t.KeyOf(Ref(b, count - 1), last);
        } else {
          last->title[0] = 0;
          last->record = 0;
        }
        return count;
      }
      const std::uint32_t n = t.BranchCount(b, node);
      std::uint32_t sum = 0;
      for (std::uint32_t i = 0; i < n; ++i) {
        MasterSourceKey below;
        const std::uint32_t count = Walk(Child(b, i), level + 1, &below);
        if (count != EntryCount(b, i)) Fail(2);
        MasterSourceKey stored;
        EntryKey(b, i, &stored);
        if (count != 0 && t.Compare(stored, below) != 0) Fail(2);
        if (i + 1 == n) *last = below;
        sum += count;
      }
      return sum;
    }
  } walker{t, depth, seen, leaves, broken};
  MasterSourceKey last;
  const std::uint32_t root = t.H(kSrcHeaderRoot);
  const std::uint32_t total = walker.Walk(root, 1, &last);
  if (total != t.H(kSrcHeaderEntries)) fail(6);
  if (depth >= 3) {
    NodeBuf b;
    t.Load(root, &b);
    if (t.BranchCount(b, root) != 2) fail(3);
  }
  // The leaf chain and the order of the entries along it.
  std::uint32_t leaf = t.H(kSrcHeaderFirstLeaf), prev = kSrcNoNode;
  MasterSourceKey before{};
  bool any = false;
  for (std::size_t k = 0; k < leaves.size(); ++k) {
    if (leaf != leaves[k]) {
      fail(4);
      break;
    }
    NodeBuf b;
    t.Load(leaf, &b);
    if (Le_Get32(b.data(), kSrcLeafPrev) != prev) fail(4);
    const std::uint32_t count = t.LeafCount(b, leaf);
    if (count == 0 && leaves.size() > 1) fail(1);
    for (std::uint32_t i = 0; i < count; ++i) {
      MasterSourceKey key;
      t.KeyOf(Ref(b, i), &key);
      if (any && t.Compare(before, key) >= 0) fail(1);
      before = key;
      any = true;
    }
    prev = leaf;
    leaf = Le_Get32(b.data(), kSrcLeafNext);
  }
  if (leaf != kSrcNoNode || t.H(kSrcHeaderLastLeaf) != prev) fail(4);
  // Every node once: in the tree or on the free list.
  for (std::uint32_t n = t.H(kSrcHeaderFree); n != kSrcNoNode;) {
    if (n >= nodes || seen[n]) {
      fail(5);
      break;
    }
    seen[n] = 1;
    n = Le_Get32(t.Page(n, 0), 0);
  }
  if (std::find(seen.begin(), seen.end(), 0) != seen.end()) fail(5);
  return broken;
}
