// Nodes and their links.
#include "app/charts/graph/chart_graph.h"

#include <sanitizer/asan_interface.h>

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>

#include "app/charts/graph/fan_chart.h"
#include "platform/win/gdi_types.h"
#include "wrapper/memory.h"

namespace {

// Nodes come in slabs of the far heap, thousands at a time: a chart of a large file makes millions
// of them, and frees more than half again while it is laid out, so a heap block each cost more
// than the building itself. A freed node goes on the free list for the next one; when no node of
// any chart is left the heap's slabs go back to it and the mapped ones wait for the next chart.
class NodePool {
 public:
  void* Take() {
    void* block = free_;
    if (block != nullptr) {
      ASAN_UNPOISON_MEMORY_REGION(block, sizeof(ChartElem));
      free_ = *static_cast<void**>(block);
    } else {
      if (slabs_ == nullptr || used_ == slabs_->count) Grow();
      block = slabs_->nodes + used_++ * sizeof(ChartElem);
      ASAN_UNPOISON_MEMORY_REGION(block, sizeof(ChartElem));
    }
    ++live_;
    return block;
  }
  void Give(void* block) {
    Free(block);
    if (--live_ == 0) Release();
  }
  // Many at once, as the fold gives back a row of connectors: the count is taken down once.
  void GiveMany(ChartElem* const* blocks, std::size_t count) {
    if (count == 0) return;
    for (std::size_t i = 0; i < count; ++i) Free(blocks[i]);
    live_ -= count;
    if (live_ == 0) Release();
  }

 private:
  // The first slabs are small blocks of the heap, enough for a chart of a small file; later ones
  // double up to a few megabytes and are mapped from the system with their pages made at once:
  // a chart of a large file takes hundreds of megabytes of nodes, and taking each page at its
  // first write cost more than building the chart. A slab's nodes start on a cache line and lie
  // side by side, so the passes that walk a row (whose nodes mostly come one after another)
  // read memory in order.
  static constexpr std::size_t kFirstSlab = 512;
  static constexpr std::size_t kMappedFrom = 4096;  // nodes
  static constexpr std::size_t kLargestSlab = 32768;
  static constexpr std::size_t kLine = 64;
  struct Slab {
    Slab* next;
    unsigned char* nodes;
    std::size_t count;   // nodes it holds
    std::size_t bytes;   // its size
    bool mapped;
  };

  void Grow() {
    const std::size_t count =
        slabs_ == nullptr ? kFirstSlab : std::min(slabs_->count * 2, kLargestSlab);
    const std::size_t bytes = sizeof(Slab) + kLine + count * sizeof(ChartElem);
    void* block = nullptr;
    bool mapped = false;
    Slab** spare = &spares_;
    while (*spare != nullptr && (*spare)->count != count) spare = &(*spare)->next;
    if (count >= kMappedFrom && *spare != nullptr) {
      // Counted as a new one would be.
      Chart_CountAllocation(bytes);
      block = *spare;
      *spare = (*spare)->next;
      ASAN_UNPOISON_MEMORY_REGION(block, sizeof(Slab));
      mapped = true;
      mapped_ += bytes;
    } else if (count >= kMappedFrom) {
      // Counted as any other block of the chart's (the failure seam falls on it in turn).
      Chart_CountAllocation(bytes);
      block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE,
                   -1, 0);
      mapped = block != MAP_FAILED;
      if (!mapped) block = nullptr;
      if (mapped) mapped_ += bytes;
    }
    if (block == nullptr) block = Chart_Alloc(bytes);
    auto* slab = static_cast<Slab*>(block);
    const auto after = reinterpret_cast<std::uintptr_t>(slab + 1);
    slab->nodes = reinterpret_cast<unsigned char*>((after + kLine - 1) & ~std::uintptr_t(kLine - 1));
    slab->count = count;
    slab->bytes = bytes;
    slab->mapped = mapped;
    slab->next = slabs_;
    slabs_ = slab;
    used_ = 0;
    ASAN_POISON_MEMORY_REGION(slab->nodes, count * sizeof(ChartElem));
  }
  void Release() {
    while (slabs_ != nullptr) {
      Slab* next = slabs_->next;
      ASAN_UNPOISON_MEMORY_REGION(slabs_->nodes, slabs_->count * sizeof(ChartElem));
      if (slabs_->mapped) {
        // Kept for the next chart, whose nodes would otherwise take fresh pages again; a chart
        // of a large file that is drawn again (a new root, the options changed) then costs no
        // more than the first.
        mapped_ -= slabs_->bytes;
        ASAN_POISON_MEMORY_REGION(slabs_->nodes, slabs_->count * sizeof(ChartElem));
        slabs_->next = spares_;
        spares_ = slabs_;
      } else {
        void* block = slabs_;
        Chart_Free(&block);
      }
      slabs_ = next;
    }
    free_ = nullptr;
  }

