/*
 * Packs a family file into a compressed backup of one or more volumes and unpacks it again.
 * Backup_Run and Backup_RestoreRun fill a BackupJob, and the work comes back through the store
 * hooks to Backup_Write and Backup_Read, so Backup_InitModule has to run first. There implode and
 * explode drive the copy through callbacks, which change volumes themselves in the middle of the
 * stream. The job's header is shared state: it is what goes to disk, and its cumulative and volume
 * lengths also serve as the cursors of the callbacks. Errors end in the worker's ErrorFrame, and
 * finish then closes the files and deletes an incomplete output.
 */
#include "app/exchange/backup/backup.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <new>
#include <vector>

#include "app/store/family_file.h"
#include "app/store/file_copy.h"
#include "app/store/module_hooks.h"
#include "app/store/progress.h"
#include "platform/compress/implode.h"
#include "platform/le_bytes.h"
#include "platform/storage/file_system.h"
#include "platform/win/code_page.h"
#include "platform/win/drives.h"
#include "wrapper/date_compare.h"
#include "wrapper/date_packed.h"
#include "wrapper/error.h"
#include "wrapper/files.h"
#include "wrapper/ini.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"
#include "wrapper/wait_box.h"

namespace {

using gvx::storage::File;
using gvx::storage::FsStatus;
using gvx::storage::LockKind;
using gvx::storage::OpenAccess;
using gvx::storage::OpenDisposition;

constexpr int kLevelDropped = 5;  // errors up to this level end a backup quietly

// Runs a file-system call, offering Retry for as long as it fails.
template <typename Call>
void Retry(Call&& call) {
  // The call is repeated from its beginning, so it must leave nothing behind when it fails; this
  // is why the lambdas that open a file reset the handle before they return an error.
  for (;;) {
    const FsStatus st = call();
    if (st == FsStatus::kOk) return;
    Error(DB_FsErrorCode(st), 1);
  }
}

// The header is kept in its on-disk form, little-endian bytes, so it can be written and compared
// without conversion.
std::uint16_t get16(const BackupJob* job, std::size_t at) { return Le_Get16(job->header, at); }
std::uint32_t get32(const BackupJob* job, std::size_t at) { return Le_Get32(job->header, at); }
void put16(BackupJob* job, std::size_t at, std::uint16_t v) { Le_Put16(job->header, at, v); }
void put32(BackupJob* job, std::size_t at, std::uint32_t v) { Le_Put32(job->header, at, v); }

// An 8-bit path widened into `chars` 16-bit characters, NUL-terminated, the rest zero.
void put_wide(unsigned char* header, std::size_t at, std::size_t chars, const std::string& text) {
  std::u16string wide = ansi_to_wide(text);
  // One character is kept for the NUL: a field of 10 characters holds 9 of the path. The zeros
  // after it matter too, because header_fields_equal compares the whole field.
  if (wide.size() > chars - 1) wide.resize(chars - 1);
  for (std::size_t i = 0; i < chars; ++i) {
    Le_Put16(header, at + 2 * i, i < wide.size() ? static_cast<std::uint16_t>(wide[i]) : 0);
  }
}

std::string native(const std::string& path) { return native_path(path); }

// A missing key reads as off, so the integrity checks stay strict unless the settings say
// otherwise.
bool ini_flag(const char* key) { return Ini_GetBool("Options", key, 0) != 0; }

// The removable disk's folder that holds a path (its mount point); empty when none does.
std::string media_root(const std::string& path) {
  const std::string p = native(path);
  std::string best;
  for (int drive = 0; drive < 26; ++drive) {
    const std::string root = drive_root(drive);
    if (root.empty() || root == "/") continue;
    // The slash keeps /media/disk from claiming a path under /media/disk2. Of several matching
    // roots the longest wins, so with /media and /media/disk both mounted, /media/disk/a belongs
    // to the second.
    const bool holds = p == root || p.rfind(root + "/", 0) == 0;
    if (holds && root.size() > best.size()) best = root;
  }
  return best;
}

// The question after Cancel: Yes stops the run (the silent cancel error), No returns to the
// prompt of the same volume.
void ask_cancel(BackupJob* job, unsigned question) {
  if (MsgBox_StringId(job->parent, question, MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION) == IDYES) {
    Error(kErrCancelled, 0);
  }
}

// A write that failed: disk full on a fixed disk is 530, anything else 527; both offer Retry.
void write_failed(const BackupJob* job, FsStatus st) {
  Error(st == FsStatus::kNoSpace && !job->removable ? kErrDbMediumFull : kErrCopyWrite, 1);
}

void write_at(BackupJob* job, std::uint64_t offset, const void* data, std::size_t n) {
  // A retry writes the whole block again at the same offset, so whatever part the failed attempt
  // wrote is overwritten.
  for (;;) {
    const FsStatus st = job->volume->WriteAt(offset, data, n);
    if (st == FsStatus::kOk) return;
    write_failed(job, st);
  }
}

// Closes the open volume, its bytes made durable first (a disk may be taken out next).
void close_volume(BackupJob* job) {
  if (job->volume == nullptr) return;
  const FsStatus st = job->volume->Sync();
  // The file is released before the error is raised, so it is closed whichever way this ends.
  job->volume.reset();
  if (st != FsStatus::kOk) Error(DB_FsErrorCode(st), 0);
}

// What lies at the volume path of a removable disk: 0 nothing, 1 a volume of this very backup,
// 2 another (older) backup or a file too short to be one.
int existing_volume(BackupJob* job) {
  for (;;) {
    std::unique_ptr<File> file;
    const FsStatus st = DB_FileSystem()->Open(native(job->volume_path), OpenAccess::kRead,
                                              OpenDisposition::kOpenExisting, &file);
    if (st == FsStatus::kNotFound) return 0;
    if (st != FsStatus::kOk) {
      Error(DB_FsErrorCode(st), 1);
      continue;
    }
    unsigned char head[kBackupHeaderSize] = {};
    std::size_t got = 0;
    const FsStatus read = file->ReadAt(0, head, sizeof head, &got);
    if (read != FsStatus::kOk) {
      Error(DB_FsErrorCode(read), 1);
      continue;
    }
    if (got < kBackupHeaderSize) return 2;
    // BackupHeader_Init sets date and time once per run, so the two together tell this run's
    // volumes from those of another backup.
    const bool same = Le_Get32(head, kBackupDate) == get32(job, kBackupDate) &&
                      Le_Get32(head, kBackupTime) == get32(job, kBackupTime);
    return same ? 1 : 2;
  }
}

bool root_is_empty(const std::string& root) {
  std::error_code ec;
  std::filesystem::directory_iterator it(root, ec);
  // A directory that can't be opened also counts as empty, so true does not prove that the disk
  // can be read.
  return ec || it == std::filesystem::directory_iterator();
}

// Prepares the next removable disk: asks for it, makes room for the volume file and notes how
// much it may hold.
void prepare_disk(BackupJob* job) {
  // The first disk is tried without asking, as it may already be in the drive. From the second
  // volume on, and on each new pass of the loop, the user is asked first.
  bool prompt = job->volumes > 1;
  for (;;) {
    if (prompt) {
      const int answer =
          MsgBox_StringId(job->parent, kMsgBackupInsertDisk, MB_OKCANCEL | MB_ICONEXCLAMATION,
                          static_cast<unsigned>(job->volumes));
      if (answer != IDOK) {
        ask_cancel(job, kMsgBackupCancel);
        continue;
      }
    }
    prompt = true;
    const int existing = existing_volume(job);
    bool replaced = false;
    if (existing == 2) {
      const int answer =
          MsgBox_StringId(job->parent, kMsgBackupReplaceOlder,
                          MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION, job->volume_path.c_str());
      if (answer != IDYES) continue;
      DB_DeleteFile(native(job->volume_path).c_str());
      replaced = true;
    }
    const std::string root = media_root(job->volume_path);
    // After an older backup was replaced, the disk may still hold other files, and they are
    // accepted. Otherwise the root must be empty. A volume of this same backup is not offered for
    // replacement: it means that an earlier disk of the run is still in the drive.
    if (!replaced) {
      bool go_on = false;
      for (;;) {
        if (existing != 1 && root_is_empty(root)) {
          go_on = true;
          break;
        }
        const int answer =
            MsgBox_StringId(job->parent, kMsgBackupDiskNotEmpty, MB_OKCANCEL | MB_ICONSTOP,
                            static_cast<unsigned>(job->volumes));
        if (answer != IDOK) {
          ask_cancel(job, kMsgBackupCancel);
          break;  // back to the insert prompt
        }
        // The user may have changed the disk while the message was up, so both the volume file and
        // the root are looked at afresh instead of relying on the earlier answer.
        if (existing_volume(job) == 0 && root_is_empty(root)) {
          go_on = true;
          break;
        }
      }
      if (!go_on) continue;
    }
    // Asked after the deletion above, so the space of a replaced volume counts as free.
    std::uint64_t free_bytes = 0;
    if (!GetDiskFreeSpaceEx(root.c_str(), &free_bytes, nullptr, nullptr)) free_bytes = 0;
    // The header's lengths have 32 bits, so a disk with 8 GB free is taken as 0xFFFFFFFF bytes.
    job->capacity = static_cast<std::uint32_t>(std::min<std::uint64_t>(free_bytes, 0xFFFFFFFFu));
    const std::string label = Backup_VolumeLabel(get32(job, kBackupDate), job->volumes);
    SetVolumeLabel(root.c_str(), label.c_str());  // media that can't be relabelled keep theirs
    return;
  }
}

// Begins the next volume: the previous one closed with its final header, the disk prepared, the
// file made and its header written as "being written".
void volume_start(BackupJob* job) {
  if (job->removable) {
    // The old volume is finished before the number goes up, because its closing header must still
    // carry its own number and checksum. On the first call there is no volume to close.
    if (job->volume != nullptr) {
      BackupHeader_Write(job, true);
      close_volume(job);
    }
    ++job->volumes;
    put16(job, kBackupVolumeNumber, job->volumes);
    prepare_disk(job);
  } else {
    job->capacity = 0xFFFFFFFFu;
    ++job->volumes;
    put16(job, kBackupVolumeNumber, job->volumes);
  }
  Retry([&] {
    FsStatus st = DB_FileSystem()->Open(native(job->volume_path), OpenAccess::kReadWrite,
                                        OpenDisposition::kOpenOrCreate, &job->volume);
    // Opening keeps the contents of an existing file, so they are cut off here; otherwise a longer
    // old file would leave its tail behind the new data.
    if (st == FsStatus::kOk) st = job->volume->Truncate(0);
    if (st != FsStatus::kOk) job->volume.reset();
    return st;
  });
  // Headers count in both lengths. If the first volume ended at 1000 bytes, the second begins with
  // a cumulative length of 1000 plus the header size and a volume length of just the header size.
  // restore_read relies on this to turn a position into a file offset.
  put32(job, kBackupCumulative, get32(job, kBackupCumulative) + kBackupHeaderSize);
  put32(job, kBackupVolumeLength, kBackupHeaderSize);
  BackupHeader_Write(job, false);
}

// The progress of position in total, in the box's 32-bit figures.
void progress(std::uint64_t position, std::uint64_t total) {
  // Rounding the divisor up keeps the scaled total within 0xFFFFFF. For a total of 50,000,000 the
  // scale is 2 + 1 = 3, so position 25,000,000 is shown as 8,333,333 of 16,666,666.
  const std::uint64_t scale = total > 0xFFFFFFu ? total / 0xFFFFFFu + 1 : 1;
  WaitBox(static_cast<std::uint32_t>(position / scale), static_cast<std::uint32_t>(total / scale),
          1);
}

// The input callback of implode, which takes a return of 0 as the end of the data. Clamping the
// position to the size keeps the unsigned subtraction from wrapping.
unsigned int backup_read(char* buf, unsigned int* size, void* param) {
  auto* job = static_cast<BackupJob*>(param);
  const std::uint64_t left = job->size - std::min(job->position, job->size);
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(*size, left));
  std::size_t got = 0;
  if (want > 0) {
    Retry([&] { return job->source->ReadAt(job->position, buf, want, &got); });
  }
  job->position += got;
  progress(job->position, job->size);
  return static_cast<unsigned int>(got);
}

