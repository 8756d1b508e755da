// The comparison of two individuals apart from its windows: the rows a pair gets and their
// order, where each choice starts, the texts shown, and the choice lists handed to the merge;
// and the text window of long values.
#include "app/exchange/merge/compare_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/exchange/merge/compare_dialogs.h"
#include "app/exchange/merge/compare_text.h"
#include "app/exchange/merge/tests/record_merge_fixture.h"
#include "app/records/fact_display.h"
#include "app/records/fact_labels.h"
#include "app/records/fact_map.h"
#include "app/records/fact_types.h"
#include "app/records/ind_fields.h"
#include "app/records/marriage.h"
#include "wrapper/string_res.h"

namespace {

PackedDate Year(int year) { return DateSet(std::uint16_t(year), 0, 0, kDateExact); }

TEST(CompareTextWindowTest, LongValuesAreCutAroundTheOffset) {
  std::string long_text;
  for (int i = 0; i < 200; ++i) long_text += char('a' + i % 26);
  struct Case {
    const char* what;
    std::string text;
    std::uint32_t offset;
    std::string shown;
  };
  const Case cases[] = {
      {"short whole", "Salem, Essex", 9, "Salem, Essex"},
      {"exactly 120 whole", std::string(120, 'x'), 100, std::string(120, 'x')},
      {"start of a long text", long_text, 0, long_text.substr(0, 117) + " ..."},
      // The offset is held 100 from the end: the window starts at 80 and reaches the end.
      {"near the end", long_text, 150, "... " + long_text.substr(84)},
      {"middle", long_text, 60, "... " + long_text.substr(44, 113) + " ..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(MergeDlg_TextWindow(c.text, c.offset), c.shown);
  }
}

class CompareRowsTest : public MergeRunTest {
 protected:
  struct Shape {
    int kind;
    std::uint32_t code;
    int choice;
    bool operator==(const Shape&) const = default;
  };
  std::vector<Shape> Shapes(const MergeRowSet& set) {
    std::vector<Shape> out;
    for (const MergeRow& row : set.rows) out.push_back({row.kind, row.code, row.choice});
    return out;
  }
};

TEST_F(CompareRowsTest, APairWithoutDifferencesShowsOnlyTheHeadings) {
  const std::uint32_t a = Person("John Smith", kSexMale, 1850);
  const std::uint32_t b = Person("John Smith", kSexMale, 1850);
  const MergeRowSet set = MergeDlg_BuildRows(file_, b, a);
  const std::vector<Shape> expected = {{kRowInfo, IND_NAME, 1},
                                       {kRowInfo, IND_DATE_0, 1},
                                       {kRowInfo, IND_SPOUSE, 1},
                                       {kRowParent, 0, 0},
                                       {kRowParent, 0, 0}};
  EXPECT_EQ(Shapes(set), expected);
  // The merge takes the two headings, name and birth, as values to keep.
  const std::vector<FactPair> choices = MergeDlg_IndChoices(set.rows);
  ASSERT_EQ(choices.size(), 3u);
  EXPECT_EQ(choices[0].code, unsigned(IND_NAME));
  EXPECT_EQ(choices[1].code, unsigned(IND_DATE_0));
  EXPECT_EQ(choices[2].code, 0u);
  EXPECT_EQ(MergeDlg_RowText(file_, b, a, set.rows[0], 0),
            MergeDlg_RowText(file_, b, a, set.rows[0], 1));
}

TEST_F(CompareRowsTest, DifferencesMarriagesAndParentsComeInTheirOrder) {
  const std::uint32_t a = Person("John Smith", kSexMale, 1850);
  const std::uint32_t b = Person("John Smith", kSexMale, 1851);
  // Only b has a title: that choice starts on the left.
  Ind_SetTitle(file_, b, IND_TITLE, u"Dr.");
  const std::uint32_t wife = Person("Mary Brown", kSexFemale);
  const std::uint32_t mrg_a = Marry(a, wife);
  const std::uint32_t mrg_b = Marry(b, wife);
  Mrg_SetFactDate(file_, mrg_a, MRG_DATE_0, date_low(Year(1875)), 0);
  Mrg_SetFactDate(file_, mrg_b, MRG_DATE_0, date_low(Year(1876)), 0);
  const std::uint32_t second = Marry(a, Person("Ann Green", kSexFemale));
  const std::uint32_t father = Person("Tom Smith", kSexMale);
  const std::uint32_t parents = Marry(father, 0);
  Child(parents, b);

  const MergeRowSet set = MergeDlg_BuildRows(file_, b, a);
  std::vector<Shape> shapes = Shapes(set);
  // The choice rows of built-in fields sit between the name and the birth headings (their
  // order follows the labels); then spouse, parents, the other marriage, and the shared
  // spouse's marriage after a full-width line.
  ASSERT_GE(shapes.size(), 11u);
  EXPECT_EQ(shapes[0], (Shape{kRowInfo, IND_NAME, 1}));
  std::size_t n = 1;
  bool saw_birth = false, saw_title = false;
  for (; shapes[n].kind == kRowChoice; ++n) {
    if (shapes[n].code == IND_DATE_0) {
      saw_birth = true;
      EXPECT_EQ(shapes[n].choice, 1);
    }
    if (shapes[n].code == IND_TITLE) {
      saw_title = true;
      EXPECT_EQ(shapes[n].choice, 0);
    }
  }
  EXPECT_TRUE(saw_birth);
  EXPECT_TRUE(saw_title);
  const std::vector<Shape> rest(shapes.begin() + long(n), shapes.end());
  const std::vector<Shape> expected = {{kRowInfo, IND_DATE_0, 1},
                                       {kRowInfo, IND_SPOUSE, 1},
                                       {kRowParent, 0, 0},
                                       {kRowParent, 0, 0},
                                       {kRowInfo, kCodeOtherMarriage, 1},
                                       {kRowSeparator, kSeparatorFull, 0},
                                       {kRowMrgInfo, kCodeSharedSpouse, 1},
                                       {kRowMrgChoice, set.rows.back().code, 1}};
  EXPECT_EQ(rest, expected);
  // The marriage date of the marriages' kind.
  EXPECT_EQ(set.rows.back().code, Field_MrgFactVariant(file_, mrg_a, MRG_DATE_0));
  const MergeRow& father_row = set.rows[n + 2];
  EXPECT_EQ(father_row.left_record, parents);
  EXPECT_EQ(father_row.right_record, 0u);
  // Names are shown in the full name format, given names first.
  EXPECT_EQ(MergeDlg_RowText(file_, b, a, father_row, 0),
            std::string(Ind_FormatName(file_, father, 0, 1, 0, 0)));
  const MergeRow& other = set.rows[n + 4];
  EXPECT_EQ(other.left_record, 0u);
  EXPECT_EQ(other.right_record, second);
  EXPECT_EQ(MergeDlg_RowText(file_, b, a, other, 1),
            std::string(Ind_FormatName(file_, Mrg_GetSpouseOf(file_, a, second), 0, 1, 0, 0)));
  EXPECT_EQ(set.rows.back().left_record, mrg_b);
  EXPECT_EQ(set.rows.back().right_record, mrg_a);

  // Choosing the left marriage date names it in the marriages' choice list.
  std::vector<MergeRow> rows = set.rows;
  rows.back().choice = 0;
  std::size_t end = 0;
  const std::size_t block = rows.size() - 2;
  const std::vector<FactPair> mrg_choices = MergeDlg_MrgChoices(rows, block, &end);
  EXPECT_EQ(end, rows.size());
  ASSERT_EQ(mrg_choices.size(), 2u);
  EXPECT_EQ(mrg_choices[0].code, set.rows.back().code);
}

// A user-defined fact that one individual holds three times and the other once: each of its
// values that differs is an information row (both are kept), after the built-in fields' rows,
// in the order of its values, and the alternates' labels carry their number.
TEST_F(CompareRowsTest, UserDefinedFactValuesAreInformationRowsInTheirOrder) {
  const std::uint32_t a = Person("John Smith", kSexMale, 1850);
  const std::uint32_t b = Person("John Smith", kSexMale, 1850);
  const FACTNUM n = FactLabel_FindOrDefine(file_, kLabelListInd, "Hobby", 1);
  const FIELDCODE code = FactMap_FieldForFactNum(FactMap_Of(file_), n, 0);
  const FIELDCODE line = Field_FactPart(file_, code, kValueTextLine);
  const char16_t* hobbies[] = {u"Chess", u"Rowing", u"Bees"};
  for (std::uint32_t v = 0; v < 3; ++v) Ind_SetFactLineEx(file_, b, line, hobbies[v], v);
  Ind_SetFactLineEx(file_, a, line, u"Chess", 0);
  const MergeRowSet set = MergeDlg_BuildRows(file_, b, a);
  // The first values agree; the second and third are B's alone, after the parents' rows.
  std::vector<std::size_t> user;
  for (std::size_t i = 0; i < set.rows.size(); ++i) {
    if (set.rows[i].code == code) user.push_back(i);
  }
  ASSERT_EQ(user.size(), 2u);
  EXPECT_EQ(set.rows[user[0] - 1].kind, kRowParent);
  for (std::size_t k = 0; k < 2; ++k) {
    const MergeRow& row = set.rows[user[k]];
    SCOPED_TRACE(k);
    EXPECT_EQ(row.kind, kRowInfo);
    EXPECT_EQ(row.value_index, k + 1);
    EXPECT_NE(MergeDlg_RowText(file_, b, a, row, 0).find(k == 0 ? "Rowing" : "Bees"),
              std::string::npos);
    EXPECT_EQ(MergeDlg_RowText(file_, b, a, row, 1), String_Load(16295));  // "[empty]": A has none
    EXPECT_NE(MergeDlg_RowLabel(file_, row, true).find("(alt " + std::to_string(k + 1) + ")"),
              std::string::npos);
  }
  // Both are kept: the merge is handed each with its value index.
  const std::vector<FactPair> choices = MergeDlg_IndChoices(set.rows);
  std::vector<unsigned> kept;
  for (const FactPair& pair : choices) {
    if (pair.code == code) kept.push_back(pair.index);
  }
  EXPECT_EQ(kept, (std::vector<unsigned>{1, 2}));
}

TEST_F(CompareRowsTest, LabelsDropATrailingDateAndNumberAlternates) {
  MergeRow row;
  row.kind = kRowChoice;
  row.code = IND_DATE_0;
  const std::string label = MergeDlg_RowLabel(file_, row, true);
  EXPECT_FALSE(label.empty());
  EXPECT_EQ(label.find("date"), std::string::npos) << label;
  row.value_index = 2;
  EXPECT_NE(MergeDlg_RowLabel(file_, row, true).find("(alt 2):"), std::string::npos);
  MergeRow father;
  father.kind = kRowParent;
  EXPECT_EQ(MergeDlg_RowLabel(file_, father, true), "Parents:");
  father.sub = 1;
  EXPECT_EQ(MergeDlg_RowLabel(file_, father, true), "");
}

}  // namespace
