// The relationship path highlight: the boxes of a laid-out chart as a graph, the shortest chain
// of family links between a box of one chosen individual and a box of another, and the marks set
// on the boxes of that chain. Every box chart marks through this core: an adaptor per chart
// family (a PathNode subclass) says which individual a box shows, how boxes are linked and how a
// box is marked; the chart's drawing then draws the lines between two marked boxes in the chart's
// relationship colour.
//
// Nothing outlives a call but the marks. Every object is allocated through the wrapper's heap, so
// a shortage raises 406; whatever was built is freed on the way out and nothing is marked.
//
// Everything runs on the user-interface thread.
#pragma once

#include <cstdint>
#include <memory>

#include "app/names/style_set.h"
#include "app/store/style_keys.h"
#include "app/trees/relpath/relpath_array.h"

struct FamilyFile;
class PathVertex;

// One box as a graph vertex. The four lists hold the box's neighbours (not owned): parents,
// spouses, children and other appearances (the two ends of a branch cut across charts).
class PathNode {
 public:
  PathNode() = default;
  PathNode(const PathNode&) = delete;
  PathNode& operator=(const PathNode&) = delete;
  virtual ~PathNode() = default;
  // Both adaptors stand for the same box.
  virtual bool SameBox(const PathNode& other) const = 0;
  // Three numbers that identify the box (its hash).
  virtual void Coordinates(std::int32_t* a, std::int32_t* b, std::int32_t* c) const = 0;
  // The individual the box shows; 0 for a box that shows none.
  virtual std::uint32_t Individual() const = 0;
  virtual void SetMark(bool flag) = 0;

  // Adaptors come from the wrapper's heap: a shortage raises 406 like every other allocation here.
  static void* operator new(std::size_t bytes);
  static void operator delete(void* block);

  RelArray<PathNode*> parents;
  RelArray<PathNode*> spouses;
  RelArray<PathNode*> children;
  RelArray<PathNode*> others;
  PathVertex* vertex = nullptr;  // the vertex that owns the node
  // A continuation box whose other end on another chart is linked already.
  bool paired = false;
};

// Adaptors found again by chart and box (both from 1), in place of a search of the graph.
class PathIndex {
 public:
  PathIndex() = default;
  ~PathIndex();
  PathIndex(const PathIndex&) = delete;
  PathIndex& operator=(const PathIndex&) = delete;

  // Charts 1, 2, ... in order, each with its number of boxes; then Finish before At.
  void AddChart(std::uint32_t boxes);
  void Finish();
  PathNode*& At(std::uint16_t chart, std::uint32_t box) { return nodes_[first_[chart] + box]; }

 private:
  RelArray<std::uint32_t> first_;
  std::uint32_t total_ = 0;
  PathNode** nodes_ = nullptr;
};

// Links both ways.
void PathNode_LinkParent(PathNode* parent, PathNode* child);
void PathNode_LinkSpouses(PathNode* a, PathNode* b);
void PathNode_LinkOthers(PathNode* a, PathNode* b);
// The two ends of a branch cut across charts: other appearances of each other, both paired.
void PathNode_PairContinuation(PathNode* a, PathNode* b);

// A vertex of the graph: it owns one box's node and carries the search's settled flag. (The
// all-in-one chart's vertices, keyed by its person objects, come with that chart.)
class PathVertex {
 public:
  explicit PathVertex(PathNode* node);
  ~PathVertex() { delete node_; }
  PathVertex(const PathVertex&) = delete;
  PathVertex& operator=(const PathVertex&) = delete;
  static void* operator new(std::size_t bytes);
  static void operator delete(void* block);

  PathNode* Node() const { return node_; }
  bool Equals(const PathVertex& other) const { return node_->SameBox(*other.node_); }
  std::uint32_t Hash() const { return hash_; }
  std::uint32_t Individual() const { return node_->Individual(); }

  std::uint32_t settled = 0;

 private:
  PathNode* node_;
  std::uint32_t hash_;  // of the node's coordinates, taken once
};

// The vertices of one chart, in the order they were added; owns them.
class PathGraph {
 public:
  PathGraph() = default;
  ~PathGraph();
  PathGraph(const PathGraph&) = delete;
  PathGraph& operator=(const PathGraph&) = delete;

  // Takes the node (made with new) into a new vertex; on a shortage the node is freed and 406
  // raised.
  PathVertex* Add(PathNode* node);
  std::uint32_t Count() const { return vertices_.Count(); }
  PathVertex* At(std::uint32_t i) const { return vertices_[i]; }

 private:
  RelArray<PathVertex*> vertices_;
};

// The chain from start to end, both included.
using PathChain = RelArray<PathVertex*>;

// False when the highlight (item 252) is off, or when either chosen individual is 0, deleted or
// beyond the file's records (a box that shows nobody must never be an end); otherwise the two.
bool RelPath_ReadSettings(FamilyFile* file, StyleSet set, std::uint32_t* first,
                          std::uint32_t* second);
// The ends: walking the graph in order, a vertex showing the first individual becomes the start,
// else one showing the second becomes the end, a later match replacing an earlier one, until both
// have been seen. False without both (always when first == second).
bool RelPath_FindEnds(const PathGraph& graph, std::uint32_t first, std::uint32_t second,
                      PathVertex** start, PathVertex** end);
// Dijkstra's search, every link of length 1, on a Fibonacci heap: false when end cannot be
// reached from start; otherwise the chain.
bool RelPath_ShortestPath(const PathGraph& graph, PathVertex* start, PathVertex* end,
                          PathChain* chain);
// The shared steps after the graph is built: the ends, the chain, and the mark on every box of
// the chain. True when a chain was marked.
bool RelPath_MarkChain(const PathGraph& graph, std::uint32_t first, std::uint32_t second);
