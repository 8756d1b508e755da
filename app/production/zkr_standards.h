// The standards checker of the MUNGE stage: brings a submitted tree to the collection's standards
// before it goes onto a volume. Per file it resets the style sets and the preferences to neutral
// values (keeping the labels, the collation, the double-dating year and the sorting locale) and
// decides whether the tree writes two-digit years; per individual it cleans the name with the
// name checks in up to three passes, moving a title found in the name into the title field and a
// nickname into the alternate name, and clears birth and death dates that cannot be right; per
// marriage it clears such a marriage date.
//
// Problems the checks cannot fix themselves go to the volume's problem log (text 9028), opened at
// the first one; with a change folder, the change report (text 9032) gets a line with the names
// before and after for each individual changed (or every one), and a line for each word moved.
#pragma once

#include <cstdint>

#include "app/production/zkr_error.h"
#include "app/production/zkr_files.h"
#include "wrapper/date_packed.h"

struct CheckResult;
struct FamilyFile;
struct NameKeyContext;

// Texts of the production string pack.
constexpr unsigned kZkrTextStandardsLog = 9028;      // the problem log's name, with the volume
constexpr unsigned kZkrTextStandardsTitles = 9031;   // the titles file in the program folder
constexpr unsigned kZkrTextStandardsReport = 9032;   // the change report's name
constexpr unsigned kZkrTextStandardsLine = 9818;     // a log line: its kind and its text
constexpr unsigned kZkrTextStandardsProblem = 9819;  // a problem: the name and the problem's text
constexpr unsigned kZkrTextStandardsMove = 9820;     // a move: labels, names and texts
constexpr unsigned kZkrTextStandardsChanged = 9825;  // the kind of a change line
constexpr unsigned kZkrTextStandardsName = 9826;     // the kind of a name problem

// The name key version of the checks' titles table (5, value 2).
constexpr std::uint32_t kZkrStandardsKeyVersion = 0x50002;
// The longest name text a pass stores, and the longest title or alternate name a move makes.
constexpr std::size_t kZkrStandardsNameMax = 49;
constexpr std::size_t kZkrStandardsMoveMax = 48;

struct ZkrStandards {
  std::uint16_t volume = 0;
  char problemLogPath[kZkrPathSize] = {};  // empty: no problem log
  int problemLog = -1;                     // open for appending from the first problem
  PackedDate runDate = 0;
  NameKeyContext* nameKeys = nullptr;
  char changeReportPath[kZkrPathSize] = {};  // empty: no change report
  int changeReport = -1;
  bool everyIndividual = false;  // a comparison line for every individual, changed or not
  std::uint32_t submission = 0;  // written at the start of change report lines
  int problems = 0;              // problems logged by the current call
  bool shortYears = false;       // set per file: years below 1000 are two-digit years
};

// Prepares the context: the titles table, the problem log's path (with problem_log), the change
// report opened for appending (with a change folder). A failure closes what was opened and
// answers the class with the path concerned.
ZkrError ZkrStnds_Open(ZkrStandards* context, const char* working_folder, std::uint16_t volume,
                       const char* change_folder, bool every_individual, bool problem_log);
// Frees the titles table, closes both files and clears the context.
void ZkrStnds_Close(ZkrStandards* context);

// Whole-file standardisation of one submission: style sets deleted, the preferences record
// reset with what must stay restored, locale sorting off, and the short-years decision.
ZkrError ZkrStnds_File(ZkrStandards* context, std::uint32_t submission, FamilyFile* file,
                       int* count);
// The name and the birth and death dates of one individual; STANDARDS_NAME (with the name as
// reference) when no pass could store a standard name.
ZkrError ZkrStnds_Individual(ZkrStandards* context, std::uint32_t submission, FamilyFile* file,
                             std::uint32_t individual, int* count);
// The marriage date of one marriage.
ZkrError ZkrStnds_Marriage(ZkrStandards* context, std::uint32_t submission, FamilyFile* file,
                           std::uint32_t marriage, int* count);

// The name checks' callback: logs a problem the check did not correct itself (underscores,
// asterisks, question marks and invalid characters are not logged), moves a title (problem 14)
// into the title field and a nickname (words taken out of quotes or brackets) into the
// alternate name, and always takes the correction.
int ZkrStnds_NameProblem(FamilyFile* file, std::uint32_t individual, std::uint32_t related,
                         const CheckResult& result, void* data);

// Whether the date of a birth, death or marriage is to be cleared: not plausible; or a real date
// (not unknown, no status) after the run date or, with the short-years flag, of a year up to 999.
bool ZkrStnds_ClearsDate(const ZkrStandards* context, PackedDate date);
