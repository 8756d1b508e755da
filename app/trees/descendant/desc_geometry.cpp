// The geometry of one descendant-tree row: measuring the boxes, band positions, family units in
// relative positions, absolute positions, band y and pages down.
#include "app/trees/descendant/desc_geometry.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "app/trees/descendant/desc_view.h"

namespace {

constexpr std::int64_t kMostCoordinate = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMinimumRowWidth = 9000;

bool IsUniform(const DescLayoutRow& row) { return (row.flags & kDescVariable) == 0; }

// The node a stacked node's family hangs from; the node itself when it is not stacked.
std::uint32_t StackOwner(const DescLayoutRow& row, std::uint32_t i) {
  while ((row.nodes[i].nodeFlags & kDescNodeStacked) != 0) {
    const DescNode& n = row.nodes[i];
    const std::uint32_t up = n.kind == 1 ? n.word2 : n.word1;
    if (up == 0 || up >= row.nodes.size() || up == i) break;
    i = up;
  }
  return i;
}

void MeasureNode(DescLayoutRow& row, std::uint32_t i, int pass, bool last) {
  DescChartServices* services = row.view->services;
  DescNode& n = row.nodes[i];
  if (n.kind == 1) {
    const DescBoxSize size =
        services->MeasureBox(n.word1, n.marriage, n.duplicateNumber, pass, last);
    n.width = size.width;
    n.height = size.height;
  } else {
    const DescBoxSize size = services->MeasureContinuation(
        static_cast<std::uint16_t>(n.word3 >> 16), static_cast<std::uint16_t>(n.word2 & 0xFFFFu),
        static_cast<std::uint16_t>(n.word2 >> 16));
    n.width = size.width;
    n.height = size.height;
    row.continuationHeight = static_cast<std::uint32_t>(std::max(0, size.height));
  }
}

// Calls f(c) for each child unit of node p, in order: c is a unit's descendant node or a
// continuation node standing in the child list.
template <typename F>
void ForEachChild(const DescLayoutRow& row, std::uint32_t p, F f) {
  if (row.nodes[p].kind != 1) return;  // a continuation box has no children
  const std::uint32_t first = row.nodes[p].word3;
  const std::uint32_t last = row.nodes[p].word4;
  if (first == 0) return;
  for (std::uint32_t c = first;;) {
    f(c);
    if (c == last) break;
    const std::uint32_t next = DescLayout_UnitEnd(row, c);
    if (next >= row.nodes.size()) break;
    c = DescLayout_UnitAt(row, next);
  }
}

std::int32_t SiblingGap(const DescLayoutRow& row, std::uint16_t generation) {
  return generation < row.bands.size() ? row.bands[generation].siblingGap : kDescUnitGap;
}

std::int32_t UnitGap(const DescLayoutRow& row, std::uint16_t generation) {
  return generation < row.bands.size() ? row.bands[generation].unitGap : kDescUnitGap;
}

// Places the child units of p side by side from relX 0; returns the family width (0 without
// children) or -1 on overflow.
bool HasStackedChildren(const DescLayoutRow& row, std::uint32_t p) {
  if (row.nodes[p].kind != 1) return false;
  const std::uint32_t c = row.nodes[p].word3;
  return c != 0 && (row.nodes[c].nodeFlags & kDescNodeStacked) != 0;
}

// How far a stack of children reaches beyond the box it hangs from.
std::int64_t StackWidening(const DescLayoutRow& row, std::uint32_t p) {
  if (!HasStackedChildren(row, p)) return 0;
  if (IsUniform(row)) return kDescBandGap;
  std::int64_t reach = 0;
  ForEachChild(row, p, [&](std::uint32_t c) {
    const std::uint32_t end = DescLayout_UnitEnd(row, c);
    for (std::uint32_t i = DescLayout_UnitFirst(row, c); i < end; ++i) {
      reach = std::max<std::int64_t>(reach,
                                     static_cast<std::int64_t>(row.nodes[i].width) + kDescBandGap);
    }
  });
  return std::max<std::int64_t>(0, reach - row.nodes[p].width);
}

// Stacked children stand one below the other, indented from the left edge of their parent's
// box: every node of their units at relative x 0, the units starting at the parent box + 480.
void PlaceStack(DescLayoutRow& row, std::uint32_t p) {
  ForEachChild(row, p, [&](std::uint32_t c) {
    const std::uint32_t end = DescLayout_UnitEnd(row, c);
    for (std::uint32_t i = DescLayout_UnitFirst(row, c); i < end; ++i) {
      row.nodes[i].x = 0;
      row.nodes[i].relX = 0;
      row.nodes[i].blockWidth =
          IsUniform(row) ? row.bands[row.nodes[i].generation].maxWidth : row.nodes[i].width;
    }
    row.nodes[c].relX = row.nodes[p].x + kDescBandGap;
  });
}

std::int64_t PlaceChildren(DescLayoutRow& row, std::uint32_t p) {
  if (HasStackedChildren(row, p)) return 0;
  std::int64_t cursor = 0;
  bool any = false;
  bool overflow = false;
  const std::int32_t gap = SiblingGap(row, static_cast<std::uint16_t>(row.nodes[p].generation + 1));
  ForEachChild(row, p, [&](std::uint32_t c) {
    if (overflow) return;
    if (DescLayout_PlaceUnit(row, c) != kDescUnitPlaced) {
      overflow = true;
      return;
    }
    if (any) cursor += gap;
    row.nodes[c].relX = static_cast<std::int32_t>(cursor);
    cursor += row.nodes[c].blockWidth;
    any = true;
    if (cursor > kMostCoordinate) overflow = true;
  });
  if (overflow) return -1;
  return cursor;
}

void OffsetChildren(DescLayoutRow& row, std::uint32_t p, std::int64_t offset) {
  ForEachChild(row, p, [&](std::uint32_t c) {
    row.nodes[c].relX = static_cast<std::int32_t>(row.nodes[c].relX + offset);
  });
}

// The band of every node and the band lists of the one-column arrangement, visiting units depth
// first so that each list runs left to right.
struct BandLists {
  DescLayoutRow& row;
  std::vector<std::uint32_t> last;  // last node of each band's list
  std::uint16_t most;
  bool too_many = false;