// The output callback of implode. A block may straddle volumes: with 4096 bytes to write and room
// for 1000, it writes 1000, starts the next volume and puts the other 3096 there.
void backup_write(char* buf, unsigned int* size, void* param) {
  auto* job = static_cast<BackupJob*>(param);
  unsigned int left = *size;
  while (left > 0) {
    // Unsigned, as the volume format has it: a capacity of 0 (unknown) sets no limit.
    const std::uint32_t room = job->capacity - get32(job, kBackupVolumeLength);
    // With capacity 0 and a volume length of 1000, room wraps to 4,294,966,296, so the block is
    // written whole.
    const unsigned int n = std::min<std::uint32_t>(left, room);
    if (n == 0) {
      volume_start(job);
      continue;
    }
    write_at(job, get32(job, kBackupVolumeLength), buf, n);
    // The checksum covers the compressed bytes of the current volume without its header, since the
    // header is written again at closing. volume_start resets it through BackupHeader_Write.
    job->crc = crc32_update(buf, n, job->crc);
    put32(job, kBackupCumulative, get32(job, kBackupCumulative) + n);
    put32(job, kBackupVolumeLength, get32(job, kBackupVolumeLength) + n);
    buf += n;
    left -= n;
  }
}

// job->crc is the running value, started at 0xFFFFFFFF, while a closed header holds its
// complement.
bool crc_matches(const BackupJob* job) { return ~job->crc == get32(job, kBackupCrc); }

