// The sentence report's steps, styles, generation headings, joined phrases, number helpers and
// end notes.
#include "app/reports/narrative/sentence_report.h"

#include <cctype>
#include <cstring>
#include <new>

#include "app/names/style_access.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/ind_flags.h"
#include "app/relationship/number_text.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/field_table.h"
#include "app/views/window/view_state.h"
#include "wrapper/error.h"
#include "wrapper/label_table.h"
#include "wrapper/locale.h"
#include "wrapper/memory.h"
#include "wrapper/string_res.h"

namespace {

// Raised when the end-note text cannot be reserved in Prepare or grown in EndNoteRefText.
constexpr ErrorCode kErrSentenceAlloc = 406;

// The fact types of the fact lists: a first run as it stands, a run sorted with the file's own
// facts of that kind, a last run (here empty).
constexpr std::uint32_t kIndividualFactRuns[] = {
    IND_NAME,    IND_DATE_0,     IND_DATE_1,    FIELDCODE_LAST, IND_DATE_2,  IND_DATE_3,
    IND_DATE_4,  IND_DATE_5,     IND_DATE_6,    IND_DATE_7,     IND_DATE_8,  IND_DATE_9,
    IND_DATE_10, IND_DATE_11,    IND_DATE_12,   IND_DATE_13,    IND_DATE_14, IND_DEATH_CAUSE,
    IND_MEDICAL, FIELDCODE_LAST, FIELDCODE_LAST};
// Laid out in the same three runs, each closed by FIELDCODE_LAST: the first is empty, the sorted
// one holds only MRG_DATE_2, the last is empty.
constexpr std::uint32_t kMarriageFactRuns[] = {FIELDCODE_LAST, MRG_DATE_2, FIELDCODE_LAST,
                                               FIELDCODE_LAST};

// The built-in item of a paragraph kind.
std::uint32_t sentence_para_item(int kind) {
  // Kinds without a case share item 2043, so a new paragraph kind takes that font until it gets a
  // case here.
  switch (kind) {
    case 0:
      return 2047;
    case 14:
    case 17:
      return 2042;
    case 15:
      return 2044;
    case 18:
      return 2041;
    default:
      return 2043;
  }
}

// The result is the length written. Callers add it to their running offset, which is where the
// next piece must start.
std::uint32_t sentence_put(GenRpt* r, char* out, std::string_view text) {
  return GenRpt_PutString(r, out, text);
}

// RTF readers skip the CR LF; it only breaks the lines of the source text.
std::string sentence_phrase_line() { return GenRpt_Phrase(16322) + "\r\n"; }

}  // namespace

// Without a file of its own the report takes both file and style set from the view's owner and the
// view, and the props argument is then dropped. Both must be settled before the body goes on,
// because Setting reads them and the fact lists are built from the file. With no file at all the
// lists are not built.
SentenceReport::SentenceReport(ViewState* v, FamilyFile* records, StyleSet props)
    : GenRpt(v), file(records), properties(props) {
  if (file == nullptr && v != nullptr && v->owner != nullptr) {
    file = v->owner->file;
    properties = v->styleSet;
  }
  titlesOption = Setting(kStyleKeyTitlesBeforeNames);
  if (file != nullptr) {
    individualFacts =
        Fact_BuildTypeList(file, 1, 0, 0, 1, kIndividualFactRuns, &individualFactCount);
    marriageFacts = Fact_BuildTypeList(file, 0, 1, 0, 1, kMarriageFactRuns, &marriageFactCount);
  }
}

// The report owns its generation list and both fact lists. The file is only borrowed and stays
// open.
SentenceReport::~SentenceReport() {
  delete generationList;
  if (individualFacts != nullptr) Huge_Free(reinterpret_cast<void**>(&individualFacts));
  if (marriageFacts != nullptr) Huge_Free(reinterpret_cast<void**>(&marriageFacts));
}