  void Append(std::uint32_t i, std::uint16_t band) {
    if (band > most) {
      too_many = true;
      return;
    }
    DescNode& n = row.nodes[i];
    DescBand& b = row.bands[band];
    if (b.gapBelow == 0) {
      b.gapBelow = kDescBandGap;
      b.unitGap = kDescUnitGap;
      b.siblingGap = kDescUnitGap;
    }
    b.height = std::max(b.height, n.height);
    b.maxWidth = std::max(b.maxWidth, IsUniform(row) ? row.bands[n.generation].maxWidth : n.width);
    n.band = band;
    n.prevInBand = last[band];
    n.nextInBand = 0;
    if (last[band] != 0) row.nodes[last[band]].nextInBand = i;
    last[band] = i;
    row.bandsUsed = std::max(row.bandsUsed, band);
  }

  void Unit(std::uint32_t d) {
    const bool unit = row.nodes[d].kind == 1;
    const std::uint32_t first = unit ? DescLayout_UnitFirst(row, d) : d;
    const std::uint32_t end = unit ? DescLayout_UnitEnd(row, d) : d + 1;
    for (std::uint32_t i = first; i < end && !too_many; ++i) {
      Append(i, row.nodes[i].generation);
      if (!unit || too_many) continue;
      if (HasStackedChildren(row, i)) {
        Stack(i);
      } else {
        ForEachChild(row, i, [&](std::uint32_t c) {
          if (!too_many) Unit(c);
        });
      }
    }
  }

  void Stack(std::uint32_t p) {
    const std::int64_t h = row.bands[1].height;
    std::int64_t k = 0;
    ForEachChild(row, p, [&](std::uint32_t c) {
      const std::uint32_t end = DescLayout_UnitEnd(row, c);
      for (std::uint32_t i = DescLayout_UnitFirst(row, c); i < end && !too_many; ++i) {
        ++k;
        const std::int64_t band =
            IsUniform(row)
                ? row.nodes[p].generation + k * (h + kDescStackStep) / (h + kDescBandGap) + 1
                : row.nodes[p].generation + k;
        Append(i, static_cast<std::uint16_t>(std::min<std::int64_t>(band, kDescMaxBands - 1)));
        if (band > most) too_many = true;
      }
    });
  }
};

// At one generation with uniform sizes, a row of boxes wider than the least row width.
bool TooWideAtMinimum(const DescLayoutRow& row, std::int32_t uniform_width) {
  return (row.flags & kDescMinimum) != 0 && IsUniform(row) && row.nodeCount > 0 &&
         static_cast<std::int64_t>(row.nodeCount) * uniform_width > kMinimumRowWidth;
}

std::uint16_t BuildBandLists(DescLayoutRow& row) {
  BandLists lists{row, std::vector<std::uint32_t>(kDescMaxBands, 0),
                  static_cast<std::uint16_t>(IsUniform(row) ? 254 : 253)};
  row.bandsUsed = 0;
  lists.Unit(row.rootNode);
  return lists.too_many ? kDescBandsTooMany : kDescMeasured;
}

}  // namespace

