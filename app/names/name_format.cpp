#include "app/names/name_format.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "app/names/name_format_internal.h"
#include "app/names/name_key.h"
#include "wrapper/label_table.h"
#include "wrapper/locale.h"
#include "wrapper/string_res.h"

namespace {

// Identifier texts of the joins.
constexpr int kLabelSlash = 512;
constexpr int kLabelBlank = 514;
constexpr int kLabelComma = 515;
constexpr int kLabelFullStop = 517;

// The group table: within a group, formats run from the longest form to the shortest.
constexpr std::int32_t kBound = 0x7fffffff;
constexpr std::int32_t kFormatGroups[] = {
    kBound, 1,  2,  3,      4,  5,  6,      7,  kBound, 8,  9,  10,     11,
    12,     13, 14, kBound, 15, 16, 17,     18, 19,     20, 21, kBound, 22,
    23,     24, 25, 26,     27, 28, kBound, 62, 63,     32, 64, 65,     kBound};
static_assert(sizeof(kFormatGroups) / sizeof(kFormatGroups[0]) == 39);

// The slots of a format: letters of "TFMNSX" in order, and the slot numbers (1-6, 0 none) of
// the two initials and of the comma.
struct FormatSpec {
  const char* slots;
  int initial_a;
  int comma_after;
  int initial_b;
};

// Where each slot letter of "TFMNSX" stands in that order, by the letter.
constexpr std::array<std::uint8_t, 128> kLetterIndex = [] {
  std::array<std::uint8_t, 128> index{};
  constexpr char kLetters[] = "TFMNSX";
  for (std::uint8_t i = 0; i < 6; ++i) index[static_cast<unsigned char>(kLetters[i])] = i;
  return index;
}();

// Formats 1-7, 15-21 and 29-33, 62-66 (8-14 and 22-28 borrow from 1-7 and 15-21).
const FormatSpec* SpecOf(std::int32_t format) {
  static const FormatSpec kGiven[] = {{"TFMNSX", 0, 0, 0}, {"TFMNSX", 3, 0, 0}, {"TFNSX", 0, 0, 0},
                                      {"TFMNSX", 2, 0, 3}, {"TFNSX", 2, 0, 0},  {"TNSX", 0, 0, 0},
                                      {"TNS", 0, 0, 0}};
  static const FormatSpec kSurnameFirst[] = {
      {"STFMNX", 0, 1, 0}, {"STFMNX", 4, 1, 0}, {"STFNX", 0, 1, 0}, {"STFMNX", 3, 1, 4},
      {"STFNX", 3, 1, 0},  {"NSTX", 0, 2, 0},   {"TNS", 0, 0, 0}};
  static const FormatSpec kShort[] = {{"TFMNS", 0, 0, 0},
                                      {"TFMNS", 3, 0, 0},
                                      {"TFNS", 0, 0, 0},
                                      {"TFN", 0, 0, 0},
                                      {"TFN", 0, 0, 0}};
  static const FormatSpec kNoSurname[] = {{"TFMN", 0, 0, 0},
                                          {"TFMN", 3, 0, 0},
                                          {"TFMN", 2, 0, 3},
                                          {"TFN", 2, 0, 0},
                                          {"TFMNX", 0, 0, 0}};
  if (format >= 1 && format <= 14) return &kGiven[(format - 1) % 7];
  if (format >= 15 && format <= 28) return &kSurnameFirst[(format - 15) % 7];
  if (format >= 29 && format <= 33) return &kShort[format - 29];
  if (format >= 62 && format <= 66) return &kNoSurname[format - 62];
  return nullptr;
}

bool UpperSurnameFormat(std::int32_t format) {
  return (format >= 8 && format <= 14) || (format >= 22 && format <= 28);
}

// The formats whose fall-back ends by cutting the text.
bool CutsWhenTooLong(std::int32_t format) {
  return format == 7 || format == 14 || format == 21 || format == 28 || format == 31;
}

// Copies text into out (size bytes), cut to size - 1 characters.
void CopyCut(const char* text, char* out, std::size_t size) {
  const std::size_t n = std::min(std::strlen(text), size - 1);
  std::memmove(out, text, n);
  out[n] = 0;
}

}  // namespace

