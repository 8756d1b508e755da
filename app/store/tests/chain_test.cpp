// Chains: how content maps onto blocks, growth and cuts, copies, the 65,535-byte bound, damaged
// chains, and random writes checked against byte vectors across commits, undos and reopens.
#include "app/store/chain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <random>
#include <sstream>
#include <vector>

#include "app/store/block.h"
#include "app/store/block_types.h"
#include "app/store/tests/support/block_fixture.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "platform/le_bytes.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The term i / 50 adds one per block of content, so that blocks joined in the wrong order show.
// With seed 3, byte 0 is 3 and byte 50 is 3 + 350 + 1 = 354, stored as 98.
Bytes Pattern(std::size_t n, std::uint8_t seed) {
  Bytes bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7 + i / 50);
  return bytes;
}

class ChainTest : public BlockTest {
 protected:
  // Reads the whole chain by its stored length. An empty chain skips the read, because there is no
  // buffer to hand over and no byte to expect.
  Bytes Content(std::uint32_t first) {
    Bytes bytes(Chain_GetLength(file_, first));
    if (!bytes.empty()) {
      EXPECT_EQ(Chain_Read(file_, first, bytes.data(), 0, bytes.size()), bytes.size());
    }
    return bytes;
  }
  // Starting from reference 0 makes Chain_Write build a new chain and store its first block in
  // ref. The arguments after the data are the offset, the count of bytes written and the chain's
  // new total length.
  std::uint32_t Make(const Bytes& bytes, std::uint16_t fc = 23, std::uint32_t owner = 5) {
    std::uint32_t ref = 0;
    Chain_Write(file_, &ref, bytes.data(), 0, bytes.size(), bytes.size(), fc, owner);
    return ref;
  }
};

TEST_F(ChainTest, ContentFillsFiftyBytesABlockAndOnlyTheFirstBlockHoldsTheLength) {
  struct Case {
    std::size_t length;
    std::size_t blocks;
  };
  // The lengths sit on both sides of each block boundary: 50 bytes fit one block and 51 need a
  // second, 100 fit two and 101 need a third.
  for (const Case c : {Case{1, 1}, Case{50, 1}, Case{51, 2}, Case{100, 2}, Case{101, 3}}) {
    const Bytes bytes = Pattern(c.length, 3);
    const std::uint32_t ref = Make(bytes, 23, 5);
    const auto blocks = Links(ref);
    ASSERT_EQ(blocks.size(), c.blocks) << c.length;
    EXPECT_EQ(U32At(blocks[0], kChainLength), c.length);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      EXPECT_EQ(TypeOf(blocks[i]), 23);
      EXPECT_EQ(U32At(blocks[i], kBlockOwner), 5u);
      // Content occupies bytes 8 to 57, so byte 58 is the first one after it and must stay zero
      // even in a full block.
      EXPECT_EQ(Block_Get(file_, blocks[i], 0)[58], 0);
      if (i > 0) {
        EXPECT_EQ(U32At(blocks[i], kChainLength), 0u);
      }
    }
    // Content byte i at byte 8 + i % 50 of block i / 50.
    const std::size_t last = c.length - 1;
    // For length 101 the last byte has index 100, which is byte 8 of the third block.
    EXPECT_EQ(Block_Get(file_, blocks[last / 50], 0)[8 + last % 50], bytes[last]);
    EXPECT_EQ(Content(ref), bytes);
  }
}

TEST_F(ChainTest, ShrinkingFreesTheBlocksPastTheNewEnd) {
  std::uint32_t ref = Make(Pattern(120, 1));
  const auto blocks = Links(ref);
  ASSERT_EQ(blocks.size(), 3u);
  const std::uint32_t used = Used();
  // With no data and a count of 0, Chain_Write only sets the length. Sixty bytes need two blocks,
  // so the third is freed and the first two stay in place.
  Chain_Write(file_, &ref, nullptr, 0, 0, 60, 23, 5);
  EXPECT_EQ(Links(ref), (std::vector<std::uint32_t>{blocks[0], blocks[1]}));
  EXPECT_TRUE(Block_IsFree(file_, blocks[2]));
  EXPECT_EQ(Used(), used - 1);
  Bytes expected = Pattern(120, 1);
  expected.resize(60);
  EXPECT_EQ(Content(ref), expected);
  // Length 0 frees the whole chain and sets the caller's reference to 0, so that it does not go on
  // pointing at a freed block.
  Chain_Write(file_, &ref, nullptr, 0, 0, 0, 23, 5);
  EXPECT_EQ(ref, 0u);
  EXPECT_TRUE(Block_IsFree(file_, blocks[0]));
  EXPECT_EQ(Used(), used - 3);
}

