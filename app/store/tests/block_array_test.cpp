// Block arrays: the depth a hint gives, which blocks a write makes, reads that make none, the
// 4 GB bound, damaged trees, and random writes checked against a map of bytes.
#include "app/store/block_array.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <vector>

#include "app/store/block.h"
#include "app/store/block_types.h"
#include "app/store/tests/support/block_fixture.h"
#include "app/store/transaction.h"
#include "platform/le_bytes.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::uint32_t kHint = 295;  // what the fact-label lists ask for

// Each byte is the seed plus its position, kept to eight bits, so records of different seeds
// differ at every position. The length is that of one leaf, 59 bytes.
Bytes Record(std::uint8_t seed) {
  Bytes bytes(kArrayLeafBytes);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(seed + i);
  return bytes;
}

class BlockArrayTest : public BlockTest {
 protected:
  // The 0xEE fill tells a byte the read left alone from one it set to zero.
  Bytes Read(std::uint32_t* ref, std::uint32_t index, std::uint32_t count) {
    Bytes bytes(count, 0xEE);
    AltChain_Read(file_, ref, bytes.data(), index, count);
    return bytes;
  }
  void WriteRecord(std::uint32_t* ref, std::uint32_t record, std::uint8_t seed) {
    const Bytes bytes = Record(seed);
    // Opening makes the root block only while ref is 0. On later records it leaves the array as it
    // is, which the block counts below rely on.
    AltChain_Open(file_, ref, kHint);
    AltChain_Write(file_, ref, bytes.data(), record * kArrayLeafBytes, kArrayLeafBytes);
  }
};

// A level of nodes widens a slot 14 times: hint / 12, rounded down, must fit in 59 * 14^depth. So
// 719 / 12 = 59 still takes depth 0, 720 / 12 = 60 needs depth 1, and 9924 / 12 = 827 passes 59 *
// 14 = 826 and needs depth 2. Depth 6 covers all 32-bit hints.
TEST_F(BlockArrayTest, AHintGivesTheDepthThatHoldsItInTwelveSlots) {
  struct Case {
    std::uint32_t hint;
    std::uint32_t depth;
  };
  const Case cases[] = {{0, 0},        {1, 0},         {295, 0},       {719, 0},
                        {720, 1},      {9923, 1},      {9924, 2},      {138779, 2},
                        {138780, 3},   {1942763, 3},   {1942764, 4},   {27198539, 4},
                        {27198540, 5}, {380779403, 5}, {380779404, 6}, {0xFFFFFFFF, 6}};
  for (const Case& c : cases) {
    EXPECT_EQ(AltChain_DepthForHint(c.hint), c.depth) << c.hint;
    std::uint32_t ref = 0;
    AltChain_Open(file_, &ref, c.hint);
    // Only the low 16 bits of this word are compared as the depth.
    EXPECT_EQ(U32At(ref, kArrayDepth) & 0xFFFF, c.depth) << c.hint;
    EXPECT_EQ(TypeOf(ref), AUX_ALTCHAIN);
    EXPECT_EQ(U32At(ref, kBlockOwner), 0u);
    AltChain_Free(file_, &ref);
  }
}

TEST_F(BlockArrayTest, TwelveSlotsTakeOneLeafEachAndTheThirteenthASevenLevelTree) {
  std::uint32_t ref = 0;
  AltChain_Open(file_, &ref, kHint);
  // An array just opened counts 1, not 0: the count is the highest index written plus one, and
  // that index starts at 0.
  EXPECT_EQ(AltChain_Count(file_, ref), 1u);
  // The root is already among these blocks, so the differences below are leaves and nodes alone.
  const std::uint32_t start = Used();
  for (std::uint32_t r = 0; r < 12; ++r) WriteRecord(&ref, r, static_cast<std::uint8_t>(r));
  EXPECT_EQ(Used(), start + 12);
  for (std::uint32_t s = 0; s < 12; ++s) {
    const std::uint32_t leaf = U32At(ref, kArraySlots + 4 * s);
    EXPECT_EQ(TypeOf(leaf), AUX_ALTCHAIN);
    // A leaf is owned by the array's root, whose own owner is 0.
    EXPECT_EQ(U32At(leaf, kBlockOwner), ref);
  }
  EXPECT_EQ(AltChain_Count(file_, ref), 708u);
  // Byte 708 opens slot 12: seven nodes and a leaf.
  WriteRecord(&ref, 12, 12);
  EXPECT_EQ(Used(), start + 12 + 8);
  WriteRecord(&ref, 13, 13);
  // Record 13 starts at byte 767 and shares the seven nodes made for record 12, so it adds one
  // leaf only.
  EXPECT_EQ(Used(), start + 12 + 9);
  for (std::uint32_t r = 0; r < 14; ++r) {
    EXPECT_EQ(Read(&ref, r * kArrayLeafBytes, kArrayLeafBytes), Record(std::uint8_t(r))) << r;
  }
  EXPECT_EQ(AltChain_Count(file_, ref), 14u * 59u);
  AltChain_Free(file_, &ref);
  EXPECT_EQ(ref, 0u);
  // One less than at the start, because the root goes too.
  EXPECT_EQ(Used(), start - 1);
  AltChain_Free(file_, &ref);  // nothing
  EXPECT_EQ(BlockProblems(), "");
}

