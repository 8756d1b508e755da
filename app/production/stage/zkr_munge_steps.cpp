// The steps of one submitted tree in a munge run: opened with its submitter record, extra books
// set aside, rebuilt, tested for plausibility, verified, tested for bogus data, standardized,
// tested for trigger words, given estimated dates, privatized where people may be living,
// collected into the volume's index and contents records, verified again and exported at the
// older levels. Each step reports a production class; the result filter decides which only warn.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/books/book_store.h"
#include "app/names/master_source.h"
#include "app/production/stage/zkr_all.h"
#include "app/production/stage/zkr_munge.h"
#include "app/production/zkr_didit.h"
#include "app/production/zkr_estimates.h"
#include "app/production/zkr_files.h"
#include "app/production/zkr_rebuild.h"
#include "app/production/zkr_submission.h"
#include "app/production/zkr_submitter.h"
#include "app/production/zkr_tree_summary.h"
#include "app/production/zkr_utilities.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/records/name_index.h"
#include "app/store/block.h"
#include "app/store/check_run.h"
#include "app/store/family_file.h"
#include "app/store/page_pool.h"
#include "app/store/transaction.h"
#include "wrapper/date_packed.h"
#include "wrapper/error.h"

namespace {

// Raises a class of severity 1 or more.
void steps_check(ZkrError result) { ZkrAll_Check(result); }

// The live test comes first and short-circuits, so the deleted flag is read only for ids that hold
// a live individual.
bool steps_live(FamilyFile* file, std::uint32_t id) {
  return Ind_IsLive(file, id) && Ind_GetFlag(file, id, IND_DELETED) == 0;
}

// Takes a snapshot of the ids, so callers can change individuals while they walk the list. Ids
// start at 1 and Ind_Limit is exclusive: a limit of 4 tests 1, 2 and 3. A list taken before a
// rebuild or a delete should not be reused after it.
std::vector<std::uint32_t> steps_individuals(FamilyFile* file) {
  std::vector<std::uint32_t> ids;
  for (std::uint32_t id = 1, limit = Ind_Limit(file); id < limit; ++id) {
    if (steps_live(file, id)) ids.push_back(id);
  }
  return ids;
}

// Marriages are found by testing every block number from 1 up to the block count, which is
// exclusive. Unlike the individuals' list, no deleted flag is tested here.
std::vector<std::uint32_t> steps_marriages(FamilyFile* file) {
  std::vector<std::uint32_t> ids;
  for (std::uint32_t id = 1, count = Block_GetCount(file); id < count; ++id) {
    if (Rec_IsMarriage(file, id)) ids.push_back(id);
  }
  return ids;
}

bool steps_on(const MungeJob* job, int option) { return job->options.flags[option] != 0; }

// One submission's state while its steps run.
struct Submission {
  Submission(MungeJob* j, const char* p, ZkrStageLog* l) : job(j), path(p), log(l) {}
  MungeJob* job;
  std::string path;
  ZkrStageLog* log;
  FamilyFile* file = nullptr;
  SubmissionRecord record{};
  ContentsRecord summary;
  // -2 stands for a file name that gave no submission number; a list run rejects it, a single file
  // goes on with it.
  std::int32_t number = -2;
  // Counted before the books are removed and kept until the contents record is filled in at the
  // end.
  std::int32_t extra_books = 0;
  std::uint32_t master_sources = 0;
  // A bogus-data class held back until the standards step has run.
  ZkrError bogus = kZkrNone;
  // Set when deletions have left the file in need of another rebuild before collection.
  bool rebuild_needed = false;
  bool single_file = false;
  int older = 0;

