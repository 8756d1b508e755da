#include "app/names/citation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/names/tests/support/citation_fixture.h"
#include "app/records/data_hooks.h"
#include "app/records/fact_values.h"
#include "app/records/ind_fields.h"
#include "app/records/marriage.h"
#include "app/store/family_file.h"
#include "app/store/transaction.h"

namespace {

std::vector<std::uint32_t> g_freed_images;

TEST(CitationRefTest, ReferenceFormKeepsEveryUnitAboveZero) {
  struct Case {
    std::uint32_t value;
    Units units;
  };
  const Case cases[] = {
      {4779, {0x1B1A, 0x1211, 0x1010, 0x1010}},
      {0, {0x1010, 0x1010, 0x1010, 0x1010}},
      {0xFFFFFFFF, {0x1F1F, 0x1F1F, 0x1F1F, 0x1F1F}},
      {0x01020304, {0x1410, 0x1310, 0x1210, 0x1110}},
  };
  for (const Case& c : cases) {
    char16_t units[kCitationRefUnits];
    ASSERT_EQ(Citation_EncodeRef(c.value, units, false), 4);
    EXPECT_EQ(Units(units, units + 4), c.units) << c.value;
    EXPECT_EQ(Citation_DecodeRef(units, 4), c.value);
  }
  char16_t units[kCitationRefUnits];
  EXPECT_EQ(Citation_EncodeRef(0, units, true), 0);  // an images field without images
  EXPECT_EQ(Citation_DecodeRef(units, 0), 0u);
}

class CitationListTest : public CitationTest {};

TEST_F(CitationListTest, AppendStoresTheFieldsInStoredOrderAndAddsAUse) {
  const std::uint32_t s = Source(u"Parish register");
  ASSERT_TRUE(Citation_SetInd(file_, id_, IND_DATE_0, s, u"baptised", u"f. 12", u"Reg. f. 12",
                              u"\x01", 0, 0, kCitationListGeneral));
  EXPECT_EQ(IndList(id_, IND_DATE_0), Stored(u"Reg. f. 12", u"baptised", u"f. 12", u"\x01", s));
  EXPECT_EQ(Uses(s), 1u);
  // A citation without source stores the four units of 0; the flag off is an empty field.
  ASSERT_TRUE(Cite(id_, IND_LINE_0, 0, u"note"));
  EXPECT_EQ(IndList(id_, IND_DATE_0),
            Join({Stored(u"Reg. f. 12", u"baptised", u"f. 12", u"\x01", s),
                  Stored(u"note", u"", u"", u"", 0)}));

  char16_t text[kCitationTextUnits], page[kCitationPageUnits], note[kCitationFootnoteUnits],
      flag[kCitationFlagUnits];
  std::uint32_t source = 99, images = 99;
  Citation_GetNthInd(file_, id_, IND_SOURCE_0, 1, &source, text, page, note, flag, 0, &images,
                     kCitationListGeneral);
  EXPECT_EQ(source, s);
  EXPECT_EQ(std::u16string(text), u"baptised");
  EXPECT_EQ(std::u16string(page), u"f. 12");
  EXPECT_EQ(std::u16string(note), u"Reg. f. 12");
  EXPECT_EQ(std::u16string(flag), u"\x01");
  EXPECT_EQ(images, 0u);
  EXPECT_EQ(Citation_CountInd(file_, id_, IND_DATE_0, 0, kCitationListGeneral), 2u);
  EXPECT_TRUE(Citation_AnyInd(file_, id_, IND_DATE_0, 0));

  Reopen();
  EXPECT_EQ(Citation_CountInd(file_, id_, IND_DATE_0, 0, kCitationListDialog), 2u);
  EXPECT_EQ(Citation_NthInList(file_, 1, kCitationListDialog), s);
}

TEST_F(CitationListTest, AValueWithoutCitationsReadsEmpty) {
  char16_t text[kCitationTextUnits] = u"x";
  std::uint32_t source = 5;
  EXPECT_EQ(Citation_CountInd(file_, id_, IND_DATE_3, 0, kCitationListGeneral), 0u);
  EXPECT_FALSE(Citation_AnyInd(file_, id_, IND_DATE_3, 0));
  Citation_GetNthInd(file_, id_, IND_DATE_3, 1, &source, text, nullptr, nullptr, nullptr, 0,
                     nullptr, kCitationListGeneral);
  EXPECT_EQ(source, 0u);
  EXPECT_EQ(text[0], 0);
  // Record 0 and codes of no fact have nowhere to keep a list.
  EXPECT_FALSE(Cite(0, IND_DATE_0, 0, u"x"));
  EXPECT_FALSE(Cite(id_, IND_SEX, 0, u"x"));
}

TEST_F(CitationListTest, EachFactKeepsItsListInItsOwnSlot) {
  struct Case {
    FIELDCODE code;
    unsigned group;
    std::uint32_t at;
  };
  const Case cases[] = {
      {IND_DATE_0, IND_GROUP_D, 0},       {IND_DATE_1, IND_GROUP_D, 4},
      {IND_LINE_2, IND_GROUP_C, 0},       {IND_DATE_14, IND_GROUP_C, 48},
      {IND_DEATH_CAUSE, IND_GROUP_D, 12}, {IND_MEDICAL_SOURCE, IND_GROUP_D, 20},
      {IND_NAME, IND_GROUP_B, 52},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Cite(id_, c.code, 0, u"n")) << c.code;
    const std::uint32_t chain = Ind_GroupWord(file_, id_, c.group, c.at);
    EXPECT_NE(chain, 0u) << c.code;
    EXPECT_EQ(Citation_ChainOfIndFact(file_, id_, c.code, 0), chain);
    EXPECT_EQ(Block_GetFieldCode(file_, chain, AUX_FIELDCODE),
              Field_FactPart(file_, c.code, kValueCitationList));
  }
  // A further value keeps its list in its FACTREF, typed FACTREF_OTHER.
  ASSERT_TRUE(Cite(id_, IND_DATE_3, 0, u"second", 1));
  const std::uint32_t chain = FactRef_GetIndCitations(file_, id_, IND_SOURCE_3, 1);
  ASSERT_NE(chain, 0u);
  EXPECT_EQ(Citation_ChainOfIndFact(file_, id_, IND_DATE_3, 1), chain);
  EXPECT_EQ(IndList(id_, IND_DATE_3, 1), Stored(u"second", u"", u"", u"", 0));