TEST_F(ChainTest, GrowingZeroFillsWhatWasNeitherWrittenNorHeld) {
  std::uint32_t ref = Make(Pattern(100, 9));
  // Cut back: the second block keeps its old bytes past the new end.
  Chain_Write(file_, &ref, nullptr, 0, 0, 60, 23, 5);
  const Bytes ten = Pattern(10, 200);
  // Leaves two gaps in the new content, bytes 60 to 149 and 160 to 199. Bytes 60 to 99 lie in a
  // block that still holds old content, so they must be cleared and not just assumed zero.
  Chain_Write(file_, &ref, ten.data(), 150, 10, 200, 23, 5);
  Bytes expected = Pattern(100, 9);
  // The first resize drops the old bytes from 60 on; only then does the second put zeros there. A
  // single resize to 200 would keep bytes 60 to 99.
  expected.resize(60);
  expected.resize(200, 0);
  std::copy(ten.begin(), ten.end(), expected.begin() + 150);
  EXPECT_EQ(Content(ref), expected);
  // Bytes before the write keep their content.
  Chain_Write(file_, &ref, ten.data(), 0, 10, 220, 23, 5);
  std::copy(ten.begin(), ten.end(), expected.begin());
  expected.resize(220, 0);
  EXPECT_EQ(Content(ref), expected);
  // Chain_Extend takes the reference by value, so the first block must stay the same while blocks
  // are added behind it.
  Chain_Extend(file_, ref, 300, 23, 5);
  expected.resize(300, 0);
  EXPECT_EQ(Content(ref), expected);
  Chain_Extend(file_, ref, 10, 23, 5);  // already longer
  EXPECT_EQ(Chain_GetLength(file_, ref), 300u);
}

TEST_F(ChainTest, AReadPastTheLengthCopiesNothing) {
  const std::uint32_t ref = Make(Pattern(100, 4));
  Bytes out(10, 0xCC);
  // Bytes 95 to 104 reach past the length of 100. The read is all or nothing: it returns 0 and
  // leaves the buffer as it was, without copying the five bytes that exist.
  EXPECT_EQ(Chain_Read(file_, ref, out.data(), 95, 10), 0u);
  EXPECT_EQ(out, Bytes(10, 0xCC));
  EXPECT_EQ(Chain_Read(file_, 0, out.data(), 0, 1), 0u);
  // An end exactly at the length, 90 + 10 = 100, is still inside.
  EXPECT_EQ(Chain_Read(file_, ref, out.data(), 90, 10), 10u);
  const Bytes bytes = Pattern(100, 4);
  EXPECT_EQ(out, Bytes(bytes.begin() + 90, bytes.end()));
}

TEST_F(ChainTest, NoChainPassesSixtyFiveThousandFiveHundredThirtyFiveBytes) {
  std::uint32_t ref = Make(Pattern(kMaxChainLength, 2));
  // 65,535 bytes at 50 a block need 1,311 blocks, the last of them holding 35 bytes.
  EXPECT_EQ(Links(ref).size(), kMaxChainBlocks);
  const std::uint32_t used = Used();
  const Bytes one(1, 7);
  EXPECT_EQ(Raised([&] {
              Chain_Write(file_, &ref, one.data(), kMaxChainLength, 1, kMaxChainLength + 1, 23, 5);
            }),
            kErrChainTooLong);
  EXPECT_EQ(Raised([&] { Chain_Extend(file_, ref, kMaxChainLength + 1, 23, 5); }),
            kErrChainTooLong);
  // A source that runs past the new length is no more a chain than one past 65,535 bytes.
  EXPECT_EQ(Raised([&] { Chain_Write(file_, &ref, one.data(), 10, 1, 10, 23, 5); }),
            kErrChainTooLong);
  // The length checks come before any block is allocated or written, so after three refused calls
  // both the used count and the content are the same.
  EXPECT_EQ(Used(), used);
  EXPECT_EQ(Content(ref), Pattern(kMaxChainLength, 2));
}

