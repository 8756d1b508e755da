#include "app/kithseek/ks_pack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "app/store/tests/support/store_test.h"
#include "wrapper/memory.h"

namespace {

// An owner as the report stream keeps one: an offset and a length for each of its runs.
struct Owner {
  std::vector<std::uint32_t> offsets;
  std::vector<std::uint32_t> lengths;
};

std::uint32_t owner_count(void* owner) {
  return static_cast<std::uint32_t>(static_cast<Owner*>(owner)->offsets.size());
}
std::uint32_t owner_length(void* owner, std::uint32_t run) {
  return static_cast<Owner*>(owner)->lengths[run];
}
std::uint32_t* owner_offset(void* owner, std::uint32_t run) {
  return &static_cast<Owner*>(owner)->offsets[run];
}

class KsPackTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    KsPack_Init(&pack_, &owner_, owner_count, owner_length, owner_offset);
  }
  void TearDown() override {
    KsPack_Free(&pack_);
    StoreTest::TearDown();
  }

  void AddRuns(std::uint32_t n) {
    owner_.offsets.resize(owner_.offsets.size() + n, kKsPackNoSpace);
    owner_.lengths.resize(owner_.lengths.size() + n, 0);
  }
  // Grows the run to hold text and puts it there, as an owner does.
  void Put(std::uint32_t run, const std::string& text) {
    KsPack_Grow(&pack_, run, static_cast<std::uint32_t>(text.size()));
    std::memcpy(HugeBuf_Ptr(&pack_.data, owner_.offsets[run]), text.data(), text.size());
    owner_.lengths[run] = static_cast<std::uint32_t>(text.size());
  }
  std::string Run(std::uint32_t run) const {
    if (owner_.lengths[run] == 0) return {};
    return std::string(reinterpret_cast<const char*>(HugeBuf_Ptr(&pack_.data, owner_.offsets[run])),
                       owner_.lengths[run]);
  }
  std::string Data() const {
    const std::uint32_t n = HugeBuf_Length(&pack_.data);
    return n == 0 ? std::string()
                  : std::string(reinterpret_cast<const char*>(HugeBuf_Ptr(&pack_.data, 0)), n);
  }

  Owner owner_;
  KsPack pack_;
};

TEST_F(KsPackTest, GrowingExtendsTheLastRunInPlaceAndMovesAnyOtherLeavingAGap) {
  AddRuns(3);
  Put(0, "aaaa");  // no space yet: placed at the end, nothing copied
  EXPECT_EQ(owner_.offsets[0], 0u);
  Put(1, "bb");
  EXPECT_EQ(owner_.offsets[1], 4u);
  EXPECT_EQ(Data(), "aaaabb");

  Put(1, "bbBBB");  // the last run: in place
  EXPECT_EQ(owner_.offsets[1], 4u);
  EXPECT_EQ(Data(), "aaaabbBBB");

  Put(0, "aaaaAA");  // not last: moved to the end, its old bytes left as a gap
  EXPECT_EQ(owner_.offsets[0], 9u);
  EXPECT_EQ(Data(), "aaaabbBBBaaaaAA");
  EXPECT_EQ(Run(0), "aaaaAA");
  EXPECT_EQ(Run(1), "bbBBB");

  // A size the run already has, and a size of 0, change nothing.
  KsPack_Grow(&pack_, 1, 3);
  KsPack_Grow(&pack_, 2, 0);
  EXPECT_EQ(owner_.offsets[1], 4u);
  EXPECT_EQ(owner_.offsets[2], kKsPackNoSpace);
  EXPECT_EQ(HugeBuf_Length(&pack_.data), 15u);

  // Compaction: run order, no gaps, and a run of length 0 at the running total.
  KsPack_Compact(&pack_);
  EXPECT_EQ(Data(), "aaaaAAbbBBB");
  EXPECT_EQ(owner_.offsets, (std::vector<std::uint32_t>{0, 6, 11}));
  // Only the length counts: a run given space but never filled takes none after compaction.
  KsPack_Grow(&pack_, 2, 8);
  EXPECT_EQ(owner_.offsets[2], 11u);  // it ended the data (length 0 at the end): in place
  EXPECT_EQ(HugeBuf_Length(&pack_.data), 19u);
  KsPack_Compact(&pack_);
  EXPECT_EQ(Data(), "aaaaAAbbBBB");
}

TEST_F(KsPackTest, ARewriteWritesOverTheRunAndRestoresTheLengthWhateverWasAppended) {
  AddRuns(3);
  Put(0, "first");
  Put(1, "second");
  Put(2, "third");
  KsPack_RewriteRun(&pack_, 1);
  EXPECT_EQ(pack_.rewriting, 1u);
  EXPECT_EQ(HugeBuf_Length(&pack_.data), 5u);
  HugeBuf_Append(&pack_.data, "SEC", 3);
  owner_.lengths[1] = 3;
  KsPack_EndRewrite(&pack_);
  EXPECT_EQ(pack_.rewriting, 0u);
  EXPECT_EQ(Data(), "firstSECondthird");
  EXPECT_EQ(Run(1), "SEC");
  EXPECT_EQ(Run(2), "third");

  // The last run, rewritten longer than the data it ended: the former length still comes back.
  KsPack_RewriteRun(&pack_, 2);
  HugeBuf_Append(&pack_.data, "THIRD and more", 14);
  KsPack_EndRewrite(&pack_);
  EXPECT_EQ(Data(), "firstSECondTHIRD");

  // A run without space is rewritten at the end.
  AddRuns(1);
  KsPack_RewriteRun(&pack_, 3);
  EXPECT_EQ(HugeBuf_Length(&pack_.data), 16u);
  KsPack_EndRewrite(&pack_);
  EXPECT_EQ(HugeBuf_Length(&pack_.data), 16u);
}

