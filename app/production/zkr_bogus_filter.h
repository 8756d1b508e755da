// The bogus-entry filter: the three built-in word lists the production line judges submitted
// trees by (offensive words, fictional and famous people, animal words), loaded from the running
// program's own resources with a self-test each, and the four checks every text of a tree goes
// through: the bad-word scan, the fictional-name check, the animal-word check and the
// parent-age check. The bogus-data checker (zkr_bogons.h) and the trigger-text checker
// (zkr_triggers.h) apply them.
//
// A list resource is plain text, one entry a line: the entry (one to four words), a comma and
// its flag, each line ended by CR LF ("SIRE,01"). Loads raise their failure inside a frame of
// their own and return its class, leaving the caller's pointer empty.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/names/word_list.h"
#include "app/production/zkr_error.h"

struct FamilyFile;

// RCDATA resources of the program's module.
constexpr int kBogonBadWordsResource = 21000;
constexpr int kBogonFictionalResource = 22000;
constexpr int kBogonAnimalResource = 23000;

// The negative results of the checks: 0 is nothing found, a positive number a production class.
enum BogonFinding : std::int32_t {
  kBogonClean = 0,
  kBogonFictional = -1,  // a fictional character's name
  kBogonFamous = -2,     // a famous person born before 1400, or without a birth year
  kBogonAnimal = -3,     // an animal word in a name
  kBogonParentAge = -6,  // a parent younger than the mature age at a child's birth
  kBogonBadWord = -7,    // an offensive word or phrase in a text
};

// The matched entries of a scan, ", "-separated, with their NUL.
constexpr std::size_t kBogonMatchSize = 512;
// Famous people born before this year are no ancestors a tree can name.
constexpr std::uint16_t kBogonFamousBefore = 1400;
// Flags of the fictional list.
constexpr std::uint32_t kBogonFlagFictional = 0;
constexpr std::uint32_t kBogonFlagFamous = 1;
// The flag of every animal word.
constexpr std::uint32_t kBogonFlagAnimal = 1;
// The mature ages of [Options] ZKRanimal_MatureFemale and ZKRanimal_MatureMale.
constexpr int kBogonMatureFemale = 13;
constexpr int kBogonMatureMale = 14;

// The animal checks: the ages below which a parent counts as too young, and the animal words.
struct AnimalCheck {
  std::uint16_t mature_female = kBogonMatureFemale;
  std::uint16_t mature_male = kBogonMatureMale;
  WordList* words = nullptr;
};

// The list of a resource into *out: BOGON_INIT when the resource is missing, cannot be loaded,
// locked or measured, is empty (trailing zero bytes do not count), or the list cannot be made
// or loaded.
ZkrError Bogon_LoadList(int resource, WordList** out);
// List 21000 and its self-test: seven offensive words must each be found (else BOGON_INVALID).
ZkrError Bogon_LoadBadWords(WordList** out);
// List 22000 and its self-test of the flag reader.
ZkrError Bogon_LoadFictional(WordList** out);
// The two ages from GVX.INI, list 23000, and its self-test: the flag reader, two animal words
// found and three plain relations ("daughter 1", "son 2", "child 3") not.
ZkrError Bogon_LoadAnimal(AnimalCheck** out);
// Destroy the list (with the record) and clear the pointer; BOGON_CANT for an empty one.
ZkrError Bogon_DestroyBadWords(WordList** list);
ZkrError Bogon_DestroyFictional(WordList** list);
ZkrError Bogon_DestroyAnimal(AnimalCheck** check);

// The hexadecimal number at the first letter or digit of text (",01\r\n" is 1); 0 when none.
std::uint32_t Bogon_ParseFlag(const char* text);

// The bad-word scan: every run of one or two adjacent words, from the end of the text to its
// start, looked up in the list. With `matches` (kBogonMatchSize bytes) the entries found are
// collected, ", "-separated, while they fit; without it, or with first_only, the scan ends at
// the first. kBogonBadWord when anything was found, 0 when not, BOGON_CANT without a list.
std::int32_t Bogon_ScanWords(const WordList* list, char* matches, const char* text,
                             bool first_only);
// The whole name looked up in the fictional list: not listed 0; a famous person (flag 1)
// kBogonFamous when born before 1400 (birth year 0 included), else 0; any other flag
// kBogonFictional. BOGON_CANT without a list.
std::int32_t Bogon_CheckFictional(const WordList* list, const char* name, std::uint16_t birth_year);
// kBogonAnimal when the name's scan finds an entry of flag 1; BOGON_CANT without a list.
std::int32_t Bogon_CheckAnimal(const AnimalCheck* check, const char* name);
// kBogonParentAge when the individual, born in a known year, was younger than the mature age of
// its sex at the birth of a child of any of its marriages (children without a birth year, or
// with a range, do not count); else 0. BOGON_CANT without the check.
std::int32_t Bogon_CheckParentAge(const AnimalCheck* check, FamilyFile* file,
                                  std::uint32_t individual);

// Kinds of the preference texts.
constexpr int kBogonPrefLabel = 0;       // label preferences, indexes 0-21
constexpr int kBogonPrefSalutation = 1;  // salutations, indexes 0-5
// The key name of a preference text ("LABELPREFS_FACT1") into out (kZkrStringSize bytes); any
// other index or kind gives text 9104.
void Bogon_PrefKeyName(int index, char* out, int kind);
