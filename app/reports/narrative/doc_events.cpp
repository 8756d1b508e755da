/*
 * Chooses the individuals and marriages of a group by whether their facts carry source citations,
 * then writes each one as report text. The constructor does all the choosing: it reads the
 * settings, builds the two fact type lists, sorts the group and fills `individuals` and
 * `marriages`. `WriteStep` later maps a step number onto those two lists and `WriteEntry` walks
 * the same fact types again to print them. The lists must stay unchanged between steps, since the
 * generator derives the step count from them and may run a step again after an overflow.
 */
#include "app/reports/narrative/doc_events.h"

#include <algorithm>
#include <cstring>

#include "app/names/citation.h"
#include "app/names/name_format.h"
#include "app/names/stored_name.h"
#include "app/names/style_access.h"
#include "app/records/fact_display.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/field_text.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_group.h"
#include "app/records/ind_links.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/field_table.h"
#include "app/store/style_keys.h"
#include "app/views/window/view_state.h"
#include "wrapper/error.h"
#include "wrapper/memory.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"
#include "wrapper/wait_box.h"

namespace {

// FIELDCODE_LAST separates the runs, so a code's place decides which run it belongs to. Here the
// first run has three codes and the second starts at IND_DATE_2; the marriage table leaves its
// first run empty.
constexpr std::uint32_t kDocIndividualRuns[] = {
    IND_NAME,    IND_DATE_0,     IND_DATE_1,    FIELDCODE_LAST, IND_DATE_2,  IND_DATE_3,
    IND_DATE_4,  IND_DATE_5,     IND_DATE_6,    IND_DATE_7,     IND_DATE_8,  IND_DATE_9,
    IND_DATE_10, IND_DATE_11,    IND_DATE_12,   IND_DATE_13,    IND_DATE_14, IND_DEATH_CAUSE,
    IND_MEDICAL, FIELDCODE_LAST, FIELDCODE_LAST};
constexpr std::uint32_t kDocMarriageRuns[] = {FIELDCODE_LAST, MRG_DATE_2, FIELDCODE_LAST,
                                              FIELDCODE_LAST};

// Room a citation may take in the text (its longest footnote and its paragraph's words).
constexpr std::uint32_t kDocCitationRoom = 3300;
// Footnote forms: complete, and the short form; the citation's own text is added by the
// composer whenever it has one.
constexpr unsigned kDocFootnoteComplete = 0x1B00;
constexpr unsigned kDocFootnoteShort = 0x900;
// The last unit is kept for the terminator, which leaves 3200 units of text. That is 100 below
// kDocCitationRoom, the part left for the paragraph's own words.
constexpr std::size_t kDocFootnoteUnits = 3201;

// The progress range of the choice, closed on every road out of it (a cancel included).
struct DocProgress {
  DocProgress() {
    WaitBox_Begin();
    WaitBox_SetLabel(int(kStrDocEventsProgress));
  }
  ~DocProgress() { WaitBox_End(); }
  DocProgress(const DocProgress&) = delete;
  DocProgress& operator=(const DocProgress&) = delete;
};

// The name of a person whose name is empty.
constexpr unsigned kStrDocNoName = 1652;

constexpr int kLevelHeading = 1;
constexpr int kLevelFact = 2;
constexpr int kLevelCitation = 3;

// Without a file or a style set every setting reads as 0. For this report that means documented
// records, documented facts, short footnotes, the stored group order and, through the
// constructor's fallback, the group of everybody.
std::uint32_t doc_setting(FamilyFile* file, StyleSet set, StyleKey key) {
  return file != nullptr && set != 0 ? Style_GetValue(file, set, 0, 0, key) : 0;
}

// The group's order for the report's sort field and direction: name or birth date, either way;
// any other field leaves the group in its stored order.
int doc_group_order(std::uint32_t field, bool ascending) {
  if (field == 1) return ascending ? 0 : 1;
  if (field == 8) return ascending ? 2 : 3;
  return kGroupStored;
}

StoredName doc_name_of(FamilyFile* file, std::uint32_t individual) {
  StoredName name;
  // Zeroed first, so that individual 0 gives a well-defined empty name to compare or print.
  std::memset(&name, 0, sizeof name);
  if (individual != 0) Ind_GetName(file, individual, IND_NAME, name.bytes);
  return name;
}

// Marriage order: by the husband's name, or the wife's when there is no husband. Equal keys:
// two keyed by husbands go by their wives (no wife first); one keyed by its wife comes before
// one keyed by its husband.
bool doc_marriage_before(FamilyFile* file, std::uint32_t a, std::uint32_t b) {
  const std::uint32_t ha = Mrg_GetHusband(file, a), hb = Mrg_GetHusband(file, b);
  const std::uint32_t wa = Mrg_GetWife(file, a), wb = Mrg_GetWife(file, b);
  const StoredName ka = doc_name_of(file, ha != 0 ? ha : wa);
  const StoredName kb = doc_name_of(file, hb != 0 ? hb : wb);
  const int c = Name_Compare(&ka, &kb);
  if (c != 0) return c < 0;
  if (ha != 0 && hb != 0) {
    if (wa == 0 || wb == 0) return wa == 0 && wb != 0;
    const StoredName na = doc_name_of(file, wa), nb = doc_name_of(file, wb);
    return Name_Compare(&na, &nb) < 0;
  }
  return ha == 0 && hb != 0;
}

}  // namespace