std::int32_t DscTree_GetStackedY(const DescLayoutRow& row, std::uint32_t node) {
  if (node == 0 || node >= row.nodes.size()) return 0;
  const DescNode& n = row.nodes[node];
  if ((n.nodeFlags & kDescNodeStacked) == 0) return n.y;
  if (!IsUniform(row)) return n.band < row.bands.size() ? row.bands[n.band].y : n.y;
  // A family's nodes run on in node order down the stack: the position counts from its first.
  const std::uint32_t parent = StackOwner(row, node);
  const std::uint32_t first = DescLayout_UnitFirst(row, row.nodes[parent].word3);
  const std::int64_t k = static_cast<std::int64_t>(node) - first + 1;
  const std::uint16_t g = row.nodes[parent].generation;
  const std::int64_t y = static_cast<std::int64_t>(row.bands[g].y) +
                         k * (row.bands[1].height + kDescStackStep) + n.breakShift;
  return static_cast<std::int32_t>(y);
}

void DescLayout_SetStackedY(DescLayoutRow& row) {
  for (std::uint32_t i = 1; i < row.nodes.size(); ++i) {
    if ((row.nodes[i].nodeFlags & kDescNodeStacked) != 0) {
      row.nodes[i].y = DscTree_GetStackedY(row, i);
    }
  }
}

std::uint16_t DescLayout_MeasureBoxes(DescLayoutRow& row) {
  DescChartServices* services = row.view->services;
  const bool uniform = IsUniform(row);
  const bool cached = (row.flags & kDescSizesCached) != 0;
  // With cached sizes the boxes keep what they measured; the bands are still set afresh, as a
  // rebuilt row starts from empty bands.
  const int passes = cached ? 0 : uniform ? (services->HasItemOptions() ? 3 : 2) : 1;
  std::int32_t uniform_width = 0;
  std::int32_t uniform_height = 0;
  if (cached) {
    for (std::uint32_t i = 1; i < row.nodes.size(); ++i) {
      if (row.nodes[i].kind != 1) continue;
      uniform_width = std::max(uniform_width, row.nodes[i].width);
      uniform_height = std::max(uniform_height, row.nodes[i].height);
    }
  }
  for (int pass = 1; pass <= passes; ++pass) {
    const bool last = pass == passes;
    for (std::uint32_t i = 1; i < row.nodes.size(); ++i) {
      MeasureNode(row, i, pass, last);
      if (last && row.nodes[i].kind == 1) {
        uniform_width = std::max(uniform_width, row.nodes[i].width);
        uniform_height = std::max(uniform_height, row.nodes[i].height);
      }
    }
  }
  if (uniform) {
    // Every individual box takes the largest size; continuation boxes keep their own.
    for (std::uint32_t i = 1; i < row.nodes.size(); ++i) {
      if (row.nodes[i].kind != 1) continue;
      row.nodes[i].width = uniform_width;
      row.nodes[i].height = uniform_height;
    }
  }
  for (std::uint16_t g = 1; g <= row.bandsUsed && g < row.bands.size(); ++g) {
    row.bands[g].height = 0;
    row.bands[g].maxWidth = 0;
  }
  for (std::uint32_t i = 1; i < row.nodes.size(); ++i) {
    const DescNode& n = row.nodes[i];
    if (n.generation >= row.bands.size()) continue;
    DescBand& band = row.bands[n.generation];
    band.height = std::max(band.height, n.height);
    band.maxWidth = std::max(band.maxWidth, n.width);
  }

  if (!cached) {
    row.titleWidth = 0;
    row.titleHeight = 0;
    row.flags &= static_cast<std::uint16_t>(~kDescHasTitle);
    std::int32_t title_width = 0;
    std::int32_t title_height = 0;
    if (row.number == 1 && !row.titleGivenUp &&
        services->MeasureTitle(&title_width, &title_height)) {
      row.titleWidth = title_width;
      row.titleHeight = title_height + kDescBandGap;
      row.flags |= kDescHasTitle;
    }
  }

  // One generation that still does not fit: a row too wide squeezes its bands (a row too tall
  // gives up what DescLayout_GiveUpAtMinimum takes).
  std::int32_t band_width = uniform_width;
  if (TooWideAtMinimum(row, uniform_width)) {
    band_width = kMinimumRowWidth / static_cast<std::int32_t>(row.nodeCount);
  }
  if (uniform) {
    for (std::uint16_t g = 1; g <= row.bandsUsed && g < row.bands.size(); ++g) {
      row.bands[g].maxWidth = band_width;
      row.bands[g].height = std::max(row.bands[g].height, uniform_height);
    }
  }
  row.flags |= kDescSizesCached;
  if ((row.flags & kDescOneColumn) != 0 && row.rootNode != 0) return BuildBandLists(row);
  return kDescMeasured;
}

