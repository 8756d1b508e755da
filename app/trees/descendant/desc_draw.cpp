#include "app/trees/descendant/desc_draw.h"

#include <algorithm>
#include <map>

#include "app/trees/descendant/desc_hit.h"
#include "app/views/box_format.h"
#include "app/views/chart_box.h"
#include "app/views/draw_ctx.h"
#include "app/views/view_state.h"
#include "wrapper/g32.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

constexpr std::int32_t kStackDrop = 240;   // the drop to stacked children, in from the left
constexpr std::int32_t kMarriageGap = 48;  // between the two lines of a marriage
constexpr std::int32_t kLineWidth = 12;    // connector pen
constexpr COLORREF kLineColor = RGB(0, 0, 0);

bool meets(const RECT& a, const RECT& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

bool is_spouse(const DescNode& n) {
  return n.kind == 1 && (n.nodeFlags & kDescNodeDescendant) == 0;
}

}  // namespace

std::vector<DescSegment> DescDraw_Connectors(const DescLayoutRow& row) {
  std::vector<DescSegment> out;
  const auto count = static_cast<std::uint32_t>(
      std::min<std::size_t>(row.nodeCount + std::size_t{1}, row.nodes.size()));
  // Children grouped by the box they hang from, in node order (left to right).
  std::map<std::uint32_t, std::vector<std::uint32_t>> children;
  for (std::uint32_t i = 1; i < count; ++i) {
    const DescNode& n = row.nodes[i];
    if (n.kind != 1 || (n.nodeFlags & kDescNodeDescendant) == 0) continue;
    const std::uint32_t parent = DscTree_GetParentNode(row, i);
    if (parent != 0 && parent < count) children[parent].push_back(i);
  }
  for (const auto& [parent, kids] : children) {
    const RECT p = DescHit_NodeRect(row, parent);
    const std::int32_t centre = (p.left + p.right) / 2;
    std::vector<std::uint32_t> bus;
    for (const std::uint32_t kid : kids) {
      const RECT c = DescHit_NodeRect(row, kid);
      if ((row.nodes[kid].nodeFlags & kDescNodeStacked) != 0) {
        const std::int32_t x = p.left + kStackDrop;
        const std::int32_t y = (c.top + c.bottom) / 2;
        out.push_back({x, p.bottom, x, y});
        out.push_back({x, y, c.left, y});
      } else {
        bus.push_back(kid);
      }
    }
    if (bus.empty()) continue;
    std::int32_t top = DescHit_NodeRect(row, bus.front()).top;
    std::int32_t left = centre;
    std::int32_t right = centre;
    for (const std::uint32_t kid : bus) {
      const RECT c = DescHit_NodeRect(row, kid);
      top = std::min<std::int32_t>(top, c.top);
      left = std::min<std::int32_t>(left, (c.left + c.right) / 2);
      right = std::max<std::int32_t>(right, (c.left + c.right) / 2);
    }
    // The bus runs half way down the gap between the parent's box and the highest child.
    const std::int32_t bus_y = std::max<std::int32_t>(p.bottom, top - kDescBandGap / 2);
    out.push_back({centre, p.bottom, centre, bus_y});
    if (left != right) out.push_back({left, bus_y, right, bus_y});
    for (const std::uint32_t kid : bus) {
      const RECT c = DescHit_NodeRect(row, kid);
      const std::int32_t x = (c.left + c.right) / 2;
      out.push_back({x, bus_y, x, c.top});
    }
  }
  // Marriages: two lines between the spouse's box and the descendant's, at mid-height.
  for (std::uint32_t i = 1; i < count; ++i) {
    if (!is_spouse(row.nodes[i])) continue;
    const std::uint32_t owner = row.nodes[i].word2;
    if (owner == 0 || owner >= count) continue;
    const RECT s = DescHit_NodeRect(row, i);
    const RECT d = DescHit_NodeRect(row, owner);
    const bool left_of = s.right <= d.left;
    const std::int32_t x1 = left_of ? s.right : d.right;
    const std::int32_t x2 = left_of ? d.left : s.left;
    if (x2 <= x1) continue;
    const std::int32_t mid = (std::max(s.top, d.top) + std::min(s.bottom, d.bottom)) / 2;
    out.push_back({x1, mid - kMarriageGap / 2, x2, mid - kMarriageGap / 2});
    out.push_back({x1, mid + kMarriageGap / 2, x2, mid + kMarriageGap / 2});
  }
  return out;
}

