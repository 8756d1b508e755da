// The import of facts, names, dates and places: every line below an individual or family record
// that is not a name, sex or link becomes a fact of the family file. The fact's type comes from
// the tag's name (or an EVEN line's TYPE); its date is parsed, its place fitted to its field, and
// the pieces of its text line (value, place, cause, quality...) are joined in a fixed order.
#include <algorithm>
#include <cstring>
#include <string>

#include "app/exchange/gedcom/ged_dates.h"
#include "app/exchange/gedcom/ged_import.h"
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

// Builds one pending fact at a time, kept in the run's GedImport. GedImp_Fact chooses the fact for
// the current line and dispatches to a reader; the readers queue text pieces on the pending fact,
// while dates, notes and citations go straight to the family file. GedImp_FlushFactText then joins
// the queue, writes it and resets the pending fact. The current line's tag, value and level are
// shared with the line reader, so they must be used or copied before it moves on. Where both an
// individual and a marriage are passed, a non-zero individual is served first.
constexpr std::uint32_t kImpNoFact = 0xFFFE;
constexpr GedTagId kGedTagDivorceOther = 219;
// In a family record GedImp_Fact turns this tag into kGedTagDivorceOther and remembers that it
// did, so that the fact can take the name of MRG_DATE_1 instead of the tag's own name.
constexpr GedTagId kGedTagDivorceAlias = 208;
// Taken even when the user's mapping has no entry for it, as kGedTagDivorceOther is.
constexpr GedTagId kGedTagOwnEvent = kGedImpTemp;
constexpr int kPieceChars = 256;
constexpr int kDirectChars = 80;
// Bounds both the value GedImp_PlaceText reads and the text being joined in GedImp_FlushFactText;
// what is finally stored is cut to the shorter kLineChars.
constexpr int kReadChars = 514;
constexpr int kLineChars = 257;
constexpr int kMedicalChars = 200;
constexpr unsigned kLabelSpace = 514;
constexpr unsigned kLabelColon = 516;
constexpr unsigned kLabelSemicolon = 518;
constexpr unsigned kStringDateAsWritten = 11798;

FamilyFile* FileOf(GedContext* context) { return context->file; }

const std::string& DisplayName(GedContext* context, GedTagId tag) {
  return GedImp_Text(context, kGedNameTextBase + tag);
}

// The value of the current line read with its continuation lines, narrowed, on one line: a fact's
// text line holds no line break, so each CONT line's break becomes a blank.
std::string ReadValue(GedContext* context, int capacity) {
  // One unit more than the capacity, for the terminating NUL; the narrow copy below has the same
  // room and is then trimmed to its real length.
  std::vector<char16_t> wide(std::size_t(capacity) + 1);
  GedLine_ReadText(context, wide.data(), capacity);
  std::string narrow(std::size_t(capacity) + 1, '\0');
  WStr_ToNarrow(wide.data(), narrow.data());
  narrow.resize(std::strlen(narrow.c_str()));
  std::string line;
  for (std::size_t i = 0; i < narrow.size(); ++i) {
    // A CR LF pair counts as one break: the CR gives the blank and the LF behind it gives nothing,
    // so "a\r\nb" becomes "a b". Two lone LFs give two blanks.
    if (narrow[i] != '\r' && narrow[i] != '\n') {
      line += narrow[i];
    } else if (!(narrow[i] == '\n' && i > 0 && narrow[i - 1] == '\r')) {
      line += ' ';
    }
  }
  return line;
}

// An empty text leaves the field as it is rather than clearing it, and nothing happens when both
// numbers are 0. The text is taken by value because the setters are handed a pointer to its
// writable characters.
void SetDirect(GedContext* context, std::uint32_t individual, std::uint32_t marriage,
               std::uint32_t field, std::uint16_t value_index, std::string text) {
  if (text.empty()) return;
  if (individual != 0) {
    Ind_SetFieldFromText(FileOf(context), individual, field, value_index, text.data(), nullptr, 0);
  } else if (marriage != 0) {
    Mrg_SetFieldFromText(FileOf(context), marriage, field, value_index, text.data(), nullptr, 0);
  }
}

