// Source-image chains: the stored record and its operations (adding once, removing to nothing,
// owners, freeing twice, copying), the checker's test of a chain's header, and the one-time
// widening of the citation lists of files written as version 33 or older.
#include "app/sources/src_images.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/names/citation.h"
#include "app/names/citation_transfer.h"
#include "app/names/master_source.h"
#include "app/records/fact_values.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/sources/tests/support/sources_fixture.h"
#include "app/store/attachment.h"
#include "app/store/block.h"
#include "app/store/chain.h"
#include "app/store/general_db.h"
#include "app/store/tests/support/check_log.h"
#include "wrapper/date_packed.h"

namespace {

class SrcImagesTest : public SourcesTest {
 protected:
  // The chain's stored bytes.
  std::vector<unsigned char> Bytes(std::uint32_t chain) {
    std::vector<unsigned char> bytes(Chain_GetLength(file_, chain));
    Chain_Read(file_, chain, bytes.data(), 0, std::uint32_t(bytes.size()));
    return bytes;
  }
  // A picture attachment as a source keeps it.
  std::uint32_t Picture() {
    const std::uint32_t a = Attch_New(file_, 0);
    Attch_SetFlag(file_, a, ATTCH_SOURCE_OWNER, 1);
    return a;
  }
  // The checker's findings on one chain of a source.
  CheckLogLines Check(std::uint32_t source, std::uint32_t chain, bool* passed) {
    LoggingChecker checker(file_, Path("check.log"), 0);
    *passed = SrcImages_Check(file_, source, chain, checker.context());
    return checker.Finish();
  }
};

TEST_F(SrcImagesTest, AChainIsItsHeaderAndItsEntriesInTheOrderAdded) {
  const std::uint32_t a = Picture(), b = Picture();
  std::uint32_t chain = 0;
  EXPECT_EQ(SrcImages_AddUnique(file_, 77, &chain, a), 1);
  ASSERT_NE(chain, 0u);
  EXPECT_EQ(SrcImages_AddUnique(file_, 77, &chain, b), 1);
  const std::vector<unsigned char> bytes = Bytes(chain);
  ASSERT_EQ(bytes.size(), 18u);  // 10 + 4 x 2
  EXPECT_EQ(Le_Get32(bytes.data(), 0), kSrcImagesTag);
  EXPECT_EQ(Le_Get32(bytes.data(), 4), 77u);
  EXPECT_EQ(Le_Get16(bytes.data(), 8), 2u);
  EXPECT_EQ(Le_Get32(bytes.data(), 10), a);
  EXPECT_EQ(Le_Get32(bytes.data(), 14), b);
  EXPECT_EQ(Block_GetFieldCode(file_, chain, AUX_FIELDCODE), kSrcImagesBlockType);
  EXPECT_EQ(Block_GetOwner(file_, chain, AUX_OWNER), 0u);
  EXPECT_EQ(SrcImages_ChainCount(file_, chain), 2u);
  EXPECT_EQ(SrcImages_GetNth(file_, 0, chain, 1), b);
  EXPECT_EQ(SrcImages_GetNth(file_, 0, chain, 2), 0u);  // n equal to the count
  EXPECT_EQ(SrcImages_GetNth(file_, 0, 0, 0), 0u);
  EXPECT_EQ(SrcImages_ChainCount(file_, 0), 0u);
}

TEST_F(SrcImagesTest, AddingTwiceListsOnceAndAnExistingChainKeepsItsOwner) {
  const std::uint32_t a = Picture(), b = Picture();
  std::uint32_t chain = 0;
  ASSERT_EQ(SrcImages_AddUnique(file_, 5, &chain, a), 1);
  EXPECT_EQ(SrcImages_AddUnique(file_, 5, &chain, a), 0);
  EXPECT_EQ(SrcImages_Entries(file_, chain), std::vector<std::uint32_t>{a});
  // Another owner given to an existing chain changes nothing of its header but the count.
  EXPECT_EQ(SrcImages_AddUnique(file_, 9, &chain, b), 1);
  EXPECT_EQ(Le_Get32(Bytes(chain).data(), kSrcImagesOwnerAt), 5u);
  // Attachment 0 is taken as added and changes nothing.
  EXPECT_EQ(SrcImages_AddUnique(file_, 5, &chain, 0), 1);
  EXPECT_EQ(SrcImages_ChainCount(file_, chain), 2u);
  // Setting the owner keeps count and entries.
  SrcImages_Put(file_, &chain, 12);
  EXPECT_EQ(Le_Get32(Bytes(chain).data(), kSrcImagesOwnerAt), 12u);
  EXPECT_EQ(SrcImages_Entries(file_, chain), (std::vector<std::uint32_t>{a, b}));
}

TEST_F(SrcImagesTest, RemovingTheLastEntryFreesTheChainAndAnUnlistedOneIsStillDeleted) {
  const std::uint32_t a = Picture(), b = Picture(), stray = Picture();
  std::uint32_t chain = 0;
  SrcImages_AddUnique(file_, 5, &chain, a);
  SrcImages_AddUnique(file_, 5, &chain, b);
  const std::uint32_t first = chain;

  EXPECT_EQ(SrcImages_Remove(file_, 5, stray, &chain), 0);
  EXPECT_FALSE(Attch_IsAttch(file_, stray));
  EXPECT_EQ(chain, first);
  EXPECT_EQ(SrcImages_Entries(file_, chain), (std::vector<std::uint32_t>{a, b}));

  EXPECT_EQ(SrcImages_Remove(file_, 5, a, &chain), 1);
  EXPECT_FALSE(Attch_IsAttch(file_, a));
  EXPECT_EQ(SrcImages_Entries(file_, chain), std::vector<std::uint32_t>{b});
  EXPECT_EQ(Chain_GetLength(file_, chain), 14u);

  EXPECT_EQ(SrcImages_Remove(file_, 5, b, &chain), 1);
  EXPECT_EQ(chain, 0u);
  EXPECT_TRUE(Block_IsFree(file_, first));
}

TEST_F(SrcImagesTest, FreeingDeletesThePicturesOnceAndASecondFreeIsHarmless) {
  const std::uint32_t a = Picture(), b = Picture();
  std::uint32_t chain = 0;
  SrcImages_AddUnique(file_, 5, &chain, a);
  SrcImages_AddUnique(file_, 5, &chain, b);
  std::uint32_t copy_of_reference = chain;
  const std::uint32_t used = Block_GetUsed(file_);
  SrcImages_FreeChain(file_, &chain);
  EXPECT_EQ(chain, 0u);
  EXPECT_FALSE(Attch_IsAttch(file_, a));
  EXPECT_FALSE(Attch_IsAttch(file_, b));
  const std::uint32_t after = Block_GetUsed(file_);
  EXPECT_LT(after, used);
  // A second holder of the same reference (a citation freed after its source) finds the first
  // block free and leaves everything alone.
  SrcImages_FreeChain(file_, &copy_of_reference);
  EXPECT_EQ(copy_of_reference, 0u);
  EXPECT_EQ(Block_GetUsed(file_), after);
  std::uint32_t none = 0;
  SrcImages_FreeChain(file_, &none);
  EXPECT_EQ(none, 0u);
}

TEST_F(SrcImagesTest, CopyingWithinAFileMakesNewAttachmentsUnderTheNewOwner) {
  const std::uint32_t a = Picture(), b = Picture();
  std::uint32_t chain = 0;
  SrcImages_AddUnique(file_, 5, &chain, a);
  SrcImages_AddUnique(file_, 5, &chain, b);
  std::uint32_t target = 0;
  std::uint32_t owner = 8;
  SrcImages_CopyChain(file_, file_, &chain, &target, &owner);
  ASSERT_NE(target, 0u);
  const std::vector<std::uint32_t> copies = SrcImages_Entries(file_, target);
  ASSERT_EQ(copies.size(), 2u);
  for (const std::uint32_t c : copies) {
    EXPECT_TRUE(Attch_IsAttch(file_, c));
    EXPECT_NE(c, a);
    EXPECT_NE(c, b);
  }
  EXPECT_EQ(Le_Get32(Bytes(target).data(), kSrcImagesOwnerAt), 8u);
  // The source's chain is as it was; a freed chain copies nothing.
  EXPECT_EQ(SrcImages_Entries(file_, chain), (std::vector<std::uint32_t>{a, b}));
  std::uint32_t freed = chain;
  SrcImages_FreeChain(file_, &chain);
  std::uint32_t nothing = 0;
  SrcImages_CopyChain(file_, file_, &freed, &nothing, &owner);
  EXPECT_EQ(nothing, 0u);
}

TEST_F(SrcImagesTest, DamagedCountsAreBoundedByTheChainsLength) {
  const std::uint32_t a = Picture();
  std::uint32_t chain = 0;
  SrcImages_AddUnique(file_, 5, &chain, a);
  std::vector<unsigned char> bytes = Bytes(chain);
  Le_Put16(bytes.data(), kSrcImagesCountAt, 4000);
  Chain_Write(file_, &chain, bytes.data(), 0, std::uint32_t(bytes.size()),
              std::uint32_t(bytes.size()), kSrcImagesBlockType, 0);
  EXPECT_EQ(SrcImages_ChainCount(file_, chain), 1u);
  EXPECT_EQ(SrcImages_Entries(file_, chain), std::vector<std::uint32_t>{a});
  EXPECT_EQ(SrcImages_GetNth(file_, 0, chain, 1), 0u);
}

// The checker: a sound chain passes silently; a header with another tag or another owner is
// logged once under 30096 with the source and the chain, and its entries are checked all the
// same (a damaged entry is found, named by the entry).
TEST_F(SrcImagesTest, TheCheckerLogsABadHeaderOnceAndStillChecksTheEntries) {
  const std::uint32_t source = Source(u"Register");
  const std::uint32_t a = Picture(), b = Picture();
  std::uint32_t chain = 0;
  SrcImages_AddUnique(file_, source, &chain, a);
  SrcImages_AddUnique(file_, source, &chain, b);
  bool passed = false;
  EXPECT_TRUE(Check(source, chain, &passed).empty());
  EXPECT_TRUE(passed);
  EXPECT_TRUE(Check(source, 0, &passed).empty());
  EXPECT_TRUE(passed);

  struct Case {
    const char* what;
    std::uint32_t tag;
    std::uint32_t owner;
  } cases[] = {{"another owner", kSrcImagesTag, source + 1}, {"another tag", 211, source}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<unsigned char> bytes = Bytes(chain);
    Le_Put32(bytes.data(), kSrcImagesTagAt, c.tag);
    Le_Put32(bytes.data(), kSrcImagesOwnerAt, c.owner);
    Chain_Write(file_, &chain, bytes.data(), 0, std::uint32_t(bytes.size()),
                std::uint32_t(bytes.size()), kSrcImagesBlockType, 0);
    const CheckLogLines lines = Check(source, chain, &passed);
    EXPECT_FALSE(passed);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, kSrcImagesCheckCode);
    EXPECT_NE(lines[0].second.find("a SRC (" + std::to_string(source) + ") ATTCH CHAIN (" +
                                   std::to_string(chain) + ") with invalid header."),
              std::string::npos)
        << lines[0].second;
  }

