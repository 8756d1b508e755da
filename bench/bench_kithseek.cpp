// Kithseek's building blocks on the sizes of a large online search: a million family-link adds and
// lookups, decoding 100,000 delta-coded hit names, and compacting the packed runs of 100,000
// individuals.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "app/kithseek/ks_delta.h"
#include "app/kithseek/ks_link_table.h"
#include "app/kithseek/ks_pack.h"

namespace {

struct LinkKey {
  std::uint32_t individual, record;
  std::uint16_t volume;
  KsLink link;
};

// Hits as an online reply gives them for a searched group of 2,000 individuals: records spread
// over large volumes, a few family groups a record.
std::vector<LinkKey> LinkKeys(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<LinkKey> keys(n);
  for (LinkKey& k : keys) {
    k.individual = 1 + rng() % 2000;
    k.record = rng() % 5000000;
    k.volume = static_cast<std::uint16_t>(1 + rng() % 40);
    k.link = KsLink_Set(rng() % 2 == 0, static_cast<std::uint16_t>(1 + rng() % 6));
  }
  return keys;
}

void BM_LinkTableAdd(benchmark::State& state) {
  const auto keys = LinkKeys(static_cast<std::size_t>(state.range(0)), 1);
  for (auto _ : state) {
    KsLinkTable table;
    KsLinkTable_Construct(&table);
    KsLinkTable_Reserve(&table, 2000 * 500);  // as the search does: 500 for each individual
    for (const LinkKey& k : keys) KsLinkTable_Add(&table, k.individual, k.record, k.volume, k.link);
    // Adds are placed in their chains when the entries are first read: that is part of the time.
    benchmark::DoNotOptimize(KsLinkTable_At(&table, KsLinkTable_Count(&table)));
    state.PauseTiming();
    KsLinkTable_Free(&table);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LinkTableAdd)->Arg(1000000)->Unit(benchmark::kMillisecond);

// One Has on the full table, half of them for keys it holds. The keys are spread over a table
// far larger than the caches: each lookup of a held key costs the memory's latency. The questions
// are drawn beforehand and read in turn, so that finding the next key costs the loop no miss of
// its own (a caller has its key at hand).
void BM_LinkTableLookup(benchmark::State& state) {
  const auto keys = LinkKeys(1000000, 1);
  const auto misses = LinkKeys(1000, 2);
  KsLinkTable table;
  KsLinkTable_Construct(&table);
  for (const LinkKey& k : keys) KsLinkTable_Add(&table, k.individual, k.record, k.volume, k.link);
  // The adds placed before the clock starts (BM_LinkTableAdd times that).
  benchmark::DoNotOptimize(KsLinkTable_At(&table, 1));
  std::vector<LinkKey> questions(1 << 20);
  for (std::size_t i = 0; i < questions.size(); ++i) {
    questions[i] = (i & 1) != 0 ? keys[(i * 7919) % keys.size()] : misses[i % misses.size()];
  }
  std::size_t i = 0;
  for (auto _ : state) {
    const LinkKey& k = questions[i];
    benchmark::DoNotOptimize(KsLinkTable_Has(&table, k.individual, k.record, k.volume, k.link));
    i = (i + 1) & (questions.size() - 1);
  }
  KsLinkTable_Free(&table);
}
BENCHMARK(BM_LinkTableLookup)->Unit(benchmark::kNanosecond);

// The delta the server sends from one name to the next: copy the common start, skip the rest of
// the previous name's middle, give the new middle as literals, and end with the common tail.
void AppendDelta(const std::string& previous, const std::string& name,
                 std::vector<std::uint8_t>* out) {
  std::size_t start = 0;
  while (start < previous.size() && start < name.size() && previous[start] == name[start]) ++start;
  std::size_t tail = 0;
  while (tail < previous.size() - start && tail < name.size() - start &&
         previous[previous.size() - 1 - tail] == name[name.size() - 1 - tail]) {
    ++tail;
  }
  auto ops = [&](std::uint8_t op, std::size_t n) {
    for (; n > 0; n -= std::min<std::size_t>(n, 63)) {
      out->push_back(KsDelta_Op(op, static_cast<std::uint8_t>(std::min<std::size_t>(n, 63))));
    }
  };
  ops(kKsDeltaCopy, start);
  ops(kKsDeltaSkip, previous.size() - start - tail);
  for (std::size_t at = start; at < name.size() - tail; at += 63) {
    const std::size_t n = std::min<std::size_t>(63, name.size() - tail - at);
    out->push_back(KsDelta_Op(kKsDeltaLiteral, static_cast<std::uint8_t>(n)));
    out->insert(out->end(), name.begin() + static_cast<std::ptrdiff_t>(at),
                name.begin() + static_cast<std::ptrdiff_t>(at + n));
  }
  ops(kKsDeltaCopy, tail > 63 ? tail - 63 : 0);
  out->push_back(
      KsDelta_Op(kKsDeltaCopyEnd, static_cast<std::uint8_t>(std::min<std::size_t>(tail, 63))));
}

void BM_DeltaDecodeNames(benchmark::State& state) {
  static const char* const kSurnames[] = {"ABBOTT", "BAKER",  "CARTER", "DAVIES",  "EDWARDS",
                                          "FISHER", "GREEN",  "HUGHES", "JACKSON", "KING",
                                          "LEWIS",  "MORGAN", "PARKER", "ROBERTS", "SMITH",
                                          "SMYTHE", "TAYLOR", "WALKER", "WHITE",   "YOUNG"};
  static const char* const kGiven[] = {"Ann",   "Edward", "Elizabeth", "George",
                                       "Henry", "James",  "John",      "Margaret",
                                       "Mary",  "Sarah",  "Thomas",    "William"};
  const auto n = static_cast<std::size_t>(state.range(0));
  std::mt19937 rng(3);
  std::vector<std::string> names(n);
  for (std::string& name : names) {
    name =
        std::string(kSurnames[rng() % 20]) + ", " + kGiven[rng() % 12] + " " + kGiven[rng() % 12];
  }
  std::sort(names.begin(), names.end());  // hits arrive in name order
  std::vector<std::uint8_t> stream;
  std::string previous;
  for (const std::string& name : names) {
    AppendDelta(previous, name, &stream);
    previous = name;
  }
  HugeBuf delta;
  HugeBuf_Init(&delta);
  for (auto _ : state) {
    char name[2][kKsNameMax + 1] = {{0}, {0}};
    std::uint32_t at = 0;
    int now = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const std::int32_t taken = KsDelta_Complete(
          stream.data() + at, static_cast<std::uint32_t>(stream.size() - at), &delta);
      KsDelta_Apply(name[now ^ 1], name[now], HugeBuf_Ptr(&delta, 0),
                    static_cast<std::uint32_t>(taken));
      now ^= 1;
      at += static_cast<std::uint32_t>(taken);
    }
    if (names.back() != name[now]) state.SkipWithError("a name decoded wrong");
    benchmark::DoNotOptimize(name);
  }
  HugeBuf_Free(&delta);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DeltaDecodeNames)->Arg(100000)->Unit(benchmark::kMillisecond);

struct PackOwner {
  std::vector<std::uint32_t> offsets, lengths;
};
std::uint32_t pack_count(void* o) {
  return static_cast<std::uint32_t>(static_cast<PackOwner*>(o)->offsets.size());
}
std::uint32_t pack_length(void* o, std::uint32_t r) {
  return static_cast<PackOwner*>(o)->lengths[r];
}
std::uint32_t* pack_offset(void* o, std::uint32_t r) {
  return &static_cast<PackOwner*>(o)->offsets[r];
}

// 100,000 runs of match words (4 to 64 bytes each), grown in random order so that most moved and
// left gaps, then compacted.
void BM_PackCompact(benchmark::State& state) {
  const auto runs = static_cast<std::uint32_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    PackOwner owner{std::vector<std::uint32_t>(runs, kKsPackNoSpace),
                    std::vector<std::uint32_t>(runs, 0)};
    KsPack pack;
    KsPack_Init(&pack, &owner, pack_count, pack_length, pack_offset);
    std::mt19937 rng(4);
    for (std::uint32_t step = 0; step < runs * 2; ++step) {
      const std::uint32_t r = rng() % runs;
      const std::uint32_t n = std::min<std::uint32_t>(owner.lengths[r] + 4 * (1 + rng() % 8), 64);
      KsPack_Grow(&pack, r, n);
      owner.lengths[r] = n;
    }
    state.ResumeTiming();
    KsPack_Compact(&pack);
    benchmark::DoNotOptimize(HugeBuf_Length(&pack.data));
    state.PauseTiming();
    KsPack_Free(&pack);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PackCompact)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
