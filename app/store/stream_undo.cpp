// Streams of the root storage written directly in a step whose commits are held: their bytes as
// the step found them are kept in memory, and Undo and Redo swap them with what the stream holds,
// as the notes' copy file does for notes. A commit ends the step and drops them.
#include <string>
#include <vector>

#include "app/store/family_file.h"
#include "app/store/family_file_internal.h"
#include "app/store/stg_ref.h"
#include "app/store/transaction.h"

struct KeptStreams {
  struct Kept {
    std::u16string name;
    bool present = false;
    std::vector<unsigned char> bytes;
  };
  std::vector<Kept> streams;
};

namespace {

// The stream's bytes, or false when there is none.
bool read_stream(FamilyFile* file, const char16_t* name, std::vector<unsigned char>* bytes) {
  bytes->clear();
  StgRef<IStream> stream(Stream_Open(file, name));
  if (!stream) return false;
  const std::uint64_t size = Stream_GetSize(file, stream.get());
  bytes->resize(static_cast<std::size_t>(size));
  LARGE_INTEGER start{};
  ULONG got = 0;
  DB_StorageRetry(file, [&] { return stream->Seek(start, STREAM_SEEK_SET, nullptr); });
  if (size != 0) {
    DB_StorageRetry(file, [&] {
      return stream->Read(bytes->data(), static_cast<ULONG>(bytes->size()), &got);
    });
  }
  bytes->resize(got);
  return true;
}

void write_stream(FamilyFile* file, const char16_t* name, bool present,
                  const std::vector<unsigned char>& bytes) {
  Stream_Destroy(file, name, 0);
  if (!present) return;
  IStream* stream = Stream_Create(file, name);
  if (stream == nullptr) return;
  ULONG put = 0;
  if (!bytes.empty()) {
    DB_StorageRetry(file, [&] {
      return stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &put);
    });
  }
  Stream_CommitRelease(file, &stream);
}

}  // namespace

void Stream_KeepForUndo(FamilyFile* file, const char16_t* name) {
  if (file == nullptr || DB_IsReadOnly(file) || DB_GetNoUndo(file) == 0) return;
  FamilyFileRuntime* rt = Runtime(file);
  if (rt->kept_streams == nullptr) rt->kept_streams = new KeptStreams;
  for (const KeptStreams::Kept& k : rt->kept_streams->streams)
    if (k.name == name) return;  // kept as the step found it
  KeptStreams::Kept k;
  k.name = name;
  k.present = read_stream(file, name, &k.bytes);
  rt->kept_streams->streams.push_back(std::move(k));
}

void Stream_SwapKept(FamilyFile* file) {
  KeptStreams* kept = Runtime(file)->kept_streams;
  if (kept == nullptr) return;
  for (KeptStreams::Kept& k : kept->streams) {
    std::vector<unsigned char> now;
    const bool present = read_stream(file, k.name.c_str(), &now);
    write_stream(file, k.name.c_str(), k.present, k.bytes);
    k.present = present;
    k.bytes = std::move(now);
  }
}

void Stream_DropKept(FamilyFile* file) {
  FamilyFileRuntime* rt = Runtime(file);
  delete rt->kept_streams;
  rt->kept_streams = nullptr;
}