// Opens the next volume of a restore, asking for its disk, and takes its header.
void next_volume(BackupJob* job) {
  // The volume just read is checked before its header is replaced by the next one. The last volume
  // never gets here; Backup_Read checks it at the end, under a different setting.
  if (job->removable && job->source != nullptr) {
    if (!crc_matches(job) && !ini_flag("IgnoreCRCFailure")) Error(kErrBackupDamaged, 0);
  }
  job->source.reset();
  ++job->volumes;
  bool prompt = job->volumes > 1;
  for (;;) {
    if (prompt) {
      const int answer =
          MsgBox_StringId(job->parent, kMsgRestoreInsertDisk, MB_OKCANCEL | MB_ICONEXCLAMATION,
                          static_cast<unsigned>(job->volumes));
      if (answer != IDOK) {
        ask_cancel(job, kMsgRestoreCancel);
        continue;
      }
    }
    prompt = true;
    Retry([&] {
      FsStatus st = DB_FileSystem()->Open(native(job->source_path), OpenAccess::kRead,
                                          OpenDisposition::kOpenExisting, &job->source);
      if (st == FsStatus::kOk) st = job->source->Lock(LockKind::kShared);
      if (st != FsStatus::kOk) job->source.reset();
      return st;
    });
    // BackupHeader_Read moves the position past the header even for a volume with the wrong
    // number, so the old value is put back before another disk is tried.
    const std::uint64_t before = job->position;
    const bool accepted = BackupHeader_Read(job, false);
    if (accepted && get16(job, kBackupVolumeNumber) == job->volumes) {
      job->crc = 0xFFFFFFFFu;
      return;
    }
    job->position = before;
    job->source.reset();
    // A backup on a fixed disk has no other disk to ask for, so a refused header ends the restore.
    if (!job->removable) Error(kErrBackupDamaged, 0);
    if (accepted) continue;  // a volume of this backup, but not the one wanted
    for (;;) {
      const int answer =
          MsgBox_StringId(job->parent, kMsgRestoreWrongDisk, MB_OKCANCEL | MB_ICONSTOP,
                          static_cast<unsigned>(job->volumes));
      if (answer == IDOK) break;
      ask_cancel(job, kMsgRestoreCancel);
    }
    // The wrong-disk message has already asked for the right volume, so the next attempt opens the
    // file without a second prompt.
    prompt = false;
  }
}

