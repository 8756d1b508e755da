// The family file: one compound document whose root storage holds nine streams, one per page
// kind, beside the object streams and sub-storages other modules create. A FamilyFile is the
// open file's context; its address is the first of three consecutive pinned page-pool pages.
// Bytes 0-6715 of those pages are the GENERAL.DB image (general_db.h), the rest run-time state
// that is never written.
//
// Lifetime: DB_Create or DB_Open returns the context, DB_Close frees it (with every pool page
// of the file); the pointer is invalid afterwards. Several files may be open at once and all
// share the one page pool. Everything runs on the user-interface thread.
//
// Failures are numbered errors: storage results go through DB_ReportStorageError, which offers
// Retry where the result allows it; a create or open that fails closes what it made (a create
// also deletes the new file), so the caller never holds a half-open file.
#pragma once

#include <cstdint>
#include <string>

#include "platform/storage/storage.h"

struct FamilyFile;
namespace gvx::storage {
class FileSystem;
}

// What a page-pool frame holds. 0-8 are the family file's streams; the stored value of a kind
// (spill entries) never changes meaning.
enum PageKind : std::uint32_t {
  kPageInd = 0,          // IND.DB
  kPageAux = 1,          // AUX.DB
  kPageGeneral = 2,      // GENERAL.DB: the context pages
  kPageNameIndex = 3,    // NAME.NDX
  kPageBirthIndex = 4,   // BIRTH.NDX
  kPageSourceIndex = 5,  // SOURCE.NDX
  kPageExtra = 6,        // EXTRA.DB, scratch
  kPageSpillIndex = 7,   // SPILLINDEX.B, scratch
  kPageSpillList = 8,    // SPILLLIST.DB, scratch
  kPageMark = 9,         // mark-bitmap page, memory only
  kPagePoolMemory = 11,  // pool memory block, memory only
  kPageFree = 12,
};
constexpr int kStreamKinds = 9;

// The stream of each kind, and the first version whose files have it (0: every file).
const char16_t* DB_StreamName(int kind);
int DB_StreamFirstVersion(int kind);
// Kinds 0, 1, 3, 4 and 5 take part in transactions: their changed pages may spill.
constexpr bool PageKind_IsTransactional(std::uint32_t kind) {
  return kind <= 5 && kind != kPageGeneral;
}
constexpr bool PageKind_IsScratch(std::uint32_t kind) { return kind >= 6 && kind <= 8; }

// Transaction modes (DB_GetMode).
constexpr std::uint32_t kModeClean = 0;
constexpr std::uint32_t kModeChanged = 1;
constexpr std::uint32_t kModeUndone = 2;
constexpr std::uint32_t kModeRedone = 3;
constexpr std::uint32_t kModeMaintenance = 4;

// Numbered errors of the store.
constexpr std::int32_t kErrDbFileNotFound = 512;  // while opening or creating
constexpr std::int32_t kErrDbPathNotFound = 513;  // while opening or creating
constexpr std::int32_t kErrDbAccessDenied = 509;
constexpr std::int32_t kErrDbBanner = 510;    // the banner differs
constexpr std::int32_t kErrDbReserved = 511;  // reserved word at 614 is not 0
constexpr std::int32_t kErrDbWriteProtected = 515;
constexpr std::int32_t kErrDbNoMoreFiles = 516;
constexpr std::int32_t kErrDbReadFault = 518;
constexpr std::int32_t kErrDbWriteFault = 519;  // also: a spill page not copied whole
constexpr std::int32_t kErrDbExists = 520;      // while opening or creating
constexpr std::int32_t kErrDbNotFound = 521;
constexpr std::int32_t kErrDbBadHandle = 522;
constexpr std::int32_t kErrDbBadRecord = 523;  // record or block number out of range
constexpr std::int32_t kErrDbStorage = 524;    // any other storage failure, short transfers
constexpr std::int32_t kErrDbTooNew = 525;
constexpr std::int32_t kErrDbTooOld = 526;
constexpr std::int32_t kErrDbNotFamilyFile = 528;
constexpr std::int32_t kErrDbNoMemory = 529;
constexpr std::int32_t kErrDbMediumFull = 530;
constexpr std::int32_t kErrDbInUse = 532;
constexpr std::int32_t kErrDbTooManyFiles = 533;
constexpr std::int32_t kErrDbUncleanCancelled = 534;
constexpr std::int32_t kErrDbBadExtension = 536;
constexpr std::int32_t kErrDbCommitCount = 538;  // a commit wrote other than it counted
constexpr std::int32_t kErrDbBlockLayer = 541;
// A journal an interrupted save left must be put back into the file before it can be read, and
// the file or its folder refuses writes.
constexpr std::int32_t kErrDbJournalReadOnly = 542;
constexpr std::int32_t kErrDbPoolAlloc = 614;
constexpr std::int32_t kErrDbPoolLock = 609;
constexpr std::int32_t kErrDbNoFrame = 702;
constexpr std::int32_t kErrDbNoStream = 703;
constexpr std::int32_t kErrDbOldDll = 705;
constexpr std::int32_t kErrDbShareRequired = 706;
constexpr std::int32_t kErrDbInternal = 707;

// Class ids a family file may carry.
extern const CLSID kFamilyFileClass;

// Start-up and shutdown of the store: sizes the page pool, frees it.
void DB_InitModule();
void DB_TermModule();