std::uint32_t SentenceReport::ViewRoot(ViewState* v) {
  return v != nullptr && v->owner != nullptr ? v->owner->current_ind : 0;
}

// Reads the view's own style set, so it needs no report. 0 stands for a view without owner, file
// or style set.
std::uint16_t SentenceReport::ViewGenerations(ViewState* v) {
  if (v == nullptr || v->owner == nullptr || v->owner->file == nullptr || v->styleSet == 0)
    return 0;
  return std::uint16_t(Style_GetValue(v->owner->file, v->styleSet, 0, 0, kStyleKeyGenerations));
}

// Must run before Prepare: the lineage is built once, from root, and a root set later would not
// change it. Without a file or a person no list is made.
void SentenceReport::ListDescendants(std::uint32_t from, std::uint16_t generations) {
  root = from;
  if (file != nullptr && root != 0)
    generationList = new DescGenerationList(file, root, generations);
}

// Multiplies before dividing, so only the final result is cut: 100 at 50 gives 5000 / 300 = 16.
// Dividing first would give 0.
std::uint16_t SentenceReport::ScaledTwips(std::int32_t u, std::uint32_t at300) {
  return std::uint16_t(std::uint32_t(u) * at300 / 300);
}

// A report without file or style set reads every setting as 0; for titlesOption that means
// NamePiece leaves titles out.
std::uint32_t SentenceReport::Setting(std::uint32_t key) const {
  if (file == nullptr || properties == 0) return 0;
  return Style_GetValue(file, properties, 0, 0, key);
}

std::uint32_t SentenceReport::StepCount() {
  return generationList != nullptr ? generationList->Count() : 0;
}

// A step past the end, or a report without a list, gives 0, which callers take as no person.
std::uint32_t SentenceReport::PersonAt(std::uint32_t step) {
  return step < StepCount() ? generationList->RecordAt(step) : 0;
}

// Each part is written at out + n, so the order of the calls is the order on the page. A heading
// comes only where the list starts a generation.
std::uint32_t SentenceReport::WriteStep(std::uint32_t step, char* out) {
  std::uint32_t n = 0;
  if (step == 0) WriteTitle(out, &n);
  std::uint32_t g = 0;
  if (generationList != nullptr && generationList->IsGenerationStart(step, &g)) {
    n += GenerationHeading(out + n, g);
  }
  const std::uint32_t individual = PersonAt(step);
  n += PersonParagraph(out + n, step, individual, g);
  n += NotesAndFacts(out + n, step, individual, false);
  n += ChildrenList(out + n, step, individual, g, true);
  // Written: later lineages name this person among the ancestors already shown.
  if (individual != 0 && file != nullptr) Ind_SetFlag(file, individual, IND_TEMP_1, 1);
  return n;
}

// ParaStyle leaves a group open around the heading, so CloseGroup has to follow the heading text
// and come before the new line.
std::uint32_t SentenceReport::GenerationHeading(char* out, std::uint32_t generation) {
  const std::string heading = GenRpt_PhraseOf(16356, generation);
  std::string text = sentence_phrase_line() + sentence_phrase_line();
  if (generation == 1) text += GenRpt_Phrase(16322);
  std::uint32_t n = sentence_put(this, out, text);
  n += ParaStyle(kTextHeading, out + n);
  n += sentence_put(this, out + n, heading);
  n += CloseGroup(out + n);
  n += GenRpt_PutNewline(this, out + n);
  return n;
}

// Setting fontSize is a lasting side effect: SmallCaps compares its reduced size with it, and
// BuildLineage calls this just for that effect and puts the old size back afterwards.
std::string SentenceReport::StyleLead(int kind, LOGFONT* font) {
  int number = 0;
  *font = GenRpt_ItemFont(this, sentence_para_item(kind), &number);
  const std::uint16_t size = GenRpt_HalfPoints(*font);
  std::string text = GenRpt_Phrase(16357) + GenRpt_PhraseOf(16318, number, size);
  // Headings, the title and the end notes leave the size names are measured by as it was.
  if (kind != 0 && kind != kTextHeading && kind != kTextEndNotes) fontSize = size;
  if (kind == 0 || kind == kTextHeading) text += GenRpt_Phrase(16355);
  return text;
}

