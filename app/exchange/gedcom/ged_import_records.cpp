// The record parsers of the import's third pass: individuals, families with their links, NOTE
// records and master sources. The records themselves were made between the first and second
// pass (the cross-reference table); each parser starts on its record's level-0 line and returns
// with the next line at that level (or the end) current.
#include <cctype>
#include <cstring>
#include <string>

#include "app/exchange/gedcom/ged_import_internal.h"
#include "app/names/master_source.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_links.h"
#include "app/records/keywords.h"
#include "app/records/marriage.h"
#include "app/store/field_table.h"
#include "app/store/wide_string.h"
#include "wrapper/label_table.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kMaxLinks = 99;
constexpr int kTitleChars = 25;
constexpr unsigned kStringSexUnknownAsRead = 11796;
constexpr unsigned kStringSexUnknown = 11793;
constexpr unsigned kLabelYes = 523;
constexpr unsigned kLabelNo = 524;
constexpr int kSourceWork = 2000;

FamilyFile* FileOf(GedContext* context) { return context->file; }

// The record's id in the table, or 0 with its problem reported (the record is then skipped).
std::uint32_t RecordOf(GedContext* context, std::uint32_t (*lookup)(GedContext*, const char*)) {
  GedImport& g = GedImp(context);
  if (g.xref == nullptr || *g.xref == '\0') {
    GedImp_ProblemSkip(context, kGedProbNoXref);
    return 0;
  }
  const std::uint32_t record = lookup(context, g.xref);
  if (record == 0) GedImp_ProblemSkip(context, kGedProbUndefinedXref);
  return record;
}

bool IsPointer(const char* value) { return value[0] == '@' && value[1] != '@'; }

std::u16string Wide(const std::string& text) {
  std::u16string wide(text.size() + 1, u'\0');
  WStr_FromNarrow(text.c_str(), wide.data());
  wide.resize(text.size());
  return wide;
}

// The value of the current line with its continuation, at most capacity characters.
std::u16string ReadText(GedContext* context, int capacity) {
  std::vector<char16_t> buffer(std::size_t(capacity) + 1, u'\0');
  GedLine_ReadText(context, buffer.data(), capacity);
  return buffer.data();
}

void AppendCut(std::u16string* to, const std::u16string& text, std::size_t capacity) {
  if (to->size() >= capacity) return;
  to->append(text.substr(0, capacity - to->size()));
  // A text cut after a blank does not end with it: a GEDCOM line keeps no blank at its end, so
  // it would not come back from an export.
  while (!to->empty() && to->back() == u' ') to->pop_back();
}

}  // namespace

// ---- Individuals.

bool GedImp_SetSex(GedContext* context, std::uint32_t individual, int sex) {
  FamilyFile* file = FileOf(context);
  const int now = int(Ind_GetSex(file, individual, IND_SEX));
  if (now != 0 && now != sex) {
    GedImp_Problem(context, kGedProbSexConflict);
    return false;
  }
  if (now != sex) Ind_SetSex(file, individual, IND_SEX, unsigned(sex));
  return true;
}

void GedImp_ChildRelation(GedContext* context, std::uint32_t individual, std::uint32_t marriage,
                          GedTagId tag) {
  GedImport& g = GedImp(context);
  FamilyFile* file = FileOf(context);
  if (tag == kGedAdop || tag == kGedOwnFost) {
    const unsigned code = tag == kGedAdop ? 2 : 3;
    const std::uint32_t position = marriage != 0
                                       ? Ind_FindParents(file, marriage, individual)
                                       : (Ind_GetParentsCount(file, individual) > 0 ? 1 : 0);
    if (position == 0) return;
    Ind_SetParentage(file, individual, IND_PARENTAGES_1, position, code);
    Ind_SetParentage(file, individual, IND_PARENTAGES_2, position, code);
    return;
  }
  int value = 0;
  if (!FldValue_ParentageParse(g.value, &value)) return;
  const std::uint32_t position = marriage != 0 ? Ind_FindParents(file, marriage, individual) : 0;
  if (position == 0) return;
  const bool father = tag == kGedOwnFrel;
  Ind_SetParentage(file, individual, father ? IND_PARENTAGES_1 : IND_PARENTAGES_2, position,
                   unsigned(value));
  Ind_CopyParentRelation(file, individual, position, father ? 1 : 0);
}

