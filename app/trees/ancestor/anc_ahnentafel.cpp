// The Ahnentafel number of a box: the primary individual is the base number, the father of the
// person numbered n is 2n and the mother 2n + 1. The numbers follow the parents' roles, not
// where they are drawn: with the mother on top the upper parent is still 2n + 1.
#include "app/trees/ancestor/anc_layout.h"
#include "app/trees/ancestor/anc_view.h"
#include "app/trees/pedigree/ahnen_number.h"

namespace {

// The first node of the row that shows the individual, 0 when none.
std::uint32_t FindIndividual(const AncLayoutRow* row, std::uint32_t ind) {
  for (std::uint32_t n = 1; n <= row->nodeCount; ++n) {
    if (AncNode_Individual(row, n) == ind) return n;
  }
  return 0;
}

// True when node n stands as the wife of its child's parents.
bool IsMother(const AncLayoutRow* row, std::uint32_t n, std::uint32_t child) {
  const bool upper = AncNode_UpperParent(row, child) == n;
  const bool father_on_top = (row->flags & kAncRowFatherOnTop) != 0;
  return upper != father_on_top;
}

bool Number(AncView* view, const AncLayoutRow* row, std::uint32_t n, std::uint32_t base,
            AhnenNumber* out, int depth) {
  if (n == 0 || n > row->nodeCount || depth > 2 * kAncMaxGenerations) return false;
  const bool primary = (row->flags & kAncRowPrimary) != 0;
  if (primary && n == 1) {
    Ahnen_FromInt(out, base);
    return true;
  }
  if (!primary && (n == 1 || (row->boxes[n].flags & kAncBoxContinuationRoot) != 0)) {
    // The chart-top link takes the number of the continued individual's child on the parent
    // chart, and the repeated root the number the continued individual has there.
    AncChartSlot* slot = AncView_Slot(view, row->index);
    const AncLayoutRow* parent = AncView_Row(view, slot->parentChart);
    if (parent == nullptr) return false;
    const std::uint32_t m = FindIndividual(parent, slot->root);
    if (m == 0) return false;
    const std::uint32_t target = n == 1 ? AncNode_Child(parent, m) : m;
    return Number(view, parent, target, base, out, depth + 1);
  }
  const std::uint32_t child = AncNode_Child(row, n);
  AhnenNumber below{};
  if (!Number(view, row, child, base, &below, depth + 1)) return false;
  if (!Ahnen_Double(&below, out)) return false;
  return !IsMother(row, n, child) || Ahnen_Increment(out, out);
}

}  // namespace

bool AncLayout_Ahnentafel(AncView* view, std::uint32_t n, std::uint32_t base, AhnenNumber* out) {
  const AncLayoutRow* row = AncView_Row(view, view->current_chart);
  if (row == nullptr) return false;
  AhnenNumber number{};
  if (!Number(view, row, n, base, &number, 0)) return false;
  *out = number;
  return true;
}