std::string SentenceReport::StyleTail(const LOGFONT& font) {
  std::string text = GenRpt_Phrase(16362);
  if (font.lfItalic != 0) text += GenRpt_Phrase(16360);
  if (font.lfWeight >= 700) text += GenRpt_Phrase(16361);
  // The blank ends the last control word, which would otherwise swallow letters or digits of the
  // text that follows. After an opening brace no word is pending, and a blank would show up in the
  // document.
  if (text.back() != '{') text += " ";
  return text;
}

// Opens its style as ParaStyle does but does not count it in openGroups, since the text may go
// elsewhere than the output. Whoever uses it must add the closing phrase 16363 itself, as
// CutNotice does.
std::string SentenceReport::PlainStyleText(int kind) {
  LOGFONT f;
  std::string text = StyleLead(kind, &f);
  text += GenRpt_PhraseOf(16366, 360);
  return text + StyleTail(f);
}

std::uint32_t SentenceReport::ParaStyle(int kind, char* out) {
  LOGFONT f;
  std::uint32_t n = sentence_put(this, out, StyleLead(kind, &f));
  // A LOGFONT height may be negative (character height) or positive (cell height); the formats
  // below take the magnitude.
  const std::int32_t height = f.lfHeight < 0 ? -f.lfHeight : f.lfHeight;
  if (kind == kTextChildLine) {
    n += ChildListFormat(out + n, height);
  } else if (kind == kTextIndentedNotes) {
    n += ChildTextFormat(out + n, height);
  } else if (kind != 5 && kind != 6) {
    // Kinds 5 and 6 get no tab stop, and the two list kinds above bring their own format instead.
    n += GenRpt_PutTabStop(this, out + n, 360);
  }
  n += sentence_put(this, out + n, StyleTail(f));
  ++openGroups;
  return n;
}

// Joins sentence parts, with *written remembering which are out. Starting from 0, a part with mask
// 6 and bit 2 gets phrase 16371 and phrase a; the next, mask 6 and bit 4, finds bit 2 set and gets
// only a blank; a third with mask 8 finds 6, none of it in its mask, and gets 16372 and a.
std::uint32_t SentenceReport::JoinPhrase(char* out, std::string_view text, unsigned a, unsigned b,
                                         std::uint32_t* written, std::uint32_t mask,
                                         std::uint32_t bit) {
  // An empty text writes nothing and sets no bit, so the next part is joined as if this one had
  // not been asked for.
  if (text.empty() && bit != kJoinAlways) return 0;
  std::string piece;
  if ((*written & mask) != 0) {
    piece = " ";
  } else {
    piece = GenRpt_Phrase(*written == 0 ? 16371 : 16372);
    if (a != 0) piece += GenRpt_Phrase(a);
  }
  if (b != 0) piece += GenRpt_Phrase(b);
  piece += text;
  *written |= bit;
  return sentence_put(this, out, piece);
}

void SentenceReport::MarriageNumber(std::string* text, int number) {
  *text += '(';
  *text += std::to_string(number);
  *text += ") ";
}

// Without a generation list the number is 0, here as in NumberRef and NumberMark.
std::uint32_t SentenceReport::PersonNumber(char* out, std::uint32_t step, bool withPeriod) {
  const std::uint32_t number = generationList != nullptr ? generationList->NumberAt(step) : 0;
  std::string text = std::to_string(number);
  if (withPeriod) text += Label(517);
  return sentence_put(this, out, text);
}

std::uint32_t SentenceReport::NumberRef(char* out, std::uint32_t value, std::uint32_t step) {
  const std::uint32_t number = generationList != nullptr ? generationList->NumberAt(step) : 0;
  return sentence_put(this, out, GenRpt_PhraseOf(16506, value, number));
}

