#include "app/exchange/merge/direct_line.h"

#include <algorithm>

#include "app/exchange/merge/merge_context.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_links.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/trees/pedigree/pedigree_walk.h"
#include "wrapper/error.h"

struct MergeLines {
  // By individual id: whether its parents were read, and the parents in walk order.
  std::vector<std::uint8_t> read;
  std::vector<std::vector<std::uint32_t>> parents;
  // The walk a node was last reached in: nothing needs clearing between walks.
  std::vector<std::uint32_t> reached;
  std::uint32_t walk = 0;
};

namespace {

// The parent-link positions as the pedigree walk takes them: position i is the father (i even)
// or the mother (i odd) of parent family i / 2.
const std::vector<std::uint32_t>& ParentsOf(MergeLines* lines, FamilyFile* file,
                                            std::uint32_t individual) {
  if (individual >= lines->read.size()) {
    lines->read.resize(individual + 1, 0);
    lines->parents.resize(individual + 1);
  }
  std::vector<std::uint32_t>& parents = lines->parents[individual];
  if (lines->read[individual] != 0) return parents;
  parents.clear();
  const std::uint32_t positions = 2 * Ind_CountParents(file, individual);
  for (std::uint32_t i = 0; i < positions; ++i) {
    const std::uint32_t family = Ind_GetLink(file, individual, IND_PARENTS_MARRIAGES, i / 2);
    if (family == 0) continue;
    const std::uint32_t parent =
        Mrg_GetLink(file, family, (i & 1) != 0 ? MRG_WIFE : MRG_HUSBAND, 1);
    if (parent != 0) parents.push_back(parent);
  }
  lines->read[individual] = 1;
  return parents;
}

// True when target is start or one of its ancestors. Depth first, each individual expanded once,
// with the pedigree walk's limit on the depth. Nodes the walk numbered `known` reached are not
// expanded either (0: none). *loop (may be null) is set when start is its own ancestor.
bool Reaches(MergeLines* lines, FamilyFile* file, std::uint32_t start, std::uint32_t target,
             std::uint32_t known, bool* loop) {
  if (start == 0) return false;
  const std::uint32_t limit = Ind_Limit(file);
  if (lines->reached.size() < limit) lines->reached.resize(limit, 0);
  if (++lines->walk == 0) {
    std::fill(lines->reached.begin(), lines->reached.end(), 0);
    lines->walk = 1;
  }
  const std::uint32_t walk = lines->walk;
  struct Level {
    std::uint32_t node;
    std::uint32_t next;
  };
  Level stack[kPedWalkLevels];
  int top = 0;
  stack[0] = {start, 0};
  bool fresh = true;
  for (;;) {
    Level& level = stack[top];
    bool expand = true;
    if (fresh) {
      if (level.node == target) return true;
      if (top > 0 && level.node == start && loop != nullptr) *loop = true;
      // Ids past the individuals (damaged links) are reached but never expanded.
      if (level.node >= limit) {
        expand = false;
      } else if (lines->reached[level.node] == walk ||
                 (known != 0 && lines->reached[level.node] == known)) {
        expand = false;
      } else {
        lines->reached[level.node] = walk;
      }
    }
    std::uint32_t parent = 0;
    if (expand) {
      const std::vector<std::uint32_t>& parents = ParentsOf(lines, file, level.node);
      if (level.next < parents.size()) parent = parents[level.next++];
    }
    if (parent != 0) {
      if (top + 1 >= kPedWalkLevels) Error(kErrPedWalkTooDeep, 0);
      stack[++top] = {parent, 0};
      fresh = true;
      continue;
    }
    if (top == 0) return false;
    --top;
    fresh = false;
  }
}

}  // namespace

bool MergeLines_IsDirectLine(MergeLines* lines, FamilyFile* file, std::uint32_t a,
                             std::uint32_t b) {
  bool loop = false;
  if (Reaches(lines, file, a, b, 0, &loop)) return true;
  // Every individual the first walk reached is a or one of a's ancestors; unless a is its own
  // ancestor, a is above none of them, so the walk up from b need not go past them.
  return Reaches(lines, file, b, a, loop ? 0 : lines->walk, nullptr);
}

void MergeLines_Forget(MergeLines* lines, std::uint32_t individual) {
  if (lines != nullptr && individual < lines->read.size()) lines->read[individual] = 0;
}

void MergeLines_ForgetAll(MergeLines* lines) {
  if (lines != nullptr) std::fill(lines->read.begin(), lines->read.end(), 0);
}

MergeLinesScope::MergeLinesScope(MergeContext* context) : context_(context) {
  if (context_->lines == nullptr) {
    own_ = new MergeLines;
    context_->lines = own_;
  }
}

MergeLinesScope::~MergeLinesScope() {
  if (own_ == nullptr) return;
  context_->lines = nullptr;
  delete own_;
}
