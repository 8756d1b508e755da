// The sections a sentence report may add after a person's paragraph: the notes and the list of
// the other facts of the person, of each spouse and of each marriage, and the sources of every
// fact, inline as a parenthesised list or as numbered end-note references.
//
// Notes run to 64,000 characters, and each line break, tab, backslash and brace of a note takes
// more room in RTF than in the note: the note is translated into a growing text first and the
// space reserved is what the translation took, never the note's own length. An opening written
// for a section that came out empty is taken back, so an empty note, an empty fact list or a
// fact without sources leaves no trace.
#include <algorithm>
#include <string>
#include <vector>

#include "app/records/fact_display.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/field_text.h"
#include "app/reports/narrative/rtf_escape.h"
#include "app/reports/narrative/sentence_report.h"
#include "app/richtext/notes.h"
#include "app/store/field_table.h"
#include "wrapper/error.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

// Headings of a person's or a couple's notes, and of a fact list.
constexpr unsigned kNotesOfPerson = 16425;
constexpr unsigned kNotesOfCouple = 16426;
constexpr unsigned kFactsHeading = 16443;
// Pieces of a source list: the opening and its label, the label's separator (also after a
// fact's label), the item number, the closing; the separator between a fact's date and line.
constexpr unsigned kSourcesOpen = 16434;
constexpr unsigned kSourcesLabel = 16440;
constexpr unsigned kLabelSeparator = 16438;
constexpr unsigned kSourceItem = 16435;
constexpr unsigned kSourcesClose = 16436;
constexpr unsigned kDateLineSeparator = 16439;
constexpr unsigned kListSeparator = 16371;

// The citation texts of one value of a fact that say something: a citation whose master source
// is gone, or whose text is empty, is no item of the list.
std::vector<std::string> notes_citation_texts(FamilyFile* file, std::uint32_t record, bool marriage,
                                              unsigned sourcePart, std::uint16_t value) {
  std::vector<std::string> texts;
  if (file == nullptr || record == 0 || sourcePart == 0) return texts;
  const std::uint16_t count = marriage ? Mrg_FieldCitationCount(file, record, sourcePart, value)
                                       : Ind_FieldCitationCount(file, record, sourcePart, value);
  for (std::uint16_t j = 1; j <= count; ++j) {
    std::string text;
    // A citation whose master source is gone cannot be read; the report leaves it out rather
    // than stop. Running out of text memory and a cancel still end the step.
    ErrorFrame frame;
    const ErrorCode code = frame.Run([&] {
      const char* t = marriage ? Mrg_GetCitationText(file, record, sourcePart, j, value)
                               : Ind_GetCitationText(file, record, sourcePart, j, value);
      if (t != nullptr) text = t;
    });
    if (code == kErrReportBufferFull || code == kErrCancelled) ErrorLongJmp(code);
    if (code != 0) ErrorClear();
    if (!text.empty()) texts.push_back(std::move(text));
  }
  return texts;
}

// The sources of one value: end-note references, or the inline list "(label: 1. a, 2. b)" with
// the item numbers only when there are several.
std::string notes_sources_text(SentenceReport* r, std::uint32_t record, bool marriage,
                               unsigned field, std::uint16_t value) {
  const std::uint32_t setting = r->Setting(kStyleKeySources);
  if (setting == kSourcesNone || r->file == nullptr || record == 0) return "";
  const unsigned part = Field_FactPart(r->file, FIELDCODE(field), kValueCitationList);
  if (Field_GetValueType(r->file, part) != kValueCitationList) return "";
  GenRpt_SetCitationMarkers();
  const std::vector<std::string> texts =
      notes_citation_texts(r->file, record, marriage, part, value);
  if (texts.empty()) return "";
  std::string out;
  const std::size_t n = texts.size();
  for (std::size_t j = 0; j < n; ++j) {
    if (setting == kSourcesEndNotes) {
      out += r->EndNoteRefText(texts[j], j + 1 < n);
      continue;
    }
    if (j == 0)
      out += GenRpt_Phrase(kSourcesOpen) + GenRpt_Phrase(kSourcesLabel) +
             GenRpt_Phrase(kLabelSeparator);
    if (n > 1) out += GenRpt_PhraseOf(kSourceItem, std::int64_t(j + 1));
    out += GenRpt_Escaped(texts[j]);
    if (j + 1 < n) out += GenRpt_Phrase(kListSeparator);
  }
  if (setting != kSourcesEndNotes) out += GenRpt_Phrase(kSourcesClose);
  return out;
}

}  // namespace