std::uint32_t SentenceReport::NumberMark(char* out, std::uint32_t generation, std::uint32_t step) {
  const std::uint32_t number = generationList != nullptr ? generationList->NumberAt(step) : 0;
  return sentence_put(this, out, GenRpt_PhraseOf(16507, generation, number));
}

std::uint32_t SentenceReport::ChildRoman(char* out, std::uint32_t n) {
  char roman[64] = {};
  Number_ToRoman(roman, n);
  std::string text(roman);
  // The cast keeps tolower defined for bytes above 127. An "IV" in the buffer goes out as "iv.".
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return sentence_put(this, out, text + ".");
}

// 0 means no phrase for this relation, which is also how JoinPhrase reads its two phrase
// arguments.
unsigned SentenceReport::ParentRelation(std::uint32_t child, std::uint32_t parent) {
  if (file == nullptr) return 0;
  switch (Ind_RelationToParent(file, child, parent)) {
    case 2:
      return 16433;
    case 3:
      return 16432;
    case 4:
      return 16431;
    default:
      return 0;
  }
}

// ---- The build's hooks ----

void SentenceReport::Prepare() {
  // Both copies start empty, so a Restore before the first Checkpoint leads back to no notes.
  endNotes = EndNoteState{};
  saved_ = endNotes;
  collectingNotes = Setting(kStyleKeySources) == kSourcesEndNotes;
  endNoteText.clear();
  endNoteUnits = 0;
  if (collectingNotes) {
    try {
      endNoteText.reserve(kEndNoteFirstBlock);
    } catch (const std::bad_alloc&) {
      ErrorLongJmp(kErrSentenceAlloc);
    }
    // Counts the first block as unit one; EndNoteRefText works out its capacity from this.
    endNoteUnits = 1;
  }
  // A document build has no output hooks: the lineage and the marks are made ready here too.
  BeginOutput();
}

// The lineage is built once per report, but the marks are cleared before each output: WriteStep
// sets them as it goes, and marks of an earlier pass would make LineagePiece name ancestors not
// yet written.
void SentenceReport::BeginOutput() {
  if (!lineageBuilt) {
    BuildLineage();
    lineageBuilt = true;
  }
  if (file != nullptr) Ind_ClearAllMarks(file);
}

void SentenceReport::EndOutput() {
  if (file != nullptr) Ind_ClearAllMarks(file);
}

// The checkpoint holds the whole end-note state, so a step written again after an overflow
// neither enters its notes twice nor gives its references numbers of other notes.
std::uint32_t SentenceReport::Checkpoint() {
  saved_ = endNotes;
  return 1;
}

// Notes are only ever appended, so cutting the text to the saved length drops exactly those
// entered since the checkpoint.
void SentenceReport::Restore(std::uint32_t) {
  endNotes = saved_;
  endNoteText.resize(endNotes.endNoteLength);
}

// Restore has put the end notes back where the step found them; nothing more is undone.
void SentenceReport::ResetAfterOverflow() {}

std::string SentenceReport::CutNotice() {
  if (generationList == nullptr || !generationList->NumbersRanOut()) return "";
  return sentence_phrase_line() + PlainStyleText(kTextNotes) +
         GenRpt_Escaped(String_Load(kStrNumbersRanOut)) + GenRpt_Phrase(16363) + "\r\n";
}

std::uint32_t SentenceReport::ClosingSize() {
  return endNotes.endNoteLength + std::uint32_t(CutNotice().size());
}

std::uint32_t SentenceReport::WriteClosing(char* out) {
  std::uint32_t n = 0;
  if (!endNoteText.empty()) {
    n += sentence_put(this, out, endNoteText);
    // The end notes' kind-18 style was opened inside the notes' own text.
    n += sentence_put(this, out + n, GenRpt_Phrase(16363));
  }
  // Once copied to the output the notes' memory is given back.
  endNoteText.clear();
  endNoteText.shrink_to_fit();
  // An ancestor list that ended at the 59th digit says so after everything else.
  n += sentence_put(this, out + n, CutNotice());
  n += sentence_put(this, out + n, GenRpt_Phrase(16322));
  return n;
}

