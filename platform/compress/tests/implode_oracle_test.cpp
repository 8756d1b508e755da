// implode writes exactly the bytes of the earlier entry-by-entry match search (the oracle in
// tests/support/reference_implode.cpp), in both codings and every dictionary: every stream
// stored before must come out the same. The inputs aim at the search's edges: the lengths where
// it changes chains (3 and 7 to 9 bytes), stops at once (258, all that is left) or tops out (518);
// repeats at the edges of each dictionary; chains that overflow their 256 or 64 entries; arrays
// of records that differ in a counter; and text, pages, noise and the buffer's slides.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/compress/implode.h"
#include "platform/compress/tests/support/codec.h"
#include "platform/compress/tests/support/sample_data.h"

namespace {

constexpr unsigned int kDicts[] = {kImplodeDict1024, kImplodeDict2048, kImplodeDict4096};

// Fixed-size records that differ only in a little-endian counter, as the report's saved lines
// and the store's index pages are.
Bytes counter_records(std::size_t count, std::size_t width, uint32_t step, uint32_t start) {
  Bytes out;
  for (std::size_t i = 0; i < count; ++i) {
    const uint32_t value = start + static_cast<uint32_t>(i) * step;
    const uint8_t head[] = {0x0d, 0x01, 0x00, 0x0a};
    out.insert(out.end(), head, head + 4);
    for (int b = 0; b < 4; ++b) out.push_back(static_cast<uint8_t>(value >> (8 * b)));
    out.insert(out.end(), width - 8, 0);
  }
  return out;
}

// A random block, noise, then the block again `gap` bytes after its end, cut to `len` bytes.
Bytes repeat_after(std::size_t len, std::size_t gap, uint32_t seed) {
  const Bytes block = sample_data::random_bytes(len, seed);
  Bytes out = block;
  const Bytes noise = sample_data::random_bytes(gap, seed + 1);
  out.insert(out.end(), noise.begin(), noise.end());
  out.insert(out.end(), block.begin(), block.end());
  return out;
}

// Runs, periods, copies with edits, noise and counters mixed at random: many short and long
// repeats with ties at every distance.
Bytes mixture(sample_data::Rng& rng, std::size_t n) {
  Bytes v;
  const uint32_t alphabet = rng.below(2) ? 1 + rng.below(4) : 256;
  while (v.size() < n) {
    switch (rng.below(6)) {
      case 0:
        v.insert(v.end(), rng.below(600), static_cast<uint8_t>(rng.below(alphabet)));
        break;
      case 1: {
        Bytes pattern(1 + rng.below(30));
        for (auto& b : pattern) b = static_cast<uint8_t>(rng.below(alphabet));
        for (uint32_t i = 0, k = rng.below(2000); i < k; ++i) v.push_back(pattern[i % pattern.size()]);
        break;
      }
      case 2:
        if (!v.empty()) {
          const std::size_t from = v.size() - 1 - rng.below(static_cast<uint32_t>(std::min<std::size_t>(v.size(), 5000)));
          for (uint32_t i = 0, k = rng.below(700); i < k; ++i) {
            uint8_t c = v[from + i];
            if (rng.below(50) == 0) c = static_cast<uint8_t>(c ^ (1 + rng.below(255)));
            v.push_back(c);
          }
        }
        break;
      case 3:
        for (uint32_t i = 0, k = rng.below(200); i < k; ++i) v.push_back(static_cast<uint8_t>(rng.below(alphabet)));
        break;
      case 4: {
        const Bytes records = counter_records(rng.below(300), 8 + rng.below(20), 1 + rng.below(8), rng.next());
        v.insert(v.end(), records.begin(), records.end());
        break;
      }
      default:
        for (uint32_t i = 0, k = rng.below(100); i < k; ++i) v.push_back(static_cast<uint8_t>("ABCDEFGH"[rng.below(8)]));
    }
  }
  v.resize(n);
  return v;
}

// Both searches over one input, every coding and dictionary; the read piece exercises the
// buffer's refills and slides at odd places.
void ExpectSameStreams(const Bytes& input, const std::string& name, std::size_t read_piece = 0) {
  CodecLimits limits;
  if (read_piece != 0) limits.read_piece = read_piece;
  for (const unsigned int type : {kImplodeBinary, kImplodeAscii}) {
    for (const unsigned int dict : kDicts) {
      const CodecRun fast = run_implode(input, type, dict, limits);
      const CodecRun oracle = run_reference_implode(input, type, dict, limits);
      ASSERT_EQ(fast.result, kCompressOk);
      ASSERT_EQ(oracle.result, kCompressOk);
      ASSERT_TRUE(fast.output == oracle.output)
          << name << ", " << (type == kImplodeAscii ? "ascii" : "binary") << " " << dict << ": "
          << fast.output.size() << " bytes against " << oracle.output.size();
    }
  }
}

TEST(ImplodeOracle, EdgeInputsGiveTheSameStreams) {
  struct Case {
    std::string name;
    Bytes bytes;
  };
  std::vector<Case> cases = {
      {"empty", {}},
      {"one byte", {0x41}},
      {"two bytes", {0x00, 0xFF}},
      {"three equal", {7, 7, 7}},
      {"random", sample_data::random_bytes(30000, 3)},
      {"gedcom", sample_data::gedcom_like_text(60000, 4)},
      {"pages", sample_data::binary_pages(6, 5)},
      {"saved report lines", counter_records(3000, 20, 4, 0x40fd0)},
      {"records of 9", counter_records(3000, 9, 1, 0)},
      {"records of 64", counter_records(600, 64, 3, 77)},
  };
  // The buffer slides between records and noise (the chains the search skips along hold only
  // positions the slide drops, then noise that never needs them, then records again); and
  // records on both sides of several slides.
  {
    const Bytes records = counter_records(150, 20, 4, 0x1234);
    for (const std::size_t noise : {15000, 17000, 40000}) {
      Bytes v = records;
      const Bytes between = sample_data::random_bytes(noise, static_cast<uint32_t>(noise));
      v.insert(v.end(), between.begin(), between.end());
      v.insert(v.end(), records.begin(), records.end());
      v.insert(v.end(), between.begin(), between.begin() + 5000);
      v.insert(v.end(), records.begin(), records.end());
      cases.push_back({"records around " + std::to_string(noise) + " bytes of noise", v});
    }
    cases.push_back({"records over slides", counter_records(12000, 20, 4, 0x40fd0)});
  }
  // Runs whose longest repeats end at and around each length where the search changes course.
  for (const std::size_t n : {8, 9, 10, 259, 260, 261, 519, 520, 521, 4097, 8200, 20000}) {
    cases.push_back({"run of " + std::to_string(n), Bytes(n, 0)});
  }
  for (const std::size_t period : {3, 7, 8, 9, 20, 259, 1023, 4095}) {
    Bytes v;
    const Bytes unit = sample_data::random_bytes(period, static_cast<uint32_t>(period));
    while (v.size() < 12000) v.insert(v.end(), unit.begin(), unit.end());
    cases.push_back({"period " + std::to_string(period), v});
  }
  // A block again just inside and just beyond each dictionary, and at lengths around the chain
  // switch, the early stop and the longest repeat.
  for (const std::size_t gap : {1016, 1017, 1024, 2040, 2041, 4088, 4089, 4090}) {
    cases.push_back({"repeat after " + std::to_string(gap), repeat_after(8, gap, static_cast<uint32_t>(gap))});
  }
  for (const std::size_t len : {6, 7, 8, 9, 257, 258, 259, 517, 518, 600}) {
    cases.push_back({"block of " + std::to_string(len), repeat_after(len, 100, static_cast<uint32_t>(len))});
  }
  // A repeat of 8 bytes nearby, and at the next position a longer one whose source lies just
  // inside or just beyond each dictionary: the comparison with the next position looks for it
  // by the bytes it ends with.
  for (const int dist : {1023, 1024, 1025, 2047, 2048, 2049, 4095, 4096, 4097}) {
    const Bytes a = sample_data::random_bytes(30, static_cast<uint32_t>(dist));
    Bytes v = sample_data::random_bytes(100, 1);
    const std::size_t far = v.size();  // where a starts
    v.insert(v.end(), a.begin(), a.end());
    const Bytes noise = sample_data::random_bytes(8000, static_cast<uint32_t>(dist) + 1);
    const std::size_t cur = far + static_cast<std::size_t>(dist) - 1;  // the byte before a again
    v.insert(v.end(), noise.begin(), noise.begin() + static_cast<std::ptrdiff_t>(cur - 50 - v.size()));
    v.push_back(0xC3);
    v.insert(v.end(), a.begin(), a.begin() + 7);
    v.insert(v.end(), noise.begin() + 100, noise.begin() + 142);
    v.push_back(0xC3);
    v.insert(v.end(), a.begin(), a.end());
    v.insert(v.end(), noise.begin() + 200, noise.begin() + 220);
    cases.push_back({"longer repeat next, " + std::to_string(dist) + " bytes back", v});
  }
  for (const Case& c : cases) ExpectSameStreams(c.bytes, c.name);
}

TEST(ImplodeOracle, RealFilesGiveTheSameStreams) {
  for (const char* file : {"gedcom/royal92.ged", "gedcom/TGC55C.ged"}) {
    const Bytes bytes = read_file(testdata_path(file));
    ASSERT_FALSE(bytes.empty()) << file;
    ExpectSameStreams(bytes, file);
  }
}

// Reproducible random mixtures, some read a few bytes at a time.
TEST(ImplodeOracle, RandomMixturesGiveTheSameStreams) {
  sample_data::Rng rng(2024);
  for (int i = 0; i < 120; ++i) {
    const std::size_t n = i < 90 ? rng.below(3000) : 20000 + rng.below(20000);
    const Bytes input = mixture(rng, n);
    ExpectSameStreams(input, "mixture " + std::to_string(i), i % 5 == 0 ? 1 + rng.below(600) : 0);
  }
}

// Short inputs over two or three byte values: periods of 1 to 24 bytes with stray edits, and
// noise with rare other bytes. They hold repeats that overlap the bytes they stand for at every
// distance just past the longest one found, where the search may go on down the chain of the
// bytes a longer repeat ends with only once those bytes have been entered.
TEST(ImplodeOracle, ShortPeriodsOverFewBytesGiveTheSameStreams) {
  for (uint32_t seed = 1; seed <= 400; ++seed) {
    sample_data::Rng rng(seed);
    const bool periods = seed % 2 == 0;
    const std::size_t n = 50 + rng.below(periods ? 400 : 3000);
    const uint32_t alphabet = 1 + rng.below(3);
    Bytes v;
    while (v.size() < n) {
      if (!periods) {
        v.push_back(static_cast<uint8_t>(rng.below(alphabet) + (rng.below(30) == 0 ? 5 : 0)));
        continue;
      }
      Bytes unit(1 + rng.below(24));
      for (auto& b : unit) b = static_cast<uint8_t>(rng.below(alphabet));
      for (uint32_t i = 0, k = rng.below(60) * static_cast<uint32_t>(unit.size()); i < k; ++i) {
        const bool edit = rng.below(40) == 0;
        v.push_back(edit ? static_cast<uint8_t>(rng.below(alphabet + 1)) : unit[i % unit.size()]);
      }
    }
    ExpectSameStreams(v, "few bytes " + std::to_string(seed));
  }
}

}  // namespace
