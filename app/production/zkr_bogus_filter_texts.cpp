/*
 * Walks the texts of an individual or marriage, of the master sources and of the preferences,
 * hands each one to a caller's visit, and keeps the file the findings are reported in. A record
 * with a marriage id is read through the marriage getters, otherwise through the individual ones.
 * The walks over several texts pass each visit's result to texts_fold, which remembers findings
 * and decides whether to go on; the note walk returns its visit's result directly. The text handed
 * over sits in a local string or a reused buffer, so a visit must copy what it wants to keep. The
 * report half works on a BogonReport whose path must be set by BogonReport_Open before lines are
 * written, and whose descriptor can be reopened from that path.
 */
#include "app/production/zkr_bogus_filter_texts.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "app/names/citation.h"
#include "app/names/master_source.h"
#include "app/names/name_format.h"
#include "app/names/prefs.h"
#include "app/names/stored_name.h"
#include "app/production/zkr_strings.h"
#include "app/production/zkr_volume_file.h"
#include "app/records/fact_display.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/field_text.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_links.h"
#include "app/records/marriage.h"
#include "app/richtext/notes.h"
#include "app/store/attachment.h"
#include "wrapper/label_table.h"
#include "wrapper/string_res.h"

namespace {

// The tables of text and citation fields, each walked from its last entry to its first.
constexpr unsigned kIndTextFields[] = {IND_TITLE,    IND_REF_NUM, IND_PHONE,      IND_COUNTRY,
                                       IND_ZIP,      IND_STATE,   IND_CITY,       IND_STREET_2,
                                       IND_STREET_1, IND_MEDICAL, IND_DEATH_CAUSE};
constexpr unsigned kIndCitationFields[] = {IND_NAME_SOURCE, IND_MEDICAL_SOURCE,
                                           IND_DEATH_CAUSE_SOURCE};
constexpr unsigned kMrgTextFields[] = {MRG_REF_NUM, MRG_LINE_2, MRG_LINE_1, MRG_LINE_0};
constexpr unsigned kMrgCitationFields[] = {MRG_SOURCE_2, MRG_SOURCE_1, MRG_SOURCE_0};
// Stored back to front: the source walk starts at the end, so SRC_TITLE is visited first and
// SRC_MEDIUM last.
constexpr unsigned kSourceFields[] = {SRC_MEDIUM,  SRC_QUALITY,  SRC_COMMENTS, SRC_LOCATION,
                                      SRC_CALLNUM, SRC_PUBFACTS, SRC_AUTHOR,   SRC_TITLE};
// Walked front to back, so the caption comes first and the description last.
constexpr unsigned kAttachmentFields[] = {ATTCH_CAPTION, ATTCH_CATEGORY, ATTCH_DESCRIPTION};
// The name formats a name is scanned in, until one has a finding.
constexpr int kScanNameFormats[] = {17, 15, 3, 1};
// The fixed share of the fact list's capacity; the file's custom types are added to it.
constexpr int kFactTypeRows = 337;
constexpr std::size_t kPrefTextSize = 512;
constexpr int kBogonLabelLineEnd = 522;  // CR LF

// Folds one visit's result into a walk's: true when the walk ends here.
bool texts_fold(std::int32_t result, bool stop_at_finding, std::int32_t* walk) {
  // A production class ends the walk whatever stop_at_finding says, and replaces a finding
  // remembered earlier.
  if (result > 0) {
    *walk = result;
    return true;
  }
  // A later finding overwrites an earlier one, while a 0 leaves it alone: without stop_at_finding,
  // visits answering -7, 0, -1 give a walk of -1; with it, the walk ends at -7.
  if (result < 0) {
    *walk = result;
    return stop_at_finding;
  }
  return false;
}

// A field's value as display text.
std::string texts_value(FamilyFile* file, BogonRecord record, unsigned field, std::uint32_t value) {
  const char* text =
      record.marriage != 0
          ? Mrg_GetFactText(file, record.marriage, field, static_cast<std::uint16_t>(value))
          : Ind_GetFactText(file, record.individual, field, static_cast<std::uint16_t>(value));
  // A null text becomes an empty string, so the caller can pass the result on without a test of
  // its own.
  return text != nullptr ? text : "";
}

// A citation field's value in its full citation form.
std::string texts_citation(FamilyFile* file, BogonRecord record, unsigned field,
                           std::uint32_t value) {
  const char* text = Fact_Text(file, record.individual, record.marriage, 0, 0, 0, field,
                               kCitationTextFormat, 0, 0, 0, 0, 0, 0, 0, 0, value);
  return text != nullptr ? text : "";
}

// Visits one table of fields for a record, reading value index 0 of each field. The citations flag
// chooses the getter and also whether empty texts are passed over.
std::int32_t texts_table(FamilyFile* file, BogonRecord record, const unsigned* table,
                         std::size_t count, bool citations, bool stop_at_finding,
                         const BogonVisit& visit) {
  std::int32_t walk = 0;
  // The test comes before the decrement, so the unsigned index never wraps inside the loop: a
  // count of 3 visits 2, 1, 0 and stops.
  for (std::size_t i = count; i-- > 0;) {
    const unsigned field = table[i];
    const std::string text =
        citations ? texts_citation(file, record, field, 0) : texts_value(file, record, field, 0);
    // Only citations are skipped when empty; an empty plain field still reaches the visit.
    if (citations && text.empty()) continue;
    BogonText item;
    item.field = item.fact = field;
    item.text = text.c_str();
    if (texts_fold(visit(item), stop_at_finding, &walk)) return walk;
  }
  return walk;
}

// The attachment id at a position of the record's list; callers read 0 as nothing there.
std::uint32_t texts_attachment(FamilyFile* file, BogonRecord record, std::uint32_t position) {
  return record.marriage != 0 ? Mrg_GetAttach(file, record.marriage, MRG_ATTCHS, position)
                              : Ind_GetAttach(file, record.individual, IND_ATTCHS, position);
}

// Tells which built-in codes BogonTexts_FieldName may name by identifier. A field added to one of
// the scan tables must be accepted here too, or reports show the no-reference text for it.
bool texts_listed_field(unsigned field) {
  switch (field) {
    case IND_NAME:
    case IND_AKA:
    case IND_DEATH_CAUSE:
    case IND_DEATH_CAUSE_SOURCE:
    case IND_MEDICAL:
    case IND_MEDICAL_SOURCE:
    case IND_STREET_1:
    case IND_STREET_2:
    case IND_CITY:
    case IND_STATE:
    case IND_ZIP:
    case IND_COUNTRY:
    case IND_PHONE:
    case IND_ATTCHS:
    case IND_REF_NUM:
    case MRG_REF_NUM:
    case MRG_ATTCHS:
    case ATTCH_CAPTION:
    case ATTCH_CATEGORY:
    case ATTCH_DESCRIPTION:
    case IND_NAME_SOURCE:
    case IND_TITLE:
      return true;
    default:
      break;
  }
  // These inclusive ranges depend on the numeric order of the codes: one inserted between two
  // bounds is accepted without further change.
  return (field >= IND_DATE_0 && field <= IND_SOURCE_14) ||
         (field >= MRG_DATE_0 && field <= MRG_SOURCE_2) ||
         (field >= SRC_TITLE && field <= SRC_MEDIUM);
}

}  // namespace

