// Structured storage: a compound file of storages and streams, in the shape the program's
// store calls it (storage, stream, element enumerator and byte-array objects with reference
// counts, result codes and stat records with 16-bit names). Every declaration is our own.
//
// A storage opened for writing is one transaction from commit to commit: writes are visible
// through the open objects at once, and the root storage's Commit moves the file on disk
// atomically to the new state. A crash, or a Release without Commit, leaves the file as it
// was at its last commit.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/types.h"

using HRESULT = std::int32_t;
using LARGE_INTEGER = std::int64_t;
using ULARGE_INTEGER = std::uint64_t;
using OLECHAR = char16_t;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using SNB = OLECHAR**;

constexpr HRESULT MakeResult(std::uint32_t v) { return static_cast<HRESULT>(v); }
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = MakeResult(0x80004001);
constexpr HRESULT E_NOINTERFACE = MakeResult(0x80004002);
constexpr HRESULT E_FAIL = MakeResult(0x80004005);
constexpr HRESULT E_OUTOFMEMORY = MakeResult(0x8007000E);
constexpr HRESULT E_INVALIDARG = MakeResult(0x80070057);
constexpr HRESULT STG_E_INVALIDFUNCTION = MakeResult(0x80030001);
constexpr HRESULT STG_E_FILENOTFOUND = MakeResult(0x80030002);
constexpr HRESULT STG_E_PATHNOTFOUND = MakeResult(0x80030003);
constexpr HRESULT STG_E_TOOMANYOPENFILES = MakeResult(0x80030004);
constexpr HRESULT STG_E_ACCESSDENIED = MakeResult(0x80030005);
constexpr HRESULT STG_E_INVALIDHANDLE = MakeResult(0x80030006);
constexpr HRESULT STG_E_INSUFFICIENTMEMORY = MakeResult(0x80030008);
constexpr HRESULT STG_E_INVALIDPOINTER = MakeResult(0x80030009);
constexpr HRESULT STG_E_NOMOREFILES = MakeResult(0x80030012);
constexpr HRESULT STG_E_DISKISWRITEPROTECTED = MakeResult(0x80030013);
constexpr HRESULT STG_E_SEEKERROR = MakeResult(0x80030019);
constexpr HRESULT STG_E_WRITEFAULT = MakeResult(0x8003001D);
constexpr HRESULT STG_E_READFAULT = MakeResult(0x8003001E);
constexpr HRESULT STG_E_SHAREVIOLATION = MakeResult(0x80030020);
constexpr HRESULT STG_E_LOCKVIOLATION = MakeResult(0x80030021);
constexpr HRESULT STG_E_FILEALREADYEXISTS = MakeResult(0x80030050);
constexpr HRESULT STG_E_INVALIDPARAMETER = MakeResult(0x80030057);
constexpr HRESULT STG_E_MEDIUMFULL = MakeResult(0x80030070);
constexpr HRESULT STG_E_ABNORMALAPIEXIT = MakeResult(0x800300FA);
constexpr HRESULT STG_E_INVALIDHEADER = MakeResult(0x800300FB);
constexpr HRESULT STG_E_INVALIDNAME = MakeResult(0x800300FC);
constexpr HRESULT STG_E_UNKNOWN = MakeResult(0x800300FD);
constexpr HRESULT STG_E_UNIMPLEMENTEDFUNCTION = MakeResult(0x800300FE);
constexpr HRESULT STG_E_INVALIDFLAG = MakeResult(0x800300FF);
constexpr HRESULT STG_E_INUSE = MakeResult(0x80030100);
constexpr HRESULT STG_E_NOTCURRENT = MakeResult(0x80030101);
constexpr HRESULT STG_E_REVERTED = MakeResult(0x80030102);
constexpr HRESULT STG_E_CANTSAVE = MakeResult(0x80030103);
constexpr HRESULT STG_E_OLDFORMAT = MakeResult(0x80030104);
constexpr HRESULT STG_E_OLDDLL = MakeResult(0x80030105);
constexpr HRESULT STG_E_SHAREREQUIRED = MakeResult(0x80030106);
constexpr HRESULT STG_E_DOCFILECORRUPT = MakeResult(0x80030109);
// Our own codes of the journal beside a file (see StgOpenStorageOn).
constexpr HRESULT STG_S_JOURNALSETASIDE = MakeResult(0x000302F0);
constexpr HRESULT STG_E_JOURNALNEEDSWRITE = MakeResult(0x800302F1);
constexpr HRESULT MK_E_INVALIDEXTENSION = MakeResult(0x800401E6);
constexpr HRESULT MK_E_CANTOPENFILE = MakeResult(0x800401EA);

