/*
 * Looks for bad words, fictional, famous or animal names and parent-age findings in a submitted
 * tree, and decides whether there are enough of them to answer with a class of their own. One
 * BogonChecker carries the lists, report, counts and limits through the calls: open, begin a
 * submission, optionally set limits, check its records, finish, close. The steps hand back 0 for
 * nothing, a negative finding or a positive class. Findings pass through bogon_record, which
 * raises the count and writes the report line. Finishing then weighs the counts against the
 * limits.
 */
#include "app/production/zkr_bogons.h"

#include <cstdio>
#include <string>

#include "app/production/zkr_files.h"
#include "app/production/zkr_strings.h"
#include "app/production/zkr_submission.h"
#include "app/production/zkr_submitter.h"
#include "app/production/zkr_text.h"
#include "app/production/zkr_volume_file.h"
#include "app/records/fact_display.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "wrapper/date_packed.h"

namespace {

// Where a finding of the submitter stands, and its field.
constexpr const char* kBogonSubmitterWhere = "submitter";
constexpr const char* kBogonSubmitterField = "submission information";

// Guards against mixing the counts of two submissions. A null file matches whichever file was
// begun, so a caller holding only the number still passes.
bool bogon_in_sync(const BogonChecker* checker, std::uint32_t submission, FamilyFile* file) {
  return submission == checker->submission && (file == nullptr || file == checker->file);
}

// The string id picks the format, so each string must take its arguments in the order passed here.
// A format that uses fewer than three ignores the rest.
std::string bogon_format(unsigned id, const std::string& a, const std::string& b,
                         const std::string& c) {
  // snprintf cuts whatever does not fit and still ends it with NUL, so long names or match lists
  // shorten the line, not overrun it.
  char text[3 * kZkrStringSize];
  std::snprintf(text, sizeof text, Zkr_String(id), a.c_str(), b.c_str(), c.c_str());
  return text;
}

// The text goes in as an argument, not as the format, so a percent sign inside a name prints as it
// is.
std::string bogon_line(unsigned kind, const std::string& text) {
  const std::string label = Zkr_String(kind);
  return bogon_format(kBogonTextLine, label, text, "");
}

// Counts a finding and writes its line; 0 and classes record nothing. For a bad word `subject`
// is the matched entries, for the other findings the name found (the individual's display name
// for a parent age).
void bogon_record(BogonChecker* checker, std::int32_t finding, const std::string& subject,
                  const std::string& where, const std::string& field) {
  unsigned text_id = 0;
  int kind = 0;
  switch (finding) {
    case kBogonBadWord:
      text_id = kBogonTextBadWord;
      kind = kBogonCountBadWords;
      break;
    case kBogonFictional:
      text_id = kBogonTextFictional;
      kind = kBogonCountFictional;
      break;
    case kBogonFamous:
      text_id = kBogonTextFamous;
      // Famous names share the fictional count: one fictional and one famous finding make 2, which
      // reaches a fictional limit of 2. Only the wording of the line differs.
      kind = kBogonCountFictional;
      break;
    case kBogonAnimal:
      text_id = kBogonTextAnimal;
      kind = kBogonCountAnimal;
      break;
    case kBogonParentAge:
      text_id = kBogonTextParentAge;
      kind = kBogonCountParentAge;
      break;
    default:
      return;
  }
  ++checker->counts[kind];
  ++checker->findings;
  // The bad word string takes place, field, then words; the others take the name first. Changing
  // the order here means changing the strings too.
  const std::string text = finding == kBogonBadWord ? bogon_format(text_id, where, field, subject)
                                                    : bogon_format(text_id, subject, where, field);
  BogonReport_WriteOrLog(&checker->report, bogon_line(kBogonTextWarning, text));
}

// A step's result ends the record's check when it is a class, or a finding while first-only is
// on.
bool bogon_stops(const BogonChecker* checker, std::int32_t result) {
  // With first-only on, a bad word (below 0) ends the record; with it off the same result lets the
  // next step run. A class ends the record either way.
  return result > 0 || (result < 0 && checker->first_only);
}

// The scan of one text of a record, recorded under the given field.
std::int32_t bogon_scan(BogonChecker* checker, const char* text, const std::string& where,
                        unsigned field) {
  // Read only after a bad word result, so it needs no starting value.
  char matches[kBogonMatchSize];
  const std::int32_t result =
      Bogon_ScanWords(checker->bad_words, matches, text, checker->first_only);
  if (result == kBogonBadWord) {
    bogon_record(checker, result, matches, where,
                 BogonTexts_FieldName(checker->file, field, false));
  }
  return result;
}

// Steps 3 to 6 of a record: facts, text fields and citations, the note, the scrapbook.
std::int32_t bogon_record_texts(BogonChecker* checker, BogonRecord record,
                                const std::string& where) {
  // Each step runs only if the one before did not stop the record, so with first-only on a bad
  // word in a fact leaves the notes unread. Facts are reported under their fact code, the other
  // texts under their field code.
  FamilyFile* file = checker->file;
  const BogonVisit by_fact = [&](const BogonText& item) {
    return bogon_scan(checker, item.text, where, item.fact);
  };
  const BogonVisit by_field = [&](const BogonText& item) {
    return bogon_scan(checker, item.text, where, item.field);
  };
  std::int32_t result = BogonTexts_Facts(file, record, checker->first_only, by_fact);
  if (bogon_stops(checker, result)) return result;
  result = BogonTexts_Fields(file, record, checker->first_only, by_field);
  if (bogon_stops(checker, result)) return result;
  result = BogonTexts_Citations(file, record, checker->first_only, by_field);
  if (bogon_stops(checker, result)) return result;
  result = BogonTexts_Notes(file, record, by_field);
  if (bogon_stops(checker, result)) return result;
  return BogonTexts_Attachments(file, record, checker->first_only, by_field);
}

// Checks parent age first, then both names, then the remaining texts. With first-only off, a
// finding made early is kept in the counts and the report, while the returned result is that of
// the last step.
std::int32_t bogon_individual(BogonChecker* checker, std::uint32_t individual) {
  FamilyFile* file = checker->file;
  const std::string where = BogonTexts_PersonName(file, individual);
  const std::string no_field = BogonTexts_FieldName(file, 0, false);
  // The animal list serves this check as well as the animal names below.
  std::int32_t result = Bogon_CheckParentAge(checker->animal, file, individual);
  if (result == kBogonParentAge) {
    bogon_record(checker, result, Ind_GetFactText(file, individual, IND_NAME, 0), where, no_field);
  }
  if (bogon_stops(checker, result)) return result;
  const std::uint16_t born = DateGetYear(Ind_GetFactDate(file, individual, IND_DATE_0));
  for (const unsigned field : {static_cast<unsigned>(IND_NAME), static_cast<unsigned>(IND_AKA)}) {
    char matches[kBogonMatchSize];
    char name[kBogonNameSize];
    result = BogonTexts_ScanName(checker->bad_words, file, individual, field, checker->first_only,
                                 matches, name);
    // Without a name there is nothing to compare with the fictional and animal lists, so the next
    // name field is tried.
    if (name[0] == '\0') continue;
    if (result == kBogonBadWord) {
      bogon_record(checker, result, matches, where, BogonTexts_FieldName(file, field, false));
    }
    if (bogon_stops(checker, result)) return result;
    result = Bogon_CheckFictional(checker->fictional, name, born);
    // Called without a test of the result, because bogon_record passes over 0 and classes.
    bogon_record(checker, result, name, where, no_field);
    if (bogon_stops(checker, result)) return result;
    result = Bogon_CheckAnimal(checker->animal, name);
    bogon_record(checker, result, name, where, no_field);
    if (bogon_stops(checker, result)) return result;
  }
  return bogon_record_texts(checker, BogonRecord{individual, 0}, where);
}

// Hands its argument back, so the caller can write the notice and set its result in one step. The
// submission number is set first because the message text is built afterwards.
ZkrError bogon_summary(BogonChecker* checker, ZkrError reached) {
  char number[kZkrShortTextSize];
  Zkr_SetErrorText(reached, Zkr_ErrorNumberText(static_cast<long>(checker->submission), number));
  char message[kZkrTextSize];
  Zkr_ErrorText(reached, message);
  BogonReport_WriteOrLog(&checker->report, bogon_line(kBogonTextNotice, message));
  return reached;
}

}  // namespace

