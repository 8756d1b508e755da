// The decoded-picture cache: pictures kept by the key of the stream they came from (the caller's
// key bytes and the stream index), least recently used first out, its memory never above the
// size it is given. Keys are told apart by the caller's compare operation, so that a caller may
// drop every picture of one object or of one whole family file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <vector>

#include "platform/imaging/image.h"

namespace gvx::imaging {

class ImageCache {
 public:
  using Compare = std::function<bool(const unsigned char* key)>;  // true: the same

  void SetLimit(std::size_t bytes);
  std::size_t limit() const { return limit_; }
  std::size_t bytes() const { return bytes_; }
  std::size_t count() const { return entries_.size(); }

  // The picture kept under the key for which `same` holds, made the most recently used.
  std::shared_ptr<const Image> Find(const Compare& same, int index);
  // Keeps a picture (replacing one of the same key); a picture larger than the limit is not
  // kept. Older pictures leave until the memory fits.
  void Put(const unsigned char* key, std::size_t key_length, int index,
           std::shared_ptr<const Image> image, const Compare& same);
  // Drops every picture whose key `same` holds for; how many left.
  std::size_t Drop(const Compare& same);
  // Gives memory back: pictures leave, oldest first, until at most `keep` bytes are held.
  std::size_t Trim(std::size_t keep);

 private:
  struct Entry {
    std::vector<unsigned char> key;
    int index;
    std::shared_ptr<const Image> image;
    std::size_t bytes;
  };
  std::list<Entry> entries_;  // most recently used first
  std::size_t bytes_ = 0;
  std::size_t limit_ = 4u << 20;
};

}  // namespace gvx::imaging
