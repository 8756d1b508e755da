// The label stock table: lookups and conversions as tables, every row's layout kept within its
// page, and the rows checked against the label templates of Debian's glabels-data, read by an
// independent reader in Python.
#include "app/views/print/label_stock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/win/child_process.h"
#include "platform/win/tests/support/removed_after.h"

namespace {

// Goes from stock number to row to name, so a failed lookup shows up as the first row's name,
// 4010.
std::string NameOf(std::uint32_t stock) { return LabelStock_Entry(LabelStock_Find(stock)).name; }

// Stock numbers 0, 101 and 9999 have no row and give row 0, the same as stock 100. Stocks 467 and
// 800 do have rows, but with empty names, so an empty name does not mean a failed lookup.
TEST(LabelStockTest, FindFallsBackToTheFirstRow) {
  const struct {
    std::uint32_t stock;
    const char* name;
  } cases[] = {
      {470, "5260"},
      {100, "4010"},
      {425, "5160"},
      {547, "5391"},
      {605, "L7160"},
      {740, "R-4013"},
      {0, "4010"},
      {9999, "4010"},
      {101, "4010"},
      {467, ""},
      {800, ""},
      // Only the low 16 bits name the stock.
      {0x10000 + 470, "5260"},
  };
  for (const auto& c : cases) EXPECT_EQ(NameOf(c.stock), c.name) << c.stock;
  EXPECT_EQ(LabelStock_Find(800), LabelStock_Count() - 1);
  // The default stock is 470, not the row that unknown numbers fall back to.
  EXPECT_EQ(LabelStock_Find(kLabelStockDefault), LabelStock_Find(470));
}

// Strictly growing numbers rule out duplicates, so finding a row's number must lead back to that
// same row.
TEST(LabelStockTest, NumbersAreUniqueAndGrowWithTheRow) {
  ASSERT_EQ(LabelStock_Count(), 138);
  std::set<std::string> names;
  int unnamed = 0;
  for (std::uint16_t n = 0; n < LabelStock_Count(); ++n) {
    const LabelStock& row = LabelStock_Entry(n);
    if (n > 0) {
      EXPECT_GT(row.stockNumber, LabelStock_Entry(n - 1).stockNumber) << n;
    }
    EXPECT_EQ(LabelStock_Find(row.stockNumber), n);
    EXPECT_GE(row.description, kLabelStockFirstText);
    EXPECT_LE(row.description, kLabelStockLastText);
    // The name must leave room for its terminator inside the fixed array, since it is read as a C
    // string.
    EXPECT_LT(std::strlen(row.name), sizeof row.name);
    // Unnamed rows share the empty string, so they are counted here instead of being put through
    // the uniqueness check.
    if (row.name[0] == 0) {
      ++unnamed;
    } else {
      EXPECT_TRUE(names.insert(row.name).second) << row.name;
    }
  }
  EXPECT_EQ(unnamed, 11);
  // A row number the table lacks reads row 0 rather than past the table.
  EXPECT_STREQ(LabelStock_Entry(LabelStock_Count()).name, "4010");
  EXPECT_STREQ(LabelStock_Entry(0xFFFF).name, "4010");
}

// Rows the program has always carried, as the settings of existing files expect them.
TEST(LabelStockTest, FixedRowsKeepTheirGeometry) {
  // Lengths are in thousandths of an inch: 8500 by 11000 is a Letter page and 8268 by 11693 is A4.
  // Pairs hold the horizontal measure first, and insets run left, top, right, bottom.
  struct Row {
    const char* name;
    std::int32_t page[2], label[2];
    int across, down;
    std::int32_t top, left, pitch[2], insets[4], corners[2];
    std::uint16_t stock;
  };
  const Row rows[] = {
      {"4010",
       {3500, 12000},
       {3500, 938},
       1,
       12,
       31,
       0,
       {3500, 1000},
       {80, 80, 80, 80},
       {250, 250},
       100},
      {"4016",
       {11500, 12000},
       {2800, 438},
       4,
       24,
       31,
       0,
       {2900, 500},
       {120, 0, 120, 0},
       {250, 250},
       125},
      {"5160",
       {8500, 11000},
       {2625, 1000},
       3,
       10,
       500,
       188,
       {2750, 1000},
       {80, 80, 80, 80},
       {250, 250},
       425},
      {"5165",
       {8500, 11000},
       {8500, 11000},
       1,
       1,
       0,
       0,
       {8500, 11000},
       {80, 80, 80, 80},
       {0, 0},
       450},
      {"5293",
       {8500, 11000},
       {1625, 1625},
       4,
       6,
       500,
       438,
       {2000, 1667},
       {242, 242, 242, 242},
       {1625, 1625},
       500},
      {"5391",
       {8500, 11000},
       {3500, 2167},
       2,
       4,
       1167,
       750,
       {3500, 2167},
       {250, 250, 250, 250},
       {0, 0},
       547},
      {"5260",
       {8500, 11000},
       {2625, 1000},
       3,
       10,
       500,
       188,
       {2750, 1000},
       {80, 80, 80, 80},
       {250, 250},
       470},
      {"L7160",
       {8268, 11693},
       {2500, 1500},
       3,
       7,
       625,
       283,
       {2600, 1500},
       {80, 80, 80, 80},
       {250, 250},
       605},
      {"L7630",
       {8268, 11693},
       {2500, 2500},
       3,
       4,
       609,
       207,
       {2677, 2677},
       {370, 370, 370, 370},
       {2500, 2500},
       685},
      {"R-4013",
       {4250, 12000},
       {3500, 938},
       1,
       12,
       31,
       375,
       {3500, 1000},
       {80, 80, 80, 80},
       {250, 250},
       740},
  };
  for (const Row& want : rows) {
    // Rows are found by stock number rather than by position, so adding a row elsewhere in the
    // table does not disturb these expectations.
    LabelStock s{};
    LabelStock_Get(LabelStock_Find(want.stock), &s);
    SCOPED_TRACE(want.name);
    EXPECT_STREQ(s.name, want.name);
    EXPECT_EQ(s.stockNumber, want.stock);
    EXPECT_EQ(s.pageWidth, want.page[0]);
    EXPECT_EQ(s.pageHeight, want.page[1]);
    EXPECT_EQ(s.labelWidth, want.label[0]);
    EXPECT_EQ(s.labelHeight, want.label[1]);
    EXPECT_EQ(s.across, want.across);
    EXPECT_EQ(s.down, want.down);
    EXPECT_EQ(s.top, want.top);
    EXPECT_EQ(s.left, want.left);
    EXPECT_EQ(s.pitchX, want.pitch[0]);
    EXPECT_EQ(s.pitchY, want.pitch[1]);
    const std::int32_t insets[] = {s.insetLeft, s.insetTop, s.insetRight, s.insetBottom};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(insets[i], want.insets[i]) << i;
    EXPECT_EQ(s.cornerWidth, want.corners[0]);
    EXPECT_EQ(s.cornerHeight, want.corners[1]);
  }
}

// The units are 2400 to the inch, so each thousandth becomes 2.4 units: a label 2625 wide becomes
// 6300. The conversion works in place on the caller's copy, and the label counts, stock number and
// description pass through unchanged.
TEST(LabelStockTest, ToUnitsTruncatesEveryLength) {
  LabelStock s{};
  LabelStock_Get(LabelStock_Find(425), &s);
  LabelStock_ToUnits(&s);
  EXPECT_EQ(s.labelWidth, 6300);
  EXPECT_EQ(s.labelHeight, 2400);
  EXPECT_EQ(s.top, 1200);
  EXPECT_EQ(s.left, 451);  // 188 x 2.4 = 451.2
  EXPECT_EQ(s.pitchX, 6600);
  EXPECT_EQ(s.pitchY, 2400);
  EXPECT_EQ(s.pageWidth, 20400);
  EXPECT_EQ(s.pageHeight, 26400);
  EXPECT_EQ(s.insetLeft, 192);
  EXPECT_EQ(s.cornerWidth, 600);
  EXPECT_EQ(s.across, 3);
  EXPECT_EQ(s.down, 10);
  EXPECT_EQ(s.stockNumber, 425);
  EXPECT_EQ(s.description, LabelStock_Entry(LabelStock_Find(425)).description);
  // 31 x 2.4 = 74.4 and 1667 x 2.4 = 4000.8 are cut, not rounded.
  LabelStock_Get(LabelStock_Find(100), &s);
  LabelStock_ToUnits(&s);
  EXPECT_EQ(s.top, 74);
  // A fresh copy replaces the converted one. Converting the same copy twice would scale its
  // lengths by 2.4 again.
  LabelStock_Get(LabelStock_Find(500), &s);
  LabelStock_ToUnits(&s);
  EXPECT_EQ(s.pitchY, 4000);
}

// Every label of every row lies on its page, its text area inside the label, and the paper the
// print settings pick follows the row's family.
TEST(LabelStockTest, EveryRowLaysItsLabelsOutOnItsPage) {
  for (std::uint16_t n = 0; n < LabelStock_Count(); ++n) {
    const LabelStock& s = LabelStock_Entry(n);
    SCOPED_TRACE(std::to_string(s.stockNumber) + " " + s.name);
    EXPECT_GE(s.across, 1);
    EXPECT_GE(s.down, 1);
    EXPECT_GE(s.top, 0);
    EXPECT_GE(s.left, 0);
    // Labels may touch; the templates' millimetres round a pitch to two thousandths below.
    EXPECT_GE(s.pitchX, s.labelWidth - 2);
    EXPECT_GE(s.pitchY, s.labelHeight - 2);
    // The far edge of the last label is the margin, plus one pitch for each label before it, plus
    // the label itself. For stock 425 across the page that is 188 + 2 x 2750 + 2625 = 8313, within
    // 8500. The next check does the same down the page: 500 + 9 x 1000 + 1000 = 10500, within
    // 11000.
    EXPECT_LE(s.left + (s.across - 1) * s.pitchX + s.labelWidth, s.pageWidth);
    EXPECT_LE(s.top + (s.down - 1) * s.pitchY + s.labelHeight, s.pageHeight);
    // Opposite insets together must leave some width and height, or there would be no area for
    // text.
    EXPECT_GT(s.labelWidth - s.insetLeft - s.insetRight, 0);
    EXPECT_GT(s.labelHeight - s.insetTop - s.insetBottom, 0);
    EXPECT_LE(s.cornerWidth, s.labelWidth);
    EXPECT_LE(s.cornerHeight, s.labelHeight);
    // The first character of the name tells the family. The expected answers are Windows paper
    // codes: 9 is A4 and 1 is Letter, which also covers the unnamed rows. For the remaining names
    // 0 stands for no standard sheet.
    const char first = s.name[0];
    if (first == 'L') {
      EXPECT_EQ(LabelStock_Paper(s), 9);
    } else if (first == '5' || first == 0) {
      EXPECT_EQ(LabelStock_Paper(s), 1);
    } else {
      EXPECT_EQ(LabelStock_Paper(s), 0);  // continuous forms
    }
  }
}

// The rows are written to a text file, the Python script compares them with the templates, and its
// answer is read back from a second file. That answer starts with the word compared and a count,
// followed by any failures.
TEST(LabelStockTest, RowsAgreeWithTheLabelTemplates) {
  const std::filesystem::path templates = "/usr/share/libglabels-3.0/templates/paper-sizes.xml";
  ASSERT_TRUE(std::filesystem::exists(templates)) << "glabels-data is in tools/packages.txt";
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  const RemovedAfter in_file((folder / "label_stock_rows.txt").string());
  const RemovedAfter out_file((folder / "label_stock_failures.txt").string());
  const std::string &in = in_file.path(), &out = out_file.path();
  {
    // The inner block closes the stream, so the rows are fully written before the script opens the
    // file.
    std::ofstream dump(in);
    for (std::uint16_t n = 0; n < LabelStock_Count(); ++n) {
      const LabelStock& s = LabelStock_Entry(n);
      // Fields are separated by spaces, so an empty name would shift the fields after it.
      if (s.name[0] == 0) continue;
      // The order of these twelve fields is shared with the script and has to change in both
      // places together. Insets and corners are not written, so they are not compared with the
      // templates.
      dump << s.name << ' ' << s.stockNumber << ' ' << s.pageWidth << ' ' << s.pageHeight << ' '
           << s.labelWidth << ' ' << s.labelHeight << ' ' << s.across << ' ' << s.down << ' '
           << s.top << ' ' << s.left << ' ' << s.pitchX << ' ' << s.pitchY << '\n';
    }
  }
  const std::string script = std::string(GVX_SOURCE_DIR) + "/app/views/tests/label_stock_oracle.py";
  // The program path is given twice because the argument list carries its own first argument. A
  // non-zero exit ends the test before the answer is read.
  ASSERT_EQ(run_program_and_wait("/usr/bin/python3", {"/usr/bin/python3", script, in, out}, 60000),
            0);
  std::ifstream answer(out);
  std::string word;
  int compared = 0;
  answer >> word >> compared;
  EXPECT_EQ(word, "compared");
  // The sheets the templates describe: the US and A4 address, shipping, badge, round and card
  // stocks, and three of the rows the program carries with its own measures.
  EXPECT_GE(compared, 35);
  // Reading the count stops just before the line end, so an answer without failures leaves exactly
  // one newline. Anything more is failure text, which the comparison then prints.
  std::stringstream failures;
  failures << answer.rdbuf();
  EXPECT_EQ(failures.str(), "\n");
}

}  // namespace
