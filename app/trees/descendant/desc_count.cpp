// The count pass: how many boxes a tree will have, before any node is built, so that oversized
// trees are refused early and repeated individuals are known.
#include <unordered_set>
#include <vector>

#include "app/trees/descendant/desc_view.h"

namespace {

constexpr std::uint32_t kMostBoxes = 100000;

struct Counter {
  DescView* view = nullptr;
  std::uint16_t limit = 0;
  bool direct_line = false;    // follow only the marked line down to line_end
  bool direct_others = false;  // and the other children of the line
  bool no_repeat = false;      // expand each family once
  std::uint32_t line_end = 0;
  std::uint16_t deepest = 0;
  std::uint32_t count = 0;
  bool over = false;
  std::unordered_set<std::uint32_t> expanded;

  void Reach(std::uint32_t individual) {
    ++count;
    std::uint8_t& seen = view->reach[individual];
    seen = seen == 0 ? 1 : 2;
    if (count > kMostBoxes) over = true;
  }

  void Walk(std::uint32_t individual, std::uint16_t depth) {
    if (over) return;
    Reach(individual);
    if (depth > deepest) deepest = depth;
    if (direct_line && (individual == line_end || !view->family->IsMarked(individual))) {
      return;
    }
    for (const DescMarriage& m : view->family->Marriages(individual)) {
      if (over) return;
      if (m.spouse != 0) Reach(m.spouse);
      if (depth >= limit) continue;
      if (no_repeat && !expanded.insert(m.marriage).second) continue;
      for (const DescChild& child : view->family->Children(m.marriage, individual)) {
        if (child.excluded) continue;
        if (direct_line && !direct_others && !view->family->IsMarked(child.individual)) continue;
        Walk(child.individual, static_cast<std::uint16_t>(depth + 1));
        if (over) return;
      }
    }
  }
};

}  // namespace

std::uint32_t DescLayout_Count(DescView* view, std::uint32_t individual,
                               std::uint16_t* generations) {
  view->reach.clear();
  view->duplicate_numbers.clear();
  view->duplicate_counter = 0;
  if (individual == 0) return 0;
  Counter counter;
  counter.view = view;
  counter.limit = *generations;
  if (view->row_count >= 1) {
    // The count is made for the main chart, with its modes.
    const DescLayoutRow& row = view->rows[1];
    counter.direct_line = (row.flags & kDescDirectLine) != 0;
    counter.direct_others = (row.flags & kDescDirectOthers) != 0;
    counter.no_repeat = (row.flags & kDescNoRepeat) != 0;
    counter.line_end = row.lineEnd;
  }
  view->counted = true;
  counter.Walk(individual, 1);
  if (counter.over) return 0;
  *generations = counter.deepest;
  return counter.count;
}