std::int32_t BogonTexts_ScanName(const WordList* bad_words, FamilyFile* file,
                                 std::uint32_t individual, unsigned field, bool first_only,
                                 char* matches, char* format1) {
  // Both outputs are cleared before the early returns, so a caller finds empty strings, not
  // leftovers, when there is no name to scan.
  format1[0] = '\0';
  if (matches != nullptr) matches[0] = '\0';
  StoredName name{};
  Ind_GetName(file, individual, field, name.bytes);
  if (Name_IsEmpty(&name)) return kBogonClean;
  Name_Format(&name, nullptr, format1, kBogonNameSize, 1, 0);
  // A stored name can be non-empty and still format to nothing; this second test ends the scan for
  // it as well.
  if (format1[0] == '\0') return kBogonClean;
  for (const int format : kScanNameFormats) {
    char text[kBogonNameSize];
    Name_Format(&name, nullptr, text, kBogonNameSize, format, 0);
    const std::int32_t result = Bogon_ScanWords(bad_words, matches, text, first_only);
    // The first result other than 0 ends the scan, a finding as well as the BOGON_CANT of a
    // missing list, so later formats cannot disturb the matches already collected.
    if (result != kBogonClean) return result;
  }
  return kBogonClean;
}

// Lists the record's fact types once, then passes over that list three times: labels, value lines,
// citations. A visit that ends the walk during the labels therefore keeps every line and citation
// from being seen.
std::int32_t BogonTexts_Facts(FamilyFile* file, BogonRecord record, bool stop_at_finding,
                              const BogonVisit& visit) {
  const bool marriage = record.marriage != 0;
  // The list is sized before it is filled: a file with 2 custom types of the record's kind gets
  // 337 + 2 = 339 rows.
  const std::size_t capacity =
      kFactTypeRows + (marriage ? Fact_CustomMrgCount(file) : Fact_CustomIndCount(file));
  std::vector<FactUse> uses(capacity);
  std::uint32_t n = marriage ? Fact_ListMrgTypes(file, record.marriage, uses.data(), capacity)
                             : Fact_ListIndTypes(file, record.individual, uses.data(), capacity);
  // The name is a row of the list too; the name step scans it in all its formats already.
  std::uint32_t kept = 0;
  // Compacts in place: kept never passes i, so no row is overwritten before it is read. A birth,
  // name, death list becomes birth, death with n = 2.
  for (std::uint32_t i = 0; i < n; ++i) {
    if (uses[i].code != IND_NAME && uses[i].code != IND_AKA) uses[kept++] = uses[i];
  }
  n = kept;
  std::int32_t walk = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::string label =
        Fact_LabelText(file, record.individual, record.marriage, uses[i].code, 1, 0, 0, 0, 0);
    BogonText item;
    item.field = item.fact = uses[i].code;
    item.text = label.c_str();
    if (texts_fold(visit(item), stop_at_finding, &walk)) return walk;
  }
  // The lines of every fact, then their citations.
  for (const int part : {static_cast<int>(kValueTextLine), static_cast<int>(kValueCitationList)}) {
    for (std::uint32_t i = 0; i < n; ++i) {
      const FIELDCODE field = Field_FactPart(file, FIELDCODE(uses[i].code), part);
      // Any of these three answers means the type has no such part, so there is nothing to read.
      if (field == 0 || field == kNoSuchFact || field == kNoSuchPart) continue;
      // A code of no fact comes back as itself: it has no line or citations to scan.
      const FieldValueType type = Field_GetValueType(file, field);
      // The citation pass takes only citation-list fields; the line pass takes everything except
      // dates.
      if (part == kValueCitationList ? type != kValueCitationList : type == kValueDate) continue;
      // Each value of the type is visited, empty texts included, even for citations, which differs
      // from texts_table.
      for (std::uint32_t value = 0; value < uses[i].count; ++value) {
        const std::string text = part == kValueTextLine
                                     ? texts_value(file, record, field, value)
                                     : texts_citation(file, record, field, value);
        BogonText item;
        item.field = field;
        // The fact type's code is kept beside the part's own code, so a report can name the fact a
        // line or citation belongs to.
        item.fact = uses[i].code;
        item.value = value;
        item.text = text.c_str();
        if (texts_fold(visit(item), stop_at_finding, &walk)) return walk;
      }
    }
  }
  return walk;
}

