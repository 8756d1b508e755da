// Trigger text detection: a worksheet of every offensive word or phrase of a submitted tree, with
// the text it stands in, so that a person can judge and clean the tree. The checker scans the
// texts the bogus-data checker scans (zkr_bogus_filter_texts.h) with the bad-word list,
// collecting every match, and appends one tab-separated line per text with a finding; it counts
// nothing and reaches no verdict.
//
// Lines (CR LF at the end of each):
//   record         matches TAB record's name TAB field TAB text or note excerpt TAB TRIGGERTEXTEND
//   master source  submission TAB matches TAB MASTER_SRC TAB field TAB finding TAB TRIGGERTEXTEND
//   preference     text 9828 and the finding; then text 9829 and the whole preference text
// One checker serves a munge run like the bogus-data checker; every call between Begin and
// Finish names the same submission (and file), else BOGON_SYNC and nothing is written.
#pragma once

#include <cstdint>

#include "app/names/word_list.h"
#include "app/production/zkr_bogus_filter_texts.h"
#include "app/production/zkr_error.h"

struct FamilyFile;

constexpr unsigned kTrigTextReportName = 9029;  // "BOGNTRIG.TXT"
constexpr unsigned kTrigTextPreference = 9828;  // heads a preference's finding
constexpr unsigned kTrigTextPrefText = 9829;    // heads the preference's whole text
// A record line before its tail holds at most this many characters (a note excerpt aside).
constexpr std::size_t kTrigLineRoom = 496;
// A note excerpt: this many characters, beginning this many before the match.
constexpr std::size_t kTrigExcerptLength = 128;
constexpr std::size_t kTrigExcerptLead = 64;
constexpr const char* kTrigLineTail = "TRIGGERTEXTEND";
constexpr const char* kTrigNotFound = "CANNOT RETRIEVE SUBSTRING, SEE NOTES.";

struct TriggerChecker {
  BogonReport report;
  WordList* bad_words = nullptr;
  FamilyFile* file = nullptr;
  std::uint32_t submission = 0;
};

// Loads the bad-word list; with a folder, opens folder + text 9029 for appending with other
// writers denied. A failure answers its class (default BOGON_INIT) with the path as reference.
ZkrError ZkrTrig_Open(TriggerChecker* checker, const char* folder);
// Destroys the list, closes the report (deleting it when empty) and clears the checker.
ZkrError ZkrTrig_Close(TriggerChecker* checker);
// Keeps the submission and file; *active is 1 when a report is open, else 0 (and the caller
// skips the other operations).
ZkrError ZkrTrig_Begin(TriggerChecker* checker, std::uint32_t submission, FamilyFile* file,
                       int* active);
ZkrError ZkrTrig_CheckIndividual(TriggerChecker* checker, std::uint32_t submission,
                                 FamilyFile* file, std::uint32_t individual);
ZkrError ZkrTrig_CheckMarriage(TriggerChecker* checker, std::uint32_t submission, FamilyFile* file,
                               std::uint32_t marriage);
ZkrError ZkrTrig_CheckSources(TriggerChecker* checker, std::uint32_t submission, FamilyFile* file);
// The preference texts, then the report closed and opened again.
ZkrError ZkrTrig_Finish(TriggerChecker* checker, std::uint32_t submission);

// The note excerpt around the matches: the note and matches compared in upper case; not found,
// kTrigNotFound; found at p of a note of n characters, the first min(n, 128) characters when p
// is below 64 or n below 128, else min(n - (p - 64), 128) characters from p - 64.
std::string ZkrTrig_NoteExcerpt(const std::string& note, const std::string& matches);
