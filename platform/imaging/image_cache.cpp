#include "platform/imaging/image_cache.h"

namespace gvx::imaging {

void ImageCache::SetLimit(std::size_t bytes) {
  limit_ = bytes;
  Trim(limit_);
}

std::shared_ptr<const Image> ImageCache::Find(const Compare& same, int index) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->index == index && same(it->key.data())) {
      entries_.splice(entries_.begin(), entries_, it);
      return entries_.front().image;
    }
  }
  return nullptr;
}

void ImageCache::Put(const unsigned char* key, std::size_t key_length, int index,
                     std::shared_ptr<const Image> image, const Compare& same) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->index == index && same(it->key.data())) {
      bytes_ -= it->bytes;
      entries_.erase(it);
      break;
    }
  }
  if (!image) return;
  const std::size_t bytes = image->memory_bytes() + sizeof(Entry) + key_length;
  if (bytes > limit_) return;
  Trim(limit_ - bytes);
  entries_.push_front(
      {std::vector<unsigned char>(key, key + key_length), index, std::move(image), bytes});
  bytes_ += bytes;
}

std::size_t ImageCache::Drop(const Compare& same) {
  std::size_t dropped = 0;
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (same(it->key.data())) {
      bytes_ -= it->bytes;
      it = entries_.erase(it);
      ++dropped;
    } else {
      ++it;
    }
  }
  return dropped;
}

std::size_t ImageCache::Trim(std::size_t keep) {
  std::size_t freed = 0;
  while (bytes_ > keep && !entries_.empty()) {
    bytes_ -= entries_.back().bytes;
    freed += entries_.back().bytes;
    entries_.pop_back();
  }
  return freed;
}

}  // namespace gvx::imaging
