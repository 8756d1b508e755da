// The shared bookkeeping of the engine-A charts and the size gate.
#include "app/charts/graph/fan_chart.h"

#include <algorithm>
#include <cstring>

#include "wrapper/memory.h"
#include "wrapper/message_boxes.h"
#include "wrapper/wait_box.h"

namespace {
// Counts down to a forced allocation failure; 0 means off. Set to 3, two allocations pass and the
// third brings it to 0, which arms the failure just before that allocation is made.
int g_chart_fail_at = 0;
void chart_countdown() {
  if (g_chart_fail_at > 0 && --g_chart_fail_at == 0) memory_fail_next(1);
}
}  // namespace

void Chart_FailAllocation(int n) { g_chart_fail_at = n; }

void* Chart_Alloc(std::size_t bytes) {
  chart_countdown();
  return Far_Alloc(bytes, kErrChartAlloc);
}

void* Chart_ReAlloc(void* block, std::size_t bytes) {
  chart_countdown();
  return Far_ReAlloc(block, bytes, kErrChartGrowAlloc);
}

void Chart_Free(void** block) { Far_Free(block); }

// For memory obtained without Chart_Alloc, so that it still takes its turn in the countdown.
// Either branch counts exactly one step.
void Chart_CountAllocation(std::size_t bytes) {
  if (g_chart_fail_at == 1) {
    // The allocation asked to fail: raised by the far heap as for any other.
    void* block = Chart_Alloc(bytes);
    Chart_Free(&block);
  } else {
    chart_countdown();
  }
}

DupNumberMap::DupNumberMap() {
  PagedArray_Init(&entries_, sizeof(Entry));
  // Index 0 is a real entry, so an empty bucket is marked by -1.
  for (std::int32_t& head : heads_) head = -1;
}

DupNumberMap::~DupNumberMap() { PagedArray_Free(&entries_); }

// Ids that share their low seven bits share a chain, such as 5 and 133. A new entry goes to the
// chain's head, so a second Put of an id hides the earlier number from Get.
void DupNumberMap::Put(std::uint32_t id, std::uint32_t number) {
  const std::uint32_t bucket = id & 127;
  auto* entry = static_cast<Entry*>(PagedArray_Slot(&entries_, count_));
  *entry = Entry{id, number, heads_[bucket]};
  heads_[bucket] = static_cast<std::int32_t>(count_++);
}

std::uint32_t DupNumberMap::Get(std::uint32_t id) {
  for (std::int32_t i = heads_[id & 127]; i >= 0;) {
    const auto* entry = static_cast<Entry*>(PagedArray_Slot(&entries_, std::uint32_t(i)));
    if (entry->id == id) return entry->number;
    i = entry->next;
  }
  return 0;
}

void* FanChartBase::operator new(std::size_t bytes) { return Chart_Alloc(bytes); }
void FanChartBase::operator delete(void* block) { Chart_Free(&block); }

ChartBitSet::~ChartBitSet() {
  void* block = words_;
  if (block != nullptr) Chart_Free(&block);
}

void ChartBitSet::Grow(std::uint32_t word) {
  // At least doubles, so that setting rising bits seldom reallocates: from 256 words, word 300
  // gives 512, while word 1000 gives 1001.
  const std::uint32_t count = std::max({word + 1, count_ * 2, 256u});
  const std::size_t bytes = std::size_t{count} * sizeof(std::uint64_t);
  auto* grown = static_cast<std::uint64_t*>(words_ == nullptr ? Chart_Alloc(bytes)
                                                              : Chart_ReAlloc(words_, bytes));
  // Only the added words are cleared; the earlier ones keep their bits.
  std::fill(grown + count_, grown + count, std::uint64_t{0});
  words_ = grown;
  count_ = count;
}

FanChartBase::FanChartBase(FamilyFile* file) : file_(file) {
  PagedArray_Init(&trees_, sizeof(ChartTree*));
}

FanChartBase::~FanChartBase() {
  // Trees go first: their destructors report progress to this chart, and their pointers lie in the
  // array freed last.
  DeleteTrees();
  delete layout_;
  PagedArray_Free(&trees_);
}

int FanChartBase::Build(HWND window, std::uint32_t individual, StyleSet set) {
  return FanChart_Build(this, window, individual, set);
}

