// The charts of engine A: the bookkeeping every engine-A layout shares (the generation window,
// the size gate with its questions, the sets of individuals and families already handled, the
// duplicate numbers of individuals shown more than once) and the four concrete charts.
//
// A chart's status says how its last build went: 1 normal, 2 the user declined a large chart,
// 3 the user accepted one, 4 the hard limit stopped the build. It moves from 1 only during one
// build; a new chart starts at 1.
#pragma once

#include <cstdint>

#include "app/charts/graph/chart_graph.h"
#include "app/names/style_set.h"
#include "app/store/paged_array.h"
#include "platform/win/types.h"
#include "wrapper/error.h"

struct FamilyFile;

constexpr ErrorCode kErrChartAlloc = 406;
constexpr ErrorCode kErrChartGrowAlloc = 407;

constexpr int kChartNormal = 1;
constexpr int kChartDeclined = 2;
constexpr int kChartAccepted = 3;
constexpr int kChartHardLimit = 4;

// The size gate: above these the user is asked; at the hard limit the build stops.
constexpr std::uint32_t kChartAskNodes = 100000;
constexpr std::uint32_t kChartAskBoxes = 10000;
constexpr std::uint32_t kChartHardBoxes = 100000;
constexpr unsigned kStringChartTooLarge = 6135;
constexpr unsigned kStringChartAskBoxes = 6138;
constexpr unsigned kStringChartAskNodes = 6139;
constexpr int kGateNodes = 0;
constexpr int kGateBoxes = 1;

// Generations of a stored window lie within this.
constexpr std::int32_t kChartMaxGenerations = 99;

// Duplicate numbers by individual: 128 buckets of chained entries on a paged array.
class DupNumberMap {
 public:
  DupNumberMap();
  ~DupNumberMap();
  DupNumberMap(const DupNumberMap&) = delete;
  DupNumberMap& operator=(const DupNumberMap&) = delete;

  void Put(std::uint32_t id, std::uint32_t number);
  // 0 when the individual has no number.
  std::uint32_t Get(std::uint32_t id);
  std::uint32_t Count() const { return count_; }

 private:
  struct Entry {
    std::uint32_t id;
    std::uint32_t number;
    std::int32_t next;
  };
  std::uint32_t count_ = 0;
  PagedArray entries_;
  std::int32_t heads_[128];
};

// What a fan layout is to the chart that owns it: the chart runs it once a build and deletes it
// with itself. The fan layouts with their node tables (app/charts/fans) derive from it.
class FanChartLayout {
 public:
  virtual ~FanChartLayout() = default;
  virtual int Build(HWND window, std::uint32_t individual, StyleSet set) = 0;
};

// A bit per number, as many as the highest number set needs, in one block of the chart's heap
// (406 or 407 when memory is short). A bit never set reads as clear, and testing allocates nothing.
class ChartBitSet {
 public:
  ChartBitSet() = default;
  ~ChartBitSet();
  ChartBitSet(const ChartBitSet&) = delete;
  ChartBitSet& operator=(const ChartBitSet&) = delete;

  bool Test(std::uint32_t n) const {
    const std::uint32_t word = n / 64;
    return word < count_ && ((words_[word] >> (n % 64)) & 1u) != 0;
  }
  void Set(std::uint32_t n) {
    const std::uint32_t word = n / 64;
    if (word >= count_) Grow(word);
    words_[word] |= std::uint64_t{1} << (n % 64);
  }

 private:
  void Grow(std::uint32_t word);
  std::uint64_t* words_ = nullptr;
  std::uint32_t count_ = 0;
};

class FanChartBase {
 public:
  explicit FanChartBase(FamilyFile* file);
  virtual ~FanChartBase();
  FanChartBase(const FanChartBase&) = delete;
  FanChartBase& operator=(const FanChartBase&) = delete;
  // Charts come from the wrapper's far heap like their nodes (Chart_Alloc, Chart_Free).
  static void* operator new(std::size_t bytes);
  static void operator delete(void* block);

  virtual ChartTree* NewTree(std::uint32_t individual, std::uint32_t family,
                             std::uint32_t index) = 0;
  virtual int Build(HWND window, std::uint32_t individual, StyleSet set);
  virtual FanChartLayout* MakeLayout() = 0;

  // The generation window: false in counting-only mode; otherwise true unless
  // descendant limit < generation < ancestor limit.
  bool OutsideWindow(std::int32_t generation) const;
  // The size gate: true to go on.
  bool CheckSize(std::uint32_t count, int which);