std::int32_t BogonTexts_Fields(FamilyFile* file, BogonRecord record, bool stop_at_finding,
                               const BogonVisit& visit) {
  if (record.marriage != 0) {
    return texts_table(file, record, kMrgTextFields, std::size(kMrgTextFields), false,
                       stop_at_finding, visit);
  }
  return texts_table(file, record, kIndTextFields, std::size(kIndTextFields), false,
                     stop_at_finding, visit);
}

std::int32_t BogonTexts_Citations(FamilyFile* file, BogonRecord record, bool stop_at_finding,
                                  const BogonVisit& visit) {
  if (record.marriage != 0) {
    return texts_table(file, record, kMrgCitationFields, std::size(kMrgCitationFields), true,
                       stop_at_finding, visit);
  }
  return texts_table(file, record, kIndCitationFields, std::size(kIndCitationFields), true,
                     stop_at_finding, visit);
}

// The getter writes straight into the string's buffer, which is then cut to the returned length,
// dropping the unused NULs. The length is capped at kNoteMaxChars in case the count is larger.
std::string BogonTexts_NoteText(FamilyFile* file, BogonRecord record) {
  std::string text(kNoteBufferUnits, '\0');
  const std::uint32_t n = record.marriage != 0
                              ? Notes_GetMrgText(file, record.marriage, text.data())
                              : Notes_GetIndText(file, record.individual, text.data());
  text.resize(n < kNoteMaxChars ? n : kNoteMaxChars);
  return text;
}

