// The records of a GEDCOM export, line by line: HEAD with the fact definitions, the submitter,
// each individual and family with its facts, citations and note, and the cited master sources.
// The driver (ged_export.cpp) decides the order and what is selected.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/exchange/gedcom/ged_charset.h"
#include "app/exchange/gedcom/ged_dates.h"
#include "app/exchange/gedcom/ged_export.h"
#include "app/exchange/gedcom/ged_export_internal.h"
#include "app/exchange/gedcom/ged_import_internal.h"
#include "app/exchange/gedcom/ged_options.h"
#include "app/exchange/gedcom/ged_tags.h"
#include "app/names/citation.h"
#include "app/names/master_source.h"
#include "app/names/name_format.h"
#include "app/names/prefs.h"
#include "app/names/stored_name.h"
#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/records/fact_display.h"
#include "app/records/fact_labels.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/field_text.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_links.h"
#include "app/records/keywords.h"
#include "app/records/marriage.h"
#include "app/richtext/notes.h"
#include "app/store/attachment.h"
#include "app/store/text_chain.h"
#include "platform/win/code_page.h"
#include "wrapper/date_compare.h"
#include "wrapper/date_packed.h"
#include "wrapper/string_res.h"

namespace {

// Header texts of the string library.
// The longest of a picture record's three texts.
constexpr std::size_t kAttachTextUnits = 256;
constexpr unsigned kStringSourceId = 11787;
constexpr unsigned kStringVersion = 11780;
constexpr unsigned kStringProgramName = 11781;
constexpr unsigned kStringCorporation = 11782;
constexpr unsigned kStringAddress1 = 11783;
constexpr unsigned kStringAddress2 = 11784;
constexpr unsigned kStringPhone = 11785;
constexpr unsigned kStringGedcomVersion = 11786;
constexpr unsigned kStringGedcomForm = 11788;
constexpr unsigned kStringNoAlias = 11797;
// Names of the fact definitions that are no label slot.
constexpr unsigned kStringMotherRelation = 11683;
constexpr unsigned kStringFatherRelation = 11684;
constexpr unsigned kStringSecondFamilyFact = 11666;
constexpr unsigned kStringMarriageKind = 11685;
constexpr unsigned kStringMarriageStatus = 11686;

// The user information (property set 15) the submitter record is made of.
constexpr int kUserInfoSet = 15;
constexpr StyleKey kUserFirst = 0x24800;
constexpr StyleKey kUserMiddle = 0x27800;
constexpr StyleKey kUserLast = 0x28000;
constexpr StyleKey kUserAddress1 = 0x25000;
constexpr StyleKey kUserAddress2 = 0x25800;
constexpr StyleKey kUserCity = 0x26000;
constexpr StyleKey kUserState = 0x28800;
constexpr StyleKey kUserPostal = 0x29000;
constexpr StyleKey kUserPhone = 0x26800;
// The submitter extras of the export set (11).
constexpr StyleKey kSubmStake = 0x27800;
constexpr StyleKey kSubmUnit = 0x28000;
constexpr StyleKey kSubmComment1 = 0x28800;
constexpr StyleKey kSubmComment2 = 0x29000;
constexpr std::size_t kStyleTextChars = 256;

// Parent relations and marriage kinds and statuses the export names.
constexpr int kRelationAdopted = 2;
constexpr int kRelationFoster = 3;
constexpr int kKindDefault = 2;
constexpr int kStatusDefault = 3;
constexpr int kStatusDivorced = 2;
constexpr int kStatusAnnulled = 0;

constexpr std::size_t kNameChars = 1024;
constexpr std::size_t kFactNameChars = 256;

bool DestinationKeepsAll(const GedContext* c) { return c->destination == 1 || c->destination == 2; }

std::string StyleText(GedContext* c, int set_number, StyleKey key) {
  char text[kStyleTextChars] = {};
  Style_GetString(c->file, Style_GetSet(c->file, set_number), 0, 0, key, text, sizeof text);
  return text;
}

std::string Text16(const char16_t* text) {
  return text != nullptr ? wide_to_ansi(std::u16string_view(text)) : std::string();
}

// The name in exchange form ("Given /Surname/ Suffix"); empty for an empty name.
std::string ExchangeName(FamilyFile* file, std::uint32_t id, unsigned code, std::uint32_t n,
                         std::size_t limit) {
  unsigned char stored[kStoredNameSize] = {};
  if (Ind_GetNameEx(file, id, code, stored, n) == nullptr) return {};
  const StoredName name = Name_OfBytes(stored);
  if (Name_IsEmpty(&name)) return {};
  char text[kNameWorkLength + 1] = {};
  Name_Format(&name, nullptr, text, std::uint16_t(std::min(limit, sizeof text)),
              kNameFormatExchange, 0);
  return text;
}

// Fields joined by single blanks, nothing when the first is empty.
std::string JoinName(const std::string& first, const std::string& middle, const std::string& last) {
  if (first.empty()) return {};
  std::string out = first;
  if (!middle.empty()) out += ' ' + middle;
  if (!last.empty()) out += ' ' + last;
  return out;
}

// Who a fact belongs to, and the reads that differ between an individual and a marriage.
struct Owner {
  GedContext* c;
  bool marriage;
  std::uint32_t record;

