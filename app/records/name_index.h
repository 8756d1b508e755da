// The name index: every individual of the open family file in name order, one entry for its
// name and one for its alias when it has one, so that the Index of Individuals, the pickers,
// lists and reports can ask who stands at a position, where an individual stands and where a
// typed text begins, without reading the records. It is the index tree of index_tree.h on the
// stream NAME.NDX (header at 640 of GENERAL.DB), ordered by name, birth date, id and kind.
//
// Letter slots: 28 slots at 696 of GENERAL.DB record where the entries of each initial letter
// begin. Slot 0 holds names whose sort form is empty, slot 1 those sorting before "A", slots 2-27
// the letters A-Z: a name belongs to the slot of the greatest letter that does not sort after
// it. A slot (kLetter* offsets, 116 bytes) holds the id of its first entry (0 when the slot has
// none), that entry's position (for an empty slot, where its first entry would stand), its
// stored name and its kind.
//
// The record layer calls Insert and Remove around every change of a name, alias or birth date
// and when individuals are added or deleted.
#pragma once

#include <cstdint>
#include <vector>

struct FamilyFile;

constexpr int kLetterSlots = 28;
constexpr std::uint32_t kLetterSlotSize = 116;
constexpr std::uint32_t kLetterId = 0;
constexpr std::uint32_t kLetterPosition = 4;
constexpr std::uint32_t kLetterName = 8;
constexpr std::uint32_t kLetterKind = 114;

// Messages of the whole-index check (string ids).
constexpr unsigned kMsgIndexCheckDone = 4449;

// Start-up: installs both indexes in the store's module hooks (create, commit size, cursor reset
// after undo and redo, marked lists at close, rebuild).
void NameIndex_InitModule();

void NameIndex_Init(FamilyFile* file);
std::uint32_t NameIndex_StoreSize(FamilyFile* file);
void NameIndex_Insert(FamilyFile* file, std::uint32_t id, int kind);
void NameIndex_Remove(FamilyFile* file, std::uint32_t id, int kind);
std::uint32_t NameIndex_GetCount(FamilyFile* file, int view);
std::uint32_t NameIndex_GetAt(FamilyFile* file, std::uint32_t position, int view, int* kind);
std::uint32_t NameIndex_FindPosition(FamilyFile* file, std::uint32_t id, int kind, int view);
// The position of the first entry whose sort form begins with the typed text (at most 48
// characters are taken), or the view's count when there is none or when the text, shortened as
// the search goes, equals the text searched on the previous keystroke.
std::uint32_t NameIndex_FindPrefix(FamilyFile* file, const char* typed, const char* previous,
                                   int view);
void NameIndex_ResetCursor(FamilyFile* file, int forget_lists);
std::uint32_t NameIndex_BuildMarkedList(FamilyFile* file);
// The marked lists of both indexes, by name and by birth date, from the marks as they are now:
// what a dialog needs before it lists the marked individuals in either order.
void NameIndex_BuildMarkedLists(FamilyFile* file);
std::uint32_t NameIndex_CollectFlagged(FamilyFile* file, unsigned field, std::uint32_t** ids,
                                       std::uint32_t** bits, std::uint32_t start,
                                       std::uint32_t* capacity, std::uint32_t find,
                                       std::uint32_t* found, int with_aliases);
void NameIndex_FreeLists(FamilyFile* file);

// Letter slot of a stored name (106 bytes) and of a sort form.
std::uint16_t NameIndex_LetterOfName(FamilyFile* file, const unsigned char* stored_name);
std::uint16_t NameIndex_LetterSlot(FamilyFile* file, const char* sort_text);

struct LetterSlotInfo {
  std::uint32_t id;
  std::uint32_t position;
  std::uint16_t kind;
  unsigned char name[106];
};
LetterSlotInfo NameIndex_GetLetterSlot(FamilyFile* file, int slot);

// Order of two IndexEntries, and of one against a stored entry rebuilt from its record.
int NameIndex_CompareEntries(FamilyFile* file, const unsigned char* a, const unsigned char* b);
int NameIndex_CompareWithEntry(FamilyFile* file, const unsigned char* key, std::uint32_t id,
                               int kind);

// Checks the index and its letter slots; each failed check's code is shown when show is set
// and appended to codes when given. Repairs nothing: Index_RebuildAll does.
bool NameIndex_Check(FamilyFile* file, int show, std::vector<unsigned>* codes = nullptr);

// Both indexes: emptied and refilled from the live records, and checked.
void Index_RebuildAll(FamilyFile* file);
bool Index_CheckAll(FamilyFile* file, int show);

// Bulk loading: while upkeep is paused for a file, making, renaming and deleting individuals
// leaves both indexes alone, and Index_ResumeUpkeep rebuilds them in one sorted pass
// (Index_RebuildAll), which is much faster than one insertion per individual.
// REQUIRES: every pause is resumed before the file is closed or undone; nothing reads the
// indexes in between.
void Index_PauseUpkeep(FamilyFile* file);
void Index_ResumeUpkeep(FamilyFile* file);
bool Index_UpkeepPaused(FamilyFile* file);