  // A marriage's three facts keep theirs in MRG_GROUP_M.
  const std::uint32_t mrg = Mrg_Create(file_, 0);
  ASSERT_TRUE(Citation_SetMrg(file_, mrg, MRG_DATE_1, 0, u"", u"", u"wed", u"", 0, 0, 0));
  const std::uint32_t m = Mrg_GetGroupRef(file_, mrg, MRG_GROUP_M);
  ASSERT_NE(m, 0u);
  EXPECT_EQ(Le_Get32(Block_Get(file_, m, 0), kGroupMSources + 4),
            Citation_ChainOfMrgFact(file_, mrg, MRG_DATE_1, 0));
  EXPECT_EQ(Citation_CountMrg(file_, mrg, MRG_LINE_1, 0, 0), 1u);
}

// Imports and copies type a further value's list by its fact; the blocks an append adds to it
// take that type too, since the file checker asks one type of every block of a chain.
TEST_F(CitationListTest, AListThatGrowsKeepsItsChainsOneType) {
  ASSERT_TRUE(Cite(id_, IND_DATE_3, 0, u"first", 1));
  const std::uint32_t chain = FactRef_GetIndCitations(file_, id_, IND_SOURCE_3, 1);
  ASSERT_NE(chain, 0u);
  Chain_SetFieldCode(file_, chain, IND_SOURCE_3);
  const std::u16string long_note(120, u'x');
  ASSERT_TRUE(Cite(id_, IND_DATE_3, 0, long_note.c_str(), 1));
  ASSERT_EQ(FactRef_GetIndCitations(file_, id_, IND_SOURCE_3, 1), chain);
  int blocks = 0;
  for (std::uint32_t b = chain; b != 0; b = Le_Get32(Block_Get(file_, b, 0), kChainNext)) {
    EXPECT_EQ(Le_Get8(Block_Get(file_, b, 0), kBlockType), IND_SOURCE_3) << b;
    ++blocks;
  }
  EXPECT_GT(blocks, 2);
}