// The input callback of explode. job->position runs through all volumes, headers included, and is
// measured against the cumulative length in the current header. Reaching that length means the
// volume is used up.
unsigned int restore_read(char* buf, unsigned int* size, void* param) {
  auto* job = static_cast<BackupJob*>(param);
  unsigned int wanted = *size;
  unsigned int total = 0;
  while (wanted > 0) {
    const auto position = static_cast<std::uint32_t>(job->position);
    const std::uint32_t cumulative = get32(job, kBackupCumulative);
    if (position == cumulative) {
      // A nonzero mark means that no volume follows; the short count returned then tells explode
      // that the input has ended.
      if (get16(job, kBackupLastMark) != 0) break;
      next_volume(job);
      continue;
    }
    const std::uint32_t left = cumulative - position;
    const std::uint32_t n = std::min(wanted, left);
    // The volume begins at cumulative minus its own length. For a second volume of 600 bytes with
    // cumulative 1600, position 1100 gives offset 1100 + 600 - 1600 = 100, with 500 bytes left to
    // read.
    const std::uint32_t offset = position + get32(job, kBackupVolumeLength) - cumulative;
    std::size_t got = 0;
    Retry([&] { return job->source->ReadAt(offset, buf, n, &got); });
    // A volume shorter than its header says: the bytes will never come.
    if (got == 0) Error(kErrBackupDamaged, 0);
    job->crc = crc32_update(buf, got, job->crc);
    job->position += got;
    buf += got;
    wanted -= static_cast<unsigned int>(got);
    total += static_cast<unsigned int>(got);
  }
  return total;
}