TEST_F(ChainTest, CopiesReplacementsAndRetyping) {
  const Bytes bytes = Pattern(130, 6);
  const std::uint32_t ref = Make(bytes, 104, 7);
  FamilyFile* other = DB_CreateDefault(Path("other.gvx").c_str());
  EXPECT_EQ(Chain_Copy(file_, 0, other, 3), 0u);
  // A copy keeps the source's type, 104, in every block and takes the owner from the argument, 3
  // instead of 7.
  const std::uint32_t copy = Chain_Copy(file_, ref, other, 3);
  Bytes read(130);
  ASSERT_EQ(Chain_Read(other, copy, read.data(), 0, 130), 130u);
  EXPECT_EQ(read, bytes);
  for (std::uint32_t n = copy; n != 0; n = Le_Get32(Block_Get(other, n, 0), kChainNext)) {
    EXPECT_EQ(Le_Get8(Block_Get(other, n, 0), kBlockType), 104);
    EXPECT_EQ(Le_Get32(Block_Get(other, n, 0), kBlockOwner), 3u);
  }
  // Replacing a shorter chain: its blocks are reused, the new ones typed 8 and owned by the
  // source's owner.
  std::uint32_t target = Make(Pattern(20, 1), 50, 9);
  const std::uint32_t kept = target;
  // The first block stays the same, so a reference held elsewhere to the target remains valid
  // after its content is replaced.
  EXPECT_EQ(Chain_Replace(file_, ref, file_, target), kept);
  EXPECT_EQ(Content(kept), bytes);
  const auto blocks = Links(kept);
  EXPECT_EQ(TypeOf(blocks[0]), 50);
  EXPECT_EQ(TypeOf(blocks[2]), 8);
  EXPECT_EQ(U32At(blocks[2], kBlockOwner), 7u);
  // Replacing by an empty source frees the target and returns 0, which the caller has to store in
  // place of the old reference.
  EXPECT_EQ(Chain_Replace(file_, 0, file_, kept), 0u);
  EXPECT_TRUE(Block_IsFree(file_, blocks[0]));

  Chain_SetFieldCode(file_, ref, 66);
  for (std::uint32_t n : Links(ref)) EXPECT_EQ(TypeOf(n), 66);
  // The code 2,067 does not fit the one-byte type field, so Chain_Retype maps it to a block type,
  // where Chain_SetFieldCode above stores 66 as given.
  Chain_Retype(file_, ref, 2048 + 6 * 3 + 1);  // a user-defined fact's line
  for (std::uint32_t n : Links(ref)) EXPECT_EQ(TypeOf(n), FACTREF_OTHER);
  // The lookup receives the file and a 16-bit code and returns the type to store, so the 89 found
  // in every block below shows that it was asked for code 2,289.
  Chain_SetPairTypeLookup([](FamilyFile*, std::uint16_t) -> std::uint16_t { return 89; });
  Chain_Retype(file_, ref, 2048 + 6 * 40 + 1);  // a marriage variant's line: the base fact's
  // The lookup is registered without naming a file, so it is cleared here to keep it from
  // answering later calls.
  Chain_SetPairTypeLookup(nullptr);
  for (std::uint32_t n : Links(ref)) EXPECT_EQ(TypeOf(n), 89);
  DB_Close(other);
}

