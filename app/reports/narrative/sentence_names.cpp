// The name pieces of the sentence reports: a person's name with its index group and generation
// mark, a couple, the paternal lineage of the report's root and the parenthesised lineage behind
// a head sentence, and small capitals.
//
// Every name part is a data text: braces and backslashes are removed as the stored names have
// always been read here, and what remains is escaped, so that no name can write a control word,
// open a group or forge an index entry.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/names/stored_name.h"
#include "app/records/fact_display.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/reports/narrative/sentence_report.h"
#include "app/store/field_table.h"
#include "platform/win/nls.h"
#include "wrapper/locale.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

struct NameTexts {
  std::string title, first, middle, surname, suffix;
};

std::string name_stripped(const char* text) {
  std::string s(text != nullptr ? text : "");
  s.resize(GenRpt_StripRtf(s.data()));
  return s;
}

NameTexts sentence_read_name(FamilyFile* file, std::uint32_t individual) {
  NameTexts t;
  if (file == nullptr || individual == 0) return t;
  StoredName name;
  std::memset(&name, 0, sizeof name);
  Ind_GetName(file, individual, IND_NAME, name.bytes);
  char first[kNamePartSize] = {}, middle[kNamePartSize] = {}, surname[kNamePartSize] = {},
       suffix[kNamePartSize] = {};
  Name_GetParts(&name, first, middle, surname, suffix);
  t.first = name_stripped(first);
  t.middle = name_stripped(middle);
  t.surname = name_stripped(surname);
  t.suffix = name_stripped(suffix);
  t.title = name_stripped(Ind_GetFactText(file, individual, IND_TITLE, 0));
  return t;
}

bool name_same_surname(const std::string& a, const std::string& b) {
  return Locale_StringCompare(Locale_Id(), NORM_IGNORECASE, a.c_str(), -1, b.c_str(), -1) == 0;
}

void name_trim_right(std::string* s) {
  while (!s->empty() && s->back() == ' ') s->pop_back();
}

std::string name_wrap(const char* word, const std::string& rtf) {
  return std::string("\\gvxname") + word + " " + rtf + "\\gvxname" + word + "end ";
}

std::string name_index_words(std::uint32_t individual) {
  return "\\gvxindhi" + std::to_string(individual / 32768) + "\\gvxindlo" +
         std::to_string(individual % 32768);
}

std::string name_missing() { return name_stripped(String_Load(kStrMissingName)); }

// The preferred parents' husband and wife of an individual.
struct LineParents {
  std::uint32_t father = 0, mother = 0;
  bool any = false;
};

LineParents line_parents(FamilyFile* file, std::uint32_t individual) {
  LineParents p;
  const std::uint32_t family = Ind_GetPreferredParents(file, individual);
  if (family == 0) return p;
  p.any = true;
  p.father = Mrg_GetHusband(file, family);
  p.mother = Mrg_GetWife(file, family);
  return p;
}

// One character of an escaped text, as a unit small capitals keep whole: a control word with its
// parameter and blank, an escaped character, or one byte.
std::size_t caps_unit_length(const std::string& text, std::size_t at) {
  if (text[at] != '\\' || at + 1 >= text.size()) return 1;
  const char next = text[at + 1];
  if (next == '\'') return std::min<std::size_t>(4, text.size() - at);
  if (!std::isalpha(static_cast<unsigned char>(next))) return 2;
  std::size_t end = at + 1;
  while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]))) ++end;
  if (end < text.size() &&
      (text[end] == '-' || std::isdigit(static_cast<unsigned char>(text[end]))))
    ++end;
  while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
  if (end < text.size() && text[end] == '?') ++end;  // the stand-in of a \uN word
  if (end < text.size() && text[end] == ' ') ++end;
  return end - at;
}

// The locale's upper and lower case of every byte, mapped once per locale: small capitals ask
// for every character of every name a Register report writes.
struct CaseTable {
  LCID locale = 0;
  bool ready = false;
  char upper[256] = {}, lower[256] = {};
};

const CaseTable& caps_table() {
  static CaseTable table;
  const LCID locale = Locale_Id();
  if (!table.ready || table.locale != locale) {
    for (int b = 0; b < 256; ++b) {
      const char in[2] = {char(b), 0};
      char out[2] = {};
      Locale_StringMap(locale, LCMAP_UPPERCASE, in, 1, out, 2);
      table.upper[b] = b == 0 ? 0 : out[0];
      out[0] = 0;
      Locale_StringMap(locale, LCMAP_LOWERCASE, in, 1, out, 2);
      table.lower[b] = b == 0 ? 0 : out[0];
    }
    table.locale = locale;
    table.ready = true;
  }
  return table;
}

