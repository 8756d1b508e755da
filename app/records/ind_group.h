// Individual groups: numbered sets of individuals of one family file that reports, searches,
// books and the list control work on, and the two operations on an individual's ID entries.
//
// Group numbers: 0 none; 1 everybody (every individual of the name index, nothing stored); 2 the
// common group, also recorded on each member as IND_INDGROUP_COMMON; 32 and above the multi
// groups that the search tools make. 3-31 are not used and behave as no group here.
//
// Storage, inside the family file's compound document:
//   sub-storage "INDGROUPS" of the root, created when missing;
//   stream "I0002COMMON.IGP" for the common group;
//   stream "I%04XMULTI.IGP" for multi group n, with n - 32 in upper-case hexadecimal (group 32
//     is "I0000MULTI.IGP", group 300 "I010CMULTI.IGP");
//   content: the members' ids as u32 little-endian in the order they were added, nothing else;
//     the member count is the stream size / 4.
// Group directory: a chain (field code 8, owner 0) named by GENERAL.DB's group-list word (3996)
// with one u32 slot per multi group, slot i for group 32 + i: 0xFFFFFFFF free, anything else in
// use (the group-stamp word at 4000, which this program keeps 0). It always has a slot.
//
// One group at a time is in memory for each open file (the current group): its member array in
// stored order and, built on demand through the name or birth-date index, a sorted view. Sort
// orders: 0 by name, 1 by name descending, 2 by birth date, 3 by birth date descending, 4 the
// shared multi-key sort list (until the reports provide it: name order), 5 stored order. Changes
// stay in memory until they are written: by Group_Save, or at commit (Group_SaveAll). Selecting
// another group drops the arrays of the current one without writing them. Operations that only
// read a group (Group_Contains, Group_Equal, Group_SetFlagOnMembers, Group_CopyTo's source) read
// it from the stream, or from memory when it is current, and leave the current group alone.
//
// Commit (Group_SaveAll, the store's pre-commit hook): the current group, the common group and
// every used multi group are written without the individuals deleted since the last commit (in
// the common group, those that carried its flag), then the deleted individuals' numbers are
// released (Ind_ReleaseDeleted) unless the file is undone (mode 2), and trailing free directory
// slots are dropped. The current group and the everybody selection are the same afterwards.
//
// Numbered errors: storage failures go to the file's storage-error handler (DB_StorageRetry: the
// user may retry) and are raised when not resolved; 406 and 407 when arrays cannot be made or
// grown; 523 for a damaged directory or a group stream longer than a file may hold individuals.
#pragma once

#include <cstdint>

struct FamilyFile;

constexpr std::uint32_t kGroupNone = 0;
constexpr std::uint32_t kGroupEverybody = 1;
constexpr std::uint32_t kGroupCommon = 2;
constexpr std::uint32_t kGroupFirstMulti = 32;
constexpr std::uint32_t kGroupSlotFree = 0xFFFFFFFF;

constexpr int kGroupByName = 0;
constexpr int kGroupByNameDown = 1;
constexpr int kGroupByBirth = 2;
constexpr int kGroupByBirthDown = 3;
constexpr int kGroupBySortList = 4;
constexpr int kGroupStored = 5;

constexpr unsigned kLabelGroupClearFlags = 4209;

constexpr bool Group_IsMulti(std::uint32_t group) { return group >= kGroupFirstMulti; }
// IND_INDGROUP_COMMON for group 2, 0 for every other number.
unsigned Group_FlagCode(std::uint32_t group);
// The stream of a stored group into name (at least 32 cells); false for any other number.
bool Group_StreamName(std::uint32_t group, char16_t* name);

// Start-up: fills in the store's group hooks (create and open, commit, reload after undo, the
// common flags after an unclean close, close) and the property sets' group deletion. Runs after
// Ind_InitModule: the commit hook takes over the release of deleted ids from the record layer.
void Group_InitModule();

