// Walks over chains own their marks: a walk started while another is under way neither hides
// the first walk's blocks from it nor makes the first walk see its own.
#include "app/store/chain_walk.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/store/chain.h"
#include "app/store/family_file.h"
#include "app/store/tests/support/block_fixture.h"

namespace {

class ChainWalkTest : public BlockTest {
 protected:
  std::vector<std::uint32_t> MakeChain(std::size_t bytes) {
    std::vector<std::uint8_t> content(bytes, 7);
    std::uint32_t ref = 0;
    Chain_Write(file_, &ref, content.data(), 0, static_cast<std::uint32_t>(bytes),
                static_cast<std::uint32_t>(bytes), 23, 5);
    return Links(ref);
  }
  ErrorCode Visit(ChainWalk& walk, std::uint32_t n) {
    return Raised([&] { walk.Block(file_, n, 0); });
  }
};

TEST_F(ChainWalkTest, AWalkInsideAWalkKeepsEachWalksBlocksApart) {
  const auto a = MakeChain(5 * 50);
  const auto b = MakeChain(3 * 50);
  ChainWalk outer;
  ASSERT_EQ(Visit(outer, a[0]), 0);
  ASSERT_EQ(Visit(outer, a[1]), 0);
  {
    // The inner walk passes its own chain and a block the outer walk has not reached yet.
    ChainWalk inner;
    for (std::uint32_t n : b) EXPECT_EQ(Visit(inner, n), 0);
    EXPECT_EQ(Visit(inner, a[2]), 0);
    EXPECT_EQ(Visit(inner, b[0]), kErrDbBadRecord) << "the inner walk met its own block twice";
  }
  // The outer walk goes on: the block the inner walk passed is new to it, and its own first
  // block met again is a loop.
  EXPECT_EQ(Visit(outer, a[2]), 0);
  EXPECT_EQ(Visit(outer, a[0]), kErrDbBadRecord);
}

TEST_F(ChainWalkTest, ALongWalkKeepsEveryBlockItPassed) {
  // Longer than the marks a walk keeps in itself: they move, and none is lost on the way.
  const auto a = MakeChain(kMaxChainLength);
  ASSERT_EQ(a.size(), kMaxChainBlocks);
  ChainWalk walk;
  for (std::uint32_t n : a) ASSERT_EQ(Visit(walk, n), 0);
  for (std::size_t i = 0; i < a.size(); i += 97) EXPECT_EQ(Visit(walk, a[i]), kErrDbBadRecord);
}

}  // namespace
