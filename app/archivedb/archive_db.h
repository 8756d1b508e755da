// The archive-CD database engine: the reader of the databases on data CDs (the layout is in this
// folder's README). A database folder holds "ADB.RPL" (information items and the field table),
// one file per index field, the record table and the data files of packed records.
//
// The engine is opened once for the program (`Adb_Open`, the program's own database folder) and
// then opens the index of each CD (`AdbIndex_Open`). Every call answers 0 or one of the codes
// below; out values are set to their "none" value (-1 for entries and records, 0 for numbers,
// an empty text) whenever a call fails. A CD is outside input: every count, offset and length
// read from it is checked against its file before use, and a broken file answers a code.
#pragma once

#include <cstdint>

#include "platform/win/types.h"

struct FamilyFile;

// Answer codes. The numbers are the engine's and never change meaning.
constexpr int kAdbOk = 0;
constexpr int kAdbDamaged = 1;        // Adb_Open: the database's ADB.RPL is damaged
constexpr int kAdbNoDatabase = 3;     // Adb_Open: no ADB.RPL in the database folder
constexpr int kAdbStopped = 4;        // the program's poll asked the engine to stop
constexpr int kAdbIndexMissing = 10;  // AdbIndex_Open: no database in the folder
constexpr int kAdbIndexDamaged = 11;  // AdbIndex_Open: a file of the database is damaged
constexpr int kAdbIndexTooNew = 12;   // AdbIndex_Open: database version (item 157) above 11000
constexpr int kAdbOutOfMemory = 31;
constexpr int kAdbNotOpen = 40;      // no engine or no index handle
constexpr int kAdbNoField = 41;      // the field number is not one of the index's
constexpr int kAdbNoEntry = 42;      // the entry does not exist in the field
constexpr int kAdbNoRecord = 43;     // the record number is not one of the database's
constexpr int kAdbNoItem = 44;       // the information item or record item is not present
constexpr int kAdbBadArgument = 45;  // a unit, direction, mode, slot or position out of range
constexpr int kAdbReadFailed = 46;   // a file of the open index can no longer be read whole
constexpr int kAdbDataOpen = 50;     // the data file of a packed record cannot be opened
constexpr int kAdbDataRead = 51;     // reading the data file's table failed
constexpr int kAdbDataSeek = 52;     // the table entry lies outside the data file
constexpr int kAdbEndOfRecord = 53;  // AdbRecord_GetText: nothing more to read
constexpr int kAdbBufferSmall = 60;  // the caller's buffer cannot hold the text

// The database version above which an index is refused (item 157).
constexpr std::uint32_t kAdbNewestVersion = 11000;

// Field kinds (AdbIndex_FieldKind).
constexpr int kAdbFieldVolume = 1;
constexpr int kAdbFieldName = 2;
constexpr int kAdbFieldRecord = 3;
constexpr int kAdbFieldIndirect = 4;
constexpr int kAdbFieldFullText = 6;
constexpr int kAdbFieldRecord2 = 9;

// Record styles of a record field (AdbIndex_FieldPerRecord).
constexpr int kAdbStylePageImages = 2;
constexpr int kAdbStyleTreeDocuments = 4;

// Seek units and directions (AdbIndex_Seek).
constexpr int kAdbUnitEntry = 1;
constexpr int kAdbUnitPage = 2;    // the first entry of each page
constexpr int kAdbUnitRecord = 3;  // the first entry of each record
constexpr int kAdbSeekNext = 2;
constexpr int kAdbSeekPrevious = -2;
constexpr int kAdbSeekAtOrAfter = 1;
constexpr int kAdbSeekAtOrBefore = -1;
constexpr int kAdbSeekExactly = 0;
constexpr int kAdbAnyGroup = 1;  // group flag: no group restriction

// Information and record items the engine itself reads.
constexpr int kAdbItemParent = 5;         // record item: the parent record
constexpr int kAdbItemDataSlot = 51;      // record item: slot of the packed file in its data file
constexpr int kAdbItemDataFile = 69;      // record item: number of the data file
constexpr int kAdbItemVersion = 157;      // information item: database version
constexpr int kAdbItemFieldStarts = 173;  // information item: "field,entry,field,entry..."
constexpr int kAdbItemIndexKind = 184;    // information item: 1 name index, 2 archive

// A growable text the engine fills: {data, length, capacity}; data is null until initialised.
struct AdbText {
  char* data;
  std::uint32_t length;
  std::uint32_t capacity;
};
// Gives the text room for n bytes (and its NUL): 0, or 1 when out of memory.
int AdbText_Init(AdbText* text, std::uint32_t n);
void AdbText_Free(AdbText* text);
// Terminates the text and returns it ("" for a text never initialised).
char* AdbText_CStr(AdbText* text);
// Cuts or grows (with NULs) the text to n bytes: 0, or 1 when out of memory.
int AdbText_SetLength(AdbText* text, std::uint32_t n);
int AdbText_Append(AdbText* text, const char* more);
// Appends n bytes that may hold anything but NUL.
int AdbText_AppendBytes(AdbText* text, const char* bytes, std::uint32_t n);

