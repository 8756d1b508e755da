#include "app/store/block_compressed.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "app/store/block_cache.h"
#include "app/store/object.h"
#include "platform/storage/file_system.h"
#include "platform/win/debug_output.h"
#include "wrapper/files.h"

namespace {

// The byte array: one segment cache behind the storage's calls. Reads are served from the
// cache; nothing is ever written to the pair.
class CLockLayer final : public ILockBytes {
 public:
  // The object, one reference held, or null with the reason in *why.
  static CLockLayer* Create(const BlockFilePlace& place, HRESULT* why) {
    OutputDebugStringA("In CLockLayer::Create\r\n");
    std::unique_ptr<BlockCache> cache;
    // The object comes from the program's allocator, which raises its own error when short.
    void* memory = Object_New(sizeof(CLockLayer));
    *why = BlockCache::Open(place, &cache);
    if (FAILED(*why)) {
      Object_Delete(memory);
      return nullptr;
    }
    return new (memory) CLockLayer(std::move(cache));
  }

  HRESULT QueryInterface(REFIID iid, void** out) override {
    OutputDebugStringA("In CLockLayer::QueryInterface\r\n");
    if (out == nullptr) return E_INVALIDARG;
    *out = nullptr;
    if ((iid == IID_ILockBytes || iid == IID_IUnknown) && cache_->size() != 0) {
      *out = static_cast<ILockBytes*>(this);
      AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }

  ULONG AddRef() override {
    OutputDebugStringA("In CLockLayer::AddRef\r\n");
    return ++refs_;
  }

  ULONG Release() override {
    OutputDebugStringA("In CLockLayer::Release\r\n");
    if (refs_ == 0 || --refs_ != 0) return refs_;
    this->~CLockLayer();
    Object_Delete(this);
    return 0;
  }

  HRESULT ReadAt(ULARGE_INTEGER offset, void* buf, ULONG cb, ULONG* read) override {
    OutputDebugStringA("In CLockLayer::ReadAt\r\n");
    if (read != nullptr) *read = 0;
    if (buf == nullptr && cb != 0) return STG_E_INVALIDPOINTER;
    std::size_t got = 0;
    const HRESULT hr = cache_->Read(offset, buf, cb, &got);
    if (read != nullptr) *read = static_cast<ULONG>(got);
    return hr;
  }

  // A write would be lost with the cache file, so it is refused: the storage reports it, and
  // the family file is opened read-only in the first place.
  HRESULT WriteAt(ULARGE_INTEGER, const void*, ULONG, ULONG* written) override {
    OutputDebugStringA("In CLockLayer::WriteAt\r\n");
    if (written != nullptr) *written = 0;
    return STG_E_ACCESSDENIED;
  }

  HRESULT Flush() override {
    OutputDebugStringA("In CLockLayer::Flush\r\n");
    return S_OK;
  }

  HRESULT SetSize(ULARGE_INTEGER) override {
    OutputDebugStringA("In CLockLayer::SetSize\r\n");
    return STG_E_ACCESSDENIED;
  }

  HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    OutputDebugStringA("In CLockLayer::LockRegion\r\n");
    return S_OK;
  }

  HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    OutputDebugStringA("In CLockLayer::UnlockRegion\r\n");
    return S_OK;
  }

  // The storage learns the document's length here, so the size is the presented one.
  HRESULT Stat(STATSTG* stat, DWORD) override {
    OutputDebugStringA("In CLockLayer::Stat\r\n");
    if (stat == nullptr) return STG_E_INVALIDPOINTER;
    std::memset(stat, 0, sizeof *stat);
    stat->type = STGTY_LOCKBYTES;
    stat->cbSize = cache_->size();
    return S_OK;
  }

 private:
  explicit CLockLayer(std::unique_ptr<BlockCache> cache) : cache_(std::move(cache)) {}
  ~CLockLayer() override = default;

  ULONG refs_ = 1;
  std::unique_ptr<BlockCache> cache_;
};

}  // namespace

std::string LockLayer_IndexPath(gvx::storage::FileSystem* fs, const char* path) {
  char index[kMaxPath];
  std::snprintf(index, sizeof index, "%s", path);
  File_SetExt(index, "IDX");
  bool exists = false;
  if (fs->Exists(index, &exists) == gvx::storage::FsStatus::kOk && !exists) {
    char lower[kMaxPath];
    std::snprintf(lower, sizeof lower, "%s", path);
    File_SetExt(lower, "idx");
    if (fs->Exists(lower, &exists) == gvx::storage::FsStatus::kOk && exists) return lower;
  }
  return index;
}

HRESULT CLockLayer_Create(gvx::storage::FileSystem* fs, const char* path, const char* temp_folder,
                          ILockBytes** out) {
  if (out == nullptr) return STG_E_INVALIDPOINTER;
  *out = nullptr;
  if (fs == nullptr || path == nullptr || temp_folder == nullptr) return STG_E_INVALIDPOINTER;
  BlockFilePlace place;
  place.fs = fs;
  place.data_path = path;
  place.index_path = LockLayer_IndexPath(fs, path);
  place.cache_folder = temp_folder;
  place.summary_path = place.cache_folder + "/LOG.LOG";
  HRESULT why = S_OK;
  *out = CLockLayer::Create(place, &why);
  return why;
}

HRESULT CreateMyILockBytes(const char* path, ILockBytes** out) {
  OutputDebugStringA("In CreateMyILockBytes \r\n");
  if (out == nullptr) return STG_E_INVALIDPOINTER;
  *out = nullptr;
  if (path == nullptr) return S_OK;
  char temp[kMaxPath];
  File_TempDirPath(temp, 0);
  CLockLayer_Create(gvx::storage::PosixFileSystem(), path, temp, out);
  return S_OK;
}

int LockBytes_Release(ILockBytes* bytes) {
  if (bytes != nullptr) bytes->Release();
  return 0;
}