// "@S1@" is a pointer, while "@@home" is text, since GEDCOM doubles an at sign that belongs to the
// text. A lone "@" counts as a pointer too.
bool IsPointer(const char* value) { return value[0] == '@' && value[1] != '@'; }

// Declared ahead because GedImp_Fact uses it before its definition further down.
void TextWithCitations(GedContext* context, std::uint32_t individual, std::uint32_t field,
                       int max_length);

// A date stored at the pending fact's value, when the fact can hold one.
void StoreDate(GedContext* context, std::uint32_t individual, std::uint32_t marriage,
               PackedDate date) {
  GedImport& g = GedImp(context);
  // Tested before the fact is defined, so that a line without a usable date does not add a fact
  // type to the family file.
  if (date_low(date) == kDateEmptyLow) return;
  GedImp_DefineFact(context, individual, marriage);
  // Read after GedImp_DefineFact, which may have replaced both the code and the value index.
  const std::uint32_t code = g.pending.code;
  if (code == kImpNoFact || code == 0) return;
  if (individual != 0) {
    // An individual's code has to be part of a fact to take a date; otherwise the date is dropped
    // without a problem. The marriage branch makes no such test.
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
  // The buffer is made once and used again for each note, which spares an allocation per record.
  // Its contents are therefore left over from the last owner until the terminators below are set.
  if (text.size() != kNoteBufferUnits) text.assign(kNoteBufferUnits, u'\0');
  // Only the terminators matter: every append ends the text it made.
  text.front() = text.back() = u'\0';
  if (individual != 0) {
    Notes_GetIndText(file, individual, text.data(), text.size());
  } else if (marriage != 0) {
    Notes_GetMrgText(file, marriage, text.data(), text.size());
  }
  int position = WStr_Length(text.data());
  // Notes already longer than the import's limit are cut to it in the buffer, so that the position
  // handed to the append calls lies within the limit and on the terminator.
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
  // The line break goes in only when notes are already there, so the first line is not preceded by
  // an empty one. A failed append returns before the notes are stored, which leaves the family
  // file's notes as they were.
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
  // The owner and the name come from the pending fact, so one must have been begun before a date
  // is read. Below an EVEN line whose DATE comes ahead of its TYPE, the name is still the display
  // name of EVEN.
  const GedPendingFact& p = GedImp(context).pending;
  const std::string& name = p.name.empty() ? DisplayName(context, kGedEven) : p.name;
  char line[kReadChars + 1] = {};
  osprintf(line, sizeof line, GedImp_Text(context, kStringDateAsWritten).c_str(), name.c_str(),
           value.c_str());
  // The problem logged tells the two outcomes apart: the text was kept in the notes, or the notes
  // had no room and the text is lost.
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

// Each string is loaded once a run and then served from the run's table, which matters because
// display names are asked for at nearly each fact line.
const std::string& GedImp_Text(GedContext* context, unsigned id) {
  auto& texts = GedImp(context).texts;
  if (const auto hit = texts.find(id); hit != texts.end()) return hit->second;
  return texts.emplace(id, String_Load(id)).first->second;
}

// ---- The pending fact.

void GedImp_FindFact(GedContext* context, std::uint32_t individual, std::uint32_t marriage,
                     const char* name, std::uint32_t* code, std::uint16_t* value_index,
                     bool* first_value, int user_only) {
  // The value index is the number of values the owner already has, so an owner with two gets index
  // 2 and first_value false. Without a name, or when no fact can be found or defined, the code is
  // kImpNoFact, the index 0 and first_value true.
  FamilyFile* file = FileOf(context);
  FIELDCODE found = 0;
  if (name != nullptr && *name != '\0') {
    // Finding a name among the labels is slow, and the same few names come back at every
    // record: each is found (or defined) once a run.
    std::string key = std::string(individual != 0 ? "I" : "M") + (user_only ? "U" : "A") + name;
    // The two letters in front keep apart results that differ for the same name: an individual's
    // fact from a marriage's, and a search among user-defined facts from one among the others too.
    // The value count is not cached, since it grows with the records.
    auto& codes = GedImp(context).factCodes;
    if (const auto hit = codes.find(key); hit != codes.end()) {
      found = FIELDCODE(hit->second);
    } else {
      found = individual != 0 ? Fact_FindOrDefineInd(file, name, 1, user_only)
                              : Fact_FindOrDefineMrg(file, name, 1, user_only);
      // A result of 0 is stored as well, so a name that could not be defined is not searched for
      // again at the next record.
      codes.emplace(std::move(key), found);
    }
  }
  *code = found != 0 ? found : kImpNoFact;
  *value_index = found != 0 ? Fact_ValueCount(file, individual, marriage, found) : 0;
  *first_value = *value_index == 0;
}

// Leaves the queue alone, unlike GedImp_BeginFact. A TYPE line or GedImp_DefineFact can thus give
// the fact its code after pieces have already been queued, and those pieces still reach it.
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
  // Pieces left from an earlier fact would otherwise be joined into this one's text.
  GedImp(context).pending.queue.clear();
  GedImp_SetPendingFact(context, code, value_index, individual, marriage, first_value, tag, name);
}

// Begins an individual's fact under the tag's display name, looking among the built-in and the
// user-defined facts. The caller queues the text and flushes it.
void GedImp_BeginTagFact(GedContext* context, std::uint32_t individual, GedTagId tag) {
  const std::string& name = DisplayName(context, tag);
  std::uint32_t code = 0;
  std::uint16_t index = 0;
  bool first = false;
  GedImp_FindFact(context, individual, 0, name.c_str(), &code, &index, &first, 0);
  GedImp_BeginFact(context, code, index, individual, 0, first, tag, name.c_str());
}

// Does nothing when the pending code is usable or the fact has no name. Otherwise the name is
// looked up again among the user-defined facts and the pending code, index and first-value mark
// are replaced, so callers must read these after the call. The queue survives, but the pending tag
// becomes kGedEven.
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
  // A copy, because GedImp_SetPendingFact assigns to p.name and would otherwise be given a pointer
  // into the string it is changing.
  const std::string name = p.name;
  GedImp_FindFact(context, individual, marriage, name.c_str(), &code, &index, &first, 1);
  GedImp_SetPendingFact(context, code, index, individual, marriage, first, kGedEven, name.c_str());
}