TEST_F(CitationListTest, AShortLastCitationCountsAndIsCompletedBeforeAnAppend) {
  const std::uint32_t s = Source(u"Census");
  // Citation 2 ends after its footnote: five terminators short.
  const Units whole = Stored(u"a", u"b", u"", u"", s);
  PutIndList(id_, IND_DATE_0, Join({whole, Text(u"cd"), {0}}));
  EXPECT_EQ(Citation_CountInd(file_, id_, IND_DATE_0, 0, 0), 2u);
  // One without any terminator at all counts as one.
  PutIndList(id_, IND_DATE_1, Text(u"loose"));
  EXPECT_EQ(Citation_CountInd(file_, id_, IND_DATE_1, 0, 0), 1u);
  char16_t note[kCitationFootnoteUnits];
  Citation_GetNthInd(file_, id_, IND_DATE_1, 1, nullptr, nullptr, nullptr, note, nullptr, 0,
                     nullptr, 0);
  EXPECT_EQ(std::u16string(note), u"loose");

  ASSERT_TRUE(Cite(id_, IND_DATE_0, s, u"e"));
  EXPECT_EQ(IndList(id_, IND_DATE_0),
            Join({whole, Text(u"cd"), {0, 0, 0, 0, 0, 0}, Stored(u"e", u"", u"", u"", s)}));
  EXPECT_EQ(Citation_CountInd(file_, id_, IND_DATE_0, 0, 0), 3u);

  // The last citation lacking only its final terminator counts as complete and gets it back.
  Units two = Join({whole, Stored(u"x", u"", u"", u"", 0)});
  two.pop_back();
  PutIndList(id_, IND_DATE_2, two);
  EXPECT_EQ(Citation_CountInd(file_, id_, IND_DATE_2, 0, 0), 2u);
  ASSERT_TRUE(Cite(id_, IND_DATE_2, 0, u"y"));
  EXPECT_EQ(IndList(id_, IND_DATE_2), Join({two, {0}, Stored(u"y", u"", u"", u"", 0)}));
}

TEST_F(CitationListTest, AnAppendPastTheLimitStoresNothingAndCountsNoUse) {
  const std::uint32_t s = Source(u"Big");
  const std::uint32_t t = Source(u"Small");
  // 32750 footnote units, six terminators and the four source units: 32760 in all.
  const std::u16string footnote(32750, u'a');
  ASSERT_TRUE(Cite(id_, IND_DATE_0, s, footnote.c_str()));
  ASSERT_EQ(IndList(id_, IND_DATE_0).size(), 32760u);
  // A citation of ten units (four for the source, six terminators) would make 32770.
  EXPECT_FALSE(Citation_FitsInd(file_, id_, IND_DATE_0, t, u"", u"", u"", u"", 0, 0, 0));
  EXPECT_FALSE(Cite(id_, IND_DATE_0, t));
  EXPECT_EQ(IndList(id_, IND_DATE_0).size(), 32760u);
  EXPECT_EQ(Uses(t), 0u);
  EXPECT_EQ(Uses(s), 1u);

  // A last citation short of three terminators: the padding would fit, the citation not; the
  // list stays as it was, unpadded.
  Units list = Join({Text(std::u16string(32759, u'b')), {0, 0, 0}});
  PutIndList(id_, IND_DATE_1, list);
  EXPECT_FALSE(Cite(id_, IND_DATE_1, t));
  EXPECT_EQ(IndList(id_, IND_DATE_1), list);
  EXPECT_EQ(Uses(t), 0u);

  // Exactly at the limit is allowed.
  list = Join({Text(std::u16string(32751, u'c')), {0, 0, 0, 0, 0, 0}});
  PutIndList(id_, IND_DATE_2, list);
  EXPECT_TRUE(Cite(id_, IND_DATE_2, t));
  EXPECT_EQ(IndList(id_, IND_DATE_2).size(), kCitationMaxUnits);
  EXPECT_EQ(Uses(t), 1u);
}