// Makes the group current, loading its members when needed; with sorted set also the sorted
// view (for orders 0-4).
void Group_Select(FamilyFile* file, std::uint32_t group, int sorted);
// 1 while everybody is selected, else the current group number.
std::uint32_t Group_Current(FamilyFile* file);
// 0 for group 0; the name index's count for group 1; else the member count (selecting it).
std::uint32_t Group_GetCount(FamilyFile* file, std::uint32_t group);
// The i-th individual (from 0) in the group's sort order; 0 past the end (members that are in
// no index, such as individuals deleted since the last commit, have no place in a sorted view).
// *flag (may be null) gets the entry kind of the index for group 1 (1 an alias), else 0.
std::uint32_t Group_GetAt(FamilyFile* file, std::uint32_t group, std::uint32_t i, int* flag);
bool Group_Contains(FamilyFile* file, std::uint32_t individual, std::uint32_t group);
// -1 when already a member (nothing changes); else appends it and returns its position: stored
// for order 5, else in the sorted view.
std::int32_t Group_Add(FamilyFile* file, std::uint32_t group, std::uint32_t individual);
// Adds, in name order, every individual marked with the yes/no field (normally IND_TEMP_1) that
// is not a member; members lose the mark. The first added one's position as for Group_Add; -1
// when nothing was left to add.
std::int32_t Group_AddMarked(FamilyFile* file, std::uint32_t group, unsigned mark);
// Removes every marked member; marked non-members lose the mark and the kept members are marked.
void Group_RemoveMarked(FamilyFile* file, std::uint32_t group, unsigned mark);
// Empties the group (common group: its members lose the flag); the file becomes changed.
void Group_Clear(FamilyFile* file, std::uint32_t group);
// Group 2: clears IND_INDGROUP_COMMON on every individual of the file, then Group_Clear.
void Group_ClearFlags(FamilyFile* file, std::uint32_t group);
void Group_SetSort(FamilyFile* file, std::uint32_t group, int order);
// Rebuilds the sorted view of the current group; the individual's position in it.
// IND_TEMP_1 marks are cleared and the members marked.
std::uint32_t Group_Sort(FamilyFile* file, std::uint32_t individual);
void Group_FreeSorted(FamilyFile* file);
void Group_FreeArrays(FamilyFile* file);
bool Group_IsDirty(FamilyFile* file);
// After undo or redo: a current group with unsaved changes is read again from its stream.
void Group_Reload(FamilyFile* file);
// Same members (any order). Groups 0 and 1 equal only themselves; the current group with
// unsaved changes equals nothing. IND_TEMP_1 marks are used and left set on a's members.
bool Group_Equal(FamilyFile* file, std::uint32_t a, std::uint32_t b);
// Sets the yes/no field on each member in the target file, through the merge map while one is
// active (members without a mapping, or not live in the target, are skipped).
void Group_SetFlagOnMembers(FamilyFile* source, std::uint32_t group, unsigned field,
                            FamilyFile* target);
// A new, empty multi group in the first free directory slot (or a new one at the end).
std::uint32_t Group_New(FamilyFile* file);
// Multi groups: emptied without writing, slot freed, no group current. The stream stays.
void Group_Delete(FamilyFile* file, std::uint32_t group);
// The next used multi group after the given number (0 starts at the first); 0 when none.
std::uint32_t Group_NextMulti(FamilyFile* file, std::uint32_t group);
// Copies group a of source into group b of target (b 0: group 2 across files for a = 2, else a
// new multi group), emptied first unless keep_existing; written when the files differ. Returns b.
std::uint32_t Group_CopyTo(FamilyFile* source, std::uint32_t a, std::uint32_t b, int keep_existing,
                           FamilyFile* target);
// Multi groups, after a merge or append: members through MapCache_Get, unmapped ones dropped;
// the group is written.
void Group_RemapMembers(FamilyFile* file, std::uint32_t group);
// Multi groups, after a merge within the file: members the merge mapped become the people they
// were merged into, the others stay; a member met twice stays once. Written only when changed.
void Group_RenumberMembers(FamilyFile* file, std::uint32_t group);
// Create and open: everybody selected, no current group; the common stream and the directory
// made when missing (not for a read-only file).
void Group_CreateCommon(FamilyFile* file);
// Writes the group without the individuals deleted since the last commit; -1 for a multi group
// whose slot is free (nothing written), else 0.
std::int32_t Group_Save(FamilyFile* file, std::uint32_t group);
void Group_SaveAll(FamilyFile* file);

// ID entries (IND_ID), 24 bytes: kind (u8), sequence number (u16), text of at most 21 8-bit
// characters, 0-ended when shorter.
constexpr std::uint32_t kIdEntryKind = 0;
constexpr std::uint32_t kIdEntrySequence = 1;
constexpr std::uint32_t kIdEntryText = 3;
constexpr std::uint32_t kIdEntryTextSize = 21;
// Appends an entry numbered one above the last one (0 for the first); the text is cut to 21.
void Ind_AddId(FamilyFile* file, std::uint32_t individual, std::uint8_t kind, const char* text);
// Appends b's entries to a's, renumbering so that both lists end at the larger last sequence.
void Ind_MergeIds(FamilyFile* file, std::uint32_t a, std::uint32_t b);
