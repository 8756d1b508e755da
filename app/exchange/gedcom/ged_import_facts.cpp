// The import of facts, names, dates and places: every line below an individual or family record
// that is not a name, sex or link becomes a fact of the family file. The fact's type comes from
// the tag's name (or an EVEN line's TYPE); its date is parsed, its place fitted to its field, and
// the pieces of its text line (value, place, cause, quality...) are joined in a fixed order.
#include <algorithm>
#include <cstring>
#include <string>

#include "app/exchange/gedcom/ged_dates.h"
#include "app/exchange/gedcom/ged_import_internal.h"
#include "app/names/citation.h"
#include "app/records/fact_display.h"
#include "app/records/fact_entry.h"
#include "app/records/fact_types.h"
#include "app/records/field_codes.h"
#include "app/records/field_text.h"
#include "app/records/ind_fields.h"
#include "app/records/marriage.h"
#include "app/richtext/notes.h"
#include "app/store/field_table.h"
#include "app/store/wide_string.h"
#include "wrapper/date_parse.h"
#include "wrapper/label_table.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

constexpr std::uint32_t kImpNoFact = 0xFFFE;
constexpr int kPieceChars = 256;
constexpr int kDirectChars = 80;
constexpr int kReadChars = 514;
constexpr int kLineChars = 257;
constexpr int kMedicalChars = 200;
constexpr unsigned kLabelSpace = 514;
constexpr unsigned kLabelColon = 516;
constexpr unsigned kLabelSemicolon = 518;
constexpr unsigned kStringDateAsWritten = 11798;
constexpr std::size_t kDatesRemembered = 65536;

FamilyFile* FileOf(GedContext* context) { return context->file; }

const std::string& DisplayName(GedContext* context, GedTagId tag) {
  return GedImp_Text(context, kGedNameTextBase + tag);
}

// The value of the current line read with its continuation lines, narrowed, on one line: a fact's
// text line holds no line break, so each CONT line's break becomes a blank.
std::string ReadValue(GedContext* context, int capacity) {
  std::vector<char16_t> wide(std::size_t(capacity) + 1);
  GedLine_ReadText(context, wide.data(), capacity);
  std::string narrow(std::size_t(capacity) + 1, '\0');
  WStr_ToNarrow(wide.data(), narrow.data());
  narrow.resize(std::strlen(narrow.c_str()));
  std::string line;
  for (std::size_t i = 0; i < narrow.size(); ++i) {
    if (narrow[i] != '\r' && narrow[i] != '\n') {
      line += narrow[i];
    } else if (!(narrow[i] == '\n' && i > 0 && narrow[i - 1] == '\r')) {
      line += ' ';
    }
  }
  return line;
}

void SetDirect(GedContext* context, std::uint32_t individual, std::uint32_t marriage,
               std::uint32_t field, std::uint16_t value_index, std::string text) {
  if (text.empty()) return;
  if (individual != 0) {
    Ind_SetFieldFromText(FileOf(context), individual, field, value_index, text.data(), nullptr, 0);
  } else if (marriage != 0) {
    Mrg_SetFieldFromText(FileOf(context), marriage, field, value_index, text.data(), nullptr, 0);
  }
}

bool IsPointer(const char* value) { return value[0] == '@' && value[1] != '@'; }

void TextWithCitations(GedContext* context, std::uint32_t individual, std::uint32_t field,
                       int max_length);

// A date stored at the pending fact's value, when the fact can hold one.
void StoreDate(GedContext* context, std::uint32_t individual, std::uint32_t marriage,
               PackedDate date) {
  GedImport& g = GedImp(context);
  if (date_low(date) == kDateEmptyLow) return;
  GedImp_DefineFact(context, individual, marriage);
  const std::uint32_t code = g.pending.code;
  if (code == kImpNoFact || code == 0) return;
  if (individual != 0) {
    if (!Field_IsIndFactPart(FileOf(context), FIELDCODE(code))) return;
    Ind_SetFactDateEx(FileOf(context), individual, code, date_low(date), date_high(date),
                      g.pending.valueIndex);
  } else if (marriage != 0) {
    Mrg_SetFactDateEx(FileOf(context), marriage, code, date_low(date), date_high(date),
                      g.pending.valueIndex);
  }
}

// The notes of the individual, or of the marriage when the individual is 0, read into the run's
// note buffer (at most kGedNoteChars of them): their length.
int LoadNotes(GedContext* context, std::uint32_t individual, std::uint32_t marriage) {
  FamilyFile* file = FileOf(context);
  std::vector<char16_t>& text = GedImp(context).noteText;
  if (text.size() != kNoteBufferUnits) text.assign(kNoteBufferUnits, u'\0');
  // Only the terminators matter: every append ends the text it made.
  text.front() = text.back() = u'\0';
  if (individual != 0) {
    Notes_GetIndText(file, individual, text.data(), text.size());
  } else if (marriage != 0) {
    Notes_GetMrgText(file, marriage, text.data(), text.size());
  }
  int position = WStr_Length(text.data());
  if (position > kGedNoteChars) position = kGedNoteChars;
  text[std::size_t(position)] = u'\0';
  return position;
}

// Appends a line to the notes of the individual, or of the marriage when the individual is 0;
// false when the notes have no room for it.
bool AppendNoteLine(GedContext* context, std::uint32_t individual, std::uint32_t marriage,
                    const std::string& line) {
  if (individual == 0 && marriage == 0) return false;
  FamilyFile* file = FileOf(context);
  std::vector<char16_t>& text = GedImp(context).noteText;
  int position = LoadNotes(context, individual, marriage);
  if (position > 0 && !GedText_AppendNote(text.data(), &position, "\r\n")) return false;
  if (!GedText_AppendNote(text.data(), &position, line.c_str())) return false;
  if (individual != 0) {
    Notes_SetIndText(file, individual, text.data());
  } else {
    Notes_SetMrgText(file, marriage, text.data());
  }
  return true;
}