namespace {

// The lines of an individual's record, or those below a family's child line, which speak of
// the child in that family (marriage is then the family).
struct IndividualReading {
  GedContext* context;
  std::uint32_t individual;
  std::uint32_t marriage;
};

void IndName(IndividualReading& r, GedTagId /*tag*/) {
  GedImp_BeginTagFact(r.context, r.individual, kGedName);
  GedImp_Name(r.context, r.individual, 1);
}

void IndSex(IndividualReading& r, GedTagId /*tag*/) {
  GedContext* context = r.context;
  std::string value = GedImp(context).value;
  if (value.empty() || value == GedImp_Text(context, kStringSexUnknownAsRead)) {
    value = GedImp_Text(context, kStringSexUnknown);
  }
  int sex = 0;
  if (FldValue_GedcomSexParse(value.c_str(), &sex)) {
    GedImp_SetSex(context, r.individual, sex);
  } else {
    GedImp_Problem(context, kGedProbBadSex);
  }
  GedLine_SkipSubtree(context);
}

void IndSexMark(IndividualReading& r, GedTagId tag) {
  GedImp_SetSex(r.context, r.individual, tag == kGedOwnMark ? 1 : 2);
  GedLine_SkipSubtree(r.context);
}

void IndChildLink(IndividualReading& r, GedTagId /*tag*/) {
  GedImp_Link(r.context, r.individual, 0);
  GedLine_SkipSubtree(r.context);
}

void IndAdoption(IndividualReading& r, GedTagId tag) {
  GedImp_ChildRelation(r.context, r.individual, r.marriage, tag);
  GedImp_Fact(r.context, r.individual, 0);
}

void IndParentRelation(IndividualReading& r, GedTagId tag) {
  GedImp_ChildRelation(r.context, r.individual, r.marriage, tag);
  GedLine_SkipSubtree(r.context);
}

void IndTitle(IndividualReading& r, GedTagId /*tag*/) {
  GedImp_TextField(r.context, r.individual, 0, IND_TITLE, kTitleChars, 1, 1, 1);
}

void IndCitation(IndividualReading& r, GedTagId /*tag*/) {
  GedCitation citation;
  GedImp_Citation(r.context, &citation);
  GedImp_AttachCitation(r.context, r.individual, 0, IND_NAME, 0, citation);
}

void IndPicture(IndividualReading& r, GedTagId /*tag*/) {
  GedImp_Picture(r.context, r.individual, 0);
}

void IndAssociation(IndividualReading& r, GedTagId /*tag*/) {
  GedImp_Association(r.context, r.individual);
}

void IndFact(IndividualReading& r, GedTagId /*tag*/) { GedImp_Fact(r.context, r.individual, 0); }

// INDIVIDUAL_RECORD := n @<XREF:INDI>@ INDI
constexpr GedRule<IndividualReading> kIndividualRules[] = {
    {0, GedRead_Skip},          // a tag outside the vocabulary (logged when it was read)
    {kGedName, IndName},        // +1 <<PERSONAL_NAME_STRUCTURE>> {0:M}
    {kGedSex, IndSex},          // +1 SEX <SEX_VALUE> {0:1}
    {kGedOwnGrup, IndSexMark},  // +1 _GRUP: the record is a woman's
    {kGedOwnMark, IndSexMark},  // +1 _MARK: the record is a man's
    {kGedFamc, IndChildLink},   // +1 <<CHILD_TO_FAMILY_LINK>> {0:M}
    {kGedFams, GedRead_Skip},   // +1 <<SPOUSE_TO_FAMILY_LINK>> {0:M} (the family links its spouses)
    {kGedOwnPart, GedRead_Skip},  // +1 _PART @<XREF:FAM>@ (so do the family's own lines)
    {kGedOwnWitn, GedRead_Skip},  // +1 _WITN @<XREF:FAM>@
    {kGedOwnAssc, GedRead_Skip},  // +1 _ASSC @<XREF:FAM>@
    {kGedAdop, IndAdoption},      // +1 ADOP [Y|<NULL>] {0:M}, a fact too; below CHIL: adopted here
    {kGedOwnFost, IndAdoption},   // +1 _FOST (below CHIL): the family's foster child, a fact too
    {kGedOwnMrel, IndParentRelation},  // +1 _MREL <relation to the mother> (below CHIL)
    {kGedOwnFrel, IndParentRelation},  // +1 _FREL <relation to the father> (below CHIL)
    {kGedTitl, IndTitle},              // +1 TITL <NOBILITY_TYPE_TITLE> {0:M}
    {kGedSour, IndCitation},           // +1 <<SOURCE_CITATION>> {0:M}, cited for the name
    {kGedObje, IndPicture},            // +1 <<MULTIMEDIA_LINK>> {0:M}
    {kGedAsso, IndAssociation},        // +1 <<ASSOCIATION_STRUCTURE>> {0:M}
};
// Any other line is a fact: +1 <<INDIVIDUAL_EVENT_STRUCTURE>>, <<INDIVIDUAL_ATTRIBUTE_STRUCTURE>>,
// <<LDS_INDIVIDUAL_ORDINANCE>>, <<NOTE_STRUCTURE>>, ALIA, REFN, RFN, AFN and our own tags, each
// as the tag tables and the user's mapping take it.
constexpr GedGrammar kIndividualGrammar(kIndividualRules, IndFact);

}  // namespace

