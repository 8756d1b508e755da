// PagedArray and the two sets built on it, IdSet and Bits.
#include "app/store/paged_array.h"

#include <array>
#include <map>
#include <random>
#include <vector>

#include "app/store/bits.h"
#include "app/store/id_set.h"
#include "app/store/tests/support/store_test.h"
#include "wrapper/memory.h"

namespace {

// Checks a growable array of fixed-size slots kept in 4096-byte pages, and the ordered id set and
// the bit set built on it. The fixture owns one of each structure plus a copy target. Its tests
// call Init on what they use, work through the free functions and read fields such as page_count_
// directly, while TearDown releases everything. After these fixed examples, a parameterised suite
// runs seeded random operations on a set and on a standard container side by side, so each return
// value can be predicted from the container before the two are compared.
class PagedArrayTest : public StoreTest {
 protected:
  // Frees all four structures although a test sets up only some of them, so the Free functions
  // must accept one that was never passed to Init. The base class is torn down last, after the
  // pages are given back.
  void TearDown() override {
    PagedArray_Free(&array_);
    IdSet_Free(&set_);
    IdSet_Free(&copy_);
    Bits_Free(&bits_);
    StoreTest::TearDown();
  }

  // Entry numbers run from 1 to the size inclusive, so a loop from 0 would miss the last entry.
  std::vector<std::uint32_t> Ids(IdSet* set) {
    std::vector<std::uint32_t> ids;
    for (std::uint32_t i = 1; i <= id_set_size(set); ++i) ids.push_back(id_set_entry(set, i)->id);
    return ids;
  }