bool DocEvents_Selected(std::uint32_t whom, std::uint32_t what, bool documented,
                        bool undocumented) {
  // For example, a record whose facts all have text but no citation (documented false,
  // undocumented true) is chosen by whom 1, and by whom 2 when `what` is 1 or 2, but not by the
  // default case. Whom 1 tests `documented` alone, so it also takes a record with no facts at all.
  switch (whom) {
    case 1:
      return !documented;
    case 2:
      if (what == 0) return documented;
      if (what == 1) return undocumented;
      return documented || undocumented;
    default:
      // Among documented records, asking for undocumented facts keeps those that have both kinds;
      // a fully cited record would have nothing to list.
      return what == 1 ? documented && undocumented : documented;
  }
}

// The order matters: the settings and fact lists must be in place before `Classify` and
// `DocEvents_Selected` use them, and the group must be sorted before it is read by position,
// because the entries keep the order in which they are met.
DocEventsReport::DocEventsReport(ViewState* v, FamilyFile* records, StyleSet props)
    : GenRpt(v), file(records), settings(props) {
  // Returning here, or below for an empty group, leaves both entry lists empty and both fact lists
  // null. `StepCount` is then 1 and only the title is written.
  if (file == nullptr) return;
  whom = doc_setting(file, settings, kStyleKeyDocEventsWhom);
  what = doc_setting(file, settings, kStyleKeyDocEventsWhat);
  complete = doc_setting(file, settings, kStyleKeyDocEventsComplete);
  std::uint32_t group = doc_setting(file, settings, kStyleKeyGroup);
  if (group == 0) group = kGroupEverybody;
  const std::uint32_t count = Group_GetCount(file, group);
  if (count == 0) return;
  individualFacts = Fact_BuildTypeList(file, 1, 0, 0, 1, kDocIndividualRuns, &individualFactCount);
  marriageFacts = Fact_BuildTypeList(file, 0, 1, 0, 1, kDocMarriageRuns, &marriageFactCount);
  const std::uint32_t field = doc_setting(file, settings, kStyleKeySortField);
  const bool ascending = doc_setting(file, settings, kStyleKeySortDirection) != 0;
  Group_SetSort(file, group, doc_group_order(field, ascending));
  individuals.reserve(count);
  marriages.reserve(count);
  DocProgress progress;
  for (std::uint32_t k = 0; k < count; ++k) {
    WaitBox(k, count, 1);
    int alias = 0;
    const std::uint32_t ind = Group_GetAt(file, group, k, &alias);
    // An alternate-name entry is the same person once more.
    if (ind == 0 || alias != 0) continue;
    bool d = false, u = false;
    Classify(ind, false, &d, &u);
    if (DocEvents_Selected(whom, what, d, u)) individuals.push_back({ind, d});
    // Marks where this person's marriages begin, so that the repeat check and the sort touch this
    // block alone and blocks stay in group order. It is an index because push_back may move the
    // vector's storage and invalidate iterators.
    const std::size_t first = marriages.size();
    const std::uint32_t links = Ind_CountMarriages(file, ind);
    // Links are numbered from 1, unlike group positions and fact values, which start at 0.
    for (std::uint32_t l = 1; l <= links; ++l) {
      const std::uint32_t mrg = Ind_GetLink(file, ind, IND_MARRIAGES, l);
      if (mrg == 0) continue;
      const std::uint32_t husband = Mrg_GetHusband(file, mrg);
      // The husband's entry tells it when he is in the group.
      if (husband != 0 && husband != ind && Group_Contains(file, husband, group)) continue;
      // A marriage met twice from one person (a repeated link) is told once.
      if (std::any_of(marriages.begin() + std::ptrdiff_t(first), marriages.end(),
                      [mrg](const Entry& e) { return e.id == mrg; }))
        continue;
      bool md = false, mu = false;
      Classify(mrg, true, &md, &mu);
      if (DocEvents_Selected(whom, what, md, mu)) marriages.push_back({mrg, md});
    }
    SortMarriages(first);
  }
}

