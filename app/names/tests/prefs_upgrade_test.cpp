// The fact-label header and the built-in labels of new and older files, the one-time repairs of
// older files' marriages and marriage lists, the check of the preferences record, and an older
// file opened twice: its passes run once and leave a file whose checks pass.
#include "app/names/prefs_upgrade.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/names/prefs.h"
#include "app/names/prefs_locale.h"
#include "app/names/tests/support/prefs_fixture.h"
#include "app/records/fact_labels.h"
#include "app/records/fact_types.h"
#include "app/records/fact_values.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_links.h"
#include "app/store/check_context.h"
#include "app/store/general_db.h"
#include "app/store/tests/support/check_log.h"
#include "app/store/text_chain.h"
#include "wrapper/date_packed.h"
#include "wrapper/files.h"

namespace {

std::string LabelOf(FamilyFile* file, FACTNUM n) {
  char text[kLabelSearchLength] = {};
  return FactLabel_Get(file, n, text, sizeof text) == 0xFFFF ? "(none)" : text;
}

class PrefsUpgradeTest : public PrefsTest {
 protected:
  std::uint32_t Header() const { return Le_Get32(DB_Image(file_), kGdPrefHeaderBlock.offset); }
  // Gives the file a fresh header with empty lists, as an older file's first open does.
  void FreshHeader() {
    Le_Put32(DB_Image(file_), kGdPrefHeaderBlock.offset, Prefs_CreateRecord206(file_));
    FactLabel_CacheReset(file_);
  }
  void SetSlot(int slot, const char* text) {
    Prefs_SetLabelText(file_, slot, kPrefKindLabel, nullptr, text);
  }
  std::vector<std::uint32_t> Marriages(std::uint32_t id) const {
    std::vector<std::uint32_t> ids;
    for (std::uint32_t p = 1; p <= Ind_CountMarriages(file_, id); ++p) {
      ids.push_back(Ind_GetLink(file_, id, IND_MARRIAGES, p));
    }
    return ids;
  }
  std::vector<std::pair<std::uint32_t, std::string>> Check(int repair) {
    // The check as the checker runs it, its findings read back from the checker's log.
    LoggingChecker checker(file_, Path("prefs_check.log"), repair);
    PrefsCheckState state;
    state.file = file_;
    state.repair = repair;
    state.checker = checker.context();
    const int findings = Prefs_Check(&state, kPrefsCheckBase);
    const CheckLogLines lines = checker.Finish();
    EXPECT_EQ(findings, int(lines.size()));
    return lines;
  }
};

TEST_F(PrefsUpgradeTest, ANewFileHasTheHeaderBlockAndTheBuiltInLabels) {
  ASSERT_NE(Header(), 0u);
  const unsigned char* h = Block_Get(file_, Header(), 0);
  EXPECT_EQ(h[kBlockType], FACT_LABEL);
  EXPECT_EQ(Le_Get16(h, 0), 0x484C);
  EXPECT_EQ(Le_Get16(h, 2), 2);
  EXPECT_EQ(Le_Get16(h, 4), 59);
  EXPECT_EQ(Le_Get16(h, 14), 2048);
  EXPECT_EQ(Le_Get16(h, 16), 3072);

  struct Label {
    FACTNUM n;
    unsigned display;  // the display text's string
    std::uint32_t editable;
  };
  const Label labels[] = {
      {0, 15505, 0},   {1, 15506, 0},   {2, 15507, 1},
      {5, 15510, 1},   {14, 15519, 1},  {kFactNameNum, 26624, 0},
      {18, 15593, 1},  {4097, 8551, 0}, {4103, 8557, 0},
      {4112, 8540, 0}, {4120, 8548, 0},
  };
  for (const Label& l : labels) {
    EXPECT_EQ(LabelOf(file_, l.n), Text(l.display)) << l.n;
    EXPECT_EQ(FactLabel_GetEditable(file_, l.n), l.editable) << l.n;
  }
  EXPECT_EQ(FactLabel_Count(file_, kLabelListInd), 16u);
  EXPECT_EQ(FactLabel_Count(file_, kLabelListMrg), 17u);
  // Seeding again adds nothing.
  Prefs_InitLabels(file_);
  EXPECT_EQ(FactLabel_Count(file_, kLabelListInd), 16u);
  EXPECT_EQ(FactLabel_Count(file_, kLabelListMrg), 17u);
}

// The stored label text of a fact, as the list keeps it.
std::string StoredLabelOf(FamilyFile* file, FACTNUM n) {
  for (unsigned p = 0; p < 0xFFFF; ++p) {
    const FactLabelEntry entry = FactMap_GetLabelEntry(file, p, kLabelListMrg);
    if (entry.number == 0xFFFF) break;
    if (entry.number != n) continue;
    char16_t wide[kLabelSearchLength] = {};
    Line_Get(file, entry.text, FACT_LABEL, wide, kLabelSearchLength);
    return std::string(wide, wide + std::char_traits<char16_t>::length(wide));
  }
  return "(none)";
}

// The marriage kinds 2-5 and the statuses 0-2 and 6 are stored in their displayed wording, the
// other variants in the fact wording; either way a variant is found by the name it shows, and
// finding it defines nothing new.
TEST_F(PrefsUpgradeTest, MarriageVariantsAreFoundByTheNamesTheyShow) {
  const struct {
    FACTNUM n;
    unsigned stored;  // the stored text's string
  } variants[] = {
      {4097, 8501}, {4098, 8552}, {4099, 8553}, {4100, 8554}, {4101, 8555}, {4102, 8506},
      {4103, 8507}, {4112, 8540}, {4113, 8541}, {4114, 8542}, {4115, 8523}, {4116, 8524},
      {4117, 8525}, {4118, 8546}, {4119, 8527}, {4120, 8528},
  };
  const unsigned count = FactLabel_Count(file_, kLabelListMrg);
  for (const auto& v : variants) {
    EXPECT_EQ(StoredLabelOf(file_, v.n), Text(v.stored)) << v.n;
    const std::string shown = LabelOf(file_, v.n);
    EXPECT_EQ(FactLabel_Find(file_, kLabelListMrg, shown.c_str()), v.n) << shown;
    EXPECT_EQ(FactLabel_FindOrDefine(file_, kLabelListMrg, shown.c_str(), 0), v.n) << shown;
  }
  EXPECT_EQ(FactLabel_Count(file_, kLabelListMrg), count);
}

// A file made by an earlier version of the program keeps kind 2 in its fact wording: its next
// open stores it as shown, so that it is found by that name.
TEST_F(PrefsUpgradeTest, AnOlderFilesVariantLabelsAreStoredAsShownAtItsNextOpen) {
  ASSERT_EQ(FactLabel_Remove(file_, 4098), 1);
  FactLabel_Store(file_, kLabelListMrg, Text(8502).c_str(), 4098, 0);
  DB_SetChanged(file_);
  Reopen();
  EXPECT_EQ(StoredLabelOf(file_, 4098), Text(8552));
  EXPECT_EQ(FactLabel_Find(file_, kLabelListMrg, Text(8552).c_str()), 4098);
  EXPECT_EQ(FactLabel_GetEditable(file_, 4098), 0u);
  EXPECT_EQ(FactLabel_GetEdited(file_, 4098), 0u);
}

TEST_F(PrefsUpgradeTest, TheWordingOfAnOlderFileBecomesTheLabelsOfItsFacts) {
  FreshHeader();
  const FACTNUM occupation = FactLabel_FindOrDefine(file_, kLabelListInd, "Occupation", 1);
  FactLabel_FindOrDefine(file_, kLabelListInd, "Occupation (2)", 1);
  SetSlot(0, "   ");                         // blank: the fact's own name
  SetSlot(3, "Occupation");                  // taken twice: "(3)"
  SetSlot(4, "  Scattered   ");              // trimmed
  SetSlot(13, "Engagement");                 // the marriage fact 18
  SetSlot(7, std::string(40, 'L').c_str());  // cut to the length of a label
  Prefs_InitLabels(file_);
  EXPECT_EQ(LabelOf(file_, 2), "Christened");  // the string library's form 1 of IND_DATE_2
  EXPECT_EQ(LabelOf(file_, 5), "Occupation (3)");
  EXPECT_EQ(LabelOf(file_, 6), "Scattered");
  EXPECT_EQ(LabelOf(file_, 9), std::string(25, 'L'));
  EXPECT_EQ(LabelOf(file_, 18), "Engagement");
  EXPECT_EQ(FactLabel_GetEditable(file_, 5), 1u);
  EXPECT_EQ(LabelOf(file_, occupation), "Occupation");
  // The facts without older wording take the built-in names.
  EXPECT_EQ(LabelOf(file_, 3), Text(15508));
  EXPECT_EQ(LabelOf(file_, kFactNameNum), Text(26624));
}

TEST_F(PrefsUpgradeTest, AUserFactNamedLikeTheNameFactIsSetApart) {
  const FACTNUM mine = FactLabel_Store(file_, kLabelListInd, "Name", 0xFFFF, 1);
  const FACTNUM family = FactLabel_Store(file_, kLabelListMrg, "name", 0xFFFF, 1);
  const FACTNUM other = FactLabel_Store(file_, kLabelListInd, "Nickname", 0xFFFF, 1);
  Prefs_FixDefaultFacts(file_);
  EXPECT_EQ(LabelOf(file_, mine), "Name " + Text(15710));
  EXPECT_EQ(LabelOf(file_, family), "Name " + Text(15711));
  EXPECT_EQ(LabelOf(file_, other), "Nickname");
  EXPECT_EQ(LabelOf(file_, kFactNameNum), Text(26624));  // the built-in name fact keeps its own

  // The name fact gets its label when it has none.
  FreshHeader();
  Prefs_AddMissingFactNames(file_);
  EXPECT_EQ(LabelOf(file_, kFactNameNum), Text(26624));
  EXPECT_EQ(FactLabel_Count(file_, kLabelListInd), 1u);
}

TEST_F(PrefsUpgradeTest, AVersionOneHeaderIsRecountedCheckedAndBecomesVersionTwo) {
  const std::uint32_t a = Person(1, "John Smith");
  const std::uint32_t b = Person(2, "Mary Adams");
  const std::uint32_t gone = Person(1, "Tom Gone");
  const std::uint32_t mrg = Marry(a, b);
  Ind_Delete(file_, gone);
  unsigned char* h = Block_Get(file_, Header(), 1);
  Le_Put16(h, 2, 1);
  Le_Put16(h, 18, 3);
  Le_Put16(h, 20, 999);
  // Facts without labels: the check of the fact references in the automatic mode labels them.
  FactValue value;
  value.date_low = date_low(DateSet(1900, 0, 0, kDateExact));
  const auto code = [](FACTNUM f) { return FIELDCODE(2048 + 6 * (f - 2048)); };
  FactValue_WriteInd(file_, a, code(2100), 0, value);
  FactValue_WriteInd(file_, b, code(2101), 0, value);
  FactValue_WriteMrg(file_, mrg, code(3100), 0, value);
  for (const FACTNUM f : {2100, 2101, 3100}) ASSERT_EQ(LabelOf(file_, f), "(none)") << f;
  Prefs_RepairRecord206(file_);
  h = Block_Get(file_, Header(), 0);
  EXPECT_EQ(Le_Get16(h, 2), 2);
  // The counts are those of the lists, the labels the check made included.
  EXPECT_EQ(Le_Get16(h, 18), FactLabel_Count(file_, kLabelListInd));
  EXPECT_EQ(Le_Get16(h, 20), FactLabel_Count(file_, kLabelListMrg));
  EXPECT_EQ(LabelOf(file_, 2100), "Unknown2100");
  EXPECT_EQ(LabelOf(file_, 2101), "Unknown2101");
  EXPECT_EQ(LabelOf(file_, 3100), "Unknown3100");
  // Version 2: nothing more.
  FactValue_WriteInd(file_, a, code(2103), 0, value);
  Prefs_RepairRecord206(file_);
  EXPECT_EQ(LabelOf(file_, 2103), "(none)");
}

TEST_F(PrefsUpgradeTest, PassOneDeletesMarriagesOfFewerThanTwoMembersOnce) {
  Record()[kPrefFlagsA] &= ~kPrefAPass1Done;
  const std::uint32_t john = Person(1, "John Smith");
  const std::uint32_t mary = Person(2, "Mary Adams");
  const std::uint32_t ann = Person(2, "Ann Lone");
  const std::uint32_t kid = Person(1, "Kid Alone");
  const std::uint32_t tom = Person(1, "Tom Young");
  const std::uint32_t couple = Marry(john, mary);
  const std::uint32_t husband_only = Marry(john, 0);
  const std::uint32_t wife_only = Marry(0, ann);
  const std::uint32_t child_only = Fam_NewMarriage(file_);
  Mrg_InsertChild(file_, child_only, kParentLinkNatural, kid, 0, 0);
  const std::uint32_t empty = Fam_NewMarriage(file_);
  const std::uint32_t wife_and_child = Marry(0, mary);
  Mrg_InsertChild(file_, wife_and_child, kParentLinkNatural, tom, 0, 0);
  Prefs_SetCurrentMrg(file_, husband_only);

  Prefs_UpgradePass1(file_);
  for (std::uint32_t gone : {husband_only, wife_only, child_only, empty}) {
    EXPECT_FALSE(Rec_IsMarriage(file_, gone)) << gone;
  }
  EXPECT_TRUE(Rec_IsMarriage(file_, couple));
  EXPECT_TRUE(Rec_IsMarriage(file_, wife_and_child));
  EXPECT_EQ(Marriages(john), std::vector<std::uint32_t>{couple});
  EXPECT_EQ(Marriages(ann), std::vector<std::uint32_t>{});
  EXPECT_EQ(Ind_GetParentsCount(file_, kid), 0u);
  EXPECT_EQ(Prefs_GetCurrentMrg(file_), 0u);
  EXPECT_NE(Record()[kPrefFlagsA] & kPrefAPass1Done, 0);
  EXPECT_TRUE(Index_CheckAll(file_, 0));

  // Once run, never again.
  const std::uint32_t later = Marry(tom, 0);
  Prefs_UpgradePass1(file_);
  EXPECT_TRUE(Rec_IsMarriage(file_, later));
}

TEST_F(PrefsUpgradeTest, PassTwoDropsEntriesThatAreNoMarriagesAndKeepsThePreferredOne) {
  Record()[kPrefFlagsA] &= ~kPrefAPass2Done;
  const std::uint32_t john = Person(1, "John Smith");
  const std::uint32_t lone = Person(1, "Lone Ranger");
  const std::uint32_t first = Marry(john, Person(2, "Mary Adams"));
  const std::uint32_t second = Marry(john, Person(2, "Ann Brown"));
  const std::uint32_t third = Marry(john, Person(2, "Eve Clark"));
  // Two entries that name no marriage: a label chain's block and a number past the blocks.
  const std::uint32_t not_marriage = Header();
  const std::uint32_t past = Block_GetCount(file_) + 10;
  Ind_SetLink(file_, john, IND_MARRIAGES, 0, not_marriage);
  std::vector<std::uint32_t> list = {first, not_marriage, second, past, third};
  for (std::uint32_t p = 1; p <= list.size(); ++p) {
    Ind_SetLink(file_, john, IND_MARRIAGES, p, list[p - 1]);
  }
  Ind_SetNumber(file_, john, IND_PREF_MRG, 5);  // the third marriage
  Ind_SetLink(file_, lone, IND_MARRIAGES, 0, not_marriage);
  Ind_SetNumber(file_, lone, IND_PREF_MRG, 1);

  Prefs_UpgradePass2(file_);
  EXPECT_EQ(Marriages(john), (std::vector<std::uint32_t>{first, second, third}));
  EXPECT_EQ(Ind_GetNumber(file_, john, IND_PREF_MRG), 3u);
  EXPECT_EQ(Marriages(lone), std::vector<std::uint32_t>{});
  EXPECT_EQ(Ind_GetNumber(file_, lone, IND_PREF_MRG), 0u);
  EXPECT_NE(Record()[kPrefFlagsA] & kPrefAPass2Done, 0);

  // The preferred entry itself removed: the first becomes preferred.
  Record()[kPrefFlagsA] &= ~kPrefAPass2Done;
  Ind_SetLink(file_, john, IND_MARRIAGES, 2, not_marriage);
  Ind_SetNumber(file_, john, IND_PREF_MRG, 2);
  Prefs_UpgradePass2(file_);
  EXPECT_EQ(Marriages(john), (std::vector<std::uint32_t>{first, third}));
  EXPECT_EQ(Ind_GetNumber(file_, john, IND_PREF_MRG), 1u);
}

TEST_F(PrefsUpgradeTest, TheCheckReportsBadChainsAndStrayBytesAndRepairsThem) {
  EXPECT_EQ(Check(0), (std::vector<std::pair<std::uint32_t, std::string>>{}));
  SetSlot(2, "Fine");
  PutU32(4 * 5, Block_GetCount(file_) + 1);           // label 5: no such block
  PutU32(kPrefSalutations + 4, Header());             // salutation 1: a block of another type
  PutU32(kPrefAffixChains + 8, RawChain({'a'}) + 0);  // affix 2: sound
  PutU32(kPrefAffixChains + 12, 0xFFFFFFFF);          // affix 3
  Record()[kPrefFlagsB] = 0x03;
  Record()[kPrefSpare115] = 1;
  PutU16(kPrefFlagWordB, U16(kPrefFlagWordB) | 0x8000);
  Record()[200] = 7;
  const std::vector<std::pair<std::uint32_t, std::string>> expected = {
      {60050, "Corrupted label chain"},
      {60310, "Corrupted salutation label chain"},
      {60630, "Corrupted Automatic reference number chain"},
      {60700, "Non-zero empty space in Preferences"},
      {60702, "Non-zero empty space in Preferences"},
      {60705, "Non-zero empty space in Preferences"},
      {61000, "Non-zero empty space in UIInfoPerm"},
  };
  EXPECT_EQ(Check(0), expected);
  EXPECT_EQ(Record()[200], 7);  // without repair nothing changes
  EXPECT_EQ(Check(1), expected);
  EXPECT_EQ(U32(4 * 5), 0u);
  EXPECT_EQ(U32(kPrefSalutations + 4), 0u);
  EXPECT_EQ(U32(kPrefAffixChains + 12), 0u);
  EXPECT_NE(U32(kPrefAffixChains + 8), 0u);
  EXPECT_NE(U32(4 * 2), 0u);
  EXPECT_EQ(Record()[kPrefFlagsB], 0x01);
  EXPECT_EQ(Check(0), (std::vector<std::pair<std::uint32_t, std::string>>{}));
}

TEST_F(PrefsUpgradeTest, BuiltInFactLabelsCarryIntoAnotherFile) {
  FactLabel_SetText(file_, 5, "Ashes");
  FactLabel_SetText(file_, 18, "Engagement");
  FamilyFile* target = DB_CreateDefault(Path("target.gvx").c_str());
  ASSERT_NE(target, nullptr);
  Prefs_CopyBuiltinFactLabels(file_, target, 0);
  EXPECT_EQ(LabelOf(target, 5), "Ashes");
  EXPECT_EQ(LabelOf(target, 18), "Engagement");
  EXPECT_EQ(LabelOf(target, 6), Text(15511));
  DB_Close(target);
}

// An older family file, made from a new one: version 30, repair passes not run yet, no label
// header, wording in the old label slots, an 8-bit affix, a one-member marriage and a marriage
// list entry that names no marriage.
TEST_F(PrefsUpgradeTest, AnOlderFilesUpgradeRunsOnceAndLeavesAFileThatChecksClean) {
  const std::uint32_t john = Person(1, "John Smith");
  const std::uint32_t mary = Person(2, "Mary Adams");
  const std::uint32_t couple = Marry(john, mary);
  const std::uint32_t lonely = Marry(Person(1, "Tom Lone"), 0);
  SetSlot(3, "Cremated");
  SetSlot(13, "Engagement");
  PutU32(kPrefAffixChains, RawChain({'N', 'o'}));
  Prefs_SetIndRefNumAuto(file_, 1);
  Prefs_SetIndRefNumPrefix(file_, 1);
  Ind_SetLink(file_, mary, IND_MARRIAGES, 0, Block_GetCount(file_) + 4);
  Record()[kPrefFlagsA] &= ~(kPrefAPass1Done | kPrefAPass2Done);
  unsigned char* g = DB_Image(file_);
  Le_Put16(g, kGdVersion.offset, 30);
  Le_Put32(g, kGdPrefHeaderBlock.offset, 0);
  DB_SetChanged(file_);
  Reopen();

  EXPECT_FALSE(Rec_IsMarriage(file_, lonely));
  EXPECT_TRUE(Rec_IsMarriage(file_, couple));
  EXPECT_EQ(Marriages(mary), std::vector<std::uint32_t>{couple});
  EXPECT_EQ(Record()[kPrefFlagsA] & 0x0F, 0x0F);
  ASSERT_NE(Header(), 0u);
  EXPECT_EQ(LabelOf(file_, 5), "Cremated");
  EXPECT_EQ(LabelOf(file_, 18), "Engagement");
  EXPECT_EQ(LabelOf(file_, 0), Text(15505));
  char text[40];
  EXPECT_STREQ(RefNum_FormatInd(file_, nullptr, 7, text, sizeof text), "No7");
  EXPECT_EQ(ChainBytes(U32(kPrefAffixChains)), Cells("No"));

  // A second open changes nothing more.
  const std::uint32_t used = Block_GetUsed(file_);
  const unsigned ind_labels = FactLabel_Count(file_, kLabelListInd);
  const std::vector<unsigned char> record(Record(), Record() + kUIInfoPermSize);
  Reopen();
  EXPECT_EQ(Block_GetUsed(file_), used);
  EXPECT_EQ(FactLabel_Count(file_, kLabelListInd), ind_labels);
  EXPECT_EQ(std::vector<unsigned char>(Record(), Record() + kUIInfoPermSize), record);

  // The checks that exist find nothing: the indexes, the preferences and their chains, the
  // label lists (every entry read to its terminator, as many as the header counts) and every
  // preference read back.
  EXPECT_TRUE(Index_CheckAll(file_, 0));
  EXPECT_EQ(Check(0), (std::vector<std::pair<std::uint32_t, std::string>>{}));
  for (int list : {kLabelListInd, kLabelListMrg}) {
    unsigned p = 0;
    for (; FactLabel_EntryFactNum(file_, p, list) != 0xFFFF; ++p) {
      ASSERT_LT(p, 1000u);
      LabelOf(file_, FactLabel_EntryFactNum(file_, p, list));
    }
    EXPECT_EQ(p, FactLabel_Count(file_, list));
  }
  EXPECT_EQ(Raised([&] {
              char buffer[64];
              for (int n = 0; n < kPrefLabelSlots; ++n) {
                Prefs_GetLabelText(file_, n, kPrefKindLabel, buffer, sizeof buffer);
              }
              for (int n = 0; n < kPrefSalutationSlots; ++n) {
                Prefs_GetSalutation(file_, n, buffer, sizeof buffer);
              }
              for (int n = 0; n < kPrefAffixSlots; ++n) {
                Prefs_GetRefNumAffix(file_, n, buffer, sizeof buffer);
              }
              IndexOptions options;
              Prefs_GetIndexOptions(file_, &options);
              Prefs_GetCurrentInd(file_);
              Prefs_GetDateFormat(file_);
              Prefs_GetSortLocale(file_);
            }),
            0);
  EXPECT_EQ(Prefs_Upgrade(file_, kPrefsCurrentVersion), 0);
}

}  // namespace