namespace names {

void TextBuilder::Put(const char* text, std::size_t n) {
  const std::size_t room = size_ - 1 - length_;
  if (n > room) {
    overflow_ = true;
    n = room;
  }
  std::memcpy(text_ + length_, text, n);
  length_ += n;
  text_[length_] = 0;
}

namespace {

// One part before `following`, the first part after it that is not empty (null for none).
void AppendPartBefore(LCID locale, TextBuilder* out, const char* part, const char* following,
                      bool as_initial, bool comma) {
  if (part == nullptr || part[0] == 0) return;
  // No blank before a part that brings its own comma (a suffix stored as ", Jr.").
  const bool separate = following != nullptr && std::strchr(following, ',') == nullptr;
  if (as_initial) {
    if ((Char_TypeLC(part[0], locale) & C1_ALPHA) == 0) return;
    out->Put(part, 1);
    out->Put(Label(kLabelFullStop));
    if (separate) out->Put(Label(kLabelBlank));
    return;
  }
  out->Put(part);
  if (separate) {
    if (comma) out->Put(Label(kLabelComma));
    out->Put(Label(kLabelBlank));
  }
}

}  // namespace

void AppendPart(LCID locale, TextBuilder* out, const char* part, const char* const next[5],
                bool as_initial, bool comma) {
  const char* following = nullptr;
  for (int i = 0; i < 5 && following == nullptr; ++i) {
    if (next[i] != nullptr && next[i][0] != 0) following = next[i];
  }
  AppendPartBefore(locale, out, part, following, as_initial, comma);
}

void JoinParts(LCID locale, TextBuilder* out, const char* const parts[6], int initial_a,
               int comma_after, int initial_b) {
  // The first part that is not empty after each one, found from the end.
  const char* following[6] = {};
  for (int i = 5; i > 0; --i) {
    following[i - 1] = parts[i] != nullptr && parts[i][0] != 0 ? parts[i] : following[i];
  }
  for (int i = 1; i <= 6; ++i) {
    AppendPartBefore(locale, out, parts[i - 1], following[i - 1], initial_a == i || initial_b == i,
                     comma_after == i);
  }
}

void BuildFormat(LCID locale, TextBuilder* out, std::int32_t format, const char* title,
                 const char* given, const char* middle, const char* nickname, const char* surname,
                 const char* suffix) {
  const FormatSpec* spec = SpecOf(format);
  if (spec == nullptr) return;
  const bool no_surname = surname == nullptr || surname[0] == 0;
  const FormatSpec kFormat19Bare = {"TFNX", 0, 0, 0};
  if ((format == 19 || format == 26) && no_surname) spec = &kFormat19Bare;
  const char* const by_letter[6] = {title, given, middle, nickname, surname, suffix};
  const char* parts[6] = {};
  for (int i = 0; spec->slots[i] != 0; ++i) {
    parts[i] = by_letter[kLetterIndex[static_cast<unsigned char>(spec->slots[i]) & 127u]];
  }
  JoinParts(locale, out, parts, spec->initial_a, spec->comma_after, spec->initial_b);
  if (format == 33 && out->length() > 0) {
    const char last = out->text()[out->length() - 1];
    out->Put("'");
    if (Char_ToLC(last, locale, LCMAP_UPPERCASE) != 'S') out->Put("s");
  }
}

void FinishName(const char* text, char* out, std::uint16_t max_len, int placeholder) {
  if (text[0] == 0 && placeholder) {
    String_LoadBuffer(kStringMissingName, out, max_len);
    return;
  }
  CopyCut(text, out, max_len);
}

}  // namespace names

void StoredNameParts::Read(const StoredName* name) {
  Name_GetParts(name, given, middle, surname, suffix);
}

void StoredNameParts::ToExchange() {
  for (char* part : {given, middle, surname, suffix})
    std::replace(part, part + std::strlen(part), '/', '\\');
  // The slash is a label: one longer than the two bytes the surname keeps for it cuts the end of
  // the wrapped surname instead of writing past it.
  char wrapped[sizeof(surname)];
  const char* slash = Label(kLabelSlash);
  std::snprintf(wrapped, sizeof wrapped, "%s%s%s", slash, surname, slash);
  std::memcpy(surname, wrapped, sizeof surname);
}

using names::TextBuilder;

void Name_FormatEx(const StoredName* name, const char* title, const char* nickname, char* out,
                   std::uint16_t max_len, std::int32_t format, int placeholder, LCID locale) {
  if (out == nullptr || max_len == 0) return;
  if (format == kNameFormatAsTyped) {
    char work[kNameWorkLength + 1];
    Name_GetText(name, work);
    work[std::min<std::size_t>(std::strlen(work), max_len - 1u)] = 0;
    names::FinishName(work, out, max_len, placeholder);
    return;
  }
  names::NameParts p;
  p.Read(name);
  names::FormatParts(name, p, title, nickname, out, max_len, format, placeholder, locale);
}

