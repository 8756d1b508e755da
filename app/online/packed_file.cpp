/*
 * Encodes and checks the header of a packed file and runs the implode and explode coders between
 * two descriptors. The coders fetch and deliver data through OmsSubmit_ReadBlock and
 * OmsSubmit_WriteBlock, which share one PackedStreams with the descriptors, the bytes still
 * allowed and the failure flags. The callbacks can hand the coder only byte counts, so the flags
 * are looked at after it returns and before its own result. PackedFile_Explode relies on a header
 * that PackedFile_ReadHeader has accepted.
 */
#include "app/online/packed_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "platform/compress/implode.h"
#include "platform/le_bytes.h"

namespace {

bool seek_to(int fd, std::uint64_t offset) {
  return ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
}

// Reads exactly size bytes, riding out interrupted and short reads; false at an early end.
bool read_exact(int fd, unsigned char* out, std::size_t size) {
  // A request for 10 bytes may be answered with 6 and then 4; each part moves the pointer on until
  // nothing is left.
  while (size > 0) {
    const ssize_t got = ::read(fd, out, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    out += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

void PackedHeader_Encode(const PackedFileHeader& h, unsigned char out[kPackedHeaderSize]) {
  // Clearing first gives the bytes that belong to no field a fixed value.
  std::memset(out, 0, kPackedHeaderSize);
  std::memcpy(out + kPackedAtMagic, kPackedMagic, sizeof kPackedMagic);
  Le_Put32(out, kPackedAtTotalSize, h.total_size);
  Le_Put32(out, kPackedAtHeaderSize, h.header_size);
  Le_Put32(out, kPackedAtVersion, h.version);
  Le_Put32(out, kPackedAtKind, h.kind);
  Le_Put32(out, kPackedAtSourceSize, h.source_size);
}

// Only takes the fields apart and judges nothing. The magic has no field, so PackedHeader_Check
// compares it in the raw bytes.
PackedFileHeader PackedHeader_Decode(const unsigned char bytes[kPackedHeaderSize]) {
  PackedFileHeader h;
  h.total_size = Le_Get32(bytes, kPackedAtTotalSize);
  h.header_size = Le_Get32(bytes, kPackedAtHeaderSize);
  h.version = Le_Get32(bytes, kPackedAtVersion);
  h.kind = Le_Get32(bytes, kPackedAtKind);
  h.source_size = Le_Get32(bytes, kPackedAtSourceSize);
  return h;
}

// The total must match exactly, neither shorter nor longer. Kind and source size are not judged
// here.
bool PackedHeader_Check(const unsigned char bytes[kPackedHeaderSize],
                        std::uint64_t expected_total) {
  const PackedFileHeader h = PackedHeader_Decode(bytes);
  return std::memcmp(bytes + kPackedAtMagic, kPackedMagic, sizeof kPackedMagic) == 0 &&
         h.total_size == expected_total && h.header_size == kPackedHeaderSize &&
         h.version == kPackedVersion;
}

PackedStatus PackedFile_ReadHeader(int fd, std::uint64_t offset, std::uint64_t expected_total,
                                   PackedFileHeader* header) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return PackedStatus::kReadFailed;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  // No packed file is shorter than its header; one that would run past the file's end is cut
  // off, which a read would find only after the work area was had: both are refused here.
  if (offset > size || size - offset < kPackedHeaderSize) return PackedStatus::kReadFailed;
  // Together with the exact match of the total this ensures that an accepted total_size is at
  // least the header size, so the subtraction in PackedFile_Explode cannot wrap.
  if (expected_total < kPackedHeaderSize) return PackedStatus::kBadHeader;
  // Written as a subtraction because offset + expected_total could overflow, while offset is
  // already known not to exceed size. With size 1000, offset 600 and 500 expected, only 400 bytes
  // are there and the read is refused.
  if (size - offset < expected_total) return PackedStatus::kReadFailed;
  unsigned char bytes[kPackedHeaderSize];
  if (!seek_to(fd, offset) || !read_exact(fd, bytes, sizeof bytes)) {
    return PackedStatus::kReadFailed;
  }
  if (!PackedHeader_Check(bytes, expected_total)) return PackedStatus::kBadHeader;
  *header = PackedHeader_Decode(bytes);
  return PackedStatus::kOk;
}

// Returning 0 tells the coder that the input has ended. A read error looks the same to it, which
// is why read_failed is set as well.
unsigned int OmsSubmit_ReadBlock(char* buffer, unsigned int* size, void* param) {
  auto* s = static_cast<PackedStreams*>(param);
  if (s->read_failed || s->in_left == 0) return 0;
  // The smaller value is chosen in 64 bits, before narrowing, so a large remainder is not cut.
  // With room for 2048 and 300 left, 300 are asked for.
  const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(*size, s->in_left));
  for (;;) {
    const ssize_t got = ::read(s->in, buffer, want);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      s->read_failed = true;
      return 0;
    }
    // A short read is fine: the counts follow what really came, and the coder asks again. in_read
    // adds up to the source size that goes into the header.
    s->in_left -= static_cast<std::uint64_t>(got);
    s->in_read += static_cast<std::uint64_t>(got);
    return static_cast<unsigned int>(got);
  }
}

void OmsSubmit_WriteBlock(char* buffer, unsigned int* size, void* param) {
  auto* s = static_cast<PackedStreams*>(param);
  unsigned int want = *size;
  // What still fits is written and the rest refused: with 100 left and 4096 offered, 100 bytes go
  // out and too_long is set.
  if (want > s->out_left) {
    want = static_cast<unsigned int>(s->out_left);
    s->too_long = true;
  }
  unsigned int done = 0;
  while (done < want) {
    const ssize_t put = ::write(s->out, buffer + done, want - done);
    if (put < 0 && errno == EINTR) continue;
    // Any other error, or a write that takes nothing, ends the loop with done short of the
    // request, which the coder sees through *size.
    if (put <= 0) break;
    done += static_cast<unsigned int>(put);
  }
  s->out_left -= done;
  // A refused tail leaves *size short of what was offered, which stops the coder.
  *size = done;
}

PackedStatus PackedFile_Implode(int in_fd, int out_fd, std::uint64_t* read_bytes) {
  // The nothrow form yields null when memory is short, so the caller gets a status instead of an
  // exception.
  std::unique_ptr<char[]> work(new (std::nothrow) char[kImplodeWorkSize]);
  if (!work) return PackedStatus::kNoMemory;
  PackedStreams streams;
  streams.in = in_fd;
  streams.out = out_fd;
  unsigned int type = kImplodeBinary;
  unsigned int dict = kImplodeDict4096;
  const unsigned int result =
      implode(OmsSubmit_ReadBlock, OmsSubmit_WriteBlock, work.get(), &streams, &type, &dict);
  // Handed over before the status is decided, so it is filled in even when packing failed.
  if (read_bytes != nullptr) *read_bytes = streams.in_read;
  // Checked first because the coder took the failed read for the end of its input and may have
  // finished normally on a part of the file.
  if (streams.read_failed) return PackedStatus::kReadFailed;
  if (result == kCompressAbort) return PackedStatus::kWriteFailed;
  return result == kCompressOk ? PackedStatus::kOk : PackedStatus::kBadStream;
}

PackedStatus PackedFile_Explode(int in_fd, std::uint64_t offset, const PackedFileHeader& header,
                                int out_fd, std::uint64_t out_limit) {
  // The stream begins right behind the header; the position has to be set because the callbacks
  // read on from wherever the descriptor stands.
  if (!seek_to(in_fd, offset + kPackedHeaderSize)) return PackedStatus::kReadFailed;
  std::unique_ptr<char[]> work(new (std::nothrow) char[kExplodeWorkSize]);
  if (!work) return PackedStatus::kNoMemory;
  PackedStreams streams;
  streams.in = in_fd;
  streams.out = out_fd;
  // Inside a larger file the stream ends where the header says the packed file does.
  streams.in_left = header.total_size - kPackedHeaderSize;
  streams.out_left = out_limit;
  const unsigned int result =
      explode(OmsSubmit_ReadBlock, OmsSubmit_WriteBlock, work.get(), &streams);
  if (streams.read_failed) return PackedStatus::kReadFailed;
  // Must come before the abort test: a refused tail also makes the coder abort, and would
  // otherwise be reported as a failed write.
  if (streams.too_long) return PackedStatus::kTooLong;
  if (result == kCompressAbort) return PackedStatus::kWriteFailed;
  return result == kCompressOk ? PackedStatus::kOk : PackedStatus::kBadStream;
}
