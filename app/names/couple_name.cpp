/*
 * Writes two people's names as one line, and works out which surname a married woman is shown
 * under. The entry points taking stored names parse both once and hand the parts to the Parsed
 * forms, which do the formatting; the Locale and Nickname forms first fill in the program locale
 * or a quoted nickname. A couple is built as two separate halves, where an empty half means
 * nothing to show, and order and conjunction are settled only when the halves are joined.
 * Name_MarriedName stands apart: it reads the family file and gives back a stored name instead of
 * display text.
 */
#include "app/names/couple_name.h"

#include <algorithm>
#include <cstring>

#include "app/names/name_format.h"
#include "app/names/name_format_internal.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/marriage.h"
#include "wrapper/locale.h"
#include "wrapper/string_res.h"

namespace {

using names::NameParts;
using names::TextBuilder;

// The extra byte is for the terminating zero. Half passes this size to its TextBuilder whatever
// buffer it is given, so a half buffer must not be smaller.
constexpr std::size_t kHalfSize = kNameWorkLength + 1;

// Titles and nicknames may be null while name parts are arrays, so null and zero length both count
// as missing.
bool Empty(const char* text) { return text == nullptr || text[0] == 0; }

// Formats 8 to 14 and 22 to 28 capitalise the surname. Where SharedHalves has a case for one, it
// shares it with the format seven lower (8 with 1, 22 with 15), since only the surname handed in
// differs.
bool UpperSurnameFormat(std::int32_t format) {
  return (format >= 8 && format <= 14) || (format >= 22 && format <= 28);
}

// The limit a half or a single name is formatted with: the couple forms use 106, and never
// more than the caller's buffer.
std::uint16_t HalfLimit(std::uint16_t max_len) {
  // Single names are written straight into the caller's out, so max_len counts here. Halves go
  // into local buffers and take the plain limit; the final join cuts them to max_len.
  return std::min<std::uint16_t>(kNameCompareLimit, max_len);
}

// The conjunction between a couple's names, loaded once for the string library in use: lists
// and calendars write thousands of couples.
const char* Conjunction() {
  // One copy per thread, so no lock is needed. A later call on the same thread can overwrite the
  // text after a library change, so use the pointer at once.
  thread_local char text[kStringBufferSize];
  thread_local HINSTANCE loaded_from = nullptr;
  thread_local bool loaded = false;
  const HINSTANCE library = String_Library();
  // The separate flag matters when the library handle is null: it would equal the initial
  // loaded_from, and the text would not be fetched.
  if (!loaded || library != loaded_from) {
    String_LoadBuffer(kStringCoupleConjunction, text, sizeof text);
    loaded_from = library;
    loaded = true;
  }
  return text;
}

// One person of a couple: the parts of the name, the caller's title and nickname.
struct Person {
  // A reference, not a copy: the parsed name must outlive the Person.
  const NameParts& parts;
  const char* title;
  const char* nickname;

