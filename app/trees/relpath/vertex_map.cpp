/*
 * Hashes a vertex to a bucket and then compares by pointer or Equals, so two vertex objects for
 * the same box share one entry. Put searches the chain first, and only a vertex it does not find
 * can set off Grow, which relinks the existing entries into a larger table. The map frees the
 * bucket table itself, while the entries come from its pool.
 */
#include "app/trees/relpath/vertex_map.h"

#include "app/trees/relpath/relpath.h"
#include "wrapper/memory.h"

namespace {

constexpr std::uint32_t kFirstBuckets = 101;

// Rounds down: 101 buckets allow 75 entries, 203 allow 152. The 64-bit product cannot wrap.
std::uint32_t Most(std::uint32_t buckets) {
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(buckets) * 3 / 4);
}

}  // namespace

VertexMap::VertexMap() {
  buckets_ = static_cast<Entry**>(RelPath_Alloc(sizeof(Entry*) * kFirstBuckets));
  bucket_count_ = kFirstBuckets;
}

VertexMap::~VertexMap() { GVX_Free(reinterpret_cast<void**>(&buckets_)); }

std::uint32_t VertexMap::Bucket(const PathVertex* vertex, std::uint32_t buckets) {
  return (vertex->Hash() & 0x7FFFFFFFu) % buckets;
}

void* VertexMap::Get(const PathVertex* vertex) const {
  for (Entry* e = buckets_[Bucket(vertex, bucket_count_)]; e != nullptr; e = e->next) {
    if (e->vertex == vertex || e->vertex->Equals(*vertex)) return e->value;
  }
  return nullptr;
}

void VertexMap::Grow() {
  const std::uint32_t grown = bucket_count_ * 2 + 1;
  // Allocated before anything changes, so an error raised here leaves the old table whole.
  auto** table = static_cast<Entry**>(RelPath_Alloc(sizeof(Entry*) * grown));
  for (std::uint32_t b = 0; b < bucket_count_; ++b) {
    Entry* e = buckets_[b];
    while (e != nullptr) {
      Entry* next = e->next;
      Entry*& head = table[Bucket(e->vertex, grown)];
      e->next = head;
      head = e;
      e = next;
    }
  }
  GVX_Free(reinterpret_cast<void**>(&buckets_));
  buckets_ = table;
  bucket_count_ = grown;
}

void VertexMap::Put(PathVertex* vertex, void* value) {
  for (Entry* e = buckets_[Bucket(vertex, bucket_count_)]; e != nullptr; e = e->next) {
    if (e->vertex == vertex || e->vertex->Equals(*vertex)) {
      e->value = value;
      return;
    }
  }
  if (count_ >= Most(bucket_count_)) Grow();
  Entry* entry = entries_.New();
  // Computed after Grow, because the bucket depends on the current bucket count.
  Entry*& head = buckets_[Bucket(vertex, bucket_count_)];
  *entry = Entry{vertex, value, head};
  head = entry;
  ++count_;
}