// Damaged chains: each case names what is broken and the operation that meets it. Every one
// raises 523; no walk loops, and nothing outside the damaged chain changes.
TEST_F(ChainTest, DamagedChainsRaiseInsteadOfLoopingOrFreeingTwice) {
  struct Case {
    // Printed with a failed check, to tell the cases apart.
    const char* what;
    std::function<void(const std::vector<std::uint32_t>&)> damage;
    std::function<void(std::uint32_t*)> operation;
  };
  // The length is asked for first, so a damaged length or first block can raise there, before the
  // read itself starts. The buffer holds the longest chain allowed.
  auto read_all = [&](std::uint32_t* ref) {
    Bytes out(kMaxChainLength);
    Chain_Read(file_, *ref, out.data(), 0, Chain_GetLength(file_, *ref));
  };
  auto free_chain = [&](std::uint32_t* ref) { Chain_Free(file_, ref); };
  auto copy_chain = [&](std::uint32_t* ref) { Chain_Copy(file_, *ref, file_, 1); };
  // A write that ends at byte 301 needs seven blocks, so the four existing links must be followed
  // to their end before new blocks are added.
  auto grow = [&](std::uint32_t* ref) {
    const Bytes one(1, 1);
    Chain_Write(file_, ref, one.data(), 300, 1, 301, 23, 5);
  };
  // Forty bytes fit one block, so the other three are to be freed by following the links, and a
  // link back to the first block would free a block still in use.
  auto cut = [&](std::uint32_t* ref) { Chain_Write(file_, ref, nullptr, 0, 0, 40, 23, 5); };
  // The sound chain has 200 bytes in four blocks. A length of 400 would need eight, more than the
  // links supply. A first block linked to itself supplies as many links as asked for, so running
  // out of links cannot be what reveals it.
  const Case cases[] = {
      {"length above 65,535", [&](auto& b) { PutU32(b[0], kChainLength, 70000); }, read_all},
      {"length longer than the links", [&](auto& b) { PutU32(b[0], kChainLength, 400); }, read_all},
      {"a link to a free block", [&](auto& b) { Block_Free(file_, b[2]); }, read_all},
      {"a link past the count", [&](auto& b) { PutU32(b[1], kChainNext, 1u << 30); }, read_all},
      {"last links to the first, freed", [&](auto& b) { PutU32(b[3], kChainNext, b[0]); },
       free_chain},
      {"last links to the first, copied", [&](auto& b) { PutU32(b[3], kChainNext, b[0]); },
       copy_chain},
      {"a block links to itself, grown", [&](auto& b) { PutU32(b[1], kChainNext, b[1]); }, grow},
      {"second links to the first, cut", [&](auto& b) { PutU32(b[1], kChainNext, b[0]); }, cut},
      {"the first links to itself, read", [&](auto& b) { PutU32(b[0], kChainNext, b[0]); },
       read_all},
      {"first block freed, read", [&](auto& b) { Block_Free(file_, b[0]); }, read_all},
  };
  // A second chain of ten blocks is committed before the cases and read back after each one, to
  // show that a failing operation did not touch its neighbours.
  const Bytes keep_bytes = Pattern(500, 77);
  const std::uint32_t keep = Make(keep_bytes, 30, 1);
  DB_Commit(file_);
  for (const Case& c : cases) {
    std::uint32_t ref = Make(Pattern(200, 5));
    const auto blocks = Links(ref);
    ASSERT_EQ(blocks.size(), 4u);
    c.damage(blocks);
    EXPECT_EQ(Raised([&] { c.operation(&ref); }), kErrDbBadRecord) << c.what;
    EXPECT_EQ(Content(keep), keep_bytes) << c.what;
    // Returns to the commit that holds only the kept chain, so each case builds its chain on
    // undamaged blocks.
    Txn_RollBack(file_);
  }
}

struct Config {
  int pool_frames;
  int chains;
  // Largest length passed to Chain_Write in a run.
  std::uint32_t max_length;
  int operations;
  unsigned seed;
};

// GoogleTest prints a parameter through this operator, so a failing run names its pool size and
// seed.
std::ostream& operator<<(std::ostream& os, const Config& c) {
  return os << "pool " << c.pool_frames << ", chains " << c.chains << ", max " << c.max_length
            << ", seed " << c.seed;
}

// What each chain holds, committed and in the step; the chain references live in the store
// root block, so that they follow undo and redo with the content.
struct Model {
  // Committed is the content at the last commit and step is the content after the open step's
  // edits. They are kept apart because an undone step can still be redone.
  std::vector<Bytes> committed, step;
  bool changed = false, undone = false;