  PagedArray array_;
  IdSet set_;
  IdSet copy_;
  Bits bits_;
};

TEST_F(PagedArrayTest, SlotsAreRoundedAndPagesHoldWholeSlots) {
  struct Case {
    std::uint32_t asked;
    std::uint16_t slot_size;
    std::uint16_t per_page;
  };
  // Slot sizes round up to a multiple of 4, and a page holds only whole slots: 5 becomes 8, giving
  // 4096 / 8 = 512, while 12 stays 12 and gives 341, with 4 bytes of the page left over.
  for (const Case& c : {Case{12, 12, 341}, Case{16, 16, 256}, Case{1, 4, 1024}, Case{5, 8, 512},
                        Case{4096, 4096, 1}}) {
    PagedArray a;
    PagedArray_Init(&a, c.asked);
    EXPECT_EQ(a.slot_size_, c.slot_size) << c.asked;
    EXPECT_EQ(a.slots_per_page_, c.per_page) << c.asked;
  }

  PagedArray_Init(&array_, 12);
  auto* last_of_first = static_cast<std::uint8_t*>(PagedArray_Slot(&array_, 340));
  EXPECT_EQ(last_of_first, array_.pages_[0] + 340 * 12);
  void* first_of_second = PagedArray_Slot(&array_, 341);
  EXPECT_EQ(first_of_second, array_.pages_[1]);
  EXPECT_EQ(array_.page_count_, 2u);
}

TEST_F(PagedArrayTest, EveryTouchAllocatesOnlyItsOwnPage) {
  Bits_Init(&bits_);
  // Even a test of an unset bit allocates the page it reads. Bit 1000000 lies in slot 125000; at
  // 1024 slots per page that is page index 122, so the directory has 123 entries and just one of
  // them is filled.
  EXPECT_FALSE(Bits_Test(&bits_, 1000000));
  EXPECT_EQ(bits_.array_.page_count_, 123u);
  int pages = 0;
  for (std::uint32_t i = 0; i < bits_.array_.page_count_; ++i) pages += bits_.array_.pages_[i] != 0;
  EXPECT_EQ(pages, 1);

  // Addresses handed out stay put while the directory grows.
  PagedArray_Init(&array_, 8);
  auto* first = static_cast<std::uint32_t*>(PagedArray_Slot(&array_, 3));
  *first = 77;
  // With 8-byte slots, 512 to a page, this slot is on page 9765. The directory has to grow far
  // beyond its first size, yet callers may keep pointers to slots because the pages themselves do
  // not move.
  PagedArray_Slot(&array_, 5000000);
  EXPECT_EQ(static_cast<std::uint32_t*>(PagedArray_Slot(&array_, 3)), first);
  EXPECT_EQ(*first, 77u);

  // A freed array is empty and can be used again.
  PagedArray_Free(&array_);
  EXPECT_EQ(array_.page_count_, 0u);
  EXPECT_EQ(*static_cast<std::uint32_t*>(PagedArray_Slot(&array_, 3)), 0u);
}

TEST_F(PagedArrayTest, MemoryShortageRaises406) {
  PagedArray_Init(&array_, 16);
  memory_fail_next(1);
  EXPECT_EQ(Raised([&] { PagedArray_Slot(&array_, 10); }), 406);

  IdSet_Init(&set_);
  IdSet_Add(&set_, 1);
  memory_fail_next(1);  // the page of the new last entry
  EXPECT_EQ(Raised([&] {
              for (std::uint32_t id = 2; id < 1000; ++id) IdSet_Add(&set_, id);
            }),
            406);
  // Every add that returned is there, in order, and nothing else.
  const std::uint32_t n = id_set_size(&set_);
  // Entries take 16 bytes, 256 to a page, and are numbered from 1, so 255 is the last one on the
  // first page. Adding id 256 needs the second page, and the failure must leave the size as it
  // was.
  EXPECT_EQ(n, 255u);
  EXPECT_EQ(Ids(&set_).back(), n);
}

TEST_F(PagedArrayTest, IdSetKeepsIdsInUnsignedOrder) {
  IdSet_Init(&set_);
  EXPECT_EQ(IdSet_Add(&set_, 5), 1);
  EXPECT_EQ(IdSet_Add(&set_, 3), 1);
  EXPECT_EQ(IdSet_Add(&set_, 9), 1);
  EXPECT_EQ(IdSet_Add(&set_, 3), 0);
  EXPECT_EQ(Ids(&set_), (std::vector<std::uint32_t>{3, 5, 9}));
  EXPECT_EQ(IdSet_Find(&set_, 9), 3u);
  EXPECT_EQ(IdSet_Find(&set_, 3), 1u);
  EXPECT_EQ(IdSet_Find(&set_, 4), 0u);

  // The top bit is set here, so a signed comparison would sort this id before 0 instead of last.
  IdSet_Add(&set_, 2147483648u);
  IdSet_Add(&set_, 0);
  EXPECT_EQ(Ids(&set_), (std::vector<std::uint32_t>{0, 3, 5, 9, 2147483648u}));

  EXPECT_EQ(IdSet_Remove(&set_, 5), 1);
  EXPECT_EQ(IdSet_Remove(&set_, 5), 0);
  EXPECT_EQ(Ids(&set_), (std::vector<std::uint32_t>{0, 3, 9, 2147483648u}));

  // A new entry: value 0, counter 1, every flag 1.
  const IdSetEntry* entry = id_set_entry(&set_, IdSet_Find(&set_, 9));
  EXPECT_EQ(entry->value, 0u);
  EXPECT_EQ(entry->counter, 1);
  for (std::uint8_t flag : entry->flags) EXPECT_EQ(flag, 1);
}

TEST_F(PagedArrayTest, IdSetFieldsAnswerZeroForAbsentIds) {
  IdSet_Init(&set_);
  IdSet_Add(&set_, 10);
  IdSet_Add(&set_, 20);
  // The value 99 shows that the call writes to out even when the id is absent: it must come back
  // as 0, not be left alone.
  std::uint32_t out = 99;
  EXPECT_EQ(IdSet_GetValue(&set_, 10), 0u);
  EXPECT_EQ(IdSet_GetValue(&set_, 11), 0u);
  EXPECT_EQ(IdSet_GetValueOut(&set_, 10, &out), 1);
  EXPECT_EQ(out, 0u);
  out = 99;
  EXPECT_EQ(IdSet_GetValueOut(&set_, 11, &out), 0);
  EXPECT_EQ(out, 0u);

  EXPECT_EQ(IdSet_SetValue(&set_, 20, 7), 1);
  EXPECT_EQ(IdSet_SetValue2(&set_, 10, 8), 1);
  EXPECT_EQ(IdSet_SetValue(&set_, 21, 7), 0);
  EXPECT_EQ(IdSet_GetValue(&set_, 20), 7u);
  EXPECT_EQ(IdSet_GetValue(&set_, 10), 8u);

  EXPECT_EQ(IdSet_SetCount(&set_, 10, 0xFFFF), 1);
  // A result of 0 is ambiguous: here a present counter went from 65535 to 0, while below the same
  // answer means that id 21 is absent.
  EXPECT_EQ(IdSet_AddToCount(&set_, 10, 1), 0);  // 16-bit wrap
  EXPECT_EQ(IdSet_AddToCount(&set_, 20, 4), 5);
  EXPECT_EQ(IdSet_AddToCount(&set_, 21, 4), 0);
  EXPECT_EQ(IdSet_GetCount(&set_, 20), 5);
  EXPECT_EQ(IdSet_SetCount(&set_, 21, 3), 0);

  EXPECT_EQ(IdSet_SetFlag(&set_, 20, 5, 9), 1);
  EXPECT_EQ(IdSet_GetFlag(&set_, 20, 5), 9);
  EXPECT_EQ(IdSet_GetFlag(&set_, 21, 5), 0);
  // Flag numbers outside 0-5 would reach the next entry: they read 0 and set nothing.
  EXPECT_EQ(IdSet_SetFlag(&set_, 10, 6, 9), 0);
  EXPECT_EQ(IdSet_GetFlag(&set_, 10, 6), 0);
  // Flag 6 of entry 1 would land on the first byte of entry 2, which is its id, so an unchanged 20
  // proves that nothing was written past the flags.
  EXPECT_EQ(id_set_entry(&set_, 2)->id, 20u);

  IdSet_SetFlagAll(&set_, nullptr, 2, 0);
  EXPECT_EQ(IdSet_GetFlag(&set_, 10, 2), 0);
  EXPECT_EQ(IdSet_GetFlag(&set_, 20, 2), 0);
  EXPECT_EQ(IdSet_GetFlag(&set_, 20, 1), 1);

  // Clears values and counters but keeps ids and flags. The counter goes to 0, not back to the 1
  // that a new entry starts with.
  IdSet_ResetCounts(&set_);
  EXPECT_EQ(IdSet_GetValue(&set_, 20), 0u);
  EXPECT_EQ(IdSet_GetCount(&set_, 20), 0);
  EXPECT_EQ(IdSet_GetFlag(&set_, 20, 5), 9);
  EXPECT_EQ(Ids(&set_), (std::vector<std::uint32_t>{10, 20}));
}

std::vector<std::pair<std::uint32_t, int>> holder_calls;
// Packs code and value into one number for easy comparison: code 81 with value 1 is recorded as
// 811.
void RecordHolderFlag(void* holder, std::uint32_t id, int field_code, int value) {
  EXPECT_EQ(*static_cast<int*>(holder), 42);
  holder_calls.emplace_back(id, field_code * 10 + value);
}

TEST_F(PagedArrayTest, SetFlagAllWithAHolderSetsTheIndividualFlags) {
  IdSet_Init(&set_);
  IdSet_Add(&set_, 4);
  IdSet_Add(&set_, 2);
  int holder = 42;
  holder_calls.clear();
  id_set_install_holder_flag_setter(RecordHolderFlag);
  IdSet_SetFlagAll(&set_, &holder, 81, 1);
  // The setter is installed without naming a set, so it is taken out again before other tests run.
  id_set_install_holder_flag_setter(nullptr);
  EXPECT_EQ(holder_calls, (std::vector<std::pair<std::uint32_t, int>>{{2, 811}, {4, 811}}));
  EXPECT_EQ(IdSet_GetFlag(&set_, 2, 1), 1);  // the entries' own flags are not touched
}

TEST_F(PagedArrayTest, CounterOrderPutsTheMostRecentFirstAmongEquals) {
  IdSet_Init(&set_);
  IdSet_AddByCount(&set_, 'a', 2);
  IdSet_AddByCount(&set_, 'b', 5);
  IdSet_AddByCount(&set_, 'c', 2);
  // A new entry goes in front of those with an equal counter, so 'c' lands between 'b' (5) and the
  // older 'a' (2). Taking from the end therefore yields the lowest counter, and the oldest among
  // equals.
  EXPECT_EQ(Ids(&set_), (std::vector<std::uint32_t>{'b', 'c', 'a'}));
  EXPECT_EQ(IdSet_Last(&set_), std::uint32_t{'a'});
  EXPECT_EQ(IdSet_PopLast(&set_), std::uint32_t{'a'});
  EXPECT_EQ(IdSet_PopLast(&set_), std::uint32_t{'c'});
  EXPECT_EQ(IdSet_PopLast(&set_), std::uint32_t{'b'});
  EXPECT_EQ(IdSet_PopLast(&set_), 0u);
  EXPECT_EQ(IdSet_Last(&set_), 0u);

  // A long queue across several pages comes out lowest counter first, oldest first among equals.
  for (std::uint32_t i = 0; i < 1000; ++i) IdSet_AddByCount(&set_, i, i % 7);
  std::uint32_t previous_counter = 0;
  std::uint32_t previous_id = 0;
  for (std::uint32_t i = 0; i < 1000; ++i) {
    // The counter has to be read before the pop, which returns only the id and removes the entry.
    // Expected ids run 0, 7, 14 up to 994, then 1, 8 and so on.
    const std::uint32_t counter = id_set_entry(&set_, id_set_size(&set_))->counter;
    const std::uint32_t id = IdSet_PopLast(&set_);
    ASSERT_EQ(counter, id % 7);
    if (i > 0) {
      ASSERT_GE(counter, previous_counter);
      if (counter == previous_counter) {
        ASSERT_GT(id, previous_id);
      }
    }
    previous_counter = counter;
    previous_id = id;
  }
}

TEST_F(PagedArrayTest, ClearKeepsThePagesAndCopyTakesTheEntries) {
  IdSet_Init(&set_);
  IdSet_Init(&copy_);
  for (std::uint32_t id = 0; id < 600; id += 2) IdSet_Add(&set_, id);
  IdSet_SetValue(&set_, 500, 5);
  IdSet_Add(&copy_, 1);
  // Copying replaces the target's content: id 1, added just before, must be gone, since the source
  // holds only even ids.
  IdSet_Copy(&set_, &copy_);
  EXPECT_EQ(Ids(&copy_), Ids(&set_));
  EXPECT_EQ(IdSet_GetValue(&copy_, 500), 5u);

  const std::uint32_t pages = set_.array_.page_count_;
  IdSet_Clear(&set_);
  EXPECT_EQ(id_set_size(&set_), 0u);
  EXPECT_EQ(IdSet_Find(&set_, 500), 0u);
  EXPECT_EQ(set_.array_.page_count_, pages);
  IdSet_Free(&set_);
  EXPECT_EQ(set_.array_.page_count_, 0u);
  EXPECT_EQ(IdSet_Add(&set_, 3), 1);
}

TEST_F(PagedArrayTest, BitsSetTestAndClear) {
  Bits_Init(&bits_);
  EXPECT_EQ(bits_.array_.slot_size_, 4);
  EXPECT_EQ(Bits_Clear(&bits_, 77), 0);
  EXPECT_FALSE(Bits_Test(&bits_, 77));
  Bits_Set(&bits_, 77);
  EXPECT_TRUE(Bits_Test(&bits_, 77));
  EXPECT_FALSE(Bits_Test(&bits_, 76));
  EXPECT_FALSE(Bits_Test(&bits_, 78));
  // Bit n lies in bit n mod 8 of the first byte of slot n / 8.
  EXPECT_EQ(*static_cast<std::uint8_t*>(PagedArray_Slot(&bits_.array_, 9)), 1 << 5);
  EXPECT_NE(Bits_Clear(&bits_, 77), 0);
  EXPECT_FALSE(Bits_Test(&bits_, 77));
  // The highest possible bit is in slot 536870911, page index 524287, which exercises the largest
  // directory a 32-bit bit number can ask for.
  Bits_Set(&bits_, 0xFFFFFFFFu);
  EXPECT_TRUE(Bits_Test(&bits_, 0xFFFFFFFFu));
}

// Random operations on the structures and on standard containers, compared as they go. Each row
// names the structure, the mix of ids and how long it runs; the failing row is printed.
struct ModelCase {
  const char* name;
  bool bits;  // Bits against std::vector<bool>, else IdSet against std::map
  unsigned seed;
  int operations;
  // Must not be 0, because random numbers are reduced modulo it. In a bits row it is also the
  // length of the model vector and of the final sweep, so very wide ranges suit only the id set.
  std::uint32_t id_range;   // ids drawn below this
  std::uint32_t ascending;  // ids first added in ascending order (steps of 3) before the mix
};

class ModelTest : public StoreTest, public ::testing::WithParamInterface<ModelCase> {};

// The defaults equal those of a freshly added entry, so model[id] alone mirrors a successful add.
struct EntryModel {
  std::uint32_t value = 0;
  std::uint16_t counter = 1;
  std::array<std::uint8_t, 6> flags{1, 1, 1, 1, 1, 1};
};

// The map iterates in ascending unsigned order, which must match entry numbers 1, 2, 3 and so on.
// A failed ASSERT only leaves this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
// as well.
void CheckIdSet(IdSet* set, const std::map<std::uint32_t, EntryModel>& model) {
  ASSERT_EQ(id_set_size(set), model.size());
  std::uint32_t i = 1;
  for (const auto& [id, m] : model) {
    const IdSetEntry* e = id_set_entry(set, i++);
    ASSERT_EQ(e->id, id);
    ASSERT_EQ(e->value, m.value);
    ASSERT_EQ(e->counter, m.counter);
    for (int k = 0; k < 6; ++k) ASSERT_EQ(e->flags[k], m.flags[k]);
  }
}

void RunIdSet(const ModelCase& c) {
  std::mt19937 rng(c.seed);
  IdSet set;
  IdSet_Init(&set);
  std::map<std::uint32_t, EntryModel> model;
  // Adds exactly c.ascending ids: 70000 gives 0, 3, up to 209997, and 0 skips the loop.
  for (std::uint32_t id = 0; id / 3 < c.ascending; id += 3) {
    ASSERT_EQ(IdSet_Add(&set, id), 1);
    model[id];
  }
  constexpr int kCheckEvery = 500;
  for (int step = 0; step < c.operations; ++step) {
    const std::uint32_t id = static_cast<std::uint32_t>(rng() % c.id_range);
    const auto it = model.find(id);
    // Taken before the switch, since some cases change the model and the expected results depend
    // on the state before the operation.
    const bool present = it != model.end();
    switch (rng() % 7) {
      case 0:
      case 1:
        ASSERT_EQ(IdSet_Add(&set, id), present ? 0 : 1);
        // For an id already present this leaves the model entry alone, just as a repeated add must
        // keep value, counter and flags.
        model[id];
        break;
      case 2:
        ASSERT_EQ(IdSet_Remove(&set, id), present ? 1 : 0);
        model.erase(id);
        break;
      case 3: {
        const std::uint32_t rank =
            present ? static_cast<std::uint32_t>(std::distance(model.begin(), it)) + 1 : 0;
        ASSERT_EQ(IdSet_Find(&set, id), rank);
        break;
      }
      case 4: {
        const std::uint32_t value = static_cast<std::uint32_t>(rng());
        ASSERT_EQ(IdSet_SetValue(&set, id, value), present ? 1 : 0);
        if (present) it->second.value = value;
        std::uint32_t out = 1;
        ASSERT_EQ(IdSet_GetValueOut(&set, id, &out), present ? 1 : 0);
        ASSERT_EQ(out, present ? value : 0);
        break;
      }
      case 5: {
        const int delta = static_cast<int>(rng() % 5) - 2;
        // The cast wraps like the 16-bit counter: a counter of 1 with delta -2 gives 65535.
        const std::uint16_t expected =
            present ? static_cast<std::uint16_t>(it->second.counter + delta) : 0;
        ASSERT_EQ(IdSet_AddToCount(&set, id, delta), expected);
        if (present) it->second.counter = expected;
        break;
      }
      default: {
        const int k = static_cast<int>(rng() % 6);
        const auto flag = static_cast<std::uint8_t>(rng());
        ASSERT_EQ(IdSet_SetFlag(&set, id, k, flag), present ? 1 : 0);
        if (present) it->second.flags[k] = flag;
        ASSERT_EQ(IdSet_GetFlag(&set, id, k), present ? flag : 0);
      }
    }
    // A full comparison walks every entry, so it runs only at every 500th step, with a last one
    // after the loop.
    if (step % kCheckEvery == 0) {
      ASSERT_NO_FATAL_FAILURE(CheckIdSet(&set, model)) << "after step " << step;
    }
  }
  ASSERT_NO_FATAL_FAILURE(CheckIdSet(&set, model));
  IdSet copy;
  IdSet_Init(&copy);
  IdSet_Copy(&set, &copy);
  ASSERT_NO_FATAL_FAILURE(CheckIdSet(&copy, model));
  IdSet_Free(&copy);
  IdSet_Free(&set);
}

void RunBits(const ModelCase& c) {
  std::mt19937 rng(c.seed);
  Bits bits;
  Bits_Init(&bits);
  std::vector<bool> model(c.id_range);
  // The second bound keeps n inside the model vector, whose size is id_range.
  for (std::uint32_t n = 0; n / 3 < c.ascending && n < c.id_range; n += 3) {
    Bits_Set(&bits, n);
    model[n] = true;
  }
  for (int step = 0; step < c.operations; ++step) {
    const std::uint32_t n = static_cast<std::uint32_t>(rng() % c.id_range);
    switch (rng() % 3) {
      case 0:
        Bits_Set(&bits, n);
        model[n] = true;
        break;
      case 1:
        // Clear reports whether the bit was set before, as zero or nonzero, so the result is
        // reduced to a bool before comparing.
        ASSERT_EQ(Bits_Clear(&bits, n) != 0, model[n]) << "bit " << n;
        model[n] = false;
        break;
      default:
        ASSERT_EQ(Bits_Test(&bits, n) != 0, model[n]) << "bit " << n;
    }
  }
  // Sweeps the whole range, so a set or clear that touched a neighbouring bit shows up even if
  // that bit was never drawn again.
  for (std::uint32_t n = 0; n < c.id_range; ++n) ASSERT_EQ(Bits_Test(&bits, n) != 0, model[n]);
  Bits_Free(&bits);
}

TEST_P(ModelTest, MatchesTheStandardContainer) {
  const ModelCase& c = GetParam();
  if (c.bits) {
    RunBits(c);
  } else {
    RunIdSet(c);
  }
}

const ModelCase kModelCases[] = {
    {"IdSetSmallDense", false, 1, 20000, 64, 0},
    {"IdSetAcrossPages", false, 2, 30000, 5000, 0},
    {"IdSetSparseWide", false, 3, 20000, 0xFFFFFFFFu, 0},
    // More than 65,535 entries: the set grows instead of running over.
    {"IdSetPast65535", false, 4, 6000, 230000, 70000},
    {"BitsDense", true, 5, 50000, 300, 0},
    {"BitsAcrossPages", true, 6, 100000, 100000, 0},
    {"BitsSparseTwoMillion", true, 7, 50000, 2000000, 1000},
};

// The row's name becomes part of the test name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Configurations, ModelTest, ::testing::ValuesIn(kModelCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
