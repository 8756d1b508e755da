// Fact labels: every family file names its facts in two label lists, list 0 for individual facts
// and list 1 for marriage facts. A built-in fact the user may see has an entry there, and a
// user-defined fact exists by its entry alone: defining a fact stores a label and takes a new
// FACTNUM (fact_map.h) for it.
//
// Labels are kept in a language-neutral stored form: a label equal to one of the built-in names
// (the stored forms of the table in fact_labels.cpp) is shown as that name's display text in the
// language of the string library, so a file made in one language reads right in another.
//
// Preference header block: one block of type FACT_LABEL, owner 0, whose number GENERAL.DB keeps
// (kGdPrefHeaderBlock). Payload (kLabelHeader* offsets):
//   bytes  width  field
//     0-1      2  0x484C
//     2-3      2  version, 2
//     4-5      2  59
//     6-9      4  list 0: root of a block array (block_array.h), 0 for none
//   10-13      4  list 1: the same
//   14-15      2  next individual number (2048 when new; never trusted, see fact_map.h)
//   16-17      2  next marriage number (3072 when new)
//   18-19      2  entries in list 0
//   20-21      2  entries in list 1
//   22-58     37  0
// A list holds 59-byte entries one after another, entry i at byte 59 i, and one terminator
// after the last (kLabelEntry* offsets):
//   bytes  width  entry                                       terminator
//     0-1      2  0x4C46 ("FL")                               same
//     2-3      2  1, the entry version                        same
//     4-5      2  59, the entry size                          same
//     6-7      2  FACTNUM                                     0xFFFF
//    8-11      4  the fact's date field code                  0
//   12-13      2  0xFFFE                                      0xFFFF
//   14-17      4  label text: a 16-bit text chain of type     0
//                 FACT_LABEL, owner 0; 0 for none
//   18-21      4  editable flag: the user may change the label
//   22-25      4  edited flag: the label was changed
//   26-29      4  extra flag: named after an exchange-format tag
//   30-33      4  listed flag: lists of fact types show it
//   34-58     25  0
// The first six bytes of entry 0 double as the list's header: the entry size is read there, and
// anything but 59 is damage (523).
//
// Label cache: one block of 141,376 bytes per open file, made at create and open, emptied by
// every undo and redo and by every change of a list, freed at close. It answers label lookups
// without reading the lists: for each FACTNUM up to 4,111 the entry's position in its list, and
// for each position up to 1,023 the entry and the string id of its display text.
//
// Everything read from the file is bounded: the header block's type and tag, the entry size,
// list walks (at most 65,535 positions) and label texts (at most kMaxLabelRead characters are
// read; a longer one is damage). Errors: 306 and 307 when no user-defined number is left
// (fact_map.h), 523 for damage.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/records/fact_map.h"

struct FamilyFile;

constexpr std::uint16_t kLabelHeaderTag = 0x484C;
constexpr std::uint16_t kLabelHeaderVersion = 2;
constexpr std::uint32_t kLabelHeaderTagAt = 0;
constexpr std::uint32_t kLabelHeaderVersionAt = 2;
constexpr std::uint32_t kLabelHeaderSizeAt = 4;
constexpr std::uint32_t kLabelHeaderList[2] = {6, 10};
constexpr std::uint32_t kLabelHeaderNextInd = 14;
constexpr std::uint32_t kLabelHeaderNextMrg = 16;
constexpr std::uint32_t kLabelHeaderCount[2] = {18, 20};

constexpr std::uint32_t kLabelEntrySize = 59;
constexpr std::uint16_t kLabelEntryTag = 0x4C46;
constexpr std::uint32_t kLabelEntryTagAt = 0;
constexpr std::uint32_t kLabelEntryVersionAt = 2;
constexpr std::uint32_t kLabelEntrySizeAt = 4;
constexpr std::uint32_t kLabelEntryFactAt = 6;
constexpr std::uint32_t kLabelEntryDateCodeAt = 8;
constexpr std::uint32_t kLabelEntryWord12At = 12;
constexpr std::uint32_t kLabelEntryTextAt = 14;
constexpr std::uint32_t kLabelEntryEditableAt = 18;
constexpr std::uint32_t kLabelEntryEditedAt = 22;
constexpr std::uint32_t kLabelEntryExtraAt = 26;
constexpr std::uint32_t kLabelEntryListedAt = 30;
// The size hint the lists' arrays are opened with.
constexpr std::uint32_t kLabelListSizeHint = 295;

