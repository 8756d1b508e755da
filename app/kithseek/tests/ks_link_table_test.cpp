#include "app/kithseek/ks_link_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <tuple>
#include <vector>

#include "app/store/tests/support/store_test.h"
#include "wrapper/memory.h"

namespace {

// The table as the plain chain walk builds it, entry by entry, without any index: the entries
// the real table makes must be exactly these, numbers and all.
class PlainLinkTable {
 public:
  void Add(std::uint32_t individual, std::uint32_t record, std::uint16_t volume, KsLink link) {
    if (entries_.empty()) {
      entries_.assign(10000, KsLinkEntry{0, 0xFFFF, 0, 0, 0});
      entries_.back().record = 0;
    }
    // Already held?
    for (std::uint32_t e =
             Walk(KsLinkTable_Slot(individual, record, volume), individual, record, volume);
         e != 0; e = Walk(At(e).next, individual, record, volume)) {
      if (At(e).link == link.raw) return;
    }
    const KsLinkEntry data{individual, record, volume, link.raw, 0};
    std::uint32_t e = KsLinkTable_Slot(individual, record, volume);
    if (At(e).individual == 0) {
      At(e) = data;
      return;
    }
    entries_.push_back(KsLinkEntry{0, 0, 0, 0, 0});
    const auto n = static_cast<std::uint32_t>(entries_.size());
    while (At(e).volume < volume && At(e).next != 0) e = At(e).next;
    if (At(e).volume == volume) {
      while (At(e).record <= record && At(e).volume == volume && At(e).next != 0) e = At(e).next;
    }
    if (At(e).volume < volume || (At(e).volume == volume && At(e).record <= record)) {
      At(e).next = n;
      At(n) = data;
    } else {
      At(n) = At(e);
      At(e) = data;
      At(e).next = n;
    }
  }
  const std::vector<KsLinkEntry>& entries() const { return entries_; }

 private:
  KsLinkEntry& At(std::uint32_t n) { return entries_[n - 1]; }
  std::uint32_t Walk(std::uint32_t e, std::uint32_t individual, std::uint32_t record,
                     std::uint16_t volume) {
    for (; e != 0; e = At(e).next) {
      if (At(e).volume < volume || (At(e).volume == volume && At(e).record < record)) continue;
      if (At(e).volume != volume || At(e).record != record) return 0;
      if (At(e).individual == individual) return e;
    }
    return 0;
  }
  std::vector<KsLinkEntry> entries_;
};

class KsLinkTableTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    KsLinkTable_Construct(&table_);
  }
  void TearDown() override {
    KsLinkTable_Free(&table_);
    StoreTest::TearDown();
  }

  // The entry numbers of the key's entries, in the order Next gives them.
  std::vector<std::uint32_t> Entries(std::uint32_t individual, std::uint32_t record,
                                     std::uint16_t volume) const {
    std::vector<std::uint32_t> out;
    for (std::uint32_t e = KsLinkTable_Next(&table_, individual, record, volume, 0); e != 0;
         e = KsLinkTable_Next(&table_, individual, record, volume, e)) {
      out.push_back(e);
    }
    return out;
  }

  // The entry numbers of the chain from a home slot.
  std::vector<std::uint32_t> Chain(std::uint32_t home) const {
    std::vector<std::uint32_t> out;
    for (std::uint32_t e = home; e != 0; e = KsLinkTable_At(&table_, e)->next) {
      out.push_back(e);
      if (out.size() > KsLinkTable_Count(&table_)) break;  // a cycle would be a fault
    }
    return out;
  }

  KsLinkTable table_;
};

TEST_F(KsLinkTableTest, HomeSlotsHashTheKeyInWrapping32BitArithmetic) {
  struct Case {
    std::uint32_t individual, record;
    std::uint16_t volume;
    std::uint32_t slot;
  };
  const Case cases[] = {
      {1, 0, 0, 2},
      {1, 0, 9998, 10000},
      {1, 1, 0, 19},
      {0, 0, 0, 1},
      {9999, 0, 0, 10000},
      {0xFFFFFFFFu, 0, 1, 1},     // the sum wraps to 0
      {0, 0x10000000u, 0, 5457},  // 17 x record wraps to 0x10000000 (without the wrap: 2753)
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KsLinkTable_Slot(c.individual, c.record, c.volume), c.slot)
        << c.individual << "/" << c.record << "/" << c.volume;
  }
}