TEST_F(CitationListTest, FitChecksForAppendAndReplace) {
  const std::uint32_t s = Source(u"S");
  ASSERT_TRUE(Cite(id_, IND_DATE_0, s, std::u16string(100, u'a').c_str()));
  const std::u16string big(16400, u'b');
  // An append is judged at twice its size: 16400 x 2 + 12 leaves too little room.
  EXPECT_FALSE(Citation_FitsInd(file_, id_, IND_DATE_0, s, big.c_str(), u"", u"", u"", 0, 0, 0));
  EXPECT_TRUE(Citation_FitsInd(file_, id_, IND_DATE_0, s, u"x", u"", u"", u"", 0, 0, 0));
  // A replacement no longer than the old citation always fits.
  EXPECT_TRUE(
      Citation_FitsReplaceInd(file_, id_, IND_DATE_0, 1, s, u"", u"", u"short", u"", 0, 0, 0));
  const std::u16string huge(32760, u'c');
  EXPECT_FALSE(
      Citation_FitsReplaceInd(file_, id_, IND_DATE_0, 1, s, huge.c_str(), u"", u"", u"", 0, 0, 0));
}

TEST_F(CitationListTest, ReplaceMovesTheUseToTheNewSource) {
  const std::uint32_t s = Source(u"Old");
  const std::uint32_t t = Source(u"New");
  ASSERT_TRUE(Cite(id_, IND_DATE_0, s, u"one"));
  ASSERT_TRUE(Cite(id_, IND_DATE_0, s, u"two"));
  ASSERT_TRUE(Citation_ReplaceInd(file_, id_, IND_DATE_0, 1, t, u"txt", u"", u"uno", u"", 0, 0, 0));
  EXPECT_EQ(IndList(id_, IND_DATE_0),
            Join({Stored(u"uno", u"txt", u"", u"", t), Stored(u"two", u"", u"", u"", s)}));
  EXPECT_EQ(Uses(s), 1u);
  EXPECT_EQ(Uses(t), 1u);
  // Same source: no use moves. A citation that does not exist changes nothing.
  ASSERT_TRUE(Citation_ReplaceInd(file_, id_, IND_DATE_0, 2, s, u"", u"", u"dos", u"", 0, 0, 0));
  EXPECT_EQ(Uses(s), 1u);
  EXPECT_FALSE(Citation_ReplaceInd(file_, id_, IND_DATE_0, 3, t, u"", u"", u"", u"", 0, 0, 0));
  EXPECT_FALSE(Citation_ReplaceInd(file_, id_, IND_DATE_0, 0, t, u"", u"", u"", u"", 0, 0, 0));
  EXPECT_EQ(Uses(t), 1u);
}

