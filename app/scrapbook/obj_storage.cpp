/*
 * Keeps a cache of the sub-storages that hold embedded objects, keyed by family file and object
 * id, and wraps storage and stream calls so that failures go to the program's error handling.
 * Entries sit in one array and are chained by index into three lists: in use, idle and free. An
 * open takes an entry from the idle list or makes one, and the last close returns it to the idle
 * list, still open, for quick reuse. Each ObjStg_Open must be paired with an ObjStg_Close, and
 * streams should be closed before their storage.
 */
#include "app/scrapbook/obj_storage.h"

#include <string>
#include <utility>
#include <vector>

#include "app/store/family_file.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"

// The escape \3 is a single byte and ends at the letter after it; a digit from 0 to 7 there would
// be read as part of the escape. Changing a name hides that stream in existing files, and
// ObjStg_OpenStream would then create an empty one instead.
const char kObjDataStream[] = "\3OBJDATA.DB";
const char kObjSiteStream[] = "\3OBJSITE.DB";
const char kObjImageStream[] = "\3IMAGE.DB";
const char kObjThumbStream[] = "\3THUMBNAIL.DB";

namespace {

// Marks the end of a list and "not found", so no entry can have this index; TakeFree enforces it.
constexpr std::uint16_t kNone = 0xFFFF;

// The entry owns one reference to its storage, dropped by Release. While idle it keeps file, id
// and storage, with an open_count of 0.
struct ObjStgEntry {
  FamilyFile* file = nullptr;
  FileId id = 0;
  IStorage* storage = nullptr;
  std::uint16_t open_count = 0;
  std::uint16_t next = kNone;
  std::uint16_t index = 0;
  std::uint16_t stream_count = 0;
};

struct List {
  std::uint16_t head = kNone;
  std::uint16_t count = 0;
};

// Lists hold indexes, not pointers, because growing the vector moves its entries. Between calls
// every entry is in exactly one list.
struct Cache {
  std::vector<ObjStgEntry> entries;
  List free, in_use, idle;
  int idle_limit = 2048;
  bool direct = true;
};

Cache& TheCache() {
  static Cache cache;
  return cache;
}

void Push(List& list, std::uint16_t i) {
  Cache& c = TheCache();
  c.entries[i].next = list.head;
  list.head = i;
  ++list.count;
}

// Walks by the address of each link, so removing the head needs no special case. When i is not in
// the list, nothing changes, the count included.
void Unlink(List& list, std::uint16_t i) {
  Cache& c = TheCache();
  std::uint16_t* link = &list.head;
  while (*link != kNone && *link != i) link = &c.entries[*link].next;
  if (*link == i) {
    *link = c.entries[i].next;
    c.entries[i].next = kNone;
    --list.count;
  }
}

std::uint16_t Find(const List& list, FamilyFile* file, FileId id) {
  Cache& c = TheCache();
  for (std::uint16_t i = list.head; i != kNone; i = c.entries[i].next)
    if (c.entries[i].file == file && c.entries[i].id == id) return i;
  return kNone;
}

// The interface checks of the layer: a missing interface raises 618 instead of being called.
template <typename T>
void Check(T* p) {
  if (p == nullptr) Error(kErrObjInterface, 0);
}

// The cast through unsigned char stops sign extension: where char is signed, byte 0xE9 would
// otherwise become 0xFFE9 instead of 0x00E9.
std::u16string Wide(const char* name) {
  std::u16string out;
  for (const char* p = name; *p != '\0'; ++p)
    out += static_cast<char16_t>(static_cast<unsigned char>(*p));
  return out;
}

// Leaves the list links alone: the caller unlinks the entry and pushes it onto the free list.
void Release(ObjStgEntry& e) {
  if (e.storage != nullptr) std::exchange(e.storage, nullptr)->Release();
  e.file = nullptr;
  e.id = 0;
  e.open_count = 0;
  e.stream_count = 0;
}

// The returned entry is in no list until the caller pushes it. It may grow the array, so
// references to entries taken before the call are no longer valid.
std::uint16_t TakeFree() {
  Cache& c = TheCache();
  if (c.free.head == kNone) {
    const auto i = static_cast<std::uint16_t>(c.entries.size());
    if (i == kNone) Error(kErrHeapExhausted, 1);
    c.entries.emplace_back();
    c.entries[i].index = i;
    return i;
  }
  const std::uint16_t i = c.free.head;
  Unlink(c.free, i);
  return i;
}

void FreeArrayWhenEmpty() {
  Cache& c = TheCache();
  // Indexes die with the array, so this is done only when the free list alone still has entries.
  // The limit and the mode carry over.
  if (c.in_use.count == 0 && c.idle.count == 0) c = Cache{{}, {}, {}, {}, c.idle_limit, c.direct};
}

}  // namespace

