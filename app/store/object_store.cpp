// Object storage: FILEIDs, their element names, reserved names and chunks, deletion at commit,
// note copies for undo, copies into another file and the older-name upgrades.
//
// Invariants (between operations, for a writable file):
//  (1) Every FILEID after the counter and not after the limit has its stored name as an empty
//      stream, unless a storage error kept it from being made (such a FILEID is skipped).
//  (2) The FILEIDs of the reuse list name empty streams or nothing at all; the pending-delete
//      list names objects still in the file.
//  (3) The saved counter is the counter as of the last commit: the objects of FILEIDs from the
//      saved counter on were made in the uncommitted step.
#include "app/store/object_store.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/store/block.h"
#include "app/store/block_types.h"
#include "app/store/family_file_internal.h"
#include "app/store/module_hooks.h"
#include "app/store/progress.h"
#include "app/store/stg_ref.h"
#include "platform/le_bytes.h"
#include "wrapper/error.h"
#include "wrapper/files.h"
#include "wrapper/ini.h"
#include "wrapper/label_table.h"

// The FidList functions take these constants as raw header offsets, while ObjStore_UpgradeNames
// clears the reuse list through the field table; the asserts keep both ways on the same field.
static_assert(kFidReuseList == kGdObjectReuseHead.offset);
static_assert(kFidPendingList == kGdObjectPendingHead.offset);