void SentenceReport::TakeBack(std::uint32_t n, std::uint32_t groups) {
  spaceLeft += n;
  openGroups = groups;
}

std::string SentenceReport::IndSourcesText(unsigned field, std::uint32_t individual) {
  return notes_sources_text(this, individual, false, field, 0);
}

std::string SentenceReport::MrgSourcesText(unsigned field, std::uint32_t marriage) {
  return notes_sources_text(this, marriage, true, field, 0);
}

std::uint32_t SentenceReport::IndSources(char* out, unsigned field, std::uint32_t individual) {
  return GenRpt_PutString(this, out, IndSourcesText(field, individual));
}

std::uint32_t SentenceReport::MrgSources(char* out, unsigned field, std::uint32_t marriage) {
  return GenRpt_PutString(this, out, MrgSourcesText(field, marriage));
}

std::string SentenceReport::NoteRtf(std::u16string_view text) {
  const std::size_t end = std::min(text.find(u'\0'), text.size());
  std::string rtf;
  // A line ends at CR LF and the next begins a paragraph; what lies between is escaped character
  // by character (a tab becomes its word), so nothing in a note can open a group or write a word
  // of its own.
  std::size_t from = 0;
  for (std::size_t at = 0; at + 1 < end; ++at) {
    if (text[at] != u'\r' || text[at + 1] != u'\n') continue;
    RtfEscape_AppendWide(&rtf, text.substr(from, at - from), RtfMarkers{});
    // The blank ends the paragraph word: the next line's first letters are text, not part of
    // the word.
    rtf += "\r\n" + GenRpt_Phrase(16322) + " ";
    from = at + 2;
    ++at;
  }
  RtfEscape_AppendWide(&rtf, text.substr(from, end - from), RtfMarkers{});
  return rtf;
}

std::uint32_t SentenceReport::NotesText(char* out, std::uint32_t individual, std::uint32_t marriage,
                                        std::u16string_view text, bool individualForm,
                                        bool indented, bool withoutHeading) {
  std::uint32_t n = 0;
  if (!withoutHeading) {
    n += GenRpt_PutPhrase(this, out, 16322);
    n += ParaStyle(indented ? kTextIndentedNotes : kTextNotes, out + n);
    const std::string who = CouplePiece(individualForm ? 0 : marriage, individual);
    n += GenRpt_PutString(
        this, out + n, GenRpt_PhraseOfText(individualForm ? kNotesOfPerson : kNotesOfCouple, who));
    n += GenRpt_PutPhraseLine(this, out + n);
  }
  n += GenRpt_PutString(this, out + n, NoteRtf(text));
  n += CloseGroup(out + n);
  n += GenRpt_PutNewline(this, out + n);
  return n;
}

std::uint32_t SentenceReport::FactList(char* out, std::uint32_t individual, std::uint32_t marriage,
                                       bool marriageForm) {
  if (file == nullptr || (marriageForm ? marriage : individual) == 0) return 0;
  GenRpt_SetCitationMarkers();
  const std::uint32_t setting = Setting(kStyleKeySources);
  const std::uint32_t groups = openGroups;
  std::uint32_t n = GenRpt_PutPhraseLine(this, out);
  const std::string who = marriageForm ? CouplePiece(marriage, 0) : CouplePiece(0, individual);
  n += GenRpt_PutString(this, out + n, GenRpt_PhraseOfText(kFactsHeading, who));
  const std::uint32_t heading = n;
  const std::uint32_t* types = marriageForm ? marriageFacts : individualFacts;
  const std::uint32_t count = marriageForm ? marriageFactCount : individualFactCount;
  const bool allValues =
      Setting(marriageForm ? kStyleKeyAllMarriageValues : kStyleKeyAllPersonValues) != 0;
  for (std::uint32_t k = 0; types != nullptr && k < count; ++k) {
    const FIELDCODE t = FIELDCODE(types[k]);
    const FIELDCODE line = Field_FactPart(file, t, kValueTextLine);
    const FIELDCODE source = Field_FactPart(file, t, kValueCitationList);
    const std::uint16_t values =
        Fact_ValueCount(file, marriageForm ? 0 : individual, marriageForm ? marriage : 0, t);
    if (values == 0) continue;
    std::uint16_t first = 0;
    std::uint16_t last = allValues ? values : 1;
    if (!marriageForm && (t == IND_NAME || t == IND_DATE_0 || t == IND_DATE_1)) {
      first = 1;  // the head sentence told the first value
    } else if (marriageForm && !allValues) {
      const FIELDCODE pair = Fact_CustomPairType(file, t);
      if ((pair == MRG_DATE_0 || pair == MRG_DATE_1) &&
          Field_MrgFactVariant(file, marriage, pair) != t)
        continue;
    }
    for (std::uint16_t v = first; v < last; ++v) {
      const std::string value = t == line      ? ""
                                : marriageForm ? MrgFactText(marriage, t, v)
                                               : IndFactText(individual, t, v);
      std::string place =
          marriageForm ? MrgFactText(marriage, line, v) : IndFactText(individual, line, v);
      if (t == IND_NAME && place.empty()) place = GenRpt_Escaped(String_Load(kStrMissingName));
      const std::string sources =
          setting == kSourcesNone
              ? ""
              : notes_sources_text(this, marriageForm ? marriage : individual, marriageForm, t, v);
      if (value.empty() && place.empty() && sources.empty()) continue;
      std::string text = GenRpt_Phrase(16322) + "\r\n";
      text += GenRpt_Escaped(Fact_CustomLabel(file, source, values > 1 ? 1 : 0, v));
      text += GenRpt_Phrase(kLabelSeparator) + value;
      if (!place.empty()) {
        if (!value.empty()) text += GenRpt_Phrase(kDateLineSeparator);
        text += place;
      }
      n += GenRpt_PutString(this, out + n, text + sources);
    }
  }
  if (n == heading) {
    TakeBack(n, groups);
    return 0;
  }
  return n;
}

