// The root of the hourglass benchmarks: the individual of the file with the most descendants
// (descendants and their spouses, one reached twice counted twice).
#pragma once

#include <cstdint>
#include <vector>

#include "app/records/family_links.h"
#include "app/records/ind_record.h"

namespace bench_hourglass {

inline std::uint64_t Boxes(FamilyFile* file, std::uint32_t ind, std::vector<std::uint64_t>& memo) {
  if (memo[ind] != 0) return memo[ind];
  std::uint64_t boxes = 1;
  const std::uint32_t marriages = Ind_GetMarriageCount(file, ind);
  for (std::uint32_t m = 1; m <= marriages; ++m) {
    const std::uint32_t mrg = Ind_GetMarriage(file, ind, m);
    if (mrg == 0) continue;
    if (Mrg_GetSpouseOf(file, ind, mrg) != 0) ++boxes;
    for (std::uint32_t c = 1; c <= Mrg_GetChildCount(file, mrg); ++c) {
      const std::uint32_t child = Mrg_GetChild(file, mrg, c);
      if (child != 0 && child < memo.size()) boxes += Boxes(file, child, memo);
    }
  }
  return memo[ind] = boxes;
}

inline std::uint32_t MostDescendants(FamilyFile* file) {
  std::vector<std::uint64_t> memo(Ind_Limit(file), 0);
  std::uint64_t most = 0;
  std::uint32_t root = 0;
  for (std::uint32_t id = 1; id < memo.size(); ++id) {
    const std::uint64_t boxes = Boxes(file, id, memo);
    if (boxes > most) {
      most = boxes;
      root = id;
    }
  }
  return root;
}

}  // namespace bench_hourglass