// Labels that come through Find, define and SetText are at most this long (characters).
constexpr std::size_t kMaxLabelLength = 25;
// The longest label text read from a file; a longer one is damage.
constexpr std::size_t kMaxLabelRead = 257;
// The working copy of a text being looked up holds this many characters.
constexpr std::size_t kLabelSearchLength = 51;
// What the cache keeps.
constexpr unsigned kLabelCacheFacts = 4112;
constexpr unsigned kLabelCachePositions = 1024;

// One entry of a list as read. number 0xFFFF: the terminator, or nothing at that position.
struct FactLabelEntry {
  FACTNUM number = 0xFFFF;
  std::uint32_t date_code = 0;
  std::uint16_t word12 = 0xFFFF;
  std::uint32_t text = 0;
  std::uint32_t editable = 0;
  std::uint32_t edited = 0;
  std::uint32_t extra = 0;
  std::uint32_t listed = 0;
};
void FactLabelEntry_Decode(const unsigned char* bytes, FactLabelEntry* entry);
void FactLabelEntry_Encode(const FactLabelEntry& entry, unsigned char* bytes);

// The four flags of a fact's entry, in this order.
struct FactLabelWords {
  std::uint32_t editable = 0;
  std::uint32_t edited = 0;
  std::uint32_t listed = 0;
  std::uint32_t extra = 0;
};

// Start-up (from Fact_InitModule): the store makes, empties and frees each file's cache.
void FactLabel_InitModule();

// The header block, 0 when the file has none. For writing, a missing header block is made (as
// the preferences layer makes it) and recorded in GENERAL.DB. 523 when the block named is not a
// label header.
std::uint32_t FactLabel_HeaderBlock(FamilyFile* file, int for_write);
// A new header block with no lists and the first numbers (for the preferences layer).
std::uint32_t FactLabel_NewHeaderBlock(FamilyFile* file);

// File-level operations. list: 0 individual, 1 marriage (any other value counts as 0); texts are
// 8-bit.
//
// The FACTNUM whose label equals text (trimmed, first letter upper-cased, cut to 25 characters,
// put in stored form; compared without regard to case), 0xFFFF when none.
FACTNUM FactLabel_Find(FamilyFile* file, int list, const char* text);
// The same; when none, defines a new fact with that label and returns its number.
FACTNUM FactLabel_FindOrDefine(FamilyFile* file, int list, const char* text, int editable);
// Appends an entry for number n (0xFFFF: a new user-defined number) with text (null: none);
// returns the number.
FACTNUM FactLabel_Store(FamilyFile* file, int list, const char* text, FACTNUM n, int editable);
// The display text of fact n into buffer (size bytes, cut to fit; empty when there is none); the
// entry's position, 0xFFFF when the fact has no entry.
unsigned FactLabel_Get(FamilyFile* file, FACTNUM n, char* buffer, std::size_t size);
// Sets the label of every entry of n (cut to 25 characters; the edited flag set); 0 when its
// editable flag is 0 (nothing changes), else 1. An empty text changes nothing.
int FactLabel_SetText(FamilyFile* file, FACTNUM n, const char* text);
// Removes n's entry (the last entry takes its place); 1 when done, 0 when there was none.
int FactLabel_Remove(FamilyFile* file, FACTNUM n);
// The FACTNUM at a position, 0xFFFF at and after the terminator.
FACTNUM FactLabel_EntryFactNum(FamilyFile* file, unsigned position, int list);
// The header's entry count of the list.
unsigned FactLabel_Count(FamilyFile* file, int list);
std::uint32_t FactLabel_GetEditable(FamilyFile* file, FACTNUM n);
std::uint32_t FactLabel_GetEdited(FamilyFile* file, FACTNUM n);
std::uint32_t FactLabel_GetListed(FamilyFile* file, FACTNUM n);
std::uint32_t FactLabel_GetExtraFlag(FamilyFile* file, FACTNUM n);
// A fact without an entry stores nothing.
void FactLabel_SetEditable(FamilyFile* file, FACTNUM n, std::uint32_t value);
void FactLabel_SetEdited(FamilyFile* file, FACTNUM n, std::uint32_t value);
void FactLabel_SetListed(FamilyFile* file, FACTNUM n, std::uint32_t value);
void FactLabel_SetExtraFlag(FamilyFile* file, FACTNUM n, std::uint32_t value);
// The partner of an alternative built-in name (direction 1: alternative to main name, 0: the
// reverse), or a copy of text (cut to 767 characters). The result lies in a buffer of this
// module, valid until the next call; text may lie in the string layer's shared buffer.
const char* FactLabel_Translate(int list, const char* text, int direction);
// The number of source's fact n in target, defined there (editable) when missing. 16 and 17 keep
// their numbers; the name fact in a target of version 31 or lower is looked for with the suffix
// of string 15710.
FACTNUM FactMap_MapToFile(FamilyFile* source, FamilyFile* target, FACTNUM n, int list,
                          int target_version);

