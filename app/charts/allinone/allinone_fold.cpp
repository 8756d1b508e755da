// Folding the rows the build opens only to carry lines.
//
// The build opens a row above a row each time a parent goes over a busy row, and puts a connector
// above every line that crosses it: on a family file of thousands of people that is thousands of
// rows of a few boxes each, crossed by hundreds of lines, so millions of connectors, and a chart
// far too tall to read. Before anything is measured, each row is folded into the row above it
// when nothing but lines stands between them: every node of the lower row that has a line up
// hangs from a connector of the upper row, the upper row's connectors lead down to the lower
// row's nodes in the same order, both rows show one generation, and no couple of either row
// would have a box of the other between its two boxes. Each lower node then takes the place of
// its connector (as compaction does), a node without a line up goes after the node before it,
// and the lower row goes. Nothing a line joins changes order, so no line crosses another that
// did not already, parents stay in a row above their children, and each link still joins
// neighbouring rows.
#include <cstdint>
#include <vector>

#include "app/charts/allinone/allinone_layout.h"

namespace {

// The generation a row's boxes show: `one` false when they show more than one, `seen` false when
// the row has no box.
struct RowGeneration {
  bool one = true;
  bool seen = false;
  std::int32_t generation = 0;
};

RowGeneration generation_of(const ChartRow* row) {
  RowGeneration g;
  g.seen = row->boxes > 0;
  if (g.seen) {
    // As the row counts them: the generations are all one when the square of their sum is the
    // count times the sum of their squares.
    const auto n = std::int64_t(row->boxes);
    g.one = row->generations * row->generations == n * row->generationSquares;
    g.generation = std::int32_t(row->generations / n);
  }
  return g;
}

struct Folder {
  ChartTree* tree;
  // The order the two rows would take folded: lower-row nodes in their own order at their
  // connectors' places; true marks a node of the lower row.
  std::vector<std::pair<ChartElem*, bool>> merged;
  std::vector<std::uint32_t> lowerBefore;  // lower-row nodes before each position
  std::vector<std::size_t> coupled;        // where merged holds a node with a partner or spouse
  std::vector<ChartElem*> gone;            // the connectors a fold takes out

  // Whether `below` can fold into the row above it; fills `merged` when it can.
  bool Plan(ChartRow* below) {
    ChartRow* above = below->above;
    merged.clear();
    coupled.clear();
    const RowGeneration upper = generation_of(above);
    if (!upper.one) return false;
    const RowGeneration lower_generation = generation_of(below);
    if (!lower_generation.one ||
        (upper.seen && lower_generation.seen && upper.generation != lower_generation.generation)) {
      return false;
    }
    // The lower nodes that hang from a connector, in order, must meet the upper row's
    // connectors in the same order; the others ride along after the node before them.
    auto add = [&](ChartElem* n, bool is_lower) {
      if (n->LeftPartnerCount() > 0 || n->RightSpouseCount() > 0) coupled.push_back(merged.size());
      merged.emplace_back(n, is_lower);
    };
    ChartElem* lower = below->first;
    auto take_unlinked = [&] {
      while (lower != nullptr && lower->UpCount() == 0) {
        add(lower, true);
        lower = lower->next;
      }
    };
    // Lower nodes before the first one with a line up go where that line's connector stands.
    bool leading = true;
    for (ChartElem* a = above->first; a != nullptr; a = a->next) {
      if (a->kind != kNodeConnector) {
        add(a, false);
        continue;
      }
      if (leading) {
        take_unlinked();
        leading = false;
      }
      if (lower == nullptr || lower->UpCount() != 1 || lower->Up() != a) return false;
      add(lower, true);
      lower = lower->next;
      take_unlinked();
    }
    take_unlinked();
    // Every lower node is placed, and none hangs from anything but an upper connector.
    if (lower != nullptr) return false;
    // No couple gets a box of the other row between its two boxes.
    if (coupled.empty()) return true;
    lowerBefore.assign(merged.size() + 1, 0);
    for (std::size_t i = 0; i < merged.size(); ++i) {
      lowerBefore[i + 1] = lowerBefore[i] + (merged[i].second ? 1 : 0);
    }
    // Positions only, of the nodes a couple's test reads (a spouse in either row is one): nothing
    // is placed yet. Lines, most of the nodes, are not touched again.
    for (std::size_t i : coupled) merged[i].first->x = std::int32_t(i);
    for (std::size_t i : coupled) {
      ChartElem* n = merged[i].first;
      for (std::uint32_t k = 0; k < n->RightSpouseCount(); ++k) {
        ChartElem* spouse = n->LinkAt(k, kLinkRightSpouse);
        if (spouse->row != above && spouse->row != below) continue;
        std::size_t from = i;
        std::size_t to = std::size_t(spouse->x);
        if (from > to) std::swap(from, to);
        const std::uint32_t lowers = lowerBefore[to] - lowerBefore[from + 1];
        const std::uint32_t between = std::uint32_t(to - from - 1);
        if (lowers != (merged[i].second ? between : 0)) return false;
      }
    }
    return true;
  }

  // The rows' lists are threaded again in the planned order at once: moving each node on its
  // own, as compaction does, touched its neighbours in both rows for every one of hundreds of
  // lines, and left the same order. Each lower node takes its connector's place as it is threaded
  // (the connectors are in no list the new one is made of), and the connectors go back together.
  void Fold(ChartRow* below) {
    ChartRow* above = below->above;
    gone.clear();
    ChartElem* prev = nullptr;
    above->first = nullptr;
    for (const auto& [n, is_lower] : merged) {
      if (is_lower && n->UpCount() != 0) {
        if (ChartElem* connector = Node_SkipConnector(n, kLinkUp)) gone.push_back(connector);
      }
      n->row = above;
      n->prev = prev;
      if (prev != nullptr) {
        prev->next = n;
      } else {
        above->first = n;
      }
      prev = n;
    }
    Node_DeleteConnectors(gone.data(), gone.size(), tree);
    if (prev != nullptr) prev->next = nullptr;
    above->last = prev;
    above->count = std::uint32_t(merged.size());
    // The lines that went were no boxes.
    above->boxes += below->boxes;
    above->generations += below->generations;
    above->generationSquares += below->generationSquares;
    ++above->changes;
    below->first = below->last = nullptr;
    below->count = 0;
    below->boxes = 0;
    below->generations = below->generationSquares = 0;
    Row_Unlink(below, tree);
  }
};

}  // namespace

void AllInOne_FoldRows(ChartTree* tree) {
  Folder folder{tree, {}, {}, {}, {}};
  ChartRow* row = ChartTree_FirstRow(tree);
  if (row == nullptr) return;
  for (row = row->below; row != nullptr;) {
    ChartRow* next = row->below;
    if (folder.Plan(row)) folder.Fold(row);
    row = next;
  }
}