// Either list is null when the constructor returned before building it.
DocEventsReport::~DocEventsReport() {
  if (individualFacts != nullptr) Huge_Free(reinterpret_cast<void**>(&individualFacts));
  if (marriageFacts != nullptr) Huge_Free(reinterpret_cast<void**>(&marriageFacts));
}

// In a block met from a husband all keys are his own name, so the wives' names decide. In a block
// met from a wife the absent husbands' names decide. The stable sort leaves full ties in link
// order.
void DocEventsReport::SortMarriages(std::size_t from) {
  std::stable_sort(
      marriages.begin() + std::ptrdiff_t(from), marriages.end(),
      [this](const Entry& a, const Entry& b) { return doc_marriage_before(file, a.id, b.id); });
}

// Gives 0 when the fact type has no citation list part, so a value of such a type counts as
// undocumented as soon as it has text.
std::uint32_t DocEventsReport::CitationCount(std::uint32_t record, bool marriage,
                                             std::uint32_t type, std::uint16_t v) {
  const FIELDCODE part = Field_FactPart(file, FIELDCODE(type), kValueCitationList);
  if (part == 0 || Field_GetValueType(file, part) != kValueCitationList) return 0;
  return marriage ? Citation_CountMrg(file, record, part, v, kCitationListGeneral)
                  : Citation_CountInd(file, record, part, v, kCitationListGeneral);
}

// Joins the value's own text and its place, with a comma only when both exist: "1850" and "York"
// give "1850, York", while a place alone gives "York". A null text counts as empty.
std::string DocEventsReport::FactText(std::uint32_t record, bool marriage, std::uint32_t type,
                                      std::uint16_t v) {
  const auto text_of = [&](unsigned code) {
    const char* t =
        marriage ? Mrg_GetFactText(file, record, code, v) : Ind_GetFactText(file, record, code, v);
    return std::string(t != nullptr ? t : "");
  };
  std::string text = text_of(type);
  const FIELDCODE place = Field_FactPart(file, FIELDCODE(type), kValueTextLine);
  // When the place part is the fact's own code, its text has already been taken and would
  // otherwise appear twice.
  if (place != 0 && place != type) {
    const std::string where = text_of(place);
    if (!text.empty() && !where.empty()) text += ", ";
    text += where;
  }
  return text;
}