// A DATE value the stored date does not hold whole: kept as written in the owner's notes, under
// the fact's name, and logged.
void KeepDateText(GedContext* context, const std::string& value) {
  const GedPendingFact& p = GedImp(context).pending;
  const std::string& name = p.name.empty() ? DisplayName(context, kGedEven) : p.name;
  char line[kReadChars + 1] = {};
  osprintf(line, sizeof line, GedImp_Text(context, kStringDateAsWritten).c_str(), name.c_str(),
           value.c_str());
  if (AppendNoteLine(context, p.individual, p.marriage, line)) {
    GedImp_Problem(context, kGedProbDateKept);
  } else {
    GedImp_Problem(context, kGedProbBadDate);
  }
}

// An event line's value that says only that the event happened.
bool SaysItHappened(const char* value) {
  return (value[0] == 'Y' || value[0] == 'y') && value[1] == '\0';
}

}  // namespace

const std::string& GedImp_Text(GedContext* context, unsigned id) {
  auto& texts = GedImp(context).texts;
  if (const auto hit = texts.find(id); hit != texts.end()) return hit->second;
  return texts.emplace(id, String_Load(id)).first->second;
}

// ---- The pending fact.

void GedImp_FindFact(GedContext* context, std::uint32_t individual, std::uint32_t marriage,
                     const char* name, std::uint32_t* code, std::uint16_t* value_index,
                     bool* first_value, int user_only) {
  FamilyFile* file = FileOf(context);
  FIELDCODE found = 0;
  if (name != nullptr && *name != '\0') {
    // Finding a name among the labels is slow, and the same few names come back at every
    // record: each is found (or defined) once a run.
    std::string key = std::string(individual != 0 ? "I" : "M") + (user_only ? "U" : "A") + name;
    auto& codes = GedImp(context).factCodes;
    if (const auto hit = codes.find(key); hit != codes.end()) {
      found = FIELDCODE(hit->second);
    } else {
      found = individual != 0 ? Fact_FindOrDefineInd(file, name, 1, user_only)
                              : Fact_FindOrDefineMrg(file, name, 1, user_only);
      codes.emplace(std::move(key), found);
    }
  }
  *code = found != 0 ? found : kImpNoFact;
  *value_index = found != 0 ? Fact_ValueCount(file, individual, marriage, found) : 0;
  *first_value = *value_index == 0;
}

void GedImp_SetPendingFact(GedContext* context, std::uint32_t code, std::uint16_t value_index,
                           std::uint32_t individual, std::uint32_t marriage, bool first_value,
                           GedTagId tag, const char* name) {
  GedPendingFact& p = GedImp(context).pending;
  p.code = code;
  p.valueIndex = value_index;
  p.individual = individual;
  p.marriage = marriage;
  p.firstValue = first_value;
  p.tag = tag;
  p.name = name != nullptr ? name : "";
}

void GedImp_BeginFact(GedContext* context, std::uint32_t code, std::uint16_t value_index,
                      std::uint32_t individual, std::uint32_t marriage, bool first_value,
                      GedTagId tag, const char* name) {
  GedImp(context).pending.queue.clear();
  GedImp_SetPendingFact(context, code, value_index, individual, marriage, first_value, tag, name);
}

void GedImp_BeginTagFact(GedContext* context, std::uint32_t individual, GedTagId tag) {
  const std::string& name = DisplayName(context, tag);
  std::uint32_t code = 0;
  std::uint16_t index = 0;
  bool first = false;
  GedImp_FindFact(context, individual, 0, name.c_str(), &code, &index, &first, 0);
  GedImp_BeginFact(context, code, index, individual, 0, first, tag, name.c_str());
}

void GedImp_DefineFact(GedContext* context, std::uint32_t individual, std::uint32_t marriage) {
  GedPendingFact& p = GedImp(context).pending;
  FamilyFile* file = FileOf(context);
  const bool missing =
      p.code == kImpNoFact || p.code == 0 ||
      (Field_IsCustom(file, p.code) && !Fact_CustomIsDefined(file, FIELDCODE(p.code)));
  if (!missing || p.name.empty()) return;
  std::uint32_t code = 0;
  std::uint16_t index = 0;
  bool first = false;
  const std::string name = p.name;
  GedImp_FindFact(context, individual, marriage, name.c_str(), &code, &index, &first, 1);
  GedImp_SetPendingFact(context, code, index, individual, marriage, first, kGedEven, name.c_str());
}

// ---- Texts.

std::string GedImp_FitPlace(GedContext* context, std::string text, int max_length, int normalise) {
  std::size_t lead = 0;
  while (lead < text.size() && text[lead] == ',') ++lead;
  std::string body = text.substr(lead);
  const std::size_t commas = std::size_t(std::count(body.begin(), body.end(), ','));
  if (normalise && body.size() + commas <= std::size_t(max_length)) {
    while (!body.empty() && body.back() == ',') body.pop_back();
    std::string collapsed;
    for (const char c : body) {
      if (c == ',' && !collapsed.empty() && collapsed.back() == ',') continue;
      collapsed.push_back(c);
    }
    body.clear();
    for (std::size_t i = 0; i < collapsed.size(); ++i) {
      body.push_back(collapsed[i]);
      if (collapsed[i] == ',' && i + 1 < collapsed.size() && collapsed[i + 1] != ' ') {
        body.push_back(' ');
      }
    }
  }
  if (body.size() > std::size_t(max_length)) {
    body = GedImp(context).keepEnd ? body.substr(body.size() - std::size_t(max_length))
                                   : body.substr(0, std::size_t(max_length));
    GedImp_Problem(context, kGedProbTextCut);
  }
  return text.substr(0, lead) + body;
}