void Name_ReadParsed(const StoredName* name, StoredNameParsed* out) {
  out->name = *name;
  out->parts.Read(name);
}

void Name_FormatParsed(const StoredNameParsed* name, const char* title, const char* nickname,
                       char* out, std::uint16_t max_len, std::int32_t format, int placeholder,
                       LCID locale) {
  names::FormatParts(&name->name, name->parts, title, nickname, out, max_len, format, placeholder,
                     locale);
}

namespace {

// The common road of the formats: a name without title or nickname in a format of the plain
// groups, its parts joined once as JoinParts joins them, straight into out. Lists, charts and
// calendars write tens of thousands of names this way. False where the general builder must
// answer: a format with its own rule (19 and 26 without a surname, the possessive 33, the
// exchange and as-typed forms), an empty result (the placeholder), or a text that does not fit
// max_len (the fall-back through the group).
// The parts a plain format writes, in its order: which part (given, middle, surname, suffix),
// whether as an initial and whether a comma follows it. Title and nickname slots are absent.
struct PlainSlot {
  std::uint8_t part;
  bool initial, comma;
};
struct PlainPlan {
  bool plain = false;
  std::uint8_t count = 0;
  PlainSlot slots[4] = {};
};
constexpr std::int32_t kPlainFormats = 67;

const PlainPlan& PlainPlanOf(std::int32_t format) {
  static const std::array<PlainPlan, kPlainFormats> kPlans = [] {
    std::array<PlainPlan, kPlainFormats> plans{};
    for (std::int32_t f = 0; f < kPlainFormats; ++f) {
      const FormatSpec* spec = SpecOf(f);
      if (spec == nullptr || f == 19 || f == 26 || f == 33) continue;
      PlainPlan& plan = plans[static_cast<std::size_t>(f)];
      plan.plain = true;
      for (int i = 0; spec->slots[i] != 0; ++i) {
        const char slot = spec->slots[i];
        const int part = slot == 'F' ? 0 : slot == 'M' ? 1 : slot == 'S' ? 2 : slot == 'X' ? 3 : -1;
        if (part < 0) continue;
        const int at = i + 1;
        plan.slots[plan.count++] = {static_cast<std::uint8_t>(part),
                                    spec->initial_a == at || spec->initial_b == at,
                                    spec->comma_after == at};
      }
    }
    return plans;
  }();
  static const PlainPlan kNone;
  return format >= 0 && format < kPlainFormats ? kPlans[static_cast<std::size_t>(format)] : kNone;
}

bool FormatPlain(const names::NameParts& p, char* out, std::uint16_t max_len, std::int32_t format,
                 LCID locale) {
  const PlainPlan& plan = PlainPlanOf(format);
  if (!plan.plain) return false;
  // The joins are fixed texts of the label table.
  struct Joins {
    const char* blank;
    const char* comma;
    const char* full_stop;
    std::size_t blank_length, comma_length, full_stop_length;
  };
  static const Joins kJoins = [] {
    Joins j{Label(kLabelBlank), Label(kLabelComma), Label(kLabelFullStop), 0, 0, 0};
    j.blank_length = std::strlen(j.blank);
    j.comma_length = std::strlen(j.comma);
    j.full_stop_length = std::strlen(j.full_stop);
    return j;
  }();

  char surname[sizeof p.surname];
  const char* s = p.surname;
  if (UpperSurnameFormat(format)) {
    std::memcpy(surname, p.surname, sizeof surname);
    String_ConvertLC(surname, locale, LCMAP_UPPERCASE);
    s = surname;
  }
  const char* const texts[4] = {p.given, p.middle, s, p.suffix};
  // The parts that are not empty, in the format's order: an empty part writes nothing and is
  // passed over when a part looks at the one after it.
  struct Part {
    const char* text;
    std::size_t length;
    bool initial, comma;
  };
  Part parts[4];
  int count = 0;
  for (int i = 0; i < plan.count; ++i) {
    const PlainSlot& slot = plan.slots[i];
    const char* text = texts[slot.part];
    if (text[0] == 0) continue;
    parts[count++] = {text, std::strlen(text), slot.initial, slot.comma};
  }
  char work[kNameWorkLength];
  std::size_t length = 0;
  const auto put = [&](const char* text, std::size_t n) {
    if (length + n > kNameWorkLength) return false;
    // The joins are a character each.
    if (n == 1) {
      work[length++] = text[0];
      return true;
    }
    std::memcpy(work + length, text, n);
    length += n;
    return true;
  };
  for (int k = 0; k < count; ++k) {
    const Part& part = parts[k];
    // No blank before a part that brings its own comma (a suffix stored as ", Jr.").
    const bool separate =
        k + 1 < count && std::memchr(parts[k + 1].text, ',', parts[k + 1].length) == nullptr;
    bool fits = true;
    if (part.initial) {
      if ((Char_TypeLC(part.text[0], locale) & C1_ALPHA) == 0) continue;
      fits = put(part.text, 1) && put(kJoins.full_stop, kJoins.full_stop_length) &&
             (!separate || put(kJoins.blank, kJoins.blank_length));
    } else {
      fits = put(part.text, part.length) &&
             (!separate || ((!part.comma || put(kJoins.comma, kJoins.comma_length)) &&
                            put(kJoins.blank, kJoins.blank_length)));
    }
    if (!fits) return false;
  }
  if (length == 0 || length >= max_len) return false;
  std::memcpy(out, work, length);
  out[length] = 0;
  return true;
}

}  // namespace

