// The list reports' rows and cells over a small family: which members give rows in each kind,
// the birthday report's age bound, parentage over two parent families, the marriage order, the
// custom report's value cycles, and what bad settings do.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/records/field_text.h"
#include "app/records/keywords.h"
#include "app/reports/columns/tests/col_fixture.h"
#include "app/views/tests/support/dialog_script.h"
#include "app/views/window/view_kinds.h"

namespace {

// Builds the reports through the real view window and checks the text of their cells. A test
// stores facts in the fixture's file, writes style settings for one report kind, opens that kind
// with Show, and reads the finished table back through Rows as one string per cell. Facts and
// settings normally go in before Show, because the table is built from them at that moment; a
// setting changed later needs a rebuild message. Members are addressed by their fixed numbers in
// the file, such as 6 for Robert and 3 for Felix.
class ListRowsTest : public ColReportTest {};

TEST_F(ListRowsTest, BirthdaysListTheLivingUpToTheAgeBound) {
  const PackedDate today = DateSystem();
  const std::uint16_t year = DateGetYear(today), month = DateGetMonth(today),
                      day = DateGetDay(today);
  // Robert: born on this day 120 years ago, listed, no age (121 is beyond the bound). Sophie: a
  // day later, 119 at her next birthday. Henry: 121 years ago, not listed. Carl: only the year
  // is known, not listed. Felix: dead. Agnes: born thirty years ago on the first of January.
  Born(6, DateSet(year - 120, month, day, kDateExact));
  // The date is stepped instead of being built with day + 1, which would give day 32 at the end of
  // a 31-day month.
  PackedDate next = DateSet(year - 120, month, day, kDateExact);
  DateIncrementDate(&next);
  Born(7, next);
  Born(9, DateSet(year - 121, month, day, kDateExact));
  // Month and day are zero. At twenty years Carl is well inside the age bound, so only the
  // incomplete date can keep him out.
  Born(11, DateSet(year - 20, 0, 0, kDateExact));
  // Sixty years is also inside the bound, so Felix's death alone excludes him.
  Born(3, DateSet(year - 60, 3, 3, kDateExact));
  Died(3, DateSet(year - 5, 3, 3, kDateExact));
  Born(4, DateSet(year - 30, 1, 1, kDateExact));
  ColReportState* r = Show(kViewKindBirthdaysReport);
  ASSERT_NE(r, nullptr);
  Set(kViewKindBirthdaysReport, kStyleKeySortField, 1);
  Set(kViewKindBirthdaysReport, kStyleKeySortDirection, 1);
  // The report was already built when the sort settings changed, so the view has to build its
  // table again before the rows are read.
  SendMessage(State().view_window, kMsgViewRebuild, 0, 0);
  const auto rows = Rows(r);
  std::vector<std::string> got;
  // Column 0 is the name and column 2 the age; the equals sign keeps an empty age visible in the
  // comparison.
  for (const auto& row : rows) got.push_back(row[0] + "=" + row[2]);
  // The ages are those reached at the next birthday after today. If today is 10 June 2024, Sophie,
  // born 11 June 1904, turns 120 tomorrow, while Robert's next birthday is a year away and would
  // make him 121, so his cell is blank. Agnes, born 1 January 1994, turns 31 next January; a 1
  // January birth gives 31 on whatever day the test runs. The order is by name, since by birth
  // Robert would come first.
  const std::vector<std::string> want = {"Agnes Vale=31", "Robert Vale=", "Sophie Vale=120"};
  EXPECT_EQ(got, want);
}

TEST_F(ListRowsTest, ParentageListsEveryParentFamilyOnMatchingLines) {
  ColReportState* r = Show(kViewKindParentageReport);
  ASSERT_NE(r, nullptr);
  // Stays empty if no row carries her name, and the size check then stops the test before the
  // cells are indexed.
  std::vector<std::string> sophie;
  for (const auto& row : Rows(r)) {
    if (row[0] == "Sophie Vale") sophie = row;
  }
  ASSERT_GE(sophie.size(), 3u);
  EXPECT_EQ(sophie[1], "Vale, Felix\r\nBrandt, Maria\r\nWeber, Paul\r\nWeber, Ida");
  const std::string natural = FldValue_ParentageText(1, 1);
  const std::string adopted =
      FldValue_ParentageText(ParentLink_FatherRelation(kParentLinkAdopted), 1);
  // One relation for each parent, in the same order as the names, so that line n of this cell
  // belongs to line n of the parents cell.
  EXPECT_EQ(sophie[2], natural + "\r\n" + natural + "\r\n" + adopted + "\r\n" + adopted);
}

TEST_F(ListRowsTest, MarriagesComeInTheOrderChosen) {
  const struct {
    std::uint32_t family;
    std::uint16_t year;
  } dates[] = {{grandparents_, 1950}, {brandts_, 1955}, {adopters_, 1960},
               {aunts_, 1970},        {parents_, 1975}, {second_, 1990}};
  // The array runs from the earliest marriage to the latest, so the first case below expects this
  // same order and the second its exact reverse.
  for (const auto& d : dates) {
    Mrg_SetFactDate(file_, d.family, MRG_DATE_0, date_low(DateSet(d.year, 5, 1, kDateExact)), 0);
  }
  const struct {
    std::uint32_t sort_by, ascending;
    std::vector<std::string> couples;
  } cases[] = {
      {8,
       1,
       {"Vale, Gregor+Roth, Hanna", "Brandt, Otto+Keller, Lotte", "Weber, Paul+Weber, Ida",
        "Brandt, Ulrich+Vale, Agnes", "Vale, Felix+Brandt, Maria", "Vale, Felix+Stein, Clara"}},
      {8,
       0,
       {"Vale, Felix+Stein, Clara", "Vale, Felix+Brandt, Maria", "Brandt, Ulrich+Vale, Agnes",
        "Weber, Paul+Weber, Ida", "Brandt, Otto+Keller, Lotte", "Vale, Gregor+Roth, Hanna"}},
      // By the husbands' names, then the wives'.
      {1,
       1,
       {"Brandt, Otto+Keller, Lotte", "Brandt, Ulrich+Vale, Agnes", "Vale, Felix+Brandt, Maria",
        "Vale, Felix+Stein, Clara", "Vale, Gregor+Roth, Hanna", "Weber, Paul+Weber, Ida"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("sort by " + std::to_string(c.sort_by) + " ascending " +
                 std::to_string(c.ascending));
    // Both settings are stored before Show, so each case is built with its own order and needs no
    // rebuild message.
    Set(kViewKindMarriageReport, kStyleKeySortField, c.sort_by);
    Set(kViewKindMarriageReport, kStyleKeySortDirection, c.ascending);
    ColReportState* r = Show(kViewKindMarriageReport);
    ASSERT_NE(r, nullptr);
    std::vector<std::string> couples;
    for (const auto& row : Rows(r)) couples.push_back(row[0] + "+" + row[1]);
    EXPECT_EQ(couples, c.couples);
  }
}

TEST_F(ListRowsTest, CustomReportCyclesThroughEveryValueOfAnAllValuesColumn) {
  // Robert has two births; the birth date and place columns show every value, the death column
  // one: his second row shows value 2 of both parts, numbered, and no death.
  Born(6, DateSet(1901, 2, 3, kDateExact));
  // The last argument is the index of the value: 1 adds a second birth beside the one Born stored.
  // The places below use 0 and 1 in the same way, so Bergen pairs with 1901 and Oslo with 1902.
  Ind_SetFactDateEx(file_, 6, IND_DATE_0, date_low(DateSet(1902, 4, 5, kDateExact)), 0, 1);
  Ind_SetFactLineEx(file_, 6, IND_LINE_0, u"Bergen", 0);
  Ind_SetFactLineEx(file_, 6, IND_LINE_0, u"Oslo", 1);
  Died(6, DateSet(1980, 1, 1, kDateExact));
  // The second list runs parallel to the fields and marks the columns that show all their values,
  // here the birth date and the birth place.
  Columns(kViewKindCustomListReport, {IND_NAME, IND_DATE_0, IND_LINE_0, IND_DATE_1},
          {false, true, true, false});
  ColReportState* r = Show(kViewKindCustomListReport);
  ASSERT_NE(r, nullptr);
  std::vector<std::vector<std::string>> robert;
  // A continuation row has an empty name cell, so it belongs to the last named row above it. The
  // flag holds while those rows are Robert's and drops at the next name.
  bool after = false;
  for (const auto& row : Rows(r)) {
    if (row[0] == "Robert Vale")
      after = true, robert.push_back(row);
    else if (after && row[0].empty())
      robert.push_back(row);
    else
      after = false;
  }
  ASSERT_EQ(robert.size(), 2u);
  const char* date1 =
      Fact_Text(file_, 6, 0, 0, 0, IND_DATE_0, IND_DATE_0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(robert[0][1], std::string("1: ") + date1);
  EXPECT_EQ(robert[0][2], "1: Bergen");
  EXPECT_FALSE(robert[0][3].empty());
  EXPECT_EQ(robert[1][2], "2: Oslo");
  EXPECT_EQ(robert[1][1].rfind("2: ", 0), 0u) << robert[1][1];
  EXPECT_TRUE(robert[1][3].empty()) << "a single-value column is blank from the second cycle";
  // Everybody else has one row.
  EXPECT_EQ(Rows(r).size(), 16u + 1u);
}

TEST_F(ListRowsTest, CustomReportMarriageColumnsShowThePreferredMarriage) {
  // Felix married Maria in 1975 and Clara in 1990; Robert never married.
  Mrg_SetFactDate(file_, parents_, MRG_DATE_0, date_low(DateSet(1975, 5, 1, kDateExact)), 0);
  Mrg_SetFactDate(file_, second_, MRG_DATE_0, date_low(DateSet(1990, 6, 2, kDateExact)), 0);
  Born(3, DateSet(1950, 3, 3, kDateExact));
  Columns(kViewKindCustomListReport, {IND_NAME, MRG_DATE_0, IND_DATE_0});
  // Expected dates come from the same formatter as the cells, so the test does not depend on how
  // dates are written.
  const auto date_of = [&](std::uint32_t family) {
    return std::string(
        Fact_Text(file_, 0, family, 0, 0, MRG_DATE_0, MRG_DATE_0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
  };
  // Opens the report anew on each call, so a changed preferred marriage reaches the cells. An
  // unknown name gives an empty row, which the callers' size checks catch.
  const auto row_of = [&](const std::string& name) {
    ColReportState* r = Show(kViewKindCustomListReport);
    for (const auto& row : Rows(r)) {
      if (row[0] == name) return row;
    }
    return std::vector<std::string>{};
  };
  const std::string born =
      Fact_Text(file_, 3, 0, 0, 0, IND_DATE_0, IND_DATE_0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  const struct {
    std::uint32_t preferred;
    std::uint32_t family;
  } cases[] = {{1, parents_}, {2, second_}};
  for (const auto& c : cases) {
    SCOPED_TRACE("preferred marriage " + std::to_string(c.preferred));
    // The number counts Felix's marriages from 1: 1 selects the 1975 one with Maria, 2 the 1990
    // one with Clara.
    Ind_SetNumber(file_, 3, IND_PREF_MRG, c.preferred);
    const auto felix = row_of("Felix Vale");
    ASSERT_EQ(felix.size(), 3u);
    EXPECT_EQ(felix[1], date_of(c.family));
    EXPECT_FALSE(felix[1].empty());
    // The birth column must not move with the choice of marriage.
    EXPECT_EQ(felix[2], born);
  }
  const auto robert = row_of("Robert Vale");
  ASSERT_EQ(robert.size(), 3u);
  EXPECT_TRUE(robert[1].empty()) << robert[1];
}

TEST_F(ListRowsTest, AnUnknownFieldShowsEmptyCellsAndBadWidthsStayOnThePage) {
  Columns(kViewKindCustomListReport, {IND_NAME, 0xFFF0, IND_DATE_0});
  // Without manual widths the values below would not be the ones put to the test.
  Set(kViewKindCustomListReport, kStyleKeyManualWidths, 1);
  // Width and spacing keys are offset by the column's number counted from 1. Not-a-number is the
  // awkward value, because every ordered comparison with it is false and a simple range check can
  // let it through.
  SetFloat(kViewKindCustomListReport, kStyleKeyColumnWidth + 1,
           std::numeric_limits<float>::quiet_NaN());
  SetFloat(kViewKindCustomListReport, kStyleKeyColumnWidth + 2, -3.0f);
  SetFloat(kViewKindCustomListReport, kStyleKeyColumnWidth + 3, 1e30f);
  SetFloat(kViewKindCustomListReport, kStyleKeyColumnSpacing + 1,
           std::numeric_limits<float>::infinity());
  SetFloat(kViewKindCustomListReport, kStyleKeyColumnSpacing + 2, 1e9f);
  ColReportState* r = Show(kViewKindCustomListReport);
  ASSERT_NE(r, nullptr);
  ASSERT_NE(r->table, nullptr);
  ReportTable* t = r->table;
  EXPECT_EQ(t->pagesBuilt, 1u);
  const std::int32_t page = static_cast<std::int32_t>(r->head.bodyWidth);
  // Whatever was stored, each width and gap must end between zero and the width of the page body.
  for (std::uint16_t c = 0; c < t->columnCount; ++c) {
    SCOPED_TRACE(c);
    EXPECT_GE(t->columns[c].width, 0);
    EXPECT_LE(t->columns[c].width, page);
    EXPECT_GE(t->columns[c].spaceAfter, 0);
    EXPECT_LE(t->columns[c].spaceAfter, page);
  }
  const auto rows = Rows(r);
  ASSERT_EQ(rows.size(), 16u);
  for (const auto& row : rows) EXPECT_EQ(row[1], "") << row[0];
  // The view still draws its pages.
  InvalidateRect(State().view_window, nullptr, TRUE);
  // Makes the window paint at once, so the drawing runs inside the test and not at some later
  // message.
  UpdateWindow(State().view_window);
}

// A cell that cannot be shown whole in the width the user set: the medical report says so with
// the too-big notice; the custom report, whose widths are the user's own, shows its rows quietly.
TEST_F(ListRowsTest, ACutCellShowsTheTooBigNoticeExceptInTheCustomReport) {
  std::u16string notes;
  // 400 times six characters gives 2400, far more than the narrow column set below can show.
  for (int i = 0; i < 400; ++i) notes += u"cough ";
  Ind_SetFactLine(file_, 9, IND_MEDICAL, notes.c_str());
  for (int kind : {kViewKindMedicalReport, kViewKindCustomListReport}) {
    SCOPED_TRACE(kind);
    Columns(kind, {IND_NAME, IND_MEDICAL});
    Set(kind, kStyleKeyManualWidths, 1);
    SetFloat(kind, kStyleKeyColumnWidth + 1, 1.5f);
    SetFloat(kind, kStyleKeyColumnWidth + 2, 0.4f);
    std::vector<std::string> seen;
    {
      // The script has to exist before Show, since the notice comes up while the report is being
      // built. Its first step records the title and posts the OK command, so the handler returns
      // before the dialog closes.
      DialogScript user({[&] {
                           char title[128] = {};
                           GetWindowText(GetActiveWindow(), title, sizeof title);
                           seen.emplace_back(title);
                           PostMessage(GetActiveWindow(), WM_COMMAND, 101, 0);  // its OK
                         },
                         DialogScript::Nothing});
      ColReportState* r = Show(kind);
      ASSERT_NE(r, nullptr);
      ASSERT_NE(r->table, nullptr);
      EXPECT_EQ(r->table->pagesBuilt, 1u);
    }
    if (kind == kViewKindMedicalReport) {
      EXPECT_EQ(seen, std::vector<std::string>{"Report Truncated"});
    } else {
      // No dialog came up, so the script's first step never ran.
      EXPECT_TRUE(seen.empty());
    }
  }
}

TEST_F(ListRowsTest, ShrinkLevelsStepNamesAndDatesShorter) {
  StoredName name;
  Name_Parse(&name, "Robert Alexander Maximilian Vale");
  Ind_SetName(file_, 6, IND_NAME, name.bytes);
  Born(6, DateSet(1901, 2, 3, kDateExact));
  Columns(kViewKindCustomListReport, {IND_NAME, IND_DATE_0});
  ColReportState* r = Show(kViewKindCustomListReport);
  ASSERT_NE(r, nullptr);
  ReportTable* t = r->table;
  ReportRow row{};
  // A zeroed row stands before the first one, so the walk starts with NextRow. It stops at member
  // 6 or past the end, and the check after it tells the two apart.
  for (t->cb.NextRow(t, &row); t->cb.IsRow(t, &row) && row.value[0] != 6; t->cb.NextRow(t, &row)) {
  }
  ASSERT_EQ(row.value[0], 6u);
  std::vector<char> text(kColRowText + 1);
  // CellText counts columns from 1: 1 is the name, 2 the birth date.
  for (std::uint16_t column : {1, 2}) {
    SCOPED_TRACE(column);
    std::vector<std::string> levels;
    for (int shrink = 0; shrink <= 4; ++shrink) {
      ColReport_CellText(r, row, column, shrink, text.data());
      levels.emplace_back(text.data());
    }
    EXPECT_FALSE(levels[0].empty());
    for (std::size_t i = 1; i < levels.size(); ++i) {
      // Neighbouring levels may give the same text, but none may be longer than the one before;
      // only the last must be strictly shorter than the full text of level 0.
      EXPECT_LE(levels[i].size(), levels[i - 1].size()) << levels[i - 1] << " -> " << levels[i];
    }
    EXPECT_LT(levels.back().size(), levels[0].size()) << levels[0] << " -> " << levels.back();
  }
}

TEST_F(ListRowsTest, EachKindListsTheMembersItsRuleAsksFor) {
  // The only medical note in this test, hence the single row expected of the medical report.
  Ind_SetFactLine(file_, 9, IND_MEDICAL, u"Asthma");
  // Kinds that list people expect all 16 members, and the two marriage kinds one row for each of
  // the six couples, dated or not. No fact here has a second value, so the alternate facts report
  // opens with no rows.
  const struct {
    int kind;
    std::size_t rows;
  } cases[] = {
      {kViewKindCustomListReport, 16},
      {kViewKindParentageReport, 16},
      {kViewKindMedicalReport, 1},
      {kViewKindMarriageReport, 6},
      {kViewKindIndividualOrdinancesReport, 16},
      {kViewKindMarriageSealingsReport, 6},
      {kViewKindAlternateFactsReport, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    ColReportState* r = Show(c.kind);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->reportKind, c.kind);
    EXPECT_EQ(Rows(r).size(), c.rows);
  }
}

}  // namespace