// A null folder means no report is opened; the lists are loaded all the same. Each load runs only
// if the earlier ones succeeded, and the first failure is returned.
ZkrError ZkrBogon_Open(BogonChecker* checker, const char* folder, std::uint16_t run, HWND parent) {
  *checker = BogonChecker{};
  checker->parent = parent;
  checker->run = run;
  ZkrError result = Bogon_LoadBadWords(&checker->bad_words);
  if (result == kZkrNone) result = Bogon_LoadFictional(&checker->fictional);
  if (result == kZkrNone) result = Bogon_LoadAnimal(&checker->animal);
  if (result == kZkrNone && folder != nullptr) {
    char path[kZkrPathSize];
    const bool named = ZkrVolume_Path(path, folder, kBogonTextReportName, run, false);
    // When no path could be made, the folder stands in as the name the step runs under.
    result = Zkr_Run(kZkrBogonInit, named ? path : folder, [&] {
      if (!named) Zkr_Error(kZkrBogonInit, __FILE__, __LINE__);
      ZkrVolume_AskReplace(parent, path, kBogonTextReplace, true, kZkrBogonInit);
      BogonReport_Open(&checker->report, path, false);
    });
  }
  if (result != kZkrNone) {
    // A failure at any point gives back all three lists and the report, then empties the checker,
    // so no half-opened state is left to the caller.
    Bogon_DestroyBadWords(&checker->bad_words);
    Bogon_DestroyFictional(&checker->fictional);
    Bogon_DestroyAnimal(&checker->animal);
    BogonReport_Close(&checker->report);
    *checker = BogonChecker{};
  }
  return result;
}

