// The import of names: a GEDCOM NAME line ("Given names /Surname/ suffix") becomes the stored
// name of the individual. The slashes decide the surname, whatever the words around them look
// like to the name parser that reads what a user types: a comma or a parenthesis among the given
// names must not make a given name the surname. The rest of the name is kept as written.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/exchange/gedcom/ged_dates.h"
#include "app/exchange/gedcom/ged_import_internal.h"
#include "app/names/stored_name.h"
#include "app/records/fact_display.h"
#include "app/records/fact_entry.h"
#include "app/records/field_codes.h"
#include "app/records/field_text.h"
#include "app/records/ind_fields.h"
#include "app/store/field_table.h"

namespace {

constexpr unsigned kStringNameAsRead = 11797;
constexpr char kFence = '\\';

// A GEDCOM name in its three pieces: the words before the surname, the surname the slashes
// fence, the words after it. A name without slashes has an empty surname.
struct GedName {
  std::vector<std::string> given;
  std::string surname;
  std::vector<std::string> after;
  bool fenced = true;
};

std::vector<std::string> Words(const std::string& text) { return GedText_Words(text); }
std::string Join(const std::vector<std::string>& words) { return GedText_Join(words); }

std::string Squeezed(const std::string& text) { return Join(Words(text)); }

// The positions of the parts in the text a name is stored as: [start, end) of each, empty when
// start == end.
struct PartRanges {
  int start[4] = {};
  int end[4] = {};
};

// The name as stored: fenced (the surname between backslashes) or plain; *ranges (when given)
// receives where each part lies in the fenced text.
std::string TextOf(const GedName& n, bool fenced, PartRanges* ranges = nullptr) {
  std::string text;
  const auto place = [&](NamePart part, int start) {
    if (ranges == nullptr) return;
    ranges->start[part] = start;
    ranges->end[part] = int(text.size());
  };
  for (std::size_t i = 0; i < n.given.size(); ++i) {
    if (i > 0) text += ' ';
    const int start = int(text.size());
    text += n.given[i];
    if (i == 0) place(kNameFirst, start);
  }
  if (ranges != nullptr && n.given.size() > 1) {
    ranges->start[kNameMiddle] = ranges->end[kNameFirst] + 1;
    ranges->end[kNameMiddle] = int(text.size());
  }
  if (fenced) {
    // An empty surname at the end: its two fences follow the last word with no blank, whether
    // the GEDCOM name had empty slashes or none.
    const bool empty_end = n.surname.empty() && n.after.empty();
    if (!text.empty() && !empty_end) text += ' ';
    text += kFence;
    const int start = int(text.size());
    text += n.surname;
    place(kNameSurname, start);
    text += kFence;
  } else if (!n.surname.empty()) {
    if (!text.empty()) text += ' ';
    text += n.surname;
  }
  if (!n.after.empty()) {
    if (!text.empty()) text += ' ';
    const int start = int(text.size());
    text += Join(n.after);
    place(kNameSuffix, start);
  }
  return text;
}

std::size_t LengthOf(const GedName& n, bool fenced) { return TextOf(n, fenced).size(); }

// Shortens the name to the limit: the middle names go first (from the end), then the words after
// the surname, then the surname's tail, the given name last. True when it was cut.
bool Cut(GedName* n, std::size_t limit) {
  bool cut = false;
  const auto over = [&] { return LengthOf(*n, n->fenced) > limit; };
  while (over() && n->given.size() > 1) {
    n->given.pop_back();
    cut = true;
  }
  while (over() && !n->after.empty()) {
    n->after.pop_back();
    cut = true;
  }
  const auto shorten = [&](std::string* text) {
    const std::size_t excess = LengthOf(*n, n->fenced) - limit;
    text->resize(text->size() > excess ? text->size() - excess : 0);
    while (!text->empty() && text->back() == ' ') text->pop_back();
    cut = true;
  };
  if (over() && !n->surname.empty()) shorten(&n->surname);
  if (over() && !n->given.empty()) {
    shorten(&n->given[0]);
    if (n->given[0].empty()) n->given.clear();
  }
  return cut;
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

// The fenced text with its parts set where the pieces lie: for a name whose given names the
// parser would read otherwise (a comma among them makes it take the word before the comma as
// the surname, even with the fences).
ParsedName WithParts(const GedName& n) {
  PartRanges ranges;
  ParsedName parsed;
  parsed.text = TextOf(n, true, &ranges);
  Name_Parse(&parsed.name, parsed.text.c_str());
  const int length = int(parsed.text.size());
  for (int part = 0; part < 4; ++part) {
    int first = ranges.start[part], last = ranges.end[part] - 1;
    if (ranges.end[part] <= ranges.start[part]) first = last = length;
    const unsigned word = unsigned(first & 0x3F) | unsigned(last & 0x3F) << 6;
    parsed.name.bytes[2 * part] = static_cast<unsigned char>(word & 0xFF);
    parsed.name.bytes[2 * part + 1] = static_cast<unsigned char>(word >> 8);
  }
  return parsed;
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

// The GEDCOM name split at its fences. Backslashes written in the name become slashes, as do
// slashes that are no fence.
GedName Split(std::string text, int* slashes) {
  *slashes = int(std::count(text.begin(), text.end(), '/'));
  int open = -1, close = -1;
  ChooseFences(text, &open, &close);
  std::replace(text.begin(), text.end(), kFence, '/');
  GedName n;
  if (open < 0) {
    n.given = Words(text);
    return n;
  }
  n.given = Words(text.substr(0, std::size_t(open)));
  if (close < 0) {
    n.surname = Squeezed(text.substr(std::size_t(open) + 1));
  } else {
    n.surname = Squeezed(text.substr(std::size_t(open) + 1, std::size_t(close - open - 1)));
    n.after = Words(text.substr(std::size_t(close) + 1));
  }
  return n;
}

// The text of a name as it will be stored, with its parse in *parsed. The fences stay only where
// the name parser would take another surname without them; where it takes another even with
// them, the parts are set from the pieces.
std::string ConvertName(GedContext* context, std::string text, int* slashes, bool* cut,
                        ParsedName* parsed) {
  if (GedImp(context).noUnderscore) std::replace(text.begin(), text.end(), '_', ' ');
  GedName n = Split(std::move(text), slashes);
  n.fenced = false;
  *cut = Cut(&n, std::size_t(kNameMaxLength));
  ParsedName plain = Parse(TextOf(n, false));
  if (SurnameOf(plain) == n.surname) {
    *parsed = std::move(plain);
    return parsed->text;
  }
  n.fenced = true;
  if (Cut(&n, std::size_t(kNameMaxLength))) *cut = true;
  ParsedName fenced = Parse(TextOf(n, true));
  *parsed = SurnameOf(fenced) == n.surname ? std::move(fenced) : WithParts(n);
  return parsed->text;
}

// Stores a name as Ind_SetFieldFromText does (blanks squeezed, then parsed), taking the parse
// already made when it is of the same text.
void StoreName(FamilyFile* file, std::uint32_t individual, std::uint32_t field,
               std::uint16_t value_index, std::string text, const ParsedName& parsed) {
  if (text == parsed.text && Field_GetValueType(file, field) == kValuePersonalName) {
    Ind_SetNameEx(file, individual, field, parsed.name.bytes, value_index);
    return;
  }
  Name_SqueezeBlanks(text.data());
  text.resize(std::strlen(text.c_str()));
  Ind_SetFieldFromText(file, individual, field, value_index, text.data(), nullptr, 0);
}

}  // namespace

namespace {

struct NameReading {
  GedContext* context;
  std::uint32_t individual;
  std::uint16_t valueIndex;
};

// The name's pieces are in its value already, between its slashes.
void NamePiece(NameReading& r, GedTagId /*tag*/) { GedLine_Next(r.context, 1); }

void NameCitation(NameReading& r, GedTagId /*tag*/) {
  GedCitation citation;
  GedImp_Citation(r.context, &citation);
  GedImp_AttachCitation(r.context, r.individual, 0, IND_NAME, r.valueIndex, citation);
}

// PERSONAL_NAME_STRUCTURE := n NAME <NAME_PERSONAL>
constexpr GedRule<NameReading> kNameRules[] = {
    {kGedNpfx, NamePiece},     // +1 NPFX <NAME_PIECE_PREFIX> {0:1}
    {kGedGivn, NamePiece},     // +1 GIVN <NAME_PIECE_GIVEN> {0:1}
    {kGedNick, NamePiece},     // +1 NICK <NAME_PIECE_NICKNAME> {0:1}
    {kGedSpfx, NamePiece},     // +1 SPFX <NAME_PIECE_SURNAME_PREFIX> {0:1}
    {kGedSurn, NamePiece},     // +1 SURN <NAME_PIECE_SURNAME> {0:1}
    {kGedNsfx, NamePiece},     // +1 NSFX <NAME_PIECE_SUFFIX> {0:1}
    {kGedSour, NameCitation},  // +1 <<SOURCE_CITATION>> {0:M}
};
constexpr GedGrammar kNameGrammar(kNameRules, GedRead_Unexpected<NameReading>);

}  // namespace

void GedImp_Name(GedContext* context, std::uint32_t individual, int mode) {
  GedImport& g = GedImp(context);
  std::uint16_t index = 0;
  if (mode == 1) {
    index = g.pending.valueIndex;
    g.pending = GedPendingFact{};
  }
  GedImp_SetName(context, individual, g.value, mode == 1 ? IND_NAME : IND_AKA, index);
  NameReading reading{context, individual, index};
  GedImp_ReadChildren(context, kNameGrammar, reading);
}

void GedImp_SetName(GedContext* context, std::uint32_t individual, const char* text,
                    std::uint32_t field, std::uint16_t value_index) {
  const bool as_read = std::strcmp(text, GedImp_Text(context, kStringNameAsRead).c_str()) == 0;
  int slashes = 0;
  bool cut = false;
  ParsedName parsed;
  std::string name = ConvertName(context, text, &slashes, &cut, &parsed);
  FamilyFile* file = context->file;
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

bool GedImp_CutName(std::string* text, std::size_t limit) {
  GedName n;
  const std::size_t open = text->find(kFence);
  const std::size_t close = open == std::string::npos ? open : text->find(kFence, open + 1);
  if (close == std::string::npos) {
    n.given = Words(*text);
    n.fenced = false;
  } else {
    n.given = Words(text->substr(0, open));
    n.surname = text->substr(open + 1, close - open - 1);
    n.after = Words(text->substr(close + 1));
  }
  if (!Cut(&n, limit)) return false;
  *text = TextOf(n, n.fenced);
  return true;
}