  FamilyFile* file() const { return c->file; }
  std::uint64_t Date(FIELDCODE code, std::uint32_t k) const {
    return marriage ? Mrg_GetFactDateEx(file(), record, code, int(k))
                    : Ind_GetFactDateEx(file(), record, code, k);
  }
  std::string Line(FIELDCODE code, std::uint32_t k) const {
    const FIELDCODE line = Field_FactPart(file(), code, kValueTextLine);
    const char* text = marriage ? Mrg_GetFactText(file(), record, line, std::uint16_t(k))
                                : Ind_GetFactText(file(), record, line, std::uint16_t(k));
    return text != nullptr ? text : "";
  }
  std::uint32_t CitationCount(FIELDCODE code, std::uint32_t k) const {
    return marriage ? Citation_CountMrg(file(), record, code, k, kCitationListGeneral)
                    : Citation_CountInd(file(), record, code, k, kCitationListGeneral);
  }
};

bool EmptyDate(std::uint64_t date) {
  return date_low(date) == kDateEmptyLow || date_low(date) == 0;
}

// The citations of one value at level L, then the upload source.
void Citations(const Owner& owner, int level, FIELDCODE code, std::uint32_t k) {
  GedContext* c = owner.c;
  const std::uint32_t count = owner.CitationCount(code, k);
  if (count != 0) {
    CitationScratch* fields = c->exportRun->citation.get();
    for (std::uint32_t n = 1; n <= count; ++n) {
      CitationScratch_Clear(fields);
      std::uint32_t source = 0, images = 0;
      if (owner.marriage) {
        Citation_GetNthMrg(owner.file(), owner.record, code, n, &source, fields->text, fields->page,
                           fields->footnote, fields->flag, k, &images, kCitationListGeneral);
      } else {
        Citation_GetNthInd(owner.file(), owner.record, code, n, &source, fields->text, fields->page,
                           fields->footnote, fields->flag, k, &images, kCitationListGeneral);
      }
      if (source != 0) {
        GedExport_CiteSource(c, source);
        GedLine_Pointer(c, level, kGedSour, {kGedLineIdSource, source});
        GedLine_Value(c, level + 1, {}, kGedPage, Text16(fields->page).c_str());
        const std::u16string text(fields->text);
        if (!text.empty()) {
          GedLine_Tag(c, level + 1, {}, kGedData);
          GedLine_Text(c, level + 2, {}, kGedText, text.data(), text.size());
        }
        const std::u16string note(fields->footnote);
        GedLine_Text(c, level + 1, {}, kGedNote, note.data(), note.size());
        continue;
      }
      // Without a master source the description the citation keeps (an embedded source read
      // in, or a footnote the user wrote) is the value and its text a TEXT line below, as the
      // import reads them back; without one, the footnote made of the page and the text.
      const std::u16string description(fields->footnote);
      if (!description.empty()) {
        GedLine_Text(c, level, {}, kGedSour, description.data(), description.size());
        const std::u16string text(fields->text);
        if (!text.empty()) GedLine_Text(c, level + 1, {}, kGedText, text.data(), text.size());
        continue;
      }
      const unsigned flags = fields->flag[0] != 0 ? kFootnoteWithText : 0;
      char16_t footnote[kCitationFootnoteUnits] = {};
      CitationScratch bare;
      CitationScratch_Clear(&bare);
      std::memcpy(bare.page, fields->page, sizeof bare.page);
      std::memcpy(bare.text, fields->text, sizeof bare.text);
      Citation_FormatFootnote(bare, flags, footnote, kCitationFootnoteUnits);
      const std::u16string value(footnote);
      GedLine_Text(c, level, {}, kGedSour, value.data(), value.size());
    }
  }
  if (c->submissionSource != 0) {
    GedExport_CiteSource(c, c->submissionSource);
    GedLine_Pointer(c, level, kGedSour, {kGedLineIdSource, c->submissionSource});
  }
}

// The tag of a fact kind: the tag whose name as a fact kind is the fact's name; for a built-in
// fact of an individual its stored form is tried too; EVEN without a match.
GedTagId FactTagOf(const Owner& owner, FIELDCODE code, std::string* name) {
  const char* shown = Fact_Name(owner.file(), std::uint16_t(code));
  *name = shown != nullptr ? shown : "";
  GedTagId tag = GedTag_ByDisplayName(name->c_str());
  if (tag == 0 && !owner.marriage && code < kFirstCustomFieldCode) {
    char stored[kFactNameChars] = {};
    std::snprintf(stored, sizeof stored, "%s", name->c_str());
    FactLabel_ToStoredName(stored, sizeof stored);
    tag = GedTag_ByDisplayName(stored);
  }
  return tag != 0 ? tag : kGedEven;
}

// The same, found once a run for each fact kind.
GedTagId FactTag(const Owner& owner, FIELDCODE code, std::string* name) {
  auto& kinds = owner.c->exportRun->factKinds[owner.marriage ? 1 : 0];
  auto found = kinds.find(code);
  if (found == kinds.end()) {
    GedExportRun::FactKind kind;
    kind.tag = FactTagOf(owner, code, &kind.name);
    found = kinds.emplace(code, std::move(kind)).first;
  }
  *name = found->second.name;
  return found->second.tag;
}

// The fact's name as TYPE gives it: the stored form for an individual, the displayed form for a
// marriage.
std::string TypeName(const Owner& owner, const std::string& name) {
  char text[kFactNameChars] = {};
  std::snprintf(text, sizeof text, "%s", name.c_str());
  if (owner.marriage) {
    FactLabel_ToDisplay(text, sizeof text);
  } else {
    FactLabel_ToStoredName(text, sizeof text);
  }
  return text;
}

// A tag's line with its value, or bare when the value is empty.
void TagLine(GedContext* c, int level, GedTagId tag, const std::string& value) {
  if (value.empty()) {
    GedLine_Tag(c, level, {}, tag);
  } else {
    GedLine_Value(c, level, {}, tag, value.c_str());
  }
}

// An attribute whose text is the line's value ("1 OCCU Weaver"), not a place below it.
bool ValueAttribute(GedTagId tag) {
  static constexpr const char* kAttributes[] = {"CAST", "DSCR", "EDUC", "IDNO", "NATI",
                                                "NCHI", "NMR",  "OCCU", "PROP", "RELI",
                                                "SSN",  "TITL", "FACT"};
  const char* text = GedTag_AbbrText(tag);
  if (text == nullptr) return false;
  for (const char* attribute : kAttributes) {
    if (std::strcmp(text, attribute) == 0) return true;
  }
  return false;
}

// The date an event holds that the file knows happened and nothing more ("1 DEAT Y").
bool OnlyHappened(const Owner& owner, FIELDCODE code, std::uint64_t date) {
  return date == GedDate_Happened(!owner.marriage && code == IND_DATE_1,
                                  owner.marriage && code == MRG_DATE_0);
}

// An event's or attribute's first line: the attribute's text as its value, "Y" for an event that
// holds nothing but that it happened (the caller writes nothing below it then).
void FactLine(const Owner& owner, GedTagId tag, const std::string& text, bool happened) {
  if (happened) {
    GedLine_Value(owner.c, 1, {}, tag, "Y");
  } else {
    TagLine(owner.c, 1, tag, ValueAttribute(tag) ? text : std::string());
  }
}

void BuiltInForm(const Owner& owner, GedTagId tag, FIELDCODE code) {
  GedContext* c = owner.c;
  const std::string place = owner.Line(code, 0);
  if (!GedTag_IsEvent(tag)) {
    GedLine_Value(c, 1, {}, tag, place.c_str());
    return;
  }
  const std::uint64_t date = owner.Date(code, 0);
  const FIELDCODE citations = Field_FactPart(owner.file(), code, kValueCitationList);
  const bool death = !owner.marriage && code == IND_DATE_1;
  const std::string cause =
      death ? std::string(Ind_GetFactText(owner.file(), owner.record, IND_DEATH_CAUSE, 0))
            : std::string();
  const bool bare = place.empty() && owner.CitationCount(citations, 0) == 0 && cause.empty();
  if (EmptyDate(date) && bare) return;
  const bool happened = bare && OnlyHappened(owner, code, date);
  FactLine(owner, tag, place, happened);
  if (happened) return;
  GedLine_Date(c, 2, date);
  if (!ValueAttribute(tag)) GedLine_Value(c, 2, {}, kGedPlac, place.c_str());
  Citations(owner, 2, citations, 0);
  if (death && c->destination != 3 && c->destination != 4 && !cause.empty()) {
    GedLine_Value(c, 2, {}, kGedCaus, cause.c_str());
    Citations(owner, 3, IND_DEATH_CAUSE_SOURCE, 0);
  }
}

// An association: the pointer to the associate its text names and the relation. One whose
// associate is not written (or that no longer names one) keeps its text as an event of its kind.
void Association(const Owner& owner, const std::string& text, const std::string& name) {
  GedContext* c = owner.c;
  std::string relation;
  const std::uint32_t target = GedAssociation_Parse(text, &relation);
  if (target != 0 && target < Ind_Limit(owner.file()) && Ind_IsLive(owner.file(), target) &&
      GedExport_Selected(c, target)) {
    GedLine_Pointer(c, 1, kGedAsso, {kGedLineIdInd, target});
    if (!relation.empty()) GedLine_Value(c, 2, {}, kGedRela, relation.c_str());
    return;
  }
  GedLine_Tag(c, 1, {}, kGedEven);
  GedLine_Value(c, 2, {}, kGedType, TypeName(owner, name).c_str());
  GedLine_Value(c, 2, {}, kGedPlac, text.c_str());
}

void GeneralForm(const Owner& owner, GedTagId tag, FIELDCODE code, std::uint32_t k,
                 const std::string& name) {
  GedContext* c = owner.c;
  const bool is_name = tag == kGedName;
  const std::string text =
      is_name ? ExchangeName(owner.file(), owner.record, IND_NAME, k, 256) : owner.Line(code, k);
  if (tag == kGedAsso) {
    Association(owner, text, name);
    return;
  }
  if (!GedTag_IsEvent(tag) && !is_name) {
    GedLine_Value(c, 1, {}, tag, text.c_str());
    return;
  }
  const FIELDCODE citations = Field_FactPart(owner.file(), code, kValueCitationList);
  const std::uint64_t date = owner.Date(code, k);
  const bool bare = text.empty() && owner.CitationCount(citations, k) == 0;
  if (EmptyDate(date) && bare) return;
  if (tag == kGedEven) {
    GedLine_Tag(c, 1, {}, kGedEven);
    GedLine_Value(c, 2, {}, kGedType, TypeName(owner, name).c_str());
  } else if (is_name) {
    GedLine_Value(c, 1, {}, kGedName, text.c_str());
  } else {
    const bool happened = bare && OnlyHappened(owner, code, date);
    FactLine(owner, tag, text, happened);
    if (happened) return;
  }
  GedLine_Date(c, 2, date);
  if (!is_name && !ValueAttribute(tag)) {
    const bool temple = c->destination == 3 && GedTag_InClass13(tag);
    GedLine_Value(c, 2, {}, temple ? kGedTemp : kGedPlac, text.c_str());
  }
  Citations(owner, 2, citations, k);
}

// Every fact of the record, in the order of its fact list.
void Facts(const Owner& owner) {
  GedContext* c = owner.c;
  FamilyFile* file = owner.file();
  const std::size_t capacity =
      kBuiltInFieldCodes + (owner.marriage ? Fact_CustomMrgCount(file) : Fact_CustomIndCount(file));
  std::vector<FactUse>& list = c->exportRun->facts;
  if (list.size() < capacity) list.resize(capacity);
  const std::uint32_t rows = owner.marriage
                                 ? Fact_ListMrgTypes(file, owner.record, list.data(), capacity)
                                 : Fact_ListIndTypes(file, owner.record, list.data(), capacity);
  for (std::uint32_t r = 0; r < rows; ++r) {
    FIELDCODE code = FIELDCODE(list[r].code);
    std::string name;
    GedTagId tag = FactTag(owner, code, &name);
    bool built_in = code < kFirstCustomFieldCode;
    if (owner.marriage) {
      // A marriage's kind and status variants of its first two facts keep their values there.
      const FIELDCODE base = Fact_CustomPairType(file, code);
      if (base != code && (base == MRG_DATE_0 || base == MRG_DATE_1)) {
        code = base;
        built_in = true;
        // A kind or status whose fact GEDCOM names (a divorce, an annulment) keeps its tag;
        // only the program's own take the marriage's or its own second-fact tag.
        if (c->destination == kGedOwnDestination && tag == kGedEven)
          tag = base == MRG_DATE_0 ? kGedMarr : kGedOwnFa1;
      }
    }
    if (tag == kGedEven && GedTag_FromField(code) != 0) {
      // A fact of a record tag whose name the file changed ("Union" for the marriage) is still
      // that fact: another program reads it as MARR, not as an event of a kind it does not know.
      tag = GedTag_FromField(code);
    }
    for (std::uint32_t k = 0; k < list[r].count; ++k) {
      if (tag == kGedName && k == 0) continue;  // the record's NAME line holds it
      if (k == 0 && built_in && tag != kGedEven) {
        BuiltInForm(owner, tag, code);
      } else {
        GeneralForm(owner, tag, code, k, name);
      }
    }
  }
}

// The note of an individual or a family: the text inline (older form) or a pointer to a note
// record written after the record.
bool NoteText(GedContext* c, bool marriage, std::uint32_t record, std::u16string_view* text) {
  GedExportRun& run = *c->exportRun;
  const std::uint32_t attachment =
      marriage ? Notes_MrgAttachment(c->file, record) : Notes_IndAttachment(c->file, record);
  if (attachment == 0) return false;
  if (run.note.size() < kNoteBufferUnits) run.note.resize(kNoteBufferUnits);
  const std::uint32_t n = marriage
                              ? Notes_GetMrgText(c->file, record, run.note.data(), run.note.size())
                              : Notes_GetIndText(c->file, record, run.note.data(), run.note.size());
  *text = std::u16string_view(run.note.data(), std::min<std::size_t>(n, run.note.size()));
  return n != 0;
}

void NotePointerOrText(GedContext* c, GedLineId note, std::u16string_view text) {
  if (c->form == 0) {
    GedLine_Text(c, 1, {}, kGedNote, text.data(), text.size());
  } else {
    GedLine_Pointer(c, 1, kGedNote, note);
  }
}

void NoteRecord(GedContext* c, GedLineId note, std::u16string_view text) {
  if (c->form == 0 || text.empty()) return;
  GedLine_Text(c, 0, note, kGedNote, text.data(), text.size());
}

// Only the individual's own address: the one the display lends a child from its parents is the
// parents' datum, written with them. Every part, phone and e-mail included, lies in one chain.
// The picture records of the owner's scrapbook that name a file of their own (no object stored in
// the family file): OBJE with the file's name, its form and its title.
void Pictures(const Owner& owner) {
  FamilyFile* file = owner.file();
  const std::uint32_t count = owner.marriage ? Mrg_GetAttachCount(file, owner.record)
                                             : Ind_GetAttachCount(file, owner.record);
  for (std::uint32_t k = kAttachFirstScrapbook; k <= count; ++k) {
    const std::uint32_t a = owner.marriage ? Mrg_GetAttach(file, owner.record, MRG_ATTCHS, k)
                                           : Ind_GetAttach(file, owner.record, IND_ATTCHS, k);
    if (a == 0 || Attch_GetObj(file, a, ATTCH_OBJ) != 0) continue;
    const auto text = [&](unsigned code) {
      char16_t buffer[kAttachTextUnits + 1] = {};
      Line_Get(file, Attch_GetTextChain(file, a, code), std::uint16_t(code), buffer,
               std::size(buffer));
      return Text16(buffer);
    };
    const std::string path = text(ATTCH_DESCRIPTION);
    if (path.empty()) continue;
    GedLine_Tag(owner.c, 1, {}, kGedObje);
    const std::string form = text(ATTCH_CATEGORY);
    if (!form.empty()) GedLine_Value(owner.c, 2, {}, kGedForm, form.c_str());
    GedLine_Value(owner.c, 2, {}, kGedFile, path.c_str());
    const std::string title = text(ATTCH_CAPTION);
    if (!title.empty()) GedLine_Value(owner.c, 2, {}, kGedTitl, title.c_str());
  }
}

bool HasOwnAddress(FamilyFile* file, std::uint32_t id) {
  return Ind_GetFactLineEx(file, id, IND_STREET_1, 0) != 0;
}

void Address(GedContext* c, std::uint32_t id) {
  static constexpr FIELDCODE kFields[] = {IND_STREET_1, IND_STREET_2, IND_CITY, IND_STATE,
                                          IND_ZIP,      IND_COUNTRY,  IND_EMAIL};
  if (!HasOwnAddress(c->file, id)) return;
  std::string values[std::size(kFields)];
  bool any = false;
  for (std::size_t i = 0; i < std::size(kFields); ++i) {
    const char* text = Ind_GetFactText(c->file, id, kFields[i], 0);
    values[i] = text != nullptr ? text : "";
    any = any || !values[i].empty();
  }
  const char* phone_text = Ind_GetFactText(c->file, id, IND_PHONE, 0);
  const std::string phone = phone_text != nullptr ? phone_text : "";
  if (c->destination == kGedOwnDestination) {
    if (!any && phone.empty()) return;
    // Every part on its own line, so that the import gives each back to its field.
    if (values[0].empty()) {
      GedLine_Tag(c, 1, {}, kGedAddr);
    } else {
      GedLine_Value(c, 1, {}, kGedAddr, values[0].c_str());
    }
    for (std::size_t i = 1; i < std::size(kFields); ++i) {
      if (values[i].empty()) {
        GedLine_Tag(c, 2, {}, kGedCont);
      } else {
        GedLine_Value(c, 2, {}, kGedCont, values[i].c_str());
      }
    }
    GedLine_Value(c, 1, {}, kGedPhon, phone.c_str());
    return;
  }
  bool first = true;
  for (const std::string& value : values) {
    if (value.empty()) continue;
    GedLine_Value(c, first ? 1 : 2, {}, first ? kGedAddr : kGedCont, value.c_str());
    first = false;
  }
}

}  // namespace