  void Free(void* block) {
    *static_cast<void**>(block) = free_;
    free_ = block;
    ASAN_POISON_MEMORY_REGION(block, sizeof(ChartElem));
  }

  Slab* slabs_ = nullptr;
  Slab* spares_ = nullptr;  // mapped slabs of charts gone
  std::size_t used_ = 0;  // nodes handed out of the newest slab
  void* free_ = nullptr;
  std::size_t live_ = 0;
  std::size_t mapped_ = 0;

 public:
  std::size_t Mapped() const { return mapped_; }
};

NodePool& node_pool() {
  static NodePool pool;
  return pool;
}

}  // namespace

std::size_t ChartNodes_MappedBytes() { return node_pool().Mapped(); }

// A node's block, counted as any other block of the chart's.
inline void* take_node() {
  Chart_CountAllocation(sizeof(ChartElem));
  return node_pool().Take();
}

void* ChartElem::operator new(std::size_t bytes) {
  if (bytes != sizeof(ChartElem)) return Chart_Alloc(bytes);
  return take_node();
}

void ChartElem::operator delete(void* block, std::size_t bytes) {
  if (block == nullptr) return;
  if (bytes != sizeof(ChartElem)) {
    Chart_Free(&block);
    return;
  }
  node_pool().Give(block);
}

// See the header.
static_assert(sizeof(ChartElem) <= 104);

// Inlined where the builds make connectors; nothing outside this file makes one.
[[gnu::always_inline]] inline ChartElem::ChartElem(ChartTree* tree)
    : individual(0), family(0), kind(kNodeConnector) {
  ++tree->nodeCount;
  tree->owner->CountNode(false, false);
}

ChartElem::ChartElem(ChartTree* tree, std::int32_t individual_, std::int32_t family_,
                     std::int32_t kind_)
    : individual(individual_), family(family_), kind(static_cast<std::int8_t>(kind_)) {
  if (tree == nullptr) return;
  FanChartBase* chart = tree->owner;
  const bool box = kind == kNodeBox;
  const bool distinct =
      box && individual != 0 && !chart->IsPlaced(static_cast<std::uint32_t>(individual));
  ++tree->nodeCount;
  tree->boxCount += box ? 1 : 0;
  tree->distinctCount += distinct ? 1 : 0;
  chart->CountNode(box, distinct);
}


void ChartElem::ReleaseLinks() {
  for (int d = 0; d < 2; ++d) {
    if (Many(d)) Chart_Free(reinterpret_cast<void**>(&upDown_[d].many.links));
  }
  if (Sided()) {
    for (ChartLink*& links : sides_->links) {
      if (links != nullptr) Chart_Free(reinterpret_cast<void**>(&links));
    }
    Chart_Free(reinterpret_cast<void**>(&sides_));
  }
}

std::uint32_t ChartElem::AppendLink(int direction, ChartElem* target, std::uint32_t counterpart,
                                    std::int32_t data) {
  const ChartLink link{target, counterpart, data};
  // The capacity is the count rounded up to a power of two: a node keeps no capacity field, and
  // most nodes hold one link of a direction.
  if (direction < 2) {
    UpDown& u = upDown_[direction];
    const std::uint32_t count = UpDownCount(direction);
    if (count == 0) {
      u.one = link;
    } else if (count == 1) {
      auto* grown = static_cast<ChartLink*>(Chart_Alloc(sizeof(ChartLink) * 2));
      grown[0] = u.one;
      grown[1] = link;
      u.many.links = grown;
      u.many.count = 2;
      shape_ |= std::uint8_t(kManyUp << direction);
    } else {
      if (std::has_single_bit(count)) {
        u.many.links =
            static_cast<ChartLink*>(Chart_ReAlloc(u.many.links, sizeof(ChartLink) * count * 2));
      }
      u.many.links[count] = link;
      u.many.count = count + 1;
    }
    return count;
  }
  if (!Sided()) {
    auto* sides = static_cast<Sides*>(Chart_Alloc(sizeof(Sides)));
    *sides = Sides{};
    sides_ = sides;  // a line's box, if any, gives way
    shape_ |= kSided;
  }
  std::uint32_t& count = sides_->count[direction - 2];
  ChartLink*& links = sides_->links[direction - 2];
  if (count == 0) {
    links = static_cast<ChartLink*>(Chart_Alloc(sizeof(ChartLink)));
  } else if (std::has_single_bit(count)) {
    links = static_cast<ChartLink*>(Chart_ReAlloc(links, sizeof(ChartLink) * count * 2));
  }
  links[count] = link;
  shape_ |= std::uint8_t(kSideLinks << (direction - 2));
  return count++;
}