  // A damaged entry is reported by the attachment check, after the header, as that entry.
  Attch_SetType(file_, b, ATTCH_TYPE, 200);
  const CheckLogLines lines = Check(source, chain, &passed);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].first, kSrcImagesCheckCode);
  EXPECT_EQ(lines[1].first, 30031u);
  EXPECT_NE(lines[1].second.find(std::to_string(b)), std::string::npos) << lines[1].second;
}

// ---- The upgrade of files of version 33 and older.

class SrcImagesUpgradeTest : public SrcImagesTest {
 protected:
  // The units of a list chain.
  std::vector<std::uint16_t> Units(std::uint32_t chain) {
    std::vector<std::uint16_t> units;
    if (chain == 0) return units;
    std::vector<unsigned char> bytes(Chain_GetLength(file_, chain));
    Chain_Read(file_, chain, bytes.data(), 0, std::uint32_t(bytes.size()));
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
      units.push_back(Le_Get16(bytes.data(), i));
    return units;
  }
  static std::size_t Zeros(const std::vector<std::uint16_t>& units) {
    return std::size_t(std::count(units.begin(), units.end(), 0));
  }
  struct Read {
    std::uint32_t count;
    std::uint32_t source;
    std::u16string text;
    std::u16string page;
  };
  Read First(std::uint32_t individual, std::uint32_t marriage, FIELDCODE code,
             std::uint32_t index) {
    std::uint32_t source = 0, images = 0;
    std::u16string text(kCitationTextUnits, u'\0'), page(kCitationPageUnits, u'\0'),
        footnote(kCitationFootnoteUnits, u'\0'), flag(kCitationFlagUnits, u'\0');
    Read r{};
    if (individual != 0) {
      r.count = Citation_CountInd(file_, individual, code, index, kCitationListGeneral);
      Citation_GetNthInd(file_, individual, code, 1, &source, text.data(), page.data(),
                         footnote.data(), flag.data(), index, &images, kCitationListGeneral);
    } else {
      r.count = Citation_CountMrg(file_, marriage, code, index, kCitationListGeneral);
      Citation_GetNthMrg(file_, marriage, code, 1, &source, text.data(), page.data(),
                         footnote.data(), flag.data(), index, &images, kCitationListGeneral);
    }
    r.source = source;
    r.text = text.c_str();
    r.page = page.c_str();
    return r;
  }