namespace {

// What GedImp_TextField and GedImp_PlaceText do with a value once it is read.
void TakeText(GedContext* context, std::uint32_t individual, std::uint32_t marriage,
              std::uint32_t field, int max_length, int keep_empty, int direct, GedTagId tag,
              std::string value) {
  GedImport& g = GedImp(context);
  const bool refn = field == IND_REF_NUM || field == MRG_REF_NUM;
  std::string text = GedImp_FitPlace(context, value, max_length, g.placeSpacing && !refn);
  if (text.empty() && !keep_empty) text = DisplayName(context, tag);
  if (direct) {
    SetDirect(context, individual, marriage, field, 0, text);
  } else {
    GedImp_QueueText(context, field, text, tag);
  }
}

}  // namespace

void GedImp_TextField(GedContext* context, std::uint32_t individual, std::uint32_t marriage,
                      std::uint32_t field, int max_length, int skip, int keep_empty, int direct) {
  GedImport& g = GedImp(context);
  TakeText(context, individual, marriage, field, max_length, keep_empty, direct, g.tag, g.value);
  if (skip) GedLine_SkipSubtree(context);
}

void GedImp_PlaceText(GedContext* context, std::uint32_t individual, std::uint32_t marriage,
                      std::uint32_t field, int max_length, int keep_empty, int direct) {
  const GedTagId tag = GedImp(context).tag;
  std::string value = ReadValue(context, kReadChars);
  TakeText(context, individual, marriage, field, max_length, keep_empty, direct, tag,
           std::move(value));
}

void GedImp_QueueText(GedContext* context, std::uint32_t field, const std::string& text,
                      GedTagId tag) {
  GedTextPiece piece;
  piece.field = field;
  piece.tag = tag;
  piece.text = text;
  GedImp(context).pending.queue.push_back(std::move(piece));
}

void GedImp_FlushFactText(GedContext* context) {
  GedImport& g = GedImp(context);
  GedPendingFact& p = g.pending;
  FamilyFile* file = FileOf(context);
  const bool custom = p.code != kImpNoFact && p.code != 0 && Field_IsCustom(file, p.code);
  std::string text;
  bool placed = false;
  bool first = true;
  const GedTagId rounds[] = {kGedPlac, kGedOccu, kGedAddr, 0};
  for (const GedTagId round : rounds) {
    for (GedTextPiece& piece : p.queue) {
      if (piece.used || (round != 0 && piece.tag != round)) continue;
      piece.used = true;
      placed = true;
      const std::string& tag_name = DisplayName(context, piece.tag);
      if (text.size() + piece.text.size() + tag_name.size() + 4 >= std::size_t(kReadChars)) {
        continue;  // dropped, but counted as placed
      }
      if (!first) {
        text += Label(kLabelSemicolon);
        text += Label(kLabelSpace);
        if (custom && round != kGedPlac) {
          text += tag_name;
          text += Label(kLabelColon);
          text += Label(kLabelSpace);
        }
      }
      text += piece.text;
      first = false;
    }
  }
  if (text.size() > std::size_t(kLineChars)) text.resize(kLineChars);
  if (placed && !text.empty()) {
    GedImp_DefineFact(context, p.individual, p.marriage);
    if (p.code != kImpNoFact && p.code != 0) {
      if (p.individual != 0 && p.code == IND_NAME) {
        GedImp_SetName(context, p.individual, text.c_str(), IND_NAME, p.valueIndex);
      } else {
        std::u16string wide(text.size() + 1, u'\0');
        WStr_FromNarrow(text.c_str(), wide.data());
        if (p.individual != 0) {
          Ind_SetFactLineEx(file, p.individual, p.code, wide.c_str(), p.valueIndex);
        } else if (p.marriage != 0) {
          Mrg_SetFactLineEx(file, p.marriage, p.code, wide.c_str(), p.valueIndex);
        }
      }
    }
  }
  p = GedPendingFact{};
}

// ---- Facts.