template <int Direction>
void ChartElem::SpliceFirst(ChartElem* node) {
  constexpr int direction = Direction;
  constexpr int reverse = Link_Reverse(direction);
  ChartLink& link = node->Link(direction, 0);
  ChartElem* old = link.target;
  const std::uint32_t old_at = link.counterpart;
  upDown_[reverse].one = ChartLink{node, 0, link.data};
  upDown_[direction].one = ChartLink{old, old_at, link.data};
  link.target = this;
  link.counterpart = 0;
  ChartLink& back = old->Link(reverse, old_at);
  back.target = this;
  back.counterpart = 0;
}

ChartElem* ChartElem::OtherParentAt(std::uint32_t n) const {
  ChartElem* up = UpAt(n);
  return up != nullptr ? up->LinkAt(n, kLinkLeftPartner) : nullptr;
}

ChartElem* ChartElem::LatestAppearance() {
  ChartElem* node = this;
  if (node->SameCount() == 0) return node;
  node = node->SameAt(node->SameCount() - 1);
  // A long chain of appearances is followed without recursion; a ring of them cannot make it
  // loop, since every step goes to a node with more than one link and stops at the others.
  for (std::uint32_t steps = 0; node->SameCount() > 1 && steps < 1000000; ++steps) {
    ChartElem* later = node->SameAt(node->SameCount() - 1);
    if (later == node) break;
    node = later;
  }
  return node;
}

ChartElem* ChartElem::GroupEnd() {
  ChartElem* node = this;
  // A further box of the same individual beside it in its row carries the couple on; one in
  // another row belongs to another group.
  ChartElem* latest = LatestAppearance();
  if (latest->row == node->row && latest->x > node->x) node = latest;
  const std::uint32_t spouses = node->RightSpouseCount();
  if (spouses == 0) return node;
  ChartElem* end = nullptr;
  for (std::uint32_t i = 0; i < spouses; ++i) {
    ChartElem* spouse = node->LinkAt(i, kLinkRightSpouse);
    ChartElem* spouse_end = spouse->GroupEnd();
    if (spouse_end != spouse) end = spouse_end;
  }
  return end != nullptr ? end : node->LinkAt(spouses - 1, kLinkRightSpouse);
}

void Node_Link(ChartElem* from, int direction, std::int32_t data, ChartElem* to) {
  const int reverse = Link_Reverse(direction);
  const std::uint32_t at_from = from->Count(direction);
  const std::uint32_t at_to = to->Count(reverse) + (from == to && direction == reverse ? 1 : 0);
  from->AppendLink(direction, to, at_to, data);
  to->AppendLink(reverse, from, at_from, data);
}

ChartElem* Node_InsertBetween(ChartElem* node, ChartTree* tree, std::int32_t individual,
                              std::int32_t family, int direction, std::int32_t data,
                              std::int32_t kind, std::uint32_t position) {
  // Until both of its links stand the new node is nobody's: a failed growth must not lose it.
  std::unique_ptr<ChartElem> owned(new ChartElem(tree, individual, family, kind));
  ChartElem* made = owned.get();
  if (node->Count(direction) == 0) {
    Node_Link(node, direction, data, made);
    return owned.release();
  }
  const int reverse = Link_Reverse(direction);
  ChartLink& link = node->Link(direction, position);
  ChartElem* old = link.target;
  const std::uint32_t old_at = link.counterpart;
  // The new node's two links are appended first, so that a failed growth leaves the old link as
  // it was.
  const std::uint32_t back = made->AppendLink(reverse, node, position, data);
  const std::uint32_t onward = made->AppendLink(direction, old, old_at, data);
  ChartLink& relinked = node->Link(direction, position);
  relinked.target = made;
  relinked.counterpart = back;
  ChartLink& old_back = old->Link(reverse, old_at);
  old_back.target = made;
  old_back.counterpart = onward;
  if (direction == kLinkUp && kind != kNodeBox) {
    made->SetLineBox(node->kind == kNodeBox ? node : node->LineBox());
  }
  return owned.release();
}