bool DescLayout_GiveUpAtMinimum(DescLayoutRow& row) {
  if ((row.flags & kDescMinimum) == 0 || !IsUniform(row) || row.nodeCount == 0) return false;
  std::int32_t uniform_width = 0;
  for (std::uint32_t i = 1; i < row.nodes.size(); ++i) {
    if (row.nodes[i].kind == 1) uniform_width = std::max(uniform_width, row.nodes[i].width);
  }
  if (TooWideAtMinimum(row, uniform_width)) return false;
  if (row.view->services->DropLastItem()) {
    ++row.itemsGivenUp;
  } else if ((row.flags & kDescHasTitle) != 0 && !row.titleGivenUp) {
    row.titleGivenUp = true;
  } else {
    return false;
  }
  // The boxes are measured again without what was given up.
  row.flags &= static_cast<std::uint16_t>(~kDescSizesCached);
  return true;
}

std::uint16_t DescLayout_PlaceBands(DescLayoutRow& row) {
  std::int64_t y = 0;
  for (std::uint16_t g = 1; g <= row.bandsUsed && g < row.bands.size(); ++g) {
    DescBand& band = row.bands[g];
    band.y = static_cast<std::int32_t>(y);
    y += static_cast<std::int64_t>(band.height) + band.gapBelow;
    if (y > kMostCoordinate) return kDescBandsOverflow;
  }
  return kDescBandsPlaced;
}

std::uint16_t DescLayout_PlaceUnit(DescLayoutRow& row, std::uint32_t d) {
  DescNode& self = row.nodes[d];
  self.relX = 0;
  if (self.kind != 1) {
    self.x = 0;
    self.blockWidth = self.width;
    return kDescUnitPlaced;
  }
  const std::uint16_t generation = self.generation;
  const std::int32_t gap = UnitGap(row, generation);
  const std::uint32_t first = DescLayout_UnitFirst(row, d);
  const std::uint32_t end = DescLayout_UnitEnd(row, d);

  // A couple whose unit also holds continuation boxes is placed box by box like any unit.
  const bool boxes_beside = (self.nodeFlags & (kDescNodeUnitFrom | kDescNodeUnitOn)) != 0;
  if ((self.nodeFlags & kDescNodeCouple) != 0 && !boxes_beside) {
    const std::uint32_t s = d + 1;
    const std::int64_t couple_children = PlaceChildren(row, s);
    // The descendant's children of a marriage without a known spouse form a block of their own
    // on the descendant's side, so that every box has a place.
    const std::int64_t own_children = PlaceChildren(row, d);
    if (couple_children < 0 || own_children < 0) return kDescUnitOverflow;
    const std::int64_t pair =
        static_cast<std::int64_t>(row.nodes[d].width) + gap + row.nodes[s].width;
    const std::int64_t block = std::max(couple_children, pair);
    const std::int64_t start =
        own_children > 0
            ? own_children + SiblingGap(row, static_cast<std::uint16_t>(generation + 1))
            : 0;
    std::int64_t dx;
    std::int64_t sx;
    if (IsUniform(row)) {
      dx = (block - gap) / 2 - row.bands[generation].maxWidth;
      sx = (block + gap) / 2;
    } else {
      dx = (block - pair) / 2;
      sx = dx + row.nodes[d].width + gap;
    }
    row.nodes[d].x = static_cast<std::int32_t>(start + std::max<std::int64_t>(dx, 0));
    row.nodes[s].x = static_cast<std::int32_t>(start + sx);
    OffsetChildren(row, s, start + (block - couple_children) / 2);
    if (HasStackedChildren(row, s)) PlaceStack(row, s);
    if (HasStackedChildren(row, d)) PlaceStack(row, d);
    const std::int64_t width = start + block + StackWidening(row, s);
    if (width > kMostCoordinate) return kDescUnitOverflow;
    row.nodes[d].blockWidth = static_cast<std::int32_t>(width);
    return kDescUnitPlaced;
  }

  std::int64_t start = 0;
  for (std::uint32_t i = first; i < end; ++i) {
    const std::int64_t family = PlaceChildren(row, i);
    if (family < 0) return kDescUnitOverflow;
    const std::int64_t box = row.nodes[i].width;
    const std::int64_t block = std::max(box, family);
    row.nodes[i].x = static_cast<std::int32_t>(start + (block - box) / 2);
    OffsetChildren(row, i, start + (block - family) / 2);
    if (HasStackedChildren(row, i)) PlaceStack(row, i);
    start += block + StackWidening(row, i);
    if (i + 1 < end) start += gap;
    if (start > kMostCoordinate) return kDescUnitOverflow;
  }
  row.nodes[d].blockWidth = static_cast<std::int32_t>(start);
  return kDescUnitPlaced;
}

