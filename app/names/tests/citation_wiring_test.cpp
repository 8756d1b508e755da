// The citations as the record layer reaches them through its hooks: records and facts that go
// take their citations' uses with them, values that move or are copied carry their citations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/names/citation_transfer.h"
#include "app/names/tests/support/citation_fixture.h"
#include "app/records/data_hooks.h"
#include "app/records/fact_labels.h"
#include "app/records/fact_map.h"
#include "app/records/ind_fields.h"
#include "app/store/family_file.h"

namespace {

std::vector<std::uint32_t> g_freed;

class CitationWiringTest : public CitationTest {
 protected:
  void SetUp() override {
    CitationTest::SetUp();
    g_freed.clear();
    Data_Hooks().SrcImages_Free = [](FamilyFile*, std::uint32_t* chain) {
      g_freed.push_back(*chain);
      *chain = 0;
    };
  }
  FIELDCODE UserFact(FamilyFile* file, int list, const char* label) {
    return Fact_FieldForNumber(file, FactLabel_FindOrDefine(file, list, label, 1), 0);
  }
};

TEST_F(CitationWiringTest, DeletingAnIndividualReleasesEveryCitation) {
  const std::uint32_t s = Source(u"S");
  const FIELDCODE user = UserFact(file_, 0, "Occupation");
  ASSERT_TRUE(Cite(id_, IND_NAME, s, u"name"));
  ASSERT_TRUE(Cite(id_, IND_DATE_0, s, u"birth", 0, 81));
  ASSERT_TRUE(Cite(id_, IND_DATE_0, s, u"second birth", 1, 82));
  ASSERT_TRUE(Cite(id_, IND_DEATH_CAUSE, s, u"cause"));
  ASSERT_TRUE(Cite(id_, user, s, u"job"));
  ASSERT_EQ(Uses(s), 5u);
  Ind_Delete(file_, id_);
  EXPECT_EQ(Uses(s), 0u);
  std::sort(g_freed.begin(), g_freed.end());
  EXPECT_EQ(g_freed, (std::vector<std::uint32_t>{81, 82}));
  EXPECT_EQ(MasterSource_PurgeUnused(file_), 1u);
}

TEST_F(CitationWiringTest, DeletingAMarriageReleasesEveryCitation) {
  const std::uint32_t s = Source(u"S");
  const FIELDCODE user = UserFact(file_, 1, "Banns");
  const std::uint32_t mrg = Mrg_Create(file_, 0);
  ASSERT_TRUE(Citation_SetMrg(file_, mrg, MRG_DATE_0, s, u"", u"", u"a", u"", 0, 83, 0));
  ASSERT_TRUE(Citation_SetMrg(file_, mrg, MRG_DATE_2, s, u"", u"", u"b", u"", 0, 0, 0));
  ASSERT_TRUE(Citation_SetMrg(file_, mrg, MRG_DATE_0, s, u"", u"", u"c", u"", 1, 0, 0));
  ASSERT_TRUE(Citation_SetMrg(file_, mrg, user, s, u"", u"", u"d", u"", 0, 0, 0));
  ASSERT_EQ(Uses(s), 4u);
  EXPECT_TRUE(Citation_AnyMrg(file_, mrg, MRG_DATE_2, 0));
  EXPECT_TRUE(Citation_AnyMrg(file_, mrg, MRG_LINE_2, 0));  // any code of the fact
  Mrg_Delete(file_, mrg);
  EXPECT_EQ(Uses(s), 0u);
  EXPECT_EQ(g_freed, (std::vector<std::uint32_t>{83}));
}

TEST_F(CitationWiringTest, ARetypedValueCarriesItsCitations) {
  const std::uint32_t s = Source(u"S");
  Ind_SetFactDate(file_, id_, IND_DATE_3, (1900u << 16) | 1u, 0);
  ASSERT_TRUE(Cite(id_, IND_DATE_3, s, u"moved"));
  FactValue_ChangeTypeInd(file_, id_, IND_DATE_3, IND_DATE_4, 0);
  EXPECT_EQ(Citation_CountInd(file_, id_, IND_DATE_3, 0, 0), 0u);
  EXPECT_EQ(IndList(id_, IND_DATE_4), Stored(u"moved", u"", u"", u"", s));
  EXPECT_EQ(Uses(s), 1u);
}

TEST_F(CitationWiringTest, ValuesCopiedIntoAnotherFileTakeTheirCitationsMapped) {
  FamilyFile* other = OpenOther();
  const std::uint32_t target = Ind_Create(other);
  const std::uint32_t s = Source(u"Here");
  const std::uint32_t there = Source(u"There", u"", other);
  const FIELDCODE user = UserFact(file_, 0, "Residence");
  Ind_SetFactDate(file_, id_, user, (1900u << 16) | 1u, 0);
  ASSERT_TRUE(Cite(id_, user, s, u"lived", 0, 84));
  ASSERT_TRUE(Cite(id_, IND_DATE_5, s, u"further", 1));
  const std::uint32_t pairs[] = {s, there, 0};

  FactValue_CopyListInd(file_, id_, other, target, pairs, 36);
  const FIELDCODE user_there = Fact_FindCustomInd(other, "Residence", kValueDate);
  ASSERT_NE(user_there, kNoSuchFact);
  EXPECT_EQ(Read(other, Citation_ChainOfIndFact(other, target, user_there, 0)),
            Stored(u"lived", u"", u"", u"", there));  // images are not copied without the tools
  // The further value went to the target's fact 5 as its first value: a built-in fact without
  // a label (none are loaded here) keeps its number rather than make a fact without a name.
  EXPECT_EQ(Read(other, Citation_ChainOfIndFact(other, target, IND_DATE_5, 0)),
            Stored(u"further", u"", u"", u"", there));
  EXPECT_EQ(Uses(there, other), 2u);
  EXPECT_EQ(Uses(s), 2u);

  // Into an older version the list goes as it stands and is adopted after: mapped, and the
  // other file's images dropped.
  const std::uint32_t older = Ind_Create(other);
  FactValue_CopyListInd(file_, id_, other, older, pairs, 33);
  EXPECT_EQ(Read(other, Citation_ChainOfIndFact(other, older, user_there, 0)),
            Stored(u"lived", u"", u"", u"", there));
  EXPECT_EQ(Uses(there, other), 4u);
}

TEST_F(CitationWiringTest, MarriagesCopiedIntoAnotherFileTakeTheirCitationsMapped) {
  FamilyFile* other = OpenOther();
  const std::uint32_t s = Source(u"Here");
  const std::uint32_t unmapped = Source(u"Unmapped");
  const std::uint32_t there = Source(u"There", u"", other);
  const std::uint32_t mrg = Mrg_Create(file_, 0);
  ASSERT_TRUE(Citation_SetMrg(file_, mrg, MRG_DATE_0, s, u"", u"", u"wed", u"", 0, 85, 0));
  ASSERT_TRUE(Citation_SetMrg(file_, mrg, MRG_DATE_1, unmapped, u"", u"", u"", u"", 0, 0, 0));
  const std::uint32_t pairs[] = {s, there, 0};
  const MasterSourceMap map{pairs};

  struct Case {
    int version;
    Units first;
    std::uint32_t second_chain_units;
  };
  const Case cases[] = {
      {36, Stored(u"wed", u"", u"", u"", there), 10},  // through the citation layer
      {33, Stored(u"wed", u"", u"", u"", there), 0},   // copied, adopted: the empty one goes
      {29, Stored(u"wed", u"", u"", u"", there), 0},   // fact by fact, adopted alike
  };
  std::uint32_t uses = 0;
  for (const Case& c : cases) {
    const std::uint32_t copy = Mrg_Create(other, 0);
    Mrg_CopyToFile(file_, mrg, other, copy, &map, c.version);
    EXPECT_EQ(Read(other, Citation_ChainOfMrgFact(other, copy, MRG_DATE_0, 0)), c.first)
        << c.version;
    EXPECT_EQ(Read(other, Citation_ChainOfMrgFact(other, copy, MRG_DATE_1, 0)).size(),
              c.second_chain_units)
        << c.version;
    EXPECT_EQ(Uses(there, other), ++uses) << c.version;
  }
}

}  // namespace
