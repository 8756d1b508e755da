// Reading a block-compressed family file through its byte array, on 100 segments of binary
// store pages (6.25 MB) in real files:
//   Miss: 64 KB reads cycling over all 100 segments, so that every read decompresses its
//   segment into the cache file (the 64 slots never hold the next one).
//   Hit: 4096-byte page reads at scattered offsets inside 64 segments already cached.
//   Plain: the same page reads from an uncompressed copy with pread, for scale.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/store/block_cache.h"
#include "app/store/block_compressed.h"
#include "platform/compress/implode.h"
#include "platform/compress/tests/support/sample_data.h"

namespace {

constexpr std::size_t kSegments = 100;
constexpr std::size_t kPage = 4096;

// Cursor over one segment of the document: pos moves up to end, which is exclusive, while the
// compressed bytes are appended to out, shared by all segments.
struct Sink {
  const std::vector<uint8_t>* in;
  std::size_t pos;
  std::size_t end;
  std::string* out;
};

// Hands over at most *size bytes and stops at end, so a segment never takes bytes from the next;
// at end it returns 0, which tells implode that the input is over.
unsigned int SinkRead(char* buf, unsigned int* size, void* param) {
  Sink& s = *static_cast<Sink*>(param);
  const std::size_t n = std::min<std::size_t>(*size, s.end - s.pos);
  std::memcpy(buf, s.in->data() + s.pos, n);
  s.pos += n;
  return static_cast<unsigned int>(n);
}

void SinkWrite(char* buf, unsigned int* size, void* param) {
  static_cast<Sink*>(param)->out->append(buf, *size);
}

struct Pair {
  std::string folder;
  std::string data_path;
  std::string plain_path;
  std::vector<uint8_t> doc;
};

// The pair, written once per run: every segment imploded on its own.
const Pair& MakePair() {
  // The initialiser of a local static runs on the first call only. The benchmarks call MakePair
  // before their timed loops, which keeps the compression out of the figures.
  static const Pair pair = [] {
    Pair p;
    const char* tmp = std::getenv("TMPDIR");
    p.folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/gvx_bench_block";
    std::filesystem::create_directories(p.folder);
    p.data_path = p.folder + "/FAMILY.GVX";
    p.plain_path = p.folder + "/PLAIN.GVX";
    p.doc = sample_data::binary_pages(kSegments * kBlockSegmentSize / kPage, 21);
    std::string data, index;
    std::vector<char> work(kImplodeWorkSize);
    auto put32 = [&](std::uint32_t v) {
      for (int b = 0; b < 4; ++b) index.push_back(static_cast<char>(v >> (8 * b)));
    };
    // The index is a leading 0, then the data's size after each segment, as 32-bit values with the
    // low byte first. Segment s lies between entries s and s + 1: if the first two segments took
    // 20,000 and 15,000 bytes, the index would begin 0, 20000, 35000.
    put32(0);
    for (std::size_t s = 0; s < kSegments; ++s) {
      Sink sink{&p.doc, s * kBlockSegmentSize, (s + 1) * kBlockSegmentSize, &data};
      unsigned int type = kImplodeBinary, dict = kImplodeDict4096;
      implode(SinkRead, SinkWrite, work.data(), &sink, &type, &dict);
      put32(static_cast<std::uint32_t>(data.size()));
    }
    auto write = [](const std::string& path, const void* bytes, std::size_t n) {
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      // A short write also aborts, so that no benchmark measures a truncated file.
      if (fd < 0 || ::write(fd, bytes, n) != static_cast<ssize_t>(n)) std::abort();
      ::close(fd);
    };
    write(p.data_path, data.data(), data.size());
    write(p.folder + "/FAMILY.IDX", index.data(), index.size());
    write(p.plain_path, p.doc.data(), p.doc.size());
    return p;
  }();
  return pair;
}

// The caller owns the returned reference and must Release it. After a failure the run is already
// marked as skipped, and the callers leave on a null pointer.
ILockBytes* OpenLayer(benchmark::State& state) {
  const Pair& pair = MakePair();
  ILockBytes* bytes = nullptr;
  if (FAILED(CLockLayer_Create(gvx::storage::PosixFileSystem(), pair.data_path.c_str(),
                               pair.folder.c_str(), &bytes))) {
    state.SkipWithError("the layer cannot be opened");
  }
  return bytes;
}

void BM_LayerMiss(benchmark::State& state) {
  ILockBytes* bytes = OpenLayer(state);
  if (bytes == nullptr) return;
  std::vector<char> buf(kBlockSegmentSize);
  std::size_t segment = 0;
  for (auto _ : state) {
    ULONG got = 0;
    bytes->ReadAt(segment * kBlockSegmentSize, buf.data(), kBlockSegmentSize, &got);
    benchmark::DoNotOptimize(buf.data());
    segment = (segment + 1) % kSegments;
  }
  state.SetBytesProcessed(state.iterations() * kBlockSegmentSize);
  bytes->Release();
}
BENCHMARK(BM_LayerMiss);

// Page offsets scattered over the first 64 segments.
std::uint64_t PageOffset(std::size_t i) {
  // With 64 KB segments there are 1024 pages to choose from. The multiplier is odd, so 1024
  // successive values of i reach each page once; it is 433 modulo 1024, so i = 1, 2, 3 give pages
  // 433, 866 and 275.
  return (i * 2654435761u) % (64 * kBlockSegmentSize / kPage) * kPage;
}

void BM_LayerHit(benchmark::State& state) {
  ILockBytes* bytes = OpenLayer(state);
  if (bytes == nullptr) return;
  std::vector<char> buf(kBlockSegmentSize);
  // Untimed: one whole read of each segment that PageOffset can reach, hence the segment-sized
  // buffer although the timed reads take one page.
  for (std::size_t s = 0; s < 64; ++s) {
    ULONG got = 0;
    bytes->ReadAt(s * kBlockSegmentSize, buf.data(), kBlockSegmentSize, &got);
  }
  std::size_t i = 0;
  for (auto _ : state) {
    ULONG got = 0;
    bytes->ReadAt(PageOffset(i++), buf.data(), kPage, &got);
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetBytesProcessed(state.iterations() * kPage);
  bytes->Release();
}
BENCHMARK(BM_LayerHit);

void BM_PlainPread(benchmark::State& state) {
  const int fd = ::open(MakePair().plain_path.c_str(), O_RDONLY);
  std::vector<char> buf(kPage);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(::pread(fd, buf.data(), kPage, PageOffset(i++)));
  }
  state.SetBytesProcessed(state.iterations() * kPage);
  ::close(fd);
}
BENCHMARK(BM_PlainPread);

}  // namespace
