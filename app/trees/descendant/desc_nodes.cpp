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

// Direct-line mode shows the line from the root down to the line end: spouses and children only
// where the line goes on (the line end and its ancestors are marked), and the other children of
// the line when the row asks for them.
bool DirectLine(const DescLayoutRow& row) { return (row.flags & kDescDirectLine) != 0; }

bool LineShowsSpouses(const DescLayoutRow& row, std::uint32_t individual) {
  if (!DirectLine(row)) return true;
  return individual != row.lineEnd && row.view->family->IsMarked(individual);
}

bool LineShowsSpouse(const DescLayoutRow& row, std::uint32_t spouse) {
  return !DirectLine(row) || row.view->family->IsMarked(spouse);
}

bool LineFollowsChild(const DescLayoutRow& row, std::uint32_t child) {
  if (!DirectLine(row) || (row.flags & kDescDirectOthers) != 0) return true;
  return row.view->family->IsMarked(child);
}

// An individual the count pass did not reach has no box (after a count pass only).
bool Reached(const DescLayoutRow& row, std::uint32_t individual) {
  return !row.view->counted || row.view->reach.count(individual) != 0;
}

// An individual met once by the count pass and already placed is not placed again.
bool AlreadyShown(const DescLayoutRow& row, std::uint32_t individual) {
  if (row.view->shown.count(individual) == 0) return false;
  const auto it = row.view->reach.find(individual);
  return it == row.view->reach.end() || it->second < 2;
}

// Notes an individual as placed; true when it had not been before in this build.
bool Show(const DescLayoutRow& row, std::uint32_t individual) {
  return row.view->shown.insert(individual).second;
}

// When duplicates are not repeated, a family already expanded is not expanded again: its box
// stands, with its duplicate number, and shows no children.
bool SkipsRepeatedFamily(DescLayoutRow& row, std::uint32_t p,
                         const std::vector<std::uint32_t>& marriages) {
  if ((row.flags & kDescNoRepeat) == 0) return false;
  bool fresh = false;
  for (std::uint32_t marriage : marriages) {
    if (row.view->expanded.insert(marriage).second) fresh = true;
  }
  if (fresh || marriages.empty()) return false;
  row.nodes[p].childCount = 0;
  return true;
}

DescBookQueries& Book(const DescLayoutRow& row) {
  static DescBookQueries none;
  return row.view->book != nullptr ? *row.view->book : none;
}

DescChartSlot& Slot(const DescLayoutRow& row) { return row.view->slots[row.number]; }

// What the row's slot records of an individual: the family a continuation chart continues.
const DescChartMember* Member(const DescLayoutRow& row, std::uint32_t individual) {
  const DescChartSlot& slot = Slot(row);
  if (slot.parentRow == 0) return nullptr;
  const auto it = slot.members.find(individual);
  return it == slot.members.end() ? nullptr : &it->second;
}

// Whether marriage number `position` of an individual is shown in this row.
bool ShowsMarriage(const DescChartMember* member, std::uint16_t position, std::uint32_t marriage) {
  if (member == nullptr) return true;
  if (member->first_marriage == 0) return marriage == member->marriage;
  return position >= member->first_marriage;
}

// Fills slot i with a continuation box of the row pointing at row `target`.
void SetContinuation(DescLayoutRow& row, std::uint32_t i, std::uint32_t belongs,
                     std::uint16_t target, std::uint16_t flags, std::uint16_t generation) {
  DescNode& n = row.nodes[i];
  n = DescNode{};
  n.kind = 0;
  n.word1 = belongs;
  n.word2 = static_cast<std::uint16_t>(target + row.view->chart_number_offset);
  n.word3 = target | (static_cast<std::uint32_t>(kDescContMessage) << 16);
  if (target > row.number) flags |= kDescContHigher;
  n.word4 = flags;
  n.generation = generation;
  // A box standing in a child list takes a child's place.
  if ((flags & kDescContHangs) == 0) n.nodeFlags = kDescNodeDescendant;
}

