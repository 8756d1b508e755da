#include "app/trees/descendant/desc_draw.h"

#include <algorithm>
#include <map>

#include "app/names/style_access.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/style_keys.h"
#include "app/trees/descendant/desc_geometry.h"
#include "app/trees/descendant/desc_hit.h"
#include "app/trees/descendant/desc_move.h"
#include "app/views/boxes/box_format.h"
#include "app/views/boxes/box_styles.h"
#include "app/views/boxes/box_text.h"
#include "app/views/boxes/chart_box.h"
#include "app/views/boxes/text_block.h"
#include "app/views/boxes/view_items.h"
#include "app/views/draw/connectors.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/window/view_state.h"
#include "wrapper/g32.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

constexpr std::int32_t kStackDrop = 240;   // the drop to stacked children, in from the left
constexpr std::int32_t kMarriageGap = 48;  // between the two lines of a marriage
constexpr std::int32_t kLineWidth = 12;    // connector pen
constexpr COLORREF kLineColor = RGB(0, 0, 0);
// The view setting of the colour the lines of the marked relationship are drawn in.
// Caption texts: the children's and grandchildren's rows, the great-grandchildren's, the rows
// below them with an ordinal, and the ordinal's four endings.
constexpr unsigned kCaptionChildren = 6652;
constexpr unsigned kCaptionOrdinal = 6656;
// The title block stands this far below the tree.
constexpr std::int32_t kTitleGap = 480;

