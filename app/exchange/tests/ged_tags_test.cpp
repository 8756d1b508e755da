// The GEDCOM fact table and tag classes, and what a new family file makes of them: its fact
// labels take the GEDCOM facts, so that a new file, and one the family generator fills, check
// clean.
#include "app/exchange/gedcom/ged_tags.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/names/prefs.h"
#include "app/names/prefs_upgrade.h"
#include "app/names/stored_name.h"
#include "app/records/data_hooks.h"
#include "app/records/fact_labels.h"
#include "app/records/name_index.h"
#include "app/records/tests/support/check_fixture.h"
#include "app/store/family_file.h"
#include "app/store/transaction.h"
#include "bench/family_gen.h"
#include "wrapper/locale.h"
#include "wrapper/string_res.h"

namespace {

TEST(GedTagsTest, TheFactTableAndTheTagClasses) {
  EXPECT_EQ(GedFact_TagId(0), 5u);    // ADOP
  EXPECT_EQ(GedFact_TagId(12), 19u);  // BIRT
  EXPECT_EQ(GedFact_TagId(40), 12u);  // ANUL, the first family event
  EXPECT_EQ(GedFact_TagId(51), 218u);
  EXPECT_EQ(GedFact_TagId(52), 0u);
  EXPECT_EQ(GedFact_TagId(-1), 0u);
  char buffer[8] = "kept";
  EXPECT_EQ(GedFact_Name(52, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "kept");

  const struct {
    unsigned tag, in_tree;
    int class1, class9, class14;
  } tags[] = {
      {85, 205, 0, 0, 0},   // NOTE inside an individual is its alias
      {101, 203, 0, 0, 0},  // REFN, from the alternatives before the plain child
      {108, 203, 0, 0, 0},  // RFN
      {19, 19, 1, 0, 0},    // BIRT, from the nested events
      {161, 161, 1, 0, 1},  // from the events and the child statuses
      {43, 0, 0, 0, 0},     // DATE
      {67, 0, 0, 0, 0},     // HUSB
      {76, 0, 0, 1, 0},     // MARR
      {105, 105, 1, 1, 0},  // RESI feeds both
      {116, 116, 1, 0, 1},  // SSN
      {113, 0, 0, 1, 1},    // SLGS
  };
  for (const auto& t : tags) {
    EXPECT_EQ(GedTag_InTree(t.tag), t.in_tree) << t.tag;
    EXPECT_EQ(GedTag_InClass1(t.tag), t.class1) << t.tag;
    EXPECT_EQ(GedTag_InClass9(t.tag), t.class9) << t.tag;
    EXPECT_EQ(GedTag_InClass14(t.tag), t.class14) << t.tag;
  }
}

// The file checker over family files made with the modules the program starts.
class NewFileCheckTest : public CheckerTest {
 protected:
  void StartModules() override {
    String_Initialize();
    Locale_Initialize();
    NameIndex_InitModule();
    Prefs_InitModule();
    Ged_InitModule();
  }
  void TearDown() override {
    Data_Hooks().GedFact_TagId = nullptr;
    Data_Hooks().GedFact_Name = nullptr;
    Data_Hooks().GedFact_DisplayName = nullptr;
    Data_Hooks().GedTag_InTree = nullptr;
    Data_Hooks().GedTag_InClass1 = nullptr;
    Data_Hooks().GedTag_InClass9 = nullptr;
    Data_Hooks().GedTag_InClass14 = nullptr;
    CheckerTest::TearDown();
  }
  static FACTNUM Find(FamilyFile* file, int list, unsigned string_id) {
    const std::string text = String_Load(string_id);
    return FactLabel_Find(file, list, text.c_str());
  }
};

TEST_F(NewFileCheckTest, ANewFileHasTheGedcomFactsAndChecksClean) {
  FamilyFile* fresh = Create("new.gvx");
  EXPECT_GE(FactLabel_Count(fresh, kLabelListInd), 20u);
  EXPECT_GE(FactLabel_Count(fresh, kLabelListMrg), 20u);
  // A family event is a marriage fact; one named like a built-in fact is that fact.
  const FACTNUM engagement = Find(fresh, kLabelListMrg, 11554);  // ENGA
  EXPECT_GE(engagement, 3072u);
  EXPECT_EQ(Find(fresh, kLabelListInd, 11554), 0xFFFFu);
  EXPECT_EQ(Find(fresh, kLabelListInd, 11519), 0u);  // BIRT is the birth fact
  EXPECT_EQ(FactLabel_GetEditable(fresh, engagement), 0u);
  const FACTNUM occupation = Find(fresh, kLabelListInd, 11589);  // OCCU
  EXPECT_GE(occupation, 2048u);
  EXPECT_EQ(FactLabel_GetExtraFlag(fresh, occupation), 0u);
  // The ordinance events carry the extra flag, unless the two comparison strings match.
  const FACTNUM ssn = Find(fresh, kLabelListInd, 11616);
  EXPECT_EQ(FactLabel_GetExtraFlag(fresh, ssn), DB_GetStringsMatch(fresh) ? 0u : 1u);
  // Seeding again adds nothing.
  const unsigned individual = FactLabel_Count(fresh, kLabelListInd);
  Prefs_InitLabels(fresh);
  EXPECT_EQ(FactLabel_Count(fresh, kLabelListInd), individual);

  const CheckOutcome outcome = Run(false, fresh);
  EXPECT_EQ(outcome.result, 1);
  EXPECT_TRUE(outcome.findings.empty()) << outcome.Text();

  // Filled by the family generator.
  FamilyGenOptions options;
  options.individuals = 300;
  options.seed = 16;
  FillFamilyFile(fresh, options);
  DB_Commit(fresh);
  const CheckOutcome filled = Run(false, fresh);
  EXPECT_TRUE(filled.findings.empty()) << filled.Text();
  DB_Close(fresh);
}

}  // namespace