void GedImp_Individual(GedContext* context, std::uint32_t marriage) {
  const std::uint32_t ind = RecordOf(context, GedXref_Individual);
  if (ind == 0) return;
  IndividualReading reading{context, ind, marriage};
  GedImp_ReadChildren(context, kIndividualGrammar, reading);
  Fact_SortIndFacts(FileOf(context), ind);
}

// ---- Families and links.

void GedImp_LinkSpouse(GedContext* context, std::uint32_t individual, std::uint32_t marriage,
                       GedTagId tag) {
  FamilyFile* file = FileOf(context);
  const std::uint32_t husband = Mrg_GetHusband(file, marriage);
  const std::uint32_t wife = Mrg_GetWife(file, marriage);
  if (husband == individual || wife == individual) return;
  if (husband != 0 && wife != 0) {
    GedImp_Problem(context, kGedProbTwoSpouses);
    return;
  }
  if (Ind_GetMarriageCount(file, individual) >= std::uint32_t(kMaxLinks)) {
    GedImp_Problem(context, kGedProbMarriages99);
    return;
  }
  bool as_husband = tag == kGedHusb;
  if (as_husband && husband != 0) as_husband = false;
  if (!as_husband && wife != 0) as_husband = true;
  Fam_AttachSpouse(file, individual, marriage, as_husband ? 1 : 0, 1);
  if (tag == kGedFams) Mrg_FixSpouseOrder(file, marriage);
}

