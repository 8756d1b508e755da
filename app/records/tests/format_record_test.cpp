/*
 * Checks how a format record is kept in memory and how it is packed into a block chain. In memory
 * it is a flag word and three fixed-size blocks, each with a head and two texts. Stored, it
 * shrinks to the flag word plus the blocks that differ from the defaults, and a record equal to
 * the defaults has no chain at all. The field tests work on a plain record, while the storage
 * tests write through a chain number that the write call creates, reuses or sets back to 0, then
 * look at the raw bytes and read them back.
 */
#include "app/records/format_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/records/field_codes.h"
#include "app/store/block.h"
#include "app/store/chain.h"
#include "app/store/tests/support/block_fixture.h"
#include "platform/le_bytes.h"

namespace {

class FormatRecordTest : public BlockTest {
 protected:
  // The vector is sized from the chain's own length, so a test compares exactly what was stored,
  // with no padding. An empty chain skips the read, since there is no buffer to hand over.
  std::vector<unsigned char> Stored(std::uint32_t chain) const {
    std::vector<unsigned char> bytes(Chain_GetLength(file_, chain));
    if (!bytes.empty()) Chain_Read(file_, chain, bytes.data(), 0, bytes.size());
    return bytes;
  }
  // Bypasses FmtRec_Write, so that a test can plant byte forms the writer would not produce. The
  // chain number starts at 0, which makes Chain_Write create a new chain and put its number here;
  // the caller has to free it.
  std::uint32_t WriteRaw(const std::vector<unsigned char>& bytes) {
    std::uint32_t chain = 0;
    const auto n = static_cast<std::uint32_t>(bytes.size());
    Chain_Write(file_, &chain, bytes.data(), 0, n, n, kFmtChainCode, 0);
    return chain;
  }
};

// The getter fills the local buffer, and the std::string return value copies it before the buffer
// goes out of scope. The extra cell is for the terminator.
std::string Text1(const FmtRecord& record, int block) {
  char buffer[kFmtTextMax + 1];
  return FmtBlock_GetText1(FmtRec_Block(&record, block), buffer);
}
std::string Text2(const FmtRecord& record, int block) {
  char buffer[kFmtTextMax + 1];
  return FmtBlock_GetText2(FmtRec_Block(&record, block), buffer);
}

// Builds the 52 bytes a text takes when stored: one 16-bit little-endian cell per character, zeros
// after the end. Only the low byte is set, so it suits plain ASCII, and the text must fit the 26
// cells.
std::vector<unsigned char> Cells(const std::string& text) {
  std::vector<unsigned char> cells(kFmtTextBytes, 0);
  for (std::size_t i = 0; i < text.size(); ++i) cells[2 * i] = static_cast<unsigned char>(text[i]);
  return cells;
}

TEST(FormatRecordFields, DefaultsAndAccessors) {
  FmtRecord r = FmtRec_Defaults();
  EXPECT_EQ(FmtRec_GetFlags(&r), 4u);
  // These words, kinds and modes are what the writer compares a block with, so changing a default
  // also changes which blocks get stored.
  const std::uint32_t words[3] = {2, 0x28000003, 0x8000002};
  const std::uint8_t kinds[3] = {4, 0, 2}, modes[3] = {0, 0, 2};
  for (int b = 1; b <= 3; ++b) {
    EXPECT_EQ(FmtBlock_GetWord(FmtRec_Block(&r, b)), words[b - 1]);
    EXPECT_EQ(FmtBlock_GetKind(FmtRec_Block(&r, b)), kinds[b - 1]);
    EXPECT_EQ(FmtBlock_GetMode(FmtRec_Block(&r, b)), modes[b - 1]);
    EXPECT_EQ(Text1(r, b), "");
    EXPECT_EQ(Text2(r, b), "");
  }
  EXPECT_EQ(FmtRec_FirstBlock(&r), r.bytes + 4);
  EXPECT_EQ(FmtRec_ThirdBlock(&r), r.bytes + 224);

  FmtRec_SetBit0(&r, 3);  // value & 1
  FmtRec_SetBit1(&r, 2);  // value & 1: clear
  // The number fills bits 6 to 21 of the flag word: 0xFFFF << 6 is 0x3FFFC0. Bit 2 is still set
  // from the defaults and bit 0 from the call above, hence the expected 4 and 1.
  FmtRec_SetNumber(&r, 0xFFFF);
  EXPECT_EQ(FmtRec_GetBit0(&r), 1);
  EXPECT_EQ(FmtRec_GetBit1(&r), 0);
  EXPECT_EQ(FmtRec_GetNumber(&r), 0xFFFF);
  EXPECT_EQ(FmtRec_GetFlags(&r), 0x3FFFC0u | 4u | 1u);
  FmtRec_SetNumber(&r, 0x1234);
  EXPECT_EQ(FmtRec_GetNumber(&r), 0x1234);
  // The low six bits must survive a change of the number: 4 from the defaults plus 1 from bit 0
  // gives 5.
  EXPECT_EQ(FmtRec_GetFlags(&r) & 0x3Fu, 5u);
}

TEST(FormatRecordFields, TextsAreKeptWithinTwentyFiveCharacters) {
  FmtRecord r = FmtRec_Defaults();
  unsigned char* block = FmtRec_FirstBlock(&r);
  const std::string long_text(40, 'x');
  FmtBlock_SetText1(block, long_text.c_str());
  FmtBlock_SetText2(block, "Rev.");
  EXPECT_EQ(Text1(r, 1), std::string(25, 'x'));
  EXPECT_EQ(Text2(r, 1), "Rev.");
  EXPECT_EQ(Le_Get16(block, kFmtBlockText1 + 50), 0);  // the terminator cell
  EXPECT_EQ(Le_Get16(block, kFmtBlockText2), u'R');    // 16-bit cells
  FmtBlock_SetText1(block, nullptr);
  EXPECT_EQ(Text1(r, 1), "");
  // The neighbouring text is untouched by a cut.
  EXPECT_EQ(Text2(r, 1), "Rev.");
}

TEST_F(FormatRecordTest, TheDefaultIsNeverStored) {
  FmtRecord r = FmtRec_Defaults();
  // One flag bit is enough to make the record differ from the defaults, so a chain has to appear.
  FmtRec_SetBit0(&r, 1);
  std::uint32_t chain = 0;
  FmtRec_Write(file_, 0, &chain, &r, 1);
  ASSERT_NE(chain, 0u);
  const std::uint32_t block = chain;

  // Back to the default: the chain goes.
  r = FmtRec_Defaults();
  FmtRec_Write(file_, 0, &chain, &r, 1);
  EXPECT_EQ(chain, 0u);
  EXPECT_TRUE(Block_IsFree(file_, block));

  FmtRecord read;
  // Filling the record with a pattern first proves that reading chain 0 sets every byte, not just
  // some fields.
  std::memset(&read, 0xAB, sizeof read);
  FmtRec_Read(file_, 0, &read, 1);
  const FmtRecord defaults = FmtRec_Defaults();
  EXPECT_EQ(std::memcmp(read.bytes, defaults.bytes, kFmtRecordSize), 0);
}

// One row for the table test: a change applied to a default record, the bit-2 argument for the
// write, and what the chain must then hold. A size is 4 for the flag word, 6 for each stored block
// head and 52 for each text in use.
struct StoredCase {
  const char* name;
  std::function<void(FmtRecord*)> change;
  int bit2;
  std::size_t stored_size;  // 0: not stored at all
  std::uint32_t stored_flags;
};

TEST_F(FormatRecordTest, OnlyTheBlocksThatDifferAreStored) {
  const StoredCase cases[] = {
      {"bit 2 cleared", [](FmtRecord*) {}, 0, 4, 0},
      {"title in block 1",
       [](FmtRecord* r) {
         FmtBlock_SetKind(FmtRec_FirstBlock(r), 1);
         FmtBlock_SetText1(FmtRec_FirstBlock(r), "Dr.");
       },
       1, 4 + 6 + 52, 4 | 8},
      {"both texts of block 2",
       [](FmtRecord* r) {
         unsigned char* b = FmtRec_Block(r, 2);
         FmtBlock_SetKind(b, 1);
         FmtBlock_SetMode(b, 1);
         FmtBlock_SetText1(b, "one");
         FmtBlock_SetText2(b, "two");
       },
       1, 4 + 6 + 52 + 52, 4 | 16},
      {"text 2 of block 3 while its mode stays 2",
       [](FmtRecord* r) { FmtBlock_SetText2(FmtRec_ThirdBlock(r), "unseen"); }, 1, 0, 0},
      {"word of block 3 and the number; bits 22-31 dropped",
       [](FmtRecord* r) {
         // Only the head of block 3 differs, so 4 + 6 = 10 bytes are stored. The flags are 4 | 32
         // | 576 = 612, as the number 9 sits at bit 6 and the bits above 21 are lost.
         FmtBlock_SetWord(FmtRec_ThirdBlock(r), 7);
         FmtRec_SetFlags(r, 0xFFC00000u | FmtRec_GetFlags(r));
         FmtRec_SetNumber(r, 9);
       },
       1, 4 + 6, 4 | 32 | (9u << 6)},
      {"block heads 1 and 3, no texts in use",
       [](FmtRecord* r) {
         FmtBlock_SetMode(FmtRec_FirstBlock(r), 3);
         // Text 1 counts as in use only when the kind is 1, and text 2 only when the mode is 1.
         // Here the kind stays 4, so this text is dropped although block 1 itself is stored for
         // its new mode.
         FmtBlock_SetText1(FmtRec_FirstBlock(r), "kind 4: not stored");
         FmtBlock_SetKind(FmtRec_ThirdBlock(r), 0);
       },
       1, 4 + 6 + 6, 4 | 8 | 32},
  };
  for (const StoredCase& c : cases) {
    SCOPED_TRACE(c.name);
    FmtRecord r = FmtRec_Defaults();
    c.change(&r);
    std::uint32_t chain = 0;
    FmtRec_Write(file_, 0, &chain, &r, c.bit2);
    if (c.stored_size == 0) {
      EXPECT_EQ(chain, 0u);
      continue;
    }
    ASSERT_NE(chain, 0u);
    const std::vector<unsigned char> stored = Stored(chain);
    ASSERT_EQ(stored.size(), c.stored_size);
    EXPECT_EQ(Le_Get32(stored.data(), 0), c.stored_flags);
    EXPECT_EQ(TypeOf(chain), kFmtChainCode);

    // Read back: the flag word as stored, the stored blocks as written, texts not in use empty.
    FmtRecord read;
    FmtRec_Read(file_, chain, &read, 1);
    EXPECT_EQ(FmtRec_GetFlags(&read), c.stored_flags);
    for (int b = 1; b <= 3; ++b) {
      // Blocks that were not stored must come back as defaults, which is what the written record
      // still holds for them, so the same head comparison works for stored and omitted blocks.
      const unsigned char* want = FmtRec_Block(&r, b);
      const unsigned char* got = FmtRec_Block(&read, b);
      EXPECT_EQ(std::memcmp(want, got, kFmtBlockHeadSize), 0) << b;
      EXPECT_EQ(Text1(read, b), FmtBlock_GetKind(want) == 1 ? Text1(r, b) : "") << b;
      EXPECT_EQ(Text2(read, b), FmtBlock_GetMode(want) == 1 ? Text2(r, b) : "") << b;
    }
    Chain_Free(file_, &chain);
  }
}

TEST_F(FormatRecordTest, ATitleIsStoredWithItsOwnerAndTheTextAsCells) {
  FmtRecord r = FmtRec_Defaults();
  FmtBlock_SetKind(FmtRec_FirstBlock(&r), 1);
  FmtBlock_SetText1(FmtRec_FirstBlock(&r), "Sir");
  std::uint32_t chain = 0;
  FmtRec_Write(file_, 77, &chain, &r, 0);
  const std::vector<unsigned char> stored = Stored(chain);
  ASSERT_EQ(stored.size(), 62u);
  EXPECT_EQ(Le_Get32(stored.data(), 0), 8u);  // bit 2 off, block 1 follows
  EXPECT_EQ(Le_Get32(stored.data(), 4), 2u);
  EXPECT_EQ(stored[8], 1);
  EXPECT_EQ(stored[9], 0);
  EXPECT_EQ(std::vector<unsigned char>(stored.begin() + 10, stored.end()), Cells("Sir"));
  for (std::uint32_t block : Links(chain)) {
    EXPECT_EQ(TypeOf(block), IND_NAMEEXT);
    EXPECT_EQ(U32At(block, kBlockOwner), 77u);
  }

  // Without blocks only the flag word is read: the bit-2 flag alone.
  FmtRecord flags_only = FmtRec_Defaults();
  // The word 55 marks the record, so the test can tell that a read without blocks leaves the rest
  // of it alone.
  FmtBlock_SetWord(FmtRec_Block(&flags_only, 2), 55);
  FmtRec_Read(file_, chain, &flags_only, 0);
  EXPECT_EQ(FmtRec_GetFlags(&flags_only), 8u);
  EXPECT_EQ(FmtBlock_GetWord(FmtRec_Block(&flags_only, 2)), 55u);
  EXPECT_EQ(Text1(flags_only, 1), "");
}

TEST_F(FormatRecordTest, AShortOrUnendedStoredFormIsReadWithinBounds) {
  // Flag word naming all three blocks, then block 1's head with text 1 in use and a text of
  // 26 letters without a terminator, and nothing more.
  std::vector<unsigned char> bytes(4 + 6);
  // The bytes end after 4 + 6 + 52 = 62, although the flags promise blocks 2 and 3. The reader
  // must go by the chain's length and give the absent blocks their defaults.
  Le_Put32(bytes.data(), 0, 4 | 8 | 16 | 32);
  Le_Put32(bytes.data(), 4, 99);
  bytes[8] = 1;
  for (int i = 0; i < 26; ++i) {
    bytes.push_back(static_cast<unsigned char>('a' + i));
    bytes.push_back(0);
  }
  std::uint32_t chain = WriteRaw(bytes);
  FmtRecord read;
  FmtRec_Read(file_, chain, &read, 1);
  const FmtRecord defaults = FmtRec_Defaults();
  EXPECT_EQ(FmtBlock_GetWord(FmtRec_FirstBlock(&read)), 99u);
  // The 26th letter, z, gives way to the terminator, so 25 letters remain.
  EXPECT_EQ(Text1(read, 1), "abcdefghijklmnopqrstuvwxy");
  EXPECT_EQ(Le_Get16(FmtRec_FirstBlock(&read), kFmtBlockText1 + 50), 0);
  EXPECT_EQ(std::memcmp(FmtRec_Block(&read, 2), defaults.bytes + kFmtBlock2, kFmtBlockSize), 0);
  EXPECT_EQ(std::memcmp(FmtRec_Block(&read, 3), defaults.bytes + kFmtBlock3, kFmtBlockSize), 0);
  Chain_Free(file_, &chain);

  // Two bytes cannot even hold the flag word: the default.
  chain = WriteRaw({1, 2});
  FmtRec_Read(file_, chain, &read, 1);
  EXPECT_EQ(std::memcmp(read.bytes, defaults.bytes, kFmtRecordSize), 0);
  Chain_Free(file_, &chain);
}

TEST_F(FormatRecordTest, RewritingAShorterFormShortensTheChain) {
  FmtRecord r = FmtRec_Defaults();
  for (int b = 1; b <= 3; ++b) {
    // Kind 1 and mode 1 put both texts in use, even though they are empty, so each block takes its
    // full 6 + 52 + 52 = 110 bytes. Three blocks and the flag word make 334.
    FmtBlock_SetKind(FmtRec_Block(&r, b), 1);
    FmtBlock_SetMode(FmtRec_Block(&r, b), 1);
  }
  std::uint32_t chain = 0;
  FmtRec_Write(file_, 0, &chain, &r, 1);
  EXPECT_EQ(Stored(chain).size(), kFmtStoredMax);
  EXPECT_EQ(Links(chain).size(), 7u);
  r = FmtRec_Defaults();
  // With bit 2 passed as 0 the record still differs from the defaults, so the chain stays but
  // shrinks to the 4-byte flag word, and the blocks no longer needed must be given back.
  FmtRec_Write(file_, 0, &chain, &r, 0);
  EXPECT_EQ(Stored(chain).size(), 4u);
  EXPECT_EQ(Links(chain).size(), 1u);
  EXPECT_EQ(BlockProblems(), "");
  Chain_Free(file_, &chain);
}

}  // namespace
