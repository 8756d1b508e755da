// What the tests of individual records share: an open family file with the block layer, the
// fact maps and the individual records started, and helpers that read the id lists as stored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/store/tests/support/family_file_fixture.h"

class IndRecordTest : public FamilyFileTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Closes file_ (committing) and opens it again.
  void Reopen();

  // The free list from the header and the deleted list from the open file, followed link by
  // link (at most limit links; a longer walk ends the list with 0xFFFFFFFF).
  std::vector<std::uint32_t> FreeList() const;
  std::vector<std::uint32_t> DeletedList() const;
  std::uint32_t FreeHead() const;
  void SetHeader(std::uint32_t offset, std::uint32_t value);
  std::uint16_t FlagsOf(std::uint32_t id) const;
  std::uint32_t U32Of(std::uint32_t id, std::uint32_t offset) const;
  void PutU32(std::uint32_t id, std::uint32_t offset, std::uint32_t value);

  std::string path_;
  FamilyFile* file_ = nullptr;
};
