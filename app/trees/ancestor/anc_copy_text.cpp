/*
 * Turns laid-out charts into outline text: each reached box that holds an individual goes to a
 * ViewCopyText, whose Release hands the caller the finished block. The walk starts at node 1,
 * which on a continuation chart is a link box whose reference leads to the repeated root.
 */
#include "app/trees/ancestor/anc_copy_text.h"

#include <utility>
#include <vector>

#include "app/trees/ancestor/anc_layout.h"
#include "app/trees/ancestor/anc_view.h"
#include "app/views/window/view_copy_text.h"

HGLOBAL AncTree_CopyText(AncTreeState* record) {
  AncView* anc = record->anc;
  if (anc == nullptr || anc->row_count == 0) return nullptr;
  ViewCopyText text(&record->head);
  for (std::uint16_t chart = 1; chart <= anc->row_count; ++chart) {
    AncLayoutRow* row = AncView_Row(anc, chart);
    if (row == nullptr || row->nodeCount == 0) continue;
    // Depth first from the chart's root: the upper (father's) line before the lower.
    std::vector<std::pair<std::uint32_t, int>> stack{{1, 0}};
    std::vector<bool> met(row->nodeCount + std::size_t{1}, false);
    while (!stack.empty()) {
      const auto [n, level] = stack.back();
      stack.pop_back();
      // Node 0 stands for a missing parent.
      if (n == 0 || n > row->nodeCount || met[n]) continue;
      met[n] = true;
      const std::uint32_t individual = AncNode_Individual(row, n);
      if (individual != 0 && row->boxes[n].link == 0) {
        std::uint32_t family = 0;
        bool omit = false;
        AncLayout_BoxFamily(row, n, &family, &omit);
        ChartBoxLook look;
        look.hideMarriageFacts = omit;
        text.AddBox(individual, omit ? 0 : family, row->boxes[n].duplicate,
                    AncLayout_BoxWidth(row, n), level, look);
      }
      // The lower parent is pushed first because the stack returns its last entry first. Parents
      // follow even when this box adds no text.
      stack.emplace_back(AncNode_LowerParent(row, n), level + 1);
      stack.emplace_back(AncNode_UpperParent(row, n), level + 1);
    }
  }
  return text.Release();
}

LRESULT AncTree_OnCopyText(AncTreeState* record, LPARAM lparam) {
  *reinterpret_cast<HGLOBAL*>(lparam) = AncTree_CopyText(record);
  return 0;
}
