// The engine's module state and the text tests its scan shares (search_criterion.cpp,
// search_text.cpp, search_scan.cpp). Not for other folders: they use search.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/sources/find/search.h"

// Where a code-page letter above 255 folds to (Œ to œ, € to itself).
struct SearchHighFold {
  char16_t from;
  char16_t to;
};

struct SearchState {
  FamilyFile* searchFile = nullptr;
  // The folding map over the code page: lower case, carriage return to blank.
  unsigned char foldMap[256] = {};
  // foldMap widened through the code page: what a stored character below 256 compares as.
  char16_t fold16[256] = {};
  // The code page's letters above 255 (the 0x80-0x9F row) and their folded forms.
  SearchHighFold high[32] = {};
  int highCount = 0;
  bool mapReady = false;
  SearchCriterion criterion;
  std::uint16_t criterionCount = 0;
  std::uint32_t lastFound = 0;
};

SearchState& Search_State();

// Builds the map when no file open has done it yet (the engine runs in tests and tools that
// never opened a file through the store).
void Search_EnsureCharMap();

inline char16_t Search_Fold(const SearchState& s, char16_t c) {
  if (c < 256) return s.fold16[c];
  for (int i = 0; i < s.highCount; ++i) {
    if (s.high[i].from == c) return s.high[i].to;
  }
  return c;
}

// A record is damaged where a test reads it: the test of that individual ends as no match.
[[noreturn]] void Search_Damaged();

// ---- Text tests (search_text.cpp); each takes the operator of the criterion.

// The name test on the 16-bit text of a stored name (at most max_cells cells; a text without its
// end mark in them is damage). empty tells whether the stored name is empty.
bool Search_MatchNameText(const SearchState& s, const char16_t* text, std::size_t max_cells,
                          bool empty);
// Contains test on 16-bit text of n characters (stops at a NUL); with line_feeds_skipped a line
// feed inside a candidate is passed over, so that CR LF matches one blank.
bool Search_ContainsWide(const SearchState& s, const char16_t* text, std::size_t n,
                         bool line_feeds_skipped);
// Operators 6, 7 and 8 on a 16-bit text.
bool Search_TestWide(const SearchState& s, const char16_t* text, std::size_t n,
                     bool line_feeds_skipped);
// Operators 6, 7 and 8 on an 8-bit text (the citations' texts).
bool Search_TestNarrow(const SearchState& s, const char* text);
// The chain tests. part < 0: the whole chain as one text (op 6: no chain, 7: a chain); part >= 0:
// that part of a multi-part chain alone (no chain or too few parts: only op 6 matches); with
// parts > 0 and part < 0, the all-text form: a match in any of the parts but never across two,
// op 6 when a part is empty or fewer than `parts` parts are stored.
bool Search_MatchChainText(FamilyFile* file, const SearchState& s, std::uint32_t chain, int part,
                           int parts);
