// Object sub-storages: every caller opens an object's sub-storage and its streams through this
// cache, which keeps up to [Options] ObjStgCacheSize sub-storages open after their last user
// closes them (opening one in a large compound document is slow, and a scrapbook page opens
// dozens), and the stream and storage operations that retry their failures with the user.
//
// The cache: one array of entries threaded by three lists (free, in use, idle), each entry
// holding a family file, a FILEID, the open sub-storage, its open count and stream count. Idle
// entries leave oldest first when the idle list is full.
//
// Numbered errors: 151 read, 152 seek, 153 write, 154 copy, 155 size, 156 enumeration, 157 out of
// memory while enumerating (retryable), 158 a failed next element, 618 a missing interface;
// opening failures through DB_ReportStorageError. Every operation releases what it opened when
// an error passes and raises it again.
#pragma once

#include <cstdint>

#include "app/store/object_store.h"
#include "platform/storage/storage.h"

struct FamilyFile;

constexpr std::int32_t kErrObjStreamRead = 151;
constexpr std::int32_t kErrObjStreamSeek = 152;
constexpr std::int32_t kErrObjStreamWrite = 153;
constexpr std::int32_t kErrObjStorageCopy = 154;
constexpr std::int32_t kErrObjStreamSize = 155;
constexpr std::int32_t kErrObjEnum = 156;
constexpr std::int32_t kErrObjEnumMemory = 157;
constexpr std::int32_t kErrObjEnumNext = 158;
constexpr std::int32_t kErrObjInterface = 618;

// Element names of an object sub-storage (8-bit, as ObjStg_OpenStream takes them).
extern const char kObjDataStream[];   // "\3OBJDATA.DB": the picture record
extern const char kObjSiteStream[];   // "\3OBJSITE.DB": the embedded object's record
extern const char kObjImageStream[];  // "\3IMAGE.DB": the picture
extern const char kObjThumbStream[];  // "\3THUMBNAIL.DB": the thumbnail

// Reads [Options] ObjStgCacheSize (default 2048) and StgDirect (default true).
void ObjStg_InitCache();
void ObjStg_FreeCache();

// The object's sub-storage, from the cache or opened (created when it does not exist).
IStorage* ObjStg_Open(FamilyFile* file, FileId id);
void ObjStg_Close(FamilyFile* file, FileId id, IStorage* storage);
// The named stream of the sub-storage, created when it does not exist.
IStream* ObjStg_OpenStream(FamilyFile* file, FileId id, IStorage* storage, const char* name);
void ObjStg_CloseStream(FamilyFile* file, FileId id, IStorage* storage, const char* name,
                        IStream* stream);
// Drops an idle entry of the object; an entry in use stays.
void ObjStg_Forget(FamilyFile* file, FileId id);
// Releases every sub-storage the cache holds for the file.
void ObjStg_CloseFile(FamilyFile* file);

// Each repeats its call while the user chooses Retry; 1 when done.
int ObjStream_Read(IStream* stream, void* buffer, ULONG count, ULONG* read);
int ObjStream_Seek(IStream* stream, std::int64_t offset, DWORD origin, std::uint64_t* position);
// Puts the stream back where it was before a retried attempt.
int ObjStream_Write(IStream* stream, const void* buffer, ULONG count, ULONG* written);
int ObjStream_SetSize(IStream* stream, std::uint64_t size);
void ObjStg_CopyTo(IStorage* source, IStorage* target);
IEnumSTATSTG* ObjStg_EnumElements(IStorage* storage);
// 1 when an element came back (its name the caller's to free), 0 at the end.
int ObjEnum_Next(IEnumSTATSTG* enumerator, STATSTG* element);

// What the cache holds, for tests and the checker.
struct ObjStgCounts {
  std::uint16_t entries, in_use, idle, free;
};
ObjStgCounts ObjStg_Counts();
// The open count of the object's entry; -1 when it has none.
int ObjStg_OpenCount(FamilyFile* file, FileId id);
// Sets the idle limit (the setting's value at start-up), for tests.
void ObjStg_SetCacheSize(int size);
