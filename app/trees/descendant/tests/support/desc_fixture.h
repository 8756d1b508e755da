// Families kept in memory and a measuring double of the chart boxes for the descendant tests.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "app/trees/descendant/desc_geometry.h"
#include "app/trees/descendant/desc_view.h"

class MemoryFamilies : public DescFamilySource {
 public:
  // Adds a marriage of individual with spouse (0: unknown) and returns its number.
  std::uint32_t Marry(std::uint32_t individual, std::uint32_t spouse);
  void AddChild(std::uint32_t marriage, std::uint32_t child, bool excluded = false);
  std::uint32_t NewIndividual() { return ++last_individual_; }

  std::vector<DescMarriage> Marriages(std::uint32_t individual) override;
  std::vector<DescChild> Children(std::uint32_t marriage, std::uint32_t parent) override;
  // Marks the line end and every ancestor through any family.
  void MarkLine(std::uint32_t line_end) override;
  bool IsMarked(std::uint32_t individual) override { return marks_.count(individual) != 0; }

 private:
  std::set<std::uint32_t> marks_;
  std::map<std::uint32_t, std::vector<DescMarriage>> marriages_;
  std::map<std::uint32_t, std::vector<DescChild>> children_;
  std::uint32_t last_marriage_ = 0;
  std::uint32_t last_individual_ = 1000;
};

// Boxes sized by individual number (variable) or a set size; continuation boxes a set size.
class SetSizes : public DescChartServices {
 public:
  bool varied = true;
  bool title = false;
  // The box items the boxes show, which DropLastItem gives up one by one; each makes every box
  // item_height taller. The items removed from the settings, as KeepDroppedItems is told.
  int items = 0;
  std::int32_t item_height = 0;
  std::vector<int> kept_drops;
  DescBoxSize MeasureBox(std::uint32_t individual, std::uint32_t marriage, std::uint32_t duplicate,
                         int pass, bool last_pass) override;
  DescBoxSize MeasureContinuation(std::uint16_t message, std::uint16_t number,
                                  std::uint16_t number2) override;
  bool MeasureTitle(std::int32_t* width, std::int32_t* height) override;
  bool DropLastItem() override { return items > 0 && --items >= 0; }
  void KeepDroppedItems(std::uint16_t count) override { kept_drops.push_back(count); }
  void RestoreDroppedItems(std::uint16_t count) override { items += count; }
};

struct DescFixture {
  MemoryFamilies families;
  SetSizes sizes;
  DescView view;
  bool one_column = false;  // what Lay builds
  DescFixture();
  DescLayoutRow& Row() { return view.rows[1]; }
  // Builds the nodes and the geometry of row 1 from root.
  bool Lay(std::uint32_t root, bool variable, std::uint16_t generations = 99, bool compact = false);
};

// A random descendant family of up to `people` descendants under root; returns the root.
std::uint32_t RandomFamily(MemoryFamilies& families, std::mt19937& random, int people);
