// Name keys: the normalised form in which indexes and searches compare personal names.
//
// A NameKeyContext carries the titles table (titles and degrees recognised in names) and the
// accent fold table of one key version. Keys are SURNAME [1 GIVEN NAMES [31 SUFFIX]]: upper
// case, accents folded to base letters, punctuation dropped, surname particles glued to the
// surname. They are stored in the name indexes of data discs, so every rule here is part of the
// key format: discs of key versions 2-4 were built with the older fold table.
//
// Texts are 8-bit Windows-1252.
#pragma once

#include <cstddef>
#include <cstdint>

// The key version every caller of this program passes; only the disc reader passes the version
// recorded on its disc.
constexpr std::uint32_t kNameKeyVersion = 0x50002;
// Resource id of the built-in titles text.
constexpr int kTitlesResourceId = 6999;
// Written in place of a key when the context's version is not 2 to 5.
constexpr const char kNameKeyWrongVersion[] = "FastFind key wrong version error";

// Byte between the surname and the given names of a key, and before a suffix.
constexpr char kNameKeyGivenMark = 1;
constexpr char kNameKeySuffixMark = 31;

// Title kinds of the titles table. Titles files may carry kinds 4 to 8, which the full-name checks
// understand.
constexpr std::uint16_t kTitleKindDegree = 1;  // degree or suffix: belongs after a name
constexpr std::uint16_t kTitleKindTitle = 2;   // title: belongs before a name

struct TitleEntry {    // 64 bytes; free when text[0] is 0
  char text[40];       // as written ("Ph.D."), at most 39 characters
  char alternate[20];  // replacement used by some full-name checks, at most 19 characters
  std::uint16_t kind;
  std::uint16_t flag;  // 1 when the kind column carried 256 in addition
};
static_assert(sizeof(TitleEntry) == 64);

struct TitleTable {
  std::uint32_t slot_count = 0;  // a prime
  TitleEntry* entries = nullptr;
};

// An optional name dictionary. Nothing in this program opens one, so it stays closed.
struct NameDictionary {
  int file = -1;  // a handle of the program's file calls, -1 while closed
  std::uint32_t entry_count = 0;
  std::uint32_t base_offset = 0;
  void* index = nullptr;
  void* entries = nullptr;
};

struct NameKeyContext {
  std::uint32_t version = 0;  // major version in the high 16 bits (2-5), minor in the low 16
  std::uint32_t value = 0;    // the caller's, kept and not used
  TitleTable titles;
  const unsigned char* fold = nullptr;  // fold table of codes 192-255 for this version
  NameDictionary dictionary;
};

// A new context from a titles text, or null when the text fails the version or integrity test or
// memory runs out. A terminating NUL within length is allowed and is not part of the text.
NameKeyContext* NameKey_NewFromText(std::uint32_t version, std::uint32_t value, const char* text,
                                    std::size_t length);
// The same from a titles file (smaller than 64 KB, read as raw bytes); null on any failure.
NameKeyContext* NameKey_NewFromFile(std::uint32_t version, std::uint32_t value, const char* path);
// The same from the program's built-in titles text (RCDATA 6999; 425 when it is missing).
NameKeyContext* NameKey_NewBuiltIn(std::uint32_t version, std::uint32_t value);
// Frees the context; null is accepted.
void NameKey_Free(NameKeyContext* context);

// Writes the search key of a name into out (at most out_size - 1 characters and a NUL).
void NameKey_Build(const NameKeyContext* context, const char* surname, const char* given_names,
                   char* out, std::size_t out_size);

// Splits a name into key components for disc searches: parts[0] the surname words, parts[1] the
// titles and the first given name, parts[2] the other given names (each ","-joined, folded),
// parts[3] the end of parts[2]. All four point into buffer (buffer_size bytes; parts are cut to
// fit). allowed_chars (may be null) lists characters that survive folding ("?*" keeps wildcards).
void NameKey_SplitName(const NameKeyContext* context, const char* surname, const char* given_names,
                       char* parts[4], char* buffer, std::size_t buffer_size,
                       const char* allowed_chars);

// Folds text in place with the context's fold table: upper case, accents removed, punctuation
// dropped, blanks normalised. The ligature becomes two letters, so the text may grow: it is cut
// to size - 1 characters.
void NameKey_FoldAccents(const NameKeyContext* context, char* text, std::size_t size);

// Folded, case-insensitive comparison: negative, 0 or positive.
int NameKey_CompareText(const char* a, const char* b);

// Tabs become blanks, leading and trailing blanks go, runs of blanks collapse to one.
void NameKey_NormalizeBlanks(char* text);

// Marks misplaced hyphens with "?" in place.
void Name_CleanHyphens(char* text);