TEST_F(KsLinkTableTest, AnEmptyTableHoldsNothingAndStaysWithoutHomeSlots) {
  EXPECT_FALSE(KsLinkTable_Has(&table_, 1, 0, 0, KsLink{0}));
  EXPECT_FALSE(KsLinkTable_Has(&table_, 1, 2, 3, KsLink_Set(true, 1)));
  EXPECT_EQ(KsLinkTable_Next(&table_, 1, 2, 3, 0), 0u);
  EXPECT_FALSE(KsLinkTable_Related(&table_, 1, 2, 3, 4, kKsRelSpouse));
  EXPECT_EQ(KsLinkTable_Count(&table_), 0u);

  // Individual 0 marks empty slots: it is never stored, and never found among them.
  EXPECT_EQ(KsLinkTable_Add(&table_, 0, 0xFFFF, 0, KsLink_Set(false, 1)), 0);
  EXPECT_EQ(KsLinkTable_Count(&table_), 0u);
  EXPECT_NE(KsLinkTable_Add(&table_, 5, 7, 1, KsLink_Set(false, 1)), 0);
  EXPECT_EQ(KsLinkTable_Count(&table_), 10000u);
  EXPECT_EQ(KsLinkTable_Next(&table_, 0, 0xFFFF, 0, 0), 0u);
  EXPECT_EQ(KsLinkTable_Next(&table_, 0, 0, 0, 0), 0u);  // the last home slot's zero fill
  const KsLinkEntry* first = KsLinkTable_At(&table_, 1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->record, 0xFFFFu);
  EXPECT_EQ(KsLinkTable_At(&table_, 10000)->record, 0u);
}

TEST_F(KsLinkTableTest, ChainsKeepVolumeThenRecordOrderWhateverTheOrderOfAdding) {
  // Every key below hashes to home slot 189: volume + individual + 17 x record = 188.
  const KsLink g1 = KsLink_Set(true, 1);
  const KsLink g2 = KsLink_Set(false, 2);
  struct Key {
    std::uint32_t individual, record;
    std::uint16_t volume;
  };
  const Key a{100, 5, 3}, b{101, 5, 2}, c{103, 5, 0}, d{86, 6, 0}, e{187, 0, 1}, f{10100, 5, 3};
  for (const Key& k : {a, b, c, d, e, f}) {
    ASSERT_EQ(KsLinkTable_Slot(k.individual, k.record, k.volume), 189u);
  }

  KsLinkTable_Add(&table_, a.individual, a.record, a.volume, g1);  // takes the home slot
  KsLinkTable_Add(&table_, b.individual, b.record, b.volume, g1);  // lower volume: takes 189
  KsLinkTable_Add(&table_, d.individual, d.record, d.volume, g1);  // lower still
  KsLinkTable_Add(&table_, c.individual, c.record, c.volume, g1);  // same volume, lower record
  KsLinkTable_Add(&table_, a.individual, a.record, a.volume, g2);  // a second value of a's key
  KsLinkTable_Add(&table_, a.individual, a.record, a.volume, g1);  // already held: nothing
  KsLinkTable_Add(&table_, e.individual, e.record, e.volume, g2);  // between volumes 0 and 2
  KsLinkTable_Add(&table_, f.individual, f.record, f.volume, g2);  // a's volume and record

  EXPECT_EQ(KsLinkTable_Count(&table_), 10006u);
  EXPECT_EQ(Chain(189),
            (std::vector<std::uint32_t>{189, 10003, 10002, 10005, 10001, 10004, 10006}));
  EXPECT_EQ(Entries(c.individual, c.record, c.volume), std::vector<std::uint32_t>{189});
  EXPECT_EQ(Entries(d.individual, d.record, d.volume), std::vector<std::uint32_t>{10003});
  EXPECT_EQ(Entries(e.individual, e.record, e.volume), std::vector<std::uint32_t>{10002});
  EXPECT_EQ(Entries(b.individual, b.record, b.volume), std::vector<std::uint32_t>{10005});
  EXPECT_EQ(Entries(a.individual, a.record, a.volume), (std::vector<std::uint32_t>{10001, 10004}));
  EXPECT_EQ(Entries(f.individual, f.record, f.volume), std::vector<std::uint32_t>{10006});
  EXPECT_EQ(KsLinkTable_At(&table_, 10001)->link, g1.raw);  // the values in the order added
  EXPECT_EQ(KsLinkTable_At(&table_, 10004)->link, g2.raw);
  EXPECT_TRUE(KsLinkTable_Has(&table_, a.individual, a.record, a.volume, g2));
  EXPECT_FALSE(KsLinkTable_Has(&table_, f.individual, f.record, f.volume, g1));
  EXPECT_FALSE(KsLinkTable_Has(&table_, a.individual, a.record + 1, a.volume, g1));

  // Numbers outside the table, and a chain cut by a shorter count, lead nowhere.
  EXPECT_EQ(KsLinkTable_Next(&table_, a.individual, a.record, a.volume, 10007), 0u);
  EXPECT_EQ(KsLinkTable_At(&table_, 0), nullptr);
  EXPECT_EQ(KsLinkTable_At(&table_, 10007), nullptr);
  KsLinkTable_SetCount(&table_, 10003);
  EXPECT_TRUE(Entries(a.individual, a.record, a.volume).empty());
  EXPECT_EQ(Entries(d.individual, d.record, d.volume), std::vector<std::uint32_t>{10003});
  // Entries added after the cut take the numbers again, and no cut chain reaches them.
  KsLinkTable_Add(&table_, a.individual, a.record, a.volume, g1);
  EXPECT_EQ(Chain(189), (std::vector<std::uint32_t>{189, 10003, 10002, 10004}));
  KsLinkTable_Add(&table_, b.individual, b.record, b.volume, g1);
  EXPECT_EQ(Chain(189), (std::vector<std::uint32_t>{189, 10003, 10002, 10004, 10005}));
  EXPECT_EQ(Entries(a.individual, a.record, a.volume), std::vector<std::uint32_t>{10005});
  EXPECT_EQ(Entries(b.individual, b.record, b.volume), std::vector<std::uint32_t>{10004});
}

