// The layout's geometric rules over random pedigrees, in every tree type, layout and connection
// style, with fixed and with varying box sizes: each box lies between its upper and lower
// parent, no two boxes of a column overlap, columns start where the layout puts them, and the
// document holds every box.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "app/trees/ancestor/anc_build.h"
#include "app/trees/ancestor/anc_layout.h"
#include "app/trees/ancestor/tests/support/anc_fixture.h"

namespace {

// One parameter set of the suite. The test body copies these fields into the chart settings before
// each build, except that variable also selects how the measuring double sizes boxes.
struct Config {
  const char* name;
  std::uint32_t type;
  std::uint32_t layout;
  std::uint32_t connections;  // 0 detached, 1 overlap, 2 fishtail
  bool variable;              // boxes of varying sizes
  bool empty_branches;
  bool labels;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name instead of the
// struct's raw bytes.
void PrintTo(const Config& c, std::ostream* os) { *os << c.name; }

// Perfect, Collapsed and Squished each run with all three connection styles, in fixed and in
// varying sizes. The Fit to page rows use fixed sizes only. The names become test names, so they
// must stay unique and hold only letters, digits and underscores.
const Config kConfigs[] = {
    {"fit_detached", kAncFitToPage, 0, 0, false, false, false},
    {"fit_overlap", kAncFitToPage, 0, 1, false, false, true},
    {"fit_fishtail", kAncFitToPage, 0, 2, false, true, false},
    {"perfect_detached", kAncCustom, kAncPerfect, 0, false, false, true},
    {"perfect_overlap", kAncCustom, kAncPerfect, 1, false, false, false},
    {"perfect_fishtail", kAncCustom, kAncPerfect, 2, false, false, false},
    {"perfect_detached_var", kAncCustom, kAncPerfect, 0, true, false, false},
    {"perfect_overlap_var", kAncCustom, kAncPerfect, 1, true, false, false},
    {"perfect_fishtail_var", kAncCustom, kAncPerfect, 2, true, false, true},
    {"collapsed_detached", kAncCustom, kAncCollapsed, 0, false, false, false},
    {"collapsed_overlap", kAncCustom, kAncCollapsed, 1, false, false, false},
    {"collapsed_fishtail", kAncCustom, kAncCollapsed, 2, false, false, false},
    {"collapsed_detached_var", kAncCustom, kAncCollapsed, 0, true, false, false},
    {"collapsed_overlap_var", kAncCustom, kAncCollapsed, 1, true, false, true},
    {"collapsed_fishtail_var", kAncCustom, kAncCollapsed, 2, true, false, false},
    {"squished_detached", kAncCustom, kAncSquishedLayout, 0, false, false, false},
    {"squished_overlap", kAncCustom, kAncSquishedLayout, 1, false, false, false},
    {"squished_fishtail", kAncCustom, kAncSquishedLayout, 2, false, false, false},
    {"squished_detached_var", kAncCustom, kAncSquishedLayout, 0, true, false, false},
    {"squished_overlap_var", kAncCustom, kAncSquishedLayout, 1, true, false, false},
    {"squished_fishtail_var", kAncCustom, kAncSquishedLayout, 2, true, false, true},
    {"empty_branches_var", kAncCustom, kAncSquishedLayout, 0, true, true, false},
};

class GeometryTest : public AncTest, public ::testing::WithParamInterface<Config> {};

TEST_P(GeometryTest, RandomPedigreesKeepTheLayoutRules) {
  const Config& c = GetParam();
  // The constant seed makes a failing trial repeatable.
  std::mt19937 rng(20240501);
  for (int trial = 0; trial < 12; ++trial) {
    SCOPED_TRACE(trial);
    // Depths cycle through 3 to 7: trial 4 gives 7, trial 5 is back at 3.
    const int generations = 3 + trial % 5;
    const std::uint32_t root = RandomPedigree(rng, generations, 80, 20, 10);
    Set(0xF000, c.type);
    Set(0x6800, c.layout);
    Set(0xE800, c.connections);
    Set(0x7000, std::uint32_t(generations));
    Set(0x4B000, c.variable ? 1 : 0);
    Set(0x8800, c.empty_branches ? 1 : 0);
    Set(0x7800, c.labels ? 1 : 0);
    // Depth repeats every five trials and this every two, so the first ten trials pair each depth
    // with both values.
    Set(0x23000, trial % 2);  // duplicates shown in every other trial
    // Drawn for fixed sizes too, so that the random sequence is used up alike in every
    // configuration.
    const std::uint32_t seed = rng();
    boxes_.measure = [&, seed](const AncBoxRequest& r) {
      if (!c.variable) return AncBoxSize{2400, 1200, {0, 0, 0}};
      // Hashing the individual, with unsigned wraparound, gives a person the same size however
      // often the box is measured within a trial.
      const std::uint32_t h = (r.individual * 2654435761u) ^ seed;
      // Widths run from 1500 to 2999 and heights from 700 to 2499. The shift takes the height from
      // other bits than the width.
      return AncBoxSize{
          std::int32_t(1500 + h % 1500), std::int32_t(700 + (h >> 12) % 1800), {0, 0, 0}};
    };
    // Row 1 is reused by every trial; clearing the flag makes the build load the settings just
    // written.
    Row(1)->flags &= std::uint16_t(~kAncRowLoaded);
    EXPECT_EQ(Build(root), 0);
    const AncLayoutRow* row = Row(1);
    // A failed layout ends the whole test here, before its geometry is checked.
    ASSERT_FALSE(view_.layout_failed) << "the layout failed";
    ASSERT_FALSE(view_.column_overflow);
    EXPECT_EQ(CheckGeometry(row), "");
    // Only Fit to page promises a single page; a Custom chart may run over several.
    if (c.type == kAncFitToPage) {
      EXPECT_EQ(view_.pages_across, 1);
      EXPECT_EQ(view_.pages_down, 1);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, GeometryTest, ::testing::ValuesIn(kConfigs),
                         [](const ::testing::TestParamInfo<Config>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
