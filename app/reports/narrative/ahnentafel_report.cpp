// The Ahnentafel report's own operations: the couple paragraph with its parents and marriage
// sentences, the couple's notes and facts, the children of a couple in ancestor mode, the child
// line's cross-reference and details, the indents, and the numbers.
#include "app/reports/narrative/ahnentafel_report.h"

#include <algorithm>
#include <new>

#include "app/records/family_links.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/store/field_table.h"
#include "app/views/window/view_state.h"
#include "wrapper/error.h"
#include "wrapper/osprintf.h"

namespace {

constexpr ErrorCode kErrAhnentafelAlloc = 406;

// The parents sentence: its base plus 1 with a father, plus 2 with a mother; %s1 the child's
// pronoun or name, %s2 the relation word, %s3 the father, %s4 the mother.
constexpr unsigned kAhnParentsBase = 16401;
// A marriage of a couple: married (kinds 2 and 7) or another union, plus 1 with a date, plus 2
// with a place; %s1 subject, %s2 partner, %s3 date, %s4 place, %s5 the date's sources, %s6 the
// partner's name sources.
constexpr unsigned kAhnMarriedBase = 16405;
constexpr unsigned kAhnUnionBase = 16409;
// The spouse's own birth and death after a marriage of the primary individual, and after a
// marriage in a child line.
constexpr unsigned kAhnSpouseOfPrimary = 16323;
constexpr unsigned kAhnSpouseOfChild = 16546;
// The clauses of a child's details.
constexpr unsigned kAhnBorn = 16418;
constexpr unsigned kAhnIn = 16419;
constexpr unsigned kAhnDied = 16420;
constexpr unsigned kAhnMarried = 16421;
constexpr unsigned kAhnUnion = 16444;
// A cross-reference: its opener (generation, identifier) and closer.
constexpr unsigned kAhnRefOpen = 16506;
constexpr unsigned kAhnRefClose = 16512;
constexpr unsigned kAhnAnchor = 16507;
// The paragraph formats of a child line and of the notes below one.
constexpr unsigned kAhnIndents = 16373;
constexpr unsigned kAhnTabStop = 16366;
constexpr unsigned kAhnRightTab = 16367;
constexpr unsigned kAhnLeftIndent = 16381;
constexpr unsigned kAhnBold = 16359;

bool ahn_married_kind(int kind) { return kind == 2 || kind == 7; }

// A wife is written inside her husband's entry.
bool ahn_is_wife(std::uint32_t entry) { return entry != 0 && entry % 2 == 0; }

}  // namespace

std::uint16_t AhnentafelReport::GenerationsOf(std::uint32_t setting) {
  if (setting == 0 || setting > kAhnentafelMaxGenerations) return kAhnentafelMaxGenerations;
  return std::uint16_t(setting);
}

AhnentafelReport::AhnentafelReport(ViewState* v) : SentenceReport(v) {
  root = ViewRoot(v);
  if (file != nullptr && root != 0) {
    generationList =
        new AncGenerationList(file, root, GenerationsOf(Setting(kStyleKeyGenerations)));
  }
}

AhnentafelReport::AhnentafelReport(FamilyFile* records, StyleSet props, std::uint32_t from,
                                   std::uint32_t generations)
    : SentenceReport(nullptr, records, props) {
  root = from;
  if (file != nullptr && root != 0)
    generationList = new AncGenerationList(file, root, GenerationsOf(generations));
}

std::uint32_t AhnentafelReport::Live(std::uint32_t individual) {
  return individual != 0 && file != nullptr && Ind_IsLive(file, individual) ? individual : 0;
}

std::string AhnentafelReport::NumberOf(std::uint32_t entry) {
  if (generationList == nullptr || entry >= generationList->Count()) return "";
  return Ahnen_Text(generationList->AhnenAt(entry));
}

std::uint32_t AhnentafelReport::PersonNumber(char* out, std::uint32_t step, bool withPeriod) {
  std::string text = NumberOf(step);
  if (withPeriod) text += ".";
  return GenRpt_PutString(this, out, text);
}

std::uint32_t AhnentafelReport::NumberMark(char* out, std::uint32_t, std::uint32_t step) {
  return GenRpt_PutString(this, out, GenRpt_PhraseOf(kAhnAnchor, 0, step));
}

void AhnentafelReport::WrapText(std::string* text) { *text = GenRpt_PhraseOfText(kAhnBold, *text); }