// Access and sharing modes.
constexpr DWORD STGM_READ = 0x00000000;
constexpr DWORD STGM_WRITE = 0x00000001;
constexpr DWORD STGM_READWRITE = 0x00000002;
constexpr DWORD STGM_SHARE_DENY_NONE = 0x00000040;
constexpr DWORD STGM_SHARE_DENY_READ = 0x00000030;
constexpr DWORD STGM_SHARE_DENY_WRITE = 0x00000020;
constexpr DWORD STGM_SHARE_EXCLUSIVE = 0x00000010;
constexpr DWORD STGM_DIRECT = 0x00000000;
constexpr DWORD STGM_TRANSACTED = 0x00010000;
constexpr DWORD STGM_FAILIFTHERE = 0x00000000;
constexpr DWORD STGM_CREATE = 0x00001000;

// Commit flags; every commit here overwrites in place atomically, so they only pass through.
constexpr DWORD STGC_DEFAULT = 0;
constexpr DWORD STGC_OVERWRITE = 1;
constexpr DWORD STGC_ONLYIFCURRENT = 2;

constexpr DWORD STGTY_STORAGE = 1;
constexpr DWORD STGTY_STREAM = 2;
constexpr DWORD STGTY_LOCKBYTES = 3;
constexpr DWORD STGTY_PROPERTY = 4;

constexpr DWORD STREAM_SEEK_SET = 0;
constexpr DWORD STREAM_SEEK_CUR = 1;
constexpr DWORD STREAM_SEEK_END = 2;

constexpr DWORD STATFLAG_DEFAULT = 0;
constexpr DWORD STATFLAG_NONAME = 1;

struct GUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];
  friend bool operator==(const GUID&, const GUID&) = default;
};
using CLSID = GUID;
using IID = GUID;
using REFCLSID = const CLSID&;
using REFIID = const IID&;
constexpr CLSID CLSID_NULL = {};

struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

// pwcsName is allocated with CoTaskMemAlloc; the receiver frees it with CoTaskMemFree.
struct STATSTG {
  LPOLESTR pwcsName;
  DWORD type;
  ULARGE_INTEGER cbSize;
  FILETIME mtime;
  FILETIME ctime;
  FILETIME atime;
  DWORD grfMode;
  DWORD grfLocksSupported;
  CLSID clsid;
  DWORD grfStateBits;
  DWORD reserved;
};

void* CoTaskMemAlloc(std::size_t bytes);
void CoTaskMemFree(void* p);

extern const IID IID_IUnknown;
extern const IID IID_IStorage;
extern const IID IID_IStream;
extern const IID IID_IEnumSTATSTG;
extern const IID IID_ILockBytes;

class IUnknown {
 public:
  virtual HRESULT QueryInterface(REFIID iid, void** out) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  virtual ~IUnknown() = default;
};

class IStream : public IUnknown {
 public:
  virtual HRESULT Read(void* buf, ULONG cb, ULONG* read) = 0;
  virtual HRESULT Write(const void* buf, ULONG cb, ULONG* written) = 0;
  virtual HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* new_position) = 0;
  virtual HRESULT SetSize(ULARGE_INTEGER size) = 0;
  virtual HRESULT CopyTo(IStream* target, ULARGE_INTEGER cb, ULARGE_INTEGER* read,
                         ULARGE_INTEGER* written) = 0;
  virtual HRESULT Commit(DWORD flags) = 0;
  virtual HRESULT Revert() = 0;
  virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;
  virtual HRESULT Clone(IStream** out) = 0;
};

class IEnumSTATSTG : public IUnknown {
 public:
  virtual HRESULT Next(ULONG count, STATSTG* out, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumSTATSTG** out) = 0;
};

class IStorage : public IUnknown {
 public:
  virtual HRESULT CreateStream(LPCOLESTR name, DWORD mode, DWORD reserved1, DWORD reserved2,
                               IStream** out) = 0;
  virtual HRESULT OpenStream(LPCOLESTR name, void* reserved1, DWORD mode, DWORD reserved2,
                             IStream** out) = 0;
  virtual HRESULT CreateStorage(LPCOLESTR name, DWORD mode, DWORD reserved1, DWORD reserved2,
                                IStorage** out) = 0;
  virtual HRESULT OpenStorage(LPCOLESTR name, IStorage* priority, DWORD mode, SNB exclude,
                              DWORD reserved, IStorage** out) = 0;
  // Copies every element (except those named in `exclude`) into `target`, replacing elements
  // of the same name there; the class id and state bits go along.
  virtual HRESULT CopyTo(DWORD ciid_exclude, const IID* iid_exclude, SNB exclude,
                         IStorage* target) = 0;
  virtual HRESULT MoveElementTo(LPCOLESTR name, IStorage* target, LPCOLESTR new_name,
                                DWORD flags) = 0;
  virtual HRESULT Commit(DWORD flags) = 0;
  virtual HRESULT Revert() = 0;
  virtual HRESULT EnumElements(DWORD reserved1, void* reserved2, DWORD reserved3,
                               IEnumSTATSTG** out) = 0;
  virtual HRESULT DestroyElement(LPCOLESTR name) = 0;
  virtual HRESULT RenameElement(LPCOLESTR old_name, LPCOLESTR new_name) = 0;
  virtual HRESULT SetElementTimes(LPCOLESTR name, const FILETIME* ctime, const FILETIME* atime,
                                  const FILETIME* mtime) = 0;
  virtual HRESULT SetClass(REFCLSID clsid) = 0;
  virtual HRESULT SetStateBits(DWORD bits, DWORD mask) = 0;
  virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;
};

