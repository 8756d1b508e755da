// The master-source list as a tree: its shapes after splits and merges, positions by every road,
// equal titles, the reuse of freed nodes, damage refused before it is used, and the list built
// from the records of a file that never had one.
#include "app/sources/src_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/sources/tests/support/sources_fixture.h"
#include "app/store/page_pool.h"
#include "app/store/transaction.h"

namespace {

std::u16string Numbered(const char* prefix, int n) {
  char text[32];
  std::snprintf(text, sizeof text, "%s%05d", prefix, n);
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

class SrcTreeTest : public SourcesTest {
 protected:
  // A copy of node n.
  std::vector<unsigned char> Node(std::uint32_t n) {
    const unsigned char* page =
        Cache_GetPageData(file_, (n / kSrcNodesPerPage) * kPageSize, kPageSourceIndex, 0);
    const unsigned char* at = page + (n % kSrcNodesPerPage) * kSrcNodeSize;
    return {at, at + kSrcNodeSize};
  }
  unsigned char* NodeForWrite(std::uint32_t n) {
    unsigned char* page =
        Cache_GetPageData(file_, (n / kSrcNodesPerPage) * kPageSize, kPageSourceIndex, 1);
    return page + (n % kSrcNodesPerPage) * kSrcNodeSize;
  }
  std::uint32_t LeafCount(std::uint32_t n) { return Le_Get16(Node(n).data(), kSrcLeafCount); }
  std::uint32_t BranchCount(std::uint32_t n) { return Le_Get16(Node(n).data(), kSrcBranchCount); }
  // Leaf sizes along the chain.
  std::vector<std::uint32_t> LeafSizes() {
    std::vector<std::uint32_t> sizes;
    for (std::uint32_t leaf = Header(kSrcHeaderFirstLeaf); leaf != kSrcNoNode;
         leaf = Le_Get32(Node(leaf).data(), kSrcLeafNext)) {
      sizes.push_back(LeafCount(leaf));
    }
    return sizes;
  }
  void SetLeafRefs(std::uint32_t leaf, std::uint32_t ref) {
    for (std::uint32_t i = 0; i < LeafCount(leaf); ++i) {
      Le_Put32(NodeForWrite(leaf), kSrcLeafRefs + 4 * i, ref);
    }
  }
  std::uint32_t TitleChain(std::uint32_t source) {
    return Le_Get32(MasterSource_Block(file_, source, 0), kSrcFields);
  }
  std::vector<std::uint32_t> Ascending(int n, const char* prefix = "T") {
    std::vector<std::uint32_t> made;
    for (int i = 0; i < n; ++i) made.push_back(Source(Numbered(prefix, i)));
    return made;
  }
};

TEST_F(SrcTreeTest, ANewListIsOneRootEntryOverOneEmptyLeaf) {
  const auto tree = SrcTree_Open(file_);
  EXPECT_EQ(Header(kSrcHeaderDepth), 2u);
  EXPECT_EQ(Header(kSrcHeaderNodes), 2u);
  EXPECT_EQ(Header(kSrcHeaderEntries), 0u);
  EXPECT_EQ(Header(kSrcHeaderFree), kSrcNoNode);
  EXPECT_EQ(BranchCount(Header(kSrcHeaderRoot)), 1u);
  EXPECT_EQ(Header(kSrcHeaderFirstLeaf), Header(kSrcHeaderLastLeaf));
  EXPECT_EQ(tree->Count(), 0u);
  MasterSourceKey key;
  MasterSource_TitleKey(u"Anything", 0, &key);
  EXPECT_EQ(tree->Find(key, false), -1);
  EXPECT_EQ(tree->Find(key, true), 0);
  EXPECT_EQ(tree->At(0), 0u);
  EXPECT_EQ(SrcTree_Check(file_), 0);
  // The stored cursor says "no position".
  const unsigned char* cursor = DB_Image(file_) + kGdSourceTreeCursor;
  EXPECT_EQ(Le_Get32(cursor, 0), kSrcNoNode);
  EXPECT_EQ(Le_Get16(cursor, 8), 0xFFFFu);
}

TEST_F(SrcTreeTest, TheEntryThatFillsALeafSplitsItInHalvesAndTheNewLeafIsLast) {
  Ascending(251);
  EXPECT_EQ(LeafSizes(), (std::vector<std::uint32_t>{251}));
  const std::uint32_t old_leaf = Header(kSrcHeaderFirstLeaf);
  Source(u"Z last");
  EXPECT_EQ(LeafSizes(), (std::vector<std::uint32_t>{126, 126}));
  const std::uint32_t fresh = Header(kSrcHeaderLastLeaf);
  EXPECT_NE(fresh, old_leaf);
  EXPECT_EQ(Le_Get32(Node(old_leaf).data(), kSrcLeafNext), fresh);
  EXPECT_EQ(Le_Get32(Node(fresh).data(), kSrcLeafPrev), old_leaf);
  EXPECT_EQ(BranchCount(Header(kSrcHeaderRoot)), 2u);
  EXPECT_EQ(Header(kSrcHeaderDepth), 2u);
  EXPECT_EQ(SrcTree_Check(file_), 0);
}

TEST_F(SrcTreeTest, AThirdRootEntrySplitsTheRootAndTheTreeGrowsALevel) {
  // Ascending titles fill the last leaf: a split every 126 entries after the first 252.
  Ascending(377);
  EXPECT_EQ(Header(kSrcHeaderDepth), 2u);
  Source(u"Z last");
  EXPECT_EQ(Header(kSrcHeaderDepth), 3u);
  const std::uint32_t root = Header(kSrcHeaderRoot);
  EXPECT_EQ(BranchCount(root), 2u);
  EXPECT_EQ(Le_Get32(Node(root).data(), kSrcBranchParent), kSrcNoNode);
  EXPECT_EQ(SrcTree_Check(file_), 0);
  // A key above all others renews the stored last keys down the whole right edge (the check
  // compares every branch key with the last key below it).
  Source(u"ZZZ");
  EXPECT_EQ(SrcTree_Check(file_), 0);
  EXPECT_EQ(MasterSource_FindTitlePos(file_, u"zzz"), std::int32_t(MasterSource_Count(file_) - 1));
}

TEST_F(SrcTreeTest, ALeafMergesIntoItsLeftNeighbourWhenTheyFitInOne) {
  const std::vector<std::uint32_t> made = Ascending(252);
  ASSERT_EQ(LeafSizes(), (std::vector<std::uint32_t>{126, 126}));
  // 125 + 126 = 251: one leaf may hold them.
  ASSERT_TRUE(MasterSource_Remove(file_, made[200]));
  EXPECT_EQ(LeafSizes(), (std::vector<std::uint32_t>{251}));
  EXPECT_EQ(Header(kSrcHeaderFree), 2u);  // the right-hand leaf, made by the split
  EXPECT_EQ(SrcTree_Check(file_), 0);
}

TEST_F(SrcTreeTest, DeletingLastEntriesRenewsKeysAndMiddleOnesOnlyCounts) {
  const std::vector<std::uint32_t> made = Ascending(300);
  const std::uint32_t root = Header(kSrcHeaderRoot);
  const std::vector<unsigned char> before = Node(root);
  // The last entry of the first leaf: that leaf's key above it changes.
  ASSERT_TRUE(MasterSource_Remove(file_, made[125]));
  std::vector<unsigned char> after = Node(root);
  EXPECT_NE(
      std::vector<unsigned char>(before.begin() + kSrcBranchEntries + kSrcEntryKey,
                                 before.begin() + kSrcBranchEntries + kSrcEntryKey + kSrcKeySize),
      std::vector<unsigned char>(after.begin() + kSrcBranchEntries + kSrcEntryKey,
                                 after.begin() + kSrcBranchEntries + kSrcEntryKey + kSrcKeySize));
  // A middle entry: only the count moves.
  ASSERT_TRUE(MasterSource_Remove(file_, made[60]));
  const std::vector<unsigned char> later = Node(root);
  EXPECT_EQ(Le_Get32(later.data(), kSrcBranchEntries + kSrcEntryCount), 124u);
  EXPECT_TRUE(std::equal(after.begin() + kSrcBranchEntries + kSrcEntryKey,
                         after.begin() + kSrcBranchEntries + kSrcEntryKey + kSrcKeySize,
                         later.begin() + kSrcBranchEntries + kSrcEntryKey));
  EXPECT_EQ(SrcTree_Check(file_), 0);
}

TEST_F(SrcTreeTest, DeletingEverythingLeavesOneEmptyLeafAtDepthTwoAndFreedNodesComeBackZeroed) {
  std::vector<std::uint32_t> made = Ascending(1100);
  ASSERT_GE(Header(kSrcHeaderDepth), 4u);
  const std::uint32_t nodes = Header(kSrcHeaderNodes);
  std::mt19937 rng(7);
  std::shuffle(made.begin(), made.end(), rng);
  for (std::size_t i = 0; i < made.size(); ++i) {
    ASSERT_TRUE(MasterSource_Remove(file_, made[i]));
    if (i % 97 == 0) {
      ASSERT_EQ(SrcTree_Check(file_), 0) << "after " << i + 1 << " removals";
    }
  }
  EXPECT_EQ(Header(kSrcHeaderDepth), 2u);
  EXPECT_EQ(Header(kSrcHeaderEntries), 0u);
  EXPECT_EQ(LeafSizes(), (std::vector<std::uint32_t>{0}));
  EXPECT_EQ(Header(kSrcHeaderNodes), nodes);  // the store never shrinks
  EXPECT_EQ(SrcTree_Check(file_), 0);
  // The last node freed is the first reused, and it comes back zeroed.
  const std::uint32_t head = Header(kSrcHeaderFree);
  ASSERT_NE(head, kSrcNoNode);
  const std::uint32_t second = Le_Get32(Node(head).data(), 0);
  NodeForWrite(head)[500] = 0xAB;
  Ascending(252, "U");  // one split: one node
  EXPECT_EQ(Header(kSrcHeaderFree), second);
  EXPECT_EQ(Header(kSrcHeaderNodes), nodes);
  EXPECT_EQ(SrcTree_Check(file_), 0);
}

TEST_F(SrcTreeTest, EveryPositionReadsAlikeFromTheStartTheEndTheCursorOrADescent) {
  std::vector<std::uint32_t> made;
  std::mt19937 rng(11);
  for (int i = 0; i < 1300; ++i) made.push_back(Source(Numbered("P", int(rng() % 100000))));
  ASSERT_EQ(SrcTree_Check(file_), 0);
  // The whole list as the leaf chain holds it.
  std::vector<std::uint32_t> walk;
  for (std::uint32_t leaf = Header(kSrcHeaderFirstLeaf); leaf != kSrcNoNode;) {
    const std::vector<unsigned char> node = Node(leaf);
    for (std::uint32_t i = 0; i < Le_Get16(node.data(), kSrcLeafCount); ++i) {
      walk.push_back(Le_Get32(node.data(), kSrcLeafRefs + 4 * i));
    }
    leaf = Le_Get32(node.data(), kSrcLeafNext);
  }
  ASSERT_EQ(walk.size(), made.size());
  const std::uint32_t n = std::uint32_t(walk.size());
  // One handle: positions near the ends, in the middle, and steps from the cursor both ways.
  const auto tree = SrcTree_Open(file_);
  std::vector<std::uint32_t> order = {0, 505, 506, n - 506, n - 507, n - 1, 650, 651, 140, 900};
  for (std::uint32_t p = 0; p < n; p += 7) order.push_back(p);
  for (std::uint32_t p = n; p-- > 0;) order.push_back(p);
  for (int i = 0; i < 500; ++i) order.push_back(std::uint32_t(rng() % n));
  for (const std::uint32_t p : order) ASSERT_EQ(tree->At(p), walk[p]) << "position " << p;
  EXPECT_EQ(tree->At(n), 0u);
}

TEST_F(SrcTreeTest, EqualTitlesSortByRecordAndATitleKeyFindsOneOfThem) {
  Source(u"Alpha");
  const std::uint32_t b1 = Source(u"Parish register");
  const std::uint32_t b2 = Source(u"parish REGISTER");
  Source(u"Zeta");
  const std::vector<std::uint32_t> list = List();
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[1], std::min(b1, b2));
  EXPECT_EQ(list[2], std::max(b1, b2));
  const std::int32_t at = MasterSource_FindTitlePos(file_, u"PARISH register");
  EXPECT_TRUE(at == 1 || at == 2) << at;
  EXPECT_EQ(MasterSource_IndexOf(file_, b2), std::int32_t(b2 > b1 ? 2 : 1));
  EXPECT_EQ(MasterSource_InsertPos(file_, u"Beta"), 1);
  EXPECT_EQ(MasterSource_FindTitlePos(file_, u"Beta"), -1);
}

TEST_F(SrcTreeTest, DamagedCountsDepthsAndNodeNumbersRaise523BeforeAnySlotIsUsed) {
  const std::uint32_t first = Ascending(300)[0];
  DB_Commit(file_);
  const std::uint32_t root = Header(kSrcHeaderRoot);
  const std::uint32_t leaf = Header(kSrcHeaderFirstLeaf);
  struct Case {
    const char* what;
    std::function<void()> damage;
  } cases[] = {
      {"leaf count 252", [&] { Le_Put16(NodeForWrite(leaf), kSrcLeafCount, 252); }},
      {"leaf count 0xFFFF", [&] { Le_Put16(NodeForWrite(leaf), kSrcLeafCount, 0xFFFF); }},
      {"branch count 3", [&] { Le_Put16(NodeForWrite(root), kSrcBranchCount, 3); }},
      {"branch count 0", [&] { Le_Put16(NodeForWrite(root), kSrcBranchCount, 0); }},
      {"depth 1", [&] { SetHeader(kSrcHeaderDepth, 1); }},
      {"depth 33", [&] { SetHeader(kSrcHeaderDepth, 33); }},
      {"root past the store", [&] { SetHeader(kSrcHeaderRoot, Header(kSrcHeaderNodes)); }},
      {"child past the store",
       [&] { Le_Put32(NodeForWrite(root), kSrcBranchEntries + kSrcEntryChild, 0x7FFFFFFF); }},
      // The search reads the titles of the records a leaf names: each must be a master source.
      {"leaf entries naming record 0", [&] { SetLeafRefs(leaf, 0); }},
      {"leaf entries past the blocks", [&] { SetLeafRefs(leaf, 0x7FFFFFFF); }},
      {"leaf entries naming a text block", [&] { SetLeafRefs(leaf, TitleChain(first)); }},
  };
  const std::vector<unsigned char> header(DB_Image(file_) + kGdSourceTreeHeader,
                                          DB_Image(file_) + kGdSourceTreeCursor);
  for (const Case& c : cases) {
    c.damage();
    const std::uint32_t entries = Header(kSrcHeaderEntries);
    EXPECT_EQ(Raised([&] { MasterSource_FindByTitle(file_, u"T00010"); }), kErrDbBadRecord)
        << c.what;
    EXPECT_EQ(Raised([&] { Source(u"New"); }), kErrDbBadRecord) << c.what;
    EXPECT_EQ(Header(kSrcHeaderEntries), entries) << c.what;
    Txn_RollBack(file_);
    std::copy(header.begin(), header.end(), DB_Image(file_) + kGdSourceTreeHeader);
  }
  EXPECT_EQ(SrcTree_Check(file_), 0);
  EXPECT_EQ(MasterSource_Count(file_), 300u);
}

TEST_F(SrcTreeTest, AFileWhoseListWasNeverBuiltGetsItFromItsRecordsOnFirstOpen) {
  std::vector<std::uint32_t> made;
  std::mt19937 rng(3);
  for (int i = 0; i < 700; ++i) made.push_back(Source(Numbered("R", int(rng() % 5000))));
  const std::vector<std::uint32_t> expected = List();
  // A file written before the list was kept: only the records hold its sources, and the header
  // says the list was never built.
  for (std::uint32_t field = 0; field <= kSrcHeaderDepth; field += 4) SetHeader(field, 0);
  EXPECT_EQ(List(), expected);
  EXPECT_EQ(SrcTree_Check(file_), 0);
  EXPECT_EQ(Header(kSrcHeaderDepth), 3u);  // four leaves three-quarters full
  // A source made by the very call that builds the list is in it once.
  for (std::uint32_t field = 0; field <= kSrcHeaderDepth; field += 4) SetHeader(field, 0);
  const std::uint32_t fresh = Source(u"A new one");
  EXPECT_EQ(MasterSource_Count(file_), 701u);
  EXPECT_EQ(MasterSource_At(file_, 0), fresh);
  EXPECT_EQ(SrcTree_Check(file_), 0);
  // The list lives on in the file; the commit grew SOURCE.NDX to the node store.
  Reopen();
  EXPECT_EQ(MasterSource_Count(file_), 701u);
  EXPECT_EQ(SrcTree_Check(file_), 0);
  EXPECT_GE(Stream_GetSize(file_, DB_GetStream(file_, kPageSourceIndex)), SrcTree_StoreSize(file_));
  EXPECT_EQ(SrcTree_StoreSize(file_), std::uint64_t(Header(kSrcHeaderNodes)) * kSrcNodeSize);
}

}  // namespace