// The output callback of explode; job->size is both the write offset and the count of bytes
// restored. write_failed is not used because job->removable describes the backup's disk here, not
// the one being written, so a full disk is reported as full in either case.
void restore_write(char* buf, unsigned int* size, void* param) {
  auto* job = static_cast<BackupJob*>(param);
  for (;;) {
    const FsStatus st = job->volume->WriteAt(job->size, buf, *size);
    if (st == FsStatus::kOk) break;
    Error(st == FsStatus::kNoSpace ? kErrDbMediumFull : kErrCopyWrite, 1);
  }
  job->size += *size;
  progress(job->size, get32(job, kBackupFamilySize));
}

std::vector<char> work_area(unsigned int size) {
  try {
    return std::vector<char>(size);
  } catch (const std::bad_alloc&) {
    Error(kErrBackupWorkArea, 0);
  }
  return {};
}

// The end of a worker: the output closed (a failing close is an error of its own unless one is
// being handled), the file being written deleted after an error, the source closed. Errors of
// level 5 or below are dropped (false); worse ones go on.
bool finish(BackupJob* job, ErrorCode code, const std::string& written_path) {
  // The worker's frame has ended by now, so this step has its own; a failure then becomes the code
  // handled below instead of skipping the cleanup.
  if (code == 0 && job->volume != nullptr) {
    ErrorFrame frame;
    code = frame.Run([&] {
      const FsStatus st = job->volume->Sync();
      // A close that fails loses what was written: as a failed write.
      if (st != FsStatus::kOk) Error(kErrCopyWrite, 0);
    });
  }
  job->volume.reset();
  if (code != 0) {
    job->status = 2;
    // A failing deletion is caught and cleared, so the first error remains the one reported. The
    // output was closed before this, and the deletion applies to the path passed in, which for a
    // backup is the volume path.
    ErrorFrame frame;
    frame.Run([&] { DB_DeleteFile(native(written_path).c_str()); });
    ErrorClear();
  }
  job->source.reset();
  // A code of 0 is not enough: when implode or explode reports an abort, the worker ends without
  // an error but also without setting the status to 0.
  if (code == 0) return job->status == 0;
  if (ErrorLevel(code) <= kLevelDropped) {
    ErrorClear();
    return false;
  }
  ErrorSet(code);
  ErrorLongJmp(code);
}