bool meets(const RECT& a, const RECT& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

bool is_spouse(const DescNode& n) {
  return n.kind == 1 && (n.nodeFlags & kDescNodeDescendant) == 0;
}

// Builds the lines of one row.
class Connectors {
 public:
  explicit Connectors(const DescLayoutRow& row)
      : row_(row),
        count_(static_cast<std::uint32_t>(
            std::min<std::size_t>(row.nodeCount + std::size_t{1}, row.nodes.size()))) {
    parent_of_.assign(count_, 0);
    // Children grouped by the box they hang from, in node order (left to right).
    for (std::uint32_t i = 1; i < count_; ++i) {
      const DescNode& n = row.nodes[i];
      if (n.kind != 1 || (n.nodeFlags & kDescNodeDescendant) == 0) continue;
      const std::uint32_t parent = DscTree_GetParentNode(row, i);
      if (parent == 0 || parent >= count_) continue;
      children_[parent].push_back(i);
      parent_of_[i] = parent;
    }
  }

  std::vector<DescSegment> Build() {
    for (const auto& [parent, kids] : children_) Family(parent, kids);
    Marriages();
    return std::move(out_);
  }

 private:
  RECT Box(std::uint32_t n) const { return DescHit_NodeRect(row_, n); }
  static std::int32_t Centre(const RECT& r) { return (r.left + r.right) / 2; }
  static std::int32_t Middle(const RECT& r) { return (r.top + r.bottom) / 2; }
  bool Moved(std::uint32_t n) const {
    return n != 0 && n < count_ && (row_.nodes[n].nodeFlags & kDescNodeMoved) != 0;
  }
  bool Lit(std::uint32_t n) const {
    return n != 0 && n < count_ && (row_.nodes[n].nodeFlags & kDescNodeRelationship) != 0;
  }
  std::int32_t HalfGap(std::uint32_t n) const {
    const std::uint16_t g = row_.nodes[n].generation;
    const std::int32_t gap =
        g < row_.bands.size() && row_.bands[g].gapBelow > 0 ? row_.bands[g].gapBelow : kDescBandGap;
    return gap / 2;
  }
  void Line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, bool lit = false) {
    out_.push_back({x1, y1, x2, y2, lit});
  }
  // Any box of the parent's neighbourhood carries the moved mark: the parent, its own parent,
  // a child of the parent or a child of its parent.
  bool MovedAround(std::uint32_t p, const std::vector<std::uint32_t>& kids) const {
    if (Moved(p)) return true;
    if (std::any_of(kids.begin(), kids.end(), [&](std::uint32_t k) { return Moved(k); })) {
      return true;
    }
    const std::uint32_t up = p < count_ ? parent_of_[p] : 0;
    if (up == 0) return false;
    if (Moved(up)) return true;
    const auto it = children_.find(up);
    return it != children_.end() && std::any_of(it->second.begin(), it->second.end(),
                                                [&](std::uint32_t k) { return Moved(k); });
  }
  // The boxes of the family unit a node belongs to: the descendant with his spouses.
  RECT GroupBounds(std::uint32_t n) const {
    const std::uint32_t unit = DescLayout_UnitAt(row_, n);
    const std::uint32_t first = DescLayout_UnitFirst(row_, unit);
    const std::uint32_t end = std::min(DescLayout_UnitEnd(row_, unit), count_);
    RECT b = Box(n);
    for (std::uint32_t i = first; i < end; ++i) {
      const RECT r = Box(i);
      if (r.right <= r.left) continue;
      b.left = std::min(b.left, r.left);
      b.right = std::max(b.right, r.right);
    }
    return b;
  }

  void Family(std::uint32_t parent, const std::vector<std::uint32_t>& kids) {
    std::vector<std::uint32_t> stacked;
    std::vector<std::uint32_t> bus;
    for (const std::uint32_t kid : kids) {
      ((row_.nodes[kid].nodeFlags & kDescNodeStacked) != 0 ? stacked : bus).push_back(kid);
    }
    const bool moved = MovedAround(parent, kids);
    if (!stacked.empty()) moved ? MovedDrop(parent, stacked) : Drop(parent, stacked);
    if (!bus.empty()) moved ? MovedBus(parent, bus) : Bus(parent, bus);
  }

  // Stacked children: a drop 240 in from the parent's left edge and a tick to each child.
  void Drop(std::uint32_t parent, const std::vector<std::uint32_t>& kids) {
    const RECT p = Box(parent);
    const std::int32_t x = p.left + kStackDrop;
    for (const std::uint32_t kid : kids) {
      const RECT c = Box(kid);
      const std::int32_t y = Middle(c);
      const bool lit = Lit(parent) && Lit(kid);
      Line(x, p.bottom, x, y, lit);
      Line(x, y, c.left, y, lit);
    }
  }

  // The drop when a box moved: down from the parent's bottom to the lowest child below it and up
  // from its top to the highest child above it; every child gets its tick from the drop, to its
  // right side when it stands left of the drop.
  void MovedDrop(std::uint32_t parent, const std::vector<std::uint32_t>& kids) {
    const RECT p = Box(parent);
    const std::int32_t x = p.left + kStackDrop;
    std::int32_t lowest = p.bottom;
    std::int32_t highest = p.top;
    for (const std::uint32_t kid : kids) {
      const RECT c = Box(kid);
      if (c.top >= p.bottom) lowest = std::max(lowest, Middle(c));
      if (c.bottom <= p.top) highest = std::min(highest, Middle(c));
    }
    if (lowest > p.bottom) Line(x, p.bottom, x, lowest);
    if (highest < p.top) Line(x, p.top, x, highest);
    if (lowest == p.bottom && highest == p.top) return;
    for (const std::uint32_t kid : kids) {
      const RECT c = Box(kid);
      const std::int32_t y = Middle(c);
      const bool lit = Lit(parent) && Lit(kid);
      Line(x, y, c.right <= x ? c.right : c.left, y, lit);
      if (lit && y > p.bottom) Line(x, p.bottom, x, y, true);
      if (lit && y < p.top) Line(x, p.top, x, y, true);
    }
  }

  // Children in a row: a drop from the parent to the bus half way down the gap above the highest
  // child, the bus across the children's centres, and a riser down to each child.
  void Bus(std::uint32_t parent, const std::vector<std::uint32_t>& kids) {
    const RECT p = Box(parent);
    const std::int32_t centre = Centre(p);
    std::int32_t top = Box(kids.front()).top;
    std::int32_t left = centre;
    std::int32_t right = centre;
    std::int32_t lit_left = centre;
    std::int32_t lit_right = centre;
    for (const std::uint32_t kid : kids) {
      const RECT c = Box(kid);
      top = std::min<std::int32_t>(top, c.top);
      left = std::min<std::int32_t>(left, Centre(c));
      right = std::max<std::int32_t>(right, Centre(c));
      if (Lit(kid)) {
        lit_left = std::min<std::int32_t>(lit_left, Centre(c));
        lit_right = std::max<std::int32_t>(lit_right, Centre(c));
      }
    }
    const std::int32_t level = std::max<std::int32_t>(p.bottom, top - kDescBandGap / 2);
    const bool lit = Lit(parent) &&
                     std::any_of(kids.begin(), kids.end(), [&](std::uint32_t k) { return Lit(k); });
    Line(centre, p.bottom, centre, level, lit);
    if (left != right) Line(left, level, right, level);
    if (lit && lit_left != lit_right) Line(lit_left, level, lit_right, level, true);
    for (const std::uint32_t kid : kids) {
      const RECT c = Box(kid);
      Line(Centre(c), level, Centre(c), c.top, Lit(parent) && Lit(kid));
    }
  }

  // The bus when a box of the family moved. Children whose box ends below the parent's bus level
  // hang from the bus, lowered to half a gap above the highest of them when a child moved down;
  // children above it are reached by a riser half a gap beside the family's boxes, on their side
  // of the parent, up to a line half a gap above the highest of them.
  void MovedBus(std::uint32_t parent, const std::vector<std::uint32_t>& kids) {
    const RECT p = Box(parent);
    const std::int32_t centre = Centre(p);
    const std::int32_t half = HalfGap(parent);
    std::int32_t level = p.bottom + half;
    std::vector<std::uint32_t> below, above_left, above_right;
    for (const std::uint32_t kid : kids) {
      const RECT c = Box(kid);
      if (c.bottom > level) {
        below.push_back(kid);
      } else {
        (Centre(c) < centre ? above_left : above_right).push_back(kid);
      }
    }
    // The extreme child of a group: ties keep the earlier child.
    const auto extreme = [&](const std::vector<std::uint32_t>& group, auto key) {
      std::uint32_t best = group.front();
      for (const std::uint32_t k : group) {
        if (key(Box(k)) < key(Box(best))) best = k;
      }
      return best;
    };
    const auto top_of = [](const RECT& r) { return r.top; };
    if (!below.empty() &&
        std::any_of(kids.begin(), kids.end(), [&](std::uint32_t k) { return Moved(k); })) {
      level = std::max(level, Box(extreme(below, top_of)).top - half);
    }
    const RECT group = GroupBounds(parent);
    const std::int32_t riser_left = group.left - half;
    const std::int32_t riser_right = group.right + half;
    std::int32_t bus_left = centre;
    std::int32_t bus_right = centre;
    for (const std::uint32_t kid : below) {
      bus_left = std::min(bus_left, Centre(Box(kid)));
      bus_right = std::max(bus_right, Centre(Box(kid)));
    }
    if (!above_left.empty()) bus_left = riser_left;
    if (!above_right.empty()) bus_right = riser_right;
    const bool any_lit = Lit(parent) && std::any_of(kids.begin(), kids.end(),
                                                    [&](std::uint32_t k) { return Lit(k); });
    Line(centre, p.bottom, centre, level, any_lit);
    if (bus_left != bus_right) Line(bus_left, level, bus_right, level);
    for (const std::uint32_t kid : below) {
      const RECT c = Box(kid);
      const bool lit = Lit(parent) && Lit(kid);
      Line(Centre(c), level, Centre(c), c.top, lit);
      if (lit) Line(centre, level, Centre(c), level, true);
    }
    const auto side = [&](const std::vector<std::uint32_t>& group_kids, std::int32_t riser) {
      if (group_kids.empty()) return;
      const std::int32_t upper = Box(extreme(group_kids, top_of)).top - half;
      std::int32_t from = riser;
      std::int32_t to = riser;
      for (const std::uint32_t kid : group_kids) {
        from = std::min(from, Centre(Box(kid)));
        to = std::max(to, Centre(Box(kid)));
      }
      Line(riser, level, riser, upper);
      Line(from, upper, to, upper);
      for (const std::uint32_t kid : group_kids) {
        const RECT c = Box(kid);
        const bool lit = Lit(parent) && Lit(kid);
        Line(Centre(c), upper, Centre(c), c.top, lit);
        if (!lit) continue;
        Line(centre, level, riser, level, true);
        Line(riser, level, riser, upper, true);
        Line(riser, upper, Centre(c), upper, true);
      }
    };
    side(above_left, riser_left);
    side(above_right, riser_right);
  }

  // Marriages: two lines 48 apart between each spouse's box and the descendant's.
  void Marriages() {
    for (std::uint32_t i = 1; i < count_; ++i) {
      if (!is_spouse(row_.nodes[i])) continue;
      const std::uint32_t owner = row_.nodes[i].word2;
      if (owner == 0 || owner >= count_) continue;
      const bool lit = Lit(i) && Lit(owner);
      if (GroupMoved(owner)) {
        MovedMarriage(owner, i, lit);
        continue;
      }
      const RECT s = Box(i);
      const RECT d = Box(owner);
      const bool left_of = s.right <= d.left;
      const std::int32_t x1 = left_of ? s.right : d.right;
      const std::int32_t x2 = left_of ? d.left : s.left;
      if (x2 <= x1) {
        // A spouse stacked under the descendant: down 240 in from the left edges.
        const RECT& upper = s.top < d.top ? s : d;
        const RECT& lower = s.top < d.top ? d : s;
        if (lower.top <= upper.bottom) continue;
        const std::int32_t x = std::min(upper.left, lower.left) + kStackDrop;
        Line(x - kMarriageGap / 2, upper.bottom, x - kMarriageGap / 2, lower.top, lit);
        Line(x + kMarriageGap / 2, upper.bottom, x + kMarriageGap / 2, lower.top, lit);
        continue;
      }
      const std::int32_t mid = (std::max(s.top, d.top) + std::min(s.bottom, d.bottom)) / 2;
      Line(x1, mid - kMarriageGap / 2, x2, mid - kMarriageGap / 2, lit);
      Line(x1, mid + kMarriageGap / 2, x2, mid + kMarriageGap / 2, lit);
    }
  }

  bool GroupMoved(std::uint32_t descendant) const {
    const std::uint32_t unit = DescLayout_UnitAt(row_, descendant);
    const std::uint32_t end = std::min(DescLayout_UnitEnd(row_, unit), count_);
    for (std::uint32_t i = DescLayout_UnitFirst(row_, unit); i < end; ++i) {
      if (Moved(i)) return true;
    }
    return false;
  }

  // A marriage whose boxes moved: between the sides that face each other when the boxes stand
  // apart across, else between the lower end of the upper box and the top of the lower one when
  // they stand apart down, else from the upper box's side that faces the lower box to its top.
  // Both boxes count as tall as the taller.
  void MovedMarriage(std::uint32_t descendant, std::uint32_t spouse, bool lit) {
    const RECT d = Box(descendant);
    const RECT b = Box(spouse);
    const std::int32_t half = HalfGap(descendant);
    const std::int32_t tall = std::max(d.bottom - d.top, b.bottom - b.top);
    ConnectorAnchor a[2]{};
    const RECT& left = d.left <= b.left ? d : b;
    const RECT& right = d.left <= b.left ? b : d;
    const RECT& upper = d.top <= b.top ? d : b;
    const RECT& lower = d.top <= b.top ? b : d;
    if (right.left - left.right >= half) {
      a[0] = {nullptr, left.right - 1, left.top + tall / 2, 1, 0, 0, 0, 0, 0};
      a[1] = {nullptr, right.left, right.top + tall / 2, -1, 0, 0, 0, 0, 0};
    } else if (lower.top - (upper.top + tall) >= half) {
      a[0] = {nullptr, Centre(upper), upper.top + tall - 1, 0, 1, 0, 0, 0, 0};
      a[1] = {nullptr, Centre(lower), lower.top, 0, -1, 0, 0, 0, 0};
    } else {
      const bool to_right = Centre(lower) > Centre(upper);
      a[0] = {nullptr,
              to_right ? upper.right - 1 : upper.left,
              upper.top + tall / 2,
              to_right ? 1 : -1,
              0,
              0,
              0,
              0,
              0};
      a[1] = {nullptr, Centre(lower), lower.top, 0, -1, 0, 0, 0, 0};
    }
    POINT first[4], second[4];
    Chart_BracketLines(kMarriageGap, a, first, second);
    for (const POINT* line : {first, second}) {
      for (int k = 0; k < 3; ++k) {
        if (line[k].x == line[k + 1].x && line[k].y == line[k + 1].y) continue;
        Line(line[k].x, line[k].y, line[k + 1].x, line[k + 1].y, lit);
      }
    }
  }

  const DescLayoutRow& row_;
  const std::uint32_t count_;
  std::map<std::uint32_t, std::vector<std::uint32_t>> children_;
  std::vector<std::uint32_t> parent_of_;
  std::vector<DescSegment> out_;
};

