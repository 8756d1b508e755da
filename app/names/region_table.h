// The region codes of the United States: one byte, 1 to 54, for the states, the District of
// Columbia and the territories, numbered in the order of their postal codes (AK 1 to WY 54). The
// place words (resources/gvx/place_words.txt) and the data discs' indexes carry these numbers, and
// codes 55 to 254 there are other countries; 0 is no region. This is the one table of the
// states: the user-information check and the region matcher both read it.
#pragma once

constexpr int kRegionStateFirst = 1;
constexpr int kRegionStateLast = 54;
constexpr int kRegionCountryFirst = 55;
constexpr int kRegionCountryLast = 254;

struct RegionState {
  const char* postal;  // "AK"
  const char* name;    // "Alaska"
};

// The state of a region code; null outside 1 to 54.
const RegionState* Region_State(int code);
// The region code of a state's postal code or name (blanks, dots and case ignored); 0 when none.
int Region_StateCode(const char* text);