// The flags are only ever set, never cleared, so the caller must start them at false. A value with
// a citation counts as documented even when its text is empty; a value with neither changes
// nothing.
void DocEventsReport::Classify(std::uint32_t record, bool marriage, bool* documented,
                               bool* undocumented) {
  const std::uint32_t* types = marriage ? marriageFacts : individualFacts;
  const std::uint32_t count = marriage ? marriageFactCount : individualFactCount;
  for (std::uint32_t k = 0; types != nullptr && k < count; ++k) {
    // A record is passed as an individual or as a marriage, with 0 in the other place.
    const std::uint16_t values =
        Fact_ValueCount(file, marriage ? 0 : record, marriage ? record : 0, FIELDCODE(types[k]));
    for (std::uint16_t v = 0; v < values; ++v) {
      const std::uint32_t n = CitationCount(record, marriage, types[k], v);
      if (n > 0) {
        *documented = true;
      } else if (!FactText(record, marriage, types[k], v).empty()) {
        *undocumented = true;
      }
    }
  }
}

std::uint32_t DocEventsReport::WriteName(char* out, std::uint32_t individual) {
  StoredName name = doc_name_of(file, individual);
  char first[kNamePartSize] = {}, middle[kNamePartSize] = {}, surname[kNamePartSize] = {},
       suffix[kNamePartSize] = {};
  Name_GetParts(&name, first, middle, surname, suffix);
  std::string last = surname;
  // The placeholder is used only when all four parts are empty; a name with just a suffix prints
  // as it stands.
  if (first[0] == 0 && middle[0] == 0 && last.empty() && suffix[0] == 0) {
    last = String_Load(kStrDocNoName);
  }
  std::uint32_t n = GenRpt_PutIndexEntry(this, out, individual);
  n += GenRpt_PutName(this, out + n, {first, middle, last, suffix}, true);
  return n;
}

// A marriage heading is the role label, the joining phrase and the partners' names. "And" is
// written only when both partners exist, so a single partner stands alone.
std::uint32_t DocEventsReport::WriteHeading(char* out, std::uint32_t record, bool marriage) {
  std::uint32_t n = GenRpt_PutPhrase(this, out, 16322);
  n += ParaStyle(kLevelHeading, out + n);
  if (!marriage) {
    n += WriteName(out + n, record);
  } else {
    const std::uint32_t husband = Mrg_GetHusband(file, record);
    const std::uint32_t wife = Mrg_GetWife(file, record);
    const char* role = Fact_SpouseRoleLabel(file, record);
    n += GenRpt_PutText(this, out + n, role != nullptr ? role : "");
    n += GenRpt_PutText(this, out + n, String_Load(kStrDocEventsRoleJoin));
    if (husband != 0) n += WriteName(out + n, husband);
    if (husband != 0 && wife != 0)
      n += GenRpt_PutText(this, out + n, String_Load(kStrDocEventsAnd));
    if (wife != 0) n += WriteName(out + n, wife);
  }
  n += GenRpt_PutPhraseLine(this, out + n);
  n += CloseGroup(out + n);
  return n;
}