TEST_F(BlockArrayTest, ReadsNeverMakeBlocks) {
  std::uint32_t none = 0;
  EXPECT_EQ(Read(&none, 0, 10), Bytes(10, 0));
  EXPECT_EQ(none, 0u);
  std::uint32_t ref = 0;
  WriteRecord(&ref, 0, 1);
  EXPECT_EQ(AltChain_Count(file_, ref), 59u);
  // After the commit, a block made by one of the reads below would show both in the block count
  // and in the mode.
  DB_Commit(file_);
  const std::uint32_t used = Used();
  // A record never written, a range across unwritten leaves of slot 11 into slot 12, and one far
  // in slot 12.
  EXPECT_EQ(Read(&ref, 5 * 59, 59), Bytes(59, 0));
  // The range starts at byte 669, so 39 bytes lie in slot 11, which ends at 708, and 161 in slot
  // 12.
  EXPECT_EQ(Read(&ref, 11 * 59 + 20, 200), Bytes(200, 0));
  EXPECT_EQ(Read(&ref, 4000000000u, 300), Bytes(300, 0));
  // 59 written bytes, then 41 zeros from the next leaf, which does not exist.
  Bytes expected = Record(1);
  expected.resize(100, 0);
  EXPECT_EQ(Read(&ref, 0, 100), expected);
  EXPECT_EQ(Used(), used);
  EXPECT_EQ(DB_GetMode(file_), kModeClean);
}

TEST_F(BlockArrayTest, ReadAndWriteFollowTheReferenceTheyAreGiven) {
  std::uint32_t a = 0, b = 0;
  WriteRecord(&a, 0, 10);
  WriteRecord(&b, 0, 20);
  // No open in between: each call still works on its own array.
  const Bytes c = Record(30);
  AltChain_Write(file_, &a, c.data(), 59, 59);
  EXPECT_EQ(Read(&b, 0, 59), Record(20));
  EXPECT_EQ(Read(&a, 59, 59), Record(30));
  EXPECT_EQ(Read(&b, 59, 59), Bytes(59, 0));
}

TEST_F(BlockArrayTest, TheLastBytesOfFourGigabytes) {
  std::uint32_t ref = 0;
  const Bytes bytes = Record(5);
  // The last byte lands on index 0xFFFFFFFF. No open comes first: a write to a zero reference
  // makes the array itself.
  AltChain_Write(file_, &ref, bytes.data(), 0xFFFFFFFFu - 58, 59);
  // The count is 2^32, one more than 32 bits hold, hence the 64-bit comparison.
  EXPECT_EQ(AltChain_Count(file_, ref), std::uint64_t{1} << 32);
  EXPECT_EQ(Read(&ref, 0xFFFFFFFFu - 58, 59), bytes);
  // One index higher, the last byte would need index 2^32, so the write raises instead of wrapping
  // to the start.
  EXPECT_EQ(Raised([&] { AltChain_Write(file_, &ref, bytes.data(), 0xFFFFFFFFu - 57, 59); }),
            kErrDbBadRecord);
}

