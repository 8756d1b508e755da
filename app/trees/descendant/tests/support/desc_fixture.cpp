/*
 * Supplies descendant-layout tests with families held in memory, box sizes computed without
 * drawing, and a driver for the layout steps. Marriages are stored under each known partner and
 * children under the marriage number, and the view reaches both the families and the sizes through
 * pointers set in the constructor. Fill the families first, by hand or with RandomFamily, then
 * call Lay with the root's number.
 */
#include "app/trees/descendant/tests/support/desc_fixture.h"

#include <algorithm>
#include <deque>

std::uint32_t MemoryFamilies::Marry(std::uint32_t individual, std::uint32_t spouse) {
  const std::uint32_t marriage = ++last_marriage_;
  marriages_[individual].push_back({marriage, spouse});
  // A spouse of 0 gets no entry, so MarkLine never climbs to individual 0.
  if (spouse != 0) marriages_[spouse].push_back({marriage, individual});
  children_[marriage];
  return marriage;
}

void MemoryFamilies::AddChild(std::uint32_t marriage, std::uint32_t child, bool excluded) {
  children_[marriage].push_back({child, excluded});
}

std::vector<DescMarriage> MemoryFamilies::Marriages(std::uint32_t individual) {
  // Looks up with find, since operator[] would add an empty entry for each number asked about.
  auto it = marriages_.find(individual);
  return it == marriages_.end() ? std::vector<DescMarriage>{} : it->second;
}

std::vector<DescChild> MemoryFamilies::Children(std::uint32_t marriage, std::uint32_t parent) {
  (void)parent;
  auto it = children_.find(marriage);
  return it == children_.end() ? std::vector<DescChild>{} : it->second;
}

// Climbs breadth-first from line_end, replacing the marks of an earlier call.
void MemoryFamilies::MarkLine(std::uint32_t line_end) {
  marks_.clear();
  std::deque<std::uint32_t> waiting{line_end};
  while (!waiting.empty()) {
    const std::uint32_t person = waiting.front();
    waiting.pop_front();
    // A person reached twice, through intermarriage or a loop in the data, is expanded once, which
    // also ensures the walk ends.
    if (!marks_.insert(person).second) continue;
    for (const auto& [marriage, children] : children_) {
      // The excluded flag is not looked at, so an excluded child still leads up to its parents.
      const bool child_of = std::any_of(children.begin(), children.end(),
                                        [&](const DescChild& c) { return c.individual == person; });
      if (!child_of) continue;
      for (const auto& [parent, marriages] : marriages_) {
        for (const DescMarriage& m : marriages) {
          if (m.marriage == marriage) waiting.push_back(parent);
        }
      }
    }
  }
}

DescBoxSize SetSizes::MeasureBox(std::uint32_t individual, std::uint32_t marriage,
                                 std::uint32_t duplicate, int pass, bool last_pass) {
  (void)marriage;
  (void)duplicate;
  (void)pass;
  (void)last_pass;
  DescBoxSize size;
  // Sizes depend on the number alone, so repeated passes agree: 1003 gives 1200 + 2 * 300 = 1800
  // wide and 600 + 3 * 120 = 960 high, before items are added.
  size.width = varied ? 1200 + static_cast<std::int32_t>(individual % 7) * 300 : 2000;
  size.height = varied ? 600 + static_cast<std::int32_t>(individual % 5) * 120 : 800;
  size.height += items * item_height;
  return size;
}

DescBoxSize SetSizes::MeasureContinuation(std::uint16_t message, std::uint16_t number,
                                          std::uint16_t number2) {
  (void)message;
  (void)number;
  (void)number2;
  DescBoxSize size;
  size.width = 900;
  size.height = 300;
  return size;
}

bool SetSizes::MeasureTitle(std::int32_t* width, std::int32_t* height) {
  // Without a title, width and height are left unwritten.
  if (!title) return false;
  *width = 5000;
  *height = 700;
  return true;
}

DescFixture::DescFixture() {
  // The view keeps addresses of this object's own members, so the fixture must outlive any use of
  // the view.
  view.services = &sizes;
  view.family = &families;
  DescLayoutRow_Add(&view);
}

bool DescFixture::Lay(std::uint32_t root, bool variable, std::uint16_t generations, bool compact) {
  DescLayoutRow& row = Row();
  row.generations = generations;
  // Clears flags left by an earlier Lay, so one fixture can be laid out repeatedly with different
  // settings.
  row.flags = static_cast<std::uint16_t>(row.flags & ~(kDescVariable | kDescSizesCached));
  if (variable) row.flags |= kDescVariable;
  row.flags = static_cast<std::uint16_t>(row.flags & ~kDescOneColumn);
  if (one_column) row.flags |= kDescOneColumn;
  if (!DescLayout_BuildNodes(row, root)) return false;
  if (DescLayout_MeasureBoxes(row) != kDescMeasured) return false;
  if (DescLayout_PlaceBands(row) != kDescBandsPlaced) return false;
  if (!DescLayout_PlaceTree(row)) return false;
  if (compact) DescLayout_Compact(row);
  // Bands count from 1, and their y values are read only after any compacting.
  for (std::uint16_t g = 1; g <= row.bandsUsed; ++g) {
    DescLayout_SetBandY(row, g, row.bands[g].y);
  }
  DescLayout_SetStackedY(row);
  return true;
}

// The root counts towards people but spouses do not: people = 10 allows at most 9 children, plus
// any spouses. The family can end smaller when the queue runs dry.
std::uint32_t RandomFamily(MemoryFamilies& families, std::mt19937& random, int people) {
  const std::uint32_t root = families.NewIndividual();
  std::deque<std::uint32_t> waiting{root};
  int made = 1;
  while (!waiting.empty() && made < people) {
    const std::uint32_t person = waiting.front();
    waiting.pop_front();
    const int marriages = static_cast<int>(random() % 4);  // 0 to 3
    for (int m = 0; m < marriages && made < people; ++m) {
      // About one marriage in five has no known spouse.
      const std::uint32_t spouse = random() % 5 == 0 ? 0 : families.NewIndividual();
      const std::uint32_t marriage = families.Marry(person, spouse);
      const int children = static_cast<int>(random() % 4);
      for (int c = 0; c < children && made < people; ++c) {
        const std::uint32_t child = families.NewIndividual();
        const bool excluded = random() % 13 == 0;
        families.AddChild(marriage, child, excluded);
        // An excluded child counts but is never queued, so it gets no marriages of its own.
        if (!excluded) waiting.push_back(child);
        ++made;
      }
    }
  }
  return root;
}