  // With an undone step the committed content is what the file shows; after a redo the step's
  // content is visible again.
  const std::vector<Bytes>& Visible() const { return changed && !undone ? step : committed; }
  // A step that stands undone is discarded by the commit, not saved. Step is then reset to the
  // committed content, since the next edits build on that.
  void Commit() {
    if (changed && !undone) committed = step;
    step = committed;
    changed = undone = false;
  }
};

class ChainModelTest : public ChainTest, public ::testing::WithParamInterface<Config> {
 protected:
  // Chain c has its reference in the 32-bit word at byte 4 * c of the root block.
  std::uint32_t Ref(int c) { return U32At(Store_RootBlock(file_), 4 * c); }
  void SetRef(int c, std::uint32_t ref) { PutU32(Store_RootBlock(file_), 4 * c, ref); }

  void CheckAll(const Model& model, const std::string& where) {
    // Adds up the root and every linked block. Comparing the sum with Used() shows blocks that
    // were lost from a chain without being freed, which reading the content alone would not.
    std::uint32_t blocks = 1;  // the root
    for (int c = 0; c < GetParam().chains; ++c) {
      const Bytes& expected = model.Visible()[c];
      const std::uint32_t ref = Ref(c);
      ASSERT_EQ(ref == 0, expected.empty()) << where << " chain " << c;
      ASSERT_EQ(Content(ref), expected) << where << " chain " << c;
      const auto links = Links(ref);
      ASSERT_EQ(links.size(), Chain_BlocksFor(expected.size())) << where << " chain " << c;
      for (std::uint32_t n : links) {
        // Type and owner are both derived from the chain's index, so a block that slipped into
        // another chain is recognised.
        ASSERT_EQ(TypeOf(n), 23 + c) << where;
        ASSERT_EQ(U32At(n, kBlockOwner), 100u + c) << where;
      }
      blocks += links.size();
    }
    ASSERT_EQ(Used(), blocks) << where;
    ASSERT_EQ(BlockProblems(), "") << where;
  }
};