  const char* f() const { return parts.given; }
  const char* m() const { return parts.middle; }
  const char* s() const { return parts.surname; }
  const char* x() const { return parts.suffix; }
};

// A half of a couple: up to six parts joined into half (kHalfSize bytes).
struct Slots {
  // Slots left out of the braces are null, which lets a format pass fewer than six parts.
  const char* p[6];
};
// Positions count from 1 and 0 means none: with title, given and middle name in front, initial_a 2
// shortens the given name, and comma_after 1 sets the comma behind a leading surname.
void Half(LCID locale, char* half, const Slots& slots, int initial_a = 0, int comma_after = 0,
          int initial_b = 0) {
  TextBuilder text(half, kHalfSize);
  names::JoinParts(locale, &text, slots.p, initial_a, comma_after, initial_b);
}

// The halves of a couple that shares A's surname (sa, already upper-cased where the format
// asks). Halves not written stay empty.
void SharedHalves(LCID locale, std::int32_t format, bool second_first, const Person& a,
                  const Person& b, const char* sa, char* half_a, char* half_b) {
  // Given-first formats put the shared surname in the half that comes last, surname-first formats
  // (15, 17, 22, 24) in the half that comes first. If the person due to carry it has no other part
  // to show, the other half takes it, so that the surname is not left standing alone beside the
  // conjunction.
  switch (format) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 9:
    case 11: {
      // The third slot is A's middle name but B's own surname, so formats 2 and 9 cut her surname
      // to an initial, and 4 and 11 her given name as well.
      const bool initial_middle = format == 2 || format == 9;
      const bool initials = format == 4 || format == 11;
      const int ia = initials ? 2 : initial_middle ? 3 : 0;
      const int ib = initials ? 3 : 0;
      // Format 1 with A John Jones and B Mary Smith gives "John and Mary Smith Jones", or with
      // second_first "Mary Smith and John Jones". If A is known only as Jones, second_first gives
      // "Mary Smith Jones" and half_a stays empty.
      if (second_first) {
        if (Empty(a.f()) && Empty(a.m()) && Empty(a.x())) {
          Half(locale, half_b, {{b.title, b.f(), b.s(), b.nickname, sa, b.x()}}, ia, 0, ib);
        } else {
          Half(locale, half_b, {{b.title, b.f(), b.s(), b.nickname, b.x()}}, ia, 0, ib);
          Half(locale, half_a, {{a.title, a.f(), a.m(), a.nickname, sa, a.x()}}, ia, 0, ib);
        }
      } else if (Empty(b.f()) && Empty(b.s()) && Empty(b.x())) {
        Half(locale, half_a, {{a.title, a.f(), a.m(), a.nickname, sa, a.x()}}, ia, 0, ib);
      } else {
        Half(locale, half_b, {{b.title, b.f(), b.s(), b.nickname, sa, b.x()}}, ia, 0, ib);
        Half(locale, half_a, {{a.title, a.f(), a.m(), a.nickname, a.x()}}, ia, 0, ib);
      }
      return;
    }
    case 3:
    case 5:
    case 10:
    case 12: {
      // These formats have no middle slot, so B's own surname is neither shown nor tested. A B
      // known only as Smith leaves half_b empty, and A's half becomes "John Jones".
      const int ia = (format == 5 || format == 12) ? 2 : 0;
      if (second_first) {
        if (Empty(a.f()) && Empty(a.x())) {
          Half(locale, half_b, {{b.title, b.f(), b.nickname, sa, b.x()}}, ia);
        } else {
          Half(locale, half_b, {{b.title, b.f(), b.nickname, b.x()}}, ia);
          Half(locale, half_a, {{a.title, a.f(), a.nickname, sa, a.x()}}, ia);
        }
      } else if (Empty(b.f()) && Empty(b.x())) {
        Half(locale, half_a, {{a.title, a.f(), a.nickname, sa, a.x()}}, ia);
      } else {
        Half(locale, half_b, {{b.title, b.f(), b.nickname, sa, b.x()}}, ia);
        Half(locale, half_a, {{a.title, a.f(), a.nickname, a.x()}}, ia);
      }
      return;
    }
    case 31:
      // As format 3 but without suffixes: a person with a suffix and no given name counts as
      // having nothing to show.
      if (second_first) {
        if (Empty(a.f())) {
          Half(locale, half_b, {{b.title, b.f(), b.nickname, sa}});
        } else {
          Half(locale, half_b, {{b.title, b.f(), b.nickname}});
          Half(locale, half_a, {{a.title, a.f(), a.nickname, sa}});
        }
      } else if (Empty(b.f())) {
        Half(locale, half_a, {{a.title, a.f(), a.nickname, sa}});
      } else {
        Half(locale, half_b, {{b.title, b.f(), b.nickname, sa}});
        Half(locale, half_a, {{a.title, a.f(), a.nickname}});
      }
      return;
    case 15:
    case 22:
      // A first gives "Jones, John and Mary Smith", second_first "Jones, Mary Smith and John".
      // When second_first is set but B has no parts, the surname moves to A's half, unless A has
      // none either.
      if (second_first && !(Empty(b.f()) && Empty(b.s()) && Empty(b.x()))) {
        Half(locale, half_b, {{sa, b.title, b.f(), b.s(), b.nickname, b.x()}}, 0, 1);
        Half(locale, half_a, {{a.title, a.f(), a.m(), a.nickname, a.x()}});
      } else if (Empty(a.f()) && Empty(a.m()) && Empty(a.x())) {
        Half(locale, half_b, {{sa, b.title, b.f(), b.s(), b.nickname, b.x()}}, 0, 1);
      } else {
        Half(locale, half_b, {{b.title, b.f(), b.s(), b.nickname, b.x()}});
        Half(locale, half_a, {{sa, a.title, a.f(), a.m(), a.nickname, a.x()}}, 0, 1);
      }
      return;
    case 17:
    case 24:
      // As above without the middle slot: a B with only a surname has nothing to show here, so
      // even with second_first the shared surname goes to A's half if A has a given name or
      // suffix.
      if (second_first && !(Empty(b.f()) && Empty(b.x()))) {
        Half(locale, half_b, {{sa, b.title, b.f(), b.nickname, b.x()}}, 0, 1);
        Half(locale, half_a, {{a.title, a.f(), a.nickname, a.x()}});
      } else if (Empty(a.f()) && Empty(a.x())) {
        Half(locale, half_b, {{sa, b.title, b.f(), b.nickname, b.x()}}, 0, 1);
      } else {
        Half(locale, half_b, {{b.title, b.f(), b.nickname, b.x()}});
        Half(locale, half_a, {{sa, a.title, a.f(), a.nickname, a.x()}}, 0, 1);
      }
      return;
    case 32:
      Half(locale, half_b, {{b.title, b.f(), b.nickname}});
      Half(locale, half_a, {{a.title, a.f(), a.nickname}});
      return;
    case 7:
    case 14: {
      // One half speaks for the pair, with the title of whoever comes first. If A has no surname,
      // B's own is used.
      const char* title = second_first ? b.title : a.title;
      Half(locale, half_b, {{title, b.nickname, Empty(sa) ? b.s() : sa}});
      return;
    }
    default:
      return;
  }
}

