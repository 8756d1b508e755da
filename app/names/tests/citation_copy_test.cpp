// Records copied into another family file take their master sources along: every source becomes
// a source of the target, and the citations that come with the individual, its facts and its
// marriage name the target's sources, whose use counts are theirs.
#include <gtest/gtest.h>

#include <string>

#include "app/names/citation_transfer.h"
#include "app/names/tests/support/citation_fixture.h"
#include "app/records/copy_records.h"
#include "app/records/fact_labels.h"
#include "app/records/fact_map.h"
#include "app/records/family_links.h"
#include "app/records/ind_copy.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_links.h"
#include "app/records/name_index.h"
#include "app/records/tests/support/data_layer.h"
#include "app/store/family_file.h"
#include "app/store/transaction.h"
#include "wrapper/date_packed.h"

namespace {

const std::uint32_t kYear1920 = date_low(DateSet(1920, 0, 0, kDateExact));

class CitationCopyTest : public CitationTest {
 protected:
  void SetUp() override {
    CitationTest::SetUp();
    StartDataLayer();
  }
  void TearDown() override {
    if (target_ != nullptr) DB_Close(target_);
    target_ = nullptr;
    CitationTest::TearDown();
  }
  static FIELDCODE UserFact(FamilyFile* file, const char* label, bool define) {
    const FACTNUM n =
        define ? FactLabel_FindOrDefine(file, 0, label, 1) : FactLabel_Find(file, 0, label);
    return FactMap_FieldForFactNum(FactMap_Of(file), n, 0);
  }
  std::string Title(std::uint32_t source) {
    char title[64] = {};
    MasterSource_GetTitle(target_, source, title, sizeof title);
    return title;
  }

  FamilyFile* target_ = nullptr;
};

// A birth citing both sources, a user-defined fact citing the second, and a marriage date
// citing the first, copied at each version that keeps citations as lists.
TEST_F(CitationCopyTest, CopiedCitationsNameTheTargetsSources) {
  const std::uint32_t alpha = Source(u"Alpha", u"A. Author");
  const std::uint32_t beta = Source(u"Beta");
  // A label the copy leaves behind, so that the user-defined fact gets another number there.
  UserFact(file_, "Unused", true);
  const FIELDCODE job = UserFact(file_, "Occupation", true);
  // Its images name blocks of this file: the copy never takes the reference as it stands.
  ASSERT_TRUE(Cite(id_, IND_DATE_0, alpha, u"birth", 0, 81));
  ASSERT_TRUE(Cite(id_, IND_DATE_0, beta, u"register"));
  Ind_SetFactDateEx(file_, id_, job, kYear1920, 0, 0);
  ASSERT_TRUE(Cite(id_, job, beta, u"job"));
  const std::uint32_t mrg = Fam_NewMarriage(file_);
  Fam_AttachSpouse(file_, id_, mrg, 1, 0);
  ASSERT_TRUE(Citation_SetMrg(file_, mrg, MRG_DATE_0, alpha, u"", u"", u"wed", u"", 0, 0,
                              kCitationListGeneral));
  DB_Commit(file_);

  for (int version : {36, 34, 33, 30}) {
    SCOPED_TRACE(version);
    const std::string name = "copy" + std::to_string(version) + ".gvx";
    target_ = DB_Create(Path(name).c_str(), 0, version, 0);
    ASSERT_NE(target_, nullptr);
    DB_CopyRecords(file_, target_, 0, 4202, 1, 0, 0, 0, version, 0, nullptr);

    const std::uint32_t t_alpha = MasterSource_FindByTitle(target_, u"Alpha");
    const std::uint32_t t_beta = MasterSource_FindByTitle(target_, u"Beta");
    ASSERT_NE(t_alpha, 0u);
    ASSERT_NE(t_beta, 0u);
    EXPECT_EQ(List(target_), (std::vector<std::uint32_t>{t_alpha, t_beta}));
    EXPECT_EQ(Title(t_alpha), "Alpha");
    char author[32] = {};
    MasterSource_GetField(target_, t_alpha, SRC_AUTHOR, author, sizeof author);
    EXPECT_STREQ(author, "A. Author");
    EXPECT_EQ(Uses(t_alpha, target_), 2u);
    EXPECT_EQ(Uses(t_beta, target_), 2u);

    const std::uint32_t t = 1;
    EXPECT_EQ(Read(target_, Citation_ChainOfIndFact(target_, t, IND_DATE_0, 0)),
              Join({Stored(u"birth", u"", u"", u"", t_alpha),
                    Stored(u"register", u"", u"", u"", t_beta)}));
    const FIELDCODE t_job = UserFact(target_, "Occupation", false);
    ASSERT_NE(t_job, 0);
    EXPECT_EQ(FactLabel_Find(target_, 0, "Unused"), 0xFFFF);  // not carried
    EXPECT_EQ(date_low(Ind_GetFactDateEx(target_, t, t_job, 0)), kYear1920);
    EXPECT_EQ(Read(target_, Citation_ChainOfIndFact(target_, t, t_job, 0)),
              Stored(u"job", u"", u"", u"", t_beta));
    const std::uint32_t t_mrg = Ind_GetLink(target_, t, IND_MARRIAGES, 1);
    ASSERT_NE(t_mrg, 0u);
    EXPECT_EQ(Read(target_, Citation_ChainOfMrgFact(target_, t_mrg, MRG_DATE_0, 0)),
              Stored(u"wed", u"", u"", u"", t_alpha));
    // The source keeps its own.
    EXPECT_EQ(Uses(alpha), 2u);
    EXPECT_EQ(Uses(beta), 2u);
    DB_Close(target_);
    target_ = nullptr;
  }
}

// Two sources of one title, and one without a title, each still get a source of their own.
TEST_F(CitationCopyTest, EverySourceIsCopiedWhateverItsTitle) {
  const std::uint32_t first = Source(u"Same");
  const std::uint32_t untitled = MasterSource_Create(file_, 0);
  ASSERT_TRUE(Cite(id_, IND_DATE_0, first, u"one"));
  ASSERT_TRUE(Cite(id_, IND_DATE_0, untitled, u"two"));
  target_ = DB_Create(Path("copy.gvx").c_str(), 0, 36, 0);
  const std::uint32_t existing = Source(u"Same", u"", target_);
  MasterSourceMap* map = MasterSource_CopyAll(file_, target_, 36);
  ASSERT_NE(map, nullptr);
  std::vector<std::uint32_t> pairs;
  for (const std::uint32_t* p = map->pairs; *p != 0; p += 2) pairs.push_back(p[0]);
  EXPECT_EQ(pairs.size(), 2u);
  EXPECT_EQ(MasterSource_Count(target_), 3u);
  const std::uint32_t copied = Citation_MapSource(map->pairs, first);
  EXPECT_NE(copied, 0u);
  EXPECT_NE(copied, existing);
  EXPECT_EQ(Title(copied), "Same");
  EXPECT_NE(Citation_MapSource(map->pairs, untitled), 0u);
  MasterSource_FreeMap(map);
}

}  // namespace
