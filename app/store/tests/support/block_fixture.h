// What the tests of blocks, chains, block arrays and paged tables share: an open family file with
// the block layer started, and helpers that read and damage stored bytes at layout offsets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/store/tests/support/family_file_fixture.h"

class BlockTest : public FamilyFileTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Closes file_ (committing) and opens it again.
  void Reopen();
  // The header's counters.
  std::uint32_t Count() const;
  std::uint32_t Used() const;
  std::uint32_t FreeHead() const;
  void SetHeader(std::uint32_t offset, std::uint32_t value);

  // Block bytes, read and written behind the layer's back.
  std::uint8_t TypeOf(std::uint32_t n) const;
  std::uint32_t U32At(std::uint32_t n, std::uint32_t offset) const;
  void PutU32(std::uint32_t n, std::uint32_t offset, std::uint32_t value);
  void PutU16(std::uint32_t n, std::uint32_t offset, std::uint16_t value);
  void PutU8(std::uint32_t n, std::uint32_t offset, std::uint8_t value);

  // Marks every usable block of page p in use (type 50, owner 1) without the allocator.
  void FillPage(std::uint32_t page);
  // Forgets the pool's AUX.DB pages and the last-allocation hint, after a commit: the next
  // allocation starts from the free list.
  void ForgetPlacement();
  // The allocator's invariants over the whole of AUX.DB, empty when they hold: blocks in use
  // match the header's count, and the free list holds exactly the listed free blocks, at most one
  // a page and never a page's first usable block.
  std::string BlockProblems() const;
  // The blocks of the chain that starts at first, following its links (at most limit).
  std::vector<std::uint32_t> Links(std::uint32_t first, std::size_t limit = 2000) const;

  std::string path_;
  FamilyFile* file_ = nullptr;
};
