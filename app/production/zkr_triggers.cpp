/*
 * Runs the bad-word scan over the texts of one tree at a time and writes what it finds to a
 * report. The checker carries the shared state: the word list and report live from ZkrTrig_Open to
 * ZkrTrig_Close, while ZkrTrig_Begin sets the submission and file that later calls are compared
 * with. The check functions hand a callback to the BogonTexts walkers, which pass it each text;
 * the callback scans the text and writes a line when the result is kBogonBadWord. A finding is not
 * a failure of the call: the walk decides what to do with the callback's result, and
 * BogonTexts_Run turns the outcome into a ZkrError.
 */
#include "app/production/zkr_triggers.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "app/production/zkr_bogons.h"
#include "app/production/zkr_strings.h"
#include "app/production/zkr_text.h"
#include "app/production/zkr_volume_file.h"
#include "app/records/fact_display.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/field_text.h"
#include "app/records/ind_links.h"
#include "app/records/marriage.h"

namespace {

constexpr const char* kTrigMasterSource = "MASTER_SRC";
constexpr char kTrigTab = '\t';  // label 521

// A null file skips the file comparison, which ZkrTrig_Finish needs because it is given only the
// submission number.
bool trig_in_sync(const TriggerChecker* checker, std::uint32_t submission, FamilyFile* file) {
  return submission == checker->submission && (file == nullptr || file == checker->file);
}

// Works byte by byte and keeps the length, so a position found in the upper-case copy is also
// valid in the original; ZkrTrig_NoteExcerpt relies on that. The cast to unsigned char is needed
// because toupper is undefined for negative char values.
std::string trig_upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// A marriage number of 0 marks the record as an individual. A marriage is named after the husband,
// else the wife, and only with neither linked does its number stand in.
std::string trig_record_name(FamilyFile* file, BogonRecord record) {
  if (record.marriage == 0) return BogonTexts_PersonName(file, record.individual);
  const std::uint32_t husband = Mrg_GetHusband(file, record.marriage);
  if (husband != 0) return BogonTexts_PersonName(file, husband);
  const std::uint32_t wife = Mrg_GetWife(file, record.marriage);
  if (wife != 0) return BogonTexts_PersonName(file, wife);
  char text[64];
  std::snprintf(text, sizeof text, "Mrg Number %ld", static_cast<long>(record.marriage));
  return text;
}

// The text a record line shows for a field that is no note.
std::string trig_field_text(FamilyFile* file, BogonRecord record, const BogonText& item) {
  std::string text;
  // Attachment texts are found by attachment number and citations by the item's full value, so
  // both must be picked out before the general case, which reads a fact by a 16-bit value.
  if (item.field == ATTCH_CAPTION || item.field == ATTCH_CATEGORY ||
      item.field == ATTCH_DESCRIPTION) {
    text = BogonTexts_AttachmentText(file, record, item.attachment, item.field);
  } else if (Field_GetValueType(file, item.field) == kValueCitationList) {
    text = Fact_Text(file, record.individual, record.marriage, 0, 0, 0, item.field,
                     kCitationTextFormat, 0, 0, 0, 0, 0, 0, 0, 0, item.value);
  } else {
    const auto value = static_cast<std::uint16_t>(item.value);
    text = record.marriage != 0 ? Mrg_GetFactText(file, record.marriage, item.field, value)
                                : Ind_GetFactText(file, record.individual, item.field, value);
  }
  // A fact can have no text of its own; its label then fills the column so that the line still
  // shows something.
  if (text.empty()) {
    text = Fact_LabelText(file, record.individual, record.marriage, item.field, 1, 0, 0, 0, 0);
  }
  return text;
}

// Writes the line of a finding in one of the record's texts; nothing for a note the record no
// longer has. A failed write raises.
void trig_record_line(TriggerChecker* checker, BogonRecord record, const BogonText& item,
                      const char* matches) {
  FamilyFile* file = checker->file;
  std::string line = std::string(matches) + kTrigTab + trig_record_name(file, record) + kTrigTab +
                     BogonTexts_FieldName(file, item.field, true) + kTrigTab;
  if (item.field == IND_ATTCHS || item.field == MRG_ATTCHS) {
    const std::uint32_t note =
        record.marriage != 0 ? Mrg_GetAttach(file, record.marriage, MRG_ATTCHS, item.attachment)
                             : Ind_GetAttach(file, record.individual, IND_ATTCHS, item.attachment);
    // Leaving here drops the whole line, not just the excerpt, because nothing has been written
    // yet.
    if (note == 0) return;
    line += ZkrTrig_NoteExcerpt(BogonTexts_NoteText(file, record), matches);
  } else {
    const std::string text = trig_field_text(file, record, item);
    // Only the field text is cut to the room left: after a prefix of 100 characters at most 396 of
    // it are added. A prefix of 496 or more is kept whole and gets no text, and the test also
    // keeps the unsigned subtraction from wrapping.
    if (line.size() < kTrigLineRoom) line += text.substr(0, kTrigLineRoom - line.size());
  }
  line += kTrigTab;
  line += kTrigLineTail;
  BogonReport_Write(&checker->report, line);
}

// The scan of one text; a finding writes its line.
std::int32_t trig_scan(TriggerChecker* checker, BogonRecord record, const BogonText& item) {
  // The matches go into a local buffer, so the line has to be written before this call returns.
  // The result is passed on unchanged for the walker to act on.
  char matches[kBogonMatchSize];
  const std::int32_t result = Bogon_ScanWords(checker->bad_words, matches, item.text, false);
  if (result == kBogonBadWord) trig_record_line(checker, record, item, matches);
  return result;
}

// A finding text of the bad-word scan (text 9910): where, field, matches.
std::string trig_finding(const std::string& where, const std::string& field, const char* matches) {
  // The pack's text serves as the format and must take exactly three strings. Output longer than
  // the buffer is cut, not overrun.
  char text[3 * kZkrStringSize];
  std::snprintf(text, sizeof text, Zkr_String(kBogonTextBadWord), where.c_str(), field.c_str(),
                matches);
  return text;
}

// Five passes in a fixed order, shared by individuals and marriages. A positive result from one
// pass ends the check and skips the rest; any other result, a finding included, lets the next pass
// run.
std::int32_t trig_record_texts(TriggerChecker* checker, BogonRecord record) {
  FamilyFile* file = checker->file;
  const BogonVisit visit = [&](const BogonText& item) { return trig_scan(checker, record, item); };
  std::int32_t result = BogonTexts_Fields(file, record, false, visit);
  if (result > 0) return result;
  result = BogonTexts_Facts(file, record, false, visit);
  if (result > 0) return result;
  result = BogonTexts_Citations(file, record, false, visit);
  if (result > 0) return result;
  result = BogonTexts_Notes(file, record, visit);
  if (result > 0) return result;
  return BogonTexts_Attachments(file, record, false, visit);
}

// The name fields are scanned here, ahead of the passes shared with marriages. A positive result
// returns at once, whereas a finding in IND_NAME is written and IND_AKA is still scanned.
std::int32_t trig_individual(TriggerChecker* checker, std::uint32_t individual) {
  const BogonRecord record{individual, 0};
  for (const unsigned field : {static_cast<unsigned>(IND_NAME), static_cast<unsigned>(IND_AKA)}) {
    char matches[kBogonMatchSize];
    char name[kBogonNameSize];
    const std::int32_t result = BogonTexts_ScanName(checker->bad_words, checker->file, individual,
                                                    field, false, matches, name);
    if (result > 0) return result;
    if (result == kBogonBadWord) {
      // The item gets only its field codes; trig_field_text reads the name again from the record
      // for the line, and the name buffer filled by the scan is not used.
      BogonText item;
      item.field = item.fact = field;
      trig_record_line(checker, record, item, matches);
    }
  }
  return trig_record_texts(checker, record);
}

}  // namespace