// Formats with a married-name form.
bool HasMarriedForm(std::int32_t format) {
  // Not the same set as the cases of SharedHalves: 6, 13 and 62 to 66 have a married form but no
  // shared one. A new format has to be considered in both places.
  return (format >= 1 && format <= 15) || format == 17 || format == 22 || format == 24 ||
         format == 31 || format == 32 || (format >= 62 && format <= 66);
}

// Neither surname nor given name: the person is left out of a couple.
bool Nameless(const Person& person) { return Empty(person.f()) && Empty(person.s()); }

}  // namespace

void Name_FormatCouple(const StoredName* name_a, const char* title_a, const char* nickname_a,
                       const StoredName* name_b, const char* title_b, const char* nickname_b,
                       char* out, std::uint16_t max_len, std::int32_t format, int share_surname,
                       int placeholder, int second_first, LCID locale) {
  if (out == nullptr || max_len == 0) return;
  StoredNameParsed a, b;
  Name_ReadParsed(name_a, &a);
  Name_ReadParsed(name_b, &b);
  Name_FormatCoupleParsed(&a, title_a, nickname_a, &b, title_b, nickname_b, out, max_len, format,
                          share_surname, placeholder, second_first, locale);
}

void Name_FormatCoupleParsed(const StoredNameParsed* parsed_a, const char* title_a,
                             const char* nickname_a, const StoredNameParsed* parsed_b,
                             const char* title_b, const char* nickname_b, char* out,
                             std::uint16_t max_len, std::int32_t format, int share_surname,
                             int placeholder, int second_first, LCID locale) {
  if (out == nullptr || max_len == 0) return;
  const Person a{parsed_a->parts, title_a, nickname_a};
  const Person b{parsed_b->parts, title_b, nickname_b};
  // Each name formatted alone, from the parts read above.
  if (second_first && Nameless(a)) {
    Name_FormatParsed(parsed_b, title_b, nickname_b, out, HalfLimit(max_len), format, placeholder,
                      locale);
    return;
  }
  // Only the person who would come second is tested, in either order. A nameless first person goes
  // on to the halves, where an empty half is skipped by the join or filled with the placeholder.
  if (!second_first && Nameless(b)) {
    Name_FormatParsed(parsed_a, title_a, nickname_a, out, HalfLimit(max_len), format, placeholder,
                      locale);
    return;
  }
  // Must start zeroed: SharedHalves leaves a half untouched when it has nothing to write, and the
  // tests below read its first byte.
  char half_a[kHalfSize] = {}, half_b[kHalfSize] = {};
  if (!share_surname) {
    Name_FormatParsed(parsed_a, title_a, nickname_a, half_a, kNameCompareLimit, format, placeholder,
                      locale);
    Name_FormatParsed(parsed_b, title_b, nickname_b, half_b, kNameCompareLimit, format, placeholder,
                      locale);
  } else {
    // A copy, because the capitals are made in place and the parsed name belongs to the caller.
    char sa[sizeof(a.parts.surname)];
    std::strcpy(sa, a.s());
    if (UpperSurnameFormat(format)) String_ConvertLC(sa, locale, LCMAP_UPPERCASE);
    SharedHalves(locale, format, second_first != 0, a, b, sa, half_a, half_b);
  }
  // Comes before the join, so a half filled here counts as present when the conjunction is
  // decided.
  if (placeholder) {
    for (char* half : {half_a, half_b}) {
      if (half[0] == 0) String_LoadBuffer(kStringMissingName, half, kHalfSize);
    }
  }
  const char* first = second_first ? half_b : half_a;
  const char* second = second_first ? half_a : half_b;
  TextBuilder text(out, max_len);
  text.Put(first);
  if (first[0] != 0 && second[0] != 0) {
    text.Put(Conjunction());
  }
  text.Put(second);
}