char caps_upper(char c) { return caps_table().upper[std::uint8_t(c)]; }

char caps_lower(char c) { return caps_table().lower[std::uint8_t(c)]; }

// An escaped character as small capitals see it: `upper` is the unit written upper-cased (the
// escape kept in its own form), `capital` whether the character is an upper-case letter already.
// A \\, \{ or \} is no letter and stays as it is.
struct CapsUnit {
  std::string upper;
  bool capital = false;
};

CapsUnit caps_escaped(const std::string& unit) {
  CapsUnit u{unit, false};
  if (unit.size() == 4 && unit[1] == '\'' && std::isxdigit(std::uint8_t(unit[2])) &&
      std::isxdigit(std::uint8_t(unit[3]))) {
    const char c = char(std::stoi(unit.substr(2), nullptr, 16));
    const char upper = caps_upper(c);
    u.capital = upper == c && caps_lower(c) != c;
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\'%02x", unsigned(std::uint8_t(upper)));
    u.upper = escape;
  } else if (unit.size() > 2 && unit[1] == 'u') {
    // \uN? with N a signed 16-bit unit; the character after the number stands in for readers
    // without Unicode and is kept.
    std::size_t end = 2;
    if (unit[end] == '-') ++end;
    const std::size_t digits = end;
    while (end < unit.size() && std::isdigit(std::uint8_t(unit[end]))) ++end;
    if (end == digits) return u;
    const WCHAR c = WCHAR(std::uint16_t(std::stoi(unit.substr(2, end - 2))));
    WCHAR upper = c, lower = c;
    LCMapStringW(Locale_Id(), LCMAP_UPPERCASE, &c, 1, &upper, 1);
    LCMapStringW(Locale_Id(), LCMAP_LOWERCASE, &c, 1, &lower, 1);
    u.capital = upper == c && lower != c;
    u.upper = "\\u" + std::to_string(int(std::int16_t(upper))) + unit.substr(end);
  }
  return u;
}

}  // namespace

std::string SentenceReport::MarkText(std::int32_t shown) {
  if (shown >= 1) return std::to_string(shown);
  if (shown == 0) return "";  // a lettered number with an offset that cancels it: no mark
  // Letters from k = -shown - 1: A to Z, then AA, AB ... ZZ, AAA and on.
  std::int64_t k = -std::int64_t(shown) - 1;
  std::string letters;
  for (;;) {
    letters.insert(letters.begin(), char('A' + k % 26));
    if (k < 26) break;
    k = k / 26 - 1;
  }
  return letters;
}

std::string SentenceReport::NamePiece(std::uint32_t individual, std::int32_t number,
                                      std::uint32_t other, bool lineage) {
  std::string text = GenRpt_PhraseOf(16364, 6) + name_index_words(individual) + "\\gvxnamebegin " +
                     GenRpt_Phrase(16363);
  NameTexts t = sentence_read_name(file, individual);
  if (t.first.empty() && t.middle.empty() && t.surname.empty() && t.suffix.empty()) {
    t.surname = name_missing();
  }
  if (other != 0) {
    const NameTexts o = sentence_read_name(file, other);
    if (name_same_surname(o.surname, t.surname) && (!t.first.empty() || !t.middle.empty())) {
      t.surname.clear();
      t.suffix.clear();
    }
  }
  std::string suffix;
  if (!t.suffix.empty()) {
    // A suffix entered after a comma stands directly after the name before it.
    if (t.suffix[0] == ',')
      name_trim_right(!t.surname.empty() ? &t.surname : !t.middle.empty() ? &t.middle : &t.first);
    suffix = GenRpt_Escaped(t.suffix);
    NamePartStyle(&suffix);
    suffix = name_wrap("suffix", suffix);
  }
  std::string title = GenRpt_Escaped(t.title);
  std::string first = GenRpt_Escaped(t.first);
  std::string middle = GenRpt_Escaped(t.middle);
  std::string surname = GenRpt_Escaped(t.surname);
  NamePartStyle(&title);
  NamePartStyle(&first);
  NamePartStyle(&middle);
  NamePartStyle(&surname);
  if (!first.empty()) first = name_wrap("first", first);
  if (!middle.empty()) middle = name_wrap("middle", middle);
  if (!surname.empty()) surname = name_wrap("last", surname);
  if (number != 0) {
    const std::int32_t shown = number + generationOffset;
    std::string mark;
    if (other != 0) NameMarkPrefix(&mark);
    mark += MarkText(shown);
    std::string* at = !middle.empty() ? &middle : !first.empty() ? &first : &surname;
    // Inside a lineage the mark stands outside the lineage's group.
    if (lineage) *at += GenRpt_Phrase(16363);
    *at += GenRpt_PhraseOfText(16365, mark);
    if (lineage) {
      *at += GenRpt_Phrase(16362);
      NameMarkSuffix(at);
    }
  }
  const std::string* parts[] = {&title, &first, &middle, &surname, &suffix};
  bool any = false;
  for (std::size_t i = 0; i < 5; ++i) {
    const std::string& part = *parts[i];
    if (part.empty() || (i == 0 && (titlesOption == 0 || lineage))) continue;
    // No blank before a suffix that begins with a comma.
    if (any && !(i == 4 && t.suffix[0] == ',')) text += " ";
    text += part;
    any = true;
  }
  return text + "\\gvxnameend ";
}

