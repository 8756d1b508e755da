// libFuzzer target over the block-compressed reader: the segment cache under the read-only byte
// array of block-compressed family files. The input is the pair of files:
//   two bytes: the index file's length n (little-endian), then n bytes of index, then the data
//   file. Reads then walk the presented document: its first and last bytes of each of the first
//   segments, reads across segment ends, and enough segments to fill the 64 slots and evict.
// Any pair may fail to open and any segment may fail to read; nothing may crash, hang or read
// or write outside its buffers, no read may report more bytes than asked, and a segment read
// twice gives the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "app/store/block_cache.h"
#include "platform/storage/file_system.h"

namespace {

using namespace gvx::storage;

void Put(FileSystem* fs, const char* path, const std::uint8_t* data, std::size_t n) {
  std::unique_ptr<File> f;
  fs->Open(path, OpenAccess::kReadWrite, OpenDisposition::kCreateNew, &f);
  f->WriteAt(0, data, n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t index_size = std::min<std::size_t>(data[0] | (data[1] << 8), size - 2);
  auto fs = NewMemoryFileSystem();
  Put(fs.get(), "f.gvx", data + 2 + index_size, size - 2 - index_size);
  Put(fs.get(), "f.IDX", data + 2, index_size);
  BlockFilePlace place;
  place.fs = fs.get();
  place.data_path = "f.gvx";
  place.index_path = "f.IDX";
  place.cache_folder = "tmp";
  std::unique_ptr<BlockCache> cache;
  if (FAILED(BlockCache::Open(place, &cache))) return 0;
  const std::uint64_t total = cache->size();
  std::vector<unsigned char> buf(3 * kBlockSegmentSize), again(buf.size());
  auto read = [&](std::uint64_t offset, std::size_t n) {
    std::size_t got = 0;
    const HRESULT hr = cache->Read(offset, buf.data(), n, &got);
    if (got > n) __builtin_trap();
    if (SUCCEEDED(hr) && got != std::min<std::uint64_t>(n, offset < total ? total - offset : 0))
      __builtin_trap();
    return got;
  };
  // Each of the first segments whole and twice (the second time from its slot), then reads that
  // cross segment ends, then a read past the end.
  const std::uint32_t segments = std::min<std::uint32_t>(cache->segment_count(), 70);
  for (std::uint32_t s = 0; s < segments; ++s) {
    const std::uint64_t at = std::uint64_t{s} * kBlockSegmentSize;
    const std::size_t got = read(at, kBlockSegmentSize);
    std::memcpy(again.data(), buf.data(), got);
    if (read(at, kBlockSegmentSize) == got && std::memcmp(again.data(), buf.data(), got) != 0)
      __builtin_trap();
  }
  for (std::uint32_t s = 1; s < std::min<std::uint32_t>(segments, 4); ++s) {
    read(std::uint64_t{s} * kBlockSegmentSize - 100, 300);
  }
  read(total, 10);
  read(total > 5 ? total - 5 : 0, 2 * kBlockSegmentSize);
  return 0;
}
