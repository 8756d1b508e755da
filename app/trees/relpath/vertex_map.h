// VertexMap: a chained hash table from a graph vertex to a value (a heap node, or the vertex that
// comes before it on the chain). It starts with 101 buckets and holds at most three quarters of
// its bucket count; the entry that would pass that rebuilds it with twice the buckets and one
// (203, 407, ...). A new entry goes to the head of its bucket's chain; putting a vertex that is
// there already replaces its value.
#pragma once

#include <cstdint>

#include "app/trees/relpath/relpath_array.h"

class PathVertex;

class VertexMap {
 public:
  VertexMap();
  ~VertexMap();
  VertexMap(const VertexMap&) = delete;
  VertexMap& operator=(const VertexMap&) = delete;

  void Put(PathVertex* vertex, void* value);
  // Null when the vertex has no entry.
  void* Get(const PathVertex* vertex) const;
  std::uint32_t Count() const { return count_; }
  std::uint32_t BucketCount() const { return bucket_count_; }

 private:
  struct Entry {
    PathVertex* vertex;
    void* value;
    Entry* next;
  };
  static std::uint32_t Bucket(const PathVertex* vertex, std::uint32_t buckets);
  void Grow();

  Entry** buckets_ = nullptr;
  std::uint32_t bucket_count_ = 0;
  std::uint32_t count_ = 0;
  RelPool<Entry> entries_;
};
