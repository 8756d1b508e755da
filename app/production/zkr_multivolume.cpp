/*
 * Recognises the volumes of a backup and joins them back into one family file. Mfbc_Expand keeps
 * the whole state in one MfbcReader and lets explode drive the work: explode pulls compressed
 * bytes through Mfbc_ReadCallback and hands plain bytes to Mfbc_WriteCallback. When the current
 * volume is used up, the read callback calls Mfbc_OpenNextVolume, which checks the volume it
 * leaves, opens the next one and restarts the CRC. The header kept in the reader is the current
 * volume's, so the position, the CRC and the header must change together. Failures inside the
 * callbacks are raised through explode, and the public functions turn them into a class or false.
 */
#include "app/production/zkr_multivolume.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/exchange/backup/backup.h"
#include "app/production/zkr_guards.h"
#include "platform/compress/implode.h"
#include "platform/le_bytes.h"
#include "wrapper/string_res.h"

static_assert(kMfbcHeaderSize == kBackupHeaderSize, "the production reader reads backup volumes");

namespace {

constexpr int kIsVolumeTries = 3;
double mfbc_settle_pause = 1.0;

[[noreturn]] void mfbc_raise(ZkrError error_class) { Zkr_Error(error_class, "zkr\\Zkrmfbc", __LINE__); }
[[noreturn]] void mfbc_raise_file(ZkrError default_class) {
  mfbc_raise(Zkr_DosErrorClass(default_class));
}

// Reads exactly n bytes at offset; false on a failed or short read.
bool mfbc_read_at(int fd, std::uint64_t offset, void* buffer, std::size_t n) {
  // pread may deliver less than asked, so the loop goes on from what it has until n bytes are
  // there.
  auto* bytes = static_cast<unsigned char*>(buffer);
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = pread(fd, bytes + got, n - got, static_cast<off_t>(offset + got));
    if (r < 0) return false;
    if (r == 0) {
      // pread returning 0 means the end of the file and leaves errno alone, so an error number is
      // set here for callers that derive a class after the failure.
      errno = EIO;
      return false;
    }
    got += static_cast<std::size_t>(r);
  }
  return true;
}

// The last (up to) twelve characters of a NUL-ended text of at most `size` bytes.
std::string mfbc_tail(const char* text, std::size_t size) {
  const std::size_t length = strnlen(text, size);
  // A text of 20 characters starts at 8 and gives characters 8 to 19, while one of 5 characters
  // starts at 0 and is returned whole.
  const std::size_t from = length > kMfbcSignatureTail ? length - kMfbcSignatureTail : 0;
  return std::string(text + from, length - from);
}

// Keeps the low byte of each 16-bit character, so 0x0141 becomes 0x41. At most chars - 1
// characters are copied and a NUL follows, so out needs room for chars bytes.
void mfbc_narrow(const unsigned char* header, std::size_t at, std::size_t chars, char* out) {
  std::size_t i = 0;
  for (; i + 1 < chars; ++i) {
    const std::uint16_t c = Le_Get16(header, at + 2 * i);
    if (c == 0) break;
    out[i] = static_cast<char>(c & 0xFF);
  }
  out[i] = '\0';
}

// The descriptor becomes -1 after closing, so a second call does nothing. Mfbc_ReadVolumeInfo
// relies on this, closing once in its body and again after it for the raised cases.
void mfbc_close(int* fd) {
  if (*fd >= 0) Zkr_CloseRetry(*fd, kZkrRetryPause);
  *fd = -1;
}

// Closes the reader's files, on the way out of a failed expansion.
struct MfbcFiles {
  // The reader must outlive this object. Code that closes a descriptor itself first sets the
  // reader's field to -1, or the destructor would close the same number again.
  MfbcReader* reader;
  ~MfbcFiles() {
    mfbc_close(&reader->volume_fd);
    mfbc_close(&reader->output_fd);
  }
};

}  // namespace

void mfbc_set_settle_pause(double seconds) { mfbc_settle_pause = seconds; }

