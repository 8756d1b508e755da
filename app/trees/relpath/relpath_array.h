// RelArray: a growable array of plain values on the wrapper's heap (a shortage raises 406), with
// room for two values inside the array itself. A box rarely has more than two neighbours of a
// kind, so most lists of a large chart never allocate.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "wrapper/memory.h"

// Every allocation of the highlight goes through these two (the wrapper's heap: 406 when short).
void* RelPath_Alloc(std::size_t bytes);
void* RelPath_Realloc(void* block, std::size_t bytes);
// Test seam: the nth allocation of the highlight from now on fails as if memory were short
// (0: none).
void RelPath_FailAllocation(int n);

template <typename T>
class RelArray {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  RelArray() = default;
  ~RelArray() {
    if (items_ != inline_) GVX_Free(reinterpret_cast<void**>(&items_));
  }
  RelArray(const RelArray&) = delete;
  RelArray& operator=(const RelArray&) = delete;

  std::uint32_t Count() const { return count_; }
  T& operator[](std::uint32_t i) { return items_[i]; }
  const T& operator[](std::uint32_t i) const { return items_[i]; }
  const T* begin() const { return items_; }
  const T* end() const { return items_ + count_; }

  void Push(T value) {
    if (count_ == capacity_) Grow(capacity_ * 2);
    items_[count_++] = value;
  }
  // Room for n values without a further allocation (growing at least twofold).
  void Reserve(std::uint32_t n) {
    if (n > capacity_) Grow(n > capacity_ * 2 ? n : capacity_ * 2);
  }
  void Clear() { count_ = 0; }

 private:
  void Grow(std::uint32_t capacity) {
    if (items_ == inline_) {
      T* grown = static_cast<T*>(RelPath_Alloc(sizeof(T) * capacity));
      std::memcpy(static_cast<void*>(grown), inline_, sizeof(T) * count_);
      items_ = grown;
    } else {
      items_ = static_cast<T*>(RelPath_Realloc(items_, sizeof(T) * capacity));
    }
    capacity_ = capacity;
  }

  T inline_[2] = {};
  T* items_ = inline_;
  std::uint32_t count_ = 0;
  std::uint32_t capacity_ = 2;
};

// RelPool: objects of one plain type handed out from blocks of 1024 (zeroed), all freed together
// when the pool goes. The search makes one heap node and a map entry or two for every box, so
// one allocation serves a thousand of them.
template <typename T>
class RelPool {
  static_assert(std::is_trivially_copyable_v<T>);
  static constexpr std::uint32_t kBlock = 1024;

 public:
  RelPool() = default;
  ~RelPool() {
    for (std::uint32_t i = 0; i < blocks_.Count(); ++i) {
      GVX_Free(reinterpret_cast<void**>(&blocks_[i]));
    }
  }
  RelPool(const RelPool&) = delete;
  RelPool& operator=(const RelPool&) = delete;

  T* New() {
    if (used_ == kBlock) {
      blocks_.Reserve(blocks_.Count() + 1);  // so that the push below cannot fail
      blocks_.Push(static_cast<T*>(RelPath_Alloc(sizeof(T) * kBlock)));
      used_ = 0;
    }
    return &blocks_[blocks_.Count() - 1][used_++];
  }

 private:
  RelArray<T*> blocks_;
  std::uint32_t used_ = kBlock;
};