TextRun caption_run(ViewState* view, const std::string& text) {
  const ViewItem* item = View_GetItem(view, kItemNumberBlock);
  TextRun run{};
  run.text = text.c_str();
  run.length = static_cast<std::uint16_t>(std::min<std::size_t>(text.size(), 0xFFFF));
  run.color = item->TextColor;
  run.align = kAlignCentre;
  run.font = item->Font;
  run.item = static_cast<std::uint16_t>(kItemNumberBlock);
  return run;
}

}  // namespace

std::vector<DescSegment> DescDraw_Connectors(const DescLayoutRow& row) {
  return Connectors(row).Build();
}

std::string DescDraw_CaptionText(std::uint16_t generation) {
  if (generation < 2) return {};
  if (generation <= 4) return String_Load(kCaptionChildren + generation - 2U);
  // The fifth generation down holds the 2nd great-grandchildren.
  const unsigned n = generation - 3U;
  const unsigned last = n % 10;
  const unsigned ending = (last == 1 && n % 100 != 11)   ? 0
                          : (last == 2 && n % 100 != 12) ? 1
                          : (last == 3 && n % 100 != 13) ? 2
                                                         : 3;
  const std::string ordinal =
      osprintf_string(String_Load(kCaptionOrdinal + ending), static_cast<int>(n));
  return osprintf_string(String_Load(kCaptionChildren + 3), ordinal.c_str());
}

