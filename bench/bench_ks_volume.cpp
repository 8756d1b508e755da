// The Kithseek volume table at its largest, 4,095 volumes (the report's 12-bit volume codes) of
// the newest edition with hit-field codes and 60-year weight lists: the RVTINFO section read and
// checked as a report's open and verification do, and a search's 4,095 volumes merged into a
// report's table of 2,048 (refreshed, and 2,047 new ones added) or of 4,095 (all refreshed).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/kithseek/ks_vol_check.h"
#include "app/kithseek/ks_vol_merge.h"
#include "app/kithseek/ks_volume.h"
#include "app/kithseek/ks_volume_cd.h"
#include "app/store/check_context.h"
#include "wrapper/error.h"

namespace {

// Measures reading, checking and merging volume tables made from synthetic entries. entry_list
// encodes one volume as bytes, make_table parses such lists into a table, and Tables owns the two
// tables a benchmark works on. One benchmark writes a table to a buffer and reads it back into the
// other; the second merges one table into the other. Both keep the preparation of each round out
// of the timing and check the outcome, so a broken table is reported as an error instead of a
// time.
constexpr std::uint32_t kEdition = 0x1000000;

// Encodes a volume as its position in two bytes, low byte first, then the texts in fixed order,
// each ended by a zero byte. Position 4,095 (0x0FFF) becomes FF 0F. The texts carry no tags, so
// their order alone tells them apart, and none may contain a zero byte.
std::vector<std::uint8_t> entry_list(std::uint16_t position, std::uint16_t number, bool ids) {
  std::string years;
  // Gives 60 weights from 500 to 913 in steps of 7, each followed by a colon, the last one too:
  // 240 characters in all.
  for (int y = 0; y < 60; ++y) years += std::to_string(500 + 7 * y) + ":";
  const std::string texts[kKsEntryTexts] = {std::to_string(number),
                                            ids ? "12" : "1",
                                            "Source of volume " + std::to_string(number),
                                            "Family History Library",
                                            "Extracted records",
                                            "0.35",
                                            "1.5",
                                            "1:6/30/2001",
                                            "Notes on the volume",
                                            "R",
                                            "1840",
                                            "1899",
                                            years,
                                            "3",
                                            "10:20:30:40:50:60:70",
                                            "1850",
                                            "12",
                                            "300:200:400:124",
                                            "Parish register " + std::to_string(number) +
                                                " (births and baptisms)|{first} {second}, {3}|"
                                                "{first} {second} born {4} in {5}",
                                            "1:2:3:8:11:17"};
  std::vector<std::uint8_t> list = {static_cast<std::uint8_t>(position),
                                    static_cast<std::uint8_t>(position >> 8)};
  for (const std::string& t : texts) {
    list.insert(list.end(), t.begin(), t.end());
    list.push_back(0);
  }
  return list;
}

// count volumes numbered from first; numbers up to 1,365 carry record ids (they stand in front).
void make_table(KsVolumeTable* table, std::uint32_t count, std::uint16_t first) {
  // Clearing first lets the same table be filled again, as the merge benchmark does in each round.
  KsVol_Clear(table);
  KsVol_PutEdition(table, kEdition);
  KsVol_PutSetNumber(table, 9990);
  KsVol_PutDiscs(table, 1, "A");
  KsVol_PutIndexName(table, "Online Version");
  KsVol_Allocate(table, count);
  // Positions count from 1, and the volume number is first + p - 1. With first = 1 the two are
  // equal, so volume 1,365 is the last one given record ids and 1,366 the first without.
  for (std::uint32_t p = 1; p <= count; ++p) {
    const std::vector<std::uint8_t> list =
        entry_list(static_cast<std::uint16_t>(p), static_cast<std::uint16_t>(first + p - 1),
                   first + p - 1 <= 1365);
    KsVol_ParseEntry(table, p, list.data(), static_cast<std::uint32_t>(list.size()), kEdition);
  }
  table->form = kKsFormFull;
  KsVol_NoteEdition(table);
  // Adds 2,000 hit details under the keys 13, 26 and so on up to 26,000, so the table holds more
  // than its volumes.
  for (std::uint32_t key = 1; key <= 2000; ++key) {
    KsDetail_Set(table, key * 13, "Given name", "Surname of the hit");
  }
}

// Constructs both tables before use and destructs them on leaving the benchmark, whichever way it
// ends.
struct Tables {
  KsVolumeTable a;
  KsVolumeTable b;
  Tables() {
    Error_Initialize();
    KsVol_Construct(&a);
    KsVol_Construct(&b);
  }
  ~Tables() {
    KsVol_Destruct(&a);
    KsVol_Destruct(&b);
  }
};

void BM_ReadAndCheck4095(benchmark::State& state) {
  Tables t;
  make_table(&t.a, kKsVolMaxCount, 1);
  HugeBuf section;
  HugeBuf_Init(&section);
  KsVol_Write(&t.a, &section);
  const std::uint32_t bytes = HugeBuf_Length(&section);
  HugeBuf copy;
  HugeBuf_Init(&copy);
  CheckContext context;
  Check_InitState(&context, nullptr, nullptr);
  context.to_list = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Each round reads a fresh copy of the section into a cleared table, so no round depends on
    // what the one before left behind. Copying and clearing happen while the clock is stopped.
    HugeBuf_Free(&copy);
    HugeBuf_AppendBuf(&copy, &section);
    KsVol_Clear(&t.b);
    state.ResumeTiming();
    KsVol_Read(&t.b, &copy);
    benchmark::DoNotOptimize(KsVol_Check(&t.b, &context, kKsVolCheckBase));
  }
  // The errors are looked at once after the loop, which keeps this test out of the timing.
  if (context.errors != 0) state.SkipWithError("the table did not pass its check");
  state.counters["section_bytes"] = bytes;
  Check_ReleaseState(&context);
  HugeBuf_Free(&copy);
  HugeBuf_Free(&section);
}
BENCHMARK(BM_ReadAndCheck4095)->Unit(benchmark::kMillisecond);

void BM_Merge4095(benchmark::State& state) {
  Tables t;
  make_table(&t.b, kKsVolMaxCount, 1);
  const auto target = static_cast<std::uint32_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    // The merge changes its target, so that is rebuilt untimed in each round, while the incoming
    // table is built once. Both number from 1, so volumes 1 to target are in both and the rest are
    // new.
    make_table(&t.a, target, 1);
    state.ResumeTiming();
    KsVol_MergeIncoming(&t.a, &t.b);
  }
  CheckContext context;
  Check_InitState(&context, nullptr, nullptr);
  context.to_list = 0;
  KsVol_Check(&t.a, &context, kKsVolCheckBase);
  // Whichever target size was asked for, the result must hold 4,095 volumes: 2,048 + 2,047, or
  // 4,095 + 0. Only the last round's table is checked.
  if (context.errors != 0 || KsVol_Count(&t.a) != kKsVolMaxCount) {
    state.SkipWithError("the merged table is not whole and sound");
  }
  Check_ReleaseState(&context);
}
BENCHMARK(BM_Merge4095)->Arg(2048)->Arg(kKsVolMaxCount)->Unit(benchmark::kMillisecond);

}  // namespace