void GedImp_Fact(GedContext* context, std::uint32_t individual, std::uint32_t marriage) {
  GedImport& g = GedImp(context);
  GedTagId tag = g.tag;
  // A family's own second fact: the export writes the marriage's second built-in fact (the
  // marriage ending, whichever kind its status gives it) as this tag, and it comes back there.
  bool own_second_fact = false;
  if (individual != 0) {
    tag = GedTag_InTree(g.tag);
  } else if (marriage != 0) {
    tag = GedTag_InFamTree(g.tag);
    if (tag == kGedFamFa1Alias) {
      tag = kGedOwnCoha;
      own_second_fact = true;
    }
  }
  std::uint32_t mapped = 0;
  if (!context->importAll) {
    for (int i = 0; i < context->mapping.count && i < kGedMappingMax; ++i) {
      if (context->mapping.first[i] == tag) mapped = context->mapping.second[i];
    }
  }
  std::uint32_t flags = tag != 0 ? GedTag_Flags(tag) : 0;
  if (flags != 0 && flags != kGedEvenTag) {
    if (mapped != 0 || tag == kGedTemp || tag == kGedOwnCoha || context->importAll) {
      // A tag the user mapped to a fact of their own is named by that fact's label, so that it
      // lands in that fact; otherwise the tag names its fact type.
      std::string name = DisplayName(context, tag);
      if (own_second_fact && mapped == 0) {
        const char* second = Fact_Name(FileOf(context), MRG_DATE_1);
        if (second != nullptr && *second != '\0') name = second;
      }
      if (mapped != 0 && mapped != IND_NAME) {
        const char* label =
            Fact_LabelText(FileOf(context), individual, marriage, mapped, 1, 0, 0, 0, 0);
        if (label != nullptr && *label != '\0' &&
            Fact_FindCustomInd(FileOf(context), label, kValueDate) != kNoSuchFact) {
          name = label;
        }
      }
      std::uint32_t code = 0;
      std::uint16_t index = 0;
      bool first = false;
      GedImp_FindFact(context, individual, marriage, name.c_str(), &code, &index, &first, 0);
      GedImp_BeginFact(context, code, index, individual, marriage, first, tag, name.c_str());
    } else {
      flags = 0;
    }
  }
  if (flags & kGedNameLike) {
    if (individual != 0) {
      GedImp_Name(context, individual, 2);
    } else {
      GedLine_SkipSubtree(context);
    }
  } else if (flags & kGedPlainValue) {
    GedImp_TextField(context, individual, marriage, g.pending.code, kPieceChars, 1, 1, 0);
  } else if (flags & kGedEvent) {
    GedImp_DefineFact(context, individual, marriage);
    GedImp_EventDetails(context, individual, marriage);
  } else if (flags & (kGedPlace | kGedAddressLine)) {
    if (individual != 0) {
      GedImp_Address(context, individual);
    } else {
      GedLine_SkipSubtree(context);
    }
  } else if (flags & kGedNoteLike) {
    if (IsPointer(g.value)) {
      GedLine_SkipSubtree(context);
    } else {
      GedImp_Notes(context, individual, marriage);
    }
  } else if (flags & kGedEvenTag) {
    GedImp_Event(context, individual, marriage);
  } else if (flags & kGedPhone) {
    if (individual != 0) {
      GedImp_TextField(context, individual, 0, IND_PHONE, kDirectChars, 1, 1, 1);
    } else {
      GedLine_SkipSubtree(context);
    }
  } else if (flags & kGedMedical) {
    if (individual != 0) {
      TextWithCitations(context, individual, IND_MEDICAL, kMedicalChars);
    } else {
      GedImp_ProblemSkip(context, kGedProbUnexpectedTag);
    }
  } else if (flags & kGedReferenceLike) {
    GedImp_TextField(context, individual, marriage, individual != 0 ? IND_REF_NUM : MRG_REF_NUM,
                     int(kRefNumChars), 1, 1, 1);
  } else {
    const GedTagId parent = individual != 0 ? kGedIndi : kGedFam;
    GedImp_ProblemSkip(
        context, GedTag_InChildTree(g.tag, parent) != 0 ? kGedProbNotTaken : kGedProbUnexpectedTag);
    g.pending = GedPendingFact{};
    return;
  }
  GedImp_FlushFactText(context);
}

namespace {

struct CitedTextReading {
  GedContext* context;
  std::uint32_t individual;
  std::uint32_t field;
};

void CitedTextCitation(CitedTextReading& r, GedTagId /*tag*/) {
  GedCitation citation;
  GedImp_Citation(r.context, &citation);
  GedImp_AttachCitation(r.context, r.individual, 0, r.field, 0, citation);
}

// n _MDCL <text> and n CAUS <CAUSE_OF_EVENT> below a death
constexpr GedRule<CitedTextReading> kCitedTextRules[] = {
    {kGedSour, CitedTextCitation},  // +1 <<SOURCE_CITATION>> {0:M}
};
constexpr GedGrammar kCitedTextGrammar(kCitedTextRules, GedRead_Unexpected<CitedTextReading>);

// A text set straight in an individual's field (cut to its length) whose SOUR lines below are
// the citations of that field; nothing else has a place below it.
void TextWithCitations(GedContext* context, std::uint32_t individual, std::uint32_t field,
                       int max_length) {
  std::string text = GedImp(context).value;
  if (text.size() > std::size_t(max_length)) text.resize(std::size_t(max_length));
  SetDirect(context, individual, 0, field, 0, text);
  CitedTextReading reading{context, individual, field};
  GedImp_ReadChildren(context, kCitedTextGrammar, reading);
}

// A CAUS line below the first value of a fact: the cause of death, when the fact is the
// individual's death; anywhere else it has no place.
void DeathCause(GedContext* context, std::uint32_t individual) {
  if (individual == 0 || GedImp(context).pending.code != IND_DATE_1) {
    GedImp_ProblemSkip(context, kGedProbUnexpectedTag);
    return;
  }
  TextWithCitations(context, individual, IND_DEATH_CAUSE, kDirectChars);
}

}  // namespace