// Compares what stays the same throughout one backup. Checksum, lengths, volume number, last mark
// and flags differ between volumes and are left out.
bool header_fields_equal(const unsigned char* a, const unsigned char* b) {
  const auto same = [&](std::size_t at, std::size_t n) {
    return std::equal(a + at, a + at + n, b + at);
  };
  const PackedDate da = DateNew(Le_Get32(a, kBackupDate));
  const PackedDate db = DateNew(Le_Get32(b, kBackupDate));
  return same(kBackupFamilyPath, 2 * kBackupFamilyPathChars) && same(kBackupIndividuals, 4) &&
         same(kBackupFamilySize, 4) && same(kBackupTargetPath, 2 * kBackupTargetPathChars) &&
         DateCompare(da, db) == 0 && same(kBackupTime, 4) && same(kBackupWord4, 6);
}

// The hook's path of the source is ignored because the job carries its own. The state must point
// to the BackupJob that the run function passed in.
bool run_hook_write(HWND, const char*, const char* target, void* state) {
  return Backup_Write(static_cast<BackupJob*>(state), target);
}
bool run_hook_read(HWND, const char*, const char* target, void* state) {
  return Backup_Read(static_cast<BackupJob*>(state), target);
}

}  // namespace

BackupJob::BackupJob() = default;
BackupJob::~BackupJob() = default;

std::string Backup_VolumeLabel(std::uint32_t packed_date_low, std::uint16_t volume) {
  const PackedDate date = DateNew(packed_date_low);
  char label[32];
  // For 5 March 2024 and volume 2 this gives F2403050002, which is exactly 11 characters. The
  // volume number is taken modulo 1000, so volume 1001 is labelled like volume 1.
  std::snprintf(label, sizeof label, "F%02u%02u%02u%04u", unsigned(DateGetYear(date) % 100),
                unsigned(DateGetMonth(date) % 100), unsigned(DateGetDay(date) % 100),
                unsigned(volume % 1000));
  // The longest label a disk takes; a longer one is never set.
  return std::string(label).size() <= 11 ? std::string(label) : std::string();
}

// Copies the job's fields, so they must be filled in beforehand. The family size stays 0 until
// Backup_Write has measured the source.
void BackupHeader_Init(BackupJob* job) {
  std::fill(std::begin(job->header), std::end(job->header), 0);
  const std::string signature = String_Load(kStringBackupSignature);
  std::copy_n(signature.begin(), std::min<std::size_t>(signature.size(), 99), job->header);
  put16(job, kBackupHeaderSizeField, kBackupHeaderSize);
  put_wide(job->header, kBackupFamilyPath, kBackupFamilyPathChars, job->name_path);
  put32(job, kBackupIndividuals, job->individuals);
  put32(job, kBackupFamilySize, 0);
  put_wide(job->header, kBackupTargetPath, kBackupTargetPathChars, job->target_path);
  put32(job, kBackupDate, DateOld(DateSystem()));
  put32(job, kBackupTime, static_cast<std::uint32_t>(std::time(nullptr)));
  put16(job, kBackupWord4, job->word4);
  put16(job, kBackupWord6, job->word6);
  put16(job, kBackupVersion, job->version);
  put32(job, kBackupRevision, 1);
  put32(job, kBackupCrc, 0);
  put32(job, kBackupCumulative, 0);
  put32(job, kBackupVolumeLength, 0);
  // A fixed disk gets the mark at once. On removable disks it stays 0, meaning that more may
  // follow, until Backup_Write sets it in the last volume.
  put16(job, kBackupLastMark, job->removable ? 0 : 1);
  put16(job, kBackupVolumeNumber, 0);
  put32(job, kBackupFlags, kBackupFlagAlways | kBackupFlagWriting);
}

