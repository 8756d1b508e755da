#include "app/reports/bibliography/bibliography.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <string_view>

#include "app/names/citation.h"
#include "app/names/master_source.h"
#include "app/names/style_access.h"
#include "app/records/fact_types.h"
#include "app/records/field_codes.h"
#include "app/records/ind_group.h"
#include "app/records/ind_links.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/field_table.h"
#include "app/store/style_keys.h"
#include "app/views/window/view_state.h"
#include "wrapper/error.h"
#include "wrapper/memory.h"
#include "wrapper/string_res.h"
#include "wrapper/wait_box.h"

namespace {

// The fact types walked: the name, birth, death, every further individual fact type, cause of
// death and medical information; every marriage fact type.
constexpr std::uint32_t kBibIndividualRuns[] = {
    IND_NAME,    IND_DATE_0,     IND_DATE_1,    FIELDCODE_LAST, IND_DATE_2,  IND_DATE_3,
    IND_DATE_4,  IND_DATE_5,     IND_DATE_6,    IND_DATE_7,     IND_DATE_8,  IND_DATE_9,
    IND_DATE_10, IND_DATE_11,    IND_DATE_12,   IND_DATE_13,    IND_DATE_14, IND_DEATH_CAUSE,
    IND_MEDICAL, FIELDCODE_LAST, FIELDCODE_LAST};
constexpr std::uint32_t kBibMarriageRuns[] = {FIELDCODE_LAST, MRG_DATE_2, FIELDCODE_LAST,
                                              FIELDCODE_LAST};

// Room a source entry or a footnote may take in the text.
constexpr std::uint32_t kBibEntryRoom = 3300;
// A bibliography entry: the full footnote form with the note of the source's images.
constexpr unsigned kBibEntryForm = 0x900;
constexpr unsigned kStrImagesNote = 15758;

constexpr int kStyleEntry = 1;
constexpr int kStyleAnnotation = 2;

std::uint32_t bib_setting(FamilyFile* file, StyleSet set, StyleKey key) {
  return file != nullptr && set != 0 ? Style_GetValue(file, set, 0, 0, key) : 0;
}

std::u16string_view wide(const char16_t* text) { return text != nullptr ? text : u""; }

// The sort key of a source: its author, or its title when it has none.
std::string sort_key(FamilyFile* file, std::uint32_t source) {
  char text[kSourceAuthorUnits * 2] = {};
  MasterSource_GetField(file, source, SRC_AUTHOR, text, sizeof text);
  if (text[0] == 0) MasterSource_GetField(file, source, SRC_TITLE, text, sizeof text);
  return text;
}

// The progress range of the collection, closed on every road out of it (a cancel included).
struct BibProgress {
  BibProgress() {
    WaitBox_Begin();
    WaitBox_SetRange(0, 80);
    WaitBox_SetLabel(static_cast<int>(kStrBibProgress));
  }
  ~BibProgress() { WaitBox_End(); }
  BibProgress(const BibProgress&) = delete;
  BibProgress& operator=(const BibProgress&) = delete;
};

}  // namespace

// ---- The source table ----

BibSourceTable::BibSourceTable(std::uint32_t m) {
  const std::uint32_t size = m + m / 10;
  if (size == 0) return;
  try {
    slots_.assign(size, 0);
  } catch (const std::bad_alloc&) {
    Error(406, 0);
  }
}

bool BibSourceTable::Insert(std::uint32_t source) {
  const std::uint32_t size = Size();
  if (source == 0 || size == 0) return false;
  std::uint32_t at = source % size;
  for (std::uint32_t probes = 0; probes < size; ++probes) {
    if (slots_[at] == source) return false;
    if (slots_[at] == 0) {
      slots_[at] = source;
      return true;
    }
    at = at + 1 == size ? 0 : at + 1;
  }
  return false;  // full: more distinct ids were cited than the file has sources
}

std::uint32_t BibSourceTable::Compact() {
  slots_.erase(std::remove(slots_.begin(), slots_.end(), 0u), slots_.end());
  return Size();
}

// ---- The report ----

template <typename Each>
void BibliographyReport::ForEachCitedValue(std::uint32_t individual, Each&& each) {
  const auto walk = [&](std::uint32_t record, bool marriage) {
    for (const CitedType& t : marriage ? marriageCited : individualCited) {
      const std::uint16_t values =
          Fact_ValueCount(file, marriage ? 0 : record, marriage ? record : 0, t.type);
      for (std::uint16_t v = 0; v < values; ++v) {
        const std::uint32_t cited =
            marriage ? Citation_CountMrg(file, record, t.part, v, kCitationListGeneral)
                     : Citation_CountInd(file, record, t.part, v, kCitationListGeneral);
        if (cited != 0) each(record, marriage, t.part, v, cited);
      }
    }
  };
  walk(individual, false);
  const std::uint32_t links = Ind_CountMarriages(file, individual);
  for (std::uint32_t l = 1; l <= links; ++l) {
    const std::uint32_t mrg = Ind_GetLink(file, individual, IND_MARRIAGES, l);
    if (mrg != 0) walk(mrg, true);
  }
}

