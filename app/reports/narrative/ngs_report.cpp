// The NGS report's own operations: one running number for every child line, "+" before the
// children who have paragraphs of their own (whose entries take the number they were given),
// the paragraph formats of a child line, and the sentences of a child in a children list.
#include "app/reports/narrative/ngs_report.h"

#include <new>

#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/marriage.h"
#include "app/store/field_table.h"
#include "wrapper/error.h"
#include "wrapper/osprintf.h"

namespace {

// Writes a descendant report in which child lines share one running count. The constructors list
// the descendants; ChildReference then advances the count for each child line and stores it in the
// child's list entry, replacing the number given when the list was built. Checkpoint, Restore and
// BeginOutput keep that count right across repeated steps and repeated builds. The remaining
// methods supply paragraph formats and the sentences on a child's birth, death, marriages and
// notes.
constexpr ErrorCode kErrNgsAlloc = 406;

// Labels of a child's sentence: born, "in" before a place, died.
constexpr unsigned kNgsBorn = 16418;
constexpr unsigned kNgsIn = 16419;
constexpr unsigned kNgsDied = 16420;
// A child's marriage sentence (kinds 2 and 7, other unions) and the spouse's birth and death
// that replaces its full stop.
constexpr unsigned kNgsMarried = 16405;
// Each of the two marriage bases heads a run of four phrases, 16405 to 16408 and 16409 to 16412,
// indexed by which facts are known.
constexpr unsigned kNgsUnion = 16409;
constexpr unsigned kNgsSpouseBase = 16546;

}  // namespace

NgsReport::NgsReport(ViewState* v) : SentenceReport(v) {
  ListDescendants(ViewRoot(v), ViewGenerations(v));
}

// With no view to ask, the caller supplies the records, the styles, the first person and the
// generation count.
NgsReport::NgsReport(FamilyFile* records, StyleSet props, std::uint32_t from,
                     std::uint16_t generations)
    : SentenceReport(nullptr, records, props) {
  ListDescendants(from, generations);
}

std::uint32_t NgsReport::Checkpoint() {
  SentenceReport::Checkpoint();
  // The token is the running count itself; the base's answer is not used.
  return running;
}

void NgsReport::Restore(std::uint32_t token) {
  SentenceReport::Restore(token);
  running = token;
}

void NgsReport::BeginOutput() {
  SentenceReport::BeginOutput();
  // Number 1 is the root's, and ChildReference counts up before writing, so the first child line
  // is 2. Without the reset a second build would continue the old numbers.
  running = 1;
}

std::uint32_t NgsReport::ChildReference(char* out, std::uint32_t child, std::uint32_t generation,
                                        bool* isEntry) {
  ++running;
  // Only the next generation is searched, so a child whose entry lies in another generation gets
  // no "+" here.
  const std::int32_t entry =
      generationList != nullptr ? generationList->IndexInGeneration(child, generation + 1) : -1;
  *isEntry = entry >= 0;
  std::uint32_t n = 0;
  // If only the last of the root's three children has an entry, the list gave it 2, but its line
  // is the third, numbered 4, and the entry becomes 4.
  if (entry >= 0) {
    // The child's paragraph, written later, carries the number of this line.
    generationList->SetNumberAt(std::uint32_t(entry), running);
    n += NumberRef(out, generation + 1, std::uint32_t(entry));
    n += GenRpt_PutString(this, out + n, "+");
    n += GenRpt_PutPhrase(this, out + n, 16512);
  }
  return n + GenRpt_PutString(this, out + n, GenRpt_Phrase(16352) + std::to_string(running));
}

std::uint32_t NgsReport::ChildListFormat(char* out, std::int32_t u) {
  // One scaled position serves both numbers of the first phrase and the last 16366 phrase, so they
  // stay equal at any scale.
  const std::uint16_t c = ScaledTwips(u, 1500);
  return GenRpt_PutString(this, out,
                          GenRpt_PhraseOf(16373, c, c) +
                              GenRpt_PhraseOf(16366, ScaledTwips(u, 360)) + GenRpt_Phrase(16367) +
                              GenRpt_PhraseOf(16366, ScaledTwips(u, 1320)) +
                              GenRpt_PhraseOf(16366, c));
}

std::uint32_t NgsReport::ChildTextFormat(char* out, std::int32_t u) {
  // Uses the same 1500 as ChildListFormat; change the two together.
  return GenRpt_PutString(this, out, GenRpt_PhraseOf(16381, ScaledTwips(u, 1500)));
}

void NgsReport::WrapText(std::string* text) { *text = GenRpt_PhraseOfText(16359, *text); }

std::uint32_t NgsReport::HeadLeadIn(char* out) { return GenRpt_PutPhrase(this, out, 16352); }

