/*
 * Marks records from a given number up with where they came from: collection ids, citations and
 * headed notes. Each public entry reads its options, splits a description into source fields and
 * turns them into one CitationPlan, creating the master source at most once. tag_records then
 * walks the individuals and after them the marriages, applying that same plan to each fact value
 * that has content. The fact lists are work space shared by the whole walk and refilled for each
 * record.
 */
#include "app/online/oms_sources.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/names/citation.h"
#include "app/names/master_source.h"
#include "app/names/prefs_locale.h"
#include "app/records/fact_display.h"
#include "app/records/fact_types.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_group.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/richtext/notes.h"
#include "app/store/attachment.h"
#include "app/store/block.h"
#include "app/store/field_table.h"
#include "app/store/progress.h"
#include "app/store/transaction.h"
#include "wrapper/date_compare.h"
#include "wrapper/date_format.h"
#include "wrapper/date_packed.h"
#include "wrapper/ini.h"
#include "wrapper/string_res.h"

namespace {

constexpr const char* kSectionOptions = "Options";
constexpr unsigned kLabelMergedSources = 230;
constexpr unsigned kLabelCollectionSources = 234;
constexpr unsigned kStringCitedOn = 1685;  // its first 16 characters head the citation text
constexpr unsigned kStringCollectionMedium = 4592;
constexpr unsigned kStringMergedMedium = 4604;
constexpr std::uint8_t kIdKindCollection = 0;
constexpr std::size_t kCitedOnChars = 16;
constexpr std::uint16_t kCitedDateChars = 50;
constexpr DateFormatWord kDateFormatDayFirst = 321;
constexpr DateFormatWord kDateFormatMonthFirst = 320;
// The fact lists' room: the built-in facts' rows plus one per user-defined fact.
constexpr std::size_t kFactListBaseBytes = 2696;
// Both byte counts are divided by this to get rows: 2696 / 8 gives 337 rows for the built-in
// facts, and three user-defined facts make it 2720 / 8 = 340.
constexpr std::size_t kFactRowBytes = 8;

// Indexed by OmsSourceField, so the order here must follow that enum. Each size counts the
// terminator, which is why fields are cut to one unit less.
constexpr std::size_t kFieldUnits[kOmsSourceFields] = {
    kSourceTitleUnits,    kSourceAuthorUnits, kSourcePubFactsUnits, kSourceMediumUnits,
    kSourceCommentsUnits, kCitationPageUnits, kCitationTextUnits};

// Null gives an empty string. The buffer starts as zeros with one unit to spare, so the length
// search after the conversion finds an end, and the string is then cut to what was really
// converted.
std::u16string widen(const char* text) {
  if (text == nullptr) return {};
  std::u16string wide(std::char_traits<char>::length(text) + 1, u'\0');
  Text_NarrowToWide(text, wide.data());
  wide.resize(std::char_traits<char16_t>::length(wide.c_str()));
  return wide;
}

// What one run cites: its master source (0 for none) and the citation's four texts.
struct CitationPlan {
  // Stays 0 when the description has no source text; the citation then carries its footnote
  // instead.
  std::uint32_t source = 0;
  std::u16string text, page, footnote, flag;
  std::u16string head;  // put at the head of notes
};

// The fact lists of one individual and one marriage, sized for the file's user-defined facts.
struct FactLists {
  // The room is fixed here from the number of user-defined facts, so the lists must be built after
  // any such facts have been added to the file.
  explicit FactLists(FamilyFile* file)
      : ind((kFactListBaseBytes + kFactRowBytes * Fact_CustomIndCount(file)) / kFactRowBytes),
        mrg((kFactListBaseBytes + kFactRowBytes * Fact_CustomMrgCount(file)) / kFactRowBytes) {}
  std::vector<FactUse> ind;
  std::vector<FactUse> mrg;
};

bool wanted(const char* key) { return Ini_GetBool(kSectionOptions, key, 1) != 0; }

// The master source and the citation texts of fields: with a source text, a source of its own
// (an empty medium given the default); without one, the first field is the citation's footnote
// and no source is made.
CitationPlan plan_citations(FamilyFile* file, OmsSourceFields fields, bool with_source,
                            unsigned default_medium) {
  Citation_ClearBuffers();
  CitationPlan plan;
  plan.page = fields[kOmsFieldPage];
  plan.text = fields[kOmsFieldText];
  // Page and text are kept in this case too, but of the other fields only the title is used, as
  // the footnote. The flag stays empty even when there is a text.
  if (!with_source) {
    plan.footnote = fields[kOmsFieldTitle];
    return plan;
  }
  // The fields were passed by value, so filling in the default does not change the caller's copy.
  // The default is cut like a split field, to leave room for the terminator.
  if (fields[kOmsFieldMedium].empty()) {
    fields[kOmsFieldMedium] = widen(String_Load(default_medium)).substr(0, kSourceMediumUnits - 1);
  }
  // The flag is a one-character string, set only when there is a citation text to include.
  if (!plan.text.empty()) plan.flag = std::u16string(1, char16_t(kCitationIncludeText));
  // The texts array holds bare pointers into this string and into fields, so both must outlive the
  // MasterSource_SetFields call.
  const std::u16string empty;
  const char16_t* texts[kMasterSourceTexts] = {};
  texts[kSourceTitle] = fields[kOmsFieldTitle].c_str();
  texts[kSourceAuthor] = fields[kOmsFieldAuthor].c_str();
  texts[kSourcePubFacts] = fields[kOmsFieldPubFacts].c_str();
  texts[kSourceMedium] = fields[kOmsFieldMedium].c_str();
  texts[kSourceCallNum] = empty.c_str();
  texts[kSourceLocation] = empty.c_str();
  texts[kSourceComments] = fields[kOmsFieldComments].c_str();
  texts[kSourceQuality] = empty.c_str();
  // Made before any record is visited and once per run, so all citations of the run share this
  // number. The source exists even if no value turns out to have content.
  plan.source = MasterSource_Create(file, 0);
  MasterSource_SetFields(file, plan.source, 0, texts, 0);
  return plan;
}

// The code is that of the fact's citation list part, not of the fact itself; index picks the value
// of the fact that is cited.
bool cite_ind(FamilyFile* file, std::uint32_t id, FIELDCODE code, std::uint32_t index,
              const CitationPlan& plan) {
  return Citation_SetInd(file, id, code, plan.source, plan.text.c_str(), plan.page.c_str(),
                         plan.footnote.c_str(), plan.flag.c_str(), index, 0, kCitationListGeneral);
}

// Whether value index of the fact has content: a date that is neither empty nor private, else
// a line text or a citation it already has. A private date never has.
bool ind_value_has_content(FamilyFile* file, std::uint32_t id, FIELDCODE code,
                           std::uint32_t index) {
  // A code that is no part of an individual's fact is not asked for a date. It gets the empty one,
  // so its text and citations alone decide.
  const PackedDate date =
      Field_IsIndFactPart(file, code) ? Ind_GetFactDateEx(file, id, code, index) : DateEmpty();
  // This test must come first: a value with a private date is left uncited even when it has a line
  // text or citations.
  if (DateIsPrivate(date)) return false;
  if (date != DateEmpty()) return true;
  // Field_FactPart answers 0 for a fact that has no such part, so the code is tested before it is
  // used.
  const FIELDCODE line = Field_FactPart(file, code, kValueTextLine);
  if (line != 0 && Ind_GetFactText(file, id, line, std::uint16_t(index))[0] != '\0') return true;
  const FIELDCODE cites = Field_FactPart(file, code, kValueCitationList);
  return cites != 0 && Citation_CountInd(file, id, cites, index, kCitationListGeneral) > 0;
}

// The same rule as for individuals. Citations are asked before the text here, which does not
// change the answer, as either one is enough.
bool mrg_value_has_content(FamilyFile* file, std::uint32_t mrg, FIELDCODE code,
                           std::uint32_t index) {
  const PackedDate date = Mrg_GetFactDateEx(file, mrg, code, int(index));
  if (DateIsPrivate(date)) return false;
  if (date != DateEmpty()) return true;
  const FIELDCODE cites = Field_FactPart(file, code, kValueCitationList);
  if (cites != 0 && Citation_CountMrg(file, mrg, cites, index, kCitationListGeneral) > 0) {
    return true;
  }
  const FIELDCODE line = Field_FactPart(file, code, kValueTextLine);
  return line != 0 && Mrg_GetFactText(file, mrg, line, std::uint16_t(index))[0] != '\0';
}

// The list is overwritten for this individual, and only its first rows entries belong to them;
// what lies behind may be left from an earlier record.
void cite_ind_facts(FamilyFile* file, std::uint32_t id, std::vector<FactUse>& list,
                    const CitationPlan& plan) {
  const std::uint32_t rows = Fact_ListIndTypes(file, id, list.data(), list.size());
  for (std::uint32_t r = 0; r < rows; ++r) {
    const FIELDCODE code = FIELDCODE(list[r].code);
    const FIELDCODE cites = Field_FactPart(file, code, kValueCitationList);
    // A fact without a citation list has nowhere to hold the citation.
    if (cites == 0) continue;
    // Each value is judged and cited by itself: with three values of which the second has a
    // private date, values 0 and 2 are cited and 1 is not.
    for (std::uint32_t v = 0; v < list[r].count; ++v) {
      if (ind_value_has_content(file, id, code, v)) cite_ind(file, id, cites, v, plan);
    }
  }
}

// The marriage counterpart of cite_ind_facts, with the same rules for rows, missing citation lists
// and single values.
void cite_mrg_facts(FamilyFile* file, std::uint32_t mrg, std::vector<FactUse>& list,
                    const CitationPlan& plan) {
  const std::uint32_t rows = Fact_ListMrgTypes(file, mrg, list.data(), list.size());
  for (std::uint32_t r = 0; r < rows; ++r) {
    const FIELDCODE code = FIELDCODE(list[r].code);
    const FIELDCODE cites = Field_FactPart(file, code, kValueCitationList);
    if (cites == 0) continue;
    for (std::uint32_t v = 0; v < list[r].count; ++v) {
      if (!mrg_value_has_content(file, mrg, code, v)) continue;
      Citation_SetMrg(file, mrg, cites, plan.source, plan.text.c_str(), plan.page.c_str(),
                      plan.footnote.c_str(), plan.flag.c_str(), v, 0, kCitationListGeneral);
    }
  }
}

// The head on the note of the attachment; a note without its text object is left alone.
void head_note(FamilyFile* file, std::uint32_t attachment, const std::u16string& head) {
  // An attachment number of 0 means the record has no note, and nothing is created for it.
  if (attachment == 0) return;
  const FileId id = Attch_GetObj(file, attachment, ATTCH_OBJ);
  if (id == 0) return;
  std::unique_ptr<char16_t[]> buffer(new char16_t[kNoteBufferUnits]);
  const std::uint32_t length = Notes_Load(file, id, buffer.get(), kNoteBufferUnits);
  // The string is built from the loaded length. If the note leaves no room for a head it comes
  // back unchanged and is saved as it was. An existing head is not looked for, so a second pass
  // over a note adds another.
  const std::u16string headed = OmsSources_HeadedNote(head, std::u16string(buffer.get(), length));
  Notes_Save(file, id, headed.c_str());
}

// One new spouse is enough: a marriage between a new individual and one already in the file is
// taken, one between two earlier individuals is not.
bool spouse_is_new(FamilyFile* file, std::uint32_t mrg, std::uint32_t first) {
  return Mrg_GetLink(file, mrg, MRG_HUSBAND, 0) >= first ||
         Mrg_GetLink(file, mrg, MRG_WIFE, 0) >= first;
}

// The individuals from first up, then (with sources) the marriages with a new spouse; ids only
// when origin is given.
void tag_records(FamilyFile* source, FamilyFile* file, std::uint32_t first, const OmsOrigin* origin,
                 const CitationPlan* plan, bool death_facts, unsigned label) {
  // Allocated once and reused for each record of the walk.
  FactLists lists(file);
  const std::uint32_t limit = Ind_Limit(file);
  // Without a plan the marriage loop is not reached, so its blocks are left out of the progress
  // total.
  const std::uint32_t blocks = plan != nullptr ? Block_GetCount(file) : 0;
  // The inner minimum keeps the unsigned subtraction from wrapping when first lies beyond the
  // limit, and the outer maximum keeps the total from being 0. With limit 120, first 101 and 300
  // blocks the total is 120 + 300 - 101 = 319.
  const std::uint32_t total = std::max<std::uint32_t>(1, limit + blocks - std::min(first, limit));
  ProgressLevel progress(0, 100, int(label));
  // Two counters: done moves for each record looked at and drives the progress box, processed only
  // for individuals that are not deleted.
  std::uint32_t done = 0;
  std::uint32_t processed = 0;
  for (std::uint32_t i = first; i < limit; ++i) {
    WaitBox(done++, total, 1);
    if (Ind_GetFlag(file, i, IND_DELETED) != 0) continue;
    ++processed;
    if (origin != nullptr) {
      // Counting starts at 1, so the first live individual is paired with the first marked one of
      // the source. A deleted record must not use up a number, or every later id would name the
      // wrong individual. Without a source tree the number in this file is used.
      const std::uint32_t number = source != nullptr ? Ind_NthMarked(source, processed) : i;
      Ind_AddId(
          file, i, kIdKindCollection,
          OmsSubmit_CollectionId(origin->first_number, origin->second_number, number).c_str());
    }
    if (plan != nullptr) {
      cite_ind_facts(file, i, lists.ind, *plan);
      if (death_facts) {
        for (FIELDCODE code : {IND_DEATH_CAUSE, IND_MEDICAL}) {
          if (Ind_GetFactLineEx(file, i, code, 0) != 0) {
            cite_ind(file, i, Field_FactPart(file, code, kValueCitationList), 0, *plan);
          }
        }
      }
      head_note(file, Notes_IndAttachment(file, i), plan->head);
    }
    DB_CommitGuarded(file);
  }
  // Ids are given to individuals only, so without a plan the marriages need no visit.
  if (plan == nullptr) return;
  // Marriages are found by going through the file's blocks from 1 and passing over those that hold
  // something else; the block number serves as the marriage's number.
  for (std::uint32_t k = 1; k < blocks; ++k) {
    WaitBox(done++, total, 1);
    if (!Rec_IsMarriage(file, k) || !spouse_is_new(file, k, first)) continue;
    cite_mrg_facts(file, k, lists.mrg, *plan);
    head_note(file, Notes_MrgAttachment(file, k), plan->head);
    DB_CommitGuarded(file);
  }
}

// Both kinds of slash count as separators, whichever comes last: "trees/smith.dat" gives
// "smith.dat". A name without one is returned whole, a null path as empty.
std::string file_name_part(const char* path) {
  if (path == nullptr) return {};
  const std::string p = path;
  const std::size_t slash = p.find_last_of("/\\");
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

// The citation text of a merged file's source: the first 16 characters of text 1685 and today's
// date in the file's order.
std::u16string cited_today(FamilyFile* file) {
  std::u16string text = widen(String_Load(kStringCitedOn)).substr(0, kCitedOnChars);
  const PackedDate today = DateSystem();
  char date[kCitedDateChars + 1] = {};
  // Any order bit set in the file's preference selects the day-first format; none set selects
  // month first.
  const DateFormatWord format = (Prefs_GetDateFormat(file) & kDateFmtOrderMask) != 0
                                    ? kDateFormatDayFirst
                                    : kDateFormatMonthFirst;
  DateToStringFormat(file, date_low(today), date_high(today), date, kCitedDateChars, format);
  return text + widen(date);
}

}  // namespace

// For example "A~~B" gives title A, an empty author and publication facts B; the remaining fields
// stay empty.
OmsSourceFields OmsSources_SplitFields(const char* text) {
  OmsSourceFields fields;
  const std::u16string wide = widen(text);
  std::size_t at = 0;
  // After the last field at becomes size + 1, which ends the loop. Equality is allowed so that a
  // text ending in "~" still has its empty last field visited.
  for (int f = 0; f < kOmsSourceFields && at <= wide.size(); ++f) {
    std::size_t end = wide.find(u'~', at);
    if (end == std::u16string::npos) end = wide.size();
    // Only the stored copy is cut. The next field starts after the separator, so an overlong field
    // never spills into the one behind it.
    fields[f] = wide.substr(at, std::min(end - at, kFieldUnits[f] - 1));
    at = end + 1;
  }
  return fields;
}

std::string OmsSubmit_CollectionId(std::uint32_t first, std::uint32_t second,
                                   std::uint32_t individual) {
  // Three 32-bit numbers take at most 10 digits each, so 33 bytes with dashes and terminator
  // always fit. 12, 345 and 6789 give "0012-0345-00006789".
  char id[40];
  std::snprintf(id, sizeof id, "%04u-%04u-%08u", first, second, individual);
  return id;
}

std::u16string OmsSources_HeadedNote(const std::u16string& head, const std::u16string& note) {
  static const std::u16string kOpen = u"[";
  static const std::u16string kClose = u"]\r\n\r\n";
  const std::size_t frame = kOpen.size() + kClose.size();
  // The frame takes 6 characters. With equality the head would have no room at all, so that case
  // is refused too; a note 10 characters below the limit gets 10 - 6 = 4 characters of head.
  if (note.size() + frame >= kNoteMaxChars) return note;
  const std::size_t room = kNoteMaxChars - note.size() - frame;
  return kOpen + head.substr(0, room) + kClose + note;
}

void OmsSubmit_Build(FamilyFile* source, FamilyFile* file, std::uint32_t first_individual,
                     const OmsOrigin& origin) {
  const bool ids = wanted(kKeyOmsAddIds);
  const bool sources = wanted(kKeyOmsAddSources);
  if (!ids && !sources) return;
  // The n-th marked individual of the source is found through its mark index.
  const bool index_here = source != nullptr && ids && !Ind_HasMarkIndex(source);
  // Built only when the source has no index yet, and released below only in that case, so an index
  // the caller made is still there afterwards.
  if (index_here) Ind_BuildMarkIndex(source, IND_TEMP_1, 1024);
  // A destructor does the release so that it happens on every way out of the scope; a null file
  // means there is nothing to release.
  struct IndexRelease {
    FamilyFile* file;
    ~IndexRelease() {
      if (file != nullptr) Ind_FreeMarkIndex(file);
    }
  } release{index_here ? source : nullptr};
  CitationPlan plan;
  if (sources) {
    // A null or empty source text means the note text is split instead, and its first field
    // becomes the footnote.
    const bool with_source = origin.source_text != nullptr && origin.source_text[0] != '\0';
    plan = plan_citations(
        file, OmsSources_SplitFields(with_source ? origin.source_text : origin.note_text),
        with_source, kStringCollectionMedium);
    // The head is the whole note text, separators included, whichever text supplied the source
    // fields.
    plan.head = widen(origin.note_text);
  }
  // A null origin switches the ids off and a null plan the citations, heads and marriages.
  tag_records(source, file, first_individual, ids ? &origin : nullptr, sources ? &plan : nullptr,
              false, kLabelCollectionSources);
}

void OmsSources_Add(int, FamilyFile* file, std::uint32_t first_individual, const char* source_text,
                    const char* merged_path) {
  if (!wanted(kKeyOmsAddSources)) return;
  const std::string name = source_text != nullptr && source_text[0] != '\0'
                               ? std::string(source_text)
                               : file_name_part(merged_path);
  OmsSourceFields fields = OmsSources_SplitFields(name.c_str());
  // Replaces whatever the name itself supplied as its seventh field, and is cut here because it
  // did not pass through the splitting.
  fields[kOmsFieldText] = cited_today(file).substr(0, kCitationTextUnits - 1);
  CitationPlan plan = plan_citations(file, fields, true, kStringMergedMedium);
  // The head uses the uncut name, not the title field, which may have been shortened.
  plan.head = widen(name.c_str());
  tag_records(nullptr, file, first_individual, nullptr, &plan, true, kLabelMergedSources);
}
