// Spill pages: a changed page whose frame the pool must reuse before a commit goes to a slot of
// SPILLLIST.DB; SPILLINDEX.B records which page each slot holds.
//
// Layout (scratch streams, never kept): SPILLINDEX.B is an array of u32 entries, 1024 to a page;
// entry s = page number (byte offset / 4096) in bits 0-23 and the PageKind in bits 24-31.
// SPILLLIST.DB slot s is the 4096 bytes at s * 4096. A page has at most one slot; spilling it
// again overwrites the slot.
//
// The index is also kept in memory, slot by slot and by page, so that finding a page's slot
// reads no index pages: once the pool is full of changed pages, those could only take each
// other's frames, and every lookup would read and write the whole index again. The stream is
// written all the same, as the record of the spill beside its pages.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "app/store/family_file_internal.h"
#include "app/store/page_pool.h"
#include "app/store/page_pool_internal.h"
#include "app/store/progress.h"
#include "app/store/transaction.h"
#include "platform/le_bytes.h"
#include "wrapper/error.h"

// The spill's slots of one open file (FamilyFileRuntime::spill_map).
struct SpillMap {
  std::vector<std::uint32_t> entries;                      // by slot
  std::unordered_map<std::uint32_t, std::uint32_t> slots;  // by entry
};

namespace {

SpillMap* MapOf(FamilyFile* file) {
  SpillMap*& map = Runtime(file)->spill_map;
  if (map == nullptr) map = new SpillMap;
  return map;
}

constexpr std::uint32_t kEntriesPerPage = kPageSize / 4;
constexpr std::uint32_t kMaxSpillPage = 0xFFFFFF;

std::uint32_t SpillEntry(std::uint32_t kind, std::uint32_t offset) {
  return (kind << 24) | (offset / kPageSize);
}

// While the spill index is read or written, no changed page may be evicted (it would spill into
// the index again); the guard is restored to what it was, so nested uses compose.
class SpillGuardClear {
 public:
  SpillGuardClear() : saved_(g_pool.spill_guard) { g_pool.spill_guard = false; }
  ~SpillGuardClear() { g_pool.spill_guard = saved_; }

 private:
  bool saved_;
};

void SeekTo(FamilyFile* file, IStream* stream, std::uint64_t offset) {
  DB_StorageRetry(file, [&] {
    return stream->Seek(static_cast<LARGE_INTEGER>(offset), STREAM_SEEK_SET, nullptr);
  });
}

IStream* StreamOrError(FamilyFile* file, int kind) {
  IStream* stream = Runtime(file)->streams[kind];
  if (stream == nullptr) Error(kErrDbNoStream, 0);
  return stream;
}

}  // namespace

std::int32_t Cache_FindSpill(FamilyFile* file, std::uint32_t offset, std::uint32_t kind) {
  if (Runtime(file)->spill_count == 0) return -1;
  const SpillMap* map = MapOf(file);
  const auto it = map->slots.find(SpillEntry(kind, offset));
  return it == map->slots.end() ? -1 : static_cast<std::int32_t>(it->second);
}

void Txn_ForgetSpill(FamilyFile* file) {
  FamilyFileRuntime* rt = Runtime(file);
  delete rt->spill_map;
  rt->spill_map = nullptr;
  rt->spill_count = 0;
}

void Cache_SpillPage(int r) {
  const CacheRow row = g_pool.rows[r];
  FamilyFile* file = row.owner;
  FamilyFileRuntime* rt = Runtime(file);
  if (row.offset / kPageSize > kMaxSpillPage) DB_BadRecord(file, row.offset, int(row.kind));
  std::int32_t slot = Cache_FindSpill(file, row.offset, row.kind);
  if (slot < 0) {
    // The entry is written before the count grows, so a failure leaves no slot without one.
    const std::uint32_t next = rt->spill_count;
    {
      SpillGuardClear guard;
      unsigned char* entries = Cache_PageDataDirty(
          Cache_GetPage(file, next / kEntriesPerPage * kPageSize, kPageSpillIndex));
      Le_Put32(entries, (next % kEntriesPerPage) * 4, SpillEntry(row.kind, row.offset));
    }
    SpillMap* map = MapOf(file);
    map->entries.push_back(SpillEntry(row.kind, row.offset));
    map->slots[SpillEntry(row.kind, row.offset)] = next;
    rt->spill_count = next + 1;
    slot = static_cast<std::int32_t>(next);
  }
  IStream* list = StreamOrError(file, kPageSpillList);
  const unsigned char* frame = Pool_Frame(r);
  for (;;) {
    SeekTo(file, list, std::uint64_t(slot) * kPageSize);
    ULONG put = 0;
    DB_StorageRetry(file, [&] { return list->Write(frame, kPageSize, &put); });
    if (put == kPageSize) return;
    DB_ReportStorageError(file, S_OK, 1);
  }
}

void Txn_ApplySpill(FamilyFile* file, int copy, std::uint32_t total) {
  FamilyFileRuntime* rt = Runtime(file);
  SpillGuardClear guard;
  if (copy) {
    IStream* list = StreamOrError(file, kPageSpillList);
    for (std::uint32_t s = rt->spill_count; s-- > 0;) {
      const std::uint32_t entry =
          Le_Get32(Cache_PageDataClean(
                       Cache_GetPage(file, s / kEntriesPerPage * kPageSize, kPageSpillIndex)),
                   (s % kEntriesPerPage) * 4);
      const std::uint32_t kind = entry >> 24;
      const std::uint32_t offset = (entry & 0xFFFFFF) * kPageSize;
      if (!PageKind_IsTransactional(kind)) DB_BadRecord(file, s, kPageSpillIndex);
      // A newer copy in the pool wins: it is written by the commit itself.
      bool newer_in_pool = false;
      for (int r = g_pool.heads[Pool_BucketOf(kind, offset)]; r != g_pool.size;) {
        const CacheRow& row = g_pool.rows[r];
        const int next = row.hash_next;
        if (row.owner == file && row.kind == kind && row.offset == offset) {
          if (row.dirty()) {
            newer_in_pool = true;
          } else {
            Cache_FreeRow(r);
          }
        }
        r = next;
      }
      if (!newer_in_pool) {
        IStream* home = StreamOrError(file, int(kind));
        for (;;) {
          SeekTo(file, list, std::uint64_t(s) * kPageSize);
          SeekTo(file, home, offset);
          ULARGE_INTEGER read = 0, written = 0;
          DB_StorageRetry(file, [&] { return list->CopyTo(home, kPageSize, &read, &written); });
          if (read == kPageSize && written == kPageSize) break;
          Error(kErrDbWriteFault, 1);  // Retry copies the same page again
        }
      }
      DB_StorageRetry(file, [&] { return list->SetSize(std::uint64_t(s) * kPageSize); });
      WaitBox(rt->spill_count - s, total, 0);
    }
  }
  Cache_DropKind(file, kPageSpillIndex);
  Txn_ForgetSpill(file);
  IStream* list = StreamOrError(file, kPageSpillList);
  IStream* index = StreamOrError(file, kPageSpillIndex);
  DB_StorageRetry(file, [&] { return list->SetSize(0); });
  DB_StorageRetry(file, [&] { return index->SetSize(0); });
}
