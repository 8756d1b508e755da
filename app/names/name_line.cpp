/*
 * Composes one line of text naming a person or a couple, from a block of a format record that
 * chooses the name format, titles, order, plural and closing words. The individual mode reads
 * block 1 and any other mode block 3. For a couple, the partner and children count only when they
 * belong to the group and share the address; a person left alone is handed to the individual path
 * unless children are to be named. Names are formatted first, then joined with titles, and a
 * suffix comes last, so an empty name can be recognised and left out. The object's settings are
 * fixed at construction and its methods change none of them.
 */
#include "app/names/name_line.h"

#include <cstring>
#include <vector>

#include "app/names/couple_name.h"
#include "app/names/name_format.h"
#include "app/names/stored_name.h"
#include "app/records/family_links.h"
#include "app/records/family_queries.h"
#include "app/records/format_record.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_group.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/store/field_table.h"
#include "wrapper/string_res.h"

namespace {

// The low 27 bits of a block's word are the format number and the top five are the flags below. A
// number as large as kNameFormatExchange therefore cannot be held in a block.
constexpr std::uint32_t kFormatMask = 0x07FFFFFF;
constexpr std::uint32_t kMarriedWoman = 1u << 27;
constexpr std::uint32_t kWifeFirst = 1u << 28;
constexpr std::uint32_t kBothNames = 1u << 29;
constexpr std::uint32_t kPlural = 1u << 30;
constexpr std::uint32_t kGivenNames = 1u << 31;
constexpr std::int32_t kFormatGivenSurname = 31;
constexpr std::uint16_t kNameMost = 258;    // 257 characters
constexpr std::uint16_t kCoupleMost = 267;  // 266
constexpr std::uint16_t kGivenMost = 107;   // 106
constexpr std::uint32_t kChildrenMost = 10;
constexpr int kMarriageKindMarried = 2;

// word holds the format number and flags, kind picks the title (see Title) and mode the closing
// words (see Suffix). text1 serves title kind 1 and text2 suffix mode 1.
struct Block {
  std::uint32_t word = 0;
  std::uint8_t kind = 0;
  std::uint8_t mode = 0;
  std::string text1, text2;
};

Block block_of(const FmtRecord* record, int n) {
  const unsigned char* b = FmtRec_Block(record, n);
  Block out;
  out.word = FmtBlock_GetWord(b);
  out.kind = FmtBlock_GetKind(b);
  out.mode = FmtBlock_GetMode(b);
  char text[kFmtTextMax + 1];
  // Both texts are read through the same buffer, so the first must be copied into its string
  // before the second call.
  out.text1 = FmtBlock_GetText1(b, text);
  out.text2 = FmtBlock_GetText2(b, text);
  return out;
}

std::string str(unsigned id) { return String_Load(id); }

class NameLine {
 public:
  NameLine(FamilyFile* file, std::uint32_t subject, std::uint32_t group, const FmtRecord* record,
           int fallback, std::uint32_t name_value)
      : file_(file),
        subject_(subject),
        group_(group),
        alt_(FmtRec_GetBit0(record) != 0),
        number_(FmtRec_GetNumber(record)),
        upper_(FmtRec_GetBit1(record) != 0),
        fallback_(fallback != 0),
        name_value_(name_value) {}

  std::string Individual(std::uint32_t ind, std::uint32_t mrg, const Block& b, bool single,
                         std::uint32_t persons, std::uint32_t children) const;
  std::string Couple(std::uint32_t ind, std::uint32_t mrg, const Block& b) const;