std::uint32_t SentenceReport::NameText(char* out, std::uint32_t individual, std::int32_t number,
                                       std::uint32_t other, bool lineage) {
  return GenRpt_PutString(this, out, NamePiece(individual, number, other, lineage));
}

std::string SentenceReport::CouplePiece(std::uint32_t marriage, std::uint32_t individual) {
  std::uint32_t husband = individual, wife = 0;
  if (marriage != 0) {
    husband = Mrg_GetHusband(file, marriage);
    wife = Mrg_GetWife(file, marriage);
  }
  if (husband == 0 && wife == 0) return "";
  if (husband == 0 || wife == 0) return NamePiece(husband != 0 ? husband : wife, 0, 0, false);
  NameTexts h = sentence_read_name(file, husband), w = sentence_read_name(file, wife);
  if (h.first.empty() && h.surname.empty() && w.first.empty() && w.surname.empty()) return "";
  for (NameTexts* p : {&h, &w}) {
    if (p->first.empty() && p->surname.empty()) {
      p->surname = name_missing();
    } else if (p->surname.empty()) {
      p->surname = p->first;
      p->first.clear();
    }
  }
  struct Pieces {
    std::string first, surname;
  };
  auto pieces = [&](const NameTexts& t) {
    Pieces p{GenRpt_Escaped(t.first), GenRpt_Escaped(t.surname)};
    NamePartStyle(&p.first);
    NamePartStyle(&p.surname);
    if (!p.first.empty()) p.first = name_wrap("first", p.first);
    if (!p.surname.empty()) p.surname = name_wrap("last", p.surname);
    return p;
  };
  const Pieces wp = pieces(w);
  const Pieces hp = pieces(h);
  const std::string index = GenRpt_PhraseOf(16364, 6) + name_index_words(husband) +
                            name_index_words(wife) + GenRpt_Phrase(16363);
  const bool husband_first = !h.first.empty(), wife_first = !w.first.empty();
  unsigned id = husband_first ? (wife_first ? 16430 : 16429) : (wife_first ? 16428 : 16427);
  const bool from_wife = individual == wife && individual != 0;
  if (from_wife && (id == 16428 || id == 16429)) id = id == 16428 ? 16429 : 16428;
  const Pieces& view = from_wife ? wp : hp;
  const Pieces& partner = from_wife ? hp : wp;
  return index + osprintf_string(GenRpt_Phrase(id).c_str(), view.first, view.surname, partner.first,
                                 partner.surname);
}

std::uint32_t SentenceReport::CoupleText(char* out, std::uint32_t marriage,
                                         std::uint32_t individual) {
  const std::string piece = CouplePiece(marriage, individual);
  return piece.empty() ? 0 : GenRpt_PutString(this, out, piece);
}