namespace {

// A connector made above a node with a link up: it takes the node's first link up and carries
// the box its line comes down to. Inline: the builds make millions of them.
[[gnu::always_inline]] inline ChartElem* make_up_connector(ChartElem* node, ChartTree* tree) {
  auto* made = ::new (take_node()) ChartElem(tree);
  made->SpliceFirst<kLinkUp>(node);
  made->SetLineBox(node->kind == kNodeBox ? node : node->LineBox());
  return made;
}

// A connector above a node that has a link up, appended to the row: Node_AddConnector's and
// Row_Append's work in one inlined step, with the node's counting of its constructor.
inline ChartElem* append_up_connector(ChartRow* above, ChartElem* node, ChartTree* tree) {
  if (node->UpCount() == 0) return nullptr;
  ChartElem* made = make_up_connector(node, tree);
  Row_Append(above, made);
  return made;
}

}  // namespace

ChartElem* Node_AddConnector(ChartElem* node, ChartTree* tree, int direction) {
  if (node->Count(direction) == 0) return nullptr;
  if (direction > kLinkDown) {
    return Node_InsertBetween(node, tree, 0, 0, direction, node->Link(direction, 0).data,
                              kNodeConnector, 0);
  }
  if (direction == kLinkUp) return make_up_connector(node, tree);
  auto* made = ::new (take_node()) ChartElem(tree);
  made->SpliceFirst<kLinkDown>(node);
  return made;
}

ChartElem* Row_AppendUpConnector(ChartRow* above, ChartElem* node, ChartTree* tree) {
  return append_up_connector(above, node, tree);
}

void Row_AppendUpConnectors(ChartRow* above, ChartElem* from, ChartElem* through,
                            ChartTree* tree) {
  for (ChartElem* n = from; n != nullptr; n = n->next) {
    append_up_connector(above, n, tree);
    if (n == through) break;
  }
}

bool Node_HasLinkTo(const ChartElem* node, int direction, const ChartElem* other) {
  for (std::uint32_t i = 0; i < node->Count(direction); ++i) {
    if (node->Link(direction, i).target == other) return true;
  }
  return false;
}

ChartElem* Node_FirstBox(ChartElem* node, int direction) {
  while (node != nullptr && node->kind != kNodeBox) {
    if (direction == kLinkDown && node->LineBox() != nullptr) return node->LineBox();
    node = node->FirstLink(direction);
  }
  return node;
}

bool Node_SameParents(ChartElem* a, ChartElem* b) {
  if (a->UpCount() == 0 || b->UpCount() == 0) return false;
  return Node_FirstBox(a->Up(), kLinkUp) == Node_FirstBox(b->Up(), kLinkUp);
}

RECT Node_Rect(const ChartElem* node) {
  return RECT{node->x, node->y, node->x + node->width, node->y + node->height};
}

void Node_SwapLinkSlots(ChartElem* node, int direction, ChartElem* a, ChartElem* b) {
  std::uint32_t ia = node->Count(direction);
  std::uint32_t ib = ia;
  for (std::uint32_t i = 0; i < node->Count(direction); ++i) {
    const ChartElem* target = node->Link(direction, i).target;
    if (target == a && ia == node->Count(direction)) ia = i;
    if (target == b && ib == node->Count(direction)) ib = i;
  }
  if (ia == node->Count(direction) || ib == node->Count(direction) || ia == ib) return;
  const int reverse = Link_Reverse(direction);
  ChartLink& la = node->Link(direction, ia);
  ChartLink& lb = node->Link(direction, ib);
  const ChartLink held = la;
  la = lb;
  lb = held;
  la.target->Link(reverse, la.counterpart).counterpart = ia;
  lb.target->Link(reverse, lb.counterpart).counterpart = ib;
}

void Node_DeleteConnector(ChartElem* connector, ChartTree* tree) {
  delete connector;  // its links are released with it; nothing else points at it now
  --tree->nodeCount;
  tree->owner->UncountNode();
}

void Node_DeleteConnectors(ChartElem* const* connectors, std::size_t count, ChartTree* tree) {
  // Each releases the links it holds apart (a line has none unless it gained side links).
  for (std::size_t i = 0; i < count; ++i) connectors[i]->~ChartElem();
  node_pool().GiveMany(connectors, count);
  tree->nodeCount -= std::uint32_t(count);
  tree->owner->UncountNodes(std::uint32_t(count));
}

void Node_Collapse(ChartElem* node, ChartTree* tree, int direction) {
  ChartElem* connector = Node_SkipConnector(node, direction);
  if (connector == nullptr) return;
  // The node stands where the connector stood.
  ChartRow* from = node->row;
  ChartRow* to = connector->row;
  ChartElem* before = connector->prev;
  Row_Remove(to, connector);
  Node_DeleteConnector(connector, tree);
  if (from != nullptr) Row_Remove(from, node);
  Row_PutAfter(to, node, before);
  if (from != nullptr && from->count == 0) Row_Unlink(from, tree);
}