// ---- HEAD.

void GedRec_Header(GedContext* c) {
  c->exportRun->noAlias = String_Load(kStringNoAlias);
  GedLine_Tag(c, 0, {}, kGedHead);
  GedLine_Value(c, 1, {}, kGedSour, String_Load(kStringSourceId));
  if (c->form == 1) {
    GedLine_Value(c, 2, {}, kGedVers, String_Load(kStringVersion));
    GedLine_Value(c, 2, {}, kGedName, String_Load(kStringProgramName));
    GedLine_Value(c, 2, {}, kGedCorp, String_Load(kStringCorporation));
    GedLine_Value(c, 3, {}, kGedAddr, String_Load(kStringAddress1));
    GedLine_Value(c, 4, {}, kGedCont, String_Load(kStringAddress2));
    GedLine_Value(c, 3, {}, kGedPhon, String_Load(kStringPhone));
  }
  GedLine_Value(c, 1, {}, kGedDest, String_Load(kGedDestinationTextBase + c->destination));
  GedLine_Date(c, 1, DateSystem());
  GedLine_Value(c, 1, {}, kGedChar, String_Load(kGedCharSetTextBase + unsigned(c->charset)));
  // The submitter is pointed to only when its record is written.
  if (c->form == 1 && c->exportRun->submitter) {
    GedLine_Pointer(c, 1, kGedSubm, {kGedLineIdSubmitter, 1});
  }
  // The file's name alone: the folders it was written in are nobody else's business.
  GedLine_Value(c, 1, {}, kGedFile, c->exportRun->fileName.c_str());
  if (c->form == 1) {
    GedLine_Tag(c, 1, {}, kGedGedc);
    GedLine_Value(c, 2, {}, kGedVers, String_Load(kStringGedcomVersion));
    GedLine_Value(c, 2, {}, kGedForm, String_Load(kStringGedcomForm));
  }
}