// Belongs before the first open: the mode is read at open and again at close, and a change in
// between would treat a storage by the wrong rules.
void ObjStg_InitCache() {
  Cache& c = TheCache();
  c.idle_limit = Ini_GetInt("Options", "ObjStgCacheSize", 2048);
  c.direct = Ini_GetBool("Options", "StgDirect", 1) != 0;
}

void ObjStg_FreeCache() {
  Cache& c = TheCache();
  // Storages in use are released too, without a commit, so pointers handed out earlier must not be
  // used afterwards.
  for (ObjStgEntry& e : c.entries) Release(e);
  c = Cache{{}, {}, {}, {}, c.idle_limit, c.direct};
}

void ObjStg_SetCacheSize(int size) { TheCache().idle_limit = size; }

IStorage* ObjStg_Open(FamilyFile* file, FileId id) {
  Cache& c = TheCache();
  // The storage is opened for exclusive use, so a second open of the same object must share the
  // pointer already held. An idle entry goes from open_count 0 to 1 here.
  std::uint16_t i = Find(c.in_use, file, id);
  if (i == kNone) {
    i = Find(c.idle, file, id);
    if (i != kNone) {
      Unlink(c.idle, i);
      Push(c.in_use, i);
    }
  }
  if (i != kNone) {
    ++c.entries[i].open_count;
    return c.entries[i].storage;
  }
  const std::u16string name = ObjStore_StreamName(id);
  const DWORD transacted = c.direct ? 0 : STGM_TRANSACTED;
  IStorage* storage = nullptr;
  for (;;) {
    IStorage* root = DB_GetRootStorage(file);
    Check(root);
    const DWORD mode =
        STGM_SHARE_EXCLUSIVE | (DB_IsReadOnly(file) ? STGM_READ : STGM_READWRITE) | transacted;
    HRESULT hr = root->OpenStorage(name.c_str(), nullptr, mode, nullptr, 0, &storage);
    // An object without a storage gets an empty one.
    if (hr == STG_E_FILENOTFOUND)
      hr = root->CreateStorage(name.c_str(), STGM_READWRITE | STGM_SHARE_EXCLUSIVE | transacted, 0,
                               0, &storage);
    if (SUCCEEDED(hr)) break;
    storage = nullptr;
    // If the report returns, the loop tries again, starting from a freshly fetched root.
    DB_ReportStorageError(file, hr, 1);
  }
  // An error from here on must not leave the storage open behind it.
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    Check(storage);
    i = TakeFree();
  });
  if (code != 0) {
    if (storage != nullptr) storage->Release();
    ErrorLongJmp(code);
  }
  ObjStgEntry& e = c.entries[i];
  e.file = file;
  e.id = id;
  e.storage = storage;
  e.open_count = 1;
  e.stream_count = 0;
  Push(c.in_use, i);
  return storage;
}