 private:
  StoredName NameOf(std::uint32_t person) const {
    StoredName name{};
    if (person == 0) return name;
    unsigned char bytes[kStoredNameSize];
    // The also-known-as name replaces the ordinary one only for number 0. If it is empty, fallback
    // decides between the ordinary name and an empty result, which drops the person's name from
    // the line.
    if (alt_ && number_ == 0) {
      name = Name_OfBytes(Ind_GetName(file_, person, IND_AKA, bytes));
      if (Name_IsEmpty(&name) == 0 || !fallback_) return name;
    }
    // The caller's name value belongs to the subject alone; a partner is read with 0.
    const std::uint32_t n = person == subject_ ? name_value_ : 0;
    unsigned char* got = Ind_GetNameEx(file_, person, IND_NAME, bytes, n);
    return got != nullptr ? Name_OfBytes(got) : StoredName{};
  }
  StoredName AkaOf(std::uint32_t person) const {
    unsigned char bytes[kStoredNameSize];
    return person != 0 ? Name_OfBytes(Ind_GetName(file_, person, IND_AKA, bytes)) : StoredName{};
  }
  // Reads the ordinary name whatever the alternate-name settings say, as needed for children and
  // for the husband whose name a wife bears.
  StoredName PlainName(std::uint32_t person) const {
    unsigned char bytes[kStoredNameSize];
    return person != 0 ? Name_OfBytes(Ind_GetName(file_, person, IND_NAME, bytes)) : StoredName{};
  }
  bool InGroup(std::uint32_t id) const { return id != 0 && Group_Contains(file_, id, group_); }
  bool SameAddress(std::uint32_t a, std::uint32_t b) const {
    return a != 0 && b != 0 && Ind_SameAddress(file_, a, b);
  }
  std::int32_t Format(const Block& b) const {
    const auto f = static_cast<std::int32_t>(b.word & kFormatMask);
    // With upper_ set, format 3 becomes 10; formats without an upper-case twin stay as they are.
    return upper_ ? NameFormat_UpperSurname(f) : f;
  }
  std::string Formatted(const StoredName& name, const char* title, std::int32_t format,
                        std::uint16_t most) const {
    std::vector<char> out(most, 0);
    // The placeholder is off, so a missing name comes back as empty text, which callers test
    // before adding a joining word.
    Name_Format(&name, title, out.data(), most, format, 0);
    return out.data();
  }
  std::string Pluralized(const std::string& text) const {
    // An empty name must stay empty, or it would turn into a lone "s" and count as a name.
    return text.empty() ? text : NameLine_Pluralize(text, upper_);
  }

  // A married woman named by her husband's name.
  bool UsesHusbandsName(std::uint32_t ind, std::uint32_t mrg) const {
    // Every condition must hold: a marriage of the married kind, this person as its wife with sex
    // 2, and a husband with sex 1. Otherwise she is named by her own name.
    if (ind == 0 || mrg == 0) return false;
    if (Mrg_GetKind(file_, mrg, MRG_KIND) != kMarriageKindMarried) return false;
    if (Mrg_GetWife(file_, mrg) != ind || Ind_GetSex(file_, ind, IND_SEX) != 2) return false;
    const std::uint32_t h = Mrg_GetHusband(file_, mrg);
    return h != 0 && Ind_GetSex(file_, h, IND_SEX) == 1;
  }

  std::string Title(std::uint32_t person, std::uint32_t mrg, const Block& b, bool several,
                    bool trailing) const {
    if (person == 0) return "";
    std::string t;
    // Kind 0 gives no title, 1 the block's own text, 2 a fixed title only when the line stands for
    // several people, and 3 and above the person's own title.
    switch (b.kind) {
      case 0:
        break;
      case 1:
        t = b.text1;
        break;
      case 2:
        if (several) t = str(kStrNameLineTitle);
        break;
      default:
        t = Ind_TitleText(file_, person, mrg, (b.word & kMarriedWoman) != 0 ? 1 : 0);
        break;
    }
    if (!t.empty() && trailing) t += ' ';
    return t;
  }

  // The titles of both partners as one (ending in a blank when not empty).
  std::string TitlePair(std::uint32_t mrg, std::uint32_t h, std::uint32_t w, const Block& b,
                        bool keep_single) const {
    const std::uint32_t first = (b.word & kWifeFirst) ? w : h;
    const std::uint32_t second = (b.word & kWifeFirst) ? h : w;
    // Up to kind 2 the title does not depend on the person, so one title serves both. Whichever
    // partner exists is passed, because Title returns nothing for person 0.
    if (b.kind <= 2) return Title(first != 0 ? first : second, mrg, b, first && second, true);
    const std::string t1 = Title(first, mrg, b, true, false);
    const std::string t2 = Title(second, mrg, b, true, false);
    // Where both names are shown, a title on only one side is dropped, since in front of the pair
    // it would seem to cover both. With keep_single it is kept, for lines that show one name.
    if (!keep_single && (t1.empty() || t2.empty())) return "";
    if (t1.empty() && t2.empty()) return "";
    if (t2.empty()) return t1 + ' ';
    if (t1.empty()) return t2 + ' ';
    return t1 + str(kStrNameLineAnd) + t2 + ' ';
  }