namespace {

// The lines below a fact's line. held: the fact holds something besides its notes, so that it
// is no bare event. For an EVEN line (even): its date, stored once a TYPE line may have named the
// fact, and whether one has.
struct FactReading {
  GedContext* context;
  std::uint32_t individual;
  std::uint32_t marriage;
  bool held = false;
  bool even = false;
  bool typed = false;
  PackedDate date = DateEmpty();
};

void FactCause(FactReading& r, GedTagId /*tag*/) {
  GedContext* context = r.context;
  r.held = true;
  if (GedImp(context).pending.firstValue) {
    DeathCause(context, r.individual);
  } else {
    GedImp_TextField(context, r.individual, r.marriage, GedImp(context).pending.code, kPieceChars,
                     1, 1, 0);
  }
}

// A piece of the fact's text line read from the line's value alone.
void FactValuePiece(FactReading& r, GedTagId /*tag*/) {
  r.held = true;
  GedImp_TextField(r.context, r.individual, r.marriage, GedImp(r.context).pending.code, kPieceChars,
                   1, 1, 0);
}

// A piece of the fact's text line read with its continuation lines.
void FactTextPiece(FactReading& r, GedTagId /*tag*/) {
  r.held = true;
  GedImp_PlaceText(r.context, r.individual, r.marriage, GedImp(r.context).pending.code, kPieceChars,
                   1, 0);
}

void FactDate(FactReading& r, GedTagId /*tag*/) {
  GedContext* context = r.context;
  // A date the stored date cannot hold is kept in the notes: the event is no bare one.
  r.held = r.held || *GedImp(context).value != '\0';
  StoreDate(context, r.individual, r.marriage, GedImp_Date(context));
  GedLine_SkipSubtree(context);
}

// A note written below the fact goes into the owner's notes; one in a record of its own was
// placed there from the record.
void FactNote(FactReading& r, GedTagId /*tag*/) {
  if (IsPointer(GedImp(r.context).value)) {
    GedLine_SkipSubtree(r.context);
  } else {
    GedImp_Notes(r.context, r.individual, r.marriage);
  }
}

void FactCitation(FactReading& r, GedTagId /*tag*/) {
  GedContext* context = r.context;
  GedCitation citation;
  GedImp_Citation(context, &citation);
  // Below an EVEN line it is kept only once a TYPE line has named the fact.
  if (!citation.HoldsAnything() || (r.even && !r.typed)) return;
  r.held = true;
  GedImp_DefineFact(context, r.individual, r.marriage);
  const GedPendingFact& p = GedImp(context).pending;
  GedImp_AttachCitation(context, r.individual, r.marriage, p.code, p.valueIndex, citation);
}

// EVENT_DETAIL, below an event's line: n [BIRT|DEAT|MARR|...] [Y|<NULL>]
constexpr GedRule<FactReading> kEventDetailRules[] = {
    {0, GedRead_Skip},           // a tag outside the vocabulary (logged when it was read)
    {kGedFamc, GedRead_Skip},    // +1 FAMC @<XREF:FAM>@ (BIRT, CHR, ADOP: the child's family)
    {kGedCaus, FactCause},       // +1 CAUS <CAUSE_OF_EVENT> {0:1}
    {kGedQuay, FactValuePiece},  // +1 QUAY <CERTAINTY_ASSESSMENT> (our older files)
    {kGedDate, FactDate},        // +1 DATE <DATE_VALUE> {0:1}
    {kGedNote, FactNote},        // +1 <<NOTE_STRUCTURE>> {0:M}
    {kGedPlac, FactTextPiece},   // +1 <<PLACE_STRUCTURE>> {0:1}
    {kGedStat, FactTextPiece},   // +1 STAT <LDS_..._DATE_STATUS> {0:1} (LDS_INDIVIDUAL_ORDINANCE)
    {kGedTemp, FactTextPiece},   // +1 TEMP <TEMPLE_CODE> {0:1} (LDS_INDIVIDUAL_ORDINANCE)
    {kGedSour, FactCitation},    // +1 <<SOURCE_CITATION>> {0:M}
};
constexpr GedGrammar kEventDetailGrammar(kEventDetailRules, GedRead_Unexpected<FactReading>);

// The address of an event in the files of one program is the individual's own address.
void EvenAddress(FactReading& r, GedTagId tag) {
  GedContext* context = r.context;
  if (r.individual == 0 || std::strncmp(GedImp(context).sourceProgram, "CFT", 3) != 0) {
    GedLine_SkipSubtree(context);
  } else if (tag == kGedAddr) {
    GedImp_Address(context, r.individual);
  } else {
    GedImp_TextField(context, r.individual, 0, IND_PHONE, kDirectChars, 1, 1, 1);
  }
}

void EvenDate(FactReading& r, GedTagId /*tag*/) {
  r.date = GedImp_Date(r.context);
  GedLine_SkipSubtree(r.context);
}

void EvenType(FactReading& r, GedTagId /*tag*/) {
  GedContext* context = r.context;
  std::uint32_t code = 0;
  std::uint16_t index = 0;
  bool first = false;
  const std::string name = GedImp(context).value;
  GedImp_FindFact(context, r.individual, r.marriage, name.c_str(), &code, &index, &first, 0);
  GedImp_SetPendingFact(context, code, index, r.individual, r.marriage, first, kGedEven,
                        name.c_str());
  r.typed = code != kImpNoFact;
  GedLine_SkipSubtree(context);
}

// EVEN [<EVENT_DESCRIPTOR>|<NULL>], the event the TYPE line names
constexpr GedRule<FactReading> kEvenRules[] = {
    {0, GedRead_Skip},           // a tag outside the vocabulary (logged when it was read)
    {kGedType, EvenType},        // +1 TYPE <EVENT_DESCRIPTOR> {0:1}
    {kGedAddr, EvenAddress},     // +1 <<ADDRESS_STRUCTURE>> {0:1}
    {kGedPhon, EvenAddress},     // +1 PHON <PHONE_NUMBER> {0:3}
    {kGedAge, FactTextPiece},    // +1 AGE <AGE_AT_EVENT> {0:1}
    {kGedPlac, FactTextPiece},   // +1 <<PLACE_STRUCTURE>> {0:1}
    {kGedTemp, FactTextPiece},   // +1 TEMP <TEMPLE_CODE> (our older files)
    {kGedCaus, FactValuePiece},  // +1 CAUS <CAUSE_OF_EVENT> {0:1}
    {kGedQuay, FactValuePiece},  // +1 QUAY <CERTAINTY_ASSESSMENT> (our older files)
    {kGedDate, EvenDate},        // +1 DATE <DATE_VALUE> {0:1}
    {kGedNote, FactNote},        // +1 <<NOTE_STRUCTURE>> {0:M}
    {kGedSour, FactCitation},    // +1 <<SOURCE_CITATION>> {0:M}
};
constexpr GedGrammar kEvenGrammar(kEvenRules, GedRead_Unexpected<FactReading>);

}  // namespace

