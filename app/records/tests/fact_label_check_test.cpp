// The checker's check of the fact-label lists: too few labels, entries without or with damaged
// texts, terminators before or missing at the count, and a list of the wrong size, each reported
// and, in repair mode, mended.
#include "app/records/fact_label_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/records/fact_labels.h"
#include "app/records/tests/support/check_fixture.h"
#include "app/store/block.h"
#include "app/store/block_array.h"
#include "app/store/chain.h"
#include "app/store/text_chain.h"
#include "app/store/transaction.h"
#include "platform/le_bytes.h"

namespace {

class LabelCheckTest : public CheckerTest {
 protected:
  void SetUp() override {
    CheckerTest::SetUp();
    // Room above the twenty labels a list needs, for the repairs that end a list early.
    for (FACTNUM f = 2052; f < 2056; ++f) FactLabel_Store(file_, 0, "More", f, 1);
    for (FACTNUM f = 3073; f < 3077; ++f) FactLabel_Store(file_, 1, "More", f, 1);
  }
  unsigned char* Header() { return Block_Get(file_, FactLabel_HeaderBlock(file_, 0), 1); }
  std::uint32_t Array(int half) { return Le_Get32(Header(), kLabelHeaderList[half]); }
  FactLabelEntry Entry(int half, unsigned p) {
    std::uint32_t array = Array(half);
    unsigned char bytes[kLabelEntrySize];
    AltChain_Read(file_, &array, bytes, p * kLabelEntrySize, kLabelEntrySize);
    FactLabelEntry entry;
    FactLabelEntry_Decode(bytes, &entry);
    return entry;
  }
  void PutEntry(int half, unsigned p, const FactLabelEntry& entry) {
    std::uint32_t array = Array(half);
    unsigned char bytes[kLabelEntrySize];
    FactLabelEntry_Encode(entry, bytes);
    AltChain_Write(file_, &array, bytes, p * kLabelEntrySize, kLabelEntrySize);
    FactLabel_CacheReset(file_);
  }
  void SetText(int half, unsigned p, const std::u16string& text) {
    FactLabelEntry entry = Entry(half, p);
    entry.text = 0;
    Line_Set(file_, 0, &entry.text, FACT_LABEL, text.c_str());
    PutEntry(half, p, entry);
  }
  std::string Text(int half, unsigned p) {
    char16_t wide[300] = {};
    Line_Get(file_, Entry(half, p).text, FACT_LABEL, wide, 300);
    return std::string(wide, wide + std::char_traits<char16_t>::length(wide));
  }
  std::vector<unsigned> Codes(bool repair) {
    DB_Commit(file_);
    return Run(repair).Codes();
  }
};

TEST_F(LabelCheckTest, AFileWithoutLabelsHasTooFew) {
  FamilyFile* bare = Create("bare.gvx");
  const CheckOutcome outcome = Run(false, bare);
  EXPECT_EQ(outcome.Codes(), (std::vector<unsigned>{20001, 20002}));
  DB_Close(bare);
}

TEST_F(LabelCheckTest, LabelTextsMissingEmptyOrTooLong) {
  FactLabelEntry entry = Entry(0, 2);
  entry.text = 0;
  PutEntry(0, 2, entry);
  entry = Entry(0, 3);
  const unsigned char nothing[2] = {0, 0};
  entry.text = 0;
  Chain_Write(file_, &entry.text, nothing, 0, 2, 2, FACT_LABEL, 0);
  PutEntry(0, 3, entry);
  SetText(0, 4, u"A label of thirty characters.");
  SetText(1, 1, std::u16string(60, u'x'));
  EXPECT_EQ(Codes(false), (std::vector<unsigned>{20006, 20008, 20009, 20029}));
  EXPECT_EQ(Codes(true), (std::vector<unsigned>{20006, 20008, 20009, 20029}));
  EXPECT_TRUE(Codes(false).empty());
  EXPECT_EQ(Text(0, 2), "Unknown2");
  EXPECT_EQ(Text(0, 3), "Unknown3");
  EXPECT_EQ(Text(0, 4), "A label of thirty charact");
  EXPECT_EQ(Text(1, 1), "Unknown1");
}

TEST_F(LabelCheckTest, TerminatorsBeforeAndAtTheCount) {
  const unsigned count = FactLabel_Count(file_, 0);
  // A terminator inside the counted entries ends the list there.
  PutEntry(0, count - 2, FactLabelEntry{});
  EXPECT_EQ(Codes(false), std::vector<unsigned>{20005});
  EXPECT_EQ(Codes(true), std::vector<unsigned>{20005});
  EXPECT_EQ(FactLabel_Count(file_, 0), count - 2);
  EXPECT_TRUE(Codes(false).empty());
  // A count short of the terminator: one is written at the count.
  Le_Put16(Header(), kLabelHeaderCount[1], std::uint16_t(FactLabel_Count(file_, 1) - 1));
  EXPECT_EQ(Codes(false), std::vector<unsigned>{20030});
  EXPECT_EQ(Codes(true), std::vector<unsigned>{20030});
  EXPECT_TRUE(Codes(false).empty());
}

TEST_F(LabelCheckTest, AListOfTheWrongSizeIsMadeAnew) {
  std::uint32_t array = Array(0);
  const unsigned char stray = 1;
  AltChain_Write(file_, &array, &stray, std::uint32_t(AltChain_Count(file_, array)), 1);
  EXPECT_EQ(Codes(false), std::vector<unsigned>{20004});
  EXPECT_EQ(Codes(true), std::vector<unsigned>{20004});
  // The new header block has no labels yet: the preferences layer fills them in.
  EXPECT_EQ(Codes(false), (std::vector<unsigned>{20001, 20002}));
}

}  // namespace