// ---- Texts.

std::string GedImp_FitPlace(GedContext* context, std::string text, int max_length, int normalise) {
  // Leading commas stand for empty parts in front of a place and are kept out of the tidying. With
  // normalise set, ",,Leeds,Yorks,," keeps its first two commas, loses the last two and comes back
  // as ",,Leeds, Yorks".
  std::size_t lead = 0;
  while (lead < text.size() && text[lead] == ',') ++lead;
  std::string body = text.substr(lead);
  // Normalising can add one blank per comma, so it is done only when the body would fit with a
  // blank for each of them. A longer body is left as written and goes on to the cut.
  const std::size_t commas = std::size_t(std::count(body.begin(), body.end(), ','));
  if (normalise && body.size() + commas <= std::size_t(max_length)) {
    while (!body.empty() && body.back() == ',') body.pop_back();
    std::string collapsed;
    for (const char c : body) {
      // A run of commas shrinks to one, so an empty part in the middle of a place disappears:
      // "Hull,,England" becomes "Hull,England" here and "Hull, England" in the next loop.
      if (c == ',' && !collapsed.empty() && collapsed.back() == ',') continue;
      collapsed.push_back(c);
    }
    body.clear();
    for (std::size_t i = 0; i < collapsed.size(); ++i) {
      body.push_back(collapsed[i]);
      // A comma that already has a blank behind it, or that ends the text, gets none.
      if (collapsed[i] == ',' && i + 1 < collapsed.size() && collapsed[i + 1] != ' ') {
        body.push_back(' ');
      }
    }
  }
  // With a limit of 5, "Leeds, Yorks" is cut to "Yorks" when keepEnd is set and to "Leeds" when it
  // is not. The cut is logged as a problem.
  if (body.size() > std::size_t(max_length)) {
    body = GedImp(context).keepEnd ? body.substr(body.size() - std::size_t(max_length))
                                   : body.substr(0, std::size_t(max_length));
    GedImp_Problem(context, kGedProbTextCut);
  }
  // The leading commas go back on unchanged and are not counted against max_length.
  return text.substr(0, lead) + body;
}