// Carries the label of source's fact n into target: with define, n's label is found there (and
// defined, editable, when missing); without, a built-in fact whose label the target has left at
// its default display name takes the source's label. A target fact that already has the label
// stays as it is.
void FactLabel_CopyToFile(FamilyFile* source, FamilyFile* target, FACTNUM n, int list, int define);

// The cache of a file: made when absent, emptied, freed.
void FactLabel_CacheCreate(FamilyFile* file);
void FactLabel_CacheReset(FamilyFile* file);
void FactLabel_CacheFree(FamilyFile* file);

// The list operations behind them, for the checks and value operations of the fact layer.
//
// The entry at a position (through the cache).
FactLabelEntry FactMap_GetLabelEntry(FamilyFile* file, unsigned position, int list);
// The position of n's entry and its display text (as FactLabel_Get).
unsigned FactMap_GetLabel(FamilyFile* file, FACTNUM n, char* buffer, std::size_t size);
FACTNUM FactMap_FindLabel(FamilyFile* file, int list, const char* text, int define, int editable);
void FactMap_CopyLabel(FamilyFile* source, FamilyFile* target, FACTNUM n, int list, int define);
FACTNUM FactMap_StoreLabel(FamilyFile* file, int list, const char* text, FACTNUM n, int editable);
// A new user-defined number of the list: the lowest free one of its range (fact_map.h); 306 or
// 307 when none is left.
FACTNUM FactMap_AllocFactNum(FamilyFile* file, int list);
FactLabelWords FactMap_GetLabelWords(FamilyFile* file, FACTNUM n);
// The string id of an entry's display text: the built-in name its label is the stored form of,
// 0 when none.
unsigned FactLabel_DisplayId(FamilyFile* file, const FactLabelEntry& entry);
// Puts a display text in stored form, in place (text holds at least size bytes).
void FactLabel_ToStoredName(char* text, std::size_t size);
// Puts a stored label text in its displayed form, in place: the display text of the built-in
// name it is the stored form of; any other text stays as it is.
void FactLabel_ToDisplay(char* text, std::size_t size);
// When n's stored label text is `from` (without regard to case), it becomes `to`, whatever the
// entry's flags (an upgrade of a built-in label); 1 when it changed.
int FactLabel_ReplaceStoredText(FamilyFile* file, FACTNUM n, const char* from, const char* to);
// Forgets one fact's cache slot.
void FactLabel_CacheDrop(FamilyFile* file, FACTNUM n, int list);
