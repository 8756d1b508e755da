// The steps of the match scoring, for the scoring's own files and their tests: what is read of
// an individual once per run, and the comparisons of names, dates and relatives.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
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
  // The collation key of the surname-first form ignoring case, made when first needed: what
  // tells two names with different part boundaries alike.
  mutable std::string form_key;
  mutable bool has_form_key = false;
  // The given-name equivalents of the first and of the middle name for the person's own sex,
  // found when first needed (null: not looked up yet).
  mutable const std::vector<std::string>* first_equivalents = nullptr;
  mutable const std::vector<std::string>* middle_equivalents = nullptr;
};

// What tells, without comparing the names, that Match_SameName would answer false: names whose
// part boundaries agree are the same only with the same text, others only with the same
// surname-first key. Equal hashes prove nothing; different ones prove the names differ.
struct MatchNameClass {
  std::uint64_t parts = 0;  // the four part boundaries
  std::uint64_t text = 0;   // hash of the text
  std::uint64_t form = 0;   // hash of the surname-first key
};
inline bool Match_NamesSurelyDiffer(const MatchNameClass& a, const MatchNameClass& b) {
  return a.parts == b.parts ? a.text != b.text : a.form != b.form;
}

// One entry of the name index as the candidate walk reads it: the individual, the entry's kind,
// and what lets the walk pass over a neighbour whose name cannot agree without scoring the pair:
// the surname's first three letters (what decides whether the walk goes on), the name's class
// and the numbers of the first and middle given names (MatchPeople::given_ids).
struct MatchIndexEntry {
  std::uint32_t id = 0;
  std::uint8_t kind = 0;
  char prefix[3] = {};
  std::uint32_t first = 0;
  std::uint32_t middle = 0;
  MatchNameClass name;
};

// The name index copy cut into stretches for the candidate walk of an append: in each stretch
// every entry the walk may score (an individual of the second file) has one surname prefix, so
// that the walk of an individual of that prefix scores there only the entries whose name or
// given names may agree with its own, and the other entries of the stretch are passed over
// without a look. Each stretch keeps its entries (positions ascending) by first given name, by
// middle given name, by the hash of the name's text and by the hash of its surname-first key.
struct MatchStretch {
  std::uint32_t first = 0, last = 0;  // positions
  bool has_prefix = false;            // false: the stretch holds no entry the walk may score
  char prefix[3] = {};
  std::uint32_t begin[4] = {}, end[4] = {};  // of the stretch's keys in MatchStretches::keys
  // Of the stretch's distinct first and middle given names in MatchStretches::names.
  std::uint32_t names_begin[2] = {}, names_end[2] = {};
};
struct MatchStretchKey {
  std::uint64_t value = 0;
  std::uint32_t position = 0;
};
// One given name of a stretch and where its keys are.
struct MatchStretchName {
  std::uint32_t id = 0;
  std::uint32_t begin = 0, end = 0;
};
struct MatchStretches {
  bool built = false;
  bool large = false;             // prefixes of three letters (else one)
  std::uint32_t base = 0;         // the append base the entries were judged by
  std::vector<std::uint32_t> of;  // position -> stretch
  std::vector<MatchStretch> stretches;
  std::vector<MatchStretchKey> keys[4];    // first, middle, text hash, form hash
  std::vector<MatchStretchName> names[2];  // first, middle
};

struct MatchPeople {
  std::vector<std::uint32_t> slot;  // individual id -> 1 + position in people; 0 unread
  std::deque<MatchPerson> people;   // a deque: references stay valid as it grows
  // The equivalents of a given name, by sex digit + upper-cased name.
  std::unordered_map<std::string, std::vector<std::string>> equivalents;
  // Collation keys by upper-cased surname and (of the surname-first form) by stored name:
  // names repeat, keys are dear.
  std::unordered_map<std::string, std::string> surname_keys;
  std::unordered_map<std::string, std::string> form_keys;
  // The program locale's upper case of each byte (the case mapping works byte by byte).
  char upper[256] = {};
  // Individuals in use, read again whenever an individual is forgotten.
  std::uint32_t in_use = 0;
  // The name index (view 0) as the candidate walks read it: individual and kind byte of each
  // entry. Read once; dropped whenever an individual is forgotten, and read again when the
  // index no longer has the count or the looked-up individual where the copy says.
  std::vector<MatchIndexEntry> index_entries;
  bool index_read = false;
  MatchStretches stretches;  // of index_entries, made when first needed after each read
  // Given names (upper-cased) by number, from 1; 0 stands for none. The candidate walk keeps
  // what it found of one individual's given names against each number.
  std::unordered_map<std::string, std::uint32_t> given_ids;
  std::vector<std::string> given_texts{std::string()};
};

// Parts upper-cased and the surname's collation key from a stored name; with people, through
// its tables.
void MatchPerson_SetName(MatchPerson* person, const StoredName& name,
                         MatchPeople* people = nullptr);
// The context when it was made for this file, else null: a context of another file has no
// estimates or copies to give.
inline MatchContext* Match_ContextFor(MatchContext* context, FamilyFile* file) {
  return context != nullptr && context->file == file ? context : nullptr;
}

// The individual as read once per context (or into scratch, made only then, without one).
const MatchPerson& Match_Person(FamilyFile* file, MatchContext* context, std::uint32_t ind,
                                std::optional<MatchPerson>* scratch);

// Names.
// Name_Equal(a, b) == 0, with the keys of the context when there is one.
bool Match_SameName(MatchContext* context, const MatchPerson& a, const MatchPerson& b);
bool Match_SurnamesClose(const char* a, const char* b);
// The person's name class; valid for Match_SameName only with a context and a program locale.
MatchNameClass Match_NameClass(MatchContext* context, const MatchPerson& person);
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
