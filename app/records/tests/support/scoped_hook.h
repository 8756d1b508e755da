// A stand-in for one seam entry for the length of a scope: the entry's earlier value comes back
// when the scope ends, so that no test leaves its stand-in behind for the next.
#pragma once

#include <type_traits>

template <typename Entry>
class ScopedHook {
 public:
  ScopedHook(Entry& entry, std::type_identity_t<Entry> value) : entry_(entry), saved_(entry) {
    entry_ = value;
  }
  ~ScopedHook() { entry_ = saved_; }
  ScopedHook(const ScopedHook&) = delete;
  ScopedHook& operator=(const ScopedHook&) = delete;

 private:
  Entry& entry_;
  Entry saved_;
};