bool Mfbc_VolumePath(const char* first_path, int volume, char* out) {
  std::string path(first_path);
  if (volume > 1) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.rfind('.');
    // A dot counts as the start of an extension when it comes after the last slash, so a dot in a
    // folder's name is left alone.
    const bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string extension = has_ext ? path.substr(dot) : std::string();
    if (has_ext) path.resize(dot);
    // For A.FBC and volume 2 the extension .FBC is cut off and the numbered one put in its place,
    // which gives A.F02. Volume 1 skips this block and keeps its path as given.
    char numbered[8];
    path += Zkr_NumberedExt(extension.c_str(), volume, numbered);
  }
  // A path of exactly kZkrPathSize characters is refused too, because the NUL needs the last byte.
  if (path.size() >= static_cast<std::size_t>(kZkrPathSize)) return false;
  std::memcpy(out, path.c_str(), path.size() + 1);
  return true;
}

bool Mfbc_CheckHeader(const unsigned char* header, const unsigned char* previous) {
  if (Le_Get16(header, kBackupHeaderSizeField) != kMfbcHeaderSize) return false;
  char signature[kStringBufferSize];
  String_LoadBuffer(kStringBackupSignature, signature, sizeof signature);
  const std::string expected = mfbc_tail(signature, sizeof signature);
  const std::string found =
      mfbc_tail(reinterpret_cast<const char*>(header + kBackupSignature), kBackupHeaderSizeField);
  // An empty expected text is refused, as otherwise a header with an empty signature would match
  // it.
  if (expected.empty() || found != expected) return false;
  // A header that still carries the writing flag belongs to a volume that was not finished.
  if ((Le_Get32(header, kBackupFlags) & kBackupFlagWriting) != 0) return false;
  if (previous == nullptr) return true;
  auto same = [&](std::size_t at, std::size_t n) {
    return std::memcmp(header + at, previous + at, n) == 0;
  };
  // These fields must be equal in all volumes of one backup. The volume number, cumulative count,
  // last mark and CRC are left out because they belong to the single volume.
  return same(kBackupFamilyPath, 2 * kBackupFamilyPathChars) && same(kBackupIndividuals, 4) &&
         same(kBackupFamilySize, 4) && same(kBackupTargetPath, 2 * kBackupTargetPathChars) &&
         DateNew(Le_Get32(header, kBackupDate)) == DateNew(Le_Get32(previous, kBackupDate)) &&
         same(kBackupTime, 4) && same(kBackupWord4, 6);
}

bool Mfbc_IsVolume(const char* path, std::int16_t* volume, bool* has_total) {
  unsigned char header[kMfbcHeaderSize];
  int fd = -1;
  // The descriptor is declared outside the body so that it can be closed below, also when the body
  // is left by a raise. Whatever class comes back, the caller just gets false and its out
  // arguments stay untouched.
  const ZkrError failed = Zkr_Run(kZkrDatRead, path, [&] {
    fd = Zkr_OpenRetry(path, kZkrOpenRead | kZkrOpenExclusive, kZkrRetryPause);
    if (fd < 0) mfbc_raise_file(kZkrFileRead);
    bool read = false;
    // Up to three reads are tried, and the first full one ends the loop. A file shorter than the
    // header therefore costs all three pauses before it is refused.
    for (int attempt = 0; attempt < kIsVolumeTries && !read; ++attempt) {
      if (mfbc_settle_pause > 0) Zkr_Wait(mfbc_settle_pause);
      read = mfbc_read_at(fd, 0, header, sizeof header);
    }
    if (!read) mfbc_raise_file(kZkrFileRead);
  });
  mfbc_close(&fd);
  if (failed != kZkrNone || !Mfbc_CheckHeader(header, nullptr)) return false;
  if (volume != nullptr) *volume = static_cast<std::int16_t>(Le_Get16(header, kBackupVolumeNumber));
  if (has_total != nullptr) *has_total = Le_Get16(header, kBackupLastMark) != 0;
  return true;
}

ZkrError Mfbc_ReadVolumeInfo(const char* path, MfbcVolumeInfo* info) {
  int fd = -1;
  const ZkrError result = Zkr_Run(kZkrDatRead, path, [&] {
    unsigned char header[kMfbcHeaderSize];
    fd = Zkr_OpenRetry(path, kZkrOpenRead | kZkrOpenExclusive, kZkrRetryPause);
    if (fd < 0) mfbc_raise_file(kZkrFileRead);
    if (!mfbc_read_at(fd, 0, header, sizeof header)) mfbc_raise_file(kZkrFileRead);
    // Nothing more is read from the file, so it is closed before the header is judged. The info is
    // filled in after that check, so a file that is no volume leaves it unchanged.
    mfbc_close(&fd);
    if (!Mfbc_CheckHeader(header, nullptr)) mfbc_raise(kZkrMfbcFile);
    *info = {};
    info->volume = static_cast<std::int16_t>(Le_Get16(header, kBackupVolumeNumber));
    info->total_volumes = static_cast<std::int16_t>(Le_Get16(header, kBackupLastMark));
    mfbc_narrow(header, kBackupFamilyPath, kMfbcNameSize, info->file_name);
    info->individuals = Le_Get32(header, kBackupIndividuals);
    info->source_size = Le_Get32(header, kBackupFamilySize);
    mfbc_narrow(header, kBackupTargetPath, kMfbcSecondNameSize, info->second_name);
    info->cumulative = Le_Get32(header, kBackupCumulative);
    info->date = DateNew(Le_Get32(header, kBackupDate));
    info->time = Le_Get32(header, kBackupTime);
  });
  mfbc_close(&fd);
  return result;
}