void GedImp_EventDetails(GedContext* context, std::uint32_t individual, std::uint32_t marriage) {
  GedImport& g = GedImp(context);
  if (!GedTag_IsEvent(g.tag)) {
    // A fact line whose own tag is no event: its value is the fact's text.
    std::string text = g.value;
    if (text.size() > std::size_t(kDirectChars)) text.resize(kDirectChars);
    if (text.empty()) text = DisplayName(context, g.tag);
    GedImp_QueueText(context, g.pending.code, text, g.tag);
    GedLine_SkipSubtree(context);
    return;
  }
  // "Y" says that the event happened and nothing more; it is no text of the fact.
  if (*g.value != '\0' && !SaysItHappened(g.value)) {
    std::string value = g.value;
    if (value.size() > std::size_t(kPieceChars)) value.resize(kPieceChars);
    GedImp_QueueText(context, g.pending.code, value, g.tag);
  }
  FactReading reading{context, individual, marriage};
  reading.held = !g.pending.queue.empty();
  GedImp_ReadChildren(context, kEventDetailGrammar, reading);
  // An event with nothing more than its line (or "Y") happened all the same: it is stored with
  // the status that says so in place of a date, and no place.
  if (!reading.held && !g.denied) {
    const std::uint32_t code = g.pending.code;
    StoreDate(context, individual, marriage,
              GedDate_Happened(individual != 0 && code == IND_DATE_1,
                               individual == 0 && code == MRG_DATE_0));
  }
}

void GedImp_Event(GedContext* context, std::uint32_t individual, std::uint32_t marriage) {
  GedImport& g = GedImp(context);
  GedImp_BeginFact(context, kImpNoFact, 0, individual, marriage, false, kGedEven,
                   DisplayName(context, kGedEven).c_str());
  if (*g.value != '\0') GedImp_QueueText(context, kImpNoFact, g.value, kGedEven);
  FactReading reading{context, individual, marriage};
  reading.even = true;
  GedImp_ReadChildren(context, kEvenGrammar, reading);
  if (!reading.typed) {
    // Without a TYPE the fact is the user-defined fact named after EVEN itself.
    std::uint32_t code = 0;
    std::uint16_t index = 0;
    bool first = false;
    const std::string name = DisplayName(context, kGedEven);
    GedImp_FindFact(context, individual, marriage, name.c_str(), &code, &index, &first, 1);
    GedImp_SetPendingFact(context, code, index, individual, marriage, first, kGedEven,
                          name.c_str());
  }
  StoreDate(context, individual, marriage, reading.date);
}

PackedDate GedImp_Date(GedContext* context) {
  GedImport& g = GedImp(context);
  auto found = g.dates.find(g.value);
  if (found == g.dates.end()) {
    GedDateReading reading = GedDate_Read(FileOf(context), g.value);
    if (g.dates.size() >= kDatesRemembered) {
      if (!reading.kept.empty()) KeepDateText(context, reading.kept);
      return reading.date;
    }
    found = g.dates.emplace(g.value, std::move(reading)).first;
  }
  const GedDateReading& reading = found->second;
  if (!reading.kept.empty()) KeepDateText(context, reading.kept);
  return reading.date;
}

namespace {

// The lines of an individual's address. next: the field a CONT line fills (the one after the
// last line read), 0 when none is left.
struct AddressReading {
  GedContext* context;
  std::uint32_t individual;
  std::uint32_t next;
};

void SetAddressField(AddressReading& r, std::uint32_t field) {
  std::string text = GedImp(r.context).value;
  if (text.size() > std::size_t(kDirectChars)) text.resize(kDirectChars);
  SetDirect(r.context, r.individual, 0, field, 0, text);
}

// The field after an address field in the order its CONT lines fill them.
std::uint32_t FieldAfter(std::uint32_t field) {
  static constexpr std::uint32_t kAfter[] = {IND_STREET_2, IND_CITY,  IND_STATE, IND_ZIP,
                                             IND_COUNTRY,  IND_EMAIL, 0};
  for (std::size_t i = 0; kAfter[i] != 0; ++i) {
    if (kAfter[i] == field) return kAfter[i + 1];
  }
  return field == IND_STREET_1 ? IND_STREET_2 : 0;
}

// A line that names its field; the next CONT line fills the field after it.
template <std::uint32_t kField, std::uint32_t kNext>
void AddrField(AddressReading& r, GedTagId /*tag*/) {
  SetAddressField(r, kField);
  r.next = kNext;
  GedLine_SkipSubtree(r.context);
}

void AddrCountry(AddressReading& r, GedTagId /*tag*/) {
  if (r.next != 0) SetAddressField(r, r.next);
  r.next = 0;
  GedLine_SkipSubtree(r.context);
}

void AddrContinued(AddressReading& r, GedTagId /*tag*/) {
  if (r.next != 0) {
    SetAddressField(r, r.next);
    r.next = FieldAfter(r.next);
  }
  GedLine_SkipSubtree(r.context);
}

void AddrPhone(AddressReading& r, GedTagId /*tag*/) {
  SetAddressField(r, IND_PHONE);
  GedLine_SkipSubtree(r.context);
}

// ADDRESS_STRUCTURE := n ADDR <ADDRESS_LINE>
constexpr GedRule<AddressReading> kAddressRules[] = {
    {0, GedRead_Skip},                                  // a tag outside the vocabulary
    {kGedCont, AddrContinued},                          // +1 CONT <ADDRESS_LINE> {0:M}
    {kGedAdr1, AddrField<IND_STREET_1, IND_STREET_2>},  // +1 ADR1 <ADDRESS_LINE1> {0:1}
    {kGedAdr2, AddrField<IND_STREET_2, IND_CITY>},      // +1 ADR2 <ADDRESS_LINE2> {0:1}
    {kGedCity, AddrField<IND_CITY, IND_STATE>},         // +1 CITY <ADDRESS_CITY> {0:1}
    {kGedStae, AddrField<IND_STATE, IND_ZIP>},          // +1 STAE <ADDRESS_STATE> {0:1}
    {kGedPost, AddrField<IND_ZIP, IND_COUNTRY>},        // +1 POST <ADDRESS_POSTAL_CODE> {0:1}
    // The country goes where the lines before it have come to, as older files put there.
    {kGedCtry, AddrCountry},  // +1 CTRY <ADDRESS_COUNTRY> {0:1}
    {kGedPhon, AddrPhone},    // n PHON <PHONE_NUMBER> {0:3}, written below ADDR by some files
};
constexpr GedGrammar kAddressGrammar(kAddressRules, GedRead_Unexpected<AddressReading>);

}  // namespace

