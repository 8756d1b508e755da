// The person paragraph of a sentence report: the number and name, the parenthesised lineage, one
// sentence for birth and death and one for each marriage with the spouse's own birth and death.
//
// Each sentence is a template of the string library chosen as a base id plus the mask of the
// parts that exist, so a sentence never speaks of a part that is missing; the template takes its
// parts by argument number, in the order written beside each call. A fact that has sources but
// no date still sets its bit, so that its sources have a place in the sentence.
#include <string>

#include "app/records/fact_display.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/marriage.h"
#include "app/reports/narrative/sentence_report.h"
#include "app/store/field_table.h"
#include "wrapper/date_packed.h"
#include "wrapper/osprintf.h"

namespace {

// Template families: the head sentence in paragraph and short form (its spouse sentence takes
// the paragraph form's base), and the marriage sentence of a marriage (kinds 2 and 7) and of any
// other union.
constexpr unsigned kHeadParagraph = 16323;
constexpr unsigned kHeadShort = 16386;
constexpr unsigned kMarriedSentence = 16344;
constexpr unsigned kUnionSentence = 16498;

// Pronouns by sex, and the word that ties a spouse to the spouse's parents.
constexpr unsigned kPronounMale = 16339;
constexpr unsigned kPronounFemale = 16340;
constexpr unsigned kSonOf = 16341;
constexpr unsigned kDaughterOf = 16342;
constexpr unsigned kChildOf = 16343;

// The name format of a person named where a pronoun would stand.
constexpr std::int32_t kPronounNameFormat = 32;

constexpr unsigned kSexMaleCode = 1;
constexpr unsigned kSexFemaleCode = 2;

// The mark that stands for a date the sentence leaves out.
constexpr std::string_view kNoDate = "\x02";

// Birth and death of one person with the mask of what exists, the sources' corrections
// included.
struct VitalParts {
  std::string birthDate, birthPlace, birthSources, deathDate, deathPlace, deathSources;
  unsigned mask = 0;
};

VitalParts vital_parts(SentenceReport* r, std::uint32_t individual) {
  VitalParts v;
  v.birthDate = r->IndFactText(individual, IND_DATE_0, 0);
  v.birthPlace = r->IndFactText(individual, IND_LINE_0, 0);
  v.deathDate = r->IndFactText(individual, IND_DATE_1, 0);
  // The status "dead" says no more than the sentence's own "died": the death is told without
  // a date (the word would read "died dead").
  if (const PackedDate died = Ind_GetFactDateEx(r->file, individual, IND_DATE_1, 0);
      DateIsDead(died) && DateGetMonth(died) == kDateStatusDeadA) {
    v.deathDate = kNoDate;
  }
  v.deathPlace = r->IndFactText(individual, IND_LINE_1, 0);
  if (!v.birthDate.empty()) v.mask |= 1;
  if (!v.birthPlace.empty()) v.mask |= 2;
  if (!v.deathDate.empty()) v.mask |= 4;
  if (!v.deathPlace.empty()) v.mask |= 8;
  v.birthSources = r->IndSourcesText(IND_DATE_0, individual);
  v.deathSources = r->IndSourcesText(IND_DATE_1, individual);
  if (v.birthDate.empty() && !v.birthSources.empty()) v.mask |= 1;
  if (v.deathDate.empty() && !v.deathSources.empty()) v.mask |= 4;
  return v;
}

// The template filled in, the left-out date taken away with the blank before it.
std::string vital_sentence(unsigned id, const VitalParts& v, const std::string& last) {
  std::string sentence =
      osprintf_string(GenRpt_Phrase(id).c_str(), v.birthDate, v.birthPlace, v.birthSources,
                      v.deathDate, v.deathPlace, v.deathSources, last);
  for (std::size_t at; (at = sentence.find(kNoDate)) != std::string::npos;) {
    const bool blank = at > 0 && sentence[at - 1] == ' ';
    sentence.erase(at - (blank ? 1 : 0), kNoDate.size() + (blank ? 1 : 0));
  }
  return sentence;
}

bool married_kind(int kind) { return kind == 2 || kind == 7; }

}  // namespace

std::string SentenceReport::IndFactText(std::uint32_t individual, unsigned field,
                                        std::uint16_t value) {
  if (file == nullptr || individual == 0) return "";
  return GenRpt_Escaped(Ind_GetFactText(file, individual, field, value));
}

std::string SentenceReport::MrgFactText(std::uint32_t marriage, unsigned field,
                                        std::uint16_t value) {
  if (file == nullptr || marriage == 0) return "";
  return GenRpt_Escaped(Mrg_GetFactText(file, marriage, field, value));
}

std::string SentenceReport::IndNameText(std::uint32_t individual) {
  if (file == nullptr || individual == 0) return "";
  return GenRpt_Escaped(Ind_FormatName(file, individual, 0, kPronounNameFormat, 1, 0));
}

std::string SentenceReport::PronounText(std::uint32_t individual) {
  if (file == nullptr || individual == 0) return "";
  switch (Ind_GetSex(file, individual, IND_SEX)) {
    case kSexMaleCode:
      return GenRpt_Phrase(kPronounMale);
    case kSexFemaleCode:
      return GenRpt_Phrase(kPronounFemale);
    default:
      return IndNameText(individual);
  }
}

std::string SentenceReport::ChildWordText(std::uint32_t individual) {
  const unsigned sex =
      file != nullptr && individual != 0 ? Ind_GetSex(file, individual, IND_SEX) : 0;
  return GenRpt_Phrase(sex == kSexMaleCode     ? kSonOf
                       : sex == kSexFemaleCode ? kDaughterOf
                                               : kChildOf);
}

