// Backups of family files: the whole file imploded into one stream and stored as one volume file
// on a fixed disk, or cut into volumes across removable disks, each volume starting with a
// 1180-byte header. Restore reads the volumes in order, checks them and explodes the stream back
// into a family file.
//
// The writer and the reader run inside the store's copy driver (DB_WriteFileVia, kinds
// kWriteBackup and kWriteRestore), which closes the open family file around them and puts a
// finished file in place of its target in one rename. All file access goes through the store's
// file-system seam, so tests can fail any step; removable disks are the drive layer's media.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/win/types.h"

struct FamilyFile;
namespace gvx::storage {
class File;
}

// The volume header: every volume file starts with these 1180 bytes, numbers little-endian.
constexpr std::size_t kBackupHeaderSize = 1180;
constexpr std::size_t kBackupSignature = 0;          // 100 bytes of 8-bit text (string 4349)
constexpr std::size_t kBackupHeaderSizeField = 100;  // u16: 1180
constexpr std::size_t kBackupFamilyPath = 102;       // 260 16-bit characters
constexpr std::size_t kBackupIndividuals = 622;      // u32
constexpr std::size_t kBackupFamilySize = 626;       // u32: the length of the stream's input
constexpr std::size_t kBackupTargetPath = 630;       // 256 16-bit characters
constexpr std::size_t kBackupDate = 1142;            // u32: low half of today's packed date
constexpr std::size_t kBackupTime = 1146;            // u32: seconds since 1970 (UTC)
constexpr std::size_t kBackupWord4 = 1150;           // u16: family-file header word at 4
constexpr std::size_t kBackupWord6 = 1152;           // u16: family-file header word at 6
constexpr std::size_t kBackupVersion = 1154;         // u16: family-file format version
constexpr std::size_t kBackupRevision = 1156;        // u32: 1 (a reader accepts 0 and 1)
constexpr std::size_t kBackupCrc = 1160;             // u32: CRC-32 of this volume's data
constexpr std::size_t kBackupCumulative = 1164;      // u32: bytes of all volumes so far
constexpr std::size_t kBackupVolumeLength = 1168;    // u32: this volume file's length
constexpr std::size_t kBackupLastMark = 1172;        // u16: 0, or the volume count on the last
constexpr std::size_t kBackupVolumeNumber = 1174;    // u16: from 1
constexpr std::size_t kBackupFlags = 1176;           // u32: bit 0 set, bit 2 while being written
constexpr std::size_t kBackupFamilyPathChars = 260;
constexpr std::size_t kBackupTargetPathChars = 256;
constexpr std::uint32_t kBackupFlagAlways = 1;
constexpr std::uint32_t kBackupFlagWriting = 4;

// Errors: the compressor failed (206), the expander failed (207), the backup is damaged (208),
// no memory for a work area (541).
constexpr std::int32_t kErrBackupImplode = 206;
constexpr std::int32_t kErrBackupExplode = 207;
constexpr std::int32_t kErrBackupDamaged = 208;
constexpr std::int32_t kErrBackupWorkArea = 541;

// Strings: the signature, the messages and the progress labels.
constexpr unsigned kStringBackupSignature = 4349;
constexpr unsigned kMsgBackupCancel = 4350;
constexpr unsigned kMsgBackupInsertDisk = 4351;
constexpr unsigned kMsgBackupDiskNotEmpty = 4352;
constexpr unsigned kMsgBackupReplaceOlder = 4353;
constexpr unsigned kMsgBackupDone = 4354;
constexpr unsigned kMsgBackupNotDone = 4355;
constexpr unsigned kMsgRestoreCancel = 4356;
constexpr unsigned kMsgRestoreInsertDisk = 4357;
constexpr unsigned kMsgRestoreWrongDisk = 4358;
constexpr unsigned kMsgRestoreFailed = 4359;
constexpr unsigned kLabelBackup = 4203;
constexpr unsigned kLabelRestore = 4360;

// One backup or restore, on the caller's stack.
struct BackupJob {
  unsigned char header[kBackupHeaderSize] = {};  // backup: the current volume's; restore: the
                                                 // last one read
  std::uint16_t volumes = 0;  // backup: volumes begun; restore: the volume expected or read
  bool removable = false;     // the target (backup) or the backup (restore) is on a removable disk
  int status = 2;             // 0 done, 2 not done
  FamilyFile* open_file = nullptr;
  HWND parent = nullptr;
  std::string name_path;  // written into the header's family-file path
  std::uint32_t individuals = 0;
  std::uint16_t word4 = 0, word6 = 0, version = 0;
  std::string source_path;  // backup: the family file; restore: the backup
  std::unique_ptr<gvx::storage::File> source;
  std::uint64_t position = 0;       // backup: source bytes read; restore: volume bytes consumed
  std::uint32_t crc = 0xFFFFFFFFu;  // the running CRC-32 of the current volume's data
  std::string target_path;          // backup: the chosen target; restore: the family file
  std::string volume_path;          // backup: the file each volume is written to
  std::unique_ptr<gvx::storage::File> volume;  // backup: the open volume; restore: the output
  std::uint32_t capacity = 0xFFFFFFFFu;        // bytes the current removable volume may hold
  std::uint64_t size = 0;  // backup: the source's size; restore: bytes written so far

  BackupJob();
  ~BackupJob();
  BackupJob(const BackupJob&) = delete;
  BackupJob& operator=(const BackupJob&) = delete;
};

// Backs up the closed family file at source to target; the header takes the name path, count,
// words and version given. True when done. Shows no message.
bool Backup_Run(HWND parent, const char* name_path, std::uint32_t individuals, std::uint16_t word4,
                std::uint16_t word6, std::uint16_t version, const char* source, const char* target);
// Restores the backup into a new family file at family_path; message 4359 when it fails.
bool Backup_RestoreRun(HWND parent, const char* family_path, const char* backup_path);
// Whether the file is the first volume of a backup whose header a restore accepts.
bool Backup_IsBackupFile(const char* path);

// The copy driver's workers; a null volume path means the job's target path.
bool Backup_Write(BackupJob* job, const char* volume_path);
bool Backup_Read(BackupJob* job, const char* output_path);

void BackupHeader_Init(BackupJob* job);
bool BackupHeader_Read(BackupJob* job, bool probe);
void BackupHeader_Write(BackupJob* job, bool closing);

// The label a removable volume's disk gets: "F" with the backup date's year modulo 100, month,
// day and the volume number modulo 1000 ("F0403050012" for volume 12 of 5 March 2004).
std::string Backup_VolumeLabel(std::uint32_t packed_date_low, std::uint16_t volume);

// Gives the store's copy driver the writer and the reader. gvx's entry runs it.
void Backup_InitModule();