namespace {

// What GedImp_TextField and GedImp_PlaceText do with a value once it is read.
void TakeText(GedContext* context, std::uint32_t individual, std::uint32_t marriage,
              std::uint32_t field, int max_length, int keep_empty, int direct, GedTagId tag,
              std::string value) {
  GedImport& g = GedImp(context);
  // The commas in a reference number belong to the number, so it is never respaced, whatever the
  // option says; it is still cut to its length.
  const bool refn = field == IND_REF_NUM || field == MRG_REF_NUM;
  std::string text = GedImp_FitPlace(context, value, max_length, g.placeSpacing && !refn);
  // Without keep_empty a line that has no value is recorded under the tag's display name. With it
  // the text stays empty, and a direct write then changes nothing.
  if (text.empty() && !keep_empty) text = DisplayName(context, tag);
  if (direct) {
    SetDirect(context, individual, marriage, field, 0, text);
  } else {
    GedImp_QueueText(context, field, text, tag);
  }
}

}  // namespace

// Takes the value of the current line alone, without its continuation lines. Without skip the
// reader stays on this line and the caller has to move it; with skip the lines below go unread.
void GedImp_TextField(GedContext* context, std::uint32_t individual, std::uint32_t marriage,
                      std::uint32_t field, int max_length, int skip, int keep_empty, int direct) {
  GedImport& g = GedImp(context);
  TakeText(context, individual, marriage, field, max_length, keep_empty, direct, g.tag, g.value);
  if (skip) GedLine_SkipSubtree(context);
}