namespace {

constexpr int kLabelOptions = 401;
constexpr int kLabelUpgradeNames = 4210;
constexpr int kLabelCreateNames = 4211;
constexpr int kFidListKind = 15;
constexpr std::uint64_t kLastOrdinal = 0xFFFFFFFFFFFFull;
constexpr std::uint32_t kCopyPiece = 32768;
// Ratio between chunk bytes and names: ResizeChunks multiplies by it and ObjStore_TakeChunk
// divides, so 400 names make a chunk of 51200 bytes and that chunk gives back 400 names.
constexpr std::uint32_t kBytesPerReservedId = 128;
constexpr std::uint32_t kMaxExtraIds = 5;  // FILEIDs a destroyed object frees at most with work
constexpr DWORD kReadWrite = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr char16_t kSideStreamMark = 3;
constexpr const char16_t* kSideStreams[] = {u"OBJSITE.DB", u"THUMBNAIL.DB", u"OBJATTCH.DB",
                                            u"IMAGE.DB"};

unsigned char* Header(FamilyFile* file) { return DB_Image(file); }

FileId GetId(FamilyFile* file, std::uint32_t offset) { return FileId_Load(Header(file) + offset); }
void PutId(FamilyFile* file, std::uint32_t offset, FileId id) {
  FileId_Store(Header(file) + offset, id);
}

// Header changes alone do not mark a clean file changed, and its commit would skip them.
void TouchHeader(FamilyFile* file) {
  if (DB_GetMode(file) == kModeClean) DB_SetChanged(file);
}

// Adds to the ordinal and stops at the last 48-bit one, so a range near the end gets shorter
// instead of wrapping round.
FileId AddIds(FileId id, std::uint64_t n) {
  const std::uint64_t m = FileId_Ordinal(id) + n;
  return FileId_FromOrdinal(m > kLastOrdinal ? kLastOrdinal : m);
}

IStorage* Root(FamilyFile* file) { return DB_GetRootStorage(file); }

DWORD StreamReadMode(FamilyFile* file) {
  return DB_IsReadOnly(file) ? (STGM_READ | STGM_SHARE_EXCLUSIVE) : kReadWrite;
}
DWORD StorageReadMode(FamilyFile* file) {
  return DB_IsReadOnly(file) ? (STGM_READ | STGM_SHARE_DENY_WRITE) : kReadWrite;
}

std::u16string ChunkName(int i) {
  char text[16];
  std::snprintf(text, sizeof text, "CHUNK%05d", i);
  return std::u16string(text, text + std::strlen(text));
}

int IniOption(const char* key, int fallback) {
  return Ini_GetInt(Label(kLabelOptions), key, fallback);
}

// Sets a stream's size: a full disk raises 540, other failures are reported; Retry repeats.
void SetStreamSize(FamilyFile* file, IStream* stream, std::uint64_t size) {
  for (;;) {
    const HRESULT hr = stream->SetSize(size);
    if (SUCCEEDED(hr)) return;
    if (hr == STG_E_MEDIUMFULL) {
      Error(kErrObjDiskFull, 1);
    } else {
      DB_ReportStorageError(file, hr, 1);
    }
  }
}

std::uint64_t StreamSize(FamilyFile* file, IStream* stream) { return Stream_GetSize(file, stream); }

// The stream or the storage of that name, opened or created, each call retried.
StgRef<IStream> OpenStream(FamilyFile* file, const std::u16string& name, DWORD mode) {
  StgRef<IStream> stream;
  DB_StorageRetry(
      file, [&] { return Root(file)->OpenStream(name.c_str(), nullptr, mode, 0, stream.out()); });
  return stream;
}

StgRef<IStream> OpenOrCreateStream(FamilyFile* file, const std::u16string& name) {
  StgRef<IStream> stream;
  for (;;) {
    HRESULT hr = Root(file)->OpenStream(name.c_str(), nullptr, kReadWrite, 0, stream.out());
    if (hr == STG_E_FILENOTFOUND) {
      hr = Root(file)->CreateStream(name.c_str(), kReadWrite, 0, 0, stream.out());
    }
    if (SUCCEEDED(hr)) return stream;
    DB_ReportStorageError(file, hr, 1);
  }
}

using Element = StorageElement;
std::vector<Element> ListElements(FamilyFile* file, IStorage* storage) {
  return ObjStore_ListElements(file, storage);
}

// A side stream stands for one extra FILEID, so the count tells how many FILEIDs after the
// object's own belong to it.
std::uint32_t CountSideStreams(FamilyFile* file, IStorage* storage) {
  std::uint32_t n = 0;
  for (const Element& e : ListElements(file, storage)) {
    if (e.type == STGTY_STREAM && !e.name.empty() && e.name[0] == kSideStreamMark) ++n;
  }
  return n;
}

void Notify(FamilyFile* file, FileId id) {
  if (Store_Hooks().Obj_NotifyRecordChange) Store_Hooks().Obj_NotifyRecordChange(file, id);
}

// ---- FILEID list blocks -------------------------------------------------------------------

unsigned char* ListBlock(FamilyFile* file, std::uint32_t n, int for_write) {
  unsigned char* block = Block_Get(file, n, for_write);
  const std::uint8_t count = Le_Get8(block, kFidListCount);
  // Callers index the entries with count or count - 1, so a count of 0 or above the capacity has
  // to be caught before they use it.
  if (Le_Get8(block, kBlockType) != FILEID_FIDFREE || count == 0 || count > kFidListCapacity) {
    DB_BadRecord(file, n, 1);
  }
  return block;
}

// ---- The temporary copy file ---------------------------------------------------------------

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

void DeleteTemp(FamilyFile* file) {
  FamilyFileRuntime* rt = Runtime(file);
  if (rt->object_temp_path != nullptr) {
    std::remove(rt->object_temp_path);
    Runtime_FreeText(&rt->object_temp_path);
  }
  std::memset(rt->object_temp_id, 0, sizeof rt->object_temp_id);
}

std::string NewTempName() {
  char path[kMaxPath];
  File_GetTempFileName(0, "GVX", 0, path);
  return path;
}

FilePtr OpenTemp(const char* path, const char* mode) {
  for (;;) {
    FilePtr f(std::fopen(path, mode));
    if (f) return f;
    DBErrorDos(errno, 1);
  }
}

// Writes all of data; a short write raises 530 on a full disk, else 527 (Retry writes the rest).
void WriteAll(std::FILE* f, const void* data, std::size_t n) {
  const auto* p = static_cast<const unsigned char*>(data);
  while (n > 0) {
    const std::size_t done = std::fwrite(p, 1, n, f);
    p += done;
    n -= done;
    if (n == 0 && std::fflush(f) == 0) return;
    if (n == 0) continue;
    const bool full = errno == ENOSPC || errno == EDQUOT;
    std::clearerr(f);
    Error(full ? kErrDbMediumFull : kErrObjCopyWrite, 1);
  }
}

// Appends one record (header and the stream's bytes) to the copy file.
void AppendRecord(FamilyFile* file, std::FILE* f, FileId id, IStream* stream) {
  const std::uint64_t size = StreamSize(file, stream);
  unsigned char head[kCopyRecordHeader];
  FileId_Store(head, id);
  Le_Put64(head, kFileIdBytes, size);
  WriteAll(f, head, sizeof head);
  DB_StorageRetry(file, [&] { return stream->Seek(0, STREAM_SEEK_SET, nullptr); });
  std::vector<unsigned char> piece(kCopyPiece);
  // A stream of 70000 bytes goes out as pieces of 32768, 32768 and 4464 bytes, so the buffer stays
  // at one piece whatever the size.
  for (std::uint64_t at = 0; at < size;) {
    const ULONG want = static_cast<ULONG>(std::min<std::uint64_t>(kCopyPiece, size - at));
    ULONG got = 0;
    DB_StorageRetry(file, [&] { return stream->Read(piece.data(), want, &got); });
    // An empty read before the noted size is reached means the record would hold less than its
    // header promises; raising here also keeps the loop from spinning.
    if (got == 0) Error(kErrDbReadFault, 0);
    WriteAll(f, piece.data(), got);
    at += got;
  }
}

// One kept note: where its bytes lie in the copy file.
struct KeptCopy {
  FileId id;
  long offset;
  std::uint64_t size;
};

// The first record of each FILEID: a note copied twice in one step keeps its oldest content.
std::vector<KeptCopy> ReadRecords(std::FILE* f) {
  std::vector<KeptCopy> kept;
  std::fseek(f, 0, SEEK_END);
  const long end = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  for (long at = 0; at < end;) {
    unsigned char head[kCopyRecordHeader];
    // A tail shorter than a header, or a size beyond the bytes left, means a damaged copy file and
    // raises a read fault before a wrong offset is kept.
    if (end - at < long(kCopyRecordHeader) || std::fread(head, 1, sizeof head, f) != sizeof head) {
      Error(kErrDbReadFault, 0);
    }
    at += kCopyRecordHeader;
    const FileId id = FileId_Load(head);
    const std::uint64_t size = Le_Get64(head, kFileIdBytes);
    if (size > std::uint64_t(end - at)) Error(kErrDbReadFault, 0);
    bool seen = false;
    for (const KeptCopy& k : kept) seen = seen || k.id == id;
    if (!seen) kept.push_back({id, at, size});
    at += static_cast<long>(size);
    std::fseek(f, at, SEEK_SET);
  }
  return kept;
}

void WriteBack(FamilyFile* file, std::FILE* from, const KeptCopy& k, IStream* stream) {
  DB_StorageRetry(file, [&] { return stream->Seek(0, STREAM_SEEK_SET, nullptr); });
  std::fseek(from, k.offset, SEEK_SET);
  std::vector<unsigned char> piece(kCopyPiece);
  for (std::uint64_t at = 0; at < k.size;) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(kCopyPiece, k.size - at));
    if (std::fread(piece.data(), 1, want, from) != want) Error(kErrDbReadFault, 0);
    ULONG written = 0;
    DB_StorageRetry(file, [&] { return stream->Write(piece.data(), ULONG(want), &written); });
    if (written != want) Error(kErrDbWriteFault, 0);
    at += want;
  }
  // The cut comes last: 100 kept bytes written over a present 300 would otherwise leave 200 bytes
  // of the newer content behind them.
  SetStreamSize(file, stream, k.size);
}

