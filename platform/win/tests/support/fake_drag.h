// What a drag from another program offers, for the tests of dropping: the types and their bytes,
// each handed over only when it fits the size the drop asks at most.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/win/drag_drop.h"

class FakeDrag : public DropData {
 public:
  explicit FakeDrag(std::map<std::string, std::string> offer) : offer_(std::move(offer)) {}
  std::vector<std::string> types() const override {
    std::vector<std::string> t;
    for (const auto& [type, bytes] : offer_) t.push_back(type);
    return t;
  }
  bool get(const std::string& type, std::size_t max_bytes, std::string* bytes) override {
    auto it = offer_.find(type);
    if (it == offer_.end() || it->second.size() > max_bytes) return false;
    *bytes = it->second;
    return true;
  }

 private:
  std::map<std::string, std::string> offer_;
};
