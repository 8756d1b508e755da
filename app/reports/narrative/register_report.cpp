// The Register report's own operations: its numbering of child lines, the paragraph formats of a
// child line, the sentence of a child in a children list and the small capitals of names.
#include "app/reports/narrative/register_report.h"

#include <new>

#include "app/records/family_links.h"
#include "app/richtext/notes.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/field_table.h"
#include "app/views/window/view_state.h"
#include "wrapper/error.h"

namespace {

constexpr ErrorCode kErrRegisterAlloc = 406;

// Labels of a child's sentence: born, died, married.
constexpr unsigned kRegisterBorn = 16368;
constexpr unsigned kRegisterDied = 16369;
constexpr unsigned kRegisterMarried = 16370;
// The spouse's birth and death inside a child's sentence.
constexpr unsigned kRegisterSpouseBase = 16530;
// Paragraph formats: indents (left, first line), the kind of the next tab stop, a tab stop,
// and the indent of text continuing under a child line.
constexpr unsigned kIndents = 16373;
constexpr unsigned kTabKind = 16367;
constexpr unsigned kTabStop = 16366;
constexpr unsigned kLeftIndent = 16381;

}  // namespace

RegisterReport::RegisterReport(ViewState* v) : SentenceReport(v) {
  ListDescendants(ViewRoot(v), ViewGenerations(v));
}

RegisterReport::RegisterReport(FamilyFile* records, StyleSet props, std::uint32_t from,
                               std::uint16_t generations)
    : SentenceReport(nullptr, records, props) {
  ListDescendants(from, generations);
}

// The child is looked up among the people of the next generation, and the index found there serves
// both the reference and the number. Someone not listed there gives a negative index: `*isEntry`
// becomes false and nothing is written. Index 0 is a valid entry, which is why the test is for a
// negative value and not for zero.
std::uint32_t RegisterReport::ChildReference(char* out, std::uint32_t child,
                                             std::uint32_t generation, bool* isEntry) {
  const std::int32_t entry =
      generationList != nullptr ? generationList->IndexInGeneration(child, generation + 1) : -1;
  *isEntry = entry >= 0;
  if (entry < 0) return 0;
  std::uint32_t n = NumberRef(out, generation + 1, std::uint32_t(entry));
  n += PersonNumber(out + n, std::uint32_t(entry), true);
  return n + GenRpt_PutPhrase(this, out + n, 16512);
}

// The indents and the second tab stop share one scaled position, 1140, with an earlier stop at
// 960. ChildTextFormat uses the same 1140, so change both together or continuing text no longer
// lines up with the child line.
std::uint32_t RegisterReport::ChildListFormat(char* out, std::int32_t u) {
  const std::uint16_t c = ScaledTwips(u, 1140), a = ScaledTwips(u, 960);
  return GenRpt_PutString(this, out,
                          GenRpt_PhraseOf(kIndents, c, c) + GenRpt_Phrase(kTabKind) +
                              GenRpt_PhraseOf(kTabStop, a) + GenRpt_PhraseOf(kTabStop, c));
}

std::uint32_t RegisterReport::ChildTextFormat(char* out, std::int32_t u) {
  return GenRpt_PutString(this, out, GenRpt_PhraseOf(kLeftIndent, ScaledTwips(u, 1140)));
}

// `state` collects the bits of the pieces written so far, and `mask` names the earlier pieces that
// already carry this label. If one of them was written, only the separator goes before the text;
// otherwise the label is written too, introduced by 16371 when it opens the sentence and by 16372
// later on.
std::uint32_t RegisterReport::Join(char* out, std::string_view text, unsigned label,
                                   std::uint32_t* state, std::uint32_t mask, std::uint32_t bit) {
  // An empty piece leaves `state` untouched, so the next piece of the same group still brings the
  // label. kJoinAlways lets a label through that has no text of its own.
  if (text.empty() && bit != kJoinAlways) return 0;
  std::string piece;
  if ((*state & mask) != 0) {
    piece = GenRpt_Phrase(16371);
  } else {
    piece = GenRpt_Phrase(*state == 0 ? 16371 : 16372) + GenRpt_Phrase(label);
  }
  piece += text;
  *state |= bit;
  return GenRpt_PutString(this, out, piece);
}

