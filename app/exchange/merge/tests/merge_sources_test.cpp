// The source merge: citations of merged-away master sources name the kept ones, and only the
// pairs decided for merging take part.
#include <gtest/gtest.h>

#include "app/exchange/merge/merge_aux.h"
#include "app/exchange/merge/tests/record_merge_fixture.h"
#include "app/names/citation.h"
#include "app/names/master_source.h"
#include "app/sources/sources_start.h"

namespace {

// Builds small sets of master sources and citations in a family file, runs a merge over them and
// reads back which source ids the citations name. One test fills the source pair lists of merge_
// and calls MergeAux_RemapSources directly; the other merges two individuals and lets that merge
// join their citations. Cited returns ids in citation order with repeats kept, so the expected
// vectors check order and duplicates as well as the ids.
class MergeSourcesTest : public MergeRunTest {
 protected:
  void StartModules() override { Sources_Start(); }
  // The base teardown still frees merge_ and works on file_, so the sources module is stopped only
  // after it.
  void TearDown() override {
    MergeRunTest::TearDown();
    Sources_Stop();
  }
  std::uint32_t Source(const char16_t* title) {
    // Only the first text is given; the remaining pointers in the array are null.
    const char16_t* texts[kMasterSourceTexts] = {title};
    return MasterSource_CreateWithFields(file_, 0, texts, 0);
  }
  std::vector<std::uint32_t> Cited(std::uint32_t ind) {
    std::vector<std::uint32_t> out;
    // Citations are numbered from 1, so the count itself is the last valid n.
    for (std::uint32_t n = 1; n <= Citation_CountInd(file_, ind, IND_SOURCE_0, 0, 0); ++n) {
      std::uint32_t source = 0, images = 0;
      std::u16string text(4000, u'\0'), page(4000, u'\0'), footnote(4000, u'\0'), flag(4000, u'\0');
      Citation_GetNthInd(file_, ind, IND_SOURCE_0, n, &source, text.data(), page.data(),
                         footnote.data(), flag.data(), 0, &images, 0);
      out.push_back(source);
    }
    return out;
  }
};

TEST_F(MergeSourcesTest, OnlyDecidedPairsAreMerged) {
  const std::uint32_t kept = Source(u"Parish register");
  const std::uint32_t same = Source(u"Parish register (copy)");
  const std::uint32_t chosen = Source(u"Parish register, 2nd ed.");
  const std::uint32_t undecided = Source(u"Parish register, 3rd ed.");
  const std::uint32_t ind = Person("John Smith", kSexMale, 1850);
  for (std::uint32_t s : {same, chosen, undecided}) {
    ASSERT_TRUE(Citation_SetInd(file_, ind, IND_SOURCE_0, s, u"", u"", u"", u"", 0, 0, 0));
  }
  const std::uint32_t mrg = Marry(ind, Person("Mary Jones", kSexFemale));
  ASSERT_TRUE(Citation_SetMrg(file_, mrg, MRG_SOURCE_0, same, u"", u"", u"", u"", 0, 0, 0));

  // The first id is the source that stays, the second the one merged away. With flags 0 this pair
  // still merges, because it goes into kMergeSrcSame; pairs in kMergeSrcDiffer need the user's
  // decision in their flags.
  const MatchEntry same_pair{kept, same, kMatchSourcePair, 0};
  const MatchEntry chosen_pair{kept, chosen, kMatchSourcePair, kSourcePairMerge};
  // Merge and another bit: not exactly the user's "merge", so left alone.
  const MatchEntry other_pair{kept, undecided, kMatchSourcePair, kSourcePairMerge | 2};
  MatchList_Add(MergeContext_List(&merge_, kMergeSrcSame), &same_pair);
  MatchList_Add(MergeContext_List(&merge_, kMergeSrcDiffer), &chosen_pair);
  MatchList_Add(MergeContext_List(&merge_, kMergeSrcDiffer), &other_pair);
  MergeAux_RemapSources(&merge_);

  // The citations were added as same, chosen, undecided. The first two now both name kept and
  // remain two separate citations in their old places.
  EXPECT_EQ(Cited(ind), (std::vector<std::uint32_t>{kept, kept, undecided}));
  std::uint32_t source = 0, images = 0;
  std::u16string text(4000, u'\0');
  // Only the source id is checked here, so the four text outputs can share one buffer.
  Citation_GetNthMrg(file_, mrg, MRG_SOURCE_0, 1, &source, text.data(), text.data(), text.data(),
                     text.data(), 0, &images, 0);
  EXPECT_EQ(source, kept);
  EXPECT_FALSE(MasterSource_IsRecord(file_, same));
  EXPECT_FALSE(MasterSource_IsRecord(file_, chosen));
  EXPECT_TRUE(MasterSource_IsRecord(file_, undecided));
  ExpectClean();
}

TEST_F(MergeSourcesTest, AnExactMergeJoinsTheCitationsOfEveryFact) {
  // No fact value moves in an exact merge, but every citation of a's facts joins b's, each once.
  const std::uint32_t register_ = Source(u"Parish register");
  const std::uint32_t census = Source(u"Census 1880");
  const std::uint32_t a = Person("John Smith", kSexMale, 1850);
  const std::uint32_t b = Person("John Smith", kSexMale, 1850);
  ASSERT_TRUE(Citation_SetInd(file_, a, IND_SOURCE_0, register_, u"", u"p. 3", u"", u"", 0, 0, 0));
  ASSERT_TRUE(Citation_SetInd(file_, a, IND_SOURCE_0, census, u"", u"", u"", u"", 0, 0, 0));
  ASSERT_TRUE(Citation_SetInd(file_, b, IND_SOURCE_0, register_, u"", u"p. 3", u"", u"", 0, 0, 0));
  Merge(a, b);
  // Both cite the register with page "p. 3", so one citation of it remains; a's census citation
  // follows b's own, giving two rather than three.
  EXPECT_EQ(Cited(b), (std::vector<std::uint32_t>{register_, census}));
  ExpectClean();
}

}  // namespace
