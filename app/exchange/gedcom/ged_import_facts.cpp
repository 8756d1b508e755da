// The import of facts, names, dates and places: every line below an individual or family record
// that is not a name, sex or link becomes a fact of the family file. The fact's type comes from
// the tag's name (or an EVEN line's TYPE); its date is parsed, its place fitted to its field, and
// the pieces of its text line (value, place, cause, quality...) are joined in a fixed order.
#include <algorithm>
#include <cstring>
#include <string>

#include "app/exchange/gedcom/ged_import.h"
#include "app/names/citation.h"
#include "app/names/stored_name.h"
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
#include "wrapper/string_res.h"

namespace {

constexpr std::uint32_t kImpNoFact = 0xFFFE;
constexpr GedTagId kGedTagAdopted = 142;
constexpr GedTagId kGedTagDivorceOther = 219;
constexpr GedTagId kGedTagDivorceAlias = 208;
constexpr GedTagId kGedTagOwnEvent = kGedImpTemp;
constexpr int kPieceChars = 256;
constexpr int kDirectChars = 80;
constexpr int kReadChars = 514;
constexpr int kLineChars = 257;
constexpr int kMedicalChars = 200;
constexpr int kNameChars = 50;
constexpr int kFencedNameChars = 48;
constexpr unsigned kLabelSpace = 514;
constexpr unsigned kLabelColon = 516;
constexpr unsigned kLabelSemicolon = 518;
constexpr unsigned kStringNameAsRead = 11797;

FamilyFile* FileOf(GedContext* context) { return context->file; }

const std::string& DisplayName(GedContext* context, GedTagId tag) {
  return GedImp_Text(context, kGedNameTextBase + tag);
}

// The value of the current line read with its continuation lines, narrowed.
std::string ReadValue(GedContext* context, int capacity) {
  std::vector<char16_t> wide(std::size_t(capacity) + 1);
  GedLine_ReadText(context, wide.data(), capacity);
  std::string narrow(std::size_t(capacity) + 1, '\0');
  WStr_ToNarrow(wide.data(), narrow.data());
  narrow.resize(std::strlen(narrow.c_str()));
  return narrow;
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

// The fences a name's slashes give: the opening one at the start or after a blank and before a
// word, the closing one after a word and before a blank or the end (the last such wins);
// otherwise the last two slashes.
void ChooseFences(const std::string& text, int* open, int* close) {
  std::vector<int> slashes;
  for (int i = 0; i < int(text.size()); ++i) {
    if (text[std::size_t(i)] == '/') slashes.push_back(i);
  }
  *open = *close = -1;
  for (int i : slashes) {
    const bool starts = i == 0 || text[std::size_t(i) - 1] == ' ';
    const bool before_word = i + 1 < int(text.size()) && text[std::size_t(i) + 1] != ' ';
    if (starts && before_word) {
      *open = i;
      break;
    }
  }
  if (*open >= 0) {
    for (int i : slashes) {
      if (i <= *open) continue;
      const bool after_word = text[std::size_t(i) - 1] != ' ';
      const bool ends = i + 1 == int(text.size()) || text[std::size_t(i) + 1] == ' ';
      if (after_word && ends) *close = i;
    }
  }
  if (*open < 0 || *close < 0) {
    if (slashes.size() >= 2) {
      *open = slashes[slashes.size() - 2];
      *close = slashes.back();
    } else {
      *open = slashes.empty() ? -1 : slashes[0];
      *close = -1;
    }
  }
}

// A name's text parsed, as the record layer parses a name it stores.
struct ParsedName {
  std::string text;
  StoredName name{};
};

ParsedName Parse(std::string text) {
  ParsedName parsed;
  parsed.text = std::move(text);
  Name_Parse(&parsed.name, parsed.text.c_str());
  return parsed;
}

std::string SurnameOf(const ParsedName& parsed) {
  char surname[kNamePartSize] = {};
  Name_GetParts(&parsed.name, nullptr, nullptr, surname, nullptr);
  return surname;
}

// The text of a name as it will be stored. Deciding on the fences parses the name with and
// without them; the parse of the text chosen is handed back in *parsed (with the text it is
// of), so that storing the name need not parse it again.
std::string ConvertName(GedContext* context, std::string text, int* slashes, bool* cut,
                        ParsedName* parsed);
void StoreName(FamilyFile* file, std::uint32_t individual, std::uint32_t field,
               std::uint16_t value_index, std::string text, const ParsedName& parsed);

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
    if (tag == kGedTagDivorceAlias) {
      tag = kGedTagDivorceOther;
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
    if (mapped != 0 || tag == kGedTagOwnEvent || tag == kGedTagDivorceOther || context->importAll) {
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

// A text set straight in an individual's field (cut to its length) whose SOUR lines below are
// the citations of that field; nothing else has a place below it.
void TextWithCitations(GedContext* context, std::uint32_t individual, std::uint32_t field,
                       int max_length) {
  GedImport& g = GedImp(context);
  std::string text = g.value;
  if (text.size() > std::size_t(max_length)) text.resize(std::size_t(max_length));
  SetDirect(context, individual, 0, field, 0, text);
  const std::int32_t level = g.level;
  GedLine_Next(context, 1);
  while (!g.ended && g.level > level) {
    if (g.level > level + 1) {
      GedImp_ProblemSkip(context, kGedProbLevelJump);
    } else if (g.tag == kGedSour) {
      GedCitation citation;
      GedImp_Citation(context, &citation);
      GedImp_AttachCitation(context, individual, 0, field, 0, citation);
    } else {
      GedImp_ProblemSkip(context, kGedProbUnexpectedTag);
    }
  }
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
  if (*g.value != '\0') {
    std::string value = g.value;
    if (value.size() > std::size_t(kPieceChars)) value.resize(kPieceChars);
    GedImp_QueueText(context, g.pending.code, value, g.tag);
  }
  const std::int32_t level = g.level;
  GedLine_Next(context, 1);
  while (!g.ended && g.level > level) {
    if (g.level > level + 1) {
      GedImp_ProblemSkip(context, kGedProbLevelJump);
      continue;
    }
    switch (g.tag) {
      case 0:
      case kGedFamc:
        GedLine_SkipSubtree(context);
        break;
      case kGedCaus:
        if (g.pending.firstValue) {
          DeathCause(context, individual);
        } else {
          GedImp_TextField(context, individual, marriage, g.pending.code, kPieceChars, 1, 1, 0);
        }
        break;
      case kGedImpQuay:
        GedImp_TextField(context, individual, marriage, g.pending.code, kPieceChars, 1, 1, 0);
        break;
      case kGedDate:
        StoreDate(context, individual, marriage, GedImp_Date(context));
        GedLine_SkipSubtree(context);
        break;
      case kGedNote:
        if (IsPointer(g.value)) {
          GedLine_SkipSubtree(context);
        } else {
          GedImp_Notes(context, individual, marriage);
        }
        break;
      case kGedPlac:
      case kGedImpStat:
      case kGedImpTemp:
        GedImp_PlaceText(context, individual, marriage, g.pending.code, kPieceChars, 1, 0);
        break;
      case kGedSour: {
        GedCitation citation;
        GedImp_Citation(context, &citation);
        if (citation.HoldsAnything()) {
          GedImp_DefineFact(context, individual, marriage);
          GedImp_AttachCitation(context, individual, marriage, g.pending.code, g.pending.valueIndex,
                                citation);
        }
        break;
      }
      default:
        GedImp_ProblemSkip(context, kGedProbUnexpectedTag);
        break;
    }
  }
}

void GedImp_Event(GedContext* context, std::uint32_t individual, std::uint32_t marriage) {
  GedImport& g = GedImp(context);
  PackedDate date = DateEmpty();
  bool typed = false;
  const std::int32_t level = g.level;
  GedImp_BeginFact(context, kImpNoFact, 0, individual, marriage, false, kGedEven,
                   DisplayName(context, kGedEven).c_str());
  if (*g.value != '\0') GedImp_QueueText(context, kImpNoFact, g.value, kGedEven);
  GedLine_Next(context, 1);
  while (!g.ended && g.level > level) {
    if (g.level > level + 1) {
      GedImp_ProblemSkip(context, kGedProbLevelJump);
      continue;
    }
    switch (g.tag) {
      case 0:
        GedLine_SkipSubtree(context);
        break;
      case kGedAddr:
      case kGedPhon:
        if (individual != 0 && std::strncmp(g.sourceProgram, "CFT", 3) == 0) {
          if (g.tag == kGedAddr) {
            GedImp_Address(context, individual);
          } else {
            GedImp_TextField(context, individual, 0, IND_PHONE, kDirectChars, 1, 1, 1);
          }
        } else {
          GedLine_SkipSubtree(context);
        }
        break;
      case kGedImpAge:
      case kGedPlac:
      case kGedImpTemp:
        GedImp_PlaceText(context, individual, marriage, g.pending.code, kPieceChars, 1, 0);
        break;
      case kGedCaus:
      case kGedImpQuay:
        GedImp_TextField(context, individual, marriage, g.pending.code, kPieceChars, 1, 1, 0);
        break;
      case kGedDate:
        date = GedImp_Date(context);
        GedLine_SkipSubtree(context);
        break;
      case kGedNote:
        if (IsPointer(g.value)) {
          GedLine_SkipSubtree(context);
        } else {
          GedImp_Notes(context, individual, marriage);
        }
        break;
      case kGedSour: {
        // Kept only once a TYPE line has named the fact.
        GedCitation citation;
        GedImp_Citation(context, &citation);
        if (typed && citation.HoldsAnything()) {
          GedImp_DefineFact(context, individual, marriage);
          GedImp_AttachCitation(context, individual, marriage, g.pending.code, g.pending.valueIndex,
                                citation);
        }
        break;
      }
      case kGedImpType: {
        std::uint32_t code = 0;
        std::uint16_t index = 0;
        bool first = false;
        const std::string name = g.value;
        GedImp_FindFact(context, individual, marriage, name.c_str(), &code, &index, &first, 0);
        GedImp_SetPendingFact(context, code, index, individual, marriage, first, kGedEven,
                              name.c_str());
        typed = code != kImpNoFact;
        GedLine_SkipSubtree(context);
        break;
      }
      default:
        GedImp_ProblemSkip(context, kGedProbUnexpectedTag);
        break;
    }
  }
  if (!typed) {
    // Without a TYPE the fact is the user-defined fact named after EVEN itself.
    std::uint32_t code = 0;
    std::uint16_t index = 0;
    bool first = false;
    const std::string name = DisplayName(context, kGedEven);
    GedImp_FindFact(context, individual, marriage, name.c_str(), &code, &index, &first, 1);
    GedImp_SetPendingFact(context, code, index, individual, marriage, first, kGedEven,
                          name.c_str());
  }
  StoreDate(context, individual, marriage, date);
}

PackedDate GedImp_Date(GedContext* context) {
  GedImport& g = GedImp(context);
  std::string value = g.value;
  if (value.empty()) return DateEmpty();
  FamilyFile* file = FileOf(context);
  int code = 0;
  PackedDate date = DateFromString(file, value.c_str(), 0, 1, &code);
  if (code == kDateNotUnderstood) {
    value.erase(
        std::remove_if(value.begin(), value.end(), [](char c) { return c == ',' || c == '_'; }),
        value.end());
    value.erase(0, value.find_first_not_of(' ') == std::string::npos
                       ? value.size()
                       : value.find_first_not_of(' '));
    code = 0;
    date = DateFromString(file, value.c_str(), 0, 1, &code);
  }
  const auto empty = [](PackedDate d) { return date_low(d) == kDateEmptyLow; };
  if (code == 0 && !empty(date)) date = DateValidate(file, date_low(date), date_high(date), &code);
  if (code == 1 || code == kDateBadDoubleYear || code == kDateDoubleYearOutOfSeason) {
    const std::size_t cut = value.find_first_of("/-");
    if (cut != std::string::npos) {
      value.resize(cut);
      code = 0;
      date = DateFromString(file, value.c_str(), 0, 1, &code);
      if (code == 0 && !empty(date)) {
        date = DateValidate(file, date_low(date), date_high(date), &code);
      }
    }
  }
  if (code != 0) {
    GedImp_Problem(context, kGedProbBadDate);
    return DateEmpty();
  }
  return date;
}

void GedImp_Address(GedContext* context, std::uint32_t individual) {
  GedImport& g = GedImp(context);
  static constexpr std::uint32_t kAfter[] = {IND_STREET_2, IND_CITY,  IND_STATE, IND_ZIP,
                                             IND_COUNTRY,  IND_EMAIL, 0};
  const auto next_of = [](std::uint32_t field) -> std::uint32_t {
    for (std::size_t i = 0; kAfter[i] != 0; ++i) {
      if (kAfter[i] == field) return kAfter[i + 1];
    }
    return field == IND_STREET_1 ? IND_STREET_2 : 0;
  };
  const auto set = [&](std::uint32_t field) {
    std::string text = g.value;
    if (text.size() > std::size_t(kDirectChars)) text.resize(kDirectChars);
    SetDirect(context, individual, 0, field, 0, text);
  };
  set(IND_STREET_1);
  std::uint32_t next = IND_STREET_2;
  const std::int32_t level = g.level;
  GedLine_Next(context, 1);
  while (!g.ended && g.level > level) {
    if (g.level > level + 1) {
      GedImp_ProblemSkip(context, kGedProbLevelJump);
      continue;
    }
    switch (g.tag) {
      case 0:
        break;
      case kGedAdr1:
        set(IND_STREET_1);
        next = IND_STREET_2;
        break;
      case kGedAdr2:
        set(IND_STREET_2);
        next = IND_CITY;
        break;
      case kGedImpCity:
        set(IND_CITY);
        next = IND_STATE;
        break;
      case kGedImpStae:
        set(IND_STATE);
        next = IND_ZIP;
        break;
      case kGedImpPost:
        set(IND_ZIP);
        next = IND_COUNTRY;
        break;
      case kGedImpCtry:
        if (next != 0) set(next);
        next = 0;
        break;
      case kGedCont:
        if (next != 0) {
          set(next);
          next = next_of(next);
        }
        break;
      case kGedPhon:
        set(IND_PHONE);
        break;
      default:
        GedImp_ProblemSkip(context, kGedProbUnexpectedTag);
        continue;
    }
    GedLine_SkipSubtree(context);
  }
}

// ---- Names.

void GedImp_Name(GedContext* context, std::uint32_t individual, int mode) {
  GedImport& g = GedImp(context);
  std::uint16_t index = 0;
  if (mode == 1) {
    index = g.pending.valueIndex;
    g.pending = GedPendingFact{};
  }
  GedImp_SetName(context, individual, g.value, mode == 1 ? IND_NAME : IND_AKA, index);
  const std::int32_t level = g.level;
  GedLine_Next(context, 1);
  while (!g.ended && g.level > level) {
    if (g.level > level + 1) {
      GedImp_ProblemSkip(context, kGedProbLevelJump);
      continue;
    }
    switch (g.tag) {
      case kGedImpGivn:
      case kGedImpNick:
      case kGedImpNpfx:
      case kGedImpNsfx:
      case kGedImpSpfx:
      case kGedImpSurn:
        GedLine_Next(context, 1);
        break;
      case kGedSour: {
        GedCitation citation;
        GedImp_Citation(context, &citation);
        GedImp_AttachCitation(context, individual, 0, IND_NAME, index, citation);
        break;
      }
      default:
        GedImp_ProblemSkip(context, kGedProbUnexpectedTag);
        break;
    }
  }
}

void GedImp_SetName(GedContext* context, std::uint32_t individual, const char* text,
                    std::uint32_t field, std::uint16_t value_index) {
  const bool as_read = std::strcmp(text, GedImp_Text(context, kStringNameAsRead).c_str()) == 0;
  int slashes = 0;
  bool cut = false;
  ParsedName parsed;
  std::string name = ConvertName(context, text, &slashes, &cut, &parsed);
  FamilyFile* file = FileOf(context);
  if (!name.empty() || (as_read && value_index != 0)) {
    const char* existing = Ind_GetFactText(file, individual, field, value_index);
    if (existing == nullptr || existing[0] == '\0') {
      StoreName(file, individual, field, value_index, std::move(name), parsed);
    }
  }
  if (slashes > 2) GedImp_Problem(context, kGedProbSlashes);
  if (cut) GedImp_Problem(context, kGedProbNameCut);
}

std::string GedImp_ConvertName(GedContext* context, std::string text, int* slashes, bool* cut) {
  ParsedName parsed;
  return ConvertName(context, std::move(text), slashes, cut, &parsed);
}

namespace {

std::string ConvertName(GedContext* context, std::string text, int* slashes, bool* cut,
                        ParsedName* parsed) {
  *cut = false;
  if (GedImp(context).noUnderscore) std::replace(text.begin(), text.end(), '_', ' ');
  // Backslashes of the text are set aside (they come back as slashes), so that the only
  // backslashes are the fences.
  constexpr char kAside = '\x01';
  std::replace(text.begin(), text.end(), '\\', kAside);
  *slashes = int(std::count(text.begin(), text.end(), '/'));
  int open = -1, close = -1;
  ChooseFences(text, &open, &close);
  for (int i = 0; i < int(text.size()); ++i) {
    if (text[std::size_t(i)] != '/') continue;
    if (*slashes < 3 || i == open || i == close) text[std::size_t(i)] = '\\';
  }
  if (*slashes == 1) text += '\\';
  if (*slashes == 0) text += "\\\\";
  std::replace(text.begin(), text.end(), kAside, '/');
  if (GedImp_CutName(&text, kNameChars)) *cut = true;
  // The fences stay only where the name parser would take another surname without them.
  ParsedName fenced = Parse(text.substr(0, kFencedNameChars));
  std::string plain_text = fenced.text;
  plain_text.erase(std::remove(plain_text.begin(), plain_text.end(), '\\'), plain_text.end());
  ParsedName plain = Parse(std::move(plain_text));
  if (SurnameOf(fenced) == SurnameOf(plain)) {
    text.erase(std::remove(text.begin(), text.end(), '\\'), text.end());
    while (!text.empty() && text.back() == ' ') text.pop_back();
    *parsed = std::move(plain);
  } else {
    if (text.size() > std::size_t(kFencedNameChars)) {
      text.resize(kFencedNameChars);
      *cut = true;
    }
    *parsed = std::move(fenced);
  }
  return text;
}

// Stores a name as Ind_SetFieldFromText does (blanks squeezed, then parsed), taking the parse
// already made when it is of the same text.
void StoreName(FamilyFile* file, std::uint32_t individual, std::uint32_t field,
               std::uint16_t value_index, std::string text, const ParsedName& parsed) {
  Name_SqueezeBlanks(text.data());
  text.resize(std::strlen(text.c_str()));
  if (text == parsed.text && Field_GetValueType(file, field) == kValuePersonalName) {
    Ind_SetNameEx(file, individual, field, parsed.name.bytes, value_index);
  } else {
    Ind_SetFieldFromText(file, individual, field, value_index, text.data(), nullptr, 0);
  }
}

}  // namespace

bool GedImp_CutName(std::string* text, std::size_t limit) {
  bool cut = false;
  while (text->size() > limit) {
    cut = true;
    std::string& t = *text;
    if (t.back() != '\\') {
      std::size_t end = t.size();
      std::size_t blank = t.find_last_of(' ');
      if (blank == std::string::npos) {
        t.resize(1);  // a single word longer than the limit keeps its first character
        break;
      }
      t.resize(blank);
      while (!t.empty() && t.back() == ' ') t.pop_back();
      (void)end;
      continue;
    }
    const std::size_t open = t.rfind('\\', t.size() - 2);
    if (open == std::string::npos || open == 0) {
      // The text begins with the fence: the last word inside it goes.
      const std::size_t blank = t.find_last_of(' ', t.size() - 2);
      if (blank == std::string::npos || blank < 1) {
        t.resize(std::min(limit, t.size()));
        break;
      }
      t.erase(blank, t.size() - 1 - blank);
      continue;
    }
    // The last word before the opening fence goes, with the blanks after it.
    std::size_t word_end = open;
    while (word_end > 0 && t[word_end - 1] == ' ') --word_end;
    std::size_t word_start = word_end;
    while (word_start > 0 && t[word_start - 1] != ' ') --word_start;
    if (word_start == word_end) {
      t.resize(std::min(limit, t.size()));
      break;
    }
    t.erase(word_start, open - word_start);
  }
  return cut;
}

// ---- Notes and citations.

void GedImp_Notes(GedContext* context, std::uint32_t individual, std::uint32_t marriage) {
  GedImport& g = GedImp(context);
  FamilyFile* file = FileOf(context);
  std::vector<char16_t>& text = g.noteText;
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
  const int before = position;
  bool fits = true;
  if (position > 0) fits = GedText_AppendNote(text.data(), &position, "\r\n");
  const int start = position;
  if (fits && *g.value != '\0') fits = GedText_AppendNote(text.data(), &position, g.value);
  int blanks = g.trailingBlanks;
  const std::int32_t level = g.level;
  if (!fits) {
    GedImp_ProblemSkip(context, kGedProbNoteTooLong);
  } else {
    GedLine_Next(context, 1);
    while (!g.ended && g.level > level) {
      if (g.level > level + 1) {
        GedImp_ProblemSkip(context, kGedProbLevelJump);
        continue;
      }
      if (g.tag == 0) {
        GedLine_SkipSubtree(context);
        continue;
      }
      if (g.tag != kGedCont && g.tag != kGedConc) {
        GedImp_ProblemSkip(context, kGedProbUnexpectedTag);
        continue;
      }
      // CONT starts a new line; CONC goes on the same line with nothing between, as GEDCOM
      // asks (a line broken inside a word comes back whole).
      if (g.tag == kGedCont && position > start) {
        fits = GedText_AppendNote(text.data(), &position, "\r\n");
      } else if (g.tag == kGedConc) {
        fits = GedText_AppendBlanks(text.data(), kGedNoteChars, &position, blanks);
      }
      blanks = g.trailingBlanks;
      if (fits) fits = GedText_AppendNote(text.data(), &position, g.value);
      if (!fits) {
        GedImp_ProblemSkip(context, kGedProbNoteTooLong);
        while (!g.ended && g.level > level) GedLine_SkipSubtree(context);
        break;
      }
      GedLine_SkipSubtree(context);
    }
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

void CitationData(GedContext* context, GedCitation* c) {
  GedImport& g = GedImp(context);
  const std::int32_t level = g.level;
  GedLine_Next(context, 1);
  while (!g.ended && g.level > level) {
    if (g.level > level + 1) {
      GedImp_ProblemSkip(context, kGedProbLevelJump);
      continue;
    }
    if (g.tag == kGedDate || g.tag == kGedText) {
      if (!c->text.empty()) AppendBounded(context, &c->text, u" ", kCitationText);
      if (g.tag == kGedDate) {
        AppendBounded(context, &c->text, WideOf(g.value), kCitationText);
        GedLine_SkipSubtree(context);
      } else {
        AppendBounded(context, &c->text, WideText(context, kCitationText), kCitationText);
      }
    } else {
      GedImp_ProblemSkip(context, kGedProbUnexpectedTag);
    }
  }
}

}  // namespace

void GedImp_Citation(GedContext* context, GedCitation* c) {
  GedImport& g = GedImp(context);
  *c = GedCitation{};
  const std::int32_t level = g.level;
  const bool pointer = IsPointer(g.value);
  if (pointer) {
    const char* id = nullptr;
    GedLine_TakeXref(const_cast<char*>(g.value), &id);
    // A source not in the table is dropped without a problem; the rest of the citation stays.
    c->source = id != nullptr ? GedXref_Source(context, id) : 0;
    GedLine_Next(context, 1);
  } else {
    c->comment = WideText(context, kCitationComment);
  }
  while (!g.ended && g.level > level) {
    if (g.level > level + 1) {
      GedImp_ProblemSkip(context, kGedProbLevelJump);
      continue;
    }
    const GedTagId tag = g.tag;
    if (tag == kGedNote) {
      CitationNote(context, c);
    } else if (pointer && tag == kGedData) {
      CitationData(context, c);
    } else if (pointer && (tag == kGedEven || tag == kGedImpQuay)) {
      const char* abbr = GedTag_AbbrText(tag);
      const std::u16string tag_text = WideOf(abbr != nullptr ? abbr : "");
      const std::u16string value = WideText(context, kCitationText);
      if (c->text.size() + tag_text.size() + 1 <= std::size_t(kCitationText)) {
        c->text += tag_text + u" ";
        c->text += value.substr(0, std::size_t(kCitationText) - c->text.size());
      }
    } else if (pointer && tag == kGedPage) {
      AppendBounded(context, &c->page, WideText(context, kCitationPage), kCitationPage);
    } else if (!pointer && tag == kGedText) {
      c->text = WideText(context, kCitationText);
    } else {
      GedImp_ProblemSkip(context, kGedProbUnexpectedTag);
    }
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
