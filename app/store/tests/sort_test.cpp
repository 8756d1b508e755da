#include "app/store/sort.h"

#include <algorithm>
#include <bit>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "app/store/tests/support/store_test.h"
#include "wrapper/ini.h"

namespace {

// Elements as the callers' tables hold them: a key to sort by and the element's first position,
// which shows how equal keys were moved.
struct Item {
  int key;
  std::uint32_t origin;
};

struct Table {
  std::vector<Item> items;
  long compares = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> swaps;
  long raise_after = -1;  // the compare that raises an error, -1 for none
};

int CompareItems(void* p, std::uint32_t i, std::uint32_t j) {
  auto* t = static_cast<Table*>(p);
  EXPECT_LT(i, t->items.size());
  EXPECT_LT(j, t->items.size());
  if (t->compares++ == t->raise_after) Error(330, 0);
  const int a = t->items[i].key;
  const int b = t->items[j].key;
  return a < b ? -1 : a > b ? 1 : 0;
}

void SwapItems(void* p, std::uint32_t i, std::uint32_t j) {
  auto* t = static_cast<Table*>(p);
  t->swaps.emplace_back(i, j);
  std::swap(t->items[i], t->items[j]);
}

Table MakeTable(std::vector<int> keys) {
  Table t;
  for (std::uint32_t i = 0; i < keys.size(); ++i) t.items.push_back({keys[i], i});
  return t;
}

std::vector<int> Keys(const Table& t) {
  std::vector<int> keys;
  for (const Item& item : t.items) keys.push_back(item.key);
  return keys;
}

class SortTest : public StoreTest {};

// Inputs that sorts are known to stumble on, for both methods.
TEST_F(SortTest, EveryShapeOfInputEndsInOrder) {
  struct Shape {
    const char* name;
    std::function<int(int i, int n, std::mt19937& rng)> key;
  };
  const std::vector<Shape> shapes = {
      {"random", [](int, int, std::mt19937& rng) { return static_cast<int>(rng() % 1000000); }},
      {"few distinct", [](int, int, std::mt19937& rng) { return static_cast<int>(rng() % 3); }},
      {"sorted", [](int i, int, std::mt19937&) { return i; }},
      {"reversed", [](int i, int n, std::mt19937&) { return n - i; }},
      {"all equal", [](int, int, std::mt19937&) { return 7; }},
      {"organ pipe", [](int i, int n, std::mt19937&) { return std::min(i, n - i); }},
      {"sawtooth", [](int i, int, std::mt19937&) { return i % 17; }},
      {"sorted, last smallest", [](int i, int n, std::mt19937&) { return i == n - 1 ? -1 : i; }},
  };
  for (SortMethod method : {SortMethod::kQuick, SortMethod::kHeap}) {
    for (const Shape& shape : shapes) {
      for (int n : {2, 3, 4, 5, 17, 100, 1000, 4097}) {
        SCOPED_TRACE(::testing::Message()
                     << shape.name << " n=" << n << " heap=" << (method == SortMethod::kHeap));
        std::mt19937 rng(static_cast<unsigned>(n));
        std::vector<int> keys;
        for (int i = 0; i < n; ++i) keys.push_back(shape.key(i, n, rng));
        Table t = MakeTable(keys);
        sort_run_with(method, &t, static_cast<std::uint32_t>(n), CompareItems, SwapItems, 1);
        std::sort(keys.begin(), keys.end());
        ASSERT_EQ(Keys(t), keys);
        // Never more than a small multiple of n log n comparisons.
        const long bound = 8L * n * std::bit_width(static_cast<unsigned>(n)) + 8;
        ASSERT_LE(t.compares, bound);
      }
    }
  }
}

TEST_F(SortTest, NothingToSortCallsNoCallback) {
  for (std::uint32_t n : {0u, 1u}) {
    Table t = MakeTable({5});
    Sort_Run(&t, n, CompareItems, SwapItems, 1);
    sort_run_with(SortMethod::kHeap, &t, n, CompareItems, SwapItems, 0);
    EXPECT_EQ(t.compares, 0);
    EXPECT_TRUE(t.swaps.empty());
  }
}

// The sort is not stable. What it does promise for equal elements: the quicksort leaves a run
// of them where it is, and the heap sort exchanges only what its heap order asks for.
TEST_F(SortTest, EqualElementsAndTheTwoElementHeap) {
  Table equal = MakeTable(std::vector<int>(50, 3));
  Sort_Run(&equal, 50, CompareItems, SwapItems, 0);
  EXPECT_TRUE(equal.swaps.empty());
  std::vector<int> ascending(100);
  std::iota(ascending.begin(), ascending.end(), 0);
  Table sorted = MakeTable(ascending);
  Sort_Run(&sorted, 100, CompareItems, SwapItems, 0);
  EXPECT_TRUE(sorted.swaps.empty());

  using Swaps = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
  Table in_order = MakeTable({1, 2});
  sort_run_with(SortMethod::kHeap, &in_order, 2, CompareItems, SwapItems, 0);
  EXPECT_EQ(in_order.swaps, (Swaps{{0, 1}, {0, 1}}));
  EXPECT_EQ(Keys(in_order), (std::vector<int>{1, 2}));

  Table reversed = MakeTable({2, 1});
  sort_run_with(SortMethod::kHeap, &reversed, 2, CompareItems, SwapItems, 0);
  EXPECT_EQ(reversed.swaps, (Swaps{{0, 1}}));
  EXPECT_EQ(Keys(reversed), (std::vector<int>{1, 2}));

  // Equal keys are not kept in their first order.
  Table mixed = MakeTable({2, 1, 2, 1, 2, 1, 2, 1});
  Sort_Run(&mixed, 8, CompareItems, SwapItems, 0);
  std::vector<std::uint32_t> origins;
  for (const Item& item : mixed.items) origins.push_back(item.origin);
  EXPECT_EQ(Keys(mixed), (std::vector<int>{1, 1, 1, 1, 2, 2, 2, 2}));
  EXPECT_FALSE(std::is_sorted(origins.begin(), origins.begin() + 4) &&
               std::is_sorted(origins.begin() + 4, origins.end()));
}

// Two elements in order: the quicksort leaves them alone, the heap sort exchanges them twice.
TEST_F(SortTest, UseHeapSortInTheSettingsChoosesTheHeapSort) {
  ini_reset();
  Ini_Initialize(nullptr);
  struct Case {
    const char* value;
    std::size_t swaps;
  };
  for (const Case& c :
       {Case{"Yes", 2}, Case{"TRUE", 2}, Case{"No", 0}, Case{"maybe", 0}, Case{nullptr, 0}}) {
    Ini_PutString("Options", "UseHeapSort", c.value);
    Table t = MakeTable({1, 2});
    Sort_Run(&t, 2, CompareItems, SwapItems, 0);
    EXPECT_EQ(t.swaps.size(), c.swaps) << (c.value ? c.value : "(missing)");
  }
  ini_reset();
}

TEST_F(SortTest, AnErrorInACallbackEndsTheSortWithTheElementsIntact) {
  std::mt19937 rng(9);
  std::vector<int> keys(500);
  for (int& k : keys) k = static_cast<int>(rng() % 100);
  for (SortMethod method : {SortMethod::kQuick, SortMethod::kHeap}) {
    Table t = MakeTable(keys);
    t.raise_after = 700;
    EXPECT_EQ(Raised([&] { sort_run_with(method, &t, 500, CompareItems, SwapItems, 1); }), 330);
    std::vector<int> now = Keys(t);
    std::vector<int> before = keys;
    std::sort(now.begin(), now.end());
    std::sort(before.begin(), before.end());
    EXPECT_EQ(now, before);
  }
}

// An adversary that decides the elements' values only as the sort compares them, always so as
// to make the pivot as bad as possible (after McIlroy, "A killer adversary for quicksort"). Plain
// quicksort goes quadratic against it; the sort must stay within n log n.
struct Adversary {
  std::vector<std::uint32_t> at;  // element at each position
  std::vector<std::uint32_t> value;
  std::uint32_t gas;  // not yet decided: larger than every decided value
  std::uint32_t solid = 0;
  std::uint32_t candidate = 0;
  long compares = 0;
};

int CompareAdversary(void* p, std::uint32_t i, std::uint32_t j) {
  auto* a = static_cast<Adversary*>(p);
  ++a->compares;
  const std::uint32_t x = a->at[i];
  const std::uint32_t y = a->at[j];
  if (a->value[x] == a->gas && a->value[y] == a->gas) {
    a->value[x == a->candidate ? x : y] = a->solid++;
  }
  if (a->value[x] == a->gas) {
    a->candidate = x;
  } else if (a->value[y] == a->gas) {
    a->candidate = y;
  }
  return a->value[x] < a->value[y] ? -1 : a->value[x] > a->value[y] ? 1 : 0;
}

void SwapAdversary(void* p, std::uint32_t i, std::uint32_t j) {
  auto* a = static_cast<Adversary*>(p);
  std::swap(a->at[i], a->at[j]);
}

TEST_F(SortTest, AnAdversaryCannotMakeItQuadratic) {
  for (std::uint32_t n : {1000u, 20000u}) {
    Adversary a;
    a.gas = n;
    a.value.assign(n, n);
    a.at.resize(n);
    std::iota(a.at.begin(), a.at.end(), 0u);
    Sort_Run(&a, n, CompareAdversary, SwapAdversary, 0);
    std::vector<std::uint32_t> values;
    for (std::uint32_t x : a.at) values.push_back(a.value[x]);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_LE(a.compares, 8L * n * std::bit_width(n)) << "n=" << n;
  }
}

}  // namespace