namespace names {

void FormatParts(const StoredName* name, const NameParts& p, const char* title,
                 const char* nickname, char* out, std::uint16_t max_len, std::int32_t format,
                 int placeholder, LCID locale) {
  if (out == nullptr || max_len == 0) return;
  if (title == nullptr && nickname == nullptr && format != kNameFormatExchange &&
      FormatPlain(p, out, max_len, format, locale)) {
    return;
  }
  FormatPartsGeneral(name, p, title, nickname, out, max_len, format, placeholder, locale);
}

void FormatPartsGeneral(const StoredName* name, NameParts p, const char* title,
                        const char* nickname, char* out, std::uint16_t max_len, std::int32_t format,
                        int placeholder, LCID locale) {
  if (out == nullptr || max_len == 0) return;
  if (format == kNameFormatAsTyped) {
    Name_FormatEx(name, title, nickname, out, max_len, format, placeholder, locale);
    return;
  }
  char work[kNameWorkLength + 1];
  std::int32_t current = format;
  if (format == kNameFormatExchange) {
    p.ToExchange();
    current = 1;
  }
  if (UpperSurnameFormat(format)) String_ConvertLC(p.surname, locale, LCMAP_UPPERCASE);
  // Each pass moves one format towards the end of the group; past its group a format builds the
  // empty text, which always fits, so a handful of passes ends every road.
  for (int pass = 0; pass < 80; ++pass, ++current) {
    TextBuilder text(work, sizeof(work));
    BuildFormat(locale, &text, current, title, p.given, p.middle, nickname, p.surname, p.suffix);
    // A name with no parts shows nothing rather than the bare title.
    if (title != nullptr && text.length() > 0 &&
        Locale_StringCompare(Locale_Id(), 0, work, -1, title, -1) == 0) {
      text.Clear();
    }
    if (!text.overflow() && text.length() < max_len) {
      FinishName(work, out, max_len, placeholder);
      return;
    }
    if (CutsWhenTooLong(current)) {
      CopyCut(work, out, max_len);
      return;
    }
  }
  out[0] = 0;
}

}  // namespace names

void Name_Format(const StoredName* name, const char* title, char* out, std::uint16_t max_len,
                 std::int32_t format, int placeholder) {
  Name_FormatEx(name, title, nullptr, out, max_len, format, placeholder, Locale_Id());
}

void Name_FormatWithTitle(const StoredName* name, const char* title, char* out,
                          std::uint16_t max_len, std::int32_t format, int placeholder) {
  Name_Format(name, title, out, max_len, format, placeholder);
}

void Name_FormatWithNickname(const StoredName* name, const StoredName* nickname_name,
                             const char* title, char* out, std::uint16_t max_len,
                             std::int32_t format, int placeholder) {
  char nickname[kNameWorkLength + 3];
  names::QuotedNickname(nickname_name, nickname, sizeof(nickname), max_len);
  Name_FormatEx(name, title, nickname[0] != 0 ? nickname : nullptr, out, max_len, format,
                placeholder, Locale_Id());
}

namespace names {

void QuotedNickname(const StoredName* nickname_name, char* out, std::size_t size,
                    std::uint16_t max_len) {
  out[0] = 0;
  if (nickname_name == nullptr || size < 3) return;
  const std::uint16_t limit =
      static_cast<std::uint16_t>(std::min<std::size_t>({max_len, size - 2, kNameWorkLength + 1}));
  if (limit == 0) return;
  Name_FormatEx(nickname_name, nullptr, nullptr, out + 1, limit, 1, 0, Locale_Id());
  if (out[1] == 0) return;
  out[0] = '"';
  std::strcat(out, "\"");
}

}  // namespace names

