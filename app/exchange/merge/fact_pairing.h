// Fact pairing: two individuals (or two marriages) laid side by side field by field and value by
// value. One pass answers three questions: which values differ (the list of differences the
// comparison dialog shows as rows and the merge uses to decide what to copy), how many values
// agree (the points the match score gives for the facts), and whether nothing differs at all
// (the exact flag). Also: the marriages of two individuals that lead to the same spouse, and the
// text comparison of one marriage value. Nothing here changes the family file.
//
// A comparison answers a MatchScore (match_list.h) that is never a veto: the low 28 bits count
// the values present on both sides and equal; the exact bits are set when no value differs, even
// when nothing agrees.
//
// The list of differences is a block of FactPair entries ended by an entry whose code is 0. The
// caller makes it with Huge_Alloc (kFactPairSpare + the user-defined facts of the record kind,
// Match_FactPairCapacity), passes its address and capacity, and frees it; a comparison enlarges
// it (407) as needed and writes the new block and capacity back. The block always keeps room for
// the terminating entry.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/exchange/merge/match_list.h"
#include "wrapper/date_packed.h"

struct FamilyFile;

struct FactPair {
  std::uint32_t code = 0;    // the differing field (or a reason id, or a master-source field)
  std::uint16_t index = 0;   // the value of a multi-valued field; 0 for a field as a whole
  std::uint16_t offset = 0;  // where a long text is shown from; always 0 here
};
static_assert(sizeof(FactPair) == 8);

constexpr std::uint32_t kFactPairSpare = 337;
constexpr ErrorCode kErrFactTypesMemory = 201;
constexpr ErrorCode kErrFactPairGrow = 407;

// The capacity callers give a difference list of individuals (marriage: false) or marriages.
std::uint32_t Match_FactPairCapacity(FamilyFile* file, bool marriages);

// A difference list of that capacity (error 201 when memory is short), freed however its owner
// ends; a comparison given its address and capacity may enlarge it.
class FactPairList {
 public:
  FactPairList(FamilyFile* file, bool marriages);
  ~FactPairList();
  FactPairList(const FactPairList&) = delete;
  FactPairList& operator=(const FactPairList&) = delete;
  // Every entry zero: the empty list.
  void Clear();
  FactPair** address() { return &list_; }
  std::uint32_t* capacity() { return &capacity_; }
  const FactPair* get() const { return list_; }

 private:
  FactPair* list_ = nullptr;
  std::uint32_t capacity_ = 0;
};

// Differences of individuals A and B. list may be null (count only); exclusion is a
// 0-terminated list of codes to leave out, or null. flags receives 0x20
// (kMatchFixedFieldDiffers) when a fixed individual field differs; its other bits stay.
MatchScore Match_CompareFacts(FamilyFile* file, std::uint32_t a, std::uint32_t b, FactPair** list,
                              const std::uint32_t* exclusion, std::uint32_t* capacity,
                              std::uint32_t* flags);
// The same for two marriages.
MatchScore Match_CompareMrgFacts(FamilyFile* file, std::uint32_t a, std::uint32_t b,
                                 FactPair** list, const std::uint32_t* exclusion,
                                 std::uint32_t* capacity);
// Match_CompareMrgFacts without a list.
MatchScore Match_MrgFactsScore(FamilyFile* file, std::uint32_t a, std::uint32_t b);

// 1 when a marriage of A and a marriage of B lead to the same spouse record. With both arrays
// given (each with room for A's marriages + 1) fills them in parallel with the pairs, each
// 0-terminated; with either null answers at the first pair.
int Match_SharedSpouseMarriages(FamilyFile* file, std::uint32_t a, std::uint32_t b,
                                std::uint32_t* marriages_a, std::uint32_t* marriages_b);

// Formats value `index` of the field in both marriages as the citation texts are formatted,
// keeps the first text in buffer (size bytes, cut there), and reports whether both are empty,
// the difference of the first differing characters (0 when equal) and the number of leading
// characters they share. Answers non-zero unless both texts are empty.
int Match_CompareMrgText(FamilyFile* file, std::uint32_t a, std::uint32_t b, std::uint32_t code,
                         std::uint32_t index, char* buffer, std::size_t size, int* both_empty,
                         int* difference, std::uint32_t* common);

// A birth or other date that says nothing usable: the empty date, an unknown date, an ordinance
// status, or a date without a year.
bool Match_IsVagueDate(PackedDate date);