void GedImp_Link(GedContext* context, std::uint32_t individual, std::uint32_t marriage) {
  GedImport& g = GedImp(context);
  FamilyFile* file = FileOf(context);
  const GedTagId tag = g.tag;
  const std::string pointer = GedLine_PointerOf(g.value);
  const char* id = pointer.c_str();
  if (pointer.empty()) {
    GedImp_Problem(context, kGedProbNoXref);
    return;
  }
  const bool names_individual = tag == kGedChil || tag == kGedHusb || tag == kGedWife ||
                                tag == kGedOwnChld || tag == kGedOwnStep || tag == kGedOwnPart ||
                                tag == kGedOwnWitn;
  if (names_individual) {
    individual = GedXref_Individual(context, id);
  } else {
    marriage = GedXref_Family(context, id);
  }
  if (individual == 0 || marriage == 0) {
    GedImp_Problem(context, kGedProbUndefinedXref);
    return;
  }
  if (tag == kGedOwnPart || tag == kGedOwnWitn) return;
  if (tag == kGedOwnChld) GedImp_SetSex(context, individual, 2);
  if (tag == kGedOwnStep) GedImp_SetSex(context, individual, 1);
  if (tag == kGedHusb || tag == kGedWife || tag == kGedFams) {
    GedImp_LinkSpouse(context, individual, marriage, tag);
    return;
  }
  // A child link. The relations are natural unless the child has a natural father (mother)
  // elsewhere who is not this family's husband (wife).
  bool linked = false;
  std::uint32_t natural_father = 0, natural_mother = 0;
  const std::uint32_t parents = Ind_GetParentsCount(file, individual);
  for (std::uint32_t i = 1; i <= parents; ++i) {
    const ParentLink link = Ind_GetParentLink(file, individual, i);
    if (link.mrg == marriage) linked = true;
    if (link.mrg == 0) continue;
    if (ParentLink_FatherRelation(link.relation) == 1 && natural_father == 0) {
      natural_father = Mrg_GetHusband(file, link.mrg);
    }
    if (ParentLink_MotherRelation(link.relation) == 1 && natural_mother == 0) {
      natural_mother = Mrg_GetWife(file, link.mrg);
    }
  }
  if (linked) return;
  if (parents >= std::uint32_t(kMaxLinks)) {
    GedImp_Problem(context, kGedProbParents99);
    return;
  }
  if (Mrg_GetChildCount(file, marriage) >= std::uint32_t(kMaxLinks)) {
    GedImp_Problem(context, kGedProbChildren99);
    return;
  }
  const std::uint32_t husband = Mrg_GetHusband(file, marriage);
  const std::uint32_t wife = Mrg_GetWife(file, marriage);
  const int father = natural_father != 0 && natural_father != husband ? 0 : 1;
  const int mother = natural_mother != 0 && natural_mother != wife ? 0 : 1;
  Mrg_InsertChild(file, marriage, ParentLink_Make(father, mother, 0, 0), individual, 0, 0);
}

namespace {

// The family's child lines give the order of its children, also of those whose own FAMC lines
// linked them first (individuals usually come before their families in a file): the child of
// the n-th child line moves to place n, the children from there on one place down. A child
// listed again stays where its first line put it.
void PlaceChild(GedContext* context, std::uint32_t marriage, std::uint32_t child) {
  GedImport& g = GedImp(context);
  FamilyFile* file = FileOf(context);
  const std::uint32_t at = Mrg_FindChild(file, marriage, child);
  const std::uint32_t wanted = g.familyChildLines + 1;
  if (at < wanted) return;  // not linked, or placed by an earlier line
  g.familyChildLines = wanted;
  for (std::uint32_t k = at; k > wanted; --k) {
    Mrg_SetLink(file, marriage, MRG_CHILDREN, k, Mrg_GetChild(file, marriage, k - 1));
  }
  if (at != wanted) Mrg_SetLink(file, marriage, MRG_CHILDREN, wanted, child);
}

}  // namespace

void GedImp_FamilyChild(GedContext* context, std::uint32_t marriage) {
  GedImport& g = GedImp(context);
  GedImp_Link(context, 0, marriage);
  const std::string id = GedLine_PointerOf(g.value);
  const std::uint32_t child = !id.empty() ? GedXref_Individual(context, id.c_str()) : 0;
  if (child != 0) {
    PlaceChild(context, marriage, child);
    // The lines below the child line speak of the child in this family.
    g.xref = id.c_str();
    GedImp_Individual(context, marriage);
  } else {
    GedLine_SkipSubtree(context);
  }
}

