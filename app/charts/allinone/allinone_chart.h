// The all-in-one chart: everybody connected to a root individual as one graph of boxes in
// generation rows (the family graph), then every individual not yet shown as the root of a
// further tree (unrelated and step-family trees).
//
// The family graph adds, from each person: the parents of every parent family (one row up), the
// spouses of every marriage (beside, on the right) and the children of every family (one row
// down), within the chart's generation window and size gate. Lines that would skip rows run
// through connector nodes in the rows between; an individual reached a second time gets a further
// box joined to the first by a same-person link, and every box of such an individual shows its
// duplicate number. Where the parents lie outside the window an empty parent node brings in the
// siblings.
//
// The additions follow one order exactly (parents, then spouses, then children; relatives in
// record order), since the rows and the duplicate numbers follow it. A long line of descent
// would nest one call per relative, so the additions run from an explicit stack of frames, each
// resuming where its nested addition returns.
//
// Bad data ends a branch without a box and without an error: a parent family, marriage or
// relative that is no live record, a child the family lists that does not list the family back,
// and an individual who would be his own ancestor.
#pragma once

#include <cstdint>

#include "app/charts/graph/fan_chart.h"

// The view's keys the build reads.
inline constexpr StyleKey kAioKeyAllGenerations = 0x83000;
inline constexpr StyleKey kAioKeyAncestors = 0x4E800;
inline constexpr StyleKey kAioKeyDescendants = 0x50000;
inline constexpr StyleKey kAioKeyUnrelated = 0x81000;
inline constexpr StyleKey kAioKeySolitary = 0x81800;
inline constexpr StyleKey kAioKeyStepFamilies = 0x80800;
inline constexpr StyleKey kAioKeySiblingOrder = 0x82000;

constexpr unsigned kStringAioDeleting = 272;

class AllInOneChart final : public FanChartBase {
 public:
  explicit AllInOneChart(FamilyFile* file);
  ~AllInOneChart() override;
  ChartTree* NewTree(std::uint32_t individual, std::uint32_t family, std::uint32_t index) override;
  int Build(HWND window, std::uint32_t individual, StyleSet set) override;
  FanChartLayout* MakeLayout() override { return nullptr; }

  std::int32_t showSteps = 0;
  std::int32_t showUnrelated = 0;
  std::int32_t showSolitary = 0;
  std::int32_t siblingOrder = 0;

  // The first box of an individual in the tree being built (null: none yet there); every further
  // box of it is joined to that one by a same-person link.
  ChartElem*& FirstBox(std::uint32_t individual);

  // Test seam: the additions nest as calls instead of running from the explicit stack (the
  // order is the same; only a deep line of descent tells them apart).
  bool nestedAdditions = false;

 private:
  PagedArray firstBoxes_;
};

// Builds the chart: tree 0 (never shown), tree 1 for the individual, then with the unrelated
// trees on a tree for each individual not yet placed. Without a property set it counts only (the
// file statistics). Answers 1. An error (406, 407 or a cancelled progress box) deletes every
// tree, leaves the status at 4 and passes on; the caller then deletes the chart.
int AllInOneChart_Build(AllInOneChart* chart, HWND window, std::uint32_t individual, StyleSet set);
// Deletes the chart and every tree, advancing the progress box when the chart shows progress.
void AllInOneChart_Delete(AllInOneChart** chart);

// The family graph.
void ChartTree_AddPerson(ChartTree* tree, std::uint32_t individual, std::uint32_t family,
                         std::int32_t generation, int direction, std::int32_t data, ChartElem* node,
                         bool create);
// A new row above the row, with connectors above the nodes up to the node; answers the row
// where the new node goes (the row itself when counting only).
ChartRow* Row_MakeRoomAbove(ChartRow* row, ChartElem* node, ChartTree* tree);

// The most generations a counting build reaches in any tree of the file (the file statistics);
// 0 for a file without individuals. The progress box advances while it counts.
std::uint32_t AllInOne_CountGenerations(FamilyFile* file);
