// The direct-line test of the merge passes over parent links kept in memory.
//
// A pass tests every pair it merges for the direct line (is one an ancestor of the other), and
// each test walks every ancestor of both members. Through the page pool those walks read the
// records of thousands of ancestors for every pair, and in a file larger than the pool they push
// the pass's changed pages out, so that it commits after nearly every pair. The lines keep, for
// the length of one pass, the parents each individual's records name, in the order the pedigree
// walk takes them, and walk those instead; the answer is the pedigree walk's
// (PedWalk_IsDirectLine), without the file's marks.
//
// The walk's marriage nodes (the unknown parents of siblings) have no parents of their own, and
// the question is only ever asked of individuals, so they are left out.
//
// Whoever changes parent links while the lines are kept forgets every individual whose parents
// may have changed: after a merge of two individuals, both and the relatives of both from before
// the merge, and the kept one's relatives after it.
#pragma once

#include <cstdint>
#include <vector>

struct FamilyFile;
struct MergeContext;
struct MergeLines;

// True when b is a or one of a's ancestors, or a is one of b's (427 for a line too deep).
bool MergeLines_IsDirectLine(MergeLines* lines, FamilyFile* file, std::uint32_t a, std::uint32_t b);
// What the lines keep of each individual is read again on the next walk.
void MergeLines_Forget(MergeLines* lines, std::uint32_t individual);
void MergeLines_ForgetAll(MergeLines* lines);

// Keeps lines in the context for as long as it lives, unless the context keeps some already (a
// pass run from inside another shares its lines).
class MergeLinesScope {
 public:
  explicit MergeLinesScope(MergeContext* context);
  ~MergeLinesScope();
  MergeLinesScope(const MergeLinesScope&) = delete;
  MergeLinesScope& operator=(const MergeLinesScope&) = delete;

 private:
  MergeContext* context_;
  MergeLines* own_ = nullptr;
};