void Name_JoinParts(LCID locale, char* out, std::size_t out_size, const char* p1, const char* p2,
                    const char* p3, const char* p4, const char* p5, const char* p6, int initial_a,
                    int comma_after, int initial_b) {
  if (out == nullptr || out_size == 0) return;
  TextBuilder text(out, out_size);
  const char* const parts[6] = {p1, p2, p3, p4, p5, p6};
  names::JoinParts(locale, &text, parts, initial_a, comma_after, initial_b);
}

void Name_AppendPart(LCID locale, char* out, std::size_t out_size, const char* part,
                     const char* next1, const char* next2, const char* next3, const char* next4,
                     const char* next5, int as_initial1, int comma, int as_initial2) {
  if (out == nullptr || out_size == 0) return;
  TextBuilder text(out, out_size, strnlen(out, out_size - 1));
  const char* const next[5] = {next1, next2, next3, next4, next5};
  names::AppendPart(locale, &text, part, next, as_initial1 || as_initial2, comma != 0);
}

std::int32_t NameFormat_Step(std::int32_t format, std::uint16_t count, int backward, int* at_end) {
  if (at_end != nullptr) *at_end = 1;
  constexpr int kEntries = sizeof(kFormatGroups) / sizeof(kFormatGroups[0]);
  int i = 0;
  while (i < kEntries && (kFormatGroups[i] == kBound || kFormatGroups[i] != format)) ++i;
  if (i == kEntries) return format;
  const int direction = backward ? -1 : 1;
  // Both ends of the table are boundaries, so a step never leaves it.
  for (; count > 0 && kFormatGroups[i + direction] != kBound; --count) {
    i += direction;
    format = kFormatGroups[i];
  }
  if (at_end != nullptr && kFormatGroups[i + direction] != kBound) *at_end = 0;
  return format;
}

std::int32_t NameFormat_UpperSurname(std::int32_t format) {
  if ((format >= 1 && format <= 7) || (format >= 15 && format <= 21)) return format + 7;
  return format;
}

int Name_CompareLocale(const StoredName* a, const StoredName* b, std::int32_t format, LCID locale) {
  char ta[kNameCompareLimit], tb[kNameCompareLimit];
  Name_FormatEx(a, nullptr, nullptr, ta, kNameCompareLimit, format, 0, locale);
  Name_FormatEx(b, nullptr, nullptr, tb, kNameCompareLimit, format, 0, locale);
  return Locale_StringCompare(locale, NORM_IGNORECASE, ta, -1, tb, -1);
}

int Name_CompareInFormat(const StoredName* a, const StoredName* b, std::int32_t format) {
  return Name_CompareLocale(a, b, format, Locale_Id());
}

int Name_Compare(const StoredName* a, const StoredName* b) {
  return Name_CompareLocale(a, b, kNameFormatSurnameFirst, Locale_Id());
}

int Name_CompareByKey(const StoredName* a, const StoredName* b) {
  char ta[kNameCompareLimit], tb[kNameCompareLimit];
  Name_FormatEx(a, nullptr, nullptr, ta, kNameCompareLimit, kNameFormatSurnameFirst, 0,
                Locale_Id());
  Name_FormatEx(b, nullptr, nullptr, tb, kNameCompareLimit, kNameFormatSurnameFirst, 0,
                Locale_Id());
  const int order = NameKey_CompareText(ta, tb);
  return (order > 0) - (order < 0);
}

int Name_CompareForSort(const StoredName* a, const StoredName* b, int locale_sort) {
  return locale_sort ? Name_Compare(a, b) : Name_CompareByKey(a, b);
}

namespace {

void AppendIfRoom(char* text, std::size_t size, const char* ending) {
  const std::size_t length = strnlen(text, size);
  if (length + std::strlen(ending) < size) std::strcat(text, ending);
}

char LastChar(const char* text) {
  const std::size_t length = std::strlen(text);
  return length == 0 ? 0 : text[length - 1];
}

}  // namespace

void Name_Plural(char* text, std::size_t size) {
  const char last = LastChar(text);
  AppendIfRoom(text, size, (last == 's' || last == 'x' || last == 'z') ? "es" : "s");
}

void Name_Possessive(char* text, std::size_t size) {
  AppendIfRoom(text, size, LastChar(text) == 's' ? "'" : "'s");
}
