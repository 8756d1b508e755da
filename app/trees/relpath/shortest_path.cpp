// The shared steps of every marking: the settings, the ends, the shortest chain and the marks.
#include "app/names/style_access.h"
#include "app/records/ind_record.h"
#include "app/store/style_keys.h"
#include "app/trees/relpath/fib_heap.h"
#include "app/trees/relpath/relpath.h"
#include "app/trees/relpath/vertex_map.h"

namespace {

constexpr double kFar = 1.7e308;

// An individual a box can show: a live record of the file.
bool Usable(FamilyFile* file, std::uint32_t id) { return id != 0 && Ind_IsLive(file, id); }

}  // namespace

bool RelPath_ReadSettings(FamilyFile* file, StyleSet set, std::uint32_t* first,
                          std::uint32_t* second) {
  *first = *second = 0;
  if (file == nullptr || set == 0) return false;
  if (Style_GetValue(file, set, 0, 0, kStyleKeyHighlight) == 0) return false;
  const std::uint32_t a = Style_GetValue(file, set, 0, 0, kStyleKeyHighlightFirst);
  const std::uint32_t b = Style_GetValue(file, set, 0, 0, kStyleKeyHighlightSecond);
  // Continuation and empty boxes show individual 0: a 0 (or a record that is gone) would match
  // them and start the chain at a box of nobody.
  if (!Usable(file, a) || !Usable(file, b)) return false;
  *first = a;
  *second = b;
  return true;
}

bool RelPath_FindEnds(const PathGraph& graph, std::uint32_t first, std::uint32_t second,
                      PathVertex** start, PathVertex** end) {
  *start = *end = nullptr;
  if (first == 0 || second == 0) return false;
  for (std::uint32_t i = 0; i < graph.Count(); ++i) {
    PathVertex* v = graph.At(i);
    const std::uint32_t shown = v->Individual();
    if (shown == 0) continue;
    if (shown == first) {
      *start = v;
    } else if (shown == second) {
      *end = v;
    }
    if (*start != nullptr && *end != nullptr) return true;
  }
  return false;
}

bool RelPath_ShortestPath(const PathGraph& graph, PathVertex* start, PathVertex* end,
                          PathChain* chain) {
  chain->Clear();
  FibHeap heap;
  VertexMap heap_nodes;
  VertexMap before;
  for (std::uint32_t i = 0; i < graph.Count(); ++i) {
    PathVertex* v = graph.At(i);
    v->settled = 0;
    heap_nodes.Put(v, heap.Insert(v, kFar));
  }
  heap.DecreaseKey(static_cast<FibNode*>(heap_nodes.Get(start)), 0);
  bool reached = false;
  while (!heap.Empty()) {
    FibNode* u = heap.ExtractMin();
    // Whatever is left lies beyond every link from the start.
    if (u->key >= kFar) break;
    PathVertex* uv = u->vertex;
    uv->settled = 1;
    if (uv == end || uv->Equals(*end)) {
      reached = true;
      break;
    }
    const double next = u->key + 1;
    const PathNode* node = uv->Node();
    for (const RelArray<PathNode*>* list :
         {&node->parents, &node->spouses, &node->children, &node->others}) {
      for (PathNode* n : *list) {
        PathVertex* v = n->vertex;
        if (v->settled != 0) continue;
        auto* hn = static_cast<FibNode*>(heap_nodes.Get(v));
        if (next < hn->key) {
          before.Put(v, uv);
          heap.DecreaseKey(hn, next);
        }
      }
    }
  }
  if (!reached) return false;
  // Back from the end, then turned round.
  for (PathVertex* v = end; v != nullptr;) {
    chain->Push(v);
    v = v == start ? nullptr : static_cast<PathVertex*>(before.Get(v));
  }
  for (std::uint32_t i = 0, j = chain->Count() - 1; i < j; ++i, --j) {
    PathVertex* t = (*chain)[i];
    (*chain)[i] = (*chain)[j];
    (*chain)[j] = t;
  }
  return true;
}

bool RelPath_MarkChain(const PathGraph& graph, std::uint32_t first, std::uint32_t second) {
  PathVertex* start = nullptr;
  PathVertex* end = nullptr;
  if (!RelPath_FindEnds(graph, first, second, &start, &end)) return false;
  PathChain chain;
  if (!RelPath_ShortestPath(graph, start, end, &chain)) return false;
  for (PathVertex* v : chain) v->Node()->SetMark(true);
  return true;
}
