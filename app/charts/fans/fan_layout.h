// The node tables of the fan charts: who is shown in an ancestor, descendant or hourglass fan and
// how the boxes hang together. A layout collects the people into a flat table of 40-byte nodes
// linked as a family tree (parents for the ancestor part, spouses and children for the
// descendant part), applies the chart's settings that decide who is in (generations, duplicates,
// siblings in boxes, the direct line to one descendant) and ends each run with the relationship
// highlight's marks, whose result it answers.
//
// Nodes are numbered from 1; node 1 is the starting person and slot 0 stays blank. The chart that
// made the layout keeps the size gate, the sets of individuals and families already handled and
// the duplicate numbers.
//
// A run reads the chart's style set and writes it only to put the direct line back to "all
// descendants" when its settings no longer hold, and then only values that differ, never in a
// read-only file and never while an undo or redo replays: opening a fan leaves a clean file
// clean.
#pragma once

#include <cstdint>

#include "app/charts/graph/fan_chart.h"
#include "app/names/style_set.h"
#include "app/store/paged_array.h"
#include "platform/win/types.h"

struct FamilyFile;

// One box of a fan: ten ints. The meaning of the spouse fields differs between the parts: in the
// ancestor part a father's node points at the mother's node beside it (both fields); in the
// descendant part a person's node holds its first and last spouse nodes, and a spouse node the
// next spouse node in `spouse`.
struct FanNode {
  std::int32_t record;      // individual; 0 blank, or a missing spouse of the hourglass fan
  std::int32_t family;      // the marriage the node stands for (see fan_layout.h's header)
  std::int32_t spouse;      // mother beside a father; first spouse; next spouse
  std::int32_t spouseFlag;  // copy of the mother; last spouse
  std::int32_t nextSibling;
  std::int32_t firstChild;
  std::int32_t lastChild;
  std::int32_t parents;  // the father's node, or the mother's when no father is shown
  std::int32_t selectionMark;
  std::int32_t unambiguousParents;
};
static_assert(sizeof(FanNode) == 40);

// Generation counts read from a style set lie within this.
constexpr std::int32_t kFanMaxGenerations = 99;

// The parents a fan shows for an individual, from its first parent family and the link's
// "in trees and reports" bits: the father unless bit 0 is set; the mother unless bit 4 is set.
// Answers 0 without a parent family, 1 when the mother is left out, else the mother (0 when
// the family has no wife). Every output is cleared first.
int FanLayout_ParentsOf(FamilyFile* file, std::uint32_t individual, std::uint32_t* father,
                        std::uint32_t* mother, std::uint32_t* family);
// True when the husband (wife) of the first parent family exists and is not the natural father
// (mother) over all parent families.
bool FanLayout_HasDistinctParents(FamilyFile* file, std::uint32_t individual);

class FanLayout : public FanChartLayout {
 public:
  FanLayout(FamilyFile* file, FanChartBase* chart);
  ~FanLayout() override;
  FanLayout(const FanLayout&) = delete;
  FanLayout& operator=(const FanLayout&) = delete;

  // The run: builds the table from the starting individual with the set's settings and answers
  // the relationship marking's result.
  int Build(HWND window, std::uint32_t individual, StyleSet set) override = 0;

  int Root() const { return 1; }
  int FirstChild(int n) const { return Node(n).firstChild; }
  int NextSibling(int n) const { return Node(n).nextSibling; }
  int Parents(int n) const { return Node(n).parents; }
  int Spouse(int n) const { return Node(n).spouseFlag != 0 ? Node(n).spouse : 0; }
  int NextSpouse(int n) const { return Node(n).spouse; }
  std::uint32_t Record(int n) const { return std::uint32_t(Node(n).record); }
  bool IsNodeOf(int n, std::uint32_t record) const {
    return n >= 1 && n <= count_ && Record(n) == record;
  }
  std::uint32_t Family(int n) const { return std::uint32_t(Node(n).family); }
  void SetFamily(int n, std::uint32_t family) { At(n).family = std::int32_t(family); }
  int SelectionMark(int n) const { return Node(n).selectionMark; }
  void SetSelectionMark(int n, int mark) { At(n).selectionMark = mark; }
  int UnambiguousParents(int n) const { return Node(n).unambiguousParents; }
  void SetUnambiguousParents(int n, int mark) { At(n).unambiguousParents = mark; }
  int NodeCount() const { return count_; }
  // The generations one shape shows.
  virtual int Generations() const = 0;
  int AncestorGenerations() const { return ancestorGenerations; }
  int DescendantGenerations() const { return descendantGenerations; }
  int OptionA() const { return optionA; }
  int OptionB() const { return optionB; }

  FamilyFile* File() const { return file_; }
  FanChartBase* Chart() const { return chart_; }
  const FanNode& Node(int n) const;

  // Slot n holds the record with no links.
  void InitNode(int n, std::uint32_t record);
  int NewNode(std::uint32_t record);

  int directLine = 0;
  int optionA = 0;
  int optionB = 0;
  int duplicates = 0;
  std::uint32_t lineEnd = 0;
  std::uint16_t ancestorGenerations = 0;
  std::uint16_t descendantGenerations = 0;

 protected:
  FanNode& At(int n) const;
  // Clears slot 0 and the count, and reads item 70.
  void Begin(StyleSet set);
  // The person and every ancestor up to `left` generations: the new node, or 0.
  int AddAncestors(std::uint32_t person, int left);
  // The person's spouses and descendants; with root_exists the person is node 1 already, with
  // keep_missing a marriage without a spouse still gets a (blank) spouse node.
  int AddDescendants(std::uint32_t person, int left, bool root_exists, bool keep_missing);
  // Reads and, where they no longer hold, resets the direct-line settings; in direct-line mode
  // marks the ancestors of the line end. Answers the descendant generations to lay out:
  // `requested`, or 99 on the direct line.
  int ReadDirectLine(HWND window, std::uint32_t individual, StyleSet set, int requested);
  // The relationship highlight's marks, the run's answer.
  int Mark(StyleSet set);

  std::uint16_t smallestAncestorLeft_ = 0;
  std::uint16_t smallestDescendantLeft_ = 0;

 private:
  // A node for the person, seen or marked a duplicate: 0 when the chart refuses another node.
  int MakeNode(std::uint32_t person, bool* seen_before);
  bool OnPath(std::uint32_t person) const;

  FamilyFile* file_;
  FanChartBase* chart_;
  mutable PagedArray nodes_;
  int count_ = 0;
  // The individuals from the starting person to the one being added: a person met again on
  // its own line (a loop in the data) ends that branch.
  std::uint32_t path_[2 * kFanMaxGenerations + 2] = {};
  int pathDepth_ = 0;
};

class AncFanLayout final : public FanLayout {
 public:
  using FanLayout::FanLayout;
  int Build(HWND window, std::uint32_t individual, StyleSet set) override;
  int Generations() const override { return ancestorGenerations; }
};

class DescFanLayout final : public FanLayout {
 public:
  using FanLayout::FanLayout;
  int Build(HWND window, std::uint32_t individual, StyleSet set) override;
  int Generations() const override { return descendantGenerations; }
};

class HrgFanLayout final : public FanLayout {
 public:
  using FanLayout::FanLayout;
  int Build(HWND window, std::uint32_t individual, StyleSet set) override;
  int Generations() const override { return ancestorGenerations + descendantGenerations - 1; }
};

// A generation count as stored, taken within 1-99.
int FanLayout_ClampGenerations(std::uint32_t stored);