bool Mfbc_CrcMatches(MfbcReader* reader) {
  // The inverted value is stored back, so this may be called once per volume: a second call would
  // turn the CRC back and compare the wrong value. Mfbc_OpenNextVolume starts a new CRC for the
  // next volume.
  reader->crc = ~reader->crc;
  return reader->crc == Le_Get32(reader->header, kBackupCrc);
}

ZkrError Mfbc_OpenNextVolume(MfbcReader* reader) {
  // On the first call no volume is open and the check is skipped. Later the CRC must be compared
  // before the new header is copied in, since the expected value is in the old one.
  if (reader->volume_fd >= 0) {
    if (!Mfbc_CrcMatches(reader)) {
      Zkr_SetErrorText(kZkrMfbcFileCrc, reader->first_path);
      return kZkrMfbcFileCrc;
    }
    if (Zkr_CloseRetry(reader->volume_fd, kZkrRetryPause) != 0) {
      reader->volume_fd = -1;
      return Zkr_DosErrorClass(kZkrFileRead);
    }
    reader->volume_fd = -1;
  }
  // The count goes up before the open because it is also the number of the volume to open and the
  // number its header must carry.
  ++reader->volumes_opened;
  char path[kZkrPathSize];
  if (!Mfbc_VolumePath(reader->first_path, reader->volumes_opened, path)) return kZkrFileRead;
  reader->volume_fd = Zkr_OpenRetry(path, kZkrOpenRead | kZkrOpenExclusive, kZkrRetryPause);
  if (reader->volume_fd < 0) {
    const ZkrError failed = Zkr_DosErrorClass(kZkrFileRead);
    Zkr_SetErrorText(failed, path);
    return failed;
  }
  unsigned char header[kMfbcHeaderSize];
  if (!mfbc_read_at(reader->volume_fd, 0, header, sizeof header)) {
    const ZkrError failed = Zkr_DosErrorClass(kZkrFileRead);
    Zkr_SetErrorText(failed, path);
    return failed;
  }
  // The cumulative count includes the headers, so the position has to step over this one as well.
  reader->position += kMfbcHeaderSize;
  // Volumes after the first are compared with the header still held from the volume before, so
  // that header is replaced only after the comparison.
  const bool valid = Mfbc_CheckHeader(header, reader->volumes_opened > 1 ? reader->header : nullptr);
  if (valid) std::memcpy(reader->header, header, sizeof header);
  if (!valid || Le_Get16(header, kBackupVolumeNumber) != reader->volumes_opened) {
    mfbc_close(&reader->volume_fd);
    Zkr_SetErrorText(kZkrMfbcFile, path);
    return kZkrMfbcFile;
  }
  reader->crc = 0xFFFFFFFFu;
  return kZkrNone;
}