  std::vector<std::uint32_t> ChildrenAt(std::uint32_t mrg, std::uint32_t person) const {
    std::vector<std::uint32_t> out;
    if (mrg == 0) return out;
    const std::uint32_t count = Mrg_GetChildCount(file_, mrg);
    for (std::uint32_t i = 1; i <= count; ++i) {
      const std::uint32_t c = Mrg_GetChild(file_, mrg, i);
      // A child counts only when it is in the group and shares the given person's address, not
      // merely because the marriage lists it.
      if (InGroup(c) && SameAddress(person, c)) out.push_back(c);
    }
    return out;
  }

  std::string Suffix(const Block& b, bool several, std::uint32_t mrg, std::uint32_t person,
                     std::uint32_t children) const {
    switch (b.mode) {
      case 0:
        return "";
      case 1:
        return b.text2;
      case 2:
        return several ? str(kStrNameLineFamily) : "";
      case 3:
        return children != 0 ? str(kStrNameLineChildren) : "";
      default: {
        // children is the caller's count for the marriage it was given. Zero ends here even if
        // Individual has since put the preferred marriage in place of none.
        if (children == 0 || mrg == 0) return "";
        const std::vector<std::uint32_t> at = ChildrenAt(mrg, person);
        if (at.size() == 1) {
          const unsigned sex = Ind_GetSex(file_, at[0], IND_SEX);
          // A single child of neither recorded sex gets the same word as several children.
          return str(sex == 1   ? kStrNameLineSon
                     : sex == 2 ? kStrNameLineDaughter
                                : kStrNameLineSeveral);
        }
        return at.size() >= 2 ? str(kStrNameLineSeveral) : "";
      }
    }
  }

  std::string GivenNames(std::uint32_t ind, std::uint32_t mrg, std::uint32_t h, std::uint32_t w,
                         const StoredName& hn, const StoredName& wn, bool married_form,
                         const Block& b, std::uint32_t children) const;