std::uint32_t AhnentafelReport::MarriageWith(std::uint32_t person, std::uint32_t partner) {
  if (person == 0 || partner == 0) return 0;
  const std::uint32_t count = Ind_GetMarriageCount(file, person);
  for (std::uint32_t i = 1; i <= count; ++i) {
    const std::uint32_t m = Ind_GetMarriage(file, person, i);
    if (Mrg_GetSpouseOf(file, person, m) == partner) return m;
  }
  return 0;
}

// ---- The couple paragraph ----

std::uint32_t AhnentafelReport::PersonParagraph(char* out, std::uint32_t a, std::uint32_t p,
                                                std::uint32_t) {
  if (file == nullptr || ahn_is_wife(a)) return 0;
  const std::uint32_t groups = openGroups;
  std::uint32_t n = GenRpt_PutPhraseLine(this, out);
  n += GenRpt_PutPhrase(this, out + n, 16322);
  n += ParaStyle(kTextPerson, out + n);
  const std::uint32_t opened = n;
  const std::uint32_t told = PersonBlock(out + n, a, Live(p), true);
  n += told;
  if (a != 0) {
    const std::uint32_t before = n;
    if (told != 0) n += GenRpt_PutPhraseLine(this, out + n);
    const std::uint32_t wife = PersonBlock(out + n, a + 1, Live(PersonAt(a + 1)), false);
    if (wife == 0) {
      TakeBack(n - before, openGroups);
      n = before;
    }
    n += wife;
  }
  if (n == opened) {
    // An entry of two empty slots leaves nothing behind.
    TakeBack(n, groups);
    return 0;
  }
  n += CloseGroup(out + n);
  return n + GenRpt_PutNewline(this, out + n);
}

std::uint32_t AhnentafelReport::PersonBlock(char* out, std::uint32_t a, std::uint32_t p,
                                            bool withMarriages) {
  if (p == 0) return 0;
  std::uint32_t n = GenRpt_PutPhrase(this, out, 16352);
  // The short head: the number in bold, the anchor, the name in bold, birth and death.
  n += HeadSentence(out + n, a, p, 0, false);
  if (const std::uint32_t family = Ind_GetPreferredParents(file, p); family != 0)
    n += ParentsSentence(out + n, p, family, true);
  if (!withMarriages) return n;
  if (a != 0) {
    const std::uint32_t wife = Live(PersonAt(a + 1));
    if (const std::uint32_t m = MarriageWith(p, wife); m != 0)
      n += CoupleMarriageSentence(out + n, p, m, wife, a, 0);
    return n;
  }
  // The primary individual: every marriage, each partner's birth and death and parents.
  const std::uint32_t count = Ind_GetMarriageCount(file, p);
  for (std::uint32_t i = 1; i <= count; ++i) {
    const std::uint32_t m = Ind_GetMarriage(file, p, i);
    const std::uint32_t partner = Live(Mrg_GetSpouseOf(file, p, m));
    if (partner == 0) continue;
    n += CoupleMarriageSentence(out + n, p, m, partner, 0, int(i));
    n += GenRpt_PutString(this, out + n, "  ");
    const std::uint32_t spouse = SpouseSentence(out + n, partner, kAhnSpouseOfPrimary);
    if (spouse < 2) {
      // Nothing told of the partner but a full stop: the blanks and the stop go.
      TakeBack(2 + spouse, openGroups);
      n -= 2;
    } else {
      n += spouse;
    }
    if (const std::uint32_t family = Ind_GetPreferredParents(file, partner); family != 0)
      n += ParentsSentence(out + n, partner, family, false);
  }
  return n;
}

std::string AhnentafelReport::ParentText(std::uint32_t parent, bool numbered) {
  parent = Live(parent);
  if (parent == 0) return "";
  const std::string name = NamePiece(parent, 0, 0, false);
  const std::int32_t entry = numbered ? generationList->IndexOf(parent) : -1;
  if (entry < 0) return name;
  return GenRpt_PhraseOfText(kAhnBold, NumberOf(std::uint32_t(entry)) + ". " + name);
}

std::uint32_t AhnentafelReport::ParentsSentence(char* out, std::uint32_t child,
                                                std::uint32_t family, bool numbered) {
  const std::string father = ParentText(Mrg_GetHusband(file, family), numbered);
  const std::string mother = ParentText(Mrg_GetWife(file, family), numbered);
  if (father.empty() && mother.empty()) return 0;
  const unsigned id = kAhnParentsBase + (father.empty() ? 0 : 1) + (mother.empty() ? 0 : 2);
  return GenRpt_PutString(this, out,
                          osprintf_string(GenRpt_Phrase(id).c_str(), PronounText(child),
                                          ChildWordText(child), father, mother));
}