  // Closes the file if a step left it open. Code that closes it earlier must set file to null, or
  // it would be closed a second time here.
  ~Submission() {
    if (file != nullptr) DB_Close(file);
  }
  MungeRun* run() const { return job->run; }
  // Puts a class through the result filter with this submission's number and path. The returned
  // class is the one to raise; a class that only warns must not stop the steps.
  ZkrError filter(ZkrError error_class) {
    return ZkrMunge_FilterResult(job, number, path.c_str(), error_class);
  }
};

// Errors inside the block come back from Zkr_Run as a production class tied to the path, and the
// outer check raises that class again for the caller's frame. The submitter record is read only
// with submitter verification on; otherwise the record keeps what the caller put there.
void open_submission(Submission* s) {
  ZkrMunge_PhaseStart(s->run(), kMungePhaseOpen);
  steps_check(Zkr_Run(kZkrCdProcessing, s->path.c_str(), [&] {
    s->file = DB_OpenPath(s->path.c_str(), nullptr);
    if (s->file == nullptr) Zkr_Error(kZkrCdProcessing, __FILE__, __LINE__);
    DB_Commit(s->file);
    if (steps_on(s->job, kCdSubmitterVerification)) steps_check(SubmitterStream_Read(s->file, &s->record));
  }));
  ZkrMunge_PhaseStop(s->run(), kMungePhaseOpen);
}

// Every book but the last in the root's order goes; the whole file is kept in 40Books first.
void set_aside_books(Submission* s) {
  // The count is taken before anything is deleted, since the contents record reports it later: 3
  // books give 2 extra ones.
  const std::uint32_t books = Book_CountEntries(s->file, kBooksRootRecord);
  // A file without books has no extra ones.
  s->extra_books = books > 0 ? static_cast<std::int32_t>(books) - 1 : 0;
  if (books <= 1) return;
  if (s->job->books40[0] == '\0') {
    Zkr_SetErrorText(kZkrCd40booksDir, s->path.c_str());
    Zkr_Error(kZkrCd40booksDir, __FILE__, __LINE__);
  }
  // The file is closed so that the copy is made from the complete file on disk. The pointer is
  // cleared at once because the copy or the reopening may fail, and the destructor would then
  // close a stale handle.
  DB_Close(s->file);
  s->file = nullptr;
  // The kept copy has the submission's own name with the extension GVX. Nothing is put between the
  // folder and the name here.
  const std::string kept = Zkr_PathWithExtension(s->job->books40 + Zkr_PathName(s->path), "GVX");
  steps_check(Zkr_CopyFile(kept.c_str(), s->path.c_str()));
  s->file = DB_OpenPath(s->path.c_str(), nullptr);
  if (s->file == nullptr) Zkr_Error(kZkrCdProcessing, __FILE__, __LINE__);
  // Entry 0 is deleted each time, so the later books move up and the last one remains. With books
  // A, B and C, A goes first, then B, and C stays.
  while (Book_CountEntries(s->file, kBooksRootRecord) > 1) {
    Book_Delete(s->file, kBooksRootRecord, Book_GetEntry(s->file, kBooksRootRecord, 0));
  }
  DB_Commit(s->file);
}

// Passes the address of the file pointer, so the rebuild can put another handle there. Read
// s->file afresh after this call and do not keep a copy across it. The level paths are empty
// except in the export call.
void rebuild(Submission* s, bool export_mode, const char* level28, const char* level29,
             const char* level30) {
  steps_check(ZkrMunge_Rebuild(&s->file, s->path.c_str(), &s->record, s->log,
                         steps_on(s->job, kCdSubmitterVerification), export_mode, s->older != 0,
                         level28, level29, level30));
}

void sanity(Submission* s) {
  // With the default minimum of 20, a tree of 19 goes to the filter and one of 20 passes.
  if (Ind_InUseCount(s->file) < s->job->min_inds) steps_check(s->filter(kZkrTreeSanitySmall));
  if (steps_on(s->job, kCdSubmitterVerification)) {
    // The sequence in the submitter record must match the number in the file name. This class and
    // the next are raised directly, without the filter, so no setting of the filter can turn them
    // into warnings. A single file is exempt from the sequence test.
    if (!s->single_file && s->record.sequence != s->number) steps_check(kZkrTreeSanitySequence);
    if (s->record.entered == 0) steps_check(kZkrTreeSanityNotProcessed);
    std::uint32_t flags = s->record.status;
    if ((flags & kSubStatusIncomplete) != 0) {
      // The incomplete bit is cleared once handled, so that the remaining bits are judged on their
      // own if the filter lets the submission go on.
      flags &= ~kSubStatusIncomplete;
      steps_check(s->filter(kZkrTreeSanityMissing));
    }
    if (flags != 0) {
      // One bit besides these two sends the whole status to the filter, and the two warnings below
      // are then not logged. With only these two set, each gets its own warning and the submission
      // continues.
      if ((flags & ~(kSubStatusGedcom | kSubStatusNonSubmission)) != 0) {
        steps_check(s->filter(kZkrTreeSanityStatus));
      } else {
        if ((flags & kSubStatusGedcom) != 0) ZkrMunge_LogProblem(s->run(), s->number, kZkrFailGedcom, true);
        if ((flags & kSubStatusNonSubmission) != 0) {
          ZkrMunge_LogProblem(s->run(), s->number, kZkrFileNonSubmission, true);
        }
      }
    }
  }
  steps_check(ZkrDidit_Check(s->job->didit, s->number));
}

// Checks the cache, then the indexes, then the file as a whole, and stops at the first that fails.
// Pass 1 returns the exact class, because the caller repairs an index failure; pass 2 reports each
// failed check as kZkrTreeSanityPass2. Pass 2 commits first, so the changes made by the steps are
// written before the checks.
ZkrError verify(Submission* s, int pass) {
  const ZkrError fallback = pass == 2 ? kZkrTreeSanityPass2 : kZkrCdChecking;
  ZkrError found = kZkrNone;
  const ZkrError failed = Zkr_Run(fallback, s->path.c_str(), [&] {
    if (pass == 2) DB_Commit(s->file);
    if (!Cache_Check(0)) {
      found = kZkrCachecheckFailed;
    } else if (!Index_CheckAll(s->file, 0)) {
      found = kZkrIndexcheckFailed;
    } else if (Check_OpenLog(s->file, nullptr) == 0) {
      found = kZkrOmnicheckFailed;
    }
  });
  if (failed != kZkrNone) return failed;
  if (found != kZkrNone && pass == 2) return kZkrTreeSanityPass2;
  return found;
}

ZkrError bogus_checks(Submission* s) {
  MungeJob* job = s->job;
  const std::uint32_t n = static_cast<std::uint32_t>(s->number);
  steps_check(ZkrBogon_Begin(&job->bogons, n, s->file, steps_on(job, kCdSubmitterVerification)));
  // Integer division rounds down: 25 individuals at 50 percent give a limit of 12.
  const std::uint32_t animal_limit = Ind_InUseCount(s->file) * job->animal_percent / 100;
  steps_check(ZkrBogon_SetLimits(&job->bogons, n, s->file, 1, job->fictional, job->animal,
                           animal_limit, false));
  for (std::uint32_t id : steps_individuals(s->file)) {
    steps_check(ZkrBogon_CheckIndividual(&job->bogons, n, s->file, id));
  }
  for (std::uint32_t id : steps_marriages(s->file)) steps_check(ZkrBogon_CheckMarriage(&job->bogons, n, s->file, id));
  steps_check(ZkrBogon_CheckSources(&job->bogons, n, s->file));
  // The class is returned and not raised, so the caller can hold it back until standardization is
  // done.
  return s->filter(ZkrBogon_Finish(&job->bogons, n));
}

void standards(Submission* s) {
  MungeJob* job = s->job;
  ZkrStandards* context = &job->standards;
  const std::uint32_t n = static_cast<std::uint32_t>(s->number);
  // The limit comes from the count before this step deletes anyone. With 130 individuals at the
  // default rate of 15 it is 1950 / 100 = 19.
  const std::uint32_t threshold = Ind_InUseCount(s->file) * job->bogus_rate / 100;
  std::uint32_t total = 0;
  int count = 0;
  ZkrMunge_PhaseStart(s->run(), kMungePhaseFileStandards);
  steps_check(ZkrStnds_File(context, n, s->file, &count));
  total += static_cast<std::uint32_t>(count);
  ZkrMunge_PhaseStop(s->run(), kMungePhaseFileStandards);
  ZkrMunge_PhaseStart(s->run(), kMungePhaseStandards);
  bool deleted_before = false;
  // Walks the ids directly, because it must tell deleted individuals from unused ids. A rebuild is
  // wanted only when a live individual follows a deleted one: live, deleted, live sets the flag at
  // the third, while deleted ones at the very end do not.
  for (std::uint32_t id = 1, limit = Ind_Limit(s->file); id < limit; ++id) {
    if (!Ind_IsLive(s->file, id)) continue;
    if (Ind_GetFlag(s->file, id, IND_DELETED) != 0) {
      deleted_before = true;
      continue;
    }
    if (deleted_before) s->rebuild_needed = true;
    count = 0;
    steps_check(ZkrStnds_Individual(context, n, s->file, id, &count));
    total += static_cast<std::uint32_t>(count);
  }
  for (std::uint32_t id : steps_marriages(s->file)) {
    count = 0;
    steps_check(ZkrStnds_Marriage(context, n, s->file, id, &count));
    total += static_cast<std::uint32_t>(count);
  }
  // The total covers the file, its individuals and its marriages together, and reaching the
  // threshold is enough: with a threshold of 19, a total of 19 goes to the filter.
  if (total >= threshold) steps_check(s->filter(kZkrTreeBogonData));
  // Runs from the highest id down to 1, since the test reads id before it is decremented: a limit
  // of 4 visits 3, 2 and 1. It comes after the standards, so individuals whose data they emptied
  // are caught too.
  for (std::uint32_t id = Ind_Limit(s->file); id-- > 1;) {
    if (!steps_live(s->file, id) || !Ind_IsEmptyForIndex(s->file, id)) continue;
    Ind_Delete(s->file, id);
    // The filter is called to have the deletion reported; its result is dropped, so an empty
    // individual does not stop the submission.
    s->filter(kZkrStandardsEmpty);
    s->rebuild_needed = true;
  }
  ZkrMunge_PhaseStop(s->run(), kMungePhaseStandards);
}

void trigger_checks(Submission* s) {
  MungeJob* job = s->job;
  const std::uint32_t n = static_cast<std::uint32_t>(s->number);
  int active = 0;
  steps_check(ZkrTrig_Begin(&job->triggers, n, s->file, &active));
  // With no triggers active the scan is skipped, and neither the source check nor the finish call
  // is made.
  if (active == 0) return;
  ZkrMunge_StatusStep(s->run(), kZkrTextStepTriggers);
  for (std::uint32_t id : steps_individuals(s->file)) {
    steps_check(ZkrTrig_CheckIndividual(&job->triggers, n, s->file, id));
  }
  for (std::uint32_t id : steps_marriages(s->file)) steps_check(ZkrTrig_CheckMarriage(&job->triggers, n, s->file, id));
  steps_check(ZkrTrig_CheckSources(&job->triggers, n, s->file));
  steps_check(ZkrTrig_Finish(&job->triggers, n));
}

void store_estimate(FamilyFile* file, std::uint32_t id, unsigned code, PackedDate date,
                    bool marriage) {
  // An empty estimate means none could be made; the date already in the record is then left as it
  // is.
  if (date_low(date) == kDateEmptyLow) return;
  if (marriage) {
    Mrg_SetFactDate(file, id, code, date_low(date), date_high(date));
  } else {
    Ind_SetFactDate(file, id, code, date_low(date), date_high(date));
  }
}

void estimate_dates(Submission* s) {
  DateEstRules* rules = s->job->estimates;
  FamilyFile* file = s->file;
  ZkrMunge_PhaseStart(s->run(), kMungePhaseEstimates);
  for (std::uint32_t id : steps_individuals(file)) {
    // A nonzero result skips both the birth and the death estimate for this individual.
    if (ZkrEstimate_Ordinances(rules, file, id) != 0) continue;
    PackedDate date = DateEmpty();
    if (ZkrEstimate_Needed(Ind_GetFactDate(file, id, IND_DATE_0)) != 0) {
      steps_check(ZkrEstimate_Birth(rules, file, id, &date));
      // Stored before the death estimate is asked for, because that call gets only the file and
      // the id and can see the new birth date nowhere else.
      store_estimate(file, id, IND_DATE_0, date, false);
    }
    // Reset so that a birth estimate cannot be stored as the death date.
    date = DateEmpty();
    if (ZkrEstimate_Needed(Ind_GetFactDate(file, id, IND_DATE_1)) != 0) {
      steps_check(ZkrEstimate_Death(rules, file, id, &date));
      store_estimate(file, id, IND_DATE_1, date, false);
    }
  }
  for (std::uint32_t id : steps_marriages(file)) {
    if (ZkrEstimate_Needed(Mrg_GetFactDate(file, id, MRG_DATE_0)) == 0) continue;
    PackedDate date = DateEmpty();
    steps_check(ZkrEstimate_Marriage(rules, file, id, &date));
    store_estimate(file, id, MRG_DATE_0, date, true);
  }
  steps_check(ZkrEstimate_Finish(rules, file));
  ZkrMunge_PhaseStop(s->run(), kMungePhaseEstimates);
}

// Privatizes first and collects second, in two full loops, so that index and summary are built
// from the privatized data. The flags in living run parallel to people; with data standardization
// off they all stay false.
void individual_pass(Submission* s) {
  MungeJob* job = s->job;
  FamilyFile* file = s->file;
  const std::vector<std::uint32_t> people = steps_individuals(file);
  std::vector<bool> living(people.size(), false);
  steps_check(Zkr_Run(kZkrCdProcessing, s->path.c_str(), [&] {
    if (steps_on(job, kCdDataStandardization)) {
      for (std::size_t i = 0; i < people.size(); ++i) {
        const std::uint32_t id = people[i];
        living[i] = ZkrEstimate_MayBeLiving(job->estimates, file, id) != 0;
        const PackedDate birth = Ind_GetFactDate(file, id, IND_DATE_0);
        const PackedDate death = Ind_GetFactDate(file, id, IND_DATE_1);
        // A private birth or death date is enough to privatize an individual, even one not thought
        // to be living. The flag in living stays false in that case.
        if (living[i] || DateIsPrivate(birth) != 0 || DateIsPrivate(death) != 0) {
          steps_check(ZkrEstimate_Privatize(job->estimates, file, id));
        } else if (date_low(death) == kDateEmptyLow) {
          const PackedDate unknown = DateSet(0, kDateStatusUnknown, 0, kDateExact);
          Ind_SetFactDate(file, id, IND_DATE_1, date_low(unknown), date_high(unknown));
        }
      }
    }
    if (steps_on(job, kCdCollection)) {
      for (std::size_t i = 0; i < people.size(); ++i) {
        IndexRecord record;
        const ZkrError built = IndexRecord_Build(&record, &job->matcher, s->summary.submission,
                                                 file, people[i], living[i]);
        // An individual too empty for an index record is left out of the index but still added to
        // the tree summary.
        if (built != kZkrIndivEmpty) steps_check(IndexFile_Add(&job->index, record));
        steps_check(TreeSummary_AddIndividual(&s->summary, file, people[i], living[i]));
      }
    }
  }));
}

void marriage_pass(Submission* s) {
  if (!steps_on(s->job, kCdCollection)) return;
  ZkrMunge_PhaseStart(s->run(), kMungePhaseMarriages);
  for (std::uint32_t id : steps_marriages(s->file)) {
    steps_check(TreeSummary_AddMarriage(&s->summary, s->file, id));
  }
  ZkrMunge_PhaseStop(s->run(), kMungePhaseMarriages);
}

// The submitter stream is deleted only here, after the rebuilds and the summary, which still use
// the submitter record. The pointer is cleared before DB_Close, so a failure while closing does
// not lead to a second close.
void close_submission(Submission* s, bool failed) {
  ZkrMunge_PhaseStart(s->run(), kMungePhaseClose);
  if (s->file != nullptr) {
    if (!failed && steps_on(s->job, kCdSubmitterVerification)) steps_check(SubmitterStream_Delete(s->file));
    FamilyFile* file = s->file;
    s->file = nullptr;
    DB_Close(file);
  }
  ZkrMunge_PhaseStop(s->run(), kMungePhaseClose);
}

}  // namespace