void Name_FormatCoupleLocale(const StoredName* name_a, const char* title_a,
                             const StoredName* name_b, const char* title_b, char* out,
                             std::uint16_t max_len, std::int32_t format, int share_surname,
                             int placeholder, int second_first) {
  Name_FormatCouple(name_a, title_a, nullptr, name_b, title_b, nullptr, out, max_len, format,
                    share_surname, placeholder, second_first, Locale_Id());
}

void Name_FormatCoupleNickname(const StoredName* name_a, const StoredName* nickname_name_a,
                               const char* title_a, const StoredName* name_b,
                               const StoredName* nickname_name_b, const char* title_b, char* out,
                               std::uint16_t max_len, std::int32_t format, int share_surname,
                               int placeholder, int second_first) {
  // Two bytes more than a half, leaving room for the quotes around the nickname.
  char nickname_a[kHalfSize + 2], nickname_b[kHalfSize + 2];
  names::QuotedNickname(nickname_name_a, nickname_a, sizeof(nickname_a), max_len);
  names::QuotedNickname(nickname_name_b, nickname_b, sizeof(nickname_b), max_len);
  Name_FormatCouple(name_a, title_a, Empty(nickname_a) ? nullptr : nickname_a, name_b, title_b,
                    Empty(nickname_b) ? nullptr : nickname_b, out, max_len, format, share_surname,
                    placeholder, second_first, Locale_Id());
}

