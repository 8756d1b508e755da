/*
 * Gathers the text of a descendant tree's charts into one global block. The request handler stores
 * what the copy function returns; that function walks the pages and passes each distinct chart to
 * add_chart, which writes a box or a plain line per node. One ViewCopyText collects across the
 * charts, so their text follows page order.
 */
#include "app/trees/descendant/desc_copy_text.h"

#include <algorithm>
#include <unordered_set>

#include "app/trees/descendant/desc_draw.h"
#include "app/trees/descendant/desc_hit.h"
#include "app/trees/descendant/desc_layout.h"
#include "app/trees/descendant/desc_view_window.h"
#include "app/views/window/view_copy_text.h"
#include "app/views/window/view_window.h"

namespace {

void add_chart(ViewCopyText& text, const DescLayoutRow& row) {
  // Nodes are numbered from 1, so this is an exclusive bound: five nodes give 6, cut to the
  // vector's size.
  const auto count = static_cast<std::uint32_t>(
      std::min<std::size_t>(row.nodeCount + std::size_t{1}, row.nodes.size()));
  const std::uint16_t top = row.rootNode < count ? row.nodes[row.rootNode].generation : 0;
  for (std::uint32_t i = 1; i < count; ++i) {
    const DescNode& n = row.nodes[i];
    // With the root in generation 2, a node in generation 4 gets level 2; one above the root gets
    // 0.
    const int level = n.generation > top ? n.generation - top : 0;
    if (n.kind == 1) {
      const RECT r = DescHit_NodeRect(row, i);
      ChartBoxLook look;
      look.lineCount = true;
      text.AddBox(DscTree_GetNodeIndividual(row, i), n.marriage, n.duplicateNumber,
                  r.right - r.left, level, look);
    } else {
      text.AddLine(DescDraw_ContinuationText(row, i), level);
    }
  }
}

}  // namespace

HGLOBAL DescTreeView_CopyText(HWND window) {
  DescTreeRecord* record = DescTreeView_Record(window);
  if (record == nullptr || DescTreeView_Chart(window) == nullptr) return nullptr;
  ViewCopyText text(&record->head);
  // A book shows a chart a page; one chart shows on every page.
  std::unordered_set<const DescLayoutRow*> met;
  // A pagesDown of 0 still visits page 1.
  const std::uint32_t pages = std::max<std::uint32_t>(1, record->head.pagesDown);
  for (std::uint32_t page = 1; page <= pages; ++page) {
    const DescLayoutRow* row = DescTreeView_ChartOfPage(window, page);
    if (row == nullptr || !met.insert(row).second) continue;
    add_chart(text, *row);
  }
  return text.Release();
}

LRESULT DescTreeView_OnCopyText(HWND window, LPARAM lparam) {
  *reinterpret_cast<HGLOBAL*>(lparam) = DescTreeView_CopyText(window);
  return 0;
}