SIZE DescDraw_MeasureCaption(ViewState* view, DrawCtx* ctx, std::uint16_t generation) {
  const std::string text = DescDraw_CaptionText(generation);
  BoxFormat fmt{};
  ChartCaption_InitStyle(view, &fmt);
  const TextRun run = caption_run(view, text);
  BoxLineSet* set = BoxText_GetWork();
  BoxText_Reset(ctx, set);
  BoxText_Layout(ctx, &fmt, set, &run, &kBoxTextBreaks, 0, 1, kBoxGrow | kBoxWiden, 0);
  return SIZE{fmt.width, fmt.height};
}

namespace {

// The title's and the captions' places, given the bounds of the tree as it stands now (moved
// boxes and page breaks may have moved its foot and its left edge).
RECT title_rect(const DescLayoutRow& row, bool paged, const RECT& bounds) {
  if ((row.flags & kDescHasTitle) == 0 || row.titleHeight <= kTitleGap) return RECT{0, 0, 0, 0};
  const std::int32_t left = paged ? row.titleX : bounds.left;
  const std::int32_t top = (paged ? row.titleY : bounds.bottom - row.titleHeight) + kTitleGap;
  return RECT{left, top, left + row.titleWidth, top + row.titleHeight - kTitleGap};
}

bool has_captions(const DescLayoutRow& row) {
  return (row.flags & kDescCaptions) != 0 && row.captionWidth > kDescBandGap;
}

RECT caption_rect(const DescLayoutRow& row, std::uint16_t band, const RECT& bounds) {
  if (!has_captions(row) || band < 2 || band > row.bandsUsed || band >= row.bands.size()) {
    return RECT{0, 0, 0, 0};
  }
  // The caption column stands left of the leftmost box, moved ones included.
  const DescBand& b = row.bands[band];
  const std::int32_t height = std::min(b.height, row.captionHeight);
  return RECT{bounds.left, b.y, bounds.left + row.captionWidth - kDescBandGap, b.y + height};
}

}  // namespace