// The program's routines the engine calls, 21 slots of pointer width (filled by the Kithseek
// engine start). The engine copies the table and uses it only when slots 0 to 2 are all set.
constexpr int kAdbCallbackSlots = 21;
using AdbCallbackSlot = void (*)();
struct AdbCallbacks {
  AdbCallbackSlot slot[kAdbCallbackSlots];
};
// The real types of the slots the engine calls; the table holds them converted to
// AdbCallbackSlot and the engine converts them back before a call.
using AdbCacheStoreFn = std::int32_t (*)(FamilyFile* file, std::uint32_t key, std::uint32_t size,
                                         void** out);
using AdbCacheFindFn = std::int32_t (*)(FamilyFile* file, std::uint32_t key, void** out);
using AdbCacheReleaseFn = std::int32_t (*)(FamilyFile* file);
using AdbStopPollFn = int (*)(std::intptr_t, std::intptr_t, int* stop);
using AdbTypeAheadPollFn = int (*)(std::intptr_t, HWND window, int* stop);
constexpr int kAdbSlotCacheStore = 0;
constexpr int kAdbSlotCacheFind = 1;
constexpr int kAdbSlotCacheRelease = 2;
constexpr int kAdbSlotStopPoll = 3;
constexpr int kAdbSlotTypeAheadPoll = 4;

struct AdbIndexData;
// An open CD index. fieldUsed: the number of searchable fields, the "Search Fields" value of the
// CD's "idxfld.dat" (0 without the file), never above the index's field count.
struct AdbIndex {
  std::uint16_t fieldUsed;
  AdbIndexData* data;
};
struct AdbRecord;

// The engine.
// Opens the engine on the program's database folder (which must hold ADB.RPL: 3 without it, 1
// when it is damaged, 31 out of memory); keeps copies of the title list, the temporary folder
// and the database folder. An open engine is closed first.
int Adb_Open(const char* titles, const char* temp_folder, const char* database_folder, int zero);
void Adb_Close();
bool Adb_IsOpen();
// The copies Adb_Open kept ("" while closed).
const char* Adb_TitleList();
const char* Adb_TempFolder();
const char* Adb_DatabaseFolder();
// Copies the 21 slots into the open engine; they are usable when slots 0 to 2 are set. 0, or
// kAdbNotOpen without an open engine.
int Adb_SetCallbacks(const AdbCallbacks* callbacks);
bool Adb_CallbacksUsable();
// An information item of a CD index, or of the engine's own database when index is null. A text
// that does not fit answers 60 with as much as fits, terminated; a number item reads as decimal
// text. The number form reads a 16-bit item zero-extended, a 32-bit one as
// it is and a text item by its leading decimal digits; a missing item gives 0 and kAdbNoItem.
int Adb_GetFieldString(AdbIndex* index, int item, char* buffer, int length);
int Adb_GetFieldNumber(AdbIndex* index, int item, std::uint32_t* number);

// Indexes and their fields.
// Opens the CD database in folder: 0, 10 (no ADB.RPL there), 11 (a file of it is damaged), 12
// (item 157 above 11000), 31. The index keeps the window for the program's polls and the family
// file for the cache routines.
int AdbIndex_Open(AdbIndex** out, const char* folder, HWND window, FamilyFile* file);
// Closes the index and clears the handle; a null or cleared handle is left alone.
void AdbIndex_Close(AdbIndex** handle);
// 1 (name index) or 2 (archive): item 184, else 1 when the index has a full-text field; 0 for
// no index.
int AdbIndex_Kind(AdbIndex* index);
int AdbIndex_FieldCount(AdbIndex* index);
// The field's kind (kAdbField*), 0 for no such field.
int AdbIndex_FieldKind(AdbIndex* index, int field);
// The group id of a field; value is not used.
int AdbIndex_FieldGroup(AdbIndex* index, int field, int value, std::int32_t* group);
// 1 in *answer when the field refers to another field.
int AdbIndex_FieldHasLink(AdbIndex* index, int field, int* answer);
// The record style of a record field (kAdbStyle*), 0 for other fields.
int AdbIndex_FieldPerRecord(AdbIndex* index, int field);
// The entry reached from entry (-1: from the end the direction gives) by unit and direction,
// -1 in *out when there is none. With group flag 0 only entries of the starting entry's group
// count.
int AdbIndex_Seek(AdbIndex* index, int field, std::int32_t entry, int unit, int direction,
                  int group_flag, std::int32_t* out);