TEST_F(KsLinkTableTest, RelatedAsksForRolesInOneGroupThatFitTheRelation) {
  // One household record: H and W head group 1 with children C1 and C2; C1 also heads group 2
  // with S, and G is their child.
  const std::uint32_t record = 4711;
  const std::uint16_t volume = 12;
  enum : std::uint32_t { H = 1, W = 2, C1 = 3, C2 = 4, S = 5, G = 6, Stranger = 7 };
  const std::pair<std::uint32_t, KsLink> links[] = {
      {H, KsLink_Set(true, 1)},   {W, KsLink_Set(true, 1)},  {C1, KsLink_Set(false, 1)},
      {C2, KsLink_Set(false, 1)}, {C1, KsLink_Set(true, 2)}, {S, KsLink_Set(true, 2)},
      {G, KsLink_Set(false, 2)},
  };
  for (const auto& [who, link] : links) KsLinkTable_Add(&table_, who, record, volume, link);

  struct Case {
    std::uint32_t a, b;
    int relation;
    bool related;
  };
  const Case cases[] = {
      {H, W, kKsRelSpouse, true},
      {C1, S, kKsRelSpouse, true},
      {H, C1, kKsRelSpouse, false},
      {C1, C2, kKsRelSpouse, false},
      {C1, H, kKsRelParent, true},
      {G, S, kKsRelParent, true},
      {H, C1, kKsRelParent, false},
      {G, H, kKsRelParent, false},  // heads another group
      {C1, C2, kKsRelSibling, true},
      {H, W, kKsRelSibling, false},
      {C1, G, kKsRelSibling, false},
      {C2, G, kKsRelSibling, false},  // members of other groups
      {H, C1, kKsRelChild, true},
      {C1, G, kKsRelChild, true},
      {G, C1, kKsRelChild, false},
      {C2, C1, kKsRelChild, false},
      {H, W, 0, false},
      {H, W, 5, false},
      {H, Stranger, kKsRelSpouse, false},
      {Stranger, C1, kKsRelChild, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KsLinkTable_Related(&table_, c.a, c.b, record, volume, c.relation), c.related)
        << "A " << c.a << ", B " << c.b << ", relation " << c.relation;
  }
  // The same roles in another record or volume say nothing of this one.
  EXPECT_FALSE(KsLinkTable_Related(&table_, H, W, record + 1, volume, kKsRelSpouse));
  EXPECT_FALSE(KsLinkTable_Related(&table_, H, W, record, volume + 1, kKsRelSpouse));
}

