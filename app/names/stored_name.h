// Stored personal names: the name exactly as the user typed it, with four part ranges (given
// name, middle names, surname, suffix) marked inside the text once, when the name is entered.
// Every view, report, index, key and export afterwards reads the parts (name_format.h turns
// them into display forms).
//
// Stored layout of a StoredName (at most 106 bytes, little-endian):
//   offset  size  field
//        0     2  given-name part word
//        2     2  middle-names part word
//        4     2  surname part word
//        6     2  suffix part word
//        8  2 x n text: one 16-bit cell per character, ended by a 0 cell (n <= 49)
// A part word holds the index of the part's first cell in bits 0-5 and of its last cell
// (inclusive) in bits 6-11; bits 12-15 belong to others and are kept as they are. A part is
// empty when the cell at its start is the terminator: the parser marks one with start = end =
// the text's length.
//
// The text holds at most 48 characters. Every entry point that stores a text cuts it there
// first; readers treat cell 48 as the end of any text and a part reaching past the text as
// ending with it, so damaged bytes from a file cannot lead a reader out of the 106 bytes.
//
// Conventions the parser creates and the formats rely on: a blank is the space character only;
// a suffix the user introduced with a comma begins with that comma (for "John Smith, Jr." the
// suffix is ", Jr."); a surname fenced by backslashes ("John \Smith Jones\") keeps the
// backslashes in the text, outside the surname's range.
//
// Texts handed in and out are 8-bit and NUL-ended.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win/nls.h"

struct FamilyFile;

constexpr std::size_t kStoredNameBytes = 106;
constexpr std::size_t kNameTextOffset = 8;
constexpr int kNameMaxLength = 48;  // characters of the text
// A part or a whole text with its terminator.
constexpr std::size_t kNamePartSize = kNameMaxLength + 1;
// Name_GetSurnameText: the surname and two backslashes.
constexpr std::size_t kNameSurnameTextSize = kNameMaxLength + 3;

enum NamePart { kNameFirst = 0, kNameMiddle = 1, kNameSurname = 2, kNameSuffix = 3 };

// Outside strings: the surname prefix lists (one-word prefixes, then the second words of
// two-word prefixes) and the words a given name should not be.
constexpr unsigned kStringSurnamePrefixFirst = 3140;
constexpr unsigned kStringSurnamePrefixLast = 3145;
constexpr unsigned kStringSurnamePrefix2First = 3146;
constexpr unsigned kStringSurnamePrefix2Last = 3151;
constexpr unsigned kStringListedWordsFirst = 2424;
constexpr unsigned kStringListedWordsLast = 2425;

struct StoredName {
  unsigned char bytes[kStoredNameBytes];  // the stored layout above
};

// Stores text (cut to 48 characters) into the name's cells and parses it: Name_Parse and
// Name_ParseText in the program locale, Name_ParseLocale in the given one, all with the Roman
// suffix rule; Name_Reparse without it. The cells after the terminator are cleared.
void Name_Parse(StoredName* name, const char* text);
void Name_ParseText(StoredName* name, const char* text);
void Name_ParseLocale(StoredName* name, const char* text, LCID locale);
void Name_Reparse(StoredName* name, const char* text);
// Sets the four part words from text, which must be the stored text (positions index both).
void Name_ParseParts(LCID locale, StoredName* name, const char* text, int detect_suffix);

// Copies each part whose destination is not null; each destination holds kNamePartSize bytes.
void Name_GetParts(const StoredName* name, char* first, char* middle, char* surname, char* suffix);
void Name_GetPart(const StoredName* name, NamePart part, char* out);
// The whole text, narrowed; out holds kNamePartSize bytes. Returns out.
char* Name_GetText(const StoredName* name, char* out);
// The surname in a form that parses back to the same surname: fenced by backslashes where the
// text fences it. out holds kNameSurnameTextSize bytes.
char* Name_GetSurnameText(const StoredName* name, char* out);

int Name_IsEmpty(const StoredName* name);
// 8 + 2 x (length + 1) bytes; 0 when every part is empty and the text is empty or blank (such a
// name is not stored at all).
std::uint32_t Name_StoredSize(const StoredName* name);
// The same over kStoredNameBytes bytes of a record, the form the record layer keeps names in.
std::uint32_t Name_StoredSizeOfBytes(const unsigned char* bytes);
// A name from kStoredNameBytes bytes of a record.
StoredName Name_OfBytes(const unsigned char* bytes);
int Name_TextLength(const StoredName* name);
// 0 when equal. With all eight part indexes alike, the difference of the first differing
// cells; otherwise Name_Compare (-1 or +1).
int Name_Equal(const StoredName* a, const StoredName* b);

// 1 when the word (up to a NUL, comma or blank) is a Roman generation number of I and V.
int Name_IsRomanSuffix(LCID locale, const char* word);
// 1 when the text from word on begins with an entry of the one-word prefix lists and
// word_count is at least 2.
int Name_IsSurnamePrefix(LCID locale, const char* word, int word_count);
// 1 when the text from second_word on begins with an entry of the second-word lists and the
// text from first_word on with an entry of the one-word lists.
int Name_IsSurnamePrefix2(LCID locale, const char* first_word, const char* second_word);
// 1 when the text (its first 48 characters, upper-cased) begins with an entry of outside
// strings first_id..last_id (entries split at backslashes; an empty entry ends its string).
int Name_WordInLists(LCID locale, const char* text, unsigned first_id, unsigned last_id);
// The list checks keep their answers, by locale and the text's first characters; false makes
// each check compare again (and forgets the answers), true keeps them anew.
void Name_EnableWordListMemo(bool enabled);
// 0 when the text begins with a word of the listed-word strings followed by a NUL, blank or
// full stop; else 1 (also for an empty text).
int Name_IsNotListedWord(const char* text);
// The same test under the name the name checks use: 0 for a text that begins with a listed word.
inline int Name_IsNoiseWord(const char* text) { return Name_IsNotListedWord(text); }
// Trims both ends and collapses each run of blanks to one, in place.
void Name_SqueezeBlanks(char* text);
// Positions of text whose character equals pattern's first, case ignored, program locale.
std::uint16_t Name_CountChar(const char* text, const char* pattern);

// Reads the text part fc of the chain at first and parses it as a name (an empty or missing
// part parses the empty text). Lives here rather than with the text chains because the store
// sits below the names.
void Line_GetName(FamilyFile* file, std::uint16_t fc, std::uint32_t first, StoredName* name);
