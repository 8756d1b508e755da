/*
 * Packs a file into the transfer form and expands it again, turning every failure into a returned
 * class. The steps of each routine run inside an ErrorFrame, where Zkr_Error ends the run with a
 * code. The descriptors live in a PackedFiles outside that run, so packed_failure can still close
 * them before it removes the output. Success is reported only after both closes have succeeded.
 */
#include "app/online/oms_submit_packed.h"

#include <sys/stat.h>
#include <unistd.h>

#include "app/online/packed_file.h"
#include "app/production/zkr_files.h"

namespace {

// The descriptors a routine holds; whatever is still open when it unwinds is closed.
struct PackedFiles {
  int in = -1;
  int out = -1;
  ~PackedFiles() { close_all(); }
  // Negative means not open. Both are reset afterwards, so the destructor may follow an earlier
  // close without closing a number that has since been given to another file.
  void close_all() {
    if (in >= 0) ::close(in);
    if (out >= 0) ::close(out);
    in = out = -1;
  }
  // Closes both, true when every close succeeded.
  bool close_checked() {
    bool ok = true;
    // The close stands left of the && so that it is carried out even when an earlier one failed.
    // Both descriptors are given up whatever the result, and are not closed again on the failure
    // path.
    if (in >= 0) ok = Zkr_CloseRetry(in, kZkrRetryPause) == 0 && ok;
    if (out >= 0) ok = Zkr_CloseRetry(out, kZkrRetryPause) == 0 && ok;
    in = out = -1;
    return ok;
  }
};

bool write_all_at(int fd, std::uint64_t offset, const unsigned char* bytes, std::uint32_t size) {
  if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) != static_cast<off_t>(offset)) {
    return false;
  }
  // A short write counts as a failure, as the header must be on disk whole.
  return Zkr_WriteRetry(fd, bytes, size, kZkrRetryPause) == static_cast<long>(size);
}

// A routine's failure: the class (the other direction's class folded into the routine's own,
// 127 kept), everything it held closed, the output deleted when it is a plain file and the class
// remembered with the output's path.
ZkrError packed_failure(ErrorCode code, ZkrError own, ZkrError other, PackedFiles& files,
                        const char* output) {
  ZkrError result = Zkr_ErrorCode(code, own);
  // For example, unpack passes 126 as its own class and 125 as the other: a 125 comes out as 126,
  // while 127 matches neither and is kept.
  if (result == other) result = own;
  ErrorClear();
  files.close_all();
  // Only a plain file is taken back: an output that names a device or a pipe is not ours to
  // remove.
  struct stat st {};
  // lstat looks at the name itself, so a symbolic link is not a plain file here and stays.
  if (::lstat(output, &st) == 0 && S_ISREG(st.st_mode)) Zkr_DeleteFile(output);
  Zkr_SetErrorText(result, output);
  return result;
}

// Shared by both public forms. A null expected_total means the packed file is the whole of the
// input, and the input's own size is what its header must state.
ZkrError unpack(const char* output, const char* packed, std::uint64_t offset,
                const std::uint64_t* expected_total, std::uint32_t* kind) {
  PackedFiles files;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    files.in = Zkr_OpenRetry(packed, kZkrOpenRead | kZkrOpenExclusive, kZkrRetryPause);
    if (files.in < 0) Zkr_Error(kZkrOmsCantDecompress, __FILE__, __LINE__);
    std::uint64_t total = 0;
    if (expected_total != nullptr) {
      total = *expected_total;
    } else {
      struct stat st {};
      if (::fstat(files.in, &st) != 0 || st.st_size == 0) {
        Zkr_Error(kZkrOmsCantDecompress, __FILE__, __LINE__);
      }
      total = static_cast<std::uint64_t>(st.st_size);
    }
    PackedFileHeader header;
    const PackedStatus read = PackedFile_ReadHeader(files.in, offset, total, &header);
    // Only a header that was read but is wrong gives 127; a file that is too short or cannot be
    // read gives 126.
    if (read == PackedStatus::kBadHeader) Zkr_Error(kZkrOmsInvalid, __FILE__, __LINE__);
    if (read != PackedStatus::kOk) Zkr_Error(kZkrOmsCantDecompress, __FILE__, __LINE__);
    // Stored before the expansion, so the caller's kind may be filled in although the routine goes
    // on to fail.
    if (kind != nullptr) *kind = header.kind;
    files.out = Zkr_OpenRetry(output, kZkrOpenCreate | kZkrOpenExclusive, kZkrRetryPause);
    if (files.out < 0) Zkr_Error(kZkrOmsCantDecompress, __FILE__, __LINE__);
    if (PackedFile_Explode(files.in, offset, header, files.out) != PackedStatus::kOk) {
      Zkr_Error(kZkrOmsCantDecompress, __FILE__, __LINE__);
    }
    // Some write errors show only at the close, so it is checked inside the frame, where a failure
    // still leads to the output being removed.
    if (!files.close_checked()) Zkr_Error(kZkrOmsCantDecompress, __FILE__, __LINE__);
  });
  if (code == 0) return kZkrNone;
  return packed_failure(code, kZkrOmsCantDecompress, kZkrOmsCantCompress, files, output);
}

}  // namespace