void ObjStg_Close(FamilyFile* file, FileId id, IStorage* storage) {
  Check(storage);
  Cache& c = TheCache();
  const std::uint16_t i = Find(c.in_use, file, id);
  // A close that matches no open entry, or brings a different storage pointer, is ignored.
  if (i == kNone || c.entries[i].open_count == 0 || c.entries[i].storage != storage) return;
  // In transacted mode every close commits, not just the last one.
  if (!c.direct) {
    ErrorFrame frame;
    const ErrorCode code = frame.Run([&] {
      for (HRESULT hr; FAILED(hr = storage->Commit(STGC_DEFAULT));)
        DB_ReportStorageError(file, hr, 1);
    });
    if (code != 0) {
      // After a failed commit the changes are dropped and the error is passed on; the entry stays
      // in use with its count unchanged.
      storage->Revert();
      ErrorLongJmp(code);
    }
  }
  ObjStgEntry& e = c.entries[i];
  if (--e.open_count > 0) return;
  e.stream_count = 0;
  Unlink(c.in_use, i);
  // A full idle list gives up its longest idle entry (its last).
  if (c.idle.count > 0 && c.idle.count >= c.idle_limit) {
    // Push adds at the head, so the tail has been idle longest. With a limit of 2 and idle B, A (B
    // at the head), closing C releases A and leaves C, B.
    std::uint16_t last = c.idle.head;
    while (c.entries[last].next != kNone) last = c.entries[last].next;
    Unlink(c.idle, last);
    Release(c.entries[last]);
    Push(c.free, last);
  }
  if (c.idle_limit <= 0) {
    // No room at all for idle storages: this one closes now.
    Release(e);
    Push(c.free, i);
    return;
  }
  Push(c.idle, i);
}

IStream* ObjStg_OpenStream(FamilyFile* file, FileId id, IStorage* storage, const char* name) {
  Check(storage);
  const std::u16string wide = Wide(name);
  const DWORD mode = STGM_SHARE_EXCLUSIVE | (DB_IsReadOnly(file) ? STGM_READ : STGM_READWRITE);
  IStream* stream = nullptr;
  bool asked = false;
  for (;;) {
    HRESULT hr = storage->OpenStream(wide.c_str(), nullptr, mode, 0, &stream);
    if (hr == STG_E_FILENOTFOUND) {
      // A copied sub-storage later needs an identifier of its own for the new stream: one is
      // taken here, once, as the file's allocator expects.
      if (!asked) {
        asked = true;
        ObjStore_NextFileId(file, kFileIdForExtra);
      }
      hr =
          storage->CreateStream(wide.c_str(), STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream);
    }
    if (SUCCEEDED(hr)) break;
    stream = nullptr;
    DB_ReportStorageError(file, hr, 1);
  }
  Check(stream);
  Cache& c = TheCache();
  const std::uint16_t i = Find(c.in_use, file, id);
  // Only streams of the cached storage itself are counted; a stream opened in some other storage
  // under the same id is not.
  if (i != kNone && c.entries[i].storage == storage) ++c.entries[i].stream_count;
  return stream;
}

void ObjStg_CloseStream(FamilyFile* file, FileId id, IStorage* storage, const char*,
                        IStream* stream) {
  Check(storage);
  Check(stream);
  Cache& c = TheCache();
  const std::uint16_t i = Find(c.in_use, file, id);
  if (i != kNone && c.entries[i].storage == storage && c.entries[i].stream_count > 0)
    --c.entries[i].stream_count;
  if (!c.direct) stream->Commit(STGC_DEFAULT);
  stream->Release();
}

void ObjStg_Forget(FamilyFile* file, FileId id) {
  Cache& c = TheCache();
  // Looks only among idle entries, so an object still in use is left untouched.
  const std::uint16_t i = Find(c.idle, file, id);
  if (i == kNone) return;
  Unlink(c.idle, i);
  Release(c.entries[i]);
  Push(c.free, i);
  FreeArrayWhenEmpty();
}

void ObjStg_CloseFile(FamilyFile* file) {
  Cache& c = TheCache();
  for (List* list : {&c.in_use, &c.idle}) {
    for (std::uint16_t i = list->head; i != kNone;) {
      // Saved first, because Unlink and Push both overwrite the entry's link.
      const std::uint16_t next = c.entries[i].next;
      if (c.entries[i].file == file) {
        // Uncommitted changes of storages still in use are discarded, not saved.
        if (list == &c.in_use && !c.direct && c.entries[i].storage != nullptr)
          c.entries[i].storage->Revert();
        Unlink(*list, i);
        Release(c.entries[i]);
        Push(c.free, i);
      }
      i = next;
    }
  }
  FreeArrayWhenEmpty();
}