// full = 0 makes only the bare structure (before records are copied in); version is the format
// the caller will write at close and selects what is set up; flag goes to the style set-up.
// An existing file is never replaced (520).
FamilyFile* DB_Create(const char* path, int full, int version, int flag);
FamilyFile* DB_CreateDefault(const char* path);
// Opens and upgrades to the current version; *version_out receives the version found.
FamilyFile* DB_Open(const char* path, int* version_out, int style_flag);
FamilyFile* DB_OpenPath(const char* path, int* version_out);
// The same, read-only whatever the file system allows (a file that is not the user's to change).
FamilyFile* DB_OpenReadOnly(const char* path, int* version_out);
// Commits, closes and frees everything of the file; null is ignored.
void DB_Close(FamilyFile* file);

// The stored image (the context's first bytes).
inline unsigned char* DB_Image(FamilyFile* file) { return reinterpret_cast<unsigned char*>(file); }

std::uint16_t DB_GetHeaderWord4(FamilyFile* file);
std::uint16_t DB_GetHeaderWord6(FamilyFile* file);
int DB_GetVersion(FamilyFile* file);
int DB_GetOpenedVersion(FamilyFile* file);
std::uint32_t DB_GetFormatFlags(FamilyFile* file);
IStorage* DB_GetRootStorage(FamilyFile* file);
IStream* DB_GetStream(FamilyFile* file, int kind);
unsigned char* DB_GetPrefs(FamilyFile* file);
unsigned char* DB_GetStyleSetTable(FamilyFile* file);
unsigned char* DB_GetStyleRevert(FamilyFile* file);
struct KsList;
struct KsCache;
unsigned char** DB_GetStyleCache(FamilyFile* file);  // three slots
KsList** DB_GetKsList(FamilyFile* file);
KsCache** DB_GetKsCache(FamilyFile* file);
unsigned char* DB_GetJournalHead(FamilyFile* file);
bool DB_IsReadOnly(FamilyFile* file);
int DB_GetStringsMatch(FamilyFile* file);
// The name pattern of the file's temporary files (owned by the file; null when none). Setting
// replaces (and frees) the old pattern.
const char* DB_GetTempPattern(FamilyFile* file);
void DB_SetTempPattern(FamilyFile* file, const char* pattern);
std::uint32_t DB_GeneralSize(FamilyFile* file);
// The path the file was opened or created with.
const char* DB_GetPath(FamilyFile* file);

// Shows message 4215 with the repair count, the version and the opened version.
void DB_ShowFileInfo(FamilyFile* file);
// Maps a storage result to its numbered error and raises it; returns (1) only when the user
// chose Retry. With a null file the while-opening variants are not used.
int DB_ReportStorageError(FamilyFile* file, HRESULT result, int retryable);
// Raises 523: a record or block number out of range.
[[noreturn]] void DB_BadRecord(FamilyFile* file, std::uint32_t n, int kind);
// 0 when ok; otherwise 1, after showing the code (unless quiet) captioned with string 4438.
int DB_ShowCode(int ok, unsigned code, int quiet);

// Stream operations on the root storage; each retries through DB_ReportStorageError.
std::uint64_t Stream_GetSize(FamilyFile* file, IStream* stream);
// Null when the stream does not exist or access is denied.
IStream* Stream_Open(FamilyFile* file, const char16_t* name);
// Reads up to cb bytes from the start of the stream without opening it (nothing is allocated):
// the bytes read, 0 when there is no such stream; *size (when given) gets its whole size.
// Storage errors are reported and retried as Stream_Open does.
std::uint32_t Stream_ReadStart(FamilyFile* file, const char16_t* name, void* buf, std::uint32_t cb,
                               std::uint64_t* size);
IStream* Stream_Create(FamilyFile* file, const char16_t* name);
// A missing element is no error; with quiet set a failure is returned instead of reported.
HRESULT Stream_Destroy(FamilyFile* file, const char16_t* name, int quiet);
void Stream_CommitRelease(FamilyFile* file, IStream** stream);
// A stream about to be written directly while commits are held (the step stays open): its bytes
// as the step found them (or that there was none) are kept, once a step, so that Undo and Redo
// swap them with what it then holds (Stream_SwapKept) and a rollback puts them back; the next
// commit drops them (Stream_DropKept). Nothing while commits are not held: the writer's own step
// ends with the write.
void Stream_KeepForUndo(FamilyFile* file, const char16_t* name);
void Stream_SwapKept(FamilyFile* file);
void Stream_DropKept(FamilyFile* file);
void Storage_DestroyElement(FamilyFile* file, IStorage* storage, const char16_t* name);

void DB_PurgeSources(FamilyFile* file);
// Case-blind (and for the loose form accent-blind) comparison in the file's collation:
// negative, 0 or positive.
int DB_CompareText(const char* a, const char* b, FamilyFile* file);
int DB_CompareTextLoose(const char* a, const char* b, FamilyFile* file);
// A key of the text whose byte order (as std::string compares) is DB_CompareText's order, for
// sorts that compare each text many times; false, and the key empty, when the locale cannot make
// one (DB_CompareText then serves).
bool DB_TextSortKey(const char* text, FamilyFile* file, std::string* key);

// Transaction mode.
std::uint32_t DB_GetMode(FamilyFile* file);
void DB_SetChanged(FamilyFile* file);
bool DB_IsChanged(FamilyFile* file);
void DB_ClearMode(FamilyFile* file);

// Test seam: the file system the store creates and opens family files on (null: the real one).
void DB_SetFileSystem(gvx::storage::FileSystem* fs);
// The file system the store works on; callers that test or replace family files use it too, so
// that they see the same files (and the same locks) as the store.
gvx::storage::FileSystem* DB_FileSystem();
