#include "app/trees/pedigree/pedigree_walk.h"

#include <vector>

#include "app/records/family_links.h"
#include "app/records/ind_flags.h"
#include "app/records/marriage.h"
#include "app/store/page_pool.h"
#include "app/trees/pedigree/walk_internal.h"

namespace pedigree {

NodeMarks::NodeMarks(FamilyFile* file) : file_(file), limit_(Ind_Limit(file)) {
  Bits_Init(&marriages_);
}

NodeMarks::~NodeMarks() { Bits_Free(&marriages_); }

void NodeMarks::Clear() {
  Cache_ResetKind9(file_, 0);
  Bits_Free(&marriages_);
  Bits_Init(&marriages_);
}

bool NodeMarks::Test(std::uint32_t node) {
  if (node >= limit_) return Bits_Test(&marriages_, node - limit_) != 0;
  return Ind_GetFlag(file_, node, IND_TEMP_1) != 0;
}

void NodeMarks::Set(std::uint32_t node) {
  if (node >= limit_) {
    Bits_Set(&marriages_, node - limit_);
  } else {
    Ind_SetFlag(file_, node, IND_TEMP_1, 1);
  }
}

}  // namespace pedigree

namespace {

using pedigree::NodeMarks;
using pedigree::WalkUp;

// A set of walk nodes for one call, freed however the call ends.
class NodeSet {
 public:
  NodeSet() { Bits_Init(&bits_); }
  ~NodeSet() { Bits_Free(&bits_); }
  NodeSet(const NodeSet&) = delete;
  NodeSet& operator=(const NodeSet&) = delete;
  bool Test(std::uint32_t node) { return Bits_Test(&bits_, node) != 0; }
  void Set(std::uint32_t node) { Bits_Set(&bits_, node); }
  void Clear(std::uint32_t node) { Bits_Clear(&bits_, node); }

 private:
  Bits bits_;
};

// Marks start and every ancestor not yet marked (a marked node is not expanded again).
void MarkLine(FamilyFile* file, NodeMarks& marks, std::uint32_t start) {
  WalkUp(file, start, kWalkAllLinks, [&](std::uint32_t node, std::uint16_t, std::uint32_t, int) {
    if (marks.Test(node)) return kWalkPrune;
    marks.Set(node);
    return kWalkContinue;
  });
}

// True when target is start or one of its ancestors; every node visited is marked and a marked
// node is not expanded again.
bool ReachesMarking(FamilyFile* file, NodeMarks& marks, std::uint32_t start, std::uint32_t target) {
  bool found = false;
  WalkUp(file, start, kWalkAllLinks, [&](std::uint32_t node, std::uint16_t, std::uint32_t, int) {
    if (node == target) {
      found = true;
      return kWalkStop;
    }
    if (marks.Test(node)) return kWalkPrune;
    marks.Set(node);
    return kWalkContinue;
  });
  return found;
}

}  // namespace

void PedWalk_Run(FamilyFile* file, std::uint32_t start, int mode, PedWalkCallback callback,
                 void* data) {
  WalkUp(file, start, mode,
         [&](std::uint32_t node, std::uint16_t depth, std::uint32_t below, int flag) {
           return callback(file, node, depth, below, flag, data);
         });
}

bool PedWalk_IsMarriageNode(FamilyFile* file, std::uint32_t id) { return id >= Ind_Limit(file); }

bool PedWalk_IsAncestor(FamilyFile* file, std::uint32_t start, std::uint32_t target) {
  NodeSet visited;
  bool found = false;
  WalkUp(file, start, kWalkAllLinks, [&](std::uint32_t node, std::uint16_t, std::uint32_t, int) {
    if (node == target) {
      found = true;
      return kWalkStop;
    }
    if (visited.Test(node)) return kWalkPrune;
    visited.Set(node);
    return kWalkContinue;
  });
  return found;
}

void PedWalk_MarkAncestors(FamilyFile* file, std::uint32_t individual) {
  NodeMarks marks(file);
  marks.Clear();
  MarkLine(file, marks, individual);
}

bool PedWalk_HaveCommonAncestor(FamilyFile* file, std::uint32_t a, std::uint32_t b) {
  NodeMarks marks(file);
  marks.Clear();
  MarkLine(file, marks, a);
  // b's side marks nothing. A node reached again needs no second look: what lies above it was
  // looked at the first time, so the answer and the order it is found in stay those of a walk
  // that follows every path, without the time such a walk takes through a pedigree that meets
  // itself again and again. A node reached again while it is still on the path below is a loop
  // in the data, which a walk of every path would follow until it is too deep: 427 as there.
  NodeSet visited;
  NodeSet on_path;
  std::vector<std::uint32_t> path;
  bool found = false;
  WalkUp(file, b, kWalkAllLinks, [&](std::uint32_t node, std::uint16_t depth, std::uint32_t, int) {
    while (path.size() > depth) {
      on_path.Clear(path.back());
      path.pop_back();
    }
    if (marks.Test(node)) {
      found = true;
      return kWalkStop;
    }
    if (on_path.Test(node)) Error(kErrPedWalkTooDeep, 0);
    if (visited.Test(node)) return kWalkPrune;
    visited.Set(node);
    on_path.Set(node);
    path.push_back(node);
    return kWalkContinue;
  });
  return found;
}

bool PedWalk_IsDirectLine(FamilyFile* file, std::uint32_t a, std::uint32_t b) {
  NodeMarks marks(file);
  marks.Clear();
  if (ReachesMarking(file, marks, a, b)) return true;
  marks.Clear();
  return ReachesMarking(file, marks, b, a);
}

bool PedWalk_HasParentsField(FamilyFile* file, std::uint32_t marriage) {
  return Mrg_HasEnded(file, marriage);
}