TEST_F(CitationListTest, DeletingTheLastCitationDropsTheTerminatorBeforeIt) {
  const std::uint32_t s = Source(u"S");
  ASSERT_TRUE(Cite(id_, IND_DATE_5, s, u"one"));
  ASSERT_TRUE(Cite(id_, IND_DATE_5, s, u"two"));
  ASSERT_TRUE(Cite(id_, IND_DATE_5, 0, u"three"));
  Citation_DeleteNthInd(file_, id_, IND_DATE_5, 2, 0, 0);  // from the middle
  EXPECT_EQ(IndList(id_, IND_DATE_5),
            Join({Stored(u"one", u"", u"", u"", s), Stored(u"three", u"", u"", u"", 0)}));
  Citation_DeleteNthInd(file_, id_, IND_DATE_5, 2, 0, 0);  // the last
  Units one = Stored(u"one", u"", u"", u"", s);
  one.pop_back();
  EXPECT_EQ(IndList(id_, IND_DATE_5), one);
  EXPECT_EQ(Citation_CountInd(file_, id_, IND_DATE_5, 0, 0), 1u);
  EXPECT_EQ(Uses(s), 1u);
  Citation_DeleteNthInd(file_, id_, IND_DATE_5, 9, 0, 0);  // none such: nothing
  EXPECT_EQ(Uses(s), 1u);
  Citation_DeleteNthInd(file_, id_, IND_DATE_5, 1, 0, 0);  // the only one: the chain goes
  EXPECT_EQ(Citation_ChainOfIndFact(file_, id_, IND_DATE_5, 0), 0u);
  EXPECT_EQ(Uses(s), 0u);
}

TEST_F(CitationListTest, TheOnlyCitationOfAnEmptyBirthTakesTheValueWithIt) {
  const std::uint32_t s = Source(u"S");
  const std::uint32_t dated = Ind_Create(file_);
  Ind_SetFactDate(file_, dated, IND_DATE_0, (1900u << 16) | 1u, 0);
  for (std::uint32_t id : {id_, dated}) ASSERT_TRUE(Cite(id, IND_DATE_0, s, u"b"));
  ASSERT_TRUE(Cite(id_, IND_DATE_0, s, u"b2", 1));  // a further birth value
  ASSERT_EQ(Uses(s), 3u);

  Citation_DeleteNthInd(file_, id_, IND_DATE_0, 1, 0, 0);
  // The empty first value went; the further one, with its citation, took its place.
  EXPECT_EQ(FactValue_CountInd(file_, id_, IND_DATE_0), 1u);
  EXPECT_EQ(IndList(id_, IND_DATE_0), Stored(u"b2", u"", u"", u"", s));
  EXPECT_EQ(Uses(s), 2u);

  Citation_DeleteNthInd(file_, id_, IND_DATE_0, 1, 0, 0);
  EXPECT_EQ(FactValue_CountInd(file_, id_, IND_DATE_0), 0u);

  // With a date, only the citation goes.
  Citation_DeleteNthInd(file_, dated, IND_DATE_0, 1, 0, 0);
  EXPECT_EQ(FactValue_CountInd(file_, dated, IND_DATE_0), 1u);
  EXPECT_EQ(Citation_ChainOfIndFact(file_, dated, IND_DATE_0, 0), 0u);
  EXPECT_EQ(Uses(s), 0u);
}

TEST_F(CitationListTest, FreeingAListReleasesItsSourcesAndFreesItsImages) {
  g_freed_images.clear();
  Data_Hooks().SrcImages_Free = [](FamilyFile*, std::uint32_t* chain) {
    g_freed_images.push_back(*chain);
    *chain = 0;
  };
  const std::uint32_t s = Source(u"S");
  ASSERT_TRUE(Cite(id_, IND_DATE_0, s, u"one", 0, 70001));
  ASSERT_TRUE(Cite(id_, IND_DATE_0, s, u"two"));
  ASSERT_TRUE(Cite(id_, IND_DATE_0, 0, u"three", 0, 70002));
  std::uint32_t chain = Citation_ChainOfIndFact(file_, id_, IND_DATE_0, 0);
  const std::uint32_t first = chain;
  Citation_FreeChain(file_, &chain);
  EXPECT_EQ(chain, 0u);
  EXPECT_TRUE(Block_IsFree(file_, first));
  EXPECT_EQ(Uses(s), 0u);
  EXPECT_EQ(g_freed_images, (std::vector<std::uint32_t>{70001, 70002}));

  // Deleting one citation frees its images too.
  g_freed_images.clear();
  ASSERT_TRUE(Cite(id_, IND_DATE_1, s, u"x", 0, 70003));
  Citation_DeleteNthInd(file_, id_, IND_DATE_1, 1, 0, 0);
  EXPECT_EQ(g_freed_images, (std::vector<std::uint32_t>{70003}));
}