std::uint32_t RegisterReport::VitalSentence(char* out, std::uint32_t child, std::uint32_t parent,
                                            bool hasOwnEntry, bool isLast) {
  if (file == nullptr || child == 0) return 0;
  std::uint32_t state = 0;
  // With a birth date and place, the date takes the label and sets bit 1, and the place finds that
  // bit and adds only a separator; state is then 3. Without a date, the place brings the label
  // itself and state is 2.
  std::uint32_t n = Join(out, IndFactText(child, IND_DATE_0, 0), kRegisterBorn, &state, 0, 1);
  n += Join(out + n, IndFactText(child, IND_LINE_0, 0), kRegisterBorn, &state, 1, 2);
  // A child with a paragraph of his or her own has these sources told in that paragraph's head
  // sentence, so they are left out here.
  if (!hasOwnEntry) n += IndSources(out + n, IND_DATE_0, child);
  n += Join(out + n, IndFactText(child, IND_DATE_1, 0), kRegisterDied, &state, 0, 4);
  n += Join(out + n, IndFactText(child, IND_LINE_1, 0), kRegisterDied, &state, 4, 8);
  if (!hasOwnEntry) n += IndSources(out + n, IND_DATE_1, child);
  if (const unsigned relation = ParentRelation(child, parent); relation != 0) {
    n += Join(out + n, "", relation, &state, 0, kJoinAlways);
  }
  if (!hasOwnEntry) {
    const std::uint32_t count = Ind_GetMarriageCount(file, child);
    for (std::uint32_t i = 1; i <= count; ++i) {
      const std::uint32_t marriage = Ind_GetMarriage(file, child, i);
      const std::uint32_t spouse = Mrg_GetSpouseOf(file, child, marriage);
      if (spouse != 0) {
        std::string who;
        if (count > 1) MarriageNumber(&who, int(i));
        who += NamePiece(spouse, 0, 0, false);
        // Mask 0 repeats the label for every spouse, even after bit 16 was set by an earlier
        // marriage.
        n += Join(out + n, who, kRegisterMarried, &state, 0, 16);
        n += IndSources(out + n, IND_NAME, spouse);
      }
      n += Join(out + n, MrgFactText(marriage, MRG_DATE_0, 0), kRegisterMarried, &state, 16, 32);
      // 48 is 16 + 32: the place needs no label once a spouse or a marriage date has been written.
      n += Join(out + n, MrgFactText(marriage, MRG_LINE_0, 0), kRegisterMarried, &state, 48, 64);
      n += MrgSources(out + n, MRG_DATE_0, marriage);
      n += SpouseSentence(out + n, spouse, kRegisterSpouseBase);
    }
  }
  n += GenRpt_PutString(this, out + n, ".");
  if (hasOwnEntry) return n;
  // Notes and facts come after the full stop because they are sections of their own, and only for
  // a child without a paragraph.
  const std::uint32_t told = NotesAndFacts(out + n, 0, child, true);
  n += told;
  // Those sections end the child's line, so a new paragraph is opened for the next child; after
  // the last child, or when nothing was added, none is needed.
  if (told != 0 && !isLast) n += GenRpt_PutPhrase(this, out + n, 16322);
  return n;
}

// Sizes up to 16 stay as they are, 17 to 20 become 16, and larger ones lose 4: 18 gives 16, 24
// gives 20. The result never falls below 16 unless the size was already smaller.
std::uint16_t RegisterReport::ReducedSize(std::uint16_t s) {
  if (s <= 16) return s;
  if (s <= 20) return 16;
  return std::uint16_t(s - 4);
}

// Where the size cannot be reduced, the name part is left unchanged.
void RegisterReport::NamePartStyle(std::string* part) {
  const std::uint16_t reduced = ReducedSize(fontSize);
  if (reduced != fontSize) SmallCaps(part, reduced);
}

void RegisterReport::NameMarkSuffix(std::string* text) { *text += GenRpt_Phrase(16360) + " "; }

std::uint32_t RegisterReport::ChildrenList(char* out, std::uint32_t, std::uint32_t individual,
                                           std::uint32_t generation, bool firstNumbered) {
  return Children(out, individual, generation, firstNumbered, false, true);
}

// The caller owns the report and gives it back through RegisterReport_Free.
RegisterReport* RegisterReport_New(ViewState* view) {
  RegisterReport* report = new (std::nothrow) RegisterReport(view);
  if (report == nullptr) ErrorLongJmp(kErrRegisterAlloc);
  return report;
}

void RegisterReport_Free(RegisterReport* report) { delete report; }

// A marriage takes precedence over an individual when both are given. With no records, neither id
// or an empty note, `out` holds just the closing line break.
void RegisterReport_Create(ViewState* view, FamilyFile* records, std::uint32_t individual,
                           std::uint32_t marriage, std::string* out) {
  out->clear();
  if (records == nullptr && view != nullptr && view->owner != nullptr) records = view->owner->file;
  // The conversion needs the report's phrases, not its people: the report is made over the one
  // individual, without walking the view's generations.
  RegisterReport report(records, view != nullptr ? view->styleSet : 0, individual, 0);
  std::u16string note;
  try {
    // A failed allocation is turned into the report's own error code, so callers see the same code
    // as from RegisterReport_New.
    note.assign(kNoteBufferUnits, u'\0');
  } catch (const std::bad_alloc&) {
    ErrorLongJmp(kErrRegisterAlloc);
  }
  std::uint32_t length = 0;
  if (records != nullptr) {
    length = marriage != 0     ? Notes_GetMrgText(records, marriage, note.data(), note.size())
             : individual != 0 ? Notes_GetIndText(records, individual, note.data(), note.size())
                               : 0;
  }
  *out = SentenceReport::NoteRtf(std::u16string_view(note.data(), length));
  *out += "\r\n";
}