std::string ZkrTrig_NoteExcerpt(const std::string& note, const std::string& matches) {
  const std::size_t p = trig_upper(note).find(trig_upper(matches));
  // Searching for an empty string succeeds at position 0, so without the first test empty matches
  // would yield the start of the note. The matches are sought as one unbroken string; words that
  // stand apart in the note give kTrigNotFound.
  if (matches.empty() || p == std::string::npos) return kTrigNotFound;
  const std::size_t n = note.size();
  // With a note of 300 characters, a match at 40 gives characters 0 to 127, one at 100 gives 36 to
  // 163, and one at 250 starts at 186 and gives the last 114. The test on p also keeps p minus the
  // lead from wrapping below zero.
  if (p < kTrigExcerptLead || n < kTrigExcerptLength) return note.substr(0, kTrigExcerptLength);
  return note.substr(p - kTrigExcerptLead, kTrigExcerptLength);
}

// The checker is overwritten before anything is loaded, so one still in use must go through
// ZkrTrig_Close first or its list pointer is lost.
ZkrError ZkrTrig_Open(TriggerChecker* checker, const char* folder) {
  *checker = TriggerChecker{};
  ZkrError result = Bogon_LoadBadWords(&checker->bad_words);
  if (result == kZkrNone && folder != nullptr) {
    char path[kZkrPathSize];
    const bool named = ZkrVolume_Path(path, folder, kTrigTextReportName, 0, false);
    // If no path could be built, the folder serves as the reference instead, since path may hold
    // nothing usable; the error is raised inside the run so that it comes back as an ordinary
    // result.
    result = Zkr_Run(kZkrBogonInit, named ? path : folder, [&] {
      if (!named) Zkr_Error(kZkrBogonInit, __FILE__, __LINE__);
      BogonReport_Open(&checker->report, path, true);
    });
  }
  // A report that fails to open also gives up the list already loaded, so a failed open leaves a
  // cleared checker with nothing to release.
  if (result != kZkrNone) {
    Bogon_DestroyBadWords(&checker->bad_words);
    BogonReport_Close(&checker->report);
    *checker = TriggerChecker{};
  }
  return result;
}