void PreallocateNames(FamilyFile* file, std::uint64_t count);

}  // namespace

// ---- FILEIDs and names ----------------------------------------------------------------------

FileId FileId_Load(const unsigned char* at) {
  // The low 16 bits come first, then the 32 bits above them, both little-endian: the bytes 01 00
  // 02 00 00 00 load as 0x20001.
  return static_cast<FileId>(Le_Get16(at, 0)) | static_cast<FileId>(Le_Get32(at, 2)) << 16;
}

void FileId_Store(unsigned char* at, FileId id) {
  Le_Put16(at, 0, FileId_Wrap(id));
  Le_Put32(at, 2, FileId_Sequence(id));
}

namespace {

// "F" and 12 hexadecimal digits, ".FIN": kFileIdNameLength characters and the terminator.
void FormatNameInto(std::uint64_t number, char16_t* out) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out[0] = u'F';
  for (int i = 12; i >= 1; --i, number >>= 4) out[i] = char16_t(kDigits[number & 0xF]);
  const char16_t suffix[] = u".FIN";
  for (int i = 0; i < 5; ++i) out[13 + i] = suffix[i];
}

std::u16string FormatName(std::uint64_t number) {
  char16_t text[kFileIdNameLength + 1];
  FormatNameInto(number, text);
  return std::u16string(text, kFileIdNameLength);
}

// The 12 hex digits of a name of the FILEID form; false for any other name.
bool ParseName(const char16_t* name, std::uint64_t* number) {
  if (name == nullptr) return false;
  // The scan stops one past the wanted length, so a long name is not read to its end. The leading
  // F must be a capital, while digits and suffix are taken in either case.
  std::size_t length = 0;
  while (length <= kFileIdNameLength && name[length] != 0) ++length;
  if (length != kFileIdNameLength || name[0] != u'F') return false;
  std::uint64_t value = 0;
  for (int i = 1; i <= 12; ++i) {
    const char16_t c = name[i];
    int digit;
    if (c >= u'0' && c <= u'9') {
      digit = c - u'0';
    } else if (c >= u'A' && c <= u'F') {
      digit = c - u'A' + 10;
    } else if (c >= u'a' && c <= u'f') {
      digit = c - u'a' + 10;
    } else {
      return false;
    }
    value = value << 4 | static_cast<unsigned>(digit);
  }
  const char16_t* suffix = name + 13;
  const char16_t expected[] = u".FIN";
  for (int i = 0; i < 4; ++i) {
    char16_t c = suffix[i];
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    if (c != expected[i]) return false;
  }
  *number = value;
  return true;
}

}  // namespace

// Spreads neighbouring FILEIDs over the whole name range. k is the highest set bit of the ordinal;
// the bits below it, doubled plus one, are shifted up within 48 bits. Ordinals 1, 2 and 3 give
// 800000000000, 400000000000 and C00000000000; 5 gives k = 2 and 3 << 45, stored as
// F600000000000.FIN. The lowest set bit of the result tells k, so no two ordinals share a name.
// The buffer needs kFileIdNameLength + 1 places.
char16_t* ObjStore_StreamNameInto(FileId id, char16_t* out) {
  const std::uint64_t m = FileId_Ordinal(id);
  // Ordinal 0 has no highest set bit, and __builtin_clzll is undefined for 0, so it gets an empty
  // name.
  if (m == 0) {
    out[0] = 0;
    return out;
  }
  const int k = 63 - __builtin_clzll(m);
  const std::uint64_t r = (2 * (m - (std::uint64_t{1} << k)) + 1) << (47 - k);
  FormatNameInto(r, out);
  return out;
}

std::u16string ObjStore_StreamName(FileId id) {
  char16_t name[kFileIdNameLength + 1];
  return ObjStore_StreamNameInto(id, name);
}

// Shows the plain ordinal, not the stored name: ordinal 5 is F000000000005.FIN in messages and
// F600000000000.FIN in the file.
std::string FileId_DisplayName(FileId id) {
  const std::u16string name = FormatName(FileId_Ordinal(id));
  return std::string(name.begin(), name.end());
}

bool FileId_FromStreamName(const char16_t* name, FileId* id) {
  std::uint64_t r = 0;
  if (!ParseName(name, &r) || r == 0) return false;
  // Undoes ObjStore_StreamNameInto: for 600000000000 the lowest set bit is 45, so k = 2, and 4
  // plus the number shifted right by 46, which is 1, gives 5.
  const int t = __builtin_ctzll(r);
  const int k = 47 - t;
  *id = FileId_FromOrdinal((std::uint64_t{1} << k) + (r >> (t + 1)));
  return true;
}

bool FileId_FromDisplayName(const char16_t* name, FileId* id) {
  std::uint64_t m = 0;
  if (!ParseName(name, &m) || m == 0) return false;
  *id = FileId_FromOrdinal(m);
  return true;
}

