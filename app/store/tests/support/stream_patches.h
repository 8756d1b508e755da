// What the fuzz targets over damaged family files share: a seed compound file written to an
// in-memory file system with a fuzz input's patches applied to its streams. Each patch is one
// byte naming the stream (taken modulo the number of names), two bytes of offset (little-endian,
// wrapped into the stream), one byte of length n, then n bytes written there.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/storage/file_system.h"
#include "platform/storage/storage.h"

// false when the file cannot be made or its storage opened or committed.
inline bool Fuzz_PatchStreams(gvx::storage::FileSystem* fs, const char* path,
                              const std::string& seed, const char16_t* const* streams,
                              std::size_t stream_count, const std::uint8_t* data,
                              std::size_t size) {
  using namespace gvx::storage;
  constexpr DWORD kRW = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
  std::unique_ptr<File> f;
  if (fs->Open(path, OpenAccess::kReadWrite, OpenDisposition::kCreateNew, &f) != FsStatus::kOk)
    return false;
  f->WriteAt(0, seed.data(), seed.size());
  f.reset();
  IStorage* root = nullptr;
  if (FAILED(StgOpenStorageOn(fs, path, kRW, &root))) return false;
  for (std::size_t at = 0; at + 4 <= size;) {
    const char16_t* name = streams[data[at] % stream_count];
    const std::uint32_t offset = data[at + 1] | (data[at + 2] << 8);
    const std::size_t n = std::min<std::size_t>(data[at + 3], size - at - 4);
    IStream* stream = nullptr;
    if (SUCCEEDED(root->OpenStream(name, nullptr, kRW, 0, &stream))) {
      STATSTG stat;
      stream->Stat(&stat, STATFLAG_NONAME);
      if (stat.cbSize > 0) {
        ULONG written = 0;
        stream->Seek(offset % stat.cbSize, STREAM_SEEK_SET, nullptr);
        stream->Write(data + at + 4, static_cast<ULONG>(n), &written);
      }
      stream->Release();
    }
    at += 4 + n;
  }
  const bool committed = SUCCEEDED(root->Commit(STGC_OVERWRITE));
  root->Release();
  return committed;
}