TEST_F(CitationListTest, CitationsOfSourcesMarkedDeletedAreDropped) {
  const std::uint32_t keep = Source(u"Kept");
  const std::uint32_t gone = Source(u"Gone");
  ASSERT_TRUE(Cite(id_, IND_DATE_0, gone, u"a"));
  ASSERT_TRUE(Cite(id_, IND_DATE_0, keep, u"b"));
  ASSERT_TRUE(Cite(id_, IND_DATE_0, gone, u"c"));
  ASSERT_TRUE(Cite(id_, IND_DATE_1, gone, u"d"));
  ASSERT_TRUE(Cite(id_, IND_DATE_1, 0, u""));  // empty: dropped with the clean-up too
  // An older file: the source is marked deleted and counted in the header.
  Le_Put32(MasterSource_Block(file_, gone, 1), kSrcDeleted, 1);
  Le_Put32(DB_Image(file_), kGdDeletedSources, 1);
  DB_Commit(file_);
  ASSERT_EQ(DB_GetMode(file_), kModeClean);

  EXPECT_TRUE(Citation_AnyInd(file_, id_, IND_DATE_0, 0));
  EXPECT_EQ(Citation_CountInd(file_, id_, IND_DATE_0, 0, 0), 1u);
  Units kept = Stored(u"b", u"", u"", u"", keep);
  kept.pop_back();  // it became the last
  EXPECT_EQ(IndList(id_, IND_DATE_0), kept);
  EXPECT_EQ(DB_GetMode(file_), kModeClean);  // committed so that it stays clean
  EXPECT_EQ(Uses(gone), 1u);

  // A citation with a text is worth keeping whatever its source; an empty one is not.
  EXPECT_TRUE(Citation_AnyInd(file_, id_, IND_DATE_1, 0));
  // Reading the last citation that names it drops it, and the source goes with its last use.
  std::uint32_t source = 7;
  char16_t note[kCitationFootnoteUnits];
  Citation_GetNthInd(file_, id_, IND_DATE_1, 1, &source, nullptr, nullptr, note, nullptr, 0,
                     nullptr, 0);
  EXPECT_EQ(source, 0u);
  EXPECT_EQ(note[0], 0);
  EXPECT_FALSE(MasterSource_IsRecord(file_, gone));
  EXPECT_EQ(Citation_DeletedSourceCount(file_), 0u);
  EXPECT_EQ(Uses(keep), 1u);
}

TEST_F(CitationListTest, ScratchSetsAreAllocatedAndCleared) {
  EXPECT_EQ(Citation_Scratch(kScratchGeneral), nullptr);
  Citation_AllocBuffers();
  CitationScratch* general = Citation_Scratch(kScratchGeneral);
  ASSERT_NE(general, nullptr);
  ASSERT_NE(Citation_Scratch(kScratchDialog), nullptr);
  EXPECT_NE(general, Citation_Scratch(kScratchDialog));
  general->text[0] = u'x';
  general->source = 9;
  Citation_ClearBuffers();
  EXPECT_EQ(general->text[0], 0);
  EXPECT_EQ(general->source, 0u);
  Citation_FreeBuffers();
  EXPECT_EQ(Citation_Scratch(kScratchGeneral), nullptr);
}

}  // namespace