// Returns a finished list with copied names, so callers can rename elements while going through it
// without an enumerator being open. A null storage means the root, and an answer other than S_OK
// ends the list.
std::vector<StorageElement> ObjStore_ListElements(FamilyFile* file, IStorage* storage) {
  if (storage == nullptr) storage = Root(file);
  StgRef<IEnumSTATSTG> items;
  DB_StorageRetry(file, [&] { return storage->EnumElements(0, nullptr, 0, items.out()); });
  std::vector<StorageElement> out;
  for (;;) {
    STATSTG stat{};
    ULONG fetched = 0;
    if (items->Next(1, &stat, &fetched) != S_OK || fetched != 1) break;
    out.push_back({stat.pwcsName ? std::u16string(stat.pwcsName) : std::u16string(), stat.type});
    CoTaskMemFree(stat.pwcsName);
  }
  return out;
}

FileId ObjStore_Counter(FamilyFile* file) { return GetId(file, kGdObjectId.offset); }
FileId ObjStore_Limit(FamilyFile* file) { return GetId(file, kGdObjectLimit.offset); }
FileId ObjStore_SavedCounter(FamilyFile* file) { return GetId(file, kGdObjectIdSaved.offset); }

// ---- FILEID lists ---------------------------------------------------------------------------

void FidList_Push(FamilyFile* file, std::uint32_t list, FileId id) {
  // The list is a stack of blocks in which the head alone may be partly full. A push fills the
  // head; once that holds 6 entries, a new block becomes the head and points at the old one.
  const std::uint32_t head = Le_Get32(Header(file), list);
  if (head != 0) {
    unsigned char* block = ListBlock(file, head, 1);
    const std::uint8_t count = Le_Get8(block, kFidListCount);
    if (count < kFidListCapacity) {
      FileId_Store(block + kFidListEntries + kFileIdBytes * count, id);
      Le_Put8(block, kFidListCount, static_cast<std::uint8_t>(count + 1));
      return;
    }
  }
  const std::uint32_t n = Block_Alloc(file, FILEID_FIDFREE, 0, kFidListKind);
  unsigned char* block = Block_Get(file, n, 1);
  Le_Put32(block, kFidListNext, head);
  FileId_Store(block + kFidListEntries, id);
  Le_Put8(block, kFidListCount, 1);
  Le_Put32(Header(file), list, n);
  TouchHeader(file);
}

FileId FidList_Pop(FamilyFile* file, std::uint32_t list) {
  const std::uint32_t head = Le_Get32(Header(file), list);
  if (head == 0) return 0;
  unsigned char* block = ListBlock(file, head, 1);
  const std::uint8_t count = Le_Get8(block, kFidListCount);
  const FileId id = FileId_Load(block + kFidListEntries + kFileIdBytes * (count - 1));
  if (count > 1) {
    Le_Put8(block, kFidListCount, static_cast<std::uint8_t>(count - 1));
  } else {
    // The next number is read before Block_Free gives the block away. The header then moves past
    // the emptied block, since ListBlock would reject one with a count of 0.
    const std::uint32_t next = Le_Get32(block, kFidListNext);
    Block_Free(file, head);
    Le_Put32(Header(file), list, next);
    TouchHeader(file);
  }
  return id;
}

// Counts in the order in which FidList_Pop would hand the entries out. With 2 entries in the head
// and 6 in the next block, i = 3 becomes 1 there and reads slot 6 - 1 - 1 = 4. Past the end the
// answer is 0.
FileId FidList_Entry(FamilyFile* file, std::uint32_t list, std::uint32_t i) {
  std::uint32_t n = Le_Get32(Header(file), list);
  // A list longer than the blocks there are runs in a circle.
  for (std::uint32_t walked = 0; n != 0; ++walked) {
    if (walked > Block_GetCount(file)) DB_BadRecord(file, n, 1);
    const unsigned char* block = ListBlock(file, n, 0);
    const std::uint8_t count = Le_Get8(block, kFidListCount);
    if (i < count) return FileId_Load(block + kFidListEntries + kFileIdBytes * (count - 1 - i));
    i -= count;
    n = Le_Get32(block, kFidListNext);
  }
  return 0;
}

std::uint32_t FidList_Count(FamilyFile* file, std::uint32_t list) {
  std::uint32_t total = 0;
  std::uint32_t n = Le_Get32(Header(file), list);
  for (std::uint32_t walked = 0; n != 0; ++walked) {
    if (walked > Block_GetCount(file)) DB_BadRecord(file, n, 1);
    const unsigned char* block = ListBlock(file, n, 0);
    total += Le_Get8(block, kFidListCount);
    n = Le_Get32(block, kFidListNext);
  }
  return total;
}

// ---- Reserved names and chunks --------------------------------------------------------------

void ObjStore_CreateChunks(FamilyFile* file) {
  int n = IniOption("ChunksNum", 5);
  if (n < 0) n = 0;
  // The header field holds 16 bits, so a larger setting is cut to fit.
  if (n > 0xFFFF) n = 0xFFFF;
  Le_Put16(Header(file), kGdObjectChunkCount.offset, static_cast<std::uint16_t>(n));
  TouchHeader(file);
  for (int i = 0; i < n; ++i) {
    const std::u16string name = ChunkName(i);
    StgRef<IStream> stream;
    // STGM_CREATE replaces a chunk left under this name; the new streams are empty until
    // ResizeChunks gives them their size.
    DB_StorageRetry(file, [&] {
      return Root(file)->CreateStream(name.c_str(), kReadWrite | STGM_CREATE, 0, 0, stream.out());
    });
  }
}