std::uint32_t SentenceReport::NoteSection(char* out, std::uint32_t person, std::uint32_t marriage,
                                          int kind, std::u16string* note) {
  if (file == nullptr || (marriage == 0 && person == 0)) return 0;
  if (note->size() < kNoteBufferUnits) note->assign(kNoteBufferUnits, u'\0');
  const std::uint32_t length = marriage != 0
                                   ? Notes_GetMrgText(file, marriage, note->data(), note->size())
                                   : Notes_GetIndText(file, person, note->data(), note->size());
  if (length == 0) return 0;
  const std::u16string_view text(note->data(), length);
  std::uint32_t n = GenRpt_PutPhrase(this, out, 16322);
  n += ParaStyle(kind, out + n);
  n += NotesText(out + n, person, marriage, text, marriage == 0, kind == kTextIndentedNotes, false);
  return n + CloseGroup(out + n);
}

std::uint32_t SentenceReport::FactSection(char* out, std::uint32_t person, std::uint32_t marriage,
                                          int kind) {
  const std::uint32_t groups = openGroups;
  std::uint32_t n = GenRpt_PutPhrase(this, out, 16322);
  n += ParaStyle(kind, out + n);
  const std::uint32_t listed = FactList(out + n, person, marriage, marriage != 0);
  if (listed == 0) {
    TakeBack(n, groups);
    return 0;
  }
  n += listed;
  return n + CloseGroup(out + n);
}

std::uint32_t SentenceReport::NotesAndFacts(char* out, std::uint32_t, std::uint32_t individual,
                                            bool indented) {
  if (file == nullptr || individual == 0) return 0;
  const bool personNotes = Setting(kStyleKeyPersonNotes) != 0;
  const bool personFacts = Setting(kStyleKeyPersonFacts) != 0;
  const bool marriageNotes = Setting(kStyleKeyMarriageNotes) != 0;
  const bool marriageFacts = Setting(kStyleKeyMarriageFacts) != 0;
  if (!personNotes && !personFacts && !marriageNotes && !marriageFacts) return 0;
  const int kind = indented ? kTextIndentedNotes : kTextNotes;
  std::u16string note;
  std::uint32_t n = 0;
  if (personNotes) n += NoteSection(out + n, individual, 0, kind, &note);
  if (personFacts) n += FactSection(out + n, individual, 0, kind);
  const std::uint32_t count = Ind_GetMarriageCount(file, individual);
  for (std::uint32_t i = 1; i <= count; ++i) {
    const std::uint32_t marriage = Ind_GetMarriage(file, individual, i);
    const std::uint32_t spouse = Mrg_GetSpouseOf(file, individual, marriage);
    if (spouse == 0) continue;
    if (personNotes) n += NoteSection(out + n, spouse, 0, kind, &note);
    if (personFacts) n += FactSection(out + n, spouse, 0, kind);
    if (marriageNotes) n += NoteSection(out + n, individual, marriage, kind, &note);
    if (marriageFacts) n += FactSection(out + n, individual, marriage, kind);
  }
  return n;
}