void GedImp_PlaceText(GedContext* context, std::uint32_t individual, std::uint32_t marriage,
                      std::uint32_t field, int max_length, int keep_empty, int direct) {
  // Copied first, because ReadValue goes on past the continuation lines and leaves another line's
  // tag in the run.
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

// Each piece joins the text once, places first. If a cause "Fever" was queued before a place
// "Hull", a user-defined fact reads "Hull", the separator, the cause tag's display name with a
// colon, and "Fever"; a built-in fact has the same without the name and colon.
void GedImp_FlushFactText(GedContext* context) {
  GedImport& g = GedImp(context);
  GedPendingFact& p = g.pending;
  FamilyFile* file = FileOf(context);
  const bool custom = p.code != kImpNoFact && p.code != 0 && Field_IsCustom(file, p.code);
  std::string text;
  bool placed = false;
  bool first = true;
  // The closing 0 matches whatever the three named rounds left, in the order it was queued;
  // without it those pieces would be lost.
  const GedTagId rounds[] = {kGedPlac, kGedOccu, kGedAddr, 0};
  for (const GedTagId round : rounds) {
    for (GedTextPiece& piece : p.queue) {
      if (piece.used || (round != 0 && piece.tag != round)) continue;
      piece.used = true;
      placed = true;
      const std::string& tag_name = DisplayName(context, piece.tag);
      // The 4 allows one character for each of the four labels that may be added. A piece that is
      // too long is passed over, but a shorter one behind it may still fit.
      if (text.size() + piece.text.size() + tag_name.size() + 4 >= std::size_t(kReadChars)) {
        continue;  // dropped, but counted as placed
      }
      // The first piece gets neither separator nor tag name, so a user-defined fact with a single
      // piece shows that piece alone.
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
  // Joining may run up to kReadChars, so two pieces of 200 characters are both joined and the
  // result is then cut to 257.
  if (text.size() > std::size_t(kLineChars)) text.resize(kLineChars);
  if (placed && !text.empty()) {
    // Left until there is text to store, so that an empty queue defines no fact. The code is
    // tested again afterwards because the fact may still have none.
    GedImp_DefineFact(context, p.individual, p.marriage);
    if (p.code != kImpNoFact && p.code != 0) {
      // A text whose fact is the name field is handed to GedImp_SetName to be stored as a name,
      // not as a fact's text line.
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
  // Clears the code, owner and queue together, so a second flush finds nothing to write. p refers
  // to the run's own pending fact, so this resets that one.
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
  // The mapping matters only for a text held in memory; a file import sets importAll and takes
  // each tag it knows. If a tag is listed twice, the later entry wins.
  if (!context->importAll) {
    for (int i = 0; i < context->mapping.count && i < kGedMappingMax; ++i) {
      if (context->mapping.first[i] == tag) mapped = context->mapping.second[i];
    }
  }
  std::uint32_t flags = tag != 0 ? GedTag_Flags(tag) : 0;
  // An EVEN line gets no fact here, because its name comes from a TYPE line below it; GedImp_Event
  // begins that fact. A tag outside the tree has no flags and ends in the last branch.
  if (flags != 0 && flags != kGedEvenTag) {
    if (mapped != 0 || tag == kGedTagOwnEvent || tag == kGedTagDivorceOther || context->importAll) {
      // A tag the user mapped to a fact of their own is named by that fact's label, so that it
      // lands in that fact; otherwise the tag names its fact type.
      std::string name = DisplayName(context, tag);
      if (own_second_fact && mapped == 0) {
        const char* second = Fact_Name(FileOf(context), MRG_DATE_1);
        if (second != nullptr && *second != '\0') name = second;
      }
      // The label is used only when a user-defined fact already carries it, so a mapping does not
      // create a fact from a label. A tag mapped to the name field keeps its own name.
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
      // A tag the user did not map loses its flags, which sends it to the last branch, where it is
      // logged and skipped with its subtree.
      flags = 0;
    }
  }
  // The first flag that matches decides, so the order of these tests matters for a tag that
  // carries more than one.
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
      // Notes are stored with their owner and nothing is queued, so the flush at the end has no
      // text to write and only resets the pending fact. The phone, medical and reference branches
      // work the same way.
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
    // A tag that has a place below this kind of record is logged as not taken; one that has none
    // is logged as unexpected.
    const GedTagId parent = individual != 0 ? kGedIndi : kGedFam;
    GedImp_ProblemSkip(
        context, GedTag_InChildTree(g.tag, parent) != 0 ? kGedProbNotTaken : kGedProbUnexpectedTag);
    // This branch returns without the flush, so the pending fact is dropped here and cannot leak
    // into the next line.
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
  // Written before the reader moves on; the citations below are attached to value 0 of the same
  // field.
  SetDirect(context, individual, 0, field, 0, text);
  const std::int32_t level = g.level;
  GedLine_Next(context, 1);
  // The pattern of the loops in this file: below a line of level 1, a level 2 line is a child, a
  // level 3 line that no child consumed is a level jump, and the next level 1 line ends the loop.
  // Each branch has to move the reader on, or the loop would not end.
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

// Reads an event and the lines below it for a pending fact that is already set. Texts and places
// are only queued and wait for the caller's flush; dates, notes and citations are stored as they
// are met, under the pending code and value index.
void GedImp_EventDetails(GedContext* context, std::uint32_t individual, std::uint32_t marriage) {
  GedImport& g = GedImp(context);
  if (!GedTag_IsEvent(g.tag)) {
    // A fact line whose own tag is no event: its value is the fact's text.
    std::string text = g.value;
    if (text.size() > std::size_t(kDirectChars)) text.resize(kDirectChars);
    // Unlike an event line, this line has nothing but its value to show, so an empty one is stored
    // under the tag's display name.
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
  bool held = !g.pending.queue.empty();  // the fact holds something besides its notes
  const std::int32_t level = g.level;
  GedLine_Next(context, 1);
  while (!g.ended && g.level > level) {
    if (g.level > level + 1) {
      GedImp_ProblemSkip(context, kGedProbLevelJump);
      continue;
    }
    switch (g.tag) {
      case 0:
      // Skipped without a problem, as are lines whose tag has no id; neither counts as something
      // the event holds.
      case kGedFamc:
        GedLine_SkipSubtree(context);
        break;
      case kGedCaus:
        held = true;
        // The death cause field is one text per individual, so only the first value may fill it.
        // For a later value of a fact the cause is queued and becomes part of that value's text.
        if (g.pending.firstValue) {
          DeathCause(context, individual);
        } else {
          GedImp_TextField(context, individual, marriage, g.pending.code, kPieceChars, 1, 1, 0);
        }
        break;
      case kGedImpQuay:
        held = true;
        GedImp_TextField(context, individual, marriage, g.pending.code, kPieceChars, 1, 1, 0);
        break;
      case kGedDate: {
        // A date the stored date cannot hold is kept in the notes: the event is no bare one.
        held = held || *g.value != '\0';
        // GedImp_Date reads the value but does not move the reader, hence the separate skip below.
        StoreDate(context, individual, marriage, GedImp_Date(context));
        GedLine_SkipSubtree(context);
        break;
      }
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
        held = true;
        GedImp_PlaceText(context, individual, marriage, g.pending.code, kPieceChars, 1, 0);
        break;
      case kGedSour: {
        GedCitation citation;
        GedImp_Citation(context, &citation);
        // The citation has been read in full by now, so an empty one can be ignored without
        // leaving lines behind. The fact is defined before attaching, because the arguments take
        // the code and index that this may change.
        if (citation.HoldsAnything()) {
          held = true;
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
  // An event with nothing more than its line (or "Y") happened all the same: it is stored with
  // the status that says so in place of a date, and no place.
  if (!held && !g.denied) {
    const std::uint32_t code = g.pending.code;
    // The two arguments tell GedDate_Happened whether this is the individual's IND_DATE_1 or the
    // marriage's MRG_DATE_0; for other facts both are false.
    StoreDate(context, individual, marriage,
              GedDate_Happened(individual != 0 && code == IND_DATE_1,
                               individual == 0 && code == MRG_DATE_0));
  }
}

// The lines below EVEN may come in any order, so the fact starts without a code and texts are
// queued until a TYPE names it. With PLAC ahead of TYPE, the place still ends up in the fact that
// TYPE names. The caller flushes the queue.
void GedImp_Event(GedContext* context, std::uint32_t individual, std::uint32_t marriage) {
  GedImport& g = GedImp(context);
  // Held back until the loop is over, since a DATE may precede the TYPE that says which fact it
  // belongs to. If there are several DATE lines, the last one counts.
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
        // In files from a program whose name begins with these letters, an address or phone below
        // an event is stored as the individual's own; from others it is skipped. The header must
        // have been read first, which pass 2 does before pass 3 reads the records.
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
        // The citation is read even when it is then dropped, because reading it is what moves the
        // reader past its lines.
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
        // Copied because the line's value is replaced as soon as the reader moves on.
        const std::string name = g.value;
        GedImp_FindFact(context, individual, marriage, name.c_str(), &code, &index, &first, 0);
        GedImp_SetPendingFact(context, code, index, individual, marriage, first, kGedEven,
                              name.c_str());
        // An empty TYPE, or one for which no fact can be defined, leaves the event untyped, and it
        // falls back to the fact named after EVEN below.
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
  // Date and text share the value index fixed when the fact was found, so the text flushed later
  // joins this date instead of becoming a further value.
  StoreDate(context, individual, marriage, date);
}

// Leaves the reader on the DATE line; the caller skips it. When the stored date cannot hold the
// value whole, the wording goes to the owner's notes and whatever date could be read is still
// returned.
PackedDate GedImp_Date(GedContext* context) {
  GedImport& g = GedImp(context);
  const GedDateReading reading = GedDate_Read(FileOf(context), g.value);
  if (!reading.kept.empty()) KeepDateText(context, reading.kept);
  return reading.date;
}

void GedImp_Address(GedContext* context, std::uint32_t individual) {
  GedImport& g = GedImp(context);
  // The order in which CONT lines fill the address, ended by 0. An ADDR "2 Mill Lane" with CONT
  // lines "Flat 3" and "Hull" sets the first street line, the second and the city. Lines beyond
  // the last field are skipped without a problem.
  static constexpr std::uint32_t kAfter[] = {IND_STREET_2, IND_CITY,  IND_STATE, IND_ZIP,
                                             IND_COUNTRY,  IND_EMAIL, 0};
  const auto next_of = [](std::uint32_t field) -> std::uint32_t {
    for (std::size_t i = 0; kAfter[i] != 0; ++i) {
      if (kAfter[i] == field) return kAfter[i + 1];
    }
    return field == IND_STREET_1 ? IND_STREET_2 : 0;
  };
  // Cuts to the field length without logging it. An empty value leaves the stored field as it was.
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
        // A tagged part also sets where the next CONT goes on, so a CONT after the city fills the
        // state.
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
          // Moves on even when the CONT line was empty, so a blank line in the address uses up its
          // field and the later ones keep their places.
          next = next_of(next);
        }
        break;
      case kGedPhon:
        set(IND_PHONE);
        break;
      default:
        GedImp_ProblemSkip(context, kGedProbUnexpectedTag);
        // GedImp_ProblemSkip has already passed this line and its subtree; falling through to the
        // skip below would lose the line after it.
        continue;
    }
    GedLine_SkipSubtree(context);
  }
}

// ---- Notes and citations.

void GedImp_Notes(GedContext* context, std::uint32_t individual, std::uint32_t marriage) {
  GedImport& g = GedImp(context);
  FamilyFile* file = FileOf(context);
  // This is the run's one note buffer, which AppendNoteLine also loads and stores. Nothing that
  // may keep a date text in the notes can be called between the loading here and the storing at
  // the end.
  std::vector<char16_t>& text = g.noteText;
  int position = LoadNotes(context, individual, marriage);
  const int before = position;
  bool fits = true;
  if (position > 0) fits = GedText_AppendNote(text.data(), &position, "\r\n");
  // Marks where this note begins, behind the older notes and their line break; the CONT test below
  // depends on it.
  const int start = position;
  if (fits && *g.value != '\0') fits = GedText_AppendNote(text.data(), &position, g.value);
  // The blanks counted at the end of the previous line are held back until it is known what
  // follows: CONC puts them back, CONT drops them. "good" with one trailing blank and CONC "day"
  // gives "good day"; "won" with none and "derful" gives "wonderful".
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
        // Logged once for the whole note; the rest of its lines are passed over and what was added
        // before is still stored below.
        GedImp_ProblemSkip(context, kGedProbNoteTooLong);
        while (!g.ended && g.level > level) GedLine_SkipSubtree(context);
        break;
      }
      GedLine_SkipSubtree(context);
    }
  }
  // Nothing was added, so the stored notes need not be written again.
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
  // The string ends at the first NUL, so it has the length of the text read, not of the buffer.
  return buffer.data();
}

// Adds what fits and logs a problem when something is cut: with 250 characters held and a capacity
// of 256, a text of 10 gives its first 6.
void AppendBounded(GedContext* context, std::u16string* to, const std::u16string& text,
                   std::size_t capacity) {
  if (to->size() + text.size() > capacity) {
    GedImp_Problem(context, kGedProbTooLong);
    // The min keeps the unsigned subtraction from wrapping to a huge count should the text already
    // be over the capacity.
    to->append(text.substr(0, capacity - std::min(capacity, to->size())));
    return;
  }
  to->append(text);
}

std::u16string WideOf(const char* text) {
  std::u16string wide(std::strlen(text) + 1, u'\0');
  WStr_FromNarrow(text, wide.data());
  // Drops the extra unit that the conversion needed for its terminator, which would otherwise stay
  // inside the string.
  wide.resize(std::strlen(text));
  return wide;
}

// The current line and every line below it as text lines, appended to the comment.
void AppendStructure(GedContext* context, std::u16string* to, int capacity) {
  std::vector<char16_t> buffer(std::size_t(capacity) + 1, u'\0');
  // The text so far is copied in first because GedLine_ReadStructureText adds behind what the
  // buffer holds. At most capacity units are copied, so the last one stays NUL.
  std::copy(to->begin(), to->begin() + std::min<std::size_t>(to->size(), std::size_t(capacity)),
            buffer.begin());
  GedLine_ReadStructureText(context, buffer.data(), capacity);
  *to = buffer.data();
}

void CitationNote(GedContext* context, GedCitation* c) {
  GedImport& g = GedImp(context);
  if (IsPointer(g.value)) {
    // The pointer is not followed; the line itself and those below it are kept as text in the
    // comment.
    AppendStructure(context, &c->comment, kCitationComment);
    return;
  }
  const std::int32_t level = g.level;
  c->comment = WideText(context, kCitationComment);
  // The value was read with its continuation lines, so whatever is still deeper than the note is
  // some other structure and is kept as text lines.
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
      // The blank goes only between parts: DATE "1850" followed by TEXT "Parish book" gives "1850
      // Parish book", in the order of the lines.
      if (!c->text.empty()) AppendBounded(context, &c->text, u" ", kCitationText);
      if (g.tag == kGedDate) {
        AppendBounded(context, &c->text, WideOf(g.value), kCitationText);
        GedLine_SkipSubtree(context);
      } else {
        // Needs no skip afterwards, since WideText moves the reader itself; the DATE branch takes
        // the value alone and has to skip.
        AppendBounded(context, &c->text, WideText(context, kCitationText), kCitationText);
      }
    } else {
      GedImp_ProblemSkip(context, kGedProbUnexpectedTag);
    }
  }
}

}  // namespace

// Reads both forms of SOUR. A pointer is looked up as a source and may have DATA, EVEN, QUAY and
// PAGE below it; otherwise the line's own text becomes the comment, the source stays 0 and TEXT is
// accepted instead. NOTE is taken in both. The reader ends on the first line that is not below the
// SOUR line.
void GedImp_Citation(GedContext* context, GedCitation* c) {
  GedImport& g = GedImp(context);
  *c = GedCitation{};
  const std::int32_t level = g.level;
  // Settled before the reader moves on, because it also decides which tags the loop accepts.
  const bool pointer = IsPointer(g.value);
  if (pointer) {
    const std::string id = GedLine_PointerOf(g.value);
    // A source not in the table is dropped without a problem; the rest of the citation stays.
    c->source = !id.empty() ? GedXref_Source(context, id.c_str()) : 0;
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
      // Read before the room is tested, so the reader moves on even when the value is not kept.
      const std::u16string value = WideText(context, kCitationText);
      // The tag text and its blank must fit whole; the value is then cut to what is left. With
      // 1990 characters held and a tag text of four, 1995 are used and 5 characters of the value
      // go in. The test also keeps the subtraction from going below zero.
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

// Quietly does nothing for an empty citation or a fact without a code, so callers may pass the
// pending code as it stands. The value index ties the citation to one value of the field.
void GedImp_AttachCitation(GedContext* context, std::uint32_t individual, std::uint32_t marriage,
                           std::uint32_t field, std::uint16_t value_index, const GedCitation& c) {
  if (!c.HoldsAnything() || field == 0 || field == kImpNoFact) return;
  // A string of one character, or an empty one: the mark to include the citation's text is set
  // only when there is a text.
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