bool GedImp_TakeYesNo(GedContext* /*context*/, std::string* value) {
  const auto matches = [&](const std::string& word, std::size_t tail) {
    if (tail > word.size() || tail > value->size()) return false;
    for (std::size_t i = 0; i < tail; ++i) {
      const char a = (*value)[value->size() - tail + i];
      if (std::tolower(static_cast<unsigned char>(a)) !=
          std::tolower(static_cast<unsigned char>(word[i]))) {
        return false;
      }
    }
    return true;
  };
  const std::string yes = Label(kLabelYes);
  const std::string no = Label(kLabelNo);
  for (std::size_t tail = 1; tail <= value->size(); ++tail) {
    if (matches(yes, tail)) {
      value->resize(value->size() - tail);
      return true;
    }
    if (matches(no, tail)) {
      value->resize(value->size() - tail);
      return false;
    }
  }
  return true;
}

namespace {

struct FamilyReading {
  GedContext* context;
  std::uint32_t marriage;
};

// The marriage's ending: a status, unless the line ends with a No, and a fact either way.
void FamEnding(FamilyReading& r, GedTagId tag) {
  GedContext* context = r.context;
  GedImport& g = GedImp(context);
  std::string value = g.value;
  const bool yes = GedImp_TakeYesNo(context, &value);
  if (yes) Mrg_SetStatus(FileOf(context), r.marriage, MRG_STATUS, tag == kGedAnul ? 0 : 2);
  // The value keeps what the yes or no left of it.
  GedLine_CutValue(context, value.size());
  g.denied = !yes;
  GedImp_Fact(context, 0, r.marriage);
  g.denied = false;
}

void FamChild(FamilyReading& r, GedTagId /*tag*/) { GedImp_FamilyChild(r.context, r.marriage); }

void FamSpouse(FamilyReading& r, GedTagId /*tag*/) {
  GedImp_Link(r.context, 0, r.marriage);
  GedLine_SkipSubtree(r.context);
}

void FamCitation(FamilyReading& r, GedTagId /*tag*/) {
  GedCitation citation;
  GedImp_Citation(r.context, &citation);
  GedImp_AttachCitation(r.context, 0, r.marriage, MRG_DATE_0, 0, citation);
}

void FamPicture(FamilyReading& r, GedTagId /*tag*/) { GedImp_Picture(r.context, 0, r.marriage); }

void FamKind(FamilyReading& r, GedTagId /*tag*/) {
  int value = 0;
  if (FldValue_KindParse(GedImp(r.context).value, &value)) {
    Mrg_SetKind(FileOf(r.context), r.marriage, MRG_KIND, value);
  }
  GedLine_SkipSubtree(r.context);
}

void FamStatus(FamilyReading& r, GedTagId /*tag*/) {
  int value = 0;
  if (FldValue_StatusParse(GedImp(r.context).value, &value)) {
    Mrg_SetStatus(FileOf(r.context), r.marriage, MRG_STATUS, value);
  }
  GedLine_SkipSubtree(r.context);
}

void FamFact(FamilyReading& r, GedTagId /*tag*/) { GedImp_Fact(r.context, 0, r.marriage); }

// FAM_RECORD := n @<XREF:FAM>@ FAM
constexpr GedRule<FamilyReading> kFamilyRules[] = {
    {0, GedRead_Skip},         // a tag outside the vocabulary (logged when it was read)
    {kGedAnul, FamEnding},     // +1 ANUL [Y|<NULL>] +2 <<EVENT_DETAIL>> (FAMILY_EVENT_STRUCTURE)
    {kGedDiv, FamEnding},      // +1 DIV [Y|<NULL>] +2 <<EVENT_DETAIL>> (FAMILY_EVENT_STRUCTURE)
    {kGedOwnCoha, FamEnding},  // +1 _COHA [Y|<NULL>] +2 <<EVENT_DETAIL>>
    {kGedChil, FamChild},      // +1 CHIL @<XREF:INDI>@ {0:M}
    {kGedOwnChld, FamChild},   // +1 _CHLD @<XREF:INDI>@: a child line that also says female
    {kGedOwnStep, FamChild},   // +1 _STEP @<XREF:INDI>@: a child line that also says male
    {kGedHusb, FamSpouse},     // +1 HUSB @<XREF:INDI>@ {0:1}
    {kGedWife, FamSpouse},     // +1 WIFE @<XREF:INDI>@ {0:1}
    {kGedSour, FamCitation},   // +1 <<SOURCE_CITATION>> {0:M}, cited for the marriage
    {kGedObje, FamPicture},    // +1 <<MULTIMEDIA_LINK>> {0:M}
    {kGedOwnMknd, FamKind},    // +1 _MKND <marriage kind>
    {kGedOwnMsta, FamStatus},  // +1 _MSTA <marriage status>
};
// Any other line is a fact of the marriage: +1 <<FAMILY_EVENT_STRUCTURE>>, <<LDS_SPOUSE_SEALING>>,
// <<NOTE_STRUCTURE>>, REFN and our own tags, as the tag tables and the user's mapping take it.
constexpr GedGrammar kFamilyGrammar(kFamilyRules, FamFact);

}  // namespace