ZkrError ZkrBogon_Close(BogonChecker* checker) {
  // All three lists are destroyed even if one fails; the first failure, in this order, is returned
  // once the report is closed and the checker emptied.
  ZkrError result = Bogon_DestroyBadWords(&checker->bad_words);
  const ZkrError fictional = Bogon_DestroyFictional(&checker->fictional);
  const ZkrError animal = Bogon_DestroyAnimal(&checker->animal);
  if (result == kZkrNone) result = fictional;
  if (result == kZkrNone) result = animal;
  BogonReport_Close(&checker->report);
  *checker = BogonChecker{};
  return result;
}

ZkrError ZkrBogon_Begin(BogonChecker* checker, std::uint32_t submission, FamilyFile* file,
                        bool check_submitter) {
  // Submission and file must be set before the submitter check below, which compares its arguments
  // with them.
  checker->submission = submission;
  checker->file = file;
  checker->first_only = true;
  for (int kind = 0; kind < kBogonCountKinds; ++kind) {
    checker->counts[kind] = 0;
    // One finding of a kind is enough until other limits are set. The counts restart here, but the
    // findings total is not touched and runs on over submissions.
    checker->limits[kind] = 1;
  }
  if (!check_submitter) return kZkrNone;
  return ZkrBogon_CheckSubmitter(checker, submission, file);
}

// Belongs after ZkrBogon_Begin, which puts limits and first-only back to their defaults. A
// submitter check made by Begin has therefore already run with first-only on. A limit of 0 is
// reached without any finding, since 0 >= 0.
ZkrError ZkrBogon_SetLimits(BogonChecker* checker, std::uint32_t submission, FamilyFile* file,
                            std::uint32_t bad_words, std::uint32_t fictional, std::uint32_t animal,
                            std::uint32_t parent_age, bool first_only) {
  if (!bogon_in_sync(checker, submission, file)) return kZkrBogonSync;
  checker->limits[kBogonCountBadWords] = bad_words;
  checker->limits[kBogonCountFictional] = fictional;
  checker->limits[kBogonCountAnimal] = animal;
  checker->limits[kBogonCountParentAge] = parent_age;
  checker->first_only = first_only;
  return kZkrNone;
}

ZkrError ZkrBogon_CheckIndividual(BogonChecker* checker, std::uint32_t submission, FamilyFile* file,
                                  std::uint32_t individual) {
  if (!bogon_in_sync(checker, submission, file)) return kZkrBogonSync;
  return BogonTexts_Run([&] { return bogon_individual(checker, individual); });
}

