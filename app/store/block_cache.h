// The decompressed-segment cache under the byte array of block-compressed family files.
//
// A block-compressed family file is a pair of files. The data file (the family file's own name)
// holds the compound document cut into segments of 65,536 bytes, each imploded on its own,
// stored one after another. The index file holds u32 little-endian byte offsets into the data
// file: entry i is where segment i starts and entry i + 1 where it ends, so n segments take
// n + 1 entries. Only the last segment may expand to fewer than 65,536 bytes; the document the
// storage sees is n × 65,536 bytes long, and the tail of the last segment reads as zeros.
//
// A segment is decompressed the first time it is read, into one of 64 slots of a temporary cache
// file (slot k at byte k × 65,536), and read from there afterwards. With every slot taken, a new
// segment replaces the one read the fewest times, the least recently used one on a tie.
//
// Invariants:
//  (1) A slot names a segment only while the slot's region of the cache file holds all 65,536
//      bytes of that segment; a load or a cache-file read that fails leaves the slot empty.
//  (2) No two slots name the same segment.
//  (3) Nothing read from the pair is used before it is checked: the index's size bounds the
//      number of segments (at most kBlockMaxSegments); an entry pair is used only when neither
//      entry is 0xFFFFFFFF and the end lies above the start and not past the data file's end;
//      a segment must expand to exactly 65,536 bytes (the last one to at most that), and the
//      decoder is stopped before it writes a byte more.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/compress/implode.h"
#include "platform/storage/file_system.h"
#include "platform/storage/storage.h"

constexpr std::uint32_t kBlockSegmentSize = 65536;
constexpr int kBlockCacheSlots = 64;
// The document's size is kept in 32 bits, so at most this many segments.
constexpr std::uint32_t kBlockMaxSegments = 65535;
// An index entry that marks its segment as missing.
constexpr std::uint32_t kBlockNoOffset = 0xFFFFFFFF;

// Where a cache finds and puts its files.
struct BlockFilePlace {
  gvx::storage::FileSystem* fs = nullptr;
  std::string data_path;
  std::string index_path;
  std::string cache_folder;  // the cache file is made here, and removed at close
  std::string summary_path;  // the timing summary is written here at close; none when empty
};

class BlockCache {
 public:
  // Opens the data and index files for reading (shared with other readers, never with a
  // writer) and creates the cache file. The failure's storage result when any of it fails:
  // STG_E_FILENOTFOUND and its kin for the files, STG_E_INVALIDHEADER for an index of fewer
  // than two entries or more than kBlockMaxSegments + 1.
  static HRESULT Open(const BlockFilePlace& place, std::unique_ptr<BlockCache>* out);
  // Writes the timing summary, then closes the files and removes the cache file.
  ~BlockCache();

  BlockCache(const BlockCache&) = delete;
  BlockCache& operator=(const BlockCache&) = delete;

  std::uint32_t segment_count() const { return segments_; }
  std::uint64_t size() const { return std::uint64_t{segments_} * kBlockSegmentSize; }

  // Reads up to n bytes at offset, cut at size(): *got bytes. STG_E_READFAULT when a segment
  // cannot be read or decompressed, with *got counting the bytes before it.
  HRESULT Read(std::uint64_t offset, void* buf, std::size_t n, std::size_t* got);

  // The slot holding the segment, −1 when none does.
  int SlotOf(std::uint32_t segment) const;
  // How often the cached segment was read since it was loaded; 0 when it is not cached.
  std::uint32_t HitsOf(std::uint32_t segment) const;
  std::uint32_t misses() const { return misses_; }
  const std::string& cache_path() const { return cache_path_; }
  // "%s\n%lu\n%8lu\t%lu\n%s": opening time, misses, whole milliseconds per miss, their fraction
  // times 100,000,000, and the time now ("%2d:%02d:%02d", local time).
  std::string TimingSummary() const;

 private:
  struct Slot {
    std::uint32_t segment = kNoSegment;
    std::uint32_t hits = 0;
    std::uint64_t last_use = 0;  // the use clock's value at the latest read
  };
  static constexpr std::uint32_t kNoSegment = 0xFFFFFFFF;
  struct Job;

  explicit BlockCache(const BlockFilePlace& place);
  HRESULT ReadSegment(std::uint32_t segment, std::uint32_t offset, unsigned char* out,
                      std::size_t n);
  int ChooseSlot() const;
  HRESULT Load(std::uint32_t segment, int slot);
  static unsigned int ReadCompressed(char* buf, unsigned int* size, void* param);
  static void WriteExpanded(char* buf, unsigned int* size, void* param);

  BlockFilePlace place_;
  std::unique_ptr<gvx::storage::File> data_;
  std::unique_ptr<gvx::storage::File> index_;
  std::unique_ptr<gvx::storage::File> cache_;
  std::string cache_path_;
  std::uint64_t data_size_ = 0;
  std::uint32_t segments_ = 0;

  std::array<Slot, kBlockCacheSlots> slots_{};
  // Counts reads; a logical clock orders uses exactly where a millisecond tick would tie.
  std::uint64_t use_clock_ = 0;

  std::string opened_at_;
  std::uint32_t misses_ = 0;
  double miss_ms_ = 0;

  std::array<char, kExplodeWorkSize> work_{};
  std::array<unsigned char, kBlockSegmentSize> expanded_{};
};