void Name_FormatWithAltName(const StoredName* name_a, const StoredName* name_b, const char* title,
                            const char* nickname, char* out, std::uint16_t max_len,
                            std::int32_t format, int use_alt_surname, int placeholder, LCID locale,
                            std::uint32_t name_style) {
  if (out == nullptr || max_len == 0) return;
  StoredNameParsed a, b;
  Name_ReadParsed(name_a, &a);
  Name_ReadParsed(name_b, &b);
  Name_FormatWithAltNameParsed(&a, &b, title, nickname, out, max_len, format, use_alt_surname,
                               placeholder, locale, name_style);
}

void Name_FormatWithAltNameParsed(const StoredNameParsed* parsed_a,
                                  const StoredNameParsed* parsed_b, const char* title,
                                  const char* nickname, char* out, std::uint16_t max_len,
                                  std::int32_t format, int use_alt_surname, int placeholder,
                                  LCID locale, std::uint32_t name_style) {
  if (out == nullptr || max_len == 0) return;
  // The only path that uses placeholder. An empty surname of A ends here whatever name_style says.
  if (!use_alt_surname || Empty(parsed_a->parts.surname)) {
    Name_FormatParsed(parsed_b, title, nickname, out, HalfLimit(max_len), format, placeholder,
                      locale);
    return;
  }
  // The parts the married form changes are copies.
  NameParts a = parsed_a->parts, b = parsed_b->parts;
  // sa fills the surname slot and sb the middle slot. With A John Jones and B Mary Ann Smith,
  // format 1 gives "Mary Smith Jones" for style 0, "Mary Ann Jones" for style 1 and "Mary Ann
  // Smith" for style 2; any other style acts as 0.
  char* sa = a.surname;
  char* sb = b.surname;
  if (name_style == kNameStyleKeepMiddle) {
    sb = b.middle;
  } else if (name_style == kNameStyleNoMarried) {
    sa = b.surname;
    sb = b.middle;
  }
  // Only the surname slot is capitalised: format 8 with style 0 gives "Mary Smith JONES".
  if (UpperSurnameFormat(format)) String_ConvertLC(sa, locale, LCMAP_UPPERCASE);
  // The married forms are the formats' own with her middle slot and his surname filled in.
  if (!HasMarriedForm(format)) {
    out[0] = 0;
    return;
  }
  TextBuilder text(out, max_len);
  names::BuildFormat(locale, &text, format, title, b.given, sb, nickname, sa, b.suffix);
}

void Name_FormatWithAltNameLocale(const StoredName* name_a, const StoredName* name_b,
                                  const char* title, char* out, std::uint16_t max_len,
                                  std::int32_t format, int use_alt_surname, int placeholder,
                                  std::uint32_t name_style) {
  Name_FormatWithAltName(name_a, name_b, title, nullptr, out, max_len, format, use_alt_surname,
                         placeholder, Locale_Id(), name_style);
}

void Name_FormatWithAltNickname(const StoredName* name_a, const StoredName* name_b,
                                const StoredName* nickname_name_b, const char* title, char* out,
                                std::uint16_t max_len, std::int32_t format, int use_alt_surname,
                                int placeholder, std::uint32_t name_style) {
  char nickname[kHalfSize + 2];
  names::QuotedNickname(nickname_name_b, nickname, sizeof(nickname), max_len);
  Name_FormatWithAltName(name_a, name_b, title, Empty(nickname) ? nullptr : nickname, out, max_len,
                         format, use_alt_surname, placeholder, Locale_Id(), name_style);
}

namespace {

// Marriage kinds under which a wife keeps her own name.
bool KeepsOwnName(int kind) { return kind == 3 || kind == 4 || kind == 5; }

// Cuts a part to its initial and a full stop.
void ToInitial(char* part) {
  // Needs room for three bytes. An empty part stays empty, since its first byte is left alone; any
  // other becomes two characters long, the length the caller then counts with.
  part[1] = '.';
  part[2] = 0;
}

}  // namespace