std::uint32_t AhnentafelReport::CoupleMarriageSentence(char* out, std::uint32_t p, std::uint32_t m,
                                                       std::uint32_t s, std::uint32_t a,
                                                       int ordinal) {
  std::string partner;
  std::string partnerSources;
  if (a != 0) {
    partner = GenRpt_PhraseOfText(kAhnBold, NumberOf(a + 1) + ". " + NamePiece(s, 0, 0, false));
  } else {
    if (ordinal != 0) MarriageNumber(&partner, ordinal);
    partner += NamePiece(s, 0, 0, false);
    WrapText(&partner);
    partnerSources = IndSourcesText(IND_NAME, s);
  }
  const std::string date = MrgFactText(m, MRG_DATE_0, 0);
  const std::string place = MrgFactText(m, MRG_LINE_0, 0);
  const unsigned d = (date.empty() ? 0 : 1) + (place.empty() ? 0 : 2);
  const unsigned base =
      ahn_married_kind(Mrg_GetKind(file, m, MRG_KIND)) ? kAhnMarriedBase : kAhnUnionBase;
  // subject, partner, date, place, marriage sources, partner's name sources
  return GenRpt_PutString(
      this, out,
      osprintf_string(GenRpt_Phrase(base + d).c_str(), PronounText(p), partner, date, place,
                      MrgSourcesText(MRG_DATE_0, m), partnerSources));
}

// ---- Notes and facts ----

std::uint32_t AhnentafelReport::NotesAndFacts(char* out, std::uint32_t a, std::uint32_t p,
                                              bool asChild) {
  if (file == nullptr || (!asChild && ahn_is_wife(a))) return 0;
  const bool personNotes = Setting(kStyleKeyPersonNotes) != 0;
  const bool personFacts = Setting(kStyleKeyPersonFacts) != 0;
  const bool marriageNotes = Setting(kStyleKeyMarriageNotes) != 0;
  const bool marriageFacts = Setting(kStyleKeyMarriageFacts) != 0;
  if (!personNotes && !personFacts && !marriageNotes && !marriageFacts) return 0;
  const int kind = asChild ? kTextIndentedNotes : kTextNotes;
  std::u16string note;
  p = Live(p);
  // With the husband's slot empty the wife's own notes and facts are told as hers; the
  // marriage's stay out, as there is no marriage to speak of.
  const bool wifeAlone = p == 0 && !asChild && a != 0;
  const std::uint32_t person = wifeAlone ? Live(PersonAt(a + 1)) : p;
  std::uint32_t n = 0;
  if (person != 0 && personNotes) n += NoteSection(out + n, person, 0, kind, &note);
  if (person != 0 && personFacts) n += FactSection(out + n, person, 0, kind);
  if (p == 0) return n;
  std::uint32_t m = 0, partner = 0;
  if (asChild || a == 0) {
    m = Ind_GetPreferredMarriage(file, p);
    partner = m != 0 ? Live(Mrg_GetSpouseOf(file, p, m)) : 0;
  } else {
    partner = Live(PersonAt(a + 1));
    m = MarriageWith(p, partner);
  }
  if (m == 0) return n;
  if (partner != 0) {
    if (personNotes) n += NoteSection(out + n, partner, 0, kTextIndentedNotes, &note);
    if (personFacts) n += FactSection(out + n, partner, 0, kind);
  }
  if (marriageNotes) n += NoteSection(out + n, p, m, kind, &note);
  if (marriageFacts) n += FactSection(out + n, p, m, kind);
  return n;
}

// ---- Children ----

std::uint32_t AhnentafelReport::ChildrenList(char* out, std::uint32_t a, std::uint32_t p,
                                             std::uint32_t generation, bool) {
  if (file == nullptr || ahn_is_wife(a)) return 0;
  std::uint32_t parent = Live(p);
  if (parent == 0 && a != 0) parent = Live(PersonAt(a + 1));
  if (parent == 0) return 0;
  return Children(out, parent, generation, false, true, false);
}

std::uint32_t AhnentafelReport::ChildReference(char* out, std::uint32_t child,
                                               std::uint32_t generation, bool* isEntry) {
  std::uint32_t n = GenRpt_PutPhrase(this, out, 16352);
  if (generation <= 1 || generationList == nullptr) return n;
  const std::int32_t entry = generationList->IndexInGeneration(child, generation - 1);
  if (entry < 0) return n;
  *isEntry = true;
  n += GenRpt_PutString(this, out + n, GenRpt_PhraseOf(kAhnRefOpen, 0, entry));
  n += PersonNumber(out + n, std::uint32_t(entry), false);
  return n + GenRpt_PutPhrase(this, out + n, kAhnRefClose);
}

