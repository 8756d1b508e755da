// The clan pass: after a search, relatives of the family file who matched the same record of the
// same volume (a couple in one census household, a parent and child in one family tree) support
// each other. The pass pairs each searched individual with his relatives, finds their common
// matches by merging the two sorted match lists, and joins such matches into clans, sets of
// matches that stand for one family found in one source. On the way it lowers a common match
// whose record shows roles that contradict the relation, raises matches that newly join a clan,
// gives both matches of a pair the better score, numbers the clans per volume in the match words
// (the clan byte), marks the matches that take part in a relation (the linked bit), and fills
// three keyed caches per record for the explanations the search writes afterwards.
//
// It changes only the score nibble, the clan byte and the linked bit of match words, in place;
// the caller saves the report afterwards (a changed word makes the next save a full write).
#pragma once

#include <cstdint>
#include <vector>

#include "app/store/huge_buf.h"

struct FamilyFile;
struct KeyedCache;
struct KsFile;
struct KsLinkTable;
struct KsVolumeTable;

// The key's third part in the pass's caches: (volume code, record number, 5).
constexpr std::uint16_t kKsClanCacheKey = 5;

// ---- The clan set: a union-find set over the stream's word slots, addressed by match index.
// An entry is 0 (in no clan), a member (bit 0 clear, bits 1-31 its parent's index, never 0) or
// a root (bit 0 set, bits 1-15 the clan's weight, bits 16-31 its member count). A weight w reads
// as the score (w - 16383) / (16383 / 1024): weights of two clans add as their scores add.
struct KsClanSet {
  HugeBuf entries{};
  std::uint32_t count = 0;
};

constexpr int kKsClanUntouched = 0;
constexpr int kKsClanMember = 1;
constexpr int kKsClanRoot = 2;
constexpr std::uint32_t kKsClanWeightZero = 16383;

void KsClanSet_Init(KsClanSet* set);
void KsClanSet_Free(KsClanSet* set);
// n entries, all 0. Memory shortage raises 406, retryable.
void KsClanSet_Size(KsClanSet* set, std::uint32_t n);
int KsClanSet_State(const KsClanSet* set, std::uint32_t i);
std::uint32_t KsClanSet_Parent(const KsClanSet* set, std::uint32_t i);
// The root of i's clan: i for a root, 0 for an untouched entry. i's own entry is pointed at the
// root on the way (only that first link is shortened).
std::uint32_t KsClanSet_Find(KsClanSet* set, std::uint32_t i);
// i heads a clan of one, weighted by its score, or 0 when the score is below 0.
void KsClanSet_MakeRoot(KsClanSet* set, std::uint32_t i, std::uint32_t nibble);
// Root a joins root b: b's weight becomes the sum (limited to 0..32767) and its count the sum of
// both counts (limited to 65535); a becomes b's member.
void KsClanSet_Union(KsClanSet* set, std::uint32_t a, std::uint32_t b);
std::uint32_t KsClanSet_Count(const KsClanSet* set, std::uint32_t root);
double KsClanSet_Weight(const KsClanSet* set, std::uint32_t root);
// round(x * 16383 / 1024 + 16383).
std::uint32_t KsClanSet_WeightOf(double score);

// ---- Relatives: the parents and siblings from the individual's parent families, then the
// spouses and children from his own families. The individual himself comes up as a sibling and
// as a spouse; callers skip him. Deleted individuals are skipped.
constexpr int kKsRelNone = 0;

struct KsRelIter {
  FamilyFile* file = nullptr;
  std::uint32_t individual = 0;
  int phase = 1;               // 1 in the parent families, then 0 in the own families
  std::uint32_t counter = 0;   // the family's position in its list
  std::uint32_t family = 0;    // 0 between families
  std::int32_t position = -2;  // -2 wife next, -1 husband next, then the child number
  bool spouse = false, parent = false, sibling = false, child = false;
};

void KsRelIter_Init(KsRelIter* it, FamilyFile* file, std::uint32_t individual);
// The next relative, or 0 after the last.
std::uint32_t KsRelIter_Next(KsRelIter* it);
// The relative last returned: 1 spouse, 2 parent, 3 sibling, 4 child (the link table's kKsRel*);
// 0 before the first.
int KsRelIter_Relation(const KsRelIter* it);

// ---- The pass.

// The (volume code, record number) pairs of top-class records in which the user's own
// individual took part, each once, for the file's match list.
struct KsClanPair {
  std::uint16_t volume;
  std::uint32_t record;
  bool operator==(const KsClanPair&) const = default;
};
struct KsClanPairs {
  std::vector<KsClanPair> pairs;
};
// Adds the pair unless present; its position from 1.
std::uint32_t KsClanPairs_Add(KsClanPairs* list, std::uint16_t volume, std::uint32_t record);

// Entries of the per-volume clan counter: one per volume code (codes run from 1).
std::uint32_t KsClans_VolumeCount(const KsVolumeTable* volumes);
// The clan byte after `last` in a volume: 1 to 255 and round again, never 0 (which is "in no
// clan").
std::uint8_t KsClans_NextClanByte(std::uint8_t last);

// Runs the pass over the report's individuals that belong to the group (1: everybody), showing
// progress in the wait box after each entry. The set, the link table and the caches are the
// caller's, for one run; `pairs` may be null.
void KsClans_MatchPass(KsClanSet* set, FamilyFile* file, std::uint32_t group, KsFile* report,
                       const KsVolumeTable* volumes, const KsLinkTable* links, KeyedCache* earliest,
                       KeyedCache* linked, KeyedCache* hit_counter, KsClanPairs* pairs);