// Makes an empty stream for the names in the range, both ends included; a stream that is already
// there and empty will do. reset decides what a name in use means: without it kErrObjNameTaken is
// raised, with it a stream is emptied and the answer is 0, which ends the range there. The calls
// with reset pass a single FILEID.
int ObjStore_CreateRange(FamilyFile* file, FileId from, FileId to, int reset) {
  if (from == 0 || !FileId_NotAfter(from, to)) return 1;
  const std::uint64_t total = FileId_Distance(from, to);
  std::unique_ptr<ProgressLevel> progress;
  if (total > 0) progress = std::make_unique<ProgressLevel>(0, 100, kLabelCreateNames);
  std::uint64_t step = 0;
  for (FileId id = from;; id = FileId_Next(id)) {
    const std::u16string name = ObjStore_StreamName(id);
    bool exists = false;
    for (;;) {
      StgRef<IStream> stream;
      const HRESULT hr = Root(file)->CreateStream(name.c_str(), kReadWrite, 0, 0, stream.out());
      // A full disk leaves this name unmade and the loop goes on; ObjStore_NextFileId later skips
      // a FILEID within the limit that has no stream.
      if (SUCCEEDED(hr) || hr == STG_E_MEDIUMFULL) break;
      if (hr == STG_E_FILEALREADYEXISTS || hr == STG_E_ACCESSDENIED) {
        exists = true;
        break;
      }
      DB_ReportStorageError(file, hr, 1);
    }
    if (exists) {
      StgRef<IStream> stream;
      const HRESULT hr = Root(file)->OpenStream(name.c_str(), nullptr, kReadWrite, 0, stream.out());
      if (FAILED(hr)) {
        if (reset) return 0;
        Error(kErrObjNameTaken, 0);
      }
      if (StreamSize(file, stream.get()) != 0) {
        if (!reset) Error(kErrObjNameTaken, 0);
        SetStreamSize(file, stream.get(), 0);
        return 0;
      }
    }
    // A range of one name leaves here before the division below, so a total of 0 does no harm.
    if (id == to) break;
    WaitBox(static_cast<std::uint32_t>(++step * 1000 / total), 1000, 0);
  }
  return 1;
}

namespace {

// Fills every chunk stream to its full size again.
void ResizeChunks(FamilyFile* file) {
  // A chunk that ObjStore_TakeChunk emptied gets its size back here; one that is still full keeps
  // it while the setting stays the same.
  int per_chunk = IniOption("ChunkSize", 400);
  if (per_chunk < 0) per_chunk = 0;
  const std::uint64_t size = std::uint64_t(per_chunk) * kBytesPerReservedId;
  const int count = Le_Get16(Header(file), kGdObjectChunkCount.offset);
  for (int i = 0; i < count; ++i) {
    StgRef<IStream> chunk = OpenOrCreateStream(file, ChunkName(i));
    SetStreamSize(file, chunk.get(), size);
  }
}

// Raises the limit by count FILEIDs and pre-creates their names.
void PreallocateNames(FamilyFile* file, std::uint64_t count) {
  if (count == 0) return;
  const FileId old_limit = ObjStore_Limit(file);
  const FileId from = FileId_Next(old_limit);
  if (from == 0) return;  // the last FILEID is reserved already
  // From a limit of 400 and a count of 400, the names 401 to 800 are made. Near the last ordinal
  // AddIds shortens the range.
  const FileId limit = AddIds(old_limit, count);
  // The limit is raised before the names exist. If an error stops the creation, FILEIDs without a
  // stream lie within the limit and are skipped when their turn comes.
  PutId(file, kGdObjectLimit.offset, limit);
  TouchHeader(file);
  ObjStore_CreateRange(file, from, limit, 0);
}

}  // namespace

void ObjStore_Preallocate(FamilyFile* file) {
  const int per_step = IniOption("Preallocate", 400);
  PreallocateNames(file, per_step > 0 ? std::uint64_t(per_step) : 1);
  ResizeChunks(file);
}

// Trades a filled chunk for reserved names. A chunk that is empty or does not open is passed over,
// and false tells ObjStore_NextFileId to call ObjStore_Preallocate, which fills the chunks again.
bool ObjStore_TakeChunk(FamilyFile* file) {
  const int count = Le_Get16(Header(file), kGdObjectChunkCount.offset);
  for (int i = 0; i < count; ++i) {
    const std::u16string name = ChunkName(i);
    StgRef<IStream> chunk;
    if (FAILED(Root(file)->OpenStream(name.c_str(), nullptr, kReadWrite, 0, chunk.out()))) continue;
    const std::uint64_t size = StreamSize(file, chunk.get());
    if (size == 0) continue;
    // The chunk gives up its bytes before the names are created, so they can use the room it held.
    // Its size of 0 then marks it as spent.
    SetStreamSize(file, chunk.get(), 0);
    chunk.Reset();
    PreallocateNames(file, size / kBytesPerReservedId);
    return true;
  }
  return false;
}

// With the counter at ordinal 50 the limit becomes 49, so nothing is reserved yet and the next
// preallocation starts at 50. A limit already set is left alone.
void ObjStore_InitLimit(FamilyFile* file) {
  const FileId counter = ObjStore_Counter(file);
  if (ObjStore_Limit(file) != 0 || counter == 0) return;
  PutId(file, kGdObjectLimit.offset, FileId_FromOrdinal(FileId_Ordinal(counter) - 1));
  TouchHeader(file);
}

// ---- Handing out and deleting ---------------------------------------------------------------