void GedRec_FactDefinitions(GedContext* c) {
  GedLine_Tag(c, 1, {}, kGedOwnEvdf);
  if (c->form != 1) return;
  auto define = [&](GedTagId tag, const std::string& label) {
    GedLine_Tag(c, 3, {}, tag);
    GedLine_Value(c, 4, {}, kGedOwnEvnm, label.c_str());
  };
  auto slot_label = [&](int slot) {
    const char* label = Fact_Name(c->file, std::uint16_t(Prefs_LabelSlotOfIndex(slot)));
    return std::string(label != nullptr ? label : "");
  };
  GedLine_Tag(c, 2, {}, kGedIndi);
  for (int i = 0; i <= 12; ++i) define(kGedOwnFa1 + GedTagId(i), slot_label(i));
  define(kGedOwnMrel, String_Load(kStringMotherRelation));
  define(kGedOwnFrel, String_Load(kStringFatherRelation));
  GedLine_Tag(c, 2, {}, kGedFam);
  define(kGedOwnFa1, slot_label(13));
  define(kGedOwnFa2, String_Load(kStringSecondFamilyFact));
  define(kGedOwnMknd, String_Load(kStringMarriageKind));
  define(kGedOwnMsta, String_Load(kStringMarriageStatus));
}

// ---- The submitter.

