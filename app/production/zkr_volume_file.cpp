/*
 * Builds volume file paths, asks before an old file goes, and opens, appends to, reads and closes
 * files by descriptor. A writer takes its descriptor from ZkrVolume_OpenWrite, passes its address
 * to ZkrVolume_Append and ends with ZkrVolume_Close; a reader hands the count from
 * ZkrVolume_OpenRecords to ZkrVolume_ReadRecord. errno carries the cause of a failure up to the
 * raise, so cleanup in between must preserve it. ZkrVolumeLine assembles a line in memory and
 * touches no file.
 */
#include "app/production/zkr_volume_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/production/zkr_files.h"
#include "app/production/zkr_strings.h"
#include "platform/win/dialog.h"
#include "platform/win/message_box.h"
#include "wrapper/instance.h"

namespace {

[[noreturn]] void volume_raise_file(ZkrError default_class) {
  Zkr_Error(Zkr_DosErrorClass(default_class), __FILE__, __LINE__);
}

}  // namespace

bool ZkrVolume_Path(char* out, const char* folder, unsigned text_id, unsigned long volume,
                    bool record_extension) {
  out[0] = '\0';
  char name[kZkrVolumePathSize];
  const char* format = Zkr_String(text_id);
  if (format[0] == '\0') return false;
  // snprintf answers the length the whole name needs, so a result of 256 or more means it was cut;
  // a cut name could be another file's.
  const int length = std::snprintf(name, sizeof name, format, volume);
  if (length < 0 || length >= static_cast<int>(sizeof name)) return false;
  if (record_extension) {
    char extension[32];
    Zkr_LoadString(kZkrTextRecordExtension, extension, sizeof extension);
    // The dot is sought before the folder is put in front, so a dot in a folder name cannot match.
    // The extension text must bring its own dot: "V12.TXT" with ".REC" keeps a stem of 3 and
    // becomes "V12.REC".
    char* dot = std::strrchr(name, '.');
    if (dot == nullptr) dot = name + length;
    const std::size_t stem = static_cast<std::size_t>(dot - name);
    if (stem + std::strlen(extension) >= sizeof name) return false;
    std::strcpy(dot, extension);
  }
  const int whole =
      std::snprintf(out, kZkrVolumePathSize, "%s%s", folder != nullptr ? folder : "", name);
  if (whole < 0 || whole >= kZkrVolumePathSize) {
    out[0] = '\0';
    return false;
  }
  return true;
}

bool ZkrVolume_SetPath(ZkrVolumeFile* file, const char* path) {
  // Overwritten without a close, so the handle must not hold an open descriptor here.
  file->fd = -1;
  file->path[0] = '\0';
  if (path == nullptr || std::strlen(path) >= sizeof file->path) return false;
  std::strcpy(file->path, path);
  return true;
}

void ZkrVolume_AskReplace(HWND owner, const char* path, unsigned text_id, bool yes_no,
                          ZkrError cancel_class) {
  if (owner == nullptr || !Zkr_Exists(path)) return;
  char text[kZkrVolumePathSize + kZkrStringSize];
  std::snprintf(text, sizeof text, Zkr_String(text_id), path);
  const UINT type =
      yes_no ? MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2 : MB_OKCANCEL | MB_ICONEXCLAMATION;
  const int answer = MessageBox(owner, text, Gvx_GetAppName(), type);
  if (answer == IDNO) return;
  // Anything but a clear yes counts as a cancel, including the 0 MessageBox gives when it fails,
  // so the file is not deleted unasked.
  if (answer != IDYES && answer != IDOK) Zkr_Error(cancel_class, __FILE__, __LINE__);
  const ZkrError deleted = Zkr_DeleteFile(path);
  if (deleted != kZkrNone) Zkr_Error(deleted, __FILE__, __LINE__);
}

int ZkrVolume_OpenWrite(const char* path, ZkrError default_class) {
  // An existing file is opened as it is: an earlier run's lines or records are kept unless the
  // question above removed them.
  struct stat st {};
  const int mode = stat(path, &st) == 0 ? kZkrOpenWrite : kZkrOpenCreate;
  const int fd = Zkr_OpenRetry(path, mode | kZkrOpenExclusive, kZkrRetryPause);
  if (fd < 0) volume_raise_file(default_class);
  return fd;
}

void ZkrVolume_Touch(const char* path, ZkrError default_class) {
  int fd = ZkrVolume_OpenWrite(path, default_class);
  ZkrVolume_Close(&fd, default_class);
}

