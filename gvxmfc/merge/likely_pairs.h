// The pairs of the Likely Matches dialog as the merge's services hand them: the record requests
// 155 and 156 copy, its flag bits and the comparison's decisions. The main program's own pair
// record is held to this layout where it answers the requests.
#pragma once

#include <cstdint>

// A pair as requests 155 and 156 copy it: four 32-bit words.
struct LikelyPair {
  std::uint32_t in_file;   // the individual in the file (the one kept)
  std::uint32_t to_merge;  // the individual to be merged into it
  std::uint32_t score;     // not read here
  std::uint32_t flags;
};
static_assert(sizeof(LikelyPair) == 16);

// The flag bits the dialog reads and writes.
constexpr std::uint32_t kLikelyDone = 0x1;
constexpr std::uint32_t kLikelyConflicts = 0x20;
constexpr std::uint32_t kLikelyChoseMerge = 0x40;
constexpr std::uint32_t kLikelyStatusChanged = 0x100;

// The comparison's decisions (request 159, low 16 bits).
constexpr int kLikelyMergedStop = 1;
constexpr int kLikelyMergedNext = 2;
constexpr int kLikelyNotMerged = 3;