std::string DescDraw_ContinuationText(const DescLayoutRow& row, std::uint32_t node) {
  const std::uint16_t message = DscTree_GetContMessage(row, node);
  const char* format = String_Load(message != 0 ? message : kDescContMessage);
  if (format == nullptr || *format == 0) return std::to_string(DscTree_GetContNumber(row, node));
  return osprintf_string(format, static_cast<int>(DscTree_GetContNumber(row, node)),
                         static_cast<int>(DscTree_GetContNumber2(row, node)));
}

bool DescDraw_Paint(ViewState* view, DrawCtx* ctx, const DescLayoutRow& row, const RECT& clip,
                    std::uint32_t selected_node) {
  G32Device* dc = view->dc;
  G32Pen* pen = G32_CreatePen(0, kLineWidth, kLineColor);
  G32Pen* old = G32_SelectPen(dc, pen);
  for (const DescSegment& s : DescDraw_Connectors(row)) {
    const RECT r{std::min(s.x1, s.x2), std::min(s.y1, s.y2), std::max(s.x1, s.x2),
                 std::max(s.y1, s.y2)};
    if (!meets(r, clip)) continue;
    G32_MoveToEx(dc, s.x1, s.y1, nullptr);
    G32_LineTo(dc, s.x2, s.y2);
  }
  G32_SelectPen(dc, old);
  G32_DeletePen(pen);

  const auto count = static_cast<std::uint32_t>(
      std::min<std::size_t>(row.nodeCount + std::size_t{1}, row.nodes.size()));
  bool fitted = true;
  for (std::uint32_t i = 1; i < count; ++i) {
    const RECT r = DescHit_NodeRect(row, i);
    if (r.right <= r.left || !meets(r, clip)) continue;
    const DescNode& n = row.nodes[i];
    BoxFormat f{};
    f.border_kind = kBorderPlain;
    f.fill = n.kind == 1 ? RGB(255, 255, 255) : RGB(240, 240, 240);
    // A child whose parents are not its natural ones has a broken border.
    const bool natural = n.kind != 1 || (n.nodeFlags & kDescNodeDescendant) == 0 ||
                         i == row.rootNode || DscTree_IsNaturalChild(row, i);
    f.ring[0] = {24, 24, RGB(0, 0, 0)};
    f.pen_style = natural ? 0 : 1;
    f.width = r.right - r.left;
    f.height = r.bottom - r.top;
    BoxFmt_Init(&f);
    const POINT origin{r.left, r.top};
    if (n.kind == 1) {
      ChartBoxLook look;
      look.lineCount = true;
      fitted &= ChartBox_DrawParts(view, ctx, &f, origin, DscTree_GetNodeIndividual(row, i),
                                   n.duplicateNumber, n.marriage, look, true, true);
    } else {
      Box_Draw(ctx, &f, origin);
      const std::string text = DescDraw_ContinuationText(row, i);
      RECT inside{r.left + 60, r.top + 30, r.right - 60, r.bottom - 30};
      G32_ExtTextOut(dc, inside.left, inside.top, ETO_CLIPPED, &inside, text.c_str(),
                     static_cast<int>(text.size()), nullptr);
    }
  }
  if (selected_node != 0) {
    const RECT r = DescHit_NodeRect(row, selected_node);
    if (r.right > r.left && meets(r, clip)) G32_InvertRect(dc, &r);
  }
  return fitted;
}