std::uint16_t DescLayout_Shift(DescLayoutRow& row, std::uint32_t d, std::int32_t dx) {
  const bool unit = row.nodes[d].kind == 1;
  const std::uint32_t first = unit ? DescLayout_UnitFirst(row, d) : d;
  const std::uint32_t end = unit ? DescLayout_UnitEnd(row, d) : d + 1;
  for (std::uint32_t i = first; i < end; ++i) {
    const std::int64_t x = static_cast<std::int64_t>(row.nodes[i].x) + dx;
    if (x < 0 || x > kMostCoordinate) return kDescShiftOverflow;
    row.nodes[i].x = static_cast<std::int32_t>(x);
  }
  if (!unit) return kDescShifted;
  for (std::uint32_t i = first; i < end; ++i) {
    bool overflow = false;
    ForEachChild(row, i, [&](std::uint32_t c) {
      if (overflow) return;
      const std::int64_t to = static_cast<std::int64_t>(dx) + row.nodes[c].relX;
      if (to < 0 || to > kMostCoordinate ||
          DescLayout_Shift(row, c, static_cast<std::int32_t>(to)) != kDescShifted) {
        overflow = true;
      }
    });
    if (overflow) return kDescShiftOverflow;
  }
  return kDescShifted;
}

bool DescLayout_PlaceTree(DescLayoutRow& row) {
  if (row.rootNode == 0) return true;
  if (DescLayout_PlaceUnit(row, row.rootNode) != kDescUnitPlaced) return false;
  if (DescLayout_Shift(row, row.rootNode, 0) != kDescShifted) return false;
  std::int32_t left = std::numeric_limits<std::int32_t>::max();
  for (std::uint16_t g = 1; g <= row.generationsBuilt && g < row.bands.size(); ++g) {
    const std::uint32_t f = row.bands[g].firstNode;
    if (f != 0 && f < row.nodes.size()) left = std::min(left, row.nodes[f].x);
  }
  for (std::uint32_t i = 1; i < row.nodes.size(); ++i) row.nodes[i].x -= left;
  return true;
}

void DescLayout_SetBandY(DescLayoutRow& row, std::uint16_t band, std::int32_t y) {
  if (band >= row.bands.size()) return;
  row.bands[band].y = y;
  for (std::uint32_t i = row.bands[band].firstNode; i != 0 && i < row.nodes.size(); ++i) {
    DescNode& n = row.nodes[i];
    if (n.generation != band) break;
    if ((n.nodeFlags & kDescNodeStacked) == 0) n.y = y;
  }
}

std::int32_t DescLayout_PagesDown(const DescLayoutRow& row, std::int32_t height) {
  if (height <= 0) return 1;
  std::int32_t overlap = row.view->page_overlap_y;
  // An overlap that leaves no fresh part of a page counts as none.
  if (overlap < 0 || overlap >= height) overlap = 0;
  const std::int64_t step = static_cast<std::int64_t>(height) - overlap;
  const std::int64_t pages =
      (static_cast<std::int64_t>(row.totalHeight) + step - overlap - 1) / step;
  return static_cast<std::int32_t>(std::max<std::int64_t>(pages, 1));
}