FileId ObjStore_NextFileId(FamilyFile* file, int mode) {
  unsigned char* g = Header(file);
  // Tries candidates until one names an empty stream, or nothing at all beyond the limit. Notes
  // draw on the reuse list first; storages and their extras take the counter, since the extra
  // FILEIDs have to follow the object's own.
  for (;;) {
    FileId candidate = 0;
    if (mode == kFileIdForNote) {
      candidate = FidList_Pop(file, kFidReuseList);
      if (candidate != 0) {
        // Counts the pops, including a candidate turned down below, so that ObjStore_OnCommit
        // knows how many entries to clear after an undo.
        Le_Put32(g, kGdObjectReused.offset, Le_Get32(g, kGdObjectReused.offset) + 1);
        TouchHeader(file);
      }
    }
    if (candidate == 0) {
      candidate = ObjStore_Counter(file);
      const FileId next = FileId_Next(candidate);
      // The counter must have a successor to move to, so the last FILEID is not handed out.
      if (next == 0) Error(kErrObjNoFileId, 0);
      PutId(file, kGdObjectId.offset, next);
      TouchHeader(file);
      if (candidate == 0) continue;
      // A storage needs room for extra FILEIDs behind it: with the limit at 400, candidate 398 is
      // tested as 401, and more names are reserved first.
      const FileId test = mode == kFileIdForStorage ? AddIds(candidate, 3) : candidate;
      if (!FileId_NotAfter(test, ObjStore_Limit(file)) && !ObjStore_TakeChunk(file)) {
        ObjStore_Preallocate(file);
      }
    }
    const std::u16string name = ObjStore_StreamName(candidate);
    {
      StgRef<IStorage> storage;
      if (SUCCEEDED(Root(file)->OpenStorage(name.c_str(), nullptr, kReadWrite, nullptr, 0,
                                            storage.out()))) {
        continue;  // an object holds the name
      }
    }
    StgRef<IStream> stream;
    const HRESULT hr = Root(file)->OpenStream(name.c_str(), nullptr, kReadWrite, 0, stream.out());
    if (SUCCEEDED(hr)) {
      if (StreamSize(file, stream.get()) != 0) continue;
    } else if (hr != STG_E_FILENOTFOUND || FileId_NotAfter(candidate, ObjStore_Limit(file))) {
      // Past the limit a missing name is fine, because no stream was made there. Within the limit
      // it means that the name could not be created, so the FILEID is passed over.
      continue;
    }
    stream.Reset();
    // A note keeps the empty stream to write into. A storage needs the name free, so the stream is
    // destroyed, after the Reset above has let go of it.
    if (mode != kFileIdForNote && SUCCEEDED(hr)) Stream_Destroy(file, name.c_str(), 0);
    return candidate;
  }
}

// The object itself stays in the file until the commit empties the pending list, so an undo before
// that still finds it. FILEID 0 is ignored.
void ObjStore_Delete(FamilyFile* file, FileId id) {
  if (id == 0) return;
  Notify(file, id);
  FidList_Push(file, kFidPendingList, id);
}

// Turns an object back into an empty stream under its name and answers how many FILEIDs, counted
// from id on, are free. A note answers 1; a storage with three side streams answers 4 if the three
// following names could be made.
std::uint32_t ObjStore_DestroyObject(FamilyFile* file, FileId id) {
  Notify(file, id);
  const std::u16string name = ObjStore_StreamName(id);
  StgRef<IStorage> storage;
  if (FAILED(
          Root(file)->OpenStorage(name.c_str(), nullptr, kReadWrite, nullptr, 0, storage.out()))) {
    StgRef<IStream> stream;
    const HRESULT hr = Root(file)->OpenStream(name.c_str(), nullptr, kReadWrite, 0, stream.out());
    if (hr == STG_E_FILENOTFOUND || hr == STG_E_ACCESSDENIED) {
      ObjStore_CreateRange(file, id, id, 1);
    } else if (FAILED(hr)) {
      DB_ReportStorageError(file, hr, 0);
    } else {
      SetStreamSize(file, stream.get(), 0);
    }
    return 1;
  }
  // The object's extra FILEIDs follow its own, one for each of its data streams.
  const std::uint32_t extras = CountSideStreams(file, storage.get());
  storage.Reset();
  std::uint32_t freed = 1;
  FileId next = id;
  for (std::uint32_t i = 0; i < extras; ++i) {
    next = FileId_Next(next);
    // Once five are freed, or beyond the limit, the rest are counted without making their streams:
    // six side streams within the limit answer 7, with streams made for the first four.
    if (freed >= kMaxExtraIds || !FileId_NotAfter(next, ObjStore_Limit(file))) {
      ++freed;
      continue;
    }
    if (ObjStore_CreateRange(file, next, next, 1) != 1) break;
    ++freed;
  }
  Storage_DestroyElement(file, Root(file), name.c_str());
  ObjStore_CreateRange(file, id, id, 1);
  return freed;
}

namespace {

// Holds the file in maintenance mode while the commit's pre-writer changes blocks.
class MaintenanceMode {
 public:
  // TouchHeader marks a file as changed in the clean mode alone, so it does nothing while this
  // mode is set. The destructor puts back the mode the file had.
  explicit MaintenanceMode(FamilyFile* file) : rt_(Runtime(file)), mode_(rt_->mode) {
    rt_->mode = kModeMaintenance;
  }
  ~MaintenanceMode() { rt_->mode = mode_; }
  MaintenanceMode(const MaintenanceMode&) = delete;
  MaintenanceMode& operator=(const MaintenanceMode&) = delete;

 private:
  FamilyFileRuntime* rt_;
  std::uint32_t mode_;
};

}  // namespace

