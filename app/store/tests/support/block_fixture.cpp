#include "app/store/tests/support/block_fixture.h"

#include "app/store/block.h"
#include "app/store/family_file_internal.h"
#include "app/store/le_bytes.h"
#include "app/store/page_pool.h"
#include "app/store/transaction.h"

void BlockTest::SetUp() {
  FamilyFileTest::SetUp();
  Block_InitModule();
  path_ = Path("blocks.gvx");
  file_ = DB_CreateDefault(path_.c_str());
  ASSERT_NE(file_, nullptr);
}

void BlockTest::TearDown() {
  if (file_ != nullptr) DB_Close(file_);
  file_ = nullptr;
  FamilyFileTest::TearDown();
}

void BlockTest::Reopen() {
  DB_Close(file_);
  file_ = DB_OpenPath(path_.c_str(), nullptr);
  ASSERT_NE(file_, nullptr);
}

std::uint32_t BlockTest::Count() const { return Block_GetCount(file_); }
std::uint32_t BlockTest::Used() const { return Block_GetUsed(file_); }
std::uint32_t BlockTest::FreeHead() const {
  return Le_Get32(DB_Image(file_), kGdBlockFreeHead.offset);
}
void BlockTest::SetHeader(std::uint32_t offset, std::uint32_t value) {
  Le_Put32(DB_Image(file_), offset, value);
}

std::uint8_t BlockTest::TypeOf(std::uint32_t n) const {
  return Le_Get8(Block_Get(file_, n, 0), kBlockType);
}
std::uint32_t BlockTest::U32At(std::uint32_t n, std::uint32_t offset) const {
  return Le_Get32(Block_Get(file_, n, 0), offset);
}
void BlockTest::PutU32(std::uint32_t n, std::uint32_t offset, std::uint32_t value) {
  Le_Put32(Block_Get(file_, n, 1), offset, value);
}
void BlockTest::PutU16(std::uint32_t n, std::uint32_t offset, std::uint16_t value) {
  Le_Put16(Block_Get(file_, n, 1), offset, value);
}
void BlockTest::PutU8(std::uint32_t n, std::uint32_t offset, std::uint8_t value) {
  Le_Put8(Block_Get(file_, n, 1), offset, value);
}

void BlockTest::FillPage(std::uint32_t page) {
  for (std::uint32_t b = page == 0 ? 1 : page * 64; b < page * 64 + 64; ++b) {
    unsigned char* block = Block_Get(file_, b, 1);
    Le_Put16(block, kBlockListed, 0);
    Le_Put8(block, kBlockType, 50);
    Le_Put32(block, kBlockOwner, 1);
  }
}

void BlockTest::ForgetPlacement() {
  DB_Commit(file_);
  Cache_DropKind(file_, kPageAux);
  Runtime(file_)->block_hint = 0;
}

std::vector<std::uint32_t> BlockTest::Links(std::uint32_t first, std::size_t limit) const {
  std::vector<std::uint32_t> blocks;
  for (std::uint32_t n = first; n != 0 && blocks.size() < limit; n = U32At(n, 0)) {
    blocks.push_back(n);
  }
  return blocks;
}