std::uint32_t NgsReport::ChildMarriageSentence(char* out, std::uint32_t child,
                                               std::uint32_t marriage, std::uint32_t spouse,
                                               std::uint32_t i, std::uint32_t n) {
  const std::string subject = PronounText(child);
  std::string who;
  // The marriage is numbered only when the child has more than one.
  if (n > 1) MarriageNumber(&who, int(i));
  who += NamePiece(spouse, 0, 0, false);
  const std::string date = MrgFactText(marriage, MRG_DATE_0, 0);
  const std::string place = MrgFactText(marriage, MRG_LINE_0, 0);
  // A date adds 1 and a place adds 2: both known give 3, so a marriage of kind 2 uses phrase
  // 16408, and with neither known 16405.
  const unsigned pattern = (date.empty() ? 0 : 1) + (place.empty() ? 0 : 2);
  const std::string spouseNotes = IndSourcesText(IND_NAME, spouse);
  const std::string marriageNotes = MrgSourcesText(MRG_DATE_0, marriage);
  const int kind = Mrg_GetKind(file, marriage, MRG_KIND);
  const unsigned id = (kind == 2 || kind == 7 ? kNgsMarried : kNgsUnion) + pattern;
  // subject, spouse, date, place, marriage sources, spouse sources
  return GenRpt_PutString(this, out,
                          osprintf_string(GenRpt_Phrase(id).c_str(), subject, who, date, place,
                                          marriageNotes, spouseNotes));
}

std::uint32_t NgsReport::VitalSentence(char* out, std::uint32_t child, std::uint32_t parent,
                                       bool hasOwnEntry, bool isLast) {
  if (file == nullptr || child == 0) return 0;
  // This state is carried through all the joins. Birth date, birth place, death date and death
  // place pass bits 1, 2, 4 and 8, and each place also passes the bit of its date.
  std::uint32_t state = 0;
  std::uint32_t n = JoinPhrase(out, IndFactText(child, IND_DATE_0, 0), kNgsBorn, 0, &state, 0, 1);
  n += JoinPhrase(out + n, IndFactText(child, IND_LINE_0, 0), kNgsBorn, kNgsIn, &state, 1, 2);
  // Sources are written here only for a child without an entry of its own.
  if (!hasOwnEntry) n += IndSources(out + n, IND_DATE_0, child);
  n += JoinPhrase(out + n, IndFactText(child, IND_DATE_1, 0), kNgsDied, 0, &state, 0, 4);
  n += JoinPhrase(out + n, IndFactText(child, IND_LINE_1, 0), kNgsDied, kNgsIn, &state, 4, 8);
  if (!hasOwnEntry) n += IndSources(out + n, IND_DATE_1, child);
  if (const unsigned relation = ParentRelation(child, parent); relation != 0) {
    n += JoinPhrase(out + n, "", relation, 0, &state, 0, kJoinAlways);
  }
  n += GenRpt_PutString(this, out + n, ".");
  // A child with its own entry ends here, without marriages, notes or facts.
  if (hasOwnEntry) return n;
  const std::uint32_t count = Ind_GetMarriageCount(file, child);
  for (std::uint32_t i = 1; i <= count; ++i) {
    const std::uint32_t marriage = Ind_GetMarriage(file, child, i);
    const std::uint32_t spouse = Mrg_GetSpouseOf(file, child, marriage);
    // A skipped marriage still counts: with the second of three lacking a spouse, the others are
    // told as numbers 1 and 3.
    if (spouse == 0) continue;
    const std::uint32_t told = ChildMarriageSentence(out + n, child, marriage, spouse, i, count);
    n += told;
    // The spouse's birth and death take the place of the marriage sentence's full stop.
    if (told != 0 && out[n - 1] == '.') {
      // The stop's reserved byte is given back along with the step in n, so the space left keeps
      // matching the text written.
      TakeBack(1, openGroups);
      --n;
    }
    n += SpouseSentence(out + n, spouse, kNgsSpouseBase);
  }
  const std::uint32_t notes = NotesAndFacts(out + n, 0, child, true);
  n += notes;
  // The separator follows only when notes were written and another child comes after.
  if (notes != 0 && !isLast) n += GenRpt_PutPhrase(this, out + n, 16322);
  return n;
}

NgsReport* NgsReport_New(ViewState* view) {
  NgsReport* report = new (std::nothrow) NgsReport(view);
  // The nothrow form answers null when memory runs out, which becomes error 406. The caller owns
  // the report and releases it with NgsReport_Free.
  if (report == nullptr) ErrorLongJmp(kErrNgsAlloc);
  return report;
}

// A null report is allowed, since delete ignores it.
void NgsReport_Free(NgsReport* report) { delete report; }
