// The GEDCOM fact table and tag classes, and what a new family file makes of them: its fact
// labels take the GEDCOM facts, so that a new file, and one the family generator fills, check
// clean.
#include "app/exchange/gedcom/ged_tags.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/exchange/gedcom/ged_context.h"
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

TEST(GedTagsTest, ChildTablesMasterTableAndRecordTags) {
  const struct {
    GedTagId id;
    GedTagId in_tree, in_fam_tree;
    std::uint32_t flags;
    int event;
  } tags[] = {
      {kGedNote, 205, 206, kGedNoteLike, 0},  // the alternatives lists stand first
      {kGedRefn, 203, 204, kGedReferenceLike, 0},
      {kGedRfn, 203, kGedRfn, kGedPlainValue, 0},  // a plain child of FAM before the list
      {153, 203, 153, kGedPlainValue, 0},
      {189, 203, 189, kGedPlainValue, 0},
      {165, 207, 208, kGedEvent, 1},
      {kGedBirt, kGedBirt, 0, kGedEvent, 1},  // through the nested events
      {kGedDeat, kGedDeat, 0, kGedEvent, 1},
      {kGedMarr, 0, kGedMarr, kGedEvent, 1},
      {kGedDate, 0, 0, kGedEvent, 1},
      {kGedHusb, 0, kGedHusb, kGedPointer, 0},
      {kGedEven, kGedEven, kGedEven, kGedEvenTag, 1},
      {kGedSour, 0, 0, kGedSubmitter | kGedPlainValue, 0},
      {kGedAsso, kGedAsso, 0, kGedPointer, 0},         // ASSO points to the associate
      {kGedObje, kGedObje, kGedObje, kGedPointer, 0},  // OBJE may point to its record
      {58, 0, 0, 0, 0},                                // FAMF has no row
      {145, 0, 0, 0, 0},                               // nor has an unused own id
      {0, 0, 0, 0, 0},
      {5000, 0, 0, 0, 0},
  };
  for (const auto& t : tags) {
    EXPECT_EQ(GedTag_InTree(t.id), t.in_tree) << t.id;
    EXPECT_EQ(GedTag_InFamTree(t.id), t.in_fam_tree) << t.id;
    EXPECT_EQ(GedTag_Flags(t.id), t.flags) << t.id;
    EXPECT_EQ(GedTag_IsKnown(t.id), t.flags != 0) << t.id;
    EXPECT_EQ(GedTag_IsEvent(t.id), t.event) << t.id;
  }
  EXPECT_EQ(GedTag_Entry(58).id, 0u);  // the end row, never a failure
  EXPECT_EQ(GedTag_Entry(5000).children, nullptr);
  EXPECT_EQ(GedTag_FullText(58), nullptr);

  const struct {
    GedTagId id, parent, answer;
  } children[] = {
      {kGedDate, kGedBirt, kGedDate},
      {kGedPlac, 165, kGedPlac},
      {kGedCont, kGedAddr, kGedCont},
      {kGedConc, 137, kGedConc},
      {183, kGedChil, 183},
      {kGedAdop, 162, kGedAdop},
      {79, 155, 79},
      {153, 181, 153},
      {kGedDate, kGedName, 0},
      {kGedNote, kGedFam, 206},
      {kGedSour, kGedHead, kGedSour},
      {kGedDate, kGedTrlr, 0},
  };
  for (const auto& c : children) {
    EXPECT_EQ(GedTag_InChildTree(c.id, c.parent), c.answer) << c.id << " under " << c.parent;
  }

  // 201 rows, CORP twice: found by its first row, an event.
  int rows = 0, corp = 0;
  for (const GedTagEntry* row = GedTag_Rows(); row->id != 0; ++row) {
    ++rows;
    if (row->id == 39) ++corp;
  }
  EXPECT_EQ(rows, kGedTagRows);
  EXPECT_EQ(corp, 2);
  EXPECT_EQ(GedTag_Flags(39), std::uint32_t(kGedEvent));

  EXPECT_EQ(GedTag_ToField(kGedName), 1u);
  EXPECT_EQ(GedTag_ToField(kGedOccu), 0u);
  EXPECT_EQ(GedTag_FromField(86), GedTagId(kGedMarr));
  EXPECT_EQ(GedTag_FromField(87), 0u);
  EXPECT_TRUE(GedTag_IsRecordTag(kGedSex));
  EXPECT_TRUE(GedTag_IsDirectValue(205));
  EXPECT_TRUE(GedTag_IsDirectValue(kGedBirt));
  EXPECT_FALSE(GedTag_IsDirectValue(kGedOccu));
  EXPECT_TRUE(GedTag_InClass13(161));
  EXPECT_FALSE(GedTag_InClass13(kGedBapm));
}