// A byte array a storage can sit on: in memory, over a file, or over another layer.
class ILockBytes : public IUnknown {
 public:
  virtual HRESULT ReadAt(ULARGE_INTEGER offset, void* buf, ULONG cb, ULONG* read) = 0;
  virtual HRESULT WriteAt(ULARGE_INTEGER offset, const void* buf, ULONG cb, ULONG* written) = 0;
  virtual HRESULT Flush() = 0;
  virtual HRESULT SetSize(ULARGE_INTEGER size) = 0;
  virtual HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER cb, DWORD type) = 0;
  virtual HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER cb, DWORD type) = 0;
  virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;
};

namespace gvx::storage {
class FileSystem;
enum class FsStatus;
// The storage result code of a file-system status. What a plain I/O error stands for depends on
// the operation: a write fault unless the caller was reading or opening (STG_E_READFAULT).
HRESULT ResultFromFs(FsStatus st, HRESULT io_error = STG_E_WRITEFAULT);
}  // namespace gvx::storage

// What OpenStream of `name` below storage and one Read of cb bytes from its start would give,
// without making a stream object (a reader of many small streams allocates nothing): the same
// refusals, *read the bytes read, *size the stream's whole size.
HRESULT Stg_ReadStream(IStorage* storage, LPCOLESTR name, void* buf, ULONG cb, ULONG* read,
                       std::uint64_t* size);

// Creates a compound file. Without STGM_CREATE an existing file is left alone and the call
// fails with STG_E_FILEALREADYEXISTS; with it, the old file is replaced atomically.
HRESULT StgCreateDocfile(const char* path, DWORD mode, DWORD reserved, IStorage** out);
// Opens a compound file; a write open is exclusive, read opens share the file among readers.
HRESULT StgOpenStorage(const char* path, IStorage* priority, DWORD mode, SNB exclude,
                       DWORD reserved, IStorage** out);
// The same on another file system (tests, fault injection).
HRESULT StgCreateDocfileOn(gvx::storage::FileSystem* fs, const char* path, DWORD mode,
                           IStorage** out);
//
// A journal beside the file (`<path>-journal`) that a dead transaction left is rolled back into
// the file only when the file is the one it was written for, in the state it was written for.
// A journal of another file, or of another state of this one (a backup put back under the name),
// is set aside under a new name beside the file, which is left as it is: the open then answers
// STG_S_JOURNALSETASIDE and names the journal's new path in *set_aside (when given). A journal
// that must be rolled back where the file or its folder refuses writes gives
// STG_E_JOURNALNEEDSWRITE.
HRESULT StgOpenStorageOn(gvx::storage::FileSystem* fs, const char* path, DWORD mode, IStorage** out,
                         std::string* set_aside = nullptr);
// S_OK when the file is a compound file, S_FALSE when it is not.
HRESULT StgIsStorageFile(const char* path);
// The class id of the root storage of a compound file.
HRESULT GetClassFile(const char* path, CLSID* clsid);

HRESULT StgCreateDocfileOnILockBytes(ILockBytes* bytes, DWORD mode, DWORD reserved, IStorage** out);
HRESULT StgOpenStorageOnILockBytes(ILockBytes* bytes, IStorage* priority, DWORD mode, SNB exclude,
                                   DWORD reserved, IStorage** out);
// A byte array in memory, optionally starting as a copy of `size` bytes at `data`.
HRESULT CreateMemoryLockBytes(const void* data, std::size_t size, ILockBytes** out);

HRESULT ReadClassStg(IStorage* storage, CLSID* clsid);
HRESULT WriteClassStg(IStorage* storage, REFCLSID clsid);
// Parses "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}"; CO_E_CLASSSTRING-like failures give
// E_INVALIDARG and leave *clsid all zero.
HRESULT CLSIDFromString(const char* text, CLSID* clsid);
