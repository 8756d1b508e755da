// What the files of a collection volume share: their names (a text of the production string pack
// formatted with the volume number, the record files with the pack's record extension), the
// question before an existing file is replaced, and the append that never leaves half a line or
// half a record behind.
//
// The raising helpers below run inside a production routine's frame (Zkr_Run), which turns what
// they raise into the routine's class with the path as reference.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/production/zkr_error.h"
#include "platform/win/types.h"

constexpr int kZkrVolumePathSize = 256;  // a volume file's path, its NUL included
// The record files' extension, in place of the text file's own.
constexpr unsigned kZkrTextRecordExtension = 9044;

// An open-or-closed volume file: its path and descriptor (-1 when closed).
struct ZkrVolumeFile {
  char path[kZkrVolumePathSize] = {};
  int fd = -1;
};

// folder + text `text_id` formatted with the volume, its extension replaced by text 9044 when
// record_extension is set. A path that does not fit (or no text) leaves out empty and answers
// false.
bool ZkrVolume_Path(char* out, const char* folder, unsigned text_id, unsigned long volume,
                    bool record_extension);
// Keeps path in the handle (closed); false when it does not fit.
bool ZkrVolume_SetPath(ZkrVolumeFile* file, const char* path);

// With an owner and an existing file, asks text `text_id` with the path: MB_OKCANCEL with the
// exclamation icon (yes_no false) or MB_YESNOCANCEL with the question icon and No the default.
// OK or Yes deletes the file, No keeps it, Cancel raises cancel_class.
void ZkrVolume_AskReplace(HWND owner, const char* path, unsigned text_id, bool yes_no,
                          ZkrError cancel_class);
// Opens the file for exclusive writing, creating it when missing; raises the file's class
// (Zkr_DosErrorClass of default_class).
int ZkrVolume_OpenWrite(const char* path, ZkrError default_class);
// Creates the file when missing and closes it again.
void ZkrVolume_Touch(const char* path, ZkrError default_class);
// Appends the bytes at the file's end. A failed or short write cuts the file back to its length
// before and raises write_class (cut_class when the cut fails too); the descriptor is closed and
// set to -1 first.
void ZkrVolume_Append(int* fd, const void* bytes, std::size_t length, ZkrError write_class,
                      ZkrError cut_class);
// Opens a file of fixed-size records for exclusive reading and answers their number: a missing
// file raises FILE_NOT_FOUND, an empty one the file class of read_class, a size that is no
// multiple of record_size bad_class (before a record is read).
int ZkrVolume_OpenRecords(const char* path, std::size_t record_size, ZkrError read_class,
                          ZkrError bad_class, std::uint32_t* count);
// Reads record `index` of `count` into bytes; read_class when it is past the end or short.
void ZkrVolume_ReadRecord(int fd, std::uint32_t count, std::uint32_t index, std::size_t record_size,
                          unsigned char* bytes, ZkrError read_class);
// Closes the descriptor (when open) and sets it to -1; a failure raises Zkr_DosErrorClass of
// default_class.
void ZkrVolume_Close(int* fd, ZkrError default_class);
// Closes without a word, for a routine's way out after a failure.
void ZkrVolume_Drop(int* fd);

// The longest place text handed to the region matcher and its log, its NUL included.
constexpr std::size_t kZkrPlaceSize = 256;
// The place text into out (kZkrPlaceSize bytes): a longer text keeps its end, where the matcher
// reads the region from.
const char* ZkrVolume_BoundPlace(const char* text, char* out);

// A routine over a volume file (Zkr_Run with the path as reference): a failure closes the file
// and clears the handle.
template <typename Work>
ZkrError ZkrVolume_Run(ZkrVolumeFile* file, const char* path, ZkrError default_class, Work&& work) {
  const std::string reference = path != nullptr ? path : "";
  const ZkrError result = Zkr_Run(default_class, reference.c_str(), work);
  if (result != kZkrNone) {
    ZkrVolume_Drop(&file->fd);
    file->path[0] = '\0';
  }
  return result;
}

// A growable text line of a volume file: fields each followed by a tab, the last tab becoming
// CR LF; a line longer than its limit is cut there (its end kept).
class ZkrVolumeLine {
 public:
  explicit ZkrVolumeLine(std::size_t limit) : limit_(limit < kCapacity ? limit : kCapacity) {}
  void Field(const char* text);
  void Number(long value);
  // The finished line: the last tab replaced by CR LF, cut to the limit.
  const char* Finish();
  std::size_t size() const { return size_; }

 private:
  static constexpr std::size_t kCapacity = 2048;
  std::size_t limit_;
  std::size_t size_ = 0;
  char text_[kCapacity + 3] = {};
};
