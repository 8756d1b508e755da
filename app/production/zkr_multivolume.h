// The production side of the backup format: a submitted backup is one volume file or a set of
// them spread over floppy disks, each beginning with the 1180-byte volume header of the file
// exchange's backups (app/exchange/backup/backup.h) and continuing with its share of the imploded
// family file. These routines recognise a volume, summarise its header, and expand a set back
// into one family file, streaming it volume by volume with each volume's CRC-32 checked.
//
// Volume 1 is the given file; volume n lies beside it with the numbered extension of part n
// (Zkr_NumberedExt: the volumes of a set ending in FBC end in F02, F03, ...).
//
// The header's word at 622 is the family file's individual count and the one at 626 its size in
// bytes, as the backup writer fills them: the expansion checks its output against the size.
#pragma once

#include <cstdint>

#include "app/production/zkr_error.h"
#include "app/production/zkr_files.h"
#include "wrapper/date_packed.h"

constexpr std::uint32_t kMfbcHeaderSize = 1180;
constexpr int kMfbcSignatureTail = 12;  // characters of the signature compared
constexpr int kMfbcNameSize = 260;
constexpr int kMfbcSecondNameSize = 256;

struct MfbcVolumeInfo {
  std::int16_t volume;         // from 1
  std::int16_t total_volumes;  // 0 except on the last volume of a set
  char file_name[kMfbcNameSize];  // of the backed-up family file (low bytes of its 16-bit text)
  std::uint32_t individuals;      // the family file's individuals in use
  std::uint32_t source_size;      // the family file's bytes before compression
  char second_name[kMfbcSecondNameSize];
  std::uint32_t cumulative;  // header and data bytes of this volume and all before it
  PackedDate date;           // the backup's date
  std::uint32_t time;        // the backup's time, seconds since 1970
};

// One expansion's state, owned by Mfbc_Expand and handed to explode's callbacks.
struct MfbcReader {
  unsigned char header[kMfbcHeaderSize];  // the current volume's
  std::uint32_t crc;                      // running CRC-32 of the current volume's data
  std::int16_t volumes_opened;
  std::uint16_t volumes_expected;
  std::uint32_t output_count;
  char first_path[kZkrPathSize];
  int volume_fd;
  std::uint32_t position;  // counted like the header's cumulative byte count
  char output_path[kZkrPathSize];
  int output_fd;
};

// Whether the header is a complete volume of a backup of this program, and, given the previous
// volume's header, of the same backup.
bool Mfbc_CheckHeader(const unsigned char* header, const unsigned char* previous);
// True when the file begins with a valid volume header; then gives its volume number and
// whether it knows the set's total (it is the last volume). Either out argument may be null.
bool Mfbc_IsVolume(const char* path, std::int16_t* volume, bool* has_total);
// 0, a file class, or MFBC_FILE for a file that is no volume.
ZkrError Mfbc_ReadVolumeInfo(const char* path, MfbcVolumeInfo* info);
// Expands the set of `volumes` volume files that begins with first_path into output_path; 0 or a
// class. A failed expansion leaves no output file.
ZkrError Mfbc_Expand(const char* output_path, const char* first_path, int volumes);

// explode's callbacks (param: the MfbcReader).
unsigned int Mfbc_ReadCallback(char* buffer, unsigned int* size, void* param);
void Mfbc_WriteCallback(char* buffer, unsigned int* size, void* param);
// Closes the current volume after checking its CRC and opens the next one; 0 or a class.
ZkrError Mfbc_OpenNextVolume(MfbcReader* reader);
// Inverts the running CRC and compares it with the current header's.
bool Mfbc_CrcMatches(MfbcReader* reader);

// The path of volume n of the set that begins with first_path, in out (kZkrPathSize bytes);
// false when it would not fit.
bool Mfbc_VolumePath(const char* first_path, int volume, char* out);

// Test seam: the pause before each read of Mfbc_IsVolume (1 s, for a floppy drive to settle).
void mfbc_set_settle_pause(double seconds);