void SentenceReport::BuildLineage() {
  lineageText.clear();
  if (file == nullptr || root == 0) return;
  // Names are built at a person paragraph's font size.
  const std::uint16_t size = fontSize;
  {
    LOGFONT f;
    StyleLead(kTextPerson, &f);
  }
  std::vector<std::uint32_t> fathers;
  std::unordered_set<std::uint32_t> seen{root};
  for (std::uint32_t p = root;;) {
    const LineParents parents = line_parents(file, p);
    // A father met again is a loop in the parent links: the line ends before him.
    if (parents.father == 0 || !seen.insert(parents.father).second) break;
    fathers.push_back(parents.father);
    p = parents.father;
  }
  const bool lettered = Setting(kStyleKeyLetteredLineage) != 0;
  const std::uint32_t count = std::uint32_t(fathers.size());
  generationOffset = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (i != 0) lineageText += GenRpt_Phrase(16371);
    const std::uint32_t younger = i == 0 ? root : fathers[i - 1];
    const std::int32_t number = lettered ? -std::int32_t(i + 1) : std::int32_t(count - i);
    lineageText += NamePiece(fathers[i], number, younger, true);
  }
  generationOffset = lettered ? 0 : std::uint16_t(std::min<std::uint32_t>(count, 0x7FFF));
  fontSize = size;
}

std::string SentenceReport::LineagePiece(std::uint32_t individual, std::uint32_t generation) {
  if (file == nullptr || individual == 0) return "";
  std::vector<std::uint32_t> written;
  if (generation > 1) {
    std::unordered_set<std::uint32_t> seen{individual};
    for (std::uint32_t p = individual;;) {
      const LineParents parents = line_parents(file, p);
      if (!parents.any) break;
      const std::uint32_t taken =
          parents.father != 0 && Ind_GetFlag(file, parents.father, IND_TEMP_1) != 0
              ? parents.father
              : parents.mother;
      if (taken == 0 || Ind_GetFlag(file, taken, IND_TEMP_1) == 0) break;
      if (!seen.insert(taken).second) break;
      written.push_back(taken);
      p = taken;
    }
  }
  if (written.empty() && lineageText.empty()) return "";
  std::string text = GenRpt_Phrase(16362);
  NameMarkSuffix(&text);
  const std::int32_t j = std::int32_t(written.size());
  for (std::int32_t i = 0; i < j; ++i) {
    text += i == 0 ? " (" : GenRpt_Phrase(16371);
    const std::uint32_t younger = i == 0 ? individual : written[std::size_t(i - 1)];
    text += NamePiece(written[std::size_t(i)], j - i, younger, true);
  }
  if (!lineageText.empty()) {
    text += written.empty() ? "  (" : GenRpt_Phrase(16371);
    text += lineageText;
  }
  return text + ")" + GenRpt_Phrase(16363);
}

std::uint32_t SentenceReport::Lineage(char* out, std::uint32_t individual,
                                      std::uint32_t generation) {
  const std::string piece = LineagePiece(individual, generation);
  return piece.empty() ? 0 : GenRpt_PutString(this, out, piece);
}

void SentenceReport::SmallCaps(std::string* text, std::uint16_t reducedSize) {
  const std::string source = *text;
  const bool reduce = reducedSize != fontSize;
  std::string out;
  bool open = false;
  auto close = [&] {
    if (open) out += GenRpt_Phrase(16363);
    open = false;
  };
  for (std::size_t at = 0; at < source.size();) {
    const std::size_t n = caps_unit_length(source, at);
    const char c = source[at];
    // An escaped character (\'xx, \uN?, \\, \{, \}) is a character like any other; other
    // control words pass as they are, and a group's brace closes a run first, so that the groups
    // stay nested.
    const bool control_word =
        n > 1 && std::isalpha(static_cast<unsigned char>(source[at + 1])) &&
        !(source[at + 1] == 'u' && at + 2 < source.size() &&
          (std::isdigit(static_cast<unsigned char>(source[at + 2])) || source[at + 2] == '-'));
    if (c == '{' || c == '}' || control_word) {
      if (!control_word) close();
      out.append(source, at, n);
    } else if (n > 1) {
      const CapsUnit unit = caps_escaped(source.substr(at, n));
      if (unit.capital) {
        if (reduce) close();
      } else if (reduce && !open) {
        out += GenRpt_PhraseOf(16364, reducedSize) + " ";
        open = true;
      }
      out += unit.upper;
    } else if (caps_upper(c) == c && caps_lower(c) != c) {
      if (reduce) close();
      out += c;
    } else {
      if (reduce && !open) {
        out += GenRpt_PhraseOf(16364, reducedSize);
        // The font-size word ends at the next character that is no digit.
        out += " ";
        open = true;
      }
      out += caps_upper(c);
    }
    at += n;
  }
  close();
  *text = out;
}