RECT DescDraw_TitleRect(const DescLayoutRow& row, bool paged) {
  return title_rect(row, paged, DescTree_RowBounds(row));
}

RECT DescDraw_CaptionRect(const DescLayoutRow& row, std::uint16_t band) {
  return caption_rect(row, band, DescTree_RowBounds(row));
}

std::string DescDraw_ContinuationText(const DescLayoutRow& row, std::uint32_t node) {
  const std::uint16_t message = DscTree_GetContMessage(row, node);
  const char* format = String_Load(message != 0 ? message : kDescContMessage);
  if (format == nullptr || *format == 0) return std::to_string(DscTree_GetContNumber(row, node));
  return osprintf_string(format, static_cast<int>(DscTree_GetContNumber(row, node)),
                         static_cast<int>(DscTree_GetContNumber2(row, node)));
}

BoxFormat DescDraw_BoxLook(ViewState* view, const DescLayoutRow& row, std::uint32_t node) {
  BoxFormat f{};
  if (node == 0 || node > row.nodeCount || node >= row.nodes.size()) return f;
  const DescNode& n = row.nodes[node];
  const RECT r = DescHit_NodeRect(row, node);
  if (n.kind != 1) {
    // A continuation box takes the footnote blocks' style.
    ChartFootnote_InitStyle(view, &f);
  } else {
    ChartBox_InitStyle(view, &f, DscTree_GetNodeIndividual(row, node));
    FamilyFile* file = view->owner != nullptr ? view->owner->file : nullptr;
    if (file != nullptr && view->styleSet != 0 &&
        Style_GetValue(file, view->styleSet, 0, 0, kStyleKeyColorByGeneration) != 0) {
      // One colour a generation, counted from the tree's first generation across its charts.
      ChartBox_ColorByGeneration(view, &f, std::uint32_t{n.generation} + row.captionOffset);
    }
    // A child whose parents are not its natural ones has a broken border.
    const bool natural = (n.nodeFlags & kDescNodeDescendant) == 0 || node == row.rootNode ||
                         DscTree_IsNaturalChild(row, node);
    if (!natural) f.pen_style = 1;
  }
  f.width = r.right - r.left;
  f.height = r.bottom - r.top;
  BoxFmt_Init(&f);
  return f;
}