bool GedRec_HasSubmitter(GedContext* c) {
  for (StyleKey key : {kUserFirst, kUserMiddle, kUserLast, kUserAddress1, kUserAddress2, kUserCity,
                       kUserState, kUserPostal, kUserPhone}) {
    if (!StyleText(c, kUserInfoSet, key).empty()) return true;
  }
  return false;
}

void GedRec_Submitter(GedContext* c) {
  auto user = [&](StyleKey key) { return StyleText(c, kUserInfoSet, key); };
  GedLine_Tag(c, 0, c->form == 1 ? GedLineId{kGedLineIdSubmitter, 1} : GedLineId{}, kGedSubm);
  const std::string name = c->exportRun->submitterInfo
                               ? JoinName(user(kUserFirst), user(kUserMiddle), user(kUserLast))
                               : std::string();
  if (name.empty()) {
    GedLine_Tag(c, 1, {}, kGedName);  // the record's one required line
  } else {
    GedLine_Value(c, 1, {}, kGedName, name.c_str());
  }
  if (!c->exportRun->submitterInfo) return;
  const std::string address1 = user(kUserAddress1);
  if (!address1.empty()) {
    GedLine_Value(c, 1, {}, kGedAddr, address1.c_str());
    GedLine_Value(c, 2, {}, kGedCont, user(kUserAddress2).c_str());
    std::string place = user(kUserCity);
    const std::string state = user(kUserState), postal = user(kUserPostal);
    if (!state.empty()) place += ", " + state;
    if (!postal.empty()) place += "  " + postal;
    GedLine_Value(c, 2, {}, kGedCont, place.c_str());
  }
  GedLine_Value(c, 1, {}, kGedPhon, user(kUserPhone).c_str());
  const std::string unit1 = StyleText(c, kGedExportSet, kSubmStake);
  const std::string unit2 = StyleText(c, kGedExportSet, kSubmUnit);
  if (!unit1.empty() || !unit2.empty()) {
    GedLine_Tag(c, 1, {}, c->form == 1 ? kGedOwnUnit : kGedOwnStak);
    GedLine_Value(c, 2, {}, c->form == 1 ? kGedOwnUnl1 : kGedName, unit1.c_str());
    GedLine_Value(c, 2, {}, c->form == 1 ? kGedOwnUnl2 : kGedOwnUid, unit2.c_str());
  }
  bool first = true;
  for (StyleKey key : {kSubmComment1, kSubmComment2}) {
    const std::string comment = StyleText(c, kGedExportSet, key);
    if (comment.empty()) continue;
    GedLine_Value(c, first ? 1 : 2, {}, first ? kGedOwnComm : kGedCont, comment.c_str());
    first = false;
  }
}

