// The codec beside zlib on the same data in the same run: implode and explode against deflate
// (level 6) and inflate, on genealogy text (the royal92 sample and generated GEDCOM) and on
// binary 4096-byte store pages. Each item is one stream, as a buffer or a backup is; the
// "ratio" counter is compressed size over original size.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/compress/implode.h"
#include "platform/compress/tests/support/sample_data.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The test data folder is tried first, then a shared folder relative to the source tree. A file
// found in neither place raises no error here: the unopened stream yields no characters and the
// result is empty, so callers must test for that.
Bytes read_sample(const std::string& relative) {
  std::filesystem::path path = std::filesystem::path(GVX_TESTDATA_DIR) / relative;
  if (!std::filesystem::exists(path)) {
    path = std::filesystem::path(GVX_SOURCE_DIR) / "../../shared/testdata" / relative;
  }
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// 0: text (royal92 and generated GEDCOM, about 1.5 MB), 1: store pages (1 MB), 2: both.
const std::vector<Bytes>& items(int kind) {
  // Built on the first call and kept until the program ends, so references into it stay valid and
  // every benchmark works on the same bytes.
  static const std::vector<std::vector<Bytes>> all = [] {
    Bytes royal = read_sample("gedcom/royal92.ged");
    // Turns the silent empty result of read_sample into a failure, since an empty stream would
    // make the rates and ratios meaningless.
    if (royal.empty()) throw std::runtime_error("royal92.ged not found");
    std::vector<Bytes> text = {royal, sample_data::gedcom_like_text(1 << 20, 17)};
    std::vector<Bytes> pages = {sample_data::binary_pages(256, 18)};
    std::vector<Bytes> mix = text;
    // The pages go after the two text items, so items(2) holds royal92, the generated text and the
    // pages in that order. The crc32 benchmarks rely on this when they take item 2.
    mix.insert(mix.end(), pages.begin(), pages.end());
    return std::vector<std::vector<Bytes>>{text, pages, mix};
  }();
  // The index is not checked: kind must be 0, 1 or 2.
  return all[static_cast<std::size_t>(kind)];
}

const char* kind_name(int kind) { return kind == 0 ? "text" : kind == 1 ? "pages" : "mix"; }

std::size_t total_size(const std::vector<Bytes>& v) {
  std::size_t n = 0;
  for (const Bytes& b : v) n += b.size();
  return n;
}

// State of one codec call, handed to both callbacks through their param pointer. It owns neither
// buffer. in_pos and out_len start at 0 and only grow, so each call needs a new Stream.
struct Stream {
  const uint8_t* in;
  std::size_t in_size;
  std::size_t in_pos;
  uint8_t* out;
  std::size_t out_cap;
  std::size_t out_len;
};

// Hands over the next bytes, at most *size of them: with 100 bytes left and 4096 asked for, it
// copies 100. Once in_pos reaches in_size it returns 0.
unsigned int read_cb(char* buf, unsigned int* size, void* param) {
  auto* s = static_cast<Stream*>(param);
  const std::size_t n = std::min<std::size_t>(*size, s->in_size - s->in_pos);
  std::memcpy(buf, s->in + s->in_pos, n);
  s->in_pos += n;
  return static_cast<unsigned int>(n);
}

void write_cb(char* buf, unsigned int* size, void* param) {
  auto* s = static_cast<Stream*>(param);
  // The limit keeps the copy within out_cap, so the capacity the caller chose bounds what is
  // written.
  const std::size_t n = std::min<std::size_t>(*size, s->out_cap - s->out_len);
  std::memcpy(s->out + s->out_len, buf, n);
  s->out_len += n;
  *size = static_cast<unsigned int>(n);
}

// Here out.size() is the capacity, not the amount of data. The vector keeps its size and the
// return value tells how many bytes were used. The work area must hold kImplodeWorkSize bytes and
// can be used again by the next call.
std::size_t do_implode(const Bytes& in, Bytes& out, unsigned int type, char* work) {
  Stream s{in.data(), in.size(), 0, out.data(), out.size(), 0};
  unsigned int dict = kImplodeDict4096;
  if (implode(read_cb, write_cb, work, &s, &type, &dict) != kCompressOk) {
    throw std::runtime_error("implode failed");
  }
  return s.out_len;
}

// Takes neither type nor dictionary size, unlike do_implode. The work area must hold
// kExplodeWorkSize bytes, and out must have room for the whole original.
std::size_t do_explode(const Bytes& in, Bytes& out, char* work) {
  Stream s{in.data(), in.size(), 0, out.data(), out.size(), 0};
  if (explode(read_cb, write_cb, work, &s) != kCompressOk) throw std::runtime_error("explode");
  return s.out_len;
}

std::size_t do_deflate(const Bytes& in, Bytes& out) {
  // Capacity going in, compressed length coming out. zlib returns an error if the result does not
  // fit, which becomes an exception here.
  uLongf n = out.size();
  if (compress2(out.data(), &n, in.data(), in.size(), 6) != Z_OK) {
    throw std::runtime_error("deflate failed");
  }
  return n;
}

std::size_t do_inflate(const Bytes& in, Bytes& out) {
  // As in do_deflate, n carries the capacity in and the length out, so the buffer has to be large
  // enough for the original beforehand.
  uLongf n = out.size();
  if (uncompress(out.data(), &n, in.data(), in.size()) != Z_OK) {
    throw std::runtime_error("inflate failed");
  }
  return n;
}

// The values also serve as the second index of the cache in packed, so another coder needs a wider
// array there.
enum Coder { kImplodeBinaryCoder, kImplodeAsciiCoder, kDeflate };

// Compressed forms of the items, made once per coder.
const std::vector<Bytes>& packed(int kind, Coder coder) {
  // One slot for each pair of kind and coder, filled on first use and kept for the whole program.
  static std::vector<Bytes> cache[3][3];
  std::vector<Bytes>& c = cache[kind][coder];
  // Empty can stand for "not made yet" because each kind has at least one item.
  if (c.empty()) {
    std::vector<char> work(kImplodeWorkSize);
    for (const Bytes& item : items(kind)) {
      // Twice the input plus 1024 bytes leaves room for data that grows when coded: an item of
      // 1,000,000 bytes gets 2,001,024.
      Bytes out(item.size() * 2 + 1024);
      std::size_t n =
          coder == kDeflate
              ? do_deflate(item, out)
              : do_implode(item, out, coder == kImplodeAsciiCoder ? kImplodeAscii : kImplodeBinary,
                           work.data());
      // Cut to the used length, because total_size and the decompressors take size() as the length
      // of the compressed stream.
      out.resize(n);
      c.push_back(std::move(out));
    }
  }
  return c;
}

// Called after the timed loop. Throughput counts original bytes in both directions, so compressing
// and decompressing rates can be compared directly. The ratio is smaller for better compression:
// 400,000 bytes from 1,000,000 give 0.4.
void set_counters(benchmark::State& state, int kind, Coder coder) {
  const std::size_t original = total_size(items(kind));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * original));
  state.counters["ratio"] = static_cast<double>(total_size(packed(kind, coder))) / original;
  state.SetLabel(kind_name(kind));
}

