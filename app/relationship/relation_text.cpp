#include "app/relationship/relation_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/records/field_text.h"
#include "reltext/reltext.h"
#include "wrapper/ini.h"
#include "wrapper/osprintf.h"

namespace {

// Positions of the shift numbers among the program string library's texts 50 to 54.
enum Shift { kShiftPathOrdinal, kShiftPathRemoved, kShiftAncestor, kShiftDescendant, kShiftCousin };

// The numbers of a phrase are 16-bit: a path or a shift out of range is held at the ends rather
// than wrapped into some other generation.
std::uint16_t clamped(long long n) {
  return static_cast<std::uint16_t>(std::clamp(n, 0LL, 65535LL));
}

long long shift(Shift which) {
  // The shift texts are read as unsigned numbers; a translation's "-1" is stored as 2^32 - 1.
  return static_cast<std::int32_t>(Fact_RelationOffsets()[which]);
}

// [OPTIONS] SHOWDEGREE, read once: reading the settings file for every phrase of a kinship
// report would cost more than composing the phrase.
int show_degree = -1;

bool showing_degree() {
  if (show_degree < 0) show_degree = Ini_GetBool("OPTIONS", "SHOWDEGREE", 0) ? 1 : 0;
  return show_degree == 1;
}

int format_title(Shift which, std::uint16_t id, char* out, int ordinal, int degree) {
  const long long s = shift(which);
  return Relation_FormatPhrase(id, out, clamped(ordinal + s), clamped(degree + s), 0);
}

std::string library_text(std::uint16_t id) {
  char text[kRelationTextSize];
  RelTextString(id, text, kRelationTextSize);
  return text;
}

// A title whose numbers come from a generation count: any 32-bit count is answered, held far
// enough inside int that adding a shift cannot overflow.
std::string composed_title(int (*format)(std::uint16_t, char*, int, int), std::uint16_t id,
                           long long ordinal, long long degree) {
  constexpr long long kHeld = 1 << 20;
  char text[kRelationTextSize];
  format(id, text, static_cast<int>(std::clamp(ordinal, -kHeld, kHeld)),
         static_cast<int>(std::clamp(degree, -kHeld, kHeld)));
  return text;
}

}  // namespace

int Relation_FormatPhrase(std::uint16_t id, char* out, std::uint16_t ordinal, std::uint16_t degree,
                          std::uint16_t removed) {
  char text[kRelationTextSize];
  const int length = RelTextString(id, text, kRelationTextSize);
  char first[16];
  if (char* degree_slot = std::strstr(text, "%s3"); degree_slot != nullptr) {
    degree_slot[2] = '1';
    std::snprintf(first, sizeof first, "%u", unsigned{degree});
  } else {
    Relation_OrdinalText(ordinal, first);
  }
  char times[8];
  std::snprintf(times, sizeof times, "%u", unsigned{removed});
  osprintf(out, kRelationTextSize, text, first, times);
  if (showing_degree()) {
    const std::string with_degree = std::string(out) + "  Degree %s1";
    char number[8];
    std::snprintf(number, sizeof number, "%u", unsigned{degree});
    osprintf(out, kRelationTextSize, with_degree.c_str(), number);
  }
  return length;
}

void Relation_ReadOptions() { show_degree = -1; }

int Relation_FormatShifted(std::uint16_t id, char* out, int ordinal, int degree, int removed) {
  const long long s = shift(kShiftPathOrdinal);
  return Relation_FormatPhrase(id, out, clamped(ordinal + s), clamped(degree + s),
                               clamped(removed + shift(kShiftPathRemoved)));
}

int Relation_FormatAncestorTitle(std::uint16_t id, char* out, int ordinal, int degree) {
  return format_title(kShiftAncestor, id, out, ordinal, degree);
}

int Relation_FormatDescendantTitle(std::uint16_t id, char* out, int ordinal, int degree) {
  return format_title(kShiftDescendant, id, out, ordinal, degree);
}

int Relation_FormatCousinTitle(std::uint16_t id, char* out, int ordinal, int degree) {
  return format_title(kShiftCousin, id, out, ordinal, degree);
}

char* Relation_OrdinalText(std::uint16_t n, char* out) {
  if (n == 0) {
    out[0] = '\0';
    return out;
  }
  // 11th, 12th and 13th in every hundred, not only the first.
  const unsigned last = n % 10;
  const bool teen = n % 100 >= 11 && n % 100 <= 13;
  const std::uint16_t id = teen || last == 0 || last > 3
                               ? kRelTextOrdinalFirst + 3
                               : static_cast<std::uint16_t>(kRelTextOrdinalFirst + last - 1);
  char number[8];
  std::snprintf(number, sizeof number, "%u", unsigned{n});
  osprintf(out, 16, library_text(id).c_str(), number);
  return out;
}

std::string Relation_GenerationTitle(std::uint16_t n, bool ancestors, int level) {
  if (!ancestors) {
    if (n >= 1 && n <= 4) return library_text(n + 15);
    return composed_title(Relation_FormatDescendantTitle, kRelTextDescendantTitles, n - 3, n);
  }
  const int offset = level <= 0 ? 0 : level == 1 ? 5 : 10;
  if (n >= 1 && n <= 4) return library_text(static_cast<std::uint16_t>(n + offset));
  return composed_title(Relation_FormatAncestorTitle,
                        static_cast<std::uint16_t>(kRelTextAncestorTitles + offset), n - 3, n);
}

std::string Relation_AncestorWord(std::int32_t n) {
  if (n >= 1 && n <= 4) return library_text(static_cast<std::uint16_t>(n + 30));
  return composed_title(Relation_FormatAncestorTitle, kRelTextAncestorRange, n - 3LL, n);
}

std::string Relation_DescendantWord(std::int32_t n) {
  if (n >= 1 && n <= 4) return library_text(static_cast<std::uint16_t>(n + 36));
  return composed_title(Relation_FormatDescendantTitle, kRelTextDescendantRange, n - 3LL, n);
}

std::string Relation_SiblingWord(std::int32_t n) {
  if (n >= 1 && n <= 2) return library_text(static_cast<std::uint16_t>(n + 42));
  return composed_title(Relation_FormatCousinTitle, kRelTextCousinRange, n - 2LL, n);
}