void ZkrVolume_Append(int* fd, const void* bytes, std::size_t length, ZkrError write_class,
                      ZkrError cut_class) {
  // The old end is both where the write starts and the length to cut back to: if 40 of 100 bytes
  // reach a 300-byte file, it goes from 340 back to 300.
  const off_t before = lseek(*fd, 0, SEEK_END);
  if (before < 0) {
    ZkrVolume_Drop(fd);
    volume_raise_file(write_class);
  }
  const long written =
      Zkr_WriteRetry(*fd, bytes, static_cast<std::uint32_t>(length), kZkrRetryPause);
  if (written == static_cast<long>(length)) return;
  // Saved now because ftruncate may overwrite errno before the class is chosen from it.
  const int error = errno;
  // Half a line or record would make every later one unreadable: the file goes back to where it
  // was before this write.
  const bool cut = ftruncate(*fd, before) == 0;
  ZkrVolume_Drop(fd);
  if (!cut) Zkr_Error(cut_class, __FILE__, __LINE__);
  // A short write is the writer's own class; a failed one says why the system refused it.
  if (written >= 0) Zkr_Error(write_class, __FILE__, __LINE__);
  errno = error;
  volume_raise_file(write_class);
}

int ZkrVolume_OpenRecords(const char* path, std::size_t record_size, ZkrError read_class,
                          ZkrError bad_class, std::uint32_t* count) {
  struct stat st {};
  if (stat(path, &st) != 0 || S_ISDIR(st.st_mode)) Zkr_Error(kZkrFileNotFound, __FILE__, __LINE__);
  if (st.st_size < 1) {
    // stat succeeded, so errno may still hold an older, unrelated failure; cleared, it cannot
    // colour the class.
    errno = 0;
    volume_raise_file(read_class);
  }
  // A size that no whole number of records fills is no record file: refused before reading.
  if (static_cast<std::size_t>(st.st_size) % record_size != 0) {
    Zkr_Error(bad_class, __FILE__, __LINE__);
  }
  const int fd = Zkr_OpenRetry(path, kZkrOpenRead | kZkrOpenExclusive, kZkrRetryPause);
  if (fd < 0) volume_raise_file(read_class);
  *count = static_cast<std::uint32_t>(static_cast<std::size_t>(st.st_size) / record_size);
  return fd;
}

void ZkrVolume_ReadRecord(int fd, std::uint32_t count, std::uint32_t index, std::size_t record_size,
                          unsigned char* bytes, ZkrError read_class) {
  if (fd < 0 || index >= count) Zkr_Error(read_class, __FILE__, __LINE__);
  // pread takes its own offset, so records can be read in any order; index 2 of 128-byte records
  // starts at 256. The factors are widened first to keep the product from wrapping at 32 bits.
  const ssize_t n =
      pread(fd, bytes, record_size, static_cast<off_t>(index) * static_cast<off_t>(record_size));
  if (n != static_cast<ssize_t>(record_size)) volume_raise_file(read_class);
}

void ZkrVolume_Close(int* fd, ZkrError default_class) {
  if (*fd < 0) return;
  // The handle is marked closed before the attempt, so a raise here cannot lead ZkrVolume_Drop to
  // close the same number again.
  const int was = *fd;
  *fd = -1;
  if (Zkr_CloseRetry(was, kZkrRetryPause) != 0) volume_raise_file(default_class);
}

void ZkrVolume_Drop(int* fd) {
  if (*fd < 0) return;
  // close may change errno, which the caller's raise still needs.
  const int error = errno;
  close(*fd);
  *fd = -1;
  errno = error;
}

const char* ZkrVolume_BoundPlace(const char* text, char* out) {
  const char* from = text != nullptr ? text : "";
  const std::size_t length = std::strlen(from);
  // A text of 300 characters starts at offset 45, leaving 255 and the NUL.
  if (length >= kZkrPlaceSize) from += length - (kZkrPlaceSize - 1);
  std::memcpy(out, from, std::strlen(from) + 1);
  return out;
}

void ZkrVolumeLine::Field(const char* text) {
  const std::size_t room = limit_ > 2 ? limit_ - 2 : 0;  // CR LF always fits
  for (const char* p = text != nullptr ? text : ""; *p != '\0' && size_ < room; ++p) {
    // A tab or line break inside a field would start a column or a line of its own.
    const char c = *p == '\t' || *p == '\r' || *p == '\n' ? ' ' : *p;
    text_[size_++] = c;
  }
  // A full line gets no tab, and later fields then add nothing.
  if (size_ < room) text_[size_++] = '\t';
}

void ZkrVolumeLine::Number(long value) {
  char digits[24];
  std::snprintf(digits, sizeof digits, "%ld", value);
  Field(digits);
}

const char* ZkrVolumeLine::Finish() {
  // One tab goes, so an empty last field keeps its column: "A" and "" end as "A", tab, CR LF. Call
  // this once per line, since size_ is not reset.
  if (size_ > 0 && text_[size_ - 1] == '\t') --size_;
  text_[size_++] = '\r';
  text_[size_++] = '\n';
  text_[size_] = '\0';
  return text_;
}
