// One walk over a chain's links, for the store's own files: it notes the blocks it passes, so
// that a block met twice (a chain that runs back into itself) is damage (523) before it is used;
// otherwise a write would overwrite its own content or a cut free blocks the chain keeps.
//
// Each walk owns its marks: a walk may start while another is under way (a visit that reads
// another chain, a copy between files) without either seeing the other's blocks. The marks
// start in the walk itself and move to the heap only for a long chain.
#pragma once

#include <cstdint>
#include <memory>

struct FamilyFile;

class ChainWalk {
 public:
  ChainWalk();
  ~ChainWalk();
  ChainWalk(const ChainWalk&) = delete;
  ChainWalk& operator=(const ChainWalk&) = delete;

  // Block n of the chain, checked: in range, not free, not met before in this walk.
  unsigned char* Block(FamilyFile* file, std::uint32_t n, int for_write);

 private:
  void Grow();

  static constexpr std::uint32_t kInlineSlots = 32;  // 1 << 5
  std::uint32_t inline_[kInlineSlots];               // block numbers, 0 for an empty slot
  std::unique_ptr<std::uint32_t[]> heap_;            // the slots once they outgrow inline_
  std::uint32_t* slots_;
  std::uint32_t mask_ = kInlineSlots - 1;
  int shift_ = 32 - 5;  // a block's home slot is the top bits of its hash
  std::uint32_t passed_ = 0;
};