  // A person with citations on the first and a second birth value and on the cause of death,
  // and a marriage with a citation on its date, every list then narrowed to the five-field form
  // files of version 33 hold; the file is then marked with that version and closed.
  void MakeOldFile(int version) {
    source_ = Source(u"Parish book");
    person_ = Ind_Create(file_);
    Ind_SetFactDate(file_, person_, IND_DATE_0, date_low(DateSet(1850, 1, 1, kDateExact)), 0);
    Ind_SetFactDateEx(file_, person_, IND_DATE_0, date_low(DateSet(1851, 1, 1, kDateExact)), 0, 1);
    Ind_SetFactLine(file_, person_, IND_DEATH_CAUSE, u"Fever");
    ASSERT_TRUE(Citation_SetInd(file_, person_, IND_DATE_0, source_, u"first", u"p. 1", nullptr,
                                nullptr, 0, 0, kCitationListGeneral));
    ASSERT_TRUE(Citation_SetInd(file_, person_, IND_DATE_0, source_, u"again", u"p. 2", nullptr,
                                nullptr, 0, 0, kCitationListGeneral));
    ASSERT_TRUE(Citation_SetInd(file_, person_, IND_DATE_0, source_, u"second", u"p. 3", nullptr,
                                nullptr, 1, 0, kCitationListGeneral));
    ASSERT_TRUE(Citation_SetInd(file_, person_, IND_DEATH_CAUSE, source_, u"cause", u"p. 4",
                                nullptr, nullptr, 0, 0, kCitationListGeneral));
    marriage_ = Fam_NewMarriage(file_);
    Fam_AttachSpouse(file_, person_, marriage_, 1, 0);
    Mrg_SetFactDate(file_, marriage_, MRG_DATE_0, date_low(DateSet(1875, 1, 1, kDateExact)), 0);
    ASSERT_TRUE(Citation_SetMrg(file_, marriage_, MRG_DATE_0, source_, u"wed", u"p. 5", nullptr,
                                nullptr, 0, 0, kCitationListGeneral));
    Citation_CompactInd(file_, person_, IND_DATE_0, 0);
    Citation_CompactInd(file_, person_, IND_DATE_0, 1);
    Citation_CompactInd(file_, person_, IND_DEATH_CAUSE, 0);
    Citation_CompactMrg(file_, marriage_, MRG_DATE_0, 0);
    Le_Put16(DB_Image(file_), kGdVersion.offset, std::uint16_t(version));
    DB_SetChanged(file_);
    Reopen();
  }

