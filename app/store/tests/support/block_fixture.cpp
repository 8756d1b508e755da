/*
 * Opens a new default file around each block test and gives the test direct access to header and
 * block bytes. The setters change stored bytes without telling the allocator, so a test can build
 * damaged states, and BlockProblems then compares the header, the blocks and the free list with
 * one another.
 */
#include "app/store/tests/support/block_fixture.h"

#include <set>

#include "app/store/block.h"
#include "app/store/block_types.h"
#include "app/store/family_file_internal.h"
#include "app/store/page_pool.h"
#include "app/store/paged_table.h"
#include "app/store/transaction.h"
#include "platform/le_bytes.h"

void BlockTest::SetUp() {
  FamilyFileTest::SetUp();
  PagedFile_Init();  // emptied again after the last test's PagedFile_FreeBuffers
  path_ = Path("blocks.gvx");
  file_ = DB_CreateDefault(path_.c_str());
  ASSERT_NE(file_, nullptr);
}

// The file is closed while the paged-file buffers and the module still exist; the base class ends
// the module last. file_ is null here if creating or reopening failed.
void BlockTest::TearDown() {
  if (file_ != nullptr) DB_Close(file_);
  file_ = nullptr;
  PagedFile_FreeBuffers();
  FamilyFileTest::TearDown();
}

// file_ is a new handle afterwards, so pointers into the old file's blocks must not be kept across
// this call.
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
  // A page holds 64 blocks and block 0 is left out: page 0 covers 1 to 63, page 2 covers 128 to
  // 191. The header's used count and the free list's links are not adjusted.
  for (std::uint32_t b = page == 0 ? 1 : page * 64; b < page * 64 + 64; ++b) {
    unsigned char* block = Block_Get(file_, b, 1);
    Le_Put16(block, kBlockListed, 0);
    Le_Put8(block, kBlockType, 50);
    Le_Put32(block, kBlockOwner, 1);
  }
}

void BlockTest::ForgetPlacement() {
  // The commit comes first so that the pages dropped next hold no unsaved changes.
  DB_Commit(file_);
  Cache_DropKind(file_, kPageAux);
  Runtime(file_)->block_hint = 0;
}

std::vector<std::uint32_t> BlockTest::Links(std::uint32_t first, std::size_t limit) const {
  std::vector<std::uint32_t> blocks;
  // The link is the u32 at offset 0 of a block, and 0 ends the chain. The limit stops the walk
  // when damaged links form a loop.
  for (std::uint32_t n = first; n != 0 && blocks.size() < limit; n = U32At(n, 0)) {
    blocks.push_back(n);
  }
  return blocks;
}

// Works in two passes: the first counts the blocks in use and collects the free ones marked as
// listed, the second walks the free list from the header and checks each block against that set.
std::string BlockTest::BlockProblems() const {
  std::string problems;
  const std::uint32_t count = Count();
  std::uint32_t in_use = 0;
  std::set<std::uint32_t> listed;
  for (std::uint32_t n = 1; n < count; ++n) {
    const unsigned char* block = Block_Get(file_, n, 0);
    if (Le_Get8(block, kBlockType) != AUX_DELETED) {
      ++in_use;
    } else if (Le_Get16(block, kBlockListed) != 0) {
      listed.insert(n);
    }
  }
  if (in_use != Used()) {
    problems += "in use " + std::to_string(in_use) + " vs " + std::to_string(Used()) + "; ";
  }
  std::set<std::uint32_t> pages;
  std::size_t on_list = 0;
  for (std::uint32_t n = FreeHead(); n != 0; n = U32At(n, kBlockNextListed)) {
    // One listed block a page bounds the list: a count of 200 allows 200 / 64 + 1 = 4 entries. A
    // fifth means a loop or a repeated page, and the walk must stop there.
    if (++on_list > count / 64 + 1) return problems + "free list too long";
    if (!listed.count(n)) problems += "listed " + std::to_string(n) + " not a listed free block; ";
    if (!pages.insert(n / 64).second) problems += "page " + std::to_string(n / 64) + " twice; ";
    if (n % 64 == 0 || n == 1) problems += "first usable block " + std::to_string(n) + " listed; ";
  }
  // The walk has already reported strangers and repeated pages, so a difference in size means a
  // marked block that the list does not reach.
  if (on_list != listed.size()) problems += "listed blocks off the list; ";
  return problems;
}