void GedImp_Address(GedContext* context, std::uint32_t individual) {
  AddressReading reading{context, individual, IND_STREET_2};
  SetAddressField(reading, IND_STREET_1);
  GedImp_ReadChildren(context, kAddressGrammar, reading);
}

// ---- Notes and citations.

namespace {

// A note's text in the run's note buffer: where it started, where it has come to, and the
// blanks its last piece ended with (a CONC piece joins after them).
struct NoteReading {
  GedContext* context;
  std::int32_t level;
  int start;
  int position;
  int blanks;
};

void NoteContinued(NoteReading& r, GedTagId tag) {
  GedContext* context = r.context;
  GedImport& g = GedImp(context);
  char16_t* text = g.noteText.data();
  bool fits = true;
  // CONT starts a new line; CONC goes on the same line with nothing between, as GEDCOM asks (a
  // line broken inside a word comes back whole).
  if (tag == kGedCont && r.position > r.start) {
    fits = GedText_AppendNote(text, &r.position, "\r\n");
  } else if (tag == kGedConc) {
    fits = GedText_AppendBlanks(text, kGedNoteChars, &r.position, r.blanks);
  }
  r.blanks = g.trailingBlanks;
  if (fits) fits = GedText_AppendNote(text, &r.position, g.value);
  if (!fits) {
    // The rest of the note has no room either.
    GedImp_ProblemSkip(context, kGedProbNoteTooLong);
    while (!g.ended && g.level > r.level) GedLine_SkipSubtree(context);
    return;
  }
  GedLine_SkipSubtree(context);
}

// NOTE_STRUCTURE := n NOTE [<SUBMITTER_TEXT>|<NULL>]
constexpr GedRule<NoteReading> kNoteRules[] = {
    {0, GedRead_Skip},          // a tag outside the vocabulary (logged when it was read)
    {kGedConc, NoteContinued},  // +1 [CONC|CONT] <SUBMITTER_TEXT> {0:M}
    {kGedCont, NoteContinued},
};
constexpr GedGrammar kNoteGrammar(kNoteRules, GedRead_Unexpected<NoteReading>);

}  // namespace

void GedImp_Notes(GedContext* context, std::uint32_t individual, std::uint32_t marriage) {
  GedImport& g = GedImp(context);
  FamilyFile* file = FileOf(context);
  std::vector<char16_t>& text = g.noteText;
  int position = LoadNotes(context, individual, marriage);
  const int before = position;
  bool fits = true;
  if (position > 0) fits = GedText_AppendNote(text.data(), &position, "\r\n");
  const int start = position;
  if (fits && *g.value != '\0') fits = GedText_AppendNote(text.data(), &position, g.value);
  if (!fits) {
    GedImp_ProblemSkip(context, kGedProbNoteTooLong);
  } else {
    NoteReading reading{context, g.level, start, position, g.trailingBlanks};
    GedImp_ReadChildren(context, kNoteGrammar, reading);
    position = reading.position;
  }
  if (position == before) return;
  if (individual != 0) {
    Notes_SetIndText(file, individual, text.data());
  } else if (marriage != 0) {
    Notes_SetMrgText(file, marriage, text.data());
  }
}

