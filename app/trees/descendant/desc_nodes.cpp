// Node building: family units (a descendant with its spouses in consecutive slots) added in one
// pass over the node array, children hung from the spouse node of their marriage, or from the
// descendant's own node for a marriage without a known spouse.
#include <algorithm>

#include "app/trees/descendant/desc_geometry.h"
#include "app/trees/descendant/desc_view.h"

namespace {

constexpr std::uint16_t kMostChildren = 99;

std::uint16_t ChildTotal(std::size_t count) {
  return static_cast<std::uint16_t>(std::min<std::size_t>(count, kMostChildren));
}

void Reserve(DescLayoutRow& row, std::size_t wanted) {
  if (wanted <= row.nodeCapacity) return;
  const std::size_t capacity = (wanted + kDescNodeStep - 1) / kDescNodeStep * kDescNodeStep;
  row.nodes.reserve(capacity);
  row.nodeCapacity = static_cast<std::uint32_t>(capacity);
}

// The marriages an individual's unit shows: each marriage with a known spouse once, in order.
std::vector<DescMarriage> ShownSpouses(const std::vector<DescMarriage>& marriages) {
  std::vector<DescMarriage> shown;
  for (const DescMarriage& m : marriages) {
    if (m.spouse == 0) continue;
    const bool seen = std::any_of(shown.begin(), shown.end(),
                                  [&](const DescMarriage& s) { return s.marriage == m.marriage; });
    if (!seen) shown.push_back(m);
  }
  return shown;
}

// An individual the count pass reached more than once is marked and numbered alike in each box.
void MarkDuplicate(DescLayoutRow& row, std::uint32_t i) {
  DescView* view = row.view;
  DescNode& n = row.nodes[i];
  const auto it = view->reach.find(n.word1);
  if (it == view->reach.end() || it->second < 2) return;
  if ((n.nodeFlags & kDescNodeContRoot) == 0) n.nodeFlags |= kDescNodeDuplicate;
  std::uint32_t& number = view->duplicate_numbers[n.word1];
  if (number == 0) number = ++view->duplicate_counter;
  n.duplicateNumber = number;
}

// Adds the family unit of an individual and returns its descendant node.
std::uint32_t AddUnit(DescLayoutRow& row, std::uint32_t individual, std::uint32_t owner,
                      std::uint16_t generation) {
  DescFamilySource* family = row.view->family;
  const std::vector<DescMarriage> marriages = family->Marriages(individual);
  const std::vector<DescMarriage> spouses = ShownSpouses(marriages);
  const auto count = static_cast<std::uint32_t>(spouses.size());
  const auto first = static_cast<std::uint32_t>(row.nodes.size());
  Reserve(row, first + count + 1);
  row.nodes.resize(first + count + 1);
  const std::uint32_t d = first + count / 2;

  std::size_t own_children = 0;
  for (const DescMarriage& m : marriages) {
    if (m.spouse == 0) own_children += family->Children(m.marriage, individual).size();
  }
  DescNode& desc = row.nodes[d];
  desc.word1 = individual;
  desc.word2 = owner;
  desc.kind = 1;
  desc.naturalFlags = 1;  // join (natural parents): the preferred-parents check of the records
  desc.generation = generation;
  desc.spouseCount = static_cast<std::uint16_t>(count);
  desc.childCount = ChildTotal(own_children);
  desc.nodeFlags = kDescNodeDescendant;
  MarkDuplicate(row, d);
  if (count > 0) desc.nodeFlags |= kDescNodeHasSpouses;
  if (count == 1) desc.nodeFlags |= kDescNodeCouple;

  for (std::uint32_t k = 0; k < count; ++k) {
    const std::uint32_t slot = k < count / 2 ? first + k : first + k + 1;
    DescNode& spouse = row.nodes[slot];
    spouse.word1 = spouses[k].spouse;
    spouse.word2 = d;
    spouse.marriage = spouses[k].marriage;
    spouse.kind = 1;
    spouse.generation = generation;
    spouse.childCount = ChildTotal(family->Children(spouses[k].marriage, individual).size());
    MarkDuplicate(row, slot);
  }
  return d;
}

// In the one-column arrangement a family whose children have no children to show is stacked.
bool IsLeafFamily(DescLayoutRow& row, std::uint32_t parent,
                  const std::vector<std::uint32_t>& marriages, std::uint16_t generation) {
  if ((row.flags & kDescOneColumn) == 0) return false;
  if (generation + 1 >= row.generations) return true;
  DescFamilySource* family = row.view->family;
  for (std::uint32_t marriage : marriages) {
    for (const DescChild& child : family->Children(marriage, parent)) {
      if (child.excluded) continue;
      for (const DescMarriage& m : family->Marriages(child.individual)) {
        if (!family->Children(m.marriage, child.individual).empty()) return false;
      }
    }
  }
  return true;
}

// Hangs the children of the marriages from node p, the descending parent being individual.
void AddChildren(DescLayoutRow& row, std::uint32_t p, std::uint32_t parent,
                 const std::vector<std::uint32_t>& marriages) {
  if (row.nodes[p].childCount == 0) return;
  const std::uint16_t generation = row.nodes[p].generation;
  if (generation >= row.generations || generation >= row.maxGenerations) {
    row.nodes[p].childCount = 0;  // the chart ends here
    return;
  }
  // A couple's own stack would share its bands with the spouse's stack, so the descendant's
  // children of an unknown spouse beside a couple stand side by side.
  const bool beside_couple = (row.nodes[p].nodeFlags & kDescNodeCouple) != 0;
  const bool leaf = !beside_couple && IsLeafFamily(row, parent, marriages, generation);
  bool first_unit = true;
  for (std::uint32_t marriage : marriages) {
    for (const DescChild& child : row.view->family->Children(marriage, parent)) {
      if (child.excluded) {
        --row.nodes[p].childCount;
        continue;
      }
      const std::uint32_t c =
          AddUnit(row, child.individual, p, static_cast<std::uint16_t>(generation + 1));
      const std::uint32_t left = DescLayout_UnitFirst(row, c);
      if (first_unit || left != c || leaf) row.nodes[left].nodeFlags |= kDescNodeAnchored;
      if (leaf) {
        for (std::uint32_t i = left; i < DescLayout_UnitEnd(row, c); ++i) {
          row.nodes[i].nodeFlags |= kDescNodeStacked;
        }
      }
      if (first_unit) row.nodes[p].word3 = c;
      row.nodes[p].word4 = c;
      first_unit = false;
    }
  }
}

bool BuildNodes(DescLayoutRow& row, std::uint32_t root);

}  // namespace