// Her own name goes into out first, so each early return below leaves a complete result.
void Name_MarriedName(FamilyFile* file, std::uint32_t individual, StoredName* out) {
  Ind_GetName(file, individual, IND_NAME, out->bytes);
  const std::uint32_t style = Ind_GetNumber(file, individual, IND_NAME_FMT);
  if (style != kNameStyleKeepMaiden && style != kNameStyleKeepMiddle) return;
  const std::uint32_t mrg = Ind_GetPreferredMarriage(file, individual);
  if (mrg == 0 || Ind_GetSex(file, individual, IND_SEX) != kSexFemale) return;
  const std::uint32_t husband = Mrg_GetSpouseOf(file, individual, mrg);
  if (husband == 0 || KeepsOwnName(Mrg_GetKind(file, mrg, MRG_KIND))) return;

  StoredName his;
  Ind_GetName(file, husband, IND_NAME, his.bytes);
  char his_surname[kNamePartSize];
  // The bare surname serves only for the emptiness test. The text put into her name comes from
  // Name_GetSurnameText, which may already carry the backslashes.
  Name_GetPart(&his, kNameSurname, his_surname);
  // A husband without a surname gives her nothing to take: her name stays as it is.
  if (his_surname[0] == 0) return;
  char surname[kNameSurnameTextSize + 2];
  Name_GetSurnameText(&his, surname);

  NameParts her;
  // These point into her, a parsed copy, so shortening them does not touch out.
  her.Read(out);
  char* given = her.given;
  char* second = style == kNameStyleKeepMaiden ? her.surname : her.middle;
  char* suffix = her.suffix;
  const LCID locale = Locale_Id();
  // A suffix that is no Roman number would be read back as the surname: his surname is fenced
  // then (two more characters), unless it is already.
  const bool suffix_word = (Char_TypeLC(suffix[0], locale) & C1_ALPHA) != 0;
  bool fence = suffix_word && !Name_IsRomanSuffix(locale, suffix) && surname[0] != '\\';

  const auto length = [](const char* text) { return static_cast<int>(std::strlen(text)); };
  // The most blanks the text can need, between four parts. Counted even when a part is missing, so
  // the sum may run high but not low.
  const int blanks = 3;
  int lg = length(given), ls = length(second), lx = length(suffix);
  const int ln = length(surname);
  // Example with the limit of 48: given 12, second 20, his surname 18, suffix 3 and a fence make
  // 58, so the suffix goes; the remaining 53 is still too long, so the second part becomes an
  // initial; 35 then fits and the given name stays whole. His surname is not shortened at any
  // step.
  if (lg + ls + ln + (fence ? 2 : 0) + blanks + lx > kNameMaxLength) {
    suffix[0] = 0;
    lx = 0;
    fence = false;
  }
  // Fence and suffix can be left out of this sum: either they were just dropped, or the full sum
  // already fitted and this smaller one does too.
  if (ls > 0 && lg + ls + ln + blanks > kNameMaxLength) {
    ToInitial(second);
    ls = 2;
  }
  if (lg > 0 && lg + ls + ln + (fence ? 2 : 0) + blanks + lx > kNameMaxLength) {
    ToInitial(given);
    lg = 2;
  }

  char text[4 * kNamePartSize + 8];
  TextBuilder built(text, sizeof(text));
  built.Put(given);
  if (second[0] != 0) {
    built.Put(" ");
    built.Put(second);
  }
  built.Put(" ");
  if (fence) built.Put("\\");
  built.Put(surname);
  if (fence) built.Put("\\");
  // A suffix stored with its comma (", Jr.") attaches directly.
  if (suffix_word) built.Put(" ");
  built.Put(suffix);
  // Parsing the text again sets the part boundaries of the new name, which is why his surname may
  // need its fence. Until this call out still holds her own name.
  Name_Parse(out, text);
}