// ---- An individual.

void GedRec_Individual(GedContext* c, std::uint32_t id) {
  FamilyFile* file = c->file;
  const Owner owner{c, false, id};
  GedLine_Tag(c, 0, {kGedLineIdInd, id}, kGedIndi);
  const std::string name = ExchangeName(file, id, IND_NAME, 0, kNameChars);
  if (!name.empty()) {
    GedLine_Value(c, 1, {}, kGedName, name.c_str());
    Citations(owner, 2, IND_NAME_SOURCE, 0);
  }
  const unsigned sex = Ind_GetSex(file, id, IND_SEX);
  if (sex != 0) GedLine_Value(c, 1, {}, kGedSex, FldValue_GedcomSexText(int(sex), 0));
  const std::string alias = ExchangeName(file, id, IND_AKA, 0, kNameChars);
  if (alias != c->exportRun->noAlias) GedLine_Value(c, 1, {}, kGedAlia, alias.c_str());
  char16_t title[kTitleCells] = {};
  if (Ind_GetTitle(file, id, IND_TITLE, title) != nullptr) {
    GedLine_Value(c, 1, {}, kGedTitl, Text16(title).c_str());
  }
  Facts(owner);
  for (int i = 0; i < c->mapping.count; ++i) {
    if (c->mapping.second[i] != IND_REF_NUM) continue;
    GedLine_Value(c, 1, {}, c->mapping.first[i],
                  Text16(Ind_GetRefNum(file, id, IND_REF_NUM)).c_str());
  }
  Address(c, id);
  if (c->destination != kGedOwnDestination && HasOwnAddress(file, id)) {
    GedLine_Value(c, 1, {}, kGedPhon, Ind_GetFactText(file, id, IND_PHONE, 0));
  }
  // A cause of death without a date, place or citation: the death fact was not listed.
  const std::string cause = Ind_GetFactText(file, id, IND_DEATH_CAUSE, 0);
  if (!cause.empty() && EmptyDate(Ind_GetFactDate(file, id, IND_DATE_1)) &&
      std::string(Ind_GetFactText(file, id, IND_LINE_1, 0)).empty() &&
      Citation_CountInd(file, id, IND_SOURCE_1, 0, kCitationListGeneral) == 0) {
    BuiltInForm(owner, kGedDeat, IND_DATE_1);
  }
  const std::string medical = Ind_GetFactText(file, id, IND_MEDICAL, 0);
  if (!medical.empty()) {
    GedLine_Value(c, 1, {}, kGedOwnMdcl, medical.c_str());
    Citations(owner, 2, IND_MEDICAL_SOURCE, 0);
  }
  const std::uint32_t marriages = Ind_GetMarriageCount(file, id);
  for (std::uint32_t i = 1; i <= marriages; ++i) {
    const std::uint32_t number = GedExport_FamilyNumber(c, Ind_GetMarriage(file, id, i));
    GedLine_Pointer(c, 1, kGedFams, {kGedLineIdFam, number});
  }
  const std::uint32_t parents = Ind_GetParentsCount(file, id);
  for (std::uint32_t i = 1; i <= parents; ++i) {
    const std::uint32_t number = GedExport_FamilyNumber(c, Ind_GetParents(file, id, i));
    GedLine_Pointer(c, 1, kGedFamc, {kGedLineIdFam, number});
    if (!DestinationKeepsAll(c)) break;
  }
  Pictures(owner);
  std::u16string_view note;
  if (NoteText(c, false, id, &note)) {
    NotePointerOrText(c, {kGedLineIdIndNote, id}, note);
    NoteRecord(c, {kGedLineIdIndNote, id}, note);
  }
}