namespace {

constexpr int kCitationText = 2000;
constexpr int kCitationPage = 256;
constexpr int kCitationComment = 3200;

std::u16string WideText(GedContext* context, int capacity) {
  std::vector<char16_t> buffer(std::size_t(capacity) + 1, u'\0');
  GedLine_ReadText(context, buffer.data(), capacity);
  return buffer.data();
}

void AppendBounded(GedContext* context, std::u16string* to, const std::u16string& text,
                   std::size_t capacity) {
  if (to->size() + text.size() > capacity) {
    GedImp_Problem(context, kGedProbTooLong);
    to->append(text.substr(0, capacity - std::min(capacity, to->size())));
    return;
  }
  to->append(text);
}

std::u16string WideOf(const char* text) {
  std::u16string wide(std::strlen(text) + 1, u'\0');
  WStr_FromNarrow(text, wide.data());
  wide.resize(std::strlen(text));
  return wide;
}

// The current line and every line below it as text lines, appended to the comment.
void AppendStructure(GedContext* context, std::u16string* to, int capacity) {
  std::vector<char16_t> buffer(std::size_t(capacity) + 1, u'\0');
  std::copy(to->begin(), to->begin() + std::min<std::size_t>(to->size(), std::size_t(capacity)),
            buffer.begin());
  GedLine_ReadStructureText(context, buffer.data(), capacity);
  *to = buffer.data();
}

void CitationNote(GedContext* context, GedCitation* c) {
  GedImport& g = GedImp(context);
  if (IsPointer(g.value)) {
    AppendStructure(context, &c->comment, kCitationComment);
    return;
  }
  const std::int32_t level = g.level;
  c->comment = WideText(context, kCitationComment);
  if (!g.ended && g.level > level) {
    AppendStructure(context, &c->comment, kCitationComment);
    // What ReadStructureText leaves current is the next line at the note's level or above.
  }
}

struct CitationReading {
  GedContext* context;
  GedCitation* citation;
};

void CitDataPiece(CitationReading& r, GedTagId tag) {
  GedContext* context = r.context;
  std::u16string& text = r.citation->text;
  if (!text.empty()) AppendBounded(context, &text, u" ", kCitationText);
  if (tag == kGedDate) {
    AppendBounded(context, &text, WideOf(GedImp(context).value), kCitationText);
    GedLine_SkipSubtree(context);
  } else {
    AppendBounded(context, &text, WideText(context, kCitationText), kCitationText);
  }
}

// +1 DATA {0:1} (SOURCE_CITATION, pointer form)
constexpr GedRule<CitationReading> kCitationDataRules[] = {
    {kGedDate, CitDataPiece},  // +2 DATE <ENTRY_RECORDING_DATE> {0:1}
    {kGedText, CitDataPiece},  // +2 TEXT <TEXT_FROM_SOURCE> {0:M} +3 [CONC|CONT]
};
constexpr GedGrammar kCitationDataGrammar(kCitationDataRules, GedRead_Unexpected<CitationReading>);

void CitNote(CitationReading& r, GedTagId /*tag*/) { CitationNote(r.context, r.citation); }

void CitData(CitationReading& r, GedTagId /*tag*/) {
  GedImp_ReadChildren(r.context, kCitationDataGrammar, r);
}

// The event and the certainty go into the text behind their tags.
void CitTagged(CitationReading& r, GedTagId tag) {
  std::u16string& text = r.citation->text;
  const char* abbr = GedTag_AbbrText(tag);
  const std::u16string tag_text = WideOf(abbr != nullptr ? abbr : "");
  const std::u16string value = WideText(r.context, kCitationText);
  if (text.size() + tag_text.size() + 1 <= std::size_t(kCitationText)) {
    text += tag_text + u" ";
    text += value.substr(0, std::size_t(kCitationText) - text.size());
  }
}

void CitPage(CitationReading& r, GedTagId /*tag*/) {
  AppendBounded(r.context, &r.citation->page, WideText(r.context, kCitationPage), kCitationPage);
}

void CitText(CitationReading& r, GedTagId /*tag*/) {
  r.citation->text = WideText(r.context, kCitationText);
}

// SOURCE_CITATION := n SOUR @<XREF:SOUR>@ (pointer to a source record)
constexpr GedRule<CitationReading> kCitationRules[] = {
    {kGedPage, CitPage},    // +1 PAGE <WHERE_WITHIN_SOURCE> {0:1}
    {kGedEven, CitTagged},  // +1 EVEN <EVENT_TYPE_CITED_FROM> {0:1}
    {kGedData, CitData},    // +1 DATA {0:1}
    {kGedQuay, CitTagged},  // +1 QUAY <CERTAINTY_ASSESSMENT> {0:1}
    {kGedNote, CitNote},    // +1 <<NOTE_STRUCTURE>> {0:M}
};
constexpr GedGrammar kCitationGrammar(kCitationRules, GedRead_Unexpected<CitationReading>);

// SOURCE_CITATION := n SOUR <SOURCE_DESCRIPTION> +1 [CONC|CONT] (systems without source records)
constexpr GedRule<CitationReading> kDescriptionRules[] = {
    {kGedText, CitText},  // +1 TEXT <TEXT_FROM_SOURCE> {0:M}
    {kGedNote, CitNote},  // +1 <<NOTE_STRUCTURE>> {0:M}
};
constexpr GedGrammar kDescriptionGrammar(kDescriptionRules, GedRead_Unexpected<CitationReading>);

}  // namespace

void GedImp_Citation(GedContext* context, GedCitation* c) {
  GedImport& g = GedImp(context);
  *c = GedCitation{};
  const std::int32_t level = g.level;
  CitationReading reading{context, c};
  if (IsPointer(g.value)) {
    const std::string id = GedLine_PointerOf(g.value);
    // A source not in the table is dropped without a problem; the rest of the citation stays.
    c->source = !id.empty() ? GedXref_Source(context, id.c_str()) : 0;
    GedLine_Next(context, 1);
    GedImp_ReadBelow(context, level, kCitationGrammar, reading);
  } else {
    c->comment = WideText(context, kCitationComment);
    GedImp_ReadBelow(context, level, kDescriptionGrammar, reading);
  }
}

void GedImp_AttachCitation(GedContext* context, std::uint32_t individual, std::uint32_t marriage,
                           std::uint32_t field, std::uint16_t value_index, const GedCitation& c) {
  if (!c.HoldsAnything() || field == 0 || field == kImpNoFact) return;
  const char16_t flag[2] = {c.text.empty() ? u'\0' : char16_t(kCitationIncludeText), u'\0'};
  FamilyFile* file = FileOf(context);
  if (individual != 0) {
    Citation_SetInd(file, individual, FIELDCODE(field), c.source, c.text.c_str(), c.page.c_str(),
                    c.comment.c_str(), flag, value_index, 0, kCitationListGeneral);
  } else if (marriage != 0) {
    Citation_SetMrg(file, marriage, FIELDCODE(field), c.source, c.text.c_str(), c.page.c_str(),
                    c.comment.c_str(), flag, value_index, 0, kCitationListGeneral);
  }
}
