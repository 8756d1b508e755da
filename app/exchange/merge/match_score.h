// Match scoring of individuals: whether two individuals of the open family file may be the same
// person. A pair's score is built from five comparisons, each a MatchScore (match_list.h):
//   names      12 exact when the stored names are identical (6 when both are empty); 6 when the
//              surnames share their prefix and the name parts are similar; else a veto
//   births     12 exact when identical or compatible and identical; 6 when compatible; 1 when a
//              date says nothing usable; a veto when incompatible. Vague dates are replaced by
//              the individual's estimated birth years when the estimate exists
//   relatives  parents, spouses and children paired in two passes: 6 for every exact pair, 3 for
//              every similar one; a veto when the two are married to each other, or the one with
//              fewer relatives has more marriages
//   deaths     12 exact when identical, 1 exact when identical and vague, else -1 and not exact
//   facts      one point for every value that agrees (fact_pairing.h)
// A pair is a candidate when its score is exact or has 18 points or more; exact candidates are
// a merge's exact pairs, the others its likely pairs. Vetoes return at once, in the order names,
// births, relatives, so the costly comparisons run only for plausible pairs.
//
// All of it reads the family file and changes nothing in it, with one exception: the birth
// estimates (app/familypage/estimate) and the direct-line test (app/trees/pedigree) use the
// file's IND_TEMP_1 marks as their scratch, as every user of that mark does.
//
// A MatchContext serves one merge run (or one report run): it reads each individual's name
// parts, sex and dates once, keeps the given-name equivalents it has looked up, and estimates
// each birth at most once. Code that changes an individual during the run (the record merge)
// calls Match_ForgetIndividual so that the next comparison reads it again. Every operation also
// takes a null context: then each comparison reads the records afresh, there are no estimates
// and no given-name equivalents.
#pragma once

#include <cstdint>

#include "app/exchange/merge/fact_pairing.h"
#include "app/exchange/merge/match_list.h"
#include "app/names/given_name_equiv.h"

struct FamilyFile;
struct MergeContext;
struct DateEstRules;
struct MatchPeople;

constexpr std::uint32_t kMatchCandidatePoints = 18;
constexpr ErrorCode kErrMatchMemory = 406;
// Files of this many individuals in use or more compare three letters of the surnames, not one.
constexpr std::uint32_t kMatchLargeFile = 1000;
// The capacity the file merge gives the candidate arrays.
constexpr std::uint32_t kMatchCandidateCapacity = 64;

// Reason ids of the merge report (shown as outside string id + 15845).
constexpr std::uint32_t kReasonChildrenCount = 341;
constexpr std::uint32_t kReasonSpousesCount = 342;
constexpr std::uint32_t kReasonParentsCount = 343;
constexpr std::uint32_t kReasonChildrenRuledOut = 344;
constexpr std::uint32_t kReasonSpousesRuledOut = 345;
constexpr std::uint32_t kReasonParentsRuledOut = 346;
constexpr std::uint32_t kReasonParentRelation = 347;
constexpr std::uint32_t kReasonChildrenNotExact = 348;
constexpr std::uint32_t kReasonSpousesNotExact = 349;
constexpr std::uint32_t kReasonParentsNotExact = 350;
constexpr std::uint32_t kReasonStringOffset = 15845;

// A cached estimate half that was not computed yet.
constexpr std::int16_t kEstimateNotComputed = 0x7FFF;

struct MatchContext {
  FamilyFile* file = nullptr;
  NameEquivTable equivalents;
  // First and last estimated birth year of each individual id below estimate_count:
  // kEstimateNotComputed in either half before the estimate was made, 0 in either half when
  // there is none.
  std::int16_t (*estimates)[2] = nullptr;
  std::uint32_t estimate_count = 0;
  DateEstRules* rules = nullptr;
  MatchPeople* people = nullptr;  // what was read of each individual, and the equivalents
};

// Stores the file, loads the equivalents and the estimation rules, allocates the estimate cache
// (406) for the individuals the file has now.
void Match_InitContext(MatchContext* context, FamilyFile* file);
// Frees everything; safe on a context that was never initialised or was freed already.
void Match_FreeContext(MatchContext* context);
// Forgets what was read of one individual (its name, sex, dates and its birth estimate).
void Match_ForgetIndividual(MatchContext* context, std::uint32_t ind);
// Reads every live individual into the context in id order, the order of the records in the
// file: a pass that will score nearly everybody (the candidate search) reads the records
// sequentially instead of in name order.
void Match_ReadIndividuals(MatchContext* context);

// The score of A (the individual looked up) against B (the candidate). flags receives 0x20 when
// a fixed individual field differs. prefix (may be null) receives 1 when the surnames share the
// prefix the candidate walk needs; relatives_veto (may be null) is cleared and set to 1 when
// the relatives comparison ruled the pair out.
MatchScore Match_Score(FamilyFile* file, std::uint32_t a, std::uint32_t b, MatchContext* context,
                       std::uint32_t* flags, int* prefix, int* relatives_veto);
// A candidate: exact, or at least 18 points.
bool Match_IsCandidate(MatchScore score);

// The candidates of A (at position `position` of the name index, view 0) among its index
// neighbours of the same surname prefix: candidate ids (0-terminated), their scores and flag
// words, at most capacity - 1 of them. Pairs ruled out by the relatives go to the merge's list
// relativesConflict, other scored pairs below the threshold to its list weak. Only individuals
// above A and at or above the merge's appendBase are looked at; with appendBase 0 (duplicates in
// one file) related pairs are left out. Answers the number of candidates.
std::uint32_t Match_FindCandidates(MergeContext* merge, std::uint32_t a, std::uint32_t position,
                                   std::uint32_t* candidates, MatchScore* scores,
                                   std::uint32_t* flags, std::uint32_t capacity,
                                   MatchContext* context);
// 0 when one is a direct ancestor of the other, or B is A's spouse in one of A's marriages.
int Match_NotRelated(MergeContext* merge, std::uint32_t a, std::uint32_t b);

// Why the pair was offered: up to three reason ids (341-350) into reasons (room for four), ended
// by an entry with id 0; answers their number.
int Match_ReasonList(FamilyFile* file, std::uint32_t ind1, std::uint32_t ind2,
                     MatchContext* context, FactPair* reasons);
// The records one reason is about, on the side of ind1 and of ind2: spouses or children in
// person1/person2, parent families in family1/family2. All four are cleared first.
void Match_ReasonDetail(FamilyFile* file, std::uint32_t ind1, std::uint32_t ind2,
                        MatchContext* context, std::uint32_t reason, std::uint32_t* person1,
                        std::uint32_t* person2, std::uint32_t* family1, std::uint32_t* family2);
// 1 when the merge report leaves the individual out: its name is empty, or its birth date says
// nothing usable and no estimate can be made.
int Match_ShouldSkip(FamilyFile* file, std::uint32_t ind, MatchContext* context);
