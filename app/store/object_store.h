// Object storage: the pictures, sounds, embedded objects, files and notes that attachments show
// live beside the nine streams of the family file's compound document, each under the name of
// its 48-bit FILEID: a note is a stream, every other kind a sub-storage (whose streams the object
// layer owns). This module hands out FILEIDs, reserves room for objects to come, deletes objects
// when the deletion is committed, puts rewritten notes back on undo, copies objects into another
// family file and upgrades older object names.
//
// FILEID: bits 0-15 a wrap count w, bits 16-47 a sequence number s, stored little-endian in 6
// bytes (the 48-bit value below); 0 is no object. FILEIDs are ordered by w, then s; the successor
// adds 1 to s, carrying into w.
//
// Element names, 17 characters:
//   stored name   "F" + R as 12 upper-case hex digits + ".FIN", where m = w * 2^32 + s, k the
//                 position of m's highest set bit and R = (2 * (m - 2^k) + 1) * 2^(47 - k): m's
//                 bits below the highest one, then a single 1, from bit 47 down. s = 1, 2, 3, 5
//                 give F800000000000.FIN, F400000000000.FIN, FC00000000000.FIN, F600000000000.FIN.
//   display name  "F" + w as 4 and s as 8 hex digits + ".FIN": messages, and files before
//                 version 24.
//   pre-created   an empty stream under the stored name of a FILEID not yet handed out.
//   chunks        "CHUNK%05d", as many as the header's chunk count: reserved room.
//
// Header fields (GENERAL.DB, general_db.h): 3944 the counter (next FILEID to issue), 3950 the
// pre-creation limit (the highest FILEID whose name was pre-created), 3956 the counter at the
// last commit, 3962 u16 chunk count, 3964 u32 FILEIDs reused since the last commit, 3968 u32
// first block of the reuse list, 3972 u32 first block of the pending-delete list. The counter,
// the limit and the reused count keep their latest values through undo and redo; the lists and
// the saved counter go back with the rest of the header.
//
// FILEID list block (type FILEID_FIDFREE, owner 0, kind 15); the lists are stacks:
//   bytes  width  field
//     0-3      4  next (older) block, 0 at the end
//    4-39     36  FILEIDs, entry j at 4 + 6j
//      40      1  entries in use, 1-6
//
// Temporary copy file (program's temporary folder, prefix "GVX"): records of a 14-byte header
// (6-byte FILEID, 8-byte size) and the note's bytes, written before a note is rewritten.
//
// Numbered errors: 531 no FILEID left, 537 a pre-created name held by something else, 540 the
// disk full while sizing a stream, 527/530 a short write to the copy file (530 ends as 101), 523
// a damaged FILEID list; storage failures through DB_ReportStorageError.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FamilyFile;
class IStorage;

using FileId = std::uint64_t;  // the 48-bit stored value

constexpr std::int32_t kErrObjNoFileId = 531;
constexpr std::int32_t kErrObjNameTaken = 537;
constexpr std::int32_t kErrObjDiskFull = 540;
constexpr std::int32_t kErrObjCopyWrite = 527;

constexpr std::uint32_t kFidListNext = 0;
constexpr std::uint32_t kFidListEntries = 4;
constexpr std::uint32_t kFidListCount = 40;
constexpr std::uint32_t kFidListCapacity = 6;
constexpr std::uint32_t kFileIdBytes = 6;
constexpr std::uint32_t kCopyRecordHeader = 14;
constexpr std::size_t kFileIdNameLength = 17;

// How ObjStore_NextFileId is to use the FILEID it returns.
constexpr int kFileIdForNote = 0;     // a note stream; may reuse a freed FILEID
constexpr int kFileIdForStorage = 1;  // an object sub-storage
constexpr int kFileIdForExtra = 2;    // an extra FILEID kept with a copied sub-storage

constexpr std::uint16_t FileId_Wrap(FileId id) { return static_cast<std::uint16_t>(id); }
constexpr std::uint32_t FileId_Sequence(FileId id) { return static_cast<std::uint32_t>(id >> 16); }
constexpr FileId FileId_Make(std::uint16_t wrap, std::uint32_t sequence) {
  return static_cast<FileId>(sequence) << 16 | wrap;
}
// w * 2^32 + s: the FILEID's place in the order.
constexpr std::uint64_t FileId_Ordinal(FileId id) {
  return static_cast<std::uint64_t>(FileId_Wrap(id)) << 32 | FileId_Sequence(id);
}
constexpr FileId FileId_FromOrdinal(std::uint64_t m) {
  return FileId_Make(static_cast<std::uint16_t>(m >> 32), static_cast<std::uint32_t>(m));
}
// The successor; 0 after the last FILEID.
constexpr FileId FileId_Next(FileId id) {
  return FileId_FromOrdinal((FileId_Ordinal(id) + 1) & 0xFFFFFFFFFFFFull);
}
constexpr bool FileId_NotAfter(FileId a, FileId b) {
  return FileId_Ordinal(a) <= FileId_Ordinal(b);
}
// How many successors lead from `from` to `to` (0 when `to` is not after `from`).
constexpr std::uint64_t FileId_Distance(FileId from, FileId to) {
  return FileId_NotAfter(to, from) ? 0 : FileId_Ordinal(to) - FileId_Ordinal(from);
}