TEST_P(ChainModelTest, RandomWritesReadAsTheByteVectorsSay) {
  const Config& config = GetParam();
  // The file is closed before the pool is changed and then opened again, so that the whole run
  // works with the configured number of frames.
  DB_Close(file_);
  UsePool(config.pool_frames);
  file_ = DB_OpenPath(path_.c_str(), nullptr);
  // The root is created and committed before the first step, so no undo can take away the block
  // that holds the references.
  Store_RootBlock(file_);
  DB_Commit(file_);
  Model model;
  model.committed.assign(config.chains, Bytes());
  model.step = model.committed;
  std::mt19937 rng(config.seed);
  // Returns a number from 0 to n - 1, and 0 for n = 0, where the modulo would divide by zero.
  auto pick = [&](std::uint32_t n) { return n == 0 ? 0u : static_cast<std::uint32_t>(rng() % n); };
  for (int i = 0; i < config.operations; ++i) {
    std::ostringstream where;
    where << "op " << i;
    // Of 100 draws, 60 edit a chain, 12 commit, 20 toggle between undo and redo, 4 reopen the file
    // and 4 read part of a chain.
    const int choice = static_cast<int>(rng() % 100);
    if (choice < 60) {
      // An edit after an undo has to begin a new step, and otherwise one edit in five does. The
      // model treats the start of a step as a commit of what is visible.
      if (model.undone || rng() % 5 == 0) {
        Undo_Begin(file_, 12);
        model.Commit();
      }
      const int c = static_cast<int>(rng() % config.chains);
      // The reference is taken after the model's commit, which assigns the step vectors anew.
      Bytes& content = model.step[c];
      std::uint32_t ref = Ref(c);
      const std::uint16_t fc = static_cast<std::uint16_t>(23 + c);
      const std::uint32_t owner = 100 + c;
      const int kind = static_cast<int>(rng() % 10);
      if (kind == 0) {
        Chain_Free(file_, &ref);
        content.clear();
        where << " free " << c;
      } else if (kind == 1) {
        const std::uint32_t length = content.size() + pick(300);
        Chain_Extend(file_, ref, length, fc, owner);
        // Extending reference 0 creates no chain, so the model stays empty in that case too.
        if (ref != 0) content.resize(std::max<std::size_t>(content.size(), length), 0);
        where << " extend " << c << " to " << length;
      } else {
        const std::uint32_t old = content.size();
        // Kind 2 picks any length up to the limit and kind 3 empties the chain. The rest grow it
        // by up to 399 bytes and, half the time, cut up to 199 off again, so that lengths mostly
        // move in small steps.
        std::uint32_t length = kind == 2   ? pick(config.max_length + 1)
                               : kind == 3 ? 0
                                           : std::min(config.max_length, old + pick(400)) -
                                                 (rng() % 2 ? pick(std::min(old, 200u)) : 0);
        // Also catches a subtraction that wraps: with a limit of 120 and a chain extended to 250,
        // taking 150 from 120 gives a huge unsigned number, which becomes 120 here.
        length = std::min(length, config.max_length);
        // Offset and count are drawn so that their sum never exceeds the length; a write past it
        // would raise the error for chains that are too long.
        const std::uint32_t offset = pick(length + 1);
        const std::uint32_t count = pick(length - offset + 1);
        const Bytes data = Pattern(count, static_cast<std::uint8_t>(rng()));
        Chain_Write(file_, &ref, data.data(), offset, count, length, fc, owner);
        // The model follows the rules of Chain_Write: cut at the new length, zeros for what is
        // new, then the written bytes on top.
        content.resize(length, 0);
        if (length > old) std::fill(content.begin() + old, content.end(), 0);
        std::copy(data.begin(), data.end(), content.begin() + offset);
        where << " write " << c << " at " << offset << " count " << count << " length " << length;
      }
      // Stored after every edit, because a write may create the first block and a free sets the
      // reference to 0. It belongs to the same step, so an undo restores the reference together
      // with the blocks.
      SetRef(c, ref);
      model.changed = true;
      model.undone = false;
    } else if (choice < 72) {
      DB_Commit(file_);
      model.Commit();
      where << " commit";
    } else if (choice < 92) {
      Undo_Toggle(file_);
      // Without an edit since the last commit there is nothing to undo, so the toggle must leave
      // the content alone.
      if (model.changed) model.undone = !model.undone;
      where << " toggle";
    } else if (choice < 96) {
      DB_Close(file_);
      // Closing saves the visible state: a step in effect is kept, and an undone one is gone after
      // the reopen.
      model.Commit();
      file_ = DB_OpenPath(path_.c_str(), nullptr);
      ASSERT_NE(file_, nullptr);
      where << " reopen";
    } else {
      const int c = static_cast<int>(rng() % config.chains);
      const Bytes& content = model.Visible()[c];
      const std::uint32_t offset = pick(content.size() + 1);
      const std::uint32_t count = pick(content.size() - offset + 1);
      // One byte more than the read asks for, filled with 0xEE, shows whether the read wrote past
      // its count.
      Bytes out(count + 1, 0xEE);
      const std::uint32_t read = Chain_Read(file_, Ref(c), out.data(), offset, count);
      ASSERT_EQ(read, Ref(c) == 0 ? 0u : count) << where.str();
      if (read > 0) {
        ASSERT_TRUE(std::equal(out.begin(), out.begin() + count, content.begin() + offset));
      }
      ASSERT_EQ(out[count], 0xEE);
      where << " read";
    }
    CheckAll(model, where.str());
    // A failed ASSERT inside CheckAll returns only from that function, so the loop has to stop
    // itself or it would go on from a state the model no longer matches.
    if (HasFatalFailure()) break;
  }
}

// In the third configuration four chains at the length limit would take 5,244 blocks, about 82
// pages, more than its 64 frames hold at once.
INSTANTIATE_TEST_SUITE_P(Configs, ChainModelTest,
                         ::testing::Values(Config{128, 4, 400, 300, 1}, Config{64, 6, 3000, 200, 2},
                                           Config{64, 4, kMaxChainLength, 80, 3},
                                           Config{256, 8, 120, 400, 4}));

}  // namespace