// Fills one request from as many volumes as it takes and returns fewer bytes than asked only at
// the end of the set, where 0 tells explode that there is no more input.
unsigned int Mfbc_ReadCallback(char* buffer, unsigned int* size, void* param) {
  auto* reader = static_cast<MfbcReader*>(param);
  unsigned int delivered = 0;
  while (delivered < *size) {
    // Read again in each round, because opening a volume replaces the header.
    std::uint32_t cumulative = Le_Get32(reader->header, kBackupCumulative);
    if (reader->position >= cumulative) {
      // The volume is used up: the set ends with its last volume, or with as many as expected.
      if (reader->volumes_opened >= reader->volumes_expected ||
          Le_Get16(reader->header, kBackupLastMark) != 0) {
        break;
      }
      const ZkrError opened = Mfbc_OpenNextVolume(reader);
      if (opened != kZkrNone) mfbc_raise(opened);
      // The new volume is tested from the top, so one that holds a header and no data leads on to
      // the next.
      continue;
    }
    const std::uint32_t left = cumulative - reader->position;
    const unsigned int n = std::min<std::uint32_t>(*size - delivered, left);
    // The same place counted from the file's start; a header whose counts disagree points
    // before the data.
    const std::int64_t offset = static_cast<std::int64_t>(reader->position) -
                                static_cast<std::int64_t>(cumulative) +
                                static_cast<std::int64_t>(Le_Get32(reader->header, kBackupVolumeLength));
    if (offset < static_cast<std::int64_t>(kMfbcHeaderSize) ||
        !mfbc_read_at(reader->volume_fd, static_cast<std::uint64_t>(offset), buffer + delivered, n)) {
      mfbc_raise_file(kZkrFileRead);
    }
    // The CRC covers the data alone; the header bytes are never fed into it.
    reader->crc = crc32_update(buffer + delivered, n, reader->crc);
    reader->position += n;
    delivered += n;
  }
  return delivered;
}

void Mfbc_WriteCallback(char* buffer, unsigned int* size, void* param) {
  auto* reader = static_cast<MfbcReader*>(param);
  if (*size == 0) return;
  std::size_t written = 0;
  while (written < *size) {
    // output_count is where this block starts, and it advances only when the whole block is
    // written, so partial writes are placed by adding written.
    const ssize_t w = pwrite(reader->output_fd, buffer + written, *size - written,
                             static_cast<off_t>(reader->output_count) + written);
    if (w <= 0) mfbc_raise_file(kZkrFileWrite);
    written += static_cast<std::size_t>(w);
  }
  reader->output_count += *size;
}

ZkrError Mfbc_Expand(const char* output_path, const char* first_path, int volumes) {
  MfbcReader reader{};
  reader.volume_fd = -1;
  reader.output_fd = -1;
  // Bad compressed data, a wrong size and a wrong CRC of the last volume share this class, which
  // depends on whether one file or a set was given.
  const ZkrError format_class = volumes < 2 ? kZkrLoading : kZkrMfbcProblem;
  bool created = false;
  const ZkrError result = Zkr_Run(kZkrOmsCantDecompress, first_path, [&] {
    MfbcFiles files{&reader};
    std::snprintf(reader.first_path, sizeof reader.first_path, "%s", first_path);
    std::snprintf(reader.output_path, sizeof reader.output_path, "%s", output_path);
    reader.volumes_expected = static_cast<std::uint16_t>(volumes < 1 ? 1 : volumes);
    const ZkrError opened = Mfbc_OpenNextVolume(&reader);
    if (opened != kZkrNone) mfbc_raise(opened);
    reader.output_fd = Zkr_OpenRetry(output_path, kZkrOpenCreate, kZkrRetryPause);
    if (reader.output_fd < 0) {
      const ZkrError failed = Zkr_DosErrorClass(kZkrFileWrite);
      Zkr_SetErrorText(failed, output_path);
      mfbc_raise(failed);
    }
    // From here on the output file is this call's to delete. A failure before this point leaves
    // whatever stood at output_path.
    created = true;
    std::vector<char> work(kExplodeWorkSize);
    if (explode(Mfbc_ReadCallback, Mfbc_WriteCallback, work.data(), &reader) != kCompressOk) {
      mfbc_raise(format_class);
    }
    if (reader.output_count != Le_Get32(reader.header, kBackupFamilySize)) mfbc_raise(format_class);
    // Mfbc_OpenNextVolume checks a volume's CRC when leaving it, and the last volume is never left
    // that way, so it is checked here.
    if (!Mfbc_CrcMatches(&reader)) mfbc_raise(format_class);
    // The descriptor is taken out of the reader before closing, so that MfbcFiles does not close
    // it again. Closing here instead of there lets a failed close count as a failed expansion.
    const int output_fd = reader.output_fd;
    reader.output_fd = -1;
    if (Zkr_CloseRetry(output_fd, kZkrRetryPause) != 0) mfbc_raise_file(kZkrFileWrite);
    const int volume_fd = reader.volume_fd;
    reader.volume_fd = -1;
    if (Zkr_CloseRetry(volume_fd, kZkrRetryPause) != 0) mfbc_raise_file(kZkrFileRead);
  });
  if (result != kZkrNone && created) unlink(output_path);
  return result;
}