void GedImp_Family(GedContext* context) {
  const std::uint32_t mrg = RecordOf(context, GedXref_Family);
  if (mrg == 0) return;
  GedImp(context).familyChildLines = 0;
  FamilyReading reading{context, mrg};
  GedImp_ReadChildren(context, kFamilyGrammar, reading);
  Fact_SortMrgFacts(FileOf(context), mrg);
}

// ---- NOTE records.

void GedImp_NoteToIndividual(GedContext* context, std::uint32_t individual) {
  GedImp_Notes(context, individual, 0);
}

void GedImp_NoteToMarriage(GedContext* context, std::uint32_t marriage) {
  GedImp_Notes(context, 0, marriage);
}

namespace {

// A master source's eight texts, read and written whole.
struct SourceTexts {
  std::u16string text[kMasterSourceTexts];

  void Load(FamilyFile* file, std::uint32_t source) {
    std::vector<std::vector<char16_t>> buffers(kMasterSourceTexts);
    char16_t* pointers[kMasterSourceTexts];
    for (int i = 0; i < kMasterSourceTexts; ++i) {
      buffers[std::size_t(i)].assign(kMasterSourceTextUnits[i] + 1, u'\0');
      pointers[i] = buffers[std::size_t(i)].data();
    }
    MasterSource_GetFields(file, source, pointers, nullptr);
    for (int i = 0; i < kMasterSourceTexts; ++i) text[i] = pointers[i];
  }
  void Store(FamilyFile* file, std::uint32_t source) {
    const char16_t* texts[kMasterSourceTexts];
    for (int i = 0; i < kMasterSourceTexts; ++i) {
      if (text[i].size() >= kMasterSourceTextUnits[i])
        text[i].resize(kMasterSourceTextUnits[i] - 1);
      texts[i] = text[i].c_str();
    }
    MasterSource_SetFields(file, source, 0, texts, 0);
  }
};

// The tag's abbreviated text, a blank and the text, appended to a 2000-character text; a tag
// without text alone (a blank at the end would not come back from an export).
void AppendTagged(std::u16string* to, GedTagId tag, const std::u16string& text) {
  const char* abbr = GedTag_AbbrText(tag);
  const std::u16string tag_text = Wide(abbr != nullptr ? abbr : "");
  if (to->size() + tag_text.size() + 1 > std::size_t(kSourceWork)) return;
  *to += tag_text;
  if (text.empty()) return;
  *to += u" ";
  AppendCut(to, text, kSourceWork);
}

// An inline NOTE of a source: the comments when empty, else the quality when empty, else more
// comments.
void PlaceSourceNote(SourceTexts* s, const std::u16string& note) {
  if (s->text[kSourceComments].empty()) {
    s->text[kSourceComments] = note;
  } else if (s->text[kSourceQuality].empty()) {
    s->text[kSourceQuality] = note.substr(0, 256);
    // Cut between CR and LF, the line break goes whole.
    if (s->text[kSourceQuality].size() == 256 && s->text[kSourceQuality].back() == u'\r') {
      s->text[kSourceQuality].pop_back();
    }
  } else {
    AppendCut(&s->text[kSourceComments], note, kSourceWork);
  }
}

struct SourceReading {
  GedContext* context;
  SourceTexts* texts;
  std::u16string fallback = {};  // the ABBR text, the title of a source without one
  bool titled = false;
  bool fromRecord = false;  // the repository line pointed to a REPO record
};

void SrcMedium(SourceReading& r, GedTagId /*tag*/) {
  r.texts->text[kSourceMedium] = ReadText(r.context, 50);
}

// +2 CALN <SOURCE_CALL_NUMBER> (below REPO)
constexpr GedRule<SourceReading> kCallNumberRules[] = {
    {kGedMedi, SrcMedium},  // +1 MEDI <SOURCE_MEDIA_TYPE>
};
constexpr GedGrammar kCallNumberGrammar(kCallNumberRules, GedRead_Unexpected<SourceReading>);

// A CALN line: the call number, and the medium from a MEDI line below it.
void SrcCallNumber(SourceReading& r, GedTagId /*tag*/) {
  const std::int32_t level = GedImp(r.context).level;
  r.texts->text[kSourceCallNum] = ReadText(r.context, 256);
  GedImp_ReadBelow(r.context, level, kCallNumberGrammar, r);
}

void SrcRepositoryNote(SourceReading& r, GedTagId /*tag*/) {
  if (IsPointer(GedImp(r.context).value)) {
    GedLine_SkipSubtree(r.context);
    return;
  }
  const std::u16string note = ReadText(r.context, 256);
  if (r.fromRecord) {
    AppendCut(&r.texts->text[kSourceLocation], u" " + note, 256);
  } else {
    r.texts->text[kSourceLocation] = note;
  }
}

// SOURCE_REPOSITORY_CITATION := n REPO [@<XREF:REPO>@|<NULL>]
constexpr GedRule<SourceReading> kRepositoryRules[] = {
    {kGedCaln, SrcCallNumber},      // +1 CALN <SOURCE_CALL_NUMBER> {0:M}
    {kGedNote, SrcRepositoryNote},  // +1 <<NOTE_STRUCTURE>> {0:M}
};
constexpr GedGrammar kRepositoryGrammar(kRepositoryRules, GedRead_Unexpected<SourceReading>);

void SrcRepository(SourceReading& r, GedTagId /*tag*/) {
  GedContext* context = r.context;
  GedImport& g = GedImp(context);
  r.fromRecord = false;
  if (IsPointer(g.value)) {
    const std::string id = GedLine_PointerOf(g.value);
    const std::uint32_t slot = !id.empty() ? GedXref_Kind7(context, id.c_str()) : 0;
    if (slot == 0) {
      GedImp_ProblemSkip(context, id.empty() ? kGedProbNoXref : kGedProbUndefinedXref);
      return;
    }
    r.texts->text[kSourceLocation] = GedRepo_Text(context, int(slot));
    r.fromRecord = true;
  }
  GedImp_ReadChildren(context, kRepositoryGrammar, r);
}

void SrcAuthor(SourceReading& r, GedTagId /*tag*/) {
  r.texts->text[kSourceAuthor] = ReadText(r.context, kSourceWork);
}

void SrcPublication(SourceReading& r, GedTagId /*tag*/) {
  r.texts->text[kSourcePubFacts] = ReadText(r.context, kSourceWork);
}

void SrcNote(SourceReading& r, GedTagId /*tag*/) {
  if (IsPointer(GedImp(r.context).value)) {
    GedLine_SkipSubtree(r.context);
  } else {
    PlaceSourceNote(r.texts, ReadText(r.context, kSourceWork));
  }
}

void SrcTitle(SourceReading& r, GedTagId tag) {
  const std::u16string text = ReadText(r.context, kSourceWork);
  const std::size_t line_end = text.find(u"\r\n");
  const std::u16string first = text.substr(0, line_end);
  if (first.size() > 150 || line_end != std::u16string::npos) {
    AppendTagged(&r.texts->text[kSourceComments], tag, text);
  }
  r.texts->text[kSourceTitle] = first.substr(0, 150);
  r.titled = true;
}

// Any other line goes into the comments behind its tag; ABBR also stands in for a missing title.
void SrcOther(SourceReading& r, GedTagId tag) {
  const std::u16string text = ReadText(r.context, kSourceWork);
  AppendTagged(&r.texts->text[kSourceComments], tag, text);
  if (tag == kGedAbbr && r.fallback.empty()) r.fallback = text.substr(0, 150);
}

// SOURCE_RECORD := n @<XREF:SOUR>@ SOUR [<SOURCE_DESCRIPTIVE_TITLE>]
constexpr GedRule<SourceReading> kSourceRules[] = {
    {0, GedRead_Skip},           // a tag outside the vocabulary (logged when it was read)
    {kGedAuth, SrcAuthor},       // +1 AUTH <SOURCE_ORIGINATOR> {0:1} +2 [CONT|CONC]
    {kGedPubl, SrcPublication},  // +1 PUBL <SOURCE_PUBLICATION_FACTS> {0:1} +2 [CONT|CONC]
    {kGedRepo, SrcRepository},   // +1 <<SOURCE_REPOSITORY_CITATION>> {0:1}
    {kGedNote, SrcNote},         // +1 <<NOTE_STRUCTURE>> {0:M}
    {kGedTitl, SrcTitle},        // +1 TITL <SOURCE_DESCRIPTIVE_TITLE> {0:1} +2 [CONT|CONC]
};
// Any other line (ABBR, TEXT, DATA, REFN, RIN, ...) is kept in the comments.
constexpr GedGrammar kSourceGrammar(kSourceRules, SrcOther);

}  // namespace