namespace {

constexpr std::uint16_t kBoxesAcrossPageBreak = 215;

// How far a crossing box must move past a break, or 0 when none crosses; *misfit is set when a
// crossing box is too big for any page.
struct BreakScan {
  bool crossing = false;
  bool misfit = false;
  std::int64_t highest = std::numeric_limits<std::int64_t>::max();
};

void ScanBox(BreakScan* scan, std::int64_t start, std::int64_t extent, std::int64_t at,
             std::int64_t overlap, std::int64_t room) {
  if (start >= at + overlap || start + extent <= at) return;
  scan->crossing = true;
  if (extent > room) scan->misfit = true;
  scan->highest = std::min(scan->highest, start);
}

// Vertical breaks: every box whose right edge is at or right of a break moves right past it; in
// the one-column arrangement a stacked family moves as one, so its boxes stay one above the
// other. The boxes (and stacked families) are taken as pieces ordered by right edge. A piece
// moved by one break keeps its place in that order, so one sort serves every break: the pieces
// still to the right of the breaks met so far form a suffix of the order, all moved by the same
// running shift, and only the few near a break are looked at. False when a box crossing a break
// is too wide for any page (later breaks are then left alone).
bool MoveOffVerticalBreaks(DescLayoutRow& row) {
  const DescView& view = *row.view;
  const std::int64_t overlap = view.page_overlap_x;
  const std::int64_t step = static_cast<std::int64_t>(view.page_width) - overlap;
  const std::int64_t room =
      static_cast<std::int64_t>(view.page_width) - 2 * (overlap + view.page_margin);
  if (step <= 0 || row.nodeCount == 0) return true;
  // Pieces: each node on its own, except stacked nodes, which join the piece of the first
  // stacked node of their family. Members are listed by piece: piece k's are members[start[k]]
  // up to members[start[k + 1]].
  std::vector<std::uint32_t> piece_of(row.nodeCount + 1, 0);
  std::vector<std::uint32_t> family_piece(row.nodes.size(), 0);  // piece + 1, 0: none yet
  std::vector<std::int64_t> piece_right;
  std::int64_t widest = 0;
  for (std::uint32_t i = 1; i <= row.nodeCount; ++i) {
    const DescNode& n = row.nodes[i];
    widest = std::max<std::int64_t>(widest, n.width);
    const std::int64_t right = static_cast<std::int64_t>(n.x) + n.width;
    std::uint32_t* family = nullptr;
    if ((n.nodeFlags & kDescNodeStacked) != 0) family = &family_piece[StackOwner(row, i)];
    if (family != nullptr && *family != 0) {
      piece_of[i] = *family - 1;
      piece_right[piece_of[i]] = std::max(piece_right[piece_of[i]], right);
      continue;
    }
    piece_of[i] = static_cast<std::uint32_t>(piece_right.size());
    piece_right.push_back(right);
    if (family != nullptr) *family = piece_of[i] + 1;
  }
  const std::size_t pieces = piece_right.size();
  std::vector<std::uint32_t> start(pieces + 1, 0);
  for (std::uint32_t i = 1; i <= row.nodeCount; ++i) ++start[piece_of[i] + 1];
  for (std::size_t k = 1; k <= pieces; ++k) start[k] += start[k - 1];
  std::vector<std::uint32_t> members(row.nodeCount);
  {
    std::vector<std::uint32_t> cursor(start.begin(), start.end() - 1);
    for (std::uint32_t i = 1; i <= row.nodeCount; ++i) members[cursor[piece_of[i]]++] = i;
  }
  std::vector<std::uint32_t> order(pieces);
  for (std::size_t k = 0; k < pieces; ++k) order[k] = static_cast<std::uint32_t>(k);
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return piece_right[a] != piece_right[b] ? piece_right[a] < piece_right[b] : a < b;
  });
  const auto move = [&](std::uint32_t piece, std::int64_t dx) {
    for (std::uint32_t m = start[piece]; m < start[piece + 1]; ++m) {
      DescNode& n = row.nodes[members[m]];
      n.x = static_cast<std::int32_t>(n.x + dx);
    }
  };
  std::int64_t shift = 0;  // added to every piece from `next` on
  std::size_t next = 0;
  bool fits = true;
  std::int64_t total = row.totalWidth;
  for (std::int64_t at = step; at < total; at += step) {
    // Pieces wholly left of this break keep their place from now on.
    while (next < order.size() && piece_right[order[next]] + shift < at) {
      move(order[next], shift);
      ++next;
    }
    BreakScan scan;
    for (std::size_t k = next;
         k < order.size() && piece_right[order[k]] + shift <= at + overlap + widest; ++k) {
      const std::uint32_t piece = order[k];
      for (std::uint32_t m = start[piece]; m < start[piece + 1]; ++m) {
        const DescNode& n = row.nodes[members[m]];
        ScanBox(&scan, n.x + shift, n.width, at, overlap, room);
      }
    }
    if (scan.misfit) {
      fits = false;
      break;
    }
    if (!scan.crossing) continue;
    const std::int64_t moved = at - scan.highest + overlap + view.page_margin;
    shift += moved;
    total += moved;
  }
  for (std::size_t k = next; k < order.size(); ++k) move(order[k], shift);
  row.totalWidth = static_cast<std::int32_t>(total);
  return fits;
}

}  // namespace