// Text of an entry's slot (0 its key, "first, second"; from 1 its items) into buffer, NUL
// included: 60 when it does not fit (the buffer then holds as much as fits). Slot -1 (an item
// the entry lacks) gives an empty text.
int AdbIndex_EntryText(AdbIndex* index, int field, std::int32_t entry, int slot, char* buffer,
                       std::uint16_t size);
// The entry's key in its two parts.
int AdbIndex_EntryRange(AdbIndex* index, int field, std::int32_t entry, AdbText* second,
                        AdbText* first);
// The record behind an entry of field, or of the volume field's record above it when
// volume_field names a field whose records hold it (-1 for the -1 entry).
int AdbIndex_EntryRecordNo(AdbIndex* index, int volume_field, int field, std::int32_t entry,
                           std::int32_t* record);
// The page of an entry; -1 stays -1.
int AdbIndex_EntryPage(AdbIndex* index, int field, std::int32_t entry, std::int32_t* page);
// The entry's ordinal within its record as decimal text.
int AdbIndex_EntryNumberText(AdbIndex* index, int field, std::int32_t entry, char* buffer,
                             int size);
// The highest entry number of the field, -1 when it is empty or not a field.
std::int32_t AdbIndex_LastEntry(AdbIndex* index, int field);
// The ordinal of the field's last entry.
int AdbIndex_LastEntryNumber(AdbIndex* index, int field, std::int32_t* number);
// The first entry of a page (-1 when none holds it).
int AdbIndex_PageFirstEntry(AdbIndex* index, int field, std::int32_t page, std::int32_t* entry);
// The field's start entry from item 173, 0 when the field is not listed.
std::int32_t AdbIndex_ReadFieldList(AdbIndex* index, int field);
// The slot of an item within an entry, -1 when the entry lacks it or does not exist.
int AdbIndex_SubFieldSlot(AdbIndex* index, int field, std::int32_t entry, int item);
// The first entry whose key begins with text (letters compared without case), -1 when none.
// The program's type-ahead poll is asked first with the window; a stop answers kAdbStopped.
int AdbIndex_FindKey(AdbIndex* index, int field, HWND window, const char* text, int zero, int one,
                     std::int32_t* entry);
// The entry whose ordinal text equals text within the range of record2 (or record1 when record2
// is -1; the whole of *field when both are -1); *field becomes the range's field.
int AdbIndex_SeekEntryText(AdbIndex* index, std::int32_t record1, std::int32_t record2,
                           const char* text, int* field, std::int32_t* entry);

// Records: numbered from 0 over the whole database, whatever field a caller names.
int AdbIndex_RecordItemText(AdbIndex* index, int field, std::int32_t record, int item, char* buffer,
                            int size);
// The field whose entries the record covers and its first and last entries there; flag 1 when
// the record has such a range (else -1, -1, -1 and 0).
int AdbIndex_RecordRange(AdbIndex* index, int field, std::int32_t record, int* range_field,
                         std::int32_t* first, std::int32_t* last, int* flag);
int AdbIndex_TrCount(AdbIndex* index, int field, std::int32_t record, std::int32_t* count);
// Mode 0: the record's child number offset (from 0), -1 beyond the last; mode 1: its parent
// (item 5), -1 for a top record.
int AdbIndex_TrFirst(AdbIndex* index, int field, std::int32_t record, int mode, std::int32_t offset,
                     std::int32_t* value);

// The record behind an entry, read as bytes (its packed file or page picture).
int AdbRecord_Open(AdbIndex* index, int field, std::int32_t entry, int zero, AdbRecord** out);
void AdbRecord_Close(AdbIndex* index, AdbRecord* record);
// The record field and its entry that stand for an open record.
int AdbIndex_FindRecordField(AdbIndex* index, AdbRecord* record, int* field, std::int32_t* entry);
int AdbRecord_GetLength(AdbIndex* index, AdbRecord* record, std::uint32_t* length);
// Positions the reading: origin 0 from the start, 1 from the current place, 2 from the end.
int AdbRecord_GetRange(AdbIndex* index, AdbRecord* record, std::int32_t offset, int origin);
// Reads the next bytes into buffer; *length in: its size, out: the bytes read. 53 at the end.
int AdbRecord_GetText(AdbIndex* index, AdbRecord* record, void* buffer, std::uint32_t* length);
// Items 69 (data file) and 51 (slot) of the record behind an entry.
int AdbRecord_ReadNumbers(AdbIndex* index, int field, std::int32_t entry, std::uint32_t* item69,
                          std::uint32_t* item51);
// The path of the data file holding the packed file of the record behind an entry (under
// folder) and the packed file's offset in it, from the data file's table: 50 when the file
// cannot be opened, 51 when the read fails, 52 when the table entry lies outside the file.
int AdbRecord_ReadText(AdbIndex* index, int field, std::int32_t entry, const char* folder,
                       char* path, int path_size, std::uint32_t* offset);