  std::vector<std::vector<std::uint16_t>> AllUnits() {
    return {Units(Citation_ChainOfIndFact(file_, person_, IND_DATE_0, 0)),
            Units(Citation_ChainOfIndFact(file_, person_, IND_DATE_0, 1)),
            Units(Citation_ChainOfIndFact(file_, person_, IND_DEATH_CAUSE, 0)),
            Units(Citation_ChainOfMrgFact(file_, marriage_, MRG_DATE_0, 0))};
  }

  std::uint32_t source_ = 0, person_ = 0, marriage_ = 0;
};

TEST_F(SrcImagesUpgradeTest, AVersion33FileHasEveryCitationListWidenedOnce) {
  MakeOldFile(33);
  // Six fields (six terminators) a citation everywhere: two citations on the first birth value,
  // one on each other list.
  const std::vector<std::vector<std::uint16_t>> lists = AllUnits();
  ASSERT_EQ(lists.size(), 4u);
  EXPECT_EQ(Zeros(lists[0]), 12u);
  EXPECT_EQ(Zeros(lists[1]), 6u);
  EXPECT_EQ(Zeros(lists[2]), 6u);
  EXPECT_EQ(Zeros(lists[3]), 6u);

  struct Case {
    const char* what;
    std::uint32_t individual, marriage;
    FIELDCODE code;
    std::uint32_t index, count;
    std::u16string text, page;
  } cases[] = {
      {"birth", person_, 0, IND_DATE_0, 0, 2, u"first", u"p. 1"},
      {"second birth", person_, 0, IND_DATE_0, 1, 1, u"second", u"p. 3"},
      {"cause of death", person_, 0, IND_DEATH_CAUSE, 0, 1, u"cause", u"p. 4"},
      {"marriage", 0, marriage_, MRG_DATE_0, 0, 1, u"wed", u"p. 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Read r = First(c.individual, c.marriage, c.code, c.index);
    EXPECT_EQ(r.count, c.count);
    EXPECT_EQ(r.source, source_);
    EXPECT_TRUE(r.text == c.text);
    EXPECT_TRUE(r.page == c.page);
  }
  // The open wrote the current version: a second open converts nothing again.
  Reopen();
  EXPECT_EQ(AllUnits(), lists);
}

TEST_F(SrcImagesUpgradeTest, AVersion34FileIsNotTouched) {
  MakeOldFile(34);
  const std::vector<std::vector<std::uint16_t>> lists = AllUnits();
  EXPECT_EQ(Zeros(lists[0]), 10u);  // still five fields a citation
  EXPECT_EQ(Zeros(lists[3]), 5u);
}

}  // namespace