TEST_F(KsPackTest, SizesPastThirtyTwoBitsAndMemoryShortageLeaveEveryRunAsItWas) {
  AddRuns(2);
  Put(0, "keep");
  Put(1, "these");
  const Owner before = owner_;
  const std::string data = Data();
  // Each is refused with the store's allocation error, 406.
  struct Case {
    const char* what;
    std::uint32_t run;
    std::uint32_t size;
    int fail_allocation;
  };
  const Case cases[] = {
      {"the last run in place, past 32 bits", 1, 0xFFFFFFFCu, 0},
      {"a run moved to the end, past 32 bits", 0, 0xFFFFFFF0u, 0},
      {"the last run in place, no memory", 1, 100000, 1},
      {"a run moved to the end, no memory", 0, 100000, 1},
  };
  for (const Case& c : cases) {
    memory_fail_next(c.fail_allocation);
    EXPECT_EQ(Raised([&] { KsPack_Grow(&pack_, c.run, c.size); }), 406) << c.what;
    memory_fail_next(0);
    EXPECT_EQ(owner_.offsets, before.offsets) << c.what;
    EXPECT_EQ(Data(), data) << c.what;
  }
  memory_fail_next(1);
  EXPECT_EQ(Raised([&] { KsPack_Compact(&pack_); }), 406);
  memory_fail_next(0);
  EXPECT_EQ(owner_.offsets, before.offsets);
  EXPECT_EQ(Data(), data);
}

// Random grows, rewrites and compactions against a map of run to bytes: every owner's bytes
// survive every step, and a compaction leaves exactly their sum.
TEST_F(KsPackTest, RandomGrowsRewritesAndCompactionsKeepEveryOwnersBytes) {
  constexpr std::uint32_t kRuns = 60;
  AddRuns(kRuns);
  std::map<std::uint32_t, std::string> model;
  std::mt19937 random(206);
  auto bytes = [&](std::uint32_t n) {
    std::string s(n, '\0');
    for (char& ch : s) ch = static_cast<char>('a' + random() % 26);
    return s;
  };
  for (int step = 0; step < 4000; ++step) {
    const std::uint32_t run = random() % kRuns;
    const std::uint32_t what = random() % 10;
    if (what < 6) {
      // Grow and append, as a match list gains words.
      const std::string more = bytes(random() % 40);
      const std::string grown = model[run] + more;
      KsPack_Grow(&pack_, run, static_cast<std::uint32_t>(grown.size()));
      if (!grown.empty()) {
        std::memcpy(HugeBuf_Ptr(&pack_.data, owner_.offsets[run]), grown.data(), grown.size());
      }
      owner_.lengths[run] = static_cast<std::uint32_t>(grown.size());
      model[run] = grown;
    } else if (what < 9 && owner_.offsets[run] != kKsPackNoSpace) {
      // Rewrite with no more than the run holds.
      const std::string text = bytes(random() % (model[run].size() + 1));
      KsPack_RewriteRun(&pack_, run);
      HugeBuf_Append(&pack_.data, text.data(), static_cast<std::uint32_t>(text.size()));
      KsPack_EndRewrite(&pack_);
      owner_.lengths[run] = static_cast<std::uint32_t>(text.size());
      model[run] = text;
    } else if (what == 9) {
      KsPack_Compact(&pack_);
      std::string expected;
      for (std::uint32_t r = 0; r < kRuns; ++r) {
        EXPECT_EQ(owner_.offsets[r], expected.size()) << "step " << step << ", run " << r;
        expected += model[r];
      }
      ASSERT_EQ(Data(), expected) << "step " << step;
    }
    for (std::uint32_t r = 0; r < kRuns; ++r) {
      ASSERT_EQ(Run(r), model[r]) << "step " << step << ", run " << r;
    }
  }
}

// A search grows the runs in no order, each growth moving a run to the end and leaving a gap:
// the gaps are taken back as the buffer fills, so it stays within a bound of the runs' own bytes
// (gaps at most the runs plus 1 MiB when the buffer fills, which then grows by half).
TEST_F(KsPackTest, RunsGrownInTurnLeaveGapsBoundedByTheirOwnBytes) {
  constexpr std::uint32_t kRuns = 200;
  constexpr std::uint32_t kTurns = 100;
  AddRuns(kRuns);
  std::vector<std::string> model(kRuns);
  std::uint64_t live = 0;
  std::uint32_t most = 0;
  for (std::uint32_t turn = 0; turn < kTurns; ++turn) {
    for (std::uint32_t r = 0; r < kRuns; ++r) {
      model[r] += std::string(100, static_cast<char>('a' + (r + turn) % 26));
      Put(r, model[r]);
      live += 100;
      most = std::max(most, HugeBuf_Length(&pack_.data));
      ASSERT_LE(HugeBuf_Length(&pack_.data), 3 * live + (3u << 19) + model[r].size())
          << "turn " << turn << ", run " << r;
    }
  }
  for (std::uint32_t r = 0; r < kRuns; ++r) ASSERT_EQ(Run(r), model[r]) << "run " << r;
  // Without taking gaps back the buffer would hold every copy, about 100 MB here.
  EXPECT_LT(most, 8u << 20);
}

}  // namespace