  std::uint32_t TotalNodes() const { return nodes_; }
  std::uint32_t TotalBoxes() const { return boxes_; }
  std::uint32_t TotalDistinct() const { return distinct_; }
  // Kept by the nodes as they are made and removed.
  void CountNode(bool box, bool distinct) {
    ++nodes_;
    boxes_ += box ? 1 : 0;
    distinct_ += distinct ? 1 : 0;
  }
  void UncountNode() { --nodes_; }
  void UncountNodes(std::uint32_t n) { nodes_ -= n; }

  void MarkPlaced(std::uint32_t id) { placed_.Set(2 * id); }
  bool IsPlaced(std::uint32_t id) const { return placed_.Test(2 * id); }
  void MarkExpanded(std::uint32_t id) { expanded_.Set(id); }
  bool IsExpanded(std::uint32_t id) const { return expanded_.Test(id); }
  void MarkFamilyVisited(std::uint32_t mrg) { visited_.Set(mrg); }
  bool IsFamilyVisited(std::uint32_t mrg) const { return visited_.Test(mrg); }
  void MarkChildrenTaken(std::uint32_t mrg) { children_.Set(mrg); }
  bool ChildrenTaken(std::uint32_t mrg) const { return children_.Test(mrg); }
  // Gives the individual the next duplicate number when it has none.
  void MarkDuplicate(std::uint32_t id);
  std::uint32_t DuplicateNumber(std::uint32_t id);

  int Status() const { return status_; }
  void SetStatus(int status) { status_ = status; }
  bool Refused() const { return status_ == kChartDeclined || status_ == kChartHardLimit; }

  ChartTree* Tree(std::uint32_t n);
  std::uint32_t TreeCount() const { return treeCount_; }
  FamilyFile* File() const { return file_; }
  FanChartLayout* Layout() const { return layout_; }
  // Deletes the fan layout the chart had and keeps this one (null: none).
  void ReplaceLayout(FanChartLayout* layout);

  bool ShowsProgress() const { return progress_; }
  bool CountingOnly() const { return countingOnly_; }
  // The deletion's progress: the running share of all nodes deleted.
  void AdvanceDeletion(std::uint32_t nodes);
  // The file statistics' build: progress shown, no window, no questions, no row splitting.
  void BeginCounting() { progress_ = countingOnly_ = true; }
  // The view's build: the progress box advances while the chart is built, laid out and deleted.
  void ShowProgress() { progress_ = true; }
  // Deletes every tree (the count is taken first and cleared): an empty chart.
  void DeleteTrees();

  std::int32_t descendantLimit = 0;  // <= 0
  std::int32_t ancestorLimit = 0;    // >= 0

 protected:
  // Stores the tree at the index of the tree array and raises the count when it grows.
  void PutTree(std::uint32_t index, ChartTree* tree);
  FamilyFile* file_;
  std::uint32_t counter_ = 0;
  int status_ = kChartNormal;
  bool progress_ = false;
  bool countingOnly_ = false;
  FanChartLayout* layout_ = nullptr;

 private:
  PagedArray trees_;
  std::uint32_t treeCount_ = 0;
  std::uint32_t nodes_ = 0;
  std::uint32_t boxes_ = 0;
  std::uint32_t distinct_ = 0;
  std::uint32_t deleted_ = 0;
  std::uint32_t deleteTotal_ = 0;
  ChartBitSet placed_;
  ChartBitSet expanded_;
  ChartBitSet visited_;
  ChartBitSet children_;
  ChartBitSet spare1_;  // kept with the chart; no layout consults them
  ChartBitSet spare2_;
  DupNumberMap numbers_;
};

// The three fan charts, which make the fan layouts, live with them (app/charts/fans).

// MakeLayout, then the fan layout's build with the same arguments; its result (0 for a chart
// that makes no fan layout).
int FanChart_Build(FanChartBase* chart, HWND window, std::uint32_t individual, StyleSet set);

// Memory of the chart objects: nodes, rows, trees and charts (406), grown link arrays (407).
void* Chart_Alloc(std::size_t bytes);
void* Chart_ReAlloc(void* block, std::size_t bytes);
void Chart_Free(void** block);
// Test seam: the nth chart allocation from now on fails as if memory were short (0: none).
void Chart_FailAllocation(int n);
// A block taken from one the chart allocated before (a node from its pool) counts as an allocation
// for the seam: the one asked to fail raises the far heap's shortage.
void Chart_CountAllocation(std::size_t bytes);