std::uint32_t SentenceReport::EndNoteRef(char* out, std::string_view t, bool more) {
  const std::string ref = EndNoteRefText(t, more);
  return ref.empty() ? 0 : sentence_put(this, out, ref);
}

// Only the note entered last is compared, so repeats share a number just when they follow each
// other: notes A, A, B, A get 1, 1, 2, 3. The reference is returned, while the note itself goes
// into endNoteText for WriteClosing.
std::string SentenceReport::EndNoteRefText(std::string_view t, bool more) {
  if (!collectingNotes) return "";
  const std::string note = GenRpt_Escaped(t);
  EndNoteState& s = endNotes;
  bool fresh = s.citationNumber == 0 || note.size() != s.lastNoteLength;
  // Lengths were compared first, so the texts are compared only when equally long. Two empty notes
  // in a row match by length alone.
  if (!fresh && s.lastNoteLength != 0) {
    fresh = Locale_StringCompare(Locale_Id(), 0, note.data(), int(note.size()),
                                 endNoteText.data() + s.lastNoteOffset, int(s.lastNoteLength)) != 0;
  }
  if (fresh) {
    ++s.citationNumber;
    s.lastNoteLength = std::uint32_t(note.size());
  }
  const std::uint32_t number = s.citationNumber;
  std::string ref;
  // Phrase 16511 goes out once per number, with its first reference; repeats leave it out.
  if (fresh) ref += GenRpt_PhraseOf(16511, number);
  ref += GenRpt_PhraseOf(16508, number) + GenRpt_PhraseOf(more ? 16378 : 16377, number) +
         GenRpt_Phrase(16512);
  // A repeated note keeps its number, which is not above the count, and is not entered again.
  if (number > s.notesEntered) {
    ++s.notesEntered;
    std::string entry;
    if (s.notesEntered == 1) {
      // The heading's styles go into the notes, not the output: the output's count of open
      // groups stays as it is, and the notes' last style is closed by WriteClosing.
      entry += sentence_phrase_line() + sentence_phrase_line() + GenRpt_Phrase(16322) +
               PlainStyleText(kTextHeading) + GenRpt_Phrase(16376) + GenRpt_Phrase(16363) + "\r\n" +
               sentence_phrase_line() + GenRpt_Phrase(16322) + PlainStyleText(kTextEndNotes);
    }
    entry += std::to_string(number) + ".  " + GenRpt_Phrase(16509) + GenRpt_PhraseOf(16510, number);
    // Taken after the entry's lead and before the note is added, so it points at the bare note:
    // 1000 bytes held and a lead of 40 give 1040. The next comparison reads from there.
    s.lastNoteOffset = std::uint32_t(endNoteText.size() + entry.size());
    entry += note + GenRpt_Phrase(16512) + sentence_phrase_line();
    try {
      // Grows by whole units and keeps at least one unit spare. Were the first block 8000 and the
      // unit 1000, a need of 9500 would raise the units from 1 to 4 and the capacity to 11000.
      std::uint64_t capacity = kEndNoteFirstBlock + std::uint64_t(endNoteUnits - 1) * kEndNoteUnit;
      while (capacity < endNoteText.size() + entry.size() + kEndNoteUnit) {
        ++endNoteUnits;
        capacity += kEndNoteUnit;
      }
      endNoteText.reserve(capacity);
      endNoteText += entry;
    } catch (const std::bad_alloc&) {
      ErrorLongJmp(kErrSentenceAlloc);
    }
    // Must follow every append, because Restore cuts the text to this length and ClosingSize
    // counts with it.
    s.endNoteLength = std::uint32_t(endNoteText.size());
  }
  return ref;
}