void BM_Implode(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const Coder coder = state.range(1) == 1 ? kImplodeAsciiCoder : kImplodeBinaryCoder;
  std::vector<char> work(kImplodeWorkSize);
  // Allocated once before the loop, so its cost is not timed. It is sized for all items together,
  // hence roomy for each one, and every item overwrites the last.
  Bytes out(total_size(items(kind)) * 2 + 1024);
  for (auto _ : state) {
    for (const Bytes& item : items(kind)) {
      benchmark::DoNotOptimize(do_implode(
          item, out, coder == kImplodeAsciiCoder ? kImplodeAscii : kImplodeBinary, work.data()));
    }
  }
  set_counters(state, kind, coder);
}
// Three kinds by two modes gives six runs; ascii is 0 for binary and 1 for ASCII mode.
BENCHMARK(BM_Implode)->ArgNames({"kind", "ascii"})->ArgsProduct({{0, 1, 2}, {0, 1}});

void BM_Explode(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const Coder coder = state.range(1) == 1 ? kImplodeAsciiCoder : kImplodeBinaryCoder;
  std::vector<char> work(kExplodeWorkSize);
  // Output is the original data, so the original total bounds each item and no doubling is needed.
  Bytes out(total_size(items(kind)) + 1024);
  for (auto _ : state) {
    for (const Bytes& p : packed(kind, coder))
      benchmark::DoNotOptimize(do_explode(p, out, work.data()));
  }
  set_counters(state, kind, coder);
}
BENCHMARK(BM_Explode)->ArgNames({"kind", "ascii"})->ArgsProduct({{0, 1, 2}, {0, 1}});

void BM_Deflate6(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  Bytes out(total_size(items(kind)) * 2 + 1024);
  for (auto _ : state) {
    for (const Bytes& item : items(kind)) benchmark::DoNotOptimize(do_deflate(item, out));
  }
  set_counters(state, kind, kDeflate);
}
BENCHMARK(BM_Deflate6)->ArgName("kind")->DenseRange(0, 2);

void BM_Inflate(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  Bytes out(total_size(items(kind)) + 1024);
  for (auto _ : state) {
    for (const Bytes& p : packed(kind, kDeflate)) benchmark::DoNotOptimize(do_inflate(p, out));
  }
  set_counters(state, kind, kDeflate);
}
BENCHMARK(BM_Inflate)->ArgName("kind")->DenseRange(0, 2);

// Our crc32 beside zlib's, both by their own names in one program.
void BM_Crc32(benchmark::State& state) {
  // The third item of the mix, which is the binary store pages.
  const Bytes& data = items(2)[2];
  const unsigned int size = static_cast<unsigned int>(data.size());
  uint32_t start = 0xFFFFFFFFu;
  // Our function starts from the all-ones register and returns it without the final inversion,
  // while zlib's takes 0 and does both inversions itself. The ~ makes the two comparable. The
  // check runs before the loop, so differing results are reported instead of timed.
  if (~crc32(reinterpret_cast<const char*>(data.data()), &size, &start) !=
      ::crc32(0L, data.data(), size)) {
    state.SkipWithError("crc32 differs from zlib's");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(crc32(reinterpret_cast<const char*>(data.data()), &size, &start));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Crc32);

void BM_ZlibCrc32(benchmark::State& state) {
  // The same item as in BM_Crc32, so the two rates compare directly.
  const Bytes& data = items(2)[2];
  for (auto _ : state) {
    benchmark::DoNotOptimize(::crc32(0L, data.data(), static_cast<uInt>(data.size())));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_ZlibCrc32);

}  // namespace
