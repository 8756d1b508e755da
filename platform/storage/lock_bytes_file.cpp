/*
 * Adapts an ILockBytes byte array to the File interface by turning each call into one or more
 * calls on the array and each HRESULT into an FsStatus. Large transfers go through in pieces, and
 * the adapter holds its own reference to the array from construction to destruction. It keeps no
 * other state, so positions come from the caller.
 */
#include "platform/storage/lock_bytes_file.h"

#include <algorithm>

namespace gvx::storage {

namespace {

FsStatus ToFs(HRESULT hr) {
  if (SUCCEEDED(hr)) return FsStatus::kOk;
  if (hr == STG_E_MEDIUMFULL) return FsStatus::kNoSpace;
  if (hr == STG_E_ACCESSDENIED) return FsStatus::kAccessDenied;
  return FsStatus::kIoError;
}

class LockBytesFile : public File {
 public:
  explicit LockBytesFile(ILockBytes* bytes) : bytes_(bytes) { bytes_->AddRef(); }
  ~LockBytesFile() override { bytes_->Release(); }

  FsStatus ReadAt(std::uint64_t offset, void* buf, std::size_t n, std::size_t* got) override {
    auto* out = static_cast<unsigned char*>(buf);
    *got = 0;
    while (*got < n) {
      // ULONG counts hold 32 bits, so a 3 GiB request goes out as three calls of 1 GiB.
      const ULONG want = static_cast<ULONG>(std::min<std::size_t>(n - *got, 1u << 30));
      ULONG read = 0;
      HRESULT hr = bytes_->ReadAt(offset + *got, out + *got, want, &read);
      if (FAILED(hr)) return ToFs(hr);
      *got += std::min<ULONG>(read, want);
      // A short count means the end of the array, which is success with *got below n.
      if (read < want) break;
    }
    return FsStatus::kOk;
  }

  FsStatus WriteAt(std::uint64_t offset, const void* data, std::size_t n) override {
    const auto* in = static_cast<const unsigned char*>(data);
    std::size_t done = 0;
    while (done < n) {
      const ULONG want = static_cast<ULONG>(std::min<std::size_t>(n - done, 1u << 30));
      ULONG written = 0;
      HRESULT hr = bytes_->WriteAt(offset + done, in + done, want, &written);
      if (FAILED(hr)) return ToFs(hr);
      // Without this, an array that accepts nothing yet reports success would keep the loop going
      // forever.
      if (written == 0) return FsStatus::kNoSpace;
      done += std::min<ULONG>(written, want);
    }
    return FsStatus::kOk;
  }

  FsStatus Size(std::uint64_t* size) override {
    STATSTG st;
    HRESULT hr = bytes_->Stat(&st, STATFLAG_NONAME);
    if (FAILED(hr)) return ToFs(hr);
    *size = st.cbSize;
    return FsStatus::kOk;
  }

  FsStatus Truncate(std::uint64_t size) override { return ToFs(bytes_->SetSize(size)); }
  FsStatus Sync() override { return ToFs(bytes_->Flush()); }
  FsStatus Lock(LockKind) override { return FsStatus::kOk; }

 private:
  ILockBytes* bytes_;
};

}  // namespace

std::unique_ptr<File> NewLockBytesFile(ILockBytes* bytes) {
  return std::make_unique<LockBytesFile>(bytes);
}

}  // namespace gvx::storage