// The master source a citation names (0: none, or one deleted since). Read into buffers of the
// report's own: the general scratch set may hold a caller's citation.
std::uint32_t BibliographyReport::CitedSource(std::uint32_t record, bool marriage, FIELDCODE part,
                                              std::uint32_t n, std::uint16_t v) {
  std::uint32_t source = 0;
  std::uint32_t images = 0;
  if (marriage) {
    Citation_GetNthMrg(file, record, part, n, &source, readText.data(), readPage.data(),
                       readFootnote.data(), readFlag.data(), v, &images, kCitationListGeneral);
  } else {
    Citation_GetNthInd(file, record, part, n, &source, readText.data(), readPage.data(),
                       readFootnote.data(), readFlag.data(), v, &images, kCitationListGeneral);
  }
  return source;
}

BibliographyReport::BibliographyReport(ViewState* v, FamilyFile* records, StyleSet props)
    : GenRpt(v), file(records), settings(props) {
  if (file == nullptr) return;
  annotated = bib_setting(file, settings, kStyleKeyBibliographyFormat) == 1;
  footnotes = bib_setting(file, settings, kStyleKeyBibliographyFootnotes) != 0;
  individualFacts = Fact_BuildTypeList(file, 1, 0, 0, 1, kBibIndividualRuns, &individualFactCount);
  marriageFacts = Fact_BuildTypeList(file, 0, 1, 0, 1, kBibMarriageRuns, &marriageFactCount);
  // The fact types that can hold citations, with their citation fields, found once.
  const auto cited_types = [&](const std::uint32_t* types, std::uint32_t count) {
    std::vector<CitedType> out;
    for (std::uint32_t k = 0; types != nullptr && k < count; ++k) {
      const FIELDCODE part = Field_FactPart(file, FIELDCODE(types[k]), kValueCitationList);
      if (part != 0 && Field_GetValueType(file, part) == kValueCitationList)
        out.push_back({FIELDCODE(types[k]), part});
    }
    return out;
  };
  individualCited = cited_types(individualFacts, individualFactCount);
  marriageCited = cited_types(marriageFacts, marriageFactCount);
  readText.resize(kCitationTextUnits);
  readPage.resize(kCitationPageUnits);
  readFootnote.resize(kCitationFootnoteUnits);
  readFlag.resize(kCitationFlagUnits);

  BibSourceTable table(MasterSource_Count(file));
  std::uint32_t group = bib_setting(file, settings, kStyleKeyGroup);
  if (group == 0) group = kGroupEverybody;
  const std::uint32_t n = Group_GetCount(file, group);
  if (table.Size() + (footnotes ? n : 0) != 0 && n != 0) {
    if (footnotes) persons.reserve(n);
    BibProgress progress;
    // The bar moves (and Cancel is heard) a few hundred times, not once a person: each step
    // repaints the box.
    const std::uint32_t stride = std::max<std::uint32_t>(1, n / 256);
    for (std::uint32_t i = 0; i < n; ++i) {
      if (i % stride == 0) WaitBox(i, n, 1);
      int alias = 0;
      const std::uint32_t ind = Group_GetAt(file, group, i, &alias);
      // A member deleted since it was chosen, and the second entry of an alternate name, are
      // skipped.
      if (ind == 0 || alias != 0) continue;
      if (footnotes) persons.push_back(ind);
      if (table.Size() == 0) continue;
      ForEachCitedValue(ind, [&](std::uint32_t record, bool marriage, FIELDCODE part,
                                 std::uint16_t value, std::uint32_t cited) {
        for (std::uint32_t c = 1; c <= cited; ++c)
          table.Insert(CitedSource(record, marriage, part, c, value));
      });
    }
  }
  table.Compact();
  // Sorted by author, or by title where there is none, in the master-source title order.
  struct Keyed {
    std::string key;
    std::uint32_t id;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(table.Size());
  for (const std::uint32_t id : table.Ids()) keyed.push_back({sort_key(file, id), id});
  std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
    const int c = MasterSource_CompareTitles(file, a.key.c_str(), b.key.c_str());
    return c != 0 ? c < 0 : a.id < b.id;
  });
  sources.reserve(keyed.size());
  for (const Keyed& k : keyed) sources.push_back(k.id);
}

