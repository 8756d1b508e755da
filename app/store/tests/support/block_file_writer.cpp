/*
 * Builds compressed test files from a document in memory. WriteBlockCompressed cuts the document,
 * has ImplodeBytes compress each piece through two callbacks that work on memory, and writes the
 * joined output and its offsets as two files. Failures are reported to googletest and not
 * returned, so a caller carries on after one.
 */
#include "app/store/tests/support/block_file_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/compress/implode.h"

using gvx::storage::File;
using gvx::storage::FsStatus;
using gvx::storage::OpenAccess;
using gvx::storage::OpenDisposition;

namespace {

constexpr std::size_t kSegment = 65536;

// The state both callbacks reach through param: pos is how far the input has been read, and out is
// borrowed from ImplodeBytes.
struct Pipe {
  const unsigned char* data;
  std::size_t size;
  std::size_t pos;
  Bytes* out;
};

// On entry *size is the room in buf. With 10 bytes left and 4096 asked for, it returns 10, and on
// the next call 0, which tells implode that the input has ended.
unsigned int PipeRead(char* buf, unsigned int* size, void* param) {
  Pipe& p = *static_cast<Pipe*>(param);
  const std::size_t n = std::min<std::size_t>(*size, p.size - p.pos);
  std::memcpy(buf, p.data + p.pos, n);
  p.pos += n;
  return static_cast<unsigned int>(n);
}

void PipeWrite(char* buf, unsigned int* size, void* param) {
  Pipe& p = *static_cast<Pipe*>(param);
  p.out->insert(p.out->end(), buf, buf + *size);
}

}  // namespace

Bytes ImplodeBytes(const unsigned char* data, std::size_t n) {
  Bytes out;
  Pipe pipe{data, n, 0, &out};
  std::vector<char> work(kImplodeWorkSize);
  unsigned int type = kImplodeBinary, dict = kImplodeDict4096;
  EXPECT_EQ(implode(PipeRead, PipeWrite, work.data(), &pipe, &type, &dict), kCompressOk);
  return out;
}

Bytes IndexBytes(const std::vector<std::uint32_t>& entries) {
  Bytes out;
  for (std::uint32_t v : entries) {
    // Shifting makes the byte order the same on any host: 65536 becomes 00 00 01 00.
    for (int b = 0; b < 4; ++b) out.push_back(static_cast<unsigned char>(v >> (8 * b)));
  }
  return out;
}

std::vector<std::uint32_t> WriteBlockCompressed(gvx::storage::FileSystem* fs,
                                                const std::string& data_path,
                                                const std::string& index_path, const Bytes& doc) {
  Bytes data;
  // Entry i is where segment i starts and entry i + 1 where it ends. A document of 100,000 bytes
  // gives segments of 65,536 and 34,464 bytes and three entries; an empty one gives the single
  // entry 0 and an empty data file.
  std::vector<std::uint32_t> entries{0};
  for (std::size_t at = 0; at < doc.size(); at += kSegment) {
    const Bytes segment = ImplodeBytes(doc.data() + at, std::min(kSegment, doc.size() - at));
    data.insert(data.end(), segment.begin(), segment.end());
    entries.push_back(static_cast<std::uint32_t>(data.size()));
  }
  WriteWholeFile(fs, data_path, data);
  WriteWholeFile(fs, index_path, IndexBytes(entries));
  return entries;
}

Bytes ReadWholeFile(gvx::storage::FileSystem* fs, const std::string& path) {
  std::unique_ptr<File> file;
  Bytes out;
  std::uint64_t size = 0;
  if (fs->Open(path, OpenAccess::kRead, OpenDisposition::kOpenExisting, &file) != FsStatus::kOk ||
      file->Size(&size) != FsStatus::kOk) {
    // ASSERT_ macros need a function returning void, so the failure is added by hand and an empty
    // result returned.
    ADD_FAILURE() << "cannot read " << path;
    return out;
  }
  out.resize(size);
  std::size_t got = 0;
  EXPECT_EQ(file->ReadAt(0, out.data(), out.size(), &got), FsStatus::kOk);
  out.resize(got);
  return out;
}

void WriteWholeFile(gvx::storage::FileSystem* fs, const std::string& path, const Bytes& bytes) {
  std::unique_ptr<File> file;
  ASSERT_EQ(fs->Open(path, OpenAccess::kReadWrite, OpenDisposition::kOpenOrCreate, &file),
            FsStatus::kOk)
      << path;
  // Without this, the tail of a longer earlier file would remain behind the new bytes.
  ASSERT_EQ(file->Truncate(0), FsStatus::kOk);
  ASSERT_EQ(file->WriteAt(0, bytes.data(), bytes.size()), FsStatus::kOk);
}
