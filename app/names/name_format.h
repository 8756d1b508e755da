// Name formats: a stored name written out in one of the numbered forms every view, box, report,
// index and export asks for, shrunk by falling back through the format's group when it does not
// fit, and names compared as they read in a format.
//
// Parts of a format: T the caller's title, F the given name, M the middle names, N the caller's
// nickname (already in double quotes), S the surname, X the suffix. Formats (example: Dr. John
// Paul "Jack" Smith Jr.):
//    1 T F M N S X        2 as 1, M as initial     3 T F N S X       4 as 1, F and M as initials
//    5 T F N S X, F as initial     6 T N S X       7 T N S
//    8-14 as 1-7 with the surname in upper case
//   15 S, T F M N X      16 as 15, M as initial    17 S, T F N X     18 as 15, F and M initials
//   19 S, T F N X with F as initial (T F N X with F whole when there is no surname)
//   20 N S, T X          21 T N S
//   22-28 as 15-21 with the surname in upper case
//   29 T F M N S         30 as 29, M as initial    31 T F N S        32 T F N
//   33 T F N and the possessive ("John's")
//   62 T F M N           63 as 62, M as initial    64 as 62, F and M as initials
//   65 T F N, F as initial                         66 T F M N X
//   kNameFormatExchange  T F M N /S/ X, every "/" inside a part written "\"
//   0                    the stored text as typed
// Any other number gives the empty text.
//
// Texts are 8-bit. Formatting works in fixed buffers and allocates nothing: a name is built in a
// working text of at most 107 characters, which the caller's limit then cuts further. A title
// and nickname that together push a name past 107 characters make it "not fit" like any other
// too long name.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/names/stored_name.h"

constexpr std::int32_t kNameFormatAsTyped = 0;
constexpr std::int32_t kNameFormatWhole = 1;  // every part in reading order, as names are shown
constexpr std::int32_t kNameFormatExchange = 0x7ffffffe;
constexpr std::int32_t kNameFormatSurnameFirst = 15;  // the index's form
constexpr int kNameWorkLength = 107;
// The limit the comparisons and couple names format with.
constexpr std::uint16_t kNameCompareLimit = 106;
// Outside string shown for a missing name.
constexpr unsigned kStringMissingName = 1652;

// The four parts of a stored name; the surname has room for the exchange form's slashes.
struct StoredNameParts {
  char given[kNamePartSize];
  char middle[kNamePartSize];
  char surname[kNamePartSize + 2];
  char suffix[kNamePartSize];

  void Read(const StoredName* name);
  // "/" inside a part becomes "\", and the surname is put between slashes.
  void ToExchange();
};

// A stored name with its four parts read out, for a caller that formats one name more than once
// (the parts are read once instead of by every format).
struct StoredNameParsed {
  StoredName name;
  StoredNameParts parts;
};
void Name_ReadParsed(const StoredName* name, StoredNameParsed* out);

// Writes the formatted name to out, which holds max_len bytes: the text is shorter than max_len.
// A name too long for its format falls back to the next shorter one of its group; formats 7,
// 14, 21, 28 and 31 end the fall-back by cutting the text to max_len - 1 characters; 32 and
// 62-66 fall past their group and end in the empty text. An empty result is the missing-name
// text when placeholder is set. A null title or nickname is absent. max_len 0 writes nothing.
void Name_FormatEx(const StoredName* name, const char* title, const char* nickname, char* out,
                   std::uint16_t max_len, std::int32_t format, int placeholder, LCID locale);
// The same from a name whose parts were read with Name_ReadParsed.
void Name_FormatParsed(const StoredNameParsed* name, const char* title, const char* nickname,
                       char* out, std::uint16_t max_len, std::int32_t format, int placeholder,
                       LCID locale);
// Name_FormatEx with no nickname, in the program locale.
void Name_Format(const StoredName* name, const char* title, char* out, std::uint16_t max_len,
                 std::int32_t format, int placeholder);
void Name_FormatWithTitle(const StoredName* name, const char* title, char* out,
                          std::uint16_t max_len, std::int32_t format, int placeholder);
// The nickname is the also-known-as name, written in format 1 and put in double quotes.
void Name_FormatWithNickname(const StoredName* name, const StoredName* nickname_name,
                             const char* title, char* out, std::uint16_t max_len,
                             std::int32_t format, int placeholder);

// Writes parts p1..p6 (null or empty ones are skipped) into out (out_size bytes; the text is cut
// to fit). Part initial_a and part initial_b (1-6, 0 none) are written as initials; a comma
// follows part comma_after when something follows it. Blanks fall only between non-empty
// parts, and none before a part that holds a comma (a suffix stored as ", Jr.").
void Name_JoinParts(LCID locale, char* out, std::size_t out_size, const char* p1, const char* p2,
                    const char* p3, const char* p4, const char* p5, const char* p6, int initial_a,
                    int comma_after, int initial_b);
// Appends one part to out as Name_JoinParts does; next1..next5 are the parts after it.
void Name_AppendPart(LCID locale, char* out, std::size_t out_size, const char* part,
                     const char* next1, const char* next2, const char* next3, const char* next4,
                     const char* next5, int as_initial1, int comma, int as_initial2);

// Moves count steps through the format's group, towards shorter forms or (backward) longer
// ones, stopping at the group's end; a format of no group is returned unchanged. *at_end (may
// be null) is 1 when no further step in that direction is possible.
std::int32_t NameFormat_Step(std::int32_t format, std::uint16_t count, int backward, int* at_end);
// 1-7 and 15-21 give their upper-case-surname twins (format + 7); others are unchanged.
std::int32_t NameFormat_UpperSurname(std::int32_t format);

// -1, 0 or +1: the names written in format (no title, limit 106) compared by the locale's
// collation, case ignored.
int Name_CompareLocale(const StoredName* a, const StoredName* b, std::int32_t format, LCID locale);
int Name_CompareInFormat(const StoredName* a, const StoredName* b, std::int32_t format);
// Format 15 in the program locale.
int Name_Compare(const StoredName* a, const StoredName* b);
// Format 15 compared by the folded name-key comparison (accents folded, case ignored).
int Name_CompareByKey(const StoredName* a, const StoredName* b);
// The order of the name indexes: Name_Compare when the file sorts by locale collation, else
// Name_CompareByKey.
int Name_CompareForSort(const StoredName* a, const StoredName* b, int locale_sort);

// Append "es" or "s" (plural), "'" or "'s" (possessive) to text, which holds size bytes; a
// text with no room left stays as it is.
void Name_Plural(char* text, std::size_t size);
void Name_Possessive(char* text, std::size_t size);
