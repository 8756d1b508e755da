#include "app/names/citation_transfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/names/tests/support/citation_fixture.h"
#include "app/records/data_hooks.h"
#include "app/store/family_file.h"

namespace {

std::vector<std::string> g_calls;

// Image chains as plain numbers: a copy into another file adds 100.
void InstallImageStandIns() {
  // The log outlives a single test, so entries left by an earlier one must go before exact
  // comparisons are made.
  g_calls.clear();
  // Logs the change of owner but leaves the chain number alone, which is why a remapped citation
  // is still expected to hold 900.
  Data_Hooks().SrcImages_Put = [](FamilyFile*, std::uint32_t* chain, std::uint32_t from,
                                  std::uint32_t to) {
    g_calls.push_back("put " + std::to_string(*chain) + " " + std::to_string(from) + ">" +
                      std::to_string(to));
  };
  // The same number comes back within one file, so a list and its copy there can be compared unit
  // for unit. The owner logged is the source the copy will cite, not the one it was copied from.
  Data_Hooks().SrcImages_Copy = [](FamilyFile* file, FamilyFile* target, std::uint32_t* chain,
                                   std::uint32_t* copy, std::uint32_t* owner) {
    *copy = file == target ? *chain : *chain + 100;
    g_calls.push_back("copy " + std::to_string(*chain) + " for " + std::to_string(*owner));
  };
  Data_Hooks().SrcImages_Free = [](FamilyFile*, std::uint32_t* chain) {
    g_calls.push_back("free " + std::to_string(*chain));
    *chain = 0;
  };
}

class CitationTransferTest : public CitationTest {
 protected:
  // The units of a five-field citation.
  static Units Old(const std::u16string& footnote, std::uint32_t source) {
    // The four zeros end the footnote and three empty texts; the last zero ends the field that
    // holds the source reference. With a one-letter footnote that makes 1 + 4 + 4 + 1 = 10 units.
    return Join({Text(footnote), {0, 0, 0, 0}, Ref(source), {0}});
  }
};

TEST_F(CitationTransferTest, RemapUsesTheFirstPairAndMovesUsesAndImages) {
  InstallImageStandIns();
  const std::uint32_t a = Source(u"A");
  const std::uint32_t b = Source(u"B");
  const std::uint32_t c = Source(u"C");
  ASSERT_TRUE(Cite(id_, IND_DATE_0, a, u"one", 0, 900));
  ASSERT_TRUE(Cite(id_, IND_DATE_0, 0, u"none"));
  ASSERT_TRUE(Cite(id_, IND_DATE_0, c, u"three"));
  // Old and new sources alternate until a 0 stands where an old one is due. Here a appears twice,
  // and only a to b may take effect. The 0, c after it lies beyond the end: were it read as a
  // pair, the citation without a source would wrongly gain c.
  const std::uint32_t pairs[] = {a, b, a, c, 0, c, 0};
  Citation_RemapSourcesInd(file_, id_, IND_DATE_0, pairs, 0, true, true);
  EXPECT_EQ(IndList(id_, IND_DATE_0),
            Join({Stored(u"one", u"", u"", u"", b, 900), Stored(u"none", u"", u"", u"", 0),
                  Stored(u"three", u"", u"", u"", c)}));
  // The only citation of a now names b, so the use moved with it. Source c has no pair of its own
  // and keeps both its citation and its use.
  EXPECT_EQ(Uses(a), 0u);
  EXPECT_EQ(Uses(b), 1u);
  EXPECT_EQ(Uses(c), 1u);
  // One entry only: the other two citations have no images and their sources did not change.
  EXPECT_EQ(g_calls,
            (std::vector<std::string>{"put 900 " + std::to_string(a) + ">" + std::to_string(b)}));
  // Without release the old source keeps its use.
  Citation_RemapSourcesInd(file_, id_, IND_DATE_0, pairs + 4, 0, false, false);  // nothing matches
  const std::uint32_t back[] = {b, a, 0};
  // The first citation names a again and a gains a use, but b keeps its own although no citation
  // in the list names it any more.
  Citation_RemapSourcesInd(file_, id_, IND_DATE_0, back, 0, false, false);
  EXPECT_EQ(Uses(a), 1u);
  EXPECT_EQ(Uses(b), 1u);
  EXPECT_EQ(Citation_MapSource(back, b), a);
  // The lookup itself gives 0 for a source without a pair; it is Citation_RemapSourcesInd that
  // leaves such a citation as it was.
  EXPECT_EQ(Citation_MapSource(back, c), 0u);
  EXPECT_EQ(Citation_MapSource(nullptr, b), 0u);
}

TEST_F(CitationTransferTest, CopyingIntoAnotherFileMapsSourcesAndCopiesImages) {
  InstallImageStandIns();
  FamilyFile* other = OpenOther();
  const std::uint32_t target = Ind_Create(other);
  const std::uint32_t a = Source(u"A");
  const std::uint32_t b = Source(u"B");
  const std::uint32_t there = Source(u"A there", u"", other);
  ASSERT_TRUE(Cite(id_, IND_DATE_1, a, u"mapped", 0, 40));
  ASSERT_TRUE(Cite(id_, IND_DATE_1, b, u"unmapped", 0, 41));
  // What the target value held goes, with its use.
  ASSERT_TRUE(Citation_SetInd(other, target, IND_DATE_1, there, u"", u"", u"old", u"", 0, 0, 0));
  ASSERT_EQ(Uses(there, other), 1u);

  const std::uint32_t pairs[] = {a, there, 0};
  EXPECT_TRUE(Citation_CopyFactInd(file_, id_, IND_DATE_1, 0, other, target, IND_DATE_1, 0, pairs));
  EXPECT_EQ(Read(other, Citation_ChainOfIndFact(other, target, IND_DATE_1, 0)),
            Join({Stored(u"mapped", u"", u"", u"", there, 140),
                  Stored(u"unmapped", u"", u"", u"", 0, 141)}));
  // The count is 1 again by way of a release and a new use: the overwritten citation gave one up
  // and the mapped one took one.
  EXPECT_EQ(Uses(there, other), 1u);
  EXPECT_EQ(Uses(a), 1u);  // the source file keeps its citations
  EXPECT_EQ(g_calls,
            (std::vector<std::string>{"copy 40 for " + std::to_string(there), "copy 41 for 0"}));

  // Within one file the sources stay as they are; every value of the fact is copied.
  ASSERT_TRUE(Cite(id_, IND_DATE_1, b, u"second value", 1));
  const std::uint32_t twin = Ind_Create(file_);
  // Null pairs are passed because both records share one file and its source numbers.
  EXPECT_TRUE(Citation_CopyAllInd(file_, id_, IND_DATE_1, file_, twin, IND_DATE_2, nullptr));
  EXPECT_EQ(IndList(twin, IND_DATE_2), IndList(id_, IND_DATE_1));
  EXPECT_EQ(IndList(twin, IND_DATE_2, 1), Stored(u"second value", u"", u"", u"", b));
  EXPECT_EQ(Uses(a), 2u);
  // Two citations named b, one on each value, and copying both values doubles that; a had one and
  // now has two.
  EXPECT_EQ(Uses(b), 4u);
}

TEST_F(CitationTransferTest, MergeAddsOnlyWhatTheTargetLacked) {
  InstallImageStandIns();
  const std::uint32_t s = Source(u"Register", u"Parish");
  const std::uint32_t to = Ind_Create(file_);
  // Citation_SetInd takes its texts in another order than Stored: the third text here is stored
  // first, and the first is stored second.
  ASSERT_TRUE(Citation_SetInd(file_, id_, IND_DATE_0, s, u"", u"p. 3", u"", u"", 0, 77, 0));
  ASSERT_TRUE(Citation_SetInd(file_, id_, IND_DATE_0, 0, u"new", u"", u"", u"", 0, 0, 0));
  ASSERT_TRUE(Citation_SetInd(file_, id_, IND_DATE_0, 0, u"new", u"", u"", u"", 0, 0, 0));
  // Same source and same third stored text as the citation with images 77, but with a note of its
  // own. The two still match, and the note survives the merge.
  ASSERT_TRUE(Citation_SetInd(file_, to, IND_DATE_0, s, u"", u"p. 3", u"own note", u"", 0, 0, 0));
  ASSERT_EQ(Uses(s), 2u);

  EXPECT_TRUE(Citation_MergeInd(file_, id_, to, IND_DATE_0, 0, 0));
  // The matching citation took the images, which the from-citation gave up; the two identical
  // citations the target lacked both went in.
  EXPECT_EQ(IndList(to, IND_DATE_0),
            Join({Stored(u"own note", u"", u"p. 3", u"", s, 77), Stored(u"", u"new", u"", u"", 0),
                  Stored(u"", u"new", u"", u"", 0)}));
  EXPECT_EQ(IndList(id_, IND_DATE_0),
            Join({Stored(u"", u"", u"p. 3", u"", s), Stored(u"", u"new", u"", u"", 0),
                  Stored(u"", u"new", u"", u"", 0)}));
  // Nothing citing s was added or removed; only the images changed places.
  EXPECT_EQ(Uses(s), 2u);
  EXPECT_TRUE(g_calls.empty());  // same source: no new owner
}

TEST_F(CitationTransferTest, SwapExchangesTheFirstValuesLists) {
  const std::uint32_t s = Source(u"S");
  ASSERT_TRUE(Cite(id_, IND_DATE_0, s, u"birth"));
  ASSERT_TRUE(Cite(id_, IND_DATE_1, 0, u"death"));
  ASSERT_TRUE(Cite(id_, IND_DATE_1, 0, u"death 2"));
  // Both lists are read before the swap, since afterwards the slots no longer tell what they held.
  const Units birth = IndList(id_, IND_DATE_0);
  const Units death = IndList(id_, IND_DATE_1);
  Citation_SwapInd(file_, id_, IND_DATE_0, file_, id_, IND_DATE_1);
  EXPECT_EQ(IndList(id_, IND_DATE_0), death);
  EXPECT_EQ(IndList(id_, IND_DATE_1), birth);
  // Swapping moves the citation without making or dropping one, so the count stays.
  EXPECT_EQ(Uses(s), 1u);
  // With a value that has none.
  Citation_SwapInd(file_, id_, IND_DATE_0, file_, id_, IND_DATE_4);
  EXPECT_TRUE(IndList(id_, IND_DATE_0).empty());
  EXPECT_EQ(IndList(id_, IND_DATE_4), death);
}

TEST_F(CitationTransferTest, FiveFieldListsWidenAndNarrowBackExactly) {
  const Units old = Join({Old(u"first", 4779), Old(u"second", 12)});
  PutIndList(id_, IND_DATE_0, old);
  // The individual and the marriage are separate arguments, and the one that does not apply is 0.
  EXPECT_TRUE(Citation_RepairChain(file_, id_, 0, IND_DATE_0, 0));
  const Units wide = IndList(id_, IND_DATE_0);
  // Six terminators for each of two citations; the five-field form had ten in all.
  EXPECT_EQ(std::count(wide.begin(), wide.end(), 0), 12);
  EXPECT_EQ(wide,
            Join({Stored(u"first", u"", u"", u"", 4779), Stored(u"second", u"", u"", u"", 12)}));
  EXPECT_EQ(Citation_CountInd(file_, id_, IND_DATE_0, 0, 0), 2u);
  Citation_CompactInd(file_, id_, IND_DATE_0, 0);
  // Narrowing can restore the list exactly because neither citation has images in its sixth field.
  EXPECT_EQ(IndList(id_, IND_DATE_0), old);

  // A lone citation of three fields gets six; a value without a list is sound as it is.
  PutIndList(id_, IND_DATE_1, Join({Text(u"a"), {0}, Text(u"b"), {0}, {0}}));
  EXPECT_TRUE(Citation_RepairChain(file_, id_, 0, IND_DATE_1, 0));
  // Three terminators came in, and three more at the end make up the six fields.
  EXPECT_EQ(IndList(id_, IND_DATE_1), Join({Text(u"a"), {0}, Text(u"b"), {0, 0, 0, 0, 0}}));
  EXPECT_TRUE(Citation_RepairChain(file_, id_, 0, IND_DATE_2, 0));
  // Repair reports success without creating a chain for the value.
  EXPECT_EQ(Citation_ChainOfIndFact(file_, id_, IND_DATE_2, 0), 0u);

  // Widening past the limit writes nothing.
  Units full;
  const Units one = Old(u"x", 1);  // 10 units
  // 3200 citations of 10 units are 32000 units; one more terminator for each would make 35200.
  for (int i = 0; i < 3200; ++i) full.insert(full.end(), one.begin(), one.end());
  PutIndList(id_, IND_DATE_3, full);
  EXPECT_FALSE(Citation_RepairChain(file_, id_, 0, IND_DATE_3, 0));
  EXPECT_EQ(IndList(id_, IND_DATE_3), full);

  // Marriages too.
  const std::uint32_t mrg = Mrg_Create(file_, 0);
  ASSERT_TRUE(Citation_SetMrg(file_, mrg, MRG_DATE_0, 0, u"", u"", u"m", u"", 0, 0, 0));
  Citation_CompactMrg(file_, mrg, MRG_DATE_0, 0);
  EXPECT_EQ(Read(file_, Citation_ChainOfMrgFact(file_, mrg, MRG_DATE_0, 0)), Old(u"m", 0));
  EXPECT_TRUE(Citation_RepairChain(file_, 0, mrg, MRG_DATE_0, 0));
  EXPECT_EQ(Read(file_, Citation_ChainOfMrgFact(file_, mrg, MRG_DATE_0, 0)),
            Stored(u"m", u"", u"", u"", 0));
}

TEST_F(CitationTransferTest, ListsCopiedAsTheyStandAreAdoptedByTheTarget) {
  FamilyFile* other = OpenOther();
  const std::uint32_t target = Ind_Create(other);
  const std::uint32_t there = Source(u"There", u"", other);
  // A list as another file wrote it: its sources and images are that file's numbers.
  const Units copied = Join({Stored(u"kept", u"", u"", u"", 5, 9000), Stored(u"", u"", u"", u"", 6),
                             Stored(u"", u"", u"", u"", 0, 9001)});
  std::vector<unsigned char> bytes(2 * copied.size());
  // Units are laid out low byte first, two bytes each, as the list is stored.
  for (std::size_t i = 0; i < copied.size(); ++i) Le_Put16(bytes.data(), 2 * i, copied[i]);
  std::uint32_t chain = 0;
  // Writing the chain directly bypasses the citation calls, so no use is counted for it yet; the
  // chain number is then put into the fact's slot by hand.
  Chain_Write(other, &chain, bytes.data(), 0, std::uint32_t(bytes.size()),
              std::uint32_t(bytes.size()), IND_SOURCE_0, target);
  Le_Put32(Citation_SlotOfIndFact(other, target, IND_DATE_0), 0, chain);

  const std::uint32_t pairs[] = {5, there, 0};
  // Source 5 becomes there and takes a use. Source 6 has no pair and the third citation had only
  // foreign images, so neither has anything left to keep. Remapping must come before dropping,
  // because until then the foreign numbers make them look filled.
  Citation_RemapCopiedInd(other, target, IND_DATE_0, 0, pairs);
  Citation_DropEmptyInd(other, target, IND_DATE_0, 0);
  Units kept = Stored(u"kept", u"", u"", u"", there);
  // Stored ends with the terminator of the empty images field, and the shortened list is expected
  // without that last unit.
  kept.pop_back();  // the citations after it were taken away from the end
  EXPECT_EQ(Read(other, Citation_ChainOfIndFact(other, target, IND_DATE_0, 0)), kept);
  EXPECT_EQ(Uses(there, other), 1u);
}

}  // namespace
