// What the fan tests share: an open family file with small families built by name, the fan
// charts built from a settings set the test fills, node tables written out as text, boxes of
// fixed sizes, and random families.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "app/charts/fans/fan_charts.h"
#include "app/charts/fans/fan_shape.h"
#include "app/trees/pedigree/tests/support/pedigree_fixture.h"

// The view kinds of the three fans.
constexpr int kAnc = 47;
constexpr int kDesc = 48;
constexpr int kHrg = 49;

using FanSettings = std::vector<std::pair<StyleKey, std::uint32_t>>;

struct FanChartDeleter {
  void operator()(FanChartBase* chart) const { delete chart; }
};
using FanChartPtr = std::unique_ptr<FanChartBase, FanChartDeleter>;

// Boxes of a size that depends on the individual: deeper for every third, broader for every
// other one. A box of a blank node takes the default size.
class FixedFanBoxes : public FanBoxMeasure {
 public:
  FanBoxSize Measure(const FanLayout& layout, int node, int ring) override;
  int depth = 1200;
  int breadth = 1800;
};

class FanTest : public PedigreeTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::uint32_t Named(const std::string& name, int sex = kSexMale);
  std::uint32_t Id(const std::string& name) const { return ids_.at(name); }
  StyleSet Settings(const FanSettings& values);
  // Kind 47, 48 or 49.
  FanChartPtr Run(int kind, std::uint32_t root, StyleSet set, int* result = nullptr);
  FanChartPtr Run(int kind, std::uint32_t root, const FanSettings& values) {
    return Run(kind, root, Settings(values));
  }

  // "R(F(FF FM) M)": a person, then in brackets the node its parents field names and, beside a
  // father, the mother. "#n" after a name is its duplicate number.
  std::string Ancestors(const FanLayout& layout, int n = 1) const;
  // "R{C3} +S1{C1} +S2{C2}": a person with the children hanging on its own node, then each
  // spouse node with the children hanging there; "?" for a blank node.
  std::string Descendants(const FanLayout& layout, int n = 1) const;
  std::string Name(const FanLayout& layout, int n) const;

  // R, son of F and M, married to S with their son C, and the settings of a "Condensed"
  // hourglass fan of two generations each way from R.
  StyleSet SmallHourglass();

  // Random families of about `people` individuals, grown down from a few founders and up
  // through parents for the first people: some marry twice, some have unknown parents, some
  // lines meet again.
  void RandomFamilies(std::mt19937& random, int people);

  std::map<std::string, std::uint32_t> ids_;
  std::map<std::uint32_t, std::string> names_;
  FanChartBase* current_ = nullptr;
};