// Runs the steps inside one error frame: a class raised by any step ends the sequence and becomes
// the return value. A list run needs a number in the file name and marks the submission as done at
// the end; a single file needs neither.
ZkrError ZkrMunge_ProcessSubmission(MungeJob* job, const char* path, ZkrStageLog* log,
                                    bool single_file, const char* level28, const char* level29,
                                    const char* level30, int older) {
  Submission s(job, path, log);
  s.single_file = single_file;
  s.older = older;
  ZkrData_Init(&s.record, 0);
  s.number = static_cast<std::int32_t>(ZkrData_NumberFromFileName(path));
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    if (!single_file) {
      if (s.number == -2) Zkr_Error(kZkrTreeSeqBad, __FILE__, __LINE__);
      // Without verification no submitter record is read, so the number from the file name serves
      // as the sequence for the later steps.
      if (!steps_on(job, kCdSubmitterVerification)) s.record.sequence = s.number;
    }
    ZkrMunge_StatusSubmission(job->run, s.number, 0, false);
    ZkrMunge_StatusStep(job->run, kZkrTextStepOpen);
    open_submission(&s);
    ZkrMunge_StatusSubmission(job->run, s.number, static_cast<long>(Ind_InUseCount(s.file)), true);
    set_aside_books(&s);
    // Counted before the first rebuild, so the contents record shows the number as it stood then.
    s.master_sources = MasterSource_Count(s.file);
    rebuild(&s, false, "", "", "");
    ZkrMunge_StatusStep(job->run, kZkrTextStepSanity);
    sanity(&s);
    ZkrError verified = verify(&s, 1);
    // A failed index check is answered by a rebuild and then counts as passed; the indexes are
    // checked again in pass 2. Cache and whole-file failures are raised.
    if (verified == kZkrIndexcheckFailed) {
      rebuild(&s, false, "", "", "");
      verified = kZkrNone;
    }
    steps_check(verified);
    const ZkrError bogus = bogus_checks(&s);
    // Bogus-data classes wait until the standards have run, so their findings are reported as
    // well; any other class stops the submission now. The standards step may raise a class of its
    // own before the held one.
    if (bogus >= kZkrTreeBogonData && bogus <= kZkrTreeBogonAnimal) {
      s.bogus = bogus;
    } else {
      steps_check(bogus);
    }
    standards(&s);
    steps_check(s.bogus);
    if (s.rebuild_needed) rebuild(&s, false, "", "", "");
    // Sized after the deletions and the rebuild; collection adds at most one index record for each
    // individual.
    steps_check(IndexFile_Reserve(&job->index, Ind_InUseCount(s.file)));
    steps_check(ContentsFile_FreeBuffer(&job->contents));
    steps_check(TreeSummary_Begin(&s.summary, s.file, &s.record, &job->matcher,
                            steps_on(job, kCdSubmitterVerification)));
    if (steps_on(job, kCdDateEstimation)) {
      ZkrMunge_StatusStep(job->run, kZkrTextStepEstimates);
      estimate_dates(&s);
    }
    ZkrMunge_StatusStep(job->run, kZkrTextStepIndividuals);
    individual_pass(&s);
    ZkrMunge_StatusStep(job->run, kZkrTextStepMarriages);
    marriage_pass(&s);
    // Comes after the dates and privatization, so the trigger words are sought in the text that
    // will be exported.
    trigger_checks(&s);
    ZkrMunge_StatusStep(job->run, kZkrTextStepSummary);
    s.summary.individuals = Ind_InUseCount(s.file);
    steps_check(TreeSummary_End(&s.summary));
    ZkrMunge_StatusStep(job->run, kZkrTextStepExport);
    // Must stay ahead of the export, so that a damaged file is never written out at the older
    // levels.
    steps_check(verify(&s, 2));
    rebuild(&s, true, level28, level29, level30);
    s.summary.master_sources = s.master_sources;
    s.summary.books = static_cast<std::uint32_t>(s.extra_books);
    // The contents record is added only once the export has succeeded.
    steps_check(ContentsFile_Add(&job->contents, s.summary));
    close_submission(&s, false);
    // Marked last, after the file is closed, so a submission that failed in any step is not marked
    // and can be run again.
    if (!single_file) steps_check(ZkrDidit_Add(job->didit, s.number));
  });
  if (code == 0) return kZkrNone;
  const ZkrError failed = Zkr_ErrorCode(code, kZkrCdProcessing);
  // The code has been turned into a production class by now, so the pending error can be cleared
  // before the file is closed.
  ErrorClear();
  ZkrMunge_StatusStep(job->run, kZkrTextStepExport);
  if (s.file != nullptr) {
    FamilyFile* file = s.file;
    s.file = nullptr;
    DB_Close(file);
  }
  // A text set by the failing step says more than the path, so the path is filled in only where
  // there is none.
  if (Zkr_ErrorReference(failed) == nullptr) Zkr_SetErrorText(failed, path);
  return failed;
}