int ObjStream_Read(IStream* stream, void* buffer, ULONG count, ULONG* read) {
  Check(stream);
  // A short read counts as success; callers that need the full count must check read.
  ULONG got = 0;
  while (FAILED(stream->Read(buffer, count, &got))) Error(kErrObjStreamRead, 1);
  if (read != nullptr) *read = got;
  return 1;
}

int ObjStream_Seek(IStream* stream, std::int64_t offset, DWORD origin, std::uint64_t* position) {
  Check(stream);
  ULARGE_INTEGER at = 0;
  while (FAILED(stream->Seek(offset, origin, &at))) Error(kErrObjStreamSeek, 1);
  if (position != nullptr) *position = at;
  return 1;
}

int ObjStream_Write(IStream* stream, const void* buffer, ULONG count, ULONG* written) {
  Check(stream);
  std::uint64_t start = 0;
  // Remembers the position for a retry. If a write of 100 bytes at 40 stores only 60, the stream
  // goes back to 40 and all 100 are written again.
  ObjStream_Seek(stream, 0, STREAM_SEEK_CUR, &start);
  ULONG put = 0;
  for (;;) {
    const HRESULT hr = stream->Write(buffer, count, &put);
    if (SUCCEEDED(hr) && put == count) break;
    // A retried write starts where the failed one did.
    stream->Seek(static_cast<LARGE_INTEGER>(start), STREAM_SEEK_SET, nullptr);
    Error(kErrObjStreamWrite, 1);
  }
  if (written != nullptr) *written = put;
  return 1;
}

int ObjStream_SetSize(IStream* stream, std::uint64_t size) {
  Check(stream);
  while (FAILED(stream->SetSize(size))) Error(kErrObjStreamSize, 1);
  return 1;
}

void ObjStg_CopyTo(IStorage* source, IStorage* target) {
  Check(source);
  Check(target);
  while (FAILED(source->CopyTo(0, nullptr, nullptr, target))) Error(kErrObjStorageCopy, 1);
}

IEnumSTATSTG* ObjStg_EnumElements(IStorage* storage) {
  Check(storage);
  IEnumSTATSTG* e = nullptr;
  for (;;) {
    const HRESULT hr = storage->EnumElements(0, nullptr, 0, &e);
    if (SUCCEEDED(hr)) break;
    if (hr == STG_E_INSUFFICIENTMEMORY || hr == E_OUTOFMEMORY)
      Error(kErrObjEnumMemory, 1);
    else
      Error(kErrObjEnum, 0);
  }
  Check(e);
  return e;
}

int ObjEnum_Next(IEnumSTATSTG* enumerator, STATSTG* element) {
  Check(enumerator);
  for (;;) {
    const HRESULT hr = enumerator->Next(1, element, nullptr);
    if (hr == S_OK) return 1;
    // S_FALSE means the end of the list, not an error, so 0 tells the caller to stop.
    if (hr == S_FALSE) return 0;
    if (hr == E_OUTOFMEMORY)
      Error(kErrObjEnumMemory, 1);
    else
      Error(kErrObjEnumNext, 0);
  }
}

ObjStgCounts ObjStg_Counts() {
  const Cache& c = TheCache();
  return {static_cast<std::uint16_t>(c.entries.size()), c.in_use.count, c.idle.count, c.free.count};
}

// Returns 0 for an idle storage and -1 for one that is not cached.
int ObjStg_OpenCount(FamilyFile* file, FileId id) {
  const Cache& c = TheCache();
  for (const List* list : {&c.in_use, &c.idle}) {
    const std::uint16_t i = Find(*list, file, id);
    if (i != kNone) return c.entries[i].open_count;
  }
  return -1;
}
