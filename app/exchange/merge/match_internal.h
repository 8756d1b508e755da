// The steps of the match scoring, for the scoring's own files and their tests: what is read of
// an individual once per run, and the comparisons of names, dates and relatives.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/exchange/merge/match_score.h"
#include "app/names/stored_name.h"
#include "wrapper/date_packed.h"

// What the comparisons read of one individual: the stored name and its four parts upper-cased,
// the collation key of the upper-cased surname, the sex and the birth and death dates.
struct MatchPerson {
  StoredName name{};
  bool name_empty = true;
  char first[kNamePartSize] = {};
  char middle[kNamePartSize] = {};
  char surname[kNamePartSize] = {};
  char suffix[kNamePartSize] = {};
  std::string surname_key;
  int sex = 0;
  PackedDate birth = 0;
  PackedDate death = 0;
};

struct MatchPeople {
  std::vector<std::uint32_t> slot;  // individual id -> 1 + position in people; 0 unread
  std::deque<MatchPerson> people;   // a deque: references stay valid as it grows
  // The equivalents of a given name, by sex digit + upper-cased name.
  std::unordered_map<std::string, std::vector<std::string>> equivalents;
};

// Parts upper-cased and the surname's collation key from a stored name.
void MatchPerson_SetName(MatchPerson* person, const StoredName& name);
// The individual as read once per context (or into scratch without a context).
const MatchPerson& Match_Person(FamilyFile* file, MatchContext* context, std::uint32_t ind,
                                MatchPerson* scratch);

// Names.
bool Match_SurnamesClose(const char* a, const char* b);
bool Match_GivenNamesMatch(MatchContext* context, const char* a, const char* b, int sex);
bool Match_CompareNameParts(MatchContext* context, const MatchPerson& a, const MatchPerson& b,
                            int sex);
// large_file: the file holds kMatchLargeFile individuals in use or more.
MatchScore Match_CompareNames(MatchContext* context, const MatchPerson& a, const MatchPerson& b,
                              bool large_file, int* prefix);

// Dates.
PackedDate Match_EstimatedDate(int first, int last);
bool Match_DatesCompatible(PackedDate d1, PackedDate d2);
// 1 and the pair when the individual has an estimate; 0 without a context or an estimate.
int Match_GetEstimate(MatchContext* context, std::uint32_t ind, std::int16_t pair[2]);
// The birth comparison over given dates; an estimate pointer is null when there is none.
MatchScore Match_CompareBirthDates(PackedDate d1, PackedDate d2, const std::int16_t* estimate_a,
                                   const std::int16_t* estimate_b);
MatchScore Match_CompareDeathDates(PackedDate d1, PackedDate d2);

// Relatives.
MatchScore Match_CompareRelatives(FamilyFile* file, MatchContext* context, std::uint32_t a,
                                  std::uint32_t b);