void GedImp_MasterSource(GedContext* context) {
  GedImport& g = GedImp(context);
  FamilyFile* file = FileOf(context);
  const std::uint32_t source = RecordOf(context, GedXref_Source);
  if (source == 0) return;
  SourceTexts s;
  SourceReading reading{context, &s};
  const std::int32_t level = g.level;
  if (*g.value != '\0') {
    s.text[kSourceTitle] = ReadText(context, 150);
  } else {
    GedLine_Next(context, 1);
  }
  GedImp_ReadBelow(context, level, kSourceGrammar, reading);
  if (!reading.titled && s.text[kSourceTitle].empty()) {
    if (!reading.fallback.empty()) {
      s.text[kSourceTitle] = reading.fallback.substr(0, reading.fallback.find(u"\r\n"));
    } else {
      const char* full = GedTag_FullText(kGedTitl);
      s.text[kSourceTitle] = Wide(full != nullptr ? full : "").substr(0, 150);
    }
  }
  s.Store(file, source);
}

void GedImp_NoteToSource(GedContext* context, std::uint32_t source) {
  GedImport& g = GedImp(context);
  SourceTexts s;
  s.Load(FileOf(context), source);
  std::vector<char16_t> buffer(kSourceWork + 1, u'\0');
  GedLine_ReadText(context, buffer.data(), kSourceWork);
  if (!g.ended && g.level > 0) GedLine_ReadStructureText(context, buffer.data(), kSourceWork);
  PlaceSourceNote(&s, buffer.data());
  s.Store(FileOf(context), source);
}

void GedImp_NoteToSourceLocation(GedContext* context, std::uint32_t source) {
  GedImport& g = GedImp(context);
  SourceTexts s;
  s.Load(FileOf(context), source);
  std::vector<char16_t> buffer(256 + 1, u'\0');
  GedLine_ReadText(context, buffer.data(), 256);
  if (!g.ended && g.level > 0) GedLine_ReadStructureText(context, buffer.data(), 256);
  s.text[kSourceLocation] = buffer.data();
  s.Store(FileOf(context), source);
}