std::uint32_t AhnentafelReport::VitalSentence(char* out, std::uint32_t q, std::uint32_t parent,
                                              bool e, bool) {
  if (file == nullptr || q == 0) return 0;
  std::uint32_t state = 0;
  std::uint32_t n = JoinPhrase(out, IndFactText(q, IND_DATE_0, 0), kAhnBorn, 0, &state, 0, 1);
  n += JoinPhrase(out + n, IndFactText(q, IND_LINE_0, 0), kAhnBorn, kAhnIn, &state, 1, 2);
  if (!e) n += IndSources(out + n, IND_DATE_0, q);
  n += JoinPhrase(out + n, IndFactText(q, IND_DATE_1, 0), kAhnDied, 0, &state, 0, 4);
  n += JoinPhrase(out + n, IndFactText(q, IND_LINE_1, 0), kAhnDied, kAhnIn, &state, 4, 8);
  if (!e) n += IndSources(out + n, IND_DATE_1, q);
  if (const unsigned relation = ParentRelation(q, parent); relation != 0)
    n += JoinPhrase(out + n, "", relation, 0, &state, 0, kJoinAlways);
  // Whether the text ends with a full stop of its own (a spouse's sentence ends with one); a
  // name ends in a control word's blank, which says nothing about the sentence.
  bool stopped = false;
  const std::uint32_t count = Ind_GetMarriageCount(file, q);
  for (std::uint32_t i = 1; i <= count; ++i) {
    const std::uint32_t m = Ind_GetMarriage(file, q, i);
    const std::uint32_t s = Live(Mrg_GetSpouseOf(file, q, m));
    if (s == 0) continue;
    if (stopped && out[n - 1] == '.') {
      // The last spouse's sentence ends here: its full stop gives way to this clause's "; ".
      TakeBack(1, openGroups);
      --n;
    }
    stopped = false;
    std::string who;
    if (count > 1) MarriageNumber(&who, int(i));
    who += NamePiece(s, 0, 0, false);
    const unsigned label =
        ahn_married_kind(Mrg_GetKind(file, m, MRG_KIND)) ? kAhnMarried : kAhnUnion;
    // Each marriage is a clause of its own: its partner and date bits start clear, and the
    // clause is not the sentence's first.
    state = (state & ~std::uint32_t(16 | 32 | 64)) | 128;
    n += JoinPhrase(out + n, who, label, 0, &state, 0, 16);
    n += JoinPhrase(out + n, MrgFactText(m, MRG_DATE_0, 0), kAhnMarried, 0, &state, 16, 32);
    n += JoinPhrase(out + n, MrgFactText(m, MRG_LINE_0, 0), kAhnMarried, kAhnIn, &state, 48, 64);
    if (e) continue;
    n += MrgSources(out + n, MRG_DATE_0, m);
    const std::uint32_t spouse = SpouseSentence(out + n, s, kAhnSpouseOfChild);
    if (spouse == 1) {
      // A bare full stop would end the sentence before the next marriage's clause.
      TakeBack(1, openGroups);
    } else {
      n += spouse;
      stopped = true;
    }
  }
  if (!stopped) n += GenRpt_PutString(this, out + n, ".");
  if (e) return n;
  return n + NotesAndFacts(out + n, 0, q, true);
}

// ---- Formats ----

std::uint32_t AhnentafelReport::ChildListFormat(char* out, std::int32_t u) {
  const std::uint16_t c = ScaledTwips(u, 1500);
  return GenRpt_PutString(
      this, out,
      GenRpt_PhraseOf(kAhnIndents, c, c) + GenRpt_PhraseOf(kAhnTabStop, ScaledTwips(u, 360)) +
          GenRpt_Phrase(kAhnRightTab) + GenRpt_PhraseOf(kAhnTabStop, ScaledTwips(u, 1320)) +
          GenRpt_PhraseOf(kAhnTabStop, c));
}

std::uint32_t AhnentafelReport::ChildTextFormat(char* out, std::int32_t u) {
  return GenRpt_PutString(this, out, GenRpt_PhraseOf(kAhnLeftIndent, ScaledTwips(u, 1500)));
}

AhnentafelReport* AhnentafelReport_New(ViewState* view) {
  AhnentafelReport* report = new (std::nothrow) AhnentafelReport(view);
  if (report == nullptr) ErrorLongJmp(kErrAhnentafelAlloc);
  return report;
}

void AhnentafelReport_Delete(AhnentafelReport* report) { delete report; }