// Called twice for a completed volume: on opening, to start the checksum and set the writing flag,
// and on closing, to store the final checksum and clear the flag. A run that breaks off leaves the
// flag set, and BackupHeader_Read refuses such a volume.
void BackupHeader_Write(BackupJob* job, bool closing) {
  std::uint32_t flags = get32(job, kBackupFlags);
  if (closing) {
    put32(job, kBackupCrc, ~job->crc);
    flags &= ~kBackupFlagWriting;
  } else {
    job->crc = 0xFFFFFFFFu;
    put32(job, kBackupCrc, job->crc);
    flags |= kBackupFlagWriting;
  }
  put32(job, kBackupFlags, flags);
  write_at(job, 0, job->header, kBackupHeaderSize);
}

// The header is read into a local buffer and copied to the job after the last check, so a refused
// volume leaves the previous header in place for the next comparison. With probe set, a read error
// gives false instead of a message.
bool BackupHeader_Read(BackupJob* job, bool probe) {
  unsigned char head[kBackupHeaderSize] = {};
  std::size_t got = 0;
  for (;;) {
    const FsStatus st = job->source->ReadAt(0, head, sizeof head, &got);
    if (st == FsStatus::kOk) break;
    if (probe) return false;
    Error(DB_FsErrorCode(st), 1);
  }
  if (got != kBackupHeaderSize) return false;
  if (Le_Get32(head, kBackupRevision) > 1) return false;
  if (Le_Get32(head, kBackupFlags) & kBackupFlagWriting) return false;
  // The first volume has nothing to be compared with, so the caller must set job->volumes before
  // this call.
  if (job->volumes >= 2 && !header_fields_equal(head, job->header)) return false;
  std::copy(std::begin(head), std::end(head), job->header);
  job->position += kBackupHeaderSize;
  return true;
}

bool Backup_Write(BackupJob* job, const char* volume_path) {
  // Without a path the volumes go straight to target_path, which is what Backup_Run intends for
  // removable disks.
  job->volume_path = volume_path != nullptr ? volume_path : job->target_path;
  ProgressLevel level(0, 100, kLabelBackup);
  std::vector<char> work;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    Retry([&] {
      FsStatus st = DB_FileSystem()->Open(native(job->source_path), OpenAccess::kRead,
                                          OpenDisposition::kOpenExisting, &job->source);
      if (st == FsStatus::kOk) st = job->source->Lock(LockKind::kShared);
      if (st != FsStatus::kOk) job->source.reset();
      return st;
    });
    std::uint64_t size = 0;
    Retry([&] { return job->source->Size(&size); });
    // The volume format counts in 32 bits.
    if (size > 0xFFFFFFFFu) Error(kErrBackupImplode, 0);
    // Must come before volume_start, which writes the header: the size is among the fields that
    // have to agree in all volumes.
    put32(job, kBackupFamilySize, static_cast<std::uint32_t>(size));
    job->size = size;
    volume_start(job);
    work = work_area(kImplodeWorkSize);
    unsigned int type = kImplodeBinary;
    unsigned int dictionary = kImplodeDict4096;
    const unsigned int result =
        implode(backup_read, backup_write, work.data(), job, &type, &dictionary);
    if (result == kCompressOk) {
      // The header in memory still belongs to the last volume, so marking and closing it here
      // completes the backup. Any nonzero mark ends a restore; the value written is the number of
      // volumes.
      put16(job, kBackupLastMark, job->volumes);
      BackupHeader_Write(job, true);
      job->status = 0;
    } else if (result != kCompressAbort) {
      Error(kErrBackupImplode, 0);
    }
  });
  return finish(job, code, job->volume_path);
}