ZkrError OmsSubmit_PackFile(const char* output, const char* source, std::uint32_t kind) {
  PackedFiles files;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    files.in = Zkr_OpenRetry(source, kZkrOpenRead | kZkrOpenExclusive, kZkrRetryPause);
    if (files.in < 0) Zkr_Error(kZkrOmsCantCompress, __FILE__, __LINE__);
    files.out = Zkr_OpenRetry(output, kZkrOpenCreate | kZkrOpenExclusive, kZkrRetryPause);
    if (files.out < 0) Zkr_Error(kZkrOmsCantCompress, __FILE__, __LINE__);
    // The sizes are known only after packing. A zeroed header holds the place meanwhile, and
    // writing it leaves the file position where the packed stream has to begin.
    unsigned char head[kPackedHeaderSize] = {};
    if (!write_all_at(files.out, 0, head, sizeof head)) {
      Zkr_Error(kZkrOmsCantCompress, __FILE__, __LINE__);
    }
    std::uint64_t source_size = 0;
    if (PackedFile_Implode(files.in, files.out, &source_size) != PackedStatus::kOk) {
      Zkr_Error(kZkrOmsCantCompress, __FILE__, __LINE__);
    }
    // The end position is the total size, header included, which is what the reading side compares
    // with.
    const off_t end = ::lseek(files.out, 0, SEEK_END);
    // The header's sizes are 32 bits: a file that does not fit them cannot be described.
    if (end <= 0 || static_cast<std::uint64_t>(end) > UINT32_MAX || source_size > UINT32_MAX) {
      Zkr_Error(kZkrOmsCantCompress, __FILE__, __LINE__);
    }
    // Header size and version are not set here; they keep the values the structure is created
    // with.
    PackedFileHeader header;
    header.total_size = static_cast<std::uint32_t>(end);
    header.kind = kind;
    header.source_size = static_cast<std::uint32_t>(source_size);
    PackedHeader_Encode(header, head);
    // Written last, over the placeholder: a file broken off earlier still has a header size of 0
    // and is refused when read.
    if (!write_all_at(files.out, 0, head, sizeof head)) {
      Zkr_Error(kZkrOmsCantCompress, __FILE__, __LINE__);
    }
    if (!files.close_checked()) Zkr_Error(kZkrOmsCantCompress, __FILE__, __LINE__);
  });
  if (code == 0) return kZkrNone;
  return packed_failure(code, kZkrOmsCantCompress, kZkrOmsCantDecompress, files, output);
}

// The header's total must equal the size of the file, so bytes added behind the packed data make
// it invalid.
ZkrError OmsSubmit_UnpackFile(const char* output, const char* packed, std::uint32_t* kind) {
  return unpack(output, packed, 0, nullptr, kind);
}

// Here the caller's expected_total replaces the file size, so the container may hold other data
// before and after the packed file.
ZkrError OmsSubmit_UnpackFileAt(const char* output, const char* container, std::uint64_t offset,
                                std::uint64_t expected_total, std::uint32_t* kind) {
  return unpack(output, container, offset, &expected_total, kind);
}