TEST_F(BlockArrayTest, DamagedTreesRaiseInsteadOfReadingOtherBlocksOrFreeingTwice) {
  struct Case {
    const char* what;
    // A std::function, since the lambdas capture the fixture to reach its block helpers.
    std::function<void(std::uint32_t ref)> damage;
    bool on_free;  // met by AltChain_Free, else by a read
  };
  const Case cases[] = {
      {"depth above 6", [&](std::uint32_t ref) { PutU16(ref, kArrayDepth, 7); }, false},
      {"a slot naming a block of another kind",
       [&](std::uint32_t ref) { PutU32(ref, kArraySlots, ref - 1); }, false},
      {"a slot past the count", [&](std::uint32_t ref) { PutU32(ref, kArraySlots, 1u << 28); },
       false},
      {"two slots sharing a leaf",
       [&](std::uint32_t ref) { PutU32(ref, kArraySlots + 4, U32At(ref, kArraySlots)); }, true},
      {"a node linking to itself",
       [&](std::uint32_t ref) {
         // Slot 12 lies 12 * 4 = 48 bytes into the slots and leads to the first node of the deep
         // tree.
         const std::uint32_t node = U32At(ref, kArraySlots + 48);
         PutU32(node, 4, node);
       },
       true},
  };
  for (const Case& c : cases) {
    const std::uint32_t other = Block_Alloc(file_, 50, 1, 0);  // a block of another kind
    std::uint32_t ref = 0;
    WriteRecord(&ref, 0, 1);
    // Records 0 and 1 supply the two leaves of the shared-leaf case, record 12 the node that is
    // linked to itself.
    WriteRecord(&ref, 1, 2);
    WriteRecord(&ref, 12, 3);
    // The case that stores ref - 1 in a slot needs the block of another kind to sit just before
    // the root.
    ASSERT_EQ(ref, other + 1);
    // The commit precedes the damage, so that the roll-back ending the pass returns to an
    // undamaged state.
    DB_Commit(file_);
    c.damage(ref);
    EXPECT_EQ(Raised([&] {
                if (c.on_free) {
                  AltChain_Free(file_, &ref);
                } else {
                  Read(&ref, 0, 59);
                }
              }),
              kErrDbBadRecord)
        << c.what;
    Txn_RollBack(file_);
  }
}

TEST_F(BlockArrayTest, RandomWritesReadAsAMapOfBytes) {
  struct Config {
    std::uint32_t hint;
    std::uint32_t span;  // writes land below this index
  };
  // Depth 0 with writes running into slot 12, depth 2 with writes past its twelve slots, and depth
  // 0 over nearly the full index range.
  for (const Config config : {Config{295, 2000}, Config{20000, 300000}, Config{1, 0xFFFFFFFF}}) {
    // Seeding with the hint makes a failing run repeatable.
    std::mt19937 rng(config.hint);
    std::uint32_t ref = 0;
    AltChain_Open(file_, &ref, config.hint);
    std::map<std::uint32_t, std::uint8_t> model;
    std::uint32_t highest = 0;
    std::vector<std::uint32_t> places;
    for (int op = 0; op < 300; ++op) {
      // Writes cluster around earlier ones, so that reads meet written and unwritten leaves.
      std::uint32_t index = places.empty() || rng() % 3 == 0
                                ? static_cast<std::uint32_t>(rng() % config.span)
                                : places[rng() % places.size()] + rng() % 200;
      const std::uint32_t count = 1 + rng() % 150;
      // Keeps the last byte at or below index 0xFFFFFFFF: with 150 bytes the highest start is
      // 0xFFFFFF6A.
      index = std::min<std::uint64_t>(index, 0xFFFFFFFFu - count + 1);
      if (rng() % 2 == 0) {
        Bytes bytes(count);
        // Setting the low bit keeps written bytes from being zero, so a lost write cannot pass for
        // a byte never written.
        for (auto& byte : bytes) byte = static_cast<std::uint8_t>(rng() | 1);
        AltChain_Write(file_, &ref, bytes.data(), index, count);
        for (std::uint32_t i = 0; i < count; ++i) model[index + i] = bytes[i];
        highest = std::max(highest, index + count - 1);
        places.push_back(index);
      } else {
        const Bytes got = Read(&ref, index, count);
        for (std::uint32_t i = 0; i < count; ++i) {
          const auto it = model.find(index + i);
          ASSERT_EQ(got[i], it == model.end() ? 0 : it->second)
              << "hint " << config.hint << " op " << op << " byte " << index + i;
        }
      }
      // Holds before the first write as well, where highest is 0 and the count 1.
      ASSERT_EQ(AltChain_Count(file_, ref), std::uint64_t{highest} + 1);
    }
    const std::uint32_t used = Used();
    AltChain_Free(file_, &ref);
    EXPECT_LT(Used(), used);
    EXPECT_EQ(BlockProblems(), "");
  }
  EXPECT_EQ(Used(), 0u);
}

}  // namespace