void ObjStore_OnCommit(FamilyFile* file) {
  unsigned char* g = Header(file);
  const std::uint32_t mode = DB_GetMode(file);
  if (mode == kModeChanged || mode == kModeRedone) {
    {
      MaintenanceMode maintenance(file);
      // The FILEIDs of a destroyed object move from the pending list to the reuse list: id 100
      // with freed at 4 pushes 100 to 103.
      for (FileId id; (id = FidList_Pop(file, kFidPendingList)) != 0;) {
        const std::uint32_t freed = ObjStore_DestroyObject(file, id);
        FileId f = id;
        for (std::uint32_t i = 0; i < freed; ++i, f = FileId_Next(f)) {
          FidList_Push(file, kFidReuseList, f);
        }
      }
      Le_Put32(g, kGdObjectReused.offset, 0);
      // From here on the present counter is the point an undo goes back to, which is why it is
      // saved after the pending deletions are done.
      PutId(file, kGdObjectIdSaved.offset, ObjStore_Counter(file));
    }
  } else if (mode == kModeUndone) {
    const FileId saved = ObjStore_SavedCounter(file);
    const FileId counter = ObjStore_Counter(file);
    // With saved at 100 and the counter at 103, ordinals 100, 101 and 102 are emptied and the
    // counter returns to 100. The limit stays, so their empty streams remain as reserved names.
    for (FileId id = saved; id != 0 && !FileId_NotAfter(counter, id); id = FileId_Next(id)) {
      ObjStore_DestroyObject(file, id);
    }
    const std::uint32_t reused = Le_Get32(g, kGdObjectReused.offset);
    for (std::uint32_t i = 0; i < reused; ++i) {
      // FidList_Entry counts in pop order, so these are the entries next in line for notes. They
      // stay in the list and lose just their content.
      const FileId id = FidList_Entry(file, kFidReuseList, i);
      if (id == 0) break;
      ObjStore_DestroyObject(file, id);
    }
    PutId(file, kGdObjectId.offset, saved);
    Le_Put32(g, kGdObjectReused.offset, 0);
  }
  // The copies serve undo within one step; kept past the commit, they would bring back content
  // from before it.
  DeleteTemp(file);
}

// ---- Note copies for undo -------------------------------------------------------------------

void ObjStore_CopyToTemp(FamilyFile* file, FileId id) {
  if (id == 0) return;
  FamilyFileRuntime* rt = Runtime(file);
  ErrorFrame frame;
  // Errors raised inside land in code instead of leaving at once, so a full disk can be handled
  // apart from the others below.
  const ErrorCode code = frame.Run([&] {
    TouchHeader(file);
    const std::u16string name = ObjStore_StreamName(id);
    StgRef<IStream> stream;
    for (;;) {
      const HRESULT hr = Root(file)->OpenStream(name.c_str(), nullptr,
                                                STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.out());
      if (hr == STG_E_FILENOTFOUND) return;  // a new note: nothing to keep
      if (SUCCEEDED(hr)) break;
      DB_ReportStorageError(file, hr, 1);
    }
    if (rt->object_temp_path == nullptr)
      rt->object_temp_path = Runtime_CopyText(NewTempName().c_str());
    // This note was the last one copied, so its record is there already. A note copied earlier may
    // be appended again; ReadRecords then keeps its first record.
    if (FileId_Load(rt->object_temp_id) == id) return;
    FilePtr f = OpenTemp(rt->object_temp_path, "ab");
    FileId_Store(rt->object_temp_id, id);
    AppendRecord(file, f.get(), id, stream.get());
  });
  // A full disk drops the copy file, records of earlier notes included, and the caller sees a
  // cancel instead of the disk error. Other errors are passed on with their own code.
  if (code == kErrDbMediumFull) {
    DeleteTemp(file);
    ErrorClear();
    ErrorLongJmp(kErrCancelled);
  }
  if (code != 0) ErrorLongJmp(code);
}

// Swaps the notes with their copies: the present content goes to a new file and the kept content
// back into the stream. The new file then replaces the old one, so a second call brings back what
// the first replaced, which serves undo and redo alike.
void ObjStore_RestoreFromTemp(FamilyFile* file) {
  FamilyFileRuntime* rt = Runtime(file);
  if (rt->object_temp_path == nullptr) return;
  const std::string old_path = rt->object_temp_path;
  const std::string new_path = NewTempName();
  {
    FilePtr from = OpenTemp(old_path.c_str(), "rb");
    FilePtr present = OpenTemp(new_path.c_str(), "wb");
    for (const KeptCopy& k : ReadRecords(from.get())) {
      const std::u16string name = ObjStore_StreamName(k.id);
      StgRef<IStream> stream;
      for (;;) {
        const HRESULT hr =
            Root(file)->OpenStream(name.c_str(), nullptr, kReadWrite, 0, stream.out());
        if (SUCCEEDED(hr) || hr == STG_E_FILENOTFOUND) break;
        DB_ReportStorageError(file, hr, 1);
      }
      if (!stream) continue;
      // This has to come before WriteBack, which overwrites the content being saved here.
      AppendRecord(file, present.get(), k.id, stream.get());
      WriteBack(file, from.get(), k, stream.get());
    }
  }
  std::remove(old_path.c_str());
  Runtime_FreeText(&rt->object_temp_path);
  rt->object_temp_path = Runtime_CopyText(new_path.c_str());
  std::memset(rt->object_temp_id, 0, sizeof rt->object_temp_id);
}

void ObjStore_Close(FamilyFile* file) { DeleteTemp(file); }

// ---- Copies into another file ---------------------------------------------------------------

