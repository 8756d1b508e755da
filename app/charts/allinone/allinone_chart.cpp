// The all-in-one chart: its trees, its build from the view's settings and its deletion.
#include "app/charts/allinone/allinone_chart.h"

#include <algorithm>

#include "app/names/style_access.h"
#include "app/records/field_codes.h"
#include "app/records/ind_record.h"
#include "wrapper/wait_box.h"

// Grows family trees inside one chart object and tears them down again. AllInOneChart_Build runs
// the work in an error frame: NewTree sets up a tree with its root row, then ChartTree_AddPerson
// fills it. The placed marks are shared by all the trees and decide who still needs one.
// AllInOne_CountGenerations drives the same build without a property set, then takes the highest
// generation count among the trees.
AllInOneChart::AllInOneChart(FamilyFile* file) : FanChartBase(file) {
  PagedArray_Init(&firstBoxes_, sizeof(ChartElem*));
}

AllInOneChart::~AllInOneChart() { PagedArray_Free(&firstBoxes_); }

ChartElem*& AllInOneChart::FirstBox(std::uint32_t individual) {
  return *static_cast<ChartElem**>(PagedArray_Slot(&firstBoxes_, individual));
}

ChartTree* AllInOneChart::NewTree(std::uint32_t individual, std::uint32_t family,
                                  std::uint32_t index) {
  auto* tree = new AllInOneTree(this, std::int32_t(individual), std::int32_t(family), index);
  PutTree(index, tree);
  // The tree object is itself the root box, appended to its own root row below, so the counts
  // start at one.
  tree->nodeCount = tree->boxCount = tree->distinctCount = 1;
  CountNode(true, true);
  tree->rootRow = new ChartRow;
  tree->rootRow->tree = tree;
  tree->rowCount = 1;
  Row_Append(tree->rootRow, tree);
  // Tree 0 is made for individual 0 and so claims no first-box slot.
  if (individual != 0) FirstBox(individual) = tree;
  return tree;
}

int AllInOneChart::Build(HWND window, std::uint32_t individual, StyleSet set) {
  return AllInOneChart_Build(this, window, individual, set);
}

namespace {

// A stored generation count outside 1-99 is taken as the nearest of them.
std::int32_t generations(std::uint32_t stored) {
  // Only the low 16 bits count: 0x10005 reads as 5, while 0x10000 reads as 0 and becomes 1.
  return std::clamp<std::int32_t>(std::int32_t(stored & 0xFFFF), 1, kChartMaxGenerations);
}

void read_settings(AllInOneChart* chart, StyleSet set) {
  FamilyFile* file = chart->File();
  auto key = [&](StyleKey k) { return Style_GetValue(file, set, 0, 0, k); };
  const bool all = key(kAioKeyAllGenerations) != 0;
  chart->ancestorLimit = all ? kChartMaxGenerations : generations(key(kAioKeyAncestors));
  // Descendant limits are held as negative generations: a stored 4 becomes -4.
  chart->descendantLimit = all ? -kChartMaxGenerations : -generations(key(kAioKeyDescendants));
  // This setting and the solitary one below take effect only together with all generations.
  chart->showUnrelated = all && key(kAioKeyUnrelated) != 0 ? 1 : 0;
  chart->showSolitary = all && key(kAioKeySolitary) != 0 ? 1 : 0;
  chart->showSteps = key(kAioKeyStepFamilies) != 0 ? 1 : 0;
  chart->siblingOrder = key(kAioKeySiblingOrder) != 0 ? 1 : 0;
}

void build(AllInOneChart* chart, std::uint32_t individual, StyleSet set) {
  FamilyFile* file = chart->File();
  chart->NewTree(0, 0, 0);
  ChartTree* first = chart->NewTree(individual, 0, 1);
  chart->MarkPlaced(individual);
  if (set != 0) {
    read_settings(chart, set);
  } else {
    chart->ancestorLimit = chart->descendantLimit = 0;
    // Unrelated trees are switched on so that the loop below also reaches individuals outside the
    // first tree.
    chart->showUnrelated = chart->showSteps = 1;
    chart->showSolitary = chart->siblingOrder = 0;
    chart->BeginCounting();
  }
  ChartTree_AddPerson(first, individual, 0, 0, 0, 0, first, false);
  if (chart->showUnrelated == 0) return;
  const std::uint32_t limit = Ind_Limit(file);
  for (std::uint32_t id = 1; id < limit && !chart->Refused(); ++id) {
    // Tested afresh for each id, so anyone marked as placed while an earlier tree grew gets no
    // second tree.
    if (chart->IsPlaced(id) || !Ind_IsLive(file, id)) continue;
    ChartTree* tree = chart->NewTree(id, 0, chart->TreeCount());
    chart->MarkPlaced(id);
    ChartTree_AddPerson(tree, id, 0, 0, 0, 0, tree, false);
  }
}

}  // namespace

int AllInOneChart_Build(AllInOneChart* chart, HWND window, std::uint32_t individual, StyleSet set) {
  (void)window;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] { build(chart, individual, set); });
  if (code != 0) {
    // Nothing half-built is left for a layout to find.
    chart->DeleteTrees();
    chart->SetStatus(kChartHardLimit);
    ErrorLongJmp(code);
  }
  return 1;
}

void AllInOneChart_Delete(AllInOneChart** chart) {
  if (*chart == nullptr) return;
  // Read before the delete, because the closing WaitBox_End still depends on it once the chart is
  // gone.
  const bool progress = (*chart)->ShowsProgress();
  if (progress) {
    WaitBox_Begin();
    WaitBox_SetLabel(int(kStringAioDeleting));
  }
  delete *chart;
  *chart = nullptr;
  if (progress) WaitBox_End();
}

std::uint32_t AllInOne_CountGenerations(FamilyFile* file) {
  const std::uint32_t limit = Ind_Limit(file);
  std::uint32_t root = 1;
  while (root < limit && !Ind_IsLive(file, root)) ++root;
  if (root >= limit) return 0;
  auto* chart = new AllInOneChart(file);
  std::int32_t most = 0;
  // The build passes its errors on, so this frame stops them here until the chart has been
  // deleted; only then is the code raised again.
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    AllInOneChart_Build(chart, nullptr, root, 0);
    // Starts at 1 to pass over tree 0.
    for (std::uint32_t n = 1; n < chart->TreeCount(); ++n) {
      most = std::max(most, ChartTree_GenerationCount(chart->Tree(n)));
    }
  });
  AllInOneChart_Delete(&chart);
  if (code != 0) ErrorLongJmp(code);
  return std::uint32_t(most);
}
