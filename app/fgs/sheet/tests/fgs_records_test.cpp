// The sheet's record: sections by field code, the person list with its roles by mode, the item
// fonts with their bold and eight-point variants, and the warnings.
#include <gtest/gtest.h>

#include <vector>

#include "app/fgs/sheet/fgs_sheet.h"
#include "app/fgs/sheet/tests/support/fgs_fixture.h"
#include "app/store/field_table.h"
#include "app/views/draw/font_table.h"

namespace {

using FgsRecords = FgsTest;

TEST_F(FgsRecords, FieldCodesMapToSections) {
  struct Case {
    std::uint32_t code;
    bool lds;
    int section;
  };
  const Case cases[] = {
      {FGS_FGS_PAGE, false, kFgsSectionStandard},
      {FGS_FGS_OBJ_PAGE, false, kFgsSectionObjectPage},
      {FGS_FGS_OBJ_PAGE, true, kFgsSectionStandard},
      {FGS_FACTS_IND, false, kFgsIndFact},
      {FGS_ADDRESS, false, kFgsAddress},
      {FGS_MEDICAL, false, kFgsMedical},
      {FGS_LINEAGE, false, kFgsLineage},
      {FGS_NOTES_IND, false, kFgsIndNotesItem},
      {FGS_FACTS_MRG, false, kFgsMrgFactsHeader},
      {FGS_NOTES_MRG, false, kFgsMrgNotesItem},
      {IND_DATE_0, false, kFgsSectionStandard},  // not a section: a standard page
      {0, false, kFgsSectionStandard},
  };
  for (const Case& c : cases) {
    sheet_.ldsLayout = c.lds;
    EXPECT_EQ(FGSheet_SectionKind(&sheet_, c.code), c.section) << c.code << " lds " << c.lds;
  }
  Fields({FGS_FGS_PAGE, FGS_LINEAGE, FGS_FGS_PAGE});
  EXPECT_EQ(FGSheet_FieldPosition(&sheet_, FGS_FGS_PAGE), 1);
  EXPECT_EQ(FGSheet_FieldPosition(&sheet_, FGS_LINEAGE), 2);
  EXPECT_EQ(FGSheet_FieldPosition(&sheet_, FGS_NOTES_IND), 0);
}

TEST_F(FgsRecords, PersonsAndRolesByMode) {
  // A marriage with a wife and no husband, and a man with no marriage at all.
  const std::uint32_t widow_mrg = Fam_NewMarriage(file_);
  const std::uint32_t eve =
      Person("Eve Brown", kSexFemale, DateSet(1930, 1, 1, kDateExact), nullptr);
  const std::uint32_t tom = Person("Tom Brown", kSexMale, DateSet(1955, 1, 1, kDateExact), nullptr);
  Fam_AttachSpouse(file_, eve, widow_mrg, 0, 1);
  Mrg_InsertChild(file_, widow_mrg, kParentLinkNatural, tom, 0, 0);
  const std::uint32_t loner =
      Person("Sam Lone", kSexMale, DateSet(1960, 1, 1, kDateExact), nullptr);
  struct Case {
    int mode;
    std::uint32_t ind, mrg;
    std::vector<std::uint32_t> persons;
    int role0, role1;
  };
  const Case cases[] = {
      {kFgsSheet, john_, mrg_, {john_, mary_, ann_}, 0, 1},
      {kFgsSheet, john_, 0, {john_, mary_, ann_}, 0, 1},  // the preferred marriage
      {kFgsMrgFacts, john_, mrg_, {john_, mary_}, 0, 1},  // no children
      {kFgsMrgNotes, john_, mrg_, {john_, mary_}, 0, 1},
      {kFgsIndDetails, mary_, mrg_, {mary_}, 1, 2},  // one person, a woman on the wife side
      {kFgsIndNotes, john_, mrg_, {john_}, 0, 2},
      {kFgsSheet, eve, widow_mrg, {eve, tom}, 1, 2},  // the child at position 1 has role 2
      {kFgsSheet, loner, 0, {loner}, 0, 2},
      {kFgsNothing, john_, mrg_, {}, 2, 2},
  };
  for (const Case& c : cases) {
    doc_.current_ind = c.ind;
    doc_.current_mrg = c.mrg;
    MakeSheet(c.mode);
    FGSheet_CollectPersons(&sheet_);
    const std::vector<std::uint32_t> got(sheet_.persons, sheet_.persons + sheet_.personCount);
    EXPECT_EQ(got, c.persons) << "mode " << c.mode << " ind " << c.ind;
    EXPECT_EQ(sheet_.roles[0], c.role0) << "mode " << c.mode << " ind " << c.ind;
    EXPECT_EQ(sheet_.roles[1], c.role1) << "mode " << c.mode << " ind " << c.ind;
    FGSheet_FreePersons(&sheet_);
    EXPECT_EQ(sheet_.personCount, 0);
  }
}

TEST_F(FgsRecords, BoldAndEightPointVariants) {
  const int bold = FGSheet_BoldFont(sheet_font_);
  ASSERT_NE(bold, 0);
  EXPECT_NE(bold, sheet_font_);
  LOGFONT lf{};
  ASSERT_TRUE(Font_GetEntry(bold, &lf));
  EXPECT_EQ(lf.lfWeight, 700);
  EXPECT_EQ(lf.lfHeight, -kSheetFont);
  EXPECT_EQ(FGSheet_BoldFont(bold), bold);  // already bold: no new font
  const int small = FGSheet_EightPointFont(sheet_font_);
  ASSERT_TRUE(Font_GetEntry(small, &lf));
  EXPECT_EQ(lf.lfHeight, -267);
  EXPECT_EQ(FGSheet_EightPointFont(small), small);
  EXPECT_EQ(FGSheet_BoldFont(0), 0);  // no font registered under the handle
}

TEST_F(FgsRecords, FieldListsLongerThanTheFontArraysTakeTheLastFont) {
  // 60 stored fields: the arrays end at position 50, and the later positions read its fonts.
  std::vector<std::uint32_t> codes(60, FGS_FGS_PAGE);
  Fields(codes);
  const int other = RegisterArial(200);
  View_GetItem(&sheet_.head, kItemTitleCount)->Font = static_cast<std::uint16_t>(other);
  FGSheet_LoadFonts(&sheet_);
  EXPECT_EQ(FGSheet_ItemFont(&sheet_, 0, false), sheet_font_);
  EXPECT_EQ(FGSheet_ItemFont(&sheet_, 50, false), other);
  EXPECT_EQ(FGSheet_ItemFont(&sheet_, 59, false), FGSheet_ItemFont(&sheet_, 50, false));
  EXPECT_EQ(FGSheet_ItemFont(&sheet_, 59, true), FGSheet_BoldFont(other));
  // The whole sheet builds over the long list, each page measured in the fonts it has.
  Build();
  EXPECT_GT(sheet_.pageCount, 50u);
}

TEST_F(FgsRecords, WarningsAreClearedByEachBuild) {
  FGSheet_SetWarning(&sheet_, kFgsWarnDetail);
  FGSheet_SetWarning(&sheet_, 999);  // not a warning: ignored
  EXPECT_TRUE(FGSheet_HasWarning(&sheet_, kFgsWarnDetail));
  EXPECT_FALSE(FGSheet_HasWarning(&sheet_, kFgsWarnStandard));
  Fields({FGS_FGS_PAGE});
  Build();
  EXPECT_FALSE(FGSheet_HasWarning(&sheet_, kFgsWarnDetail));
}

}  // namespace