bool DescDraw_Paint(ViewState* view, DrawCtx* ctx, const DescLayoutRow& row, const RECT& clip,
                    std::uint32_t selected_node) {
  G32Device* dc = view->dc;
  const std::vector<DescSegment> lines = DescDraw_Connectors(row);
  // The marked relationship's lines go over the others, in the view's highlight colour.
  FamilyFile* file = view->owner != nullptr ? view->owner->file : nullptr;
  const COLORREF highlight = file != nullptr && view->styleSet != 0
                                 ? static_cast<COLORREF>(Style_GetValue(file, view->styleSet, 0, 0,
                                                                        kStyleKeyHighlightColor))
                                 : kLineColor;
  for (const bool lit : {false, true}) {
    G32Pen* pen = G32_CreatePen(0, kLineWidth, lit ? highlight : kLineColor);
    G32Pen* old = G32_SelectPen(dc, pen);
    for (const DescSegment& s : lines) {
      if (s.highlight != lit) continue;
      const RECT r{std::min(s.x1, s.x2), std::min(s.y1, s.y2), std::max(s.x1, s.x2),
                   std::max(s.y1, s.y2)};
      if (!meets(r, clip)) continue;
      G32_MoveToEx(dc, s.x1, s.y1, nullptr);
      G32_LineTo(dc, s.x2, s.y2);
    }
    G32_SelectPen(dc, old);
    G32_DeletePen(pen);
  }

  const auto count = static_cast<std::uint32_t>(
      std::min<std::size_t>(row.nodeCount + std::size_t{1}, row.nodes.size()));
  bool fitted = true;
  for (std::uint32_t i = 1; i < count; ++i) {
    const RECT r = DescHit_NodeRect(row, i);
    if (r.right <= r.left || !meets(r, clip)) continue;
    const DescNode& n = row.nodes[i];
    BoxFormat f = DescDraw_BoxLook(view, row, i);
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
  // The chart's title under the tree, then the generation captions in their column.
  const RECT bounds = (row.flags & kDescHasTitle) != 0 || has_captions(row)
                          ? DescTree_RowBounds(row)
                          : RECT{0, 0, 0, 0};
  if (const RECT t = title_rect(row, view->pageMode != 0, bounds);
      t.right > t.left && meets(t, clip)) {
    BoxFormat f{};
    ChartTitle_InitStyle(view, &f);
    f.width = t.right - t.left;
    f.height = t.bottom - t.top;
    BoxFmt_Init(&f);
    ChartTitle_Draw(view, ctx, &f, POINT{t.left, t.top});
  }
  for (std::uint16_t band = 2; band <= row.bandsUsed; ++band) {
    const RECT c = caption_rect(row, band, bounds);
    if (c.right <= c.left || c.bottom <= c.top || !meets(c, clip)) continue;
    const auto generation = static_cast<std::uint16_t>(band + row.captionOffset);
    const std::string text = DescDraw_CaptionText(generation);
    BoxFormat f{};
    ChartCaption_InitStyle(view, &f);
    f.width = c.right - c.left;
    f.height = c.bottom - c.top;
    BoxFmt_Init(&f);
    ChartCaption_SetColors(view, &f, generation);
    const POINT origin{c.left, c.top};
    Box_Draw(ctx, &f, origin);
    const TextRun run = caption_run(view, text);
    BoxLineSet* set = BoxText_GetWork();
    BoxText_Reset(ctx, set);
    BoxText_Layout(ctx, &f, set, &run, &kBoxTextBreaks, 0, 1, kBoxCut, 0);
    BoxText_Draw(ctx, set, &f, origin, 0, 1);
  }
  if (selected_node != 0) {
    const RECT r = DescHit_NodeRect(row, selected_node);
    if (r.right > r.left && meets(r, clip)) G32_InvertRect(dc, &r);
  }
  return fitted;
}