std::uint32_t SentenceReport::Pronoun(char* out, std::uint32_t individual) {
  return GenRpt_PutString(this, out, PronounText(individual));
}

std::uint32_t SentenceReport::ChildWord(char* out, std::uint32_t individual) {
  return GenRpt_PutString(this, out, ChildWordText(individual));
}

std::uint32_t SentenceReport::PersonParagraph(char* out, std::uint32_t step,
                                              std::uint32_t individual, std::uint32_t generation) {
  if (individual == 0 || file == nullptr) return 0;
  std::uint32_t n = GenRpt_PutPhraseLine(this, out);
  n += GenRpt_PutPhrase(this, out + n, 16322);
  n += ParaStyle(kTextPerson, out + n);
  n += HeadLeadIn(out + n);
  n += HeadSentence(out + n, step, individual, generation, true);
  const std::uint32_t count = Ind_GetMarriageCount(file, individual);
  for (std::uint32_t i = 1; i <= count; ++i) {
    const std::uint32_t marriage = Ind_GetMarriage(file, individual, i);
    const std::uint32_t spouse = Mrg_GetSpouseOf(file, individual, marriage);
    if (spouse == 0) continue;
    n += MarriageSentence(out + n, individual, marriage, spouse, count == 1 ? 0 : int(i));
  }
  n += CloseGroup(out + n);
  n += GenRpt_PutNewline(this, out + n);
  return n;
}

std::uint32_t SentenceReport::HeadSentence(char* out, std::uint32_t step, std::uint32_t individual,
                                           std::uint32_t generation, bool paragraphForm) {
  if (individual == 0 || file == nullptr) return 0;
  // The number is written, then taken back and written again in bold.
  const std::uint32_t k = PersonNumber(out, step, true);
  const std::string number(out, k);
  TakeBack(k, openGroups);
  std::uint32_t n = GenRpt_FormatPhrase16359(this, out, number);
  std::string name = NamePiece(individual, std::int32_t(generation), 0, false);
  WrapText(&name);
  n += NumberMark(out + n, generation, step);
  n += GenRpt_PutString(this, out + n, "  " + name);
  if (paragraphForm) n += Lineage(out + n, individual, generation);

  const VitalParts v = vital_parts(this, individual);
  const std::string nameSources = IndSourcesText(IND_NAME, individual);
  const unsigned base = paragraphForm ? kHeadParagraph : kHeadShort;
  if (nameSources.empty() && v.mask == 0) {
    // Nothing to tell beyond the name: the sentence ends with it.
    return n + GenRpt_PutString(this, out + n, ".");
  }
  // birth date, birth place, birth sources, death date, death place, death sources, name sources
  return n + GenRpt_PutString(this, out + n, vital_sentence(base + v.mask, v, nameSources));
}

std::uint32_t SentenceReport::SpouseSentence(char* out, std::uint32_t individual, unsigned base) {
  if (individual == 0 || file == nullptr) return 0;
  const VitalParts v = vital_parts(this, individual);
  // Nobody is said to have been born or to have died without a word about either.
  const std::string pronoun = v.mask != 0 ? PronounText(individual) : "";
  // birth date, birth place, birth sources, death date, death place, death sources, pronoun
  return GenRpt_PutString(this, out, vital_sentence(base + v.mask, v, pronoun));
}

std::uint32_t SentenceReport::MarriageSentence(char* out, std::uint32_t individual,
                                               std::uint32_t marriage, std::uint32_t spouse,
                                               int number) {
  if (individual == 0 || file == nullptr) return 0;
  const std::string pronoun = PronounText(individual);
  std::string spouseText;
  if (number != 0) MarriageNumber(&spouseText, number);
  spouseText += NamePiece(spouse, 0, 0, false);
  WrapText(&spouseText);
  const std::string date = MrgFactText(marriage, MRG_DATE_0, 0);
  const std::string place = MrgFactText(marriage, MRG_LINE_0, 0);
  std::string relation = ChildWordText(spouse);
  const std::uint32_t parents = spouse != 0 ? Ind_GetPreferredParents(file, spouse) : 0;
  const std::string parentsText = parents != 0 ? CouplePiece(parents, 0) : "";
  if (parentsText.empty()) relation.clear();
  unsigned mask = 0;
  if (!date.empty()) mask |= 1;
  if (!place.empty()) mask |= 2;
  if (!parentsText.empty()) mask |= 4;
  const std::string spouseSources = IndSourcesText(IND_NAME, spouse);
  const std::string marriageSources = MrgSourcesText(MRG_DATE_0, marriage);
  const unsigned base =
      married_kind(Mrg_GetKind(file, marriage, MRG_KIND)) ? kMarriedSentence : kUnionSentence;
  // pronoun, spouse, date, place, marriage sources, relation word, parents, spouse's sources
  std::uint32_t n = GenRpt_PutString(
      this, out,
      osprintf_string(GenRpt_Phrase(base + mask).c_str(), pronoun, spouseText, date, place,
                      marriageSources, relation, parentsText, spouseSources));
  n += GenRpt_PutString(this, out + n, "  ");
  const std::uint32_t told = SpouseSentence(out + n, spouse, kHeadParagraph);
  // A sentence of nothing but its full stop is no sentence, and the blanks before it go too:
  // the next sentence brings its own.
  if (told == 1) {
    TakeBack(3, openGroups);
    return n - 2;
  }
  return n + told;
}