std::uint32_t DocEventsReport::WriteEntry(char* out, std::uint32_t record, bool marriage,
                                          bool documented) {
  std::uint32_t n = WriteHeading(out, record, marriage);
  // A record without any citation gets one "none" paragraph in place of its facts, even when some
  // of them have text.
  if (!documented) {
    n += ParaStyle(kLevelFact, out + n);
    n += GenRpt_PutText(this, out + n, String_Load(kStrDocEventsNone));
    n += GenRpt_PutPhraseLine(this, out + n);
    n += CloseGroup(out + n);
    n += GenRpt_PutNewline(this, out + n);
    return n;
  }
  const std::uint32_t* types = marriage ? marriageFacts : individualFacts;
  const std::uint32_t count = marriage ? marriageFactCount : individualFactCount;
  // Any value of `complete` other than 1 selects the short form.
  const unsigned format = complete == 1 ? kDocFootnoteComplete : kDocFootnoteShort;
  std::vector<char16_t> footnote(kDocFootnoteUnits);
  for (std::uint32_t k = 0; types != nullptr && k < count; ++k) {
    const std::uint32_t t = types[k];
    const std::uint16_t values =
        Fact_ValueCount(file, marriage ? 0 : record, marriage ? record : 0, FIELDCODE(t));
    for (std::uint16_t v = 0; v < values; ++v) {
      const std::uint32_t cited = CitationCount(record, marriage, t, v);
      const std::string text = FactText(record, marriage, t, v);
      if (text.empty() && cited == 0) continue;
      // With `what` 0 a fact cited twice is kept and an uncited one dropped; with 1 it is the
      // reverse; other values keep both.
      if ((what == 0 && cited == 0) || (what == 1 && cited != 0)) continue;
      const char* label = Fact_LabelText(file, marriage ? 0 : record, marriage ? record : 0, t, 1,
                                         0, 0, values > 1 ? 1 : 0, v);
      n += ParaStyle(kLevelFact, out + n);
      n += GenRpt_FormatPhrase16359(
          this, out + n, GenRpt_Escaped(std::string(label != nullptr ? label : "") + ": "));
      n += GenRpt_PutText(this, out + n, text);
      n += GenRpt_PutPhraseLine(this, out + n);
      n += CloseGroup(out + n);
      if (cited == 0) {
        n += ParaStyle(kLevelCitation, out + n);
        n += GenRpt_PutText(this, out + n, String_Load(kStrDocEventsNone));
        n += GenRpt_PutPhraseLine(this, out + n);
        n += CloseGroup(out + n);
        continue;
      }
      const FIELDCODE part = Field_FactPart(file, FIELDCODE(t), kValueCitationList);
      for (std::uint32_t i = 1; i <= cited; ++i) {
        // Checks without reserving, so a lack of room raises the overflow before the citation is
        // composed. The generator then enlarges the buffer if it can and runs the whole step
        // again.
        GenRpt_CheckSpace(this, kDocCitationRoom);
        // Emptied each time because the buffer is shared by all citations of the entry; a failed
        // composition must not print the previous one's text.
        footnote[0] = 0;
        // A citation that cannot be read (its master source damaged) prints what was composed;
        // running out of text memory and a cancel still end the step.
        ErrorFrame frame;
        const ErrorCode code = frame.Run([&] {
          Citation_ComposeText(file, record, marriage ? 1 : 0, part, i, v, format, footnote.data(),
                               footnote.size());
        });
        // The overflow code has to reach the generator's own frame, which is what restarts the
        // step.
        if (code == kErrReportBufferFull || code == kErrCancelled) ErrorLongJmp(code);
        if (code != 0) ErrorClear();
        footnote.back() = 0;
        n += ParaStyle(kLevelCitation, out + n);
        n += GenRpt_PutWideText(this, out + n, footnote.data());
        n += GenRpt_PutPhraseLine(this, out + n);
        n += CloseGroup(out + n);
      }
    }
  }
  return n;
}

// With 3 individuals and 2 marriages, step 3 is the last individual, step 4 gives m = 0, the first
// marriage, and step 6 is past the end and writes nothing.
std::uint32_t DocEventsReport::WriteStep(std::uint32_t step, char* out) {
  if (step == 0) {
    std::uint32_t n = 0;
    WriteTitle(out, &n);
    n += GenRpt_PutPhraseLine(this, out + n);
    return n;
  }
  const std::size_t i = step - 1;
  if (i < individuals.size()) {
    return WriteEntry(out, individuals[i].id, false, individuals[i].documented);
  }
  const std::size_t m = i - individuals.size();
  if (m >= marriages.size()) return 0;
  return WriteEntry(out, marriages[m].id, true, marriages[m].documented);
}

// A null view or owner gives a null file and so a report with its title only. The caller owns the
// result and releases it with `DocEventsReport_Free`.
DocEventsReport* DocEventsReport_New(ViewState* view) {
  FamilyFile* file = view != nullptr && view->owner != nullptr ? view->owner->file : nullptr;
  return new DocEventsReport(view, file, view != nullptr ? view->styleSet : 0);
}

void DocEventsReport_Free(DocEventsReport* report) { delete report; }

// Step 0 is the title, so fewer than two steps means no entries. A null report counts as empty.
bool GenRpt_IsEmpty(GenRpt* report) { return report == nullptr || report->StepCount() < 2; }