  FamilyFile* file_;
  std::uint32_t subject_;
  std::uint32_t group_;
  // Has effect only together with number_: 0 puts the also-known-as name in place of the ordinary
  // one, 1 adds it as a nickname, and other numbers act as if it were off.
  bool alt_;
  std::uint16_t number_;
  bool upper_;
  bool fallback_;
  std::uint32_t name_value_;
};

// Returns the given name alone; middle names are read into a part of their own and left out.
std::string given_part(const StoredName& name) {
  char first[kNameMost] = {}, middle[kNameMost] = {}, surname[kNameMost] = {},
       suffix[kNameMost] = {};
  Name_GetParts(&name, first, middle, surname, suffix);
  return first;
}

std::string surname_part(const StoredName& name) {
  char first[kNameMost] = {}, middle[kNameMost] = {}, surname[kNameMost] = {},
       suffix[kNameMost] = {};
  Name_GetParts(&name, first, middle, surname, suffix);
  return surname;
}

std::string NameLine::Individual(std::uint32_t ind, std::uint32_t mrg, const Block& b, bool single,
                                 std::uint32_t persons, std::uint32_t children) const {
  if (ind == 0) return "";
  // Titles and the married-name test need a marriage, so the preferred one stands in when the
  // caller names none.
  if (mrg == 0) mrg = Ind_GetPreferredMarriage(file_, ind);
  auto format = static_cast<std::int32_t>(b.word & kFormatMask);
  bool plural = (b.word & kPlural) != 0;
  // One person of a line meant for several: the plural family form becomes the plain name.
  if (!single && persons == 1 && format == 7) {
    format = 3;
    plural = false;
  }
  // This comes after the test for 7 above, because the upper-case form of 7 is 14 and would no
  // longer match.
  if (upper_) format = NameFormat_UpperSurname(format);
  const bool several = persons > 1;
  std::string head, title;
  // Personal titles go into the formatter, which places them by format; other titles stand before
  // the whole name. In format 15 a personal "Dr." gives "Smith, Dr. John", while a block text
  // "Dr." gives "Dr. Smith, John".
  if (b.kind >= 3) {
    title = Title(ind, mrg, b, several, false);
  } else {
    head = Title(ind, mrg, b, several, true);
  }
  const char* title_arg = title.empty() ? nullptr : title.c_str();
  std::vector<char> out(kNameMost, 0);
  const StoredName own = NameOf(ind);
  const StoredName aka = AkaOf(ind);
  if ((b.word & kMarriedWoman) && UsesHusbandsName(ind, mrg)) {
    StoredName husband = PlainName(Mrg_GetHusband(file_, mrg));
    // The also-known-as name was asked for and she has none, so the husband's name is cleared and
    // only her own goes in, itself empty unless fallback supplied the ordinary one.
    if (alt_ && number_ == 0 && Name_IsEmpty(&aka) != 0) husband = StoredName{};
    const std::uint32_t style = Ind_GetNumber(file_, ind, IND_NAME_FMT);
    if (alt_ && number_ == 1 && Name_IsEmpty(&aka) == 0) {
      Name_FormatWithAltNickname(&husband, &own, &aka, title_arg, out.data(), kNameMost, format, 1,
                                 0, style);
    } else {
      Name_FormatWithAltNameLocale(&husband, &own, title_arg, out.data(), kNameMost, format, 1, 0,
                                   style);
    }
  } else if (alt_ && number_ == 1) {
    Name_FormatWithNickname(&own, &aka, title_arg, out.data(), kNameMost, format, 0);
  } else {
    Name_Format(&own, title_arg, out.data(), kNameMost, format, 0);
  }
  std::string name = out.data();
  // The plural is added before the leading title and suffix are joined, so the ending lands on the
  // name.
  if (plural) name = Pluralized(name);
  // Without a name there is no line at all, so a title or suffix never stands alone here.
  if (name.empty()) return "";
  std::string line = head + name;
  // Couple calls this with single set for each partner and adds one suffix after joining them; a
  // suffix here would repeat it.
  if (!single) {
    const std::string suffix = Suffix(b, several, mrg, ind, children);
    if (!suffix.empty()) line += ' ' + suffix;
  }
  return line;
}

std::string NameLine::GivenNames(std::uint32_t ind, std::uint32_t mrg, std::uint32_t h,
                                 std::uint32_t w, const StoredName& hn, const StoredName& wn,
                                 bool married_form, const Block& b, std::uint32_t children) const {
  const bool wife_first = (b.word & kWifeFirst) != 0;
  const std::uint32_t p1 = wife_first ? w : h, p2 = wife_first ? h : w;
  const StoredName& n1 = wife_first ? wn : hn;
  const StoredName& n2 = wife_first ? hn : wn;
  const auto name_text = [&](const StoredName& n, const StoredName& other) {
    // A shared surname is left for the end of the line, so only given names are needed. Two
    // partners with different names are written in full: "John Smith, Mary Jones", then the
    // children and the surname.
    if (married_form || Name_IsEmpty(&other) != 0) return given_part(n);
    return Formatted(n, nullptr, kFormatGivenSurname, kGivenMost);
  };
  const auto block_title = [&]() {
    if (b.kind == 1) return b.text1;
    if (b.kind == 2) return str(kStrNameLineTitle);
    return std::string();
  };
  std::string line;
  const std::string first = p1 != 0 ? name_text(n1, n2) : "";
  if (!first.empty()) {
    // With kind 4 each partner carries a personal title. Kinds 1 and 2 put one title before the
    // first name present, which is the second partner's when the first has none.
    if (b.kind == 4) {
      const std::string t = Title(p1, mrg, b, true, true);
      line = t + first;
    } else {
      const std::string t = block_title();
      line = (t.empty() ? "" : t + ' ') + first;
    }
  }
  const std::string second = p2 != 0 ? name_text(n2, n1) : "";
  if (!second.empty()) {
    std::string part;
    if (b.kind == 4) {
      part = Title(p2, mrg, b, true, true) + second;
    } else if (line.empty()) {
      const std::string t = block_title();
      part = (t.empty() ? "" : t + ' ') + second;
    } else {
      part = second;
    }
    line += line.empty() ? part : ", " + part;
  }
  // The children at home, this marriage's first, then those of other marriages in force.
  std::vector<std::uint32_t> kids = ChildrenAt(mrg, ind);
  const std::uint32_t count = Ind_GetMarriageCount(file_, ind);
  for (std::uint32_t k = 1; k <= count; ++k) {
    const std::uint32_t other = Ind_GetMarriage(file_, ind, k);
    // The current marriage is passed over because its children are already at the front of the
    // list.
    if (other == 0 || other == mrg || Mrg_StatusNotNorO(file_, other)) continue;
    for (std::uint32_t c : ChildrenAt(other, ind)) kids.push_back(c);
  }
  const std::size_t allowed = std::min<std::size_t>(std::min(children, kChildrenMost), kids.size());
  for (std::size_t i = 0; i < allowed; ++i) {
    const std::string given = given_part(PlainName(kids[i]));
    if (given.empty() || line.empty()) continue;
    // The child in the last allowed place is joined by its own string and earlier ones by a comma.
    // None is added while the line is empty, so children never appear without a partner's name.
    line += (i + 1 == allowed ? str(kStrNameLineJoinLast) : std::string(", ")) + given;
  }
  // The surname: the husband's (the wife's when his has none).
  StoredName husband = hn;
  // Couple passes no husband when he is outside the group or at another address, yet the married
  // form still needs his surname, so it is read through the marriage.
  if (married_form && Name_IsEmpty(&husband) != 0) husband = PlainName(Mrg_GetHusband(file_, mrg));
  std::string surname = surname_part(husband);
  if (surname.empty()) surname = surname_part(wn);
  if (!surname.empty()) line += (line.empty() ? "" : " ") + surname;
  return line;
}

std::string NameLine::Couple(std::uint32_t ind, std::uint32_t mrg, const Block& b) const {
  std::uint32_t h = 0, w = 0;
  bool both = false;
  if (mrg != 0) {
    h = Mrg_GetHusband(file_, mrg);
    w = Mrg_GetWife(file_, mrg);
    // The person asked for always stays. The partner is set to 0 unless in the group and at the
    // same address, and from then on counts as absent.
    if (ind == h) {
      if (!(InGroup(w) && SameAddress(h, w))) w = 0;
      both = w != 0;
    } else {
      if (!(InGroup(h) && SameAddress(w, h))) h = 0;
      both = h != 0;
      w = ind;
    }
  } else if (Ind_GetSex(file_, ind, IND_SEX) == 2) {
    // Without a marriage, sex only decides which place the person takes; any value but 2 goes to
    // the husband's place.
    w = ind;
  } else {
    h = ind;
  }
  const std::uint32_t children = static_cast<std::uint32_t>(ChildrenAt(mrg, ind).size());
  // This is not a head count: 2 means "several", reached by a partner or by at least one child at
  // home.
  const std::uint32_t persons = (children != 0 || both) ? 2 : 1;
  // Past this point either both partners are present or children's names are wanted and there are
  // some. The second case goes to GivenNames, so every other branch below can count on two people.
  if (!both && (children == 0 || !(b.word & kGivenNames))) {
    return Individual(ind, mrg, b, false, persons, children);
  }
  const StoredName hn = NameOf(h), wn = NameOf(w);
  const std::int32_t format = Format(b);
  const bool married_form = (b.word & kMarriedWoman) && UsesHusbandsName(w, mrg);
  const bool wife_first = (b.word & kWifeFirst) != 0;
  const std::uint32_t p1 = wife_first ? w : h, p2 = wife_first ? h : w;
  const StoredName& n1 = wife_first ? wn : hn;
  const StoredName& n2 = wife_first ? hn : wn;
  std::string line;
  if (b.word & (kBothNames | kGivenNames)) {
    if ((b.word & kGivenNames) && children != 0) {
      line = GivenNames(ind, mrg, h, w, hn, wn, married_form, b, children);
    } else if (married_form) {
      std::vector<char> out(kCoupleMost, 0);
      // Kind 4 hands each partner's own title to the couple formatter. Other kinds leave these
      // empty and put one joint title before the result.
      const std::string th = b.kind == 4 ? Title(h, mrg, b, true, false) : "";
      const std::string tw = b.kind == 4 ? Title(w, mrg, b, true, false) : "";
      Name_FormatCoupleLocale(&hn, th.empty() ? nullptr : th.c_str(), &wn,
                              tw.empty() ? nullptr : tw.c_str(), out.data(), kCoupleMost, format, 1,
                              0, wife_first ? 1 : 0);
      line = (b.kind == 4 ? "" : TitlePair(mrg, h, w, b, false)) + out.data();
    } else if (b.kind >= 3) {
      // Each partner goes through Individual so that personal titles and a married name are
      // handled as on a single line. The block is passed on, not the converted format, because
      // Individual applies the upper-case choice itself.
      const std::string l1 = Individual(p1, mrg, b, true, 1, 0);
      const std::string l2 = Individual(p2, mrg, b, true, 1, 0);
      line = l1;
      if (!l2.empty()) line += (line.empty() ? "" : str(kStrNameLineAnd)) + l2;
    } else {
      const std::string first = Formatted(n1, nullptr, format, kNameMost);
      line = TitlePair(mrg, h, w, b, false) + first;
      if (!first.empty()) {
        const std::string second = Formatted(n2, nullptr, format, kNameMost);
        if (!second.empty()) line += str(kStrNameLineAnd) + second;
      }
    }
  } else if (!(b.word & kMarriedWoman) || married_form || (format != 7 && format != 14)) {
    // One name stands for the couple here. The other branch is left for married names in a bare
    // surname format when no married form applies; 14 is tested beside 7 because the upper-case
    // choice may already have moved it.
    std::string name;
    if (wife_first && married_form) {
      std::vector<char> out(kNameMost, 0);
      // With the wife first, the single name is hers built on her husband's, in the style recorded
      // for her.
      const std::uint32_t style = Ind_GetNumber(file_, w, IND_NAME_FMT);
      Name_FormatWithAltNameLocale(&hn, &wn, nullptr, out.data(), kNameMost, format, 1, 0, style);
      name = out.data();
    } else {
      name = Formatted(n1, nullptr, format, kNameMost);
    }
    // If the leading partner has no name, the other's is used. TitlePair then keeps a title found
    // on only one side.
    if (name.empty()) name = Formatted(n2, nullptr, format, kNameMost);
    if (b.word & kPlural) name = Pluralized(name);
    line = name.empty() ? "" : TitlePair(mrg, h, w, b, true) + name;
  } else {
    // The partners have different surnames, so both are shown, each with its own title and plural:
    // "Smiths" and "Joneses" joined by the linking text. Without his name the line stays empty.
    std::string his = Formatted(hn, nullptr, format, kNameMost);
    if (b.word & kPlural) his = Pluralized(his);
    if (!his.empty()) {
      line = Title(h, mrg, b, true, true) + his;
      std::string hers = Formatted(wn, nullptr, format, kNameMost);
      if (b.word & kPlural) hers = Pluralized(hers);
      if (!hers.empty()) line += str(kStrNameLineAnd) + Title(w, mrg, b, true, true) + hers;
    }
  }
  if (!line.empty()) {
    const std::string suffix = Suffix(b, persons > 1, mrg, ind, children);
    if (!suffix.empty()) line += ' ' + suffix;
  }
  return line;
}

}  // namespace

std::string NameLine_Pluralize(const std::string& text, bool upper) {
  // back() must not be called on an empty string, so 0 stands in for the last character.
  const char last = text.empty() ? 0 : text.back();
  // The case of the ending follows upper and not the text: SMITH with upper set gives SMITHS, and
  // Jones without it gives Joneses.
  if (last == 's' || last == 'S') return text + (upper ? "ES" : "es");
  return text + (upper ? "S" : "s");
}

std::string NameLine_Text(FamilyFile* file, std::uint32_t individual, std::uint32_t marriage,
                          std::uint32_t group, const FmtRecord* format, int mode, int fallback,
                          std::uint32_t name_value) {
  if (file == nullptr || individual == 0 || format == nullptr) return "";
  // The person asked for becomes the subject, the only one read with name_value.
  const NameLine line(file, individual, group, format, fallback, name_value);
  if (mode == kNameLineIndividual) {
    // A single person is passed with no children and single set, so this mode never adds a suffix.
    return line.Individual(individual, marriage, block_of(format, 1), true, 1, 0);
  }
  return line.Couple(individual, marriage, block_of(format, 3));
}