// ---- A family.

void GedRec_Family(GedContext* c, std::uint32_t number) {
  FamilyFile* file = c->file;
  const std::uint32_t mrg = c->families[number - 1];
  const Owner owner{c, true, mrg};
  GedLine_Tag(c, 0, {kGedLineIdFam, number}, kGedFam);
  const std::uint32_t husband = Mrg_GetHusband(file, mrg);
  const std::uint32_t wife = Mrg_GetWife(file, mrg);
  if (husband != 0 && GedExport_Selected(c, husband)) {
    GedLine_Pointer(c, 1, kGedHusb, {kGedLineIdInd, husband});
  }
  if (wife != 0 && GedExport_Selected(c, wife)) {
    GedLine_Pointer(c, 1, kGedWife, {kGedLineIdInd, wife});
  }
  const std::uint32_t children = Mrg_GetChildCount(file, mrg);
  for (std::uint32_t i = 1; i <= children; ++i) {
    const std::uint32_t child = Mrg_GetChild(file, mrg, i);
    if (child == 0 || !GedExport_Selected(c, child)) continue;
    if (!DestinationKeepsAll(c) && Ind_GetParents(file, child, 1) != mrg) continue;
    GedLine_Pointer(c, 1, kGedChil, {kGedLineIdInd, child});
    const std::uint32_t position = Ind_FindParents(file, mrg, child);
    const std::uint8_t relation =
        position != 0 ? Ind_GetParentLink(file, child, position).relation : 0;
    const int father = ParentLink_FatherRelation(relation);
    const int mother = ParentLink_MotherRelation(relation);
    if (c->destination == kGedOwnDestination) {
      GedLine_Value(c, 2, {}, kGedOwnFrel, FldValue_ParentageText(father, 0));
      GedLine_Value(c, 2, {}, kGedOwnMrel, FldValue_ParentageText(mother, 0));
    } else if (father == kRelationAdopted || mother == kRelationAdopted) {
      GedLine_Tag(c, 2, {}, kGedAdop);
    } else if (father == kRelationFoster || mother == kRelationFoster) {
      GedLine_Tag(c, 2, {}, kGedOwnFost);
    }
  }
  Facts(owner);
  const int kind = Mrg_GetKind(file, mrg, MRG_KIND);
  const int status = Mrg_GetStatus(file, mrg, MRG_STATUS);
  if (c->destination == kGedOwnDestination) {
    if (kind != kKindDefault) GedLine_Value(c, 1, {}, kGedOwnMknd, FldValue_KindText(kind, 0));
    if (status != kStatusDefault) {
      GedLine_Value(c, 1, {}, kGedOwnMsta, FldValue_StatusText(status, 0));
    }
  } else {
    // Another program learns the status from a bare DIV or ANUL. A divorce or annulment fact
    // the family has already went out under that tag and says as much (a DIV or ANUL line with
    // no value means the marriage ended so); a second, bare one would be a second event there,
    // and a second divorce in this program when the file comes back.
    const std::vector<std::uint32_t>& written = c->exportRun->recordTags;
    const auto wrote = [&](std::uint32_t tag) {
      return std::find(written.begin(), written.end(), tag) != written.end();
    };
    if (status == kStatusDivorced && !wrote(kGedDiv)) {
      GedLine_Tag(c, 1, {}, kGedDiv);
    } else if (status == kStatusAnnulled && !wrote(kGedAnul)) {
      GedLine_Tag(c, 1, {}, kGedAnul);
    }
  }
  for (int i = 0; i < c->mapping.count; ++i) {
    if (c->mapping.second[i] != MRG_REF_NUM) continue;
    char16_t ref[kRefNumChars + 2] = {};
    Mrg_GetRefNum(file, mrg, MRG_REF_NUM, ref);
    GedLine_Value(c, 1, {}, c->mapping.first[i], Text16(ref).c_str());
  }
  Pictures(owner);
  std::u16string_view note;
  if (NoteText(c, true, mrg, &note)) {
    NotePointerOrText(c, {kGedLineIdFamNote, number}, note);
    NoteRecord(c, {kGedLineIdFamNote, number}, note);
  }
}

