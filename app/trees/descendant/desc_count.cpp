// The count pass: how many boxes a tree will have, before any node is built, so that oversized
// trees are refused early and repeated individuals are known.
#include <vector>

#include "app/trees/descendant/desc_view.h"

namespace {

constexpr std::uint32_t kMostBoxes = 100000;

struct Counter {
  DescView* view;
  std::uint16_t limit;
  std::uint16_t deepest = 0;
  std::uint32_t count = 0;
  bool over = false;

  void Reach(std::uint32_t individual) {
    ++count;
    std::uint8_t& seen = view->reach[individual];
    // 1 marks a first meeting and 2 a repeat, so a third meeting leaves it at 2.
    seen = seen == 0 ? 1 : 2;
    if (count > kMostBoxes) over = true;
  }

  // Someone reached by two routes is walked again with all descendants, since each appearance
  // counts as a box.
  void Walk(std::uint32_t individual, std::uint16_t depth) {
    if (over) return;
    Reach(individual);
    if (depth > deepest) deepest = depth;
    for (const DescMarriage& m : view->family->Marriages(individual)) {
      if (over) return;
      if (m.spouse != 0) Reach(m.spouse);
      // At the last generation spouses still count, but children do not.
      if (depth >= limit) continue;
      for (const DescChild& child : view->family->Children(m.marriage, individual)) {
        if (child.excluded) continue;
        Walk(child.individual, static_cast<std::uint16_t>(depth + 1));
        if (over) return;
      }
    }
  }
};

}  // namespace

// On entry generations holds the depth limit, on success the deepest generation reached. A result
// of 0 means no individual or more than kMostBoxes, and leaves generations unchanged.
std::uint32_t DescLayout_Count(DescView* view, std::uint32_t individual,
                               std::uint16_t* generations) {
  view->reach.clear();
  view->duplicate_numbers.clear();
  view->duplicate_counter = 0;
  if (individual == 0) return 0;
  Counter counter{view, *generations};
  counter.Walk(individual, 1);
  if (counter.over) return 0;
  *generations = counter.deepest;
  return counter.count;
}