BibliographyReport::~BibliographyReport() {
  if (individualFacts != nullptr) Huge_Free(reinterpret_cast<void**>(&individualFacts));
  if (marriageFacts != nullptr) Huge_Free(reinterpret_cast<void**>(&marriageFacts));
}

std::uint32_t BibliographyReport::WriteSource(char* out, std::uint32_t source) {
  GenRpt_CheckSpace(this, kBibEntryRoom);
  CitationScratch fields{};
  MasterSource_GetFieldsInto(file, source, &fields);
  // The entry names the source, not one citation of it: no page and no citation text.
  fields.page[0] = 0;
  fields.text[0] = 0;
  fields.footnote[0] = 0;
  char16_t entry[kCitationFootnoteUnits] = {};
  Citation_FormatFootnote(fields, kBibEntryForm, entry, kCitationFootnoteUnits);
  std::uint32_t n = ParaStyle(kStyleEntry, out);
  n += GenRpt_PutWideText(this, out + n, entry);
  if (MasterSource_HasImages(file, source)) {
    n += GenRpt_PutText(this, out + n, entry[0] != 0 ? " " : "");
    n += GenRpt_PutText(this, out + n, String_Load(kStrImagesNote));
  }
  n += GenRpt_PutPhraseLine(this, out + n);
  n += CloseGroup(out + n);
  if (!annotated) return n;

  const struct {
    const char16_t* text;
    unsigned phrase;
  } notes[] = {{fields.medium, kStrBibMedium},
               {fields.callnum, kStrBibCallNumber},
               {fields.location, kStrBibLocation},
               {fields.comments, kStrBibComments},
               {fields.quality, kStrBibQuality}};
  const bool any = std::any_of(std::begin(notes), std::end(notes),
                               [](const auto& note) { return !wide(note.text).empty(); });
  if (!any) return n;
  n += ParaStyle(kStyleAnnotation, out + n);
  for (const auto& note : notes) {
    const std::u16string_view value = wide(note.text);
    if (value.empty()) continue;
    n += GenRpt_PutText(this, out + n, String_Load(note.phrase));
    n += GenRpt_PutWideText(this, out + n, value);
    n += GenRpt_PutText(this, out + n, value.back() == u'.' ? " " : ". ");
  }
  n += GenRpt_PutPhraseLine(this, out + n);
  n += CloseGroup(out + n);
  return n;
}

std::uint32_t BibliographyReport::WriteFootnotes(char* out, std::uint32_t individual) {
  std::uint32_t n = ParaStyle(kStyleEntry, out);
  std::vector<char16_t> footnote(kCitationFootnoteUnits);
  ForEachCitedValue(individual, [&](std::uint32_t record, bool marriage, FIELDCODE part,
                                    std::uint16_t value, std::uint32_t cited) {
    for (std::uint32_t c = 1; c <= cited; ++c) {
      if (CitedSource(record, marriage, part, c, value) != 0) continue;
      GenRpt_CheckSpace(this, kBibEntryRoom);
      footnote[0] = 0;
      // A citation that cannot be read prints what was composed; running out of text memory
      // and a cancel still end the step.
      ErrorFrame frame;
      const ErrorCode code = frame.Run([&] {
        Citation_ComposeText(file, record, marriage ? 1 : 0, part, c, value, 0, footnote.data(),
                             footnote.size());
      });
      if (code == kErrReportBufferFull || code == kErrCancelled) ErrorLongJmp(code);
      if (code != 0) ErrorClear();
      footnote.back() = 0;
      if (footnote[0] == 0) continue;
      n += GenRpt_PutWideText(this, out + n, footnote.data());
      n += GenRpt_PutPhraseLine(this, out + n);
    }
  });
  n += CloseGroup(out + n);
  n += GenRpt_PutNewline(this, out + n);
  return n;
}

std::uint32_t BibliographyReport::WriteStep(std::uint32_t step, char* out) {
  if (step == 0) {
    std::uint32_t n = 0;
    WriteTitle(out, &n);
    n += GenRpt_PutPhraseLine(this, out + n);
    n += GenRpt_PutPhraseLine(this, out + n);
    return n;
  }
  const std::size_t i = step - 1;
  if (i < sources.size()) return WriteSource(out, sources[i]);
  const std::size_t p = i - sources.size();
  if (!footnotes || p >= persons.size()) return 0;
  return WriteFootnotes(out, persons[p]);
}

BibliographyReport* BibliographyReport_New(ViewState* view) {
  FamilyFile* file = view != nullptr && view->owner != nullptr ? view->owner->file : nullptr;
  return new (std::nothrow) BibliographyReport(view, file, view != nullptr ? view->styleSet : 0);
}

void BibliographyReport_Delete(BibliographyReport* report) { delete report; }