FileId ObjStore_CopyObject(FamilyFile* source, FileId id, FamilyFile* target, int is_storage) {
  if (id == 0) return 0;
  const std::u16string name = ObjStore_StreamName(id);
  if (is_storage) {
    StgRef<IStorage> from;
    DB_StorageRetry(source, [&] {
      return Root(source)->OpenStorage(name.c_str(), nullptr, StorageReadMode(source), nullptr, 0,
                                       from.out());
    });
    const std::uint32_t extras = CountSideStreams(source, from.get());
    // ObjStore_NextFileId leaves this name free for a storage. The extra FILEIDs are drawn
    // straight after it, as ObjStore_DestroyObject looks for them behind the object's own.
    const FileId copy = ObjStore_NextFileId(target, kFileIdForStorage);
    for (std::uint32_t i = 0; i < extras; ++i) ObjStore_NextFileId(target, kFileIdForExtra);
    const std::u16string copy_name = ObjStore_StreamName(copy);
    StgRef<IStorage> to;
    DB_StorageRetry(target, [&] {
      HRESULT hr =
          Root(target)->OpenStorage(copy_name.c_str(), nullptr, kReadWrite, nullptr, 0, to.out());
      if (hr == STG_E_FILENOTFOUND) {
        hr = Root(target)->CreateStorage(copy_name.c_str(), kReadWrite, 0, 0, to.out());
      }
      return hr;
    });
    DB_StorageRetry(target, [&] { return from->CopyTo(0, nullptr, nullptr, to.get()); });
    DB_StorageRetry(target, [&] { return to->Commit(STGC_DEFAULT); });
    return copy;
  }
  StgRef<IStream> from = OpenStream(source, name, StreamReadMode(source));
  const std::uint64_t size = StreamSize(source, from.get());
  const FileId copy = ObjStore_NextFileId(target, kFileIdForNote);
  StgRef<IStream> to = OpenOrCreateStream(target, ObjStore_StreamName(copy));
  for (;;) {
    ULARGE_INTEGER read = 0, written = 0;
    // Both positions go back to the start on a repeat, so a partial copy is overwritten rather
    // than continued.
    DB_StorageRetry(target, [&] { return from->Seek(0, STREAM_SEEK_SET, nullptr); });
    DB_StorageRetry(target, [&] { return to->Seek(0, STREAM_SEEK_SET, nullptr); });
    DB_StorageRetry(target, [&] { return from->CopyTo(to.get(), size, &read, &written); });
    if (read == size && written == size) break;
    DB_ReportStorageError(target, STG_E_WRITEFAULT, 1);
  }
  SetStreamSize(target, to.get(), size);
  return copy;
}

// ---- Upgrades of older files ----------------------------------------------------------------

void ObjStore_RenameSideStreams(FamilyFile* file) {
  for (const Element& e : ListElements(file, Root(file))) {
    FileId id;
    if (e.type != STGTY_STORAGE || !(FileId_FromDisplayName(e.name.c_str(), &id) ||
                                     FileId_FromStreamName(e.name.c_str(), &id))) {
      continue;
    }
    StgRef<IStorage> storage;
    if (FAILED(Root(file)->OpenStorage(e.name.c_str(), nullptr, kReadWrite, nullptr, 0,
                                       storage.out()))) {
      continue;
    }
    for (const char16_t* side : kSideStreams) {
      const std::u16string marked = std::u16string(1, kSideStreamMark) + side;
      storage->RenameElement(side, marked.c_str());  // failures leave the name as it was
    }
    storage->Commit(STGC_DEFAULT);
  }
}

// Renames elements that bear the plain ordinal to the stored form, then sets counter, limit and
// chunks afresh. In files up to version 22 the side streams get their mark first, as
// CountSideStreams recognises them by it.
void ObjStore_UpgradeNames(FamilyFile* file) {
  if (DB_GetVersion(file) <= 22) ObjStore_RenameSideStreams(file);
  ProgressLevel progress(0, 100, kLabelUpgradeNames);
  const FileId counter = ObjStore_Counter(file);
  FileId highest = 0;
  const std::vector<Element> elements = ListElements(file, Root(file));
  std::uint32_t step = 0;
  for (const Element& e : elements) {
    WaitBox(++step, static_cast<std::uint32_t>(elements.size()), 0);
    FileId id;
    if ((e.type != STGTY_STREAM && e.type != STGTY_STORAGE) ||
        !FileId_FromDisplayName(e.name.c_str(), &id) || FileId_NotAfter(counter, id)) {
      continue;
    }
    const std::u16string stored = ObjStore_StreamName(id);
    if (FAILED(Root(file)->RenameElement(e.name.c_str(), stored.c_str()))) continue;
    if (highest == 0 || FileId_NotAfter(highest, id)) highest = id;
  }
  unsigned char* g = Header(file);
  // With highest at 37 the limit becomes 37 and the counter 38, so at the default of 400 the
  // ObjStore_Preallocate call below makes the names 38 to 437.
  if (highest != 0) {
    PutId(file, kGdObjectLimit.offset, highest);
    PutId(file, kGdObjectId.offset, FileId_Next(highest));
  } else {
    // ObjStore_InitLimit acts on a limit of 0 alone, so the old value is cleared first; the limit
    // then becomes the ordinal before the counter.
    PutId(file, kGdObjectLimit.offset, 0);
    ObjStore_InitLimit(file);
  }
  Le_Put16(g, kGdObjectChunkCount.offset, 0);
  Le_Put32(g, kGdObjectReuseHead.offset, 0);
  TouchHeader(file);
  // The order matters: ObjStore_Preallocate fills as many chunks as the header count says, and
  // ObjStore_CreateChunks sets that count.
  ObjStore_CreateChunks(file);
  ObjStore_Preallocate(file);
}