ZkrError ZkrBogon_CheckMarriage(BogonChecker* checker, std::uint32_t submission, FamilyFile* file,
                                std::uint32_t marriage) {
  if (!bogon_in_sync(checker, submission, file)) return kZkrBogonSync;
  return BogonTexts_Run([&] {
    // A marriage is reported under the name of one of its partners.
    const std::string where =
        BogonTexts_PersonName(file, BogonTexts_MarriagePartner(file, marriage));
    // The 0 in the individual's place marks the record as a marriage; bogon_individual fills the
    // pair the other way round.
    return bogon_record_texts(checker, BogonRecord{0, marriage}, where);
  });
}

ZkrError ZkrBogon_CheckSources(BogonChecker* checker, std::uint32_t submission, FamilyFile* file) {
  if (!bogon_in_sync(checker, submission, file)) return kZkrBogonSync;
  return BogonTexts_Run([&] {
    return BogonTexts_Sources(file, [&](const char* title, const BogonText& item) {
      // Findings in sources are placed by the source's title, as no individual is at hand.
      return bogon_scan(checker, item.text, title, item.field);
    });
  });
}

// Scans only the last name. A failed read returns before any scan, so nothing is counted or
// written.
ZkrError ZkrBogon_CheckSubmitter(BogonChecker* checker, std::uint32_t submission,
                                 FamilyFile* file) {
  if (!bogon_in_sync(checker, submission, file)) return kZkrBogonSync;
  SubmissionRecord record{};
  const ZkrError read = SubmitterStream_Read(file, &record);
  if (read != kZkrNone) return read;
  return BogonTexts_Run([&] {
    char matches[kBogonMatchSize];
    const std::int32_t result =
        Bogon_ScanWords(checker->bad_words, matches, record.last_name, checker->first_only);
    bogon_record(checker, result, matches, kBogonSubmitterWhere, kBogonSubmitterField);
    return result;
  });
}

// Call it once the records are checked: it adds the preference texts to the counts and only then
// compares them with the limits. If that scan does not end with kZkrNone, no notice is written and
// the report is not flushed here.
ZkrError ZkrBogon_Finish(BogonChecker* checker, std::uint32_t submission) {
  if (!bogon_in_sync(checker, submission, nullptr)) return kZkrBogonSync;
  const ZkrError scanned = BogonTexts_Run([&] {
    return BogonTexts_Preferences(checker->file, [&](int kind, int index, const char* text) {
      char matches[kBogonMatchSize];
      const std::int32_t result =
          Bogon_ScanWords(checker->bad_words, matches, text, checker->first_only);
      char key[kZkrStringSize];
      Bogon_PrefKeyName(index, key, kind);
      // A preference belongs to no person, so the place is empty and the key name serves as the
      // field.
      bogon_record(checker, result, matches, "", key);
      return result;
    });
  });
  if (scanned != kZkrNone) return scanned;
  const auto reached = [&](int kind) { return checker->counts[kind] >= checker->limits[kind]; };
  ZkrError result = kZkrNone;
  // Each kind reached writes its own notice, but the last one decides the result. With limits of
  // 1, three bad words and one animal name write two notices and return kZkrTreeBogonAnimal.
  if (reached(kBogonCountBadWords)) result = bogon_summary(checker, kZkrTreeBogonTrigger);
  if (reached(kBogonCountFictional)) result = bogon_summary(checker, kZkrTreeBogonFictional);
  // Animal names and parent ages have separate counts and limits, yet share one notice and one
  // class.
  if (reached(kBogonCountAnimal) || reached(kBogonCountParentAge)) {
    result = bogon_summary(checker, kZkrTreeBogonAnimal);
  }
  const ZkrError flushed = BogonReport_Flush(&checker->report);
  // A failed flush takes precedence over a reached limit.
  return flushed != kZkrNone ? flushed : result;
}

bool ZkrBogon_FileName(char* out, const char* folder, unsigned number) {
  // Only the low 16 bits of the number go into the name: 65537 gives the same name as 1.
  return ZkrVolume_Path(out, folder, kBogonTextFileName, number & 0xFFFFu, false);
}