// A record has one note at most, so there is no result to fold and no stop_at_finding: the visit's
// answer is returned as it is.
std::int32_t BogonTexts_Notes(FamilyFile* file, BogonRecord record, const BogonVisit& visit) {
  const std::uint32_t note = texts_attachment(file, record, kAttachNote);
  if (note == 0) return kBogonClean;
  // Checked before the text is read, because BogonTexts_NoteText makes no such test itself.
  if (!Attch_IsAttch(file, note)) return kZkrCdProcessing;
  const std::string text = BogonTexts_NoteText(file, record);
  BogonText item;
  item.field = item.fact = record.marriage != 0 ? MRG_ATTCHS : IND_ATTCHS;
  item.attachment = kAttachNote;
  item.text = text.c_str();
  return visit(item);
}

std::string BogonTexts_AttachmentText(FamilyFile* file, BogonRecord record, std::uint32_t position,
                                      unsigned field) {
  // The position is resolved to an attachment first; the field then selects which of its text
  // chains is read.
  const std::uint32_t attachment = texts_attachment(file, record, position);
  if (attachment == 0) return "";
  const char* text = Line_Text(file, Attch_GetTextChain(file, attachment, field), field);
  return text != nullptr ? text : "";
}

std::int32_t BogonTexts_Attachments(FamilyFile* file, BogonRecord record, bool stop_at_finding,
                                    const BogonVisit& visit) {
  const std::uint32_t count = record.marriage != 0 ? Mrg_GetAttachCount(file, record.marriage)
                                                   : Ind_GetAttachCount(file, record.individual);
  std::int32_t walk = 0;
  // Positions count from 1, so the count itself is the last one: a count of 12 visits 10, 11 and
  // 12, and a count below 10 visits nothing.
  for (std::uint32_t position = kAttachFirstScrapbook; position <= count; ++position) {
    // Without this skip an empty position would hand the visit three empty texts.
    if (texts_attachment(file, record, position) == 0) continue;
    for (const unsigned field : kAttachmentFields) {
      const std::string text = BogonTexts_AttachmentText(file, record, position, field);
      BogonText item;
      item.field = item.fact = field;
      item.attachment = position;
      item.text = text.c_str();
      if (texts_fold(visit(item), stop_at_finding, &walk)) return walk;
    }
  }
  return walk;
}

// One buffer serves every field of every source. Findings never end this walk, only a production
// class does, so the answer is the last finding.
std::int32_t BogonTexts_Sources(FamilyFile* file, const BogonSourceVisit& visit) {
  std::int32_t walk = 0;
  const std::uint32_t count = MasterSource_Count(file);
  std::vector<char> text(kCitationFootnoteUnits);
  // Source positions count from 0, unlike attachment positions.
  for (std::uint32_t position = 0; position < count; ++position) {
    const std::uint32_t source = MasterSource_At(file, position);
    if (source == 0) continue;
    char title[kSourceTitleUnits];
    MasterSource_GetTitle(file, source, title, sizeof title);
    for (std::size_t i = std::size(kSourceFields); i-- > 0;) {
      MasterSource_GetField(file, source, FIELDCODE(kSourceFields[i]), text.data(), text.size());
      if (text[0] == '\0') continue;
      BogonText item;
      item.field = item.fact = kSourceFields[i];
      item.text = text.data();
      if (texts_fold(visit(title, item), false, &walk)) return walk;
    }
  }
  return walk;
}

std::int32_t BogonTexts_Preferences(FamilyFile* file, const BogonPrefVisit& visit) {
  std::int32_t walk = 0;
  char text[kPrefTextSize];
  for (int index = 0; index < kPrefLabelSlots; ++index) {
    if (Prefs_GetLabelText(file, index, kPrefKindLabel, text, sizeof text) == 0) continue;
    if (texts_fold(visit(kBogonPrefLabel, index, text), false, &walk)) return walk;
  }
  // The last salutation slot is left out: of six slots, indexes 0 to 4 are visited.
  for (int index = 0; index < kPrefSalutationSlots - 1; ++index) {
    if (Prefs_GetLabelText(file, index, kPrefKindSalutation, text, sizeof text) == 0) continue;
    if (texts_fold(visit(kBogonPrefSalutation, index, text), false, &walk)) return walk;
  }
  return walk;
}

std::string BogonTexts_PersonName(FamilyFile* file, std::uint32_t individual) {
  if (individual == 0) return String_Load(kStringMissingName);
  StoredName name{};
  Ind_GetName(file, individual, IND_NAME, name.bytes);
  char text[kBogonNameSize];
  // The final 1 makes an empty name come out as the missing-name text; BogonTexts_ScanName passes
  // 0 there because it has to recognise an empty result.
  Name_Format(&name, nullptr, text, kBogonNameSize, 1, 1);
  return text;
}

