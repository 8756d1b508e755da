// The walk engine behind PedWalk_Run, for this folder's own files: the same walk with any
// callable as its callback, and the IND_TEMP_1 marks of walk nodes.
#pragma once

#include <cstdint>

#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_links.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/store/bits.h"
#include "app/trees/pedigree/pedigree_walk.h"
#include "wrapper/error.h"

namespace pedigree {

// Whether the walk in `mode` follows the link at parent-link position i of an individual, and
// the link's relation code.
inline unsigned LinkRelation(FamilyFile* file, std::uint32_t ind, std::uint32_t i) {
  return Ind_GetParentage(file, ind, (i & 1) != 0 ? IND_PARENTAGES_2 : IND_PARENTAGES_1, i / 2);
}
inline bool LinkFollowed(FamilyFile* file, std::uint32_t ind, std::uint32_t i, int mode) {
  if (mode == kWalkAllLinks) return true;
  const unsigned flag = (i & 1) != 0 ? IND_IN_TREES_REPORTS_2 : IND_IN_TREES_REPORTS_1;
  if (Ind_GetParentUseFlag(file, ind, flag, i / 2) != 0) return false;
  return mode == kWalkIncludedLinks || LinkRelation(file, ind, i) == kRelationNatural;
}

// Walks up from start as PedWalk_Run does: visit(node, depth, below, path_flag) answers
// kWalkStop, kWalkPrune or anything else to go on.
template <typename Visit>
void WalkUp(FamilyFile* file, std::uint32_t start, int mode, Visit&& visit) {
  if (start == 0) return;
  struct Level {
    std::uint32_t node;
    std::uint32_t next;  // the next parent-link position to try
    std::uint8_t flag;
  };
  Level stack[kPedWalkLevels];
  const std::uint32_t limit = Ind_Limit(file);
  int top = 0;
  stack[0] = {start, 0, 0};
  bool fresh = true;
  for (;;) {
    Level& level = stack[top];
    bool pruned = false;
    if (fresh) {
      const int answer =
          visit(level.node, std::uint16_t(top), top > 0 ? stack[top - 1].node : 0, int(level.flag));
      if (answer == kWalkStop) return;
      pruned = answer == kWalkPrune;
    }
    std::uint32_t parent = 0;
    std::uint8_t flag = 0;
    if (!pruned && level.node < limit) {
      const std::uint32_t positions = 2 * Ind_CountParents(file, level.node);
      for (std::uint32_t i = level.next; i < positions && parent == 0; ++i) {
        const std::uint32_t family = Ind_GetLink(file, level.node, IND_PARENTS_MARRIAGES, i / 2);
        if (family == 0) continue;
        const bool mother = (i & 1) != 0;
        const std::uint32_t found = Mrg_GetLink(file, family, mother ? MRG_WIFE : MRG_HUSBAND, 1);
        if (found != 0) {
          if (!LinkFollowed(file, level.node, i, mode)) continue;
          parent = found;
          flag = level.flag | (LinkRelation(file, level.node, i) != kRelationNatural ? 1 : 0);
        } else if (mother && Mrg_GetLink(file, family, MRG_HUSBAND, 1) == 0 &&
                   Mrg_CountChildren(file, family) > 1) {
          // Children of unknown parents meet at their family.
          parent = limit + family;
          flag = level.flag;
        }
        if (parent != 0) level.next = i + 1;
      }
    }
    if (parent != 0) {
      if (top + 1 >= kPedWalkLevels) Error(kErrPedWalkTooDeep, 0);
      stack[++top] = {parent, 0, flag};
      fresh = true;
      continue;
    }
    if (top == 0) return;
    --top;
    fresh = false;
  }
}

// The IND_TEMP_1 marks of walk nodes for one operation: individuals carry theirs in the file's
// mark bitmap; marriage nodes (whose ids run past the end of that bitmap in a large file) in a
// set of their own that lives as long as this object. Nothing outside the walk reads a marriage
// node's mark.
class NodeMarks {
 public:
  explicit NodeMarks(FamilyFile* file);
  ~NodeMarks();
  NodeMarks(const NodeMarks&) = delete;
  NodeMarks& operator=(const NodeMarks&) = delete;
  // Clears every IND_TEMP_1 mark of the file and every marriage node's mark.
  void Clear();
  bool Test(std::uint32_t node);
  void Set(std::uint32_t node);

 private:
  FamilyFile* file_;
  std::uint32_t limit_;
  Bits marriages_;  // bit m: marriage node limit_ + m
};

}  // namespace pedigree