bool DescLayout_AvoidPageBreaks(DescLayoutRow& row) {
  const DescView& view = *row.view;
  bool misfit = false;
  // Horizontal breaks: whole bands move down. Uniform stacked boxes stand between the bands:
  // they are looked at one by one, and a stack hanging from a box above the break moves down
  // from its first box reaching past the break on (those above it stay on their page).
  const bool loose_stacks = IsUniform(row) && (row.flags & kDescOneColumn) != 0;
  const std::int64_t step_y = static_cast<std::int64_t>(view.page_height) - view.page_overlap_y;
  const std::int64_t room_y =
      static_cast<std::int64_t>(view.page_height) - 2 * (view.page_overlap_y + view.page_margin);
  for (std::int64_t at = step_y; step_y > 0 && !misfit && at < row.totalHeight; at += step_y) {
    BreakScan scan;
    for (std::uint16_t g = 1; g <= row.bandsUsed; ++g) {
      ScanBox(&scan, row.bands[g].y, row.bands[g].height, at, view.page_overlap_y, room_y);
    }
    for (std::uint32_t i = 1; loose_stacks && i <= row.nodeCount; ++i) {
      const DescNode& n = row.nodes[i];
      if ((n.nodeFlags & kDescNodeStacked) == 0) continue;
      ScanBox(&scan, n.y, n.height, at, view.page_overlap_y, room_y);
    }
    if (scan.misfit) {
      misfit = true;
      break;
    }
    if (!scan.crossing) continue;
    const std::int64_t shift = at - scan.highest + view.page_overlap_y + view.page_margin;
    for (std::uint32_t i = 1; loose_stacks && i <= row.nodeCount; ++i) {
      DescNode& n = row.nodes[i];
      if ((n.nodeFlags & kDescNodeStacked) == 0) continue;
      const DescBand& parent_band = row.bands[row.nodes[StackOwner(row, i)].generation];
      const bool parent_above = static_cast<std::int64_t>(parent_band.y) + parent_band.height < at;
      // Node order runs down a stack: once one box of it reaches past the break, so do the
      // boxes after it.
      if (parent_above && static_cast<std::int64_t>(n.y) + n.height > at) {
        n.breakShift = static_cast<std::int32_t>(n.breakShift + shift);
      }
    }
    for (std::uint16_t g = 1; g <= row.bandsUsed; ++g) {
      DescBand& band = row.bands[g];
      if (band.y >= at || static_cast<std::int64_t>(band.y) + band.height >= at) {
        DescLayout_SetBandY(row, g, static_cast<std::int32_t>(band.y + shift));
      }
    }
    if (loose_stacks) DescLayout_SetStackedY(row);
    row.totalHeight = static_cast<std::int32_t>(row.totalHeight + shift);
  }
  const bool misfit_x = !MoveOffVerticalBreaks(row);
  if (misfit || misfit_x) {
    view.services->Warning(kBoxesAcrossPageBreak);
    return false;
  }
  return true;
}

void DescLayout_CenterOnPage(DescLayoutRow& row, std::int32_t width, std::int32_t height) {
  const std::int32_t dx = (width - row.totalWidth) / 2;
  const std::int32_t dy = (height - row.totalHeight) / 2;
  for (std::uint32_t i = 1; i < row.nodes.size(); ++i) row.nodes[i].x += dx;
  for (std::uint16_t g = 1; g <= row.bandsUsed; ++g) {
    DescLayout_SetBandY(row, g, row.bands[g].y + dy);
  }
}