// ---- A master source.

void GedRec_Source(GedContext* c, std::uint32_t source) {
  std::vector<std::u16string> texts(kMasterSourceTexts);
  char16_t* buffers[kMasterSourceTexts];
  for (int i = 0; i < kMasterSourceTexts; ++i) {
    texts[std::size_t(i)].assign(kMasterSourceTextUnits[i], u'\0');
    buffers[i] = texts[std::size_t(i)].data();
  }
  MasterSource_GetFields(c->file, source, buffers, nullptr);
  auto text = [&](int i) { return std::u16string_view(buffers[i]); };
  auto line = [&](int level, GedTagId tag, int i) {
    GedLine_Text(c, level, {}, tag, text(i).data(), text(i).size());
  };
  GedLine_Tag(c, 0, {kGedLineIdSource, source}, kGedSour);
  line(1, kGedTitl, kSourceTitle);
  line(1, kGedAuth, kSourceAuthor);
  line(1, kGedPubl, kSourcePubFacts);
  // The source's three notes: inline in the older form, note records in GEDCOM 5.5.
  auto note = [&](int level, int i, std::uint32_t n) {
    if (text(i).empty()) return;
    if (c->form == 0) {
      line(level, kGedNote, i);
    } else {
      GedLine_Pointer(c, level, kGedNote, {kGedLineIdSourceNote, source * 10 + n});
    }
  };
  note(1, kSourceComments, 1);
  note(1, kSourceQuality, 2);
  const bool medium = !text(kSourceMedium).empty();
  if (!text(kSourceCallNum).empty() || !text(kSourceLocation).empty() || medium) {
    GedLine_Tag(c, 1, {}, kGedRepo);
    note(2, kSourceLocation, 3);
    if (!text(kSourceCallNum).empty()) {
      line(2, kGedCaln, kSourceCallNum);
    } else if (medium) {
      GedLine_Tag(c, 2, {}, kGedCaln);
    }
    if (!text(kSourceCallNum).empty() || medium) line(3, kGedMedi, kSourceMedium);
  }
  if (c->form == 1) {
    const std::pair<int, std::uint32_t> notes[] = {
        {kSourceComments, 1}, {kSourceQuality, 2}, {kSourceLocation, 3}};
    for (const auto& [i, n] : notes) {
      if (text(i).empty()) continue;
      GedLine_Text(c, 0, {kGedLineIdSourceNote, source * 10 + n}, kGedNote, text(i).data(),
                   text(i).size());
    }
  }
}