std::uint16_t Remaining(std::uint16_t total, std::uint16_t generation) {
  return total >= generation ? static_cast<std::uint16_t>(total - generation + 1) : 1;
}

// A new row that continues the family of `individual` (a unit of generation `generation`) from
// marriage number first_marriage (0: only `marriage`) and child number first_child.
std::uint16_t AddContinuationRow(DescLayoutRow& row, std::uint32_t individual,
                                 std::uint32_t marriage, std::uint16_t first_marriage,
                                 std::uint16_t first_child, std::uint16_t generation) {
  DescView* view = row.view;
  const std::uint16_t number = DescLayoutRow_Add(view);
  DescLayoutRow& next = view->rows[number];
  next.flags &= static_cast<std::uint16_t>(~kDescMainRow);
  next.generationsBuilt = Remaining(row.generations, generation);
  DescChartSlot& slot = view->slots[number];
  slot.root = individual;
  slot.marriage = marriage;
  slot.maxGenerations = Remaining(row.maxGenerations, generation);
  slot.captionOffset = static_cast<std::uint16_t>(generation + row.captionOffset - 1);
  slot.generations = next.generationsBuilt;
  slot.parentRow = row.number;
  DescChartMember& member = slot.members[individual];
  member.first_child = first_child;
  member.first_marriage = first_marriage;
  member.marriage = marriage;
  member.depth = 1;
  return number;
}

