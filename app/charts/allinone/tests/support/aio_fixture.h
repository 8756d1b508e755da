// What the all-in-one tests share: an open family file with small families built by name, the
// chart built from a settings set the test fills, rows written out as text, the graph's link and
// row invariants, random families, and chart boxes of fixed sizes that record their drawing.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/charts/allinone/allinone_chart.h"
#include "app/charts/allinone/allinone_layout.h"
#include "app/trees/pedigree/tests/support/pedigree_fixture.h"

// The chart's options as the view stores them.
struct AioOptions {
  bool all = true;
  std::uint32_t ancestors = 99;
  std::uint32_t descendants = 99;
  bool unrelated = false;
  bool solitary = false;
  bool steps = true;
  bool siblingOrder = false;
};

struct ChartDeleter {
  void operator()(AllInOneChart* chart) const { AllInOneChart_Delete(&chart); }
};
using ChartPtr = std::unique_ptr<AllInOneChart, ChartDeleter>;

// Boxes of a fixed size by individual (wider for every third one); drawing notes each box.
class FixedBoxes : public AllInOneBoxes {
 public:
  SIZE Measure(const ChartElem& node, std::uint32_t duplicate) override;
  void Draw(DrawCtx* ctx, const ChartElem& node, std::uint32_t duplicate,
            const AioBoxLook& look) override;
  std::vector<std::pair<std::int32_t, AioBoxLook>> drawn;
};

class AllInOneTest : public PedigreeTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A person known by its name in the dumps.
  std::uint32_t Named(const std::string& name, int sex = kSexMale);
  std::uint32_t Id(const std::string& name) const { return ids_.at(name); }
  StyleSet Settings(const AioOptions& options);
  ChartPtr Build(std::uint32_t root, const AioOptions& options, bool nested = false);
  ChartPtr Count(std::uint32_t root);

  // Each visible or built tree's rows, first to last: boxes by name (with "#n" for a duplicate
  // number), "()" for an empty parent node, "|" for a connector.
  std::vector<std::string> Rows(AllInOneChart* chart, std::uint32_t tree = 1) const;
  // Every tree of the chart, rows joined by " / ", trees by " // ".
  std::string Dump(AllInOneChart* chart) const;
  // The counterpart rule of every link, the rows' lists and counts, and the chart's totals.
  void ExpectSound(AllInOneChart* chart) const;
  // Random families of about `people` individuals, some marrying twice or within the family.
  std::uint32_t RandomFamilies(std::mt19937& random, int people);

  std::map<std::string, std::uint32_t> ids_;
  std::map<std::uint32_t, std::string> names_;
};

// Every node of the chart's tree, rows from the first.
std::vector<ChartElem*> Nodes(ChartTree* tree);