// Random adds over keys crowded into a few home slots, against a map of key to the distinct
// values in the order they came and against the plain chain walk: every key finds exactly its
// values, every chain stays ordered and made of keys of its own slot, each collision costs one
// entry, and every entry is the one the plain walk makes.
TEST_F(KsLinkTableTest, RandomAddsAgreeWithAMapOfKeysToValues) {
  using Key =
      std::tuple<std::uint32_t, std::uint32_t, std::uint16_t>;  // individual, record, volume
  std::map<Key, std::vector<std::uint16_t>> model;
  PlainLinkTable plain;
  std::mt19937 random(152);
  std::uint32_t homes_used = 0;
  std::vector<bool> home_taken(10001, false);
  for (int i = 0; i < 20000; ++i) {
    // Individuals 10000 apart share slots with the same record and volume.
    const std::uint32_t individual = 1 + random() % 40 + 10000 * (random() % 3);
    const std::uint32_t record = random() % 6;
    const auto volume = static_cast<std::uint16_t>(random() % 5);
    const KsLink link = KsLink_Set(random() % 2 == 0, static_cast<std::uint16_t>(1 + random() % 4));
    ASSERT_NE(KsLinkTable_Add(&table_, individual, record, volume, link), 0);
    plain.Add(individual, record, volume, link);
    auto& values = model[Key{individual, record, volume}];
    if (std::find(values.begin(), values.end(), link.raw) == values.end()) {
      values.push_back(link.raw);
      const std::uint32_t home = KsLinkTable_Slot(individual, record, volume);
      if (!home_taken[home]) {
        home_taken[home] = true;
        ++homes_used;
      }
    }
  }
  std::size_t stored = 0;
  for (const auto& [key, values] : model) {
    const auto& [individual, record, volume] = key;
    std::vector<std::uint16_t> found;
    for (std::uint32_t e : Entries(individual, record, volume)) {
      found.push_back(KsLinkTable_At(&table_, e)->link);
    }
    EXPECT_EQ(found, values) << individual << "/" << record << "/" << volume;
    EXPECT_FALSE(KsLinkTable_Has(&table_, individual, record, volume, KsLink_Set(true, 9)));
    stored += values.size();
  }
  EXPECT_EQ(KsLinkTable_Count(&table_), 10000u + stored - homes_used);
  ASSERT_EQ(KsLinkTable_Count(&table_), plain.entries().size());
  EXPECT_EQ(std::memcmp(KsLinkTable_At(&table_, 1), plain.entries().data(),
                        plain.entries().size() * sizeof(KsLinkEntry)),
            0);
  for (std::uint32_t home = 1; home <= 10000; ++home) {
    if (!home_taken[home]) continue;
    std::pair<std::uint16_t, std::uint32_t> last{0, 0};
    for (std::uint32_t e : Chain(home)) {
      const KsLinkEntry* x = KsLinkTable_At(&table_, e);
      EXPECT_EQ(KsLinkTable_Slot(x->individual, x->record, x->volume), home) << "entry " << e;
      const std::pair<std::uint16_t, std::uint32_t> at{x->volume, x->record};
      EXPECT_LE(last, at) << "entry " << e;
      last = at;
    }
  }
}

// Adds wait to be placed until the entries are read: reads between rounds of adds of every size
// (one add, a few, many into chains that already hold entries) must find exactly the entries the
// walk makes one add at a time, and a lookup between adds must see every add made so far.
TEST_F(KsLinkTableTest, AddsPlacedBetweenReadsGiveTheEntriesOfOneAddAtATime) {
  PlainLinkTable plain;
  std::mt19937 random(1520);
  const int rounds[] = {1, 1, 7, 300, 2, 4000, 1, 50, 9000, 3};
  for (const int adds : rounds) {
    for (int i = 0; i < adds; ++i) {
      // Few homes and few records, so that later adds come before entries already placed.
      const std::uint32_t individual = 1 + random() % 30 + 10000 * (random() % 2);
      const std::uint32_t record = random() % 8;
      const auto volume = static_cast<std::uint16_t>(random() % 4);
      const KsLink link =
          KsLink_Set(random() % 2 == 0, static_cast<std::uint16_t>(1 + random() % 3));
      ASSERT_NE(KsLinkTable_Add(&table_, individual, record, volume, link), 0);
      plain.Add(individual, record, volume, link);
      ASSERT_TRUE(KsLinkTable_Has(&table_, individual, record, volume, link));
    }
    ASSERT_EQ(KsLinkTable_Count(&table_), plain.entries().size());
    ASSERT_EQ(std::memcmp(KsLinkTable_At(&table_, 1), plain.entries().data(),
                          plain.entries().size() * sizeof(KsLinkEntry)),
              0)
        << "after a round of " << adds;
  }
  // Next from the start of each key gives its first entry as the walk finds it.
  for (std::uint32_t n = 1; n <= KsLinkTable_Count(&table_); ++n) {
    const KsLinkEntry* x = KsLinkTable_At(&table_, n);
    if (x->individual == 0) continue;
    const std::uint32_t first = KsLinkTable_Next(&table_, x->individual, x->record, x->volume, 0);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(KsLinkTable_At(&table_, first)->individual, x->individual);
  }
}

TEST_F(KsLinkTableTest, MemoryShortageLeavesTheTableAsItWas) {
  memory_fail_next(1);
  EXPECT_NE(Raised([&] { KsLinkTable_Add(&table_, 1, 2, 3, KsLink_Set(true, 1)); }), 0);
  EXPECT_EQ(KsLinkTable_Count(&table_), 0u);
  EXPECT_EQ(Raised([&] { KsLinkTable_Reserve(&table_, 0x20000000u); }), 406);  // past 32 bits
  EXPECT_NE(KsLinkTable_Add(&table_, 1, 2, 3, KsLink_Set(true, 1)), 0);
  EXPECT_TRUE(KsLinkTable_Has(&table_, 1, 2, 3, KsLink_Set(true, 1)));
}

}  // namespace
