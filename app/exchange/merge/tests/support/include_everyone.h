// An answer for the merge's include dialog in tests that are about something else: everyone.
#pragma once

#include <cstdint>

#include "app/records/ind_flags.h"
#include "app/records/ind_group.h"
#include "app/records/ind_record.h"

struct MergeContext;

// Puts every live individual of the second file into its group 2, as ">>" and OK would.
inline int IncludeEveryone(MergeContext*, FamilyFile* second) {
  Ind_ClearAllMarks(second);
  for (std::uint32_t n = 1, limit = Ind_Limit(second); n < limit; ++n) {
    if (Ind_IsLive(second, n)) Ind_SetFlag(second, n, IND_TEMP_1, 1);
  }
  Group_AddMarked(second, kGroupCommon, IND_TEMP_1);
  Ind_ClearAllMarks(second);
  return 1;
}
