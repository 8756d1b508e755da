// One reference to a storage object (stream, storage, enumerator), released when it goes out of
// scope: the store's storage calls may unwind with a numbered error at any step, and nothing they
// opened may stay open behind them.
#pragma once

#include <utility>

template <typename T>
class StgRef {
 public:
  StgRef() = default;
  explicit StgRef(T* p) : p_(p) {}
  ~StgRef() { Reset(); }
  StgRef(StgRef&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  StgRef& operator=(StgRef&& other) noexcept {
    if (this != &other) {
      Reset();
      p_ = std::exchange(other.p_, nullptr);
    }
    return *this;
  }
  StgRef(const StgRef&) = delete;
  StgRef& operator=(const StgRef&) = delete;

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For calls that return a new reference through an out-parameter; drops the one held.
  T** out() {
    Reset();
    return &p_;
  }
  void Reset() {
    if (p_ != nullptr) std::exchange(p_, nullptr)->Release();
  }

 private:
  T* p_ = nullptr;
};
