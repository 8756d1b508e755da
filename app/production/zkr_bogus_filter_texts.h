// The texts of a family file that the bogus-data checker and the trigger-text checker scan, and
// what their reports name them by. Each walk hands every text of one kind to the checker's visit
// and ends at the first production class (a positive result) it returns; with stop_at_finding a
// finding (a negative result) ends it too. A walk answers that class or finding, else the last
// finding, else 0.
//
// Texts a walk hands on live until the visit returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>

#include "app/production/zkr_bogus_filter.h"
#include "app/production/zkr_files.h"
#include "app/records/field_codes.h"

struct FamilyFile;

// An individual or a marriage (the other id 0).
struct BogonRecord {
  std::uint32_t individual = 0;
  std::uint32_t marriage = 0;
};

// One text of a record.
struct BogonText {
  unsigned field = 0;            // the code the text is stored under
  unsigned fact = 0;             // the fact type it belongs to; the field itself outside facts
  std::uint32_t value = 0;       // the fact value's index
  std::uint32_t attachment = 0;  // the attachment list position: the note 1, scrapbook from 10
  const char* text = "";
};

using BogonVisit = std::function<std::int32_t(const BogonText&)>;

// The longest name text of the checks, its NUL included.
constexpr std::size_t kBogonNameSize = 128;

// The name field (IND_NAME or IND_AKA) in name format 1 into format1 (kBogonNameSize bytes; empty
// when the stored name or its text is empty) and, when that is not empty, scanned in name
// formats 17, 15, 3 and 1 until one has a finding, whose matches `matches` takes.
std::int32_t BogonTexts_ScanName(const WordList* bad_words, FamilyFile* file,
                                 std::uint32_t individual, unsigned field, bool first_only,
                                 char* matches, char* format1);

// For each fact type on the record its label text; then each value's line; then each value's
// citations in their full form. `fact` is the fact type's code; `field` the part's own.
std::int32_t BogonTexts_Facts(FamilyFile* file, BogonRecord record, bool stop_at_finding,
                              const BogonVisit& visit);
// The record's text fields (individual: IND_DEATH_CAUSE, IND_MEDICAL, the address, IND_REF_NUM,
// IND_TITLE; marriage: MRG_LINE_0 to MRG_LINE_2, MRG_REF_NUM), then with citations its citation
// fields that are not empty.
std::int32_t BogonTexts_Fields(FamilyFile* file, BogonRecord record, bool stop_at_finding,
                               const BogonVisit& visit);
std::int32_t BogonTexts_Citations(FamilyFile* file, BogonRecord record, bool stop_at_finding,
                                  const BogonVisit& visit);
// The note (field IND_ATTCHS or MRG_ATTCHS, attachment 1), at most 64000 characters; CD_PROCESSING
// when the list names a note that is no attachment.
std::int32_t BogonTexts_Notes(FamilyFile* file, BogonRecord record, const BogonVisit& visit);
// The note's 8-bit text, empty without one.
std::string BogonTexts_NoteText(FamilyFile* file, BogonRecord record);
// Caption, category and description of every scrapbook attachment (positions 10 and up).
std::int32_t BogonTexts_Attachments(FamilyFile* file, BogonRecord record, bool stop_at_finding,
                                    const BogonVisit& visit);
// The text of attachment `position` of the record under ATTCH_CAPTION, ATTCH_CATEGORY or
// ATTCH_DESCRIPTION; empty when it has none.
std::string BogonTexts_AttachmentText(FamilyFile* file, BogonRecord record, std::uint32_t position,
                                      unsigned field);

// Every text field of every master source that is not empty (SRC_TITLE to SRC_MEDIUM), with the
// source's title.
using BogonSourceVisit = std::function<std::int32_t(const char* title, const BogonText&)>;
std::int32_t BogonTexts_Sources(FamilyFile* file, const BogonSourceVisit& visit);

// The 21 label preferences, then the 5 salutations, each stored one (at most 511 characters).
using BogonPrefVisit = std::function<std::int32_t(int kind, int index, const char* text)>;
std::int32_t BogonTexts_Preferences(FamilyFile* file, const BogonPrefVisit& visit);

// An individual as the reports name it: IND_NAME in name format 1, the missing-name text when it
// is empty; individual 0 interface text 1652.
std::string BogonTexts_PersonName(FamilyFile* file, std::uint32_t individual);
// The partner a marriage's finding is credited to: the husband when his name is not empty, else
// the wife (0 for none).
std::uint32_t BogonTexts_MarriagePartner(FamilyFile* file, std::uint32_t marriage);
// A field as the reports name it: the built-in codes of the checked tables by their identifier;
// with fact_labels a user-defined fact by its label; any other code text 9104.
std::string BogonTexts_FieldName(FamilyFile* file, unsigned field, bool fact_labels);

// The report file of a checker: its path (empty when no report is written) and descriptor. The
// raising operations run inside a production routine's frame.
struct BogonReport {
  char path[kZkrPathSize] = {};
  int fd = -1;
  bool exclusive = false;  // other writers denied, also after a reopening
};

// Keeps the path and opens the report for appending, creating it when missing: shared, or with
// other writers denied (exclusive); a failure raises the file's class (default BOGON_INIT).
void BogonReport_Open(BogonReport* report, const char* path, bool exclusive);
// Appends one line and CR LF at the report's end (reopening a report a failed write closed); a
// failed write cuts the report back and raises BOGON_WRITE or the file's class.
void BogonReport_Write(BogonReport* report, const std::string& line);
// The same inside a frame of its own: a failure is raised through the production error routine
// and the caller goes on. Nothing without a report.
void BogonReport_WriteOrLog(BogonReport* report, const std::string& line);
// Closes the report and opens it again for appending, so that its lines are on disk; the file's
// class (default BOGON_INIT) on failure.
ZkrError BogonReport_Flush(BogonReport* report);
// Closes the report, deletes it when it is empty and clears the handle.
void BogonReport_Close(BogonReport* report);

// Runs one check of a record under a frame of its own: a failure of the record layer (or of a
// report write) comes back as its class (default CD_PROCESSING), a walk's class as itself, a
// finding as 0.
template <typename Work>
ZkrError BogonTexts_Run(Work&& work) {
  std::int32_t result = 0;
  const ZkrError failed = Zkr_Run(kZkrCdProcessing, nullptr, [&] { result = work(); });
  if (failed != kZkrNone) return failed;
  return result > 0 ? static_cast<ZkrError>(result) : kZkrNone;
}