bool FanChartBase::OutsideWindow(std::int32_t generation) const {
  if (countingOnly_) return false;
  // Both limits are exclusive: with -3 and 4, generations -2 to 3 are inside.
  return !(descendantLimit < generation && generation < ancestorLimit);
}

bool FanChartBase::CheckSize(std::uint32_t count, int which) {
  if (which == kGateBoxes && !countingOnly_ && count >= kChartHardBoxes) {
    // The status remembers that the message was shown, so later boxes are refused silently.
    if (status_ != kChartHardLimit) {
      MsgBox_StringId(nullptr, kStringChartTooLarge, MB_OK, count);
      status_ = kChartHardLimit;
    }
    return false;
  }
  const std::uint32_t limit = which == kGateNodes ? kChartAskNodes : kChartAskBoxes;
  // A count equal to the limit still passes without a question.
  if (count <= limit) return true;
  // The user is asked once for nodes and boxes together: an accepted node count also lets the box
  // count through, and a refusal holds for both.
  switch (status_) {
    case kChartNormal: {
      if (countingOnly_) {
        status_ = kChartAccepted;
        return true;
      }
      const unsigned question = which == kGateNodes ? kStringChartAskNodes : kStringChartAskBoxes;
      if (MsgBox_StringId(nullptr, question, MB_OKCANCEL, count) == IDOK) {
        status_ = kChartAccepted;
        return true;
      }
      status_ = kChartDeclined;
      return false;
    }
    case kChartDeclined:
      return false;
    default:
      return true;
  }
}

// The odd bit of the id's pair, bit 15 for id 7, says that it has a number. Testing it first keeps
// the number from the first call.
void FanChartBase::MarkDuplicate(std::uint32_t id) {
  if (placed_.Test(2 * id + 1)) return;
  placed_.Set(2 * id + 1);
  numbers_.Put(id, ++counter_);
}

std::uint32_t FanChartBase::DuplicateNumber(std::uint32_t id) {
  if (!placed_.Test(2 * id + 1)) return 0;
  return numbers_.Get(id);
}

ChartTree* FanChartBase::Tree(std::uint32_t n) {
  if (n >= treeCount_) return nullptr;
  return *static_cast<ChartTree**>(PagedArray_Slot(&trees_, n));
}

void FanChartBase::PutTree(std::uint32_t index, ChartTree* tree) {
  *static_cast<ChartTree**>(PagedArray_Slot(&trees_, index)) = tree;
  // Storing at index 4 when there are 2 trees makes the count 5. A tree already in the slot is not
  // deleted.
  if (index >= treeCount_) treeCount_ = index + 1;
}

void FanChartBase::AdvanceDeletion(std::uint32_t nodes) {
  deleted_ += nodes;
  // DeleteTrees sets the total for the length of its run; at 0 there is nothing to measure against
  // and no progress is shown.
  if (deleteTotal_ != 0) WaitBox(deleted_, deleteTotal_, 0);
}

void FanChartBase::DeleteTrees() {
  const std::uint32_t count = treeCount_;
  // Cleared before the deletions, so Tree answers null for every index while trees are being
  // destroyed.
  treeCount_ = 0;
  deleted_ = 0;
  deleteTotal_ = nodes_;
  for (std::uint32_t i = 0; i < count; ++i) {
    auto** slot = static_cast<ChartTree**>(PagedArray_Slot(&trees_, i));
    delete *slot;
    *slot = nullptr;
  }
  deleteTotal_ = 0;
  nodes_ = boxes_ = distinct_ = 0;
}

// The chart takes ownership and deletes the old layout, so passing the current one again would
// leave a dangling pointer.
void FanChartBase::ReplaceLayout(FanChartLayout* layout) {
  delete layout_;
  layout_ = layout;
}

int FanChart_Build(FanChartBase* chart, HWND window, std::uint32_t individual, StyleSet set) {
  // The new layout is made before the old one is deleted. If none is made, the chart is left
  // without a layout and the build answers 0.
  chart->ReplaceLayout(chart->MakeLayout());
  if (chart->Layout() == nullptr) return 0;
  return chart->Layout()->Build(window, individual, set);
}