// A husband with an empty name is passed over even when there is no wife: husband 7 without a name
// and wife 0 give 0, which BogonTexts_PersonName turns into the missing-name text.
std::uint32_t BogonTexts_MarriagePartner(FamilyFile* file, std::uint32_t marriage) {
  const std::uint32_t husband = Mrg_GetHusband(file, marriage);
  if (husband != 0) {
    StoredName name{};
    Ind_GetName(file, husband, IND_NAME, name.bytes);
    if (!Name_IsEmpty(&name)) return husband;
  }
  return Mrg_GetWife(file, marriage);
}

std::string BogonTexts_FieldName(FamilyFile* file, unsigned field, bool fact_labels) {
  // A custom fact without a label falls through to the built-in test below.
  if (fact_labels && Field_IsCustom(file, field)) {
    const char* label = Fact_CustomLabel(file, field, 0, 0);
    if (label != nullptr) return label;
  }
  const char* name = texts_listed_field(field) ? FieldCode_Name(field) : nullptr;
  return name != nullptr ? name : Zkr_String(kZkrTextNoReference);
}

namespace {

// Opens the report's file for appending, creating it when missing; -1 with errno on failure.
int texts_report_open(const BogonReport* report) {
  // Any failure of stat selects the creating mode, not just a missing file.
  struct stat st {};
  const int mode = stat(report->path, &st) == 0 ? kZkrOpenWrite : kZkrOpenCreate;
  return Zkr_OpenRetry(report->path, mode | (report->exclusive ? kZkrOpenExclusive : 0),
                       kZkrRetryPause);
}

}  // namespace

// Path and exclusive are stored before the file is opened, since texts_report_open reads both.
// They stay set when opening fails, so a later write can try again.
void BogonReport_Open(BogonReport* report, const char* path, bool exclusive) {
  std::snprintf(report->path, sizeof report->path, "%s", path);
  // Shared, another program may read and write the report meanwhile; exclusive, nobody else
  // writes it.
  report->exclusive = exclusive;
  report->fd = texts_report_open(report);
  if (report->fd < 0) Zkr_Error(Zkr_DosErrorClass(kZkrBogonInit), __FILE__, __LINE__);
}

void BogonReport_Write(BogonReport* report, const std::string& line) {
  if (report->path[0] == '\0') return;
  if (report->fd < 0) {
    report->fd = texts_report_open(report);
    if (report->fd < 0) Zkr_Error(Zkr_DosErrorClass(kZkrBogonWrite), __FILE__, __LINE__);
  }
  // Line and line end go out in one append, so a failed write that is cut back leaves no line
  // without its CR LF.
  const std::string whole = line + Label(kBogonLabelLineEnd);
  ZkrVolume_Append(&report->fd, whole.data(), whole.size(), kZkrBogonWrite, kZkrBogonWrite);
}

// The frame's result is dropped, so a lost report line does not stop the checker.
void BogonReport_WriteOrLog(BogonReport* report, const std::string& line) {
  if (report->path[0] == '\0') return;
  Zkr_Run(kZkrBogonWrite, report->path, [&] { BogonReport_Write(report, line); });
}

// The descriptor is replaced inside the frame; if reopening fails it stays negative, and the next
// BogonReport_Write opens the file again.
ZkrError BogonReport_Flush(BogonReport* report) {
  if (report->path[0] == '\0') return kZkrNone;
  return Zkr_Run(kZkrBogonInit, report->path, [&] {
    ZkrVolume_Close(&report->fd, kZkrBogonInit);
    report->fd = texts_report_open(report);
    if (report->fd < 0) Zkr_Error(Zkr_DosErrorClass(kZkrBogonInit), __FILE__, __LINE__);
  });
}

// Closes before measuring and deleting. Even an empty line leaves 2 bytes, CR LF, so only a report
// nothing was written to is deleted, and only if it is a regular file. The cleared path then turns
// later writes into no-ops.
void BogonReport_Close(BogonReport* report) {
  ZkrVolume_Drop(&report->fd);
  struct stat st {};
  if (report->path[0] != '\0' && stat(report->path, &st) == 0 && S_ISREG(st.st_mode) &&
      st.st_size == 0) {
    Zkr_DeleteFile(report->path);
  }
  *report = BogonReport{};
}