bool Backup_Read(BackupJob* job, const char* output_path) {
  const std::string output = output_path != nullptr ? output_path : job->target_path;
  ProgressLevel level(0, 100, kLabelRestore);
  std::vector<char> work;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    // Loads the first header, whose lengths and last mark restore_read works from.
    next_volume(job);
    Retry([&] {
      FsStatus st = DB_FileSystem()->Open(native(output), OpenAccess::kReadWrite,
                                          OpenDisposition::kOpenOrCreate, &job->volume);
      if (st == FsStatus::kOk) st = job->volume->Truncate(0);
      if (st != FsStatus::kOk) job->volume.reset();
      return st;
    });
    work = work_area(kExplodeWorkSize);
    const unsigned int result = explode(restore_read, restore_write, work.data(), job);
    if (result == kCompressAbort) return;
    if (result != kCompressOk) Error(kErrBackupExplode, 0);
    // One setting waives both closing checks: the restored size against the size noted at backup,
    // and the checksum of the last volume. Earlier volumes on removable disks were checked in
    // next_volume.
    const bool lenient = ini_flag("IgnoreMFBErrors");
    if (job->size != get32(job, kBackupFamilySize) && !lenient) Error(kErrBackupDamaged, 0);
    if (!crc_matches(job) && !lenient) Error(kErrBackupDamaged, 0);
    job->status = 0;
  });
  return finish(job, code, output);
}

bool Backup_Run(HWND parent, const char* name_path, std::uint32_t individuals, std::uint16_t word4,
                std::uint16_t word6, std::uint16_t version, const char* source,
                const char* target) {
  BackupJob job;
  job.parent = parent;
  job.name_path = name_path != nullptr ? name_path : "";
  job.individuals = individuals;
  job.word4 = word4;
  job.word6 = word6;
  job.version = version;
  job.source_path = source;
  job.target_path = target;
  job.removable = File_IsInRemovableMedia(target) != 0;
  BackupHeader_Init(&job);
  // A removable target is not handed over as the file to write, since the job may need several
  // disks; Backup_Write then falls back on target_path.
  DB_WriteFileVia(parent, nullptr, source, job.removable ? nullptr : target, 0, &job, kWriteBackup);
  return job.status == 0;
}

bool Backup_RestoreRun(HWND parent, const char* family_path, const char* backup_path) {
  BackupJob job;
  job.parent = parent;
  job.removable = File_IsInRemovableMedia(backup_path) != 0;
  // The roles are swapped compared with a backup: the source is the backup file and the target the
  // family file.
  job.source_path = backup_path;
  job.target_path = family_path;
  DB_WriteFileVia(parent, nullptr, backup_path, family_path, 0, &job, kWriteRestore);
  if (job.status == 0) return true;
  MsgBox_StringId(parent, kMsgRestoreFailed, MB_OK | MB_ICONINFORMATION, family_path);
  return false;
}

bool Backup_IsBackupFile(const char* path) {
  if (path == nullptr || *path == 0) return false;
  BackupJob job;
  bool accepted = false;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    FsStatus st = DB_FileSystem()->Open(native(path), OpenAccess::kRead,
                                        OpenDisposition::kOpenExisting, &job.source);
    if (st == FsStatus::kOk) st = job.source->Lock(LockKind::kShared);
    if (st != FsStatus::kOk) return;
    // Counting this as the first volume skips the comparison with the job's own header, which is
    // not filled in. The volume number is not examined, so a later volume of a backup is accepted
    // as well.
    job.volumes = 1;
    accepted = BackupHeader_Read(&job, true);
  });
  if (code != 0) {
    // Minor errors just mean that the file is no backup; worse ones are passed on to the caller's
    // frame.
    if (ErrorLevel(code) > kLevelDropped) {
      ErrorSet(code);
      ErrorLongJmp(code);
    }
    ErrorClear();
    return false;
  }
  return accepted;
}

void Backup_InitModule() {
  Store_Hooks().Backup_Write = run_hook_write;
  Store_Hooks().Backup_Read = run_hook_read;
}
