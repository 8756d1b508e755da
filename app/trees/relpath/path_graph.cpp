// The graph of a chart's boxes: adaptors, their links and the vertices that own them.
#include <memory>

#include "app/trees/relpath/relpath.h"
#include "wrapper/memory.h"

namespace {
// Builds the graph that the path search runs on. PathGraph::Add wraps each adaptor in a vertex
// that owns it, the PathNode_Link functions join two adaptors by pushing each into the other's
// list, and PathIndex finds an adaptor by chart and box. The allocations made here share one
// failure countdown.
int g_fail_at = 0;
void Countdown() {
  // With 3 set, two allocations pass and the third arms the wrapper's failure just before its own
  // request; at 0 nothing is counted.
  if (g_fail_at > 0 && --g_fail_at == 0) memory_fail_next(1);
}
}  // namespace

void RelPath_FailAllocation(int n) { g_fail_at = n; }

void* RelPath_Alloc(std::size_t bytes) {
  Countdown();
  return GVX_Malloc(bytes);
}

void* RelPath_Realloc(void* block, std::size_t bytes) {
  Countdown();
  return GVX_Realloc(block, bytes);
}

void* PathNode::operator new(std::size_t bytes) { return RelPath_Alloc(bytes); }
void PathNode::operator delete(void* block) { GVX_Free(&block); }
void* PathVertex::operator new(std::size_t bytes) { return RelPath_Alloc(bytes); }
void PathVertex::operator delete(void* block) { GVX_Free(&block); }

void PathNode_LinkParent(PathNode* parent, PathNode* child) {
  parent->children.Push(child);
  child->parents.Push(parent);
}

void PathNode_LinkSpouses(PathNode* a, PathNode* b) {
  a->spouses.Push(b);
  b->spouses.Push(a);
}

void PathNode_LinkOthers(PathNode* a, PathNode* b) {
  a->others.Push(b);
  b->others.Push(a);
}

void PathNode_PairContinuation(PathNode* a, PathNode* b) {
  PathNode_LinkOthers(a, b);
  a->paired = b->paired = true;
}

PathVertex::PathVertex(PathNode* node) : node_(node) {
  node->vertex = this;
  std::int32_t a = 0;
  std::int32_t b = 0;
  std::int32_t c = 0;
  node_->Coordinates(&a, &b, &c);
  // Only the spread matters: the three numbers mixed so that neighbouring boxes of one chart
  // fall into different buckets.
  std::uint64_t h = static_cast<std::uint32_t>(a);
  h = h * 0x9E3779B97F4A7C15ull + static_cast<std::uint32_t>(b);
  h = h * 0x9E3779B97F4A7C15ull + static_cast<std::uint32_t>(c);
  // Folds the high bits down, since only the low 32 are kept.
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 32;
  hash_ = static_cast<std::uint32_t>(h);
}

PathGraph::~PathGraph() {
  for (PathVertex* v : vertices_) delete v;
}

PathVertex* PathGraph::Add(PathNode* node) {
  // Holds the node until its vertex exists, so a shortage in either step below frees it; after
  // that the vertex's destructor deletes it.
  std::unique_ptr<PathNode> owned(node);
  vertices_.Reserve(vertices_.Count() + 1);  // so that the push below cannot fail
  auto* vertex = new PathVertex(owned.get());
  owned.release();
  vertices_.Push(vertex);
  return vertex;
}

PathIndex::~PathIndex() { GVX_Free(reinterpret_cast<void**>(&nodes_)); }

void PathIndex::AddChart(std::uint32_t boxes) {
  if (first_.Count() == 0) first_.Push(0);  // chart 0 holds nothing
  first_.Push(total_);
  // The extra slot lets boxes count from 1: charts of 3 and 2 boxes start at 0 and 4 and use slots
  // 1 to 3 and 5 to 6.
  total_ += boxes + 1;
}

void PathIndex::Finish() {
  // Sized from the charts added so far, so no AddChart may follow.
  nodes_ = static_cast<PathNode**>(RelPath_Alloc(sizeof(PathNode*) * (total_ + 1)));
}