TEST(GedTagsTest, TextsOfARunFindTagsByEitherForm) {
  String_Initialize();
  GedContext context;
  // Before the run's texts are loaded only the header is known.
  EXPECT_EQ(GedTag_ByText(&context, "HEAD"), GedTagId(kGedHead));
  EXPECT_EQ(GedTag_ByText(&context, "HEADER"), GedTagId(kGedHead));
  EXPECT_EQ(GedTag_ByText(&context, "INDI"), 0u);
  GedTag_LoadTexts(&context);
  const struct {
    const char* text;
    GedTagId id;
  } cases[] = {
      {"BIRT", kGedBirt}, {"BIRTH", kGedBirt}, {"CORP", 39},   {"NOTE", kGedNote},
      {"REFN", kGedRefn}, {"_FA1", 165},       {"_HEIG", 131}, {"INDI", kGedIndi},
      {"birt", 0},        {"BIR", 0},          {"BIRTHS", 0},  {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(GedTag_ByText(&context, c.text), c.id) << c.text;
  EXPECT_EQ(GedTag_ByTextN(&context, "BIRT 2 DATE", 4), GedTagId(kGedBirt));
  // Every row's texts lead back to a row with the same text.
  for (const GedTagEntry* row = GedTag_Rows(); row->id != 0; ++row) {
    ASSERT_NE(row->abbrText, nullptr);
    EXPECT_STREQ(GedTag_AbbrText(GedTag_ByText(&context, row->abbrText)), row->abbrText);
    EXPECT_STREQ(GedTag_FullText(GedTag_ByText(&context, row->fullText)), row->fullText);
  }
  EXPECT_STREQ(GedTag_AbbrText(kGedBirt), "BIRT");
  EXPECT_STREQ(GedTag_FullText(kGedBirt), "BIRTH");
  GedTag_FreeTexts(&context);
  EXPECT_EQ(context.tagTexts, nullptr);
  EXPECT_EQ(GedTag_AbbrText(kGedBirt), nullptr);
  EXPECT_EQ(GedTag_ByText(&context, "BIRT"), 0u);

  // Names as fact kinds pair the tags with the program's own fact names.
  EXPECT_EQ(GedTag_ByDisplayName("Birth"), GedTagId(kGedBirt));
  EXPECT_EQ(GedTag_ByDisplayName("Christening"), GedTagId(kGedChr));
  EXPECT_EQ(GedTag_ByDisplayName("Occupation"), GedTagId(kGedOccu));
  EXPECT_EQ(GedTag_ByDisplayName("Medical information"), 198u);
  EXPECT_EQ(GedTag_ByDisplayName("No such fact"), 0u);
  EXPECT_STREQ(String_Load(12055), String_Load(kGedNameTextBase + 198));
  String_Uninitialize();
}

TEST(GedTagsTest, CountersCandidatesAndTheMapping) {
  GedContext context;
  GedTag_ClearCounts();
  EXPECT_EQ(GedTag_DefaultForField(&context, 280), kGedNoCandidate);  // no TITL in the file
  GedTag_Count(kGedTitl);
  EXPECT_EQ(GedTag_GetCount(kGedTitl), 1u);
  EXPECT_EQ(GedTag_DefaultForField(&context, 280), GedTagId(kGedTitl));
  GedTag_CountChild(kGedNote, kGedIndi);  // counts the individual's note, 205
  GedTag_CountChild(kGedDate, kGedIndi);  // not a child: nothing
  GedTag_Count(kGedName);
  GedTag_Count(kGedOccu);
  GedTag_Count(kGedDate);
  GedTag_Count(5000);
  EXPECT_TRUE(GedTag_Seen(205));
  EXPECT_EQ(GedTag_GetCount(kGedDate), 1u);
  // The mapping dialog's walk: record tags and classes 1-11, in table order.
  std::vector<GedTagId> found;
  for (GedTagId id = GedTag_NextFound(&context, 1); id != 0; id = GedTag_NextFound(&context, 0)) {
    found.push_back(id);
  }
  EXPECT_EQ(found, (std::vector<GedTagId>{kGedName, kGedOccu, kGedTitl, 205}));
  EXPECT_EQ(GedTag_NextFound(&context, 0), GedTagId(kGedName));  // rewound at the end

  std::vector<GedTagId> candidates;
  for (GedTagId id = GedTag_NextCandidate(&context, 68, 0); id != 0;
       id = GedTag_NextCandidate(&context, 68, id)) {
    candidates.push_back(id);
  }
  EXPECT_EQ(candidates, (std::vector<GedTagId>{189, 153, kGedRefn, kGedRfn}));
  EXPECT_EQ(GedTag_NextCandidate(&context, 68, kGedOccu), 0u);
  EXPECT_EQ(GedTag_NextCandidate(&context, 2, 0), GedTagId(kGedAlia));
  EXPECT_EQ(GedTag_NextCandidate(&context, 2, kGedAlia), 0u);
  EXPECT_EQ(GedTag_NextCandidate(&context, 157, 0), GedTagId(kGedNote));
  EXPECT_EQ(GedTag_NextCandidate(&context, 10, 0), GedTagId(kGedAdop));  // class 1
  context.exporting = 1;
  EXPECT_EQ(GedTag_DefaultForField(&context, 68), 189u);
  GedTag_ClearCounts();
  EXPECT_FALSE(GedTag_Seen(kGedTitl));

  // An import mapping entry left without a field maps nothing.
  GedContext import;
  import.mapping.count = 2;
  import.mapping.first[0] = kGedBirt;
  import.mapping.second[0] = 8;
  import.mapping.first[1] = kGedNote;
  import.mapping.second[1] = 0;
  EXPECT_TRUE(GedMap_Has(&import, kGedBirt));
  EXPECT_FALSE(GedMap_Has(&import, kGedNote));
  EXPECT_FALSE(GedMap_Has(&import, kGedDeat));
  import.importAll = 1;
  EXPECT_TRUE(GedMap_Has(&import, kGedDeat));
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