void DescLayout_PrepareRow(DescLayoutRow& row) {
  row.nodes.clear();
  row.nodeCapacity = 0;
  Reserve(row, 1);
  row.nodes.resize(1);
  row.bands.assign(kDescMaxBands, DescBand{});
  row.nodeCount = 0;
  row.rootNode = 0;
  row.generationsBuilt = 0;
  row.bandsUsed = 0;
}

namespace {

// A rebuild with fewer generations yields the same nodes up to where it ends, so sizes measured
// by an earlier build carry over; any difference drops the cache.
void KeepSizes(DescLayoutRow& row, const std::vector<DescNode>& before) {
  if ((row.flags & kDescSizesCached) == 0) return;
  for (std::uint32_t i = 1; i < row.nodes.size(); ++i) {
    if (i >= before.size() || before[i].word1 != row.nodes[i].word1 ||
        before[i].kind != row.nodes[i].kind) {
      row.flags &= static_cast<std::uint16_t>(~kDescSizesCached);
      return;
    }
    row.nodes[i].width = before[i].width;
    row.nodes[i].height = before[i].height;
  }
}

}  // namespace

bool DescLayout_BuildNodes(DescLayoutRow& row, std::uint32_t root) {
  std::vector<DescNode> before;
  if ((row.flags & kDescSizesCached) != 0) before.swap(row.nodes);
  const bool complete = BuildNodes(row, root);
  KeepSizes(row, before);
  return complete;
}

namespace {

bool BuildNodes(DescLayoutRow& row, std::uint32_t root) {
  DescLayout_PrepareRow(row);
  if (root == 0) return true;
  const std::uint32_t root_node = AddUnit(row, root, 0, 1);
  if ((row.flags & kDescMainRow) == 0) {
    const std::uint32_t end = DescLayout_UnitEnd(row, root_node);
    for (std::uint32_t i = DescLayout_UnitFirst(row, root_node); i < end; ++i) {
      row.nodes[i].nodeFlags |= kDescNodeContRoot;
    }
  }
  std::uint16_t current = 0;
  bool complete = true;
  for (std::uint32_t i = 1; i < row.nodes.size(); ++i) {
    const std::uint16_t generation = row.nodes[i].generation;
    if (generation != current) {
      if (generation > row.maxGenerations || generation > row.generations ||
          generation >= kDescMaxBands) {
        row.nodes.resize(i);
        break;
      }
      current = generation;
      DescBand& band = row.bands[generation];
      band.firstNode = i;
      band.gapBelow = kDescBandGap;
      band.unitGap = kDescUnitGap;
      band.siblingGap = kDescUnitGap;
    }
    if (row.nodes.size() - 1 > row.nodeLimit) {
      // Too many boxes: the chart ends one generation above the one being built.
      row.maxGenerations = static_cast<std::uint16_t>(current > 1 ? current - 1 : 1);
      complete = false;
      break;
    }
    const DescNode node = row.nodes[i];
    if (node.kind != 1) continue;
    if ((node.nodeFlags & kDescNodeDescendant) != 0) {
      std::vector<std::uint32_t> unknown;
      for (const DescMarriage& m : row.view->family->Marriages(node.word1)) {
        if (m.spouse == 0) unknown.push_back(m.marriage);
      }
      AddChildren(row, i, node.word1, unknown);
    } else {
      AddChildren(row, i, row.nodes[node.word2].word1, {node.marriage});
    }
  }
  row.nodeCount = static_cast<std::uint32_t>(row.nodes.size() - 1);
  row.generationsBuilt = current;
  row.bandsUsed = current;
  row.rootNode = root_node;
  return complete;
}

}  // namespace

std::uint32_t DescLayout_UnitFirst(const DescLayoutRow& row, std::uint32_t d) {
  return d - row.nodes[d].spouseCount / 2u;
}

std::uint32_t DescLayout_UnitEnd(const DescLayoutRow& row, std::uint32_t d) {
  const std::uint16_t count = row.nodes[d].spouseCount;
  return d + (count - count / 2u) + 1u;
}

std::uint32_t DescLayout_UnitAt(const DescLayoutRow& row, std::uint32_t slot) {
  const DescNode& n = row.nodes[slot];
  if (n.kind == 1 && (n.nodeFlags & kDescNodeDescendant) == 0) return n.word2;
  return slot;
}