FileId FileId_Load(const unsigned char* at);
void FileId_Store(unsigned char* at, FileId id);

// The stored name and the display name. FILEID 0 has no stored name (empty).
std::u16string ObjStore_StreamName(FileId id);
// The stored name in a buffer of the caller's, for readers that must not allocate; out holds
// kFileIdNameLength + 1 characters and is empty for FILEID 0. Returns out.
char16_t* ObjStore_StreamNameInto(FileId id, char16_t* out);
std::string FileId_DisplayName(FileId id);
// Recognises a name of 17 characters "F" + 12 hex digits + ".FIN" (the suffix in any case) and
// gives the FILEID it names as a stored name, or as a display name. False for any other name.
bool FileId_FromStreamName(const char16_t* name, FileId* id);
bool FileId_FromDisplayName(const char16_t* name, FileId* id);

// Reads [Options] ChunksNum into the header and creates the empty chunk streams.
void ObjStore_CreateChunks(FamilyFile* file);
// Pre-creates the names of the next [Options] Preallocate FILEIDs after the limit and fills every
// chunk stream to [Options] ChunkSize * 128 bytes.
void ObjStore_Preallocate(FamilyFile* file);
// Frees the first chunk that holds room and pre-creates as many names as its size / 128; false
// when no chunk holds any.
bool ObjStore_TakeChunk(FamilyFile* file);
// Creates the empty streams from..to (successor order). With reset, a name held by a non-empty
// stream is emptied and the run ends (0), a name that cannot be opened as a stream ends it (0);
// without reset both raise 537. 1 when the whole run was done.
int ObjStore_CreateRange(FamilyFile* file, FileId from, FileId to, int reset);
// Destroys the object and re-creates its name (and those of its extra FILEIDs) as empty
// streams; the number of FILEIDs freed, from the object's own on.
std::uint32_t ObjStore_DestroyObject(FamilyFile* file, FileId id);
// A FILEID to use, by mode (kFileIdFor*). For a note the name is an empty stream, or no element
// at all beyond the limit; for the other modes no element has the name.
FileId ObjStore_NextFileId(FamilyFile* file, int mode);
// Deletes the object when the step is committed; 0 does nothing.
void ObjStore_Delete(FamilyFile* file, FileId id);
// The commit's object part (by the file's mode): pending deletions carried out, or the objects
// of an undone step destroyed and the counter set back.
void ObjStore_OnCommit(FamilyFile* file);
// Keeps the note's present content in the copy file before it is rewritten in this step.
void ObjStore_CopyToTemp(FamilyFile* file, FileId id);
// Undo and redo: writes the kept copies back into their notes, keeping the contents they replace
// in their place, so that the next undo or redo swaps them again.
void ObjStore_RestoreFromTemp(FamilyFile* file);
// Copies the object into the target file under a new FILEID of the target and returns it; 0 for
// FILEID 0.
FileId ObjStore_CopyObject(FamilyFile* source, FileId id, FamilyFile* target, int is_storage);
// When the limit is 0 and the counter is not, the limit becomes the counter's predecessor.
void ObjStore_InitLimit(FamilyFile* file);
// Deletes the copy file and forgets it.
void ObjStore_Close(FamilyFile* file);
// Files before version 24: display names become stored names, the counter and the limit follow
// the highest FILEID found, and the chunks and first names are made. Files of version 22 and
// older first get their object data streams renamed.
void ObjStore_UpgradeNames(FamilyFile* file);
void ObjStore_RenameSideStreams(FamilyFile* file);

// The elements under a storage of the file (null: the root storage), with their types
// (STGTY_STORAGE, STGTY_STREAM, ...).
struct StorageElement {
  std::u16string name;
  std::uint32_t type;
};
std::vector<StorageElement> ObjStore_ListElements(FamilyFile* file, IStorage* storage);

// The header's counter, limit and saved counter.
FileId ObjStore_Counter(FamilyFile* file);
FileId ObjStore_Limit(FamilyFile* file);
FileId ObjStore_SavedCounter(FamilyFile* file);

// The FILEID lists, by the header field that holds their first block (3968 reuse, 3972 pending).
constexpr std::uint32_t kFidReuseList = 3968;
constexpr std::uint32_t kFidPendingList = 3972;
void FidList_Push(FamilyFile* file, std::uint32_t list, FileId id);
// 0 when the list is empty.
FileId FidList_Pop(FamilyFile* file, std::uint32_t list);
// Entry i, newest first; 0 past the end.
FileId FidList_Entry(FamilyFile* file, std::uint32_t list, std::uint32_t i);
std::uint32_t FidList_Count(FamilyFile* file, std::uint32_t list);