// The result is that of destroying the list; the report is closed and the checker cleared whatever
// that result is.
ZkrError ZkrTrig_Close(TriggerChecker* checker) {
  const ZkrError result = Bogon_DestroyBadWords(&checker->bad_words);
  BogonReport_Close(&checker->report);
  *checker = TriggerChecker{};
  return result;
}

ZkrError ZkrTrig_Begin(TriggerChecker* checker, std::uint32_t submission, FamilyFile* file,
                       int* active) {
  checker->submission = submission;
  checker->file = file;
  // A checker opened without a folder has no report to write to, and the caller learns that here.
  // A null active is allowed.
  if (active != nullptr) *active = checker->report.fd >= 0 ? 1 : 0;
  return kZkrNone;
}

ZkrError ZkrTrig_CheckIndividual(TriggerChecker* checker, std::uint32_t submission,
                                 FamilyFile* file, std::uint32_t individual) {
  if (!trig_in_sync(checker, submission, file)) return kZkrBogonSync;
  return BogonTexts_Run([&] { return trig_individual(checker, individual); });
}

ZkrError ZkrTrig_CheckMarriage(TriggerChecker* checker, std::uint32_t submission, FamilyFile* file,
                               std::uint32_t marriage) {
  if (!trig_in_sync(checker, submission, file)) return kZkrBogonSync;
  // The individual is 0 and the marriage must not be, because a zero marriage number would make
  // the helpers treat the record as an individual.
  return BogonTexts_Run([&] { return trig_record_texts(checker, BogonRecord{0, marriage}); });
}

ZkrError ZkrTrig_CheckSources(TriggerChecker* checker, std::uint32_t submission, FamilyFile* file) {
  if (!trig_in_sync(checker, submission, file)) return kZkrBogonSync;
  return BogonTexts_Run([&] {
    return BogonTexts_Sources(file, [&](const char* title, const BogonText& item) {
      char matches[kBogonMatchSize];
      const std::int32_t result = Bogon_ScanWords(checker->bad_words, matches, item.text, false);
      if (result != kBogonBadWord) return result;
      char number[kZkrShortTextSize];
      const std::string field = BogonTexts_FieldName(file, item.field, true);
      // A master source belongs to no single record, so the line starts with the submission number
      // where a record line starts with its matches. The field text is not cut to kTrigLineRoom
      // here.
      std::string line = std::string(Zkr_ErrorNumberText(static_cast<long>(submission), number)) +
                         kTrigTab + matches + kTrigTab + kTrigMasterSource + kTrigTab + field +
                         kTrigTab + trig_finding(title, field, matches) + kTrigTab + kTrigLineTail;
      BogonReport_Write(&checker->report, line);
      return result;
    });
  });
}

ZkrError ZkrTrig_Finish(TriggerChecker* checker, std::uint32_t submission) {
  if (!trig_in_sync(checker, submission, nullptr)) return kZkrBogonSync;
  const ZkrError scanned = BogonTexts_Run([&] {
    // Each finding writes two entries, the finding itself and then the whole preference text, so
    // the second must follow directly for the pair to be read together.
    return BogonTexts_Preferences(checker->file, [&](int kind, int index, const char* text) {
      char matches[kBogonMatchSize];
      const std::int32_t result = Bogon_ScanWords(checker->bad_words, matches, text, false);
      if (result != kBogonBadWord) return result;
      char key[kZkrStringSize];
      Bogon_PrefKeyName(index, key, kind);
      // The pack's texts share one buffer: each is copied before the next is loaded.
      std::string finding = Zkr_String(kTrigTextPreference);
      finding += trig_finding("", key, matches);
      BogonReport_WriteOrLog(&checker->report, finding);
      std::string whole = Zkr_String(kTrigTextPrefText);
      whole += text;
      BogonReport_WriteOrLog(&checker->report, whole);
      return result;
    });
  });
  // A failed scan returns before the flush, so its error is not replaced by the flush's result.
  if (scanned != kZkrNone) return scanned;
  return BogonReport_Flush(&checker->report);
}
