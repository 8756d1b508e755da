/*
 * Serves reads at any offset of a document stored as separately compressed segments, expanding a
 * segment only when it is first needed. Open locks the data and index files, takes the segment
 * count from the index size and creates the cache file. Read cuts a request at segment borders;
 * ReadSegment finds or fills a slot for each piece and copies the bytes from the cache file, on a
 * hit and a miss alike. Load runs the decoder, whose two callbacks share a Job. All loads of one
 * object use the same work and output buffers, so they must not overlap.
 */
#include "app/store/block_cache.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

#include "platform/le_bytes.h"
#include "platform/win/process.h"

using gvx::storage::File;
using gvx::storage::FsStatus;
using gvx::storage::LockKind;
using gvx::storage::OpenAccess;
using gvx::storage::OpenDisposition;

namespace {

// Opening the file or the cache is reading: an I/O error is a read fault.
HRESULT OpenFailure(FsStatus st) { return gvx::storage::ResultFromFs(st, STG_E_READFAULT); }

HRESULT OpenForReading(gvx::storage::FileSystem* fs, const std::string& path,
                       std::unique_ptr<File>* file) {
  FsStatus st = fs->Open(path, OpenAccess::kRead, OpenDisposition::kOpenExisting, file);
  if (st == FsStatus::kOk) st = (*file)->Lock(LockKind::kShared);
  return st == FsStatus::kOk ? S_OK : OpenFailure(st);
}

// The hour is padded with a space, not a zero: five past nine gives " 9:05:00".
std::string ClockText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::snprintf(text, sizeof text, "%2d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

}  // namespace

// What one decompression needs: where the segment's bytes lie and how much came out.
struct BlockCache::Job {
  BlockCache* cache;
  std::uint64_t start;    // of the compressed segment in the data file
  std::uint64_t length;   // of the compressed segment
  std::uint64_t read;     // compressed bytes handed to the decoder
  std::uint32_t written;  // expanded bytes taken
  bool io_failed;
};

BlockCache::BlockCache(const BlockFilePlace& place) : place_(place) {}

// The cache file is created last, so a failure before that leaves nothing on disk to remove. *out
// stays null until every step has succeeded.
HRESULT BlockCache::Open(const BlockFilePlace& place, std::unique_ptr<BlockCache>* out) {
  out->reset();
  if (place.fs == nullptr) return STG_E_INVALIDPOINTER;
  std::unique_ptr<BlockCache> cache(new (std::nothrow) BlockCache(place));
  if (!cache) return STG_E_INSUFFICIENTMEMORY;
  cache->opened_at_ = ClockText();
  HRESULT hr = OpenForReading(place.fs, place.data_path, &cache->data_);
  if (SUCCEEDED(hr)) hr = OpenForReading(place.fs, place.index_path, &cache->index_);
  if (FAILED(hr)) return hr;

  std::uint64_t index_size = 0;
  if (cache->data_->Size(&cache->data_size_) != FsStatus::kOk ||
      cache->index_->Size(&index_size) != FsStatus::kOk) {
    return STG_E_READFAULT;
  }
  // A torn last entry is no entry.
  const std::uint64_t entries = index_size / 4;
  // A segment needs a start and an end entry, so an index of 14 bytes has 3 whole entries and 2
  // segments.
  if (entries < 2 || entries - 1 > kBlockMaxSegments) return STG_E_INVALIDHEADER;
  cache->segments_ = static_cast<std::uint32_t>(entries - 1);

  // A name of the cache file's own, taken by creating it exclusively.
  static std::uint32_t next_name = GetCurrentProcessId();
  // Starting at kExists lets the loop run; any other result, success or error, ends it. The number
  // keeps 16 bits to fit four hex digits and carries on from the previous Open in this process.
  // 0x10000 tries go once round all the numbers, 0 being skipped.
  FsStatus st = FsStatus::kExists;
  for (std::uint32_t tries = 0; tries < 0x10000 && st == FsStatus::kExists; ++tries) {
    const std::uint32_t number = next_name++ & 0xFFFF;
    if (number == 0) continue;
    char name[16];
    std::snprintf(name, sizeof name, "GVX%04X.TMP", static_cast<unsigned>(number));
    cache->cache_path_ = place.cache_folder + "/" + name;
    st = place.fs->Open(cache->cache_path_, OpenAccess::kReadWrite, OpenDisposition::kCreateNew,
                        &cache->cache_);
  }
  if (st != FsStatus::kOk) {
    cache->cache_path_.clear();
    return OpenFailure(st);
  }
  *out = std::move(cache);
  return S_OK;
}

BlockCache::~BlockCache() {
  // cache_ is null when Open failed before creating the cache file; then there is no summary to
  // write and no file to remove.
  if (cache_ && !place_.summary_path.empty()) {
    // A diagnostic only: a summary that cannot be written is left out.
    std::unique_ptr<File> file;
    if (place_.fs->Open(place_.summary_path, OpenAccess::kReadWrite, OpenDisposition::kOpenOrCreate,
                        &file) == FsStatus::kOk &&
        file->Truncate(0) == FsStatus::kOk) {
      const std::string text = TimingSummary();
      file->WriteAt(0, text.data(), text.size());
    }
  }
  data_.reset();
  index_.reset();
  if (cache_) {
    // Closed before it is removed, since some systems refuse to delete an open file.
    cache_.reset();
    place_.fs->Remove(cache_path_);
  }
}

// The fraction is a count of hundred-millionths printed without leading zeros: an average of
// 2.0625 ms gives 2 and 6250000. Loads that failed count in the average too.
std::string BlockCache::TimingSummary() const {
  const double average = misses_ != 0 ? miss_ms_ / misses_ : 0.0;
  const auto whole = static_cast<unsigned long>(average);
  const auto fraction = static_cast<unsigned long>((average - whole) * 100000000.0);
  char text[128];
  std::snprintf(text, sizeof text, "%s\n%lu\n%8lu\t%lu\n%s", opened_at_.c_str(),
                static_cast<unsigned long>(misses_), whole, fraction, ClockText().c_str());
  return text;
}

// An empty slot holds kNoSegment, so that value must not be asked for; Read stays below it by
// cutting requests at size().
int BlockCache::SlotOf(std::uint32_t segment) const {
  for (int k = 0; k < kBlockCacheSlots; ++k) {
    if (slots_[k].segment == segment) return k;
  }
  return -1;
}

std::uint32_t BlockCache::HitsOf(std::uint32_t segment) const {
  const int slot = SlotOf(segment);
  return slot < 0 ? 0 : slots_[slot].hits;
}

// An offset at or past the end is no error and gives 0 bytes. A read of 10 bytes at 65530 takes 6
// from segment 0 at 65530, then 4 from segment 1 at 0.
HRESULT BlockCache::Read(std::uint64_t offset, void* buf, std::size_t n, std::size_t* got) {
  *got = 0;
  if (offset >= size()) return S_OK;
  n = static_cast<std::size_t>(std::min<std::uint64_t>(n, size() - offset));
  auto* out = static_cast<unsigned char*>(buf);
  while (*got < n) {
    const std::uint64_t pos = offset + *got;
    const auto segment = static_cast<std::uint32_t>(pos / kBlockSegmentSize);
    const auto in_segment = static_cast<std::uint32_t>(pos % kBlockSegmentSize);
    const auto chunk =
        static_cast<std::size_t>(std::min<std::uint64_t>(kBlockSegmentSize - in_segment, n - *got));
    const HRESULT hr = ReadSegment(segment, in_segment, out + *got, chunk);
    if (FAILED(hr)) return hr;
    *got += chunk;
  }
  return S_OK;
}

HRESULT BlockCache::ReadSegment(std::uint32_t segment, std::uint32_t offset, unsigned char* out,
                                std::size_t n) {
  int slot = SlotOf(segment);
  if (slot >= 0) {
    slots_[slot].last_use = ++use_clock_;
    // The count stops at its maximum; wrapping to 0 would make the most read segment the next one
    // replaced.
    if (slots_[slot].hits != 0xFFFFFFFF) ++slots_[slot].hits;
  } else {
    const auto started = std::chrono::steady_clock::now();
    slot = ChooseSlot();
    // The slot is emptied before the load, because a failing load may already have overwritten
    // part of its region and the old segment's name would then be false.
    slots_[slot] = Slot{};
    const HRESULT hr = Load(segment, slot);
    ++misses_;
    miss_ms_ +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count();
    if (FAILED(hr)) return hr;
    // The read that caused the load counts as the first hit.
    slots_[slot] = Slot{segment, 1, ++use_clock_};
  }
  std::size_t got = 0;
  const std::uint64_t at = std::uint64_t{static_cast<std::uint32_t>(slot)} * kBlockSegmentSize;
  if (cache_->ReadAt(at + offset, out, n, &got) != FsStatus::kOk || got != n) {
    slots_[slot] = Slot{};
    return STG_E_READFAULT;
  }
  return S_OK;
}

// An empty slot is taken at once. With hits 3, 1, 1 and last uses 9, 7, 5 the third slot is
// chosen: it ties on hits and was used longest ago.
int BlockCache::ChooseSlot() const {
  int best = -1;
  for (int k = 0; k < kBlockCacheSlots; ++k) {
    const Slot& s = slots_[k];
    if (s.segment == kNoSegment) return k;
    if (best < 0 || s.hits < slots_[best].hits ||
        (s.hits == slots_[best].hits && s.last_use < slots_[best].last_use)) {
      best = k;
    }
  }
  return best;
}

HRESULT BlockCache::Load(std::uint32_t segment, int slot) {
  unsigned char entries[8];
  std::size_t got = 0;
  // Start and end are neighbouring entries, read together: for segment 2 they are bytes 8 to 15 of
  // the index.
  if (index_->ReadAt(std::uint64_t{segment} * 4, entries, sizeof entries, &got) != FsStatus::kOk ||
      got != sizeof entries) {
    return STG_E_READFAULT;
  }
  const std::uint32_t start = Le_Get32(entries);
  const std::uint32_t end = Le_Get32(entries, 4);
  // Tested before the subtraction below, so the length cannot wrap and is at least 1.
  if (start == kBlockNoOffset || end == kBlockNoOffset || end <= start || end > data_size_)
    return STG_E_READFAULT;

  Job job{this, start, end - start, 0, 0, false};
  const unsigned result = explode(ReadCompressed, WriteExpanded, work_.data(), &job);
  // io_failed is checked as well because ReadCompressed reports a failed read as 0 bytes, just as
  // it reports the end of the input.
  if (result != kCompressOk || job.io_failed) return STG_E_READFAULT;
  const bool last = segment + 1 == segments_;
  // Read finds a segment by dividing the offset by the segment size, so a short segment anywhere
  // but at the end would leave a gap in the document.
  if (job.written != kBlockSegmentSize && !last) return STG_E_READFAULT;
  // The short tail of the last segment reads as zeros, never as what the slot held before.
  std::memset(expanded_.data() + job.written, 0, kBlockSegmentSize - job.written);
  const std::uint64_t at = std::uint64_t{static_cast<std::uint32_t>(slot)} * kBlockSegmentSize;
  if (cache_->WriteAt(at, expanded_.data(), kBlockSegmentSize) != FsStatus::kOk)
    return STG_E_READFAULT;
  return S_OK;
}

unsigned int BlockCache::ReadCompressed(char* buf, unsigned int* size, void* param) {
  Job& job = *static_cast<Job*>(param);
  // Capped at what is left of this segment, so the decoder is never handed bytes of the next one.
  const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(*size, job.length - job.read));
  if (want == 0) return 0;
  std::size_t got = 0;
  if (job.cache->data_->ReadAt(job.start + job.read, buf, want, &got) != FsStatus::kOk) {
    job.io_failed = true;
    return 0;
  }
  job.read += got;
  return static_cast<unsigned int>(got);
}

// Appends to expanded_ at job.written, which Load later uses as the expanded length. With 65,000
// bytes already taken and 4,096 offered, 536 are copied and *size becomes 536.
void BlockCache::WriteExpanded(char* buf, unsigned int* size, void* param) {
  Job& job = *static_cast<Job*>(param);
  // Taking less than offered stops the decoder: a segment never spills past its 65,536 bytes.
  const unsigned int take = std::min(*size, kBlockSegmentSize - job.written);
  std::memcpy(job.cache->expanded_.data() + job.written, buf, take);
  job.written += take;
  *size = take;
}
