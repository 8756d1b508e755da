// Bogus-data detection: is a submitted family file a real family tree? The checker walks every
// individual, marriage and master source, the submitter's name and the file's label and
// salutation texts through the checks of the bogus-entry filter (zkr_bogus_filter.h), writes one
// line per finding into the run's bogus report, counts the findings by kind and at the end of a
// submission compares the counts with their limits: a tree that reaches one is classed
// TREE_BOGON_TRIGGER (bad words), TREE_BOGON_FICTIONAL (fictional or famous people) or
// TREE_BOGON_ANIMAL (animal words, parents too young).
//
// One checker serves a munge run: opened once, begun and finished for each submission (every
// call in between names the same submission and file, else BOGON_SYNC and nothing recorded),
// closed at the end. Report lines end with CR LF: "Warning: <finding>" for a finding and
// "Notice: <class message>" for a limit reached (texts 9818, 9824, 9822 and 9904-9910).
#pragma once

#include <cstdint>

#include "app/production/zkr_bogus_filter.h"
#include "app/production/zkr_bogus_filter_texts.h"
#include "app/production/zkr_error.h"
#include "platform/win/types.h"

struct FamilyFile;

// The kinds of findings counted, each with its limit.
enum BogonCount : int {
  kBogonCountBadWords = 0,   // kBogonBadWord
  kBogonCountFictional = 1,  // kBogonFictional and kBogonFamous
  kBogonCountAnimal = 2,     // kBogonAnimal
  kBogonCountParentAge = 3,  // kBogonParentAge
  kBogonCountKinds = 4,
};

// Texts of the production string pack.
constexpr unsigned kBogonTextReportName = 9028;  // "BOGN%04lu.TXT" with the run number
constexpr unsigned kBogonTextFileName = 9065;    // the index output's file of a number
constexpr unsigned kBogonTextReplace = 9803;     // the question before an old report
constexpr unsigned kBogonTextLine = 9818;        // a report line: its kind, its text
constexpr unsigned kBogonTextNotice = 9822;      // the kind of a summary line
constexpr unsigned kBogonTextWarning = 9824;     // the kind of a finding line
constexpr unsigned kBogonTextFictional = 9904;   // name found, individual, field
constexpr unsigned kBogonTextFamous = 9905;
constexpr unsigned kBogonTextAnimal = 9906;
constexpr unsigned kBogonTextParentAge = 9909;  // individual's name, individual, field
constexpr unsigned kBogonTextBadWord = 9910;    // where, field, matched entries

struct BogonChecker {
  HWND parent = nullptr;  // owner of the question about an old report; none unattended
  std::uint16_t run = 0;  // the run (CD) number, part of the report's name
  BogonReport report;
  std::uint32_t findings = 0;
  WordList* bad_words = nullptr;
  WordList* fictional = nullptr;
  AnimalCheck* animal = nullptr;
  FamilyFile* file = nullptr;
  std::uint32_t submission = 0;
  bool first_only = true;  // each check ends at its first finding
  std::uint32_t limits[kBogonCountKinds] = {};
  std::uint32_t counts[kBogonCountKinds] = {};
};

// Loads the three lists; with a folder, the report folder + text 9028 of the run number: an old
// report is offered for deletion when there is a parent window (Yes deletes it, No appends,
// Cancel fails with BOGON_INIT), and the report is opened for appending, shared. A failure
// answers its class (default BOGON_INIT) with the path as reference and leaves nothing loaded.
ZkrError ZkrBogon_Open(BogonChecker* checker, const char* folder, std::uint16_t run, HWND parent);
// Destroys the lists (answering the first failure), closes the report, deletes it when empty
// and clears the checker.
ZkrError ZkrBogon_Close(BogonChecker* checker);
// Starts a submission: counts zeroed, every limit 1, first-only on; with check_submitter the
// submitter's last name is scanned (its class when the submitter cannot be read).
ZkrError ZkrBogon_Begin(BogonChecker* checker, std::uint32_t submission, FamilyFile* file,
                        bool check_submitter);
ZkrError ZkrBogon_SetLimits(BogonChecker* checker, std::uint32_t submission, FamilyFile* file,
                            std::uint32_t bad_words, std::uint32_t fictional, std::uint32_t animal,
                            std::uint32_t parent_age, bool first_only);
ZkrError ZkrBogon_CheckIndividual(BogonChecker* checker, std::uint32_t submission, FamilyFile* file,
                                  std::uint32_t individual);
ZkrError ZkrBogon_CheckMarriage(BogonChecker* checker, std::uint32_t submission, FamilyFile* file,
                                std::uint32_t marriage);
ZkrError ZkrBogon_CheckSources(BogonChecker* checker, std::uint32_t submission, FamilyFile* file);
ZkrError ZkrBogon_CheckSubmitter(BogonChecker* checker, std::uint32_t submission, FamilyFile* file);
// Scans the preference texts, then gives the verdict: each count at or above its limit (a limit
// of 0 always) writes its summary line; the last class reached is the answer (0 for none). The
// report is then closed and opened again.
ZkrError ZkrBogon_Finish(BogonChecker* checker, std::uint32_t submission);

// folder + text 9065 of the number (its low 16 bits) into out (kZkrPathSize bytes); false when
// it does not fit.
bool ZkrBogon_FileName(char* out, const char* folder, unsigned number);