// Adds the family unit of an individual and returns its descendant node.
std::uint32_t AddUnit(DescLayoutRow& row, std::uint32_t individual, std::uint32_t owner,
                      std::uint16_t generation) {
  DescFamilySource* family = row.view->family;
  const std::vector<DescMarriage> marriages = family->Marriages(individual);
  const DescChartMember* member = Member(row, individual);
  const std::uint16_t first_shown =
      member == nullptr ? 1 : std::max<std::uint16_t>(1, member->first_marriage);
  std::vector<DescMarriage> spouses;
  std::uint32_t elsewhere = 0;  // the marriage whose spouse is shown on another chart
  std::uint16_t elsewhere_at = 0;
  const bool no_spouses = !LineShowsSpouses(row, individual);
  for (std::size_t k = 0; k < marriages.size() && !no_spouses; ++k) {
    const DescMarriage& m = marriages[k];
    const auto position = static_cast<std::uint16_t>(k + 1);
    if (m.spouse == 0 || !ShowsMarriage(member, position, m.marriage)) continue;
    if (!LineShowsSpouse(row, m.spouse)) continue;
    const bool seen = std::any_of(spouses.begin(), spouses.end(),
                                  [&](const DescMarriage& s) { return s.marriage == m.marriage; });
    if (seen) continue;
    if (position > first_shown && Book(row).SpouseStartsElsewhere(row, individual, position)) {
      elsewhere = m.marriage;
      elsewhere_at = position;
      break;
    }
    spouses.push_back(m);
  }
  const bool from =
      member != nullptr && member->first_marriage > 1 && (row.state & kDescFromPlaced) == 0;
  const bool on = elsewhere != 0;
  const auto count = static_cast<std::uint32_t>(spouses.size());
  const std::uint32_t lead = from ? 1 : 0;
  const auto first = static_cast<std::uint32_t>(row.nodes.size());
  const std::uint32_t total = lead + count + 1 + (on ? 1 : 0);
  Reserve(row, first + total);
  row.nodes.resize(first + total);
  const std::uint32_t d = first + lead + count / 2;

  std::size_t own_children = 0;
  for (std::size_t k = 0; k < marriages.size(); ++k) {
    const DescMarriage& m = marriages[k];
    if (m.spouse == 0 && !no_spouses &&
        ShowsMarriage(member, static_cast<std::uint16_t>(k + 1), m.marriage)) {
      own_children += family->Children(m.marriage, individual).size();
    }
  }
  DescNode& desc = row.nodes[d];
  desc.word1 = individual;
  desc.word2 = owner;
  desc.kind = 1;
  desc.naturalFlags = family->NaturalParents(individual) ? 1 : 0;
  desc.generation = generation;
  desc.spouseCount = static_cast<std::uint16_t>(count);
  desc.childCount = ChildTotal(own_children);
  desc.nodeFlags = kDescNodeDescendant;
  if (Show(row, individual)) desc.nodeFlags |= kDescNodeFirstSeen;
  MarkDuplicate(row, d);
  if (count > 0) desc.nodeFlags |= kDescNodeHasSpouses;
  if (count == 1) desc.nodeFlags |= kDescNodeCouple;

  for (std::uint32_t k = 0; k < count; ++k) {
    const std::uint32_t slot = first + lead + (k < count / 2 ? k : k + 1);
    DescNode& spouse = row.nodes[slot];
    spouse.word1 = spouses[k].spouse;
    spouse.word2 = d;
    spouse.marriage = spouses[k].marriage;
    spouse.kind = 1;
    spouse.generation = generation;
    spouse.childCount = ChildTotal(family->Children(spouses[k].marriage, individual).size());
    if (Show(row, spouse.word1)) spouse.nodeFlags |= kDescNodeFirstSeen;
    MarkDuplicate(row, slot);
  }
  if (from) {
    // The unit continues the family an earlier chart began: the box says where.
    SetContinuation(row, first, d, Slot(row).parentRow, kDescContFrom | kDescContHangs, generation);
    row.nodes[d].nodeFlags |= kDescNodeUnitFrom;
    row.state |= kDescFromPlaced;
  }
  if (on) {
    // The later marriages go on a chart of their own.
    const std::uint16_t target =
        AddContinuationRow(row, individual, elsewhere, elsewhere_at, 1, generation);
    SetContinuation(row, first + total - 1, d, target, kDescContOn | kDescContHangs, generation);
    row.nodes[d].nodeFlags |= kDescNodeUnitOn;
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

// Appends one node to the child list of node p.
std::uint32_t AppendChildSlot(DescLayoutRow& row, std::uint32_t p) {
  const auto i = static_cast<std::uint32_t>(row.nodes.size());
  Reserve(row, i + 1);
  row.nodes.resize(i + 1);
  if (row.nodes[p].word3 == 0) row.nodes[p].word3 = i;
  row.nodes[p].word4 = i;
  return i;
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
  if (SkipsRepeatedFamily(row, p, marriages)) return;
  const auto child_generation = static_cast<std::uint16_t>(generation + 1);
  const DescChartMember* member = Member(row, parent);
  // A continuation chart that takes up a family part way through says so first.
  bool continued = false;
  for (std::uint32_t marriage : marriages) {
    if (member != nullptr && marriage == member->marriage &&
        (member->first_child > 1 || member->first_marriage == 0)) {
      continued = true;
    }
  }
  // A couple's own stack would share its bands with the spouse's stack, so the descendant's
  // children of an unknown spouse beside a couple stand side by side.
  const bool beside_couple = (row.nodes[p].nodeFlags & kDescNodeCouple) != 0;
  const bool leaf =
      !beside_couple && !continued && IsLeafFamily(row, parent, marriages, generation);
  if (continued && (row.state & kDescFromPlaced) == 0) {
    const std::uint32_t c = AppendChildSlot(row, p);
    SetContinuation(row, c, p, Slot(row).parentRow, kDescContFrom, child_generation);
    row.state |= kDescFromPlaced;
  }
  bool first_unit = true;
  for (std::uint32_t marriage : marriages) {
    const bool recorded = member != nullptr && marriage == member->marriage;
    const std::uint16_t first_child = recorded ? member->first_child : 1;
    const std::vector<DescChild> children = row.view->family->Children(marriage, parent);
    for (std::size_t k = 0; k < children.size(); ++k) {
      const DescChild& child = children[k];
      const auto position = static_cast<std::uint16_t>(k + 1);
      DescNode& parent_node = row.nodes[p];
      if (position < first_child || child.excluded || !Reached(row, child.individual) ||
          AlreadyShown(row, child.individual) || !LineFollowsChild(row, child.individual)) {
        if (parent_node.childCount > 0) --parent_node.childCount;
        continue;
      }
      if (Book(row).ChildStartsElsewhere(row, marriage, position)) {
        // This child and the ones after it go on a chart of their own.
        const std::uint16_t target =
            AddContinuationRow(row, parent, marriage, 0, position, generation);
        const std::uint32_t c = AppendChildSlot(row, p);
        SetContinuation(row, c, p, target, kDescContOn, child_generation);
        // In a stacked family the box takes its place in the stack.
        if (leaf) row.nodes[c].nodeFlags |= kDescNodeStacked | kDescNodeAnchored;
        return;
      }
      const std::uint32_t c = AddUnit(row, child.individual, p, child_generation);
      const std::uint32_t left = DescLayout_UnitFirst(row, c);
      if (first_unit || left != c || leaf) row.nodes[left].nodeFlags |= kDescNodeAnchored;
      if (leaf) {
        for (std::uint32_t i = left; i < DescLayout_UnitEnd(row, c); ++i) {
          row.nodes[i].nodeFlags |= kDescNodeStacked;
        }
      }
      if (row.nodes[p].word3 == 0) row.nodes[p].word3 = c;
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

// Rows that an earlier build of this row continued onto are made afresh by this one. Only rows
// at the end go: a row another row added later keeps its number.
void DropContinuations(DescLayoutRow& row) {
  DescView* view = row.view;
  for (;;) {
    const std::uint16_t last = view->row_count;
    if (last <= row.number) return;
    std::uint16_t up = last;
    while (up > row.number && up < view->slots.size()) up = view->slots[up].parentRow;
    if (up != row.number) return;
    DscTree_RemoveRow(view, last);
  }
}

bool BuildNodes(DescLayoutRow& row, std::uint32_t root) {
  DescLayout_PrepareRow(row);
  DropContinuations(row);
  if (!row.view->book_layout) {
    row.view->shown.clear();
    row.view->expanded.clear();
  }
  if ((row.flags & kDescMainRow) == 0) row.state &= static_cast<std::uint16_t>(~kDescFromPlaced);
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
      const DescChartMember* member = Member(row, node.word1);
      const std::vector<DescMarriage> marriages = row.view->family->Marriages(node.word1);
      for (std::size_t k = 0; k < marriages.size() && LineShowsSpouses(row, node.word1); ++k) {
        const DescMarriage& m = marriages[k];
        if (m.spouse == 0 && ShowsMarriage(member, static_cast<std::uint16_t>(k + 1), m.marriage)) {
          unknown.push_back(m.marriage);
        }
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
  const DescNode& n = row.nodes[d];
  return d - n.spouseCount / 2u - ((n.nodeFlags & kDescNodeUnitFrom) != 0 ? 1u : 0u);
}

std::uint32_t DescLayout_UnitEnd(const DescLayoutRow& row, std::uint32_t d) {
  const DescNode& n = row.nodes[d];
  const std::uint16_t count = n.spouseCount;
  return d + (count - count / 2u) + 1u + ((n.nodeFlags & kDescNodeUnitOn) != 0 ? 1u : 0u);
}

std::uint32_t DescLayout_UnitAt(const DescLayoutRow& row, std::uint32_t slot) {
  const DescNode& n = row.nodes[slot];
  if (n.kind == 1 && (n.nodeFlags & kDescNodeDescendant) == 0) return n.word2;
  if (n.kind == 0 && (n.word4 & kDescContHangs) != 0) return n.word1;
  return slot;
}
