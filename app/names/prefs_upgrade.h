// The steps that bring a family file's settings into shape when it is created or opened: the
// fact-label header block (its layout is fact_labels.h's) and the built-in fact labels a new or
// converted file gets, the one-time repairs of older files' marriages and marriage lists, and
// the check of the preferences record and the rest of UIInfoPerm.
//
// The store calls them (through its module hooks, filled in by Prefs_InitModule) in this order
// at open: when the header block number is 0, the label cache, Prefs_CreateRecord206 and
// Prefs_InitLabels; the record's upgrade (prefs_locale.h) and the index rebuild it asks for;
// Prefs_UpgradePass1; Prefs_UpgradePass2; later Prefs_RepairRecord206, and for files of
// versions 30-33 Prefs_FixDefaultFacts.
//
// Flag byte A bits 1 and 2 record that the repair passes have run; a new file has them set, so
// the passes run once, on the first open of an older file.
#pragma once

#include <cstdint>

struct FamilyFile;

// Progress labels and the code bases of the checks.
constexpr int kLabelRepairLabels = 4208;
constexpr int kLabelRepairMarriages = 6122;
constexpr int kLabelRepairMarriageLists = 6123;
constexpr std::uint32_t kPrefsCheckBase = 60000;
constexpr std::uint32_t kFactRefCheckIndBase = 11000;
constexpr std::uint32_t kFactRefCheckMrgBase = 21000;
// Outside strings of the built-in fact labels (string ids are 16 bits: the stored forms' ids
// 92140 + n, 92160 and 92188 are these).
constexpr unsigned kStringKindFact = 8500;       // + kind 1-7
constexpr unsigned kStringStatusFact = 8520;     // + status 0-8
constexpr unsigned kStringIndFact = 26604;       // + FACTNUM 0-14
constexpr unsigned kStringNameFact = 26624;      // FACTNUM 20
constexpr unsigned kStringOtherMrgFact = 26652;  // FACTNUM 18 of the marriage list
// A user-defined fact of an older file whose label clashes with the name fact, and the words
// that set it apart.
constexpr unsigned kStringClashingLabel = 15759;
constexpr unsigned kStringIndFactSuffix = 15710;
constexpr unsigned kStringMrgFactSuffix = 15711;

// A new header block (tag, version 2, no lists yet, the first user-defined numbers); its number
// goes into GENERAL.DB.
std::uint32_t Prefs_CreateRecord206(FamilyFile* file);
// At every open: the marriage variants a file of an earlier version of this program kept in
// their fact wording take the wording they are stored in (Prefs_InitLabels). A version-1
// header, besides: recounts both lists, checks the fact references of every individual and
// marriage in repair mode (FactRef_RepairInd, FactRef_RepairMrg), and becomes version 2.
void Prefs_RepairRecord206(FamilyFile* file);
// The built-in labels: marriage kinds and statuses (kinds 2-5 and statuses 0-2 and 6 in their
// displayed wording, the others in their fact wording), the wording an older file kept in label
// slots 0-13 as the labels of its facts 2-14 and 18, the individual facts 0-14, the marriage fact
// 18, the name fact and the GEDCOM facts (DataHooks). A fact that has a label
// keeps it.
void Prefs_InitLabels(FamilyFile* file);
// Gives the name fact (FACTNUM 20) its label when it has none.
void Prefs_AddMissingFactNames(FamilyFile* file);
// Sets apart a user-defined fact labelled like the name fact.
void Prefs_FixDefaultFacts(FamilyFile* file);
// Copies the labels of the individual facts 2-14 and the marriage fact 18 into target.
void Prefs_CopyBuiltinFactLabels(FamilyFile* source, FamilyFile* target, int define);
// Once per file: deletes every marriage with fewer than two members (spouses and children),
// taking it out of its one member's lists.
void Prefs_UpgradePass1(FamilyFile* file);
// Once per file: takes every entry that is not a marriage out of each individual's marriage
// list, keeping the preferred marriage where it was.
void Prefs_UpgradePass2(FamilyFile* file);

// What the check of the record asks of the file checker: where its lines go and whether it
// repairs.
struct CheckContext;

struct PrefsCheckState {
  FamilyFile* file = nullptr;
  int repair = 0;
  // The checker whose log takes the findings; none: they are only counted.
  CheckContext* checker = nullptr;
};
// Checks the label, salutation and affix chains and the bytes that must be zero; in repair mode
// clears what is bad (a bad chain's handle, the stray bits). Answers the number of findings.
int Prefs_Check(PrefsCheckState* state, std::uint32_t base);
